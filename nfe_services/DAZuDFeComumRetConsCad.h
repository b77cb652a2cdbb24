/*
 * Plain value types for the register reply, detached from the XML they were read from. Put the
 * reply text in XmlRetorno, call LerXML, then read the status fields and the records in InfCad.
 */
#pragma once
// Reader of the taxpayer register query reply (retConsCad): the query status and one record per
// registered establishment found.
#include "nfe_model/TDAZuObjectList.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include "nfe_services/dznServicosComum.h"

namespace dfe {
class TDAZuXmlNode;
}

namespace nfe {

struct TInfCadCollectionItem {
    QString IE;
    QString CNPJ;
    QString CPF;
    QString UF;
    int cSit = 0;
    int indCredNFe = 0;
    int indCredCTe = 0;
    QString xNome;
    QString xFant;
    QString xRegApur;
    int CNAE = 0;
    QDate dIniAtiv;
    QDate dUltSit;
    QDate dBaixa;
    QString IEUnica;
    QString IEAtual;
    QString xLgr;
    QString nro;
    QString xCpl;
    QString xBairro;
    int cMun = 0;
    QString xMun;
    // Held as a number, so a leading zero is lost: 01310100 is kept as 1310100 and needs padding
    // to 8 digits when shown.
    int CEP = 0;
};
using TInfCadCollection = TDAZuObjectList<TInfCadCollectionItem>;

class TRetConsCad : public TLeitorResposta {
public:
    QString versao;
    QString verAplic;
    int cStat = 0;
    QString xMotivo;
    QString UF;
    QString IE;
    QString CNPJ;
    QString CPF;
    QDateTime dhCons;
    int cUF = 0;
    TInfCadCollection InfCad;
    QString XmlRetorno;

    // Never raises.
    bool LerXML();

private:
    // Expects a non-null infCons node, which LerXML checks before the call.
    void Ler_InfCad(dfe::TDAZuXmlNode *infCons);
    void Ler_Endereco(dfe::TDAZuXmlNode *infCad, TInfCadCollectionItem &item);
};

} // namespace nfe
