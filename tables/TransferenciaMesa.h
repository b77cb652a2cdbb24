#pragma once
// Moving a sale to another table, joining sales and transferring items between sales: the lists the
// dialogs show and the writes, each one transaction.
#include "core/Currency.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

namespace core {
class Connection;
}

namespace tables {

// ---- moving a sale ----

struct MesaMover {
    int id_mesa = 0, id_venda = 0, nro_mesa = 0;
    QString descricao_mesa;
    core::Currency valor_venda;
    int status = 0;
    int cod_venda = -1;
    QString desc_status; // "LIVRE" for status 4, else the status's name
};
// The table of the sale (company's), with its status and value.
std::optional<MesaMover> lerMesaDaVenda(core::Connection &c, int id_empresa, int id_venda);
// The free active tables of the company other than `nro_mesa`, by number: no sale in status 8 or 21 holds
// them and they are not reserved.
QList<MesaMover> mesasLivres(core::Connection &c, int id_empresa, int nro_mesa);
// Points the sale at the table, when that table is still active, not reserved and held by no other sale in
// status 8 or 21 (checked under the table's lock, in the same statement). Only `ven_025` changes.
// False, with nothing written, when another terminal took the table meanwhile.
bool moveVenda(core::Connection &c, int id_empresa, int id_venda, int id_mesa_destino);

// ---- joining sales ----

struct VendaJuntar {
    QVariant id_mesa;
    int id_venda = 0;
    core::Currency valor_venda;
    int status = 0;
    int cod_venda = -1;
    QString nro_nome_mesa;
    QDateTime data_abertura;
    QString tipo_venda;
};
// The other open sales (status 8) of that kind, by table number and comanda number.
QList<VendaJuntar> vendasParaJuntar(core::Connection &c, int id_empresa, int id_venda, const QString &tipo);
// Joins the sales into `id_venda` in one transaction: their active items with their optionals under new item
// numbers and fraction groups, their advance payments and advance cash entries, then their rows deleted
// (items, optionals, header). A failure leaves every sale as it was. todosOsItens: every item row is copied
// with its own status, marks and order number (the comanda join of the cashier).
void juntaVendas(core::Connection &c, int id_empresa, int id_venda, const QList<int> &origens, bool todosOsItens = false);

// ---- transferring items ----

struct ItemTransferir {
    int id_item = 0;          // `ite_001`
    int id_material = 0;
    QString descricao;        // product name
    core::Quantity quantidade;
    core::Currency valor_unitario, valor_total_iten;
    QVariant item_fracionado; // null or 0: a plain item
    QString descricao_mesa;   // the table's name, or "COMANDA <n>"
    QString tipo_venda;
};
// The active items of the sale, in item-number order.
QList<ItemTransferir> itensParaTransferir(core::Connection &c, int id_empresa, int id_venda);

struct DestinoTransferencia {
    QString texto;
    int id_venda = 0;
};
// The other open sales (status 8) a table's items (`mesa` true) or a comanda's items can go to.
QList<DestinoTransferencia> destinosTransferencia(core::Connection &c, int id_empresa, int id_venda_origem, bool mesa);

// The parts of every fraction group that has a ticked part, added to the ticked item numbers.
QList<int> comFracoesCompletas(const QList<ItemTransferir> &itens, const QList<int> &marcados);

struct Transferencia {
    int id_empresa = 0;
    int origem = 0, destino = 0;
    QList<int> itens;            // item numbers of the source, in list order (fraction mates included)
    int usuarioLog = 0;
    QString textoOrigem, textoDestino, tipo;
};
// Moves the items in one transaction: each inserted into the destination under a new item number (and
// fraction group), its optionals moved, an audit row written, then its source rows deleted.
void transfereItens(core::Connection &c, const Transferencia &t);

} // namespace tables
