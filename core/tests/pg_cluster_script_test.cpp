// scripts/pg-cluster.sh starting a cluster: on another port when the one it took cannot be bound, and, when the
// server does not start at all, with the last lines of the server's log. The clusters are the test's own.
#include "testsupport/PastaFonte.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "portas_apoio.h"

namespace {

// codigo stays at -1 when the script does not finish in time or ends abnormally, so such a run
// never reads as the exit code 0 of a success.
struct Saida {
    int codigo = -1;
    QString out, err;
};

// Standard output and standard error are kept apart, since the tests parse the port from the first
// and look for messages in the second.
Saida cluster(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("bash"), QStringList{testsupport::pastaFonte() + QStringLiteral("/scripts/pg-cluster.sh")} + args);
    Saida s;
    // The wait is in milliseconds, so 600000 is ten minutes. On a timeout the caller gets -1 and
    // empty texts, and the destructor of QProcess kills the bash still running.
    if (!p.waitForFinished(600000))
        return s;
    s.codigo = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    s.out = QString::fromUtf8(p.readAllStandardOutput());
    s.err = QString::fromUtf8(p.readAllStandardError());
    return s;
}

class pg_cluster_script : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pasta.isValid());
        // QTemporaryDir creates a folder that its owner alone can enter. This opens it to group
        // and others for reading and traversal (0755), so that a process under another user can
        // reach the data folder inside.
        QFile::setPermissions(pasta.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                | QFileDevice::ReadOther | QFileDevice::ExeOther | QFileDevice::ReadGroup
                                                | QFileDevice::ExeGroup);
        dados = pasta.path() + QStringLiteral("/data");
        ASSERT_EQ(cluster({QStringLiteral("init"), dados, QStringLiteral("0")}).codigo, 0);
    }
    // Runs before the fixture is destroyed, so the stop is asked for while pasta still holds the
    // data folder. The result is ignored: a test whose server never started must not fail here.
    void TearDown() override { cluster({QStringLiteral("stop"), dados}); }

    QTemporaryDir pasta;
    QString dados;
};

} // namespace

TEST_F(pg_cluster_script, StartOnAPortTakenMeanwhileGoesToAnotherAndSaysWhich)
{
    const apoio_portas::Porta porta(0);
    ASSERT_TRUE(porta.valida());
    const int tomada = porta.numero();
    const Saida s = cluster({QStringLiteral("start-free"), dados, QString::number(tomada)});
    ASSERT_EQ(s.codigo, 0) << s.err.toStdString();
    // toInt gives 0 for text that is not wholly a number, so the check below also requires the
    // port to be alone on standard output.
    const int usada = s.out.trimmed().toInt();
    EXPECT_GT(usada, 0) << s.out.toStdString();
    EXPECT_NE(usada, tomada);
    QFile pid(dados + QStringLiteral("/postmaster.pid"));
    ASSERT_TRUE(pid.open(QIODevice::ReadOnly));
    // The fourth line of postmaster.pid holds the port. With fewer lines value(3) is empty and
    // becomes 0, which differs from a real port.
    EXPECT_EQ(QString::fromUtf8(pid.readAll()).split(QLatin1Char('\n')).value(3).trimmed().toInt(), usada);
}

TEST_F(pg_cluster_script, ServerThatCannotStartShowsTheEndOfItsLog)
{
    QFile conf(dados + QStringLiteral("/postgresql.conf"));
    ASSERT_TRUE(conf.open(QIODevice::Append));
    // PostgreSQL takes the last value given for a setting, so the appended line wins over an
    // earlier one, and a word is no valid memory size.
    conf.write("shared_buffers = 'nenhum'\n");
    conf.close();
    for (const QStringList &args : {QStringList{QStringLiteral("start"), dados, QStringLiteral("5")},
                                    QStringList{QStringLiteral("start-free"), dados}}) {
        const Saida s = cluster(args);
        EXPECT_NE(s.codigo, 0) << args.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(s.out.isEmpty()) << s.out.toStdString();
        EXPECT_TRUE(s.err.contains(QStringLiteral("last lines of"))) << s.err.toStdString();
        EXPECT_TRUE(s.err.contains(QStringLiteral("shared_buffers"))) << s.err.toStdString();
    }
}
