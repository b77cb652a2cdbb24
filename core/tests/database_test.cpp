/*
 * Exercises the PostgreSQL layer, from the text of a statement to the values read back. The parser
 * tests need no server: they check how named parameters become $1, $2 and how statements are
 * counted. The others work on the connection that db() returns, binding values by name or position
 * and reading typed fields, with failures arriving as DbError. A test that creates a temporary
 * table drops it before it ends, and transactions are closed again, so the next test finds the
 * connection as it was.
 */
#include "core/Database.h"
#include "testsupport/TestDatabase.h"

#include <gtest/gtest.h>

#include <thread>

using namespace core;
using testsupport::db;

TEST(ParameterParser, LeavesCastsQuotesAndCommentsAlone)
{
    // The position of a name in names gives its number: names[0] is sent as $1.
    struct Case { QString in; QString out; QStringList names; };
    const QList<Case> cases = {
        {"select :a, :b, :a", "select $1, $2, $1", {"a", "b"}},
        {"select NOW()::TIMESTAMP(0) AS DATA", "select NOW()::TIMESTAMP(0) AS DATA", {}},
        {"select 'a:b', :x::int", "select 'a:b', $1::int", {"x"}},
        {"select 'it''s :no', :yes", "select 'it''s :no', $1", {"yes"}},
        {"select E'\\' :no', :yes", "select E'\\' :no', $1", {"yes"}},
        {"select \":quoted\" from t where c = :v", "select \":quoted\" from t where c = $1", {"v"}},
        {"do $$ begin x := :no; end $$; select :p", "do $$ begin x := :no; end $$; select $1", {"p"}},
        {"do $fn$ select ':no' $fn$", "do $fn$ select ':no' $fn$", {}},
        {"select 1 -- :no\n, :v", "select 1 -- :no\n, $1", {"v"}},
        {"select /* :no /* nested :no */ */ :v", "select /* :no /* nested :no */ */ $1", {"v"}},
        {"update vendaitem set ite_002 = ite_002 + :QTD, quantidade_impressao = quantidade_impressao + :qtd where ite_001 = :id",
         "update vendaitem set ite_002 = ite_002 + $1, quantidade_impressao = quantidade_impressao + $1 where ite_001 = $2",
         {"qtd", "id"}},
        {"select $1", "select $1", {}},
        {"select array[1,2][1:2]", "select array[1,2][1:2]", {}},
    };
    for (const auto &c : cases) {
        const ParsedSql p = parseNamedParameters(c.in);
        EXPECT_EQ(p.sql, c.out) << c.in.toStdString();
        EXPECT_EQ(p.names, c.names) << c.in.toStdString();
    }
}

TEST(ParameterParser, CountsTopLevelStatements)
{
    // What counts is statements, not semicolons: a trailing one adds nothing, and those in quotes,
    // dollar-quoted bodies or comments are skipped.
    const QList<QPair<QString, int>> cases = {
        {"select 1", 1},
        {"select 1;", 1},
        {"select 1; select 2", 2},
        {"select 1;\n select 2;\n", 2},
        {"select ';'; select \";\"", 2},
        {"do $$ begin x := 1; y := 2; end $$; select 3;", 2},
        {"select 1 -- ; not one\n", 1},
        {"", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parseNamedParameters(c.first).statements, c.second) << c.first.toStdString();
}

TEST(Database, CountsStatementsAndRoundTripsSent)
{
    Connection &c = db();
    // The counters are running totals that include earlier tests, so only the difference between
    // two readings means anything.
    const ContadoresBanco antes = contadoresBanco();
    c.exec(QStringLiteral("select :a"), Params{{QStringLiteral("a"), 1}});
    // Three statements in one text are sent together: three on the statement counter, one on the
    // round trips.
    c.execRaw(QStringLiteral("select 1; select 2; select 3"));
    c.transaction([&] { c.execRaw(QStringLiteral("select 4")); });
    const ContadoresBanco depois = contadoresBanco();
    // One, three, then BEGIN, the statement and COMMIT; five round trips in all.
    EXPECT_EQ(depois.comandos - antes.comandos, 7);
    EXPECT_EQ(depois.idasEVoltas - antes.idasEVoltas, 5);
}

TEST(Database, NumericRoundTripsExactly)
{
    Connection &c = db();
    // The scales match the four decimals of Currency and the three of Quantity, so the server has
    // nothing to round.
    c.execRaw("create temp table t_num (v numeric(18,4), q numeric(15,3))");
    const Currency v = *Currency::parse(QStringLiteral("12345678.9999"));
    c.exec("insert into t_num (v, q) values (:v, :q)",
           Params{{"v", QVariant::fromValue(v)}, {"q", QVariant::fromValue(*Quantity::parse("1.255"))}});
    // The extra ::text column shows what the server itself stored. Without it, an error made both
    // in writing and in reading could cancel out.
    Result r = c.exec("select v, q, v::text as t from t_num");
    EXPECT_EQ(r.field(0, "v").asCurrency(), v);
    EXPECT_EQ(r.field(0, "t").asString(), QStringLiteral("12345678.9999"));
    EXPECT_EQ(r.field(0, "q").asQuantity().raw(), 1255);
    EXPECT_EQ(r.field(0, "v").value().value<Currency>(), v);
    c.execRaw("drop table t_num");
}

TEST(Database, TypedValuesAndNulls)
{
    Connection &c = db();
    // The casts give the parameters their types, since this select has no table column to take
    // them from.
    Result r = c.exec("select :i::int as i, :t::text as t, :d::date as d, :ts::timestamp as ts, :b::boolean as b, "
                      ":n::text as n, 'ação'::text as u",
                      Params{{"i", 42}, {"t", QStringLiteral("olá")}, {"d", QDate(2026, 12, 16)},
                             {"ts", QDateTime(QDate(2026, 12, 16), QTime(14, 5, 33))}, {"b", true}, {"n", QVariant()}});
    EXPECT_EQ(r.field(0, "i").asInt(), 42);
    EXPECT_EQ(r.field(0, "t").asString(), QStringLiteral("olá"));
    EXPECT_EQ(r.field(0, "d").asDate(), QDate(2026, 12, 16));
    EXPECT_EQ(r.field(0, "ts").asDateTime(), QDateTime(QDate(2026, 12, 16), QTime(14, 5, 33)));
    EXPECT_TRUE(r.field(0, "b").asBool());
    EXPECT_TRUE(r.field(0, "n").isNull());
    // NULL reads as an empty string instead of throwing; isNull is what tells it from a stored
    // empty text. As a QVariant it comes back invalid, the same form in which it was bound.
    EXPECT_EQ(r.field(0, "n").asString(), QString());
    EXPECT_FALSE(r.field(0, "n").value().isValid());
    EXPECT_EQ(r.field(0, "u").asString(), QStringLiteral("ação"));
    // Day-first date text, as some statements write it.
    EXPECT_EQ(c.exec("select '16/12/2026'::date as d").field(0, "d").asDate(), QDate(2026, 12, 16));
    // An unknown column name throws, so a typing error cannot pass for a NULL.
    EXPECT_THROW(r.field(0, "missing"), DbError);
}

TEST(Database, ErrorsKeepSqlState)
{
    Connection &c = db();
    try {
        c.execRaw("select * from table_that_does_not_exist");
        // FAIL leaves the test at once; it is reached only when execRaw lets the error pass.
        FAIL() << "no error";
    } catch (const DbError &e) {
        // 42P01 is PostgreSQL's code for an undefined table. Callers can test it whatever language
        // the server's message is in.
        EXPECT_EQ(e.sqlState(), QStringLiteral("42P01"));
        EXPECT_TRUE(e.message().contains("table_that_does_not_exist"));
    }
    // The connection is still usable.
    EXPECT_EQ(c.execRaw("select 1").field(0, 0).asInt(), 1);
}

TEST(Database, TransactionsAndSavepoints)
{
    Connection &c = db();
    c.execRaw("create temp table t_tx (v int)");
    c.transaction([&] {
        c.execRaw("insert into t_tx values (1)");
        // A transaction inside a transaction is a savepoint. The exception undoes row 2 alone and
        // is thrown on; EXPECT_THROW catches it before it reaches the outer block, which goes on
        // to insert 3 and commit, leaving 1 and 3.
        EXPECT_THROW(c.transaction([&] {
            c.execRaw("insert into t_tx values (2)");
            throw std::runtime_error("inner failure");
        }), std::runtime_error);
        c.execRaw("insert into t_tx values (3)");
    });
    EXPECT_EQ(c.execRaw("select string_agg(v::text, ',' order by v) from t_tx").field(0, 0).asString(), "1,3");
    {
        // The inner braces end the Transaction before the count below. Destroyed without a commit,
        // it rolls back row 4, so the count stays at 2.
        Transaction t(c);
        c.execRaw("insert into t_tx values (4)");
    } // not committed
    EXPECT_EQ(c.execRaw("select count(*) from t_tx").field(0, 0).asInt(), 2);
    // A level left open on this connection would carry over into the next test.
    EXPECT_EQ(c.transactionDepth(), 0);
    c.execRaw("drop table t_tx");
}

TEST(Database, QueryBindsByNameAndPosition)
{
    Connection &c = db();
    Query q(c);
    q.setSql("select :a::int + :b::int as s, :a::int as a");
    EXPECT_EQ(q.parameterNames(), (QStringList{"a", "b"}));
    // Names are matched without regard to case, and one bind serves both places where :a appears.
    q.bind("A", 2);
    // Positions count from zero over the distinct names, so 1 is b, and the sum is 2 + 5 = 7.
    q.bindAt(1, 5);
    q.open();
    EXPECT_EQ(q.field("s").asInt(), 7);
    EXPECT_EQ(q.recordCount(), 1);
    EXPECT_THROW(q.bind("nope", 1), DbError);
}

// A parameter named in the text and never given is refused by name, never bound as NULL.
TEST(Database, UnboundParameterThrowsNamingIt)
{
    Connection &c = db();
    // Returns the text of the DbError, or "no error" when nothing was thrown, so that a missing
    // refusal fails the comparison.
    const auto messageOf = [](const std::function<void()> &fn) {
        try {
            fn();
        } catch (const DbError &e) {
            return e.message();
        }
        return QStringLiteral("no error");
    };
    const QString sql = QStringLiteral("select :codigo::int as c, :nome::text as n");
    // The misspelt key nmoe does not fill :nome. The message names the parameter that lacks a
    // value, not the stray key.
    EXPECT_EQ(messageOf([&] { c.exec(sql, Params{{"codigo", 1}, {"nmoe", "x"}}); }),
              QStringLiteral("Parâmetro ':nome' sem valor no comando."));
    EXPECT_EQ(messageOf([&] { c.exec(sql, QVariantMap{{"nome", "x"}}); }),
              QStringLiteral("Parâmetro ':codigo' sem valor no comando."));
    // One value for two names leaves the second without one.
    EXPECT_EQ(messageOf([&] { c.execPositional(sql, {1}); }),
              QStringLiteral("Parâmetro ':nome' sem valor no comando."));

    Query q(c);
    q.setSql(sql);
    q.bind("codigo", 3);
    EXPECT_EQ(messageOf([&] { q.open(); }), QStringLiteral("Parâmetro ':nome' sem valor no comando."));
    EXPECT_EQ(messageOf([&] { q.exec(); }), QStringLiteral("Parâmetro ':nome' sem valor no comando."));
    // A NULL given on purpose is a value.
    q.bind("nome", QVariant());
    // The refused open and exec lost nothing: codigo still holds 3, and only nome had to be added.
    q.open();
    EXPECT_EQ(q.field("c").asInt(), 3);
    EXPECT_TRUE(q.field("n").isNull());
    // Clearing drops the NULL given on purpose too, but keeps the SQL. With both missing, the
    // first in the text is the one named.
    q.clearBindings();
    EXPECT_EQ(messageOf([&] { q.open(); }), QStringLiteral("Parâmetro ':codigo' sem valor no comando."));
    EXPECT_TRUE(c.exec(sql, Params{{"codigo", 1}, {"nome", QVariant()}}).field(0, "n").isNull());
}
