#pragma once
// Template of one call to a tax-authority SOAP 1.2 web service. A concrete service fills in where
// to send (DefinirURL, DefinirServicoEAction), what to send (DefinirDadosMsg) and how to read the
// answer (TratarResposta); Executar runs the steps in a fixed order, wraps the message in the
// envelope, refuses an expired certificate, sends through the component's facade, keeps copies
// of what was sent and received, and turns failures into the component error.
#include "dfe_base/DAZuDFe.h"

#include <QByteArray>
#include <QString>

#include <exception>

namespace dfe {

struct TGeradorOpcoes;
class TDAZuXmlWriterOptions;

class TDFeWebService {
public:
    explicit TDFeWebService(TDAZuDFe &owner);
    virtual ~TDFeWebService();
    TDFeWebService(const TDFeWebService &) = delete;
    TDFeWebService &operator=(const TDFeWebService &) = delete;

    // Name used in the messages of the call ("URL não definida para: " + name).
    virtual QString ClassName() const { return QStringLiteral("TDFeWebService"); }

    virtual void Clear();
    // Runs one call; the result is the service's TratarResposta.
    virtual bool Executar();

    const QString &SoapVersion() const { return FPSoapVersion; }
    const QString &HeaderElement() const { return FPHeaderElement; }
    const QString &BodyElement() const { return FPBodyElement; }
    const QByteArray &DadosMsg() const { return FPDadosMsg; }
    const QByteArray &EnvelopeSoap() const { return FPEnvelopeSoap; }
    const QByteArray &RetornoWS() const { return FPRetornoWS; }
    const QByteArray &RetWS() const { return FPRetWS; }
    const QString &Msg() const { return FPMsg; }
    const QString &URL() const { return FPURL; }
    const QString &VersaoServico() const { return FPVersaoServico; }
    const QString &ArqEnv() const { return FPArqEnv; }
    const QString &ArqResp() const { return FPArqResp; }
    const QString &Servico() const { return FPServico; }
    const QString &SoapAction() const { return FPSoapAction; }
    const QString &MimeType() const { return FPMimeType; }
    const QString &AuthorizationHeader() const { return FPAuthorizationHeader; }
    bool ValidateReturnCode() const { return FPValidateReturnCode; }

    // Copies the alert template, accent and blank removal, indentation and line break settings
    // into a writer's options.
    void AjustarOpcoes(TGeradorOpcoes &opcoes) const;
    void AjustarOpcoes(TDAZuXmlWriterOptions &opcoes) const;

protected:
    virtual void FazerLog(const QString &msg, bool exibir);
    virtual void GerarException(const QString &msg, const std::exception *e = nullptr);
    virtual void InicializarServico();
    virtual void DefinirServicoEAction() {}
    virtual void DefinirURL() {}
    virtual void DefinirDadosMsg() {}
    virtual void DefinirDadosIntegrador() {}
    virtual void DefinirEnvelopeSoap();
    virtual void SalvarEnvio();
    virtual void EnviarDados();
    virtual bool TratarResposta() { return false; }
    virtual void SalvarResposta();
    // Runs after every call that passed InicializarServico, success or not.
    virtual void FinalizarServico() {}
    virtual void VerificarSemResposta();
    virtual QString GetUrlWsd();
    virtual void AssinarXML(const QByteArray &AXML, const QString &docElement, const QString &infElement,
                            const QString &msgErro, const QString &signatureNode = {},
                            const QString &selectionNamespaces = {}, const QString &idSignature = {});
    virtual QString GerarMsgLog() { return {}; }
    virtual QString GerarMsgErro(const std::exception &) { return {}; }
    virtual QString GerarCabecalhoSoap();
    virtual QString GerarVersaoDadosSoap() { return {}; }
    virtual QString GerarUFSoap();
    virtual QString GerarPrefixoArquivo();

    QString FPSoapVersion;
    QString FPSoapEnvelopeAtributtes;
    QString FPHeaderElement;
    QString FPBodyElement;
    QString FPCabMsg;
    QByteArray FPDadosMsg;
    QByteArray FPEnvelopeSoap;
    QByteArray FPRetornoWS;
    QByteArray FPRetWS;
    QString FPMsg;
    QString FPURL;
    QString FPVersaoServico;
    TConfiguracoes *FPConfiguracoes;
    TDAZuDFe &FPDFeOwner;
    QString FPArqEnv;
    QString FPArqResp;
    QString FPServico;
    QString FPSoapAction;
    QString FPMimeType;
    QString FPAuthorizationHeader;
    bool FPValidateReturnCode = true;
};

} // namespace dfe
