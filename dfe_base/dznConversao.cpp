/*
 * Translates fiscal document codes between their wire text and enum members. Constant tables sit
 * in an unnamed namespace, and thin public functions pass them to the templates of the header:
 * CodigoDaTabela on the way out, paraMembro on the way in. The order of rows carries meaning,
 * since the first row is the fallback for an unknown code and the last matching row wins. States
 * and events use parallel arrays instead, tied together by position. Event codes are read through
 * converters that each document model registers at run time, so a lookup finds a model only after
 * its registration.
 */
#include "dfe_base/dznConversao.h"

#include "platform/Excecao.h"

#include <algorithm>
#include <array>

namespace dfe {

// Scans both lists in step up to the length of the shorter one, so surplus entries on either side
// are ignored. The loop runs on after a match, which is how a later duplicate overrides an earlier
// one.
int StrToEnumerado(bool &ok, const QString &s, const QStringList &AString, const QList<int> &AEnumerados)
{
    // The value -1 marks "nothing matched", so a member whose value is -1 would be reported as not
    // found even when its text matches.
    int result = -1;
    for (int i = 0; i < AString.size() && i < AEnumerados.size(); ++i)
        if (QString::compare(s, AString[i], Qt::CaseInsensitive) == 0)
            result = AEnumerados[i];
    ok = result != -1;
    // The caller still gets a usable member on failure: the first in the list, or -1 when the list
    // is empty. Only ok tells this apart from a real match.
    if (!ok)
        result = AEnumerados.isEmpty() ? -1 : AEnumerados.first();
    return result;
}

// Reverse lookup over the same pair of lists. With values {1, 2, 2} and texts {A, B, C}, value 2
// gives C, and a value not in the list gives a null string.
QString EnumeradoToStr(int value, const QStringList &AString, const QList<int> &AEnumerados)
{
    QString result;
    for (int i = 0; i < AString.size() && i < AEnumerados.size(); ++i)
        if (AEnumerados[i] == value)
            result = AString[i];
    return result;
}

// Here the value itself is the index, so the list needs one text per member in ordinal order.
// Negative and too large values give a null string instead of reading outside the list.
QString EnumeradoToStr2(int value, const QStringList &AString)
{
    return value >= 0 && value < AString.size() ? AString[value] : QString();
}

// ---- States -----------------------------------------------------------------------------------

const char *const DFeUF[NumeroUFs] = {"AC", "AL", "AP", "AM", "BA", "CE", "DF", "ES", "GO",
                                      "MA", "MT", "MS", "MG", "PA", "PB", "PR", "PE", "PI",
                                      "RJ", "RN", "RS", "RO", "RR", "SC", "SP", "SE", "TO"};
// Runs parallel to DFeUF: position 24 holds "SP" there and 35 here. An insertion or a reordering
// must be made in both arrays, or every state after it gets a wrong code.
const int DFeUFCodigo[NumeroUFs] = {12, 27, 16, 13, 29, 23, 53, 32, 52, 21, 51, 50, 31, 15,
                                    25, 41, 26, 22, 33, 24, 43, 11, 14, 42, 35, 28, 17};

// Exact comparison, unlike the table conversions: "sp" or "SP " is not found and gives -1, a value
// no state uses.
int UFtoCUF(const QString &UF)
{
    for (int i = 0; i < NumeroUFs; ++i)
        if (UF == QLatin1String(DFeUF[i]))
            return DFeUFCodigo[i];
    return -1;
}

// Inverse of UFtoCUF over the same arrays: 35 gives "SP". An unknown number, including the -1 that
// UFtoCUF returns on failure, gives a null string.
QString CUFtoUF(int cUF)
{
    for (int i = 0; i < NumeroUFs; ++i)
        if (DFeUFCodigo[i] == cUF)
            return QLatin1String(DFeUF[i]);
    return {};
}

// The extern declaration in the header gives this const external linkage; without it the name
// would be local to this unit and users elsewhere would fail to link.
const QString Msg_ICMS_123_2006 = QStringLiteral("ICMS a ser recolhido conforme LC 123/2006 - Simples Nacional");

// ---- Tables -----------------------------------------------------------------------------------

namespace {

// N must equal the number of rows written. Too many rows do not compile, but too few do: the rest
// is filled with a null code and the member of value 0. As the last row of a member wins, one such
// row in tPis would make pis01 come out as an empty text.
template <typename E, size_t N>
using Tabela = std::array<CodigoEnum<E>, N>;

// Shared reading step of the StrTo functions. The fallback reads row 0 of the table, so a table
// must never be empty.
template <typename E, size_t N>
E paraMembro(bool &ok, const QString &s, const Tabela<E, N> &t)
{
    // The span is built by hand because template deduction does not convert an array to a span.
    // The explicit E also selects the template over the overload that works on lists of ordinals.
    return StrToEnumerado<E>(ok, s, std::span<const CodigoEnum<E>>(t));
}

using enum TdznTipoAmbiente;
// The using enum lines put the member names straight into the surrounding namespace, so enums
// opened this way cannot share a member name.
constexpr Tabela<TdznTipoAmbiente, 2> tAmb{{{"1", taProducao}, {"2", taHomologacao}}};

using enum TdznTipoEmissao;
constexpr Tabela<TdznTipoEmissao, 9> tEmis{{{"1", teNormal}, {"2", teContingencia}, {"3", teSCAN},
                                             {"4", teDPEC}, {"5", teFSDA}, {"6", teSVCAN},
                                             {"7", teSVCRS}, {"8", teSVCSP}, {"9", teOffLine}}};

using enum TdznTipoImpressao;
constexpr Tabela<TdznTipoImpressao, 6> tImp{{{"0", tiSemGeracao}, {"1", tiRetrato}, {"2", tiPaisagem},
                                              {"3", tiSimplificado}, {"4", tiNFCe}, {"5", tiMsgEletronica}}};

using enum TdznProcessoEmissao;
constexpr Tabela<TdznProcessoEmissao, 4> tProcEmi{{{"0", peAplicativoContribuinte},
                                                    {"1", peAvulsaFisco},
                                                    {"2", peAvulsaContribuinte},
                                                    {"3", peContribuinteAplicativoFisco}}};

using enum TdznTipoNFe;
constexpr Tabela<TdznTipoNFe, 2> tTpNF{{{"0", tnEntrada}, {"1", tnSaida}}};

using enum TpcnindIEDest;
// The codes are not consecutive: inNaoContribuinte has ordinal 2 but code "9". Converting by
// ordinal arithmetic would be wrong here.
constexpr Tabela<TpcnindIEDest, 3> tIEDest{{{"1", inContribuinte}, {"2", inIsento}, {"9", inNaoContribuinte}}};

using enum TtpIntegra;
constexpr Tabela<TtpIntegra, 3> tIntegra{{{"", tiNaoInformado}, {"1", tiPagIntegrado}, {"2", tiPagNaoIntegrado}}};

using enum TdznOrigemMercadoria;
constexpr Tabela<TdznOrigemMercadoria, 11> tOrig{{
    {"0", oeNacional}, {"1", oeEstrangeiraImportacaoDireta}, {"2", oeEstrangeiraAdquiridaBrasil},
    {"3", oeNacionalConteudoImportacaoSuperior40}, {"4", oeNacionalProcessosBasicos},
    {"5", oeNacionalConteudoImportacaoInferiorIgual40}, {"6", oeEstrangeiraImportacaoDiretaSemSimilar},
    {"7", oeEstrangeiraAdquiridaBrasilSemSimilar}, {"8", oeNacionalConteudoImportacaoSuperior70},
    {"9", oeReservadoParaUsoFuturo}, {"", oeVazio}}};

using enum TdznCSTIcms;
// For writing only. Several members share a code: cst90, cstICMSOutraUF and cstPart90 all give
// "90". Read through this table, "90" would become cstPart90, the last of the three rows, which is
// why reading has its own table.
constexpr Tabela<TdznCSTIcms, 25> tCSTIcmsEscrita{{
    {"", cstVazio}, {"00", cst00}, {"10", cst10}, {"20", cst20}, {"30", cst30}, {"40", cst40},
    {"41", cst41}, {"45", cst45}, {"50", cst50}, {"51", cst51}, {"60", cst60}, {"70", cst70},
    {"80", cst80}, {"81", cst81}, {"90", cst90}, {"90", cstICMSOutraUF}, {"SN", cstICMSSN},
    {"10", cstPart10}, {"90", cstPart90}, {"41", cstRep41}, {"60", cstRep60}, {"02", cst02},
    {"15", cst15}, {"53", cst53}, {"61", cst61}}};
// For reading only, with a distinct code for each member: "90" gives cst90, while cstPart90 needs
// "90part". The trip is therefore not symmetric: cstPart10 is written as "10", and "10" is read
// back as cst10. An unknown code falls back to cstVazio, the first row.
constexpr Tabela<TdznCSTIcms, 25> tCSTIcmsLeitura{{
    {"", cstVazio}, {"00", cst00}, {"10", cst10}, {"20", cst20}, {"30", cst30}, {"40", cst40},
    {"41", cst41}, {"45", cst45}, {"50", cst50}, {"51", cst51}, {"60", cst60}, {"70", cst70},
    {"80", cst80}, {"81", cst81}, {"90", cst90}, {"91", cstICMSOutraUF}, {"SN", cstICMSSN},
    {"10part", cstPart10}, {"90part", cstPart90}, {"41rep", cstRep41}, {"60rep", cstRep60},
    {"02", cst02}, {"15", cst15}, {"53", cst53}, {"61", cst61}}};
// These are field id suffixes, not CST codes: cst10 has "03", while "10" belongs to cst80. Members
// of one group share a suffix, as cst40, cst41 and cst50 do with "06", so the table cannot be read
// backwards.
constexpr Tabela<TdznCSTIcms, 21> tCSTIcmsTagPos{{
    {"02", cst00}, {"03", cst10}, {"04", cst20}, {"05", cst30}, {"06", cst40}, {"06", cst41},
    {"06", cst50}, {"07", cst51}, {"08", cst60}, {"09", cst70}, {"10", cst80}, {"11", cst81},
    {"12", cst90}, {"10a", cstPart10}, {"10a", cstPart90}, {"10b", cstRep41}, {"10b", cstRep60},
    {"13", cst02}, {"14", cst15}, {"15", cst53}, {"16", cst61}}};

using enum TdznCSOSNIcms;
constexpr Tabela<TdznCSOSNIcms, 11> tCSOSN{{
    {"", csosnVazio}, {"101", csosn101}, {"102", csosn102}, {"103", csosn103}, {"201", csosn201},
    {"202", csosn202}, {"203", csosn203}, {"300", csosn300}, {"400", csosn400}, {"500", csosn500},
    {"900", csosn900}}};

using enum TdznCstPis;
// The first row is an ordinary member, so an unknown code comes back as pis01 with ok false. A
// caller that ignores ok would take it for a real "01".
constexpr Tabela<TdznCstPis, 33> tPis{{
    {"01", pis01}, {"02", pis02}, {"03", pis03}, {"04", pis04}, {"05", pis05}, {"06", pis06},
    {"07", pis07}, {"08", pis08}, {"09", pis09}, {"49", pis49}, {"50", pis50}, {"51", pis51},
    {"52", pis52}, {"53", pis53}, {"54", pis54}, {"55", pis55}, {"56", pis56}, {"60", pis60},
    {"61", pis61}, {"62", pis62}, {"63", pis63}, {"64", pis64}, {"65", pis65}, {"66", pis66},
    {"67", pis67}, {"70", pis70}, {"71", pis71}, {"72", pis72}, {"73", pis73}, {"74", pis74},
    {"75", pis75}, {"98", pis98}, {"99", pis99}}};

using enum TdznCstCofins;
constexpr Tabela<TdznCstCofins, 33> tCofins{{
    {"01", cof01}, {"02", cof02}, {"03", cof03}, {"04", cof04}, {"05", cof05}, {"06", cof06},
    {"07", cof07}, {"08", cof08}, {"09", cof09}, {"49", cof49}, {"50", cof50}, {"51", cof51},
    {"52", cof52}, {"53", cof53}, {"54", cof54}, {"55", cof55}, {"56", cof56}, {"60", cof60},
    {"61", cof61}, {"62", cof62}, {"63", cof63}, {"64", cof64}, {"65", cof65}, {"66", cof66},
    {"67", cof67}, {"70", cof70}, {"71", cof71}, {"72", cof72}, {"73", cof73}, {"74", cof74},
    {"75", cof75}, {"98", cof98}, {"99", cof99}}};

using enum TIndicadorEx;
// Codes and ordinals differ: tieNao has ordinal 2 but code "0". Always go through the table rather
// than casting.
constexpr Tabela<TIndicadorEx, 3> tIndEx{{{"", tieNenhum}, {"1", tieSim}, {"0", tieNao}}};

using enum TpcnindIncentivo;
constexpr Tabela<TpcnindIncentivo, 2> tIncentivo{{{"1", iiSim}, {"2", iiNao}}};

using enum TdznRegTribISSQN;
// RTISSNenhum is the last member of the enum but the first row here, which makes it the fallback
// for unknown codes. A zero-initialised field, by contrast, holds RTISSMicroempresaMunicipal.
constexpr Tabela<TdznRegTribISSQN, 7> tRegTribISSQN{{
    {"0", RTISSNenhum}, {"1", RTISSMicroempresaMunicipal}, {"2", RTISSEstimativa},
    {"3", RTISSSociedadeProfissionais}, {"4", RTISSCooperativa}, {"5", RTISSMEI}, {"6", RTISSMEEPP}}};

using enum TdznRegTrib;
// RTRegimeNormal is listed twice on purpose of the lookup rules: "0" and "3" are both read as it,
// and the later row makes "3" the code written. Swapping the two rows would change the output to
// "0". Code "2" has no row and gives RTRegimeNormal with ok false.
constexpr Tabela<TdznRegTrib, 3> tRegTrib{{{"0", RTRegimeNormal}, {"1", RTSimplesNacional}, {"3", RTRegimeNormal}}};

using enum TpcnindRatISSQN;
constexpr Tabela<TpcnindRatISSQN, 2> tRatISSQN{{{"S", irSim}, {"N", irNao}}};

using enum TpcnindRegra;
constexpr Tabela<TpcnindRegra, 2> tRegra{{{"A", irArredondamento}, {"T", irTruncamento}}};

using enum TdznCodigoMP;
// Codes are compared as text, not as numbers, so the leading zero counts: "1" does not match "01"
// and gives mpDinheiro with ok false.
constexpr Tabela<TdznCodigoMP, 16> tCodigoMP{{
    {"01", mpDinheiro}, {"02", mpCheque}, {"03", mpCartaodeCredito}, {"04", mpCartaodeDebito},
    {"05", mpCreditoLoja}, {"10", mpValeAlimentacao}, {"11", mpValeRefeicao}, {"12", mpValePresente},
    {"13", mpValeCombustivel}, {"15", mpBoletoBancario}, {"16", mpDepositoBancario},
    {"17", mpPagamentoInstantaneo}, {"18", mpTransfBancario}, {"19", mpProgramaFidelidade},
    {"90", mpSemPagamento}, {"99", mpOutros}}};
// Keep this table away from paraMembro and CodigoDaTabela: both treat the text as Latin-1, so the
// UTF-8 bytes of an accented letter would be taken for two characters.
constexpr Tabela<TdznCodigoMP, 16> tCodigoMPDescricao{{
    {"Dinheiro", mpDinheiro}, {"Cheque", mpCheque}, {"Cartão de Crédito", mpCartaodeCredito},
    {"Cartão de Débito", mpCartaodeDebito}, {"Crédito Loja", mpCreditoLoja},
    {"Vale Alimentação", mpValeAlimentacao}, {"Vale Refeição", mpValeRefeicao},
    {"Vale Presente", mpValePresente}, {"Vale Combustível", mpValeCombustivel},
    {"Boleto Bancário", mpBoletoBancario}, {"Depósito Bancário", mpDepositoBancario},
    {"Pagamento Instantâneo (PIX)", mpPagamentoInstantaneo},
    {"Transferência Bancária", mpTransfBancario}, {"Programa de Fidelidade", mpProgramaFidelidade},
    {"Sem Pagamento", mpSemPagamento}, {"Outros", mpOutros}}};

using enum TSituacaoDFe;
constexpr Tabela<TSituacaoDFe, 4> tSituacao{{{"1", snAutorizado}, {"2", snDenegado}, {"3", snCancelado}, {"4", snEncerrado}}};

using enum TpcteModal;
constexpr Tabela<TpcteModal, 6> tModal{{{"01", mdRodoviario}, {"02", mdAereo}, {"03", mdAquaviario},
                                         {"04", mdFerroviario}, {"05", mdDutoviario}, {"06", mdMultimodal}}};

} // namespace

// The first call turns the codes of the table into strings kept for the life of the program; later
// calls hand out implicitly shared copies. A value without a row, such as ValorNaoInformado cast
// to the enum, gives a null string.
QString TpAmbToStr(TdznTipoAmbiente t) { return dfe::CodigoDaTabela<tAmb>(t); }
// The text is not trimmed, so " 1" fails. Failure returns taProducao, the first row, so ok has to
// be tested before the member is used.
TdznTipoAmbiente StrToTpAmb(bool &ok, const QString &s) { return paraMembro(ok, s, tAmb); }
QString TpEmisToStr(TdznTipoEmissao t) { return dfe::CodigoDaTabela<tEmis>(t); }
TdznTipoEmissao StrToTpEmis(bool &ok, const QString &s) { return paraMembro(ok, s, tEmis); }
QString TpImpToStr(TdznTipoImpressao t) { return dfe::CodigoDaTabela<tImp>(t); }
TdznTipoImpressao StrToTpImp(bool &ok, const QString &s) { return paraMembro(ok, s, tImp); }
QString procEmiToStr(TdznProcessoEmissao t) { return dfe::CodigoDaTabela<tProcEmi>(t); }
TdznProcessoEmissao StrToprocEmi(bool &ok, const QString &s) { return paraMembro(ok, s, tProcEmi); }
QString tpNFToStr(TdznTipoNFe t) { return dfe::CodigoDaTabela<tTpNF>(t); }
TdznTipoNFe StrToTpNF(bool &ok, const QString &s) { return paraMembro(ok, s, tTpNF); }
QString indIEDestToStr(TpcnindIEDest t) { return dfe::CodigoDaTabela<tIEDest>(t); }
TpcnindIEDest StrToindIEDest(bool &ok, const QString &s) { return paraMembro(ok, s, tIEDest); }
QString tpIntegraToStr(TtpIntegra t) { return dfe::CodigoDaTabela<tIntegra>(t); }
TtpIntegra StrTotpIntegra(bool &ok, const QString &s) { return paraMembro(ok, s, tIntegra); }

QString OrigToStr(TdznOrigemMercadoria t) { return dfe::CodigoDaTabela<tOrig>(t); }
TdznOrigemMercadoria StrToOrig(bool &ok, const QString &s) { return paraMembro(ok, s, tOrig); }
// Writing and reading use different tables here, so a member read back after writing may not be
// the one that was written.
QString CSTICMSToStr(TdznCSTIcms t) { return dfe::CodigoDaTabela<tCSTIcmsEscrita>(t); }
TdznCSTIcms StrToCSTICMS(bool &ok, const QString &s) { return paraMembro(ok, s, tCSTIcmsLeitura); }
QString CSTICMSToStrTagPos(TdznCSTIcms t) { return dfe::CodigoDaTabela<tCSTIcmsTagPos>(t); }
QString CSOSNIcmsToStr(TdznCSOSNIcms t) { return dfe::CodigoDaTabela<tCSOSN>(t); }
TdznCSOSNIcms StrToCSOSNIcms(bool &ok, const QString &s) { return paraMembro(ok, s, tCSOSN); }

// Members that share an XML group give the same suffix: csosn300 leads to "ICMSSN102". csosnVazio
// has no group and gives a null string. The grouping must stay the same as in CSOSNToStrID, or a
// group's name and its field id would disagree.
QString CSOSNToStrTagPos(TdznCSOSNIcms t)
{
    switch (t) {
    case csosn101: return QStringLiteral("101");
    case csosn102: case csosn103: case csosn300: case csosn400: return QStringLiteral("102");
    case csosn201: return QStringLiteral("201");
    case csosn202: case csosn203: return QStringLiteral("202");
    case csosn500: return QStringLiteral("500");
    case csosn900: return QStringLiteral("900");
    default: return {};
    }
}

// Uses the same grouping as CSOSNToStrTagPos, giving the field id instead of the group name:
// csosn300 leads to "N10d".
QString CSOSNToStrID(TdznCSOSNIcms t)
{
    switch (t) {
    case csosn101: return QStringLiteral("10c");
    case csosn102: case csosn103: case csosn300: case csosn400: return QStringLiteral("10d");
    case csosn201: return QStringLiteral("10e");
    case csosn202: case csosn203: return QStringLiteral("10f");
    case csosn500: return QStringLiteral("10g");
    case csosn900: return QStringLiteral("10h");
    default: return {};
    }
}

QString CSTPISToStr(TdznCstPis t) { return dfe::CodigoDaTabela<tPis>(t); }
TdznCstPis StrToCSTPIS(bool &ok, const QString &s) { return paraMembro(ok, s, tPis); }
QString CSTCOFINSToStr(TdznCstCofins t) { return dfe::CodigoDaTabela<tCofins>(t); }
TdznCstCofins StrToCSTCOFINS(bool &ok, const QString &s) { return paraMembro(ok, s, tCofins); }
QString TIndicadorExToStr(TIndicadorEx t) { return dfe::CodigoDaTabela<tIndEx>(t); }
TIndicadorEx StrToTIndicadorEx(bool &ok, const QString &s) { return paraMembro(ok, s, tIndEx); }
QString indIncentivoToStr(TpcnindIncentivo t) { return dfe::CodigoDaTabela<tIncentivo>(t); }
TpcnindIncentivo StrToindIncentivo(bool &ok, const QString &s) { return paraMembro(ok, s, tIncentivo); }
QString RegTribISSQNToStr(TdznRegTribISSQN t) { return dfe::CodigoDaTabela<tRegTribISSQN>(t); }
TdznRegTribISSQN StrToRegTribISSQN(bool &ok, const QString &s) { return paraMembro(ok, s, tRegTribISSQN); }
QString RegTribToStr(TdznRegTrib t) { return dfe::CodigoDaTabela<tRegTrib>(t); }
TdznRegTrib StrToRegTrib(bool &ok, const QString &s) { return paraMembro(ok, s, tRegTrib); }
QString indRatISSQNToStr(TpcnindRatISSQN t) { return dfe::CodigoDaTabela<tRatISSQN>(t); }
TpcnindRatISSQN StrToindRatISSQN(bool &ok, const QString &s) { return paraMembro(ok, s, tRatISSQN); }
QString indRegraToStr(TpcnindRegra t) { return dfe::CodigoDaTabela<tRegra>(t); }
TpcnindRegra StrToindRegra(bool &ok, const QString &s) { return paraMembro(ok, s, tRegra); }
QString CodigoMPToStr(TdznCodigoMP t) { return dfe::CodigoDaTabela<tCodigoMP>(t); }
TdznCodigoMP StrToCodigoMP(bool &ok, const QString &s) { return paraMembro(ok, s, tCodigoMP); }

// Each member has one row in the description table, so the first match is enough; a value outside
// the table gives a null string.
QString CodigoMPToDescricao(TdznCodigoMP t)
{
    // Descriptions hold accents: read the UTF-8 text rather than Latin-1.
    for (const auto &e : tCodigoMPDescricao)
        if (e.membro == t)
            return QString::fromUtf8(e.codigo);
    return {};
}

// ---- Events -----------------------------------------------------------------------------------

const char *const TdznTpEventoString[NumeroTpEvento] = {
    "-99999", "110110", "110111", "210200", "210210", "210220", "210240", "110112", "110113",
    "110114", "110160", "310620", "510620", "110140", "610600", "610501", "610550", "610601",
    "610611", "990900", "111500", "111501", "111502", "111503", "411500", "411501", "411502",
    "411503", "610500", "990910", "000000", "610610", "610110", "110170", "310610", "110115",
    "310611", "610614", "610510", "610514", "610554", "610615", "790700", "240130", "240131",
    "240140", "240150", "240160", "240170", "440130", "440140", "440150", "440160", "110112",
    "110116", "110180", "110181", "110115", "240140", "240150", "240170", "110116", "110117",
    "310112", "110130", "110131", "110150", "610130", "610131", "110117", "110118", "610111",
    "110190", "110191", "110192", "110193", "110750", "110751", "510630"};

namespace {
// Position i must hold the name of the member with ordinal i, as in TdznTpEventoString. A new
// event needs an entry at the same position in both arrays and in the enum, plus a higher
// NumeroTpEvento. An array with too few entries still compiles, with null pointers at its end.
const char *const kNomesTpEvento[NumeroTpEvento] = {
    "teNaoMapeado", "teCCe", "teCancelamento", "teManifDestConfirmacao", "teManifDestCiencia",
    "teManifDestDesconhecimento", "teManifDestOperNaoRealizada", "teEncerramento", "teEPEC",
    "teInclusaoCondutor", "teMultiModal", "teRegistroPassagem", "teRegistroPassagemBRId", "teEPECNFe",
    "teRegistroCTe", "teRegistroPassagemNFeCancelado", "teRegistroPassagemNFeRFID", "teCTeCancelado",
    "teMDFeCancelado", "teVistoriaSuframa", "tePedProrrog1", "tePedProrrog2", "teCanPedProrrog1",
    "teCanPedProrrog2", "teEventoFiscoPP1", "teEventoFiscoPP2", "teEventoFiscoCPP1", "teEventoFiscoCPP2",
    "teRegistroPassagemNFe", "teConfInternalizacao", "teCTeAutorizado", "teMDFeAutorizado",
    "tePrestDesacordo", "teGTV", "teMDFeAutorizado2", "teNaoEmbarque", "teMDFeCancelado2",
    "teMDFeAutorizadoComCTe", "teRegPasNfeProMDFe", "teRegPasNfeProMDFeCte", "teRegPasAutMDFeComCte",
    "teCancelamentoMDFeAutComCTe", "teAverbacaoExportacao", "teAutCteComplementar",
    "teCancCteComplementar", "teCTeSubstituicao", "teCTeAnulacao", "teLiberacaoEPEC", "teLiberacaoPrazoCanc",
    "teAutorizadoRedespacho", "teautorizadoRedespIntermed", "teAutorizadoSubcontratacao",
    "teautorizadoServMultimodal", "teCancSubst", "teAlteracaoPoltrona", "teComprEntrega",
    "teCancComprEntrega", "teInclusaoDFe", "teAutorizadoSubstituicao", "teAutorizadoAjuste",
    "teLiberacaoPrazoCancelado", "tePagamentoOperacao", "teExcessoBagagem", "teEncerramentoFisco",
    "teComprEntregaNFe", "teCancComprEntregaNFe", "teAtorInteressadoNFe", "teComprEntregaCTe",
    "teCancComprEntregaCTe", "teConfirmaServMDFe", "teAlteracaoPagtoServMDFe", "teCancPrestDesacordo",
    "teInsucessoEntregaCTe", "teCancInsucessoEntregaCTe", "teInsucessoEntregaNFe",
    "teCancInsucessoEntregaNFe", "teConcFinanceira", "teCancConcFinanceira", "teRegistroPassagemMDFe"};

// Description table: the member's name without "te", three names of their own, eleven members left out.
QList<CodigoEnum<TdznTpEvento>> montaDescricoesEvento()
{
    using enum TdznTpEvento;
    // These members get no row, so TpEventoToDescStr returns a null string for them. The list goes
    // by member: teInsucessoEntregaNFe is left out, while teInsucessoEntregaCTe keeps its
    // description.
    static const TdznTpEvento semDescricao[] = {
        teComprEntrega, teCancComprEntrega, teInclusaoDFe, teAutorizadoSubstituicao, teAutorizadoAjuste,
        teLiberacaoPrazoCancelado, tePagamentoOperacao, teConfirmaServMDFe, teAlteracaoPagtoServMDFe,
        teInsucessoEntregaNFe, teCancInsucessoEntregaNFe};
    QList<CodigoEnum<TdznTpEvento>> t;
    for (int i = 0; i < NumeroTpEvento; ++i) {
        // The cast relies on the enum having no explicit values, so that its ordinals run from 0
        // to NumeroTpEvento - 1.
        const auto m = TdznTpEvento(i);
        if (std::find(std::begin(semDescricao), std::end(semDescricao), m) != std::end(semDescricao))
            continue;
        // Moves the pointer past the two letters "te", so "teCCe" becomes "CCe". This relies on
        // every name in the array having that prefix. The overrides below replace two names that
        // would start with a lower-case letter and one with a longer wording.
        const char *nome = kNomesTpEvento[i] + 2;
        if (m == teautorizadoRedespIntermed)
            nome = "AutorizadoRedespIntermed";
        else if (m == teautorizadoServMultimodal)
            nome = "AutorizadoServMultimodal";
        else if (m == teCancSubst)
            nome = "CancelamentoPorSubstituicao";
        // The row stores only the pointer. That holds because each name is a string literal, or
        // the tail of one, which lives as long as the program.
        t.append({nome, m});
    }
    return t;
}

// The one list shared by registration, lookup and listing. As a local static it is created on
// first use, so a registration made while other units' globals are being initialised still finds
// it ready. No lock guards it, so register before threads start using it.
QList<TStrToTpEvento> &registros()
{
    static QList<TStrToTpEvento> lista;
    return lista;
}
} // namespace

// Uses the ordinal as an index into TdznTpEventoString, so the array has to follow the enum's
// order. teNaoMapeado gives "-99999" rather than an empty text; a value past the end gives a null
// string.
QString TpEventoToStr(TdznTpEvento t)
{
    return EnumeradoToStr2<TdznTpEvento>(t, std::span<const char *const>(TdznTpEventoString));
}

// The table is built on the first call and then reused. Its rows skip some members, so the search
// compares members instead of indexing by ordinal.
QString TpEventoToDescStr(TdznTpEvento t)
{
    static const QList<CodigoEnum<TdznTpEvento>> tabela = montaDescricoesEvento();
    return EnumeradoToStr<TdznTpEvento>(t, std::span<const CodigoEnum<TdznTpEvento>>(tabela));
}

// Names are stored in upper case and compared that way, so "NFe" and "nfe" are one model. A
// repeated name is dropped without any signal to the caller. A null converter also occupies its
// name and blocks a later real one.
void RegisterStrToTpEventoDFe(TStrToTpEventoDFe AConvertProcedure, const QString &ADFe)
{
    const QString nome = ADFe.toUpper();
    for (const auto &r : registros())
        if (r.NomeDFe == nome)
            return;
    registros().append({AConvertProcedure, nome});
}

// The model is needed because a code alone can be ambiguous: "110112" stands for both
// teEncerramento and teCancSubst in TdznTpEventoString. Give ok a value before the call, since
// only a converter that runs can set it.
TdznTpEvento StrToTpEventoDFe(bool &ok, const QString &s, const QString &aDFe)
{
    TdznTpEvento result = TdznTpEvento::teNaoMapeado;
    const QString nome = aDFe.toUpper();
    // The loop has no early exit, but registration keeps names unique, so at most one converter
    // runs.
    for (const auto &r : registros())
        if (r.NomeDFe == nome && r.StrToTpEventoMethod)
            result = r.StrToTpEventoMethod(ok, s);
    return result;
}

// Returns a copy, so changing it does not affect the registry, and later registrations do not show
// up in a list already taken.
QList<TStrToTpEvento> StrToTpEventoDFeList()
{
    return registros();
}

// Cuts the name at the first underscore and adds the "sch" prefix if missing: "resNFe_v1.01.xsd"
// becomes "resNFe", then "schresNFe", which is position 0. Without an underscore the whole text is
// compared, so "resNFe.xsd" is not recognised.
TSchemaDFe StrToSchemaDFe(const QString &s)
{
    // The position found is cast straight to TSchemaDFe, so this list must keep the exact order of
    // that enum.
    static const char *const nomes[] = {
        "schresNFe", "schresEvento", "schprocNFe", "schprocEventoNFe", "schresCTe", "schprocCTe",
        "schprocCTeOS", "schprocEventoCTe", "schresMDFe", "schprocMDFe", "schprocEventoMDFe",
        "schresBPe", "schprocBPe", "schprocEventoBPe", "schprocGTVe"};
    const int p = s.indexOf(QLatin1Char('_'));
    QString nome = p >= 0 ? s.left(p) : s;
    if (!nome.startsWith(QLatin1String("sch")))
        nome = QStringLiteral("sch") + nome;
    for (int i = 0; i < int(std::size(nomes)); ++i)
        if (QString::compare(nome, QLatin1String(nomes[i]), Qt::CaseInsensitive) == 0)
            return TSchemaDFe(i);
    // There is no ok flag or fallback member here, so callers must be ready for the exception. Its
    // message quotes the name after the cut and the prefix, not the text passed in.
    throw platform::EDAZuException(QLatin1Char('"') + nome + QLatin1Char('"') +
                                   QStringLiteral(" não é um valor TSchemaDFe válido."));
}

// An unknown code returns snAutorizado with ok false, so the result must not be used without
// checking ok.
TSituacaoDFe StrToSituacaoDFe(bool &ok, const QString &s) { return paraMembro(ok, s, tSituacao); }
// Needs the two-digit form: "1" does not match "01" and gives mdRodoviario with ok false.
TpcteModal StrToTpModal(bool &ok, const QString &s) { return paraMembro(ok, s, tModal); }

} // namespace dfe
