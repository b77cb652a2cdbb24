/*
 * Sends one message to a SOAP service and keeps everything about the call in the protected FP
 * fields, which is how the steps hand data to each other. FPServico and FPDadosMsg have to be
 * filled before DefinirEnvelopeSoap, which joins them into FPEnvelopeSoap; EnviarDados transmits
 * that and leaves the raw answer in FPRetornoWS for the subclass to read. Executar fixes this
 * order and layers its exception handling so that logging, saving the answer and FinalizarServico
 * also happen on failure.
 */
#include "dfe_base/DAZuDFeWebService.h"

#include "core/AppContext.h"
#include "dfe_base/DAZuXmlWriter.h"
#include "dfe_base/dznGerador.h"

namespace dfe {

namespace {
const QString kCRLF = QStringLiteral("\r\n");
} // namespace

// The prefix in FPSoapVersion has to be the one declared in FPSoapEnvelopeAtributtes, since every
// envelope tag is built from it; change both together. FPConfiguracoes points into the owner, so
// the owner must outlive this object.
TDFeWebService::TDFeWebService(TDAZuDFe &owner)
    : FPSoapVersion(QStringLiteral("soap12")),
      FPSoapEnvelopeAtributtes(QStringLiteral("xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                                              "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                                              "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"")),
      FPHeaderElement(QStringLiteral("nfeCabecMsg")), FPBodyElement(QStringLiteral("nfeDadosMsg")),
      FPConfiguracoes(&owner.Configuracoes()), FPDFeOwner(owner)
{
    // A virtual call inside a constructor runs this class's version, so a subclass's Clear does
    // not run here.
    Clear();
}

TDFeWebService::~TDFeWebService() = default;

// Empties the payload and the answers only. The URL, service, action and file names keep their
// values from the previous call until a subclass sets them again.
void TDFeWebService::Clear()
{
    FPDadosMsg.clear();
    FPRetornoWS.clear();
    FPRetWS.clear();
    FPMsg.clear();
}

void TDFeWebService::FazerLog(const QString &msg, bool exibir)
{
    if (msg.isEmpty())
        return;
    bool tratado = false;
    FPDFeOwner.FazerLog(msg, tratado);
    // The display callback is a last resort: the log handler must have left the message untreated,
    // the caller must ask for display, and the configuration must allow it.
    if (!tratado && exibir && FPConfiguracoes->WebServices().Visualizar && FPDFeOwner.OnExibirMensagem)
        FPDFeOwner.OnExibirMensagem(msg);
}

void TDFeWebService::GerarException(const QString &msg, const std::exception *e)
{
    FPDFeOwner.GerarException(msg, e);
}

void TDFeWebService::InicializarServico()
{
    Clear();
    DefinirURL();
    if (FPURL.isEmpty())
        GerarException(QStringLiteral("URL não definida para: ") + ClassName());
    DefinirServicoEAction();
    if (FPServico.isEmpty())
        GerarException(QStringLiteral("Serviço não definido para: ") + ClassName());
    if (FPSoapAction.isEmpty())
        GerarException(QStringLiteral("SoapAction não definido para: ") + ClassName());
    // An asterisk marks a service that has no action: it passes the empty check above and is then
    // sent as an empty action.
    if (FPSoapAction == QLatin1String("*"))
        FPSoapAction.clear();
}

// Builds the envelope by joining UTF-8 bytes, with FPServico as the namespace of both the header
// and the body element.
void TDFeWebService::DefinirEnvelopeSoap()
{
    const QByteArray v = FPSoapVersion.toUtf8();
    const QByteArray ns = FPServico.toUtf8();
    QByteArray t = '<' + v + ":Envelope " + FPSoapEnvelopeAtributtes.toUtf8() + '>';
    // An empty FPHeaderElement leaves out the whole Header block, not just its content.
    if (!FPHeaderElement.isEmpty()) {
        const QByteArray h = FPHeaderElement.toUtf8();
        t += '<' + v + ":Header>";
        t += '<' + h + " xmlns=\"" + ns + "\">" + GerarCabecalhoSoap().toUtf8() + "</" + h + '>';
        t += "</" + v + ":Header>";
    }
    const QByteArray b = FPBodyElement.toUtf8();
    t += '<' + v + ":Body>";
    // The payload goes in unescaped, so it must be well-formed XML without a declaration of its
    // own.
    t += '<' + b + " xmlns=\"" + ns + "\">" + FPDadosMsg + "</" + b + '>';
    t += "</" + v + ":Body></" + v + ":Envelope>";
    FPEnvelopeSoap = t;
}

QString TDFeWebService::GerarCabecalhoSoap()
{
    return GerarUFSoap() + GerarVersaoDadosSoap();
}

QString TDFeWebService::GerarUFSoap()
{
    return QStringLiteral("<cUF>") + QString::number(FPConfiguracoes->WebServices().UFCodigo()) +
           QStringLiteral("</cUF>");
}

// Has a resolution of one second and is read separately for the request and the answer, so the two
// files of one call can carry different prefixes.
QString TDFeWebService::GerarPrefixoArquivo()
{
    return core::agora().toString(QStringLiteral("yyyyMMddhhmmss"));
}

QString TDFeWebService::GetUrlWsd()
{
    return FPDFeOwner.GetNameSpaceURI() + QStringLiteral("/wsdl/");
}

// Two independent switches: one saves the bare payload, the other the envelope. With FPArqEnv
// "ped" the names end in -ped.xml and -ped-soap.xml. Running before transmission, it leaves a copy
// even when sending fails.
void TDFeWebService::SalvarEnvio()
{
    if (FPArqEnv.isEmpty())
        return;
    const QString prefixo = GerarPrefixoArquivo();
    const QString pasta = FPConfiguracoes->Arquivos().PathSalvar();
    // Every text here is UTF-8 bytes already.
    if (FPConfiguracoes->Geral().Salvar)
        FPDFeOwner.Gravar(prefixo + QLatin1Char('-') + FPArqEnv + QStringLiteral(".xml"), FPDadosMsg, pasta, true);
    if (FPConfiguracoes->WebServices().Salvar)
        FPDFeOwner.Gravar(prefixo + QLatin1Char('-') + FPArqEnv + QStringLiteral("-soap.xml"), FPEnvelopeSoap, pasta,
                          true);
}

void TDFeWebService::SalvarResposta()
{
    if (FPArqResp.isEmpty())
        return;
    const QString prefixo = GerarPrefixoArquivo();
    const QString pasta = FPConfiguracoes->Arquivos().PathSalvar();
    if (FPConfiguracoes->Geral().Salvar)
        FPDFeOwner.Gravar(prefixo + QLatin1Char('-') + FPArqResp + QStringLiteral(".xml"), FPRetWS, pasta, true);
    if (FPConfiguracoes->WebServices().Salvar)
        FPDFeOwner.Gravar(prefixo + QLatin1Char('-') + FPArqResp + QStringLiteral("-soap.xml"), FPRetornoWS, pasta,
                          true);
}

void TDFeWebService::EnviarDados()
{
    FPRetWS.clear();
    FPRetornoWS.clear();

    TDFeSSL &ssl = FPDFeOwner.SSL();
    const TCertificadosConf &cert = FPConfiguracoes->Certificados();
    // The expiry date is asked for only when a certificate is configured. This check stands
    // outside the retry loop, so an expired certificate never reaches OnTransmitError.
    if ((!cert.NumeroSerie().isEmpty() || !cert.DadosPFX().isEmpty() || !cert.ArquivoPFX().isEmpty()) &&
        cert.VerificarValidade) {
        const QDateTime venc = ssl.CertDataVenc();
        if (core::agora() > venc)
            GerarException(QStringLiteral("Data de Validade do Certificado já expirou: ") +
                           venc.toString(QStringLiteral("dd/MM/yyyy")));
    }

    // The declaration is added to a copy, so FPEnvelopeSoap stays as built. An envelope that holds
    // a signature is sent exactly as it is.
    QByteArray envelope = FPEnvelopeSoap;
    if ((FPMimeType.isEmpty() || FPMimeType.contains(QLatin1String("xml"), Qt::CaseInsensitive)) &&
        !envelope.isEmpty() && !envelope.toLower().contains("<signature") && !XmlEhUTF8(envelope))
        envelope.prepend("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");

    // Each pass is one attempt. There is no limit here: the OnTransmitError handler alone decides
    // how often to retry.
    for (;;) {
        try {
            if (FPDFeOwner.OnTransmit) {
                QByteArray retorno;
                const int erro = FPDFeOwner.OnTransmit(envelope, FPURL, FPSoapAction, retorno);
                // A nonzero code becomes an exception so that both transports share the error
                // handling below.
                if (erro != 0)
                    throw EDAZuDFeException(QStringLiteral("Erro ao Transmitir"));
                FPRetornoWS = retorno;
            } else {
                FPRetornoWS = ssl.Enviar(envelope, FPURL, FPSoapAction, FPMimeType, FPAuthorizationHeader,
                                         FPValidateReturnCode);
            }
            return;
        } catch (const std::exception &) {
            if (!FPDFeOwner.OnTransmitError)
                throw;
            bool retentar = false;
            bool tratado = false;
            FPDFeOwner.OnTransmitError(ssl.HTTPResultCode(), ssl.InternalErrorCode(), FPURL, envelope,
                                       FPSoapAction, retentar, tratado);
            // Retrying wins over treated when the handler sets both.
            if (retentar)
                continue;
            // Returns as if sent, but with FPRetornoWS still empty, so TratarResposta must cope
            // with that.
            if (tratado)
                return;
            throw;
        }
    }
}

void TDFeWebService::VerificarSemResposta()
{
    if (!FPRetWS.isEmpty())
        return;
    QString msg = QStringLiteral("Erro ao obter resposta do webservice.");
    // Appends the raw answer, so that text the service sent instead of the expected result shows
    // up in the message.
    if (!FPRetornoWS.isEmpty())
        msg += kCRLF + QString::fromUtf8(FPRetornoWS);
    throw EDAZuDFeException(msg);
}

void TDFeWebService::AssinarXML(const QByteArray &AXML, const QString &docElement, const QString &infElement,
                                const QString &msgErro, const QString &signatureNode,
                                const QString &selectionNamespaces, const QString &idSignature)
{
    try {
        // FPDadosMsg is replaced only when signing succeeds; on an exception it keeps its earlier
        // content.
        FPDadosMsg = FPDFeOwner.SSL().Assinar(AXML, docElement, infElement, signatureNode, selectionNamespaces,
                                              idSignature);
    } catch (const std::exception &e) {
        QString texto = msgErro;
        if (!texto.isEmpty())
            texto += kCRLF;
        GerarException(texto + MensagemDaExcecao(e));
    }
}

bool TDFeWebService::Executar()
{
    FazerLog(QStringLiteral("Inicio ") + ClassName(), false);
    // Stands before the try, so a missing URL, service or action ends the call without
    // FinalizarServico.
    InicializarServico();

    bool resultado = false;
    try {
        // Errors from here to SalvarEnvio go straight to the outer handler: they are not logged
        // here nor reworded by GerarMsgErro.
        DefinirDadosMsg();
        DefinirDadosIntegrador();
        DefinirEnvelopeSoap();
        SalvarEnvio();
        try {
            try {
                EnviarDados();
                resultado = TratarResposta();
            } catch (...) {
                // Logs and saves before rethrowing, so the answer that caused the failure is kept.
                FazerLog(GerarMsgLog(), true);
                SalvarResposta();
                throw;
            }
            FazerLog(GerarMsgLog(), true);
            SalvarResposta();
        } catch (const std::exception &e) {
            resultado = false;
            // Rewords failures of sending, reading and saving the answer; the original exception
            // goes along as the cause.
            GerarException(GerarMsgErro(e), &e);
        }
    } catch (...) {
        FinalizarServico();
        throw;
    }
    FinalizarServico();
    return resultado;
}

void TDFeWebService::AjustarOpcoes(TGeradorOpcoes &opcoes) const
{
    opcoes.FormatoAlerta = FPConfiguracoes->Geral().FormatoAlerta();
    opcoes.RetirarAcentos = FPConfiguracoes->Geral().RetirarAcentos;
    opcoes.RetirarEspacos = FPConfiguracoes->Geral().RetirarEspacos;
    opcoes.IdentarXML = FPConfiguracoes->Geral().IdentarXML;
    opcoes.QuebraLinha = FPConfiguracoes->WebServices().QuebradeLinha;
}

// Same mapping as the overload above for the other writer; a setting added to one belongs in both.
// The line break comes from the web service settings, the rest from the general ones.
void TDFeWebService::AjustarOpcoes(TDAZuXmlWriterOptions &opcoes) const
{
    opcoes.FormatoAlerta = FPConfiguracoes->Geral().FormatoAlerta();
    opcoes.RetirarAcentos = FPConfiguracoes->Geral().RetirarAcentos;
    opcoes.RetirarEspacos = FPConfiguracoes->Geral().RetirarEspacos;
    opcoes.IdentarXML = FPConfiguracoes->Geral().IdentarXML;
    opcoes.QuebraLinha = FPConfiguracoes->WebServices().QuebradeLinha;
}

} // namespace dfe
