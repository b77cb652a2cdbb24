/*
 * Passes the request to ExportaRelatorioCFe with the shared connection and the session's company;
 * just the dates go on, so `fim` counts as a whole last day.
 */
#include "backoffice/RelatorioDocumentosFiscais.h"

#include "backoffice/RelatorioVendas.h"
#include "core/AppContext.h"
#include "core/Projeto.h"

namespace backoffice {

bool RelatorioDocumentosFiscaisVendas::GeraRelatorioCFe(int indice, const QDateTime &inicio, const QDateTime &fim,
                                                        const QString &tipoFiscal, const QString &arquivoPdf)
{
    return ExportaRelatorioCFe(core::conexao(), core::RecProj().iEmp, indice, inicio.date(), fim.date(), tipoFiscal, arquivoPdf);
}

} // namespace backoffice
