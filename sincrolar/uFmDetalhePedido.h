#pragma once
// The order view: one app order as the app sends it, with its items, their optionals and the totals.
#include "platform/ClienteLumerio.h"

#include <QDialog>

class QLabel;
class QTreeWidget;
class QPushButton;

namespace sincrolar {

// "2024-10-10T14:20:05" -> "10/10/2024 14:20:05" (no time-zone conversion; a shorter text gives shorter pieces).
QString UTCtoDateBR(const QString &texto);
// "R$ 1.234,50"
QString FormataReais(const platform::Currency &valor);

class TFmDetalhePedido : public QDialog {
    Q_OBJECT
public:
    explicit TFmDetalhePedido(platform::ClienteLumerio &api, QWidget *parent = nullptr);

    // Fetches the order and fills the window; a failed fetch is shown and the window keeps what it held.
    void carrega(qint64 pedido);
    // carrega, then the window modally.
    void mostra(qint64 pedido);

    QLabel *lblPedido, *lblCliente, *lblEndereco, *lblData, *lblStatus;
    QTreeWidget *cxGridVendaItem;
    QLabel *lblSubtotal, *lblEntrega, *lblTotal;
    QPushButton *Button1, *Button2;

private:
    platform::ClienteLumerio &m_api;
};

} // namespace sincrolar
