/*
 * Checks the general helpers: tax id check digits, receipt text layout, the salted password
 * digest, number and string conversions, the daily log and the network probes. Most tests feed
 * fixed inputs and compare exact results, so padding, rounding and line ends are part of what is
 * fixed here. The digest is compared with the md5sum command rather than with the program's own
 * MD5. The number test changes the default locale and the log test the clock; both are
 * process-wide and are put back within the same test.
 */
#include "core/AppContext.h"
#include "core/uFuncoes.h"
#include "core/uMD5.h"
#include "core/uSocketPing.h"

#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace core;

// Both validators take the number with or without punctuation. For 529.982.247-25 the weights 10
// down to 2 give 295, remainder 9 by 11, so the first digit is 11 - 9 = 2. With that digit and
// weights 11 down to 2 the sum is 347, remainder 6, so the second is 5.
TEST(TaxIds, CnpjAndCpfCheckDigits)
{
    struct Case { const char *text; bool cnpj; bool valid; };
    const Case cases[] = {
        {"11.222.333/0001-81", true, true},
        {"11222333000181", true, true},
        {"11.222.333/0001-82", true, false},
        {"1122233300018", true, false},   // 13 digits
        {"00000000000000", true, true},   // repeated digits are not refused
        {"12.ABC.345/01DE-35", true, true}, // alphanumeric form
        {"12ABC34501DE35", true, true},
        {"12ABC34501DE36", true, false},
        {"12ABC34501DEX5", true, false},   // check digits must be digits
        {"529.982.247-25", false, true},
        {"52998224725", false, true},
        {"52998224724", false, false},
        {"5299822472", false, false},
        {"00000000000", false, true},
    };
    for (const auto &c : cases) {
        const QString t = QString::fromUtf8(c.text);
        EXPECT_EQ(c.cnpj ? Valida_CNPJ(t) : Valida_CPF(t), c.valid) << c.text;
    }
}

TEST(ReceiptText, AcertaTextoAndLineBreaking)
{
    // In dir, "C" centres, "D" pads on the left and "E" on the right; another letter returns the
    // text unpadded. An odd fill puts the extra character on the right: "ABC" in 6 gets one before
    // and two after. Text that is too long keeps its first characters, even with "D".
    struct Case { const char *text; const char *dir; int width; char fill; const char *out; };
    const Case cases[] = {
        {"ABC", "C", 6, '*', "*ABC**"},
        {"ABCDEFG", "D", 5, ' ', "ABCDE"},
        {"AB", "D", 5, '0', "000AB"},
        {"AB", "E", 4, '.', "AB.."},
        {"AB", "X", 4, '.', "AB"},
        {"ABCDEFG", "C", 3, ' ', "ABC"},
        {"ÇÃO", "E", 5, ' ', "ÇÃO  "}, // characters, not bytes
    };
    for (const auto &c : cases)
        EXPECT_EQ(AcertaTexto(QString::fromUtf8(c.text), c.dir, c.width, QLatin1Char(c.fill)), QString::fromUtf8(c.out))
            << c.text << " " << c.dir;

    // Eleven characters in width 5 make three lines. The prefix and suffix appear on the first
    // one; the others carry 4 and 7 blanks in their place, so each line is 16 characters long and
    // the columns stay aligned.
    const QString broken = QuebraLinhaItemCupom("ABCDEFGHIJK", 5, "001 ", " 1x2,00");
    const QStringList lines = broken.split("\r\n");
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("001 ABCDE 1x2,00"));
    EXPECT_EQ(lines[1], QStringLiteral("    FGHIJ       "));
    EXPECT_EQ(lines[2], QStringLiteral("    K           "));
    EXPECT_EQ(QuebraLinhaItemCupom("ABC", 5, "", ""), QStringLiteral("ABC  "));
}

TEST(Digest, SaltPasswordMatchesAnIndependentMd5)
{
    // Closing the write channel gives md5sum its end of input; without it the command would go on
    // reading. The first 32 characters are the digest, and the file name after them is cut off.
    auto md5sum = [](const QByteArray &data) {
        QProcess p;
        p.start("md5sum", {"-"});
        p.write(data);
        p.closeWriteChannel();
        p.waitForFinished();
        return QString::fromLatin1(p.readAllStandardOutput().left(32));
    };
    const QString salt = "s4lT!";
    // Interleaved: s a 4 b l c T d ! e f g
    const QByteArray mixed = "sa4blcTd!efg";
    // The second MD5 is taken over the 32 hex characters of the first, not over its 16 raw bytes.
    EXPECT_EQ(SaltPassword("abcdefg", salt), md5sum(md5sum(mixed).toLatin1()));
    EXPECT_EQ(SaltPassword("", salt), md5sum(md5sum("").toLatin1()));
    // Salt characters are used only as far as the password reaches: "ab" takes "s4" and leaves the
    // rest.
    EXPECT_EQ(SaltPassword("ab", salt), md5sum(md5sum("sa4b").toLatin1()));
    EXPECT_EQ(SaltPassword("x", salt).size(), 32);
}

TEST(Numbers, SqlTextAndSmallHelpers)
{
    // The text form is read with the default locale, where the comma is the decimal sign, so
    // "1.234,5" becomes 1234.50.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    EXPECT_EQ(FormataVlrSQL(QStringLiteral("1.234,5"), 2), QStringLiteral("1234.50"));
    EXPECT_EQ(FormataVlrSQL(QStringLiteral(" 10 "), 3), QStringLiteral("10.000"));
    // Currency holds the decimal value, so the half rounds up. As a double 2.675 lies slightly
    // below the half and would print 2.67.
    EXPECT_EQ(FormataVlrSQL(*Currency::parse("2.675"), 2), QStringLiteral("2.68"));
    EXPECT_EQ(EliminaSepMilhar(QStringLiteral("1.234.567,89")), QStringLiteral("1234567,89"));
    QLocale::setDefault(QLocale::c());

    EXPECT_EQ(FormataMinutos(125), QStringLiteral("02:05"));
    EXPECT_EQ(HoraParaMin("02:05"), 125);
    EXPECT_EQ(ApenasNumero("(11) 9876-5432"), QStringLiteral("1198765432"));
    EXPECT_FALSE(AphaNumerico(""));
    EXPECT_FALSE(AphaNumerico("12*3,4\r"));
    EXPECT_TRUE(AphaNumerico("12a"));
    EXPECT_EQ(ReplicarCaracter('-', 3), QStringLiteral("---"));
    EXPECT_EQ(ReplicarCaracter('-', 0), QString());
    // The replacement repeats until nothing is found: four blanks become two, then one.
    EXPECT_EQ(ReplaceChar("a    b", "  ", " "), QStringLiteral("a b"));
    EXPECT_EQ(ReplaceChar("ab", "a", "aa"), QStringLiteral("aab")); // never loops forever
    // Only blanks are trimmed, so trimming stops at the tab.
    EXPECT_EQ(Rtrim("  a \t "), QStringLiteral("  a \t"));
    EXPECT_EQ(Ltrim("  a "), QStringLiteral("a "));
    EXPECT_EQ(QuebraStringEmStringList(" a; ;b ;", ";"), (QStringList{"a", "b"}));
    EXPECT_EQ(StringListToString({"a", "b"}, true), QStringLiteral("a\r\nb"));
    EXPECT_EQ(IntArrayToString({1, 2, 3}, ","), QStringLiteral("1,2,3"));
    EXPECT_TRUE(InteiroNoConjunto(3, {1, 3}));
    EXPECT_EQ(Ajusta_Valor_Mask("12345678901", "999.999.999-99"), QStringLiteral("123.456.789-01"));
    // The mask is followed only as far as there are characters to place.
    EXPECT_EQ(Ajusta_Valor_Mask("1234", "999.999.999-99"), QStringLiteral("123.4"));
    EXPECT_EQ(NomeDoTerminal(), NomeDoTerminal().toUpper());
    EXPECT_FALSE(NomeDoTerminal().isEmpty());
}

TEST(TextLog, DailyFileAndLineLayout)
{
    QTemporaryDir dir;
    // A fixed clock makes both the file name and the time stamps predictable.
    setRelogio([] { return QDateTime(QDate(2026, 12, 16), QTime(14, 5, 33)); });
    GravarLog(dir.path() + "/", "Comunicador", "Enviando venda");
    GravarLog(dir.path() + "/", "UmPrefixoMuitoMaiorQueTrintaCaracteres", "segunda");
    setRelogio({});
    QFile f(dir.path() + "/ServerSAT_16122026.log");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray all = f.readAll();
    const QList<QByteArray> lines = all.split('\n');
    // Two lines and the empty piece after the last line feed make three, so the second call
    // appended to the file.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QByteArray("16/12/2026 14:05:33  Comunicador                   Enviando venda\r"));
    // The prefix column is 30 characters wide: shorter names are padded, longer ones cut, with no
    // blank before the message.
    EXPECT_EQ(lines[1], QByteArray("16/12/2026 14:05:33  UmPrefixoMuitoMaiorQueTrintaCasegunda\r"));
    // The folder is not created on demand, and the failed write reaches the caller.
    EXPECT_THROW(GravarLog(dir.path() + "/missing/", "x", "y"), std::exception);
}

TEST(Reachability, PingOnLoopback)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    // The test accepts no connection itself; the system completes it for a listening socket.
    EXPECT_EQ(Ping(2000, "127.0.0.1", server.serverPort()), 0);
    EXPECT_TRUE(IsNetConected({QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort())}, 2000));
    // Read before close(), after which serverPort() returns 0.
    const quint16 closed = server.serverPort();
    server.close();
    const int r = Ping(2000, "127.0.0.1", closed);
    EXPECT_NE(r, 0);
    EXPECT_NE(r, 10);
    EXPECT_FALSE(IsNetConected({QStringLiteral("127.0.0.1:%1").arg(closed)}, 500));
    // An empty host or port 0 throws instead of giving a result code.
    EXPECT_THROW(Ping(100, "", 80), std::exception);
    EXPECT_THROW(Ping(100, "127.0.0.1", 0), std::exception);
    EXPECT_FALSE(GetIP("localhost").isEmpty());
}
