/*
 * Converts text to and from Windows-1252, strips accents and blanks, and checks GTIN, state and
 * municipality codes. Both conversion directions read one table, so a character the code page
 * holds survives the round trip that estreitaWindows1252 makes. The GTIN and municipality checks
 * each build on a smaller check. The functions keep no state and report bad input through their
 * results, not by throwing.
 */
#include "platform/TextoUtil.h"

#include <algorithm>

namespace platform {

namespace {
// Windows-1252 bytes 0x80..0x9F; 0 marks the five unassigned bytes.
constexpr char16_t kCp1252Alto[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Gives the byte for a UTF-16 unit, or -1 when the code page lacks it. The euro sign sits at index
// 0 of the table and so becomes 0x80.
int byteWindows1252(char16_t u)
{
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return u;
    for (int i = 0; i < 32; ++i)
        if (kCp1252Alto[i] != 0 && kCp1252Alto[i] == u)
            return 0x80 + i;
    if (u >= 0x80 && u <= 0x9F && kCp1252Alto[u - 0x80] == 0)
        return u; // the unassigned bytes keep their C1 control
    return -1;
}
} // namespace

// The inverse of byteWindows1252: 0x80 gives U+20AC, while the unassigned 0x81 gives U+0081.
QChar charWindows1252(unsigned char b)
{
    if (b >= 0x80 && b <= 0x9F && kCp1252Alto[b - 0x80] != 0)
        return QChar(kCp1252Alto[b - 0x80]);
    return QChar(char16_t(b));
}

QString tiraAcentos(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // Only accented Latin letters are decomposed: "ç" splits into "c" and a cedilla and leaves
        // "c". "ø" has no decomposition and stays, as do characters outside this range.
        if (u >= 0xC0 && u <= 0x24F) {
            const QString d = QString(c).normalized(QString::NormalizationForm_D);
            if (d.size() > 1 && d[0].unicode() < 0x80 && d[0].isLetter()) {
                out += d[0];
                continue;
            }
        }
        out += c;
    }
    return out;
}

// Each character the code page lacks, a lone surrogate included, becomes one question mark.
QByteArray paraWindows1252(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i; // one character outside the code page, one question mark
        const int b = byteWindows1252(c.unicode());
        out += b < 0 ? '?' : char(b);
    }
    return out;
}

QString deWindows1252(const QByteArray &bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (char ch : bytes)
        out += charWindows1252(static_cast<unsigned char>(ch));
    return out;
}

QString estreitaWindows1252(const QString &text)
{
    return deWindows1252(paraWindows1252(text));
}

QString trimEsquerda(const QString &text)
{
    int i = 0;
    while (i < text.size() && text[i].unicode() <= 0x20)
        ++i;
    return text.mid(i);
}

QString trimDireita(const QString &text)
{
    int n = text.size();
    while (n > 0 && text[n - 1].unicode() <= 0x20)
        --n;
    return text.left(n);
}

QString trimControle(const QString &text)
{
    // The empty test must come first, since front and back need a character. Text with nothing to
    // trim is returned without building a new string.
    if (text.isEmpty() || (text.front().unicode() > 0x20 && text.back().unicode() > 0x20))
        return text;
    return trimEsquerda(trimDireita(text));
}

// Takes the code without its check digit and returns that digit, or -1 for empty text or a
// non-digit. For "1234567" the sum is 21+6+15+4+9+2+3 = 60, and the outer remainder turns 10 - 0
// into 0.
int digitoGTIN(const QString &s)
{
    if (s.isEmpty())
        return -1;
    int soma = 0;
    // Weights 3, 1, 3, ... from the rightmost digit leftwards.
    for (int i = s.size() - 1, peso = 3; i >= 0; --i, peso = 4 - peso) {
        const char16_t u = s[i].unicode();
        if (u < '0' || u > '9')
            return -1;
        soma += (u - '0') * peso;
    }
    return (10 - soma % 10) % 10;
}

bool validaGTIN(const QString &gtin)
{
    const int n = gtin.size();
    if (n != 8 && n != 12 && n != 13 && n != 14)
        return false;
    // The last character is compared as a character, so a letter there fails without a test of its
    // own.
    const int d = digitoGTIN(gtin.left(n - 1));
    return d >= 0 && gtin[n - 1] == QChar('0' + d);
}

bool validaCodigoUF(int cUF)
{
    static const int codigos[] = {12, 27, 16, 13, 29, 23, 53, 32, 52, 21, 51, 50, 31, 15, 25,
                                  41, 26, 22, 33, 24, 43, 11, 14, 42, 35, 28, 17, 90, 91};
    for (int c : codigos)
        if (c == cUF)
            return true;
    return false;
}

bool validaCodigoMunicipio(int cMun)
{
    // Accepted ahead of the other checks, which would refuse it because 99 is not a listed state
    // code.
    if (cMun == 9999999)
        return true;
    if (cMun < 0)
        return false;
    // Codes created after the check-digit rule, which do not follow it: a code sharing their first six
    // digits is valid only when it is one of them.
    static const int excecoes[] = {2201919, 2202251, 2201988, 2611533, 3117836,
                                   3152131, 4305871, 5203939, 5203962};
    if (cMun >= 100000) {
        int seis = cMun;
        // Brings longer numbers down to their first six digits, so 2201919 is compared as 220191.
        while (seis >= 1000000)
            seis /= 10;
        bool prefixo = false;
        for (int e : excecoes)
            prefixo = prefixo || e / 10 == seis;
        if (prefixo)
            return std::find(std::begin(excecoes), std::end(excecoes), cMun) != std::end(excecoes);
    }
    if (cMun < 1000000 || cMun > 9999999)
        return false;
    // The first two digits must be a known state, and the four before the check digit may not all
    // be zero, which refuses 3500000.
    if (!validaCodigoUF(cMun / 100000) || (cMun / 10) % 10000 == 0)
        return false;
    // The weight 0 leaves the check digit out, and two-digit products add their digits. For
    // 3550308 the sum is 3+1+5+0+3+0 = 12, so the check digit is 10 - 2 = 8.
    static const int pesos[7] = {1, 2, 1, 2, 1, 2, 0};
    int soma = 0;
    for (int i = 6, resto = cMun; i >= 0; --i, resto /= 10) {
        const int p = (resto % 10) * pesos[i];
        soma += p / 10 + p % 10;
    }
    const int r = soma % 10;
    const int dv = r == 0 ? 0 : 10 - r;
    return cMun % 10 == dv;
}

} // namespace platform
