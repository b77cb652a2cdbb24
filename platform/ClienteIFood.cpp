#include "platform/ClienteIFood.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QUrl>
#include <QUrlQuery>

namespace platform {

namespace {

QString txt(const QJsonObject &o, const char *chave)
{
    const QJsonValue v = o.value(QLatin1String(chave));
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(v.toInteger());
    return {};
}

QJsonObject obj(const QJsonObject &o, const char *chave)
{
    return o.value(QLatin1String(chave)).toObject();
}

QJsonArray arr(const QJsonObject &o, const char *chave)
{
    return o.value(QLatin1String(chave)).toArray();
}

// A JSON number as money (through its decimal text, never kept as a double).
Currency valor(const QJsonObject &o, const char *chave)
{
    const QJsonValue v = o.value(QLatin1String(chave));
    if (v.isDouble())
        return Currency::fromDouble(v.toDouble());
    if (v.isString())
        return Currency::fromString(v.toString().trimmed());
    return {};
}

int inteiro(const QJsonObject &o, const char *chave)
{
    const QJsonValue v = o.value(QLatin1String(chave));
    if (v.isDouble())
        return int(v.toInteger());
    return v.toString().trimmed().toInt();
}

// ISO 8601 from the platform (UTC or with offset) as local time; invalid when absent.
QDateTime data(const QJsonObject &o, const char *chave)
{
    const QString s = o.value(QLatin1String(chave)).toString().trimmed();
    if (s.isEmpty())
        return {};
    QDateTime d = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (!d.isValid())
        d = QDateTime::fromString(s, Qt::ISODate);
    return d.isValid() ? d.toLocalTime() : QDateTime();
}

QJsonDocument json(const QByteArray &corpo)
{
    QJsonParseError e{};
    const QJsonDocument d = QJsonDocument::fromJson(corpo, &e);
    if (e.error != QJsonParseError::NoError)
        throw ErroIFood(QStringLiteral("Resposta inválida do iFood: ") + QString::fromUtf8(corpo.left(300)));
    return d;
}

QJsonArray lista(const QByteArray &corpo)
{
    const QJsonDocument d = json(corpo);
    if (!d.isArray())
        throw ErroIFood(QStringLiteral("Resposta inválida do iFood: lista esperada."));
    return d.array();
}

QJsonObject objeto(const QByteArray &corpo)
{
    const QJsonDocument d = json(corpo);
    if (!d.isObject())
        throw ErroIFood(QStringLiteral("Resposta inválida do iFood: objeto esperado."));
    return d.object();
}

QString codifica(const QString &parte)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(parte));
}

// The platform's error text: "message" of its error object, else the body as it came.
QString mensagemErro(const HttpResponse &r)
{
    if (!r.completed())
        return r.errorText();
    const QJsonDocument d = QJsonDocument::fromJson(r.body);
    if (d.isObject()) {
        const QJsonObject o = d.object();
        const QJsonObject e = obj(o, "error");
        const QString m = txt(e.isEmpty() ? o : e, "message");
        if (!m.isEmpty())
            return m;
    }
    const QString corpo = QString::fromUtf8(r.body).trimmed();
    return corpo.isEmpty() ? r.errorText() : corpo;
}

} // namespace

int ItemPedidoIFood::idProduto() const
{
    bool ok = false;
    const int n = externalCode.trimmed().toInt(&ok);
    return ok ? n : 0;
}

PedidoIFood lePedidoIFood(const QJsonObject &o)
{
    PedidoIFood p;
    p.id = txt(o, "id");
    if (p.id.isEmpty())
        throw ErroIFood(QStringLiteral("Resposta inválida do iFood: pedido sem id."));
    p.shortReference = txt(o, "displayId");
    const QString tipo = txt(o, "orderType").trimmed().toUpper();
    p.type = tipo.isEmpty() ? QString() : tipo + QStringLiteral("_TYPE");
    p.orderTiming = txt(o, "orderTiming");
    const QJsonObject cliente = obj(o, "customer");
    p.customerName = txt(cliente, "name");
    p.customerDocumentNumber = txt(cliente, "documentNumber");
    const QJsonObject fone = obj(cliente, "phone");
    p.customerPhoneNumber = txt(fone, "number");
    p.customerPhoneLocalizer = txt(fone, "localizer");
    const QJsonObject entrega = obj(o, "delivery");
    const QJsonObject end = obj(entrega, "deliveryAddress");
    p.deliveryAddressStreetName = txt(end, "streetName");
    p.deliveryAddressStreetNumber = txt(end, "streetNumber");
    p.deliveryAddressNeighborhood = txt(end, "neighborhood");
    p.deliveryAddressPostalCode = txt(end, "postalCode");
    p.deliveryAddressCity = txt(end, "city");
    p.deliveryAddressComplement = txt(end, "complement");
    p.deliveryDateTime = data(entrega, "deliveryDateTime");
    p.deliveryDateTimeStart = data(obj(o, "schedule"), "deliveryDateTimeStart");
    const QJsonObject mesa = obj(o, "indoor");
    p.indoorTable = txt(mesa, "table");
    p.indoorDeliveryDateTime = data(mesa, "deliveryDateTime");
    p.extraInfo = txt(o, "extraInfo");
    const QJsonObject total = obj(o, "total");
    p.subtotal = valor(total, "subTotal");
    p.deliveryFee = valor(total, "deliveryFee");
    p.totalPrice = valor(total, "orderAmount");

    // Item ids are UUIDs on the platform; the tables key items by their index, and options by their item's.
    int proximo = 1;
    for (const QJsonValue &vi : arr(o, "items")) {
        const QJsonObject i = vi.toObject();
        ItemPedidoIFood it;
        it.idItem = i.contains(QStringLiteral("index")) ? inteiro(i, "index") : proximo;
        proximo = it.idItem + 1;
        it.externalCode = txt(i, "externalCode");
        it.name = txt(i, "name");
        it.observations = txt(i, "observations");
        it.quantity = inteiro(i, "quantity");
        it.price = valor(i, "unitPrice");
        it.totalprice = valor(i, "totalPrice");
        it.discount = valor(i, "discount");
        it.addition = valor(i, "optionsPrice");
        p.itens.append(it);
        for (const QJsonValue &vo : arr(i, "options")) {
            const QJsonObject op = vo.toObject();
            SubItemPedidoIFood s;
            s.idItem = it.idItem;
            s.name = txt(op, "name");
            s.quantity = inteiro(op, "quantity");
            s.price = valor(op, "unitPrice");
            s.totalprice = op.contains(QStringLiteral("price")) ? valor(op, "price") : s.price * s.quantity;
            s.addition = valor(op, "addition");
            p.subItens.append(s);
        }
    }

    for (const QJsonValue &vp : arr(obj(o, "payments"), "methods")) {
        const QJsonObject m = vp.toObject();
        PagamentoIFood pg;
        pg.name = txt(m, "method");
        pg.code = m.contains(QStringLiteral("code")) ? txt(m, "code") : pg.name;
        pg.type = txt(m, "type");
        pg.prepaid = m.value(QStringLiteral("prepaid")).toBool();
        pg.value = valor(m, "value");
        pg.issuer = pg.name.compare(QLatin1String("CASH"), Qt::CaseInsensitive) == 0
                        ? QStringLiteral("DINHEIRO")
                        : txt(obj(m, "card"), "brand");
        pg.changeFor = valor(obj(m, "cash"), "changeFor");
        if (pg.changeFor > pg.value)
            pg.changeValue = pg.changeFor - pg.value;
        p.pagamentos.append(pg);
    }

    for (const QJsonValue &vb : arr(o, "benefits")) {
        const QJsonObject b = vb.toObject();
        BeneficioIFood bf;
        bf.target = txt(b, "target");
        bf.targetId = txt(b, "targetId");
        bf.value = valor(b, "value");
        for (const QJsonValue &vs : arr(b, "sponsorshipValues")) {
            const QJsonObject s = vs.toObject();
            const QString nome = txt(s, "name").toUpper();
            if (nome == QLatin1String("IFOOD"))
                bf.valueIFood += valor(s, "value");
            else if (nome == QLatin1String("MERCHANT"))
                bf.valueMerchant += valor(s, "value");
        }
        // The sponsor who pays the larger share answers for the benefit.
        bf.sponsorship = bf.valueMerchant > bf.valueIFood ? QStringLiteral("MERCHANT") : QStringLiteral("IFOOD");
        p.beneficios.append(bf);
    }
    return p;
}

ClienteIFood::ClienteIFood(ConfiguracaoIFood cfg) : m_cfg(std::move(cfg)) {}

void ClienteIFood::setCredenciais(const QString &clientId, const QString &clientSecret)
{
    if (clientId != m_clientId || clientSecret != m_clientSecret) {
        m_accessToken.clear();
        m_expira = {};
    }
    m_clientId = clientId.trimmed();
    m_clientSecret = clientSecret.trimmed();
}

QString ClienteIFood::url(const QString &caminho) const
{
    QString base = m_cfg.enderecoBase.trimmed();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    if (!base.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        throw ErroIFood(QStringLiteral("Endereço do iFood inválido: use https."));
    return base + caminho;
}

HttpResponse ClienteIFood::envia(const QByteArray &metodo, const QString &caminho, const QByteArray &corpo,
                                 const QByteArray &tipo, const HttpHeaders &extras)
{
    HttpRequest req;
    req.method = metodo;
    req.url = url(caminho);
    req.headers = {{"Accept", "application/json"}};
    req.headers += extras;
    if (!corpo.isEmpty() || metodo == "POST") {
        req.headers.append(qMakePair(QByteArray("Content-Type"), tipo));
        req.body = corpo;
    }
    req.tls = m_cfg.tls;
    req.timeoutMs = m_cfg.timeoutMs;
    return enviaForaDaJanela(req);
}

void ClienteIFood::pedeToken(const QList<QPair<QString, QString>> &form)
{
    QUrlQuery q;
    for (const auto &par : form)
        q.addQueryItem(par.first, codifica(par.second));
    const HttpResponse r = envia("POST", QStringLiteral("/authentication/v1.0/oauth/token"),
                                 q.toString(QUrl::FullyEncoded).toUtf8(), "application/x-www-form-urlencoded", {});
    if (!r.ok()) {
        m_accessToken.clear();
        throw ErroIFood(mensagemErro(r), r.status);
    }
    const QJsonObject o = objeto(r.body);
    const QString token = txt(o, "accessToken");
    if (token.isEmpty())
        throw ErroIFood(QStringLiteral("Resposta inválida do iFood: token ausente."));
    m_accessToken = token;
    const int segundos = inteiro(o, "expiresIn");
    m_expira = segundos > 0 ? relogio().addSecs(segundos - 30) : QDateTime();
    const QString refresh = txt(o, "refreshToken");
    if (!refresh.isEmpty() && refreshTokenSave)
        refreshTokenSave(refresh);
}

CodigoUsuarioIFood ClienteIFood::CodigoUsuario()
{
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("clientId"), codifica(m_clientId));
    const HttpResponse r = envia("POST", QStringLiteral("/authentication/v1.0/oauth/userCode"),
                                 q.toString(QUrl::FullyEncoded).toUtf8(), "application/x-www-form-urlencoded", {});
    if (!r.ok())
        throw ErroIFood(mensagemErro(r), r.status);
    const QJsonObject o = objeto(r.body);
    CodigoUsuarioIFood c;
    c.userCode = txt(o, "userCode");
    c.verificationUrl = txt(o, "verificationUrl");
    c.verificationUrlComplete = txt(o, "verificationUrlComplete");
    c.expiresIn = inteiro(o, "expiresIn");
    m_verificador = txt(o, "authorizationCodeVerifier");
    if (m_verificador.isEmpty())
        throw ErroIFood(QStringLiteral("Resposta inválida do iFood: verificador ausente."));
    return c;
}

void ClienteIFood::AuthorizationCode(const QString &codigo)
{
    if (m_verificador.isEmpty())
        throw ErroIFood(QStringLiteral("Peça a verificação antes de informar o código de autorização."));
    pedeToken({{QStringLiteral("grantType"), QStringLiteral("authorization_code")},
               {QStringLiteral("clientId"), m_clientId},
               {QStringLiteral("clientSecret"), m_clientSecret},
               {QStringLiteral("authorizationCode"), codigo.trimmed()},
               {QStringLiteral("authorizationCodeVerifier"), m_verificador}});
    m_verificador.clear();
}

void ClienteIFood::garanteToken()
{
    if (!m_accessToken.isEmpty() && (!m_expira.isValid() || relogio() < m_expira))
        return;
    const QString refresh = refreshTokenGet ? refreshTokenGet() : QString();
    if (refresh.isEmpty())
        throw ErroIFood(QStringLiteral("iFood não autorizado: faça a verificação e a autorização nas configurações."));
    pedeToken({{QStringLiteral("grantType"), QStringLiteral("refresh_token")},
               {QStringLiteral("clientId"), m_clientId},
               {QStringLiteral("clientSecret"), m_clientSecret},
               {QStringLiteral("refreshToken"), refresh}});
}

QByteArray ClienteIFood::chama(const QByteArray &metodo, const QString &caminho, const QByteArray &corpo,
                               const HttpHeaders &extras, int *status)
{
    for (int tentativa = 0;; ++tentativa) {
        garanteToken();
        HttpHeaders h = extras;
        h.append(qMakePair(QByteArray("Authorization"), "Bearer " + m_accessToken.toUtf8()));
        const HttpResponse r = envia(metodo, caminho, corpo, "application/json", h);
        // A token the platform no longer accepts is renewed once with the refresh token.
        if (r.completed() && r.status == 401 && tentativa == 0) {
            m_accessToken.clear();
            continue;
        }
        if (!r.ok())
            throw ErroIFood(mensagemErro(r), r.status);
        if (status)
            *status = r.status;
        return r.body;
    }
}

QJsonArray ClienteIFood::listaOuVazia(const QString &caminho, const HttpHeaders &extras)
{
    int status = 0;
    const QByteArray corpo = chama("GET", caminho, {}, extras, &status);
    if (status == 204 || corpo.trimmed().isEmpty())
        return {};
    return lista(corpo);
}

QList<MerchantIFood> ClienteIFood::ListaMerchants()
{
    QList<MerchantIFood> l;
    for (const QJsonValue &v : lista(chama("GET", QStringLiteral("/merchant/v1.0/merchants"), {}))) {
        const QJsonObject o = v.toObject();
        l.append({txt(o, "id"), txt(o, "name"), txt(o, "corporateName")});
    }
    return l;
}

StatusLojaIFood ClienteIFood::StatusLoja(const QString &merchantId)
{
    const QJsonArray ops =
        lista(chama("GET", QStringLiteral("/merchant/v1.0/merchants/%1/status").arg(codifica(merchantId)), {}));
    StatusLojaIFood s;
    if (ops.isEmpty())
        return s;
    const QJsonObject o = ops.first().toObject();
    s.available = o.value(QStringLiteral("available")).toBool();
    s.state = txt(o, "state");
    const QJsonObject m = obj(o, "message");
    s.messageTitle = txt(m, "title");
    s.messageSubtitle = txt(m, "subtitle");
    s.messageDescription = txt(m, "description");
    for (const QJsonValue &v : arr(o, "validations")) {
        const QJsonObject vo = v.toObject();
        const QJsonObject vm = obj(vo, "message");
        s.validacoes.append({txt(vo, "id"), txt(vo, "state"), txt(vm, "title"), txt(vm, "subtitle"), txt(vm, "description")});
    }
    return s;
}

QList<PausaIFood> ClienteIFood::ListaPausas(const QString &merchantId)
{
    QList<PausaIFood> l;
    for (const QJsonValue &v :
         lista(chama("GET", QStringLiteral("/merchant/v1.0/merchants/%1/interruptions").arg(codifica(merchantId)), {}))) {
        const QJsonObject o = v.toObject();
        l.append({txt(o, "id"), txt(o, "description"), data(o, "start"), data(o, "end")});
    }
    return l;
}

PausaIFood ClienteIFood::InserePausa(const QString &merchantId, const QString &descricao, int minutos)
{
    const QDateTime inicio = relogio().toUTC();
    const QDateTime fim = inicio.addSecs(qint64(minutos) * 60);
    QJsonObject corpo{{QStringLiteral("description"), descricao},
                      {QStringLiteral("start"), inicio.toString(Qt::ISODate)},
                      {QStringLiteral("end"), fim.toString(Qt::ISODate)}};
    const QByteArray r = chama("POST", QStringLiteral("/merchant/v1.0/merchants/%1/interruptions").arg(codifica(merchantId)),
                               QJsonDocument(corpo).toJson(QJsonDocument::Compact));
    const QJsonObject o = objeto(r);
    return {txt(o, "id"), txt(o, "description"), data(o, "start"), data(o, "end")};
}

void ClienteIFood::ExcluiPausa(const QString &merchantId, const QString &idPausa)
{
    chama("DELETE",
          QStringLiteral("/merchant/v1.0/merchants/%1/interruptions/%2").arg(codifica(merchantId), codifica(idPausa)), {});
}

QList<EventoIFood> ClienteIFood::Polling(const QString &merchantId)
{
    QList<EventoIFood> l;
    for (const QJsonValue &v : listaOuVazia(m_cfg.prefixoEventos + QStringLiteral("/events:polling"),
                                            {{"x-polling-merchants", merchantId.toUtf8()}})) {
        const QJsonObject o = v.toObject();
        EventoIFood e;
        e.id = txt(o, "id");
        e.code = txt(o, "code");
        e.fullCode = txt(o, "fullCode");
        e.orderId = txt(o, "orderId");
        e.merchantId = txt(o, "merchantId");
        e.createdAt = data(o, "createdAt");
        if (!e.id.isEmpty())
            l.append(e);
    }
    return l;
}

void ClienteIFood::Reconhece(const QStringList &idsEventos)
{
    if (idsEventos.isEmpty())
        return;
    QJsonArray a;
    for (const QString &id : idsEventos)
        a.append(QJsonObject{{QStringLiteral("id"), id}});
    chama("POST", m_cfg.prefixoEventos + QStringLiteral("/events/acknowledgment"), QJsonDocument(a).toJson(QJsonDocument::Compact));
}

PedidoIFood ClienteIFood::Pedido(const QString &orderId)
{
    const PedidoIFood p = lePedidoIFood(objeto(chama("GET", QStringLiteral("/order/v1.0/orders/") + codifica(orderId), {})));
    if (p.id != orderId)
        throw ErroIFood(QStringLiteral("Resposta inválida do iFood: veio outro pedido."));
    return p;
}

void ClienteIFood::Confirma(const QString &orderId)
{
    chama("POST", QStringLiteral("/order/v1.0/orders/%1/confirm").arg(codifica(orderId)), {});
}

void ClienteIFood::Despacha(const QString &orderId)
{
    chama("POST", QStringLiteral("/order/v1.0/orders/%1/dispatch").arg(codifica(orderId)), {});
}

void ClienteIFood::ProntoRetirada(const QString &orderId)
{
    chama("POST", QStringLiteral("/order/v1.0/orders/%1/readyToPickup").arg(codifica(orderId)), {});
}

void ClienteIFood::SolicitaCancelamento(const QString &orderId, const QString &codigo, const QString &motivo)
{
    const QJsonObject corpo{{QStringLiteral("reason"), motivo}, {QStringLiteral("cancellationCode"), codigo}};
    chama("POST", QStringLiteral("/order/v1.0/orders/%1/requestCancellation").arg(codifica(orderId)),
          QJsonDocument(corpo).toJson(QJsonDocument::Compact));
}

QList<MotivoCancelamentoIFood> ClienteIFood::MotivosCancelamento(const QString &orderId)
{
    QList<MotivoCancelamentoIFood> l;
    for (const QJsonValue &v : listaOuVazia(QStringLiteral("/order/v1.0/orders/%1/cancellationReasons").arg(codifica(orderId)))) {
        const QJsonObject o = v.toObject();
        l.append({txt(o, "cancelCodeId"), txt(o, "description")});
    }
    return l;
}

} // namespace platform
