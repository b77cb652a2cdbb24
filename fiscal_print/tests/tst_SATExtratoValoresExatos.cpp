// The CF-e extract on the receipt printer prints quantities and unit prices from their exact decimal
// values.
#include "ApoioImpressao.h"
#include "fiscal_print/TDAZuSATExtratoESCPOS.h"
#include "sat/dznCFe.h"
#include "testsupport/RecordingPosPrinter.h"

#include <gtest/gtest.h>

using namespace fiscal_print;

TEST(ExtratoValoresExatos, QuantidadeEUnitarioSemDouble)
{
    sat::dznCFe::TCFe venda;
    teste::CarregarCFe(venda, QStringLiteral("cfe-venda-producao.xml"));
    ASSERT_GE(venda.Det.Count(), 2);
    struct Caso {
        const char *qCom, *vUnCom;
        int item;
        const char *esperado;
    };
    const Caso casos[] = {
        // 0.1 + 0.2 and 1.005 at two decimals; a fuel price with ten decimals at three; a quantity with more
        // decimals than the mask prints them all.
        {"0.3", "1.005", 0, " 0,300 UN X 1,01 "},
        {"2", "2.675", 0, " 2 UN X 2,68 "},
        {"10.345", "12345678.9999999999", 1, " 10,345 L X 12.345.679,000 "},
        {"1.0005", "5.8995", 1, " 1,0005 L X 5,900 "},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.esperado);
        auto &p = venda.Det[c.item].Prod;
        p.qCom = dfe::Decimal::de(QString::fromLatin1(c.qCom));
        p.vUnCom = dfe::Decimal::de(QString::fromLatin1(c.vUnCom));
        testsupport::RecordingPosPrinter impressora;
        TDAZuSATExtratoESCPOS extrato;
        extrato.SetPosPrinter(&impressora);
        extrato.CasasDecimais().MaskqCom = QStringLiteral(",0.000");
        extrato.ImprimirExtrato(&venda);
        const QString texto = impressora.ultimasLinhas().join(QLatin1Char('\n'));
        EXPECT_TRUE(texto.contains(QString::fromLatin1(c.esperado))) << texto.toStdString();
    }
}
