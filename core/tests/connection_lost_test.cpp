// A database that goes away under an open form: one Portuguese message per loss, the work of the open
// transaction reported as not saved, and the next action working again once the server is back.
// The test runs its own PostgreSQL cluster (scripts/pg-cluster.sh), never the shared test cluster.
#include "core/Database.h"
#include "core/Dialogs.h"
#include "core/uPadrao.h"
#include "testsupport/ScriptedDialogs.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace core;

namespace {

QString scriptCluster()
{
    // The folder's test data is core/tests/data; the script is in scripts/ of the same checkout.
    return QDir(qEnvironmentVariable("VANTORA_TEST_DATA") + QStringLiteral("/../../../scripts"))
        .absoluteFilePath(QStringLiteral("pg-cluster.sh"));
}

bool cluster(const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QStringLiteral("bash"), QStringList{scriptCluster()} + args);
    return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

int portaLivre()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

class FormComAcao : public QDialog {
public:
    FormComAcao()
    {
        botao = new QPushButton(QStringLiteral("Gravar"), this);
        conecta(botao, this, &FormComAcao::executa);
    }
    void executa() { acao(); }
    QPushButton *botao;
    std::function<void()> acao;
};

class conexao_perdida : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        pasta = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/vantora-perda.XXXXXX"));
        QFile::setPermissions(pasta->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                 | QFileDevice::ReadOther | QFileDevice::ExeOther
                                                 | QFileDevice::ReadGroup | QFileDevice::ExeGroup);
        porta = portaLivre();
        iniciado = cluster({QStringLiteral("init"), dados(), QString::number(porta)}) && inicia();
    }
    static void TearDownTestSuite()
    {
        para();
        delete pasta;
        pasta = nullptr;
    }
    static QString dados() { return pasta->path() + QStringLiteral("/data"); }
    static bool inicia() { return cluster({QStringLiteral("start"), dados(), QString::number(porta)}); }
    static bool para() { return cluster({QStringLiteral("stop"), dados()}); }

    void SetUp() override
    {
        ASSERT_TRUE(iniciado) << "private cluster did not start";
        params.host = QStringLiteral("127.0.0.1");
        params.port = porta;
        params.user = QStringLiteral("postgres");
        params.database = QStringLiteral("postgres");
        c.open(params);
        c.execRaw(QStringLiteral("drop table if exists gravados; create table gravados (n int)"));
    }
    void TearDown() override
    {
        if (!c.isOpen())
            inicia();
    }

    static inline QTemporaryDir *pasta = nullptr;
    static inline int porta = 0;
    static inline bool iniciado = false;
    ConnectionParams params;
    Connection c;
    testsupport::ScriptedDialogs dialogos;
};

} // namespace

TEST_F(conexao_perdida, OneMessageWhileDownAndTheNextActionWorksWhenTheServerIsBack)
{
    FormComAcao form;
    form.show();

    // The server goes away in the middle of a two-row write.
    form.acao = [this] {
        Transaction t(c);
        c.exec(QStringLiteral("insert into gravados values (1)"));
        ASSERT_TRUE(para());
        c.exec(QStringLiteral("insert into gravados values (2)"));
        t.commit();
    };
    form.botao->click();
    ASSERT_EQ(dialogos.count(), 1);
    EXPECT_EQ(dialogos.shown()[0].text, kTextoConexaoPerdida);
    EXPECT_FALSE(dialogos.shown()[0].details.isEmpty()); // libpq's text, under "Detalhes"
    EXPECT_EQ(dialogos.shown()[0].buttonLabels, QStringList{QStringLiteral("OK")});

    // Timer ticks while it is still down add nothing.
    for (int i = 0; i < 3; ++i)
        guardedFundo([this] { c.exec(QStringLiteral("select 1")); });
    EXPECT_EQ(dialogos.count(), 1);

    // An action of the user while it is down is answered in Portuguese, libpq's text as detail.
    form.acao = [this] { c.exec(QStringLiteral("select 1")); };
    form.botao->click();
    ASSERT_EQ(dialogos.count(), 2);
    EXPECT_TRUE(dialogos.shown()[1].text.startsWith(QStringLiteral("Não foi possível conectar ao banco de dados")));
    EXPECT_FALSE(dialogos.shown()[1].details.isEmpty());

    // Back up: the next action reconnects without a word; the interrupted write left nothing.
    ASSERT_TRUE(inicia());
    qint64 linhas = -1;
    form.acao = [&] { linhas = c.exec(QStringLiteral("select count(*) from gravados")).field(0, 0).asInt64(); };
    form.botao->click();
    EXPECT_EQ(dialogos.count(), 2);
    EXPECT_EQ(linhas, 0);
    EXPECT_TRUE(c.isOpen());
    EXPECT_EQ(c.transactionDepth(), 0);
}

TEST_F(conexao_perdida, AWriteCaughtInsideItsTransactionIsNotReportedAsSaved)
{
    // Code that swallows the statement's error must still not see its commit succeed.
    bool gravou = true;
    try {
        Transaction t(c);
        c.exec(QStringLiteral("insert into gravados values (1)"));
        ASSERT_TRUE(para());
        try {
            c.exec(QStringLiteral("insert into gravados values (2)"));
        } catch (const DbError &e) {
            EXPECT_TRUE(e.isConnectionLost());
        }
        ASSERT_TRUE(inicia());
        t.commit();
    } catch (const DbError &e) {
        gravou = false;
        EXPECT_FALSE(e.isConnectionLost());
    }
    EXPECT_FALSE(gravou);
    EXPECT_EQ(c.exec(QStringLiteral("select count(*) from gravados")).field(0, 0).asInt(), 0);
}

TEST_F(conexao_perdida, ReconnectsWithTheValuesOfItsSource)
{
    int lidas = 0;
    c.setReconnectSource([&] {
        ++lidas;
        ConnectionParams p = params;
        p.applicationName = QStringLiteral("reaberta");
        return p;
    });
    ASSERT_TRUE(para());
    EXPECT_THROW(c.exec(QStringLiteral("select 1")), DbError);
    ASSERT_TRUE(inicia());
    EXPECT_EQ(c.exec(QStringLiteral("select current_setting('application_name')")).field(0, 0).asString(),
              QStringLiteral("reaberta"));
    EXPECT_EQ(lidas, 2); // the try while it was down, and the one that opened it
}

TEST_F(conexao_perdida, AServerRestartedWhileTheConnectionWasIdleIsReopenedWithoutAWord)
{
    FormComAcao form;
    form.show();
    c.exec(QStringLiteral("insert into gravados values (1)"));
    const auto antes = c.sessao();
    ASSERT_TRUE(para());
    ASSERT_TRUE(inicia());

    // Nothing was under way when the server went: the first action after it came back works.
    qint64 linhas = -1;
    form.acao = [&] {
        Transaction t(c);
        c.exec(QStringLiteral("insert into gravados values (2)"));
        t.commit();
        linhas = c.exec(QStringLiteral("select count(*) from gravados")).field(0, 0).asInt64();
    };
    form.botao->click();
    EXPECT_EQ(dialogos.count(), 0);
    EXPECT_EQ(linhas, 2);
    EXPECT_NE(c.sessao(), antes);
}

TEST_F(conexao_perdida, WithASessionLockHeldAnIdleConnectionTheServerClosedIsToldLost)
{
    // The lock went with the session: whoever holds it must learn so, not go on without it.
    c.advisoryLock(4242);
    ASSERT_TRUE(para());
    ASSERT_TRUE(inicia());
    try {
        c.exec(QStringLiteral("select 1"));
        ADD_FAILURE() << "the statement ran on a session that lost its lock";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.isConnectionLost());
    }
    c.advisoryUnlock(4242); // reopens; nothing of the old session to release
    EXPECT_EQ(c.exec(QStringLiteral("select count(*) from pg_locks where locktype = 'advisory'")).field(0, 0).asInt(), 0);
}
