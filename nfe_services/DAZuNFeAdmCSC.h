#pragma once
// CSC administration request (admCscNFCe) and reply (retAdmCscNFCe).
#include "dfe_base/dznConversao.h"
#include "nfe_model/TDAZuObjectList.h"
#include "nfe_model/dznConversaoNFe.h"

#include <QString>
#include "nfe_services/dznServicosComum.h"

namespace nfe {

class TAdmCSCNFCe {
public:
    QString Versao;
    dfe::TdznTipoAmbiente tpAmb = dfe::TdznTipoAmbiente::taProducao;
    TdznIndOperacao indOP = TdznIndOperacao::ioConsultaCSC;
    QString raizCNPJ;
    int idCsc = 0;
    QString codigoCsc; // secret: only for a revocation, never saved in clear

    QString GerarXML() const;
    // The same request with the CSC masked: the form to keep in saved files and logs.
    QString GerarXMLMascarado() const;
    // Now as "yyyyMMddHHmmss" + "-ped-csc.xml".
    QString ObterNomeArquivo() const;

private:
    QString gerar(const QString &csc) const;
};

struct TRetdadosCscCollectionItem {
    int idCsc = 0;
    QString codigoCsc; // secret
};
using TRetdadosCscCollection = TDAZuObjectList<TRetdadosCscCollectionItem>;

class TRetAdmCSCNFCe : public TLeitorResposta {
public:
    QString versao;
    dfe::TdznTipoAmbiente tpAmb = dfe::TdznTipoAmbiente::taProducao;
    TdznIndOperacao indOP = TdznIndOperacao::ioConsultaCSC;
    int cStat = 0;
    QString xMotivo;
    TRetdadosCscCollection dadosCsc;
    QString XmlRetorno;

    // Never raises.
    bool LerXml();
};

// The text with the content of every codigoCsc element replaced by asterisks.
QString MascararCSC(const QString &xml);

} // namespace nfe
