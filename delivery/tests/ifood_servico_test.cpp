// The iFood service against the loopback API and the real database: polling, storing and importing orders,
// acknowledgements, the notice and the bell, a failed import retried, acceptance, actions and authorisation.
#include "core/DmPrincipal.h"
#include "delivery/tests/ifood_apoio.h"
#include "testsupport/forms_apoio.h"

#include <QFile>
#include <QJsonArray>
#include <QSettings>

using namespace ifood;
using apoio::linhas;
using testsupport::ifood::OpcoesPedido;

namespace {

// Adds to the common fixture one set of orders that covers the delivery kinds.
class Servico : public Fixture {
protected:
    // A delivery with cash and change and a shared benefit (placed, then confirmed elsewhere), a scheduled
    // delivery for tomorrow, a takeout and a table order.
    void quatroPedidos()
    {
        OpcoesPedido d = opcoes("o-del", "101", "DELIVERY");
        // The cash and the benefit make this the order whose totals, change and coupon are worked
        // out in the poll test.
        d.dinheiroComTroco = true;
        d.beneficio = true;
        novoPedido(d, QStringLiteral("e1"), momento(14, 10));
        // A second event for an order already on the fake, in the same poll as its placement. It
        // takes o-del out of the waiting orders, which leaves three of the four.
        fake.adicionaEvento(QStringLiteral("e2"), QStringLiteral("CFM"), QStringLiteral("o-del"), iso(momento(14, 12)));
        OpcoesPedido s = opcoes("o-agd", "102", "DELIVERY");
        // opcoes() has already set a delivery time of 14:40 today. For a scheduled order the start
        // of the agreed window counts instead, so the stored row shows 2026-12-19 19:30.
        s.timing = QStringLiteral("SCHEDULED");
        s.agendadoInicio = iso(momento(19, 30, 1));
        novoPedido(s, QStringLiteral("e3"), momento(14, 20));
        novoPedido(opcoes("o-ret", "A103", "TAKEOUT"), QStringLiteral("e4"), momento(14, 30));
        OpcoesPedido m = opcoes("o-mesa", "104", "INDOOR");
        m.mesa = QStringLiteral("12");
        // An indoor order takes its time from this field: 14:55 in the stored row.
        m.indoorDateTime = iso(momento(14, 55));
        novoPedido(m, QStringLiteral("e5"), momento(14, 40));
    }
};

} // namespace

// One cycle over the four orders and five events, checked table by table. Each query has an
// explicit order where it returns several rows, because linhas() joins them into one string.
TEST_F(Servico, OnePollFillsTheTablesRowByRowAndAcknowledgesOnlyWhatIsNotANewOrder)
{
    quatroPedidos();
    ciclo();
    // The date and hour of an event are those of the service's clock, 15:00, not the 14:10 to
    // 14:40 at which the orders were created.
    EXPECT_EQ(linhas(QStringLiteral("select id, correlation_id, status_code, ref_pedido, tip_entrega, data_ped, hora_ped "
                                    "from ifood_ped_evento order by id")),
              QStringLiteral("e1|o-del|PLC|101|DELIVERY_TYPE|2026-12-18|15:00:00;"
                             "e2|o-del|CFM|101|DELIVERY_TYPE|2026-12-18|15:00:00;"
                             "e3|o-agd|PLC|102|DELIVERY_TYPE|2026-12-18|15:00:00;"
                             "e4|o-ret|PLC|A103|TAKEOUT_TYPE|2026-12-18|15:00:00;"
                             "e5|o-mesa|PLC|104|INDOOR_TYPE|2026-12-18|15:00:00"));
    // One status row per event, so o-del has two. The space at the end of the text is part of the
    // expected value.
    EXPECT_EQ(linhas(QStringLiteral("select codigo, nome, desc_evento from ifood_ped_status order by codigo, nome")),
              QStringLiteral("o-agd|PLC|Pedido Listado no sistema ;o-del|CFM|Pedido Listado no sistema ;"
                             "o-del|PLC|Pedido Listado no sistema ;o-mesa|PLC|Pedido Listado no sistema ;"
                             "o-ret|PLC|Pedido Listado no sistema "));
    // The amounts of o-del show the sums: products 52.50 plus delivery 5.00 less discount 6.00
    // give 51.50, and 100.00 in cash leaves 48.50 of change. Without a benefit the discount column
    // is null, shown here as "-". The takeout's reference A103 leaves orderid empty, while its
    // event row keeps it.
    EXPECT_EQ(linhas(QStringLiteral(
                  "select id_ifood, orderid, tipo_ped, tip_delivery, tip_entrega, data_agendada, hora_agendada, "
                  "coalesce(observations, '-'), coalesce(indor_mesa, '-'), datadia, status, valor_produtos, delivere, "
                  "total_pedido, coalesce(valor_desc::text, '-'), valor_rec, valor_troco, localizador "
                  "from pedidos_ifood order by id_ifood")),
              QStringLiteral(
                  "o-agd|102|DELIVERY_TYPE|E|N|2026-12-19|19:30:00|-|-|2026-12-18|0|52.5000|5.0000|57.5000|-|0.0000|0.0000|55443322;"
                  "o-del|101|DELIVERY_TYPE|I|N|2026-12-18|14:40:00|-|-|2026-12-18|0|52.5000|5.0000|51.5000|6.0000|100.0000|48.5000|55443322;"
                  "o-mesa|104|INDOOR_TYPE|I|S|2026-12-18|14:55:00|Pedido na Mesa|12|2026-12-18|0|52.5000|0.0000|52.5000|-|0.0000|0.0000|55443322;"
                  "o-ret||TAKEOUT_TYPE|I|S|2026-12-18|15:00:00|-|-|2026-12-18|0|52.5000|0.0000|52.5000|-|0.0000|0.0000|55443322"));
    EXPECT_EQ(linhas(QStringLiteral("select cliente, rua, numero, cep, cidade, bairro, referencia, telefone, "
                                    "customerdocumentnumber, info_extra from pedidos_ifood where id_ifood = 'o-del'")),
              QStringLiteral("Ana Souza|Rua das Flores|100|01001000|São Paulo|Centro|Apto 3|0800 123 4567|12345678909|Sem cebola"));
    // The item total includes its extras: 2 x 20.00 + 5.00 = 45.00. The second item has no extras,
    // and its product id is stored as 0.
    EXPECT_EQ(linhas(QStringLiteral("select iditem, descricao, quantidade, valorunitario, total, adicional, observations, "
                                    "idproduto from pedidos_itens_ifood where id_ifood = 'o-del' order by iditem")),
              QStringLiteral("1|X-Burger|2|20.0000|45.0000|5.0000|Bem passado|42;2|Refrigerante|1|7.5000|7.5000|0.0000||0"));
    // Both extras carry iditem 1, which ties them to the X-Burger, so the description gives the
    // order. Their totals, 2 x 1.50 and 1 x 2.00, make up the 5.00 in the item's adicional.
    EXPECT_EQ(linhas(QStringLiteral("select iditem, descricao, quantidade, valorunitario, total from pedidos_subitens_ifood "
                                    "where id_ifood = 'o-del' order by descricao")),
              QStringLiteral("1|Bacon extra|2|1.5000|3.0000;1|Queijo|1|2.0000|2.0000"));
    // Rows follow the order ids: o-agd, o-del, o-mesa, o-ret. The cash payment is the one not
    // prepaid, and it carries the amount handed over and the change; the card rows have zeros
    // there.
    EXPECT_EQ(linhas(QStringLiteral("select name, code, valor, prepaid, issuer, valorpago, troco, tipo_pagto from "
                                    "pagamento_ifood order by id_ifood")),
              QStringLiteral("CREDIT|CREDIT|57.5000|t|VISA|0.0000|0.0000|ONLINE;"
                             "CASH|CASH|51.5000|f|DINHEIRO|100.0000|48.5000|OFFLINE;"
                             "CREDIT|CREDIT|52.5000|t|VISA|0.0000|0.0000|ONLINE;"
                             "CREDIT|CREDIT|52.5000|t|VISA|0.0000|0.0000|ONLINE"));
    // The discount of 6.00 is split by sponsor, 4.00 from iFood and 2.00 from the merchant. codigo
    // holds the displayed reference 101, and id_food the platform's order id.
    EXPECT_EQ(linhas(QStringLiteral("select codigo, seq, target_desc, valor_desc, valor_ifood, valor_merchant, target_id_item, "
                                    "resp_cupom, id_food from ifood_cupom")),
              QStringLiteral("101|1|CART|6.00|4.00|2.00|cupom-9|IFOOD|o-del"));
    // The confirmed order's later event is its current code.
    EXPECT_EQ(linhas(QStringLiteral("select correlation_id, status_code from vw_ifood_events order by correlation_id")),
              QStringLiteral("o-agd|PLC;o-del|CFM;o-mesa|PLC;o-ret|PLC"));
    // Placement events stay unacknowledged after the import, even e1, whose order is already
    // confirmed. They come back in later polls until the order is accepted.
    EXPECT_EQ(fake.reconhecidos(), QStringList{QStringLiteral("e2")});
    // Three and not four: the count is taken after the whole batch, when o-del is already
    // confirmed.
    EXPECT_EQ(avisos.avisos, QStringList{QStringLiteral("Chegou novo pedido | Possui 3 pedidos para confirmar!")});
    QStringList sons = avisos.sons;
    // Sorted because the order of the sounds is not part of the check: one Alarm07 and three
    // telefonetocando1.
    sons.sort();
    EXPECT_EQ(sons, (QStringList{"Alarm07.wav", "telefonetocando1.wav", "telefonetocando1.wav", "telefonetocando1.wav"}));
    EXPECT_TRUE(dialogos.shown().isEmpty());
}

// A placement event returns in every poll until it is acknowledged, so storing it has to be
// idempotent.
TEST_F(Servico, ARepeatedEventStoresAndImportsNothing)
{
    novoPedido(opcoes("o-1", "201", "DELIVERY"), QStringLiteral("e1"), momento(14, 0));
    ciclo();
    // The count is taken after the first cycle instead of assumed, so the check is that the second
    // poll fetches the order no further time.
    const int pedidos = fake.chamadas("GET", QStringLiteral("/order/v1.0/orders/o-1")).size();
    ciclo(); // the unacknowledged new order comes again
    EXPECT_EQ(fake.chamadas("GET", QStringLiteral("/order/v1.0/orders/o-1")).size(), pedidos);
    EXPECT_EQ(linhas(QStringLiteral("select count(*) from ifood_ped_evento")), QStringLiteral("1"));
    EXPECT_EQ(linhas(QStringLiteral("select count(*) from pedidos_ifood")), QStringLiteral("1"));
    // One order brings two items; a second import would show four.
    EXPECT_EQ(linhas(QStringLiteral("select count(*) from pedidos_itens_ifood")), QStringLiteral("2"));
    EXPECT_TRUE(fake.reconhecidos().isEmpty());
}

// The bell depends on what is still waiting at the end of the poll, not on a placement having
// arrived. Both events come together here, so the order is never seen as waiting.
TEST_F(Servico, NoWaitingOrderNoNoticeAndNoBell)
{
    novoPedido(opcoes("o-1", "201", "DELIVERY"), QStringLiteral("e1"), momento(14, 0));
    fake.adicionaEvento(QStringLiteral("e2"), QStringLiteral("CFM"), QStringLiteral("o-1"), iso(momento(14, 5)));
    ciclo();
    EXPECT_TRUE(avisos.avisos.isEmpty());
    EXPECT_TRUE(avisos.sons.isEmpty());
}

// A failed import leaves neither the event nor the order and does not acknowledge: the next poll imports it.
TEST_F(Servico, FailedImportIsRolledBackAndRetriedByTheNextPoll)
{
    // The trigger stops the order's insert alone. The event and status tables would accept their
    // rows, so their zero counts below prove that the whole import was rolled back.
    falhaEm(QStringLiteral("pedidos_ifood"), QStringLiteral("insert"));
    novoPedido(opcoes("o-1", "201", "DELIVERY"), QStringLiteral("e1"), momento(14, 0));
    fake.adicionaEvento(QStringLiteral("e2"), QStringLiteral("CFM"), QStringLiteral("o-1"), iso(momento(14, 5)));
    ciclo();
    EXPECT_EQ(linhas(QStringLiteral("select count(*) from ifood_ped_evento")), QStringLiteral("0"));
    EXPECT_EQ(linhas(QStringLiteral("select count(*) from ifood_ped_status")), QStringLiteral("0"));
    EXPECT_EQ(linhas(QStringLiteral("select count(*) from pedidos_ifood")), QStringLiteral("0"));
    // An acknowledged event would not be delivered again, and the order would be lost; e2 is held
    // back for that reason too.
    EXPECT_TRUE(fake.reconhecidos().isEmpty());
    const QStringList m = apoio::mensagens(dialogos);
    // Both events fail, because e2 finds no stored order and tries the import as well: 2 events x
    // 2 messages. The ASSERT also protects the indexes below.
    ASSERT_EQ(m.size(), 4); // each event: the error's text, then the program's sentence
    EXPECT_TRUE(m[0].contains(QStringLiteral("falha de teste"))) << m[0].toStdString();
    EXPECT_EQ(m[1], QStringLiteral("Não foi Possível Integrar Pedido"));
    EXPECT_EQ(dialogos.shown()[1].title, QStringLiteral("Vantora"));

    // From here inserts pass again. Nothing else is reset, so the next cycle has to succeed with
    // what the first one left behind.
    db().execRaw(QStringLiteral("drop trigger tg_falha_ifood on pedidos_ifood"));
    ciclo();
    // Both events were delivered again. With the order stored once, e2 can now be acknowledged,
    // while e1 waits for acceptance.
    EXPECT_EQ(linhas(QStringLiteral("select id from ifood_ped_evento order by id")), QStringLiteral("e1;e2"));
    EXPECT_EQ(linhas(QStringLiteral("select count(*) from pedidos_ifood")), QStringLiteral("1"));
    EXPECT_EQ(fake.reconhecidos(), QStringList{QStringLiteral("e2")});
}

// An order whose sums overflow, and one with an amount past what its copy's columns hold, are refused with a
// message naming the order and the field before anything is written; the sound order of the same poll is imported.
TEST_F(Servico, AnOrderWithAmountsPastTheRangeIsRefusedWithItsFieldAndNothingIsStored)
{
    using testsupport::ifood::altera;
    // One such amount is accepted; two of them add up to 1,800,000,000,000,000, past the limit.
    // The expected message therefore blames the second entry, index 1, where the running sum
    // overflows.
    const QJsonObject patrocinio{{QStringLiteral("name"), QStringLiteral("MERCHANT")},
                                 {QStringLiteral("value"), 900000000000000.0}};
    OpcoesPedido estouro = opcoes("o-estouro", "301", "DELIVERY");
    estouro.beneficio = true;
    // novoPedido() would put the unaltered order on the fake, so the creation time, the order and
    // the event are set by hand for the two altered orders.
    estouro.createdAt = iso(momento(14, 0));
    fake.setPedido(QStringLiteral("o-estouro"), altera(testsupport::ifood::pedido(estouro), "benefits/0/sponsorshipValues",
                                                       QJsonArray{patrocinio, patrocinio}));
    fake.adicionaEvento(QStringLiteral("e1"), QStringLiteral("PLC"), QStringLiteral("o-estouro"), iso(momento(14, 0)));
    OpcoesPedido caro = opcoes("o-caro", "302", "DELIVERY");
    caro.createdAt = iso(momento(14, 5));
    // Path indexes start at zero, so this is the second item. 1,000,000 is just above the
    // 999,999.9999 that the stored copy can hold.
    fake.setPedido(QStringLiteral("o-caro"), altera(testsupport::ifood::pedido(caro), "items/1/unitPrice", 1000000.0));
    fake.adicionaEvento(QStringLiteral("e2"), QStringLiteral("PLC"), QStringLiteral("o-caro"), iso(momento(14, 5)));
    novoPedido(opcoes("o-bom", "303", "DELIVERY"), QStringLiteral("e3"), momento(14, 10));
    ciclo();

    // Comparing the whole list also proves that o-bom raised no message. Each refused order gives
    // two: the reason with its reference and field, then the general sentence.
    EXPECT_EQ(apoio::mensagens(dialogos),
              (QStringList{QStringLiteral("Pedido do iFood 301 não importado: o campo \"benefits[0].sponsorshipValues[1].value\" "
                                          "somado aos anteriores passa do maior valor que o sistema guarda."),
                           QStringLiteral("Não foi Possível Integrar Pedido"),
                           QStringLiteral("Pedido do iFood 302 não importado: o campo \"items[1].unitPrice\" traz 1.000.000,00, "
                                          "acima do maior valor que o pedido guardado comporta (999.999,9999)."),
                           QStringLiteral("Não foi Possível Integrar Pedido")}));
    // The refused events are not stored either, so a later poll would try them again.
    EXPECT_EQ(linhas(QStringLiteral("select id from ifood_ped_evento order by id")), QStringLiteral("e3"));
    EXPECT_EQ(linhas(QStringLiteral("select id_ifood from pedidos_ifood")), QStringLiteral("o-bom"));
    EXPECT_EQ(linhas(QStringLiteral("select distinct id_ifood from pedidos_itens_ifood")), QStringLiteral("o-bom"));
    // o-estouro is the order with a benefit, so a coupon row here would mean that part of it had
    // been written before the refusal.
    EXPECT_EQ(linhas(QStringLiteral("select count(*) from ifood_cupom")), QStringLiteral("0"));
    // Empty for two reasons: e1 and e2 failed, and e3 is a placement that nobody has accepted yet.
    EXPECT_TRUE(fake.reconhecidos().isEmpty());
}

// Accepting goes over an order that the poll has already imported, so it must replace or keep the
// rows, not add to them.
TEST_F(Servico, AcceptingAnImportedOrderLeavesOneCopyInEveryTableAndConfirmsIt)
{
    OpcoesPedido d = opcoes("o-del", "101", "DELIVERY");
    d.dinheiroComTroco = true;
    d.beneficio = true;
    novoPedido(d, QStringLiteral("e1"), momento(14, 10));
    ciclo();
    servico.aceita(QStringLiteral("o-del"));
    // The repeated call stands for a second click: the tables must still hold one copy, although
    // the confirmation goes out both times.
    servico.aceita(QStringLiteral("o-del"));
    for (const char *t : {"pedidos_ifood", "pagamento_ifood"})
        EXPECT_EQ(linhas(QStringLiteral("select count(*) from %1").arg(QLatin1String(t))), QStringLiteral("1")) << t;
    EXPECT_EQ(linhas(QStringLiteral("select count(*) from ifood_cupom")), QStringLiteral("1"));
    EXPECT_EQ(linhas(QStringLiteral("select count(*) from pedidos_itens_ifood")), QStringLiteral("2"));
    EXPECT_EQ(linhas(QStringLiteral("select count(*) from pedidos_subitens_ifood")), QStringLiteral("2"));
    // Both columns come from the order's creation at 14:10, not from the clock at 15:00.
    EXPECT_EQ(linhas(QStringLiteral("select datadia, data from pedidos_ifood")), QStringLiteral("2026-12-18|2026-12-18 14:10:00"));
    EXPECT_EQ(fake.chamadas("POST", QStringLiteral("/order/v1.0/orders/o-del/confirm")).size(), 2);
    // Acceptance is what acknowledges the placement event, which the poll had left pending. The
    // check looks at the first entry because later ones may follow.
    EXPECT_EQ(fake.reconhecidos().first(), QStringLiteral("e1"));
}

// Without the order's event in the latest poll, the confirmation goes by the order id alone.
TEST_F(Servico, ConfirmationWithoutItsEventInThePollConfirmsByOrderId)
{
    novoPedido(opcoes("o-1", "201", "DELIVERY"), QStringLiteral("e1"), momento(14, 0));
    // A second order makes the check meaningful: with e1 around as well, acknowledging the wrong
    // event would show.
    novoPedido(opcoes("o-2", "202", "DELIVERY"), QStringLiteral("e2"), momento(14, 1));
    ciclo();
    // The script answers the polling address alone with 204, no events. Returning nullopt leaves
    // other requests to the fake's usual answers.
    fake.setRoteiro([](const testsupport::ChamadaIFood &c) -> std::optional<testsupport::FakeHttpResponse> {
        if (c.caminho.endsWith(QLatin1String("events:polling")))
            return testsupport::FakeHttpResponse::text(204, {});
        return std::nullopt;
    });
    // This empty poll replaces the latest one, so the service no longer has the event of o-2 at
    // hand when it confirms.
    ciclo();
    fake.setRoteiro({});
    servico.confirma(QStringLiteral("o-2"));
    EXPECT_EQ(fake.chamadas("POST", QStringLiteral("/order/v1.0/orders/o-2/confirm")).size(), 1);
    EXPECT_TRUE(fake.reconhecidos().isEmpty()); // e1 of the other order is not acknowledged in its place
}

// Takes one order through dispatch, ready, delivered and cancelled, and checks the local status,
// the request sent and the event that comes back.
TEST_F(Servico, ActionsReachThePlatformWaitAndPollAgain)
{
    novoPedido(opcoes("o-1", "201", "DELIVERY"), QStringLiteral("e1"), momento(14, 0));
    ciclo();
    // Moves the clock, so the delivery time written by the dispatch (15:20) differs from that of
    // the import (15:00).
    agora = momento(15, 20);
    servico.despacha(QStringLiteral("o-1"));
    EXPECT_EQ(linhas(QStringLiteral("select status, dataentrega from pedidos_ifood")), QStringLiteral("1|2026-12-18 15:20:00"));
    EXPECT_EQ(fake.chamadas("POST", QStringLiteral("/order/v1.0/orders/o-1/dispatch")).size(), 1);
    // The service asks for 5 seconds before polling again; the fixture's espera notes the value,
    // so the test does not sleep.
    EXPECT_EQ(esperas, QList<int>{5000});
    // The platform's follow-up event was polled and stored.
    EXPECT_EQ(linhas(QStringLiteral("select status_code from vw_ifood_events")), QStringLiteral("DSP"));
    servico.prontoRetirada(QStringLiteral("o-1"));
    EXPECT_EQ(linhas(QStringLiteral("select status from pedidos_ifood")), QStringLiteral("2"));
    servico.confirmaEntrega(QStringLiteral("o-1"));
    EXPECT_EQ(linhas(QStringLiteral("select status from pedidos_ifood")), QStringLiteral("3"));
    // The reasons are read from the platform for this order. cancelCodeId ends up in
    // cancellationCode and description in details, and both are handed back to cancela().
    fake.setMotivos(QStringLiteral("o-1"), QJsonArray{QJsonObject{{QStringLiteral("cancelCodeId"), QStringLiteral("506")},
                                                                  {QStringLiteral("description"), QStringLiteral("Loja fechada")}}});
    const auto motivos = servico.motivosCancelamento(QStringLiteral("o-1"));
    // Guards motivos[0] on the next line.
    ASSERT_EQ(motivos.size(), 1);
    servico.cancela(QStringLiteral("o-1"), motivos[0].cancellationCode, motivos[0].details);
    const auto c = fake.chamadas("POST", QStringLiteral("/order/v1.0/orders/o-1/requestCancellation"));
    ASSERT_EQ(c.size(), 1);
    // The code travels as a JSON string, in quotes, and in compact form without spaces.
    EXPECT_TRUE(c[0].corpo.contains("\"cancellationCode\":\"506\""));
    // Three waits in all for the calls since the first poll, so not every one of them waits.
    EXPECT_EQ(esperas.size(), 3);
    EXPECT_EQ(linhas(QStringLiteral("select status_code from vw_ifood_events")), QStringLiteral("CAN"));
}

// The settings buttons: the user-code step shows the address and code; the authorisation keeps the refresh
// token protected in auth.ini, and after the platform expires the access token the stored one renews it.
TEST_F(Servico, AuthorisationStoresTheRefreshTokenProtectedAndRefreshesAfterExpiry)
{
    // A separate service, because SetUp() has already authorised servico with a token kept in
    // memory. This one stores it through TDmPrincipal, in auth.ini.
    delivery::ServicoIFood s;
    platform::ConfiguracaoIFood cfg;
    cfg.enderecoBase = fake.enderecoBase();
    cfg.tls = fake.tlsCliente();
    s.configura(cfg, testsupport::TestDatabase::instance().params(), &avisos);
    s.cliente().refreshTokenGet = [] { return core::TDmPrincipal::IFoodRefreshTokenGet(); };
    s.cliente().refreshTokenSave = [](const QString &t) { core::TDmPrincipal::IFoodRefreshTokenSave(t); };
    // The steps go through the interface that the settings screen uses, not through the service's
    // own methods.
    settings_print::AutorizacaoIFood &botoes = s;
    botoes.verificacao(QString::fromLatin1(FakeIFood::kClientId), QString::fromLatin1(FakeIFood::kClientSecret));
    // Only the first step opens a dialog; it has to show the code that the user types on the
    // platform.
    ASSERT_EQ(dialogos.shown().size(), 1);
    EXPECT_TRUE(dialogos.shown()[0].text.contains(QString::fromLatin1(FakeIFood::kUserCode)));
    botoes.autorizacao(QString::fromLatin1(FakeIFood::kClientId), QString::fromLatin1(FakeIFood::kClientSecret),
                       QString::fromLatin1(FakeIFood::kCodigoAutorizacao));
    // Reads the file again at each call, so the checks before and after the renewal see its
    // current content. A file that cannot be opened gives an empty string.
    const auto arquivoAuth = [this] {
        QFile f(pasta.caminho() + QStringLiteral("/auth.ini"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    const QString primeiro = fake.ultimoRefreshToken();
    // Reading it back gives the original token, so the stored form can be reversed by the program.
    EXPECT_EQ(core::TDmPrincipal::IFoodRefreshTokenGet(), primeiro);
    // Needed before the next check: an empty or absent file would also "not contain" the token.
    EXPECT_FALSE(arquivoAuth().isEmpty());
    EXPECT_FALSE(arquivoAuth().contains(primeiro));
    EXPECT_TRUE(arquivoAuth().contains(QStringLiteral("enc:v1:")));

    // From here the access token is refused, so abre() can reach the platform only by renewing it
    // with the stored refresh token.
    fake.expiraTokens();
    s.abre();
    // No merchant was set on this service; a filled id shows that abre() got an answer from the
    // platform after the renewal.
    EXPECT_EQ(s.merchantId(), QString::fromLatin1(FakeIFood::kMerchant));
    // The renewal also replaces the refresh token. The new one must take the place of the old in
    // the file, again in protected form, or the following renewal would start from a stale token.
    EXPECT_NE(fake.ultimoRefreshToken(), primeiro);
    EXPECT_EQ(core::TDmPrincipal::IFoodRefreshTokenGet(), fake.ultimoRefreshToken());
    EXPECT_FALSE(arquivoAuth().contains(fake.ultimoRefreshToken()));
}

TEST_F(Servico, StoreButtonSwitchesPollingEveryThirtySecondsAndPollsAtOnce)
{
    EXPECT_FALSE(servico.lojaAberta());
    servico.alternaLoja();
    EXPECT_TRUE(servico.lojaAberta());
    // 30000 ms between polls. The test does not wait for the timer, so the single request below is
    // the immediate one made on opening.
    EXPECT_EQ(servico.timerPolling().interval(), 30000);
    EXPECT_EQ(fake.chamadas("GET", QStringLiteral("/events/v1.0/events:polling")).size(), 1);
    servico.alternaLoja();
    EXPECT_FALSE(servico.lojaAberta());
    // Still one request: closing the store stops the polling and sends no last poll.
    EXPECT_EQ(fake.chamadas("GET", QStringLiteral("/events/v1.0/events:polling")).size(), 1);
}
