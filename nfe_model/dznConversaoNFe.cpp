/*
 * Translates between the enumerations of the NF-e model and the short codes used in its XML, and
 * supplies printable descriptions for some of them. Most pairs share one constant table: the ToStr
 * function looks up a member's code in it, and the StrTo function goes through paraMembro from
 * code to member, handing `ok` on to the dfe lookup. Descriptions come from parallel tables read
 * by paraDescricao, or from numbered lists read by itemLista. Versions, service layouts and schema
 * names have conversions of their own. InicializarConversaoNFe has to be called for the event
 * converter to be registered with dfe.
 */
#include "nfe_model/dznConversaoNFe.h"

#include "platform/Excecao.h"

#include <array>
#include <span>

namespace nfe {

using dfe::CodigoEnum;

namespace {

// The row count is part of the type. One row too many does not compile, but one too few does and
// leaves a default row at the end, so the number must change together with the list.
template <typename E, size_t N>
using Tabela = std::array<CodigoEnum<E>, N>;

// Passes the table on as a span without a fixed length, so the dfe lookup depends on the
// enumeration alone and not on the size of each table.
template <typename E, size_t N>
E paraMembro(bool &ok, const QString &s, const Tabela<E, N> &t)
{
    return dfe::StrToEnumerado<E>(ok, s, std::span<const CodigoEnum<E>>(t));
}

// Printable descriptions hold accents: UTF-8 texts.
template <typename E, size_t N>
QString paraDescricao(E v, const Tabela<E, N> &t)
{
    // A member without a row gives an empty text, not an error. The loop runs to the end, so with
    // a repeated member the last row would win; the description tables here hold each member once.
    QString r;
    for (const auto &e : t)
        if (e.membro == v)
            r = QString::fromUtf8(e.codigo);
    return r;
}

// Makes a value for "not given" out of dfe's common number, in enumerations whose table needs a
// row for the empty code. It is constexpr so that it can stand inside the constant tables. A
// switch over such an enumeration has to expect this value besides the named members.
template <typename E>
constexpr E naoInformado()
{
    return static_cast<E>(dfe::ValorNaoInformado);
}

using enum TdznIndicadorPagamento;
using enum TdznFinalidadeNFe;
using enum TdznModeloDF;
using enum TdznVersaoDF;
using enum TdznVersaoQrCode;
using enum TdznDestinoOperacao;
using enum TdznConsumidorFinal;
using enum TdznPresencaComprador;
using enum TindIntermed;
using enum TdznCRT;
using enum TLayOut;
using enum TSchemaNFe;
using enum TdznTipoAutor;
using enum TAutorizacao;
using enum TtpMotivo;
using enum TdznIndOperacao;

// One row serves both directions: {"4", fnDevolucao} is what FinNFeToStr writes and what
// StrToFinNFe reads, so a change here alters both. Tables used by CodigoDaTabela are passed as
// template arguments and therefore must stay namespace-level constants, not local variables.
constexpr Tabela<TdznFinalidadeNFe, 4> tFinNFe{{{"1", fnNormal}, {"2", fnComplementar}, {"3", fnAjuste}, {"4", fnDevolucao}}};
constexpr Tabela<TdznModeloDF, 2> tModelo{{{"55", moNFe}, {"65", moNFCe}}};
// The codes are texts with two decimals, so "3.10" is not interchangeable with "3.1". Numeric
// versions go through VersaoDFToDbl and DblToVersaoDF instead.
constexpr Tabela<TdznVersaoDF, 4> tVersao{{{"2.00", ve200}, {"3.00", ve300}, {"3.10", ve310}, {"4.00", ve400}}};
constexpr Tabela<TdznVersaoQrCode, 3> tVersaoQr{{{"0", veqr000}, {"1", veqr100}, {"2", veqr200}}};
constexpr Tabela<TdznDestinoOperacao, 3> tDestino{{{"1", doInterna}, {"2", doInterestadual}, {"3", doExterior}}};
constexpr Tabela<TdznConsumidorFinal, 2> tConsumidor{{{"0", cfNao}, {"1", cfConsumidorFinal}}};
// The codes jump from "5" to "9", so a member's position cannot stand in for its code.
constexpr Tabela<TdznPresencaComprador, 7> tPresenca{{{"0", pcInaplicavel}, {"1", pcPresencial}, {"2", pcInternet},
                                                       {"3", pcTeleatendimento}, {"4", pcEntregaDomicilio},
                                                       {"5", pcPresencialForaEstabelecimento}, {"9", pcOutros}}};
// The empty code and "0" are different answers: nothing given, as against an operation without an
// intermediary.
constexpr Tabela<TindIntermed, 3> tIntermed{{{"", iiSemOperacao}, {"0", iiOperacaoSemIntermediador}, {"1", iiOperacaoComIntermediador}}};
// Two codes lead to crtRegimeNormal: "3" and the empty text, so a document without the field reads
// as the normal regime. In the other direction two rows fit that member, and the code CRTToStr
// returns depends on the lookup and on the row order; keep the order.
constexpr Tabela<TdznCRT, 5> tCRT{{{"", crtRegimeNormal}, {"1", crtSimplesNacional}, {"2", crtSimplesExcessoReceita},
                                    {"3", crtRegimeNormal}, {"4", crtMEI}}};

// "RecepcaoEvento" stands in three rows. LayNFeCCe, LayNFeEvento and LayNFeEventoAN all give that
// name, but reading it back can yield just one of them, so for events ServicoToLayOut does not
// undo LayOutToServico.
constexpr Tabela<TLayOut, 17> tServico{{
    {"NfeRecepcao", LayNfeRecepcao}, {"NfeRetRecepcao", LayNfeRetRecepcao},
    {"NfeCancelamento", LayNfeCancelamento}, {"NfeInutilizacao", LayNfeInutilizacao},
    {"NfeConsultaProtocolo", LayNfeConsulta}, {"NfeStatusServico", LayNfeStatusServico},
    {"NfeConsultaCadastro", LayNfeCadastro}, {"RecepcaoEvento", LayNFeCCe}, {"RecepcaoEvento", LayNFeEvento},
    {"RecepcaoEvento", LayNFeEventoAN}, {"NfeConsultaDest", LayNFeConsNFeDest},
    {"NfeDownloadNF", LayNFeDownloadNFe}, {"NfeAutorizacao", LayNfeAutorizacao},
    {"NfeRetAutorizacao", LayNfeRetAutorizacao}, {"AdministrarCSCNFCe", LayAdministrarCSCNFCe},
    {"NFeDistribuicaoDFe", LayDistDFeInt}, {"EventoEPEC", LayNFCeEPEC}}};

// The code is the letter "e" and the six-digit event number: the schema of event 110110 is found
// as "e110110". The same numbers, without the letter, are read by StrToTpEventoNFe, so a new event
// with its own schema needs a row in both tables.
constexpr Tabela<TSchemaNFe, 19> tSchemaEvento{{
    {"e110110", schEnvCCe}, {"e110111", schcancNFe}, {"e110112", schCancSubst}, {"e110140", schEnvEPEC},
    {"e111500", schPedProrrog1}, {"e111501", schPedProrrog2}, {"e111502", schCanPedProrrog1},
    {"e111503", schCanPedProrrog2}, {"e210200", schManifDestConfirmacao}, {"e210210", schManifDestCiencia},
    {"e210220", schManifDestDesconhecimento}, {"e210240", schManifDestOperNaoRealizada},
    {"e110130", schCompEntrega}, {"e110131", schCancCompEntrega}, {"e110150", schAtorInteressadoNFe},
    {"e110192", schInsucessoEntregaNFe}, {"e110193", schCancInsucessoEntregaNFe},
    {"e110750", schConcFinanceira}, {"e110751", schCancConcFinanceira}}};

// Indexed by the numeric value of TSchemaNFe, so the names must follow the order of the
// enumerators; one inserted in the middle on one side alone shifts the names after it. Each name
// starts with the three letters that SchemaNFeToStr cuts off.
const char *const kNomesSchema[] = {
    "schErro", "schNfe", "schcancNFe", "schInutNFe", "schEnvCCe", "schEnvEventoCancNFe", "schEnvConfRecebto",
    "schEnvEPEC", "schconsReciNFe", "schconsSitNFe", "schconsStatServ", "schconsCad", "schenvEvento",
    "schconsNFeDest", "schdownloadNFe", "schretEnviNFe", "schadmCscNFCe", "schdistDFeInt", "scheventoEPEC",
    "schCancSubst", "schPedProrrog1", "schPedProrrog2", "schCanPedProrrog1", "schCanPedProrrog2",
    "schManifDestConfirmacao", "schManifDestCiencia", "schManifDestDesconhecimento",
    "schManifDestOperNaoRealizada", "schCompEntrega", "schCancCompEntrega", "schAtorInteressadoNFe",
    "schInsucessoEntregaNFe", "schCancInsucessoEntregaNFe", "schConcFinanceira", "schCancConcFinanceira"};

// The codes have gaps, "3" being followed by "5" and "6" by "9".
constexpr Tabela<TdznTipoAutor, 6> tAutor{{{"1", taEmpresaEmitente}, {"2", taEmpresaDestinataria}, {"3", taEmpresa},
                                            {"5", taFisco}, {"6", taRFB}, {"9", taOutros}}};
// The empty code is a member of its own, taNaoInformar, so a field left out is kept apart from
// "0", an explicit refusal.
constexpr Tabela<TAutorizacao, 3> tAutorizacao{{{"0", taNaoPermite}, {"1", taPermite}, {"", taNaoInformar}}};
constexpr Tabela<TtpMotivo, 4> tMotivo{{{"1", tmNaoEncontrado}, {"2", tmRecusa}, {"3", tmInexistente}, {"4", tmOutro}}};
constexpr Tabela<TdznIndOperacao, 3> tIndOperacao{{{"1", ioConsultaCSC}, {"2", ioNovoCSC}, {"3", ioRevogaCSC}}};

} // namespace

// ---- Document header and issuer ---------------------------------------------------------------

const char *const TdznIndicadorPagamentoArrayStrings[4] = {"0", "1", "2", ""};

// The dfe function receives just the strings, without members, so their order must be that of the
// enumerators. The same four codes are repeated in the table of StrToIndpag; both have to change
// together.
QString IndpagToStr(TdznIndicadorPagamento t)
{
    return dfe::EnumeradoToStr2<TdznIndicadorPagamento>(t, std::span<const char *const>(TdznIndicadorPagamentoArrayStrings));
}

TdznIndicadorPagamento StrToIndpag(bool &ok, const QString &s)
{
    // The empty code is accepted and gives ipNenhum, so an absent payment indicator is a value and
    // not a failed reading.
    static constexpr Tabela<TdznIndicadorPagamento, 4> t{{{"0", ipVista}, {"1", ipPrazo}, {"2", ipOutras}, {"", ipNenhum}}};
    return paraMembro(ok, s, t);
}

QString FinNFeToStr(TdznFinalidadeNFe t) { return dfe::CodigoDaTabela<tFinNFe>(t); }
TdznFinalidadeNFe StrToFinNFe(bool &ok, const QString &s) { return paraMembro(ok, s, tFinNFe); }
QString ModeloDFToStr(TdznModeloDF t) { return dfe::CodigoDaTabela<tModelo>(t); }
TdznModeloDF StrToModeloDF(bool &ok, const QString &s) { return paraMembro(ok, s, tModelo); }
// Any model other than moNFCe gets the prefix "NFe".
QString ModeloDFToPrefixo(TdznModeloDF t) { return t == moNFCe ? QStringLiteral("NFCe") : QStringLiteral("NFe"); }
QString VersaoDFToStr(TdznVersaoDF t) { return dfe::CodigoDaTabela<tVersao>(t); }

// Gives the version as a number, with 3.10 as 3.1. These are the same constants DblToVersaoDF
// compares with, so the four versions survive the trip to a number and back.
double VersaoDFToDbl(TdznVersaoDF t)
{
    switch (t) {
    case ve200: return 2.0;
    case ve300: return 3.0;
    case ve310: return 3.1;
    case ve400: return 4.0;
    }
    // For a value outside the four members; no real version has this number.
    return 0.0;
}

TdznVersaoDF DblToVersaoDF(bool &ok, double d)
{
    // Plain double comparisons: the double read from "3.10" is the double of the constant 3.1.
    ok = true;
    // The versions are taken as ranges, not exact matches: below 3.0 is ve200, from 3.0 up to but
    // not including 3.1 is ve300, from there to below 4.0 is ve310, and 4.0 or more is ve400. So
    // 3.05 gives ve300 and 5.0 gives ve400, both with `ok` true.
    if (d == 2.0 || d < 3.0)
        return ve200;
    if (d >= 3.0 && d < 3.1)
        return ve300;
    if (d >= 3.1 && d < 4.0)
        return ve310;
    if (d >= 4.0)
        return ve400;
    // The ranges above cover every ordinary number; only a NaN, for which each comparison is
    // false, gets here.
    ok = false;
    return ve310;
}

QString VersaoQrCodeToStr(TdznVersaoQrCode t) { return dfe::CodigoDaTabela<tVersaoQr>(t); }

// The result 0.0 belongs to veqr000 and also to a value outside the enumeration, so it cannot be
// used to tell the two apart.
double VersaoQrCodeToDbl(TdznVersaoQrCode t)
{
    switch (t) {
    case veqr000: return 0.0;
    case veqr100: return 1.0;
    case veqr200: return 2.0;
    }
    return 0.0;
}

QString DestinoOperacaoToStr(TdznDestinoOperacao t) { return dfe::CodigoDaTabela<tDestino>(t); }
TdznDestinoOperacao StrToDestinoOperacao(bool &ok, const QString &s) { return paraMembro(ok, s, tDestino); }
QString ConsumidorFinalToStr(TdznConsumidorFinal t) { return dfe::CodigoDaTabela<tConsumidor>(t); }
TdznConsumidorFinal StrToConsumidorFinal(bool &ok, const QString &s) { return paraMembro(ok, s, tConsumidor); }
QString PresencaCompradorToStr(TdznPresencaComprador t) { return dfe::CodigoDaTabela<tPresenca>(t); }
TdznPresencaComprador StrToPresencaComprador(bool &ok, const QString &s) { return paraMembro(ok, s, tPresenca); }
QString IndIntermedToStr(TindIntermed t) { return dfe::CodigoDaTabela<tIntermed>(t); }
TindIntermed StrToIndIntermed(bool &ok, const QString &s) { return paraMembro(ok, s, tIntermed); }
QString CRTToStr(TdznCRT t) { return dfe::CodigoDaTabela<tCRT>(t); }
TdznCRT StrToCRT(bool &ok, const QString &s) { return paraMembro(ok, s, tCRT); }

// ---- Services and schemas ---------------------------------------------------------------------

QString LayOutToServico(TLayOut t) { return dfe::CodigoDaTabela<tServico>(t); }
TLayOut ServicoToLayOut(bool &ok, const QString &s) { return paraMembro(ok, s, tServico); }

// Several layouts share a schema, so there is no way back: LayNfeRecepcao and LayNfeAutorizacao
// both send the invoice schema, and the three event layouts all use schenvEvento. Each layout in
// tServico has its case here; because of the default, a new one left out would compile and give
// schErro.
TSchemaNFe LayOutToSchema(TLayOut t)
{
    switch (t) {
    case LayNfeRecepcao: return schNfe;
    case LayNfeRetRecepcao: return schconsReciNFe;
    case LayNfeCancelamento: return schcancNFe;
    case LayNfeInutilizacao: return schInutNFe;
    case LayNfeConsulta: return schconsSitNFe;
    case LayNfeStatusServico: return schconsStatServ;
    case LayNfeCadastro: return schconsCad;
    case LayNFeCCe: case LayNFeEvento: case LayNFeEventoAN: return schenvEvento;
    case LayNFeConsNFeDest: return schconsNFeDest;
    case LayNFeDownloadNFe: return schdownloadNFe;
    case LayNfeAutorizacao: return schNfe;
    case LayNfeRetAutorizacao: return schretEnviNFe;
    case LayAdministrarCSCNFCe: return schadmCscNFCe;
    case LayDistDFeInt: return schdistDFeInt;
    case LayNFCeEPEC: return scheventoEPEC;
    default: return schErro;
    }
}

QString SchemaNFeToStr(TSchemaNFe t)
{
    // The conversion to an unsigned index lets one comparison cover both ends: a negative value
    // becomes a huge number and fails it. Outside the list the result is empty; inside it, the
    // entry "schdistDFeInt" comes out as "distDFeInt".
    const auto i = static_cast<size_t>(t);
    return i < std::size(kNomesSchema) ? QString::fromLatin1(kNomesSchema[i] + 3) : QString();
}

// Goes by the event rows of tSchemaEvento, so schEnvCCe gives "e110110". SchemaNFeToStr gives that
// same schema its name instead of an event number.
QString SchemaEventoToStr(TSchemaNFe t) { return dfe::CodigoDaTabela<tSchemaEvento>(t); }

TdznTpEvento StrToTpEventoNFe(bool &ok, const QString &s)
{
    using enum dfe::TdznTpEvento;
    // Wider than tSchemaEvento: events about transport documents, such as "610600", are recognised
    // here without having a schema row there, so a known event type does not imply an event
    // schema. The row "-99999" stands for the unmapped type. The rows are not in numeric order,
    // which is harmless because codes are matched as texts.
    static constexpr Tabela<TdznTpEvento, 36> t{{
        {"-99999", teNaoMapeado}, {"110110", teCCe}, {"110111", teCancelamento}, {"110112", teCancSubst},
        {"110140", teEPECNFe}, {"111500", tePedProrrog1}, {"111501", tePedProrrog2},
        {"111502", teCanPedProrrog1}, {"111503", teCanPedProrrog2}, {"210200", teManifDestConfirmacao},
        {"210210", teManifDestCiencia}, {"210220", teManifDestDesconhecimento},
        {"210240", teManifDestOperNaoRealizada}, {"610600", teRegistroCTe}, {"610614", teMDFeAutorizadoComCTe},
        {"790700", teAverbacaoExportacao}, {"990900", teVistoriaSuframa}, {"990910", teConfInternalizacao},
        {"110180", teComprEntrega}, {"610554", teRegPasAutMDFeComCte}, {"610510", teRegPasNfeProMDFe},
        {"610615", teCancelamentoMDFeAutComCTe}, {"610610", teMDFeAutorizado}, {"110130", teComprEntregaNFe},
        {"110131", teCancComprEntregaNFe}, {"110150", teAtorInteressadoNFe}, {"610130", teComprEntregaCTe},
        {"610131", teCancComprEntregaCTe}, {"610601", teCTeCancelado}, {"110192", teInsucessoEntregaNFe},
        {"110193", teCancInsucessoEntregaNFe}, {"610514", teRegPasNfeProMDFeCte},
        {"610500", teRegistroPassagemNFe}, {"110750", teConcFinanceira}, {"110751", teCancConcFinanceira},
        {"510630", teRegistroPassagemMDFe}}};
    return paraMembro(ok, s, t);
}

// Nothing here registers itself: until this has been called, dfe does not have the NF-e event
// converter under the key "NFe". Call it during start-up, before event types are converted through
// dfe.
void InicializarConversaoNFe()
{
    dfe::RegisterStrToTpEventoDFe(&StrToTpEventoNFe, QStringLiteral("NFe"));
}

QString TipoAutorToStr(TdznTipoAutor t) { return dfe::CodigoDaTabela<tAutor>(t); }
TdznTipoAutor StrToTipoAutor(bool &ok, const QString &s) { return paraMembro(ok, s, tAutor); }
QString AutorizacaoToStr(TAutorizacao t) { return dfe::CodigoDaTabela<tAutorizacao>(t); }
TAutorizacao StrToAutorizacao(bool &ok, const QString &s) { return paraMembro(ok, s, tAutorizacao); }
QString tpMotivoToStr(TtpMotivo t) { return dfe::CodigoDaTabela<tMotivo>(t); }
TtpMotivo StrTotpMotivo(bool &ok, const QString &s) { return paraMembro(ok, s, tMotivo); }
QString IndOperacaoToStr(TdznIndOperacao t) { return dfe::CodigoDaTabela<tIndOperacao>(t); }
TdznIndOperacao StrToIndOperacao(bool &ok, const QString &s) { return paraMembro(ok, s, tIndOperacao); }

// ---- Tax codes --------------------------------------------------------------------------------

namespace {
using enum TdznDeterminacaoBaseIcms;
using enum TdznDeterminacaoBaseIcmsST;
using enum TdznMotivoDesoneracaoICMS;
using enum TmotRedAdRem;
using enum TdznCstIpi;
using enum TdznISSQNcSitTrib;
using enum TpcnindISS;
using enum TIndSomaPISST;
using enum TIndSomaCOFINSST;
using enum TdznIndicadorProcesso;
using enum TtpAto;
using enum TdznIndicadorTotal;
using enum TdznECFModRef;

// The empty code has a named member here, dbiNenhum, whereas the substitution table below has to
// use naoInformado for it. Code that tests for "no method given" therefore differs between the two
// enumerations.
constexpr Tabela<TdznDeterminacaoBaseIcms, 5> tModBC{{{"0", dbiMargemValorAgregado}, {"1", dbiPauta},
                                                      {"2", dbiPrecoTabelado}, {"3", dbiValorOperacao}, {"", dbiNenhum}}};
constexpr Tabela<TdznDeterminacaoBaseIcmsST, 8> tModBCST{{
    {"0", dbisPrecoTabelado}, {"1", dbisListaNegativa}, {"2", dbisListaPositiva}, {"3", dbisListaNeutra},
    {"4", dbisMargemValorAgregado}, {"5", dbisPauta}, {"6", dbisValordaOperacao},
    {"", naoInformado<TdznDeterminacaoBaseIcmsST>()}}};
// The codes jump from "12" to "16" and then to "90", and the single-digit ones carry no leading
// zero: reason nine is "9", not "09". An empty text reads as the naoInformado value, not as one of
// the reasons.
constexpr Tabela<TdznMotivoDesoneracaoICMS, 15> tMotDes{{
    {"1", mdiTaxi}, {"2", mdiDeficienteFisico}, {"3", mdiProdutorAgropecuario}, {"4", mdiFrotistaLocadora},
    {"5", mdiDiplomaticoConsular}, {"6", mdiAmazoniaLivreComercio}, {"7", mdiSuframa},
    {"8", mdiVendaOrgaosPublicos}, {"9", mdiOutros}, {"10", mdiDeficienteCondutor},
    {"11", mdiDeficienteNaoCondutor}, {"12", mdiOrgaoFomento}, {"16", mdiOlimpiadaRio2016},
    {"90", mdiSolicitadoFisco}, {"", naoInformado<TdznMotivoDesoneracaoICMS>()}}};
constexpr Tabela<TmotRedAdRem, 2> tMotRedAdRem{{{"1", motTranspColetivo}, {"9", motOutros}}};
// These codes are two-character texts; a CST kept as a number loses its zero and must be padded
// before the lookup, 1 becoming "01". "00", "49", "50" and "99" come first, so the rows are not in
// numeric order.
constexpr Tabela<TdznCstIpi, 14> tIpi{{{"00", ipi00}, {"49", ipi49}, {"50", ipi50}, {"99", ipi99}, {"01", ipi01},
                                       {"02", ipi02}, {"03", ipi03}, {"04", ipi04}, {"05", ipi05}, {"51", ipi51},
                                       {"52", ipi52}, {"53", ipi53}, {"54", ipi54}, {"55", ipi55}}};
constexpr Tabela<TdznISSQNcSitTrib, 5> tSitTrib{{{"", ISSQNcSitTribVazio}, {"N", ISSQNcSitTribNORMAL},
                                                 {"R", ISSQNcSitTribRETIDA}, {"S", ISSQNcSitTribSUBSTITUTA},
                                                 {"I", ISSQNcSitTribISENTA}}};
// There is no row for the empty text, unlike in the neighbouring tables, so an absent indISS has
// no member to map to.
constexpr Tabela<TpcnindISS, 7> tIndISS{{{"1", iiExigivel}, {"2", iiNaoIncidencia}, {"3", iiIsencao},
                                         {"4", iiExportacao}, {"5", iiImunidade}, {"6", iiExigSuspDecisaoJudicial},
                                         {"7", iiExigSuspProcessoAdm}}};
// Both "sum" indicators keep three states: not given, "0" for not included and "1" for included.
// Treating the first as "0" would write a field that the document did not have.
constexpr Tabela<TIndSomaPISST, 3> tSomaPIS{{{"", ispNenhum}, {"0", ispPISSTNaoCompoe}, {"1", ispPISSTCompoe}}};
constexpr Tabela<TIndSomaCOFINSST, 3> tSomaCOFINS{{{"", iscNenhum}, {"0", iscCOFINSSTNaoCompoe}, {"1", iscCOFINSSTCompoe}}};
constexpr Tabela<TdznIndicadorProcesso, 6> tIndProc{{{"0", ipSEFAZ}, {"1", ipJusticaFederal}, {"2", ipJusticaEstadual},
                                                     {"3", ipSecexRFB}, {"4", ipCONFAZ}, {"9", ipOutros}}};
// Holds the same six members as tIndProc with their printed names; a member added to the codes
// alone would print as an empty text. The accents need the UTF-8 decoding done in paraDescricao.
constexpr Tabela<TdznIndicadorProcesso, 6> tIndProcDescr{{{"SEFAZ", ipSEFAZ}, {"JUSTIÇA FEDERAL", ipJusticaFederal},
                                                          {"JUSTIÇA ESTADUAL", ipJusticaEstadual},
                                                          {"SECEX / RFB", ipSecexRFB}, {"CONFAZ", ipCONFAZ},
                                                          {"OUTROS", ipOutros}}};
// Only the even-looking run "08" to "14" and then "15" exist, with the leading zero as part of the
// code; the empty text means that no act was given.
constexpr Tabela<TtpAto, 6> tTpAto{{{"", taNenhum}, {"08", taTermoAcordo}, {"10", taRegimeEspecial},
                                    {"12", taAutorizacaoEspecifica}, {"14", taAjusteSNIEF}, {"15", taConvenioICMS}}};
constexpr Tabela<TdznIndicadorTotal, 2> tIndTot{{{"0", itNaoSomaTotalNFe}, {"1", itSomaTotalNFe}}};
constexpr Tabela<TdznECFModRef, 4> tECF{{{"", ECFModRefVazio}, {"2B", ECFModRef2B}, {"2C", ECFModRef2C}, {"2D", ECFModRef2D}}};
} // namespace

QString modBCToStr(TdznDeterminacaoBaseIcms t) { return dfe::CodigoDaTabela<tModBC>(t); }
// The StrTo functions in this group differ in what an empty text means: a named member here, the
// naoInformado value in StrTomodBCST and StrTomotDesICMS, and no row at all in StrToCSTIPI,
// StrToindISS, StrToindProc, StrToindTot and StrTomotRedAdRem. Check the table before relying on a
// missing field.
TdznDeterminacaoBaseIcms StrTomodBC(bool &ok, const QString &s) { return paraMembro(ok, s, tModBC); }
QString modBCSTToStr(TdznDeterminacaoBaseIcmsST t) { return dfe::CodigoDaTabela<tModBCST>(t); }
TdznDeterminacaoBaseIcmsST StrTomodBCST(bool &ok, const QString &s) { return paraMembro(ok, s, tModBCST); }
QString motDesICMSToStr(TdznMotivoDesoneracaoICMS t) { return dfe::CodigoDaTabela<tMotDes>(t); }
TdznMotivoDesoneracaoICMS StrTomotDesICMS(bool &ok, const QString &s) { return paraMembro(ok, s, tMotDes); }
QString motRedAdRemToStr(TmotRedAdRem t) { return dfe::CodigoDaTabela<tMotRedAdRem>(t); }
TmotRedAdRem StrTomotRedAdRem(bool &ok, const QString &s) { return paraMembro(ok, s, tMotRedAdRem); }
QString CSTIPIToStr(TdznCstIpi t) { return dfe::CodigoDaTabela<tIpi>(t); }
TdznCstIpi StrToCSTIPI(bool &ok, const QString &s) { return paraMembro(ok, s, tIpi); }
QString ISSQNcSitTribToStr(TdznISSQNcSitTrib t) { return dfe::CodigoDaTabela<tSitTrib>(t); }
TdznISSQNcSitTrib StrToISSQNcSitTrib(bool &ok, const QString &s) { return paraMembro(ok, s, tSitTrib); }
QString indISSToStr(TpcnindISS t) { return dfe::CodigoDaTabela<tIndISS>(t); }
TpcnindISS StrToindISS(bool &ok, const QString &s) { return paraMembro(ok, s, tIndISS); }
QString indSomaPISSTToStr(TIndSomaPISST t) { return dfe::CodigoDaTabela<tSomaPIS>(t); }
TIndSomaPISST StrToindSomaPISST(bool &ok, const QString &s) { return paraMembro(ok, s, tSomaPIS); }
QString indSomaCOFINSSTToStr(TIndSomaCOFINSST t) { return dfe::CodigoDaTabela<tSomaCOFINS>(t); }
TIndSomaCOFINSST StrToindSomaCOFINSST(bool &ok, const QString &s) { return paraMembro(ok, s, tSomaCOFINS); }
QString indProcToStr(TdznIndicadorProcesso t) { return dfe::CodigoDaTabela<tIndProc>(t); }
TdznIndicadorProcesso StrToindProc(bool &ok, const QString &s) { return paraMembro(ok, s, tIndProc); }
// The text for printing, not for the XML: ipSecexRFB gives "SECEX / RFB" here and "3" in
// indProcToStr. No function here reads the description back.
QString indProcToDescrStr(TdznIndicadorProcesso t) { return paraDescricao(t, tIndProcDescr); }
QString tpAtoToStr(TtpAto t) { return dfe::CodigoDaTabela<tTpAto>(t); }
TtpAto StrTotpAto(bool &ok, const QString &s) { return paraMembro(ok, s, tTpAto); }
QString indTotToStr(TdznIndicadorTotal t) { return dfe::CodigoDaTabela<tIndTot>(t); }
TdznIndicadorTotal StrToindTot(bool &ok, const QString &s) { return paraMembro(ok, s, tIndTot); }
QString ECFModRefToStr(TdznECFModRef t) { return dfe::CodigoDaTabela<tECF>(t); }
TdznECFModRef StrToECFModRef(bool &ok, const QString &s) { return paraMembro(ok, s, tECF); }

// ---- Payment, transport and product-detail codes ----------------------------------------------

namespace {
using enum TdznFormaPagamento;
using enum TdznBandeiraCartao;
using enum TdznModalidadeFrete;
using enum TdznTipoViaTransp;
using enum TdznTipoIntermedio;
using enum TdznTipoOperacao;
using enum TdznCondicaoVeiculo;
using enum TdznTipoArma;
using enum TdznIndEscala;
using enum TindImport;
using enum TtpGuia;

// The codes "20" to "22" come after "99"; position has no meaning, as each row ties its text to
// its member. A new form of payment needs a row here and another in tFormaPagDescr, with both
// counts raised.
constexpr Tabela<TdznFormaPagamento, 21> tFormaPag{{
    {"01", fpDinheiro}, {"02", fpCheque}, {"03", fpCartaoCredito}, {"04", fpCartaoDebito}, {"05", fpCreditoLoja},
    {"10", fpValeAlimentacao}, {"11", fpValeRefeicao}, {"12", fpValePresente}, {"13", fpValeCombustivel},
    {"14", fpDuplicataMercantil}, {"15", fpBoletoBancario}, {"16", fpDepositoBancario},
    {"17", fpPagamentoInstantaneo}, {"18", fpTransfBancario}, {"19", fpProgramaFidelidade},
    {"90", fpSemPagamento}, {"98", fpRegimeEspecial}, {"99", fpOutro}, {"20", fpPagamentoInstantaneoEstatico},
    {"21", fpCreditoEmLojaPorDevolucao}, {"22", fpFalhaHardware}}};
// Codes "17" and "20" are both PIX payments and differ in the printed text only by "Dinâmico" and
// "Estático".
constexpr Tabela<TdznFormaPagamento, 21> tFormaPagDescr{{
    {"Dinheiro", fpDinheiro}, {"Cheque", fpCheque}, {"Cartão de Crédito", fpCartaoCredito},
    {"Cartão de Débito", fpCartaoDebito}, {"Cartão da Loja (Private Label)", fpCreditoLoja},
    {"Vale Alimentação", fpValeAlimentacao}, {"Vale Refeição", fpValeRefeicao}, {"Vale Presente", fpValePresente},
    {"Vale Combustível", fpValeCombustivel}, {"Duplicata Mercantil", fpDuplicataMercantil},
    {"Boleto Bancário", fpBoletoBancario}, {"Deposito Bancário", fpDepositoBancario},
    {"PIX - Dinâmico", fpPagamentoInstantaneo}, {"Transferência Bancária", fpTransfBancario},
    {"Programa Fidelidade", fpProgramaFidelidade}, {"Sem Pagamento", fpSemPagamento},
    {"Regime Especial NFF", fpRegimeEspecial}, {"Outro", fpOutro}, {"PIX - Estático", fpPagamentoInstantaneoEstatico},
    {"Crédito em Loja", fpCreditoEmLojaPorDevolucao}, {"Falha de hardware do sistema emissor", fpFalhaHardware}}};

// One row longer than the table of names below: the extra one maps the empty code to the
// naoInformado value. That value has no name, so BandeiraCartaoToDescStr gives an empty text for
// it.
constexpr Tabela<TdznBandeiraCartao, 29> tBandeira{{
    {"01", bcVisa}, {"02", bcMasterCard}, {"03", bcAmericanExpress}, {"04", bcSorocred}, {"05", bcDinersClub},
    {"06", bcElo}, {"07", bcHipercard}, {"08", bcAura}, {"09", bcCabal}, {"10", bcAlelo}, {"11", bcBanesCard},
    {"12", bcCalCard}, {"13", bcCredz}, {"14", bcDiscover}, {"15", bcGoodCard}, {"16", bcGreenCard},
    {"17", bcHiper}, {"18", bcJcB}, {"19", bcMais}, {"20", bcMaxVan}, {"21", bcPolicard}, {"22", bcRedeCompras},
    {"23", bcSodexo}, {"24", bcValeCard}, {"25", bcVerocheque}, {"26", bcVR}, {"27", bcTicket}, {"99", bcOutros},
    {"", naoInformado<TdznBandeiraCartao>()}}};
constexpr Tabela<TdznBandeiraCartao, 28> tBandeiraNome{{
    {"Visa", bcVisa}, {"MasterCard", bcMasterCard}, {"AmericanExpress", bcAmericanExpress},
    {"Sorocred", bcSorocred}, {"Diners Club", bcDinersClub}, {"Elo", bcElo}, {"Hipercard", bcHipercard},
    {"Aura", bcAura}, {"Cabal", bcCabal}, {"Alelo", bcAlelo}, {"BanesCard", bcBanesCard}, {"CalCard", bcCalCard},
    {"Credz", bcCredz}, {"Discover", bcDiscover}, {"GoodCard", bcGoodCard}, {"GreenCard", bcGreenCard},
    {"Hiper", bcHiper}, {"JcB", bcJcB}, {"Mais", bcMais}, {"MaxVan", bcMaxVan}, {"Policard", bcPolicard},
    {"RedeCompras", bcRedeCompras}, {"Sodexo", bcSodexo}, {"ValeCard", bcValeCard}, {"Verocheque", bcVerocheque},
    {"VR", bcVR}, {"Ticket", bcTicket}, {"Outros", bcOutros}}};

// The codes run from "0" to "4" and then "9" for no freight. The printed texts are in
// modFreteToDesStr, because two of them depend on the document version.
constexpr Tabela<TdznModalidadeFrete, 6> tModFrete{{{"0", mfContaEmitente}, {"1", mfContaDestinatario},
                                                    {"2", mfContaTerceiros}, {"3", mfProprioRemetente},
                                                    {"4", mfProprioDestinatario}, {"9", mfSemFrete}}};
constexpr Tabela<TdznTipoViaTransp, 13> tViaTransp{{
    {"1", tvMaritima}, {"2", tvFluvial}, {"3", tvLacustre}, {"4", tvAerea}, {"5", tvPostal}, {"6", tvFerroviaria},
    {"7", tvRodoviaria}, {"8", tvConduto}, {"9", tvMeiosProprios}, {"10", tvEntradaSaidaFicta},
    {"11", tvCourier}, {"12", tvEmMaos}, {"13", tvPorReboque}}};
constexpr Tabela<TdznTipoIntermedio, 3> tIntermedio{{{"1", tiContaPropria}, {"2", tiContaOrdem}, {"3", tiEncomenda}}};
// toOutros has the code "0" although it stands last, so neither the row number nor the position
// gives the code.
constexpr Tabela<TdznTipoOperacao, 4> tTpOp{{{"1", toVendaConcessionaria}, {"2", toFaturamentoDireto},
                                             {"3", toVendaDireta}, {"0", toOutros}}};
// These texts carry the code in front, unlike the payment descriptions, so a printed field should
// not add it again; the vehicle condition and weapon tables below do the same.
constexpr Tabela<TdznTipoOperacao, 4> tTpOpDescr{{{"1-VENDA CONCESSIONÁRIA", toVendaConcessionaria},
                                                  {"2-FAT. DIRETO CONS. FINAL", toFaturamentoDireto},
                                                  {"3-VENDA DIRETA", toVendaDireta}, {"0-OUTROS", toOutros}}};
constexpr Tabela<TdznCondicaoVeiculo, 3> tCondVeic{{{"1", cvAcabado}, {"2", cvInacabado}, {"3", cvSemiAcabado}}};
constexpr Tabela<TdznCondicaoVeiculo, 3> tCondVeicDescr{{{"1-ACABADO", cvAcabado}, {"2-INACABADO", cvInacabado},
                                                         {"3-SEMI-ACABADO", cvSemiAcabado}}};
constexpr Tabela<TdznTipoArma, 2> tArma{{{"0", taUsoPermitido}, {"1", taUsoRestrito}}};
constexpr Tabela<TdznTipoArma, 2> tArmaDescr{{{"0-USO PERMITIDO", taUsoPermitido}, {"1-USO RESTRITO", taUsoRestrito}}};
// The empty code is a member here, ieNenhum, so an undeclared scale stays distinct from "N".
constexpr Tabela<TdznIndEscala, 3> tEscala{{{"S", ieRelevante}, {"N", ieNaoRelevante}, {"", ieNenhum}}};
constexpr Tabela<TindImport, 2> tImport{{{"0", iiNacional}, {"1", iiImportado}}};

// Text of a numbered list (1-based) or the fallback.
QString itemLista(const char *const *lista, int n, int indice)
{
    // Number 1 is the first entry, lista[0]. Zero, negatives and numbers above n give an empty
    // text, which the callers take as "not in the list" and replace with their own. n is typed in
    // by hand at each call and must not exceed the length of the array.
    return indice >= 1 && indice <= n ? QString::fromUtf8(lista[indice - 1]) : QString();
}

// Text that is not a whole number becomes 0, which no 1-based list contains, so bad input takes
// the same path as an unknown code. Blanks around it are dropped and the reading is decimal, so "
// 08 " gives 8.
int inteiroOuZero(const QString &s)
{
    bool ok = false;
    const int v = s.trimmed().toInt(&ok);
    return ok ? v : 0;
}
} // namespace

QString FormaPagamentoToStr(TdznFormaPagamento t) { return dfe::CodigoDaTabela<tFormaPag>(t); }
TdznFormaPagamento StrToFormaPagamento(bool &ok, const QString &s) { return paraMembro(ok, s, tFormaPag); }

// The free text counts only for fpOutro and only when filled in: fpOutro with "Vale" prints
// "Vale", with an empty text it prints "Outro", and fpDinheiro prints "Dinheiro" whatever xPag
// holds.
QString FormaPagamentoToDescricao(TdznFormaPagamento t, const QString &xPag)
{
    if (t == fpOutro && !xPag.isEmpty())
        return xPag;
    return paraDescricao(t, tFormaPagDescr);
}

QString BandeiraCartaoToStr(TdznBandeiraCartao t) { return dfe::CodigoDaTabela<tBandeira>(t); }
TdznBandeiraCartao StrToBandeiraCartao(bool &ok, const QString &s) { return paraMembro(ok, s, tBandeira); }
QString BandeiraCartaoToDescStr(TdznBandeiraCartao t) { return paraDescricao(t, tBandeiraNome); }

QString modFreteToStr(TdznModalidadeFrete t) { return dfe::CodigoDaTabela<tModFrete>(t); }
TdznModalidadeFrete StrTomodFrete(bool &ok, const QString &s) { return paraMembro(ok, s, tModFrete); }

// Only the first two texts depend on the version: code 0 prints as "0 - REMETENTE" in 4.00 and as
// "0 - EMITENTE" in the older layouts, and code 1 changes likewise. The rest are the same in all
// versions.
QString modFreteToDesStr(TdznModalidadeFrete t, TdznVersaoDF versao)
{
    const bool v4 = versao == ve400;
    switch (t) {
    case mfContaEmitente: return v4 ? QStringLiteral("0 - REMETENTE") : QStringLiteral("0 - EMITENTE");
    case mfContaDestinatario: return v4 ? QStringLiteral("1 - DESTINATARIO") : QStringLiteral("1 - DEST/REM");
    case mfContaTerceiros: return QStringLiteral("2 - TERCEIROS");
    case mfProprioRemetente: return QStringLiteral("3 - PROP/REMT");
    case mfProprioDestinatario: return QStringLiteral("4 - PROP/DEST");
    case mfSemFrete: return QStringLiteral("9 - SEM FRETE");
    }
    // A value outside the six members gives an empty text.
    return {};
}

QString TipoViaTranspToStr(TdznTipoViaTransp t) { return dfe::CodigoDaTabela<tViaTransp>(t); }
TdznTipoViaTransp StrToTipoViaTransp(bool &ok, const QString &s) { return paraMembro(ok, s, tViaTransp); }
QString TipoIntermedioToStr(TdznTipoIntermedio t) { return dfe::CodigoDaTabela<tIntermedio>(t); }
TdznTipoIntermedio StrToTipoIntermedio(bool &ok, const QString &s) { return paraMembro(ok, s, tIntermedio); }
QString tpOPToStr(TdznTipoOperacao t) { return dfe::CodigoDaTabela<tTpOp>(t); }
TdznTipoOperacao StrTotpOP(bool &ok, const QString &s) { return paraMembro(ok, s, tTpOp); }
QString VeiculosTipoOperStr(TdznTipoOperacao t) { return paraDescricao(t, tTpOpDescr); }
QString condVeicToStr(TdznCondicaoVeiculo t) { return dfe::CodigoDaTabela<tCondVeic>(t); }
TdznCondicaoVeiculo StrTocondVeic(bool &ok, const QString &s) { return paraMembro(ok, s, tCondVeic); }
QString VeiculosCondicaoStr(TdznCondicaoVeiculo t) { return paraDescricao(t, tCondVeicDescr); }

// The numbers jump from 4 to 9, so this is a switch and not a numbered list. Any other number is
// kept at the front of the fallback text, which lets the reader see what the document held.
QString VeiculosRestricaoStr(int iRestricao)
{
    switch (iRestricao) {
    case 0: return QStringLiteral("0-NÃO HÁ");
    case 1: return QStringLiteral("1-ALIENAÇÃO FIDUCIÁRIA");
    case 2: return QStringLiteral("2-RESERVA DE DOMICÍLIO");
    case 3: return QStringLiteral("3-RESERVA DE DOMÍNIO");
    case 4: return QStringLiteral("4-PENHOR DE VEÍCULOS");
    case 9: return QStringLiteral("9-OUTRAS");
    default: return QString::number(iRestricao) + QStringLiteral("NÃO DEFINIDO");
    }
}

QString VeiculosCorDENATRANStr(const QString &sCorDENATRAN)
{
    // An entry's position must match the number printed in it, since itemLista goes by position;
    // inserting a colour in the middle would mislabel those after it.
    static const char *const cores[] = {"01-AMARELO", "02-AZUL",  "03-BEGE",  "04-BRANCA",   "05-CINZA",  "06-DOURADA",
                                        "07-GRENÁ",   "08-LARANJA", "09-MARROM", "10-PRATA", "11-PRETA", "12-ROSA",
                                        "13-ROXA",    "14-VERDE", "15-VERMELHA", "16-FANTASIA"};
    // The code is compared as a number, so "4" and "04" both give "04-BRANCA". "17" or a text that
    // is no number finds nothing, and the fallback repeats the code as it was received.
    const QString r = itemLista(cores, 16, inteiroOuZero(sCorDENATRAN));
    return r.isEmpty() ? sCorDENATRAN + QStringLiteral("NÃO DEFINIDA") : r;
}

// Takes exactly the capital letters "R" and "N"; a lower-case letter or an empty text counts as
// undefined, and the fallback does not repeat what was received.
QString VeiculosVinStr(const QString &sVin)
{
    if (sVin == QLatin1String("R"))
        return QStringLiteral("R-REMARCADO");
    if (sVin == QLatin1String("N"))
        return QStringLiteral("N-NORMAL");
    return QStringLiteral("NÃO DEFINIDA");
}

QString VeiculosEspecieStr(int iEspecie)
{
    static const char *const especies[] = {"01-PASSAGEIRO", "02-CARGA", "03-MISTO", "04-CORRIDA",
                                           "05-TRAÇÃO", "06-ESPECIAL", "07-COLEÇÃO"};
    // The species arrives as a number, so no text conversion is needed: 2 gives "02-CARGA", while
    // 0 and 8 fall outside the seven entries and get the fallback.
    const QString r = itemLista(especies, 7, iEspecie);
    return r.isEmpty() ? QString::number(iEspecie) + QStringLiteral("NÃO DEFINIDA") : r;
}

QString VeiculosTipoStr(int iTipoVeic)
{
    static const char *const tipos[] = {
        "01-BICICLETA", "02-CICLOMOTOR", "03-MOTONETA", "04-MOTOCICLETA", "05-TRICICLO", "06-AUTOMÓVEL",
        "07-MICROONIBUS", "08-ONIBUS", "09-BONDE", "10-REBOQUE", "11-SEMI-REBOQUE", "12-CHARRETE",
        "13-CAMIONETA", "14-CAMINHÃO", "15-CARROÇA", "16-CARRO DE MÃO", "17-CAMINHÃO TRATOR",
        "18-TRATOR DE RODAS", "19-TRATOR DE ESTEIRAS", "20-TRATOR MISTO", "21-QUADRICICLO",
        "22-CHASSI/PLATAFORMA", "23-CAMINHONETE", "24-SIDE-CAR", "25-UTILITÁRIO", "26-MOTOR-CASA"};
    // Valid numbers are 1 to 26; 6 gives "06-AUTOMÓVEL" from position 5 of the array. A type added
    // to the list also needs the 26 raised, or it would be treated as undefined.
    const QString r = itemLista(tipos, 26, iTipoVeic);
    return r.isEmpty() ? QString::number(iTipoVeic) + QStringLiteral("NÃO DEFINIDO") : r;
}

QString VeiculosCombustivelStr(const QString &sTpComb)
{
    static const char *const combustiveis[] = {
        "01-ÁLCOOL", "02-GASOLINA", "03-DIESEL", "04-GASOGÊNIO", "05-GÁS METANO", "06-ELETRICO/F INTERNA",
        "07-ELETRICO/F EXTERNA", "08-GASOLINA/GNC", "09-ÁLCOOL/GNC", "10-DIESEL / GNC",
        "11-VIDE CAMPO OBSERVAÇÃO", "12-ÁLCOOL/GNV", "13-GASOLINA/GNV", "14-DIESEL/GNV",
        "15-GÁS NATURAL VEICULAR", "16-ÁLCOOL/GASOLINA", "17-GASOLINA/ÁLCOOL/GNV", "18-GASOLINA/ELÉTRICO"};
    // The fuel arrives as text and goes through inteiroOuZero, so "2" and "02" both give
    // "02-GASOLINA"; beyond 18 the received text is kept in the fallback.
    const QString r = itemLista(combustiveis, 18, inteiroOuZero(sTpComb));
    return r.isEmpty() ? sTpComb + QStringLiteral("NÃO DEFINIDO") : r;
}

QString tpArmaToStr(TdznTipoArma t) { return dfe::CodigoDaTabela<tArma>(t); }
TdznTipoArma StrTotpArma(bool &ok, const QString &s) { return paraMembro(ok, s, tArma); }
// Gives the printable form with the code in front, "0-USO PERMITIDO", where tpArmaToStr gives the
// bare "0" for the XML.
QString ArmaTipoStr(TdznTipoArma t) { return paraDescricao(t, tArmaDescr); }
QString IndEscalaToStr(TdznIndEscala t) { return dfe::CodigoDaTabela<tEscala>(t); }
TdznIndEscala StrToIndEscala(bool &ok, const QString &s) { return paraMembro(ok, s, tEscala); }
QString indImportToStr(TindImport t) { return dfe::CodigoDaTabela<tImport>(t); }
TindImport StrToindImport(bool &ok, const QString &s) { return paraMembro(ok, s, tImport); }

// The position is the value of the enumerator: the empty text is 0, "1" is 1, and so on up to 7.
// Both TtpGuia conversions rest on this order.
const char *const TtpGuiaArrayStrings[8] = {"", "1", "2", "3", "4", "5", "6", "7"};

QString TtpGuiaToStr(TtpGuia t)
{
    return dfe::EnumeradoToStr2<TtpGuia>(t, std::span<const char *const>(TtpGuiaArrayStrings));
}

// Reports an unknown code by throwing, unlike the other StrTo functions here with their `ok` flag,
// so callers must be ready for the exception. An empty text is valid and gives value 0; "3"
// matches at position 3 and gives value 3. The comparison is exact, so "8" or a code with blanks
// around it throws.
TtpGuia StrToTtpGuia(const QString &s)
{
    for (int i = 0; i < 8; ++i)
        if (s == QLatin1String(TtpGuiaArrayStrings[i]))
            return TtpGuia(i);
    throw platform::EDAZuException(QStringLiteral("Valor string inválido para TtpGuia: %1").arg(s));
}

} // namespace nfe
