// The end-to-end test sale of the settings screen's SAT device: its values computed from base and rate by the
// issuer's regime, and the request the device receives.
#include "fiscal_print/DispositivoSATDAZu.h"

#include <gtest/gtest.h>

using core::Currency;
using fiscal_print::PreencheVendaTesteSAT;
using sat::dznCFe::TCFe;

namespace {
// Building the expected values from decimal text keeps the comparisons exact, with no double in
// between.
Currency dec(const char *t) { return Currency::fromString(QString::fromLatin1(t)); }
} // namespace

TEST(VendaTesteSAT, RegimeNormalCalculaImpostosDaBaseEAliquota)
{
    // The regime is given twice, in the document's issuer and as the argument, and both must
    // agree.
    TCFe c;
    c.Emit.cRegTrib = dfe::TdznRegTrib::RTRegimeNormal;
    PreencheVendaTesteSAT(c, dfe::TdznRegTrib::RTRegimeNormal);
    ASSERT_EQ(c.Det.Count(), 1);
    const auto &imp = c.Det.Items(0).Imposto;
    EXPECT_EQ(imp.ICMS.CST, dfe::TdznCSTIcms::cst00);
    // 654.32 at 12 % is 78.5184, rounded to cents as 78.52.
    EXPECT_EQ(imp.ICMS.vICMS, dec("78.52"));
    EXPECT_EQ(imp.PIS.vBC, dec("654.32"));
    // 654.32 at 6 % is 39.2592, rounded to 39.26.
    EXPECT_EQ(imp.PIS.vPIS, dec("39.26"));
    // 654.32 at 4 % is 26.17.
    EXPECT_EQ(imp.COFINS.vCOFINS, dec("26.17"));
    // The approximate tax keeps four decimals: it is the same 78.5184 without the rounding to
    // cents. With a single item, the total equals the item's value.
    EXPECT_EQ(imp.vItem12741, dec("78.5184"));
    EXPECT_EQ(c.Total.vCFeLei12741, dec("78.5184"));
    ASSERT_EQ(c.Pagto.Count(), 1);
    EXPECT_EQ(c.Pagto.Items(0).vMP, dec("2000"));

    // In the XML the ICMS rate is a percentage (12.00), while PIS and COFINS are fractions with
    // four decimals (0.0600 for 6 %).
    const QString xml = QString::fromUtf8(c.GerarXML(true));
    for (const char *parte : {"<cProd>DAZU001</cProd>", "<xProd>DESCRICAO DO PRODUTO GIGANTE 001</xProd>", "<CFOP>5001</CFOP>",
                              "<pICMS>12.00</pICMS>", "<pPIS>0.0600</pPIS>", "<pCOFINS>0.0400</pCOFINS>", "<UF>RJ</UF>",
                              "<xNome>EMPRESA TESTE</xNome>", "<infAdProd>Informacoes adicionais</infAdProd>"})
        EXPECT_TRUE(xml.contains(QString::fromLatin1(parte))) << parte;
}

TEST(VendaTesteSAT, RegimeSimplificadoSemPISNemCOFINS)
{
    TCFe c;
    c.Emit.cRegTrib = dfe::TdznRegTrib::RTSimplesNacional;
    PreencheVendaTesteSAT(c, dfe::TdznRegTrib::RTSimplesNacional);
    const auto &imp = c.Det.Items(0).Imposto;
    EXPECT_EQ(imp.ICMS.CSOSN, dfe::TdznCSOSNIcms::csosn102);
    // A default Currency is zero: this regime computes neither PIS nor COFINS, yet the approximate
    // tax below stays the same as in the normal regime.
    EXPECT_EQ(imp.PIS.vPIS, Currency());
    EXPECT_EQ(imp.COFINS.vCOFINS, Currency());
    EXPECT_EQ(imp.vItem12741, dec("78.5184"));
    const QString xml = QString::fromUtf8(c.GerarXML(true));
    // PIS goes out in the PISSN group with only its CST, so no rate tag may appear anywhere in the
    // XML.
    EXPECT_TRUE(xml.contains(QStringLiteral("<PISSN><CST>49</CST></PISSN>"))) << xml.toStdString();
    EXPECT_FALSE(xml.contains(QStringLiteral("pPIS")));
}
