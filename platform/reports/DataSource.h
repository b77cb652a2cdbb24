#pragma once
// Record sources of the report layer: field names and types, rows, values (NULL kept as an
// invalid QVariant). Exact decimals travel as platform::Currency values.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace reports {

enum class FieldType { Text, Integer, Float, Decimal, Date, DateTime, Boolean, Blob, Picture };

class DataSource {
public:
    virtual ~DataSource() = default;
    virtual int fieldCount() const = 0;
    virtual QString fieldName(int i) const = 0;
    virtual FieldType fieldType(int i) const = 0;
    virtual int rowCount() const = 0;
    virtual QVariant value(int row, int field) const = 0;

    int fieldIndex(const QString &name) const
    {
        for (int i = 0; i < fieldCount(); ++i)
            if (fieldName(i).compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    QVariant value(int row, const QString &name) const
    {
        const int i = fieldIndex(name);
        return i < 0 ? QVariant() : value(row, i);
    }
};

// An in-memory table with typed fields. Text fields keep whatever they are given (no size cut).
class MemTable : public DataSource {
public:
    struct Field {
        QString name;
        FieldType type = FieldType::Text;
        int size = 0; // informative only
    };

    MemTable() = default;
    explicit MemTable(QVector<Field> fields) : m_fields(std::move(fields)) {}
    void addField(const QString &name, FieldType type, int size = 0) { m_fields.append({name, type, size}); }
    // Appends an empty row (all NULL) and returns its index.
    int append();
    int append(const QVariantList &values);
    void set(int row, const QString &field, const QVariant &value);
    void set(const QString &field, const QVariant &value) { set(m_rows.size() - 1, field, value); }
    void clear() { m_rows.clear(); }
    const QVector<Field> &fields() const { return m_fields; }

    int fieldCount() const override { return m_fields.size(); }
    QString fieldName(int i) const override { return m_fields.value(i).name; }
    FieldType fieldType(int i) const override { return m_fields.value(i).type; }
    int rowCount() const override { return m_rows.size(); }
    QVariant value(int row, int field) const override;
    using DataSource::value;

private:
    QVector<Field> m_fields;
    QVector<QVariantList> m_rows;
};

} // namespace reports
