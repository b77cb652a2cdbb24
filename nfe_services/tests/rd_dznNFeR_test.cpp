// The NF-e reader: writer-produced documents read back and written again give the same bytes;
// the reader's rules on hand-written texts, one table per group of rules.
#include "rd_Corpus.h"

#include "nfe_model/dznConversaoNFe.h"
#include "nfe_services/dznNFeR.h"
#include "platform/Excecao.h"

#include <gtest/gtest.h>

using namespace nfe;
using nfe_test::C;
using nfe_test::D;

namespace {

// Base of both suites here. GoogleTest calls the inherited SetUpTestSuite once per suite, so a
// full run goes through InicializarConversaoNFe twice, once for Leitura and once for IdaEVolta,
// and that call has to tolerate repetition.
class Leitura : public ::testing::Test {
protected:
    static void SetUpTestSuite() { nfe::InicializarConversaoNFe(); }
};

// Returns void because ASSERT_TRUE needs it. A failed assertion leaves only this helper, not the
// test that called it, while an exception from LerXml passes through and ends the test. The reader
// is gone on return, so callers look at the result in n alone.
void ler(TNFe &n, const QString &xml)
{
    TNFeR r(n);
    r.Leitor.Arquivo = xml;
    ASSERT_TRUE(r.LerXml());
}

// Takes the document by non-const reference because writing also changes the model: GerarXml fills
// in the key in infNFe.ID, which the protocol test relies on. The result of GerarXml is not
// checked, so a caller that needs some text has to test for an empty string.
QString escrever(TNFe &n)
{
    TNFeW w(n);
    w.GerarXml();
    return w.Gerador.ArquivoFormatoXML;
}

// The prefix NFe followed by the 44 digits of an access key. Being at namespace scope, it can be
// used in the lambdas of the case tables without a capture.
const QString kId = QStringLiteral("NFe35261211222333000181550010000001231123456780");

// A bare document of the layout version given, around the groups given.
QString doc(const QString &corpo, const QString &versao = QStringLiteral("4.00"))
{
    // The body is pasted in as it is, so the caller must pass well-formed, already escaped XML.
    // Only the infNFe frame is added; cases that need an nfeProc around it wrap the result
    // themselves.
    return QStringLiteral("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"") + versao +
           QStringLiteral("\" Id=\"") + kId + QStringLiteral("\">") + corpo + QStringLiteral("</infNFe></NFe>");
}

// ---- Round trip ----------------------------------------------------------------------------------

class IdaEVolta : public Leitura, public ::testing::WithParamInterface<int> {};

// Writes the model, reads that text into an empty model and writes it again. Only the two texts
// are compared, so a value that the writer leaves out goes unnoticed here; the tests on model
// values below complement this one.
TEST_P(IdaEVolta, LerEEscreverDeNovoReproduzOsBytes)
{
    // The parameter is an index into the corpus, not the entry itself. It comes from a range that
    // ends at the corpus size, so it stays in bounds.
    const auto &d = rd_test::corpus()[size_t(GetParam())];
    TNFe original;
    d.montar(original);
    const QString xml = escrever(original);
    // Without this stop, two empty texts would compare equal further down and the case would pass
    // without having tested anything.
    ASSERT_FALSE(xml.isEmpty());

    TNFe lido;
    ler(lido, xml);
    // A lost or doubled item shows up here as two small numbers, which is easier to read than the
    // difference between two whole documents on the next line.
    EXPECT_EQ(lido.Det.Count(), original.Det.Count());
    // Converted to std::string so that GoogleTest prints readable text when the comparison fails.
    EXPECT_EQ(escrever(lido).toStdString(), xml.toStdString()) << d.nome;
}

// The end of Range is exclusive, giving one test per corpus entry, and a new entry joins without a
// change here. The entry's nome becomes part of the test name, so it must be unique and hold only
// ASCII letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Corpus, IdaEVolta, ::testing::Range(0, int(rd_test::corpus().size())),
                         [](const auto &info) { return std::string(rd_test::corpus()[size_t(info.param)].nome); });

// Checks values in the model instead of text, which catches a field that the reader puts in the
// wrong place or drops, and names that field in the failure.
TEST_F(Leitura, DocumentoCompletoVoltaComOsValoresDoModelo)
{
    TNFe original;
    rd_test::nfeCompleta(original);
    TNFe n;
    ler(n, escrever(original));
    EXPECT_EQ(n.infNFe.ID, original.infNFe.ID);
    EXPECT_DOUBLE_EQ(n.infNFe.Versao, 4.0);
    EXPECT_EQ(n.Ide.dEmi, QDateTime(QDate(2026, 12, 10), QTime(10, 30, 0), Qt::OffsetFromUTC, -3 * 3600));
    // QDateTime equality compares instants, so 10:30 at -03:00 would also equal 13:30 UTC. This
    // line makes sure that the offset form itself was kept.
    EXPECT_EQ(n.Ide.dEmi.timeSpec(), Qt::OffsetFromUTC);
    ASSERT_EQ(n.Ide.NFref.Count(), 4);
    EXPECT_EQ(n.Ide.NFref[1].RefNF.nNF, 345);
    EXPECT_EQ(n.Ide.NFref[2].RefNFP.CNPJCPF, "12345678909");
    EXPECT_EQ(n.Ide.NFref[2].RefNFP.modelo, "4");
    EXPECT_EQ(n.Ide.NFref[3].RefECF.modelo, TdznECFModRef::ECFModRef2D);
    EXPECT_EQ(n.Entrega.xLgr, "RUA B & C");
    ASSERT_EQ(n.Det.Count(), 5);
    // The reserved characters travel as references in the XML and must come back as plain
    // characters, neither left escaped nor decoded twice.
    EXPECT_EQ(n.Det[0].infAdProd, "Sem cebola & sem <sal> \"bem\" passado");
    // Eight decimals have to survive, hence the comparison through D and not through C, which the
    // amounts use.
    EXPECT_EQ(n.Det[0].Prod.vUnCom, D("10.12345678"));
    EXPECT_EQ(n.Det[1].Prod.DI[0].adi.Count(), 2);
    EXPECT_EQ(n.Det[1].Prod.DI[0].tpIntermedio, TdznTipoIntermedio::tiContaOrdem);
    // The CST enumeration has separate values for the same code in different ICMS groups, so this
    // must be cstPart10 and not the plain value for 10. The item below does the same with
    // cstRep60.
    EXPECT_EQ(n.Det[1].Imposto.ICMS.CST, dfe::TdznCSTIcms::cstPart10);
    EXPECT_EQ(n.Det[2].Imposto.ICMS.CST, dfe::TdznCSTIcms::cstRep60);
    EXPECT_EQ(n.Det[2].Prod.comb.encerrante.vEncIni, C("1000.5"));
    EXPECT_EQ(n.Det[2].Prod.comb.ICMSCons.UFcons, "SP");
    EXPECT_EQ(n.Det[4].Imposto.ICMS.motRedAdRem, TmotRedAdRem::motOutros);
    EXPECT_EQ(n.Transp.Vol.Count(), 2);
    EXPECT_EQ(n.Transp.Vol[1].Lacres[1].nLacre, "L2B");
    EXPECT_EQ(n.Transp.retTransp.cMunFG, 3550308);
    EXPECT_EQ(n.Cobr.Dup.Count(), 2);
    EXPECT_EQ(n.pag[0].tBand, TdznBandeiraCartao::bcMasterCard);
    // Covers a character outside ASCII, which would be damaged if writer and reader disagreed on
    // the encoding.
    EXPECT_EQ(n.InfAdic.obsCont[0].xCampo, "Garçom");
    EXPECT_EQ(n.agropecuario.guiaTransito.tpGuia, TtpGuia::tpgGTA);
}

TEST_F(Leitura, NfceVoltaComCreditoTrocoEQRCode)
{
    TNFe original;
    rd_test::nfceSimples(original, true);
    TNFe n;
    ler(n, escrever(original));
    ASSERT_EQ(n.Det.Count(), 2);
    EXPECT_EQ(n.Det[0].Imposto.ICMS.CSOSN, dfe::TdznCSOSNIcms::csosn102);
    // An item carries either a CSOSN or a CST. When the CSOSN is the one read, the CST must end up
    // as the empty value and not as the first real code.
    EXPECT_EQ(n.Det[0].Imposto.ICMS.CST, dfe::TdznCSTIcms::cstVazio);
    ASSERT_EQ(n.Det[0].Prod.CredPresumido.Count(), 2);
    EXPECT_EQ(n.Det[0].Prod.CredPresumido[0].pCredPresumido, C("2.5"));
    EXPECT_EQ(n.Det[0].Prod.CredPresumido[1].pCredPresumido, C("5"));
    EXPECT_EQ(n.Det[0].Prod.CredPresumido[1].vCredPresumido, C("0.5"));
    // Ten decimals in the unit price, two more than in the complete document.
    EXPECT_EQ(n.Det[1].Prod.vUnCom, D("12.3456789012"));
    EXPECT_EQ(n.Det[1].Prod.vUnTrib, D("12.3456789012"));
    EXPECT_EQ(n.Det[1].Prod.qCom, C("1.5"));
    EXPECT_EQ(n.pag.Count(), 2);
    EXPECT_EQ(n.pag.vTroco, C("1.48"));
    EXPECT_EQ(n.pag[0].indPag, TdznIndicadorPagamento::ipNenhum);
    EXPECT_EQ(n.infNFeSupl.qrCode, original.infNFeSupl.qrCode);
    EXPECT_EQ(n.infNFeSupl.urlChave, original.infNFeSupl.urlChave);
}

TEST_F(Leitura, ProcessadoTrazOProtocoloComAHoraComoEscrita)
{
    TNFe original;
    rd_test::nfceSimples(original, false);
    original.signature.DigestValue = QStringLiteral("ZGlnZXN0");
    original.signature.SignatureValue = QStringLiteral("c2lnbmF0dXJl");
    original.signature.X509Certificate = QStringLiteral("Y2VydA==");
    original.procNFe.tpAmb = dfe::TdznTipoAmbiente::taHomologacao;
    original.procNFe.verAplic = QStringLiteral("SP_NFCE_PL_009_V400");
    // Given without a zone, so it is a local time of the machine. The writer puts the clock time
    // down with the suffix -03:00, and that is what the reader has to return.
    original.procNFe.dhRecbto = QDateTime(QDate(2026, 12, 10), QTime(10, 31, 2));
    original.procNFe.nProt = QStringLiteral("135260000000001");
    escrever(original); // computes the key
    // Drops the three letters of the NFe prefix, leaving the bare key that the protocol carries.
    // This has to come after the first write, because the ID is only computed there.
    original.procNFe.chNFe = original.infNFe.ID.mid(3);
    original.procNFe.digVal = QStringLiteral("ZGlnZXN0");
    original.procNFe.cStat = 100;
    original.procNFe.xMotivo = QStringLiteral("Autorizado o uso da NF-e");
    const QString xml = escrever(original);
    // Confirms that this second write wrapped the document together with its protocol. Otherwise
    // the checks on procNFe below would fail for a reason that is hard to see.
    ASSERT_TRUE(xml.startsWith("<nfeProc"));

    TNFe n;
    ler(n, xml);
    EXPECT_EQ(n.procNFe.cStat, 100);
    EXPECT_EQ(n.procNFe.nProt, "135260000000001");
    // The expected value states its offset explicitly, so the comparison does not depend on the
    // time zone of the machine that runs the test.
    EXPECT_EQ(n.procNFe.dhRecbto, QDateTime(QDate(2026, 12, 10), QTime(10, 31, 2), Qt::OffsetFromUTC, -3 * 3600));
    EXPECT_EQ(n.procNFe.chNFe, original.infNFe.ID.mid(3));
    // The test never sets the URI. The writer derives it from the document ID, and the reader
    // returns it with the leading # still in place.
    EXPECT_EQ(n.signature.URI, "#" + original.infNFe.ID);
    EXPECT_EQ(n.signature.DigestValue, "ZGlnZXN0");
    EXPECT_EQ(escrever(n), xml);

    // Another time-zone suffix keeps the clock time and its own offset, also when written back.
    TNFe m;
    QString outro = xml;
    // If the writer stopped producing this exact text, the replacement would change nothing and
    // the offset check below would fail, so the case cannot pass by accident.
    outro.replace("10:31:02-03:00", "10:31:02-04:00");
    ler(m, outro);
    // Compares clock times, not instants: both are 10:31:02, although they lie an hour apart, at
    // 13:31:02 and 14:31:02 UTC. A reader that converted to a fixed offset would fail here.
    EXPECT_EQ(m.procNFe.dhRecbto.time(), n.procNFe.dhRecbto.time());
    EXPECT_EQ(m.procNFe.dhRecbto.offsetFromUtc(), -4 * 3600);
    EXPECT_EQ(escrever(m), outro);
}

// ---- Frame and identification --------------------------------------------------------------------

TEST_F(Leitura, SemIdOuSemVersaoLevantaAMensagem)
{
    struct Caso {
        QString xml;
        QString mensagem;
    };
    // Each text lacks just one usable attribute, so the order in which the two are checked is not
    // covered. An Id holding only the NFe prefix counts as missing, and so does a versao that is
    // not a number.
    const Caso casos[] = {
        {"<NFe><infNFe versao=\"4.00\"><ide><cUF>35</cUF></ide></infNFe></NFe>", "Não encontrei o atributo: Id"},
        {"<NFe><infNFe versao=\"4.00\" Id=\"NFe\"><ide/></infNFe></NFe>", "Não encontrei o atributo: Id"},
        {"<NFe><infNFe Id=\"" + kId + "\"><ide/></infNFe></NFe>", "Não encontrei o atributo: versao"},
        {"<NFe><infNFe versao=\"x\" Id=\"" + kId + "\"><ide/></infNFe></NFe>", "Não encontrei o atributo: versao"},
    };
    for (const Caso &c : casos) {
        TNFe n;
        // Uses a reader directly instead of ler, so that the exception can be caught and its
        // message compared.
        TNFeR r(n);
        r.Leitor.Arquivo = c.xml;
        try {
            r.LerXml();
            // Records the failure and lets the loop go on, so the remaining cases still run when
            // one text is accepted.
            ADD_FAILURE() << "sem exceção: " << c.xml.toStdString();
        } catch (const platform::EDAZuException &e) {
            EXPECT_EQ(e.message(), c.mensagem) << c.xml.toStdString();
        }
    }
}

TEST_F(Leitura, VersaoDoInfNFeDecideOsCamposLidos)
{
    // One text holds the fields of old and new layouts side by side. dhEmi and dEmi carry
    // different dates on purpose, so the date found in the model tells which of the two was read.
    const QString ide = QStringLiteral(
        "<ide><cUF>35</cUF><cNF>00000000</cNF><indPag>1</indPag><dhEmi>2024-03-05T14:30:00-02:00</dhEmi>"
        "<dEmi>2024-01-02</dEmi><dSaiEnt>2024-01-03</dSaiEnt><hSaiEnt>11:12:13</hSaiEnt><idDest>2</idDest>"
        "<indFinal>1</indFinal><indPres>1</indPres><indIntermed>1</indIntermed></ide>"
        "<dest><CPF>12345678909</CPF><idEstrangeiro>X1</idEstrangeiro><indIEDest>9</indIEDest><IM>123</IM></dest>");
    struct Caso {
        QString versao;
        QDateTime dEmi;
        bool leuV3;
        bool leuIntermed;
    };
    // From 3.10 on, the issue time comes from dhEmi with its own offset; in 2.00 it comes from
    // dEmi, as midnight local time. indIntermed is read only in 4.00, which is what separates the
    // first two rows.
    const Caso casos[] = {
        {"4.00", QDateTime(QDate(2024, 3, 5), QTime(14, 30), Qt::OffsetFromUTC, -2 * 3600), true, true},
        {"3.10", QDateTime(QDate(2024, 3, 5), QTime(14, 30), Qt::OffsetFromUTC, -2 * 3600), true, false},
        {"2.00", QDateTime(QDate(2024, 1, 2), QTime(0, 0)), false, false},
    };
    for (const Caso &c : casos) {
        TNFe n;
        ler(n, doc(ide, c.versao));
        SCOPED_TRACE(c.versao.toStdString());
        EXPECT_EQ(n.Ide.dEmi, c.dEmi);
        // A cNF of zeros is stored as -2, not 0, the same value that a missing cNF gives in the
        // header rules below.
        EXPECT_EQ(n.Ide.cNF, -2);
        EXPECT_EQ(n.Ide.indPag, TdznIndicadorPagamento::ipPrazo);
        // Comparing two booleans tests both directions: for 2.00 the element is present in the
        // text, but the model must not show its value.
        EXPECT_EQ(n.Ide.idDest == TdznDestinoOperacao::doInterestadual, c.leuV3);
        EXPECT_EQ(n.Ide.indFinal == TdznConsumidorFinal::cfConsumidorFinal, c.leuV3);
        EXPECT_EQ(n.Dest.idEstrangeiro == "X1", c.leuV3);
        EXPECT_EQ(n.Dest.IM == "123", c.leuV3);
        EXPECT_EQ(n.Dest.indIEDest == dfe::TpcnindIEDest::inNaoContribuinte, c.leuV3);
        EXPECT_EQ(n.Ide.indIntermed == TindIntermed::iiOperacaoComIntermediador, c.leuIntermed);
        // In 2.00 the exit date and the exit time are two separate elements and land in two
        // separate fields.
        if (!c.leuV3) {
            EXPECT_EQ(n.Ide.dSaiEnt.date(), QDate(2024, 1, 3));
            EXPECT_EQ(n.Ide.hSaiEnt.time(), QTime(11, 12, 13));
        }
    }
}

TEST_F(Leitura, RegrasDoCabecalho)
{
    struct Caso {
        const char *nome;
        QString xml;
        // Runs on the new model before the read. Seeding a value here shows whether the reader
        // overwrites a field or leaves it alone when its group is absent.
        std::function<void(TNFe &)> antes;
        std::function<void(const TNFe &)> verificar;
    };
    const auto nada = [](TNFe &) {};
    const Caso casos[] = {
        {"nfeProc com outra versao le pela do infNFe",
         "<nfeProc versao=\"3.10\">" + doc("<ide><indIntermed>1</indIntermed></ide>") + "</nfeProc>", nada,
         [](const TNFe &n) {
             // The outer element says 3.10 and infNFe says 4.00. indIntermed is read only in
             // layout 4, so finding it set proves that the inner version also steers the reading,
             // not just the stored number.
             EXPECT_DOUBLE_EQ(n.infNFe.Versao, 4.0);
             EXPECT_EQ(n.Ide.indIntermed, TindIntermed::iiOperacaoComIntermediador);
         }},
        {"Id de elemento externo e ignorado",
         "<nfeProc versao=\"4.00\" Id=\"ID999\">" + doc("<ide><cUF>35</cUF></ide>") + "</nfeProc>", nada,
         [](const TNFe &n) { EXPECT_EQ(n.infNFe.ID, kId); }},
        {"cNF ausente vira -2", doc("<ide><cUF>35</cUF></ide>"), nada,
         [](const TNFe &n) { EXPECT_EQ(n.Ide.cNF, -2); }},
        {"layout 4 sem indPag da ipNenhum", doc("<ide><cUF>35</cUF></ide>"), nada,
         [](const TNFe &n) { EXPECT_EQ(n.Ide.indPag, TdznIndicadorPagamento::ipNenhum); }},
        {"campo em outra caixa e lido", doc("<ide><CUF>41</CUF></ide>"), nada,
         [](const TNFe &n) { EXPECT_EQ(n.Ide.cUF, 41); }},
        {"grupo em outra caixa nao e achado", doc("<IDE><cUF>41</cUF></IDE>"), [](TNFe &n) { n.Ide.cUF = 7; },
         [](const TNFe &n) { EXPECT_EQ(n.Ide.cUF, 7); }},
        {"grupo com prefixo nao e achado", doc("<nfe:ide><cUF>41</cUF></nfe:ide>"), [](TNFe &n) { n.Ide.cUF = 7; },
         [](const TNFe &n) { EXPECT_EQ(n.Ide.cUF, 7); }},
        {"enderDest sem pais e retirada sem pais",
         doc("<dest><CNPJ>11222333000181</CNPJ><enderDest><xLgr>A</xLgr></enderDest></dest>"
             "<retirada><CNPJ>11222333000181</CNPJ><xLgr>B</xLgr></retirada>"),
         nada,
         [](const TNFe &n) {
             // The two addresses differ when the country is missing: the recipient's falls back to
             // 1058 and BRASIL, while the pickup address gets 0 and an empty name.
             EXPECT_EQ(n.Dest.EnderDest.cPais, 1058);
             EXPECT_EQ(n.Dest.EnderDest.xPais, "BRASIL");
             EXPECT_EQ(n.Retirada.cPais, 0);
             EXPECT_EQ(n.Retirada.xPais, "");
             EXPECT_EQ(n.Retirada.xLgr, "B");
         }},
        {"sem dest mantem o destinatario", doc("<ide><cUF>35</cUF></ide>"),
         [](TNFe &n) {
             // All three fields are seeded with values that differ from what a missing group might
             // leave, so that both keeping and resetting can be seen.
             n.Dest.xNome = QStringLiteral("ANTIGO");
             n.Dest.CNPJCPF = QStringLiteral("12345678909");
             n.Dest.indIEDest = dfe::TpcnindIEDest::inContribuinte;
         },
         [](const TNFe &n) {
             EXPECT_EQ(n.Dest.xNome, "ANTIGO");
             EXPECT_EQ(n.Dest.CNPJCPF, "12345678909");
             // The exception to the rule: without dest the name and the document number stay, but
             // the indicator is still reset, here from inContribuinte to inNaoContribuinte.
             EXPECT_EQ(n.Dest.indIEDest, dfe::TpcnindIEDest::inNaoContribuinte);
         }},
        {"aspas simples",
         QStringLiteral("<NFe><infNFe versao='4.00' Id='") + kId +
             "'><ide><cUF>35</cUF></ide><det nItem='1'><prod><cProd>9</cProd></prod></det><total/></infNFe></NFe>",
         nada,
         [](const TNFe &n) {
             EXPECT_EQ(n.infNFe.ID, kId);
             EXPECT_EQ(n.Ide.cUF, 35);
             ASSERT_EQ(n.Det.Count(), 1);
             EXPECT_EQ(n.Det[0].Prod.cProd, "9");
         }},
        {"NFref de NF-e e de NF de produtor",
         doc("<ide><cUF>35</cUF><NFref><refNFe>1234</refNFe></NFref><NFref><refNFP><cUF>41</cUF><AAMM>2401</AAMM>"
             "<CPF>12345678909</CPF><IE>ISENTO</IE><serie>1</serie><nNF>9</nNF></refNFP></NFref></ide>"),
         nada,
         [](const TNFe &n) {
             ASSERT_EQ(n.Ide.NFref.Count(), 2);
             EXPECT_EQ(n.Ide.NFref[0].refNFe, "1234");
             // Each NFref must be read within its own limits. The 41 belongs to the second entry
             // and must not leak into the first, which has no refNFP.
             EXPECT_EQ(n.Ide.NFref[0].RefNFP.cUF, 0);
             EXPECT_EQ(n.Ide.NFref[1].RefNFP.cUF, 41);
             EXPECT_EQ(n.Ide.NFref[1].RefNFP.CNPJCPF, "12345678909");
             // With no model element in the group, the text becomes "0" rather than empty.
             EXPECT_EQ(n.Ide.NFref[1].RefNFP.modelo, "0");
         }},
    };
    // A new model for each case keeps the values seeded by one row from reaching the next.
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        TNFe n;
        c.antes(n);
        ler(n, c.xml);
        c.verificar(n);
    }
}

// ---- Items -------------------------------------------------------------------------------------------

QString item(int numero, const QString &corpo)
{
    // The number is filled in before the body is appended, so a % sequence inside the body is not
    // taken for a placeholder.
    return QStringLiteral("<det nItem=\"%1\">").arg(numero) + corpo + QStringLiteral("</det>");
}

TEST_F(Leitura, RegrasDosItens)
{
    struct Caso {
        const char *nome;
        QString corpo;
        std::function<void(const TNFe &)> verificar;
    };
    // Pattern for one ICMS group; each use fills its own copy through arg, so the pattern can be
    // shared between items and rows.
    const QString icms = QStringLiteral("<imposto><ICMS>%1</ICMS></imposto>");
    const Caso casos[] = {
        {"itens 3 1 2 na ordem do texto",
         item(3, "<prod><cProd>C</cProd></prod>") + item(1, "<prod><cProd>A</cProd></prod>") +
             item(2, "<prod><cProd>B</cProd></prod>") + "<total/>",
         [](const TNFe &n) {
             // Position follows the text and the number follows the attribute: nItem 3 sits at
             // index 0 and nItem 1 at index 1. Nothing is sorted, and an index cannot be derived
             // from nItem.
             ASSERT_EQ(n.Det.Count(), 3);
             EXPECT_EQ(n.Det[0].Prod.nItem, 3);
             EXPECT_EQ(n.Det[0].Prod.cProd, "C");
             EXPECT_EQ(n.Det[1].Prod.nItem, 1);
             EXPECT_EQ(n.Det[2].Prod.cProd, "B");
         }},
        {"itens lidos sem depender do total", item(1, "<prod><cProd>A</cProd></prod>"),
         [](const TNFe &n) { EXPECT_EQ(n.Det.Count(), 1); }},
        {"infAdProd com CR LF e com LF (o XML normaliza as quebras)",
         item(1, "<infAdProd>linha 1\r\nlinha 2</infAdProd>") + item(2, "<infAdProd>linha 1\nlinha 2</infAdProd>") +
             "<total/>",
         [](const TNFe &n) {
             ASSERT_EQ(n.Det.Count(), 2);
             EXPECT_EQ(n.Det[0].infAdProd, "linha 1\nlinha 2");
             EXPECT_EQ(n.Det[1].infAdProd, "linha 1\nlinha 2");
         }},
        {"CST e CSOSN pelas variantes",
         item(1, icms.arg("<ICMSPart><orig>0</orig><CST>10</CST></ICMSPart>")) +
             item(2, icms.arg("<ICMSST><orig>0</orig><CST>60</CST></ICMSST>")) +
             item(3, icms.arg("<ICMS60><orig>0</orig><CST>60</CST></ICMS60>")) +
             item(4, icms.arg("<ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102>")) +
             item(5, icms.arg("<ICMS00><orig>0</orig><CST>00</CST></ICMS00>")) +
             item(6, icms.arg("<ICMSPart><orig>0</orig><CST>90</CST></ICMSPart>")) +
             item(7, icms.arg("<ICMSST><orig>0</orig><CST>41</CST></ICMSST>")) + "<total/>",
         [](const TNFe &n) {
             using dfe::TdznCSOSNIcms;
             using dfe::TdznCSTIcms;
             ASSERT_EQ(n.Det.Count(), 7);
             EXPECT_EQ(n.Det[0].Imposto.ICMS.CST, TdznCSTIcms::cstPart10);
             // The group name decides, not the code alone: 60 inside ICMSST gives cstRep60, while
             // the same 60 inside ICMS60 gives cst60.
             EXPECT_EQ(n.Det[1].Imposto.ICMS.CST, TdznCSTIcms::cstRep60);
             EXPECT_EQ(n.Det[2].Imposto.ICMS.CST, TdznCSTIcms::cst60);
             EXPECT_EQ(n.Det[3].Imposto.ICMS.CSOSN, TdznCSOSNIcms::csosn102);
             EXPECT_EQ(n.Det[3].Imposto.ICMS.CST, TdznCSTIcms::cstVazio);
             EXPECT_EQ(n.Det[4].Imposto.ICMS.CST, TdznCSTIcms::cst00);
             EXPECT_EQ(n.Det[4].Imposto.ICMS.CSOSN, TdznCSOSNIcms::csosnVazio);
             EXPECT_EQ(n.Det[5].Imposto.ICMS.CST, TdznCSTIcms::cstPart90);
             EXPECT_EQ(n.Det[6].Imposto.ICMS.CST, TdznCSTIcms::cstRep41);
         }},
        {"indicadores do ICMS e indTot",
         item(1, "<prod><cProd>A</cProd></prod>" +
                     icms.arg("<ICMS15><CST>15</CST><pRedAdRem>10.00</pRedAdRem><motRedAdRem>9</motRedAdRem>"
                              "<indDeduzDeson>0</indDeduzDeson></ICMS15>")) +
             item(2, "<prod><indTot>1</indTot></prod>" + icms.arg("<ICMS15><CST>15</CST><motRedAdRem>9</motRedAdRem></ICMS15>")) +
             "<total/>",
         [](const TNFe &n) {
             ASSERT_EQ(n.Det.Count(), 2);
             EXPECT_EQ(n.Det[0].Imposto.ICMS.motRedAdRem, TmotRedAdRem::motOutros);
             // An indicator of 0 is an answer and reads as tieNao; a missing element, as in the
             // second item, reads as tieNenhum. The two must stay distinct.
             EXPECT_EQ(n.Det[0].Imposto.ICMS.indDeduzDeson, dfe::TIndicadorEx::tieNao);
             // A missing indTot means that the item does not add to the total; only the second
             // item, with an explicit 1, gets itSomaTotalNFe.
             EXPECT_EQ(n.Det[0].Prod.IndTot, TdznIndicadorTotal::itNaoSomaTotalNFe);
             // pRedAdRem 0 leaves the item's default reason untouched.
             EXPECT_EQ(n.Det[1].Imposto.ICMS.motRedAdRem, TmotRedAdRem{});
             EXPECT_EQ(n.Det[1].Imposto.ICMS.indDeduzDeson, dfe::TIndicadorEx::tieNenhum);
             EXPECT_EQ(n.Det[1].Prod.IndTot, TdznIndicadorTotal::itSomaTotalNFe);
         }},
        {"dois gCred e casas decimais",
         item(1, "<prod><cProd>A</cProd><gCred><cCredPresumido>X1</cCredPresumido><pCredPresumido>1.5000</pCredPresumido>"
                 "<vCredPresumido>0.15</vCredPresumido></gCred><gCred><cCredPresumido>X2</cCredPresumido>"
                 "<pCredPresumido>2.2500</pCredPresumido><vCredPresumido>0.23</vCredPresumido></gCred>"
                 "<qCom>1.5</qCom><vUnCom>12.3456789012</vUnCom></prod>") +
             "<total/>",
         [](const TNFe &n) {
             ASSERT_EQ(n.Det.Count(), 1);
             const TProd &p = n.Det[0].Prod;
             ASSERT_EQ(p.CredPresumido.Count(), 2);
             // Each gCred must yield its own entry. Searching the whole item for the first match
             // would give X1 twice.
             EXPECT_EQ(p.CredPresumido[1].cCredPresumido, "X2");
             EXPECT_EQ(p.CredPresumido[0].pCredPresumido, C("1.5"));
             EXPECT_EQ(p.CredPresumido[1].pCredPresumido, C("2.25"));
             EXPECT_EQ(p.CredPresumido[1].vCredPresumido, C("0.23"));
             // The fields on either side of the repeated gCred groups must still be found once
             // those have been read.
             EXPECT_EQ(p.cProd, "A");
             EXPECT_EQ(p.qCom, C("1.5"));
             EXPECT_EQ(p.vUnCom, D("12.3456789012"));
         }},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        TNFe n;
        n.Det.Add(); // cleared by every read
        ler(n, doc(c.corpo));
        c.verificar(n);
    }
}

TEST_F(Leitura, NumeroDeItemInvalidoLevantaEMantemOsAnteriores)
{
    const QString casos[] = {
        item(1, "<prod><cProd>A</cProd></prod>") + "<det nItem=\"x\"><prod/></det><total/>",
        item(1, "<prod><cProd>A</cProd></prod>") + "<det nItem=''><prod/></det><total/>",
    };
    for (const QString &corpo : casos) {
        TNFe n;
        TNFeR r(n);
        r.Leitor.Arquivo = doc(corpo);
        EXPECT_THROW(r.LerXml(), platform::EConvertError) << corpo.toStdString();
        // The first item was already stored when the second one failed, and it stays. The count of
        // 1 also shows that the number is converted before an entry is added, so no half-filled
        // item remains.
        ASSERT_EQ(n.Det.Count(), 1);
        EXPECT_EQ(n.Det[0].Prod.cProd, "A");
    }
}

// ---- Closing groups ----------------------------------------------------------------------------------

TEST_F(Leitura, RegrasDosGruposFinais)
{
    struct Caso {
        const char *nome;
        QString xml;
        std::function<void(TNFe &)> antes;
        std::function<void(const TNFe &)> verificar;
    };
    const auto nada = [](TNFe &) {};
    // Seeds a payment of 9 that appears in none of the texts, so its presence after the read shows
    // whether the list was cleared.
    const auto umPagamento = [](TNFe &n) { n.pag.Add().vPag = C("9"); };
    const Caso casos[] = {
        {"detPag e vTroco no layout 4",
         doc("<pag><detPag><tPag>01</tPag><vPag>20.00</vPag></detPag><detPag><indPag>1</indPag><tPag>03</tPag>"
             "<vPag>5.00</vPag><card><tpIntegra>2</tpIntegra><tBand>01</tBand></card></detPag><vTroco>4.50</vTroco></pag>"),
         umPagamento,
         [](const TNFe &n) {
             // Two and not three: the seeded payment was dropped before the detPag groups were
             // added.
             ASSERT_EQ(n.pag.Count(), 2);
             EXPECT_EQ(n.pag.vTroco, C("4.50"));
             EXPECT_EQ(n.pag[0].indPag, TdznIndicadorPagamento::ipNenhum);
             EXPECT_EQ(n.pag[1].indPag, TdznIndicadorPagamento::ipPrazo);
             EXPECT_EQ(n.pag[1].tBand, TdznBandeiraCartao::bcVisa);
             EXPECT_EQ(n.pag[1].tpIntegra, dfe::TtpIntegra::tiPagNaoIntegrado);
         }},
        {"pag repetido no layout 3.10",
         doc("<pag><tPag>01</tPag><vPag>1.00</vPag></pag><pag><tPag>04</tPag><vPag>2.00</vPag></pag>", "3.10"),
         umPagamento,
         [](const TNFe &n) {
             // In 3.10 each pag is one payment in itself, with no detPag level, so the repetition
             // is counted on pag. In 2.00, the next case, the group is ignored and the seeded
             // payment survives.
             ASSERT_EQ(n.pag.Count(), 2);
             EXPECT_EQ(n.pag[1].tPag, TdznFormaPagamento::fpCartaoDebito);
             EXPECT_EQ(n.pag[1].vPag, C("2"));
         }},
        {"layout 2.00 nao mexe nos pagamentos", doc("<pag><tPag>01</tPag><vPag>1.00</vPag></pag>", "2.00"),
         umPagamento, [](const TNFe &n) { ASSERT_EQ(n.pag.Count(), 1); EXPECT_EQ(n.pag[0].vPag, C("9")); }},
        {"ISSQNtot sem cRegTrib", doc("<total><ISSQNtot><vServ>1.00</vServ></ISSQNtot></total>"),
         [](TNFe &n) { n.Total.ISSQNtot.cRegTrib = dfe::TdznRegTribISSQN::RTISSMEI; },
         [](const TNFe &n) { EXPECT_EQ(n.Total.ISSQNtot.cRegTrib, dfe::TdznRegTribISSQN::RTISSNenhum); }},
        {"qrCode em CDATA", doc("<infNFeSupl><qrCode><![CDATA[http://x/q?a=1&b=<2>]]></qrCode></infNFeSupl>"), nada,
         [](const TNFe &n) { EXPECT_EQ(n.infNFeSupl.qrCode, "http://x/q?a=1&b=<2>"); }},
        {"qrCode com referencias", doc("<infNFeSupl><qrCode>http://x/q?a=1&amp;b=2</qrCode></infNFeSupl>"), nada,
         [](const TNFe &n) { EXPECT_EQ(n.infNFeSupl.qrCode, "http://x/q?a=1&b=2"); }},
        {"cobr so com dup mantem a fatura",
         doc("<cobr><dup><nDup>001</nDup><dVenc>2027-01-10</dVenc><vDup>5.00</vDup></dup>"
             "<dup><nDup>002</nDup><vDup>6.00</vDup></dup></cobr>"),
         [](TNFe &n) { n.Cobr.Fat.nFat = QStringLiteral("F1"); },
         [](const TNFe &n) {
             // A cobr without fat leaves the invoice part as it was, although the instalments of
             // the same group are read.
             EXPECT_EQ(n.Cobr.Fat.nFat, "F1");
             ASSERT_EQ(n.Cobr.Dup.Count(), 2);
             EXPECT_EQ(n.Cobr.Dup[0].dVenc.date(), QDate(2027, 1, 10));
             EXPECT_EQ(n.Cobr.Dup[1].vDup, C("6"));
         }},
        {"agropecuario com defensivo e guia so le o defensivo",
         doc("<agropecuario><defensivo><nReceituario>R1</nReceituario><CPFRespTec>1</CPFRespTec></defensivo>"
             "<guiaTransito><tpGuia>1</tpGuia><nGuia>5</nGuia></guiaTransito></agropecuario>"),
         nada,
         [](const TNFe &n) {
             EXPECT_EQ(n.agropecuario.defensivo.nReceituario, "R1");
             // Both groups are in the text, but defensivo takes precedence and the guide keeps its
             // empty values.
             EXPECT_EQ(n.agropecuario.guiaTransito.tpGuia, TtpGuia::tpgNenhum);
             EXPECT_EQ(n.agropecuario.guiaTransito.nGuia, "");
         }},
        {"sem transp mantem volumes e reboques", doc("<ide><cUF>35</cUF></ide>"),
         [](TNFe &n) {
             // Unlike the items, which each read clears, these lists are left alone when the
             // document has no transp group.
             n.Transp.Vol.Add().qVol = 3;
             n.Transp.Reboque.Add().placa = QStringLiteral("P");
         },
         [](const TNFe &n) {
             EXPECT_EQ(n.Transp.Vol.Count(), 1);
             EXPECT_EQ(n.Transp.Reboque.Count(), 1);
         }},
        {"documento sem protNFe mantem o protocolo", doc("<ide><cUF>35</cUF></ide>"),
         [](TNFe &n) { n.procNFe.cStat = 100; }, [](const TNFe &n) { EXPECT_EQ(n.procNFe.cStat, 100); }},
        {"cana com fornecimento diario",
         doc("<cana><safra>2024/2025</safra><qTotMes>1.1234567891</qTotMes><forDia dia=\"3\"><qtde>2.5</qtde>"
             "</forDia><forDia dia=\"4\"><qtde>1</qtde></forDia><deduc><xDed>X</xDed><vDed>1.00</vDed></deduc></cana>"),
         nada,
         [](const TNFe &n) {
             EXPECT_EQ(n.cana.qTotMes, D("1.1234567891"));
             ASSERT_EQ(n.cana.fordia.Count(), 2);
             // The day comes from the dia attribute, not from the position: the entry at index 1
             // is day 4.
             EXPECT_EQ(n.cana.fordia[1].dia, 4);
             EXPECT_EQ(n.cana.fordia[0].qtde, C("2.5"));
             EXPECT_EQ(n.cana.deduc[0].vDed, C("1"));
         }},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        TNFe n;
        c.antes(n);
        ler(n, c.xml);
        c.verificar(n);
    }
}

TEST_F(Leitura, ConversoesInvalidasLevantamEMantemOQueFoiLido)
{
    struct Caso {
        const char *nome;
        QString corpo;
        QString mensagem; // empty: only the exception type is checked
    };
    // Each row breaks one conversion: a missing municipality code, a missing day attribute, an
    // enumeration code outside the table, month 13 with day 45, and letters where the month should
    // be. Absent numbers raise here instead of turning into 0, unlike cUF in a refNFP.
    const Caso casos[] = {
        {"cMunFG vazio", "<transp><modFrete>9</modFrete><retTransp><vServ>1.00</vServ></retTransp></transp>", {}},
        {"dia ausente", "<cana><forDia><qtde>1</qtde></forDia></cana>", {}},
        {"tpGuia desconhecido", "<agropecuario><guiaTransito><tpGuia>8</tpGuia></guiaTransito></agropecuario>",
         "Valor string inválido para TtpGuia: 8"},
        {"dhRecbto malformado", "<protNFe><infProt><dhRecbto>2024-13-45T10:00:00</dhRecbto></infProt></protNFe>", {}},
        {"dVenc malformado", "<cobr><dup><dVenc>10/xx/2024</dVenc></dup></cobr>", {}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        TNFe n;
        TNFeR r(n);
        r.Leitor.Arquivo = doc("<ide><cUF>35</cUF></ide>" + c.corpo);
        try {
            r.LerXml();
            ADD_FAILURE() << "sem exceção";
        } catch (const platform::EDAZuException &e) {
            if (!c.mensagem.isEmpty()) {
                EXPECT_EQ(e.message(), c.mensagem);
            }
        }
        // The valid ide comes before the broken group and its value is still there: a failed read
        // is not rolled back, so a caller that catches the exception holds a partly filled
        // document.
        EXPECT_EQ(n.Ide.cUF, 35);
    }
}

TEST_F(Leitura, OMesmoLeitorLeOProximoTexto)
{
    TNFe a;
    rd_test::nfeCompleta(a);
    const QString xml = escrever(a);
    TNFe n;
    TNFeR r(n);
    r.Leitor.Arquivo = xml;
    ASSERT_TRUE(r.LerXml());
    EXPECT_EQ(r.Leitor.Arquivo, xml); // the whole text is back after the items
    // Reuses the reader and the model on purpose. State left over from the first text, such as a
    // position or a shortened text, would make this second read go wrong.
    r.Leitor.Arquivo = doc(item(7, "<prod><cProd>Z</cProd></prod>") + "<total/>");
    ASSERT_TRUE(r.LerXml());
    // The five items of the first document must be gone; if they were kept, the count would be six
    // and index 0 would still hold an old item.
    ASSERT_EQ(n.Det.Count(), 1);
    EXPECT_EQ(n.Det[0].Prod.nItem, 7);
}

} // namespace
