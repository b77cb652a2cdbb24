#pragma once
// The rows the item entry screen of a table or comanda reads and writes: the product line, the sale's item
// list with its detail lines, its cancelled items and totals, and the insert of a plain, grouped or
// fractional item.
#include "core/Currency.h"
#include "core/SessaoOperacao.h"
#include "tables/SeletoresItem.h"
#include "tables/VendaMesa.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVector>

#include <optional>

namespace core {
class Connection;
}

namespace tables {

// The product being entered (qrBuscaItem): read once per lookup, then edited in memory only.
struct ProdutoLancamento {
    int id_material = 0;
    QString descricao;       // the name shown (with the size name once a size is chosen)
    QString descricao_old;   // the plain name
    QString descricao_p, descricao_m, descricao_g, descricao_gg, descricao_extra;
    int situacao = 0;
    QString unidade;
    Currency valor_unit;     // the default size's price for a product sold by size, else mat_008
    Currency valor_unit_old; // mat_008
    QString cod_ref;
    Quantity quantidade = Quantity::fromInt(1);
    int ultimo_item = 0;
    int id_garcom = 0;       // the proposed waiter
    QString nome_garcom;
    int cod_impressora = 0;
    QString tamanho_padrao;
    bool b_venda_tamanho = false;
    Currency valor_tam_p, valor_tam_m, valor_tam_g, valor_tam_gg, valor_tam_extra;
    bool b_peso_balanca = false;
    int id_categoria = 0;
    bool b_exige_alterar_preco_venda = false;
    Quantity tara_balanca;
    bool b_exige_70pc_valor_unit = false;
    Quantity estoque;        // the first stock sector's quantity, 0 without one
    QString arquivo_img;     // the product's picture file

    // The name and price of a size letter: 'P', 'M', 'G', 'GG' and 'E' take theirs; another letter keeps the
    // plain name and the current price.
    void aplicaTamanho(const QString &letra);
};

// The waiter proposed for a new item: the waiter of the sale's highest-numbered item, else the active user
// with the waiter role of the lowest id. 0 when there is none.
struct GarcomProposto {
    int id = 0;
    QString nome;
};
GarcomProposto garcomProposto(core::Connection &c, int id_empresa, int id_venda);

// The company's product with status 3 or 4 whose reference is the code, else whose id is the code (only the
// id when porId). Nothing when neither exists.
std::optional<ProdutoLancamento> buscaProdutoLancamento(core::Connection &c, int id_empresa, int id_venda,
                                                        const QString &codigo, bool porId = false);

// The company's product whose reference is exactly the code, whatever its status (the delivery editor's lookup).
std::optional<ProdutoLancamento> buscaProdutoReferencia(core::Connection &c, int id_empresa, int id_venda,
                                                        const QString &codigo);

// The active products (status 4) of a category, or those whose reference matches a pattern (bound, its
// wildcards kept), ordered by description.
struct FiltroProdutos {
    int id_categoria = 0;
    QString padraoCodigo; // null: by category
};
QList<ProdutoLancamento> listaProdutos(core::Connection &c, int id_empresa, const FiltroProdutos &f);

// The company's active categories that have active products, with the number of those, most first (the touch
// screens' category grid).
struct CategoriaTouch {
    int id_categoria = 0;
    QString descricao;
    bool b_exibir_icone = false;
    QString arquivo_img;
    int quantidade = 0;
};
QVector<CategoriaTouch> listaCategoriasTouch(core::Connection &c, int id_empresa);

// The name of an active or inactive user with the waiter role; nothing when the id is no waiter.
std::optional<QString> nomeGarcom(core::Connection &c, int id_garcom);

// The 70% rule: applies when the kind's setting is on, the product asks for it and 0 < quantity < 0.7.
bool aplicaSetentaPorCento(bool configuracao, bool produto, Quantity quantidade);
// The unit price that makes the line cost 70% of the base price: base x 0.7 / quantity.
Currency precoSetentaPorCento(Currency base, Quantity quantidade);
// The line total: quantity x unit price, to the cent.
Currency totalLinha(Quantity quantidade, Currency valorUnitario);

// One item row of the list (qrVendaItem).
struct ItemLancamento {
    QString referencia;
    int nro_item = 0;
    Quantity qtdevenda;
    Currency vlrvenda;
    QString descricao_item;
    QString observacao;
    QDateTime data_hora_lancamento;
    int cod_status = 0;
    QString status;
    Currency desconto, desconto_perc, acrescimo;
    Currency valor_total;     // ite_005
    Currency valor_taxa10, valor_total_taxa10;
    int ordem_item = 0;
    int id_material = 0;
    int item_fracionado = 0;
    int gar_001 = 0;
    QString nome_garcom;
    int ite_013 = 0;
    QString tamanho;
    bool b_venda_tamanho = false;
    Quantity quantidade_impressao;
    bool b_70pc_valor_unit = false;
    QString fracionado;       // "SIM" for a part of a fraction group
};
// A detail line under an item: "Obs: " + note (ordem 0), then "Opc: " + optional name (ordem 1).
struct DetalheItem {
    int nro_item = 0;
    int ordem = 0;
    QString texto;
};
// A cancelled item (status 2) with its waiter and canceller.
struct ItemCancelado {
    int nro_item = 0;
    QString referencia, produto;
    Currency valor_unit, valor_total;
    Quantity quantidade;
    QDateTime data_hora_cancelamento;
    QString cancelado_por, garcom, justificativa;
};

// The active items of the sale (status other than 0, 1, 2 and 3), by item number; taxa: the kind's
// service-charge setting.
QList<ItemLancamento> lerItensLancamento(core::Connection &c, int id_empresa, int id_venda, bool taxa);
QList<DetalheItem> lerDetalhesItens(core::Connection &c, int id_empresa, int id_venda);
QList<ItemCancelado> lerItensCancelados(core::Connection &c, int id_empresa, int id_venda);

struct TotaisLancamento {
    Quantity total_itens;
    Currency total_desconto;
};
TotaisLancamento totaisLancamento(const QList<ItemLancamento> &itens);

// A plain item as the product line hands it to the insert.
struct NovoItemMesa {
    int id_venda = 0;
    QString tipo_venda;
    int id_material = 0;
    Quantity quantidade;
    Currency valor_unit;
    Currency valor_total;     // the line's total (a scale label's own total)
    QString observacao;
    int id_garcom = 0;        // 0: none
    int impressora = 0;
    QString tamanho;
    bool b_venda_tamanho = false;
    bool b_70pc_valor_unit = false;
    int item_fracionado = 0;  // the row's fraction group, 0: none
    int numero_pedido = 0;    // the order number of the batch, 0: none
    bool imprimir = false;    // marked for the production pass (a new row and a grouped one alike)
    std::optional<Currency> desconto; // the caller's promotional discount (valor_total already net): no new lookup
};
struct ResultadoInsercao {
    int nro_item = 0;        // 0: the sale is no longer open and nothing was written
    bool agrupado = false;
};
// The sale must still be open (8); it is held until the insert ends. Grouping on: an active whole item of the same product, unit price and size without discount takes the
// quantity and the total and is marked to print again. Otherwise a new row under the next item number,
// with the promotion of the product, size and kind when one applies.
ResultadoInsercao insereItemMesa(core::Connection &c, const core::Sessao &s, const NovoItemMesa &n, bool agrupar);

// The same within the caller's transaction, after travaVendaAberta.
ResultadoInsercao gravaItemMesa(core::Connection &c, const core::Sessao &s, const NovoItemMesa &n, bool agrupar);
// Holds the sale until the transaction ends; false when the sale is no longer open.
bool travaVendaAberta(core::Connection &c, int id_empresa, int id_venda);

// The rows of a fractional item under the next item numbers and one new fraction group, in one transaction,
// while the sale is still open. Returns the item numbers (none when the sale is no longer open).
QList<int> insereItemFracionado(core::Connection &c, const core::Sessao &s, int id_venda, const QString &tipo_venda,
                                const QVector<ItemFracionado> &itens, int id_garcom);

// Holds the sale until the transaction ends, so that a closing at another terminal waits for the write;
// false when the sale is no longer open.
bool travaVendaAberta(core::Connection &c, int id_empresa, int id_venda);
// The promotion of the product for its size and the sale's kind: the discount and the total replace the
// row's; false when none applies.
bool aplicaPromocaoItem(core::Connection &c, const core::Sessao &s, bool venda_tamanho, const QString &tamanho,
                        const QString &tipo_venda, int id_material, Quantity q, Currency unit, Currency &desconto,
                        Currency &total);
// One vendaitem row under the given item number (fracao: the fraction group, or null), status 4, unprinted.
void gravaLinhaVendaItem(core::Connection &c, int id_empresa, const NovoItemMesa &n, int item, const QVariant &fracao,
                         Currency desconto, Currency total);

// Every item of the sale (cancelled ones too) gets the waiter.
void trocaGarcomItens(core::Connection &c, int id_empresa, int id_venda, int id_garcom);

} // namespace tables
