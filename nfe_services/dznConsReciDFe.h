#pragma once
// Receipt query (consReciNFe), its reply with the protocols of a batch (retConsReciNFe), and the
// reply of an asynchronous batch send (retEnviNFe).
#include "dfe_base/dznConversao.h"
#include "dfe_base/dznGerador.h"
#include "dfe_base/dznLeitor.h"
#include "nfe_services/dznServicosComum.h"
#include "nfe_model/TDAZuObjectList.h"

#include <QDateTime>
#include <QString>

namespace nfe {

class TConsReciDFe {
public:
    TConsReciDFe(const QString &AVersao, const QString &ANameSpace, const QString &AtagGrupoMsg);

    dfe::TGerador Gerador;
    dfe::TdznTipoAmbiente tpAmb = dfe::TdznTipoAmbiente::taProducao;
    QString nRec;
    QString Versao;
    QString NameSpace;
    QString tagGrupoMsg; // document type, "NFe"

    // True when the generator recorded no alert; the text is in Gerador.ArquivoFormatoXML.
    bool GerarXML();
    // Digits of nRec + "-ped-rec.xml".
    QString ObterNomeArquivo() const;
};

struct TProtDFeCollectionItem {
    QString Id;
    dfe::TdznTipoAmbiente tpAmb = dfe::TdznTipoAmbiente::taProducao;
    QString verAplic;
    QString chDFe;
    QDateTime dhRecbto;
    QString nProt;
    QString digVal;
    int cStat = 0;
    QString xMotivo;
    QString XMLprotDFe; // the whole protocol group as received
    int cMsg = 0;
    QString xMsg;
};
using TProtDFeCollection = TDAZuObjectList<TProtDFeCollectionItem>;

class TRetConsReciDFe : public TLeitorResposta {
public:
    explicit TRetConsReciDFe(const QString &AtagGrupoMsg = QStringLiteral("NFe")) : tagGrupoMsg(AtagGrupoMsg) {}

    dfe::TLeitor Leitor; // the caller puts the reply into Leitor.Arquivo
    QString versao;
    dfe::TdznTipoAmbiente tpAmb = dfe::TdznTipoAmbiente::taProducao;
    QString verAplic;
    QString nRec;
    int cStat = 0;
    QString xMotivo;
    int cUF = 0;
    int cMsg = 0;
    QString xMsg;
    TProtDFeCollection ProtDFe;
    QString tagGrupoMsg;

    // Protocols are read only for a processed batch (104). Never raises: false with ErroLeitura.
    bool LerXML();
};

struct TInfREC {
    QString nRec;
    QDateTime dhRecbto;
    int tMed = 0;
};

class TretEnvNFe : public TLeitorResposta {
public:
    QString versao;
    dfe::TdznTipoAmbiente tpAmb = dfe::TdznTipoAmbiente::taProducao;
    int cStat = 0;
    dfe::TLeitor Leitor;
    int cUF = 0;
    QString verAplic;
    QString xMotivo;
    TInfREC infRec;

    // Never raises: false with ErroLeitura.
    bool LerXml();
};

} // namespace nfe
