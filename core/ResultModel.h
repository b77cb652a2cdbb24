#pragma once
// A read-only table model over a query result, for grids.
#include "core/Database.h"

#include <QAbstractTableModel>

namespace core {

class ResultModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ResultModel(QObject *parent = nullptr) : QAbstractTableModel(parent) {}
    void setResult(const Result &r);
    const Result &result() const { return m_result; }
    // Column captions shown in the header (by column name, case-insensitive).
    void setCaption(const QString &column, const QString &caption);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;
    Field field(int row, const QString &column) const { return m_result.field(row, column); }

private:
    Result m_result;
    QHash<QString, QString> m_captions;
};

} // namespace core
