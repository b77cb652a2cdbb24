/*
 * Pairs a DANFE class, which holds the settings and the pointer to the note, with a layout class,
 * which holds the two reports and finds their controls by name. The public print calls take an
 * optional note, while the private ones carry the choices as parameters: cancelled or not, summary
 * or not, the filter and an optional byte array. The layout keeps a plain pointer back to its
 * DANFE object and, as a friend, can reach that object's private note, so the DANFE object must
 * outlive the layout.
 */
#pragma once
// The NFC-e DANFE drawn as a band report on a roll: sale (full or summary) and cancelled DANFE,
// printed, previewed or exported as PDF to a file or into memory.
#include "fiscal_print/TDAZuNFeDANFCEClass.h"
#include "platform/reports/Report.h"

#include <QByteArray>

namespace nfe { class TNFe; }

namespace fiscal_print {

enum class TDAZuNFeDANFCeFiltro { fiNenhum, fiPDF, fiHTML };

class TDAZuNFeDANFCeFortesFr;

class TDAZuNFeDANFCeFortes : public TDAZuNFeDANFCEClass {
public:
    TDAZuNFeDANFCeFortes();
    ~TDAZuNFeDANFCeFortes() override;
    QString NomeClasse() const override { return QStringLiteral("TDAZuNFeDANFCeFortes"); }

    // Hands out the font itself by reference, so callers change it in place and no setter exists.
    reports::FontSpec &FonteLinhaItem() { return FFonteLinhaItem; }
    int TamanhoLogoHeight = 50;
    int TamanhoLogoWidth = 77;

    void ImprimirDANFE(nfe::TNFe *NFe = nullptr) override;
    void ImprimirDANFECancelado(nfe::TNFe *NFe = nullptr) override;
    void ImprimirDANFEResumido(nfe::TNFe *NFe = nullptr) override;
    void ImprimirDANFEPDF(nfe::TNFe *NFe = nullptr) override;
    // The array comes before the note because only trailing parameters can have defaults. Being a
    // non-const reference, it needs an existing array from the caller.
    void ImprimirDANFEPDF(QByteArray &pdf, nfe::TNFe *NFe = nullptr) override;
    void ImprimirDANFEResumidoPDF(nfe::TNFe *NFe = nullptr) override;
    void ImprimirDANFEResumidoPDF(QByteArray &pdf, nfe::TNFe *NFe = nullptr) override;
    void ImprimirEVENTO(nfe::TNFe *NFe = nullptr) override;
    void ImprimirEVENTOPDF(nfe::TNFe *NFe = nullptr) override;
    void ImprimirEVENTOPDF(QByteArray &pdf, nfe::TNFe *NFe = nullptr) override;

protected:
    // Lays the report out; the number of pages prepared (a failure counts as none).
    virtual int Preparar(reports::Report &relatorio);

private:
    friend class TDAZuNFeDANFCeFortesFr;
    void AtribuirNFe(nfe::TNFe *NFe);
    void Imprimir(bool DanfeResumido, TDAZuNFeDANFCeFiltro AFiltro, QByteArray *AStream = nullptr);
    void ImprimirCancelado(bool DanfeResumido, TDAZuNFeDANFCeFiltro AFiltro, QByteArray *AStream = nullptr);
    // Has no default arguments, unlike the two above, so a call must spell out every choice,
    // including a null AStream.
    void ImprimirInterno(bool Cancelado, bool DanfeResumido, TDAZuNFeDANFCeFiltro AFiltro, QByteArray *AStream);

    reports::FontSpec FFonteLinhaItem;
    // A plain pointer that starts null and does not keep the note alive; the note must exist for
    // as long as this is read.
    nfe::TNFe *FpNFe = nullptr;
};

// The layout: rlVenda (sale) and rlCancelamento (cancellation) with the bands, controls and handlers.
class TDAZuNFeDANFCeFortesFr {
public:
    explicit TDAZuNFeDANFCeFortesFr(TDAZuNFeDANFCeFortes *AOwner);
    ~TDAZuNFeDANFCeFortesFr();
    // Declaring the copy operations as deleted also stops the compiler from generating moves, so a
    // layout stays at the address where it was built.
    TDAZuNFeDANFCeFortesFr(const TDAZuNFeDANFCeFortesFr &) = delete;
    TDAZuNFeDANFCeFortesFr &operator=(const TDAZuNFeDANFCeFortesFr &) = delete;

    reports::Report rlVenda;
    reports::Report rlCancelamento;
    bool fResumido = false;
    TDAZuNFeDANFCeFiltro fFiltro = TDAZuNFeDANFCeFiltro::fiNenhum;

    void AjustarPagina();
    void rlVendaBeforePrint();
    void rlCancelamentoBeforePrint();

private:
    void CriarVenda();
    void CriarCancelamento();
    double Largura(const reports::Report &r) const;
    nfe::TNFe &NFe() const;
    bool NaoAutorizada() const;
    QString Numero() const;
    QString Serie() const;
    QString Chave() const;
    QString TextoQRCode() const;
    QString URLConsulta() const;
    QString EnderecoDestinatario() const;

    void rlsbDetItemDataRecord(int RecNo);
    void rlsbPagamentosDataRecord(int RecNo);
    void rlbMsgContingenciaBeforePrint();
    void rlbLegendaBeforePrint();
    void rlbDetItemBeforePrint();
    void rlbDescItemBeforePrint();
    void rlbFreteItemBeforePrint();
    void rlbOutroItemBeforePrint();
    void rlbTotaisBeforePrint();
    void rlbPagamentoBeforePrint();
    void rlbChaveDeAcessoBeforePrint();
    void rlbConsumidorBeforePrint();
    void rlbQRLateralBeforePrint();
    void rlbRodapeBeforePrint();
    QString AjustarDescricaoAteTamanhoMaximo(const QString &modelo, const QString &xProd) const;

    // Finds a control by name and casts it to the requested type by reference, so a control of
    // another type raises std::bad_cast. The name must exist in that report, because the result is
    // dereferenced at once.
    template <typename T> T &ctl(reports::Report &r, const QString &nome) const
    {
        return dynamic_cast<T &>(*r.find(nome));
    }

    TDAZuNFeDANFCeFortes *fDAZuNFeDANFCeFortes = nullptr;
    int fNumItem = 0;
    int fNumPagto = 0;
};

} // namespace fiscal_print
