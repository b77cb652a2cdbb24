#pragma once
// Quotes (orcamento, orcamento_item): the rows the quote desk, its finalisation and its search read and write,
// with the receipt text of a quote. Every function takes its connection and company; nothing here opens a window.
#include "core/Currency.h"
#include "core/Database.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVector>

#include <optional>

class QWidget;

namespace counter {

// Quote status (id_situacao).
enum SituacaoOrcamento { OrcImportado = 1, OrcDigitacao = 0, OrcPendente = 4, OrcConcluido = 11 };

// The entry line's price tables, in the order of the desk's list.
enum class TabelaPreco { AVista = 0, APrazo = 1, Atacado = 2 };
QString NomeTabelaPreco(TabelaPreco t);
// The product column of the table's price (mat_008, valor_tabela2, valor_atacado).
QString ColunaPreco(TabelaPreco t);

struct CabecalhoOrcamento {
    int id_orcamento = 0;
    int id_empresa = 0;
    int id_cliente = 0;
    QDateTime data;
    int id_usuario = 0;
    core::Currency valor_total, valor_desconto, valor_acrescimo;
    QString observacao, nome_retirada;
    int id_situacao = OrcDigitacao;
    int parcelas = 0;        // 0 is NULL
    int id_formapgto = 0;    // 0 is NULL
    QDate data_validade;     // invalid is NULL
    QString tipo_fechamento; // empty is NULL
};

// A new quote as the desk starts it (not yet written): its id from orcamento_id_orcamento_seq, now, totals 0,
// status 0 and valid until today + diasValidade.
CabecalhoOrcamento NovoOrcamento(core::Connection &c, int id_empresa, const QDateTime &agora, int diasValidade);
std::optional<CabecalhoOrcamento> LeOrcamento(core::Connection &c, int id_orcamento, int id_empresa);
// Inserts a new quote with all its columns, or updates a saved one (each column from its own value).
void InsereOrcamento(core::Connection &c, const CabecalhoOrcamento &o);
void AtualizaOrcamento(core::Connection &c, const CabecalhoOrcamento &o);

struct ItemOrcamento {
    int item = 0;
    int id_material = 0;
    QString codigo, descricao;
    core::Quantity quantidade;
    core::Currency valor_unitario, valor_total, valor_desconto, valor_acrescimo;
};
QVector<ItemOrcamento> ItensOrcamento(core::Connection &c, int id_orcamento, int id_empresa);
// The item list of the desk (mat_004, mat_003, quantidade, valor_unitario, valor_desconto, valor_total, item).
core::Result ListaItensOrcamento(core::Connection &c, int id_orcamento, int id_empresa);

struct ProdutoOrcamento {
    int id_material = 0;
    QString codigo, nome;
    core::Currency preco;
};
// The company's active product of that code (mat_004), priced by the table.
std::optional<ProdutoOrcamento> BuscaProdutoOrcamento(core::Connection &c, int id_empresa, const QString &codigo,
                                                      TabelaPreco tabela);

// Line total: quantity × price − discount, to two decimals.
core::Currency TotalLinhaOrcamento(core::Quantity quantidade, core::Currency preco, core::Currency desconto);

struct LinhaOrcamento {
    QString codigo;
    core::Quantity quantidade;
    core::Currency preco, desconto;
    int id_usuario = 0, id_cliente = 0;
};
// The refusal of the entry line, in the desk's order, with the box it concerns; an empty text when the line
// may be inserted.
struct RecusaLinha {
    enum Campo { Nenhum, Codigo, Quantidade, Preco, Desconto, Vendedor, Cliente } campo = Nenhum;
    QString texto;
};
RecusaLinha RecusaItemOrcamento(const LinhaOrcamento &l);

// Inserts an item with the next item number of the quote; returns that number.
int InsereItemOrcamento(core::Connection &c, int id_orcamento, int id_empresa, int id_material,
                        core::Quantity quantidade, core::Currency preco, core::Currency desconto);
// The quote's total: its items' total − its discount + its surcharge, written and returned.
core::Currency AtualizaTotaisOrcamento(core::Connection &c, int id_orcamento, int id_empresa);
// Deletes one item and updates the totals, in one transaction.
void ExcluiItemOrcamento(core::Connection &c, int id_orcamento, int id_empresa, int item);
// Deletes the quote with its items, in one transaction.
void ExcluiOrcamento(core::Connection &c, int id_orcamento, int id_empresa);
// Re-prices, in one transaction, the items whose product has a price above 0 in the table and updates the
// totals; returns the number of items re-priced.
int ReprecificaOrcamento(core::Connection &c, int id_orcamento, int id_empresa, TabelaPreco tabela);

// ---- finalisation ----

struct DadosFechamento {
    int id_orcamento = 0;
    int id_cliente = 0;
    QString nome_cliente;
    core::Currency valor_total, valor_desconto, valor_acrescimo, total_itens;
    int parcelas = 1;
    int id_formapgto = 0;
    QString tipo_fechamento;
};
// The quote with its items' total; nothing when it has no items.
std::optional<DadosFechamento> LeFechamentoOrcamento(core::Connection &c, int id_orcamento, int id_empresa);

// Percent and value of a discount or surcharge, kept in step over the items' total (four decimals).
core::Currency ValorDoPercentual(core::Currency total_itens, core::Currency percentual);
core::Currency PercentualDoValor(core::Currency total_itens, core::Currency valor);
// total_itens − desconto + acrescimo.
core::Currency TotalFechamento(core::Currency total_itens, core::Currency desconto, core::Currency acrescimo);
// "O Valor das parcelas é R$60.00".
QString TextoParcelas(core::Currency total, int parcelas);

struct Fechamento {
    core::Currency valor_total, valor_desconto, valor_acrescimo;
    int id_situacao = OrcPendente;
    int id_formapgto = 0; // 0 is NULL
    int parcelas = 1;
    QString tipo_fechamento; // 'P' or 'N'
};
// The single update of the finalisation; amounts rounded to two decimals (half away from zero) first.
void GravaFechamentoOrcamento(core::Connection &c, int id_orcamento, int id_empresa, const Fechamento &f);

// ---- search ----

enum class CampoBuscaOrcamento { Codigo = 0, Nome = 1, Todos = 2 };
struct FiltroBuscaOrcamento {
    int id_empresa = 0;
    int situacao = OrcPendente;
    QString tipo_finalizacao; // only under 11
    CampoBuscaOrcamento campo = CampoBuscaOrcamento::Todos;
    QString texto;
    bool inicial = false;     // the first listing: the status alone
};
// The quotes of the status, joined to their customers, by date. The typed text is bound: the code as an
// integer (0 when it is not one), the name as a LIKE pattern. "Todos" drops only the customer and id
// conditions; under status 4 it also lists the quotes still being typed.
core::Result BuscaOrcamentos(core::Connection &c, const FiltroBuscaOrcamento &f);
// The items of a listed quote.
core::Result ItensBuscaOrcamento(core::Connection &c, int id_orcamento, int id_empresa);
// "Este orçamento já está vencido!" when a concluded quote's validity is set and before today; else empty.
QString RecusaEscolhaOrcamento(int situacao, const QDate &validade, const QDate &hoje);

// ---- receipt ----

struct ImpressaoOrcamento {
    CabecalhoOrcamento cab;
    QString cliente, vendedor;
    QVector<ItemOrcamento> itens;
    bool fantasia = false;                   // CKIMPRIMIRFANTASIAORCAMENTO
    QString empresa, rua, numero, bairro, fone; // emp_003, cep_004, emp_007, cep_003, emp_013
};
ImpressaoOrcamento LeImpressaoOrcamento(core::Connection &c, int id_orcamento, int id_empresa, bool fantasia);

// c = 48 − COLUNAS of the receipt printer's layout file; 0 when negative or unreadable.
int ReducaoColunasCupom(const QString &arquivoLayout);
// The tag text of the quote's receipt for a printer c columns narrower than 48.
QString TextoCupomOrcamento(const ImpressaoOrcamento &d, int c);

// Copies of a receipt asked of the user: the box "Informe o número de vias a imprimir" until 1, 2 or 3 is
// answered (cancelled is 1, text that is no whole number is 0).
int PerguntaNumeroVias(QWidget *parent = nullptr);

} // namespace counter
