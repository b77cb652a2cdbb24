// The item entry screen's actions: preconditions, passwords, the dialogs they open and the refresh after them.
#include "tables/uControlemesalancamento.h"

#include "core/RegistroTelas.h"
#include "core/uBuscaRegistro.h"
#include "mesa_apoio.h"
#include "settings_print/ChavesConfiguracao.h"
#include "tables/Telas.h"
#include "tables/uControleMesaItensAcoes.h"
#include "tables/uFechamentoMesaComanda.h"
#include "tables/uTransferenciaiten.h"
#include "testsupport/RecordingPrintTarget.h"
#include "testsupport/SeletoresItemRoteirizados.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTreeWidget>

using namespace mesa;
using tables::TfrmControlemesalancamento;
using tables::TfrmControleMesaItensAcoes;
namespace chaves = settings_print::chaves;

namespace {

// Triggers the item entry screen's actions against a test database and checks which dialogs open,
// what the rows become and whether the screen closes. SetUp leaves one open sale, 400, on table 1
// with one item at 10.00, and the tests add sales and settings to it. Dialogs run inside
// trigger(), so a test gives its answers to dialogos first and looks at the recorded dialogs
// afterwards. The script made by registraAcoes leaves what it saw in modo and usuario, which have
// to be reset between cases.
class LancamentoAcoes : public Fixture {
protected:
    void SetUp() override
    {
        // The base fixture goes first: the statements and insert helpers below need its database.
        Fixture::SetUp();
        // Leaves company 10 with a single product at 10.00, and grants the quantity right to both
        // the operator and the supervisor. Without that grant the quantity cases could not show
        // that the password is asked of a user who already holds the right.
        db().execRaw(QStringLiteral(
            "delete from materiais where emp_001 = 10;"
            "insert into materiais (mat_001, emp_001, mat_003, mat_004, mat_008, sit_001) values (1, 10, 'PRATO', '1', 10, 4);"
            "update usuarios set b_permite_quantidade_mesa_comanda = true where usu_001 in (1, 3);"));
        insereVenda(400, QStringLiteral("M"), 11, 8);
        insereItem(400, 1, QStringLiteral("10.00"));
    }
    void TearDown() override
    {
        // The registry outlives the test, and a factory registered by a test captures that test's
        // locals by reference. Replacing it with an empty one keeps a later test from calling into
        // variables that are gone.
        core::registraTela(QStringLiteral("TfrmControleMesaFechamento"), {});
        Fixture::TearDown();
    }
    // The classes of the modal dialogs shown, in order.
    QStringList modais() const
    {
        QStringList out;
        // Message boxes are recorded in the same list, so they are filtered out here; mensagens
        // reads those.
        for (const testsupport::ShownDialog &s : dialogos.shown())
            if (s.kind == testsupport::ShownDialog::Modal)
                out << s.className;
        return out;
    }
    // Scripts the item actions dialog: records its mode and user and leaves it.
    void registraAcoes()
    {
        // The cast is unchecked, so this must be scripted only where the next dialog is the item
        // actions one. The fields are copied while the dialog still exists, and returning 0, the
        // rejected result, leaves it without confirming.
        dialogos.answerDialog([this](QDialog *d) {
            auto *a = static_cast<TfrmControleMesaItensAcoes *>(d);
            modo = a->gModoTela;
            usuario = a->id_usuario_acao;
            return 0;
        });
    }
    // Scripts the lookup dialog: picks the row whose first column is the code (0: leaves it).
    void escolhe(int codigo)
    {
        dialogos.answerDialog([codigo](QDialog *dlg) {
            auto *b = static_cast<core::TfrmBuscaRegistro *>(dlg);
            // Returns before the confirm button is touched, as a user who closes the lookup does.
            if (codigo == 0)
                return 0;
            for (int r = 0; r < b->qrBusca->rowCount(); ++r)
                if (b->qrBusca->result().field(r, 0).asInt() == codigo)
                    b->cxGrid1->selectRow(r);
            // Confirms through the button, so the dialog's own handler decides the result. A code
            // that is not in the list selects no row here, yet the click still happens.
            b->btConfirma->click();
            return b->result();
        });
    }
    // Values meaning that no actions dialog was seen. The user starts at -1 because 0 is a value
    // the dialog can really report, as the discount case does.
    int modo = 0, usuario = -1;
};

// These must equal the class names the dialog recorder stores, namespace included, since modais()
// is compared with them as text.
const QString kSenha = QStringLiteral("core::TfrmConfirmacaoSenha");
const QString kAcoes = QStringLiteral("tables::TfrmControleMesaItensAcoes");

} // namespace

// Runs each action on a fresh screen and compares three things: the dialogs in order, the mode the
// actions dialog was opened in and the user it was given. A refused password must leave the last
// two at 0 and -1.
TEST_F(LancamentoAcoes, AcoesDosItensComSuasSenhasEUsuarios)
{
    // The action is a pointer to member, so one table can name actions of screens that are built
    // later, one per case.
    struct Caso {
        QAction *TfrmControlemesalancamento::*acao;
        bool senhaCancelamento; // CKEXIGIRSENHACANCELAMENTOITENS
        bool confirma;          // the supervisor types the password
        // The modal dialogs expected, in order. The loop also reads it to decide which answers to
        // script, so it must hold at least one entry: first() is called on it.
        QStringList dialogos;
        int modo, usuario;
    } casos[] = {
        // The quantity always asks, even for a user who holds the right.
        {&TfrmControlemesalancamento::acAlterarQuantidadeItem, false, false, {kSenha}, 0, -1},
        {&TfrmControlemesalancamento::acAlterarQuantidadeItem, false, true, {kSenha, kAcoes}, 5, SUPERVISOR},
        // Discount, note and optionals ask nothing.
        {&TfrmControlemesalancamento::acDescontoItem, false, false, {kAcoes}, 2, 0},
        {&TfrmControlemesalancamento::acObservacaoItem, false, false, {kAcoes}, 1, OPERADOR},
        {&TfrmControlemesalancamento::acOpcionaisItem, false, false, {kAcoes}, 4, OPERADOR},
        // Cancelling asks only with the kind's setting.
        {&TfrmControlemesalancamento::acCancelaItem, false, false, {kAcoes}, 3, OPERADOR},
        {&TfrmControlemesalancamento::acCancelaItem, true, false, {kSenha}, 0, -1},
        {&TfrmControlemesalancamento::acCancelaItem, true, true, {kSenha, kAcoes}, 3, SUPERVISOR},
    };
    for (const Caso &k : casos) {
        // Written in every case, with false as well, so that a case does not inherit the value of
        // the one before.
        chaves::CKEXIGIRSENHACANCELAMENTOITENS.gravar(k.senhaCancelamento);
        TfrmControlemesalancamento f(nullptr, 1, QStringLiteral("M"));
        SCOPED_TRACE((f.*k.acao)->text().toStdString() + (k.confirma ? " confirmada" : ""));
        // Forgets the previous case. Otherwise a case whose password is refused would still see
        // the mode and user recorded earlier.
        dialogos.clear();
        modo = 0;
        usuario = -1;
        // Three situations: the supervisor's password is typed, the password dialog is left with
        // 0, or no password is expected and nothing is scripted for one.
        if (k.confirma)
            respondeSenha(dialogos, QStringLiteral("SARA"), QStringLiteral("sup"));
        else if (k.dialogos.first() == kSenha)
            dialogos.answerDialog([](QDialog *) { return 0; });
        // Scripted after the password's answer because the actions dialog opens second.
        if (k.dialogos.contains(kAcoes))
            registraAcoes();
        (f.*k.acao)->trigger();
        EXPECT_EQ(modais(), k.dialogos);
        EXPECT_EQ(modo, k.modo);
        // The user handed over is whoever authorised the action: SUPERVISOR after a typed
        // password, OPERADOR when none was asked. The discount passes 0.
        EXPECT_EQ(usuario, k.usuario);
    }
}

// Two states are told apart: table 2 has a sale without items, table 5 has no sale. Note,
// cancelling and closing warn about the first and stay silent on the second; discount, optionals
// and quantity do the opposite. A change to one handler's check should keep this split.
TEST_F(LancamentoAcoes, PrecondicoesDaListaDeItens)
{
    const QString sem = QStringLiteral("Esta venda não possui itens!");
    insereVenda(401, QStringLiteral("M"), 12, 8); // table 2: open, no item
    // mensagem tells whether the "no items" text is expected; false means that the action ends
    // without a word.
    struct {
        int mesa;
        QAction *TfrmControlemesalancamento::*acao;
        bool mensagem;
    } casos[] = {
        {2, &TfrmControlemesalancamento::acObservacaoItem, true},
        {2, &TfrmControlemesalancamento::acCancelaItem, true},
        {2, &TfrmControlemesalancamento::acTransferenciaItem, true},
        {2, &TfrmControlemesalancamento::acDescontoItem, false},
        {2, &TfrmControlemesalancamento::acOpcionaisItem, false},
        {2, &TfrmControlemesalancamento::acAlterarQuantidadeItem, false},
        {2, &TfrmControlemesalancamento::acImpressaoCozinha, true},
        {2, &TfrmControlemesalancamento::acFecharMesa, true},
        {5, &TfrmControlemesalancamento::acDescontoItem, true}, // table 5: no sale
        {5, &TfrmControlemesalancamento::acOpcionaisItem, true},
        {5, &TfrmControlemesalancamento::acAlterarQuantidadeItem, true},
        {5, &TfrmControlemesalancamento::acObservacaoItem, false},
        {5, &TfrmControlemesalancamento::acCancelaItem, false},
        {5, &TfrmControlemesalancamento::acFecharMesa, false},
    };
    for (const auto &k : casos) {
        TfrmControlemesalancamento f(nullptr, k.mesa, QStringLiteral("M"));
        SCOPED_TRACE((f.*k.acao)->text().toStdString() + " " + std::to_string(k.mesa));
        // Cleared after the screen is built, so that only what the action itself shows is counted.
        dialogos.clear();
        // The rules would disable most of them; the handler checks on its own too.
        (f.*k.acao)->setEnabled(true);
        (f.*k.acao)->trigger();
        // Compares the whole list, so the silent cases fail on any message and the others fail on
        // a second one.
        EXPECT_EQ(mensagens(dialogos), k.mensagem ? QStringList{sem} : QStringList{});
        EXPECT_TRUE(modais().isEmpty());
    }
}

// Joining tables closes the entry screen whatever comes of it: once with the password refused,
// once with nothing to join.
TEST_F(LancamentoAcoes, JuntarFechaATelaMesmoComSenhaRecusada)
{
    chaves::CKEXIGIRSENHAJUNTARMESA.gravar(true);
    {
        TfrmControlemesalancamento f(nullptr, 1, QStringLiteral("M"));
        // The screen has to be shown first; a dialog that was never shown is not visible either,
        // and the check below would prove nothing.
        f.show();
        dialogos.answerDialog([](QDialog *) { return 0; });
        f.acJuntarMesas->trigger();
        EXPECT_EQ(modais(), QStringList{kSenha});
        EXPECT_FALSE(f.isVisible());
        // The refusal belongs to the password dialog only; the entry screen itself still ends as
        // accepted.
        EXPECT_EQ(f.result(), QDialog::Accepted);
    }
    // No password, and no other sale to join: the dialog refuses and the screen closes all the same.
    chaves::CKEXIGIRSENHAJUNTARMESA.gravar(false);
    // Drops the first run's password dialog and the answers given for it, so that the count below
    // belongs to the second run.
    dialogos.clear();
    TfrmControlemesalancamento f(nullptr, 1, QStringLiteral("M"));
    f.show();
    f.acJuntarMesas->trigger();
    EXPECT_EQ(mensagens(dialogos).size(), 1);
    EXPECT_FALSE(f.isVisible());
}

// Closes the same comanda twice. The first time the pre-closing dialog prints the bill and moves
// the sale from 8 to 21, and then the closing screen opens; the second time the sale is already at
// 21 and goes on to closing without another print.
TEST_F(LancamentoAcoes, FecharComandaComPreFechamentoImprimeSoUmaVez)
{
    chaves::CKEXIGEPREFECHAMENTOCOMANDA.gravar(true);
    insereVenda(410, QStringLiteral("C"), 7, 8);
    insereItem(410, 1, QStringLiteral("12.00"));
    // Lives outside the loop, so its jobs add up over both rounds and a second print would show as
    // 2.
    testsupport::RecordingPrintTarget impressora;
    QList<int> statusNoFechamento;
    QList<bool> touch;
    // Takes the place of the closing screen and notes what holds at the moment it is created. The
    // locals are captured by reference, which is why TearDown unregisters it.
    core::registraTela(QStringLiteral("TfrmControleMesaFechamento"), [&](const core::ArgumentosTela &a) -> QDialog * {
        // Here numero is the sale's id, ven_001; when the entry screen is created by name, numero
        // is the table or comanda number instead.
        statusNoFechamento << valor(QStringLiteral("select sit_001 from venda where ven_001 = :v"), {{QStringLiteral("v"), a.numero}}).toInt();
        // The default is true, so only an explicit modo_touch of false lets the check below pass;
        // leaving the argument out would fail it.
        touch << a.extras.value(QStringLiteral("modo_touch"), true).toBool();
        return new QDialog;
    });
    for (int vez = 0; vez < 2; ++vez) {
        SCOPED_TRACE(vez);
        dialogos.clear();
        TfrmControlemesalancamento f(nullptr, 7, QStringLiteral("C"));
        f.show();
        EXPECT_EQ(f.acFecharMesa->text(), QStringLiteral("&Fechar comanda [F6]"));
        dialogos.answerDialog([](QDialog *d) {
            auto *p = static_cast<tables::TfrmFechamentoMesaComanda *>(d);
            p->btConfirma->click();
            return p->result();
        });
        f.acFecharMesa->trigger();
        // One closing per round. It has to be an ASSERT, because last() on an empty list is not
        // allowed.
        ASSERT_EQ(statusNoFechamento.size(), vez + 1);
        // Status 21 is already stored when the closing screen is created, so pre-closing is
        // finished before closing starts.
        EXPECT_EQ(statusNoFechamento.last(), 21);
        EXPECT_FALSE(touch.last());
        EXPECT_EQ(impressora.jobs.size(), 1); // the second time, at 21, nothing is printed again
        EXPECT_TRUE(mensagens(dialogos).isEmpty());
        EXPECT_FALSE(f.isVisible());
    }
}

// Pre-closing by its own action, without closing: one print job, status 21 in the table, and the
// open screen reloaded to match.
TEST_F(LancamentoAcoes, PreFechamentoImprimeAContaEMarca21)
{
    testsupport::RecordingPrintTarget impressora;
    TfrmControlemesalancamento f(nullptr, 1, QStringLiteral("M"));
    dialogos.answerDialog([](QDialog *d) {
        auto *p = static_cast<tables::TfrmFechamentoMesaComanda *>(d);
        p->btConfirma->click();
        return p->result();
    });
    f.acPreFechamentoImprimir->trigger();
    EXPECT_EQ(impressora.jobs.size(), 1);
    EXPECT_EQ(valor(QStringLiteral("select sit_001 from venda where ven_001 = 400")).toInt(), 21);
    // The screen follows the status: at 21 items can no longer be entered.
    EXPECT_EQ(f.qrVendaMesa->status, 21);
    EXPECT_FALSE(f.acPesquisarItem->isEnabled());
    EXPECT_FALSE(f.acDescontoItem->isEnabled());
    // Closing stays available at 21, since a pre-closed sale still has to be closed.
    EXPECT_TRUE(f.acFecharMesa->isEnabled());
}

// The new waiter goes to the whole sale, cancelled items included, and their status is left alone.
TEST_F(LancamentoAcoes, TrocaDeGarcomAlcancaItensCancelados)
{
    // The last argument is the item's status; 2 makes it a cancelled one.
    insereItem(400, 2, QStringLiteral("5.00"), 2);
    db().execRaw(QStringLiteral("update vendaitem set gar_001 = 3 where ite_001 = 1"));
    TfrmControlemesalancamento f(nullptr, 1, QStringLiteral("M"));
    escolhe(GARCOM);
    f.acTrocaGarcon->trigger();
    // Each row reads item|status|waiter. Item 1 goes from waiter 3 to 2, and cancelled item 2 gets
    // the same waiter while its status stays 2.
    EXPECT_EQ(linhas(QStringLiteral("select ite_001, sit_001, gar_001 from vendaitem order by 1")), QStringLiteral("1|4|2;2|2|2"));
    EXPECT_EQ(f.grdItens->topLevelItem(0)->text(TfrmControlemesalancamento::colGarcom), QStringLiteral("Pedro"));
    // Nothing chosen: the plain message, nothing changed.
    dialogos.clear();
    escolhe(0);
    f.acTrocaGarcon->trigger();
    EXPECT_EQ(mensagens(dialogos), QStringList{QStringLiteral("Informe o Garçom")});
    EXPECT_EQ(dialogos.shown().last().icon, core::MsgIcon::None);
}

// Moves the 10.00 item from sale 400 to sale 401 and expects both stored totals to follow.
TEST_F(LancamentoAcoes, TransferenciaDeItemAtualizaOsTotaisDasDuasVendas)
{
    insereItem(400, 2, QStringLiteral("5.00"));
    insereVenda(401, QStringLiteral("M"), 12, 8);
    insereItem(401, 1, QStringLiteral("7.00"));
    // Stores the starting totals: 10.00 + 5.00 = 15.00 for sale 400 and 7.00 for sale 401.
    tables::AtualizaTotalVenda(db(), EMP, 400);
    tables::AtualizaTotalVenda(db(), EMP, 401);
    TfrmControlemesalancamento f(nullptr, 1, QStringLiteral("M"));
    f.show();
    // The Yes is scripted inside this answer because the question comes up only once btConfirmar
    // is clicked, while this dialog is still open. Index 0 is sale 401, the one other open sale
    // here.
    dialogos.answerDialog([this](QDialog *d) {
        auto *t = static_cast<tables::TfrmTransferenciaitem *>(d);
        t->marca(0, true);
        t->cbDestino->setCurrentIndex(0);
        dialogos.answer(core::MsgResult::Yes);
        t->btConfirmar->click();
        return t->result();
    });
    f.acTransferenciaItem->trigger();
    EXPECT_EQ(modais(), QStringList{QStringLiteral("tables::TfrmTransferenciaitem")});
    // The moved item takes its 10.00 along: 15.00 - 10.00 = 5.00 and 7.00 + 10.00 = 17.00.
    EXPECT_EQ(linhas(QStringLiteral("select ven_001, ven_009 from venda order by 1")), QStringLiteral("400|5.00;401|17.00"));
    EXPECT_FALSE(f.isVisible());
}

TEST_F(LancamentoAcoes, ListaComDetalhesCanceladosECores)
{
    // Item 1 carries a note, a discount of 1 and an optional, so its details can be checked
    // together. Item 2 is cancelled by user 3 with a reason, which feeds the two lists of
    // cancelled items.
    db().execRaw(QStringLiteral(
        "delete from opcional; insert into opcional (id_opcional, id_empresa, descricao, valor, id_situacao, tipo) values (1, 10, 'BORDA', 5, 4, 1);"
        "update vendaitem set ite_006 = 'sem cebola', desconto = 1 where ite_001 = 1;"
        "insert into vendaitemopcional (id_venda, id_empresa, id_vendaitem, id_opcional) values (400, 10, 1, 1);"
        "insert into vendaitem (emp_001, ven_001, ite_001, mat_001, ite_002, ite_003, ite_005, sit_001, id_usuario_cancelamento, "
        " justificativa_cancelamento, data_hora_cancelamento) values (10, 400, 2, 1, 1, 10, 10, 2, 3, 'ERRO', '2026-12-18 10:00');"));
    TfrmControlemesalancamento f(nullptr, 1, QStringLiteral("M"));
    // The cancelled item is kept out of the main tree and appears in grdCancelados instead.
    ASSERT_EQ(f.grdItens->topLevelItemCount(), 1);
    QTreeWidgetItem *item = f.grdItens->topLevelItem(0);
    EXPECT_EQ(item->background(TfrmControlemesalancamento::colProduto).color(), TfrmControlemesalancamento::corDesconto());
    // The note comes before the optionals. The ASSERT guards the two child() calls below, which
    // would return null for a missing child.
    ASSERT_EQ(item->childCount(), 2);
    EXPECT_EQ(item->child(0)->text(TfrmControlemesalancamento::colProduto), QStringLiteral("Obs: sem cebola"));
    EXPECT_EQ(item->child(1)->text(TfrmControlemesalancamento::colProduto), QStringLiteral("Opc: BORDA"));
    ASSERT_EQ(f.grdCancelados->rowCount(), 1);
    // The stored id 3 is shown as that user's name.
    EXPECT_EQ(f.grdCancelados->item(0, 7)->text(), QStringLiteral("Sara"));
    ASSERT_EQ(f.grdJustificativas->rowCount(), 1);
    EXPECT_EQ(f.grdJustificativas->item(0, 1)->text(), QStringLiteral("ERRO"));
    EXPECT_EQ(f.lbTotalDesconto->text(), QStringLiteral("1,00"));
    EXPECT_TRUE(f.grdItens->isColumnHidden(TfrmControlemesalancamento::colDataHora));
    f.acMostrarDataHora->trigger();
    EXPECT_FALSE(f.grdItens->isColumnHidden(TfrmControlemesalancamento::colDataHora));
    // The kind's setting hides the totals.
    chaves::CKOCULTARVALORESMESA.gravar(true);
    TfrmControlemesalancamento g(nullptr, 1, QStringLiteral("M"));
    // Shown on purpose: a label of a hidden window is not visible whatever the setting says.
    g.show();
    EXPECT_FALSE(g.lbValorVenda->isVisible());
}

// Builds the screen by its registered name, as a caller that knows only the registry does, and
// checks that the arguments reach it.
TEST_F(LancamentoAcoes, TelaRegistradaComAComandaEOGarcomDaEntrada)
{
    // Answers the size and price choices, so that leaving the product field below does not wait
    // for a user.
    testsupport::SeletoresItemRoteirizados seletores;
    tables::registraTelas();
    insereVenda(410, QStringLiteral("C"), 7, 8);
    core::ArgumentosTela a;
    // The comanda's number as seen by the user. The screen finds sale 410 from it and from the
    // kind in texto.
    a.numero = 7;
    a.texto = QStringLiteral("C");
    a.extras.insert(QStringLiteral("id_garcom"), GARCOM);
    std::unique_ptr<QDialog> d(core::criaTela(QStringLiteral("TfrmControlemesalancamento"), a));
    // Only borrows the pointer; the unique_ptr keeps ownership and deletes the dialog.
    auto *f = qobject_cast<TfrmControlemesalancamento *>(d.get());
    ASSERT_TRUE(f);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Lançamento de produtos"));
    EXPECT_EQ(f->vendaSelecionada, 410);
    EXPECT_EQ(f->lblTipo->text(), QStringLiteral("COMANDA 7"));
    EXPECT_TRUE(f->lblNomeMesa->text().isEmpty()); // not said twice
    EXPECT_FALSE(f->edCodGarcom->isEnabled()); // the map took the waiter
    f->edCodProduto->setText(QStringLiteral("1"));
    // The waiter given on entry is looked at after a product has been looked up, when the line is
    // filled with the code and the name.
    f->edCodProdutoExit();
    EXPECT_EQ(f->edCodGarcom->text(), QStringLiteral("2"));
    EXPECT_EQ(f->lbNomeGarcom->text(), QStringLiteral("Pedro"));
}

// Compares the two ways out: the save action marks the items with 'S' in ite_011, and closing the
// window leaves them at 'N'.
TEST_F(LancamentoAcoes, SalvarEFecharMarcaParaAProducaoEFecha)
{
    TfrmControlemesalancamento f(nullptr, 1, QStringLiteral("M"));
    f.show();
    f.acSalvarFechar->trigger();
    EXPECT_EQ(linhas(QStringLiteral("select ite_011 from vendaitem")), QStringLiteral("S"));
    EXPECT_FALSE(f.isVisible());
    // Closed by its window button it sends nothing.
    db().execRaw(QStringLiteral("update vendaitem set ite_011 = 'N'"));
    TfrmControlemesalancamento g(nullptr, 1, QStringLiteral("M"));
    g.show();
    g.close();
    EXPECT_EQ(linhas(QStringLiteral("select ite_011 from vendaitem")), QStringLiteral("N"));
}

TEST_F(LancamentoAcoes, CancelarMesaComItensCancelaEFecha)
{
    TfrmControlemesalancamento f(nullptr, 1, QStringLiteral("M"));
    f.show();
    // Answers are given in the order the cancellation asks: the question, the supervisor's
    // password, then the reason.
    dialogos.answer(core::MsgResult::Yes);
    respondeSenha(dialogos, QStringLiteral("SARA"), QStringLiteral("sup")); // the operator lacks the right
    respondeJustificativa(dialogos, QStringLiteral("cliente desistiu"));
    f.acCancelaMesa->trigger();
    EXPECT_EQ(mensagens(dialogos),
              (QStringList{QStringLiteral("Deseja cancelar esta mesa?"), QStringLiteral("Venda cancelada com sucesso!")}));
    EXPECT_EQ(valor(QStringLiteral("select sit_001 from venda where ven_001 = 400")).toInt(), 2);
    EXPECT_FALSE(f.isVisible());
}

// The heading says the table once: "MESA 5", not "MESA 5 5 MESA 5"; a table's own name and the sale's title
// come after it when they add something.
TEST_F(LancamentoAcoes, OCabecalhoDizAMesaUmaVez)
{
    // The heading's visible texts of the entry opened on table 5.
    const auto cabecalho = [] {
        // Builds a new screen on each call, so that the second call reads the name and title
        // stored in between.
        TfrmControlemesalancamento f(nullptr, 5, QStringLiteral("M"));
        f.show();
        QStringList visiveis;
        // Listed in reading order. Hidden labels are skipped, so a label that repeats the table
        // would show up as extra text.
        for (QLabel *l : {f.lblTipo, f.lblNomeMesa, f.lblNumeroMesa})
            if (l->isVisible())
                visiveis << l->text();
        return visiveis.join(QLatin1Char(' '));
    };
    // 15 is the table's row id, mes_001; the number shown to the user, and passed to the screen
    // above, is 5.
    insereVenda(420, QStringLiteral("M"), 15, 8);
    EXPECT_EQ(cabecalho(), QStringLiteral("MESA 5"));
    db().execRaw(QStringLiteral("update mesa set mes_002 = 'VARANDA' where mes_001 = 15; "
                                "update venda set ven_027 = 'ANIVERSARIO' where ven_001 = 420"));
    EXPECT_EQ(cabecalho(), QStringLiteral("MESA 5 VARANDA ANIVERSARIO"));
}
