#pragma once
// The period of the report screens and the invoice lists, and the text that shows it.
#include <QDate>
#include <QDateTime>
#include <QString>

namespace backoffice {

struct Periodo {
    QDateTime inicio;
    QDateTime fim;
};

// From the start date at 00:00:00 to the end date at 23:59:59 (timestamps compared with both, inclusive).
Periodo periodoDiasInteiros(const QDate &inicial, const QDate &final_);
// From the start date at 00:00 up to and including 00:00 of the day after the end date.
Periodo periodoAteDiaSeguinte(const QDate &inicial, const QDate &final_);
// The date part of the column between the date parts of the two named parameters.
QString condicaoDataEntre(const QString &coluna, const QString &parametroInicio, const QString &parametroFim);
// Both dates "dd/mm/yyyy" joined by the separator ("01/03/2026 a 31/03/2026").
QString textoPeriodo(const QDate &inicial, const QDate &final_, const QString &separador = QStringLiteral(" a "));

// "PERÍODO: DE dd/mm/yyyy ATÉ dd/mm/yyyy", the heading of the cancellation reports.
QString textoPeriodoDeAte(const QDate &inicial, const QDate &final_);

} // namespace backoffice
