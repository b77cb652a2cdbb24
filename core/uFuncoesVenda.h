#pragma once
// Operations on a sale: cancellation with its reversals, the items total, the printed-account
// status and the every-so-many-items-one-free rule.
#include "core/Currency.h"
#include "core/SessaoOperacao.h"

#include <QString>

namespace core {

class Connection;

struct CancelamentoVenda {
    int id_venda = 0;
    int id_usuario = 0;            // who cancels (0: the session's user for the stock movements)
    QString sJust;                 // reason; empty asks the operator for one
    bool estorna_caixa = false;    // reverse the sale's cash entries in open sessions
    bool estorna_estoque = false;  // put the sold stock (and ingredients) back
    bool estorna_fiado = false;    // credit the customer's account back
};

// Cancels the sale and everything it moved, in one transaction. False, with a message, when no reason
// is given, the sale does not exist or it is already cancelled (nothing is changed then).
// Database errors propagate and leave the sale as it was.
bool CancelaVenda(Connection &c, const Sessao &s, const CancelamentoVenda &cv);
bool CancelaVenda(Connection &c, const Sessao &s, int id_venda, int id_usuario, const QString &sJust,
                  bool estorna_caixa, bool estorna_estoque, bool estorna_fiado);

// Total of the sale's items. With bFracionadoMaiorValor the optionals' prices are first written into
// their items (`ite_005`, `acrescimo`).
Currency TotalItensVenda(Connection &c, const Sessao &s, int iVenda, bool bFracionadoMaiorValor);

// The sale's total less its company's reduction percentage (`empresas.perc_red`), which the sale keeps in
// `total_venda` beside the total itself (`ven_009`), as fn_calcula_total_venda does: SQL over the statement's
// expressions for the total and the company.
QString sqlTotalReduzido(const QString &total, const QString &empresa);

// Marks the sale's account as printed (status 21) by the session's user at the server's time.
void MudaStatusVendaImpresso(Connection &c, const Sessao &s, int iVenda);

// Re-applies the free-item rule to the sale's active items (ascending item number); on any error the
// sale is left as it was and "Não foi possível recalcular os itens!" is shown.
void RecalcularGratis(Connection &c, const Sessao &s, int iVenda);

} // namespace core
