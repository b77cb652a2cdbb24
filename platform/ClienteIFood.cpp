/*
 * Obtains and renews iFood access tokens, sends the API requests and turns the JSON answers into
 * plain rows. Merchant, event and order calls go through chama, which has garanteToken supply a
 * token and then sends with envia; the token and user-code requests use envia directly, as they
 * cannot depend on a token. A first authorisation runs setCredenciais, CodigoUsuario and
 * AuthorizationCode in that order, and later renewals need only the stored refresh token. Order
 * amounts and counts are read strictly through LeituraPedido, while absent text fields simply come
 * out empty.
 */
#include "platform/ClienteIFood.h"
#include "platform/ValorJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QUrl>
#include <QUrlQuery>

#include <climits>

namespace platform {

namespace {

// Accepts text or a number, so an id sent as 123 reads as "123". A missing key, null, boolean,
// list or object gives an empty string, which callers treat as absent.
QString txt(const QJsonObject &o, const char *chave)
{
    const QJsonValue v = o.value(QLatin1String(chave));
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(v.toInteger());
    return {};
}

// A missing key or another type gives an empty object, so nested reads such as delivery, then
// deliveryAddress, chain without checks and end in empty fields.
QJsonObject obj(const QJsonObject &o, const char *chave)
{
    return o.value(QLatin1String(chave)).toObject();
}

QJsonArray arr(const QJsonObject &o, const char *chave)
{
    return o.value(QLatin1String(chave)).toArray();
}

// The lenient reading, used for token and code lifetimes: a number beyond int is clamped
// (5000000000 becomes 2147483647) and text that is no number gives 0. Order counts use
// LeituraPedido::inteiro, which refuses such values instead.
int inteiro(const QJsonObject &o, const char *chave)
{
    const QJsonValue v = o.value(QLatin1String(chave));
    if (v.isDouble())
        return int(qBound(qint64(INT_MIN), v.toInteger(), qint64(INT_MAX)));
    return v.toString().trimmed().toInt();
}

// ISO 8601 from the platform (UTC or with offset) as local time; invalid when absent.
QDateTime data(const QJsonObject &o, const char *chave)
{
    const QString s = o.value(QLatin1String(chave)).toString().trimmed();
    if (s.isEmpty())
        return {};
    // Text that fits neither form yields an invalid date, just like an absent one, and raises
    // nothing; callers must test isValid().
    QDateTime d = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (!d.isValid())
        d = QDateTime::fromString(s, Qt::ISODate);
    return d.isValid() ? d.toLocalTime() : QDateTime();
}

// Raises on anything that does not parse, an empty body included, so listaOuVazia has to test for
// emptiness before it gets here. The message quotes at most the first 300 bytes of the answer.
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

// Encodes everything but letters, digits and "-._~", so an id holding a slash stays one path
// segment: "a/b" becomes "a%2Fb".
QString codifica(const QString &parte)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(parte));
}

// The platform's error text: "message" of its error object, else the body as it came.
QString mensagemErro(const HttpResponse &r)
{
    // Without a completed exchange there is no answer to read, so the transport's own error is the
    // message.
    if (!r.completed())
        return r.errorText();
    const QJsonDocument d = QJsonDocument::fromJson(r.body);
    if (d.isObject()) {
        const QJsonObject o = d.object();
        const QJsonObject e = obj(o, "error");
        // Takes both {"error":{"message":"x"}} and {"message":"x"}; either gives "x".
        const QString m = txt(e.isEmpty() ? o : e, "message");
        if (!m.isEmpty())
            return m;
    }
    const QString corpo = QString::fromUtf8(r.body).trimmed();
    // A body that is not JSON, or has no message, is shown whole; an empty one falls back to the
    // response's own error text.
    return corpo.isEmpty() ? r.errorText() : corpo;
}

} // namespace

// " 42 " gives 42; "A42", an empty code and a number too large for int all give 0.
int ItemPedidoIFood::idProduto() const
{
    bool ok = false;
    const int n = externalCode.trimmed().toInt(&ok);
    return ok ? n : 0;
}

namespace {

// The reading of one order's amounts and counts: a value that does not read or does not fit, or a sum or product
// of them that would overflow, refuses the whole order, naming the order and the field.
class LeituraPedido {
public:
    // Fixes the reference that refusals will quote: the displayId, or the id when that is blank.
    // lePedidoIFood has already rejected an order without id, so the reference is never empty
    // there.
    explicit LeituraPedido(const QJsonObject &o)
    {
        const QString ref = txt(o, "displayId").trimmed();
        m_pedido = ref.isEmpty() ? txt(o, "id") : ref;
    }

    // Being noreturn, it lets the callers use the checked value right after the test: control
    // never comes back from a refusal.
    [[noreturn]] void recusa(const QString &campo, const QString &motivo) const
    {
        throw recusaPedidoIFood(m_pedido, campo, motivo);
    }

    // Money of the order; absent is zero.
    Currency valor(const QJsonObject &o, const char *chave, const QString &prefixo = {}) const
    {
        QString mostrado;
        const auto c = dinheiroJson(o.value(QLatin1String(chave)), &mostrado);
        // An empty optional means the amount could not be taken; refusing here keeps a bad price
        // from entering the order as zero. The prefix completes the path, as in
        // "items[0].unitPrice".
        if (!c)
            recusa(prefixo + QLatin1String(chave), QStringLiteral("traz %1, que não é um valor que o sistema guarde").arg(mostrado));
        return *c;
    }

    // A whole number that fits an int (counts and indexes); absent is zero.
    qint64 inteiro(const QJsonObject &o, const char *chave, const QString &prefixo = {}) const
    {
        const QJsonValue v = o.value(QLatin1String(chave));
        bool ok = true;
        qint64 n = 0;
        QString mostrado;
        if (v.isDouble()) {
            const double d = v.toDouble();
            // The range is tested first because converting a double outside qint64 is undefined.
            // The last comparison rejects fractions: 3.0 passes, while 2.5 differs from its
            // truncated 2 and is refused.
            ok = d >= double(INT_MIN) && d <= double(INT_MAX) && d == qint64(d);
            n = ok ? qint64(d) : 0;
            // Seventeen significant digits are enough to identify any double, so the refusal shows
            // the number as it was received.
            mostrado = QString::number(d, 'g', 17);
        } else if (v.isString() && !v.toString().trimmed().isEmpty()) {
            // Counts sent as text are accepted under the same limits: "12" reads as 12, "12x" and
            // "3000000000" are refused. Blank text never reaches this branch and stays zero. The
            // message quotes at most 40 characters.
            const QString texto = v.toString().trimmed();
            n = texto.toLongLong(&ok);
            mostrado = QLatin1Char('"') + texto.left(40) + QLatin1Char('"');
            ok = ok && n >= INT_MIN && n <= INT_MAX;
        }
        if (!ok)
            recusa(prefixo + QLatin1String(chave), QStringLiteral("traz %1, que não é um número inteiro que o sistema guarde")
                                                       .arg(mostrado));
        return n;
    }

    // Narrows to int an index computed in 64 bits, refusing the order when it does not fit.
    int indice(qint64 n, const QString &campo) const
    {
        if (n < INT_MIN || n > INT_MAX)
            recusa(campo, QStringLiteral("passa do maior número que o sistema guarda"));
        return int(n);
    }

    // a + b, where b is the field's value added to the ones before it.
    Currency soma(Currency a, Currency b, const QString &campo) const
    {
        return confere(a.checkedAdd(b), campo, QStringLiteral("somado aos anteriores"));
    }
    // a - b, the field's value less the other one.
    Currency diferenca(Currency a, Currency b, const QString &campo, const QString &outro) const
    {
        return confere(a.checkedSub(b), campo, QStringLiteral("menos \"%1\"").arg(outro));
    }
    // a x k, the field's value times the other one.
    Currency produto(Currency a, qint64 k, const QString &campo, const QString &outro) const
    {
        return confere(a.checkedMul(k), campo, QStringLiteral("vezes \"%1\"").arg(outro));
    }

private:
    // The single exit of soma, diferenca and produto: the checked operations return an empty
    // optional on overflow, which becomes a refusal naming the field and the sum attempted.
    Currency confere(const std::optional<Currency> &c, const QString &campo, const QString &conta) const
    {
        if (!c)
            recusa(campo, conta + QStringLiteral(" passa do maior valor que o sistema guarda"));
        return *c;
    }

    QString m_pedido;
};

} // namespace

ErroIFood recusaPedidoIFood(const QString &referencia, const QString &campo, const QString &motivo)
{
    return ErroIFood(QStringLiteral("Pedido do iFood %1 não importado: o campo \"%2\" %3.").arg(referencia, campo, motivo));
}

// Builds the order in one pass. Any refusal leaves by exception, so a caller never receives an
// order with only some of its rows. The id comes first because without it a refusal could not name
// the order.
PedidoIFood lePedidoIFood(const QJsonObject &o)
{
    PedidoIFood p;
    p.id = txt(o, "id");
    if (p.id.isEmpty())
        throw ErroIFood(QStringLiteral("Resposta inválida do iFood: pedido sem id."));
    const LeituraPedido l(o);
    p.shortReference = txt(o, "displayId");
    const QString tipo = txt(o, "orderType").trimmed().toUpper();
    // "delivery" becomes "DELIVERY_TYPE"; an absent type stays empty and does not turn into a bare
    // "_TYPE".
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
    const QString t = QStringLiteral("total.");
    // Absent totals read as zero; they are taken as sent and not compared with the items below.
    p.subtotal = l.valor(total, "subTotal", t);
    p.deliveryFee = l.valor(total, "deliveryFee", t);
    p.totalPrice = l.valor(total, "orderAmount", t);

    // Item ids are UUIDs on the platform; the tables key items by their index, and options by their item's.
    qint64 proximo = 1;
    const QJsonArray itens = arr(o, "items");
    for (qsizetype n = 0; n < itens.size(); ++n) {
        const QJsonObject i = itens[n].toObject();
        // Positions in field names count from zero, so the second item's quantity is refused as
        // "items[1].quantity".
        const QString c = QStringLiteral("items[%1].").arg(n);
        ItemPedidoIFood it;
        // The platform's own index wins; without one the item takes the number after the previous
        // item's. Indexes 5, none, none give 5, 6, 7, and a first item without index gets 1.
        it.idItem = l.indice(i.contains(QStringLiteral("index")) ? l.inteiro(i, "index", c) : proximo, c + QStringLiteral("index"));
        // Kept in 64 bits so that the step past 2147483647 does not overflow; indice refuses the
        // order only if a later item really needs that number.
        proximo = qint64(it.idItem) + 1;
        it.externalCode = txt(i, "externalCode");
        it.name = txt(i, "name");
        it.observations = txt(i, "observations");
        // The cast cannot lose anything, since inteiro has already refused what does not fit an
        // int.
        it.quantity = int(l.inteiro(i, "quantity", c));
        it.price = l.valor(i, "unitPrice", c);
        it.totalprice = l.valor(i, "totalPrice", c);
        it.discount = l.valor(i, "discount", c);
        it.addition = l.valor(i, "optionsPrice", c);
        p.itens.append(it);
        const QJsonArray opcoes = arr(i, "options");
        for (qsizetype k = 0; k < opcoes.size(); ++k) {
            const QJsonObject op = opcoes[k].toObject();
            const QString co = c + QStringLiteral("options[%1].").arg(k);
            SubItemPedidoIFood s;
            // Options of all items share one flat list, and this index is their only link to the
            // parent item.
            s.idItem = it.idItem;
            s.name = txt(op, "name");
            s.quantity = int(l.inteiro(op, "quantity", co));
            s.price = l.valor(op, "unitPrice", co);
            // A price sent with the option is kept, even if zero. Only when the key is missing is
            // it worked out: quantity 2 at 3.50 gives 7.00.
            s.totalprice = op.contains(QStringLiteral("price"))
                               ? l.valor(op, "price", co)
                               : l.produto(s.price, s.quantity, co + QStringLiteral("unitPrice"), QStringLiteral("quantity"));
            s.addition = l.valor(op, "addition", co);
            p.subItens.append(s);
        }
    }

    const QJsonArray metodos = arr(obj(o, "payments"), "methods");
    for (qsizetype n = 0; n < metodos.size(); ++n) {
        const QJsonObject m = metodos[n].toObject();
        const QString c = QStringLiteral("payments.methods[%1].").arg(n);
        PagamentoIFood pg;
        pg.name = txt(m, "method");
        // Without a code of its own, the method's name serves as the code.
        pg.code = m.contains(QStringLiteral("code")) ? txt(m, "code") : pg.name;
        pg.type = txt(m, "type");
        pg.prepaid = m.value(QStringLiteral("prepaid")).toBool();
        pg.value = l.valor(m, "value", c);
        // Cash in any letter case is labelled DINHEIRO. Other methods take the card's brand, which
        // is empty when no card object came.
        pg.issuer = pg.name.compare(QLatin1String("CASH"), Qt::CaseInsensitive) == 0
                        ? QStringLiteral("DINHEIRO")
                        : txt(obj(m, "card"), "brand");
        pg.changeFor = l.valor(obj(m, "cash"), "changeFor", c + QStringLiteral("cash."));
        // Change is worked out only when the customer pays with more than the amount due: 100.00
        // for 63.50 gives 36.50. With no changeFor, which reads as zero, changeValue keeps its
        // default, so it never turns negative.
        if (pg.changeFor > pg.value)
            pg.changeValue = l.diferenca(pg.changeFor, pg.value, c + QStringLiteral("cash.changeFor"), QStringLiteral("value"));
        p.pagamentos.append(pg);
    }

    const QJsonArray beneficios = arr(o, "benefits");
    for (qsizetype n = 0; n < beneficios.size(); ++n) {
        const QJsonObject b = beneficios[n].toObject();
        const QString c = QStringLiteral("benefits[%1].").arg(n);
        BeneficioIFood bf;
        bf.target = txt(b, "target");
        bf.targetId = txt(b, "targetId");
        bf.value = l.valor(b, "value", c);
        // Running total of the discounts: benefits of 10.00 and 5.00 leave 15.00. A sum that
        // overflows refuses the order.
        p.valorDescontos = l.soma(p.valorDescontos, bf.value, c + QStringLiteral("value"));
        const QJsonArray patrocinios = arr(b, "sponsorshipValues");
        for (qsizetype k = 0; k < patrocinios.size(); ++k) {
            const QJsonObject s = patrocinios[k].toObject();
            const QString cs = c + QStringLiteral("sponsorshipValues[%1].").arg(k);
            // Shares are added up per sponsor, whatever the letter case. A sponsor with another
            // name goes into neither sum, though the benefit's full value is already in the
            // order's discount.
            const QString nome = txt(s, "name").toUpper();
            if (nome == QLatin1String("IFOOD"))
                bf.valueIFood = l.soma(bf.valueIFood, l.valor(s, "value", cs), cs + QStringLiteral("value"));
            else if (nome == QLatin1String("MERCHANT"))
                bf.valueMerchant = l.soma(bf.valueMerchant, l.valor(s, "value", cs), cs + QStringLiteral("value"));
        }
        // The sponsor who pays the larger share answers for the benefit.
        bf.sponsorship = bf.valueMerchant > bf.valueIFood ? QStringLiteral("MERCHANT") : QStringLiteral("IFOOD");
        // The comparison above is strict, so equal shares, or none at all, count as IFOOD.
        p.beneficios.append(bf);
    }
    return p;
}

ClienteIFood::ClienteIFood(ConfiguracaoIFood cfg) : m_cfg(std::move(cfg)) {}

void ClienteIFood::setCredenciais(const QString &clientId, const QString &clientSecret)
{
    // An access token belongs to the client it was issued to, so a change of credentials drops it
    // and the next chama has to obtain another.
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

// Builds and sends one request without judging the answer: chama, pedeToken and CodigoUsuario each
// check the status themselves.
HttpResponse ClienteIFood::envia(const QByteArray &metodo, const QString &caminho, const QByteArray &corpo,
                                 const QByteArray &tipo, const HttpHeaders &extras)
{
    HttpRequest req;
    req.method = metodo;
    req.url = url(caminho);
    req.headers = {{"Accept", "application/json"}};
    req.headers += extras;
    // A POST declares its content type even with an empty body, as Confirma and Despacha send. A
    // GET or DELETE without body carries neither.
    if (!corpo.isEmpty() || metodo == "POST") {
        req.headers.append(qMakePair(QByteArray("Content-Type"), tipo));
        req.body = corpo;
    }
    req.tls = m_cfg.tls;
    req.timeoutMs = m_cfg.timeoutMs;
    return enviaForaDaJanela(req);
}

// Shared by the first authorisation and by renewal, which differ only in the form fields. On
// success it replaces the access token and its expiry, and passes any new refresh token to the
// caller's store.
void ClienteIFood::pedeToken(const QList<QPair<QString, QString>> &form)
{
    QUrlQuery q;
    // Values are encoded beforehand because QUrlQuery leaves "+" as it is and form decoding reads
    // that as a space; "a+b" goes out as "a%2Bb".
    for (const auto &par : form)
        q.addQueryItem(par.first, codifica(par.second));
    const HttpResponse r = envia("POST", QStringLiteral("/authentication/v1.0/oauth/token"),
                                 q.toString(QUrl::FullyEncoded).toUtf8(), "application/x-www-form-urlencoded", {});
    if (!r.ok()) {
        // A refused request drops the old token too, so autenticado() turns false.
        m_accessToken.clear();
        throw ErroIFood(mensagemErro(r), r.status);
    }
    const QJsonObject o = objeto(r.body);
    const QString token = txt(o, "accessToken");
    if (token.isEmpty())
        throw ErroIFood(QStringLiteral("Resposta inválida do iFood: token ausente."));
    m_accessToken = token;
    const int segundos = inteiro(o, "expiresIn");
    // Expiry is brought forward 30 seconds so that a token does not lapse while a request is on
    // its way: 3600 seconds count as 3570. A missing or zero lifetime leaves the date invalid,
    // which garanteToken reads as no known expiry.
    m_expira = segundos > 0 ? relogio().addSecs(segundos - 30) : QDateTime();
    const QString refresh = txt(o, "refreshToken");
    // An answer without a refresh token leaves the stored one in place for the next renewal.
    if (!refresh.isEmpty() && refreshTokenSave)
        refreshTokenSave(refresh);
}

// Needs the client id but no access token. Each call replaces the verifier, so only the most
// recent user code can be completed with AuthorizationCode.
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
    // Without a verifier the code could never be exchanged, so the step fails here and
    // temVerificador() stays false.
    if (m_verificador.isEmpty())
        throw ErroIFood(QStringLiteral("Resposta inválida do iFood: verificador ausente."));
    return c;
}

void ClienteIFood::AuthorizationCode(const QString &codigo)
{
    // The code is only accepted together with the verifier of the same request, and that is held
    // in memory alone: after a restart CodigoUsuario must run again.
    if (m_verificador.isEmpty())
        throw ErroIFood(QStringLiteral("Peça a verificação antes de informar o código de autorização."));
    pedeToken({{QStringLiteral("grantType"), QStringLiteral("authorization_code")},
               {QStringLiteral("clientId"), m_clientId},
               {QStringLiteral("clientSecret"), m_clientSecret},
               {QStringLiteral("authorizationCode"), codigo.trimmed()},
               {QStringLiteral("authorizationCodeVerifier"), m_verificador}});
    // Reached only when pedeToken succeeded. A refusal throws before this line and keeps the
    // verifier, so a mistyped code can be entered again.
    m_verificador.clear();
}

void ClienteIFood::garanteToken()
{
    // A token with no known expiry is used until the platform answers 401, which chama handles.
    if (!m_accessToken.isEmpty() && (!m_expira.isValid() || relogio() < m_expira))
        return;
    // An unset callback counts as no refresh token, and the user is then told to authorise.
    const QString refresh = refreshTokenGet ? refreshTokenGet() : QString();
    if (refresh.isEmpty())
        throw ErroIFood(QStringLiteral("iFood não autorizado: faça a verificação e a autorização nas configurações."));
    pedeToken({{QStringLiteral("grantType"), QStringLiteral("refresh_token")},
               {QStringLiteral("clientId"), m_clientId},
               {QStringLiteral("clientSecret"), m_clientSecret},
               {QStringLiteral("refreshToken"), refresh}});
}

// Sends an authorised request and returns the body of a successful answer; any other result
// becomes ErroIFood with the HTTP status. The status argument is written only on success.
QByteArray ClienteIFood::chama(const QByteArray &metodo, const QString &caminho, const QByteArray &corpo,
                               const HttpHeaders &extras, int *status)
{
    // At most two sends: the first may end in a renewal, the second returns or throws.
    for (int tentativa = 0;; ++tentativa) {
        garanteToken();
        // The headers are rebuilt on each attempt, so the retry carries the new token alone and
        // not the rejected one beside it.
        HttpHeaders h = extras;
        h.append(qMakePair(QByteArray("Authorization"), "Bearer " + m_accessToken.toUtf8()));
        const HttpResponse r = envia(metodo, caminho, corpo, "application/json", h);
        // A token the platform no longer accepts is renewed once with the refresh token.
        if (r.completed() && r.status == 401 && tentativa == 0) {
            // Clearing the token is what makes garanteToken renew it on the next turn, even if its
            // expiry has not come. A second 401 falls through to the error below, so a rejected
            // account cannot loop.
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
    // A 204 has no body, and lista would reject that as invalid JSON; here it means there is
    // nothing to list.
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
    // With no operation listed the defaults stand, and the store reads as unavailable with empty
    // texts.
    if (ops.isEmpty())
        return s;
    // Only the first operation in the answer is mapped; further ones are ignored.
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
    // Taken in UTC so that the text ends in "Z" and means the same instant whatever the machine's
    // time zone: 30 minutes from 12:00:00Z end at 12:30:00Z.
    const QDateTime inicio = relogio().toUTC();
    // Widened before multiplying, as the seconds of a large count of minutes would overflow an
    // int.
    const QDateTime fim = inicio.addSecs(qint64(minutos) * 60);
    QJsonObject corpo{{QStringLiteral("description"), descricao},
                      {QStringLiteral("start"), inicio.toString(Qt::ISODate)},
                      {QStringLiteral("end"), fim.toString(Qt::ISODate)}};
    const QByteArray r = chama("POST", QStringLiteral("/merchant/v1.0/merchants/%1/interruptions").arg(codifica(merchantId)),
                               QJsonDocument(corpo).toJson(QJsonDocument::Compact));
    const QJsonObject o = objeto(r);
    // The row comes from the answer, not from the request, so it holds the id that ExcluiPausa
    // needs.
    return {txt(o, "id"), txt(o, "description"), data(o, "start"), data(o, "end")};
}

void ClienteIFood::ExcluiPausa(const QString &merchantId, const QString &idPausa)
{
    chama("DELETE",
          QStringLiteral("/merchant/v1.0/merchants/%1/interruptions/%2").arg(codifica(merchantId), codifica(idPausa)), {});
}

// Only reads: nothing is acknowledged here, so the caller can store the events before passing
// their ids to Reconhece.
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
        // An event without id could not be acknowledged later, so it is left out.
        if (!e.id.isEmpty())
            l.append(e);
    }
    return l;
}

// Sends all ids in one request, as [{"id":"a"},{"id":"b"}]; an empty list makes no call.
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
    // The match is exact, so another order's data can never be filed under the requested id.
    if (p.id != orderId)
        throw ErroIFood(QStringLiteral("Resposta inválida do iFood: veio outro pedido."));
    return p;
}

// Like the other order actions, it returns nothing: coming back without an exception means the
// platform accepted the call.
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

// The code travels as "cancellationCode", the name of the field that MotivosCancelamento fills for
// each reason.
void ClienteIFood::SolicitaCancelamento(const QString &orderId, const QString &codigo, const QString &motivo)
{
    const QJsonObject corpo{{QStringLiteral("reason"), motivo}, {QStringLiteral("cancellationCode"), codigo}};
    chama("POST", QStringLiteral("/order/v1.0/orders/%1/requestCancellation").arg(codifica(orderId)),
          QJsonDocument(corpo).toJson(QJsonDocument::Compact));
}

// An order with no reasons on offer, answered by 204 or an empty body, gives an empty list and no
// error.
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
