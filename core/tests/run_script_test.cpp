// scripts/run.sh and scripts/stop.sh: a first run, a run that finds the cluster without its CONF/SERVER.XML
// (an interrupted first run), a run with no password and no terminal, and the password kept out of the
// program's environment, and a first run whose port is taken before the server binds it. A small program stands
// in for vantora (VANTORA_PROGRAM); the cluster is the test's own, in a temporary application folder.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "portas_apoio.h"

namespace {

QString script(const QString &nome)
{
    return QDir(qEnvironmentVariable("VANTORA_TEST_DATA") + QStringLiteral("/../../../scripts")).absoluteFilePath(nome);
}

struct Saida {
    int codigo = -1;
    QString out, err;
};

class run_script : public ::testing::Test {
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
        portaLivre = livre.serverPort();
        programa = pasta.path() + QStringLiteral("/vantora-falso");
        QFile f(programa);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Records its environment and what the password pipe carries.
        f.write("#!/bin/bash\n"
                "env > \"$VANTORA_HOME/ambiente.txt\"\n"
                "if [ -n \"${VANTORA_ADMIN_PASSWORD_FD:-}\" ]; then cat <&\"$VANTORA_ADMIN_PASSWORD_FD\" > \"$VANTORA_HOME/senha.txt\";"
                " else rm -f \"$VANTORA_HOME/senha.txt\"; fi\n");
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    void TearDown() override { roda(QStringLiteral("stop.sh"), {}); }

    Saida roda(const QString &nome, const QString &senha)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("VANTORA_ADMIN_PASSWORD"));
        if (!senha.isEmpty())
            env.insert(QStringLiteral("VANTORA_ADMIN_PASSWORD"), senha);
        env.insert(QStringLiteral("VANTORA_HOME"), home);
        env.insert(QStringLiteral("VANTORA_PROGRAM"), programa);
        env.insert(QStringLiteral("VANTORA_PG_PORT"), QString::number(portaLivre));
        QProcess p;
        p.setProcessEnvironment(env);
        p.setStandardInputFile(QProcess::nullDevice()); // no terminal
        p.start(QStringLiteral("bash"), {script(nome)});
        Saida s;
        if (!p.waitForFinished(180000))
            return s;
        s.codigo = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        s.out = QString::fromUtf8(p.readAllStandardOutput());
        s.err = QString::fromUtf8(p.readAllStandardError());
        return s;
    }
    QString le(const QString &nome) const
    {
        QFile f(home + QLatin1Char('/') + nome);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    QString porta() const
    {
        const auto m = QRegularExpression(QStringLiteral("PORT=\"(\\d+)\"")).match(le(QStringLiteral("CONF/SERVER.XML")));
        return m.hasMatch() ? m.captured(1) : QString();
    }

    // The port the cluster of the application folder runs on (its postmaster.pid), empty when it is down.
    QString portaDoServidor() const
    {
        QFile f(home + QStringLiteral("/pgdata/postmaster.pid"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        const QStringList l = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
        return l.size() > 3 && l[1] == home + QStringLiteral("/pgdata") ? l[3].trimmed() : QString();
    }

    QTemporaryDir pasta;
    QString home, programa;
    quint16 portaLivre = 0;
    const QString senha = QStringLiteral("Pão:de\\queijo");
};

} // namespace

TEST_F(run_script, WithoutPasswordOrTerminalItStopsWithOneLine)
{
    const Saida s = roda(QStringLiteral("run.sh"), {});
    EXPECT_NE(s.codigo, 0);
    EXPECT_TRUE(s.out.isEmpty()) << s.out.toStdString();
    EXPECT_EQ(s.err.trimmed().count(QLatin1Char('\n')), 0) << s.err.toStdString();
    EXPECT_TRUE(s.err.contains(QStringLiteral("VANTORA_ADMIN_PASSWORD"))) << s.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("/pgdata")));
}

TEST_F(run_script, AClusterWithoutItsServerFileGetsItAgainAndThePasswordStaysOutOfTheEnvironment)
{
    const Saida primeira = roda(QStringLiteral("run.sh"), senha);
    ASSERT_EQ(primeira.codigo, 0) << primeira.err.toStdString();
    const QString portaCriada = porta();
    ASSERT_FALSE(portaCriada.isEmpty());
    EXPECT_EQ(le(QStringLiteral("senha.txt")), senha); // the new database's ADMIN gets it through the pipe
    EXPECT_FALSE(le(QStringLiteral("ambiente.txt")).contains(senha));
    EXPECT_FALSE(le(QStringLiteral("ambiente.txt")).contains(QStringLiteral("VANTORA_ADMIN_PASSWORD=")));

    // An interrupted first run: the cluster is there, SERVER.XML is not.
    ASSERT_TRUE(QFile::remove(home + QStringLiteral("/CONF/SERVER.XML")));
    const Saida semSenha = roda(QStringLiteral("run.sh"), {});
    EXPECT_NE(semSenha.codigo, 0);
    EXPECT_EQ(semSenha.err.trimmed().count(QLatin1Char('\n')), 0) << semSenha.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("/CONF/SERVER.XML")));

    const Saida errada = roda(QStringLiteral("run.sh"), QStringLiteral("outra"));
    EXPECT_NE(errada.codigo, 0);
    EXPECT_TRUE(errada.err.contains(QStringLiteral("does not open"))) << errada.err.toStdString();

    ASSERT_EQ(roda(QStringLiteral("stop.sh"), {}).codigo, 0); // and the cluster down as well
    const Saida volta = roda(QStringLiteral("run.sh"), senha);
    ASSERT_EQ(volta.codigo, 0) << volta.err.toStdString();
    EXPECT_EQ(porta(), portaCriada); // the existing cluster, not a server on the default port
    EXPECT_EQ(portaDoServidor(), portaCriada);
    EXPECT_EQ(le(QStringLiteral("senha.txt")), senha);
    EXPECT_FALSE(le(QStringLiteral("ambiente.txt")).contains(senha));

    // A normal run hands no password at all.
    const Saida normal = roda(QStringLiteral("run.sh"), {});
    ASSERT_EQ(normal.codigo, 0) << normal.err.toStdString();
    EXPECT_TRUE(le(QStringLiteral("senha.txt")).isEmpty());
}

TEST_F(run_script, AFirstRunWhosePortIsTakenBeforeTheServerBindsItStartsOnAnother)
{
    // The port the script takes first (nobody answers on it) is held by a socket bound and not listening, as a
    // connection of another program can hold it by the time the server binds it.
    const apoio_portas::Porta tomada(0);
    ASSERT_TRUE(tomada.valida());
    ASSERT_FALSE(apoio_portas::alguemAtende(tomada.numero()));
    portaLivre = quint16(tomada.numero());
    const Saida s = roda(QStringLiteral("run.sh"), senha);
    ASSERT_EQ(s.codigo, 0) << s.err.toStdString();
    EXPECT_TRUE(s.err.contains(QStringLiteral("trying port"))) << s.err.toStdString();
    EXPECT_FALSE(porta().isEmpty());
    EXPECT_NE(porta(), QString::number(tomada.numero()));
    EXPECT_EQ(portaDoServidor(), porta());
}
