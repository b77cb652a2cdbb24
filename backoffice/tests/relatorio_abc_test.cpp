// The ABC curves (by product, by category, by payment form) and the audit report over the fixture month,
// and the ribbon entries that open the report screens.
#include "backoffice/tests/apoio_relatorios.h"

#include "backoffice/uGraficoVendas.h"
#include "backoffice/uRelatorioABC.h"
#include "backoffice/uRelatorioEstoque.h"
#include "backoffice/uRelatoriosCliente.h"
#include "core/uMenu.h"
#include "platform/reports/Format.h"

#include <QAbstractButton>
#include <QAction>

#include <functional>

using namespace backoffice;
using core::Currency;

namespace {

// Reads one cell as a number through the raw form that Currency takes. A value that cannot be
// converted counts as 0, so an expected 0 cannot tell an empty cell from a real zero.
double numero(const reports::DataSource *d, int linha, const char *campo)
{
    return Currency::fromRaw(reports::toRaw4(d->value(linha, QLatin1String(campo))).value_or(0)).toDouble();
}

// Each test starts from the prepared month plus the rows added in SetUp, then drives a real
// screen: dates and options first, the search or print button next, and last the rows, the printed
// text and the recorded dialogs.
class RelatorioABC : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The month comes first because the statements below update products 1 and 2 and add items
        // to sales 1 and 2. The free item has quantity 10 for product 1, so counting it would lift
        // R01 from 4 to 14. The last update moves one payment line of closing 1 to CARTAO, which
        // gives the payment curve its second form.
        relatorios::preparaMes();
        // Units for the products, a third product in the first category and a free item.
        relatorios::exec(QStringLiteral(
            "insert into unidades (uni_001, emp_001, uni_002, uni_003) values (1, 1, 'UNIDADE', 'UN');"
            "update materiais set uni_001 = 1;"
            "update materiais set mat_006 = 1 where mat_001 = 2 and emp_001 = 1;"
            "insert into materiais (mat_001, emp_001, mat_003, mat_004, mat_008, mat_012, cat_001, uni_001) values "
            "  (3, 1, 'SUCO', 'S01', 4, null, 1, 1);"
            "insert into vendaitem (emp_001, ven_001, ite_001, mat_001, ite_002, ite_003, ite_005, sit_001) values "
            "  (1, 2, 3, 3, 3, 4, 12, 4), (1, 1, 4, 1, 10, 0, 0, 4);"
            "insert into formapgto (for_001, emp_001, for_002) values (2, 1, 'CARTAO');"
            "update encerravendaitem set id_formapgto = 2 where enc_001 = 1 and emp_001 = 1 and ite_001 = 2;"));
    }
    // Works for any screen that has the two date fields, with March 2026 as the default. It
    // changes the fields without searching, so the caller still has to click the button.
    template <typename Tela>
    void periodo(Tela &t, const QDate &a = QDate(2026, 3, 1), const QDate &b = QDate(2026, 3, 31))
    {
        t.dtpDataInicial->setDate(a);
        t.dtpDataFinal->setDate(b);
    }
    testsupport::PastaAplicacao pasta;
    // Messages and dialogs add up over a test, so a step that checks their list or count clears
    // them first unless nothing was shown before.
    testsupport::ScriptedDialogs dialogos;
};

} // namespace

// Two shares are checked side by side: percent_cat is taken within the row's category, percent
// over all the rows. BEBIDAS has 4 + 3 = 7 units, LANCHES has 3, the whole period 10.
TEST_F(RelatorioABC, ProductSharesAddUpToAHundredWithinEachCategory)
{
    TfrmRelatorioABC t(nullptr);
    periodo(t);
    t.btPesquisar->click();
    const reports::DataSource *d = t.linhas();
    ASSERT_TRUE(d);
    // Quantities: R01 2 + 2 = 4, the item cancelled inside a closed sale and the free item left out; S01 3;
    // X01 2 + 1 = 3, sale 6 (at 00:00 of the day after the end) belonging to April.
    ASSERT_EQ(d->rowCount(), 3);
    // The two BEBIDAS rows come together, before the LANCHES one. The checks below address rows by
    // position and depend on this order.
    EXPECT_EQ(d->value(0, QStringLiteral("cod_ref")).toString(), QStringLiteral("R01"));
    EXPECT_EQ(d->value(1, QStringLiteral("cod_ref")).toString(), QStringLiteral("S01"));
    EXPECT_EQ(d->value(2, QStringLiteral("cod_ref")).toString(), QStringLiteral("X01"));
    EXPECT_DOUBLE_EQ(numero(d, 0, "total_quantidade"), 4);
    EXPECT_DOUBLE_EQ(numero(d, 1, "total_quantidade"), 3);
    EXPECT_DOUBLE_EQ(numero(d, 2, "total_quantidade"), 3);
    // R01 has 4 of the 7 units of BEBIDAS, about 57.14 %. Such a share has no finite decimal form,
    // hence the tolerance here and in the sum of the shares.
    EXPECT_NEAR(numero(d, 0, "percent_cat"), 400.0 / 7, 0.0001);
    EXPECT_NEAR(numero(d, 1, "percent_cat"), 300.0 / 7, 0.0001);
    // X01 is alone in its category, so it takes all of it, although it has just 30 % of the whole.
    EXPECT_DOUBLE_EQ(numero(d, 2, "percent_cat"), 100);
    EXPECT_NEAR(numero(d, 0, "percent") + numero(d, 1, "percent") + numero(d, 2, "percent"), 100, 0.001);
    // S01 sold 3 of the 10 units of the period.
    EXPECT_NEAR(numero(d, 1, "percent"), 30, 0.0001);
    // Cost: X01 (8 + 1) x 3 = 27 of 40 + 20.
    EXPECT_DOUBLE_EQ(numero(d, 2, "total_custo"), 27);
    EXPECT_DOUBLE_EQ(numero(d, 2, "total_lucro"), 60 - 27);
    EXPECT_EQ(t.grid->rowCount(), 3);

    // Cleared so that the count at the end covers the print alone.
    dialogos.clear();
    t.btImprimir->click();
    // Both pointers are dereferenced next, so a print that built no report has to stop the test
    // here.
    ASSERT_TRUE(t.ultimoRelatorio() && t.ultimoRelatorio()->relatorio);
    const QString texto = relatorios::textoPdf(t.ultimoRelatorio()->relatorio->prepare());
    EXPECT_TRUE(texto.contains(QStringLiteral("RELATÓRIO CURVA ABC DE VENDAS")));
    // The text shows the last day chosen, 31/03, and not the excluded bound of 01/04 that the
    // query works with.
    EXPECT_TRUE(texto.contains(QStringLiteral("Período: 01/03/2026 a 31/03/2026")));
    EXPECT_TRUE(texto.contains(QStringLiteral("Análise por: Quantidade")));
    EXPECT_TRUE(texto.contains(QStringLiteral("TOTAL BEBIDAS"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("TOTAL FINAL")));
    EXPECT_TRUE(texto.contains(QStringLiteral("Página 1 de 1")));
    EXPECT_EQ(dialogos.count(), 1); // the preview
}

TEST_F(RelatorioABC, CategorySharesAddUpToAHundred)
{
    TfrmRelatorioABC t(nullptr);
    periodo(t);
    // The second grouping option is by category and the third measure is the sale value. Both are
    // chosen before the click, since the rows come from the search.
    t.rgTipoGrupo->button(1)->setChecked(true);
    t.rgTipoAnalise->button(2)->setChecked(true);
    t.btPesquisar->click();
    const reports::DataSource *d = t.linhas();
    ASSERT_EQ(d->rowCount(), 2);
    // Sale value: BEBIDAS 10 + 10 + 12 = 32 (the cancelled item left out), LANCHES 40 + 20 = 60.
    EXPECT_EQ(d->value(0, QStringLiteral("descricao")).toString(), QStringLiteral("BEBIDAS"));
    // When grouping by category, cod_ref carries the category's number instead of a product
    // reference.
    EXPECT_EQ(d->value(0, QStringLiteral("cod_ref")).toString(), QStringLiteral("1"));
    EXPECT_DOUBLE_EQ(numero(d, 0, "total_valorvenda"), 32);
    // LANCHES sells more and still comes second, so the rows are not sorted by falling value.
    EXPECT_DOUBLE_EQ(numero(d, 1, "total_valorvenda"), 60);
    EXPECT_NEAR(numero(d, 0, "percent") + numero(d, 1, "percent"), 100, 0.001);
    // 32 of 32 + 60 = 92, about 34.78 %.
    EXPECT_NEAR(numero(d, 0, "percent"), 3200.0 / 92, 0.0001);
}

// The shares divide by the sum of the measure, so a sum of 0 has to end in an empty result instead
// of a division error. The sale is in May, away from the fixture's March sales, so that its single
// item decides the sum.
TEST_F(RelatorioABC, AMeasureSummingToZeroGivesTheMessageAndNoError)
{
    // Profit 0: price equal to the cost.
    relatorios::exec(QStringLiteral(
        "insert into venda (ven_001, emp_001, ven_004, ven_009, ven_024, sit_001, usu_001_1) values (30, 1, '2026-05-05 10:00', 2, 'B', 1, 10);"
        "insert into vendaitem (emp_001, ven_001, ite_001, mat_001, ite_002, ite_003, ite_005, sit_001) values (1, 30, 1, 1, 1, 2, 2, 4)"));
    TfrmRelatorioABC t(nullptr);
    periodo(t, QDate(2026, 5, 1), QDate(2026, 5, 31));
    // The second measure is profit: one unit sold at 2 with a cost of 2 leaves 0.
    t.rgTipoAnalise->button(1)->setChecked(true);
    t.btPesquisar->click();
    // The search stays silent even with nothing to show. The message belongs to the print button.
    EXPECT_TRUE(dialogos.messages().isEmpty());
    EXPECT_EQ(t.linhas()->rowCount(), 0);
    EXPECT_EQ(t.grid->rowCount(), 0);
    t.btImprimir->click();
    EXPECT_EQ(dialogos.messages(), QStringList{QStringLiteral("Sem dados no período selecionado!")});
    // By quantity the same period has its row.
    t.rgTipoAnalise->button(0)->setChecked(true);
    // The quantity sums to 1, so the same sale now has a divisor and gives its row.
    t.btPesquisar->click();
    EXPECT_EQ(t.linhas()->rowCount(), 1);

    // Nothing filtered yet.
    TfrmRelatorioABCPagamentos p(nullptr);
    dialogos.clear();
    // Printing before any search has to take the same path as an empty result, with the message
    // and no report.
    p.btImprimir->click();
    EXPECT_EQ(dialogos.messages(), QStringList{QStringLiteral("Sem dados no período selecionado!")});
}

// The rows are per payment line and not per sale: a sale closed with cash and card adds each
// amount to its own form. The period has 60 in DINHEIRO and 20 in CARTAO.
TEST_F(RelatorioABC, ASalePaidWithTwoFormsCountsInEachFormsRow)
{
    TfrmRelatorioABCPagamentos t(nullptr);
    periodo(t);
    t.btPesquisar->click();
    const reports::DataSource *d = t.linhas();
    ASSERT_EQ(d->rowCount(), 2);
    EXPECT_EQ(d->value(0, QStringLiteral("descricao_forma")).toString(), QStringLiteral("DINHEIRO"));
    EXPECT_DOUBLE_EQ(numero(d, 0, "total_valor"), 60);
    EXPECT_EQ(d->value(1, QStringLiteral("descricao_forma")).toString(), QStringLiteral("CARTAO"));
    EXPECT_DOUBLE_EQ(numero(d, 1, "total_valor"), 20);
    EXPECT_NEAR(numero(d, 0, "percent") + numero(d, 1, "percent"), 100, 0.001);
    // 20 of 60 + 20 = 80 is exactly 25, so no tolerance is needed.
    EXPECT_DOUBLE_EQ(numero(d, 1, "percent"), 25);
    t.btImprimir->click();
    const QString texto = relatorios::textoPdf(t.ultimoRelatorio()->relatorio->prepare());
    EXPECT_TRUE(texto.contains(QStringLiteral("RELATÓRIO CURVA ABC DE PAGAMENTOS")));
    EXPECT_TRUE(texto.contains(QStringLiteral("Forma de pagamento")));

    // Payments summing to 0: no row, no error.
    relatorios::exec(QStringLiteral("update encerravendaitem set ite_003 = 0"));
    dialogos.clear();
    // The same screen searches again, so this also shows that the two earlier rows are dropped.
    // The rows are fetched anew below, because d was taken after the first search.
    t.btPesquisar->click();
    EXPECT_EQ(t.linhas()->rowCount(), 0);
    EXPECT_TRUE(dialogos.messages().isEmpty());
}

TEST_F(RelatorioABC, AuditListsTheLastDayAtAnyHourAndLeavesOutMissingUsers)
{
    // The table is emptied first so that the counts come from these five rows alone. Two must stay
    // out: the one of user 999, who does not exist, and the one at 00:00 of 01/04, just past the
    // end.
    relatorios::exec(QStringLiteral(
        "delete from auditoria;"
        "insert into auditoria (data, usuario, operacao, descricao, descricao2, empresa, tipo) values "
        "  ('2026-03-31 23:59:59', 10, 1, 'FECHOU MESA', '07', 1, 'M'),"
        "  ('2026-03-10 08:00', 10, 1, 'ABRIU CAIXA', null, 1, null),"
        "  ('2026-03-20 09:00', 999, 1, 'USUARIO APAGADO', null, 1, 'M'),"
        "  ('2026-04-01 00:00', 10, 1, 'DEPOIS', null, 1, 'M'),"
        "  ('2026-03-15 12:00', 11, 1, 'ENTREGA', null, 2, 'D')"));
    TFmRelAuditoria t(nullptr);
    periodo(t);
    t.btImprimir->click();
    const RelatorioPronto *r = t.ultimoRelatorio();
    ASSERT_TRUE(r);
    // The three are ABRIU CAIXA, ENTREGA and FECHOU MESA, in date order. ENTREGA is of company 2,
    // so the list is not limited to company 1, and ABRIU CAIXA has no type, which the unfiltered
    // list accepts.
    ASSERT_EQ(r->linhas(), 3);
    EXPECT_EQ(r->dados->value(0, QStringLiteral("acao")).toString(), QStringLiteral("ABRIU CAIXA"));
    EXPECT_EQ(r->dados->value(1, QStringLiteral("nome_usuario")).toString(), QStringLiteral("JOAO GARCOM"));
    // The action joins descricao and descricao2. Where the second is null, as in ABRIU CAIXA, the
    // first must come out alone; a plain SQL concatenation with null would lose the whole text.
    EXPECT_EQ(r->dados->value(2, QStringLiteral("acao")).toString(), QStringLiteral("FECHOU MESA 07"));
    const QString texto = relatorios::textoPdf(r->relatorio->prepared());
    EXPECT_TRUE(texto.contains(QStringLiteral("RELATÓRIO DE AUDITORIA")));
    EXPECT_TRUE(texto.contains(QStringLiteral("PERÍODO: DE 01/03/2026 ATÉ 31/03/2026")));
    EXPECT_TRUE(texto.contains(QStringLiteral("Emitido em")));

    t.rgFiltro->button(2)->setChecked(true); // Delivery
    t.btImprimir->click();
    // Of the three rows, just ENTREGA has type 'D'.
    ASSERT_EQ(t.ultimoRelatorio()->linhas(), 1);
    EXPECT_EQ(t.ultimoRelatorio()->dados->value(0, QStringLiteral("acao")).toString(), QStringLiteral("ENTREGA"));

    // An empty period prints an empty list, without a message.
    periodo(t, QDate(2025, 1, 1), QDate(2025, 1, 2));
    dialogos.clear();
    t.btImprimir->click();
    EXPECT_EQ(t.ultimoRelatorio()->linhas(), 0);
    EXPECT_TRUE(dialogos.messages().isEmpty());
    // The one dialog is the preview: unlike the ABC screens, the audit goes on to print when there
    // are no rows.
    EXPECT_EQ(dialogos.count(), 1);
}

// Each ribbon entry opens its screen with its kind; the reports gate refuses a user without the right.
TEST_F(RelatorioABC, RibbonEntriesOpenTheirScreens)
{
    struct Caso {
        // Compared whole with the menu's caption, so the spaces around ANIVERSARIANTES are part of
        // it.
        const char *legenda;
        const char *classe;
        int tipo;      // the kind preselected, -1 when none
        bool comPermissao;
    };
    const Caso casos[] = {
        {"Curva ABC", "backoffice::TfrmRelatorioABC", -1, true},
        {"Curva ABC Pagamentos", "backoffice::TfrmRelatorioABCPagamentos", -1, true},
        {"AUDITORIA", "backoffice::TFmRelAuditoria", -1, true},
        {"HISTÓRICO DE PEDIDOS", "backoffice::TfrmRelatorioHistoricoVendasCliente", -1, true},
        {"MOVIMENTAÇÃO DE CRÉDITO DE CLIENTE", "backoffice::TfrmRelatorioMovimentoContaCliente", -1, true},
        {" ANIVERSARIANTES ", "backoffice::TfrmRelatorioAniversariantes", -1, false},
        {"ESTOQUE ATUAL", "backoffice::TfrmRelatorioEstoque", 0, false},
        {"ESTOQUE MÍNIMO", "backoffice::TfrmRelatorioEstoque", 6, false},
        {"20 PRODUTOS MENOS VENDIDOS", "backoffice::TfrmGraficoVendas", 1, false},
        {"FINANCEIRO ACUMULADO", "backoffice::TfrmGraficoVendas", 5, false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.legenda);
        // Taken away again in each round, because a gated case ends by granting it.
        relatorios::exec(QStringLiteral("update usuarios set b_permite_relatorios = false where usu_001 = 14"));
        apoio::sessao(14, QStringLiteral("SEM ACESSO"), QStringLiteral("SEM"));
        core::TfrmMenu menu;
        std::function<void()> clica;
        // The first entry with the caption wins. It may be drawn as a button or as an action, and
        // clica hides the difference from the steps below.
        for (const core::ItemMenu &i : core::itensMenu())
            if (i.legenda == QString::fromUtf8(c.legenda) && !clica) {
                if (QAbstractButton *b = menu.botao(i.aba, i.legenda))
                    clica = [b] { b->click(); };
                else if (QAction *a = menu.acao(i.aba, i.legenda))
                    clica = [a] { a->trigger(); };
            }
        // A caption absent from the menu leaves clica empty, and calling an empty std::function
        // throws.
        ASSERT_TRUE(clica);
        QString aberta;
        int tipo = -1;
        // Queues one answer that notes the class of the dialog opened and, for the two screens
        // with a list of kinds, the one selected. Other screens leave tipo at -1. Rejected closes
        // the dialog without running a report.
        const auto responde = [&] {
            dialogos.answerDialog([&](QDialog *d) {
                aberta = QString::fromLatin1(d->metaObject()->className());
                if (auto *e = qobject_cast<TfrmRelatorioEstoque *>(d))
                    tipo = e->cbRelatorio->currentIndex();
                if (auto *g = qobject_cast<TfrmGraficoVendas *>(d))
                    tipo = g->cbRelatorio->currentIndex();
                return int(QDialog::Rejected);
            });
        };
        dialogos.clear();
        responde();
        clica();
        // A gated entry is clicked twice: refused first, with no screen opened, then let through.
        // The menu was built before the right was granted, so the right is read at the click and
        // not when the menu is made.
        if (c.comPermissao) {
            EXPECT_EQ(dialogos.messages(), QStringList{QStringLiteral("Acesso negado para o usuário SEM ACESSO!")});
            EXPECT_TRUE(aberta.isEmpty());
            relatorios::exec(QStringLiteral("update usuarios set b_permite_relatorios = true where usu_001 = 14"));
            dialogos.clear(); // the scripted answer is still waiting
            clica();
        }
        EXPECT_EQ(aberta, QString::fromLatin1(c.classe));
        EXPECT_EQ(tipo, c.tipo);
        EXPECT_FALSE(dialogos.messages().join(QLatin1Char(' ')).contains(QStringLiteral("Acesso negado")));
    }
}
