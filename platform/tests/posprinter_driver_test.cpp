// Code pages, the print call, ports, the drawer and the layout helpers of the POS-printer driver.
#include "platform/DAZuPosPrinter.h"
#include "posprinter_support.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace platform;
using posprinter_test::H;
using posprinter_test::iconvPorCaractere;
using posprinter_test::T;

namespace {

// Twenty accented Portuguese letters. Some pages lack part of them: CP437 has no Á, for example,
// so the driver and the expected bytes must both show '?' at that place.
const QString kAcentos = QStringLiteral("ÁÉÍÓÚáéíóúçÇãõÃÕÊêÀà");

// A file that cannot be opened gives an empty array, just as an empty file does, so a test that
// must prove nothing was created checks QFile::exists instead.
QByteArray lerArquivo(const QString &caminho)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Gives each test its own printer whose port is a plain file in a temporary folder, so the bytes
// sent can be read back and compared. The folder is declared before the printer and is therefore
// removed after the printer is destroyed.
class PosPrinterDriver : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps gtest from running the test body, which would otherwise
        // work on an unusable path.
        ASSERT_TRUE(dir.isValid());
        arquivo = dir.filePath(QStringLiteral("saida.prn"));
        p.setModelo(ppEscPosEpson);
        // Expected bytes in the tests depend on these two numbers: 48 columns give rules of 48
        // characters, and the 5 becomes the 05 of the feed 1B 64 05 sent before a cut.
        p.setColunasFonteNormal(48);
        p.setLinhasEntreCupons(5);
        p.setPorta(arquivo);
    }
    QByteArray saida() const { return lerArquivo(arquivo); }

    QTemporaryDir dir;
    QString arquivo;
    TDAZuPosPrinter p;
};

} // namespace

TEST_F(PosPrinterDriver, PaginasDeCodigoComoIconv)
{
    struct {
        TDAZuPosPaginaCodigo pagina;
        const char *iconv;
        // ESC t and the printer's own number for the page, which is unrelated to the page's name:
        // CP852 is 0x12, that is 18.
        QByteArray escT;
    } casos[] = {
        {pc437, "CP437", H("1B 74 00")},  {pc850, "CP850", H("1B 74 02")},   {pc852, "CP852", H("1B 74 12")},
        {pc860, "CP860", H("1B 74 03")},  {pc1252, "CP1252", H("1B 74 10")},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.iconv);
        // One printer serves all rows, so a changed page must take effect in the very next
        // translation.
        p.setPaginaDeCodigo(c.pagina);
        // The page is selected at the start and again after the reset, which clears it in the printer.
        EXPECT_EQ(p.TraduzirTagsTexto(QStringLiteral("</zera>") + kAcentos).toHex(' '),
                  QByteArray(c.escT + H("1B 40") + c.escT + iconvPorCaractere(kAcentos, c.iconv)).toHex(' '));
    }
    // Windows-1252 and CP850 carry every letter of the sample.
    EXPECT_FALSE(iconvPorCaractere(kAcentos, "CP850").contains('?'));
    // Without these two checks the loop could pass on '?' alone, with both sides replacing the
    // same letters.
    EXPECT_FALSE(iconvPorCaractere(kAcentos, "CP1252").contains('?'));
    // The same byte means different characters: 80 is € in Windows-1252 but Ç in CP850. CP850 has
    // no €, so it becomes 3F, the '?'.
    EXPECT_EQ(CodificarPaginaCodigo(QStringLiteral("Ç€"), pc1252), H("C7 80"));
    EXPECT_EQ(CodificarPaginaCodigo(QStringLiteral("Ç€"), pc850), H("80 3F"));

    // No page of its own: Windows-1252 bytes, announced as such.
    p.setPaginaDeCodigo(pcPadrao);
    EXPECT_EQ(p.TraduzirTagsTexto(QStringLiteral("</zera>") + kAcentos).toHex(' '),
              QByteArray(H("1B 74 10 1B 40 1B 74 10") + iconvPorCaractere(kAcentos, "CP1252")).toHex(' '));
    // UTF-8: the text's UTF-8 bytes.
    p.setPaginaDeCodigo(pcUTF8);
    // The whole result is compared, so this also proves that no ESC t goes before UTF-8 text.
    EXPECT_EQ(p.TraduzirTagsTexto(kAcentos), kAcentos.toUtf8());
    // Code page not applied: Windows-1252, announced as such.
    p.setPaginaDeCodigo(pc850);
    // The last argument, false, overrides the page just set: the selection ends in 10 and not in
    // the 02 of CP850, and the letters follow Windows-1252.
    EXPECT_EQ(p.TraduzirTagsTexto(QStringLiteral("</zera>") + kAcentos, true, false),
              QByteArray(H("1B 74 10 1B 40 1B 74 10") + iconvPorCaractere(kAcentos, "CP1252")));
}

// Widths must be counted before encoding. "Descrição" has 9 characters but 11 UTF-8 bytes, so on a
// line of 10 columns a count of bytes would break it.
TEST_F(PosPrinterDriver, RegrasContamCaracteresNaoBytes)
{
    p.setPaginaDeCodigo(pcUTF8);
    p.setColunasFonteNormal(10);
    const QByteArray b = p.TraduzirTagsTexto(QStringLiteral("Descrição\n</linha_simples>"));
    EXPECT_EQ(b, QByteArray(QStringLiteral("Descrição\n").toUtf8() + QByteArray(10, '-')));
    p.setPaginaDeCodigo(pc850);
    // Three bytes of page selection and one for each of the six letters. In UTF-8 the word alone
    // would take seven.
    EXPECT_EQ(p.TraduzirTagsTexto(QStringLiteral("Garçon")).size(), 3 + 6);
}

TEST_F(PosPrinterDriver, ColunasPorFonte)
{
    // Condensed columns are four thirds of the normal ones and expanded columns are half, both
    // rounded down: 32 gives 42.67, so 42, and 16. Zero stays zero.
    struct {
        int normal, condensada, expandida;
    } casos[] = {{48, 64, 24}, {42, 56, 21}, {32, 42, 16}, {0, 0, 0}};
    for (const auto &c : casos) {
        p.setColunasFonteNormal(c.normal);
        EXPECT_EQ(p.ColunasFonteCondensada(), c.condensada);
        EXPECT_EQ(p.ColunasFonteExpandida(), c.expandida);
    }
    p.setColunasFonteNormal(48);
    // The returned bytes are ignored here. The call is made for its side effect: the font state it
    // leaves in the printer decides what Colunas() answers, even after the call has returned.
    p.TraduzirTagsTexto(QStringLiteral("<c>"));
    EXPECT_EQ(p.Colunas(), 64);
    p.TraduzirTagsTexto(QStringLiteral("</c><e>"));
    EXPECT_EQ(p.Colunas(), 24);
    // The expanded font was left open on purpose, to show that a reset drops it without a closing
    // tag.
    p.TraduzirTagsTexto(QStringLiteral("</zera>"));
    EXPECT_EQ(p.Colunas(), 48);
}

TEST_F(PosPrinterDriver, ImprimirJuntaBufferCopiasEEsvazia)
{
    p.Ativar();
    // Buffered lines go out before the text passed to Imprimir, joined by line feeds. The second
    // argument, true, adds the feed after "T".
    p.Buffer << QStringLiteral("L1") << QStringLiteral("L2");
    p.Imprimir(QStringLiteral("T"), true);
    EXPECT_TRUE(p.Buffer.isEmpty());
    // Three copies repeat the complete translated job, page selection and closing of bold
    // included, so no copy relies on the state left by the one before.
    p.Imprimir(QStringLiteral("<n>C</n>"), false, true, true, 3);
    // With the third argument false the tag goes out as three plain characters, and no page
    // selection precedes it.
    p.Imprimir(QStringLiteral("<n>"), false, false);
    p.Desativar();
    const QByteArray copia = H("1B 74 10 1B 21 08") + T("C") + H("1B 21 00");
    EXPECT_EQ(saida(), QByteArray(H("1B 74 10") + T("L1\nL2\nT\n") + copia + copia + copia + T("<n>")));
}

// A print that fails must lose nothing: the caller can activate the printer and print again with
// the lines still in Buffer.
TEST_F(PosPrinterDriver, InativoFalhaEMantemOBuffer)
{
    p.Buffer << QStringLiteral("linha");
    try {
        p.Imprimir(QStringLiteral("x"));
        // FAIL records the failure and returns from the test. It throws nothing, so the catch
        // below sees just the driver's exception.
        FAIL() << "imprimiu sem estar ativo";
    } catch (const EPosPrinterException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Não está Ativo"));
    }
    // The buffer also did not gain the "x" of the refused call, or the later print would send it
    // twice.
    EXPECT_EQ(p.Buffer, QStringList{QStringLiteral("linha")});
    EXPECT_THROW(p.AbrirGaveta(), EPosPrinterException);
    // The refused calls did not even create the output file.
    EXPECT_FALSE(QFile::exists(arquivo));

    // With the port opened per command, the print opens it itself.
    p.setControlePorta(true);
    // The line kept from the refused print goes out first, followed by the new text.
    p.Imprimir(QStringLiteral("x"));
    EXPECT_EQ(saida(), H("1B 74 10") + T("linha\nx"));
    p.Ativar();
    p.Imprimir(QStringLiteral("y"));
    // Opening the port again must append: the bytes of the first job are still there. Each job
    // selects the code page anew.
    EXPECT_EQ(saida(), H("1B 74 10") + T("linha\nx") + H("1B 74 10") + T("y"));
}

TEST_F(PosPrinterDriver, PortaNaoMudaComImpressoraAtiva)
{
    p.Ativar();
    // The port is fixed while the printer is active. The refused call leaves the old value in
    // place, so the open connection and Porta() still agree.
    EXPECT_THROW(p.setPorta(dir.filePath(QStringLiteral("outra.prn"))), EPosPrinterException);
    EXPECT_EQ(p.Porta(), arquivo);
    p.Desativar();
    TDAZuPosPrinter semPorta;
    EXPECT_THROW(semPorta.Ativar(), EPosPrinterException);
    EXPECT_FALSE(semPorta.Ativo());
    TDAZuPosPrinter pastaInexistente;
    // Opening creates a missing file but not missing folders, so this path fails on activation and
    // not yet in setPorta. Ativo() must stay false after either failure.
    pastaInexistente.setPorta(dir.filePath(QStringLiteral("nao/existe/saida.prn")));
    EXPECT_THROW(pastaInexistente.Ativar(), EPosPrinterException);
    EXPECT_FALSE(pastaInexistente.Ativo());
}

TEST_F(PosPrinterDriver, Gaveta)
{
    p.Ativar();
    p.AbrirGaveta(1);
    p.AbrirGaveta(2);
    // The pulse times are read on each call, so the change works on an active printer: 25 and 250
    // become 19 FA where the defaults gave 32 C8, that is 50 and 200.
    p.ConfigGaveta = TDAZuConfigGaveta{25, 250};
    p.AbrirGaveta();
    p.Desativar();
    // Drawers are numbered from 1 in the call but from 0 in ESC p, and a call without a number
    // opens the first one. No page selection is sent with these commands.
    EXPECT_EQ(saida(), H("1B 70 00 32 C8  1B 70 01 32 C8  1B 70 00 19 FA"));
}

// The printer test of the settings screen, for the model, code page, columns and skip a saved layout file holds.
TEST_F(PosPrinterDriver, TesteDeImpressaoByteAByte)
{
    p.setPaginaDeCodigo(pc1252);
    p.setTraduzirTags(true);
    p.setCortaPapel(true);
    p.Ativar();
    // Bold opens in the fourth entry and closes in the seventh. A single 1B 21 08 covers the lines
    // between, so the state has to carry over from one entry to the next.
    p.Buffer << QStringLiteral("</zera>") << QStringLiteral("</linha_dupla>") << QStringLiteral("</fn></ce>")
             << QStringLiteral("<n>TESTE DE IMPRESSÃO") << QStringLiteral("Impressora: TERMICA_CAIXA")
             << QStringLiteral("Local: CAIXA") << QStringLiteral("Modo ESC/POS ") << QStringLiteral("</n></linha_dupla>")
             << QStringLiteral("</corte_total>");
    p.Imprimir();
    p.Desativar();
    const QByteArray regua(48, '=');
    // Each tag-only entry still ends in its own line feed, which is why feeds stand alone after
    // the reset and after the centring command. C3 is Ã in Windows-1252. The job ends with the
    // feed of five lines and the full cut, with nothing after them.
    const QByteArray esperado = H("1B 74 10") + H("1B 40 1B 74 10") + T("\n") + regua + T("\n")
                                + H("1B 21 00 1D 42 00 1B 61 01") + T("\n") + H("1B 21 08") + T("TESTE DE IMPRESS")
                                + H("C3") + T("O\n") + T("Impressora: TERMICA_CAIXA\n") + T("Local: CAIXA\n")
                                + T("Modo ESC/POS \n") + H("1B 21 00") + regua + T("\n") + H("1B 64 05 1D 56 00");
    // Both sides are compared as hex text so that a mismatch can be read in the failure message.
    EXPECT_EQ(saida().toHex(' '), esperado.toHex(' '));
}

TEST_F(PosPrinterDriver, AlturaDeTextoEQRCode)
{
    // Without a spacing set a line counts 62 dots. With 30 set it counts 32, the spacing plus two.
    EXPECT_EQ(p.CalcularAlturaTexto(3), 3 * 62);
    p.setEspacoEntreLinhas(30);
    EXPECT_EQ(p.CalcularAlturaTexto(3), 3 * 32);
    EXPECT_EQ(p.CalcularAlturaTexto(0), 0);

    // The lengths sit on both sides of the limits: 19 characters still take 248 dots and 20 take
    // 280. Each larger symbol adds 32 dots, up to 696.
    struct {
        int tamanho, altura;
    } casos[] = {{0, 248}, {19, 248}, {20, 280}, {37, 280}, {38, 312}, {527, 664}, {528, 696}, {599, 696}};
    for (const auto &c : casos)
        EXPECT_EQ(p.CalcularAlturaQRCodeAlfaNumM(QString(c.tamanho, QLatin1Char('A'))), c.altura) << c.tamanho;
    try {
        // 600 is the first length refused, right after the 599 accepted above. The driver throws
        // and does not return a height that would cut the code off.
        p.CalcularAlturaQRCodeAlfaNumM(QString(600, QLatin1Char('A')));
        FAIL() << "aceitou 600 caracteres";
    } catch (const EPosPrinterException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("QRCode muito grande"));
    }
}

TEST_F(PosPrinterDriver, RegiaoDoModoPaginaViraComandos)
{
    p.setEspacoEntreLinhas(24);
    // The arguments are left, top, height and width, in that order; swapping the last two would
    // still compile.
    const QString regiao = p.ConfigurarRegiaoModoPagina(270, 0, 400, 325);
    EXPECT_EQ(regiao, QStringLiteral("<mp_direcao>0</mp_direcao><mp_esquerda>270</mp_esquerda><mp_topo>0</mp_topo>"
                                     "<mp_altura>400</mp_altura><mp_largura>325</mp_largura><mp_espaco>24</mp_espaco>"
                                     "</mp_configurar>"));
    // ESC W wants width before height, the reverse of the tags, and low byte first: 270 is 0E 01,
    // 325 is 45 01 and 400 is 90 01. The spacing of 24 follows as 18, and closing the page sends
    // 0C.
    EXPECT_EQ(p.TraduzirTagsTexto(QStringLiteral("<mp>") + regiao + QStringLiteral("</mp>")),
              H("1B 74 10 1B 4C 1B 54 00 1B 57 0E 01 00 00 45 01 90 01 1B 33 18 0C"));
}

TEST_F(PosPrinterDriver, ValidaLogoBmp)
{
    const QString bmp = dir.filePath(QStringLiteral("l.bmp"));
    QImage img(8, 8, QImage::Format_Mono);
    img.fill(0);
    ASSERT_TRUE(img.save(bmp, "BMP"));
    const QString lixo = dir.filePath(QStringLiteral("lixo.bmp"));
    QFile f(lixo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a picture");
    // Closing flushes the text to disk, so the check reads a file with content and not an empty
    // one.
    f.close();
    EXPECT_TRUE(p.ValidaLogoBmp(bmp));
    EXPECT_FALSE(p.ValidaLogoBmp(lixo));
    EXPECT_FALSE(p.ValidaLogoBmp(dir.filePath(QStringLiteral("nada.bmp"))));
    // The answer depends on the model too: the picture accepted above is refused for a text-only
    // printer.
    p.setModelo(ppTexto);
    EXPECT_FALSE(p.ValidaLogoBmp(bmp));
}

// Models and pages are turned back from a number by position, so inserting or reordering an entry
// would give an existing number another meaning. New entries belong at the end.
TEST_F(PosPrinterDriver, OrdinaisGuardados)
{
    EXPECT_EQ(NomesModelos().size(), 14);
    EXPECT_EQ(NomesModelos().at(0), QStringLiteral("ppTexto"));
    EXPECT_EQ(NomesModelos().at(8), QStringLiteral("ppEscPosStar"));
    EXPECT_EQ(NomesModelos().at(13), QStringLiteral("ppExterno"));
    EXPECT_EQ(ModeloDeOrdinal(12), ppEscSunmi);
    // Valid model numbers run from 0 to 13. One past the end falls back to the first entry, as
    // does -1 for the pages.
    EXPECT_EQ(ModeloDeOrdinal(14), ppTexto);
    EXPECT_EQ(NomesPaginasCodigo(), (QStringList{QStringLiteral("pcPadrao"), QStringLiteral("pc437"), QStringLiteral("pc850"),
                                                 QStringLiteral("pc852"), QStringLiteral("pc860"), QStringLiteral("pcUTF8"),
                                                 QStringLiteral("pc1252")}));
    EXPECT_EQ(PaginaCodigoDeOrdinal(6), pc1252);
    EXPECT_EQ(PaginaCodigoDeOrdinal(-1), pcPadrao);
}

TEST(PosPrinterPorta, InterpretacaoDoTexto)
{
    // Prefixes and COM names ignore case, and COM numbers start at 1 while ttyS starts at 0, so
    // com3 is /dev/ttyS2. The port is 9100 wherever the text gives no valid one, even for types
    // that do not use it. 99999 exceeds 65535 and makes the whole text invalid.
    struct {
        QString texto;
        TDAZuPosTipoPorta tipo;
        QString caminho, host;
        quint16 porta;
    } casos[] = {
        {QStringLiteral("192.168.0.50:9100"), TDAZuPosTipoPorta::Tcp, {}, QStringLiteral("192.168.0.50"), 9100},
        {QStringLiteral("impressora.local:9101"), TDAZuPosTipoPorta::Tcp, {}, QStringLiteral("impressora.local"), 9101},
        {QStringLiteral("TCP:10.0.0.2"), TDAZuPosTipoPorta::Tcp, {}, QStringLiteral("10.0.0.2"), 9100},
        {QStringLiteral("tcp:10.0.0.2:9200"), TDAZuPosTipoPorta::Tcp, {}, QStringLiteral("10.0.0.2"), 9200},
        {QStringLiteral("CUPS:Caixa"), TDAZuPosTipoPorta::Cups, QStringLiteral("Caixa"), {}, 9100},
        {QStringLiteral("RAW:Cozinha"), TDAZuPosTipoPorta::Cups, QStringLiteral("Cozinha"), {}, 9100},
        {QStringLiteral("COM1"), TDAZuPosTipoPorta::Serial, QStringLiteral("/dev/ttyS0"), {}, 9100},
        {QStringLiteral("com3"), TDAZuPosTipoPorta::Serial, QStringLiteral("/dev/ttyS2"), {}, 9100},
        {QStringLiteral("/dev/ttyUSB0"), TDAZuPosTipoPorta::Serial, QStringLiteral("/dev/ttyUSB0"), {}, 9100},
        {QStringLiteral("/dev/pts/4"), TDAZuPosTipoPorta::Serial, QStringLiteral("/dev/pts/4"), {}, 9100},
        {QStringLiteral("/dev/usb/lp0"), TDAZuPosTipoPorta::Arquivo, QStringLiteral("/dev/usb/lp0"), {}, 9100},
        {QStringLiteral("/tmp/saida.prn"), TDAZuPosTipoPorta::Arquivo, QStringLiteral("/tmp/saida.prn"), {}, 9100},
        {QStringLiteral("host:99999"), TDAZuPosTipoPorta::Nenhuma, {}, {}, 9100},
        {QStringLiteral("TCP:"), TDAZuPosTipoPorta::Nenhuma, {}, {}, 9100},
        {QStringLiteral("CUPS:"), TDAZuPosTipoPorta::Nenhuma, {}, {}, 9100},
        {QStringLiteral("  "), TDAZuPosTipoPorta::Nenhuma, {}, {}, 9100},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.texto.toStdString());
        const TDAZuPosEnderecoPorta e = InterpretarPorta(c.texto);
        EXPECT_EQ(e.tipo, c.tipo);
        EXPECT_EQ(e.caminho, c.caminho);
        EXPECT_EQ(e.host, c.host);
        EXPECT_EQ(e.porta, c.porta);
    }
    // Keys ignore case, a space after a comma is skipped and the unknown X is ignored. The parity
    // letter comes out in upper case.
    const TDAZuPosParamsSerial s = TDAZuPosParamsSerial::Ler(QStringLiteral("baud=19200, parity=e,STOP=2,DATA=7,X=1"));
    EXPECT_EQ(s.baud, 19200);
    EXPECT_EQ(s.paridade, 'E');
    EXPECT_EQ(s.stopBits, QStringLiteral("2"));
    EXPECT_EQ(s.dataBits, 7);
    // Text written by Texto() must read back to the same settings.
    EXPECT_EQ(TDAZuPosParamsSerial::Ler(s.Texto()).Texto(), s.Texto());
}

// A CUPS queue through a stand-in for lp that records its arguments and its input.
TEST(PosPrinterCups, UmTrabalhoRawPorCopia)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString script = dir.filePath(QStringLiteral("lp"));
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Each argument ends in '|' and each run in a line end, so the record shows where
        // arguments begin and how many jobs ran. $2 is the queue, since the driver passes -d
        // first. The failing branch drains its input before exiting, so the writer meets no broken
        // pipe, and leaves its reason on stderr.
        f.write(QStringLiteral("#!/bin/sh\n"
                               "for a in \"$@\"; do printf '%s|' \"$a\" >> '%1/args'; done\n"
                               "echo >> '%1/args'\n"
                               "if [ \"$2\" = falha ]; then cat > /dev/null; echo 'lp: fila inexistente' >&2; exit 1; fi\n"
                               "cat >> '%1/dados'\n")
                    .arg(dir.path())
                    .toUtf8());
        // The script must be complete on disk and no longer open for writing before it is run.
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // This setting belongs to the process and not to one printer, which is why it is cleared again
    // at the end of the test.
    setProgramaLp(script);
    TDAZuPosPrinter p;
    p.setModelo(ppEscPosEpson);
    // The space, the accent and the semicolon must reach lp inside one argument, with no shell to
    // split or run them.
    p.setPorta(QStringLiteral("CUPS:Caixa Balcão; rm -rf x"));
    p.Ativar();
    p.Imprimir(QStringLiteral("<n>A</n>"), false, true, true, 2);
    // The file is read right after the call, so Imprimir must have waited for lp to finish. Both
    // copies are complete jobs.
    EXPECT_EQ(lerArquivo(dir.filePath(QStringLiteral("dados"))), H("1B 74 10 1B 21 08 41 1B 21 00 1B 74 10 1B 21 08 41 1B 21 00"));
    EXPECT_EQ(QString::fromUtf8(lerArquivo(dir.filePath(QStringLiteral("args")))),
              QStringLiteral("-d|Caixa Balcão; rm -rf x|-o|raw|\n-d|Caixa Balcão; rm -rf x|-o|raw|\n"));
    p.Desativar();

    TDAZuPosPrinter falha;
    falha.setModelo(ppEscPosEpson);
    falha.setPorta(QStringLiteral("CUPS:falha"));
    // Activation succeeds even for a queue that does not exist; the error comes up when the job is
    // sent.
    falha.Ativar();
    try {
        falha.Imprimir(QStringLiteral("x"));
        FAIL() << "a falha do lp não chegou";
    } catch (const EPosPrinterException &e) {
        // What lp wrote to stderr must be part of the exception's message, so the user learns the
        // reason.
        EXPECT_TRUE(e.message().contains(QStringLiteral("fila inexistente"))) << e.message().toStdString();
    }
    setProgramaLp(QString());
}

TEST_F(PosPrinterDriver, LogDoDriver)
{
    QStringList linhas;
    p.OnGravarLog = [&](const QString &l) { linhas << l; };
    p.setArqLog(dir.filePath(QStringLiteral("driver.log")));
    p.Ativar();
    p.Imprimir(QStringLiteral("<n>abc</n>"), false, true, true, 2);
    p.Desativar();
    // One copy is 12 bytes: three each for the page, bold on, "abc" and bold off. The message
    // counts both copies together, hence 24.
    EXPECT_TRUE(linhas.contains(QStringLiteral("Enviados 24 bytes"))) << linhas.join(QLatin1Char('|')).toStdString();
    const QString arquivoLog = QString::fromUtf8(lerArquivo(dir.filePath(QStringLiteral("driver.log"))));
    // The callback and the file get the same messages, one line each. The file puts a prefix
    // ending in " - " before the text.
    EXPECT_EQ(arquivoLog.count(QLatin1Char('\n')), linhas.size());
    EXPECT_TRUE(arquivoLog.contains(QStringLiteral(" - Enviados 24 bytes\n")));
}
