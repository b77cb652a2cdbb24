/*
 * Checks the two filters that reduce typed text to its digits, or to digits and capital letters,
 * dropping everything else.
 */
#include "platform/Validador.h"

#include <gtest/gtest.h>

namespace {

struct CasoFiltro {
    const char16_t *entrada;
    const char16_t *numeros;
    const char16_t *alfanumericos;
};

TEST(Validador, DigitsAndAlphanumericsKeepOnlyTheirCharacters)
{
    // Small letters are raised, while accented ones are dropped rather than converted: in ção 7
    // only o and 7 remain, giving O7.
    const CasoFiltro casos[] = {
        {u"", u"", u""},
        {u"11222333000181", u"11222333000181", u"11222333000181"},
        {u"11.222.333/0001-81", u"11222333000181", u"11222333000181"},
        {u"12.abc.345/0001-xY", u"123450001", u"12ABC3450001XY"},
        {u"ção 7", u"7", u"O7"},
        {u" 1 2 ", u"12", u"12"},
    };
    for (const CasoFiltro &c : casos) {
        // Without a length, fromUtf16 stops at the first NUL, so the case with a NUL inside is
        // built separately below.
        const QString e = QString::fromUtf16(c.entrada);
        EXPECT_EQ(platform::soNumeros(e), QString::fromUtf16(c.numeros)) << e.toStdString();
        EXPECT_EQ(platform::soAlfanumericos(e), QString::fromUtf16(c.alfanumericos)) << e.toStdString();
    }
    // A NUL inside the text is dropped like any other character outside the set.
    const QString comNulo = QStringLiteral("12") + QChar(0) + QStringLiteral("3a");
    EXPECT_EQ(platform::soNumeros(comNulo), QStringLiteral("123"));
    EXPECT_EQ(platform::soAlfanumericos(comNulo), QStringLiteral("123A"));
}

} // namespace
