// State registration check by state.
#include "platform/ValidadorIE.h"

#include <gtest/gtest.h>

using platform::ValidarIE;

namespace {

struct Caso {
    const char *uf;
    const char *ie;
};

QString q(const char *s)
{
    return QString::fromUtf8(s);
}

// Registrations that pass, one or more forms per state.
const Caso validas[] = {
    {"AC", "01.004.823/001-12"},
    {"AL", "240000048"},
    {"AP", "030123459"},  // first range (5 added, 11 -> 0)
    {"AP", "030170071"},  // second range: a digit of 11 becomes 1
    {"AP", "030190290"},  // third range: a digit of 11 becomes 0
    {"AM", "04.145.871-0"},
    {"AM", "999999990"},
    {"BA", "123456-63"},  // eight digits, modulo 10
    {"BA", "612345-57"},  // eight digits, modulo 11
    {"BA", "1000003-06"}, // nine digits, modulo 10
    {"BA", "91234518"},   // eight digits starting with 9, modulo 11
    {"BA", "091234518"},  // nine digits, second digit 9, modulo 11
    {"BA", "061234557"},  // nine digits, second digit 6, modulo 11
    {"CE", "06000001-5"},
    {"DF", "07300001001-09"},
    {"ES", "99999999-0"},
    {"GO", "10.987.654-7"},
    {"GO", "101031051"}, // remainder 1 inside the 10103105-10119997 range gives 1
    {"GO", "101200030"}, // remainder 1 outside that range gives 0
    {"GO", "110944020"},
    {"GO", "110944021"}, // the one registration accepted with either digit
    {"MA", "12000038-5"},
    {"MT", "0013000001-9"},
    {"MT", "130000019"}, // the same without its leading zeros
    {"MS", "283151650"},
    {"MS", "280000006"},
    {"MG", "062.307.904/0081"},
    {"PA", "15-999999-5"},
    {"PB", "06000001-5"},
    {"PR", "123.45678-50"},
    {"PE", "0321418-40"},         // nine digits
    {"PE", "18.1.001.0000004-9"}, // former fourteen digits
    {"PI", "012345679"},
    {"RJ", "99.999.99-3"},
    {"RN", "20.040.040-1"},
    {"RN", "20.0.040.040-0"},
    {"RS", "224/3658792"},
    {"RO", "0000000062521-3"},
    {"RO", "101.62521-3"},
    {"RR", "24006628-1"},
    {"SC", "251.040.852"},
    {"SP", "110.042.490.114"},
    {"SP", "P-01100424.3/002"},
    {"SP", "p011004243002"},
    {"SE", "27123456-3"},
    {"TO", "29.01.022783-6"},
    {"TO", "29.022.783-6"},
};

// The same registrations with one check digit changed.
const Caso digitoErrado[] = {
    {"AC", "0100482300113"},
    {"AC", "0100482300102"},
    {"AL", "240000049"},
    {"AP", "030123458"},
    {"AP", "030170070"},
    {"AP", "030190291"},
    {"AM", "041458711"},
    {"BA", "12345664"},
    {"BA", "12345673"},
    {"BA", "61234558"},
    {"BA", "100000307"},
    {"BA", "91234597"},  // the modulo-10 digits where modulo 11 applies
    {"BA", "061234518"},
    {"CE", "060000016"},
    {"DF", "0730000100108"},
    {"DF", "0730000100119"},
    {"ES", "999999991"},
    {"GO", "109876548"},
    {"GO", "101031050"},
    {"GO", "101200031"},
    {"MA", "120000386"},
    {"MT", "00130000018"},
    {"MS", "283151651"},
    {"MG", "0623079040082"},
    {"MG", "0623079040071"},
    {"PA", "159999996"},
    {"PB", "060000014"},
    {"PR", "1234567851"},
    {"PR", "1234567860"},
    {"PE", "032141841"},
    {"PE", "032141850"},
    {"PE", "18100100000048"},
    {"PI", "012345678"},
    {"RJ", "99999994"},
    {"RN", "200400402"},
    {"RN", "2000400401"},
    {"RS", "2243658793"},
    {"RO", "00000000625214"},
    {"RO", "101625214"},
    {"RR", "240066282"},
    {"SC", "251040853"},
    {"SP", "110042490115"},
    {"SP", "110042491114"},
    {"SP", "P011004244002"},
    {"SE", "271234564"},
    {"TO", "29010227837"},
    {"TO", "290227837"},
};

TEST(ValidadorIE, RegistrosValidosDeCadaEstado)
{
    for (const Caso &c : validas)
        EXPECT_EQ(ValidarIE(q(c.ie), q(c.uf)), QString()) << c.uf << " " << c.ie;

    // Every state has at least one case.
    const char *ufs[] = {"AC", "AL", "AP", "AM", "BA", "CE", "DF", "ES", "GO", "MA", "MT", "MS", "MG", "PA",
                         "PB", "PR", "PE", "PI", "RJ", "RN", "RS", "RO", "RR", "SC", "SP", "SE", "TO"};
    for (const char *uf : ufs) {
        bool achou = false;
        for (const Caso &c : validas)
            achou = achou || qstrcmp(c.uf, uf) == 0;
        EXPECT_TRUE(achou) << uf;
    }
}

TEST(ValidadorIE, DigitoVerificadorErrado)
{
    for (const Caso &c : digitoErrado)
        EXPECT_EQ(ValidarIE(q(c.ie), q(c.uf)), QStringLiteral("Dígito verificador da Inscrição Estadual inválido"))
            << c.uf << " " << c.ie;
}

TEST(ValidadorIE, RegistroDeUmEstadoNaoValeEmOutro)
{
    EXPECT_FALSE(ValidarIE(QStringLiteral("110042490114"), QStringLiteral("PR")).isEmpty());
    EXPECT_FALSE(ValidarIE(QStringLiteral("1234567850"), QStringLiteral("SP")).isEmpty());
    // Nine digits both, but PE has two check digits.
    EXPECT_EQ(ValidarIE(QStringLiteral("060000015"), QStringLiteral("PE")),
              QStringLiteral("Dígito verificador da Inscrição Estadual inválido"));
}

TEST(ValidadorIE, TamanhoErrado)
{
    const Caso casos[] = {
        {"SP", "11004249011"}, {"SP", "1100424901140"}, {"SP", "P01100424300"}, {"BA", "1234566"},
        {"BA", "1234566300"},  {"MG", "062307904008"},  {"RJ", "999999993"},   {"MT", "13000001"},
        {"PE", "03214184"},    {"RO", "1016252130"},    {"CE", "0600000150"},  {"AC", "010048230011"},
        {"RS", "224365879"},   {"TO", "2901022783"},    {"PR", "123456785"},   {"DF", "07300001001090"},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(ValidarIE(q(c.ie), q(c.uf)), QStringLiteral("Inscrição Estadual com tamanho inválido para a UF"))
            << c.uf << " " << c.ie;
}

TEST(ValidadorIE, InicioErrado)
{
    // Right check digits, but a beginning the state does not issue.
    const Caso casos[] = {
        {"AC", "0200482300194"},
        {"AL", "250000040"},
        {"TO", "29040227836"},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(ValidarIE(q(c.ie), q(c.uf)), QStringLiteral("Inscrição Estadual com início inválido para a UF"))
            << c.uf << " " << c.ie;
    // MA, PA and RR: the same nine-digit check with another beginning.
    EXPECT_FALSE(ValidarIE(QStringLiteral("999999990"), QStringLiteral("MA")).isEmpty());
    EXPECT_FALSE(ValidarIE(QStringLiteral("999999990"), QStringLiteral("PA")).isEmpty());
    EXPECT_EQ(ValidarIE(QStringLiteral("999999990"), QStringLiteral("ES")), QString());
}

TEST(ValidadorIE, IsentoEUF)
{
    EXPECT_EQ(ValidarIE(QStringLiteral("ISENTO"), QStringLiteral("SP")), QString());
    EXPECT_EQ(ValidarIE(QStringLiteral(" isento "), QStringLiteral("MG")), QString());
    EXPECT_EQ(ValidarIE(QStringLiteral("110042490114"), QStringLiteral(" sp ")), QString());
    // No state, an unknown one or abroad: nothing passes, not even ISENTO.
    for (const char *uf : {"", "XX", "EX"}) {
        EXPECT_FALSE(ValidarIE(QStringLiteral("ISENTO"), q(uf)).isEmpty()) << uf;
        EXPECT_FALSE(ValidarIE(QStringLiteral("110042490114"), q(uf)).isEmpty()) << uf;
    }
}

TEST(ValidadorIE, VazioECaracteresEstranhos)
{
    EXPECT_EQ(ValidarIE(QString(), QStringLiteral("SP")), QStringLiteral("Inscrição Estadual não informada"));
    EXPECT_EQ(ValidarIE(QStringLiteral(" .-/ "), QStringLiteral("SP")), QStringLiteral("Inscrição Estadual não informada"));
    const Caso casos[] = {
        {"SP", "11004249011A"},   {"SP", "110042490114P"}, {"SP", "PP011004243002"},
        {"RJ", "P9999999"},       {"RJ", "99_999_99_3"},   {"SC", "ISENTA"},
        {"ES", "٩٩٩٩٩٩٩٩٠"}, // digits of another script
    };
    for (const Caso &c : casos)
        EXPECT_EQ(ValidarIE(q(c.ie), q(c.uf)), QStringLiteral("Inscrição Estadual com caracteres inválidos"))
            << c.uf << " " << c.ie;
}

} // namespace
