// The sales report dialog over the fixture month: each kind's rows, total and PDF text, the filters that
// replace their conditions on every run, the fiscal-document export, the service-charge share, the
// running balances and the menu's access check.
#include "backoffice/tests/apoio_relatorios.h"

#include "backoffice/uRelatorioVendas.h"
#include "core/ConfiguracaoXML.h"
#include "core/Currency.h"
#include "core/uBuscaRegistro.h"
#include "core/uMenu.h"
#include "platform/reports/Format.h"
#include "settings_print/ChavesConfiguracao.h"
#include "testsupport/RecordingPrintTarget.h"

#include <QDir>
#include <QFile>
#include <QPushButton>

using namespace backoffice;
using core::Currency;

namespace {

// Drives one sales report dialog through its own controls, with the fixture month as its data. A
// test sets the filters, calls roda with a kind, then checks the rows in r->dados, the text of the
// prepared pages and the messages held by dialogos. The dialog lives for the whole test, so a
// filter set before one run still stands at the next one unless the test clears it. Several tests
// use this to show that a run drops the conditions of the run before it.
class RelatorioVendas : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The data comes first: whatever the dialog reads while it is built or shown already
        // belongs to the fixture month.
        relatorios::preparaMes();
        frm = std::make_unique<TfrmRelatorioVendas>(nullptr, 0);
        frm->show();
        // March 2026 is the period of every test that doesn't call periodo itself.
        periodo(QDate(2026, 3, 1), QDate(2026, 3, 31));
    }
    void periodo(const QDate &a, const QDate &b)
    {
        frm->dtpDataInicial->setDate(a);
        frm->dtpDataFinal->setDate(b);
    }
    // Runs the kind; the preview is answered (and its print button pressed when asked).
    const RelatorioPronto *roda(int tipo, bool imprime = false)
    {
        // The kind is the position in the combo box, so the numbers used in these tests depend on
        // the order of its items.
        frm->cbRelatorio->setCurrentIndex(tipo);
        // Clearing here limits messages() and count() after the call to what this run showed.
        dialogos.clear();
        // The answer is set before the click because the preview opens inside it. The result is
        // Rejected either way; printing comes from pressing the preview's own button.
        dialogos.answerDialog([imprime](QDialog *d) {
            if (imprime)
                if (auto *b = d->findChild<QAbstractButton *>(QStringLiteral("btImprimir")))
                    b->click();
            return int(QDialog::Rejected);
        });
        // The earlier report is remembered because a run that ends in a message can leave it in
        // place as the last one.
        const RelatorioPronto *antes = frm->ultimoRelatorio();
        frm->btImprimir->click();
        const RelatorioPronto *r = frm->ultimoRelatorio();
        // Null needs both signs: the same report as before and a message. A run that gives neither
        // a new report nor a message hands back the earlier pointer, so such a case has to be
        // checked through dialogos, as the empty month of kind 30 is.
        return r == antes && !dialogos.messages().isEmpty() ? nullptr : r;
    }
    static Currency soma(const RelatorioPronto *r, const QString &campo)
    {
        Currency s;
        // Adds the field over all rows in Currency's raw units, so fractions below a cent survive.
        // A value that toRaw4 can't convert counts as 0 and doesn't stop the sum.
        for (int i = 0; i < r->dados->rowCount(); ++i)
            s += Currency::fromRaw(reports::toRaw4(r->dados->value(i, campo)).value_or(0));
        return s;
    }
    // Takes the pages the run has already prepared for its preview, so the text checked is that of
    // the report just shown.
    static QString texto(const RelatorioPronto *r) { return relatorios::textoPdf(r->relatorio->prepared()); }

    // Members are destroyed in reverse order: the dialog goes first, while the folder and the
    // scripted dialogs it may use still exist.
    testsupport::PastaAplicacao pasta;
    testsupport::ScriptedDialogs dialogos;
    std::unique_ptr<TfrmRelatorioVendas> frm;
};

// Amounts are written with a decimal point, such as "0.875"; the comma form appears only in texts
// looked up in the PDF.
Currency reais(const char *t) { return Currency::fromString(QString::fromLatin1(t)); }

// One run of the table below. The field named by campo is summed over the rows and compared with
// total, while totalPdf is only looked for somewhere in the text. The two can be different
// figures: for kind 19 the balances add up to 60, but the text searched is 80,00.
struct Caso {
    int tipo;
    // Id of the button checked in rgFiltro; 0 is the state the loop returns to after each case.
    int tipoVenda;
    int linhas;
    const char *campo;
    const char *total;
    const char *titulo;  // held by the PDF
    const char *totalPdf; // the total as printed
    const char *periodo;  // the period as printed (empty for kind 29)
};

} // namespace

// Runs the kinds that have rows in March, one after another on the same dialog. The five left out
// of the table, 7, 10, 11, 23 and 24, have none and are covered by the next test.
TEST_F(RelatorioVendas, EveryKindGivesItsRowsTotalTitleAndPeriod)
{
    // Kind 0 stands twice: sale type 2 keeps the same two rows but lowers the total from 80 to 30,
    // so the row count alone would not show that the filter works.
    const Caso casos[] = {
        {0, 0, 2, "total", "80", "RELATÓRIO DE VENDA DE PRODUTOS 01/03/2026 a 31/03/2026", "80,00", "01/03/2026 a 31/03/2026"},
        {0, 2, 2, "total", "30", "RELATÓRIO DE VENDA DE PRODUTOS", "30,00", "01/03/2026 a 31/03/2026"},
        {1, 0, 2, "total", "80", "RELATÓRIO DE VENDA DE PRODUTOS 01/03/2026 a 31/03/2026", "80,00", "01/03/2026 a 31/03/2026"},
        {2, 0, 2, "total", "30", "PERÍODO: DE 01/03/2026 ATÉ 31/03/2026", "30,00", "01/03/2026 ATÉ 31/03/2026"},
        {3, 0, 1, "total", "20", "RELATÓRIO PRODUTOS VENDIDOS POR FORNECEDOR", "20,00", "01/03/2026 a 31/03/2026"},
        {4, 0, 2, "total_acrescimo_venda", "7", "TAXAS E SERVIÇOS", "7,00", "01/03/2026 a 31/03/2026"}, // sale 1 once
        {5, 0, 1, "total_acrescimo_venda", "2", "TAXAS DE COUVERT", "2,00", "01/03/2026 a 31/03/2026"},
        {6, 0, 1, "valor", "30", "RELATÓRIO DE CFe EMITIDOS (SAT)", "30,00", "01/03/2026 a 31/03/2026"},
        {8, 0, 1, "valor", "50", "RELATÓRIO DE CFe EMITIDOS (NFCE)", "50,00", "01/03/2026 a 31/03/2026"},
        {9, 0, 1, "valor", "20", "RELATÓRIO DE CFe CANCELADOS (NFCE)", "20,00", "01/03/2026 a 31/03/2026"},
        {12, 0, 1, "valor", "2.5", "CAIXINHA DOS GARÇONS", "2,50", "01/03/2026 a 31/03/2026"},
        {13, 0, 1, "comissao", "5", "COMISSÃO DE VENDAS", "5,00", "01/03/2026 a 31/03/2026"},
        {14, 0, 1, "valor", "50", "COMISSÃO DE VENDAS DETALHADO", "50,00", "01/03/2026 a 31/03/2026"},
        {15, 0, 2, "valor_total", "140", "RELATÓRIO DE NOTA FISCAL DE SAÍDA", "140,00", "01/03/2026 a 31/03/2026"},
        {16, 0, 1, "valor_total", "60", "Canceladas", "60,00", "01/03/2026 a 31/03/2026"},
        {17, 0, 1, "valor", "20", "PAGAMENTOS PARCIAIS", "20,00", "01/03/2026 a 31/03/2026"},
        {18, 0, 1, "valor", "5", "PAGAMENTOS PARCIAIS", "5,00", "01/03/2026 a 31/03/2026"},
        {19, 0, 3, "saldo", "60", "RESUMO FINANCEIRO", "80,00", "01/03/2026 a 31/03/2026"},
        {20, 0, 4, "venda", "50", "PRODUTOS VENDIDOS COM MARGENS DE LUCROS", "150,00", "01/03/2026 a 31/03/2026"}, // not sale 4
        {21, 0, 2, "valor", "40", "LISTAGEM DE SANGRIA E SUPRIMENTOS", "15,00", "01/03/2026 a 31/03/2026"},
        {22, 0, 1, "valor", "80", "LISTAGEM DE PAGAMENTOS", "80,00", "DATA INICIAL: 01/03/2026"},
        {25, 0, 1, "valor", "40", "RELATÓRIO DE CONTAS A PAGAR", "40,00", "01/03/2026 a 31/03/2026"},
        {26, 0, 1, "valor_total", "300", "RELAÇÃO DE NOTA FISCAL DE COMPRA", "300,00", "01/03/2026 a 31/03/2026"},
        {27, 0, 1, "total", "50", "RELATÓRIO DE VENDAS POR GARÇOM", "2,50", "01/03/2026 a 31/03/2026"},
        {28, 0, 1, "total", "80", "RELATÓRIO DE VENDAS POR USUÁRIO", "80,00", "01/03/2026 a 31/03/2026"}, // not sales 3, 4
        {29, 0, 2, "venda", "25", "PRODUTOS COM MARGENS DE LUCROS", "150,00", ""},
        {30, 0, 2, "sum", "80", "RESUMO FINANCEIRO - 3/2026", "80,00", "3/2026"}, // the company's, not the cancelled
        {31, 0, 1, "valor", "3", "GORJETAS DETALHADO", "3,00", "01/03/2026 a 31/03/2026"},
        {32, 0, 2, "saldo", "240", "RESUMO FINANCEIRO", "240,00", "01/03/2026 a 31/03/2026"},
    };
    for (const Caso &c : casos) {
        // Adds the kind to each failure message, as all cases share the same check lines.
        SCOPED_TRACE(c.tipo);
        frm->rgFiltro->button(c.tipoVenda)->setChecked(true);
        // Kind 3 gives no report without a supplier. The code stays in the edit for the cases
        // after it, whose expected rows must hold all the same.
        if (c.tipo == 3)
            frm->edCodigofornecedor->setText(QStringLiteral("1"));
        const RelatorioPronto *r = roda(c.tipo);
        // A kind without a report ends the whole test here, since the checks below read through r;
        // the later kinds are then not run.
        ASSERT_TRUE(r);
        EXPECT_EQ(r->linhas(), c.linhas);
        EXPECT_EQ(soma(r, QString::fromLatin1(c.campo)), reais(c.total));
        const QString t = texto(r);
        EXPECT_TRUE(t.contains(QString::fromUtf8(c.titulo))) << t.toStdString();
        EXPECT_TRUE(t.contains(QString::fromUtf8(c.totalPdf))) << t.toStdString();
        EXPECT_TRUE(t.contains(QString::fromUtf8(c.periodo))) << t.toStdString();
        // Only the fixed words are checked, because what follows them depends on when the test
        // runs.
        EXPECT_TRUE(t.contains(QStringLiteral("Emitido em ")));
        frm->rgFiltro->button(0)->setChecked(true);
    }
}

// Each of these kinds must answer with exactly one message. Kind 3 is here because of its empty
// supplier, not for lack of sales: with supplier 1 the same month gives it a row.
TEST_F(RelatorioVendas, KindsWithoutRowsShowTheirMessages)
{
    const struct {
        int tipo;
        const char *msg;
    } casos[] = {{7, "Sem dados no período selecionado!"},  {10, "Sem dados no período selecionado!"},
                 {11, "Sem dados no período selecionado!"}, {23, "Sem dados no período selecionado!"},
                 {24, "Sem dados no período selecionado!"}, {3, "Sem dados para exibir!"}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.tipo);
        // With an empty supplier, kind 3 has its own wording, unlike the message of the other
        // kinds in the list.
        frm->edCodigofornecedor->clear();
        roda(c.tipo);
        // Comparing the whole list also catches a second message, which a search for the text
        // would let through.
        EXPECT_EQ(dialogos.messages(), QStringList{QString::fromUtf8(c.msg)});
    }
    // Kind 30 of a month without sales shows nothing at all.
    periodo(QDate(2026, 5, 1), QDate(2026, 5, 31));
    // The result is ignored, as roda may return the report of an earlier run here; the two checks
    // below tell that nothing was shown.
    roda(30);
    EXPECT_TRUE(dialogos.messages().isEmpty());
    // The count includes the preview, so 0 means that neither a message nor a preview opened.
    EXPECT_EQ(dialogos.count(), 0);
}

// Start and end are the same day. An end taken as midnight at the start of 31/03 would lose the
// sales made later that day; the expected 30 is that day's part of the month's 80.
TEST_F(RelatorioVendas, OneDayPeriodReachesTheLastSecond)
{
    periodo(QDate(2026, 3, 31), QDate(2026, 3, 31));
    const RelatorioPronto *r = roda(0);
    ASSERT_TRUE(r);
    EXPECT_EQ(soma(r, QStringLiteral("total")), reais("30"));
    // The fiscal list must apply the same end of day: its one SAT document of the month also falls
    // in this single day.
    r = roda(6);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->linhas(), 1);
}

// Runs the kind three times on one dialog: with one category, with another, then with no limit. If
// the second condition were added to the first, no product could match both and the second run
// would have no row.
TEST_F(RelatorioVendas, CategoryOfKind29IsReplacedOnEveryRun)
{
    frm->cbFiltroCategoria->setCurrentIndex(frm->cbFiltroCategoria->findText(QStringLiteral("BEBIDAS")));
    const RelatorioPronto *r = roda(29);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->linhas(), 1);
    EXPECT_EQ(r->dados->value(0, QStringLiteral("descricao")).toString(), QStringLiteral("REFRIGERANTE LATA"));
    frm->cbFiltroCategoria->setCurrentIndex(frm->cbFiltroCategoria->findText(QStringLiteral("LANCHES")));
    r = roda(29);
    ASSERT_EQ(r->linhas(), 1);
    EXPECT_EQ(r->dados->value(0, QStringLiteral("descricao")).toString(), QStringLiteral("X-BURGER"));
    EXPECT_EQ(frm->cbFiltroCategoria->itemText(0), QStringLiteral("(TODAS)"));
    // The first item lifts the category condition, so both products come back.
    frm->cbFiltroCategoria->setCurrentIndex(0);
    EXPECT_EQ(roda(29)->linhas(), 2);
}

// Kinds 15 and 16 list invoices of opposite status, A and C. Running 15, 16 and 15 again shows
// that neither leaves its status condition behind: the last run must return to two rows, both A.
TEST_F(RelatorioVendas, InvoiceKindsKeepTheirOwnStatusAndCustomerFilter)
{
    EXPECT_EQ(roda(15)->linhas(), 2);
    const RelatorioPronto *r = roda(16);
    ASSERT_EQ(r->linhas(), 1);
    EXPECT_EQ(r->dados->value(0, QStringLiteral("situacao")).toString(), QStringLiteral("C"));
    r = roda(15);
    ASSERT_EQ(r->linhas(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(r->dados->value(i, QStringLiteral("situacao")).toString(), QStringLiteral("A"));

    frm->edCodCliente->setText(QStringLiteral("2"));
    // Setting the text from code doesn't make the edit lose focus, so the exit handler is called
    // by hand. It looks the code up and fills the label and cod_cliente.
    frm->edCodClienteExit();
    EXPECT_EQ(frm->lbCliente->text(), QStringLiteral("BRUNO CLIENTE"));
    r = roda(15);
    ASSERT_EQ(r->linhas(), 1);
    EXPECT_EQ(r->dados->value(0, QStringLiteral("numero")).toInt(), 3);
    // An empty edit must bring the code back to 0, which stands for no customer filter; the run
    // then gives both invoices again.
    frm->edCodCliente->clear();
    frm->edCodClienteExit();
    EXPECT_EQ(frm->cod_cliente, 0);
    EXPECT_EQ(roda(15)->linhas(), 2);

    // The customer filter is already off at this point, so the single row left is the work of the
    // CFOP alone.
    frm->edCFOP->setText(QStringLiteral("5102"));
    frm->edCFOPExit();
    EXPECT_EQ(frm->lbCFOP->text(), QStringLiteral("VENDA"));
    r = roda(15);
    ASSERT_EQ(r->linhas(), 1);
    EXPECT_TRUE(texto(r).contains(QStringLiteral("CFOP: 5102")));
}

// Calls the export directly, without the dialog's print button. With rows it returns true and
// writes the file; without rows it returns false and leaves nothing on disk.
TEST_F(RelatorioVendas, FiscalListExportWritesAPdfOnlyWithRows)
{
    QTemporaryDir dir;
    // The year and month folders don't exist yet in the new temporary folder, so the export has to
    // create them.
    const QString pdf = dir.path() + QStringLiteral("/2026/03/NFCE.pdf");
    EXPECT_TRUE(frm->GeraRelatorioCFe(8, QDate(2026, 3, 1), QDate(2026, 3, 31), QStringLiteral("nfce"), true, pdf, QStringLiteral("0")));
    ASSERT_TRUE(QFile::exists(pdf));
    // The export must run unattended: no preview and no message.
    EXPECT_EQ(dialogos.count(), 0);
    // An existing file is replaced.
    {
        // The inner block closes the file before the export runs, so the old content is on disk
        // and no handle is left open on it.
        QFile velho(pdf);
        ASSERT_TRUE(velho.open(QIODevice::WriteOnly | QIODevice::Truncate));
        velho.write("velho");
    }
    EXPECT_TRUE(frm->GeraRelatorioCFe(8, QDate(2026, 3, 1), QDate(2026, 3, 31), QStringLiteral("nfce"), true, pdf, QStringLiteral("0")));
    const QString t = relatorios::textoArquivoPdf(pdf);
    // The title carries the document type as it was passed in, here in lower case, while the
    // dialog's own run prints NFCE. Finding it in the file also shows that the old content is
    // gone.
    EXPECT_TRUE(t.contains(QStringLiteral("RELATÓRIO DE CFe EMITIDOS (nfce)"))) << t.toStdString();
    EXPECT_TRUE(t.contains(QStringLiteral("ANA CLIENTE")));
    EXPECT_TRUE(t.contains(QStringLiteral("50,00")));
    // A different month folder is used so that its absence can be checked: the folder may be
    // created only once rows are known to exist.
    const QString vazio = dir.path() + QStringLiteral("/2026/04/ECF.pdf");
    EXPECT_FALSE(frm->GeraRelatorioCFe(10, QDate(2026, 3, 1), QDate(2026, 3, 31), QStringLiteral("ECF"), true, vazio, QStringLiteral("0")));
    EXPECT_FALSE(QFile::exists(vazio));
    EXPECT_FALSE(QDir(dir.path() + QStringLiteral("/2026/04")).exists());
    // The NFC-e cancelled with its key only in the cancelled list; the one without a key in neither.
    const RelatorioPronto *r = roda(9);
    ASSERT_EQ(r->linhas(), 1);
    EXPECT_EQ(r->dados->value(0, QStringLiteral("id_venda")).toInt(), 3);
    r = roda(8);
    ASSERT_EQ(r->linhas(), 1);
    EXPECT_EQ(r->dados->value(0, QStringLiteral("id_venda")).toInt(), 1);
}

TEST_F(RelatorioVendas, WaiterShareHeadsTheColumnAndCountsEachSaleOnce)
{
    core::ConfiguracaoXML cfg;
    cfg.AbreXMLCFG();
    // The share is stored after SetUp has already built and shown the dialog, so the run has to
    // read the setting itself.
    cfg.GravaFloat(QStringLiteral("EDTPORTAXAGARCON"), 12.5);
    const RelatorioPronto *r = roda(4);
    ASSERT_TRUE(r);
    // With a share set, kind 4 uses the percentage template; the plain one is checked for kind 5
    // below.
    EXPECT_EQ(r->relatorio->title, QStringLiteral("repAcrescimosVendasPorcentagem"));
    // Sale 1 (charge 5, couvert 2) once, though both sessions hold its money, and sale 2 (charge 4), each on
    // the day of its closing: 12.5% of 3 + 4.
    EXPECT_EQ(r->linhas(), 2);
    // Sale 1 gives 0.375 and sale 2 gives 0.5. The sum of 0.875 also shows that the share isn't
    // rounded to cents.
    EXPECT_EQ(soma(r, QStringLiteral("total_acrescimo_venda")), reais("0.875"));
    // Counting sale 1 once for each of its two sessions would give 3 here.
    EXPECT_EQ(soma(r, QStringLiteral("qtd_venda")), Currency::fromInt(2));
    const QString t = texto(r);
    EXPECT_TRUE(t.contains(QStringLiteral("VL. RECEBER.(12,5%)"))) << t.toStdString();
    EXPECT_TRUE(t.contains(QStringLiteral("10/03/2026")) && t.contains(QStringLiteral("11/03/2026"))) << t.toStdString();
    // The couvert kind counts sale 1 once too, and "Térmica" keeps its A4 template.
    frm->rgImpressora->button(1)->setChecked(true);
    r = roda(5);
    EXPECT_EQ(r->relatorio->title, QStringLiteral("repAcrescimosVendas"));
    EXPECT_FALSE(r->termico);
    EXPECT_EQ(soma(r, QStringLiteral("qtd_venda")), Currency::fromInt(1));
}

// Checks the way to the printer for two kinds that have a thermal layout: the preview's print
// button must send one job for each run to the queue set for the cashier.
TEST_F(RelatorioVendas, ThermalKindsGoToTheCashierQueue)
{
    // It isn't passed to anything, so creating it is what puts it in place of the printer; it has
    // to exist before the first run and last until the jobs are read.
    testsupport::RecordingPrintTarget alvo;
    settings_print::chaves::CAMIMPCAIXA.gravar(QStringLiteral("caixa-fila"));
    frm->rgImpressora->button(1)->setChecked(true);
    for (int tipo : {0, 4}) {
        SCOPED_TRACE(tipo);
        // The second argument presses print in the preview; without it the preview only closes and
        // no job is recorded.
        const RelatorioPronto *r = roda(tipo, true);
        ASSERT_TRUE(r);
        EXPECT_TRUE(r->termico);
    }
    ASSERT_EQ(alvo.jobs.size(), 2);
    for (const auto &j : alvo.jobs) {
        EXPECT_EQ(j.job.printerName, QStringLiteral("caixa-fila"));
        // The page width must be that of an 80 mm roll, with 1 mm of tolerance for rounding.
        EXPECT_NEAR(j.paperMM.first().width(), 80, 1);
    }
}

// Follows one sale's stored cost and the day balances through kinds 19 and 32. Running these
// reports also writes to venda: the cost of the sales is filled in before it is read.
TEST_F(RelatorioVendas, FinancialSummariesCarryTheRunningBalanceAndFillTheCost)
{
    // A cost of zero beforehand proves that the 20 found after the run was written by it.
    EXPECT_EQ(apoio::valor(QStringLiteral("select total_custo from venda where ven_001 = 1 and emp_001 = 1")).value<Currency>(), Currency());
    const RelatorioPronto *r = roda(19);
    ASSERT_TRUE(r);
    // Items of status 4 only: 2 x 2.00 + 2 x 8.00.
    EXPECT_EQ(apoio::valor(QStringLiteral("select total_custo from venda where ven_001 = 1 and emp_001 = 1")).value<Currency>(),
              reais("20"));
    // This reference belongs to the report of this run and isn't used after the next one.
    const auto &d = *r->dados;
    ASSERT_EQ(d.rowCount(), 3);
    // The day balances behind these are 38, -8 and 30: 38, then 38 - 8 = 30, then 30 + 30 = 60,
    // which is also the sum of saldo expected for kind 19 in the first test.
    const char *acumulados[] = {"38", "30", "60"};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(d.value(i, QStringLiteral("acumulado")).value<Currency>(), reais(acumulados[i])) << i;
    // 20/03 has only a payable: sales 0 and no profit.
    EXPECT_EQ(d.value(1, QStringLiteral("total_creceber")).value<Currency>(), Currency());
    // The profit is null rather than zero on a day without sales, so it is checked as invalid and
    // not compared with an amount.
    EXPECT_FALSE(d.value(1, QStringLiteral("total_lucro")).isValid());
    EXPECT_EQ(d.value(1, QStringLiteral("dia_semana")).toString(), QStringLiteral("SEXTA-FEIRA"));

    r = roda(32);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->dados->rowCount(), 2);
    EXPECT_EQ(r->dados->value(0, QStringLiteral("saldo")).value<Currency>(), reais("140"));
    // The second row adds its own 100 to the 140 of the first.
    EXPECT_EQ(r->dados->value(1, QStringLiteral("acumulado")).value<Currency>(), reais("240"));
    const QString t = texto(r);
    EXPECT_TRUE(t.contains(QStringLiteral("Totais por formas de pagamento")));
    EXPECT_TRUE(t.contains(QStringLiteral("DINHEIRO: 80,00"))) << t.toStdString();

    // Kind 30 reads the start date's month only.
    periodo(QDate(2026, 3, 20), QDate(2026, 3, 21));
    // The period covers two days, yet the rows must be the same two as for all of March.
    r = roda(30);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->linhas(), 2);
}

// Both summaries fill in costs, so both are run over March first, and sale 6 in April must keep
// its zero. The April run at the end shows that this sale does get a cost once its day is in the
// period; without it the zeros would prove little.
TEST_F(RelatorioVendas, FinancialSummariesFillTheCostOfTheirPeriodOnly)
{
    // The coalesce makes a cost not yet filled read as 0, so the check doesn't depend on whether
    // the row holds null or zero.
    const QString custo6 = QStringLiteral("select coalesce(total_custo, 0) from venda where ven_001 = 6 and emp_001 = 1");
    // Sale 6 is of 01/04 (one item of product 2 at a cost of 8.00): the March runs leave it as it is.
    for (int tipo : {19, 32}) {
        SCOPED_TRACE(tipo);
        ASSERT_TRUE(roda(tipo));
        EXPECT_EQ(apoio::valor(custo6).value<Currency>(), Currency());
    }
    EXPECT_EQ(apoio::valor(QStringLiteral("select total_custo from venda where ven_001 = 1 and emp_001 = 1")).value<Currency>(),
              reais("20"));
    periodo(QDate(2026, 4, 1), QDate(2026, 4, 1));
    ASSERT_TRUE(roda(19));
    EXPECT_EQ(apoio::valor(custo6).value<Currency>(), reais("8"));
}

TEST_F(RelatorioVendas, CostFillWritesOnlyTheSalesWhoseCostChanges)
{
    // Sale 5 has no item: a run stores its missing cost as 0, the next runs leave its row as it stands.
    relatorios::exec(QStringLiteral("update venda set total_custo = null where ven_001 = 5 and emp_001 = 1"));
    // Unlike a plain comparison, this gives false for null instead of null, so it is true only
    // when 0 is really stored.
    const QString custo5 = QStringLiteral("select total_custo is not distinct from 0 from venda where ven_001 = 5 and emp_001 = 1");
    // In PostgreSQL, xmin names the transaction that wrote the current version of the row. It
    // changes even when an update stores the same value, which comparing the cost could not show.
    const QString versao5 = QStringLiteral("select xmin::text from venda where ven_001 = 5 and emp_001 = 1");
    ASSERT_TRUE(roda(19));
    EXPECT_TRUE(apoio::valor(custo5).toBool());
    // Taken after the run that replaces the null, so the runs below have nothing left to change.
    const QString escrita = apoio::valor(versao5).toString();
    for (int tipo : {19, 32}) {
        SCOPED_TRACE(tipo);
        ASSERT_TRUE(roda(tipo));
        EXPECT_EQ(apoio::valor(versao5).toString(), escrita);
    }
}

// Selecting a kind is enough to enable its filter groups; no report is run in the loop. Kind 4 has
// to stay last in the table, because the caption checked after the loop is the one the check box
// has while that kind is selected.
TEST_F(RelatorioVendas, FiltersFollowTheKind)
{
    const struct {
        int tipo;
        bool tipoVenda, categoria, fornecedor, nfe, cliente;
    } casos[] = {{0, true, true, false, false, false}, {3, false, false, true, false, false},
                 {15, false, false, false, true, false}, {27, false, false, false, false, true},
                 {29, false, true, false, false, false}, {4, true, false, false, false, false}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.tipo);
        frm->cbRelatorio->setCurrentIndex(c.tipo);
        EXPECT_EQ(frm->gbFiltroTipoVenda->isEnabled(), c.tipoVenda);
        EXPECT_EQ(frm->cbFiltroCategoria->isEnabled(), c.categoria);
        EXPECT_EQ(frm->gbFornecedor->isEnabled(), c.fornecedor);
        EXPECT_EQ(frm->gbFiltroNFe->isEnabled(), c.nfe);
        EXPECT_EQ(frm->gbCliente->isEnabled(), c.cliente);
    }
    EXPECT_EQ(frm->CBTotalVendas->text(), QStringLiteral("Relatório Detalhado de Comissão"));
    // A supplier typed for kind 3 does not narrow kind 26.
    frm->edCodigofornecedor->setText(QStringLiteral("99"));
    // Supplier 99 is still typed in, but its group doesn't belong to kind 26, so the purchase
    // invoice must be listed.
    EXPECT_EQ(roda(26)->linhas(), 1);
    // A supplier that is not a number is refused before the query.
    frm->edCodigofornecedor->setText(QStringLiteral("abc"));
    roda(3);
    EXPECT_EQ(dialogos.messages(), QStringList{QStringLiteral("Fornecedor inválido, Por favor informe um fornecedor válido")});
}

// Clicks the same menu button twice, before and after the user gets the right. The menu and the
// session stay the same, so the right has to be read at the click and not at login or when the
// menu is built.
TEST_F(RelatorioVendas, MenuRefusesAUserWithoutReportRightsAndOpensTheKindOtherwise)
{
    apoio::sessao(14, QStringLiteral("SEM ACESSO"), QStringLiteral("SEM"));
    core::TfrmMenu menu;
    for (const core::ItemMenu &i : core::itensMenu()) {
        // The entry is found by the screen it opens and its kind, so a new caption or tab doesn't
        // break the test.
        if (i.tela != QStringLiteral("TfrmRelatorioVendas") || i.args.numero != 19)
            continue;
        QAbstractButton *b = menu.botao(i.aba, i.legenda);
        ASSERT_TRUE(b);
        dialogos.clear();
        b->click();
        EXPECT_EQ(dialogos.messages(), QStringList{QStringLiteral("Acesso negado para o usuário SEM ACESSO!")});
        // One dialog in all: the refusal itself, with no report screen behind it.
        EXPECT_EQ(dialogos.count(), 1);
        relatorios::exec(QStringLiteral("update usuarios set b_permite_relatorios = true where usu_001 = 14"));
        dialogos.clear();
        // Stays -1 if no dialog opens or if another screen does, so the check for 19 fails in both
        // cases.
        int tipo = -1;
        dialogos.answerDialog([&tipo](QDialog *d) {
            if (auto *f = qobject_cast<TfrmRelatorioVendas *>(d))
                tipo = f->cbRelatorio->currentIndex();
            return int(QDialog::Rejected);
        });
        b->click();
        EXPECT_EQ(tipo, 19);
        EXPECT_TRUE(dialogos.messages().isEmpty());
        // The first matching entry is enough. The failure below is reached only when there is
        // none, so the test can't pass without having clicked anything.
        return;
    }
    ADD_FAILURE() << "no ribbon entry";
}

TEST_F(RelatorioVendas, LookupsFillTheCodesAndTheExitHandlersCheckThem)
{
    // A customer with status 1, to be refused further down although the code exists.
    relatorios::exec(QStringLiteral("insert into clientes (cli_001, emp_001, cli_002, sit_001) values (3, 1, 'CARLA INATIVA', 1)"));
    // Sets the answer for the next search dialog: type the text, search, expect a single hit and
    // confirm it. The answer waits until a dialog opens.
    const auto escolhe = [this](const QString &busca) {
        dialogos.answerDialog([busca](QDialog *d) {
            auto *b = qobject_cast<core::TfrmBuscaRegistro *>(d);
            EXPECT_TRUE(b);
            if (!b)
                return int(QDialog::Rejected);
            b->edBusca->setText(busca);
            b->btPesquisarClick();
            EXPECT_EQ(b->qrBusca->rowCount(), 1);
            b->btConfirmaClick();
            return int(QDialog::Accepted);
        });
    };
    // The lookups of a group work while its kind is selected.
    escolhe(QStringLiteral("BRUNO"));
    // The customer button is disabled under the kind selected at the start, so this click does
    // nothing and the answer is still there for the click after the change to kind 15.
    frm->btBuscaCliente->click();
    EXPECT_TRUE(frm->edCodCliente->text().isEmpty());
    frm->cbRelatorio->setCurrentIndex(15);
    frm->btBuscaCliente->click();
    EXPECT_EQ(frm->edCodCliente->text(), QStringLiteral("2"));
    EXPECT_EQ(frm->lbCliente->text(), QStringLiteral("BRUNO CLIENTE"));
    EXPECT_EQ(frm->cod_cliente, 2);

    frm->cbRelatorio->setCurrentIndex(3);
    escolhe(QStringLiteral("DISTRIB"));
    frm->btBuscafornecedor->click();
    EXPECT_EQ(frm->edCodigofornecedor->text(), QStringLiteral("1"));
    EXPECT_EQ(frm->lblFornecedor->text(), QStringLiteral("DISTRIBUIDORA SUL"));

    // The "Cliente" group takes active customers only.
    frm->edCodigoCliente->setText(QStringLiteral("3"));
    // Both customer edits share cod_cliente, which still holds 2 from the lookup above. The
    // refused code must reset it to 0, or the old customer would go on filtering.
    frm->edCodigoClienteExit();
    EXPECT_EQ(frm->cod_cliente, 0);
    EXPECT_TRUE(frm->lblCliente->text().isEmpty());
    frm->edCodigoCliente->setText(QStringLiteral("1"));
    frm->edCodigoClienteExit();
    EXPECT_EQ(frm->cod_cliente, 1);
    EXPECT_EQ(frm->lblCliente->text(), QStringLiteral("ANA CLIENTE"));

    // A code not found clears the edit, the label and the code.
    frm->edCFOP->setText(QStringLiteral("9999"));
    frm->edCFOPExit();
    EXPECT_EQ(frm->cfop, 0);
    EXPECT_TRUE(frm->edCFOP->text().isEmpty());
}

// With the check box on, quantidade is the number of different quantities in which a product was
// sold, not the units sold, which would be 4 and 3.
TEST_F(RelatorioVendas, SalesTotalCountsEachQuantityOfAProductOnce)
{
    // REFRIGERANTE LATA sold in quantities 2 (sale 1) and 2 (sale 2); X-BURGER in 2 and 1.
    frm->CBTotalVendas->setChecked(true);
    const RelatorioPronto *r = roda(0);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->linhas(), 2);
    for (int i = 0; i < 2; ++i) {
        const QString produto = r->dados->value(i, QStringLiteral("descricao")).toString();
        // X-BURGER has the quantities 2 and 1, so 2; REFRIGERANTE LATA has 2 twice, so 1. Going by
        // description keeps the check free of the row order.
        EXPECT_EQ(r->dados->value(i, QStringLiteral("quantidade")).toInt(), produto == QStringLiteral("X-BURGER") ? 2 : 1) << produto.toStdString();
    }
}
