/*
 * Passes each print call to the module created in the constructor. The PDF calls come in two
 * forms: a null stream makes the module export to a file, whose name is then copied into this
 * object, while a buffer over the caller's array collects the bytes in memory.
 */
#include "fiscal_print/DAZuNFeDANFEFR.h"

#include <QBuffer>

namespace fiscal_print {

// The module receives this object while it is still being constructed, with only its base part
// complete.
TDAZuNFeDANFEFR::TDAZuNFeDANFEFR() : FdmDanfe(std::make_unique<TDAZuNFeFRClass>(this)) {}

TDAZuNFeDANFEFR::~TDAZuNFeDANFEFR() = default;

void TDAZuNFeDANFEFR::ImprimirDANFE(nfe::TNFe *NFe) { FdmDanfe->ImprimirDANFE(NFe); }

void TDAZuNFeDANFEFR::ImprimirDANFEResumido(nfe::TNFe *NFe) { FdmDanfe->ImprimirDANFEResumido(NFe); }

void TDAZuNFeDANFEFR::ImprimirDANFEPDF(nfe::TNFe *NFe)
{
    FdmDanfe->ImprimirDANFEPDF(NFe, nullptr);
    // Must follow the export, because the name is read back from the module.
    SetArquivoPDF(FdmDanfe->ArquivoPDFExportado());
}

void TDAZuNFeDANFEFR::ImprimirDANFEPDF(QByteArray &pdf, nfe::TNFe *NFe)
{
    // Writes straight into the caller's array, so nothing is copied back afterwards.
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    FdmDanfe->ImprimirDANFEPDF(NFe, &buffer);
}

void TDAZuNFeDANFEFR::ImprimirEVENTO(nfe::TNFe *NFe) { FdmDanfe->ImprimirEVENTO(NFe); }

void TDAZuNFeDANFEFR::ImprimirEVENTOPDF(nfe::TNFe *NFe)
{
    FdmDanfe->ImprimirEVENTOPDF(NFe, nullptr);
    SetArquivoPDF(FdmDanfe->ArquivoPDFExportado());
}

void TDAZuNFeDANFEFR::ImprimirEVENTOPDF(QByteArray &pdf, nfe::TNFe *NFe)
{
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    FdmDanfe->ImprimirEVENTOPDF(NFe, &buffer);
}

void TDAZuNFeDANFEFR::ImprimirINUTILIZACAO(nfe::TNFe *NFe) { FdmDanfe->ImprimirINUTILIZACAO(NFe); }

void TDAZuNFeDANFEFR::ImprimirINUTILIZACAOPDF(nfe::TNFe *NFe)
{
    FdmDanfe->ImprimirINUTILIZACAOPDF(NFe, nullptr);
    SetArquivoPDF(FdmDanfe->ArquivoPDFExportado());
}

void TDAZuNFeDANFEFR::ImprimirINUTILIZACAOPDF(QByteArray &pdf, nfe::TNFe *NFe)
{
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    FdmDanfe->ImprimirINUTILIZACAOPDF(NFe, &buffer);
}

} // namespace fiscal_print
