#pragma once
// TfrmControleDeliverySelecaoEntregador ("Delivery - Seleção de Entregador"): the courier who takes a delivery
// order; confirming puts the order in transit from now and may print the courier's receipt.
#include "core/uModelo.h"
#include "delivery/RegrasControleDelivery.h"

class QCheckBox;
class QTableWidget;

namespace delivery {

class TfrmControleDeliverySelecaoEntregador : public core::TfrmModelo {
    Q_OBJECT
public:
    TfrmControleDeliverySelecaoEntregador(QWidget *owner, int id_venda);

    int id_venda = 0;
    int Tag = 0; // 1 confirmed, 0 cancelled
    QList<Entregador> qrEntregadores;

    QTableWidget *grdEntregadores = nullptr;
    QCheckBox *ckImprimirRecibo = nullptr;
    QPushButton *btConfirma = nullptr, *btCancelar = nullptr;

    void btConfirmaClick();
    void btCancelarClick();
};

} // namespace delivery
