// Values a double gets wrong (0.1 + 0.2, 1.005 at two decimals, 12345678.9999999999 at ten) go from
// the model through the writer, the reader and the DANFE datasets unchanged.
#include "danfe_Apoio.h"
#include "fiscal_print/DAZuNFeDANFEFR.h"
#include "fiscal_print/DAZuNFeDANFEFRDM.h"
#include "nfe_model/dznNFeW.h"
#include "nfe_services/dznNFeR.h"

#include <gtest/gtest.h>

using namespace fiscal_print;
using danfe_teste::C;
using danfe_teste::D;
using nfe_test::elemento;

namespace {

// One row drives one pass of the test. The model values go in, and the strings say what the XML
// and the DANFE datasets must show. Expected results are texts, so a rounding step at any stage
// appears as a different string instead of being hidden by a numeric tolerance.
struct Valores {
    const char *nome;
    // model
    core::Currency qCom;
    // The largest row needs 11 integer digits and 10 decimals. Those 21 digits exceed what a
    // double or a 64-bit scaled integer can hold, so the unit value is a Decimal while the amounts
    // are Currency.
    dfe::Decimal vUnCom;
    core::Currency vProd, vOutro;
    // written XML
    const char *xmlQCom, *xmlVUnCom, *xmlVProd, *xmlVOutro;
    // read back (vOutro after the two decimals of the layout)
    core::Currency vOutroLido;
    // DANFE texts: unit value with the default two decimals and with ten, quantity, amount, other costs
    const char *unitario2, *unitario10, *quantidade, *valor, *outros;
};

// The totals follow from quantity times unit value: 3 x 12345678.9999999999 = 37037036.9999999997,
// written as 37037037.00. At two decimals the same unit value carries into the integer part and
// prints as 12.345.679,00. A quantity of 0.0001 keeps its four decimals in the XML but prints as
// 0,00.
const Valores kValores[] = {
    {"0.1 + 0.2", C("0.1") + C("0.2"), D("0.1") , C("0.1") + C("0.2"), C("0.1") + C("0.2"),
     "0.3000", "0.1000000000", "0.30", "0.30", C("0.30"),
     "0,10", "0,1000000000", "0,30", "0,30", "0,30"},
    {"1.005", C("1"), D("1.005"), C("1.005"), C("1.005"),
     "1.0000", "1.0050000000", "1.01", "1.01", C("1.01"),
     "1,01", "1,0050000000", "1,00", "1,01", "1,01"},
    {"ten decimals", C("3"), D("12345678.9999999999"), C("37037037.00"), C("0"),
     "3.0000", "12345678.9999999999", "37037037.00", nullptr, C("0"),
     "12.345.679,00", "12.345.678,9999999999", "3,00", "37.037.037,00", "0,00"},
    {"largest unit value", C("0.0001"), D("99999999999.9999999999"), C("10000000.00"), C("0"),
     "0.0001", "99999999999.9999999999", "10000000.00", nullptr, C("0"),
     "100.000.000.000,00", "99.999.999.999,9999999999", "0,00", "10.000.000,00", "0,00"},
};

QString escrever(nfe::TNFe &n)
{
    nfe::TNFeW w(n);
    w.GerarXml();
    return w.Gerador.ArquivoFormatoXML;
}

} // namespace

TEST(DanfeValoresExatos, ModeloEscritaLeituraEDanfe)
{
    nfe::InicializarConversaoNFe();
    for (const Valores &v : kValores) {
        // The rows share one TEST, so the trace is what names the failing row. A failed ASSERT
        // ends the whole test, and later rows are then not run.
        SCOPED_TRACE(v.nome);
        nfe::TNFe original;
        nfe_test::preencherBase(original, 55);
        nfe::TProd &p = nfe_test::adicionarItem(original).Prod;
        p.qCom = v.qCom;
        p.vUnCom = v.vUnCom;
        // The taxable pair repeats the commercial pair, so one set of expected texts serves both.
        // In the combined mode the cell is the same text twice, joined by a line break.
        p.qTrib = v.qCom;
        p.vUnTrib = v.vUnCom;
        p.uTrib = QStringLiteral("CX");
        p.vProd = v.vProd;
        p.vOutro = v.vOutro;
        original.cana.safra = QStringLiteral("2026/2027");
        original.cana.ref = QStringLiteral("12/2026");
        original.cana.qTotMes = v.vUnCom;

        // Writer: every value with the decimals of the layout, from the exact value.
        const QString xml = escrever(original);
        EXPECT_EQ(elemento(xml, "qCom"), QString::fromLatin1(v.xmlQCom));
        EXPECT_EQ(elemento(xml, "vUnCom"), QString::fromLatin1(v.xmlVUnCom));
        EXPECT_EQ(elemento(xml, "qTrib"), QString::fromLatin1(v.xmlQCom));
        EXPECT_EQ(elemento(xml, "vUnTrib"), QString::fromLatin1(v.xmlVUnCom));
        EXPECT_EQ(elemento(xml, "vProd"), QString::fromLatin1(v.xmlVProd));
        EXPECT_EQ(elemento(xml, "qTotMes"), QString::fromLatin1(v.xmlVUnCom));
        // A null text marks a row whose vOutro is zero, and the element is then not looked up. The
        // value read back is still compared below.
        if (v.xmlVOutro) {
            EXPECT_EQ(elemento(xml, "vOutro"), QString::fromLatin1(v.xmlVOutro));
        }

        // Reader: the same values back.
        nfe::TNFe lido;
        {
            nfe::TNFeR r(lido);
            r.Leitor.Arquivo = xml;
            ASSERT_TRUE(r.LerXml());
        }
        ASSERT_EQ(lido.Det.Count(), 1);
        const nfe::TProd &l = lido.Det[0].Prod;
        EXPECT_EQ(l.qCom, v.qCom);
        EXPECT_EQ(l.vUnCom, v.vUnCom);
        EXPECT_EQ(l.qTrib, v.qCom);
        EXPECT_EQ(l.vUnTrib, v.vUnCom);
        // The XML holds vProd with two decimals, so 1.005 comes back as 1.01 and the expectation
        // is rounded the same way. Quantity and unit value fit in their four and ten decimals and
        // are compared unrounded.
        EXPECT_EQ(l.vProd, v.vProd.round2());
        EXPECT_EQ(l.vOutro, v.vOutroLido);
        EXPECT_EQ(lido.cana.qTotMes, v.vUnCom);
        // What was read writes the same text again.
        EXPECT_EQ(escrever(lido), xml);

        // DANFE datasets of the document read back.
        struct Danfe {
            int casas;
            TImprimirUnidQtdeValor modo;
            QString unitario, quantidade;
        };
        const QString u2 = QString::fromLatin1(v.unitario2), u10 = QString::fromLatin1(v.unitario10);
        const QString q = QString::fromLatin1(v.quantidade);
        const Danfe danfes[] = {
            {2, TImprimirUnidQtdeValor::iuComercial, u2, q},
            {10, TImprimirUnidQtdeValor::iuComercial, u10, q},
            {10, TImprimirUnidQtdeValor::iuTributavel, u10, q},
            {10, TImprimirUnidQtdeValor::iuComercialETributavel, u10 + QLatin1Char('\n') + u10, q + QLatin1Char('\n') + q},
        };
        for (const Danfe &d : danfes) {
            SCOPED_TRACE(d.casas);
            // A new object for each variant keeps options and dataset rows from carrying over. The
            // decimals, the mode and the document must be set before CarregaDadosNFe, which fills
            // the rows from them.
            TDAZuNFeDANFEFR fr;
            fr.CasasDecimais().SetvUnCom(d.casas);
            fr.ImprimeValor = d.modo;
            TDAZuNFeFRClass &dm = fr.dmDanfe();
            dm.SetNFe(&lido);
            dm.CarregaDadosNFe();
            const reports::MemTable &t = dm.cdsDadosProdutos;
            ASSERT_EQ(t.rowCount(), 1);
            EXPECT_EQ(t.value(0, "ValorUnitario").toString(), d.unitario);
            EXPECT_EQ(t.value(0, "Quantidade").toString(), d.quantidade);
            EXPECT_EQ(t.value(0, "VProd").toString(), QString::fromLatin1(v.valor));
            EXPECT_EQ(t.value(0, "vOutro").toString(), QString::fromLatin1(v.outros));
            // The numeric fields carry the exact values.
            EXPECT_EQ(t.value(0, "VUnCom").toString(), v.vUnCom.texto());
            EXPECT_EQ(t.value(0, "vUnTrib").toString(), v.vUnCom.texto());
            EXPECT_EQ(t.value(0, "QCom").value<core::Currency>(), v.qCom);
        }
    }
}
