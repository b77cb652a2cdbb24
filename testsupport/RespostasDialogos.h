#pragma once
// Scripted answers of the program's common dialogs, for the screen tests.
#include "core/uConfirmacaoSenha.h"
#include "testsupport/ScriptedDialogs.h"

#include <QLineEdit>
#include <QPushButton>

namespace testsupport {

// The password confirmation answered with the login and password; a confirmation it refuses is then cancelled.
inline void respondeConfirmacaoSenha(ScriptedDialogs &d, const QString &login, const QString &senha)
{
    d.answerDialog([login, senha](QDialog *dlg) {
        auto *f = static_cast<core::TfrmConfirmacaoSenha *>(dlg);
        f->edUsuario->setText(login);
        f->edSenha->setText(senha);
        f->btConfirma->click();
        if (f->isVisible())
            f->btCancelar->click();
        return f->result();
    });
}

} // namespace testsupport
