// XML signatures made and checked by the libxml2 signer, compared with xmlsec1, and schema
// validation against the official schemas kept in data/schemas.
#include "testsupport/PastaFonte.h"
#include "testsupport/ssl_TestCertificados.h"

#include "dfe_base/DAZuDFeSSL.h"
#include "dfe_base/DAZuDFeXsLibXml2.h"
#include "dfe_base/DAZuXmlDocument.h"
#include "dfe_base/FalhaInjetada.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace dfe;
using dfe_test::TestCertificados;

namespace {

const QString kSchemas = testsupport::pastaFonte() + "/data/schemas/nfe-PL_010b_V1.30";

// The Id repeats the fields below it: ID, then cUF 35, ano 26, the CNPJ, mod 55, serie 001, nNFIni
// 000000001 and nNFFin 000000010. Tests look for this exact text, so a change to one of these
// values means changing the Id and the expected messages too. It has no line breaks and no
// declaration, which the first test relies on.
const QByteArray kInut =
    "<inutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
    "<infInut Id=\"ID35261122233300018155001000000001000000010\">"
    "<tpAmb>2</tpAmb><xServ>INUTILIZAR</xServ><cUF>35</cUF><ano>26</ano><CNPJ>11222333000181</CNPJ>"
    "<mod>55</mod><serie>1</serie><nNFIni>1</nNFIni><nNFFin>10</nNFFin>"
    "<xJust>Numeracao pulada por falha no sistema</xJust></infInut></inutNFe>";

// Shared by the tests of this program, because the certificates are issued only once. It is built
// on first use by certs() and not by the fixture.
std::unique_ptr<TestCertificados> g_certs;

// Builds the certificate set on the first call and hands back the same object afterwards. A failed
// issue is recorded against whichever test happened to call first, and the object is still
// returned, so callers look at ok() themselves.
TestCertificados &certs()
{
    if (!g_certs) {
        g_certs = std::make_unique<TestCertificados>();
        if (g_certs->ok() &&
            !g_certs->emitir({"assinante", "/C=BR/O=ICP-Brasil/CN=EMPRESA ASSINANTE LTDA:11222333000181",
                              "2.16.76.1.3.3", "11222333000181"}))
            ADD_FAILURE() << g_certs->erro().toStdString();
    }
    return *g_certs;
}

// Takes the text of the first element whose name starts with the tag, with or without a namespace
// prefix, and drops the whitespace in it. xmlsec1 may wrap base64 over several lines, so "ab\ncd"
// comes back as "abcd" and compares equal to an unwrapped value. With no match the result is
// empty, so two missing elements would also compare equal.
QString elemento(const QByteArray &xml, const QString &tag)
{
    const QRegularExpression re(QStringLiteral("<(?:\\w+:)?%1[^>]*>([^<]*)</").arg(tag));
    return re.match(QString::fromUtf8(xml)).captured(1).remove(QRegularExpression("\\s"));
}

int contar(const QByteArray &xml, const QByteArray &what)
{
    return int(xml.count(what));
}

class XmlSignTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running. Only the path and password of the PFX
    // are given at this point; signing or an explicit CarregarCertificado() loads it.
    void SetUp() override
    {
        ASSERT_TRUE(certs().ok()) << certs().erro().toStdString();
        ssl.SetSSLLib(TSSLLib::libOpenSSL);
        ssl.SetSenha(TestCertificados::senha);
        ssl.SetArquivoPFX(certs().pfxLegado("assinante"));
    }

    // Writes into the test's temporary folder, replacing a file of the same name, and returns the
    // path. The file is closed when f leaves scope on return, so the bytes are on disk before
    // another process or the validator opens it.
    QString gravar(const QString &nome, const QByteArray &xml)
    {
        const QString path = tmp.path() + "/" + nome;
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(xml);
        return path;
    }

    // Returns the result of the xmlsec1 run, 0 meaning the signature was accepted. With no DTD,
    // xmlsec1 cannot know that Id is an identifier, so --id-attr names it for infInut; without
    // that the "#ID..." reference would not resolve. The signer's certificate has to chain to the
    // test CA.
    int xmlsecVerify(const QByteArray &xml, QByteArray *out = nullptr)
    {
        return TestCertificados::run("xmlsec1", {"--verify", "--trusted-pem", certs().caPem(), "--id-attr:Id",
                                                 "infInut", gravar("verify.xml", xml)},
                                     out);
    }

    // A new object for each test, since gtest builds the fixture again every time: a digest
    // choice, handler or loaded certificate does not carry over to the next test.
    TDFeSSL ssl;
    QTemporaryDir tmp;
};

} // namespace

TEST_F(XmlSignTest, SignatureVerifiesHereAndWithXmlsec1AndMatchesItsValues)
{
    // The second argument names the element that receives the signature and the third the one
    // whose Id is referenced.
    const QByteArray signedXml = ssl.Assinar(kInut, "inutNFe", "infInut");
    EXPECT_FALSE(signedXml.startsWith("<?xml")); // no declaration in, none out
    EXPECT_FALSE(signedXml.contains('\n'));
    EXPECT_TRUE(signedXml.contains("<Reference URI=\"#ID35261122233300018155001000000001000000010\">"));
    EXPECT_TRUE(signedXml.endsWith("</Signature></inutNFe>"));

    QString msg;
    EXPECT_TRUE(ssl.VerificarAssinatura(signedXml, msg, "infInut")) << msg.toStdString();
    EXPECT_FALSE(ssl.CertificadoLido()); // a check always leaves the certificate unloaded

    QByteArray out;
    EXPECT_EQ(xmlsecVerify(signedXml, &out), 0) << out.constData();

    // xmlsec1 signing the same template with the same key gives the same values.
    QByteArray plantilla = signedXml;
    // Empties the three elements that depend on the key and content, leaving a template with the
    // same SignedInfo structure for xmlsec1 to fill in.
    for (const char *tag : {"DigestValue", "SignatureValue", "X509Certificate"})
        plantilla.replace(QRegularExpression(QStringLiteral("<%1>[^<]*</%1>").arg(tag)).match(QString::fromUtf8(plantilla))
                              .captured(0).toUtf8(),
                          QStringLiteral("<%1></%1>").arg(tag).toUtf8());
    // Makes sure the emptying above really found its text before the template is used.
    ASSERT_TRUE(plantilla.contains("<SignatureValue></SignatureValue>"));
    const QString saida = tmp.path() + "/xmlsec-signed.xml";
    // The key file is followed by its certificate, separated by a comma, so xmlsec1 can fill the
    // emptied X509Certificate as well.
    ASSERT_EQ(TestCertificados::run("xmlsec1", {"--sign", "--privkey-pem",
                                                certs().chavePem("assinante") + "," + certs().certPem("assinante"),
                                                "--id-attr:Id", "infInut", "--output", saida,
                                                gravar("template.xml", plantilla)},
                                    &out),
              0)
        << out.constData();
    const QByteArray xmlsecSigned = certs().ler(saida);
    EXPECT_EQ(elemento(xmlsecSigned, "DigestValue"), elemento(signedXml, "DigestValue"));
    // Byte equality is a fair demand because this RSA signature scheme uses no random padding: the
    // same key over the same canonical SignedInfo gives the same value.
    EXPECT_EQ(elemento(xmlsecSigned, "SignatureValue"), elemento(signedXml, "SignatureValue"));
    // Guards the comparisons above, which would also pass if elemento() found nothing in either
    // document.
    EXPECT_FALSE(elemento(signedXml, "DigestValue").isEmpty());
    // 256 bytes is the signature length of a 2048-bit RSA key.
    EXPECT_EQ(QByteArray::fromBase64(elemento(signedXml, "SignatureValue").toLatin1()).size(), 256);

    // The signed message is valid against the official schema.
    EXPECT_TRUE(ssl.Validar(signedXml, kSchemas + "/inutNFe_v4.00.xsd", msg)) << msg.toStdString();
}

// The signed information takes every namespace in scope, prefixed ones declared further up included,
// and the xml:* attributes it inherits: xmlsec1 checks the signature of each document.
TEST_F(XmlSignTest, SignedInfoKeepsTheNamespacesAndXmlAttributesItInherits)
{
    // One prefix used inside the signed element, one inherited xml:lang, and one document whose
    // root and signed element are themselves prefixed. In the last, the names passed below carry
    // no prefix, so the elements have to be found by local name. Inclusive canonicalization puts
    // xmlns:ex into the SignedInfo even though nothing in the Signature uses it; leaving it out
    // would make xmlsec1 reject the signature.
    const QByteArray documentos[] = {
        "<doc xmlns=\"urn:a\" xmlns:ex=\"urn:ex\"><infInut Id=\"ID1\"><v ex:t=\"1\">1</v></infInut></doc>",
        "<doc xmlns=\"urn:a\" xmlns:ex=\"urn:ex\" xml:lang=\"pt\"><infInut Id=\"ID1\"><v>1</v></infInut></doc>",
        "<ex:doc xmlns:ex=\"urn:ex\" xmlns:b=\"urn:b\"><ex:infInut Id=\"ID1\"><b:v>1</b:v></ex:infInut></ex:doc>",
    };
    for (const QByteArray &xml : documentos) {
        const QByteArray assinado = ssl.Assinar(xml, "doc", "infInut");
        QString msg;
        EXPECT_TRUE(ssl.VerificarAssinatura(assinado, msg, "infInut")) << msg.toStdString() << "\n" << assinado.constData();
        QByteArray out;
        EXPECT_EQ(xmlsecVerify(assinado, &out), 0) << out.constData() << "\n" << assinado.constData();
    }
}

TEST_F(XmlSignTest, EachFailedCheckSaysWhichOne)
{
    const QByteArray signedXml = ssl.Assinar(kInut, "inutNFe", "infInut");
    // Changes a copy, so signedXml stays valid and one case does not affect another.
    auto trocar = [&](const QByteArray &de, const QByteArray &para) {
        QByteArray x = signedXml;
        x.replace(de, para);
        return x;
    };
    // Rebuilds the whole element from its current value to find it. This works because the signer
    // writes the values without line breaks; elemento() would have removed them and the search
    // text would no longer match.
    auto elementoTrocado = [&](const char *tag, const QByteArray &valor) {
        return trocar("<" + QByteArray(tag) + ">" + elemento(signedXml, tag).toLatin1() + "</" + tag + ">",
                      "<" + QByteArray(tag) + ">" + valor + "</" + tag + ">");
    };
    QByteArray assinaturaTrocada = signedXml;
    // Points at the sixth character of the value. Swapping one base64 letter for another keeps the
    // text decodable and its length unchanged, so the check gets as far as comparing the
    // signature. The A/B choice guarantees that the character really changes.
    const int p = assinaturaTrocada.indexOf("<SignatureValue>") + int(strlen("<SignatureValue>")) + 5;
    assinaturaTrocada[p] = assinaturaTrocada[p] == 'A' ? 'B' : 'A';

    // The first case changes the content and leaves SignedInfo intact, so only the digest of the
    // reference disagrees. The second leaves the content alone and spoils only the signature. An
    // empty certificate and an unreadable one share a message.
    const std::pair<QByteArray, QString> casos[] = {
        {trocar("Numeracao pulada", "Numeracao pulado"),
         "DigestValue não confere na referência \"#ID35261122233300018155001000000001000000010\". "
         "Conteúdo de \"infInut\" foi alterado"},
        {assinaturaTrocada,
         "SignatureValue não confere com o certificado da assinatura: SignedInfo alterado ou assinado com outra chave"},
        {elementoTrocado("SignatureValue", ""), "Assinatura sem SignatureValue"},
        {elementoTrocado("X509Certificate", ""), "Certificado X509 da assinatura ausente ou inválido"},
        {elementoTrocado("X509Certificate", "QUJD"), "Certificado X509 da assinatura ausente ou inválido"},
    };
    for (const auto &[xml, esperado] : casos) {
        SCOPED_TRACE(esperado.toStdString());
        // A replacement that found nothing would leave a correctly signed document, and the case
        // would no longer test its message.
        ASSERT_NE(xml, signedXml);
        QString msg;
        EXPECT_FALSE(ssl.VerificarAssinatura(xml, msg, "infInut"));
        EXPECT_EQ(msg, esperado);
        EXPECT_NE(xmlsecVerify(xml), 0);
        // The certificate is unloaded after a failed check too, not only after a successful one.
        EXPECT_FALSE(ssl.CertificadoLido());
    }
}

TEST_F(XmlSignTest, SigningAgainLeavesOneSignatureAsLastChild)
{
    const QByteArray once = ssl.Assinar(kInut, "inutNFe", "infInut");
    QString erro;
    ASSERT_TRUE(ssl.VerificarAssinatura(once, erro, "infInut")); // leaves the certificate unloaded
    // The certificate is loaded again here, as the check above dropped it. The earlier signature
    // has to be replaced, not kept beside the new one.
    const QByteArray twice = ssl.Assinar(once, "inutNFe", "infInut");
    // The space after the name matters: it counts the Signature tag with its xmlns attribute and
    // not SignatureValue or SignatureMethod.
    EXPECT_EQ(contar(twice, "<Signature "), 1);
    EXPECT_TRUE(twice.endsWith("</Signature></inutNFe>"));
    QString msg;
    EXPECT_TRUE(ssl.VerificarAssinatura(twice, msg, "infInut")) << msg.toStdString();
}

TEST_F(XmlSignTest, DeclarationIsKeptAndEmptyElementsKeepBothTags)
{
    QByteArray xml = kInut;
    // Both empty forms are put inside infInut, so they are part of the digested content. Canonical
    // XML writes an empty element with a start and an end tag, and the signed document is expected
    // in that same form.
    xml.replace("<xJust>", "<obs></obs><vazio/><xJust>");
    const QByteArray comDecl = ssl.Assinar("<?xml version=\"1.0\" encoding=\"utf-8\"?>" + xml, "inutNFe", "infInut");
    // The encoding name keeps its lower case and no line break slips in between the declaration
    // and the root.
    EXPECT_TRUE(comDecl.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?><inutNFe")) << comDecl.left(80).constData();
    EXPECT_TRUE(comDecl.contains("<obs></obs><vazio></vazio>"));
    QString msg;
    EXPECT_TRUE(ssl.VerificarAssinatura(comDecl, msg, "infInut")) << msg.toStdString();
}

TEST_F(XmlSignTest, HandlerBeforeSigningMayReplaceTheResult)
{
    int chamadas = 0;
    // The handler gets the document by reference. If it changes it, Assinar returns that text as
    // it stands, without signing it; otherwise signing goes on as usual.
    ssl.AntesDeAssinar = [&](QByteArray &xml, const QString &doc, const QString &inf, const QString &, const QString &,
                             const QString &) {
        ++chamadas;
        EXPECT_EQ(doc, "inutNFe");
        EXPECT_EQ(inf, "infInut");
        if (xml.contains("<serie>9</serie>"))
            xml = "<assinado-por-fora/>";
    };
    QByteArray outro = kInut;
    outro.replace("<serie>1</serie>", "<serie>9</serie>");
    EXPECT_EQ(ssl.Assinar(outro, "inutNFe", "infInut"), "<assinado-por-fora/>");
    // An unchanged copy lets the signer run.
    const QByteArray signedXml = ssl.Assinar(kInut, "inutNFe", "infInut");
    EXPECT_TRUE(signedXml.contains("<SignatureValue>"));
    // The handler ran for both documents, also for the one it left alone.
    EXPECT_EQ(chamadas, 2);
}

TEST_F(XmlSignTest, DocumentWithoutIdIsSignedWholeWithAnEmptyUri)
{
    const QByteArray xml = "<evento xmlns=\"urn:teste\"><dados><valor>1</valor></dados></evento>";
    // With no Id on dados there is nothing to point at, so the reference has an empty URI, which
    // in XML signatures means the whole document. The signature then sits inside what it covers
    // and must be left out of the digest.
    const QByteArray signedXml = ssl.Assinar(xml, "evento", "dados");
    EXPECT_TRUE(signedXml.contains("<Reference URI=\"\">"));
    QString msg;
    EXPECT_TRUE(ssl.VerificarAssinatura(signedXml, msg, "dados")) << msg.toStdString();
    QByteArray out;
    // Called directly and not through xmlsecVerify(), since there is no Id attribute to declare
    // here.
    EXPECT_EQ(TestCertificados::run("xmlsec1", {"--verify", "--trusted-pem", certs().caPem(),
                                                gravar("whole.xml", signedXml)},
                                    &out),
              0)
        << out.constData();
    // Shows that the digest behind the empty URI really covers the content.
    QByteArray alterado = signedXml;
    alterado.replace("<valor>1</valor>", "<valor>2</valor>");
    EXPECT_FALSE(ssl.VerificarAssinatura(alterado, msg, "dados"));
}

TEST_F(XmlSignTest, Sha256SignatureVerifiesWithXmlsec1)
{
    // Must be set before signing; the default used by the other tests is SHA-1.
    ssl.SSLDgst = TSSLDgst::dgstSHA256;
    const QByteArray signedXml = ssl.Assinar(kInut, "inutNFe", "infInut");
    EXPECT_TRUE(signedXml.contains("xmldsig-more#rsa-sha256"));
    QString msg;
    EXPECT_TRUE(ssl.VerificarAssinatura(signedXml, msg, "infInut")) << msg.toStdString();
    QByteArray out;
    EXPECT_EQ(xmlsecVerify(signedXml, &out), 0) << out.constData();
}

TEST_F(XmlSignTest, ReferenceMustPointAtTheCheckedElement)
{
    QByteArray signedXml = ssl.Assinar(kInut, "inutNFe", "infInut");
    // The search text includes the attribute name, so only the reference changes and the Id of
    // infInut stays as it was. The reference now names an element that does not exist. SignedInfo
    // has changed as well, so the test asks only for a refusal with some message, not a particular
    // one.
    signedXml.replace("Reference URI=\"#ID3526", "Reference URI=\"#ID9926");
    QString msg;
    EXPECT_FALSE(ssl.VerificarAssinatura(signedXml, msg, "infInut"));
    EXPECT_FALSE(msg.isEmpty());
}

TEST_F(XmlSignTest, SignatureWithoutNamespaceIsNotTakenForTheSignature)
{
    QByteArray xml = kInut;
    // This Signature inherits the default namespace of inutNFe, so it matches by name but is not
    // an XML signature element.
    xml.replace("</inutNFe>", "<Signature><SignedInfo/></Signature></inutNFe>");
    QString msg;
    EXPECT_FALSE(ssl.VerificarAssinatura(xml, msg, "infInut"));
    EXPECT_EQ(msg, QStringLiteral("Erro: Falha ao localizar o nó de Assinatura"));
    // Signing keeps the foreign element and adds the real signature after it.
    const QByteArray signedXml = ssl.Assinar(xml, "inutNFe", "infInut");
    EXPECT_TRUE(signedXml.contains("<Signature><SignedInfo></SignedInfo></Signature><Signature xmlns="));
}

TEST_F(XmlSignTest, SchemaValidationMessages)
{
    const QString schema = kSchemas + "/consStatServ_v4.00.xsd";
    const QByteArray valido = "<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
                              "<tpAmb>2</tpAmb><cUF>35</cUF><xServ>STATUS</xServ></consStatServ>";
    QString msg;
    EXPECT_TRUE(ssl.Validar(valido, schema, msg)) << msg.toStdString();
    EXPECT_TRUE(msg.isEmpty());

    QByteArray invalido = valido;
    invalido.replace("<cUF>35</cUF>", "<cUF>99</cUF>");
    EXPECT_FALSE(ssl.Validar(invalido, schema, msg));
    // A validation error starts with a numeric code and names the offending field, here cUF.
    EXPECT_TRUE(QRegularExpression("^\\d+ - .*cUF").match(msg).hasMatch()) << msg.toStdString();

    // Text that does not parse fails before the schema is applied and gets its own message prefix,
    // so callers can tell broken XML from invalid content.
    EXPECT_FALSE(ssl.Validar("<consStatServ", schema, msg));
    EXPECT_TRUE(msg.startsWith(QStringLiteral("Erro: Falha ao interpretar o XML \"xmlParseDoc\" --> ")))
        << msg.toStdString();

    // Well-formed XML that is not a schema: the failure belongs to the schema and must not be
    // reported as a fault of the document.
    const QString naoSchema = gravar("nao-schema.xsd", "<html><body>nada</body></html>");
    EXPECT_FALSE(ssl.Validar(valido, naoSchema, msg));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Erro: Schema inválido --> \\d+ - .+")).match(msg).hasMatch())
        << msg.toStdString();

    // A missing schema argument or file raises an exception, while a bad document or schema
    // returns false with a message. ADD_FAILURE is reached only when nothing was thrown.
    try {
        ssl.Validar(valido, "", msg);
        ADD_FAILURE();
    } catch (const EDAZuDFeException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Arquivo de Schema não especificado"));
    }
    try {
        ssl.Validar(valido, "/nao/existe.xsd", msg);
        ADD_FAILURE();
    } catch (const EDAZuDFeException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Arquivo \r\n/nao/existe.xsd\r\nNão encontrado"));
    }
}

TEST_F(XmlSignTest, SchemaIsParsedOncePerFileAndAgainWhenTheFileChanges)
{
    // The main file only includes parte.xsd, found next to it. That allows the included file to
    // change while the file passed to Validar stays untouched.
    const QByteArray principal = "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
                                 "<xs:include schemaLocation=\"parte.xsd\"/></xs:schema>";
    gravar("parte.xsd", "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
                        "<xs:element name=\"a\" type=\"xs:int\"/></xs:schema>");
    const QString schema = gravar("principal.xsd", principal);
    QString msg;
    EXPECT_TRUE(ssl.Validar("<a>1</a>", schema, msg)) << msg.toStdString();
    // The element is an xs:int at this point, so "x" is refused; the last step depends on that.
    EXPECT_FALSE(ssl.Validar("<a>x</a>", schema, msg));

    // The parsed set is kept: a broken included file is not read again while the file named is unchanged.
    gravar("parte.xsd", "<html/>");
    EXPECT_TRUE(ssl.Validar("<a>1</a>", schema, msg)) << msg.toStdString();

    // The file named changed on disk: the set is parsed again.
    QFile f(schema);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // Only the modification time moves, the content stays the same. A full minute ahead makes the
    // change visible even where file times are coarse. The file has to be open for setFileTime to
    // work.
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    f.close();
    EXPECT_FALSE(ssl.Validar("<a>1</a>", schema, msg));
    EXPECT_TRUE(msg.startsWith(QStringLiteral("Erro: Schema inválido"))) << msg.toStdString();
    // A schema that failed is not kept either: mended, it validates again.
    gravar("parte.xsd", "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
                        "<xs:element name=\"a\" type=\"xs:string\"/></xs:schema>");
    // The main file has kept the time it had when parsing failed, so success here shows that the
    // failure was not remembered. Accepting "x" also shows that the earlier xs:int set is gone.
    EXPECT_TRUE(ssl.Validar("<a>x</a>", schema, msg)) << msg.toStdString();
}

TEST_F(XmlSignTest, ThreadsValidateAtOnceAgainstTheSharedSchema)
{
    const QString schema = kSchemas + "/consStatServ_v4.00.xsd";
    const QByteArray valido = "<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
                              "<tpAmb>2</tpAmb><cUF>35</cUF><xServ>STATUS</xServ></consStatServ>";
    QByteArray invalido = valido;
    invalido.replace("<cUF>35</cUF>", "<cUF>99</cUF>");
    QString msg;
    ASSERT_TRUE(ssl.Validar(valido, schema, msg)) << msg.toStdString(); // library set up on this thread
    // Threads add up wrong answers here and the test asserts once after they end. It is atomic
    // because several may add at the same time.
    std::atomic<int> erradas{0};
    std::vector<std::thread> threads;
    // Eight threads with 40 rounds make 320 validations. t is captured by value because the loop
    // goes on changing it; the other locals are captured by reference and outlive the threads
    // thanks to the join below.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            TDFeSSL proprio;
            proprio.SetSSLLib(TSSLLib::libOpenSSL);
            for (int i = 0; i < 40; ++i) {
                QString m;
                // Offsetting by the thread number mixes the two kinds: in round 0, thread 0
                // validates the good document while thread 1 validates the bad one.
                const bool deveValer = (i + t) % 2 == 0;
                // The message is checked as well as the result, so an error text lost or swapped
                // between threads counts as wrong.
                if (proprio.Validar(deveValer ? valido : invalido, schema, m) != deveValer
                    || (!deveValer && !m.contains(QStringLiteral("cUF"))))
                    ++erradas;
            }
        });
    // Joining must come before the count is read and before the captured locals go away;
    // destroying a thread that is still joinable would end the program.
    for (auto &th : threads)
        th.join();
    EXPECT_EQ(erradas.load(), 0);
}

TEST_F(XmlSignTest, ExternalEntitiesAreNeverLoaded)
{
    const QString segredo = gravar("segredo.txt", "CONTEUDO-SECRETO");
    // The entity points at a real, readable file in the temporary folder, so its text would appear
    // if the parser ever followed the reference.
    const QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><!DOCTYPE consStatServ [<!ENTITY e SYSTEM \"file://" +
                           segredo.toUtf8() +
                           "\">]><consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
                           "<tpAmb>2</tpAmb><cUF>35</cUF><xServ>&e;</xServ></consStatServ>";
    QString msg;
    EXPECT_FALSE(ssl.Validar(xml, kSchemas + "/consStatServ_v4.00.xsd", msg));
    EXPECT_FALSE(msg.contains("CONTEUDO-SECRETO"));

    // The document layer refuses any DOCTYPE: the authority accepts none.
    TDAZuXmlDocument doc;
    try {
        doc.LoadFromXml(xml);
        ADD_FAILURE() << "documento com DOCTYPE aceito";
    } catch (const EDAZuXmlException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("XML com declaração DOCTYPE não é aceito"));
    }

    // Signing either refuses the unexpanded entity or keeps it unexpanded.
    try {
        // No single outcome is required, only that the file's text shows up in neither the
        // document nor the error.
        EXPECT_FALSE(ssl.Assinar(xml, "consStatServ", "consStatServ").contains("CONTEUDO-SECRETO"));
    } catch (const EDAZuDFeException &e) {
        EXPECT_FALSE(e.message().contains("CONTEUDO-SECRETO"));
    }
}

// Does not use the fixture: reading the algorithm name needs no certificate.
TEST(XmlSignAlgorithms, DigestNamedBySignatureMethod)
{
    TDFeSSL ssl;
    TDFeSSLXmlSignClass &s = ssl.SSLXmlSignClass();
    auto sm = [](const char *alg) -> QByteArray {
        return QByteArray("<Signature><SignedInfo><SignatureMethod Algorithm=\"") + alg + "\" /></SignedInfo></Signature>";
    };
    EXPECT_EQ(s.GetSignDigestAlgorithm(sm("http://www.w3.org/2000/09/xmldsig#rsa-sha1")), TSSLDgst::dgstSHA1);
    EXPECT_EQ(s.GetSignDigestAlgorithm(sm("http://www.w3.org/2001/04/xmldsig-more#rsa-sha256")), TSSLDgst::dgstSHA256);
    // The name is matched without regard to case.
    EXPECT_EQ(s.GetSignDigestAlgorithm(sm("http://www.w3.org/2001/04/xmldsig-more#RSA-SHA512")), TSSLDgst::dgstSHA512);
    try {
        // The message quotes only the part after the "#", not the whole URI.
        s.GetSignDigestAlgorithm(sm("http://www.w3.org/2000/09/xmldsig#dsa-sha1"));
        ADD_FAILURE();
    } catch (const EDAZuDFeException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Digest Algorithm, \"dsa-sha1\" não suportado"));
    }
    try {
        // With no SignatureMethod at all, the message differs from the one for an unsupported
        // algorithm.
        s.GetSignDigestAlgorithm("<Signature/>");
        ADD_FAILURE();
    } catch (const EDAZuDFeException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Não foi possível recuperar o \"Digest Algorithm\" do XML"));
    }
}

// Every library call on the way to a signed document is checked: a failure in any of them raises
// the module's error and never hands back an empty or half-made "signed" document.
TEST_F(XmlSignTest, AFailedLibraryCallRaisesInsteadOfReturningADocument)
{
    struct Caso {
        const char *chamada;
        const char *mensagem; // start of the error
        // Also decides which documents are tried: true runs the case with and without the XML
        // comment, false only with it.
        bool filaOpenSSL;     // OpenSSL's queue text follows
    };
    // A comment sends the document through the tree, where every libxml2 call is made; the
    // digest and signature calls are made for both.
    QByteArray comArvore = kInut;
    // The comment goes inside infInut, right before tpAmb.
    comArvore.replace("<tpAmb>", "<!-- nota --><tpAmb>");
    const Caso casos[] = {
        {"xmlSaveToBuffer", "Erro: Falha ao gravar o XML assinado \"xmlSaveToBuffer\"", false},
        {"xmlSaveDoc", "Erro: Falha ao gravar o XML assinado \"xmlSaveDoc\"", false},
        {"xmlSaveClose", "Erro: Falha ao gravar o XML assinado \"xmlSaveClose\"", false},
        {"xmlBufferCreate", "Erro: Falha ao criar memória do XML", false},
        {"xmlNodeSetContent", "Erro: Falha ao preencher o nó DigestValue", false},
        {"xmlDocCopyNode", "Erro: Falha ao copiar o nó de Assinatura", false},
        {"xmlC14NExecute", "Erro ao aplicar transformação C14N", false},
        {"EVP_DigestInit_ex", "Erro ao carregar Digest: sha1\r\n", true},
        {"EVP_DigestUpdate", "Erro ao calcular Digest: sha1\r\n", true},
        {"EVP_DigestFinal_ex", "Erro ao calcular Digest: sha1\r\n", true},
        {"EVP_PKEY_sign", "Erro ao assinar\r\n", true},
    };
    // Loaded before a failure is switched on, so the errors below come from signing and not from
    // reading the PFX. No check runs inside the loop, so the certificate is not unloaded along the
    // way.
    ssl.CarregarCertificado();
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.chamada);
        // The libxml2 cases skip the plain kInut, as not all those calls are made for it and the
        // injected failure might never happen.
        for (const QByteArray &xml : c.filaOpenSSL ? QList<QByteArray>{kInut, comArvore} : QList<QByteArray>{comArvore}) {
            QByteArray assinado;
            QString erro;
            {
                // The block ends the injected failure before the expectations run and before the
                // next document is signed.
                const FalhaInjetadaNoEscopo falha(c.chamada);
                try {
                    assinado = ssl.Assinar(xml, "inutNFe", "infInut");
                } catch (const EDAZuDFeException &e) {
                    erro = e.message();
                }
            }
            // Stays empty because the exception left Assinar before the assignment; a returned
            // document would be caught here even if an error were also recorded.
            EXPECT_TRUE(assinado.isEmpty());
            EXPECT_TRUE(erro.startsWith(QString::fromUtf8(c.mensagem))) << erro.toStdString();
            if (c.filaOpenSSL) {
                // Shows that the text from the OpenSSL queue reached the message and that it came
                // from the call named by this case, for example "falha injetada em EVP_PKEY_sign"
                // after "Erro ao assinar".
                EXPECT_TRUE(erro.contains(QStringLiteral("falha injetada em ") + c.chamada)) << erro.toStdString();
            }
        }
    }
    // With nothing failing the same signer still signs.
    QString msg;
    // Also shows that the injected failures left no lasting damage in the signer.
    EXPECT_TRUE(ssl.VerificarAssinatura(ssl.Assinar(kInut, "inutNFe", "infInut"), msg, "infInut")) << msg.toStdString();
}

// A check whose digest cannot be computed reports the failure, never a valid signature.
TEST_F(XmlSignTest, AFailedDigestDuringTheCheckIsReportedNotValid)
{
    // Signed before any failure is injected, so the document is valid and a refusal below can come
    // only from the failing call.
    const QByteArray assinado = ssl.Assinar(kInut, "inutNFe", "infInut");
    // The first two break the digest computation, the last the verification of the signature
    // value.
    for (const char *chamada : {"EVP_DigestUpdate", "EVP_DigestFinal_ex", "EVP_VerifyFinal"}) {
        SCOPED_TRACE(chamada);
        const FalhaInjetadaNoEscopo falha(chamada);
        QString msg;
        EXPECT_FALSE(ssl.VerificarAssinatura(assinado, msg, "infInut"));
        // The message must name the failed call. A plain mismatch message would wrongly tell the
        // user that the document had been altered.
        EXPECT_TRUE(msg.contains(QStringLiteral("falha injetada em ") + chamada)) << msg.toStdString();
    }
}
