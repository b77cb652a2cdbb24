/*
 * Checks the XML that TCFe::GerarXML and its writer TCFeW produce from a sale model. Complete
 * requests are compared with stored golden files, and the remaining tests look for fragments that
 * depend on one condition: the data version, the tax regime and code, fuel items, rounding, or
 * empty fields. GerarXML(true) leaves out what the device fills in, while GerarXML(false) writes
 * the full document. Tests that need the alerts build a TCFeW over the model and read its Gerador
 * after GerarXml. Alerts make GerarXml return false but do not shorten the text.
 */
#include "FixtureCFe.h"
#include "sat/dznCFeW.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace sat::dznCFe;
using namespace dfe;
using core::Currency;
using sat::teste::CompararGolden;
using sat::teste::ErroXml;
using sat::teste::PreencherVenda;

namespace {

Currency V(const char *s)
{
    return Currency::fromString(QString::fromLatin1(s));
}

// Decodes to QString so that fragments are searched as characters and not as bytes.
QString texto(const QByteArray &b)
{
    return QString::fromUtf8(b);
}

const char *const Declaracao = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// ---- Golden files of the fixture sale -----------------------------------------------------------

struct CasoGolden {
    // Name of the golden file, also used to identify the case in failure output.
    const char *arquivo;
    TdznRegTrib regime;
    const char *versao;
    // Indentation changes the bytes, so an indented request needs a golden file of its own.
    bool identar;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// CasoGolden. Without it a failing case would be shown as raw bytes.
void PrintTo(const CasoGolden &c, std::ostream *os)
{
    *os << c.arquivo;
}

class CFeGolden : public ::testing::TestWithParam<CasoGolden> {};

// Well-formedness is checked before the comparison, so a broken text is reported as such and not
// merely as a difference. Both ErroXml and CompararGolden return an empty string when all is well.
TEST_P(CFeGolden, RequestMatchesReviewedFile)
{
    const CasoGolden &c = GetParam();
    TCFe cfe;
    PreencherVenda(cfe, c.regime, V(c.versao));
    // Must be set before GerarXML, which reads it while writing.
    cfe.IdentarXML = c.identar;
    const QByteArray xml = cfe.GerarXML(true);
    EXPECT_EQ(ErroXml(xml), QString());
    EXPECT_EQ(cfe.XMLOriginal(), xml);
    EXPECT_EQ(CompararGolden(QString::fromLatin1(c.arquivo), xml), QString());
}

// The normal regime is covered at 0.07 and 0.08, plain and indented. Simples Nacional has one
// plain file at 0.08. Any change in the writer's output or in PreencherVenda affects these files.
INSTANTIATE_TEST_SUITE_P(
    Venda, CFeGolden,
    ::testing::Values(CasoGolden{"venda-normal-0.07.xml", TdznRegTrib::RTRegimeNormal, "0.07", false},
                      CasoGolden{"venda-normal-0.07-identado.xml", TdznRegTrib::RTRegimeNormal, "0.07", true},
                      CasoGolden{"venda-normal-0.08.xml", TdznRegTrib::RTRegimeNormal, "0.08", false},
                      CasoGolden{"venda-normal-0.08-identado.xml", TdznRegTrib::RTRegimeNormal, "0.08", true},
                      CasoGolden{"venda-simples-0.08.xml", TdznRegTrib::RTSimplesNacional, "0.08", false}));

TEST(CFeW, IndentedAndPlainRequestsCarryTheSameElements)
{
    TCFe cfe;
    PreencherVenda(cfe, TdznRegTrib::RTRegimeNormal, V("0.08"));
    const QString plano = texto(cfe.GerarXML(true));
    cfe.IdentarXML = true;
    const QString identado = texto(cfe.GerarXML(true));
    EXPECT_TRUE(identado.contains(QStringLiteral("<CFe>\r\n   <infCFe versaoDadosEnt=\"0.08\">\r\n      <ide>\r\n         <CNPJ>")));
    EXPECT_TRUE(identado.endsWith(QStringLiteral("\r\n</CFe>\r\n")));
    QString juntado;
    // Splits at CRLF and strips only the leading blanks of each line. Double spaces inside a
    // value, as in infCpl, therefore stay and must match the plain text. The final CRLF adds an
    // empty last piece, which does no harm.
    for (const QString &linha : identado.split(QStringLiteral("\r\n")))
        juntado += QString(linha).remove(QRegularExpression(QStringLiteral("^ +")));
    EXPECT_EQ(juntado, plano);
}

// ---- Edge cases ---------------------------------------------------------------------------------

TEST(CFeW, DocumentWithoutItemsWritesOnlyTheFrame)
{
    TCFe cfe;
    cfe.infCFe.versaoDadosEnt = V("0.07");
    // Shows what the writer does with an empty model: numeric codes are filled with zeros, 14 for
    // each CNPJ and three for numeroCaixa, while empty texts become self-closed tags. dest and
    // pgto are written as empty groups, but entrega does not appear at all.
    EXPECT_EQ(texto(cfe.GerarXML(true)),
              QString::fromLatin1(Declaracao) +
                  QStringLiteral("<CFe><infCFe versaoDadosEnt=\"0.07\"><ide><CNPJ>00000000000000</CNPJ><signAC/>"
                                 "<numeroCaixa>000</numeroCaixa></ide><emit><CNPJ>00000000000000</CNPJ><IE/>"
                                 "<indRatISSQN>S</indRatISSQN></emit><dest></dest><total><vCFeLei12741>0.00"
                                 "</vCFeLei12741></total><pgto></pgto></infCFe></CFe>"));
}

TEST(CFeW, RequestLeavesOutTheDeviceFields)
{
    TCFe cfe;
    PreencherVenda(cfe, TdznRegTrib::RTRegimeNormal, V("0.08"));
    // The device's fields are given real values, so their absence from the request is the writer's
    // doing and not a result of empty fields.
    cfe.infCFe.versao = V("0.08");
    cfe.infCFe.versaoSB = 10000;
    cfe.infCFe.ID = QStringLiteral("35240511222333000181599000040190001236543218");
    cfe.ide.nserieSAT = 900004019;
    cfe.ide.setdEmi(QDate(2024, 5, 10));
    cfe.ide.sethEmi(QTime(12, 30, 15));
    cfe.Pagto.vTroco = V("2.00");
    cfe.Total.ICMSTot.vProd = V("139.93");
    const QString req = texto(cfe.GerarXML(true));
    EXPECT_TRUE(req.contains(QStringLiteral("<infCFe versaoDadosEnt=\"0.08\"><ide><CNPJ>16587149000159</CNPJ>"
                                            "<signAC>SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT</signAC>"
                                            "<numeroCaixa>001</numeroCaixa></ide>")));
    // The blank after "<obsFisco" keeps the pattern from matching obsFiscoDet, and "versao=" does
    // not match versaoDadosEnt= because of the equals sign.
    for (const char *tag : {"<cUF>", "<cNF>", "<mod>", "<nserieSAT>", "<nCFe>", "<dEmi>", "<hEmi>", "<cDV>", "<tpAmb>",
                            "<xNome>Cantina", "<enderEmit>", "<cRegTrib>", "<vProd>", "<vItem>", "<vICMS>", "<vPIS>",
                            "<vCOFINS>", "<vCFe>", "<ICMSTot>", "<vTroco>", "<obsFisco ", "Id=", "versao="})
        EXPECT_FALSE(req.contains(QString::fromLatin1(tag))) << tag;

    const QString completo = texto(cfe.GerarXML(false));
    // The same model now shows every version attribute. versaoSB 10000 is padded to six digits,
    // and the Id gains the "CFe" prefix that the stored key lacks.
    EXPECT_TRUE(completo.contains(QStringLiteral("<infCFe versao=\"0.08\" versaoDadosEnt=\"0.08\" versaoSB=\"010000\" "
                                                 "Id=\"CFe35240511222333000181599000040190001236543218\"><ide><cUF>35</cUF>")));
    EXPECT_TRUE(completo.contains(QStringLiteral("<nserieSAT>900004019</nserieSAT><nCFe>000123</nCFe><dEmi>20240510</dEmi>"
                                                 "<hEmi>123015</hEmi>")));
    EXPECT_TRUE(completo.contains(QStringLiteral("<vTroco>2.00</vTroco></pgto>")));
    EXPECT_TRUE(completo.contains(QStringLiteral("<ICMSTot><vICMS>0.00</vICMS><vProd>139.93</vProd>")));
    // XMLOriginal follows the latest GerarXML call, so this checks the full document and not the
    // request.
    EXPECT_EQ(ErroXml(cfe.XMLOriginal()), QString());
}

struct CasoVersao {
    // Passed to PreencherVenda as the version of the sale's data, which decides the flags that
    // follow.
    const char *versao;
    // One flag for each tag, true when that version writes it. The cases below fill them by
    // position, so a new flag has to be inserted at the same place in every row.
    bool cest, cAut, cANP, semGtin, ncmObrigatorio, obsFiscoEmInfAdic, obsFiscoNoDocumento;
};

void PrintTo(const CasoVersao &c, std::ostream *os)
{
    *os << c.versao;
}

class CFeWVersao : public ::testing::TestWithParam<CasoVersao> {};

// Each condition is compared with its flag, so a tag that appears too early fails just like one
// that is missing.
TEST_P(CFeWVersao, MovingTagsFollowTheDataVersion)
{
    const CasoVersao &c = GetParam();
    TCFe cfe;
    PreencherVenda(cfe, TdznRegTrib::RTRegimeNormal, V(c.versao));
    // With cEAN and NCM empty, versions before 0.10 write neither tag. From 0.10 on they become
    // "SEM GTIN" and an empty NCM tag.
    cfe.Det.Items(0).Prod.cEAN.clear();
    cfe.Det.Items(2).Prod.NCM.clear();
    // Named differently from the fixture's xCampo1 in the document's list, so the text shows which
    // of the two lists was written.
    TobsFiscoCollectionItem &o = cfe.InfAdic.obsFisco.New();
    o.xCampo = QStringLiteral("xCampoA");
    o.xTexto = QStringLiteral("textoA");
    TCFeW w(cfe);
    w.GerarXml(true);
    const QString req = w.Gerador.ArquivoFormatoXML;
    EXPECT_EQ(req.contains(QStringLiteral("<CEST>1700700</CEST>")), c.cest);
    EXPECT_EQ(req.contains(QStringLiteral("<cAut>123456</cAut>")), c.cAut);
    EXPECT_EQ(req.contains(QStringLiteral("<cANP>320102001</cANP>")), c.cANP);
    EXPECT_EQ(req.contains(QStringLiteral("<cEAN>SEM GTIN</cEAN>")), c.semGtin);
    EXPECT_EQ(req.contains(QStringLiteral("<NCM/>")), c.ncmObrigatorio);
    // Observations of the sale belong to the full document; a request has none in any version.
    EXPECT_FALSE(req.contains(QStringLiteral("<obsFisco ")));

    const QString completo = texto(cfe.GerarXML(false));
    EXPECT_EQ(completo.contains(QStringLiteral("<infCpl>Mesa 5  -  Garcom Joao</infCpl><obsFisco xCampo=\"xCampoA\"><xTexto>textoA</xTexto></obsFisco></infAdic>")),
              c.obsFiscoEmInfAdic);
    EXPECT_EQ(completo.contains(QStringLiteral("</infAdic><obsFisco xCampo=\"xCampo1\"><xTexto>xTexto1</xTexto></obsFisco></infCFe>")),
              c.obsFiscoNoDocumento);
}

// CEST and the document-level observations begin at 0.08, cAut at 0.09, and cANP, SEM GTIN and the
// required NCM at 0.10. Observations inside infAdic exist at 0.07 alone. Each row is one step, so
// a limit that is off by one version fails here.
INSTANTIATE_TEST_SUITE_P(Versoes, CFeWVersao,
                         ::testing::Values(CasoVersao{"0.07", false, false, false, false, false, true, false},
                                           CasoVersao{"0.08", true, false, false, false, false, false, true},
                                           CasoVersao{"0.09", true, true, false, false, false, false, true},
                                           CasoVersao{"0.10", true, true, true, true, true, false, true}));

TEST(CFeW, FuelItemIsTruncatedWithThreeDecimals)
{
    TCFe cfe;
    PreencherVenda(cfe, TdznRegTrib::RTRegimeNormal, V("0.08"));
    TProd &combustivel = cfe.Det.Items(1).Prod;
    TProd &pizza = cfe.Det.Items(0).Prod;
    pizza.indRegra = TpcnindRegra::irTruncamento; // a stale rule is corrected from EhCombustivel
    combustivel.indRegra = TpcnindRegra::irArredondamento;
    const QString req = texto(cfe.GerarXML(true));
    // Fuel keeps three decimals in the price where the pizza has two; the quantity has four in
    // both.
    EXPECT_TRUE(req.contains(QStringLiteral("<qCom>10.3450</qCom><vUnCom>5.899</vUnCom><indRegra>T</indRegra>")));
    EXPECT_TRUE(req.contains(QStringLiteral("<qCom>2.0000</qCom><vUnCom>35.90</vUnCom><indRegra>A</indRegra>")));
    // Writing is not free of side effects: GerarXML stores the corrected rule in the model itself.
    EXPECT_EQ(combustivel.indRegra, TpcnindRegra::irTruncamento);
    EXPECT_EQ(pizza.indRegra, TpcnindRegra::irArredondamento);
}

// The source value must be rounded once, from its decimal digits. 1.0049999999 shows why: it gives
// 1.00, but going through three decimals first would make it 1.005 and then 1.01.
TEST(CFeW, DecimalTextIsRoundedFromTheExactValue)
{
    struct Caso {
        const char *qCom, *vUnCom;
        bool combustivel;
        const char *vDesc;
        const char *esperado;
    };
    // Quantities round to four decimals and prices to two, or three for fuel: 0.00005 becomes
    // 0.0001 and 4.9995 becomes 5.000. A discount of 0.004 is still written, as 0.00, because it
    // is not zero, while a discount of 0 has no tag.
    const Caso casos[] = {
        // 2.675 and 1.005 are below the half in binary; the decimal value rounds up.
        {"1", "2.675", false, "1.005", "<qCom>1.0000</qCom><vUnCom>2.68</vUnCom><indRegra>A</indRegra><vDesc>1.01</vDesc>"},
        {"0.00005", "0.125", false, "0.004", "<qCom>0.0001</qCom><vUnCom>0.13</vUnCom><indRegra>A</indRegra><vDesc>0.00</vDesc>"},
        {"3.33335", "4.9995", true, "0", "<qCom>3.3334</qCom><vUnCom>5.000</vUnCom><indRegra>T</indRegra></prod>"},
        {"1234567.8", "0.1", false, "0.005", "<qCom>1234567.8000</qCom><vUnCom>0.10</vUnCom><indRegra>A</indRegra><vDesc>0.01</vDesc>"},
        // Digits a double loses.
        {"12345678901.99995", "12345678.9999999999", false, "0", "<qCom>12345678902.0000</qCom><vUnCom>12345679.00</vUnCom>"},
        {"0.3", "1.0049999999", false, "0", "<qCom>0.3000</qCom><vUnCom>1.00</vUnCom>"},
    };
    for (const Caso &c : casos) {
        TCFe cfe;
        TDetCollectionItem &d = cfe.Det.New();
        d.nItem = 1;
        d.Prod.qCom = Decimal::de(QString::fromLatin1(c.qCom));
        d.Prod.vUnCom = Decimal::de(QString::fromLatin1(c.vUnCom));
        d.Prod.EhCombustivel = c.combustivel;
        d.Prod.vDesc = V(c.vDesc);
        EXPECT_TRUE(texto(cfe.GerarXML(true)).contains(QString::fromLatin1(c.esperado))) << c.esperado;
    }
}

TEST(CFeW, UnitPriceCarriesAThirdDecimalOnlyWhenTheQuantityNeedsIt)
{
    // Two decimals, unless they change what the quantity comes to, to the cent, and three do not.
    const struct {
        // The last field is the price text expected in the XML for that quantity and price.
        const char *qCom, *vUnCom, *vUnComEscrito;
    } casos[] = {
        // 12 x 8.333 = 99.996 -> 100.00; 12 x 8.33 = 99.96.
        {"12", "8.333", "8.333"},
        // 12 x 8.3333 = 99.9996 -> 100.00; three decimals give it.
        {"12", "8.3333", "8.333"},
        // 10 x 1.005 = 10.05; 10 x 1.01 = 10.10.
        {"10", "1.005", "1.005"},
        // 1 x 1.005 -> 1.01 = 1 x 1.01.
        {"1", "1.005", "1.01"},
        // 0.375 x 45.90 = 17.2125 -> 17.21 = 0.375 x 45.90.
        {"0.375", "45.9", "45.90"},
        // 7 x 1.4285714286 -> 10.00; 7 x 1.43 = 10.01, 7 x 1.429 = 10.003.
        {"7", "1.4285714286", "1.429"},
        // 30 x 0.3333333333 -> 10.00; 30 x 0.33 = 9.90, 30 x 0.333 = 9.99: neither, two decimals.
        {"30", "0.3333333333", "0.33"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(std::string(c.qCom) + " x " + c.vUnCom);
        // EhCombustivel is left unset, because a fuel item has three decimals in any case and
        // would hide the rule under test.
        TCFe cfe;
        TDetCollectionItem &d = cfe.Det.New();
        d.nItem = 1;
        d.Prod.qCom = Decimal::de(QString::fromLatin1(c.qCom));
        d.Prod.vUnCom = Decimal::de(QString::fromLatin1(c.vUnCom));
        const QString req = texto(cfe.GerarXML(true));
        EXPECT_TRUE(req.contains(QStringLiteral("<vUnCom>%1</vUnCom>").arg(QString::fromLatin1(c.vUnComEscrito)))) << req.toStdString();
    }
}

TEST(CFeW, ServiceItemWithoutAmountsHasNeitherIcmsNorIssqn)
{
    TCFe cfe;
    TDetCollectionItem &d = cfe.Det.New();
    d.nItem = 1;
    // A nature of operation marks the item as a service, which rules out ICMS although a CST is
    // set below. With no amounts given, ISSQN is not written either, so the imposto group opens
    // directly with PIS.
    d.Imposto.ISSQN.cNatOp = 1;
    d.Imposto.ICMS.CST = TdznCSTIcms::cst00;
    const QString req = texto(cfe.GerarXML(true));
    EXPECT_TRUE(req.contains(QStringLiteral("<imposto><PIS><PISAliq>")));
    EXPECT_FALSE(req.contains(QStringLiteral("<ICMS>")));
    EXPECT_FALSE(req.contains(QStringLiteral("<ISSQN>")));
}

TEST(CFeW, MoreThan500ItemsAreAllWrittenWithAnAlert)
{
    TCFe cfe;
    for (int i = 1; i <= 501; ++i)
        cfe.Det.New().nItem = i;
    TCFeW w(cfe);
    // The false result reports the alert about the count. The text is still complete, which the
    // next two checks confirm with the number of det tags and the last item.
    EXPECT_FALSE(w.GerarXml(true));
    EXPECT_EQ(w.Gerador.ArquivoFormatoXML.count(QStringLiteral("<det nItem=")), 501);
    EXPECT_TRUE(w.Gerador.ArquivoFormatoXML.contains(QStringLiteral("<det nItem=\"501\">")));
    EXPECT_TRUE(w.Gerador.ListaDeAlertas.filter(QStringLiteral("ID:H02/nItem")).first().contains(
        QStringLiteral("Número de ocorrências maior que o máximo permitido - Máximo 500")));
}

// AjustarTagNro pads a purely numeric street number to three digits after trimming it: "7" becomes
// 007 and " 123 " stays 123. Values with letters or a slash are written as they are.
TEST(CFeW, StreetNumbers)
{
    struct Caso {
        const char *nro;
        bool ajustar;
        const char *esperado;
    };
    const Caso casos[] = {{"7", true, "<nro>007</nro>"},   {"7", false, "<nro>7</nro>"},
                          {"12", true, "<nro>012</nro>"},  {" 123 ", true, "<nro>123</nro>"},
                          {"S/N", true, "<nro>S/N</nro>"}, {"7A", true, "<nro>7A</nro>"}};
    for (const Caso &c : casos) {
        TCFe cfe;
        cfe.AjustarTagNro = c.ajustar;
        // The same number goes into the delivery and the emitter address. The first is checked in
        // the request, the second in the full document, since a request has no enderEmit.
        cfe.Entrega.nro = QString::fromLatin1(c.nro);
        cfe.Emit.EnderEmit.nro = QString::fromLatin1(c.nro);
        const QString req = texto(cfe.GerarXML(true));
        EXPECT_TRUE(req.contains(QStringLiteral("<entrega><xLgr/>") + QString::fromLatin1(c.esperado))) << c.nro << req.toStdString();
        const QString completo = texto(cfe.GerarXML(false));
        EXPECT_TRUE(completo.contains(QStringLiteral("<enderEmit>") + QString::fromLatin1(c.esperado))) << c.nro;
    }
}

// The number of digits left after removing punctuation picks the tag. Eleven make a CPF; longer
// ones are taken as CNPJ and filled on the left to 14, so 123456789012 becomes 00123456789012.
TEST(CFeW, ConsumerDocument)
{
    struct Caso {
        const char *doc;
        const char *dest;
    };
    const Caso casos[] = {
        {"123.456.789-09", "<dest><CPF>12345678909</CPF></dest>"},
        {"123456789012", "<dest><CNPJ>00123456789012</CNPJ></dest>"},
        {"1234567890123", "<dest><CNPJ>01234567890123</CNPJ></dest>"},
        {"11.222.333/0001-81", "<dest><CNPJ>11222333000181</CNPJ></dest>"},
        {"", "<dest></dest>"},
    };
    for (const Caso &c : casos) {
        TCFe cfe;
        cfe.Dest.CNPJCPF = QString::fromLatin1(c.doc);
        EXPECT_TRUE(texto(cfe.GerarXML(true)).contains(QString::fromLatin1(c.dest))) << c.doc;
    }
}

TEST(CFeW, SpacesSurviveOnlyInComplementaryInformation)
{
    TCFe cfe;
    // Two blanks in both fields: they must stay in infCpl, while in xProd they shrink to one.
    cfe.InfAdic.infCpl = QStringLiteral("Mesa  5");
    cfe.Det.New().Prod.xProd = QStringLiteral("Suco  de  uva");
    const QString req = texto(cfe.GerarXML(true));
    EXPECT_TRUE(req.contains(QStringLiteral("<infCpl>Mesa  5</infCpl>")));
    EXPECT_TRUE(req.contains(QStringLiteral("<xProd>Suco de uva</xProd>")));
    // the switch is restored for what follows
    TCFeW w(cfe);
    w.GerarXml(true);
    // RetirarEspacos has to be off while infCpl is written. If it stayed off, later fields written
    // by the same generator would keep their repeated blanks.
    EXPECT_TRUE(w.Gerador.Opcoes.RetirarEspacos);
}

TEST(CFeW, FullDocumentIdComesFromTheStoredKey)
{
    TCFe cfe;
    cfe.infCFe.ID = QStringLiteral("35240511222333000181599000040190001236543218");
    EXPECT_TRUE(texto(cfe.GerarXML(false)).contains(QStringLiteral(" Id=\"CFe35240511222333000181599000040190001236543218\">")));
    // A key that already has the prefix must not get a second one, so both stored forms give the
    // same Id.
    cfe.infCFe.ID = QStringLiteral("CFe35240511222333000181599000040190001236543218");
    EXPECT_TRUE(texto(cfe.GerarXML(false)).contains(QStringLiteral(" Id=\"CFe35240511222333000181599000040190001236543218\">")));
}

// The emitter's regime decides which code counts: the normal regime looks at CST and ignores
// CSOSN, Simples Nacional does the opposite. Rows that set both prove it, such as cst00 with
// csosn102, which gives ICMS00 in one regime and ICMSSN102 in the other.
TEST(CFeW, IcmsGroupByRegimeAndCode)
{
    struct Caso {
        TdznRegTrib regime;
        TdznCSTIcms cst;
        TdznCSOSNIcms csosn;
        const char *esperado;
    };
    using R = TdznRegTrib;
    using C = TdznCSTIcms;
    using N = TdznCSOSNIcms;
    // Codes with an amount go to ICMS00 or ICMSSN900, and those without one to ICMS40 or
    // ICMSSN102. cst10 and csosn101 match no group and leave ICMS empty. cst12 does get the ICMS00
    // group, but with an empty CST tag.
    const Caso casos[] = {
        {R::RTRegimeNormal, C::cst00, N::csosn102, "<ICMS><ICMS00><Orig>0</Orig><CST>00</CST><pICMS>7.00</pICMS><vICMS>1.40</vICMS></ICMS00></ICMS>"},
        {R::RTRegimeNormal, C::cst20, N::csosnVazio, "<ICMS><ICMS00><Orig>0</Orig><CST>20</CST><pICMS>7.00</pICMS>"},
        {R::RTRegimeNormal, C::cst90, N::csosnVazio, "<ICMS00><Orig>0</Orig><CST>90</CST>"},
        {R::RTRegimeNormal, C::cst12, N::csosnVazio, "<ICMS00><Orig>0</Orig><CST/><pICMS>7.00</pICMS>"},
        {R::RTRegimeNormal, C::cst40, N::csosnVazio, "<ICMS><ICMS40><Orig>0</Orig><CST>40</CST></ICMS40></ICMS>"},
        {R::RTRegimeNormal, C::cst30, N::csosnVazio, "<ICMS40><Orig>0</Orig><CST>30</CST></ICMS40>"},
        {R::RTRegimeNormal, C::cst61, N::csosnVazio, "<ICMS40><Orig>0</Orig><CST>61</CST></ICMS40>"},
        {R::RTRegimeNormal, C::cst10, N::csosn102, "<ICMS></ICMS>"},
        {R::RTSimplesNacional, C::cst00, N::csosn102, "<ICMS><ICMSSN102><Orig>0</Orig><CSOSN>102</CSOSN></ICMSSN102></ICMS>"},
        {R::RTSimplesNacional, C::cst00, N::csosn300, "<ICMSSN102><Orig>0</Orig><CSOSN>300</CSOSN></ICMSSN102>"},
        {R::RTSimplesNacional, C::cst00, N::csosn400, "<ICMSSN102><Orig>0</Orig><CSOSN>400</CSOSN></ICMSSN102>"},
        {R::RTSimplesNacional, C::cst00, N::csosn900, "<ICMS><ICMSSN900><Orig>0</Orig><CSOSN>900</CSOSN><pICMS>7.00</pICMS><vICMS>1.40</vICMS></ICMSSN900></ICMS>"},
        {R::RTSimplesNacional, C::cst00, N::csosn101, "<ICMS></ICMS>"},
    };
    for (const Caso &c : casos) {
        TCFe cfe;
        cfe.Emit.cRegTrib = c.regime;
        TDetCollectionItem &d = cfe.Det.New();
        d.Imposto.ICMS.CST = c.cst;
        d.Imposto.ICMS.CSOSN = c.csosn;
        d.Imposto.ICMS.pICMS = V("7");
        d.Imposto.ICMS.vICMS = V("1.4");
        const QString completo = texto(cfe.GerarXML(false));
        EXPECT_TRUE(completo.contains(QString::fromLatin1(c.esperado))) << c.esperado << "\n" << completo.toStdString();
        // The request must not carry the tax amount, even though vICMS is set in the model.
        EXPECT_FALSE(texto(cfe.GerarXML(true)).contains(QStringLiteral("<vICMS>")));
    }
}

TEST(CFeW, PisAndCofinsGroupsByCode)
{
    struct Caso {
        TdznCstPis cst;
        // Two alternative ways to state the tax: base and percentage, or quantity and rate per
        // unit. A pair left at "0" counts as not given.
        const char *vBC, *aliq, *qBC, *vAliq;
        const char *pis;
        bool alerta;
    };
    using P = TdznCstPis;
    // Codes 02, 03, 07 and 49 each have a fixed group. Codes 50 and 99 use PISOutr, which takes
    // whichever pair is filled; when both are, as in the last row, the quantity is written and an
    // alert is raised.
    const Caso casos[] = {
        {P::pis02, "10", "0.65", "0", "0", "<PIS><PISAliq><CST>02</CST><vBC>10.00</vBC><pPIS>0.6500</pPIS><vPIS>0.07</vPIS></PISAliq></PIS>", false},
        {P::pis03, "0", "0", "4", "0.5", "<PIS><PISQtde><CST>03</CST><qBCProd>4.0000</qBCProd><vAliqProd>0.5000</vAliqProd><vPIS>0.07</vPIS></PISQtde></PIS>", false},
        {P::pis07, "10", "0.65", "0", "0", "<PIS><PISNT><CST>07</CST></PISNT></PIS>", false},
        {P::pis49, "10", "0.65", "0", "0", "<PIS><PISSN><CST>49</CST></PISSN></PIS>", false},
        {P::pis99, "10", "0.65", "0", "0", "<PIS><PISOutr><CST>99</CST><vBC>10.00</vBC><pPIS>0.6500</pPIS><vPIS>0.07</vPIS></PISOutr></PIS>", false},
        {P::pis50, "0", "0", "4", "0.5", "<PIS><PISOutr><CST>50</CST><qBCProd>4.0000</qBCProd><vAliqProd>0.5000</vAliqProd><vPIS>0.07</vPIS></PISOutr></PIS>", false},
        {P::pis99, "10", "0.65", "4", "0.5", "<PIS><PISOutr><CST>99</CST><qBCProd>4.0000</qBCProd>", true},
    };
    for (const Caso &c : casos) {
        TCFe cfe;
        TDetCollectionItem &d = cfe.Det.New();
        d.Imposto.PIS.CST = c.cst;
        d.Imposto.PIS.vBC = V(c.vBC);
        d.Imposto.PIS.pPIS = V(c.aliq);
        d.Imposto.PIS.qBCProd = V(c.qBC);
        d.Imposto.PIS.vAliqProd = V(c.vAliq);
        d.Imposto.PIS.vPIS = V("0.07");
        // The cast goes by position, so a member added to just one of the two enums would pair the
        // wrong codes from there on.
        d.Imposto.COFINS.CST = static_cast<TdznCstCofins>(c.cst); // same member order
        d.Imposto.COFINS.vBC = V(c.vBC);
        d.Imposto.COFINS.pCOFINS = V(c.aliq);
        d.Imposto.COFINS.qBCProd = V(c.qBC);
        d.Imposto.COFINS.vAliqProd = V(c.vAliq);
        d.Imposto.COFINS.vCOFINS = V("0.07");
        TCFeW w(cfe);
        w.GerarXml(false);
        const QString xml = w.Gerador.ArquivoFormatoXML;
        EXPECT_TRUE(xml.contains(QString::fromLatin1(c.pis))) << c.pis << "\n" << xml.toStdString();
        // The expected COFINS text is derived from the PIS one by replacing the name, which also
        // turns pPIS into pCOFINS and PISAliq into COFINSAliq. The two groups must therefore keep
        // the same layout.
        QString cofins = QString::fromLatin1(c.pis);
        cofins.replace(QStringLiteral("PIS"), QStringLiteral("COFINS"));
        EXPECT_TRUE(xml.contains(cofins)) << cofins.toStdString();
        // Compares presence with the flag, so an alert raised for a valid row fails as well.
        EXPECT_EQ(!w.Gerador.ListaDeAlertas.filter(QStringLiteral("As TAG <vBC> e <pPIS> não podem")).isEmpty(), c.alerta);
        EXPECT_EQ(!w.Gerador.ListaDeAlertas.filter(QStringLiteral("As TAG <vBC> e <pCOFINS> não podem")).isEmpty(), c.alerta);
    }
}

TEST(CFeW, SubstitutionGroupsOnlyWithAmounts)
{
    TCFe cfe;
    TDetCollectionItem &d = cfe.Det.New();
    // The item has no amounts yet, so both substitution groups must be missing even from the full
    // document.
    QString req = texto(cfe.GerarXML(false));
    EXPECT_FALSE(req.contains(QStringLiteral("<PISST>")));
    EXPECT_FALSE(req.contains(QStringLiteral("<COFINSST>")));
    d.Imposto.PISST.vBc = V("5");
    d.Imposto.PISST.pPis = V("0.65");
    // pCOFINS is left at zero, which is why the COFINSST group below holds the base alone, without
    // a rate.
    d.Imposto.COFINSST.vBC = V("5");
    req = texto(cfe.GerarXML(false));
    // vPIS of PISST is required; vCOFINS of COFINSST is left out when zero
    EXPECT_TRUE(req.contains(QStringLiteral("<PISST><vBC>5.00</vBC><pPIS>0.6500</pPIS><vPIS>0.00</vPIS></PISST>")));
    EXPECT_TRUE(req.contains(QStringLiteral("<COFINSST><vBC>5.00</vBC></COFINSST>")));
}

// The signature block needs digest, signature value and certificate together. With two of the
// three set, nothing is written, so a partly filled signature never gives a partial block.
TEST(CFeW, SignatureOnlyForASignedDocument)
{
    TCFe cfe;
    cfe.infCFe.ID = QStringLiteral("35240511222333000181599000040190001236543218");
    EXPECT_FALSE(texto(cfe.GerarXML(false)).contains(QStringLiteral("<Signature")));
    cfe.signature.DigestValue = QStringLiteral("ZGlnZXN0");
    cfe.signature.SignatureValue = QStringLiteral("c2lnbmF0dXJl");
    EXPECT_FALSE(texto(cfe.GerarXML(false)).contains(QStringLiteral("<Signature")));
    cfe.signature.X509Certificate = QStringLiteral("Y2VydA==");
    const QString xml = texto(cfe.GerarXML(false));
    // Signature comes after infCFe and inside CFe, as a sibling and not a child of infCFe.
    EXPECT_TRUE(xml.contains(QStringLiteral("</infCFe><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<DigestValue>ZGlnZXN0</DigestValue>")));
    EXPECT_TRUE(xml.endsWith(QStringLiteral("</Signature></CFe>")));
    EXPECT_EQ(ErroXml(xml.toUtf8()), QString());
}

TEST(CFeW, AlertsForBadContentNeverStopTheText)
{
    TCFe cfe;
    cfe.Entrega.UF = QStringLiteral("XX");
    cfe.Entrega.xLgr = QStringLiteral("Rua A");
    TobsFiscoCollectionItem &o = cfe.obsFisco.New();
    o.xCampo = QStringLiteral("identificador-longo-demais");
    o.xTexto = QStringLiteral("t");
    // A second entry with nothing filled in. It is still written, with an empty attribute and an
    // empty xTexto, and raises an alert of its own.
    cfe.obsFisco.New();
    // The document's observation list is written from 0.08 on, and the alerts for xCampo arise
    // while it is being written.
    cfe.infCFe.versaoDadosEnt = V("0.08");
    TCFeW w(cfe);
    EXPECT_FALSE(w.GerarXml(false));
    const QStringList &a = w.Gerador.ListaDeAlertas;
    // Each size is exactly 1, so an alert that is repeated or raised for the wrong entry fails
    // too.
    EXPECT_EQ(a.filter(QStringLiteral("ID:G07/UF(Sigla da UF) - Conteúdo inválido")).size(), 1);
    EXPECT_EQ(a.filter(QStringLiteral("ID:ZA02/xCampo")).filter(QStringLiteral("Tamanho maior que o máximo permitido")).size(), 1);
    EXPECT_EQ(a.filter(QStringLiteral("ID:ZA02/xCampo")).filter(QStringLiteral("Nenhum valor informado")).size(), 1);
    // The invalid values appear in the text unchanged: the writer neither corrects nor cuts them,
    // and the caller has to look at the alerts.
    EXPECT_TRUE(w.Gerador.ArquivoFormatoXML.contains(QStringLiteral("<UF>XX</UF>")));
    EXPECT_TRUE(w.Gerador.ArquivoFormatoXML.contains(QStringLiteral("<obsFisco xCampo=\"identificador-longo-demais\">")));
    EXPECT_TRUE(w.Gerador.ArquivoFormatoXML.contains(QStringLiteral("<obsFisco xCampo=\"\"><xTexto/></obsFisco>")));
}

TEST(CFeW, AttributeValuesAreEscaped)
{
    TCFe cfe;
    TobsFiscoDetCollectionItem &o = cfe.Det.New().Prod.obsFiscoDet.New();
    // A quotation mark would end the attribute early and an ampersand would start an entity, so
    // both have to be replaced. ErroXml then confirms that the result can be parsed.
    o.xCampoDet = QStringLiteral("a\"b&c");
    o.xTextoDet = QStringLiteral("x");
    const QByteArray xml = cfe.GerarXML(true);
    EXPECT_TRUE(texto(xml).contains(QStringLiteral("<obsFiscoDet xCampoDet=\"a&quot;b&amp;c\"><xTextoDet>x</xTextoDet></obsFiscoDet>")));
    EXPECT_EQ(ErroXml(xml), QString());
}

} // namespace
