/*
 * Runs the HTTP client against a loopback server that answers through a handler given by each test
 * and records what it received, so both ends of an exchange can be checked. Most tests go over TLS
 * with generated certificates, covering trust in the server and the client's own certificate.
 * Downloads are checked by their effect on disk: a failed or stopped one must leave the target as
 * it was. The last test covers the texts shown for transfer failures, first from the code alone
 * and then through a real refused connection.
 */
#include "platform/ErroTransferencia.h"
#include "platform/HttpClient.h"
#include "testsupport/FakeHttpServer.h"
#include "testsupport/TestCertificates.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Server side of the TLS tests. With requireClient set, the server demands a certificate from the
// client, and a request without one fails.
LoopbackTls serverTls(bool requireClient = false)
{
    const auto &c = TestCertificates::instance();
    LoopbackTls t;
    t.certFile = c.serverCert;
    t.keyFile = c.serverKey;
    t.caFile = c.caCert;
    t.requireClientCert = requireClient;
    return t;
}

// Builds n bytes that cycle through a to z, byte 27 being 'b' again, so that missing or misplaced
// data is likely to show in a comparison, unlike with one repeated character.
QByteArray payload(int n)
{
    QByteArray b;
    for (int i = 0; i < n; ++i)
        b.append(char('a' + i % 26));
    return b;
}

} // namespace

TEST(HttpClient, PostSendsHeadersAndBodyOverVerifiedTls)
{
    // The handler echoes the body inside JSON and answers 201, so the test also shows that ok()
    // accepts a success status other than 200.
    FakeHttpServer server([](const FakeHttpRequest &r) { return FakeHttpResponse::json("{\"eco\":\"" + r.body + "\"}", 201); },
                          serverTls());
    platform::HttpClient client;
    platform::TlsOptions tls;
    tls.caBundle = TestCertificates::instance().caCert;
    const auto resp = client.post(server.baseUrl() + "/api/x?a=1", "corpo", "text/plain",
                                  {{"Authorization", platform::basicAuthorization("u", "p")}}, tls);
    ASSERT_TRUE(resp.ok()) << resp.errorText().toStdString();
    EXPECT_EQ(resp.status, 201);
    EXPECT_EQ(resp.body, "{\"eco\":\"corpo\"}");
    EXPECT_EQ(resp.header("content-type"), "application/json");
    const auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 1);
    EXPECT_EQ(reqs[0].method, "POST");
    EXPECT_EQ(reqs[0].target, "/api/x?a=1");
    // "dTpw" is the Base64 form of "u:p".
    EXPECT_EQ(reqs[0].header("Authorization"), "Basic dTpw");
    EXPECT_EQ(reqs[0].header("Content-Type"), "text/plain");
}

TEST(HttpClient, RefusesServerNotSignedByTheConfiguredCa)
{
    FakeHttpServer server([](const FakeHttpRequest &) { return FakeHttpResponse::text(200, "x"); }, serverTls());
    platform::HttpClient client;
    platform::TlsOptions tls;
    // The server's own certificate is no CA: the chain cannot be verified against it.
    tls.caBundle = TestCertificates::instance().clientCert;
    const auto resp = client.get(server.baseUrl() + "/", {}, tls);
    // completed() is false because no HTTP answer arrived at all. The zero request count then
    // shows that the client gave up during the handshake, before sending its request.
    EXPECT_FALSE(resp.completed());
    EXPECT_EQ(server.requestCount(), 0);
}

TEST(HttpClient, PresentsClientCertificateFromPkcs12Bytes)
{
    FakeHttpServer server([](const FakeHttpRequest &) { return FakeHttpResponse::text(200, "ok"); }, serverTls(true));
    const auto &c = TestCertificates::instance();
    QFile p12(c.clientP12);
    ASSERT_TRUE(p12.open(QIODevice::ReadOnly));
    platform::HttpRequest req;
    req.url = server.baseUrl() + "/ws";
    req.tls.caBundle = c.caCert;
    // The certificate is handed over as bytes, not as a path. The PKCS#12 container carries the
    // private key as well, so the type and the password are the only other settings needed.
    req.tls.clientCertBlob = p12.readAll();
    req.tls.clientCertType = "P12";
    req.tls.keyPassword = c.clientP12Password;
    const auto resp = platform::HttpClient().send(req);
    ASSERT_TRUE(resp.ok()) << resp.errorText().toStdString();
    ASSERT_EQ(server.requestCount(), 1);
    // The subject is the one the server saw, which proves that the certificate was really
    // presented and not just loaded.
    EXPECT_EQ(server.requests()[0].clientCertSubject, "Vantora Test Client");

    // The copy differs from the successful request only in the missing certificate, so the failure
    // can have no other cause.
    platform::HttpRequest without = req;
    without.tls.clientCertBlob.clear();
    EXPECT_FALSE(platform::HttpClient().send(without).ok());
}

TEST(HttpClient, DownloadWritesFileOnlyWhenComplete)
{
    const QByteArray body = payload(300000);
    // The path picks the behaviour: /cut breaks off after 1000 of the 300000 bytes, /missing
    // answers 404 and /moved redirects. Another path, such as /full, gets the whole body.
    FakeHttpServer server([&body](const FakeHttpRequest &r) {
        FakeHttpResponse resp = FakeHttpResponse::text(200, body, "application/octet-stream");
        if (r.path() == "/cut")
            resp.cutAfter = 1000;
        else if (r.path() == "/missing")
            resp = FakeHttpResponse::text(404, "not here");
        else if (r.path() == "/moved") {
            resp = FakeHttpResponse::text(302, "");
            resp.headers.append(qMakePair(QByteArray("Location"), QByteArray("/full")));
        }
        return resp;
    });
    QTemporaryDir dir;
    const QString target = dir.filePath("f.bin");
    platform::HttpRequest req;
    req.followRedirects = true;
    qint64 lastReceived = 0, lastTotal = 0;
    // Returning true lets the transfer go on. The last values are kept for the checks after the
    // successful download.
    req.progress = [&](qint64 received, qint64 total) {
        lastReceived = received;
        lastTotal = total;
        return true;
    };

    // Two different failures: /cut loses the connection in mid-body, while /missing is a complete
    // answer with an error status, whose text must not end up in the file.
    for (const char *path : {"/cut", "/missing"}) {
        req.url = server.baseUrl() + path;
        const auto resp = platform::HttpClient().download(req, target);
        EXPECT_FALSE(resp.ok()) << path;
        EXPECT_FALSE(QFile::exists(target)) << path;
        // Hidden files are listed too, so a partial file left behind under a dotted name would
        // also be caught.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 0) << path;
    }

    req.url = server.baseUrl() + "/moved";
    const auto resp = platform::HttpClient().download(req, target);
    ASSERT_TRUE(resp.ok()) << resp.errorText().toStdString();
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), body);
    // The final progress call must report the full body of the redirect's destination, both as
    // received and as total, and not the empty 302 answer.
    EXPECT_EQ(lastReceived, body.size());
    EXPECT_EQ(lastTotal, body.size());
}

TEST(HttpClient, ProgressCallbackCanStopTheTransferAndAnOlderFileStays)
{
    const QByteArray body = payload(2000000);
    FakeHttpServer server([&body](const FakeHttpRequest &) { return FakeHttpResponse::text(200, body); });
    QTemporaryDir dir;
    const QString target = dir.filePath("f.bin");
    {
        // The inner scope closes the file, so "old" is on disk before the download starts.
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    platform::HttpRequest req;
    req.url = server.baseUrl() + "/";
    // Returning false stops the transfer. The limit of 1000 is tiny beside the body of 2000000
    // bytes, so the stop is asked for long before the end.
    req.progress = [](qint64 received, qint64) { return received < 1000; };
    EXPECT_FALSE(platform::HttpClient().download(req, target).ok());
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The earlier content survives only if the target is left untouched until a download has
    // succeeded.
    EXPECT_EQ(f.readAll(), "old");
}

// Transfer failures reach the user in Portuguese, with libcurl's code.
TEST(HttpClient, TransferFailuresAreToldInPortuguese)
{
    struct Caso {
        int codigo;
        QString texto;
    };
    // Known codes have their own sentence; 9999, which has none, falls back to a general one. The
    // number is kept in both cases.
    for (const Caso &c : {Caso{7, QStringLiteral("Não foi possível conectar ao servidor (código 7)")},
                          Caso{28, QStringLiteral("Tempo de espera esgotado (código 28)")},
                          Caso{60, QStringLiteral("O certificado do servidor não pôde ser verificado (código 60)")},
                          Caso{9999, QStringLiteral("Falha de comunicação (código 9999)")}})
        EXPECT_EQ(platform::descricaoErroTransferencia(c.codigo), c.texto);

    // Nothing listens on port 1 of the loopback: the connection is refused.
    platform::HttpClient client;
    // The same text as for code 7 above must come out of a real failed request, which ties the
    // client's errorText() to the description table.
    const platform::HttpResponse resp = client.get(QStringLiteral("http://127.0.0.1:1/"));
    EXPECT_FALSE(resp.completed());
    EXPECT_EQ(resp.errorText(), QStringLiteral("Não foi possível conectar ao servidor (código 7)"));
}
