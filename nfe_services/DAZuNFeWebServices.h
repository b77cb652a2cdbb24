#pragma once
// The NF-e web-service frame and the holder of the component's services. The frame finds the
// service address by layout, formats the service version, drops the SOAP header from layout 4.00
// on, presents the client certificate and publishes the component's status while a call runs.
// The holder keeps one instance of every service and runs the two composite operations:
// authorisation with receipt polling (Envia) and number-range voiding (Inutiliza).
#include "dfe_base/DAZuDFeSSL.h"
#include "dfe_base/DAZuDFeWebService.h"
#include "nfe_model/dznConversaoNFe.h"

#include <QString>

#include <memory>

namespace nfe {

class TDAZuNFe;
class NotaFiscal;
class TConfiguracoesNFe;
class TNFeStatusServico;
class TNFeRecepcao;
class TNFeRetRecepcao;
class TNFeRecibo;
class TNFeConsulta;
class TNFeInutilizacao;
class TNFeEnvEvento;
class TNFeConsultaCadastro;
class TAdministrarCSCNFCe;
class TDistribuicaoDFe;
class TNFeEnvioWebService;

class TNFeWebService : public dfe::TDFeWebService {
public:
    explicit TNFeWebService(TDAZuNFe &AOwner);

    QString ClassName() const override { return QStringLiteral("TNFeWebService"); }
    void Clear() override;

    TStatusDAZuNFe Status() const { return FPStatus; }
    TLayOut Layout() const { return FPLayout; }
    // The model written in an access key, or the configured model when the key is empty or its
    // model digits are neither 55 nor 65.
    TdznModeloDF ModeloDFe(const QString &Chave) const;

    // Content of the first element found, by the names in order, in a SOAP reply (any prefix).
    static QByteArray SepararDados(const QByteArray &AString, const QStringList &nomes);

protected:
    void InicializarServico() override;
    void DefinirURL() override;
    void DefinirDadosIntegrador() override {}
    void FinalizarServico() override;
    QString GerarVersaoDadosSoap() override;
    // An empty heading leaves only the failure's own message.
    void GerarException(const QString &msg, const std::exception *e = nullptr) override;

    // Section of the address table: the SVC authority of the emission form, or the state.
    QString SecaoDoEstado(int cUF) const;
    // Looks up the address of the layout for the model, section and environment; the version
    // found becomes FPVersaoServico ("4.00"); namespace and action come back when the table has them.
    void LerServico(TdznModeloDF modelo, const QString &secao, dfe::TdznTipoAmbiente tpAmb, double versao);
    // Whether the configured layout is 4.00.
    bool Versao400() const;
    // The processed document (nfeProc) of a signed document and its protocol.
    QString MontarProcNFe(const QString &xmlNFe, const QString &xmlProt, const QString &versao) const;
    // Saves an authorised document: over its own file when it exists, and under its computed name.
    void GravarNotaAutorizada(NotaFiscal &nota);

    TDAZuNFe &FPDAZuNFe;
    dfe::TSSLType FOldSSLType = dfe::TSSLType::LT_TLSv1_2;
    QString FOldHeaderElement;
    TStatusDAZuNFe FPStatus = TStatusDAZuNFe::stIdle;
    TLayOut FPLayout = TLayOut::LayNfeStatusServico;
    TConfiguracoesNFe *FPConfiguracoesNFe = nullptr;
};

class TWebServices {
public:
    explicit TWebServices(TDAZuNFe &AOwner);
    ~TWebServices();
    TWebServices(const TWebServices &) = delete;
    TWebServices &operator=(const TWebServices &) = delete;

    TDAZuNFe &DAZuNFe() const { return FDAZuNFe; }
    TNFeStatusServico &StatusServico() const { return *FStatusServico; }
    TNFeRecepcao &Enviar() const { return *FEnviar; }
    TNFeRetRecepcao &Retorno() const { return *FRetorno; }
    TNFeRecibo &Recibo() const { return *FRecibo; }
    TNFeConsulta &Consulta() const { return *FConsulta; }
    TNFeInutilizacao &Inutilizacao() const { return *FInutilizacao; }
    TNFeEnvEvento &EnvEvento() const { return *FEnvEvento; }
    TNFeConsultaCadastro &ConsultaCadastro() const { return *FConsultaCadastro; }
    TAdministrarCSCNFCe &AdministrarCSCNFCe() const { return *FAdministrarCSCNFCe; }
    TDistribuicaoDFe &DistribuicaoDFe() const { return *FDistribuicaoDFe; }
    TNFeEnvioWebService &EnvioWebService() const { return *FEnvioWebService; }

    // Authorises the component's document set; true, or raises with the refusal's text.
    bool Envia(const QString &ALote, bool ASincrono = false, bool AZipado = false);
    bool Envia(qint64 ALote, bool ASincrono = false, bool AZipado = false);
    // Voids a number range; raises on any refusal.
    void Inutiliza(const QString &ACNPJ, const QString &AJustificativa, int Ano, int Modelo, int Serie,
                   int NumeroInicial, int NumeroFinal);

private:
    TDAZuNFe &FDAZuNFe;
    std::unique_ptr<TNFeStatusServico> FStatusServico;
    std::unique_ptr<TNFeRecepcao> FEnviar;
    std::unique_ptr<TNFeRetRecepcao> FRetorno;
    std::unique_ptr<TNFeRecibo> FRecibo;
    std::unique_ptr<TNFeConsulta> FConsulta;
    std::unique_ptr<TNFeInutilizacao> FInutilizacao;
    std::unique_ptr<TNFeEnvEvento> FEnvEvento;
    std::unique_ptr<TNFeConsultaCadastro> FConsultaCadastro;
    std::unique_ptr<TAdministrarCSCNFCe> FAdministrarCSCNFCe;
    std::unique_ptr<TDistribuicaoDFe> FDistribuicaoDFe;
    std::unique_ptr<TNFeEnvioWebService> FEnvioWebService;
};

} // namespace nfe
