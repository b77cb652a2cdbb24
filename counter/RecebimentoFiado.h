#pragma once
// Receipt of credit-account receivables: late interest, the amount due, the checks of a confirmation, the
// bookings (one transaction) and the POS payment receipt.
#include "core/Currency.h"
#include "core/SessaoOperacao.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>

namespace core {
class Connection;
}

namespace reports {
class Label;
class MemTable;
class Panel;
class Report;
}

namespace counter {

// One receivable of the working list.
struct ContaRecebimento {
    int id_creceber = 0;
    int id_cliente = 0;
    int nota = 0;
    QString documento;
    QString descricao;
    QDate data_vencimento;
    QString tipo_venda;
    core::Currency valor;
    core::Currency valor_desconto;
    core::Currency valor_acrescimo;
    core::Currency valor_pago_db;       // partial payments already booked
    core::Currency taxa_juros;          // percent
    int dias_vencimento = 0;
    int meses_vencimento = 0;
    core::Currency valor_juros;         // computed here
    core::Currency valor_restante_calc; // amount due now
    core::Currency valor_pago;          // paid now
};

// Days late (0 on or before the due date).
int diasAtraso(const QDate &vencimento, const QDate &hoje);
// Whole months from the due date to yesterday (0 on or before the due date).
int mesesAtraso(const QDate &vencimento, const QDate &hoje);

// Rule 1: the flat rate once a day late; rule 2: compounded by whole months; any other rule: 0.
// Computed exactly in decimal and rounded to cents half to even.
core::Currency jurosAtraso(int tipo_calculo_juros, core::Currency taxa, core::Currency valor, int dias, int meses);

// Recomputes the row's delay, interest and amount due for `hoje`; a row paid in full stays paid in full.
void recalcula(ContaRecebimento &r, int tipo_calculo_juros, const QDate &hoje);

// The company's interest rule and the chosen receivables of the company, ordered by due date and id, each
// starting paid in full. The rate is the customer's (or the company's when the customer has none) when the
// company uses customer control, else 0.
struct ContasRecebimento {
    int tipo_calculo_juros = 0;
    QList<ContaRecebimento> contas;
};
ContasRecebimento carregaContas(core::Connection &c, int id_empresa, const QList<int> &ids, const QDate &hoje);

// The messages of step 3 (over-payment and negative payment per item, counted from 1); empty when sound.
QStringList verificaPagamentos(const QList<ContaRecebimento> &contas);

// The principal a payment gives back to the customer's balance: principal first, the discount credited by
// the payment that settles the receivable, never negative; interest and surcharge never count.
core::Currency creditoSaldo(core::Currency valor, core::Currency desconto, core::Currency pago_antes,
                            core::Currency pagamento, bool quita);

class RecebimentoRecusado : public std::runtime_error {
public:
    explicit RecebimentoRecusado(const QStringList &mensagens);
    QStringList mensagens;
};

struct Recebimento {
    int id_empresa = 0;
    int id_usuario = 0;      // the receiver recorded on the payments and movements
    int id_caixa = 0;        // the open cash session
    int id_formapgto = 0;
    QString observacao;
};

// Books every row with a payment in one transaction: the receivables are locked and the checks run again
// on their current figures (RecebimentoRecusado, nothing written). Returns the number of rows booked.
int gravaRecebimento(core::Connection &c, const Recebimento &r, const QList<ContaRecebimento> &contas);

// The payment receipt as POS tag text.
QString reciboPagamentoPOS(core::Connection &c, int id_empresa, const QList<ContaRecebimento> &contas,
                           const QString &forma_pagamento, core::Currency valor_entregue, const QString &sisDev,
                           const QString &versao);

// A report with the rows it is drawn from.
struct RelatorioFiado {
    RelatorioFiado();
    RelatorioFiado(RelatorioFiado &&) noexcept;
    ~RelatorioFiado();
    std::unique_ptr<reports::MemTable> dados;
    std::unique_ptr<reports::Report> rep;
};

// A one-line label of the counter's reports, 16 px high.
reports::Label *rotuloRelatorio(reports::Panel &b, const QString &nome, const QString &texto, double x, double y, double w,
                                bool negrito = false, bool direita = false);

// The payment receipt report ("repReciboPagamento"): the company, the customer of the first row, one line
// per receivable with its payment, the payment form and the sum.
RelatorioFiado reciboPagamentoRelatorio(core::Connection &c, int id_empresa, const QList<ContaRecebimento> &contas,
                                        const QString &forma_pagamento, const QString &sDataPagamento,
                                        const QString &sSisDev);

// Previews the payment receipt report, printing through the print dialog.
void mostraReciboPagamento(RelatorioFiado &r);

} // namespace counter
