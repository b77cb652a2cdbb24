#include "platform/ClienteLumerio.h"

#include <QJsonDocument>
#include <QUrl>

namespace platform {

ClienteLumerio::ClienteLumerio(ConfiguracaoLumerio cfg) : m_cfg(std::move(cfg)) {}

QString ClienteLumerio::endereco(const QString &caminho) const
{
    QString base = m_cfg.enderecoBase.trimmed();
    const QUrl url(base);
    if (base.isEmpty() || !url.isValid() || url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0
        || url.host().isEmpty())
        throw ErroLumerio(QStringLiteral("Endereço da API do aplicativo de delivery não configurado ou inválido "
                                         "(é preciso um endereço https)."));
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QStringLiteral("/api/") + caminho;
}

QJsonObject ClienteLumerio::LoginAPI(const QString &email, const QString &senhaDigest)
{
    QJsonObject corpo;
    corpo.insert(QStringLiteral("email"), email);
    corpo.insert(QStringLiteral("senha"), senhaDigest);
    HttpRequest req;
    req.method = "POST";
    req.url = endereco(QStringLiteral("admin/usuarios/login"));
    req.headers = {{"Content-Type", "application/json"}, {"Accept", "application/json"}};
    req.body = QJsonDocument(corpo).toJson(QJsonDocument::Compact);
    req.tls = m_cfg.tls;
    req.timeoutMs = m_cfg.timeoutMs;
    const HttpResponse r = HttpClient().send(req);
    if (!r.completed())
        throw ErroLumerio(r.errorText());
    if (r.status != 200)
        throw ErroLumerio(QString::fromUtf8(r.body));
    const QJsonDocument doc = QJsonDocument::fromJson(r.body);
    if (!doc.isObject())
        throw ErroLumerio(QStringLiteral("Resposta inválida do aplicativo de delivery: ") + QString::fromUtf8(r.body));
    const QJsonObject o = doc.object();
    m_token = o.value(QStringLiteral("token")).toString();
    return o;
}

} // namespace platform
