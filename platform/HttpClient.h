#pragma once
// HTTP(S) client over libcurl: one blocking call per request, safe to use from worker threads
// (each call has its own handle). Server certificates are always verified; TLS 1.2 or newer.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>

namespace platform {

// TLS settings shared by the HTTP and SMTP clients.
struct TlsOptions {
    // CA bundle (PEM) that server certificates are checked against; empty uses the system's store.
    QString caBundle;
    // Optional client certificate: a file (PEM or P12) or the file's bytes in memory.
    QString clientCertFile;
    QByteArray clientCertBlob;
    QString clientCertType = QStringLiteral("PEM"); // "PEM" or "P12"
    QString clientKeyFile;                          // PEM key when it is not inside the certificate
    QByteArray clientKeyBlob;
    QString keyPassword;
};

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

// Progress of a transfer: bytes received so far and the total (0 when unknown).
// Returning false stops the transfer (it then ends with an error).
using HttpProgress = std::function<bool(qint64 received, qint64 total)>;

struct HttpRequest {
    QByteArray method = "GET";
    QString url;
    HttpHeaders headers;
    QByteArray body;              // sent for POST/PUT (and any method when not empty)
    QString userAgent;
    TlsOptions tls;
    int connectTimeoutMs = 15000;
    int timeoutMs = 0;            // whole request; 0 = no limit
    int readTimeoutSeconds = 30;  // stop when nothing arrives for this long; 0 = no limit
    bool followRedirects = false;
    int maxRedirects = 5;
    bool acceptCompressed = false; // ask for gzip/deflate and decode transparently
    QString proxy;                 // empty: no proxy at all (environment proxies are ignored)
    QString proxyUserPwd;          // "user:password" for the proxy
    HttpProgress progress;
};

struct HttpResponse {
    int status = 0;          // HTTP status; 0 when no answer arrived
    HttpHeaders headers;     // of the last response (after redirects)
    QByteArray body;
    int curlCode = 0;        // transport error code (0 = none)
    QString error;           // transport error text; empty when the exchange completed
    QString effectiveUrl;

    // The exchange completed (whatever the status).
    bool completed() const { return curlCode == 0; }
    // Completed with a 2xx status.
    bool ok() const { return curlCode == 0 && status >= 200 && status < 300; }
    // First header of that name (case-insensitive); empty when missing.
    QByteArray header(const QByteArray &name) const;
    // A one-line description of what went wrong ("HTTP 404 Not Found", the transport error), empty when ok().
    QString errorText() const;
};

class HttpClient {
public:
    HttpResponse send(const HttpRequest &request) const;

    HttpResponse get(const QString &url, const HttpHeaders &headers = {}, const TlsOptions &tls = {}) const;
    HttpResponse post(const QString &url, const QByteArray &body, const QByteArray &contentType,
                      const HttpHeaders &headers = {}, const TlsOptions &tls = {}) const;

    // Downloads the body into a file. The file is written beside its final name and renamed only when the
    // whole body arrived with a 2xx status; on any failure nothing is left at `filePath` from this call
    // (an older file there is kept untouched). The returned response has an empty body.
    HttpResponse download(const HttpRequest &request, const QString &filePath) const;
};

// Sends the request on a worker thread when called on the application's main thread, which serves its events
// (repaints, timers) meanwhile but no user input; on any other thread it sends at once.
HttpResponse enviaForaDaJanela(const HttpRequest &req);

// "Basic <base64(user:password)>" for an Authorization header.
QByteArray basicAuthorization(const QString &user, const QString &password);

} // namespace platform
