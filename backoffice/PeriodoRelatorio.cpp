#include "backoffice/PeriodoRelatorio.h"

namespace backoffice {

Periodo periodoDiasInteiros(const QDate &inicial, const QDate &final_)
{
    return {QDateTime(inicial, QTime(0, 0, 0)), QDateTime(final_, QTime(23, 59, 59))};
}

Periodo periodoAteDiaSeguinte(const QDate &inicial, const QDate &final_)
{
    return {QDateTime(inicial, QTime(0, 0, 0)), QDateTime(final_.addDays(1), QTime(0, 0, 0))};
}

QString condicaoDataEntre(const QString &coluna, const QString &parametroInicio, const QString &parametroFim)
{
    return QStringLiteral("cast(%1 as date) between cast(:%2 as date) and cast(:%3 as date)")
        .arg(coluna, parametroInicio, parametroFim);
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
