#pragma once
// A fake tax authority on loopback: an HTTPS server on 127.0.0.1 (server certificate from the test
// CA) that demands a client certificate issued by the test CA and answers NF-e SOAP 1.2 services.
// Requests are routed by path: a handler set for the exact path wins, otherwise the handler of the
// service, named by the last path segment (the WSDL name, e.g. "NFeStatusServico4"). Every request
// is recorded. Failure modes apply to every request: HTTP 500 with a SOAP Fault, HTTP 200 with an
// empty body, or the normal answer delayed.
#include "testsupport/FakeHttpServer.h"
#include "testsupport/LoopbackServer.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace testsupport {

class FakeSefaz {
public:
    using Handler = std::function<FakeHttpResponse(const FakeHttpRequest &)>;
    enum class Falha { Nenhuma, Http500, RespostaVazia, Atraso };

    // Uses the test certificates of TestCertificates (made on first use).
    FakeSefaz();
    ~FakeSefaz();
    FakeSefaz(const FakeSefaz &) = delete;
    FakeSefaz &operator=(const FakeSefaz &) = delete;

    quint16 port() const;
    // "https://127.0.0.1:<port>"
    QString baseUrl() const;
    // baseUrl() + "/" + authority + "/" + WSDL name, e.g. url("SP", "NFeStatusServico4").
    QString url(const QString &autoridade, const QString &wsdl) const;
    // The CA bundle (PEM) that verifies this server, and the client certificate it accepts.
    static QString caBundle();
    static QString clientP12();
    static QByteArray clientP12Senha();

    // Handler of one exact path, or of one service (WSDL name) on any path.
    void setHandlerPath(const QByteArray &path, Handler handler);
    void setHandlerServico(const QString &wsdl, Handler handler);
    void setFalha(Falha falha, int atrasoMs = 0);
    // Back to the default handlers, no failure, no recorded request.
    void reset();

    QList<FakeHttpRequest> requests() const;
    // Checks that failed on requests (wrong method, content type, missing client certificate).
    QStringList problemas() const;

    // An address table (INI text) whose NF-e and NFC-e sections of the given state, SVRS, SVAN,
    // SVC-AN, SVC-RS and AN, in homologation and production, point the 4.00 services at this server.
    QString tabelaServicos(const QString &uf = QStringLiteral("SP")) const;

    // A SOAP 1.2 answer: Envelope/Body/nfeResultMsg in the service's namespace around `resultado`.
    static QByteArray envelopeResposta(const QString &wsdl, const QByteArray &resultado);
    // The status service's default answer to a request (cStat 107, the request's tpAmb and cUF).
    static FakeHttpResponse respostaStatus(const FakeHttpRequest &req);
    // Text of the first element of that local name in a body, or empty.
    static QByteArray valorTag(const QByteArray &xml, const QByteArray &tag);

private:
    void session(class QSslSocket *s);
    FakeHttpResponse responder(const FakeHttpRequest &req);

    mutable QMutex m_mutex;
    QHash<QByteArray, Handler> m_porPath;
    QHash<QString, Handler> m_porServico;
    Falha m_falha = Falha::Nenhuma;
    int m_atrasoMs = 0;
    QList<FakeHttpRequest> m_requests;
    QStringList m_problemas;
    std::unique_ptr<LoopbackServer> m_server;
};

} // namespace testsupport
