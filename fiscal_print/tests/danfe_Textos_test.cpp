// The NF-e DANFE detail and additional-data texts: item details by group and member set, discount,
// tax percentage and discount column, referenced documents, contingency, protocol, payments and
// the whole additional-data text.
#include "danfe_Apoio.h"
#include "fiscal_print/TDAZuNFeDANFEClass.h"

#include <gtest/gtest.h>

using namespace fiscal_print;
using danfe_teste::C;
using danfe_teste::D;
using dfe::TdznTipoEmissao;

namespace {

// Gives each test a print object with default settings and a freshly filled document. Items are
// addressed from 0: the vehicle is 0, the medicine 1 and the fuel 2.
class DanfeTextos55 : public ::testing::Test {
protected:
    static void SetUpTestSuite() { nfe::InicializarConversaoNFe(); }
    void SetUp() override { danfe_teste::nfe55(nota); }
    TDAZuNFeDANFEClass danfe;
    nfe::TNFe nota;
};

} // namespace

TEST_F(DanfeTextos55, VeiculoComConjuntoInicialEChassiVazio)
{
    // The default member set leaves out the engine power, so it is missing here although the
    // document has it. The block both begins and ends with a line break.
    EXPECT_EQ(danfe.ManterVeiculos(nota, 0),
              QStringLiteral("\nCHASSI: 9BWZZZ377VT004251\nNOME DA COR: PRATA\nNÚMERO DE SÉRIE: SER123\n"
                             "COMBUSTÍVEL: 16-ÁLCOOL/GASOLINA\nNÚMERO DO MOTOR: MOT987\nANO DO MODELO: 2026\n"
                             "ANO DE FABRICAÇÃO: 2025\n"));
    // With line breaks off, " - " takes their place everywhere, including the start and the end of
    // the block.
    danfe.QuebraLinhaEmDetalhamentos = false;
    // The power is named first but printed after the chassis: the set decides what appears, not in
    // which order.
    danfe.DetVeiculos = {TDetVeiculo::dv_pot, TDetVeiculo::dv_chassi};
    EXPECT_EQ(danfe.ManterVeiculos(nota, 0), QStringLiteral(" - CHASSI: 9BWZZZ377VT004251 - POTÊNCIA DO MOTOR: 110 - "));
    // The chassis decides whether the item counts as a vehicle. Without it the whole block
    // disappears, although the power is still filled in.
    nota.Det.Items(0).Prod.veicProd.chassi.clear();
    EXPECT_EQ(danfe.ManterVeiculos(nota, 0), QString());
    // An index past the last item yields an empty text instead of an error.
    EXPECT_EQ(danfe.ManterVeiculos(nota, 7), QString());
}

TEST_F(DanfeTextos55, MedicamentoPorVersao)
{
    EXPECT_EQ(danfe.ManterMedicamentos(nota, 1), QStringLiteral("\nRegistro ANVISA 1234567890123\nPMC: R$25,50\n"));
    // The layout version selects the content: the standard document prints the ANVISA
    // registration, while at 3.10 the lot, quantity and dates take its place. The maximum price
    // appears in both.
    nota.infNFe.Versao = 3.10;
    EXPECT_EQ(danfe.ManterMedicamentos(nota, 1),
              QStringLiteral("\nLOTE: L77\nQTD: 10,000\nFAB: 05/01/2026\nVAL: 05/01/2028\nPMC: R$25,50\n"));
    danfe.DetMedicamentos = {TDetMedicamento::dm_nLote};
    EXPECT_EQ(danfe.ManterMedicamentos(nota, 1), QStringLiteral("\nLOTE: L77\n"));
    EXPECT_EQ(danfe.ManterMedicamentos(nota, 0), QString());
}

TEST_F(DanfeTextos55, Combustivel)
{
    // Each case receives its own print object and document and changes them through preparar, so
    // no case sees the changes of another.
    struct Caso {
        const char *nome;
        std::function<void(TDAZuNFeDANFEClass &, nfe::TComb &)> preparar;
        QString esperado;
    } casos[] = {
        {"completo", [](auto &, auto &) {},
         QStringLiteral("\nCÓD. PRODUTO ANP: 320102001\nAUTORIZAÇÃO/CODIF: CODIF9\n"
                        "QTD. FATURADA TEMP. AMBIENTE: 40,1234\nUF DE CONSUMO: SP\nBASE DE CÁLCULO CIDE: 40,0000\n"
                        "ALÍQUOTA CIDE: 0,1000\nVALOR CIDE: 4,00\nENCERRANTE\nBICO: 2\nBOMBA: 1\nTANQUE: 3\n"
                        "NO INÍCIO: 1.000,000\nNO FINAL: 1.040,123\n")},
        {"sem cProdANP", [](auto &, auto &c) { c.cProdANP = 0; }, QString()},
        {"conjunto vazio, com bico, sem bomba",
         [](auto &d, auto &c) {
             // An empty set removes the lines it governs, but the pump readings are not among
             // them. They stay, and a pump number of 0 drops just the BOMBA line.
             d.DetCombustiveis.clear();
             c.encerrante.nBomba = 0;
         },
         QStringLiteral("\nENCERRANTE\nBICO: 2\nTANQUE: 3\nNO INÍCIO: 1.000,000\nNO FINAL: 1.040,123\n")},
        {"sem CIDE nem bico, CODIF vazio",
         [](auto &, auto &c) {
             // A CIDE quantity of 0 removes its three lines together, and a nozzle number of 0
             // removes the whole ENCERRANTE block, tank and readings included. The empty CODIF and
             // the zero quantity drop one line each.
             c.CIDE.qBCProd = C("0");
             c.encerrante.nBico = 0;
             c.CODIF.clear();
             c.qTemp = C("0");
         },
         QStringLiteral("\nCÓD. PRODUTO ANP: 320102001\nUF DE CONSUMO: SP\n")},
    };
    for (auto &caso : casos) {
        TDAZuNFeDANFEClass d;
        nfe::TNFe n;
        danfe_teste::nfe55(n);
        caso.preparar(d, n.Det.Items(2).Prod.comb);
        EXPECT_EQ(d.ManterCombustivel(n, 2), caso.esperado) << caso.nome;
    }
}

TEST_F(DanfeTextos55, RastroEArma)
{
    // The reference stays in use below, so the aggregation code added later changes this same lot.
    // The quantity 3.5 prints as 3,50, with two decimals, whereas the medicine block shows three.
    auto &r = nota.Det.Items(1).Prod.rastro.Add();
    r.nLote = QStringLiteral("LT1");
    r.qLote = C("3.5");
    r.dFab = QDateTime(QDate(2026, 2, 1), QTime(0, 0));
    r.dVal = QDateTime(QDate(2027, 2, 1), QTime(0, 0));
    EXPECT_EQ(danfe.ManterRastro(nota, 1), QStringLiteral("\nLOTE: LT1\nQTD: 3,50\nFAB: 01/02/2026\nVAL: 01/02/2027\n"));
    // The aggregation line appears once the code is filled and comes last in the lot's text.
    r.cAgreg = QStringLiteral("AG9");
    EXPECT_TRUE(danfe.ManterRastro(nota, 1).endsWith(QStringLiteral("C.AGREGAÇÃO: AG9\n")));
    danfe.DetRastros.clear();
    EXPECT_EQ(danfe.ManterRastro(nota, 1), QString());

    auto &a = nota.Det.Items(0).Prod.arma.Add();
    a.tpArma = nfe::TdznTipoArma::taUsoPermitido;
    a.nSerie = QStringLiteral("A1");
    a.nCano = QStringLiteral("C1");
    a.descr = QStringLiteral("PISTOLA");
    // The barrel number is filled in above but left out of the set, so its absence from the result
    // shows that the set is respected.
    danfe.DetArmamentos = {TDetArmamento::da_nSerie, TDetArmamento::da_descr};
    EXPECT_EQ(danfe.ManterArma(nota, 0), QStringLiteral("\nNo. SÉRIE ARMA: A1\nDESCRIÇÃO ARMA: PISTOLA\n"));
}

TEST_F(DanfeTextos55, InfAdProdJuntaDetalhesNaOrdem)
{
    // Turns on the tax line so that the three parts meet in their order: the item's own text, the
    // approximate taxes and the specific details. The percentage is 5.00 over an item value of
    // 20.00, which gives 25%.
    danfe.ExibeTotalTributosItem = true;
    nota.Det.Items(1).Imposto.vTotTrib = C("5.00");
    EXPECT_EQ(danfe.ManterinfAdProd(nota, 1),
              QStringLiteral("\nUso adulto\nVal Aprox Tributos: 5,00 (25,00%)\nRegistro ANVISA 1234567890123\nPMC: R$25,50\n"));
    // Switching off the specific details also removes the final line break, because that break
    // belongs to the medicine block.
    danfe.ImprimeDetalhamentoEspecifico = false;
    EXPECT_EQ(danfe.ManterinfAdProd(nota, 1), QStringLiteral("\nUso adulto\nVal Aprox Tributos: 5,00 (25,00%)"));
    EXPECT_EQ(danfe.ManterinfAdProd(nota, 9), QString());
}

TEST_F(DanfeTextos55, ValorAproximadoPorBase)
{
    // The five extra amounts add up to 10.00 over an item value of 20.00, so the two possible
    // bases, 20.00 and 30.00, give percentages that cannot be confused.
    auto &i = nota.Det.Items(1);
    i.Imposto.vTotTrib = C("6.00");
    i.Prod.vFrete = C("2.00");
    i.Prod.vOutro = C("1.00");
    i.Prod.vSeg = C("1.00");
    i.Imposto.IPI.vIPI = C("4.00");
    i.Imposto.ICMS.vICMSST = C("2.00");
    EXPECT_EQ(danfe.ManterValAprox(nota, 1), QString()); // ExibeTotalTributosItem off
    danfe.ExibeTotalTributosItem = true;
    EXPECT_EQ(danfe.ManterValAprox(nota, 1), QStringLiteral("\nVal Aprox Tributos: 6,00 (30,00%)"));
    // The base now includes freight, other costs, insurance, IPI and ICMS-ST: 20 + 2 + 1 + 1 + 4 +
    // 2 = 30, and 6 over 30 is 20%.
    danfe.SetTributosPercentual(TdznPercentualTributos::ptValorNF);
    EXPECT_EQ(danfe.ManterValAprox(nota, 1), QStringLiteral("\nVal Aprox Tributos: 6,00 (20,00%)"));
    // With every part of the base at zero there is nothing to divide by, so the amount is printed
    // without a percentage. Only a tax amount of zero, tested last, suppresses the text entirely.
    i.Prod.vProd = C("0");
    i.Prod.vFrete = C("0");
    i.Prod.vOutro = C("0");
    i.Prod.vSeg = C("0");
    i.Imposto.IPI.vIPI = C("0");
    i.Imposto.ICMS.vICMSST = C("0");
    EXPECT_EQ(danfe.ManterValAprox(nota, 1), QStringLiteral("\nVal Aprox Tributos: 6,00"));
    i.Imposto.vTotTrib = C("0");
    EXPECT_EQ(danfe.ManterValAprox(nota, 1), QString());
}

TEST(DanfeCalculos, DescontoPercentualColunaETributos)
{
    TDAZuNFeDANFEClass d;
    EXPECT_EQ(d.ManterVDesc(C("10"), D("20"), C("2")), C("10"));
    // From here on the result is a percentage and no longer the amount: 10 over 20 x 2 is 25. A
    // zero base or a zero discount gives 0.
    d.ImprimeDescPorPercentual = true;
    EXPECT_EQ(d.ManterVDesc(C("10"), D("20"), C("2")), C("25"));
    EXPECT_EQ(d.ManterVDesc(C("10"), D("0"), C("2")), C("0"));
    EXPECT_EQ(d.ManterVDesc(C("0"), D("20"), C("2")), C("0"));
    // Exact on values a double gets wrong: the base is 0.1 x 3 and a unit value with ten decimals.
    EXPECT_EQ(d.ManterVDesc(C("0.03"), D("0.1"), C("3")), C("10"));
    EXPECT_EQ(d.ManterVDesc(C("1.005"), D("1.005"), C("1")), C("100"));
    // The true result is about 0.0000081 percent, which vanishes at four decimals. The two thirds
    // below end in 7, so the last decimal is rounded and not cut.
    EXPECT_EQ(d.ManterVDesc(C("1"), D("12345678.9999999999"), C("1")), C("0.0000"));
    EXPECT_EQ(d.ManterVDesc(C("1"), D("3"), C("1")), C("33.3333"));
    EXPECT_EQ(d.ManterVDesc(C("2"), D("3"), C("1")), C("66.6667"));

    // The value matters for idaiComValor alone, where 0.01 is already enough to show the column;
    // the other two modes ignore it.
    struct {
        TdznImprimeDescAcrescItem modo;
        const char *valor;
        bool esperado;
    } colunas[] = {{TdznImprimeDescAcrescItem::idaiSempre, "0", true},
                   {TdznImprimeDescAcrescItem::idaiNunca, "5", false},
                   {TdznImprimeDescAcrescItem::idaiComValor, "0", false},
                   {TdznImprimeDescAcrescItem::idaiComValor, "0.01", true}};
    for (const auto &c : colunas) {
        d.ImprimeDescAcrescItem = c.modo;
        EXPECT_EQ(d.ManterColunaDesconto(C(c.valor)), c.esperado) << int(c.modo) << " " << c.valor;
    }

    // The arguments are tax, product value and invoice value. The default mode divides by the
    // second, 30 / 200 = 15%, and ptValorNF by the third, 30 / 300 = 10%; a zero in the chosen
    // base gives 0.
    EXPECT_EQ(d.ManterVTribPerc(C("30"), C("200"), C("300")), C("15"));
    EXPECT_EQ(d.ManterVTribPerc(C("30"), C("0"), C("300")), C("0"));
    EXPECT_EQ(d.ManterVTribPerc(C("0.3"), C("0.1") + C("0.2"), C("300")), C("100"));
    d.SetTributosPercentual(TdznPercentualTributos::ptValorNF);
    EXPECT_EQ(d.ManterVTribPerc(C("30"), C("200"), C("300")), C("10"));
    EXPECT_EQ(d.ManterVTribPerc(C("30"), C("200"), C("0")), C("0"));
    d.SetTributosPercentual(TdznPercentualTributos::ptPersonalizado);
    d.SetTributosPercentualPersonalizado(C("31.45"));
    // The custom percentage is returned as set; the three amounts have no influence on it.
    EXPECT_EQ(d.ManterVTribPerc(C("30"), C("200"), C("300")), C("31.45"));
}

TEST_F(DanfeTextos55, DocumentosReferenciados)
{
    // Digits 21 and 22 of a key are the model, 55 here and 65 in the consumer note's key. Both go
    // into the same refNFe field, so the key alone tells them apart.
    const QString outra55 = QStringLiteral("35261111222333000181550010000000991123456789");
    const QString nfce65 = danfe_teste::kChave65;
    auto &r1 = nota.Ide.NFref.Add();
    r1.refNFe = danfe_teste::kChave55;
    auto &r2 = nota.Ide.NFref.Add();
    r2.refNFe = outra55;
    // Neighbouring references of the same kind share one "NFe Ref.:" label; the next step changes
    // the second key to model 65, and it then gets a label of its own.
    EXPECT_EQ(danfe.ManterDocreferenciados(nota),
              QStringLiteral("NFe Ref.:(3526 1211 2223 3300 0181 5500 1000 0001 2311 2345 6780), "
                             "(3526 1111 2223 3300 0181 5500 1000 0000 9911 2345 6789)\n"));
    r2.refNFe = nfce65;
    EXPECT_EQ(danfe.ManterDocreferenciados(nota),
              QStringLiteral("NFe Ref.:(3526 1211 2223 3300 0181 5500 1000 0001 2311 2345 6780), "
                             "NFCe Ref.:(3526 1211 2223 3300 0181 6500 1000 0004 5611 2345 6781)\n"));
    // This reference has no electronic key, so it is described by series, number, issuer and model
    // instead, with the CNPJ masked.
    auto &r3 = nota.Ide.NFref.Add();
    r3.RefNF.CNPJ = QStringLiteral("11222333000181");
    r3.RefNF.serie = 2;
    r3.RefNF.nNF = 77;
    r3.RefNF.modelo = 1;
    EXPECT_TRUE(danfe.ManterDocreferenciados(nota).endsWith(
        QStringLiteral(", NF Ref.:(série: 2 número: 77 emit: 11.222.333/0001-81 modelo: 1)\n")));
    danfe.ExibeDadosDocReferenciados = false;
    EXPECT_EQ(danfe.ManterDocreferenciados(nota), QString());
}

TEST_F(DanfeTextos55, ContingenciaPorTipoDeEmissao)
{
    // The bars mark line ends. They remain in the text of the individual methods and are turned
    // into line breaks when the whole additional-data text is put together.
    const QString tecnica = QStringLiteral("DANFE EM CONTINGÊNCIA, IMPRESSO EM DECORRÊNCIA DE PROBLEMAS TÉCNICOS|");
    // Missing date and reason are printed as a blank after the label's own space, hence the two
    // spaces before each bar.
    const QString dpecVazio = QStringLiteral("DANFE IMPRESSO EM CONTINGÊNCIA - DPEC REGULARMENTE RECEBIDA PELA RECEITA "
                                             "FEDERAL DO BRASIL|DATA/HORA INÍCIO:  |MOTIVO CONTINGÊNCIA:  |");
    struct {
        TdznTipoEmissao tipo;
        QString esperado;
    } casos[] = {{TdznTipoEmissao::teNormal, QString()},          {TdznTipoEmissao::teContingencia, tecnica},
                 {TdznTipoEmissao::teSCAN, tecnica},              {TdznTipoEmissao::teDPEC, dpecVazio},
                 {TdznTipoEmissao::teFSDA, tecnica},              {TdznTipoEmissao::teSVCAN, tecnica},
                 {TdznTipoEmissao::teSVCRS, tecnica},             {TdznTipoEmissao::teSVCSP, tecnica},
                 {TdznTipoEmissao::teOffLine, tecnica}};
    for (const auto &c : casos) {
        nota.Ide.tpEmis = c.tipo;
        EXPECT_EQ(danfe.ManterContingencia(nota), c.esperado) << int(c.tipo);
    }
    // The same emission type with date and reason filled in, to show the format of the start time
    // and that the extra blank is gone.
    nota.Ide.tpEmis = TdznTipoEmissao::teDPEC;
    nota.Ide.dhCont = QDateTime(QDate(2026, 12, 10), QTime(9, 0, 0));
    nota.Ide.xJust = QStringLiteral("Falha de comunicação com a SEFAZ");
    EXPECT_EQ(danfe.ManterContingencia(nota),
              QStringLiteral("DANFE IMPRESSO EM CONTINGÊNCIA - DPEC REGULARMENTE RECEBIDA PELA RECEITA FEDERAL DO "
                             "BRASIL|DATA/HORA INÍCIO: 10/12/2026 09:00:00|MOTIVO CONTINGÊNCIA: Falha de comunicação "
                             "com a SEFAZ|"));
}

TEST_F(DanfeTextos55, ProtocoloSuframaPagamentos)
{
    EXPECT_EQ(danfe.ManterProtocolo(nota), QString()); // normal emission, authorised
    // The protocol text needs both conditions: an emission type that calls for it and an
    // authorised status. Resetting the status to 0 below empties it again.
    nota.Ide.tpEmis = TdznTipoEmissao::teFSDA;
    EXPECT_EQ(danfe.ManterProtocolo(nota),
              QStringLiteral("PROTOCOLO DE AUTORIZAÇÃO DE USO: 135260000012345 10/12/2026 10:31:05|"));
    nota.procNFe.cStat = 0;
    EXPECT_EQ(danfe.ManterProtocolo(nota), QString());

    EXPECT_EQ(danfe.ManterSuframa(nota), QString());
    nota.Dest.ISUF = QStringLiteral("200123456");
    EXPECT_EQ(danfe.ManterSuframa(nota), QStringLiteral("INSCRIÇÃO SUFRAMA: 200123456|"));
    danfe.ExibeDadosInscricaoSuframa = false;
    EXPECT_EQ(danfe.ManterSuframa(nota), QString());

    // Removes the payments of the standard document so that the expected text holds just the two
    // added here.
    nota.pag.Clear();
    auto &p1 = nota.pag.Add();
    p1.tPag = nfe::TdznFormaPagamento::fpDinheiro;
    p1.vPag = C("10");
    auto &p2 = nota.pag.Add();
    // For the "other" payment form the free description replaces the standard name. The first
    // payment's name is taken from the conversion function, so the test does not repeat its
    // wording.
    p2.tPag = nfe::TdznFormaPagamento::fpOutro;
    p2.xPag = QStringLiteral("Vale da casa");
    p2.vPag = C("1234.5");
    EXPECT_EQ(danfe.ManterPagamentos(nota), QString()); // eipNunca
    danfe.ExibeCampoDePagamento = TdznInformacoesDePagamento::eipAdicionais;
    EXPECT_EQ(danfe.ManterPagamentos(nota),
              QStringLiteral("Pagamento(s): (") + nfe::FormaPagamentoToDescricao(p1.tPag) +
                  QStringLiteral(" R$10,00, Vale da casa R$1.234,50)\n"));
}

TEST_F(DanfeTextos55, DadosAdicionaisEmLinhas)
{
    // The document is filled so that most sources of the text contribute at once. The expected
    // order is protocol, SUFRAMA, processes, complementary text and contingency.
    auto &p1 = nota.InfAdic.procRef.Add();
    p1.nProc = QStringLiteral("PROC-1");
    p1.indProc = nfe::TdznIndicadorProcesso::ipSEFAZ;
    auto &p2 = nota.InfAdic.procRef.Add();
    p2.nProc = QStringLiteral("PROC-2");
    p2.indProc = nfe::TdznIndicadorProcesso::ipJusticaFederal;
    nota.Dest.ISUF = QStringLiteral("200123456");
    // This emission type produces two separate parts, the protocol line at the top and the
    // contingency note at the end.
    nota.Ide.tpEmis = TdznTipoEmissao::teFSDA;
    const QString t = danfe.ManterInformacoesDadosAdicionais(nota);
    EXPECT_FALSE(t.contains(QLatin1Char('|'))) << t.toStdString();
    const QStringList linhas = t.split(QLatin1Char('\n'));
    // Fatal on purpose: the checks below index up to linhas[6], which needs at least seven pieces.
    ASSERT_GE(linhas.size(), 7) << t.toStdString();
    EXPECT_EQ(linhas[0], QStringLiteral("PROTOCOLO DE AUTORIZAÇÃO DE USO: 135260000012345 10/12/2026 10:31:05"));
    EXPECT_EQ(linhas[1], QStringLiteral("INSCRIÇÃO SUFRAMA: 200123456"));
    EXPECT_TRUE(linhas[2].startsWith(QStringLiteral("PROCESSO OU ATO CONCESSÓRIO Nº: PROC-1 - ORIGEM: ")));
    EXPECT_TRUE(linhas[3].startsWith(QStringLiteral("PROCESSO OU ATO CONCESSÓRIO Nº: PROC-2 - ORIGEM: ")));
    // the texts are joined as they come: the process lines end in a blank, the complementary text
    // runs into the contingency note
    EXPECT_EQ(linhas[4], QStringLiteral(" Pedido 42"));
    EXPECT_EQ(linhas[5], QStringLiteral("Entregar pela manhãDANFE EM CONTINGÊNCIA, IMPRESSO EM DECORRÊNCIA DE PROBLEMAS TÉCNICOS"));
    // The contingency note ends in a bar, which becomes a final line break, so splitting leaves an
    // empty piece after it.
    EXPECT_EQ(linhas[6], QString());
}
