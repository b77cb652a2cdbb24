// The delivery app's client against the loopback app server.
#include "platform/ClienteLumerio.h"
#include "testsupport/FakeLumerio.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using platform::ClienteLumerio;
using platform::ErroLumerio;
using testsupport::ChamadaLumerio;
using testsupport::FakeHttpResponse;
using testsupport::FakeLumerio;

namespace {

// Builds a client that is not logged in yet. The wait is replaced by an empty function, otherwise
// each product sent would hold the test for a second. The fake's base address ends in "/", and
// dropping that character gives the other form a user may type.
ClienteLumerio cliente(const FakeLumerio &app, bool barraFinal = true)
{
    QString base = app.enderecoBase();
    if (!barraFinal)
        base.chop(1);
    ClienteLumerio c({base, app.tlsCliente()});
    c.setEspera([](int) {});
    return c;
}

// The login goes through the fake as a real request, so it is the first entry in the list of calls
// of whoever uses this helper. The password travels as a digest, not as plain text.
ClienteLumerio logado(const FakeLumerio &app, bool barraFinal = true)
{
    ClienteLumerio c = cliente(app, barraFinal);
    c.LoginAPI(QString::fromLatin1(FakeLumerio::kEmail), FakeLumerio::digestSenha());
    return c;
}

} // namespace

TEST(JuntaEnderecoLumerio, OneSlashBetweenBaseAndPath)
{
    // Slashes on either side of the joint are reduced to one, whether there are none, one, or two
    // on the base and another on the path.
    struct Caso {
        const char *base, *caminho, *esperado;
    };
    const Caso casos[] = {
        {"https://h/api/", "admin/pedidos", "https://h/api/admin/pedidos"},
        {"https://h/api", "admin/pedidos", "https://h/api/admin/pedidos"},
        {"https://h/api//", "/admin/pedidos", "https://h/api/admin/pedidos"},
        {"https://h:8443", "admin/usuarios/login", "https://h:8443/admin/usuarios/login"},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(platform::juntaEnderecoLumerio(QString::fromLatin1(c.base), QString::fromLatin1(c.caminho)),
                  QString::fromLatin1(c.esperado))
            << c.base;
}

// The main program's setting holds the server, with or without the "api" prefix: requests go under one "api/".
TEST(EnderecoApiLumerio, ApiJoinedOnce)
{
    // The prefix is recognised only as the whole last segment of the path, in either case, and
    // keeps its spelling: "/loja/API//" becomes "/loja/API/". Neither "/apis" nor the host "api.h"
    // counts, so both get "api/" added. A blank setting gives an empty address, not a bare
    // "/api/".
    struct Caso {
        const char *servidor, *esperado;
    };
    const Caso casos[] = {
        {"https://h", "https://h/api/"},
        {"https://h:8443/", "https://h:8443/api/"},
        {"https://h/api", "https://h/api/"},
        {"https://h/api/", "https://h/api/"},
        {"https://h/loja/API//", "https://h/loja/API/"},
        {"https://h/apis", "https://h/apis/api/"},
        {"https://api.h", "https://api.h/api/"},
        {"  ", ""},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(platform::enderecoApiLumerio(QString::fromLatin1(c.servidor)), QString::fromLatin1(c.esperado)) << c.servidor;
}

// Every call, with and without a trailing "/" on the base address: method, path under the prefix, query,
// headers and the answer read.
TEST(ClienteLumerio, EveryCallWithItsMethodPathQueryAndHeaders)
{
    for (const bool barra : {true, false}) {
        // A new fake for each round starts with an empty list of calls, which makes the exact
        // count and the positions below valid in both rounds.
        FakeLumerio app;
        // The first list answers the query for one status, the second the query for everything
        // outside it. Orders 8 and 9 carry no "tipo" on purpose.
        app.setPedidos(QJsonArray{QJsonObject{{"id_pedido", 7}, {"tipo", "E"}, {"vl_total", 12.5}}},
                       QJsonArray{QJsonObject{{"id_pedido", 8}}, QJsonObject{{"id_pedido", 9}}});
        app.setDetalhe(7, R"({"id_pedido":7,"itens":[]})");
        ClienteLumerio c = logado(app, barra);
        EXPECT_EQ(c.token(), QString::fromLatin1(FakeLumerio::kToken));

        const auto novos = c.ListarPedidosAPI(QStringLiteral("2024-10-10"), QStringLiteral("2024-10-10"), QStringLiteral("A"));
        ASSERT_EQ(novos.size(), 1);
        EXPECT_EQ(novos[0].id_pedido, 7);
        // The type "E" is shown as ENTREGA. Order 9, without a type, is shown as RETIRADA below.
        EXPECT_EQ(novos[0].tipoExibicao(), QStringLiteral("ENTREGA"));
        // The JSON number 12.5 must arrive as exactly 1250 cents.
        EXPECT_EQ(novos[0].vl_total, platform::Currency::fromCents(1250));
        // Despite its name this call does not ask for accepted orders: it sends the given status
        // as "status_not_in", so it returns the orders in any other status.
        const auto outros = c.ListarPedidosAPIAceitos(QStringLiteral("2024-10-10"), QStringLiteral("2024-10-11"), QStringLiteral("A"));
        ASSERT_EQ(outros.size(), 2);
        EXPECT_EQ(outros[1].tipoExibicao(), QStringLiteral("RETIRADA"));
        // The detail uses the same path as the two lists and differs only in the query,
        // "pedido=7".
        EXPECT_EQ(c.JsonPedidoByIdAPI(7).value(QStringLiteral("id_pedido")).toInt(), 7);
        c.EditarStatusPedidoAPI(123, QStringLiteral("P"));
        // The order of display is passed as the number 2 but goes out as the text "2". The first
        // argument, 0, does not appear in the body.
        EXPECT_EQ(c.InserirEditarCategoriaAPI(0, 2, QStringLiteral("15"), QStringLiteral("Bebidas"))
                      .value(QStringLiteral("id_categoria")).toInt(), 500);
        EXPECT_EQ(c.InserirProdutoAPI({QStringLiteral("Suco"), QStringLiteral("Suco"), {}, QStringLiteral("3")})
                      .value(QStringLiteral("id_produto")).toInt(), 9000);
        c.InserirOpcionalAPI(9000, "[]");

        const QList<ChamadaLumerio> ch = app.chamadas();
        // The login plus the seven calls above. An extra request, such as a second login, would
        // break this count.
        ASSERT_EQ(ch.size(), 8);
        struct Esperado {
            const char *metodo, *caminho;
        };
        // Listed in the order of the calls, with paths relative to the API prefix. Both base
        // addresses must give these same paths.
        const Esperado esperado[] = {{"POST", "admin/usuarios/login"},   {"GET", "admin/pedidos"},
                                     {"GET", "admin/pedidos"},           {"GET", "admin/pedidos"},
                                     {"PUT", "admin/pedidos/status/123"}, {"POST", "admin/produtos/categorias"},
                                     {"POST", "admin/externo/produtos"}, {"POST", "admin/cardapios/opcionais/9000"}};
        for (int i = 0; i < ch.size(); ++i) {
            EXPECT_EQ(ch[i].metodo, QByteArray(esperado[i].metodo)) << i;
            EXPECT_EQ(ch[i].caminho, QString::fromLatin1(esperado[i].caminho)) << i;
            EXPECT_EQ(ch[i].accept, QByteArray("application/json")) << i;
            // The login goes out without an Authorization header because there is no token yet.
            // The later calls all carry the one it returned.
            EXPECT_EQ(ch[i].autorizacao, i == 0 ? QByteArray() : QByteArray("Bearer ") + FakeLumerio::kToken) << i;
        }
        // The query is a list of pairs and not a map, so the order of the parameters is checked
        // along with their values.
        EXPECT_EQ(ch[1].query, (QList<QPair<QString, QString>>{
                                   {"dt_de", "2024-10-10"}, {"dt_ate", "2024-10-10"}, {"status", "A"}}));
        EXPECT_EQ(ch[2].query, (QList<QPair<QString, QString>>{
                                   {"dt_de", "2024-10-10"}, {"dt_ate", "2024-10-11"}, {"status_not_in", "A"}}));
        EXPECT_EQ(ch[3].query, (QList<QPair<QString, QString>>{{"pedido", "7"}}));
        // The bodies are compared byte for byte, so key order and spacing count too.
        EXPECT_EQ(ch[4].corpo, QByteArray(R"({"status":"P"})"));
        EXPECT_EQ(ch[5].corpo, QByteArray(R"({"categoria":"Bebidas","cod_externo":"15","ordem":"2","ind_ativo":"S"})"));
    }
}

// The product body keeps its key order and JSON types; the pause follows each product; the log gets the body.
TEST(ClienteLumerio, ProductBodyKeyOrderTypesAndPause)
{
    FakeLumerio app;
    ClienteLumerio c = logado(app);
    QList<int> pausas;
    QStringList registro;
    // This replaces the empty wait set by the helper, and only after the login, so the list holds
    // just the pauses that follow products.
    c.setEspera([&](int ms) { pausas.append(ms); });
    c.setRegistro([&](const QString &t) { registro.append(t); });
    platform::ProdutoLumerio p;
    // The quotes and the accented letter check the escaping: quotes get a backslash, while the
    // accent goes out as plain UTF-8.
    p.nome = QStringLiteral("X-Búrguer \"duplo\"");
    p.descricao = QStringLiteral("Pão e carne");
    p.codExterno = QStringLiteral("42");
    p.preco = platform::Currency::fromCents(2590);
    p.idCategoriaApp = QStringLiteral("501");
    c.InserirProdutoAPI(p);
    // The text is spelled out because a QJsonObject could not produce it: Qt sorts the keys by
    // name and would write 25.9 instead of 25.90. The promotion price, not set here, still goes
    // out as 0.00, and the photo as an empty string.
    const QByteArray esperado = QStringLiteral("{\"nome\":\"X-Búrguer \\\"duplo\\\"\",\"descricao\":\"Pão e carne\","
                                               "\"foto\":\"\",\"vl_produto\":25.90,\"id_categoria\":\"501\","
                                               "\"ind_ativo\":\"S\",\"VL_PROMOCAO\":0.00,\"cod_externo\":\"42\"}")
                                    .toUtf8();
    // The login and the product, so the product is sent once.
    ASSERT_EQ(app.chamadas().size(), 2);
    EXPECT_EQ(app.chamadas().last().corpo, esperado);
    EXPECT_EQ(pausas, QList<int>{1000});
    // The log gets exactly the bytes that were sent, once, as text.
    EXPECT_EQ(registro, QStringList{QString::fromUtf8(esperado)});
    // The expected text already equals the body sent, so parsing it shows the types the server
    // sees: the price is a number and the category id is a string, even though it holds only
    // digits.
    const QJsonObject lido = QJsonDocument::fromJson(esperado).object();
    EXPECT_TRUE(lido.value(QStringLiteral("vl_produto")).isDouble());
    EXPECT_TRUE(lido.value(QStringLiteral("id_categoria")).isString());
}

// Only the expected status succeeds; a refusal carries the answer's body, unchanged (empty too).
TEST(ClienteLumerio, UnexpectedStatusRaisesWithTheBody)
{
    FakeLumerio app;
    // One scripted answer: the path it applies to, the status and body to return, and the call
    // that should run into it.
    struct Caso {
        QString caminho;
        int status;
        QByteArray corpo;
        std::function<void(ClienteLumerio &)> chamada;
    };
    // The first two answers are successes in HTTP terms and still refused: 201 is not what the
    // login expects, nor 200 what the new product expects. The 500 has an empty body, so its error
    // message must be empty as well.
    const Caso casos[] = {
        {"admin/usuarios/login", 201, R"({"token":"T"})",
         [](ClienteLumerio &c) { c.LoginAPI(QString::fromLatin1(FakeLumerio::kEmail), FakeLumerio::digestSenha()); }},
        {"admin/externo/produtos", 200, R"({"id_produto":1})",
         [](ClienteLumerio &c) { c.InserirProdutoAPI({QStringLiteral("a"), QStringLiteral("a"), {}, QStringLiteral("1")}); }},
        {"admin/pedidos/status/5", 500, "", [](ClienteLumerio &c) { c.EditarStatusPedidoAPI(5, QStringLiteral("P")); }},
        {"admin/pedidos", 403, "sem acesso",
         [](ClienteLumerio &c) { c.ListarPedidosAPI(QStringLiteral("2024-01-01"), QStringLiteral("2024-01-01"), QStringLiteral("A")); }},
    };
    for (const Caso &caso : casos) {
        // The client logs in before the script is set, because the scripted answer of the first
        // case would make this login fail. That case then logs in a second time.
        ClienteLumerio c = logado(app);
        app.setRoteiro([&](const ChamadaLumerio &ch) -> std::optional<FakeHttpResponse> {
            // Returning nothing lets the fake answer the other paths as usual.
            if (ch.caminho != caso.caminho)
                return std::nullopt;
            return FakeHttpResponse::text(caso.status, caso.corpo, "application/json");
        });
        try {
            caso.chamada(c);
            ADD_FAILURE() << "sem erro: " << qPrintable(caso.caminho);
        } catch (const ErroLumerio &e) {
            EXPECT_EQ(e.mensagem(), QString::fromUtf8(caso.corpo)) << qPrintable(caso.caminho);
        }
        // The script refers to the current `caso`, so it is removed before the loop moves on. The
        // next round's login also needs the fake's normal answers.
        app.setRoteiro({});
    }
    // A wrong password: 401 with the server's body, and no token.
    ClienteLumerio c = cliente(app);
    // This client never logged in, so an empty token afterwards shows that the failed login stored
    // nothing.
    EXPECT_THROW(c.LoginAPI(QString::fromLatin1(FakeLumerio::kEmail), QStringLiteral("0123456789abcdef0123456789abcdef")),
                 ErroLumerio);
    EXPECT_TRUE(c.token().isEmpty());
    // No https address, or no login yet: nothing is sent.
    const int antes = int(app.chamadas().size());
    EXPECT_THROW(ClienteLumerio({QStringLiteral("http://127.0.0.1:1/api/")}).LoginAPI(QStringLiteral("a"), QStringLiteral("b")),
                 ErroLumerio);
    EXPECT_THROW(cliente(app).EditarStatusPedidoAPI(1, QStringLiteral("P")), ErroLumerio);
    EXPECT_EQ(app.chamadas().size(), antes);
}

// The detail is read leniently: null or absent values give 0 and empty; `itens` and `detalhes` must be arrays;
// an answer that is not an object is refused.
TEST(ClienteLumerio, OrderDetailReadLenientlyButArraysRequired)
{
    FakeLumerio app;
    // Order 1 mixes null values (name, total, unit price) with absent ones (delivery fee, external
    // code). Both kinds must read the same way.
    app.setDetalhe(1, R"({"id_pedido":1,"nome":null,"vl_total":null,"itens":[{"id_pedido_item":3,"descricao":null,
        "vl_unit":null,"qtd":2,"detalhes":[{"id_pedido_detalhe":4,"nome":"Bacon","vl_item":null}]}]})");
    // Order 2 has null where the list of items belongs, and order 3 has an item without its list
    // of details. An empty list in their place would hide lines of the order, so both are refused.
    app.setDetalhe(2, R"({"id_pedido":2,"itens":null})");
    app.setDetalhe(3, R"({"id_pedido":3,"itens":[{"id_pedido_item":1}]})");
    // The object is wrapped in an array. This one is refused already by JsonPedidoByIdAPI, before
    // lePedidoLumerio sees it.
    app.setDetalhe(4, R"([{"id_pedido":4}])");
    ClienteLumerio c = logado(app);

    const platform::DetalhePedidoLumerio d = platform::lePedidoLumerio(c.JsonPedidoByIdAPI(1));
    EXPECT_EQ(d.id_pedido, 1);
    EXPECT_TRUE(d.nome.isEmpty());
    EXPECT_TRUE(d.vl_total.isZero());
    EXPECT_TRUE(d.vl_taxa_entrega.isZero());
    ASSERT_EQ(d.itens.size(), 1);
    EXPECT_TRUE(d.itens[0].descricao.isEmpty());
    EXPECT_TRUE(d.itens[0].vl_unit.isZero());
    EXPECT_EQ(d.itens[0].qtd, platform::Quantity::fromInt(2));
    EXPECT_TRUE(d.itens[0].cod_externo.isEmpty());
    ASSERT_EQ(d.itens[0].detalhes.size(), 1);
    EXPECT_EQ(d.itens[0].detalhes[0].nome, QStringLiteral("Bacon"));
    EXPECT_TRUE(d.itens[0].detalhes[0].vl_item.isZero());

    // The optional second argument is the order number that was asked for. A detail carrying
    // another number is refused, so one order cannot be taken for another.
    EXPECT_EQ(platform::lePedidoLumerio(c.JsonPedidoByIdAPI(1), 1).id_pedido, 1);
    EXPECT_THROW(platform::lePedidoLumerio(c.JsonPedidoByIdAPI(1), 9), ErroLumerio);
    EXPECT_THROW(platform::lePedidoLumerio(c.JsonPedidoByIdAPI(2)), ErroLumerio);
    EXPECT_THROW(platform::lePedidoLumerio(c.JsonPedidoByIdAPI(3)), ErroLumerio);
    EXPECT_THROW(c.JsonPedidoByIdAPI(4), ErroLumerio);
    // The list of items is valid here, so the refusal is due to the order number: text that is not
    // a number does not read as 0 the way a missing amount does.
    EXPECT_THROW(platform::lePedidoLumerio(QJsonObject{{"id_pedido", "abc"}, {"itens", QJsonArray{}}}), ErroLumerio);
}

// Money and quantities that do not read or do not fit, and products or differences of them that would overflow,
// refuse the answer naming the order and the field (absent or null still reads 0).
TEST(ClienteLumerio, AmountsPastTheRangeRefuseTheAnswer)
{
    // Builds an answer with one item. Keys in `extra` replace those already there, which lets a
    // case change the total or the fee. The total is a number and the fee a text, and both forms
    // must be accepted.
    const auto pedido = [](const QJsonObject &item, const QJsonObject &extra = {}) {
        QJsonObject o{{"id_pedido", 7}, {"vl_total", 10.5}, {"vl_taxa_entrega", "2.00"}, {"itens", QJsonArray{item}}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            o.insert(it.key(), it.value());
        return o;
    };
    const QJsonObject item{{"id_pedido_item", 1}, {"vl_unit", "8.50"}, {"qtd", 1}, {"detalhes", QJsonArray{}}};
    // The unchanged answer must read, with the item's total worked out as 8.50 x 1. Each refusal
    // below is then due to its own change.
    const platform::DetalhePedidoLumerio bom = platform::lePedidoLumerio(pedido(item));
    EXPECT_EQ(bom.itens[0].vl_total_item, platform::Currency::fromCents(850));

    // Each copy departs from the good item in a single respect: money that does not fit, a
    // quantity in words, a quantity that does not fit, a product that overflows, and an optional's
    // unreadable money.
    QJsonObject caro = item, semNumero = item, muitos = item, produto = item, opcional = item;
    caro["vl_unit"] = "922337203685478";
    semNumero["qtd"] = "muitos";
    muitos["qtd"] = 1e300;
    produto["vl_unit"] = 922337203685.0; // fits; times 10000 it does not
    // The price alone is about 9.2e15 ten-thousandths. Times 10000 it is about 9.2e19, some ten
    // times what a signed 64-bit integer holds.
    produto["qtd"] = 10000;
    opcional["detalhes"] = QJsonArray{QJsonObject{{"id_pedido_detalhe", 2}, {"vl_item", "1,2,3"}}};
    struct Caso { const char *nome; QJsonObject resposta; const char *campo; };
    // In the case of the total less the fee both amounts fit, but subtracting a negative fee
    // doubles the value: 9e14 - (-9e14) = 1.8e15, which is 1.8e19 ten-thousandths.
    const Caso casos[] = {
        {"money text of fifteen digits", pedido(caro), "vl_unit\" traz \"922337203685478\""},
        {"a quantity in words", pedido(semNumero), "qtd\" traz \"muitos\""},
        {"a quantity past the range", pedido(muitos), "qtd\" traz"},
        {"quantity times price", pedido(produto), "vl_unit\" vezes \"qtd\""},
        {"an optional's money", pedido(opcional), "vl_item\" traz \"1,2,3\""},
        {"total less the fee", pedido(item, {{"vl_total", 900000000000000.0}, {"vl_taxa_entrega", -900000000000000.0}}),
         "vl_total\" menos \"vl_taxa_entrega\""},
        {"the total", pedido(item, {{"vl_total", 1e300}}), "vl_total\" traz"},
    };
    for (const Caso &c : casos) {
        // A case that is read by mistake is reported by name and the loop goes on, so one run
        // shows all the failing cases.
        try {
            platform::lePedidoLumerio(c.resposta);
            ADD_FAILURE() << c.nome << ": read";
        } catch (const ErroLumerio &e) {
            // The message gives the order number and the plain field name, without the position of
            // the item or optional. Only its beginning is compared, because the way 1e300 is
            // written out is not part of the rule.
            const QString esperado = QStringLiteral("Resposta do aplicativo de delivery recusada (pedido 7): o campo \"")
                                     + QString::fromUtf8(c.campo);
            EXPECT_TRUE(e.mensagem().startsWith(esperado)) << c.nome << ": " << e.mensagem().toStdString();
        }
    }
}
