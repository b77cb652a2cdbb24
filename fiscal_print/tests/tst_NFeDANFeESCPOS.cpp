// The NFC-e DANFE on a receipt printer: golden mark-up and bytes, capability rules, events, voiding,
// failures and the link to the NF-e component.
#include "ApoioImpressao.h"
#include "core/AppContext.h"
#include "fiscal_print/TDAZuNFeDANFeESCPOS.h"
#include "nfe_model/dznConversaoNFe.h"
#include "nfe_model/dznNFe.h"
#include "nfe_services/DAZuNFe.h"
#include "nfe_services/DAZuNFeNotasFiscais.h"
#include "nfe_services/dznEnvEventoNFe.h"
#include "nfe_services/dznInutNFe.h"
#include "nfe_services/dznRetEnvEventoNFe.h"
#include "dfe_base/DAZuDFeUtil.h"
#include "platform/DAZuPosPrinter.h"
#include "platform/DAZuUtil.h"
#include "testsupport/LeitorEscPos.h"
#include "testsupport/RecordingPosPrinter.h"

#include <QFile>
#include <QRegularExpression>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

using namespace fiscal_print;
using fiscal_print::teste::CompararGolden;
using fiscal_print::teste::LerDados;
using fiscal_print::teste::LinhasGolden;
using fiscal_print::teste::MensagemDe;
using fiscal_print::teste::ProblemasDoFluxo;
using testsupport::RecordingPosPrinter;
using core::Currency;

namespace {

const QString kAutorizada = QStringLiteral("nfce-autorizada.xml");
const QString kContingencia = QStringLiteral("nfce-contingencia.xml");
const QString kHomologacao = QStringLiteral("nfce-homologacao.xml");

// Returns an empty array when the file cannot be opened, so a print that wrote nothing shows up as
// a failed comparison in the test.
QByteArray lerArquivo(const QString &nome)
{
    QFile f(nome);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Searches one recorded entry at a time, so a phrase split between two entries is not found.
bool temLinhaCom(const QStringList &linhas, const QString &trecho)
{
    for (const QString &l : linhas)
        if (l.contains(trecho))
            return true;
    return false;
}

} // namespace

// Links a component, its document set and a recording printer to the DANFE under test. A test
// loads a sample into the set, prints, and then reads the recorded mark-up through ultimasLinhas()
// or compares it with a golden file. Tests that need bytes put a real driver writing to a file in
// place of the recording printer.
class DanfeNFCe : public ::testing::Test {
protected:
    static void SetUpTestSuite() { nfe::InicializarConversaoNFe(); }
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The application folder is redirected before the component exists, so a path derived from
        // it falls inside the temporary directory.
        core::setAppDir(dir.path());
        componente = std::make_unique<nfe::TDAZuNFe>();
        notas = std::make_unique<nfe::TNotasFiscais>(*componente);
        danfe.SetDAZuNFe(componente.get());
        danfe.SetNotasFiscais(notas.get());
        danfe.SetPosPrinter(&impressora);
        // Asks for the QR code beside the texts. This is a wish, not a guarantee: the printer's
        // widths and supported tags can still force the stacked layout.
        danfe.ImprimeQRCodeLateral = true;
        danfe.Sistema = QStringLiteral("Vantora PDV");
        danfe.Site = QStringLiteral("www.vantora.com.br");
    }
    // Google Test runs this after a failed assertion too, so the shared application folder does
    // not leak into the next test.
    void TearDown() override { core::setAppDir(QString()); }

    // Clears the set first, so Items(0) is the document just loaded. The helper returns void
    // because ASSERT_TRUE leaves it with a plain return; that ends the helper, not the calling
    // test.
    void carregar(const QString &arquivo)
    {
        notas->Clear();
        ASSERT_TRUE(notas->LoadFromString(QString::fromUtf8(LerDados(arquivo))));
    }
    // Loads the cancellation sample as the component's single event. Any earlier event is cleared
    // first, so that the index 0 used below is the one just read.
    void carregarEvento()
    {
        const QString texto = QString::fromUtf8(LerDados(QStringLiteral("nfce-evento-cancelamento.xml")));
        componente->EventoNFe().Evento().Clear();
        ASSERT_TRUE(componente->EventoNFe().LerXMLFromString(texto));
        ASSERT_EQ(componente->EventoNFe().Evento().Count(), 1);
        auto &ret = componente->EventoNFe().Evento().Items(0).RetInfEvento;
        // If the event reader left the protocol empty, the same text is read again as a return
        // message and its first result is copied into the event.
        if (ret.nProt.isEmpty()) {
            nfe::TRetEventoNFe leitor;
            leitor.XmlRetorno = texto;
            ASSERT_TRUE(leitor.LerXml());
            ASSERT_GE(leitor.retEvento.Count(), 1);
            ret.Assign(leitor.retEvento.Items(0).RetInfEvento);
        }
    }
    // Reads the sample reply into the component's voiding object. The justification is then set by
    // hand, with the same text on the request and on the reply.
    void carregarInutilizacao()
    {
        auto &ret = componente->InutNFe().RetInutNFe;
        ret.XmlRetorno = QString::fromUtf8(LerDados(QStringLiteral("nfce-inutilizacao-retorno.xml")));
        ASSERT_TRUE(ret.LerXml());
        componente->InutNFe().xJust = QStringLiteral("Numeracao pulada por falha do sistema");
        ret.xJust = componente->InutNFe().xJust;
    }
    // Compares the latest recorded print with the golden file. An empty result means they match;
    // otherwise it holds the difference, which the tests print as the failure message.
    QString golden(const QString &nome) const
    {
        return CompararGolden(nome, LinhasGolden(impressora.ultimasLinhas()));
    }

    // Members are destroyed from the last to the first: the DANFE goes before the printer, the set
    // and the component it is linked to, and the directory goes last.
    QTemporaryDir dir;
    std::unique_ptr<nfe::TDAZuNFe> componente;
    std::unique_ptr<nfe::TNotasFiscais> notas;
    RecordingPosPrinter impressora;
    TDAZuNFeDANFeESCPOS danfe;
};

TEST_F(DanfeNFCe, AutorizadaQRLateral)
{
    carregar(kAutorizada);
    notas->Imprimir(); // the set's print reaches the linked DANFE with no document
    ASSERT_EQ(impressora.impressoes.size(), 1);
    // The recording printer starts inactive, so one activation shows that the print turned it on
    // by itself, and did so once.
    EXPECT_EQ(impressora.ativacoes, 1);
    EXPECT_EQ(impressora.impressoes.first().copias, 1);
    const QString d = golden(QStringLiteral("nfce-autorizada-48.txt"));
    EXPECT_TRUE(d.isEmpty()) << d.toStdString();
}

TEST_F(DanfeNFCe, ContingenciaPendenteEmpilhado)
{
    carregar(kContingencia);
    // The widths are those of the normal, condensed and expanded fonts. With 42 normal columns the
    // QR code is stacked under the texts, although the fixture asks for it at the side.
    impressora.setColunas(42, 56, 21);
    danfe.ImprimirDANFE();
    const QString d = golden(QStringLiteral("nfce-contingencia-42.txt"));
    EXPECT_TRUE(d.isEmpty()) << d.toStdString();
}

TEST_F(DanfeNFCe, Homologacao)
{
    carregar(kHomologacao);
    // Passes the document explicitly, where the previous test lets the DANFE take it from the
    // linked set.
    danfe.ImprimirDANFE(&notas->Items(0).NFe());
    const QString d = golden(QStringLiteral("nfce-homologacao-48.txt"));
    EXPECT_TRUE(d.isEmpty()) << d.toStdString();
}

TEST_F(DanfeNFCe, EventoDeCancelamento)
{
    // The event print also shows data of the document itself, such as the consumer, so both
    // samples are loaded.
    carregar(kAutorizada);
    carregarEvento();
    danfe.ImprimirEVENTO();
    const QString d = golden(QStringLiteral("nfce-evento-cancelamento-48.txt"));
    EXPECT_TRUE(d.isEmpty()) << d.toStdString();
}

TEST_F(DanfeNFCe, InutilizacaoComImpressoraAindaInativa)
{
    carregar(kAutorizada);
    carregarInutilizacao();
    // Pins the starting point: the activation counted below can then have come only from the
    // voiding print.
    ASSERT_FALSE(impressora.Ativo());
    danfe.ImprimirINUTILIZACAO();
    EXPECT_EQ(impressora.ativacoes, 1);
    const QString d = golden(QStringLiteral("nfce-inutilizacao-48.txt"));
    EXPECT_TRUE(d.isEmpty()) << d.toStdString();
}

// Runs the same documents through the real ESC/POS driver, with a file as its port, so that the
// translation from mark-up to bytes is compared as well.
TEST_F(DanfeNFCe, BytesDoDriverReal)
{
    struct Caso {
        QString arquivo;
        int colunas;
        QString golden;
    } casos[] = {{kAutorizada, 48, QStringLiteral("nfce-autorizada-48.bin")},
                 {kContingencia, 42, QStringLiteral("nfce-contingencia-42.bin")}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.golden.toStdString());
        carregar(c.arquivo);
        const QString saida = dir.filePath(c.golden);
        // A new driver for each case keeps the column count and the buffered output of one case
        // out of the next.
        platform::TDAZuPosPrinter driver;
        driver.setModelo(platform::ppEscPosEpson);
        driver.setColunasFonteNormal(c.colunas);
        driver.setPorta(saida);
        danfe.SetPosPrinter(&driver);
        danfe.ImprimirDANFE();
        // The driver is shut down before the file is read, so the comparison sees the finished
        // output.
        driver.Desativar();
        const QByteArray bytes = lerArquivo(saida);
        const QString d = CompararGolden(c.golden, bytes);
        EXPECT_TRUE(d.isEmpty()) << d.toStdString();
        const QByteArray qr = teste::DadosQRCodeEscPos(bytes);
        // The QR data is taken back out of the printed bytes and must equal the text stored in the
        // document, so nothing may be added or lost on the way.
        EXPECT_EQ(QString::fromUtf8(qr), notas->Items(0).NFe().infNFeSupl.qrCode);
        // EF BB BF is the UTF-8 byte order mark; at the start of the data it would become part of
        // what a scanner reads.
        EXPECT_FALSE(qr.startsWith("\xEF\xBB\xBF"));
    }
}

// The bytes read back as a printer lays them out: at 48 and 42 columns, the long item description, the tax
// office's note beside the QR code (48 columns) or below it, the cash-desk printer's QR module width and the
// default code page.
TEST_F(DanfeNFCe, TudoCabeNoPapelComPaginaDeCodigoEFimNoCorte)
{
    // Each document runs at both widths: 48 columns go with a paper width of 576 and 42 columns
    // with 512. The label of the final amount differs between the two documents, so it is part of
    // the case.
    const struct {
        QString arquivo;
        int colunas, papel;
        QString aPagar;
    } casos[] = {{kAutorizada, 48, 576, QStringLiteral("Valor a Pagar R$")},
                 {kAutorizada, 42, 512, QStringLiteral("Valor a Pagar R$")},
                 {kContingencia, 48, 576, QStringLiteral("Valor total R$")},
                 {kContingencia, 42, 512, QStringLiteral("Valor total R$")}};
    for (const auto &c : casos) {
        SCOPED_TRACE(QStringLiteral("%1 em %2 colunas").arg(c.arquivo).arg(c.colunas).toStdString());
        carregar(c.arquivo);
        const nfe::TNFe &nota = notas->Items(0).NFe();
        const QString saida = dir.filePath(QStringLiteral("danfe.prn"));
        // The cases share one file name, so the old file is removed; otherwise a print that wrote
        // nothing would be judged by the previous case's bytes.
        QFile::remove(saida);
        platform::TDAZuPosPrinter driver;
        driver.setModelo(platform::ppEscPosEpson);
        driver.setColunasFonteNormal(c.colunas);
        driver.ConfigQRCode.LarguraModulo = 6;
        driver.setPorta(saida);
        danfe.SetPosPrinter(&driver);
        danfe.ImprimirDANFE();
        driver.Desativar();
        const testsupport::LeitorEscPos l(lerArquivo(saida), c.papel);
        // The list of layout problems is joined and compared with an empty text, so a failure
        // shows the problems themselves and not just a count.
        EXPECT_EQ(ProblemasDoFluxo(l).join(QLatin1Char('\n')).toStdString(), "");
        EXPECT_EQ(l.paginas.value(0), 16);

        ASSERT_EQ(l.qrcodes.size(), 1);
        EXPECT_EQ(QString::fromUtf8(l.qrcodes[0].dados), nota.infNFeSupl.qrCode);
        const QStringList textos = l.textos();
        // Joining the lines with spaces lets a phrase be found even when it was wrapped over two
        // printed lines.
        const QString corrido = textos.join(QLatin1Char(' '));
        // The document ID starts with the three letters NFe, which mid(3) drops before the key is
        // grouped. The search is for a whole entry, so the key has to stand alone on its line.
        EXPECT_TRUE(textos.contains(dfe::FormatarChaveAcesso(nota.infNFe.ID.mid(3)))) << corrido.toStdString();
        EXPECT_TRUE(corrido.contains(QStringLiteral("Nota Fiscal de Consumidor Eletrônica"))) << corrido.toStdString();
        // raw() is the amount as an integer with four decimals, so 6.00 is 60000 and formats as
        // 6,00.
        const QString total = platform::FormatDecimalBr(nota.Total.ICMSTot.vNF.raw(), 4, QStringLiteral(",0.00"));
        // Label and amount must share a line. The space demanded before the amount keeps 6,00 from
        // matching the end of 16,00.
        EXPECT_TRUE(std::any_of(textos.begin(), textos.end(), [&](const QString &t) {
            return t.startsWith(c.aPagar) && t.endsWith(QLatin1Char(' ') + total);
        })) << corrido.toStdString();
        for (int i = 0; i < nota.Det.Count(); ++i)
            EXPECT_TRUE(corrido.contains(nota.Det.Items(i).Prod.xProd)) << corrido.toStdString();
        if (!nota.InfAdic.infAdFisco.isEmpty()) {
            EXPECT_TRUE(corrido.contains(nota.InfAdic.infAdFisco)) << corrido.toStdString();
        }
    }
}

TEST_F(DanfeNFCe, EventoEInutilizacaoTambemCabem)
{
    carregar(kAutorizada);
    carregarEvento();
    // Both samples are loaded once, before the loops: the prints read them from the component, and
    // the passes differ in width and kind of print.
    carregarInutilizacao();
    const QString saida = dir.filePath(QStringLiteral("evento.prn"));
    for (const int colunas : {48, 42}) {
        for (const bool inutilizacao : {false, true}) {
            SCOPED_TRACE(QStringLiteral("%1 colunas, inutilização %2").arg(colunas).arg(inutilizacao).toStdString());
            QFile::remove(saida);
            platform::TDAZuPosPrinter driver;
            driver.setModelo(platform::ppEscPosEpson);
            driver.setColunasFonteNormal(colunas);
            driver.setPorta(saida);
            danfe.SetPosPrinter(&driver);
            if (inutilizacao)
                danfe.ImprimirINUTILIZACAO();
            else
                danfe.ImprimirEVENTO();
            driver.Desativar();
            const testsupport::LeitorEscPos l(lerArquivo(saida), colunas == 48 ? 576 : 512);
            EXPECT_EQ(ProblemasDoFluxo(l).join(QLatin1Char('\n')).toStdString(), "");
            const QString corrido = l.textos().join(QLatin1Char(' '));
            // The phrase depends on the kind of print: the voiding slip carries its
            // no-fiscal-value notice, while the event slip carries the heading of its
            // justification.
            EXPECT_TRUE(corrido.contains(inutilizacao ? QStringLiteral("Não possui valor fiscal, simples representação do fato")
                                                      : QStringLiteral("JUSTIFICATIVA")))
                << corrido.toStdString();
        }
    }
}

// ---- capability rules ----

TEST_F(DanfeNFCe, QRLateralOuEmpilhado)
{
    carregar(kAutorizada);
    // Recognises the side layout by an entry that opens page mode with <mp> and carries the QR
    // code in the same entry.
    auto lateral = [&]() {
        for (const QString &l : impressora.ultimasLinhas())
            if (l.startsWith(QStringLiteral("<mp>")) && l.contains(QStringLiteral("<qrcode>")))
                return true;
        return false;
    };
    // The first case meets the conditions together; each of the others takes one away (width, page
    // mode or condensed font) and must fall back to the stacked layout.
    struct Caso {
        const char *nome;
        int normal, condensada;
        QStringList naoSuportadas;
        bool condensado;
        bool esperado;
    } casos[] = {
        {"48/64", 48, 64, {}, true, true},
        {"42 colunas", 42, 56, {}, true, false},
        {"sem <mp>", 48, 64, {QStringLiteral("<mp>")}, true, false},
        {"sem condensado", 48, 64, {}, false, false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // Widths, refused tags and the condensed option persist on the shared objects, so each
        // pass sets them anew.
        impressora.setColunas(c.normal, c.condensada, c.normal / 2);
        impressora.setTagsNaoSuportadas(c.naoSuportadas);
        danfe.SuportaCondensado = c.condensado;
        danfe.ImprimirDANFE();
        EXPECT_EQ(lateral(), c.esperado);
        if (!c.condensado) {
            EXPECT_FALSE(temLinhaCom(impressora.ultimasLinhas(), QStringLiteral("<c>")));
            // Widths use the normal count: the item header fills 48 columns.
            EXPECT_EQ(impressora.ultimasLinhas().value(5).size(), 5 + 48) << impressora.ultimasLinhas().value(5).toStdString();
        }
    }
}

TEST_F(DanfeNFCe, SegundaLinhaDoItemETotais)
{
    carregar(kHomologacao);
    const QString sp = QStringLiteral(" ");
    // 48 condensed columns: 15/6/13 columns; the total is expanded (46 and up).
    impressora.setColunas(36, 48, 18);
    // The item line adds up to the condensed width: 1 + 15 + 13 + 15 + 4 = 48. The expanded total
    // takes half of it, since expanded characters are twice as wide: 14 + 6 + 4 = 24.
    danfe.ImprimirDANFE();
    QStringList l = impressora.ultimasLinhas();
    EXPECT_TRUE(l.contains(QStringLiteral("</ae><c>1") + sp.repeated(15) + QStringLiteral("UN     X 6,00") + sp.repeated(15) +
                           QStringLiteral("6,00")))
        << LinhasGolden(l).toStdString();
    EXPECT_TRUE(l.contains(QStringLiteral("</ae><c><e>Valor total R$      6,00</e>"))) << LinhasGolden(l).toStdString();
    // 47: the bare form; 45: no expanded total.
    impressora.setColunas(35, 47, 17);
    // At 47 columns the item line is 1 + 17 + 9 + 16 + 4 = 47. The expanded total has 47 / 2 = 23
    // columns after dropping the half, which leaves five spaces between label and amount.
    danfe.ImprimirDANFE();
    l = impressora.ultimasLinhas();
    EXPECT_TRUE(l.contains(QStringLiteral("</ae><c>1") + sp.repeated(17) + QStringLiteral("UN X 6,00") + sp.repeated(16) +
                           QStringLiteral("6,00")))
        << LinhasGolden(l).toStdString();
    EXPECT_TRUE(l.contains(QStringLiteral("</ae><c><e>Valor total R$     6,00</e>"))) << LinhasGolden(l).toStdString();
    impressora.setColunas(34, 45, 17);
    // The total now uses the full condensed width: 14 + 27 + 4 = 45.
    danfe.ImprimirDANFE();
    l = impressora.ultimasLinhas();
    EXPECT_TRUE(l.contains(QStringLiteral("</ae><c>Valor total R$") + sp.repeated(27) + QStringLiteral("6,00")))
        << LinhasGolden(l).toStdString();
}

TEST_F(DanfeNFCe, ResumidoRestauraItensTambemNaFalha)
{
    carregar(kAutorizada);
    // The short print suppresses the items by changing ImprimeItens for its duration, so the
    // option must be back on afterwards for the next full print.
    danfe.ImprimirDANFEResumido();
    EXPECT_TRUE(danfe.ImprimeItens);
    EXPECT_FALSE(temLinhaCom(impressora.ultimasLinhas(), QStringLiteral("REFRIGERANTE")));
    // Removing the printer makes the print fail halfway through the call, which checks that the
    // option is restored on that path too.
    danfe.SetPosPrinter(nullptr);
    EXPECT_EQ(MensagemDe([&] { danfe.ImprimirDANFEResumido(); }), QStringLiteral("Componente PosPrinter não associado"));
    EXPECT_TRUE(danfe.ImprimeItens);
}

TEST_F(DanfeNFCe, FalhasChegamAoChamador)
{
    // Nothing has been loaded yet, so neither an argument nor the linked set can supply a
    // document.
    EXPECT_EQ(MensagemDe([&] { danfe.ImprimirDANFE(); }),
              QStringLiteral("XML da NFe não informado, obrigatório para o modelo ESCPOS"));
    EXPECT_EQ(MensagemDe([&] { danfe.ImprimirEVENTOPDF(); }),
              QStringLiteral("ImprimirEVENTOPDF não implementado em: TDAZuNFeDANFeESCPOS"));
    QByteArray pdf;
    EXPECT_EQ(MensagemDe([&] { danfe.ImprimirDANFEPDF(pdf); }),
              QStringLiteral("ImprimirDANFEPDF não implementado em: TDAZuNFeDANFeESCPOS"));

    carregar(kAutorizada);
    nfe::TNFe &nota = notas->Items(0).NFe();
    // Has a printer but no component. Even with the document passed in, the event and the voiding
    // cannot be printed, because their data comes from the component.
    TDAZuNFeDANFeESCPOS solto;
    solto.SetPosPrinter(&impressora);
    EXPECT_EQ(MensagemDe([&] { solto.ImprimirDANFE(); }), QStringLiteral("Componente DAZuNFe não atribuído"));
    EXPECT_EQ(MensagemDe([&] { solto.ImprimirEVENTO(&nota); }), QStringLiteral("Componente DAZuNFe não atribuído"));
    EXPECT_EQ(MensagemDe([&] { solto.ImprimirINUTILIZACAO(&nota); }), QStringLiteral("Componente DAZuNFe não atribuído"));
    // Without a stored QR text, the QR code needs the component.
    nota.infNFeSupl.qrCode.clear();
    EXPECT_EQ(MensagemDe([&] { solto.ImprimirDANFE(&nota); }), QStringLiteral("Componente DAZuNFe não atribuído"));

    // Hides the component's event and voiding objects, so that the two messages for missing data
    // can be reached while a component is linked.
    struct SemObjetos : TDAZuNFeDANFeESCPOS {
        nfe::TEventoNFe *EventosDoComponente() const override { return nullptr; }
        nfe::TinutNFe *InutilizacaoDoComponente() const override { return nullptr; }
    } semObjetos;
    semObjetos.SetPosPrinter(&impressora);
    // A component has one DANFE at a time, so this link takes it away from the fixture's danfe,
    // which has to be linked again before it prints below.
    semObjetos.SetDAZuNFe(componente.get());
    EXPECT_EQ(MensagemDe([&] { semObjetos.ImprimirEVENTO(&nota); }), QStringLiteral("Arquivo de Evento não informado!"));
    EXPECT_EQ(MensagemDe([&] { semObjetos.ImprimirINUTILIZACAO(&nota); }),
              QStringLiteral("Objeto de inutilização não atribuído."));

    // A QR text of 600 characters is refused by the driver.
    danfe.SetDAZuNFe(componente.get());
    // The sample is loaded again because its QR text was cleared above.
    carregar(kAutorizada);
    notas->Items(0).NFe().infNFeSupl.qrCode = QString(600, QLatin1Char('9'));
    EXPECT_EQ(MensagemDe([&] { danfe.ImprimirDANFE(); }), QStringLiteral("QRCode muito grande"));
    // The refused print must leave the buffer empty, or its lines would come out with the next
    // document.
    EXPECT_TRUE(impressora.Buffer.isEmpty());
}

TEST_F(DanfeNFCe, CanceladoLimpaFlagENaoAtivaRelatorio)
{
    carregar(kAutorizada);
    carregarEvento();
    // With this flag set, a plain ImprimirDANFE prints the cancellation slip with its
    // justification, which is why the event is loaded first.
    danfe.NFeCancelada = true;
    danfe.ImprimirDANFE();
    EXPECT_TRUE(temLinhaCom(impressora.ultimasLinhas(), QStringLiteral("JUSTIFICATIVA")));

    // Free text does not activate the printer.
    RecordingPosPrinter parada;
    danfe.SetPosPrinter(&parada);
    EXPECT_EQ(MensagemDe([&] { danfe.ImprimirRelatorio({QStringLiteral("linha")}, 2); }), QStringLiteral("Não está Ativo"));
    // Activated by hand, because the free-text print expects an active printer, unlike the
    // document prints.
    parada.Ativar();
    EXPECT_TRUE(parada.Buffer.isEmpty()); // a failed print leaves nothing for the next one
    // Two copies, with the last two options off: the text gets a reset in front and
    // </pular_linhas> at the end, and no cut tag.
    danfe.ImprimirRelatorio({QStringLiteral("linha 1"), QStringLiteral("linha 2")}, 2, false, false);
    ASSERT_EQ(parada.impressoes.size(), 1);
    EXPECT_EQ(parada.impressoes[0].copias, 2);
    EXPECT_TRUE(parada.impressoes[0].pularLinha);
    EXPECT_EQ(parada.impressoes[0].linhas, (QStringList{QStringLiteral("</zera></ae>"), QStringLiteral("linha 1"),
                                                        QStringLiteral("linha 2"), QStringLiteral("</pular_linhas>")}));
}

TEST_F(DanfeNFCe, LigacaoComOComponente)
{
    // The link runs both ways: SetDAZuNFe on the DANFE also registers it with the component.
    EXPECT_EQ(componente->DANFE(), &danfe);
    {
        TDAZuNFeDANFeESCPOS outro;
        outro.SetDAZuNFe(componente.get());
        // A second DANFE takes the place of the first, and the first loses its pointer, so the two
        // sides do not disagree about who is linked.
        EXPECT_EQ(componente->DANFE(), &outro);
        EXPECT_EQ(danfe.DAZuNFe(), nullptr);
    }
    // Leaving the block destroyed the second DANFE, which must have removed itself from the
    // component.
    EXPECT_EQ(componente->DANFE(), nullptr);
    danfe.SetDAZuNFe(componente.get());
    // The set is released before the component it was built on. Once the component is gone, the
    // DANFE's pointer to it must be null.
    notas.reset();
    componente.reset();
    EXPECT_EQ(danfe.DAZuNFe(), nullptr);
    // The set was destroyed above, so the DANFE's link to it is cleared explicitly.
    danfe.SetNotasFiscais(nullptr);
}

TEST_F(DanfeNFCe, ItensEmUmaLinha)
{
    carregar(kAutorizada);
    danfe.SetImprimeEmUmaLinha(true);
    danfe.ImprimirDANFE();
    const QStringList l = impressora.ultimasLinhas();
    // Long description cut so that the line fills 64 columns; its details continue under the description.
    const QString sp = QStringLiteral(" ");
    // The number and the code take 9 columns and the quantity, unit and prices 18, which leaves 64
    // - 9 - 18 = 37 for the description. The details are indented by the same 9 columns.
    const QString primeira = QStringLiteral("001 1001 REFRIGERANTE COCA-COLA LATA 350ML GEL 2 UN X 5,50 11,00");
    EXPECT_EQ(primeira.size(), 64);
    EXPECT_TRUE(l.contains(QStringLiteral("</ae><c>") + primeira + QStringLiteral("\n") + sp.repeated(9) +
                           QStringLiteral("Lote 123\nValidade 12/2024")))
        << LinhasGolden(l).toStdString();
}

TEST_F(DanfeNFCe, TrocoProtocoloEConsumidor)
{
    carregar(kAutorizada);
    nfe::TNFe &n = notas->Items(0).NFe();
    danfe.ImprimeQRCodeLateral = false; // the stacked block: texts in the full width
    // Prints again at each call and returns that print as one text, so a field has to be changed
    // before the call that checks it.
    auto linhas = [&] {
        danfe.ImprimirDANFE();
        return impressora.ultimasLinhas().join(QLatin1Char('\n'));
    };
    // Change: the document's wins, else the printer's, else none.
    danfe.vTroco = Currency::fromString(QStringLiteral("1.50"));
    // The document's change of 3,90 wins over the 1,50 set on the DANFE. The line fills the
    // condensed width: 8 + 52 + 4 = 64.
    EXPECT_TRUE(linhas().contains(QStringLiteral("Troco R$") + QString(52, QLatin1Char(' ')) + QStringLiteral("3,90")));
    n.pag.vTroco = Currency();
    EXPECT_TRUE(linhas().contains(QStringLiteral("Troco R$") + QString(52, QLatin1Char(' ')) + QStringLiteral("1,50")));
    danfe.vTroco = Currency();
    EXPECT_FALSE(linhas().contains(QStringLiteral("Troco R$")));

    // Consumer: 11 digits CPF, 14 CNPJ, a foreign id first, none unidentified.
    struct {
        QString doc, estrangeiro, esperado;
    } casos[] = {
        {QStringLiteral("12345678909"), QString(), QStringLiteral("CONSUMIDOR - CPF 123.456.789-09")},
        {QStringLiteral("11222333000181"), QString(), QStringLiteral("CONSUMIDOR - CNPJ 11.222.333/0001-81")},
        {QStringLiteral("12345678909"), QStringLiteral("X99"), QStringLiteral("CONSUMIDOR - Id. Estrangeiro X99")},
        {QString(), QString(), QStringLiteral("CONSUMIDOR NÃO IDENTIFICADO")},
    };
    // The third case fills both fields, which shows that the foreign id takes precedence over the
    // CPF.
    for (const auto &c : casos) {
        n.Dest.CNPJCPF = c.doc;
        n.Dest.idEstrangeiro = c.estrangeiro;
        EXPECT_TRUE(linhas().contains(c.esperado)) << c.esperado.toStdString();
    }

    // Offline contingency: authorisation lines only once the protocol is known; other modes always.
    const QString protocolo = QStringLiteral("<n>Protocolo de Autorização:</n>");
    // Setting the mode and clearing the protocol turns the authorised sample into a document still
    // waiting for authorisation.
    n.Ide.tpEmis = dfe::TdznTipoEmissao::teOffLine;
    n.procNFe.nProt.clear();
    QString t = linhas();
    EXPECT_FALSE(t.contains(protocolo));
    EXPECT_TRUE(t.contains(QStringLiteral("Pendente de autorização")));
    EXPECT_TRUE(t.contains(QStringLiteral("Via Empresa")));
    // Switches the copy label from the company's copy to the consumer's; the label appears while
    // authorisation is pending.
    danfe.ViaConsumidor = true;
    EXPECT_TRUE(linhas().contains(QStringLiteral("</n> Via\nConsumidor"))); // wrapped at 64 columns
    // Once a protocol is present, the authorisation lines come back and both the pending notice
    // and the copy label disappear, although the mode is still offline.
    n.procNFe.nProt = QStringLiteral("135240000123456");
    t = linhas();
    EXPECT_TRUE(t.contains(protocolo));
    EXPECT_FALSE(t.contains(QStringLiteral("Pendente de autorização")));
    EXPECT_FALSE(t.contains(QStringLiteral("Via\nConsumidor")));
    n.Ide.tpEmis = dfe::TdznTipoEmissao::teNormal;
    n.procNFe.nProt.clear();
    // In normal mode the protocol heading is printed even though the number is empty, unlike in
    // offline mode.
    EXPECT_TRUE(linhas().contains(protocolo));
}

TEST_F(DanfeNFCe, EventoSemEventos)
{
    carregar(kAutorizada);
    componente->EventoNFe().Evento().Clear();
    // An empty event list is not an error: the event section is left out, while the consumer, the
    // QR code and the final cut are still printed.
    danfe.ImprimirEVENTO();
    const QStringList l = impressora.ultimasLinhas();
    EXPECT_FALSE(temLinhaCom(l, QStringLiteral("EVENTO")));
    EXPECT_TRUE(temLinhaCom(l, QStringLiteral("CONSUMIDOR - CPF")));
    EXPECT_TRUE(temLinhaCom(l, QStringLiteral("Consulta via leitor de QR Code")));
    EXPECT_EQ(l.last(), QStringLiteral("</corte>"));
}

TEST_F(DanfeNFCe, LogoLateral)
{
    carregar(kAutorizada);
    const QString arquivo = dir.filePath(QStringLiteral("logo.png"));
    // A tiny picture is enough, because the recorded mark-up carries the path of the file and not
    // its pixels.
    QImage logo(16, 16, QImage::Format_Mono);
    logo.fill(0);
    ASSERT_TRUE(logo.save(arquivo));
    danfe.Logo = arquivo;
    danfe.ImprimeLogoLateral = true;
    danfe.ImprimeNomeFantasia = true;
    danfe.ImprimirDANFE();
    const QStringList l = impressora.ultimasLinhas();
    ASSERT_GE(l.size(), 3);
    // The page region comes from the printer's own method, so the test does not repeat its
    // encoding. The first region is given an extent of 270 and the second starts at 270, which
    // puts the text beside the picture.
    EXPECT_EQ(l[0], QStringLiteral("</zera><mp>") + impressora.ConfigurarRegiaoModoPagina(0, 0, 372, 270));
    EXPECT_EQ(l[1], QStringLiteral("<bmp>") + arquivo + QStringLiteral("</bmp>"));
    // With ImprimeNomeFantasia on, the trade name stands before the company name, and both are in
    // bold.
    EXPECT_EQ(l[2], impressora.ConfigurarRegiaoModoPagina(270, 0, 372, 325) +
                        QStringLiteral("<c><n>CANTINA BOM SABOR </n><n>CANTINA BOM SABOR LTDA</n>\nCNPJ:11.222.333/0001-81\n"
                                       "IE:111.111.111.111\nAVENIDA PAULISTA, 1000 LOJA 2\nBELA VISTA SAO PAULO-SP\n"
                                       "<n>(11)3333-4444</n></mp>"))
        << LinhasGolden(l.mid(0, 3)).toStdString();
    // Without a picture the driver's stored logo is used.
    danfe.Logo.clear();
    danfe.ImprimirDANFE();
    EXPECT_EQ(impressora.ultimasLinhas().value(1), QStringLiteral("</lf></logo>"));
}

TEST_F(DanfeNFCe, QuantidadeVezesValorUnitarioDaOTotalDoItem)
{
    // The document's unit value is the item's value over its quantity to ten decimals; the coupon prints it with
    // its two decimals, or with the fewest more for which quantity x unit value comes to the item's value. The
    // quantity prints as it is, with more than its two decimals when it has them.
    const struct {
        const char *qCom, *vUnCom, *vProd, *quantidade, *unitario;
    } casos[] = {
        {"1", "6", "6.00", "1", "6,00"},
        {"2", "5.5", "11.00", "2", "5,50"},
        // 12 x 8,33 = 99,96; 12 x 8,333 = 99,996.
        {"12", "8.3333333333", "100.00", "12", "8,333"},
        // 3 x 10,33 = 30,99; 3 x 10,333 = 30,999.
        {"3", "10.3333333333", "31.00", "3", "10,333"},
        // 3 x 3,00 = 9,00; 3 x 2,997 = 8,991.
        {"3", "2.9966666667", "8.99", "3", "2,997"},
        // 7 x 1,43 = 10,01; 7 x 1,429 = 10,003.
        {"7", "1.4285714286", "10.00", "7", "1,429"},
        // 0,375 x 45,89 = 17,20875: two decimals are enough (0,38 x 45,89 would be 17,44).
        {"0.375", "45.8933333333", "17.21", "0,375", "45,89"},
        // 1,234 x 39,90 = 49,2366.
        {"1.234", "39.9027552674", "49.24", "1,234", "39,90"},
        {"1.5", "4", "6.00", "1,50", "4,00"},
        // 30 x 0,33 = 9,90; 30 x 0,333 = 9,99; 30 x 0,3333 = 9,999.
        {"30", "0.3333333333", "10.00", "30", "0,3333"},
    };
    carregar(kHomologacao);
    // Selects the width at which the item's figures stand on a second line in the form the
    // expression below expects.
    impressora.setColunas(36, 48, 18);
    // Captures quantity, unit value and item total. The end anchor makes the total the last thing
    // on the line, and the literal UN ties the match to the unit in the sample.
    const QRegularExpression linhaItem(QStringLiteral("([0-9.,]+) +UN +X ([0-9.,]+) +([0-9.,]+)$"));
    for (const auto &c : casos) {
        SCOPED_TRACE(c.vUnCom);
        nfe::TProd &p = (*notas)[0].NFe().Det.Items(0).Prod;
        // The quantity fits Currency's four decimals, but the unit value is read as a Decimal
        // because it needs ten. Only this item is changed; the document totals keep the sample's
        // values and are not checked here.
        p.qCom = Currency::fromString(QString::fromLatin1(c.qCom));
        p.vUnCom = *dfe::Decimal::ler(QString::fromLatin1(c.vUnCom));
        p.vProd = Currency::fromString(QString::fromLatin1(c.vProd));
        danfe.ImprimirDANFE();
        // Stays empty when no line matches, so a changed layout fails the comparison instead of
        // passing unnoticed.
        QStringList achados;
        for (const QString &l : impressora.ultimasLinhas()) {
            const QRegularExpressionMatch m = linhaItem.match(l);
            if (m.hasMatch())
                achados = {m.captured(1), m.captured(2), m.captured(3)};
        }
        // A whole quantity prints bare, as 12, while 1.5 is filled up to 1,50 and 0.375 keeps its
        // third decimal. The expected total is the case's own text with the point turned into a
        // comma, so 17.21 must print as 17,21.
        EXPECT_EQ(achados, (QStringList{QString::fromLatin1(c.quantidade), QString::fromLatin1(c.unitario),
                                        QString::fromLatin1(c.vProd).replace(QLatin1Char('.'), QLatin1Char(','))}))
            << LinhasGolden(impressora.ultimasLinhas()).toStdString();
    }
}
