#pragma once
// A query result as a record source of the report layer: columns by name, numerics exact, NULL kept.
#include "core/Database.h"
#include "platform/reports/DataSource.h"

namespace core {

class QueryDataSource : public reports::DataSource {
public:
    QueryDataSource() = default;
    explicit QueryDataSource(Result r) : m_result(std::move(r)) {}
    void setResult(Result r) { m_result = std::move(r); }
    const Result &result() const { return m_result; }

    int fieldCount() const override { return m_result.columnCount(); }
    QString fieldName(int i) const override { return m_result.columnName(i); }
    reports::FieldType fieldType(int i) const override;
    int rowCount() const override { return m_result.rowCount(); }
    QVariant value(int row, int field) const override { return m_result.field(row, field).value(); }
    using reports::DataSource::value;

private:
    Result m_result;
};

} // namespace core
