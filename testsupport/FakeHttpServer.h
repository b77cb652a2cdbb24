#pragma once
// An HTTP/1.1 server on loopback for tests (plain or TLS, optionally requiring a client certificate).
// Each request is answered by the handler, in the server's thread; every request is recorded.
// One request per connection (answers carry "Connection: close").
#include "testsupport/LoopbackServer.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QString>

#include <functional>

namespace testsupport {

struct FakeHttpRequest {
    QByteArray method;
    QByteArray target;                          // path with query, as sent
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QString clientCertSubject;                  // common name of the client certificate, if one was presented

    QByteArray header(const QByteArray &name) const;
    QByteArray path() const;                    // target without the query
};

struct FakeHttpResponse {
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // When >= 0: Content-Length announces the whole body but the connection is closed after this many bytes.
    qint64 cutAfter = -1;

    static FakeHttpResponse text(int status, const QByteArray &body, const QByteArray &type = "text/plain");
    static FakeHttpResponse json(const QByteArray &body, int status = 200);
};

class FakeHttpServer {
public:
    using Handler = std::function<FakeHttpResponse(const FakeHttpRequest &)>;
    // Plain HTTP.
    explicit FakeHttpServer(Handler handler);
    // HTTPS with the given server certificate (LoopbackTls::enabled is forced on).
    FakeHttpServer(Handler handler, LoopbackTls tls);

    quint16 port() const { return m_server->port(); }
    // "http://127.0.0.1:<port>" or "https://127.0.0.1:<port>".
    QString baseUrl() const;
    QList<FakeHttpRequest> requests() const;
    int requestCount() const;

private:
    void session(class QSslSocket *s);
    Handler m_handler;
    bool m_tls = false;
    mutable QMutex m_mutex;
    QList<FakeHttpRequest> m_requests;
    std::unique_ptr<LoopbackServer> m_server;
};

} // namespace testsupport
