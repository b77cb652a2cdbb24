#pragma once
// The arithmetic of the credit-account instalment plan: the row kept on the customer's balance, the split
// of what is left, and the due dates.
#include "core/Currency.h"

#include <QDate>
#include <QList>
#include <QString>

namespace counter {

// Integer quotient num / den rounded half to even.
__int128 divideParDeCima(__int128 num, __int128 den);

// The refusal of a credit sale or manual receivable for the customer's credit status (2 to 5).
QString textoSituacaoCliente(int situacao);

// Money rounded to cents, half to even (the counter screens' round2).
core::Currency round2(core::Currency v);
// a / n rounded to cents half to even, exactly (no intermediate rounding); n <= 0 gives 0.
core::Currency divideCentavos(core::Currency a, int n);
// valor * pct / 100 rounded to cents half to even, exactly.
core::Currency percentualCentavos(core::Currency valor, core::Currency pct);

// The value of the balance row: the customer's positive balance pays the credit first.
core::Currency valorParcelaSaldo(core::Currency valor_fiado, core::Currency saldo);

// n instalments of round2(a / n), the last one taking the remainder so that they add up to a.
QList<core::Currency> divideParcelas(core::Currency a, int n);

// The due day kept within 0..31 (anything else is 0: days are counted instead).
int diaVencimentoValido(int dia);

// The first due date for due day `dia` > 0: clamped to 28 in February and to 30 in 30-day months, this
// month's day, or next month's when it is already past.
QDate dataReferencia(const QDate &hoje, int dia);

// d plus n whole months; a day past the month's end falls on its last day.
QDate somaMeses(const QDate &d, int n);

// The due dates of a condition's rows (their dias_prazo in order): with a due day, the reference plus
// whole months (a day past the month's end falls on its last day); without one, today plus the row's days.
QList<QDate> vencimentos(const QDate &hoje, int dia, const QList<int> &dias_prazo);

} // namespace counter
