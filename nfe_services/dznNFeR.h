#pragma once
// Reader of NF-e / NFC-e XML text (a bare NFe or an nfeProc, layouts 2.00 to 4.00) into the NF-e
// model. It reads by tag positions with TLeitor: group tags are matched exactly (no prefixes, no
// other letter case), field tags without regard to case. It never clears the model as a whole:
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

    // Reads Leitor.Arquivo into NFe; true at the end. Raises platform::EDAZuException when the Id
    // or the versao of infNFe is missing, and conversion errors (platform::EConvertError) for
    // malformed dates, item numbers and the other integer fields named in the implementation.
    bool LerXml();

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

    QChar FAspas = QLatin1Char('"');
};

} // namespace nfe
