#pragma once
// Enumerated fields of the fiscal documents and their wire codes.
//
// A code table is a list of (code, member) entries. Member to code gives the code of the last
// entry holding the member, or the empty text. Code to member compares without regard to letter
// case, lets the last matching entry win and, when nothing matches, sets ok to false and gives the
// member of the first entry. Some tables hold the value 255 (no member) for a value not given.
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <span>

namespace dfe {

// Value held by a field whose type allows "not given" besides its members.
inline constexpr uint8_t ValorNaoInformado = 255;

template <typename E>
struct CodigoEnum {
    const char *codigo;
    E membro;
};

// Ordinal-based core of the conversions.
int StrToEnumerado(bool &ok, const QString &s, const QStringList &AString, const QList<int> &AEnumerados);
QString EnumeradoToStr(int value, const QStringList &AString, const QList<int> &AEnumerados);
// Code at the position of value in a list with one code per member.
QString EnumeradoToStr2(int value, const QStringList &AString);

template <typename E>
QString EnumeradoToStr(E value, std::span<const CodigoEnum<E>> tabela)
{
    QString r;
    for (const auto &e : tabela)
        if (e.membro == value)
            r = QLatin1String(e.codigo);
    return r;
}

// The code of a member in a constant table (the last entry of the member, as EnumeradoToStr reads it),
// made a string once per table: the writers ask for codes on every item.
template <const auto &Tabela, typename E>
QString CodigoDaTabela(E v)
{
    static const auto textos = [] {
        std::array<QString, std::size(Tabela)> r;
        for (size_t i = 0; i < r.size(); ++i)
            r[i] = QLatin1String(Tabela[i].codigo);
        return r;
    }();
    for (size_t i = Tabela.size(); i-- > 0;)
        if (Tabela[i].membro == v)
            return textos[i];
    return QString();
}

template <typename E>
E StrToEnumerado(bool &ok, const QString &s, std::span<const CodigoEnum<E>> tabela)
{
    int achado = -1;
    for (int i = 0; i < int(tabela.size()); ++i)
        if (QString::compare(s, QLatin1String(tabela[i].codigo), Qt::CaseInsensitive) == 0)
            achado = i;
    ok = achado >= 0;
    return tabela[ok ? achado : 0].membro;
}

template <typename E>
QString EnumeradoToStr2(E value, std::span<const char *const> codigos)
{
    const auto i = static_cast<size_t>(value);
    return i < codigos.size() ? QString::fromUtf8(codigos[i]) : QString();
}

// ---- States -----------------------------------------------------------------------------------

inline constexpr int NumeroUFs = 27;
extern const char *const DFeUF[NumeroUFs];
extern const int DFeUFCodigo[NumeroUFs];

int UFtoCUF(const QString &UF);
QString CUFtoUF(int cUF);

extern const QString Msg_ICMS_123_2006;

// ---- Document-level codes ---------------------------------------------------------------------

enum class TdznTipoAmbiente : uint8_t { taProducao, taHomologacao };
QString TpAmbToStr(TdznTipoAmbiente t);
TdznTipoAmbiente StrToTpAmb(bool &ok, const QString &s);

enum class TdznTipoEmissao : uint8_t {
    teNormal, teContingencia, teSCAN, teDPEC, teFSDA, teSVCAN, teSVCRS, teSVCSP, teOffLine
};
QString TpEmisToStr(TdznTipoEmissao t);
TdznTipoEmissao StrToTpEmis(bool &ok, const QString &s);

enum class TdznTipoImpressao : uint8_t {
    tiSemGeracao, tiRetrato, tiPaisagem, tiSimplificado, tiNFCe, tiMsgEletronica
};
QString TpImpToStr(TdznTipoImpressao t);
TdznTipoImpressao StrToTpImp(bool &ok, const QString &s);

enum class TdznProcessoEmissao : uint8_t {
    peAplicativoContribuinte, peAvulsaFisco, peAvulsaContribuinte, peContribuinteAplicativoFisco
};
QString procEmiToStr(TdznProcessoEmissao t);
TdznProcessoEmissao StrToprocEmi(bool &ok, const QString &s);

enum class TdznTipoNFe : uint8_t { tnEntrada, tnSaida };
QString tpNFToStr(TdznTipoNFe t);
TdznTipoNFe StrToTpNF(bool &ok, const QString &s);

enum class TpcnindIEDest : uint8_t { inContribuinte, inIsento, inNaoContribuinte };
QString indIEDestToStr(TpcnindIEDest t);
TpcnindIEDest StrToindIEDest(bool &ok, const QString &s);

enum class TtpIntegra : uint8_t { tiNaoInformado, tiPagIntegrado, tiPagNaoIntegrado };
QString tpIntegraToStr(TtpIntegra t);
TtpIntegra StrTotpIntegra(bool &ok, const QString &s);

// Field types of the XML writer and reader; the order is fixed.
enum class TdznTipoCampo : uint8_t {
    tcStr, tcInt, tcDat, tcDatHor, tcEsp, tcDe2, tcDe3, tcDe4, tcDe5, tcDe6, tcDe7, tcDe8, tcDe10,
    tcHor, tcDatCFe, tcHorCFe, tcDatVcto, tcDatHorCFe, tcBoolStr, tcStrOrig, tcNumStr, tcInt64,
    tcDe1, tcDatBol
};

enum class TdznTagAssinatura : uint8_t { taSempre, taNunca, taSomenteSeAssinada, taSomenteParaNaoAssinada };
enum class TPosRecibo : uint8_t { prCabecalho, prRodape, prEsquerda };
enum class TPosReciboLayout : uint8_t { prlPadrao, prlBarra };

// ---- Shared tax and payment codes -------------------------------------------------------------

enum class TdznOrigemMercadoria : uint8_t {
    oeNacional, oeEstrangeiraImportacaoDireta, oeEstrangeiraAdquiridaBrasil,
    oeNacionalConteudoImportacaoSuperior40, oeNacionalProcessosBasicos,
    oeNacionalConteudoImportacaoInferiorIgual40, oeEstrangeiraImportacaoDiretaSemSimilar,
    oeEstrangeiraAdquiridaBrasilSemSimilar, oeNacionalConteudoImportacaoSuperior70,
    oeReservadoParaUsoFuturo, oeVazio
};
QString OrigToStr(TdznOrigemMercadoria t);
TdznOrigemMercadoria StrToOrig(bool &ok, const QString &s);

enum class TdznCSTIcms : uint8_t {
    cst00, cst10, cst20, cst30, cst40, cst41, cst45, cst50, cst51, cst60, cst70, cst80, cst81, cst90,
    cstPart10, cstPart90, cstRep41, cstVazio, cstICMSOutraUF, cstICMSSN, cstRep60, cst02, cst15,
    cst53, cst61, cst01, cst12, cst13, cst14, cst21, cst72, cst73, cst74
};
QString CSTICMSToStr(TdznCSTIcms t);
TdznCSTIcms StrToCSTICMS(bool &ok, const QString &s);
// Position suffix of the ICMS group's field id ("N" + suffix).
QString CSTICMSToStrTagPos(TdznCSTIcms t);

enum class TdznCSOSNIcms : uint8_t {
    csosnVazio, csosn101, csosn102, csosn103, csosn201, csosn202, csosn203, csosn300, csosn400,
    csosn500, csosn900
};
QString CSOSNIcmsToStr(TdznCSOSNIcms t);
TdznCSOSNIcms StrToCSOSNIcms(bool &ok, const QString &s);
// Group name suffix ("ICMSSN" + suffix) and field id suffix ("N" + suffix).
QString CSOSNToStrTagPos(TdznCSOSNIcms t);
QString CSOSNToStrID(TdznCSOSNIcms t);

enum class TdznCstPis : uint8_t {
    pis01, pis02, pis03, pis04, pis05, pis06, pis07, pis08, pis09,
    pis49, pis50, pis51, pis52, pis53, pis54, pis55, pis56,
    pis60, pis61, pis62, pis63, pis64, pis65, pis66, pis67,
    pis70, pis71, pis72, pis73, pis74, pis75, pis98, pis99
};
QString CSTPISToStr(TdznCstPis t);
TdznCstPis StrToCSTPIS(bool &ok, const QString &s);

enum class TdznCstCofins : uint8_t {
    cof01, cof02, cof03, cof04, cof05, cof06, cof07, cof08, cof09,
    cof49, cof50, cof51, cof52, cof53, cof54, cof55, cof56,
    cof60, cof61, cof62, cof63, cof64, cof65, cof66, cof67,
    cof70, cof71, cof72, cof73, cof74, cof75, cof98, cof99
};
QString CSTCOFINSToStr(TdznCstCofins t);
TdznCstCofins StrToCSTCOFINS(bool &ok, const QString &s);

enum class TIndicadorEx : uint8_t { tieNenhum, tieSim, tieNao };
QString TIndicadorExToStr(TIndicadorEx t);
TIndicadorEx StrToTIndicadorEx(bool &ok, const QString &s);

enum class TpcnindIncentivo : uint8_t { iiSim, iiNao };
QString indIncentivoToStr(TpcnindIncentivo t);
TpcnindIncentivo StrToindIncentivo(bool &ok, const QString &s);

enum class TdznRegTribISSQN : uint8_t {
    RTISSMicroempresaMunicipal, RTISSEstimativa, RTISSSociedadeProfissionais, RTISSCooperativa,
    RTISSMEI, RTISSMEEPP, RTISSNenhum
};
QString RegTribISSQNToStr(TdznRegTribISSQN t);
TdznRegTribISSQN StrToRegTribISSQN(bool &ok, const QString &s);

enum class TdznRegTrib : uint8_t { RTSimplesNacional, RTRegimeNormal };
QString RegTribToStr(TdznRegTrib t);
TdznRegTrib StrToRegTrib(bool &ok, const QString &s);

enum class TpcnindRatISSQN : uint8_t { irSim, irNao };
QString indRatISSQNToStr(TpcnindRatISSQN t);
TpcnindRatISSQN StrToindRatISSQN(bool &ok, const QString &s);

enum class TpcnindRegra : uint8_t { irArredondamento, irTruncamento };
QString indRegraToStr(TpcnindRegra t);
TpcnindRegra StrToindRegra(bool &ok, const QString &s);

enum class TdznCodigoMP : uint8_t {
    mpDinheiro, mpCheque, mpCartaodeCredito, mpCartaodeDebito, mpCreditoLoja, mpValeAlimentacao,
    mpValeRefeicao, mpValePresente, mpValeCombustivel, mpBoletoBancario, mpDepositoBancario,
    mpPagamentoInstantaneo, mpTransfBancario, mpProgramaFidelidade, mpSemPagamento, mpOutros
};
QString CodigoMPToStr(TdznCodigoMP t);
TdznCodigoMP StrToCodigoMP(bool &ok, const QString &s);
QString CodigoMPToDescricao(TdznCodigoMP t);

// ---- Events and distribution codes ------------------------------------------------------------

enum class TdznTpEvento : uint8_t {
    teNaoMapeado, teCCe, teCancelamento, teManifDestConfirmacao, teManifDestCiencia,
    teManifDestDesconhecimento, teManifDestOperNaoRealizada, teEncerramento, teEPEC,
    teInclusaoCondutor, teMultiModal, teRegistroPassagem, teRegistroPassagemBRId, teEPECNFe,
    teRegistroCTe, teRegistroPassagemNFeCancelado, teRegistroPassagemNFeRFID, teCTeCancelado,
    teMDFeCancelado, teVistoriaSuframa, tePedProrrog1, tePedProrrog2, teCanPedProrrog1,
    teCanPedProrrog2, teEventoFiscoPP1, teEventoFiscoPP2, teEventoFiscoCPP1, teEventoFiscoCPP2,
    teRegistroPassagemNFe, teConfInternalizacao, teCTeAutorizado, teMDFeAutorizado,
    tePrestDesacordo, teGTV, teMDFeAutorizado2, teNaoEmbarque, teMDFeCancelado2,
    teMDFeAutorizadoComCTe, teRegPasNfeProMDFe, teRegPasNfeProMDFeCte, teRegPasAutMDFeComCte,
    teCancelamentoMDFeAutComCTe, teAverbacaoExportacao, teAutCteComplementar,
    teCancCteComplementar, teCTeSubstituicao, teCTeAnulacao, teLiberacaoEPEC, teLiberacaoPrazoCanc,
    teAutorizadoRedespacho, teautorizadoRedespIntermed, teAutorizadoSubcontratacao,
    teautorizadoServMultimodal, teCancSubst, teAlteracaoPoltrona, teComprEntrega,
    teCancComprEntrega, teInclusaoDFe, teAutorizadoSubstituicao, teAutorizadoAjuste,
    teLiberacaoPrazoCancelado, tePagamentoOperacao, teExcessoBagagem, teEncerramentoFisco,
    teComprEntregaNFe, teCancComprEntregaNFe, teAtorInteressadoNFe, teComprEntregaCTe,
    teCancComprEntregaCTe, teConfirmaServMDFe, teAlteracaoPagtoServMDFe, teCancPrestDesacordo,
    teInsucessoEntregaCTe, teCancInsucessoEntregaCTe, teInsucessoEntregaNFe,
    teCancInsucessoEntregaNFe, teConcFinanceira, teCancConcFinanceira, teRegistroPassagemMDFe
};
inline constexpr int NumeroTpEvento = 79;
extern const char *const TdznTpEventoString[NumeroTpEvento];

QString TpEventoToStr(TdznTpEvento t);
QString TpEventoToDescStr(TdznTpEvento t);

// A document model's converter of event codes.
using TStrToTpEventoDFe = TdznTpEvento (*)(bool &ok, const QString &s);
struct TStrToTpEvento {
    TStrToTpEventoDFe StrToTpEventoMethod = nullptr;
    QString NomeDFe;
};
// Registers the converter of a model; the first registration of a name stays.
void RegisterStrToTpEventoDFe(TStrToTpEventoDFe AConvertProcedure, const QString &ADFe);
// Event of a code in the model named; teNaoMapeado (ok untouched) when the model has no converter.
TdznTpEvento StrToTpEventoDFe(bool &ok, const QString &s, const QString &aDFe);
// Registrations in order (read-only view).
QList<TStrToTpEvento> StrToTpEventoDFeList();

enum class TSchemaDFe : uint8_t {
    schresNFe, schresEvento, schprocNFe, schprocEventoNFe, schresCTe, schprocCTe, schprocCTeOS,
    schprocEventoCTe, schresMDFe, schprocMDFe, schprocEventoMDFe, schresBPe, schprocBPe,
    schprocEventoBPe, schprocGTVe
};
// Schema of a distributed document from its schema name (e.g. "resNFe_v1.01.xsd"); raises
// platform::EDAZuException for an unknown name.
TSchemaDFe StrToSchemaDFe(const QString &s);

enum class TSituacaoDFe : uint8_t { snAutorizado, snDenegado, snCancelado, snEncerrado };
TSituacaoDFe StrToSituacaoDFe(bool &ok, const QString &s);

enum class TpcteModal : uint8_t { mdRodoviario, mdAereo, mdAquaviario, mdFerroviario, mdDutoviario, mdMultimodal };
TpcteModal StrToTpModal(bool &ok, const QString &s);

} // namespace dfe
