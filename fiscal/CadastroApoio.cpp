/*
 * Deletes the row an edit form shows, after a confirmation, then brings the form's buttons up to
 * date.
 */
#include "fiscal/CadastroApoio.h"

#include "core/Database.h"
#include "core/Dialogs.h"

namespace fiscal {

using namespace core;

void ExcluiRegistro(TfrmModeloCadastroSimples &f, const QString &textoErro)
{
    if (!f.btExcluir->isEnabled())
        return;
    if (dialogs().message({QStringLiteral("Confirma a exclusão do registro? Esta ação não pode ser desfeita."),
                           QStringLiteral("Atenção"), MsgIcon::Question, MsgButtons::YesNo, MsgResult::Yes},
                          &f)
        != MsgResult::Yes)
        return;
    try {
        f.qrCadastro.remove();
        f.qrCadastro.close();
    } catch (const DbError &) {
        // Without a text the exception leaves from here, so ValidaBotoes below does not run; with
        // one, the error is shown and the buttons are still refreshed.
        if (textoErro.isEmpty())
            throw;
        erro(textoErro, QStringLiteral("Atenção"));
    }
    f.ValidaBotoes();
}

} // namespace fiscal
