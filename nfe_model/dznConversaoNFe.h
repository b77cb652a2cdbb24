/*
 * Gives the coded fields of the fiscal documents a typed form in memory and declares the functions
 * that carry each one across the text boundary. Reading turns a code into an enumerator and
 * reports through an ok reference, except for StrToTtpGuia, which throws; writing goes the other
 * way. Further functions yield wording for people, which is separate from the codes. The enums are
 * 8 bits wide and their ordinals are internal: many differ from the code in the XML, so values
 * should pass through the converters and not through casts.
 */
#pragma once
// Enumerated fields of the NF-e and NFC-e (models 55 and 65) and their wire codes, by the
// conversion rules of dfe_base/dznConversao.h.
#include "dfe_base/dznConversao.h"

#include <QString>
#include <cstdint>

namespace nfe {

using dfe::TdznTpEvento;

// Registers the NF-e event-code converter under "NFe"; the program calls it once at start-up.
void InicializarConversaoNFe();

// ---- Document header and issuer ---------------------------------------------------------------

enum class TdznIndicadorPagamento : uint8_t { ipVista, ipPrazo, ipOutras, ipNenhum };
// The bound 4 equals the number of members in the enum above. A new member needs a new entry and a
// new bound here and in the definition, since an array defined with another bound conflicts with
// this declaration.
extern const char *const TdznIndicadorPagamentoArrayStrings[4];
QString IndpagToStr(TdznIndicadorPagamento t);
// The outcome travels in ok, apart from the returned member, so read ok before relying on the
// result.
TdznIndicadorPagamento StrToIndpag(bool &ok, const QString &s);

enum class TdznFinalidadeNFe : uint8_t { fnNormal, fnComplementar, fnAjuste, fnDevolucao };
QString FinNFeToStr(TdznFinalidadeNFe t);
TdznFinalidadeNFe StrToFinNFe(bool &ok, const QString &s);

enum class TdznModeloDF : uint8_t { moNFe, moNFCe };
QString ModeloDFToStr(TdznModeloDF t);
TdznModeloDF StrToModeloDF(bool &ok, const QString &s);
QString ModeloDFToPrefixo(TdznModeloDF t);

// Members stand in ascending version order, so a relational test works: t >= ve310 holds for ve310
// (ordinal 2) and ve400 (3). Put a new version in its numeric place, or such tests change meaning.
enum class TdznVersaoDF : uint8_t { ve200, ve300, ve310, ve400 };
QString VersaoDFToStr(TdznVersaoDF t);
double VersaoDFToDbl(TdznVersaoDF t);
// Takes a number, not text. 3.1 has no exact double form, while 2, 3 and 4 do, so a value reached
// by arithmetic can differ from the literal 3.1 in its last bits.
TdznVersaoDF DblToVersaoDF(bool &ok, double d);

enum class TdznVersaoQrCode : uint8_t { veqr000, veqr100, veqr200 };
QString VersaoQrCodeToStr(TdznVersaoQrCode t);
double VersaoQrCodeToDbl(TdznVersaoQrCode t);

enum class TdznDestinoOperacao : uint8_t { doInterna, doInterestadual, doExterior };
QString DestinoOperacaoToStr(TdznDestinoOperacao t);
TdznDestinoOperacao StrToDestinoOperacao(bool &ok, const QString &s);

enum class TdznConsumidorFinal : uint8_t { cfNao, cfConsumidorFinal };
QString ConsumidorFinalToStr(TdznConsumidorFinal t);
TdznConsumidorFinal StrToConsumidorFinal(bool &ok, const QString &s);

enum class TdznPresencaComprador : uint8_t {
    // Ordinals match the layout's codes from 0 to 5 only: pcOutros has ordinal 6 but code 9.
    pcInaplicavel, pcPresencial, pcInternet, pcTeleatendimento, pcEntregaDomicilio,
    pcPresencialForaEstabelecimento, pcOutros
};
QString PresencaCompradorToStr(TdznPresencaComprador t);
TdznPresencaComprador StrToPresencaComprador(bool &ok, const QString &s);

// iiSemOperacao takes ordinal 0, which pushes the two real answers one above their codes: without
// an intermediary is ordinal 1 and code 0, with one is ordinal 2 and code 1.
enum class TindIntermed : uint8_t { iiSemOperacao, iiOperacaoSemIntermediador, iiOperacaoComIntermediador };
QString IndIntermedToStr(TindIntermed t);
TindIntermed StrToIndIntermed(bool &ok, const QString &s);

// The layout numbers these from 1, so each ordinal is one below its code: crtRegimeNormal is
// ordinal 2 and code 3.
enum class TdznCRT : uint8_t { crtSimplesNacional, crtSimplesExcessoReceita, crtRegimeNormal, crtMEI };
QString CRTToStr(TdznCRT t);
TdznCRT StrToCRT(bool &ok, const QString &s);

// ---- Services and schemas ---------------------------------------------------------------------

enum class TLayOut : uint8_t {
    LayNfeRecepcao, LayNfeRetRecepcao, LayNfeCancelamento, LayNfeInutilizacao, LayNfeConsulta,
    LayNfeStatusServico, LayNfeCadastro, LayNFeCCe, LayNFeEvento, LayNFeEventoAN, LayNFeConsNFeDest,
    LayNFeDownloadNFe, LayNfeAutorizacao, LayNfeRetAutorizacao, LayAdministrarCSCNFCe, LayDistDFeInt,
    LayNFCeEPEC, LayNFeURLQRCode, LayURLConsultaNFe, LayURLConsultaNFCe
};

enum class TSchemaNFe : uint8_t {
    // The spelling of these names matters, letter case included, because SchemaNFeToStr yields the
    // name less its prefix: schcancNFe gives "cancNFe" but schInutNFe gives "InutNFe". Renaming a
    // member therefore means checking that string too. schErro comes first, so a zero-initialised
    // variable holds the error member and not a usable schema.
    schErro, schNfe, schcancNFe, schInutNFe, schEnvCCe, schEnvEventoCancNFe, schEnvConfRecebto,
    schEnvEPEC, schconsReciNFe, schconsSitNFe, schconsStatServ, schconsCad, schenvEvento,
    schconsNFeDest, schdownloadNFe, schretEnviNFe, schadmCscNFCe, schdistDFeInt, scheventoEPEC,
    schCancSubst, schPedProrrog1, schPedProrrog2, schCanPedProrrog1, schCanPedProrrog2,
    schManifDestConfirmacao, schManifDestCiencia, schManifDestDesconhecimento,
    schManifDestOperNaoRealizada, schCompEntrega, schCancCompEntrega, schAtorInteressadoNFe,
    schInsucessoEntregaNFe, schCancInsucessoEntregaNFe, schConcFinanceira, schCancConcFinanceira
};

QString LayOutToServico(TLayOut t);
TLayOut ServicoToLayOut(bool &ok, const QString &s);
// Gives one schema per service, and there are 20 services against 35 schemas, so this mapping
// cannot reach every schema. The schema of a particular event detail has to be chosen by other
// means.
TSchemaNFe LayOutToSchema(TLayOut t);
// The member's name without its "sch" ("consStatServ" for schconsStatServ).
QString SchemaNFeToStr(TSchemaNFe t);
// "e" + the event code of an event detail's schema; empty for the other members.
QString SchemaEventoToStr(TSchemaNFe t);

// Event code of an NF-e event reply ("110112" is the cancellation by substitution here).
TdznTpEvento StrToTpEventoNFe(bool &ok, const QString &s);

// ---- Event details ----------------------------------------------------------------------------

enum class TdznTipoAutor : uint8_t { taEmpresaEmitente, taEmpresaDestinataria, taEmpresa, taFisco, taRFB, taOutros };
// The layout's codes skip 4, so ordinals drift from them: taFisco is ordinal 3 and code 5,
// taOutros is ordinal 5 and code 9.
QString TipoAutorToStr(TdznTipoAutor t);
TdznTipoAutor StrToTipoAutor(bool &ok, const QString &s);

// The member for leaving the field out comes last, so a zero-initialised variable means
// taNaoPermite, a real answer. Set taNaoInformar explicitly where nothing is to be stated.
enum class TAutorizacao : uint8_t { taNaoPermite, taPermite, taNaoInformar };
QString AutorizacaoToStr(TAutorizacao t);
TAutorizacao StrToAutorizacao(bool &ok, const QString &s);

enum class TtpMotivo : uint8_t { tmNaoEncontrado, tmRecusa, tmInexistente, tmOutro };
QString tpMotivoToStr(TtpMotivo t);
TtpMotivo StrTotpMotivo(bool &ok, const QString &s);

enum class TdznIndOperacao : uint8_t { ioConsultaCSC, ioNovoCSC, ioRevogaCSC };
QString IndOperacaoToStr(TdznIndOperacao t);
TdznIndOperacao StrToIndOperacao(bool &ok, const QString &s);

// ---- Settings types ---------------------------------------------------------------------------

enum class TStatusDAZuNFe : uint8_t {
    stIdle, stNFeStatusServico, stNFeRecepcao, stNFeRetRecepcao, stNFeConsulta, stNFeCancelamento,
    stNFeInutilizacao, stNFeRecibo, stNFeCadastro, stNFeEmail, stNFeCCe, stNFeEvento, stConsNFeDest,
    stDownloadNFe, stAdmCSCNFCe, stDistDFeInt, stEnvioWebService
};
// No converter is declared for the settings enums here. Code that keeps one as a number depends on
// the order of the members, so append new ones at the end.
enum class TForcarGeracaoTag : uint8_t { fgtNunca, fgtSomenteProducao, fgtSomenteHomologacao, fgtSempre };
enum class TdznPercentualTributos : uint8_t { ptValorProdutos, ptValorNF, ptPersonalizado };
// Zero means "always" here, while in TForcarGeracaoTag and TdznInformacoesDePagamento it means
// "never"; a zeroed settings block does not switch everything off.
enum class TdznImprimeDescAcrescItem : uint8_t { idaiSempre, idaiNunca, idaiComValor };
enum class TImprimirUnidQtdeValor : uint8_t { iuComercial, iuTributavel, iuComercialETributavel };
enum class TdznInformacoesDePagamento : uint8_t { eipNunca, eipAdicionais, eipQuadro };

// ---- Tax codes --------------------------------------------------------------------------------

enum class TdznDeterminacaoBaseIcms : uint8_t {
    // Absence has a member of its own, dbiNenhum, unlike the ST counterpart below, which uses 255
    // for it.
    dbiMargemValorAgregado, dbiPauta, dbiPrecoTabelado, dbiValorOperacao, dbiNenhum
};
QString modBCToStr(TdznDeterminacaoBaseIcms t);
TdznDeterminacaoBaseIcms StrTomodBC(bool &ok, const QString &s);

// Holds the value 255 (dfe::ValorNaoInformado) besides its members.
enum class TdznDeterminacaoBaseIcmsST : uint8_t {
    // The fixed uint8_t base makes 255 a valid value of the type although no member names it. The
    // last ordinal is 6, so test for 255 before indexing a table by ordinal, and give a switch a
    // path for it.
    dbisPrecoTabelado, dbisListaNegativa, dbisListaPositiva, dbisListaNeutra,
    dbisMargemValorAgregado, dbisPauta, dbisValordaOperacao
};
QString modBCSTToStr(TdznDeterminacaoBaseIcmsST t);
TdznDeterminacaoBaseIcmsST StrTomodBCST(bool &ok, const QString &s);

// Holds the value 255 (dfe::ValorNaoInformado) besides its members.
enum class TdznMotivoDesoneracaoICMS : uint8_t {
    // Ordinals run from 0 to 13 without gaps, but the codes do not: mdiTaxi is 0 for code 1,
    // mdiOlimpiadaRio2016 is 12 for code 16, and mdiSolicitadoFisco is 13 for code 90.
    mdiTaxi, mdiDeficienteFisico, mdiProdutorAgropecuario, mdiFrotistaLocadora,
    mdiDiplomaticoConsular, mdiAmazoniaLivreComercio, mdiSuframa, mdiVendaOrgaosPublicos, mdiOutros,
    mdiDeficienteCondutor, mdiDeficienteNaoCondutor, mdiOrgaoFomento, mdiOlimpiadaRio2016,
    mdiSolicitadoFisco
};
QString motDesICMSToStr(TdznMotivoDesoneracaoICMS t);
TdznMotivoDesoneracaoICMS StrTomotDesICMS(bool &ok, const QString &s);

enum class TmotRedAdRem : uint8_t { motTranspColetivo, motOutros };
QString motRedAdRemToStr(TmotRedAdRem t);
TmotRedAdRem StrTomotRedAdRem(bool &ok, const QString &s);

enum class TdznCstIpi : uint8_t {
    // Members are not in numeric order: ipi99 has ordinal 3 and ipi01 ordinal 4. A range test such
    // as t >= ipi50 would therefore take in ipi01 to ipi05 as well; compare against single
    // members.
    ipi00, ipi49, ipi50, ipi99, ipi01, ipi02, ipi03, ipi04, ipi05, ipi51, ipi52, ipi53, ipi54, ipi55
};
QString CSTIPIToStr(TdznCstIpi t);
TdznCstIpi StrToCSTIPI(bool &ok, const QString &s);

enum class TdznISSQNcSitTrib : uint8_t {
    ISSQNcSitTribVazio, ISSQNcSitTribNORMAL, ISSQNcSitTribRETIDA, ISSQNcSitTribSUBSTITUTA, ISSQNcSitTribISENTA
};
QString ISSQNcSitTribToStr(TdznISSQNcSitTrib t);
TdznISSQNcSitTrib StrToISSQNcSitTrib(bool &ok, const QString &s);

enum class TpcnindISS : uint8_t {
    // The prefix ii also appears in TindIntermed and TindImport. Scoped enums keep the names
    // apart, so the type must be written out at each use.
    iiExigivel, iiNaoIncidencia, iiIsencao, iiExportacao, iiImunidade, iiExigSuspDecisaoJudicial,
    iiExigSuspProcessoAdm
};
QString indISSToStr(TpcnindISS t);
TpcnindISS StrToindISS(bool &ok, const QString &s);

// iirSim is 0 and iirNao is 1, so a cast to bool would read "yes" as false. Compare with the
// member instead.
enum class TpcnindISSRet : uint8_t { iirSim, iirNao };

// ispNenhum at 0 keeps "not stated" distinct from "does not compose", and is what a
// zero-initialised variable holds. The two answers sit at ordinals 1 and 2, for codes 0 and 1.
enum class TIndSomaPISST : uint8_t { ispNenhum, ispPISSTNaoCompoe, ispPISSTCompoe };
QString indSomaPISSTToStr(TIndSomaPISST t);
TIndSomaPISST StrToindSomaPISST(bool &ok, const QString &s);

enum class TIndSomaCOFINSST : uint8_t { iscNenhum, iscCOFINSSTNaoCompoe, iscCOFINSSTCompoe };
QString indSomaCOFINSSTToStr(TIndSomaCOFINSST t);
TIndSomaCOFINSST StrToindSomaCOFINSST(bool &ok, const QString &s);

// ipOutros has ordinal 5 but code 9, so a cast fails for the last member.
enum class TdznIndicadorProcesso : uint8_t { ipSEFAZ, ipJusticaFederal, ipJusticaEstadual, ipSecexRFB, ipCONFAZ, ipOutros };
QString indProcToStr(TdznIndicadorProcesso t);
TdznIndicadorProcesso StrToindProc(bool &ok, const QString &s);
QString indProcToDescrStr(TdznIndicadorProcesso t);

enum class TtpAto : uint8_t { taNenhum, taTermoAcordo, taRegimeEspecial, taAutorizacaoEspecifica, taAjusteSNIEF, taConvenioICMS };
QString tpAtoToStr(TtpAto t);
TtpAto StrTotpAto(bool &ok, const QString &s);

// The order is the reverse of the layout's codes: itSomaTotalNFe is ordinal 0 and code 1,
// itNaoSomaTotalNFe is ordinal 1 and code 0. A cast would flip whether the item counts towards the
// total.
enum class TdznIndicadorTotal : uint8_t { itSomaTotalNFe, itNaoSomaTotalNFe };
QString indTotToStr(TdznIndicadorTotal t);
TdznIndicadorTotal StrToindTot(bool &ok, const QString &s);

enum class TdznECFModRef : uint8_t { ECFModRefVazio, ECFModRef2B, ECFModRef2C, ECFModRef2D };
QString ECFModRefToStr(TdznECFModRef t);
TdznECFModRef StrToECFModRef(bool &ok, const QString &s);

// ---- Payment, transport and product-detail codes ----------------------------------------------

enum class TdznFormaPagamento : uint8_t {
    // Order follows neither the codes nor their gaps: fpValeAlimentacao is ordinal 5 for code 10,
    // fpOutro is 17 for code 99, and fpPagamentoInstantaneoEstatico after it is 18 for code 20.
    fpDinheiro, fpCheque, fpCartaoCredito, fpCartaoDebito, fpCreditoLoja, fpValeAlimentacao,
    fpValeRefeicao, fpValePresente, fpValeCombustivel, fpDuplicataMercantil, fpBoletoBancario,
    fpDepositoBancario, fpPagamentoInstantaneo, fpTransfBancario, fpProgramaFidelidade,
    fpSemPagamento, fpRegimeEspecial, fpOutro, fpPagamentoInstantaneoEstatico,
    fpCreditoEmLojaPorDevolucao, fpFalhaHardware
};
QString FormaPagamentoToStr(TdznFormaPagamento t);
TdznFormaPagamento StrToFormaPagamento(bool &ok, const QString &s);
// xPag replaces the description of fpOutro when given.
QString FormaPagamentoToDescricao(TdznFormaPagamento t, const QString &xPag = QString());

// Holds the value 255 (dfe::ValorNaoInformado) besides its members.
enum class TdznBandeiraCartao : uint8_t {
    // The 28 members end at ordinal 27, bcOutros, whose code is 99. The value 255 lies past them,
    // so it needs its own check before any lookup by ordinal.
    bcVisa, bcMasterCard, bcAmericanExpress, bcSorocred, bcDinersClub, bcElo, bcHipercard, bcAura,
    bcCabal, bcAlelo, bcBanesCard, bcCalCard, bcCredz, bcDiscover, bcGoodCard, bcGreenCard, bcHiper,
    bcJcB, bcMais, bcMaxVan, bcPolicard, bcRedeCompras, bcSodexo, bcValeCard, bcVerocheque, bcVR,
    bcTicket, bcOutros
};
QString BandeiraCartaoToStr(TdznBandeiraCartao t);
TdznBandeiraCartao StrToBandeiraCartao(bool &ok, const QString &s);
QString BandeiraCartaoToDescStr(TdznBandeiraCartao t);

enum class TdznModalidadeFrete : uint8_t {
    mfContaEmitente, mfContaDestinatario, mfContaTerceiros, mfProprioRemetente, mfProprioDestinatario, mfSemFrete
};
QString modFreteToStr(TdznModalidadeFrete t);
TdznModalidadeFrete StrTomodFrete(bool &ok, const QString &s);
// The wording is chosen by layout version as well as by member, so pass the version of the
// document being described.
QString modFreteToDesStr(TdznModalidadeFrete t, TdznVersaoDF versao);

enum class TdznTipoViaTransp : uint8_t {
    tvMaritima, tvFluvial, tvLacustre, tvAerea, tvPostal, tvFerroviaria, tvRodoviaria, tvConduto,
    tvMeiosProprios, tvEntradaSaidaFicta, tvCourier, tvEmMaos, tvPorReboque
};
QString TipoViaTranspToStr(TdznTipoViaTransp t);
TdznTipoViaTransp StrToTipoViaTransp(bool &ok, const QString &s);

enum class TdznTipoIntermedio : uint8_t { tiContaPropria, tiContaOrdem, tiEncomenda };
QString TipoIntermedioToStr(TdznTipoIntermedio t);
TdznTipoIntermedio StrToTipoIntermedio(bool &ok, const QString &s);

// toOutros is last here with ordinal 3, yet its code is 0; the other three are codes 1 to 3 at
// ordinals 0 to 2.
enum class TdznTipoOperacao : uint8_t { toVendaConcessionaria, toFaturamentoDireto, toVendaDireta, toOutros };
QString tpOPToStr(TdznTipoOperacao t);
TdznTipoOperacao StrTotpOP(bool &ok, const QString &s);
QString VeiculosTipoOperStr(TdznTipoOperacao t);

enum class TdznCondicaoVeiculo : uint8_t { cvAcabado, cvInacabado, cvSemiAcabado };
QString condVeicToStr(TdznCondicaoVeiculo t);
TdznCondicaoVeiculo StrTocondVeic(bool &ok, const QString &s);
QString VeiculosCondicaoStr(TdznCondicaoVeiculo t);

// This and the five functions after it take the raw field value, not an enum, and have no ok flag,
// so a caller gets only the returned text.
QString VeiculosRestricaoStr(int iRestricao);
QString VeiculosCorDENATRANStr(const QString &sCorDENATRAN);
QString VeiculosVinStr(const QString &sVin);
QString VeiculosEspecieStr(int iEspecie);
QString VeiculosTipoStr(int iTipoVeic);
QString VeiculosCombustivelStr(const QString &sTpComb);

enum class TdznTipoArma : uint8_t { taUsoPermitido, taUsoRestrito };
QString tpArmaToStr(TdznTipoArma t);
TdznTipoArma StrTotpArma(bool &ok, const QString &s);
QString ArmaTipoStr(TdznTipoArma t);

// ieNenhum is last, so a zero-initialised variable reads as ieRelevante; assign ieNenhum where the
// field is absent.
enum class TdznIndEscala : uint8_t { ieRelevante, ieNaoRelevante, ieNenhum };
QString IndEscalaToStr(TdznIndEscala t);
TdznIndEscala StrToIndEscala(bool &ok, const QString &s);

enum class TindImport : uint8_t { iiNacional, iiImportado };
QString indImportToStr(TindImport t);
TindImport StrToindImport(bool &ok, const QString &s);

enum class TtpGuia : uint8_t { tpgNenhum, tpgGTA, tpgTTA, tpgDTA, tpgATV, tpgPTV, tpgGTV, tpgGuiaFlorestal };
// The bound 8 counts the members above, tpgNenhum included; enum, bound and definition have to
// change together.
extern const char *const TtpGuiaArrayStrings[8];
QString TtpGuiaToStr(TtpGuia t);
// Exact comparison; raises platform::EDAZuException for an unknown code.
TtpGuia StrToTtpGuia(const QString &s);

} // namespace nfe
