/*
 * Stores report rows as lists of variants in field order, with an invalid variant for NULL. Writes
 * outside the table are ignored and reads outside it give NULL.
 */
#include "platform/reports/DataSource.h"

namespace reports {

int MemTable::append()
{
    m_rows.append(QVariantList(m_fields.size()));
    return m_rows.size() - 1;
}

int MemTable::append(const QVariantList &values)
{
    QVariantList row = values;
    while (row.size() < m_fields.size())
        row.append(QVariant());
    m_rows.append(row);
    return m_rows.size() - 1;
}

void MemTable::set(int row, const QString &field, const QVariant &value)
{
    const int f = fieldIndex(field);
    if (f < 0 || row < 0 || row >= m_rows.size())
        return;
    m_rows[row][f] = value;
}

QVariant MemTable::value(int row, int field) const
{
    // The column is tested against the row's own length, because a row appended before a later
    // addField is shorter than the field list.
    if (row < 0 || row >= m_rows.size() || field < 0 || field >= m_rows[row].size())
        return {};
    return m_rows[row][field];
}

} // namespace reports
