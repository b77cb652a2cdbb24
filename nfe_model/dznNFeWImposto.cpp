// Taxes of an item in the NF-e writer: imposto, ICMS and the other tax groups, returned goods and
// item observations.
#include "nfe_model/dznNFeW.h"

#include "dfe_base/DAZuDFeUtil.h"
#include "nfe_model/dznNFeWAux.h"

namespace nfe {

using namespace escrita;
using dfe::TdznCSOSNIcms;
using dfe::TdznCSTIcms;

// Writes the imposto group of item i, and the order of the calls is the order of the groups in the
// output. An item goes down one of two roads, service (ISSQN) or goods (ICMS, IPI, II), while PIS,
// COFINS and their ST forms follow in both cases. Most of the called methods decide for themselves
// whether they have something to write and may leave no trace; ICMSUFDest has no such test, so it
// is made here.
void TNFeW::GerarDetImposto(int i)
{
    TImposto &imp = NFe->Det[i].Imposto;
    Gerador.wGrupo(QStringLiteral("imposto"), QStringLiteral("M01"));
    // Occurrence 0 marks the total as optional, whereas 1 in the same position marks a field as
    // required. The same convention holds for the wCampo calls further down.
    Gerador.wCampo(TC::tcDe2, QStringLiteral("M02"), QStringLiteral("vTotTrib"), 1, 15, 0, imp.vTotTrib,
                   QStringLiteral("Valor Aproximado Total de Tributos"));
    // An item counts as a service when cSitTrib is filled or, in layouts above 3.0, when it has a
    // cListServ. The 1e-9 keeps a floating-point 3.0 from passing as a later version: 3.0 fails
    // the test, 3.1 passes it.
    const bool servico = imp.ISSQN.cSitTrib != TdznISSQNcSitTrib::ISSQNcSitTribVazio ||
                         (NFe->infNFe.Versao > 3.0 + 1e-9 && !imp.ISSQN.cListServ.isEmpty());
    if (servico) {
        // A service item can carry IPI beside ISSQN only when versao(3.0) holds; otherwise the
        // service road writes ISSQN alone.
        if (versao(3.0))
            GerarDetImpostoIPI(i);
        GerarDetImpostoISSQN(i);
    } else {
        GerarDetImpostoICMS(i);
        GerarDetImpostoIPI(i);
        GerarDetImpostoII(i);
    }
    GerarDetImpostoPIS(i);
    GerarDetImpostoPISST(i);
    GerarDetImpostoCOFINS(i);
    GerarDetImpostoCOFINSST(i);
    // The share percentage acts as the switch for the whole ICMSUFDest group. Other values filled
    // in that structure have no effect while pICMSInterPart is not positive.
    if (positivo(imp.ICMSUFDest.pICMSInterPart))
        GerarDetImpostoICMSUFDest(i);
    Gerador.wGrupo(QStringLiteral("/imposto"));
}

namespace {
// Gives the ending of the inner group's name, which is not one to one with the CST: 40, 41 and 50
// share ICMS40, and both shared-operation codes use ICMSPart. A code not listed gives an empty
// string.
QString BuscaTag(TdznCSTIcms cst, bool v4)
{
    using C = TdznCSTIcms;
    switch (cst) {
    case C::cst00: return QStringLiteral("00");
    case C::cst10: return QStringLiteral("10");
    case C::cst20: return QStringLiteral("20");
    case C::cst30: return QStringLiteral("30");
    case C::cst40: case C::cst41: case C::cst50: return QStringLiteral("40");
    case C::cst51: return QStringLiteral("51");
    case C::cst60: return QStringLiteral("60");
    case C::cst70: return QStringLiteral("70");
    case C::cst80: return QStringLiteral("80");
    case C::cst81: return QStringLiteral("81");
    case C::cst90: return QStringLiteral("90");
    case C::cstPart10: case C::cstPart90: return QStringLiteral("Part");
    case C::cstRep41: return QStringLiteral("ST");
    // The only case that depends on the layout: cstRep60 goes into ICMSST with 4.0 and into ICMS60
    // otherwise. The switch in GerarDetImpostoICMS still writes the same run of fields for it
    // either way.
    case C::cstRep60: return v4 ? QStringLiteral("ST") : QStringLiteral("60");
    case C::cst02: return QStringLiteral("02");
    case C::cst15: return QStringLiteral("15");
    case C::cst53: return QStringLiteral("53");
    case C::cst61: return QStringLiteral("61");
    default: return QString();
    }
}
} // namespace

// Writes the ICMS group with exactly one inner group, chosen by CST or by CSOSN. The lambdas at
// the top are runs of fields shared by several codes; they write nothing until a case calls them.
// NF-e groups are XML sequences, so the order of the calls within a case is part of the format and
// must not be rearranged.
void TNFeW::GerarDetImpostoICMS(int i)
{
    TNFe &N = *NFe;
    const TICMS &I = N.Det[i].Imposto.ICMS;
    const bool v4 = versao(4.0);
    const bool v31 = versao(3.1);
    // Shortens the field calls: ids and tags come in as char literals and are read as Latin-1, so
    // they must stay plain ASCII. Descriptions contain accented letters and therefore come in as
    // QString.
    const auto c = [this](TC t, const char *id, const char *tag, int mn, int mx, int oc, const dfe::Valor &v,
                          const QString &desc) {
        Gerador.wCampo(t, QLatin1String(id), QLatin1String(tag), qint16(mn), qint16(mx), qint16(oc), v, desc);
    };
    // p and F belong together: p is the maximum size passed wherever a rate is written with format
    // F. Changing one without the other would let size and number of decimals disagree.
    const int p = P();
    const TC F = FormatoValor4ou2;
    // With the option on, S is 1 and has two effects: runRET opens its run even when all values
    // are zero, and vICMSSubstituto turns from optional into required. In the cstRep41 and
    // cstRep60 groups pST becomes required too.
    const int S = ocorrenciaForcada(Opcoes.ForcarGerarTagRejeicao938) ? 1 : 0;
    // Needs both conditions, a final consumer and the option. It does not change the occurrence of
    // a field; it only lets runEFET write its four fields when they are all zero.
    const int ocEfet =
        (N.Ide.indFinal == TdznConsumidorFinal::cfConsumidorFinal && ocorrenciaForcada(Opcoes.ForcarGerarTagRejeicao906))
            ? 1
            : 0;

    // Runs of rows shared by the groups.
    const auto modBC = [&] {
        c(TC::tcStr, "N13", "modBC", 1, 1, 1, modBCToStr(I.modBC), QStringLiteral("Modalidade de determinação da BC do ICMS"));
    };
    const auto vBC = [&] { c(TC::tcDe2, "N15", "vBC", 1, 15, 1, I.vBC, QStringLiteral("Valor da BC do ICMS")); };
    const auto pICMS = [&] { c(F, "N16", "pICMS", 1, p, 1, I.pICMS, QStringLiteral("Alíquota do imposto")); };
    const auto vICMS = [&] { c(TC::tcDe2, "N17", "vICMS", 1, 15, 1, I.vICMS, QStringLiteral("Valor do ICMS")); };
    // Type, size and occurrence are left to the caller because the codes differ: CST 20, 51 and 70
    // require the reduction, CST 90 and CSOSN 900 take it as optional, and cstPart10 uses a fixed
    // two-decimal form of size 5.
    const auto pRedBC = [&](TC t, int mx, int oc) {
        c(t, "N14", "pRedBC", 1, mx, oc, I.pRedBC, QStringLiteral("Percentual da Redução de BC"));
    };
    // Writes the FCP of the item's own operation, only with layout 4.0. One positive value of the
    // three is enough to write the run; with oc 1 the others then appear as zeros. The ids are
    // parameters because CST 70 numbers these fields differently from the other codes.
    const auto runFCP = [&](const char *id1, const char *id2, const char *id3, int oc, bool comBase) {
        if (!(v4 && (positivo(I.vBCFCP) || positivo(I.pFCP) || positivo(I.vFCP))))
            return;
        if (comBase)
            c(TC::tcDe2, id1, "vBCFCP", 1, 15, oc, I.vBCFCP, QStringLiteral("Valor da Base de Cálculo do FCP"));
        c(F, id2, "pFCP", 1, p, oc, I.pFCP,
          QStringLiteral("Percentual do ICMS relativo ao Fundo de Combate à Pobreza (FCP)"));
        c(TC::tcDe2, id3, "vFCP", 1, 15, oc, I.vFCP,
          QStringLiteral("Valor do ICMS relativo ao Fundo de Combate à Pobreza (FCP)"));
    };
    // Has no test of its own. Codes that imply tax substitution call it unconditionally, while CST
    // 90, cstPart90 and CSOSN 900 first check that there is a base or a value.
    const auto runST = [&](bool pMVA2) {
        c(TC::tcStr, "N18", "modBCST", 1, 1, 1, modBCSTToStr(I.modBCST),
          QStringLiteral("Modalidade de determinação da BC do ICMS ST"));
        // pMVA2 selects the fixed two-decimal form of size 5 for the margin, which CST 90 and
        // cstPart90 ask for. The other callers let it follow the general rate format.
        if (pMVA2)
            c(TC::tcDe2, "N19", "pMVAST", 1, 5, 0, I.pMVAST,
              QStringLiteral("Percentual da margem de valor Adicionado do ICMS ST"));
        else
            c(F, "N19", "pMVAST", 1, p, 0, I.pMVAST, QStringLiteral("Percentual da margem de valor Adicionado do ICMS ST"));
        c(F, "N20", "pRedBCST", 1, p, 0, I.pRedBCST, QStringLiteral("Percentual da Redução de BC do ICMS ST"));
        c(TC::tcDe2, "N21", "vBCST", 1, 15, 1, I.vBCST, QStringLiteral("Valor da BC do ICMS ST"));
        c(F, "N22", "pICMSST", 1, p, 1, I.pICMSST, QStringLiteral("Alíquota do imposto do ICMS ST"));
        c(TC::tcDe2, "N23", "vICMSST", 1, 15, 1, I.vICMSST, QStringLiteral("Valor do ICMS Substituição Tributaria"));
    };
    // Kept apart from runST because it has its own test for layout and values. Callers can
    // therefore call it without a condition, even where runST itself was skipped.
    const auto runFCPST = [&](int oc) {
        if (!(v4 && (positivo(I.vBCFCPST) || positivo(I.pFCPST) || positivo(I.vFCPST))))
            return;
        c(TC::tcDe2, "N23a", "vBCFCPST", 1, 15, oc, I.vBCFCPST,
          QStringLiteral("Valor da Base de Cálculo do FCP por Substituição Tributária"));
        c(F, "N23b", "pFCPST", 1, p, oc, I.pFCPST, QStringLiteral("Percentual do FCP retido por Substituição Tributária"));
        c(TC::tcDe2, "N23d", "vFCPST", 1, 15, oc, I.vFCPST,
          QStringLiteral("Valor do FCP retido por Substituição Tributária"));
    };
    // gate carries the caller's version test, since the codes do not agree on it: CST 70 starts at
    // 3.0, while 20, 30 and 90 start at 3.1. Beyond the gate the exempted value must be positive;
    // a reason given without a value is not written.
    const auto runDESON = [&](bool gate, const char *id1, const char *id2, const char *id3) {
        if (!(gate && positivo(I.vICMSDeson)))
            return;
        c(TC::tcDe2, id1, "vICMSDeson", 1, 15, 1, I.vICMSDeson, QStringLiteral("Valor do ICMS Desoneração"));
        c(TC::tcStr, id2, "motDesICMS", 1, 2, 1, motDesICMSToStr(I.motDesICMS),
          QStringLiteral("Motivo da desoneração do ICMS"));
        if (v4)
            c(TC::tcStr, id3, "indDeduzDeson", 1, 1, 0, dfe::TIndicadorExToStr(I.indDeduzDeson), QString());
    };
    // Exemption of the substituted tax, separate from runDESON: an item may carry either, both or
    // neither. CST 10, 70 and 90 use it, and it needs layout 4.0.
    const auto runSTDESON = [&] {
        if (!(v4 && positivo(I.vICMSSTDeson)))
            return;
        c(TC::tcDe2, "N33a", "vICMSSTDeson", 1, 15, 1, I.vICMSSTDeson, QStringLiteral("Valor do ICMS- ST desonerado"));
        c(TC::tcStr, "N33b", "motDesICMSST", 1, 2, 1, motDesICMSToStr(I.motDesICMSST),
          QStringLiteral("Motivo da desoneração do ICMS- ST"));
    };
    // Only for the two shared-operation codes. Either value is enough to write both fields, and
    // both are required. The percentage comes before the state although its id, N25, is the higher
    // one.
    const auto runPARTOP = [&] {
        if (I.UFST.isEmpty() && I.pBCOp.isZero())
            return;
        c(F, "N25", "pBCOp", 1, p, 1, I.pBCOp, QStringLiteral("Percentual da BC operação própria"));
        c(TC::tcStr, "N24", "UFST", 2, 2, 1, I.UFST, QStringLiteral("UF para qual é devido o ICMS ST"));
    };
    // Tax withheld in an earlier operation, used by CST 60 and CSOSN 500. The caller supplies the
    // id of pST because the two groups number it differently, N26a and N26.1.
    const auto runRET = [&](const char *idPST) {
        // pST and vICMSSubstituto count in this test in all layouts, although they are written
        // only with 4.0. In an older layout a positive pST alone therefore still produces vBCSTRet
        // and vICMSSTRet, both with zero.
        if (!(positivo(I.vBCSTRet) || positivo(I.pST) || positivo(I.vICMSSubstituto) || positivo(I.vICMSSTRet) || S == 1))
            return;
        c(TC::tcDe2, "N26", "vBCSTRet", 1, 15, 1, I.vBCSTRet, QStringLiteral("Valor da BC do ICMS ST Retido"));
        if (v4) {
            c(F, idPST, "pST", 1, p, 1, I.pST, QStringLiteral("Alíquota suportada pelo Consumidor Final"));
            c(TC::tcDe2, "N26b", "vICMSSubstituto", 1, 15, S, I.vICMSSubstituto, QStringLiteral("Valor do ICMS Substituto"));
        }
        c(TC::tcDe2, "N27", "vICMSSTRet", 1, 15, 1, I.vICMSSTRet,
          QStringLiteral("Valor do ICMS Substituição Tributaria Retido"));
    };
    // Does not check the layout; both callers place it under v4. A new caller has to do the same
    // if the fields must stay out of older layouts.
    const auto runFCPSTRET = [&](const char *id1) {
        if (!(positivo(I.vBCFCPSTRet) || positivo(I.pFCPSTRet) || positivo(I.vFCPSTRet)))
            return;
        c(TC::tcDe2, id1, "vBCFCPSTRet", 1, 15, 1, I.vBCFCPSTRet,
          QStringLiteral("Valor da Base de Cálculo do FCP por Substituição Tributária"));
        c(F, "N27b", "pFCPSTRet", 1, p, 1, I.pFCPSTRet,
          QStringLiteral("Percentual do FCP retido anteriormente por Substituição Tributária"));
        c(TC::tcDe2, "N27d", "vFCPSTRet", 1, 15, 1, I.vFCPSTRet,
          QStringLiteral("Valor do FCP retido por Substituição Tributária"));
    };
    // Effective base, rate and value of the operation. The layout is not checked here: CST 60 and
    // CSOSN 500 call it under v4, the cstRep codes call it directly. Once one value is positive,
    // or ocEfet is 1, all four fields are written.
    const auto runEFET = [&] {
        if (!(positivo(I.pRedBCEfet) || positivo(I.vBCEfet) || positivo(I.pICMSEfet) || positivo(I.vICMSEfet) ||
              ocEfet == 1))
            return;
        c(F, "N34", "pRedBCEfet", 1, p, 1, I.pRedBCEfet, QStringLiteral("Percentual de redução da base de cálculo efetiva"));
        c(TC::tcDe2, "N35", "vBCEfet", 1, 15, 1, I.vBCEfet, QStringLiteral("Valor da base de cálculo efetiva"));
        c(F, "N36", "pICMSEfet", 1, p, 1, I.pICMSEfet, QStringLiteral("Alíquota do ICMS efetiva"));
        c(TC::tcDe2, "N37", "vICMSEfet", 1, 15, 1, I.vICMSEfet, QStringLiteral("Valor do ICMS efetivo"));
    };
    // No test here either: CSOSN 101 and 201 write the credit even when it is zero, and CSOSN 900
    // checks pCredSN before calling.
    const auto runSNCRED = [&] {
        c(F, "N29", "pCredSN", 1, p, 1, I.pCredSN,
          QStringLiteral("Alíquota aplicável de cálculo do crédito (Simples Nacional)."));
        c(TC::tcDe2, "N30", "vCredICMSSN", 1, 15, 1, I.vCredICMSSN,
          QStringLiteral("Valor crédito do ICMS que pode ser aproveitado nos termos do art. 23 da LC 123 (Simples "
                         "Nacional)"));
    };

    Gerador.wGrupo(QStringLiteral("ICMS"), QStringLiteral("N01"));

    using C = TdznCSTIcms;
    // These four codes tax by quantity and have no CSOSN counterpart in this method, so they go by
    // CST whatever the issuer's tax regime. For example, an issuer that would otherwise use CSOSN
    // still gets an ICMS61 group for an item with CST 61.
    const bool monofasico = I.CST == C::cst02 || I.CST == C::cst15 || I.CST == C::cst53 || I.CST == C::cst61;
    // Outside those four codes the issuer's CRT decides: normal regime and excess revenue use CST,
    // and the remaining values use CSOSN. Only the chosen one of I.CST and I.CSOSN is then read;
    // the other is ignored even if filled.
    const bool porCST = monofasico || N.Emit.CRT == TdznCRT::crtSimplesExcessoReceita ||
                        N.Emit.CRT == TdznCRT::crtRegimeNormal;

    if (porCST) {
        // Computed once and used again in the closing tag, so that both names match. CST 41, for
        // instance, opens and closes ICMS40, while the CST field inside is still taken from I.CST.
        const QString sufixo = BuscaTag(I.CST, v4);
        const QString pos = dfe::CSTICMSToStrTagPos(I.CST);
        Gerador.wGrupo(QStringLiteral("ICMS") + sufixo, QStringLiteral("N") + pos);
        c(TC::tcStr, "N11", "orig", 1, 1, 1, dfe::OrigToStr(I.orig), QStringLiteral("Origem da mercadoria"));
        c(TC::tcStr, "N12", "CST", 2, 2, 1, dfe::CSTICMSToStr(I.CST), QStringLiteral("Código da situação tributária "));
        // orig and CST are already written at this point, so a code that ends in the default
        // branch still gets an inner group with these two fields.
        switch (I.CST) {
        case C::cst00:
            modBC();
            vBC();
            pICMS();
            vICMS();
            // Does not go through runFCP: this group has no vBCFCP field, and a positive FCP base
            // alone must not open the pair.
            if (v4 && (positivo(I.pFCP) || positivo(I.vFCP))) {
                c(F, "N17b", "pFCP", 1, p, 1, I.pFCP,
                  QStringLiteral("Percentual do ICMS relativo ao Fundo de Combate à Pobreza (FCP)"));
                c(TC::tcDe2, "N17c", "vFCP", 1, 15, 1, I.vFCP,
                  QStringLiteral("Valor do ICMS relativo ao Fundo de Combate à Pobreza (FCP)"));
            }
            break;
        // The plain and the shared-operation form have their taxes in common and differ at the
        // edges. Only CST 10 takes FCP and the ST exemption; only cstPart10 takes the base
        // reduction and the pBCOp and UFST pair.
        case C::cst10:
        case C::cstPart10:
            modBC();
            vBC();
            // Here the reduction follows vBC, while CST 20, 51 and 70 write it before vBC. The
            // position belongs to each group's layout, so these sequences cannot be merged into
            // one shared run.
            if (I.CST == C::cstPart10)
                pRedBC(TC::tcDe2, 5, 0);
            pICMS();
            vICMS();
            if (I.CST == C::cst10)
                runFCP("N17a", "N17b", "N17c", 1, true);
            runST(false);
            runFCPST(1);
            if (I.CST == C::cstPart10)
                runPARTOP();
            if (I.CST == C::cst10)
                runSTDESON();
            break;
        case C::cst20:
            modBC();
            pRedBC(F, p, 1);
            vBC();
            pICMS();
            vICMS();
            runFCP("N17a", "N17b", "N17c", 1, true);
            runDESON(v31, "N27a", "N28", "N28b");
            break;
        // The operation itself carries no ICMS, only substitution. The run of own base, rate and
        // value is therefore absent, and the exemption follows directly after the ST fields.
        case C::cst30:
            runST(false);
            runFCPST(1);
            runDESON(v31, "N27a", "N28", "N28b");
            break;
        case C::cst40:
        case C::cst41:
        case C::cst50:
            // Before 3.1 the exempted amount travels in the ordinary vICMS field, and the reason
            // is written only if that amount is positive. From 3.1 on it has its own field,
            // vICMSDeson, which reads a different member of the structure.
            if (!v31) {
                c(TC::tcDe2, "N17", "vICMS", 1, 15, 0, I.vICMS, QStringLiteral("Valor do ICMS"));
                if (positivo(I.vICMS))
                    c(TC::tcStr, "N28", "motDesICMS", 1, 1, 0, motDesICMSToStr(I.motDesICMS),
                      QStringLiteral("Motivo da desoneração do ICMS"));
            } else {
                // The gate is true because the branch has already tested the layout. The ids
                // differ from those of the other codes, but the tags are the same.
                runDESON(true, "N13a", "N13b", "N13c");
            }
            break;
        case C::cst51:
            // With deferral the way of determining the base may be left out, so the neutral value
            // suppresses the tag. The other codes that call modBC do not make this check.
            if (I.modBC != TdznDeterminacaoBaseIcms::dbiNenhum)
                modBC();
            pRedBC(F, p, 1);
            c(TC::tcStr, "N14a", "cBenefRBC", 8, 10, 0, I.cBenefRBC,
              QStringLiteral("Código de Benefício Fiscal na UF aplicado ao item quando houver RBC."));
            vBC();
            pICMS();
            // Three amounts appear here: the tax of the operation, the deferred part and, through
            // vICMS, the part due. With a tax of 100 and 40 deferred, the model should already
            // hold 60 in vICMS; the writer copies the three and neither computes nor compares
            // them.
            c(TC::tcDe2, "N16a", "vICMSOp", 1, 15, 1, I.vICMSOp, QStringLiteral("Valor do ICMS"));
            c(F, "N16b", "pDif", 1, p, 1, I.pDif, QStringLiteral("Percentual do diferimento"));
            c(TC::tcDe2, "N16c", "vICMSDif", 1, 15, 1, I.vICMSDif, QStringLiteral("Valor do ICMS"));
            vICMS();
            runFCP("N17a", "N17b", "N17c", 1, true);
            // Deferral of the FCP is tested apart from runFCP, so it can be written without the
            // FCP run, or the run without it. Here vFCPEfet alone is optional.
            if (v4 && (positivo(I.pFCPDif) || positivo(I.vFCPDif) || positivo(I.vFCPEfet))) {
                c(F, "N17d", "pFCPDif", 1, p, 1, I.pFCPDif,
                  QStringLiteral("Percentual do diferimento do ICMS relativo ao Fundo de Combate à Pobreza (FCP)"));
                c(TC::tcDe2, "N17e", "vFCPDif", 1, 15, 1, I.vFCPDif,
                  QStringLiteral("Valor do ICMS relativo ao Fundo de Combate à Pobreza (FCP) diferido"));
                c(TC::tcDe2, "N17f", "vFCPEfet", 1, 15, 0, I.vFCPEfet,
                  QStringLiteral("Valor efetivo do ICMS relativo ao Fundo de Combate à Pobreza (FCP)"));
            }
            break;
        case C::cst60:
            // Layouts from before 2.0 carry the withheld tax in the ordinary ST fields and read
            // vBCST and vICMSST. The later ones read vBCSTRet and vICMSSTRet, so the model must
            // have the members filled that fit its version.
            if (versao(2.0)) {
                runRET("N26a");
                if (v4) {
                    runFCPSTRET("N23a");
                    runEFET();
                }
            } else {
                c(TC::tcDe2, "N21", "vBCST", 1, 15, 1, I.vBCST, QStringLiteral("Valor da BC do ICMS ST"));
                c(TC::tcDe2, "N23", "vICMSST", 1, 15, 1, I.vICMSST,
                  QStringLiteral("Valor do ICMS Substituição Tributaria"));
            }
            break;
        // Combines the base reduction of CST 20 with the substitution of CST 10, including both
        // kinds of exemption. The exemption of the own tax comes before that of the ST.
        case C::cst70:
            modBC();
            pRedBC(F, p, 1);
            vBC();
            pICMS();
            vICMS();
            runFCP("N23a", "N23b", "N23d", 1, true);
            runST(false);
            runFCPST(1);
            runDESON(versao(3.0), "N27a", "N28", "N28b");
            runSTDESON();
            break;
        case C::cst90:
        case C::cstPart90:
            // CST 90 covers mixed cases, so the own tax and the substitution are each written only
            // if present. Base or value decides; a rate alone, such as pICMS 18 with both at zero,
            // does not bring in the run.
            if (positivo(I.vBC) || positivo(I.vICMS)) {
                modBC();
                vBC();
                pRedBC(F, p, 0);
                pICMS();
                vICMS();
            }
            // Unlike the other codes, FCP is optional field by field here: occurrence 0 goes along
            // with the run, as it does for runFCPST below.
            if (I.CST == C::cst90)
                runFCP("N17a", "N17b", "N17c", 0, true);
            if (positivo(I.vBCST) || positivo(I.vICMSST))
                runST(true);
            runFCPST(0);
            if (I.CST == C::cst90)
                runDESON(v31, "N27a", "N28", "N28b");
            if (I.CST == C::cstPart90)
                runPARTOP();
            if (I.CST == C::cst90)
                runSTDESON();
            break;
        // Passes on tax withheld earlier to the state of destination. The base and value fields
        // for both states are written without a test, zeros included, in contrast to runRET, which
        // can drop its whole run.
        case C::cstRep41:
        case C::cstRep60: {
            c(TC::tcDe2, "N26", "vBCSTRet", 1, 15, 1, I.vBCSTRet, QStringLiteral("BC do ICMS ST retido"));
            if (v4) {
                c(F, "N26a", "pST", 1, p, S, I.pST, QStringLiteral("Alíquota suportada pelo Consumidor Final"));
                c(TC::tcDe2, "N26b", "vICMSSubstituto", 1, 15, S, I.vICMSSubstituto,
                  QStringLiteral("Valor do ICMS Substituto"));
            }
            c(TC::tcDe2, "N27", "vICMSSTRet", 1, 15, 1, I.vICMSSTRet,
              QStringLiteral("Valor do ICMS Substituição Tributaria Retido"));
            // Resembles runFCPSTRET but is kept separate: the fields are optional here, the last
            // id is N27c instead of N27d, and there is no check of the layout.
            if (positivo(I.vBCFCPSTRet) || positivo(I.pFCPSTRet) || positivo(I.vFCPSTRet)) {
                c(TC::tcDe2, "N27a", "vBCFCPSTRet", 1, 15, 0, I.vBCFCPSTRet,
                  QStringLiteral("Valor da Base de Cálculo do FCP"));
                c(F, "N27b", "pFCPSTRet", 1, p, 0, I.pFCPSTRet,
                  QStringLiteral("Percentual do ICMS relativo ao Fundo de Combate à Pobreza (FCP)"));
                c(TC::tcDe2, "N27c", "vFCPSTRet", 1, 15, 0, I.vFCPSTRet,
                  QStringLiteral("Valor do ICMS relativo ao Fundo de Combate à Pobreza (FCP)"));
            }
            c(TC::tcDe2, "N31", "vBCSTDest", 1, 15, 1, I.vBCSTDest, QStringLiteral("BC do ICMS ST da UF de destino"));
            c(TC::tcDe2, "N32", "vICMSSTDest", 1, 15, 1, I.vICMSSTDest, QStringLiteral("BC do ICMS ST da UF de destino"));
            runEFET();
            break;
        }
        // Single-phase taxation: the base is a quantity and the rate an amount per unit, which is
        // why both use the four-decimal type instead of a percentage format. CST 15 starts with
        // the same three fields and adds the withheld part.
        case C::cst02:
        case C::cst15:
            c(TC::tcDe4, "N15", "qBCMono", 1, 15, 1, I.qBCMono, QStringLiteral("Quantidade tributada"));
            c(TC::tcDe4, "N15", "adRemICMS", 1, 5, 1, I.adRemICMS, QStringLiteral("Alíquota ad rem do imposto"));
            c(TC::tcDe2, "N17", "vICMSMono", 1, 15, 1, I.vICMSMono, QStringLiteral("Valor do ICMS próprio"));
            if (I.CST == C::cst15) {
                c(TC::tcDe4, "N15", "qBCMonoReten", 1, 15, 1, I.qBCMonoReten,
                  QStringLiteral("Quantidade tributada sujeita a retenção"));
                c(TC::tcDe4, "N15", "adRemICMSReten", 1, 5, 1, I.adRemICMSReten,
                  QStringLiteral("Alíquota ad rem do imposto com retenção "));
                c(TC::tcDe2, "N17", "vICMSMonoReten", 1, 15, 1, I.vICMSMonoReten,
                  QStringLiteral("Valor do ICMS com retenção"));
                // Percentage and reason form a pair, both required once there is a reduction. At
                // zero both stay out, so a reason without a percentage is not written.
                if (!I.pRedAdRem.isZero()) {
                    c(TC::tcDe2, "N17", "pRedAdRem", 1, 5, 1, I.pRedAdRem,
                      QStringLiteral("Percentual de redução do valor da alíquota adrem do ICMS"));
                    c(TC::tcStr, "N33b", "motRedAdRem", 1, 1, 1, motRedAdRemToStr(I.motRedAdRem),
                      QStringLiteral("Motivo da redução do adrem"));
                }
            }
            break;
        // Only the tag qBCMono is required; the rate, the operation's tax, the deferral and the
        // tax due are optional. The deferral percentage has a fixed four-decimal type here, while
        // CST 51 writes it in the general rate format.
        case C::cst53:
            c(TC::tcDe4, "N15", "qBCMono", 1, 15, 1, I.qBCMono, QStringLiteral("Quantidade tributada"));
            c(TC::tcDe4, "N15", "adRemICMS", 1, 5, 0, I.adRemICMS, QStringLiteral("Alíquota ad rem do imposto"));
            c(TC::tcDe2, "N17", "vICMSMonoOp", 1, 15, 0, I.vICMSMonoOp, QStringLiteral("Valor do ICMS da operação"));
            c(TC::tcDe4, "N17", "pDif", 1, 15, 0, I.pDif, QStringLiteral("Percentual do diferimento"));
            c(TC::tcDe2, "N17", "vICMSMonoDif", 1, 15, 0, I.vICMSMonoDif, QStringLiteral("Valor do ICMS diferido"));
            c(TC::tcDe2, "N17", "vICMSMono", 1, 15, 0, I.vICMSMono, QStringLiteral("Valor do ICMS próprio"));
            break;
        case C::cst61:
            c(TC::tcDe4, "N15", "qBCMonoRet", 1, 15, 1, I.qBCMonoRet,
              QStringLiteral("Quantidade tributada retida anteriormente"));
            c(TC::tcDe4, "N15", "adRemICMSRet", 1, 5, 1, I.adRemICMSRet,
              QStringLiteral("Alíquota ad rem do imposto retido anteriormente"));
            c(TC::tcDe2, "N17", "vICMSMonoRet", 1, 15, 1, I.vICMSMonoRet,
              QStringLiteral("Valor do ICMS retido anteriormente"));
            break;
        default: // 80, 81 and the codes without a group of their own
            break;
        }
        Gerador.wGrupo(QStringLiteral("/ICMS") + sufixo);
    } else {
        using S_ = TdznCSOSNIcms;
        // As on the CST road, the suffix names both the opening and the closing tag and several
        // codes may share a group; the id comes from a separate table.
        const QString sufixo = dfe::CSOSNToStrTagPos(I.CSOSN);
        const QString id = dfe::CSOSNToStrID(I.CSOSN);
        Gerador.wGrupo(QStringLiteral("ICMSSN") + sufixo, QStringLiteral("N") + id);
        // For these codes the origin is passed with occurrence 0, for the rest with 1. CSOSN 101,
        // for example, requires it, while 102 does not.
        const bool origOpcional = I.CSOSN == S_::csosn102 || I.CSOSN == S_::csosn103 || I.CSOSN == S_::csosn300 ||
                                  I.CSOSN == S_::csosn400 || I.CSOSN == S_::csosn900;
        c(TC::tcStr, "N11", "orig", 1, 1, origOpcional ? 0 : 1, dfe::OrigToStr(I.orig), QStringLiteral("Origem da mercadoria"));
        c(TC::tcStr, "N12a", "CSOSN", 3, 3, 1, dfe::CSOSNIcmsToStr(I.CSOSN),
          QStringLiteral("Código de Situação da Operação – Simples Nacional"));
        // CSOSN 102, 103, 300 and 400 have no case of their own and end in default, because their
        // group consists of nothing but orig and CSOSN.
        switch (I.CSOSN) {
        case S_::csosn101:
            runSNCRED();
            break;
        case S_::csosn201:
            runST(false);
            runFCPST(1);
            runSNCRED();
            break;
        case S_::csosn202:
        case S_::csosn203:
            runST(false);
            runFCPST(1);
            break;
        // The retained-tax run is called without a version check, unlike CST 60, which has an
        // alternative for old layouts. Only the FCP and effective-value runs depend on 4.0.
        case S_::csosn500:
            runRET("N26.1");
            if (v4) {
                runFCPSTRET("N27a");
                runEFET();
            }
            break;
        // Counterpart of CST 90 with the same tests on base and value. It differs in that there is
        // no FCP on the own operation, the margin uses the general rate format, and the Simples
        // credit comes last.
        case S_::csosn900:
            if (positivo(I.vBC) || positivo(I.vICMS)) {
                modBC();
                vBC();
                pRedBC(F, p, 0);
                pICMS();
                vICMS();
            }
            if (positivo(I.vBCST) || positivo(I.vICMSST))
                runST(false);
            runFCPST(1);
            if (positivo(I.pCredSN))
                runSNCRED();
            break;
        default:
            break;
        }
        Gerador.wGrupo(QStringLiteral("/ICMSSN") + sufixo);
    }
    Gerador.wGrupo(QStringLiteral("/ICMS"));
}

// ---- IPI, II ----------------------------------------------------------------------------------

void TNFeW::GerarDetImpostoIPI(int i)
{
    if (NFe->Ide.modelo != 55)
        return;
    TIPI &ipi = NFe->Det[i].Imposto.IPI;
    // These four codes go into IPITrib with values; the remaining ones go into IPINT, which holds
    // nothing but the CST.
    const bool tributado = ipi.CST == TdznCstIpi::ipi00 || ipi.CST == TdznCstIpi::ipi49 ||
                           ipi.CST == TdznCstIpi::ipi50 || ipi.CST == TdznCstIpi::ipi99;
    if (!tributado && !Opcoes.GerarTagIPIparaNaoTributado)
        return;
    // ipi00 with no framing code and all amounts at zero is treated as an untouched structure, not
    // as a taxed item. This check must stay ahead of the default for cEnq below, since an already
    // filled cEnq would make it fail.
    if (ipi.cEnq.isEmpty() && ipi.CST == TdznCstIpi::ipi00 && ipi.vBC.isZero() && ipi.qUnid.isZero() &&
        ipi.vUnid.isZero() && ipi.pIPI.isZero() && ipi.vIPI.isZero())
        return;
    Gerador.wGrupo(QStringLiteral("IPI"), QStringLiteral("O01"));
    if (!versao(4.0))
        Gerador.wCampo(TC::tcStr, QStringLiteral("O02"), QStringLiteral("clEnq"), 1, 5, 0, ipi.clEnq,
                       QStringLiteral("Classe de enquadramento do IPI para Cigarros e Bebidas"));
    Gerador.wCampo(TC::tcStr, QStringLiteral("O03"), QStringLiteral("CNPJProd"), 14, 14, 0, ipi.CNPJProd,
                   QStringLiteral("CNPJ do produtor da mercadoria, quando diferente do emitente"));
    Gerador.wCampo(TC::tcStr, QStringLiteral("O04"), QStringLiteral("cSelo"), 1, 60, 0, ipi.cSelo,
                   QStringLiteral("Código do selo"));
    Gerador.wCampo(TC::tcInt, QStringLiteral("O05"), QStringLiteral("qSelo"), 1, 12, 0, ipi.qSelo,
                   QStringLiteral("Quantidade de selo de controle"));
    // The default goes into the model, not just into the output: ipi is a non-const reference, so
    // the item keeps 999 after writing. Code that reads cEnq later sees it filled.
    if (ipi.cEnq.isEmpty())
        ipi.cEnq = QStringLiteral("999");
    Gerador.wCampo(TC::tcStr, QStringLiteral("O06"), QStringLiteral("cEnq"), 3, 3, 1, ipi.cEnq,
                   QStringLiteral("Código de Enquadramento Legal do IPI"));
    const auto cst = [&] {
        Gerador.wCampo(TC::tcStr, QStringLiteral("O09"), QStringLiteral("CST"), 2, 2, 1, CSTIPIToStr(ipi.CST),
                       QStringLiteral("Código da situação tributária "));
    };
    if (!tributado) {
        Gerador.wGrupo(QStringLiteral("IPINT"), QStringLiteral("O08"));
        cst();
        Gerador.wGrupo(QStringLiteral("/IPINT"));
    } else {
        // Each sum asks in one step whether either value is set, which relies on the values not
        // being negative. With pIPI 0 and vBC 100 the sum is 100 and porValor is true.
        const bool porValor = positivo(ipi.pIPI + ipi.vBC);
        const bool porUnidade = positivo(ipi.vUnid + ipi.qUnid);
        // Using both forms raises an alert but does not stop the writing. porUnidade then decides:
        // with vBC 100, pIPI 5 and qUnid 2, the quantity form is written and vBC and pIPI are
        // dropped.
        if (porValor && porUnidade)
            Gerador.wAlerta(QStringLiteral("O07"), QStringLiteral("IPITrib"), QStringLiteral("IPI Tributável"),
                            QStringLiteral("As TAG <vBC> e <pIPI> não podem ser informadas em conjunto com as TAG "
                                           "<qUnid> e <vUnid>"));
        Gerador.wGrupo(QStringLiteral("IPITrib"), QStringLiteral("O07"));
        cst();
        // With nothing filled in, this branch is taken as well, so a taxed code without amounts
        // yields vBC and pIPI with zero.
        if (!porUnidade) {
            Gerador.wCampo(TC::tcDe2, QStringLiteral("O10"), QStringLiteral("vBC"), 1, 15, 1, ipi.vBC,
                           QStringLiteral("Valor da BC do ICMS"));
            Gerador.wCampo(FormatoValor4ou2, QStringLiteral("O13"), QStringLiteral("pIPI"), 1, P(), 1, ipi.pIPI,
                           QStringLiteral("Alíquota do IPI"));
        } else {
            Gerador.wCampo(TC::tcDe4, QStringLiteral("O11"), QStringLiteral("qUnid"), 1, 16, 1, ipi.qUnid,
                           QStringLiteral("Quantidade total na unidade padrão para tributação (somente para os "
                                          "produtos tributados por unidade)"));
            Gerador.wCampo(TC::tcDe4, QStringLiteral("O12"), QStringLiteral("vUnid"), 1, 15, 1, ipi.vUnid,
                           QStringLiteral("Valor por Unidade Tributável"));
        }
        Gerador.wCampo(TC::tcDe2, QStringLiteral("O14"), QStringLiteral("vIPI"), 1, 15, 1, ipi.vIPI,
                       QStringLiteral("Valor do Imposto sobre Produtos Industrializados"));
        Gerador.wGrupo(QStringLiteral("/IPITrib"));
    }
    Gerador.wGrupo(QStringLiteral("/IPI"));
}

// Import tax. Beyond the four amounts, a CFOP starting with 3, the range for entries from abroad,
// is enough to write the group. An item with CFOP 3102 and no amounts gets all four fields as
// zeros.
void TNFeW::GerarDetImpostoII(int i)
{
    const TDetCollectionItem &d = NFe->Det[i];
    const TII &ii = d.Imposto.II;
    if (!(positivo(ii.vBc) || positivo(ii.vDespAdu) || positivo(ii.vII) || positivo(ii.vIOF) ||
          d.Prod.CFOP.startsWith(QLatin1Char('3'))))
        return;
    Gerador.wGrupo(QStringLiteral("II"), QStringLiteral("P01"));
    Gerador.wCampo(TC::tcDe2, QStringLiteral("P02"), QStringLiteral("vBC"), 1, 15, 1, ii.vBc, QStringLiteral("Valor da BC do ICMS"));
    Gerador.wCampo(TC::tcDe2, QStringLiteral("P03"), QStringLiteral("vDespAdu"), 1, 15, 1, ii.vDespAdu,
                   QStringLiteral("Valor das despesas aduaneiras"));
    Gerador.wCampo(TC::tcDe2, QStringLiteral("P04"), QStringLiteral("vII"), 1, 15, 1, ii.vII,
                   QStringLiteral("Valor do Imposto de Importação"));
    Gerador.wCampo(TC::tcDe2, QStringLiteral("P04"), QStringLiteral("vIOF"), 1, 15, 1, ii.vIOF,
                   QStringLiteral("Valor do Imposto sobre operações Financeiras"));
    Gerador.wGrupo(QStringLiteral("/II"));
}

// ---- PIS and COFINS ---------------------------------------------------------------------------

namespace {
// Values and names of one of the twin groups PIS / COFINS.
struct GrupoPisCofins {
    int cst; // position of the CST in its enumeration (same positions in both)
    QString codigoCST;
    core::Currency vBC, aliq, valor, qBCProd, vAliqProd;
    QString grupo, l;       // "PIS" / "COFINS", letter of the ids ("Q" / "S")
    QString tagAliq, tagValor;
    // The ids are stored whole because the two taxes number their fields differently: value,
    // quantity and unit rate are Q09, Q10 and Q11 for PIS, but S11, S09 and S10 for COFINS. They
    // cannot be built from the letter and one common number.
    QString idAliq, idValor, idQ, idV;
    QString descAliq, descValor, alerta;
};

// Writes the outer group and exactly one inner group: Aliq, Qtde, NT or Outr. The position of the
// CST in its enumeration selects it, so inserting or reordering enumeration values would shift
// codes into the wrong group.
void escreverPisCofins(dfe::TGerador &g, const GrupoPisCofins &x, TC F, int p, int modelo)
{
    // Positions: 0-1 (01, 02) rate, 2 (03) quantity, 3-8 (04 to 09) not taxed, 9 on (49 to 99) others.
    const bool naoTributado = x.cst >= 3 && x.cst <= 8;
    const bool outras = x.cst >= 9;
    const bool ultimo = x.codigoCST == QLatin1String("99") || x.codigoCST == QLatin1String("49");
    // In models other than 55 a group without amounts is dropped, unless the code itself says
    // something: not taxed, 49 or 99. In model 65, code 01 with all zeros writes nothing, while
    // code 07 still gives its NT group. Model 55 writes the group in either case.
    if (modelo != 55 && x.vBC.isZero() && x.aliq.isZero() && x.valor.isZero() && x.qBCProd.isZero() &&
        x.vAliqProd.isZero() && !naoTributado && !ultimo)
        return;
    g.wGrupo(x.grupo, dfe::Junta(x.l, "01"));
    const auto cst = [&] {
        g.wCampo(TC::tcStr, x.grupo == QLatin1String("PIS") ? QStringLiteral("Q06") : QStringLiteral("S06"),
                 QStringLiteral("CST"), 2, 2, 1, x.codigoCST, QStringLiteral("Código da situação tributária "));
    };
    const auto vbc = [&] {
        g.wCampo(TC::tcDe2, dfe::Junta(x.l, "07"), QStringLiteral("vBC"), 1, 15, 1, x.vBC,
                 QStringLiteral("Valor da BC do ICMS"));
    };
    const auto aliq = [&] { g.wCampo(F, x.idAliq, x.tagAliq, 1, qint16(p), 1, x.aliq, x.descAliq); };
    const auto qbc = [&] {
        g.wCampo(TC::tcDe4, x.idQ, QStringLiteral("qBCProd"), 1, 16, 1, x.qBCProd, QStringLiteral("BC da CIDE"));
    };
    const auto valiq = [&] {
        g.wCampo(TC::tcDe4, x.idV, QStringLiteral("vAliqProd"), 1, 15, 1, x.vAliqProd,
                 QStringLiteral("Valor da alíquota (em reais)"));
    };
    const auto valor = [&] { g.wCampo(TC::tcDe2, x.idValor, x.tagValor, 1, 15, 1, x.valor, x.descValor); };
    // A view is enough because it points to string literals, which live as long as the program. It
    // is kept beyond the branches so that the closing tag gets the same name as the opening one.
    QStringView interno; // the inner group: the group's name followed by this
    if (x.cst <= 1) {
        interno = QStringView(u"Aliq");
        g.wGrupo(dfe::Junta(x.grupo, interno), dfe::Junta(x.l, "02"));
        cst();
        vbc();
        aliq();
        valor();
    } else if (x.cst == 2) {
        interno = QStringView(u"Qtde");
        g.wGrupo(dfe::Junta(x.grupo, interno), dfe::Junta(x.l, "03"));
        cst();
        qbc();
        valiq();
        valor();
    } else if (!outras) {
        interno = QStringView(u"NT");
        g.wGrupo(dfe::Junta(x.grupo, interno), dfe::Junta(x.l, "04"));
        cst();
    } else {
        interno = QStringView(u"Outr");
        // The quantity form wins when either of its values is set; otherwise base and rate are
        // written, even as zeros. If both forms are filled, the alert is raised and base and rate
        // are left out.
        const bool porQtde = positivo(x.vAliqProd + x.qBCProd);
        if (positivo(x.aliq + x.vBC) && porQtde)
            g.wAlerta(x.l + QStringLiteral("05"), x.grupo + interno, QStringLiteral("Grupo PIS outras operações"), x.alerta);
        g.wGrupo(dfe::Junta(x.grupo, interno), dfe::Junta(x.l, "05"));
        cst();
        if (!porQtde) {
            vbc();
            aliq();
        } else {
            qbc();
            valiq();
        }
        valor();
    }
    // Closes from the inside out: first the inner group, PISAliq for example, then PIS itself.
    g.wGrupo(dfe::Junta("/", x.grupo, interno));
    g.wGrupo(dfe::Junta("/", x.grupo));
}
} // namespace

// Only translates the PIS structure into the common form; selection and omission are left to
// escreverPisCofins. The cast of the CST to int supplies the enumeration position that routine
// works with.
void TNFeW::GerarDetImpostoPIS(int i)
{
    const TPIS &pis = NFe->Det[i].Imposto.PIS;
    GrupoPisCofins x;
    x.cst = int(pis.CST);
    x.codigoCST = dfe::CSTPISToStr(pis.CST);
    x.vBC = pis.vBC;
    x.aliq = pis.pPIS;
    x.valor = pis.vPIS;
    x.qBCProd = pis.qBCProd;
    x.vAliqProd = pis.vAliqProd;
    x.grupo = QStringLiteral("PIS");
    x.l = QStringLiteral("Q");
    x.tagAliq = QStringLiteral("pPIS");
    x.tagValor = QStringLiteral("vPIS");
    x.idAliq = QStringLiteral("Q08");
    x.idValor = QStringLiteral("Q09");
    x.idQ = QStringLiteral("Q10");
    x.idV = QStringLiteral("Q11");
    x.descAliq = QStringLiteral("Alíquota do PIS (em percentual)");
    x.descValor = QStringLiteral("Valor do PIS");
    x.alerta = QStringLiteral("As TAG <vBC> e <pPIS> não podem ser informadas em conjunto com as TAG <qBCProd> e "
                              "<vAliqProd>");
    escreverPisCofins(Gerador, x, FormatoValor4ou2, P(), NFe->Ide.modelo);
}

// Same translation for COFINS. The ids are the point to watch: S11 belongs to the value, while S09
// and S10 belong to quantity and unit rate.
void TNFeW::GerarDetImpostoCOFINS(int i)
{
    const TCOFINS &cof = NFe->Det[i].Imposto.COFINS;
    GrupoPisCofins x;
    x.cst = int(cof.CST);
    x.codigoCST = dfe::CSTCOFINSToStr(cof.CST);
    x.vBC = cof.vBC;
    x.aliq = cof.pCOFINS;
    x.valor = cof.vCOFINS;
    x.qBCProd = cof.qBCProd;
    x.vAliqProd = cof.vAliqProd;
    x.grupo = QStringLiteral("COFINS");
    x.l = QStringLiteral("S");
    x.tagAliq = QStringLiteral("pCOFINS");
    x.tagValor = QStringLiteral("vCOFINS");
    x.idAliq = QStringLiteral("S08");
    x.idValor = QStringLiteral("S11");
    x.idQ = QStringLiteral("S09");
    x.idV = QStringLiteral("S10");
    x.descAliq = QStringLiteral("Alíquota da COFINS (em percentual)");
    x.descValor = QStringLiteral("Valor do COFINS");
    x.alerta = QStringLiteral("As TAG <vBC> e <pCOFINS> não podem ser informadas em conjunto com as TAG <qBCProd> e "
                              "<vAliqProd>");
    escreverPisCofins(Gerador, x, FormatoValor4ou2, P(), NFe->Ide.modelo);
}

namespace {
// Common form for PISST and COFINSST. These groups have no CST, so the filled amounts alone decide
// what is written. comInd starts as false, and the indicator texts are used only when a caller
// turns it on.
struct GrupoST {
    QString grupo, l, tagAliq, tagValor, descAliq, descValor, tagInd, descInd, codigoInd, alerta, descAlerta;
    core::Currency vBC, aliq, qBCProd, vAliqProd, valor;
    bool comInd = false;
};

// Without a positive amount the group is left out. Base with rate, and quantity with unit rate,
// are two alternative contents of the same group, both ending in the same fields.
void escreverST(dfe::TGerador &g, const GrupoST &x, TC F, int p)
{
    if (!(positivo(x.vBC) || positivo(x.aliq) || positivo(x.qBCProd) || positivo(x.vAliqProd) || positivo(x.valor)))
        return;
    // The sums again stand for "either is set", so a rate without a base already selects the
    // percentage form and the base is written as zero.
    const bool porValor = positivo(x.aliq + x.vBC);
    const bool porQtde = positivo(x.vAliqProd + x.qBCProd);
    if (porValor && porQtde)
        g.wAlerta(x.l + QStringLiteral("01"), x.grupo, x.descAlerta, x.alerta);
    // Common ending of both forms: value, then indicator, then closing tag. The group must already
    // be open when this is called.
    const auto fim = [&] {
        g.wCampo(TC::tcDe2, dfe::Junta(x.l, "06"), x.tagValor, 1, 15, 1, x.valor, x.descValor);
        if (x.comInd)
            g.wCampo(TC::tcStr, dfe::Junta(x.l, "07"), x.tagInd, 1, 1, 1, x.codigoInd, x.descInd);
        g.wGrupo(dfe::Junta("/", x.grupo));
    };
    if (porValor) {
        g.wGrupo(x.grupo, dfe::Junta(x.l, "01"));
        g.wCampo(TC::tcDe2, dfe::Junta(x.l, "02"), QStringLiteral("vBC"), 1, 15, 1, x.vBC,
                 QStringLiteral("Valor da BC do ICMS"));
        g.wCampo(F, dfe::Junta(x.l, "03"), x.tagAliq, 1, qint16(p), 1, x.aliq, x.descAliq);
        fim();
    }
    if (porQtde) {
        g.wGrupo(x.grupo, dfe::Junta(x.l, "01"));
        g.wCampo(TC::tcDe4, dfe::Junta(x.l, "04"), QStringLiteral("qBCProd"), 1, 16, 1, x.qBCProd,
                 QStringLiteral("BC da CIDE"));
        g.wCampo(TC::tcDe4, dfe::Junta(x.l, "05"), QStringLiteral("vAliqProd"), 1, 15, 1, x.vAliqProd,
                 QStringLiteral("Valor da alíquota (em reais)"));
        fim();
    }
}
} // namespace

// Fills the common form for the substituted PIS. The field names inside the group are those of
// ordinary PIS, pPIS and vPIS; only the group name and the letter R tell them apart.
void TNFeW::GerarDetImpostoPISST(int i)
{
    const TPISST &s = NFe->Det[i].Imposto.PISST;
    GrupoST x;
    x.grupo = QStringLiteral("PISST");
    x.l = QStringLiteral("R");
    x.tagAliq = QStringLiteral("pPIS");
    x.tagValor = QStringLiteral("vPIS");
    x.descAliq = QStringLiteral("Alíquota do PIS (em percentual)");
    x.descValor = QStringLiteral("Valor do PIS");
    x.tagInd = QStringLiteral("indSomaPISST");
    x.descInd = QStringLiteral("Indica se o valor do PIS ST compõe o valor total da NF-e");
    x.codigoInd = indSomaPISSTToStr(s.indSomaPISST);
    // The indicator, which tells whether the amount enters the invoice total, needs layout 4.0 and
    // an explicit choice. With ispNenhum the tag stays out, although codigoInd has been filled
    // above.
    x.comInd = versao(4.0) && s.indSomaPISST != TIndSomaPISST::ispNenhum;
    x.alerta = QStringLiteral("As TAG <vBC> e <pPIS> não podem ser informadas em conjunto com as TAG <qBCProd> e "
                              "<vAliqProd>");
    x.descAlerta = QStringLiteral("Grupo PIS outras operações");
    x.vBC = s.vBc;
    x.aliq = s.pPis;
    x.qBCProd = s.qBCProd;
    x.vAliqProd = s.vAliqProd;
    x.valor = s.vPIS;
    escreverST(Gerador, x, FormatoValor4ou2, P());
}

// COFINS counterpart of GerarDetImpostoPISST, with letter T and its own indicator type. The
// indicator follows the same two conditions, with iscNenhum as the neutral value.
void TNFeW::GerarDetImpostoCOFINSST(int i)
{
    const TCOFINSST &s = NFe->Det[i].Imposto.COFINSST;
    GrupoST x;
    x.grupo = QStringLiteral("COFINSST");
    x.l = QStringLiteral("T");
    x.tagAliq = QStringLiteral("pCOFINS");
    x.tagValor = QStringLiteral("vCOFINS");
    x.descAliq = QStringLiteral("Alíquota da COFINS (em percentual)");
    x.descValor = QStringLiteral("Valor do COFINS");
    x.tagInd = QStringLiteral("indSomaCOFINSST");
    x.descInd = QStringLiteral("Indica se o valor da COFINS ST compõe o valor total da NF-e");
    x.codigoInd = indSomaCOFINSSTToStr(s.indSomaCOFINSST);
    x.comInd = versao(4.0) && s.indSomaCOFINSST != TIndSomaCOFINSST::iscNenhum;
    x.alerta = QStringLiteral("As TAG <vBC> e <pCOFINS> não podem ser informadas em conjunto com as TAG <qBCProd> e "
                              "<vAliqProd>");
    x.descAlerta = QStringLiteral("Grupo de COFINS Substituição Tributária");
    x.vBC = s.vBC;
    x.aliq = s.pCOFINS;
    x.qBCProd = s.qBCProd;
    x.vAliqProd = s.vAliqProd;
    x.valor = s.vCOFINS;
    escreverST(Gerador, x, FormatoValor4ou2, P());
}

// ---- ISSQN, ICMSUFDest ------------------------------------------------------------------------

void TNFeW::GerarDetImpostoISSQN(int i)
{
    const TISSQN &s = NFe->Det[i].Imposto.ISSQN;
    if (!(positivo(s.vBC) || positivo(s.vAliq) || positivo(s.vISSQN) || s.cMunFG >= 1 || !s.cListServ.isEmpty()))
        return;
    Gerador.wGrupo(QStringLiteral("ISSQN"), QStringLiteral("U01"));
    Gerador.wCampo(TC::tcDe2, QStringLiteral("U02"), QStringLiteral("vBC"), 1, 15, 1, s.vBC,
                   QStringLiteral("Valor da Base de Cálculo do ISSQN"));
    Gerador.wCampo(FormatoValor4ou2, QStringLiteral("U03"), QStringLiteral("vAliq"), 1, P(), 1, s.vAliq,
                   QStringLiteral("Alíquota"));
    Gerador.wCampo(TC::tcDe2, QStringLiteral("U04"), QStringLiteral("vISSQN"), 1, 15, 1, s.vISSQN,
                   QStringLiteral("Valor do Imposto sobre Serviço de Qualquer Natureza"));
    Gerador.wCampo(TC::tcInt, QStringLiteral("U05"), QStringLiteral("cMunFG"), 7, 7, 1, s.cMunFG,
                   QStringLiteral("Código do Município FG"));
    // The check comes after the field is written and only adds an alert, so an invalid code still
    // appears in the output.
    if (!dfe::ValidarMunicipio(s.cMunFG))
        Gerador.wAlerta(QStringLiteral("U05"), QStringLiteral("cMunFG"), QStringLiteral("Código do Município FG"), MsgInvalido);
    QString codigo;
    // The service code has 3 or 4 characters without a separator before 3.1 and 5 with one from
    // then on. codigo brings both to the plain form that the list check needs.
    if (!versao(3.1)) {
        Gerador.wCampo(TC::tcStr, QStringLiteral("U06"), QStringLiteral("cListServ"), 3, 4, 1, s.cListServ,
                       QStringLiteral("Lista Prestação de Serviços"));
        codigo = s.cListServ;
    } else {
        Gerador.wCampo(TC::tcStr, QStringLiteral("U06"), QStringLiteral("cListServ"), 5, 5, 1, s.cListServ,
                       QStringLiteral("Lista Prestação de Serviços"));
        // Skips the character at index 2: 14.01 becomes 1401, and 01.05 becomes 0105, which toInt
        // turns into 105, the same number as the three-character older form.
        codigo = s.cListServ.left(2) + s.cListServ.mid(3, 2);
    }
    // The check is optional and skips an empty code, for which wCampo was already called as a
    // required field. Text that is not a number becomes 0 in toInt and is looked up as such.
    if (Opcoes.ValidarListaServicos && !s.cListServ.isEmpty() && !dfe::ValidarCListServ(codigo.toInt()))
        Gerador.wAlerta(QStringLiteral("U06"), QStringLiteral("cListServ"), QStringLiteral("Lista Prestação de Serviços"),
                        MsgInvalido);
    // The taxation code exists only in layouts from 2.0 up to but not including 3.0. Its id U07 is
    // used again for vDeducao in the 3.1 block below.
    if (versao(2.0) && !versao(3.0))
        Gerador.wCampo(TC::tcStr, QStringLiteral("U07"), QStringLiteral("cSitTrib"), 1, 1, 1,
                       ISSQNcSitTribToStr(s.cSitTrib), QStringLiteral("Código de Tributação do ISSQN"));
    // Of the fields added with 3.1 only indISS and indIncentivo are required; the deductions,
    // discounts, withholding, service code, place and process number are optional.
    if (versao(3.1)) {
        Gerador.wCampo(TC::tcDe2, QStringLiteral("U07"), QStringLiteral("vDeducao"), 1, 15, 0, s.vDeducao,
                       QStringLiteral("Valor da Dedução"));
        Gerador.wCampo(TC::tcDe2, QStringLiteral("U08"), QStringLiteral("vOutro"), 1, 15, 0, s.vOutro,
                       QStringLiteral("Valor Outras Deduções"));
        Gerador.wCampo(TC::tcDe2, QStringLiteral("U09"), QStringLiteral("vDescIncond"), 1, 15, 0, s.vDescIncond,
                       QStringLiteral("Valor Desconto Incondicionado"));
        Gerador.wCampo(TC::tcDe2, QStringLiteral("U10"), QStringLiteral("vDescCond"), 1, 15, 0, s.vDescCond,
                       QStringLiteral("Valor Desconto Condicionado"));
        Gerador.wCampo(TC::tcDe2, QStringLiteral("U12"), QStringLiteral("vISSRet"), 1, 15, 0, s.vISSRet,
                       QStringLiteral("Valor Retenção ISS"));
        Gerador.wCampo(TC::tcStr, QStringLiteral("U13"), QStringLiteral("indISS"), 1, 1, 1, indISSToStr(s.indISS),
                       QStringLiteral("Indicador da Exigibilidade do ISS"));
        Gerador.wCampo(TC::tcStr, QStringLiteral("U14"), QStringLiteral("cServico"), 1, 20, 0, s.cServico,
                       QStringLiteral("Código do Serviço"));
        Gerador.wCampo(TC::tcInt, QStringLiteral("U15"), QStringLiteral("cMun"), 1, 7, 0, s.cMun,
                       QStringLiteral("Código IBGE do município"));
        Gerador.wCampo(TC::tcInt, QStringLiteral("U16"), QStringLiteral("cPais"), 1, 4, 0, s.cPais,
                       QStringLiteral("Código do País"));
        Gerador.wCampo(TC::tcStr, QStringLiteral("U17"), QStringLiteral("nProcesso"), 1, 30, 0, s.nProcesso,
                       QStringLiteral("Número do Processo"));
        Gerador.wCampo(TC::tcStr, QStringLiteral("U18"), QStringLiteral("indIncentivo"), 1, 1, 1,
                       dfe::indIncentivoToStr(s.indIncentivo), QStringLiteral("Indicador de Incentivo Fiscal"));
    }
    Gerador.wGrupo(QStringLiteral("/ISSQN"));
}

// Has no test of its own and marks its fields as required, so unfilled values come out as zeros.
// GerarDetImposto calls it only with a positive pICMSInterPart.
void TNFeW::GerarDetImpostoICMSUFDest(int i)
{
    const TICMSUFDest &u = NFe->Det[i].Imposto.ICMSUFDest;
    const TC F = FormatoValor4ou2;
    Gerador.wGrupo(QStringLiteral("ICMSUFDest"), QStringLiteral("NA01"));
    Gerador.wCampo(TC::tcDe2, QStringLiteral("NA03"), QStringLiteral("vBCUFDest"), 1, 15, 1, u.vBCUFDest,
                   QStringLiteral("Valor da BC do ICMS na UF do destinatário"));
    // The separate FCP base came with 4.0; older layouts carry only the rate and value of the FCP.
    if (versao(4.0))
        Gerador.wCampo(TC::tcDe2, QStringLiteral("NA04"), QStringLiteral("vBCFCPUFDest"), 1, 15, 1, u.vBCFCPUFDest,
                       QStringLiteral("Valor da BC do ICMS na UF do destinatário"));
    Gerador.wCampo(F, QStringLiteral("NA05"), QStringLiteral("pFCPUFDest"), 1, P(), 1, u.pFCPUFDest,
                   QStringLiteral("Alíquota do ICMS realtivo ao Fundo de Combate à Pobreza"));
    Gerador.wCampo(F, QStringLiteral("NA07"), QStringLiteral("pICMSUFDest"), 1, P(), 1, u.pICMSUFDest,
                   QStringLiteral("Alíquota interna da UF do destinatário"));
    // The interstate rate keeps a fixed two-decimal type of size 5, while the other rates in this
    // group follow the general format.
    Gerador.wCampo(TC::tcDe2, QStringLiteral("NA09"), QStringLiteral("pICMSInter"), 1, 5, 1, u.pICMSInter,
                   QStringLiteral("Alíquota interestadual das UF envolvidas"));
    Gerador.wCampo(F, QStringLiteral("NA11"), QStringLiteral("pICMSInterPart"), 1, P(), 1, u.pICMSInterPart,
                   QStringLiteral("Percentual provisório de partilha entre os Estados"));
    Gerador.wCampo(TC::tcDe2, QStringLiteral("NA13"), QStringLiteral("vFCPUFDest"), 1, 15, 1, u.vFCPUFDest,
                   QStringLiteral("Valor do ICMS realtivo ao Fundo de Combate à Pobreza"));
    Gerador.wCampo(TC::tcDe2, QStringLiteral("NA15"), QStringLiteral("vICMSUFDest"), 1, 15, 1, u.vICMSUFDest,
                   QStringLiteral("Valor do ICMS de partilha para a UF do destinatário"));
    Gerador.wCampo(TC::tcDe2, QStringLiteral("NA17"), QStringLiteral("vICMSUFRemet"), 1, 15, 1, u.vICMSUFRemet,
                   QStringLiteral("Valor do ICMS de partilha para a UF do remetente"));
    Gerador.wGrupo(QStringLiteral("/ICMSUFDest"));
}

// ---- Returned goods, item observations --------------------------------------------------------

void TNFeW::GerarDetDevol(int i)
{
    const TDetCollectionItem &d = NFe->Det[i];
    Gerador.wGrupo(QStringLiteral("impostoDevol"), QStringLiteral("U50"));
    Gerador.wCampo(TC::tcDe2, QStringLiteral("U51"), QStringLiteral("pDevol"), 1, 5, 1, d.pDevol,
                   QStringLiteral("Percentual da Mercadoria Devolvida"));
    // This inner IPI group shares only its name with the one from GerarDetImpostoIPI; it holds the
    // returned amount alone.
    Gerador.wGrupo(QStringLiteral("IPI"), QStringLiteral("U60"));
    Gerador.wCampo(TC::tcDe2, QStringLiteral("U61"), QStringLiteral("vIPIDevol"), 1, 15, 1, d.vIPIDevol,
                   QStringLiteral("Valor do IPI Devolvido"));
    Gerador.wGrupo(QStringLiteral("/IPI"));
    Gerador.wGrupo(QStringLiteral("/impostoDevol"));
}

// Writes up to two observations, one of the taxpayer and one for the tax authority. The text
// decides: an observation with a field name but no xTexto is left out, and without any text the
// obsItem group is not opened.
void TNFeW::GerarDetObsItem(int i)
{
    const TDetCollectionItem &d = NFe->Det[i];
    if (d.obsCont.xTexto.isEmpty() && d.obsFisco.xTexto.isEmpty())
        return;
    const auto obs = [this](const TobsItem &o, const QString &grupo, const QString &idGrupo, const QString &idCampo,
                            const QString &idTexto) {
        // The field name is an XML attribute, so it is placed in the group name itself and must be
        // escaped here; a quote or an ampersand would otherwise break the tag. The closing tag
        // uses the group name without the attribute.
        Gerador.wGrupo(grupo + QStringLiteral(" xCampo=\"") + EscaparXML(o.xCampo) + QLatin1Char('"'), idGrupo);
        // Trimming serves the two checks only; the attribute above keeps the name as entered. A
        // name of 20 characters plus surrounding blanks raises no alert, 21 characters do, and a
        // name of blanks alone counts as empty.
        const QString campo = o.xCampo.trimmed();
        if (campo.size() > 20)
            Gerador.wAlerta(idCampo, QStringLiteral("xCampo"), QStringLiteral("Identificação do Campo"),
                            QStringLiteral("Tamanho maior que o máximo permitido"));
        if (campo.isEmpty())
            Gerador.wAlerta(idCampo, QStringLiteral("xCampo"), QStringLiteral("Identificação do Campo"), MsgNenhumValor);
        Gerador.wCampo(TC::tcStr, idTexto, QStringLiteral("xTexto"), 1, 60, 1, o.xTexto, QStringLiteral("Conteúdo do Campo"));
        Gerador.wGrupo(QStringLiteral("/") + grupo);
    };
    Gerador.wGrupo(QStringLiteral("obsItem"), QStringLiteral("VA01"));
    if (!d.obsCont.xTexto.isEmpty())
        obs(d.obsCont, QStringLiteral("obsCont"), QStringLiteral("VA02"), QStringLiteral("VA03"), QStringLiteral("VA04"));
    if (!d.obsFisco.xTexto.isEmpty())
        obs(d.obsFisco, QStringLiteral("obsFisco"), QStringLiteral("VA05"), QStringLiteral("VA06"), QStringLiteral("VA07"));
    Gerador.wGrupo(QStringLiteral("/obsItem"));
}

} // namespace nfe
