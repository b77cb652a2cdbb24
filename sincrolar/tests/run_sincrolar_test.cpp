// sincrolar started as the README says, "scripts/run.sh sincrolar": it gets the installation's application folder
// (VANTORA_HOME, var/ by default) and its settings reader finds the database the main program's first run created
// there. Small programs stand in for vantora and sincrolar; the cluster is the test's own, in a temporary folder.
#include "core/AppContext.h"
#include "core/Database.h"
#include "sincrolar/ConfigIntegracao.h"
#include "testsupport/PastaFonte.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct Saida {
    int codigo = -1;
    QString out, err;
};

class run_sincrolar : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pasta.isValid());
        QFile::setPermissions(pasta.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                | QFileDevice::ReadOther | QFileDevice::ExeOther
                                                | QFileDevice::ReadGroup | QFileDevice::ExeGroup);
        home = pasta.path() + QStringLiteral("/var");
        // A port of its own, so that a run of another test at the same time never takes the same one.
        QTcpServer livre;
        ASSERT_TRUE(livre.listen(QHostAddress::LocalHost, 0));
        porta = livre.serverPort();
        escreve(QStringLiteral("vantora-falso"), "#!/bin/bash\nexit 0\n");
        // Records the application folder it was given.
        escreve(QStringLiteral("sincrolar-falso"), "#!/bin/bash\nprintf '%s' \"$VANTORA_HOME\" > \"$VANTORA_HOME/../pasta-sincrolar.txt\"\n");
    }
    void TearDown() override
    {
        core::setAppDir({});
        roda(QStringLiteral("stop.sh"), {}, {});
    }
    void escreve(const QString &nome, const char *texto)
    {
        QFile f(pasta.path() + QLatin1Char('/') + nome);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(texto);
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    Saida roda(const QString &script, const QStringList &argumentos, const QString &senha)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("VANTORA_ADMIN_PASSWORD"));
        if (!senha.isEmpty())
            env.insert(QStringLiteral("VANTORA_ADMIN_PASSWORD"), senha);
        env.insert(QStringLiteral("VANTORA_HOME"), home);
        env.insert(QStringLiteral("VANTORA_PROGRAM"), pasta.path() + QStringLiteral("/vantora-falso"));
        env.insert(QStringLiteral("VANTORA_SINCROLAR_PROGRAM"), pasta.path() + QStringLiteral("/sincrolar-falso"));
        env.insert(QStringLiteral("VANTORA_PG_PORT"), QString::number(porta));
        QProcess p;
        p.setProcessEnvironment(env);
        p.setStandardInputFile(QProcess::nullDevice()); // no terminal
        p.start(QStringLiteral("bash"), QStringList{testsupport::pastaFonte() + QStringLiteral("/scripts/") + script} + argumentos);
        Saida s;
        if (!p.waitForFinished(180000))
            return s;
        s.codigo = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        s.out = QString::fromUtf8(p.readAllStandardOutput());
        s.err = QString::fromUtf8(p.readAllStandardError());
        return s;
    }
    QString pastaRecebida() const
    {
        QFile f(pasta.path() + QStringLiteral("/pasta-sincrolar.txt"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    QTemporaryDir pasta;
    QString home;
    quint16 porta = 0;
};

} // namespace

TEST_F(run_sincrolar, BeforeTheFirstRunItSaysToRunTheMainProgramFirst)
{
    const Saida s = roda(QStringLiteral("run.sh"), {QStringLiteral("sincrolar")}, QStringLiteral("segredo"));
    EXPECT_NE(s.codigo, 0);
    EXPECT_TRUE(s.err.contains(QStringLiteral("rode scripts/run.sh uma vez"))) << s.err.toStdString();
    EXPECT_TRUE(pastaRecebida().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("/pgdata")));
}

TEST_F(run_sincrolar, StartedByTheRunCommandItFindsTheInstallationsDatabase)
{
    const Saida primeira = roda(QStringLiteral("run.sh"), {}, QStringLiteral("segredo"));
    ASSERT_EQ(primeira.codigo, 0) << primeira.err.toStdString();
    ASSERT_EQ(roda(QStringLiteral("stop.sh"), {}, {}).codigo, 0); // started again by the command
    const Saida s = roda(QStringLiteral("run.sh"), {QStringLiteral("sincrolar")}, {});
    ASSERT_EQ(s.codigo, 0) << s.err.toStdString();
    ASSERT_EQ(QDir(pastaRecebida()).absolutePath(), QDir(home).absolutePath());

    // In that folder its settings reader takes the main program's connection file, and it reaches the database.
    core::setAppDir(pastaRecebida());
    const sincrolar::ConfigIntegracao cfg = sincrolar::LeConfigIntegracao();
    EXPECT_EQ(cfg.banco.database, QStringLiteral("VANTORADB"));
    core::Connection c;
    ASSERT_NO_THROW(c.open(cfg.banco));
    EXPECT_EQ(c.exec(QStringLiteral("select current_database()")).field(0, 0).asString(), QStringLiteral("VANTORADB"));
}
