/*
 * A plain table held in memory: a list of field names and rows whose values are matched to the
 * names by position.
 */
#pragma once
// An in-memory table: named fields and rows of values (the program's client datasets).
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace core {

class ClientDataSet {
public:
    QStringList fieldNames;
    QVector<QVariantList> rows;

    int fieldCount() const { return fieldNames.size(); }
    int recordCount() const { return rows.size(); }
    // Ignores case; with duplicate names the first wins, and -1 means not found.
    int fieldIndex(const QString &name) const
    {
        for (int i = 0; i < fieldNames.size(); ++i)
            if (fieldNames[i].compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    QVariant value(int row, const QString &field) const
    {
        const int c = fieldIndex(field);
        // An unknown field, a row out of range or a row shorter than the field list gives an
        // invalid QVariant, so callers need no checks of their own.
        return (c < 0 || row < 0 || row >= rows.size() || c >= rows[row].size()) ? QVariant() : rows[row][c];
    }
    // The row's length is not checked against the field names.
    void append(const QVariantList &row) { rows.append(row); }
    void clear() { rows.clear(); }
};

} // namespace core
