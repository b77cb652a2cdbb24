// What the driver sends, measured in dots: the print area, word wrapping, bar-code and QR-code module widths,
// the code page after each reset and the end of a stream at its cut, read back by the ESC/POS stream reader.
#include "platform/DAZuPosPrinter.h"
#include "posprinter_support.h"
#include "testsupport/LeitorEscPos.h"

#include <gtest/gtest.h>

using namespace platform;
using posprinter_test::H;
using testsupport::LeitorEscPos;

namespace {

// 44 digits. The even count matters, since code set C packs two digits into one symbol.
const QString kChave = QStringLiteral("35240511222333000181599000040190001236543218");

// Translates tagged text and hands the bytes to a reader that measures them in dots, so the tests
// check what would appear on paper and not single commands.
class PosPrinterMedidas : public ::testing::Test {
protected:
    void SetUp() override { p.setModelo(ppEscPosEpson); }
    LeitorEscPos ler(const QString &texto, int colunas)
    {
        p.setColunasFonteNormal(colunas);
        // The reset in front clears font state left by the previous row, which may have opened a
        // tag without closing it. The reader gets the width the driver itself assumes.
        return LeitorEscPos(p.TraduzirTagsTexto(QStringLiteral("</zera>") + texto), p.LarguraImpressao());
    }
    TDAZuPosPrinter p;
};

} // namespace

TEST_F(PosPrinterMedidas, AreaDeImpressaoPelasColunas)
{
    // Font A is 12 dots wide, so 48 columns are 576 dots. 42 and 40 columns both map to a head of
    // 512 dots, which is not a multiple of 12.
    const struct {
        int colunas, pontos;
    } casos[] = {{48, 576}, {42, 512}, {40, 512}, {32, 384}, {64, 768}, {0, 0}};
    for (const auto &c : casos) {
        p.setColunasFonteNormal(c.colunas);
        EXPECT_EQ(p.LarguraImpressao(), c.pontos) << c.colunas;
    }
    p.setColunasFonteNormal(48);
    // The region starts at 270, so 306 of the 576 dots are left and the 325 asked for are cut
    // down. A region that fits keeps its width.
    EXPECT_EQ(p.LarguraRegiao(270, 325), 306);
    EXPECT_EQ(p.LarguraRegiao(0, 290), 290);
    // Condensed characters take 9 dots and normal ones 12: 306 / 9 is 34, and 306 / 12 is 25.5,
    // rounded down to 25.
    EXPECT_EQ(p.ColunasNaLargura(306, TDAZuPosEstadoFonte{.condensado = true}), 34);
    EXPECT_EQ(p.ColunasNaLargura(306, TDAZuPosEstadoFonte{}), 25);
}

TEST_F(PosPrinterMedidas, TextoQuebraEmPalavrasDentroDaArea)
{
    // Lines break by dots and not by characters. In the mixed-font row, 41 condensed characters
    // take 369 dots and six double-width ones 108, 477 together; " SAT" needs 36 more, and 513 is
    // one over the 512 available. A line that fills the area exactly, such as 64 condensed dashes
    // in 576 dots, must get no extra break.
    const struct {
        const char *nome;
        QString entrada;
        int colunas;
        QStringList esperadas;
    } casos[] = {
        {"item condensado", QStringLiteral("<c>001 1001 REFRIGERANTE COCA-COLA LATA 350ML GELADA SEM ACUCAR EDICAO ESPECIAL"),
         48,
         {QStringLiteral("001 1001 REFRIGERANTE COCA-COLA LATA 350ML GELADA SEM ACUCAR"),
          QStringLiteral("EDICAO ESPECIAL")}},
        {"fontes misturadas",
         QStringLiteral("</ce><c><n>EXTRATO No. <e>000000</e> do CUPOM FISCAL ELETRÔNICO - SAT</n>"), 42,
         {QStringLiteral("EXTRATO No. 000000 do CUPOM FISCAL ELETRÔNICO -"), QStringLiteral("SAT")}},
        {"palavra maior que a linha", QString(50, QLatin1Char('X')) + QStringLiteral(" fim"), 48,
         {QString(48, QLatin1Char('X')), QStringLiteral("XX fim")}},
        {"quebras do texto ficam", QStringLiteral("A B\nC"), 48, {QStringLiteral("A B"), QStringLiteral("C")}},
        {"linha cheia sem quebra", QStringLiteral("<c>") + QString(64, QLatin1Char('-')), 48, {QString(64, QLatin1Char('-'))}},
        {"ao lado do QR code",
         QStringLiteral("<mp>") + TDAZuPosPrinter().ConfigurarRegiaoModoPagina(270, 0, 300, 325) +
             QStringLiteral("<c>Documento emitido por ME ou EPP optante pelo Simples Nacional</mp>"),
         48,
         {QStringLiteral("Documento emitido por ME ou EPP"), QStringLiteral("optante pelo Simples Nacional")}},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        const LeitorEscPos l = ler(c.entrada, c.colunas);
        // The reader reports commands it cannot parse in erros and whatever is wider than the area
        // in excessos. Both must be empty before the texts mean anything.
        EXPECT_TRUE(l.erros.isEmpty()) << l.erros.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(l.excessos().isEmpty()) << l.excessos().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(l.textos(), c.esperadas);
    }
}

TEST_F(PosPrinterMedidas, CodigoDeBarrasNuncaMaiorQueAArea)
{
    // The key takes 277 modules: 554 dots at module 2 fit in 576 but not in 512, so on 42 columns
    // it is printed as text, since a module of 1 is not used. Half the key takes 156 modules: 3
    // gives 468 dots, while 4 would give 624. A width asked for by the layout is kept if it fits
    // and otherwise narrowed.
    const struct {
        const char *nome;
        QString dados;
        int colunas, larguraLinha;
        int modulo;  // 0: does not fit, printed as text
    } casos[] = {
        {"chave em 48 colunas", kChave, 48, 0, 2},
        {"chave em 42 colunas", kChave, 42, 0, 0},
        {"metade em 42 colunas", kChave.left(22), 42, 0, 3},
        {"metade com largura 2 do layout", kChave.left(22), 48, 2, 2},
        {"largura 5 do layout estreitada", kChave.left(22), 48, 5, 3},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        p.ConfigBarras.LarguraLinha = c.larguraLinha;
        const LeitorEscPos l = ler(QStringLiteral("<code128c>") + c.dados + QStringLiteral("</code128c>"), c.colunas);
        EXPECT_TRUE(l.erros.isEmpty()) << l.erros.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(l.excessos().isEmpty()) << l.excessos().join(QLatin1Char('\n')).toStdString();
        // The layout query must give the same module the driver really sends, or space reserved
        // from it would be wrong.
        EXPECT_EQ(p.ModuloCodigoBarras(TDAZuPosTipoBarras::Code128C, c.dados, p.LarguraImpressao()), c.modulo);
        if (c.modulo == 0) {
            EXPECT_TRUE(l.barras.isEmpty());
            // 44 digits of 12 dots need 528, more than the 512 available, so the text wraps and
            // its lines are joined before comparing.
            EXPECT_EQ(l.textos().join(QString()), c.dados);
            continue;
        }
        ASSERT_EQ(l.barras.size(), 1);
        EXPECT_EQ(l.barras[0].dados, c.dados);
        EXPECT_EQ(l.barras[0].modulo, c.modulo);
        EXPECT_EQ(l.barras[0].largura, p.LarguraCodigoBarras(TDAZuPosTipoBarras::Code128C, c.dados, c.modulo));
    }
    // 44 digits in code set C: 277 modules.
    EXPECT_EQ(p.LarguraCodigoBarras(TDAZuPosTipoBarras::Code128C, kChave, 3), 831);
}

TEST_F(PosPrinterMedidas, QRCodeEstreitadoParaCaberNaRegiao)
{
    const QString dados = kChave + QStringLiteral("|20240510143005|143.32|12345678909|") + QString(344, QLatin1Char('A'));
    // The width asked for is an upper limit; the driver narrows it when the region is too small.
    p.ConfigQRCode.LarguraModulo = 6;
    const QString regiao = p.ConfigurarRegiaoModoPagina(0, 0, 744, 290);
    const LeitorEscPos lateral =
        ler(QStringLiteral("<mp>") + regiao + QStringLiteral("<qrcode>") + dados + QStringLiteral("</qrcode></mp>"), 48);
    ASSERT_EQ(lateral.qrcodes.size(), 1);
    EXPECT_EQ(lateral.qrcodes[0].dados, dados.toUtf8());
    // Version 13 has 17 + 4 * 13 = 69 modules a side. At 4 dots that is 276, within the 290 of the
    // region; at 5 it would be 345.
    EXPECT_EQ(lateral.qrcodes[0].versao, 13);
    EXPECT_EQ(lateral.qrcodes[0].modulo, 4);
    EXPECT_EQ(lateral.qrcodes[0].area, 290);
    EXPECT_TRUE(lateral.excessos().isEmpty()) << lateral.excessos().join(QLatin1Char('\n')).toStdString();
    // Across the paper the module asked for fits.
    const LeitorEscPos empilhado = ler(QStringLiteral("<qrcode>") + dados + QStringLiteral("</qrcode>"), 48);
    ASSERT_EQ(empilhado.qrcodes.size(), 1);
    // Here 69 * 6 = 414 dots fit in the 576 of the paper, so nothing is narrowed.
    EXPECT_EQ(empilhado.qrcodes[0].modulo, 6);
}

TEST_F(PosPrinterMedidas, PaginaDeCodigoAposCadaResetEFimNoCorte)
{
    // The default code page: Windows-1252, announced at the start and after each reset.
    const QString texto = QStringLiteral("</zera>Nota Fiscal de Consumidor Eletrônica\n</corte>\n</zera>Segunda via\n</corte>\n</reset>\n");
    const QByteArray bytes = p.TraduzirTagsTexto(texto);
    const LeitorEscPos l(bytes, 576);
    EXPECT_EQ(l.resets, 2);
    EXPECT_EQ(l.resetsSemPagina, 0);
    // One selection at the start and one after each of the two resets; 16 is the 0x10 of ESC t for
    // Windows-1252.
    EXPECT_EQ(l.paginas, (QList<int>{16, 16, 16}));
    EXPECT_EQ(l.textos(), (QStringList{QStringLiteral("Nota Fiscal de Consumidor Eletrônica"), QStringLiteral("Segunda via")}));
    EXPECT_EQ(l.cortes, 2);
    // The text has line feeds after its last cut, but the driver holds them back, since they would
    // push blank paper out for the next receipt.
    EXPECT_TRUE(l.terminaComCorte()) << bytes.toHex(' ').toStdString();
    // After the final cut only mode commands: no line feed.
    EXPECT_TRUE(bytes.endsWith(H("1D 56 01 1B 21 00 1D 42 00 1B 61 00"))) << bytes.toHex(' ').toStdString();
    // A feed followed by text is still sent, before the text.
    EXPECT_TRUE(p.TraduzirTagsTexto(QStringLiteral("</corte>\nmais")).endsWith(QByteArray(H("1D 56 01 0A") + "mais")));
    // Without paper cut the feeds stay.
    p.setCortaPapel(false);
    EXPECT_TRUE(p.TraduzirTagsTexto(QStringLiteral("a\n</corte>\n")).endsWith("\n"));
}

// The reader flags what the driver must never send.
TEST(LeitorEscPos, AcusaPaginaAusenteAvancoAposCorteEExcessos)
{
    // These bytes are written by hand, without the driver, so a reader that misses faults cannot
    // make the other tests pass unnoticed. C1 follows a reset with no page selected, and the feed
    // after the cut means the stream does not end there.
    const LeitorEscPos semPagina(H("1B 40 C1 0A 1D 56 01 0A"), 576);
    EXPECT_EQ(semPagina.resetsSemPagina, 1);
    ASSERT_FALSE(semPagina.linhas.isEmpty());
    EXPECT_TRUE(semPagina.linhas[0].semPagina);
    EXPECT_FALSE(semPagina.terminaComCorte());

    const LeitorEscPos comPagina(H("1B 40 1B 74 10 C1 0A 1D 56 00"), 576);
    EXPECT_EQ(comPagina.resetsSemPagina, 0);
    // With the page selected, C1 reads as Á.
    EXPECT_EQ(comPagina.textos(), QStringList{QStringLiteral("Á")});
    EXPECT_TRUE(comPagina.terminaComCorte());

    // 49 characters of font A, a Code 128 key at the default module width, an unknown command.
    const LeitorEscPos largo(QByteArray(49, 'x') + H("0A 1D 6B 49 18 7B 43") + QByteArray(22, '\x0b') + H("1B 7A"), 576);
    // The two excesses are the text, 49 * 12 = 588 dots, and the bar code with 831, both over 576.
    EXPECT_EQ(largo.excessos().size(), 2) << largo.excessos().join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(largo.barras.size(), 1);
    EXPECT_EQ(largo.barras[0].largura, 831);
    // The length byte 18 is 24: the two bytes that choose code set C and 22 data bytes. Each 0x0b
    // is the pair 11, which makes 44 ones.
    EXPECT_EQ(largo.barras[0].dados, QString(44, QLatin1Char('1')));
    EXPECT_EQ(largo.erros.size(), 1);
}
