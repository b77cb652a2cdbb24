#include "delivery/Telas.h"

#include "core/RegistroTelas.h"
#include "delivery/uControleDelivery.h"
#include "delivery/uControleDeliveryFechamento.h"
#include "delivery/uGrupoIfood.h"
#include "delivery/uifoodPedidos.h"

namespace delivery {

void registraTelas()
{
    // The payment step of a delivery order: the sale id in numero.
    core::registraTela(QStringLiteral("TfrmControleDeliveryFechamento"), [](const core::ArgumentosTela &a) -> QDialog * {
        return new TfrmControleDeliveryFechamento(a.owner, a.numero, false);
    });
    // The delivery desk (the ribbon's "DELIVERY", the table maps and the counter).
    core::registraTela(QStringLiteral("TfrmControleDelivery"),
                       [](const core::ArgumentosTela &a) -> QDialog * { return new TfrmControleDelivery(a.owner); });
    // The iFood groups register (the product form's "Grupo"): numero the group, 0 for a new one.
    core::registraTela(QStringLiteral("TfrmGrupoIfood"), [](const core::ArgumentosTela &a) -> QDialog * {
        return new TfrmGrupoIfood(a.owner, a.numero);
    });
    // The iFood orders screen (the desk's "Consultar IFOOD"), on the program's service.
    core::registraTela(QStringLiteral("TfrmifoodPedidos"), [](const core::ArgumentosTela &a) -> QDialog * {
        return new TfrmifoodPedidos(a.owner);
    });
}

} // namespace delivery
