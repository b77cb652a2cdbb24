#pragma once
// NFC-e security code (CSC) administration (admCscNFCe): query, create or revoke a company's CSC.
// The codes are secrets: every copy this service saves or puts in a message has them masked.
#include "nfe_services/DAZuNFeAdmCSC.h"
#include "nfe_services/DAZuNFeWebServices.h"

#include <memory>

namespace nfe {

class TAdministrarCSCNFCe : public TNFeWebService {
public:
    explicit TAdministrarCSCNFCe(TDAZuNFe &AOwner);
    ~TAdministrarCSCNFCe() override;
    QString ClassName() const override { return QStringLiteral("TAdministrarCSCNFCe"); }
    void Clear() override;

    // Inputs; they survive Clear.
    QString RaizCNPJ;
    TdznIndOperacao indOP = TdznIndOperacao::ioConsultaCSC;
    int idCsc = 0;
    QString codigoCsc;

    TRetAdmCSCNFCe &retAdmCSCNFCe() const { return *FretAdmCSCNFCe; }

protected:
    void InicializarServico() override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    void SalvarEnvio() override;
    void SalvarResposta() override;
    void VerificarSemResposta() override;
    QString GerarMsgLog() override;
    QString GerarMsgErro(const std::exception &) override;

private:
    void gravarMascarado(const QString &sufixo, const QByteArray &dados, const QByteArray &envelope);

    std::unique_ptr<TRetAdmCSCNFCe> FretAdmCSCNFCe;
};

} // namespace nfe
