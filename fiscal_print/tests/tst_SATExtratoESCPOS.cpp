// The CF-e extract on a receipt printer: golden mark-up and bytes, capability rules, failures and
// the links to the SAT component and the driver.
#include "ApoioImpressao.h"
#include "core/AppContext.h"
#include "fiscal_print/TDAZuSATExtratoESCPOS.h"
#include "fiscal_print/TDAZuSATExtratoReportClass.h"
#include "platform/DAZuPosPrinter.h"
#include "sat/DAZuSAT.h"
#include "testsupport/LeitorEscPos.h"
#include "testsupport/RecordingPosPrinter.h"
#include "testsupport/fakesat/FakeSat.h"

#include <QBuffer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

using namespace fiscal_print;
using fiscal_print::teste::CarregarCFe;
using fiscal_print::teste::CarregarCFeCanc;
using fiscal_print::teste::CompararGolden;
using fiscal_print::teste::LinhasGolden;
using fiscal_print::teste::MensagemDe;
using fiscal_print::teste::ProblemasDoFluxo;
using sat::dznCFe::TCFe;
using sat::dznCFeCanc::TCFeCanc;
using testsupport::RecordingPosPrinter;

namespace {

// The names are fixture files for the loaders, and the constants below must agree with their
// content: the bar code and QR code tests look for these digits on paper.
const QString kVenda = QStringLiteral("cfe-venda-producao.xml");
const QString kHomologacao = QStringLiteral("cfe-venda-homologacao.xml");
const QString kCancelamento = QStringLiteral("cfe-cancelamento.xml");
// A key has 44 digits. The two keys agree in their first 22 digits and differ only in the second
// half, which is why the cancellation tests count the shared first half twice and the second
// halves once per key. Changing a fixture's key breaks those counts.
const QString kChaveVenda = QStringLiteral("35240511222333000181599000040190001236543218");
const QString kChaveCanc = QStringLiteral("35240511222333000181599000040190001241122330");

// The extract as the counter configures it, with the credit lines set.
void configurar(TDAZuSATExtratoESCPOS &e)
{
    e.Sistema = QStringLiteral("Vantora PDV");
    e.Site = QStringLiteral("www.vantora.com.br");
}

// A file that cannot be opened yields an empty array, so a print that wrote nothing shows up as a
// difference from the golden file and not as a crash.
QByteArray lerArquivo(const QString &nome)
{
    QFile f(nome);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Compares whole lines, mark-up tags and blanks included. A line that merely contains the text is
// not counted, so the expected strings below must carry their leading tags such as "<c>" or
// "</ae>".
int contar(const QStringList &linhas, const QString &linha)
{
    return int(linhas.count(linha));
}

} // namespace

// Prints the fixtures through a recording printer, so that the tagged lines can be compared before
// a driver turns them into bytes. GoogleTest builds a new fixture object for each test, so changes
// to the sale or the settings do not reach the next one.
class ExtratoGolden : public ::testing::Test {
protected:
    void SetUp() override
    {
        configurar(extrato);
        extrato.SetPosPrinter(&impressora);
        CarregarCFe(venda, kVenda);
        CarregarCFe(homologacao, kHomologacao);
        CarregarCFeCanc(canc, kCancelamento);
    }
    // Declared before the extract because SetUp hands the extract a pointer to it. Members are
    // destroyed in reverse order, so the printer outlives the extract that refers to it.
    RecordingPosPrinter impressora;
    TDAZuSATExtratoESCPOS extrato;
    TCFe venda, homologacao;
    TCFeCanc canc;
};

TEST_F(ExtratoGolden, VendaProducaoQRLateralELogo)
{
    extrato.ImprimirExtrato(&venda);
    // Fatal on purpose: first() below must not be called on an empty list.
    ASSERT_EQ(impressora.impressoes.size(), 1);
    EXPECT_EQ(impressora.ativacoes, 1);
    const auto &imp = impressora.impressoes.first();
    // The extract is expected to arrive as one print job made of lines, with the text argument
    // empty and tag decoding and page encoding left switched on.
    EXPECT_TRUE(imp.texto.isEmpty());
    EXPECT_FALSE(imp.pularLinha);
    EXPECT_TRUE(imp.decodificarTags);
    EXPECT_TRUE(imp.codificarPagina);
    EXPECT_EQ(imp.copias, 1);
    // The lines must have left the printer's buffer with the job, otherwise a following print
    // would carry them again.
    EXPECT_TRUE(impressora.Buffer.isEmpty());
    // The comparison returns a description of the difference, and an empty string means equal. The
    // same pattern is used for the other golden files, with the description sent to the failure
    // message.
    const QString d = CompararGolden(QStringLiteral("cfe-venda-producao-48.txt"), LinhasGolden(imp.linhas));
    EXPECT_TRUE(d.isEmpty()) << d.toStdString();
}

TEST_F(ExtratoGolden, VendaHomologacaoQREmpilhado)
{
    impressora.setColunas(42, 56, 21);
    // Without the page mode tag the QR code cannot stand beside the text, so the stacked layout is
    // reached through the printer's capabilities while the extract's layout settings keep their
    // defaults.
    impressora.setTagsNaoSuportadas({QStringLiteral("<mp>")});
    extrato.ImprimirExtrato(&homologacao);
    const QString d = CompararGolden(QStringLiteral("cfe-venda-homologacao-42.txt"), LinhasGolden(impressora.ultimasLinhas()));
    EXPECT_TRUE(d.isEmpty()) << d.toStdString();
}

TEST_F(ExtratoGolden, ExtratoResumido)
{
    extrato.ImprimirExtratoResumido(&venda);
    const QString d = CompararGolden(QStringLiteral("cfe-resumido-48.txt"), LinhasGolden(impressora.ultimasLinhas()));
    EXPECT_TRUE(d.isEmpty()) << d.toStdString();
}

TEST_F(ExtratoGolden, Cancelamento)
{
    // The cancellation extract needs both documents, the cancelled sale and the cancellation
    // itself, because it prints the key of each.
    extrato.ImprimirExtratoCancelamento(&venda, &canc);
    const QString d = CompararGolden(QStringLiteral("cfe-cancelamento-48.txt"), LinhasGolden(impressora.ultimasLinhas()));
    EXPECT_TRUE(d.isEmpty()) << d.toStdString();
}

// The real driver's bytes for its generic ESC/POS model, written to a file.
class ExtratoBytes : public ::testing::Test {
protected:
    // The order matters: the directory must exist before a path inside it becomes the driver's
    // port, and the driver is set up before the extract gets it. A fatal failure here keeps
    // GoogleTest from running the test body.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        arquivo = dir.filePath(QStringLiteral("extrato.prn"));
        driver.setModelo(platform::ppEscPosEpson);
        driver.setPorta(arquivo);
        configurar(extrato);
        extrato.SetPosPrinter(&driver);
    }
    // Declared first so that it is destroyed last. The directory removes itself with its content
    // on destruction, which has to wait until the driver writing into it is gone.
    QTemporaryDir dir;
    QString arquivo;
    platform::TDAZuPosPrinter driver;
    TDAZuSATExtratoESCPOS extrato;
};

TEST_F(ExtratoBytes, VendaProducao48Colunas)
{
    TCFe venda;
    CarregarCFe(venda, kVenda);
    driver.setColunasFonteNormal(48);
    extrato.ImprimirExtrato(&venda);
    // The driver is deactivated before the file is read, so that the comparison does not run
    // against output it is still holding open.
    driver.Desativar();
    const QByteArray bytes = lerArquivo(arquivo);
    const QString d = CompararGolden(QStringLiteral("cfe-venda-producao-48.bin"), bytes);
    EXPECT_TRUE(d.isEmpty()) << d.toStdString();
    const QByteArray qr = teste::DadosQRCodeEscPos(bytes);
    // The QR data is taken back out of the printed bytes and compared with the content computed
    // from the same sale, which proves that tag decoding and page encoding did not alter it.
    EXPECT_EQ(QString::fromUtf8(qr), extrato.CalcularConteudoQRCode(venda.infCFe.ID, venda.ide.dhEmi(), venda.Total.vCFe,
                                                                     venda.Dest.CNPJCPF, venda.ide.assinaturaQRCODE));
    // A UTF-8 byte order mark at the front would become part of the scanned text, ahead of the
    // key.
    EXPECT_FALSE(qr.startsWith("\xEF\xBB\xBF"));
    // Literal values, so that an error inside CalcularConteudoQRCode cannot hide by appearing on
    // both sides of the comparison above. The fields are separated by "|": key, date and time as
    // 14 digits, total with a decimal point (143.32, where the paper shows 143,32) and the
    // consumer's CPF without its mask.
    EXPECT_TRUE(qr.startsWith(QByteArray(kChaveVenda.toLatin1() + "|20240510143005|143.32|12345678909|")));
}

TEST_F(ExtratoBytes, VendaHomologacao42ColunasEmpilhado)
{
    TCFe venda;
    CarregarCFe(venda, kHomologacao);
    driver.setColunasFonteNormal(42);
    // The generic model has page mode; the stacked layout is asked for by the settings.
    extrato.ImprimeQRCodeLateral = false;
    extrato.ImprimeLogoLateral = false;
    extrato.ImprimirExtrato(&venda);
    driver.Desativar();
    const QByteArray bytes = lerArquivo(arquivo);
    const QString d = CompararGolden(QStringLiteral("cfe-venda-homologacao-42.bin"), bytes);
    EXPECT_TRUE(d.isEmpty()) << d.toStdString();
    EXPECT_EQ(QString::fromUtf8(teste::DadosQRCodeEscPos(bytes)),
              extrato.CalcularConteudoQRCode(venda.infCFe.ID, venda.ide.dhEmi(), venda.Total.vCFe, venda.Dest.CNPJCPF,
                                             venda.ide.assinaturaQRCODE));
}

// The bytes read back as a printer lays them out: at 48 and 42 columns, with the QR code beside the text or
// below it, a long item description, the cash-desk printer's QR module width and the default code page.
TEST_F(ExtratoBytes, TudoCabeNoPapelComPaginaDeCodigoEFimNoCorte)
{
    // At 72 characters the description is longer than the 48 and 42 normal columns tried below.
    const QString descricao = QStringLiteral("Pizza Calabresa Grande com Borda Recheada de Catupiry e Azeitonas Pretas");
    // Each case gives the columns, the paper width in dots for the reader, the QR code position
    // and the number of bar codes expected for the key: one on 576 dots, two halves on 512.
    const struct {
        int colunas, papel;
        bool lateral;
        int barras;
    } casos[] = {{48, 576, true, 1}, {48, 576, false, 1}, {42, 512, true, 2}, {42, 512, false, 2}};
    for (const auto &c : casos) {
        SCOPED_TRACE(QStringLiteral("%1 colunas, lateral %2").arg(c.colunas).arg(c.lateral).toStdString());
        TCFe venda;
        // The sale is loaded afresh for each case, since the item description is overwritten right
        // after.
        CarregarCFe(venda, kVenda);
        venda.Det.Items(0).Prod.xProd = descricao;
        driver.setColunasFonteNormal(c.colunas);
        driver.ConfigQRCode.LarguraModulo = 6;
        extrato.ImprimeQRCodeLateral = c.lateral;
        extrato.ImprimeEmUmaLinha = false;
        // Each pass starts without the previous output, so the reader sees one extract whatever
        // way the driver opens an existing file.
        QFile::remove(arquivo);
        extrato.ImprimirExtrato(&venda);
        driver.Desativar();
        // The reader gets the paper width in dots, not columns, because bar codes and QR codes are
        // measured in dots.
        const testsupport::LeitorEscPos l(lerArquivo(arquivo), c.papel);
        EXPECT_EQ(ProblemasDoFluxo(l).join(QLatin1Char('\n')).toStdString(), "");
        EXPECT_EQ(l.paginas.value(0), 16);

        // Joining the bar codes in printed order makes one check serve both forms: a whole key, or
        // two halves of 22 digits, must give the same 44 digits. Swapped halves would fail.
        QString barras;
        for (const auto &b : l.barras)
            barras += b.dados;
        EXPECT_EQ(l.barras.size(), c.barras);
        EXPECT_EQ(barras, kChaveVenda);
        // Fatal because the next check reads the first QR code by index.
        ASSERT_EQ(l.qrcodes.size(), 1);
        EXPECT_EQ(QString::fromUtf8(l.qrcodes[0].dados),
                  extrato.CalcularConteudoQRCode(venda.infCFe.ID, venda.ide.dhEmi(), venda.Total.vCFe, venda.Dest.CNPJCPF,
                                                 venda.ide.assinaturaQRCODE));
        const QStringList textos = l.textos();
        // Texts are joined with a blank so that a phrase broken between two words, such as the
        // long description, is still found.
        const QString corrido = textos.join(QLatin1Char(' '));
        EXPECT_TRUE(corrido.contains(QStringLiteral("do CUPOM FISCAL ELETRÔNICO - SAT"))) << corrido.toStdString();
        EXPECT_TRUE(corrido.contains(QStringLiteral("001 1001 ") + descricao)) << corrido.toStdString();
        // The blank before 143,32 belongs to the check: without it a total such as 1143,32 would
        // pass too. The total is searched in single texts, not in the joined string, so label and
        // amount must share one line.
        EXPECT_TRUE(std::any_of(textos.begin(), textos.end(), [](const QString &t) {
            return t.startsWith(QStringLiteral("TOTAL R$")) && t.endsWith(QStringLiteral(" 143,32"));
        })) << corrido.toStdString();
    }
}

TEST_F(ExtratoBytes, ResumoECancelamentoTambemCabem)
{
    TCFe venda;
    CarregarCFe(venda, kVenda);
    TCFeCanc canc;
    CarregarCFeCanc(canc, kCancelamento);
    driver.ConfigQRCode.LarguraModulo = 6;
    for (const int colunas : {48, 42}) {
        for (const bool cancelamento : {false, true}) {
            SCOPED_TRACE(QStringLiteral("%1 colunas, cancelamento %2").arg(colunas).arg(cancelamento).toStdString());
            driver.setColunasFonteNormal(colunas);
            // As above, the file of the previous pass must not be read as part of this one.
            QFile::remove(arquivo);
            if (cancelamento)
                extrato.ImprimirExtratoCancelamento(&venda, &canc);
            else
                extrato.ImprimirExtratoResumido(&venda);
            driver.Desativar();
            const testsupport::LeitorEscPos l(lerArquivo(arquivo), colunas == 48 ? 576 : 512);
            EXPECT_EQ(ProblemasDoFluxo(l).join(QLatin1Char('\n')).toStdString(), "");
            QString barras;
            for (const auto &b : l.barras)
                barras += b.dados;
            // The cancellation is expected to print the sale's key first and its own key second,
            // so the joined bar codes also check that order, whether the keys are whole or split.
            EXPECT_EQ(barras, cancelamento ? kChaveVenda + kChaveCanc : kChaveVenda);
            EXPECT_EQ(l.qrcodes.size(), cancelamento ? 2 : 1);
        }
    }
}

// ---- capability rules: only the lines each case changes ----

class ExtratoCapacidades : public ExtratoGolden {
protected:
    // Sets both the widths and the unsupported tags on each call. Leaving out the last argument
    // therefore clears a list set by an earlier call, and one test can go from a limited printer
    // back to a full one.
    QStringList imprimir(int normal, int condensada, int expandida, const QStringList &naoSuportadas = {})
    {
        impressora.setColunas(normal, condensada, expandida);
        impressora.setTagsNaoSuportadas(naoSuportadas);
        extrato.ImprimirExtrato(&venda);
        return impressora.ultimasLinhas();
    }
    // Unlike the sale helper, this one leaves the unsupported tags as they are.
    QStringList imprimirCancelamento(int normal, int condensada, int expandida)
    {
        impressora.setColunas(normal, condensada, expandida);
        extrato.ImprimirExtratoCancelamento(&venda, &canc);
        return impressora.ultimasLinhas();
    }
};

TEST_F(ExtratoCapacidades, CodigoDeBarrasDaChave)
{
    const QString uma = QStringLiteral("<code128c>") + kChaveVenda + QStringLiteral("</code128c>");
    const QString meia1 = QStringLiteral("<code128c>") + kChaveVenda.left(22) + QStringLiteral("</code128c>");
    const QString meia2 = QStringLiteral("<code128c>") + kChaveVenda.mid(22) + QStringLiteral("</code128c>");
    // Traces to the 554 dots quoted below: Code 128 in set C packs two digits into a symbol of 11
    // modules, so 44 digits take 22 x 11 = 242, plus 11 for the start, 11 for the check symbol and
    // 13 for the stop, 277 modules in all, or 554 dots at width 2. A half takes 156 modules, 312
    // dots, and fits 512.
    struct Caso {
        const char *nome;
        int normal;
        TAutoSimNao modo;
        bool semCode128c;
        QStringList esperadas;
    } casos[] = {
        // 576 dots hold the key at a module width of 2 (554 dots), 512 only the halves.
        {"48 colunas", 48, TAutoSimNao::rAuto, false, {uma}},
        {"44 colunas", 44, TAutoSimNao::rAuto, false, {uma}},
        {"42 colunas", 42, TAutoSimNao::rAuto, false, {meia1, meia2}},
        {"rNao", 48, TAutoSimNao::rNao, false, {meia1, meia2}},
        {"rSim em 40 não passa da área", 40, TAutoSimNao::rSim, false, {meia1, meia2}},
        {"sem code128c", 48, TAutoSimNao::rAuto, true,
         {QStringLiteral("<code128>") + kChaveVenda.left(22) + QStringLiteral("</code128>"),
          QStringLiteral("<code128>") + kChaveVenda.mid(22) + QStringLiteral("</code128>")}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // Set in each case because the extract is shared by the whole loop. The cases show that
        // rSim does not override the paper width, while rNao splits the key even where it would
        // fit.
        extrato.ImprimeChaveEmUmaLinha = c.modo;
        const QStringList linhas =
            imprimir(c.normal, 64, c.normal / 2, c.semCode128c ? QStringList{QStringLiteral("<code128c>")} : QStringList{});
        // The prefix has no closing bracket, so it catches both "<code128c>" and "<code128>". A
        // bar code in the wrong set, or one too many, then appears in the comparison.
        QStringList barras;
        for (const QString &l : linhas)
            if (l.startsWith(QStringLiteral("<code128")))
                barras << l;
        EXPECT_EQ(barras, c.esperadas);
    }
}

TEST_F(ExtratoCapacidades, CancelamentoEm40Colunas)
{
    // Both keys' bar codes are measured against the paper: 512 dots hold only the halves.
    QStringList linhas = imprimirCancelamento(40, 53, 20);
    // (the two keys share their first half)
    EXPECT_EQ(contar(linhas, QStringLiteral("<code128c>") + kChaveVenda.left(22) + QStringLiteral("</code128c>")), 2);
    EXPECT_EQ(contar(linhas, QStringLiteral("<code128c>") + kChaveVenda.mid(22) + QStringLiteral("</code128c>")), 1);
    EXPECT_EQ(contar(linhas, QStringLiteral("<code128c>") + kChaveCanc.mid(22) + QStringLiteral("</code128c>")), 1);
    // The contrast at 48 columns: the cancellation key comes out as one bar code.
    linhas = imprimirCancelamento(48, 64, 24);
    EXPECT_EQ(contar(linhas, QStringLiteral("<code128c>") + kChaveCanc + QStringLiteral("</code128c>")), 1);
    // Printed again at the narrow width, since the list was replaced by the 48-column extract.
    linhas = imprimirCancelamento(40, 53, 20);
    // 53 condensed columns: both keys as the 44 digits.
    EXPECT_EQ(contar(linhas, QStringLiteral("</ce><c>") + kChaveVenda), 1);
    EXPECT_EQ(contar(linhas, QStringLiteral("<c>") + kChaveCanc), 1);
}

TEST_F(ExtratoCapacidades, ChaveEm42ColunasCondensadas)
{
    // With 42 condensed columns the 44 digits of the sale's key do not fit, so the text is
    // expected as two consecutive lines of 22 digits.
    const QStringList venda42 = imprimirCancelamento(32, 42, 16);
    const int i = int(venda42.indexOf(kChaveVenda.left(22)));
    // indexOf gives -1 when the line is missing, and the next check would then look at the first
    // line of the extract.
    ASSERT_GE(i, 0);
    EXPECT_EQ(venda42.value(i + 1), kChaveVenda.mid(22));
    // At the same width the cancellation key stays on a single line of mark-up, unlike the sale's
    // key.
    EXPECT_EQ(contar(venda42, QStringLiteral("<c>") + kChaveCanc), 1);

    // With room to spare the key is grouped: eleven groups of four digits and ten blanks make 54
    // characters, which fit in 64 condensed columns. That is one more than the 53 columns of the
    // cancellation test, where the digits run together.
    const QStringList larga = imprimir(48, 64, 24);
    EXPECT_EQ(contar(larga, QStringLiteral("</ce><c>3524 0511 2223 3300 0181 5990 0004 0190 0012 3654 3218")), 1);
}

TEST_F(ExtratoCapacidades, LateralSoComPaginaEQRCode)
{
    // Side by side means that the page mode tag opens the same line that holds the QR code.
    // Looking for either tag alone would not tell the two layouts apart.
    auto temLateral = [](const QStringList &l) {
        for (const QString &x : l)
            if (x.startsWith(QStringLiteral("<mp>")) && x.contains(QStringLiteral("<qrcode>")))
                return true;
        return false;
    };
    EXPECT_TRUE(temLateral(imprimir(48, 64, 24)));
    // The setting still asks for the side layout here, so the missing tag alone must be enough to
    // prevent it.
    EXPECT_FALSE(temLateral(imprimir(48, 64, 24, {QStringLiteral("<mp>")})));
    extrato.ImprimeQRCodeLateral = false;
    // Called without a list, so page mode is supported again and the setting alone causes the
    // stacked layout.
    const QStringList empilhado = imprimir(48, 64, 24);
    EXPECT_FALSE(temLateral(empilhado));
    // When stacked, the consumer's document and the tax note are complete lines of their own,
    // which is why they can be counted by exact match.
    EXPECT_EQ(contar(empilhado, QStringLiteral("CPF/CNPJ do Consumidor: 123.456.789-09")), 1);
    EXPECT_EQ(contar(empilhado, QStringLiteral("<c>*Valor aproximado dos tributos do item")), 1);
}

TEST_F(ExtratoCapacidades, LinhasDeItens)
{
    // One-line item fills the condensed width exactly.
    const QStringList linhas = imprimir(48, 64, 24);
    int itens = 0;
    for (const QString &l : linhas) {
        if (l.startsWith(QStringLiteral("</ae><c>00"))) {
            ++itens;
            // The 8 is the length of the tags "</ae><c>", which take no room on paper. What
            // remains must be exactly the 64 condensed columns.
            EXPECT_EQ(l.size() - 8, 64) << l.toStdString();
        }
    }
    // Keeps the width check from passing merely because the loop found no item lines.
    EXPECT_EQ(itens, 3);
    // The fuel item's unit price has three decimals, a whole quantity has none, a fraction prints as it is (never
    // rounded to the mask).
    const QString sp = QStringLiteral(" ");
    // The padding follows from the width: 23 characters on the left and 30 on the right, counting
    // the leading blank, leave 64 - 53 = 11 blanks.
    EXPECT_EQ(contar(linhas, QStringLiteral("</ae><c>002 2001 Gasolina Comum") + sp.repeated(11) +
                                 QStringLiteral(" 10,345 L X 5,899 (8,16) 61,02")),
              1)
        << LinhasGolden(linhas).toStdString();

    // Two lines per item: fixed 15/6/13 columns from 48 condensed columns, the bare form below.
    extrato.ImprimeEmUmaLinha = false;
    const QStringList em48 = imprimir(36, 48, 18);
    // The quantity and 12 blanks fill its 15 columns plus a separator, the unit and 5 blanks its 6
    // columns plus a separator. With the price, the remaining blanks and the total this gives 4 +
    // 12 + 2 + 5 + 7 + 13 + 5 = 48.
    EXPECT_EQ(contar(em48, QStringLiteral("</ae><c>0,25") + sp.repeated(12) + QStringLiteral("KG     X 48,00") +
                               sp.repeated(13) + QStringLiteral("12,00")),
              1)
        << LinhasGolden(em48).toStdString();
    const QStringList em47 = imprimir(35, 47, 17);
    // One column less drops the fixed columns: "KG X 48,00" stays together with 14 blanks on
    // either side, 4 + 14 + 10 + 14 + 5 = 47.
    EXPECT_EQ(contar(em47, QStringLiteral("</ae><c>0,25") + sp.repeated(14) + QStringLiteral("KG X 48,00") +
                               sp.repeated(14) + QStringLiteral("12,00")),
              1)
        << LinhasGolden(em47).toStdString();
}

// The steps build on one another. Fields cleared and settings changed early on stay that way for
// the later prints, so moving a step changes what the following checks see.
TEST_F(ExtratoCapacidades, ObservacoesEntregaEMascaras)
{
    // A delivery address with only the city.
    venda.Entrega.xLgr.clear();
    venda.Entrega.nro.clear();
    venda.Entrega.xCpl.clear();
    venda.Entrega.xBairro.clear();
    QStringList l = imprimir(48, 64, 24);
    EXPECT_EQ(contar(l, QStringLiteral("<n>ENDEREÇO DE ENTREGA:</n>   São Paulo-SP")), 1) << LinhasGolden(l).toStdString();

    // Another regime gets the spacer only with fiscal observations; Simples Nacional always.
    auto temLC123 = [](const QStringList &x) {
        return x.contains(QStringLiteral("ICMS a ser recolhido conforme LC 123/2006 - Simples Nacional"));
    };
    EXPECT_TRUE(temLC123(l));
    venda.Emit.cRegTrib = dfe::TdznRegTrib::RTRegimeNormal;
    l = imprimir(48, 64, 24);
    EXPECT_FALSE(temLC123(l));
    // The fiscal observations are still present at this point, which shows that they print under
    // another regime too, without the Simples Nacional text.
    EXPECT_EQ(contar(l, QStringLiteral("Cod. Autorizacao-123456")), 1);
    venda.obsFisco.Clear();
    l = imprimir(48, 64, 24);
    const int pagamentos = int(l.indexOf(QStringLiteral("</ae></fn> ")));
    ASSERT_GE(pagamentos, 0);
    EXPECT_EQ(contar(l, QStringLiteral("</ae><c> ")), 2) << LinhasGolden(l).toStdString(); // totals and delivery only

    // Stacked QR code: the item tax note prints even with the law message off, when the section prints.
    extrato.ImprimeQRCodeLateral = false;
    extrato.ImprimeMsgOlhoNoImposto = false;
    l = imprimir(48, 64, 24);
    EXPECT_EQ(contar(l, QStringLiteral("<c>*Valor aproximado dos tributos do item")), 1);
    EXPECT_EQ(contar(l, QStringLiteral("(conforme Lei Fed. 12.741/2012)")), 0);
    // Clearing the additional information must take the section's heading away as well, not leave
    // it standing over nothing.
    venda.InfAdic.infCpl.clear();
    l = imprimir(48, 64, 24);
    EXPECT_EQ(contar(l, QStringLiteral("OBSERVAÇÕES DO CONTRIBUINTE")), 0);

    // Masks: a whole quantity stays plain, a fraction follows MaskqCom, fuel keeps three decimals.
    extrato.CasasDecimais().MaskqCom = QStringLiteral(",0.000");
    extrato.CasasDecimais().MaskvUnCom = QStringLiteral(",0.0");
    l = imprimir(48, 64, 24);
    // Joined into one text because the checks look for a fragment inside an item line, not for a
    // whole line. The blanks around each fragment keep 2 from matching the end of 12, for example.
    const QString todas = l.join(QLatin1Char('\n'));
    EXPECT_TRUE(todas.contains(QStringLiteral(" 2 UN X 35,9 "))) << todas.toStdString();
    EXPECT_TRUE(todas.contains(QStringLiteral(" 10,345 L X 5,899 "))) << todas.toStdString();
    EXPECT_TRUE(todas.contains(QStringLiteral(" 0,250 KG X 48,0 "))) << todas.toStdString();
}

TEST_F(ExtratoCapacidades, QuantidadeVezesValorUnitarioDaOTotalDoItem)
{
    // The quantity prints as it is; the unit value with the mask's two decimals, or with the third the CF-e carries
    // when two do not make the quantity come to the item's value.
    const struct {
        const char *qCom, *vUnCom, *vProd, *quantidade, *unitario;
    } casos[] = {
        {"1", "6", "6.00", "1", "6,00"},
        {"2", "5.5", "11.00", "2", "5,50"},
        {"1.5", "4", "6.00", "1,50", "4,00"},
        // 12 x 8,33 = 99,96; 12 x 8,333 = 99,996.
        {"12", "8.333", "100.00", "12", "8,333"},
        // 3 x 10,33 = 30,99; 3 x 10,333 = 30,999.
        {"3", "10.333", "31.00", "3", "10,333"},
        // 7 x 1,43 = 10,01: two decimals give the item's value.
        {"7", "1.43", "10.01", "7", "1,43"},
        // 0,375 x 45,90 = 17,2125 (0,38 x 45,90 would be 17,44).
        {"0.375", "45.90", "17.21", "0,375", "45,90"},
        // 1,234 x 39,90 = 49,2366.
        {"1.234", "39.90", "49.24", "1,234", "39,90"},
        {"0.3333", "10", "3.33", "0,3333", "10,00"},
    };
    // Captures quantity, unit value and total at the end of the line. It expects nothing but one
    // blank between the last two, and the unit must be UN, so the first item of the sale has to
    // keep that unit.
    const QRegularExpression valores(QStringLiteral("([0-9.,]+) UN X ([0-9.,]+) ([0-9.,]+)$"));
    // Both item layouts must show the same three numbers, so the cases run once for each.
    for (bool umaLinha : {true, false}) {
        extrato.ImprimeEmUmaLinha = umaLinha;
        for (const auto &c : casos) {
            SCOPED_TRACE(std::string(c.qCom) + " x " + c.vUnCom + (umaLinha ? "" : ", duas linhas"));
            // A reference into the sale: the item is overwritten in place, and each case sets the
            // quantity, the unit value and the total again, so nothing is carried over.
            auto &item = venda.Det[0];
            item.Prod.qCom = dfe::Decimal::de(QString::fromLatin1(c.qCom));
            item.Prod.vUnCom = dfe::Decimal::de(QString::fromLatin1(c.vUnCom));
            item.Prod.vProd = core::Currency::fromString(QString::fromLatin1(c.vProd));
            // A zero tax amount keeps the bracketed figure, like the "(8,16)" of the fuel line,
            // from standing between unit value and total, where the expression would no longer
            // match.
            item.Imposto.vItem12741 = core::Currency();
            const QStringList linhas = imprimir(48, 64, 24);
            // The first item's line, or the line after it with two lines per item.
            const qsizetype i = linhas.indexOf(QRegularExpression(QStringLiteral("^</ae><c>001 .*")));
            ASSERT_GE(i, 0) << LinhasGolden(linhas).toStdString();
            // simplified() reduces the column padding to single blanks, so one expression serves
            // both layouts. value() returns an empty string past the end of the list, which simply
            // does not match.
            const QRegularExpressionMatch m = valores.match(linhas.value(umaLinha ? i : i + 1).simplified());
            // Without a match the list stays empty, and the comparison fails with the printed
            // lines in the message.
            const QStringList achados = m.hasMatch() ? QStringList{m.captured(1), m.captured(2), m.captured(3)} : QStringList();
            EXPECT_EQ(achados, (QStringList{QString::fromLatin1(c.quantidade), QString::fromLatin1(c.unitario),
                                            QString::fromLatin1(c.vProd).replace(QLatin1Char('.'), QLatin1Char(','))}))
                << LinhasGolden(linhas).toStdString();
        }
    }
}
