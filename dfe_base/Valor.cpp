/*
 * Converts field values between their typed form, text and exact decimals. Valor holds one of
 * several types; its conversions to money and quantity pass through Decimal, which keeps the
 * digits as text until they are rounded or scaled. Decimal rounds in one place, formatar, and the
 * rounded scaled integers are built from its text. Date conversions meet in dataHoraEscrita, which
 * raises on unreadable text, while toDateTime turns that into an invalid date for the reader side.
 */
#include "dfe_base/Valor.h"

#include "platform/Excecao.h"

#include <charconv>
#include <cmath>

namespace dfe {

namespace {
// Day 0 of the day count, and the date given to a value that has only a time.
const QDate kDataZero(1899, 12, 30);

QString semZerosEsquerda(const QString &s)
{
    int i = 0;
    // Stops one digit short of the end so that "000" leaves "0".
    while (i < s.size() - 1 && s[i] == QLatin1Char('0'))
        ++i;
    return s.isEmpty() ? QStringLiteral("0") : s.mid(i);
}

QString semZerosDireita(const QString &s)
{
    int n = s.size();
    while (n > 0 && s[n - 1] == QLatin1Char('0'))
        --n;
    return s.left(n);
}

// Accepts ASCII digits only, since later code computes a digit as c - '0'. Empty text passes, so
// the caller has to check for it.
bool soDigitos(const QString &s)
{
    for (QChar c : s)
        if (c.unicode() < '0' || c.unicode() > '9')
            return false;
    return true;
}
} // namespace

std::optional<Decimal> Decimal::ler(const QString &entrada)
{
    QString t = entrada.trimmed();
    Decimal d;
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        d.negativo = t[0] == QLatin1Char('-');
        t = t.mid(1);
    }
    // The comma is looked for only when there is no point: "1.234,56" splits at the point, leaves
    // "234,56" as the fraction and is refused.
    int sep = t.indexOf(QLatin1Char('.'));
    if (sep < 0)
        sep = t.indexOf(QLatin1Char(','));
    const QString ip = sep < 0 ? t : t.left(sep);
    const QString fp = sep < 0 ? QString() : t.mid(sep + 1);
    // One side may be empty, as in ".5" or "5.", but not both.
    if ((ip.isEmpty() && fp.isEmpty()) || !soDigitos(ip) || !soDigitos(fp))
        return std::nullopt;
    d.inteiro = semZerosEsquerda(ip);
    d.fracao = semZerosDireita(fp);
    // Zero loses its sign, so "-0.00" equals "0" in the field-by-field comparison.
    if (d.zero())
        d.negativo = false;
    return d;
}

Decimal Decimal::deRaw(int64_t raw, int casas)
{
    Decimal d;
    d.negativo = raw < 0;
    // Negating in unsigned arithmetic gives the right magnitude even for the lowest int64_t, whose
    // negation does not fit the signed type.
    const unsigned long long a = raw < 0 ? 0ULL - static_cast<unsigned long long>(raw)
                                         : static_cast<unsigned long long>(raw);
    QString digitos = QString::number(a);
    // Pads until one integer digit stands before the fraction: raw -5 with casas 4 becomes
    // "00005", split into "0" and "0005", so -0.0005.
    if (digitos.size() <= casas)
        digitos = QString(casas - digitos.size() + 1, QLatin1Char('0')) + digitos;
    d.inteiro = semZerosEsquerda(digitos.left(digitos.size() - casas));
    d.fracao = semZerosDireita(digitos.right(casas));
    if (d.zero())
        d.negativo = false;
    return d;
}

std::optional<Decimal> Decimal::deDouble(double v)
{
    if (!std::isfinite(v))
        return std::nullopt;
    // Without a precision, to_chars gives the fewest digits that read back to the same double, so
    // 0.1 gives "0.1". The fixed form has no exponent, which ler would refuse, and its longest
    // texts, over 300 characters, fit the buffer.
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    if (r.ec != std::errc())
        return std::nullopt;
    return ler(QString::fromLatin1(buf, int(r.ptr - buf)));
}

QString Decimal::formatar(int casas, QChar separador) const
{
    QString fr = fracao;
    // Pads or cuts the fraction to casas digits; fr itself stays whole, so the first dropped digit
    // can still be examined below.
    QString digitos = inteiro + fr.leftJustified(casas, QLatin1Char('0'), true);
    if (fr.size() > casas && fr[casas].unicode() >= '5') {
        // Half away from zero: add one unit in the last place kept.
        int i = digitos.size() - 1;
        // Example: 9.995 with two decimals keeps "999" and drops a 5; each 9 turns to 0, the carry
        // runs off the left and a "1" is put in front, giving "10.00".
        while (i >= 0) {
            if (digitos[i] == QLatin1Char('9')) {
                digitos[i] = QLatin1Char('0');
                --i;
            } else {
                digitos[i] = QChar(digitos[i].unicode() + 1);
                break;
            }
        }
        if (i < 0)
            digitos.prepend(QLatin1Char('1'));
    }
    QString ip = semZerosEsquerda(digitos.left(digitos.size() - casas));
    QString fp = digitos.right(casas);
    QString out = ip;
    if (casas > 0)
        out += separador + fp;
    // The sign is decided after rounding, so -0.004 with two decimals gives "0.00".
    const bool tudoZero = ip == QLatin1String("0") && (fp.isEmpty() || fp.count(QLatin1Char('0')) == fp.size());
    if (negativo && !tudoZero)
        out.prepend(QLatin1Char('-'));
    return out;
}

QString Decimal::texto() const
{
    QString out = negativo ? QStringLiteral("-") : QString();
    out += inteiro;
    if (!fracao.isEmpty())
        out += QLatin1Char('.') + fracao;
    return out;
}

bool Decimal::escaladoExato(int64_t &valor, int &casas) const
{
    // Eighteen digits stay below the int64_t limit of about 9.2e18, so the loop cannot overflow.
    if (inteiro.size() + fracao.size() > 18)
        return false;
    int64_t v = 0;
    for (const QString *parte : {&inteiro, &fracao})
        for (QChar c : *parte) {
            const int d = c.unicode() - '0';
            if (d < 0 || d > 9)
                return false;
            v = v * 10 + d;
        }
    // 10.5 gives valor 105 and casas 1; both outputs are written only on success.
    valor = negativo ? -v : v;
    casas = int(fracao.size());
    return true;
}

std::optional<int64_t> Decimal::escalado(int casas) const
{
    // Removing the point from the rounded text makes the integer follow the same rounding: 1.23456
    // with four decimals gives "1.2346", then 12346.
    QString t = formatar(casas);
    t.remove(QLatin1Char('.'));
    bool ok = false;
    const qint64 v = t.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

std::optional<__int128> Decimal::escaladoLargo(int casas) const
{
    const QString t = formatar(casas).remove(QLatin1Char('.')).remove(QLatin1Char('-'));
    // 38 digits always fit 128 bits signed.
    if (t.size() > 38)
        return std::nullopt;
    __int128 v = 0;
    for (QChar c : t)
        v = v * 10 + (c.unicode() - '0');
    return negativo ? -v : v;
}

std::optional<core::Currency> Decimal::paraCurrency() const
{
    const auto v = escalado(4);
    return v ? std::optional<core::Currency>(core::Currency::fromRaw(*v)) : std::nullopt;
}

std::optional<int> casasDoUnitario(const Decimal &unitario, core::Currency quantidade, core::Currency total, int minimo,
                                   int maximo)
{
    __int128 escala = 1;
    for (int d = 0; d < minimo; ++d)
        escala *= 10;
    // Example with 0.3333 times 3 against 1.00, from two decimals: 33 * 30000 differs from 10000 *
    // 100 by 10000, above the limit of 5000. At three decimals 333 * 30000 again differs by 10000,
    // now under 50000, so the result is 3.
    for (int d = minimo; d <= maximo; ++d, escala *= 10) {
        const std::optional<__int128> u = unitario.escaladoLargo(d);
        if (!u)
            return std::nullopt;
        // The quantity (four decimals) times the value at d decimals against the total, at d + 4 decimals.
        __int128 diferenca = *u * quantidade.raw() - __int128(total.raw()) * escala;
        if (diferenca < 0)
            diferenca = -diferenca;
        // Half a cent is 50 at four decimals, scaled like the difference; a difference of exactly
        // that much does not pass.
        if (diferenca < 50 * escala)
            return d;
    }
    return std::nullopt;
}

// ---- Valor ------------------------------------------------------------------------------------

QString Valor::toString() const
{
    return std::visit(
        [](const auto &v) -> QString {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                return {};
            else if constexpr (std::is_same_v<T, QString>)
                return v;
            else if constexpr (std::is_same_v<T, qint64>)
                return QString::number(v);
            else if constexpr (std::is_same_v<T, bool>)
                return v ? QStringLiteral("true") : QStringLiteral("false");
            else if constexpr (std::is_same_v<T, double>) {
                const auto d = Decimal::deDouble(v);
                return d ? d->texto() : QString::number(v);
            } else if constexpr (std::is_same_v<T, core::Currency>)
                return Decimal::deRaw(v.raw(), 4).texto();
            else if constexpr (std::is_same_v<T, core::Quantity>)
                return Decimal::deRaw(v.raw(), 3).texto();
            else if constexpr (std::is_same_v<T, Decimal>)
                return v.texto();
            else if constexpr (std::is_same_v<T, QDate>)
                return v.toString(QStringLiteral("yyyy-MM-dd"));
            else if constexpr (std::is_same_v<T, QDateTime>)
                return v.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
            else
                return v.toString(QStringLiteral("HH:mm:ss"));
        },
        m_v);
}

bool Valor::fixo(int64_t &escalado, int &casas) const
{
    if (auto c = std::get_if<core::Currency>(&m_v)) {
        escalado = c->raw();
        casas = 4;
    } else if (auto q = std::get_if<core::Quantity>(&m_v)) {
        escalado = q->raw();
        casas = 3;
    } else if (auto i = std::get_if<qint64>(&m_v)) {
        escalado = *i;
        casas = 0;
    } else {
        return false;
    }
    return true;
}

std::optional<Decimal> Valor::toDecimal() const
{
    if (auto s = std::get_if<QString>(&m_v))
        return Decimal::ler(*s);
    if (auto i = std::get_if<qint64>(&m_v))
        return Decimal::deRaw(*i, 0);
    if (auto d = std::get_if<double>(&m_v))
        return Decimal::deDouble(*d);
    if (auto c = std::get_if<core::Currency>(&m_v))
        return Decimal::deRaw(c->raw(), 4);
    if (auto q = std::get_if<core::Quantity>(&m_v))
        return Decimal::deRaw(q->raw(), 3);
    if (auto x = std::get_if<Decimal>(&m_v))
        return *x;
    return std::nullopt;
}

std::optional<qint64> Valor::toInteger() const
{
    if (auto s = std::get_if<QString>(&m_v)) {
        bool ok = false;
        // Text must be a plain whole number: "10" reads and "10.0" does not, although a Decimal of
        // 10.0 does.
        const qint64 v = s->trimmed().toLongLong(&ok, 10);
        return ok ? std::optional<qint64>(v) : std::nullopt;
    }
    if (auto i = std::get_if<qint64>(&m_v))
        return *i;
    if (auto d = toDecimal(); d && d->inteiroSemFracao()) {
        bool ok = false;
        const qint64 v = d->inteiro.toLongLong(&ok);
        if (ok)
            return d->negativo ? -v : v;
    }
    return std::nullopt;
}

int Valor::toInt() const
{
    const auto v = toInteger();
    // A whole number outside the int range gives 0 instead of being cut: 3000000000 becomes 0.
    return v && *v >= INT32_MIN && *v <= INT32_MAX ? int(*v) : 0;
}

qint64 Valor::toInt64() const
{
    return toInteger().value_or(0);
}

double Valor::toDouble() const
{
    if (auto d = std::get_if<double>(&m_v))
        return *d;
    const auto x = toDecimal();
    return x ? x->texto().toDouble() : 0.0;
}

core::Currency Valor::toCurrency() const
{
    const auto x = toDecimal();
    const auto r = x ? x->escalado(4) : std::nullopt;
    return core::Currency::fromRaw(r.value_or(0));
}

core::Quantity Valor::toQuantity() const
{
    const auto x = toDecimal();
    const auto r = x ? x->escalado(3) : std::nullopt;
    return core::Quantity::fromRaw(r.value_or(0));
}

bool Valor::toBool() const
{
    if (auto b = std::get_if<bool>(&m_v))
        return *b;
    if (auto s = std::get_if<QString>(&m_v)) {
        // Text is true only as "true", in any letter case, or "1".
        const QString t = s->trimmed().toLower();
        return t == QLatin1String("true") || t == QLatin1String("1");
    }
    return toInt64() != 0;
}

QDate Valor::toDate() const
{
    const QDateTime dt = toDateTime();
    return dt.isValid() ? dt.date() : QDate();
}

// A held QDateTime comes back as it is. Other values are rebuilt field by field, so 08:00 in the
// UTC carrier becomes 08:00 local instead of being shifted.
QDateTime Valor::toDateTime() const
{
    if (auto dt = std::get_if<QDateTime>(&m_v))
        return *dt;
    QDateTime civil;
    try {
        civil = dataHoraEscrita();
    } catch (const platform::EConvertError &) {
        return {};
    }
    // The fields as local date and time.
    return civil.isValid() ? QDateTime(civil.date(), civil.time()) : QDateTime();
}

QTime Valor::toTime() const
{
    if (auto t = std::get_if<QTime>(&m_v))
        return *t;
    const QDateTime dt = toDateTime();
    return dt.isValid() ? dt.time() : QTime();
}

QDateTime Valor::dataHoraEscrita() const
{
    // Date and time fields as given, kept in UTC so no local clock change can shift them.
    auto civil = [](const QDate &d, const QTime &t) { return QDateTime(d, t, Qt::UTC); };
    if (isNull())
        return {};
    if (auto d = std::get_if<QDate>(&m_v))
        return d->isValid() ? civil(*d, QTime(0, 0)) : QDateTime();
    if (auto dt = std::get_if<QDateTime>(&m_v))
        return dt->isValid() ? civil(dt->date(), dt->time()) : QDateTime();
    if (auto t = std::get_if<QTime>(&m_v))
        return t->isValid() ? civil(kDataZero, *t) : QDateTime();
    if (auto s = std::get_if<QString>(&m_v)) {
        const QString t = s->trimmed();
        if (t.isEmpty())
            return {};
        struct Formato { const char *data; const char *hora; int separador; };
        // Date part, time part (empty: none) and the one character between them.
        static const Formato formatos[] = {{"yyyy-MM-dd", "HH:mm:ss", 'T'}, {"yyyy-MM-dd", "HH:mm:ss", ' '},
                                           {"dd/MM/yyyy", "HH:mm:ss", ' '}, {"yyyy-MM-dd", "", 0},
                                           {"dd/MM/yyyy", "", 0}, {"", "HH:mm:ss", 0}};
        // Patterns with both parts come first because longer text is accepted and its rest
        // ignored: with date-only first, "2024-01-31T10:20:30" would read as midnight. For the
        // same reason a suffix such as "-03:00" is dropped, not applied.
        for (const Formato &f : formatos) {
            const int td = int(qstrlen(f.data)), th = int(qstrlen(f.hora));
            const int total = td + th + (td && th ? 1 : 0);
            if (t.size() < total)
                continue;
            if (td && th && t[td] != QLatin1Char(char(f.separador)))
                continue;
            const QDate d = td ? QDate::fromString(t.left(td), QLatin1String(f.data)) : kDataZero;
            // With both parts total is 19, so the time starts at 19 - 8 = 11, right after the
            // separator.
            const QTime h = th ? QTime::fromString(t.mid(total - th, th), QLatin1String(f.hora)) : QTime(0, 0);
            if (d.isValid() && h.isValid())
                return civil(d, h);
        }
        throw platform::EConvertError(QLatin1Char('\'') + t + QStringLiteral("' is not a valid date and time"));
    }
    const auto x = toDecimal();
    if (!x)
        return {};
    return dataHoraDeDias(x->texto().toDouble());
}

QDateTime dataHoraDeDias(double dias)
{
    // Rounding the whole count to milliseconds before splitting lets a fraction just below 1 carry
    // into the next day.
    const long long ms = std::llround(dias * 86400000.0);
    long long d = ms / 86400000LL;
    long long resto = ms % 86400000LL;
    // Division truncates toward zero, so a negative remainder is moved to the day before: -0.25 is
    // -21600000 ms, giving day -1 and 64800000 ms, 1899-12-29 18:00.
    if (resto < 0) {
        resto += 86400000LL;
        --d;
    }
    return QDateTime(kDataZero.addDays(d), QTime(0, 0).addMSecs(int(resto)), Qt::UTC);
}

double diasDeDataHora(const QDateTime &dt)
{
    if (!dt.isValid())
        return 0.0;
    const double d = double(kDataZero.daysTo(dt.date()));
    return d + double(dt.time().msecsSinceStartOfDay()) / 86400000.0;
}

} // namespace dfe
