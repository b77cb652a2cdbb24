// The DANFE base and the NF-e/NFC-e DANFE classes: text builders, calculators, payment texts,
// setters, the "not implemented" print operations and the NF-e PDF folder tree.
#include "ApoioImpressao.h"
#include "core/AppContext.h"
#include "fiscal_print/TDAZuNFeDANFCEClass.h"
#include "fiscal_print/TDAZuNFeDANFEClass.h"
#include "fiscal_print/TDAZuNFeDANFeESCPOS.h"
#include "nfe_model/dznNFe.h"
#include "nfe_services/DAZuNFe.h"
#include "nfe_services/DAZuNFeNotasFiscais.h"
#include "testsupport/RecordingPosPrinter.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace fiscal_print;
using core::Currency;
using fiscal_print::teste::MensagemDe;

namespace {

// Takes the value as text, so a figure such as 0.4583 reaches Decimal without passing through a
// binary double in the test.
dfe::Decimal D(const char *v) { return dfe::Decimal::de(QString::fromLatin1(v)); }
Currency C(const char *v)
{
    return Currency::fromString(QString::fromLatin1(v));
}

// Appends one item and fills the five amounts that the value calculators combine. nItem is read
// from Count() after New(), so the first item is numbered 1 while the tests address it as index 0.
// The document totals are not touched; a test that needs them sets them itself.
void itemCom(nfe::TNFe &n, const char *vProd, const char *vDesc, const char *vFrete, const char *vSeg, const char *vOutro)
{
    auto &i = n.Det.New();
    i.Prod.nItem = n.Det.Count();
    i.Prod.vProd = C(vProd);
    i.Prod.vDesc = C(vDesc);
    i.Prod.vFrete = C(vFrete);
    i.Prod.vSeg = C(vSeg);
    i.Prod.vOutro = C(vOutro);
}

} // namespace

// Calls the text builders directly on a DANFE that has no printer or component attached. Google
// Test builds a new fixture for each test, so danfe and nota start with their defaults every time.
// Within a test the options accumulate, so the order of the assignments and the checks matters.
class DanfeTextos : public ::testing::Test {
protected:
    // Runs once, before the suite's first test, because the tests turn enum values into text
    // through the nfe conversion functions.
    static void SetUpTestSuite() { nfe::InicializarConversaoNFe(); }
    TDAZuNFeDANFCEClass danfe;
    nfe::TNFe nota;
};

TEST_F(DanfeTextos, CodigoNomeUnidadesQuantidades)
{
    // With the default options the second argument, the shop's own code, is chosen and trimmed,
    // even though a bar code is present.
    EXPECT_EQ(danfe.ManterCodigo(QStringLiteral("7891000315507"), QStringLiteral(" 1001 ")), QStringLiteral("1001"));
    danfe.ImprimeCodigoEan = true;
    EXPECT_EQ(danfe.ManterCodigo(QStringLiteral(" 7891000315507 "), QStringLiteral("1001")), QStringLiteral("7891000315507"));
    // With ImprimeCodigoEan on, the bar code is used unless it is empty or the literal SEM GTIN;
    // both of those fall back to the shop's code.
    EXPECT_EQ(danfe.ManterCodigo(QStringLiteral("SEM GTIN"), QStringLiteral("1001")), QStringLiteral("1001"));
    EXPECT_EQ(danfe.ManterCodigo(QString(), QStringLiteral("1001")), QStringLiteral("1001"));

    EXPECT_EQ(danfe.ManterNomeImpresso(QStringLiteral("RAZAO"), QStringLiteral("FANTASIA")), QStringLiteral("RAZAO"));
    danfe.ImprimeNomeFantasia = true;
    EXPECT_EQ(danfe.ManterNomeImpresso(QStringLiteral("RAZAO"), QStringLiteral("FANTASIA")), QStringLiteral("FANTASIA"));
    // The trade name option needs a trade name to work with: an empty one leaves the company name
    // in print.
    EXPECT_EQ(danfe.ManterNomeImpresso(QStringLiteral("RAZAO"), QString()), QStringLiteral("RAZAO"));

    // Both units are trimmed before they are joined by a line break. A second unit made of blanks
    // counts as absent, so no empty second line appears.
    EXPECT_EQ(danfe.ManterUnidades(QStringLiteral(" UN "), QStringLiteral(" CX ")), QStringLiteral("UN\nCX"));
    EXPECT_EQ(danfe.ManterUnidades(QStringLiteral("UN"), QStringLiteral(" ")), QStringLiteral("UN"));
    EXPECT_EQ(danfe.ManterQuantidades(D("2")), QStringLiteral("2,00"));
    EXPECT_EQ(danfe.ManterQuantidades(D("2"), D("12")), QStringLiteral("2,00\n12,00"));
    // Each value is rounded on its own to the two default decimals: 5.5 becomes 5,50 and 0.4583
    // becomes 0,46. As with the quantities, leaving out the second value gives a single line.
    EXPECT_EQ(danfe.ManterValoresUnitarios(D("5.5"), D("0.4583")), QStringLiteral("5,50\n0,46"));
    EXPECT_EQ(danfe.ManterValoresUnitarios(D("5.5")), QStringLiteral("5,50"));

    // The length picks the mask: 11 digits give a CPF and 14 a CNPJ. A filled result begins with a
    // space, while an empty document gives an empty text without a label.
    EXPECT_EQ(danfe.TrataDocumento(QString()), QString());
    EXPECT_EQ(danfe.TrataDocumento(QStringLiteral("12345678909")), QStringLiteral(" CPF: 123.456.789-09"));
    EXPECT_EQ(danfe.TrataDocumento(QStringLiteral("11222333000181")), QStringLiteral(" CNPJ: 11.222.333/0001-81"));

    // The discount is ignored until ImprimeTotalLiquido is on; then 10 less 1.50 prints as 8,50.
    EXPECT_EQ(danfe.ManterVprod(C("10"), C("1.5")), QStringLiteral("10,00"));
    danfe.ImprimeTotalLiquido = true;
    EXPECT_EQ(danfe.ManterVprod(C("10"), C("1.5")), QStringLiteral("8,50"));
    // With the option off the result is a formatted zero, not an empty text, so a caller still
    // gets a number to print.
    EXPECT_EQ(danfe.ManterdvTotTrib(C("3.3")), QStringLiteral("0,00"));
    danfe.ExibeTotalTributosItem = true;
    EXPECT_EQ(danfe.ManterdvTotTrib(C("3.3")), QStringLiteral("3,30"));
}

TEST_F(DanfeTextos, CstOuCsosn)
{
    using dfe::TdznCSOSNIcms;
    using dfe::TdznCSTIcms;
    const QString csosn = dfe::CSOSNIcmsToStr(TdznCSOSNIcms::csosn102);
    // Simples Nacional and MEI print the CSOSN even though a CST is passed as well.
    EXPECT_EQ(danfe.ManterCst(nfe::TdznCRT::crtSimplesNacional, TdznCSOSNIcms::csosn102, TdznCSTIcms::cst00), csosn);
    EXPECT_EQ(danfe.ManterCst(nfe::TdznCRT::crtMEI, TdznCSOSNIcms::csosn102, TdznCSTIcms::cst00), csosn);
    // CST 61 is the exception: it wins over the CSOSN under Simples Nacional too.
    EXPECT_EQ(danfe.ManterCst(nfe::TdznCRT::crtSimplesNacional, TdznCSOSNIcms::csosn102, TdznCSTIcms::cst61),
              dfe::CSTICMSToStr(TdznCSTIcms::cst61));
    EXPECT_EQ(danfe.ManterCst(nfe::TdznCRT::crtRegimeNormal, TdznCSOSNIcms::csosn102, TdznCSTIcms::cst00),
              dfe::CSTICMSToStr(TdznCSTIcms::cst00));
}

TEST_F(DanfeTextos, DetalhesDoItemEDadosAdicionais)
{
    itemCom(nota, "10", "0", "0", "0", "0");
    nota.Det.Items(0).Prod.xProd = QStringLiteral("PRODUTO");
    nota.Det.Items(0).infAdProd = QStringLiteral(" Lote 1|Validade 2025 ");
    // The additional text is trimmed, its bar becomes a line break, and it is placed on the line
    // below the product name.
    EXPECT_EQ(danfe.ManterXProd(nota, 0), QStringLiteral("PRODUTO\nLote 1\nValidade 2025"));
    danfe.QuebraLinhaEmDetalhamentos = false;
    // Without line breaks, the start of the text and the bar both become " - ", so the details can
    // follow the name on the same line.
    EXPECT_EQ(danfe.ManterinfAdProd(nota, 0), QStringLiteral(" - Lote 1 - Validade 2025"));
    // An index outside the item list, above it or negative, gives an empty text instead of
    // reaching into the collection.
    EXPECT_EQ(danfe.ManterinfAdProd(nota, 5), QString());
    EXPECT_EQ(danfe.ManterXProd(nota, -1), QString());
    // When the details are to be printed separately, this builder returns nothing, so they are not
    // added to the item text as well.
    danfe.ExibeInforAdicProduto = TinfAdcProd::infSeparadamente;
    EXPECT_EQ(danfe.ManterinfAdProd(nota, 0), QString());

    EXPECT_EQ(danfe.ManterXPedNItemPed(nota, 0), QString());
    danfe.ImprimeXPedNItemPed = true;
    // The option alone is not enough: with both order fields empty there is no label either.
    EXPECT_EQ(danfe.ManterXPedNItemPed(nota, 0), QString());
    nota.Det.Items(0).Prod.xPed = QStringLiteral("PED-9");
    nota.Det.Items(0).Prod.nItemPed = QStringLiteral("3");
    EXPECT_EQ(danfe.ManterXPedNItemPed(nota, 0), QStringLiteral(" - N.Pedido = PED-9  N.Item = 3"));

    // Fiscal, taxpayer and process texts.
    EXPECT_EQ(danfe.ManterInfAdFisco(nota), QString());
    nota.InfAdic.infAdFisco = QStringLiteral("Fisco\n");
    EXPECT_EQ(danfe.ManterInfAdFisco(nota), QStringLiteral("Fisco"));
    nota.InfAdic.infCpl = QStringLiteral("Compl");
    // The closing bar separates the tax office's text from the taxpayer's, so it appears once
    // infCpl is filled. A text that already ends in a bar, as in the next case, does not get a
    // second one.
    EXPECT_EQ(danfe.ManterInfAdFisco(nota), QStringLiteral("Fisco|"));
    nota.InfAdic.infAdFisco = QStringLiteral("Fisco|");
    EXPECT_EQ(danfe.ManterInfAdFisco(nota), QStringLiteral("Fisco|"));
    EXPECT_EQ(danfe.ManterInfCompl(nota), QStringLiteral("Compl"));

    auto &o1 = nota.InfAdic.obsCont.New();
    o1.xCampo = QStringLiteral("A");
    o1.xTexto = QStringLiteral("1");
    auto &o2 = nota.InfAdic.obsCont.New();
    o2.xCampo = QStringLiteral("B");
    o2.xTexto = QStringLiteral("2");
    // Entries are written as field, colon and text, joined by bars, and the list closes with a bar
    // and a space.
    EXPECT_EQ(danfe.ManterInfContr(nota), QStringLiteral("A: 1|B: 2| "));
    danfe.ImprimeInfContr = false;
    EXPECT_EQ(danfe.ManterInfContr(nota), QString());
    EXPECT_EQ(danfe.ManterObsFisco(nota), QString());
    auto &f = nota.InfAdic.obsFisco.New();
    f.xCampo = QStringLiteral("F");
    f.xTexto = QStringLiteral("x");
    // ImprimeInfContr is still off at this point, so the tax office's notes do not depend on that
    // option.
    EXPECT_EQ(danfe.ManterObsFisco(nota), QStringLiteral("F: x| "));

    EXPECT_EQ(danfe.ManterProcreferenciado(nota), QString());
    auto &p1 = nota.InfAdic.procRef.New();
    p1.nProc = QStringLiteral("111");
    auto &p2 = nota.InfAdic.procRef.New();
    p2.nProc = QStringLiteral("222");
    // Both processes keep the default indProc, so the description taken from the first one fits
    // the second as well.
    const QString origem = nfe::indProcToDescrStr(p1.indProc);
    EXPECT_EQ(danfe.ManterProcreferenciado(nota),
              QStringLiteral("PROCESSO OU ATO CONCESSÓRIO Nº: 111 - ORIGEM: ") + origem +
                  QStringLiteral("|PROCESSO OU ATO CONCESSÓRIO Nº: 222 - ORIGEM: ") + origem + QStringLiteral("| "));
}

TEST_F(DanfeTextos, ValoresDoItem)
{
    itemCom(nota, "100", "10", "5", "2", "3");
    // The exempted ICMS is set on the item and again in the totals, because the item calculators
    // and the total calculator are checked side by side.
    nota.Det.Items(0).Imposto.ICMS.vICMSDeson = C("4");
    nota.Total.ICMSTot.vDesc = C("10");
    nota.Total.ICMSTot.vICMSDeson = C("4");
    struct {
        TValorLiquidoFlag flags;
        const char *esperado;
    } casos[] = {
        {TVLFrete, "107"}, {TVLSeguros, "107"}, {TVLDesconto, "90"}, {TVLOutros, "103"}, {TVLTodos, "100"}, {0, "100"},
    };
    // From a gross value of 100, the freight flag or the insurance flag alone brings in both
    // amounts: 100 + 5 + 2 = 107. The discount gives 100 - 10 = 90 and the other costs 100 + 3 =
    // 103. With TVLTodos the parts cancel out, 100 + 7 - 10 + 3 = 100, which equals the result
    // without flags.
    for (const auto &c : casos) {
        SCOPED_TRACE(c.flags);
        EXPECT_EQ(danfe.CalcularValorLiquidoItem(nota, 0, c.flags), C(c.esperado));
    }
    EXPECT_EQ(danfe.CalcularValorLiquidoItem(nota, 0), C("100"));
    // Index 1 is past the single item, so the result is zero; the discount calculator treats -1
    // the same way below.
    EXPECT_EQ(danfe.CalcularValorLiquidoItem(nota, 1), Currency());
    EXPECT_EQ(danfe.CalcularValorDescontoItem(nota, 0), C("10"));
    EXPECT_EQ(danfe.CalcularValorDescontoItem(nota, -1), Currency());
    EXPECT_EQ(danfe.CalcularValorDescontoTotal(nota), C("10"));
    // The exempted ICMS of 4 now joins the discount of 10: the net value is 100 - 14 = 86, and
    // both the item discount and the total discount become 14.
    danfe.ExibeICMSDesoneradoComoDesconto = true;
    EXPECT_EQ(danfe.CalcularValorLiquidoItem(nota, 0, TVLDesconto), C("86"));
    EXPECT_EQ(danfe.CalcularValorDescontoItem(nota, 0), C("14"));
    EXPECT_EQ(danfe.CalcularValorDescontoTotal(nota), C("14"));
}

TEST_F(DanfeTextos, DescricaoDosPagamentos)
{
    nfe::TpagCollectionItem pg;
    pg.tPag = nfe::TdznFormaPagamento::fpCartaoCredito;
    pg.tBand = nfe::TdznBandeiraCartao::bcMasterCard;
    const QString forma = nfe::FormaPagamentoToDescricao(pg.tPag, pg.xPag);
    const QString bandeira = nfe::BandeiraCartaoToDescStr(pg.tBand);
    // By default the payment form and the card brand are both written, each followed by a space.
    EXPECT_EQ(danfe.ManterDescricaoPagamentos(pg), forma + QLatin1Char(' ') + bandeira + QLatin1Char(' '));
    danfe.DescricaoPagamentos = icaAutorizacao;
    // Asking for the authorisation alone while cAut is empty gives an empty text, without the "-
    // Aut:" label.
    EXPECT_EQ(danfe.ManterDescricaoPagamentos(pg), QString());
    pg.cAut = QStringLiteral("XYZ");
    EXPECT_EQ(danfe.ManterDescricaoPagamentos(pg), QStringLiteral("- Aut: XYZ"));
    danfe.DescricaoPagamentos = icaTipo | icaAutorizacao;
    // The space before the dash is the one that follows the payment form; the authorisation part
    // itself starts with the dash.
    EXPECT_EQ(danfe.ManterDescricaoPagamentos(pg), forma + QStringLiteral(" - Aut: XYZ"));
}

TEST_F(DanfeTextos, SettersDasClasses)
{
    EXPECT_FALSE(danfe.ImprimeEmUmaLinha());
    EXPECT_FALSE(danfe.ImprimeEmDuasLinhas());
    // The two layouts exclude each other. Turning one on turns the other off, so the last call
    // wins; turning one off leaves both off.
    danfe.SetImprimeEmUmaLinha(true);
    danfe.SetImprimeEmDuasLinhas(true);
    EXPECT_FALSE(danfe.ImprimeEmUmaLinha());
    EXPECT_TRUE(danfe.ImprimeEmDuasLinhas());
    danfe.SetImprimeEmUmaLinha(true);
    EXPECT_FALSE(danfe.ImprimeEmDuasLinhas());
    danfe.SetImprimeEmUmaLinha(false);
    EXPECT_FALSE(danfe.ImprimeEmUmaLinha());
    EXPECT_FALSE(danfe.ImprimeEmDuasLinhas());
    EXPECT_EQ(danfe.EspacoFinal, 38);
    EXPECT_EQ(danfe.TipoDANFE(), dfe::TdznTipoImpressao::tiRetrato);

    TDAZuNFeDANFEClass nfeDanfe;
    // The percentage is kept only while the mode is ptPersonalizado. The first call, made in the
    // default mode, leaves zero, so the mode has to be set before the value. Going back to
    // ptValorNF resets 12.5 to zero.
    nfeDanfe.SetTributosPercentualPersonalizado(C("12.5"));
    EXPECT_EQ(nfeDanfe.TributosPercentualPersonalizado(), C("0"));
    nfeDanfe.SetTributosPercentual(TdznPercentualTributos::ptPersonalizado);
    nfeDanfe.SetTributosPercentualPersonalizado(C("12.5"));
    EXPECT_EQ(nfeDanfe.TributosPercentualPersonalizado(), C("12.5"));
    nfeDanfe.SetTributosPercentual(TdznPercentualTributos::ptValorNF);
    EXPECT_EQ(nfeDanfe.TributosPercentualPersonalizado(), C("0"));
    EXPECT_EQ(nfeDanfe.DetVeiculos.size(), 7u);
    EXPECT_EQ(nfeDanfe.DetCombustiveis.size(), 8u);
}

TEST_F(DanfeTextos, OperacoesNaoImplementadasECancelado)
{
    // A class that does not override the print prints nothing and names itself.
    EXPECT_EQ(MensagemDe([&] { danfe.ImprimirDANFE(&nota); }),
              QStringLiteral("ImprimirDANFE não implementado em: TDAZuNFeDANFCEClass"));
    // The cancelled print goes through ImprimirDANFE, which is why that name appears in the
    // message. NFeCancelada must be cleared even though the print fails, or the next document
    // would be taken as cancelled.
    EXPECT_EQ(MensagemDe([&] { danfe.ImprimirDANFECancelado(&nota); }),
              QStringLiteral("ImprimirDANFE não implementado em: TDAZuNFeDANFCEClass"));
    EXPECT_FALSE(danfe.NFeCancelada);
    EXPECT_EQ(MensagemDe([&] { danfe.ImprimirINUTILIZACAOPDF(); }),
              QStringLiteral("ImprimirINUTILIZACAOPDF não implementado em: TDAZuNFeDANFCEClass"));

    // Records the flag as it stands during the print: true inside ImprimirDANFE and false again
    // after the call returns. Its NomeClasse override also shows that the base takes the class
    // name for its messages from the virtual method.
    struct Grava : TDAZuNFeDANFCEClass {
        QString NomeClasse() const override { return QStringLiteral("Grava"); }
        void ImprimirDANFE(nfe::TNFe *) override { cancelada = NFeCancelada; }
        bool cancelada = false;
    } grava;
    grava.ImprimirDANFECancelado(&nota);
    EXPECT_TRUE(grava.cancelada);
    EXPECT_FALSE(grava.NFeCancelada);
    EXPECT_EQ(MensagemDe([&] { grava.ImprimirEVENTO(); }), QStringLiteral("ImprimirEVENTO não implementado em: Grava"));
}

TEST_F(DanfeTextos, PastaPDFDaNFe)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    core::setAppDir(dir.path());
    nfe::TDAZuNFe componente;
    // The set is built on the component and the DANFE is linked to both. Locals are destroyed in
    // reverse order, so the DANFE goes first and the component last.
    nfe::TNotasFiscais notas(componente);
    TDAZuNFeDANFeESCPOS escpos;
    EXPECT_EQ(escpos.GetSeparadorPathPDF(dir.path()), dir.path());
    escpos.SetDAZuNFe(&componente);
    escpos.SetNotasFiscais(&notas);
    EXPECT_EQ(escpos.GetSeparadorPathPDF(dir.path()), dir.path()); // empty set

    auto &n = notas.Add().NFe();
    // Model 65 is the NFC-e, and the expected path below is built with the literal NFCe to match.
    n.Ide.modelo = 65;
    // A fixed past date proves that the month folder follows the issue date: July 2023 has to give
    // 202307 whatever day the test runs.
    n.Ide.dEmi = QDateTime(QDate(2023, 7, 15), QTime(10, 0));
    n.Emit.CNPJCPF = QStringLiteral("11222333000181");
    auto &arq = componente.Configuracoes().Arquivos();
    arq.EmissaoPathNFe = true;
    arq.AdicionarLiteral = true;
    arq.SepararPorCNPJ = true;
    arq.SetSepararPorMes(true);
    const QString esperado = arq.GetPath(dir.path(), QStringLiteral("NFCe"), n.Emit.CNPJCPF, n.Emit.IE, n.Ide.dEmi,
                                         QStringLiteral("NFCe"));
    // These two checks make sure the folder options took effect; without them, two equally plain
    // paths could match.
    EXPECT_TRUE(esperado.contains(QStringLiteral("11222333000181"))) << esperado.toStdString();
    EXPECT_TRUE(esperado.contains(QStringLiteral("202307"))) << esperado.toStdString();
    EXPECT_EQ(escpos.GetSeparadorPathPDF(dir.path()), esperado);
    escpos.UsaSeparadorPathPDF = true;
    escpos.SetPathPDF(dir.path());
    // PathPDF must end in one slash, whether or not GetPath already supplied it.
    EXPECT_EQ(escpos.PathPDF(), esperado.endsWith(QLatin1Char('/')) ? esperado : esperado + QLatin1Char('/'));
    // The application folder is shared by the whole process, so it is reset before the temporary
    // directory disappears.
    core::setAppDir(QString());
}
