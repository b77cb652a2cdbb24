#pragma once
// TfrmControleDeliveryVendaAnterior ("Vendas anteriores"): the items of the customer's earlier delivery orders,
// grouped by order, newest first, each with a check box. "Confirma" splits the marked rows into plain items and
// parts of fractional items; the editor copies them.
#include "core/uModelo.h"
#include "delivery/RegrasDetalheVenda.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace delivery {

class TfrmControleDeliveryVendaAnterior : public core::TfrmModelo {
    Q_OBJECT
public:
    // No earlier items: "Não existem vendas anteriores para este cliente!" and core::Abort.
    TfrmControleDeliveryVendaAnterior(QWidget *owner, int id_venda_atual, int id_cliente);

    int Tag = 0;
    QVector<ItemVenda> ItensSelecionados;
    QVector<ItemVenda> ItensSelecionadosFracionados;
    QList<ItemVendaAnterior> qrVendasCliente;

    QTreeWidget *grdVendas = nullptr;
    QPushButton *btConfirma = nullptr, *btCancelar = nullptr;

    // Marks (or unmarks) the row of a source item.
    void marca(int id_venda, int nro_item, bool marcado = true);
    void btConfirmaClick();
    void btCancelarClick();

private:
    QList<QTreeWidgetItem *> linhas() const;
};

} // namespace delivery
