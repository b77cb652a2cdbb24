#pragma once
// Generic send: posts a message the caller built to the URL it gives, inside the usual SOAP
// envelope, and keeps the reply body in RetWS. The SOAP action also serves as the service namespace.
#include "nfe_services/DAZuNFeWebServices.h"

namespace nfe {

class TNFeEnvioWebService : public TNFeWebService {
public:
    explicit TNFeEnvioWebService(TDAZuNFe &AOwner);
    QString ClassName() const override { return QStringLiteral("TNFeEnvioWebService"); }
    void Clear() override;

    const QString &Versao() const { return FVersao; }
    QString XMLEnvio;
    QString URLEnvio;
    QString SoapActionEnvio;

protected:
    void DefinirServicoEAction() override;
    void DefinirURL() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    QString GerarMsgErro(const std::exception &) override;
    QString GerarVersaoDadosSoap() override;

private:
    QString FVersao;
};

} // namespace nfe
