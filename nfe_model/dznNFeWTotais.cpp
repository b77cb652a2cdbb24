// Groups after the items in the NF-e writer: totals, transport, billing, payment, intermediary,
// additional information, export, purchase, sugar cane and the technical responsible.
#include "nfe_model/dznNFeW.h"

#include "dfe_base/DAZuDFeUtil.h"
#include "nfe_model/dznNFeWAux.h"

namespace nfe {

using namespace escrita;

// Turns the part of the NFe object tree that follows the items into XML, sending groups, fields
// and alerts through Gerador. A group is opened with its name and closed with a slash plus the
// same name, so calls nest like the elements, and their order is the element order, which the NF-e
// schema fixes. Groups that may be absent test their source data before the opening call, so an
// early return never leaves an element open. Parent methods call the child methods between their
// own opening and closing calls. The versao tests switch tags, mandatory flags and, for payments,
// the nesting itself.
void TNFeW::GerarTotal()
{
    // The group needs no guard: GerarTotalICMSTotal writes its block unconditionally, so total has
    // content even when the other two methods return early.
    Gerador.wGrupo(QStringLiteral("total"), QStringLiteral("W01"));
    GerarTotalICMSTotal();
    GerarTotalISSQNtot();
    GerarTotalretTrib();
    Gerador.wGrupo(QStringLiteral("/total"));
}

// Writes the ICMS totals without testing for content, so a document whose totals are all zero
// still gets the group. Version-dependent tags are interleaved with the common ones to keep the W
// numbering ascending; moving a version block to the end would change the element order.
void TNFeW::GerarTotalICMSTotal()
{
    const TICMSTot &t = NFe->Total.ICMSTot;
    const bool v31 = versao(3.1), v4 = versao(4.0);
    // Fixes the two-decimal type and the 1 to 15 length for all the totals. The occurrence stays a
    // parameter because the group mixes mandatory tags (1) with optional ones (0).
    const auto c = [this](const char *id, const char *tag, int oc, core::Currency v, const QString &desc) {
        Gerador.wCampo(TC::tcDe2, QLatin1String(id), QLatin1String(tag), 1, 15, qint16(oc), v, desc);
    };
    Gerador.wGrupo(QStringLiteral("ICMSTot"), QStringLiteral("W02"));
    c("W03", "vBC", 1, t.vBC, QStringLiteral("Valor da BC do ICMS"));
    c("W04", "vICMS", 1, t.vICMS, QStringLiteral("Valor do ICMS"));
    // Within this block vICMSDeson is mandatory, while the three interstate amounts are optional.
    if (v31) {
        c("W04a", "vICMSDeson", 1, t.vICMSDeson, QStringLiteral("Valor do ICMS Desoneração"));
        c("W04c", "vFCPUFDest", 0, t.vFCPUFDest, QStringLiteral("Valor do ICMS"));
        c("W04e", "vICMSUFDest", 0, t.vICMSUFDest, QStringLiteral("Valor do ICMS"));
        c("W04g", "vICMSUFRemet", 0, t.vICMSUFRemet, QStringLiteral("Valor do ICMS"));
    }
    // Has its own test, apart from the 3.1 block above, because the tag depends on layout 4.0, yet
    // its place is between W04g and W05.
    if (v4)
        c("W04h", "vFCP", 1, t.vFCP, QStringLiteral("Valor do ICMS relativo ao Fundo de Combate à Pobreza (FCP)"));
    c("W05", "vBCST", 1, t.vBCST, QStringLiteral("Valor da BC do ICMS ST"));
    c("W06", "vST", 1, t.vST, QStringLiteral("Valor TOTAL Icms substituição Tributária"));
    // The two FCP amounts are mandatory under this layout. The six single-phase (Mono) quantities
    // and values are passed as optional, in pairs of quantity then amount.
    if (v4) {
        c("W06a", "vFCPST", 1, t.vFCPST, QStringLiteral("Valor do FCP retido por Substituição Tributária"));
        c("W06b", "vFCPSTRet", 1, t.vFCPSTRet, QStringLiteral("Valor do FCP retido por Substituição Tributária"));
        c("W06b1", "qBCMono", 0, t.qBCMono, QStringLiteral("Quantidade tributada"));
        c("W06c", "vICMSMono", 0, t.vICMSMono, QStringLiteral("Valor do ICMS próprio"));
        c("W06c1", "qBCMonoReten", 0, t.qBCMonoReten, QStringLiteral("Quantidade tributada sujeita a retenção"));
        c("W06d", "vICMSMonoReten", 0, t.vICMSMonoReten, QStringLiteral("Valor do ICMS com retenção"));
        c("W06d1", "qBCMonoRet", 0, t.qBCMonoRet, QStringLiteral("Quantidade tributada retida anteriormente"));
        c("W06e", "vICMSMonoRet", 0, t.vICMSMonoRet, QStringLiteral("Valor do ICMS retido anteriormente"));
    }
    c("W07", "vProd", 1, t.vProd, QStringLiteral("Valor Total Bruto dos Produtos ou Serviços"));
    c("W08", "vFrete", 1, t.vFrete, QStringLiteral("Valor Total do Frete"));
    c("W09", "vSeg", 1, t.vSeg, QStringLiteral("Valor Total do Seguro"));
    c("W10", "vDesc", 1, t.vDesc, QStringLiteral("Valor do desconto"));
    c("W11", "vII", 1, t.vII, QStringLiteral("Valor do Imposto de Importação"));
    c("W12", "vIPI", 1, t.vIPI, QStringLiteral("Valor do Imposto sobre Produtos Industrializados"));
    // Returned IPI sits directly after vIPI and is mandatory under 4.0, so it goes out with
    // occurrence 1 even when nothing was returned.
    if (v4)
        c("W12a", "vIPIDevol", 1, t.vIPIDevol, QStringLiteral("Valor do IPI Devolvido"));
    c("W13", "vPIS", 1, t.vPIS, QStringLiteral("Valor do PIS"));
    c("W14", "vCOFINS", 1, t.vCOFINS, QStringLiteral("Valor do COFINS"));
    c("W15", "vOutro", 1, t.vOutro, QStringLiteral("Outras Despesas Acessórias"));
    c("W16", "vNF", 1, t.vNF, QStringLiteral("Valor Total do DF-e"));
    // The approximate tax total is the one tag after vNF and is optional, unlike the mandatory
    // amounts around it.
    c("W16a", "vTotTrib", 0, t.vTotTrib, QStringLiteral("Valor Aproximado Total de Tributos"));
    Gerador.wGrupo(QStringLiteral("/ICMSTot"));
}

// Writes the service totals when there is something to total. The caller has already opened total,
// so returning early here just leaves this child out.
void TNFeW::GerarTotalISSQNtot()
{
    const TISSQNtot &t = NFe->Total.ISSQNtot;
    // One of these five amounts is enough: with vISS at 5.00 and the others at zero the group is
    // written. The deductions, discounts and withheld ISS further down do not take part in the
    // decision.
    if (!(positivo(t.vServ) || positivo(t.vBC) || positivo(t.vISS) || positivo(t.vPIS) || positivo(t.vCOFINS)))
        return;
    // Unlike the helper in the ICMS totals, this one fixes occurrence 0, so every amount in the
    // group is optional.
    const auto c = [this](const char *id, const char *tag, core::Currency v, const QString &desc) {
        Gerador.wCampo(TC::tcDe2, QLatin1String(id), QLatin1String(tag), 1, 15, 0, v, desc);
    };
    Gerador.wGrupo(QStringLiteral("ISSQNtot"), QStringLiteral("W17"));
    c("W18", "vServ", t.vServ,
      QStringLiteral("Valor total dos Serviços sob não incidência ou não Tributados pelo ICMS  / Valor do Serviço"));
    c("W19", "vBC", t.vBC, QStringLiteral("Valor da BC do ICMS"));
    c("W20", "vISS", t.vISS, QStringLiteral("Valor do Imposto sobre Serviço"));
    c("W21", "vPIS", t.vPIS, QStringLiteral("Valor do PIS"));
    c("W22", "vCOFINS", t.vCOFINS, QStringLiteral("Valor do COFINS"));
    if (versao(3.1)) {
        // The service date is the one mandatory field in this group, and it uses the date type
        // with a fixed length of 10, so the amount helper cannot write it.
        Gerador.wCampo(TC::tcDat, QStringLiteral("W22a"), QStringLiteral("dCompet"), 10, 10, 1, t.dCompet,
                       QStringLiteral("Data da Prestação do Serviço"));
        c("W22b", "vDeducao", t.vDeducao, QStringLiteral("Valor da Dedução"));
        c("W22c", "vOutro", t.vOutro, QStringLiteral("Valor Outras Deduções"));
        c("W22d", "vDescIncond", t.vDescIncond, QStringLiteral("Valor Desconto Incondicionado"));
        c("W22e", "vDescCond", t.vDescCond, QStringLiteral("Valor Desconto Condicionado"));
        c("W22f", "vISSRet", t.vISSRet, QStringLiteral("Valor Retenção ISS"));
        // RTISSNenhum stands for no special regime and has no tag, so the enum is converted to
        // text only for a real regime.
        if (t.cRegTrib != TdznRegTribISSQN::RTISSNenhum)
            Gerador.wCampo(TC::tcStr, QStringLiteral("W22g"), QStringLiteral("cRegTrib"), 1, 1, 0,
                           dfe::RegTribISSQNToStr(t.cRegTrib), QStringLiteral("Código do Regime Especial de Tributação"));
    }
    Gerador.wGrupo(QStringLiteral("/ISSQNtot"));
}

// Writes the withheld federal taxes and social security. As with the service totals, nothing is
// emitted inside total when there is no withholding.
void TNFeW::GerarTotalretTrib()
{
    const TretTrib &t = NFe->Total.retTrib;
    // The guard lists the same seven amounts that are written below. A new amount in this group
    // has to be added in both places, or it will not open the group by itself.
    if (!(positivo(t.vRetPIS) || positivo(t.vRetCOFINS) || positivo(t.vRetCSLL) || positivo(t.vBCIRRF) ||
          positivo(t.vIRRF) || positivo(t.vBCRetPrev) || positivo(t.vRetPrev)))
        return;
    // Occurrence 0 for each amount: a document that withholds just PIS need not report the other
    // taxes.
    const auto c = [this](const char *id, const char *tag, core::Currency v, const QString &desc) {
        Gerador.wCampo(TC::tcDe2, QLatin1String(id), QLatin1String(tag), 1, 15, 0, v, desc);
    };
    Gerador.wGrupo(QStringLiteral("retTrib"), QStringLiteral("W23"));
    c("W24", "vRetPIS", t.vRetPIS, QStringLiteral("Valor Retido do PIS"));
    c("W25", "vRetCOFINS", t.vRetCOFINS, QStringLiteral("Valor Retido do COFINS"));
    c("W26", "vRetCSLL", t.vRetCSLL, QStringLiteral("Valor Retido da CONTRIBUIÇÃO SOCIAL SOBRE O LUCRO LÍQUIDO"));
    c("W27", "vBCIRRF", t.vBCIRRF, QStringLiteral("Base de Cálculo do IRRF"));
    c("W28", "vIRRF", t.vIRRF, QStringLiteral("Valor do Imposto de Renda Retido na Fonte"));
    c("W29", "vBCRetPrev", t.vBCRetPrev, QStringLiteral("Base de Cálculo da Retenção da Previdência Social"));
    c("W30", "vRetPrev", t.vRetPrev, QStringLiteral("Valor da Retenção da Previdência Social"));
    Gerador.wGrupo(QStringLiteral("/retTrib"));
}

// ---- Transport --------------------------------------------------------------------------------

void TNFeW::GerarTransp()
{
    const TTransp &t = NFe->Transp;
    // There is no guard here: modFrete is mandatory, so the transport group exists even for a
    // document with no carrier, vehicle or volumes.
    Gerador.wGrupo(QStringLiteral("transp"), QStringLiteral("X01"));
    Gerador.wCampo(TC::tcStr, QStringLiteral("X02"), QStringLiteral("modFrete"), 1, 1, 1, modFreteToStr(t.modFrete),
                   QStringLiteral("Modalidade do Frete"));
    // The four children decide for themselves whether they have anything to write. Their order,
    // followed by wagon, ferry and volumes, is the X numbering order and must stay.
    GerarTranspTransporta();
    GerarTranspRetTransp();
    GerarTranspVeicTransp();
    GerarTranspReboque();
    // Wagon and ferry identifiers are plain optional fields of transp itself, so they are written
    // here, between the trailers and the volumes, and not in a child method.
    Gerador.wCampo(TC::tcStr, QStringLiteral("X25a"), QStringLiteral("vagao"), 1, 20, 0, t.vagao,
                   QStringLiteral("Identificação do vagão"));
    Gerador.wCampo(TC::tcStr, QStringLiteral("X25b"), QStringLiteral("balsa"), 1, 20, 0, t.balsa,
                   QStringLiteral("Identificação da balsa"));
    GerarTranspVol();
    Gerador.wGrupo(QStringLiteral("/transp"));
}

// Writes the carrier. Any single filled field opens the group, and each field in it is optional,
// so a carrier known just by name gives a group built around xNome.
void TNFeW::GerarTranspTransporta()
{
    const TTransporta &t = NFe->Transp.Transporta;
    if (vazio(t.CNPJCPF) && vazio(t.xNome) && vazio(t.IE) && vazio(t.xEnder) && vazio(t.xMun) && vazio(t.UF))
        return;
    Gerador.wGrupo(QStringLiteral("transporta"), QStringLiteral("X03"));
    // The tag can be CNPJ or CPF, hence two ids for one value. It is tested separately because the
    // other fields may have opened the group while the document number is still blank.
    if (!vazio(t.CNPJCPF))
        Gerador.wCampoCNPJCPF(QStringLiteral("X04"), QStringLiteral("X05"), t.CNPJCPF, true, true, t.TagCNPJCPF);
    Gerador.wCampo(TC::tcStr, QStringLiteral("X06"), QStringLiteral("xNome"), 1, 60, 0, t.xNome,
                   QStringLiteral("Razão social ou Nome"));
    // ISENTO is a legal literal for a carrier exempt from state registration. It needs its own
    // branch because reducing it to digits, as the other branch does, would leave nothing of it.
    // The comparison ignores outer spaces but is case sensitive.
    if (t.IE.trimmed() == QLatin1String("ISENTO"))
        Gerador.wCampo(TC::tcStr, QStringLiteral("X07"), QStringLiteral("IE"), 2, 14, 0, t.IE,
                       QStringLiteral("Inscrição Estadual"));
    else {
        Gerador.wCampo(TC::tcStr, QStringLiteral("X07"), QStringLiteral("IE"), 2, 14, 0, OnlyNumber(t.IE),
                       QStringLiteral("Inscrição Estadual"));
        // The check is opt-in through ValidarInscricoes and skips an empty registration. It needs
        // the state as well, because the format and check digits of a state registration differ
        // from one UF to another.
        if (Opcoes.ValidarInscricoes && !t.IE.isEmpty() && !dfe::ValidarIE(t.IE, t.UF))
            Gerador.wAlerta(QStringLiteral("X07"), QStringLiteral("IE"), QStringLiteral("Inscrição Estadual"), MsgInvalido);
    }
    Gerador.wCampo(TC::tcStr, QStringLiteral("X08"), QStringLiteral("xEnder"), 1, 60, 0, t.xEnder,
                   QStringLiteral("Endereço Completo"));
    Gerador.wCampo(TC::tcStr, QStringLiteral("X09"), QStringLiteral("xMun"), 1, 60, 0, t.xMun, QStringLiteral("Nome do município"));
    // The state code is optional, so both the tag and its validation are skipped when it is blank;
    // otherwise a carrier without a state would be sent to ValidarUF.
    if (!vazio(t.UF)) {
        Gerador.wCampo(TC::tcStr, QStringLiteral("X10"), QStringLiteral("UF"), 1, 2, 0, t.UF, QStringLiteral("Sigla da UF"));
        // An unknown code is still written; the alert is added next to it and the method carries
        // on to close the group.
        if (!dfe::ValidarUF(t.UF))
            Gerador.wAlerta(QStringLiteral("X10"), QStringLiteral("UF"), QStringLiteral("Sigla da UF"), MsgInvalido);
    }
    Gerador.wGrupo(QStringLiteral("/transporta"));
}

// Writes the ICMS withheld on the freight service. The group is all or nothing: once something
// opens it, its six fields are passed as mandatory.
void TNFeW::GerarTranspRetTransp()
{
    const TretTransp &r = NFe->Transp.retTransp;
    // A city code of 1 or more counts as filled, so 0 means not set. A record with just a CFOP
    // also opens the group, and its zero amounts then go out as mandatory fields.
    if (!(positivo(r.vServ) || positivo(r.vBCRet) || positivo(r.pICMSRet) || positivo(r.vICMSRet) || !vazio(r.CFOP) ||
          r.cMunFG >= 1))
        return;
    Gerador.wGrupo(QStringLiteral("retTransp"), QStringLiteral("X11"));
    Gerador.wCampo(TC::tcDe2, QStringLiteral("X12"), QStringLiteral("vServ"), 1, 15, 1, r.vServ,
                   QStringLiteral("Valor total dos Serviços sob não incidência ou não Tributados pelo ICMS  / Valor do "
                                  "Serviço"));
    Gerador.wCampo(TC::tcDe2, QStringLiteral("X13"), QStringLiteral("vBCRet"), 1, 15, 1, r.vBCRet,
                   QStringLiteral("BC da Retenção do ICMS"));
    Gerador.wCampo(TC::tcDe2, QStringLiteral("X14"), QStringLiteral("pICMSRet"), 1, 5, 1, r.pICMSRet,
                   QStringLiteral("Alíquota da Retenção"));
    Gerador.wCampo(TC::tcDe2, QStringLiteral("X15"), QStringLiteral("vICMSRet"), 1, 15, 1, r.vICMSRet,
                   QStringLiteral("Valor do ICMS Retido"));
    // The CFOP is reduced to its digits first, because the field has a fixed length of 4 and
    // punctuation would count against it.
    Gerador.wCampo(TC::tcEsp, QStringLiteral("X16"), QStringLiteral("CFOP"), 4, 4, 1, OnlyNumber(r.CFOP), QStringLiteral("CFOP"));
    // The integer is turned into text so that the fixed length of 7 applies to its digits. A code
    // left at 0 becomes a one-character text and does not fit that length.
    Gerador.wCampo(TC::tcStr, QStringLiteral("X17"), QStringLiteral("cMunFG"), 7, 7, 1, QString::number(r.cMunFG),
                   QStringLiteral("Código do Município FG"));
    if (!dfe::ValidarMunicipio(r.cMunFG))
        Gerador.wAlerta(QStringLiteral("X17"), QStringLiteral("cMunFG"), QStringLiteral("Código do Município FG"), MsgInvalido);
    Gerador.wGrupo(QStringLiteral("/retTransp"));
}

// Writes the towing vehicle when plate, state or RNTC is filled. The plate is mandatory inside the
// group, so a record with just an RNTC still passes its empty plate as a required field.
void TNFeW::GerarTranspVeicTransp()
{
    const TveicTransp &v = NFe->Transp.veicTransp;
    if (vazio(v.placa) && vazio(v.UF) && vazio(v.RNTC))
        return;
    Gerador.wGrupo(QStringLiteral("veicTransp"), QStringLiteral("X18"));
    Gerador.wCampo(TC::tcStr, QStringLiteral("X19"), QStringLiteral("placa"), 6, 7, 1, v.placa, QStringLiteral("Placa do Veículo"));
    Gerador.wCampo(TC::tcStr, QStringLiteral("X20"), QStringLiteral("UF"), 2, 2, 0, v.UF, QStringLiteral("Sigla da UF"));
    // The state is optional for a vehicle, so an empty one raises no alert; just a filled but
    // unknown code does.
    if (!v.UF.isEmpty() && !dfe::ValidarUF(v.UF))
        Gerador.wAlerta(QStringLiteral("X20"), QStringLiteral("UF"), QStringLiteral("Sigla da UF"), MsgInvalido);
    Gerador.wCampo(TC::tcStr, QStringLiteral("X21"), QStringLiteral("RNTC"), 1, 20, 0, v.RNTC,
                   QStringLiteral("Registro Nacional de Transportador de Carga (ANTT)"));
    Gerador.wGrupo(QStringLiteral("/veicTransp"));
}

void TNFeW::GerarTranspReboque()
{
    TreboqueCollection &lista = NFe->Transp.Reboque;
    // Going over the limit adds an alert but does not shorten the list: with 6 trailers there is
    // one alert and six reboque groups.
    if (lista.Count() > 5)
        alertaMaximo(QStringLiteral("X22"), QStringLiteral("reboque"), 5, QStringLiteral("Reboque"));
    for (int k = 0; k < lista.Count(); ++k) {
        const TreboqueCollectionItem &r = lista[k];
        // Each trailer gets its own group, with the same plate, state and RNTC rules as the main
        // vehicle. Unlike there, no emptiness test is made, so an item in the list is always
        // written.
        Gerador.wGrupo(QStringLiteral("reboque"), QStringLiteral("X22"));
        Gerador.wCampo(TC::tcStr, QStringLiteral("X23"), QStringLiteral("placa"), 6, 7, 1, r.placa,
                       QStringLiteral("Placa do Veículo"));
        Gerador.wCampo(TC::tcStr, QStringLiteral("X24"), QStringLiteral("UF"), 2, 2, 0, r.UF, QStringLiteral("Sigla da UF"));
        if (!r.UF.isEmpty() && !dfe::ValidarUF(r.UF))
            Gerador.wAlerta(QStringLiteral("X24"), QStringLiteral("UF"), QStringLiteral("Sigla da UF"), MsgInvalido);
        Gerador.wCampo(TC::tcStr, QStringLiteral("X25"), QStringLiteral("RNTC"), 1, 20, 0, r.RNTC,
                       QStringLiteral("Registro Nacional de Transportador de Carga (ANTT)"));
        Gerador.wGrupo(QStringLiteral("/reboque"));
    }
}

// Writes one vol group per entry, in list order. An empty list writes nothing, since there is no
// wrapper element around the volumes.
void TNFeW::GerarTranspVol()
{
    TVolCollection &lista = NFe->Transp.Vol;
    for (int k = 0; k < lista.Count(); ++k) {
        const TVolCollectionItem &v = lista[k];
        Gerador.wGrupo(QStringLiteral("vol"), QStringLiteral("X26"));
        Gerador.wCampo(TC::tcInt, QStringLiteral("X27"), QStringLiteral("qVol"), 1, 15, 1, v.qVol,
                       QStringLiteral("Quantidade de volumes transportados"));
        Gerador.wCampo(TC::tcStr, QStringLiteral("X28"), QStringLiteral("esp"), 1, 60, 0, v.esp,
                       QStringLiteral("Espécie dos volumes transportados"));
        Gerador.wCampo(TC::tcStr, QStringLiteral("X29"), QStringLiteral("marca"), 1, 60, 0, v.marca,
                       QStringLiteral("Marca dos volumes transportados"));
        Gerador.wCampo(TC::tcStr, QStringLiteral("X30"), QStringLiteral("nVol"), 1, 60, 0, v.nVol,
                       QStringLiteral("Numeração dos volumes transportados"));
        // Weights use three decimals, where the monetary fields use two.
        Gerador.wCampo(TC::tcDe3, QStringLiteral("X31"), QStringLiteral("pesoL"), 1, 15, 0, v.pesoL,
                       QStringLiteral("Peso Líquido (em kg)"));
        Gerador.wCampo(TC::tcDe3, QStringLiteral("X32"), QStringLiteral("pesoB"), 1, 15, 0, v.pesoB,
                       QStringLiteral("Peso Bruto (em kg)"));
        // Seals belong to the volume, so they must be written before its closing tag. The index is
        // passed, not the item, and the callee looks the volume up again.
        GerarTranspVolLacres(k);
        Gerador.wGrupo(QStringLiteral("/vol"));
    }
}

// Writes the seals of the volume at index i, which must be a valid position in Transp.Vol;
// GerarTranspVol passes its loop index. A volume without seals adds nothing.
void TNFeW::GerarTranspVolLacres(int i)
{
    TLacresCollection &lista = NFe->Transp.Vol[i].Lacres;
    for (int m = 0; m < lista.Count(); ++m) {
        // The group is repeated per seal, despite its plural name: three seals give three lacres
        // groups with one nLacre each.
        Gerador.wGrupo(QStringLiteral("lacres"), QStringLiteral("X33"));
        Gerador.wCampo(TC::tcStr, QStringLiteral("X34"), QStringLiteral("nLacre"), 1, 60, 1, lista[m].nLacre,
                       QStringLiteral("Número dos Lacres"));
        Gerador.wGrupo(QStringLiteral("/lacres"));
    }
}

// ---- Billing and payment ----------------------------------------------------------------------

void TNFeW::GerarCobr()
{
    const TCobr &c = NFe->Cobr;
    // Kept as a flag because it is needed twice: to decide on cobr itself and to decide on fat. A
    // list of instalments without invoice data gives cobr with dup groups and no fat.
    const bool fatura = !vazio(c.Fat.nFat) || positivo(c.Fat.vOrig) || positivo(c.Fat.vDesc) || positivo(c.Fat.vLiq);
    if (!fatura && c.Dup.Count() == 0)
        return;
    Gerador.wGrupo(QStringLiteral("cobr"), QStringLiteral("Y01"));
    // GerarCobrFat has no emptiness test of its own and relies on this one. GerarCobrDup can be
    // called regardless, because its loop does nothing for an empty list.
    if (fatura)
        GerarCobrFat();
    GerarCobrDup();
    Gerador.wGrupo(QStringLiteral("/cobr"));
}

void TNFeW::GerarCobrFat()
{
    const TFat &f = NFe->Cobr.Fat;
    // The four invoice fields share one occurrence: mandatory when the option is on and the layout
    // test for 4.0 passes, optional in every other case. Setting the option alone has no effect
    // under an older layout.
    const qint16 oc = (Opcoes.CamposFatObrigatorios && versao(4.0)) ? 1 : 0;
    Gerador.wGrupo(QStringLiteral("fat"), QStringLiteral("Y02"));
    Gerador.wCampo(TC::tcStr, QStringLiteral("Y03"), QStringLiteral("nFat"), 1, 60, oc, f.nFat, QStringLiteral("Número da fatura"));
    Gerador.wCampo(TC::tcDe2, QStringLiteral("Y04"), QStringLiteral("vOrig"), 1, 15, oc, f.vOrig,
                   QStringLiteral("Valor Original da Fatura"));
    Gerador.wCampo(TC::tcDe2, QStringLiteral("Y05"), QStringLiteral("vDesc"), 1, 15, oc, f.vDesc, QStringLiteral("Valor do desconto"));
    Gerador.wCampo(TC::tcDe2, QStringLiteral("Y06"), QStringLiteral("vLiq"), 1, 15, oc, f.vLiq,
                   QStringLiteral("Valor Líquido da Fatura"));
    Gerador.wGrupo(QStringLiteral("/fat"));
}

void TNFeW::GerarCobrDup()
{
    TDupCollection &lista = NFe->Cobr.Dup;
    // Number and due date become mandatory with layout 4.0; the amount is mandatory in all layouts
    // and so does not use this variable.
    const qint16 oc = versao(4.0) ? 1 : 0;
    for (int k = 0; k < lista.Count(); ++k) {
        const TDupCollectionItem &d = lista[k];
        Gerador.wGrupo(QStringLiteral("dup"), QStringLiteral("Y07"));
        Gerador.wCampo(TC::tcStr, QStringLiteral("Y08"), QStringLiteral("nDup"), 1, 60, oc, d.nDup,
                       QStringLiteral("Número da duplicata"));
        Gerador.wCampo(TC::tcDat, QStringLiteral("Y09"), QStringLiteral("dVenc"), 10, 10, oc, d.dVenc,
                       QStringLiteral("Data de vencimento"));
        Gerador.wCampo(TC::tcDe2, QStringLiteral("Y10"), QStringLiteral("vDup"), 1, 15, 1, d.vDup,
                       QStringLiteral("Valor da duplicata"));
        Gerador.wGrupo(QStringLiteral("/dup"));
    }
    // Tested after the loop, so the whole list has been written by then. 120 instalments raise no
    // alert, 121 raise one.
    if (lista.Count() > 120)
        alertaMaximo(QStringLiteral("Y07"), QStringLiteral("dup"), 120, QStringLiteral("Numero do item"));
}

void TNFeW::Gerarpag()
{
    TpagCollection &lista = NFe->pag;
    // The flag drives the nesting as well as the fields. With two payments, 4.0 gives one pag
    // holding two detPag groups and the change amount, while older layouts give two separate pag
    // groups.
    const bool v4 = versao(4.0);
    // Opened before the loop and without looking at the list, so under 4.0 the pag group is
    // present even with no payments. Under older layouts an empty list writes nothing.
    if (v4)
        Gerador.wGrupo(QStringLiteral("pag"), QStringLiteral("YA01"));
    for (int k = 0; k < lista.Count(); ++k) {
        const TpagCollectionItem &p = lista[k];
        if (v4) {
            Gerador.wGrupo(QStringLiteral("detPag"), QStringLiteral("YA01a"));
            Gerador.wCampo(TC::tcStr, QStringLiteral("YA01b"), QStringLiteral("indPag"), 1, 1, 0, IndpagToStr(p.indPag),
                           QStringLiteral("Indicador da forma de pagamento"));
        } else {
            Gerador.wGrupo(QStringLiteral("pag"), QStringLiteral("YA01"));
        }
        Gerador.wCampo(TC::tcStr, QStringLiteral("YA02"), QStringLiteral("tPag"), 2, 2, 1, FormaPagamentoToStr(p.tPag),
                       QStringLiteral("Forma de Pagamento"));
        Gerador.wCampo(TC::tcStr, QStringLiteral("YA02a"), QStringLiteral("xPag"), 2, 60, 0, p.xPag,
                       QStringLiteral("Descrição da forma de Pagamento"));
        Gerador.wCampo(TC::tcDe2, QStringLiteral("YA03"), QStringLiteral("vPag"), 1, 15, 1, p.vPag,
                       QStringLiteral("Valor do Pagamento"));
        Gerador.wCampo(TC::tcDat, QStringLiteral("YA03a"), QStringLiteral("dPag"), 10, 10, 0, p.dPag,
                       QStringLiteral("Data de pagamento do Documento de Arrecadação"));
        // The establishment that processed the payment is identified by the pair, so filling
        // either field makes both mandatory.
        if (!p.CNPJPag.isEmpty() || !p.UFPag.isEmpty()) {
            Gerador.wCampo(TC::tcStr, QStringLiteral("YA03c"), QStringLiteral("CNPJPag"), 14, 14, 1, p.CNPJPag,
                           QStringLiteral("CNPJ Transacional do Pagamento"));
            Gerador.wCampo(TC::tcStr, QStringLiteral("YA03d"), QStringLiteral("UFPag"), 2, 2, 1, p.UFPag,
                           QStringLiteral("UF do CNPJ do estabelecimento onde o pagamento foi "
                                          "processado/transacionado/recebido"));
        }
        // The integration type alone decides on the card group. With tiNaoInformado, card data
        // such as the authorisation number or the brand is not written even if it is filled in.
        if (p.tpIntegra != TtpIntegra::tiNaoInformado) {
            Gerador.wGrupo(QStringLiteral("card"), QStringLiteral("YA04"));
            Gerador.wCampo(TC::tcStr, QStringLiteral("YA04a"), QStringLiteral("tpIntegra"), 1, 1, 1,
                           dfe::tpIntegraToStr(p.tpIntegra), QStringLiteral("Tipo de Integração para pagamento"));
            Gerador.wCampo(TC::tcStr, QStringLiteral("YA05"), QStringLiteral("CNPJ"), 14, 14, 0, p.CNPJ,
                           QStringLiteral("CNPJ(MF)"));
            Gerador.wCampo(TC::tcStr, QStringLiteral("YA06"), QStringLiteral("tBand"), 2, 2, 0, BandeiraCartaoToStr(p.tBand),
                           QStringLiteral("Bandeira da Operadora de Cartão"));
            Gerador.wCampo(TC::tcStr, QStringLiteral("YA07"), QStringLiteral("cAut"), 1, 128, 0, p.cAut,
                           QStringLiteral("Número da Autorização"));
            Gerador.wCampo(TC::tcStr, QStringLiteral("YA07a"), QStringLiteral("CNPJReceb"), 14, 14, 0, p.CNPJReceb,
                           QStringLiteral("CNPJ do beneficiário do pagamento"));
            Gerador.wCampo(TC::tcStr, QStringLiteral("YA07b"), QStringLiteral("idTermPag"), 0, 40, 0, p.idTermPag,
                           QStringLiteral("Identificador do terminal de pagamento"));
            Gerador.wGrupo(QStringLiteral("/card"));
        }
        // Must mirror the group opened at the top of the loop, hence the same version flag. A
        // mismatch would leave the XML unbalanced.
        Gerador.wGrupo(v4 ? QStringLiteral("/detPag") : QStringLiteral("/pag"));
    }
    if (v4) {
        // Change is held by the collection, not by a payment, because there is one value per
        // document. It goes after the last detPag and inside pag, so it has to be written before
        // the closing call.
        Gerador.wCampo(TC::tcDe2, QStringLiteral("YA09"), QStringLiteral("vTroco"), 1, 15, 0, lista.vTroco,
                       QStringLiteral("Valor do Pagamento"));
        Gerador.wGrupo(QStringLiteral("/pag"));
    }
    // Counts payments, whichever layout is used. The alert comes after the data has been written
    // and removes nothing.
    if (lista.Count() > 100)
        alertaMaximo(QStringLiteral("YA01"), QStringLiteral("pag"), 100, QString());
}

void TNFeW::GerarInfIntermed()
{
    const TinfIntermed &t = NFe->infIntermed;
    // The trimmed texts are joined so that one test covers both: the group is skipped just when
    // the two are blank or made of spaces. If one is filled, both go out as mandatory.
    if (QString(t.CNPJ.trimmed() + t.idCadIntTran.trimmed()).isEmpty())
        return;
    Gerador.wGrupo(QStringLiteral("infIntermed"), QStringLiteral("YB01"));
    Gerador.wCampo(TC::tcStr, QStringLiteral("YB02"), QStringLiteral("CNPJ"), 14, 14, 1, t.CNPJ,
                   QStringLiteral("CNPJ do Intermediador da Transação"));
    Gerador.wCampo(TC::tcStr, QStringLiteral("YB03"), QStringLiteral("idCadIntTran"), 2, 60, 1, t.idCadIntTran,
                   QStringLiteral("Nome do usuário ou identificação do perfil do vendedor no site do intermediador"));
    Gerador.wGrupo(QStringLiteral("/infIntermed"));
}

// ---- Additional information -------------------------------------------------------------------

void TNFeW::GerarInfAdic()
{
    const TInfAdic &a = NFe->InfAdic;
    // Lists the five sources of the group. A new child needs its own test here, or a document that
    // has nothing else in infAdic would lose it.
    if (vazio(a.infAdFisco) && vazio(a.infCpl) && a.obsCont.Count() == 0 && a.obsFisco.Count() == 0 &&
        a.procRef.Count() == 0)
        return;
    Gerador.wGrupo(QStringLiteral("infAdic"), QStringLiteral("Z01"));
    Gerador.wCampo(TC::tcStr, QStringLiteral("Z02"), QStringLiteral("infAdFisco"), 1, 2000, 0, a.infAdFisco,
                   QStringLiteral("Informações adicionais de interesse do Fisco"));
    Gerador.wCampo(TC::tcStr, QStringLiteral("Z03"), QStringLiteral("infCpl"), 1, 5000, 0, a.infCpl,
                   QStringLiteral("Informações complementares de interesse do Contribuinte"));
    // These three write nothing for empty lists, so they are called without tests. Their order
    // follows the Z numbering after the two free texts.
    GerarInfAdicObsCont();
    GerarInfAdicObsFisco();
    GerarInfAdicProcRef();
    Gerador.wGrupo(QStringLiteral("/infAdic"));
}

namespace {
// Shared by the taxpayer and tax authority observations, which differ just in group name and ids.
// It is a free function outside the class, so the caller has to hand over its generator.
void observacao(dfe::TGerador &g, const QString &grupo, const QString &idGrupo, const QString &idCampo,
                const QString &idTexto, const QString &xCampo, const QString &xTexto)
{
    // xCampo is an attribute, so it is built into the group name given to wGrupo. It must be
    // escaped here: a raw quote or ampersand in the text would break the opening tag.
    g.wGrupo(grupo + QStringLiteral(" xCampo=\"") + EscaparXML(xCampo) + QLatin1Char('"'), idGrupo);
    const QString campo = xCampo.trimmed();
    // The attribute does not pass through wCampo, so its length is checked by hand. The count uses
    // the trimmed, unescaped text: A&B counts as 3 characters. 20 characters pass and 21 raise the
    // alert.
    if (campo.size() > 20)
        g.wAlerta(idCampo, QStringLiteral("xCampo"), QStringLiteral("Identificação do Campo"),
                  QStringLiteral("Tamanho maior que o máximo permitido"));
    else if (campo.isEmpty())
        g.wAlerta(idCampo, QStringLiteral("xCampo"), QStringLiteral("Identificação do Campo"), MsgNenhumValor);
    g.wCampo(TC::tcStr, idTexto, QStringLiteral("xTexto"), 1, 60, 1, xTexto, QStringLiteral("Conteúdo do Campo"));
    // The closing tag takes the bare group name, without the attribute that was added on opening.
    g.wGrupo(QStringLiteral("/") + grupo);
}
} // namespace

void TNFeW::GerarInfAdicObsCont()
{
    TobsContCollection &lista = NFe->InfAdic.obsCont;
    // The limit of 10 applies to this list by itself; the tax authority observations are counted
    // separately. Entries beyond the tenth are still written.
    if (lista.Count() > 10)
        alertaMaximo(QStringLiteral("Z04"), QStringLiteral("obsCont"), 10, QStringLiteral("Observações de interesse do Contribuite"));
    for (int k = 0; k < lista.Count(); ++k)
        observacao(Gerador, QStringLiteral("obsCont"), QStringLiteral("Z04"), QStringLiteral("ZO5"), QStringLiteral("Z06"),
                   lista[k].xCampo, lista[k].xTexto);
}

void TNFeW::GerarInfAdicObsFisco()
{
    TobsFiscoCollection &lista = NFe->InfAdic.obsFisco;
    if (lista.Count() > 10)
        alertaMaximo(QStringLiteral("Z07"), QStringLiteral("obsFisco"), 10, QStringLiteral("Observações de interesse do Fisco"));
    // The name is trimmed before the call, so outer spaces do not reach the attribute.
    // GerarInfAdicObsCont passes its names as they are.
    for (int k = 0; k < lista.Count(); ++k)
        observacao(Gerador, QStringLiteral("obsFisco"), QStringLiteral("Z07"), QStringLiteral("ZO8"), QStringLiteral("Z09"),
                   lista[k].xCampo.trimmed(), lista[k].xTexto);
}

// Writes one procRef group per referenced process, with number and origin mandatory. The alert for
// more than 100 entries follows the loop, so it does not affect what is written.
void TNFeW::GerarInfAdicProcRef()
{
    TprocRefCollection &lista = NFe->InfAdic.procRef;
    for (int k = 0; k < lista.Count(); ++k) {
        const TprocRefCollectionItem &p = lista[k];
        Gerador.wGrupo(QStringLiteral("procRef"), QStringLiteral("Z10"));
        Gerador.wCampo(TC::tcStr, QStringLiteral("Z11"), QStringLiteral("nProc"), 1, 60, 1, p.nProc,
                       QStringLiteral("Identificador do processo ou ato concessório"));
        Gerador.wCampo(TC::tcStr, QStringLiteral("Z12"), QStringLiteral("indProc"), 1, 1, 1, indProcToStr(p.indProc),
                       QStringLiteral("Indicador da origem do processo"));
        // taNenhum means that no type of act was given, and the tag is then left out instead of
        // being written with a converted placeholder.
        if (p.tpAto != TtpAto::taNenhum)
            Gerador.wCampo(TC::tcStr, QStringLiteral("Z13"), QStringLiteral("tpAto"), 2, 2, 0, tpAtoToStr(p.tpAto),
                           QStringLiteral("Tipo do Ato Concessório"));
        Gerador.wGrupo(QStringLiteral("/procRef"));
    }
    if (lista.Count() > 100)
        alertaMaximo(QStringLiteral("Z10"), QStringLiteral("procRef"), 100, QString());
}

// ---- exporta, compra, cana, infRespTec --------------------------------------------------------

void TNFeW::GerarExporta()
{
    const TExporta &e = NFe->exporta;
    const QString descUF = QStringLiteral("Sigla da UF onde ocorrerá o embarque dos produtos");
    const QString descLocal = QStringLiteral("Local onde ocorrerá o embarque dos produtos");
    // Both branches write the same exporta group with ids ZA01 to ZA03, but tag names and source
    // fields differ by layout. Data filled in the fields of the other layout is ignored.
    if (!versao(3.1)) {
        if (QString(e.UFembarq.trimmed() + e.xLocEmbarq.trimmed()).isEmpty())
            return;
        Gerador.wGrupo(QStringLiteral("exporta"), QStringLiteral("ZA01"));
        Gerador.wCampo(TC::tcStr, QStringLiteral("ZA02"), QStringLiteral("UFEmbarq"), 2, 2, 1, e.UFembarq, descUF);
        // No emptiness test is needed as in the transport groups, because the state is mandatory
        // once the group is open. A record with just a place of shipment therefore has its blank
        // state validated too.
        if (!dfe::ValidarUF(e.UFembarq))
            Gerador.wAlerta(QStringLiteral("ZA02"), QStringLiteral("UFEmbarq"), descUF, MsgInvalido);
        Gerador.wCampo(TC::tcStr, QStringLiteral("ZA03"), QStringLiteral("xLocEmbarq"), 1, 60, 1, e.xLocEmbarq, descLocal);
        Gerador.wGrupo(QStringLiteral("/exporta"));
    } else {
        // xLocDespacho is not part of the test. A dispatch place filled in alone does not create
        // the group.
        if (QString(e.UFSaidaPais.trimmed() + e.xLocExporta.trimmed()).isEmpty())
            return;
        Gerador.wGrupo(QStringLiteral("exporta"), QStringLiteral("ZA01"));
        Gerador.wCampo(TC::tcStr, QStringLiteral("ZA02"), QStringLiteral("UFSaidaPais"), 2, 2, 1, e.UFSaidaPais, descUF);
        if (!dfe::ValidarUF(e.UFSaidaPais))
            Gerador.wAlerta(QStringLiteral("ZA02"), QStringLiteral("UFSaidaPais"), descUF, MsgInvalido);
        Gerador.wCampo(TC::tcStr, QStringLiteral("ZA03"), QStringLiteral("xLocExporta"), 1, 60, 1, e.xLocExporta, descLocal);
        Gerador.wCampo(TC::tcStr, QStringLiteral("ZA04"), QStringLiteral("xLocDespacho"), 1, 60, 0, e.xLocDespacho,
                       QStringLiteral("Local de Despacho"));
        Gerador.wGrupo(QStringLiteral("/exporta"));
    }
}

void TNFeW::GerarCompra()
{
    const TCompra &c = NFe->compra;
    // Blank or space-only texts count as absent. One filled text opens the group, and since the
    // three fields are optional, an order number alone is enough.
    if (QString(c.xNEmp.trimmed() + c.xPed.trimmed() + c.xCont.trimmed()).isEmpty())
        return;
    Gerador.wGrupo(QStringLiteral("compra"), QStringLiteral("ZB01"));
    Gerador.wCampo(TC::tcStr, QStringLiteral("ZB02"), QStringLiteral("xNEmp"), 1, 22, 0, c.xNEmp, QStringLiteral("Nota de Empenho"));
    Gerador.wCampo(TC::tcStr, QStringLiteral("ZB03"), QStringLiteral("xPed"), 1, 60, 0, c.xPed, QStringLiteral("Pedido"));
    Gerador.wCampo(TC::tcStr, QStringLiteral("ZB04"), QStringLiteral("xCont"), 1, 60, 0, c.xCont, QStringLiteral("Contrato"));
    Gerador.wGrupo(QStringLiteral("/compra"));
}

// Writes the sugar cane supply record. Daily supplies, monthly totals, deductions and final values
// alternate in the schema order, so the two list methods are called in between the fields and not
// at the end.
void TNFeW::GerarCana()
{
    const TCana &c = NFe->cana;
    // Harvest, reference month and the two lists decide. The quantities and values do not: a
    // record with just qTotMes filled writes nothing.
    if (vazio(c.safra) && vazio(c.ref) && c.fordia.Count() == 0 && c.deduc.Count() == 0)
        return;
    Gerador.wGrupo(QStringLiteral("cana"), QStringLiteral("ZC01"));
    Gerador.wCampo(TC::tcStr, QStringLiteral("ZC02"), QStringLiteral("safra"), 4, 9, 0, c.safra,
                   QStringLiteral("Identificação da safra"));
    Gerador.wCampo(TC::tcStr, QStringLiteral("ZC03"), QStringLiteral("ref"), 4, 9, 0, c.ref,
                   QStringLiteral("Mês e ano de referência"));
    GerarforDia();
    // Quantities carry ten decimals and a length of up to 21, while the values after the
    // deductions use the two-decimal type. The totals are written as supplied; they are not summed
    // from the daily entries here.
    Gerador.wCampo(TC::tcDe10, QStringLiteral("ZC07"), QStringLiteral("qTotMes"), 1, 21, 1, c.qTotMes,
                   QStringLiteral("Quantidade Total do Mês"));
    Gerador.wCampo(TC::tcDe10, QStringLiteral("ZC08"), QStringLiteral("qTotAnt"), 1, 21, 1, c.qTotAnt,
                   QStringLiteral("Quantidade Total Anterior"));
    Gerador.wCampo(TC::tcDe10, QStringLiteral("ZC09"), QStringLiteral("qTotGer"), 1, 21, 1, c.qTotGer,
                   QStringLiteral("Quantidade Total Geral"));
    GerarDeduc();
    // Gross value, total of deductions and net value are mandatory and taken from the record as
    // they stand. Nothing here subtracts vTotDed from vFor.
    Gerador.wCampo(TC::tcDe2, QStringLiteral("ZC13"), QStringLiteral("vFor"), 1, 15, 1, c.vFor,
                   QStringLiteral("Valor dos Fornecimentos"));
    Gerador.wCampo(TC::tcDe2, QStringLiteral("ZC14"), QStringLiteral("vTotDed"), 1, 15, 1, c.vTotDed,
                   QStringLiteral("Valor Total da Dedução"));
    Gerador.wCampo(TC::tcDe2, QStringLiteral("ZC15"), QStringLiteral("vLiqFor"), 1, 15, 1, c.vLiqFor,
                   QStringLiteral("Valor Líquido dos Fornecimentos"));
    Gerador.wGrupo(QStringLiteral("/cana"));
}

void TNFeW::GerarforDia()
{
    TForDiaCollection &lista = NFe->cana.fordia;
    // The limit of 31 is one entry for each possible day of a month. The check counts entries and
    // does not look at the day numbers.
    if (lista.Count() > 31)
        alertaMaximo(QStringLiteral("ZC04"), QStringLiteral("forDia"), 31, QStringLiteral("Grupo de Fornecimento diário de cana"));
    for (int k = 0; k < lista.Count(); ++k) {
        // The day is an attribute, so it is joined to the group name. Being an integer it needs no
        // escaping, unlike the observation names.
        Gerador.wGrupo(QStringLiteral("forDia dia=\"") + QString::number(lista[k].dia) + QLatin1Char('"'),
                       QStringLiteral("ZC04"));
        Gerador.wCampo(TC::tcDe10, QStringLiteral("ZC06"), QStringLiteral("qtde"), 11, 21, 1, lista[k].qtde,
                       QStringLiteral("Quantidade"));
        Gerador.wGrupo(QStringLiteral("/forDia"));
    }
}

void TNFeW::GerarDeduc()
{
    TDeducCollection &lista = NFe->cana.deduc;
    // More than 10 deductions raise an alert, and the loop still writes them all.
    if (lista.Count() > 10)
        alertaMaximo(QStringLiteral("ZC10"), QStringLiteral("deduc"), 10,
                     QStringLiteral("Grupo de Deduções – Taxas e Contribuições"));
    for (int k = 0; k < lista.Count(); ++k) {
        Gerador.wGrupo(QStringLiteral("deduc"), QStringLiteral("ZC10"));
        Gerador.wCampo(TC::tcStr, QStringLiteral("ZC11"), QStringLiteral("xDed"), 1, 60, 1, lista[k].xDed,
                       QStringLiteral("Descrição da Dedução"));
        Gerador.wCampo(TC::tcDe2, QStringLiteral("ZC12"), QStringLiteral("vDed"), 1, 15, 1, lista[k].vDed,
                       QStringLiteral("Valor da Dedução"));
        Gerador.wGrupo(QStringLiteral("/deduc"));
    }
}

// Identifies the technical contact responsible for the issuing software. The CNPJ alone decides:
// without it, contact, e-mail and phone are not written, and with it the three become mandatory.
void TNFeW::GerarinfRespTec()
{
    const TinfRespTec &r = NFe->infRespTec;
    if (r.CNPJ.isEmpty())
        return;
    Gerador.wGrupo(QStringLiteral("infRespTec"), QStringLiteral("#081"));
    Gerador.wCampoCNPJ(QStringLiteral("#82"), r.CNPJ, 1058, true);
    Gerador.wCampo(TC::tcStr, QStringLiteral("#083"), QStringLiteral("xContato"), 2, 60, 1, r.xContato,
                   QStringLiteral("Nome da pessoa a ser contatada"));
    Gerador.wCampo(TC::tcStr, QStringLiteral("#084"), QStringLiteral("email"), 6, 60, 1, r.email,
                   QStringLiteral("Endereço de E-mail"));
    Gerador.wCampo(TC::tcStr, QStringLiteral("#085"), QStringLiteral("fone"), 7, 12, 1, r.fone, QStringLiteral("Telefone"));
    // The security code comes from the writer's own settings, not from the NFe object. Identifier
    // and token are both required; with just one of them set, neither tag is written.
    if (IdCSRT != 0 && !CSRT.isEmpty()) {
        Gerador.wCampo(TC::tcInt, QStringLiteral("#086"), QStringLiteral("idCSRT"), 2, 2, 1, IdCSRT,
                       QStringLiteral("Identificador do código de segurança do responsável técnico"));
        // The token itself is not written to the XML, just a hash of it combined with the access
        // key. ChaveNFe must therefore already hold the final key of this document when the method
        // runs.
        Gerador.wCampo(TC::tcStr, QStringLiteral("#087"), QStringLiteral("hashCSRT"), 28, 28, 1,
                       dfe::CalcularHashCSRT(CSRT, ChaveNFe),
                       QStringLiteral("Hash do token do código de segurança do responsável técnico"));
    }
    Gerador.wGrupo(QStringLiteral("/infRespTec"));
}

} // namespace nfe
