#pragma once
// Thin layer over libpq: connections, named parameters, typed values, transactions.
// No Qt Widgets here: Sincrolar links it too.
#include "core/Currency.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>
#include <stdexcept>


typedef struct pg_conn PGconn;
typedef struct pg_result PGresult;

namespace core {

// A database error: the server's SQLSTATE and message are kept.
class DbError : public std::runtime_error {
public:
    DbError(const QString &message, const QString &sqlState = {}, const QString &detail = {});
    QString message() const { return m_message; }
    QString sqlState() const { return m_sqlState; }
    QString detail() const { return m_detail; }
    bool isUniqueViolation() const { return m_sqlState == QLatin1String("23505"); }
    // A deadlock or a serialization failure: the server rolled the transaction back and it can run again.
    bool isConflict() const { return m_sqlState == QLatin1String("40P01") || m_sqlState == QLatin1String("40001"); }
    // The connection went away under a statement (told once per loss; the next statement reconnects).
    bool isConnectionLost() const { return m_sqlState == QLatin1String("08006"); }

private:
    QString m_message, m_sqlState, m_detail;
};

struct ConnectionParams {
    QString host = QStringLiteral("localhost");
    int port = 5432;
    QString user = QStringLiteral("postgres");
    QString password;
    QString database = QStringLiteral("VANTORADB");
    QString applicationName = QStringLiteral("Vantora");
    int connectTimeoutSeconds = 10;
};

// Parsed statement: `:name` parameters turned into `$n`, one per distinct name in order of first use.
// Casts (`::`), quoted strings, quoted identifiers, dollar-quoted bodies and comments are left alone.
struct ParsedSql {
    QString sql;          // text sent to the server
    QStringList names;    // distinct parameter names, lower-case, in order of first appearance
    int statements = 0;   // statements in the text (top-level semicolons and a last unterminated one)
};
ParsedSql parseNamedParameters(const QString &sql);

// One field of a result row.
class Field {
public:
    Field() = default;
    Field(PGresult *res, int row, int col) : m_res(res), m_row(row), m_col(col) {}
    bool isNull() const;
    bool isValid() const { return m_res != nullptr; }
    QString name() const;
    QString asString() const;          // NULL -> ""
    int asInt() const;                 // NULL -> 0
    qint64 asInt64() const;            // NULL -> 0
    double asDouble() const;           // NULL -> 0
    Currency asCurrency() const;       // exact from numeric text; NULL -> 0
    Quantity asQuantity() const;       // NULL -> 0
    bool asBool() const;               // 't', 'true', '1', 'S' -> true; NULL -> false
    QDate asDate() const;              // NULL -> invalid
    QDateTime asDateTime() const;      // NULL -> invalid
    QTime asTime() const;
    QByteArray asBytes() const;        // raw text of the value (bytea decoded)
    QVariant value() const;            // typed by column type; NULL -> invalid QVariant

private:
    unsigned typeOid() const;
    PGresult *m_res = nullptr;
    int m_row = 0, m_col = 0;
};

// A query result; shared so copies are cheap. Rows are read by index or with a cursor.
class Result {
public:
    Result() = default;
    explicit Result(PGresult *res);
    int rowCount() const;
    int columnCount() const;
    QString columnName(int col) const;
    int columnIndex(const QString &name) const;   // -1 when missing (case-insensitive)
    unsigned columnType(int col) const;
    // Declared decimals of a numeric column (numeric(15,3) gives 3); -1 when the column has none.
    int columnScale(int col) const;
    Field field(int row, int col) const;
    Field field(int row, const QString &name) const; // throws DbError for an unknown name
    qint64 rowsAffected() const;
    bool isEmpty() const { return rowCount() == 0; }

    // Cursor over the rows.
    bool eof() const { return m_pos >= rowCount(); }
    void next() { ++m_pos; }
    void first() { m_pos = 0; }
    int position() const { return m_pos; }
    Field field(const QString &name) const { return field(m_pos, name); }
    Field operator[](const QString &name) const { return field(m_pos, name); }
    Field operator[](int col) const { return field(m_pos, col); }

private:
    std::shared_ptr<PGresult> m_res;
    int m_pos = 0;
};

using Params = QVector<QPair<QString, QVariant>>;

class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    void open(const ConnectionParams &params); // throws DbError
    void close();
    bool isOpen() const;

    // A connection that went away under a statement throws one DbError (isConnectionLost) and is then
    // reopened by its next statement, with the values this function gives (by default the last opened
    // ones); an open transaction is not resumed: its commit throws. A reconnection that fails throws
    // DbError with SQLSTATE 08001 and libpq's text as detail.
    void setReconnectSource(std::function<ConnectionParams()> source) { m_reconnectSource = std::move(source); }
    bool isLost() const { return m_lost; }
    // Something that lives in the server session (an advisory lock) is held, or no longer (counted). Outside a
    // transaction and with nothing held, a connection the server closed while it sat idle (a restart) is reopened
    // by the next statement without a word, since nothing was sent on it; with something held it is told lost.
    void retemSessao(bool retem) { m_retencoes += retem ? 1 : -1; }
    // The server session the connection holds: a new number at every open (a reconnection too), so that what
    // lived in the session (an advisory lock) is known to be gone.
    quint64 sessao() const { return m_sessao; }
    const ConnectionParams &params() const { return m_params; }
    PGconn *handle() const { return m_conn; }

    // Runs a statement with named parameters (`:name`). Values: invalid QVariant = NULL, int, qint64,
    // Currency, Quantity, QString, QDate, QDateTime, QTime, bool, double, QByteArray (bytea).
    // A name in the text with no value given throws DbError naming it.
    Result exec(const QString &sql, const Params &params = {});
    Result exec(const QString &sql, const QVariantMap &params);
    // Parameters by position of the distinct names' first appearance; fewer values than names throws.
    Result execPositional(const QString &sql, const QVariantList &values);
    // A statement without parameter parsing (scripts: ':' is left as it stands).
    Result execRaw(const QString &sql);

    // Transactions. Nested begin() calls become savepoints.
    void begin();
    void commit();
    void rollback();
    int transactionDepth() const { return m_depth; }
    // Runs fn inside a transaction (or a savepoint when one is open); rolls back on any exception.
    void transaction(const std::function<void()> &fn);

    // Session-wide advisory lock helpers.
    void advisoryLock(qint64 key);
    void advisoryUnlock(qint64 key);

private:
    Result run(const ParsedSql &parsed, const QVector<QVariant> &values);
    [[noreturn]] void throwError(PGresult *res, const QString &fallback);
    void reconnect();
    bool fechadaEmRepouso();

    PGconn *m_conn = nullptr;
    ConnectionParams m_params;
    int m_depth = 0;
    bool m_lost = false;
    int m_lostDepth = 0; // transaction levels that went away with the connection
    int m_retencoes = 0;
    quint64 m_sessao = 0;
    std::function<ConnectionParams()> m_reconnectSource;
};

// RAII transaction: rolls back unless commit() was called.
class Transaction {
public:
    explicit Transaction(Connection &c) : m_c(c) { m_c.begin(); }
    ~Transaction();
    void commit();

private:
    Connection &m_c;
    bool m_done = false;
};

// A query object in the manner of the screens: SQL text, parameters by name, an open result.
class Query {
public:
    explicit Query(Connection &c) : m_c(&c) {}
    void setSql(const QString &sql);
    QString sql() const { return m_sql; }
    QStringList parameterNames() const { return m_parsed.names; }
    void bind(const QString &name, const QVariant &value);
    void bindAt(int position, const QVariant &value);
    void clearBindings();            // every parameter must be bound again before open()/exec()
    void open();                  // runs and keeps the result (cursor on the first row)
    qint64 exec();                // runs and returns rows affected
    void close() { m_result = Result(); }
    bool isOpen() const { return m_open; }
    Result &result() { return m_result; }
    bool eof() const { return m_result.eof(); }
    void next() { m_result.next(); }
    int recordCount() const { return m_result.rowCount(); }
    Field field(const QString &name) const { return m_result.field(name); }
    Field operator[](const QString &name) const { return m_result.field(name); }
    Connection &connection() { return *m_c; }

private:
    void checkBound() const;         // throws DbError naming the first parameter never bound

    Connection *m_c;
    QString m_sql;
    ParsedSql m_parsed;
    QVector<QVariant> m_values;
    QVector<bool> m_bound;
    Result m_result;
    bool m_open = false;
};

// Statements and round trips sent to the server by every connection of the process since it started
// (a script sent at once is one round trip of many statements). Read around an operation to count it.
struct ContadoresBanco {
    qint64 comandos = 0;
    qint64 idasEVoltas = 0;
};
ContadoresBanco contadoresBanco();

// Quotes an identifier for SQL text ("name").
QString quoteIdentifier(const QString &name);
// Escapes % and _ (and the escape character \) for a LIKE pattern.
QString escapeLike(const QString &text);

} // namespace core
