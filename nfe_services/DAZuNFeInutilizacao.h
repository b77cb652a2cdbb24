#pragma once
// Number-range voiding (inutNFe): asks the authority to void a range of numbers of one model and
// series, signs the request, and keeps the processed voiding document (procInutNFe) as XML and file.
#include "nfe_services/DAZuNFeWebServices.h"

#include <QDateTime>

namespace nfe {

class TNFeInutilizacao : public TNFeWebService {
public:
    explicit TNFeInutilizacao(TDAZuNFe &AOwner);
    QString ClassName() const override { return QStringLiteral("TNFeInutilizacao"); }
    void Clear() override;

    // Inputs; they survive Clear.
    QString CNPJ;
    int Modelo = 0;
    int Serie = 0;
    int Ano = 0;
    int NumeroInicial = 0;
    int NumeroFinal = 0;
    const QString &Justificativa() const { return FJustificativa; }
    // Trimmed; an empty or shorter than 15 characters text raises.
    void SetJustificativa(const QString &AValue);

    const QString &ID() const { return FID; }
    const QString &Protocolo() const { return FProtocolo; }
    const QString &versao() const { return Fversao; }
    dfe::TdznTipoAmbiente TpAmb() const { return FTpAmb; }
    const QString &verAplic() const { return FverAplic; }
    int cStat() const { return FcStat; }
    const QString &xMotivo() const { return FxMotivo; }
    int cUF() const { return FcUF; }
    const QDateTime &dhRecbto() const { return FdhRecbto; }
    const QString &NomeArquivo() const { return FNomeArquivo; }
    const QString &XML_ProcInutNFe() const { return FXML_ProcInutNFe; }

protected:
    void DefinirServicoEAction() override;
    void DefinirURL() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    QString GerarMsgLog() override;
    QString GerarPrefixoArquivo() override;

private:
    QString FID;
    QString FProtocolo;
    QString FJustificativa;
    QString Fversao;
    dfe::TdznTipoAmbiente FTpAmb = dfe::TdznTipoAmbiente::taHomologacao;
    QString FverAplic;
    int FcStat = 0;
    QString FxMotivo;
    int FcUF = 0;
    QDateTime FdhRecbto;
    QString FNomeArquivo;
    QString FXML_ProcInutNFe;
};

} // namespace nfe
