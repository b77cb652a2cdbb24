/*
 * Feeds a stored query result to Qt views: setResult swaps the whole result inside a model reset,
 * and data() gives each field as formatted text, raw value or alignment according to the role.
 * Captions are held apart from the result, so they survive a new one.
 */
#include "core/ResultModel.h"

#include "core/CampoNumero.h"

namespace core {

void ResultModel::setResult(const Result &r)
{
    beginResetModel();
    m_result = r;
    endResetModel();
}

void ResultModel::setCaption(const QString &column, const QString &caption)
{
    m_captions.insert(column.toLower(), caption);
    // The whole header is announced because the column's index is not looked up; qMax keeps the
    // last section at 0 when there are no columns.
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, qMax(0, columnCount() - 1));
}

int ResultModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and the cells of a table have no children.
    return parent.isValid() ? 0 : m_result.rowCount();
}

int ResultModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_result.columnCount();
}

QVariant ResultModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const Field f = m_result.field(index.row(), index.column());
    if (role == Qt::DisplayRole) {
        const QVariant v = f.value();
        if (v.userType() == qMetaTypeId<Currency>()) {
            // A column without declared decimals (a sum, a product) shows two, as money; cast it to show others.
            const int escala = m_result.columnScale(index.column());
            // A declared scale of 3 is used as it is; -1 becomes 2.
            return textoEscala(v.value<Currency>(), escala < 0 ? 2 : escala);
        }
        if (v.metaType().id() == QMetaType::QDate)
            return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
        if (v.metaType().id() == QMetaType::QDateTime)
            return v.toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
        if (v.metaType().id() == QMetaType::Bool)
            return v.toBool() ? QStringLiteral("Sim") : QStringLiteral("Não");
        return f.isNull() ? QVariant() : QVariant(f.asString());
    }
    // Callers of these roles get the typed value, not the formatted text.
    if (role == Qt::EditRole || role == Qt::UserRole)
        return f.value();
    if (role == Qt::TextAlignmentRole) {
        const QVariant v = f.value();
        const int t = v.userType();
        if (t == qMetaTypeId<Currency>() || t == QMetaType::Int || t == QMetaType::LongLong || t == QMetaType::Double)
            return int(Qt::AlignRight | Qt::AlignVCenter);
    }
    return {};
}

QVariant ResultModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (o == Qt::Vertical)
        return section + 1;
    const QString name = m_result.columnName(section);
    // Without a caption the header shows the column name in its own letter case.
    return m_captions.value(name.toLower(), name);
}

} // namespace core
