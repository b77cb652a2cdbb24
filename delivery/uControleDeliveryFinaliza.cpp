/*
 * Shows a delivered order for final checking and closes it. abreVenda loads the sale into qrVenda
 * and mostraVenda copies it to the widgets, while the change and the amount to receive come from
 * frmFechamento, a closing form kept hidden except while payments are edited. btConfirmaClick then
 * follows one of two paths chosen by bGlbTemSAT, which has to be set before the dialog is shown
 * because showEvent reads it too. Tag becomes 1 just before accept() and 0 on cancel.
 */
#include "delivery/uControleDeliveryFinaliza.h"

#include "core/AppContext.h"
#include "core/Dialogs.h"
#include "core/Permissoes.h"
#include "core/Projeto.h"
#include "core/uMenu.h"
#include "delivery/RegrasControleDelivery.h"
#include "delivery/uControleDeliveryFechamento.h"

#include <QComboBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>

namespace delivery {

using core::Params;

namespace {

QString moeda(core::Currency v) { return QStringLiteral("R$ ") + v.toBr(2); }

} // namespace

// The steps depend on each other: montaTela creates the widgets that abreVenda fills, and
// mostraValores dereferences frmFechamento, so the closing form has to exist first. An Abort
// thrown on the way leaves the caller with no dialog object at all.
TfrmControleDeliveryFinaliza::TfrmControleDeliveryFinaliza(QWidget *owner, int venda) : TfrmModelo(owner), id_venda(venda)
{
    setWindowTitle(QStringLiteral("Controle Delivery - Finalizar"));
    if (core::TfrmMenu *menu = core::frmMenu())
        menu->carregaCaixaUsuario();
    core::VerificaCaixaAberto();
    if (id_venda < 1) {
        core::informacao(QStringLiteral("Não foi informada a venda!"));
        throw core::Abort();
    }
    montaTela();
    abreVenda();
    // The payments of the payment step, in the hidden closing form.
    frmFechamento = std::make_unique<TfrmControleDeliveryFechamento>(this, id_venda, false);
    frmFechamento->hide();
    mostraValores();
}

// Defined here, not in the header, because unique_ptr needs the complete closing form type to
// delete it and the header only forward-declares that class.
TfrmControleDeliveryFinaliza::~TfrmControleDeliveryFinaliza() = default;

void TfrmControleDeliveryFinaliza::montaTela()
{
    teclas()->enterComoTab = true;
    // The entry is the object name given to the notes box further down, so the two strings have to
    // stay equal.
    teclas()->ignoraEnter = {QStringLiteral("edObservacao")};
    auto *form = new QFormLayout(pnPrincipal);
    auto label = [this](const char *nome) {
        auto *l = new QLabel(pnPrincipal);
        l->setObjectName(QString::fromLatin1(nome));
        return l;
    };
    lbEntregador = label("lbEntregador");
    lbDataSaida = label("lbDataSaida");
    lbHoraSaida = label("lbHoraSaida");
    lbSubtotal = label("lbSubtotal");
    lbDesconto = label("lbDesconto");
    lbTroco = label("lbTroco");
    lbTotalReceber = label("lbTotalReceber");
    form->addRow(QStringLiteral("Entregador:"), lbEntregador);
    form->addRow(QStringLiteral("Data Saída:"), lbDataSaida);
    form->addRow(QStringLiteral("Hora Saída:"), lbHoraSaida);
    cbEntregador = new QComboBox(pnPrincipal);
    cbEntregador->setObjectName(QStringLiteral("cbEntregador"));
    // Each entry carries the courier's id as item data; findData and currentData work on that id,
    // so the order of the list does not matter.
    for (const Entregador &e : leEntregadores(core::conexao()))
        cbEntregador->addItem(e.nome, e.id);
    cbEntregador->installEventFilter(this);
    form->addRow(QStringLiteral("Alterar entregador:"), cbEntregador);
    edObservacao = new QPlainTextEdit(pnPrincipal);
    edObservacao->setObjectName(QStringLiteral("edObservacao"));
    form->addRow(QStringLiteral("Observações"), edObservacao);
    form->addRow(QStringLiteral("Subtotal:"), lbSubtotal);
    form->addRow(QStringLiteral("Desconto:"), lbDesconto);
    form->addRow(QStringLiteral("Troco:"), lbTroco);
    form->addRow(QStringLiteral("Total a Receber:"), lbTotalReceber);
    btConfirma = novoBotao("btConfirma", QStringLiteral("Confirma"));
    btCancelar = novoBotao("btCancelar", QStringLiteral("Cancelar"));
    btAlterarPagamento = novoBotao("btAlterarPagamento", QStringLiteral("Alterar forma de pagamento"));
    core::conecta(btConfirma, this, &TfrmControleDeliveryFinaliza::btConfirmaClick);
    core::conecta(btCancelar, this, &TfrmControleDeliveryFinaliza::btCancelarClick);
    core::conecta(btAlterarPagamento, this, &TfrmControleDeliveryFinaliza::btAlterarPagamentoClick);
    // Delete clears the courier box.
    teclas()->antes = [this](QWidget *alvo, QKeyEvent *ev) {
        if (alvo == cbEntregador && ev->type() == QEvent::KeyPress && ev->key() == Qt::Key_Delete) {
            // Index -1 is the "no courier" state: entregadorSelecionado then returns 0 and
            // btConfirmaClick sends an empty name.
            cbEntregador->setCurrentIndex(-1);
            return true;
        }
        return false;
    };
    resize(460, 480);
}

// Reads the sale by its number and the current iEmp together, so a number that exists only under
// another emp_001 ends like a missing sale. The left join keeps a sale that has no courier yet,
// and coalesce turns null amounts into 0.00 and a null courier into 0.
void TfrmControleDeliveryFinaliza::abreVenda()
{
    const core::Result r = core::conexao().exec(
        QStringLiteral("select v.ven_001, v.emp_001, v.cli_001, coalesce(v.ven_007, 0.00) as desconto, coalesce(v.ven_008, 0.00) as acrescimo, "
                       "coalesce(v.ven_009, 0.00) as total_venda, v.sit_001, v.ven_027, coalesce(v.id_entregador, 0) as id_entregador, "
                       "u.usu_002 as nome_entregador, v.data_saida, v.data_entrega, v.b_taxa_entrega from venda v "
                       "left join usuarios u on u.usu_001 = v.id_entregador where v.ven_001 = :v and v.emp_001 = :e"),
        Params{{QStringLiteral("v"), id_venda}, {QStringLiteral("e"), core::RecProj().iEmp}});
    if (r.isEmpty()) {
        core::informacao(QStringLiteral("Não foi informada a venda!"));
        throw core::Abort();
    }
    qrVenda = {};
    // Fields are read by position, 0 to 12 in the order of the select list; a column added in the
    // middle of the query shifts every index after it.
    qrVenda.ven_001 = r.field(0, 0).asInt();
    qrVenda.emp_001 = r.field(0, 1).asInt();
    qrVenda.id_cliente = r.field(0, 2).asInt();
    qrVenda.desconto = r.field(0, 3).asCurrency();
    qrVenda.acrescimo = r.field(0, 4).asCurrency();
    qrVenda.total_venda = r.field(0, 5).asCurrency();
    qrVenda.sit_001 = r.field(0, 6).asInt();
    qrVenda.observacao = r.field(0, 7).asString();
    qrVenda.id_entregador = r.field(0, 8).asInt();
    qrVenda.nome_entregador = r.field(0, 9).asString();
    qrVenda.data_saida = r.field(0, 10).asDateTime();
    qrVenda.data_entrega = r.field(0, 11).asDateTime();
    qrVenda.b_taxa_entrega = r.field(0, 12).asBool();
    mostraVenda();
}

// Besides the labels this overwrites the notes and the courier box with the stored values, so a
// caller that wants to keep the user's input must save it first.
void TfrmControleDeliveryFinaliza::mostraVenda()
{
    lbEntregador->setText(qrVenda.nome_entregador);
    lbDataSaida->setText(qrVenda.data_saida.isValid() ? qrVenda.data_saida.toString(QStringLiteral("dd/MM/yyyy")) : QString());
    lbHoraSaida->setText(qrVenda.data_saida.isValid() ? qrVenda.data_saida.toString(QStringLiteral("HH:mm")) : QString());
    lbSubtotal->setText(moeda(qrVenda.subtotal_venda()));
    lbDesconto->setText(moeda(qrVenda.desconto));
    edObservacao->setPlainText(qrVenda.observacao);
    // findData gives -1 when the sale's courier is not in the list, which leaves the box empty
    // instead of showing somebody else.
    cbEntregador->setCurrentIndex(cbEntregador->findData(qrVenda.id_entregador));
}

// Needs a live frmFechamento and shows the figures it holds at that moment, so it has to run again
// whenever that form is replaced.
void TfrmControleDeliveryFinaliza::mostraValores()
{
    lbTroco->setText(moeda(frmFechamento->cdsVenda.valor_troco));
    lbTotalReceber->setText(moeda(frmFechamento->cdsVenda.total_pago));
}

int TfrmControleDeliveryFinaliza::entregadorSelecionado() const
{
    return cbEntregador->currentIndex() < 0 ? 0 : cbEntregador->currentData().toInt();
}

void TfrmControleDeliveryFinaliza::showEvent(QShowEvent *ev)
{
    TfrmModelo::showEvent(ev);
    // Decided here and not in the constructor, because bGlbTemSAT is still false while the object
    // is being built and is set from outside afterwards.
    btAlterarPagamento->setEnabled(!bGlbTemSAT);
}

void TfrmControleDeliveryFinaliza::btAlterarPagamentoClick()
{
    if (bGlbTemSAT)
        return;
    // The notes typed so far stay in the box; the payments are changed in the closing form.
    frmFechamento->Tag = 0;
    // The outcome of the payment dialog is not examined: whether the user saved or gave up, the
    // form is rebuilt from what is stored.
    core::dialogs().exec(frmFechamento.get());
    frmFechamento->hide();
    // The closing form reads the stored payments again when it is created: a fresh one shows what was saved.
    frmFechamento = std::make_unique<TfrmControleDeliveryFechamento>(this, id_venda, false);
    frmFechamento->hide();
    mostraValores();
    // Both values are taken before abreVenda, since mostraVenda resets them. With courier 3 stored
    // and 7 just chosen, the reload puts the box back on 3 and the last line returns it to 7.
    const QString notas = edObservacao->toPlainText();
    const int entregador = entregadorSelecionado();
    abreVenda();
    edObservacao->setPlainText(notas);
    cbEntregador->setCurrentIndex(cbEntregador->findData(entregador));
}

void TfrmControleDeliveryFinaliza::btConfirmaClick()
{
    const int entregador = entregadorSelecionado();
    // A courier is demanded only for a sale with b_taxa_entrega; any other sale may go on with 0.
    if (entregador == 0 && qrVenda.b_taxa_entrega) {
        core::informacao(QStringLiteral("Não foi informado o entregador!"));
        cbEntregador->setFocus();
        return;
    }
    if (!core::pergunta(QStringLiteral("Confirmar a finalização da venda?"), QStringLiteral("Atenção")))
        return;
    core::Connection &c = core::conexao();
    const int emp = core::RecProj().iEmp;
    if (bGlbTemSAT) {
        // The coupon exists already: the status and the delivery record together.
        c.transaction([&] {
            fechaVendaComCupom(c, emp, id_venda);
            registraEntrega(c, emp, id_venda, edObservacao->toPlainText(), entregador);
        });
        Tag = 1;
        accept();
        return;
    }
    // The full closing; a refusal or failure there keeps this dialog open.
    frmFechamento->venda_concluida = true;
    frmFechamento->id_entregador = entregador;
    frmFechamento->nome_entregador = cbEntregador->currentIndex() < 0 ? QString() : cbEntregador->currentText();
    // Cleared before the click so that a 1 left by an earlier attempt cannot pass for success in
    // the test below.
    frmFechamento->Tag = 0;
    // The hidden form's own button is pressed in code, so its normal closing routine runs with the
    // courier set above. click() does nothing on a disabled button; Tag then stays 0 and the
    // method returns.
    frmFechamento->btConfirma->click();
    // Two proofs are required: the form must report Tag 1 and the status read back from the
    // database must be Fechada. The delivery is recorded only after both hold.
    if (frmFechamento->Tag != 1 || situacaoVenda(c, emp, id_venda) != situacao_delivery::Fechada)
        return;
    registraEntrega(c, emp, id_venda, edObservacao->toPlainText(), entregador);
    Tag = 1;
    accept();
}

void TfrmControleDeliveryFinaliza::btCancelarClick()
{
    Tag = 0;
    reject();
}

} // namespace delivery
