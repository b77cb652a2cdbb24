/*
 * Keeps the shared connection, the application folder override and the clock in file-local
 * variables, each read through an accessor and replaced through a setter. The folder rule runs
 * again on each call while no override is set, so nothing is cached and each path built follows
 * the environment of that moment.
 */
#include "core/AppContext.h"

#include "core/Database.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace core {

namespace {
// Not owned: setConexao stores only the address and nothing here deletes it, so it must be cleared
// with null before the connection is destroyed.
Connection *g_conexao = nullptr;
QString g_appDir;
std::function<QDateTime()> g_clock;
} // namespace

Connection &conexao()
{
    if (!g_conexao)
        throw DbError(QStringLiteral("Sem conexão com o banco de dados."), QStringLiteral("08003"));
    return *g_conexao;
}

bool temConexao()
{
    return g_conexao != nullptr;
}

void setConexao(Connection *c)
{
    g_conexao = c;
}

QString appDir()
{
    if (!g_appDir.isEmpty())
        return g_appDir;
    const QString env = qEnvironmentVariable("VANTORA_HOME");
    if (!env.isEmpty())
        return QDir::cleanPath(env);
    // applicationDirPath needs an application object; without one the rule falls through to the
    // home folder.
    const QString exeDir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    if (!exeDir.isEmpty() && QFileInfo(exeDir).isWritable())
        return exeDir;
    const QString name = QCoreApplication::applicationName().isEmpty() ? QStringLiteral("vantora")
                                                                       : QCoreApplication::applicationName().toLower();
    return QDir::homePath() + QStringLiteral("/.local/share/") + name;
}

QString appPath(const QString &relative)
{
    return appDir() + QLatin1Char('/') + relative;
}

void setAppDir(const QString &dir)
{
    g_appDir = dir;
}

QDateTime agora()
{
    // An empty function brings the system clock back.
    return g_clock ? g_clock() : QDateTime::currentDateTime();
}

void setRelogio(std::function<QDateTime()> clock)
{
    g_clock = std::move(clock);
}

} // namespace core
