/*
 * Creates a numbered run of tables from a name and a first and last number, and deletes the
 * company's tables on request. The dialog is either idle or editing, and estado() sets the fields
 * and buttons for each. Novo starts editing; Salvar passes the values to criaMesas and, on
 * success, goes through the cancel handler to clear the form and return to idle. A successful save
 * also sets m_salvo, which Excluir needs to be enabled.
 */
#include "tables/uDetalhemesa.h"

#include "core/AppContext.h"
#include "core/Database.h"
#include "core/Projeto.h"
#include "tables/CadastroMesa.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QSpinBox>

namespace tables {

using namespace core;

TfrmDetalhemesa::TfrmDetalhemesa(QWidget *owner) : TfrmModelo(owner)
{
    setWindowTitle(QStringLiteral("CADASTRO DE MESAS"));
    auto *form = new QFormLayout(pnPrincipal);
    edNome = new QLineEdit(pnPrincipal);
    edNome->setObjectName(QStringLiteral("edNome"));
    edNome->setMaxLength(30);
    edInicial = new QSpinBox(pnPrincipal);
    edInicial->setObjectName(QStringLiteral("edInicial"));
    edFinal = new QSpinBox(pnPrincipal);
    edFinal->setObjectName(QStringLiteral("edFinal"));
    // A spin box stops at 99 by default, so a table number such as 150 needs the wider range.
    for (QSpinBox *s : {edInicial, edFinal})
        s->setRange(0, 99999);
    form->addRow(QStringLiteral("Nome da mesa"), edNome);
    form->addRow(QStringLiteral("Número da inicial"), edInicial);
    form->addRow(QStringLiteral("Número da final"), edFinal);

    btNovo = novoBotao("btNovo", QStringLiteral("Novo"));
    btSalvar = novoBotao("btSalvar", QStringLiteral("Salvar"));
    btExcluir = novoBotao("btExcluir", QStringLiteral("Excluir"));
    btCancelar = novoBotao("btCancelar", QStringLiteral("Cancelar"));
    conecta(btNovo, this, &TfrmDetalhemesa::btNovoClick);
    conecta(btSalvar, this, &TfrmDetalhemesa::btSalvarClick);
    conecta(btExcluir, this, &TfrmDetalhemesa::btExcluirClick);
    conecta(btCancelar, this, &TfrmDetalhemesa::btCancelarClick);
    teclas()->enterComoTab = true;
    // This comes last because estado() touches the fields and all four buttons, which must exist
    // by then.
    estado(false);
}

void TfrmDetalhemesa::estado(bool editando)
{
    for (QWidget *w : std::initializer_list<QWidget *>{edNome, edInicial, edFinal, btSalvar, btCancelar})
        w->setEnabled(editando);
    btNovo->setEnabled(!editando);
    btExcluir->setEnabled(!editando && m_salvo);
}

void TfrmDetalhemesa::btNovoClick()
{
    estado(true);
    edNome->setFocus();
}

void TfrmDetalhemesa::btSalvarClick()
{
    const auto recusa = criaMesas(conexao(), RecProj().iEmp, RecProj().iUsuario, edNome->text(), edInicial->value(),
                                  edFinal->value());
    // On a refusal the dialog stays in editing with the typed values, and focus goes to the field
    // at fault: the name or the first number.
    if (recusa) {
        aviso(recusa->texto, QStringLiteral("ALERTA"));
        (recusa->noNome ? static_cast<QWidget *>(edNome) : edInicial)->setFocus();
        return;
    }
    informacao(QStringLiteral("MESAS CADASTRADAS COM SUCESSO!"), QStringLiteral("ALERTA"));
    // The flag must be set before the cancel handler runs, since estado() reads it there to enable
    // Excluir.
    m_salvo = true;
    btCancelarClick();
}

void TfrmDetalhemesa::btExcluirClick()
{
    MessageRequest req;
    req.text = QStringLiteral("DESEJA REALMENTE EXCLUIR TODAS AS MESAS ?");
    req.title = QStringLiteral("ALERTA");
    req.icon = MsgIcon::Warning;
    req.buttons = MsgButtons::YesNo;
    // No is the default button, and an answer other than Yes deletes nothing.
    req.defaultButton = MsgResult::No;
    if (dialogs().message(req, this) != MsgResult::Yes)
        return;
    excluiMesas(conexao(), RecProj().iEmp);
    informacao(QStringLiteral("MESAS EXCLUIDAS COM SUCESSO"), QStringLiteral("ALERTA"));
    accept();
}

void TfrmDetalhemesa::btCancelarClick()
{
    edNome->clear();
    edInicial->setValue(0);
    edFinal->setValue(0);
    estado(false);
}

} // namespace tables
