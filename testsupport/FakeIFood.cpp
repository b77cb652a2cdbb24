/*
 * Simulates a merchant account whose login, events, orders and interruptions live in memory behind
 * m_mutex. atende handles every request: it records the call, lets the script answer first, serves
 * the login routes, then demands the current access token and routes by path. Login runs from a
 * user code, which creates the verifier, to a token exchange and later refreshes. Order actions
 * put events in the same queue that adicionaEvento fills, and polling returns that queue until the
 * events are acknowledged. token and enfileira take no lock themselves, because atende already
 * holds it when it calls them.
 */
#include "testsupport/FakeIFood.h"

#include "testsupport/TestCertificates.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QUrlQuery>

namespace testsupport {

namespace {

// Anything that is not an array is written as an object, so a plain string or number would come
// out as "{}".
FakeHttpResponse json(const QJsonValue &v, int status = 200)
{
    const QByteArray corpo = v.isArray() ? QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact)
                                         : QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact);
    return FakeHttpResponse::json(corpo, status);
}

FakeHttpResponse erro(int status, const QString &mensagem)
{
    return json(QJsonObject{{QStringLiteral("error"), QJsonObject{{QStringLiteral("message"), mensagem}}}}, status);
}

QJsonObject evento(const QString &id, const QString &code, const QString &orderId, const QString &createdAt)
{
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("code"), code},
                       {QStringLiteral("fullCode"), code},
                       {QStringLiteral("orderId"), orderId},
                       {QStringLiteral("merchantId"), QString::fromLatin1(FakeIFood::kMerchant)},
                       {QStringLiteral("createdAt"), createdAt}};
}

} // namespace

// Parses the body anew on each call and decodes percent escapes; a field that is absent gives an
// empty string.
QString ChamadaIFood::form(const QString &chave) const
{
    const QUrlQuery q(QString::fromUtf8(corpo));
    return q.queryItemValue(chave, QUrl::FullyDecoded);
}

FakeIFood::FakeIFood()
{
    LoopbackTls tls;
    tls.certFile = TestCertificates::instance().serverCert;
    tls.keyFile = TestCertificates::instance().serverKey;
    // The store starts as open and available, and setStatusLoja replaces the whole array. It is
    // filled before the server is created, since the handler reads it.
    m_status = QJsonArray{QJsonObject{{QStringLiteral("operation"), QStringLiteral("delivery")},
                                      {QStringLiteral("available"), true},
                                      {QStringLiteral("state"), QStringLiteral("OK")},
                                      {QStringLiteral("message"), QJsonObject{{QStringLiteral("title"), QStringLiteral("Loja aberta")},
                                                                             {QStringLiteral("subtitle"), QString()}}},
                                      {QStringLiteral("validations"), QJsonArray{}}}};
    m_servidor = std::make_unique<FakeHttpServer>([this](const FakeHttpRequest &r) { return atende(r); }, tls);
}

// m_servidor is the last member declared and so the first destroyed, which keeps the state used by
// its handler alive until the server is gone.
FakeIFood::~FakeIFood() = default;

QString FakeIFood::enderecoBase() const
{
    return m_servidor->baseUrl();
}

platform::TlsOptions FakeIFood::tlsCliente() const
{
    platform::TlsOptions t;
    t.caBundle = TestCertificates::instance().caCert;
    return t;
}

// Only the access token is cleared. The refresh token stays valid, so a refresh_token grant still
// succeeds and issues a new pair.
void FakeIFood::expiraTokens()
{
    QMutexLocker l(&m_mutex);
    m_access.clear();
}

QString FakeIFood::ultimoRefreshToken() const
{
    QMutexLocker l(&m_mutex);
    return m_refresh;
}

QString FakeIFood::ultimoAccessToken() const
{
    QMutexLocker l(&m_mutex);
    return m_access;
}

void FakeIFood::adicionaEvento(const QString &id, const QString &code, const QString &orderId, const QString &createdAt)
{
    QMutexLocker l(&m_mutex);
    const QDateTime d = QDateTime::fromString(createdAt, Qt::ISODateWithMs);
    // Keeps the latest time, not the last one added: events at 10:05 and then 10:01 leave 10:05. A
    // createdAt that cannot be parsed leaves the map alone, yet the event is still queued with its
    // text unchanged.
    if (d.isValid() && (!m_ultimo.contains(orderId) || m_ultimo.value(orderId) < d))
        m_ultimo[orderId] = d;
    m_eventos.append(evento(id, code, orderId, createdAt));
}

// Needs m_mutex held by the caller; locking here would block forever, because QMutex is not
// recursive by default.
void FakeIFood::enfileira(const QString &orderId, const QString &code)
{
    // A follow-up comes a minute after the latest event of its order (on the order's own day, whatever the
    // machine's date); an order with no event yet gets it now.
    const QDateTime quando =
        m_ultimo.contains(orderId) ? m_ultimo.value(orderId).addSecs(60) : QDateTime::currentDateTimeUtc();
    // Stored so that the next follow-up builds on it: after an event at 10:00, requestCancellation
    // queues CAR at 10:01 and CAN at 10:02.
    m_ultimo[orderId] = quando;
    m_eventos.append(evento(QStringLiteral("ev-auto-%1").arg(m_proximoEvento++), code, orderId,
                            quando.toUTC().toString(Qt::ISODateWithMs)));
}

void FakeIFood::setPedido(const QString &orderId, const QJsonObject &pedido)
{
    QMutexLocker l(&m_mutex);
    m_pedidos[orderId] = pedido;
}

void FakeIFood::setMotivos(const QString &orderId, const QJsonArray &motivos)
{
    QMutexLocker l(&m_mutex);
    m_motivos[orderId] = motivos;
}

void FakeIFood::setStatusLoja(const QJsonArray &status)
{
    QMutexLocker l(&m_mutex);
    m_status = status;
}

QJsonArray FakeIFood::pausas() const
{
    QMutexLocker l(&m_mutex);
    return m_pausas;
}

QStringList FakeIFood::reconhecidos() const
{
    QMutexLocker l(&m_mutex);
    return m_reconhecidos;
}

void FakeIFood::setRoteiro(Roteiro r)
{
    QMutexLocker l(&m_mutex);
    m_roteiro = std::move(r);
}

QList<ChamadaIFood> FakeIFood::chamadas() const
{
    QMutexLocker l(&m_mutex);
    return m_chamadas;
}

// Filters the copy returned by chamadas(), which does the locking; holding m_mutex here as well
// would deadlock. The path must match in full, without its query.
QList<ChamadaIFood> FakeIFood::chamadas(const QByteArray &metodo, const QString &caminho) const
{
    QList<ChamadaIFood> l;
    for (const ChamadaIFood &c : chamadas())
        if (c.metodo == metodo && c.caminho == caminho)
            l.append(c);
    return l;
}

void FakeIFood::limpaChamadas()
{
    QMutexLocker l(&m_mutex);
    m_chamadas.clear();
}

// Checks the client's credentials, then the grant, and changes state only when both pass. A
// refused call therefore leaves the current tokens in force.
FakeHttpResponse FakeIFood::token(const ChamadaIFood &c)
{
    if (c.form(QStringLiteral("clientId")) != QLatin1String(kClientId)
        || c.form(QStringLiteral("clientSecret")) != QLatin1String(kClientSecret))
        return erro(401, QStringLiteral("invalid client"));
    const QString tipo = c.form(QStringLiteral("grantType"));
    if (tipo == QLatin1String("authorization_code")) {
        // The verifier exists only after a userCode call. Without the isEmpty test, a request
        // lacking that field would match an empty verifier.
        if (c.form(QStringLiteral("authorizationCode")) != QLatin1String(kCodigoAutorizacao) || m_verificador.isEmpty()
            || c.form(QStringLiteral("authorizationCodeVerifier")) != m_verificador)
            return erro(401, QStringLiteral("invalid authorization code"));
    } else if (tipo == QLatin1String("refresh_token")) {
        if (m_refresh.isEmpty() || c.form(QStringLiteral("refreshToken")) != m_refresh)
            return erro(401, QStringLiteral("invalid refresh token"));
    } else {
        return erro(400, QStringLiteral("unsupported grant type"));
    }
    // One counter numbers both tokens: the first success gives access-1 and refresh-1, the next
    // access-2 and refresh-2. The earlier pair stops working, as only the newest values are kept.
    ++m_geracao;
    m_access = QStringLiteral("access-%1").arg(m_geracao);
    m_refresh = QStringLiteral("refresh-%1").arg(m_geracao);
    return json(QJsonObject{{QStringLiteral("accessToken"), m_access},
                            {QStringLiteral("type"), QStringLiteral("bearer")},
                            {QStringLiteral("expiresIn"), 21600},
                            {QStringLiteral("refreshToken"), m_refresh}});
}

FakeHttpResponse FakeIFood::atende(const FakeHttpRequest &r)
{
    ChamadaIFood c;
    c.metodo = r.method;
    c.caminho = QString::fromUtf8(r.path());
    c.corpo = r.body;
    c.autorizacao = r.header("Authorization");
    c.merchants = r.header("x-polling-merchants");
    // Held until the answer is built, so a request sees and changes the state as one step against
    // the setters and getters.
    QMutexLocker l(&m_mutex);
    // Recorded before any check, so refused and scripted calls show up in chamadas() too.
    m_chamadas.append(c);
    // The script runs with m_mutex held and must not call this object's locking methods, such as
    // chamadas() or ultimoAccessToken(). An empty optional passes the call on to the routes below.
    if (m_roteiro)
        if (std::optional<FakeHttpResponse> s = m_roteiro(c))
            return *s;
    const QString &p = c.caminho;
    if (p == QLatin1String("/authentication/v1.0/oauth/userCode") && c.metodo == "POST") {
        if (c.form(QStringLiteral("clientId")) != QLatin1String(kClientId))
            return erro(401, QStringLiteral("invalid client"));
        // Numbered after the coming token generation: "verificador-1" before the first login.
        // Asking again before a token is issued gives the same verifier.
        m_verificador = QStringLiteral("verificador-%1").arg(m_geracao + 1);
        return json(QJsonObject{{QStringLiteral("userCode"), QString::fromLatin1(kUserCode)},
                                {QStringLiteral("authorizationCodeVerifier"), m_verificador},
                                {QStringLiteral("verificationUrl"), QStringLiteral("https://portal.example/apps/code")},
                                {QStringLiteral("verificationUrlComplete"),
                                 QString(QStringLiteral("https://portal.example/apps/code?c=") + QLatin1String(kUserCode))},
                                {QStringLiteral("expiresIn"), 600}});
    }
    if (p == QLatin1String("/authentication/v1.0/oauth/token") && c.metodo == "POST")
        return token(c);

    // The login routes stand above this check because a client has no token at that point.
    // m_access is empty before the first login and after expiraTokens, and every call that gets
    // here is then refused.
    if (m_access.isEmpty() || c.autorizacao != "Bearer " + m_access.toUtf8())
        return erro(401, QStringLiteral("token expired"));

    static const QString merch = QStringLiteral("/merchant/v1.0/merchants");
    if (p == merch)
        return json(QJsonArray{QJsonObject{{QStringLiteral("id"), QString::fromLatin1(kMerchant)},
                                           {QStringLiteral("name"), QStringLiteral("Loja Teste")},
                                           {QStringLiteral("corporateName"), QStringLiteral("Loja Teste Ltda")}}});
    if (p == merch + QStringLiteral("/") + QLatin1String(kMerchant) + QStringLiteral("/status"))
        return json(m_status);
    const QString pausas = merch + QStringLiteral("/") + QLatin1String(kMerchant) + QStringLiteral("/interruptions");
    if (p == pausas && c.metodo == "GET")
        return json(m_pausas);
    if (p == pausas && c.metodo == "POST") {
        // A body that is not a JSON object parses to an empty one and ends in the 400 for the
        // missing description.
        QJsonObject o = QJsonDocument::fromJson(c.corpo).object();
        if (o.value(QStringLiteral("description")).toString().isEmpty())
            return erro(400, QStringLiteral("description required"));
        // Replaces an id sent by the client. The counter only grows, so deleting pausa-1 does not
        // free its id: the next interruption is still pausa-2.
        o.insert(QStringLiteral("id"), QStringLiteral("pausa-%1").arg(m_proximaPausa++));
        m_pausas.append(o);
        return json(o, 201);
    }
    if (p.startsWith(pausas + QStringLiteral("/")) && c.metodo == "DELETE") {
        // The extra 1 skips the slash, leaving "pausa-2" from a path ending in
        // "/interruptions/pausa-2".
        const QString id = p.mid(pausas.size() + 1);
        for (int i = 0; i < m_pausas.size(); ++i)
            if (m_pausas[i].toObject().value(QStringLiteral("id")).toString() == id) {
                // Returning at once keeps the loop from going on with shifted indexes.
                m_pausas.removeAt(i);
                return FakeHttpResponse::text(204, {});
            }
        return erro(404, QStringLiteral("interruption not found"));
    }

    // Both prefixes work on the same queue, so an event polled under one can be acknowledged under
    // the other.
    for (const QString &prefixo : {QStringLiteral("/events/v1.0"), QStringLiteral("/order/v1.0")}) {
        if (p == prefixo + QStringLiteral("/events:polling") && c.metodo == "GET") {
            if (c.merchants != kMerchant)
                return erro(400, QStringLiteral("x-polling-merchants required"));
            if (m_eventos.isEmpty())
                return FakeHttpResponse::text(204, {});
            // Polling removes nothing; only an acknowledgment shortens the queue.
            return json(m_eventos);
        }
        if (p == prefixo + QStringLiteral("/events/acknowledgment") && c.metodo == "POST") {
            const QJsonArray ids = QJsonDocument::fromJson(c.corpo).array();
            for (const QJsonValue &v : ids) {
                const QString id = v.toObject().value(QStringLiteral("id")).toString();
                // Noted even when no queued event has this id, so a repeated acknowledgment
                // appears twice.
                m_reconhecidos.append(id);
                // Runs backwards because removeAt shifts the later items down; going forwards
                // would skip the item after each removal. All the events sharing the id are
                // dropped.
                for (int i = m_eventos.size() - 1; i >= 0; --i)
                    if (m_eventos[i].toObject().value(QStringLiteral("id")).toString() == id)
                        m_eventos.removeAt(i);
            }
            return FakeHttpResponse::text(202, {});
        }
    }

    static const QString ped = QStringLiteral("/order/v1.0/orders/");
    if (p.startsWith(ped)) {
        // For "/order/v1.0/orders/77/confirm" the parts are "77" and "confirm"; a plain order path
        // gives one part, and value(1) is then empty.
        const QStringList partes = p.mid(ped.size()).split(QLatin1Char('/'));
        const QString id = partes.value(0);
        // Comes before the actions, so an order must be registered with setPedido before it can be
        // confirmed or cancelled, and an unknown one queues no event.
        if (!m_pedidos.contains(id))
            return erro(404, QStringLiteral("order not found"));
        if (partes.size() == 1 && c.metodo == "GET")
            return json(m_pedidos.value(id));
        const QString acao = partes.value(1);
        if (acao == QLatin1String("cancellationReasons") && c.metodo == "GET")
            return m_motivos.contains(id) ? json(m_motivos.value(id)) : FakeHttpResponse::text(204, {});
        if (c.metodo == "POST") {
            // Maps an action to the event codes it queues, in order. The order's stored JSON is
            // neither consulted nor changed, so repeating a confirm queues another CFM.
            static const QMap<QString, QStringList> seguintes{
                {QStringLiteral("confirm"), {QStringLiteral("CFM")}},
                {QStringLiteral("dispatch"), {QStringLiteral("DSP")}},
                {QStringLiteral("readyToPickup"), {QStringLiteral("RTP")}},
                {QStringLiteral("requestCancellation"), {QStringLiteral("CAR"), QStringLiteral("CAN")}}};
            if (seguintes.contains(acao)) {
                for (const QString &code : seguintes.value(acao))
                    enfileira(id, code);
                return FakeHttpResponse::text(202, {});
            }
        }
    }
    // Also reached by a known order with an action or method that has no route.
    return erro(404, QStringLiteral("not found"));
}

} // namespace testsupport
