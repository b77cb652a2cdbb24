// Writer edge cases: frame, header groups, items and the closing groups.
#include "testsupport/nfe_Documentos.h"

#include "dfe_base/DAZuDFeUtil.h"
#include "nfe_model/dznConversaoNFe.h"

#include <gtest/gtest.h>

#include <functional>

using namespace nfe;
using namespace nfe_test;

namespace {

// Runs the NF-e XML writer on documents built in memory and checks the text, alerts and access key
// it yields. Apart from the time stamp test, the tests fill a TNFe with preencherBase and
// adicionarItem, change the fields under test and pass it to escrever. That helper copies the
// results of one run into an Escrita, so they can still be read once the writer is gone. A run can
// also change the TNFe it is given, and some tests check the document again afterwards.
struct Escrita {
    bool ok = false;
    QString xml;
    QStringList alertas;
    QString chave;
};

// Takes the document by non-const reference because a run may normalise fields in place, as the
// GTIN and indIEDest tests check. The callback runs between construction and GerarXml, the only
// point where options can affect the output. An empty std::function tests false, so the default
// leaves the writer's own options alone.
Escrita escrever(TNFe &n, const std::function<void(TNFeW &)> &opcoes = {})
{
    TNFeW w(n);
    if (opcoes)
        opcoes(w);
    Escrita e;
    // Must come before the three reads below, which pick up what this call produces. They are made
    // whatever it returns, so a test can look at the XML of a run that returned false.
    e.ok = w.GerarXml();
    e.xml = w.Gerador.ArquivoFormatoXML;
    e.alertas = w.Gerador.ListaDeAlertas;
    e.chave = w.ChaveNFe;
    return e;
}

// Matches by substring, so a caller may pass just the field ID, such as "ID:I54/chNFe", or a whole
// message. An empty alert list gives false.
bool temAlerta(const Escrita &e, const QString &trecho)
{
    for (const QString &a : e.alertas)
        if (a.contains(trecho))
            return true;
    return false;
}

class NFeW : public ::testing::Test {
protected:
    // GoogleTest calls this once, before the first test of the suite, so the conversion set-up is
    // in place before a document is written. A test declared outside this fixture would not get
    // it.
    static void SetUpTestSuite() { nfe::InicializarConversaoNFe(); }
};

// ---- Frame ------------------------------------------------------------------------------------

TEST_F(NFeW, DestConformeModeloEIdentificacao)
{
    // Model 55 expects the dest group even with nothing to identify the recipient. Model 65
    // expects it only when there is a tax number or the state is EX, so the first row, with both
    // empty, has no group.
    struct Caso {
        int modelo;
        QString cpf, uf;
        bool dest;
    } casos[] = {
        {65, "", "", false},
        {65, "", "EX", true},
        {65, "12345678909", "", true},
        {55, "", "", true},
    };
    for (const Caso &c : casos) {
        TNFe n;
        preencherBase(n, c.modelo);
        adicionarItem(n);
        // Both fields are set in each case, even to empty, so that nothing preencherBase put there
        // can decide the result.
        n.Dest.CNPJCPF = c.cpf;
        n.Dest.EnderDest.UF = c.uf;
        const Escrita e = escrever(n);
        EXPECT_EQ(e.xml.contains("<dest>"), c.dest) << c.modelo << " " << c.cpf.toStdString() << c.uf.toStdString();
    }
}

TEST_F(NFeW, GruposConformeVersaoEModelo)
{
    // At 3.10 the payment group is expected for model 65 alone, while at 4.00 both models carry
    // all four groups. Every group is filled in every case, so a missing one is due to version or
    // model and not to missing data.
    struct Caso {
        double versao;
        int modelo;
        bool pag, intermed, respTec, urlChave;
    } casos[] = {
        {3.10, 65, true, false, false, false},
        {3.10, 55, false, false, false, false},
        {4.00, 55, true, true, true, true},
        {4.00, 65, true, true, true, true},
    };
    for (const Caso &c : casos) {
        TNFe n;
        preencherBase(n, c.modelo);
        adicionarItem(n);
        n.infNFe.Versao = c.versao;
        n.infIntermed.CNPJ = QStringLiteral("11222333000181");
        n.infIntermed.idCadIntTran = QStringLiteral("loja1");
        n.infRespTec.CNPJ = QStringLiteral("11222333000181");
        n.infNFeSupl.qrCode = QString(120, QLatin1Char('q'));
        n.infNFeSupl.urlChave = QStringLiteral("https://example.com/consulta");
        const Escrita e = escrever(n);
        EXPECT_EQ(e.xml.contains("<pag>"), c.pag) << c.versao << " " << c.modelo;
        EXPECT_EQ(e.xml.contains("<infIntermed>"), c.intermed) << c.versao << " " << c.modelo;
        EXPECT_EQ(e.xml.contains("<infRespTec>"), c.respTec) << c.versao << " " << c.modelo;
        EXPECT_EQ(e.xml.contains("<urlChave>"), c.urlChave) << c.versao << " " << c.modelo;
        // Format 'f' with two decimals keeps the trailing zero, so 3.10 appears as "3.10" and 4.00
        // as "4.00", where a default number format would shorten them.
        EXPECT_TRUE(e.xml.contains(QStringLiteral("<infNFe versao=\"%1\" Id=\"NFe").arg(c.versao, 0, 'f', 2)));
    }
}

TEST_F(NFeW, QrCodeComOuSemCDATA)
{
    // The two addresses differ in how they carry their data: one has a "?p=" parameter, the other
    // puts it in the path. The first is expected as plain text and the second inside a CDATA
    // section.
    const QString comP = QStringLiteral("https://nfce.example.com/qrcode?p=") + QString(80, QLatin1Char('1')) +
                         QStringLiteral("|2|2|1|ABC&D");
    const QString semP = QStringLiteral("https://nfce.example.com/qrcode/") + QString(80, QLatin1Char('2'));
    struct Caso {
        QString qr, esperado;
    } casos[] = {
        {comP, "<qrCode>" + comP + "</qrCode>"},
        {semP, "<qrCode><![CDATA[" + semP + "]]></qrCode>"},
        {"", ""},
    };
    for (const Caso &c : casos) {
        TNFe n;
        preencherBase(n, 65);
        adicionarItem(n);
        n.infNFeSupl.qrCode = c.qr;
        n.infNFeSupl.urlChave = QStringLiteral("https://nfce.example.com/consulta");
        const Escrita e = escrever(n);
        // An empty QR code drops the whole infNFeSupl group, even though urlChave is filled.
        // Otherwise the match runs from the end of infNFe to the end of NFe, which fixes the
        // group's place and the order of its two fields.
        if (c.qr.isEmpty())
            EXPECT_FALSE(e.xml.contains("infNFeSupl"));
        else
            EXPECT_TRUE(e.xml.contains("</infNFe><infNFeSupl>" + c.esperado +
                                       "<urlChave>https://nfce.example.com/consulta</urlChave></infNFeSupl></NFe>"))
                << e.xml.toStdString();
    }
}

TEST_F(NFeW, AssinaturaSoQuandoODocumentoTemSeusValores)
{
    TNFe n;
    preencherBase(n, 65);
    adicionarItem(n);
    // First run with the signature values still empty: no Signature element, and infNFe is the
    // last child of NFe.
    Escrita e = escrever(n);
    EXPECT_FALSE(e.xml.contains("<Signature"));
    EXPECT_TRUE(e.xml.endsWith("</infNFe></NFe>"));
    EXPECT_TRUE(e.xml.startsWith("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\""));

    n.signature.DigestValue = QStringLiteral("ZGlnZXN0");
    n.signature.SignatureValue = QStringLiteral("c2lnbmF0dXJl");
    n.signature.X509Certificate = QStringLiteral("Y2VydA==");
    e = escrever(n);
    // The reference has to name the Id of infNFe, which is "NFe" followed by the access key. The
    // expected text is therefore built from the key of this same run.
    EXPECT_TRUE(e.xml.contains("<Reference URI=\"#NFe" + e.chave + "\">")) << e.xml.toStdString();
    EXPECT_TRUE(e.xml.contains("<DigestValue>ZGlnZXN0</DigestValue>"));
    EXPECT_TRUE(e.xml.endsWith("</Signature></NFe>"));

    // The signature values are still filled from the step above, so only the taNunca option can
    // account for the missing element.
    e = escrever(n, [](TNFeW &w) { w.Opcoes.GerarTagAssinatura = dfe::TdznTagAssinatura::taNunca; });
    EXPECT_FALSE(e.xml.contains("<Signature"));
}

TEST_F(NFeW, ProtocoloSemMensagemEComMensagem)
{
    TNFe n;
    preencherBase(n, 55);
    adicionarItem(n);
    // Filling the protocol makes the writer wrap the document: nfeProc becomes the root, with NFe
    // first and protNFe after it.
    n.procNFe.nProt = QStringLiteral("135260000000001");
    n.procNFe.dhRecbto = QDateTime(QDate(2026, 7, 1), QTime(9, 0, 0));
    n.procNFe.cStat = 100;
    Escrita e = escrever(n);
    EXPECT_TRUE(e.xml.startsWith("<nfeProc versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><NFe "));
    EXPECT_TRUE(e.xml.contains("</NFe><protNFe versao=\"4.00\"><infProt><tpAmb>1</tpAmb>"));
    EXPECT_TRUE(e.xml.contains("<dhRecbto>2026-07-01T09:00:00-03:00</dhRecbto>"));
    // The reason text was never set, yet it is expected as an empty element. The end of the string
    // also shows that cMsg and xMsg are left out while they have no value.
    EXPECT_TRUE(e.xml.endsWith("<cStat>100</cStat><xMotivo></xMotivo></infProt></protNFe></nfeProc>"));

    n.procNFe.cMsg = 12;
    // The angle brackets in the message must come out as entities, or the text would be read as an
    // element. The pair cMsg and xMsg closes infProt.
    n.procNFe.xMsg = QStringLiteral("Aviso <x>");
    e = escrever(n);
    EXPECT_TRUE(e.xml.contains("<cMsg>12</cMsg><xMsg>Aviso &lt;x&gt;</xMsg></infProt>"));
}

TEST_F(NFeW, AlertaDevolveFalsoComOXmlCompleto)
{
    TNFe n;
    preencherBase(n, 65);
    adicionarItem(n);
    // One required field is emptied. The run has to return false and name the field, yet still
    // write the document to its end, with xNome as an empty element. A false result therefore does
    // not mean that the XML stops short.
    n.Emit.xNome.clear();
    const Escrita e = escrever(n);
    EXPECT_FALSE(e.ok);
    EXPECT_TRUE(e.alertas.contains(QStringLiteral("TAG:<emit> ID:C03/xNome(Razão social ou Nome) - Nenhum valor informado.")))
        << e.alertas.join('\n').toStdString();
    EXPECT_TRUE(e.xml.contains("<xNome/>"));
    EXPECT_TRUE(e.xml.endsWith("</infNFe></NFe>"));
}

TEST_F(NFeW, ChaveUsaOCNPJDaAvulsaQuandoInformado)
{
    TNFe n;
    preencherBase(n, 55);
    adicionarItem(n);
    n.Avulsa.CNPJ = QStringLiteral("45997418000153");
    const Escrita e = escrever(n);
    // The 44 digits of the key are state (2), year and month (4), CNPJ (14), model (2), series
    // (3), number (9), emission type (1), code (8) and check digit (1). The CNPJ therefore starts
    // at index 6, and the code at 2+4+14+2+3+9+1 = 35. The first six digits, 352612, are state 35
    // and December 2026.
    EXPECT_EQ(e.chave.mid(6, 14), QStringLiteral("45997418000153"));
    EXPECT_EQ(e.chave.left(6), QStringLiteral("352612"));
    EXPECT_EQ(e.chave.mid(35, 8), QStringLiteral("12345678"));
    EXPECT_TRUE(e.xml.contains("<avulsa><CNPJ>45997418000153</CNPJ>"));
}

// ---- Time stamps ------------------------------------------------------------------------------

TEST_F(NFeW, DataHoraComFusoDoEstado)
{
    // A QDateTime without an offset of its own keeps its clock digits and gains the offset in
    // force in the state on that date. In January 2018 state 35 was on summer time, hence -02:00,
    // while state 29 was not and stays at -03:00. An invalid date gives empty text instead of a
    // made-up moment.
    struct Caso {
        int cUF;
        QDateTime dt;
        const char *esperado;
    } casos[] = {
        {35, QDateTime(QDate(2026, 12, 10), QTime(10, 30)), "2026-12-10T10:30:00-03:00"},
        {35, QDateTime(QDate(2018, 1, 15), QTime(8, 0)), "2018-01-15T08:00:00-02:00"}, // summer time then
        {13, QDateTime(QDate(2026, 12, 10), QTime(10, 30)), "2026-12-10T10:30:00-04:00"},
        {12, QDateTime(QDate(2026, 12, 10), QTime(10, 30)), "2026-12-10T10:30:00-05:00"},
        {29, QDateTime(QDate(2018, 1, 15), QTime(8, 0)), "2018-01-15T08:00:00-03:00"},
        {35, QDateTime(), ""},
        // A moment that carries its own offset keeps it, whatever the state.
        {35, QDateTime(QDate(2026, 12, 10), QTime(7, 28, 14), Qt::OffsetFromUTC, -4 * 3600), "2026-12-10T07:28:14-04:00"},
        {13, QDateTime(QDate(2026, 12, 10), QTime(7, 28, 14), Qt::UTC), "2026-12-10T07:28:14+00:00"},
        {35, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::OffsetFromUTC, 5 * 3600 + 45 * 60), "2026-01-02T03:04:05+05:45"},
        // Years of fewer digits are padded; years beyond four digits are written whole.
        {35, QDateTime(QDate(7, 3, 9), QTime(23, 59, 59), Qt::UTC), "0007-03-09T23:59:59+00:00"},
        {35, QDateTime(QDate(12345, 6, 7), QTime(1, 2, 3), Qt::UTC), "12345-06-07T01:02:03+00:00"},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(DateTimeWithTimeZone(c.dt, c.cUF), QString::fromLatin1(c.esperado)) << c.esperado;
    // A moment in a zone keeps its offset; MomentoNaUF converts a moment into the state's zone.
    EXPECT_EQ(DateTimeWithTimeZone(QDateTime(QDate(2026, 12, 10), QTime(9, 0), QTimeZone("America/Manaus")), 35),
              QStringLiteral("2026-12-10T09:00:00-04:00"));
    // One instant, 13:00 UTC, seen from three states: 10:00 at -03:00, 09:00 at -04:00 and 08:00
    // at -05:00. Unlike DateTimeWithTimeZone alone, MomentoNaUF moves the clock digits.
    const QDateTime utc(QDate(2026, 12, 10), QTime(13, 0), Qt::UTC);
    EXPECT_EQ(DateTimeWithTimeZone(MomentoNaUF(utc, 35), 35), QStringLiteral("2026-12-10T10:00:00-03:00"));
    EXPECT_EQ(DateTimeWithTimeZone(MomentoNaUF(utc, 13), 13), QStringLiteral("2026-12-10T09:00:00-04:00"));
    // toLocalTime changes how the instant is expressed but not the instant itself, so the expected
    // text is the same whatever time zone the test machine uses.
    EXPECT_EQ(DateTimeWithTimeZone(MomentoNaUF(utc.toLocalTime(), 12), 12), QStringLiteral("2026-12-10T08:00:00-05:00"));
    EXPECT_FALSE(MomentoNaUF(QDateTime(), 35).isValid());
    // DateTimeTodh writes no offset. It pads the year to four digits, 999 to 0999, and gives empty
    // text for an invalid date.
    EXPECT_EQ(DateTimeTodh(QDateTime(QDate(999, 12, 31), QTime(0, 0, 1))), QStringLiteral("0999-12-31T00:00:01"));
    EXPECT_EQ(DateTimeTodh(QDateTime()), QString());
}

// ---- Municipality normalisation ---------------------------------------------------------------

TEST_F(NFeW, MunicipiosCompletadosPelaTabelaSoComAOpcao)
{
    // Sets up two opposite gaps. The issuer has a city name but code 0, and the recipient has a
    // code but no name, along with a state that does not belong to that code.
    auto montar = [](TNFe &n) {
        preencherBase(n, 55);
        adicionarItem(n);
        n.Emit.EnderEmit.cMun = 0;
        n.Emit.EnderEmit.xMun = QStringLiteral("sao paulo");
        n.Dest.EnderDest.cMun = 2304400;
        n.Dest.EnderDest.xMun.clear();
        n.Dest.EnderDest.UF = QStringLiteral("SP");
    };
    TNFe com;
    montar(com);
    const Escrita e = escrever(com, [](TNFeW &w) { w.Opcoes.NormatizarMunicipios = true; });
    // The code 3550308 is found from the name although it was typed in lower case and without its
    // accent. The name itself is written as typed.
    EXPECT_TRUE(e.xml.contains("<enderEmit><xLgr>RUA DAS FLORES</xLgr><nro>100</nro><xBairro>CENTRO</xBairro>"
                               "<cMun>3550308</cMun><xMun>sao paulo</xMun><UF>SP</UF>"))
        << e.xml.toStdString();
    // Here the code decides: 2304400 supplies the missing name, Fortaleza, and replaces the state
    // SP with CE.
    EXPECT_TRUE(e.xml.contains("<cMun>2304400</cMun><xMun>Fortaleza</xMun><UF>CE</UF>")) << e.xml.toStdString();

    // Uses a second document instead of reusing the first, since a run may alter its input and the
    // cities might already be filled in.
    TNFe sem;
    montar(sem);
    const Escrita s = escrever(sem);
    // Without the option nothing is looked up: code 0 goes into the XML as it is, and an alert
    // reports it.
    EXPECT_TRUE(s.xml.contains("<cMun>0</cMun><xMun>sao paulo</xMun>"));
    EXPECT_TRUE(temAlerta(s, "Código IBGE do município"));
}

// ---- Header groups ----------------------------------------------------------------------------

TEST_F(NFeW, IdeNaVersao400)
{
    TNFe n;
    preencherBase(n, 55);
    adicionarItem(n);
    n.Ide.dSaiEnt = QDateTime(QDate(2026, 12, 10), QTime(11, 0));
    n.Ide.indIntermed = TindIntermed::iiOperacaoSemIntermediador;
    n.Ide.dhCont = QDateTime(QDate(2026, 12, 10), QTime(9, 0));
    n.Ide.xJust = QStringLiteral("Falha de comunicacao com a SEFAZ");
    n.Ide.NFref.Add().refNFe = dfe::GerarChaveAcesso(35, QDate(2026, 1, 1), "11222333000181", 1, 5, 1, 7, 55);
    const Escrita e = escrever(n);
    // Narrowing the text to the ide element keeps fields of the same name elsewhere in the
    // document from satisfying or breaking the checks below.
    const QString ide = elemento(e.xml, "ide");
    EXPECT_FALSE(ide.contains("<indPag>"));
    EXPECT_TRUE(ide.contains("<nNF>123</nNF><dhEmi>2026-12-10T10:30:00-03:00</dhEmi>"
                             "<dhSaiEnt>2026-12-10T11:00:00-03:00</dhSaiEnt><tpNF>1</tpNF><idDest>1</idDest>"))
        << ide.toStdString();
    EXPECT_TRUE(ide.contains("<indPres>1</indPres><indIntermed>0</indIntermed><procEmi>0</procEmi>"));
    // In 4.00 the contingency pair comes before the referenced documents. In 2.00 the references
    // come earlier, straight after cMunFG.
    EXPECT_TRUE(ide.contains("<dhCont>2026-12-10T09:00:00-03:00</dhCont><xJust>Falha de comunicacao com a SEFAZ</xJust>"
                             "<NFref><refNFe>"));
    // The referenced key is built by GerarChaveAcesso instead of typed by hand, so it passes the
    // key check and the run can end without alerts.
    EXPECT_TRUE(e.ok) << e.alertas.join('\n').toStdString();

    // NFC-e: no exit date; no intermediary indicator when there is no operation.
    TNFe c;
    preencherBase(c, 65);
    adicionarItem(c);
    // The exit date is filled on purpose, so its absence from the output is due to model 65 and
    // not to an empty field.
    c.Ide.dSaiEnt = n.Ide.dSaiEnt;
    const QString ide65 = elemento(escrever(c).xml, "ide");
    EXPECT_FALSE(ide65.contains("dhSaiEnt"));
    EXPECT_FALSE(ide65.contains("indIntermed"));
    EXPECT_TRUE(ide65.endsWith("<verProc>Vantora 2.69</verProc>"));
}

TEST_F(NFeW, IdeNaVersao200)
{
    TNFe n;
    preencherBase(n, 55);
    adicionarItem(n);
    n.infNFe.Versao = 2.00;
    n.Ide.indPag = TdznIndicadorPagamento::ipPrazo;
    // Version 2.00 writes the exit date and the exit time as two fields. The date comes from
    // dSaiEnt and the time of day from hSaiEnt, whose 1899 date never reaches the output.
    n.Ide.dSaiEnt = QDateTime(QDate(2026, 12, 11), QTime());
    n.Ide.hSaiEnt = QDateTime(QDate(1899, 12, 30), QTime(14, 5, 0));
    n.Ide.dhCont = QDateTime(QDate(2026, 12, 10), QTime(9, 0));
    n.Ide.xJust = QStringLiteral("Contingencia de teste");
    n.Ide.NFref.Add().refNFe = dfe::GerarChaveAcesso(35, QDate(2026, 1, 1), "11222333000181", 1, 5, 1, 7, 55);
    const QString ide = elemento(escrever(n).xml, "ide");
    EXPECT_TRUE(ide.contains("<indPag>1</indPag>"));
    EXPECT_TRUE(ide.contains("<dEmi>2026-12-10</dEmi><dSaiEnt>2026-12-11</dSaiEnt><hSaiEnt>14:05:00</hSaiEnt>"
                             "<tpNF>1</tpNF><cMunFG>3550308</cMunFG><NFref>"))
        << ide.toStdString();
    EXPECT_FALSE(ide.contains("idDest"));
    EXPECT_FALSE(ide.contains("indFinal"));
    EXPECT_FALSE(ide.contains("indPres"));
    // At 2.00 the contingency moment ends without an offset, whereas the same value at 4.00 ends
    // in -03:00.
    EXPECT_TRUE(ide.contains("<dhCont>2026-12-10T09:00:00</dhCont>"));
}

TEST_F(NFeW, DocumentosReferenciados)
{
    const QString chave = dfe::GerarChaveAcesso(35, QDate(2026, 1, 1), "11222333000181", 1, 5, 1, 7, 55);
    TNFe n;
    preencherBase(n, 55);
    adicionarItem(n);
    // This entry fills two kinds of reference, refNFe and refNFeSig. Only refNFe is expected in
    // the output.
    TNFrefCollectionItem &a = n.Ide.NFref.Add();
    a.refNFe = chave;
    a.refNFeSig = QString(44, QLatin1Char('9'));
    TNFrefCollectionItem &b = n.Ide.NFref.Add();
    b.refNFe = chave;
    // Unlike the pair in the first entry, refNFe and RefNF are both written, inside one NFref. The
    // model number 1 is padded to two digits, 01.
    b.RefNF.cUF = 35;
    b.RefNF.AAMM = QStringLiteral("2601");
    b.RefNF.CNPJ = QStringLiteral("11222333000181");
    b.RefNF.modelo = 1;
    b.RefNF.serie = 1;
    b.RefNF.nNF = 10;
    const Escrita e = escrever(n);
    EXPECT_TRUE(e.xml.contains("<NFref><refNFe>" + chave + "</refNFe></NFref><NFref><refNFe>" + chave +
                               "</refNFe><refNF><cUF>35</cUF><AAMM>2601</AAMM><CNPJ>11222333000181</CNPJ><mod>01</mod>"
                               "<serie>1</serie><nNF>10</nNF></refNF></NFref>"))
        << elemento(e.xml, "ide").toStdString();
    EXPECT_FALSE(e.xml.contains("refNFeSig"));
    EXPECT_TRUE(e.ok) << e.alertas.join('\n').toStdString();
}

TEST_F(NFeW, ListasAcimaDoMaximoSaoEscritasComUmAlerta)
{
    // Each case puts a list one entry over its limit, for example 1000 references against 999. All
    // entries must still be written, because the writer reports the excess and does not cut the
    // list. The det case adds only 990 items, since the loop below has already added one, which
    // makes 991.
    struct Caso {
        const char *nome;
        std::function<void(TNFe &)> encher;
        QString grupo;
        int esperados;
        QString alerta;
    } casos[] = {
        {"NFref", [](TNFe &n) { for (int i = 0; i < 1000; ++i) n.Ide.NFref.Add().refCTe = QString(44, '1'); },
         "<NFref>", 1000, "ID:B12a/NFref(Quantidade de Documento Fiscal) - Número de ocorrências maior que o máximo permitido - Máximo 999."},
        {"autXML", [](TNFe &n) { for (int i = 0; i < 11; ++i) n.autXML.Add().CNPJCPF = "11222333000181"; },
         "<autXML>", 11, "ID:G50/autXML() - Número de ocorrências maior que o máximo permitido - Máximo 10."},
        {"det", [](TNFe &n) { for (int i = 0; i < 990; ++i) adicionarItem(n); },
         "<det nItem=", 991, "ID:H02/nItem(Numero do item) - Número de ocorrências maior que o máximo permitido - Máximo 990."},
        {"NVE", [](TNFe &n) { for (int i = 0; i < 9; ++i) n.Det[0].Prod.NVE.Add().NVE = "AA0001"; },
         "<NVE>", 9, "ID:I05a/NVE(Numero do item) - Número de ocorrências maior que o máximo permitido - Máximo 8."},
        {"gCred", [](TNFe &n) { for (int i = 0; i < 5; ++i) { auto &c = n.Det[0].Prod.CredPresumido.Add(); c.cCredPresumido = "SP123456"; c.pCredPresumido = C("1"); } },
         "<gCred>", 5, "ID:I05g/gCred(Numero do item) - Número de ocorrências maior que o máximo permitido - Máximo 4."},
        {"origComb", [](TNFe &n) { auto &c = n.Det[0].Prod.comb; c.cProdANP = 820101001; c.descANP = "DIESEL"; c.UFcons = "SP"; for (int i = 0; i < 31; ++i) c.origComb.Add().cUFOrig = 35; },
         "<origComb>", 31, "ID:LA18/origComb(Numero do item) - Número de ocorrências maior que o máximo permitido - Máximo 30."},
        {"reboque", [](TNFe &n) { for (int i = 0; i < 6; ++i) n.Transp.Reboque.Add().placa = "ABC1234"; },
         "<reboque>", 6, "ID:X22/reboque(Reboque) - Número de ocorrências maior que o máximo permitido - Máximo 5."},
        {"dup", [](TNFe &n) { for (int i = 0; i < 121; ++i) { auto &d = n.Cobr.Dup.Add(); d.nDup = "1"; d.dVenc = QDateTime(QDate(2027, 1, 1), QTime()); d.vDup = C("1"); } },
         "<dup>", 121, "ID:Y07/dup(Numero do item) - Número de ocorrências maior que o máximo permitido - Máximo 120."},
        {"med", [](TNFe &n) { for (int i = 0; i < 2; ++i) n.Det[0].Prod.med.Add().cProdANVISA = "1234567890123"; },
         "<med>", 2, "ID:K01/med(Numero do item) - Número de ocorrências maior que o máximo permitido - Máximo 1."},
    };
    for (const Caso &c : casos) {
        TNFe n;
        preencherBase(n, 55);
        adicionarItem(n);
        // Has to follow adicionarItem, because several of the fillers write into Det[0].
        c.encher(n);
        const Escrita e = escrever(n);
        EXPECT_EQ(contar(e.xml, c.grupo), c.esperados) << c.nome;
        // The failure text is cut to 2000 characters because a list of hundreds of entries can
        // bring a long list of alerts with it.
        EXPECT_TRUE(temAlerta(e, c.alerta)) << c.nome << "\n" << e.alertas.join('\n').left(2000).toStdString();
    }
}

TEST_F(NFeW, EmitenteIEEPaisFixo)
{
    struct Caso {
        // The word ISENTO passes through unchanged, while a number loses its punctuation:
        // 111.222.333-444 becomes 111222333444.
        QString ie, esperado;
    } casos[] = {{"ISENTO", "ISENTO"}, {"111.222.333-444", "111222333444"}};
    for (const Caso &c : casos) {
        TNFe n;
        preencherBase(n, 55);
        adicionarItem(n);
        n.Emit.IE = c.ie;
        // A foreign country code on the issuer has no effect: the output always shows 1058 and
        // BRASIL.
        n.Emit.EnderEmit.cPais = 249;
        const QString emitente = elemento(escrever(n).xml, "emit");
        EXPECT_TRUE(emitente.contains("<IE>" + c.esperado + "</IE><CRT>3</CRT>")) << emitente.toStdString();
        EXPECT_TRUE(emitente.contains("<cPais>1058</cPais><xPais>BRASIL</xPais><fone>1133334444</fone>"));
    }
}

TEST_F(NFeW, DestinatarioEmHomologacaoEEstrangeiro)
{
    const QString homolog = QStringLiteral("NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL");
    for (int modelo : {55, 65}) {
        TNFe n;
        preencherBase(n, modelo);
        adicionarItem(n);
        n.Dest.CNPJCPF = QStringLiteral("12345678909");
        n.Dest.xNome = QStringLiteral("FULANO");
        const Escrita e = escrever(n);
        // In the test environment the fixed text replaces the recipient's real name, FULANO, for
        // both models.
        EXPECT_EQ(elemento(elemento(e.xml, "dest"), "xNome"), homolog) << modelo;
    }

    TNFe n;
    preencherBase(n, 55);
    adicionarItem(n);
    // Production is needed here so that the recipient's own name is written and can be checked.
    n.Ide.tpAmb = dfe::TdznTipoAmbiente::taProducao;
    n.Dest.CNPJCPF.clear();
    n.Dest.EnderDest.cPais = 249;
    n.Dest.EnderDest.xPais = QStringLiteral("ESTADOS UNIDOS");
    const Escrita e = escrever(n);
    const QString dest = elemento(e.xml, "dest");
    EXPECT_TRUE(dest.startsWith("<idEstrangeiro/><xNome>CLIENTE DE TESTE</xNome>")) << dest.toStdString();
    // With a foreign country, the city code, city name and state are replaced by 9999999, EXTERIOR
    // and EX. The postal code and the country are kept as filled.
    EXPECT_TRUE(dest.contains("<cMun>9999999</cMun><xMun>EXTERIOR</xMun><UF>EX</UF><CEP>01310100</CEP><cPais>249</cPais>"));
    EXPECT_FALSE(temAlerta(e, "idEstrangeiro"));
}

TEST_F(NFeW, IndicadorEIEDoDestinatario)
{
    TNFe n;
    preencherBase(n, 55);
    adicionarItem(n);
    n.infNFe.Versao = 3.00;
    n.Dest.indIEDest = dfe::TpcnindIEDest::inNaoContribuinte;
    // Must run before the next check, because it is this run that resets indIEDest to
    // inContribuinte in the document. At version 3.00 the field is also left out of the XML.
    QString dest = elemento(escrever(n).xml, "dest");
    EXPECT_EQ(n.Dest.indIEDest, dfe::TpcnindIEDest::inContribuinte);
    EXPECT_FALSE(dest.contains("indIEDest"));

    TNFe c;
    preencherBase(c, 65);
    adicionarItem(c);
    c.Dest.CNPJCPF = QStringLiteral("12345678909");
    c.Dest.indIEDest = dfe::TpcnindIEDest::inNaoContribuinte;
    dest = elemento(escrever(c).xml, "dest");
    // For model 65 the value is kept and written as 9, and it closes the group, so no state
    // registration follows it.
    EXPECT_TRUE(dest.endsWith("<indIEDest>9</indIEDest>")) << dest.toStdString();
}

TEST_F(NFeW, RetiradaEEntrega)
{
    TNFe n;
    preencherBase(n, 55);
    adicionarItem(n);
    n.Retirada.CNPJCPF = QStringLiteral("11222333000181");
    n.Retirada.xLgr = QStringLiteral("RUA A");
    n.Retirada.nro = QStringLiteral("1");
    n.Retirada.xBairro = QStringLiteral("B");
    n.Retirada.cMun = 3550308;
    n.Retirada.xMun = QStringLiteral("SAO PAULO");
    n.Retirada.UF = QStringLiteral("SP");
    n.Retirada.cPais = 249; // the issuer's country decides the adjustment
    // The leading space is there on purpose: the output must still be the bare word ISENTO.
    n.Retirada.IE = QStringLiteral(" ISENTO");
    n.Entrega.CNPJCPF = QStringLiteral("12345678909");
    n.Entrega.xLgr = QStringLiteral("RUA B");
    n.Entrega.nro = QStringLiteral("2");
    n.Entrega.xBairro = QStringLiteral("B");
    // A city code that fails the check. It raises the G07 alert and is written all the same.
    n.Entrega.cMun = 1234567;
    n.Entrega.xMun = QStringLiteral("X");
    n.Entrega.UF = QStringLiteral("SP");
    const Escrita e = escrever(n);
    const QString r = elemento(e.xml, "retirada");
    EXPECT_TRUE(r.contains("<cMun>3550308</cMun><xMun>SAO PAULO</xMun><UF>SP</UF><cPais>249</cPais><IE>ISENTO</IE>"))
        << r.toStdString();
    EXPECT_TRUE(temAlerta(e, "ID:G07/cMun(Código IBGE do município) - Conteúdo inválido."));
    EXPECT_TRUE(elemento(e.xml, "entrega").contains("<cMun>1234567</cMun>"));
}

TEST_F(NFeW, AgropecuarioDefensivoTemPrecedencia)
{
    TNFe n;
    preencherBase(n, 55);
    adicionarItem(n);
    n.agropecuario.defensivo.nReceituario = QStringLiteral("R1");
    n.agropecuario.defensivo.CPFRespTec = QStringLiteral("12345678909");
    // Both kinds of agricultural data are filled, but only defensivo is written and the transit
    // guide is dropped without a trace in the XML.
    n.agropecuario.guiaTransito.tpGuia = TtpGuia::tpgGTA;
    const Escrita e = escrever(n);
    EXPECT_TRUE(e.xml.contains("<agropecuario><defensivo><nReceituario>R1</nReceituario>"
                               "<CPFRespTec>12345678909</CPFRespTec></defensivo></agropecuario></infNFe>"));
    EXPECT_FALSE(e.xml.contains("guiaTransito"));
}

// ---- Items ------------------------------------------------------------------------------------

TEST_F(NFeW, ItemUsaONumeroDoProprioItem)
{
    TNFe n;
    preencherBase(n, 55);
    // The only item is numbered 7, so the attribute cannot have come from its position in the
    // list, which would give 1.
    adicionarItem(n).Prod.nItem = 7;
    EXPECT_TRUE(escrever(n).xml.contains("<det nItem=\"7\"><prod>"));
}

TEST_F(NFeW, GtinVazioViraSemGtinNoDocumento)
{
    // The check digit decides the last two rows. The first twelve digits, weighted 1 and 3 in
    // turn, add up to 73, and 80 - 73 = 7, so the code ending in 7 is valid and the one ending in
    // 8 raises an alert.
    struct Caso {
        QString cean;
        QString escrito;
        bool alerta;
    } casos[] = {
        {"", "SEM GTIN", false},
        {"SEM GTIN", "SEM GTIN", false},
        {"7891000315507", "7891000315507", false},
        {"7891000315508", "7891000315508", true},
    };
    for (const Caso &c : casos) {
        TNFe n;
        preencherBase(n, 55);
        TDetCollectionItem &d = adicionarItem(n);
        d.Prod.cEAN = c.cean;
        const Escrita e = escrever(n);
        EXPECT_EQ(elemento(e.xml, "cEAN"), c.escrito);
        // The replacement text is also stored in the document, and not just written to the XML.
        // The same holds for cEANTrib below.
        EXPECT_EQ(d.Prod.cEAN, c.escrito);
        EXPECT_EQ(d.Prod.cEANTrib, QStringLiteral("SEM GTIN"));
        EXPECT_EQ(temAlerta(e, "ID:I03/cEAN(Código de Barra do Item)"), c.alerta) << c.cean.toStdString();
    }
}

TEST_F(NFeW, DescricaoDeHomologacaoSoNoPrimeiroItemDaNFCe)
{
    const QString texto = QStringLiteral("NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL");
    for (int modelo : {55, 65}) {
        TNFe n;
        preencherBase(n, modelo);
        adicionarItem(n);
        adicionarItem(n);
        const QString xml = escrever(n).xml;
        // With two equal items, model 65 shows the fixed text once and the real description once,
        // while model 55 shows the real description twice.
        EXPECT_EQ(contar(xml, "<xProd>" + texto + "</xProd>"), modelo == 65 ? 1 : 0);
        EXPECT_EQ(contar(xml, "<xProd>PIZZA MUSSARELA</xProd>"), modelo == 65 ? 1 : 2);
    }
}

TEST_F(NFeW, NCMVerificadoPelosDigitos)
{
    // Points are ignored, so 1905.90.90 counts as eight digits. Six digits are invalid, 00 is
    // accepted, and an empty value raises two alerts: invalid content and nothing informed.
    struct Caso {
        QString ncm;
        int alertasNCM;
        bool vazio;
    } casos[] = {{"1905.90.90", 0, false}, {"190590", 1, false}, {"", 1, true}, {"00", 0, false}};
    for (const Caso &c : casos) {
        TNFe n;
        preencherBase(n, 55);
        adicionarItem(n).Prod.NCM = c.ncm;
        const Escrita e = escrever(n);
        int total = 0;
        // Counts the alerts instead of using temAlerta, so a message raised twice for one item
        // would fail the test.
        for (const QString &a : e.alertas)
            total += a.contains("ID:I05/NCM(Código NCM) - Conteúdo inválido.") ? 1 : 0;
        EXPECT_EQ(total, c.alertasNCM) << c.ncm.toStdString();
        EXPECT_EQ(temAlerta(e, "ID:I05/NCM(Código NCM) - Nenhum valor informado."), c.vazio) << c.ncm.toStdString();
    }
}

TEST_F(NFeW, CestBeneficioECreditoPresumidoPorVersao)
{
    TNFe n;
    preencherBase(n, 55);
    // The reference points into n, so later changes through p are seen by the next run. It would
    // be at risk if another item were added.
    TProd &p = adicionarItem(n).Prod;
    p.cBenef = QStringLiteral("SP123456");
    p.indEscala = TdznIndEscala::ieRelevante;
    p.CNPJFab = QStringLiteral("11222333000181");
    auto &c = p.CredPresumido.Add();
    c.cCredPresumido = QStringLiteral("SP654321");
    c.pCredPresumido = C("2.5");
    c.vCredPresumido = C("0.25");
    QString prod = elemento(escrever(n).xml, "prod");
    // indEscala and CNPJFab are filled but depend on CEST, so they stay out while CEST is empty.
    // cBenef and gCred do not depend on it.
    EXPECT_FALSE(prod.contains("CEST"));
    EXPECT_FALSE(prod.contains("indEscala"));
    EXPECT_FALSE(prod.contains("CNPJFab"));
    EXPECT_TRUE(prod.contains("<NCM>19059090</NCM><cBenef>SP123456</cBenef><gCred><cCredPresumido>SP654321</cCredPresumido>"
                              "<pCredPresumido>2.5000</pCredPresumido><vCredPresumido>0.25</vCredPresumido></gCred><CFOP>"))
        << prod.toStdString();

    p.CEST = QStringLiteral("17.046.00");
    prod = elemento(escrever(n).xml, "prod");
    EXPECT_TRUE(prod.contains("<CEST>1704600</CEST><indEscala>S</indEscala><CNPJFab>11222333000181</CNPJFab><cBenef>"));

    n.infNFe.Versao = 3.10;
    prod = elemento(escrever(n).xml, "prod");
    // At 3.10 CEST is still written, but CFOP follows it directly: the scale, manufacturer,
    // benefit and credit fields are all dropped although they are filled.
    EXPECT_TRUE(prod.contains("<NCM>19059090</NCM><CEST>1704600</CEST><CFOP>"));
    EXPECT_FALSE(prod.contains("gCred"));
}

TEST_F(NFeW, ValorUnitarioComDezOuQuatroCasas)
{
    // Values a double cannot hold are written exactly, rounded half away from zero on the decimal.
    struct Caso {
        // Versions 2.00 and 4.00 write ten decimals and 1.10 writes four. At four places 1.00005
        // becomes 1.0001, and 12345678.9999999999 carries over into the whole part as
        // 12345679.0000.
        double versao;
        const char *valor;
        const char *esperado;
    } casos[] = {{4.00, "10.12345678", "10.1234567800"},
                 {2.00, "10.12345678", "10.1234567800"},
                 {1.10, "10.12345678", "10.1235"},
                 {4.00, "12345678.9999999999", "12345678.9999999999"},
                 {4.00, "99999999999.9999999999", "99999999999.9999999999"},
                 {4.00, "0.00000000005", "0.0000000001"},
                 {1.10, "1.00005", "1.0001"},
                 {1.10, "12345678.9999999999", "12345679.0000"}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.valor);
        TNFe n;
        preencherBase(n, 55);
        TProd &p = adicionarItem(n).Prod;
        // The value is built from text because a double literal would already have lost digits:
        // 99999999999.9999999999 has 21 significant digits and a double holds about 16.
        p.vUnCom = D(c.valor);
        p.vUnTrib = D(c.valor);
        n.infNFe.Versao = c.versao;
        const QString xml = escrever(n).xml;
        EXPECT_EQ(elemento(xml, "vUnCom"), QString::fromLatin1(c.esperado)) << c.versao;
        EXPECT_EQ(elemento(xml, "vUnTrib"), QString::fromLatin1(c.esperado)) << c.versao;
    }
}

TEST_F(NFeW, DevolucaoSoComPercentual)
{
    TNFe n;
    preencherBase(n, 55);
    TDetCollectionItem &d = adicionarItem(n);
    // A percentage of zero means no group at all. From 0.01 on, the group follows imposto inside
    // the item.
    EXPECT_FALSE(escrever(n).xml.contains("impostoDevol"));
    d.pDevol = C("0.01");
    d.vIPIDevol = C("1");
    EXPECT_TRUE(escrever(n).xml.contains("</imposto><impostoDevol><pDevol>0.01</pDevol><IPI><vIPIDevol>1.00</vIPIDevol>"
                                         "</IPI></impostoDevol></det>"));
}

TEST_F(NFeW, GruposEspecificosDoProduto)
{
    TNFe n;
    preencherBase(n, 55);
    TProd &p = adicionarItem(n).Prod;
    TDICollectionItem &di = p.DI.Add();
    di.nDi = QStringLiteral("1");
    di.UFDesemb = QStringLiteral("SP");
    di.tpViaTransp = TdznTipoViaTransp::tvMaritima;
    TdetExportCollectionItem &ex = p.detExport.Add();
    ex.chNFe = dfe::GerarChaveAcesso(35, QDate(2026, 1, 1), "11222333000181", 1, 5, 1, 7, 55);
    p.veicProd.xCor = QStringLiteral("AZUL"); // no chassis: no group
    auto &m = p.med.Add();
    m.cProdANVISA = QStringLiteral("ISENTA");
    Escrita e = escrever(n);
    // Sea transport brings vAFRMM into the output even at zero. With road transport, further down,
    // tpIntermedio follows tpViaTransp directly.
    EXPECT_TRUE(e.xml.contains("<tpViaTransp>1</tpViaTransp><vAFRMM>0.00</vAFRMM>"));
    EXPECT_TRUE(e.xml.contains("<detExport><exportInd><nRE/><chNFe>"));
    EXPECT_FALSE(temAlerta(e, "ID:I54/chNFe"));
    EXPECT_FALSE(e.xml.contains("veicProd"));
    // ISENTA is refused, and the exact word ISENTO, tried next, is accepted.
    EXPECT_TRUE(temAlerta(e, "ID:K01a/cProdANVISA(Código de Produto da ANVISA) - Valor inválido.."));

    di.tpViaTransp = TdznTipoViaTransp::tvRodoviaria;
    m.cProdANVISA = QStringLiteral("ISENTO");
    p.rastro.Add().nLote = QStringLiteral("L1");
    e = escrever(n);
    EXPECT_TRUE(e.xml.contains("<tpViaTransp>7</tpViaTransp><tpIntermedio>"));
    EXPECT_FALSE(temAlerta(e, "cProdANVISA"));
    EXPECT_TRUE(e.xml.contains("<rastro><nLote>L1</nLote>"));

    // The batch data stays filled while the version goes down, so the version alone removes rastro
    // at 3.10. At 2.00 the transport fields go as well, and cExportador follows dDesemb.
    n.infNFe.Versao = 3.10;
    e = escrever(n);
    EXPECT_FALSE(e.xml.contains("<rastro>"));
    n.infNFe.Versao = 2.00;
    e = escrever(n);
    EXPECT_FALSE(e.xml.contains("tpViaTransp"));
    EXPECT_TRUE(e.xml.contains("<dDesemb/><cExportador/>"));
}

TEST_F(NFeW, CombustivelGLPEDemaisCodigos)
{
    TNFe n;
    preencherBase(n, 55);
    TComb &c = adicionarItem(n).Prod.comb;
    c.cProdANP = 210203001;
    c.descANP = QStringLiteral("GLP");
    c.pGLP = C("100");
    c.UFcons = QStringLiteral("SP");
    QString comb = elemento(escrever(n).xml, "comb");
    // For this product code the gas shares are all written, even those at zero.
    EXPECT_TRUE(comb.startsWith("<cProdANP>210203001</cProdANP><descANP>GLP</descANP><pGLP>100.00</pGLP>"
                                "<pGNn>0.0000</pGNn><pGNi>0.0000</pGNi><vPart>0.00</vPart><UFCons>SP</UFCons>"))
        << comb.toStdString();
    EXPECT_FALSE(comb.contains("encerrante"));
    EXPECT_FALSE(comb.contains("pBio"));
    // Only the code changes. pGLP still holds 100, yet none of the share fields may appear, so the
    // product code decides and not the values.
    c.cProdANP = 320102001;
    comb = elemento(escrever(n).xml, "comb");
    EXPECT_EQ(comb, QStringLiteral("<cProdANP>320102001</cProdANP><descANP>GLP</descANP><UFCons>SP</UFCons>"));
}

} // namespace
