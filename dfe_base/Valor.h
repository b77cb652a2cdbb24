#pragma once
// The value of one XML field: what the text writer formats and what the text reader returns.
// Money and quantities keep their exact decimal value; decimal text never goes through double
// unless the value itself is a double.
#include "core/Currency.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <concepts>
#include <optional>
#include <variant>

namespace dfe {

// Exact decimal number of any length: sign, integer digits and fraction digits as text. Holds the
// fiscal values that carry more decimals than Currency (unit values with up to ten decimals).
struct Decimal {
    bool negativo = false;
    QString inteiro = QStringLiteral("0"); // at least one digit, no leading zeros
    QString fracao;                        // no trailing zeros

    Decimal() = default;
    // The exact value of a fixed-point amount or quantity.
    Decimal(core::Currency c) : Decimal(deRaw(c.raw(), 4)) {}
    Decimal(core::Quantity q) : Decimal(deRaw(q.raw(), 3)) {}

    // Reads "123", "-1.5", "1,25", "+.5". No grouping, no exponent.
    static std::optional<Decimal> ler(const QString &texto);
    // The same for text known to be a number (zero when it is not one).
    static Decimal de(const QString &texto) { return ler(texto).value_or(Decimal()); }
    static Decimal deRaw(int64_t raw, int casas);
    static std::optional<Decimal> deDouble(double v);

    // Same value (the form is normalised, so the fields compare).
    bool operator==(const Decimal &) const = default;

    bool zero() const { return inteiro == QLatin1String("0") && fracao.isEmpty(); }
    bool inteiroSemFracao() const { return fracao.isEmpty(); }
    // The digits as one integer with `casas` = the fraction's length; false beyond 18 digits.
    bool escaladoExato(int64_t &valor, int &casas) const;
    // Rounded half away from zero to `casas` decimals, with `separador`; "-" only when not zero.
    QString formatar(int casas, QChar separador = QLatin1Char('.')) const;
    // Shortest text: "10.5", "7", "-0.25".
    QString texto() const;
    // Scaled integer rounded half away from zero; nullopt on overflow.
    std::optional<int64_t> escalado(int casas) const;
    // The same in 128 bits (room for every value of the layout at ten decimals).
    std::optional<__int128> escaladoLargo(int casas) const;
    // Nearest Currency (four decimals, half away from zero); nullopt when it does not fit.
    std::optional<core::Currency> paraCurrency() const;
};

// The fewest decimals, from `minimo` up to `maximo`, with which `unitario` (rounded half away from zero) times
// `quantidade` comes within half a cent of `total`; nullopt when none does.
std::optional<int> casasDoUnitario(const Decimal &unitario, core::Currency quantidade, core::Currency total, int minimo,
                                   int maximo);

class Valor {
public:
    Valor() = default;
    Valor(const QString &s) : m_v(s) {}
    Valor(const char *s) : m_v(QString::fromUtf8(s)) {}
    Valor(QLatin1String s) : m_v(QString(s)) {}
    template <std::integral T>
        requires(!std::same_as<T, bool> && !std::same_as<T, char>)
    Valor(T v) : m_v(static_cast<qint64>(v)) {}
    Valor(bool b) : m_v(b) {}
    Valor(double d) : m_v(d) {}
    Valor(core::Currency c) : m_v(c) {}
    Valor(core::Quantity q) : m_v(q) {}
    Valor(const Decimal &d) : m_v(d) {}
    Valor(const QDate &d) : m_v(d) {}
    Valor(const QDateTime &d) : m_v(d) {}
    Valor(const QTime &t) : m_v(t) {}

    bool isNull() const { return std::holds_alternative<std::monostate>(m_v); }
    bool isString() const { return std::holds_alternative<QString>(m_v); }

    // Plain text of the value ("" for null; dates in ISO form; decimals in their shortest form).
    QString toString() const;
    // Exact decimal value; nullopt when it does not read as a number.
    std::optional<Decimal> toDecimal() const;
    // Whole number; nullopt when it is not one or does not fit 64 bits.
    std::optional<qint64> toInteger() const;
    // A fixed-point value (Currency: 4 decimals, Quantity: 3, integer: 0) as its scaled integer and
    // number of decimals; false for the other kinds.
    bool fixo(int64_t &escalado, int &casas) const;

    // Reader side conversions (0 / invalid when the value is not of that kind).
    int toInt() const;
    qint64 toInt64() const;
    double toDouble() const;
    core::Currency toCurrency() const;
    core::Quantity toQuantity() const;
    bool toBool() const;
    // Dates: a null or invalid date is the "not set" date; a double counts days since 1899-12-30.
    QDate toDate() const;
    QDateTime toDateTime() const;
    QTime toTime() const;

    // Date-time of the value for the writer; raises platform::EConvertError when a text does not
    // read as a date-time. A null result means the zero date.
    QDateTime dataHoraEscrita() const;

    const auto &variante() const { return m_v; }

private:
    std::variant<std::monostate, QString, qint64, bool, double, core::Currency, core::Quantity,
                 Decimal, QDate, QDateTime, QTime>
        m_v;
};

// Days since 1899-12-30 (fraction = time of day) and back; 0 is the zero date (null result).
QDateTime dataHoraDeDias(double dias);
double diasDeDataHora(const QDateTime &dt);

} // namespace dfe
