#pragma once
// What the NF-e component asks of its DANFE printer. The printers live in a higher layer and
// implement this interface; the component and the printer hold weak links to each other, and
// destroying either side clears the other's link.
#include "dfe_base/dznConversao.h"

#include <QByteArray>
#include <QString>

namespace nfe {

class TNFe;
class TDAZuNFe;

class IDAZuNFeDANFe {
public:
    IDAZuNFeDANFe() = default;
    IDAZuNFeDANFe(const IDAZuNFeDANFe &) = delete;
    IDAZuNFeDANFe &operator=(const IDAZuNFeDANFe &) = delete;
    // Clears the component's link to this printer.
    virtual ~IDAZuNFeDANFe();

    // The linked component (not owned); set through TDAZuNFe::SetDANFE.
    TDAZuNFe *DAZuNFe() const { return FDAZuNFe; }

    // A null document means the linked component's current documents. Each operation fails with
    // EDAZuNFeException until a printer implements it.
    virtual void ImprimirDANFE(TNFe *NFe = nullptr);
    virtual void ImprimirDANFECancelado(TNFe *NFe = nullptr);
    virtual void ImprimirDANFEResumido(TNFe *NFe = nullptr);
    virtual void ImprimirDANFEPDF(TNFe *NFe = nullptr);
    virtual void ImprimirDANFEPDF(QByteArray &pdf, TNFe *NFe = nullptr);
    virtual void ImprimirDANFEResumidoPDF(TNFe *NFe = nullptr);
    virtual void ImprimirEVENTO(TNFe *NFe = nullptr);
    virtual void ImprimirEVENTOPDF(TNFe *NFe = nullptr);
    virtual void ImprimirEVENTOPDF(QByteArray &pdf, TNFe *NFe = nullptr);
    virtual void ImprimirINUTILIZACAO(TNFe *NFe = nullptr);
    virtual void ImprimirINUTILIZACAOPDF(TNFe *NFe = nullptr);

    virtual dfe::TdznTipoImpressao TipoDANFE() const { return FTipoDANFE; }
    virtual void SetTipoDANFE(dfe::TdznTipoImpressao value) { FTipoDANFE = value; }
    // Path of the last PDF written.
    virtual QString ArquivoPDF() const { return {}; }

private:
    friend class TDAZuNFe;
    TDAZuNFe *FDAZuNFe = nullptr;
    dfe::TdznTipoImpressao FTipoDANFE = dfe::TdznTipoImpressao::tiRetrato;
};

} // namespace nfe
