// The coupon reprint and sale cancel screen: the list of one row per sale and payment form with its filters and
// marks, the cancel with its checks (a live NFC-e, SAT or MF-e document refused), supervisor, justification,
// reversals and cancellation ticket, the two reports, and the late NFC-e against the fake tax authority.
#include "fiscal/uReimpressaoCupom.h"

#include "core/AppContext.h"
#include "core/Currency.h"
#include "core/Projeto.h"
#include "core/RegistroTelas.h"
#include "core/TravaFechamento.h"
#include "core/uConfirmacaoSenha.h"
#include "core/uFuncoesCaixa.h"
#include "core/uFuncoesEstoque.h"
#include "core/uMemo.h"
#include "fiscal/EmissorNFCe.h"
#include "fiscal/Telas.h"
#include "fiscal/TNFCe.h"
#include "platform/reports/Output.h"
#include "settings_print/ChavesConfiguracao.h"
#include "settings_print/LayoutImpressoraPOS.h"
#include "testsupport/CapturePrinter.h"
#include "testsupport/FakeSefaz.h"
#include "testsupport/LojaNFCe.h"
#include "testsupport/PastaAplicacao.h"
#include "testsupport/RecordingPosPrinter.h"
#include "testsupport/RecordingPrintTarget.h"
#include "testsupport/RespostasDialogos.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/VendaFechada.h"
#include "testsupport/forms_apoio.h"
#include "testsupport/report_helpers.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using apoio::db;
using core::Currency;
using testsupport::ShownDialog;
namespace ch = settings_print::chaves;

namespace {

// Two companies share the tables. Rows of OUTRA exist so that a query which forgets its company
// filter shows up as an extra sale or a wrong payment form.
constexpr int EMP = 71, OUTRA = 72;
// OPERADOR is logged in and has no cancel right; SUPERVISOR holds both cancel rights and is the
// user expected on a cancelled sale.
constexpr int OPERADOR = 10, SUPERVISOR = 20;

// Money is built from text, so the amounts never pass through a floating-point value.
Currency C(const char *t) { return Currency::fromString(QString::fromLatin1(t)); }

QString umValor(const QString &sql) { return apoio::linhas(sql); }

// Sale ids in row order with repeats kept: a sale paid with two forms appears twice. Since
// positions match the grid rows, indexOf on this list gives the row number of a sale's first line.
QList<int> ids(const core::Result &r)
{
    QList<int> l;
    for (int i = 0; i < r.rowCount(); ++i)
        l << r.field(i, QStringLiteral("id_venda")).asInt();
    return l;
}

// The justification answered with the text (empty: the dialog is cancelled).
void respondeSenha(testsupport::ScriptedDialogs &d, const QString &login, const QString &senha)
{
    testsupport::respondeConfirmacaoSenha(d, login, senha);
}

// Queues the answer for the memo dialog before the click that opens it. The screen asks for the
// password first, so respondeSenha has to be called before this one.
void respondeJustificativa(testsupport::ScriptedDialogs &d, const QString &texto)
{
    d.answerDialog([texto](QDialog *dlg) {
        // If the screen opens some other dialog here, the test fails with a message and the dialog
        // is answered with 0 instead of a null pointer being dereferenced.
        auto *m = dynamic_cast<core::TfrmMemo *>(dlg);
        EXPECT_NE(m, nullptr);
        if (!m)
            return 0;
        // The dialog must open with this preset text; the answer then replaces it completely.
        EXPECT_EQ(m->Memo1->toPlainText(), QStringLiteral("Cancelamento da Nota de Balcao"));
        if (texto.isEmpty()) {
            m->btCancela->click();
            return 0;
        }
        m->Memo1->setPlainText(texto);
        m->btConfirma->click();
        // The click closes the dialog through its own handler, so the result returned is the one
        // that handler set, not a value chosen by the test.
        return m->result();
    });
}

class Reimpressao : public ::testing::Test {
protected:
    // Builds the same shop for each test: two companies, two users, payment forms, cash sessions
    // and seven sales with fixed ids. The expected lists, totals and balances in the tests are
    // computed from these rows, so changing an amount or adding a sale here changes them too.
    void SetUp() override
    {
        ASSERT_TRUE(pasta.valida());
        core::setConexao(&db());
        // The clock stands at 10:00 on the day the sales are dated, so the screen's default period
        // takes them in and the report titles have a known date.
        core::setRelogio([] { return QDateTime(QDate(2026, 12, 18), QTime(10, 0)); });
        apoio::limpa();
        // The ids below are fixed, so rows left by an earlier test would collide with the inserts
        // or add to the lists. Both companies are emptied first.
        db().execRaw(QStringLiteral(
            "delete from venda where emp_001 in (71, 72); delete from vendaitem where emp_001 in (71, 72); "
            "delete from encerravenda where emp_001 in (71, 72); delete from encerravendaitem where emp_001 in (71, 72); "
            "delete from caixaitem where id_empresa in (71, 72); delete from formapgto where emp_001 in (71, 72); "
            "delete from clientes where emp_001 in (71, 72); delete from materiais where emp_001 in (71, 72); "
            "delete from mesa where emp_001 in (71, 72); delete from movimentoestoque where id_empresa in (71, 72); "
            "delete from movimentocontacliente where id_empresa in (71, 72); delete from setor_estoque_material where id_empresa in (71, 72); "
            "delete from setor_estoque where id_empresa in (71, 72)"));
        apoio::insereEmpresa(EMP, QStringLiteral("RESTAURANTE"));
        apoio::insereEmpresa(OUTRA, QStringLiteral("FILIAL"));
        apoio::insere({OPERADOR, QStringLiteral("MARIA"), QStringLiteral("MARIA"), QStringLiteral("segredo1")});
        // The two rights named here are what lets this user confirm a cancel; MARIA above is
        // inserted without them.
        apoio::insere({SUPERVISOR, QStringLiteral("SARA"), QStringLiteral("SARA"), QStringLiteral("sup"), true, 4, false,
                       {QStringLiteral("b_cancelamento_balcao"), QStringLiteral("b_cancelamento_mesa")}});
        apoio::sessao(OPERADOR, QStringLiteral("MARIA"), QStringLiteral("MARIA"), EMP);
        // Form 1 exists in both companies under different names and form 3 only in the second, so
        // a join on the form number alone would be noticed. Cash session 1 of company 71 is the
        // open one, while session 2 has another status and serves the refusal for a session that
        // is not open.
        db().execRaw(QStringLiteral(
            "insert into formapgto (for_001, emp_001, for_002) values (1, 71, 'DINHEIRO'), (2, 71, 'CARTAO'), "
            "  (1, 72, 'DINHEIRO FILIAL'), (3, 72, 'SO DA FILIAL');"
            "insert into caixa (id_caixa, id_empresa, id_situacao, data_abertura) values (1, 71, 4, '2026-12-18 08:00'), "
            "  (2, 71, 1, '2026-12-17 08:00'), (1, 72, 4, '2026-12-18 08:00');"
            "insert into clientes (cli_001, emp_001, cli_002) values (1, 71, 'ANA'), (2, 71, 'BRUNO');"
            "insert into materiais (mat_001, emp_001, mat_003, mat_004, ncm, cfop_consumidor) values "
            "  (1, 71, 'PIZZA', '789', '21069090', '5102');"
            "insert into mesa (mes_001, emp_001, mes_002) values (7, 71, 'MESA 07');"
            "insert into setor_estoque (id_setor, id_empresa, descricao) values (1, 71, 'GERAL');"));
        // 100: counter, no fiscal document, two payment forms, customer ANA, stock out and an account debit.
        venda(100, EMP, QStringLiteral("B"), "50.00", 11, 1, {{1, "30.00"}, {2, "20.00"}});
        // 101: table 7 with a live NFC-e; 102: a fiscal-printer coupon; 103: cancelled; 104: checkout in a
        // closed session; 106: a live SAT coupon; 105: the other company's (its form 1 is another form).
        venda(101, EMP, QStringLiteral("M"), "80.00", 12, 2, {{1, "80.00"}}, QStringLiteral("NFCE"), QStringLiteral("35261211222333000181650010000000121000000010"));
        venda(102, EMP, QStringLiteral("B"), "15.00", 13, 0, {{1, "15.00"}}, QStringLiteral("ECF"), QStringLiteral("000123"));
        venda(103, EMP, QStringLiteral("B"), "9.00", 14, 0, {{1, "9.00"}}, QString(), QString(), 2);
        venda(104, EMP, QStringLiteral("P"), "7.00", 15, 0, {{2, "7.00"}}, QString(), QString(), 1, 2);
        venda(105, OUTRA, QStringLiteral("B"), "5.00", 16, 0, {{1, "5.00"}});
        // Customer 2 has this sale and 101, so the customer filter and the per-customer report
        // have a group made of two different sales.
        venda(106, EMP, QStringLiteral("B"), "22.00", 17, 2, {{2, "22.00"}}, QStringLiteral("SAT"), QStringLiteral("CFe35261211222333000181590000000001230000011"));
        // The only sale item in the fixture: 2 units at 25 make the 50 of sale 100. The other
        // sales have none, which is how the item grid can be seen to empty when the focus moves.
        db().execRaw(QStringLiteral("insert into vendaitem (emp_001, ven_001, ite_001, mat_001, ite_002, ite_003, ite_005, sit_001) "
                                    "values (71, 100, 1, 1, 2, 25, 50, 4)"));
        // The stock exit and the account debit are entered through the same core functions the
        // program uses, so the cancel of sale 100 has real movements to reverse, not just a status
        // to change.
        const core::Sessao s{EMP, OPERADOR};
        core::MovimentoProduto m;
        m.id_produto = 1;
        m.quantidade = core::Quantity::fromInt(2);
        m.tipo_mov = QStringLiteral("S");
        m.id_venda = 100;
        m.id_vendaitem = 1;
        m.id_setor_movimento = 1;
        core::InserirMovimentoProduto(db(), s, m);
        // Puts 20.00 of the sale on ANA's account as an outgoing movement. Cancelling must bring
        // her balance back to exactly 0.00.
        core::MovimentoContaCliente d;
        d.id_empresa = EMP;
        d.id_cliente = 1;
        d.id_usuario = OPERADOR;
        d.valor = C("20.00");
        d.tipo_movimento = QStringLiteral("S");
        d.data = core::agora();
        d.id_venda = 100;
        core::InserirMovimentoContaCliente(db(), d);
    }
    void TearDown() override
    {
        // The clock and the screen registry are global, so a value left here would leak into later
        // tests.
        core::setRelogio({});
        core::limpaRegistroTelas();
    }

    // A closed sale dated today with its closing rows and cash entries (in session `caixa`), one per payment.
    void venda(int id, int emp, const QString &tipo, const char *total, int cupom, int cliente, const QList<QPair<int, const char *>> &pagamentos,
               const QString &tipoFiscal = {}, const QString &chave = {}, int situacao = 1, int caixa = 1)
    {
        // The table number is filled only for type M, and a customer of 0 or an empty fiscal type
        // or key becomes NULL. The filters and the live document check therefore see absent values
        // as NULL, not as zeros or empty strings.
        db().exec(QStringLiteral("insert into venda (ven_001, emp_001, sit_001, ven_004, ven_024, ven_025, ven_009, numero_cupom, cli_001, "
                                 "tipofiscal, ven_038) values (:v, :e, :s, '2026-12-18 09:00', :t, :mesa, :total, :cupom, :cli, :tf, :k)"),
                  core::Params{{QStringLiteral("v"), id},
                               {QStringLiteral("e"), emp},
                               {QStringLiteral("s"), situacao},
                               {QStringLiteral("t"), tipo},
                               {QStringLiteral("mesa"), tipo == QLatin1String("M") ? QVariant(7) : QVariant()},
                               {QStringLiteral("total"), QString::fromLatin1(total)},
                               {QStringLiteral("cupom"), cupom},
                               {QStringLiteral("cli"), cliente > 0 ? QVariant(cliente) : QVariant()},
                               {QStringLiteral("tf"), tipoFiscal.isEmpty() ? QVariant() : QVariant(tipoFiscal)},
                               {QStringLiteral("k"), chave.isEmpty() ? QVariant() : QVariant(chave)}});
        // The closing row has room for one form and takes the first payment; the full split goes
        // into the item rows below. For sale 100 this row says form 1 with 50.00, while the items
        // say 30.00 and 20.00.
        db().exec(QStringLiteral("insert into encerravenda (enc_001, emp_001, ven_001, enc_002, enc_003, for_001, sit_001) "
                                 "values (:v, :e, :v, '2026-12-18 09:05', :total, :forma, :s)"),
                  core::Params{{QStringLiteral("v"), id},
                               {QStringLiteral("e"), emp},
                               {QStringLiteral("total"), QString::fromLatin1(total)},
                               {QStringLiteral("forma"), pagamentos.first().first},
                               {QStringLiteral("s"), situacao}});
        // The session is built from the company passed in, so the cash entries of sale 105 belong
        // to OUTRA and not to the logged-in company.
        const core::Sessao s{emp, OPERADOR};
        int item = 0;
        // Each payment yields a closing item and a cash entry with the same number, starting at 1.
        // The closing items give the list its row per payment form, and the cash entries are what
        // the cancel has to reverse.
        for (const auto &p : pagamentos) {
            ++item;
            db().exec(QStringLiteral("insert into encerravendaitem (enc_001, emp_001, ite_001, ite_003, id_formapgto) values (:v, :e, :i, :valor, :f)"),
                      core::Params{{QStringLiteral("v"), id},
                                   {QStringLiteral("e"), emp},
                                   {QStringLiteral("i"), item},
                                   {QStringLiteral("valor"), QString::fromLatin1(p.second)},
                                   {QStringLiteral("f"), p.first}});
            core::InserirCaixaItem(db(), s, caixa, p.first, C(p.second), QStringLiteral("E"), QString(), id, id, item, false,
                                   QStringLiteral("V"), 0, 0);
        }
    }

    std::unique_ptr<fiscal::TfrmReimpressaoCupom> tela(const QString &modo)
    {
        auto t = std::make_unique<fiscal::TfrmReimpressaoCupom>(nullptr, modo);
        t->FormShow();
        return t;
    }
    // Focuses the (first) row of the sale.
    static void foca(fiscal::TfrmReimpressaoCupom &t, int id)
    {
        // indexOf gives -1 when the filters hide the sale. The ASSERT below leaves only this
        // helper, so the calling test carries on with the old focus after the failure is recorded.
        const int l = int(ids(t.qrVendas()).indexOf(id));
        ASSERT_GE(l, 0) << id;
        t.focaLinha(l);
    }
    // Reads the status and the cancelling user of a sale of company 71 as one text, the columns
    // parted by a bar. An untouched sale gives 1|0, because a missing user becomes 0, and one
    // cancelled by the supervisor gives 2|20.
    static QString venda(int id)
    {
        return umValor(QStringLiteral("select sit_001, coalesce(usu_001_3, 0) from venda where emp_001 = 71 and ven_001 = %1").arg(id));
    }

    // A fresh application folder and a fresh dialog script for each test, so settings and queued
    // answers do not carry over.
    testsupport::PastaAplicacao pasta;
    testsupport::ScriptedDialogs dialogos;
};

TEST_F(Reimpressao, ListsOneRowPerPaymentFormUnderTheFilters)
{
    auto t = tela(QStringLiteral("I"));
    EXPECT_EQ(t->windowTitle(), QStringLiteral("Reimprimir Cupom Não Fiscal "));
    EXPECT_FALSE(t->btImprimir->isHidden());
    EXPECT_TRUE(t->btCancelarVenda->isHidden());
    // Only this company's forms, all ticked.
    QStringList formas;
    // The second company's form 3 and its own name for form 1 must not appear. Ticked boxes are
    // the starting state, so the first search is not narrowed by form.
    for (int i = 0; i < t->ckFormaPgto->count(); ++i) {
        formas << t->ckFormaPgto->item(i)->text();
        EXPECT_EQ(t->ckFormaPgto->item(i)->checkState(), Qt::Checked);
    }
    EXPECT_EQ(formas, (QStringList{QStringLiteral("1-DINHEIRO"), QStringLiteral("2-CARTAO")}));
    // "Não Fiscal" by default: the sale of two forms twice, the fiscal ones left out.
    EXPECT_EQ(t->grptTipo->checkedId(), 2);
    // 101, 102 and 106 carry a fiscal type and 105 belongs to the other company. The cancelled
    // sale 103 stays, since the status filter starts open.
    EXPECT_EQ(ids(t->qrVendas()), (QList<int>{100, 100, 103, 104}));
    EXPECT_EQ(t->qrVendas().field(0, QStringLiteral("forma_pgto")).asString(), QStringLiteral("DINHEIRO"));
    EXPECT_EQ(t->qrVendas().field(1, QStringLiteral("forma_pgto")).asString(), QStringLiteral("CARTAO"));
    EXPECT_EQ(t->qrVendas().field(0, QStringLiteral("tipo_venda")).asString(), QStringLiteral("Balcão"));
    // The sum runs over rows and takes the whole sale each time, not the part paid with that form:
    // 50 + 50 + 9 + 7 = 116, although the three sales add up to 66.
    EXPECT_EQ(t->lbTotalValor->text(), QStringLiteral("116,00"));
    EXPECT_EQ(t->qrItens().rowCount(), 1);
    EXPECT_EQ(t->qrItens().field(0, QStringLiteral("produto")).asString(), QStringLiteral("PIZZA"));
    foca(*t, 104);
    EXPECT_EQ(t->qrItens().rowCount(), 0);

    // The first three numbers are the button ids of the radio groups. Type 1 gives only the NFC-e
    // and SAT sales, so the ECF sale 102 is found neither there nor under type 2, only under 0. No
    // form ticked means no form filter, and with only form 2 ticked sale 100 comes once, through
    // its card row. Typing bru finds BRUNO, so part of the name in any case is enough.
    const struct {
        int tipo, situacao, tipoVenda;
        QList<int> formas; // ticked; empty: none ticked
        const char *cupom, *cliente;
        QList<int> esperado;
    } casos[] = {
        {0, 0, 0, {1, 2}, "", "", {100, 100, 101, 102, 103, 104, 106}},
        {1, 0, 0, {1, 2}, "", "", {101, 106}},
        {0, 0, 0, {}, "", "", {100, 100, 101, 102, 103, 104, 106}},
        {0, 0, 0, {2}, "", "", {100, 104, 106}},
        {0, 2, 0, {1, 2}, "", "", {103}},
        {0, 1, 1, {1, 2}, "", "", {101}},
        {0, 0, 5, {1, 2}, "", "", {104}},
        {0, 0, 0, {1, 2}, "11", "", {100, 100}},
        {0, 0, 0, {1, 2}, "", "bru", {101, 106}},
    };
    // Each case sets all the filters again, so none depends on what the one before left behind.
    for (const auto &k : casos) {
        SCOPED_TRACE(testing::Message() << k.tipo << '/' << k.situacao << '/' << k.tipoVenda << '/' << k.cupom << '/' << k.cliente);
        t->grptTipo->button(k.tipo)->setChecked(true);
        t->rgFiltroSituacao->button(k.situacao)->setChecked(true);
        t->rgFiltroTipo->button(k.tipoVenda)->setChecked(true);
        // The boxes are in form number order without gaps, so the box at index i stands for form i
        // + 1.
        for (int i = 0; i < t->ckFormaPgto->count(); ++i)
            t->ckFormaPgto->item(i)->setCheckState(k.formas.contains(i + 1) ? Qt::Checked : Qt::Unchecked);
        t->edCupom->setText(QString::fromLatin1(k.cupom));
        t->edNomeCliente->setText(QString::fromLatin1(k.cliente));
        t->btPesquisar->click();
        EXPECT_EQ(ids(t->qrVendas()), k.esperado);
    }
    // The table's name; ordered by customer.
    t->grptTipo->button(0)->setChecked(true);
    t->rgFiltroSituacao->button(0)->setChecked(true);
    t->rgFiltroTipo->button(0)->setChecked(true);
    t->edCupom->clear();
    t->edNomeCliente->clear();
    t->CBCliente->setChecked(true);
    t->btPesquisar->click();
    // Sales without a customer come first, then ANA's two rows of sale 100, then BRUNO's. Within a
    // customer the sale number decides.
    EXPECT_EQ(ids(t->qrVendas()), (QList<int>{102, 103, 104, 100, 100, 101, 106}));
    // The row is looked up again because the new order has moved sale 101.
    const int mesa = int(ids(t->qrVendas()).indexOf(101));
    EXPECT_EQ(t->qrVendas().field(mesa, QStringLiteral("descricao_mesa_comanda")).asString(), QStringLiteral("MESA 07"));
    EXPECT_EQ(t->qrVendas().field(mesa, QStringLiteral("tipo_venda")).asString(), QStringLiteral("Mesa"));
}

// Marks belong to rows while the result is a list of sales. The test covers that reduction, the
// marking actions and what the other screens receive from the selection.
TEST_F(Reimpressao, MarksGiveEachTickedSaleOnce)
{
    auto t = tela(QStringLiteral("I"));
    ASSERT_EQ(ids(t->qrVendas()), (QList<int>{100, 100, 103, 104}));
    t->marca(0, true);
    t->marca(1, true);
    t->marca(3, true);
    // Rows 0 and 1 are both sale 100, so three marks give two ids. Without this reduction a sale
    // with two payment forms would be handed on twice.
    EXPECT_EQ(t->RegistrosSelecionados(), (QList<int>{100, 104}));
    // Ticked then unticked (F1 on the focused row).
    t->focaLinha(3);
    // The action toggles the focused row. Row 3 is sale 104 and was ticked, so only 100 remains.
    t->acMarcar->trigger();
    EXPECT_EQ(t->RegistrosSelecionados(), QList<int>{100});
    t->acMarcarTodas->trigger();
    EXPECT_EQ(t->RegistrosSelecionados(), (QList<int>{100, 103, 104}));
    t->acDesmarcarTodas->trigger();
    EXPECT_TRUE(t->RegistrosSelecionados().isEmpty());
    // "Gerar Nfe" hands the ticked sales to the invoice list, not there in this build.
    t->marca(2, true);
    core::ArgumentosTela recebidos;
    core::registraTela(QStringLiteral("TfrmControleNotaFiscalSaida"), [&](const core::ArgumentosTela &a) -> QDialog * {
        recebidos = a;
        return new QDialog;
    });
    t->btGerarNFe->click();
    EXPECT_EQ(recebidos.extras.value(QStringLiteral("RegistrosSelecionados")).toList(), QVariantList{103});
    // The progress bar travels as a plain object pointer, so the receiving screen has to use it
    // while this form is still alive.
    EXPECT_EQ(recebidos.extras.value(QStringLiteral("ProgressBar1")).value<QObject *>(), t->ProgressBar1);
    // A double click on an item opens its product.
    int produto = 0;
    core::registraTela(QStringLiteral("TfrmDetalheProduto"), [&](const core::ArgumentosTela &a) -> QDialog * {
        produto = a.numero;
        return new QDialog;
    });
    t->focaLinha(0);
    // The handler is called directly, so the current cell has to be set first to tell it which
    // item is meant.
    t->gdItens->setCurrentCell(0, 2);
    t->gdItensDblClick();
    EXPECT_EQ(produto, 1);
    EXPECT_EQ(t->qrItens().rowCount(), 1);
    // With the registry emptied the same button finds no screen to open and must show the standard
    // notice instead of failing.
    core::limpaRegistroTelas();
    dialogos.clear();
    t->btGerarNFe->click();
    EXPECT_EQ(dialogos.messages(), QStringList{core::textoTelaIndisponivel()});
}

TEST_F(Reimpressao, CancelsANonFiscalSaleWithTheSupervisorAndPrintsTheTicket)
{
    // The first setting turns the cancellation ticket on and the second names the queue it must go
    // to; the recorded job is checked against that name.
    ch::CKIMPRIMIRCUPOMCANCELAMENTOCOMANDA.gravar(true);
    ch::CAMIMPCAIXA.gravar(QStringLiteral("caixa-fila"));
    testsupport::RecordingPrintTarget impressora;
    // The form is created by name through the registry here, not with the fixture's helper, so the
    // passing of the mode in texto is covered as well.
    fiscal::registraTelas();
    core::ArgumentosTela a;
    a.texto = QStringLiteral("C");
    // The registry hands over a bare dialog pointer, so the caller owns it and must free it.
    std::unique_ptr<QDialog> criada(core::criaTela(QStringLiteral("TfrmReimpressaoCupom"), a));
    auto *t = dynamic_cast<fiscal::TfrmReimpressaoCupom *>(criada.get());
    ASSERT_NE(t, nullptr);
    t->FormShow();
    EXPECT_EQ(t->windowTitle(), QStringLiteral("Cancelar Venda (Caixa Atual)"));
    EXPECT_TRUE(t->btImprimir->isHidden());
    foca(*t, 100);

    // All the answers are queued before the click because the cancel runs to its end inside it.
    // They follow the order in which the dialogs open: password, justification, print preview.
    respondeSenha(dialogos, QStringLiteral("SARA"), QStringLiteral("sup"));
    respondeJustificativa(dialogos, QStringLiteral("Cliente desistiu"));
    dialogos.answerPreviewPrinting();
    t->btCancelarVenda->click();

    EXPECT_EQ(dialogos.messages(), QStringList{QStringLiteral("Venda cancelada com sucesso!")});
    EXPECT_EQ(venda(100), QStringLiteral("2|%1").arg(SUPERVISOR));
    // The stored text is only checked for containing the justification, so other text around it is
    // allowed.
    EXPECT_TRUE(umValor(QStringLiteral("select ven_027 from venda where emp_001 = 71 and ven_001 = 100")).contains(QStringLiteral("Cliente desistiu")));
    // The three reversals: cash, stock and the customer's account.
    EXPECT_EQ(umValor(QStringLiteral("select string_agg(tipo_movimento || valor::text, ',' order by item) from caixaitem "
                                     "where id_empresa = 71 and id_venda = 100")),
              QStringLiteral("E30.00,E20.00,S30.00,S20.00"));
    EXPECT_EQ(umValor(QStringLiteral("select count(*) from movimentoestoque where id_empresa = 71 and id_venda = 100 and tipo_movimento = 'E'")),
              QStringLiteral("1"));
    // The debit of 20.00 made in SetUp has been given back in full.
    EXPECT_EQ(umValor(QStringLiteral("select saldo_atual from clientes where emp_001 = 71 and cli_001 = 1")), QStringLiteral("0.00"));
    // The ticket went to the cash-desk queue; the list now shows the sale cancelled.
    ASSERT_EQ(impressora.jobs.size(), 1);
    EXPECT_EQ(impressora.jobs[0].job.printerName, QStringLiteral("caixa-fila"));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("cancelamento.pdf"));
    // The recorded report is turned into a PDF so that its text can be searched for the sold
    // product.
    reports::exportPdf(impressora.ultimo, pdf);
    EXPECT_TRUE(reptest::pdfText(pdf).contains(QStringLiteral("PIZZA")));
    EXPECT_TRUE(t->qrVendas().field(int(ids(t->qrVendas()).indexOf(100)), QStringLiteral("venda_cancelada")).asBool());
}

// Goes through the reasons for refusing a cancel, and after each one the sale must be as it was.
// The count of cash entries taken at the start is compared at the end, which would reveal a
// reversal written before a refusal.
TEST_F(Reimpressao, RefusalsLeaveTheSaleUntouched)
{
    auto t = tela(QStringLiteral("C"));
    // The screen opens on the non-fiscal sales, which would hide 101 and 106.
    t->grptTipo->button(0)->setChecked(true);
    t->btPesquisar->click();
    const QString caixa = QStringLiteral("select count(*) from caixaitem where id_empresa = 71");
    const QString antesCaixa = umValor(caixa);

    // A live NFC-e and a live SAT coupon: sent to the coupon console, nothing asked.
    for (int id : {101, 106}) {
        dialogos.clear();
        foca(*t, id);
        t->btCancelarVenda->click();
        // The expected message is built from the same stored state the screen reads, so the test
        // does not repeat the wording for each kind of document.
        const fiscal::SituacaoFiscalVenda s = fiscal::LeSituacaoFiscalVenda(db(), EMP, id);
        // Exactly one dialog means the refusal came before the password and the justification were
        // asked for.
        ASSERT_EQ(dialogos.count(), 1) << id;
        EXPECT_EQ(dialogos.shown()[0].text, fiscal::textoDocumentoFiscalVivo(s));
        EXPECT_TRUE(dialogos.shown()[0].text.contains(QStringLiteral("consulta de cupons fiscais")));
        EXPECT_EQ(venda(id), QStringLiteral("1|0"));
    }
    // Already cancelled, and a session already closed.
    const struct {
        int id;
        const char *texto;
    } casos[] = {{103, "Esta venda já foi cancelada!"}, {104, "O caixa desta venda não encontra-se aberto!"}};
    for (const auto &k : casos) {
        dialogos.clear();
        foca(*t, k.id);
        t->btCancelarVenda->click();
        EXPECT_EQ(dialogos.messages(), QStringList{QString::fromUtf8(k.texto)});
    }
    // An empty justification.
    dialogos.clear();
    // This focus also serves the two refusals further down, which cancel the same sale 100 again.
    foca(*t, 100);
    respondeSenha(dialogos, QStringLiteral("SARA"), QStringLiteral("sup"));
    respondeJustificativa(dialogos, QString());
    t->btCancelarVenda->click();
    EXPECT_EQ(dialogos.messages(), QStringList{QStringLiteral("É necessário uma justificativa!")});
    EXPECT_EQ(venda(100), QStringLiteral("1|0"));
    // Another terminal holds the sale's closing lock.
    {
        // The lock is taken over a second connection, since it has to be held by someone other
        // than the connection the screen works with. It is declared after that connection and so
        // released before it closes.
        auto outro = testsupport::TestDatabase::instance().connect();
        core::TravaFechamento trava(*outro, EMP, 100);
        // Without this check a lock that was never taken would make the expected refusal
        // meaningless.
        ASSERT_TRUE(trava.obtida());
        dialogos.clear();
        respondeSenha(dialogos, QStringLiteral("SARA"), QStringLiteral("sup"));
        respondeJustificativa(dialogos, QStringLiteral("Cliente desistiu"));
        t->btCancelarVenda->click();
        EXPECT_EQ(dialogos.messages(), QStringList{core::textoVendaEmFechamento()});
        EXPECT_EQ(venda(100), QStringLiteral("1|0"));
    }
    // The operator, who lacks the right, cannot confirm.
    dialogos.clear();
    // The password is right but the user lacks the right, so no justification is queued and the
    // sale must keep its status.
    respondeSenha(dialogos, QStringLiteral("MARIA"), QStringLiteral("segredo1"));
    t->btCancelarVenda->click();
    EXPECT_EQ(venda(100), QStringLiteral("1|0"));
    EXPECT_EQ(umValor(caixa), antesCaixa);
}

// An ECF coupon does not count as a live document, so the sale is cancelled in the system. The
// second message comes after the success notice because the coupon itself has to be cancelled at
// the printer.
TEST_F(Reimpressao, AFiscalPrinterSaleIsCancelledWithItsMessage)
{
    auto t = tela(QStringLiteral("C"));
    t->grptTipo->button(0)->setChecked(true);
    t->btPesquisar->click();
    foca(*t, 102);
    respondeSenha(dialogos, QStringLiteral("SARA"), QStringLiteral("sup"));
    respondeJustificativa(dialogos, QStringLiteral("x"));
    t->btCancelarVenda->click();
    EXPECT_EQ(dialogos.messages(),
              (QStringList{QStringLiteral("Venda cancelada com sucesso!"),
                           QStringLiteral("Esta venda foi emitida por meio de ECF. O ECF permite apenas o cancelamento do último cupom "
                                          "emitido, se este for o caso, para cancelar o cupom, entre nas configurações do Sistema, na "
                                          "aba ECF e acione o botão \"Cancelar Cupom\"")}));
    EXPECT_EQ(venda(102), QStringLiteral("2|%1").arg(SUPERVISOR));
}

// Two ways make a document live: an NFCE, SAT or MFE type in any letter case with a key and no
// cancellation key, or a pending key even without a type. So NFCE with 3526 is live, the same with
// C1 as cancellation key is not, and NFCE without any key is not.
TEST_F(Reimpressao, LiveDocumentTable)
{
    const struct {
        const char *tipo, *chave, *canc, *pendente;
        bool vivo;
    } casos[] = {
        {"NFCE", "3526", "", "", true},   {"nfce", "3526", "", "", true}, {"SAT", "CFe3526", "", "", true},
        {"MFE", "CFe3526", "", "", true}, {"NFCE", "3526", "C1", "", false}, {"ECF", "000123", "", "", false},
        {"", "", "", "", false},          {"", "", "", "3526", true},      {"NFCE", "", "", "", false},
    };
    // The rule works on the structure's fields alone, so the cases are filled in by hand without
    // reading a sale.
    for (const auto &k : casos) {
        fiscal::SituacaoFiscalVenda s;
        s.tipoFiscal = QString::fromLatin1(k.tipo);
        s.chave = QString::fromLatin1(k.chave);
        s.chaveCancelamento = QString::fromLatin1(k.canc);
        s.chavePendente = QString::fromLatin1(k.pendente);
        EXPECT_EQ(s.documentoVivo(), k.vivo) << k.tipo << '/' << k.chave << '/' << k.canc << '/' << k.pendente;
    }
}

TEST_F(Reimpressao, ReprintPrintsTheReceiptAgainButNotOfACancelledSale)
{
    // The printers are local while setImpressorasPOS stores their address globally. That pointer
    // is therefore cleared before the function ends. The capture is declared later and so goes
    // away before the printer it observes.
    settings_print::ImpressorasPOS impressoras;
    testsupport::CapturePrinter captura{pasta.caminho()};
    // Selects the ESC/POS way of printing, so the receipt goes through the observed printer object
    // and can be read back.
    ch::CXMODOIMPCAIXA.gravar(int(settings_print::mdEscPos));
    settings_print::setImpressorasPOS(&impressoras);
    captura.observa(impressoras.DAZuPosPrinter1);
    captura.gravaLayout(QStringLiteral("CAIXA"), 48);
    core::RecProj().iIDCaixa = 1;
    auto t = tela(QStringLiteral("I"));
    foca(*t, 100);
    t->btImprimir->click();
    settings_print::setImpressorasPOS(nullptr);
    EXPECT_TRUE(dialogos.messages().isEmpty()) << dialogos.messages().join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(captura.impressoes().size(), 1);
    const QString recibo = QString::fromLatin1(captura.impressoes()[0]);
    // Only one row of sale 100 is focused, yet the receipt must show both payments: the reprint
    // covers the whole sale, not the focused form.
    for (const char *s : {"PIZZA", "DINHEIRO", "CARTAO", "30,00", "20,00"})
        EXPECT_TRUE(recibo.contains(QString::fromLatin1(s))) << s << "\n" << recibo.toStdString();

    foca(*t, 103);
    // The refusal has to come before any printing, as the printers have already been detached
    // here. The count of one captured receipt confirms it.
    t->btImprimir->click();
    EXPECT_EQ(dialogos.messages(), QStringList{QStringLiteral("Não é possível reimprimir este cupom pois a venda foi cancelada!")});
    EXPECT_EQ(captura.impressoes().size(), 1);
}

// Both reports print what the list currently holds, so the filter is widened and searched first.
// The first is a flat list, the second groups the same rows by customer.
TEST_F(Reimpressao, TheTwoReportsOverTheList)
{
    auto t = tela(QStringLiteral("I"));
    t->grptTipo->button(0)->setChecked(true);
    t->btPesquisar->click();
    QTemporaryDir dir;
    t->acRelatorioVendas->trigger();
    ASSERT_NE(t->ultimoRelatorio(), nullptr);
    EXPECT_TRUE(t->ultimoRelatorio()->relatorio.page.landscape);
    const QString pdf = dir.filePath(QStringLiteral("vendas.pdf"));
    reports::exportPdf(t->ultimoRelatorio()->relatorio.prepared(), pdf);
    reptest::keep(pdf);
    const QString texto = reptest::pdfText(pdf);
    // The title repeats the period of the filter, here the fixed day at both ends, and starts with
    // a space.
    EXPECT_EQ(t->ultimoRelatorio()->relatorio.variables.value(QStringLiteral("sTituloRep")).toString(),
              QStringLiteral(" RELATÓRIOS DE VENDAS DE 18/12/2026 -  ATÉ 18/12/2026"));
    // The grand total also takes the whole sale for each row: 100 for the two rows of sale 100,
    // then 80 + 15 + 9 + 7 + 22, which makes 233.
    for (const char *s : {"RELATÓRIOS DE VENDAS DE 18/12/2026", "Dt. Venda", "N° Cupom", "Forma Pagamento", "MESA 07",
                          "CARTAO", "Balcão", "Total:", "233,00"})
        EXPECT_TRUE(texto.contains(QString::fromUtf8(s))) << s << "\n" << texto.toStdString();

    t->acRelatorioVendasCliente->trigger();
    const QString pdf2 = dir.filePath(QStringLiteral("vendas_cliente.pdf"));
    reports::exportPdf(t->ultimoRelatorio()->relatorio.prepared(), pdf2);
    reptest::keep(pdf2);
    // Runs of spaces and line breaks are reduced to one space, so a label and its amount can be
    // searched as one text even if the PDF sets them apart.
    const QString porCliente = reptest::pdfText(pdf2).simplified();
    // ANA: 30 + 20 of sale 100 counted per row; BRUNO: 80 + 22; the rest without customer: 15 + 9 + 7.
    for (const char *s : {"RELATÓRIOS DE VENDAS POR CLIENTE DE 18/12/2026", "ANA", "BRUNO", "Total: 100,00", "Total: 102,00",
                          "Total: 31,00", "Total: 233,00"})
        EXPECT_TRUE(porCliente.contains(QString::fromUtf8(s))) << s << "\n" << porCliente.toStdString();

    // Nothing listed: the plain notice.
    t->edCupom->setText(QStringLiteral("999"));
    // The empty search is run before the dialogs are cleared, so the one counted afterwards comes
    // from the report.
    t->btPesquisar->click();
    dialogos.clear();
    t->acRelatorioVendas->trigger();
    ASSERT_EQ(dialogos.count(), 1);
    EXPECT_EQ(dialogos.shown()[0].text, QStringLiteral("Não há dados a ser exibido"));
    EXPECT_TRUE(dialogos.shown()[0].title.isEmpty());
}

// ---- the late NFC-e against the fake tax authority ----

class NFCeTardia : public testsupport::TesteLojaNFCe {
protected:
    // Sets up the shop of company 773, its current user and one open cash session with id 1, the
    // one the sales below post to.
    void SetUp() override
    {
        ASSERT_TRUE(pasta.valida());
        core::setConexao(&db());
        abreLoja(db(), 771, 10, 773);
        ch::EDNFCENUMEROVIAS.gravar(1);
        db().execRaw(QStringLiteral("delete from caixa where id_empresa = 773; "
                                    "insert into caixa (id_caixa, id_empresa, id_situacao) values (1, 773, 4)"));
        core::RecProj().iEmp = 773;
        core::RecProj().iUsuario = 1;
    }

    // The authority refuses every document (225).
    static void recusaAutorizacoes()
    {
        // The status is set on the protocol: the authority answers the request but refuses the
        // document in it. That is a different path from a failed connection.
        testsupport::FakeSefaz::Cenario c;
        c.cStatProtocolo = 225;
        c.xMotivoProtocolo = QStringLiteral("Rejeicao: Falha no Schema XML");
        sefaz->setCenario(c);
    }
    // A closed sale of today with its cash entry; its id.
    int venda(const testsupport::ProdutoFiscal &p)
    {
        testsupport::VendaFechada::Venda v;
        v.itens = {{empresa->produto(p), C("1"), C("10.00")}};
        v.pagamentos = {{empresa->formaDinheiro(), C("10.00")}};
        const int id = empresa->grava(v);
        // The stored sale is moved to the present moment so that it falls within the screen's
        // default period, which these tests do not change.
        db().exec(QStringLiteral("update venda set ven_004 = localtimestamp where ven_001 = :v and emp_001 = 773"),
                  core::Params{{QStringLiteral("v"), id}});
        core::InserirCaixaItem(db(), core::Sessao{773, 1}, 1, empresa->formaDinheiro(), C("10.00"), QStringLiteral("E"), QString(), id, 0, 0,
                               false, QStringLiteral("V"), 0, 0);
        return id;
    }
    // Opens the screen for all document types, since a sale counts as fiscal once its NFC-e is
    // issued and would drop out of the default list on the next search.
    std::unique_ptr<fiscal::TfrmReimpressaoCupom> tela(int id)
    {
        auto t = std::make_unique<fiscal::TfrmReimpressaoCupom>(nullptr, QStringLiteral("I"));
        t->FormShow();
        t->grptTipo->button(0)->setChecked(true);
        t->btPesquisar->click();
        const int l = int(ids(t->qrVendas()).indexOf(id));
        // EXPECT is used because ASSERT needs a function that returns nothing, and this one
        // returns the form.
        EXPECT_GE(l, 0);
        t->focaLinha(l);
        return t;
    }
    // Reads the fiscal fields straight from the table, apart from the screen's list. A missing key
    // comes back as an empty text.
    core::Result sale(int id)
    {
        return db().exec(QStringLiteral("select coalesce(ven_038, '') as chave, nfce_contingencia, tipofiscal from venda "
                                        "where ven_001 = :v and emp_001 = 773"),
                         core::Params{{QStringLiteral("v"), id}});
    }

};

TEST_F(NFCeTardia, ARefusalAsksForContingencyAndYesIssuesOffline)
{
    // Offering contingency is on and issuing in it straight away is off, so the offline document
    // can only come from the answer to the question.
    ch::CKNFCESUGERIRCONTINGENCIA.gravar(true);
    ch::CKNFCEEMITIREMCONTINGENCIA.gravar(false);
    const int id = venda(testsupport::ProdutoFiscal{});
    recusaAutorizacoes();
    auto t = tela(id);
    dialogos.answer(core::MsgResult::Yes);
    t->btGerarNFCe->click();

    ASSERT_EQ(dialogos.messages().size(), 1) << dialogos.messages().join(QLatin1Char('|')).toStdString();
    // The question has three parts: the fixed opening, the authority's reason and the closing
    // line. The middle is only searched for the reason, so other details may surround it.
    const QString pergunta = dialogos.messages()[0];
    EXPECT_TRUE(pergunta.startsWith(QStringLiteral("Problema ao gerar NFCe. Gostaria de tentar emitir em contingência?\r\n\r\n")));
    EXPECT_TRUE(pergunta.contains(QStringLiteral("Falha no Schema XML"))) << pergunta.toStdString();
    EXPECT_TRUE(pergunta.endsWith(QStringLiteral("\r\n\r\nEmitir em contingência?")));
    core::Result v = sale(id);
    // The access key holds the state (2 digits), year and month (4), CNPJ (14), model (2), series
    // (3) and number (9). That is 34 digits, so index 34 is the issue type, and 9 there means
    // offline contingency.
    EXPECT_EQ(v.field(0, QStringLiteral("chave")).asString().mid(34, 1), QStringLiteral("9")); // issued offline
    EXPECT_TRUE(v.field(0, QStringLiteral("nfce_contingencia")).asBool());
    EXPECT_EQ(v.field(0, QStringLiteral("tipofiscal")).asString(), QStringLiteral("NFCE"));
    // The progress text must be gone once the work ends.
    EXPECT_TRUE(t->lblInfo->text().isEmpty());
    // The list was searched again: the sale now carries its key.
    EXPECT_FALSE(t->qrVendas().field(t->linhaAtual(), QStringLiteral("chave_acesso")).asString().isEmpty());
}

TEST_F(NFCeTardia, AFailureWithoutTheSuggestionIsShownAndACancelledSaleIsRefused)
{
    ch::CKNFCESUGERIRCONTINGENCIA.gravar(false);
    testsupport::ProdutoFiscal semOrigem;
    // This origin is rejected while the document is being put together, as the message with [9]
    // shows, so the error is about the product and not an answer from the authority.
    semOrigem.origem = 9;
    const int id = venda(semOrigem);
    auto t = tela(id);
    t->btGerarNFCe->click();
    EXPECT_EQ(dialogos.messages(), QStringList{QStringLiteral("Problema ao gerar NFCe. Detalhes do erro:\r\nOrigem do Produto não cadastrado [9].")});
    EXPECT_EQ(dialogos.shown()[0].icon, core::MsgIcon::Error);
    // A failed attempt must not leave a key on the sale, or it would look like one with an issued
    // document.
    EXPECT_TRUE(sale(id).field(0, QStringLiteral("chave")).asString().isEmpty());

    // A refusal shows its code without the question.
    dialogos.clear();
    const int outra = venda(testsupport::ProdutoFiscal{});
    // Only now does the authority start to refuse; the first failure did not need it.
    recusaAutorizacoes();
    auto t2 = tela(outra);
    t2->btGerarNFCe->click();
    ASSERT_EQ(dialogos.messages().size(), 1);
    EXPECT_TRUE(dialogos.messages()[0].startsWith(QStringLiteral("Código erro NFCe: 225\r\n"))) << dialogos.messages()[0].toStdString();

    dialogos.clear();
    // The sale is cancelled directly in the table, and a new screen is opened afterwards so that
    // its list carries the new status.
    db().exec(QStringLiteral("update venda set sit_001 = 2 where ven_001 = :v and emp_001 = 773"), core::Params{{QStringLiteral("v"), id}});
    // Clears the requests recorded so far. The last check can then show that the refused attempt
    // sent nothing to the authority.
    sefaz->reset();
    auto t3 = tela(id);
    t3->btGerarNFCe->click();
    EXPECT_EQ(dialogos.messages(), QStringList{QStringLiteral("Não é possível gerar NFC-e de uma venda cancelada!")});
    EXPECT_TRUE(sefaz->requests().isEmpty());
}

} // namespace
