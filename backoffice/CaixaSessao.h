#pragma once
// Cash register sessions: opening, closing and reopening of a `caixa` row, the expected amounts per payment
// form, the session list with every figure of a session, the per-session queries of the session reports,
// and the receipt-printer texts (opening/closing, supply/withdrawal, detailed and summary reports).
#include "core/Currency.h"
#include "core/Database.h"

#include <QDateTime>
#include <QPair>
#include <QStringList>
#include <QVector>

#include <functional>

namespace backoffice {

// ---- periods and kinds ----

// "Manhã", "Tarde", "Noite" (codes 0, 1, 2).
QStringList nomesPeriodos();
// 6 to 11 "Manhã", 12 to 18 "Tarde", every other hour "Noite".
int periodoPorHora(int hora);
// SQL text of a sale kind column as "Mesa", "Balcão", "Comanda", "Delivery", "PDV" or "Outro".
QString sqlTipoVenda(const QString &coluna);

// ---- queries of a session (parameters :id_caixa and :emp) ----

// The sales of a session: those with at least one entry in it, each once (for "in (...)").
QString vendasDaSessao(const QString &caixa = QStringLiteral(":id_caixa"), const QString &empresa = QStringLiteral(":emp"));
// The sales closed in a session: those whose standing closing (status 1) was made in it, each once. A sale
// whose money several sessions received counts, as a sale, only there.
QString vendasFechadasNaSessao(const QString &caixa = QStringLiteral(":id_caixa"), const QString &empresa = QStringLiteral(":emp"));
// The session list of a company (parameters :data1, :data2, :id_empresa), ordered by opening moment.
QString sqlListaCaixas();
// The payment-form totalizer: sale receipts of sales not cancelled, by form, movement letter and sale kind.
QString sqlTotalizadorFormaPag();
// The products sold in the closed sales of the session, by category, quantity descending and name.
QString sqlProdutosVendidos();
// The supplies and other credits (true) or the withdrawals and other debits (false).
QString sqlMovimentosCaixa(bool entradas);
// Cancelled items of the sales closed in the session and all items of cancelled sales opened in the session.
QString sqlCancelamentos();

core::Params parametrosSessao(int id_caixa, int emp);

// ---- expected amounts ----

struct LinhaFormaCaixa {
    QString desc_forma;
    int sfi_codigo = 0;
    core::Currency total_forma;    // what the grid shows (0 when the company hides the amounts)
    core::Currency total_forma_db; // the real sum
};
// The expected amounts of a session, one row per form description and fiscal code, ordered by description.
QVector<LinhaFormaCaixa> MovimentosForma(core::Connection &c, int id_caixa, int emp, bool mostrar_pagamentos);

struct ValoresInformados {
    core::Currency dinheiro, cartao, cheque, outros;
    core::Currency total() const { return dinheiro + cartao + cheque + outros; }
};
// The rows' total_forma by fiscal code: 1 cash, 2 cheque, 3 and 4 card, others other.
ValoresInformados SomaPorCodigo(const QVector<LinhaFormaCaixa> &linhas);

// ---- opening, closing and reopening ----

struct AberturaCaixa {
    int emp = 0;
    int id_usuario = 0;
    core::Currency valor_inicial;
    int periodo = 0;
    QString terminal;
    QString observacao;
};
// Writes the session row (id from core::NovoId) and its entry 1 in one transaction; returns the id.
int AbreCaixa(core::Connection &c, const AberturaCaixa &a);

// The terminal of an open session of the company opened by the user; empty when there is none.
QString TerminalCaixaAbertoDoUsuario(core::Connection &c, int emp, int id_usuario);

// Deletes the company's status-8 sales with a null total and no item row created more than five minutes
// before the database's clock; returns how many went.
int ExcluiVendasVazias(core::Connection &c, int emp);

// The refusal of a closing by the company's open sales; empty when the closing may go on.
QString MensagemVendasAbertas(core::Connection &c, int emp, bool permite_venda_aberta, bool permite_pag_antecipado);

// Closes the session: declared amounts, balance fn_saldo_caixa, closing moment, period and closer. False, with
// nothing changed, when the session is no longer open (another terminal closed it).
bool FechaCaixa(core::Connection &c, int emp, int id_caixa, const ValoresInformados &v, int periodo, int id_usuario);
// Sets a closed session back to open with its declared amounts and balance at zero.
void ReabreCaixa(core::Connection &c, int emp, int id_caixa);

// ---- receipt texts ----

struct LinhaTotalizador {
    QString desc_forma, tipo_movimento, tipo_venda;
    core::Currency total_forma;
};
QVector<LinhaTotalizador> TotalizadorFormaPag(core::Connection &c, int id_caixa, int emp);

struct ImpressaoAberturaFechamento {
    QString titulo;             // "ABERTURA DE CAIXA" / "FECHAMENTO DE CAIXA"
    QDateTime abertura;
    QString usuarioAbertura, usuarioFechamento, terminal;
    ValoresInformados valores;
    QString observacao;
    bool fechamento = false;    // prints the totalizer
    QVector<LinhaTotalizador> totalizador;
    QDateTime agora;
};
// The opening or closing printout at 42 columns.
QString TextoAberturaFechamento(const ImpressaoAberturaFechamento &d);

struct ImpressaoMovimento {
    QString titulo, usuario;
    int id_caixa = 0;
    QDateTime abertura, agora;
    QString categoria, valorTexto, observacao;
};
// The supply or withdrawal printout at 42 columns, with room for a signature.
QString TextoMovimentoCaixa(const ImpressaoMovimento &d);

// One row of the session list.
struct ResumoCaixa {
    int id_caixa = 0, id_empresa = 0;
    QDate data_abertura, data_fechamento;
    QTime hora_abertura, hora_fechamento;
    bool fechado = false;
    QString nome_usuario, nome_usuario_fechamento, terminal, observacao, desc_status;
    core::Currency valor_inicial, valor_informado_dinheiro;
    core::Currency total_mesa, total_delivery, total_balcao, total_comanda, total_pdv;
    int qtde_vendas_mesa = 0, qtde_vendas_delivery = 0, qtde_vendas_balcao = 0, qtde_vendas_comanda = 0,
        qtde_vendas_pdv = 0;
    core::Currency acrescimo_venda, valor_couvert, total_desconto_venda, total_descontos;
    core::Currency total_suprimento, total_retirada, total_outros_creditos, total_outros_debitos, total_estorno;
    core::Currency total_pagamento_dinheiro, total_pagamento_debito, total_pagamento_credito, total_pagamento_cheque,
        total_pagamento_fiado, total_pagamento_outra;
    core::Currency saldo, total_informado, diferenca;
};
ResumoCaixa resumoDaLinha(const core::Result &r, int linha);

struct ProdutoVendido {
    QString codigo, desc_produto, desc_categoria;
    core::Quantity qtde;
    core::Currency valor;
};
struct MovimentoCaixa {
    core::Currency valor;
    QString observacao;
    QDateTime data_abertura;
};
struct Cancelamento {
    QString mesa, nome_usuario, desc_produto, motivo;
    QDateTime data_abertura_venda;
    core::Quantity qtde;
    core::Currency valor;
};
struct DadosDetalhado {
    ResumoCaixa r;
    QVector<ProdutoVendido> produtos;       // by category, quantity descending, name
    QVector<LinhaTotalizador> totalizador;
    QVector<MovimentoCaixa> suprimentos, retiradas;
    QVector<Cancelamento> cancelamentos;
    QVector<LinhaFormaCaixa> conferencia;   // the expected amounts by form description
    core::Currency troco_deixado;
};
DadosDetalhado CarregaDetalhado(core::Connection &c, const ResumoCaixa &r);

// The labels and values of the session summary in nine groups (an empty label ends a group).
QVector<QPair<QString, QString>> CamposResumoCaixa(const ResumoCaixa &r);

// The detailed report (42 columns) and the summary (at `colunas` columns).
QString TextoDetalhadoCaixa(const DadosDetalhado &d);
QString TextoResumidoCaixa(const ResumoCaixa &r, int colunas);

// Prints a cash printout on the receipt printer "CAIXA" (ImprimirTextoPOS unless replaced); false when the
// printer could not be set up (already reported). An empty function restores the default.
bool ImprimeTextoCaixa(const QString &texto);
void setImpressaoTextoCaixa(std::function<bool(const QString &texto)> impressao);

// Money as "%.2f" with the Brazilian comma.
QString valor2(core::Currency v);

} // namespace backoffice
