#pragma once
// The rules of the counter sale screens (keyboard counter 'B', checkout 'P', and the touch counter): the sale
// header store, the item writer, the typed-code parsers and the product lookup. Plain classes over a
// connection; the screens show the messages these return.
#include "core/Currency.h"
#include "core/SessaoOperacao.h"
#include "platform/DAZuInStore.h"
#include "tables/LancamentoItem.h"
#include "tables/SeletoresItem.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <optional>
#include <stdexcept>

namespace core {
class Connection;
}

namespace counter {

// Which screen owns the sale: its kind, its visible number and its header columns.
enum class TelaVenda {
    Balcao, // keyboard (and touch) counter: kind 'B', the counter number
    PDV     // checkout: kind 'P', the sale id as its number
};
QString tipoVendaTela(TelaVenda t);

// The sale header (qrVenda) as the screens show and post it.
struct CabecalhoVenda {
    int ven_001 = 0, emp_001 = 0;
    int id_cliente = 0; // 0: none
    QDateTime data_cadastro;
    QString tipo_venda;
    int venda_orcamento = 0;
    core::Currency desconto, acrescimo, total_venda;
    int sit_001 = 0;
    int usu_001_1 = 0;
    QString status_desc;
    int id_caixa_abertura = 0;
    QString cpf_cliente, observacao, nome_cliente, terminal_abertura;
    bool b_taxa_entrega = false;
    int nro_venda = 0;
    core::Currency total_itens;
    int id_vendedor = 0; // 0: none
    QString nome_vendedor;
    int id_orcamento = 0; // 0: none
    // The discount as a percentage of the total (0 for a zero total).
    core::Currency desconto_percent() const;
};

// What a new sale starts with (the checkout's quote import gives all three).
struct NovaVenda {
    int id_cliente = 0;
    int id_orcamento = 0;
    int id_vendedor = 0;
};

class ArmazemVenda {
public:
    ArmazemVenda(core::Connection &c, const core::Sessao &s, TelaVenda tela);

    // The columns the screen's insert and update write.
    static QStringList colunasInsert(TelaVenda t);
    static QStringList colunasUpdate(TelaVenda t);
    // The company's next counter number: the highest counter sale's number plus one (1 for none), reserved
    // through core::NovoId so two terminals never draw the same one. Never reset; checkout sales do not count.
    static int NovoNumeroVenda(core::Connection &c, int id_empresa);

    // Writes a new sale of the screen's kind (status 0, this terminal, the session's cash register) and
    // returns it as read back. The id comes from core::NovoId.
    CabecalhoVenda novaVenda(const NovaVenda &n, int id_caixa, const QString &terminal);
    // The sale of the company; nothing when it does not exist.
    std::optional<CabecalhoVenda> le(int ven_001) const;
    // Posts the header with the screen's update columns.
    void grava(const CabecalhoVenda &h);
    // Items total (core::TotalItensVenda, with the highest-price rule of fractional items when asked) and the
    // sale total (addition + items - discount), posted.
    void AtualizaTotalVenda(CabecalhoVenda &h, bool bFracionadoMaiorValor = false);
    // This terminal's newest sale being typed (status 0), of any kind; 0 for none.
    int vendaEmDigitacao(const QString &terminal) const;
    // Rows of the sale: active items only, or every row of any status.
    int itensAtivos(int ven_001) const;
    int itensTodos(int ven_001) const;
    // Puts the sale on hold (21).
    void colocaEmEspera(int ven_001);
    // Deletes the sale when it has no item row at all; false (nothing deleted) otherwise.
    bool excluiVendaVazia(int ven_001);
    // Marks the sale's unprinted items for the production print.
    void marcaProducao(int ven_001);
    // Takes an open or account-printed comanda (kind 'C', status 8 or 21) to this terminal with one conditional
    // update; false when another terminal took it first (or it is no longer open).
    bool importaComanda(int ven_001, const QString &terminal);

private:
    core::Connection &m_c;
    core::Sessao m_s;
    TelaVenda m_tela;
};

// One item as a screen hands it to the writer.
struct ItemVenda {
    int id_venda = 0;
    int id_material = 0;
    core::Quantity quantidade;
    core::Currency valor_unit;
    core::Currency valor_total;
    QString tamanho;
    bool b_venda_tamanho = false;
    QString observacao;
    int cod_impressora = 0;
    int id_categoria = 0;
    core::Currency desconto; // the caller's discount (a quote's), replaced by a promotion
};

enum class ErroItem { Nenhum, Quantidade, ValorUnitario };
QString textoErroItem(ErroItem e);

// The item of a product line as a screen writes it: the product's size, printer and category (the total is
// the caller's).
ItemVenda itemDoProduto(const tables::ProdutoLancamento &p, int id_venda, core::Quantity quantidade, core::Currency valor_unit,
                        const QString &observacao);
// The row of a flavour of a fractional item: its share as the total, its size (trimmed) and note.
ItemVenda itemDoSabor(const tables::ItemFracionado &sabor, int id_venda);
// The typed quantity and unit price of an item, read and checked as the writer checks them; the first refusal.
ErroItem leQuantidadeValor(const QString &quantidade, const QString &valor, core::Quantity &q, core::Currency &valor_unit);

// An item refused by its checks (the whole write is abandoned).
class ItemRecusado : public std::runtime_error {
public:
    explicit ItemRecusado(ErroItem e);
    ErroItem erro;
};

// The item writer (InsereVendaItem): the checks, the next item number over rows of every status, the
// promotion of the screen's kind, the row, and the minimum-stock warning once the row is committed.
class EscritorItemVenda {
public:
    EscritorItemVenda(core::Connection &c, const core::Sessao &s, TelaVenda tela);

    static ErroItem verifica(core::Quantity quantidade, core::Currency valor_unit);
    // The promotion of the kind replaces the caller's discount and total (the touch counter has none).
    bool aplicaPromocao = true;
    // The minimum-stock warning (product, kind, quantity); by default the main form's, when there is one.
    std::function<void(int, const QString &, core::Quantity)> avisoEstoque;

    // One row in its own transaction; its item number. Throws ItemRecusado.
    int InsereVendaItem(const ItemVenda &i);
    // A fractional item: every flavour checked first, then all rows under consecutive numbers and the next
    // fraction group, in one transaction. The item numbers. Throws ItemRecusado (nothing written).
    QList<int> insereFracionado(const QVector<ItemVenda> &sabores);
    // The rows within the caller's transaction (the sale row locked); the fraction group 0 for none.
    QList<int> gravaItens(const QVector<ItemVenda> &itens, int grupo);
    // The sale's next fraction group (largest + 1 over every row).
    int proximoGrupo(int id_venda) const;
    // Gives the warnings of written items (after the commit).
    void avisa(const QVector<ItemVenda> &itens) const;

private:
    core::Connection &m_c;
    core::Sessao m_s;
    TelaVenda m_tela;
};

// A typed code read (ValidaInsercaoProduto): the code to look up, the quantity, whether the item goes in with
// no more typing, and what a scale label gave.
struct CodigoLido {
    QString codigo;
    core::Quantity quantidade = core::Quantity::fromInt(1);
    bool direto = false;
    bool etiqueta = false;
    std::optional<core::Currency> total_etiqueta; // a label carrying the price
    bool peso_etiqueta = false;                   // a label carrying the weight
};

// A refused code: the message to show.
class CodigoRecusado : public std::runtime_error {
public:
    explicit CodigoRecusado(const QString &mensagem);
    QString mensagem;
};

// A typed quantity: exact, refused below 0.001 or above 999999 ("Quantidade inválida!").
bool quantidadeValida(const QString &texto, core::Quantity &q);
// The quantity typed before the "*" of a code ("2*101", "0,5*101"): a text that does not read throws CodigoRecusado
// with a message that names "Quantidade"; a quantity below 0,001 reads as 0 (refused later as out of range).
core::Quantity quantidadeDoCodigo(const QString &texto);
// Only digits, commas and asterisks: a code, else a name.
bool ehCodigo(const QString &texto);

// The keyboard counter's rule: quantity*code (decimal comma), or a 13-character label beginning with the
// mask's prefix decoded by the mask ("2CCCC0TTTTTTDV" when empty), priced by the company's product; any other
// text is a code of quantity 1. A decoder refusal throws CodigoRecusado with its message.
CodigoLido leCodigoBalcao(core::Connection &c, int id_empresa, const QString &texto, const QString &mascara);

// The width label rule of the settings (widths, first digit, and whether the value is a weight).
platform::RegraEtiquetaLargura regraEtiquetaConfigurada();
// A label by the width settings (nothing when the text is not one); the decoder's refusal throws
// CodigoRecusado with its message.
std::optional<platform::EtiquetaLargura> leEtiquetaLargura(const QString &texto, const platform::RegraEtiquetaLargura &regra);

// The checkout's rule: a label by the width settings whose product (of the company) exports its weight; the
// weight mode inserts at once, the price mode leaves the total; quantity*code inserts at once.
CodigoLido leCodigoPDV(core::Connection &c, int id_empresa, const QString &texto, const platform::RegraEtiquetaLargura &regra);

// The keyboard counter's lookup: by reference code, else by id.
std::optional<tables::ProdutoLancamento> buscaProdutoBalcao(core::Connection &c, int id_empresa, int id_venda,
                                                            const QString &codigo);
// The checkout's lookup: by reference code only, among products of status 3 and 4.
std::optional<tables::ProdutoLancamento> buscaProdutoPDV(core::Connection &c, int id_empresa, int id_venda,
                                                         const QString &codigo);
// The quantity a checkout or touch label gives the product found: a weight below 1 on a "UN"/"PC" product is a
// count (x 1000); a price label's total divided by the unit price ("Erro ao calcular quantidade!").
core::Quantity quantidadeEtiquetaPDV(const CodigoLido &l, const tables::ProdutoLancamento &p);

// The quote import of the checkout: a new sale of the quote's customer, user (as the seller), discount,
// addition and items, in one transaction under a lock on the quote. Refused ("Este orçamento já foi importado
// em outra venda!") when an open sale already carries the quote; an invalid item throws ItemRecusado; nothing is
// written then. The new sale's id (0 when the quote has no item).
// The seller is the quote's user, else `id_vendedor` (0: none).
int importaOrcamento(core::Connection &c, const core::Sessao &s, int id_orcamento, int id_caixa, const QString &terminal,
                     int id_vendedor = 0);
// The user of the company's quote (0: none).
int usuarioOrcamento(core::Connection &c, int id_empresa, int id_orcamento);
QString textoOrcamentoImportado();
QString textoComandaImportada();

} // namespace counter
