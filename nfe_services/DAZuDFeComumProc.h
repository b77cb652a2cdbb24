#pragma once
// Authorisation protocol of one document and the builder of its processed file: the document
// followed by its protocol inside a wrapper element, from fields or from saved files.
#include "dfe_base/DAZuXmlBase.h"

#include <QDateTime>
#include <QString>

namespace nfe {

class TProcDFe {
public:
    // For NF-e: layout version, the xmlns attribute text, "nfeProc" and "NFe".
    TProcDFe(const QString &AVersao, const QString &ANameSpace, const QString &AtagGrupo, const QString &AtagDFe);

    QString PathDFe;
    QString PathRetConsReciDFe;
    QString PathRetConsSitDFe;
    QString Id;
    dfe::TDAZuTipoAmbiente tpAmb = dfe::TDAZuTipoAmbiente::taProducao;
    QString verAplic;
    QString chDFe;
    QDateTime dhRecbto;
    QString nProt;
    QString digVal;
    int cStat = 0;
    QString xMotivo;
    int cMsg = 0;
    QString xMsg;
    QString XML_DFe;
    QString XML_prot;

    // The processed-document text, or empty when the document or the protocol is missing.
    // Raises dfe::EDAZuDFeException for a missing file or a document without key.
    QString GerarXML();
    // Copies every public field (the constructor values stay).
    void Assign(const TProcDFe &Source);

    const QString &Versao() const { return FVersao; }
    const QString &NameSpace() const { return FNameSpace; }
    const QString &TagGrupo() const { return FtagGrupo; }
    const QString &TagDFe() const { return FtagDFe; }

private:
    QString protocoloDosCampos() const;
    QString protocoloDoRecibo(const QString &arquivo);
    QString protocoloDaConsulta(const QString &arquivo);

    QString FVersao;
    QString FNameSpace;
    QString FtagGrupo;
    QString FtagDFe;
};

} // namespace nfe
