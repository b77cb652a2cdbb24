/*
 * Gives callers a DANFE whose layout settings are stored in an owned module instead of in this
 * class. Setters write directly to the module's fields and getters read them back, so a change
 * made through dmDanfe() shows here too. Settings should be in place before a print operation is
 * called, since that call goes to the same module. The prepared reports are also fetched from it,
 * with separate ones for the note, the event and the number invalidation.
 */
#pragma once
// The NF-e DANFE printed through a report layout: a DANFE like the others, doing its work through
// its report-data module, to which it forwards its layout settings and its print operations.
#include "fiscal_print/DAZuNFeDANFEFRDM.h"
#include "fiscal_print/TDAZuNFeDANFEClass.h"

#include <memory>

namespace fiscal_print {

class TDAZuNFeDANFEFR : public TDAZuNFeDANFEClass {
public:
    TDAZuNFeDANFEFR();
    ~TDAZuNFeDANFEFR() override;
    QString NomeClasse() const override { return QStringLiteral("TDAZuNFeDANFEFR"); }

    // Direct access to the module, valid only while this object lives.
    TDAZuNFeFRClass &dmDanfe() { return *FdmDanfe; }

    // A layout setting that nothing here reads.
    int EspessuraBorda = 1;
    // Held in this object itself, unlike the settings below, so setting it does not change the
    // module.
    QString MarcaDaguaMSG;

    // ---- settings living in the module
    QString FastFile() const { return FdmDanfe->FastFile; }
    // Stores the text as given; no check is made here that such a layout exists.
    void SetFastFile(const QString &v) { FdmDanfe->FastFile = v; }
    QString FastFileEvento() const { return FdmDanfe->FastFileEvento; }
    void SetFastFileEvento(const QString &v) { FdmDanfe->FastFileEvento = v; }
    QString FastFileInutilizacao() const { return FdmDanfe->FastFileInutilizacao; }
    void SetFastFileInutilizacao(const QString &v) { FdmDanfe->FastFileInutilizacao = v; }
    bool IncorporarBackgroundPdf() const { return FdmDanfe->IncorporarBackgroundPdf; }
    void SetIncorporarBackgroundPdf(bool v) { FdmDanfe->IncorporarBackgroundPdf = v; }
    bool IncorporarFontesPdf() const { return FdmDanfe->IncorporarFontesPdf; }
    void SetIncorporarFontesPdf(bool v) { FdmDanfe->IncorporarFontesPdf = v; }
    bool OtimizaImpressaoPdf() const { return FdmDanfe->OtimizaImpressaoPdf; }
    void SetOtimizaImpressaoPdf(bool v) { FdmDanfe->OtimizaImpressaoPdf = v; }
    TfrxPrintMode PrintMode() const { return FdmDanfe->PrintMode; }
    void SetPrintMode(TfrxPrintMode v) { FdmDanfe->PrintMode = v; }
    int PrintOnSheet() const { return FdmDanfe->PrintOnSheet; }
    void SetPrintOnSheet(int v) { FdmDanfe->PrintOnSheet = v; }
    // Returns a copy, so changing the result has no effect on the module; pass the changed set to
    // SetBorderIcon.
    TBorderIcons BorderIcon() const { return FdmDanfe->BorderIcon; }
    void SetBorderIcon(const TBorderIcons &v) { FdmDanfe->BorderIcon = v; }
    bool ExibeCaptionButton() const { return FdmDanfe->ExibeCaptionButton; }
    void SetExibeCaptionButton(bool v) { FdmDanfe->ExibeCaptionButton = v; }
    TfrxZoomMode ZoomModePadrao() const { return FdmDanfe->ZoomModePadrao; }
    void SetZoomModePadrao(TfrxZoomMode v) { FdmDanfe->ZoomModePadrao = v; }
    bool ThreadSafe() const { return FdmDanfe->ThreadSafe; }
    // Only hands the flag to the module; this class does no locking of its own.
    void SetThreadSafe(bool v) { FdmDanfe->ThreadSafe = v; }

    // Passes on the module's pointer as received, so test it for null before use.
    reports::PreparedReport *PreparedReport() { return FdmDanfe->GetPreparedReport(); }
    reports::PreparedReport *PreparedReportEvento() { return FdmDanfe->GetPreparedReportEvento(); }
    reports::PreparedReport *PreparedReportInutilizacao() { return FdmDanfe->GetPreparedReportInutilizacao(); }

    // ---- print operations
    void ImprimirDANFE(nfe::TNFe *NFe = nullptr) override;
    void ImprimirDANFEResumido(nfe::TNFe *NFe = nullptr) override;
    void ImprimirDANFEPDF(nfe::TNFe *NFe = nullptr) override;
    // Fills the caller's array and, unlike the overload without one, leaves the stored PDF file
    // name alone.
    void ImprimirDANFEPDF(QByteArray &pdf, nfe::TNFe *NFe = nullptr) override;
    void ImprimirEVENTO(nfe::TNFe *NFe = nullptr) override;
    void ImprimirEVENTOPDF(nfe::TNFe *NFe = nullptr) override;
    void ImprimirEVENTOPDF(QByteArray &pdf, nfe::TNFe *NFe = nullptr) override;
    void ImprimirINUTILIZACAO(nfe::TNFe *NFe = nullptr) override;
    void ImprimirINUTILIZACAOPDF(nfe::TNFe *NFe = nullptr) override;
    void ImprimirINUTILIZACAOPDF(QByteArray &pdf, nfe::TNFe *NFe = nullptr) override;

private:
    // Created in the constructor and not replaced afterwards, which is why the forwarding methods
    // use it without a null check. Sole ownership ends the module together with this object and
    // makes the class non-copyable.
    std::unique_ptr<TDAZuNFeFRClass> FdmDanfe;
};

} // namespace fiscal_print
