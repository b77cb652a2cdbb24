#include "counter/Telas.h"

#include "core/RegistroTelas.h"
#include "counter/uOrcamento.h"

namespace counter {

void registraTelas()
{
    // The ribbon's "ORÇAMENTO" entry: the quote id in numero (0 for none).
    core::registraTela(QStringLiteral("TfrmOrcamento"),
                       [](const core::ArgumentosTela &a) -> QDialog * { return new TfrmOrcamento(a.owner, a.numero); });
}

} // namespace counter
