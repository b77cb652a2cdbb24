/*
 * Narrows Unicode text to the bytes of a printer code page. UTF-8 is converted directly; the other
 * pages go through a reverse table that is built from iconv on first use and then shared by later
 * calls. ASCII bypasses the table.
 */
#include "platform/DAZuPosCodePage.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <array>
#include <iconv.h>

namespace platform {

namespace {

const char *iconvName(TDAZuPosPaginaCodigo p)
{
    switch (p) {
    case pc437: return "CP437";
    case pc850: return "CP850";
    case pc852: return "CP852";
    case pc860: return "CP860";
    case pcPadrao:
    case pc1252: return "CP1252";
    case pcUTF8: break;
    }
    return nullptr;
}

// Unicode code point -> byte for the upper half of an 8-bit page, built once from glibc's tables.
using Tabela = QHash<char32_t, char>;

const Tabela &tabela(TDAZuPosPaginaCodigo p)
{
    // The lock covers only the lookup and the filling. Callers read the returned table after it is
    // released, so a filled table must not be changed or freed.
    static QMutex mutex;
    static std::array<Tabela *, 7> tabelas{};
    QMutexLocker lock(&mutex);
    // The ordinal is the index, so a new page needs a larger array as well as a name in iconvName.
    Tabela *&t = tabelas[static_cast<size_t>(p)];
    if (t)
        return *t;
    // Stored before iconv_open, so if that fails the empty table stays and non-ASCII characters
    // become '?'.
    t = new Tabela;
    iconv_t cd = iconv_open("UTF-32LE", iconvName(p));
    if (cd == reinterpret_cast<iconv_t>(-1))
        return *t;
    for (int b = 0x80; b <= 0xFF; ++b) {
        char in = static_cast<char>(b);
        unsigned char out[8] = {};
        char *pin = &in;
        char *pout = reinterpret_cast<char *>(out);
        size_t inLeft = 1, outLeft = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // Bytes the page leaves undefined, or that do not give exactly one code point, get no
        // entry.
        if (iconv(cd, &pin, &inLeft, &pout, &outLeft) == static_cast<size_t>(-1) || outLeft != 4)
            continue;
        // Little-endian: 0x80 in Windows-1252 yields AC 20 00 00, which is U+20AC.
        const char32_t cp = out[0] | (out[1] << 8) | (out[2] << 16) | (char32_t(out[3]) << 24);
        if (!t->contains(cp))
            t->insert(cp, in);
    }
    iconv_close(cd);
    return *t;
}

} // namespace

QStringList NomesPaginasCodigo()
{
    return {QStringLiteral("pcPadrao"), QStringLiteral("pc437"), QStringLiteral("pc850"), QStringLiteral("pc852"),
            QStringLiteral("pc860"),  QStringLiteral("pcUTF8"), QStringLiteral("pc1252")};
}

TDAZuPosPaginaCodigo PaginaCodigoDeOrdinal(int ordinal)
{
    if (ordinal < pcPadrao || ordinal > pc1252)
        return pcPadrao;
    return static_cast<TDAZuPosPaginaCodigo>(ordinal);
}

QByteArray CodificarPaginaCodigo(const QString &texto, TDAZuPosPaginaCodigo pagina)
{
    if (pagina == pcUTF8)
        return texto.toUtf8();
    const Tabela &t = tabela(pagina);
    QByteArray out;
    out.reserve(texto.size());
    // toUcs4 joins surrogate pairs, so an emoji gives one '?' rather than two.
    for (char32_t cp : texto.toUcs4()) {
        if (cp < 0x80)
            out.append(static_cast<char>(cp));
        else
            out.append(t.value(cp, '?'));
    }
    return out;
}

} // namespace platform
