// Writer edge cases of the item taxes.
#include "testsupport/nfe_Documentos.h"

#include "nfe_model/dznConversaoNFe.h"

#include <gtest/gtest.h>

#include <functional>

using namespace nfe;
using namespace nfe_test;
using dfe::TdznCSOSNIcms;
using dfe::TdznCSTIcms;

namespace {

// Sends a document with one item through the writer and compares the tax section of the XML, from
// ICMS and ISSQN to IPI, II, PIS and the interstate share, and finally the item's observations.
// Most tests are tables: a loop applies each row's change through item, then compares the group
// content or checks that the group is absent. The helpers prefill the item with ICMS values, so a
// row lists only its differences and must clear a default it doesn't want. Options are set on the
// writer after the document is filled and before the XML is generated.
struct Resultado {
    QString xml;
    QStringList alertas;
    QString imposto() const { return elemento(xml, "imposto"); }
    QString icms() const { return elemento(xml, "ICMS"); }
    bool alerta(const QString &t) const
    {
        for (const QString &a : alertas)
            if (a.contains(t))
                return true;
        return false;
    }
};

// montar receives the document as well as the item, because layout version, issuer regime and
// final consumer flag live on the document yet decide which tax groups appear. opcoes may be empty
// and is then skipped.
Resultado item(int modelo, const std::function<void(TNFe &, TDetCollectionItem &)> &montar,
               const std::function<void(TNFeW &)> &opcoes = {})
{
    TNFe n;
    preencherBase(n, modelo);
    // The reference points into n, so changes made through it are what the writer sees.
    TDetCollectionItem &d = adicionarItem(n);
    montar(n, d);
    TNFeW w(n);
    if (opcoes)
        opcoes(w);
    w.GerarXml();
    return {w.Gerador.ArquivoFormatoXML, w.Gerador.ListaDeAlertas};
}

class Impostos : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite, so the conversions are set up before any
    // document is written.
    static void SetUpTestSuite() { nfe::InicializarConversaoNFe(); }
};

TEST_F(Impostos, GrupoICMSPorCSTECSOSN)
{
    // The rows pin down both the group name and its content. In the first, a 2 percent FCP rate
    // without a base gives pFCP 2.0000 and vFCP 0.00 and no base tag. In the second, layout 3.00
    // writes the rate with two decimals, 18.00, where 4.00 writes 18.0000.
    struct Caso {
        const char *nome;
        std::function<void(TNFe &, TDetCollectionItem &)> montar;
        double versao;
        QString esperado; // content of ICMS
    } casos[] = {
        {"cst00 com FCP sem base", [](TNFe &, TDetCollectionItem &d) { d.Imposto.ICMS.pFCP = C("2"); }, 4.00,
         "<ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>10.00</vBC><pICMS>18.0000</pICMS><vICMS>1.80</vICMS>"
         "<pFCP>2.0000</pFCP><vFCP>0.00</vFCP></ICMS00>"},
        {"cst00 layout 3.00 aliquota com 2 casas", [](TNFe &, TDetCollectionItem &) {}, 3.00,
         "<ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>10.00</vBC><pICMS>18.00</pICMS><vICMS>1.80</vICMS></ICMS00>"},
        {"cst40 sem desoneracao", [](TNFe &, TDetCollectionItem &d) { d.Imposto.ICMS.CST = TdznCSTIcms::cst40; }, 4.00,
         "<ICMS40><orig>0</orig><CST>40</CST></ICMS40>"},
        {"cst41 com desoneracao", [](TNFe &, TDetCollectionItem &d) {
             d.Imposto.ICMS.CST = TdznCSTIcms::cst41;
             // CST 41 shares the ICMS40 group and keeps its own code inside. The exemption tags
             // depend on this amount; the plain CST 40 row has none of them.
             d.Imposto.ICMS.vICMSDeson = C("1.8");
             d.Imposto.ICMS.motDesICMS = TdznMotivoDesoneracaoICMS::mdiTaxi;
             d.Imposto.ICMS.indDeduzDeson = dfe::TIndicadorEx::tieNao;
         }, 4.00, "<ICMS40><orig>0</orig><CST>41</CST><vICMSDeson>1.80</vICMSDeson><motDesICMS>1</motDesICMS>"
                  "<indDeduzDeson>0</indDeduzDeson></ICMS40>"},
        {"cst45 grupo sem sufixo", [](TNFe &, TDetCollectionItem &d) { d.Imposto.ICMS.CST = TdznCSTIcms::cst45; }, 4.00,
         "<ICMS><orig>0</orig><CST>45</CST></ICMS>"},
        {"part10", [](TNFe &, TDetCollectionItem &d) {
             TICMS &i = d.Imposto.ICMS;
             // The shared-tax variant goes into ICMSPart but still writes CST 10, so the enum
             // value and the written code differ. Amounts that are not set here appear as zeros.
             i.CST = TdznCSTIcms::cstPart10;
             i.pRedBC = C("5");
             i.modBCST = TdznDeterminacaoBaseIcmsST::dbisMargemValorAgregado;
             i.UFST = QStringLiteral("RJ");
         }, 4.00,
         "<ICMSPart><orig>0</orig><CST>10</CST><modBC>3</modBC><vBC>10.00</vBC><pRedBC>5.00</pRedBC><pICMS>18.0000</pICMS>"
         "<vICMS>1.80</vICMS><modBCST>4</modBCST><vBCST>0.00</vBCST><pICMSST>0.0000</pICMSST><vICMSST>0.00</vICMSST>"
         "<pBCOp>0.0000</pBCOp><UFST>RJ</UFST></ICMSPart>"},
        {"rep60 layout 4", [](TNFe &, TDetCollectionItem &d) { d.Imposto.ICMS.CST = TdznCSTIcms::cstRep60; }, 4.00,
         "<ICMSST><orig>0</orig><CST>60</CST><vBCSTRet>0.00</vBCSTRet><vICMSSTRet>0.00</vICMSSTRet>"
         "<vBCSTDest>0.00</vBCSTDest><vICMSSTDest>0.00</vICMSSTDest></ICMSST>"},
        {"rep60 layout 3.10", [](TNFe &, TDetCollectionItem &d) { d.Imposto.ICMS.CST = TdznCSTIcms::cstRep60; }, 3.10,
         "<ICMS60><orig>0</orig><CST>60</CST><vBCSTRet>0.00</vBCSTRet><vICMSSTRet>0.00</vICMSSTRet>"
         "<vBCSTDest>0.00</vBCSTDest><vICMSSTDest>0.00</vICMSSTDest></ICMS60>"},
        {"cst60 zerado", [](TNFe &, TDetCollectionItem &d) { d.Imposto.ICMS.CST = TdznCSTIcms::cst60; }, 4.00,
         "<ICMS60><orig>0</orig><CST>60</CST></ICMS60>"},
        {"cst61 no simples", [](TNFe &n, TDetCollectionItem &d) {
             n.Emit.CRT = TdznCRT::crtSimplesNacional;
             // CST 61 wins over the issuer's Simples regime: the group is ICMS61 and no CSOSN is
             // written.
             d.Imposto.ICMS.CST = TdznCSTIcms::cst61;
             d.Imposto.ICMS.qBCMonoRet = C("10");
         }, 4.00,
         "<ICMS61><orig>0</orig><CST>61</CST><qBCMonoRet>10.0000</qBCMonoRet><adRemICMSRet>0.0000</adRemICMSRet>"
         "<vICMSMonoRet>0.00</vICMSMonoRet></ICMS61>"},
        {"csosn102 origem vazia", [](TNFe &n, TDetCollectionItem &d) {
             n.Emit.CRT = TdznCRT::crtSimplesNacional;
             d.Imposto.ICMS.CSOSN = TdznCSOSNIcms::csosn102;
             // In this group an empty origin just drops the tag, whereas ICMS00 writes it empty
             // and raises an alert.
             d.Imposto.ICMS.orig = dfe::TdznOrigemMercadoria::oeVazio;
         }, 4.00, "<ICMSSN102><CSOSN>102</CSOSN></ICMSSN102>"},
        {"csosn900 zerado", [](TNFe &n, TDetCollectionItem &d) {
             n.Emit.CRT = TdznCRT::crtMEI;
             d.Imposto.ICMS.CSOSN = TdznCSOSNIcms::csosn900;
             // The helper's base and tax must be cleared to get an all-zero group. Its 18 percent
             // rate remains, and the expected text shows that a rate alone doesn't bring the tax
             // tags back.
             d.Imposto.ICMS.vBC = {};
             d.Imposto.ICMS.vICMS = {};
         }, 4.00, "<ICMSSN900><orig>0</orig><CSOSN>900</CSOSN></ICMSSN900>"},
        {"csosn500 pST", [](TNFe &n, TDetCollectionItem &d) {
             n.Emit.CRT = TdznCRT::crtSimplesNacional;
             d.Imposto.ICMS.CSOSN = TdznCSOSNIcms::csosn500;
             // A single nonzero field brings out the whole retained block, with zeros for the base
             // and the tax.
             d.Imposto.ICMS.pST = C("18");
         }, 4.00,
         "<ICMSSN500><orig>0</orig><CSOSN>500</CSOSN><vBCSTRet>0.00</vBCSTRet><pST>18.0000</pST>"
         "<vICMSSTRet>0.00</vICMSSTRet></ICMSSN500>"},
    };
    // The CST 60 rows show how one zeroed item changes with the variant: the transfer form goes to
    // ICMSST in 4.00 and to ICMS60 in 3.10, both with zero amounts, while plain CST 60 writes
    // none.
    for (const Caso &c : casos) {
        const Resultado r = item(55, [&](TNFe &n, TDetCollectionItem &d) {
            // The version is set before the row's own change, so a row could still override it.
            n.infNFe.Versao = c.versao;
            c.montar(n, d);
        });
        // With the outer tags included, the match covers the complete content, so an extra tag at
        // either end fails too.
        EXPECT_TRUE(r.xml.contains("<ICMS>" + c.esperado + "</ICMS>")) << c.nome << "\n" << r.imposto().toStdString();
    }
}

TEST_F(Impostos, OrigemVaziaAlertaNosGruposQueAExigem)
{
    const Resultado r = item(55, [](TNFe &, TDetCollectionItem &d) { d.Imposto.ICMS.orig = dfe::TdznOrigemMercadoria::oeVazio; });
    // An empty origin doesn't stop generation: the tag is written empty and the alert reports it.
    EXPECT_TRUE(r.icms().startsWith("<ICMS00><orig/><CST>00</CST>"));
    EXPECT_TRUE(r.alerta("ID:N11/orig(Origem da mercadoria) - Nenhum valor informado."));
}

TEST_F(Impostos, OpcoesDeRejeicao938E906PorAmbiente)
{
    // ret and efet are the expected presence of the retained and the effective block. The base
    // document counts as homologation: the homologation-only setting produces the retained block
    // and the production-only one does not. The last row shows that forcing the effective block is
    // not enough when the buyer is not a final consumer.
    struct Caso {
        TForcarGeracaoTag op938, op906;
        TdznConsumidorFinal final;
        bool ret, efet;
    } casos[] = {
        {TForcarGeracaoTag::fgtNunca, TForcarGeracaoTag::fgtNunca, TdznConsumidorFinal::cfConsumidorFinal, false, false},
        {TForcarGeracaoTag::fgtSomenteHomologacao, TForcarGeracaoTag::fgtSempre, TdznConsumidorFinal::cfConsumidorFinal, true, true},
        {TForcarGeracaoTag::fgtSomenteProducao, TForcarGeracaoTag::fgtSomenteProducao, TdznConsumidorFinal::cfConsumidorFinal, false, false},
        {TForcarGeracaoTag::fgtSempre, TForcarGeracaoTag::fgtSempre, TdznConsumidorFinal::cfNao, true, false},
    };
    for (const Caso &c : casos) {
        const Resultado r = item(
            55,
            [&](TNFe &n, TDetCollectionItem &d) {
                // A zeroed CST 60 has neither block by itself, so whatever appears comes from the
                // options.
                d.Imposto.ICMS.CST = TdznCSTIcms::cst60;
                n.Ide.indFinal = c.final;
            },
            [&](TNFeW &w) {
                w.Opcoes.ForcarGerarTagRejeicao938 = c.op938;
                w.Opcoes.ForcarGerarTagRejeicao906 = c.op906;
            });
        // Comparing the search result with the expected flag checks absence as strictly as
        // presence.
        EXPECT_EQ(r.icms().contains("<vBCSTRet>0.00</vBCSTRet><pST>0.0000</pST><vICMSSubstituto>0.00</vICMSSubstituto>"
                                    "<vICMSSTRet>0.00</vICMSSTRet>"),
                  c.ret)
            << r.icms().toStdString();
        EXPECT_EQ(r.icms().contains("<pRedBCEfet>0.0000</pRedBCEfet><vBCEfet>0.00</vBCEfet>"), c.efet);
    }
}

TEST_F(Impostos, ServicoTemISSQNSemICMS)
{
    // sitTrib says whether the row fills cSitTrib. In 4.00 the service code and municipality are
    // enough to make the item a service; in 3.00 the same data stays under ICMS until cSitTrib is
    // set too.
    struct Caso {
        double versao;
        bool sitTrib;
        bool servico;
    } casos[] = {{4.00, false, true}, {3.00, false, false}, {3.00, true, true}};
    for (const Caso &c : casos) {
        const Resultado r = item(55, [&](TNFe &n, TDetCollectionItem &d) {
            n.infNFe.Versao = c.versao;
            d.Imposto.ISSQN.cListServ = QStringLiteral("14.01");
            d.Imposto.ISSQN.cMunFG = 3550308;
            if (c.sitTrib)
                d.Imposto.ISSQN.cSitTrib = TdznISSQNcSitTrib::ISSQNcSitTribNORMAL;
            // IPI is filled in every row to show that it is written beside ISSQN as well as beside
            // ICMS.
            d.Imposto.IPI.CST = TdznCstIpi::ipi50;
            d.Imposto.IPI.vBC = C("10");
        });
        const QString imp = r.imposto();
        EXPECT_EQ(imp.contains("<ISSQN>"), c.servico) << c.versao;
        EXPECT_EQ(imp.contains("<ICMS>"), !c.servico) << c.versao;
        EXPECT_TRUE(imp.contains("<IPI>"));
    }
    const Resultado r = item(55, [](TNFe &, TDetCollectionItem &d) {
        d.Imposto.ISSQN.cListServ = QStringLiteral("14.01");
        d.Imposto.ISSQN.cMunFG = 3550308;
    });
    EXPECT_TRUE(r.imposto().contains("<cListServ>14.01</cListServ><indISS>1</indISS><indIncentivo>1</indIncentivo></ISSQN>"))
        << r.imposto().toStdString();
    // The closing bracket in the search text matters: without it, cMunFG would match as well.
    EXPECT_FALSE(r.imposto().contains("<cMun>"));
    EXPECT_FALSE(r.imposto().contains("<cPais>"));
    EXPECT_FALSE(r.imposto().contains("vTotTrib"));
}

TEST_F(Impostos, ListaDeServicosValidadaPeloCodigoSemPonto)
{
    // The inner lambda captures lista by reference, which works because item runs it before
    // returning.
    const auto com = [](const QString &lista) {
        return item(55, [&](TNFe &, TDetCollectionItem &d) {
            d.Imposto.ISSQN.cListServ = lista;
            d.Imposto.ISSQN.cMunFG = 3550308;
        }, [](TNFeW &w) { w.Opcoes.ValidarListaServicos = true; });
    };
    // Only the ID is searched for, so any alert on this field would fail the valid code.
    EXPECT_FALSE(com("14.01").alerta("ID:U06/cListServ"));
    EXPECT_TRUE(com("99.99").alerta("ID:U06/cListServ(Lista Prestação de Serviços) - Conteúdo inválido."));
}

TEST_F(Impostos, IPIConformeModeloCSTEValores)
{
    // The rows separate the reasons for leaving IPI out: model 65 never writes it, CST 53 needs
    // the option, and CST 00 with all zeros needs a cEnq. When the group is written without a
    // cEnq, 999 is filled in. If both base and quantity are given, the quantity form is written
    // and the base is dropped.
    struct Caso {
        const char *nome;
        int modelo;
        std::function<void(TIPI &)> montar;
        bool naoTributadoOpcao;
        QString esperado; // IPI group content, or empty for none
    } casos[] = {
        {"NFC-e nunca", 65, [](TIPI &i) { i.CST = TdznCstIpi::ipi50; i.vBC = C("10"); }, true, ""},
        {"53 com opcao", 55, [](TIPI &i) { i.CST = TdznCstIpi::ipi53; }, true,
         "<cEnq>999</cEnq><IPINT><CST>53</CST></IPINT>"},
        {"53 sem opcao", 55, [](TIPI &i) { i.CST = TdznCstIpi::ipi53; }, false, ""},
        {"00 zerado sem enquadramento", 55, [](TIPI &i) { i.CST = TdznCstIpi::ipi00; }, true, ""},
        {"00 zerado com enquadramento", 55, [](TIPI &i) { i.CST = TdznCstIpi::ipi00; i.cEnq = "301"; }, true,
         "<cEnq>301</cEnq><IPITrib><CST>00</CST><vBC>0.00</vBC><pIPI>0.0000</pIPI><vIPI>0.00</vIPI></IPITrib>"},
        {"valor e unidade", 55, [](TIPI &i) { i.CST = TdznCstIpi::ipi50; i.vBC = C("10"); i.qUnid = C("2"); i.vUnid = C("1"); }, true,
         "<cEnq>999</cEnq><IPITrib><CST>50</CST><qUnid>2.0000</qUnid><vUnid>1.0000</vUnid><vIPI>0.00</vIPI></IPITrib>"},
    };
    for (const Caso &c : casos) {
        const Resultado r = item(c.modelo, [&](TNFe &, TDetCollectionItem &d) { c.montar(d.Imposto.IPI); },
                                 [&](TNFeW &w) { w.Opcoes.GerarTagIPIparaNaoTributado = c.naoTributadoOpcao; });
        // An empty expectation means that the group must be missing, so it is checked by searching
        // for the tag, not by comparing content.
        if (c.esperado.isEmpty())
            EXPECT_FALSE(r.imposto().contains("<IPI>")) << c.nome;
        else
            EXPECT_EQ(elemento(r.imposto(), "IPI"), c.esperado) << c.nome;
    }
    // vUnid stays unset here, so a base together with a quantity alone is enough for the conflict
    // alert.
    const Resultado r = item(55, [](TNFe &, TDetCollectionItem &d) {
        d.Imposto.IPI.CST = TdznCstIpi::ipi50;
        d.Imposto.IPI.vBC = C("10");
        d.Imposto.IPI.qUnid = C("2");
    });
    EXPECT_TRUE(r.alerta("ID:O07/IPITrib(IPI Tributável) - As TAG <vBC> e <pIPI> não podem ser informadas em conjunto "
                         "com as TAG <qUnid> e <vUnid>."));
}

TEST_F(Impostos, EnquadramentoPadraoFicaNoDocumento)
{
    // Built by hand instead of through item, because the document is inspected after generation
    // and then written a second time.
    TNFe n;
    preencherBase(n, 55);
    TDetCollectionItem &d = adicionarItem(n);
    d.Imposto.IPI.CST = TdznCstIpi::ipi00;
    d.Imposto.IPI.vIPI = C("1");
    TNFeW w(n);
    w.GerarXml();
    // Generation changes its input: the default cEnq is stored in the document, so later runs see
    // it as if the caller had set it.
    EXPECT_EQ(d.Imposto.IPI.cEnq, QStringLiteral("999"));
    // Without the stored 999 this would be the zeroed CST 00 case that writes no group.
    d.Imposto.IPI.vIPI = {};
    w.GerarXml(); // now all zero, but cEnq is set: the group stays
    EXPECT_TRUE(w.Gerador.ArquivoFormatoXML.contains("<IPI><cEnq>999</cEnq><IPITrib>"));
}

TEST_F(Impostos, IIPorValoresOuCFOPDeImportacao)
{
    // The import CFOP alone opens the II group with zero amounts; the helper's default item has no
    // such group.
    EXPECT_TRUE(item(55, [](TNFe &, TDetCollectionItem &d) { d.Prod.CFOP = "3102"; })
                    .imposto()
                    .contains("<II><vBC>0.00</vBC><vDespAdu>0.00</vDespAdu><vII>0.00</vII><vIOF>0.00</vIOF></II>"));
    EXPECT_FALSE(item(55, [](TNFe &, TDetCollectionItem &) {}).imposto().contains("<II>"));
}

TEST_F(Impostos, PISECOFINSPorCSTEModelo)
{
    // For zeroed values, model 65 leaves out CST 01 but keeps CST 07, while model 55 writes CST 01
    // with zeros. The two CST 99 rows expect the same XML, since the quantity form wins when a
    // base is given as well; only the alert tells them apart.
    struct Caso {
        const char *nome;
        int modelo;
        dfe::TdznCstPis cst;
        std::function<void(TPIS &)> montar;
        QString esperado; // PIS content; empty: no group
    } casos[] = {
        {"NFC-e 07 zerado", 65, dfe::TdznCstPis::pis07, {}, "<PISNT><CST>07</CST></PISNT>"},
        {"NFC-e 01 zerado", 65, dfe::TdznCstPis::pis01, {}, ""},
        {"NF-e 01 zerado", 55, dfe::TdznCstPis::pis01, {},
         "<PISAliq><CST>01</CST><vBC>0.00</vBC><pPIS>0.0000</pPIS><vPIS>0.00</vPIS></PISAliq>"},
        {"99 por quantidade", 65, dfe::TdznCstPis::pis99, [](TPIS &p) { p.qBCProd = C("10"); p.vAliqProd = C("0.5"); },
         "<PISOutr><CST>99</CST><qBCProd>10.0000</qBCProd><vAliqProd>0.5000</vAliqProd><vPIS>0.00</vPIS></PISOutr>"},
        {"99 ambos", 65, dfe::TdznCstPis::pis99, [](TPIS &p) { p.vBC = C("1"); p.qBCProd = C("10"); p.vAliqProd = C("0.5"); },
         "<PISOutr><CST>99</CST><qBCProd>10.0000</qBCProd><vAliqProd>0.5000</vAliqProd><vPIS>0.00</vPIS></PISOutr>"},
    };
    for (const Caso &c : casos) {
        const Resultado r = item(c.modelo, [&](TNFe &, TDetCollectionItem &d) {
            d.Imposto.PIS.CST = c.cst;
            // Rows without extra values leave montar empty, and calling it would throw.
            if (c.montar)
                c.montar(d.Imposto.PIS);
        });
        if (c.esperado.isEmpty())
            EXPECT_FALSE(r.imposto().contains("<PIS>")) << c.nome;
        else
            EXPECT_EQ(elemento(r.imposto(), "PIS"), c.esperado) << c.nome;
        // The alert is expected for exactly one row, found by its name, so renaming that row
        // breaks the check. The QByteArray makes this a comparison of text and not of pointers.
        EXPECT_EQ(r.alerta("ID:Q05/PISOutr"), QByteArray(c.nome) == "99 ambos") << c.nome;
    }
}

TEST_F(Impostos, PISSTComAsDuasFormasGeraDoisGrupos)
{
    const Resultado r = item(55, [](TNFe &n, TDetCollectionItem &d) {
        d.Imposto.PISST.vBc = C("10");
        d.Imposto.PISST.qBCProd = C("2");
        // Set on purpose, so that its absence in layout 3.10 isn't simply due to an unset field.
        d.Imposto.PISST.indSomaPISST = TIndSomaPISST::ispPISSTCompoe;
        n.infNFe.Versao = 3.10;
    });
    // Unlike PISOutr, where one form wins, a base and a quantity together write the group twice,
    // and the alert is raised as well.
    EXPECT_EQ(contar(r.imposto(), "<PISST>"), 2);
    EXPECT_FALSE(r.imposto().contains("indSomaPISST"));
    EXPECT_TRUE(r.alerta("ID:R01/PISST(Grupo PIS outras operações)"));
}

TEST_F(Impostos, PartilhaInterestadualComAliquotaInterestadualEmDuasCasas)
{
    const Resultado r = item(55, [](TNFe &, TDetCollectionItem &d) {
        d.Imposto.ICMSUFDest.pICMSInterPart = C("100");
        d.Imposto.ICMSUFDest.pICMSInter = C("12");
    });
    // The two rates differ in precision: 12 is written as 12.00, but 100 as 100.0000.
    EXPECT_TRUE(r.imposto().contains("<pICMSInter>12.00</pICMSInter><pICMSInterPart>100.0000</pICMSInterPart>"));
    // The bases were never set and are still written as zeros once the group is open.
    EXPECT_TRUE(r.imposto().contains("<ICMSUFDest><vBCUFDest>0.00</vBCUFDest><vBCFCPUFDest>0.00</vBCFCPUFDest>"));
}

TEST_F(Impostos, ObservacoesDoItem)
{
    Resultado r = item(55, [](TNFe &, TDetCollectionItem &d) {
        // Quotes, ampersand and angle brackets must all be escaped, because this text ends up
        // inside an XML attribute.
        d.obsFisco.xCampo = QStringLiteral("Campo \"A\" & <B>");
        d.obsFisco.xTexto = QStringLiteral("texto");
    });
    EXPECT_TRUE(r.xml.contains("<obsItem><obsFisco xCampo=\"Campo &quot;A&quot; &amp; &lt;B&gt;\"><xTexto>texto</xTexto>"
                               "</obsFisco></obsItem></det>"))
        << r.xml.toStdString();
    r = item(55, [](TNFe &, TDetCollectionItem &d) {
        // Twenty-one characters are too long for the field. The alert is raised, yet the name is
        // written in full, so callers must check the alerts and not rely on truncation.
        d.obsCont.xCampo = QString(21, QLatin1Char('x'));
        d.obsCont.xTexto = QStringLiteral("t");
    });
    EXPECT_TRUE(r.alerta("ID:VA03/xCampo(Identificação do Campo) - Tamanho maior que o máximo permitido."));
    EXPECT_TRUE(r.xml.contains("<obsCont xCampo=\"" + QString(21, QLatin1Char('x')) + "\">"));
}

} // namespace
