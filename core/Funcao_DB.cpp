/*
 * Runs SQL on a connection and gives back plain C++ values. The overloads without a connection
 * forward to their counterparts with conexao(), so each piece of work is written once. The
 * BuscaCampo overloads share one template, busca, which runs the select and hands over the first
 * field, while each overload supplies the conversion to its own type. The table-based id functions
 * all end in one statement that reads the highest key and records the number given out in
 * reserva_id. The dataset insert builds its text once and then sends it row by row through
 * ExecutaComandoSQL.
 */
#include "core/Funcao_DB.h"

#include "core/ClientDataSet.h"
#include "core/Dialogs.h"

namespace core {

std::unique_ptr<Query> CriaUniQuery(Connection &c)
{
    return std::make_unique<Query>(c);
}

void PreparaQuerySQL(Query &q, const QString &sql)
{
    q.close();
    q.setSql(sql);
}

bool ExecutaConsultaSQL(Query &q, const QString &sql, const Params &params)
{
    PreparaQuerySQL(q, sql);
    for (const auto &p : params)
        q.bind(p.first, p.second);
    q.open();
    return q.recordCount() > 0;
}

qint64 ExecutaComandoSQL(Connection &c, const QString &sql)
{
    return c.exec(sql).rowsAffected();
}

qint64 ExecutaComandoSQL(const QString &sql)
{
    return ExecutaComandoSQL(conexao(), sql);
}

qint64 ExecutaComandoSQL(Connection &c, const QString &sql, const QVariant &parametros)
{
    QVariantList values;
    // A list is unpacked so that each element becomes one positional value, and anything else
    // becomes a one-element list. An invalid QVariant is therefore still one value, while an empty
    // list supplies none.
    if (parametros.metaType().id() == QMetaType::QVariantList || parametros.metaType().id() == QMetaType::QStringList)
        values = parametros.toList();
    else
        values.append(parametros);
    return c.execPositional(sql, values).rowsAffected();
}

qint64 ExecutaComandoSQL(const QString &sql, const QVariant &parametros)
{
    return ExecutaComandoSQL(conexao(), sql, parametros);
}

namespace {
// Runs the select; returns the first field of the first row, or an invalid Field when there is none.
template <typename Fn>
bool busca(Connection &c, const QString &sql, const Params &params, const QString &nome, bool aviso, Fn &&take)
{
    // Both counts are tested because take reads field (0, 0), so a statement that returns no
    // columns counts as not found. When nothing is found take is not called, and the overloads
    // decide what happens to their variable.
    const Result r = c.exec(sql, params);
    if (r.rowCount() > 0 && r.columnCount() > 0) {
        take(r.field(0, 0));
        return true;
    }
    if (aviso)
        core::aviso(nome + QStringLiteral(" não encontrada(o)!"));
    return false;
}
} // namespace

bool BuscaCampo(Connection &c, QString &campo, const QString &sql, const QString &nome, bool aviso, const Params &p)
{
    // The lambda writes straight into the caller's variable, and only when a row exists. The clear
    // below keeps text from an earlier lookup from passing for this one's result.
    const bool found = busca(c, sql, p, nome, aviso, [&](const Field &f) { campo = f.asString(); });
    if (!found)
        campo.clear();
    return found;
}

bool BuscaCampo(Connection &c, double &campo, const QString &sql, const QString &nome, bool aviso, const Params &p)
{
    // Nothing is reset here, so a caller can preset a default: with campo at 1.0 and no row, it is
    // still 1.0 afterwards. The result tells the two cases apart.
    return busca(c, sql, p, nome, aviso, [&](const Field &f) { campo = f.asDouble(); });
}

bool BuscaCampo(Connection &c, int &campo, const QString &sql, const QString &nome, bool aviso, const Params &p)
{
    return busca(c, sql, p, nome, aviso, [&](const Field &f) { campo = f.asInt(); });
}

bool BuscaCampo(Connection &c, QVariant &campo, const QString &sql, const QString &nome, bool aviso, const Params &p)
{
    const bool found = busca(c, sql, p, nome, aviso, [&](const Field &f) { campo = f.value(); });
    if (!found)
        campo = QVariant();
    return found;
}

bool BuscaCampo(Connection &c, QDateTime &campo, const QString &sql, const QString &nome, bool aviso, const Params &p)
{
    return busca(c, sql, p, nome, aviso, [&](const Field &f) { campo = f.asDateTime(); });
}

bool BuscaCampo(Connection &c, bool &campo, const QString &sql, const QString &nome, bool aviso, const Params &p)
{
    return busca(c, sql, p, nome, aviso, [&](const Field &f) { campo = f.asBool(); });
}

bool BuscaCampo(Connection &c, Currency &campo, const QString &sql, const QString &nome, bool aviso, const Params &p)
{
    return busca(c, sql, p, nome, aviso, [&](const Field &f) { campo = f.asCurrency(); });
}

// Draws the number in a single statement, so reading the maximum and recording the reservation are
// not separate round trips. A number drawn but not used for a row leaves a gap, because later
// calls count on from the reservation.
int NovoId(Connection &c, const QString &tabela, const QString &chave, int id_empresa, const QString &campoEmpresa,
           const QString &filtro)
{
    // The SQL below ends in "and" plus the filter, so a blank filter needs a condition that is
    // true for every row.
    const QString f = filtro.trimmed().isEmpty() ? QStringLiteral(" true ") : filtro;
    // The coalesce covers a count without rows, where max is null: 0 + 1 gives 1 as the first
    // number.
    const QString maxSql = QStringLiteral("select coalesce(max(%1) ,0)+1 from %2 where %3=%4 and %5")
                               .arg(chave, tabela, campoEmpresa, QString::number(id_empresa), f);
    // The reservation row keeps the last number handed out for this count, so a number drawn by one
    // terminal is never drawn again by another before its row is inserted.
    const QString key = QStringLiteral("%1|%2|%3|%4|%5")
                            .arg(tabela.toLower(), chave.toLower(), campoEmpresa.toLower(),
                                 QString::number(id_empresa), f.trimmed());
    // With a highest key of 7, m is 8 and the first call stores and returns 8. A second call
    // before that row is inserted still has m = 8 but meets the stored key, so it returns
    // greatest(8 + 1, 8) = 9. If the table has meanwhile reached 20 by another route, m = 21 wins
    // over 10. The key must stay the same for the same count: identifiers are lower-cased, but the
    // filter is only trimmed, so a filter spelled differently starts a reservation of its own.
    const QString sql = QStringLiteral(
                            "with m as (%1) "
                            "insert into reserva_id (chave, ultimo) select :chave, (select * from m) "
                            "on conflict (chave) do update set ultimo = greatest(reserva_id.ultimo + 1, (select * from m)) "
                            "returning ultimo")
                            .arg(maxSql);
    const Result r = c.exec(sql, Params{{QStringLiteral("chave"), key}});
    return r.rowCount() > 0 ? r.field(0, 0).asInt() : 0;
}

int NovoId(const QString &tabela, const QString &chave, int id_empresa, const QString &campoEmpresa,
           const QString &filtro)
{
    return NovoId(conexao(), tabela, chave, id_empresa, campoEmpresa, filtro);
}

// The filter is part of the reservation key, so this numbering runs apart from other counts on the
// same table and company.
int NovoNumeroDelivery(Connection &c, int id_empresa)
{
    return NovoId(c, QStringLiteral("venda"), QStringLiteral("ven_029"), id_empresa, QStringLiteral("emp_001"),
                  QStringLiteral("ven_024 = 'D'"));
}

// Gives the condition "1=1" with the filter " true ", and a reservation key ending in "|1|1|true".
// Code drawing whole-table ids through NovoId directly must pass the same 1 and "1" to share that
// reservation.
int NovoIdTabela(Connection &c, const QString &tabela, const QString &chave)
{
    // "1=1" stands for the company condition: the whole table counts.
    return NovoId(c, tabela, chave, 1, QStringLiteral("1"));
}

// Leaves reserva_id alone and relies on the database sequence, so its numbers are not coordinated
// with those of the other overloads.
int NovoId(Connection &c, const QString &sequencial)
{
    const Result r = c.exec(QStringLiteral("select nextval(:seq) id"), Params{{QStringLiteral("seq"), sequencial}});
    return r.field(0, QStringLiteral("id")).asInt();
}

QDateTime DataServer(Connection &c)
{
    const Result r = c.exec(QStringLiteral(" SELECT NOW()::TIMESTAMP(0) AS DATA"));
    return r.field(0, QStringLiteral("DATA")).asDateTime();
}

// For the columns a and b the lines read " WHERE a = :a" and "   AND b = :b". Each column name
// doubles as its parameter name, so a name can appear only once with its own value. The WHERE
// comes with the first column, so a condition that begins with " AND " needs at least one column
// before it.
QStringList Exists_Record_SQL(const QString &Tabela, const QStringList &Campo, const QString &condicao)
{
    QStringList lines;
    lines << QStringLiteral(" SELECT COUNT(1) AS CONTADOR ") << QStringLiteral(" FROM ") + Tabela;
    for (int i = 0; i < Campo.size(); ++i)
        lines << (i == 0 ? QStringLiteral(" WHERE ") : QStringLiteral("   AND ")) + Campo[i] + QStringLiteral(" = :")
                     + Campo[i];
    if (!condicao.isEmpty())
        lines << condicao;
    return lines;
}

bool Exists_Record(Connection &c, const QString &Tabela, const QStringList &Campo, const QVariantList &Valor,
                   const QString &condicao)
{
    Query q(c);
    q.setSql(Exists_Record_SQL(Tabela, Campo, condicao).join(QLatin1Char('\n')));
    // The parameters are bound under the names used in the generated text. When Valor is shorter
    // than Campo, the remaining columns get an invalid QVariant instead of an index beyond the
    // list.
    for (int i = 0; i < Campo.size(); ++i)
        q.bind(Campo[i], i < Valor.size() ? Valor[i] : QVariant());
    q.open();
    // A count without grouping returns one row even when nothing matches, so the field can be read
    // without testing for a row first.
    return q.field(QStringLiteral("CONTADOR")).asInt() > 0;
}

// Numbers the placeholders in field order: two fields a and b give "( a,b) values (:par0,:par1)".
// Since the values are bound by position, each row must hold its values in the order of
// fieldNames.
QString insereClientDataSet_SQL(const ClientDataSet &ds, const QString &tabela)
{
    QStringList params;
    for (int i = 0; i < ds.fieldCount(); ++i)
        params << QStringLiteral(":par%1").arg(i);
    return QStringLiteral(" insert into ") + tabela + QStringLiteral(" ( ") + ds.fieldNames.join(QLatin1Char(','))
           + QStringLiteral(") values (") + params.join(QLatin1Char(',')) + QStringLiteral(")");
}

bool insereClientDataSet(Connection &c, const ClientDataSet &ds, const QString &tabela)
{
    if (ds.recordCount() == 0)
        return false;
    const QString sql = insereClientDataSet_SQL(ds, tabela);
    qint64 last = 0;
    // Each row is a command of its own and no transaction is opened here, so a caller that needs
    // all rows or none must open one around the call.
    for (const QVariantList &row : ds.rows)
        last = ExecutaComandoSQL(c, sql, QVariant(row));
    return last > 0;
}

} // namespace core
