#pragma once
// Small pieces shared by the invoice screens: values of record fields, grids and lookups.
#include "core/Currency.h"
#include "core/ResultModel.h"

#include <QVariant>

#include <optional>

class QTableView;
class QWidget;

namespace invoices {

core::Currency moeda(const QVariant &v);
core::Quantity quantidade(const QVariant &v);
// A read-only grid of whole rows with its model.
QTableView *grade(QWidget *pai, const char *nome, core::ResultModel *&modelo);
// The lookup dialog: the chosen row's first column, or nothing when cancelled.
std::optional<QVariant> busca(QWidget *owner, const QString &sql, const QVector<int> &visiveis, const QStringList &desc,
                              int preset, const QString &filtro = {}, int largura = 0, int altura = 0);

} // namespace invoices
