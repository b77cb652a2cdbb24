/*
 * Prices an item made of several flavours, rewriting the caller's list in place. rateiaValores
 * shares the current unit prices, and valida70pc rewrites those prices from the reference prices.
 * recalculaFracionado therefore shares again after valida70pc, because the first shares and total
 * rest on the old prices.
 */
#include "counter/RateioFracionado.h"

namespace counter {

using core::Currency;
using core::Quantity;
using core::RoundMode;

namespace {

// round2(valor / n), half to even on the exact quotient.
Currency divide2(Currency valor, int64_t n)
{
    // The raw value has four decimals, so dividing by n × 100 reaches cents in one rounding: 10.00
    // / 3 is 100000 / 300, or 333 cents.
    return Currency::fromCents(core::divRound(valor.raw(), __int128(n) * 100, RoundMode::HalfEven));
}

} // namespace

Currency rateiaValores(QVector<tables::ItemFracionado> &itens, bool item_maior_valor, const QString &tamanho,
                       const QString &tamanho_desc)
{
    const int n = itens.size();
    if (n == 0)
        return Currency();
    int maior = 0;
    Currency soma;
    for (int i = 0; i < n; ++i) {
        soma += itens[i].valor_unit;
        if (itens[i].valor_unit > itens[maior].valor_unit)
            maior = i;
    }
    const Quantity fracao = Quantity::fromInt(1).divInt(n, RoundMode::HalfEven);
    for (int i = 0; i < n; ++i) {
        auto &it = itens[i];
        it.nro_item = i + 1;
        it.quantidade = fracao;
        it.tamanho = tamanho;
        it.tamanho_desc = tamanho_desc;
        if (item_maior_valor)
            it.valor_fracionado = i == maior ? it.valor_unit : Currency();
        else
            it.valor_fracionado = divide2(it.valor_unit, n);
    }
    // The total is divided from the sum, not added up from the shares: three flavours at 10.00 get
    // 3.33 each, yet the total is 10.00.
    return item_maior_valor ? itens[maior].valor_unit : divide2(soma, n);
}

void valida70pc(QVector<tables::ItemFracionado> &itens)
{
    if (itens.isEmpty())
        return;
    bool diferentes = false;
    for (const auto &it : itens)
        diferentes = diferentes || it.id_categoria != itens.first().id_categoria;
    const int64_t n = itens.size();
    for (auto &it : itens) {
        // The factor N cancels the later division by N: with two flavours, a reference of 30.00
        // becomes 42.00 and its share 21.00, which is 70% of 30.00. Starting from valor_unit_ref
        // keeps repeated runs from compounding.
        if (diferentes) {
            // 0.7 × ref × N on the exact value, kept at four decimals
            it.valor_unit = Currency::fromRaw(core::divRound(__int128(it.valor_unit_ref.raw()) * 7 * n, 10, RoundMode::HalfEven));
            it.b_70pc_valor_unit = true;
        } else {
            it.valor_unit = it.valor_unit_ref;
            it.b_70pc_valor_unit = false;
        }
    }
}

Currency recalculaFracionado(QVector<tables::ItemFracionado> &itens, bool item_maior_valor, bool setenta_pc,
                             const QString &tamanho, const QString &tamanho_desc)
{
    Currency total = rateiaValores(itens, item_maior_valor, tamanho, tamanho_desc);
    if (setenta_pc) {
        valida70pc(itens);
        total = rateiaValores(itens, item_maior_valor, tamanho, tamanho_desc);
    }
    return total;
}

QString textoTotalFracionado(Currency total)
{
    return QStringLiteral("R$ ") + total.toBr(2, false);
}

} // namespace counter
