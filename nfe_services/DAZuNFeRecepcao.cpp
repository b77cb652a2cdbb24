/*
 * Sends a batch of invoices and asks for its outcome by receipt number, either polling while the
 * batch is still being processed or asking once. The steps depend on each other:
 * InicializarServico fixes the layout version, DefinirURL uses it to pick the layout, and the
 * service name and message are built from both. Replies are parsed into a return object and copied
 * to the service's fields. The batch send and the polling also match protocols by key to the
 * shared list of documents and update their protocol data and stored XML; the single query leaves
 * the documents alone.
 */
#include "nfe_services/DAZuNFeRecepcao.h"

#include "nfe_services/DAZuNFe.h"
#include "nfe_services/DAZuNFeNotasFiscais.h"
#include "nfe_services/DAZuNFeRetConsSit.h"
#include "nfe_services/dznConsReciDFe.h"
#include "nfe_services/dznServicosComum.h"
#include "platform/Compactacao.h"
#include "platform/DAZuUtil.h"
#include "platform/Validador.h"

#include <QThread>

namespace nfe {

namespace {

const QString kNFCeExcedido =
    QStringLiteral("ERRO: Conjunto de NFC-e transmitidas (máximo de 1 NFC-e) excedido. Quantidade atual: ");
const QString kNFeExcedido =
    QStringLiteral("ERRO: Conjunto de NF-e transmitidas (máximo de 50 NF-e) excedido. Quantidade atual: ");
const QString kAmbienteDiferente = QStringLiteral(
    "Ambiente do XML (tpAmb) é diferente do configurado no Componente (Configuracoes.WebServices.Ambiente)");

// Any code other than 65 counts as NF-e.
TdznModeloDF modeloDoCodigo(int codigo)
{
    return codigo == 65 ? TdznModeloDF::moNFCe : TdznModeloDF::moNFe;
}

// A reply whose whole message came escaped is turned back into XML.
QString decodificado(const QByteArray &texto)
{
    QString s = QString::fromUtf8(texto);
    if (!s.trimmed().startsWith(QLatin1String("&lt;")))
        return s;
    s.replace(QLatin1String("&lt;"), QLatin1String("<"));
    s.replace(QLatin1String("&gt;"), QLatin1String(">"));
    s.replace(QLatin1String("&quot;"), QLatin1String("\""));
    s.replace(QLatin1String("&apos;"), QLatin1String("'"));
    // The ampersand has to come last. Replaced first, an escaped "&amp;lt;" would become "&lt;"
    // and then "<", turning text inside a field into markup.
    s.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return s;
}

QString dataBr(const QDateTime &d)
{
    return d.isValid() ? platform::FormatDateTimeBr(d) : QString();
}

// Version, model and state of the batch: from the first document, or from the settings.
struct DadosDoLote {
    TdznVersaoDF versao;
    TdznModeloDF modelo;
    int cUF;
};

// The first document speaks for the whole batch. The configured version is used when the list is
// empty or the document's version is not recognised.
TdznVersaoDF versaoDoLote(TNotasFiscais &notas, const TConfiguracoesNFe &cfg)
{
    if (notas.Count() == 0)
        return cfg.Geral().VersaoDF();
    bool ok = false;
    const TdznVersaoDF v = DblToVersaoDF(ok, notas[0].NFe().infNFe.Versao);
    return ok ? v : cfg.Geral().VersaoDF();
}

DadosDoLote dadosDoLote(TNotasFiscais &notas, const TConfiguracoesNFe &cfg, TdznVersaoDF versao)
{
    // With no documents loaded the settings supply everything, so a receipt can still be queried
    // by its number alone.
    if (notas.Count() == 0)
        return {versao, cfg.Geral().ModeloDF(), cfg.WebServices().UFCodigo()};
    const TNFe &n = notas[0].NFe();
    // Stops before an address is looked up, so a document made for one environment is not sent to
    // the other. The first document is the one compared.
    if (n.Ide.tpAmb != cfg.WebServices().Ambiente)
        throw EDAZuNFeException(kAmbienteDiferente);
    return {versao, modeloDoCodigo(n.Ide.modelo), n.Ide.cUF};
}

} // namespace

// Looks a document up by the digits of its key, so a prefix or punctuation in the reply does not
// matter. An unknown key raises an exception instead of giving a null result, which lets callers
// use the reference unchecked.
NotaFiscal &NotaDoProtocolo(TNotasFiscais &notas, const QString &chave)
{
    const QString digitos = platform::soNumeros(chave);
    for (int i = 0; i < notas.Count(); ++i)
        if (notas[i].NumID() == digitos)
            return notas[i];
    throw EDAZuNFeException(QStringLiteral("Protocolo recebido para a chave ") + chave +
                            QStringLiteral(", que não pertence ao lote enviado."));
}

// ================================================================ batch send

TNFeRecepcao::TNFeRecepcao(TDAZuNFe &AOwner, TNotasFiscais &ANotasFiscais)
    : TNFeWebService(AOwner), FNotasFiscais(ANotasFiscais)
{
    Clear();
}

// Defined here, where the included headers make the return types complete, as unique_ptr needs in
// order to delete them.
TNFeRecepcao::~TNFeRecepcao() = default;

void TNFeRecepcao::Clear()
{
    TNFeWebService::Clear();
    FPStatus = TStatusDAZuNFe::stNFeRecepcao;
    FPLayout = TLayOut::LayNfeRecepcao;
    FPArqEnv = QStringLiteral("env-lot");
    FPArqResp = QStringLiteral("rec");
    Fversao.clear();
    FTMed = 0;
    FverAplic.clear();
    FcStat = 0;
    FxMotivo.clear();
    FRecibo.clear();
    FdhRecbto = {};
    FProtocolo.clear();
    // The state and environment are refreshed from the settings when there are any; the pointer is
    // tested because this also runs from the constructor.
    if (FPConfiguracoesNFe) {
        FTpAmb = FPConfiguracoesNFe->WebServices().Ambiente;
        FcUF = FPConfiguracoesNFe->WebServices().UFCodigo();
    }
    // Both return objects are renewed together, so the log text can read either one before a reply
    // has come and finds no data from an earlier batch.
    FNFeRetornoSincrono = std::make_unique<TRetConsSitNFe>();
    FNFeRetorno = std::make_unique<TretEnvNFe>();
}

// Tells which of the two reply formats to expect. An NF-e below 3.10 is answered with a receipt
// even if Sincrono is set; the same batch at 3.10 with Sincrono set carries its protocol in the
// reply. The comparison relies on the versions being declared in ascending order.
bool TNFeRecepcao::RespostaAssincrona() const
{
    return !Sincrono ||
           (FPConfiguracoesNFe->Geral().ModeloDF() == TdznModeloDF::moNFe && FVersaoDF < TdznVersaoDF::ve310);
}

void TNFeRecepcao::InicializarServico()
{
    const int n = FNotasFiscais.Count();
    if (FPConfiguracoesNFe->Geral().ModeloDF() == TdznModeloDF::moNFCe) {
        // An NFC-e batch is forced to synchronous, overriding what the caller chose. This has to
        // precede the message, whose indSinc is written from the flag.
        Sincrono = true;
        if (n > 1)
            GerarException(kNFCeExcedido + QString::number(n));
    } else if (n > 50) {
        GerarException(kNFeExcedido + QString::number(n));
    }
    // Every later step reads this version, so it is settled before them, and from the documents in
    // preference to the settings.
    FVersaoDF = versaoDoLote(FNotasFiscais, *FPConfiguracoesNFe);
    TNFeWebService::InicializarServico();
    // From 4.00 on the request goes without a header element; older layouts get the saved one
    // back.
    FPHeaderElement = FVersaoDF < TdznVersaoDF::ve400 ? FOldHeaderElement : QString();
}

void TNFeRecepcao::DefinirURL()
{
    const DadosDoLote d = dadosDoLote(FNotasFiscais, *FPConfiguracoesNFe, FVersaoDF);
    FTpAmb = FPConfiguracoesNFe->WebServices().Ambiente;
    // Emptied before the lookup so that the version and address of an earlier run cannot be
    // mistaken for this one's.
    FPVersaoServico.clear();
    FPURL.clear();
    // The layout chosen here decides the service name and whether indSinc is written, so both of
    // those steps must come after this one.
    FPLayout = TDAZuNFe::EhAutorizacao(FVersaoDF, d.modelo, d.cUF) ? TLayOut::LayNfeAutorizacao
                                                                    : TLayOut::LayNfeRecepcao;
    LerServico(d.modelo, SecaoDoEstado(d.cUF), FTpAmb, VersaoDFToDbl(FVersaoDF));
}

void TNFeRecepcao::DefinirServicoEAction()
{
    if (FPLayout == TLayOut::LayNfeRecepcao) {
        FPServico = GetUrlWsd() + QStringLiteral("NfeRecepcao2");
        FPSoapAction = FPServico;
    } else if (FVersaoDF < TdznVersaoDF::ve400) {
        FPServico = GetUrlWsd() + QStringLiteral("NfeAutorizacao");
        FPSoapAction = FPServico;
    } else {
        // At 4.00 a service or action that is already set is kept and the defaults fill the gaps.
        // The service comes first because the default action is built from it. The older layouts
        // above overwrite both instead.
        if (FPServico.isEmpty())
            FPServico = GetUrlWsd() + QStringLiteral("NFeAutorizacao4");
        if (FPSoapAction.isEmpty())
            FPSoapAction = FPServico + QStringLiteral("/nfeAutorizacaoLote");
    }
    if (Zipado) {
        // The suffix is added to whatever action was settled above: "NfeAutorizacao" becomes
        // "NfeAutorizacaoLoteZip", and "nfeAutorizacaoLote" becomes "nfeAutorizacaoLoteZIP". The
        // body element has to change with it.
        FPSoapAction += FVersaoDF < TdznVersaoDF::ve400 ? QStringLiteral("LoteZip") : QStringLiteral("ZIP");
        FPBodyElement = QStringLiteral("nfeDadosMsgZip");
    } else {
        FPBodyElement = QStringLiteral("nfeDadosMsg");
    }
}

void TNFeRecepcao::DefinirDadosMsg()
{
    QString indSinc;
    // The tag is left out for an NF-e below 3.10 that goes to the old reception service; in the
    // other cases it is written even when its value is 0.
    if (FPLayout == TLayOut::LayNfeAutorizacao || FPConfiguracoesNFe->Geral().ModeloDF() == TdznModeloDF::moNFCe ||
        FVersaoDF >= TdznVersaoDF::ve310)
        indSinc = QStringLiteral("<indSinc>") + (Sincrono ? QLatin1Char('1') : QLatin1Char('0')) +
                  QStringLiteral("</indSinc>");

    QString documentos;
    for (int i = 0; i < FNotasFiscais.Count(); ++i) {
        const QString xml = FNotasFiscais[i].XMLAssinado();
        // Cuts out the signed element alone, dropping an XML declaration or an nfeProc wrapper,
        // which may not be repeated inside the batch. The search is case-sensitive, so "<nfeProc"
        // does not match "<NFe". A text without both tags is skipped.
        const int ini = xml.indexOf(QLatin1String("<NFe"));
        const int fim = ini < 0 ? -1 : xml.indexOf(QLatin1String("</NFe>"), ini);
        // The middle part keeps the attributes of the opening tag: in "<NFe x></NFe>" ini is 0 and
        // fim is 7, so three characters, " x>", are copied. Nothing inside is reformatted, as that
        // would break the signature.
        if (ini >= 0 && fim > ini)
            documentos += QStringLiteral("<NFe") + xml.mid(ini + 4, fim - ini - 4) + QStringLiteral("</NFe>");
    }

    QString msg = QStringLiteral("<enviNFe ") + NFeNameSpaceAtributo + QStringLiteral(" versao=\"") + FPVersaoServico +
                  QStringLiteral("\"><idLote>") + EscaparTextoXML(FLote) + QStringLiteral("</idLote>") + indSinc +
                  documentos + QStringLiteral("</enviNFe>");

    // Compressed: the declared XML as one gzip stream, in Base64; the size limit applies to that text.
    QByteArray dados = msg.toUtf8();
    qsizetype tamanho = msg.size();
    if (Zipado) {
        dados = platform::CompactarGzip(QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + dados)
                    .toBase64();
        tamanho = dados.size();
    }
    // The limit is 500 times 1024: 512000 still passes, and 600000 is refused with 585 in the
    // message.
    if (tamanho > 512000)
        GerarException(QStringLiteral("Tamanho do XML de Dados superior a 500 Kbytes. Tamanho atual: ") +
                       QString::number(tamanho / 1024) + QStringLiteral(" Kbytes"));
    FPDadosMsg = dados;
    // A receipt left from an earlier batch would otherwise make GerarPrefixoArquivo name this
    // batch's files after it.
    FRecibo.clear();
}

// Handles both reply formats. An asynchronous reply yields a receipt and changes no document; true
// then means status 103, batch received. A synchronous one holds the protocol itself, and true
// means that the document was authorised.
bool TNFeRecepcao::TratarResposta()
{
    FPRetWS = SepararDados(FPRetornoWS,
                           {QStringLiteral("nfeAutorizacaoLoteResult"), QStringLiteral("nfeAutorizacaoResult"),
                            QStringLiteral("nfeAutorizacaoLoteZipResult"), QStringLiteral("nfeResultMsg"),
                            QStringLiteral("nfeResultMsgZip"), QStringLiteral("nfeRecepcaoLote2Result")});
    VerificarSemResposta();

    if (RespostaAssincrona()) {
        TretEnvNFe &r = *FNFeRetorno;
        r.Leitor.Arquivo = decodificado(FPRetWS);
        ExigirLeitura(r.LerXml(), r);
        Fversao = r.versao;
        FTpAmb = r.tpAmb;
        FverAplic = r.verAplic;
        FcStat = r.cStat;
        FxMotivo = r.xMotivo;
        FdhRecbto = r.infRec.dhRecbto;
        FTMed = r.infRec.tMed;
        FcUF = r.cUF;
        FPMsg = r.xMotivo;
        FRecibo = r.infRec.nRec;
        return FcStat == 103;
    }

    QString texto = QString::fromUtf8(FPRetWS);
    // The reply to a send has a different root name from the one TRetConsSitNFe is made to read,
    // so the name is swapped in the opening and closing tags alike. The receipt form is handled
    // the same way.
    if (texto.contains(QLatin1String("retEnviNFe"), Qt::CaseInsensitive))
        texto.replace(QLatin1String("retEnviNFe"), QLatin1String("retConsSitNFe"), Qt::CaseInsensitive);
    else if (texto.contains(QLatin1String("retConsReciNFe"), Qt::CaseInsensitive))
        texto.replace(QLatin1String("retConsReciNFe"), QLatin1String("retConsSitNFe"), Qt::CaseInsensitive);

    FNFeRetornoSincrono = std::make_unique<TRetConsSitNFe>(FPVersaoServico);
    TRetConsSitNFe &r = *FNFeRetornoSincrono;
    r.XmlRetorno = texto;
    ExigirLeitura(r.LerXml(), r);
    Fversao = r.versao;
    FTpAmb = r.tpAmb;
    FverAplic = r.verAplic;
    FdhRecbto = r.dhRecbto;
    FRecibo = r.nRec;
    FcUF = r.cUF;
    // The protocol's status wins over the batch's: batch 104 with protocol 100 gives 100, while a
    // batch refused without a protocol keeps its own code. The description is chosen by the same
    // preference.
    FcStat = r.protNFe.cStat > 0 ? r.protNFe.cStat : r.cStat;
    FxMotivo = !r.protNFe.xMotivo.isEmpty() ? r.protNFe.xMotivo : r.xMotivo;
    FPMsg = FxMotivo;

    // Authorised, or denied: a denial is no authorisation, but its document is kept under its protocol.
    const bool processado = TDAZuNFe::CstatProcessado(r.protNFe.cStat);
    // Two conditions must hold: the batch was processed (104) and the protocol is an authorisation
    // or a denial. Otherwise the status fields are filled but no document is changed.
    if (r.cStat != 104 || (!processado && !TDAZuNFe::CstatDenegada(r.protNFe.cStat)))
        return false;

    FProtocolo = r.protNFe.nProt;
    NotaFiscal &nota = NotaDoProtocolo(FNotasFiscais, r.protNFe.chDFe);

    const QString digest = nota.NFe().signature.DigestValue;
    // Compares the digest in the protocol with the one in the document's signature before any
    // protocol data is stored in it. The check is passed over when the setting is off or the reply
    // brings no digest.
    if (FPConfiguracoesNFe->Geral().ValidarDigest && !r.protNFe.digVal.isEmpty() && r.protNFe.digVal != digest)
        throw EDAZuNFeException(QStringLiteral("DigestValue do documento ") + nota.NumID() +
                                QStringLiteral(" não confere."));

    TProcNFe &p = nota.NFe().procNFe;
    p.cStat = r.protNFe.cStat;
    p.chNFe = r.protNFe.chDFe;
    p.dhRecbto = r.protNFe.dhRecbto;
    p.nProt = r.protNFe.nProt;
    p.digVal = r.protNFe.digVal;
    p.xMotivo = r.protNFe.xMotivo;
    p.cMsg = r.protNFe.cMsg;
    p.xMsg = r.protNFe.xMsg;
    p.tpAmb = r.tpAmb;
    p.verAplic = r.verAplic;
    p.XML_prot = r.XMLprotNFe;
    p.Versao = FPVersaoServico;

    // Joins the signed document and its protocol into one XML. If that gives an empty text the
    // document keeps the XML it had. The replacement comes before GravarNotaAutorizada, so that
    // the document already holds the joined XML by then.
    const QString nfeProc = MontarProcNFe(nota.XMLAssinado(), r.XMLprotNFe, FPVersaoServico);
    if (!nfeProc.isEmpty())
        nota.SetXMLOriginal(nfeProc);
    GravarNotaAutorizada(nota);
    // A denied document has been stored by now, yet the result is false.
    return processado;
}

// Besides returning the prefix, this sets the suffix of the reply file, so the call has a side
// effect. A synchronous batch is named by its receipt once there is one and by its batch number
// until then; an asynchronous one keeps the "rec" suffix from Clear.
QString TNFeRecepcao::GerarPrefixoArquivo()
{
    if (RespostaAssincrona())
        return Lote();
    if (!Recibo().isEmpty()) {
        FPArqResp = QStringLiteral("pro-rec");
        return Recibo();
    }
    FPArqResp = QStringLiteral("pro-lot");
    return Lote();
}

QString TNFeRecepcao::GerarMsgLog()
{
    if (Sincrono) {
        const TRetConsSitNFe &r = *FNFeRetornoSincrono;
        // The values go in through a single arg call. With chained calls, a "%2" inside a
        // description sent by the server would be taken for a placeholder.
        return QStringLiteral("Versão Layout: %1 \r\nAmbiente: %2 \r\nVersão Aplicativo: %3 \r\nStatus Código: %4 \r\n"
                              "Status Descrição: %5 \r\nUF: %6 \r\ndhRecbto: %7 \r\nchNFe: %8 \r\n")
            .arg(r.versao, dfe::TpAmbToStr(r.tpAmb), r.verAplic, QString::number(r.protNFe.cStat), r.protNFe.xMotivo,
                 dfe::CUFtoUF(r.cUF), dataBr(r.dhRecbto), r.protNFe.chDFe);
    }
    const TretEnvNFe &r = *FNFeRetorno;
    return QStringLiteral("Versão Layout: %1 \r\nAmbiente: %2 \r\nVersão Aplicativo: %3 \r\nStatus Código: %4 \r\n"
                          "Status Descrição: %5 \r\nUF: %6 \r\nRecibo: %7 \r\nRecebimento: %8 \r\nTempo Médio: %9 \r\n")
        .arg(r.versao, dfe::TpAmbToStr(r.tpAmb), r.verAplic, QString::number(r.cStat), r.xMotivo, dfe::CUFtoUF(r.cUF),
             r.infRec.nRec, dataBr(r.infRec.dhRecbto), QString::number(r.infRec.tMed));
}

// ================================================================ receipt: shared part

TNFeConsultaReciboBase::TNFeConsultaReciboBase(TDAZuNFe &AOwner, TNotasFiscais &ANotasFiscais)
    : TNFeWebService(AOwner), FNotasFiscais(ANotasFiscais), FNFeRetorno(std::make_unique<TRetConsReciDFe>())
{
}

TNFeConsultaReciboBase::~TNFeConsultaReciboBase() = default;

// Shared by the two receipt services. FRecibo is not touched here, as it is the input that
// DefinirDadosMsg sends.
void TNFeConsultaReciboBase::LimparCampos()
{
    FPArqEnv = QStringLiteral("ped-rec");
    FPArqResp = QStringLiteral("pro-rec");
    FverAplic.clear();
    FcStat = 0;
    FxMotivo.clear();
    Fversao.clear();
    FxMsg.clear();
    FcMsg = 0;
    if (FPConfiguracoesNFe) {
        FTpAmb = FPConfiguracoesNFe->WebServices().Ambiente;
        FcUF = FPConfiguracoesNFe->WebServices().UFCodigo();
    }
}

void TNFeConsultaReciboBase::InicializarServico()
{
    FVersaoDF = versaoDoLote(FNotasFiscais, *FPConfiguracoesNFe);
    TNFeWebService::InicializarServico();
    FPHeaderElement = FVersaoDF < TdznVersaoDF::ve400 ? FOldHeaderElement : QString();
}

void TNFeConsultaReciboBase::DefinirURL()
{
    // Raises the same environment error as the batch send when the first document belongs to
    // another environment.
    const DadosDoLote d = dadosDoLote(FNotasFiscais, *FPConfiguracoesNFe, FVersaoDF);
    FTpAmb = FPConfiguracoesNFe->WebServices().Ambiente;
    FPVersaoServico.clear();
    FPURL.clear();
    FPLayout = TDAZuNFe::EhAutorizacao(FVersaoDF, d.modelo, d.cUF) ? TLayOut::LayNfeRetAutorizacao
                                                                    : TLayOut::LayNfeRetRecepcao;
    LerServico(d.modelo, SecaoDoEstado(d.cUF), FTpAmb, VersaoDFToDbl(FVersaoDF));
}

void TNFeConsultaReciboBase::DefinirServicoEAction()
{
    if (FPLayout == TLayOut::LayNfeRetRecepcao) {
        FPServico = GetUrlWsd() + QStringLiteral("NfeRetRecepcao2");
        FPSoapAction = FPServico;
    } else if (FVersaoDF < TdznVersaoDF::ve400) {
        FPServico = GetUrlWsd() + QStringLiteral("NfeRetAutorizacao");
        FPSoapAction = FPServico;
    } else {
        // Same rule as in the batch send: at 4.00 values already present are kept, and the
        // action's default depends on the service.
        if (FPServico.isEmpty())
            FPServico = GetUrlWsd() + QStringLiteral("NFeRetAutorizacao4");
        if (FPSoapAction.isEmpty())
            FPSoapAction = FPServico + QStringLiteral("/nfeRetAutorizacaoLote");
    }
}

void TNFeConsultaReciboBase::DefinirDadosMsg()
{
    // Needs the service version, environment and receipt number to be in place. The generator's
    // options are adjusted before GerarXML, since they could not affect XML already generated.
    TConsReciDFe cons(FPVersaoServico, NFeNameSpaceAtributo, QStringLiteral("NFe"));
    cons.tpAmb = FTpAmb;
    cons.nRec = FRecibo;
    AjustarOpcoes(cons.Gerador.Opcoes);
    cons.GerarXML();
    FPDadosMsg = cons.Gerador.ArquivoFormatoXML.toUtf8();
}

// Common to both receipt services, which differ in what they make of the status afterwards. The
// names listed are the result elements of the different service versions. The parse is checked
// before the fields are overwritten.
void TNFeConsultaReciboBase::LerResposta()
{
    FPRetWS = SepararDados(FPRetornoWS, {QStringLiteral("nfeRetAutorizacaoResult"),
                                         QStringLiteral("nfeRetAutorizacaoLoteResult"), QStringLiteral("nfeResultMsg"),
                                         QStringLiteral("nfeRetRecepcao2Result")});
    VerificarSemResposta();
    TRetConsReciDFe &r = *FNFeRetorno;
    r.Leitor.Arquivo = decodificado(FPRetWS);
    ExigirLeitura(r.LerXML(), r);
    Fversao = r.versao;
    FTpAmb = r.tpAmb;
    FverAplic = r.verAplic;
    FcStat = r.cStat;
    FcUF = r.cUF;
    FxMotivo = r.xMotivo;
    FPMsg = r.xMotivo;
    FcMsg = r.cMsg;
    FxMsg = r.xMsg;
}

// ================================================================ receipt polling

TNFeRetRecepcao::TNFeRetRecepcao(TDAZuNFe &AOwner, TNotasFiscais &ANotasFiscais)
    : TNFeConsultaReciboBase(AOwner, ANotasFiscais)
{
    // On this first call the return object from the base constructor holds no protocols, so the
    // clean-up loop in Clear finds nothing to do.
    Clear();
}

void TNFeRetRecepcao::Clear()
{
    TNFeWebService::Clear();
    FPStatus = TStatusDAZuNFe::stNFeRetRecepcao;
    FPLayout = TLayOut::LayNfeRetRecepcao;
    LimparCampos();
    // The documents named by the previous reply lose that reply's protocol.
    if (FNFeRetorno) {
        // Must run before the return object is replaced below, because the old reply is the record
        // of which documents to clean. Documents it did not name keep their data.
        for (const TProtDFeCollectionItem &prot : FNFeRetorno->ProtDFe) {
            const QString chave = platform::soNumeros(prot.chDFe);
            for (int i = 0; i < FNotasFiscais.Count(); ++i) {
                if (FNotasFiscais[i].NumID() != chave)
                    continue;
                TProcNFe &p = FNotasFiscais[i].NFe().procNFe;
                p.verAplic.clear();
                p.chNFe.clear();
                p.dhRecbto = {};
                p.nProt.clear();
                p.digVal.clear();
                p.cStat = 0;
                p.xMotivo.clear();
                p.cMsg = 0;
                p.xMsg.clear();
            }
        }
    }
    FNFeRetorno = std::make_unique<TRetConsReciDFe>(QStringLiteral("NFe"));
}

// A function set in Aguardar takes the place of the sleep and is called even for 0 ms. Without
// one, the calling thread is blocked.
void TNFeRetRecepcao::Dormir(unsigned ms)
{
    if (Aguardar)
        Aguardar(ms);
    else if (ms > 0)
        QThread::msleep(ms);
}

// Waits, asks once, then repeats while the batch is still pending. The status is set back to idle
// on both the normal and the exception path. The result is true when at least one document ends up
// confirmed.
bool TNFeRetRecepcao::Executar()
{
    FPDAZuNFe.SetStatus(TStatusDAZuNFe::stNFeRetRecepcao);
    try {
        const dfe::TWebServicesConf &ws = FPConfiguracoesNFe->WebServices();
        Dormir(ws.AguardarConsultaRet);
        // The pause has a floor of one second: 200 becomes 1000, and 5000 stays as it is.
        const unsigned intervalo = ws.IntervaloTentativas() > 1000 ? ws.IntervaloTentativas() : 1000;
        int tentativas = 0;
        bool deNovo = TNFeWebService::Executar();
        // The first request is not counted, so with Tentativas at 3 up to four requests are made.
        while (deNovo && tentativas < ws.Tentativas()) {
            ++tentativas;
            Dormir(intervalo);
            deNovo = TNFeWebService::Executar();
        }
    } catch (...) {
        FPDAZuNFe.SetStatus(TStatusDAZuNFe::stIdle);
        throw;
    }
    FPDAZuNFe.SetStatus(TStatusDAZuNFe::stIdle);
    // A batch still pending when the attempts run out ends here with false, and no document is
    // updated.
    return FcStat == 104 ? TratarRespostaFinal() : false;
}

// True here means "ask again", not success: 105 is the code for a batch still in processing, and
// Executar loops on this result.
bool TNFeRetRecepcao::TratarResposta()
{
    LerResposta();
    return FcStat == 105;
}

bool TNFeRetRecepcao::TratarRespostaFinal()
{
    TRetConsReciDFe &r = *FNFeRetorno;
    if (r.ProtDFe.Count() > 0) {
        // The first protocol's description stands for the batch; with no protocols, the batch's
        // own description stays.
        FPMsg = r.ProtDFe[0].xMotivo;
        FxMotivo = FPMsg;
    }

    // Every protocol must name a document of the batch before any document is touched.
    for (const TProtDFeCollectionItem &prot : r.ProtDFe)
        NotaDoProtocolo(FNotasFiscais, prot.chDFe);

    for (const TProtDFeCollectionItem &prot : r.ProtDFe) {
        NotaFiscal &nota = NotaDoProtocolo(FNotasFiscais, prot.chDFe);
        const QString digest = nota.NFe().signature.DigestValue;
        if (FPConfiguracoesNFe->Geral().ValidarDigest && !prot.digVal.isEmpty() && prot.digVal != digest)
            throw EDAZuNFeException(QStringLiteral("DigestValue do documento ") + nota.NumID() +
                                    QStringLiteral(" não confere."));
        TProcNFe &p = nota.NFe().procNFe;
        p.tpAmb = prot.tpAmb;
        p.verAplic = prot.verAplic;
        p.chNFe = prot.chDFe;
        p.dhRecbto = prot.dhRecbto;
        p.nProt = prot.nProt;
        p.digVal = prot.digVal;
        p.cStat = prot.cStat;
        p.xMotivo = prot.xMotivo;
        p.cMsg = prot.cMsg;
        p.xMsg = prot.xMsg;
        p.XML_prot = prot.XMLprotDFe;
        // A rejected document also gets the protocol data above, which is how its reason reaches
        // the caller, but its XML is not joined with the protocol and it is not saved.
        if (TDAZuNFe::CstatProcessado(prot.cStat) || TDAZuNFe::CstatDenegada(prot.cStat)) {
            p.Versao = FPVersaoServico;
            const QString nfeProc = MontarProcNFe(nota.XMLAssinado(), prot.XMLprotDFe, FPVersaoServico);
            if (!nfeProc.isEmpty())
                nota.SetXMLOriginal(nfeProc);
            GravarNotaAutorizada(nota);
        }
    }

    // Counts over the whole list and not just the protocols, so a document the reply left out is
    // unconfirmed too. An empty list yields false and no message.
    bool algumaConfirmada = false;
    bool todasConfirmadas = true;
    for (int i = 0; i < FNotasFiscais.Count(); ++i) {
        if (FNotasFiscais[i].Confirmada())
            algumaConfirmada = true;
        else
            todasConfirmadas = false;
    }
    if (!todasConfirmadas) {
        QString msg = QStringLiteral("Nota(s) não confirmadas:\r\n");
        for (int i = 0; i < FNotasFiscais.Count(); ++i) {
            NotaFiscal &n = FNotasFiscais[i];
            if (n.Confirmada())
                continue;
            // Produces one line per document: number 15 with status 204 reads "15->204-" followed
            // by its message.
            msg += QString::number(n.NFe().Ide.nNF) + QStringLiteral("->") + QString::number(n.cStat()) +
                   QLatin1Char('-') + n.Msg() + QStringLiteral("\r\n");
        }
        // Replaces the description taken from the first protocol, which remains available in
        // FxMotivo.
        FPMsg = msg;
    }
    if (r.ProtDFe.Count() > 0) {
        FChaveNFe = r.ProtDFe[0].chDFe;
        FProtocolo = r.ProtDFe[0].nProt;
        // Overwrites the batch status, so 104 may become 100. Executar has already tested for 104
        // by this point; code that runs later sees the status of the first document.
        FcStat = r.ProtDFe[0].cStat;
    }
    return algumaConfirmada;
}

// Puts back the connection type and header element saved earlier, undoing the empty header that
// InicializarServico sets for 4.00.
void TNFeRetRecepcao::FinalizarServico()
{
    FPDFeOwner.SSL().SSLType = FOldSSLType;
    FPHeaderElement = FOldHeaderElement;
}

QString TNFeRetRecepcao::GerarPrefixoArquivo()
{
    return Recibo();
}

QString TNFeRetRecepcao::GerarMsgLog()
{
    // Reads the reply object and not the fields, so the log shows the batch status even after
    // FcStat has taken on that of the first document.
    const TRetConsReciDFe &r = *FNFeRetorno;
    return QStringLiteral("Versão Layout: %1 \r\nAmbiente: %2 \r\nVersão Aplicativo: %3 \r\nRecibo: %4 \r\n"
                          "Status Código: %5 \r\nStatus Descrição: %6 \r\nUF: %7 \r\ncMsg: %8 \r\nxMsg: %9 \r\n")
        .arg(r.versao, dfe::TpAmbToStr(r.tpAmb), r.verAplic, r.nRec, QString::number(r.cStat), r.xMotivo,
             dfe::CUFtoUF(r.cUF), QString::number(r.cMsg), r.xMsg);
}

// ================================================================ one-shot receipt query

TNFeRecibo::TNFeRecibo(TDAZuNFe &AOwner, TNotasFiscais &ANotasFiscais) : TNFeConsultaReciboBase(AOwner, ANotasFiscais)
{
    Clear();
}

// Unlike the polling service's Clear, this one drops the previous reply without removing protocol
// data from the documents.
void TNFeRecibo::Clear()
{
    TNFeWebService::Clear();
    FPStatus = TStatusDAZuNFe::stNFeRecibo;
    FPLayout = TLayOut::LayNfeRetRecepcao;
    LimparCampos();
    FNFeRetorno = std::make_unique<TRetConsReciDFe>(QStringLiteral("NFe"));
}

// True means that processing has finished (104), not that the documents were authorised. There is
// no second attempt here, and the protocols stay in the return object for the caller to read.
bool TNFeRecibo::TratarResposta()
{
    LerResposta();
    return FcStat == 104;
}

QString TNFeRecibo::GerarMsgLog()
{
    const TRetConsReciDFe &r = *FNFeRetorno;
    return QStringLiteral("Versão Layout: %1 \r\nAmbiente: %2 \r\nVersão Aplicativo: %3 \r\nRecibo: %4 \r\n"
                          "Status Código: %5 \r\nStatus Descrição: %6 \r\nUF: %7 \r\n")
        .arg(r.versao, dfe::TpAmbToStr(r.tpAmb), r.verAplic, r.nRec, QString::number(r.cStat), r.xMotivo,
             dfe::CUFtoUF(r.cUF));
}

} // namespace nfe
