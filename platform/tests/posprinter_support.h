#pragma once
// Helpers of the POS-printer tests: byte arrays written as hex, and a temporary folder.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <iconv.h>

namespace posprinter_test {

// "1B 40 0A" -> bytes
inline QByteArray H(const char *hex)
{
    return QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
}

inline QByteArray T(const char *ascii)
{
    return QByteArray(ascii);
}

// glibc iconv, character by character, '?' for a character the page lacks.
inline QByteArray iconvPorCaractere(const QString &texto, const char *pagina)
{
    QByteArray out;
    iconv_t cd = iconv_open(pagina, "UTF-8");
    for (char32_t cp : texto.toUcs4()) {
        QByteArray in = QString::fromUcs4(&cp, 1).toUtf8();
        char buf[8];
        char *pin = in.data();
        char *pout = buf;
        size_t inLeft = static_cast<size_t>(in.size()), outLeft = sizeof buf;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &pin, &inLeft, &pout, &outLeft) == static_cast<size_t>(-1))
            out.append('?');
        else
            out.append(buf, static_cast<qsizetype>(sizeof buf - outLeft));
    }
    iconv_close(cd);
    return out;
}

} // namespace posprinter_test
