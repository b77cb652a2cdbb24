#pragma once
// The order a touch insertion screen hands back (its picked items and their optionals) and the writer that
// puts one order on an open sale.
#include "core/Currency.h"
#include "core/SessaoOperacao.h"
#include "tables/VendaMesa.h"

#include <QList>
#include <QString>

namespace core {
class Connection;
}

namespace tables {

// One picked item (cdsItensInseridos).
struct ItemInserido {
    int item = 0;                // number within the order, from 1
    int id_material = 0;
    QString descricao;
    Quantity quantidade;
    Currency valor_unitario;
    Currency valor_acrescimo;    // the optionals' surcharge (quantity x their sum)
    Currency valor_total;
    QString cod_referencia;
    QString observacao;
    int cod_impressora = 0;
    bool b_venda_tamanho = false;
    QString tamanho;
    QString tamanho_descricao;
    int item_fracionado = 0;     // fraction group within the order, 0: an ordinary item
    Currency desconto;
    bool b_exige_70pc_valor_unit = false;
};

// One picked optional (cdsOpcionaisInseridos).
struct OpcionalInserido {
    int item = 0;
    QString descricao;
    int id_opcional = 0;
};

struct PedidoTouch {
    QList<ItemInserido> itens;
    QList<OpcionalInserido> opcionais;
    // "TOTAL PARCIAL DESTE PEDIDO".
    Currency total() const;
};

struct ResultadoPedido {
    bool gravado = false;   // false: the sale is no longer open and nothing was written
    int numero_pedido = 0;
    QList<int> itens;       // the sale's item numbers written or grown, in the order's order
    int agrupados = 0;
};

// Writes the order on the open sale in one transaction: one order number for the batch (the sale's highest
// plus one), each fraction group of the order under a new group number of the sale, new rows marked for the
// production pass with their optionals. With grouping, a whole item equal to one on the sale (product, unit
// price, size, no discount) adds its quantity to it and is marked to print the added quantity; its
// optionals are not written. The sale total is recomputed. Nothing of it stays when a step fails.
ResultadoPedido gravaPedidoTouch(core::Connection &c, const core::Sessao &s, int id_venda, const QString &tipo_venda,
                                 int id_garcom, bool agrupar, const PedidoTouch &pedido);

// Runs the main form's production pass now (nothing when there is no main form).
void imprimeProducaoAgora();

} // namespace tables
