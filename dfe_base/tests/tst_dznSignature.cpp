/*
 * Checks the XML signature element that TSignature writes: the values set on the object go through
 * GerarXML, and the result is read from Gerador.ArquivoFormatoXML. Some tests compare that text
 * exactly, on one line and indented, while others validate it with libxml2 against the signature
 * schema. GerarXML must run before the output or alerts are read. No signature is computed or
 * verified here; only the form of the element is tested.
 */
#include "dfe_base/DAZuDFeSSL.h"
#include "dfe_base/DAZuDFeUtil.h"
#include "dfe_base/dznSignature.h"
#include "testsupport/EnumeracoesXsd.h"
#include "testsupport/ImprimeQt.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

using namespace dfe;

namespace {
// The reference is a fragment: a number sign followed by the Id of the signed element.
const QString kUri = QStringLiteral("#NFe35250311222333000181550010000001231123456780");
}

// Empty values raise no alert, and their elements are still written as an opening and closing
// pair, not left out or shortened.
TEST(Assinatura, ElementoVazioEmUmaLinha)
{
    TSignature s;
    s.URI = kUri;
    EXPECT_TRUE(s.GerarXML());
    EXPECT_EQ(s.Gerador.ArquivoFormatoXML,
              QStringLiteral("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
                             "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
                             "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/>"
                             "<Reference URI=\"") + kUri + QStringLiteral("\"><Transforms>"
                             "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
                             "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
                             "</Transforms><DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/>"
                             "<DigestValue></DigestValue></Reference></SignedInfo><SignatureValue></SignatureValue>"
                             "<KeyInfo><X509Data><X509Certificate></X509Certificate></X509Data></KeyInfo></Signature>"));
}

TEST(Assinatura, ValoresIdentacaoEAlertaDeCertificadoLongo)
{
    TSignature s;
    s.URI = kUri;
    s.DigestValue = QStringLiteral("ab+/=");
    s.SignatureValue = QStringLiteral("c&d");
    // At 1200 characters the certificate passes the allowed size. That makes GerarXML return false
    // and adds one alert, yet the value is still written in full, as the expected text below
    // shows.
    s.X509Certificate = QString(1200, QLatin1Char('M'));
    s.Gerador.Opcoes.IdentarXML = true;
    EXPECT_FALSE(s.GerarXML());
    ASSERT_EQ(s.Gerador.ListaDeAlertas.size(), 1);
    EXPECT_TRUE(s.Gerador.ListaDeAlertas[0].contains(QStringLiteral("ID:XS21/X509Certificate(X509 Certificate) - Tamanho maior que o máximo permitido [")));
    // The comparison is exact: three spaces per level, CR LF after each line including the last,
    // and twelve spaces before DigestValue.
    EXPECT_EQ(s.Gerador.ArquivoFormatoXML,
              QStringLiteral("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">\r\n"
                             "   <SignedInfo>\r\n"
                             "      <CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>\r\n"
                             "      <SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/>\r\n"
                             "      <Reference URI=\"") + kUri + QStringLiteral("\">\r\n"
                             "         <Transforms>\r\n"
                             "            <Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>\r\n"
                             "            <Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>\r\n"
                             "         </Transforms>\r\n"
                             "         <DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/>\r\n"
                             "            <DigestValue>ab+/=</DigestValue>\r\n"
                             "      </Reference>\r\n"
                             "   </SignedInfo>\r\n"
                             "   <SignatureValue>c&d</SignatureValue>\r\n"
                             "   <KeyInfo>\r\n"
                             "      <X509Data>\r\n"
                             "         <X509Certificate>") + QString(1200, QLatin1Char('M')) + QStringLiteral("</X509Certificate>\r\n"
                             "      </X509Data>\r\n"
                             "   </KeyInfo>\r\n"
                             "</Signature>\r\n"));
    // The indentation level must be back at zero after writing, or the next element would start
    // away from the margin.
    EXPECT_EQ(s.Gerador.Opcoes.NivelIdentacao, 0);

    // Written again after the values are cleared: the same element, no alert left over.
    s.Clear();
    s.Gerador.Opcoes.IdentarXML = false;
    EXPECT_TRUE(s.GerarXML());
    // A cleared URI still produces the attribute, with an empty value.
    EXPECT_TRUE(s.Gerador.ArquivoFormatoXML.contains(QStringLiteral("<Reference URI=\"\">")));
}

TEST(Assinatura, AssignCopiaOsQuatroValores)
{
    TSignature a, b;
    a.URI = QStringLiteral("#x");
    a.DigestValue = QStringLiteral("d");
    a.SignatureValue = QStringLiteral("s");
    a.X509Certificate = QStringLiteral("c");
    // Each generator gets its own text beforehand so the test can tell that Assign copies the four
    // values and leaves the target's output alone.
    a.Gerador.ArquivoFormatoXML = QStringLiteral("antigo");
    b.Gerador.ArquivoFormatoXML = QStringLiteral("meu");
    b.Assign(a);
    EXPECT_EQ(b.URI, QStringLiteral("#x"));
    EXPECT_EQ(b.DigestValue, QStringLiteral("d"));
    EXPECT_EQ(b.SignatureValue, QStringLiteral("s"));
    EXPECT_EQ(b.X509Certificate, QStringLiteral("c"));
    EXPECT_EQ(b.Gerador.ArquivoFormatoXML, QStringLiteral("meu"));
    b.Clear();
    EXPECT_TRUE(b.URI.isEmpty() && b.DigestValue.isEmpty() && b.SignatureValue.isEmpty() && b.X509Certificate.isEmpty());
}

// ---- The element against the official signature schema ------------------------------------------

namespace {
// True when the text is valid against the signature schema of the NF-e package.
bool validaNoSchemaDeAssinatura(const QByteArray &xml)
{
    // The path is kept in a named variable so that the pointer given to libxml2 stays valid while
    // the schema is loaded.
    const QByteArray caminho = (testxsd::pastaSchemas() + QStringLiteral("/xmldsig-core-schema_v1.01.xsd")).toLocal8Bit();
    xmlSchemaParserCtxtPtr pc = xmlSchemaNewParserCtxt(caminho.constData());
    // Each step runs only if the one before it gave a result, so a schema that cannot be loaded
    // ends as false and not as a crash.
    xmlSchemaPtr schema = pc ? xmlSchemaParse(pc) : nullptr;
    xmlSchemaValidCtxtPtr vc = schema ? xmlSchemaNewValidCtxt(schema) : nullptr;
    // XML_PARSE_NONET keeps the parser from fetching anything over the network.
    xmlDocPtr doc = xmlReadMemory(xml.constData(), int(xml.size()), "sig.xml", nullptr, XML_PARSE_NONET);
    // The empty handler silences validation messages, since one caller expects a failure and needs
    // only the result.
    if (vc)
        xmlSchemaSetValidStructuredErrors(vc, [](void *, xmlErrorPtr) {}, nullptr);
    // xmlSchemaValidateDoc returns 0 for a valid document, a positive code for an invalid one and
    // a negative one for an internal error, so only 0 counts as success.
    const bool ok = vc && doc && xmlSchemaValidateDoc(vc, doc) == 0;
    if (doc)
        xmlFreeDoc(doc);
    // The validation context refers to the schema, so it is released before the schema is.
    if (vc)
        xmlSchemaFreeValidCtxt(vc);
    if (schema)
        xmlSchemaFree(schema);
    if (pc)
        xmlSchemaFreeParserCtxt(pc);
    return ok;
}
} // namespace

TEST(Assinatura, ElementoValidoNoSchemaOficial)
{
    TSignature s;
    s.URI = kUri;
    // The schema types these contents as base64, so the values need a proper base64 form, but it
    // does not check what they decode to.
    s.DigestValue = QStringLiteral("qZk+NkcGgWq6PiVxeFDCbJzQ2J0=");
    s.SignatureValue = QStringLiteral("AAECAwQFBgcICQ==");
    s.X509Certificate = QStringLiteral("MIIBszCCAVmgAwIBAgIU");
    // Both layouts must pass, since blanks between child elements do not affect validity.
    for (bool identar : {false, true}) {
        SCOPED_TRACE(identar);
        s.Gerador.Opcoes.IdentarXML = identar;
        EXPECT_TRUE(s.GerarXML());
        EXPECT_TRUE(validaNoSchemaDeAssinatura(s.Gerador.ArquivoFormatoXML.toUtf8()));
    }
    // mid(1) drops the number sign, so SignatureElement receives the bare Id.
    EXPECT_TRUE(validaNoSchemaDeAssinatura(SignatureElement(kUri.mid(1), true, QString(), TSSLDgst::dgstSHA1).toUtf8()));
    // The check can fail: a signature without its reference is refused.
    QString semReferencia = s.Gerador.ArquivoFormatoXML;
    // Opening and closing tags are renamed together, which keeps the text well formed. The refusal
    // therefore comes from the schema and not from the parser.
    semReferencia.replace(QStringLiteral("Reference URI"), QStringLiteral("Referencia URI"))
        .replace(QStringLiteral("/Reference>"), QStringLiteral("/Referencia>"));
    EXPECT_FALSE(validaNoSchemaDeAssinatura(semReferencia.toUtf8()));
}
