// The screens beside the sales report dialog: cancelled products and sales, the service-charge shares and
// the house summary.
#include "backoffice/tests/apoio_relatorios.h"

#include "backoffice/uRelatoriosAvulsos.h"
#include "core/Currency.h"

using namespace backoffice;
using core::Currency;

namespace {

// Tests several separate screens over the same fixture month, so each test builds the screen it
// needs instead of sharing one. The usual path is to set the period, click btImprimir and read
// ultimoRelatorio; the house summary has no period and is read from its labels after FormShow.
// Data a test needs beyond the month is added by its own statements before the screen loads.
class RelatoriosAvulsos : public ::testing::Test {
protected:
    void SetUp() override { relatorios::preparaMes(); }
    // A template, because the screens are different types; all it needs is their two date edits.
    template <typename Tela>
    void periodo(Tela &t)
    {
        t.dtpDataInicial->setDate(QDate(2026, 3, 1));
        t.dtpDataFinal->setDate(QDate(2026, 3, 31));
    }
    testsupport::PastaAplicacao pasta;
    testsupport::ScriptedDialogs dialogos;
};

} // namespace

// Gives sale 3 a cancelling user, a reason and a second item, and sale 4 a user that isn't
// registered. The sales screen must then show two rows, one for each item of sale 3, and the
// products screen is checked over the same data.
TEST_F(RelatoriosAvulsos, CancelledSalesListEachSaleOncePerItem)
{
    relatorios::exec(QStringLiteral(
        "update venda set usu_001_3 = 10, dat_001_3 = '2026-03-12 10:30', ven_027 = 'CLIENTE DESISTIU' where ven_001 = 3 and emp_001 = 1;"
        "update venda set usu_001_3 = 999, dat_001_3 = '2026-03-12 11:30' where ven_001 = 4 and emp_001 = 1;"
        "insert into vendaitem (emp_001, ven_001, ite_001, mat_001, ite_002, ite_003, ite_005, sit_001) values (1, 3, 2, 1, 3, 5, 15, 4)"));
    TFmRelatorioVendasCanceladasMesas t(nullptr);
    periodo(t);
    t.btImprimir->click();
    const RelatorioPronto *r = t.ultimoRelatorio();
    ASSERT_TRUE(r);
    // Sale 4's user no longer exists: it is left out.
    ASSERT_EQ(r->linhas(), 2);
    // With two items in sale 3, both rows must carry its number; a row of sale 4 would show up
    // here.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(r->dados->value(i, QStringLiteral("ven_001")).toInt(), 3);
    const QString texto = relatorios::textoPdf(r->relatorio->prepared());
    EXPECT_TRUE(texto.contains(QStringLiteral("RELATÓRIO DE VENDAS CANCELADAS")));
    EXPECT_TRUE(texto.contains(QStringLiteral("PERÍODO: DE 01/03/2026 ATÉ 31/03/2026")));
    EXPECT_TRUE(texto.contains(QStringLiteral("Motivo do Cancelamento: CLIENTE DESISTIU")));
    EXPECT_TRUE(texto.contains(QStringLiteral("Usuário Cancelamento: MARIA")));
    // The opening and the cancellation are printed separately, so both times are looked for: 10:00
    // from the sale and 10:30 from the update above.
    EXPECT_TRUE(texto.contains(QStringLiteral("Data/Hora de abertura: 10:00 am, março 12, 2026"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("10:30 am, março 12, 2026")));

    // The cancelled products screen shows kind 2, even when empty.
    TFrmRelatorioVendasCanceladas p(nullptr);
    periodo(p);
    p.btImprimir->click();
    ASSERT_TRUE(p.ultimoRelatorio());
    // The added item has no cancelling user: a row of its own.
    EXPECT_EQ(p.ultimoRelatorio()->linhas(), 3);
    // A day without data still gives a report, which replaces the one with three rows; the
    // service-charge screen shows a message instead.
    p.dtpDataInicial->setDate(QDate(2025, 1, 1));
    p.dtpDataFinal->setDate(QDate(2025, 1, 1));
    // Drops the previews counted so far, so the count below is that of the empty run alone.
    dialogos.clear();
    p.btImprimir->click();
    EXPECT_EQ(p.ultimoRelatorio()->linhas(), 0);
    EXPECT_TRUE(dialogos.messages().isEmpty());
    EXPECT_EQ(dialogos.count(), 1); // the preview
}

// Builds the report by calling its function, which lets the test choose the shares itself, and
// uses the screen only for the message of an empty period.
TEST_F(RelatoriosAvulsos, ServiceChargeSharesBesideTheFullCharge)
{
    const FiltrosRelatorio f{1, QDate(2026, 3, 1), QDate(2026, 3, 31)};
    // The first share is printed as GARCON(10%) and the last as REST.(0%); the zero shows that a
    // share of nothing keeps its column.
    const CotasTaxa cotas{Currency::fromInt(10), Currency::fromInt(5), Currency()};
    auto r = RelatorioTaxas(testsupport::db(), 2, f, cotas);
    ASSERT_TRUE(r);
    // Sale 1 (charge 3 after its couvert) once, though two sessions hold its money, and sale 2 (charge 4).
    ASSERT_EQ(r->linhas(), 2);
    Currency cheio, garcom, casa;
    for (int i = 0; i < r->linhas(); ++i) {
        // The full charge stays beside the shares: 3 + 4 = 7, of which 10% is 0.3 + 0.4 = 0.7.
        cheio += r->dados->value(i, QStringLiteral("total_acrescimo_venda")).value<Currency>();
        garcom += r->dados->value(i, QStringLiteral("total_acrescimo_venda_gar")).value<Currency>();
        EXPECT_EQ(r->dados->value(i, QStringLiteral("total_acrescimo_venda_rest")).value<Currency>(), Currency());
    }
    EXPECT_EQ(cheio, Currency::fromInt(7));
    EXPECT_EQ(garcom, Currency::fromString(QStringLiteral("0.7")));
    (void)casa;
    // No preview has prepared this report, so prepare() is called here before its text is read.
    const QString texto = relatorios::textoPdf(r->relatorio->prepare());
    EXPECT_TRUE(texto.contains(QStringLiteral("GARCON(10%)"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("REST.(0%)")));

    // The screen: no rows in the period shows the message.
    TFmRelTaxas t(nullptr);
    t.dtpDataInicial->setDate(QDate(2025, 1, 1));
    t.dtpDataFinal->setDate(QDate(2025, 1, 2));
    t.btImprimir->click();
    EXPECT_EQ(dialogos.messages(), QStringList{QStringLiteral("Sem dados no período selecionado!")});
}

// The total is the balance of the latest register plus the sales still open: 100 + 80 = 180. The
// second half removes the registers and shows that the open sales count without them.
TEST_F(RelatoriosAvulsos, HouseSummaryAddsTheOpenSalesToTheLatestBalance)
{
    // The sales already open are moved out of status 8 first, so only the two new ones count: 50 +
    // 30 = 80. Register 3 receives 60 from sale 1 and another 40; the 5 of sale 4 comes in and
    // goes out again, which leaves 100.
    relatorios::exec(QStringLiteral(
        "update venda set sit_001 = 1 where sit_001 = 8;"
        "insert into venda (ven_001, emp_001, ven_009, ven_024, sit_001) values (20, 1, 50, 'M', 8), (21, 1, 30, 'M', 8);"
        "insert into caixa (id_caixa, id_empresa, data_abertura, valor_inicial, id_usuario) values (3, 1, '2026-03-20', 0, 10);"
        // Sale 1 closed in register 3.
        "update encerravenda set id_caixa = 3 where enc_001 = 1 and emp_001 = 1;"
        "insert into caixaitem (id_caixa, id_empresa, item, tipo_movimento, valor, classificacao, id_venda, id_encerravenda, "
        "  item_encerravenda) values (3, 1, 1, 'E', 60, 'V', 1, 1, 1), (3, 1, 2, 'E', 40, 'S', null, null, null),"
        // A receipt of the cancelled counter sale 4 and its reversal: no sale of the register.
        "  (3, 1, 3, 'E', 5, 'V', 4, null, null), (3, 1, 4, 'S', 5, 'E', 4, null, null)"));
    TfrmResumodacasa t(nullptr);
    // The screen isn't shown in the test, so its load step is called directly.
    t.FormShow();
    EXPECT_EQ(t.lblTotal->text(), QStringLiteral("R$180,00"));
    EXPECT_EQ(t.campos[QStringLiteral("caixa.saldo")]->text(), QStringLiteral("100,00"));
    EXPECT_EQ(t.campos[QStringLiteral("abertas.total_mesa")]->text(), QStringLiteral("80,00"));
    // Only the 60 of sale 1 counts as a table sale. The entry of 40 raises the balance but belongs
    // to no sale.
    EXPECT_EQ(t.campos[QStringLiteral("caixa.qtde_vendas_mesa")]->text(), QStringLiteral("1"));
    EXPECT_EQ(t.campos[QStringLiteral("caixa.total_mesa")]->text(), QStringLiteral("60,00"));
    // The reversed receipt must leave the counter sales at zero in number as well as in amount.
    EXPECT_EQ(t.campos[QStringLiteral("caixa.qtde_vendas_balcao")]->text(), QStringLiteral("0"));
    EXPECT_EQ(t.campos[QStringLiteral("caixa.total_balcao")]->text(), QStringLiteral("0,00"));

    // Without any cash register: empty register values and the open sales alone.
    relatorios::exec(QStringLiteral("delete from caixaitem; delete from caixa"));
    // Loading the same screen again must also empty the register fields, or the 100,00 of the
    // first load would remain.
    t.FormShow();
    EXPECT_EQ(t.lblTotal->text(), QStringLiteral("R$80,00"));
    EXPECT_TRUE(t.campos[QStringLiteral("caixa.saldo")]->text().isEmpty());
}
