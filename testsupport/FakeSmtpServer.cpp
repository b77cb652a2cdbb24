/*
 * Plays the server side of SMTP conversations so that a test can send mail and then inspect what
 * came in. The constructor hands session() to a loopback listener. session() gives a connection
 * its own SmtpState and a readyRead handler that treats buffered bytes as a command, a login
 * answer or message data, depending on the phase. Finished messages and logged commands go into
 * two lists shared by the connections and guarded by m_mutex, which messages(), commands() and
 * waitForMessages() read.
 */
#include "testsupport/FakeSmtpServer.h"

#include <QDeadlineTimer>
#include <QSslSocket>

#include <memory>

namespace testsupport {

namespace {

// State of one connection, kept alive by the shared_ptr that the handler's lambda captures. The
// phase decides how the next bytes are read, and buffer holds input that does not yet form a whole
// line or message.
struct SmtpState {
    enum Phase { Command, AuthPlain, AuthLoginUser, AuthLoginPassword, Data } phase = Command;
    QByteArray buffer;
    QByteArray loginUser;
    QString authUser;
    FakeSmtpMessage current;
    bool startingTls = false;
};

// Takes what stands between the brackets and so drops parameters after them: "FROM:<a@b> SIZE=10"
// has lt 5 and gt 9 and gives "a@b". "FROM:<>" gives an empty address. Without a bracket pair the
// whole argument comes back trimmed, with its "FROM:" prefix.
QByteArray angleAddress(const QByteArray &arg)
{
    const int lt = arg.indexOf('<');
    const int gt = arg.indexOf('>', lt + 1);
    if (lt >= 0 && gt > lt)
        return arg.mid(lt + 1, gt - lt - 1);
    return arg.trimmed();
}

} // namespace

FakeSmtpServer::FakeSmtpServer(Mode mode, const QString &certFile, const QString &keyFile, const QString &user,
                               const QString &password, quint16 port)
    : m_mode(mode), m_user(user), m_password(password)
{
    LoopbackTls tls;
    tls.enabled = true;
    // In StartTls mode the connection begins in clear text and session() starts the encryption
    // itself when the client asks for it.
    tls.immediate = mode == Mode::ImplicitTls;
    tls.certFile = certFile;
    tls.keyFile = keyFile;
    m_server = std::make_unique<LoopbackServer>(tls, [this](QSslSocket *s) { session(s); }, port);
}

QList<FakeSmtpMessage> FakeSmtpServer::messages() const
{
    QMutexLocker lock(&m_mutex);
    return m_messages;
}

QStringList FakeSmtpServer::commands() const
{
    QMutexLocker lock(&m_mutex);
    return m_commands;
}

// The wait blocks the calling thread, so messages must arrive on another one. The mutex is
// released while waiting, which lets the handler append.
bool FakeSmtpServer::waitForMessages(int count, int timeoutMs) const
{
    QMutexLocker lock(&m_mutex);
    // A single deadline covers the whole loop, so a message that arrives while more are still
    // awaited does not restart the timeout.
    QDeadlineTimer deadline(timeoutMs);
    while (m_messages.size() < count)
        if (!m_arrived.wait(&m_mutex, deadline))
            return m_messages.size() >= count;
    return true;
}

void FakeSmtpServer::session(QSslSocket *s)
{
    auto st = std::make_shared<SmtpState>();
    auto reply = [s](const QByteArray &line) { s->write(line + "\r\n"); };
    // SMTP has the server speak first. With implicit TLS the greeting has to wait for the
    // handshake; with STARTTLS it goes out at once in clear text.
    auto greet = [reply] { reply("220 fake.localhost ESMTP ready"); };
    if (m_mode == Mode::ImplicitTls)
        QObject::connect(s, &QSslSocket::encrypted, s, greet);
    else
        greet();

    // Success is remembered in authUser, which later opens MAIL, RCPT and DATA and is copied into
    // the stored message.
    auto checkCredentials = [this, st](const QByteArray &user, const QByteArray &pass) {
        if (QString::fromUtf8(user) == m_user && QString::fromUtf8(pass) == m_password) {
            st->authUser = m_user;
            return true;
        }
        return false;
    };

    QObject::connect(s, &QIODevice::readyRead, s, [this, s, st, reply, checkCredentials] {
        st->buffer.append(s->readAll());
        // One readyRead may bring part of a line or several commands at once, so the loop runs
        // until the buffer holds no complete unit and leaves the rest for the next call.
        for (;;) {
            if (st->phase == SmtpState::Data) {
                // end is the offset of the closing dot. For "a\r\n.\r\n" the match is at 1 and end
                // is 3, so raw keeps the last line's CRLF. A dot at the very start means an empty
                // message and has no CRLF before it to search for.
                int end = -1;
                if (st->buffer.startsWith(".\r\n"))
                    end = 0;
                else {
                    const int at = st->buffer.indexOf("\r\n.\r\n");
                    if (at >= 0)
                        end = at + 2;
                }
                if (end < 0)
                    return;
                QByteArray raw = st->buffer.left(end);
                // Removes the text and the three bytes of ".\r\n"; commands sent after them stay
                // in the buffer.
                st->buffer.remove(0, end + 3);
                QByteArray data;
                qsizetype pos = 0;
                while (pos < raw.size()) {
                    qsizetype eol = raw.indexOf("\r\n", pos);
                    if (eol < 0)
                        eol = raw.size();
                    QByteArray l = raw.mid(pos, eol - pos);
                    // A client doubles a dot that starts a line so it cannot be taken for the end
                    // mark; one is removed here, and "..x" becomes ".x".
                    if (l.startsWith('.'))
                        l.remove(0, 1);
                    data += l + "\r\n";
                    pos = eol + 2;
                }
                st->current.data = data;
                st->current.authUser = st->authUser;
                st->current.overTls = s->isEncrypted();
                {
                    // The message is stored before the 250 reply is written, so a client that has
                    // seen the reply can count on finding it in messages().
                    QMutexLocker lock(&m_mutex);
                    m_messages.append(st->current);
                    m_arrived.wakeAll();
                }
                st->current = FakeSmtpMessage();
                st->phase = SmtpState::Command;
                reply("250 2.0.0 Ok: queued");
                continue;
            }
            const int nl = st->buffer.indexOf("\r\n");
            if (nl < 0)
                return;
            const QByteArray line = st->buffer.left(nl);
            st->buffer.remove(0, nl + 2);

            // In these phases the line is a login answer and not a command, so it must be handled
            // before the verb is parsed. The log gets "***" in its place.
            if (st->phase == SmtpState::AuthPlain || st->phase == SmtpState::AuthLoginUser
                || st->phase == SmtpState::AuthLoginPassword) {
                {
                    QMutexLocker lock(&m_mutex);
                    m_commands << QStringLiteral("***");
                }
                const QByteArray decoded = QByteArray::fromBase64(line);
                if (st->phase == SmtpState::AuthLoginUser) {
                    st->loginUser = decoded;
                    st->phase = SmtpState::AuthLoginPassword;
                    reply("334 UGFzc3dvcmQ6");
                    continue;
                }
                bool ok;
                if (st->phase == SmtpState::AuthPlain) {
                    // The PLAIN answer is three fields separated by NUL: an authorization
                    // identity, the user and the password. "\0user\0pass" splits into "", "user"
                    // and "pass"; the first field is not checked.
                    const QList<QByteArray> parts = decoded.split('\0');
                    ok = parts.size() == 3 && checkCredentials(parts[1], parts[2]);
                } else {
                    ok = checkCredentials(st->loginUser, decoded);
                }
                st->phase = SmtpState::Command;
                reply(ok ? "235 2.7.0 Authentication successful" : "535 5.7.8 Authentication credentials invalid");
                continue;
            }

            const int sp = line.indexOf(' ');
            const QByteArray verb = (sp < 0 ? line : line.left(sp)).toUpper();
            const QByteArray arg = sp < 0 ? QByteArray() : line.mid(sp + 1);
            {
                QMutexLocker lock(&m_mutex);
                // An answer sent on the AUTH line itself is left out of the log: "AUTH PLAIN abc"
                // is recorded as "AUTH PLAIN".
                m_commands << QString::fromUtf8(verb == "AUTH" ? "AUTH " + arg.split(' ').value(0) : line);
            }
            // Worked out anew for each command, because STARTTLS changes the answer within a
            // session.
            const bool tlsNeeded = m_mode == Mode::StartTls && !s->isEncrypted();
            if (verb == "EHLO" || verb == "HELO") {
                if (tlsNeeded)
                    reply("250-fake.localhost\r\n250-STARTTLS\r\n250 8BITMIME");
                else
                    reply("250-fake.localhost\r\n250-AUTH PLAIN LOGIN\r\n250 8BITMIME");
            } else if (verb == "STARTTLS") {
                if (!tlsNeeded) {
                    reply("503 5.5.1 TLS already active");
                } else {
                    reply("220 2.0.0 Ready to start TLS");
                    // Clear-text bytes that came along with STARTTLS are dropped, so they cannot
                    // run as commands once the channel is encrypted. The 220 reply must be written
                    // before encryption starts, since the client waits for it in clear text.
                    st->buffer.clear();
                    s->startServerEncryption();
                }
            } else if (verb == "QUIT") {
                reply("221 2.0.0 Bye");
                s->disconnectFromHost();
                return;
            } else if (verb == "NOOP") {
                reply("250 2.0.0 Ok");
            } else if (verb == "RSET") {
                // RSET drops the sender and recipients but leaves the login in place.
                st->current = FakeSmtpMessage();
                reply("250 2.0.0 Ok");
            } else if (tlsNeeded) {
                // The order of the branches is the rule: the verbs above work before TLS, while
                // everything below, unknown verbs included, is refused until then.
                reply("530 5.7.0 Must issue a STARTTLS command first");
            } else if (verb == "AUTH") {
                const QList<QByteArray> a = arg.split(' ');
                const QByteArray mech = a.value(0).toUpper();
                if (mech == "PLAIN") {
                    if (a.size() > 1) {
                        const QList<QByteArray> parts = QByteArray::fromBase64(a[1]).split('\0');
                        const bool ok = parts.size() == 3 && checkCredentials(parts[1], parts[2]);
                        reply(ok ? "235 2.7.0 Authentication successful"
                                 : "535 5.7.8 Authentication credentials invalid");
                    } else {
                        st->phase = SmtpState::AuthPlain;
                        reply("334 ");
                    }
                } else if (mech == "LOGIN") {
                    if (a.size() > 1) {
                        st->loginUser = QByteArray::fromBase64(a[1]);
                        st->phase = SmtpState::AuthLoginPassword;
                        reply("334 UGFzc3dvcmQ6");
                    } else {
                        st->phase = SmtpState::AuthLoginUser;
                        reply("334 VXNlcm5hbWU6");
                    }
                } else {
                    reply("504 5.5.4 Unrecognized authentication type");
                }
            } else if (st->authUser.isEmpty() && (verb == "MAIL" || verb == "RCPT" || verb == "DATA")) {
                reply("530 5.7.0 Authentication required");
            } else if (verb == "MAIL") {
                st->current = FakeSmtpMessage();
                st->current.mailFrom = angleAddress(arg);
                reply("250 2.1.0 Ok");
            } else if (verb == "RCPT") {
                st->current.rcptTo << angleAddress(arg);
                reply("250 2.1.5 Ok");
            } else if (verb == "DATA") {
                // Without a recipient the phase stays Command, so the client must not send the
                // message text after this reply.
                if (st->current.rcptTo.isEmpty()) {
                    reply("554 5.5.1 No valid recipients");
                } else {
                    st->phase = SmtpState::Data;
                    reply("354 End data with <CR><LF>.<CR><LF>");
                }
            } else {
                reply("502 5.5.2 Command not recognized");
            }
        }
    });
}

} // namespace testsupport
