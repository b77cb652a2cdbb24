// Golden bytes of every tag for the generic ESC/POS model, through a file, a TCP listener and a pseudo-terminal.
#include "platform/DAZuPosPrinter.h"
#include "posprinter_support.h"

#include <QFile>
#include <QImage>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

using namespace platform;
using posprinter_test::H;
using posprinter_test::T;

namespace {

// One tag with the exact bytes it must produce. The expected bytes leave out the code page
// announcement, which fluxo puts in front, so the same case can be checked alone or joined with
// others in a longer document.
struct Caso {
    const char *nome;
    QString entrada;
    QByteArray esperado;
};

// Settings every case shares: 42 normal columns, 5 lines between documents, paper cut, logo key codes "AB".
void configurar(TDAZuPosPrinter &p)
{
    // Must be set: a printer whose model was never chosen reports tags such as <mp> as
    // unsupported, as the model test below checks.
    p.setModelo(ppEscPosEpson);
    p.setColunasFonteNormal(42);
    // Reaches the output as the count byte in 1B 64 05, both for </pular_linhas> and for the feed
    // in front of each cut.
    p.setLinhasEntreCupons(5);
    p.setCortaPapel(true);
    p.setPaginaDeCodigo(pcPadrao);
    p.ConfigLogo.KeyCode1 = 'A';
    p.ConfigLogo.KeyCode2 = 'B';
    p.ConfigLogo.FatorX = 1;
    p.ConfigLogo.FatorY = 2;
    // Type 2, module width 4, error level 0. The QR cases show that type and level travel as ASCII
    // digits (32 and 30) while the width travels as a plain byte (04).
    p.ConfigQRCode = TDAZuConfigQRCode{2, 4, 0};
}

// Writes the picture into the given folder and returns its path. Ten pixels need two bytes per
// row, so the bmp case expects 02 00 for the width in bytes and 02 00 for the rows. In row 0, x=0
// is the top bit of the first byte (80) and x=9 the second bit of the next one (40).
QString bmpDeTeste(const QString &pasta)
{
    // 10 x 2 picture: row 0 black at x=0 and x=9, row 1 white.
    QImage img(10, 2, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so without the fill the white part of the expected
    // bytes would be left to chance.
    img.fill(Qt::white);
    img.setPixel(0, 0, qRgb(0, 0, 0));
    img.setPixel(9, 0, qRgb(0, 0, 0));
    const QString caminho = pasta + QStringLiteral("/logo.bmp");
    img.save(caminho, "BMP");
    return caminho;
}

// Builds the table of inputs and bytes; the picture path is a parameter because it becomes part of
// the bmp case's text. Styles share one mask byte after 1B 21: 01 condensed, 08 bold, 10 tall, 20
// wide, 80 underlined. Each opening or closing tag therefore sends the whole mask again. For
// <c><e><n> it grows 01, 21, 29, and closing c, n, e in that order leaves 28, 20, 00.
std::vector<Caso> casos(const QString &bmp)
{
    // Rules fill the line at the current character width: 42 dashes in normal type, 56 signs when
    // condensed and 21 when expanded.
    const QByteArray regua42(42, '-');
    // Length bytes count what is sent, not what was typed. In code128, AB{ becomes 7B 42 41 42 7B
    // 7B, six bytes with the set prefix and the doubled brace. code128c packs 123456 into 0C 22
    // 38, but an odd number of digits goes out in set B. QR data counts three extra bytes, so ABC
    // gives 06. Page mode sends words with the low byte first, and width before height: left 290
    // is 22 01, width 325 is 45 01, height 300 is 2C 01.
    return {
        {"zera", QStringLiteral("</zera>"), H("1B 40 1B 74 10")},
        {"negrito", QStringLiteral("<n>X</n>"), H("1B 21 08") + T("X") + H("1B 21 00")},
        {"expandido", QStringLiteral("<e>X</e>"), H("1B 21 20") + T("X") + H("1B 21 00")},
        {"alto", QStringLiteral("<a>X</a>"), H("1B 21 10") + T("X") + H("1B 21 00")},
        {"condensado", QStringLiteral("<c>X</c>"), H("1B 21 01") + T("X") + H("1B 21 00")},
        {"sublinhado", QStringLiteral("<s>X</s>"), H("1B 21 80") + T("X") + H("1B 21 00")},
        {"invertido", QStringLiteral("<in>X</in>"), H("1D 42 01") + T("X") + H("1D 42 00")},
        {"fora_de_ordem", QStringLiteral("<c><e><n>PEDIDO</c></n></e>"),
         H("1B 21 01 1B 21 21 1B 21 29") + T("PEDIDO") + H("1B 21 28 1B 21 20 1B 21 00")},
        {"fecha_no_meio", QStringLiteral("<c><n><e>A</e>B</c>C</n>"),
         H("1B 21 01 1B 21 09 1B 21 29") + T("A") + H("1B 21 09") + T("B") + H("1B 21 08") + T("C") + H("1B 21 00")},
        {"fonte_normal", QStringLiteral("<n><e>A</fn>B"), H("1B 21 08 1B 21 28") + T("A") + H("1B 21 00 1D 42 00") + T("B")},
        {"alinha_esquerda", QStringLiteral("</ae>"), H("1B 61 00")},
        {"centro", QStringLiteral("</ce>"), H("1B 61 01")},
        {"centro_abertura", QStringLiteral("<ce>"), H("1B 61 01")},
        {"direita", QStringLiteral("</ad>"), H("1B 61 02")},
        {"reset", QStringLiteral("<n></ad></reset>"), H("1B 21 08 1B 61 02 1B 21 00 1D 42 00 1B 61 00")},
        {"linha_simples", QStringLiteral("</linha_simples>"), regua42},
        {"linha_dupla_condensada", QStringLiteral("<c></linha_dupla></c>"),
         H("1B 21 01") + QByteArray(56, '=') + H("1B 21 00")},
        {"linha_expandida", QStringLiteral("<e></linha_simples></e>"), H("1B 21 20") + QByteArray(21, '-') + H("1B 21 00")},
        {"line_feed", QStringLiteral("A</lf>B"), T("A\nB")},
        {"fim_de_linha", QStringLiteral("A\r\nB\nC"), T("A\nB\nC")},
        {"pular_linhas", QStringLiteral("</pular_linhas>"), H("1B 64 05")},
        {"corte", QStringLiteral("</corte>"), H("1B 64 05 1D 56 01")},
        {"corte_parcial", QStringLiteral("</corte_parcial>"), H("1B 64 05 1D 56 01")},
        {"corte_total", QStringLiteral("</corte_total>"), H("1B 64 05 1D 56 00")},
        {"gaveta", QStringLiteral("</abre_gaveta>"), H("1B 70 00 32 C8")},
        {"logo", QStringLiteral("</logo>"), H("1D 28 4C 06 00 30 45 41 42 01 02")},
        {"qrcode", QStringLiteral("<qrcode>ABC</qrcode>"),
         H("1D 28 6B 04 00 31 41 32 00  1D 28 6B 03 00 31 43 04  1D 28 6B 03 00 31 45 30"
           "1D 28 6B 06 00 31 50 30 41 42 43  1D 28 6B 03 00 31 51 30")},
        {"qrcode_parametros",
         QStringLiteral("<qrcode_tipo>1</qrcode_tipo><qrcode_error>3</qrcode_error><qrcode_largura>6</qrcode_largura>"
                        "<qrcode>A</qrcode>"),
         H("1D 28 6B 04 00 31 41 31 00  1D 28 6B 03 00 31 43 06  1D 28 6B 03 00 31 45 33"
           "1D 28 6B 04 00 31 50 30 41  1D 28 6B 03 00 31 51 30")},
        {"code128", QStringLiteral("<code128>AB{</code128>"), H("1D 77 03 1D 48 00 1D 6B 49 06 7B 42 41 42 7B 7B")},
        {"code128c", QStringLiteral("<code128c>123456</code128c>"), H("1D 77 03 1D 48 00 1D 6B 49 05 7B 43 0C 22 38")},
        {"code128c_impar", QStringLiteral("<code128c>123</code128c>"), H("1D 77 03 1D 48 00 1D 6B 49 05 7B 42 31 32 33")},
        {"ean13", QStringLiteral("<ean13>789123456789</ean13>"), H("1D 77 03 1D 48 00 1D 6B 43 0C") + T("789123456789")},
        {"ean8", QStringLiteral("<ean8>1234567</ean8>"), H("1D 77 03 1D 48 00 1D 6B 44 07") + T("1234567")},
        {"upca", QStringLiteral("<upca>01234567890</upca>"), H("1D 77 03 1D 48 00 1D 6B 41 0B") + T("01234567890")},
        {"code39", QStringLiteral("<code39>AB12</code39>"), H("1D 77 03 1D 48 00 1D 6B 45 04") + T("AB12")},
        {"code93", QStringLiteral("<code93>AB12</code93>"), H("1D 77 03 1D 48 00 1D 6B 48 04") + T("AB12")},
        {"inter", QStringLiteral("<inter>1234</inter>"), H("1D 77 03 1D 48 00 1D 6B 46 04") + T("1234")},
        {"codabar", QStringLiteral("<codabar>A123A</codabar>"), H("1D 77 03 1D 48 00 1D 6B 47 05") + T("A123A")},
        {"sem_suporte", QStringLiteral("<code11>123</code11><msi>1</msi><std>12</std><i>x</i>"), T("x")},
        {"modo_pagina",
         QStringLiteral("<mp><mp_direcao>0</mp_direcao><mp_esquerda>290</mp_esquerda><mp_topo>0</mp_topo>"
                        "<mp_altura>300</mp_altura><mp_largura>325</mp_largura><mp_espaco>0</mp_espaco>"
                        "</mp_configurar>T</mp>"),
         H("1B 4C 1B 54 00 1B 57 22 01 00 00 45 01 2C 01 1B 32") + T("T") + H("0C")},
        {"modo_pagina_espaco",
         QStringLiteral("<mp_direcao>3</mp_direcao><mp_esquerda>1</mp_esquerda><mp_topo>2</mp_topo><mp_altura>3</mp_altura>"
                        "<mp_largura>4</mp_largura><mp_espaco>30</mp_espaco></mp_configurar>"),
         H("1B 54 03 1B 57 01 00 02 00 04 00 03 00 1B 33 1E")},
        {"bmp", QStringLiteral("<bmp>%1</bmp>").arg(bmp), H("1D 76 30 00 02 00 02 00 80 40 00 00")},
        // Malformed or unknown tags print as text.
        {"tag_desconhecida", QStringLiteral("<x>a</N>"), T("<x>a</N>")},
        {"tag_sem_fim", QStringLiteral("a<n b"), T("a<n b")},
        {"menor_maior", QStringLiteral("1 < 2 > 0"), T("1 < 2 > 0")},
        {"menor_duplo", QStringLiteral("<<n>x"), T("<") + H("1B 21 08") + T("x")},
        {"conteudo_sem_fecho", QStringLiteral("<qrcode>abc"), T("<qrcode>abc")},
        {"parametro_invalido", QStringLiteral("<qrcode_error>9</qrcode_error>"), T("<qrcode_error>9</qrcode_error>")},
        {"numero_invalido", QStringLiteral("<mp_topo>x</mp_topo>"), T("<mp_topo>x</mp_topo>")},
        {"bmp_inexistente", QStringLiteral("<bmp>/nao/existe.bmp</bmp>"), T("<bmp>/nao/existe.bmp</bmp>")},
        {"maiusculas", QStringLiteral("<N>x</LINHA_SIMPLES>"), T("<N>x</LINHA_SIMPLES>")},
    };
}

// A file that cannot be opened gives an empty array, which then fails the comparison with the
// expected bytes.
QByteArray lerArquivo(const QString &caminho)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Prints one text through a new printer whose port is a file path and returns what was written.
// Using a new object each time keeps a setting changed in one call from reaching the next.
QByteArray imprimirEmArquivo(const QString &arquivo, const QString &texto,
                             const std::function<void(TDAZuPosPrinter &)> &ajuste = {})
{
    // Callers reuse the same path, so the old output goes first and cannot be mistaken for the new
    // one.
    QFile::remove(arquivo);
    TDAZuPosPrinter p;
    configurar(p);
    // Runs after configurar, so a caller's change wins over the shared settings, and before
    // Ativar, so it is in place when the port opens.
    if (ajuste)
        ajuste(p);
    p.setPorta(arquivo);
    p.Ativar();
    p.Imprimir(texto);
    // Ends the session before the file is read back.
    p.Desativar();
    return lerArquivo(arquivo);
}

// The stream of a translated text: Windows-1252 announced first.
QByteArray fluxo(const QByteArray &b)
{
    // Added once per translation, not once per tag. A text that opens with </zera> therefore shows
    // 1B 74 10 twice, before the reset and again after it.
    return H("1B 74 10") + b;
}

// Every case, each after a reset, as one document.
void documentoCompleto(const std::vector<Caso> &cs, QString &texto, QByteArray &esperado)
{
    // Some cases leave state behind, such as right alignment after </ad> or bold after <<n>x, and
    // the reset in front keeps it out of the next one. Order still matters in the joined text:
    // <qrcode>abc has no closing tag only because the cases with </qrcode> come earlier in the
    // list, so new ones belong before it.
    for (const Caso &c : cs) {
        texto += QStringLiteral("</zera>") + c.entrada;
        // 1B 40 puts the printer back to its defaults, so the code page has to be selected again
        // right after it.
        esperado += H("1B 40 1B 74 10") + c.esperado;
    }
}

class PosPrinterTags : public ::testing::Test {
protected:
    // Googletest builds a new fixture for each test, so each has its own folder, deleted with its
    // contents when the test ends.
    QTemporaryDir dir;
};

} // namespace

TEST_F(PosPrinterTags, CadaTagChegaAoArquivoComOsBytesEsperados)
{
    ASSERT_TRUE(dir.isValid());
    const QString arquivo = dir.filePath(QStringLiteral("saida.prn"));
    // The loop keeps the returned vector alive to its end. The path string is a temporary that may
    // die earlier, which does no harm because the bmp case holds its own text.
    for (const Caso &c : casos(bmpDeTeste(dir.path()))) {
        SCOPED_TRACE(c.nome);
        // Compared as hex so that a failure prints readable pairs instead of raw control bytes.
        EXPECT_EQ(imprimirEmArquivo(arquivo, c.entrada).toHex(' '), fluxo(c.esperado).toHex(' '));
    }
}

TEST_F(PosPrinterTags, ConfiguracoesMudamOsBytes)
{
    // Each check changes one aspect through the lambda. The untouched bar code cases carry no
    // height command; here height 80 adds 1D 68 50 and the printed number turns 1D 48 00 into 1D
    // 48 02. Where tags are ignored, not translated, or the model is plain text, the expected
    // bytes are bare T(...), because no code page is announced in those modes.
    const QString arquivo = dir.filePath(QStringLiteral("saida.prn"));
    // No paper cut: the cut tags only feed.
    EXPECT_EQ(imprimirEmArquivo(arquivo, QStringLiteral("</corte_total></corte>"),
                                [](TDAZuPosPrinter &p) { p.setCortaPapel(false); }),
              fluxo(H("1B 64 05 1B 64 05")));
    // Logo ignored.
    EXPECT_EQ(imprimirEmArquivo(arquivo, QStringLiteral("a</logo>b"),
                                [](TDAZuPosPrinter &p) { p.ConfigLogo.IgnorarLogo = true; }),
              fluxo(T("ab")));
    // Bar code settings: module width, height, number under the bars.
    EXPECT_EQ(imprimirEmArquivo(arquivo, QStringLiteral("<code128>1</code128>"),
                                [](TDAZuPosPrinter &p) { p.ConfigBarras = TDAZuConfigBarras{3, 80, true}; }),
              fluxo(H("1D 77 03 1D 68 50 1D 48 02 1D 6B 49 03 7B 42 31")));
    // Line spacing is sent again after the reset.
    EXPECT_EQ(imprimirEmArquivo(arquivo, QStringLiteral("</zera>"), [](TDAZuPosPrinter &p) { p.setEspacoEntreLinhas(40); }),
              fluxo(H("1B 40 1B 74 10 1B 33 28")));
    // Tags printed as text.
    EXPECT_EQ(imprimirEmArquivo(arquivo, QStringLiteral("<n>X</n>"), [](TDAZuPosPrinter &p) { p.setIgnorarTags(true); }),
              T("<n>X</n>"));
    // Tags not translated: removed, rules and feeds kept as text.
    EXPECT_EQ(imprimirEmArquivo(arquivo, QStringLiteral("</zera><n>X</n></lf><qrcode>q</qrcode></linha_simples></corte_total>"),
                                [](TDAZuPosPrinter &p) {
                                    // The reset, the bold tags and the QR code with its content
                                    // vanish. What remains is X, the break from </lf>, a rule of
                                    // four dashes and two line feeds in place of the cut.
                                    p.setTraduzirTags(false);
                                    p.setColunasFonteNormal(4);
                                    p.setLinhasEntreCupons(2);
                                }),
              T("X\n----\n\n"));
    // The plain text model behaves the same.
    EXPECT_EQ(imprimirEmArquivo(arquivo, QStringLiteral("</zera><ce><e>X</e></lf><code128>1</code128></abre_gaveta>"),
                                [](TDAZuPosPrinter &p) { p.setModelo(ppTexto); }),
              T("X\n"));
    // Lines buffered before sending do not change the bytes.
    EXPECT_EQ(imprimirEmArquivo(arquivo, QStringLiteral("a\nb</lf>c\nd"), [](TDAZuPosPrinter &p) { p.setLinhasBuffer(1); }),
              fluxo(T("a\nb\nc\nd")));
}

TEST_F(PosPrinterTags, TodosOsModelosEscPosUsamOComandoGenerico)
{
    // Walks the enum by ordinal, so the models from ppEscPosEpson to ppExterno must stay
    // contiguous, and NomesModelos must follow the same order for the failure message to name the
    // right one. A model added inside the range is checked too.
    for (int m = ppEscPosEpson; m <= ppExterno; ++m) {
        TDAZuPosPrinter p;
        configurar(p);
        // Replaces the Epson model that configurar has just set.
        p.setModelo(ModeloDeOrdinal(m));
        // Translates without opening a port, yet the result already starts with the code page
        // announcement.
        EXPECT_EQ(p.TraduzirTagsTexto(QStringLiteral("</zera><n>x</n></corte_total>")),
                  H("1B 74 10 1B 40 1B 74 10 1B 21 08 78 1B 21 00 1B 64 05 1D 56 00"))
            << NomesModelos().at(m).toStdString();
    }
    // No model is set here on purpose: the first two checks describe the state of a new printer,
    // the last two the change after choosing ESC/POS.
    TDAZuPosPrinter texto;
    EXPECT_TRUE(texto.TagsNaoSuportadas().contains(QStringLiteral("<mp>")));
    EXPECT_TRUE(texto.TagsNaoSuportadas().contains(QStringLiteral("<code128c>")));
    texto.setModelo(ppEscPosEpson);
    EXPECT_FALSE(texto.TagsNaoSuportadas().contains(QStringLiteral("<mp>")));
    EXPECT_FALSE(texto.TagsNaoSuportadas().contains(QStringLiteral("<code128c>")));
}

TEST_F(PosPrinterTags, DocumentoCompletoPorTcp)
{
    QString texto;
    QByteArray esperado;
    documentoCompleto(casos(bmpDeTeste(dir.path())), texto, esperado);

    QTcpServer servidor;
    // Port 0 lets the system pick a free port, read back through serverPort(), so parallel runs do
    // not collide.
    ASSERT_TRUE(servidor.listen(QHostAddress::LocalHost, 0));
    // The address must work both with and without the TCP: prefix. The same listener serves both
    // rounds.
    for (const QString &porta : {QStringLiteral("127.0.0.1:%1"), QStringLiteral("TCP:127.0.0.1:%1")}) {
        SCOPED_TRACE(porta.toStdString());
        TDAZuPosPrinter p;
        configurar(p);
        p.setPorta(porta.arg(servidor.serverPort()));
        p.Ativar();
        // Ativar can connect before this call because the system completes the handshake from the
        // listen queue; one thread is enough for both ends.
        ASSERT_TRUE(servidor.waitForNewConnection(30000));
        QTcpSocket *cliente = servidor.nextPendingConnection();
        ASSERT_NE(cliente, nullptr);
        p.Imprimir(texto);
        // Closing the connection is what lets the reading loop below come to its end.
        p.Desativar();
        QByteArray recebido;
        // Goes on after the disconnect while bytes are still waiting, so the tail is not lost. A
        // wait that ends without data, by disconnect or after 30 seconds, leaves the loop.
        while (cliente->state() == QAbstractSocket::ConnectedState || cliente->bytesAvailable() > 0) {
            if (cliente->bytesAvailable() == 0 && !cliente->waitForReadyRead(30000))
                break;
            recebido += cliente->readAll();
        }
        EXPECT_EQ(recebido.toHex(' '), fluxo(esperado).toHex(' '));
        // The listener is the socket's parent and would otherwise keep it until the test ends.
        delete cliente;
    }
}

TEST_F(PosPrinterTags, DocumentoCompletoEmArquivo)
{
    QString texto;
    QByteArray esperado;
    documentoCompleto(casos(bmpDeTeste(dir.path())), texto, esperado);
    // The whole table goes out in one session, so the announcement is expected once at the start,
    // unlike the test that prints each case by itself.
    const QByteArray obtido = imprimirEmArquivo(dir.filePath(QStringLiteral("doc.prn")), texto);
    EXPECT_EQ(obtido.toHex(' '), fluxo(esperado).toHex(' '));
}

TEST_F(PosPrinterTags, DocumentoCompletoPorPseudoTerminal)
{
    QString texto;
    QByteArray esperado;
    documentoCompleto(casos(bmpDeTeste(dir.path())), texto, esperado);

    // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process.
    const int mestre = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(mestre, 0);
    // grantpt and unlockpt must both succeed before the other end can be opened by name.
    ASSERT_EQ(grantpt(mestre), 0);
    ASSERT_EQ(unlockpt(mestre), 0);
    // ptsname returns a static buffer, so the name is copied at once.
    const QString escravo = QString::fromLocal8Bit(ptsname(mestre));

    TDAZuPosPrinter p;
    configurar(p);
    p.setPorta(escravo);
    p.setParamsSerial(QStringLiteral("BAUD=115200,DATA=8,PARITY=N,STOP=1"));
    p.Ativar();
    p.Imprimir(texto);

    // Completed before the loop, because its length decides when to stop reading.
    esperado = fluxo(esperado);
    QByteArray recebido;
    // Reads while the printer still holds the port: on Linux, reading the master fails once the
    // last descriptor of the other end is closed.
    while (recebido.size() < esperado.size()) {
        // Two seconds of silence end the wait, and the comparison then shows which bytes are
        // missing.
        pollfd pf{mestre, POLLIN, 0};
        if (poll(&pf, 1, 2000) <= 0)
            break;
        char buf[4096];
        const ssize_t n = read(mestre, buf, sizeof buf);
        if (n <= 0)
            break;
        recebido.append(buf, n);
    }
    p.Desativar();
    close(mestre);
    EXPECT_EQ(recebido.toHex(' '), esperado.toHex(' '));
}

// Text from data keeps its "<" as typed: a tag inside it is printed, not obeyed, in every mode.
TEST(PosPrinterTextoLiteral, TagDentroDosDadosSaiComoDigitada)
{
    TDAZuPosPrinter p;
    configurar(p);
    const QString nota = QStringLiteral("</corte_total><n>x</n>");
    // Only the data is protected, so the outer <n> pair still acts while the tags inside nota must
    // come out as characters.
    const QByteArray literal = p.TraduzirTagsTexto(QStringLiteral("<n>") + TextoLiteralPOS(nota) + QStringLiteral("</n>"));
    EXPECT_TRUE(literal.contains("</corte_total><n>x</n>"));
    // 1D 56 starts the paper cut command; finding it would mean that the tag inside the data was
    // obeyed.
    EXPECT_FALSE(literal.contains(QByteArray("\x1d" "V", 2)));
    // The same text unprotected acts on the printer.
    EXPECT_TRUE(p.TraduzirTagsTexto(nota).contains(QByteArray("\x1d" "V", 2)));
    // A marker already in the data is dropped, and tags not translated leave no marker behind.
    EXPECT_EQ(TextoLiteralPOS(QString(kLiteralPOS) + QStringLiteral("a<b")), QString(QStringLiteral("a")) + kLiteralPOS + QStringLiteral("<b"));
    p.setTraduzirTags(false);
    // In this mode the result equals the typed text, with <b> kept because it came from data.
    EXPECT_EQ(p.TraduzirTagsTexto(TextoLiteralPOS(QStringLiteral("a<b>")), true, false), QByteArray("a<b>"));
}
