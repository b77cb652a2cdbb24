/*
 * Resets the CF-e sale model, turns it into XML and back, and chooses how many decimals a unit
 * price is written with. TCFe hands itself to a TCFeW to be written or to a TCFeR to be filled,
 * and keeps the text produced or given in m_XMLOriginal. GetAsXMLString and SaveToFile use that
 * kept text first, so after changing fields call GerarXML, or the earlier text goes out again.
 */
#include "sat/dznCFe.h"

#include "sat/dznCFeR.h"
#include "sat/dznCFeW.h"

#include <limits>

namespace sat::dznCFe {

int casasDoValorUnitario(const dfe::Decimal &vUnCom, Currency qCom)
{
    // Both factors become integers, the price at ten decimals and the quantity at four. Price
    // 1.255 and quantity 10 give 12550000000 x 100000, and dividing by 10^12 leaves 1255 cents; at
    // 1.25 or 1.26 the total would be 1250 or 1260.
    const std::optional<__int128> unitario = vUnCom.escaladoLargo(10);
    if (!unitario || *unitario <= 0 || qCom.raw() <= 0)
        return 2;
    // quantity x price at ten decimals (scale 10^14), to the cent; two decimals for what no amount holds.
    const __int128 escala = 1000000000000LL;
    const __int128 maximo = __int128(std::numeric_limits<int64_t>::max() / 100) * escala;
    // Dividing the limit, instead of multiplying first, keeps the 128-bit product from
    // overflowing. The limit also holds the cents to INT64_MAX / 100, which leaves room for the
    // two further decimals of a Currency.
    if (*unitario > maximo / qCom.raw())
        return 2;
    const Currency valor = Currency::fromCents(
        platform::divRound(*unitario * qCom.raw(), escala, platform::RoundMode::HalfAwayFromZero));
    return dfe::casasDoUnitario(vUnCom, qCom, valor, 2, 3).value_or(2);
}

void TInfCFe::Clear()
{
    versao = Currency();
    versaoDadosEnt = Currency();
    versaoSB = 0;
    ID.clear();
}

void Tide::Clear()
{
    cUF = 0;
    modelo = 0;
    nserieSAT = 0;
    tpAmb = TdznTipoAmbiente::taHomologacao;
    CNPJ.clear();
    signAC.clear();
    numeroCaixa = 0;
    ClearSessao();
}

void Tide::ClearSessao()
{
    cNF = 0;
    nCFe = 0;
    m_dhEmi.Clear();
    cDV = 0;
    assinaturaQRCODE.clear();
}

void TenderEmit::Clear()
{
    xLgr.clear();
    nro.clear();
    xCpl.clear();
    xBairro.clear();
    xMun.clear();
    CEP = 0;
}

void TEmit::Clear()
{
    CNPJ.clear();
    xNome.clear();
    xFant.clear();
    EnderEmit.Clear();
    IE.clear();
    IM.clear();
    cRegTrib = TdznRegTrib::RTSimplesNacional;
    cRegTribISSQN = TdznRegTribISSQN::RTISSNenhum;
    indRatISSQN = TpcnindRatISSQN::irSim;
}

void TDest::Clear()
{
    CNPJCPF.clear();
    xNome.clear();
}

void TEntrega::Clear()
{
    xLgr.clear();
    nro.clear();
    xCpl.clear();
    xBairro.clear();
    xMun.clear();
    UF.clear();
}

void TProd::Clear()
{
    cProd.clear();
    cEAN.clear();
    EhCombustivel = false;
    xProd.clear();
    NCM.clear();
    CEST.clear();
    CFOP.clear();
    uCom.clear();
    qCom = {};
    vUnCom = {};
    vProd = Currency();
    indRegra = TpcnindRegra::irArredondamento;
    vDesc = Currency();
    vOutro = Currency();
    vItem = Currency();
    vRatDesc = Currency();
    vRatAcr = Currency();
    obsFiscoDet.Clear();
    cANP = 0;
}

// A fresh object supplies the in-class defaults, so a field added to the class is reset with no
// change here. The Clear methods that list their members need a new line for a new field.
void TICMS::Clear()
{
    *this = TICMS();
}

void TPIS::Clear()
{
    *this = TPIS();
}

void TPISST::Clear()
{
    *this = TPISST();
}

void TCOFINS::Clear()
{
    *this = TCOFINS();
}

void TCOFINSST::Clear()
{
    *this = TCOFINSST();
}

void TISSQN::Clear()
{
    *this = TISSQN();
}

void TImposto::Clear()
{
    vItem12741 = Currency();
    ICMS.Clear();
    PIS.Clear();
    PISST.Clear();
    COFINS.Clear();
    COFINSST.Clear();
    ISSQN.Clear();
}

void TDetCollectionItem::Clear()
{
    nItem = 0;
    infAdProd.clear();
    Prod.Clear();
    Imposto.Clear();
}

void TICMSTot::Clear()
{
    *this = TICMSTot();
}

void TISSQNtot::Clear()
{
    *this = TISSQNtot();
}

void TDescAcrEntr::Clear()
{
    *this = TDescAcrEntr();
}

void TTotal::Clear()
{
    ICMSTot.Clear();
    vCFe = Currency();
    ISSQNtot.Clear();
    DescAcrEntr.Clear();
    vCFeLei12741 = Currency();
}

void TInfAdic::Clear()
{
    infCpl.clear();
    obsFisco.Clear();
}

TCFe::TCFe()
{
    Clear();
}

void TCFe::Clear()
{
    infCFe.Clear();
    ide.Clear();
    Emit.Clear();
    ClearSessao();
}

// The kept XML goes with the sale, so the next GetAsXMLString writes the new one. Pagto.Clear is
// TMPCollection's own version, which also zeroes vTroco.
void TCFe::ClearSessao()
{
    m_XMLOriginal.clear();
    NomeArquivo.clear();
    ide.ClearSessao();
    Dest.Clear();
    Entrega.Clear();
    Det.Clear();
    Total.Clear();
    Pagto.Clear();
    InfAdic.Clear();
    obsFisco.Clear();
    signature.Clear();
}

QByteArray TCFe::GerarXML(bool ApenasTagsAplicacao)
{
    TCFeW writer(*this);
    writer.Gerador.Opcoes.RetirarAcentos = RetirarAcentos;
    writer.Gerador.Opcoes.RetirarEspacos = RetirarEspacos;
    writer.Gerador.Opcoes.IdentarXML = IdentarXML;
    writer.Gerador.Opcoes.TamanhoIdentacao = TamanhoIdentacao;
    writer.Opcoes.AjustarTagNro = AjustarTagNro;
    writer.GerarXml(ApenasTagsAplicacao); // alerts are left to the SAT's own validation
    // Replaces the kept text whichever form was asked for: after GerarXML(true), GetAsXMLString
    // returns the request and not the full document.
    m_XMLOriginal = ComDeclaracaoUTF8(writer.Gerador.ArquivoFormatoXML);
    return m_XMLOriginal;
}

QByteArray TCFe::GetAsXMLString()
{
    if (!m_XMLOriginal.isEmpty())
        return m_XMLOriginal;
    return GerarXML(false);
}

void TCFe::SetXMLString(const QByteArray &AValue)
{
    TCFeR reader(*this);
    reader.Leitor.Arquivo = TextoParaLeitura(AValue);
    reader.LerXml();
    // Stored after the read, because TCFe::Clear empties this member too.
    m_XMLOriginal = AValue;
}

bool TCFe::LoadFromFile(const QString &AFileName)
{
    SetXMLString(LerArquivo(AFileName));
    NomeArquivo = AFileName;
    return true;
}

bool TCFe::SaveToFile(const QString &AFileName)
{
    GravarArquivo(AFileName, GetAsXMLString());
    NomeArquivo = AFileName;
    return true;
}

} // namespace sat::dznCFe
