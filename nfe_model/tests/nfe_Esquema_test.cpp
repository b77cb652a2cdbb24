// Documents of many tax scenarios, written, signed and validated against the official schema;
// the processed-document wrapper keeps the signed bytes.
#include "testsupport/nfe_Documentos.h"

#include "dfe_base/DAZuDFeSSL.h"
#include "dfe_base/DAZuDFeUtil.h"
#include "testsupport/ssl_TestCertificados.h"
#include "nfe_model/dznConversaoNFe.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace nfe;
using namespace nfe_test;
using dfe_test::TestCertificados;

namespace {

// Creates the certificates on the first call and returns the same set afterwards. Both fixtures
// load the one issued here by its name "emitente", so that name must match in all three places.
TestCertificados &certs()
{
    static std::unique_ptr<TestCertificados> c;
    if (!c) {
        c = std::make_unique<TestCertificados>();
        // When ok() is already false nothing is issued and no failure is recorded here; the
        // assertion in each SetUp reports that case. A failed issue is charged to the test that
        // called first and is not tried again.
        if (c->ok() && !c->emitir({"emitente", "/C=BR/O=ICP-Brasil/CN=RESTAURANTE TESTE LTDA:11222333000181",
                                   "2.16.76.1.3.3", "11222333000181"}))
            ADD_FAILURE() << c->erro().toStdString();
    }
    return *c;
}

// One tax scenario. nome becomes part of a GoogleTest name, so it must be unique and use only
// letters, digits and underscores; montar then edits a document that already has its base data and
// one item.
struct Cenario {
    const char *nome;
    std::function<void(TNFe &, TDetCollectionItem &)> montar;
};

using dfe::TdznCSOSNIcms;
using dfe::TdznCSTIcms;

// Sets only the issuer's tax regime; each csosn scenario still has to choose its own CSOSN code.
void simples(TNFe &n) { n.Emit.CRT = TdznCRT::crtSimplesNacional; }

// Fills the tax substitution fields shared by CST and CSOSN scenarios. The figures fit an item of
// 10.00: a 40% margin gives a base of 14.00, 18% of that is 2.52, and taking off the own ICMS of
// 1.80 leaves 0.72. They are fixed, so they do not follow a base the caller reduces.
void st(TICMS &i)
{
    i.modBCST = TdznDeterminacaoBaseIcmsST::dbisMargemValorAgregado;
    i.pMVAST = C("40");
    i.vBCST = C("14.00");
    i.pICMSST = C("18");
    i.vICMSST = C("0.72");
}

// The position in this table is the first test parameter, so a new entry yields two more tests,
// one per document model. Amounts are literals kept consistent by hand: an XSD checks structure
// and formats, not sums, and would let a wrong total pass.
const Cenario kCenarios[] = {
    {"cst00", [](TNFe &, TDetCollectionItem &d) {
         // CST is not touched, so the code given by adicionarItem stays. FCP is 2% of 10.00, which
         // is 0.20.
         d.Imposto.ICMS.pFCP = C("2");
         d.Imposto.ICMS.vFCP = C("0.20");
     }},
    {"cst10", [](TNFe &, TDetCollectionItem &d) {
         TICMS &i = d.Imposto.ICMS;
         i.CST = TdznCSTIcms::cst10;
         i.vBCFCP = C("10");
         i.pFCP = C("2");
         i.vFCP = C("0.20");
         st(i);
         i.vBCFCPST = C("14");
         i.pFCPST = C("2");
         // FCP on the substitution base is 14.00 × 2% = 0.28; less the own FCP of 0.20 it leaves
         // 0.08.
         i.vFCPST = C("0.08");
         i.vICMSSTDeson = C("1");
         i.motDesICMSST = TdznMotivoDesoneracaoICMS::mdiProdutorAgropecuario;
     }},
    {"cst20", [](TNFe &, TDetCollectionItem &d) {
         TICMS &i = d.Imposto.ICMS;
         i.CST = TdznCSTIcms::cst20;
         // Reducing 10.00 by 33.33% leaves 6.67, and 18% of that is 1.20. The full tax would be
         // 1.80, so the relieved part is 0.60.
         i.pRedBC = C("33.33");
         i.vBC = C("6.67");
         i.vICMS = C("1.20");
         i.vICMSDeson = C("0.60");
         i.motDesICMS = TdznMotivoDesoneracaoICMS::mdiOutros;
         i.indDeduzDeson = dfe::TIndicadorEx::tieSim;
     }},
    {"cst40", [](TNFe &, TDetCollectionItem &d) {
         TICMS &i = d.Imposto.ICMS;
         i.CST = TdznCSTIcms::cst40;
         // The whole 1.80 that 18% of 10.00 would give counts as relieved, and the reason goes
         // with it. The cst41 scenario below leaves both out, which covers the form without
         // relief.
         i.vICMSDeson = C("1.80");
         i.motDesICMS = TdznMotivoDesoneracaoICMS::mdiTaxi;
     }},
    {"cst41_sem_desoneracao", [](TNFe &, TDetCollectionItem &d) { d.Imposto.ICMS.CST = TdznCSTIcms::cst41; }},
    {"cst51", [](TNFe &, TDetCollectionItem &d) {
         TICMS &i = d.Imposto.ICMS;
         i.CST = TdznCSTIcms::cst51;
         i.pRedBC = C("0");
         i.vICMSOp = C("1.80");
         // Full deferral: 100% of the 1.80 due on the operation is put off, so the ICMS left to
         // pay is 0. The FCP of 0.20 is deferred in the same way.
         i.pDif = C("100");
         i.vICMSDif = C("1.80");
         i.vICMS = C("0");
         i.pFCPDif = C("100");
         i.vFCPDif = C("0.20");
     }},
    {"cst60", [](TNFe &n, TDetCollectionItem &d) {
         TICMS &i = d.Imposto.ICMS;
         i.CST = TdznCSTIcms::cst60;
         i.vBCSTRet = C("10");
         i.pST = C("18");
         // The 1.80 that 18% gives on the retained base of 10.00 is split here: 1.00 for the
         // substitute's own tax and 0.80 withheld.
         i.vICMSSubstituto = C("1.00");
         i.vICMSSTRet = C("0.80");
         i.vBCFCPSTRet = C("10");
         i.pFCPSTRet = C("2");
         i.vFCPSTRet = C("0.20");
         n.Ide.indFinal = TdznConsumidorFinal::cfConsumidorFinal;
     }},
    {"cst60_forcado_938_906", [](TNFe &, TDetCollectionItem &d) { d.Imposto.ICMS.CST = TdznCSTIcms::cst60; }},
    {"cst70", [](TNFe &, TDetCollectionItem &d) {
         TICMS &i = d.Imposto.ICMS;
         i.CST = TdznCSTIcms::cst70;
         // The 10% cut takes 1.00 off a base of 10.00. FCP is 2% of the remaining 9.00, or 0.18,
         // and the relieved ICMS is 18% of the 1.00 taken off, which is 0.18 as well.
         i.pRedBC = C("10");
         i.vBCFCP = C("9");
         i.pFCP = C("2");
         i.vFCP = C("0.18");
         st(i);
         i.vICMSDeson = C("0.18");
         i.motDesICMS = TdznMotivoDesoneracaoICMS::mdiOutros;
     }},
    {"cst90", [](TNFe &, TDetCollectionItem &d) {
         TICMS &i = d.Imposto.ICMS;
         i.CST = TdznCSTIcms::cst90;
         i.pRedBC = C("5");
         st(i);
     }},
    {"cst90_vazio", [](TNFe &, TDetCollectionItem &d) {
         TICMS &i = d.Imposto.ICMS;
         i.CST = TdznCSTIcms::cst90;
         // Default values replace whatever adicionarItem put in the base and the tax, so CST 90 is
         // also tried without own ICMS amounts.
         i.vBC = {};
         i.vICMS = {};
     }},
    {"cst02_monofasico", [](TNFe &, TDetCollectionItem &d) {
         TICMS &i = d.Imposto.ICMS;
         i.CST = TdznCSTIcms::cst02;
         // Single-phase tax is charged per unit of quantity, not on the price: 100 × 1.22 =
         // 122.00.
         i.qBCMono = C("100");
         i.adRemICMS = C("1.2200");
         i.vICMSMono = C("122.00");
     }},
    {"cst15_monofasico", [](TNFe &n, TDetCollectionItem &d) {
         simples(n); // single-phase groups ignore the regime
         TICMS &i = d.Imposto.ICMS;
         i.CST = TdznCSTIcms::cst15;
         i.qBCMono = C("100");
         i.adRemICMS = C("1.22");
         i.vICMSMono = C("122");
         // The retained share has its own quantity and is worked out apart from the first: 50 ×
         // 1.22 = 61.
         i.qBCMonoReten = C("50");
         i.adRemICMSReten = C("1.22");
         i.vICMSMonoReten = C("61");
         i.pRedAdRem = C("10");
         i.motRedAdRem = TmotRedAdRem::motTranspColetivo;
     }},
    {"cst53_monofasico", [](TNFe &, TDetCollectionItem &d) {
         TICMS &i = d.Imposto.ICMS;
         i.CST = TdznCSTIcms::cst53;
         i.qBCMono = C("100");
         i.adRemICMS = C("1.22");
         i.vICMSMonoOp = C("122");
         // All of the 122 is deferred, so the deferred amount equals the tax on the operation and
         // no vICMSMono is set.
         i.pDif = C("100");
         i.vICMSMonoDif = C("122");
     }},
    {"cst61_monofasico", [](TNFe &, TDetCollectionItem &d) {
         TICMS &i = d.Imposto.ICMS;
         i.CST = TdznCSTIcms::cst61;
         i.qBCMonoRet = C("100");
         i.adRemICMSRet = C("1.22");
         i.vICMSMonoRet = C("122");
     }},
    {"csosn101", [](TNFe &n, TDetCollectionItem &d) {
         simples(n);
         d.Imposto.ICMS.CSOSN = TdznCSOSNIcms::csosn101;
         // The credit is 2.56% of 10.00, 0.256, rounded to 0.26.
         d.Imposto.ICMS.pCredSN = C("2.56");
         d.Imposto.ICMS.vCredICMSSN = C("0.26");
     }},
    {"csosn102", [](TNFe &n, TDetCollectionItem &d) {
         simples(n);
         d.Imposto.ICMS.CSOSN = TdznCSOSNIcms::csosn102;
     }},
    {"csosn201", [](TNFe &n, TDetCollectionItem &d) {
         simples(n);
         d.Imposto.ICMS.CSOSN = TdznCSOSNIcms::csosn201;
         st(d.Imposto.ICMS);
         d.Imposto.ICMS.pCredSN = C("2.56");
         d.Imposto.ICMS.vCredICMSSN = C("0.26");
     }},
    {"csosn500", [](TNFe &n, TDetCollectionItem &d) {
         simples(n);
         d.Imposto.ICMS.CSOSN = TdznCSOSNIcms::csosn500;
         d.Imposto.ICMS.vBCSTRet = C("10");
         d.Imposto.ICMS.pST = C("18");
         // The whole 18% of 10.00 is withheld here, with no substitute share split off as in
         // cst60.
         d.Imposto.ICMS.vICMSSTRet = C("1.80");
     }},
    {"csosn900", [](TNFe &n, TDetCollectionItem &d) {
         simples(n);
         d.Imposto.ICMS.CSOSN = TdznCSOSNIcms::csosn900;
         st(d.Imposto.ICMS);
         d.Imposto.ICMS.pCredSN = C("1");
         d.Imposto.ICMS.vCredICMSSN = C("0.10");
     }},
    {"servico_issqn", [](TNFe &n, TDetCollectionItem &d) {
         // Turns the goods item into a service: besides the ISSQN group, the product's own codes
         // have to change.
         d.Prod.CFOP = QStringLiteral("5933");
         d.Prod.NCM = QStringLiteral("00");
         TISSQN &s = d.Imposto.ISSQN;
         s.vBC = C("10");
         s.vAliq = C("5");
         s.vISSQN = C("0.50");
         s.cMunFG = 3550308;
         s.cListServ = QStringLiteral("17.11");
         s.indISS = TpcnindISS::iiExigivel;
         s.indIncentivo = dfe::TpcnindIncentivo::iiNao;
         // With a single item, the document totals repeat that item's base and its tax of 10.00 ×
         // 5% = 0.50.
         n.Total.ISSQNtot.vServ = C("10");
         n.Total.ISSQNtot.vBC = C("10");
         n.Total.ISSQNtot.vISS = C("0.50");
         // A valid date with an invalid QTime becomes midnight in Qt, so only the day carries
         // meaning in this and the other date values built this way.
         n.Total.ISSQNtot.dCompet = QDateTime(QDate(2026, 12, 10), QTime());
         n.Total.ISSQNtot.cRegTrib = TdznRegTribISSQN::RTISSNenhum;
     }},
    {"ipi_tributado", [](TNFe &, TDetCollectionItem &d) {
         TIPI &i = d.Imposto.IPI;
         i.CST = TdznCstIpi::ipi50;
         i.vBC = C("10");
         i.pIPI = C("5");
         i.vIPI = C("0.50");
     }},
    {"ipi_por_unidade", [](TNFe &, TDetCollectionItem &d) {
         TIPI &i = d.Imposto.IPI;
         i.CST = TdznCstIpi::ipi50;
         i.cEnq = QStringLiteral("301");
         // Reaches the same 0.50 as ipi_tributado by quantity, 2 × 0.25, with no base or rate set
         // in this scenario.
         i.qUnid = C("2");
         i.vUnid = C("0.25");
         i.vIPI = C("0.50");
     }},
    {"ipi_nao_tributado", [](TNFe &, TDetCollectionItem &d) { d.Imposto.IPI.CST = TdznCstIpi::ipi53; }},
    {"pis_cofins_aliquota", [](TNFe &, TDetCollectionItem &d) {
         d.Imposto.PIS.CST = dfe::TdznCstPis::pis01;
         d.Imposto.PIS.vBC = C("10");
         d.Imposto.PIS.pPIS = C("1.65");
         // 1.65% of 10 is 0.165, rounded up to 0.17; COFINS at 7.6% gives 0.76 exactly.
         d.Imposto.PIS.vPIS = C("0.17");
         d.Imposto.COFINS.CST = dfe::TdznCstCofins::cof01;
         d.Imposto.COFINS.vBC = C("10");
         d.Imposto.COFINS.pCOFINS = C("7.6");
         d.Imposto.COFINS.vCOFINS = C("0.76");
     }},
    {"pis_cofins_quantidade", [](TNFe &, TDetCollectionItem &d) {
         d.Imposto.PIS.CST = dfe::TdznCstPis::pis03;
         d.Imposto.PIS.qBCProd = C("1");
         d.Imposto.PIS.vAliqProd = C("0.1");
         d.Imposto.PIS.vPIS = C("0.10");
         d.Imposto.COFINS.CST = dfe::TdznCstCofins::cof03;
         d.Imposto.COFINS.qBCProd = C("1");
         d.Imposto.COFINS.vAliqProd = C("0.5");
         d.Imposto.COFINS.vCOFINS = C("0.50");
     }},
    {"pis_cofins_outras_e_st", [](TNFe &, TDetCollectionItem &d) {
         // Mixes both ways of charging in one item: PIS and PISST by rate, 1% of 10 = 0.10, COFINS
         // and COFINSST by quantity, 2 × 0.1 = 0.20. The two indSoma flags take opposite values,
         // so both reach the schema.
         d.Imposto.PIS.CST = dfe::TdznCstPis::pis99;
         d.Imposto.PIS.vBC = C("10");
         d.Imposto.PIS.pPIS = C("1");
         d.Imposto.PIS.vPIS = C("0.10");
         d.Imposto.COFINS.CST = dfe::TdznCstCofins::cof49;
         d.Imposto.COFINS.qBCProd = C("2");
         d.Imposto.COFINS.vAliqProd = C("0.1");
         d.Imposto.COFINS.vCOFINS = C("0.20");
         d.Imposto.PISST.vBc = C("10");
         d.Imposto.PISST.pPis = C("1");
         d.Imposto.PISST.vPIS = C("0.10");
         d.Imposto.PISST.indSomaPISST = TIndSomaPISST::ispPISSTCompoe;
         d.Imposto.COFINSST.qBCProd = C("2");
         d.Imposto.COFINSST.vAliqProd = C("0.1");
         d.Imposto.COFINSST.vCOFINS = C("0.20");
         d.Imposto.COFINSST.indSomaCOFINSST = TIndSomaCOFINSST::iscCOFINSSTNaoCompoe;
     }},
    {"combustivel_glp", [](TNFe &, TDetCollectionItem &d) {
         TComb &c = d.Prod.comb;
         c.cProdANP = 210203001;
         c.descANP = QStringLiteral("GLP");
         c.pGLP = C("100");
         c.vPart = C("5.00");
         c.UFcons = QStringLiteral("SP");
     }},
    {"combustivel_diesel", [](TNFe &, TDetCollectionItem &d) {
         TComb &c = d.Prod.comb;
         c.cProdANP = 820101001;
         c.descANP = QStringLiteral("OLEO DIESEL B S10 - COMUM");
         c.CODIF = QStringLiteral("123456");
         c.qTemp = C("10.5");
         c.UFcons = QStringLiteral("SP");
         // CIDE is charged by quantity: 10 × 0.05 = 0.50.
         c.CIDE.qBCProd = C("10");
         c.CIDE.vAliqProd = C("0.05");
         c.CIDE.vCIDE = C("0.50");
         c.encerrante.nBico = 1;
         c.encerrante.nBomba = 2;
         c.encerrante.nTanque = 3;
         // The pump readings differ by 1011 − 1000.5 = 10.5, the same quantity as qTemp.
         c.encerrante.vEncIni = C("1000.5");
         c.encerrante.vEncFin = C("1011");
         c.pBio = C("14");
         TorigCombCollectionItem &o = c.origComb.Add();
         o.indImport = TindImport::iiNacional;
         o.cUFOrig = 35;
         o.pOrig = C("100");
     }},
    {"importacao_di", [](TNFe &, TDetCollectionItem &d) {
         d.Prod.CFOP = QStringLiteral("3102");
         TDICollectionItem &di = d.Prod.DI.Add();
         di.nDi = QStringLiteral("2612345678");
         di.dDi = QDateTime(QDate(2026, 11, 2), QTime());
         di.xLocDesemb = QStringLiteral("PORTO DE SANTOS");
         di.UFDesemb = QStringLiteral("SP");
         di.dDesemb = QDateTime(QDate(2026, 11, 5), QTime());
         di.tpViaTransp = TdznTipoViaTransp::tvMaritima;
         di.vAFRMM = C("12.34");
         di.tpIntermedio = TdznTipoIntermedio::tiContaPropria;
         di.cExportador = QStringLiteral("EXP01");
         // An addition belongs to its import declaration, so it is added to di and not to the
         // item. The layout wants at least one for each DI.
         TAdiCollectionItem &a = di.adi.Add();
         a.nAdicao = 1;
         a.nSeqAdi = 1;
         a.cFabricante = QStringLiteral("FAB01");
         d.Imposto.II.vBc = C("10");
         d.Imposto.II.vII = C("1.00");
     }},
    {"medicamento_e_rastro", [](TNFe &, TDetCollectionItem &d) {
         TRastroCollectionItem &r = d.Prod.rastro.Add();
         r.nLote = QStringLiteral("L123");
         r.qLote = C("10.5");
         r.dFab = QDateTime(QDate(2026, 1, 10), QTime());
         r.dVal = QDateTime(QDate(2028, 1, 10), QTime());
         TmedCollectionItem &m = d.Prod.med.Add();
         m.cProdANVISA = QStringLiteral("1234567890123");
         m.vPMC = C("35.90");
     }},
    {"produto_completo", [](TNFe &, TDetCollectionItem &d) {
         TProd &p = d.Prod;
         // The last digit of a GTIN-13 is a check digit. Here the digits in odd places sum to 22
         // and those in even places to 17, so 22 + 3 × 17 = 73, and 7 more reach the next multiple
         // of ten. A replacement code should keep this rule.
         p.cEAN = QStringLiteral("7891000315507");
         p.cEANTrib = QStringLiteral("7891000315507");
         // The schema takes seven bare digits, so the document validates only if the writer drops
         // the dots.
         p.CEST = QStringLiteral("17.046.00");
         p.indEscala = TdznIndEscala::ieRelevante;
         p.cBenef = QStringLiteral("SP123456");
         TCredPresumidoCollectionItem &c = p.CredPresumido.Add();
         c.cCredPresumido = QStringLiteral("SP654321");
         c.pCredPresumido = C("2.5");
         c.vCredPresumido = C("0.25");
         p.NVE.Add().NVE = QStringLiteral("AA0001");
         p.vUnCom = D("10.12345678");
         p.vFrete = C("1");
         p.vDesc = C("0.50");
         p.xPed = QStringLiteral("PED-1");
         p.nItemPed = QStringLiteral("1");
         // Holds characters that are markup in XML. Unescaped, they would break the document
         // before it could be validated.
         d.infAdProd = QStringLiteral("Sem cebola & sem <sal>");
         d.obsCont.xCampo = QStringLiteral("Mesa");
         d.obsCont.xTexto = QStringLiteral("12");
         d.Imposto.vTotTrib = C("3.21");
     }},
};

// Runs with a pair of values: an index into kCenarios and the document model, 55 or 65. GoogleTest
// builds a new fixture for each test, so ssl and its loaded certificate are not shared between
// scenarios.
class NFeEsquema : public ::testing::TestWithParam<std::tuple<int, int>> {
protected:
    // Called by both fixtures, so either suite can run alone under a filter; in a full run it is
    // therefore called twice.
    static void SetUpTestSuite() { nfe::InicializarConversaoNFe(); }
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on to sign
        // without a certificate.
        ASSERT_TRUE(certs().ok()) << certs().erro().toStdString();
        ssl.SetSSLLib(dfe::TSSLLib::libOpenSSL);
        ssl.SetSenha(TestCertificados::senha);
        ssl.SetArquivoPFX(certs().pfxLegado("emitente"));
    }

    // Signs the infNFe element of an NFe document. The text becomes UTF-8 first, since a signature
    // covers bytes, and the returned bytes are the ones to validate.
    QByteArray assinar(const QString &xml) { return ssl.Assinar(xml.toUtf8(), "NFe", "infNFe"); }

    dfe::TDFeSSL ssl;
};

// Takes one scenario through the whole path: base data, item, scenario changes, writing, signing,
// schema check. The item must exist before montar runs, because the scenario edits it through d,
// and all changes to n must come before GerarXml.
TEST_P(NFeEsquema, DocumentoAssinadoValidaNoSchemaOficial)
{
    const auto [indice, modelo] = GetParam();
    const Cenario &c = kCenarios[indice];
    TNFe n;
    preencherBase(n, modelo);
    TDetCollectionItem &d = adicionarItem(n);
    c.montar(n, d);
    TNFeW w(n);
    // Cenario has no field for writer options, so the scenario's name carries the choice. Renaming
    // the entry without "forcado" would silently turn this into a plain cst60 case.
    if (QByteArray(c.nome).contains("forcado")) {
        w.Opcoes.ForcarGerarTagRejeicao938 = TForcarGeracaoTag::fgtSomenteHomologacao;
        w.Opcoes.ForcarGerarTagRejeicao906 = TForcarGeracaoTag::fgtSempre;
    }
    // The NFC-e gets its QR code text before writing. The filler has the lengths of an access key,
    // 44 digits, and of a SHA-1 in hexadecimal, 40 characters; the schema looks at the form and
    // does not compare the key with the document's.
    if (modelo == 65) {
        n.infNFeSupl.qrCode = QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=") +
                              QString(44, QLatin1Char('1')) + QStringLiteral("|2|2|1|") + QString(40, QLatin1Char('A'));
        n.infNFeSupl.urlChave = QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/consulta");
    }
    // Alerts do not stop the test, so the schema's answer is still shown beside them. An empty
    // signing result does stop it, as there would be nothing to validate.
    EXPECT_TRUE(w.GerarXml()) << w.Gerador.ListaDeAlertas.join('\n').toStdString();
    const QByteArray assinado = assinar(w.Gerador.ArquivoFormatoXML);
    ASSERT_FALSE(assinado.isEmpty());
    QString msg;
    EXPECT_TRUE(ssl.Validar(assinado, pastaSchemas() + "/nfe_v4.00.xsd", msg))
        << c.nome << " modelo " << modelo << ": " << msg.toStdString() << "\n" << assinado.constData();
}

// Combine crosses every index with both models. Range leaves out its end value, so the table size
// is the right upper limit.
INSTANTIATE_TEST_SUITE_P(Cenarios, NFeEsquema,
                         ::testing::Combine(::testing::Range(0, int(std::size(kCenarios))), ::testing::Values(55, 65)),
                         [](const auto &info) {
                             // The model at the end keeps the two runs of a scenario apart, as in
                             // cst00_55 and cst00_65, and allows one of them to be picked with a
                             // filter.
                             return std::string(kCenarios[std::get<0>(info.param)].nome) + "_" +
                                    std::to_string(std::get<1>(info.param));
                         });

// A fuller NF-e: references, buyer, places, carrier, billing, card payment, additional data.
void preencherCompleta(TNFe &n)
{
    preencherBase(n, 55);
    adicionarItem(n);
    // The second item needs its own product code, and the amounts of 20 further down stand for
    // both items together.
    adicionarItem(n).Prod.cProd = QStringLiteral("002");
    TNFrefCollectionItem &r = n.Ide.NFref.Add();
    // The key is generated, not typed in, so its check digit agrees with the other digits.
    r.refNFe = dfe::GerarChaveAcesso(35, QDate(2026, 11, 1), QStringLiteral("11222333000181"), 1, 1, 1, 1, 55);
    n.Retirada.CNPJCPF = QStringLiteral("11222333000181");
    n.Retirada.xLgr = QStringLiteral("RUA A");
    n.Retirada.nro = QStringLiteral("1");
    n.Retirada.xBairro = QStringLiteral("CENTRO");
    n.Retirada.cMun = 3550308;
    n.Retirada.xMun = QStringLiteral("SAO PAULO");
    n.Retirada.UF = QStringLiteral("SP");
    // Eleven digits make this a CPF, while Retirada has the fourteen of a CNPJ, so the shared
    // field is tried in both forms.
    n.Entrega.CNPJCPF = QStringLiteral("12345678909");
    n.Entrega.xLgr = QStringLiteral("RUA B");
    n.Entrega.nro = QStringLiteral("2");
    n.Entrega.xBairro = QStringLiteral("CENTRO");
    n.Entrega.cMun = 3550308;
    n.Entrega.xMun = QStringLiteral("SAO PAULO");
    n.Entrega.UF = QStringLiteral("SP");
    n.autXML.Add().CNPJCPF = QStringLiteral("11222333000181");
    n.Transp.modFrete = TdznModalidadeFrete::mfContaEmitente;
    n.Transp.Transporta.CNPJCPF = QStringLiteral("11222333000181");
    n.Transp.Transporta.xNome = QStringLiteral("TRANSPORTES LTDA");
    // The schema accepts the bare word ISENTO, so the writer has to trim the spaces for the
    // document to validate.
    n.Transp.Transporta.IE = QStringLiteral(" ISENTO ");
    n.Transp.Transporta.UF = QStringLiteral("SP");
    n.Transp.veicTransp.placa = QStringLiteral("ABC1D23");
    n.Transp.veicTransp.UF = QStringLiteral("SP");
    TVolCollectionItem &v = n.Transp.Vol.Add();
    v.qVol = 2;
    v.esp = QStringLiteral("CAIXA");
    v.pesoL = C("1.5");
    v.pesoB = C("2");
    v.Lacres.Add().nLacre = QStringLiteral("L1");
    n.Cobr.Fat.nFat = QStringLiteral("123");
    // Invoice, single instalment, card payment and document totals all carry the same 20. Adding
    // an item means raising all of them to keep the document consistent.
    n.Cobr.Fat.vOrig = C("20");
    n.Cobr.Fat.vLiq = C("20");
    TDupCollectionItem &dup = n.Cobr.Dup.Add();
    dup.nDup = QStringLiteral("001");
    dup.dVenc = QDateTime(QDate(2027, 1, 10), QTime());
    dup.vDup = C("20");
    // Rewrites the first payment in place, which relies on preencherBase having added one.
    n.pag[0].tPag = TdznFormaPagamento::fpCartaoCredito;
    n.pag[0].vPag = C("20");
    n.pag[0].indPag = TdznIndicadorPagamento::ipVista;
    n.pag[0].tpIntegra = dfe::TtpIntegra::tiPagNaoIntegrado;
    n.pag[0].tBand = TdznBandeiraCartao::bcVisa;
    n.pag[0].cAut = QStringLiteral("A1B2C3");
    n.Total.ICMSTot.vProd = C("20");
    n.Total.ICMSTot.vNF = C("20");
    n.InfAdic.infCpl = QStringLiteral("Pedido 55 - mesa 4");
    TobsContCollectionItem &o = n.InfAdic.obsCont.Add();
    // Accented text shows that writing, UTF-8 conversion and signing cope with characters outside
    // ASCII.
    o.xCampo = QStringLiteral("Garçom");
    o.xTexto = QStringLiteral("João");
    TprocRefCollectionItem &pr = n.InfAdic.procRef.Add();
    pr.nProc = QStringLiteral("PROC1");
    pr.indProc = TdznIndicadorProcesso::ipSEFAZ;
    pr.tpAto = TtpAto::taTermoAcordo;
    n.compra.xPed = QStringLiteral("PC-9");
    // The layout places idCSRT and hashCSRT inside this group, so the CSRT test depends on it
    // being filled.
    n.infRespTec.CNPJ = QStringLiteral("11222333000181");
    n.infRespTec.xContato = QStringLiteral("SUPORTE VANTORA");
    n.infRespTec.email = QStringLiteral("suporte@example.com");
    n.infRespTec.fone = QStringLiteral("1133334444");
    n.agropecuario.guiaTransito.tpGuia = TtpGuia::tpgGTA;
    n.agropecuario.guiaTransito.UFGuia = QStringLiteral("SP");
    n.agropecuario.guiaTransito.nGuia = QStringLiteral("123");
}

// Same signing setup as NFeEsquema but without parameters; each test builds the document it needs.
class NFeCompleta : public ::testing::Test {
protected:
    static void SetUpTestSuite() { nfe::InicializarConversaoNFe(); }
    void SetUp() override
    {
        ASSERT_TRUE(certs().ok()) << certs().erro().toStdString();
        ssl.SetSSLLib(dfe::TSSLLib::libOpenSSL);
        ssl.SetSenha(TestCertificados::senha);
        ssl.SetArquivoPFX(certs().pfxLegado("emitente"));
    }
    dfe::TDFeSSL ssl;
};

TEST_F(NFeCompleta, ValidaNoSchemaComResponsavelTecnicoECSRT)
{
    TNFe n;
    preencherCompleta(n);
    TNFeW w(n);
    w.IdCSRT = 1;
    w.CSRT = QStringLiteral("G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO");
    EXPECT_TRUE(w.GerarXml()) << w.Gerador.ListaDeAlertas.join('\n').toStdString();
    const QString xml = w.Gerador.ArquivoFormatoXML;
    // The identifier is written with two digits, so 1 becomes "01".
    EXPECT_EQ(elemento(xml, "idCSRT"), "01");
    // The hash covers the CSRT together with the access key, so ChaveNFe is read only after
    // GerarXml. The CSRT itself is a shared secret and must not show up in the text, which the
    // next check ensures.
    EXPECT_EQ(elemento(xml, "hashCSRT"), dfe::CalcularHashCSRT(w.CSRT, w.ChaveNFe));
    EXPECT_FALSE(xml.contains(w.CSRT));
    const QByteArray assinado = ssl.Assinar(xml.toUtf8(), "NFe", "infNFe");
    QString msg;
    EXPECT_TRUE(ssl.Validar(assinado, pastaSchemas() + "/nfe_v4.00.xsd", msg)) << msg.toStdString() << "\n"
                                                                                << assinado.constData();
}

// Writing changes the document: the first GerarXml stores the drawn code, the Id and the check
// digit in n. Later writes must reuse them, or a document would get a new key each time it is
// written.
TEST_F(NFeCompleta, EscreverDuasVezesDaOMesmoIdEOsMesmosBytes)
{
    TNFe n;
    preencherBase(n, 65);
    adicionarItem(n);
    n.Ide.cNF = 0; // the writer draws a code and keeps it in the document
    TNFeW w(n);
    w.GerarXml();
    const QString primeiro = w.Gerador.ArquivoFormatoXML;
    const QString id = n.infNFe.ID;
    EXPECT_NE(n.Ide.cNF, 0);
    // The Id is "NFe" plus 44 digits. After the 3 letters, 35 digits hold state, year and month,
    // CNPJ, model, series, number and emission type (2+4+14+2+3+9+1); then come the 8 of cNF and
    // the check digit. toInt drops leading zeros, so the text is compared separately below.
    EXPECT_EQ(id.mid(3 + 35, 8).toInt(), n.Ide.cNF);
    EXPECT_EQ(id.right(1).toInt(), n.Ide.cDV);
    EXPECT_EQ(id.mid(3), w.ChaveNFe);
    EXPECT_TRUE(dfe::ValidarChave(w.ChaveNFe));
    EXPECT_EQ(elemento(primeiro, "cNF"), id.mid(3 + 35, 8));
    w.GerarXml();
    EXPECT_EQ(n.infNFe.ID, id);
    EXPECT_EQ(w.Gerador.ArquivoFormatoXML, primeiro);

    // A second writer has none of the first one's state, so equal bytes prove that everything
    // needed is kept in n.
    TNFeW outro(n);
    outro.GerarXml();
    EXPECT_EQ(outro.Gerador.ArquivoFormatoXML, primeiro);
}

TEST_F(NFeCompleta, ProcNFeEmbrulhaODocumentoAssinadoSemMudarSeusBytes)
{
    TNFe n;
    preencherCompleta(n);
    TNFeW w(n);
    w.GerarXml();
    // A declaration is put in front so that the test can see GerarXML drop it; the count of
    // "<?xml" below must stay at 1.
    const QByteArray assinado =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + ssl.Assinar(w.Gerador.ArquivoFormatoXML.toUtf8(), "NFe", "infNFe");
    const QByteArray prot = "<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>SP_NFE_PL009_V4</verAplic>"
                            "<chNFe>" + w.ChaveNFe.toLatin1() +
                            "</chNFe><dhRecbto>2026-12-10T10:31:00-03:00</dhRecbto><nProt>135260000000001</nProt>"
                            "<digVal>AAAAAAAAAAAAAAAAAAAAAAAAAAA=</digVal><cStat>100</cStat>"
                            "<xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe>";
    TProcNFe p;
    p.XML_NFe = QString::fromUtf8(assinado);
    p.XML_prot = QString::fromUtf8(prot);
    p.Versao = QStringLiteral("4.00");
    EXPECT_TRUE(p.GerarXML());
    const QByteArray proc = p.Gerador.ArquivoFormatoXML.toUtf8();
    EXPECT_TRUE(proc.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc versao=\"4.00\" "
                                "xmlns=\"http://www.portalfiscal.inf.br/nfe\"><NFe xmlns"));
    EXPECT_EQ(proc.count("<?xml"), 1);
    // Cuts from the root element on, leaving the declaration out. Finding this slice directly
    // followed by the protocol and the closing tag proves that nothing was changed or inserted
    // between them.
    const QByteArray nfe = assinado.mid(assinado.indexOf("<NFe xmlns"));
    EXPECT_TRUE(proc.contains(QByteArray(nfe + prot + "</nfeProc>")));
    QString msg;
    EXPECT_TRUE(ssl.Validar(proc, pastaSchemas() + "/procNFe_v4.00.xsd", msg)) << msg.toStdString();
    // The signature refers to infNFe, not to the whole text, so it must still verify inside the
    // nfeProc wrapper.
    EXPECT_TRUE(ssl.VerificarAssinatura(proc, msg, "infNFe")) << msg.toStdString();
}

// Here TNFeW itself writes the nfeProc, from signature and protocol values held in the model,
// where the previous test wrapped finished text with TProcNFe. The first write supplies the text
// to sign, and the second has to repeat it exactly.
TEST_F(NFeCompleta, DocumentoProtocoladoEscreveNfeProcValidoComTextosEscapados)
{
    // A document read back from a processed file: signature values and protocol in the model.
    TNFe n;
    preencherBase(n, 65);
    adicionarItem(n);
    TNFeW w(n);
    w.GerarXml();
    const QByteArray assinado = ssl.Assinar(w.Gerador.ArquivoFormatoXML.toUtf8(), "NFe", "infNFe");
    const QString a = QString::fromUtf8(assinado);
    // Only these three values are carried over; the rest of the signature block is rebuilt on
    // writing. A difference in infNFe or in the signed block would make the final verification
    // fail.
    n.signature.DigestValue = elemento(a, "DigestValue");
    n.signature.SignatureValue = elemento(a, "SignatureValue");
    n.signature.X509Certificate = elemento(a, "X509Certificate");
    n.procNFe.tpAmb = dfe::TdznTipoAmbiente::taHomologacao;
    // The angle brackets here and the ampersand in xMotivo must come out escaped, or the result
    // would not be well-formed.
    n.procNFe.verAplic = QStringLiteral("SP<4>");
    n.procNFe.chNFe = w.ChaveNFe;
    // No offset is given here, yet the text is expected to carry -03:00, so the writer has to
    // supply it.
    n.procNFe.dhRecbto = QDateTime(QDate(2026, 12, 10), QTime(10, 31, 2));
    n.procNFe.nProt = QStringLiteral("135260000000001");
    n.procNFe.digVal = n.signature.DigestValue;
    n.procNFe.cStat = 100;
    n.procNFe.xMotivo = QStringLiteral("Autorizado o uso da NF-e & arquivado");
    EXPECT_TRUE(w.GerarXml()) << w.Gerador.ListaDeAlertas.join('\n').toStdString();
    const QByteArray proc = w.Gerador.ArquivoFormatoXML.toUtf8();
    // Unlike the TProcNFe output, this text starts directly with nfeProc, without an XML
    // declaration.
    EXPECT_TRUE(proc.startsWith("<nfeProc versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><NFe "));
    EXPECT_TRUE(proc.contains("<dhRecbto>2026-12-10T10:31:02-03:00</dhRecbto>"));
    EXPECT_TRUE(proc.contains("<xMotivo>Autorizado o uso da NF-e &amp; arquivado</xMotivo></infProt></protNFe>"));
    // cMsg was never set in this test, and the element must then be left out.
    EXPECT_FALSE(proc.contains("<cMsg>"));
    QString msg;
    EXPECT_TRUE(ssl.Validar(proc, pastaSchemas() + "/procNFe_v4.00.xsd", msg)) << msg.toStdString() << "\n"
                                                                                << proc.constData();
    // The signature written back from the model still verifies.
    EXPECT_TRUE(ssl.VerificarAssinatura(proc, msg, "infNFe")) << msg.toStdString();
}

} // namespace
