/*
 * Ties the name TfrmConfiguracao to a factory that builds a new settings dialog from the caller's
 * arguments on demand.
 */
#include "settings_print/Telas.h"

#include "core/RegistroTelas.h"
#include "settings_print/uConfiguracao.h"

namespace settings_print {

void registraTelas()
{
    core::registraTela(QStringLiteral("TfrmConfiguracao"), [](const core::ArgumentosTela &a) -> QDialog * {
        return new TfrmConfiguracao(a.owner, a.numero, a);
    });
}

} // namespace settings_print
