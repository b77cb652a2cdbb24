// The IBPT table reader: quoting, decimals, skipped and ending lines, the "Ex" quirk, encodings.
#include "platform/LeitorIBPT.h"
#include "platform/TextoUtil.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// The thirteen columns of the table. The tests put this line in front of their data because the
// reader does not take the first line as a record.
const QByteArray cabecalho =
    "codigo;ex;tipo;descricao;nacionalfederal;importadosfederal;estadual;municipal;vigenciainicio;vigenciafim;chave;"
    "versao;fonte\r\n";

} // namespace

TEST(LeitorIBPT, ReadsFieldsQuotedOrNotWithCommaOrPointDecimals)
{
    // The first line has a semicolon inside quotes, which must not split the field, and mixes
    // decimal comma and point. The second has spaces around the code and the "ex", which are
    // trimmed, and rates that are unreadable or empty, which become "0".
    const TabelaIBPT t = LerTabelaIBPT(cabecalho +
                                       "01012100;;0;\"Cavalos reprodutores; de raça pura\";4,20;5.35;18,00;0,00;"
                                       "01/01/2026;30/06/2026;ABC123;26.1.A;IBPT\r\n"
                                       " 22021000 ; 01 ;0;  Refrigerante;15,7;x;;2;01/01/2026;30/06/2026;ABC123;26.1.A;IBPT\r\n");
    ASSERT_EQ(t.registros.size(), 2);
    const RegistroIBPT &a = t.registros[0];
    EXPECT_EQ(a.codigo, "01012100");
    EXPECT_EQ(a.descricao, "Cavalos reprodutores; de raça pura");
    EXPECT_EQ(a.aliqNacional, "4.20");
    EXPECT_EQ(a.aliqImportado, "5.35");
    EXPECT_EQ(a.aliqEstadual, "18.00");
    const RegistroIBPT &b = t.registros[1];
    EXPECT_EQ(b.codigo, "22021000");
    EXPECT_EQ(b.ex, "01");
    EXPECT_EQ(b.descricao, "  Refrigerante"); // the importer decides how to trim
    EXPECT_EQ(b.aliqNacional, "15.7");
    EXPECT_EQ(b.aliqImportado, "0"); // unreadable
    EXPECT_EQ(b.aliqEstadual, "0");  // empty
    EXPECT_EQ(b.aliqMunicipal, "2");
    // The period, key, version and source are repeated on each line of the file but kept once, on
    // the table. Dates are read day first.
    EXPECT_EQ(t.vigenciaInicio, QDate(2026, 1, 1));
    EXPECT_EQ(t.vigenciaFim, QDate(2026, 6, 30));
    EXPECT_EQ(t.chave, "ABC123");
    EXPECT_EQ(t.versao, "26.1.A");
    EXPECT_EQ(t.fonte, "IBPT");
}

TEST(LeitorIBPT, SkipsLinesWithoutTypeOrThirteenFieldsAndStopsAtAnEmptyLine)
{
    // The first line has thirteen fields but an empty type, the second only eight. The third is
    // accepted although its last five fields are empty. The fifth is well formed and is left out
    // only because reading ends at the blank line before it.
    const TabelaIBPT t = LerTabelaIBPT(cabecalho +
                                       "11111111;;;sem tipo;1;1;1;1;;;;;\n"
                                       "22222222;;0;poucos campos;1;1;1;1\n"
                                       "33333333;;0;ok;1;1;1;1;;;;;\n"
                                       "\n"
                                       "44444444;;0;depois da linha vazia;1;1;1;1;;;;;\n");
    ASSERT_EQ(t.registros.size(), 1);
    EXPECT_EQ(t.registros[0].codigo, "33333333");
}

TEST(LeitorIBPT, QuotedExIsReadAfterTheQuotesAreDropped)
{
    // A quoted "Ex" inside a quoted description closes the quotes early: the line splits in 14 fields.
    const TabelaIBPT t = LerTabelaIBPT(cabecalho + "84713012;;0;\"Aparelhos \"Ex\"; outros\";1;2;3;4;;;;;\n");
    ASSERT_EQ(t.registros.size(), 1);
    // The semicolon after "Ex" stays in the description, and the rate "1" shows that the columns
    // behind it did not shift.
    EXPECT_EQ(t.registros[0].descricao, "Aparelhos Ex; outros");
    EXPECT_EQ(t.registros[0].aliqNacional, "1");
}

TEST(LeitorIBPT, HeaderOnlyIsEmptyAndAnEmptyFileIsAnError)
{
    // A header without data is a valid, empty table; zero bytes or a file that cannot be opened
    // raise ErroLeituraIBPT.
    EXPECT_TRUE(LerTabelaIBPT(cabecalho).registros.isEmpty());
    EXPECT_THROW(LerTabelaIBPT(QByteArray()), ErroLeituraIBPT);
    EXPECT_THROW(LerArquivoIBPT(QStringLiteral("/nonexistent/SP.csv")), ErroLeituraIBPT);
}

TEST(LeitorIBPT, Windows1252FilesAreReadToo)
{
    // The header is plain ASCII, so joining it to the converted line still gives valid
    // Windows-1252. There "é" is a single byte which, followed by a space, is not valid UTF-8, so
    // reading the file as UTF-8 would spoil the accents.
    const TabelaIBPT t = LerTabelaIBPT(cabecalho + paraWindows1252(QStringLiteral("09011100;;0;Café não torrado;1;1;1;1;;;;;\n")));
    ASSERT_EQ(t.registros.size(), 1);
    EXPECT_EQ(t.registros[0].descricao, QStringLiteral("Café não torrado"));
}
