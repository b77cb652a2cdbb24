// The invoice arithmetic: item taxes, the outgoing and incoming calculation steps, freight and insurance
// apportioning, renumbering and the NF-e number of a new note.
#include "invoices/CalculoNota.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/Dinheiro.h"

#include <QThread>
#include <gtest/gtest.h>

#include <atomic>

using namespace invoices;
using core::Currency;
using core::Params;
using core::Quantity;
using testsupport::db;

namespace {

using testsupport::M;

struct CasoItem {
    const char *nome;
    int regime, cst, csosn;
    const char *cfop;
    const char *reducaoDigitada, *reducaoProduto;
    bool icmsProprio;     // the item's NF-e group carries an ICMS of its own
    qint64 reducaoUsada;  // hundredths of a percent
};

// The example item: 4 x 25.00, ICMS 18 %, PIS 1.65 %, COFINS 7.6 %.
ItemNota exemplo(const CasoItem &c)
{
    ItemNota it;
    it.quantidade = Quantity::fromInt(4);
    it.valor_unitario = M("25");
    it.cst = c.cst;
    it.csosn = c.csosn;
    it.cfop = QString::fromLatin1(c.cfop);
    it.icms_aliq = M("18");
    it.icms_aliq_reducao = M(c.reducaoDigitada);
    it.reducao_produto = M(c.reducaoProduto);
    it.pis_aliq = M("1.65");
    it.cofins_aliq = M("7.6");
    return it;
}

// cents x a percentage given in hundredths of a percent, to the cent, a tie to the even cent.
qint64 centavosDe(qint64 centavos, qint64 centesimosPct)
{
    const qint64 num = centavos * centesimosPct, den = 10000;
    qint64 q = num / den;
    const qint64 r = num % den;
    if (2 * r > den || (2 * r == den && q % 2 == 1))
        ++q;
    return q;
}

class ItemSaida : public ::testing::TestWithParam<CasoItem> {};

} // namespace

TEST_P(ItemSaida, TaxesOfTheExampleItem)
{
    const CasoItem &c = GetParam();
    ItemNota it = exemplo(c);
    CalculaItemSaida(it, c.regime, false);
    // The base is the item's value less the reduction used; the ICMS 18 % of the base.
    const qint64 base = c.icmsProprio ? centavosDe(10000, 10000 - c.reducaoUsada) : 0;
    EXPECT_EQ(it.valor_total, M("100")) << c.nome;
    EXPECT_EQ(it.valor_base_icms, Currency::fromCents(base)) << c.nome;
    EXPECT_EQ(it.valor_icms, Currency::fromCents(centavosDe(base, 1800))) << c.nome;
    EXPECT_EQ(it.valor_base_pis_cofins, M("100")) << c.nome;
    EXPECT_EQ(it.valor_pis, Currency::fromCents(centavosDe(10000, 165))) << c.nome;
    EXPECT_EQ(it.valor_cofins, Currency::fromCents(centavosDe(10000, 760))) << c.nome;
    EXPECT_EQ(it.icms_aliq_reducao, Currency::fromCents(c.reducaoUsada)) << c.nome;
    EXPECT_EQ(it.valor_desconto_perc, Currency()) << c.nome;
}

INSTANTIATE_TEST_SUITE_P(
    Casos, ItemSaida,
    // The reduction is the one typed on the item, else the product's; a code that does not reduce uses none.
    ::testing::Values(CasoItem{"cst20_product_90", 3, 20, 0, "5102", "0", "90", true, 9000},
                      CasoItem{"cst20_typed_50", 3, 20, 0, "5102", "50", "90", true, 5000},
                      CasoItem{"cst20_typed_33_33", 3, 20, 0, "5102", "33.33", "0", true, 3333},
                      CasoItem{"cst20_none", 3, 20, 0, "5102", "0", "0", true, 0},
                      CasoItem{"cst00", 3, 0, 0, "5102", "0", "90", true, 0},
                      // A code whose NF-e group carries no ICMS of the item: no base either, so the header's
                      // vBC is the sum of the groups' vBC.
                      CasoItem{"cst40", 3, 40, 0, "5102", "0", "0", false, 0},
                      CasoItem{"cst41", 3, 41, 0, "5102", "0", "0", false, 0},
                      CasoItem{"cst90_typed_30", 3, 90, 0, "5102", "30", "0", true, 3000},
                      CasoItem{"cst90_none", 3, 90, 0, "5102", "0", "0", true, 0},
                      // Codes with an ICMS of their own beside the ST or the deferral: 18 % of the whole base, the
                      // deferral's and the ST's codes less their reduction when they have one.
                      CasoItem{"cst10", 3, 10, 0, "5102", "0", "40", true, 0},
                      CasoItem{"cst51", 3, 51, 0, "5102", "0", "0", true, 0},
                      CasoItem{"cst51_product_40", 3, 51, 0, "5102", "0", "40", true, 4000},
                      CasoItem{"cst70_typed_30", 3, 70, 0, "5102", "30", "0", true, 3000},
                      CasoItem{"cst60", 3, 60, 0, "5102", "0", "0", false, 0},
                      // CSOSN 101: the rate is the Simples Nacional credit's, in the NF-e's pCredSN and
                      // vCredICMSSN; the item bears no ICMS.
                      CasoItem{"csosn101", 1, 20, 101, "5102", "0", "90", false, 0},
                      CasoItem{"csosn102", 1, 0, 102, "5102", "0", "0", false, 0},
                      CasoItem{"csosn500_empty_crt", 0, 0, 500, "5102", "0", "0", false, 0},
                      CasoItem{"cfop1917", 3, 0, 0, "1917", "0", "0", false, 0},
                      CasoItem{"cfop2917", 3, 0, 0, "2917", "0", "0", false, 0}),
    [](const auto &i) { return std::string(i.param.nome); });

// The ICMS base is the operation's value: the item's value less its discount plus its other expenses, freight and
// insurance, then reduced. PIS and COFINS stay on the item's value less its discount plus its other expenses.
TEST(CalculoItem, IcmsBaseIsTheOperationsValueReduced)
{
    struct Caso {
        const char *reducao;
        qint64 centesimos;
    } casos[] = {{"90", 9000}, {"33.33", 3333}, {"0", 0}};
    for (const Caso &c : casos) {
        ItemNota it;
        it.quantidade = Quantity::fromInt(1);
        it.valor_unitario = M("89.88");
        it.valor_frete = M("4.07");
        it.cst = 20;
        it.icms_aliq = M("18");
        it.icms_aliq_reducao = M(c.reducao);
        it.pis_aliq = M("1.65");
        CalculaItemSaida(it, 3, false);
        const qint64 operacao = 8988 + 407;
        EXPECT_EQ(operacao, 9395);
        const qint64 base = centavosDe(operacao, 10000 - c.centesimos);
        EXPECT_EQ(it.valor_base_icms, Currency::fromCents(base)) << c.reducao;
        EXPECT_EQ(it.valor_icms, Currency::fromCents(centavosDe(base, 1800))) << c.reducao;
        EXPECT_EQ(it.icms_aliq_reducao, M(c.reducao));
        EXPECT_EQ(it.valor_total, M("89.88"));
        EXPECT_EQ(it.valor_base_pis_cofins, M("89.88"));
        EXPECT_EQ(it.valor_pis, Currency::fromCents(centavosDe(8988, 165)));
    }
    // 90 % of 93,95 leaves 9,395: to the even cent, 9,40.
    ItemNota it;
    it.valor_unitario = M("89.88");
    it.valor_frete = M("4.07");
    it.cst = 20;
    it.icms_aliq_reducao = M("90");
    CalculaItemSaida(it, 3, false);
    EXPECT_EQ(it.valor_base_icms, M("9.40"));
}

TEST(CalculoIcms, FloorOfOneCentAndHalvesToTheEvenCent)
{
    struct Caso {
        const char *aliq, *valor, *esperado;
    } casos[] = {{"0.4", "1", "0.01"},   // 0.004
                 {"12.5", "1", "0.12"},  // 0.125
                 {"37.5", "1", "0.38"},  // 0.375
                 {"0", "100", "0"},      // no tax, no floor
                 {"18", "33.33", "6.00"}}; // 5.9994
    for (const Caso &c : casos)
        EXPECT_EQ(CalcularICMS(QStringLiteral("00"), M(c.aliq), M(c.valor), Currency()), M(c.esperado)) << c.aliq;
    Currency base, valor;
    CalcularPIS(QStringLiteral("99"), M("12.5"), M("1"), base, valor);
    EXPECT_EQ(base, M("1"));
    EXPECT_EQ(valor, M("0.12"));
    CalcularCOFINS(QStringLiteral("01"), M("37.5"), M("1"), base, valor);
    EXPECT_EQ(valor, M("0.38"));
}

TEST(CalculoItem, TypedTaxesStayWithoutAutomaticCalculationWhileTheTotalFollows)
{
    ItemNota it = exemplo({"", 3, 0, 0, "5102", "0", "0", true, 0});
    it.efetuar_calculos = false;
    it.valor_base_icms = M("55");
    it.valor_icms = M("7.77");
    it.valor_pis = M("1.11");
    it.valor_desconto = M("10");
    CalculaItemSaida(it, 3, false);
    EXPECT_EQ(it.valor_total, M("90"));
    EXPECT_EQ(it.valor_base_icms, M("55"));
    EXPECT_EQ(it.valor_icms, M("7.77"));
    EXPECT_EQ(it.valor_pis, M("1.11"));
    EXPECT_EQ(it.valor_desconto_perc, M("10"));
    LimpaTributos(it);
    EXPECT_EQ(it.valor_icms, Currency());
    EXPECT_EQ(it.icms_aliq, Currency());
}

TEST(CalculoItem, ManualValuesKeepTheTypedTotalAndBase)
{
    ItemNota it = exemplo({"", 3, 0, 0, "5102", "0", "0", true, 0});
    it.valor_total = M("80");
    it.valor_base_icms = M("80");
    CalculaItemSaida(it, 3, true);
    EXPECT_EQ(it.valor_total, M("80"));
    EXPECT_EQ(it.valor_base_icms, M("80"));
    EXPECT_EQ(it.valor_icms, M("18")); // computed on quantity x price
}

TEST(CalculoItem, DiscountPercentIs100WithoutAValue)
{
    ItemNota it;
    it.quantidade = Quantity();
    it.valor_unitario = M("10");
    CalculaItemSaida(it, 3, false);
    EXPECT_EQ(it.valor_desconto_perc, M("100"));
}

TEST(CalculoItem, IncomingUsesTheTypedReductionAndStoresTheFullBase)
{
    ItemNota it;
    it.quantidade = Quantity::fromInt(1);
    it.valor_unitario = M("100");
    it.cst = 20;
    it.icms_aliq = M("18");
    it.icms_aliq_reducao = M("40");
    CalculaItemEntrada(it, 3, true);
    EXPECT_EQ(it.valor_icms, M("10.80"));
    EXPECT_EQ(it.valor_base_icms, M("100"));
    EXPECT_EQ(it.icms_aliq_reducao, M("40"));
    // A typed base stays while the bases no longer follow the total.
    it.valor_base_pis_cofins = M("50");
    it.quantidade = Quantity::fromInt(2);
    CalculaItemEntrada(it, 3, false);
    EXPECT_EQ(it.valor_base_pis_cofins, M("50"));
    EXPECT_EQ(it.valor_total, M("200"));
    EXPECT_EQ(it.valor_icms, M("21.60"));
}

namespace {

class NotaBanco : public ::testing::Test {
protected:
    void SetUp() override
    {
        db().execRaw(QStringLiteral("delete from nota_saida_item; delete from nota_saida_doc_referenciado; "
                                    "delete from nota_saida_duplicata; delete from nota_saida; "
                                    "update empresas set numero_nfe = 41 where emp_001 = 1"));
        id = db().exec(QStringLiteral("insert into nota_saida (id_empresa, id_cliente, numero, cfop) "
                                      "values (1, 1, 41, '5102') returning id_nota_saida"))
                 .field(0, 0)
                 .asInt();
    }
    void item(int n, const char *total, const char *qtd = "1", const char *peso = "0")
    {
        db().exec(QStringLiteral("insert into nota_saida_item (id_nota_saida, id_empresa, item, id_material, quantidade, "
                                 "valor_unitario, valor_total, peso_unitario_bruto) values (:id, 1, :n, 1, :q, :t, :t, :p)"),
                  Params{{"id", id}, {"n", n}, {"q", QVariant::fromValue(Quantity::fromString(qtd))}, {"t", QVariant::fromValue(M(total))},
                         {"p", QVariant::fromValue(Quantity::fromString(peso))}});
    }
    QList<std::pair<Currency, Currency>> partes()
    {
        QList<std::pair<Currency, Currency>> l;
        const core::Result r = db().exec(
            QStringLiteral("select valor_frete, valor_seguro from nota_saida_item where id_nota_saida = :id order by item"),
            Params{{"id", id}});
        for (int i = 0; i < r.rowCount(); ++i)
            l.append({r.field(i, 0).asCurrency(), r.field(i, 1).asCurrency()});
        return l;
    }
    int id = 0;
};

} // namespace

TEST_F(NotaBanco, FreightSplitByValueThenByGrossWeight)
{
    item(1, "50");
    item(2, "50");
    RateiaFreteSeguro(db(), TipoNota::Saida, id, 1, M("10"), Currency());
    auto p = partes();
    EXPECT_EQ(p[0].first, M("5"));
    EXPECT_EQ(p[1].first, M("5"));
    db().exec(QStringLiteral("update nota_saida_item set peso_unitario_bruto = case item when 1 then 3 else 1 end"));
    RateiaFreteSeguro(db(), TipoNota::Saida, id, 1, M("10"), Currency());
    p = partes();
    EXPECT_EQ(p[0].first, M("7.50"));
    EXPECT_EQ(p[1].first, M("2.50"));
}

TEST_F(NotaBanco, RemainderGoesToItemOneAndTheItemsAddUpToTheHeader)
{
    item(1, "10");
    item(2, "10");
    item(3, "10");
    const TotaisNota t = AtualizaTotalNota(db(), TipoNota::Saida, id, 1, M("10"), M("1"));
    const auto p = partes();
    EXPECT_EQ(p[0].first, M("3.34"));
    EXPECT_EQ(p[1].first, M("3.33"));
    EXPECT_EQ(p[2].first, M("3.33"));
    EXPECT_EQ(p[0].second + p[1].second + p[2].second, M("1"));
    EXPECT_EQ(p[0].second, M("0.34"));
    EXPECT_EQ(t.valor_total, M("41"));
    EXPECT_EQ(t.valor_produtos, M("30"));
}

TEST_F(NotaBanco, RemovingItemTwoOfThreeRenumbersAndLowersTheTotals)
{
    item(1, "10");
    item(2, "20");
    item(3, "30");
    RemoveItemNf(db(), TipoNota::Saida, QStringLiteral("nota_saida_item"), id, 1, 2);
    const core::Result r = db().exec(
        QStringLiteral("select item, valor_total from nota_saida_item where id_nota_saida = :id order by item"),
        Params{{"id", id}});
    ASSERT_EQ(r.rowCount(), 2);
    EXPECT_EQ(r.field(1, 0).asInt(), 2);
    EXPECT_EQ(r.field(1, 1).asCurrency(), M("30"));
    EXPECT_EQ(AtualizaTotalNota(db(), TipoNota::Saida, id, 1, {}, {}).valor_total, M("40"));
    EXPECT_EQ(proximoItem(db(), TipoNota::Saida, QStringLiteral("nota_saida_item"), id, 1), 3);
    EXPECT_THROW(ReordenaItensNf(db(), TipoNota::Saida, QStringLiteral("empresas"), id, 1), core::DbError);
}

TEST_F(NotaBanco, NumberIsTakenAtomicallyAndATypedOneOnlyMovesTheCounterUp)
{
    EXPECT_EQ(numeroNfeProposto(db(), 1), 42);
    auto outra = testsupport::TestDatabase::instance().connect();
    // Two terminals, both shown 42: the first to store gets 42, the other 43.
    db().begin();
    EXPECT_EQ(reservaNumeroNfe(db(), 1, std::nullopt), 42);
    std::atomic<int> segundo{0};
    QThread *t = QThread::create([&] {
        outra->begin();
        segundo = reservaNumeroNfe(*outra, 1, std::nullopt); // waits for the first terminal's commit
        outra->commit();
    });
    t->start();
    db().commit();
    t->wait();
    delete t;
    EXPECT_EQ(segundo.load(), 43);
    EXPECT_EQ(reservaNumeroNfe(db(), 1, 10), 10);
    EXPECT_EQ(numeroNfeProposto(db(), 1), 44);
    EXPECT_EQ(reservaNumeroNfe(db(), 1, 100), 100);
    EXPECT_EQ(numeroNfeProposto(db(), 1), 101);
}

TEST_F(NotaBanco, StoredItemIsRecalculatedHeadlessByTheSameRules)
{
    db().exec(QStringLiteral("update empresas set crt_codigo = 3 where emp_001 = 1"));
    db().exec(QStringLiteral("insert into nota_saida_item (id_nota_saida, id_empresa, item, id_material, cst, quantidade, "
                             "valor_unitario, icms_aliq, pis_aliq, cofins_aliq, icms_aliq_reducao) "
                             "values (:id, 1, 1, 1, 20, 4, 25, 18, 1.65, 7.6, 50)"),
              Params{{"id", id}});
    RecalculaItemSaida(db(), id, 1, 1);
    const auto linha = [this] {
        return db().exec(
            QStringLiteral("select valor_total, valor_base_icms, valor_icms, valor_pis, valor_cofins, icms_aliq_reducao, "
                           "valor_base_pis_cofins from nota_saida_item where id_nota_saida = :id"),
            Params{{"id", id}});
    };
    // The typed 50 % reduction.
    core::Result r = linha();
    EXPECT_EQ(r.field(0, 0).asCurrency(), M("100"));
    EXPECT_EQ(r.field(0, 1).asCurrency(), Currency::fromCents(centavosDe(10000, 5000)));
    EXPECT_EQ(r.field(0, 2).asCurrency(), Currency::fromCents(centavosDe(centavosDe(10000, 5000), 1800)));
    EXPECT_EQ(r.field(0, 3).asCurrency(), M("1.65"));
    EXPECT_EQ(r.field(0, 4).asCurrency(), M("7.60"));
    EXPECT_EQ(r.field(0, 5).asCurrency(), M("50"));
    EXPECT_EQ(r.field(0, 6).asCurrency(), M("100"));
    // None typed: the product's.
    db().execRaw(QStringLiteral("delete from materiais where mat_001 = 9001 and emp_001 = 1; "
                                "insert into materiais (mat_001, emp_001, mat_003, redbasecalcicms) "
                                "values (9001, 1, 'CADEIRA', 41.5)"));
    db().exec(QStringLiteral("update nota_saida_item set icms_aliq_reducao = 0, id_material = 9001 where id_nota_saida = :id"),
              Params{{"id", id}});
    RecalculaItemSaida(db(), id, 1, 1);
    r = linha();
    EXPECT_EQ(r.field(0, 5).asCurrency(), M("41.5"));
    EXPECT_EQ(r.field(0, 1).asCurrency(), Currency::fromCents(centavosDe(10000, 10000 - 4150)));
    EXPECT_EQ(r.field(0, 2).asCurrency(), Currency::fromCents(centavosDe(centavosDe(10000, 10000 - 4150), 1800)));
    db().execRaw(QStringLiteral("delete from materiais where mat_001 = 9001 and emp_001 = 1"));
}

// Two weighed lines of 2,500 kg at 12,35 and a line with a discount, ICMS-ST and IPI: the header's goods are the
// items' own values, each rounded once, and the total adds the freight, the ST and the IPI.
TEST_F(NotaBanco, HeaderGoodsAreTheItemsOwnValuesAndTheTotalHoldsStAndIpi)
{
    db().exec(QStringLiteral("update empresas set crt_codigo = 3 where emp_001 = 1"));
    db().exec(QStringLiteral("insert into nota_saida_item (id_nota_saida, id_empresa, item, id_material, cst, quantidade, "
                             "valor_unitario, icms_aliq) values (:id, 1, 1, 1, 0, 2.5, 12.35, 18), "
                             "(:id, 1, 2, 1, 0, 2.5, 12.35, 18)"),
              Params{{"id", id}});
    db().exec(QStringLiteral("insert into nota_saida_item (id_nota_saida, id_empresa, item, id_material, cst, quantidade, "
                             "valor_unitario, valor_desconto, icms_aliq, mvast, valor_base_icms_sub, icms_aliq_sub, "
                             "valor_icms_sub, valor_base_ipi, ipi_aliq, valor_ipi) values "
                             "(:id, 1, 3, 1, 10, 1, 100, 5, 18, 40, 133, 18, 6.84, 95, 10, 9.50)"),
              Params{{"id", id}});
    for (int item = 1; item <= 3; ++item)
        RecalculaItemSaida(db(), id, 1, item);
    // 2,500 x 12,35 = 30,875: thousandths of a cent, to the cent with a tie to the even cent.
    const qint64 milesimos = 2500 * 1235;
    qint64 linha = milesimos / 1000;
    if (milesimos % 1000 > 500 || (milesimos % 1000 == 500 && linha % 2 == 1))
        ++linha;
    const Currency pesada = Currency::fromCents(linha);
    const Currency produtos = pesada + pesada + M("100");
    const Currency frete = M("7"), desconto = M("5"), st = M("6.84"), ipi = M("9.50");
    const TotaisNota t = AtualizaTotalNota(db(), TipoNota::Saida, id, 1, frete, Currency());
    EXPECT_EQ(pesada, M("30.88"));
    EXPECT_EQ(t.valor_produtos, produtos);
    EXPECT_EQ(t.valor_desconto, desconto);
    EXPECT_EQ(t.valor_icms_sub, st);
    EXPECT_EQ(t.valor_ipi, ipi);
    EXPECT_EQ(t.valor_total, produtos - desconto + frete + st + ipi);
    // The freight by the items' goods values, in cents to the even cent, the cents left on item 1.
    const qint64 mercadorias[] = {linha, linha, 10000};
    const qint64 soma = linha + linha + 10000;
    qint64 partes[3], rateado = 0;
    for (int i = 0; i < 3; ++i) {
        const qint64 num = 700 * mercadorias[i];
        partes[i] = num / soma + ((2 * (num % soma) > soma || (2 * (num % soma) == soma && (num / soma) % 2)) ? 1 : 0);
        rateado += partes[i];
    }
    partes[0] += 700 - rateado;
    // Each item's own ICMS (beside its ST for item 3): 18 % of its operation's value, its value less its discount
    // plus its freight.
    const qint64 valores[] = {linha, linha, 9500};
    const core::Result r = db().exec(QStringLiteral("select valor_frete, valor_base_icms, valor_icms from nota_saida_item "
                                                    "where id_nota_saida = :id order by item"),
                                     Params{{"id", id}});
    qint64 bases = 0, icms = 0;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(r.field(i, 0).asCurrency(), Currency::fromCents(partes[i])) << i;
        EXPECT_EQ(r.field(i, 1).asCurrency(), Currency::fromCents(valores[i] + partes[i])) << i;
        EXPECT_EQ(r.field(i, 2).asCurrency(), Currency::fromCents(centavosDe(valores[i] + partes[i], 1800))) << i;
        bases += valores[i] + partes[i];
        icms += centavosDe(valores[i] + partes[i], 1800);
    }
    EXPECT_EQ(t.valor_base_icms, Currency::fromCents(bases));
    EXPECT_EQ(t.valor_icms, Currency::fromCents(icms));

    // Freight taken off: the shares and the bases follow; an item with taxes typed by hand keeps them.
    db().exec(QStringLiteral("update nota_saida_item set efetuar_calculos = false, valor_base_icms = 55, valor_icms = 7.77 "
                             "where id_nota_saida = :id and item = 2"),
              Params{{"id", id}});
    AtualizaTotalNota(db(), TipoNota::Saida, id, 1, Currency(), Currency());
    const core::Result sem = db().exec(QStringLiteral("select valor_frete, valor_base_icms, valor_icms from nota_saida_item "
                                                      "where id_nota_saida = :id order by item"),
                                       Params{{"id", id}});
    EXPECT_EQ(sem.field(0, 1).asCurrency(), Currency::fromCents(linha));
    EXPECT_EQ(sem.field(1, 0).asCurrency(), Currency());
    EXPECT_EQ(sem.field(1, 1).asCurrency(), M("55"));
    EXPECT_EQ(sem.field(1, 2).asCurrency(), M("7.77"));
    EXPECT_EQ(sem.field(2, 1).asCurrency(), M("95"));
    EXPECT_EQ(sem.field(2, 2).asCurrency(), Currency::fromCents(centavosDe(9500, 1800)));
}
