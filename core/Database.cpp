/*
 * Turns SQL with `:name` parameters into PostgreSQL calls through libpq and reads the answers back
 * as Qt and money types. A statement is rewritten to `$n` form by parseNamedParameters(), then
 * handed to Connection::run(), the one place that sends statements; run() encodes the values,
 * counts the trip and wraps the PGresult in a Result, from which Field decodes the server's text.
 * The same function notices a lost session, and m_lost, m_depth and m_lostDepth carry that fact to
 * the next statement and to the pending commit() or rollback() calls. Transaction and Query are
 * thin users of a Connection they do not own, so it must outlive them. Failures are thrown as
 * DbError.
 */
#include "core/Database.h"

#include <libpq-fe.h>

#include <QRegularExpression>

#include <atomic>

#include <poll.h>

namespace core {

namespace {

// Process-wide totals shared by all connections. They are plain tallies that order no other
// memory, so relaxed atomic operations are enough.
std::atomic<qint64> g_comandos{0};
std::atomic<qint64> g_idasEVoltas{0};
// Type oids of the built-in types the layer binds and reads.
enum : Oid {
    OidBool = 16, OidBytea = 17, OidInt8 = 20, OidInt2 = 21, OidInt4 = 23, OidText = 25, OidOid = 26,
    OidFloat4 = 700, OidFloat8 = 701, OidVarchar = 1043, OidDate = 1082, OidTime = 1083,
    OidTimestamp = 1114, OidTimestampTz = 1184, OidNumeric = 1700
};

// QChar::isLetter() accepts accented letters too, so a parameter such as `:descrição` is read
// whole.
bool isIdentStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool isIdentChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

// Picks the most specific text available: the primary message field, then the whole result
// message, then the connection's own error. SQLSTATE and detail come only from a result, so they
// stay empty when libpq produced none. The strings returned are copies and outlive the PGresult.
QString resultError(PGresult *res, PGconn *conn, QString *state, QString *detail)
{
    if (res) {
        if (const char *s = PQresultErrorField(res, PG_DIAG_SQLSTATE))
            *state = QString::fromLatin1(s);
        if (const char *d = PQresultErrorField(res, PG_DIAG_MESSAGE_DETAIL))
            *detail = QString::fromUtf8(d);
        if (const char *m = PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY))
            return QString::fromUtf8(m);
        const char *e = PQresultErrorMessage(res);
        if (e && *e)
            return QString::fromUtf8(e).trimmed();
    }
    if (conn)
        return QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    return {};
}
} // namespace

// what() carries the message as UTF-8, while message() keeps the original QString.
DbError::DbError(const QString &message, const QString &sqlState, const QString &detail)
    : std::runtime_error(message.toStdString()), m_message(message), m_sqlState(sqlState), m_detail(detail)
{
}

// One pass over the text in which each branch consumes a whole token, so a colon or semicolon
// inside a literal, quoted name, dollar body or comment is never examined. `a = :Id OR b = :x OR c
// = :id` becomes `a = $1 OR b = $2 OR c = $1` with names `id`, `x`: names are folded to lower case
// and a repeat reuses its number.
ParsedSql parseNamedParameters(const QString &sql)
{
    ParsedSql out;
    QString &o = out.sql;
    o.reserve(sql.size() + 16);
    const int n = sql.size();
    int i = 0;
    bool trailing = false; // text after the last top-level semicolon
    // Copies from i up to end and moves i there. Callers clamp end to n where an unterminated
    // token could carry it past the text.
    auto copyUntil = [&](int end) {
        o += QStringView(sql).mid(i, end - i);
        i = end;
    };
    while (i < n) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'')) {
            // String literal; E'' strings honour backslash escapes.
            const bool escapes = i > 0 && (sql[i - 1] == QLatin1Char('E') || sql[i - 1] == QLatin1Char('e'))
                                 && (i < 2 || !isIdentChar(sql[i - 2]));
            int j = i + 1;
            while (j < n) {
                // In `E'a\'b'` the backslash hides the next quote, so both characters are skipped;
                // in a plain literal a backslash is an ordinary character and the quote after it
                // ends the string.
                if (escapes && sql[j] == QLatin1Char('\\')) {
                    j += 2;
                    continue;
                }
                if (sql[j] == QLatin1Char('\'')) {
                    // A doubled quote stands for one quote inside the literal and does not close
                    // it.
                    if (j + 1 < n && sql[j + 1] == QLatin1Char('\'')) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // j rests on the closing quote, or at or beyond n when there is none; the clamp then
            // copies the rest of the text as part of the literal.
            copyUntil(qMin(n, j + 1));
        } else if (c == QLatin1Char('"')) {
            int j = i + 1;
            while (j < n) {
                if (sql[j] == QLatin1Char('"')) {
                    if (j + 1 < n && sql[j + 1] == QLatin1Char('"')) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            copyUntil(qMin(n, j + 1));
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            int j = sql.indexOf(QLatin1Char('\n'), i);
            // Stops before the newline, which the main loop then copies as ordinary white space.
            copyUntil(j < 0 ? n : j);
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            int depth = 0, j = i;
            while (j < n) {
                if (sql[j] == QLatin1Char('/') && j + 1 < n && sql[j + 1] == QLatin1Char('*')) {
                    ++depth;
                    j += 2;
                } else if (sql[j] == QLatin1Char('*') && j + 1 < n && sql[j + 1] == QLatin1Char('/')) {
                    j += 2;
                    if (--depth == 0)
                        break;
                } else {
                    ++j;
                }
            }
            copyUntil(qMin(n, j));
        } else if (c == QLatin1Char('$') && (i == 0 || !isIdentChar(sql[i - 1]))) {
            // Dollar quote: $tag$ ... $tag$ (a $1 placeholder is not a quote).
            int j = i + 1;
            // The tag may be empty, as in `$$`. A digit right after the dollar stops the scan at
            // once, so `$1` fails the test below and only its dollar is copied here.
            while (j < n && isIdentChar(sql[j]) && !(j == i + 1 && sql[j].isDigit()))
                ++j;
            if (j < n && sql[j] == QLatin1Char('$')) {
                const QString tag = sql.mid(i, j - i + 1);
                // The closing tag must match the opening one exactly, so `$a$ ... $b$ ... $a$` is
                // one body. Without a closing tag the rest of the text is taken as body.
                int end = sql.indexOf(tag, j + 1);
                copyUntil(end < 0 ? n : end + tag.size());
            } else {
                copyUntil(i + 1);
            }
        } else if (c == QLatin1Char(':')) {
            // `::` and `:=` are consumed as pairs; taken one character at a time, the second colon
            // of `x::date` would look like the start of a parameter `date`.
            if (i + 1 < n && (sql[i + 1] == QLatin1Char(':') || sql[i + 1] == QLatin1Char('='))) {
                copyUntil(i + 2);
            } else if (i + 1 < n && isIdentStart(sql[i + 1]) && (i == 0 || sql[i - 1] != QLatin1Char(':'))) {
                int j = i + 1;
                while (j < n && isIdentChar(sql[j]))
                    ++j;
                const QString name = sql.mid(i + 1, j - i - 1).toLower();
                int idx = out.names.indexOf(name);
                if (idx < 0) {
                    out.names.append(name);
                    idx = out.names.size() - 1;
                }
                // Placeholders count from 1 while names is indexed from 0, so the name at index 0
                // is written `$1`.
                o += QLatin1Char('$') + QString::number(idx + 1);
                i = j;
            } else {
                copyUntil(i + 1);
            }
        } else {
            // Counts statements for the command counter: `SELECT 1; SELECT 2` has one semicolon
            // plus trailing text, giving 2, and `BEGIN; COMMIT;` gives 2 with nothing trailing.
            // White space and comments after the last semicolon add nothing.
            if (c == QLatin1Char(';'))
                ++out.statements;
            else if (!c.isSpace())
                trailing = true;
            if (c == QLatin1Char(';'))
                trailing = false;
            copyUntil(i + 1);
        }
    }
    out.statements += trailing ? 1 : 0;
    return out;
}

// ---- Field ----

bool Field::isNull() const
{
    // A default-constructed Field reads as NULL, which lets the readers below return their empty
    // value before touching m_res.
    return !m_res || PQgetisnull(m_res, m_row, m_col);
}

QString Field::name() const
{
    return m_res ? QString::fromUtf8(PQfname(m_res, m_col)) : QString();
}

unsigned Field::typeOid() const
{
    return m_res ? PQftype(m_res, m_col) : 0;
}

QString Field::asString() const
{
    if (isNull())
        return {};
    return QString::fromUtf8(PQgetvalue(m_res, m_row, m_col), PQgetlength(m_res, m_row, m_col));
}

int Field::asInt() const
{
    return int(asInt64());
}

// Tries a plain integer first, then a boolean column (`t` gives 1), then decimal text through
// Currency, so `2.50` gives 3. Text that fits none of these gives 0 without an error.
qint64 Field::asInt64() const
{
    if (isNull())
        return 0;
    const QString s = asString();
    bool ok = false;
    qint64 v = s.toLongLong(&ok);
    if (ok)
        return v;
    if (typeOid() == OidBool)
        return asBool() ? 1 : 0;
    // Numeric text: whole part, rounded half away from zero.
    if (auto c = Currency::parse(s))
        return c->roundTo(0).raw() / Currency::Scale;
    return 0;
}

// Text that is not a number gives 0.0, the same as NULL.
double Field::asDouble() const
{
    return isNull() ? 0.0 : asString().toDouble();
}

Currency Field::asCurrency() const
{
    return isNull() ? Currency() : Currency::fromString(asString());
}

Quantity Field::asQuantity() const
{
    return isNull() ? Quantity() : Quantity::fromString(asString());
}

bool Field::asBool() const
{
    if (isNull())
        return false;
    // Besides the server's own `t`, this takes the one-letter flags `s` and `y` kept in text
    // columns, in either case. Other text is false.
    const QString s = asString().trimmed().toLower();
    return s == QLatin1String("t") || s == QLatin1String("true") || s == QLatin1String("1")
           || s == QLatin1String("s") || s == QLatin1String("y");
}

QDate Field::asDate() const
{
    if (isNull())
        return {};
    // Ten characters are the ISO date, so a timestamp column also works here and loses its time.
    // This relies on the ISO DateStyle set in open().
    return QDate::fromString(asString().left(10), Qt::ISODate);
}

QDateTime Field::asDateTime() const
{
    if (isNull())
        return {};
    QString s = asString();
    // Ten characters mean a date column, which becomes midnight of that day.
    if (s.size() == 10)
        return QDateTime(QDate::fromString(s, Qt::ISODate), QTime(0, 0));
    s.replace(QLatin1Char(' '), QLatin1Char('T'));
    if (typeOid() == OidTimestampTz) {
        // "+03" offsets need minutes for Qt.
        static const QRegularExpression shortOffset(QStringLiteral("([+-]\\d\\d)$"));
        s.replace(shortOffset, QStringLiteral("\\1:00"));
        // The text's offset fixes the instant, and the result is then expressed in the machine's
        // local time. Timestamps without a zone skip this and keep the clock reading as stored.
        return QDateTime::fromString(s, Qt::ISODateWithMs).toLocalTime();
    }
    return QDateTime::fromString(s, Qt::ISODateWithMs);
}

QTime Field::asTime() const
{
    if (isNull())
        return {};
    QString s = asString();
    // A dash at index 4 marks a timestamp such as `2024-05-01 14:05:33`; in a time like `14:05:33`
    // that position holds a minute digit.
    if (s.size() > 10 && s[4] == QLatin1Char('-'))
        return asDateTime().time();
    // time with time zone: "14:05:33+00", "14:05:33.5-03:00"
    static const QRegularExpression zone(QStringLiteral("[+-]\\d\\d(:?\\d\\d)?$"));
    s.remove(zone);
    // Twelve characters keep `HH:mm:ss.zzz` and drop the microsecond digits, since QTime holds
    // milliseconds.
    return QTime::fromString(s.left(12), Qt::ISODateWithMs);
}

QByteArray Field::asBytes() const
{
    if (isNull())
        return {};
    // Results arrive in text format, so bytea comes escaped and must be decoded. libpq allocates
    // the decoded buffer; it is copied into the QByteArray before PQfreemem() releases it.
    if (typeOid() == OidBytea) {
        size_t len = 0;
        unsigned char *raw = PQunescapeBytea(reinterpret_cast<const unsigned char *>(PQgetvalue(m_res, m_row, m_col)), &len);
        QByteArray out(reinterpret_cast<const char *>(raw), int(len));
        PQfreemem(raw);
        return out;
    }
    return QByteArray(PQgetvalue(m_res, m_row, m_col), PQgetlength(m_res, m_row, m_col));
}

// Chooses the reader by column type. A numeric column always becomes Currency, whatever its
// declared scale, so a caller wanting a Quantity must call asQuantity(). Types without a case come
// back as text.
QVariant Field::value() const
{
    if (isNull())
        return {};
    switch (typeOid()) {
    case OidBool: return asBool();
    case OidInt2:
    case OidInt4: return asInt();
    case OidInt8:
    case OidOid: return asInt64();
    case OidFloat4:
    case OidFloat8: return asDouble();
    case OidNumeric: return QVariant::fromValue(asCurrency());
    case OidDate: return asDate();
    case OidTime: return asTime();
    case OidTimestamp:
    case OidTimestampTz: return asDateTime();
    case OidBytea: return asBytes();
    default: return asString();
    }
}

// ---- Result ----

Result::Result(PGresult *res) : m_res(res, [](PGresult *r) { if (r) PQclear(r); }) {}

int Result::rowCount() const { return m_res ? PQntuples(m_res.get()) : 0; }
int Result::columnCount() const { return m_res ? PQnfields(m_res.get()) : 0; }
QString Result::columnName(int col) const { return m_res ? QString::fromUtf8(PQfname(m_res.get(), col)) : QString(); }
unsigned Result::columnType(int col) const { return m_res ? PQftype(m_res.get(), col) : 0; }

int Result::columnScale(int col) const
{
    if (!m_res || col < 0 || col >= columnCount() || PQftype(m_res.get(), col) != OidNumeric)
        return -1;
    // The type modifier of numeric(p,s) is ((p << 16) | s) + 4. For numeric(15,3) it is 983047;
    // less 4 and masked to 16 bits that leaves 3. A numeric declared without precision has
    // modifier -1 and returns -1 here.
    const int mod = PQfmod(m_res.get(), col);
    return mod < 4 ? -1 : ((mod - 4) & 0xffff);
}

// With two columns of the same name, as in a join, the leftmost one is found.
int Result::columnIndex(const QString &name) const
{
    const int n = columnCount();
    for (int c = 0; c < n; ++c)
        if (columnName(c).compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

Field Result::field(int row, int col) const
{
    if (!m_res || row < 0 || row >= rowCount() || col < 0 || col >= columnCount())
        return {};
    // The Field borrows the raw PGresult without sharing its ownership: it may be used only while
    // some copy of this Result is alive. An index out of range gives a null Field instead, for
    // example when reading past eof().
    return Field(m_res.get(), row, col);
}

Field Result::field(int row, const QString &name) const
{
    const int col = columnIndex(name);
    if (col < 0)
        throw DbError(QStringLiteral("Campo '%1' não encontrado.").arg(name));
    return field(row, col);
}

qint64 Result::rowsAffected() const
{
    if (!m_res)
        return 0;
    // libpq gives an empty string for commands that report no count, such as BEGIN, and that reads
    // as 0. For a SELECT it is the number of rows returned.
    const char *t = PQcmdTuples(m_res.get());
    return (t && *t) ? QByteArray(t).toLongLong() : 0;
}

// ---- Connection ----

Connection::Connection() = default;

Connection::~Connection()
{
    close();
}

void Connection::open(const ConnectionParams &p)
{
    close();
    m_params = p;
    // Named variables keep the UTF-8 bytes alive until PQconnectdbParams() returns; the arrays
    // below hold only pointers into them.
    const QByteArray host = p.host.toUtf8(), port = QByteArray::number(p.port), user = p.user.toUtf8(),
                     pass = p.password.toUtf8(), db = p.database.toUtf8(), app = p.applicationName.toUtf8(),
                     timeout = QByteArray::number(p.connectTimeoutSeconds);
    const char *keys[] = {"host", "port", "user", "password", "dbname", "application_name",
                          "connect_timeout", "client_encoding", nullptr};
    const char *vals[] = {host.constData(), port.constData(), user.constData(), pass.constData(), db.constData(),
                          app.constData(), timeout.constData(), "UTF8", nullptr};
    // The final 0 turns off dbname expansion, so the database name is taken literally and not
    // parsed as a connection string.
    m_conn = PQconnectdbParams(keys, vals, 0);
    if (!m_conn || PQstatus(m_conn) != CONNECTION_OK) {
        const QString msg = m_conn ? QString::fromUtf8(PQerrorMessage(m_conn)).trimmed() : QStringLiteral("sem memória");
        // libpq hands back a connection object even when connecting fails. Its message must be
        // copied before PQfinish() frees it.
        if (m_conn)
            PQfinish(m_conn);
        m_conn = nullptr;
        throw DbError(msg, QStringLiteral("08001"));
    }
    // Server notices (NOTICE, WARNING) are not errors: keep them off the console.
    PQsetNoticeProcessor(m_conn, [](void *, const char *) {}, nullptr);
    m_depth = 0;
    m_lost = false;
    m_lostDepth = 0;
    // The counter is shared by all connections, so no two successful connects in the process get
    // the same session number.
    static std::atomic<quint64> sessoes{0};
    m_sessao = ++sessoes;
    // The planner of a shop's database: its working set stays in memory, so a row fetched through an index
    // costs little more than one read in order, and the program's statements read a few rows each, which a
    // parallel worker starts too slowly to help with. The defaults (a disk's seek cost, parallel workers) turn
    // the plans of a large history into scans of it and worker start-ups.
    execRaw(QStringLiteral("SET DateStyle = 'ISO, DMY'; SET random_page_cost = 1.1; SET max_parallel_workers_per_gather = 0"));
}

// Clears the lost state as well, so a statement after an explicit close() fails with 08003 and
// does not reconnect. The parameters and the reconnect source are kept.
void Connection::close()
{
    if (m_conn)
        PQfinish(m_conn);
    m_conn = nullptr;
    m_depth = 0;
    m_lost = false;
    m_lostDepth = 0;
}

// Asks the reconnect source again at each attempt, so settings changed since the last open() take
// effect. Called only from run(), before its statement is sent.
void Connection::reconnect()
{
    ConnectionParams p = m_params;
    if (m_reconnectSource) {
        try {
            p = m_reconnectSource();
        } catch (...) {
            p = m_params; // an unreadable source: the values last used
        }
    }
    // open() begins with close(), which zeroes m_lostDepth. It is saved here and restored on
    // success and on failure alike; otherwise the commit() of a transaction lost with the old
    // session would return quietly as if it had been stored.
    const int lostDepth = m_lostDepth;
    try {
        open(p);
    } catch (const DbError &e) {
        // Still lost; the caller is told in the program's words, libpq's text goes as detail.
        m_lost = true;
        m_lostDepth = lostDepth;
        m_params = p;
        throw DbError(QStringLiteral("Não foi possível conectar ao banco de dados."), QStringLiteral("08001"),
                      e.message());
    }
    m_lostDepth = lostDepth;
}

// Reports what libpq last saw: a connection the server closed while idle still reads as open until
// something is read or sent on it.
bool Connection::isOpen() const
{
    return m_conn && PQstatus(m_conn) == CONNECTION_OK;
}

void Connection::throwError(PGresult *res, const QString &fallback)
{
    QString state, detail;
    // The texts are extracted before PQclear(), which frees the memory they come from. This
    // function takes ownership of res.
    QString msg = resultError(res, m_conn, &state, &detail);
    if (res)
        PQclear(res);
    if (msg.isEmpty())
        msg = fallback;
    throw DbError(msg, state, detail);
}

bool Connection::fechadaEmRepouso()
{
    // The server's farewell (an error notice, then the end of the stream) waits unread on the socket.
    const int fd = PQsocket(m_conn);
    if (fd < 0)
        return true;
    pollfd p{fd, POLLIN, 0};
    // The zero timeout makes poll() return at once, so an idle, healthy connection costs one
    // system call. Several rounds are needed because the first read may deliver only the notice
    // and a later one the end of the stream, which is what turns the status to BAD. Pending data
    // on a live connection is simply taken in and the status stays OK.
    for (int i = 0; i < 4 && PQstatus(m_conn) == CONNECTION_OK && ::poll(&p, 1, 0) > 0; ++i)
        if (!PQconsumeInput(m_conn))
            break;
    return PQstatus(m_conn) == CONNECTION_BAD;
}

// Takes already parsed SQL with values in the order of parsed.names. Extra values are ignored, and
// missing or invalid ones are sent as NULL.
Result Connection::run(const ParsedSql &parsed, const QVector<QVariant> &values)
{
    if (m_lost)
        reconnect();
    else if (m_conn && m_depth == 0 && m_lostDepth == 0 && m_retencoes == 0 && fechadaEmRepouso()) {
        // Marked lost before the attempt, so a failed reconnection is tried again by the next
        // statement.
        m_lost = true;
        reconnect();
    }
    if (!m_conn)
        throw DbError(QStringLiteral("Sem conexão com o banco de dados."), QStringLiteral("08003"));
    const int n = parsed.names.size();
    // All vectors get their final size here, so the pointers stored in ptrs stay valid while later
    // values are filled in.
    QVector<QByteArray> data(n);
    QVector<const char *> ptrs(n, nullptr);
    QVector<Oid> types(n, 0);
    QVector<int> lengths(n, 0), formats(n, 0);
    for (int k = 0; k < n; ++k) {
        const QVariant v = k < values.size() ? values[k] : QVariant();
        if (!v.isValid() || v.isNull()) {
            ptrs[k] = nullptr;
            continue;
        }
        const int t = v.userType();
        if (t == qMetaTypeId<Currency>()) {
            data[k] = v.value<Currency>().toSql().toLatin1();
            types[k] = OidNumeric;
        } else if (t == qMetaTypeId<Quantity>()) {
            data[k] = v.value<Quantity>().toSql().toLatin1();
            types[k] = OidNumeric;
        } else {
            switch (t) {
            case QMetaType::Bool:
                data[k] = v.toBool() ? "true" : "false";
                types[k] = OidBool;
                break;
            case QMetaType::Int:
            case QMetaType::Short:
            case QMetaType::UShort:
                data[k] = QByteArray::number(v.toInt());
                types[k] = OidInt4;
                break;
            case QMetaType::UInt:
            // Unsigned 32-bit values go as int8, because the upper half of their range does not
            // fit PostgreSQL's signed int4.
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Long:
            case QMetaType::ULong:
                data[k] = QByteArray::number(v.toLongLong());
                types[k] = OidInt8;
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                // Seventeen significant digits are enough for a double to come back from text with
                // the same value.
                data[k] = QByteArray::number(v.toDouble(), 'g', 17);
                types[k] = OidFloat8;
                break;
            case QMetaType::QDate:
                data[k] = v.toDate().toString(Qt::ISODate).toLatin1();
                types[k] = OidDate;
                break;
            case QMetaType::QTime:
                data[k] = v.toTime().toString(QStringLiteral("HH:mm:ss.zzz")).toLatin1();
                types[k] = OidTime;
                break;
            case QMetaType::QDateTime:
                // Sent as a timestamp without zone: the clock reading of the QDateTime is written
                // as it stands, with no offset and no conversion.
                data[k] = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1();
                types[k] = OidTimestamp;
                break;
            case QMetaType::QByteArray:
                data[k] = v.toByteArray();
                types[k] = OidBytea;
                // Binary format, so the bytes need no escaping and may include zeros. The length
                // matters here; libpq ignores it for the text-format values.
                formats[k] = 1;
                break;
            default:
                data[k] = v.toString().toUtf8();
                types[k] = 0; // the server infers text from its context
                break;
            }
        }
        ptrs[k] = data[k].constData();
        lengths[k] = data[k].size();
    }
    const QByteArray text = parsed.sql.toUtf8();
    // Counted before sending, so statements that fail are included. A script adds one round trip
    // and as many commands as it has statements.
    g_idasEVoltas.fetch_add(1, std::memory_order_relaxed);
    g_comandos.fetch_add(qMax(1, parsed.statements), std::memory_order_relaxed);
    // PQexec() accepts several statements separated by semicolons and returns the last result,
    // which scripts need. PQexecParams() accepts a single statement, so text with parameters
    // cannot be a batch. The final 0 asks for text results, the form the Field readers parse.
    PGresult *res = n == 0 ? PQexec(m_conn, text.constData())
                           : PQexecParams(m_conn, text.constData(), n, types.constData(), ptrs.constData(),
                                          lengths.constData(), formats.constData(), 0);
    const ExecStatusType st = res ? PQresultStatus(res) : PGRES_FATAL_ERROR;
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK && st != PGRES_EMPTY_QUERY) {
        if (PQstatus(m_conn) == CONNECTION_BAD) {
            // Told once; the open transaction's levels are gone with the session.
            const QString tecnico = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
            if (res)
                PQclear(res);
            m_lost = true;
            // Moves the open levels to the lost count. If the session drops at depth 2, m_depth
            // becomes 0 and m_lostDepth 2, so the two pending commit() or rollback() calls each
            // settle one lost level and send nothing.
            m_lostDepth += m_depth;
            m_depth = 0;
            throw DbError(QStringLiteral("A conexão com o banco de dados foi perdida."), QStringLiteral("08006"),
                          tecnico);
        }
        throwError(res, QStringLiteral("Falha ao executar o comando."));
    }
    return Result(res);
}

namespace {
[[noreturn]] void throwUnbound(const QString &name)
{
    throw DbError(QStringLiteral("Parâmetro ':%1' sem valor no comando.").arg(name));
}
} // namespace

// Names are matched without regard to case. A value whose name is not in the text is ignored, and
// if a name is given twice the last value wins. The check for missing values comes before anything
// is sent.
Result Connection::exec(const QString &sql, const Params &params)
{
    const ParsedSql parsed = parseNamedParameters(sql);
    QVector<QVariant> values(parsed.names.size());
    QVector<bool> given(parsed.names.size(), false);
    for (const auto &p : params) {
        const int idx = parsed.names.indexOf(p.first.toLower());
        if (idx >= 0) {
            values[idx] = p.second;
            given[idx] = true;
        }
    }
    const int missing = given.indexOf(false);
    if (missing >= 0)
        throwUnbound(parsed.names[missing]);
    return run(parsed, values);
}

Result Connection::exec(const QString &sql, const QVariantMap &params)
{
    Params list;
    for (auto it = params.begin(); it != params.end(); ++it)
        list.append({it.key(), it.value()});
    return exec(sql, list);
}

Result Connection::execPositional(const QString &sql, const QVariantList &values)
{
    const ParsedSql parsed = parseNamedParameters(sql);
    // The number of values given is also the index of the first name left without one, which is
    // the name reported.
    if (values.size() < parsed.names.size())
        throwUnbound(parsed.names[values.size()]);
    return run(parsed, QVector<QVariant>(values.begin(), values.end()));
}

// With no names in the ParsedSql, run() takes the PQexec() path, so the text may hold several
// statements.
Result Connection::execRaw(const QString &sql)
{
    ParsedSql p;
    p.sql = sql;
    // A script sends many statements in one round trip; only their count is taken from the parse.
    p.statements = sql.contains(QLatin1Char(';')) ? parseNamedParameters(sql).statements : 1;
    return run(p, {});
}

// The savepoint is named after the depth before it grows: the second begin() creates sp_1 and the
// third sp_2.
void Connection::begin()
{
    if (m_depth == 0)
        execRaw(QStringLiteral("BEGIN"));
    else
        execRaw(QStringLiteral("SAVEPOINT sp_%1").arg(m_depth));
    ++m_depth;
}

void Connection::commit()
{
    // No level is open on this session. A level lost with an earlier one must throw, so the caller
    // does not believe its work was stored; a commit() with no matching begin() does nothing.
    if (m_depth <= 0) {
        if (m_lostDepth > 0) {
            --m_lostDepth;
            throw DbError(QStringLiteral("A conexão com o banco de dados foi perdida e a operação não foi gravada."));
        }
        return;
    }
    --m_depth;
    if (m_depth == 0)
        execRaw(QStringLiteral("COMMIT"));
    else
        execRaw(QStringLiteral("RELEASE SAVEPOINT sp_%1").arg(m_depth));
}

void Connection::rollback()
{
    if (m_depth <= 0) {
        // A level that vanished with its session is already undone by the server, so it is only
        // counted off, without an error.
        if (m_lostDepth > 0)
            --m_lostDepth;
        return;
    }
    --m_depth;
    if (m_depth == 0) {
        execRaw(QStringLiteral("ROLLBACK"));
    } else {
        execRaw(QStringLiteral("ROLLBACK TO SAVEPOINT sp_%1").arg(m_depth));
        // ROLLBACK TO undoes the work but leaves the savepoint defined; releasing it lets the next
        // begin() at this depth use the name afresh.
        execRaw(QStringLiteral("RELEASE SAVEPOINT sp_%1").arg(m_depth));
    }
}

void Connection::transaction(const std::function<void()> &fn)
{
    begin();
    try {
        fn();
    } catch (...) {
        // An error from rollback() is swallowed so that the caller receives the exception that fn
        // threw, which tells the real cause.
        try {
            rollback();
        } catch (...) {
        }
        throw;
    }
    commit();
}

void Connection::advisoryLock(qint64 key)
{
    exec(QStringLiteral("SELECT pg_advisory_lock(:k)"), Params{{QStringLiteral("k"), key}});
    // Counted only once the lock is granted, as exec() may throw. While the count is above zero,
    // run() does not reopen an idle connection silently, since the lock would vanish unnoticed.
    retemSessao(true);
}

void Connection::advisoryUnlock(qint64 key)
{
    // Lowered before the statement, so the count falls even if the unlock throws.
    retemSessao(false);
    exec(QStringLiteral("SELECT pg_advisory_unlock(:k)"), Params{{QStringLiteral("k"), key}});
}

ContadoresBanco contadoresBanco()
{
    // The two loads are separate, so while other threads run statements the pair is not an exact
    // snapshot.
    return {g_comandos.load(std::memory_order_relaxed), g_idasEVoltas.load(std::memory_order_relaxed)};
}

// ---- Transaction ----

Transaction::~Transaction()
{
    if (!m_done) {
        // Destructors are noexcept by default, so an exception leaving this one would end the
        // program; it may also be running while another exception unwinds.
        try {
            m_c.rollback();
        } catch (...) {
        }
    }
}

void Transaction::commit()
{
    m_c.commit();
    m_done = true;
}

// ---- Query ----

void Query::setSql(const QString &sql)
{
    close();
    m_open = false;
    m_sql = sql;
    m_parsed = parseNamedParameters(sql);
    m_values = QVector<QVariant>(m_parsed.names.size());
    m_bound = QVector<bool>(m_parsed.names.size(), false);
}

// Unlike Connection::exec(), an unknown name throws here. Binding an invalid QVariant counts as
// bound and sends NULL.
void Query::bind(const QString &name, const QVariant &value)
{
    const int idx = m_parsed.names.indexOf(name.toLower());
    if (idx < 0)
        throw DbError(QStringLiteral("Parâmetro '%1' não encontrado.").arg(name));
    m_values[idx] = value;
    m_bound[idx] = true;
}

void Query::bindAt(int position, const QVariant &value)
{
    if (position < 0 || position >= m_values.size())
        throw DbError(QStringLiteral("Parâmetro %1 fora do intervalo.").arg(position));
    m_values[position] = value;
    m_bound[position] = true;
}

void Query::clearBindings()
{
    m_values = QVector<QVariant>(m_parsed.names.size());
    m_bound = QVector<bool>(m_parsed.names.size(), false);
}

// A separate flag per parameter is needed because an invalid QVariant in m_values may be either a
// deliberate NULL or a value never given.
void Query::checkBound() const
{
    const int missing = m_bound.indexOf(false);
    if (missing >= 0)
        throwUnbound(m_parsed.names[missing]);
}

void Query::open()
{
    // The old result is dropped before anything can throw, so after a failure the query is closed
    // and empty and does not show stale rows.
    m_result = Result();
    m_open = false;
    checkBound();
    m_result = m_c->execPositional(m_sql, QVariantList(m_values.begin(), m_values.end()));
    m_open = true;
}

// Leaves the result kept by open() untouched. Bindings survive the call, so the statement can be
// repeated after changing only some values.
qint64 Query::exec()
{
    checkBound();
    Result r = m_c->execPositional(m_sql, QVariantList(m_values.begin(), m_values.end()));
    return r.rowsAffected();
}

// Doubling inner quotes keeps the name one token: `a"b` becomes `"a""b"`. PostgreSQL matches
// quoted names with exact case, so the name must be spelled as it is stored.
QString quoteIdentifier(const QString &name)
{
    QString n = name;
    n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

// `10%_a` becomes `10\%\_a`. This relies on backslash being LIKE's default escape character.
// Single quotes are left alone, so the result should be bound as a parameter and not pasted into
// SQL text.
QString escapeLike(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

} // namespace core
