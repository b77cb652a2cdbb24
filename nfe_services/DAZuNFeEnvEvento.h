#pragma once
// Event sending (envEvento): routes a batch of events by its first event (the state or SVC
// authority, SVRS, or the national environment), signs every event, checks the message and each
// event's detail against their schemas, and writes each registered event back into the caller's
// set with its processed event (procEventoNFe) and file.
#include "nfe_services/DAZuNFeWebServices.h"
#include "nfe_services/dznRetEnvEventoNFe.h"

#include <QStringList>

#include <memory>

namespace nfe {

class TEventoNFe;

class TNFeEnvEvento : public TNFeWebService {
public:
    TNFeEnvEvento(TDAZuNFe &AOwner, TEventoNFe &AEvento);
    ~TNFeEnvEvento() override;
    QString ClassName() const override { return QStringLiteral("TNFeEnvEvento"); }
    void Clear() override;

    qint64 idLote() const { return FidLote; }
    void SetidLote(qint64 value) { FidLote = value; }
    int cStat() const { return FcStat; }
    const QString &xMotivo() const { return FxMotivo; }
    dfe::TdznTipoAmbiente TpAmb() const { return FTpAmb; }
    TRetEventoNFe &EventoRetorno() const { return *FEventoRetorno; }

    // Schema of the detail of an event type; schErro for a type without one.
    static TSchemaNFe SchemaDoEvento(TdznTpEvento tipo);

protected:
    void DefinirServicoEAction() override;
    void DefinirURL() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    QString GerarMsgLog() override;
    QString GerarPrefixoArquivo() override;

private:
    qint64 FidLote = 0;
    TEventoNFe &FEvento;
    int FcStat = 0;
    QString FxMotivo;
    dfe::TdznTipoAmbiente FTpAmb = dfe::TdznTipoAmbiente::taHomologacao;
    QString FCNPJ;
    QString FIE;
    std::unique_ptr<TRetEventoNFe> FEventoRetorno;
    // Each event of the last message as signed and sent, in the order of the caller's set.
    QStringList FEventosAssinados;
};

} // namespace nfe
