#pragma once
// Protocol query (consSitNFe): the current situation of one NF-e or NFC-e by its access key, its
// authorisation protocol, a cancellation and its events. A document of the set with that key
// gets the answer written into it and becomes the processed document (nfeProc).
#include "nfe_model/dznProcNFe.h"
#include "nfe_services/DAZuNFeRetConsSit.h"
#include "nfe_services/DAZuNFeWebServices.h"

#include <QDateTime>

#include <memory>

namespace nfe {

class NotaFiscal;
class TNotasFiscais;

// The protNFe element of a cancelled document: the values of `proc` (status, text, the cancellation's
// protocol and time) under the given key and layout version.
QString ProtocoloCancelamento(const TProcNFe &proc, const QString &chave, const QString &versao);

class TNFeConsulta : public TNFeWebService {
public:
    TNFeConsulta(TDAZuNFe &AOwner, TNotasFiscais &ANotasFiscais);
    ~TNFeConsulta() override;
    QString ClassName() const override { return QStringLiteral("TNFeConsulta"); }
    void Clear() override;

    const QString &NFeChave() const { return FNFeChave; }
    // Keeps the digits; a key that fails the check raises "Chave "<value>" inválida.".
    void SetNFeChave(const QString &AValue);
    bool ExtrairEventos = false;

    const QString &Protocolo() const { return FProtocolo; }
    const QDateTime &DhRecbto() const { return FDhRecbto; }
    const QString &XMotivo() const { return FXMotivo; }
    const QString &versao() const { return Fversao; }
    dfe::TdznTipoAmbiente TpAmb() const { return FTpAmb; }
    const QString &verAplic() const { return FverAplic; }
    int cStat() const { return FcStat; }
    int cUF() const { return FcUF; }
    const QString &RetNFeDFe() const { return FRetNFeDFe; }
    TProcNFe &protNFe() const { return *FprotNFe; }
    TRetCancNFe &retCancNFe() const { return *FretCancNFe; }
    // The events of the last reply.
    TRetEventoNFeCollection &procEventoNFe() const { return FRetorno->procEventoNFe(); }
    // When the last reply is the denial (110, 301, 302, 303) of the signed document given, its digest the protocol's:
    // the document becomes its processed document (nfeProc) under the denial's protocol, as a denial answered at the
    // send leaves it. False, and the document unchanged, otherwise.
    bool AnexarProtocoloDenegacao(NotaFiscal &nota);

protected:
    void DefinirServicoEAction() override;
    void DefinirURL() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    QString GerarMsgLog() override;
    QString GerarUFSoap() override;
    QString GerarPrefixoArquivo() override;

private:
    void SalvarEventos(const QString &eventos);
    // The protocol of the last reply into the document: its values and its nfeProc text.
    void anexaProtocolo(NotaFiscal &nota);

    QString FNFeChave;
    TNotasFiscais &FNotasFiscais;
    QString FProtocolo;
    QDateTime FDhRecbto;
    QString FXMotivo;
    QString Fversao;
    dfe::TdznTipoAmbiente FTpAmb = dfe::TdznTipoAmbiente::taHomologacao;
    QString FverAplic;
    int FcStat = 0;
    int FcUF = 0;
    QString FRetNFeDFe;
    std::unique_ptr<TProcNFe> FprotNFe;
    std::unique_ptr<TRetCancNFe> FretCancNFe;
    std::unique_ptr<TRetConsSitNFe> FRetorno;
};

} // namespace nfe
