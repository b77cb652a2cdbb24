// Writer edge cases of the groups after the items.
#include "testsupport/nfe_Documentos.h"

#include "dfe_base/DAZuDFeUtil.h"
#include "nfe_model/dznConversaoNFe.h"

#include <gtest/gtest.h>

#include <functional>

using namespace nfe;
using namespace nfe_test;

namespace {

// Builds complete documents in memory, runs the writer over them and looks for exact XML fragments
// and alert texts in the parts that follow the items. Each case hands documento a lambda that
// changes a prefilled document with one item, so what a test doesn't set comes from the shared
// helpers. The XML and the alerts come back together in one value, because several cases expect an
// alert and the offending content at once. The last test skips that path and calls the
// municipality adjustment directly on an empty document.
struct Resultado {
    QString xml;
    QStringList alertas;
    // Matches by substring, so a test may quote just the start of a message; an empty list gives
    // false.
    bool alerta(const QString &t) const
    {
        for (const QString &a : alertas)
            if (a.contains(t))
                return true;
        return false;
    }
};

// The order matters: montar runs after the base data and the item, so it can override or clear
// them, and op runs before GerarXml, so changed options affect the output.
Resultado documento(int modelo, const std::function<void(TNFe &)> &montar, const std::function<void(TNFeW &)> &op = {})
{
    TNFe n;
    preencherBase(n, modelo);
    adicionarItem(n);
    montar(n);
    // The writer works on n itself, not on a snapshot, so n is declared first and outlives it.
    TNFeW w(n);
    // Calling an empty std::function throws, hence the test for the default argument.
    if (op)
        op(w);
    w.GerarXml();
    return {w.Gerador.ArquivoFormatoXML, w.Gerador.ListaDeAlertas};
}

class Fechamento : public ::testing::Test {
protected:
    static void SetUpTestSuite() { nfe::InicializarConversaoNFe(); }
};

TEST_F(Fechamento, TotaisPorVersao)
{
    Resultado r = documento(55, [](TNFe &) {});
    QString total = elemento(r.xml, "total");
    // Checking only the start and the end leaves the optional totals between vProd and vIPI out of
    // this test. The 10.00 comes from the helper's single item.
    EXPECT_TRUE(total.startsWith("<ICMSTot><vBC>0.00</vBC><vICMS>0.00</vICMS><vICMSDeson>0.00</vICMSDeson>"
                                 "<vFCP>0.00</vFCP><vBCST>0.00</vBCST><vST>0.00</vST><vFCPST>0.00</vFCPST>"
                                 "<vFCPSTRet>0.00</vFCPSTRet><vProd>10.00</vProd>"))
        << total.toStdString();
    EXPECT_TRUE(total.endsWith("<vIPI>0.00</vIPI><vIPIDevol>0.00</vIPIDevol><vPIS>0.00</vPIS><vCOFINS>0.00</vCOFINS>"
                               "<vOutro>0.00</vOutro><vNF>10.00</vNF></ICMSTot>"));

    r = documento(55, [](TNFe &n) {
        n.infNFe.Versao = 3.10;
        // A nonzero value is set on purpose: qBCMono must then be missing because of the layout,
        // not because it is zero.
        n.Total.ICMSTot.qBCMono = C("1.2345");
    });
    total = elemento(r.xml, "total");
    EXPECT_FALSE(total.contains("vFCP"));
    EXPECT_FALSE(total.contains("vIPIDevol"));
    EXPECT_FALSE(total.contains("qBCMono"));
    EXPECT_TRUE(total.contains("<vICMSDeson>0.00</vICMSDeson><vBCST>"));

    // The same value in the default layout is written, with two decimals: 1.2345 becomes 1.23.
    r = documento(55, [](TNFe &n) { n.Total.ICMSTot.qBCMono = C("1.2345"); });
    EXPECT_TRUE(elemento(r.xml, "total").contains("<qBCMono>1.23</qBCMono>"));

    // A date without any service amount must not open the ISSQN totals group.
    r = documento(55, [](TNFe &n) { n.Total.ISSQNtot.dCompet = QDateTime(QDate(2026, 12, 1), QTime()); });
    EXPECT_FALSE(r.xml.contains("ISSQNtot"));

    // One nonzero withholding opens retTrib, and its zero neighbours stay out, unlike the zeros in
    // ICMSTot.
    r = documento(55, [](TNFe &n) { n.Total.retTrib.vIRRF = C("1.5"); });
    EXPECT_TRUE(r.xml.contains("</ICMSTot><retTrib><vIRRF>1.50</vIRRF></retTrib></total>"));
}

TEST_F(Fechamento, TransporteEVolumes)
{
    Resultado r = documento(55, [](TNFe &) {});
    EXPECT_TRUE(r.xml.contains("<transp><modFrete>9</modFrete></transp>"));

    r = documento(55, [](TNFe &n) {
        n.Transp.modFrete = TdznModalidadeFrete::mfContaEmitente;
        // ISENTO is kept as a word once the blanks are trimmed, while a numeric registration is
        // reduced to its digits, as the last case here shows.
        n.Transp.Transporta.IE = QStringLiteral(" ISENTO ");
        n.Transp.Transporta.xNome = QStringLiteral("TRANSP");
        TVolCollectionItem &v = n.Transp.Vol.Add();
        v.qVol = 1;
        v.pesoL = C("1.5");
        TVolCollectionItem &z = n.Transp.Vol.Add();
        z.qVol = 2;
        z.Lacres.Add().nLacre = QStringLiteral("A");
        z.Lacres.Add().nLacre = QStringLiteral("B");
    });
    const QString t = elemento(r.xml, "transp");
    EXPECT_TRUE(t.contains("<transporta><xNome>TRANSP</xNome><IE>ISENTO</IE></transporta>")) << t.toStdString();
    // Weights get three decimals (1.5 gives 1.500), unset weights are left out, and each seal gets
    // its own lacres element instead of sharing one.
    EXPECT_TRUE(t.contains("<vol><qVol>1</qVol><pesoL>1.500</pesoL></vol><vol><qVol>2</qVol>"
                           "<lacres><nLacre>A</nLacre></lacres><lacres><nLacre>B</nLacre></lacres></vol>"));

    r = documento(55, [](TNFe &n) { n.Transp.Transporta.IE = QStringLiteral("123.456/789-0"); });
    EXPECT_TRUE(r.xml.contains("<transporta><IE>1234567890</IE></transporta>"));
}

TEST_F(Fechamento, CobrancaFaturaEDuplicatas)
{
    Resultado r = documento(55, [](TNFe &n) {
        for (int i = 0; i < 2; ++i) {
            TDupCollectionItem &d = n.Cobr.Dup.Add();
            // The due dates are 10 and 11 January. The number is left out on purpose, to provoke
            // the empty nDup tag and its alert.
            d.dVenc = QDateTime(QDate(2027, 1, 10 + i), QTime());
            d.vDup = C("5");
        }
    });
    EXPECT_TRUE(r.xml.contains("<cobr><dup><nDup/><dVenc>2027-01-10</dVenc><vDup>5.00</vDup></dup><dup>"));
    // Instalments alone open cobr but must not bring in an invoice group.
    EXPECT_FALSE(r.xml.contains("<fat>"));
    EXPECT_TRUE(r.alerta("ID:Y08/nDup(Número da duplicata) - Nenhum valor informado."));

    r = documento(55, [](TNFe &n) { n.Cobr.Fat.nFat = QStringLiteral("F1"); });
    EXPECT_TRUE(r.xml.contains("<cobr><fat><nFat>F1</nFat><vOrig>0.00</vOrig><vDesc>0.00</vDesc><vLiq>0.00</vLiq></fat></cobr>"));
    // The invoice number alone normally pulls in the three amounts as zeros; with the option off
    // only the number remains.
    r = documento(55, [](TNFe &n) { n.Cobr.Fat.nFat = QStringLiteral("F1"); },
                  [](TNFeW &w) { w.Opcoes.CamposFatObrigatorios = false; });
    EXPECT_TRUE(r.xml.contains("<cobr><fat><nFat>F1</nFat></fat></cobr>"));
}

TEST_F(Fechamento, PagamentoPorVersao)
{
    Resultado r = documento(65, [](TNFe &n) {
        n.pag[0].vPag = C("50");
        n.pag.vTroco = C("5");
    });
    // In the default layout the payments sit as detPag inside one pag, and the change follows them
    // once.
    EXPECT_TRUE(r.xml.contains("<pag><detPag><tPag>01</tPag><vPag>50.00</vPag></detPag><vTroco>5.00</vTroco></pag>"));

    r = documento(65, [](TNFe &n) {
        n.pag[0].tPag = TdznFormaPagamento::fpCartaoDebito;
        n.pag[0].indPag = TdznIndicadorPagamento::ipVista;
        n.pag[0].tpIntegra = dfe::TtpIntegra::tiPagIntegrado;
        n.pag[0].tBand = TdznBandeiraCartao::bcMasterCard;
        // Filling only the state makes CNPJPag mandatory, so it appears as an empty tag and raises
        // an alert.
        n.pag[0].UFPag = QStringLiteral("SP");
    });
    EXPECT_TRUE(r.xml.contains("<detPag><indPag>0</indPag><tPag>04</tPag><vPag>10.00</vPag><CNPJPag/><UFPag>SP</UFPag>"
                               "<card><tpIntegra>1</tpIntegra><tBand>02</tBand></card></detPag></pag>"))
        << elemento(r.xml, "pag").toStdString();
    EXPECT_TRUE(r.alerta("ID:YA03c/CNPJPag(CNPJ Transacional do Pagamento) - Nenhum valor informado."));

    r = documento(65, [](TNFe &n) {
        // In 3.10 each payment becomes its own pag without detPag, and the change is dropped
        // although it is set to 1. The added payment has no amount and is written as 0.00.
        n.infNFe.Versao = 3.10;
        n.pag.Add().tPag = TdznFormaPagamento::fpPagamentoInstantaneo;
        n.pag.vTroco = C("1");
    });
    EXPECT_TRUE(r.xml.contains("<pag><tPag>01</tPag><vPag>10.00</vPag></pag><pag><tPag>17</tPag><vPag>0.00</vPag></pag>"));
    EXPECT_FALSE(r.xml.contains("vTroco"));

    r = documento(55, [](TNFe &n) { n.pag.Clear(); });
    // Without payments the pag element must still be there, empty.
    EXPECT_TRUE(r.xml.contains("<pag></pag>"));
}

TEST_F(Fechamento, InformacoesAdicionaisEObservacoes)
{
    const Resultado r = documento(55, [](TNFe &n) {
        TobsContCollectionItem &o = n.InfAdic.obsCont.Add();
        o.xCampo = QStringLiteral("Pedido");
        o.xTexto = QStringLiteral("123");
        TobsContCollectionItem &f = n.InfAdic.obsFisco.Add();
        f.xCampo = QStringLiteral("  Lei  ");
        f.xTexto = QStringLiteral("x");
        n.InfAdic.procRef.Add().nProc = QStringLiteral("P1");
        // One observation plus these ten makes eleven, one over the limit of ten.
        for (int i = 0; i < 10; ++i)
            n.InfAdic.obsCont.Add().xCampo = QStringLiteral("C") + QString::number(i);
    });
    EXPECT_TRUE(r.xml.contains("<infAdic><obsCont xCampo=\"Pedido\"><xTexto>123</xTexto></obsCont>"));
    EXPECT_TRUE(r.xml.contains("<obsFisco xCampo=\"Lei\"><xTexto>x</xTexto></obsFisco><procRef><nProc>P1</nProc>"
                               "<indProc>0</indProc></procRef></infAdic>"));
    EXPECT_TRUE(r.alerta("ID:Z04/obsCont(Observações de interesse do Contribuite) - Número de ocorrências maior que o "
                         "máximo permitido - Máximo 10."));
    // Exceeding the limit only raises the alert; nothing is cut off. The blank in the search text
    // keeps it to opening tags that carry the attribute.
    EXPECT_EQ(contar(r.xml, "<obsCont "), 11);
}

TEST_F(Fechamento, ResponsavelTecnicoSemCSRT)
{
    const Resultado r = documento(65, [](TNFe &n) {
        n.infRespTec.CNPJ = QStringLiteral("11222333000181");
        n.infRespTec.xContato = QStringLiteral("FULANO");
        n.infRespTec.email = QStringLiteral("a@b.com.br");
        n.infRespTec.fone = QStringLiteral("1133334444");
        n.infRespTec.idCSRT = 5; // the document's own values are not read
        n.infRespTec.hashCSRT = QStringLiteral("x");
    });
    // The group closing right after fone is what proves that neither CSRT field was written.
    EXPECT_TRUE(r.xml.contains("<infRespTec><CNPJ>11222333000181</CNPJ><xContato>FULANO</xContato>"
                               "<email>a@b.com.br</email><fone>1133334444</fone></infRespTec>"));
}

TEST_F(Fechamento, MunicipioDoExteriorNoAjuste)
{
    TNFe n;
    TNFeW w(n);
    QString uf, mun;
    // Starting from -1 shows that the call really assigns the code.
    int cod = -1;
    // With 249 the given state, name and code are all ignored in favour of fixed foreign values.
    w.AjustarMunicipioUF(uf, mun, cod, 249, QStringLiteral("SP"), QStringLiteral("SAO PAULO"), 3550308);
    EXPECT_EQ(uf, QStringLiteral("EX"));
    EXPECT_EQ(mun, QStringLiteral("EXTERIOR"));
    EXPECT_EQ(cod, 9999999);
    // With 1058 the given values pass through. A code of 0 is returned as 0, which also shows that
    // 9999999 from the previous call does not linger.
    w.AjustarMunicipioUF(uf, mun, cod, 1058, QStringLiteral("SP"), QStringLiteral("SAO PAULO"), 0);
    EXPECT_EQ(cod, 0);
    EXPECT_EQ(mun, QStringLiteral("SAO PAULO"));
}

} // namespace
