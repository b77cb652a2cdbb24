#pragma once
// TfrmGrupoIfood ("Grupo Ifood"): the shop's names for its product groups on iFood and the platform's id of each.
#include "core/uModeloCadastroSimples.h"

class QLineEdit;

namespace delivery {

class TfrmGrupoIfood : public core::TfrmModeloCadastroSimples {
    Q_OBJECT
public:
    // codigo 0 starts on a new group. The table has no status column: a refused delete is only reported.
    TfrmGrupoIfood(QWidget *owner, int codigo = 0);
    QLineEdit *edCodigo, *edGrupo, *edGroupId;
};

} // namespace delivery
