#pragma once
// Reader of NF-e / NFC-e XML text (a bare NFe or an nfeProc, layouts 2.00 to 4.00) into the NF-e
// model. It parses the text into an element tree (TLeitor::AnalisarXml) and reads elements by local
// name: group names exactly, field names without regard to case; quotes, line breaks, namespace
// prefixes and attribute order do not matter. Date-times keep the offset they were written with,
// tax ids the tag (CNPJ or CPF) they came in. It never clears the model as a whole:
// groups absent from the text leave their fields as they were, so read into a fresh TNFe when no
// stale value may survive.
#include "dfe_base/dznLeitor.h"
#include "nfe_model/dznNFe.h"

#include <QChar>
#include <QString>

namespace nfe {

class TNFeR {
public:
    explicit TNFeR(TNFe &AOwner) : NFe(&AOwner) {}
    TNFeR(const TNFeR &) = delete;
    TNFeR &operator=(const TNFeR &) = delete;

    dfe::TLeitor Leitor; // the caller puts the document text into Leitor.Arquivo
    TNFe *NFe;           // not owned

    // Reads Leitor.Arquivo into NFe; true at the end. Raises dfe::EDAZuXmlException for text that
    // is not XML (with line and column) or carries a DOCTYPE; platform::EDAZuException for a root
    // other than NFe/nfeProc (or of another namespace), no infNFe, or a missing Id or versao of
    // infNFe; conversion errors (platform::EConvertError) for malformed dates, item numbers and the
    // other integer fields named in the implementation.
    bool LerXml();
    // Whole-document checks of a loaded document (platform::EDAZuException naming what is
    // missing): ide, emit, det and total in infNFe; protNFe in an nfeProc; infProt with tpAmb,
    // verAplic, chNFe, dhRecbto, cStat and xMotivo in any protNFe.
    void VerificarGruposObrigatorios();

private:
    // Fields of the current group.
    QString str(const char *tag);
    QString esp(const char *tag);
    int inteiro(const char *tag);
    core::Currency dec(dfe::TdznTipoCampo tipo, const char *tag);
    dfe::Decimal exato(dfe::TdznTipoCampo tipo, const char *tag);
    QDateTime data(const char *tag);
    QDateTime dataHora(const char *tag);
    bool achou(int nivel, const QString &tag, int item = 1);
    // CNPJ of the current group, else its CPF; tag receives the one found (empty for neither).
    QString cnpjCpf(QString &tag);
    void exige(int nivel, const char *grupo, const char *dentro);
    void VerificarRaiz();

    bool v3() const { return NFe->infNFe.Versao >= 3.0 - 1e-9; }
    bool v4() const { return NFe->infNFe.Versao >= 4.0 - 1e-9; }

    void LerIde();
    void LerNFref();
    void LerEmit();
    void LerEndereco(TenderEmit &e);
    void LerAvulsa();
    void LerDest();
    void LerLocal(const QString &grupo, TRetirada &r);
    void LerautXML();
    void LerDet();
    void LerItem(TDetCollectionItem &item);
    void LerProd(TProd &p);
    void LerProdListas(TProd &p);
    void LerComb(TComb &c);
    void LerImposto(TDetCollectionItem &item);
    void LerICMS(TICMS &i);
    void LerTotal();
    void LerTransp();
    void LerCobr();
    void LerPag();
    void LerInfAdic();
    void LerCana();
    void LerAssinatura();
    void LerAgropecuario();
    void LerProtNFe();
};

} // namespace nfe
