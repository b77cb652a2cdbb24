/*
 * Looks up a company's registration data in two requests tied together by a session cookie.
 * Captcha fetches the image and keeps the cookie; Consulta then posts the typed text with that
 * cookie, so both must be called on the same object, in that order. The answer is left in the
 * public fields of the base class, which are emptied before each lookup and stay empty when it
 * fails.
 */
#include "platform/CnpjRegistry.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

namespace platform {

void CnpjRegistry::limpaResposta()
{
    for (QString *s : {&RazaoSocial, &Fantasia, &Endereco, &Numero, &CEP, &UF, &Telefone, &Bairro, &Cidade})
        s->clear();
}

// Upper-casing makes differently typed forms compare equal: "12.abc.345/01de-35" gives
// "12ABC34501DE35".
QString cnpjSemPontuacao(const QString &cnpj)
{
    QString r;
    for (const QChar ch : cnpj)
        if (ch.isLetterOrNumber())
            r += ch.toUpper();
    return r;
}

CnpjRegistryHttp::CnpjRegistryHttp(const QString &baseUrl, const TlsOptions &tls, const QString &proxy)
    : m_base(baseUrl), m_proxy(proxy), m_tls(tls)
{
    // The paths given to pedido start with "/", so the base must not end with one.
    while (m_base.endsWith(QLatin1Char('/')))
        m_base.chop(1);
}

HttpRequest CnpjRegistryHttp::pedido(const QByteArray &metodo, const QString &caminho) const
{
    HttpRequest r;
    r.method = metodo;
    r.url = m_base + caminho;
    r.tls = m_tls;
    r.proxy = m_proxy;
    r.timeoutMs = 60000;
    if (!m_cookie.isEmpty())
        r.headers.append(qMakePair(QByteArray("Cookie"), m_cookie));
    return r;
}

QByteArray CnpjRegistryHttp::Captcha()
{
    // Dropped first, so the request opens without the old session and a failure leaves no stale
    // cookie behind.
    m_cookie.clear();
    const HttpResponse resp = HttpClient().send(pedido("GET", QStringLiteral("/captcha")));
    if (!resp.ok())
        throw ECnpjRegistry(QStringLiteral("Falha ao obter o captcha: ") + resp.errorText());
    // Catches a successful reply that carries something else, such as an HTML page, before it is
    // used as an image.
    if (!resp.body.startsWith("\x89PNG"))
        throw ECnpjRegistry(QStringLiteral("O serviço não devolveu uma imagem de captcha."));
    // The session the captcha belongs to ("name=value" of the cookie).
    const QByteArray cookie = resp.header("Set-Cookie");
    // "sid=abc; Path=/" is kept as "sid=abc"; without a semicolon the whole value is taken.
    m_cookie = cookie.left(cookie.indexOf(';') < 0 ? cookie.size() : cookie.indexOf(';')).trimmed();
    return resp.body;
}

bool CnpjRegistryHttp::Consulta(const QString &cnpj, const QString &captcha, bool removeNaoNumericos)
{
    limpaResposta();
    QUrlQuery form;
    form.addQueryItem(QStringLiteral("cnpj"), removeNaoNumericos ? cnpjSemPontuacao(cnpj) : cnpj);
    form.addQueryItem(QStringLiteral("captcha"), captcha);
    HttpRequest r = pedido("POST", QStringLiteral("/consulta"));
    r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/x-www-form-urlencoded")));
    r.body = form.query(QUrl::FullyEncoded).toUtf8();
    const HttpResponse resp = HttpClient().send(r);
    if (!resp.ok())
        throw ECnpjRegistry(QStringLiteral("Falha na consulta do CNPJ: ") + resp.errorText());
    QJsonParseError erro{};
    const QJsonDocument doc = QJsonDocument::fromJson(resp.body, &erro);
    if (erro.error != QJsonParseError::NoError || !doc.isObject())
        throw ECnpjRegistry(QStringLiteral("Resposta inválida do serviço de consulta do CNPJ."));
    const QJsonObject o = doc.object();
    if (o.value(QStringLiteral("status")).toString() != QLatin1String("OK"))
        return false;
    // A missing or non-text key reads as empty text.
    const auto campo = [&o](const char *nome) { return o.value(QLatin1String(nome)).toString(); };
    // An answer for another company is an error, not a result.
    if (o.contains(QStringLiteral("cnpj")) && cnpjSemPontuacao(campo("cnpj")) != cnpjSemPontuacao(cnpj))
        throw ECnpjRegistry(QStringLiteral("O serviço respondeu por outro CNPJ."));
    RazaoSocial = campo("razao_social");
    Fantasia = campo("nome_fantasia");
    Endereco = campo("logradouro");
    Numero = campo("numero");
    CEP = campo("cep");
    UF = campo("uf");
    Telefone = campo("telefone");
    Bairro = campo("bairro");
    Cidade = campo("municipio");
    return true;
}

} // namespace platform
