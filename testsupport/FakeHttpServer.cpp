/*
 * Turns each loopback connection into one parsed request and one written answer. session gathers
 * bytes until the head and the announced body are there, records the request, and only then calls
 * the handler. The record is shared between the server's thread and the callers of requests() and
 * requestCount(), so it is touched under m_mutex and handed out as a copy.
 */
#include "testsupport/FakeHttpServer.h"

#include <QSslCertificate>
#include <QSslSocket>

#include <memory>

namespace testsupport {

// Returns the first match, ignoring case; a missing header and an empty one both give an empty
// value.
QByteArray FakeHttpRequest::header(const QByteArray &name) const
{
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

QByteArray FakeHttpRequest::path() const
{
    const int q = target.indexOf('?');
    return q < 0 ? target : target.left(q);
}

FakeHttpResponse FakeHttpResponse::text(int status, const QByteArray &body, const QByteArray &type)
{
    FakeHttpResponse r;
    r.status = status;
    r.body = body;
    r.headers.append({"Content-Type", type});
    return r;
}

FakeHttpResponse FakeHttpResponse::json(const QByteArray &body, int status)
{
    return text(status, body, "application/json");
}

FakeHttpServer::FakeHttpServer(Handler handler) : m_handler(std::move(handler))
{
    m_server = std::make_unique<LoopbackServer>(LoopbackTls{}, [this](QSslSocket *s) { session(s); });
}

FakeHttpServer::FakeHttpServer(Handler handler, LoopbackTls tls) : m_handler(std::move(handler)), m_tls(true)
{
    tls.enabled = true;
    tls.immediate = true;
    m_server = std::make_unique<LoopbackServer>(tls, [this](QSslSocket *s) { session(s); });
}

QString FakeHttpServer::baseUrl() const
{
    return QStringLiteral("%1://127.0.0.1:%2").arg(m_tls ? QStringLiteral("https") : QStringLiteral("http")).arg(port());
}

QList<FakeHttpRequest> FakeHttpServer::requests() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

int FakeHttpServer::requestCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests.size();
}

namespace {
const char *reasonOf(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}
} // namespace

void FakeHttpServer::session(QSslSocket *s)
{
    // Shared so that the bytes survive from one readyRead to the next; the connection's lambda
    // keeps it alive.
    auto buffer = std::make_shared<QByteArray>();
    QObject::connect(s, &QIODevice::readyRead, s, [this, s, buffer] {
        buffer->append(s->readAll());
        const int end = buffer->indexOf("\r\n\r\n");
        if (end < 0)
            return;
        FakeHttpRequest req;
        const QList<QByteArray> lines = buffer->left(end).split('\n');
        // trimmed() drops the "\r" left by splitting at "\n". value() yields an empty array for a
        // missing part, so a short request line is still handled.
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        req.method = first.value(0);
        req.target = first.value(1);
        qint64 length = 0;
        for (int i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const int colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            req.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }
        // A missing or non-numeric length converts to 0, and the request then counts as complete
        // without a body.
        length = req.header("Content-Length").toLongLong();
        // The 4 is the blank line's "\r\n\r\n". With end at 50 and a length of 10, parsing waits
        // until 64 bytes have arrived.
        if (buffer->size() < end + 4 + length)
            return;
        req.body = buffer->mid(end + 4, length);
        buffer->clear();
        const QSslCertificate peer = s->peerCertificate();
        if (!peer.isNull())
            req.clientCertSubject = peer.subjectInfo(QSslCertificate::CommonName).value(0);
        {
            // The lock ends before the handler runs, so a handler may call requests() without
            // blocking itself.
            QMutexLocker lock(&m_mutex);
            m_requests.append(req);
        }
        const FakeHttpResponse resp = m_handler(req);
        QByteArray out = "HTTP/1.1 " + QByteArray::number(resp.status) + ' ' + reasonOf(resp.status) + "\r\n";
        for (const auto &h : resp.headers)
            out += h.first + ": " + h.second + "\r\n";
        out += "Content-Length: " + QByteArray::number(resp.body.size()) + "\r\nConnection: close\r\n\r\n";
        // A 10-byte body with cutAfter 4 announces 10 and sends 4; cutAfter 0 sends the head
        // alone.
        if (resp.cutAfter >= 0)
            out += resp.body.left(resp.cutAfter);
        else
            out += resp.body;
        s->write(out);
        // Qt closes the socket only after the pending bytes are written, so the answer is not
        // lost.
        s->disconnectFromHost();
    });
}

} // namespace testsupport
