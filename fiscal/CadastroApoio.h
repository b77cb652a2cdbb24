#pragma once
// Pieces shared by the fiscal tables' edit forms.
#include "core/uModeloCadastroSimples.h"

namespace fiscal {

// Asks "Confirma a exclusão do registro? Esta ação não pode ser desfeita." and deletes the shown row;
// a database error is shown with `textoErro` when one is given, and goes on to the caller otherwise.
void ExcluiRegistro(core::TfrmModeloCadastroSimples &form, const QString &textoErro = {});

} // namespace fiscal
