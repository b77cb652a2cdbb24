/*
 * Turns a sale or a cancellation into a JSON request, hands it to TNotaFiscal and reads the answer
 * into a RetornoCFe. The add operations only store values; transmitir builds the request from
 * them, sends it and, on the accepting code, loads the returned XML into the SAT component. The
 * extract, the total and the cancelled key are then read from that component, so they depend on a
 * successful transmission or session query before them. PrepararImpressao attaches one of two
 * extract printers by pointer, and that pointer has to be taken out before the printers are
 * destroyed. Reprinting and the PDF use the same component with a stored file instead of a reply.
 */
#include "fiscal/uComunicadorServerSAT.h"

#include "core/Projeto.h"
#include "fiscal/AutorizarNFCe.h"
#include "fiscal/TNotaFiscal.h"
#include "fiscal_print/DAZuSATExtratoFortesFr.h"
#include "fiscal_print/TDAZuSATExtratoESCPOS.h"
#include "sat/DAZuSAT.h"
#include "settings_print/ChavesConfiguracao.h"
#include "settings_print/LayoutImpressoraPOS.h"

#include <QFile>
#include <QJsonArray>

#include <stdexcept>

namespace fiscal {

namespace ch = settings_print::chaves;

namespace {

const QString kMsgApp = QStringLiteral("Consulte o QR Code pelo aplicativo  \"De olho na nota\" disponível na AppStore (Apple) e "
                                       "PlayStore (Android)");

// Both sides become double before the division; dividing the integers would drop the decimals.
// With a Scale of 10000, a raw value of 125000 is written as 12.5.
double jsonNum(Currency v) { return double(v.raw()) / double(Currency::Scale); }

// Members written only when above zero.
void sePositivo(QJsonObject &o, const char *nome, Currency v)
{
    if (v > Currency())
        o.insert(QLatin1String(nome), jsonNum(v));
}

// An empty text leaves the member out of the request instead of sending an empty string. Members
// that have to be present even when empty are inserted directly in gerarJson.
void seTexto(QJsonObject &o, const char *nome, const QString &v)
{
    if (!v.isEmpty())
        o.insert(QLatin1String(nome), v);
}

// Reads a member as text whether the reply holds it as a string or as a number. A missing member,
// null, boolean, array or object gives an empty string.
QString texto(const QJsonObject &o, const char *nome)
{
    const QJsonValue v = o.value(QLatin1String(nome));
    if (v.isString())
        return v.toString();
    // Going through qint64 keeps every digit: formatted as a double with Qt's default precision,
    // 123456789 would come out as 1.23457e+08. A fraction is cut, so 59.9 gives 59.
    if (v.isDouble())
        return QString::number(qint64(v.toDouble()));
    return {};
}

// Accepts a JSON number only: a code sent as the text "6000" reads as 0, the same as a missing
// member, and so never matches an accepting code.
int inteiro(const QJsonObject &o, const char *nome)
{
    const QJsonValue v = o.value(QLatin1String(nome));
    return v.isDouble() ? int(v.toDouble()) : 0;
}

// The parts every reply shares.
void lerRetorno(const QJsonObject &r, RetornoCFe &out)
{
    // Fills only what comes straight from the reply. numCFe and DataHoraEmissao are not touched,
    // so callers reset the whole RetornoCFe first or values of an earlier call would remain.
    out.numeroSessao = inteiro(r, "numeroSessao");
    out.codigoRetorno = inteiro(r, "codigoDeRetorno");
    out.Mensagem = texto(r, "mensagem");
    out.Chave = texto(r, "Chave");
    out.serieSAT = texto(r, "serieSAT");
    out.tipo_fiscal = texto(r, "tipo_fiscal");
    out.XML = texto(r, "XML");
    out.erroGravacao = texto(r, "ErroGravacao");
    out.erroXMLAut = texto(r, "ErroXML_Aut");
    out.semResposta = r.value(QStringLiteral("SemResposta")).toBool();
}

// The lambda writes r by reference and r is returned on the next line, so this relies on
// executaForaDaJanela coming back only when the work has finished.
QJsonObject transmitirNoMotor(Enum_Operacao op, const QJsonObject &pedido, int sessao)
{
    QJsonObject r;
    executaForaDaJanela([&] { r = TNotaFiscal::Transmitir(op, pedido, sessao); });
    return r;
}

} // namespace

namespace {

// The band report's receipt page: width, margins, QR code and the app message.
void ajustaExtratoBobina(fiscal_print::TDAZuSATExtratoFortes &e)
{
    // Printer, preview and set-up are not decided here: PrepararImpressao takes them from the
    // settings, while ExtratoCFeEmPDF writes to a file and turns the preview off.
    e.LarguraBobina = 280;
    e.MargemSuperior = 2;
    e.MargemInferior = 20;
    e.MargemEsquerda = 0;
    e.MargemDireita = 2;
    e.ImprimeLogoLateral = false;
    e.ImprimeQRCode = true;
    e.MsgAppQRCode = kMsgApp;
    e.Site = core::RecProj().sSiteDevSistema;
}

} // namespace

// Holds both printers although one at a time is attached. The SAT component receives the address
// of one of them, so this object has to live as long as the attachment does.
class ExtratosSAT {
public:
    fiscal_print::TDAZuSATExtratoESCPOS pos;
    fiscal_print::TDAZuSATExtratoFortes fortes;
};

// Picks the printer from CXMODOIMPCAIXA: 1 is the ESC/POS route, any other value, including the
// default 0, the band report. It can be called again on the same pair of objects; the last
// SetExtrato decides which printer is used.
void PrepararImpressao(sat::TDAZuSAT &componente, ExtratosSAT &extratos, bool cancelamento)
{
    const QString site = core::RecProj().sSiteDevSistema;
    if (ch::CXMODOIMPCAIXA.ler(0) == 1) {
        // Each hook of ambienteSAT replaces its default when it is set: the driver and the routine
        // that configures it are chosen independently of each other.
        const AmbienteSAT &a = ambienteSAT();
        platform::TDAZuPosPrinter *driver = a.impressoraCaixa ? a.impressoraCaixa() : &settings_print::impressorasPOS().DAZuPosPrinter1;
        const bool ok = a.configuraImpressora ? a.configuraImpressora(QStringLiteral("CAIXA"))
                                              : settings_print::ConfiguraImpressoraPOS(QStringLiteral("CAIXA"));
        // Raised before SetExtrato, so a printer that could not be set up is never attached by
        // this call.
        if (!ok || !driver)
            throw std::runtime_error(
                (cancelamento ? QStringLiteral("Não foi possível iniciar a impressora! Verifique as configurações, se a impressora está "
                                               "ligada e devidaemente conectada.")
                              : QStringLiteral("Não foi possível iniciar a impressora! Verifique as configurações, se a impressora está "
                                               "ligada e devidamente conectada."))
                    .toStdString());
        fiscal_print::TDAZuSATExtratoESCPOS &e = extratos.pos;
        e.SetPosPrinter(driver);
        e.MostraPreview = false;
        e.MostraSetup = false;
        e.ImprimeLogoLateral = false;
        e.ImprimeQRCode = true;
        e.ImprimeEmUmaLinha = true;
        e.MsgAppQRCode = kMsgApp;
        e.Site = site;
        componente.SetExtrato(&e);
    } else {
        fiscal_print::TDAZuSATExtratoFortes &e = extratos.fortes;
        ajustaExtratoBobina(e);
        e.Impressora = ch::CAMIMPCAIXA.ler();
        // A missing printer is not an error at this point: the report is given the text for that
        // case, and this branch does not test the printer name.
        e.MensagemSemImpressora = settings_print::MensagemImpressoraNaoConfigurada(QStringLiteral("CAIXA"));
        // A cancellation is never previewed. For a sale the setting decides, off by default, and
        // the printer set-up follows the same value.
        const bool preview = !cancelamento && ch::PREVIEWSATFORTES.ler(false);
        e.MostraPreview = preview;
        e.MostraSetup = preview;
        componente.SetExtrato(&e);
    }
}

void ReimprimirExtratoCFe(const QString &arquivoCFe)
{
    sat::TDAZuSAT componente;
    ExtratosSAT extratos;
    PrepararImpressao(componente, extratos, false);
    // Has to come after PrepararImpressao, which would overwrite both flags with the setting. On
    // the ESC/POS route the band report is not attached, so they change nothing there.
    extratos.fortes.MostraPreview = true;
    extratos.fortes.MostraSetup = true;
    componente.CFe().LoadFromFile(arquivoCFe);
    // Locals are destroyed in reverse order, extratos before componente, so the printer is
    // detached once printing ends, whether it succeeded or threw.
    try {
        componente.ImprimirExtrato();
    } catch (...) {
        componente.SetExtrato(nullptr);
        throw;
    }
    componente.SetExtrato(nullptr);
}

void ExtratoCFeEmPDF(const QString &arquivoCFe, const QString &pdf)
{
    sat::TDAZuSAT componente;
    fiscal_print::TDAZuSATExtratoFortes extrato;
    ajustaExtratoBobina(extrato);
    extrato.MostraPreview = false;
    componente.SetExtrato(&extrato);
    componente.CFe().LoadFromFile(arquivoCFe);
    // On success nothing closes the file explicitly: QFile's destructor does it when the function
    // returns, so the caller finds a complete PDF.
    QFile saida(pdf);
    try {
        if (!saida.open(QIODevice::WriteOnly))
            throw std::runtime_error(QStringLiteral("Não foi possível gravar %1: %2").arg(pdf, saida.errorString()).toStdString());
        extrato.ImprimirExtrato(&saida, &componente.CFe());
    } catch (...) {
        componente.SetExtrato(nullptr);
        saida.close();
        // Keeps a half-written PDF from being taken for a good one. This also runs when the file
        // could not be opened, so an older file under that name may go too. The file is closed
        // first because some platforms refuse to delete an open one.
        QFile::remove(pdf);
        throw;
    }
    componente.SetExtrato(nullptr);
}

// ---- AutorizarCFe -----------------------------------------------------------------------------------

AutorizarCFe::AutorizarCFe() : FDazuSAT(std::make_unique<sat::TDAZuSAT>()), m_extratos(std::make_unique<ExtratosSAT>())
{
    // Done at construction so that a printer problem stops the sale before transmitir can have
    // sent anything to the device.
    PrepararImpressao(*FDazuSAT, *m_extratos, false);
}

AutorizarCFe::~AutorizarCFe()
{
    // m_extratos is declared after FDazuSAT and is therefore destroyed first; without this the
    // component would be left pointing at a destroyed printer.
    FDazuSAT->SetExtrato(nullptr);
}

// Like the other add operations it stores without validating and returns true. Repeating one
// replaces its values, except addProduto and addFormasPagto, which append. Nothing empties those
// lists, so one object serves one sale.
bool AutorizarCFe::addGeral(int numCaixa, const QString &amb, const QString &infAdic)
{
    numeroCaixa = numCaixa;
    ambiente = amb;
    infAdicCFe = infAdic;
    return true;
}

bool AutorizarCFe::addDestinatario(const QString &cpfCnpj, const QString &nome)
{
    dest_CNPJCPF = cpfCnpj;
    dest_Nome = nome;
    return true;
}

bool AutorizarCFe::addEmitente(const QString &cpfCnpj, const QString &inscEstadual, const QString &inscMunicipal, int regimeTrib)
{
    emit_CNPJ = cpfCnpj;
    emit_InscEst = inscEstadual;
    emit_InscMun = inscMunicipal;
    emit_RegTrib = regimeTrib;
    return true;
}

bool AutorizarCFe::addLocalEntrega(const QString &lgr, const QString &nro, const QString &cpl, const QString &bai,
                                   const QString &mun, const QString &uf)
{
    // The complement is optional and does not count. Trimming serves the test only; the texts are
    // kept as given. With a state of two blanks all six fields are emptied, and gerarJson then
    // writes no address at all.
    const bool completo = !lgr.trimmed().isEmpty() && !nro.trimmed().isEmpty() && !bai.trimmed().isEmpty() &&
                          !mun.trimmed().isEmpty() && !uf.trimmed().isEmpty();
    logradouro = completo ? lgr : QString();
    numero = completo ? nro : QString();
    complemento = completo ? cpl : QString();
    bairro = completo ? bai : QString();
    municipio = completo ? mun : QString();
    estado = completo ? uf : QString();
    return true;
}

bool AutorizarCFe::addTotais(Currency desc, Currency acresc, Currency lei12741, Currency total)
{
    descSubtotal = desc;
    acrescSubtotal = acresc;
    vLei12741 = lei12741;
    totalVenda = total;
    return true;
}

bool AutorizarCFe::addProduto(const ProdutoCFe &produto)
{
    aProdutos.append(produto);
    return true;
}

bool AutorizarCFe::addFormasPagto(int formaPagto, Currency valor, int admCartao)
{
    aPagto.append(PagtoCFe{formaPagto, valor, admCartao});
    return true;
}

// Builds the request anew from the stored values on each call, so calling it twice does not
// duplicate lines. Direct inserts are members that are always present; seTexto and sePositivo
// leave out the empty and the not positive ones.
void AutorizarCFe::gerarJson()
{
    QJsonObject o;
    o.insert(QStringLiteral("NumeroCaixa"), numeroCaixa);
    o.insert(QStringLiteral("Ambiente"), ambiente);
    seTexto(o, "InfAdicCFe", infAdicCFe);
    seTexto(o, "Dest_CNPJCPF", dest_CNPJCPF);
    seTexto(o, "Dest_Nome", dest_Nome);
    o.insert(QStringLiteral("Emit_CNPJ"), emit_CNPJ);
    seTexto(o, "Emit_InscMun", emit_InscMun);
    o.insert(QStringLiteral("Emit_InscEst"), emit_InscEst);
    o.insert(QStringLiteral("Emit_RegTrib"), emit_RegTrib);
    seTexto(o, "Logradouro", logradouro);
    seTexto(o, "Numero", numero);
    seTexto(o, "Complemento", complemento);
    seTexto(o, "Bairro", bairro);
    seTexto(o, "Municipio", municipio);
    seTexto(o, "Estado", estado);
    sePositivo(o, "DescSubtotal", descSubtotal);
    sePositivo(o, "AcrescSubtotal", acrescSubtotal);
    sePositivo(o, "vLei12741", vLei12741);
    // Written even when it is zero, unlike the discount, the surcharge and the tax amount above.
    o.insert(QStringLiteral("totCFe"), jsonNum(totalVenda));
    QJsonArray produtos;
    for (const ProdutoCFe &p : aProdutos) {
        QJsonObject j;
        j.insert(QStringLiteral("Prod_Codigo"), p.codigo);
        seTexto(j, "Prod_EAN", p.EAN);
        j.insert(QStringLiteral("Prod_Descricao"), p.descricao);
        j.insert(QStringLiteral("Prod_NCM"), p.NCM);
        j.insert(QStringLiteral("Prod_CEST"), p.CEST);
        j.insert(QStringLiteral("Prod_CFOP"), p.CFOP);
        j.insert(QStringLiteral("Prod_Unidade"), p.unidade);
        j.insert(QStringLiteral("Prod_Quantidade"), jsonNum(p.quantidade));
        j.insert(QStringLiteral("Prod_Unitario"), jsonNum(p.unitario));
        j.insert(QStringLiteral("Prod_ArredTrunc"), p.arredTrunc);
        sePositivo(j, "Prod_Descto", p.descto);
        sePositivo(j, "Prod_Outros", p.outros);
        sePositivo(j, "Prod_Trib12741", p.vTrib12741);
        seTexto(j, "Prod_InfAdic", p.infAdic);
        j.insert(QStringLiteral("ICMS_Origem"), p.ICMS_Origem);
        j.insert(QStringLiteral("ICMS_CSTCSOSN"), p.ICMS_CSTCSOSN);
        sePositivo(j, "ICMS_Perc", p.ICMS_Perc);
        sePositivo(j, "ICMS_Valor", p.ICMS_Valor);
        j.insert(QStringLiteral("PIS_CST"), p.PIS_CST);
        sePositivo(j, "PIS_vBC", p.PIS_vBC);
        sePositivo(j, "PIS_Perc", p.PIS_Perc);
        sePositivo(j, "PIS_Valor", p.PIS_Valor);
        sePositivo(j, "PIS_qBC", p.PIS_qBC);
        sePositivo(j, "PIS_vAliqProd", p.PIS_vAliqProd);
        sePositivo(j, "PISST_vBC", p.PISST_vBC);
        sePositivo(j, "PISST_Perc", p.PISST_Perc);
        sePositivo(j, "PISST_Valor", p.PISST_Valor);
        sePositivo(j, "PISST_qBC", p.PISST_qBC);
        sePositivo(j, "PISST_vAliqProd", p.PISST_vAliqProd);
        j.insert(QStringLiteral("COFINS_CST"), p.COFINS_CST);
        sePositivo(j, "COFINS_vBC", p.COFINS_vBC);
        sePositivo(j, "COFINS_Perc", p.COFINS_Perc);
        sePositivo(j, "COFINS_Valor", p.COFINS_Valor);
        sePositivo(j, "COFINS_qBC", p.COFINS_qBC);
        sePositivo(j, "COFINS_vBCProd", p.COFINS_vBCProd);
        sePositivo(j, "COFINS_vAliqProd", p.COFINS_vAliqProd);
        sePositivo(j, "COFINSST_vBC", p.COFINSST_vBC);
        sePositivo(j, "COFINSST_Perc", p.COFINSST_Perc);
        sePositivo(j, "COFINSST_Valor", p.COFINSST_Valor);
        sePositivo(j, "COFINSST_qBC", p.COFINSST_qBC);
        sePositivo(j, "COFINSST_vAliqProd", p.COFINSST_vAliqProd);
        j.insert(QStringLiteral("codigo_anp"), p.codigo_anp);
        produtos.append(j);
    }
    // The array keeps the order in which the products were added, and it is written even when
    // empty, as is the one for the payments.
    o.insert(QStringLiteral("SecProdutos"), produtos);
    QJsonArray pagamentos;
    for (const PagtoCFe &p : aPagto) {
        QJsonObject j;
        j.insert(QStringLiteral("formaPagto"), p.formaPagto);
        j.insert(QStringLiteral("valor"), jsonNum(p.valor));
        j.insert(QStringLiteral("admCartao"), p.admCartao);
        pagamentos.append(j);
    }
    o.insert(QStringLiteral("SecFormasPagtos"), pagamentos);
    m_objJson = o;
}

bool AutorizarCFe::transmitir(RetornoCFe &retorno, int sessao)
{
    retorno = RetornoCFe();
    gerarJson();
    const QJsonObject r = transmitirNoMotor(Enum_Operacao::opAutorizar, m_objJson, sessao);
    lerRetorno(r, retorno);
    tipo_fiscal = retorno.tipo_fiscal;
    if (retorno.codigoRetorno != 6000)
        return false;
    // retorno already holds the key and the XML when carregar throws, and codigoRetorno stays
    // 6000. A caller tells this case from a refusal by semResposta, not by the false result alone.
    try {
        carregar(retorno);
    } catch (const std::exception &e) {
        // Issued, its document unreadable here: the outcome is left to the resolution.
        retorno.semResposta = true;
        retorno.Mensagem = QString::fromUtf8(e.what());
        return false;
    }
    return true;
}

// Loads the document into the component that totalCFe and imprimir read, then joins its separate
// date and time into one moment.
void AutorizarCFe::carregar(RetornoCFe &retorno)
{
    FDazuSAT->CFe().SetXMLString(retorno.XML.toUtf8());
    retorno.numCFe = FDazuSAT->CFe().ide.nCFe;
    retorno.DataHoraEmissao = QDateTime(FDazuSAT->CFe().ide.dEmi(), FDazuSAT->CFe().ide.hEmi());
}

bool AutorizarCFe::ultimaSessaoFiscal(RetornoCFe &retorno)
{
    return consultado([] { return TNotaFiscal::UltimaSessaoFiscal(); }, retorno);
}

bool AutorizarCFe::consultarSessao(int sessao, RetornoCFe &retorno)
{
    return consultado([sessao] { return TNotaFiscal::ConsultarSessao(sessao); }, retorno);
}

// Shared by both session queries. Unlike transmitir it does not catch a failure of carregar: an
// unreadable document reaches the caller as an exception.
bool AutorizarCFe::consultado(const std::function<QJsonObject()> &consulta, RetornoCFe &retorno)
{
    retorno = RetornoCFe();
    QJsonObject r;
    executaForaDaJanela([&] { r = consulta(); });
    lerRetorno(r, retorno);
    if (retorno.codigoRetorno != 6000)
        return false;
    carregar(retorno);
    return true;
}

Currency AutorizarCFe::totalCFe() const { return FDazuSAT->CFe().Total.vCFe; }

void AutorizarCFe::imprimir()
{
    // Reads the settings again, so a change made since construction takes effect. An exception
    // here says nothing about the sale, which was transmitted before.
    PrepararImpressao(*FDazuSAT, *m_extratos, false);
    FDazuSAT->ImprimirExtrato();
}

// ---- CancelarCFe ------------------------------------------------------------------------------------

CancelarCFe::CancelarCFe() : FDazuSAT(std::make_unique<sat::TDAZuSAT>()), m_extratos(std::make_unique<ExtratosSAT>())
{
    PrepararImpressao(*FDazuSAT, *m_extratos, true);
}

CancelarCFe::~CancelarCFe()
{
    FDazuSAT->SetExtrato(nullptr);
}

bool CancelarCFe::addGeral(int numCaixa, const QString &ambiente, const QString &emitCNPJ, const QDateTime &dataHoraEmissao,
                           const QString &chaveAut, const QString &destCNPJCPF)
{
    NumeroCaixa = numCaixa;
    Ambiente = ambiente;
    Emit_CNPJ = emitCNPJ;
    // The moment travels as text with a 24-hour clock, so two in the afternoon is written
    // 14:00:00. An invalid QDateTime gives an empty text.
    DataHoraEmissao = dataHoraEmissao.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    ChaveAut = chaveAut;
    // An empty document leaves the earlier value in place instead of clearing it.
    if (!destCNPJCPF.isEmpty())
        Dest_CNPJCPF = destCNPJCPF;
    return true;
}

void CancelarCFe::gerarJson()
{
    QJsonObject o;
    // All six members are written even when empty, the buyer's document included; the sale request
    // leaves that one out.
    o.insert(QStringLiteral("Ambiente"), Ambiente);
    o.insert(QStringLiteral("NumeroCaixa"), NumeroCaixa);
    o.insert(QStringLiteral("Emit_CNPJ"), Emit_CNPJ);
    o.insert(QStringLiteral("DataHoraEmissao"), DataHoraEmissao);
    o.insert(QStringLiteral("ChaveAut"), ChaveAut);
    o.insert(QStringLiteral("Dest_CNPJCPF"), Dest_CNPJCPF);
    m_objJson = o;
}

bool CancelarCFe::transmitir(RetornoCFe &retorno, int sessao)
{
    retorno = RetornoCFe();
    // Cleared before sending, so that a refused or failed attempt cannot print with the documents
    // of an earlier cancellation.
    m_podeImprimir = false;
    gerarJson();
    const QJsonObject r = transmitirNoMotor(Enum_Operacao::opCancelar, m_objJson, sessao);
    lerRetorno(r, retorno);
    if (retorno.codigoRetorno != 7000)
        return false;
    FDazuSAT->CFeCanc().SetXMLString(retorno.XML.toUtf8());
    const QJsonValue aut = r.value(QStringLiteral("XML_Aut"));
    // The extract of a cancellation needs the sale's own document too. Failing to read it only
    // blocks printing and fills erroXMLAut; the cancellation itself stands and the result is still
    // true.
    if (aut.isString()) {
        try {
            FDazuSAT->CFe().SetXMLString(aut.toString().toUtf8());
            m_podeImprimir = true;
        } catch (const std::exception &e) {
            retorno.erroXMLAut = QString::fromUtf8(e.what());
        }
    }
    return true;
}

// Loads only the cancellation document, not the sale's own CF-e, so a query does not make imprimir
// available.
bool CancelarCFe::consultarSessao(int sessao, RetornoCFe &retorno)
{
    retorno = RetornoCFe();
    QJsonObject r;
    executaForaDaJanela([&] { r = TNotaFiscal::ConsultarSessao(sessao); });
    lerRetorno(r, retorno);
    if (retorno.codigoRetorno != 7000)
        return false;
    FDazuSAT->CFeCanc().SetXMLString(retorno.XML.toUtf8());
    return true;
}

QString CancelarCFe::chaveCancelada() const { return FDazuSAT->CFeCanc().infCFe.chCanc; }

void CancelarCFe::imprimir()
{
    // Tested before the printer is prepared, so nothing is configured for an extract that cannot
    // be printed.
    if (!m_podeImprimir)
        throw std::runtime_error("O CF-e da venda cancelada não foi encontrado: o extrato do cancelamento não pode ser impresso.");
    PrepararImpressao(*FDazuSAT, *m_extratos, true);
    FDazuSAT->ImprimirExtratoCancelamento();
}

} // namespace fiscal
