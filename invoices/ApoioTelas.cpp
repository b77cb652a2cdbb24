#include "invoices/ApoioTelas.h"

#include "core/Dialogs.h"
#include "core/uBuscaRegistro.h"

#include <QHeaderView>
#include <QTableView>

namespace invoices {

using namespace core;

Currency moeda(const QVariant &v)
{
    return v.userType() == qMetaTypeId<Currency>() ? v.value<Currency>() : Currency::fromString(v.toString());
}

Quantity quantidade(const QVariant &v)
{
    if (v.userType() == qMetaTypeId<Quantity>())
        return v.value<Quantity>();
    if (v.userType() == qMetaTypeId<Currency>())
        return Quantity::fromRaw(divRound(v.value<Currency>().raw(), Currency::Scale / Quantity::Scale,
                                          RoundMode::HalfAwayFromZero));
    return Quantity::fromString(v.toString());
}

QTableView *grade(QWidget *pai, const char *nome, ResultModel *&modelo)
{
    auto *g = new QTableView(pai);
    g->setObjectName(QLatin1String(nome));
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->hide();
    modelo = new ResultModel(g);
    g->setModel(modelo);
    return g;
}

std::optional<QVariant> busca(QWidget *owner, const QString &sql, const QVector<int> &visiveis, const QStringList &desc,
                              int preset, const QString &filtro, int largura, int altura)
{
    TfrmBuscaRegistro b(owner, sql, visiveis, desc, preset, 0, filtro, largura, altura);
    dialogs().exec(&b);
    if (b.Tag != 1)
        return std::nullopt;
    return b.valor_retorno;
}

} // namespace invoices
