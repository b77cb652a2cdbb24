// The pricing of a fractional item: shares, the highest-price rule, the 70% rule and the total label.
// Expected values were checked against a decimal implementation rounding half to even.
#include "counter/RateioFracionado.h"

#include <gtest/gtest.h>

using core::Currency;
using core::Quantity;
using tables::ItemFracionado;

namespace {

Currency c(const char *t) { return Currency::fromString(QString::fromLatin1(t)); }

struct Sabor {
    const char *preco;
    int categoria;
};

// valor_unit and valor_unit_ref start equal, so a later difference between them shows that the
// pricing changed the unit price.
QVector<ItemFracionado> sabores(const QVector<Sabor> &lista)
{
    QVector<ItemFracionado> out;
    int id = 1;
    for (const Sabor &s : lista) {
        ItemFracionado it;
        it.id_material = id++;
        it.valor_unit = it.valor_unit_ref = c(s.preco);
        it.id_categoria = s.categoria;
        out << it;
    }
    return out;
}

QStringList coluna(const QVector<ItemFracionado> &itens, Currency ItemFracionado::*campo)
{
    QStringList out;
    for (const auto &it : itens)
        out << (it.*campo).toString(2);
    return out;
}

// total is stated apart from partes because it need not equal their sum: three items at 10.00 have
// shares of 3.33, which add up to 9.99, yet the total is 10.00.
struct Caso {
    const char *nome;
    QVector<Sabor> sabores; // owned: an initializer_list member would point at temporaries gone by then
    bool maior, setenta;
    QStringList unidades, partes;
    const char *total;
};

} // namespace

TEST(RateioFracionado, TabelaDeCasos)
{
    // Without a rule a share is price / n rounded half to even: 10.01 / 3 gives 3.34, and the tie
    // 20.25 / 2 = 10.125 gives 10.12. With the 70% rule and more than one category the unit price
    // becomes price * 0.7 * n, so 40.00 of two turns into 56.00 and its share into 28.00. With the
    // highest-price rule one item carries the whole price; on a tie it is the first.
    const QList<Caso> casos = {
        {"sem regra", {{"40.00", 1}, {"50.00", 1}}, false, false, {"40.00", "50.00"}, {"20.00", "25.00"}, "45.00"},
        {"um centavo a mais", {{"10.00", 1}, {"10.00", 1}, {"10.01", 1}}, false, false,
         {"10.00", "10.00", "10.01"}, {"3.33", "3.33", "3.34"}, "10.00"},
        {"tres iguais", {{"10.00", 1}, {"10.00", 1}, {"10.00", 1}}, false, false,
         {"10.00", "10.00", "10.00"}, {"3.33", "3.33", "3.33"}, "10.00"},
        {"empate vai ao par", {{"20.25", 1}, {"20.25", 1}}, false, false, {"20.25", "20.25"}, {"10.12", "10.12"}, "20.25"},
        {"maior valor", {{"50.00", 1}, {"40.00", 1}, {"50.00", 1}}, true, false,
         {"50.00", "40.00", "50.00"}, {"50.00", "0.00", "0.00"}, "50.00"},
        {"70% categorias diferentes", {{"40.00", 1}, {"50.00", 2}}, false, true, {"56.00", "70.00"}, {"28.00", "35.00"}, "63.00"},
        {"ambas, categorias diferentes", {{"40.00", 1}, {"50.00", 2}}, true, true, {"56.00", "70.00"}, {"0.00", "70.00"}, "70.00"},
        {"ambas, uma categoria", {{"40.00", 1}, {"50.00", 1}}, true, true, {"40.00", "50.00"}, {"0.00", "50.00"}, "50.00"},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        auto itens = sabores(k.sabores);
        const Currency total = counter::recalculaFracionado(itens, k.maior, k.setenta, QStringLiteral("G"),
                                                            QStringLiteral("GRANDE"));
        EXPECT_EQ(coluna(itens, &ItemFracionado::valor_unit), k.unidades);
        EXPECT_EQ(coluna(itens, &ItemFracionado::valor_fracionado), k.partes);
        EXPECT_EQ(total.toString(2), QString::fromLatin1(k.total));
        const int n = itens.size();
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(itens[i].nro_item, i + 1);
            // Integer division gives 333 for three items, so their quantities add up to 999 raw
            // units, not 1000.
            EXPECT_EQ(itens[i].quantidade, Quantity::fromRaw(n == 3 ? 333 : 1000 / n));
            EXPECT_EQ(itens[i].tamanho, QStringLiteral("G"));
            EXPECT_EQ(itens[i].tamanho_desc, QStringLiteral("GRANDE"));
            // With a single category the 70% rule leaves the price alone, so the flag must stay
            // false even though setenta is on.
            EXPECT_EQ(itens[i].b_70pc_valor_unit, k.setenta && itens[i].valor_unit != itens[i].valor_unit_ref);
        }
    }
}

TEST(RateioFracionado, SetentaPorCentoVoltaAoPrecoQuandoSobraUmaCategoria)
{
    auto itens = sabores({{"40.00", 1}, {"50.00", 2}, {"30.00", 1}});
    counter::recalculaFracionado(itens, false, true, {}, {});
    EXPECT_EQ(coluna(itens, &ItemFracionado::valor_unit), QStringList({"84.00", "105.00", "63.00"}));
    EXPECT_EQ(coluna(itens, &ItemFracionado::valor_fracionado), QStringList({"28.00", "35.00", "21.00"}));

    // Dropping the only item of category 2 leaves one category. The list still carries 84.00 and
    // 63.00 from the first run, so the second run has to get back to 40.00 and 30.00 and clear the
    // flags.
    itens.removeAt(1);
    const Currency total = counter::recalculaFracionado(itens, false, true, {}, {});
    EXPECT_EQ(coluna(itens, &ItemFracionado::valor_unit), QStringList({"40.00", "30.00"}));
    EXPECT_EQ(coluna(itens, &ItemFracionado::valor_fracionado), QStringList({"20.00", "15.00"}));
    EXPECT_FALSE(itens[0].b_70pc_valor_unit);
    EXPECT_FALSE(itens[1].b_70pc_valor_unit);
    EXPECT_EQ(itens[1].nro_item, 2);
    EXPECT_EQ(total.toString(2), QStringLiteral("35.00"));
}

TEST(RateioFracionado, ListaVaziaETextoDoTotal)
{
    QVector<ItemFracionado> vazio;
    // Zero is expected even with both rules on, where there is neither an item count to divide by
    // nor a highest price to pick.
    EXPECT_TRUE(counter::recalculaFracionado(vazio, true, true, {}, {}).isZero());
    EXPECT_EQ(counter::textoTotalFracionado(Currency()), QStringLiteral("R$ 0,00"));
    // The label uses a decimal comma, pads to two places and puts no separator between thousands.
    EXPECT_EQ(counter::textoTotalFracionado(c("1234.5")), QStringLiteral("R$ 1234,50"));
}
