#pragma once
// Scripts the next password confirmation (TfrmConfirmacaoSenha): the login and password typed and "Confirma"
// pressed; when the dialog refuses them and stays open, "Cancelar".
#include "core/uConfirmacaoSenha.h"
#include "testsupport/ScriptedDialogs.h"

#include <QLineEdit>
#include <QPushButton>

namespace testsupport {

inline void respondeConfirmacao(ScriptedDialogs &dialogos, const QString &login, const QString &senha)
{
    dialogos.answerDialog([login, senha](QDialog *d) {
        auto *f = static_cast<core::TfrmConfirmacaoSenha *>(d);
        f->edUsuario->setText(login);
        f->edSenha->setText(senha);
        f->btConfirma->click();
        if (f->isVisible())
            f->btCancelar->click();
        return f->result();
    });
}

} // namespace testsupport
