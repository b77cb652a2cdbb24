/*
 * Reads JSON numbers and numeric text into Currency or Quantity by way of decimal text, which the
 * target type then parses. Both public functions share one template, so they treat blank and
 * unreadable values alike.
 */
#include "platform/ValorJson.h"

namespace platform {

namespace {

// The decimal text of the value, empty for an absent, null or blank one.
QString decimal(const QJsonValue &v, QString *mostrado)
{
    QString t;
    if (v.isDouble()) {
        // Six fixed decimals avoid an exponent: 12.5 is parsed from "12.500000". The text for
        // messages keeps 17 significant digits instead.
        t = QString::number(v.toDouble(), 'f', 6);
        if (mostrado)
            *mostrado = QString::number(v.toDouble(), 'g', 17);
    } else if (v.isString()) {
        t = v.toString().trimmed();
        if (mostrado)
            *mostrado = QLatin1Char('"') + t.left(40) + QLatin1Char('"');
    }
    return t;
}

template <typename T>
std::optional<T> le(const QJsonValue &v, QString *mostrado)
{
    const QString t = decimal(v, mostrado);
    if (t.isEmpty())
        return T();
    return T::parse(t);
}

} // namespace

std::optional<Currency> dinheiroJson(const QJsonValue &v, QString *mostrado)
{
    return le<Currency>(v, mostrado);
}

std::optional<Quantity> quantidadeJson(const QJsonValue &v, QString *mostrado)
{
    return le<Quantity>(v, mostrado);
}

} // namespace platform
