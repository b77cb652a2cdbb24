#pragma once
// Distribution of documents of interest (distDFeInt) from the national environment: by last
// NSU, by one NSU or by access key. Names every unpacked document, lists the names and saves the
// documents (event documents only when asked) under the download folder.
#include "nfe_services/DAZuNFeWebServices.h"
#include "nfe_services/dznRetDistDFeInt.h"

#include <QStringList>

#include <memory>

namespace nfe {

class TDistribuicaoDFe : public TNFeWebService {
public:
    explicit TDistribuicaoDFe(TDAZuNFe &AOwner);
    ~TDistribuicaoDFe() override;
    QString ClassName() const override { return QStringLiteral("TDistribuicaoDFe"); }
    void Clear() override;

    // Inputs; they survive Clear.
    int cUFAutor = 0;
    QString CNPJCPF;
    QString ultNSU;
    QString NSU;
    QString chNFe;

    const QString &NomeArq() const { return FNomeArq; }
    // Full names of the named documents of the last reply, in reply order.
    const QStringList &ListaArqs() const { return FlistaArqs; }
    TRetDistDFeInt &retDistDFeInt() const { return *FretDistDFeInt; }

    // Folder of a document (under the download folder), or empty for a kind without one.
    QString GerarPathDistribuicao(const TdocZipCollectionItem &AItem);

protected:
    void DefinirServicoEAction() override;
    void DefinirURL() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    QString GerarMsgLog() override;
    QString GerarMsgErro(const std::exception &) override;

private:
    void tratarDocumentos();
    // File name of a document from its key or event Id, or empty when they are not what a key
    // or an Id must be.
    static QString nomeDoDocumento(const TdocZipCollectionItem &item);

    QString FNomeArq;
    QStringList FlistaArqs;
    std::unique_ptr<TRetDistDFeInt> FretDistDFeInt;
};

} // namespace nfe
