// The portal page converter and the portal page import screen: pages laid out by hand from a sample document's
// values are converted into an XML whose fields equal the sample's XML and that follows the NF-e schema; the
// screen converts a saved printable page, or fetches a document by its key from the fake tax authority, and
// hands it to the supplier XML import.
#include "core/AppContext.h"
#include "core/Projeto.h"
#include "invoices/DAZuHTMLtoXML.h"
#include "invoices/tests/PaginaPortalAmostra.h"
#include "invoices/uControleNotaFiscalEntradaImportacao.h"
#include "invoices/uFrmImportarNotaFiscal.h"
#include "nfe_model/dznConversaoNFe.h"
#include "nfe_model/dznNFe.h"
#include "nfe_model/dznNFeW.h"
#include "nfe_services/DAZuNFe.h"
#include "nfe_services/DAZuNFeNotasFiscais.h"
#include "platform/TextoUtil.h"
#include "settings_print/ChavesConfiguracao.h"
#include "testsupport/FakeSefaz.h"
#include "testsupport/PastaAplicacao.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/TerminalFakeSefaz.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/nfe_Documentos.h"

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QProgressBar>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

using namespace invoices;
using testsupport::db;
using testsupport::FakeHttpRequest;
using testsupport::FakeSefaz;
namespace chaves = settings_print::chaves;
using namespace portal_teste;

namespace {

// The NFe element with a signature of valid form put in (the schema demands one; its value is not checked).
QByteArray nfeComAssinatura(const QByteArray &xml)
{
    // The search is case-sensitive, so an outer "<nfeProc" does not match and the slice starts at
    // the inner element. Whatever wraps it, the protocol included, is left out of the schema
    // check.
    const int ini = int(xml.indexOf("<NFe"));
    // The slice stops just before the closing tag, because the signature has to be the last child
    // of NFe. The return line adds the signature and then the closing tag again.
    const int fim = int(xml.indexOf("</NFe>"));
    const QByteArray assinatura =
        "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo><CanonicalizationMethod "
        "Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/><SignatureMethod "
        "Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/><Reference URI=\"#NFe1\"><Transforms><Transform "
        "Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/><Transform "
        "Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/></Transforms><DigestMethod "
        "Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/><DigestValue>AAAAAAAAAAAAAAAAAAAAAAAAAAA=</DigestValue>"
        "</Reference></SignedInfo><SignatureValue>AAAA</SignatureValue><KeyInfo><X509Data><X509Certificate>AAAA"
        "</X509Certificate></X509Data></KeyInfo></Signature>";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + xml.mid(ini, fim - ini) + assinatura + "</NFe>";
}

// xmllint's verdict on the document against the NF-e schema; empty when valid.
QString validaSchema(const QByteArray &xml)
{
    // The folder is deleted when this object goes out of scope, so the function has to wait for
    // xmllint before it returns.
    QTemporaryDir d;
    const QString arq = d.path() + QStringLiteral("/nfe.xml");
    QFile f(arq);
    if (!f.open(QIODevice::WriteOnly))
        return QStringLiteral("sem arquivo");
    f.write(xml);
    // Closing flushes the buffer; without it the other process could read a truncated file.
    f.close();
    QProcess p;
    p.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--schema"),
                                        FakeSefaz::pastaSchemas() + QStringLiteral("nfe_v4.00.xsd"), arq});
    // A program that is not installed, takes longer than two minutes or crashes gives a text,
    // never the empty string. A machine without xmllint therefore fails the test instead of
    // passing it.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit)
        return QStringLiteral("xmllint não terminou");
    // The exit code decides, not the error output, since xmllint also writes its "validates" line
    // there.
    return p.exitCode() == 0 ? QString() : QString::fromUtf8(p.readAllStandardError());
}

// Base of the converter tests and of the screen tests further down. gtest builds a new fixture
// object for each test, so the application folder and the scripted dialogs are made anew every
// time.
class PortalXml : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite. A derived fixture that declares its own
    // SetUpTestSuite hides this one and has to call it.
    static void SetUpTestSuite() { nfe::InicializarConversaoNFe(); }
    // The sample's XML, as the writer makes it; its key.
    static QByteArray xmlAmostra(const Pagina &p, QString &chave) { return portal_teste::xmlAmostra(p, chave); }
    testsupport::PastaAplicacao pasta;
    testsupport::ScriptedDialogs dialogos;
};

} // namespace

TEST(ConversorPortal, Helpers)
{
    EXPECT_EQ(RemoveEspaco(QStringLiteral("a    b  c d")), QStringLiteral("a b c d"));
    QString resto = QStringLiteral("xx Dados da NF-e yy");
    // The marker differs from the text in case and has blanks around it, yet it is found. The part
    // before it comes back with its trailing space, and the rest begins at the marker itself. The
    // same variable serves as source and as remainder, so a caller can cut a page piece by piece.
    EXPECT_EQ(SeparaAte(QStringLiteral("  dados DA nf-E "), resto, resto), QStringLiteral("xx "));
    EXPECT_EQ(resto, QStringLiteral("Dados da NF-e yy"));
    // A marker that is not there gives an empty result and leaves the remainder as it was, so
    // another marker can still be tried on the same text.
    EXPECT_TRUE(SeparaAte(QStringLiteral("ausente"), resto, resto).isEmpty());
    EXPECT_EQ(resto, QStringLiteral("Dados da NF-e yy"));
    // Fields are parted by "|&|". A value may sit in the same field as its label, as in "Processo0
    // - com", or in the next field, as with CEP; the checks below cover both forms.
    const QString t = QStringLiteral("A|&|Processo0 - com|&|CEP|&|01001-000|&|Nome|&|X|&|");
    // The label is matched without regard to case and the length of 1 cuts "0 - com" to "0".
    // Without a length, as two lines below, the value runs to the next separator.
    EXPECT_EQ(LerCampo(t, QStringLiteral("processo"), 1), QStringLiteral("0"));
    EXPECT_EQ(LerCampo(t, QStringLiteral("CEP")), QStringLiteral("01001-000")); // label then separator: the next field
    EXPECT_EQ(LerCampo(t, QStringLiteral("Processo")), QStringLiteral("0 - com"));
    EXPECT_EQ(LerCampo(t, QStringLiteral("Ausente")), QString());
    // With a list, a label that is not found is passed over and the next one is tried: "Ausente"
    // gives nothing, so the CEP is returned.
    EXPECT_EQ(LerCampo(t, QStringList{QStringLiteral("Ausente"), QStringLiteral("CEP")}), QStringLiteral("01001-000"));
    // Brazilian notation: the dot groups thousands and is dropped, the comma becomes the decimal
    // point, so "1.234,56" gives 1234.56. Text that is no number, and empty text, give 0 and do
    // not raise.
    const std::pair<const char *, const char *> numeros[] = {
        {"1.234,56", "1234.56"}, {"0,33", "0.33"}, {"10", "10"}, {"abc", "0"}, {"", "0"}, {"-2,5", "-2.5"}};
    for (const auto &c : numeros)
        EXPECT_EQ(ConverteStrToNumero(QString::fromUtf8(c.first)).texto(), QString::fromLatin1(c.second)) << c.first;
    // The second argument swaps the two signs: here the comma groups thousands and the dot marks
    // the decimals.
    EXPECT_EQ(ConverteStrToNumero(QStringLiteral("1,234.56"), true).texto(), QStringLiteral("1234.56"));
}

TEST_F(PortalXml, PagesBecomeTheSampleDocument)
{
    // The flags are, in order, items in descending order, recipient identified by CPF, and billing
    // data present. Each later case differs from the first in one flag, so a failure points at
    // that variation.
    const struct {
        const char *nome;
        Pagina p;
    } casos[] = {
        {"itens em ordem crescente", {false, false, true}},
        {"itens em ordem decrescente", {true, false, true}},
        {"destinatário por CPF", {false, true, true}},
        {"sem dados de cobrança", {false, false, false}},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        QString chave;
        // This call also fills the key, which the page below is built with, so it has to come
        // first.
        const QByteArray esperado = xmlAmostra(c.p, chave);
        // The converter takes the page as Windows-1252 bytes and returns the path of the XML it
        // wrote, a file named after the key.
        const QString caminho = GerarXML(platform::paraWindows1252(pagina(chave, c.p)));
        EXPECT_EQ(caminho, core::appPath(QStringLiteral("NFe/Entrada/")) + chave + QStringLiteral("-nfe.xml"));
        const QByteArray xml = ler(caminho);
        ASSERT_FALSE(xml.isEmpty());
        EXPECT_EQ(folhas(xml).value(QStringLiteral("nfeProc[1]/NFe[1]/infNFe[1]/@Id")), QStringLiteral("NFe") + chave);
        // Both documents are flattened into maps from element path to text and compared in both
        // directions. The first loop finds fields that are absent or differ, with "<ausente>"
        // telling an absent field from an empty one. The second finds fields that the converter
        // wrote and the sample does not have.
        const QMap<QString, QString> obtido = folhas(xml), amostraCampos = folhas(esperado);
        for (auto i = amostraCampos.cbegin(); i != amostraCampos.cend(); ++i)
            EXPECT_EQ(obtido.value(i.key(), QStringLiteral("<ausente>")), i.value()) << i.key().toStdString();
        for (auto i = obtido.cbegin(); i != obtido.cend(); ++i)
            EXPECT_TRUE(amostraCampos.contains(i.key())) << i.key().toStdString();
        // The signature goes into a copy made for the schema check; the field comparison above
        // used the XML as it was written.
        const QString erro = validaSchema(nfeComAssinatura(xml));
        EXPECT_TRUE(erro.isEmpty()) << erro.toStdString();
        EXPECT_TRUE(QFile::exists(core::appPath(QStringLiteral("file.txt"))));
        // The output is removed so that the next case cannot pass by reading a file left by this
        // one.
        QFile::remove(caminho);
    }
}

TEST_F(PortalXml, UnreadablePagesRaiseAndWriteNothing)
{
    QString chave;
    // Only the key is wanted here; the XML returned is ignored.
    xmlAmostra({}, chave);
    const QString normal = pagina(chave, {});
    // Each page is sound except for one thing: a key cut to 20 digits, a date whose day and month
    // have a single digit, or a vehicle year written in words.
    const struct {
        const char *nome;
        QString pagina;
    } casos[] = {
        {"chave de 20 dígitos", pagina(chave.left(20), {})},
        {"data de emissão malformada", pagina(chave, {}, QStringLiteral("5/3/2024 10:30"))},
        {"ano do veículo não inteiro",
         QString(normal).replace(QStringLiteral("Valor unitário de tributação"),
                                 QStringLiteral("Chassi do veículo \r\n9BWZZZ377VT004251\r\nAno Modelo de Fabricação "
                                                "\r\nDOIS MIL\r\nValor unitário de tributação"))},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_ANY_THROW(GerarXML(platform::paraWindows1252(c.pagina)));
        // Checked after each failure, so an XML written before the error was raised would show up.
        // A folder that was never created also gives an empty list.
        EXPECT_TRUE(QDir(core::appPath(QStringLiteral("NFe/Entrada"))).entryList(QDir::Files).isEmpty());
    }
}

TEST(ImportarNotaFiscal, StripHtml)
{
    // A tag runs from "<" to the next ">", which is why "<a<b>>x" leaves ">x". A ">" with no tag
    // open and a "<" that is never closed stay in the text, and so do entities. Nothing takes the
    // place of a removed tag: the cells "2" and "3" end up as "23".
    const std::pair<const char *, const char *> casos[] = {
        {"<p>texto</p>", "texto"},
        {"a > b <b>c</b>", "a > b c"},
        {"fim <sem fechar", "fim <sem fechar"},
        {"<b>x</b> e <fim", "x e <fim"},
        {"<td>1&NBSP;2</td><td>3</td>", "1&NBSP;23"},
        {"sem tags", "sem tags"},
        {"<a<b>>x", ">x"},
    };
    for (const auto &c : casos)
        EXPECT_EQ(StripHTML(QString::fromUtf8(c.first)), QString::fromUtf8(c.second)) << c.first;
}

namespace {

// One fake tax authority serves the whole suite. SetUp resets it, prepares the test company and
// points the terminal at it before each test.
class ImportarNotaFiscalTela : public PortalXml {
protected:
    static void SetUpTestSuite()
    {
        // This function hides the one of the base class, so the base's conversion setup runs only
        // because it is called here.
        PortalXml::SetUpTestSuite();
        sefaz = new FakeSefaz();
    }
    static void TearDownTestSuite()
    {
        delete sefaz;
        sefaz = nullptr;
    }
    void SetUp() override
    {
        // The request counts asserted in the tests below depend on this, because the server object
        // outlives each test.
        sefaz->reset();
        testsupport::empresaDaNFeDeTeste();
        // A fatal failure in SetUp makes gtest skip the test body, so no test goes on with a
        // terminal that does not point at the fake.
        ASSERT_TRUE(testsupport::apontaTerminalParaFakeSefaz(*sefaz));
    }
    static FakeSefaz *sefaz;
};

FakeSefaz *ImportarNotaFiscalTela::sefaz = nullptr;

} // namespace

TEST_F(ImportarNotaFiscalTela, ASavedPrintablePageIsConvertedAndLoaded)
{
    QString chave;
    xmlAmostra({}, chave);
    // The page as a browser saves it: UTF-8 HTML, LF line ends, &nbsp; in any case, a ">" before the first tag.
    QString corpo = pagina(chave, {});
    // Every line of the page ends up in a span of its own. The wrapper built below opens the first
    // span and closes the last.
    corpo.replace(QStringLiteral("\r\n"), QStringLiteral("</span>\n<span class=\"x\">"));
    // The entity is followed by a real blank, so two gaps meet here. They have to collapse into
    // one for the street to come out as "RUA DAS FLORES" at the end of the test.
    corpo.replace(QStringLiteral("Rua das Flores"), QStringLiteral("Rua das&nbsp; Flores"));
    corpo.replace(QStringLiteral("Centro"), QStringLiteral("Centro&NBSP;"));
    const QByteArray html = "<html><head><title>NF-e</title></head><body> > <div><span>" + corpo.toUtf8() +
                            "</span></div></body></html>";
    QTemporaryDir d;
    const QString arquivo = d.path() + QStringLiteral("/impressao.html");
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(html);
    f.close();

    TfrmControleNotaFiscalEntradaImportacao importacao(nullptr, 7);
    TFrmImportarNotaFiscal tela(&importacao);
    // isHidden tells whether the button itself was hidden; isVisible would be false for every
    // child here, as the window is not shown.
    EXPECT_TRUE(tela.Button3->isHidden());
    // The answer is queued before the click, because the click opens the file dialog and runs to
    // its end before returning.
    dialogos.answerFile(arquivo);
    tela.btAbrirPagina->click();
    const QString caminho = core::appPath(QStringLiteral("NFe/Entrada/")) + chave + QStringLiteral("-nfe.xml");
    EXPECT_EQ(dialogos.messages().value(0), caminho) << dialogos.texts().join('|').toStdString();
    // A QDialog starts with the result Rejected, so Accepted shows that the screen closed itself
    // after loading the document.
    EXPECT_EQ(tela.result(), int(QDialog::Accepted)) << dialogos.texts().join('|').toStdString();
    EXPECT_EQ(importacao.edChaveAutorizacao->text(), chave);
    EXPECT_EQ(importacao.edFornecedorRazao->text(), QStringLiteral("PADARIA SAO JOAO LTDA"));
    // The text shown has lost its entities in either case, and the copy in html.txt has lost its
    // tags.
    EXPECT_FALSE(tela.txtMemoHtml->toPlainText().contains(QStringLiteral("nbsp"), Qt::CaseInsensitive));
    EXPECT_FALSE(ler(core::appPath(QStringLiteral("html.txt"))).contains("<span"));
    EXPECT_TRUE(ler(caminho).contains("<xLgr>RUA DAS FLORES</xLgr>")) << ler(caminho).constData();
}

TEST_F(ImportarNotaFiscalTela, APageThatCannotBeConvertedClosesWithItsError)
{
    TfrmControleNotaFiscalEntradaImportacao importacao(nullptr, 7);
    TFrmImportarNotaFiscal tela(&importacao);
    // The page has the label of the key but only four digits after it. It is handed over directly,
    // without the file dialog.
    tela.converterPagina("<html><body>Consulta Completa<br>Chave de Acesso<br>3524</body></html>");
    EXPECT_EQ(tela.result(), int(QDialog::Rejected));
    // Exactly one dialog, the error; the ASSERT also guards the index on the next line.
    ASSERT_EQ(dialogos.shown().size(), 1);
    EXPECT_EQ(dialogos.shown()[0].icon, core::MsgIcon::Error);
    EXPECT_TRUE(importacao.edChaveAutorizacao->text().isEmpty());
    EXPECT_TRUE(QDir(core::appPath(QStringLiteral("NFe/Entrada"))).entryList(QDir::Files).isEmpty());
}

TEST_F(ImportarNotaFiscalTela, ConsultarFetchesTheAuthorisedDocumentByKey)
{
    TfrmControleNotaFiscalEntradaImportacao importacao(nullptr, 7);
    TFrmImportarNotaFiscal tela(&importacao);
    // The window has to be shown for the isVisible check further down to mean anything.
    tela.show();

    // Zeros and blanks count as no key: the user is asked for one and no query goes out, as the
    // count at the end confirms.
    tela.edChave->setText(QStringLiteral("0000 0000"));
    tela.btConsultar->click();
    EXPECT_EQ(dialogos.messages().value(0), QStringLiteral("Informe a Chave de acesso!!!"));

    // A key nobody authorised: the not-found text, nothing loaded.
    tela.edChave->setText(FakeSefaz::chaveDistribuida());
    tela.btConsultar->click();
    EXPECT_EQ(tela.lblInfo->text(), QStringLiteral("NF-e INEXISTENTE na base nacional, favor consultar esta NF-e no "
                                                   "site da SEFAZ de origem."));
    EXPECT_TRUE(importacao.edChaveAutorizacao->text().isEmpty());
    // After a key that was not found the screen stays open, so another one can be typed.
    EXPECT_TRUE(tela.isVisible());

    // A document the fake authorised, sent through the screen's component (set up by the query above).
    nfe::TDAZuNFe &c = *tela.DAZuNFe1;
    nfe::NotaFiscal &n = c.NotasFiscais().Add();
    nfe_test::preencherBase(n.NFe(), 55);
    nfe_test::adicionarItem(n.NFe());
    // The totals are set by hand to agree with each other: 1.80 is 18% of 10.
    n.NFe().Total.ICMSTot.vBC = nfe_test::C("10");
    n.NFe().Total.ICMSTot.vICMS = nfe_test::C("1.80");
    ASSERT_TRUE(c.Enviar(1, false, true));
    // The ID is "NFe" followed by the key, so the first three characters are dropped. The key is
    // copied before the list is cleared, since n refers to an entry of that list.
    const QString chave = n.NFe().infNFe.ID.mid(3);
    // With the list empty, the document loaded below has to come from the server's answer and not
    // from what was just sent.
    c.NotasFiscais().Clear();

    tela.edChave->setText(chave);
    tela.btConsultar->click();
    const QString caminho = core::appPath(QStringLiteral("NFe/Entrada/")) + chave + QStringLiteral("-nfe.xml");
    EXPECT_TRUE(QFile::exists(caminho)) << dialogos.texts().join('|').toStdString();
    // The saved file carries the authorisation protocol as well as the document.
    EXPECT_TRUE(ler(caminho).contains("<protNFe"));
    EXPECT_EQ(importacao.edChaveAutorizacao->text(), chave);
    EXPECT_EQ(tela.result(), int(QDialog::Accepted));
    int porChave = 0;
    for (const FakeHttpRequest &r : sefaz->requests())
        if (r.body.contains("<consChNFe>"))
            ++porChave;
    // Three clicks but two queries by key: the one not found and the one that loaded. The click
    // with zeros never reached the server.
    EXPECT_EQ(porChave, 2);
}

// The key query leaves the window's thread free: the fake holds its answer until that thread has run a
// call posted to it.
TEST_F(ImportarNotaFiscalTela, TheWindowThreadRunsWhileTheKeyQueryIsAnswered)
{
    TfrmControleNotaFiscalEntradaImportacao importacao(nullptr, 7);
    TFrmImportarNotaFiscal tela(&importacao);
    tela.show();
    // Set before the click, because the query starts and ends inside it.
    sefaz->setEsperaJanela(30000);
    tela.edChave->setText(FakeSefaz::chaveDistribuida());
    tela.btConsultar->click();
    // The label is read right after click() returns, with no wait in the test. The screen itself
    // therefore waits for the answer while it lets posted calls run.
    EXPECT_EQ(tela.lblInfo->text(), QStringLiteral("NF-e INEXISTENTE na base nacional, favor consultar esta NF-e no "
                                                   "site da SEFAZ de origem."));
    ASSERT_EQ(sefaz->requests().size(), 1);
    EXPECT_EQ(sefaz->janelaRodou(), QList<bool>{true});
}

TEST_F(ImportarNotaFiscalTela, NewQueryPortalAndTheManifestationScreen)
{
    // Opened without an import screen behind it, which is what keeps "Importar NFe" disabled at
    // the end of this test.
    TFrmImportarNotaFiscal tela(nullptr);
    const std::pair<PaginaPortal, const char *> paginas[] = {
        {PaginaPortal::ConsultaResumo,
         "https://www.nfe.fazenda.gov.br/portal/consultaRecaptcha.aspx?tipoConsulta=resumo&tipoConteudo=7PhJ+gAVw2g="},
        {PaginaPortal::ConsultaCompleta, "https://www.nfe.fazenda.gov.br/portal/consultaCompleta.aspx?tipoConteudo=XbSeqxE8pl8="},
        {PaginaPortal::Impressao, "https://www.nfe.fazenda.gov.br/portal/consultaImpressao.aspx?tipoConsulta=completa"},
        {PaginaPortal::Inexistente, "https://www.nfe.fazenda.gov.br/portal/inexistente_completa.aspx"},
    };
    for (const auto &p : paginas)
        EXPECT_EQ(QUrl(enderecoPortal(p.first)).toString(QUrl::FullyEncoded), QString::fromLatin1(p.second));
    // Another portal (a test server, a mirror): its scheme and host, the same paths.
    chaves::EDURLPORTALNFE.gravar(QStringLiteral("http://127.0.0.1:8080/"));
    EXPECT_EQ(enderecoPortal(PaginaPortal::Inexistente), QStringLiteral("http://127.0.0.1:8080/portal/inexistente_completa.aspx"));
    // Put back to the national portal for the steps that follow.
    chaves::EDURLPORTALNFE.gravar(QStringLiteral("https://www.nfe.fazenda.gov.br"));
    // No browser installed in this program: the tab keeps the key query and the saved page.
    EXPECT_EQ(tela.WebBrowser1, nullptr);

    // A query comes first so that the key and the label hold text; otherwise the clearing by
    // Button1 would prove nothing.
    tela.edChave->setText(FakeSefaz::chaveDistribuida());
    tela.btConsultar->click();
    EXPECT_FALSE(tela.lblInfo->text().isEmpty());
    tela.Button1->click();
    EXPECT_TRUE(tela.edChave->text().isEmpty());
    EXPECT_TRUE(tela.lblInfo->text().isEmpty());
    EXPECT_TRUE(tela.txtMemoHtml->toPlainText().isEmpty());

    // With a listed row "Importar NFe" would be enabled; opened from here it is not.
    db().execRaw(QStringLiteral("delete from nfe_manifestacao; insert into nfe_manifestacao (codigo, chave, nsu, "
                                "data_emissao, status, codigo_empresa) values (1, 'K', '1', current_date, "
                                "'ENTRADA NÃO CONFIRMADA', '1')"));
    // Both start at the opposite of what is expected, so a button that is not found by its name
    // fails the test.
    bool importarHabilitado = true, manifestarHabilitado = false;
    QString classe;
    // Registered before the click, because the dialog opens inside it. The lambda writes to the
    // locals by reference, and they are still alive when it runs.
    dialogos.answerDialog([&](QDialog *d) {
        classe = QString::fromLatin1(d->metaObject()->className());
        d->show();
        if (auto *b = d->findChild<QPushButton *>(QStringLiteral("bImportar")))
            importarHabilitado = b->isEnabled();
        if (auto *b = d->findChild<QPushButton *>(QStringLiteral("bmanifestar")))
            manifestarHabilitado = b->isEnabled();
        // Rejected closes the dialog as if the user had given up, so nothing is manifested or
        // imported.
        return int(QDialog::Rejected);
    });
    tela.Button2->click();
    // The class name from the meta-object includes the namespace and identifies the screen without
    // its header.
    EXPECT_EQ(classe, QStringLiteral("invoices::TFNotasEmitidas"));
    EXPECT_TRUE(manifestarHabilitado);
    EXPECT_FALSE(importarHabilitado);
}

// The browser's progress drives the bar and its label in the group "Processo:".
TEST_F(ImportarNotaFiscalTela, TheLoadProgressDrivesTheBar)
{
    TFrmImportarNotaFiscal tela(nullptr);
    tela.show();
    // The bar shows while the maximum is above zero and the progress lies between 0 and that
    // maximum, both ends included: 100 of 100 still shows, 101 of 100 does not. The -1 in the
    // hidden cases is never compared. The case 5 of 10 comes after 100 of 100, so the maximum has
    // to shrink as well.
    const struct {
        int progresso, maximo;
        bool visivel;
        int valor;
    } casos[] = {
        {0, 100, true, 0}, {30, 100, true, 30}, {100, 100, true, 100}, {5, 10, true, 5},
        {0, 0, false, -1}, {-1, 100, false, -1}, {101, 100, false, -1},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(testing::Message() << c.progresso << "/" << c.maximo);
        // The handler is called directly, since this program has no browser to emit the progress.
        tela.WebBrowser1ProgressChange(c.progresso, c.maximo);
        EXPECT_EQ(tela.grpProcesso->isVisible(), c.visivel);
        EXPECT_EQ(tela.cxProgressBar1->isVisible(), c.visivel);
        EXPECT_EQ(tela.lblStatus->isVisible(), c.visivel);
        if (c.visivel) {
            EXPECT_EQ(tela.cxProgressBar1->maximum(), c.maximo);
            EXPECT_EQ(tela.cxProgressBar1->value(), c.valor);
        }
    }
}
