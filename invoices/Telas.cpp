#include "invoices/Telas.h"

#include "core/RegistroTelas.h"
#include "invoices/uFmSped.h"

namespace invoices {

void registraTelas()
{
    core::registraTela(QStringLiteral("TFMsped"),
                       [](const core::ArgumentosTela &a) -> QDialog * { return new TFMsped(a.owner); });
}

} // namespace invoices
