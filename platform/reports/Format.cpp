/*
 * Turns report values into text and into exact amounts for sums. Numbers are first brought to one
 * integer scale of eight decimals, so masks and rounding work on exact decimals and not on
 * doubles. formatValue picks the route by the variant's type and supplies a default mask where the
 * type needs one; dates go through a translation of the mask into Qt's own letters.
 */
#include "platform/reports/Format.h"

#include "platform/Currency.h"
#include "platform/DAZuUtil.h"

namespace reports {

namespace {
constexpr int Scale = 8;

// The value as an integer of 10^-8 units.
bool toScaled(const QVariant &v, __int128 &out)
{
    if (!v.isValid() || v.isNull())
        return false;
    const int t = v.userType();
    if (t == qMetaTypeId<platform::Currency>()) {
        // Raw Currency counts 10^-4 units, so 10^4 brings it to 10^-8: 12.34 is 123400 raw and
        // becomes 1234000000. Quantity counts 10^-3 units and needs 10^5.
        out = __int128(v.value<platform::Currency>().raw()) * 10000;
        return true;
    }
    if (t == qMetaTypeId<platform::Quantity>()) {
        out = __int128(v.value<platform::Quantity>().raw()) * 100000;
        return true;
    }
    QString text;
    switch (t) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::Long:
        out = __int128(v.toLongLong()) * 100000000;
        return true;
    case QMetaType::Double:
    case QMetaType::Float:
        // Fifteen significant digits drop the binary noise of a double, so 0.1 + 0.2 is read as
        // 0.3. Very small or large values come out with an exponent and are written again with
        // fixed decimals.
        text = QString::number(v.toDouble(), 'g', 15);
        if (text.contains(QLatin1Char('e')))
            text = QString::number(v.toDouble(), 'f', Scale);
        break;
    case QMetaType::QString:
        text = v.toString();
        break;
    default:
        return false;
    }
    const auto s = platform::parseScaled(text, Scale);
    if (!s)
        return false;
    out = *s;
    return true;
}

} // namespace

std::optional<qint64> toRaw4(const QVariant &value)
{
    __int128 v;
    // Text is refused even when it looks numeric, although toScaled could parse it; isNumeric
    // keeps the same rule.
    if (value.userType() == QMetaType::QString || !toScaled(value, v))
        return std::nullopt;
    // Goes from eight decimals to four: 1.00005 is 100005000, and 10000.5 rounds to 10001, that is
    // 1.0001.
    return qint64(platform::divRound(v, 10000, platform::RoundMode::HalfAwayFromZero));
}

bool isNumeric(const QVariant &value)
{
    __int128 x;
    return value.userType() != QMetaType::QString && toScaled(value, x);
}

QString formatNumber(const QVariant &value, const QString &maskIn)
{
    __int128 v = 0;
    if (!toScaled(value, v))
        return {};
    QString mask = maskIn;
    if (mask.isEmpty())
        mask = QStringLiteral(",0.00");
    // "%W.Dn": thousands grouping with D decimals.
    if (mask.startsWith(QLatin1Char('%')) && mask.endsWith(QLatin1Char('n'))) {
        // Only the part after the point counts: "%2.2n" gives ",0.00" and "%2.0n" gives ",0".
        // Without a point, two decimals are used.
        const int dot = mask.indexOf(QLatin1Char('.'));
        const int dec = dot < 0 ? 2 : mask.mid(dot + 1, mask.size() - dot - 2).toInt();
        mask = QStringLiteral(",0") + (dec > 0 ? QStringLiteral(".") + QString(dec, QLatin1Char('0')) : QString());
    }
    return platform::FormatEscaladoBr(v, Scale, mask);
}

QString formatDateTime(const QDateTime &value, const QString &mask)
{
    if (!value.isValid())
        return {};
    // Program masks: d, m (month, or minutes right after h), y, h, n (minutes), s.
    QString qt;
    // Set by an hour run and left alone by separators, so "hh:mm" becomes "HH:mm" while
    // "dd/mm/yyyy" becomes "dd/MM/yyyy".
    bool afterHour = false;
    for (int i = 0; i < mask.size();) {
        const QChar c = mask[i].toLower();
        int run = 1;
        while (i + run < mask.size() && mask[i + run].toLower() == c)
            ++run;
        const QString rep = QString(run, c);
        if (c == QLatin1Char('d')) {
            qt += rep;
            afterHour = false;
        } else if (c == QLatin1Char('y')) {
            qt += rep;
            afterHour = false;
        } else if (c == QLatin1Char('m')) {
            qt += afterHour ? QString(run, QLatin1Char('m')) : QString(run, QLatin1Char('M'));
            afterHour = false;
        } else if (c == QLatin1Char('n')) {
            qt += QString(run, QLatin1Char('m'));
        } else if (c == QLatin1Char('h')) {
            // Capital H keeps Qt on the 24-hour clock.
            qt += QString(run, QLatin1Char('H'));
            afterHour = true;
        } else if (c == QLatin1Char('s')) {
            qt += rep;
            afterHour = false;
        } else if (c.isLetter()) {
            // Other letters are quoted so that Qt prints them instead of reading them as format
            // codes.
            qt += QLatin1Char('\'') + mask.mid(i, run) + QLatin1Char('\'');
        } else {
            qt += mask.mid(i, run);
        }
        i += run;
    }
    return value.toString(qt);
}

QString formatValue(const QVariant &value, const QString &mask)
{
    if (!value.isValid() || value.isNull())
        return {};
    const int t = value.userType();
    if (t == QMetaType::QDate)
        return formatDateTime(QDateTime(value.toDate(), QTime(0, 0)), mask.isEmpty() ? QStringLiteral("dd/mm/yyyy") : mask);
    if (t == QMetaType::QDateTime)
        return formatDateTime(value.toDateTime(), mask.isEmpty() ? QStringLiteral("dd/mm/yyyy hh:nn:ss") : mask);
    // The date only makes the QDateTime valid; the default mask shows just the time.
    if (t == QMetaType::QTime)
        return formatDateTime(QDateTime(QDate(2000, 1, 1), value.toTime()), mask.isEmpty() ? QStringLiteral("hh:nn:ss") : mask);
    if (t == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("Sim") : QStringLiteral("Não");
    if (t == qMetaTypeId<platform::Currency>() || t == QMetaType::Double || t == QMetaType::Float)
        return formatNumber(value, mask);
    if (t == qMetaTypeId<platform::Quantity>())
        return formatNumber(value, mask.isEmpty() ? QStringLiteral(",0.000") : mask);
    // Integers reach this point and are formatted only when a mask is given; text fails isNumeric
    // and is returned as it is, mask or not.
    if (!mask.isEmpty() && isNumeric(value))
        return formatNumber(value, mask);
    return value.toString();
}

} // namespace reports
