/*
 * Builds the sale that the CF-e tests start from and gives them file and XML checks that report
 * problems as text instead of throwing. PastaDados picks the data folder, and LerDados and
 * CompararGolden resolve their file names against it on each call. CompararGolden and ErroXml
 * return an empty text when there is nothing to report, so a test can compare the result with an
 * empty string and print it when it is not. PreencherVenda overwrites the document it is handed
 * and varies just the ICMS fields with the regime.
 */
#include "testsupport/PastaFonte.h"
#include "FixtureCFe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

namespace sat::teste {

using namespace sat::dznCFe;
using core::Currency;

namespace {
Currency C(const char *s)
{
    // Going through text keeps decimal digits such as 0.0165 exact, since they never pass through
    // a binary floating-point value.
    return Currency::fromString(QString::fromLatin1(s));
}
} // namespace

QString PastaDados()
{
    // A variable that is set but empty counts as not set, so the fallback folder is used in both
    // cases.
    const QString env = QString::fromLocal8Bit(qgetenv("VANTORA_TEST_DATA"));
    if (!env.isEmpty())
        return env;
    // Beside this source file when the runner did not pass the folder.
    return testsupport::pastaFonte() + QStringLiteral("/sat/tests/data");
}

QByteArray LerDados(const QString &nome)
{
    QFile f(QDir(PastaDados()).filePath(nome));
    // A file that can't be opened gives the same empty array as an empty file, so a wrong name
    // shows up later, in the caller's own checks.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QString CompararGolden(const QString &nome, const QByteArray &obtido)
{
    const QString caminho = QDir(PastaDados()).filePath(nome);
    // In update mode the file is rewritten and then read back below, so the comparison passes if
    // the write worked. The inner QFile closes at the end of this block, which flushes the bytes
    // before the second one opens the same path.
    if (!qEnvironmentVariableIsEmpty("VANTORA_ATUALIZAR_GOLDEN")) {
        QFile f(caminho);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(obtido);
    }
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("golden file missing: ") + caminho;
    const QByteArray esperado = f.readAll();
    if (esperado == obtido)
        return {};
    // Finds the first differing byte. When one text is the beginning of the other, the loop stops
    // at the shorter length: "abc" against "abcd" gives 3.
    int i = 0;
    while (i < esperado.size() && i < obtido.size() && esperado[i] == obtido[i])
        ++i;
    // Shows up to 80 bytes of each side, starting 30 before the difference or at 0 when it comes
    // earlier. The two excerpts go into one arg() call, so a "%4" inside the expected text is not
    // taken for a placeholder.
    return QStringLiteral("%1 differs at byte %2: expected \"%3\", got \"%4\"")
        .arg(nome)
        .arg(i)
        .arg(QString::fromUtf8(esperado.mid(qMax(0, i - 30), 80)), QString::fromUtf8(obtido.mid(qMax(0, i - 30), 80)));
}

QString ErroXml(const QByteArray &xml)
{
    QXmlStreamReader r(xml);
    // atEnd() also turns true on a parse error, so the loop ends at the first malformed token and
    // hasError() tells the two endings apart.
    while (!r.atEnd())
        r.readNext();
    return r.hasError() ? r.errorString() + QStringLiteral(" at line %1").arg(r.lineNumber()) : QString();
}

void PreencherVenda(TCFe &cfe, dfe::TdznRegTrib regime, Currency versaoDadosEnt)
{
    using namespace dfe;
    // Any regime other than RTSimplesNacional takes the CST branches below.
    const bool simples = regime == TdznRegTrib::RTSimplesNacional;
    // Cleared before filling because the New() calls below add to the collections; a document used
    // twice would otherwise carry the items of both sales.
    cfe.Clear();
    cfe.infCFe.versaoDadosEnt = versaoDadosEnt;
    // Terminal data; the device's own fields are filled to show that the request leaves them out.
    cfe.ide.CNPJ = QStringLiteral("16.587.149/0001-59");
    cfe.ide.signAC = QStringLiteral("SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT");
    cfe.ide.numeroCaixa = 1;
    cfe.ide.modelo = 59;
    cfe.ide.cUF = 35;
    cfe.ide.nCFe = 123;
    cfe.ide.tpAmb = TdznTipoAmbiente::taProducao;

    cfe.Emit.CNPJ = QStringLiteral("11.222.333/0001-81");
    cfe.Emit.xNome = QStringLiteral("Cantina Bom Sabor Ltda");
    cfe.Emit.EnderEmit.xLgr = QStringLiteral("Avenida Paulista");
    cfe.Emit.EnderEmit.nro = QStringLiteral("1000");
    cfe.Emit.IE = QStringLiteral("111.111.111.111");
    cfe.Emit.IM = QStringLiteral("12345");
    cfe.Emit.cRegTrib = regime;
    cfe.Emit.cRegTribISSQN = TdznRegTribISSQN::RTISSMEEPP;
    cfe.Emit.indRatISSQN = TpcnindRatISSQN::irNao;

    cfe.Dest.CNPJCPF = QStringLiteral("123.456.789-09");
    cfe.Dest.xNome = QStringLiteral("José da Conceição");

    cfe.Entrega.xLgr = QStringLiteral("Rua das Flores");
    cfe.Entrega.nro = QStringLiteral("7");
    cfe.Entrega.xCpl = QStringLiteral("Apto 12");
    cfe.Entrega.xBairro = QStringLiteral("Centro");
    cfe.Entrega.xMun = QStringLiteral("São Paulo");
    cfe.Entrega.UF = QStringLiteral("SP");

    // 1: goods taxed by ICMS (CST 00 or CSOSN 102)
    {
        // Each reference from New() is filled before the next New() on the same collection, so the
        // code does not depend on items keeping their address.
        TDetCollectionItem &d = cfe.Det.New();
        d.nItem = 1;
        d.Prod.cProd = QStringLiteral("1001");
        d.Prod.cEAN = QStringLiteral("7891000315507");
        // The ampersand has to be escaped in XML, so this name exercises the writer's text
        // handling along with its double space.
        d.Prod.xProd = QStringLiteral("Pizza  Calabresa & Queijo");
        d.Prod.NCM = QStringLiteral("19059090");
        d.Prod.CEST = QStringLiteral("1700700");
        d.Prod.CFOP = QStringLiteral("5.102");
        d.Prod.uCom = QStringLiteral("UN");
        d.Prod.qCom = dfe::Decimal::de(QStringLiteral("2.0"));
        d.Prod.vUnCom = dfe::Decimal::de(QStringLiteral("35.9"));
        d.Prod.vDesc = C("1.00");
        d.Prod.vProd = C("71.80"); // computed by the device: not in the request
        d.Imposto.vItem12741 = C("12.34");
        d.Imposto.ICMS.orig = TdznOrigemMercadoria::oeNacional;
        if (simples) {
            d.Imposto.ICMS.CSOSN = TdznCSOSNIcms::csosn102;
        } else {
            d.Imposto.ICMS.CST = TdznCSTIcms::cst00;
            // The amounts follow from the item: 2 x 35.90 = 71.80, less the 1.00 discount leaves
            // 70.80, and 18% of that is 12.744, kept as 12.74.
            d.Imposto.ICMS.pICMS = C("18.00");
            d.Imposto.ICMS.vICMS = C("12.74");
        }
        d.Imposto.PIS.CST = TdznCstPis::pis01;
        d.Imposto.PIS.vBC = C("70.80");
        d.Imposto.PIS.pPIS = C("0.0165");
        d.Imposto.COFINS.CST = TdznCstCofins::cof01;
        d.Imposto.COFINS.vBC = C("70.80");
        d.Imposto.COFINS.pCOFINS = C("0.0760");
        d.infAdProd = QStringLiteral("Sem cebola");
    }
    // 2: fuel (unit price with three decimals, truncation)
    {
        TDetCollectionItem &d = cfe.Det.New();
        d.nItem = 2;
        d.Prod.cProd = QStringLiteral("2001");
        d.Prod.xProd = QStringLiteral("Gasolina Comum");
        d.Prod.NCM = QStringLiteral("27101259");
        d.Prod.CFOP = QStringLiteral("5656");
        d.Prod.uCom = QStringLiteral("L");
        d.Prod.qCom = dfe::Decimal::de(QStringLiteral("10.345"));
        // Quantity times price is 10.345 x 5.899 = 61.025155, which truncates to 61.02 but rounds
        // to 61.03, so the item tells the two rules apart.
        d.Prod.vUnCom = dfe::Decimal::de(QStringLiteral("5.899"));
        d.Prod.EhCombustivel = true;
        d.Prod.cANP = 320102001;
        TobsFiscoDetCollectionItem &o = d.Prod.obsFiscoDet.New();
        o.xCampoDet = QStringLiteral("Cod. Produto ANP");
        o.xTextoDet = QStringLiteral("320102001");
        d.Imposto.ICMS.orig = TdznOrigemMercadoria::oeNacional;
        if (simples)
            d.Imposto.ICMS.CSOSN = TdznCSOSNIcms::csosn500;
        else
            d.Imposto.ICMS.CST = TdznCSTIcms::cst60;
        d.Imposto.PIS.CST = TdznCstPis::pis04;
        d.Imposto.COFINS.CST = TdznCstCofins::cof04;
        // PISST is given by quantity here: the base repeats the item's 10.345 and the rate is an
        // amount per unit, unlike the percentage form of COFINSST in item 3.
        d.Imposto.PISST.qBCProd = C("10.345");
        d.Imposto.PISST.vAliqProd = C("0.1000");
    }
    // 3: service taxed by ISSQN
    {
        TDetCollectionItem &d = cfe.Det.New();
        d.nItem = 3;
        d.Prod.cProd = QStringLiteral("3001");
        d.Prod.xProd = QStringLiteral("Taxa de entrega");
        d.Prod.NCM = QStringLiteral("99");
        d.Prod.CFOP = QStringLiteral("5933");
        d.Prod.uCom = QStringLiteral("UN");
        d.Prod.qCom = dfe::Decimal::de(QStringLiteral("1.0"));
        d.Prod.vUnCom = dfe::Decimal::de(QStringLiteral("8.0"));
        d.Imposto.ISSQN.cNatOp = 1;
        d.Imposto.ISSQN.vAliq = C("5.00");
        d.Imposto.ISSQN.cMunFG = 3550308;
        d.Imposto.ISSQN.cListServ = QStringLiteral("16.01");
        d.Imposto.ISSQN.indIncFisc = TpcnindIncentivo::iiNao;
        d.Imposto.PIS.CST = TdznCstPis::pis49;
        d.Imposto.COFINS.CST = TdznCstCofins::cof99;
        d.Imposto.COFINS.vBC = C("8.00");
        d.Imposto.COFINS.pCOFINS = C("0.0300");
        d.Imposto.COFINSST.vBC = C("8.00");
        d.Imposto.COFINSST.pCOFINS = C("0.0300");
    }

    cfe.Total.DescAcrEntr.vDescSubtot = C("2.50");
    cfe.Total.vCFeLei12741 = C("15.67");
    cfe.Total.vCFe = C("137.43"); // computed by the device

    TMPCollectionItem &dinheiro = cfe.Pagto.New();
    dinheiro.cMP = TdznCodigoMP::mpDinheiro;
    dinheiro.vMP = C("50.00");
    TMPCollectionItem &cartao = cfe.Pagto.New();
    cartao.cMP = TdznCodigoMP::mpCartaodeCredito;
    cartao.vMP = C("94.42");
    cartao.cAdmC = 5;
    cartao.cAut = QStringLiteral("123456");

    cfe.InfAdic.infCpl = QStringLiteral("Mesa 5  -  Garçom João");
    TobsFiscoCollectionItem &obs = cfe.obsFisco.New();
    obs.xCampo = QStringLiteral("xCampo1");
    obs.xTexto = QStringLiteral("xTexto1");
}

} // namespace sat::teste
