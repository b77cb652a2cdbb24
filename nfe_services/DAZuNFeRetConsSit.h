#pragma once
// Reader of the protocol-query reply (retConsSitNFe): the document's status, its authorisation
// protocol, a cancellation of the old layout, and its processed events.
#include "dfe_base/dznConversao.h"
#include "nfe_model/TDAZuObjectList.h"
#include "nfe_services/DAZuDFeComumProc.h"
#include "nfe_services/dznRetEnvEventoNFe.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include "nfe_services/dznServicosComum.h"

namespace nfe {

class TRetCancNFe {
public:
    QString versao; // never filled by the reader
    dfe::TdznTipoAmbiente tpAmb = dfe::TdznTipoAmbiente::taProducao;
    QDateTime dhRecbto;
    int cStat = 0;
    int cUF = 0;
    QString chNFE;
    QString verAplic;
    QString nProt;
    QString xMotivo;
};

struct TRetEventoNFeCollectionItem {
    TRetEventoNFe RetEventoNFe;
};
using TRetEventoNFeCollection = TDAZuObjectList<TRetEventoNFeCollectionItem>;

class TRetConsSitNFe : public TLeitorResposta {
public:
    explicit TRetConsSitNFe(const QString &AVersao = QStringLiteral("4.00"));

    QString versao;
    dfe::TdznTipoAmbiente tpAmb = dfe::TdznTipoAmbiente::taProducao;
    QString verAplic;
    int cStat = 0;
    QString xMotivo;
    int cUF = 0;
    QDateTime dhRecbto;
    QString chNfe;
    TProcDFe protNFe;
    TRetCancNFe retCancNFe;
    QString nRec;
    QString XMLprotNFe;
    // The processed events; empty until the first read.
    TRetEventoNFeCollection &procEventoNFe() { return *FprocEventoNFe; }
    QString XmlRetorno;

    // Never raises.
    bool LerXml();

private:
    std::unique_ptr<TRetEventoNFeCollection> FprocEventoNFe;
};

} // namespace nfe
