// The period helpers at their boundaries and the filter builder's conditions and parameters, on the
// database.
#include "backoffice/FiltroSql.h"
#include "backoffice/PeriodoRelatorio.h"
#include "testsupport/TestDatabase.h"

#include <gtest/gtest.h>

using namespace backoffice;

namespace {

// Counts the moments of the list that satisfy the condition, with the period's parameters.
int conta(const QString &condicao, const Periodo &p, const core::Params &extra = {})
{
    core::Params ps{{QStringLiteral("ini"), p.inicio}, {QStringLiteral("fim"), p.fim}};
    ps += extra;
    return testsupport::db()
        .exec(QStringLiteral("select count(*) from (values (timestamp '2026-03-09 23:59:59'), (timestamp '2026-03-10 00:00:00'), "
                             "(timestamp '2026-03-12 23:59:59'), (timestamp '2026-03-13 00:00:00'), "
                             "(timestamp '2026-03-13 00:00:01')) t(m) where ") +
                  condicao,
              ps)
        .field(0, 0)
        .asInt();
}

} // namespace

TEST(PeriodoRelatorio, FromMidnightOfTheFirstDayToMidnightAfterTheLastLeftOut)
{
    const Periodo p = periodoRelatorio(QDate(2026, 3, 10), QDate(2026, 3, 12));
    EXPECT_EQ(p.inicio, QDateTime(QDate(2026, 3, 10), QTime(0, 0, 0)));
    EXPECT_EQ(p.fim, QDateTime(QDate(2026, 3, 13), QTime(0, 0, 0)));
    // 10/03 00:00 and the whole of 12/03 are in; 13/03 at 00:00 belongs to the next period.
    EXPECT_EQ(conta(condicaoPeriodo(QStringLiteral("m"), QStringLiteral("ini"), QStringLiteral("fim")), p), 2);
    EXPECT_EQ(condicaoPeriodo(QStringLiteral("v.ven_004"), QStringLiteral("a"), QStringLiteral("b")),
              QStringLiteral("v.ven_004 >= :a and v.ven_004 < :b"));
    // A fraction of a second before midnight is still the last day's.
    EXPECT_EQ(testsupport::db()
                  .exec(QStringLiteral("select count(*) from (values (timestamp '2026-03-12 23:59:59.5')) t(m) where ") +
                            condicaoPeriodo(QStringLiteral("m"), QStringLiteral("ini"), QStringLiteral("fim")),
                        core::Params{{QStringLiteral("ini"), p.inicio}, {QStringLiteral("fim"), p.fim}})
                  .field(0, 0)
                  .asInt(),
              1);
    EXPECT_EQ(textoPeriodo(QDate(2026, 3, 1), QDate(2026, 3, 31)), QStringLiteral("01/03/2026 a 31/03/2026"));
}

TEST(FiltroSql, ConditionsCarryTheirParametersAndAFreshFilterStartsEmpty)
{
    FiltroSql vazio;
    EXPECT_EQ(vazio.where(), QStringLiteral("where true"));
    EXPECT_EQ(vazio.eTambem(), QString());

    const struct {
        int tipoVenda;
        SelecaoCategoria categoria;
        bool exige;
        QString texto;
        int parametros;
    } casos[] = {
        {0, {}, false, QString(), 0},
        {0, {}, true, QStringLiteral(" and (coalesce(m.cat_001, 0) > 0)"), 0},
        {0, {true, QString()}, true, QString(), 0},
        {3, {true, 7}, false, QStringLiteral(" and (v.ven_024 = :tipo_venda) and (m.cat_001 = :id_categoria)"), 2},
    };
    for (const auto &c : casos) {
        FiltroSql f;
        filtraTipoVenda(f, c.tipoVenda);
        filtraCategoria(f, c.categoria, QStringLiteral("m.cat_001"), c.exige);
        EXPECT_EQ(f.eTambem(), c.texto);
        EXPECT_EQ(f.parametros().size(), c.parametros);
    }
    FiltroSql f;
    filtraTipoVenda(f, 3);
    EXPECT_EQ(f.parametros().first().second.toString(), QStringLiteral("B"));
    // Values are bound: a quote in a value stays part of the value.
    f.e(QStringLiteral("x = :x"), {{QStringLiteral("x"), QStringLiteral("O'BRIEN")}});
    const core::Result r = testsupport::db().exec(
        QStringLiteral("select count(*) from (values ('B', 'O''BRIEN'), ('M', 'O''BRIEN'), ('B', 'OBRIEN')) v(ven_024, x) ") + f.where(),
        f.com({}));
    EXPECT_EQ(r.field(0, 0).asInt(), 1);
}
