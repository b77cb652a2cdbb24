/*
 * Carries out HTTP requests with libcurl, collecting the answer in memory or in a file. The get
 * and post helpers fill an HttpRequest and pass it to send; send and download each prepare a
 * Transfer with their own target and call perform, which configures a fresh handle, runs it and
 * fills the response. The libcurl callbacks reach the target through that Transfer. A separate
 * entry point runs send on a worker thread so that a window keeps repainting during the wait.
 */
#include "platform/HttpClient.h"

#include "platform/CurlCommon.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QThread>

#include <memory>

namespace platform {

namespace {

// Shared by the callbacks of one transfer. The caller sets either body or file and keeps the
// target alive until perform returns.
struct Transfer {
    QByteArray *body = nullptr;
    QSaveFile *file = nullptr;
    bool writeFailed = false;
    HttpHeaders headers;
    const HttpProgress *progress = nullptr;
};

// Returning fewer bytes than received makes libcurl stop with CURLE_WRITE_ERROR. writeFailed
// records that the file was the cause, so download can give the file's own error.
size_t onWrite(char *data, size_t size, size_t n, void *user)
{
    auto *t = static_cast<Transfer *>(user);
    const size_t len = size * n;
    if (t->file) {
        if (t->file->write(data, qint64(len)) != qint64(len)) {
            t->writeFailed = true;
            return 0;
        }
    } else if (t->body) {
        t->body->append(data, qsizetype(len));
    }
    return len;
}

// Receives one header line per call. Only the headers of the last response survive, repeated names
// stay as separate entries, and the closing blank line is skipped because it has no colon.
size_t onHeader(char *data, size_t size, size_t n, void *user)
{
    auto *t = static_cast<Transfer *>(user);
    const size_t len = size * n;
    const QByteArray line = QByteArray(data, qsizetype(len)).trimmed();
    if (line.startsWith("HTTP/")) {
        t->headers.clear(); // a new response (redirect or 100-continue) starts
    } else {
        const int colon = line.indexOf(':');
        if (colon > 0)
            t->headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    return len;
}

// The caller's function returns true to continue; a nonzero result here aborts the transfer. The
// total is 0 while the size is unknown.
int onProgress(void *user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t)
{
    auto *t = static_cast<Transfer *>(user);
    if (t->progress && *t->progress)
        return (*t->progress)(qint64(dlnow), qint64(dltotal)) ? 0 : 1;
    return 0;
}

HttpResponse perform(const HttpRequest &req, Transfer &t)
{
    curl::globalInit();
    HttpResponse resp;
    std::unique_ptr<CURL, void (*)(CURL *)> h(curl_easy_init(), curl_easy_cleanup);
    if (!h) {
        resp.curlCode = CURLE_FAILED_INIT;
        resp.error = descricaoErroTransferencia(int(CURLE_FAILED_INIT));
        return resp;
    }
    char errbuf[CURL_ERROR_SIZE] = {0};
    CURL *c = h.get();
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
    // Keeps libcurl from using signals for its timeouts, which matters because transfers may run
    // on worker threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // libcurl copies string options, so the temporary UTF-8 buffers may disappear after each call.
    curl_easy_setopt(c, CURLOPT_URL, req.url.toUtf8().constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are limited separately, so a server cannot send the transfer to another kind of
    // URL such as file.
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(req.connectTimeoutMs));
    if (req.timeoutMs > 0)
        curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(req.timeoutMs));
    // Serves as a read timeout: the transfer fails when it stays below 1 byte per second for that
    // many seconds, while a slow but moving one goes on.
    if (req.readTimeoutSeconds > 0) {
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, long(req.readTimeoutSeconds));
    }
    if (req.followRedirects) {
        curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(c, CURLOPT_MAXREDIRS, long(req.maxRedirects));
    }
    if (req.acceptCompressed)
        curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
    if (req.proxy.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_PROXY, "");
        curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
    } else {
        curl_easy_setopt(c, CURLOPT_PROXY, req.proxy.toUtf8().constData());
        if (!req.proxyUserPwd.isEmpty())
            curl_easy_setopt(c, CURLOPT_PROXYUSERPWD, req.proxyUserPwd.toUtf8().constData());
    }
    if (!req.userAgent.isEmpty())
        curl_easy_setopt(c, CURLOPT_USERAGENT, req.userAgent.toUtf8().constData());
    curl::applyTls(c, req.tls);

    const QByteArray method = req.method.toUpper();
    // A GET with a body goes to the last branch, where setting the body implies POST and the
    // method name is then put back through CURLOPT_CUSTOMREQUEST.
    if (method == "GET" && req.body.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    } else if (method == "HEAD") {
        curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    } else {
        // The explicit size lets the body contain zero bytes. Unlike the strings above, the body
        // is not copied, so req must outlive the transfer.
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(req.body.size()));
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, req.body.constData());
        if (method != "POST")
            curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, method.constData());
    }

    curl_slist *headers = nullptr;
    bool hasExpect = false;
    for (const auto &hdr : req.headers) {
        if (hdr.first.compare("Expect", Qt::CaseInsensitive) == 0)
            hasExpect = true;
        headers = curl_slist_append(headers, QByteArray(hdr.first + ": " + hdr.second).constData());
    }
    // A header name with no value removes the "Expect: 100-continue" that libcurl may add to
    // larger uploads, avoiding a wait for the server's go-ahead. A caller's own Expect header is
    // respected.
    if (!hasExpect)
        headers = curl_slist_append(headers, "Expect:");
    std::unique_ptr<curl_slist, void (*)(curl_slist *)> headerGuard(headers, curl_slist_free_all);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);

    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onWrite);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
    if (req.progress) {
        t.progress = &req.progress;
        // libcurl does not call the progress function unless CURLOPT_NOPROGRESS is turned off.
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
    }

    const CURLcode rc = curl_easy_perform(c);
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    char *eff = nullptr;
    // The string belongs to the handle, so it is copied into resp before the handle is released.
    curl_easy_getinfo(c, CURLINFO_EFFECTIVE_URL, &eff);
    resp.status = int(status);
    resp.effectiveUrl = eff ? QString::fromUtf8(eff) : req.url;
    resp.headers = t.headers;
    if (rc != CURLE_OK) {
        resp.curlCode = int(rc);
        resp.error = curl::errorText(rc, errbuf);
    }
    return resp;
}

} // namespace

// Returns the first match, ignoring case; a missing header and an empty one look the same.
QByteArray HttpResponse::header(const QByteArray &name) const
{
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

// A transfer error takes precedence over the status, which may also be set when the connection
// broke after the headers.
QString HttpResponse::errorText() const
{
    if (curlCode != 0)
        return error;
    if (status >= 200 && status < 300)
        return {};
    return QStringLiteral("HTTP %1").arg(status);
}

HttpResponse enviaForaDaJanela(const HttpRequest &req)
{
    QCoreApplication *app = QCoreApplication::instance();
    // Without an application object, or away from its thread, there is no window to keep alive, so
    // the request runs directly.
    if (!app || QThread::currentThread() != app->thread())
        return HttpClient().send(req);
    HttpResponse resp;
    QEventLoop espera;
    // The worker writes resp by reference, so it may be read only after wait(). A progress
    // function in req is called on the worker thread.
    std::unique_ptr<QThread> trabalho(QThread::create([&resp, req] { resp = HttpClient().send(req); }));
    QObject::connect(trabalho.get(), &QThread::finished, &espera, &QEventLoop::quit);
    trabalho->start();
    // User input is held back so that the user cannot start another action meanwhile. If the
    // worker ends before this loop starts, the queued quit still ends it.
    espera.exec(QEventLoop::ExcludeUserInputEvents);
    trabalho->wait();
    return resp;
}

HttpResponse HttpClient::send(const HttpRequest &request) const
{
    QByteArray body;
    Transfer t;
    t.body = &body;
    HttpResponse resp = perform(request, t);
    resp.body = std::move(body);
    // On a failed transfer this may be a partial body.
    return resp;
}

HttpResponse HttpClient::get(const QString &url, const HttpHeaders &headers, const TlsOptions &tls) const
{
    HttpRequest r;
    r.url = url;
    r.headers = headers;
    r.tls = tls;
    return send(r);
}

HttpResponse HttpClient::post(const QString &url, const QByteArray &body, const QByteArray &contentType,
                              const HttpHeaders &headers, const TlsOptions &tls) const
{
    HttpRequest r;
    r.method = "POST";
    r.url = url;
    r.body = body;
    r.headers = headers;
    // With no content type given, libcurl labels the body as a URL-encoded form.
    if (!contentType.isEmpty())
        r.headers.append({"Content-Type", contentType});
    r.tls = tls;
    return send(r);
}

HttpResponse HttpClient::download(const HttpRequest &request, const QString &filePath) const
{
    QSaveFile file(filePath);
    // QSaveFile writes to a temporary file and replaces the target on commit, so a failed download
    // leaves an existing file intact. Without the fallback, open fails rather than writing over
    // the target directly.
    file.setDirectWriteFallback(false);
    HttpResponse resp;
    if (!file.open(QIODevice::WriteOnly)) {
        resp.curlCode = CURLE_WRITE_ERROR;
        resp.error = QStringLiteral("Não foi possível gravar %1: %2").arg(filePath, file.errorString());
        return resp;
    }
    Transfer t;
    t.file = &file;
    resp = perform(request, t);
    if (t.writeFailed && resp.curlCode == CURLE_WRITE_ERROR)
        resp.error = QStringLiteral("Não foi possível gravar %1: %2").arg(filePath, file.errorString());
    // The body of an error answer has also gone to the temporary file, and is discarded here
    // instead of being saved as the download.
    if (!resp.ok()) {
        file.cancelWriting();
        return resp;
    }
    // The transfer itself succeeded, so status keeps its value while curlCode reports the failed
    // write.
    if (!file.commit()) {
        resp.curlCode = CURLE_WRITE_ERROR;
        resp.error = QStringLiteral("Não foi possível gravar %1: %2").arg(filePath, file.errorString());
    }
    return resp;
}

QByteArray basicAuthorization(const QString &user, const QString &password)
{
    return "Basic " + (user + QLatin1Char(':') + password).toUtf8().toBase64();
}

} // namespace platform
