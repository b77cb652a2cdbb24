/*
 * Serves a two-step company lookup over a TLS loopback server: the captcha route opens a session,
 * and the query route answers from the map filled through responde. Both steps meet in m_cookie,
 * which holds just the latest session, so a captcha must be fetched before a query can succeed. A
 * query is checked for session and captcha first, and for a known CNPJ second.
 */
#include "testsupport/FakeCnpjRegistry.h"

#include "testsupport/TestCertificates.h"

#include <QBuffer>
#include <QImage>
#include <QJsonDocument>
#include <QPainter>
#include <QUrlQuery>

namespace testsupport {

FakeCnpjRegistry::FakeCnpjRegistry()
{
    LoopbackTls tls;
    tls.certFile = TestCertificates::instance().serverCert;
    tls.keyFile = TestCertificates::instance().serverKey;
    m_server = std::make_unique<FakeHttpServer>([this](const FakeHttpRequest &r) { return atende(r); }, tls);
}

void FakeCnpjRegistry::responde(const QString &cnpj, const QJsonObject &resposta)
{
    m_respostas.insert(cnpj, resposta);
}

QByteArray FakeCnpjRegistry::imagemCaptcha()
{
    QImage img(120, 40, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setPen(Qt::darkBlue);
    p.drawLine(0, 35, 120, 5);
    p.drawRect(10, 10, 100, 20);
    p.end();
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return png;
}

FakeHttpResponse FakeCnpjRegistry::atende(const FakeHttpRequest &r)
{
    if (r.method == "GET" && r.path() == "/captcha") {
        // The counter makes the cookies differ: after a second GET, m_cookie is "sessao=2" and a
        // POST still carrying "sessao=1" is refused.
        m_cookie = "sessao=" + QByteArray::number(++m_sessao);
        FakeHttpResponse resp;
        resp.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("image/png")));
        resp.headers.append(qMakePair(QByteArray("Set-Cookie"), m_cookie + "; Path=/; HttpOnly"));
        resp.body = imagemCaptcha();
        return resp;
    }
    if (r.method == "POST" && r.path() == "/consulta") {
        const QUrlQuery form(QString::fromUtf8(r.body));
        const QString cnpj = form.queryItemValue(QStringLiteral("cnpj"), QUrl::FullyDecoded);
        const QString typed = form.queryItemValue(QStringLiteral("captcha"), QUrl::FullyDecoded);
        QJsonObject o;
        // The whole Cookie header is compared, so an extra cookie in it also fails. The isEmpty
        // test matters because header() returns an empty value for a missing header, which would
        // equal a cookie not yet set.
        if (m_cookie.isEmpty() || r.header("Cookie") != m_cookie || typed != captcha)
            o.insert(QStringLiteral("status"), QStringLiteral("CAPTCHA_INVALIDO"));
        else if (!m_respostas.contains(cnpj))
            o.insert(QStringLiteral("status"), QStringLiteral("NAO_ENCONTRADO"));
        else {
            o = m_respostas.value(cnpj);
            // insert overwrites, so a status in the canned answer is replaced, while a cnpj in it
            // is kept.
            o.insert(QStringLiteral("status"), QStringLiteral("OK"));
            if (!o.contains(QStringLiteral("cnpj")))
                o.insert(QStringLiteral("cnpj"), cnpj);
        }
        return FakeHttpResponse::json(QJsonDocument(o).toJson(QJsonDocument::Compact));
    }
    return FakeHttpResponse::text(404, "not found");
}

} // namespace testsupport
