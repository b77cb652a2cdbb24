#pragma once
// Taxpayer register query request (ConsCad).
#include <QString>

namespace nfe {

class TConsCad {
public:
    QString UF;
    QString IE;
    QString CNPJ;
    QString CPF;
    QString Versao;

    // One document element: IE when set, else CNPJ when set, else CPF.
    QString GerarXML() const;
};

} // namespace nfe
