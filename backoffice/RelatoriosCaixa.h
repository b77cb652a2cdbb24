#pragma once
// The session reports of the cash register status screen: the one-page session summary and the fifteen
// reports of a session (supplies, withdrawals, discounts, products, returns, cancellations, payment forms,
// charges, couverts, fiscal coupons, credit-account sales and delivery details).
#include "backoffice/CaixaSessao.h"
#include "backoffice/RelatorioVendas.h"

namespace backoffice {

// The reports by their number in the status screen's table (2 to 16; 1 is the session summary).
enum RelatorioCaixa {
    relRetiradas = 2,
    relSuprimentos,
    relDescontoVendas,   // opcao 0: with the customer line, 1: without
    relDescontoItens,
    relProdutosVendidos,
    relLucroVenda,
    relProdutosDevolvidos,
    relProdutosCancelados,
    relMovimentoFormaPag,
    relAcrescimosVendas,
    relAcrescimosPorUsuario,
    relCouvert,
    relVendasCFe,
    relVendasFiado,
    relDetalheVendas     // opcao 0: "Delivery", 1: "Delivery (retirada balcão)"
};

// The rows of a session report with its template (common title band of the session).
std::unique_ptr<RelatorioPronto> RelatorioSessao(core::Connection &c, int numero, int opcao, const ResumoCaixa &r);

// The one-page session summary `repCaixa`.
std::unique_ptr<reports::Report> RepCaixa(const ResumoCaixa &r);

// The supply or withdrawal printout on the cash desk's printer; `valor` is the amount as a plain number text.
std::unique_ptr<reports::Report> RepCaixaMovSuprRetirada(const ImpressaoMovimento &d, const QString &valor,
                                                         const QString &formapgto);

// The opening or closing printout; the totalizer (with its header and footer) only for a closing. The rows
// stay in `dados`, which must outlive the report.
std::unique_ptr<reports::Report> RepCaixaAberturaFechamento(const ImpressaoAberturaFechamento &d, reports::MemTable &dados);

} // namespace backoffice
