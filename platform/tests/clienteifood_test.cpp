// The iFood Merchant API client against the loopback fake: authorisation, token refresh, polling, actions,
// interruptions and the mapping of the order answer onto the screen's rows.
#include "platform/ClienteIFood.h"
#include "testsupport/FakeIFood.h"
#include "testsupport/PedidosIFoodTeste.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using platform::ClienteIFood;
using platform::ErroIFood;
using testsupport::FakeIFood;

namespace {

// The fake server, the stored refresh token and the client wired to both. The callbacks hold
// `this`, so an Ambiente must stay where it was built and not be copied or moved. The client is
// declared last and so is destroyed first, while the server and the token it refers to still
// exist.
struct Ambiente {
    FakeIFood fake;
    QString refreshGuardado;
    // It starts with an empty configuration because the address and the TLS settings come from the
    // running fake and are applied in the constructor's body.
    ClienteIFood cliente{platform::ConfiguracaoIFood{}};

    Ambiente()
    {
        platform::ConfiguracaoIFood cfg;
        cfg.enderecoBase = fake.enderecoBase();
        cfg.tls = fake.tlsCliente();
        cliente.setConfiguracao(cfg);
        cliente.setCredenciais(QString::fromLatin1(FakeIFood::kClientId), QString::fromLatin1(FakeIFood::kClientSecret));
        // The refresh token lives outside the client, which reads it through one callback and
        // writes it through the other. Tests look at `refreshGuardado` to see what a program would
        // have stored.
        cliente.refreshTokenGet = [this] { return refreshGuardado; };
        cliente.refreshTokenSave = [this](const QString &t) { refreshGuardado = t; };
    }
    // The order matters: CodigoUsuario obtains the verifier that AuthorizationCode sends along
    // with the code. Calls that need a token are made after this.
    void autoriza()
    {
        cliente.CodigoUsuario();
        cliente.AuthorizationCode(QString::fromLatin1(FakeIFood::kCodigoAutorizacao));
    }
};

} // namespace

TEST(ClienteIFood, UserCodeThenAuthorizationCodeWithTheVerifierAndRefreshAfterExpiry)
{
    Ambiente a;
    const platform::CodigoUsuarioIFood c = a.cliente.CodigoUsuario();
    EXPECT_EQ(c.userCode, QString::fromLatin1(FakeIFood::kUserCode));
    EXPECT_FALSE(c.verificationUrlComplete.isEmpty());
    EXPECT_TRUE(a.cliente.temVerificador());
    // A wrong code is refused without losing the verifier: the right code is accepted just below
    // with no new CodigoUsuario call.
    EXPECT_THROW(a.cliente.AuthorizationCode(QStringLiteral("ERRADO")), ErroIFood);
    a.cliente.AuthorizationCode(QString::fromLatin1(FakeIFood::kCodigoAutorizacao));
    const auto tokens = a.fake.chamadas("POST", QStringLiteral("/authentication/v1.0/oauth/token"));
    // Two token requests were made, the refused one and the accepted one. The last must carry the
    // verifier that came with the user code.
    ASSERT_EQ(tokens.size(), 2);
    EXPECT_EQ(tokens.last().form(QStringLiteral("grantType")), QStringLiteral("authorization_code"));
    EXPECT_EQ(tokens.last().form(QStringLiteral("authorizationCodeVerifier")), QStringLiteral("verificador-1"));
    EXPECT_EQ(a.refreshGuardado, a.fake.ultimoRefreshToken());

    // value(0) gives a default entry when the list is empty, so a missing merchant fails the
    // comparison instead of indexing past the end.
    ASSERT_EQ(a.cliente.ListaMerchants().value(0).id, QString::fromLatin1(FakeIFood::kMerchant));
    a.fake.expiraTokens();
    // The old token is copied before the next call because the save callback overwrites
    // `refreshGuardado` during the refresh.
    const QString antigo = a.refreshGuardado;
    // The caller does nothing special after the expiry: the client gets a new access token on its
    // own and the list still arrives.
    EXPECT_EQ(a.cliente.ListaMerchants().size(), 1);
    const auto depois = a.fake.chamadas("POST", QStringLiteral("/authentication/v1.0/oauth/token"));
    // The two earlier requests plus exactly one refresh. The first ListaMerchants call therefore
    // asked for no new token.
    ASSERT_EQ(depois.size(), 3);
    EXPECT_EQ(depois.last().form(QStringLiteral("grantType")), QStringLiteral("refresh_token"));
    EXPECT_EQ(depois.last().form(QStringLiteral("refreshToken")), antigo);
    // The server hands out a new refresh token with each refresh. It has to be saved, or the next
    // refresh would send the old one.
    EXPECT_NE(a.refreshGuardado, antigo);
    EXPECT_EQ(a.refreshGuardado, a.fake.ultimoRefreshToken());
}

TEST(ClienteIFood, WrongSecretIsRefusedAndNoTokenIsKept)
{
    Ambiente a;
    // This replaces the good credentials set by the constructor. The user code is still granted
    // with the wrong secret, and the refusal comes only when the code is exchanged for a token.
    a.cliente.setCredenciais(QString::fromLatin1(FakeIFood::kClientId), QStringLiteral("outro"));
    a.cliente.CodigoUsuario();
    // The exception is caught by hand because its HTTP status is part of what is checked.
    try {
        a.cliente.AuthorizationCode(QString::fromLatin1(FakeIFood::kCodigoAutorizacao));
        FAIL() << "accepted a wrong secret";
    } catch (const ErroIFood &e) {
        EXPECT_EQ(e.status(), 401);
    }
    EXPECT_FALSE(a.cliente.autenticado());
    EXPECT_TRUE(a.refreshGuardado.isEmpty());
    // Without a stored refresh token nothing is called.
    EXPECT_THROW(a.cliente.ListaMerchants(), ErroIFood);
}

TEST(ClienteIFood, PollingRedeliversUntilAcknowledgedAnd204IsEmpty)
{
    Ambiente a;
    a.autoriza();
    // With no event waiting the server answers 204 without a body, which must read as an empty
    // list and not as an error.
    EXPECT_TRUE(a.cliente.Polling(QString::fromLatin1(FakeIFood::kMerchant)).isEmpty());
    a.fake.adicionaEvento(QStringLiteral("e1"), QStringLiteral("PLC"), QStringLiteral("o1"), QStringLiteral("2026-12-18T12:00:00Z"));
    a.fake.adicionaEvento(QStringLiteral("e2"), QStringLiteral("CFM"), QStringLiteral("o1"), QStringLiteral("2026-12-18T12:01:00Z"));
    auto ev = a.cliente.Polling(QString::fromLatin1(FakeIFood::kMerchant));
    ASSERT_EQ(ev.size(), 2);
    EXPECT_EQ(ev[1].code, QStringLiteral("CFM"));
    EXPECT_EQ(ev[1].orderId, QStringLiteral("o1"));
    // QDateTime compares instants, so this holds in whatever time zone the machine runs.
    EXPECT_EQ(ev[1].createdAt, QDateTime::fromString(QStringLiteral("2026-12-18T12:01:00Z"), Qt::ISODate).toLocalTime());
    // The latest recorded call is the poll, and it must name the merchant it polls for.
    EXPECT_EQ(a.fake.chamadas().last().merchants, QByteArray(FakeIFood::kMerchant));
    // Only the newer event is acknowledged. The next poll still brings e1, so acknowledgement goes
    // by event id and does not cover the earlier events.
    a.cliente.Reconhece({QStringLiteral("e2")});
    ev = a.cliente.Polling(QString::fromLatin1(FakeIFood::kMerchant));
    ASSERT_EQ(ev.size(), 1);
    EXPECT_EQ(ev[0].id, QStringLiteral("e1"));
}

TEST(ClienteIFood, ActionsCarryTheOrderIdAndTheReasonCode)
{
    Ambiente a;
    a.autoriza();
    // The fake must know the order before any action on it: the unknown id at the end of this test
    // is refused.
    a.fake.setPedido(QStringLiteral("o-9"), testsupport::ifood::pedido({QStringLiteral("o-9"), QStringLiteral("77")}));
    // The server calls the fields "cancelCodeId" and "description". The client exposes them as
    // `cancellationCode` and `details`, and sends the code back under the key "cancellationCode".
    a.fake.setMotivos(QStringLiteral("o-9"), QJsonArray{QJsonObject{{QStringLiteral("cancelCodeId"), QStringLiteral("501")},
                                                                    {QStringLiteral("description"), QStringLiteral("Sem produto")}}});
    a.cliente.Confirma(QStringLiteral("o-9"));
    a.cliente.Despacha(QStringLiteral("o-9"));
    a.cliente.ProntoRetirada(QStringLiteral("o-9"));
    const auto motivos = a.cliente.MotivosCancelamento(QStringLiteral("o-9"));
    ASSERT_EQ(motivos.size(), 1);
    EXPECT_EQ(motivos[0].cancellationCode, QStringLiteral("501"));
    // The code sent is the one just read from the order's own list of reasons, which is the
    // sequence a caller has to follow.
    a.cliente.SolicitaCancelamento(QStringLiteral("o-9"), motivos[0].cancellationCode, motivos[0].details);
    const auto c = a.fake.chamadas("POST", QStringLiteral("/order/v1.0/orders/o-9/requestCancellation"));
    ASSERT_EQ(c.size(), 1);
    EXPECT_EQ(QJsonDocument::fromJson(c[0].corpo).object().value(QStringLiteral("cancellationCode")).toString(),
              QStringLiteral("501"));
    for (const char *acao : {"confirm", "dispatch", "readyToPickup"})
        EXPECT_EQ(a.fake.chamadas("POST", QStringLiteral("/order/v1.0/orders/o-9/") + QLatin1String(acao)).size(), 1) << acao;
    // Nothing has been acknowledged, so one poll returns the events of every action in order: CFM,
    // DSP and RTP for the three plain actions, then CAR and CAN after the cancellation request.
    QStringList codigos;
    for (const auto &e : a.cliente.Polling(QString::fromLatin1(FakeIFood::kMerchant)))
        codigos << e.code;
    EXPECT_EQ(codigos, (QStringList{"CFM", "DSP", "RTP", "CAR", "CAN"}));
    EXPECT_THROW(a.cliente.Confirma(QStringLiteral("desconhecido")), ErroIFood);
}

TEST(ClienteIFood, PauseEndsMinutesAfterNowAndIsDeleted)
{
    Ambiente a;
    a.autoriza();
    const QDateTime agora = QDateTime::fromString(QStringLiteral("2026-12-18T15:00:00Z"), Qt::ISODate);
    // The clock is fixed so that the pause's start and end can be compared exactly: 15:00Z plus 45
    // minutes, or 2700 seconds, ends at 15:45Z.
    a.cliente.relogio = [agora] { return agora; };
    const platform::PausaIFood p = a.cliente.InserePausa(QString::fromLatin1(FakeIFood::kMerchant), QStringLiteral("Falta gás"), 45);
    EXPECT_EQ(p.start, agora.toLocalTime());
    EXPECT_EQ(p.end, agora.addSecs(45 * 60).toLocalTime());
    ASSERT_EQ(a.cliente.ListaPausas(QString::fromLatin1(FakeIFood::kMerchant)).size(), 1);
    // Deletion uses the id that InserePausa returned, so the returned pause must carry the same id
    // as the stored one.
    a.cliente.ExcluiPausa(QString::fromLatin1(FakeIFood::kMerchant), p.id);
    EXPECT_TRUE(a.cliente.ListaPausas(QString::fromLatin1(FakeIFood::kMerchant)).isEmpty());
}

TEST(ClienteIFood, OrderAnswerMapsOntoTheScreenRows)
{
    // The options build one order that touches each group of rows: takeout, cash with change, and
    // a benefit shared between two sponsors.
    testsupport::ifood::OpcoesPedido o;
    o.id = QStringLiteral("o-1");
    o.displayId = QStringLiteral("A12");
    o.tipo = QStringLiteral("TAKEOUT");
    o.dinheiroComTroco = true;
    o.beneficio = true;
    const platform::PedidoIFood p = platform::lePedidoIFood(testsupport::ifood::pedido(o));
    EXPECT_EQ(p.shortReference, QStringLiteral("A12"));
    EXPECT_EQ(p.type, QStringLiteral("TAKEOUT_TYPE"));
    EXPECT_EQ(p.customerPhoneLocalizer, QStringLiteral("55443322"));
    ASSERT_EQ(p.itens.size(), 2);
    EXPECT_EQ(p.itens[0].idItem, 1);
    // The product number comes from an external code that is a number. A textual code gives 0 and
    // does not refuse the order.
    EXPECT_EQ(p.itens[0].idProduto(), 42);
    EXPECT_EQ(p.itens[1].idProduto(), 0); // "REF-LATA"
    EXPECT_EQ(p.itens[0].addition.toString(), QStringLiteral("5.00"));
    ASSERT_EQ(p.subItens.size(), 2);
    // Sub-items are a flat list tied to their item only through `idItem`, so both options of the
    // first item carry 1.
    EXPECT_EQ(p.subItens[0].idItem, 1);
    EXPECT_EQ(p.subItens[1].idItem, 1); // the parent item's index, not the option's
    EXPECT_EQ(p.subItens[0].totalprice.toString(), QStringLiteral("3.00"));
    ASSERT_EQ(p.pagamentos.size(), 1);
    EXPECT_EQ(p.pagamentos[0].issuer, QStringLiteral("DINHEIRO"));
    EXPECT_EQ(p.pagamentos[0].value.toString(), QStringLiteral("46.50"));
    // `changeFor` is the note the customer pays with, and `changeValue` is worked out from it:
    // 100.00 - 46.50 = 53.50.
    EXPECT_EQ(p.pagamentos[0].changeFor.toString(), QStringLiteral("100.00"));
    EXPECT_EQ(p.pagamentos[0].changeValue.toString(), QStringLiteral("53.50"));
    ASSERT_EQ(p.beneficios.size(), 1);
    // The benefit's shares are split by sponsor into two amounts, 4.00 from iFood and 2.00 from
    // the merchant.
    EXPECT_EQ(p.beneficios[0].valueIFood.toString(), QStringLiteral("4.00"));
    EXPECT_EQ(p.beneficios[0].valueMerchant.toString(), QStringLiteral("2.00"));
    EXPECT_EQ(p.beneficios[0].sponsorship, QStringLiteral("IFOOD"));
    EXPECT_THROW(platform::lePedidoIFood(QJsonObject{}), ErroIFood);
}

// Amounts and counts that do not fit, or sums and products of them that would overflow, refuse the order with a
// message naming the order and the field; nothing wraps into another value.
TEST(ClienteIFood, AnOrderWithAnAmountOrCountPastTheRangeIsRefusedNamingTheField)
{
    using testsupport::ifood::altera;
    testsupport::ifood::OpcoesPedido o;
    o.id = QStringLiteral("o-1");
    o.displayId = QStringLiteral("A12");
    o.dinheiroComTroco = true;
    o.beneficio = true;
    const QJsonObject base = testsupport::ifood::pedido(o);
    // The unchanged order must read. Each refusal below is then due only to the change its case
    // makes.
    ASSERT_NO_THROW(platform::lePedidoIFood(base));
    // The value is below 2^53, so the JSON double holds it exactly and no rounding blurs the
    // limit. Twice it is 1.8e19 ten-thousandths, past the 9.22e18 of a signed 64-bit integer.
    const double novecentosTrilhoes = 900000000000000.0; // fits (9e18 ten-thousandths); two of them do not
    const QJsonObject patrocinioIFood{{QStringLiteral("name"), QStringLiteral("IFOOD")}, {QStringLiteral("value"), novecentosTrilhoes}};

    // `campo` begins inside the quoted field name and runs on past the closing quote, which is why
    // an escaped quote stands in the middle of each text.
    struct Caso {
        const char *nome;
        QJsonObject pedido;
        const char *campo; // what the message names after the order
    };
    // In the first five cases each value fits and only the result does not. An item without an
    // index takes the one after 2147483647; 5e11 x 2e6 is 1e18, or 1e22 ten-thousandths; the
    // change is 9e14 - (-9e14); the last two add 9e14 twice, so the second entry is named. In the
    // others a single field is at fault: 922337203685478 is just above the largest amount,
    // 922337203685477.5807, and 3e9 is above 2147483647.
    const Caso casos[] = {
        {"the item after the largest index",
         altera(altera(base, "items/0/index", 2147483647), "items/1/index", QJsonValue::Undefined), "items[1].index\" passa"},
        {"option price times quantity",
         altera(altera(altera(base, "items/0/options/0/price", QJsonValue::Undefined), "items/0/options/0/unitPrice", 500000000000.0),
                "items/0/options/0/quantity", 2000000),
         "items[0].options[0].unitPrice\" vezes \"quantity\" passa"},
        {"change for less the value",
         altera(altera(base, "payments/methods/0/value", -novecentosTrilhoes), "payments/methods/0/cash/changeFor", novecentosTrilhoes),
         "payments.methods[0].cash.changeFor\" menos \"value\" passa"},
        {"a sponsor's shares",
         altera(base, "benefits/0/sponsorshipValues", QJsonArray{patrocinioIFood, patrocinioIFood}),
         "benefits[0].sponsorshipValues[1].value\" somado aos anteriores passa"},
        {"the benefits' values",
         altera(altera(base, "benefits/0/value", novecentosTrilhoes), "benefits/1/value", novecentosTrilhoes),
         "benefits[1].value\" somado aos anteriores passa"},
        {"money text of fifteen digits",
         altera(base, "items/0/unitPrice", QStringLiteral("922337203685478")), "items[0].unitPrice\" traz \"922337203685478\""},
        {"a number past what money holds", altera(base, "total/orderAmount", 1e300), "total.orderAmount\" traz 1"},
        {"money text that is no number", altera(base, "total/subTotal", QStringLiteral("12,3,4")), "total.subTotal\" traz \"12,3,4\""},
        {"a quantity past an int", altera(base, "items/1/quantity", 3e9), "items[1].quantity\" traz 3000000000"},
        {"a quantity in words", altera(base, "items/0/quantity", QStringLiteral("dois")), "items[0].quantity\" traz \"dois\""},
        {"a broken index", altera(base, "items/0/index", 1.5), "items[0].index\" traz 1.5"},
    };
    for (const Caso &c : casos) {
        try {
            platform::lePedidoIFood(c.pedido);
            ADD_FAILURE() << c.nome << ": read";
        } catch (const ErroIFood &e) {
            // The order is named by its display id, A12, and not by the id "o-1". Only the start
            // of the message is compared, so how a value such as 1e300 is written out in full
            // stays open.
            const QString esperado = QStringLiteral("Pedido do iFood A12 não importado: o campo \"") + QString::fromUtf8(c.campo);
            EXPECT_TRUE(e.mensagem().startsWith(esperado)) << c.nome << ": " << e.mensagem().toStdString();
        }
    }
    // At the edge: the largest index with nothing after it, and a product that just fits.
    const platform::PedidoIFood p = platform::lePedidoIFood(
        altera(altera(altera(base, "items/1/index", 2147483647), "items/0/options/0/price", QJsonValue::Undefined),
               "items/0/options/0/unitPrice", 4000000.0));
    // The largest index is accepted on the last item because no later item needs the number after
    // it.
    EXPECT_EQ(p.itens[1].idItem, 2147483647);
    // The cast comes first because 4000000 x 2 x 10000 is 80000000000, which would overflow a
    // 32-bit int. The option's "price" was removed from the order so that the total has to come
    // from this product.
    EXPECT_EQ(p.subItens[0].totalprice.raw(), int64_t(4000000) * 2 * 10000); // unitPrice x quantity 2
    EXPECT_EQ(p.valorDescontos.raw(), int64_t(6) * 10000);
}
