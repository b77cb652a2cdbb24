/*
 * Turns delivery-app operations into HTTP calls and the JSON answers into typed orders. A public
 * call builds its body, if it has one, with ObjetoJsonOrdenado, goes out through chama (or envia
 * directly when work must happen before the status is judged), and its answer is read by
 * respostaObjeto or the lePedido functions. LoginAPI or setToken has to come before the other
 * calls, because envia adds m_token as a bearer header and throws while it is empty. Unexpected
 * statuses and unusable answers raise ErroLumerio; its subclass ErroSemRespostaLumerio marks a bad
 * base address or a transfer that did not complete.
 */
#include "platform/ClienteLumerio.h"
#include "platform/ValorJson.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <QRegularExpression>
#include <QThread>
#include <QUrl>
#include <QUrlQuery>

#include <memory>

namespace platform {

namespace {

// QJsonDocument writes only arrays and objects, so the value is wrapped in a one-element array and
// the two brackets are cut off: a"b is written as ["a\"b"] and returned as "a\"b". Quotes,
// backslashes and control characters are therefore escaped by Qt.
QByteArray textoJson(const QString &valor)
{
    const QByteArray a = QJsonDocument(QJsonArray{valor}).toJson(QJsonDocument::Compact);
    return a.mid(1, a.size() - 2);
}

// Accepts a value whether the app sends it quoted or not: 12 and "12" both read as 12. Null, an
// absent key, an array or an object gives empty text, so this never refuses an answer.
QString texto(const QJsonObject &o, const char *chave)
{
    const QJsonValue v = o.value(QLatin1String(chave));
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(v.toInteger());
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return {};
}

// Takes ids as JSON numbers or as digits in quotes: 15 and " 15 " both give 15. Absent, null or
// blank values give 0, while text such as "12a" throws and names the key.
qint64 inteiro(const QJsonObject &o, const char *chave)
{
    const QJsonValue v = o.value(QLatin1String(chave));
    if (v.isString()) {
        bool ok = false;
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        // toLongLong also fails on empty text, so the second test separates a blank value, read as
        // 0, from a malformed one.
        if (!ok && !v.toString().trimmed().isEmpty())
            throw ErroLumerio(QStringLiteral("Resposta inválida do aplicativo de delivery: \"%1\" não é um número.")
                                  .arg(QLatin1String(chave)));
        return ok ? n : 0;
    }
    return v.isDouble() ? v.toInteger() : 0;
}

// Expects the whole order in `o`, not an item, because the message takes its number from
// id_pedido. That id is read with texto, which cannot throw, so a malformed id does not hide the
// field being refused; its first 40 characters are enough for the message.
[[noreturn]] void recusaCampo(const QJsonObject &o, const char *chave, const QString &motivo)
{
    const QString pedido = texto(o, "id_pedido");
    throw ErroLumerio(QStringLiteral("Resposta do aplicativo de delivery recusada%1: o campo \"%2\" %3.")
                          .arg(pedido.isEmpty() ? QString() : QStringLiteral(" (pedido %1)").arg(pedido.left(40)),
                               QLatin1String(chave), motivo));
}

// Money and quantities of the answer: absent or null is 0; a value that does not read, or past what the program
// holds, refuses the answer.
template <typename T>
T numero(const QJsonObject &o, const char *chave, const QJsonObject &pedido,
         std::optional<T> (*le)(const QJsonValue &, QString *), const char *oque)
{
    QString mostrado;
    // `o` holds the field and `pedido` the order around it; they differ for items and options, and
    // the refusal must name the order. The reader also fills `mostrado`, the text quoted in that
    // message.
    const std::optional<T> v = le(o.value(QLatin1String(chave)), &mostrado);
    if (!v)
        recusaCampo(pedido, chave, QStringLiteral("traz %1, que não é %2 que o sistema guarde").arg(mostrado, QString::fromUtf8(oque)));
    return *v;
}

Currency dinheiro(const QJsonObject &o, const char *chave, const QJsonObject &pedido)
{
    return numero<Currency>(o, chave, pedido, dinheiroJson, "um valor");
}

Quantity quantidade(const QJsonObject &o, const char *chave, const QJsonObject &pedido)
{
    return numero<Quantity>(o, chave, pedido, quantidadeJson, "uma quantidade");
}

// A missing or null list is refused instead of being read as empty, so an incomplete answer cannot
// pass for an order without items. An empty array is accepted.
QJsonArray lista(const QJsonObject &o, const char *chave)
{
    const QJsonValue v = o.value(QLatin1String(chave));
    if (!v.isArray())
        throw ErroLumerio(QStringLiteral("Resposta inválida do aplicativo de delivery: o pedido não traz \"%1\".")
                              .arg(QLatin1String(chave)));
    return v.toArray();
}

QJsonObject objeto(const QJsonValue &v)
{
    if (!v.isObject())
        throw ErroLumerio(QStringLiteral("Resposta inválida do aplicativo de delivery: objeto esperado."));
    return v.toObject();
}

// The body of an answer with the expected status; any other status raises with the body.
QByteArray corpoEsperado(const HttpResponse &r, int statusEsperado)
{
    // The match is exact: a creation that expects 201 raises on 200 too.
    if (r.status != statusEsperado)
        throw ErroLumerio(QString::fromUtf8(r.body));
    return r.body;
}

QJsonObject respostaObjeto(const QByteArray &corpo)
{
    // Malformed text yields a null document, so the one isObject test catches both broken JSON and
    // an array.
    const QJsonDocument doc = QJsonDocument::fromJson(corpo);
    if (!doc.isObject())
        throw ErroLumerio(QStringLiteral("Resposta inválida do aplicativo de delivery: ") + QString::fromUtf8(corpo));
    return doc.object();
}

} // namespace

QString juntaEnderecoLumerio(const QString &base, const QString &caminho)
{
    QString b = base.trimmed();
    while (b.endsWith(QLatin1Char('/')))
        b.chop(1);
    QString c = caminho;
    while (c.startsWith(QLatin1Char('/')))
        c.remove(0, 1);
    return b + QLatin1Char('/') + c;
}

QString enderecoApiLumerio(const QString &servidor)
{
    QString b = servidor.trimmed();
    while (b.endsWith(QLatin1Char('/')))
        b.chop(1);
    if (b.isEmpty())
        return {};
    const QString caminho = QUrl(b).path();
    if (caminho.compare(QLatin1String("/api"), Qt::CaseInsensitive) == 0
        || caminho.endsWith(QLatin1String("/api"), Qt::CaseInsensitive))
        return b + QLatin1Char('/');
    return b + QStringLiteral("/api/");
}

// The value is encoded as it is added. Fields are appended without looking for the key, so adding
// the same key twice writes it twice.
ObjetoJsonOrdenado &ObjetoJsonOrdenado::texto(const QString &chave, const QString &valor)
{
    m_campos.append({chave, textoJson(valor)});
    return *this;
}

// Keeps the decimal as text, so "12.50" does not lose its last zero in a trip through double. The
// pattern is JSON's number without an exponent: "-0.5" passes, while "012", ".5" and "1,50" throw
// std::invalid_argument, which handlers of ErroLumerio do not catch.
ObjetoJsonOrdenado &ObjetoJsonOrdenado::numero(const QString &chave, const QString &decimal)
{
    static const QRegularExpression numeroJson(QStringLiteral("^-?(0|[1-9][0-9]*)(\\.[0-9]+)?$"));
    if (!numeroJson.match(decimal).hasMatch())
        throw std::invalid_argument("número JSON inválido");
    m_campos.append({chave, decimal.toLatin1()});
    return *this;
}

ObjetoJsonOrdenado &ObjetoJsonOrdenado::numero(const QString &chave, qint64 valor)
{
    m_campos.append({chave, QByteArray::number(valor)});
    return *this;
}

ObjetoJsonOrdenado &ObjetoJsonOrdenado::nulo(const QString &chave)
{
    m_campos.append({chave, QByteArrayLiteral("null")});
    return *this;
}

// The bytes go into the body unchecked, so the caller must pass one complete JSON value or the
// whole object becomes unreadable.
ObjetoJsonOrdenado &ObjetoJsonOrdenado::bruto(const QString &chave, const QByteArray &json)
{
    m_campos.append({chave, json});
    return *this;
}

// Values were encoded when added; only the keys are escaped here. Without fields the result is
// "{}".
QByteArray ObjetoJsonOrdenado::json() const
{
    QByteArray s = "{";
    for (int i = 0; i < m_campos.size(); ++i) {
        if (i)
            s += ',';
        s += textoJson(m_campos[i].first) + ':' + m_campos[i].second;
    }
    return s + '}';
}

QByteArray arrayJson(const QList<QByteArray> &elementos)
{
    QByteArray s = "[";
    for (int i = 0; i < elementos.size(); ++i) {
        if (i)
            s += ',';
        s += elementos[i];
    }
    return s + ']';
}

// The comparison is case-sensitive: "e" or an empty type shows as RETIRADA.
QString PedidoLumerio::tipoExibicao() const
{
    return tipo == QLatin1String("E") ? QStringLiteral("ENTREGA") : QStringLiteral("RETIRADA");
}

// Only id_pedido and vl_total can refuse the order; the text fields just stay empty when absent.
PedidoLumerio lePedidoListaLumerio(const QJsonObject &o)
{
    PedidoLumerio p;
    p.id_pedido = inteiro(o, "id_pedido");
    p.dt_pedido = texto(o, "dt_pedido");
    p.status = texto(o, "status");
    p.nome = texto(o, "nome");
    p.endereco = texto(o, "endereco");
    p.complemento = texto(o, "complemento");
    p.bairro = texto(o, "bairro");
    p.local = texto(o, "local");
    p.vl_total = dinheiro(o, "vl_total", o);
    p.telefone = texto(o, "telefone");
    p.tipo = texto(o, "tipo");
    return p;
}

DetalhePedidoLumerio lePedidoLumerio(const QJsonObject &o)
{
    DetalhePedidoLumerio d;
    // The cast assigns only the base part of `d`, so list and detail share one reader and a change
    // to a common field reaches both.
    static_cast<PedidoLumerio &>(d) = lePedidoListaLumerio(o);
    d.vl_taxa_entrega = dinheiro(o, "vl_taxa_entrega", o);
    // The order's screen shows the total less the fee.
    if (!d.vl_total.checkedSub(d.vl_taxa_entrega))
        recusaCampo(o, "vl_total", QStringLiteral("menos \"vl_taxa_entrega\" passa do maior valor que o sistema guarda"));
    for (const QJsonValue &vi : lista(o, "itens")) {
        const QJsonObject io = objeto(vi);
        ItemPedidoLumerio i;
        i.id_pedido_item = inteiro(io, "id_pedido_item");
        i.url_foto = texto(io, "url_foto");
        i.descricao = texto(io, "descricao");
        // `o` is passed as the order here and for the options below, so a refusal names the order
        // and not the item.
        i.vl_unit = dinheiro(io, "vl_unit", o);
        i.qtd = quantidade(io, "qtd", o);
        const auto total = checkedMul(i.qtd, i.vl_unit);
        if (!total)
            recusaCampo(o, "vl_unit", QStringLiteral("vezes \"qtd\" passa do maior valor que o sistema guarda"));
        // Rounds once, after the multiplication: 0.25 x 9.99 = 2.4975 gives 2.50. The prices of
        // the options are not added to this total.
        i.vl_total_item = total->round2();
        i.cod_externo = texto(io, "cod_externo");
        // An item without options must still bring an empty `detalhes` array, or the whole order
        // is refused.
        for (const QJsonValue &vo : lista(io, "detalhes")) {
            const QJsonObject oo = objeto(vo);
            OpcionalPedidoLumerio op;
            op.id_pedido_detalhe = inteiro(oo, "id_pedido_detalhe");
            op.nome = texto(oo, "nome");
            op.vl_item = dinheiro(oo, "vl_item", o);
            op.cod_externo = texto(oo, "cod_externo");
            i.detalhes.append(op);
        }
        d.itens.append(i);
    }
    return d;
}

DetalhePedidoLumerio lePedidoLumerio(const QJsonObject &o, qint64 idPedido)
{
    DetalhePedidoLumerio d = lePedidoLumerio(o);
    // A missing id was read as 0, so it also fails here when a real order number was asked for.
    if (d.id_pedido != idPedido)
        throw ErroLumerio(QStringLiteral("O aplicativo de delivery respondeu com o pedido %1 em vez do pedido %2.")
                              .arg(d.id_pedido)
                              .arg(idPedido));
    return d;
}

// The default pause blocks the calling thread. m_registro starts empty, which is why it is tested
// before each use.
ClienteLumerio::ClienteLumerio(ConfiguracaoLumerio cfg)
    : m_cfg(std::move(cfg)), m_espera([](int ms) { QThread::msleep(ulong(ms)); })
{
}

// Checked at every call and not in the constructor, so a client can be built before its address is
// set. Refusing other schemes keeps the password digest and the token off plain HTTP.
QString ClienteLumerio::endereco(const QString &caminho) const
{
    const QString base = m_cfg.enderecoBase.trimmed();
    const QUrl url(base);
    if (base.isEmpty() || !url.isValid() || url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0
        || url.host().isEmpty())
        throw ErroSemRespostaLumerio(QStringLiteral("Endereço da API do aplicativo de delivery não configurado ou inválido "
                                                    "(é preciso um endereço https)."));
    return juntaEnderecoLumerio(base, caminho);
}

// Returns the answer whatever its HTTP status, leaving corpoEsperado to judge it. The address is
// checked before the token, so with both missing the address error is the one raised.
HttpResponse ClienteLumerio::envia(const QByteArray &metodo, const QString &caminho,
                                   const QList<QPair<QString, QString>> &query, const QByteArray &corpo,
                                   bool autenticado)
{
    HttpRequest req;
    req.method = metodo;
    QUrl url(endereco(caminho));
    if (!query.isEmpty()) {
        QUrlQuery q;
        for (const auto &par : query)
            q.addQueryItem(par.first, par.second);
        url.setQuery(q);
    }
    req.url = url.toString(QUrl::FullyEncoded);
    req.headers = {{"Accept", "application/json"}};
    if (autenticado) {
        // Stops before an empty bearer header could be sent. LoginAPI passes `autenticado` as
        // false, since it is the call that obtains the token.
        if (m_token.isEmpty())
            throw ErroLumerio(QStringLiteral("Sem login no aplicativo de delivery."));
        req.headers.append(qMakePair(QByteArray("Authorization"), "Bearer " + m_token.toUtf8()));
    }
    // An empty body means none: the GET calls go out without a Content-Type.
    if (!corpo.isEmpty()) {
        req.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
        req.body = corpo;
    }
    req.tls = m_cfg.tls;
    req.timeoutMs = m_cfg.timeoutMs;
    const HttpResponse r = enviaForaDaJanela(req);
    // The subclass lets a caller tell "no answer" from a refusal by the app, provided it is caught
    // before ErroLumerio.
    if (!r.completed())
        throw ErroSemRespostaLumerio(r.errorText());
    return r;
}

QByteArray ClienteLumerio::chama(const QByteArray &metodo, const QString &caminho,
                                 const QList<QPair<QString, QString>> &query, const QByteArray &corpo,
                                 int statusEsperado, bool autenticado)
{
    return corpoEsperado(envia(metodo, caminho, query, corpo, autenticado), statusEsperado);
}

// m_token changes only after the status and the token have been checked, so a failed login leaves
// the earlier token in place.
QJsonObject ClienteLumerio::LoginAPI(const QString &email, const QString &senhaDigest)
{
    const QByteArray corpo = ObjetoJsonOrdenado().texto(QStringLiteral("email"), email)
                                 .texto(QStringLiteral("senha"), senhaDigest).json();
    const QJsonObject o = respostaObjeto(chama("POST", QStringLiteral("admin/usuarios/login"), {}, corpo, 200, false));
    const QJsonValue token = o.value(QStringLiteral("token"));
    if (!token.isString() || token.toString().isEmpty())
        throw ErroLumerio(QStringLiteral("Resposta inválida do aplicativo de delivery: login sem token."));
    m_token = token.toString();
    return o;
}

QList<PedidoLumerio> ClienteLumerio::listaPedidos(const QList<QPair<QString, QString>> &query)
{
    const QByteArray corpo = chama("GET", QStringLiteral("admin/pedidos"), query, {}, 200, true);
    const QJsonDocument doc = QJsonDocument::fromJson(corpo);
    QList<PedidoLumerio> pedidos;
    // A lone object counts as a list of one order, and an empty array gives an empty list. One
    // unreadable order throws and discards those already read.
    if (doc.isObject()) {
        pedidos.append(lePedidoListaLumerio(doc.object()));
    } else if (doc.isArray()) {
        for (const QJsonValue &v : doc.array())
            pedidos.append(lePedidoListaLumerio(objeto(v)));
    } else {
        throw ErroLumerio(QStringLiteral("Resposta inválida do aplicativo de delivery: ") + QString::fromUtf8(corpo));
    }
    return pedidos;
}

QList<PedidoLumerio> ClienteLumerio::ListarPedidosAPI(const QString &de, const QString &ate, const QString &status)
{
    return listaPedidos({{QStringLiteral("dt_de"), de}, {QStringLiteral("dt_ate"), ate}, {QStringLiteral("status"), status}});
}

// Here `status` names what to leave out; only the query key differs from ListarPedidosAPI.
QList<PedidoLumerio> ClienteLumerio::ListarPedidosAPIAceitos(const QString &de, const QString &ate, const QString &status)
{
    return listaPedidos(
        {{QStringLiteral("dt_de"), de}, {QStringLiteral("dt_ate"), ate}, {QStringLiteral("status_not_in"), status}});
}

QJsonObject ClienteLumerio::JsonPedidoByIdAPI(qint64 idPedido)
{
    const QByteArray corpo =
        chama("GET", QStringLiteral("admin/pedidos"), {{QStringLiteral("pedido"), QString::number(idPedido)}}, {}, 200, true);
    // Logged before parsing, so an answer that is not an object can still be read in the log. An
    // unexpected status has already thrown in chama and is not logged.
    if (m_registro)
        m_registro(QString::fromUtf8(corpo));
    // The order number is not compared here; the lePedidoLumerio overload that takes idPedido does
    // that.
    return respostaObjeto(corpo);
}

void ClienteLumerio::EditarStatusPedidoAPI(qint64 idPedido, const QString &status)
{
    const QByteArray corpo = ObjetoJsonOrdenado().texto(QStringLiteral("status"), status).json();
    // The reply's body is dropped: a 200 is the whole confirmation.
    chama("PUT", QStringLiteral("admin/pedidos/status/") + QString::number(idPedido), {}, corpo, 200, true);
}

QJsonObject ClienteLumerio::InserirEditarCategoriaAPI(int id, int posicao, const QString &codExterno, const QString &nome)
{
    Q_UNUSED(id); // only creation exists in the app's API
    // The position travels as quoted text: 3 is sent as "3".
    const QByteArray corpo = ObjetoJsonOrdenado()
                                 .texto(QStringLiteral("categoria"), nome)
                                 .texto(QStringLiteral("cod_externo"), codExterno)
                                 .texto(QStringLiteral("ordem"), QString::number(posicao))
                                 .texto(QStringLiteral("ind_ativo"), QStringLiteral("S"))
                                 .json();
    return respostaObjeto(chama("POST", QStringLiteral("admin/produtos/categorias"), {}, corpo, 201, true));
}

QJsonObject ClienteLumerio::InserirProdutoAPI(const ProdutoLumerio &p)
{
    // Both prices go through numero and are sent unquoted, while id_categoria is quoted text. The
    // promotional price is always included, even at zero.
    const QByteArray corpo = ObjetoJsonOrdenado()
                                 .texto(QStringLiteral("nome"), p.nome)
                                 .texto(QStringLiteral("descricao"), p.descricao)
                                 .texto(QStringLiteral("foto"), p.foto)
                                 .numero(QStringLiteral("vl_produto"), p.preco.toString(2))
                                 .texto(QStringLiteral("id_categoria"), p.idCategoriaApp)
                                 .texto(QStringLiteral("ind_ativo"), p.ativo)
                                 .numero(QStringLiteral("VL_PROMOCAO"), p.precoPromocional.toString(2))
                                 .texto(QStringLiteral("cod_externo"), p.codExterno)
                                 .json();
    // Logged before sending, so the body is on record even if the app refuses it or never answers.
    if (m_registro)
        m_registro(QString::fromUtf8(corpo));
    // The pause follows every answered product, refused ones too.
    const HttpResponse r = envia("POST", QStringLiteral("admin/externo/produtos"), {}, corpo, true);
    // chama would throw on a refused status before reaching the pause, so envia is called directly
    // and the status is judged afterwards. A transport failure throws in envia and skips the
    // pause.
    if (m_espera)
        m_espera(1000);
    return respostaObjeto(corpoEsperado(r, 201));
}

// gruposJson is sent as given, and success is 200 here, not the 201 of the other creations.
void ClienteLumerio::InserirOpcionalAPI(qint64 idProdutoApp, const QByteArray &gruposJson)
{
    chama("POST", QStringLiteral("admin/cardapios/opcionais/") + QString::number(idProdutoApp), {}, gruposJson, 200, true);
}

} // namespace platform
