#pragma once
// Authorisation of the component's documents: the batch send (enviNFe), answered synchronously
// with the protocol or asynchronously with a receipt; the receipt polling (consReciNFe) that
// brings each protocol into its document; and a one-shot receipt query.
#include "nfe_services/DAZuNFeWebServices.h"

#include <QDateTime>

#include <functional>
#include <memory>

namespace nfe {

class TNotasFiscais;
class NotaFiscal;
class TRetConsSitNFe;
class TretEnvNFe;
class TRetConsReciDFe;
struct TProtDFeCollectionItem;

class TNFeRecepcao : public TNFeWebService {
public:
    TNFeRecepcao(TDAZuNFe &AOwner, TNotasFiscais &ANotasFiscais);
    ~TNFeRecepcao() override;
    QString ClassName() const override { return QStringLiteral("TNFeRecepcao"); }
    void Clear() override;

    QString Lote() const { return FLote.trimmed(); }
    void SetLote(const QString &AValue) { FLote = AValue; }
    QString Recibo() const { return FRecibo.trimmed(); }
    const QString &versao() const { return Fversao; }
    dfe::TdznTipoAmbiente TpAmb() const { return FTpAmb; }
    const QString &verAplic() const { return FverAplic; }
    int cStat() const { return FcStat; }
    int cUF() const { return FcUF; }
    const QString &xMotivo() const { return FxMotivo; }
    const QDateTime &dhRecbto() const { return FdhRecbto; }
    int TMed() const { return FTMed; }
    const QString &Protocolo() const { return FProtocolo; }
    TRetConsSitNFe &NFeRetornoSincrono() const { return *FNFeRetornoSincrono; }
    TretEnvNFe &NFeRetorno() const { return *FNFeRetorno; }

    bool Sincrono = false;
    bool Zipado = false;

protected:
    void InicializarServico() override;
    void DefinirServicoEAction() override;
    void DefinirURL() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    QString GerarMsgLog() override;
    QString GerarPrefixoArquivo() override;

private:
    bool RespostaAssincrona() const;

    QString FLote;
    QString FRecibo;
    TNotasFiscais &FNotasFiscais;
    QString Fversao;
    dfe::TdznTipoAmbiente FTpAmb = dfe::TdznTipoAmbiente::taHomologacao;
    QString FverAplic;
    int FcStat = 0;
    int FcUF = 0;
    QString FxMotivo;
    QDateTime FdhRecbto;
    int FTMed = 0;
    QString FProtocolo;
    TdznVersaoDF FVersaoDF = TdznVersaoDF::ve400;
    std::unique_ptr<TRetConsSitNFe> FNFeRetornoSincrono;
    std::unique_ptr<TretEnvNFe> FNFeRetorno;
};

// What the receipt polling and the receipt query share: address, request and reading the reply.
class TNFeConsultaReciboBase : public TNFeWebService {
public:
    TNFeConsultaReciboBase(TDAZuNFe &AOwner, TNotasFiscais &ANotasFiscais);
    ~TNFeConsultaReciboBase() override;

    QString Recibo() const { return FRecibo.trimmed(); }
    void SetRecibo(const QString &AValue) { FRecibo = AValue; }
    const QString &versao() const { return Fversao; }
    dfe::TdznTipoAmbiente TpAmb() const { return FTpAmb; }
    const QString &verAplic() const { return FverAplic; }
    int cStat() const { return FcStat; }
    int cUF() const { return FcUF; }
    const QString &xMotivo() const { return FxMotivo; }
    int cMsg() const { return FcMsg; }
    const QString &xMsg() const { return FxMsg; }
    TRetConsReciDFe &NFeRetorno() const { return *FNFeRetorno; }

protected:
    void LimparCampos();
    void InicializarServico() override;
    void DefinirServicoEAction() override;
    void DefinirURL() override;
    void DefinirDadosMsg() override;
    // Cuts and reads the reply and copies its fields.
    void LerResposta();

    TNotasFiscais &FNotasFiscais;
    QString FRecibo;
    QString Fversao;
    dfe::TdznTipoAmbiente FTpAmb = dfe::TdznTipoAmbiente::taHomologacao;
    QString FverAplic;
    int FcStat = 0;
    int FcUF = 0;
    QString FxMotivo;
    int FcMsg = 0;
    QString FxMsg;
    TdznVersaoDF FVersaoDF = TdznVersaoDF::ve400;
    std::unique_ptr<TRetConsReciDFe> FNFeRetorno;
};

class TNFeRetRecepcao : public TNFeConsultaReciboBase {
public:
    TNFeRetRecepcao(TDAZuNFe &AOwner, TNotasFiscais &ANotasFiscais);
    QString ClassName() const override { return QStringLiteral("TNFeRetRecepcao"); }
    void Clear() override;
    // Polls until the batch is processed or the tries run out; true when a document is confirmed.
    bool Executar() override;

    const QString &Protocolo() const { return FProtocolo; }
    const QString &ChaveNFe() const { return FChaveNFe; }

    // Waits between polling rounds (milliseconds); a test replaces it to avoid real sleeps.
    std::function<void(unsigned)> Aguardar;

protected:
    bool TratarResposta() override;
    void FinalizarServico() override;
    QString GerarMsgLog() override;
    QString GerarPrefixoArquivo() override;

private:
    bool TratarRespostaFinal();
    void Dormir(unsigned ms);

    QString FProtocolo;
    QString FChaveNFe;
};

class TNFeRecibo : public TNFeConsultaReciboBase {
public:
    TNFeRecibo(TDAZuNFe &AOwner, TNotasFiscais &ANotasFiscais);
    QString ClassName() const override { return QStringLiteral("TNFeRecibo"); }
    void Clear() override;

protected:
    bool TratarResposta() override;
    QString GerarMsgLog() override;
};

// The document of the set whose key is the protocol's; raises when none is (a protocol that
// matches no document sent is not an authorisation of any of them).
NotaFiscal &NotaDoProtocolo(TNotasFiscais &notas, const QString &chave);

} // namespace nfe
