#pragma once
// The database fixture: one database per test program, copied from the template database that
// scripts/test.sh builds with the real upgrade scripts. The server's address comes from PGHOST,
// PGPORT, PGUSER and PGPASSWORD.
#include "core/Database.h"

#include <memory>

namespace testsupport {

class TestDatabase {
public:
    // The program's database (created on first use, dropped when the program ends).
    static TestDatabase &instance();

    core::ConnectionParams params() const { return m_params; }
    // The shared connection of the program's database.
    core::Connection &conn() { return *m_conn; }
    // A new, separate connection to the same database (for concurrency tests).
    std::unique_ptr<core::Connection> connect() const;
    // Parameters of the maintenance database of the test server.
    static core::ConnectionParams serverParams(const QString &database = QStringLiteral("postgres"));
    // Creates a fresh, empty database (not from the template) and returns its parameters.
    core::ConnectionParams createEmptyDatabase(const QString &suffix);
    // Creates a fresh copy of the template database and returns its parameters.
    core::ConnectionParams createFromTemplate(const QString &suffix);

    ~TestDatabase();

private:
    TestDatabase();
    core::ConnectionParams m_params;
    std::unique_ptr<core::Connection> m_conn;
    QStringList m_created;
};

// Shortcut.
inline core::Connection &db() { return TestDatabase::instance().conn(); }

// Begins a transaction on a connection and rolls it back when the scope ends, so a test's rows go away.
class TransacaoDesfeita {
public:
    explicit TransacaoDesfeita(core::Connection &c) : m_c(c) { m_c.begin(); }
    ~TransacaoDesfeita() { m_c.rollback(); }
    TransacaoDesfeita(const TransacaoDesfeita &) = delete;
    TransacaoDesfeita &operator=(const TransacaoDesfeita &) = delete;

private:
    core::Connection &m_c;
};

} // namespace testsupport
