#pragma once
// The items of the comandas a cashier gathers into one bill: the query of a comanda's items, the totals and
// the conference text for the receipt printer.
#include "core/Currency.h"

#include <QList>
#include <QString>
#include <QVariant>

namespace core {
class Connection;
}
namespace settings_print {
struct CupomEmpresa;
}

namespace tables {

// One item of a loaded comanda (cdsVendaitem).
struct ItemJuncao {
    int id_venda = 0;
    int numero_venda = 0;
    int numero_comanda = 0;
    int id_vendaitem = 0;
    int id_material = 0;
    QString codigo_material;
    QString descricao_produto;
    core::Quantity quantidade;
    core::Currency valor_unitario, valor_total, desconto, acrescimo;
    int id_garcom = 0;
    QString nome_garcom;
    int id_situacao = 0;
    QString tamanho;
    bool b_venda_tamanho = false;
    QVariant item_fracionado;
    QString observacoes;
};

// Every item (any status) of the open or account-printed comanda sales of that number, by sale and item.
QList<ItemJuncao> lerItensComanda(core::Connection &c, int id_empresa, int numero_comanda);

struct TotaisJuncao {
    core::Currency produtos, servicos, descontos, total;
};
// Over the active items: products, discounts (shown, not subtracted), services 10 % of the products when the
// additional charge is on, and total = products + services.
TotaisJuncao totaisJuncao(const QList<ItemJuncao> &ativos, bool taxa_adicional);

// The conference text, with the column correction colunas - 48 (the receipt printer's width).
struct ConferenciaJuncao {
    int colunas = 48;
    QString mensagem_taxa;       // EDMENSAGEMTXSERVICOCOMANDA; blank: none
    QString info_sistema;        // the session's developer text
    QString versao;
};
QString textoConferencia(const QList<ItemJuncao> &ativos, const TotaisJuncao &t, const settings_print::CupomEmpresa &e,
                         const ConferenciaJuncao &o);

} // namespace tables
