#pragma once
// The pricing of a fractional item: each flavour's quantity (1/N) and share of the price, under the
// highest-price rule and the 70% rule for flavours of different categories. Every rounding is to the
// even cent on the exact value.
#include "core/Currency.h"
#include "tables/SeletoresItem.h"

#include <QVector>

namespace counter {

// Numbers the flavours 1..N, gives each quantity 1/N and the composition's size, and shares the price:
// with the highest-price rule, the first strictly highest unit price goes on its flavour and 0 on the
// others; otherwise each flavour gets round2(unit / N). Returns the total the label shows: the highest
// price under the highest-price rule, otherwise round2(sum of the units / N). An empty list gives 0.
core::Currency rateiaValores(QVector<tables::ItemFracionado> &itens, bool item_maior_valor,
                             const QString &tamanho, const QString &tamanho_desc);

// The 70% rule: with flavours of more than one category each unit price becomes 0.7 × its reference
// price × N (exact) and is marked; with one category the reference prices come back.
void valida70pc(QVector<tables::ItemFracionado> &itens);

// What runs after every addition and removal: share, then (with the rule on) the 70% rule and share again.
core::Currency recalculaFracionado(QVector<tables::ItemFracionado> &itens, bool item_maior_valor, bool setenta_pc,
                                   const QString &tamanho, const QString &tamanho_desc);

// "R$ 45,00"
QString textoTotalFracionado(core::Currency total);

} // namespace counter
