// Readers of the authority replies (status, receipt, batch send, voiding, protocol query,
// register, CSC) over schema-valid fixtures, and the processed-document wrapper.
#include "msg_Apoio.h"

#include "dfe_base/EDAZuDFeException.h"
#include "nfe_services/DAZuDFeComumProc.h"
#include "nfe_services/DAZuDFeComumRetConsCad.h"
#include "nfe_services/DAZuNFeAdmCSC.h"
#include "nfe_services/DAZuNFeRetConsSit.h"
#include "nfe_services/dznConsReciDFe.h"
#include "nfe_services/dznConsStatServ.h"
#include "nfe_services/dznInutNFe.h"
#include "nfe_services/dznRetDistDFeInt.h"
#include "nfe_services/dznRetEnvEventoNFe.h"
#include "nfe_services/dznServicosComum.h"

#include <QTemporaryDir>
#include <functional>

using namespace nfe;
using nfe_teste::Assinador;
using nfe_teste::dadoTeste;

namespace {

// Both keys also occur in the fixture files: they are the first two entries of the processed
// receipt, and the first is the document of the authorised protocol query. Changing one here means
// changing those XML files as well.
const QString kChave1 = QStringLiteral("35240511222333000181550010000000101123456781");
const QString kChave2 = QStringLiteral("35240511222333000181550010000000111123456797");

// The object is built on the first call and shared by the tests that validate, sign or verify, so
// its setup runs once per test program rather than once per test.
Assinador &assinador()
{
    static Assinador a;
    return a;
}

// Year and month are fixed at May 2024, so only day and time are passed. No zone is given, which
// in Qt means local time: the expected values compare wall-clock readings and don't depend on the
// machine's zone. A date from another month has to be built directly, as the 2012 cancellation
// below does.
QDateTime dh(int d, int h, int m, int s)
{
    return QDateTime(QDate(2024, 5, d), QTime(h, m, s));
}

// An XML declaration is legal only at the very start of a document, so a reply has to lose its own
// before it is pasted inside a wrapper element; otherwise the combined text would not parse.
QString semDeclaracao(const QByteArray &xml)
{
    QString s = QString::fromUtf8(xml);
    // The cut falls just after the closing mark. In <?xml version="1.0"?><a/> that mark is at
    // index 19, so the text from index 21 on, <a/>, remains. Text that doesn't begin with a
    // declaration is returned whole.
    if (s.startsWith(QLatin1String("<?xml")))
        s = s.mid(s.indexOf(QLatin1String("?>")) + 2);
    return s;
}

} // namespace

// The expected values in the other tests are only as good as the fixtures, so each listed file is
// checked against its schema. An empty result from validar means valid; any other text is the
// complaint and appears in the failure output. The register reply without infCons and the CSC
// reply are read further down but are not in this table.
TEST(MsgRespostas, FixturesSaoValidasNosSchemasOficiais)
{
    struct {
        const char *arquivo, *xsd;
    } casos[] = {
        {"retConsStatServ.xml", "retConsStatServ_v4.00.xsd"},
        {"retConsStatServ-prefixo.xml", "retConsStatServ_v4.00.xsd"},
        {"retConsReciNFe-104.xml", "retConsReciNFe_v4.00.xsd"},
        {"retConsReciNFe-105.xml", "retConsReciNFe_v4.00.xsd"},
        {"retEnviNFe-103.xml", "retEnviNFe_v4.00.xsd"},
        {"retInutNFe.xml", "retInutNFe_v4.00.xsd"},
        {"retConsSitNFe-100.xml", "retConsSitNFe_v4.00.xsd"},
        {"retConsSitNFe-100-prefixo.xml", "retConsSitNFe_v4.00.xsd"},
        {"retConsSitNFe-217.xml", "retConsSitNFe_v4.00.xsd"},
        {"retConsCad.xml", "retConsCad_v2.00.xsd"},
        {"retEnvEvento.xml", "retEnvEvento_v1.00.xsd"},
        {"retEnvEvento-rejeitado.xml", "retEnvEvento_v1.00.xsd"},
        {"retEnvEvento-epec.xml", "retEnvEPEC_v1.00.xsd"},
    };
    // EXPECT rather than ASSERT keeps the loop going, so one run reports each file that fails,
    // with its name.
    for (const auto &c : casos)
        EXPECT_EQ(assinador().validar(dadoTeste(QString::fromLatin1(c.arquivo)), QString::fromLatin1(c.xsd)), "")
            << c.arquivo;
}

TEST(MsgRespostas, StatusComESemPrefixoDeNamespace)
{
    // Both files are held to identical expected values: a namespace prefix on the elements must
    // not change anything the reader extracts. A new reader is made for each file, so values from
    // the first can't make the second pass.
    for (const char *arq : {"retConsStatServ.xml", "retConsStatServ-prefixo.xml"}) {
        TRetConsStatServ r;
        r.XmlRetorno = QString::fromUtf8(dadoTeste(QString::fromLatin1(arq)));
        ASSERT_TRUE(r.LerXml()) << arq;
        EXPECT_EQ(r.versao, QStringLiteral("4.00"));
        EXPECT_EQ(r.tpAmb, dfe::TDAZuTipoAmbiente::taHomologacao);
        EXPECT_EQ(r.verAplic, QStringLiteral("SP_NFE_PL009_V4"));
        EXPECT_EQ(r.cStat, 107);
        EXPECT_EQ(r.xMotivo, QStringLiteral("Servico em Operacao"));
        EXPECT_EQ(r.cUF, 35);
        EXPECT_EQ(r.dhRecbto, dh(10, 14, 30, 15)); // the offset is ignored
        EXPECT_EQ(r.tMed, 3);
        EXPECT_EQ(r.dhRetorno, dh(10, 16, 0, 0));
        EXPECT_EQ(r.xObs, QStringLiteral("Janela de manutencao"));
    }
    TRetConsStatServ vazio;
    EXPECT_FALSE(vazio.LerXml());
    // The root is never closed. The status could still be picked out by a text search, but the
    // reader must refuse a truncated reply instead of returning part of it.
    vazio.XmlRetorno = QStringLiteral("<retConsStatServ><cStat>107</cStat>");
    EXPECT_FALSE(vazio.LerXml());
}

TEST(MsgRespostas, ReciboProcessadoTrazTresProtocolosEmOrdem)
{
    TRetConsReciDFe r(QStringLiteral("NFe"));
    r.Leitor.Arquivo = QString::fromUtf8(dadoTeste(QStringLiteral("retConsReciNFe-104.xml")));
    ASSERT_TRUE(r.LerXML());
    EXPECT_EQ(r.versao, QStringLiteral("4.00"));
    EXPECT_EQ(r.cStat, 104);
    EXPECT_EQ(r.nRec, QStringLiteral("351000012345678"));
    EXPECT_EQ(r.cUF, 35);
    // This has to be an ASSERT: the loop below indexes three items, and a shorter list must end
    // the test before an item that isn't there is touched.
    ASSERT_EQ(r.ProtDFe.Count(), 3);
    // The rows are in the order of the reply, and the loop compares by position, so reordering
    // protocols while reading would fail. The third row has no protocol number, and for it both
    // nProt and Id must come out as empty strings, not as leftovers of the item before.
    struct {
        const char *chave, *nProt, *id;
        int cStat;
    } esperado[] = {
        {"35240511222333000181550010000000101123456781", "135240000000001", "ID135240000000001", 100},
        {"35240511222333000181550010000000111123456797", "135240000000002", "ID135240000000002", 150},
        {"35240511222333000181550010000000121123456700", "", "", 539},
    };
    for (int i = 0; i < 3; ++i) {
        const TProtDFeCollectionItem &p = r.ProtDFe[i];
        EXPECT_EQ(p.chDFe, QString::fromLatin1(esperado[i].chave)) << i;
        EXPECT_EQ(p.nProt, QString::fromLatin1(esperado[i].nProt)) << i;
        EXPECT_EQ(p.Id, QString::fromLatin1(esperado[i].id)) << i;
        EXPECT_EQ(p.cStat, esperado[i].cStat) << i;
        // Besides the parsed fields, each item keeps the XML text of its own protocol. Looking for
        // the key in it shows that the fragment belongs to this item and not to a neighbour.
        EXPECT_TRUE(p.XMLprotDFe.contains(QString::fromLatin1(esperado[i].chave))) << i;
        EXPECT_EQ(p.tpAmb, dfe::TdznTipoAmbiente::taHomologacao);
    }
    EXPECT_EQ(r.ProtDFe[1].dhRecbto, dh(10, 14, 31, 2));
    EXPECT_EQ(r.ProtDFe[1].digVal, QStringLiteral("QUJDREVGR0hJSktMTU5PUFFSU1Q="));

    // A batch still in process is a successful read: LerXML returns true with an empty protocol
    // list. A caller must therefore look at cStat, here 105, and not take true to mean that
    // protocols are available.
    TRetConsReciDFe emProcessamento(QStringLiteral("NFe"));
    emProcessamento.Leitor.Arquivo = QString::fromUtf8(dadoTeste(QStringLiteral("retConsReciNFe-105.xml")));
    ASSERT_TRUE(emProcessamento.LerXML());
    EXPECT_EQ(emProcessamento.cStat, 105);
    EXPECT_EQ(emProcessamento.cMsg, 7);
    EXPECT_EQ(emProcessamento.xMsg, QStringLiteral("Aguarde"));
    EXPECT_EQ(emProcessamento.ProtDFe.Count(), 0);

    // The batch-send reply carries a receipt number too, but it is another message, so the receipt
    // reader must return false for it.
    TRetConsReciDFe outro(QStringLiteral("NFe"));
    outro.Leitor.Arquivo = QString::fromUtf8(dadoTeste(QStringLiteral("retEnviNFe-103.xml")));
    EXPECT_FALSE(outro.LerXML());
}

TEST(MsgRespostas, EnvioAssincronoTrazRecibo)
{
    TretEnvNFe r;
    r.Leitor.Arquivo = QString::fromUtf8(dadoTeste(QStringLiteral("retEnviNFe-103.xml")));
    ASSERT_TRUE(r.LerXml());
    EXPECT_EQ(r.versao, QStringLiteral("4.00"));
    EXPECT_EQ(r.cStat, 103);
    EXPECT_EQ(r.xMotivo, QStringLiteral("Lote recebido com sucesso"));
    // This is the number that the receipt fixtures are about: the reply to an asynchronous send
    // gives the receipt, and the receipt query later returns the protocols under the same
    // 351000012345678.
    EXPECT_EQ(r.infRec.nRec, QStringLiteral("351000012345678"));
    EXPECT_EQ(r.infRec.tMed, 2);
    EXPECT_EQ(r.infRec.dhRecbto, dh(10, 14, 30, 59));
    TretEnvNFe nada;
    // The text is well-formed XML, so the refusal here can come only from the content not being
    // the expected message.
    nada.Leitor.Arquivo = QStringLiteral("<outro/>");
    EXPECT_FALSE(nada.LerXml());
}

TEST(MsgRespostas, InutilizacaoNuaEEmbrulhadaEArquivoProcessado)
{
    const QString ret = QString::fromUtf8(dadoTeste(QStringLiteral("retInutNFe.xml")));
    // The bare reply is read first, and its Id and nProt then serve as the reference for the
    // wrapped reading further down.
    TRetInutNFe nua;
    nua.XmlRetorno = ret;
    ASSERT_TRUE(nua.LerXml());
    EXPECT_EQ(nua.versao, QStringLiteral("4.00"));
    EXPECT_EQ(nua.Id, QStringLiteral("ID135240000000099"));
    EXPECT_EQ(nua.cStat, 102);
    EXPECT_EQ(nua.CNPJ, QStringLiteral("11222333000181"));
    EXPECT_EQ(nua.Modelo, 65);
    EXPECT_EQ(nua.nNFIni, 10);
    EXPECT_EQ(nua.nNFFin, 20);
    EXPECT_EQ(nua.nProt, QStringLiteral("135240000000099"));
    EXPECT_EQ(nua.dhRecbto, dh(10, 15, 0, 0));

    // A processed file: the signed request and the reply inside procInutNFe.
    TinutNFe pedido;
    // The request repeats the data of the reply fixture, that is the CNPJ, model 65 and the range
    // 10 to 20, so that the two make a consistent pair once they are joined in one processed file.
    pedido.tpAmb = dfe::TdznTipoAmbiente::taHomologacao;
    pedido.cUF = 35;
    pedido.ano = 2024;
    pedido.CNPJ = QStringLiteral("11222333000181");
    pedido.modelo = 65;
    pedido.serie = 1;
    pedido.nNFIni = 10;
    pedido.nNFFin = 20;
    pedido.xJust = QStringLiteral("Numeracao pulada por falha");
    pedido.Versao = QStringLiteral("4.00");
    // The last two arguments name the root and the element to be signed. The signature refers to
    // that element by its Id, which is why the URI read back later is the Id with a # in front.
    const QByteArray assinado = assinador().assinar(pedido.GerarXML(), QStringLiteral("inutNFe"), QStringLiteral("infInut"));
    // The wrapper says 4.10 while the request and the reply inside it say 4.00. The difference
    // lets the assertions below tell which of the versao attributes a reader has used.
    const QString proc = QStringLiteral("<procInutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.10\">") +
                         QString::fromUtf8(assinado) + semDeclaracao(ret.toUtf8()) + QStringLiteral("</procInutNFe>");
    // Validation works on a copy because the root needs a different spelling and version there.
    // The proc text itself stays unchanged for the reading tests that follow.
    QString procValido = proc;
    // The published schema names the root ProcInutNFe; the reader takes either case.
    procValido.replace(QLatin1String("<procInutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.10\""),
                       QLatin1String("<ProcInutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\""));
    // The closing tag has to change together with the opening one, since XML names are
    // case-sensitive and a mismatched pair would not parse.
    procValido.replace(QLatin1String("</procInutNFe>"), QLatin1String("</ProcInutNFe>"));
    EXPECT_EQ(assinador().validar(procValido.toUtf8(), "procInutNFe_v4.00.xsd"), "");
    TinutNFe oficial;
    ASSERT_TRUE(oficial.LerXMLFromString(procValido));
    EXPECT_EQ(oficial.RetInutNFe.nProt, QStringLiteral("135240000000099"));
    EXPECT_EQ(oficial.nNFIni, 10);

    TRetInutNFe embrulhada;
    embrulhada.XmlRetorno = proc;
    ASSERT_TRUE(embrulhada.LerXml());
    EXPECT_EQ(embrulhada.versao, QStringLiteral("4.10")); // from the wrapper
    EXPECT_EQ(embrulhada.Id, nua.Id);
    EXPECT_EQ(embrulhada.nProt, nua.nProt);
    EXPECT_EQ(embrulhada.cStat, 102);

    TinutNFe lido;
    ASSERT_TRUE(lido.LerXMLFromString(proc));
    EXPECT_EQ(lido.Versao, QStringLiteral("4.10"));
    // The Id is made of the request's fields at fixed width: 35 for cUF, 24 for the year, the 14
    // digits of the CNPJ, 65 for the model, 001 for the series, then 000000010 and 000000020 for
    // the range.
    EXPECT_EQ(lido.IDInutilizacao, QStringLiteral("ID35241122233300018165001000000010000000020"));
    // The request was filled with 2024 but is read back as 24, because the XML carries two digits.
    // Code that reads a request and then uses ano must expect the short form.
    EXPECT_EQ(lido.ano, 24);
    EXPECT_EQ(lido.CNPJ, QStringLiteral("11222333000181"));
    EXPECT_EQ(lido.modelo, 65);
    EXPECT_EQ(lido.nNFFin, 20);
    EXPECT_EQ(lido.xJust, QStringLiteral("Numeracao pulada por falha"));
    EXPECT_EQ(lido.signature.URI, QStringLiteral("#ID35241122233300018165001000000010000000020"));
    EXPECT_FALSE(lido.signature.SignatureValue.isEmpty());
    EXPECT_EQ(lido.RetInutNFe.nProt, QStringLiteral("135240000000099"));
    EXPECT_EQ(lido.RetInutNFe.cStat, 102);
    EXPECT_EQ(lido.RetInutNFe.xJust, QStringLiteral("Numeracao pulada por falha")); // the reply has none
    // The reader keeps the whole text it was given, wrapper included, and not just the request
    // part.
    EXPECT_EQ(lido.XML, proc);

    // Read back and written again, the request carries its signature and still verifies.
    const QString reescrito = lido.GerarXML();
    EXPECT_EQ(assinador().xmlsec(reescrito.toUtf8(), QStringLiteral("infInut")), 0) << reescrito.toStdString();
}

TEST(MsgRespostas, ConsultaDeProtocoloAutorizadaComESemPrefixo)
{
    for (const char *arq : {"retConsSitNFe-100.xml", "retConsSitNFe-100-prefixo.xml"}) {
        TRetConsSitNFe r(QStringLiteral("4.00"));
        // The 99 is a marker planted before reading. The reply has no cancellation, so finding 0
        // afterwards proves that LerXml resets this part instead of leaving an old value in a
        // reused reader.
        r.retCancNFe.cStat = 99;
        r.XmlRetorno = QString::fromUtf8(dadoTeste(QString::fromLatin1(arq)));
        ASSERT_TRUE(r.LerXml()) << arq;
        EXPECT_EQ(r.versao, QStringLiteral("4.00"));
        EXPECT_EQ(r.cStat, 100);
        EXPECT_EQ(r.cUF, 35);
        EXPECT_EQ(r.chNfe, kChave1);
        // The reply has its own time, 14:40:00, and the protocol inside it has another, 14:31:01.
        // Checking both catches a reader that takes the first dhRecbto it meets for both fields.
        EXPECT_EQ(r.dhRecbto, dh(10, 14, 40, 0));
        EXPECT_EQ(r.protNFe.nProt, QStringLiteral("135240000000001"));
        EXPECT_EQ(r.protNFe.chDFe, kChave1);
        EXPECT_EQ(r.protNFe.cStat, 100);
        EXPECT_EQ(r.protNFe.digVal, QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAA="));
        EXPECT_EQ(r.protNFe.tpAmb, dfe::TDAZuTipoAmbiente::taHomologacao);
        EXPECT_EQ(r.protNFe.dhRecbto, dh(10, 14, 31, 1));
        // The search text leaves out the opening angle bracket, so it matches with or without a
        // prefix. The inner elements may keep the prefix of the source, hence the two accepted
        // forms of nProt in the next check.
        EXPECT_TRUE(r.XMLprotNFe.contains(QLatin1String("protNFe versao=\"4.00\""))) << arq;
        EXPECT_TRUE(r.XMLprotNFe.contains(QLatin1String("<nProt>135240000000001</nProt>")) ||
                    r.XMLprotNFe.contains(QLatin1String("<ns2:nProt>135240000000001</ns2:nProt>")));
        EXPECT_EQ(r.retCancNFe.cStat, 0);
        EXPECT_EQ(r.procEventoNFe().Count(), 0);
    }
}

TEST(MsgRespostas, ConsultaNaoEncontradaNaoTocaNoProtocolo)
{
    TRetConsSitNFe r(QStringLiteral("4.00"));
    // A protocol already known is put in place first. When the reply reports a status without a
    // protocol, cStat is updated but protNFe and XMLprotNFe must survive, so an unsuccessful query
    // doesn't erase what the caller holds.
    r.protNFe.nProt = QStringLiteral("135000000000777");
    r.XMLprotNFe = QStringLiteral("<protNFe/>");
    r.XmlRetorno = QString::fromUtf8(dadoTeste(QStringLiteral("retConsSitNFe-217.xml")));
    ASSERT_TRUE(r.LerXml());
    EXPECT_EQ(r.cStat, 217);
    EXPECT_EQ(r.protNFe.nProt, QStringLiteral("135000000000777"));
    EXPECT_EQ(r.XMLprotNFe, QStringLiteral("<protNFe/>"));

    TRetConsSitNFe vazio;
    EXPECT_FALSE(vazio.LerXml());
    EXPECT_EQ(vazio.cStat, 0);
}

TEST(MsgRespostas, ConsultaCanceladaDoLeiauteAntigo)
{
    // In this layout the cancellation sits in infCanc inside the reply, and its time has no
    // offset. The key is written once and fills both %1 places, the outer chNFe and the one inside
    // infCanc.
    const QString xml = QStringLiteral(
        "<retConsSitNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"2.01\"><tpAmb>2</tpAmb>"
        "<verAplic>SP_NFE</verAplic><cStat>101</cStat><xMotivo>Cancelamento homologado</xMotivo><cUF>35</cUF>"
        "<chNFe>%1</chNFe><infCanc><tpAmb>2</tpAmb><verAplic>SP_NFE</verAplic><cStat>101</cStat>"
        "<xMotivo>Cancelamento de NF-e homologado</xMotivo><cUF>35</cUF><chNFe>%1</chNFe>"
        "<dhRecbto>2012-03-04T05:06:07</dhRecbto><nProt>135120000000321</nProt></infCanc></retConsSitNFe>")
                              .arg(kChave1);
    // The reader is made without a version here and must still accept a reply marked 2.01.
    TRetConsSitNFe r;
    r.XmlRetorno = xml;
    ASSERT_TRUE(r.LerXml());
    EXPECT_EQ(r.retCancNFe.cStat, 101);
    EXPECT_EQ(r.retCancNFe.nProt, QStringLiteral("135120000000321"));
    EXPECT_EQ(r.retCancNFe.chNFE, kChave1);
    EXPECT_EQ(r.retCancNFe.dhRecbto, QDateTime(QDate(2012, 3, 4), QTime(5, 6, 7)));
}

TEST(MsgRespostas, CadastroComDoisRegistros)
{
    TRetConsCad r;
    r.XmlRetorno = QString::fromUtf8(dadoTeste(QStringLiteral("retConsCad.xml")));
    ASSERT_TRUE(r.LerXML());
    EXPECT_EQ(r.versao, QStringLiteral("2.00"));
    EXPECT_EQ(r.cStat, 111);
    // CNPJ is text, so the leading zeros count in the comparison. CEP further down is a number,
    // where a code written 01001000 compares as 1001000; whoever prints it has to pad it back to
    // eight digits.
    EXPECT_EQ(r.CNPJ, QStringLiteral("00000000000123"));
    EXPECT_EQ(r.CPF, QString());
    EXPECT_EQ(r.UF, QStringLiteral("SP"));
    EXPECT_EQ(r.dhCons, dh(10, 15, 10, 0));
    ASSERT_EQ(r.InfCad.Count(), 2);
    const TInfCadCollectionItem &a = r.InfCad[0];
    EXPECT_EQ(a.CNPJ, QStringLiteral("11222333000181"));
    EXPECT_EQ(a.IE, QStringLiteral("110042490114"));
    EXPECT_EQ(a.cSit, 1);
    EXPECT_EQ(a.indCredCTe, 4);
    EXPECT_EQ(a.CNAE, 5611201);
    EXPECT_EQ(a.dIniAtiv, QDate(2010, 3, 1));
    EXPECT_EQ(a.dUltSit, QDate(2015, 6, 30));
    EXPECT_EQ(a.xLgr, QStringLiteral("RUA DAS FLORES"));
    EXPECT_EQ(a.cMun, 3550308);
    EXPECT_EQ(a.CEP, 1001000);
    const TInfCadCollectionItem &b = r.InfCad[1];
    // A record is identified by CPF or by CNPJ. The one that is missing must be empty, which also
    // shows that nothing of the first record leaks into the second; the empty xLgr does the same
    // for the address.
    EXPECT_EQ(b.CPF, QStringLiteral("12345678909"));
    EXPECT_EQ(b.CNPJ, QString());
    EXPECT_EQ(b.dBaixa, QDate(2020, 12, 31));
    EXPECT_EQ(b.xLgr, QString());

    // The same reader is reused on purpose of the check: a new one would have no records to keep.
    // LerXML returns true although the two earlier records are still there, so a caller who reuses
    // the object can't take true as proof of a fresh list.
    r.XmlRetorno = QString::fromUtf8(dadoTeste(QStringLiteral("retConsCad-semInfCons.xml")));
    ASSERT_TRUE(r.LerXML());
    EXPECT_EQ(r.InfCad.Count(), 2); // left as it was
    EXPECT_EQ(r.cStat, 111);
}

TEST(MsgRespostas, CSCsDevolvidosSubstituemALista)
{
    TRetAdmCSCNFCe r;
    r.XmlRetorno = QString::fromUtf8(dadoTeste(QStringLiteral("retAdmCscNFCe.xml")));
    ASSERT_TRUE(r.LerXml());
    EXPECT_EQ(r.cStat, 150);
    EXPECT_EQ(r.indOP, TdznIndOperacao::ioConsultaCSC);
    EXPECT_EQ(r.tpAmb, dfe::TdznTipoAmbiente::taHomologacao);
    ASSERT_EQ(r.dadosCsc.Count(), 2);
    EXPECT_EQ(r.dadosCsc[0].idCsc, 1);
    EXPECT_EQ(r.dadosCsc[1].idCsc, 2);
    EXPECT_EQ(r.dadosCsc[1].codigoCsc, QStringLiteral("Z9Y8X7W6V5U4T3S2R1Q0P9O8N7M6L5K4J3I2"));
    // A saved copy of the reply carries no code.
    EXPECT_FALSE(MascararCSC(r.XmlRetorno).contains(QLatin1String("A1B2C3")));

    // The second reply goes through the same reader with a single code. A count of 1 instead of 3
    // shows that the list is replaced and not extended, unlike the register list above. The text
    // 000009 becomes the number 9, and indOp 3 maps to ioRevogaCSC.
    r.XmlRetorno = QStringLiteral("<retAdmCscNFCe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\">"
                                  "<tpAmb>2</tpAmb><indOp>3</indOp><cStat>152</cStat><xMotivo>Revogado</xMotivo>"
                                  "<dadosCsc><idCsc>000009</idCsc><codigoCsc>X</codigoCsc></dadosCsc></retAdmCscNFCe>");
    ASSERT_TRUE(r.LerXml());
    EXPECT_EQ(r.indOP, TdznIndOperacao::ioRevogaCSC);
    ASSERT_EQ(r.dadosCsc.Count(), 1);
    EXPECT_EQ(r.dadosCsc[0].idCsc, 9);
}

// ---------------------------------------------------------------- processed-document wrapper

class MsgProcDFe : public ::testing::Test {
protected:
    // Returns the full path, ready for the Path fields of TProcDFe. The file object goes out of
    // scope on return, which closes it and flushes the text, so the contents are on disk before
    // the caller opens the path. Writing an existing name replaces its contents.
    QString gravar(const QString &nome, const QString &texto)
    {
        const QString p = tmp.path() + QLatin1Char('/') + nome;
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        f.write(texto.toUtf8());
        return p;
    }
    // The smallest document the wrapper can work with: the key appears only in the Id attribute,
    // after the letters NFe. It starts with an XML declaration, which the wrapper has to remove
    // before embedding it.
    static QString nfe(const QString &chave)
    {
        return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
                              "<infNFe Id=\"NFe%1\" versao=\"4.00\"><ide/></infNFe></NFe>")
            .arg(chave);
    }
    // The framework creates a new fixture object for each test, so each has a directory of its own
    // that is deleted with it; equal file names in different tests don't collide.
    QTemporaryDir tmp;
};

TEST_F(MsgProcDFe, SoEmbrulhaQuandoTemDocumentoEProtocolo)
{
    TProcDFe p(QStringLiteral("4.00"), NFeNameSpaceAtributo, QStringLiteral("nfeProc"), QStringLiteral("NFe"));
    p.XML_DFe = nfe(kChave1);
    p.XML_prot = QStringLiteral("<protNFe versao=\"4.00\"><infProt/></protNFe>");
    // The whole string is compared, so this fixes the order, document before protocol, the absence
    // of a declaration and the exact attributes of the root.
    EXPECT_EQ(p.GerarXML(), QStringLiteral("<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
                                           "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe") +
                                kChave1 +
                                QStringLiteral("\" versao=\"4.00\"><ide/></infNFe></NFe><protNFe versao=\"4.00\">"
                                               "<infProt/></protNFe></nfeProc>"));
    // With the document still set but no protocol, the result is an empty string, not a wrapper
    // with half its content and not an exception.
    p.XML_prot.clear();
    EXPECT_EQ(p.GerarXML(), QString());
}

TEST_F(MsgProcDFe, ProtocoloDosCamposUsaOFusoDoEstado)
{
    const QString chaveAM = QStringLiteral("13240511222333000181650010000000141123456727");
    struct {
        const char *verAplic, *offset;
    } casos[] = {{"SVRS202405", "-04:00"}, {"SP_NFE_PL009", "-03:00"}, {"AM4.00", "-04:00"}};
    // Document, key and time are the same in the three cases, so the change of offset can come
    // only from verAplic: SP_NFE_PL009 gives -03:00, the other two -04:00. The time stays 10:00:00
    // throughout, because the offset is appended and the hour is not converted.
    for (const auto &c : casos) {
        TProcDFe p(QStringLiteral("4.00"), NFeNameSpaceAtributo, QStringLiteral("nfeProc"), QStringLiteral("NFe"));
        p.PathDFe = gravar(QStringLiteral("nfe.xml"), nfe(chaveAM));
        p.verAplic = QString::fromLatin1(c.verAplic);
        p.tpAmb = dfe::TDAZuTipoAmbiente::taHomologacao;
        p.dhRecbto = dh(10, 10, 0, 0);
        // The dots must disappear: 113.240.000.000.001 is written as 113240000000001 in nProt and
        // as ID113240000000001 in the Id attribute.
        p.nProt = QStringLiteral("113.240.000.000.001");
        p.digVal = QStringLiteral("CCCC=");
        p.cStat = 100;
        p.xMotivo = QStringLiteral("Autorizado o uso da NF-e");
        const QString proc = p.GerarXML();
        // The test never sets chDFe; GerarXML fills it from the Id in the document file.
        EXPECT_EQ(p.chDFe, chaveAM);
        EXPECT_TRUE(proc.contains(QStringLiteral("<protNFe versao=\"4.00\"><infProt Id=\"ID113240000000001\"><tpAmb>2</tpAmb>"
                                                 "<verAplic>") +
                                  QString::fromLatin1(c.verAplic) + QStringLiteral("</verAplic><chNFe>") + chaveAM +
                                  QStringLiteral("</chNFe><dhRecbto>2024-05-10T10:00:00") +
                                  QString::fromLatin1(c.offset) + QStringLiteral("</dhRecbto><nProt>113240000000001</nProt>")))
            << c.verAplic << ": " << proc.toStdString();
    }
}

TEST_F(MsgProcDFe, ProtocoloDeArquivosDeResposta)
{
    // Protocol-query reply of a cancelled document: the protocol comes from infCanc.
    TProcDFe c(QStringLiteral("4.00"), NFeNameSpaceAtributo, QStringLiteral("nfeProc"), QStringLiteral("NFe"));
    c.PathDFe = gravar(QStringLiteral("nfe1.xml"), nfe(kChave1));
    // The reply holds both blocks with different numbers and dates. Number and date must both come
    // from infCanc, so the result has 135240000000500 with 12 May and not 135240000000001 with 10
    // May.
    c.PathRetConsSitDFe = gravar(
        QStringLiteral("sit.xml"),
        QStringLiteral("<retConsSitNFe><tpAmb>2</tpAmb><verAplic>SP1</verAplic><cStat>101</cStat><xMotivo>Cancelada</xMotivo>"
                       "<chNFe>%1</chNFe><infCanc><dhRecbto>2024-05-12T08:00:00-03:00</dhRecbto><nProt>135240000000500</nProt>"
                       "</infCanc><infProt><dhRecbto>2024-05-10T08:00:00-03:00</dhRecbto><nProt>135240000000001</nProt>"
                       "</infProt></retConsSitNFe>")
            .arg(kChave1));
    const QString procCanc = c.GerarXML();
    EXPECT_TRUE(procCanc.contains(QLatin1String("<infProt Id=\"ID135240000000500\">"))) << procCanc.toStdString();
    EXPECT_TRUE(procCanc.contains(QLatin1String("<dhRecbto>2024-05-12T08:00:00-03:00</dhRecbto><nProt>135240000000500</nProt>")));

    // Receipt reply with two documents: only the protocol of this document's key is taken.
    TProcDFe r(QStringLiteral("4.00"), NFeNameSpaceAtributo, QStringLiteral("nfeProc"), QStringLiteral("NFe"));
    r.PathDFe = gravar(QStringLiteral("nfe2.xml"), nfe(kChave2));
    r.PathRetConsReciDFe = gravar(QStringLiteral("rec.xml"), QString::fromUtf8(dadoTeste(QStringLiteral("retConsReciNFe-104.xml"))));
    const QString procRec = r.GerarXML();
    EXPECT_TRUE(procRec.contains(QLatin1String("<nProt>135240000000002</nProt>"))) << procRec.toStdString();
    EXPECT_FALSE(procRec.contains(QLatin1String("135240000000001")));
    // The number found in the file is also stored in the object, so after GerarXML the caller can
    // read it without parsing the result.
    EXPECT_EQ(r.nProt, QStringLiteral("135240000000002"));

    // This key is not among those of the receipt. The nProt set by hand must not serve as a
    // fallback: once a receipt file is named, a missing match gives an empty result, so the
    // document never gets another document's protocol.
    TProcDFe semProt(QStringLiteral("4.00"), NFeNameSpaceAtributo, QStringLiteral("nfeProc"), QStringLiteral("NFe"));
    semProt.PathDFe = gravar(QStringLiteral("nfe3.xml"), nfe(QStringLiteral("35240511222333000181650010000000131123456719")));
    semProt.nProt = QStringLiteral("135240000000001");
    semProt.PathRetConsReciDFe = r.PathRetConsReciDFe;
    EXPECT_EQ(semProt.GerarXML(), QString());

    // Naming both reply files gives an empty result. The first key has a protocol in each of them,
    // so a failed match can't be the cause; the two sources together are refused.
    TProcDFe ambos(QStringLiteral("4.00"), NFeNameSpaceAtributo, QStringLiteral("nfeProc"), QStringLiteral("NFe"));
    ambos.PathDFe = c.PathDFe;
    ambos.PathRetConsReciDFe = r.PathRetConsReciDFe;
    ambos.PathRetConsSitDFe = c.PathRetConsSitDFe;
    EXPECT_EQ(ambos.GerarXML(), QString());
}

TEST_F(MsgProcDFe, FalhasDeArquivo)
{
    TProcDFe p(QStringLiteral("4.00"), NFeNameSpaceAtributo, QStringLiteral("nfeProc"), QStringLiteral("NFe"));
    p.PathDFe = tmp.path() + QStringLiteral("/nao-existe.xml");
    // If GerarXML returns normally, the line after it records a failure; without that line a
    // missing exception would pass unnoticed. No protocol is set either, yet the outcome is an
    // exception and not an empty string, so the document is checked first.
    try {
        p.GerarXML();
        ADD_FAILURE() << "no error";
    } catch (const dfe::EDAZuDFeException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Arquivo não encontrado"));
    }
    // The file exists and parses, but infNFe has no Id, so there is no key to take. That is
    // reported as an error of its own, distinct from the missing file.
    p.PathDFe = gravar(QStringLiteral("semchave.xml"), QStringLiteral("<NFe xmlns=\"x\"><infNFe versao=\"4.00\"/></NFe>"));
    try {
        p.GerarXML();
        ADD_FAILURE() << "no error";
    } catch (const dfe::EDAZuDFeException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Numero da chave da DFe:Nenhum valor informado"));
    }
}

namespace {
// Gives the readers that take their text through XmlRetorno one common signature, so they fit in a
// single table. The reader is new on each call, so no result or error text carries over.
template <typename T>
bool lerTexto(const QString &xml, QString &erro)
{
    T r;
    r.XmlRetorno = xml;
    const bool ok = r.LerXml();
    erro = r.ErroLeitura;
    return ok;
}

// The same adapter for readers whose input is Leitor.Arquivo; everything after that assignment is
// identical.
template <typename T>
bool lerLeitor(const QString &xml, QString &erro)
{
    T r;
    r.Leitor.Arquivo = xml;
    const bool ok = r.LerXml();
    erro = r.ErroLeitura;
    return ok;
}
} // namespace

// Every reply reader refuses a reply that is not its message the same way: false, with the reason.
TEST(MsgRespostas, LeitoresRecusamRespostaQueNaoESuaComOMotivo)
{
    // The function wrapper lets template instances and lambdas share one column. The name does
    // double duty: it labels failures and is the root element used to build the message that must
    // be accepted.
    struct Leitor {
        const char *nome;
        std::function<bool(const QString &, QString &)> ler;
    };
    const Leitor leitores[] = {
        {"retConsStatServ", lerTexto<TRetConsStatServ>},
        {"retInutNFe", lerTexto<TRetInutNFe>},
        {"retConsSitNFe", lerTexto<TRetConsSitNFe>},
        {"retAdmCscNFCe", lerTexto<TRetAdmCSCNFCe>},
        {"retEnvEvento", lerTexto<TRetEventoNFe>},
        {"retConsCad",
         [](const QString &xml, QString &erro) {
             // A lambda is needed here because this reader spells its method LerXML, which the
             // LerXml call in the templates would not match.
             TRetConsCad r;
             r.XmlRetorno = xml;
             const bool ok = r.LerXML();
             erro = r.ErroLeitura;
             return ok;
         }},
        {"retConsReciNFe",
         [](const QString &xml, QString &erro) {
             // No document name is passed to the constructor, so the default must be enough for a
             // retConsReciNFe root.
             TRetConsReciDFe r;
             r.Leitor.Arquivo = xml;
             const bool ok = r.LerXML();
             erro = r.ErroLeitura;
             return ok;
         }},
        {"retEnviNFe", lerLeitor<TretEnvNFe>},
        {"retDistDFeInt", lerLeitor<TRetDistDFeInt>},
    };
    const QString outraRaiz = QStringLiteral("<distDFeInt xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.01\">"
                                             "<tpAmb>2</tpAmb></distDFeInt>");
    for (const Leitor &l : leitores) {
        SCOPED_TRACE(l.nome);
        // Only the beginning of each reason is listed, since the rest varies: the column of the
        // parse error and the expected root name differ from reader to reader.
        const std::pair<QString, QString> casos[] = {
            {QString(), QStringLiteral("resposta vazia")},
            {QStringLiteral("<retConsStatServ><cStat>107</cStat>"), QStringLiteral("XML mal formado (linha 1, coluna ")},
            {QStringLiteral("<!DOCTYPE x [<!ENTITY e \"y\">]><x>&e;</x>"),
             QStringLiteral("XML com declaração DOCTYPE não é aceito")},
            {outraRaiz, QStringLiteral("elemento raiz <distDFeInt> encontrado, esperado <")},
        };
        for (const auto &[xml, motivo] : casos) {
            if (QLatin1String(l.nome) == QLatin1String("retConsCad") && xml == outraRaiz)
                continue; // the register reply is read whatever its root is called
            QString erro;
            EXPECT_FALSE(l.ler(xml, erro)) << xml.toStdString();
            EXPECT_TRUE(erro.startsWith(motivo)) << erro.toStdString();
        }
        // Its own message reads.
        QString erro;
        // One status element is enough for a message to count as read; the readers don't demand
        // the other fields. The refusals above would prove little without this, since a reader
        // that always returned false would pass them too.
        const QString proprio = QStringLiteral("<") + QLatin1String(l.nome) +
                                QStringLiteral(" xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><cStat>1</cStat></") +
                                QLatin1String(l.nome) + QLatin1Char('>');
        EXPECT_TRUE(l.ler(proprio, erro)) << erro.toStdString();
        EXPECT_TRUE(erro.isEmpty());
    }
}
