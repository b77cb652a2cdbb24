/*
 * Checks the text helpers in groups: removing accents, converting to and from Windows-1252,
 * trimming, and checking GTIN and municipality codes. Characters without a Windows-1252 byte
 * become a question mark, and the check functions answer false for malformed input instead of
 * failing.
 */
#include "platform/TextoUtil.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(TextoUtil, TiraAcentos)
{
    EXPECT_EQ(tiraAcentos(QStringLiteral("ÀÁÂÃÄÅàáâãäå ÇçÉÊËèéêë ÌÍÎÏìíîï ÑñÒÓÔÕÖòóôõö ÙÚÛÜùúûü Ýýÿ")),
              QStringLiteral("AAAAAAaaaaaa CcEEEeeee IIIIiiii NnOOOOOooooo UUUUuuuu Yyy"));
    // Letters without a plain form and signs stay as they are.
    EXPECT_EQ(tiraAcentos(QStringLiteral("ßæøº° €")), QStringLiteral("ßæøº° €"));
}

TEST(TextoUtil, Windows1252)
{
    EXPECT_EQ(paraWindows1252(QStringLiteral("pão €")), QByteArray("p\xe3o \x80"));
    EXPECT_EQ(paraWindows1252(QStringLiteral("“x”—™")), QByteArray("\x93x\x94\x97\x99"));
    // The emoji takes two UTF-16 units but must give one question mark.
    EXPECT_EQ(paraWindows1252(QStringLiteral("a→b😀c")), QByteArray("a?b?c"));
    EXPECT_EQ(deWindows1252(QByteArray("p\xe3o \x80\x9f")), QStringLiteral("pão €Ÿ"));
    EXPECT_EQ(estreitaWindows1252(QStringLiteral("Ação→")), QStringLiteral("Ação?"));
    // Every byte survives a round trip.
    QByteArray todos;
    // Covers the bytes to which Windows-1252 assigns no character, which must also come back
    // unchanged.
    for (int b = 0; b < 256; ++b)
        todos += char(b);
    EXPECT_EQ(paraWindows1252(deWindows1252(todos)), todos);
}

TEST(TextoUtil, Trim)
{
    EXPECT_EQ(trimControle(QStringLiteral("\t\r\n a b \x01")), QStringLiteral("a b"));
    EXPECT_EQ(trimDireita(QStringLiteral(" a ")), QStringLiteral(" a"));
    EXPECT_EQ(trimEsquerda(QStringLiteral(" a ")), QStringLiteral("a "));
}

TEST(TextoUtil, GTIN)
{
    // Lengths of 8, 12, 13 and 14 appear as valid; a wrong last digit, a letter O among the digits
    // and an empty text do not.
    const std::vector<std::pair<const char *, bool>> casos = {
        {"7891000315507", true}, {"7891000315508", false}, {"96385074", true}, {"96385075", false},
        {"036000291452", true}, {"17891000315504", true}, {"789100031550", false}, {"78910003155O7", false},
        {"", false}};
    for (const auto &[g, v] : casos)
        EXPECT_EQ(validaGTIN(QLatin1String(g)), v) << g;
    // Weights 1 and 3 alternate: the sum is 73, and 7 more reach 80.
    EXPECT_EQ(digitoGTIN(QStringLiteral("789100031550")), 7);
    EXPECT_EQ(digitoGTIN(QStringLiteral("12a")), -1);
}

TEST(TextoUtil, CodigoMunicipio)
{
    // Besides the last digit, the table covers too few digits, a negative number and unknown state
    // prefixes.
    const std::vector<std::pair<int, bool>> casos = {
        {3550308, true}, {3304557, true}, {5300108, true}, {4314902, true}, {1302603, true},
        {3550309, false}, {9999999, true}, {999999, false}, {0, false}, {-3550308, false},
        {3100000, false}, {9950308, false}, {5203939, true}, {5203938, false}, {2611533, true}};
    for (const auto &[m, v] : casos)
        EXPECT_EQ(validaCodigoMunicipio(m), v) << m;
    EXPECT_TRUE(validaCodigoUF(35));
    EXPECT_TRUE(validaCodigoUF(90));
    EXPECT_FALSE(validaCodigoUF(34));
}
