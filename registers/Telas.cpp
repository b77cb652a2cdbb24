#include "registers/Telas.h"

#include "core/RegistroTelas.h"
#include "registers/uUnidade.h"
#include "registers/uBairro.h"
#include "registers/uCidade.h"
#include "registers/uCliente.h"
#include "registers/uConvenio.h"

namespace registers {

void registraTelas()
{
    core::registraTela(QStringLiteral("TfrmConsUnidade"),
                       [](const core::ArgumentosTela &a) -> QDialog * { return new TfrmConsUnidade(a.owner); });
    core::registraTela(QStringLiteral("TfrmConsBairro"), [](const core::ArgumentosTela &a) -> QDialog * {
        return new TfrmConsBairro(a.owner, listaBairro(a.lista));
    });
    core::registraTela(QStringLiteral("TfrmDetalheBairro"),
                       [](const core::ArgumentosTela &a) -> QDialog * { return new TfrmDetalheBairro(a.owner, a.numero); });
    core::registraTela(QStringLiteral("TfrmConsCidade"), [](const core::ArgumentosTela &a) -> QDialog * {
        return new TfrmConsCidade(a.owner, listaCidade(a.lista));
    });
    core::registraTela(QStringLiteral("TFrmConsConvenios"), [](const core::ArgumentosTela &a) -> QDialog * {
        return new TFrmConsConvenios(a.owner, listaConvenio(a.lista));
    });
    core::registraTela(QStringLiteral("TfrmConsCliente"), [](const core::ArgumentosTela &a) -> QDialog * {
        return new TfrmConsCliente(a.owner, listaCliente(a.lista));
    });
    // Opened by the delivery desk, the counter, quotes and the outgoing invoices: the customer in `numero`
    // (0: a new one), presets cli_012 and cli_002 in `extras`; the saved code is the dialog's `cli_001` property.
    core::registraTela(QStringLiteral("TfrmDetalheCliente"), [](const core::ArgumentosTela &a) -> QDialog * {
        auto *f = new TfrmDetalheCliente(a.owner, a.numero);
        for (const char *coluna : {"cli_012", "cli_002"})
            if (a.extras.contains(QLatin1String(coluna)))
                f->definePreset(QLatin1String(coluna), a.extras.value(QLatin1String(coluna)));
        return f;
    });
}

} // namespace registers
