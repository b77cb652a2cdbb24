#pragma once
// A CNPJ registry gateway on loopback (HTTPS with the test certificates): GET /captcha serves a PNG and a
// session cookie; POST /consulta answers the canned company of a CNPJ when the captcha typed is the
// expected one and the session cookie came back.
#include "testsupport/FakeHttpServer.h"

#include <QJsonObject>
#include <QMap>

namespace testsupport {

class FakeCnpjRegistry {
public:
    FakeCnpjRegistry();
    // The captcha text the user must type.
    QString captcha = QStringLiteral("K7XQ2");
    // Canned answers by CNPJ (digits and letters only): the JSON fields of the gateway.
    void responde(const QString &cnpj, const QJsonObject &resposta);
    QString baseUrl() const { return m_server->baseUrl(); }
    FakeHttpServer &server() { return *m_server; }
    // A PNG the captcha serves.
    static QByteArray imagemCaptcha();

private:
    FakeHttpResponse atende(const FakeHttpRequest &r);
    QMap<QString, QJsonObject> m_respostas;
    int m_sessao = 0;
    QByteArray m_cookie;
    std::unique_ptr<FakeHttpServer> m_server;
};

} // namespace testsupport
