#include "registers/Telas.h"

#include "core/RegistroTelas.h"
#include "registers/uUnidade.h"

namespace registers {

void registraTelas()
{
    core::registraTela(QStringLiteral("TfrmConsUnidade"),
                       [](const core::ArgumentosTela &a) -> QDialog * { return new TfrmConsUnidade(a.owner); });
}

} // namespace registers
