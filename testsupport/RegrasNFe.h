#pragma once
// The tax authority's validation rules of an NF-e / NFC-e that the schema cannot see, as the Manual de
// Orientação do Contribuinte states them: each item's ICMS against its base and rate (528) and its product
// value against quantity and unit value, commercial and taxable (629, 630), the totals against the sums of the
// items (531 to 538, 564, 601 to 604, 685), the document total against its parts (610), the payments against the
// total (865, 866, 869), the issue moment against the moment of receipt (703; an NFC-e issued normally, 704) and
// the contingency moment too (558). FakeSefaz refuses a document that breaks one; tests read a document's values
// through LeituraNFe.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

namespace testsupport {

// The values of one document, read from its XML (the NFe element, with or without its namespace).
struct LeituraNFe {
    struct Item {
        QMap<QString, QString> prod;   // qCom, vUnCom, vProd, vDesc, vOutro, indTot ...
        QString grupoICMS;             // "ICMS00", "ICMSSN101" ...
        QMap<QString, QString> icms;   // the fields of that group
        QString vPIS, vCOFINS, vIPI, vII, vTotTrib;
    };
    QMap<QString, QString> ide;        // dhEmi, dhCont, tpEmis ...
    QList<Item> itens;
    QMap<QString, QString> icmsTot;
    struct Pagamento {
        QString tPag, xPag, vPag;
        bool cartao = false;           // carries the card group
    };
    QList<Pagamento> pagamentos;
    QString vTroco;
    bool lido = false;

    static LeituraNFe ler(const QByteArray &xml);
};

struct Rejeicao {
    int cStat = 0;
    QString motivo;
};

// The rules a document breaks, in the order above (empty: none). `recebimento` is the authority's clock.
QList<Rejeicao> regrasNFe(const LeituraNFe &d, const QDateTime &recebimento);
inline QList<Rejeicao> regrasNFe(const QByteArray &xml, const QDateTime &recebimento)
{
    return regrasNFe(LeituraNFe::ler(xml), recebimento);
}

// A decimal text of the layout as an exact integer of `casas` decimals ("" and text that is no number: 0).
__int128 decimalEscalado(const QString &texto, int casas);

} // namespace testsupport
