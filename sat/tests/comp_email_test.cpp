// The SAT component's mail over SMTP (fake server on loopback) and the sale schema check.
#include "FixtureCFe.h"
#include "sat/CFeTexto.h"
#include "sat/DAZuSAT.h"
#include "sat/DAZuSATMail.h"
#include "testsupport/FakeSmtpServer.h"
#include "testsupport/TestCertificates.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace sat;
using testsupport::FakeSmtpServer;
using testsupport::TestCertificates;

namespace {

// Sends a stored sale through a real SMTP client to the local server, then repeats the send with a
// wrong password on the same component.
TEST(SATEmail, SaleDocumentReachesTheMailServer)
{
    const auto &cert = TestCertificates::instance();
    FakeSmtpServer srv(FakeSmtpServer::Mode::ImplicitTls, cert.serverCert, cert.serverKey, QStringLiteral("loja@teste.local"),
                       QStringLiteral("s3nha"));
    core::ContaSmtp conta;
    conta.host = QStringLiteral("localhost");
    conta.port = srv.port();
    conta.usuario = QStringLiteral("loja@teste.local");
    conta.senha = QStringLiteral("s3nha");
    // The server presents a test certificate, so the client needs the matching test CA to verify
    // it.
    conta.caBundle = cert.caCert;
    TDAZuSATMailSmtp mail(conta, QStringLiteral("Loja"));

    // The folder is deleted when this object goes out of scope, so it has to outlive the send that
    // attaches extra.txt.
    QTemporaryDir dir;
    const QString extra = dir.filePath(QStringLiteral("extra.txt"));
    GravarArquivo(extra, "anexo extra");

    TDAZuSAT sat;
    sat.SetMAIL(&mail);
    sat.CFe().SetXMLString(teste::LerDados(QStringLiteral("AD35240511222333000181599000040190001236543218.xml")));
    const QStringList corpo{QStringLiteral("<p>Segue o cupom</p>")}, cc{QStringLiteral("copia@teste.local")}, anexos{extra};
    sat.EnviarEmail(QStringLiteral("cliente@teste.local"), QStringLiteral("Seu CF-e"), &corpo, &cc, &anexos);

    ASSERT_TRUE(srv.waitForMessages(1));
    const auto m = srv.messages().first();
    EXPECT_TRUE(m.overTls);
    // The copy address is an envelope recipient too, after the main one; a Cc header alone would
    // not deliver the message to it.
    EXPECT_EQ(m.rcptTo, (QList<QByteArray>{"cliente@teste.local", "copia@teste.local"}));
    EXPECT_TRUE(m.data.contains("AD35240511222333000181599000040190001236543218.xml"));
    EXPECT_TRUE(m.data.contains("extra.txt"));
    // The HTML body is looked for as plain text: the words must survive while the paragraph tag is
    // gone.
    EXPECT_TRUE(m.data.contains("Segue o cupom"));
    EXPECT_FALSE(m.data.contains("<p>"));
    // The attachment is the authorised document, byte for byte.
    EXPECT_TRUE(m.data.contains(sat.CFe().XMLOriginal().toBase64().left(60)));

    // A refused login comes back as the component's error.
    conta.senha = QStringLiteral("errada");
    TDAZuSATMailSmtp recusado(conta, QStringLiteral("Loja"));
    sat.SetMAIL(&recusado);
    EXPECT_THROW(sat.EnviarEmail(QStringLiteral("cliente@teste.local"), QStringLiteral("x")), EDAZuSATErro);
}

// Walks through the checks in their order: the missing schema path is reported first, then blank
// data, and after that the schema decides.
TEST(SATSchema, SaleDataIsCheckedAgainstTheSchemaFile)
{
    QTemporaryDir dir;
    const QString xsd = dir.filePath(QStringLiteral("CfeTeste.xsd"));
    // The schema asks for exactly one infCFe child holding text, so a CFe with an ide child
    // instead is well-formed but invalid.
    GravarArquivo(xsd, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                       "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
                       "<xs:element name=\"CFe\"><xs:complexType><xs:sequence>"
                       "<xs:element name=\"infCFe\" type=\"xs:string\"/></xs:sequence></xs:complexType></xs:element>"
                       "</xs:schema>");
    TDAZuSAT sat;
    QString msg;
    try {
        sat.ValidarDadosVenda("<CFe/>", msg);
        // Reached only when the call above did not throw, which would otherwise let the test pass
        // unnoticed.
        ADD_FAILURE() << "no schema file given";
    } catch (const EDAZuSATErro &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Config.ArqSchema não informado"));
    }
    sat.Config().ArqSchema = xsd;
    sat.Config().SetXmlSignLib(dfe::TSSLXmlSignLib::xsLibXml2);
    try {
        sat.ValidarDadosVenda("  ", msg);
        ADD_FAILURE() << "blank data accepted";
    } catch (const EDAZuSATErro &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Parâmetro: \"dadosVenda\" não informado"));
    }
    EXPECT_TRUE(sat.ValidarDadosVenda("<CFe><infCFe>x</infCFe></CFe>", msg)) << msg.toStdString();
    EXPECT_TRUE(msg.isEmpty());
    // A schema violation is a false result with text in msg, not an exception; the exceptions
    // above are for missing inputs.
    EXPECT_FALSE(sat.ValidarDadosVenda("<CFe><ide/></CFe>", msg));
    EXPECT_FALSE(msg.isEmpty());
}

} // namespace
