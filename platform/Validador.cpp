/*
 * Filters typed text down to its usable characters and computes or compares the two mod-11 check
 * digits of CNPJ and CPF numbers. The validators strip punctuation first, test the length,
 * recompute both digits from the base and compare them with the last two characters. The second
 * digit is computed over the base plus the first digit, so the order of the two steps is fixed.
 */
#include "platform/Validador.h"

namespace platform {

namespace {
// The characters `mapa` keeps (mapped), in order; text that is kept whole comes back shared, without a copy.
template <typename Mapa>
QString filtra(const QString &text, Mapa mapa)
{
    qsizetype i = 0;
    for (; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        // NUL is tested on its own because the mappings return 0 for it, which would look like a
        // kept character.
        if (u == 0 || mapa(u) != u)
            break;
    }
    if (i == text.size())
        return text;
    QString out(text.size(), Qt::Uninitialized);
    char16_t *d = reinterpret_cast<char16_t *>(out.data());
    const char16_t *s = reinterpret_cast<const char16_t *>(text.constData());
    qsizetype n = 0;
    for (qsizetype k = 0; k < text.size(); ++k)
        if (const char16_t m = mapa(s[k]))
            d[n++] = m;
    out.truncate(n);
    return out;
}
} // namespace

QString soNumeros(const QString &text)
{
    return filtra(text, [](char16_t u) -> char16_t { return u >= '0' && u <= '9' ? u : 0; });
}

QString soAlfanumericos(const QString &text)
{
    return filtra(text, [](char16_t u) -> char16_t {
        if ((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z'))
            return u;
        return u >= 'a' && u <= 'z' ? char16_t(u - 32) : 0;
    });
}

namespace {
// Sums each character's code minus 48 times its weight, so 'A' counts 17. Callers must pass at
// least n characters, already checked. Remainders 0 and 1 give 0; otherwise 11 minus the
// remainder, which keeps the result within one digit.
int mod11Digit(const QString &s, const int *weights, int n)
{
    int sum = 0;
    for (int i = 0; i < n; ++i)
        sum += (s[i].unicode() - '0') * weights[i];
    const int r = sum % 11;
    return r < 2 ? 0 : 11 - r;
}
} // namespace

QString digitosCNPJ(const QString &base)
{
    if (base.size() != 12)
        return {};
    for (QChar c : base) {
        const char16_t u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z')))
            return {};
    }
    static const int w1[12] = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    static const int w2[13] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    const int d1 = mod11Digit(base, w1, 12);
    const QString s13 = base + QChar('0' + d1);
    const int d2 = mod11Digit(s13, w2, 13);
    return QString(QChar('0' + d1)) + QChar('0' + d2);
}

bool validaCNPJ(const QString &text)
{
    const QString s = soAlfanumericos(text);
    if (s.size() != 14)
        return false;
    // Letters may stand only in the first twelve places; the check digits are numeric.
    if (!s[12].isDigit() || !s[13].isDigit())
        return false;
    return digitosCNPJ(s.left(12)) == s.right(2);
}

QString digitosCPF(const QString &base)
{
    if (base.size() != 9 || soNumeros(base) != base)
        return {};
    static const int w1[9] = {10, 9, 8, 7, 6, 5, 4, 3, 2};
    static const int w2[10] = {11, 10, 9, 8, 7, 6, 5, 4, 3, 2};
    // For base 123456789 the first sum is 210, remainder 1, digit 0; the second is 255, remainder
    // 2, digit 9, giving "09".
    const int d1 = mod11Digit(base, w1, 9);
    const int d2 = mod11Digit(base + QChar('0' + d1), w2, 10);
    return QString(QChar('0' + d1)) + QChar('0' + d2);
}

bool validaCPF(const QString &text)
{
    const QString s = soNumeros(text);
    if (s.size() != 11)
        return false;
    return digitosCPF(s.left(9)) == s.right(2);
}

} // namespace platform
