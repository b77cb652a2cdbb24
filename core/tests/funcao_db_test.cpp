/*
 * Runs the SQL helpers against a real PostgreSQL test database: single-value lookups, statements
 * with bound values, existence checks, row copies, new ids and the audit row. The tests reach the
 * database through db(), build the small tables they need and drop them at the end, so the names
 * are free again. Id generation is also tried from two connections at once, because its promise is
 * about concurrent callers. Where a result depends on the time, the program clock is fixed for the
 * call and then released.
 */
#include "core/ClientDataSet.h"
#include "core/Funcao_DB.h"
#include "core/uFuncoes.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/TestDatabase.h"

#include <QSet>
#include <gtest/gtest.h>

#include <thread>

using namespace core;
using testsupport::db;

TEST(BuscaCampo, NoRowAndNullRules)
{
    // The lookups below are given no connection, so the test database is brought up first.
    db();
    testsupport::ScriptedDialogs dlg;
    const QString none = "select 'x'::text where false";

    QString text = "before";
    // No row returns false and empties the string. The label "Mesa" goes into the message, and the
    // final true asks for the dialog.
    EXPECT_FALSE(BuscaCampo(text, none, "Mesa", true));
    EXPECT_EQ(text, QString());
    ASSERT_EQ(dlg.count(), 1);
    EXPECT_EQ(dlg.shown()[0].text, QStringLiteral("Mesa não encontrada(o)!"));
    EXPECT_EQ(dlg.shown()[0].title, QStringLiteral("Atenção"));
    EXPECT_EQ(dlg.shown()[0].icon, MsgIcon::Warning);

    dlg.clear();
    int i = 7;
    EXPECT_FALSE(BuscaCampo(i, "select 1 where false", "Produto", false));
    // Without a row an int keeps its old value, unlike the string above and the variant below,
    // which are cleared. Callers have to look at the return value.
    EXPECT_EQ(i, 7);
    EXPECT_EQ(dlg.count(), 0);

    QVariant v = 5;
    EXPECT_FALSE(BuscaCampo(v, none));
    EXPECT_FALSE(v.isValid());

    // NULL is a row, not "no row".
    EXPECT_TRUE(BuscaCampo(i, "select null::int"));
    // A NULL overwrites the 7 with 0 and returns true, so for a number NULL and a stored 0 look
    // the same afterwards.
    EXPECT_EQ(i, 0);
    EXPECT_TRUE(BuscaCampo(text, "select null::text"));
    EXPECT_EQ(text, QString());
    EXPECT_TRUE(BuscaCampo(v, "select null::int"));
    // An invalid variant is also what "no row" leaves behind; only the returned true tells the two
    // cases apart.
    EXPECT_TRUE(v.isValid() == false);
    double d = 3;
    EXPECT_TRUE(BuscaCampo(d, "select null::float8"));
    EXPECT_EQ(d, 0.0);
    bool b = false;
    EXPECT_TRUE(BuscaCampo(b, "select true"));
    EXPECT_TRUE(b);
    QDateTime dt;
    EXPECT_TRUE(BuscaCampo(dt, "select '2026-12-16 14:05:33'::timestamp"));
    EXPECT_EQ(dt, QDateTime(QDate(2026, 12, 16), QTime(14, 5, 33)));
    Currency m;
    EXPECT_TRUE(BuscaCampo(m, "select 12345678.9999::numeric"));
    EXPECT_EQ(m.toString(4), QStringLiteral("12345678.9999"));
    // Outside text travels as a parameter.
    EXPECT_TRUE(BuscaCampo(text, "select :t::text", {}, false, Params{{"t", QStringLiteral("d'Ávila %")}}));
    // The quote, the accent and the percent sign come back unchanged because the text never
    // becomes part of the SQL.
    EXPECT_EQ(text, QStringLiteral("d'Ávila %"));
}

TEST(ExecutaComandoSQL, BindsByPositionOfDistinctNames)
{
    Connection &c = db();
    c.execRaw("create temp table t_item (id int, ite_002 numeric(15,3), quantidade_impressao numeric(15,3))");
    c.execRaw("insert into t_item values (1, 1, 0), (2, 1, 0)");
    // :qtd appears twice but takes one value, so the list is {qtd, id} = {2, 1}. Row 1 goes from 1
    // to 3 and from 0 to 2. The return value is the number of rows touched; row 2 is there to show
    // a condition that matches too much.
    const qint64 n = ExecutaComandoSQL(
        c, "update t_item set ite_002 = ite_002 + :qtd, quantidade_impressao = quantidade_impressao + :qtd where id = :id",
        QVariantList{QVariant::fromValue(Quantity::fromInt(2)), 1});
    EXPECT_EQ(n, 1);
    Result r = c.execRaw("select ite_002, quantidade_impressao from t_item where id = 1");
    EXPECT_EQ(r.field(0, "ite_002").asQuantity(), Quantity::fromInt(3));
    EXPECT_EQ(r.field(0, "quantidade_impressao").asQuantity(), Quantity::fromInt(2));
    // A single value binds the first parameter.
    EXPECT_EQ(ExecutaComandoSQL(c, "delete from t_item where id = :id", QVariant(2)), 1);
    EXPECT_EQ(ExecutaComandoSQL(c, "delete from t_item where id = 99"), 0);
    c.execRaw("drop table t_item");
}

TEST(ExistsRecord, BuildsItsLinesAndBindsValues)
{
    // One line per piece: the first key column opens the WHERE, later ones are added with AND, and
    // the extra filter goes last. With two keys, index 3 is therefore the second key's line.
    EXPECT_EQ(Exists_Record_SQL("MATERIAIS", {"EMP_001"}, {}),
              (QStringList{" SELECT COUNT(1) AS CONTADOR ", " FROM MATERIAIS", " WHERE EMP_001 = :EMP_001"}));
    EXPECT_EQ(Exists_Record_SQL("MATERIAIS", {"EMP_001", "MAT_002"}, " AND MAT_001 <> 5").last(),
              QStringLiteral(" AND MAT_001 <> 5"));
    EXPECT_EQ(Exists_Record_SQL("MATERIAIS", {"EMP_001", "MAT_002"}, {})[3], QStringLiteral("   AND MAT_002 = :MAT_002"));

    Connection &c = db();
    c.execRaw("create temp table t_mat (mat_001 int, emp_001 int, mat_002 varchar(20))");
    c.execRaw("insert into t_mat values (5, 1, 'X''1')");
    EXPECT_TRUE(Exists_Record(c, "t_mat", {"emp_001", "mat_002"}, {1, QStringLiteral("X'1")}));
    // The only match is row 5 itself, which the extra filter excludes. A record can be checked for
    // duplicates this way without finding itself.
    EXPECT_FALSE(Exists_Record(c, "t_mat", {"emp_001", "mat_002"}, {1, QStringLiteral("X'1")}, " AND mat_001 <> 5"));
    EXPECT_FALSE(Exists_Record(c, "t_mat", {"emp_001", "mat_002"}, {2, QStringLiteral("X'1")}));
    c.execRaw("drop table t_mat");
}

TEST(InsereClientDataSet, InsertsEveryRow)
{
    Connection &c = db();
    ClientDataSet ds;
    ds.fieldNames = {"a", "b", "c"};
    // The statement needs only the field names, not rows. Parameters are numbered by column
    // position, so the values of each row must be in fieldNames order.
    EXPECT_EQ(insereClientDataSet_SQL(ds, "t_cds"), QStringLiteral(" insert into t_cds ( a,b,c) values (:par0,:par1,:par2)"));
    c.execRaw("create temp table t_cds (a int, b text, c numeric(15,2))");
    // With no rows there is nothing to insert, and the result is false rather than an empty
    // success.
    EXPECT_FALSE(insereClientDataSet(c, ds, "t_cds"));
    ds.append({1, QStringLiteral("um"), QVariant::fromValue(*Currency::parse("1.5"))});
    ds.append({2, QVariant(), QVariant()});
    EXPECT_TRUE(insereClientDataSet(c, ds, "t_cds"));
    EXPECT_EQ(c.execRaw("select count(*) from t_cds").field(0, 0).asInt(), 2);
    EXPECT_EQ(c.execRaw("select c from t_cds where a = 1").field(0, 0).asCurrency().toString(2), QStringLiteral("1.50"));
    c.execRaw("drop table t_cds");
}

TEST(NovoId, CountsPerCompanyWithFilter)
{
    Connection &c = db();
    c.execRaw("create table t_novoid (id int, emp int, grupo int)");
    // The column name is given as "1" and the value as 1, so the company condition is true for
    // every row.
    EXPECT_EQ(NovoId(c, "t_novoid", "id", 1, "1"), 1); // empty table, whole-table trick
    c.execRaw("insert into t_novoid values (1, 1, 10), (2, 1, 10), (7, 2, 20)");
    // Company 1 has ids 1 and 2 and gets 3; company 2 has 7 and gets 8.
    EXPECT_EQ(NovoId(c, "t_novoid", "id", 1, "emp"), 3);
    EXPECT_EQ(NovoId(c, "t_novoid", "id", 2, "emp"), 8);
    // Company 1 has no row in group 20, so this filter starts its own count at 1.
    EXPECT_EQ(NovoId(c, "t_novoid", "id", 1, "emp", " grupo=20 "), 1);
    // A number handed out is not handed out again before its row exists.
    EXPECT_EQ(NovoId(c, "t_novoid", "id", 1, "emp"), 4);
    // Rows inserted past the reservation move the count on.
    c.execRaw("insert into t_novoid values (10, 1, 10)");
    // The highest stored id, 10, is now past the last number handed out, 4, so the next is 11 and
    // not 5.
    EXPECT_EQ(NovoId(c, "t_novoid", "id", 1, "emp"), 11);
    c.execRaw("drop table t_novoid");
}

TEST(NovoId, TwoConnectionsNeverGetTheSameId)
{
    Connection &c = db();
    // An ordinary table, since a temporary one would be visible only to the connection that
    // created it.
    c.execRaw("create table t_race (id int, emp int)");
    auto a = testsupport::TestDatabase::instance().connect();
    auto b = testsupport::TestDatabase::instance().connect();
    QVector<int> ia, ib;
    // Each thread has its own connection and its own list, so nothing needs a lock, and the lists
    // are read only after both joins. An exception leaving a thread function would end the whole
    // process; it is turned into a -1 instead, which stops that thread's draws.
    auto draw = [](Connection *conn, QVector<int> *out) {
        try {
            for (int k = 0; k < 40; ++k)
                out->append(NovoId(*conn, "t_race", "id", 1, "emp"));
        } catch (const std::exception &) {
            out->append(-1);
        }
    };
    std::thread ta(draw, a.get(), &ia), tb(draw, b.get(), &ib);
    ta.join();
    tb.join();
    QSet<int> all;
    for (int v : ia)
        all.insert(v);
    for (int v : ib)
        all.insert(v);
    // Two threads with 40 draws each: fewer than 80 distinct values would mean a repeated id.
    EXPECT_EQ(all.size(), 80);
    EXPECT_TRUE(all.contains(1));
    EXPECT_TRUE(all.contains(80));
    c.execRaw("drop table t_race");
}

TEST(NovoId, BySequenceAndServerClock)
{
    Connection &c = db();
    c.execRaw("create sequence t_seq_1");
    // Given only a name, the function draws from that sequence, and no table is involved.
    EXPECT_EQ(NovoId(c, "t_seq_1"), 1);
    EXPECT_EQ(NovoId(c, "t_seq_1"), 2);
    c.execRaw("drop sequence t_seq_1");
    const QDateTime server = DataServer(c);
    EXPECT_TRUE(server.isValid());
    // The server time is delivered in whole seconds. The comparison below allows two minutes
    // because the server's clock and the local one may differ.
    EXPECT_EQ(server.time().msec(), 0);
    EXPECT_LT(qAbs(server.secsTo(QDateTime::currentDateTime())), 120);
}

TEST(Auditoria, WritesOneRow)
{
    Connection &c = db();
    // A fixed time lets data and hora be compared exactly. It is released right after the call,
    // before an ASSERT could leave the test.
    setRelogio([] { return QDateTime(QDate(2026, 12, 16), QTime(14, 5, 33)); });
    Auditoria(c, "3", "2", "Item 5 transferido da mesa 1 para a mesa 2", "vendaitem", "1", "T", "");
    setRelogio({});
    // The table may hold older rows, so the newest id is taken as the one just written.
    Result r = c.exec("select * from auditoria order by id desc limit 1");
    ASSERT_EQ(r.rowCount(), 1);
    EXPECT_EQ(r.field(0, "usuario").asInt(), 3);
    EXPECT_EQ(r.field(0, "operacao").asInt(), 2);
    EXPECT_EQ(r.field(0, "descricao").asString(), QStringLiteral("Item 5 transferido da mesa 1 para a mesa 2"));
    EXPECT_EQ(r.field(0, "descricao2").asString(), QString());
    // An empty description is stored as empty text, not as NULL.
    EXPECT_FALSE(r.field(0, "descricao2").isNull());
    EXPECT_EQ(r.field(0, "tabela").asString(), QStringLiteral("vendaitem"));
    EXPECT_EQ(r.field(0, "empresa").asInt(), 1);
    EXPECT_EQ(r.field(0, "tipo").asString(), QStringLiteral("T"));
    EXPECT_EQ(r.field(0, "data").asDateTime(), QDateTime(QDate(2026, 12, 16), QTime(14, 5, 33)));
    EXPECT_EQ(r.field(0, "hora").asTime(), QTime(14, 5, 33));
}
