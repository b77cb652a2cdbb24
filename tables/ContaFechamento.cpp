/*
 * Works out what a sale costs, what has been paid and what each person owes, from the fields the
 * closing screen fills in. Nothing is cached: each total is computed again from the fields and the
 * payment lines at every call. The two discount setters are the exception, since they store amount
 * and percentage together, so a later change in the items, the charge or the couvert needs the
 * discount applied again.
 */
#include "tables/ContaFechamento.h"

#include "core/Dialogs.h"

namespace tables {

using core::Currency;
using core::RoundMode;

namespace {
Currency r2(Currency v)
{
    return v.round2(RoundMode::HalfEven);
}
} // namespace

Currency ContaFechamento::total_couvert() const
{
    return r2(couvert_m * nro_couvert_m + couvert_f * nro_couvert_f);
}

Currency ContaFechamento::valor_total_venda() const
{
    return r2(valor_venda + total_couvert() + gorjeta + valor_tx - desconto);
}

// Advances are taken off before the split: a total of 100.00 with 10.00 paid ahead gives 3 people
// 30.00 each. With no number of people the whole remainder is returned instead of dividing by
// zero.
Currency ContaFechamento::valor_pessoa() const
{
    const Currency resto = valor_total_venda() - total_pago_antecipado();
    return r2(nro_pessoas != 0 ? resto.divInt(nro_pessoas, RoundMode::HalfEven) : resto);
}

// Same split without taking off the advances: 100.00 among 3 people is 33.33.
Currency ContaFechamento::valor_pessoa_total() const
{
    return r2(nro_pessoas != 0 ? valor_total_venda().divInt(nro_pessoas, RoundMode::HalfEven) : valor_total_venda());
}

Currency ContaFechamento::total_pago() const
{
    Currency t;
    for (const LinhaPagamento &l : pagamentos)
        t += l.valor;
    return t;
}

Currency ContaFechamento::total_pago_antecipado() const
{
    Currency t;
    for (const LinhaPagamento &l : pagamentos)
        if (l.antecipado)
            t += l.valor;
    return t;
}

// This and valor_troco read the same difference from its two sides, so at most one is above zero:
// 50.00 due and 60.00 paid gives 0 remaining and 10.00 change.
Currency ContaFechamento::valor_restante() const
{
    const Currency d = valor_total_venda() - total_pago();
    return d > Currency() ? d.roundTo(3, RoundMode::HalfEven) : Currency();
}

Currency ContaFechamento::valor_troco() const
{
    const Currency d = valor_total_venda() - total_pago();
    return d < Currency() ? (-d).roundTo(3, RoundMode::HalfEven) : Currency();
}

// The tip is left out here although valor_total_venda includes it, so a percentage discount does
// not reduce it.
Currency ContaFechamento::baseDesconto() const
{
    return valor_venda + valor_tx + total_couvert();
}

void ContaFechamento::aplicaDescontoPercentual(Currency percentual)
{
    // 10 % on a base of 85.50 stores 8.55.
    desconto_percent = percentual;
    desconto = r2(baseDesconto().mul(percentual, RoundMode::HalfEven).divInt(100, RoundMode::HalfEven));
}

void ContaFechamento::aplicaDescontoValor(Currency valor)
{
    desconto = valor;
    // A discount of 5.00 on a base of 80.00 stores 500 / 80 = 6.25 %. The zero base is tested
    // because the division could not be made.
    const Currency base = baseDesconto();
    desconto_percent = base.isZero() ? Currency() : (valor * 100).div(base, RoundMode::HalfEven);
}

Currency ContaFechamento::taxaServico(bool cobra, bool isento, Currency valor_venda, Currency isentos, Currency desconto)
{
    if (!cobra || isento)
        return {};
    // Rounded to the cent here, once: the sale, the closing rows, the bill, the receipt and the fiscal documents
    // carry this value.
    return r2((valor_venda - isentos - desconto).percent(Currency::fromInt(10), RoundMode::HalfEven));
}

bool insereParcela(QList<LinhaPagamento> &linhas, core::DialogService &dialogos, const LinhaPagamento &nova)
{
    LinhaPagamento l = nova;
    // Rounded before the test, so 0.004 becomes 0.00 and is refused.
    l.valor = r2(l.valor);
    if (l.valor <= Currency()) {
        core::MessageRequest m;
        m.text = QStringLiteral("Valor inválido!");
        m.title = QStringLiteral("Atenção");
        dialogos.message(m);
        return false;
    }
    for (LinhaPagamento &e : linhas) {
        if (e.id_formapgto != l.id_formapgto)
            continue;
        // Cash merges only when neither line is an advance, because an advance already has its own
        // cash entry. The line found keeps its own account and other data and only its amount
        // grows.
        if ((l.dinheiro && !l.antecipado && !e.antecipado) || l.fiado) {
            e.valor += l.valor;
            return true;
        }
    }
    // Only a credit line may carry a customer account; valorFiado takes the account from those
    // lines.
    if (!l.fiado)
        l.id_conta = 0;
    linhas << l;
    return true;
}

} // namespace tables
