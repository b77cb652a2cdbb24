#pragma once
// The rules of the touch counter: the typed code (scale label by the width settings, quantity*code), the
// plain item with the optionals chosen for it, the fractional item with each flavour's optionals, and the
// removal of an item or of its whole fraction group. Each write is one transaction.
#include "counter/VendaBalcao.h"
#include "platform/DAZuInStore.h"
#include "tables/SeletoresItem.h"

#include <QString>
#include <QVector>

namespace core {
class Connection;
}

namespace counter {

// A code typed or scanned on the touch counter (ValidaInsercaoProduto): a scale label of the width rule
// (code and weight, inserted at once), else quantity*code, else the whole text with quantity 1. A quantity
// that does not read as a number throws CodigoRecusado naming "Quantidade" (quantidadeDoCodigo). The label's quantity for the
// product found is quantidadeEtiquetaPDV's.
CodigoLido leCodigoTouch(const QString &texto, const platform::RegraEtiquetaLargura &regra);

// One optional chosen for the next item.
struct OpcionalTouch {
    int id_opcional = 0;
    core::Currency valor;
};

// A plain item (no promotion): ite_004 = quantity x unit price, ite_005 = that plus quantity x the optionals'
// total; the optionals' rows under the new item number. Checks first (throws ItemRecusado, nothing written).
int insereItemTouch(core::Connection &c, const core::Sessao &s, const ItemVenda &i, const QVector<OpcionalTouch> &opcionais);

// A fractional item of the touch composer: every flavour checked, then the rows under consecutive numbers and
// the sale's next fraction group, each flavour's optionals under its row; ite_004 = the flavour's share and
// ite_005 = the share plus its optionals. The minimum-stock warning of each flavour after the commit. The item
// numbers; throws ItemRecusado (nothing written).
QList<int> insereFracionadoTouch(core::Connection &c, const core::Sessao &s, int id_venda,
                                 const QVector<tables::ItemFracionado> &sabores,
                                 const QVector<tables::OpcionalFracionado> &opcionais,
                                 const std::function<void(int, const QString &, core::Quantity)> &avisoEstoque = {});

// Cancels the item, or every active row of its fraction group, for the user; the observation becomes
// "Cancelamento item  - Balcão Touch". The number of rows cancelled.
int cancelaItemTouch(core::Connection &c, const core::Sessao &s, int id_venda, int ite_001, int id_usuario);
// The item's fraction group (0 for none).
int grupoDoItem(core::Connection &c, int id_empresa, int id_venda, int ite_001);

} // namespace counter
