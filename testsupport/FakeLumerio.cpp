/*
 * Imitates an admin API under one path prefix, with a login, order lists and details, and product
 * routes that hand out new ids. atende turns a request into a ChamadaLumerio, records it, and
 * notifies the observer before the script may answer. Without a scripted answer it checks the
 * Accept header and the token, then routes by method and path. m_mutex guards the record and the
 * canned data, but it is released while the two callbacks run.
 */
#include "testsupport/FakeLumerio.h"

#include "core/uMD5.h"
#include "testsupport/TestCertificates.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QUrl>
#include <QUrlQuery>

namespace testsupport {

namespace {
// Shared by enderecoBase and atende, so the recorded paths lack it: "/api/admin/pedidos" becomes
// "admin/pedidos".
const QByteArray kPrefixo = "/api/";
}

// Returns the first value of a repeated key; a missing key and an empty value look the same, and
// atende treats both as not given.
QString ChamadaLumerio::consulta(const QString &chave) const
{
    for (const auto &par : query)
        if (par.first == chave)
            return par.second;
    return {};
}

FakeLumerio::FakeLumerio()
{
    LoopbackTls tls;
    tls.certFile = TestCertificates::instance().serverCert;
    tls.keyFile = TestCertificates::instance().serverKey;
    m_servidor = std::make_unique<FakeHttpServer>([this](const FakeHttpRequest &r) { return atende(r); }, tls);
}

FakeLumerio::~FakeLumerio() = default;

QString FakeLumerio::enderecoBase() const
{
    return m_servidor->baseUrl() + QString::fromLatin1(kPrefixo);
}

platform::TlsOptions FakeLumerio::tlsCliente() const
{
    platform::TlsOptions t;
    t.caBundle = TestCertificates::instance().caCert;
    return t;
}

// The login route compares the "senha" field with this digest, so the client must send the salted
// form and not kSenha itself.
QString FakeLumerio::digestSenha()
{
    return core::SaltPassword(QString::fromLatin1(kSenha), QString::fromLatin1(kSal));
}

void FakeLumerio::setPedidos(const QJsonArray &novos, const QJsonArray &outros)
{
    QMutexLocker l(&m_mutex);
    m_novos = novos;
    m_outros = outros;
}

void FakeLumerio::setDetalhe(qint64 idPedido, const QByteArray &corpo)
{
    QMutexLocker l(&m_mutex);
    m_detalhes.insert(idPedido, corpo);
}

void FakeLumerio::setRoteiro(Roteiro roteiro)
{
    QMutexLocker l(&m_mutex);
    m_roteiro = std::move(roteiro);
}

void FakeLumerio::setAoReceber(std::function<void(const ChamadaLumerio &)> f)
{
    QMutexLocker l(&m_mutex);
    m_aoReceber = std::move(f);
}

QList<ChamadaLumerio> FakeLumerio::chamadas() const
{
    QMutexLocker l(&m_mutex);
    return m_chamadas;
}

// Matches by the start of the path, unlike a full comparison, so "admin/pedidos" also finds
// "admin/pedidos/status/5". The lock is taken inside chamadas().
QList<ChamadaLumerio> FakeLumerio::chamadas(const QByteArray &metodo, const QString &prefixo) const
{
    QList<ChamadaLumerio> r;
    for (const ChamadaLumerio &c : chamadas())
        if (c.metodo == metodo && c.caminho.startsWith(prefixo))
            r.append(c);
    return r;
}

void FakeLumerio::limpaChamadas()
{
    QMutexLocker l(&m_mutex);
    m_chamadas.clear();
}

FakeHttpResponse FakeLumerio::atende(const FakeHttpRequest &r)
{
    ChamadaLumerio c;
    c.metodo = r.method;
    const QByteArray caminho = r.path();
    // Returns before recording, so a call outside the prefix is missing from chamadas() and
    // reaches neither callback.
    if (!caminho.startsWith(kPrefixo))
        return FakeHttpResponse::text(404, "{\"erro\":\"fora da api\"}", "application/json");
    c.caminho = QUrl::fromPercentEncoding(caminho.mid(kPrefixo.size()));
    const int q = r.target.indexOf('?');
    if (q >= 0) {
        const QUrlQuery consulta(QString::fromLatin1(r.target.mid(q + 1)));
        for (const auto &par : consulta.queryItems(QUrl::FullyDecoded))
            c.query.append(par);
    }
    c.corpo = r.body;
    c.accept = r.header("Accept");
    c.autorizacao = r.header("Authorization");

    // The callbacks are copied under the lock and called after it is released, so they may use
    // chamadas() or the setters without a deadlock.
    Roteiro roteiro;
    std::function<void(const ChamadaLumerio &)> aoReceber;
    {
        QMutexLocker l(&m_mutex);
        // Counts from 1, and starts again at 1 after limpaChamadas().
        c.ordem = int(m_chamadas.size()) + 1;
        m_chamadas.append(c);
        roteiro = m_roteiro;
        aoReceber = m_aoReceber;
    }
    if (aoReceber)
        aoReceber(c);
    // A scripted answer skips the Accept and token checks as well as the routes.
    if (roteiro)
        if (std::optional<FakeHttpResponse> resp = roteiro(c))
            return *resp;

    // The value must be exactly this one, for the login too; a list of types gets 406.
    if (c.accept != "application/json")
        return FakeHttpResponse::text(406, "{\"erro\":\"Accept\"}", "application/json");
    const bool login = c.metodo == "POST" && c.caminho == QLatin1String("admin/usuarios/login");
    if (!login && c.autorizacao != QByteArray("Bearer ") + kToken)
        return FakeHttpResponse::text(401, "{\"erro\":\"token inválido\"}", "application/json");

    if (login) {
        const QJsonObject o = QJsonDocument::fromJson(c.corpo).object();
        if (o.value(QStringLiteral("email")).toString() == QLatin1String(kEmail)
            && o.value(QStringLiteral("senha")).toString() == digestSenha())
            return FakeHttpResponse::json(QByteArray("{\"token\":\"") + kToken + "\",\"nome\":\"Loja\"}");
        return FakeHttpResponse::text(401, "{\"erro\":\"Usuário ou senha inválidos\"}", "application/json");
    }
    // Taken only here because the login above uses constants alone, while the routes below read
    // the canned data and advance the id counters.
    QMutexLocker l(&m_mutex);
    if (c.metodo == "GET" && c.caminho == QLatin1String("admin/pedidos")) {
        const QString pedido = c.consulta(QStringLiteral("pedido"));
        if (!pedido.isEmpty()) {
            // A "pedido" parameter decides the answer before the period is looked at. Text that is
            // not a number converts to 0 and looks up order 0.
            const auto it = m_detalhes.constFind(pedido.toLongLong());
            if (it == m_detalhes.constEnd())
                return FakeHttpResponse::text(404, "{\"erro\":\"pedido não encontrado\"}", "application/json");
            return FakeHttpResponse::json(*it);
        }
        // Both dates must be present, but they do not filter the lists.
        if (c.consulta(QStringLiteral("dt_de")).isEmpty() || c.consulta(QStringLiteral("dt_ate")).isEmpty())
            return FakeHttpResponse::text(400, "{\"erro\":\"período\"}", "application/json");
        // The status value itself is not examined: a non-empty one selects m_novos, and it wins if
        // status_not_in is given as well.
        if (!c.consulta(QStringLiteral("status")).isEmpty())
            return FakeHttpResponse::json(QJsonDocument(m_novos).toJson(QJsonDocument::Compact));
        if (!c.consulta(QStringLiteral("status_not_in")).isEmpty())
            return FakeHttpResponse::json(QJsonDocument(m_outros).toJson(QJsonDocument::Compact));
        return FakeHttpResponse::text(400, "{\"erro\":\"status\"}", "application/json");
    }
    // Acknowledges the change without applying it; the lists stay as setPedidos left them.
    if (c.metodo == "PUT" && c.caminho.startsWith(QLatin1String("admin/pedidos/status/")))
        return FakeHttpResponse::json("{\"ok\":true}");
    // The body is not checked; each call simply gets the next id, and products below have a
    // counter of their own.
    if (c.metodo == "POST" && c.caminho == QLatin1String("admin/produtos/categorias"))
        return FakeHttpResponse::json("{\"id_categoria\":" + QByteArray::number(m_proximaCategoria++) + "}", 201);
    if (c.metodo == "POST" && c.caminho == QLatin1String("admin/externo/produtos"))
        return FakeHttpResponse::json("{\"id_produto\":" + QByteArray::number(m_proximoProduto++) + "}", 201);
    if (c.metodo == "POST" && c.caminho.startsWith(QLatin1String("admin/cardapios/opcionais/")))
        return FakeHttpResponse::json("{\"ok\":true}");
    return FakeHttpResponse::text(404, "{\"erro\":\"rota\"}", "application/json");
}

} // namespace testsupport
