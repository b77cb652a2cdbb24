// The printed-document base: setter limits, number formats, PDF folder and name rules, copies and
// the mark-up helper (run under LC_ALL=C too).
#include "core/AppContext.h"
#include "fiscal_print/TDAZuDFeReport.h"

#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace fiscal_print;

namespace {
dfe::Decimal D(const char *texto) { return dfe::Decimal::de(QString::fromLatin1(texto)); }
} // namespace

TEST(DFeReport, LimitesDosSetters)
{
    TDAZuDFeReport r;
    auto &c = r.CasasDecimais();
    EXPECT_EQ(c.Name(), QStringLiteral("CasasDecimais"));
    EXPECT_EQ(r.ExpandeLogoMarcaConfig().Name(), QStringLiteral("ExpandeLogoMarcaConfig"));
    EXPECT_EQ(c.qCom(), 2);
    EXPECT_EQ(c.vUnCom(), 2);
    EXPECT_EQ(c.Aliquota(), 2);
    // Values are clamped, not refused: quantity and rate stay within 0 to 4 decimals and the unit
    // value within 0 to 10. So 12 gives 4, 10 and 4, while -1 gives zero in the three fields.
    struct {
        int valor, qCom, vUnCom, aliquota;
    } casos[] = {{7, 4, 7, 4}, {-1, 0, 0, 0}, {12, 4, 10, 4}, {4, 4, 4, 4}, {0, 0, 0, 0}, {1, 1, 1, 1}, {10, 4, 10, 4}};
    for (const auto &k : casos) {
        SCOPED_TRACE(k.valor);
        c.SetqCom(k.valor);
        c.SetvUnCom(k.valor);
        c.SetAliquota(k.valor);
        EXPECT_EQ(c.qCom(), k.qCom);
        EXPECT_EQ(c.vUnCom(), k.vUnCom);
        EXPECT_EQ(c.Aliquota(), k.aliquota);
    }
    EXPECT_TRUE(r.ExpandeLogoMarcaConfig().Esticar);
    EXPECT_FALSE(r.ExpandeLogoMarcaConfig().Dimensionar);
    EXPECT_FALSE(r.Sistema.isEmpty());
    EXPECT_EQ(r.NovaEscala, 96);
    EXPECT_TRUE(r.MostraPreview);
}

TEST(DFeReport, FormatosNumericos)
{
    TDAZuDFeReport r;
    // A whole quantity drops its decimals unless the second argument asks for them, so 2.0 prints
    // as 2 or as 2,00.
    EXPECT_EQ(r.FormatarQuantidade(D("2.0")), QStringLiteral("2"));
    EXPECT_EQ(r.FormatarQuantidade(D("2.5")), QStringLiteral("2,50"));
    EXPECT_EQ(r.FormatarQuantidade(D("2.0"), true), QStringLiteral("2,00"));
    EXPECT_EQ(r.FormatarQuantidade(D("1234.5")), QStringLiteral("1.234,50"));
    EXPECT_EQ(r.FormatarQuantidade(D("1234.0")), QStringLiteral("1234")); // the whole-number shortcut has no separator
    // Guards exact decimal rounding: 2.675 goes up to 2,68, whereas the nearest binary double lies
    // slightly below it and would give 2,67.
    EXPECT_EQ(r.FormatarQuantidade(D("2.675")), QStringLiteral("2,68"));
    r.CasasDecimais().SetvUnCom(3);
    EXPECT_EQ(r.FormatarValorUnitario(D("10")), QStringLiteral("10,000"));
    r.CasasDecimais().SetvUnCom(0);
    // With zero decimals the value is still rounded, not cut, and no comma is left behind: 2.6
    // prints as 3.
    EXPECT_EQ(r.FormatarValorUnitario(D("2.6")), QStringLiteral("3"));
    EXPECT_EQ(r.FormatarAliquota(D("18")), QStringLiteral("18,00"));
    r.CasasDecimais().SetAliquota(4);
    EXPECT_EQ(r.FormatarAliquota(D("0.0165")), QStringLiteral("0,0165"));

    // From here the masks replace the decimal counts. They are written with a point for decimals,
    // but the output uses a comma.
    r.CasasDecimais().Formato = TDetFormato::tdetMascara;
    r.CasasDecimais().MaskqCom = QStringLiteral(",0.000");
    EXPECT_EQ(r.FormatarQuantidade(D("1.5")), QStringLiteral("1,500"));
    // The whole-number shortcut is applied before the mask, so 3.0 prints as 3 and not as 3,000.
    EXPECT_EQ(r.FormatarQuantidade(D("3.0")), QStringLiteral("3"));
    r.CasasDecimais().MaskvUnCom = QStringLiteral(",0.0000");
    EXPECT_EQ(r.FormatarValorUnitario(D("5.89999")), QStringLiteral("5,9000"));
    r.CasasDecimais().MaskAliquota = QStringLiteral("0");
    EXPECT_EQ(r.FormatarAliquota(D("17.5")), QStringLiteral("18"));
}

TEST(DFeReport, PastaENomeDoPDF)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    core::setAppDir(dir.path());
    TDAZuDFeReport r;
    EXPECT_EQ(r.PathPDF(), dir.path() + QStringLiteral("/pdf/"));
    // The folder is trimmed and given a closing slash. The blank value that follows is ignored, so
    // the previous folder stays.
    r.SetPathPDF(QStringLiteral("  /tmp/saida  "));
    EXPECT_EQ(r.PathPDF(), QStringLiteral("/tmp/saida/"));
    r.SetPathPDF(QStringLiteral("   "));
    EXPECT_EQ(r.PathPDF(), QStringLiteral("/tmp/saida/"));
    // A path ending in a PDF file name is split: the folder goes to PathPDF and the file name to
    // NomeDocumento.
    r.SetPathPDF(QStringLiteral("/tmp/outra/documento.pdf"));
    EXPECT_EQ(r.PathPDF(), QStringLiteral("/tmp/outra/"));
    EXPECT_EQ(r.NomeDocumento(), QStringLiteral("documento.pdf"));

    r.SetNomeDocumento(QStringLiteral("nota"));
    EXPECT_EQ(r.NomeDocumento(), QStringLiteral("nota.pdf"));
    // An extension that is already there is kept, a folder in the name replaces PathPDF, and an
    // empty name changes nothing.
    r.SetNomeDocumento(QStringLiteral("/var/tmp/relatorio.txt"));
    EXPECT_EQ(r.NomeDocumento(), QStringLiteral("relatorio.txt"));
    EXPECT_EQ(r.PathPDF(), QStringLiteral("/var/tmp/"));
    r.SetNomeDocumento(QString());
    EXPECT_EQ(r.NomeDocumento(), QStringLiteral("relatorio.txt"));

    r.SetNumCopias(-1);
    // A negative count leaves one copy, but zero is accepted as it is.
    EXPECT_EQ(r.NumCopias(), 1);
    r.SetNumCopias(0);
    EXPECT_EQ(r.NumCopias(), 0);
    core::setAppDir(QString());
}

TEST(DFeReport, AplicarAtributoTexto)
{
    TDAZuDFeReport r;
    // Every occurrence of the block is wrapped, not just the first.
    EXPECT_EQ(r.AplicarAtributoTexto(QStringLiteral("a TITULO b TITULO"), QStringLiteral("TITULO"), QStringLiteral("<n>")),
              QStringLiteral("a <n>TITULO</n> b <n>TITULO</n>"));
    EXPECT_EQ(r.AplicarAtributoTexto(QStringLiteral("sem bloco"), QStringLiteral("X"), QStringLiteral("<n>")),
              QStringLiteral("sem bloco"));
    // The closing tags follow the order of the opening ones and are not mirrored: <c><n> closes as
    // </c></n>.
    EXPECT_EQ(r.AplicarAtributoTexto(QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("<c><n>")),
              QStringLiteral("<c><n>x</c></n>"));
}

TEST(DFeReport, TextosNaoDependemDoLocale)
{
    // Keeps the default locale, which belongs to the whole process, so that it can be put back at
    // the end.
    const QLocale antes;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TDAZuDFeReport r;
    EXPECT_EQ(r.FormatarQuantidade(D("1234.0")), QStringLiteral("1234"));
    EXPECT_EQ(r.FormatarQuantidade(D("1234.5")), QStringLiteral("1.234,50"));
    EXPECT_EQ(r.FormatarValorUnitario(D("0.5")), QStringLiteral("0,50"));
    // The decisive case: this locale would write 1,234.50, so an unchanged 1.234,50 shows that the
    // separators do not come from the default locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(r.FormatarQuantidade(D("1234.5")), QStringLiteral("1.234,50"));
    QLocale::setDefault(antes);
}
