#pragma once
// The rules of the delivery order editor: the order record and its fee, the item list with its notes and
// optionals, the snapshot that undoes the changes of a saved order, the parsing of a typed code, and the item
// writes (a typed item, a fractional item, copies of earlier orders, cancellations). Every multi-row write runs
// in one transaction and draws its item and group numbers inside it.
#include "core/ClientDataSet.h"
#include "core/Database.h"
#include "core/Currency.h"
#include "core/SessaoOperacao.h"
#include "platform/DAZuInStore.h"
#include "tables/SeletoresItem.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTime>
#include <QVector>

#include <optional>

namespace core {
class Connection;
}

namespace delivery {

using core::Currency;
using core::Quantity;

// Delivery sale statuses (the editor and the desk).
namespace situacao_delivery {
constexpr int Digitando = 0;
constexpr int Fechada = 1;
constexpr int Cancelada = 2;
constexpr int EmTransito = 6;
constexpr int EmProcesso = 8;
constexpr int Agendada = 19;
constexpr int Excluida = 3;
} // namespace situacao_delivery

// The editor settings, read once when the editor is created.
struct ConfigDetalheVenda {
    bool precoEditavel = false;        // usuarios.b_alteracao_precou_venda and CKHABILITARALTERARVALORUNITARIODL
    bool fracionadoMaiorValor = false; // CKFACIONADOMAIORVALORDELIVERY
    bool numeroPorCaixa = false;       // CKNUMEROVENDAPORCAIXADELIVERY
    bool utilizaBalanca = false;       // CKUTILIZABALANCA
    int timeOutBalanca = 0;            // EDBALANCATIMEOUT
    platform::RegraEtiquetaLargura etiqueta; // EDBALANCALARGURA..., the value is a weight
    bool exige70pc = false;            // CKEXIGIR70PCVALORUNITDELIVERY
    bool fracionado70pcCatDiff = false; // CKFRACIONADO70PCCATDIFFDELIVERY
    bool taxaPadrao = false;           // ckTaxadeliverypadrao
    bool selecaoPrecos = false;        // ckUtilizar_selecao_precos
    bool permiteAlterarTaxa = false;   // CKPERMITEALTERARTAXADELIVERY
};
ConfigDetalheVenda CarregaParametrosConfig(core::Connection &c, int id_usuario);

// The customer of the order (qrCliente).
struct ClienteDelivery {
    int id_cliente = 0;
    QString nome, telefone1, telefone2, celular1, celular2, celular3;
    QString endereco, endereco_numero, endereco_complemento, bairro, cidade, cep, endereco_referencia, cpf;
    int pontos_atuais = 0;
    int nro_vendas = 1;     // closed sales + 1
    Currency taxa_delivery; // the neighbourhood's fee, else the company's default, else 0
};
std::optional<ClienteDelivery> leClienteDelivery(core::Connection &c, int id_empresa, int id_cliente);
Currency taxaPadraoEmpresa(core::Connection &c, int id_empresa);

// The fee of the rule: collected at the counter 0; delivered, the company's default with ckTaxadeliverypadrao,
// else the customer's fee (0 without a customer row). Never negative.
Currency taxaEntrega(bool b_taxa_entrega, const ClienteDelivery *cliente, bool taxaPadrao, Currency padraoEmpresa);

// The order record (qrVenda).
struct VendaDetalhe {
    int ven_001 = 0, emp_001 = 0, nro_venda = 0;
    int id_cliente = 0; // 0: none
    QDateTime data_cadastro;
    QString tipo_venda = QStringLiteral("D");
    int venda_orcamento = 0;
    Currency desconto, acrescimo, total_venda, desconto_percent, total_itens;
    int sit_001 = 0;
    int usu_001_1 = 0;
    QString status_desc;
    int id_caixa_abertura = 0;
    QString cpf_cliente, observacao, terminal_abertura;
    bool b_taxa_entrega = true;
    QDate data_agendamento;
    QTime hora_agendamento;

    // total_venda = fee + items - discount.
    void AtualizaTotal(Currency itens);
    // The discount's percentage of fee + items (0 when the items total is not above 0).
    void recalculaPercentual();
    // The discount from its percentage.
    void recalculaDesconto();
};
std::optional<VendaDetalhe> leVendaDetalhe(core::Connection &c, int id_empresa, int id_venda);
void insereVendaDetalhe(core::Connection &c, const VendaDetalhe &v);
void atualizaVendaDetalhe(core::Connection &c, const VendaDetalhe &v);

// A new order of the customer, inserted with status 0: its id from NovoId, its number counted per cash
// register (numeroPorCaixa) or equal to the id, the fee of the rule, this terminal and cash register.
VendaDetalhe novaVendaDetalhe(core::Connection &c, const core::Sessao &s, const ConfigDetalheVenda &cfg, int id_cliente,
                              const QString &tipo_venda, int id_caixa);

// The status after the payment step: 0 becomes 8, or 19 with a scheduled day; any other stays.
int situacaoAposPagamento(int sit_001, bool agendada);

// Drops a new order: its optionals, items and record, in one transaction.
void descartaVendaNova(core::Connection &c, int id_empresa, int id_venda);

// The sale's vendaitem and vendaitemopcional rows as they are (every column, as text).
struct InstantaneoItens {
    core::ClientDataSet cdsVendaItemFull, cdsVendaItemOpcionalFull;
};
InstantaneoItens leInstantaneo(core::Connection &c, int id_empresa, int id_venda);
// Puts the sale's items and optionals back exactly as the snapshot holds them, in one transaction.
void restauraInstantaneo(core::Connection &c, int id_empresa, int id_venda, const InstantaneoItens &inst);

// One listed item (qrVendaItem): the sale's items whose status is not 0 to 3.
struct ItemDetalhe {
    int nro_item = 0, ordem_item = 0;
    Quantity qtdevenda;
    Currency vlrvenda, acrescimo, desconto, valor_desconto, valor_total;
    QString descricao_item, observacao, status, desc_tamanho;
    QDateTime data_hora_lancamento;
    int cod_status = 0, id_material = 0, item_fracionado = 0;
};
QList<ItemDetalhe> lerItensDetalhe(core::Connection &c, int id_empresa, int id_venda);
// The notes and optionals of the listed items (qrVendaItemOpcional): "Observações: " + note (order 0), then
// "Opcional: " + optional with its value (order 1).
struct DetalheItemDelivery {
    int nro_item = 0, ordem = 0;
    QString texto;
};
QList<DetalheItemDelivery> lerDetalhesDelivery(core::Connection &c, int id_empresa, int id_venda);

// ---- item entry ----

// A parsed code (ValidaInsercaoProduto): the product code, the quantity and whether it came with the code.
struct CodigoDigitado {
    QString codigo;
    Quantity quantidade = Quantity::fromInt(1);
    bool informada = false;
    bool etiqueta = false;
};
// A code with "*" (quantity before it, in the Brazilian or plain decimal form) or a scale label of the width
// rule, else the plain code. Nothing, with "Informações inválidas!" shown, when the quantity is no number.
std::optional<CodigoDigitado> interpretaCodigo(const QString &texto, const platform::RegraEtiquetaLargura &regra);

// The item entry limits, with their messages; empty when valid.
QString validaQuantidade(const std::optional<Quantity> &q);
QString validaValorUnitario(const std::optional<Currency> &v);

// A typed item ready to be written.
struct NovoItemDelivery {
    int id_venda = 0;
    int id_material = 0;
    Quantity quantidade;
    Currency valor_unit;
    Currency valor_total;
    QString observacao;
    int impressora = 0;
    QString tamanho;
    bool b_venda_tamanho = false;
    bool b_70pc_valor_unit = false;
};
// Writes the item under the next item number, with the promotion of the product when one applies, in one
// transaction. Returns the item number.
int insereItemDelivery(core::Connection &c, const core::Sessao &s, const NovoItemDelivery &n);

// The parts of a fractional item under the next item numbers and one new group, in one transaction. With the
// highest-price rule only the part of the highest-priced product (the first of equal ones) keeps its value.
QList<int> insereFracionadoDelivery(core::Connection &c, const core::Sessao &s, int id_venda,
                                    const QVector<tables::ItemFracionado> &partes, bool maiorValor);

// ---- cancelling items ----

// The listed items of a fractional group.
QList<int> itensDoGrupo(core::Connection &c, int id_empresa, int id_venda, int grupo);
// Cancels the items (status 2 with the user, the justification and the time), in one transaction.
void cancelaItensDelivery(core::Connection &c, int id_empresa, int id_venda, const QList<int> &itens, int id_usuario,
                          const QString &justificativa);

// ---- earlier orders ----

// A selected item of an earlier order.
struct ItemVenda {
    int id_venda = 0;
    int item_venda = 0;
    int item_fracionado = 0;
    bool possui_opcional = false;
};

// One row of the earlier items (qrVendasCliente).
struct ItemVendaAnterior {
    int ordem_item = 0;
    QString desc_venda;
    int id_venda = 0, nro_venda = 0, nro_item = 0, id_material = 0, item_fracionado = 0;
    QDateTime data_venda;
    Quantity qtdevenda;
    Currency vlrvenda, acrescimo, desconto, valor_total;
    QString descricao_item, observacao, desc_tamanho;
    bool possui_opcional = false;
};
QList<ItemVendaAnterior> lerVendasAnteriores(core::Connection &c, int id_empresa, int id_venda_atual, int id_cliente);

// The condition over vendaitem vi of a selection: one run per source sale, "( vi.ven_001=:.. and <campo> in(..) )",
// joined with " or "; the values are bound into params. Empty for an empty list.
QString MontaFiltroItens(const QVector<ItemVenda> &itens, bool fracionados, core::Params &params);

// Copies the selected items into the sale at today's prices (the size's price for an item sold by size), with
// their optionals: the fractional groups whole and renumbered, then the plain items; in one transaction.
// Returns the number of rows written.
int copiaItensAnteriores(core::Connection &c, int id_empresa, int id_venda, const QVector<ItemVenda> &fracionados,
                         const QVector<ItemVenda> &simples);

} // namespace delivery
