#pragma once
// Protocol-query request (consSitNFe).
#include "dfe_base/dznConversao.h"

#include <QString>

namespace nfe {

class TConsSitNFe {
public:
    dfe::TdznTipoAmbiente tpAmb = dfe::TdznTipoAmbiente::taProducao;
    QString chNFe;
    QString Versao;

    QString GerarXML() const;
    // Digits of chNFe + "-ped-sit.xml".
    QString ObterNomeArquivo() const;
};

} // namespace nfe
