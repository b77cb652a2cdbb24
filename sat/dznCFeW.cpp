/*
 * Builds the XML text of a CF-e from a TCFe, using one Gerador that collects both the text and the
 * alerts. GerarXml opens the root, has the group writers run in layout order and then adds the
 * signature if the options ask for it. The same writers serve two outputs, the full document and
 * the application's part alone, and m_ApenasTagsAplicacao tells them which one is being built.
 * Doubtful data produces an alert and does not stop the writing. Differences between layouts
 * depend on versaoDadosEnt, whereas TCFeR tests versao.
 */
#include "sat/dznCFeW.h"

#include "dfe_base/DAZuDFeUtil.h"
#include "platform/TextoUtil.h"

namespace sat::dznCFe {

namespace {
using TC = dfe::TdznTipoCampo;
using TA = dfe::TdznTagAssinatura;

// Versions in raw Currency units of one ten-thousandth: 700 is 0.07, 800 is 0.08, 900 is 0.09 and
// 1000 is 0.10.
const Currency V007 = Currency::fromRaw(700);
const Currency V008 = Currency::fromRaw(800);
const Currency V009 = Currency::fromRaw(900);
const Currency V010 = Currency::fromRaw(1000);

QString S(const char *s)
{
    return QString::fromUtf8(s);
}

QString trim(const QString &s)
{
    return platform::trimControle(s);
}

// Zero and negative amounts both count as not filled in. The optional groups below use this to
// leave themselves out when no amount was given.
bool positivo(Currency c)
{
    return c > Currency();
}

// Ends in a space because the callers append the limit, as in "Máximo 500". The accented text is
// UTF-8, so it has to pass through S().
const char *const MsgMaxOcorrencias = "Número de ocorrências maior que o máximo permitido - Máximo ";
} // namespace

// Keeps a reference, so the TCFe must outlive the writer. GerarXml also changes that document: it
// sets the signature URI when it writes a signature, and GerarDetProd sets indRegra on each item.
TCFeW::TCFeW(TCFe &AOwner)
    : m_CFe(AOwner)
{
    // The entries are the opening text of groups, attributes included. "infCFe versao" is the
    // start of both headers GerarXml can build, the one with versao and the one that begins at
    // versaoDadosEnt.
    Gerador.IgnorarTagNivel = S("|?xml version|CFe xmlns|infCFe versao|obsCont|obsFisco|");
}

// Uses the digits of the key alone, so an ID of "CFe3525" gives "3525-cfe.xml" with or without the
// prefix.
QString TCFeW::ObterNomeArquivo() const
{
    return SoDigitos(m_CFe.infCFe.ID) + S("-cfe.xml");
}

// Picks the occurrence for a field. With soCompleto true and only the application's part being
// built, the result is -1; otherwise the given number passes through. For example doc(true, 1) is
// 1 for the full document and -1 for the application's part. The conditional applies to the whole
// && expression, because && binds more tightly than the ?: operator.
qint16 TCFeW::doc(bool soCompleto, qint16 ocorrencia) const
{
    return soCompleto && m_ApenasTagsAplicacao ? qint16(-1) : ocorrencia;
}

// Returns true when the alert list is empty. On false the text has still been written to the end,
// so the caller decides whether the alerts matter.
bool TCFeW::GerarXml(bool ApenasTagsAplicacao)
{
    // Must be set before any group is written, since doc() and several writers consult it.
    m_ApenasTagsAplicacao = ApenasTagsAplicacao;
    Gerador.LayoutArquivoTXT.clear();

    Gerador.wGrupo(S("CFe"));

    QString infCFe = S("infCFe");
    if (!ApenasTagsAplicacao)
        infCFe += S(" versao=\"") + m_CFe.infCFe.versao.toString(2) + QLatin1Char('"');
    infCFe += S(" versaoDadosEnt=\"") + m_CFe.infCFe.versaoDadosEnt.toString(2) + QLatin1Char('"');
    if (!ApenasTagsAplicacao) {
        // Padded with zeros to six digits: 10300 is written as 010300. A longer number is not cut.
        infCFe += S(" versaoSB=\"") + QString::number(m_CFe.infCFe.versaoSB).rightJustified(6, QLatin1Char('0')) +
                  QLatin1Char('"');
        // The key is kept without its prefix; the attribute carries "CFe" + key.
        QString id = m_CFe.infCFe.ID;
        // The test ignores case, so a key that already starts with "CFE" or "CFe" does not get a
        // second prefix. An empty key stays empty and the attribute is still written.
        if (!id.isEmpty() && !id.startsWith(S("CFe"), Qt::CaseInsensitive))
            id.prepend(S("CFe"));
        infCFe += S(" Id=\"") + EscaparAtributo(id) + QLatin1Char('"');
    }
    Gerador.wGrupo(infCFe, S("A01"));
    GerarInfCFe();
    Gerador.wGrupo(S("/infCFe"));

    bool assinar = false;
    const dfe::TSignature &sig = m_CFe.signature;
    // completa needs all three parts and vazia needs all three missing. A signature with only some
    // of them is neither, so it is written under taSempre alone.
    const bool completa = !sig.DigestValue.isEmpty() && !sig.SignatureValue.isEmpty() && !sig.X509Certificate.isEmpty();
    const bool vazia = sig.DigestValue.isEmpty() && sig.SignatureValue.isEmpty() && sig.X509Certificate.isEmpty();
    switch (Opcoes.GerarTagAssinatura) {
    case TA::taNunca: assinar = false; break;
    case TA::taSempre: assinar = true; break;
    case TA::taSomenteSeAssinada: assinar = completa; break;
    case TA::taSomenteParaNaoAssinada: assinar = vazia; break;
    }
    if (assinar) {
        // The URI is refreshed from the current key, so it follows the ID even when the signature
        // was read from another text.
        m_CFe.signature.URI = SoDigitos(m_CFe.infCFe.ID);
        // The signature has a Gerador of its own. It takes over this writer's indentation before
        // it generates, because its finished text is then inserted here as it is.
        m_CFe.signature.Gerador.Opcoes.IdentarXML = Gerador.Opcoes.IdentarXML;
        m_CFe.signature.Gerador.Opcoes.NivelIdentacao = Gerador.Opcoes.NivelIdentacao;
        m_CFe.signature.Gerador.Opcoes.TamanhoIdentacao = Gerador.Opcoes.TamanhoIdentacao;
        m_CFe.signature.GerarXML();
        Gerador.wTexto(m_CFe.signature.Gerador.ArquivoFormatoXML);
    }

    Gerador.wGrupo(S("/CFe"));
    return Gerador.ListaDeAlertas.isEmpty();
}

// The call order is the order of the groups in the XML. Each writer leaves its group closed, so
// the next one starts directly under infCFe.
void TCFeW::GerarInfCFe()
{
    GerarIde();
    GerarEmit();
    GerarDest();
    GerarEntrega();
    GerarDet();
    GerarTotal();
    GerarPagto();
    GerarInfAdic();
    // From 0.08 obsFisco is a group directly under infCFe. Up to 0.07 GerarInfAdic writes it
    // inside infAdic, so the two version tests never both hold.
    if (m_CFe.infCFe.versaoDadosEnt >= V008)
        GerarCFeObsFisco();
}

// In the application's part only CNPJ, signAC and numeroCaixa keep their normal occurrence. The
// other fields go through doc(true, 0) and belong to the full document.
void TCFeW::GerarIde()
{
    const Tide &ide = m_CFe.ide;
    Gerador.wGrupo(S("ide"), S("B01"));
    Gerador.wCampo(TC::tcInt, S("B02"), S("cUF"), 2, 2, doc(true, 0), ide.cUF, S("Código da UF do emitente do Documento Fiscal"));
    // The state code is checked only for the full document, as it is not one of the fields the
    // application supplies.
    if (!m_ApenasTagsAplicacao && !dfe::ValidarCodigoUF(ide.cUF))
        Gerador.wAlerta(S("B02"), S("cUF"), S("Código da UF do emitente do Documento Fiscal"), S("Conteúdo inválido"));
    Gerador.wCampo(TC::tcInt, S("B03"), S("cNF"), 6, 6, doc(true, 0), ide.cNF, S("Código numérico aleatório"));
    Gerador.wCampo(TC::tcInt, S("B04"), S("mod"), 2, 2, doc(true, 0), ide.modelo, S("Código do modelo do Documento Fiscal"));
    Gerador.wCampo(TC::tcInt, S("B05"), S("nserieSAT"), 9, 9, doc(true, 0), ide.nserieSAT, S("Número de série do SAT"));
    Gerador.wCampo(TC::tcInt, S("B06"), S("nCFe"), 6, 6, doc(true, 0), ide.nCFe, S("Número do Cupom Fiscal Eletrônico"));
    Gerador.wCampo(TC::tcDatCFe, S("B07"), S("dEmi"), 8, 8, doc(true, 0), ide.dEmi(), S("Data de emissão"));
    Gerador.wCampo(TC::tcHorCFe, S("B08"), S("hEmi"), 6, 6, doc(true, 0), ide.hEmi(), S("Hora de emissão"));
    Gerador.wCampo(TC::tcInt, S("B09"), S("cDV"), 1, 1, doc(true, 0), ide.cDV, S("Dígito verificador da chave de acesso"));
    Gerador.wCampo(TC::tcStr, S("B10"), S("tpAmb"), 1, 1, doc(true, 0), dfe::TpAmbToStr(ide.tpAmb), S("Identificação do ambiente"));
    Gerador.wCampoCNPJCPF(S("B11"), S("B11"), ide.CNPJ, true, true);
    Gerador.wCampo(TC::tcStr, S("B12"), S("signAC"), 1, 344, 1, ide.signAC, S("Assinatura do Aplicativo Comercial"));
    Gerador.wCampo(TC::tcStr, S("B13"), S("assinaturaQRCODE"), 344, 344, doc(true, 0), ide.assinaturaQRCODE,
                   S("Assinatura digital para uso em QRCODE"));
    Gerador.wCampo(TC::tcInt, S("B14"), S("numeroCaixa"), 3, 3, 1, ide.numeroCaixa, S("Número do caixa"));
    Gerador.wGrupo(S("/ide"));
}

// The application's part carries CNPJ, IE, IM, cRegTribISSQN and indRatISSQN. The names, the
// address and cRegTrib are for the full document.
void TCFeW::GerarEmit()
{
    const TEmit &em = m_CFe.Emit;
    Gerador.wGrupo(S("emit"), S("C01"));
    Gerador.wCampoCNPJCPF(S("C02"), S("C02"), em.CNPJ, true, true);
    Gerador.wCampo(TC::tcStr, S("C03"), S("xNome"), 1, 60, doc(true, 0), em.xNome, S("Nome ou Razão Social do emitente"));
    Gerador.wCampo(TC::tcStr, S("C04"), S("xFant"), 1, 60, doc(true, 0), em.xFant, S("Nome fantasia"));
    if (!m_ApenasTagsAplicacao)
        GerarEmitEnderEmit();
    Gerador.wCampo(TC::tcStrOrig, S("C12"), S("IE"), 2, 14, 1, SoDigitos(em.IE), S("Inscrição Estadual"));
    // A blank IM leaves out both IM and cRegTribISSQN, since the special ISSQN regime is written
    // only for an emitter with a municipal registration.
    const bool temIM = !trim(em.IM).isEmpty();
    if (temIM)
        Gerador.wCampo(TC::tcStr, S("C13"), S("IM"), 1, 15, 1, em.IM, S("Inscrição Municipal"));
    Gerador.wCampo(TC::tcInt, S("C14"), S("cRegTrib"), 1, 1, doc(true, 1), dfe::RegTribToStr(em.cRegTrib),
                   S("Código de Regime Tributário"));
    if (temIM && em.cRegTribISSQN != TdznRegTribISSQN::RTISSNenhum)
        Gerador.wCampo(TC::tcInt, S("C15"), S("cRegTribISSQN"), 1, 1, 1, dfe::RegTribISSQNToStr(em.cRegTribISSQN),
                       S("Regime Especial de Tributação do ISSQN"));
    Gerador.wCampo(TC::tcStr, S("C16"), S("indRatISSQN"), 1, 1, 1, dfe::indRatISSQNToStr(em.indRatISSQN),
                   S("Indicador de rateio do Desconto sobre subtotal"));
    Gerador.wGrupo(S("/emit"));
}

void TCFeW::GerarEmitEnderEmit()
{
    const TenderEmit &e = m_CFe.Emit.EnderEmit;
    Gerador.wGrupo(S("enderEmit"), S("C05"));
    Gerador.wCampo(TC::tcStr, S("C06"), S("xLgr"), 2, 60, 0, e.xLgr, S("Logradouro"));
    Gerador.wCampo(TC::tcStr, S("C07"), S("nro"), 1, 60, 0, dfe::ExecutarAjusteTagNro(Opcoes.AjustarTagNro, e.nro), S("Número"));
    Gerador.wCampo(TC::tcStr, S("C08"), S("xCpl"), 1, 60, 0, e.xCpl, S("Complemento"));
    Gerador.wCampo(TC::tcStr, S("C09"), S("xBairro"), 2, 60, 0, e.xBairro, S("Bairro"));
    Gerador.wCampo(TC::tcStr, S("C10"), S("xMun"), 2, 60, 0, e.xMun, S("Nome do município"));
    Gerador.wCampo(TC::tcInt, S("C11"), S("CEP"), 8, 8, 0, e.CEP, S("Código do CEP"));
    Gerador.wGrupo(S("/enderEmit"));
}

// The dest group is opened and closed even when the sale has no identified recipient; only its
// fields are optional.
void TCFeW::GerarDest()
{
    Gerador.wGrupo(S("dest"), S("E01"));
    Gerador.wCampoCNPJCPF(S("E02"), S("E03"), m_CFe.Dest.CNPJCPF, false, true);
    Gerador.wCampo(TC::tcStr, S("E04"), S("xNome"), 1, 60, 0, m_CFe.Dest.xNome, S("Razão Social ou Nome do destinatário"));
    Gerador.wGrupo(S("/dest"));
}

// Leaves the group out only when all six fields are blank after trimming. One filled field is
// enough to open it, and then every field except xCpl is requested with occurrence 1, so a
// half-filled address still shows its gaps.
void TCFeW::GerarEntrega()
{
    const TEntrega &e = m_CFe.Entrega;
    if (trim(e.xLgr).isEmpty() && trim(e.nro).isEmpty() && trim(e.xCpl).isEmpty() && trim(e.xBairro).isEmpty() &&
        trim(e.xMun).isEmpty() && trim(e.UF).isEmpty())
        return;
    Gerador.wGrupo(S("entrega"), S("G01"));
    Gerador.wCampo(TC::tcStr, S("G02"), S("xLgr"), 2, 60, 1, e.xLgr, S("Logradouro"));
    Gerador.wCampo(TC::tcStr, S("G03"), S("nro"), 1, 60, 1, dfe::ExecutarAjusteTagNro(Opcoes.AjustarTagNro, e.nro), S("Número"));
    Gerador.wCampo(TC::tcStr, S("G04"), S("xCpl"), 1, 60, 0, e.xCpl, S("Complemento"));
    Gerador.wCampo(TC::tcStr, S("G05"), S("xBairro"), 1, 60, 1, e.xBairro, S("Bairro"));
    Gerador.wCampo(TC::tcStr, S("G06"), S("xMun"), 2, 60, 1, e.xMun, S("Nome do município"));
    Gerador.wCampo(TC::tcStr, S("G07"), S("UF"), 2, 2, 1, e.UF, S("Sigla da UF"));
    if (!dfe::ValidarUF(e.UF))
        Gerador.wAlerta(S("G07"), S("UF"), S("Sigla da UF"), S("Conteúdo inválido"));
    Gerador.wGrupo(S("/entrega"));
}

// The writers it calls receive the position i and fetch the item again through Items(i). The nItem
// attribute comes from the item itself, so numbers that do not follow the list order are written
// as they stand.
void TCFeW::GerarDet()
{
    const int n = m_CFe.Det.Count();
    for (int i = 0; i < n; ++i) {
        TDetCollectionItem &det = m_CFe.Det.Items(i);
        Gerador.wGrupo(S("det nItem=\"") + QString::number(det.nItem) + QLatin1Char('"'), S("H01"));
        GerarDetProd(i);
        GerarDetImposto(i);
        Gerador.wCampo(TC::tcStr, S("V01"), S("infAdProd"), 1, 500, 0, det.infAdProd, S("Informações adicionais do produto"));
        Gerador.wGrupo(S("/det"));
    }
    // Tested after the loop: with 501 items all 501 are written and one alert is added.
    if (n > 500)
        Gerador.wAlerta(S("H02"), S("nItem"), S("item da NFe"), S(MsgMaxOcorrencias) + S("500"));
}

// Not a pure writer: it first sets indRegra in the document, replacing whatever was there. After
// that, versaoDadosEnt decides on the GTIN text, on NCM, and on whether CEST and cANP appear.
void TCFeW::GerarDetProd(int i)
{
    TProd &p = m_CFe.Det.Items(i).Prod;
    const Currency versao = m_CFe.infCFe.versaoDadosEnt;
    // EhCombustivel is the source for the calculation rule: fuel is truncated, everything else is
    // rounded. Setting indRegra by hand has no effect on the output.
    p.indRegra = p.EhCombustivel ? TpcnindRegra::irTruncamento : TpcnindRegra::irArredondamento;

    Gerador.wGrupo(S("prod"), S("I01"));
    Gerador.wCampo(TC::tcStr, S("I02"), S("cProd"), 1, 60, 1, p.cProd, S("Código do produto ou serviço"));
    if (versao >= V010) {
        // From 0.10 cEAN has occurrence 1, so a product without a code gets the fixed text "SEM
        // GTIN". Earlier layouts pass the code as it is with occurrence 0.
        const QString gtin = trim(p.cEAN).isEmpty() ? S("SEM GTIN") : p.cEAN;
        Gerador.wCampo(TC::tcStr, S("I03"), S("cEAN"), 8, 14, 1, gtin, S("GTIN (Global Trade Item Number) do produto"));
    } else {
        Gerador.wCampo(TC::tcStr, S("I03"), S("cEAN"), 8, 14, 0, p.cEAN, S("GTIN (Global Trade Item Number) do produto"));
    }
    Gerador.wCampo(TC::tcStr, S("I04"), S("xProd"), 1, 120, 1, p.xProd, S("Descrição do produto ou serviço"));
    Gerador.wCampo(TC::tcStr, S("I05"), S("NCM"), 2, 8, versao >= V010 ? 1 : 0, p.NCM, S("Código NCM"));
    if (versao >= V008)
        Gerador.wCampo(TC::tcStr, S("I05w"), S("CEST"), 7, 7, 0, p.CEST, S("Código CEST"));
    Gerador.wCampo(TC::tcEsp, S("I06"), S("CFOP"), 4, 4, 1, SoDigitos(p.CFOP), S("Código Fiscal de Operações e Prestações"));
    Gerador.wCampo(TC::tcStr, S("I07"), S("uCom"), 1, 6, 1, p.uCom, S("Unidade Comercial"));
    Gerador.wCampo(TC::tcDe4, S("I08"), S("qCom"), 1, 15, 1, p.qCom, S("Quantidade Comercial"));
    // Fuel gets three decimals without any further test. For other products casasDoValorUnitario
    // decides from price and quantity, and a quantity that does not convert to Currency is passed
    // as zero.
    const bool tresCasas = p.EhCombustivel || casasDoValorUnitario(p.vUnCom, p.qCom.paraCurrency().value_or(Currency())) == 3;
    Gerador.wCampo(tresCasas ? TC::tcDe3 : TC::tcDe2, S("I09"), S("vUnCom"), 1, 15, 1, p.vUnCom,
                   S("Valor Unitário de Comercialização"));
    // vProd, vItem and the two apportioned values vRatDesc and vRatAcr are for the full document;
    // the discount vDesc and the surcharge vOutro also go into the application's part.
    Gerador.wCampo(TC::tcDe2, S("I10"), S("vProd"), 1, 15, doc(true, 1), p.vProd, S("Valor Total Bruto dos Produtos ou Serviços"));
    Gerador.wCampo(TC::tcStr, S("I11"), S("indRegra"), 1, 1, 1, dfe::indRegraToStr(p.indRegra),
                   S("Indicador da regra de cálculo utilizada para Valor Bruto dos Produtos e Serviços"));
    Gerador.wCampo(TC::tcDe2, S("I12"), S("vDesc"), 1, 15, 0, p.vDesc, S("Valor do Desconto"));
    Gerador.wCampo(TC::tcDe2, S("I13"), S("vOutro"), 1, 15, 0, p.vOutro, S("Outras despesas acessórias"));
    Gerador.wCampo(TC::tcDe2, S("I14"), S("vItem"), 1, 15, doc(true, 1), p.vItem, S("Valor líquido do Item"));
    Gerador.wCampo(TC::tcDe2, S("I15"), S("vRatDesc"), 1, 15, doc(true, 0), p.vRatDesc, S("Rateio do desconto sobre subtotal"));
    Gerador.wCampo(TC::tcDe2, S("I16"), S("vRatAcr"), 1, 15, doc(true, 0), p.vRatAcr, S("Rateio do acréscimo sobre subtotal"));
    GerarDetobsFiscoDet(i);
    if (versao >= V010)
        Gerador.wCampo(TC::tcInt64, S("I20"), S("cANP"), 9, 9, 0, p.cANP, S("Código de produto da ANP"));
    Gerador.wGrupo(S("/prod"));
}

// The attribute is joined to the group name as plain text, so it has to be escaped here; a quote
// in the field name would otherwise end the attribute early.
void TCFeW::GerarDetobsFiscoDet(int i)
{
    for (const TobsFiscoDetCollectionItem &o : m_CFe.Det.Items(i).Prod.obsFiscoDet) {
        Gerador.wGrupo(S("obsFiscoDet xCampoDet=\"") + EscaparAtributo(o.xCampoDet) + QLatin1Char('"'), S("I18"));
        Gerador.wCampo(TC::tcStr, S("I19"), S("xTextoDet"), 1, 60, 1, o.xTextoDet, S("Texto"));
        Gerador.wGrupo(S("/obsFiscoDet"));
    }
}

// An item is taxed as a product or as a service, never both, while the four PIS and COFINS writers
// run in either case. The two ST writers may add nothing.
void TCFeW::GerarDetImposto(int i)
{
    const TImposto &imp = m_CFe.Det.Items(i).Imposto;
    Gerador.wGrupo(S("imposto"), S("M01"));
    Gerador.wCampo(TC::tcDe2, S("M02"), S("vItem12741"), 1, 15, 0, imp.vItem12741,
                   S("Valor aproximado dos tributos do Produto ou serviço"));
    // cNatOp acts as the switch: 0, for an item with no service data, leads to ICMS, and 1 or more
    // leads to ISSQN.
    if (imp.ISSQN.cNatOp < 1)
        GerarDetImpostoICMS(i);
    else
        GerarDetImpostoISSQN(i);
    GerarDetImpostoPIS(i);
    GerarDetImpostoPISST(i);
    GerarDetImpostoCOFINS(i);
    GerarDetImpostoCOFINSST(i);
    Gerador.wGrupo(S("/imposto"));
}

// Chooses the subgroup in two steps, first by the emitter's tax regime and then by the item's
// code. The lambdas hold the fields that the subgroups share, and the order in which they are
// called is the order in the XML.
void TCFeW::GerarDetImpostoICMS(int i)
{
    using C = TdznCSTIcms;
    using N = TdznCSOSNIcms;
    const TICMS &icms = m_CFe.Det.Items(i).Imposto.ICMS;
    const QString orig = dfe::OrigToStr(icms.orig);

    auto origem = [&] {
        Gerador.wCampo(TC::tcStr, S("N06"), S("Orig"), 1, 1, 1, orig, S("Origem da mercadoria"));
    };
    // The rate is supplied by the application, while the resulting vICMS is for the full document
    // only.
    auto aliquota = [&] {
        Gerador.wCampo(TC::tcDe2, S("N08"), S("pICMS"), 1, 5, 1, icms.pICMS, S("Alíquota efetiva do imposto"));
        Gerador.wCampo(TC::tcDe2, S("N09"), S("vICMS"), 1, 15, doc(true, 1), icms.vICMS, S("Valor do ICMS"));
    };
    auto cst = [&] {
        Gerador.wCampo(TC::tcStr, S("N07"), S("CST"), 2, 2, 1, dfe::CSTICMSToStr(icms.CST), S("Tributação do ICMS"));
    };
    auto csosn = [&] {
        Gerador.wCampo(TC::tcStr, S("N10"), S("CSOSN"), 3, 3, 1, dfe::CSOSNIcmsToStr(icms.CSOSN),
                       S("Código de Situação da Operação – Simples Nacional"));
    };

    Gerador.wGrupo(S("ICMS"), S("N01"));
    // The normal regime looks at CST and ignores CSOSN. Any other regime does the opposite, so the
    // item's codes have to match the emitter's cRegTrib.
    if (m_CFe.Emit.cRegTrib == TdznRegTrib::RTRegimeNormal) {
        switch (icms.CST) {
        // These codes share the ICMS00 subgroup, which carries a rate. CST 20, for example, is
        // written as ICMS00 with its own CST inside.
        case C::cst00: case C::cst20: case C::cst90: case C::cst01: case C::cst12: case C::cst13:
        case C::cst14: case C::cst21: case C::cst72: case C::cst73: case C::cst74:
            Gerador.wGrupo(S("ICMS00"), S("N02"));
            origem();
            cst();
            aliquota();
            Gerador.wGrupo(S("/ICMS00"));
            break;
        // These codes go out with origin and CST alone; a pICMS or vICMS stored in the item is not
        // written.
        case C::cst30: case C::cst40: case C::cst41: case C::cst50: case C::cst60: case C::cst61:
            Gerador.wGrupo(S("ICMS40"), S("N03"));
            origem();
            cst();
            Gerador.wGrupo(S("/ICMS40"));
            break;
        // A code outside both lists leaves an ICMS group with nothing in it and adds no alert. A
        // new CST must therefore be added to one of the lists above.
        default:
            break;
        }
    } else {
        switch (icms.CSOSN) {
        // The Simples Nacional codes without a rate share ICMSSN102; only 900 carries pICMS and
        // vICMS.
        case N::csosn102: case N::csosn300: case N::csosn400: case N::csosn500:
            Gerador.wGrupo(S("ICMSSN102"), S("N04"));
            origem();
            csosn();
            Gerador.wGrupo(S("/ICMSSN102"));
            break;
        case N::csosn900:
            Gerador.wGrupo(S("ICMSSN900"), S("N05"));
            origem();
            csosn();
            aliquota();
            Gerador.wGrupo(S("/ICMSSN900"));
            break;
        default:
            break;
        }
    }
    Gerador.wGrupo(S("/ICMS"));
}

namespace {

// The PIS and COFINS groups share one layout: Aliq, Qtde, NT, SN and Outr sub-groups, with ids of
// their own letter (Q for PIS, S for COFINS).
enum class GrupoContribuicao { Aliq, Qtde, NT, SN, Outr };

// Carries everything in which PIS and COFINS differ, so that escreverContribuicao needs no test of
// which one it is writing.
struct Contribuicao {
    QString nome;          // "PIS" / "COFINS"
    // Joined to a two-digit number to form field ids: "Q" and "07" give Q07, "S" and "07" give
    // S07.
    QString letra;         // "Q" / "S"
    QString tagAliq, tagValor;
    QString descCST, descBC, descAliq, descAliqReais, descValor;
    QString cst;
    GrupoContribuicao grupo = GrupoContribuicao::Outr;
    Currency vBC, aliq, qBCProd, vAliqProd, valor;
};

// Writes one whole PIS or COFINS group from x. The subgroup in x.grupo decides the fields: Aliq
// has base and rate, Qtde has quantity and rate in reais, NT and SN have the CST alone, and Outr
// picks one of the two pairs from the amounts. ocorrenciaValor applies only to the final amount,
// because that is the one field that depends on which output is being built.
void escreverContribuicao(dfe::TGerador &g, const Contribuicao &x, qint16 ocorrenciaValor)
{
    auto id = [&](const char *n) -> QString { return x.letra + QLatin1String(n); };
    auto wCST = [&] { g.wCampo(TC::tcStr, id("07"), S("CST"), 2, 2, 1, x.cst, x.descCST); };
    auto wAliq = [&] {
        g.wCampo(TC::tcDe2, id("08"), S("vBC"), 1, 15, 1, x.vBC, x.descBC);
        g.wCampo(TC::tcDe4, id("09"), x.tagAliq, 1, 5, 1, x.aliq, x.descAliq);
    };
    auto wQtde = [&] {
        g.wCampo(TC::tcDe4, id("11"), S("qBCProd"), 1, 16, 1, x.qBCProd, S("Quantidade Vendida"));
        g.wCampo(TC::tcDe4, id("12"), S("vAliqProd"), 1, 15, 1, x.vAliqProd, x.descAliqReais);
    };
    // Has id 10 but is written after fields 11 and 12 in the quantity form; the call order sets
    // the position, not the id.
    auto wValor = [&] { g.wCampo(TC::tcDe2, id("10"), x.tagValor, 1, 15, ocorrenciaValor, x.valor, x.descValor); };
    auto grupo = [&](const char *sufixo, const char *num) { g.wGrupo(x.nome + QLatin1String(sufixo), id(num)); };
    auto fim = [&](const char *sufixo) { g.wGrupo(QLatin1Char('/') + x.nome + QLatin1String(sufixo)); };

    g.wGrupo(x.nome, id("01"));
    switch (x.grupo) {
    case GrupoContribuicao::Aliq:
        grupo("Aliq", "02");
        wCST();
        wAliq();
        wValor();
        fim("Aliq");
        break;
    case GrupoContribuicao::Qtde:
        grupo("Qtde", "03");
        wCST();
        wQtde();
        wValor();
        fim("Qtde");
        break;
    case GrupoContribuicao::NT:
        grupo("NT", "04");
        wCST();
        fim("NT");
        break;
    case GrupoContribuicao::SN:
        grupo("SN", "05");
        wCST();
        fim("SN");
        break;
    case GrupoContribuicao::Outr: {
        // Each pair counts as given when the sum of its two values is above zero, so one filled
        // value is enough.
        const bool porValor = x.aliq + x.vBC > Currency();
        const bool porQtde = x.vAliqProd + x.qBCProd > Currency();
        // Having both pairs raises an alert and the quantity pair is the one written. With vBC
        // 100, rate 1.65 and qBCProd 2, the output has qBCProd and vAliqProd but neither vBC nor
        // the rate.
        if (porValor && porQtde)
            g.wAlerta(id("06"), x.nome + S("Outr"), x.nome + S("Outr"),
                      S("As TAG <vBC> e <") + x.tagAliq + S("> não podem ser informadas em conjunto com as TAG <qBCProd> e <vAliqProd>"));
        grupo("Outr", "06");
        wCST();
        // With neither pair filled this branch is taken too, so base and rate are written with
        // zero values.
        if (!porQtde)
            wAliq();
        else
            wQtde();
        wValor();
        fim("Outr");
        break;
    }
    }
    g.wGrupo(QLatin1Char('/') + x.nome);
}

} // namespace

// Only prepares the texts, tags and values for escreverContribuicao. The CST alone chooses the
// subgroup; amounts are looked at later, and only for Outr.
void TCFeW::GerarDetImpostoPIS(int i)
{
    using P = TdznCstPis;
    const TPIS &pis = m_CFe.Det.Items(i).Imposto.PIS;
    Contribuicao x;
    x.nome = S("PIS");
    x.letra = S("Q");
    x.tagAliq = S("pPIS");
    x.tagValor = S("vPIS");
    x.descCST = S("Código de Situação Tributária do PIS");
    x.descBC = S("Valor da Base de Cálculo do PIS");
    x.descAliq = S("Alíquota do PIS (em percentual)");
    x.descAliqReais = S("Alíquota do PIS (em reais)");
    x.descValor = S("Valor do PIS");
    x.cst = dfe::CSTPISToStr(pis.CST);
    switch (pis.CST) {
    case P::pis01: case P::pis02: case P::pis05: x.grupo = GrupoContribuicao::Aliq; break;
    case P::pis03: x.grupo = GrupoContribuicao::Qtde; break;
    case P::pis04: case P::pis06: case P::pis07: case P::pis08: case P::pis09: x.grupo = GrupoContribuicao::NT; break;
    case P::pis49: x.grupo = GrupoContribuicao::SN; break;
    // Every code not listed above ends up in Outr, including any added to the enum later.
    default: x.grupo = GrupoContribuicao::Outr; break;
    }
    x.vBC = pis.vBC;
    x.aliq = pis.pPIS;
    x.qBCProd = pis.qBCProd;
    x.vAliqProd = pis.vAliqProd;
    x.valor = pis.vPIS;
    escreverContribuicao(Gerador, x, doc(true, 1));
}

// Omits the group when none of the five values is positive. Otherwise it writes one pair: base and
// percentage, or quantity and rate in reais.
void TCFeW::GerarDetImpostoPISST(int i)
{
    const TPISST &st = m_CFe.Det.Items(i).Imposto.PISST;
    if (!positivo(st.vBc) && !positivo(st.pPis) && !positivo(st.qBCProd) && !positivo(st.vAliqProd) && !positivo(st.vPIS))
        return;
    Gerador.wGrupo(S("PISST"), S("R01"));
    // Any positive quantity data wins over the percentage form. With vBc 50, pPis 2 and no
    // quantity, R02 and R03 are written; once qBCProd is 3, R04 and R05 take their place and the
    // base is left out.
    if (st.vAliqProd + st.qBCProd <= Currency()) {
        Gerador.wCampo(TC::tcDe2, S("R02"), S("vBC"), 1, 15, 0, st.vBc, S("Valor da Base de Cálculo do PIS"));
        Gerador.wCampo(TC::tcDe4, S("R03"), S("pPIS"), 1, 5, 0, st.pPis, S("Alíquota do PIS (em percentual)"));
    } else {
        Gerador.wCampo(TC::tcDe4, S("R04"), S("qBCProd"), 1, 16, 0, st.qBCProd, S("Quantidade Vendida"));
        Gerador.wCampo(TC::tcDe4, S("R05"), S("vAliqProd"), 1, 15, 0, st.vAliqProd, S("Alíquota do PIS (em reais)"));
    }
    Gerador.wCampo(TC::tcDe2, S("R06"), S("vPIS"), 1, 15, doc(true, 1), st.vPIS, S("Valor do PIS"));
    Gerador.wGrupo(S("/PISST"));
}

// Mirrors GerarDetImpostoPIS with COFINS tags and the letter S. The two switches group the codes
// in the same way, so a change to one normally needs the same change in the other.
void TCFeW::GerarDetImpostoCOFINS(int i)
{
    using F = TdznCstCofins;
    const TCOFINS &c = m_CFe.Det.Items(i).Imposto.COFINS;
    Contribuicao x;
    x.nome = S("COFINS");
    x.letra = S("S");
    x.tagAliq = S("pCOFINS");
    x.tagValor = S("vCOFINS");
    x.descCST = S("Código de Situação Tributária da COFINS");
    x.descBC = S("Valor da Base de Cálculo da COFINS");
    x.descAliq = S("Alíquota da COFINS (em percentual)");
    x.descAliqReais = S("Alíquota da COFINS (em reais)");
    x.descValor = S("Valor da COFINS");
    x.cst = dfe::CSTCOFINSToStr(c.CST);
    switch (c.CST) {
    case F::cof01: case F::cof02: case F::cof05: x.grupo = GrupoContribuicao::Aliq; break;
    case F::cof03: x.grupo = GrupoContribuicao::Qtde; break;
    case F::cof04: case F::cof06: case F::cof07: case F::cof08: case F::cof09: x.grupo = GrupoContribuicao::NT; break;
    case F::cof49: x.grupo = GrupoContribuicao::SN; break;
    default: x.grupo = GrupoContribuicao::Outr; break;
    }
    x.vBC = c.vBC;
    x.aliq = c.pCOFINS;
    x.qBCProd = c.qBCProd;
    x.vAliqProd = c.vAliqProd;
    x.valor = c.vCOFINS;
    escreverContribuicao(Gerador, x, doc(true, 1));
}

// Follows the same steps as GerarDetImpostoPISST, with ids in the T series. The final amount has
// occurrence 0 in the full document, where PISST uses 1.
void TCFeW::GerarDetImpostoCOFINSST(int i)
{
    const TCOFINSST &st = m_CFe.Det.Items(i).Imposto.COFINSST;
    if (!positivo(st.vBC) && !positivo(st.pCOFINS) && !positivo(st.qBCProd) && !positivo(st.vAliqProd) &&
        !positivo(st.vCOFINS))
        return;
    Gerador.wGrupo(S("COFINSST"), S("T01"));
    if (st.vAliqProd + st.qBCProd <= Currency()) {
        Gerador.wCampo(TC::tcDe2, S("T02"), S("vBC"), 1, 15, 0, st.vBC, S("Valor da Base de Cálculo da COFINS"));
        Gerador.wCampo(TC::tcDe4, S("T03"), S("pCOFINS"), 1, 5, 0, st.pCOFINS, S("Alíquota da COFINS (em percentual)"));
    } else {
        Gerador.wCampo(TC::tcDe4, S("T04"), S("qBCProd"), 1, 16, 0, st.qBCProd, S("Quantidade Vendida"));
        Gerador.wCampo(TC::tcDe4, S("T05"), S("vAliqProd"), 1, 15, 0, st.vAliqProd, S("Alíquota da COFINS (em reais)"));
    }
    Gerador.wCampo(TC::tcDe2, S("T06"), S("vCOFINS"), 1, 15, doc(true, 0), st.vCOFINS, S("Valor da COFINS"));
    Gerador.wGrupo(S("/COFINSST"));
}

// Reached only when cNatOp is 1 or more. The check below looks at the four amounts and not at
// cNatOp, so a service item whose amounts are all zero gets no ISSQN group.
void TCFeW::GerarDetImpostoISSQN(int i)
{
    const TISSQN &iss = m_CFe.Det.Items(i).Imposto.ISSQN;
    if (!positivo(iss.vDeducISSQN) && !positivo(iss.vBC) && !positivo(iss.vAliq) && !positivo(iss.vISSQN))
        return;
    Gerador.wGrupo(S("ISSQN"), S("U01"));
    Gerador.wCampo(TC::tcDe2, S("U02"), S("vDeducISSQN"), 1, 15, 1, iss.vDeducISSQN, S("Valor das deduções para ISSQN"));
    // The base and the tax amount are for the full document; deduction and rate also go into the
    // application's part.
    Gerador.wCampo(TC::tcDe2, S("U03"), S("vBC"), 1, 15, doc(true, 1), iss.vBC, S("Valor da Base de Cálculo do ISSQN"));
    Gerador.wCampo(TC::tcDe2, S("U04"), S("vAliq"), 1, 5, 1, iss.vAliq, S("Alíquota do ISSQN"));
    Gerador.wCampo(TC::tcDe2, S("U05"), S("vISSQN"), 1, 15, doc(true, 1), iss.vISSQN, S("Valor do ISSQN"));
    Gerador.wCampo(TC::tcInt, S("U06"), S("cMunFG"), 7, 7, 0, iss.cMunFG, S("Código do município do fato gerador do ISSQN"));
    if (!dfe::ValidarMunicipio(iss.cMunFG))
        Gerador.wAlerta(S("U06"), S("cMunFG"), S("Código do município do fato gerador do ISSQN"), S("Conteúdo inválido"));
    Gerador.wCampo(TC::tcStr, S("U07"), S("cListServ"), 5, 5, 0, iss.cListServ, S("Item da Lista de Serviços"));
    if (Opcoes.ValidarListaServicos && !trim(iss.cListServ).isEmpty()) {
        bool ok = false;
        int n = trim(iss.cListServ).toInt(&ok);
        if (!ok)
            n = 0;
        if (!dfe::ValidarCListServ(n))
            Gerador.wAlerta(S("U07"), S("cListServ"), S("Item da Lista de Serviços"), S("Conteúdo inválido"));
    }
    Gerador.wCampo(TC::tcStr, S("U08"), S("cServTribMun"), 20, 20, 0, iss.cServTribMun, S("Código do serviço prestado dentro do município"));
    Gerador.wCampo(TC::tcInt, S("U09"), S("cNatOp"), 2, 2, 1, iss.cNatOp, S("Natureza da Operação de ISSQN"));
    Gerador.wCampo(TC::tcStr, S("U10"), S("indIncFisc"), 1, 1, 1, dfe::indIncentivoToStr(iss.indIncFisc),
                   S("Indicador de Incentivo Fiscal do ISSQN"));
    Gerador.wGrupo(S("/ISSQN"));
}

// vCFe sits between the two total groups and vCFeLei12741 comes last. In the application's part
// only DescAcrEntr, when filled, and vCFeLei12741 remain.
void TCFeW::GerarTotal()
{
    Gerador.wGrupo(S("total"), S("W01"));
    GerarTotalICMSTotal();
    Gerador.wCampo(TC::tcDe2, S("W11"), S("vCFe"), 1, 15, doc(true, 1), m_CFe.Total.vCFe, S("Valor Total do CF-e"));
    GerarTotalISSQNtot();
    GerarDescAcrEntr();
    Gerador.wCampo(TC::tcDe2, S("W22"), S("vCFeLei12741"), 1, 15, 1, m_CFe.Total.vCFeLei12741,
                   S("Soma dos valores aproximados dos tributos"));
    Gerador.wGrupo(S("/total"));
}

// Belongs to the full document. One positive total is enough to write all eight fields, zeros
// included, since each has occurrence 1.
void TCFeW::GerarTotalICMSTotal()
{
    if (m_ApenasTagsAplicacao)
        return;
    const TICMSTot &t = m_CFe.Total.ICMSTot;
    if (!positivo(t.vICMS) && !positivo(t.vProd) && !positivo(t.vDesc) && !positivo(t.vPIS) && !positivo(t.vCOFINS) &&
        !positivo(t.vPISST) && !positivo(t.vCOFINSST) && !positivo(t.vOutro))
        return;
    Gerador.wGrupo(S("ICMSTot"), S("W02"));
    Gerador.wCampo(TC::tcDe2, S("W03"), S("vICMS"), 1, 15, 1, t.vICMS, S("Valor Total do ICMS"));
    Gerador.wCampo(TC::tcDe2, S("W04"), S("vProd"), 1, 15, 1, t.vProd, S("Valor Total dos produtos e serviços"));
    Gerador.wCampo(TC::tcDe2, S("W05"), S("vDesc"), 1, 15, 1, t.vDesc, S("Valor Total dos descontos"));
    Gerador.wCampo(TC::tcDe2, S("W06"), S("vPIS"), 1, 15, 1, t.vPIS, S("Valor Total do PIS"));
    Gerador.wCampo(TC::tcDe2, S("W07"), S("vCOFINS"), 1, 15, 1, t.vCOFINS, S("Valor Total da COFINS"));
    Gerador.wCampo(TC::tcDe2, S("W08"), S("vPISST"), 1, 15, 1, t.vPISST, S("Valor Total do PIS ST"));
    Gerador.wCampo(TC::tcDe2, S("W09"), S("vCOFINSST"), 1, 15, 1, t.vCOFINSST, S("Valor Total da COFINS ST"));
    Gerador.wCampo(TC::tcDe2, S("W10"), S("vOutro"), 1, 15, 1, t.vOutro, S("Valor Total de Outras despesas acessórias"));
    Gerador.wGrupo(S("/ICMSTot"));
}

// Same rule as for ICMSTot, over the six service totals: nothing in the application's part, and
// otherwise all fields or none.
void TCFeW::GerarTotalISSQNtot()
{
    if (m_ApenasTagsAplicacao)
        return;
    const TISSQNtot &t = m_CFe.Total.ISSQNtot;
    if (!positivo(t.vBC) && !positivo(t.vISS) && !positivo(t.vPIS) && !positivo(t.vCOFINS) && !positivo(t.vPISST) &&
        !positivo(t.vCOFINSST))
        return;
    Gerador.wGrupo(S("ISSQNtot"), S("W12"));
    Gerador.wCampo(TC::tcDe2, S("W13"), S("vBC"), 1, 15, 1, t.vBC, S("Base de Cálculo do ISSQN"));
    Gerador.wCampo(TC::tcDe2, S("W14"), S("vISS"), 1, 15, 1, t.vISS, S("Valor Total do ISSQN"));
    Gerador.wCampo(TC::tcDe2, S("W15"), S("vPIS"), 1, 15, 1, t.vPIS, S("Valor Total do PIS sobre serviços"));
    Gerador.wCampo(TC::tcDe2, S("W16"), S("vCOFINS"), 1, 15, 1, t.vCOFINS, S("Valor Total da COFINS sobre serviços"));
    Gerador.wCampo(TC::tcDe2, S("W17"), S("vPISST"), 1, 15, 1, t.vPISST, S("Valor Total do PIS ST sobre serviços"));
    Gerador.wCampo(TC::tcDe2, S("W18"), S("vCOFINSST"), 1, 15, 1, t.vCOFINSST, S("Valor Total da COFINS ST sobre serviços"));
    Gerador.wGrupo(S("/ISSQNtot"));
}

// Has no test of m_ApenasTagsAplicacao, because the discount or surcharge on the subtotal is data
// the application supplies.
void TCFeW::GerarDescAcrEntr()
{
    const TDescAcrEntr &d = m_CFe.Total.DescAcrEntr;
    if (!positivo(d.vDescSubtot) && !positivo(d.vAcresSubtot))
        return;
    Gerador.wGrupo(S("DescAcrEntr"), S("W19"));
    Gerador.wCampo(TC::tcDe2, S("W20"), S("vDescSubtot"), 1, 15, 0, d.vDescSubtot, S("Valor de Desconto sobre Subtotal"));
    Gerador.wCampo(TC::tcDe2, S("W21"), S("vAcresSubtot"), 1, 15, 0, d.vAcresSubtot, S("Valor de Acréscimo sobre Subtotal"));
    Gerador.wGrupo(S("/DescAcrEntr"));
}

void TCFeW::GerarPagto()
{
    const TMPCollection &pagto = m_CFe.Pagto;
    Gerador.wGrupo(S("pgto"), S("WA01"));
    // More than ten payments only add an alert; the loop still writes each of them.
    if (pagto.Count() > 10)
        Gerador.wAlerta(S("WA02"), S("MP"), S("Grupo de informações sobre Pagamento"), S(MsgMaxOcorrencias) + S("10"));
    for (const TMPCollectionItem &mp : pagto) {
        Gerador.wGrupo(S("MP"), S("WA02"));
        Gerador.wCampo(TC::tcStr, S("WA03"), S("cMP"), 2, 2, 0, dfe::CodigoMPToStr(mp.cMP), S("Código do Meio de Pagamento"));
        Gerador.wCampo(TC::tcDe2, S("WA04"), S("vMP"), 1, 15, 1, mp.vMP, S("Valor do Meio de Pagamento"));
        Gerador.wCampo(TC::tcInt, S("WA05"), S("cAdmC"), 3, 3, 0, mp.cAdmC, S("Credenciadora de cartão de débito ou crédito"));
        // The authorisation number exists from 0.09 on. TCFeR reads it from the same version,
        // though it tests versao.
        if (m_CFe.infCFe.versaoDadosEnt >= V009)
            Gerador.wCampo(TC::tcStr, S("WA07"), S("cAut"), 1, 20, 0, mp.cAut, S("Número da autorização"));
        Gerador.wGrupo(S("/MP"));
    }
    // The change is for the full document and follows the last MP, although its id, WA06, is lower
    // than that of cAut.
    Gerador.wCampo(TC::tcDe2, S("WA06"), S("vTroco"), 1, 15, doc(true, 1), pagto.vTroco, S("Valor do troco"));
    Gerador.wGrupo(S("/pgto"));
}

// Leaves the group out when there is neither free text nor an obsFisco entry in InfAdic.
void TCFeW::GerarInfAdic()
{
    const TInfAdic &inf = m_CFe.InfAdic;
    if (trim(inf.infCpl).isEmpty() && inf.obsFisco.isEmpty())
        return;
    Gerador.wGrupo(S("infAdic"), S("Z01"));
    // RetirarEspacos is switched off for infCpl alone. Gerador is shared by every writer, so the
    // caller's setting has to come back before the next field.
    const bool retirarEspacos = Gerador.Opcoes.RetirarEspacos;
    Gerador.Opcoes.RetirarEspacos = false;
    try {
        Gerador.wCampo(TC::tcStr, S("Z02"), S("infCpl"), 1, 5000, 0, inf.infCpl, S("Informações Complementares de interesse do Contribuinte"));
    } catch (...) {
        // Restores the option on the failure path as well; otherwise later use of this Gerador
        // would run with it switched off.
        Gerador.Opcoes.RetirarEspacos = retirarEspacos;
        throw;
    }
    Gerador.Opcoes.RetirarEspacos = retirarEspacos;
    // The layout up to 0.07 keeps obsFisco here, and only the full document carries it.
    if (!m_ApenasTagsAplicacao && m_CFe.infCFe.versaoDadosEnt <= V007)
        GerarInfAdicObsFisco();
    Gerador.wGrupo(S("/infAdic"));
}

void TCFeW::GerarInfAdicObsFisco()
{
    GerarObsFisco(m_CFe.InfAdic.obsFisco, S("Z03"), S("Z04"), S("Z05"));
}

// Takes the document's own list, not InfAdic.obsFisco. TCFeR fills this list for both old and new
// layouts, so entries read from a 0.07 text can be written in a 0.08 one.
void TCFeW::GerarCFeObsFisco()
{
    if (m_ApenasTagsAplicacao)
        return;
    GerarObsFisco(m_CFe.obsFisco, S("ZA01"), S("ZA02"), S("ZA03"));
}

// Serves both places where obsFisco can appear; the callers supply the list and the ids of that
// place. An entry that breaks a limit is reported and still written.
void TCFeW::GerarObsFisco(const TobsFiscoCollection &lista, const QString &idLista, const QString &idGrupo,
                          const QString &idTexto)
{
    if (lista.Count() > 10)
        Gerador.wAlerta(idLista, S("obsFisco"), S("Observação do Fisco"), S(MsgMaxOcorrencias) + S("10"));
    for (const TobsFiscoCollectionItem &o : lista) {
        // Trimmed once, so that the attribute, the length test and the empty test all see the same
        // text.
        const QString campo = trim(o.xCampo);
        Gerador.wGrupo(S("obsFisco xCampo=\"") + EscaparAtributo(campo) + QLatin1Char('"'), idGrupo);
        // xCampo is an attribute and does not go through wCampo with its length limits, so its
        // size is checked by hand. The count is taken before escaping: 20 characters pass and 21
        // raise the alert.
        if (campo.size() > 20)
            Gerador.wAlerta(idGrupo, S("xCampo"), S("Identificação do campo"), S("Tamanho maior que o máximo permitido"));
        if (campo.isEmpty())
            Gerador.wAlerta(idGrupo, S("xCampo"), S("Identificação do campo"), S("Nenhum valor informado"));
        Gerador.wCampo(TC::tcStr, idTexto, S("xTexto"), 1, 60, 1, o.xTexto, S("Conteúdo do campo"));
        Gerador.wGrupo(S("/obsFisco"));
    }
}

} // namespace sat::dznCFe
