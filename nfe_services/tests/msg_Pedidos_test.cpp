// Request messages of the status, protocol-query, receipt, register, voiding and CSC services:
// their text, and their validity against the official schemas (signed where the service signs).
#include "msg_Apoio.h"

#include "nfe_services/DAZuNFeAdmCSC.h"
#include "nfe_services/dznConsCad.h"
#include "nfe_services/dznConsReciDFe.h"
#include "nfe_services/dznConsSitNFe.h"
#include "nfe_services/dznConsStatServ.h"
#include "nfe_services/dznInutNFe.h"
#include "nfe_services/dznServicosComum.h"

using namespace nfe;
using nfe_teste::Assinador;

namespace {

// Each test fills a request object by hand, generates its XML and compares the text with literal
// strings, so element order, padding and escaping are pinned exactly. Where a schema check
// follows, the text goes through one shared signer object, whose validator returns an empty string
// on success. The voiding request alone is also signed, then verified by the external xmlsec1
// program. Nothing is sent over a network. Generation comes before the checks on derived values,
// since for voiding it also rewrites a field of the request.
const QString kChave = QStringLiteral("35240511222333000181550010000000101123456781");

// Built on first use and kept until the program ends, so the test certificate is loaded once and
// only if some test needs it. The tests share its SSL settings and its temporary folder, where
// each xmlsec call overwrites the same file.
Assinador &assinador()
{
    static Assinador a;
    return a;
}

} // namespace

TEST(MsgPedidos, StatusComEsemCodigoDaUF)
{
    TConsStatServ c(QStringLiteral("4.00"), NFeNameSpaceAtributo, QString(), true);
    c.tpAmb = dfe::TdznTipoAmbiente::taProducao;
    c.cUF = 35;
    EXPECT_EQ(c.GerarXML(), QStringLiteral("<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
                                           "<tpAmb>1</tpAmb><cUF>35</cUF><xServ>STATUS</xServ></consStatServ>"));
    EXPECT_EQ(assinador().validar(c.GerarXML().toUtf8(), "consStatServ_v4.00.xsd"), "");

    // cUF still holds 35 here, so the missing tag comes from this switch and not from an empty
    // value.
    c.GerarcUF = false;
    c.tpAmb = dfe::TdznTipoAmbiente::taHomologacao;
    const QString semUF = c.GerarXML();
    EXPECT_FALSE(semUF.contains(QLatin1String("<cUF>")));
    EXPECT_TRUE(semUF.contains(QLatin1String("<tpAmb>2</tpAmb><xServ>STATUS</xServ>")));
    EXPECT_TRUE(c.ObterNomeArquivo().endsWith(QLatin1String("-ped-sta.xml")));
    // The part before the suffix varies, so only its length is pinned: 14 characters plus the 12
    // of "-ped-sta.xml".
    EXPECT_EQ(c.ObterNomeArquivo().size(), 14 + 12);
}

TEST(MsgPedidos, ConsultaDeProtocolo)
{
    TConsSitNFe c;
    c.tpAmb = dfe::TdznTipoAmbiente::taHomologacao;
    c.chNFe = kChave;
    c.Versao = QStringLiteral("4.00");
    EXPECT_EQ(c.GerarXML(), QStringLiteral("<consSitNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
                                           "<tpAmb>2</tpAmb><xServ>CONSULTAR</xServ><chNFe>") +
                                kChave + QStringLiteral("</chNFe></consSitNFe>"));
    EXPECT_EQ(assinador().validar(c.GerarXML().toUtf8(), "consSitNFe_v4.00.xsd"), "");
    // The same 44 digits as kChave, in groups of four. The file name must drop the spaces, so a
    // key pasted in its printed form gives the same name.
    c.chNFe = QStringLiteral("3524 0511 2223 3300 0181 5500 1000 0000 1011 2345 6781");
    EXPECT_EQ(c.ObterNomeArquivo(), kChave + QStringLiteral("-ped-sit.xml"));
}

// This GerarXML returns a success flag, unlike the requests that return the text itself; the XML
// is read from Gerador.ArquivoFormatoXML afterwards.
TEST(MsgPedidos, ConsultaDeReciboAlertaNumeroMalFormado)
{
    TConsReciDFe c(QStringLiteral("4.00"), NFeNameSpaceAtributo, QStringLiteral("NFe"));
    c.tpAmb = dfe::TdznTipoAmbiente::taHomologacao;
    // The outer spaces must disappear from both the nRec element and the file name.
    c.nRec = QStringLiteral(" 351000012345678 ");
    EXPECT_TRUE(c.GerarXML()) << c.Gerador.ListaDeAlertas.join('\n').toStdString();
    const QString xml = c.Gerador.ArquivoFormatoXML;
    EXPECT_TRUE(xml.startsWith(QLatin1String("<consReciNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">")));
    EXPECT_TRUE(xml.contains(QLatin1String("<tpAmb>2</tpAmb><nRec>351000012345678</nRec>")));
    EXPECT_EQ(assinador().validar(xml.toUtf8(), "consReciNFe_v4.00.xsd"), "");
    EXPECT_EQ(c.ObterNomeArquivo(), QStringLiteral("351000012345678-ped-rec.xml"));

    // One value is a digit short (14 instead of 15); the other has 15 characters but ends in a
    // letter. Both make GerarXML return false with an alert, yet the XML is still produced with
    // the bad number in it, so callers must check the result and not just look for text.
    for (const char *ruim : {"35100001234567", "35100001234567A"}) {
        c.nRec = QString::fromLatin1(ruim);
        EXPECT_FALSE(c.GerarXML()) << ruim;
        EXPECT_FALSE(c.Gerador.ListaDeAlertas.isEmpty()) << ruim;
        EXPECT_TRUE(c.Gerador.ArquivoFormatoXML.contains(QStringLiteral("<nRec>") + QString::fromLatin1(ruim)));
    }
}

// When several documents are filled in, IE wins over CNPJ and CNPJ wins over CPF. The first two
// cases set two at once to prove that order. The expected ending starts at UF and runs to the
// closing tag, so a second document after the chosen one would fail.
TEST(MsgPedidos, CadastroEnviaUmSoDocumento)
{
    struct Caso {
        const char *ie, *cnpj, *cpf, *esperado;
    } casos[] = {
        {"110042490114", "11222333000181", "", "<UF>SP</UF><IE>110042490114</IE></infCons>"},
        {"", "11222333000181", "12345678909", "<UF>SP</UF><CNPJ>11222333000181</CNPJ></infCons>"},
        {"", "", "12345678909", "<UF>SP</UF><CPF>12345678909</CPF></infCons>"},
    };
    for (const Caso &k : casos) {
        TConsCad c;
        c.UF = QStringLiteral("SP");
        c.IE = QString::fromLatin1(k.ie);
        c.CNPJ = QString::fromLatin1(k.cnpj);
        c.CPF = QString::fromLatin1(k.cpf);
        c.Versao = QStringLiteral("2.00");
        const QString xml = c.GerarXML();
        EXPECT_TRUE(xml.startsWith(QLatin1String("<ConsCad xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"2.00\">"
                                                 "<infCons><xServ>CONS-CAD</xServ>")));
        EXPECT_TRUE(xml.endsWith(QString::fromLatin1(k.esperado) + QStringLiteral("</ConsCad>"))) << xml.toStdString();
        EXPECT_EQ(assinador().validar(xml.toUtf8(), "consCad_v2.00.xsd"), "") << k.esperado;
    }
}

TEST(MsgPedidos, InutilizacaoAssinadaValidaEVerificaComXmlsec)
{
    TinutNFe i;
    i.tpAmb = dfe::TdznTipoAmbiente::taHomologacao;
    i.cUF = 35;
    // A four-digit year is accepted, but generation reduces it to two digits in the object itself:
    // ano reads 24 afterwards.
    i.ano = 2024;
    i.CNPJ = QStringLiteral("11.222.333/0001-81");
    i.modelo = 65;
    i.serie = 1;
    i.nNFIni = 10;
    i.nNFFin = 20;
    i.xJust = QStringLiteral("Falha no sistema & numeracao <pulada>");
    i.Versao = QStringLiteral("4.00");
    const QString xml = i.GerarXML();
    // The identifier joins fixed-width fields: 35, 24, 11222333000181, 65, 001, 000000010 and
    // 000000020. Series and numbers are zero-padded here but written plain in their own elements,
    // and the file name is this value without the "ID" prefix.
    EXPECT_EQ(i.IDInutilizacao, QStringLiteral("ID35241122233300018165001000000010000000020"));
    EXPECT_EQ(i.ano, 24);
    EXPECT_TRUE(xml.contains(QLatin1String("<ano>24</ano><CNPJ>11222333000181</CNPJ><mod>65</mod><serie>1</serie>"
                                           "<nNFIni>10</nNFIni><nNFFin>20</nNFFin>")));
    EXPECT_TRUE(xml.contains(QLatin1String("<xJust>Falha no sistema &amp; numeracao &lt;pulada&gt;</xJust>")));
    EXPECT_EQ(i.ObterNomeArquivo(), QStringLiteral("35241122233300018165001000000010000000020-ped-inu.xml"));

    const QByteArray assinado = assinador().assinar(xml, QStringLiteral("inutNFe"), QStringLiteral("infInut"));
    // Stops the test here, because validating or verifying an empty text would only add misleading
    // failures.
    ASSERT_FALSE(assinado.isEmpty());
    EXPECT_EQ(assinador().validar(assinado, "inutNFe_v4.00.xsd"), "") << assinado.constData();
    QByteArray saida;
    // infInut is named so that xmlsec1 treats its Id attribute as an XML ID; without that the
    // signature's reference could not be resolved. Zero means verified, and -1 means the program
    // timed out or crashed.
    EXPECT_EQ(assinador().xmlsec(assinado, QStringLiteral("infInut"), &saida), 0) << saida.constData();
}

// The same 11-digit number is handled by state. For 51 it goes out in a CPF element and is padded
// to 14 digits in the identifier (00012345678909); for 35 it stays in the CNPJ element and enters
// the identifier unpadded, making that three digits shorter.
TEST(MsgPedidos, InutilizacaoComCPF)
{
    struct Caso {
        int cUF;
        const char *id, *tag;
    } casos[] = {
        {51, "ID51240001234567890955001000000001000000001", "<CPF>12345678909</CPF>"},
        {35, "ID35241234567890955001000000001000000001", "<CNPJ>12345678909</CNPJ>"},
    };
    for (const Caso &k : casos) {
        TinutNFe i;
        i.cUF = k.cUF;
        i.ano = 24;
        i.CNPJ = QStringLiteral("123.456.789-09");
        i.modelo = 55;
        i.serie = 1;
        i.nNFIni = 1;
        i.nNFFin = 1;
        i.xJust = QStringLiteral("Numeracao pulada por engano");
        i.Versao = QStringLiteral("4.00");
        const QString xml = i.GerarXML();
        EXPECT_EQ(i.IDInutilizacao, QString::fromLatin1(k.id));
        EXPECT_TRUE(xml.contains(QLatin1String(k.tag))) << xml.toStdString();
    }
}

TEST(MsgPedidos, AdministracaoDoCSC)
{
    TAdmCSCNFCe a;
    a.Versao = QStringLiteral("1.00");
    a.tpAmb = dfe::TdznTipoAmbiente::taHomologacao;
    a.raizCNPJ = QStringLiteral("11222333");
    a.idCsc = 1;
    a.codigoCsc = QStringLiteral("SEGREDO-0123456789");
    // idCsc and codigoCsc are filled in throughout, so this proves that querying and requesting a
    // new code leave them out even when the object holds them.
    for (TdznIndOperacao op : {TdznIndOperacao::ioConsultaCSC, TdznIndOperacao::ioNovoCSC}) {
        a.indOP = op;
        const QString xml = a.GerarXML();
        EXPECT_FALSE(xml.contains(QLatin1String("dadosCsc")));
        EXPECT_FALSE(xml.contains(a.codigoCsc));
    }
    a.indOP = TdznIndOperacao::ioConsultaCSC;
    EXPECT_EQ(a.GerarXML(), QStringLiteral("<admCscNFCe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\">"
                                           "<tpAmb>2</tpAmb><indOp>1</indOp><raizCNPJ>11222333</raizCNPJ></admCscNFCe>"));

    // Revoking is the operation that must identify the code, so dadosCsc appears, with idCsc 1
    // padded to 000001.
    a.indOP = TdznIndOperacao::ioRevogaCSC;
    EXPECT_TRUE(a.GerarXML().endsWith(QLatin1String("<indOp>3</indOp><raizCNPJ>11222333</raizCNPJ><dadosCsc>"
                                                    "<idCsc>000001</idCsc><codigoCsc>SEGREDO-0123456789</codigoCsc>"
                                                    "</dadosCsc></admCscNFCe>")));
    // The form kept in files carries no secret.
    const QString mascarado = a.GerarXMLMascarado();
    EXPECT_FALSE(mascarado.contains(QLatin1String("SEGREDO")));
    EXPECT_TRUE(mascarado.contains(QLatin1String("<codigoCsc>******************</codigoCsc>")));
    // The free function applied to the full text must match the method's result, so either route
    // can be used before storing. The operation is still revocation here; otherwise there would be
    // no code to mask.
    EXPECT_EQ(MascararCSC(a.GerarXML()), mascarado);
    EXPECT_TRUE(a.ObterNomeArquivo().endsWith(QLatin1String("-ped-csc.xml")));

    // Markup characters in a field must come out escaped, so a value cannot add elements to the
    // request.
    a.raizCNPJ = QStringLiteral("1122<x/>");
    EXPECT_TRUE(a.GerarXML().contains(QLatin1String("<raizCNPJ>1122&lt;x/&gt;</raizCNPJ>")));
}
