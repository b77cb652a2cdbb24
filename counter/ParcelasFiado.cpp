/*
 * Works out an instalment plan in integer arithmetic, so amounts never pass through floating
 * point. Exact divisions go through divideParDeCima: callers scale raw four-decimal amounts so
 * that one rounding lands on cents. divideParcelas builds the amounts on divideCentavos, while
 * vencimentos builds the dates on the day check and the reference date. The functions share no
 * state, and today's date comes from the caller.
 */
#include "counter/ParcelasFiado.h"

namespace counter {

using core::Currency;

__int128 divideParDeCima(__int128 num, __int128 den)
{
    if (den < 0) {
        num = -num;
        den = -den;
    }
    __int128 q = num / den;
    __int128 r = num % den;
    // Integer division truncates toward zero, so a negative remainder is moved to the floor
    // quotient: -7 / 2 gives q = -3, r = -1, then q = -4, r = 1. The tie test below then works for
    // both signs.
    if (r < 0) {
        r += den;
        q -= 1;
    }
    const __int128 dobro = 2 * r;
    // At an exact half only an odd quotient moves up: 5 / 2 stays 2, 7 / 2 becomes 4.
    if (dobro > den || (dobro == den && (q % 2 != 0)))
        q += 1;
    return q;
}

QString textoSituacaoCliente(int situacao)
{
    switch (situacao) {
    case 2:
        return QStringLiteral("Não foi possível fazer a venda! Cadastro em observação!");
    case 3:
        return QStringLiteral("Não foi possível fazer a venda! Cadastro está inativo!");
    case 4:
        return QStringLiteral("Não foi possível fazer a venda! Cadastro está no SPC!");
    default:
        return QStringLiteral("Não foi possível fazer a venda! Cadastro está no Bloqueado!");
    }
}

Currency round2(Currency v)
{
    return v.round2(core::RoundMode::HalfEven);
}

Currency divideCentavos(Currency a, int n)
{
    if (n <= 0)
        return Currency();
    // raw / (100 n) cents.
    return Currency::fromCents(static_cast<int64_t>(divideParDeCima(a.raw(), __int128(100) * n)));
}

Currency percentualCentavos(Currency valor, Currency pct)
{
    // raw * raw carries eight decimals; the percent takes two more; cents keep two.
    return Currency::fromCents(static_cast<int64_t>(divideParDeCima(__int128(valor.raw()) * pct.raw(), __int128(100) * 10000 * 100)));
}

Currency valorParcelaSaldo(Currency valor_fiado, Currency saldo)
{
    if (saldo >= valor_fiado)
        return valor_fiado;
    if (saldo <= Currency())
        return Currency();
    return saldo;
}

QList<Currency> divideParcelas(Currency a, int n)
{
    QList<Currency> out;
    if (n <= 0)
        return out;
    const Currency parcela = divideCentavos(a, n);
    for (int i = 1; i < n; ++i)
        out << parcela;
    // 10.00 in 3 gives 3.33, 3.33 and 3.34.
    out << a - parcela * (n - 1);
    return out;
}

int diaVencimentoValido(int dia)
{
    return dia < 0 || dia > 31 ? 0 : dia;
}

QDate dataReferencia(const QDate &hoje, int dia)
{
    const int mes = hoje.month();
    if (mes == 2)
        dia = qMin(dia, 28);
    else if (mes == 4 || mes == 6 || mes == 9 || mes == 11)
        dia = qMin(dia, 30);
    QDate ref(hoje.year(), mes, qMin(dia, hoje.daysInMonth()));
    // A due day equal to today stays today.
    if (ref < hoje) {
        const QDate proximo = hoje.addMonths(1);
        ref = QDate(proximo.year(), proximo.month(), qMin(dia, proximo.daysInMonth()));
    }
    return ref;
}

QDate somaMeses(const QDate &d, int n)
{
    return d.addMonths(n);
}

QList<QDate> vencimentos(const QDate &hoje, int dia, const QList<int> &dias_prazo)
{
    QList<QDate> out;
    dia = diaVencimentoValido(dia);
    const QDate ref = dia > 0 ? dataReferencia(hoje, dia) : QDate();
    // Months are added to the reference, not to the previous date, so 31 January comes back to 31
    // March after February's shorter date.
    for (int i = 0; i < dias_prazo.size(); ++i)
        out << (dia > 0 ? somaMeses(ref, i) : hoje.addDays(dias_prazo[i]));
    return out;
}

} // namespace counter
