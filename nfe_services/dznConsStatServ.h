#pragma once
// Service-status request (consStatServ) and its reply (retConsStatServ).
#include "dfe_base/DAZuXmlBase.h"
#include "dfe_base/dznConversao.h"

#include <QDateTime>
#include <QString>
#include "nfe_services/dznServicosComum.h"

namespace nfe {

class TConsStatServ {
public:
    TConsStatServ(const QString &AVersao, const QString &ANameSpace, const QString &AtagGrupoMsg, bool AGerarcUF);

    dfe::TdznTipoAmbiente tpAmb = dfe::TdznTipoAmbiente::taProducao;
    int cUF = 0;
    QString Versao;
    QString NameSpace;   // the whole attribute: xmlns="..."
    QString tagGrupoMsg; // appended to the root's name; empty for NF-e
    bool GerarcUF = true;

    QString GerarXML() const;
    // Now as "yyyyMMddHHmmss" + "-ped-sta.xml".
    QString ObterNomeArquivo() const;
};

class TRetConsStatServ : public TLeitorResposta {
public:
    explicit TRetConsStatServ(const QString &AtagGrupoMsg = {}) : tagGrupoMsg(AtagGrupoMsg) {}

    QString versao;
    dfe::TDAZuTipoAmbiente tpAmb = dfe::TDAZuTipoAmbiente::taProducao;
    QDateTime dhRecbto;
    int cStat = 0;
    QString xMotivo;
    int cUF = 0;
    QString verAplic;
    int tMed = 0;
    QDateTime dhRetorno;
    QString xObs;
    QString tagGrupoMsg;
    QString XmlRetorno;

    // False for an empty or unreadable text; never raises.
    bool LerXml();
};

} // namespace nfe
