#pragma once
// Number-range voiding request (inutNFe, or procInutNFe when read back) and its reply (retInutNFe).
#include "dfe_base/dznConversao.h"
#include "dfe_base/dznSignature.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include "nfe_services/dznServicosComum.h"

namespace nfe {

class TRetInutNFe : public TLeitorResposta {
public:
    QString versao;
    QString Id;
    dfe::TdznTipoAmbiente tpAmb = dfe::TdznTipoAmbiente::taProducao;
    QString verAplic;
    int cStat = 0;
    QString xMotivo;
    QString xJust;
    int cUF = 0;
    int ano = 0;
    QString CNPJ;
    int Modelo = 0;
    int Serie = 0;
    int nNFIni = 0;
    int nNFFin = 0;
    QDateTime dhRecbto;
    QString nProt;
    QString XmlRetorno;

    // Reads a bare retInutNFe or one wrapped (procInutNFe). Never raises.
    bool LerXml();
    void Assign(const TRetInutNFe &o);
};

class TinutNFe {
public:
    dfe::TdznTipoAmbiente tpAmb = dfe::TdznTipoAmbiente::taProducao;
    int cUF = 0;
    int ano = 0;     // four or two digits
    QString CNPJ;    // CNPJ or CPF
    int modelo = 0;
    int serie = 0;
    int nNFIni = 0;
    int nNFFin = 0;
    QString xJust;
    QString IDInutilizacao;
    QString Versao;
    TRetInutNFe RetInutNFe;
    dfe::TSignature signature;
    QString XML;

    // Sets IDInutilizacao and turns a four-digit year into two digits.
    QString GerarXML();
    // Digits of IDInutilizacao + "-ped-inu.xml".
    QString ObterNomeArquivo() const;
    // Reads a file's text; file errors raise.
    bool LerXML(const QString &CaminhoArquivo);
    // Reads an inutNFe or a procInutNFe text (with its reply). Never raises.
    bool LerXMLFromString(const QString &AXML);
};

} // namespace nfe
