#pragma once
// Reader of the authority's answer to an event batch (retEnvEvento) and of a single event
// (evento), a request batch (envEvento) or a processed event (procEventoNFe).
#include "dfe_base/DAZuXmlDocument.h"
#include "nfe_services/dznEventoNFe.h"

#include <QByteArray>
#include <QString>
#include "nfe_services/dznServicosComum.h"

namespace nfe {

struct TRetInfEventoCollectionItem {
    TRetInfEvento RetInfEvento;
};
using TRetInfEventoCollection = TDAZuObjectList<TRetInfEventoCollectionItem>;

class TRetEventoNFe : public TLeitorResposta {
public:
    qint64 idLote = 0;
    QString versao;
    dfe::TdznTipoAmbiente tpAmb = dfe::TdznTipoAmbiente::taProducao;
    QString verAplic;
    int cStat = 0;
    int cOrgao = 0;
    QString xMotivo;
    TRetInfEventoCollection retEvento;
    TInfEvento InfEvento;
    dfe::TSignature signature;
    QByteArray XML;
    QString XmlRetorno;

    // True when the text was read without error; never raises.
    bool LerXml();

private:
    void lerEvento(dfe::TDAZuXmlNode *inf);
    void lerResultados(dfe::TDAZuXmlNode *no);
    void lerResultado(dfe::TDAZuXmlNode *inf);
};

} // namespace nfe
