/*
 * Asks for the connection data and leaves it in the public edits for the caller to read once the
 * dialog is accepted; nothing is saved or connected here. Both tool bar actions go through
 * conecta, so their handlers run guarded and end the dialog with accept or reject.
 */
#include "core/uServidor.h"

#include "core/Dialogs.h"
#include "core/uPadrao.h"

#include <QAction>
#include <QFormLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QToolBar>
#include <QVBoxLayout>

namespace core {

TfrmServidor::TfrmServidor(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmServidor"));
    setWindowTitle(QStringLiteral("Informe o Servidor"));
    auto *layout = new QVBoxLayout(this);
    auto *barra = new QToolBar(this);
    barra->setObjectName(QStringLiteral("tbAcoes"));
    barra->setToolButtonStyle(Qt::ToolButtonTextOnly);
    acConfirmar = barra->addAction(QStringLiteral("Confirmar"));
    acConfirmar->setObjectName(QStringLiteral("acConfirmar"));
    acCancelar = barra->addAction(QStringLiteral("Cancelar"));
    acCancelar->setObjectName(QStringLiteral("acCancelar"));
    layout->addWidget(barra);

    auto *form = new QFormLayout;
    // Creates an edit, limits its length and adds it as the next row, so the order of the calls
    // below is the order on screen.
    auto edit = [this, form](const char *nome, const QString &rotulo, int max) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(nome));
        e->setMaxLength(max);
        form->addRow(rotulo, e);
        return e;
    };
    edServidor = edit("edServidor", QStringLiteral("Servidor"), 256);
    edPorta = edit("edPorta", QStringLiteral("Porta"), 10);
    // Only a hint: a port left blank reads as empty text, not as 5432.
    edPorta->setPlaceholderText(QStringLiteral("5432"));
    edDatabase = edit("edDatabase", QStringLiteral("Banco de Dados"), 20);
    edUser = edit("edUser", QStringLiteral("Usuário"), 20);
    edPass = edit("edPass", QStringLiteral("Senha"), 20);
    edPass->setEchoMode(QLineEdit::Password);
    edPass->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 124; }"));
    layout->addLayout(form);

    conecta(acConfirmar, this, &TfrmServidor::acConfirmarExecute);
    conecta(acCancelar, this, &TfrmServidor::acCancelarExecute);
}

void TfrmServidor::acConfirmarExecute()
{
    // Spaces alone count as empty, but the text itself is not trimmed. The other fields are
    // accepted as typed, even blank.
    if (edServidor->text().trimmed().isEmpty()) {
        informacao(QStringLiteral("É necessário informar um Servidor."), QStringLiteral("Atenção"));
        edServidor->setFocus();
        return;
    }
    accept();
}

void TfrmServidor::acCancelarExecute()
{
    reject();
}

} // namespace core
