/*
 * Gives a test program its own PostgreSQL database and removes it at the end. The constructor
 * copies the template, opens the shared connection and registers it with core::setConexao, so code
 * that asks core for its connection gets this one. Names of created databases collect in
 * m_created, which the destructor walks to drop them. Creating and dropping use a separate
 * connection to the maintenance database.
 */
#include "testsupport/TestDatabase.h"

#include "core/AppContext.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>

#include <stdexcept>
#include <unistd.h>

namespace testsupport {

namespace {
// Cutting at 40 characters leaves room for "t_" and the process id within PostgreSQL's 63-byte
// name limit; "Venda-NFe" becomes "venda_nfe".
QString safeName(QString s)
{
    s = s.toLower();
    s.replace(QRegularExpression(QStringLiteral("[^a-z0-9_]")), QStringLiteral("_"));
    return s.left(40);
}
} // namespace

core::ConnectionParams TestDatabase::serverParams(const QString &database)
{
    core::ConnectionParams p;
    const QString host = qEnvironmentVariable("PGHOST");
    if (host.isEmpty())
        throw std::runtime_error("PGHOST is not set: run the tests through scripts/test.sh");
    p.host = host;
    // An unset, zero or non-numeric PGPORT reads as 0 and gives 5432.
    p.port = qEnvironmentVariableIntValue("PGPORT") ? qEnvironmentVariableIntValue("PGPORT") : 5432;
    p.user = qEnvironmentVariable("PGUSER", QStringLiteral("postgres"));
    p.password = qEnvironmentVariable("PGPASSWORD");
    p.database = database;
    p.applicationName = QStringLiteral("vantora-tests");
    return p;
}

TestDatabase::TestDatabase()
{
    const QString prog = QCoreApplication::instance() ? QFileInfo(QCoreApplication::applicationFilePath()).fileName()
                                                      : QStringLiteral("tests");
    m_params = createFromTemplate(safeName(prog));
    m_conn = std::make_unique<core::Connection>();
    m_conn->open(m_params);
    core::setConexao(m_conn.get());
}

TestDatabase::~TestDatabase()
{
    // Unregistered before it is closed, so core is not left with a pointer to a deleted
    // connection; another connection registered meanwhile stays.
    if (core::temConexao() && &core::conexao() == m_conn.get())
        core::setConexao(nullptr);
    m_conn.reset();
    // An exception must not leave the destructor, so a failed clean-up is passed over.
    try {
        core::Connection admin;
        admin.open(serverParams());
        for (const QString &name : m_created)
            admin.execRaw(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(core::quoteIdentifier(name)));
    } catch (...) {
    }
}

TestDatabase &TestDatabase::instance()
{
    static TestDatabase db;
    return db;
}

std::unique_ptr<core::Connection> TestDatabase::connect() const
{
    auto c = std::make_unique<core::Connection>();
    c->open(m_params);
    return c;
}

core::ConnectionParams TestDatabase::createEmptyDatabase(const QString &suffix)
{
    const QString name = QStringLiteral("t_%1_%2").arg(safeName(suffix)).arg(::getpid());
    core::Connection admin;
    admin.open(serverParams());
    admin.execRaw(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(core::quoteIdentifier(name)));
    admin.execRaw(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'").arg(core::quoteIdentifier(name)));
    m_created << name;
    return serverParams(name);
}

// The process id separates programs running side by side. Within one program, suffixes must differ
// after safeName, across both create methods: a repeated one drops the earlier database.
core::ConnectionParams TestDatabase::createFromTemplate(const QString &suffix)
{
    const QString name = QStringLiteral("t_%1_%2").arg(safeName(suffix)).arg(::getpid());
    core::Connection admin;
    admin.open(serverParams());
    admin.execRaw(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(core::quoteIdentifier(name)));
    admin.execRaw(QStringLiteral("CREATE DATABASE %1 TEMPLATE vantora_template").arg(core::quoteIdentifier(name)));
    m_created << name;
    return serverParams(name);
}

} // namespace testsupport
