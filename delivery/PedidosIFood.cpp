/*
 * Keeps the local copy of iFood orders and the log of their polled events, and turns stored codes
 * into screen texts, colours and refusals. A polled event goes through gravaEventoIFood, which
 * logs it and imports the order if it is not stored yet; an acceptance goes through
 * substituiPedidoIFood, which deletes the copy and writes it again. Both paths end in gravaPedido,
 * which checks the amounts before its first insert. Both take the same advisory lock at the start
 * of their transaction, so that what they read and what they write form one step across terminals.
 */
#include "delivery/PedidosIFood.h"
#include "core/CampoNumero.h"

#include <QMap>
#include <QVariant>

namespace delivery {

using core::Connection;
using core::Params;
using platform::Currency;
using platform::EventoIFood;
using platform::PedidoIFood;

namespace {

// Serialises the iFood writes of every terminal (two terminals may poll the same store).
constexpr const char *kTrava = "select pg_advisory_xact_lock(7365221, 1)";

// The variant carries the Currency itself and not a double, so no binary rounding enters at this
// point.
QVariant dinheiro(Currency v)
{
    return QVariant::fromValue(v);
}

// An empty text is stored as NULL. A text of blanks is not empty and goes in as it stands.
QVariant textoOuNulo(const QString &s)
{
    return s.isEmpty() ? QVariant() : QVariant(s);
}

// A whole number from text, or NULL (the platform's short reference and locator are text).
QVariant inteiroOuNulo(const QString &s)
{
    // "4821" gives 4821 and "0012" gives 12, so leading zeros are lost. An empty text, one with
    // letters or a number too large for int gives NULL instead of 0.
    bool ok = false;
    const int n = s.trimmed().toInt(&ok);
    return ok ? QVariant(n) : QVariant();
}

// Drops the milliseconds: 14:05:09.730 becomes 14:05:09. An invalid time stays invalid, so callers
// can still test it and store NULL.
QTime aoSegundo(const QTime &t)
{
    return t.isValid() ? QTime(t.hour(), t.minute(), t.second()) : QTime();
}

// The copy's amounts are numeric(10,4) (the benefits' numeric(15,2)): an order with an amount past them is refused
// before any row is written, naming the field.
void confereColunas(const PedidoIFood &p)
{
    // The message names the order by its short reference, or by the full id when the reference is
    // blank.
    const QString ref = p.shortReference.trimmed().isEmpty() ? p.id : p.shortReference.trimmed();
    // As the column stores it (numeric(15,2) rounds to two decimals first).
    const auto confere = [&ref](Currency v, const QString &campo, int digitosInteiros, int decimais = 4) {
        // The limit is the first whole power of ten that no longer fits, in raw units: with 6
        // integer digits it is 1,000,000, and an amount must stay below it.
        int64_t limite = Currency::Scale;
        for (int i = 0; i < digitosInteiros; ++i)
            limite *= 10;
        // The smallest step of the column in raw units: 1 for four decimals, 100 for two. Limit
        // minus step is the largest value that fits, which the message quotes: 999,999.9999 for 6
        // digits and four decimals.
        int64_t passo = 1;
        for (int i = decimais; i < 4; ++i)
            passo *= 10;
        // The absolute value makes the same limit hold for negative amounts. The comparison
        // includes the limit itself, because 1,000,000 already needs a seventh digit.
        if (v.roundTo(decimais).abs().raw() >= limite)
            throw platform::recusaPedidoIFood(ref, campo,
                                              QStringLiteral("traz %1, acima do maior valor que o pedido guardado comporta (%2)")
                                                  .arg(v.toBr(2), Currency::fromRaw(limite - passo).toBr(decimais)));
    };
    // The field names follow the platform's own paths, so the message points at the value in the
    // order that was received.
    confere(p.subtotal, QStringLiteral("total.subTotal"), 6);
    confere(p.deliveryFee, QStringLiteral("total.deliveryFee"), 6);
    confere(p.totalPrice, QStringLiteral("total.orderAmount"), 6);
    // The sum goes into the header's valor_desc, so it has the header's 6 integer digits, although
    // one benefit alone may have 13.
    confere(p.valorDescontos, QStringLiteral("benefits[].value (soma)"), 6);
    for (qsizetype n = 0; n < p.beneficios.size(); ++n) {
        const QString c = QStringLiteral("benefits[%1].").arg(n);
        // These three go to ifood_cupom, whose columns are wider and keep two decimals.
        confere(p.beneficios[n].value, c + QStringLiteral("value"), 13, 2);
        confere(p.beneficios[n].valueIFood, c + QStringLiteral("sponsorshipValues IFOOD"), 13, 2);
        confere(p.beneficios[n].valueMerchant, c + QStringLiteral("sponsorshipValues MERCHANT"), 13, 2);
    }
    for (qsizetype n = 0; n < p.itens.size(); ++n) {
        const QString c = QStringLiteral("items[%1].").arg(n);
        confere(p.itens[n].price, c + QStringLiteral("unitPrice"), 6);
        confere(p.itens[n].totalprice, c + QStringLiteral("totalPrice"), 6);
        confere(p.itens[n].discount, c + QStringLiteral("discount"), 6);
        confere(p.itens[n].addition, c + QStringLiteral("optionsPrice"), 6);
    }
    for (qsizetype n = 0; n < p.subItens.size(); ++n) {
        // Complements are counted from 1 and named, unlike the zero-based indexes of benefits and
        // items. The name is cut to 40 characters to keep the message short.
        const QString c = QStringLiteral("complemento %1 (%2).").arg(n + 1).arg(p.subItens[n].name.left(40));
        confere(p.subItens[n].price, c + QStringLiteral("unitPrice"), 6);
        confere(p.subItens[n].totalprice, c + QStringLiteral("price"), 6);
        confere(p.subItens[n].discount, c + QStringLiteral("discount"), 6);
        confere(p.subItens[n].addition, c + QStringLiteral("addition"), 6);
    }
    // Only the first payment is checked because only the first one is stored, in the header and in
    // pagamento_ifood.
    if (!p.pagamentos.isEmpty()) {
        const platform::PagamentoIFood &pag = p.pagamentos.first();
        confere(pag.value, QStringLiteral("payments.methods[0].value"), 6);
        confere(pag.changeFor, QStringLiteral("payments.methods[0].cash.changeFor"), 6);
        confere(pag.changeValue, QStringLiteral("payments.methods[0].cash.changeFor menos value"), 6);
    }
}

// Writes one order to the five copy tables. The caller supplies status and delivery time: 0 and
// NULL for an import, the earlier values for a replacement. It opens no transaction, so a failure
// halfway leaves rows that only the caller's transaction can undo.
void gravaPedido(Connection &c, const PedidoIFood &p, const QDateTime &criadoEm, const QDateTime &agora, int status,
                 const QVariant &dataEntrega)
{
    // Must stay ahead of the first insert: it refuses by exception, and at this point none of the
    // new rows exists.
    confereColunas(p);
    const QDate hoje = agora.date();
    // These starting values are what an order of an unknown type keeps: "E", a NULL tip_entrega,
    // today's date and the time of the planned delivery.
    QString tipDelivery = QStringLiteral("E"), tipEntrega, observacoes;
    QDate dataAgendada = hoje;
    QTime horaAgendada = aoSegundo(p.deliveryDateTime.time());
    const bool agendado = p.orderTiming.trimmed() == QLatin1String("SCHEDULED");
    // A delivery is "I" (immediate) unless it is scheduled, in which case the starting "E" stays.
    // textoTipoEntregaIFood and recusaAgendamentoIFood read this code again later.
    if (p.type == QLatin1String("DELIVERY_TYPE")) {
        tipEntrega = QStringLiteral("N");
        if (!agendado)
            tipDelivery = QStringLiteral("I");
    } else if (p.type == QLatin1String("INDOOR_TYPE")) {
        tipDelivery = QStringLiteral("I");
        tipEntrega = QStringLiteral("S");
        observacoes = QStringLiteral("Pedido na Mesa");
        // An order for a table takes its time from its own field, not from the delivery time read
        // above.
        horaAgendada = aoSegundo(p.indoorDeliveryDateTime.time());
    } else if (p.type == QLatin1String("TAKEOUT_TYPE")) {
        tipDelivery = QStringLiteral("I");
        tipEntrega = QStringLiteral("S");
        // A pickup gets the moment of writing as its time, unless the scheduled block below
        // replaces it.
        horaAgendada = aoSegundo(agora.time());
    }
    // Comes after the type branches because it overrides the time they chose. An order scheduled
    // for tomorrow at 19:30 gets tomorrow and 19:30; without a valid start, today's date and the
    // branch's time stand.
    if (agendado && p.deliveryDateTimeStart.isValid()) {
        dataAgendada = p.deliveryDateTimeStart.date();
        horaAgendada = aoSegundo(p.deliveryDateTimeStart.time());
    }

    // Used twice: as the header's orderid, where a reference that is not a number becomes NULL,
    // and as the benefits' codigo, where it becomes 0.
    const QVariant orderid = inteiroOuNulo(p.shortReference);
    // Stays NULL when the order has no benefits, which keeps "no discount" apart from a discount
    // of zero.
    QVariant valorDesc;
    if (!p.beneficios.isEmpty()) {
        int seq = 0;
        for (const platform::BeneficioIFood &b : p.beneficios) {
            // seq numbers the benefits of this order from 1. The order's full id goes into
            // id_food, the column by which apagaCopia finds these rows again.
            c.exec(QStringLiteral("insert into ifood_cupom (codigo, seq, target_desc, valor_desc, valor_ifood, valor_merchant, "
                                  "target_id_item, resp_cupom, id_food) values (:codigo, :seq, :target, :valor, :vifood, "
                                  ":vmerchant, :targetid, :resp, :pedido)"),
                   Params{{QStringLiteral("codigo"), orderid.isValid() ? orderid.toInt() : 0},
                          {QStringLiteral("seq"), ++seq},
                          {QStringLiteral("target"), b.target.left(30)},
                          {QStringLiteral("valor"), dinheiro(b.value)},
                          {QStringLiteral("vifood"), dinheiro(b.valueIFood)},
                          {QStringLiteral("vmerchant"), dinheiro(b.valueMerchant)},
                          {QStringLiteral("targetid"), textoOuNulo(b.targetId.left(60))},
                          {QStringLiteral("resp"), b.sponsorship},
                          {QStringLiteral("pedido"), p.id}});
        }
        valorDesc = dinheiro(p.valorDescontos);
    }

    // On an empty list value(0) gives a default payment, where first() would be undefined. The
    // header can then be written without a separate case for orders that bring no payment.
    const platform::PagamentoIFood pag = p.pagamentos.value(0);
    // Long customer and address texts are shortened and not refused, unlike the amounts, so a
    // stored text may be only the beginning of what was sent. The id is stored twice: uncut in
    // id_ifood, which the lookups and the other tables use, and cut to 100 characters in id.
    // Optional texts that are empty go in as NULL.
    c.exec(QStringLiteral(
               "insert into pedidos_ifood (id_ifood, cliente, rua, numero, cep, cidade, bairro, referencia, valor_produtos, "
               "delivere, total_pedido, telefone, localizador, status, id, data, datadia, dataentrega, observations, orderid, "
               "customerdocumentnumber, data_agendada, hora_agendada, indor_mesa, info_extra, valor_rec, valor_troco, "
               "tip_delivery, tip_entrega, valor_desc, tipo_ped) values (:id_ifood, :cliente, :rua, :numero, :cep, :cidade, "
               ":bairro, :referencia, :subtotal, :taxa, :total, :telefone, :localizador, :status, :id, :data, :datadia, "
               ":entrega, :obs, :orderid, :documento, :data_agendada, :hora_agendada, :mesa, :extra, :rec, :troco, "
               ":tip_delivery, :tip_entrega, :desc, :tipo)"),
           Params{{QStringLiteral("id_ifood"), p.id},
                  {QStringLiteral("cliente"), p.customerName.left(300)},
                  {QStringLiteral("rua"), p.deliveryAddressStreetName.left(100)},
                  {QStringLiteral("numero"), p.deliveryAddressStreetNumber.left(30)},
                  {QStringLiteral("cep"), p.deliveryAddressPostalCode.left(10)},
                  {QStringLiteral("cidade"), p.deliveryAddressCity.left(100)},
                  {QStringLiteral("bairro"), p.deliveryAddressNeighborhood.left(500)},
                  {QStringLiteral("referencia"), p.deliveryAddressComplement.left(300)},
                  {QStringLiteral("subtotal"), dinheiro(p.subtotal)},
                  {QStringLiteral("taxa"), dinheiro(p.deliveryFee)},
                  {QStringLiteral("total"), dinheiro(p.totalPrice)},
                  {QStringLiteral("telefone"), p.customerPhoneNumber.left(100)},
                  {QStringLiteral("localizador"), inteiroOuNulo(p.customerPhoneLocalizer)},
                  {QStringLiteral("status"), status},
                  {QStringLiteral("id"), p.id.left(100)},
                  {QStringLiteral("data"), criadoEm},
                  {QStringLiteral("datadia"), criadoEm.date()},
                  {QStringLiteral("entrega"), dataEntrega},
                  {QStringLiteral("obs"), textoOuNulo(observacoes)},
                  {QStringLiteral("orderid"), orderid},
                  {QStringLiteral("documento"), textoOuNulo(p.customerDocumentNumber.left(20))},
                  {QStringLiteral("data_agendada"), dataAgendada},
                  {QStringLiteral("hora_agendada"), horaAgendada.isValid() ? QVariant(horaAgendada) : QVariant()},
                  {QStringLiteral("mesa"), textoOuNulo(p.indoorTable.left(30))},
                  {QStringLiteral("extra"), textoOuNulo(p.extraInfo.left(200))},
                  {QStringLiteral("rec"), dinheiro(pag.changeFor)},
                  {QStringLiteral("troco"), dinheiro(pag.changeValue)},
                  {QStringLiteral("tip_delivery"), tipDelivery},
                  {QStringLiteral("tip_entrega"), textoOuNulo(tipEntrega)},
                  {QStringLiteral("desc"), valorDesc},
                  {QStringLiteral("tipo"), textoOuNulo(p.type)}});

    // Each item carries the order's id, so it can be found and deleted without reading the header.
    for (const platform::ItemPedidoIFood &i : p.itens)
        c.exec(QStringLiteral("insert into pedidos_itens_ifood (iditem, descricao, quantidade, valorunitario, total, desconto, "
                              "adicional, id_ifood, observations, idproduto) values (:iditem, :descricao, :qtd, :unit, :total, "
                              ":desconto, :adicional, :pedido, :obs, :produto)"),
               Params{{QStringLiteral("iditem"), i.idItem},
                      {QStringLiteral("descricao"), i.name.left(300)},
                      {QStringLiteral("qtd"), i.quantity},
                      {QStringLiteral("unit"), dinheiro(i.price)},
                      {QStringLiteral("total"), dinheiro(i.totalprice)},
                      {QStringLiteral("desconto"), dinheiro(i.discount)},
                      {QStringLiteral("adicional"), dinheiro(i.addition)},
                      {QStringLiteral("pedido"), p.id},
                      {QStringLiteral("obs"), textoOuNulo(i.observations.left(200))},
                      {QStringLiteral("produto"), i.idProduto()}});
    // Complements have a table of their own and carry no note and no product number. Their iditem
    // comes from the complement, not from the position in the list.
    for (const platform::SubItemPedidoIFood &s : p.subItens)
        c.exec(QStringLiteral("insert into pedidos_subitens_ifood (iditem, descricao, quantidade, valorunitario, total, desconto, "
                              "adicional, id_ifood) values (:iditem, :descricao, :qtd, :unit, :total, :desconto, :adicional, "
                              ":pedido)"),
               Params{{QStringLiteral("iditem"), s.idItem},
                      {QStringLiteral("descricao"), s.name.left(300)},
                      {QStringLiteral("qtd"), s.quantity},
                      {QStringLiteral("unit"), dinheiro(s.price)},
                      {QStringLiteral("total"), dinheiro(s.totalprice)},
                      {QStringLiteral("desconto"), dinheiro(s.discount)},
                      {QStringLiteral("adicional"), dinheiro(s.addition)},
                      {QStringLiteral("pedido"), p.id}});
    // No payment means no row here, while the header still has its amounts from the default
    // payment. For "CASH" the issuer is replaced by "DINHEIRO", because textoPagamentoIFood adds
    // no words of its own for cash and shows just the issuer.
    if (!p.pagamentos.isEmpty())
        c.exec(QStringLiteral("insert into pagamento_ifood (id_ifood, name, code, valor, prepaid, issuer, valorpago, troco, "
                              "tipo_pagto) values (:pedido, :name, :code, :valor, :prepaid, :issuer, :pago, :troco, :tipo)"),
               Params{{QStringLiteral("pedido"), p.id},
                      {QStringLiteral("name"), pag.name.left(100)},
                      {QStringLiteral("code"), pag.code.left(100)},
                      {QStringLiteral("valor"), dinheiro(pag.value)},
                      {QStringLiteral("prepaid"), pag.prepaid},
                      {QStringLiteral("issuer"), pag.name == QLatin1String("CASH") ? QStringLiteral("DINHEIRO") : pag.issuer.left(100)},
                      {QStringLiteral("pago"), dinheiro(pag.changeFor)},
                      {QStringLiteral("troco"), dinheiro(pag.changeValue)},
                      {QStringLiteral("tipo"), pag.type.left(20)}});
}

// Removes the five copy tables' rows of one order. The event log stays, so an event already stored
// is still recognised afterwards. It runs inside the caller's transaction; alone, a failure
// between two deletes would leave half an order.
void apagaCopia(Connection &c, const QString &orderId)
{
    const Params p{{QStringLiteral("pedido"), orderId}};
    c.exec(QStringLiteral("delete from pedidos_itens_ifood where id_ifood = :pedido"), p);
    c.exec(QStringLiteral("delete from pedidos_subitens_ifood where id_ifood = :pedido"), p);
    c.exec(QStringLiteral("delete from pagamento_ifood where id_ifood = :pedido"), p);
    // The column is called id_food in this table, not id_ifood as in the other four.
    c.exec(QStringLiteral("delete from ifood_cupom where id_food = :pedido"), p);
    // The header goes last, so at no step do detail rows remain without their order.
    c.exec(QStringLiteral("delete from pedidos_ifood where id_ifood = :pedido"), p);
}

} // namespace

QString textoEventoIFood(const QString &codigo)
{
    static const QMap<QString, QString> textos{{QStringLiteral("PLC"), QStringLiteral("NOVO PEDIDO")},
                                               {QStringLiteral("CFM"), QStringLiteral("CONFIRMADO")},
                                               {QStringLiteral("RTP"), QStringLiteral("PRONTO P/ RETIRADA")},
                                               {QStringLiteral("DSP"), QStringLiteral("EM ENTREGA")},
                                               {QStringLiteral("CON"), QStringLiteral("CONCLUIDO")},
                                               {QStringLiteral("CAN"), QStringLiteral("CANCELADO")}};
    // "CAR", which cancelamentoRecusadoIFood knows, has no text in the map and so appears as
    // "CAR".
    return textos.value(codigo, codigo);
}

QString corEventoIFood(const QString &codigo)
{
    static const QMap<QString, QString> cores{{QStringLiteral("PLC"), QStringLiteral("#307D7E")},
                                              {QStringLiteral("RTP"), QStringLiteral("#307D7E")},
                                              {QStringLiteral("CFM"), QStringLiteral("#41A317")},
                                              {QStringLiteral("DSP"), QStringLiteral("#E9AB17")},
                                              {QStringLiteral("CON"), QStringLiteral("#6698FF")},
                                              {QStringLiteral("CAN"), QStringLiteral("#F62817")}};
    // The lookup has no fallback colour, so a caller must be ready for an empty string.
    return cores.value(codigo);
}

// Orders for a table and unknown types also come out as "RETIRADA", since only the delivery type
// is tested.
QString tipoCartaoIFood(const QString &tipoPed)
{
    return tipoPed == QLatin1String("DELIVERY_TYPE") ? QStringLiteral("DELIVERY") : QStringLiteral("RETIRADA");
}

// The comparison is exact, including upper case. An empty or unknown code is not refused here.
bool cancelamentoRecusadoIFood(const QString &codigo)
{
    return codigo == QLatin1String("CON") || codigo == QLatin1String("CAN") || codigo == QLatin1String("CAR");
}

// "CASH", "DINHEIRO" and "OFFLINE" give "DINHEIRO - Cobrar do Cliente"; "DEBIT" with an empty
// issuer and no type gives "Cartão Débito". Other names add no prefix and other types add no
// suffix.
QString textoPagamentoIFood(const QString &name, const QString &issuer, const QString &tipoPagto)
{
    QString t;
    if (name == QLatin1String("DEBIT"))
        t = QStringLiteral("Cartão Débito ");
    else if (name == QLatin1String("CREDIT"))
        t = QStringLiteral("Cartão Crédito ");
    t += issuer;
    if (tipoPagto == QLatin1String("ONLINE"))
        t += QStringLiteral(" Pagto Online Via Ifood");
    else if (tipoPagto == QLatin1String("OFFLINE"))
        t += QStringLiteral(" - Cobrar do Cliente");
    // The card prefixes end in a space and the online and offline suffixes begin with one, so a
    // missing issuer or name would leave a blank at the edge of the text.
    return t.trimmed();
}

QString textoTipoEntregaIFood(const QString &tipoPed, const QString &tipEntrega, const QString &tipDelivery,
                              const QString &mesa)
{
    // Needs both the delivery type and "N", the pair gravaPedido writes for deliveries. "I" then
    // reads as immediate and anything else as scheduled.
    if (tipoPed == QLatin1String("DELIVERY_TYPE") && tipEntrega == QLatin1String("N"))
        return tipDelivery == QLatin1String("I") ? QStringLiteral("Entrega em Domicílio Imediata")
                                                 : QStringLiteral("Entrega em Domicílio Agendada");
    if (tipoPed == QLatin1String("INDOOR_TYPE"))
        return QStringLiteral("Entrega Na Mesa: ") + mesa;
    if (tipoPed == QLatin1String("TAKEOUT_TYPE"))
        return QStringLiteral("Cliente irá Retirar na Loja");
    // An unknown type, or a delivery whose tip_entrega is not "N", gets an empty label.
    return {};
}

QString formataReaisIFood(Currency valor)
{
    return QStringLiteral("R$ ") + core::textoEscala(valor, -1);
}

QString recusaAgendamentoIFood(const QDateTime &agora, const QDate &dataAgendada, const QTime &horaAgendada,
                               const QString &tipDelivery, bool retirada)
{
    // An immediate order has no appointment to keep, so neither its date nor its time is looked
    // at.
    if (tipDelivery == QLatin1String("I"))
        return {};
    const QString tipo = retirada ? QStringLiteral("Retirada") : QStringLiteral("Entrega");
    // For an order scheduled tomorrow at 19:30, today gives the date refusal, tomorrow at 19:00
    // gives the time refusal, and tomorrow at 19:30 passes because the comparison is strict. With
    // an invalid date this check is skipped and the time is compared on whatever day it is.
    if (dataAgendada.isValid() && agora.date() < dataAgendada)
        return QStringLiteral("Data de %1 não corresponde a Data Agendada pelo Cliente").arg(tipo);
    // The time counts on the scheduled day only: an order late from an earlier day may always go.
    if (horaAgendada.isValid() && (!dataAgendada.isValid() || agora.date() == dataAgendada) && agora.time() < horaAgendada)
        return QStringLiteral("Hora de %1 não corresponde a Hora Agendada pelo Cliente").arg(tipo);
    return {};
}

// The answer holds only for the moment of the query. gravaEventoIFood therefore asks under the
// lock, where no other terminal's write can come between the question and the insert.
bool eventoIFoodGravado(Connection &c, const QString &idEvento)
{
    return !c.exec(QStringLiteral("select 1 from ifood_ped_evento where id = :id"), Params{{QStringLiteral("id"), idEvento}})
                .isEmpty();
}

// Compares with the uncut id in id_ifood, the same value gravaPedido stores.
bool pedidoIFoodGravado(Connection &c, const QString &orderId)
{
    return !c.exec(QStringLiteral("select 1 from pedidos_ifood where id_ifood = :id"), Params{{QStringLiteral("id"), orderId}})
                .isEmpty();
}

void inserePedidoIFood(Connection &c, const PedidoIFood &pedido, const QDateTime &criadoEm, const QDateTime &agora)
{
    // Status 0 and a NULL delivery time mean that the order has made no local progress yet.
    gravaPedido(c, pedido, criadoEm, agora, 0, QVariant());
}

bool gravaEventoIFood(Connection &c, const EventoIFood &ev, const PedidoIFood &pedido, const QDateTime &agora)
{
    core::Transaction t(c);
    // The lock lasts until the transaction ends, so it has to follow its opening, and it must
    // precede the check below. Otherwise two terminals polling the same event could both find it
    // missing and both store it.
    c.execRaw(QString::fromLatin1(kTrava));
    // Leaves without a commit; nothing has been written yet, and the end of the transaction frees
    // the lock.
    if (eventoIFoodGravado(c, ev.id))
        return false;
    // Two clocks are kept: data_ifood is the platform's creation time, data_ped and hora_ped the
    // moment it was stored here. correlation_id holds the order's id, not the event's.
    c.exec(QStringLiteral("insert into ifood_ped_evento (correlation_id, status_code, data_ifood, id, data_ped, hora_ped, "
                          "ref_pedido, tip_entrega) values (:pedido, :code, :criado, :id, :hoje, :hora, :ref, :tipo)"),
           Params{{QStringLiteral("pedido"), ev.orderId},
                  {QStringLiteral("code"), ev.code},
                  {QStringLiteral("criado"), ev.createdAt},
                  {QStringLiteral("id"), ev.id},
                  {QStringLiteral("hoje"), agora.date()},
                  {QStringLiteral("hora"), aoSegundo(agora.time())},
                  {QStringLiteral("ref"), pedido.shortReference.left(10)},
                  {QStringLiteral("tipo"), pedido.type.left(20)}});
    // codigo is the order's id, so an order collects one row for each of its events stored through
    // here.
    c.exec(QStringLiteral("insert into ifood_ped_status (codigo, nome, desc_evento) values (:pedido, :code, "
                          "'Pedido Listado no sistema ')"),
           Params{{QStringLiteral("pedido"), ev.orderId}, {QStringLiteral("code"), ev.code}});
    // Later events of a stored order add log rows only; its copy is refreshed by
    // substituiPedidoIFood, not here.
    if (!pedidoIFoodGravado(c, ev.orderId))
        inserePedidoIFood(c, pedido, ev.createdAt, agora);
    t.commit();
    return true;
}

void substituiPedidoIFood(Connection &c, const PedidoIFood &pedido, const QDateTime &criadoEm, const QDateTime &agora)
{
    core::Transaction t(c);
    c.execRaw(QString::fromLatin1(kTrava));
    // Must be read before apagaCopia, which deletes the row holding these values, and under the
    // lock, so that the row read is the one replaced.
    const core::Result antes = c.exec(QStringLiteral("select status, dataentrega, data from pedidos_ifood where id_ifood = :id"),
                                      Params{{QStringLiteral("id"), pedido.id}});
    // Without an earlier copy these values match those of a first import, so the function also
    // works for an order never stored before.
    int status = 0;
    QVariant entrega;
    QDateTime criado = criadoEm;
    if (!antes.isEmpty()) {
        status = antes.field(0, 0).asInt();
        // Kept as a variant so that a NULL delivery time goes back as NULL.
        entrega = antes.field(0, 1).value();
        // The caller's creation time wins; the stored one is used only when the caller's is
        // invalid.
        if (!criado.isValid())
            criado = antes.field(0, 2).value().toDateTime();
    }
    // Delete and rewrite share one transaction: if gravaPedido refuses an amount, the exception
    // passes the commit by and the old copy remains.
    apagaCopia(c, pedido.id);
    gravaPedido(c, pedido, criado, agora, status, entrega);
    t.commit();
}

// The time is written for every status, not just for delivered, so each call overwrites the one
// before. An unknown order id changes no row and raises no error.
void defineStatusPedidoIFood(Connection &c, const QString &orderId, int status, const QDateTime &agora)
{
    c.exec(QStringLiteral("update pedidos_ifood set status = :status, dataentrega = :agora where id_ifood = :id"),
           Params{{QStringLiteral("status"), status},
                  {QStringLiteral("agora"), QDateTime(agora.date(), aoSegundo(agora.time()))},
                  {QStringLiteral("id"), orderId}});
}

int pedidosIFoodParaConfirmar(Connection &c)
{
    // A count without grouping returns exactly one row, so reading field (0, 0) needs no check for
    // an empty result.
    return c.execRaw(QStringLiteral("select count(*) from vw_ifood_events where status_code = 'PLC'")).field(0, 0).asInt();
}

QStringList pedidosIFoodTocando(Connection &c, const QDate &hoje)
{
    // The day comes from the caller and not from the database clock, so both sides of the
    // comparison depend on the date passed in.
    const core::Result r = c.exec(QStringLiteral("select correlation_id from vw_ifood_events where data_ifood = :hoje "
                                                 "and status_code = 'PLC' order by hora_ifood desc"),
                                  Params{{QStringLiteral("hoje"), hoje}});
    QStringList l;
    for (int i = 0; i < r.rowCount(); ++i)
        l << r.field(i, 0).asString();
    return l;
}

} // namespace delivery
