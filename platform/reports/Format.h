#pragma once
// Value formatting with Brazilian separators, whatever the process locale.
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <optional>

namespace reports {

// Number masks: ",0.00", "-,0.00", "+,0.00", "#,##0.00", "R$ #,##0.00", "0", "000,000,000", ",0.000"
// and the "%2.2n" form. Half away from zero on the exact decimal value.
QString formatNumber(const QVariant &value, const QString &mask);
// Date masks in the program's style: "dd/mm/yyyy", "hh:mm", "hh:nn:ss", "DD/MM/YYYY - hh:nn:ss".
QString formatDateTime(const QDateTime &value, const QString &mask);
// Any value: numbers with a number mask, dates with a date mask; empty mask gives the plain text
// (decimals as ",0.00"). NULL gives the empty text.
QString formatValue(const QVariant &value, const QString &mask = {});
// The value as an exact four-decimal amount (doubles through their 15-digit text); none for non-numbers.
std::optional<qint64> toRaw4(const QVariant &value);
// True for values that add into sums.
bool isNumeric(const QVariant &value);

} // namespace reports
