/*
 * Fills caller-supplied TNFe objects with fixed values and lists ready-made variants of them by
 * name. A test walks corpus(), hands a new document to an entry's function and then writes or
 * reads it. The two large fill functions start from the shared base document and overwrite or
 * extend it, and most entries run one of them first and then change a few fields. Collections grow
 * through Add, so a document that was already filled would end up with doubled groups. Amounts are
 * typed in by hand and agree with one another in many places, so a changed value usually needs its
 * partners changed too.
 */
#pragma once
// Documents written by our writer for the reader and document-set tests: NF-e and NFC-e of layout
// 4.00 with references, imports, fuel, ICMS partition and substitution, Simples Nacional, presumed
// credit, card and cash payments with change, and the NFC-e supplement.
#include "testsupport/nfe_Documentos.h"

#include "dfe_base/DAZuDFeUtil.h"

#include <functional>

namespace rd_test {

using namespace nfe;
using nfe_test::C;
using nfe_test::D;

// NF-e with every header group and five items of different tax scenarios.
inline void nfeCompleta(TNFe &n)
{
    // Has to run first: the lines below overwrite its values, and pag[0] is used further down
    // without being added here.
    nfe_test::preencherBase(n, 55);
    n.Ide.dSaiEnt = QDateTime(QDate(2026, 12, 11), QTime(8, 0, 0));
    // One reference of each kind: by access key, by the data of a paper invoice, of a producer's
    // invoice and of a fiscal printer coupon. Each entry is filled before the next Add, so nothing
    // relies on an earlier reference staying valid while the collection grows.
    TNFrefCollectionItem &r1 = n.Ide.NFref.Add();
    r1.refNFe = dfe::GerarChaveAcesso(35, QDate(2026, 11, 1), QStringLiteral("11222333000181"), 1, 1, 1, 12345, 55);
    TNFrefCollectionItem &r2 = n.Ide.NFref.Add();
    r2.RefNF.cUF = 35;
    r2.RefNF.AAMM = QStringLiteral("2611");
    r2.RefNF.CNPJ = QStringLiteral("11222333000181");
    r2.RefNF.modelo = 1;
    r2.RefNF.serie = 2;
    r2.RefNF.nNF = 345;
    TNFrefCollectionItem &r3 = n.Ide.NFref.Add();
    r3.RefNFP.cUF = 35;
    r3.RefNFP.AAMM = QStringLiteral("2610");
    r3.RefNFP.CNPJCPF = QStringLiteral("12345678909");
    r3.RefNFP.IE = QStringLiteral("ISENTO");
    r3.RefNFP.modelo = QStringLiteral("4");
    r3.RefNFP.serie = 0;
    r3.RefNFP.nNF = 77;
    TNFrefCollectionItem &r4 = n.Ide.NFref.Add();
    r4.RefECF.modelo = TdznECFModRef::ECFModRef2D;
    r4.RefECF.nECF = QStringLiteral("1");
    r4.RefECF.nCOO = QStringLiteral("123");

    // Cleared explicitly so the document has a recipient without a state registration, whatever
    // the base put there.
    n.Dest.IE = QString();
    n.Dest.Email = QStringLiteral("cliente@example.com");
    n.Dest.EnderDest.fone = QStringLiteral("1133334444");
    n.Retirada.CNPJCPF = QStringLiteral("11222333000181");
    n.Retirada.xNome = QStringLiteral("DEPOSITO");
    n.Retirada.xLgr = QStringLiteral("RUA A");
    n.Retirada.nro = QStringLiteral("1");
    n.Retirada.xBairro = QStringLiteral("CENTRO");
    n.Retirada.cMun = 3550308;
    n.Retirada.xMun = QStringLiteral("SAO PAULO");
    n.Retirada.UF = QStringLiteral("SP");
    n.Entrega.CNPJCPF = QStringLiteral("12345678909");
    // The ampersand has to be escaped on writing and restored on reading, so this field checks
    // both directions.
    n.Entrega.xLgr = QStringLiteral("RUA B & C");
    n.Entrega.nro = QStringLiteral("2");
    n.Entrega.xBairro = QStringLiteral("CENTRO");
    n.Entrega.cMun = 3550308;
    n.Entrega.xMun = QStringLiteral("SAO PAULO");
    n.Entrega.UF = QStringLiteral("SP");
    // A CEP has eight digits, but the field is a number, so the leading zero of 01310100 cannot be
    // stored and has to come back when the text is written.
    n.Entrega.CEP = 1310100;
    n.Entrega.cPais = 1058;
    n.Entrega.xPais = QStringLiteral("BRASIL");
    // One 14-digit and one 11-digit document, so both the company and the person form of the same
    // field occur.
    n.autXML.Add().CNPJCPF = QStringLiteral("11222333000181");
    n.autXML.Add().CNPJCPF = QStringLiteral("12345678909");

    // 1: ICMS 00 with FCP, IPI taxed, PIS/COFINS by rate, observations.
    TDetCollectionItem &d1 = nfe_test::adicionarItem(n);
    // The amounts of this item follow from a base of 10: 2% FCP is 0.20, 5% IPI is 0.50, 1.65% PIS
    // is 0.165 rounded to 0.17, and 7.6% COFINS is 0.76. The totals below add them up.
    d1.Imposto.ICMS.pFCP = C("2");
    d1.Imposto.ICMS.vFCP = C("0.20");
    d1.Imposto.IPI.cEnq = QStringLiteral("999");
    d1.Imposto.IPI.CST = TdznCstIpi::ipi50;
    d1.Imposto.IPI.vBC = C("10");
    d1.Imposto.IPI.pIPI = C("5");
    d1.Imposto.IPI.vIPI = C("0.50");
    d1.Imposto.PIS.CST = dfe::TdznCstPis::pis01;
    d1.Imposto.PIS.vBC = C("10");
    d1.Imposto.PIS.pPIS = C("1.65");
    d1.Imposto.PIS.vPIS = C("0.17");
    d1.Imposto.COFINS.CST = dfe::TdznCstCofins::cof01;
    d1.Imposto.COFINS.vBC = C("10");
    d1.Imposto.COFINS.pCOFINS = C("7.6");
    d1.Imposto.COFINS.vCOFINS = C("0.76");
    // The last digit is a valid GTIN check digit: the weighted sum of the first twelve is 73, and
    // 7 more makes 80.
    d1.Prod.cEAN = QStringLiteral("7891000315507");
    d1.Prod.cEANTrib = QStringLiteral("7891000315507");
    d1.Prod.CEST = QStringLiteral("1704600");
    d1.Prod.indEscala = TdznIndEscala::ieRelevante;
    d1.Prod.NVE.Add().NVE = QStringLiteral("AA0001");
    d1.Prod.NVE.Add().NVE = QStringLiteral("AB0002");
    // Eight decimals, to show that a unit price is not cut to the two decimals of a money value.
    d1.Prod.vUnCom = D("10.12345678");
    d1.Prod.vFrete = C("1");
    d1.Prod.vDesc = C("0.50");
    d1.Prod.xPed = QStringLiteral("PED-1");
    d1.Prod.nItemPed = QStringLiteral("1");
    // Holds an ampersand, angle brackets and double quotes, the characters that would damage the
    // XML if written as they are.
    d1.infAdProd = QStringLiteral("Sem cebola & sem <sal> \"bem\" passado");
    d1.obsCont.xCampo = QStringLiteral("Mesa");
    d1.obsCont.xTexto = QStringLiteral("12");
    d1.obsFisco.xCampo = QStringLiteral("Lei");
    d1.obsFisco.xTexto = QStringLiteral("Art. 1");
    d1.Imposto.vTotTrib = C("3.21");

    // 2: import declaration with two additions, import tax, ICMS partition.
    TDetCollectionItem &d2 = nfe_test::adicionarItem(n);
    d2.Prod.cProd = QStringLiteral("002");
    d2.Prod.CFOP = QStringLiteral("3102");
    TDICollectionItem &di = d2.Prod.DI.Add();
    di.nDi = QStringLiteral("2612345678");
    di.dDi = QDateTime(QDate(2026, 11, 2), QTime(0, 0));
    di.xLocDesemb = QStringLiteral("PORTO DE SANTOS");
    di.UFDesemb = QStringLiteral("SP");
    di.dDesemb = QDateTime(QDate(2026, 11, 5), QTime(0, 0));
    // AFRMM is a charge on sea freight, which is why the maritime route goes with the amount in
    // the next line.
    di.tpViaTransp = TdznTipoViaTransp::tvMaritima;
    di.vAFRMM = C("12.34");
    di.tpIntermedio = TdznTipoIntermedio::tiContaOrdem;
    di.CNPJ = QStringLiteral("11222333000181");
    di.UFTerceiro = QStringLiteral("RJ");
    di.cExportador = QStringLiteral("EXP01");
    // Two additions prove that the list keeps its order: the first is number 1 from "FAB01", the
    // second number 2 from "FAB02".
    for (int k = 1; k <= 2; ++k) {
        TAdiCollectionItem &a = di.adi.Add();
        a.nAdicao = k;
        a.nSeqAdi = k;
        a.cFabricante = QStringLiteral("FAB0%1").arg(k);
        a.vDescDI = C("0.10");
    }
    d2.Imposto.II.vBc = C("10");
    d2.Imposto.II.vDespAdu = C("1.5");
    d2.Imposto.II.vII = C("1.00");
    d2.Imposto.II.vIOF = C("0.2");
    TICMS &i2 = d2.Imposto.ICMS;
    // The partition variant of CST 10 shares its code with the plain one used in item 4; pBCOp and
    // UFST are what this item has in addition.
    i2.CST = dfe::TdznCSTIcms::cstPart10;
    i2.pRedBC = C("10");
    i2.modBCST = TdznDeterminacaoBaseIcmsST::dbisMargemValorAgregado;
    i2.pMVAST = C("40");
    i2.vBCST = C("14.00");
    i2.pICMSST = C("18");
    i2.vICMSST = C("0.72");
    i2.pBCOp = C("60");
    i2.UFST = QStringLiteral("RJ");

    // 3: fuel with every fuel group, ICMS substitution retained (repasse).
    TDetCollectionItem &d3 = nfe_test::adicionarItem(n);
    // This must stay the third item, because semRepasse finds it by index 2.
    d3.Prod.cProd = QStringLiteral("003");
    TComb &c = d3.Prod.comb;
    c.cProdANP = 820101001;
    c.descANP = QStringLiteral("OLEO DIESEL B S10 - COMUM");
    c.CODIF = QStringLiteral("123456");
    c.qTemp = C("10.5");
    c.UFcons = QStringLiteral("SP");
    // 10 units at 0.05 give the 0.50 of CIDE.
    c.CIDE.qBCProd = C("10");
    c.CIDE.vAliqProd = C("0.05");
    c.CIDE.vCIDE = C("0.50");
    c.encerrante.nBico = 1;
    c.encerrante.nBomba = 2;
    c.encerrante.nTanque = 3;
    // The pump readings differ by 1011 - 1000.5 = 10.5, the same quantity as qTemp.
    c.encerrante.vEncIni = C("1000.5");
    c.encerrante.vEncFin = C("1011");
    c.pBio = C("14");
    TorigCombCollectionItem &o = c.origComb.Add();
    o.indImport = TindImport::iiImportado;
    o.cUFOrig = 35;
    o.pOrig = C("100");
    TICMS &i3 = d3.Imposto.ICMS;
    i3.CST = dfe::TdznCSTIcms::cstRep60;
    // 18% of 10 is 1.80; the substitute already bore 1.00 of it, which leaves 0.80 retained.
    i3.vBCSTRet = C("10");
    i3.pST = C("18");
    i3.vICMSSubstituto = C("1.00");
    i3.vICMSSTRet = C("0.80");
    // These two destination values belong to the repasse variant and are the ones semRepasse
    // empties for older layouts.
    i3.vBCSTDest = C("9");
    i3.vICMSSTDest = C("0.9");

    // 4: ICMS 10 with ST and relief, batches and medicine, PIS/COFINS ST.
    TDetCollectionItem &d4 = nfe_test::adicionarItem(n);
    d4.Prod.cProd = QStringLiteral("004");
    TICMS &i4 = d4.Imposto.ICMS;
    i4.CST = dfe::TdznCSTIcms::cst10;
    i4.vBCFCP = C("10");
    i4.pFCP = C("2");
    i4.vFCP = C("0.20");
    // A margin of 40% raises 10 to a base of 14.00. 18% of that is 2.52, and taking off 1.80 (18%
    // of 10) leaves 0.72. The FCP goes the same way: 2% of 14 is 0.28, less 0.20, leaves 0.08.
    i4.modBCST = TdznDeterminacaoBaseIcmsST::dbisMargemValorAgregado;
    i4.pMVAST = C("40");
    i4.vBCST = C("14.00");
    i4.pICMSST = C("18");
    i4.vICMSST = C("0.72");
    i4.vBCFCPST = C("14");
    i4.pFCPST = C("2");
    i4.vFCPST = C("0.08");
    i4.vICMSSTDeson = C("1");
    i4.motDesICMSST = TdznMotivoDesoneracaoICMS::mdiProdutorAgropecuario;
    TRastroCollectionItem &ra = d4.Prod.rastro.Add();
    ra.nLote = QStringLiteral("L123");
    ra.qLote = C("10.5");
    ra.dFab = QDateTime(QDate(2026, 1, 10), QTime(0, 0));
    ra.dVal = QDateTime(QDate(2028, 1, 10), QTime(0, 0));
    TmedCollectionItem &m = d4.Prod.med.Add();
    m.cProdANVISA = QStringLiteral("1234567890123");
    m.vPMC = C("35.90");
    // PIS is charged by rate (1% of 10 is 0.10) and COFINS by quantity (2 times 0.1 is 0.20), and
    // the ST groups below repeat the split. Both forms of each calculation group thus occur in one
    // item.
    d4.Imposto.PIS.CST = dfe::TdznCstPis::pis99;
    d4.Imposto.PIS.vBC = C("10");
    d4.Imposto.PIS.pPIS = C("1");
    d4.Imposto.PIS.vPIS = C("0.10");
    d4.Imposto.COFINS.CST = dfe::TdznCstCofins::cof49;
    d4.Imposto.COFINS.qBCProd = C("2");
    d4.Imposto.COFINS.vAliqProd = C("0.1");
    d4.Imposto.COFINS.vCOFINS = C("0.20");
    d4.Imposto.PISST.vBc = C("10");
    d4.Imposto.PISST.pPis = C("1");
    d4.Imposto.PISST.vPIS = C("0.10");
    d4.Imposto.PISST.indSomaPISST = TIndSomaPISST::ispPISSTCompoe;
    d4.Imposto.COFINSST.qBCProd = C("2");
    d4.Imposto.COFINSST.vAliqProd = C("0.1");
    d4.Imposto.COFINSST.vCOFINS = C("0.20");
    // Set opposite to the PIS ST indicator above, so that a mix-up between the two fields would
    // show.
    d4.Imposto.COFINSST.indSomaCOFINSST = TIndSomaCOFINSST::iscCOFINSSTNaoCompoe;
    d4.pDevol = C("100");
    d4.vIPIDevol = C("0.50");

    // 5: single-phase fuel tax with reduction, interstate ICMS.
    TDetCollectionItem &d5 = nfe_test::adicionarItem(n);
    d5.Prod.cProd = QStringLiteral("005");
    TICMS &i5 = d5.Imposto.ICMS;
    i5.CST = dfe::TdznCSTIcms::cst15;
    // This tax is an amount per unit, not a percentage: 100 times 1.22 is 122, and for the
    // retained part 50 times 1.22 is 61.
    i5.qBCMono = C("100");
    i5.adRemICMS = C("1.22");
    i5.vICMSMono = C("122");
    i5.qBCMonoReten = C("50");
    i5.adRemICMSReten = C("1.22");
    i5.vICMSMonoReten = C("61");
    i5.pRedAdRem = C("10");
    i5.motRedAdRem = TmotRedAdRem::motOutros;
    TICMSUFDest &u = d5.Imposto.ICMSUFDest;
    // The destination state gets the difference between 18% and 12%, so 6% of 10, or 0.6, and the
    // share of 100% leaves nothing to the origin. FCP is 2% of 10.
    u.vBCUFDest = C("10");
    u.vBCFCPUFDest = C("10");
    u.pFCPUFDest = C("2");
    u.pICMSUFDest = C("18");
    u.pICMSInter = C("12");
    u.pICMSInterPart = C("100");
    u.vFCPUFDest = C("0.2");
    u.vICMSUFDest = C("0.6");

    // Nothing here is computed from the items, so a change to an item has to be repeated by hand.
    // Examples: vST 1.44 is 0.72 from items 2 and 4, vPIS 0.27 is 0.17 + 0.10, vCOFINS 0.96 is
    // 0.76 + 0.20, and vFCP 0.40 is 0.20 from items 1 and 4.
    TICMSTot &t = n.Total.ICMSTot;
    t.vBC = C("30");
    t.vICMS = C("5.40");
    t.vFCP = C("0.40");
    t.vBCST = C("28");
    t.vST = C("1.44");
    t.vFCPST = C("0.08");
    t.qBCMono = C("100");
    t.vICMSMono = C("122");
    t.qBCMonoReten = C("50");
    t.vICMSMonoReten = C("61");
    t.vProd = C("50");
    t.vFrete = C("1");
    t.vDesc = C("0.50");
    t.vII = C("1");
    t.vIPI = C("0.50");
    t.vIPIDevol = C("0.50");
    t.vPIS = C("0.27");
    t.vCOFINS = C("0.96");
    t.vNF = C("52.94");
    t.vTotTrib = C("3.21");
    n.Total.retTrib.vRetPIS = C("0.1");
    n.Total.retTrib.vIRRF = C("1.5");
    n.Total.retTrib.vBCIRRF = C("100");

    n.Transp.modFrete = TdznModalidadeFrete::mfContaEmitente;
    n.Transp.Transporta.CNPJCPF = QStringLiteral("11222333000181");
    n.Transp.Transporta.xNome = QStringLiteral("TRANSPORTES LTDA");
    n.Transp.Transporta.IE = QStringLiteral("ISENTO");
    n.Transp.Transporta.xEnder = QStringLiteral("RUA X, 1");
    n.Transp.Transporta.xMun = QStringLiteral("SAO PAULO");
    n.Transp.Transporta.UF = QStringLiteral("SP");
    // 12% of 10 is the 1.20 withheld on the transport service.
    n.Transp.retTransp.vServ = C("10");
    n.Transp.retTransp.vBCRet = C("10");
    n.Transp.retTransp.pICMSRet = C("12");
    n.Transp.retTransp.vICMSRet = C("1.20");
    n.Transp.retTransp.CFOP = QStringLiteral("5353");
    n.Transp.retTransp.cMunFG = 3550308;
    n.Transp.veicTransp.placa = QStringLiteral("ABC1D23");
    n.Transp.veicTransp.UF = QStringLiteral("SP");
    TreboqueCollectionItem &rb = n.Transp.Reboque.Add();
    rb.placa = QStringLiteral("XYZ9A87");
    rb.UF = QStringLiteral("MG");
    // Two volumes with two seals each, a list inside a list: L1A and L1B belong to the first, L2A
    // and L2B to the second, so seals attached to the wrong volume are noticed.
    for (int k = 1; k <= 2; ++k) {
        TVolCollectionItem &v = n.Transp.Vol.Add();
        v.qVol = k;
        v.esp = QStringLiteral("CAIXA");
        v.marca = QStringLiteral("VANTORA");
        v.nVol = QString::number(k);
        v.pesoL = C("1.5");
        v.pesoB = C("2.125");
        v.Lacres.Add().nLacre = QStringLiteral("L%1A").arg(k);
        v.Lacres.Add().nLacre = QStringLiteral("L%1B").arg(k);
    }
    n.Cobr.Fat.nFat = QStringLiteral("123");
    n.Cobr.Fat.vOrig = C("52.94");
    n.Cobr.Fat.vLiq = C("52.94");
    // The counter is also the month, giving due dates of 10 January and 10 February 2027. Two
    // instalments of 26.47 make the 52.94 of the invoice and of the payment.
    for (int k = 1; k <= 2; ++k) {
        TDupCollectionItem &dup = n.Cobr.Dup.Add();
        dup.nDup = QStringLiteral("00%1").arg(k);
        dup.dVenc = QDateTime(QDate(2027, k, 10), QTime(0, 0));
        dup.vDup = C("26.47");
    }
    // Rewrites the payment that the base already holds; adding another would leave the base's one
    // in the document as well.
    n.pag[0].tPag = TdznFormaPagamento::fpCartaoCredito;
    n.pag[0].vPag = C("52.94");
    n.pag[0].indPag = TdznIndicadorPagamento::ipPrazo;
    n.pag[0].tpIntegra = dfe::TtpIntegra::tiPagNaoIntegrado;
    n.pag[0].CNPJ = QStringLiteral("11222333000181");
    n.pag[0].tBand = TdznBandeiraCartao::bcMasterCard;
    n.pag[0].cAut = QStringLiteral("A1B2C3");
    n.infIntermed.CNPJ = QStringLiteral("11222333000181");
    n.infIntermed.idCadIntTran = QStringLiteral("LOJA-1");
    // Goes with the infIntermed group above: the indicator says there is an intermediary and the
    // group names it.
    n.Ide.indIntermed = TindIntermed::iiOperacaoComIntermediador;
    n.InfAdic.infAdFisco = QStringLiteral("Fisco: ok");
    // The accented letters here and in the observations below show whether text outside ASCII
    // survives writing and reading.
    n.InfAdic.infCpl = QStringLiteral("Pedido 55 - mesa 4 ; entrega às 20h");
    TobsContCollectionItem &oc = n.InfAdic.obsCont.Add();
    oc.xCampo = QStringLiteral("Garçom");
    oc.xTexto = QStringLiteral("João");
    TobsFiscoCollectionItem &of = n.InfAdic.obsFisco.Add();
    of.xCampo = QStringLiteral("Regime");
    of.xTexto = QStringLiteral("Especial");
    TprocRefCollectionItem &pr = n.InfAdic.procRef.Add();
    pr.nProc = QStringLiteral("PROC1");
    pr.indProc = TdznIndicadorProcesso::ipJusticaFederal;
    pr.tpAto = TtpAto::taTermoAcordo;
    n.exporta.UFembarq = QStringLiteral("SP");
    n.exporta.xLocEmbarq = QStringLiteral("PORTO DE SANTOS");
    n.exporta.xLocDespacho = QStringLiteral("SANTOS");
    n.compra.xNEmp = QStringLiteral("EMP-1");
    n.compra.xPed = QStringLiteral("PC-9");
    n.compra.xCont = QStringLiteral("CT-2");
    n.infRespTec.CNPJ = QStringLiteral("11222333000181");
    n.infRespTec.xContato = QStringLiteral("SUPORTE VANTORA");
    n.infRespTec.email = QStringLiteral("suporte@example.com");
    n.infRespTec.fone = QStringLiteral("1133334444");
    // The type of guide selects this group. The production entry of corpus() sets it to none and
    // fills the pesticide data instead.
    n.agropecuario.guiaTransito.tpGuia = TtpGuia::tpgGTA;
    n.agropecuario.guiaTransito.UFGuia = QStringLiteral("SP");
    n.agropecuario.guiaTransito.serieGuia = QStringLiteral("A");
    n.agropecuario.guiaTransito.nGuia = QStringLiteral("123");
}

// NFC-e of a Simples Nacional issuer: two items, credit, cash with change and a card, QR code.
inline void nfceSimples(TNFe &n, bool qrComCData)
{
    nfe_test::preencherBase(n, 65);
    // Under Simples Nacional the items carry a CSOSN in place of the CST used in nfeCompleta,
    // which leads to other ICMS groups.
    n.Emit.CRT = TdznCRT::crtSimplesNacional;
    n.Dest.CNPJCPF = QStringLiteral("12345678909");
    n.Dest.xNome = QStringLiteral("CONSUMIDOR");
    TDetCollectionItem &d1 = nfe_test::adicionarItem(n);
    d1.Imposto.ICMS.CSOSN = dfe::TdznCSOSNIcms::csosn102;
    d1.Prod.cBenef = QStringLiteral("SP123456");
    // Yields SP654321 with 2.5% and 0.25, then SP654322 with 5% and 0.50, each amount being that
    // rate on a value of 10.
    for (int k = 1; k <= 2; ++k) {
        TCredPresumidoCollectionItem &c = d1.Prod.CredPresumido.Add();
        c.cCredPresumido = QStringLiteral("SP65432%1").arg(k);
        c.pCredPresumido = C("2.5") * k;
        c.vCredPresumido = C("0.25") * k;
    }
    TDetCollectionItem &d2 = nfe_test::adicionarItem(n);
    d2.Prod.cProd = QStringLiteral("002");
    d2.Prod.xProd = QStringLiteral("REFRIGERANTE LATA");
    // 1.5 times 12.3456789012 is 18.5185..., rounded to 18.52. With the 10.00 of the first item
    // that makes the total of 28.52.
    d2.Prod.qCom = C("1.5");
    d2.Prod.vUnCom = D("12.3456789012");
    d2.Prod.qTrib = C("1.5");
    d2.Prod.vUnTrib = D("12.3456789012");
    d2.Prod.vProd = C("18.52");
    d2.Imposto.ICMS.CSOSN = dfe::TdznCSOSNIcms::csosn500;
    d2.Imposto.ICMS.vBCSTRet = C("10");
    d2.Imposto.ICMS.pST = C("18");
    d2.Imposto.ICMS.vICMSSTRet = C("1.80");
    d2.infAdProd = QStringLiteral("Gelado");
    n.Total.ICMSTot.vProd = C("28.52");
    n.Total.ICMSTot.vNF = C("28.52");
    // 20.00 in cash and 10.00 by card exceed the total of 28.52 by 1.48, the change entered below.
    n.pag[0].tPag = TdznFormaPagamento::fpDinheiro;
    n.pag[0].vPag = C("20.00");
    TpagCollectionItem &p2 = n.pag.Add();
    p2.tPag = TdznFormaPagamento::fpCartaoDebito;
    p2.vPag = C("10.00");
    p2.tpIntegra = dfe::TtpIntegra::tiPagIntegrado;
    p2.CNPJ = QStringLiteral("11222333000181");
    p2.tBand = TdznBandeiraCartao::bcElo;
    p2.cAut = QStringLiteral("999");
    n.pag.vTroco = C("1.48");
    // Both texts are fixed samples, not results of a hash calculation. The first has ampersands,
    // which cannot stand bare in XML; the second separates its fields with bars and uses 44 ones
    // and 40 letters A, the lengths of an access key and of a SHA-1 in hex.
    n.infNFeSupl.qrCode =
        qrComCData ? QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?chNFe=1&nVersao=100&tpAmb=2")
                   : QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=") +
                         QString(44, QLatin1Char('1')) + QStringLiteral("|2|2|1|") + QString(40, QLatin1Char('A'));
    n.infNFeSupl.urlChave = QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/consulta");
}

struct Documento {
    const char *nome;
    std::function<void(TNFe &)> montar;
};

// Before layout 4.00 the repasse variant is written as an ICMS60 group, which reads back as CST 60.
inline void semRepasse(TNFe &n)
{
    // Needs nfeCompleta to have run, since it reaches for the third item; nfceSimples adds only
    // two.
    TICMS &i = n.Det[2].Imposto.ICMS;
    i.CST = dfe::TdznCSTIcms::cst60;
    i.vBCSTDest = {};
    i.vICMSSTDest = {};
}

inline const std::vector<Documento> &corpus()
{
    // Built once, at the first call, and shared by every caller. The functions capture nothing, so
    // each can fill as many new documents as a test needs.
    static const std::vector<Documento> c = {
        {"nfe_completa", [](TNFe &n) { nfeCompleta(n); }},
        {"nfe_producao_contingencia",
         [](TNFe &n) {
             // The full document comes first in each of these entries, because it would overwrite
             // changes made before it.
             nfeCompleta(n);
             n.Ide.tpAmb = dfe::TdznTipoAmbiente::taProducao;
             n.Ide.tpEmis = dfe::TdznTipoEmissao::teSVCAN;
             // Contingency emission comes with the moment it began and a written reason, so both
             // are filled along with the emission type.
             n.Ide.dhCont = QDateTime(QDate(2026, 12, 10), QTime(9, 0, 0));
             n.Ide.xJust = QStringLiteral("Falha de comunicação com a SEFAZ autorizadora");
             // Switches the guide off by its type alone; its other fields keep the values from
             // nfeCompleta.
             n.agropecuario.guiaTransito.tpGuia = TtpGuia::tpgNenhum;
             n.agropecuario.defensivo.nReceituario = QStringLiteral("REC-1");
             n.agropecuario.defensivo.CPFRespTec = QStringLiteral("12345678909");
         }},
        {"nfce_simples_qr_v2", [](TNFe &n) { nfceSimples(n, false); }},
        {"nfce_simples_qr_cdata", [](TNFe &n) { nfceSimples(n, true); }},
        {"nfe_layout_310",
         [](TNFe &n) {
             nfeCompleta(n);
             n.infNFe.Versao = 3.10;
             semRepasse(n);
         }},
        {"nfce_layout_310",
         [](TNFe &n) {
             nfceSimples(n, true);
             n.infNFe.Versao = 3.10;
         }},
        {"nfe_layout_200",
         [](TNFe &n) {
             nfeCompleta(n);
             n.infNFe.Versao = 2.00;
             semRepasse(n);
             // Only this entry fills the separate exit time. Its 8:15 differs from the 8:00 in
             // dSaiEnt, so it is visible which field a value came from.
             n.Ide.hSaiEnt = QDateTime(QDate(1899, 12, 30), QTime(8, 15, 0));
         }},
        {"nfce_sem_destinatario",
         [](TNFe &n) {
             nfe_test::preencherBase(n, 65);
             nfe_test::adicionarItem(n);
             // The state code, both municipality codes (3304557 starts with 33) and the state's
             // letters move to Rio de Janeiro together, so the document does not mix two states.
             n.Ide.cUF = 33;
             n.Ide.cMunFG = 3304557;
             n.Emit.EnderEmit.cMun = 3304557;
             n.Emit.EnderEmit.xMun = QStringLiteral("RIO DE JANEIRO");
             n.Emit.EnderEmit.UF = QStringLiteral("RJ");
             // 50.00 paid less 40.00 change leaves 10.00 for the single item.
             n.pag[0].vPag = C("50.00");
             n.pag.vTroco = C("40.00");
         }},
    };
    return c;
}

} // namespace rd_test
