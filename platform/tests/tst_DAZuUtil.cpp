// Text helpers of the printed documents: masks, padding, wrap, dates, file names, formatters and links.
#include "platform/DAZuElo.h"
#include "platform/DAZuUtil.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

using namespace platform;

TEST(DAZuUtil, FormatFloatBrMascaras)
{
    // An empty mask behaves like ,0.00. The double nearest to 1.005 lies slightly below it, so
    // rounding the binary value would give 1,00; the expected 1,01 needs rounding on the decimal
    // text. A carry may add a group, as in 999.995 to 1.000,00, and a mask of zeros sets the least
    // number of digits, so 4019 becomes 000.004.019.
    struct {
        double valor;
        const char *mascara;
        const char *esperado;
    } casos[] = {
        {1234.5, "", "1.234,50"},
        {1234.5, ",0.00", "1.234,50"},
        {2.675, ",0.00", "2,68"},       // the 15-digit decimal text, half away from zero
        {-2.675, ",0.00", "-2,68"},
        {1.005, ",0.00", "1,01"},
        {0.5, "-,0.00", "-0,50"},
        {0.5, "+,0.00", "+0,50"},
        {10.345, ",0.000", "10,345"},
        {1.23456, ",0.0000", "1,2346"},
        {2.6, "0", "3"},
        {2.4, "0", "2"},
        {0.0, ",0.00", "0,00"},
        {900004019, "000,000,000", "900.004.019"},
        {4019, "000,000,000", "000.004.019"},
        {1234567.891, ",0.00", "1.234.567,89"},
        {999.995, ",0.00", "1.000,00"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.mascara);
        EXPECT_EQ(FormatFloatBr(c.valor, QString::fromLatin1(c.mascara)), QString::fromLatin1(c.esperado)) << c.valor;
    }
    // Exact fixed-point values (Currency raw, four decimals).
    EXPECT_EQ(FormatDecimalBr(12345000, 4), QStringLiteral("1.234,50"));
    // The raw value -15 with four decimals is -0.0015, which rounds to zero at two places.
    EXPECT_EQ(FormatDecimalBr(-15, 4, QStringLiteral(",0.00")), QStringLiteral("0,00")); // no sign on a zero result
    // -0.0150 lies exactly halfway and moves away from zero, to -0,02.
    EXPECT_EQ(FormatDecimalBr(-150, 4, QStringLiteral(",0.00")), QStringLiteral("-0,02"));
    EXPECT_EQ(FormatDecimalBr(25, 0, QStringLiteral("000,000,000")), QStringLiteral("000.000.025"));
}

TEST(DAZuUtil, FloatMask)
{
    EXPECT_EQ(FloatMask(0), QStringLiteral("0"));
    // A negative count of decimals is treated like zero.
    EXPECT_EQ(FloatMask(-1), QStringLiteral("0"));
    EXPECT_EQ(FloatMask(2), QStringLiteral(",0.00"));
    EXPECT_EQ(FloatMask(3), QStringLiteral(",0.000"));
    EXPECT_EQ(FloatMask(2, false), QStringLiteral("0.00"));
}

TEST(DAZuUtil, PadsContamCaracteres)
{
    EXPECT_EQ(PadRight(QStringLiteral("ELETRÔNICO"), 12), QStringLiteral("ELETRÔNICO  "));
    EXPECT_EQ(PadRight(QStringLiteral("ELETRÔNICO"), 4), QStringLiteral("ELET"));
    EXPECT_EQ(PadLeft(QStringLiteral("1,00"), 6), QStringLiteral("  1,00"));
    // Text that is too long keeps its first characters, even when padding on the left.
    EXPECT_EQ(PadLeft(QStringLiteral("123456"), 3), QStringLiteral("123"));
    EXPECT_EQ(PadCenter(QStringLiteral(" Pendente "), 14, QLatin1Char('=')), QStringLiteral("== Pendente =="));
    // With three fill characters to share, the odd one goes to the right.
    EXPECT_EQ(PadCenter(QStringLiteral("ab"), 5, QLatin1Char('*')), QStringLiteral("*ab**"));
    // The bar marks where the free space goes: eight characters in a width of 12 leave four
    // spaces.
    EXPECT_EQ(PadSpace(QStringLiteral("Ação|1,00"), 12), QStringLiteral("Ação    1,00"));
    // Five spaces over two bars are shared as three and two, the earlier bar taking the extra one.
    EXPECT_EQ(PadSpace(QStringLiteral("a|b|c"), 8), QStringLiteral("a   b  c"));
    EXPECT_EQ(PadSpace(QStringLiteral("sem separador"), 15), QStringLiteral("sem separador  "));
    // The parts alone exceed the width, so no space is put between them and the joined text is cut
    // at 10.
    EXPECT_EQ(PadSpace(QStringLiteral("muito longo|99,99"), 10), QStringLiteral("muito long"));
    // Tags count as characters here: 5 and 11 out of 20 leave four spaces, although the tags take
    // no room on paper.
    EXPECT_EQ(PadSpace(QStringLiteral("TOTAL|<n>1,00</n>"), 20), QStringLiteral("TOTAL    <n>1,00</n>"));
}

TEST(DAZuUtil, QuebraLinhas)
{
    // The space at a break is replaced by the line feed, so no line starts or ends with it.
    EXPECT_EQ(QuebraLinhas(QStringLiteral("uma frase com várias palavras"), 10),
              QStringLiteral("uma frase\ncom várias\npalavras"));
    // A word longer than the width has no space to break at and is cut every five characters.
    EXPECT_EQ(QuebraLinhas(QStringLiteral("abcdefghijkl"), 5), QStringLiteral("abcde\nfghij\nkl"));
    // An existing break restarts the count, and a line of exactly ten characters still fits.
    EXPECT_EQ(QuebraLinhas(QStringLiteral("linha1\nlinha dois longa"), 10), QStringLiteral("linha1\nlinha dois\nlonga"));
    EXPECT_EQ(QuebraLinhas(QStringLiteral("curta"), 10), QStringLiteral("curta"));
    EXPECT_EQ(QuebraLinhas(QString(), 10), QString());
}

TEST(DAZuUtil, DatasArquivosEQuebras)
{
    EXPECT_EQ(FormatDateTimeBr(QDateTime(QDate(2024, 5, 1), QTime(9, 5, 3))), QStringLiteral("01/05/2024 09:05:03"));
    EXPECT_EQ(FormatDateTimeBr(QDateTime()), QString());
    EXPECT_EQ(FormatDateBr(QDate(2024, 12, 31)), QStringLiteral("31/12/2024"));
    EXPECT_EQ(PathWithDelim(QStringLiteral("/tmp/x")), QStringLiteral("/tmp/x/"));
    EXPECT_EQ(DefinirNomeArquivo(QStringLiteral("/tmp/pdf"), QStringLiteral("padrao"), QString(), QStringLiteral(".pdf")),
              QStringLiteral("/tmp/pdf/padrao.pdf"));
    // A name that already has an extension keeps it; the default extension is added only to a name
    // without one, with or without its own dot.
    EXPECT_EQ(DefinirNomeArquivo(QStringLiteral("/tmp/pdf/"), QStringLiteral("padrao"), QStringLiteral("meu.txt"),
                                 QStringLiteral("pdf")),
              QStringLiteral("/tmp/pdf/meu.txt"));
    // A name that brings its own folder overrides the folder argument.
    EXPECT_EQ(DefinirNomeArquivo(QStringLiteral("/tmp"), QStringLiteral("p"), QStringLiteral("/outra/n"), QStringLiteral("pdf")),
              QStringLiteral("/outra/n.pdf"));
    EXPECT_EQ(RemoverQuebraLinhaFinal(QStringLiteral("abc\r\n")), QStringLiteral("abc"));
    // One break is removed per call, and CR LF counts as one.
    EXPECT_EQ(RemoverQuebraLinhaFinal(QStringLiteral("abc\n\n")), QStringLiteral("abc\n"));
    EXPECT_EQ(RemoverQuebraLinhaFinal(QStringLiteral("abc|"), QStringLiteral("|")), QStringLiteral("abc"));
    EXPECT_EQ(RemoverQuebraLinhaFinal(QStringLiteral("abc")), QStringLiteral("abc"));
}

TEST(DAZuUtil, Formatadores)
{
    EXPECT_EQ(FormatarCNPJ(QStringLiteral("11222333000181")), QStringLiteral("11.222.333/0001-81"));
    // Letters are accepted and keep their place in the mask.
    EXPECT_EQ(FormatarCNPJ(QStringLiteral("12ABC34501DE35")), QStringLiteral("12.ABC.345/01DE-35"));
    EXPECT_EQ(FormatarCPF(QStringLiteral("12345678909")), QStringLiteral("123.456.789-09"));
    EXPECT_EQ(FormatarCNPJouCPF(QStringLiteral("12345678909")), QStringLiteral("123.456.789-09"));
    EXPECT_EQ(FormatarCNPJouCPF(QStringLiteral("11222333000181")), QStringLiteral("11.222.333/0001-81"));
    // The length decides the mask: 11 characters for CPF, 14 for CNPJ, and this length fits
    // neither, so the text comes back as it is.
    EXPECT_EQ(FormatarCNPJouCPF(QStringLiteral("123")), QStringLiteral("123"));
    // A number cannot keep a leading zero, so it is filled up to eight digits before the dash goes
    // in. Zero means no code and gives an empty text.
    EXPECT_EQ(FormatarCEP(1310100), QStringLiteral("01310-100"));
    EXPECT_EQ(FormatarCEP(0), QString());
    EXPECT_EQ(FormatarFone(QStringLiteral("1133334444")), QStringLiteral("(11)3333-4444"));
    EXPECT_EQ(FormatarFone(QStringLiteral("11987654321")), QStringLiteral("(11)98765-4321"));
    EXPECT_EQ(FormatarIE(QStringLiteral("111111111111"), QStringLiteral("SP")), QStringLiteral("111.111.111.111"));
    EXPECT_EQ(FormatarIE(QStringLiteral("isento"), QStringLiteral("SP")), QStringLiteral("ISENTO"));
}

namespace {
// An empty target: deriving from TDAZuAlvoElo is all a class needs to be linked.
struct Alvo : TDAZuAlvoElo {};
} // namespace

TEST(DAZuElo, AlvoDestruidoLimpaOsElos)
{
    TDAZuElo<Alvo> a, b;
    {
        // Lives only inside this block, so it is destroyed while both links still exist.
        Alvo alvo;
        a.set(&alvo);
        b.set(&alvo);
        EXPECT_EQ(a.get(), &alvo);
    }
    EXPECT_EQ(a.get(), nullptr);
    EXPECT_EQ(b.get(), nullptr);

    auto alvo = std::make_unique<Alvo>();
    {
        TDAZuElo<Alvo> c;
        // This link dies before its target. Had the target kept its address, the reset below would
        // write to an object that is gone.
        c.set(alvo.get());
    } // the link leaves first: the target must not keep it
    alvo.reset();
    Alvo outro;
    a.set(&outro);
    a.set(nullptr);
    EXPECT_FALSE(a);
}

// Links made and dropped on several threads at once keep the target's list whole: when the target goes, every
// link still set is cleared and none is lost.
TEST(DAZuElo, ElosDeVariasThreadsNoMesmoAlvo)
{
    auto alvo = std::make_unique<Alvo>();
    constexpr int kThreads = 8, kElos = 500;
    // Each thread fills its own slot of a vector sized beforehand, so the target's list of links
    // is the only thing changed by several threads. The links sit behind unique_ptr, so they keep
    // their address when a slot grows.
    std::vector<std::vector<std::unique_ptr<TDAZuElo<Alvo>>>> guardados(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kElos; ++i) {
                auto e = std::make_unique<TDAZuElo<Alvo>>();
                e->set(alvo.get());
                // Odd rounds keep their link, 250 per thread and 2000 in all; even rounds destroy
                // it, so links join and leave the list at the same time.
                if (i % 2)
                    guardados[t].push_back(std::move(e)); // kept: still linked
                // else: dropped at once, unlinking itself
            }
        });
    // The target may go only after the last thread has stopped using it.
    for (std::thread &t : threads)
        t.join();
    alvo.reset();
    for (const auto &lista : guardados)
        for (const auto &e : lista)
            EXPECT_EQ(e->get(), nullptr);
}
