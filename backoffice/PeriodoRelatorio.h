#pragma once
// The period of the report screens and the invoice lists, and the text that shows it.
#include <QDate>
#include <QDateTime>
#include <QString>

namespace backoffice {

// A half-open range of moments: from `inicio` (included) up to `fim` (left out).
struct Periodo {
    QDateTime inicio;
    QDateTime fim;
};

// From the start date at 00:00 up to 00:00 of the day after the end date, left out: a moment at midnight of
// the first day belongs to the new period.
Periodo periodoRelatorio(const QDate &inicial, const QDate &final_);
// The column within the two named parameters of a period: "col >= :ini and col < :fim".
QString condicaoPeriodo(const QString &coluna, const QString &parametroInicio, const QString &parametroFim);
// Both dates "dd/mm/yyyy" joined by the separator ("01/03/2026 a 31/03/2026").
QString textoPeriodo(const QDate &inicial, const QDate &final_, const QString &separador = QStringLiteral(" a "));

// "PERÍODO: DE dd/mm/yyyy ATÉ dd/mm/yyyy", the heading of the cancellation reports.
QString textoPeriodoDeAte(const QDate &inicial, const QDate &final_);

} // namespace backoffice
