#pragma once
// A TCP server on 127.0.0.1 running in its own thread (so blocking clients can be tested from the test's
// thread), with optional TLS from a certificate and key file. Each accepted connection is a QSslSocket
// handed to the session function, in the server's thread.
#include <QString>
#include <QThread>

#include <functional>
#include <memory>

class QSslSocket;

namespace testsupport {

struct LoopbackTls {
    bool enabled = false;
    bool immediate = true;          // false: the session starts TLS itself (STARTTLS)
    QString certFile, keyFile;
    QString caFile;                 // CA for client certificates
    bool requireClientCert = false;
};

class LoopbackServer {
public:
    using Session = std::function<void(QSslSocket *socket)>;
    // Listens on the given port, or on a free one when 0; throws when it cannot listen.
    LoopbackServer(LoopbackTls tls, Session session, quint16 port = 0);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer &) = delete;
    LoopbackServer &operator=(const LoopbackServer &) = delete;

    quint16 port() const { return m_port; }
    const LoopbackTls &tls() const { return m_tls; }
    // Applies the server certificate (and client-certificate rules) to a socket.
    void configureTls(QSslSocket *socket) const;

private:
    class Thread;
    LoopbackTls m_tls;
    Session m_session;
    quint16 m_port = 0;
    std::unique_ptr<Thread> m_thread;
    struct Ssl;
    std::unique_ptr<Ssl> m_ssl;
};

} // namespace testsupport
