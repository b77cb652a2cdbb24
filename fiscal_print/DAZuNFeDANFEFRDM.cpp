/*
 * Turns an electronic invoice, an event or a number-voiding result into printed pages, a preview
 * or a PDF. Loaders copy the source object into in-memory tables that the layouts read by name
 * through DataSet(). A prepare method loads a layout, runs the loaders, renders the pages into
 * m_preparado and applies the owner's margins; the print, PDF and getter methods then use those
 * pages. FNFe, FEvento and FInutilizacao point at data held elsewhere and select what the loaders
 * read. The layout must be loaded before the variables are set, and the tables filled before
 * Preparar() runs, because its visibility rules read them.
 */
#include "fiscal_print/DAZuNFeDANFEFRDM.h"

#include "dfe_base/DAZuDFeUtil.h"
#include "dfe_base/dznConversao.h"
#include "fiscal_print/DAZuNFeDANFEFR.h"
#include "fiscal_print/DAZuNFeDANFEFRLayouts.h"
#include "fiscal_print/TDAZuNFeDANFCEClass.h"
#include "fiscal_print/TDAZuNFeDANFEClass.h"
#include "nfe_model/dznNFe.h"
#include "nfe_services/DAZuNFe.h"
#include "nfe_services/DAZuNFeNotasFiscais.h"
#include "nfe_services/DAZuNFeQRCode.h"
#include "nfe_services/dznEnvEventoNFe.h"
#include "nfe_services/dznEventoNFe.h"
#include "nfe_services/dznInutNFe.h"
#include "platform/DAZuUtil.h"
#include "platform/reports/Format.h"
#include "platform/reports/Output.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>

namespace fiscal_print {

using core::Currency;
using dfe::TdznTipoEmissao;
using nfe::TNFe;
using reports::FieldType;
using reports::MemTable;

namespace {

const FieldType T = FieldType::Text;
const FieldType F = FieldType::Float;
const FieldType I = FieldType::Integer;

QString money(Currency v) { return platform::FormatDecimalBr(v.raw(), 4, QStringLiteral(",0.00")); }
// Text values are never null once a rule writes them.
QVariant txt(const QString &s) { return s.isNull() ? QVariant(QString(QLatin1String(""))) : QVariant(s); }
// Exact values for the numeric fields: amounts as Currency, unit values (up to ten decimals) as
// their exact decimal text.
QVariant exato(Currency v) { return QVariant::fromValue(v); }
// Decimals go in as text so that a unit value with up to ten decimals is not rounded by a
// conversion to double.
QVariant exato(const dfe::Decimal &v) { return QVariant(v.texto()); }
// Reduces an identifier to its digits: "NFe3524" gives "3524". It is used to drop the letter
// prefix of the document, event and voiding ids, both for display and for comparing keys.
QString digitos(const QString &s)
{
    QString r;
    for (QChar c : s)
        if (c.isDigit())
            r += c;
    return r;
}
// An invalid date gives a null string, which txt() then stores as an empty text, so the layout
// prints a blank instead of a bogus date.
QString dataBr(const QDateTime &d) { return d.isValid() ? platform::FormatDateBr(d.date()) : QString(); }

// Assigning a fresh table replaces the columns and drops any rows the old one held.
void definir(MemTable &t, const QVector<MemTable::Field> &campos)
{
    t = MemTable(campos);
}

const QString kConsulta = QStringLiteral("Consulta de autenticidade no portal nacional da NF-e\r"
                                         "www.nfe.fazenda.gov.br/portal ou no site da Sefaz autorizadora");

// Codes that select the cancellation heading over the protocol. The watermark test in
// CarregaParametros keeps its own, wider list, so a change here does not reach it.
bool cancelado(int cStat) { return cStat == 101 || cStat == 151 || cStat == 155; }
// Used twice in CarregaParametros, for the watermark message and for the protocol heading, so both
// follow the same list.
bool denegado(int cStat) { return cStat == 110 || cStat == 301 || cStat == 302 || cStat == 303; }

QString ambiente(dfe::TdznTipoAmbiente a)
{
    // Anything other than production falls on the homologation text, so an unexpected value is
    // printed as having no fiscal value rather than as a valid document.
    return a == dfe::TdznTipoAmbiente::taProducao ? QStringLiteral("PRODUÇÃO")
                                                  : QStringLiteral("HOMOLOGAÇÃO - SEM VALOR FISCAL");
}

} // namespace

// ---------------------------------------------------------------- creation

TDAZuNFeFRClass::TDAZuNFeFRClass(TDAZuDFeDANFeReport *AOwner) : FDANFEClassOwner(AOwner)
{
    // The rest of the class dereferences FDANFEClassOwner without testing it, so a null owner has
    // to be stopped here, before an object exists.
    if (!AOwner)
        throw nfe::EDAZuNFeException(QStringLiteral("AOwner deve ser do tipo TDAZuDFeDANFeReport"));
    // The tables get their columns once, here, and the loaders only clear and refill the rows.
    // cdsEventos and cdsInutilizacao are the exceptions: their own loaders define the columns, so
    // until those run the two tables have none.
    definir(cdsIdentificacao, {{"Id", T, 44}, {"Versao", F}, {"Chave", T, 60}, {"cUF", T, 2}, {"cNF", T, 9},
                               {"NatOp", T, 60}, {"IndPag", T, 1}, {"Mod_", T, 2}, {"Serie", T, 3}, {"NNF", T, 11},
                               {"DEmi", T, 19}, {"DSaiEnt", T, 10}, {"TpNF", T, 1}, {"CMunFG", T, 7}, {"TpImp", T, 1},
                               {"TpEmis", T, 1}, {"CDV", T, 1}, {"TpAmb", T, 1}, {"FinNFe", T, 1}, {"ProcEmi", T, 1},
                               {"VerProc", T, 6}, {"HoraSaida", T, 10}, {"MensagemFiscal", T, 200}, {"URL", T, 1000},
                               {"xPed", T, 20}});
    definir(cdsEmitente, {{"CNPJ", T, 18}, {"XNome", T, 60}, {"XFant", T, 60}, {"XLgr", T, 60}, {"Nro", T, 60},
                          {"XCpl", T, 60}, {"XBairro", T, 60}, {"CMun", T, 7}, {"XMun", T, 60}, {"UF", T, 2},
                          {"CEP", T, 9}, {"CPais", T, 4}, {"XPais", T, 60}, {"Fone", T, 17}, {"IE", T, 15},
                          {"IM", T, 15}, {"IEST", T, 15}, {"CRT", T, 1}, {"DESCR_CST", T, 30},
                          {"DADOS_ENDERECO", T, 1000}});
    definir(cdsDestinatario, {{"CNPJCPF", T, 20}, {"XNome", T, 60}, {"XLgr", T, 60}, {"Nro", T, 60}, {"XCpl", T, 60},
                              {"XBairro", T, 60}, {"CMun", T, 7}, {"XMun", T, 60}, {"UF", T, 2}, {"CEP", T, 9},
                              {"CPais", T, 4}, {"XPais", T, 60}, {"Fone", T, 17}, {"IE", T, 18},
                              {"Consumidor", T, 400}});
    // Most amounts are text columns because the loader stores them already formatted. Quantities
    // and unit values stay numeric so a layout can still format them itself, and the two unit
    // values use the Decimal type to keep their full precision.
    definir(cdsDadosProdutos,
            {{"CProd", T, 60},        {"cEAN", T, 60},           {"XProd", T, 120},          {"infAdProd", T, 1000},
             {"NCM", T, 9},           {"EXTIPI", T, 8},          {"genero", T, 8},           {"CFOP", T, 4},
             {"UCom", T, 6},          {"QCom", F},               {"VUnCom", FieldType::Decimal}, {"VProd", T, 18},
             {"cEANTrib", T, 60},     {"UTrib", T, 6},           {"QTrib", F},               {"vUnTrib", FieldType::Decimal},
             {"vFrete", T, 18},       {"vOutro", T, 18},         {"vSeg", T, 18},            {"vDesc", T, 18},
             {"ORIGEM", T, 1},        {"CST", T, 3},             {"vBC", T, 18},             {"pICMS", T, 18},
             {"vICMS", T, 18},        {"vIPI", T, 18},           {"pIPI", T, 18},            {"vIPIDevol", T, 18},
             {"VTotTrib", T, 18},     {"ChaveNFe", T, 50},       {"vISSQN", T, 18},          {"vBcISSQN", T, 18},
             {"vBcST", T, 18},        {"pMVAST", T, 18},         {"pICMSST", T, 18},         {"vICMSST", T, 18},
             {"DescricaoProduto", T, 10000}, {"Unidade", T, 14}, {"Quantidade", T, 50},      {"ValorUnitario", T, 50},
             {"ValorLiquido", T, 18}, {"ValorAcrescimos", T, 18}, {"ValorDescontos", T, 18}, {"xPed", T, 15},
             {"nItemPed", I}});
    // One row of settings and ready-made messages shared by the three kinds of report. Several
    // columns apply to one kind of owner or one issue mode only, and stay unset in the others.
    definir(cdsParametros,
            {{"poscanhoto", T, 1},          {"ResumoCanhoto", T, 200},   {"Mensagem0", T, 60},
             {"Imagem", T, 256},            {"Sistema", T, 300},         {"Usuario", T, 60},
             {"Site", T, 60},               {"Email", T, 60},            {"Desconto", T, 60},
             {"TotalLiquido", T, 60},       {"ChaveAcesso_Descricao", T, 90}, {"Contingencia_ID", T, 36},
             {"Contingencia_Descricao", T, 60}, {"Contingencia_Valor", T, 60}, {"LinhasPorPagina", I},
             {"LogoExpandido", T, 1},       {"DESCR_CST", T, 30},        {"ConsultaAutenticidade", T, 300},
             {"sDisplayFormat", T, 25},     {"iFormato", I},             {"Casas_qCom", I},
             {"Casas_vUnCom", I},           {"Mask_qCom", T, 30},        {"Mask_vUnCom", T, 30},
             {"LogoCarregado", FieldType::Blob}, {"QrCodeCarregado", FieldType::Picture}, {"QrCodeLateral", T, 1},
             {"ImprimeEm1Linha", T, 1},     {"ImprimeEmDuasLinhas", T, 1}, {"DescricaoViaEstabelec", T, 30},
             {"QtdeItens", I},              {"ExpandirDadosAdicionaisAuto", T, 1}, {"ImprimeDescAcrescItem", I},
             {"nProt", T, 30},              {"dhRecbto", FieldType::DateTime}, {"poscanhotolayout", T, 1},
             {"ExibeICMSDesoneradoComoDesconto", FieldType::Boolean}});
    definir(cdsDuplicatas, {{"NDup", T, 60}, {"DVenc", T, 10}, {"VDup", F}, {"ChaveNFe", T, 50}});
    definir(cdsCalculoImposto,
            {{"VBC", F},  {"VICMS", F},  {"VBCST", F},   {"VST", F},     {"VProd", F},     {"VFrete", F},
             {"VSeg", F}, {"VDesc", F},  {"vICMSDeson", F}, {"VII", F},  {"VIPI", F},      {"VPIS", F},
             {"VCOFINS", F}, {"VOutro", F}, {"VNF", F},  {"VTotTrib", F}, {"ValorApagar", F}, {"VTribPerc", F},
             {"VTribFonte", T, 100}, {"vTroco", F}, {"vTotPago", F}, {"VFCP", F}, {"VFCPST", F},
             {"VFCPSTRet", F}, {"VIPIDevol", F}});
    definir(cdsTransportador, {{"ModFrete", T, 20}, {"CNPJCPF", T, 18}, {"XNome", T, 60}, {"IE", T, 15},
                               {"XEnder", T, 60}, {"XMun", T, 60}, {"UF", T, 2}});
    definir(cdsVeiculo, {{"PLACA", T, 8}, {"UF", T, 2}, {"RNTC", T, 20}});
    definir(cdsVolumes, {{"QVol", F}, {"Esp", T, 60}, {"Marca", T, 60}, {"NVol", T, 60}, {"PesoL", F}, {"PesoB", F}});
    definir(cdsISSQN, {{"vSERV", F}, {"vBC", F}, {"vISS", F}, {"vDescIncond", F}, {"vISSRet", F}});
    definir(cdsFatura, {{"iForma", I}, {"Pagamento", T, 20}, {"nFat", T, 60}, {"vOrig", F}, {"vDesc", F}, {"vLiq", F}});
    // Pickup and delivery places share one column list, because carregaLocal() fills both tables
    // with the same code.
    const QVector<MemTable::Field> local{{"CNPJ", T, 18}, {"XLgr", T, 60},  {"Nro", T, 60},  {"XCpl", T, 60},
                                         {"XBairro", T, 60}, {"CMun", T, 7}, {"XMun", T, 60}, {"UF", T, 2},
                                         {"XNome", T, 60}, {"CEP", T, 9},   {"CPais", T, 4}, {"XPais", T, 60},
                                         {"Fone", T, 17},  {"IE", T, 15}};
    definir(cdsLocalRetirada, local);
    definir(cdsLocalEntrega, local);
    definir(cdsInformacoesAdicionais, {{"OBS", T, 6900}, {"LinhasOBS", I}, {"MensagemSEFAZ", T, 200}});
    definir(cdsPagamento, {{"tPag", T, 50}, {"vPag", F}, {"vTroco", F}, {"CNPJ", T, 50}, {"tBand", T, 50},
                           {"cAut", T, 20}});
    SetDataSetsToFrxReport();
}

TDAZuNFeFRClass::~TDAZuNFeFRClass() = default;

// Finds a table by its name through two parallel lists: the position in the first is the index
// into the second. Both must keep the same order and length, or a layout would silently read
// another table. The match is case sensitive and an unknown name gives nullptr. The returned table
// belongs to this object.
reports::MemTable *TDAZuNFeFRClass::DataSet(const QString &nome)
{
    static const QStringList nomes{
        "Identificacao", "Emitente", "Destinatario", "DadosProdutos", "CalculoImposto", "Transportador",
        "Veiculo", "Volumes", "Eventos", "ISSQN", "Fatura", "LocalRetirada", "LocalEntrega",
        "InformacoesAdicionais", "Pagamento", "Parametros", "Duplicatas", "Inutilizacao"};
    // Built on each call, unlike the static names, because it holds the addresses of this
    // particular object's members.
    MemTable *tabelas[] = {&cdsIdentificacao, &cdsEmitente, &cdsDestinatario, &cdsDadosProdutos, &cdsCalculoImposto,
                           &cdsTransportador, &cdsVeiculo, &cdsVolumes, &cdsEventos, &cdsISSQN, &cdsFatura,
                           &cdsLocalRetirada, &cdsLocalEntrega, &cdsInformacoesAdicionais, &cdsPagamento,
                           &cdsParametros, &cdsDuplicatas, &cdsInutilizacao};
    const int i = nomes.indexOf(nome);
    return i < 0 ? nullptr : tabelas[i];
}

// Marks the full set of tables as active again before each report. The names must match those in
// DataSet(), so a new table has to be added in both places.
void TDAZuNFeFRClass::SetDataSetsToFrxReport()
{
    m_ativos = {"Identificacao", "Emitente", "Destinatario", "DadosProdutos", "CalculoImposto", "Transportador",
                "Veiculo", "Volumes", "Eventos", "ISSQN", "Fatura", "LocalRetirada", "LocalEntrega",
                "InformacoesAdicionais", "Pagamento", "Parametros", "Duplicatas", "Inutilizacao"};
}

// The owner may be the NF-e class, the NFC-e class or neither. These casts return null when it is
// not that kind, and the loaders read null as "these settings do not apply", so a caller has to
// test the result.
TDAZuNFeDANFEClass *TDAZuNFeFRClass::DonoNFe() const { return dynamic_cast<TDAZuNFeDANFEClass *>(FDANFEClassOwner); }
TDAZuNFeDANFCEClass *TDAZuNFeFRClass::DonoNFCe() const { return dynamic_cast<TDAZuNFeDANFCEClass *>(FDANFEClassOwner); }
// May be null when the owner has no component. The event and voiding reports refuse to run without
// it, while the QR code and URL steps simply skip the computed text.
nfe::TDAZuNFe *TDAZuNFeFRClass::Componente() const { return FDANFEClassOwner->DAZuNFe(); }

nfe::TNotasFiscais *TDAZuNFeFRClass::Notas() const
{
    return FDANFEClassOwner->NotasFiscais();
}

// ---------------------------------------------------------------- CollateBr

QString TDAZuNFeFRClass::CollateBr(const QString &Str)
{
    // Folds text to plain upper-case ASCII, one character out for each one in, so the length never
    // changes: "São José" becomes "SAO JOSE". Non-ASCII characters outside the ranges below, such
    // as "º", become a space.
    QString r;
    r.reserve(Str.size());
    for (QChar ch : Str) {
        const ushort c = ch.unicode();
        QChar o;
        if (c == u'Y' || c == 0xDD || c == 0xFD || c == 0xFF)
            o = u'Y';
        else if ((c >= 0xC0 && c <= 0xC5) || (c >= 0xE0 && c <= 0xE5))
            o = u'A';
        else if (c == 0xC7 || c == 0xE7)
            o = u'C';
        else if ((c >= 0xC8 && c <= 0xCB) || (c >= 0xE8 && c <= 0xEB))
            o = u'E';
        else if ((c >= 0xCC && c <= 0xCF) || (c >= 0xEC && c <= 0xEF))
            o = u'I';
        else if (c == 0xD1 || c == 0xF1)
            o = u'N';
        else if ((c >= 0xD2 && c <= 0xD6) || (c >= 0xF2 && c <= 0xF6))
            o = u'O';
        else if ((c >= 0xD9 && c <= 0xDC) || (c >= 0xF9 && c <= 0xFC))
            o = u'U';
        else if (c > 127)
            o = u' ';
        else
            o = ch.toUpper(); // other ASCII characters stay as they are, letters raised
        r += o;
    }
    return r;
}

// ---------------------------------------------------------------- loaders

void TDAZuNFeFRClass::CarregaDadosNFe()
{
    // Each loader clears its own table first, so when several documents are printed in a row
    // nothing of the previous one is left behind. The parameters come first because the product
    // loader relies on that row being there.
    CarregaParametros();
    // Must run before CarregaDestinatario(), which reads the model from the row written here to
    // decide whether to build the consumer text.
    CarregaIdentificacao();
    CarregaEmitente();
    CarregaDestinatario();
    CarregaDadosProdutos();
    CarregaCalculoImposto();
    CarregaTransportador();
    CarregaVeiculo();
    CarregaVolumes();
    CarregaDuplicatas();
    CarregaISSQN();
    CarregaLocalRetirada();
    CarregaLocalEntrega();
    CarregaFatura();
    CarregaPagamento();
    CarregaInformacoesAdicionais();
}

// Fills the single row with the document's heading data. With no document the table stays empty,
// which the other methods detect through rowCount().
void TDAZuNFeFRClass::CarregaIdentificacao()
{
    MemTable &t = cdsIdentificacao;
    t.clear();
    if (!FNFe)
        return;
    const TNFe &n = *FNFe;
    const auto &ide = n.Ide;
    t.append();
    // The document ID carries a letter prefix before the 44-digit key. Only the digits are kept,
    // both for the bar code value and for the grouped form printed as "Chave".
    const QString id = digitos(n.infNFe.ID);
    t.set("Id", txt(id));
    t.set("Versao", n.infNFe.Versao);
    t.set("Chave", txt(dfe::FormatarChaveAcesso(id)));
    t.set("cUF", txt(QString::number(ide.cUF)));
    t.set("cNF", txt(QString::number(ide.cNF)));
    t.set("NatOp", txt(ide.natOp));
    t.set("IndPag", txt(nfe::IndpagToStr(ide.indPag)));
    t.set("Mod_", txt(QString::number(ide.modelo)));
    t.set("Serie", txt(QString::number(ide.serie)));
    // Both owner classes have this option but share it through no common base here, so each is
    // tried in turn. With any other owner the number is printed plain.
    bool formatar = false;
    if (auto *d = DonoNFe())
        formatar = d->FormatarNumeroDocumento;
    else if (auto *d = DonoNFCe())
        formatar = d->FormatarNumeroDocumento;
    t.set("NNF", txt(formatar ? dfe::FormatarNumeroDocumentoFiscal(QString::number(ide.nNF)) : QString::number(ide.nNF)));
    // Model 65, the consumer receipt, shows the time of issue along with the date; other models
    // show the date alone.
    t.set("DEmi", txt(ide.modelo == 65 ? platform::FormatDateTimeBr(ide.dEmi) : dataBr(ide.dEmi)));
    t.set("DSaiEnt", txt(dataBr(ide.dSaiEnt)));
    t.set("TpNF", txt(dfe::tpNFToStr(ide.tpNF)));
    t.set("CMunFG", txt(QString::number(ide.cMunFG)));
    t.set("TpImp", txt(dfe::TpImpToStr(ide.tpImp)));
    t.set("TpEmis", txt(dfe::TpEmisToStr(ide.tpEmis)));
    t.set("CDV", txt(QString::number(ide.cDV)));
    t.set("TpAmb", txt(dfe::TpAmbToStr(ide.tpAmb)));
    t.set("FinNFe", txt(nfe::FinNFeToStr(ide.finNFe)));
    t.set("ProcEmi", txt(dfe::procEmiToStr(ide.procEmi)));
    t.set("VerProc", txt(ide.verProc));
    QString hora;
    // Layout version 2.00 keeps the exit time in a field of its own, while the other versions
    // carry it inside the exit date. The version is a double, hence the fuzzy comparison. Midnight
    // is taken as "no time given" and leaves the text empty.
    if (qFuzzyCompare(n.infNFe.Versao, 2.0)) {
        if (ide.hSaiEnt.isValid() && ide.hSaiEnt.time() != QTime(0, 0))
            hora = ide.hSaiEnt.time().toString(QStringLiteral("HH:mm:ss"));
    } else if (ide.dSaiEnt.isValid() && ide.dSaiEnt.time() != QTime(0, 0)) {
        hora = ide.dSaiEnt.time().toString(QStringLiteral("HH:mm:ss"));
    }
    t.set("HoraSaida", txt(hora));
    if (ide.modelo == 65) {
        QString msg;
        // The contingency notice is shown only while there is no protocol; once the document has
        // been authorized it disappears even though the issue type is unchanged.
        if (ide.tpEmis != TdznTipoEmissao::teNormal && n.procNFe.nProt.isEmpty())
            msg = QStringLiteral("EMITIDA EM CONTINGÊNCIA\r\nPendente de autorização");
        if (ide.tpAmb == dfe::TdznTipoAmbiente::taHomologacao)
            msg += QStringLiteral("\r\n\r\nEMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL");
        // The homologation text starts with blank lines to stand apart from the contingency
        // notice. When it is the only message, trimming removes those leading breaks.
        t.set("MensagemFiscal", txt(msg.trimmed()));
        // The address stored in the document wins, so the print agrees with the XML. It is
        // computed only when that is empty and a component is available to supply the settings.
        QString url = n.infNFeSupl.urlChave;
        if (url.isEmpty() && Componente())
            url = nfe::GetURLConsultaNFCe(*Componente(), ide.cUF, ide.tpAmb, n.infNFe.Versao);
        t.set("URL", txt(url));
    } else {
        // Written as empty texts so the layouts find a value rather than an unset field. The
        // purchase order is filled for these models only.
        t.set("MensagemFiscal", txt(QString()));
        t.set("URL", txt(QString()));
        t.set("xPed", txt(n.compra.xPed));
    }
}

// Fills the issuer row and then composes the address block from the values just stored.
void TDAZuNFeFRClass::CarregaEmitente()
{
    MemTable &t = cdsEmitente;
    t.clear();
    if (!FNFe)
        return;
    const auto &e = FNFe->Emit;
    const auto &end = e.EnderEmit;
    t.append();
    t.set("CNPJ", txt(platform::FormatarCNPJouCPF(e.CNPJCPF)));
    t.set("XNome", txt(FDANFEClassOwner->ManterNomeImpresso(e.xNome, e.xFant)));
    t.set("XFant", txt(e.xFant));
    t.set("XLgr", txt(end.xLgr));
    t.set("Nro", txt(end.nro));
    t.set("XCpl", txt(end.xCpl));
    t.set("XBairro", txt(end.xBairro));
    t.set("CMun", txt(QString::number(end.cMun)));
    // The city name is folded to unaccented capitals by CollateBr(); the other address fields keep
    // their spelling.
    t.set("XMun", txt(CollateBr(end.xMun)));
    t.set("UF", txt(end.UF));
    t.set("CEP", txt(platform::FormatarCEP(end.CEP)));
    t.set("CPais", txt(QString::number(end.cPais)));
    t.set("XPais", txt(end.xPais));
    t.set("Fone", txt(platform::FormatarFone(end.fone)));
    t.set("IE", txt(e.IE));
    t.set("IM", txt(e.IM));
    t.set("IEST", txt(e.IEST));
    t.set("CRT", txt(nfe::CRTToStr(e.CRT)));
    // Issuers under the simplified regime, MEI included, classify items with CSOSN codes as well,
    // so the heading of the tax code column changes with the regime.
    const bool simples = e.CRT == nfe::TdznCRT::crtSimplesNacional || e.CRT == nfe::TdznCRT::crtMEI;
    t.set("DESCR_CST", txt(simples ? QStringLiteral("CSOSN / CST") : QStringLiteral("CST")));
    // Reads back the row being filled, so the address block uses the formatted postal code, phone
    // and city. It must therefore stay after the set calls above; moved up, it would find empty
    // fields.
    auto campo = [&](const char *f) { return t.value(0, QString::fromLatin1(f)).toString().trimmed(); };
    // The street line reads like "RUA A, 10, SALA 2 - CENTRO - SAO PAULO - SP - CEP: ...", with
    // the phone on the next line. The complement is added only when present, to avoid a dangling
    // comma.
    QString ender = campo("XLgr") + QStringLiteral(", ") + campo("Nro");
    if (!campo("XCpl").isEmpty())
        ender += QStringLiteral(", ") + campo("XCpl");
    ender += QStringLiteral(" - ") + campo("XBairro") + QStringLiteral(" - ") + campo("XMun") + QStringLiteral(" - ") +
             campo("UF") + QStringLiteral(" - CEP: ") + campo("CEP") + QLatin1Char('\r') + QStringLiteral(" Fone: ") +
             campo("Fone");
    // Site and e-mail each take a line of their own, and only when set, so a missing one leaves no
    // blank line in the block.
    if (!FDANFEClassOwner->Site.trimmed().isEmpty())
        ender += QLatin1Char('\r') + FDANFEClassOwner->Site.trimmed();
    if (!FDANFEClassOwner->Email.trimmed().isEmpty())
        ender += QLatin1Char('\r') + FDANFEClassOwner->Email.trimmed();
    t.set("DADOS_ENDERECO", txt(ender));
}

// Fills the recipient row, plus the one-block consumer text that only model 65 uses.
void TDAZuNFeFRClass::CarregaDestinatario()
{
    MemTable &t = cdsDestinatario;
    t.clear();
    if (!FNFe)
        return;
    const auto &d = FNFe->Dest;
    const auto &end = d.EnderDest;
    t.append();
    // A foreign identification takes precedence and is stored as it is, since the CNPJ/CPF mask
    // does not apply to it.
    t.set("CNPJCPF", txt(!d.idEstrangeiro.isEmpty() ? d.idEstrangeiro : platform::FormatarCNPJouCPF(d.CNPJCPF)));
    t.set("XNome", txt(d.xNome));
    t.set("XLgr", txt(end.xLgr));
    t.set("Nro", txt(end.nro));
    t.set("XCpl", txt(end.xCpl));
    t.set("XBairro", txt(end.xBairro));
    t.set("CMun", txt(QString::number(end.cMun)));
    t.set("XMun", txt(CollateBr(end.xMun)));
    t.set("UF", txt(end.UF));
    t.set("CEP", txt(platform::FormatarCEP(end.CEP)));
    t.set("CPais", txt(QString::number(end.cPais)));
    t.set("XPais", txt(end.xPais));
    t.set("Fone", txt(platform::FormatarFone(end.fone)));
    t.set("IE", txt(d.IE));
    QString consumidor;
    // The model comes from the identification table, not from FNFe, which is why that loader has
    // to have run already for the same document.
    if (cdsIdentificacao.rowCount() > 0 && cdsIdentificacao.value(0, "Mod_").toString() == QLatin1String("65")) {
        auto campo = [&](const char *f) { return t.value(0, QString::fromLatin1(f)).toString().trimmed(); };
        // Three cases in order: foreign buyer, unidentified buyer, and CPF or CNPJ. The last is
        // told apart by the length of the unformatted number: 11 characters make a CPF and any
        // other length is labelled CNPJ.
        if (!d.idEstrangeiro.isEmpty())
            consumidor = QStringLiteral("ESTRANGEIRO: ") + campo("CNPJCPF") + QLatin1Char(' ') + campo("XNome");
        else if (campo("CNPJCPF").isEmpty())
            consumidor = QStringLiteral("CONSUMIDOR NÃO IDENTIFICADO");
        else
            consumidor = (d.CNPJCPF.size() == 11 ? QStringLiteral("CONSUMIDOR CPF: ") : QStringLiteral("CONSUMIDOR CNPJ: ")) +
                         campo("CNPJCPF") + QLatin1Char(' ') + campo("XNome");
        // Each address line depends on its main field, so a receipt for a buyer without an address
        // ends after the identification and prints no stray separators.
        if (!campo("XLgr").isEmpty())
            consumidor += QLatin1Char('\r') + campo("XLgr") + QStringLiteral(", ") + campo("Nro");
        if (!campo("XCpl").isEmpty())
            consumidor += QLatin1Char('\r') + campo("XCpl");
        if (!campo("XMun").isEmpty())
            consumidor += QLatin1Char('\r') + campo("XBairro") + QStringLiteral(" - ") + campo("XMun") + QLatin1Char('/') +
                          campo("UF");
    }
    t.set("Consumidor", txt(consumidor));
}

// Writes one row per item. The many text fields are formatted here, largely through the owner's
// own rules, so that the layouts only have to place them.
void TDAZuNFeFRClass::CarregaDadosProdutos()
{
    MemTable &t = cdsDadosProdutos;
    // Covers a call made outside CarregaDadosNFe(): the parameters row is created on demand.
    if (cdsParametros.rowCount() == 0)
        CarregaParametros();
    t.clear();
    if (!FNFe)
        return;
    // An NFC-e owner can switch the items off. The table has already been cleared, so it is simply
    // left without rows and the item band has nothing to print.
    if (auto *c = DonoNFCe(); c && !c->ImprimeItens)
        return;
    const TNFe &n = *FNFe;
    TDAZuNFeDANFEClass *dn = DonoNFe();
    // The marker that stands for a line break inside the document's texts. It may be empty, and it
    // is tested before each replacement because replacing an empty string would insert a break
    // between all the characters.
    const QString quebra = FDANFEClassOwner->CaractereQuebraDeLinha();
    for (int i = 0; i < n.Det.Count(); ++i) {
        const auto &item = n.Det.Items(i);
        const auto &p = item.Prod;
        const auto &icms = item.Imposto.ICMS;
        t.append();
        t.set("CProd", txt(FDANFEClassOwner->ManterCodigo(p.cEAN, p.cProd)));
        t.set("cEAN", txt(p.cEAN));
        QString xprod = p.xProd;
        if (!quebra.isEmpty())
            xprod.replace(quebra, QStringLiteral("\r"));
        t.set("XProd", txt(xprod));
        // The owner's helpers take the whole document and the item index rather than the item, so
        // i must stay in step with n.Det.
        t.set("infAdProd", txt(FDANFEClassOwner->ManterinfAdProd(n, i)));
        t.set("NCM", txt(p.NCM));
        t.set("EXTIPI", txt(p.EXTIPI));
        t.set("genero", txt(QString()));
        t.set("CFOP", txt(p.CFOP));
        t.set("UCom", txt(p.uCom));
        t.set("QCom", exato(p.qCom));
        t.set("VUnCom", exato(p.vUnCom));
        t.set("VProd", txt(FDANFEClassOwner->ManterVprod(p.vProd, p.vDesc)));
        t.set("cEANTrib", txt(p.cEANTrib));
        t.set("UTrib", txt(p.uTrib));
        t.set("QTrib", exato(p.qTrib));
        t.set("vUnTrib", exato(p.vUnTrib));
        t.set("vFrete", txt(money(p.vFrete)));
        t.set("vOutro", txt(money(p.vOutro)));
        t.set("vSeg", txt(money(p.vSeg)));
        // Only the NF-e owner has its own rule for the discount, which also needs the unit price
        // and quantity. With other owners the plain amount is shown.
        t.set("vDesc", txt(dn ? money(dn->ManterVDesc(p.vDesc, p.vUnCom, p.qCom)) : money(p.vDesc)));
        t.set("ORIGEM", txt(dfe::OrigToStr(icms.orig)));
        t.set("CST", txt(FDANFEClassOwner->ManterCst(n.Emit.CRT, icms.CSOSN, icms.CST)));
        t.set("vBC", txt(money(icms.vBC)));
        t.set("pICMS", txt(money(icms.pICMS)));
        t.set("vICMS", txt(money(icms.vICMS)));
        t.set("vIPI", txt(money(item.Imposto.IPI.vIPI)));
        t.set("pIPI", txt(money(item.Imposto.IPI.pIPI)));
        t.set("vIPIDevol", txt(money(item.vIPIDevol)));
        t.set("VTotTrib", txt(FDANFEClassOwner->ManterdvTotTrib(item.Imposto.vTotTrib)));
        // Holds the ID as stored, prefix included, unlike the "Id" column of the identification
        // table, so the two do not compare equal as text.
        t.set("ChaveNFe", txt(n.infNFe.ID));
        t.set("vISSQN", txt(money(item.Imposto.ISSQN.vISSQN)));
        t.set("vBcISSQN", txt(money(item.Imposto.ISSQN.vBC)));
        t.set("vBcST", txt(money(icms.vBCST)));
        t.set("pMVAST", txt(money(icms.pMVAST)));
        t.set("pICMSST", txt(money(icms.pICMSST)));
        t.set("vICMSST", txt(money(icms.vICMSST)));
        t.set("DescricaoProduto", txt(FDANFEClassOwner->ManterXProd(n, i)));
        // The commercial unit, quantity and value are the default, and the NF-e options below may
        // replace them. The three are switched together, since a quantity in one unit beside a
        // price in another would be misleading.
        QString unidade = p.uCom;
        QString quantidade = FDANFEClassOwner->FormatarQuantidade(p.qCom, true);
        QString valor = FDANFEClassOwner->FormatarValorUnitario(p.vUnCom);
        // With iuTributavel the taxable figures replace the commercial ones. With
        // iuComercialETributavel both are shown, but only if the unit names differ; when both are
        // "UN", for instance, the commercial figures alone are printed.
        if (dn && dn->ImprimeValor == TImprimirUnidQtdeValor::iuTributavel) {
            unidade = p.uTrib;
            quantidade = FDANFEClassOwner->FormatarQuantidade(p.qTrib, true);
            valor = FDANFEClassOwner->FormatarValorUnitario(p.vUnTrib);
        } else if (dn && dn->ImprimeValor == TImprimirUnidQtdeValor::iuComercialETributavel && p.uCom != p.uTrib) {
            unidade = dn->ManterUnidades(p.uCom, p.uTrib);
            quantidade = dn->ManterQuantidades(p.qCom, p.qTrib);
            valor = dn->ManterValoresUnitarios(p.vUnCom, p.vUnTrib);
        }
        t.set("Unidade", txt(unidade));
        t.set("Quantidade", txt(quantidade));
        t.set("ValorUnitario", txt(valor));
        t.set("ValorLiquido", txt(money(FDANFEClassOwner->CalcularValorLiquidoItem(n, i))));
        // Groups the additions to the item: 2.00 of other costs, 10.00 of freight and 1.50 of
        // insurance are shown as one amount of 13.50.
        t.set("ValorAcrescimos", txt(money(p.vOutro + p.vFrete + p.vSeg)));
        t.set("ValorDescontos", txt(money(FDANFEClassOwner->CalcularValorDescontoItem(n, i))));
        t.set("xPed", txt(p.xPed));
        t.set("nItemPed", p.nItem);
    }
}

// Writes the settings row and works out the messages and protocol texts. It appends a row even
// with no document, because the voiding report needs the settings too; the document part is
// skipped when there is no FNFe or its ID is empty.
void TDAZuNFeFRClass::CarregaParametros()
{
    MemTable &t = cdsParametros;
    t.clear();
    t.append();
    TDAZuDFeDANFeReport &o = *FDANFEClassOwner;
    TDAZuNFeDANFEClass *dn = DonoNFe();
    TDAZuNFeDANFCEClass *dc = DonoNFCe();
    // The layouts test these options as the letters "S" and "N" held in text fields, not as
    // booleans.
    auto sn = [](bool b) { return b ? QStringLiteral("S") : QStringLiteral("N"); };
    // Stored as the number of the enum value, so reordering that enum would change what the
    // layouts receive. It is empty for an owner that is not the NF-e class.
    t.set("poscanhoto", txt(dn ? QString::number(int(dn->PosCanhoto)) : QString()));
    t.set("poscanhotolayout", txt(dn ? QString::number(int(dn->PosCanhotoLayout)) : QString()));
    if (!o.Logo.isEmpty())
        t.set("Imagem", txt(o.Logo));
    t.set("Sistema", txt(o.Sistema.isEmpty() ? QStringLiteral("Projeto DAZu - vantora.com.br") : o.Sistema));
    // The separator is stored with the name, so a layout can place this right after another text
    // and print nothing extra when no user is set.
    t.set("Usuario", txt(o.Usuario.isEmpty() ? QString() : QStringLiteral(" - ") + o.Usuario));
    t.set("Site", txt(o.Site));
    t.set("Email", txt(o.Email));
    t.set("Desconto", txt(dn && dn->ImprimeDescPorPercentual ? QStringLiteral("%") : QStringLiteral("VALOR")));
    t.set("TotalLiquido", txt(o.ImprimeTotalLiquido ? QStringLiteral("LÍQUIDO") : QStringLiteral("TOTAL")));
    t.set("LinhasPorPagina", 0);
    t.set("LogoExpandido", txt(o.ExpandeLogoMarca ? QStringLiteral("1") : QStringLiteral("0")));
    t.set("ConsultaAutenticidade", txt(kConsulta));
    t.set("sDisplayFormat", txt(QStringLiteral(",0.%.*d")));
    t.set("iFormato", int(o.CasasDecimais().Formato));
    t.set("Casas_qCom", o.CasasDecimais().qCom());
    t.set("Casas_vUnCom", o.CasasDecimais().vUnCom());
    t.set("Mask_qCom", txt(o.CasasDecimais().MaskqCom));
    t.set("Mask_vUnCom", txt(o.CasasDecimais().MaskvUnCom));
    // The receipt options exist on the NFC-e owner only. ImprimeDescAcrescItem is filled for both
    // kinds: as 1 or 0 for NFC-e, and as the number of the option's value for NF-e.
    if (dc) {
        t.set("QrCodeLateral", sn(dc->ImprimeQRCodeLateral));
        t.set("ImprimeEm1Linha", sn(dc->ImprimeEmUmaLinha()));
        t.set("ImprimeEmDuasLinhas", sn(dc->ImprimeEmDuasLinhas()));
        t.set("DescricaoViaEstabelec",
              dc->ViaConsumidor ? QStringLiteral("Via Consumidor") : QStringLiteral("Via Estabelecimento"));
        t.set("ImprimeDescAcrescItem", dc->ImprimeDescAcrescItem ? 1 : 0);
    } else if (dn) {
        t.set("ImprimeDescAcrescItem", int(dn->ImprimeDescAcrescItem));
    }
    // Always written, as "N" for an owner that is not the NF-e class.
    t.set("ExpandirDadosAdicionaisAuto", sn(dn && dn->ExpandirDadosAdicionaisAuto));
    t.set("ExibeICMSDesoneradoComoDesconto", o.ExibeICMSDesoneradoComoDesconto);

    QString mensagem;
    // Collects the watermark lines, one message per line, with a break added only between
    // messages. A document in homologation without a protocol gets "SEM VALOR FISCAL" and, below
    // it, "Sem Autorização de Uso da SEFAZ".
    auto adiciona = [&](const QString &m) {
        mensagem = QString(mensagem + (mensagem.isEmpty() ? QString() : QStringLiteral("\r\n")) + m).trimmed();
    };
    if (FNFe && !FNFe->infNFe.ID.isEmpty()) {
        const TNFe &n = *FNFe;
        const int cStat = n.procNFe.cStat;
        // The stub summary is the owner's own text if there is one; otherwise it is built from the
        // issue date, the recipient and the total. With the option off the field stays unset.
        if (dn && dn->ExibeResumoCanhoto) {
            if (!dn->TextoResumoCanhoto.isEmpty())
                t.set("ResumoCanhoto", txt(dn->TextoResumoCanhoto));
            else
                t.set("ResumoCanhoto", txt(QStringLiteral("Emissão: ") + dataBr(n.Ide.dEmi) + QStringLiteral("  Dest/Reme: ") +
                                           n.Dest.xNome + QStringLiteral("  Valor Total: ") + money(n.Total.ICMSTot.vNF)));
        }
        if (n.Ide.tpAmb == dfe::TdznTipoAmbiente::taHomologacao)
            adiciona(QStringLiteral("SEM VALOR FISCAL"));
        // 135 joins the cancelled codes for this message, while cancelado(), which picks the
        // protocol heading below, leaves it out. The two lists are therefore not interchangeable.
        // The owner's flag has the same effect whatever the code.
        if (cStat == 101 || cStat == 135 || cStat == 151 || cStat == 155 || o.NFeCancelada)
            adiciona(QStringLiteral("NFE CANCELADA"));
        if (denegado(cStat))
            adiciona(QStringLiteral("NFe DENEGADA pelo Fisco"));
        // Both sources must be empty: a protocol supplied through the owner counts as
        // authorization even when the document itself carries none.
        if (o.ProtocoloNFe.isEmpty() && n.procNFe.nProt.isEmpty())
            adiciona(QStringLiteral("Sem Autorização de Uso da SEFAZ"));
        if (n.Ide.tpImp == dfe::TdznTipoImpressao::tiSimplificado)
            adiciona(QStringLiteral("EMISSÃO NORMAL"));

        // The issue type decides which texts go beside the access key. Fields that a branch does
        // not set stay unset in the fresh row, and the layouts see them as empty.
        const auto tp = n.Ide.tpEmis;
        const QString nProt = n.procNFe.nProt;
        const QDateTime dh = n.procNFe.dhRecbto;
        const QString protValor = nProt + QLatin1Char(' ') + platform::FormatDateTimeBr(dh);
        // On security-paper contingency a second key, generated from the document's data, takes
        // the place of the protocol: digits in Contingencia_ID and the grouped form in
        // Contingencia_Valor. The online consultation text is blanked.
        if (tp == TdznTipoEmissao::teContingencia || tp == TdznTipoEmissao::teFSDA) {
            const QString chave = nfe::GerarChaveContingencia(n);
            t.set("ChaveAcesso_Descricao", txt(QStringLiteral("CHAVE DE ACESSO")));
            t.set("Contingencia_ID", txt(chave));
            t.set("Contingencia_Descricao", txt(QStringLiteral("DADOS DA NF-E")));
            t.set("Contingencia_Valor", txt(dfe::FormatarChaveAcesso(chave)));
            t.set("ConsultaAutenticidade", txt(QString()));
        } else if (tp == TdznTipoEmissao::teDPEC) {
            // An authorization protocol in the document wins over the DPEC registration. Without
            // it the number is taken from the owner, and if that is empty too the heading stays
            // with no value below it.
            if (!nProt.isEmpty()) {
                t.set("Contingencia_Descricao", txt(QStringLiteral("PROTOCOLO DE AUTORIZAÇÃO DE USO")));
                t.set("Contingencia_Valor", txt(protValor));
            } else {
                t.set("Contingencia_Descricao", txt(QStringLiteral("NÚMERO DE REGISTRO DPEC")));
                if (!o.ProtocoloNFe.isEmpty())
                    t.set("Contingencia_Valor", txt(o.ProtocoloNFe));
            }
        } else if (tp == TdznTipoEmissao::teOffLine) {
            // Offline issue fills the protocol value and its separate parts, but sets no headings.
            t.set("Contingencia_Valor", txt(protValor));
            t.set("nProt", txt(nProt));
            t.set("dhRecbto", dh);
        } else {
            t.set("ChaveAcesso_Descricao", txt(QStringLiteral("CHAVE DE ACESSO")));
            t.set("Contingencia_ID", txt(QString()));
            QString descr;
            // Cancellation is tested before denial, so the owner's cancelled flag decides the
            // heading even for a document whose code says denied.
            if (o.NFeCancelada || cancelado(cStat))
                descr = QStringLiteral("PROTOCOLO DE HOMOLOGAÇÃO DO CANCELAMENTO");
            else if (denegado(cStat))
                descr = QStringLiteral("PROTOCOLO DE DENEGAÇÃO DE USO");
            else
                descr = QStringLiteral("PROTOCOLO DE AUTORIZAÇÃO DE USO");
            t.set("Contingencia_Descricao", txt(descr));
            // A protocol set on the owner overrides the one in the document. Only when the owner
            // has none are the number and the receipt date taken from procNFe.
            if (o.ProtocoloNFe.isEmpty()) {
                if (nProt.isEmpty()) {
                    t.set("Contingencia_Valor", txt(QStringLiteral("NFe sem Autorização de Uso da SEFAZ")));
                } else {
                    t.set("Contingencia_Valor", txt(protValor));
                    t.set("nProt", txt(nProt));
                    t.set("dhRecbto", dh);
                }
            } else {
                t.set("Contingencia_Valor", txt(o.ProtocoloNFe));
                // The owner's protocol is one text, number first and date after a hyphen. "123 -
                // 05/03/2024 10:20:30" is cut at the first hyphen into "123" and the date. The
                // date uses slashes, so it does not confuse the search.
                const int traco = o.ProtocoloNFe.indexOf(QLatin1Char('-'));
                if (traco >= 0) {
                    t.set("nProt", txt(o.ProtocoloNFe.left(traco).trimmed()));
                    const QDateTime lido = QDateTime::fromString(o.ProtocoloNFe.mid(traco + 1).trimmed(),
                                                                 QStringLiteral("dd/MM/yyyy HH:mm:ss"));
                    // A date that does not match the format exactly is stored as an empty date,
                    // while the number found before the hyphen is kept.
                    t.set("dhRecbto", lido.isValid() ? QVariant(lido) : QVariant(QDateTime()));
                } else {
                    // With no hyphen the whole text is taken as the number and the date is left
                    // empty.
                    t.set("nProt", txt(o.ProtocoloNFe.trimmed()));
                    t.set("dhRecbto", QVariant(QDateTime()));
                }
            }
        }
        t.set("QtdeItens", n.Det.Count());
    }
    // Separates the messages collected above from the owner's watermark text, and is added only if
    // there was a message, so that text alone starts at the top.
    if (!mensagem.isEmpty())
        mensagem += QStringLiteral("\n\r");
    if (auto *fr = dynamic_cast<TDAZuNFeDANFEFR *>(FDANFEClassOwner))
        mensagem += fr->MarcaDaguaMSG;
    t.set("Mensagem0", txt(mensagem));
    // A logo names a file, or holds the picture itself.
    if (!o.Logo.isEmpty() && QFileInfo(o.Logo).isFile()) {
        // If the file exists but cannot be opened, the field stays unset and the report goes on
        // without the picture.
        QFile f(o.Logo);
        if (f.open(QIODevice::ReadOnly))
            t.set("LogoCarregado", f.readAll());
    } else {
        // Also reached with an empty Logo, which stores an empty byte array.
        t.set("LogoCarregado", o.Logo.toUtf8());
    }
}

// Instalments are an NF-e block: the table stays empty for other owners, and also when the owner's
// option hides the block.
void TDAZuNFeFRClass::CarregaDuplicatas()
{
    MemTable &t = cdsDuplicatas;
    t.clear();
    TDAZuNFeDANFEClass *dn = DonoNFe();
    if (!FNFe || !dn || !dn->ExibeCampoDuplicata)
        return;
    const auto &dups = FNFe->Cobr.Dup;
    for (int i = 0; i < dups.Count(); ++i) {
        const auto &d = dups.Items(i);
        t.append();
        t.set("NDup", txt(d.nDup));
        t.set("DVenc", txt(dataBr(d.dVenc)));
        t.set("VDup", exato(d.vDup));
        t.set("ChaveNFe", txt(FNFe->infNFe.ID));
    }
}

// Fills the one row of totals, then the derived figures: the tax share, the change and the amount
// paid.
void TDAZuNFeFRClass::CarregaCalculoImposto()
{
    MemTable &t = cdsCalculoImposto;
    t.clear();
    if (!FNFe)
        return;
    const TNFe &n = *FNFe;
    const auto &tot = n.Total.ICMSTot;
    t.append();
    // Pairs each column with its total, so a plain total is added with one line here plus its
    // column in the constructor. The names must match the columns exactly.
    const std::pair<const char *, Currency> valores[] = {
        {"VBC", tot.vBC},         {"VICMS", tot.vICMS},     {"VBCST", tot.vBCST},       {"VST", tot.vST},
        {"VProd", tot.vProd},     {"VFrete", tot.vFrete},   {"VSeg", tot.vSeg},         {"VDesc", tot.vDesc},
        {"vICMSDeson", tot.vICMSDeson}, {"VII", tot.vII},   {"VIPI", tot.vIPI},         {"VPIS", tot.vPIS},
        {"VCOFINS", tot.vCOFINS}, {"VOutro", tot.vOutro},   {"VNF", tot.vNF},           {"VFCP", tot.vFCP},
        {"VFCPST", tot.vFCPST},   {"VFCPSTRet", tot.vFCPSTRet}, {"VIPIDevol", tot.vIPIDevol}};
    for (const auto &[campo, v] : valores)
        t.set(QString::fromLatin1(campo), exato(v));
    // When this is skipped the field stays unset. For model 65 it is always written, because
    // frxReportBeforePrint() reads it to decide whether the tax line is visible.
    if (FDANFEClassOwner->ImprimeTributos == TdznTributos::trbNormal || n.Ide.modelo == 65)
        t.set("VTotTrib", exato(tot.vTotTrib));
    t.set("ValorApagar", exato(tot.vNF));
    if (auto *dn = DonoNFe())
        t.set("VTribPerc", exato(dn->ManterVTribPerc(tot.vTotTrib, tot.vProd, tot.vNF)));
    if (!FDANFEClassOwner->FonteTributos.isEmpty())
        t.set("VTribFonte", QString(QStringLiteral("(Fonte: ") + FDANFEClassOwner->FonteTributos + QLatin1Char(')')));
    // The change recorded in the document comes first; the NFC-e owner's value is used only if
    // that is zero. CarregaPagamento() applies the same rule, so the two must be kept alike or the
    // receipt would show two different amounts.
    Currency troco = n.pag.vTroco;
    if (troco.isZero())
        if (auto *dc = DonoNFCe())
            troco = dc->vTroco;
    t.set("vTroco", exato(troco));
    // The amount handed over is worked out backwards: a total of 87.50 with 12.50 of change gives
    // 100.00.
    t.set("vTotPago", exato(troco + tot.vNF));
}

// Writes the carrier row even if the document names no carrier, because the freight mode in it has
// to be printed anyway.
void TDAZuNFeFRClass::CarregaTransportador()
{
    MemTable &t = cdsTransportador;
    t.clear();
    if (!FNFe)
        return;
    const auto &tr = FNFe->Transp.Transporta;
    t.append();
    bool ok = false;
    // The description of the freight mode is looked up by layout version as well as by code, so
    // the document's number is converted to the version type first.
    const nfe::TdznVersaoDF versao = nfe::DblToVersaoDF(ok, FNFe->infNFe.Versao);
    t.set("ModFrete", txt(nfe::modFreteToDesStr(FNFe->Transp.modFrete, versao)));
    t.set("CNPJCPF", txt(platform::FormatarCNPJouCPF(tr.CNPJCPF)));
    t.set("XNome", txt(tr.xNome));
    t.set("IE", txt(tr.IE));
    t.set("XEnder", txt(tr.xEnder));
    t.set("XMun", txt(CollateBr(tr.xMun)));
    t.set("UF", txt(tr.UF));
}

void TDAZuNFeFRClass::CarregaVeiculo()
{
    MemTable &t = cdsVeiculo;
    t.clear();
    if (!FNFe)
        return;
    const auto &v = FNFe->Transp.veicTransp;
    t.append();
    t.set("PLACA", txt(v.placa));
    t.set("UF", txt(v.UF));
    t.set("RNTC", txt(v.RNTC));
}

// One row per volume group; a document without volumes leaves the table empty.
void TDAZuNFeFRClass::CarregaVolumes()
{
    MemTable &t = cdsVolumes;
    t.clear();
    if (!FNFe)
        return;
    for (int i = 0; i < FNFe->Transp.Vol.Count(); ++i) {
        const auto &v = FNFe->Transp.Vol.Items(i);
        t.append();
        t.set("QVol", v.qVol);
        t.set("Esp", txt(v.esp));
        t.set("Marca", txt(v.marca));
        t.set("NVol", txt(v.nVol));
        t.set("PesoL", exato(v.pesoL));
        t.set("PesoB", exato(v.pesoB));
    }
}

// Writes one row whenever there is a document, even if the service totals are zero. Hiding an
// empty block is left to the layout.
void TDAZuNFeFRClass::CarregaISSQN()
{
    MemTable &t = cdsISSQN;
    t.clear();
    if (!FNFe)
        return;
    const auto &s = FNFe->Total.ISSQNtot;
    t.append();
    t.set("vSERV", exato(s.vServ));
    t.set("vBC", exato(s.vBC));
    t.set("vISS", exato(s.vISS));
    t.set("vDescIncond", exato(s.vDescIncond));
    t.set("vISSRet", exato(s.vISSRet));
}

// Fills the invoice block for NF-e owners that have it enabled. It yields at most one row.
void TDAZuNFeFRClass::CarregaFatura()
{
    MemTable &t = cdsFatura;
    t.clear();
    TDAZuNFeDANFEClass *dn = DonoNFe();
    if (!FNFe || !dn || !dn->ExibeCampoFatura)
        return;
    const TNFe &n = *FNFe;
    const auto indPag = n.Ide.indPag;
    // From layout 4.00 on, the payment indicator no longer decides the wording and the block gets
    // a fixed title.
    const bool v4 = n.infNFe.Versao >= 4.0;
    const auto &fat = n.Cobr.Fat;
    // Without an invoice number there is nothing to show, with one exception: before 4.00, payment
    // in cash or by instalments still gets a row, so that its payment form is printed.
    if ((v4 || indPag == nfe::TdznIndicadorPagamento::ipOutras) && fat.nFat.isEmpty())
        return;
    t.append();
    t.set("iForma", int(indPag));
    QString pagamento;
    if (v4)
        pagamento = QStringLiteral("DADOS DA FATURA");
    else if (indPag == nfe::TdznIndicadorPagamento::ipVista)
        pagamento = QStringLiteral("PAGAMENTO À VISTA");
    else if (indPag == nfe::TdznIndicadorPagamento::ipPrazo)
        pagamento = QStringLiteral("PAGAMENTO A PRAZO");
    else if (indPag == nfe::TdznIndicadorPagamento::ipOutras)
        pagamento = QStringLiteral("OUTROS");
    t.set("Pagamento", txt(pagamento));
    // The amounts belong to the numbered invoice. Without a number they stay unset, so the layout
    // does not show zeros as if they were billed.
    if (!fat.nFat.isEmpty()) {
        t.set("nFat", txt(fat.nFat));
        t.set("vOrig", exato(fat.vOrig));
        t.set("vDesc", exato(fat.vDesc));
        t.set("vLiq", exato(fat.vLiq));
    }
}

namespace {
// Shared loader for the pickup and delivery places. An empty street means the document gives no
// separate place, and the table is then left without rows so the block can be dropped.
void carregaLocal(MemTable &t, const nfe::TRetirada &l)
{
    t.clear();
    if (l.xLgr.isEmpty())
        return;
    t.append();
    t.set("CNPJ", txt(platform::FormatarCNPJouCPF(l.CNPJCPF)));
    t.set("XLgr", txt(l.xLgr));
    t.set("Nro", txt(l.nro));
    t.set("XCpl", txt(l.xCpl));
    t.set("XBairro", txt(l.xBairro));
    t.set("CMun", txt(QString::number(l.cMun)));
    t.set("XMun", txt(TDAZuNFeFRClass::CollateBr(l.xMun)));
    t.set("UF", txt(l.UF));
    t.set("XNome", txt(l.xNome));
    t.set("CEP", txt(platform::FormatarCEP(l.CEP)));
    t.set("XPais", txt(l.xPais));
    t.set("Fone", txt(platform::FormatarFone(l.fone)));
    t.set("IE", txt(l.IE));
}
} // namespace

void TDAZuNFeFRClass::CarregaLocalRetirada()
{
    // Without a document the table is cleared here, since carregaLocal(), which would do it, is
    // not called.
    if (FNFe)
        carregaLocal(cdsLocalRetirada, FNFe->Retirada);
    else
        cdsLocalRetirada.clear();
}

void TDAZuNFeFRClass::CarregaLocalEntrega()
{
    if (FNFe)
        carregaLocal(cdsLocalEntrega, FNFe->Entrega);
    else
        cdsLocalEntrega.clear();
}

// Joins the additional texts in their printing order and gives them uniform line breaks.
void TDAZuNFeFRClass::CarregaInformacoesAdicionais()
{
    MemTable &t = cdsInformacoesAdicionais;
    t.clear();
    if (!FNFe)
        return;
    const TNFe &n = *FNFe;
    TDAZuDFeDANFeReport &o = *FDANFEClassOwner;
    QString obs;
    if (TDAZuNFeDANFEClass *dn = DonoNFe()) {
        const auto tp = n.Ide.tpEmis;
        // Virtual contingency must state when and why it began, so this notice goes ahead of the
        // other texts, in bold tags. The three values are given in a single arg() call, so a "%1"
        // typed in the justification is not taken for a placeholder.
        if (tp == TdznTipoEmissao::teSVCAN || tp == TdznTipoEmissao::teSVCRS)
            obs += QStringLiteral("<b>CONTINGÊNCIA %1 Entrada em contingência em: %2 com justificativa: %3.</b>")
                       .arg(tp == TdznTipoEmissao::teSVCAN ? QStringLiteral("SVC-AN") : QStringLiteral("SVC-RS"),
                            platform::FormatDateTimeBr(n.Ide.dhCont), n.Ide.xJust) +
                   QStringLiteral("\r\n");
        // The NF-e owner contributes more blocks than the others, such as referenced documents,
        // payments and contingency. The order of the calls is the order on the page.
        obs += dn->ManterDocreferenciados(n) + dn->ManterPagamentos(n) + dn->ManterSuframa(n) + dn->ManterInfAdFisco(n) +
               dn->ManterObsFisco(n) + dn->ManterProcreferenciado(n) + dn->ManterInfContr(n) + dn->ManterInfCompl(n) +
               dn->ManterContingencia(n);
    } else {
        obs = o.ManterInfAdFisco(n) + o.ManterObsFisco(n) + o.ManterProcreferenciado(n) + o.ManterInfContr(n) +
              o.ManterInfCompl(n);
    }
    if (!obs.trimmed().isEmpty()) {
        const QString quebra = o.CaractereQuebraDeLinha();
        if (!quebra.isEmpty())
            obs.replace(quebra, QStringLiteral("\r\n"));
        // One line break after each line, the last one included.
        QString texto = obs;
        // CRLF must be reduced before the lone CR. The other way round, each CRLF would turn into
        // two line feeds and every such line would be followed by a blank one.
        texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        QStringList linhas = texto.split(QLatin1Char('\n'));
        // Drops just the empty piece that a final break leaves behind, so the join below does not
        // double it. Blank lines inside the text are kept. With ";" as the marker, "A;B" ends up
        // as "A\r\nB\r\n".
        if (!linhas.isEmpty() && linhas.last().isEmpty())
            linhas.removeLast();
        obs = linhas.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    } else {
        obs.clear();
    }
    t.append();
    t.set("OBS", txt(obs));
    // Acts as a flag, not a count: 1 whenever there is any text, however many lines it has.
    t.set("LinhasOBS", obs.isEmpty() ? 0 : 1);
    t.set("MensagemSEFAZ", txt(n.procNFe.xMsg));
}

// Writes one row per payment and a last one for the change.
void TDAZuNFeFRClass::CarregaPagamento()
{
    MemTable &t = cdsPagamento;
    t.clear();
    if (!FNFe)
        return;
    auto *fr = dynamic_cast<TDAZuNFeDANFEFR *>(FDANFEClassOwner);
    // An owner of this class loads the payments only if they are to be shown in their own frame.
    // For other owners the cast gives null and the rows are loaded regardless.
    if (fr && fr->ExibeCampoDePagamento != TdznInformacoesDePagamento::eipQuadro)
        return;
    TDAZuNFeDANFCEClass *dc = DonoNFCe();
    const auto &pag = FNFe->pag;
    for (int i = 0; i < pag.Count(); ++i) {
        const auto &p = pag.Items(i);
        t.append();
        t.set("tPag", txt(dc ? dc->ManterDescricaoPagamentos(p) : nfe::FormaPagamentoToDescricao(p.tPag, p.xPag)));
        t.set("vPag", exato(p.vPag));
        t.set("CNPJ", txt(platform::FormatarCNPJouCPF(p.CNPJ)));
        t.set("tBand", txt(nfe::BandeiraCartaoToDescStr(p.tBand)));
        t.set("cAut", txt(p.cAut));
    }
    Currency troco = pag.vTroco;
    if (troco.isZero() && dc)
        troco = dc->vTroco;
    // The change is added as one more row, so the layout prints it with the payment band and needs
    // no field for it. Zero adds nothing.
    if (troco > Currency()) {
        t.append();
        t.set("tPag", txt(QStringLiteral("Troco R$")));
        t.set("vPag", exato(troco));
    }
}

// Loads the single event selected by the owner's index. The table is rebuilt on each call, so its
// columns exist even if no event is found. The long texts are Blob columns and receive UTF-8
// bytes.
void TDAZuNFeFRClass::CarregaDadosEventos()
{
    MemTable &t = cdsEventos;
    t = MemTable({{"DescricaoTipoEvento", T, 150}, {"Modelo", T, 2}, {"Serie", T, 3}, {"Numero", T, 9},
                  {"MesAno", T, 5}, {"Barras", T, 44}, {"ChaveAcesso", T, 60}, {"cOrgao", I}, {"tpAmb", T, 100},
                  {"dhEvento", FieldType::DateTime}, {"TipoEvento", T, 6}, {"DescEvento", T, 100},
                  {"nSeqEvento", I}, {"versaoEvento", T, 10}, {"cStat", I}, {"xMotivo", T, 100},
                  {"nProt", T, 20}, {"dhRegEvento", FieldType::DateTime}, {"xJust", FieldType::Blob},
                  {"xCondUso", FieldType::Blob}, {"xCorrecao", FieldType::Blob}});
    if (!FEvento)
        return;
    // The owner counts events from 1, with 0 meaning none chosen. That 0 becomes -1 here and
    // leaves the table empty, as does a number past the end.
    const int indice = FDANFEClassOwner->IndexImpressaoEventosIndividual - 1;
    if (indice < 0 || indice >= FEvento->Evento().Count())
        return;
    const auto &item = FEvento->Evento().Items(indice);
    const auto &ev = item.InfEvento;
    const auto &ret = item.RetInfEvento;
    const QString chave = ev.chNFe;
    t.append();
    t.set("DescricaoTipoEvento", txt(nfe::TInfEvento::DescricaoTipoEvento(ev.tpEvento)));
    // These parts are cut from the 44-digit access key, whose layout is state (2), year and month
    // (4), CNPJ (14), model (2), series (3) and number (9). The model therefore starts at offset
    // 20, the series at 22 and the number at 25.
    t.set("Modelo", txt(chave.mid(20, 2)));
    t.set("Serie", txt(chave.mid(22, 3)));
    t.set("Numero", txt(chave.mid(25, 9)));
    // Year and month are stored in that order from offset 2, so "2403" is printed as "03/24".
    t.set("MesAno", txt(chave.mid(4, 2) + QLatin1Char('/') + chave.mid(2, 2)));
    t.set("Barras", txt(chave));
    t.set("ChaveAcesso", txt(dfe::FormatarChaveAcesso(chave)));
    t.set("cOrgao", ev.cOrgao());
    t.set("tpAmb", txt(ambiente(ev.tpAmb)));
    t.set("dhEvento", ev.dhEvento);
    t.set("TipoEvento", txt(ev.TipoEvento()));
    t.set("DescEvento", txt(ev.DescEvento()));
    t.set("nSeqEvento", ev.nSeqEvento);
    t.set("versaoEvento", txt(ev.versaoEvento));
    t.set("cStat", ret.cStat);
    t.set("xMotivo", txt(ret.xMotivo));
    t.set("nProt", txt(ret.nProt));
    t.set("dhRegEvento", ret.dhRegEvento);
    // A correction letter has the conditions of use and the correction itself in place of a
    // justification, so the two branches fill different columns.
    if (ev.tpEvento == dfe::TdznTpEvento::teCCe) {
        const QString quebra = FDANFEClassOwner->CaractereQuebraDeLinha();
        QString cond = ev.detEvento.xCondUso();
        // Starts the numbered list of conditions on a new line, splitting the fixed text after
        // "com:".
        cond.replace(QStringLiteral("com: I"), QStringLiteral("com:\r I"));
        // Here the marker is kept and a break follows it, because it is also punctuation in the
        // conditions text. In the correction below it is only a break marker and is replaced.
        if (!quebra.isEmpty())
            cond.replace(quebra, quebra + QLatin1Char('\r'));
        QString correcao = ev.detEvento.xCorrecao;
        if (!quebra.isEmpty())
            correcao.replace(quebra, QStringLiteral("\r"));
        t.set("xCondUso", cond.toUtf8());
        t.set("xCorrecao", correcao.toUtf8());
    } else {
        // A failed-delivery event keeps its reason in another field than the remaining event types
        // do.
        const QString just =
            ev.tpEvento == dfe::TdznTpEvento::teInsucessoEntregaNFe ? ev.detEvento.xJustMotivo : ev.detEvento.xJust;
        t.set("xJust", just.toUtf8());
    }
}

// Loads the result of voiding a range of numbers. The settings row is loaded along with it, as
// this report does not go through CarregaDadosNFe(), and the table is rebuilt so its columns exist
// even without a result.
void TDAZuNFeFRClass::CarregaDadosInutilizacao()
{
    CarregaParametros();
    MemTable &t = cdsInutilizacao;
    t = MemTable({{"ID", T, 44}, {"CNPJ", T, 20}, {"nProt", T, 20}, {"Modelo", I}, {"Serie", I}, {"Ano", I},
                  {"nNFIni", I}, {"nNFFin", I}, {"xJust", T, 50}, {"versao", T, 20}, {"TpAmb", T, 32},
                  {"verAplic", T, 20}, {"cStat", I}, {"xMotivo", T, 50}, {"cUF", T, 2},
                  {"dhRecbto", FieldType::DateTime}});
    if (!FInutilizacao)
        return;
    const nfe::TRetInutNFe &r = *FInutilizacao;
    t.append();
    t.set("ID", txt(digitos(r.Id)));
    t.set("CNPJ", txt(platform::FormatarCNPJouCPF(r.CNPJ)));
    t.set("nProt", txt(r.nProt));
    t.set("Modelo", r.Modelo);
    t.set("Serie", r.Serie);
    t.set("Ano", r.ano);
    t.set("nNFIni", r.nNFIni);
    t.set("nNFFin", r.nNFFin);
    t.set("xJust", txt(r.xJust));
    t.set("versao", txt(r.versao));
    t.set("TpAmb", txt(ambiente(r.tpAmb)));
    t.set("verAplic", txt(r.verAplic));
    t.set("cStat", r.cStat);
    t.set("xMotivo", txt(r.xMotivo));
    t.set("cUF", txt(dfe::CUFtoUF(r.cUF)));
    t.set("dhRecbto", r.dhRecbto);
}

// ---------------------------------------------------------------- layouts and preparation

QString TDAZuNFeFRClass::NomeLayout(const QString &configuracao)
{
    // Reduces a configured file path to a bare layout name: "rel\Retrato.FR3" gives "Retrato".
    // Backslashes are unified first so either separator works, and a name without one is kept
    // whole, since lastIndexOf() returns -1 and the cut then starts at 0.
    QString nome = configuracao.trimmed();
    nome.replace(QLatin1Char('\\'), QLatin1Char('/'));
    nome = nome.mid(nome.lastIndexOf(QLatin1Char('/')) + 1);
    if (nome.endsWith(QStringLiteral(".fr3"), Qt::CaseInsensitive))
        nome.chop(4);
    return nome;
}

// Builds the layout for the given kind of report from the configured name. The layouts come from
// code, through CriarLayoutDANFE(); the configured path only selects one by name, and the file
// itself is not opened here.
void TDAZuNFeFRClass::CarregarLayout(Tipo tipo)
{
    const QString &configuracao =
        tipo == Tipo::DANFE ? FastFile : (tipo == Tipo::Evento ? FastFileEvento : FastFileInutilizacao);
    const QString qual = tipo == Tipo::DANFE    ? QStringLiteral("do DANFE")
                         : tipo == Tipo::Evento ? QStringLiteral("do EVENTO")
                                                : QStringLiteral("de INUTILIZAÇÃO");
    if (configuracao.trimmed().isEmpty())
        throw EDAZuNFeDANFEFR(QStringLiteral("Caminho do arquivo de impressão %1 não assinalado.").arg(qual));
    std::unique_ptr<reports::Report> layout = CriarLayoutDANFE(NomeLayout(configuracao), *this);
    if (!layout)
        throw EDAZuNFeDANFEFR(QStringLiteral("Caminho do arquivo de impressão %1 \"%2\" inválido.").arg(qual, configuracao));
    // The members change only after the layout has been created, so a wrong name leaves the
    // previous layout in place.
    m_layout = std::move(layout);
    m_tipo = tipo;
    // Variables such as "PossuiNFe" belong to one report and must not leak into the next. They
    // therefore have to be set after this call, never before.
    m_variaveis.clear();
}

void TDAZuNFeFRClass::AplicarConfiguracoes(bool danfe)
{
    // Copies, dialog, progress, captions, zoom, printer and document name are read at output time;
    // print mode, sheet and thread mode have no counterpart on the report layer.
    (void)danfe;
    // Writes to m_layout, so CarregarLayout() must have succeeded first. An empty document name
    // keeps the layout's own title.
    if (!FDANFEClassOwner->NomeDocumento().isEmpty())
        m_layout->title = FDANFEClassOwner->NomeDocumento();
}

// Renders the current tables with the loaded layout and adds the pages to m_preparado. With limpar
// false the pages already there are kept, which is how several documents or events end up in one
// output.
void TDAZuNFeFRClass::Preparar(bool limpar)
{
    if (limpar)
        m_preparado.clear();
    reports::Report &r = *m_layout;
    // Visibility and QR code are settled before the first pass, because hidden bands change how
    // many sheets the document takes.
    frxReportBeforePrint(r);
    for (auto it = m_variaveis.cbegin(); it != m_variaveis.cend(); ++it)
        r.variables.insert(it.key(), it.value());
    // The fixed bands start as on a first sheet (the foot's height is measured before any sheet),
    // then a first pass counts the sheets of this document for "FOLHA n/N".
    auto inicio = [&r](int total) {
        r.variables.insert(QStringLiteral("TotalFolhas"), total);
        // The handlers of the two bands run as if on sheet 1, and then the counter goes back to 0
        // so that the pass itself starts counting from the beginning.
        r.variables.insert(QStringLiteral("Folha"), 1);
        for (reports::Band *b : {&r.columnHeader(), &r.pageFooter()})
            if (b->beforeBandPrint)
                b->beforeBandPrint(*b);
        r.variables.insert(QStringLiteral("Folha"), 0);
    };
    // The total is not known yet, so the first pass runs with 0 and serves only to count. A
    // document found to need 3 sheets is then rendered again with 3 as its total.
    inicio(0);
    const int folhas = r.prepare(false).pageCount();
    inicio(folhas);
    reports::PreparedReport &p = r.prepare(false);
    // Margins, scale and title come from the first document. Those added later share them, as the
    // prepared report has a single set for all its pages.
    if (m_preparado.pages.empty()) {
        m_preparado.marginsMM = p.marginsMM;
        m_preparado.scale = p.scale;
        m_preparado.title = p.title;
    }
    // The pages are moved, not copied, out of the layout's own result, which is then cleared so
    // that it keeps no emptied pages for the next document.
    for (auto &pg : p.pages)
        m_preparado.pages.push_back(std::move(pg));
    p.clear();
}

// Prepares one given document, or, with null, those in the component's list. Returns whether any
// page came out. It throws if the layout is not configured or is unknown, or if a component is
// needed and missing.
bool TDAZuNFeFRClass::PrepareReport(TNFe *ANFe)
{
    SetDataSetsToFrxReport();
    CarregarLayout(Tipo::DANFE);
    AplicarConfiguracoes(true);
    if (ANFe) {
        FNFe = ANFe;
        CarregaDadosNFe();
        Preparar(true);
    } else {
        if (!Componente())
            throw EDAZuNFeDANFEFR(QStringLiteral("Propriedade DAZuNFe não assinalada."));
        nfe::TNotasFiscais *notas = Notas();
        const int total = notas ? notas->Count() : 0;
        // The index counts from 1, and anything below 1 means the whole list. All the documents go
        // through the same layout and become one report, with only the first clearing the earlier
        // pages.
        if (FDANFEClassOwner->IndexImpressaoIndividual < 1) {
            // Needed apart from the clearing in Preparar(): with an empty list the loop does not
            // run, and the pages of an earlier report would be returned as this one's.
            m_preparado.clear();
            for (int i = 0; i < total; ++i) {
                FNFe = &notas->Items(i).NFe();
                CarregaDadosNFe();
                Preparar(i == 0);
            }
        } else {
            const int i = FDANFEClassOwner->IndexImpressaoIndividual - 1;
            m_preparado.clear();
            // An index past the end prepares nothing; as the pages were cleared above, the method
            // returns false.
            if (i < total) {
                FNFe = &notas->Items(i).NFe();
                CarregaDadosNFe();
                Preparar(true);
            }
        }
    }
    if (FNFe)
        AjustaMargensReports();
    return m_preparado.pageCount() > 0;
}

// Prepares the selected event, together with the document it refers to when that is given or found
// in the list. As side effects it may change the owner's document index, and it resets the event
// index to 0.
bool TDAZuNFeFRClass::PrepareReportEvento(TNFe *ANFe)
{
    SetDataSetsToFrxReport();
    TDAZuDFeDANFeReport &o = *FDANFEClassOwner;
    // With no event chosen the first is printed, since the loader would read 0 as no event at all.
    if (o.IndexImpressaoEventosIndividual == 0)
        o.IndexImpressaoEventosIndividual = 1;
    // An index of -2 is how ImprimirEVENTO() asks for its events in one report: the first clears
    // the pages and the following ones append. It must be read here, because the document search
    // below may overwrite it.
    const bool limpar = !(o.IndexImpressaoIndividual == -2 && o.IndexImpressaoEventosIndividual > 1);
    CarregarLayout(Tipo::Evento);
    AplicarConfiguracoes(false);
    nfe::TDAZuNFe *c = Componente();
    if (!c)
        throw EDAZuNFeDANFEFR(QStringLiteral("Propriedade DAZuNFe não assinalada."));
    FEvento = &c->EventoNFe();
    if (!FEvento)
        throw EDAZuNFeDANFEFR(QStringLiteral("Evento não foi assinalado."));
    CarregaDadosEventos();
    FNFe = ANFe;
    if (!FNFe) {
        const int indice = o.IndexImpressaoEventosIndividual - 1;
        nfe::TNotasFiscais *notas = Notas();
        if (notas && indice >= 0 && indice < FEvento->Evento().Count()) {
            // The event id is "ID", the event type (6 digits), the access key (44) and a sequence
            // number. After the letters are dropped, the key is the 44 digits from offset 6.
            const QString chave = digitos(FEvento->Evento().Items(indice).InfEvento.id).mid(6, 44);
            for (int i = 0; i < notas->Count(); ++i) {
                if (digitos(notas->Items(i).NFe().infNFe.ID).compare(chave, Qt::CaseInsensitive) == 0) {
                    FNFe = &notas->Items(i).NFe();
                    // Leaves the owner pointing at the document found, counted from 1. This
                    // replaces the -2 mark, which is why the print loop sets it again for each
                    // event.
                    o.IndexImpressaoIndividual = i + 1;
                    break;
                }
            }
        }
    }
    if (FNFe) {
        // Tells the layout that document data is available. The inner quotes are part of the
        // value. CarregarLayout() clears the variables, so this has to come after it.
        m_variaveis.insert(QStringLiteral("PossuiNFe"), QStringLiteral("'S'"));
        CarregaDadosNFe();
    }
    Preparar(limpar);
    AjustaMargensReports();
    // Clears the selection so the next call starts from the default event. A caller that still
    // needs the index afterwards has to set it again.
    o.IndexImpressaoEventosIndividual = 0;
    return m_preparado.pageCount() > 0;
}

// Prepares the report of a voided number range from the answer held by the component.
// FInutilizacao points into that component, so the data must stay alive as long as it is used.
bool TDAZuNFeFRClass::PrepareReportInutilizacao()
{
    SetDataSetsToFrxReport();
    CarregarLayout(Tipo::Inutilizacao);
    AplicarConfiguracoes(false);
    nfe::TDAZuNFe *c = Componente();
    if (!c)
        throw EDAZuNFeDANFEFR(QStringLiteral("Propriedade DAZuNFe não assinalada."));
    nfe::TinutNFe *inut = &c->InutNFe();
    if (!inut)
        throw EDAZuNFeDANFEFR(QStringLiteral("INUTILIZAÇÃO não foi assinalada."));
    FInutilizacao = &inut->RetInutNFe;
    CarregaDadosInutilizacao();
    Preparar(true);
    AjustaMargensReports();
    return m_preparado.pageCount() > 0;
}

// Replaces the margins of the prepared report, in millimetres, by the owner's where these are
// above zero; a zero keeps the layout's margin on that side. It works on m_preparado, so it must
// follow Preparar(), which copies the layout's margins there.
void TDAZuNFeFRClass::AjustaMargensReports()
{
    const TDAZuDFeDANFeReport &o = *FDANFEClassOwner;
    QMarginsF m = m_preparado.marginsMM;
    if (o.MargemSuperior > 0)
        m.setTop(o.MargemSuperior);
    if (o.MargemInferior > 0)
        m.setBottom(o.MargemInferior);
    if (o.MargemEsquerda > 0)
        m.setLeft(o.MargemEsquerda);
    if (o.MargemDireita > 0)
        m.setRight(o.MargemDireita);
    m_preparado.marginsMM = m;
}

QString TDAZuNFeFRClass::TextoQRCode() const
{
    // The text stored in the document is preferred, so the printed code matches the XML. Otherwise
    // it is computed from the key, recipient, issue date, totals and signature digest. Without a
    // component the result is empty.
    if (!FNFe)
        return QString();
    const TNFe &n = *FNFe;
    const QString armazenado = n.infNFeSupl.qrCode.trimmed();
    if (!armazenado.isEmpty() || !Componente())
        return armazenado;
    // Same precedence as in the recipient row, but with the number unformatted.
    const QString dest = !n.Dest.idEstrangeiro.isEmpty() ? n.Dest.idEstrangeiro : n.Dest.CNPJCPF;
    return nfe::GetURLQRCode(*Componente(), n.Ide.cUF, n.Ide.tpAmb, digitos(n.infNFe.ID), dest, n.Ide.dEmi,
                             n.Total.ICMSTot.vNF, n.Total.ICMSTot.vICMS, n.signature.DigestValue, n.infNFe.Versao);
}

// Adapts the layout to the document before rendering: shows or hides parts and fills in the QR
// code. It reads the parameter and tax tables, so the loaders must have run. With no document the
// layout stays as built.
void TDAZuNFeFRClass::frxReportBeforePrint(reports::Report &r)
{
    if (!FNFe)
        return;
    const TNFe &n = *FNFe;
    const bool temImagem =
        cdsParametros.rowCount() > 0 && !cdsParametros.value(0, "Imagem").toString().isEmpty();
    // Looks for a control first and then for a band of that name, and does nothing if neither
    // exists. A layout may thus leave out any of the named parts.
    auto visivel = [&](const char *nome, bool v) {
        if (reports::Control *c = r.find(QString::fromLatin1(nome)))
            c->visible = v;
        else if (reports::Band *b = r.findBand(QString::fromLatin1(nome)))
            b->visible = v;
    };
    auto existe = [&](const char *nome) {
        return r.find(QString::fromLatin1(nome)) || r.findBand(QString::fromLatin1(nome));
    };
    auto visibilidade = [&](const char *nome) {
        if (reports::Control *c = r.find(QString::fromLatin1(nome)))
            return c->visible;
        if (reports::Band *b = r.findBand(QString::fromLatin1(nome)))
            return b->visible;
        return false;
    };
    // In the simplified NF-e the header band exists for the logo, so without an image the band is
    // hidden and gives its space back.
    if (n.Ide.modelo == 55 && n.Ide.tpImp == dfe::TdznTipoImpressao::tiSimplificado) {
        if (existe("PageHeader1")) {
            visivel("PageHeader1", temImagem);
            if (existe("ImgLogo"))
                visivel("ImgLogo", visibilidade("PageHeader1"));
        }
    } else if (n.Ide.modelo == 65) {
        if (existe("ReportTitle1")) {
            visivel("ReportTitle1", temImagem);
            if (existe("ImgLogo"))
                visivel("ImgLogo", visibilidade("ReportTitle1"));
        }
        // Worked out once, as every QR picture of the layout shows the same text.
        const QString qr = TextoQRCode();
        // Pictures named "ImgQrCode", "ImgQrCode1", ... get the QR code of the text.
        for (int i = 0; i <= 20; ++i) {
            const QString nome = i == 0 ? QStringLiteral("ImgQrCode") : QStringLiteral("ImgQrCode%1").arg(i);
            // A name that is not in the layout gives null, and so does an object of another type;
            // both are skipped, so gaps in the numbering do no harm.
            if (auto *img = dynamic_cast<reports::Image *>(r.find(nome)))
                img->image = ImagemQRCodeDANFE(qr);
        }
        visivel("Memo25", cdsParametros.rowCount() > 0 &&
                              !cdsParametros.value(0, "Contingencia_Valor").toString().isEmpty());
        // An unset or unreadable amount counts as 0 and hides the tax line, which otherwise would
        // announce taxes of zero.
        visivel("ValorTributos", cdsCalculoImposto.rowCount() > 0 &&
                                     reports::toRaw4(cdsCalculoImposto.value(0, "VTotTrib")).value_or(0) > 0);
        const bool contingencia = n.Ide.tpEmis != TdznTipoEmissao::teNormal;
        // These bands depend on the issue type alone, so they still show after a contingency
        // receipt has been authorized, unlike the pending notice in MensagemFiscal.
        visivel("ChildContingenciaCabecalho", contingencia);
        visivel("ChildContingenciaIdentificacao", contingencia);
    }
}

// ---------------------------------------------------------------- output

void TDAZuNFeFRClass::Mostrar()
{
    // Sends the pages already in m_preparado to the preview or straight to the printer, so a
    // prepare method must have run first. The same print job goes along with the preview, so
    // printing from there uses the same printer and copies.
    const TDAZuDFeDANFeReport &o = *FDANFEClassOwner;
    reports::PrintJob job;
    job.printerName = o.Impressora;
    job.semImpressora = o.MensagemSemImpressora;
    // Zero or negative copies are raised to 1, so a setting left at zero still prints.
    job.copies = o.NumCopias() < 1 ? 1 : o.NumCopias();
    job.showDialog = o.MostraSetup;
    job.title = o.NomeDocumento();
    if (o.MostraPreview) {
        reports::PreviewOptions opcoes;
        opcoes.title = m_preparado.title;
        opcoes.job = job;
        // The preview knows just two zooms here: the mode for many pages falls back to the whole
        // page, and the default mode to page width.
        switch (ZoomModePadrao) {
        case TfrxZoomMode::zmWholePage:
        case TfrxZoomMode::zmManyPages:
            opcoes.zoom = reports::PreviewOptions::WholePage;
            break;
        case TfrxZoomMode::zmPageWidth:
        case TfrxZoomMode::zmDefault:
            opcoes.zoom = reports::PreviewOptions::PageWidth;
            break;
        }
        reports::showPreview(m_preparado, opcoes);
    } else {
        reports::printTarget().print(m_preparado, job);
    }
}

// The index is set to -1 so that a call with null prints the whole list rather than a document
// left selected by an earlier call.
void TDAZuNFeFRClass::ImprimirDANFE(TNFe *ANFe)
{
    FDANFEClassOwner->IndexImpressaoIndividual = -1;
    if (PrepareReport(ANFe))
        Mostrar();
}

// Unlike ImprimirDANFE(), it leaves the owner's index alone, so with null the caller's selection
// of one document still applies.
void TDAZuNFeFRClass::ImprimirDANFEResumido(TNFe *ANFe)
{
    if (PrepareReport(ANFe))
        Mostrar();
}

// Writes m_preparado to the stream if there is one, and otherwise to the file, creating its folder
// when needed. With a stream the file name is not used.
void TDAZuNFeFRClass::ExportarPdf(const QString &arquivo, QIODevice *stream, const QString &titulo)
{
    reports::PdfInfo info;
    const QString sistema = FDANFEClassOwner->Sistema;
    info.author = info.creator = info.producer = sistema;
    info.title = info.subject = info.keywords = titulo;
    if (stream) {
        // A run over several documents or events writes the stream again each time: it keeps one
        // whole PDF (the last), never several run together.
        if (auto *buffer = qobject_cast<QBuffer *>(stream)) {
            // Emptying the array does not move the buffer's position. Without the seek the new PDF
            // would be written at the old offset, after a gap.
            buffer->buffer().clear();
            buffer->seek(0);
        }
        reports::exportPdf(m_preparado, stream, info);
    } else {
        const QString pasta = QFileInfo(arquivo).absolutePath();
        QDir().mkpath(pasta);
        reports::exportPdf(m_preparado, arquivo, info);
    }
}

// Writes one PDF per entry of the document list. With files each has its own name; with a stream
// each overwrites the one before. An empty list writes nothing, even if a document is given.
void TDAZuNFeFRClass::ImprimirDANFEPDF(TNFe *ANFe, QIODevice *AStream)
{
    nfe::TNotasFiscais *notas = Notas();
    const int total = notas ? notas->Count() : 0;
    if (total == 0)
        return;
    for (int n = 1; n <= total; ++n) {
        FDANFEClassOwner->IndexImpressaoIndividual = n;
        TNFe *doc = ANFe ? ANFe : &notas->Items(n - 1).NFe();
        if (PrepareReport(doc)) {
            // m_arquivoPdf keeps the path of the last PDF and is cleared when a document yields no
            // pages. The name offered by default is the access key followed by "-nfe.pdf".
            m_arquivoPdf = platform::DefinirNomeArquivo(FDANFEClassOwner->PathPDF(),
                                                        digitos(doc->infNFe.ID) + QStringLiteral("-nfe.pdf"),
                                                        FDANFEClassOwner->NomeDocumento(), QStringLiteral("pdf"));
            ExportarPdf(m_arquivoPdf, AStream, QStringLiteral("Nota Fiscal Eletrônica"));
        } else {
            m_arquivoPdf.clear();
        }
    }
}

// Gathers the component's events in one report and shows it once at the end, so the user gets a
// single preview or print job. The document argument is not used; each event looks for its own in
// the list.
void TDAZuNFeFRClass::ImprimirEVENTO(TNFe *)
{
    nfe::TDAZuNFe *c = Componente();
    const int total = c ? c->EventoNFe().Evento().Count() : 0;
    bool preparado = false;
    for (int n = 1; n <= total; ++n) {
        // Set again on each turn, because PrepareReportEvento() replaces it when it finds the
        // event's document, and without the mark the next event would clear the pages gathered so
        // far.
        FDANFEClassOwner->IndexImpressaoIndividual = -2;
        FDANFEClassOwner->IndexImpressaoEventosIndividual = n;
        preparado = PrepareReportEvento(nullptr);
    }
    if (preparado)
        Mostrar();
}

// Writes one PDF per event. The index is -1 instead of -2 here, so each event starts with cleared
// pages and no file contains the events before it.
void TDAZuNFeFRClass::ImprimirEVENTOPDF(TNFe *ANFe, QIODevice *AStream)
{
    nfe::TDAZuNFe *c = Componente();
    const int total = c ? c->EventoNFe().Evento().Count() : 0;
    for (int n = 1; n <= total; ++n) {
        FDANFEClassOwner->IndexImpressaoIndividual = -1;
        FDANFEClassOwner->IndexImpressaoEventosIndividual = n;
        if (PrepareReportEvento(ANFe)) {
            // PrepareReportEvento() has just reset this to 0, so it is put back while the file
            // name is worked out and the PDF written.
            FDANFEClassOwner->IndexImpressaoEventosIndividual = n;
            const QString id = digitos(c->EventoNFe().Evento().Items(n - 1).InfEvento.id);
            m_arquivoPdf = platform::DefinirNomeArquivo(FDANFEClassOwner->PathPDF(),
                                                        id + QStringLiteral("-procEventoNFe.pdf"),
                                                        FDANFEClassOwner->NomeDocumento(), QStringLiteral("pdf"));
            ExportarPdf(m_arquivoPdf, AStream, QStringLiteral("Eventos Nota Fiscal Eletrônica"));
        } else {
            m_arquivoPdf.clear();
        }
    }
}

void TDAZuNFeFRClass::ImprimirINUTILIZACAO(TNFe *)
{
    if (PrepareReportInutilizacao())
        Mostrar();
}

void TDAZuNFeFRClass::ImprimirINUTILIZACAOPDF(TNFe *, QIODevice *AStream)
{
    if (PrepareReportInutilizacao()) {
        // A configured document name is used as given. Without one the name is made from the
        // digits of the result's Id and a fixed suffix.
        const QString nome = FDANFEClassOwner->NomeDocumento().trimmed();
        m_arquivoPdf = platform::PathWithDelim(FDANFEClassOwner->PathPDF()) +
                       (nome.isEmpty() ? digitos(FInutilizacao->Id) + QStringLiteral("-procInutNFe.pdf") : nome);
        ExportarPdf(m_arquivoPdf, AStream, QStringLiteral("Inutilização de Numeração"));
    } else {
        m_arquivoPdf.clear();
    }
}

// Gives access to the pages without printing them. With no layout configured it returns null,
// where PrepareReport() would throw; an unknown layout name still throws. The result belongs to
// this object and is overwritten by the next report prepared, so callers must not delete it.
reports::PreparedReport *TDAZuNFeFRClass::GetPreparedReport()
{
    if (FastFile.trimmed().isEmpty() || !PrepareReport(nullptr))
        return nullptr;
    return &m_preparado;
}

// Same contract as GetPreparedReport(), for the event selected in the owner, or the first if none
// is. The selection is reset by the call, so a second call without setting it again returns the
// first event.
reports::PreparedReport *TDAZuNFeFRClass::GetPreparedReportEvento()
{
    if (FastFileEvento.trimmed().isEmpty() || !PrepareReportEvento(nullptr))
        return nullptr;
    return &m_preparado;
}

// Same contract again, for the voiding report. It shares m_preparado with the other two getters,
// so a pointer obtained from either of them now shows these pages.
reports::PreparedReport *TDAZuNFeFRClass::GetPreparedReportInutilizacao()
{
    if (FastFileInutilizacao.trimmed().isEmpty() || !PrepareReportInutilizacao())
        return nullptr;
    return &m_preparado;
}

} // namespace fiscal_print
