#include "delivery/Telas.h"

#include "core/RegistroTelas.h"
#include "delivery/uControleDelivery.h"
#include "delivery/uControleDeliveryFechamento.h"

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
}

} // namespace delivery
