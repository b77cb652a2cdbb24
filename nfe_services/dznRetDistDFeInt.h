#pragma once
// Reply of the national distribution service (retDistDFeInt): the status, the sequence numbers
// and the documents, each compressed and Base64-encoded in a docZip element. Each document is
// unpacked and read as an NF-e summary, an event summary, a processed NF-e or a processed event.
#include "core/Currency.h"
#include "dfe_base/dznConversao.h"
#include "dfe_base/dznLeitor.h"
#include "nfe_services/dznServicosComum.h"
#include "nfe_model/TDAZuObjectList.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace nfe {

struct TresDFe {
    QString chDFe;
    QString CNPJCPF;
    QString xNome;
    QString IE;
    QDateTime dhEmi;
    dfe::TdznTipoNFe tpNF = dfe::TdznTipoNFe::tnEntrada;
    core::Currency vNF;
    QString digVal;
    QDateTime dhRecbto;
    QString nProt;
    dfe::TSituacaoDFe cSitDFe = dfe::TSituacaoDFe::snAutorizado;
};

struct TresEvento {
    int cOrgao = 0;
    QString CNPJCPF;
    QString chDFe;
    QDateTime dhEvento;
    dfe::TdznTpEvento tpEvento = dfe::TdznTpEvento::teNaoMapeado;
    qint8 nSeqEvento = 0;
    QString xEvento;
    QDateTime dhRecbto;
    QString nProt;
};

struct TDetEventoEmit {
    QString CNPJ;
    QString IE;
    QString xNome;
};

struct TprocEvento_DetEvento {
    QString versao;
    QString descEvento;
    QString nProt;
    QString xJust;
    QString xCorrecao;
    int tpAutor = 0;
    QString verAplic;
    TDetEventoEmit Emit; // "emit" is a Qt keyword
};

struct TprocEvento_RetInfEvento {
    QString Id;
    dfe::TdznTipoAmbiente tpAmb = dfe::TdznTipoAmbiente::taHomologacao;
    QString verAplic;
    int cOrgao = 0;
    int cStat = 0;
    QString xMotivo;
    QString chDFe;
    dfe::TdznTpEvento tpEvento = dfe::TdznTpEvento::teNaoMapeado;
    QString xEvento;
    int nSeqEvento = 0;
    QString CNPJDest;
    QString emailDest;
    int cOrgaoAutor = 0;
    QDateTime dhRegEvento;
    QString nProt;
};

struct TprocEvento {
    QString Id;
    int cOrgao = 0;
    dfe::TdznTipoAmbiente tpAmb = dfe::TdznTipoAmbiente::taHomologacao;
    QString CNPJ;
    QString chDFe;
    QDateTime dhEvento;
    dfe::TdznTpEvento tpEvento = dfe::TdznTpEvento::teNaoMapeado;
    int nSeqEvento = 0;
    QString verEvento;
    TprocEvento_DetEvento detEvento;
    TprocEvento_RetInfEvento RetinfEvento;
};

struct TdocZipCollectionItem {
    QString NSU; // as received
    dfe::TSchemaDFe schema = dfe::TSchemaDFe::schresNFe;
    QString InfZip;
    TresDFe resDFe;
    TresEvento resEvento;
    TprocEvento procEvento;
    QString XML; // the unpacked document, with an XML declaration
    QString NomeArq;
};
using TdocZipCollection = TDAZuObjectList<TdocZipCollectionItem>;

class TRetDistDFeInt : public TLeitorResposta {
public:
    explicit TRetDistDFeInt(const QString &AtpDFe = QStringLiteral("NFe"));

    dfe::TLeitor Leitor;
    QString versao;
    dfe::TdznTipoAmbiente tpAmb = dfe::TdznTipoAmbiente::taHomologacao;
    QString verAplic;
    int cStat = 0;
    QString xMotivo;
    QDateTime dhResp;
    QString ultNSU; // as received, zeros kept
    QString maxNSU;
    QString XML;
    TdocZipCollection docZip;
    QString tpDFe;

    // Reads Leitor.Arquivo. False (with ErroLeitura) when it is not XML or its root is not
    // retDistDFeInt. A document that cannot be
    // decoded ends the read with an error; the documents read before it stay in docZip.
    bool LerXml();
    bool LerXMLFromFile(const QString &CaminhoArquivo);

private:
    void lerDocumento(TdocZipCollectionItem &item, const QString &documento);
};

// Largest document a docZip may unpack to.
inline constexpr qsizetype TamanhoMaximoDocZip = 16 * 1024 * 1024;

// Unpacks a gzip, zlib or raw deflate stream, or the first entry of a ZIP archive, told apart
// by their headers. Raises platform::EDAZuException on corrupt data or output above the limit.
QByteArray DescompactarDocumento(const QByteArray &dados, qsizetype limite = TamanhoMaximoDocZip);

} // namespace nfe
