// The sale rows: totals, next item and fraction numbers, the amounts shown but not stored, codes and sizes.
#include "core/SessaoOperacao.h"
#include "core/uFuncoesVenda.h"
#include "mesa_apoio.h"
#include "tables/VendaMesa.h"

#include <latch>
#include <thread>

using namespace mesa;
using core::Currency;
using core::Quantity;

namespace {

class venda : public Fixture {};

// Amounts are written as text so that the expected values are exact decimals and never pass
// through binary floating point.
Currency dinheiro(const char *t)
{
    return Currency::fromString(QString::fromLatin1(t));
}

} // namespace

TEST_F(venda, TotalsUseTheReductionOfTheSalesOwnCompany)
{
    // Both companies have a sale number 1, each with a single item of 100.00. An update or a read
    // that forgot the company would mix the two rows.
    insereVenda(1, "M", 11, 8);
    insereItem(1, 1, "100.00");
    insereVenda(1, "M", 11, 8, 0, EMP2);
    insereItem(1, 1, "100.00", 4, EMP2);
    // The cost is set on both sales before the totals are recalculated. The sum of 24.68, twice
    // 12.34, then shows that AtualizaTotalVenda leaves that column alone.
    db().execRaw(QStringLiteral("update venda set total_custo = 12.34"));

    tables::AtualizaTotalVenda(db(), EMP, 1);
    tables::AtualizaTotalVenda(db(), EMP2, 1);
    // An absent sale is reported as a failure and replaced by an empty one, so the comparisons
    // never read an empty optional.
    const auto ler = [](int emp) {
        const auto v = tables::lerVenda(db(), emp, 1);
        EXPECT_TRUE(v.has_value());
        return v.value_or(tables::Venda{});
    };
    // ven_009 keeps the plain sum of the items and total_venda the sum after the reduction: 100.00
    // becomes 90.00 in the first company and 95.00 in the second.
    EXPECT_EQ(ler(EMP).ven_009, dinheiro("100.00"));
    EXPECT_EQ(ler(EMP).total_venda, dinheiro("90.00"));
    EXPECT_EQ(ler(EMP2).ven_009, dinheiro("100.00"));
    EXPECT_EQ(ler(EMP2).total_venda, dinheiro("95.00"));
    EXPECT_EQ(valor("select sum(total_custo)::text from venda").toString(), QStringLiteral("24.68"));

    // Without a reduction the total is the items' total.
    db().execRaw(QStringLiteral("update empresas set perc_red = 0 where emp_001 = 20"));
    tables::AtualizaTotalVenda(db(), EMP2, 1);
    EXPECT_EQ(ler(EMP2).total_venda, dinheiro("100.00"));
}

TEST_F(venda, ItemsTotalCountsOnlyActiveItemsAndAgreesWithTheProgramsOwnSum)
{
    insereVenda(2, "C", 5, 8);
    // The amounts are chosen so that a wrong status shows in the total. Statuses 4, 5 and 8 give
    // 16.50 + 32.25 + 64.00 = 112.75; counting status 2 as well would give 116.75.
    const struct {
        int sit;
        const char *total;
    } itens[] = {{0, "1.00"}, {1, "2.00"}, {2, "4.00"}, {3, "8.00"}, {4, "16.50"}, {5, "32.25"}, {8, "64.00"}};
    int n = 0;
    for (const auto &i : itens)
        insereItem(2, ++n, QString::fromLatin1(i.total), i.sit);
    tables::AtualizaTotalVenda(db(), EMP, 2);
    // Three calculations must agree: the total stored on the sale, the sum made by the program and
    // the database function. Changing the rule for active items in one of them breaks this test.
    EXPECT_EQ(tables::lerVenda(db(), EMP, 2)->ven_009, dinheiro("112.75"));
    EXPECT_EQ(core::TotalItensVenda(db(), core::Sessao{EMP, OPERADOR}, 2, false), dinheiro("112.75"));
    EXPECT_EQ(valor("select fn_total_itens_venda(2, 10)::text").toString(), QStringLiteral("112.75"));
    int ativos = 0;
    for (const tables::VendaItem &i : tables::lerItens(db(), EMP, 2))
        ativos += i.ativo() ? 1 : 0;
    EXPECT_EQ(ativos, 3);

    // Optionals change neither the item nor the sale total.
    db().execRaw(QStringLiteral("insert into vendaitemopcional (id_venda, id_empresa, id_vendaitem, id_opcional) values "
                                "(2, 10, 5, 31), (2, 10, 5, 30), (2, 20, 5, 32)"));
    tables::AtualizaTotalVenda(db(), EMP, 2);
    EXPECT_EQ(tables::lerVenda(db(), EMP, 2)->ven_009, dinheiro("112.75"));
    // The rows went in as 31 and then 30, plus one for the other company. Two must come back,
    // ordered by id_opcional, with the foreign row left out.
    const QList<tables::VendaItemOpcional> opcionais = tables::lerOpcionais(db(), EMP, 2);
    ASSERT_EQ(opcionais.size(), 2);
    EXPECT_EQ(opcionais[0].id_opcional, 30);
    EXPECT_EQ(opcionais[1].id_vendaitem, 5);
    // Index 4 is item 5, the one with status 4 that owns the optionals; its 16.50 is unchanged.
    EXPECT_EQ(tables::lerItens(db(), EMP, 2)[4].ite_005, dinheiro("16.50"));
}

TEST_F(venda, NextItemNumberFollowsTheHighestOfAnyStatus)
{
    insereVenda(3, "M", 11, 8);
    insereItem(3, 1, "5.00");
    insereItem(3, 2, "5.00", 2); // the last item is cancelled
    // Cancelled item 2 still holds its number, so the next is 3. The second call gives 4 although
    // no item 3 was written, and after item 7 is inserted directly the numbering moves past it to
    // 8.
    EXPECT_EQ(tables::proximoItem(db(), EMP, 3), 3);
    EXPECT_EQ(tables::proximoItem(db(), EMP, 3), 4); // a number handed out is not handed out again
    insereItem(3, 7, "5.00");
    EXPECT_EQ(tables::proximoItem(db(), EMP, 3), 8);

    insereVenda(4, "M", 12, 8);
    EXPECT_EQ(tables::proximoItem(db(), EMP, 4), 1); // each sale numbers its own items
    db().execRaw(QStringLiteral("update vendaitem set item_fracionado = 2 where ven_001 = 3 and ite_001 = 7"));
    // Fraction numbers follow the highest one in the sale, here 2, so 3 comes next. A sale without
    // fractions starts at 1.
    EXPECT_EQ(tables::proximoFracionado(db(), EMP, 3), 3);
    EXPECT_EQ(tables::proximoFracionado(db(), EMP, 4), 1);
}

TEST_F(venda, TwoTerminalsDrawingTheNextItemOfOneSaleGetDifferentNumbers)
{
    insereVenda(5, "M", 11, 8);
    insereItem(5, 1, "5.00");
    // Each thread needs its own connection, as two terminals would have; over a shared one the
    // draws would not compete in the database.
    auto outra1 = testsupport::TestDatabase::instance().connect();
    auto outra2 = testsupport::TestDatabase::instance().connect();
    QSet<int> numeros;
    for (int rodada = 0; rodada < 10; ++rodada) {
        // A new latch each round holds both threads until the other has arrived, so that the two
        // draws overlap as closely as possible.
        std::latch largada(2);
        int a = 0, b = 0;
        std::thread t1([&] { largada.arrive_and_wait(); a = tables::proximoItem(*outra1, EMP, 5); });
        std::thread t2([&] { largada.arrive_and_wait(); b = tables::proximoItem(*outra2, EMP, 5); });
        t1.join();
        t2.join();
        EXPECT_NE(a, b);
        // Item 1 already exists, so the lowest number that can be drawn is 2. This also catches a
        // result left at its initial 0.
        EXPECT_GT(std::min(a, b), 1);
        numeros << a << b;
    }
    // Ten rounds of two draws must give twenty different numbers, so none repeats between rounds
    // either, although no item is inserted in between.
    EXPECT_EQ(numeros.size(), 20);
}

TEST_F(venda, AmountsShownButNotStored)
{
    // The service fee is a tenth of the item's amount: 25.50 gives 2.55 and a total of 28.05. The
    // fee on 0.05 is 0.005, which must not be rounded to cents at this point.
    struct {
        const char *ite_005;
        bool aplica;
        const char *taxa, *total;
    } taxas[] = {{"25.50", true, "2.55", "28.05"}, {"25.50", false, "0", "25.50"}, {"0.05", true, "0.005", "0.055"}};
    for (const auto &t : taxas) {
        EXPECT_EQ(tables::taxaServicoItem(dinheiro(t.ite_005), t.aplica), dinheiro(t.taxa));
        EXPECT_EQ(tables::totalComTaxaItem(dinheiro(t.ite_005), t.aplica), dinheiro(t.total));
    }
    EXPECT_EQ(tables::valorPendente(dinheiro("80.00"), dinheiro("30.00")), dinheiro("50.00"));

    // The percentage is the discount over quantity times unit price plus surcharge. In the second
    // row 5.00 / (2 x 20.00 + 10.00) is 10, and the third keeps four decimals. With a unit price
    // of zero the result is 0, even though the last row has a surcharge of 5.00.
    struct {
        const char *desconto, *quantidade, *unitario, *acrescimo, *percentual;
    } descontos[] = {{"5.00", "2", "25.00", "0", "10"},
                     {"5.00", "2", "20.00", "10.00", "10"},
                     {"1.00", "3", "1.00", "0", "33.3333"},
                     {"3.00", "1", "0", "5.00", "0"}};
    for (const auto &d : descontos)
        EXPECT_EQ(tables::percentualDesconto(dinheiro(d.desconto), Quantity::fromString(QString::fromLatin1(d.quantidade)),
                                             dinheiro(d.unitario), dinheiro(d.acrescimo)),
                  dinheiro(d.percentual))
            << d.desconto << " " << d.unitario;

    insereVenda(6, "M", 11, 8);
    // The second advance has status 2, cancelled, so only 12.50 counts. Once every advance is
    // cancelled the sale has no prepayment at all.
    insereAntecipado(6, "12.50");
    insereAntecipado(6, "7.00", 2);
    EXPECT_EQ(tables::valorAntecipado(db(), EMP, 6), dinheiro("12.50"));
    EXPECT_TRUE(tables::temPagamentoAntecipado(db(), EMP, 6));
    db().execRaw(QStringLiteral("update venda_pag_antecipado set id_situacao = 2"));
    EXPECT_FALSE(tables::temPagamentoAntecipado(db(), EMP, 6));
}

TEST_F(venda, CodesStatusesPrintersAndSizes)
{
    // Status 1 is shown as 15 only while the second argument is 1, which is how a closed sale
    // awaiting release appears. Other statuses ignore that argument: 8 stays 8.
    EXPECT_EQ(tables::situacaoExibida(1, 1), 15);
    EXPECT_EQ(tables::situacaoExibida(1, 0), 1);
    EXPECT_EQ(tables::situacaoExibida(8, 1), 8);
    for (int s : {0, 1, 2, 3})
        EXPECT_FALSE(tables::itemAtivo(s)) << s;
    for (int s : {4, 5, 8, 21})
        EXPECT_TRUE(tables::itemAtivo(s)) << s;

    // The printer number is the index into this list, 0 to 7. A number past the end, such as 8,
    // gives an empty name instead of reading outside the list.
    const QStringList impressoras = tables::nomesImpressorasProducao();
    ASSERT_EQ(impressoras.size(), 8);
    EXPECT_EQ(impressoras.first(), QStringLiteral("Nenhum"));
    EXPECT_EQ(tables::nomeImpressoraProducao(2), QStringLiteral("Cozinha"));
    EXPECT_EQ(tables::nomeImpressoraProducao(7), impressoras.last());
    EXPECT_TRUE(tables::nomeImpressoraProducao(8).isEmpty());

    EXPECT_EQ(tables::lerTamanhos(db(), EMP).nome(QStringLiteral("GG")), QStringLiteral("GIGANTE"));
    // The company's row is replaced by one that names only two sizes, so that P and E can be told
    // from the names read just before.
    db().execRaw(QStringLiteral("delete from desc_tamanho_material where id_empresa = 10; "
                                "insert into desc_tamanho_material (id_empresa, tamanho_p, tamanho_extra) values (10, 'BROTO', 'FAMÍLIA')"));
    const tables::TamanhosEmpresa t = tables::lerTamanhos(db(), EMP);
    EXPECT_EQ(tables::descricaoItem(QStringLiteral("PIZZA"), true, QStringLiteral("P"), t), QStringLiteral("PIZZA (BROTO)"));
    EXPECT_EQ(tables::descricaoItem(QStringLiteral("PIZZA"), true, QStringLiteral("E"), t), QStringLiteral("PIZZA (FAMÍLIA)"));
    // The size letter is added only when the item is sold by size; with false it is ignored, even
    // though P has a name.
    EXPECT_EQ(tables::descricaoItem(QStringLiteral("PIZZA"), false, QStringLiteral("P"), t), QStringLiteral("PIZZA"));
    EXPECT_TRUE(t.nome(QStringLiteral("X")).isEmpty());
    // The row written above is removed so that later tests do not read these size names.
    db().execRaw(QStringLiteral("delete from desc_tamanho_material where id_empresa = 10"));

    EXPECT_EQ(tables::marca(true), QStringLiteral("S"));
    // Reading the mark accepts a lower-case s, while writing gives the capital S.
    EXPECT_TRUE(tables::marcaSim(QStringLiteral("s")));
    EXPECT_FALSE(tables::marcaSim(QStringLiteral("N")));
}
