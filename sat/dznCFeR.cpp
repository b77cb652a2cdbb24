/*
 * Fills the fields of a TCFe, owned by the caller, from CF-e XML text. LerXml goes through the
 * text group by group: each rExtrai call narrows the shared Leitor to one group at a given level,
 * and the rCampo and rAtributo calls after it read from that group, so extractions and reads
 * cannot be reordered freely. LerItem handles one det group and relies on LerXml having just
 * selected it. The version held in infCFe decides which later fields are read, so that block has
 * to come first.
 */
#include "sat/dznCFeR.h"

#include "platform/Excecao.h"
#include "platform/TextoUtil.h"

namespace sat::dznCFe {

namespace {
using TC = dfe::TdznTipoCampo;

QString S(const char *s)
{
    return QString::fromUtf8(s);
}

// Raw units are ten-thousandths, matching the four places used in decimalAtributo, so 700 is
// version 0.07, 800 is 0.08 and 900 is 0.09.
const Currency V007 = Currency::fromRaw(700);
const Currency V008 = Currency::fromRaw(800);
const Currency V009 = Currency::fromRaw(900);

// Attribute read as a decimal; nullopt when missing or unreadable.
std::optional<Currency> decimalAtributo(const QString &texto)
{
    if (platform::trimControle(texto).isEmpty())
        return std::nullopt;
    const auto d = dfe::Decimal::ler(platform::trimControle(texto));
    if (!d)
        return std::nullopt;
    const auto r = d->escalado(4);
    if (!r)
        return std::nullopt;
    return Currency::fromRaw(*r);
}

// Rejects text that is not an integer instead of turning it into 0. " 7 " gives 7 after trimming,
// while an empty text or "1a" throws, with the untrimmed text in the message.
int inteiroEstrito(const QString &texto)
{
    bool ok = false;
    const int v = platform::trimControle(texto).toInt(&ok);
    if (!ok)
        throw platform::EConvertError(QLatin1Char('\'') + texto + S("' is not a valid integer value"));
    return v;
}
} // namespace

// Only a reference is kept, so the TCFe must outlive this reader.
TCFeR::TCFeR(TCFe &AOwner)
    : m_CFe(AOwner)
{
}

// Returns true whenever it finishes; failure shows only as an exception. Nothing is rolled back,
// so an exception at a later item leaves the groups and items read before it in the document.
bool TCFeR::LerXml()
{
    dfe::TLeitor &L = Leitor;
    auto str = [&](const char *tag) { return L.rCampo(TC::tcStr, S(tag)).toString(); };
    auto esp = [&](const char *tag) { return L.rCampo(TC::tcEsp, S(tag)).toString(); };
    auto inteiro = [&](const char *tag) { return L.rCampo(TC::tcInt, S(tag)).toInt(); };
    auto moeda = [&](const char *tag) { return L.rCampo(TC::tcDe2, S(tag)).toCurrency(); };
    bool ok = false;

    if (!L.EmArvore())
        L.AnalisarXml();
    // A full CF-e (one holding nserieSAT) replaces the document; the application's part fills it.
    if (!L.rExtrai(1, S("nserieSAT")).isEmpty())
        m_CFe.Clear();

    // infCFe attributes
    if (!L.rExtrai(1, S("infCFe")).isEmpty()) {
        // The key is kept in upper case without its prefix: "CFe3525" becomes "CFE3525" and then
        // "3525". TCFeW puts the prefix back when it writes the attribute.
        m_CFe.infCFe.ID = L.rAtributo(S("Id")).toUpper().remove(S("CFE"));
        // An attribute that is missing or unreadable leaves the stored value alone, and the
        // version tests further down then use that stored value.
        if (const auto v = decimalAtributo(L.rAtributo(S("versao"))))
            m_CFe.infCFe.versao = *v;
        {
            bool okSB = false;
            const int sb = platform::trimControle(L.rAtributo(S("versaoSB"))).toInt(&okSB);
            if (okSB)
                m_CFe.infCFe.versaoSB = sb;
        }
        if (const auto v = decimalAtributo(L.rAtributo(S("versaoDadosEnt"))))
            m_CFe.infCFe.versaoDadosEnt = *v;
    }

    // ide
    if (!L.rExtrai(1, S("ide")).isEmpty()) {
        Tide &ide = m_CFe.ide;
        ide.cUF = inteiro("cUF");
        ide.cNF = inteiro("cNF");
        ide.modelo = inteiro("mod");
        ide.nserieSAT = inteiro("nserieSAT");
        ide.nCFe = inteiro("nCFe");
        ide.setdEmi(L.rCampo(TC::tcDatCFe, S("dEmi")).toDate());
        ide.sethEmi(L.rCampo(TC::tcHorCFe, S("hEmi")).toTime());
        ide.cDV = inteiro("cDV");
        ide.tpAmb = dfe::StrToTpAmb(ok, str("tpAmb"));
        ide.CNPJ = esp("CNPJ");
        ide.signAC = str("signAC");
        ide.assinaturaQRCODE = str("assinaturaQRCODE");
        ide.numeroCaixa = inteiro("numeroCaixa");
    }

    // emit: texts and codes replace only when present
    if (!L.rExtrai(1, S("emit")).isEmpty()) {
        TEmit &em = m_CFe.Emit;
        // Blank text leaves the emitter data already in the document untouched. Trimming serves
        // only the test; the value is stored as read.
        auto substitui = [](QString &campo, const QString &lido) {
            if (!platform::trimControle(lido).isEmpty())
                campo = lido;
        };
        substitui(em.CNPJ, L.rCampoCNPJCPF());
        substitui(em.xNome, str("xNome"));
        substitui(em.xFant, str("xFant"));
        substitui(em.IE, str("IE"));
        substitui(em.IM, str("IM"));
        if (const QString t = str("cRegTrib"); !t.isEmpty())
            em.cRegTrib = dfe::StrToRegTrib(ok, t);
        if (const QString t = str("cRegTribISSQN"); !t.isEmpty())
            em.cRegTribISSQN = dfe::StrToRegTribISSQN(ok, t);
        if (const QString t = str("indRatISSQN"); !t.isEmpty())
            em.indRatISSQN = dfe::StrToindRatISSQN(ok, t);
        // Comes after the emitter's own fields because this extraction moves the reader down to
        // the address. The address fields are assigned without the blank test used above.
        if (!L.rExtrai(2, S("enderEmit")).isEmpty()) {
            TenderEmit &e = em.EnderEmit;
            e.xLgr = str("xLgr");
            e.nro = str("nro");
            e.xCpl = str("xCpl");
            e.xBairro = str("xBairro");
            e.xMun = str("xMun");
            e.CEP = inteiro("CEP");
        }
    }

    if (!L.rExtrai(1, S("dest")).isEmpty()) {
        m_CFe.Dest.CNPJCPF = L.rCampoCNPJCPF();
        m_CFe.Dest.xNome = str("xNome");
    }

    if (!L.rExtrai(1, S("entrega")).isEmpty()) {
        TEntrega &e = m_CFe.Entrega;
        e.xLgr = str("xLgr");
        e.nro = str("nro");
        e.xCpl = str("xCpl");
        e.xBairro = str("xBairro");
        e.xMun = str("xMun");
        e.UF = str("UF");
    }

    // Items, in document order.
    for (int n = 1; !L.rExtrai(1, S("det"), QString(), n).isEmpty(); ++n)
        LerItem();

    if (!L.rExtrai(1, S("total")).isEmpty()) {
        TTotal &t = m_CFe.Total;
        // Read before the level 2 extractions, which move the reader away from total. Narrowing to
        // a subgroup also separates tags that share a name, such as vPIS in ICMSTot and in
        // ISSQNtot.
        t.vCFe = moeda("vCFe");
        t.vCFeLei12741 = moeda("vCFeLei12741");
        if (!L.rExtrai(2, S("ICMSTot")).isEmpty()) {
            t.ICMSTot.vICMS = moeda("vICMS");
            t.ICMSTot.vProd = moeda("vProd");
            t.ICMSTot.vDesc = moeda("vDesc");
            t.ICMSTot.vPIS = moeda("vPIS");
            t.ICMSTot.vCOFINS = moeda("vCOFINS");
            t.ICMSTot.vPISST = moeda("vPISST");
            t.ICMSTot.vCOFINSST = moeda("vCOFINSST");
            t.ICMSTot.vOutro = moeda("vOutro");
        }
        if (!L.rExtrai(2, S("ISSQNtot")).isEmpty()) {
            t.ISSQNtot.vBC = moeda("vBC");
            t.ISSQNtot.vISS = moeda("vISS");
            t.ISSQNtot.vPIS = moeda("vPIS");
            t.ISSQNtot.vCOFINS = moeda("vCOFINS");
            t.ISSQNtot.vPISST = moeda("vPISST");
            t.ISSQNtot.vCOFINSST = moeda("vCOFINSST");
        }
        if (!L.rExtrai(2, S("DescAcrEntr")).isEmpty()) {
            t.DescAcrEntr.vDescSubtot = moeda("vDescSubtot");
            t.DescAcrEntr.vAcresSubtot = moeda("vAcresSubtot");
        }
    }

    if (!L.rExtrai(1, S("pgto")).isEmpty()) {
        // Belongs to pgto itself, so it is read before the MP loop changes the current group.
        m_CFe.Pagto.vTroco = moeda("vTroco");
        for (int n = 1; !L.rExtrai(2, S("MP"), QString(), n).isEmpty(); ++n) {
            TMPCollectionItem &mp = m_CFe.Pagto.New();
            mp.cMP = dfe::StrToCodigoMP(ok, str("cMP"));
            mp.vMP = moeda("vMP");
            mp.cAdmC = inteiro("cAdmC");
            if (m_CFe.infCFe.versao >= V009)
                mp.cAut = str("cAut");
        }
    }

    if (!L.rExtrai(1, S("infAdic")).isEmpty()) {
        m_CFe.InfAdic.infCpl = str("infCpl");
        // Up to 0.07 these entries sit inside infAdic. Filling both lists lets TCFeW find them
        // whichever place its layout version calls for: InfAdic.obsFisco up to 0.07, the
        // document's own list from 0.08.
        if (m_CFe.infCFe.versao <= V007) {
            for (int n = 1; !L.rExtrai(2, S("obsFisco"), QString(), n).isEmpty(); ++n) {
                TobsFiscoCollectionItem &o = m_CFe.InfAdic.obsFisco.New();
                o.xCampo = L.rAtributo(S("xCampo"));
                o.xTexto = str("xTexto");
                TobsFiscoCollectionItem &copia = m_CFe.obsFisco.New();
                copia.xCampo = o.xCampo;
                copia.xTexto = o.xTexto;
            }
        }
    }

    if (m_CFe.infCFe.versao >= V008) {
        for (int n = 1; !L.rExtrai(1, S("obsFisco"), QString(), n).isEmpty(); ++n) {
            TobsFiscoCollectionItem &o = m_CFe.obsFisco.New();
            o.xCampo = L.rAtributo(S("xCampo"));
            o.xTexto = str("xTexto");
        }
    }

    // The signature stands beside infCFe, not inside it, so the search goes back to the whole
    // text. Without this the reads would look in the last group extracted.
    L.Grupo = L.Arquivo;
    m_CFe.signature.URI = L.rAtributo(S("URI"), S("Reference"));
    m_CFe.signature.DigestValue = str("DigestValue");
    m_CFe.signature.SignatureValue = str("SignatureValue");
    m_CFe.signature.X509Certificate = str("X509Certificate");
    return true;
}

// Works down from det to prod and imposto, reading each level's own fields before the next
// extraction leaves that level. The position it ends in does not matter, because the loop in
// LerXml extracts again at level 1.
void TCFeR::LerItem()
{
    dfe::TLeitor &L = Leitor;
    auto str = [&](const char *tag) { return L.rCampo(TC::tcStr, S(tag)).toString(); };
    auto inteiro = [&](const char *tag) { return L.rCampo(TC::tcInt, S(tag)).toInt(); };
    auto moeda = [&](const char *tag) { return L.rCampo(TC::tcDe2, S(tag)).toCurrency(); };
    auto moeda4 = [&](const char *tag) { return L.rCampo(TC::tcDe4, S(tag)).toCurrency(); };
    bool ok = false;

    // Checked before New(), so that a bad number throws without leaving an empty item behind.
    const int nItem = inteiroEstrito(L.rAtributo(S("nItem")));
    TDetCollectionItem &det = m_CFe.Det.New();
    det.nItem = nItem;
    det.infAdProd = str("infAdProd");

    L.rExtrai(2, S("prod"));
    TProd &prod = det.Prod;
    prod.cProd = str("cProd");
    prod.cEAN = str("cEAN");
    prod.xProd = str("xProd");
    prod.NCM = str("NCM");
    if (m_CFe.infCFe.versao >= V008)
        prod.CEST = str("CEST");
    prod.CFOP = L.rCampo(TC::tcEsp, S("CFOP")).toString();
    prod.uCom = str("uCom");
    // Quantity and unit price stay as Decimal instead of Currency, and become a default Decimal
    // when the field yields none.
    prod.qCom = L.rCampo(TC::tcDe4, S("qCom")).toDecimal().value_or(dfe::Decimal());
    prod.vUnCom = L.rCampo(TC::tcDe10, S("vUnCom")).toDecimal().value_or(dfe::Decimal());
    prod.vProd = moeda("vProd");
    prod.indRegra = dfe::StrToindRegra(ok, str("indRegra"));
    prod.vDesc = moeda("vDesc");
    prod.vOutro = moeda("vOutro");
    prod.vItem = moeda("vItem");
    prod.vRatDesc = moeda("vRatDesc");
    prod.vRatAcr = moeda("vRatAcr");
    // The fuel flag is inferred from the truncation rule. TCFeW::GerarDetProd derives the rule
    // from the flag, so the pair survives a read followed by a write.
    prod.EhCombustivel = prod.indRegra == TpcnindRegra::irTruncamento;
    // Nine digits, the width TCFeW gives this field, fit in an int: 999999999 is below 2147483647.
    prod.cANP = int(L.rCampo(TC::tcInt64, S("cANP")).toInt64());
    for (int n = 1; !L.rExtrai(3, S("obsFiscoDet"), QString(), n).isEmpty(); ++n) {
        TobsFiscoDetCollectionItem &o = prod.obsFiscoDet.New();
        o.xCampoDet = L.rAtributo(S("xCampoDet"));
        o.xTextoDet = str("xTextoDet");
    }

    TImposto &imp = det.Imposto;
    if (L.rExtrai(2, S("imposto")).isEmpty())
        return;
    imp.vItem12741 = moeda("vItem12741");
    // The subgroup (ICMS00, ICMS40, ICMSSN102 or ICMSSN900) is not examined; the fields are looked
    // up by tag under ICMS as a whole.
    if (!L.rExtrai(3, S("ICMS")).isEmpty()) {
        imp.ICMS.orig = dfe::StrToOrig(ok, str("Orig"));
        imp.ICMS.CST = dfe::StrToCSTICMS(ok, str("CST"));
        imp.ICMS.CSOSN = dfe::StrToCSOSNIcms(ok, QString::number(inteiro("CSOSN")));
        imp.ICMS.pICMS = moeda("pICMS");
        imp.ICMS.vICMS = moeda("vICMS");
    }
    if (!L.rExtrai(3, S("PIS")).isEmpty()) {
        imp.PIS.CST = dfe::StrToCSTPIS(ok, str("CST"));
        imp.PIS.vBC = moeda("vBC");
        // Rates and unit quantities use four decimals where amounts use two; a rate of 0.0165
        // would lose digits at two places.
        imp.PIS.pPIS = moeda4("pPIS");
        imp.PIS.vPIS = moeda("vPIS");
        imp.PIS.qBCProd = moeda4("qBCProd");
        imp.PIS.vAliqProd = moeda4("vAliqProd");
    }
    if (!L.rExtrai(3, S("PISST")).isEmpty()) {
        imp.PISST.vBc = moeda("vBC");
        imp.PISST.pPis = moeda4("pPIS");
        imp.PISST.qBCProd = moeda4("qBCProd");
        imp.PISST.vAliqProd = moeda4("vAliqProd");
        imp.PISST.vPIS = moeda("vPIS");
    }
    if (!L.rExtrai(3, S("COFINS")).isEmpty()) {
        imp.COFINS.CST = dfe::StrToCSTCOFINS(ok, str("CST"));
        imp.COFINS.vBC = moeda("vBC");
        imp.COFINS.pCOFINS = moeda4("pCOFINS");
        imp.COFINS.qBCProd = moeda4("qBCProd");
        imp.COFINS.vAliqProd = moeda4("vAliqProd");
        imp.COFINS.vCOFINS = moeda("vCOFINS");
    }
    if (!L.rExtrai(3, S("COFINSST")).isEmpty()) {
        imp.COFINSST.vBC = moeda("vBC");
        imp.COFINSST.pCOFINS = moeda4("pCOFINS");
        imp.COFINSST.qBCProd = moeda4("qBCProd");
        imp.COFINSST.vAliqProd = moeda4("vAliqProd");
        imp.COFINSST.vCOFINS = moeda("vCOFINS");
    }
    if (!L.rExtrai(3, S("ISSQN")).isEmpty()) {
        TISSQN &iss = imp.ISSQN;
        iss.vDeducISSQN = moeda("vDeducISSQN");
        iss.vBC = moeda("vBC");
        iss.vAliq = moeda("vAliq");
        iss.vISSQN = moeda("vISSQN");
        iss.cMunFG = inteiro("cMunFG");
        iss.cListServ = str("cListServ");
        iss.cServTribMun = str("cServTribMun");
        iss.cNatOp = inteiro("cNatOp");
        iss.indIncFisc = dfe::StrToindIncentivo(ok, QString::number(inteiro("indIncFisc")));
    }
}

} // namespace sat::dznCFe
