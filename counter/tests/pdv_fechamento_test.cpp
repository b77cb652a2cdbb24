// The checkout closing form on the real database with the scripted issuer: the rows of each closing case,
// the credit checks and plan, the fiscal outcomes with the undo and the recovery at the next opening, two
// terminals at once, injected failures, and the receipts (ESC/POS, report, reprint, ticket, drawer).
#include "counter/tests/venda_apoio.h"

#include "core/AppContext.h"
#include "core/ConfiguracaoXML.h"
#include "core/ServicosMenu.h"
#include "core/TravaFechamento.h"
#include "core/uBuscaRegistro.h"
#include "core/uConfirmacaoSenha.h"
#include "core/uFuncoesConfig.h"
#include "core/RegistroTelas.h"
#include "counter/Telas.h"
#include "counter/uPDVFechamento.h"
#include "counter/uVendaFiadoCrediario.h"
#include "platform/reports/Output.h"
#include "settings_print/ChavesConfiguracao.h"
#include "settings_print/LayoutImpressoraPOS.h"
#include "tables/FechamentoVenda.h"
#include "tables/ImpressaoFechamento.h"
#include "tables/ServicosFechamento.h"
#include "testsupport/CapturePrinter.h"
#include "testsupport/EmissorFiscalRoteirizado.h"
#include "testsupport/RecordingPrintTarget.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/report_helpers.h"
#include "testsupport/Dinheiro.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

using namespace core;
using namespace counter;
using namespace venda;
namespace chaves = settings_print::chaves;

namespace {

// Id of the cash register row that SetUp inserts with an opening value of 0 and puts in
// RecProj().iIDCaixa. The SQL and the expected strings repeat it as a literal 5, so a change here
// has to be made there too.
constexpr int CAIXA = 5;
// Ids of the payment forms that SetUp inserts for company 10. The two FIADO forms have b_fiado set
// and point to different accounts, 70 and 80, which lets a test tell whose account a credit went
// to.
constexpr int DINHEIRO = 1, CARTAO = 2, FIADO_LOJA = 7, FIADO_CONVENIO = 8;
// The two open sales that SetUp creates, worth 42.30 and 100.00. The SQL in the tests writes them
// as 40 and 41.
constexpr int VENDA = 40, VENDA2 = 41;

using testsupport::M;

// The fiscal menu as the program offers it: a dialog of its own over the closing, through the dialog service;
// the route is then the scripted one.
class EmissorComMenu : public testsupport::EmissorFiscalRoteirizado {
public:
    // A test using this issuer has to script two answers: one for the dialog and one for the
    // route. Rejecting the dialog returns no route, the same as leaving the choice; accepting it
    // takes the next scripted route from the base class.
    std::optional<QString> escolheFiscal(QWidget *owner) override
    {
        QDialog menu(owner);
        menu.setWindowTitle(QStringLiteral("Menu fiscal"));
        // Running the menu through the dialog service lets a scripted handler execute code while
        // the closing form is still waiting underneath.
        if (dialogs().exec(&menu) != QDialog::Accepted)
            return std::nullopt;
        return EmissorFiscalRoteirizado::escolheFiscal(owner);
    }
};

// Common ground for the closing tests: empty closing tables, one open cash register, two open
// sales, a captured receipt printer and a scripted issuer. Answers to messages, prompts, dialogs
// and the issuer are queued beforehand, so a test lists them in the order the closing will ask and
// only then confirms.
class pdv : public Fixture {
protected:
    static void limpaFechamentos()
    {
        // The sales themselves are not touched. A test that calls this halfway through also has to
        // set sit_001 of the sale back to 0 before closing it again.
        db().execRaw(QStringLiteral("delete from caixaitem; delete from encerravendaitem; delete from encerravenda; delete from creceber; "
                                    "delete from movimentocontacliente; delete from sat_monitor; delete from movimentoestoque;"));
    }

    void SetUp() override
    {
        // Closing rows left by an earlier test go away before the base fixture does its own work;
        // the batch below repeats the deletion together with the payment forms and conditions it
        // is about to insert.
        limpaFechamentos();
        Fixture::SetUp();
        // The instalment due dates are counted from this fixed day: 30, 60 and 90 days after
        // 2026-03-10 give 2026-04-09, 2026-05-09 and 2026-06-08. SQL that uses now() still follows
        // the database clock.
        setRelogio([] { return QDateTime(QDate(2026, 3, 10), QTime(15, 0)); });
        // The expected amounts rest on this data. Customer 12 starts with a balance of 30.00 and a
        // limit of 500.00, condition 1 splits a credit into three instalments, and form 9 becomes
        // a refund form through the update. The stock sector is inserted only when absent because
        // the batch does not delete it.
        db().execRaw(QStringLiteral(R"(
delete from caixaitem; delete from encerravendaitem; delete from encerravenda; delete from creceber;
delete from movimentocontacliente; delete from sat_monitor; delete from movimentoestoque;
delete from condicaopagamentoparcela; delete from condicaopagamento;
delete from formapgto where emp_001 in (10, 20);
insert into caixa (id_caixa, id_empresa, id_usuario, id_situacao, valor_inicial) values (5, 10, 1, 4, 0);
insert into formapgto (for_001, emp_001, for_002, sfi_codigo, b_fiado, id_conta, sit_001) values
  (1, 10, 'DINHEIRO', 1, false, null, 4), (2, 10, 'CARTAO', 3, false, null, 4),
  (7, 10, 'FIADO LOJA', 5, true, 70, 4), (8, 10, 'FIADO CONVENIO', 5, true, 80, 4),
  (9, 10, 'DEVOLUCAO', 1, false, null, 4);
update formapgto set b_devolucao = true where for_001 = 9 and emp_001 = 10;
update clientes set saldo_atual = 30.00, limite_credito = 500.00, b_limite_fiado = true where cli_001 = 12 and emp_001 = 10;
insert into condicaopagamento (id_condicaopagamento, id_empresa, descricao, numero_parcelas, periodicidade_inicio, id_situacao) values
  (1, 10, '30/60/90', 3, 0, 4);
insert into condicaopagamentoparcela (id_condicaopagamento, id_empresa, nro_parcela, dias_prazo) values
  (1, 10, 1, 30), (1, 10, 2, 60), (1, 10, 3, 90);
insert into setor_estoque (id_setor, id_empresa, descricao, id_situacao) select 1, 10, 'ALMOXARIFADO', 4
  where not exists (select 1 from setor_estoque where id_setor = 1 and id_empresa = 10);
)"));
        // The closing form refuses to be created while this id is zero, so it is set before any
        // test builds a form.
        RecProj().iIDCaixa = CAIXA;
        RecProj().sSiteDevSistema = QStringLiteral("www.revenda.example");
        venda(VENDA, "42.30");
        venda(VENDA2, "100.00");
        // A fatal assertion here ends SetUp before the application directory is switched and the
        // settings file created. The switch comes first, then the file, then the keys that the
        // tests change.
        ASSERT_TRUE(dir.isValid());
        setAppDir(dir.path());
        CriaArquivoConfig(CaminhoConfiguracaoTerminal());
        chaves::PRE_FECHAMENTOPDVCKIMPCUPOM.gravar(true);
        // ESC/POS is the default for the tests, with output going to the captured printer. Tests
        // of the report receipt overwrite this key with mdGrafico before they confirm or print.
        chaves::CXMODOIMPCAIXA.gravar(int(settings_print::mdEscPos));
        settings_print::setImpressorasPOS(&impressoras);
        captura.observa(impressoras.DAZuPosPrinter1);
        captura.gravaLayout(QStringLiteral("CAIXA"), 48);
        emissor.gravaColunas = true;
        // The global service holds a plain pointer to a member of the fixture, so TearDown has to
        // clear it before the fixture is destroyed.
        servicosMenu().emissorFiscal = &emissor;
    }
    void TearDown() override
    {
        // The globals below outlive the fixture object. The service pointer and the printer set
        // would otherwise dangle, and the fixed clock and temporary directory would leak into
        // whatever test runs next.
        limpaFechamentos();
        servicosMenu() = {};
        settings_print::setImpressorasPOS(nullptr);
        setAppDir({});
        setRelogio({});
    }

    // A checkout sale of one item worth `total`, still open.
    static void venda(int id, const char *total)
    {
        // sit_001 is 0 while the sale is open and becomes 1 when it is closed. The sale starts
        // without a customer, so tests of credit set cli_001 themselves before creating the form.
        // The type is 'P'; tests of the counter ticket change it to 'B'.
        db().exec(QStringLiteral("insert into venda (ven_001, emp_001, ven_024, sit_001, cli_001, ven_029, ven_009, dat_001_1, terminal_abertura) "
                                 "values (:v, 10, 'P', 0, 0, :v, :t, localtimestamp, 'CAIXA2')"),
                  Params{{QStringLiteral("v"), id}, {QStringLiteral("t"), QVariant::fromValue(M(total))}});
        // One unit of material 101 whose price equals the total, so a successful closing is
        // expected to leave exactly one stock movement. An item with sit_001 other than 4 can make
        // the sale impossible to close, as the creation test shows with 2.
        db().exec(QStringLiteral("insert into vendaitem (emp_001, ven_001, ite_001, mat_001, ite_002, ite_003, ite_005, desconto, acrescimo, "
                                 "sit_001, item_fracionado) values (10, :v, 1, 101, 1, :t, :t, 0, 0, 4, 0)"),
                  Params{{QStringLiteral("v"), id}, {QStringLiteral("t"), QVariant::fromValue(M(total))}});
    }

    static void paga(TfrmPDVFechamento &f, int linha, int forma, const char *valor)
    {
        // Rows are numbered from 1 as on the screen, while the arrays start at 0. Both controls
        // are enabled by force because the form opens a later row only while something is still
        // owed, and some cases need a row the form would keep closed.
        QComboBox *cb = f.cbFormaPgto[linha - 1];
        cb->setEnabled(true);
        f.edValorPagamento[linha - 1]->setEnabled(true);
        // Form 0 selects the first entry, which stands for no form chosen. An id that is not
        // offered gives -1 from findData and leaves the box without a selection.
        cb->setCurrentIndex(forma == 0 ? 0 : cb->findData(forma));
        f.edValorPagamento[linha - 1]->setText(QString::fromLatin1(valor));
        // Setting the text does not fire the leave handler, so it is called here. That handler
        // formats the amount and recalculates what is owed, the change and which rows are enabled.
        f.edValorPagamentoExit(linha);
    }

    // A checkout closing of one payment as another terminal (or an interrupted attempt) writes it.
    static tables::DadosFechamento dadosPdv(int id_venda, int forma, const char *valor, const QString &r = QString())
    {
        // Builds the data for tables::FechaVenda or tables::gravaFechamento directly, without a
        // form. The single payment equals the sale's value, so there is no change to work out;
        // with no route given, the route stays empty.
        tables::DadosFechamento d;
        d.id_venda = id_venda;
        d.id_empresa = EMP;
        d.nro_venda = id_venda;
        d.id_caixa = CAIXA;
        d.valor = M(valor);
        tables::LinhaPagamento l;
        l.id_formapgto = forma;
        l.valor = M(valor);
        d.pagamentos = {l};
        d.rota = r;
        d.cupom_no_fechamento = true;
        d.grava_dados_mesa = false;
        return d;
    }

    // Confirms with the fiscal choice answering `r` (none: left without a choice).
    void confirma(TfrmPDVFechamento &f, const std::optional<QString> &r = rota::IMP)
    {
        // Choices left over from an earlier confirmation are dropped first, so the one queued here
        // is the one this confirmation takes. Anything else the closing will ask has to be queued
        // by the test before this call.
        emissor.esqueceEscolhas();
        emissor.escolhe(r);
        // The handler is called directly, whatever the button's enabled state. guarded turns an
        // exception that escapes it into a message on the scripted dialogs, which is how tests
        // read injected database errors; tests then judge the outcome by Tag, 1 for closed and 0
        // for not closed.
        guarded([&] { f.btConfirmaClick(); });
    }

    // The instalment plan: generates with the first condition and confirms.
    void respondePlano()
    {
        // Queued before the confirmation and run when the plan opens. The cast is unchecked, so
        // the plan must be the next dialog to appear. The plan's own Tag is returned as the dialog
        // result, so the closing sees a confirmed plan only if the plan accepted its instalments.
        dialogos.answerDialog([](QDialog *d) {
            auto *p = static_cast<TfrmVendaFiadoCrediario *>(d);
            p->btGeraParcelasClick();
            p->btConfirmaClick();
            return p->Tag;
        });
    }

    // Rows an attempt leaves: closings, payment rows, receivables, account movements, cash entries (advance apart).
    static QString rastros()
    {
        // For example, "1,1,3,0,1" is one closing, one payment row, three instalments, no account
        // debit and one cash entry. Receivables without a closing and advance cash entries are
        // filtered out, so rows that a test seeds beforehand do not count as traces of the
        // attempt.
        return linhas(QStringLiteral("select (select count(*) from encerravenda) || ',' || (select count(*) from encerravendaitem) || ',' "
                                     "|| (select count(*) from creceber where id_encerravenda is not null) || ',' || "
                                     "(select count(*) from movimentocontacliente) || ',' || (select count(*) from caixaitem where not antecipado)"));
    }
    QString impresso() const
    {
        QByteArray b;
        // All captured jobs are joined in order. The printer's control bytes stay in the text, so
        // the tests look for fragments in it instead of comparing it whole.
        for (const QByteArray &p : captura.impressoes())
            b += p;
        return QString::fromLatin1(b);
    }

    // Has to stay above captura, whose initialiser reads dir.path(): members are constructed in
    // the order they are declared.
    QTemporaryDir dir;
    settings_print::ImpressorasPOS impressoras;
    testsupport::CapturePrinter captura{dir.path()};
    testsupport::EmissorFiscalRoteirizado emissor;
};

} // namespace

TEST_F(pdv, CashPaidWithChangeWritesTheRowsAndPrintsWhatWasHandedOver)
{
    TfrmPDVFechamento f(nullptr, VENDA);
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Venda - Fechamento"));
    EXPECT_EQ(f.cdsVenda.valor_total_venda, M("42.30"));
    EXPECT_EQ(f.cbFormaPgto[0]->currentData().toInt(), DINHEIRO);
    EXPECT_EQ(f.cbFormaPgto[0]->findData(9), -1); // refund forms are never offered
    paga(f, 1, DINHEIRO, "50,00");
    EXPECT_EQ(f.lbTotalPagar->text(), QStringLiteral("0,00"));
    EXPECT_EQ(f.lbTroco->text(), QStringLiteral("7,70"));
    // With nothing left to pay, the second row stays closed.
    EXPECT_FALSE(f.cbFormaPgto[1]->isEnabled());
    confirma(f);
    EXPECT_EQ(f.Tag, 1);
    EXPECT_TRUE(mensagens(dialogos).isEmpty()) << mensagens(dialogos).join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(linhas(QStringLiteral("select enc_003, for_001, enc_006, enc_007 from encerravenda")), QStringLiteral("42.30|1|0.00|0.00"));
    EXPECT_EQ(linhas(QStringLiteral("select ite_001, ite_004, ite_003, troco_dinheiro, id_formapgto from encerravendaitem")),
              QStringLiteral("1|1|42.30|7.70|1"));
    // Only the 42.30 that stays in the drawer enters the cash register; change given from the cash
    // payment itself makes no entry of its own.
    EXPECT_EQ(linhas(QStringLiteral("select valor, tipo_movimento, classificacao, id_venda, id_caixa from caixaitem")),
              QStringLiteral("42.30|E|V|40|5"));
    // The sale was stored with customer 0, and closing it turns that into null.
    EXPECT_EQ(linhas(QStringLiteral("select sit_001, ven_009, numero_cupom > 0, cli_001 is null from venda where ven_001 = 40")),
              QStringLiteral("1|42.30|t|t"));
    EXPECT_EQ(linhas(QStringLiteral("select ite_012 from vendaitem where ven_001 = 40")), QStringLiteral("S"));
    EXPECT_EQ(linhas(QStringLiteral("select id_material, id_venda, id_vendaitem from movimentoestoque")), QStringLiteral("101|40|1"));
    ASSERT_EQ(captura.impressoes().size(), 1);
    const QString r = impresso();
    EXPECT_TRUE(r.contains(QStringLiteral("TOTAL EM DINHEIRO"))) << r.toStdString();
    EXPECT_TRUE(r.contains(QStringLiteral("50,00")));
    EXPECT_TRUE(r.contains(QStringLiteral("TROCO SOLICITADO")));
    EXPECT_TRUE(r.contains(QStringLiteral("7,70")));
    // The IMP route closes and prints without calling the issuer.
    EXPECT_TRUE(emissor.chamadas.isEmpty());
}

// Each case closes the 100.00 sale. Change comes off the cash row: card 60 and cash 50 make 110,
// so cash is stored as 40.00 with 10.00 of change. Card 103 and cash 5 make 108, and the change of
// 8 is more than the cash, so the case is refused unless change is allowed from any form; then the
// card row becomes 95.00 with 8.00 of change.
TEST_F(pdv, PaymentCasesGiveTheirRowsOrTheirRefusal)
{
    const struct {
        const char *caso;
        QList<std::pair<int, const char *>> pagamentos;
        // Goes into the company's b_permite_troco_todas_formas. Even when it is set, a credit form
        // gives no change, as the case of 110 on credit shows.
        bool todas;
        const char *itens;  // encerravendaitem: value, change
        const char *recusa; // or the refusal
        // Needed only for cases that close. When the change comes from a card, the card enters in
        // full and the change leaves as a separate cash entry: 110.00 in on form 2, then 10.00 out
        // on form 1.
        const char *caixa = nullptr; // caixaitem: value, direction, classification, form
    } casos[] = {
        {"card 60 and cash 50", {{CARTAO, "60"}, {DINHEIRO, "50"}}, false, "60.00|0.00;40.00|10.00", nullptr,
         "60.00|E|V|2;40.00|E|V|1"},
        {"card 110", {{CARTAO, "110"}}, false, nullptr, "O valor recebido é superior ao valor da venda!"},
        // The card at what the acquirer pays, the change out of the drawer in the company's cash form.
        {"card 110, change from any form", {{CARTAO, "110"}}, true, "100.00|10.00", nullptr, "110.00|E|V|2;10.00|S|T|1"},
        {"cash 5 with change 8", {{CARTAO, "103"}, {DINHEIRO, "5"}}, false, nullptr,
         "Não é possível devolver troco pois o valor recebido em dinheiro é insuficiente!"},
        {"cash 5 with change 8, any form", {{CARTAO, "103"}, {DINHEIRO, "5"}}, true, "95.00|8.00;5.00|0.00", nullptr,
         "103.00|E|V|2;8.00|S|T|1;5.00|E|V|1"},
        {"credit 110, any form", {{FIADO_LOJA, "110"}}, true, nullptr,
         "Não é possível devolver troco em nenhuma forma de pagamento informada!"},
        {"short", {{DINHEIRO, "99,99"}}, false, nullptr, "O valor recebido é inferior ao valor da venda!"},
        {"repeated", {{CARTAO, "50"}, {CARTAO, "50"}}, false, nullptr, "Forma de pagamento informada mais de uma vez!"},
        {"no form", {{CARTAO, "50"}, {0, "50"}}, false, nullptr, "Forma de pagamento não informada!"},
    };
    for (const auto &k : casos) {
        // The cases share one sale, so each starts by removing the rows of the one before,
        // reopening the sale and setting the company's rule for change.
        db().execRaw(QStringLiteral("delete from caixaitem; delete from encerravendaitem; delete from encerravenda; delete from movimentoestoque; "
                                    "update venda set sit_001 = 0 where ven_001 = 41; update empresas set b_permite_troco_todas_formas = %1 "
                                    "where emp_001 = 10")
                         .arg(k.todas ? QStringLiteral("true") : QStringLiteral("false")));
        dialogos.clear();
        // Created after the reset above, so the form loads the reopened sale under this case's
        // rule.
        TfrmPDVFechamento f(nullptr, VENDA2);
        int linha = 0;
        for (const auto &[forma, valor] : k.pagamentos)
            paga(f, ++linha, forma, valor);
        confirma(f);
        if (k.recusa) {
            EXPECT_EQ(f.Tag, 0) << k.caso;
            EXPECT_EQ(mensagens(dialogos), QStringList{QString::fromUtf8(k.recusa)}) << k.caso;
            EXPECT_EQ(rastros(), QStringLiteral("0,0,0,0,0")) << k.caso;
            // A refusal leaves the form usable: the cashier can correct the payment and confirm
            // again.
            EXPECT_TRUE(f.btConfirma->isEnabled()) << k.caso;
        } else {
            EXPECT_EQ(f.Tag, 1) << k.caso;
            EXPECT_EQ(linhas(QStringLiteral("select ite_003, troco_dinheiro from encerravendaitem order by ite_001")),
                      QString::fromLatin1(k.itens))
                << k.caso;
            EXPECT_EQ(linhas(QStringLiteral("select valor, tipo_movimento, classificacao, id_formapgto from caixaitem order by item")),
                      QString::fromLatin1(k.caixa))
                << k.caso;
            // However the payment was made up, the drawer has to end with the value of the sale.
            // With an opening value of 0, 110 - 10, 103 - 8 + 5 and 60 + 40 all give 100.00.
            EXPECT_EQ(linhas(QStringLiteral("select fn_saldo_caixa(5, 10)")), QStringLiteral("100.00")) << k.caso;
        }
    }
}

// The customer's balance of 30.00 pays part of the sale, so 70.00 is split into 23.33, 23.33 and
// 23.34, the last instalment taking the odd cent. Each instalment still carries the full 100.00 as
// the note value. The account is debited by the whole sale, 30.00 - 100.00 = -70.00.
TEST_F(pdv, CreditSaleWritesTheInstalmentsAndDebitsTheAccountOnce)
{
    // Done before the form exists, because the form reads the sale and its customer when it is
    // created.
    db().execRaw(QStringLiteral("update venda set cli_001 = 12 where ven_001 = 41"));
    TfrmPDVFechamento f(nullptr, VENDA2);
    EXPECT_EQ(f.cdsVenda.nome_cliente, QStringLiteral("JOSE DA SILVA"));
    paga(f, 1, FIADO_LOJA, "100,00");
    respondePlano();
    confirma(f);
    EXPECT_EQ(f.Tag, 1) << mensagens(dialogos).join(QLatin1Char('|')).toStdString();
    // The join has no condition and relies on there being a single closing; a second one would
    // multiply the rows and fail the comparison.
    EXPECT_EQ(linhas(QStringLiteral("select c.valor, c.valor_nota, c.id_conta, c.id_cliente, c.nota, c.descricao, c.documento, c.data_vencimento, "
                                    "c.id_situacao, c.id_encerravenda = e.enc_001 from creceber c join encerravenda e on true order by c.documento")),
              QStringLiteral("23.33|100.00|70|12|41|Venda 41|41-1|2026-04-09|4|t;23.33|100.00|70|12|41|Venda 41|41-2|2026-05-09|4|t;"
                             "23.34|100.00|70|12|41|Venda 41|41-3|2026-06-08|4|t"));
    EXPECT_EQ(linhas(QStringLiteral("select tipo_movimento, valor, id_venda from movimentocontacliente")), QStringLiteral("S|100.00|41"));
    EXPECT_EQ(linhas(QStringLiteral("select saldo_atual from clientes where cli_001 = 12 and emp_001 = 10")), QStringLiteral("-70.00"));
}

// 60.00 and 40.00 on two credit forms go through one plan of 100.00, split 33.33, 33.33 and 33.34.
// The receivables and the closing take account 70, from the first credit row, even though the
// second form points to account 80.
TEST_F(pdv, TwoCreditRowsAreOneCreditAmountOnTheFirstAccount)
{
    // With the balance at zero nothing is deducted from the credit, so the instalments add up to
    // the full 100.00.
    db().execRaw(QStringLiteral("update venda set cli_001 = 12 where ven_001 = 41; update clientes set saldo_atual = 0 where cli_001 = 12"));
    TfrmPDVFechamento f(nullptr, VENDA2);
    paga(f, 1, FIADO_LOJA, "60,00");
    paga(f, 2, FIADO_CONVENIO, "40,00");
    respondePlano();
    confirma(f);
    EXPECT_EQ(f.Tag, 1) << mensagens(dialogos).join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(linhas(QStringLiteral("select valor, valor_nota, id_conta from creceber order by documento")),
              QStringLiteral("33.33|100.00|70;33.33|100.00|70;33.34|100.00|70"));
    EXPECT_EQ(linhas(QStringLiteral("select valor_fiado, id_conta_fiado from encerravenda")), QStringLiteral("100.00|70"));
    EXPECT_EQ(linhas(QStringLiteral("select valor from movimentocontacliente")), QStringLiteral("100.00"));
}

TEST_F(pdv, CreditRefusalsWriteNothing)
{
    // Blocked customer: refused before the plan opens.
    db().execRaw(QStringLiteral("update venda set cli_001 = 13 where ven_001 = 41; update clientes set id_situacao_spc = 5 where cli_001 = 13"));
    {
        TfrmPDVFechamento f(nullptr, VENDA2);
        paga(f, 1, FIADO_LOJA, "100,00");
        confirma(f);
        EXPECT_EQ(mensagens(dialogos), QStringList{QStringLiteral("Não foi possível fazer a venda! Cadastro está no Bloqueado!")});
        // The message is the only dialog shown, which proves that the instalment plan did not
        // open.
        EXPECT_EQ(dialogos.count(), 1); // no plan
        EXPECT_EQ(f.Tag, 0);
    }
    // Overdue receivables: No, then Yes with the supervisor password not confirmed.
    db().execRaw(QStringLiteral("update venda set cli_001 = 12 where ven_001 = 41; update empresas set b_utiliza_controle_cliente = true where emp_001 = 10; "
                                "insert into creceber (id_empresa, id_cliente, id_venda, valor, id_situacao, data_vencimento) "
                                "values (10, 12, null, 15, 4, now() - interval '10 days')"));
    // "No" ends the attempt at the question. "Yes" leads on to the supervisor's password, which is
    // answered wrongly here, so both answers end in the same refusal.
    for (const MsgResult resposta : {MsgResult::No, MsgResult::Yes}) {
        dialogos.clear();
        TfrmPDVFechamento f(nullptr, VENDA2);
        paga(f, 1, FIADO_LOJA, "100,00");
        dialogos.answer(resposta);
        if (resposta == MsgResult::Yes)
            dialogos.answerDialog([](QDialog *d) {
                auto *s = static_cast<TfrmConfirmacaoSenha *>(d);
                s->edUsuario->setText(QStringLiteral("SARA"));
                s->edSenha->setText(QStringLiteral("errada"));
                // A wrong password may leave the dialog open. It is then cancelled, so the handler
                // returns a finished result and the closing can go on to refuse.
                s->btConfirma->click();
                if (s->isVisible())
                    s->btCancelar->click();
                return s->result();
            });
        confirma(f);
        // Only the first message is compared, since the password step may add another. value(0)
        // gives an empty text when the list is empty, so a missing question fails the check
        // without an out-of-range access.
        EXPECT_EQ(mensagens(dialogos).value(0),
                  QStringLiteral("O cliente possui contas em atraso. Deseja fazer a venda mesmo com as parcelas em atraso?   "));
        EXPECT_EQ(f.Tag, 0);
        EXPECT_TRUE(f.btConfirma->isEnabled());
    }
    EXPECT_EQ(rastros(), QStringLiteral("0,0,0,0,0"));
    // These refusals come before a receipt number is taken. A refusal by the issuer is different:
    // there the number remains on the sale.
    EXPECT_EQ(linhas(QStringLiteral("select coalesce(numero_cupom, 0) from venda where ven_001 = 41")), QStringLiteral("0"));
}

TEST_F(pdv, LeavingTheFiscalChoiceWritesNothing)
{
    // No payment is entered because the form opens with the first form and the full amount already
    // in row 1, which is enough to confirm.
    TfrmPDVFechamento f(nullptr, VENDA);
    confirma(f, std::nullopt);
    EXPECT_EQ(f.Tag, 0);
    EXPECT_TRUE(f.btConfirma->isEnabled());
    EXPECT_TRUE(dialogos.shown().isEmpty());
    EXPECT_EQ(rastros(), QStringLiteral("0,0,0,0,0"));
    EXPECT_EQ(linhas(QStringLiteral("select coalesce(numero_cupom, 0), sit_001 from venda where ven_001 = 40")), QStringLiteral("0|0"));
}

// The document is refused twice, first normally and then in contingency, and the whole attempt is
// undone. The seeded receivable of 7.00 and the advance of 20.00 belong to the sale but not to
// this closing, so the undo has to leave both in place.
TEST_F(pdv, RefusedNfceInContingencyTooUndoesTheAttempt)
{
    // With this key set, a refused NFCe leads to the question about issuing in contingency.
    chaves::CKNFCESUGERIRCONTINGENCIA.gravar(true);
    db().execRaw(QStringLiteral(R"(
update venda set cli_001 = 12 where ven_001 = 41;
insert into creceber (id_empresa, id_cliente, id_venda, valor, id_situacao, data_vencimento) values (10, 12, 41, 7, 4, '2027-01-01');
insert into caixaitem (id_caixa, id_empresa, item, tipo_movimento, valor, id_formapgto, id_venda, antecipado, classificacao)
  values (5, 10, 1, 'E', 20, 1, 41, true, 'V');
)"));
    TfrmPDVFechamento f(nullptr, VENDA2);
    f.alteraCpfCliente(QStringLiteral("52998224725"));
    paga(f, 1, FIADO_LOJA, "100,00");
    respondePlano();
    // One refusal for each call: the normal issue and the one in contingency.
    emissor.joga(ResultadoFiscal::recusado(999, QStringLiteral("Rejeição"), true));
    emissor.joga(ResultadoFiscal::recusado(999, QStringLiteral("Rejeição"), true));
    dialogos.answer(MsgResult::Yes); // issue in contingency
    int vistas = 0;
    // Runs inside each call to the issuer, when the first transaction must already be committed. A
    // second connection is used because the form's own connection would also see rows not yet
    // committed.
    emissor.durante = [&](const testsupport::EmissorFiscalRoteirizado::Chamada &) {
        // The issuer sees the attempt's rows committed, from a connection of its own.
        auto outra = testsupport::TestDatabase::instance().connect();
        if (linhas(*outra, QStringLiteral("select count(*) from encerravenda where ven_001 = 41")) == QLatin1String("1")
            && linhas(*outra, QStringLiteral("select ite_003 from encerravendaitem")) == QLatin1String("100.00"))
            ++vistas;
    };
    confirma(f, rota::NFCE);
    EXPECT_EQ(f.Tag, 0);
    // The rows were visible in both calls, so the retry in contingency works on the same attempt
    // and does not undo and rewrite it in between.
    EXPECT_EQ(vistas, 2);
    const QStringList m = mensagens(dialogos);
    ASSERT_EQ(m.size(), 2) << m.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(m[0].startsWith(QStringLiteral("Problema ao gerar NFCe. Gostaria de tentar emitir em contingência?")));
    EXPECT_TRUE(m[0].contains(QStringLiteral("999 - Rejeição\r\n\r\nEmitir em contingência?")));
    EXPECT_EQ(m[1], QStringLiteral("Código erro NFCe: 999\r\nRejeição"));
    ASSERT_EQ(emissor.chamadas.size(), 2);
    EXPECT_FALSE(emissor.chamadas[0].contingencia);
    EXPECT_TRUE(emissor.chamadas[1].contingencia);
    EXPECT_EQ(f.lblInfo->text(), QStringLiteral("Código erro NFCe: 999 - Rejeição"));
    // Nothing of the attempt is left; the receipt number and the consumer stay.
    EXPECT_EQ(rastros(), QStringLiteral("0,0,0,0,0"));
    EXPECT_EQ(linhas(QStringLiteral("select sit_001, numero_cupom > 0, cpf_cliente, cli_001 from venda where ven_001 = 41")),
              QStringLiteral("0|t|52998224725|12"));
    // The advance survives with its value, and its link to the undone closing is cleared; coalesce
    // shows the null as 0.
    EXPECT_EQ(linhas(QStringLiteral("select valor, coalesce(id_encerravenda, 0) from caixaitem")), QStringLiteral("20.00|0"));
    EXPECT_EQ(linhas(QStringLiteral("select saldo_atual from clientes where cli_001 = 12 and emp_001 = 10")), QStringLiteral("30.00"));
    EXPECT_EQ(linhas(QStringLiteral("select valor from creceber")), QStringLiteral("7.00"));
    EXPECT_TRUE(f.btConfirma->isEnabled());
}

// A failure to communicate differs from a refusal: the cashier may still close the sale and leave
// the document for later. "No" undoes the attempt, while "Yes" keeps its rows and closes the sale
// with tipofiscal null. Both routes, each with both answers, have to behave alike.
TEST_F(pdv, CommunicationFailureAsksWhetherToCloseWithoutTheDocument)
{
    const struct {
        QString rota;
        const char *texto;
    } rotas[] = {{rota::NFCE, "Problema ao gerar NFCe. Detalhes do erro:\r\nTempo esgotado"},
                 {rota::ECF, "Problema ao gerar cupom fiscal. Detalhes do erro:\r\nTempo esgotado"}};
    for (const auto &k : rotas)
        for (const MsgResult resposta : {MsgResult::No, MsgResult::Yes}) {
            // All four passes use the same sale, so the rows of the previous one are removed and
            // the sale reopened before a new form loads it.
            limpaFechamentos();
            db().execRaw(QStringLiteral("update venda set sit_001 = 0 where ven_001 = 40"));
            dialogos.clear();
            TfrmPDVFechamento f(nullptr, VENDA);
            emissor.joga(ResultadoFiscal::falha(QStringLiteral("Tempo esgotado")));
            // The error message is acknowledged first; the second answer goes to the question
            // about closing without the document.
            dialogos.answer(MsgResult::Ok);
            dialogos.answer(resposta);
            confirma(f, k.rota);
            const QStringList m = mensagens(dialogos);
            ASSERT_EQ(m.size(), 2) << k.rota.toStdString();
            EXPECT_EQ(m[0], QString::fromUtf8(k.texto));
            EXPECT_EQ(m[1], QStringLiteral("Deseja finalizar a venda e depois Gerar NFCe/SAT?"));
            if (resposta == MsgResult::No) {
                EXPECT_EQ(f.Tag, 0) << k.rota.toStdString();
                EXPECT_EQ(rastros(), QStringLiteral("0,0,0,0,0")) << k.rota.toStdString();
            } else {
                EXPECT_EQ(f.Tag, 1) << k.rota.toStdString();
                // The default payment is cash, so there are no instalments and no account debit:
                // one closing, one payment row and one cash entry.
                EXPECT_EQ(rastros(), QStringLiteral("1,1,0,0,1")) << k.rota.toStdString();
                EXPECT_EQ(linhas(QStringLiteral("select sit_001, tipofiscal is null from venda where ven_001 = 40")), QStringLiteral("1|t"));
            }
        }
}

// This route leaves the document to a queue: the sale gets an ENVIASAT row marked as not executed,
// and the issuer is not called.
TEST_F(pdv, MonitorQueuesTheSaleAndPrintsEveryCopy)
{
    chaves::CXMODOIMPCAIXA.gravar(int(settings_print::mdGrafico));
    chaves::CAMIMPCAIXA.gravar(QStringLiteral("CAIXA_CUPS"));
    chaves::CKIMPRIMIRVARIASVIASCUPOMPDV.gravar(true);
    testsupport::RecordingPrintTarget alvo;
    TfrmPDVFechamento f(nullptr, VENDA);
    // The number of copies has to be from 1 to 3. The 5 is answered with a message, the prompt
    // comes back, and the 3 that follows gives three print jobs.
    dialogos.answerPrompt(QStringLiteral("5"));
    dialogos.answer(MsgResult::Ok);
    dialogos.answerPrompt(QStringLiteral("3"));
    confirma(f, rota::MONITOR);
    EXPECT_EQ(f.Tag, 1);
    EXPECT_EQ(mensagens(dialogos), QStringList{QStringLiteral("Valor inválido! A quantidade de impressão deve ser de 1 até 3 vias!")});
    EXPECT_EQ(linhas(QStringLiteral("select comando, executado, codvenda, id_empresa from sat_monitor")), QStringLiteral("ENVIASAT|N|40|10"));
    EXPECT_TRUE(emissor.chamadas.isEmpty());
    ASSERT_EQ(alvo.jobs.size(), 3);
    EXPECT_EQ(alvo.jobs[0].job.printerName, QStringLiteral("CAIXA_CUPS"));
}

TEST_F(pdv, TwoTerminalsAtOnceKeepTheirOwnClosings)
{
    // The second terminal runs on a thread of its own and needs its own connection. The session is
    // copied on this thread before the other one starts.
    auto outra = testsupport::TestDatabase::instance().connect();
    const Sessao sessao = sessaoAtual();
    const tables::DadosFechamento d2 = dadosPdv(VENDA2, CARTAO, "100");
    testsupport::ScriptedDialogs outrosDialogos;
    // Set after the second scripted dialogs object is created, so the form keeps answering through
    // dialogos. The thread receives its dialogs as an argument and does not depend on this global.
    setDialogService(&dialogos);
    tables::ResultadoFechamento r2;
    TfrmPDVFechamento f(nullptr, VENDA);
    // The lambda captures by reference and writes r2, so r2 may be read only after the join below.
    std::thread terminal([&] { r2 = tables::FechaVenda(*outra, sessao, emissor, outrosDialogos, d2); });
    confirma(f);
    terminal.join();
    EXPECT_EQ(f.Tag, 1);
    EXPECT_EQ(r2.desfecho, tables::DesfechoFechamento::Fechado);
    // Two closings with different ids for two different sales; the next query requires different
    // receipt numbers as well, so neither number may be drawn twice.
    EXPECT_EQ(linhas(QStringLiteral("select count(distinct enc_001), count(distinct ven_001) from encerravenda")), QStringLiteral("2|2"));
    EXPECT_EQ(linhas(QStringLiteral("select count(distinct numero_cupom) from venda where ven_001 in (40, 41)")), QStringLiteral("2"));
    // Each payment row and cash entry belongs to its own sale's closing.
    EXPECT_EQ(linhas(QStringLiteral("select e.ven_001, i.ite_003, c.id_venda from encerravenda e join encerravendaitem i on i.enc_001 = e.enc_001 "
                                    "join caixaitem c on c.id_encerravenda = e.enc_001 order by e.ven_001")),
              QStringLiteral("40|42.30|40;41|100.00|41"));
}

// The MONITOR route inserts into sat_monitor, and the trigger makes that insert fail. The database
// error reaches the cashier as a message, and the receipt number goes back to unset together with
// the other rows of the attempt.
TEST_F(pdv, FailureAfterTheCashEntriesLeavesNothingAndKeepsConfirmaEnabled)
{
    db().execRaw(QStringLiteral(R"(
create or replace function falha_monitor() returns trigger language plpgsql as $$
begin raise exception 'falha injetada na fila'; end $$;
drop trigger if exists tg_falha_monitor on sat_monitor;
create trigger tg_falha_monitor before insert on sat_monitor for each row execute function falha_monitor();
)"));
    TfrmPDVFechamento f(nullptr, VENDA);
    dialogos.answer(MsgResult::Ok);
    confirma(f, rota::MONITOR);
    // Removed straight after the attempt, before an assertion can end the test early and leave the
    // trigger behind for the tests that follow.
    db().execRaw(QStringLiteral("drop trigger tg_falha_monitor on sat_monitor; drop function falha_monitor();"));
    EXPECT_EQ(f.Tag, 0);
    ASSERT_EQ(mensagens(dialogos).size(), 1);
    EXPECT_TRUE(mensagens(dialogos)[0].contains(QStringLiteral("falha injetada na fila")));
    EXPECT_EQ(rastros(), QStringLiteral("0,0,0,0,0"));
    EXPECT_EQ(linhas(QStringLiteral("select coalesce(numero_cupom, 0), sit_001 from venda where ven_001 = 40")), QStringLiteral("0|0"));
    EXPECT_TRUE(f.btConfirma->isEnabled());
    // The closing lock went with the failed attempt.
    auto outra = testsupport::TestDatabase::instance().connect();
    // The lock is requested from another connection, the way another terminal would ask for it.
    TravaFechamento t(*outra, EMP, VENDA);
    EXPECT_TRUE(t.obtida());
}

// The stock trigger fails after the document has been authorised. By then the closing, the
// instalments and the cash entry are committed, but the account debit, the stock movement and the
// sale's final status are not. The next opening has to complete just those steps, without issuing
// a second document.
TEST_F(pdv, AuthorisedThenFailedSuccessStepsRunOnceAtTheNextLoad)
{
    db().execRaw(QStringLiteral(R"(
update venda set cli_001 = 12 where ven_001 = 41;
create or replace function falha_estoque() returns trigger language plpgsql as $$
begin raise exception 'falha injetada no estoque'; end $$;
drop trigger if exists tg_falha_estoque on movimentoestoque;
create trigger tg_falha_estoque before insert on movimentoestoque for each row execute function falha_estoque();
)"));
    {
        TfrmPDVFechamento f(nullptr, VENDA2);
        paga(f, 1, FIADO_LOJA, "100,00");
        respondePlano();
        dialogos.answer(MsgResult::Ok);
        // No issuer result is queued, and the scripted issuer then authorises the document.
        confirma(f, rota::NFCE);
        EXPECT_EQ(f.Tag, 0);
        EXPECT_TRUE(mensagens(dialogos).value(0).contains(QStringLiteral("falha injetada no estoque")));
        // Confirmed again on the same form: refused, no second closing and no second document.
        dialogos.clear();
        respondePlano();
        confirma(f, rota::NFCE);
        EXPECT_EQ(mensagens(dialogos), QStringList{tables::textoFechamentoInterrompido()});
        EXPECT_EQ(linhas(QStringLiteral("select count(*) from encerravenda")), QStringLiteral("1"));
    }
    db().execRaw(QStringLiteral("drop trigger tg_falha_estoque on movimentoestoque; drop function falha_estoque();"));
    // The state left half done: closing, payment, three instalments and cash entry are present,
    // the account movement is missing, and the sale is still open although it already carries its
    // fiscal type.
    EXPECT_EQ(rastros(), QStringLiteral("1,1,3,0,1"));
    EXPECT_EQ(linhas(QStringLiteral("select sit_001, tipofiscal from venda where ven_001 = 41")), QStringLiteral("0|NFCE"));

    dialogos.clear();
    TfrmPDVFechamento f(nullptr, VENDA2);
    // False tells the caller that the form has nothing to show. Tag says why: 1 here, because
    // loading completed the closing.
    EXPECT_FALSE(f.FormShow());
    EXPECT_EQ(f.Tag, 1);
    EXPECT_EQ(mensagens(dialogos), QStringList{tables::textoFechamentoConcluido()});
    // Counted over the whole test, so it covers the first confirmation, the refused second one and
    // the recovery.
    EXPECT_EQ(emissor.chamadas.size(), 1);
    EXPECT_EQ(rastros(), QStringLiteral("1,1,3,1,1"));
    EXPECT_EQ(linhas(QStringLiteral("select sit_001 from venda where ven_001 = 41")), QStringLiteral("1"));
    // 30.00 - 100.00: the debit was made once, during the recovery.
    EXPECT_EQ(linhas(QStringLiteral("select saldo_atual from clientes where cli_001 = 12 and emp_001 = 10")), QStringLiteral("-70.00"));
    EXPECT_EQ(linhas(QStringLiteral("select count(*) from movimentoestoque")), QStringLiteral("1"));
}

// gravaFechamento performs only the first transaction, which is the state a terminal leaves when
// it stops before the issuer gives an outcome. With no authorisation recorded, loading the form
// removes the rows and lets the sale be closed afresh.
TEST_F(pdv, AttemptStoppedAfterItsFirstTransactionIsUndoneAtTheNextLoad)
{
    const tables::DadosFechamento d = dadosPdv(VENDA, DINHEIRO, "42.30", rota::NFCE);
    tables::gravaFechamento(db(), sessaoAtual(), d);
    EXPECT_EQ(rastros(), QStringLiteral("1,1,0,0,1"));
    TfrmPDVFechamento f(nullptr, VENDA);
    // True means the form stays open for a new closing, unlike the recovered case, where there is
    // nothing left to do.
    EXPECT_TRUE(f.FormShow());
    EXPECT_EQ(rastros(), QStringLiteral("0,0,0,0,0"));
    // The form created only for its receipts does not look.
    tables::gravaFechamento(db(), sessaoAtual(), d);
    auto oculto = criaFechamentoBalcaoOculto(nullptr, VENDA);
    EXPECT_EQ(rastros(), QStringLiteral("1,1,0,0,1"));
}

// The issuer did not say whether the document was authorised, so the rows can be neither completed
// nor undone. They stay, marked P with the document's key, until the next opening asks the issuer
// again.
TEST_F(pdv, UnknownOutcomeIsResolvedAtTheNextLoad)
{
    {
        TfrmPDVFechamento f(nullptr, VENDA);
        emissor.joga(ResultadoFiscal::pendente(QStringLiteral("CHAVEP")));
        dialogos.answer(MsgResult::Ok);
        confirma(f, rota::NFCE);
        EXPECT_EQ(f.Tag, 0);
        EXPECT_EQ(mensagens(dialogos), QStringList{tables::textoFechamentoPendente()});
    }
    EXPECT_EQ(rastros(), QStringLiteral("1,1,0,0,1"));
    EXPECT_EQ(linhas(QStringLiteral("select situacao_fiscal, chave_fiscal from encerravenda")), QStringLiteral("P|CHAVEP"));

    // The answer for the later query about the same key. Since it says authorised, the opening
    // runs the remaining steps and closes the sale.
    emissor.resolve(ResultadoFiscal::autorizado(QStringLiteral("CHAVEP")));
    TfrmPDVFechamento f(nullptr, VENDA);
    EXPECT_FALSE(f.FormShow());
    EXPECT_EQ(f.Tag, 1);
    EXPECT_EQ(linhas(QStringLiteral("select sit_001 from venda where ven_001 = 40")), QStringLiteral("1"));
    EXPECT_EQ(linhas(QStringLiteral("select count(*) from movimentoestoque")), QStringLiteral("1"));
    QStringList tipos;
    for (const auto &c : emissor.chamadas)
        tipos << c.tipo;
    // One issue followed by one query: the pending document is looked up and not issued again.
    EXPECT_EQ(tipos, (QStringList{QStringLiteral("NFCE"), QStringLiteral("RESOLVE")}));
}

// While one terminal waits for the issuer, a second one opens the same sale. It has to be turned
// away without touching the rows, which at that moment look just like those of an interrupted
// attempt that loading would undo.
TEST_F(pdv, LoadingOnAnotherConnectionDuringTheFiscalCallWritesNothing)
{
    auto outra = testsupport::TestDatabase::instance().connect();
    bool recusada = false;
    QStringList outras;
    emissor.durante = [&](const testsupport::EmissorFiscalRoteirizado::Chamada &) {
        testsupport::ScriptedDialogs outrosDialogos;
        // The form reads the global connection and dialog service, so both are swapped to stand
        // for the other terminal. They are restored before the callback returns, because the outer
        // closing goes on using them.
        setConexao(outra.get());
        setDialogService(&outrosDialogos);
        {
            TfrmPDVFechamento g(nullptr, VENDA);
            // Both values matter: FormShow also returns false after completing an interrupted
            // closing, but then Tag is 1. False with Tag 0 means the form was refused.
            recusada = !g.FormShow() && g.Tag == 0;
        }
        setConexao(&db());
        setDialogService(&dialogos);
        outras = mensagens(outrosDialogos);
    };
    TfrmPDVFechamento f(nullptr, VENDA);
    confirma(f, rota::NFCE);
    EXPECT_TRUE(recusada);
    EXPECT_EQ(outras, QStringList{textoVendaEmFechamento()});
    EXPECT_EQ(f.Tag, 1);
    // The outer closing finishes normally, with its rows intact.
    EXPECT_EQ(rastros(), QStringLiteral("1,1,0,0,1"));
    EXPECT_EQ(linhas(QStringLiteral("select sit_001 from venda where ven_001 = 40")), QStringLiteral("1"));
}

// ---- the screen ----

TEST_F(pdv, CreationRefusalsAndTheRefundModeGuard)
{
    // Refund mode and its amount have to agree: the mode without an amount and an amount without
    // the mode are both rejected. These throw std::invalid_argument and show no message, so the
    // message list at the end holds only the two refusals meant for the cashier.
    EXPECT_THROW(TfrmPDVFechamento(nullptr, VENDA, true, Currency()), std::invalid_argument);
    EXPECT_THROW(TfrmPDVFechamento(nullptr, VENDA, false, M("1")), std::invalid_argument);
    db().execRaw(QStringLiteral("update vendaitem set sit_001 = 2 where ven_001 = 41"));
    EXPECT_THROW(TfrmPDVFechamento(nullptr, VENDA2), Abort);
    RecProj().iIDCaixa = 0;
    EXPECT_THROW(TfrmPDVFechamento(nullptr, VENDA), Abort);
    EXPECT_EQ(mensagens(dialogos), (QStringList{QStringLiteral("Não é possível encerrar esta venda!"),
                                                QStringLiteral("Não existe caixa aberto para o usuário Ana!")}));
}

TEST_F(pdv, AdjustmentKeysCustomerAndDocument)
{
    // A discount of 2.30 on 42.30 gives the 40.00 that the form opens with.
    db().execRaw(QStringLiteral("update venda set ven_007 = 2.30, cli_001 = 12 where ven_001 = 40"));
    TfrmPDVFechamento f(nullptr, VENDA);
    // The stored discount opens in value.
    EXPECT_EQ(f.cbDescontoAcrescimo->currentText(), QStringLiteral("Desconto - R$"));
    EXPECT_EQ(f.cdsVenda.valor_total_venda, M("40.00"));
    EXPECT_EQ(f.edValorPagamento[0]->text(), QStringLiteral("40,00"));
    // A percent surcharge is of the items total and zeroes the discount.
    f.cbDescontoAcrescimo->setCurrentIndex(2);
    // 10% of the 42.30 of items is 4.23, so the total rises to 46.53. The payment row still holds
    // 40.00, which leaves 6.53 to pay.
    f.edDescontoValor->setText(QStringLiteral("10"));
    f.edDescontoValorExit();
    EXPECT_EQ(f.cdsVenda.acrescimo, M("4.23"));
    EXPECT_EQ(f.cdsVenda.desconto, Currency());
    EXPECT_EQ(f.cdsVenda.valor_total_venda, M("46.53"));
    EXPECT_EQ(f.lbTotalPagar->text(), QStringLiteral("6,53"));
    // F2 selects the discount in value.
    QKeyEvent f2(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
    // Delivered straight to the edit box, so the test does not depend on which window has the
    // focus.
    QCoreApplication::sendEvent(f.edDescontoValor, &f2);
    EXPECT_EQ(f.cbDescontoAcrescimo->currentIndex(), 1);
    EXPECT_EQ(f.cdsVenda.acrescimo, Currency());
    // Customer: removed, then chosen again through the picker.
    EXPECT_EQ(f.cdsVenda.nome_cliente, QStringLiteral("JOSE DA SILVA"));
    f.RemoverCliente();
    EXPECT_EQ(f.cdsVenda.cli_001, 0);
    EXPECT_TRUE(f.cdsVenda.nome_cliente.isEmpty());
    // Stands in for choosing a row in the search dialog: the closing takes the customer from
    // valor_retorno when the dialog ends with 1.
    dialogos.answerDialog([](QDialog *d) {
        auto *b = static_cast<TfrmBuscaRegistro *>(d);
        b->Tag = 1;
        b->valor_retorno = 13;
        return 1;
    });
    f.btClientesClick();
    EXPECT_EQ(f.cdsVenda.nome_cliente, QStringLiteral("LUCIA SOUZA"));
    // The consumer's document: CPF, alphanumeric CNPJ, or the message (the value kept).
    f.alteraCpfCliente(QStringLiteral("529.982.247-25"));
    f.alteraCpfCliente(QStringLiteral("12ABC34501DE35"));
    EXPECT_TRUE(mensagens(dialogos).isEmpty());
    f.alteraCpfCliente(QStringLiteral("12345"));
    // The two valid documents produced no message, so the only one in the list belongs to the
    // short number.
    EXPECT_EQ(mensagens(dialogos), QStringList{QStringLiteral("CPF/CNPJ inválido")});
    EXPECT_EQ(f.cdsVenda.cpf_cliente, QStringLiteral("12345"));
}

// ---- receipts ----

TEST_F(pdv, HiddenUseOfTheTableClosingPrintsTheCounterReceipt)
{
    db().execRaw(QStringLiteral("update venda set ven_024 = 'B' where ven_001 = 40"));
    auto oculto = criaFechamentoBalcaoOculto(nullptr, VENDA);
    // The payments are given by hand, since no confirmation takes place here. 20.00 and 30.00 make
    // 50.00 against a sale of 42.30, hence the change of 7.70 passed to ImprimeCupom.
    oculto->insereParcela(CARTAO, QStringLiteral("CARTAO"), M("20"));
    oculto->insereParcela(DINHEIRO, QStringLiteral("DINHEIRO"), M("30"));
    oculto->ImprimeCupom(1, 77, M("7.70"), M("0"));
    ASSERT_EQ(captura.impressoes().size(), 1);
    const QString r = impresso();
    EXPECT_TRUE(r.contains(QStringLiteral("TOTAL EM CARTAO"))) << r.toStdString();
    EXPECT_TRUE(r.contains(QStringLiteral("TOTAL EM DINHEIRO")));
    EXPECT_TRUE(r.contains(QStringLiteral("30,00")));
    EXPECT_TRUE(r.contains(QStringLiteral("7,70")));
    EXPECT_TRUE(r.contains(QStringLiteral("77")));
}

// The amount handed over is not stored as such. The reprint has to rebuild 50,00 from the payment
// row, which holds 42.30 and a change of 7.70.
TEST_F(pdv, ReprintShowsTheAmountHandedOverAndTheChange)
{
    {
        TfrmPDVFechamento f(nullptr, VENDA);
        paga(f, 1, DINHEIRO, "50,00");
        confirma(f);
        ASSERT_EQ(f.Tag, 1);
    }
    // Drops the receipt printed by the closing, so the single job counted below is the reprint.
    captura.limpa();
    TfrmPDVFechamento f(nullptr, VENDA);
    f.ReimpressaoCupom();
    EXPECT_FALSE(f.isVisible());
    ASSERT_EQ(captura.impressoes().size(), 1);
    const QString r = impresso();
    EXPECT_TRUE(r.contains(QStringLiteral("50,00"))) << r.toStdString();
    EXPECT_TRUE(r.contains(QStringLiteral("TROCO SOLICITADO")));
    EXPECT_TRUE(r.contains(QStringLiteral("7,70")));
    EXPECT_EQ(f.cdsVenda.valor_troco, M("7.70"));
}

TEST_F(pdv, TicketAfterACounterSaleAndAFailingDrawerDoNotStopTheClosing)
{
    db().execRaw(QStringLiteral("update venda set ven_024 = 'B' where ven_001 = 40"));
    chaves::CKUTILIZAPAINELSENHABALCAO.gravar(true);
    chaves::CKUTILIZAGAVETA.gravar(true);
    chaves::CBMODELOIMPGAVETA.gravar(int(platform::ppEscPosEpson));
    // The directory does not exist, so opening the drawer's port fails. The closing reports it in
    // a message and still ends with the sale closed and both prints made.
    chaves::CBPORTAIMPGAVETA.gravar(dir.filePath(QStringLiteral("nao/existe/gaveta.prn")));
    RecProj().sEmpFantasia = QStringLiteral("CANTINA");
    TfrmPDVFechamento f(nullptr, VENDA);
    dialogos.answer(MsgResult::Ok);
    confirma(f);
    EXPECT_EQ(f.Tag, 1);
    const QStringList m = mensagens(dialogos);
    ASSERT_EQ(m.size(), 1);
    EXPECT_TRUE(m[0].startsWith(QStringLiteral("Erro ao abrir a gaveta, verifique as configurações! Detalhes do erro:"))) << m[0].toStdString();
    EXPECT_TRUE(m[0].contains(QStringLiteral("gaveta.prn")));
    EXPECT_EQ(linhas(QStringLiteral("select sit_001 from venda where ven_001 = 40")), QStringLiteral("1"));
    // The receipt (with the ticket's comanda line), then the ticket.
    ASSERT_EQ(captura.impressoes().size(), 2);
    EXPECT_TRUE(QString::fromLatin1(captura.impressoes()[0]).contains(QStringLiteral("COMANDA: 40")));
    const QString ticket = QString::fromLatin1(captura.impressoes()[1]);
    EXPECT_TRUE(ticket.contains(QStringLiteral("CANTINA")));
    EXPECT_TRUE(ticket.contains(QStringLiteral("COMANDA: 40")));
    // Compared whole, because the printed ticket above is only searched for words: the layout
    // tags, their order and the line breaks are pinned here.
    EXPECT_EQ(tables::TextoPainelSenha(QStringLiteral("CANTINA"), QStringLiteral("40")),
              QStringLiteral("</zera>\r\n</linha_dupla>\r\n</fn></ce><n>CANTINA\r\n\r\n<e>COMANDA: 40\r\n\r\n</n></e></ae></linha_dupla>\r\n"
                             "</corte_total>"));
}

// Credit of 60.00 and cash of 50.00 against 100.00 leave 10.00 of change. With a balance of zero
// the credit splits into three instalments of 20.00, which the receipt lists as 41-1 to 41-3.
TEST_F(pdv, ReportModeSendsOneJobPerCopyWithTheReceiptText)
{
    chaves::CXMODOIMPCAIXA.gravar(int(settings_print::mdGrafico));
    chaves::CAMIMPCAIXA.gravar(QStringLiteral("CAIXA_CUPS"));
    chaves::CKIMPRIMIRVARIASVIASCUPOMPDV.gravar(true);
    db().execRaw(QStringLiteral("update venda set cli_001 = 12 where ven_001 = 41; update clientes set saldo_atual = 0 where cli_001 = 12"));
    testsupport::RecordingPrintTarget alvo;
    TfrmPDVFechamento f(nullptr, VENDA2);
    paga(f, 1, FIADO_LOJA, "60,00");
    paga(f, 2, DINHEIRO, "50,00");
    respondePlano();
    dialogos.answerPrompt(QStringLiteral("2"));
    confirma(f);
    ASSERT_EQ(f.Tag, 1) << mensagens(dialogos).join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(alvo.jobs.size(), 2);
    EXPECT_EQ(alvo.jobs[1].job.printerName, QStringLiteral("CAIXA_CUPS"));
    const QString pdf = dir.filePath(QStringLiteral("cupom.pdf"));
    // The recorded job is exported to PDF so that its text can be read back and searched.
    reports::exportPdf(alvo.ultimo, pdf);
    const QString t = reptest::pdfText(pdf);
    const QStringList ordem{QStringLiteral("*** CUPOM PARA SIMPLES CONFERENCIA"), QStringLiteral("FIADO LOJA: 60,00"),
                            QStringLiteral("DINHEIRO: 50,00"), QStringLiteral("Troco: 10,00"), QStringLiteral("41-1"),
                            QStringLiteral("20,00"), QStringLiteral("41-3"), QStringLiteral("Assinatura do Cliente"),
                            QStringLiteral("www.revenda.example")};
    // Each fragment is searched for from the position of the previous one, so the check covers the
    // order as well as the presence. When one is missing the position stays where it was, and the
    // fragments after it are still checked.
    qsizetype pos = 0;
    for (const QString &s : ordem) {
        const qsizetype p = t.indexOf(s, pos);
        EXPECT_GE(p, 0) << s.toStdString() << "\n" << t.toStdString();
        if (p >= 0)
            pos = p;
    }
    EXPECT_TRUE(t.contains(QStringLiteral("Operador: Ana")));
}

TEST_F(pdv, RegistrationInstallsTheFormAndTheHiddenCounterClosing)
{
    counter::registraTelas();
    // Fatal, because the function is called further down and would be empty without the
    // registration.
    ASSERT_TRUE(tables::servicosFechamento().fechamentoBalcao);
    ASSERT_TRUE(telaDisponivel(QStringLiteral("TfrmPDVFechamento")));
    ArgumentosTela a;
    a.numero = VENDA;
    // Created without a parent, so the test owns the form and the unique_ptr deletes it.
    std::unique_ptr<QDialog> tela(criaTela(QStringLiteral("TfrmPDVFechamento"), a));
    auto *f = qobject_cast<TfrmPDVFechamento *>(tela.get());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->cdsVenda.id_venda, VENDA);
    // The table closing's factory gives the counter's form, never shown, printing through the receipt printer.
    auto oculto = tables::servicosFechamento().fechamentoBalcao(nullptr, VENDA);
    oculto->insereParcela(DINHEIRO, QStringLiteral("DINHEIRO"), M("42.30"));
    oculto->ImprimeCupom(1, 5, Currency(), Currency());
    EXPECT_EQ(captura.impressoes().size(), 1);
    // The registration lives in globals that TearDown does not reset, so the test clears both the
    // factory and the registered forms itself.
    tables::servicosFechamento() = {};
    limpaRegistroTelas();
}

// In report mode the company name comes from the empresas row, which is changed here to a text the
// test can recognise. The ticket is printed directly, without closing the sale.
TEST_F(pdv, TicketInReportModeCarriesTheCompanyName)
{
    db().execRaw(QStringLiteral("update venda set ven_024 = 'B' where ven_001 = 40; update empresas set emp_003 = 'CANTINA DO ZE' where emp_001 = 10"));
    chaves::CXMODOIMPCAIXA.gravar(int(settings_print::mdGrafico));
    chaves::CAMIMPCAIXA.gravar(QStringLiteral("CAIXA_CUPS"));
    testsupport::RecordingPrintTarget alvo;
    TfrmPDVFechamento f(nullptr, VENDA);
    f.ImprimePainelSenha();
    ASSERT_EQ(alvo.jobs.size(), 1);
    EXPECT_EQ(alvo.jobs[0].job.printerName, QStringLiteral("CAIXA_CUPS"));
    const QString pdf = dir.filePath(QStringLiteral("senha.pdf"));
    reports::exportPdf(alvo.ultimo, pdf);
    const QString t = reptest::pdfText(pdf);
    EXPECT_TRUE(t.contains(QStringLiteral("CANTINA DO ZE"))) << t.toStdString();
    EXPECT_TRUE(t.contains(QStringLiteral("COMANDA: 40")));
}

TEST_F(pdv, RowsEnableInTurnAndAnEmptyAmountTakesWhatIsOwed)
{
    TfrmPDVFechamento f(nullptr, VENDA);
    EXPECT_FALSE(f.cbFormaPgto[1]->isEnabled());
    EXPECT_FALSE(f.cbFormaPgto[2]->isEnabled());
    // Typed into the controls directly and not through paga, which would enable the rows itself
    // and hide what this test checks.
    f.edValorPagamento[0]->setText(QStringLiteral("30,00"));
    f.edValorPagamentoExit(1);
    EXPECT_TRUE(f.cbFormaPgto[1]->isEnabled());
    EXPECT_FALSE(f.cbFormaPgto[2]->isEnabled());
    EXPECT_EQ(f.lbTotalPagar->text(), QStringLiteral("12,30"));
    // Entering an empty amount fills it with what is still owed: 42.30 - 30.00 = 12.30. Once that
    // is accepted nothing remains, so the third row stays closed.
    f.edValorPagamentoEnter(2);
    EXPECT_EQ(f.edValorPagamento[1]->text(), QStringLiteral("12,30"));
    f.edValorPagamentoExit(2);
    EXPECT_EQ(f.lbTotalPagar->text(), QStringLiteral("0,00"));
    EXPECT_FALSE(f.cbFormaPgto[2]->isEnabled());
    // Row 2 without a form: refused before anything is written.
    confirma(f);
    EXPECT_EQ(mensagens(dialogos), QStringList{QStringLiteral("Forma de pagamento não informada!")});
    EXPECT_EQ(rastros(), QStringLiteral("0,0,0,0,0"));
}

// The texts cover letters, a second comma, a negative value and a third decimal place. Each is
// refused twice: on leaving the box and again on confirming, so a bad amount cannot get through by
// skipping the first check.
TEST_F(pdv, AnAmountThatDoesNotReadIsRefusedNamingItsRowAndNothingIsWritten)
{
    TfrmPDVFechamento f(nullptr, VENDA);
    for (const char *texto : {"abc", "1,2,3", "-5,00", "0,005"}) {
        SCOPED_TRACE(texto);
        dialogos.clear();
        f.edValorPagamento[0]->setText(QString::fromLatin1(texto));
        core::guarded([&] { f.edValorPagamentoExit(1); });
        ASSERT_EQ(mensagens(dialogos).size(), 1);
        EXPECT_TRUE(mensagens(dialogos)[0].contains(QStringLiteral("\"Pagamento 1\""))) << mensagens(dialogos)[0].toStdString();
        // The text stays as typed, so the cashier can see it and correct it.
        EXPECT_EQ(f.edValorPagamento[0]->text(), QString::fromLatin1(texto));
        dialogos.clear();
        confirma(f);
        EXPECT_EQ(f.Tag, 0);
        EXPECT_EQ(linhas(QStringLiteral("select count(*) from encerravenda")), QStringLiteral("0"));
        EXPECT_EQ(linhas(QStringLiteral("select sit_001 from venda where ven_001 = 40")), QStringLiteral("0"));
    }
}

TEST_F(pdv, TheTotalKeepsItsCommaWhileTheFiscalMenuIsOpen)
{
    // A value above one thousand, so that the texts contain both the thousands point and the
    // decimal comma.
    venda(42, "1234.50");
    EmissorComMenu menu;
    menu.gravaColunas = true;
    // Replaces the fixture's issuer for this test. The menu is declared before the form, so it
    // outlives it.
    servicosMenu().emissorFiscal = &menu;
    TfrmPDVFechamento f(nullptr, 42);
    f.show();
    // The focus checks below need an active window, and the pending events have to run before the
    // focus really moves.
    QApplication::setActiveWindow(&f);
    QCoreApplication::processEvents();
    paga(f, 1, DINHEIRO, "1300");
    f.edValorPagamento[0]->setFocus(); // the cashier confirms from the amount box
    QCoreApplication::processEvents();
    // Takes all the amounts on the screen at one moment, so the state before the menu can be
    // compared with the state while it is open.
    const auto textos = [&f] {
        return QStringList{f.lbTotalVenda->text(), f.edValorPagamento[0]->text(), f.edDescontoValor->text(), f.lbTotalPagar->text(),
                           f.lbTotalPago->text(), f.lbTroco->text()};
    };
    const QStringList antes = textos();
    // 1,300.00 - 1,234.50 leaves 65.50 of change.
    EXPECT_EQ(antes, (QStringList{"1.234,50", "1.300,00", "0,00", "0,00", "1.300,00", "65,50"}));
    QStringList durante;
    bool aberto = false, focoNoMenu = false;
    // Runs while the menu is open over the form. Activating the menu makes the amount box lose the
    // focus, which is the moment when its text could be reformatted.
    dialogos.answerDialog([&](QDialog *d) {
        aberto = d->isVisible();
        d->activateWindow();
        QCoreApplication::processEvents(); // the amount box loses the focus to the menu
        focoNoMenu = QApplication::activeWindow() == d && !f.edValorPagamento[0]->hasFocus();
        durante = textos();
        return int(QDialog::Accepted);
    });
    // The route is queued on the local menu. The confirma helper would queue it on the fixture's
    // issuer, which is not in use here.
    menu.escolhe(rota::IMP);
    f.btConfirma->click();
    // Shows that the menu really was asked; without that, the flags and texts collected by the
    // handler would mean nothing.
    ASSERT_EQ(menu.escolhasFeitas, 1);
    EXPECT_TRUE(aberto);
    EXPECT_TRUE(focoNoMenu);
    EXPECT_EQ(durante, antes);
    EXPECT_EQ(f.Tag, 1);
    EXPECT_EQ(linhas(QStringLiteral("select ite_003, troco_dinheiro from encerravendaitem")), QStringLiteral("1234.50|65.50"));
}

// By keyboard: an amount below the total and Enter open the second row's payment list by itself; a form chosen
// there by keyboard closes it, and the screen goes on taking the keyboard and the mouse (no list left holding them).
TEST_F(pdv, TheSecondPaymentListOpensByItselfAndTheScreenStillTakesTheKeyboard)
{
    // The events a key leaves behind (focus moves and lists opened once it has ended).
    const auto assenta = [] {
        // Several rounds, because handling one event can post another: the focus moves first and
        // the list opens after it.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    };
    TfrmPDVFechamento f(nullptr, VENDA);
    f.show();
    QApplication::setActiveWindow(&f);
    f.edValorPagamento[0]->setFocus();
    // The box opens with the full amount in it, so its text is selected for the typed digits to
    // replace it.
    f.edValorPagamento[0]->selectAll();
    QTest::keyClicks(f.edValorPagamento[0], QStringLiteral("30,00"));
    QTest::keyClick(f.edValorPagamento[0], Qt::Key_Return);
    assenta();
    EXPECT_EQ(f.lbTotalPagar->text(), QStringLiteral("12,30"));
    // The list of row 2 opened by itself, on the focused row.
    EXPECT_EQ(f.focusWidget(), f.cbFormaPgto[1]);
    // An open list is a popup that takes keyboard and mouse input for itself, which is why the
    // test later requires that none is left.
    QWidget *lista = QApplication::activePopupWidget();
    ASSERT_NE(lista, nullptr);
    EXPECT_TRUE(f.cbFormaPgto[1]->view()->isVisible());
    const int cartao = f.cbFormaPgto[1]->findData(2);
    // Greater than zero because entry 0 is the one without a form, and -1 would mean that the card
    // is not offered.
    ASSERT_GT(cartao, 0);
    // Only moves the highlight; the Return key sent to the list makes the choice and closes it.
    f.cbFormaPgto[1]->view()->setCurrentIndex(f.cbFormaPgto[1]->model()->index(cartao, 0));
    QTest::keyClick(f.cbFormaPgto[1]->view(), Qt::Key_Return);
    assenta();
    // A list left open here would swallow the keys and clicks that follow.
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(f.cbFormaPgto[1]->currentData().toInt(), 2);
    // Enter goes on to the row's amount, which takes what is typed.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    assenta();
    EXPECT_EQ(QApplication::focusWidget(), f.edValorPagamento[1]);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    f.edValorPagamento[1]->selectAll();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("12,30"));
    EXPECT_EQ(f.edValorPagamento[1]->text(), QStringLiteral("12,30"));
    // And the mouse: a click on "Confirma" reaches it.
    emissor.esqueceEscolhas();
    // The route is queued by hand because the confirma helper would call the handler directly and
    // skip the mouse click that is being tested.
    emissor.escolhe(rota::IMP);
    QTest::mouseClick(f.btConfirma, Qt::LeftButton);
    EXPECT_EQ(f.Tag, 1) << mensagens(dialogos).join(QLatin1Char('|')).toStdString();
}
