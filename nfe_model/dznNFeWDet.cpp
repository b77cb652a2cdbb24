// Items of the NF-e writer: det, prod and the product-specific groups.
#include "nfe_model/dznNFeW.h"

#include "dfe_base/DAZuDFeUtil.h"
#include "nfe_model/dznNFeWAux.h"

namespace nfe {

using namespace escrita;

// Writes one det group per item and hands the index, not the item, to the methods below, which
// look the item up again in NFe->Det. Their call order is the element order in the XML: prod, the
// taxes, the optional return group, infAdProd, then the item observations. An empty list writes
// nothing and raises nothing here.
void TNFeW::GerarDet()
{
    TDetCollection &lista = NFe->Det;
    for (int i = 0; i < lista.Count(); ++i) {
        TDetCollectionItem &d = lista[i];
        // The group name carries its attribute along, so the closing call further down names only
        // det. The number written is Prod.nItem from the document, not the loop index, so whoever
        // fills the items must number them.
        Gerador.wGrupo(QStringLiteral("det nItem=\"") + QString::number(d.Prod.nItem) + QLatin1Char('"'),
                       QStringLiteral("H01"));
        GerarDetProd(i);
        GerarDetImposto(i);
        // A return percentage of zero or less leaves the whole group out.
        if (positivo(d.pDevol))
            GerarDetDevol(i);
        // The methods called above opened groups with IDs of their own; the level is named as H01
        // again because infAdProd is a direct child of det, not of the last nested group.
        Gerador.setIDNivel(u"H01");
        Gerador.wCampo(TC::tcStr, QStringLiteral("V01"), QStringLiteral("infAdProd"), 1, 500, 0, d.infAdProd,
                       QStringLiteral("Informações adicionais do Produto"));
        GerarDetObsItem(i);
        Gerador.wGrupo(QStringLiteral("/det"));
    }
    // Tested after the loop, so surplus items are still written and the breach only shows as one
    // alert: 990 items pass, 991 raise it. The other lists in this file handle their limits the
    // same way.
    if (lista.Count() > 990)
        alertaMaximo(QStringLiteral("H02"), QStringLiteral("nItem"), 990, QStringLiteral("Numero do item"));
}

// Writes the prod group. The NF-e schema fixes the sequence of elements, so a statement moved here
// moves its tag in the XML and can make the document invalid. Besides writing, it can change the
// document: p is a reference into NFe, and blank GTIN fields are filled in from layout 4.00 on.
void TNFeW::GerarDetProd(int i)
{
    TNFe &N = *NFe;
    TProd &p = N.Det[i].Prod;
    const bool v4 = versao(4.0);
    Gerador.wGrupo(QStringLiteral("prod"), QStringLiteral("I01"));
    Gerador.wCampo(TC::tcStr, QStringLiteral("I02"), QStringLiteral("cProd"), 1, 60, 1, p.cProd,
                   QStringLiteral("Código do produto ou serviço"));
    const QString semGtin = QStringLiteral("SEM GTIN");
    // The literal is stored in the document itself, so code that reads cEAN after the XML was
    // generated sees SEM GTIN instead of a blank. In earlier layouts a blank code stays as it is.
    if (v4 && p.cEAN.trimmed().isEmpty())
        p.cEAN = semGtin;
    Gerador.wCampo(TC::tcStr, QStringLiteral("I03"), QStringLiteral("cEAN"), 0, 14, 1, p.cEAN,
                   QStringLiteral("Código de Barra do Item"));
    // The literal is not a number and would fail ValidarGTIN, so it is left out of the check, as
    // is an empty code. Before 4.00 a code made only of spaces does get in: it is trimmed to
    // nothing there and comes back with the length message.
    if (!p.cEAN.isEmpty() && p.cEAN != semGtin) {
        const QString msg = ValidarGTIN(p.cEAN);
        if (!msg.isEmpty())
            Gerador.wAlerta(QStringLiteral("I03"), QStringLiteral("cEAN"), QStringLiteral("Código de Barra do Item"), msg);
    }
    Gerador.wCampo(TC::tcStr, QStringLiteral("I03a"), QStringLiteral("cBarra"), 3, 30, 0, p.cBarra,
                   QStringLiteral("Código de Barras próprio ou de terceiros"));
    // In the test environment the first item of a model 65 document must carry this fixed text.
    // The test is on nItem, not on the position in the list, and only the local copy differs:
    // p.xProd keeps the real description.
    const QString xProd = (p.nItem == 1 && N.Ide.tpAmb == TdznTipoAmbiente::taHomologacao && N.Ide.modelo == 65)
                              ? QStringLiteral("NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL")
                              : p.xProd;
    Gerador.wCampo(TC::tcStr, QStringLiteral("I04"), QStringLiteral("xProd"), 1, 120, 1, xProd,
                   QStringLiteral("Descrição do Produto ou Serviço"));
    // The occurrence argument turns from 0 to 1 at layout 2.00, where the NCM becomes mandatory.
    Gerador.wCampo(TC::tcStr, QStringLiteral("I05"), QStringLiteral("NCM"), 2, 8, versao(2.0) ? 1 : 0, p.NCM,
                   QStringLiteral("Código NCM"));
    // Only digits are counted, so punctuation does not matter to this test. Two digits or eight
    // pass; 847130 counts six and raises the alert, and so does a value with no digits at all,
    // which counts zero.
    const int digitosNCM = OnlyNumber(p.NCM).size();
    if (digitosNCM != 2 && digitosNCM != 8)
        Gerador.wAlerta(QStringLiteral("I05"), QStringLiteral("NCM"), QStringLiteral("Código NCM"), MsgInvalido);
    // NVE stands between NCM and CEST in the layout, hence the call at this point.
    GerarDetProdNVE(i);
    const QString cest = OnlyNumber(p.CEST);
    if (v4) {
        // From 4.00 on, indEscala and CNPJFab depend on the CEST: without one they are left out
        // even when the document has them filled.
        if (!cest.isEmpty()) {
            Gerador.wCampo(TC::tcStr, QStringLiteral("I05c"), QStringLiteral("CEST"), 7, 7, 1, cest,
                           QStringLiteral("Código Identificador da Substitução Tributária"));
            Gerador.wCampo(TC::tcStr, QStringLiteral("I05d"), QStringLiteral("indEscala"), 1, 1, 0,
                           IndEscalaToStr(p.indEscala), QStringLiteral("Indicador de Escala de Produção"));
            Gerador.wCampo(TC::tcStr, QStringLiteral("I05e"), QStringLiteral("CNPJFab"), 14, 14, 0, p.CNPJFab,
                           QStringLiteral("CNPJ do Fabricante da Mercadoria"));
        }
        Gerador.wCampo(TC::tcStr, QStringLiteral("I05f"), QStringLiteral("cBenef"), 8, 10, 0, p.cBenef,
                       QStringLiteral("Código de Benefício Fiscal na UF aplicado ao item"));
        GerarDetProdgCred(i);
    } else {
        // The older layouts use another ID for the CEST and hand it over even when empty, with
        // occurrence 0; none of the fields that accompany it in 4.00 are written.
        Gerador.wCampo(TC::tcStr, QStringLiteral("I05w"), QStringLiteral("CEST"), 7, 7, 0, cest,
                       QStringLiteral("Código Identificador da Substitução Tributária"));
    }
    Gerador.wCampo(TC::tcStr, QStringLiteral("I06"), QStringLiteral("EXTIPI"), 2, 3, 0, p.EXTIPI, QStringLiteral("EX_TIPI"));
    // The code may be stored with its dot: 5.102 is reduced to 5102, which meets the fixed length
    // of four.
    Gerador.wCampo(TC::tcEsp, QStringLiteral("I08"), QStringLiteral("CFOP"), 4, 4, 1, OnlyNumber(p.CFOP), QStringLiteral("CFOP"));
    Gerador.wCampo(TC::tcStr, QStringLiteral("I09"), QStringLiteral("uCom"), 1, 6, 1, p.uCom, QStringLiteral("Unidade Comercial"));
    Gerador.wCampo(TC::tcDe4, QStringLiteral("I10"), QStringLiteral("qCom"), 0, 15, 1, p.qCom,
                   QStringLiteral("Quantidade Comercial"));
    // Both unit prices, this one and vUnTrib below, take their number of decimals from the member
    // FormatoValor10ou4, which starts as tcDe4. It has to be set before GerarXml runs to have an
    // effect here.
    Gerador.wCampo(FormatoValor10ou4, QStringLiteral("I10a"), QStringLiteral("vUnCom"), 0, 21, 1, p.vUnCom,
                   QStringLiteral("Valor Unitário de Comercialização"));
    Gerador.wCampo(TC::tcDe2, QStringLiteral("I11"), QStringLiteral("vProd"), 0, 15, 1, p.vProd,
                   QStringLiteral("Valor Total Bruto dos Produtos ou Serviços"));
    // The taxable unit's code is filled independently of cEAN. An item with a valid cEAN and a
    // blank cEANTrib ends up with SEM GTIN here, not with a copy of the commercial code.
    if (v4 && p.cEANTrib.trimmed().isEmpty())
        p.cEANTrib = semGtin;
    Gerador.wCampo(TC::tcStr, QStringLiteral("I12"), QStringLiteral("cEANTrib"), 0, 14, 1, p.cEANTrib,
                   QStringLiteral("Código de Barra do Item Tributação"));
    if (!p.cEANTrib.isEmpty() && p.cEANTrib != semGtin) {
        const QString msg = ValidarGTIN(p.cEANTrib);
        if (!msg.isEmpty())
            Gerador.wAlerta(QStringLiteral("I12"), QStringLiteral("cEANTrib"),
                            QStringLiteral("Código de Barra do Item Tributação"), msg);
    }
    Gerador.wCampo(TC::tcStr, QStringLiteral("I12a"), QStringLiteral("cBarraTrib"), 3, 30, 0, p.cBarraTrib,
                   QStringLiteral("Código de Barras próprio ou de terceiros (Tributação)"));
    Gerador.wCampo(TC::tcStr, QStringLiteral("I13"), QStringLiteral("uTrib"), 1, 6, 1, p.uTrib, QStringLiteral("Unidade Tributável"));
    Gerador.wCampo(TC::tcDe4, QStringLiteral("I14"), QStringLiteral("qTrib"), 0, 15, 1, p.qTrib,
                   QStringLiteral("Quantidade Tributável"));
    Gerador.wCampo(FormatoValor10ou4, QStringLiteral("I14a"), QStringLiteral("vUnTrib"), 0, 21, 1, p.vUnTrib,
                   QStringLiteral("Valor unitário de Tributação"));
    Gerador.wCampo(TC::tcDe2, QStringLiteral("I15"), QStringLiteral("vFrete"), 0, 15, 0, p.vFrete,
                   QStringLiteral("Valor Total do Frete"));
    Gerador.wCampo(TC::tcDe2, QStringLiteral("I16"), QStringLiteral("vSeg"), 0, 15, 0, p.vSeg,
                   QStringLiteral("Valor Total do Seguro"));
    Gerador.wCampo(TC::tcDe2, QStringLiteral("I17"), QStringLiteral("vDesc"), 0, 15, 0, p.vDesc,
                   QStringLiteral("Valor do desconto"));
    Gerador.wCampo(TC::tcDe2, QStringLiteral("I17a"), QStringLiteral("vOutro"), 0, 15, 0, p.vOutro,
                   QStringLiteral("Outras Despesas Acessórias"));
    // The tag does not exist before layout 2.00, so it is skipped rather than passed as optional.
    if (versao(2.0))
        Gerador.wCampo(TC::tcStr, QStringLiteral("I17b"), QStringLiteral("indTot"), 1, 1, 1, indTotToStr(p.IndTot),
                       QStringLiteral("Indicador de soma no total da NFe"));
    // Import declarations and export details belong between indTot and the purchase order fields;
    // both methods loop over a list and write nothing when it is empty.
    GerarDetProdDI(i);
    GerarDetProddetExport(i);
    Gerador.wCampo(TC::tcStr, QStringLiteral("I30"), QStringLiteral("xPed"), 1, 15, 0, p.xPed, QStringLiteral("Pedido"));
    // Reduced to digits before the length limit of six applies.
    Gerador.wCampo(TC::tcStr, QStringLiteral("I31"), QStringLiteral("nItemPed"), 1, 6, 0, OnlyNumber(p.nItemPed),
                   QStringLiteral("Item do Pedido de Compra da DI – adição"));
    Gerador.wCampo(TC::tcStr, QStringLiteral("I70"), QStringLiteral("nFCI"), 36, 36, 0, p.nFCI,
                   QStringLiteral("Número de Controle da FCI"));
    // Batch tracking is a group of its own only from 4.00 on. In earlier layouts the batch data
    // goes into the med group, from the fields of the med entries.
    if (v4)
        GerarDetProdRastro(i);
    // These four are called unconditionally because each one looks at its own data: veicProd needs
    // a chassi, comb a positive cProdANP, med and arma at least one entry in their lists.
    GerarDetProdVeicProd(i);
    GerarDetProdMed(i);
    GerarDetProdArma(i);
    GerarDetProdComb(i);
    Gerador.wCampo(TC::tcStr, QStringLiteral("L109"), QStringLiteral("nRECOPI"), 20, 20, 0, p.nRECOPI,
                   QStringLiteral("Número do RECOPI"));
    // The number is optional, so the check runs only when something other than spaces was entered;
    // otherwise an item without RECOPI could be reported.
    if (!p.nRECOPI.trimmed().isEmpty() && !dfe::ValidaRECOPI(p.nRECOPI))
        Gerador.wAlerta(QStringLiteral("L109"), QStringLiteral("nRECOPI"), QStringLiteral("Número do RECOPI"), MsgInvalido);
    Gerador.wGrupo(QStringLiteral("/prod"));
}

// Writes each NVE code as a repeated tag with no group around it. A code that fails ValidaNVE has
// already been handed to the writer by then, so the alert reports it but does not remove it.
void TNFeW::GerarDetProdNVE(int i)
{
    TNVECollection &lista = NFe->Det[i].Prod.NVE;
    const QString desc = QStringLiteral("Nomenclatura de Valor Aduaneiro e Estatística");
    for (int k = 0; k < lista.Count(); ++k) {
        Gerador.wCampo(TC::tcStr, QStringLiteral("I05a"), QStringLiteral("NVE"), 6, 6, 0, lista[k].NVE, desc);
        if (!dfe::ValidaNVE(lista[k].NVE))
            Gerador.wAlerta(QStringLiteral("I05a"), QStringLiteral("NVE"), desc, MsgInvalido);
    }
    if (lista.Count() > 8)
        alertaMaximo(QStringLiteral("I05a"), QStringLiteral("NVE"), 8, QStringLiteral("Numero do item"));
}

// Called for layout 4.00 and later only. Each presumed credit becomes a gCred group whose three
// fields are all passed with occurrence 1, so an entry in the list should be complete.
void TNFeW::GerarDetProdgCred(int i)
{
    TCredPresumidoCollection &lista = NFe->Det[i].Prod.CredPresumido;
    for (int k = 0; k < lista.Count(); ++k) {
        const TCredPresumidoCollectionItem &c = lista[k];
        Gerador.wGrupo(QStringLiteral("gCred"), QStringLiteral("I05g"));
        Gerador.wCampo(TC::tcStr, QStringLiteral("I05h"), QStringLiteral("cCredPresumido"), 8, 10, 1, c.cCredPresumido,
                       QStringLiteral("Código de Benefício Fiscal de Crédito Presumido na UF aplicado ao item"));
        // P() is the width that goes with the number format: 5 digits hold 100.00 and 7 hold
        // 100.0000. It depends on Usar_tcDe4, while the format is the separate member
        // FormatoValor4ou2, so the two must be set together. Their defaults, false and tcDe2,
        // agree.
        Gerador.wCampo(FormatoValor4ou2, QStringLiteral("I05i"), QStringLiteral("pCredPresumido"), 1, P(), 1,
                       c.pCredPresumido, QStringLiteral("Percentual do Crédito Presumido"));
        Gerador.wCampo(TC::tcDe2, QStringLiteral("I05j"), QStringLiteral("vCredPresumido"), 1, 15, 1, c.vCredPresumido,
                       QStringLiteral("Valor do Crédito Presumido"));
        Gerador.wGrupo(QStringLiteral("/gCred"));
    }
    if (lista.Count() > 4)
        alertaMaximo(QStringLiteral("I05g"), QStringLiteral("gCred"), 4, QStringLiteral("Numero do item"));
}

// Writes one DI group per import declaration, with its additions nested inside. The index j is
// passed on so that GerarDetProdDIadi can find the same declaration again.
void TNFeW::GerarDetProdDI(int i)
{
    TDICollection &lista = NFe->Det[i].Prod.DI;
    for (int j = 0; j < lista.Count(); ++j) {
        TDICollectionItem &d = lista[j];
        Gerador.wGrupo(QStringLiteral("DI"), QStringLiteral("I18"));
        Gerador.wCampo(TC::tcStr, QStringLiteral("I19"), QStringLiteral("nDI"), 1, 15, 1, d.nDi,
                       QStringLiteral("Numero do Documento de Importação DI/DSI/DA"));
        Gerador.wCampo(TC::tcDat, QStringLiteral("I20"), QStringLiteral("dDI"), 10, 10, 1, d.dDi,
                       QStringLiteral("Data de registro da DI/DSI/DA"));
        Gerador.wCampo(TC::tcStr, QStringLiteral("I21"), QStringLiteral("xLocDesemb"), 1, 60, 1, d.xLocDesemb,
                       QStringLiteral("Local de Desembaraço"));
        const QString descUF = QStringLiteral("Sigla da UF onde ocorreu o Desembaraço Aduaneiro");
        Gerador.wCampo(TC::tcStr, QStringLiteral("I22"), QStringLiteral("UFDesemb"), 2, 2, 1, d.UFDesemb, descUF);
        // The state of clearance is mandatory, so it is checked without first testing whether it
        // is filled, unlike UFTerceiro below.
        if (!dfe::ValidarUF(d.UFDesemb))
            Gerador.wAlerta(QStringLiteral("I22"), QStringLiteral("UFDesemb"), descUF, MsgInvalido);
        Gerador.wCampo(TC::tcDat, QStringLiteral("I23"), QStringLiteral("dDesemb"), 10, 10, 1, d.dDesemb,
                       QStringLiteral("Data do Desembaraço Aduaneiro"));
        // Transport route, AFRMM, form of import and the third party's data entered the layout at
        // 3.00; in older documents cExportador follows dDesemb directly.
        if (versao(3.0)) {
            Gerador.wCampo(TC::tcStr, QStringLiteral("I23a"), QStringLiteral("tpViaTransp"), 1, 2, 1,
                           TipoViaTranspToStr(d.tpViaTransp), QStringLiteral("Via de Transporte Internacional"));
            // AFRMM is a charge on sea freight, so the value is mandatory only for the maritime
            // route. For other routes it is passed with occurrence 0.
            Gerador.wCampo(TC::tcDe2, QStringLiteral("I23b"), QStringLiteral("vAFRMM"), 0, 15,
                           d.tpViaTransp == TdznTipoViaTransp::tvMaritima ? 1 : 0, d.vAFRMM,
                           QStringLiteral("Valor da AFRMM"));
            Gerador.wCampo(TC::tcStr, QStringLiteral("I23c"), QStringLiteral("tpIntermedio"), 1, 1, 1,
                           TipoIntermedioToStr(d.tpIntermedio), QStringLiteral("Forma de Importação"));
            Gerador.wCampoCNPJCPF(QStringLiteral("I23d"), QStringLiteral("I23d1"), d.CNPJ, false, true);
            Gerador.wCampo(TC::tcStr, QStringLiteral("I23e"), QStringLiteral("UFTerceiro"), 2, 2, 0, d.UFTerceiro,
                           QStringLiteral("Sigla da UF"));
            // A third party exists only in some forms of import, so an empty state is accepted.
            // The test does not trim: a value of two spaces counts as filled and goes to
            // ValidarUF.
            if (!d.UFTerceiro.isEmpty() && !dfe::ValidarUF(d.UFTerceiro))
                Gerador.wAlerta(QStringLiteral("I23e"), QStringLiteral("UFTerceiro"), QStringLiteral("Sigla da UF"),
                                MsgInvalido);
        }
        Gerador.wCampo(TC::tcStr, QStringLiteral("I24"), QStringLiteral("cExportador"), 1, 60, 1, d.cExportador,
                       QStringLiteral("Código do exportador"));
        // The additions must be written before the DI group is closed, as they are its children
        // and come after cExportador.
        GerarDetProdDIadi(i, j);
        Gerador.wGrupo(QStringLiteral("/DI"));
    }
    if (lista.Count() > 100)
        alertaMaximo(QStringLiteral("I18"), QStringLiteral("DI"), 100, QStringLiteral("Numero do item"));
}

// Writes the additions of declaration j of item i, each in its own adi group. The caller has the
// DI group open at this point; called elsewhere, the method would put the groups outside their
// parent.
void TNFeW::GerarDetProdDIadi(int i, int j)
{
    TAdiCollection &lista = NFe->Det[i].Prod.DI[j].adi;
    for (int k = 0; k < lista.Count(); ++k) {
        const TAdiCollectionItem &a = lista[k];
        Gerador.wGrupo(QStringLiteral("adi"), QStringLiteral("I25"));
        // The addition number is passed as optional while the sequence inside the addition, next,
        // is mandatory.
        Gerador.wCampo(TC::tcInt, QStringLiteral("I26"), QStringLiteral("nAdicao"), 1, 3, 0, a.nAdicao,
                       QStringLiteral("Numero da Adição"));
        Gerador.wCampo(TC::tcInt, QStringLiteral("I27"), QStringLiteral("nSeqAdic"), 1, 5, 1, a.nSeqAdi,
                       QStringLiteral("Numero seqüencial do item dentro da adição"));
        Gerador.wCampo(TC::tcStr, QStringLiteral("I28"), QStringLiteral("cFabricante"), 1, 60, 1, a.cFabricante,
                       QStringLiteral("Fabricante"));
        Gerador.wCampo(TC::tcDe2, QStringLiteral("I29"), QStringLiteral("vDescDI"), 0, 15, 0, a.vDescDI,
                       QStringLiteral("Valor do desconto do item da DI – adição"));
        Gerador.wCampo(TC::tcStr, QStringLiteral("I29a"), QStringLiteral("nDraw"), 1, 20, 0, a.nDraw,
                       QStringLiteral("Número do Drawback"));
        // Drawback is optional: a blank number is no breach, and only a filled one has to satisfy
        // ValidaDrawback.
        if (!a.nDraw.trimmed().isEmpty() && !dfe::ValidaDrawback(a.nDraw))
            Gerador.wAlerta(QStringLiteral("I29a"), QStringLiteral("nDraw"), QStringLiteral("Número do Drawback"),
                            MsgInvalido);
        Gerador.wGrupo(QStringLiteral("/adi"));
    }
    if (lista.Count() > 999)
        alertaMaximo(QStringLiteral("I25"), QStringLiteral("adi"), 999, QStringLiteral("Numero do item"));
}

// Writes one detExport group per entry, with the drawback number and, where the export is
// indirect, a nested exportInd group.
void TNFeW::GerarDetProddetExport(int i)
{
    TdetExportCollection &lista = NFe->Det[i].Prod.detExport;
    for (int k = 0; k < lista.Count(); ++k) {
        const TdetExportCollectionItem &e = lista[k];
        Gerador.wGrupo(QStringLiteral("detExport"), QStringLiteral("I50"));
        Gerador.wCampo(TC::tcStr, QStringLiteral("I51"), QStringLiteral("nDraw"), 1, 20, 0, e.nDraw,
                       QStringLiteral("Número do Drawback"));
        if (!e.nDraw.trimmed().isEmpty() && !dfe::ValidaDrawback(e.nDraw))
            Gerador.wAlerta(QStringLiteral("I51"), QStringLiteral("nDraw"), QStringLiteral("Número do Drawback"),
                            MsgInvalido);
        // Either identifier opens the group, and from then on both are treated as mandatory: with
        // only chNFe filled, nRE is still written with occurrence 1 and still goes through
        // ValidaRE. A quantity alone does not open it, so qExport without nRE and chNFe does not
        // reach the XML.
        if (!e.nRE.isEmpty() || !e.chNFe.isEmpty()) {
            Gerador.wGrupo(QStringLiteral("exportInd"), QStringLiteral("I52"));
            Gerador.wCampo(TC::tcStr, QStringLiteral("I53"), QStringLiteral("nRE"), 0, 12, 1, e.nRE,
                           QStringLiteral("Número do Registro de Exportação"));
            if (!dfe::ValidaRE(e.nRE))
                Gerador.wAlerta(QStringLiteral("I53"), QStringLiteral("nRE"),
                                QStringLiteral("Número do Registro de Exportação"), MsgInvalido);
            // The XML receives the digits of the key only, while ValidarChave below is given the
            // key as it is stored in the document.
            Gerador.wCampo(TC::tcEsp, QStringLiteral("I54"), QStringLiteral("chNFe"), 44, 44, 1, OnlyNumber(e.chNFe),
                           QStringLiteral("Chave de acesso das NF-e referenciadas"));
            if (!dfe::ValidarChave(e.chNFe))
                Gerador.wAlerta(QStringLiteral("I54"), QStringLiteral("chNFe"),
                                QStringLiteral("Chave de acesso das NF-e referenciadas"), MsgInvalido);
            Gerador.wCampo(TC::tcDe4, QStringLiteral("I55"), QStringLiteral("qExport"), 0, 15, 1, e.qExport,
                           QStringLiteral("Qtde Exportada"));
            Gerador.wGrupo(QStringLiteral("/exportInd"));
        }
        Gerador.wGrupo(QStringLiteral("/detExport"));
    }
    if (lista.Count() > 500)
        alertaMaximo(QStringLiteral("I50"), QStringLiteral("detExport"), 500, QStringLiteral("Numero do item"));
}

// Writes the batches of the item, one rastro group each. There is no version test inside;
// GerarDetProd calls it only from 4.00 on, and any new caller has to make the same test.
void TNFeW::GerarDetProdRastro(int i)
{
    TRastroCollection &lista = NFe->Det[i].Prod.rastro;
    for (int k = 0; k < lista.Count(); ++k) {
        const TRastroCollectionItem &r = lista[k];
        Gerador.wGrupo(QStringLiteral("rastro"), QStringLiteral("I80"));
        Gerador.wCampo(TC::tcStr, QStringLiteral("I81"), QStringLiteral("nLote"), 1, 20, 1, r.nLote,
                       QStringLiteral("Número do Lote do medicamento"));
        // Batch quantities go out with three decimals, unlike qCom and qTrib, which use four.
        Gerador.wCampo(TC::tcDe3, QStringLiteral("I82"), QStringLiteral("qLote"), 0, 11, 1, r.qLote,
                       QStringLiteral("Quantidade de produto no Lote do medicamento"));
        Gerador.wCampo(TC::tcDat, QStringLiteral("I83"), QStringLiteral("dFab"), 10, 10, 1, r.dFab,
                       QStringLiteral("Data de fabricação"));
        Gerador.wCampo(TC::tcDat, QStringLiteral("I84"), QStringLiteral("dVal"), 10, 10, 1, r.dVal,
                       QStringLiteral("Data de validade"));
        Gerador.wCampo(TC::tcStr, QStringLiteral("I85"), QStringLiteral("cAgreg"), 1, 20, 0, r.cAgreg,
                       QStringLiteral("Código de Agregação"));
        Gerador.wGrupo(QStringLiteral("/rastro"));
    }
    if (lista.Count() > 500)
        alertaMaximo(QStringLiteral("I80"), QStringLiteral("rastro"), 500, QStringLiteral("Numero do item"));
}

// Writes the data of a new vehicle. The chassis number decides whether the item is a vehicle: when
// it is blank the method returns before opening the group, and the other vehicle fields are
// ignored even if filled. Past that point the fields are passed with occurrence 1.
void TNFeW::GerarDetProdVeicProd(int i)
{
    const TveicProd &v = NFe->Det[i].Prod.veicProd;
    if (v.chassi.trimmed().isEmpty())
        return;
    const bool v2 = versao(2.0);
    Gerador.wGrupo(QStringLiteral("veicProd"), QStringLiteral("J01"));
    Gerador.wCampo(TC::tcStr, QStringLiteral("J02"), QStringLiteral("tpOp"), 1, 1, 1, tpOPToStr(v.tpOP),
                   QStringLiteral("Tipo da operação"));
    Gerador.wCampo(TC::tcStr, QStringLiteral("J03"), QStringLiteral("chassi"), 17, 17, 1, v.chassi,
                   QStringLiteral("Número do chassi"));
    Gerador.wCampo(TC::tcStr, QStringLiteral("J04"), QStringLiteral("cCor"), 1, 4, 1, v.cCor, QStringLiteral("Cor do Veículo"));
    Gerador.wCampo(TC::tcStr, QStringLiteral("J05"), QStringLiteral("xCor"), 1, 40, 1, v.xCor, QStringLiteral("Descrição da Cor"));
    Gerador.wCampo(TC::tcStr, QStringLiteral("J06"), QStringLiteral("pot"), 1, 4, 1, v.pot, QStringLiteral("Potência Motor"));
    // The same document field feeds two tags. From 2.00 on it is cilin with one to four
    // characters; before that it is CM3 with exactly four. A value of 900 therefore fits the newer
    // tag but is too short for the older one.
    if (v2)
        Gerador.wCampo(TC::tcStr, QStringLiteral("J07"), QStringLiteral("cilin"), 1, 4, 1, v.Cilin, QStringLiteral("Cilindradas"));
    else
        Gerador.wCampo(TC::tcStr, QStringLiteral("J07"), QStringLiteral("CM3"), 4, 4, 1, v.Cilin, QStringLiteral("Cilindradas"));
    // Both weights are handed over as text, not as numbers, so no decimals are applied here: the
    // document must already hold them in the form the XML needs.
    Gerador.wCampo(TC::tcStr, QStringLiteral("J08"), QStringLiteral("pesoL"), 0, 9, 1, v.pesoL,
                   QStringLiteral("Peso Líquido (em kg)"));
    Gerador.wCampo(TC::tcStr, QStringLiteral("J09"), QStringLiteral("pesoB"), 0, 9, 1, v.pesoB, QStringLiteral("Peso Bruto (em kg)"));
    Gerador.wCampo(TC::tcStr, QStringLiteral("J10"), QStringLiteral("nSerie"), 0, 9, 1, v.nSerie, QStringLiteral("Número de série"));
    Gerador.wCampo(TC::tcStr, QStringLiteral("J11"), QStringLiteral("tpComb"), 1, 2, 1, v.tpComb,
                   QStringLiteral("Tipo de combustível"));
    Gerador.wCampo(TC::tcStr, QStringLiteral("J12"), QStringLiteral("nMotor"), 0, 21, 1, v.nMotor, QStringLiteral("Número de Motor"));
    // As with the engine size, tag and length change at 2.00: CMT accepts one to nine characters,
    // CMKG wants exactly nine, both taken from v.CMT.
    if (v2)
        Gerador.wCampo(TC::tcStr, QStringLiteral("J13"), QStringLiteral("CMT"), 1, 9, 1, v.CMT,
                       QStringLiteral("Capacidade Máxima de Tração"));
    else
        Gerador.wCampo(TC::tcStr, QStringLiteral("J13"), QStringLiteral("CMKG"), 9, 9, 1, v.CMT,
                       QStringLiteral("Capacidade Máxima de Tração"));
    Gerador.wCampo(TC::tcStr, QStringLiteral("J14"), QStringLiteral("dist"), 0, 4, 1, v.dist,
                   QStringLiteral("Distância entre os eixos"));
    Gerador.wCampo(TC::tcInt, QStringLiteral("J16"), QStringLiteral("anoMod"), 0, 4, 1, v.anoMod,
                   QStringLiteral("Ano do Modelo de Fabricação"));
    Gerador.wCampo(TC::tcInt, QStringLiteral("J17"), QStringLiteral("anoFab"), 0, 4, 1, v.anoFab, QStringLiteral("Ano de Fabricação"));
    Gerador.wCampo(TC::tcStr, QStringLiteral("J18"), QStringLiteral("tpPint"), 0, 1, 1, v.tpPint, QStringLiteral("Tipo de Pintura"));
    Gerador.wCampo(TC::tcInt, QStringLiteral("J19"), QStringLiteral("tpVeic"), 0, 2, 1, v.tpVeic, QStringLiteral("Tipo de Veículo"));
    Gerador.wCampo(TC::tcInt, QStringLiteral("J20"), QStringLiteral("espVeic"), 0, 1, 1, v.espVeic,
                   QStringLiteral("Espécie de veículo"));
    Gerador.wCampo(TC::tcStr, QStringLiteral("J21"), QStringLiteral("VIN"), 0, 1, 1, v.VIN, QStringLiteral("Condição do VIN"));
    // An enumerated condition is turned into its layout code by condVeicToStr, while paint, VIN
    // and fuel are passed as the text stored in the document.
    Gerador.wCampo(TC::tcStr, QStringLiteral("J22"), QStringLiteral("condVeic"), 0, 1, 1, condVeicToStr(v.condVeic),
                   QStringLiteral("Condições do Veículo"));
    Gerador.wCampo(TC::tcStr, QStringLiteral("J23"), QStringLiteral("cMod"), 0, 6, 1, v.cMod, QStringLiteral("Modelo do Veículo"));
    Gerador.wCampo(TC::tcStr, QStringLiteral("J24"), QStringLiteral("cCorDENATRAN"), 0, 2, 1, v.cCorDENATRAN,
                   QStringLiteral("Código da Cor DENATRAN"));
    Gerador.wCampo(TC::tcInt, QStringLiteral("J25"), QStringLiteral("lota"), 1, 3, 1, v.lota, QStringLiteral("Indicador de lotação"));
    Gerador.wCampo(TC::tcInt, QStringLiteral("J26"), QStringLiteral("tpRest"), 1, 1, 1, v.tpRest, QStringLiteral("Restrição"));
    Gerador.wGrupo(QStringLiteral("/veicProd"));
}

// Writes the medicine groups, whose content depends on the layout: from 4.00 on the ANVISA code
// and the reason for exemption, before that the batch with its dates. Only the maximum consumer
// price, vPMC, is common to both.
void TNFeW::GerarDetProdMed(int i)
{
    TmedCollection &lista = NFe->Det[i].Prod.med;
    const bool v4 = versao(4.0);
    for (int k = 0; k < lista.Count(); ++k) {
        const TmedCollectionItem &m = lista[k];
        Gerador.wGrupo(QStringLiteral("med"), QStringLiteral("K01"));
        if (v4) {
            const QString desc = QStringLiteral("Código de Produto da ANVISA");
            Gerador.wCampo(TC::tcStr, QStringLiteral("K01a"), QStringLiteral("cProdANVISA"), 6, 13, 1, m.cProdANVISA, desc);
            // The shortest length allowed, six, is there for the word ISENTO. Any other value of
            // six characters raises the alert: 123456 does, and so does isento, since the
            // comparison is case-sensitive.
            if (m.cProdANVISA.size() == 6 && m.cProdANVISA != QLatin1String("ISENTO"))
                Gerador.wAlerta(QStringLiteral("K01a"), QStringLiteral("cProdANVISA"), desc, QStringLiteral("Valor inválido."));
            Gerador.wCampo(TC::tcStr, QStringLiteral("K01b"), QStringLiteral("xMotivoIsencao"), 1, 255, 0, m.xMotivoIsencao,
                           desc);
        } else {
            // These batch fields come from the med entry itself. For 4.00 the same information has
            // to be in Prod.rastro instead, because this branch is then skipped.
            Gerador.wCampo(TC::tcStr, QStringLiteral("K02"), QStringLiteral("nLote"), 1, 20, 1, m.nLote,
                           QStringLiteral("Número do Lote do medicamento"));
            Gerador.wCampo(TC::tcDe3, QStringLiteral("K03"), QStringLiteral("qLote"), 0, 11, 1, m.qLote,
                           QStringLiteral("Quantidade de produto no Lote do medicamento"));
            Gerador.wCampo(TC::tcDat, QStringLiteral("K04"), QStringLiteral("dFab"), 10, 10, 1, m.dFab,
                           QStringLiteral("Data de fabricação"));
            Gerador.wCampo(TC::tcDat, QStringLiteral("K05"), QStringLiteral("dVal"), 10, 10, 1, m.dVal,
                           QStringLiteral("Data de validade"));
        }
        Gerador.wCampo(TC::tcDe2, QStringLiteral("K06"), QStringLiteral("vPMC"), 0, 15, 1, m.vPMC,
                       QStringLiteral("Preço Máximo ao Consumidor"));
        Gerador.wGrupo(QStringLiteral("/med"));
    }
    // The limit follows the layout too: two entries in a 4.00 document raise an alert, while an
    // earlier layout takes up to 500.
    const int maximo = v4 ? 1 : 500;
    if (lista.Count() > maximo)
        alertaMaximo(QStringLiteral("K01"), QStringLiteral("med"), maximo, QStringLiteral("Numero do item"));
}

// Writes one arma group per firearm, so an item covering several weapons lists each with its own
// serial and barrel numbers. The four fields are passed as mandatory.
void TNFeW::GerarDetProdArma(int i)
{
    TarmaCollection &lista = NFe->Det[i].Prod.arma;
    for (int k = 0; k < lista.Count(); ++k) {
        const TarmaCollectionItem &a = lista[k];
        Gerador.wGrupo(QStringLiteral("arma"), QStringLiteral("L01"));
        Gerador.wCampo(TC::tcStr, QStringLiteral("L02"), QStringLiteral("tpArma"), 1, 1, 1, tpArmaToStr(a.tpArma),
                       QStringLiteral("Indicador do tipo de arma de fogo"));
        Gerador.wCampo(TC::tcStr, QStringLiteral("L03"), QStringLiteral("nSerie"), 1, 15, 1, a.nSerie,
                       QStringLiteral("Número de série"));
        Gerador.wCampo(TC::tcStr, QStringLiteral("L04"), QStringLiteral("nCano"), 1, 15, 1, a.nCano,
                       QStringLiteral("Numero de série do cano"));
        Gerador.wCampo(TC::tcStr, QStringLiteral("L05"), QStringLiteral("descr"), 1, 256, 1, a.descr,
                       QStringLiteral("Descrição completa"));
        Gerador.wGrupo(QStringLiteral("/arma"));
    }
    if (lista.Count() > 500)
        alertaMaximo(QStringLiteral("L01"), QStringLiteral("arma"), 500, QStringLiteral("Numero do item"));
}

// Writes the fuel group in one of two shapes. The usual one has the state of consumption, CIDE,
// pump readings, biodiesel share and origins; the older one has CIDE followed by the three ICMS
// groups. Layout version and ICMS amounts choose between them.
void TNFeW::GerarDetProdComb(int i)
{
    const TComb &c = NFe->Det[i].Prod.comb;
    // The ANP code marks the item as fuel. Zero or a negative number means no fuel, and whatever
    // else comb holds is ignored.
    if (c.cProdANP <= 0)
        return;
    Gerador.wGrupo(QStringLiteral("comb"), QStringLiteral("L01"));
    Gerador.wCampo(TC::tcInt, QStringLiteral("L102"), QStringLiteral("cProdANP"), 9, 9, 1, c.cProdANP,
                   QStringLiteral("Código do produto ANP"));
    if (versao(4.0)) {
        Gerador.wCampo(TC::tcStr, QStringLiteral("LA03"), QStringLiteral("descANP"), 2, 95, 1, c.descANP,
                       QStringLiteral("Descrição do produto conforme ANP"));
        // Only this exact product code gets the shares pGLP, pGNn and pGNi and the starting value
        // vPart; for any other code they are left out even when filled.
        if (c.cProdANP == 210203001) {
            // Chooses the format of one share by its value. Exactly 100 goes out as tcDe2 with
            // occurrence 0; anything else, zero included, as tcDe4 with occurrence 1. With pGLP
            // 60, pGNn 40 and pGNi 0, all three take the second path, so the zero share is passed
            // as mandatory as well.
            const auto parcela = [this](const QString &id, const QString &tag, core::Currency v, const QString &desc) {
                if (v == core::Currency::fromInt(100))
                    Gerador.wCampo(TC::tcDe2, id, tag, 1, 7, 0, v, desc);
                else
                    Gerador.wCampo(TC::tcDe4, id, tag, 1, 7, 1, v, desc);
            };
            parcela(QStringLiteral("LA03a"), QStringLiteral("pGLP"), c.pGLP,
                    QStringLiteral("Percentual do GLP derivado do petróleo no produto GLP"));
            parcela(QStringLiteral("LA03b"), QStringLiteral("pGNn"), c.pGNn,
                    QStringLiteral("Percentual de Gás Natural Nacional – GLGNn para o produto GLP"));
            parcela(QStringLiteral("LA03c"), QStringLiteral("pGNi"), c.pGNi,
                    QStringLiteral("Percentual de Gás Natural Importado – GLGNi para o produto GLP"));
            Gerador.wCampo(TC::tcDe2, QStringLiteral("LA03d"), QStringLiteral("vPart"), 1, 15, 1, c.vPart,
                           QStringLiteral("Valor de partida"));
        }
    } else {
        // The natural gas percentage belongs to the layouts before 4.00, which have neither
        // descANP nor the separate shares.
        Gerador.wCampo(TC::tcDe4, QStringLiteral("L102a"), QStringLiteral("pMixGN"), 0, 6, 0, c.pMixGN,
                       QStringLiteral("Percentual de Gás Natural"));
    }
    // The blank test comes first because the call passes occurrence 1: without it, a fuel that has
    // no CODIF would be treated as lacking a mandatory field.
    if (!c.CODIF.trimmed().isEmpty())
        Gerador.wCampo(TC::tcEsp, QStringLiteral("L103"), QStringLiteral("CODIF"), 0, 21, 1, c.CODIF,
                       QStringLiteral("Código de autorização / registro do CODIF"));
    // Same pattern as CODIF: mandatory in the call, but reached only when there is a quantity. The
    // test is for zero, not for positive, so a negative quantity is not silently dropped.
    if (!c.qTemp.isZero())
        Gerador.wCampo(TC::tcDe4, QStringLiteral("L104"), QStringLiteral("qTemp"), 1, 16, 1, c.qTemp,
                       QStringLiteral("Quantidade de combustível faturada à temperatura ambiente."));
    // True when none of the eight ICMS amounts is above zero. One positive amount in any of the
    // three ICMS parts is enough to make it false.
    const bool semICMS = !positivo(c.ICMS.vBCICMS) && !positivo(c.ICMS.vICMS) && !positivo(c.ICMS.vBCICMSST) &&
                         !positivo(c.ICMS.vICMSST) && !positivo(c.ICMSInter.vBCICMSSTDest) &&
                         !positivo(c.ICMSInter.vICMSSTDest) && !positivo(c.ICMSCons.vBCICMSSTCons) &&
                         !positivo(c.ICMSCons.vICMSSTCons);
    // From 2.00 on this branch is taken whatever the amounts are, so ICMS values left in comb are
    // not written. Before 2.00 the amounts decide: with vBCICMS 100.00 the else branch runs, and
    // the state of consumption is then read from ICMSCons.UFcons, a different field from the
    // c.UFcons used here.
    if (versao(2.0) || semICMS) {
        Gerador.wCampo(TC::tcStr, QStringLiteral("L120"), QStringLiteral("UFCons"), 2, 2, 1, c.UFcons,
                       QStringLiteral("Sigla da UF de consumo"));
        if (!dfe::ValidarUF(c.UFcons))
            Gerador.wAlerta(QStringLiteral("L120"), QStringLiteral("UFcons"), QStringLiteral("Sigla da UF de consumo"),
                            MsgInvalido);
        GerarDetProdCombCIDE(i);
        // A nozzle number of zero means there are no pump readings, and the group is left out.
        if (c.encerrante.nBico > 0)
            GerarDetProdCombencerrante(i);
        // The biodiesel share stands between the pump readings and the origins in the layout, so
        // the two conditional groups cannot be joined.
        Gerador.wCampo(TC::tcDe4, QStringLiteral("LA17"), QStringLiteral("pBio"), 1, 7, 0, c.pBio,
                       QStringLiteral("Percentual do índice de mistura do Biodiesel"));
        if (c.origComb.Count() > 0)
            GerarDetProdCombencerranteorigComb(i);
    } else {
        // In the old shape ICMSComb is written unconditionally, whereas CIDE, ICMSInter and
        // ICMSCons return early when they have no data.
        GerarDetProdCombCIDE(i);
        GerarDetProdCombICMS(i);
        GerarDetProdCombICMSInter(i);
        GerarDetProdCombICMSCons(i);
    }
    Gerador.wGrupo(QStringLiteral("/comb"));
}

// One positive value among the three is enough to open the group, and then all three are passed as
// mandatory. With only vCIDE at 12.50, quantity and rate are passed too, as zero. When none is
// positive, nothing is written.
void TNFeW::GerarDetProdCombCIDE(int i)
{
    const TCIDE &c = NFe->Det[i].Prod.comb.CIDE;
    if (!positivo(c.qBCProd) && !positivo(c.vAliqProd) && !positivo(c.vCIDE))
        return;
    Gerador.wGrupo(QStringLiteral("CIDE"), QStringLiteral("L105"));
    Gerador.wCampo(TC::tcDe4, QStringLiteral("L106"), QStringLiteral("qBCProd"), 1, 16, 1, c.qBCProd, QStringLiteral("BC da CIDE"));
    Gerador.wCampo(TC::tcDe4, QStringLiteral("L107"), QStringLiteral("vAliqProd"), 1, 15, 1, c.vAliqProd,
                   QStringLiteral("Valor da alíquota (em reais)"));
    Gerador.wCampo(TC::tcDe2, QStringLiteral("L108"), QStringLiteral("vCIDE"), 1, 15, 1, c.vCIDE, QStringLiteral("Valor da CIDE"));
    Gerador.wGrupo(QStringLiteral("/CIDE"));
}

// Writes the meter readings of the pump at the start and end of the fuelling. It makes no test of
// its own: GerarDetProdComb calls it only when nBico is above zero. The pump number is the one
// optional field, as nozzle and tank already identify the source.
void TNFeW::GerarDetProdCombencerrante(int i)
{
    const Tencerrante &e = NFe->Det[i].Prod.comb.encerrante;
    Gerador.wGrupo(QStringLiteral("encerrante"), QStringLiteral("LA11"));
    Gerador.wCampo(TC::tcInt, QStringLiteral("LA12"), QStringLiteral("nBico"), 1, 3, 1, e.nBico,
                   QStringLiteral("Número de identificação do bico"));
    Gerador.wCampo(TC::tcInt, QStringLiteral("LA13"), QStringLiteral("nBomba"), 1, 3, 0, e.nBomba,
                   QStringLiteral("Número de identificação da bomba"));
    Gerador.wCampo(TC::tcInt, QStringLiteral("LA14"), QStringLiteral("nTanque"), 1, 3, 1, e.nTanque,
                   QStringLiteral("Número de identificação do tanque"));
    // The readings are meter counts, written with three decimals, not two as the money fields are.
    Gerador.wCampo(TC::tcDe3, QStringLiteral("LA15"), QStringLiteral("vEncIni"), 1, 15, 1, e.vEncIni,
                   QStringLiteral("Valor do Encerrante no início do abastecimento"));
    Gerador.wCampo(TC::tcDe3, QStringLiteral("LA16"), QStringLiteral("vEncFin"), 1, 15, 1, e.vEncFin,
                   QStringLiteral("Valor do Encerrante no final do abastecimento"));
    Gerador.wGrupo(QStringLiteral("/encerrante"));
}

// Writes one origComb group per origin of the fuel, each with its import indicator, state and
// share. The shares are passed on as they stand; their sum is not compared with 100 here.
void TNFeW::GerarDetProdCombencerranteorigComb(int i)
{
    TorigCombCollection &lista = NFe->Det[i].Prod.comb.origComb;
    for (int k = 0; k < lista.Count(); ++k) {
        const TorigCombCollectionItem &o = lista[k];
        Gerador.wGrupo(QStringLiteral("origComb"), QStringLiteral("LA18"));
        Gerador.wCampo(TC::tcStr, QStringLiteral("LA19"), QStringLiteral("indImport"), 1, 1, 1, indImportToStr(o.indImport),
                       QStringLiteral("indicador de importação"));
        // The state of origin is given by its numeric IBGE code, for example 35 for São Paulo, not
        // by the two letters used for UFCons.
        Gerador.wCampo(TC::tcInt, QStringLiteral("LA20"), QStringLiteral("cUFOrig"), 2, 2, 1, o.cUFOrig,
                       QStringLiteral("Código IBGE da UF"));
        Gerador.wCampo(TC::tcDe4, QStringLiteral("LA21"), QStringLiteral("pOrig"), 1, 7, 1, o.pOrig,
                       QStringLiteral("Percentual originário para a UF"));
        Gerador.wGrupo(QStringLiteral("/origComb"));
    }
    if (lista.Count() > 30)
        alertaMaximo(QStringLiteral("LA18"), QStringLiteral("origComb"), 30, QStringLiteral("Numero do item"));
}

// Writes the fuel's own ICMS and ST amounts for the older shape. There is no early return, so the
// group appears with zeros when only the interstate or consumption amounts brought
// GerarDetProdComb into that branch.
void TNFeW::GerarDetProdCombICMS(int i)
{
    const TICMSComb &c = NFe->Det[i].Prod.comb.ICMS;
    Gerador.wGrupo(QStringLiteral("ICMSComb"), QStringLiteral("L109"));
    Gerador.wCampo(TC::tcDe2, QStringLiteral("L110"), QStringLiteral("vBCICMS"), 1, 15, 1, c.vBCICMS, QStringLiteral("BC do ICMS"));
    Gerador.wCampo(TC::tcDe2, QStringLiteral("L111"), QStringLiteral("vICMS"), 1, 15, 1, c.vICMS, QStringLiteral("Valor do ICMS"));
    Gerador.wCampo(TC::tcDe2, QStringLiteral("L112"), QStringLiteral("vBCICMSST"), 1, 15, 1, c.vBCICMSST,
                   QStringLiteral("BC do ICMS ST retido"));
    Gerador.wCampo(TC::tcDe2, QStringLiteral("L113"), QStringLiteral("vICMSST"), 1, 15, 1, c.vICMSST,
                   QStringLiteral("Valor do ICMS Substituição Tributaria"));
    Gerador.wGrupo(QStringLiteral("/ICMSComb"));
}

// Writes the ST amounts due to the destination state. Either amount above zero opens the group and
// both are then written; with neither, the method returns without a trace in the XML.
void TNFeW::GerarDetProdCombICMSInter(int i)
{
    const TICMSInter &c = NFe->Det[i].Prod.comb.ICMSInter;
    if (!positivo(c.vBCICMSSTDest) && !positivo(c.vICMSSTDest))
        return;
    Gerador.wGrupo(QStringLiteral("ICMSInter"), QStringLiteral("L114"));
    Gerador.wCampo(TC::tcDe2, QStringLiteral("L115"), QStringLiteral("vBCICMSSTDest"), 1, 15, 1, c.vBCICMSSTDest,
                   QStringLiteral("BC do ICMS ST da UF de destino"));
    Gerador.wCampo(TC::tcDe2, QStringLiteral("L116"), QStringLiteral("vICMSSTDest"), 1, 15, 1, c.vICMSSTDest,
                   QStringLiteral("Valor do ICMS Substituição Tributaria da UF de Destino"));
    Gerador.wGrupo(QStringLiteral("/ICMSInter"));
}

// Writes the ST amounts due to the state of consumption, together with that state.
void TNFeW::GerarDetProdCombICMSCons(int i)
{
    const TICMSCons &c = NFe->Det[i].Prod.comb.ICMSCons;
    // Unlike ICMSInter, a filled state is reason enough to write the group, with both amounts at
    // zero. In the older shape this is the only place where the state of consumption is written,
    // so testing the amounts alone would lose it.
    if (!positivo(c.vBCICMSSTCons) && !positivo(c.vICMSSTCons) && c.UFcons.trimmed().isEmpty())
        return;
    Gerador.wGrupo(QStringLiteral("ICMSCons"), QStringLiteral("L117"));
    Gerador.wCampo(TC::tcDe2, QStringLiteral("L118"), QStringLiteral("vBCICMSSTCons"), 1, 15, 1, c.vBCICMSSTCons,
                   QStringLiteral("Valor do ICMS ST da UF de consumo"));
    Gerador.wCampo(TC::tcDe2, QStringLiteral("L119"), QStringLiteral("vICMSSTCons"), 1, 15, 1, c.vICMSSTCons,
                   QStringLiteral("Valor do ICMS Substituição Tributaria da UF de Consumo"));
    Gerador.wCampo(TC::tcStr, QStringLiteral("L120"), QStringLiteral("UFCons"), 2, 2, 1, c.UFcons,
                   QStringLiteral("Sigla da UF de consumo"));
    // Reached also when an amount opened the group and the state was left blank, so the check
    // covers a missing state as well as a wrong one.
    if (!dfe::ValidarUF(c.UFcons))
        Gerador.wAlerta(QStringLiteral("L120"), QStringLiteral("UFcons"), QStringLiteral("Sigla da UF de consumo"),
                        MsgInvalido);
    Gerador.wGrupo(QStringLiteral("/ICMSCons"));
}

} // namespace nfe
