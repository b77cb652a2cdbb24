#pragma once
// The issued and cancelled document lists of the sales reports, as the monthly fiscal archive asks them: the
// list of the kind written as PDF for the month, "0" as CFOP filter and no customer.
#include "fiscal/uEnvioCFe.h"

namespace backoffice {

class RelatorioDocumentosFiscaisVendas : public fiscal::RelatorioDocumentosFiscais {
public:
    // On the shared connection, for the session's company. True only when the list had rows (then the file
    // exists, replacing an older one); without rows no file is written.
    bool GeraRelatorioCFe(int indice, const QDateTime &inicio, const QDateTime &fim, const QString &tipoFiscal,
                          const QString &arquivoPdf) override;
};

} // namespace backoffice
