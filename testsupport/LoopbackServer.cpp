/*
 * Runs a QTcpServer with its own event loop in a worker thread and hands every descriptor it
 * accepts, wrapped in a QSslSocket, to the session. The constructor builds the TLS configuration,
 * starts the thread and blocks on a semaphore until the listen result is known, a port of 0
 * meaning failure. The destructor ends the loop and joins the thread.
 */
#include "testsupport/LoopbackServer.h"

#include <QFile>
#include <QSemaphore>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>

#include <stdexcept>

namespace testsupport {

struct LoopbackServer::Ssl {
    QSslConfiguration config;
};

namespace {
class AcceptingServer : public QTcpServer {
public:
    // Called unchecked for each connection, so it has to be set before listen().
    std::function<void(qintptr)> onIncoming;

protected:
    void incomingConnection(qintptr fd) override { onIncoming(fd); }
};
} // namespace

class LoopbackServer::Thread : public QThread {
public:
    Thread(LoopbackServer *owner, quint16 wanted) : m_owner(owner), m_wanted(wanted) {}
    QSemaphore ready;
    quint16 port = 0;

protected:
    void run() override
    {
        AcceptingServer server;
        server.onIncoming = [this, &server](qintptr fd) {
            // Parented to the server so that connections still open at shutdown can be found and
            // deleted.
            auto *s = new QSslSocket(&server);
            if (!s->setSocketDescriptor(fd)) {
                delete s;
                return;
            }
            QObject::connect(s, &QAbstractSocket::disconnected, s, &QObject::deleteLater);
            if (m_owner->m_tls.enabled) {
                m_owner->configureTls(s);
                // The handshake is only started here; the session receives the socket before it
                // completes.
                if (m_owner->m_tls.immediate)
                    s->startServerEncryption();
            }
            m_owner->m_session(s);
        };
        if (server.listen(QHostAddress::LocalHost, m_wanted))
            port = server.serverPort();
        // Released on failure too, or the constructor would wait forever; port is written first so
        // that it can be read after acquire().
        ready.release();
        if (port)
            exec();
        server.close();
        // Deletes the remaining sockets in the thread that created them, while the server still
        // exists.
        qDeleteAll(server.findChildren<QSslSocket *>(Qt::FindDirectChildrenOnly));
    }

private:
    LoopbackServer *m_owner;
    quint16 m_wanted;
};

LoopbackServer::LoopbackServer(LoopbackTls tls, Session session, quint16 port)
    : m_tls(std::move(tls)), m_session(std::move(session)), m_ssl(std::make_unique<Ssl>())
{
    if (m_tls.enabled) {
        QSslConfiguration cfg = QSslConfiguration::defaultConfiguration();
        const auto certs = QSslCertificate::fromPath(m_tls.certFile, QSsl::Pem);
        if (certs.isEmpty())
            throw std::runtime_error(QString("cannot read certificate " + m_tls.certFile).toStdString());
        QFile kf(m_tls.keyFile);
        if (!kf.open(QIODevice::ReadOnly))
            throw std::runtime_error(QString("cannot read key " + m_tls.keyFile).toStdString());
        QSslKey key(kf.readAll(), QSsl::Rsa, QSsl::Pem);
        if (key.isNull())
            throw std::runtime_error(QString("cannot read key " + m_tls.keyFile).toStdString());
        cfg.setLocalCertificateChain(certs);
        cfg.setPrivateKey(key);
        if (m_tls.requireClientCert) {
            cfg.setCaCertificates(QSslCertificate::fromPath(m_tls.caFile, QSsl::Pem));
            // In server mode this demands a client certificate and fails the handshake when none
            // verifies against caFile.
            cfg.setPeerVerifyMode(QSslSocket::VerifyPeer);
        } else {
            cfg.setPeerVerifyMode(QSslSocket::VerifyNone);
        }
        m_ssl->config = cfg;
    }
    // Started only once m_ssl is filled, since a connection may arrive as soon as the thread
    // listens.
    m_thread = std::make_unique<Thread>(this, port);
    m_thread->start();
    m_thread->ready.acquire();
    m_port = m_thread->port;
    if (!m_port) {
        // With port 0 run() skips exec() and returns by itself, so no quit() is needed; a QThread
        // must not be destroyed while running.
        m_thread->wait();
        throw std::runtime_error(QStringLiteral("cannot listen on 127.0.0.1:%1").arg(port).toStdString());
    }
}

LoopbackServer::~LoopbackServer()
{
    m_thread->quit();
    m_thread->wait();
}

void LoopbackServer::configureTls(QSslSocket *socket) const
{
    socket->setSslConfiguration(m_ssl->config);
}

} // namespace testsupport
