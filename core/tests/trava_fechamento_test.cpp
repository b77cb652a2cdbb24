// A closing's transaction after the authority answered: run again on a fresh connection after a lost one,
// with the sale's closing lock taken again first; stopped when another terminal took the lock meanwhile; and
// not run again after a lost connection when it may not run twice.
#include "core/Database.h"
#include "core/TravaFechamento.h"
#include "testsupport/SessoesBanco.h"
#include "testsupport/TestDatabase.h"

#include <gtest/gtest.h>

using namespace core;

namespace {

constexpr int EMP = 931, VENDA = 77;

using testsupport::pidDe;

// Ends the backend of `pid` (one of this test's own sessions) and waits until it is gone.
void encerra(int pid)
{
    auto admin = testsupport::TestDatabase::instance().connect();
    testsupport::encerraSessao(*admin, pid);
}

// The pid holding the sale's closing lock, 0 when none.
int donoDaTrava(Connection &c)
{
    // Advisory locks of every database show in pg_locks: this database's only (other test programs run at once).
    const Result r = c.exec(QStringLiteral("select pid from pg_locks where locktype = 'advisory' and granted "
                                           "and database = (select oid from pg_database where datname = current_database()) "
                                           "and classid = hashtext('fechamento_venda_' || :emp::text)::oid and objid = :venda and objsubid = 2"),
                            Params{{QStringLiteral("emp"), EMP}, {QStringLiteral("venda"), VENDA}});
    return r.isEmpty() ? 0 : r.field(0, 0).asInt();
}

class TransacaoFechamento : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::db().execRaw(QStringLiteral("create table if not exists passo_fechamento (n int); delete from passo_fechamento"));
        caixa = testsupport::TestDatabase::instance().connect();
    }
    void TearDown() override { testsupport::db().execRaw(QStringLiteral("drop table if exists passo_fechamento")); }

    static qint64 passos()
    {
        return testsupport::db().exec(QStringLiteral("select count(*) from passo_fechamento")).field(0, 0).asInt64();
    }

    std::unique_ptr<Connection> caixa;
    int vezes = 0;
    std::function<void()> passo = [this] {
        ++vezes;
        caixa->exec(QStringLiteral("insert into passo_fechamento values (1)"));
    };
};

} // namespace

TEST_F(TransacaoFechamento, LostConnectionRunsAgainOnAFreshOneHoldingTheLockAgain)
{
    TravaFechamento trava(*caixa, EMP, VENDA);
    ASSERT_TRUE(trava.obtida());
    const int antes = pidDe(*caixa);
    encerra(antes);
    EXPECT_EQ(donoDaTrava(testsupport::db()), 0); // the lock went with the session

    transacaoFechamento(*caixa, passo, true);
    EXPECT_EQ(passos(), 1);
    const int depois = pidDe(*caixa);
    EXPECT_NE(depois, antes);
    EXPECT_EQ(donoDaTrava(testsupport::db()), depois);
    auto outro = testsupport::TestDatabase::instance().connect();
    EXPECT_FALSE(TravaFechamento(*outro, EMP, VENDA).obtida());
    trava.libera();
    EXPECT_EQ(donoDaTrava(testsupport::db()), 0);
}

TEST_F(TransacaoFechamento, LockTakenByAnotherTerminalMeanwhileStopsTheClosing)
{
    TravaFechamento trava(*caixa, EMP, VENDA);
    ASSERT_TRUE(trava.obtida());
    encerra(pidDe(*caixa));
    auto outro = testsupport::TestDatabase::instance().connect();
    TravaFechamento dele(*outro, EMP, VENDA);
    ASSERT_TRUE(dele.obtida());

    EXPECT_THROW(transacaoFechamento(*caixa, passo, true), TravaPerdida);
    EXPECT_EQ(vezes, 0);
    EXPECT_EQ(passos(), 0);
    // Releasing what it no longer holds leaves the other terminal's lock alone.
    trava.libera();
    EXPECT_EQ(donoDaTrava(testsupport::db()), pidDe(*outro));
}

TEST_F(TransacaoFechamento, StepThatMayNotRunTwiceIsNotRunAgainAfterALostConnection)
{
    // The connection goes away in the middle of the step.
    std::function<void()> caiNoMeio = [this] {
        ++vezes;
        caixa->exec(QStringLiteral("insert into passo_fechamento values (1)"));
        encerra(pidDe(*caixa));
        caixa->exec(QStringLiteral("insert into passo_fechamento values (2)"));
    };
    try {
        transacaoFechamento(*caixa, caiNoMeio, false);
        ADD_FAILURE() << "went on after a lost connection";
    } catch (const DbError &e) {
        EXPECT_TRUE(conexaoPerdida(e)) << e.message().toStdString();
    }
    EXPECT_EQ(vezes, 1);
    EXPECT_EQ(passos(), 0);
}

TEST_F(TransacaoFechamento, ConnectionThatStaysDownEndsAfterItsTries)
{
    // Every session this connection opens is ended as soon as it shows up.
    TravaFechamento trava(*caixa, EMP, VENDA);
    ASSERT_TRUE(trava.obtida());
    int sessoes = 0;
    std::function<void()> sempreCai = [&] {
        ++sessoes;
        encerra(pidDe(*caixa));
        caixa->exec(QStringLiteral("insert into passo_fechamento values (1)"));
    };
    EXPECT_THROW(transacaoFechamento(*caixa, sempreCai, true), DbError);
    EXPECT_EQ(sessoes, kTentativasFechamento);
    EXPECT_EQ(passos(), 0);
}
