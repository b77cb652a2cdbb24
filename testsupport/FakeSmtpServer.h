#pragma once
// An SMTP server on loopback for tests: STARTTLS or implicit TLS with the test certificate, AUTH PLAIN
// and AUTH LOGIN against one account, and every accepted message recorded as received.
#include "testsupport/LoopbackServer.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>
#include <QWaitCondition>

namespace testsupport {

struct FakeSmtpMessage {
    QString authUser;          // the account that authenticated
    bool overTls = false;      // the message travelled encrypted
    QByteArray mailFrom;       // address of MAIL FROM, without the angle brackets
    QList<QByteArray> rcptTo;  // addresses of RCPT TO
    QByteArray data;           // the message as received (dots unstuffed, without the final ".")
};

class FakeSmtpServer {
public:
    enum class Mode { StartTls, ImplicitTls };
    // Listens on `port`, or on a free port when 0 (throws when it cannot listen).
    FakeSmtpServer(Mode mode, const QString &certFile, const QString &keyFile, const QString &user,
                   const QString &password, quint16 port = 0);

    quint16 port() const { return m_server->port(); }
    QList<FakeSmtpMessage> messages() const;
    // Waits until at least `count` messages were received.
    bool waitForMessages(int count, int timeoutMs = 30000) const;
    // Commands seen, one per line as received (AUTH payloads replaced by "***").
    QStringList commands() const;

private:
    void session(class QSslSocket *s);
    Mode m_mode;
    QString m_user, m_password;
    mutable QMutex m_mutex;
    mutable QWaitCondition m_arrived;
    QList<FakeSmtpMessage> m_messages;
    QStringList m_commands;
    std::unique_ptr<LoopbackServer> m_server;
};

} // namespace testsupport
