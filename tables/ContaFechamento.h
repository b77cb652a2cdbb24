#pragma once
// The closing screen's sums: the calculated fields of the sale record (every rounding to 2 decimals half to
// even), paid, remaining and change (3 decimals), the discount both ways and the payment lines with their
// merge rules.
#include "core/Currency.h"
#include "tables/RegrasFechamento.h"

#include <QList>

namespace core {
class DialogService;
}

namespace tables {

struct ContaFechamento {
    core::Currency valor_venda;      // ven_009
    core::Currency gorjeta;
    core::Currency valor_tx;         // service charge
    core::Currency couvert_m, couvert_f;
    int nro_couvert_m = 0, nro_couvert_f = 0;
    int nro_pessoas = 0;
    core::Currency desconto;
    core::Currency desconto_percent; // kept to four decimals
    QList<LinhaPagamento> pagamentos;

    core::Currency total_couvert() const;
    core::Currency valor_total_venda() const;
    core::Currency valor_pessoa() const;
    core::Currency valor_pessoa_total() const;
    core::Currency total_pago() const;
    core::Currency total_pago_antecipado() const;
    core::Currency valor_restante() const;
    core::Currency valor_troco() const;

    // The discount base: items, service charge and couvert (0 gives 0 %).
    core::Currency baseDesconto() const;
    void aplicaDescontoPercentual(core::Currency percentual);
    void aplicaDescontoValor(core::Currency valor);

    // The service charge: 10 % of the items that pay it, less the discount, rounded to the cent (halves to
    // even); 0 when the kind does not charge it or the exemption box is ticked. `isentos` is the total of the
    // items whose product pays none. Every screen and print that shows the charge takes it from here.
    static core::Currency taxaServico(bool cobra, bool isento, core::Currency valor_venda, core::Currency isentos,
                                      core::Currency desconto);
};

// Adds a payment line or merges it: a cash payment into the line of the same form that is not an advance;
// a credit-account payment into any line of the same form. An amount of 0 or less shows "Valor inválido!"
// and adds nothing (false).
bool insereParcela(QList<LinhaPagamento> &linhas, core::DialogService &dialogos, const LinhaPagamento &nova);

} // namespace tables
