#pragma once
// Service status query (consStatServ): whether the authority's NF-e or NFC-e service is in
// operation, with the authority's clock, average processing time and remarks.
#include "nfe_services/DAZuNFeWebServices.h"

#include <QDateTime>

namespace nfe {

class TNFeStatusServico : public TNFeWebService {
public:
    explicit TNFeStatusServico(TDAZuNFe &AOwner);
    QString ClassName() const override { return QStringLiteral("TNFeStatusServico"); }
    void Clear() override;

    const QString &versao() const { return Fversao; }
    dfe::TdznTipoAmbiente tpAmb() const { return FtpAmb; }
    const QString &verAplic() const { return FverAplic; }
    int cStat() const { return FcStat; }
    const QString &xMotivo() const { return FxMotivo; }
    int cUF() const { return FcUF; }
    const QDateTime &dhRecbto() const { return FdhRecbto; }
    int TMed() const { return FTMed; }
    const QDateTime &dhRetorno() const { return FdhRetorno; }
    const QString &xObs() const { return FxObs; }

    // Part of the service address that names the shared virtual authoriser SVRS.
    static const QString HostSVRS;

protected:
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    QString GerarMsgLog() override;
    QString GerarMsgErro(const std::exception &) override;

private:
    QString Fversao;
    dfe::TdznTipoAmbiente FtpAmb = dfe::TdznTipoAmbiente::taHomologacao;
    QString FverAplic;
    int FcStat = 0;
    QString FxMotivo;
    int FcUF = 0;
    QDateTime FdhRecbto;
    int FTMed = 0;
    QDateTime FdhRetorno;
    QString FxObs;
};

// Whether a moment fell in daylight saving time in the state of the code (the southern, south-east
// and centre-west states kept it until 2019).
bool HorarioDeVeraoNoEstado(const QDateTime &dt, int cUF);

} // namespace nfe
