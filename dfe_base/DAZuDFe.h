#pragma once
// Base of every fiscal document component: owns the settings tree and the certificate, signature
// and transport facade, keeps the service address table in memory and answers which address,
// namespace, SOAP action and layout version serve a service, finds schema files by version, saves
// XML files, and turns failures into EDAZuDFeException after offering them to the log handler.
#include "dfe_base/DAZuDFeConfiguracoes.h"
#include "dfe_base/DAZuDFeIni.h"
#include "dfe_base/DAZuDFeSSL.h"
#include "dfe_base/dznConversao.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>

namespace dfe {

class TDAZuDFe;

// Log handler: may mark the message handled.
using TDFeGerarLogEvent = std::function<void(const QString &msg, bool &tratado)>;
using TDFeStatusChangeEvent = std::function<void(TDAZuDFe &sender)>;
// Replacement of the transport: returns the answer in `retorno`; a non-zero result is an internal error.
using TDFeTransmitEvent = std::function<int(const QByteArray &envelope, const QString &url,
                                            const QString &soapAction, QByteArray &retorno)>;
// Handler of transport failures: may ask to send again or mark the failure handled.
using TDFeTransmitErrorEvent = std::function<void(int httpError, int internalError, const QString &url,
                                                  const QByteArray &envelope, const QString &soapAction,
                                                  bool &retentar, bool &tratado)>;

class TDAZuDFe {
public:
    TDAZuDFe();
    virtual ~TDAZuDFe();
    TDAZuDFe(const TDAZuDFe &) = delete;
    TDAZuDFe &operator=(const TDAZuDFe &) = delete;

    // The settings tree, made through CreateConfiguracoes on first use; its certificate, proxy,
    // time-out and back-end settings are then copied into the facade.
    TConfiguracoes &Configuracoes();
    TDFeSSL &SSL() { return *FSSL; }

    // ---- virtual slots
    virtual std::unique_ptr<TConfiguracoes> CreateConfiguracoes();
    virtual void LerParamsIni(bool apenasSeNaoLido = false);
    virtual QString NomeServicoToNomeSchema(const QString &nomeServico);
    virtual QString ExtrairVersaoNomeArquivoSchema(const QString &arqSchema);
    virtual QString VersaoSchemaDoubleToString(double versao);
    virtual double VersaoSchemaStringToDouble(const QString &versao);
    virtual void AchaArquivoSchema(const QString &nomeSchema, double &versao, QString &arqSchema);
    virtual QString GetNomeModeloDFe();
    virtual QString GetNameSpaceURI();
    // Whether a mail component is linked; EnviarEmail of a component without one raises.
    virtual bool MailAssociado() const { return false; }
    // Raises "Componente DAZuMail não associado" when no mail component is linked.
    void VerificarMail();
    virtual void EnviarEmail(const QString &sPara, const QString &sAssunto, const QStringList &sMensagem = {},
                             const QStringList &sCC = {}, const QStringList &anexos = {},
                             const QByteArray &streamNFe = {}, const QString &nomeArq = {},
                             const QStringList &sReplyTo = {}, const QStringList &sBCC = {});
    virtual double LerVersaoDeParams(const QString &modeloDFe, const QString &uf, TdznTipoAmbiente tipoAmbiente,
                                     const QString &nomeServico, double versaoBase);
    virtual QString LerURLDeParams(const QString &modeloDFe, const QString &uf, TdznTipoAmbiente tipoAmbiente,
                                   const QString &nomeServico, double versaoBase);

    // Saves an XML text; see the rules in the implementation.
    bool Gravar(const QString &nomeArquivo, const QByteArray &conteudoXML, const QString &aPath = {},
                bool conteudoEhUTF8 = true);

    void LerServicoDeParams(const QString &modeloDFe, const QString &uf, TdznTipoAmbiente tipoAmbiente,
                            const QString &nomeServico, double &versao, QString &url, QString &servico,
                            QString &soapAction);
    void LerServicoDeParams(const QString &modeloDFe, const QString &uf, TdznTipoAmbiente tipoAmbiente,
                            const QString &nomeServico, double &versao, QString &url);
    void LerServicoChaveDeParams(const QString &nomeSessao, const QString &nomeServico, double &versao,
                                 QString &url);
    void LerDeParams(const QString &nomeSessao, const QString &nomeServico, double &versao, QString &url)
    {
        LerServicoChaveDeParams(nomeSessao, nomeServico, versao, url);
    }

    void FazerLog(const QString &msg, bool &tratado);
    // Logs "ERRO: " + message and raises EDAZuDFeException unless the log handler took it.
    void GerarException(const QString &msg, const std::exception *e = nullptr);

    TMemIniFile &IniParams() { return FIniParams; }
    bool IniParamsCarregado() const { return FIniParamsCarregado; }
    const QStringList &ListaDeSchemas() const { return FListaDeSchemas; }

    QString SeparadorVersaoSchema = QStringLiteral("_v");

    TDFeGerarLogEvent OnGerarLog;
    // Messages the web services show when the "Visualizar" setting is on: the fiscal base opens no
    // window, the caller shows them.
    std::function<void(const QString &msg)> OnExibirMensagem;
    TDFeStatusChangeEvent OnStatusChange;
    TDFeTransmitEvent OnTransmit;
    TDFeTransmitErrorEvent OnTransmitError;

private:
    std::unique_ptr<TDFeSSL> FSSL;
    std::unique_ptr<TConfiguracoes> FConfiguracoes;
    QStringList FListaDeSchemas;
    QString FPathSchemas;
    TMemIniFile FIniParams;
    bool FIniParamsCarregado = false;
};

// Text of the message of any exception (EDAZuDFeException keeps its Unicode text).
QString MensagemDaExcecao(const std::exception &e);

} // namespace dfe
