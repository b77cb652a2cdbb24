/*
 * Turns the two dates of a report screen into a half-open range of moments, the SQL condition that
 * tests a column against it and the heading text.
 */
#include "backoffice/PeriodoRelatorio.h"

namespace backoffice {

Periodo periodoRelatorio(const QDate &inicial, const QDate &final_)
{
    // An end of 31/03 gives `fim` 01/04 00:00, so 31/03 23:59:59 is still inside.
    return {QDateTime(inicial, QTime(0, 0, 0)), QDateTime(final_.addDays(1), QTime(0, 0, 0))};
}

QString condicaoPeriodo(const QString &coluna, const QString &parametroInicio, const QString &parametroFim)
{
    return QStringLiteral("%1 >= :%2 and %1 < :%3").arg(coluna, parametroInicio, parametroFim);
}

QString textoPeriodo(const QDate &inicial, const QDate &final_, const QString &separador)
{
    return inicial.toString(QStringLiteral("dd/MM/yyyy")) + separador + final_.toString(QStringLiteral("dd/MM/yyyy"));
}

QString textoPeriodoDeAte(const QDate &inicial, const QDate &final_)
{
    return QStringLiteral("PERÍODO: DE ") + textoPeriodo(inicial, final_, QStringLiteral(" ATÉ "));
}

} // namespace backoffice
