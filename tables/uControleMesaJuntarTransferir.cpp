/*
 * Moves a sale from its table to one picked from a combo of free tables. Construction checks the
 * user's right, shows the current table and fills the combo from m_candidatas, whose order the
 * combo index follows. Saving confirms the choice and calls moveVenda; if the move is refused, the
 * list is loaded again and the dialog stays open. On success id_mesa_destino and Tag tell the
 * caller the result.
 */
#include "tables/uControleMesaJuntarTransferir.h"

#include "core/AppContext.h"
#include "core/Database.h"
#include "core/Dialogs.h"
#include "core/Permissoes.h"
#include "core/Projeto.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace tables {

using namespace core;

TfrmControleMesaJuntarTransferir::TfrmControleMesaJuntarTransferir(QWidget *owner, int id_venda, int nro_mesa,
                                                                   int id_usuario_tranferencia)
    : TfrmModelo(owner), m_idVenda(id_venda), m_nroMesa(nro_mesa)
{
    const int usuario = id_usuario_tranferencia != 0 ? id_usuario_tranferencia : RecProj().iUsuario;
    // The right is checked before any widget is built, so a refused user ends in Abort and no
    // dialog comes into being.
    if (!TemPermissao(conexao(), Permissao("b_transferencia_mesa"), usuario)) {
        aviso(QStringLiteral("Acesso negado para o usuário %1!").arg(RecProj().sUsuario));
        throw Abort();
    }
    setWindowTitle(QStringLiteral("Controle de mesa - Mover"));
    setWindowFlags(windowFlags() & ~Qt::WindowCloseButtonHint);
    auto *v = new QVBoxLayout(pnPrincipal);
    auto *origem = new QGroupBox(QStringLiteral("Mesa de origem"), pnPrincipal);
    lbOrigem = new QLabel(origem);
    (new QVBoxLayout(origem))->addWidget(lbOrigem);
    auto *destino = new QGroupBox(QStringLiteral("Mesa destino"), pnPrincipal);
    auto *fd = new QFormLayout(destino);
    DBLookupComboBox1 = new QComboBox(destino);
    DBLookupComboBox1->setObjectName(QStringLiteral("DBLookupComboBox1"));
    lbDestino = new QLabel(destino);
    fd->addRow(QStringLiteral("Mesa"), DBLookupComboBox1);
    fd->addRow(lbDestino);
    v->addWidget(origem);
    v->addWidget(destino);
    btSalvar = novoBotao("btSalvar", QStringLiteral("Salvar"));
    btCancelar = novoBotao("btCancelar", QStringLiteral("Cancelar"));
    conecta(btSalvar, this, &TfrmControleMesaJuntarTransferir::btSalvarClick);
    conecta(btCancelar, this, &TfrmControleMesaJuntarTransferir::btCancelarClick);
    teclas()->enterComoTab = true;

    // When no row is found for the sale, the origin label just stays empty and construction goes
    // on.
    if (const auto atual = lerMesaDaVenda(conexao(), RecProj().iEmp, id_venda))
        lbOrigem->setText(QStringLiteral("%1 - %2 - R$ %3")
                              .arg(atual->nro_mesa)
                              .arg(atual->desc_status, atual->valor_venda.toBr(2)));
    carregaCandidatas();
    connect(DBLookupComboBox1, &QComboBox::currentIndexChanged, this, [this] { escolhaMudou(); });
}

// Runs at construction and again after a refused move. It always ends with nothing chosen, so the
// user has to pick a table anew.
void TfrmControleMesaJuntarTransferir::carregaCandidatas()
{
    m_candidatas = mesasLivres(conexao(), RecProj().iEmp, m_nroMesa);
    // clear() and the first addItem() change the current index by themselves; blocking the signals
    // keeps escolhaMudou from running on a half-filled combo. It is called once by hand at the end
    // instead.
    const QSignalBlocker bloqueio(DBLookupComboBox1);
    DBLookupComboBox1->clear();
    for (const MesaMover &m : m_candidatas)
        DBLookupComboBox1->addItem(m.descricao_mesa, m.id_mesa);
    // A combo without placeholder text selects its first entry when filled, so the index is put
    // back to -1 to avoid a preselected destination.
    DBLookupComboBox1->setCurrentIndex(-1);
    escolhaMudou();
}

// Keeps Salvar and the destination label in step with the combo: index -1 disables the button and
// empties the label, any other index is looked up in m_candidatas.
void TfrmControleMesaJuntarTransferir::escolhaMudou()
{
    const int i = DBLookupComboBox1->currentIndex();
    btSalvar->setEnabled(i >= 0);
    lbDestino->setText(i >= 0 ? QStringLiteral("%1 - R$ %2").arg(m_candidatas[i].desc_status, m_candidatas[i].valor_venda.toBr(2))
                              : QString());
}

void TfrmControleMesaJuntarTransferir::showEvent(QShowEvent *ev)
{
    TfrmModelo::showEvent(ev);
    // A dialog can receive several show events; the empty-list message and the initial focus
    // belong to the first one only.
    if (m_mostrado)
        return;
    m_mostrado = true;
    if (m_candidatas.isEmpty()) {
        informacao(QStringLiteral("Não existem mesas disponíveis para esta ação!"));
        Tag = 0;
        // The zero timer defers reject() until control is back in the event loop, so the dialog is
        // not closed from inside its own show event.
        QTimer::singleShot(0, this, &QDialog::reject);
        return;
    }
    DBLookupComboBox1->setFocus();
}

void TfrmControleMesaJuntarTransferir::btSalvarClick()
{
    const int i = DBLookupComboBox1->currentIndex();
    if (i < 0) {
        informacao(QStringLiteral("Selecione a mesa de destino!"));
        return;
    }
    const MesaMover escolhida = m_candidatas[i];
    if (!pergunta(QStringLiteral("Deseja mesmo transferir a venda da mesa %1 para a mesa %2?").arg(m_nroMesa).arg(escolhida.nro_mesa),
                  QStringLiteral("Atenção")))
        return;
    // A false result means the table could not be taken, for instance because it was occupied
    // after the list was read. Reloading drops stale entries, and id_mesa_destino is still
    // untouched at this point.
    if (!moveVenda(conexao(), RecProj().iEmp, m_idVenda, escolhida.id_mesa)) {
        informacao(QStringLiteral("A mesa %1 não está mais disponível. Escolha outra mesa.").arg(escolhida.nro_mesa));
        carregaCandidatas();
        return;
    }
    id_mesa_destino = escolhida.id_mesa;
    informacao(QStringLiteral("Venda transferida com sucesso!"));
    Tag = 1;
    accept();
}

void TfrmControleMesaJuntarTransferir::btCancelarClick()
{
    Tag = 0;
    reject();
}

} // namespace tables
