/*
 * Builds a complete order as JSON from a few options, then lets a test change single values in it.
 * The options choose which sections appear (delivery, schedule, indoor, benefits) and which
 * payment is used, while customer and items stay fixed, so the amounts can be worked out by hand.
 * A test calls pedido() first and passes the result to altera() with a slash-separated path;
 * altera() returns a changed copy and leaves its input as it was, so calls can be chained.
 */
#pragma once
// Order answers of the iFood API for tests: one order of each kind, built as the platform writes them.
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace testsupport::ifood {

// The fields are independent and nothing checks them against each other: setting timing does not
// add a schedule, and agendadoInicio does not change timing. id and displayId have no default, so
// a test that looks orders up by them has to fill them in.
struct OpcoesPedido {
    QString id, displayId, tipo = QStringLiteral("DELIVERY"), timing = QStringLiteral("IMMEDIATE");
    QString createdAt = QStringLiteral("2026-12-18T12:00:00.000Z");
    // Written for DELIVERY orders only, 45 minutes after the default createdAt; an INDOOR order
    // takes indoorDateTime instead.
    QString deliveryDateTime = QStringLiteral("2026-12-18T12:45:00.000Z");
    QString agendadoInicio; // schedule.deliveryDateTimeStart when scheduled
    // Both are used only when tipo is INDOOR and are ignored otherwise.
    QString mesa, indoorDateTime;
    bool dinheiroComTroco = false; // a cash payment of the total with change for 100
    bool beneficio = false;        // a benefit of 6.00 shared 4.00 iFood and 2.00 merchant
};

// Two items, the first with two options and a numeric external code, the second without a numeric one.
inline QJsonObject pedido(const OpcoesPedido &o)
{
    QJsonObject p{{QStringLiteral("id"), o.id},
                  {QStringLiteral("displayId"), o.displayId},
                  {QStringLiteral("orderType"), o.tipo},
                  {QStringLiteral("orderTiming"), o.timing},
                  {QStringLiteral("createdAt"), o.createdAt},
                  {QStringLiteral("extraInfo"), QStringLiteral("Sem cebola")}};
    p.insert(QStringLiteral("customer"),
             QJsonObject{{QStringLiteral("name"), QStringLiteral("Ana Souza")},
                         {QStringLiteral("documentNumber"), QStringLiteral("12345678909")},
                         {QStringLiteral("phone"), QJsonObject{{QStringLiteral("number"), QStringLiteral("0800 123 4567")},
                                                               {QStringLiteral("localizer"), QStringLiteral("55443322")}}}});
    // A type other than DELIVERY and INDOOR gets neither section, so a reader of the order must
    // cope with both being absent.
    if (o.tipo == QLatin1String("DELIVERY"))
        p.insert(QStringLiteral("delivery"),
                 QJsonObject{{QStringLiteral("deliveryDateTime"), o.deliveryDateTime},
                             {QStringLiteral("deliveryAddress"),
                              QJsonObject{{QStringLiteral("streetName"), QStringLiteral("Rua das Flores")},
                                          {QStringLiteral("streetNumber"), QStringLiteral("100")},
                                          {QStringLiteral("neighborhood"), QStringLiteral("Centro")},
                                          {QStringLiteral("postalCode"), QStringLiteral("01001000")},
                                          {QStringLiteral("city"), QStringLiteral("São Paulo")},
                                          {QStringLiteral("complement"), QStringLiteral("Apto 3")}}}});
    // Depends on the start time alone, so a schedule can accompany any order type.
    if (!o.agendadoInicio.isEmpty())
        p.insert(QStringLiteral("schedule"), QJsonObject{{QStringLiteral("deliveryDateTimeStart"), o.agendadoInicio}});
    if (o.tipo == QLatin1String("INDOOR"))
        p.insert(QStringLiteral("indoor"), QJsonObject{{QStringLiteral("table"), o.mesa},
                                                       {QStringLiteral("deliveryDateTime"), o.indoorDateTime}});
    // The prices add up to the item's optionsPrice: 2 x 1.50 + 1 x 2.00 = 5.00.
    QJsonArray opcoes{QJsonObject{{QStringLiteral("index"), 1}, {QStringLiteral("name"), QStringLiteral("Bacon extra")},
                                  {QStringLiteral("quantity"), 2}, {QStringLiteral("unitPrice"), 1.5},
                                  {QStringLiteral("price"), 3.0}},
                      QJsonObject{{QStringLiteral("index"), 2}, {QStringLiteral("name"), QStringLiteral("Queijo")},
                                  {QStringLiteral("quantity"), 1}, {QStringLiteral("unitPrice"), 2.0},
                                  {QStringLiteral("price"), 2.0}}};
    // The first item totals 2 x 20.00 + 5.00 = 45.00: the options are added once for the line, not
    // once per unit. With the second item's 7.50 the subtotal is 52.50, the figure repeated below;
    // changing a price here means changing it there as well. The second item has no options,
    // optionsPrice or observations keys at all.
    p.insert(QStringLiteral("items"),
             QJsonArray{QJsonObject{{QStringLiteral("index"), 1}, {QStringLiteral("id"), QStringLiteral("b7e0a1c2-uuid-1")},
                                    {QStringLiteral("name"), QStringLiteral("X-Burger")},
                                    {QStringLiteral("externalCode"), QStringLiteral("42")},
                                    {QStringLiteral("quantity"), 2}, {QStringLiteral("unitPrice"), 20.0},
                                    {QStringLiteral("optionsPrice"), 5.0}, {QStringLiteral("totalPrice"), 45.0},
                                    {QStringLiteral("observations"), QStringLiteral("Bem passado")},
                                    {QStringLiteral("options"), opcoes}},
                        QJsonObject{{QStringLiteral("index"), 2}, {QStringLiteral("id"), QStringLiteral("b7e0a1c2-uuid-2")},
                                    {QStringLiteral("name"), QStringLiteral("Refrigerante")},
                                    {QStringLiteral("externalCode"), QStringLiteral("REF-LATA")},
                                    {QStringLiteral("quantity"), 1}, {QStringLiteral("unitPrice"), 7.5},
                                    {QStringLiteral("totalPrice"), 7.5}}});
    // Only a delivery carries the fee, so the same items cost 5.00 less in the other order types.
    const double taxa = o.tipo == QLatin1String("DELIVERY") ? 5.0 : 0.0;
    const double desconto = o.beneficio ? 6.0 : 0.0;
    // Subtotal plus fee minus discount: a plain delivery is 52.50 + 5.00 = 57.50, with the benefit
    // 51.50; an indoor order is 52.50, with the benefit 46.50.
    const double total = 52.5 + taxa - desconto;
    p.insert(QStringLiteral("total"), QJsonObject{{QStringLiteral("subTotal"), 52.5},
                                                  {QStringLiteral("deliveryFee"), taxa},
                                                  {QStringLiteral("benefits"), desconto},
                                                  {QStringLiteral("orderAmount"), total}});
    // Exactly one payment method, for the whole total. Cash is still to be collected (prepaid
    // false), and on a plain delivery of 57.50 change for 100.00 means 42.50 back; the card
    // variant is already paid online.
    QJsonObject metodo = o.dinheiroComTroco
                             ? QJsonObject{{QStringLiteral("method"), QStringLiteral("CASH")},
                                           {QStringLiteral("type"), QStringLiteral("OFFLINE")},
                                           {QStringLiteral("prepaid"), false}, {QStringLiteral("value"), total},
                                           {QStringLiteral("cash"), QJsonObject{{QStringLiteral("changeFor"), 100.0}}}}
                             : QJsonObject{{QStringLiteral("method"), QStringLiteral("CREDIT")},
                                           {QStringLiteral("type"), QStringLiteral("ONLINE")},
                                           {QStringLiteral("prepaid"), true}, {QStringLiteral("value"), total},
                                           {QStringLiteral("card"), QJsonObject{{QStringLiteral("brand"), QStringLiteral("VISA")}}}};
    p.insert(QStringLiteral("payments"), QJsonObject{{QStringLiteral("methods"), QJsonArray{metodo}}});
    // The value matches the discount taken from the total above, and the sponsors' shares add up
    // to it: 4.00 + 2.00 = 6.00.
    if (o.beneficio)
        p.insert(QStringLiteral("benefits"),
                 QJsonArray{QJsonObject{{QStringLiteral("value"), 6.0}, {QStringLiteral("target"), QStringLiteral("CART")},
                                        {QStringLiteral("targetId"), QStringLiteral("cupom-9")},
                                        {QStringLiteral("sponsorshipValues"),
                                         QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("IFOOD")},
                                                                {QStringLiteral("value"), 4.0}},
                                                    QJsonObject{{QStringLiteral("name"), QStringLiteral("MERCHANT")},
                                                                {QStringLiteral("value"), 2.0}}}}}});
    return p;
}

namespace detalhe {
// Recursive step: takes the first path segment, rebuilds the child it names with the rest of the
// path and returns a copy of the node holding that child. Qt's JSON values are copied, not
// referenced, so each level has to store the changed child back into its parent.
inline QJsonValue altera(const QJsonValue &no, QStringList caminho, const QJsonValue &v)
{
    // End of the path: the new value replaces whatever was here, whatever its type.
    if (caminho.isEmpty())
        return v;
    const QString chave = caminho.takeFirst();
    bool indice = false;
    const int i = chave.toInt(&indice);
    // A segment that parses as an integer always means an array index, so an object key made only
    // of digits cannot be reached.
    if (indice) {
        QJsonArray a = no.toArray();
        // Pads a short array with empty objects up to the index: index 3 in the two-item list
        // appends two, at 2 and 3, before the value is set.
        while (a.size() <= i)
            a.append(QJsonObject{});
        a[i] = altera(a[i], caminho, v);
        return a;
    }
    // A missing node, or one of another type, converts to an empty object, so absent parents are
    // created along the way and a scalar in the middle of the path is replaced.
    QJsonObject o = no.toObject();
    // Removal applies only at the last key. Parents are still created: removing "indoor/table"
    // from a delivery order leaves an empty indoor object behind.
    if (caminho.isEmpty() && v.isUndefined())
        o.remove(chave);
    else
        o[chave] = altera(o.value(chave), caminho, v);
    return o;
}
} // namespace detalhe

// The order with one value set at a path of keys and array indexes ("items/0/options/1/unitPrice"); an undefined
// value removes the key.
inline QJsonObject altera(const QJsonObject &pedido, const QString &caminho, const QJsonValue &v)
{
    // The first segment should be a key: an index would turn the root into an array, and
    // toObject() would then return an empty object.
    return detalhe::altera(pedido, caminho.split(QLatin1Char('/')), v).toObject();
}

} // namespace testsupport::ifood
