#pragma once
// Authorisation protocol of one NF-e or NFC-e and the builder of its processed document: the
// nfeProc element joining the signed NFe, byte for byte, and the protNFe of the tax authority.
#include "dfe_base/dznConversao.h"
#include "dfe_base/dznGerador.h"

#include <QDateTime>
#include <QString>

namespace nfe {

using dfe::TdznTipoAmbiente;

// Namespace of the national NF-e layout.
inline const QString NAME_SPACE = QStringLiteral("xmlns=\"http://www.portalfiscal.inf.br/nfe\"");

class TProcNFe {
public:
    TProcNFe() = default;
    TProcNFe(const TProcNFe &) = delete;
    TProcNFe &operator=(const TProcNFe &) = delete;

    dfe::TGerador Gerador;
    QString PathNFe;
    QString PathRetConsReciNFe;
    QString PathRetConsSitNFe;
    TdznTipoAmbiente tpAmb{};
    QString verAplic;
    QString chNFe;
    QDateTime dhRecbto; // null: not set
    QString nProt;
    QString digVal;
    int cStat = 0;
    QString xMotivo;
    QString Versao;
    int cMsg = 0;
    QString xMsg;
    QString XML_NFe;  // the signed NFe, with or without XML declaration
    QString XML_prot; // the protNFe element as received

    // Builds the nfeProc text into Gerador.ArquivoFormatoXML; true when no alert was raised.
    // With one of XML_NFe and XML_prot empty nothing is written.
    bool GerarXML();
    // Copies every value but the Gerador.
    void Assign(const TProcNFe &Source);
};

} // namespace nfe
