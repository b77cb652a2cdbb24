// The NFC-e DANFE as a band report: PDF pages read back with poppler and zbar, default names, memory
// PDF, preview and printer, and printing through the NF-e component.
#include "ApoioImpressao.h"
#include "core/AppContext.h"
#include "dfe_base/DAZuDFeUtil.h"
#include "fiscal_print/DAZuDANFCeFortesFr.h"
#include "nfe_model/dznConversaoNFe.h"
#include "nfe_model/dznNFe.h"
#include "nfe_services/DAZuNFe.h"
#include "nfe_services/DAZuNFeNotasFiscais.h"
#include "nfe_services/DAZuNFeConfiguracoes.h"
#include "nfe_services/DAZuNFeQRCode.h"
#include "platform/Validador.h"
#include "testsupport/report_helpers.h"
#include "testsupport/RecordingPrintTarget.h"
#include "testsupport/ScriptedDialogs.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace fiscal_print;
using fiscal_print::teste::LerDados;
using fiscal_print::teste::MensagemDe;
using nfe::TNFe;

namespace {

// Turns each run of blanks, line breaks included, into one space. The column padding and line
// positions in the pdftotext output then don't matter, and an expected text can span two printed
// lines. The parameter is a copy, so the caller's string stays as it was.
QString colapsar(QString t)
{
    return t.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
}

// One printed variant of the NFC-e. preparar changes the loaded document or the report options
// after loading and before printing, and operacao picks the print method. The texts may contain
// <CHAVE>, <ITEM> and <EMISSAO>, which the test replaces with values of the document.
struct Caso {
    const char *nome;
    const char *arquivo;
    std::function<void(TNFe &, TDAZuNFeDANFCeFortes &)> preparar;
    enum Operacao { Completo, Resumido, Evento } operacao;
    QStringList mostra;
    QStringList naoMostra;
    int repeticoes = 1; // each text of mostra appears at least this many times
};

// The position in this list is the test parameter, and nome becomes part of the test name, so
// names must be unique and hold just letters, digits and underscores. The list is built on the
// first call, which makes it ready whenever gtest asks for a name.
const QList<Caso> &casos()
{
    static const QList<Caso> c = {
        {"autorizada_lateral", "nfce-autorizada.xml", [](TNFe &, TDAZuNFeDANFCeFortes &d) { d.ImprimeQRCodeLateral = true; },
         Caso::Completo,
         {QStringLiteral("CONSUMIDOR CPF: 123.456.789-09"), QStringLiteral("Protocolo de Autorização: 135240000123456"),
          QStringLiteral("Consulte pela Chave de Acesso em"), QStringLiteral("<CHAVE>"), QStringLiteral("JOSE DA CONCEICAO")},
         {QStringLiteral("NFC-e CANCELADA")}},
        {"autorizada_empilhada", "nfce-autorizada.xml", [](TNFe &, TDAZuNFeDANFCeFortes &d) { d.ImprimeQRCodeLateral = false; },
         Caso::Completo,
         {QStringLiteral("CONSUMIDOR CPF: 123.456.789-09"), QStringLiteral("Protocolo de Autorização: 135240000123456"),
          QStringLiteral("Consulte pela Chave de Acesso em"), QStringLiteral("<CHAVE>"), QStringLiteral("VALOR TOTAL R$"),
          QStringLiteral("Troco R$ 3,90")},
         {}},
        {"contingencia_pendente", "nfce-contingencia.xml", [](TNFe &, TDAZuNFeDANFCeFortes &) {}, Caso::Completo,
         {QStringLiteral("EMITIDA EM CONTINGÊNCIA"), QStringLiteral("Pendente de Autorização"), QStringLiteral("<EMISSAO> Via Empresa")},
         {QStringLiteral("Protocolo de Autorização"), QStringLiteral("Data de Autorização")}},
        {"normal_nao_enviada", "nfce-autorizada.xml",
         [](TNFe &n, TDAZuNFeDANFCeFortes &) {
             // Without protocol and status, a document of normal emission counts as not sent, and
             // the notice takes the place of the access key. The common QR code check still
             // applies to this case, because the stored text is left alone.
             n.procNFe.nProt.clear();
             n.procNFe.cStat = 0;
         },
         Caso::Completo, {QStringLiteral("NFC-E NÃO ENVIADA PARA SEFAZ")}, {QStringLiteral("<CHAVE>")}},
        {"homologacao", "nfce-homologacao.xml", [](TNFe &, TDAZuNFeDANFCeFortes &) {}, Caso::Completo,
         {QStringLiteral("EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO"), QStringLiteral("SEM VALOR FISCAL")}, {}, 2},
        {"resumido", "nfce-autorizada.xml", [](TNFe &, TDAZuNFeDANFCeFortes &) {}, Caso::Resumido,
         {QStringLiteral("VALOR TOTAL R$"), QStringLiteral("FORMA DE PAGAMENTO"), QStringLiteral("Consulte pela Chave de Acesso em"),
          QStringLiteral("<CHAVE>")},
         {QStringLiteral("Descrição"), QStringLiteral("<ITEM>")}},
        {"evento_cancelada", "nfce-autorizada.xml", [](TNFe &, TDAZuNFeDANFCeFortes &d) { d.NFeCancelada = true; }, Caso::Evento,
         {QStringLiteral("DOCUMENTO CANCELADO"), QStringLiteral("NFC-e CANCELADA"), QStringLiteral("CONSUMIDOR CPF: 123.456.789-09"),
          QStringLiteral("<CHAVE>")},
         {}},
        {"estrangeiro_troco_tributos", "nfce-autorizada.xml",
         [](TNFe &n, TDAZuNFeDANFCeFortes &d) {
             n.Dest.idEstrangeiro = QStringLiteral("AB1234567");
             // The change stored in the document is cleared, so the expected 5,00 can come from
             // nowhere but the vTroco of the report. The CPF stays in the model, and its absence
             // from the page shows that the foreign id takes precedence.
             n.pag.vTroco = core::Currency();
             n.Total.ICMSTot.vTotTrib = core::Currency::fromString(QStringLiteral("7.45"));
             d.vTroco = core::Currency::fromString(QStringLiteral("5"));
             d.ImprimeTributos = TdznTributos::trbSeparadamente;
         },
         Caso::Completo,
         {QStringLiteral("CONSUMIDOR Id. Estrangeiro: AB1234567"), QStringLiteral("Troco R$ 5,00"),
          QStringLiteral("Tributos Totais Incidentes(Lei Federal 12.741/12): R$ 7,45")},
         {QStringLiteral("CONSUMIDOR CPF")}},
        // 12 for 100,00: 12 x 8,33 = 99,96, so the unit value shows the decimal that makes 12 x 8,333 = 99,996.
        {"doze_por_cem", "nfce-autorizada.xml",
         [](TNFe &n, TDAZuNFeDANFCeFortes &) {
             // The forbidden text "X 8,33 " ends in a blank on purpose. Without it, the text would
             // also match the correct "X 8,333".
             nfe::TProd &p = n.Det.Items(0).Prod;
             p.qCom = core::Currency::fromInt(12);
             p.vUnCom = *dfe::Decimal::ler(QStringLiteral("8.3333333333"));
             p.vProd = core::Currency::fromInt(100);
         },
         Caso::Completo, {QStringLiteral("X 8,333 100,00")}, {QStringLiteral("X 8,33 ")}},
        // A weighed 0,375 shows as it is, not as 0,38 (0,38 x 45,89 = 17,44).
        {"pesado", "nfce-autorizada.xml",
         [](TNFe &n, TDAZuNFeDANFCeFortes &) {
             // Two decimals are enough for this unit value, since 0.375 x 45.89 = 17.20875 rounds
             // to the 17.21 of the item. The page therefore shows 45,89 and not the ten decimals
             // of the model.
             nfe::TProd &p = n.Det.Items(0).Prod;
             p.qCom = core::Currency::fromString(QStringLiteral("0.375"));
             p.vUnCom = *dfe::Decimal::ler(QStringLiteral("45.8933333333"));
             p.vProd = core::Currency::fromString(QStringLiteral("17.21"));
         },
         Caso::Completo, {QStringLiteral("0,375 UN X 45,89 17,21")}, {QStringLiteral("0,38 UN")}},
    };
    return c;
}

} // namespace

// The TEST_F tests below use this class directly and must not call GetParam, which has no value
// there. The derived DANFCeFortesPdf carries the parameterised cases.
class DANFCeFortes : public ::testing::TestWithParam<int> {
protected:
    static void SetUpTestSuite() { nfe::InicializarConversaoNFe(); }
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The application directory is state of the whole process. It points to the temporary
        // folder during a test, and TearDown sets it back to empty so that the next test doesn't
        // inherit a deleted folder.
        core::setAppDir(dir.path());
        componente = std::make_unique<nfe::TDAZuNFe>();
        notas = std::make_unique<nfe::TNotasFiscais>(*componente);
        danfe.SetDAZuNFe(componente.get());
        danfe.SetNotasFiscais(notas.get());
        danfe.SetPathPDF(dir.path());
        // With the continuous form the paper is one page as long as its content, which the
        // single-page checks rely on. MostraPreview is off so that printing goes straight to the
        // printer unless a test turns it on.
        danfe.FormularioContinuo = true;
        danfe.MostraPreview = false;
    }
    void TearDown() override { core::setAppDir(QString()); }
    TNFe &carregar(const QString &arquivo)
    {
        // Clearing first makes the loaded document item 0. The reference returned belongs to
        // notas, so it must not be used after another call to carregar.
        notas->Clear();
        EXPECT_TRUE(notas->LoadFromString(QString::fromUtf8(LerDados(arquivo))));
        return notas->Items(0).NFe();
    }

    // Members are destroyed in reverse order: danfe goes first, then the list and the component it
    // was linked to, and the folder last. Keep this order when adding members.
    QTemporaryDir dir;
    std::unique_ptr<nfe::TDAZuNFe> componente;
    std::unique_ptr<nfe::TNotasFiscais> notas;
    TDAZuNFeDANFCeFortes danfe;
};

class DANFCeFortesPdf : public DANFCeFortes {};

TEST_P(DANFCeFortesPdf, PaginaTextosEQRCode)
{
    const Caso &caso = casos()[GetParam()];
    TNFe &n = carregar(QString::fromLatin1(caso.arquivo));
    caso.preparar(n, danfe);
    const QString chave = platform::soNumeros(n.infNFe.ID);
    if (caso.operacao == Caso::Evento)
        danfe.ImprimirEVENTOPDF(&n);
    else if (caso.operacao == Caso::Resumido)
        danfe.ImprimirDANFEResumidoPDF(&n);
    else
        danfe.ImprimirDANFEPDF(&n);

    // The file name is the digits of the document ID plus "-nfe.pdf", and an event print puts
    // "-cancelado" between the two. An event therefore doesn't overwrite the DANFE of the same
    // document.
    const QString esperado = dir.path() + QLatin1Char('/') + chave +
                             (caso.operacao == Caso::Evento ? QStringLiteral("-cancelado") : QString()) + QStringLiteral("-nfe.pdf");
    ASSERT_EQ(danfe.ArquivoPDF(), esperado);
    const QString nome = QStringLiteral("nfce-") + QString::fromLatin1(caso.nome);
    // Several cases print the same XML and so produce the same file name. The copy under the case
    // name keeps their saved PDFs and page images apart.
    const QString pdf = dir.path() + QLatin1Char('/') + nome + QStringLiteral(".pdf");
    ASSERT_TRUE(QFile::copy(esperado, pdf));
    reptest::keep(pdf);

    const QString info = reptest::pdfInfo(pdf);
    // The line break at the end of the pattern matters: without it, "Pages: 1" would also match 10
    // or 12 pages.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n")))) << info.toStdString();
    const auto largura = QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x")).match(info);
    ASSERT_TRUE(largura.hasMatch());
    // The roll is 80 mm wide and pdfinfo reports points: 80 / 25.4 x 72 = 226.77. Half a point of
    // tolerance covers the rounding of the page size.
    EXPECT_NEAR(largura.captured(1).toDouble(), 80 / 25.4 * 72, 0.5);

    const QString texto = colapsar(reptest::pdfText(pdf));
    // Fills the placeholders from the document just printed, after preparar has changed it. Just
    // the first 12 characters of the product name are used, so a long description that wraps or is
    // cut further on still matches.
    auto trocar = [&](QString t) {
        t.replace(QStringLiteral("<CHAVE>"), dfe::FormatarChaveAcesso(chave));
        t.replace(QStringLiteral("<ITEM>"), n.Det.Items(0).Prod.xProd.trimmed().left(12));
        t.replace(QStringLiteral("<EMISSAO>"), n.Ide.dEmi.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
        return t;
    };
    for (const QString &t : caso.mostra)
        EXPECT_GE(texto.count(trocar(t)), caso.repeticoes) << "falta: " << trocar(t).toStdString() << "\n" << texto.toStdString();
    for (const QString &t : caso.naoMostra)
        EXPECT_FALSE(texto.contains(trocar(t))) << "sobra: " << trocar(t).toStdString() << "\n" << texto.toStdString();

    // pdftoppm appends the page number to the prefix it is given, hence the "-1.png" expected for
    // the single page.
    reptest::run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"), pdf,
                                              dir.path() + QLatin1Char('/') + nome});
    const QString png = dir.path() + QLatin1Char('/') + nome + QStringLiteral("-1.png");
    ASSERT_TRUE(QFileInfo::exists(png));
    reptest::keep(png);
    const QString codigos = reptest::run(QStringLiteral("zbarimg"), {QStringLiteral("-q"), png});
    // An empty text would reduce the search to the bare prefix "QR-Code:", so it is ruled out
    // first. The zbarimg output is split into lines and a whole line must match, which means a
    // truncated code fails.
    const QString qr = n.infNFeSupl.qrCode.trimmed();
    ASSERT_FALSE(qr.isEmpty());
    EXPECT_TRUE(codigos.split(QLatin1Char('\n')).contains(QStringLiteral("QR-Code:") + qr)) << codigos.toStdString();
}

// The upper end of Range is excluded, so 0 to 9 covers the ten cases of the list. Raise it when a
// case is added, or the new case won't run.
INSTANTIATE_TEST_SUITE_P(Casos, DANFCeFortesPdf, ::testing::Range(0, 10),
                         [](const ::testing::TestParamInfo<int> &i) { return std::string(casos()[i.param].nome); });

TEST_F(DANFCeFortes, MemoriaPreviewImpressoraESemPagina)
{
    TNFe &n = carregar(QStringLiteral("nfce-autorizada.xml"));
    // The file print comes first to leave a name in ArquivoPDF. The two prints into memory that
    // follow must not change it.
    danfe.ImprimirDANFEPDF(&n);
    const QString anterior = danfe.ArquivoPDF();
    ASSERT_FALSE(anterior.isEmpty());

    QByteArray pdf;
    danfe.ImprimirDANFEPDF(pdf, &n);
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    QByteArray evento;
    danfe.ImprimirEVENTOPDF(evento, nullptr); // the component's first document
    EXPECT_TRUE(evento.startsWith("%PDF"));
    EXPECT_EQ(danfe.ArquivoPDF(), anterior);

    {
        testsupport::ScriptedDialogs dialogos;
        testsupport::RecordingPrintTarget impressora;
        // With the preview on, the print call opens one modal dialog and sends no job. Both
        // recorders stay in place for the second half, so the counts there include this call.
        danfe.MostraPreview = true;
        danfe.ImprimirDANFE(&n);
        ASSERT_EQ(dialogos.count(), 1);
        EXPECT_EQ(dialogos.shown()[0].kind, testsupport::ShownDialog::Modal);
        EXPECT_TRUE(impressora.jobs.isEmpty());

        danfe.MostraPreview = false;
        danfe.Impressora = QStringLiteral("CAIXA02");
        // The copies travel inside the job: three copies are one job with copies = 3, not three
        // jobs. The dialog count remains 1, which shows that this print opened no preview.
        danfe.SetNumCopias(3);
        danfe.ImprimirDANFECancelado(&n);
        ASSERT_EQ(impressora.jobs.size(), 1);
        EXPECT_EQ(impressora.jobs[0].job.printerName, QStringLiteral("CAIXA02"));
        EXPECT_EQ(impressora.jobs[0].job.copies, 3);
        EXPECT_EQ(impressora.jobs[0].pages, 1);
        EXPECT_DOUBLE_EQ(impressora.jobs[0].paperMM[0].width(), 80);
        EXPECT_EQ(dialogos.count(), 1);
    }

    // Without a document and without a component.
    TDAZuNFeDANFCeFortes solto;
    EXPECT_EQ(MensagemDe([&] { solto.ImprimirDANFEPDF(nullptr); }), QStringLiteral("Componente DAZuNFe não atribuído"));
}

namespace {
// Reports zero pages once vazio is set. The flag starts off so that a first, normal export can
// leave a file name for the empty one to clear.
class DANFCeSemPaginas : public TDAZuNFeDANFCeFortes {
public:
    bool vazio = false;

protected:
    int Preparar(reports::Report &r) override { return vazio ? 0 : TDAZuNFeDANFCeFortes::Preparar(r); }
};
} // namespace

TEST_F(DANFCeFortes, ExportacaoSemPaginaNaoDeixaNomeAnterior)
{
    TNFe &n = carregar(QStringLiteral("nfce-autorizada.xml"));
    // This object is linked to no component. Passing the document explicitly is enough to print,
    // whereas a null document without a component raises the message checked in the previous test.
    DANFCeSemPaginas d;
    d.SetPathPDF(dir.path());
    d.ImprimirDANFEPDF(&n);
    ASSERT_TRUE(QFileInfo::exists(d.ArquivoPDF()));
    d.vazio = true;
    // The event has another file name than the first export, so the check below can't be confused
    // by the PDF that is already in the folder.
    d.ImprimirEVENTOPDF(&n);
    EXPECT_TRUE(d.ArquivoPDF().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(dir.path() + QLatin1Char('/') + platform::soNumeros(n.infNFe.ID) + QStringLiteral("-cancelado-nfe.pdf")));
}

TEST_F(DANFCeFortes, PeloComponenteNFe)
{
    TNFe &n = carregar(QStringLiteral("nfce-autorizada.xml"));
    // No report is named here. SetUp linked danfe to the component, and the list prints through
    // the report that the component holds.
    notas->ImprimirPDF();
    EXPECT_EQ(componente->DANFE()->ArquivoPDF(), danfe.ArquivoPDF());
    EXPECT_EQ(danfe.ArquivoPDF(), dir.path() + QLatin1Char('/') + platform::soNumeros(n.infNFe.ID) + QStringLiteral("-nfe.pdf"));
    EXPECT_TRUE(colapsar(reptest::pdfText(danfe.ArquivoPDF())).contains(dfe::FormatarChaveAcesso(platform::soNumeros(n.infNFe.ID))));
}

TEST_F(DANFCeFortes, EscalaAlterada)
{
    TNFe &n = carregar(QStringLiteral("nfce-autorizada.xml"));
    testsupport::RecordingPrintTarget impressora;
    danfe.ImprimirDANFE(&n);
    danfe.AlterarEscalaPadrao = true;
    // The first print, at the default scale, is the reference for this one. The bound of 1.2 lies
    // below the full factor of 1.5, so the strip has to grow clearly but not by an exact ratio.
    danfe.NovaEscala = 144;
    danfe.ImprimirDANFE(&n);
    ASSERT_EQ(impressora.jobs.size(), 2);
    // Same roll width; the design drawn half as large again takes a longer strip of paper.
    EXPECT_DOUBLE_EQ(impressora.jobs[1].paperMM[0].width(), impressora.jobs[0].paperMM[0].width());
    EXPECT_GT(impressora.jobs[1].paperMM[0].height(), impressora.jobs[0].paperMM[0].height() * 1.2);
}

TEST_F(DANFCeFortes, QRCodeCalculadoSemTextoGuardado)
{
    TNFe &n = carregar(QStringLiteral("nfce-autorizada.xml"));
    auto &cfg = componente->Configuracoes();
    cfg.Geral().SetModeloDF(nfe::TdznModeloDF::moNFCe);
    cfg.Geral().SetCSC(QStringLiteral("0123456789ABCDEF0123456789ABCDEF"));
    cfg.Geral().SetIdCSC(QStringLiteral("000001"));
    // With the stored text gone, the report has to build the QR code from the document and the CSC
    // settings. The settings must be in place before GetURLQRCode, which computes the expected
    // text from the same component.
    n.infNFeSupl.qrCode.clear();
    QString esperado;
    const QString erro = MensagemDe([&] {
        // The recipient passed to the URL is the foreign id when there is one, otherwise the
        // digits of the CPF or CNPJ.
        const QString destinatario = n.Dest.idEstrangeiro.isEmpty() ? platform::soNumeros(n.Dest.CNPJCPF) : n.Dest.idEstrangeiro;
        esperado = nfe::GetURLQRCode(*componente, n.Ide.cUF, n.Ide.tpAmb, platform::soNumeros(n.infNFe.ID), destinatario, n.Ide.dEmi,
                                     n.Total.ICMSTot.vNF, n.Total.ICMSTot.vICMS, n.signature.DigestValue, n.infNFe.Versao);
    });
    // MensagemDe returns this text when the call raises nothing. Comparing with it puts the
    // message of an exception into the test output.
    ASSERT_EQ(erro, QStringLiteral("<nenhum erro>"));
    ASSERT_FALSE(esperado.isEmpty());
    danfe.ImprimirDANFEPDF(&n);
    const QString base = dir.path() + QStringLiteral("/qr-calculado");
    reptest::run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"), danfe.ArquivoPDF(), base});
    const QString codigos = reptest::run(QStringLiteral("zbarimg"), {QStringLiteral("-q"), base + QStringLiteral("-1.png")});
    EXPECT_TRUE(codigos.split(QLatin1Char('\n')).contains(QStringLiteral("QR-Code:") + esperado)) << codigos.toStdString();
}

TEST_F(DANFCeFortes, LogotipoCarregadoOuAusente)
{
    QImage figura(80, 40, QImage::Format_RGB32);
    figura.fill(Qt::darkGreen);
    const QString arquivo = dir.path() + QStringLiteral("/logo.png");
    ASSERT_TRUE(figura.save(arquivo));
    TNFe &n = carregar(QStringLiteral("nfce-autorizada.xml"));
    auto imagens = [](const QString &pdf) {
        const QStringList l = reptest::run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // pdfimages -list prints two header lines and then one line per image, so a PDF without
        // images gives 0. The limit at zero covers output shorter than the header.
        return qMax(0, int(l.size()) - 2);
    };
    for (bool lateral : {false, true}) {
        danfe.ImprimeLogoLateral = lateral;
        danfe.Logo = arquivo;
        danfe.ImprimirDANFEPDF(&n);
        EXPECT_EQ(imagens(danfe.ArquivoPDF()), 1) << lateral;
        // The same report object has just printed with a valid logo. A count of 0 now shows that
        // the earlier picture isn't reused when the file is absent.
        danfe.Logo = dir.path() + QStringLiteral("/nao-existe.png");
        danfe.ImprimirDANFEPDF(&n);
        EXPECT_EQ(imagens(danfe.ArquivoPDF()), 0) << lateral;
    }
}
