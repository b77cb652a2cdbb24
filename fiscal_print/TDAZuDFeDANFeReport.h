#pragma once
// The abstract DANFE: the two-way link to the NF-e component, the settings every DANFE shares, the
// print operations (each fails until a renderer overrides it), the NF-e PDF folder tree, and the
// text builders and value calculators with which every renderer turns an NF-e into printed text.
#include "core/Currency.h"
#include "fiscal_print/TDAZuDFeReport.h"
#include "nfe_model/dznConversaoNFe.h"
#include "nfe_services/DAZuNFeDANFeInterface.h"

#include <QString>

namespace nfe {
class TNotasFiscais;
class TNFe;
} // namespace nfe

namespace fiscal_print {

enum class TdznTributos { trbNenhum, trbNormal, trbSeparadamente };
enum class TinfAdcProd { infNenhum, infDescricao, infSeparadamente };

// Members of the set of values that make an item's net amount.
enum TValorLiquido : unsigned { TVLFrete = 1, TVLDesconto = 2, TVLOutros = 4, TVLSeguros = 8 };
using TValorLiquidoFlag = unsigned;
constexpr TValorLiquidoFlag TVLTodos = TVLFrete | TVLDesconto | TVLOutros | TVLSeguros;

class TDAZuDFeDANFeReport : public TDAZuDFeReport, public nfe::IDAZuNFeDANFe {
public:
    TDAZuDFeDANFeReport();
    ~TDAZuDFeDANFeReport() override;

    QString NomeClasse() const override { return QStringLiteral("TDAZuDFeDANFeReport"); }
    // The last PDF written, seen through the component's DANFE interface too (its e-mail attaches it).
    QString ArquivoPDF() const override { return TDAZuDFeReport::ArquivoPDF(); }

    // The NF-e link: DAZuNFe() of nfe::IDAZuNFeDANFe; linking goes through SetDAZuNFe (two-way).
    void SetDAZuNFe(nfe::TDAZuNFe *componente);
    // The document set a print with no document takes: the one set here (not owned), otherwise the
    // linked component's.
    nfe::TNotasFiscais *NotasFiscais() const;
    void SetNotasFiscais(nfe::TNotasFiscais *notas) { m_notas = notas; }

    bool ImprimeTotalLiquido = false;
    QString ProtocoloNFe;
    bool NFeCancelada = false;
    bool ImprimeCodigoEan = false;
    bool ImprimeInfContr = true;
    bool ExibeICMSDesoneradoComoDesconto = false;
    core::Currency vTribFed, vTribEst, vTribMun;
    QString FonteTributos, ChaveTributos;
    TdznTributos ImprimeTributos = TdznTributos::trbNormal;
    bool QuebraLinhaEmDetalhamentos = true;
    bool ExibeTotalTributosItem = false;
    TinfAdcProd ExibeInforAdicProduto = TinfAdcProd::infDescricao;
    bool ImprimeNomeFantasia = false;
    bool ImprimeXPedNItemPed = false;

    // ---- print operations: "<operation> não implementado em: <class>" until overridden
    void ImprimirDANFE(nfe::TNFe *NFe = nullptr) override;
    // Prints ImprimirDANFE with NFeCancelada set; NFeCancelada is cleared again, also on failure.
    void ImprimirDANFECancelado(nfe::TNFe *NFe = nullptr) override;
    void ImprimirDANFEResumido(nfe::TNFe *NFe = nullptr) override;
    void ImprimirDANFEPDF(nfe::TNFe *NFe = nullptr) override;
    void ImprimirDANFEPDF(QByteArray &pdf, nfe::TNFe *NFe = nullptr) override;
    void ImprimirDANFEResumidoPDF(nfe::TNFe *NFe = nullptr) override;
    virtual void ImprimirDANFEResumidoPDF(QByteArray &pdf, nfe::TNFe *NFe = nullptr);
    void ImprimirEVENTO(nfe::TNFe *NFe = nullptr) override;
    void ImprimirEVENTOPDF(nfe::TNFe *NFe = nullptr) override;
    void ImprimirEVENTOPDF(QByteArray &pdf, nfe::TNFe *NFe = nullptr) override;
    void ImprimirINUTILIZACAO(nfe::TNFe *NFe = nullptr) override;
    void ImprimirINUTILIZACAOPDF(nfe::TNFe *NFe = nullptr) override;
    virtual void ImprimirINUTILIZACAOPDF(QByteArray &pdf, nfe::TNFe *NFe = nullptr);

    // The NF-e / NFC-e folder tree of the document being printed.
    QString GetSeparadorPathPDF(const QString &aInitialPath) const override;

    // ---- text builders and calculators
    QString CaractereQuebraDeLinha() const;
    virtual QString SeparadorDetalhamentos() const;
    virtual QString ManterCodigo(const QString &scEAN, const QString &scProd) const;
    virtual QString ManterNomeImpresso(const QString &sXNome, const QString &sXFant) const;
    virtual QString ManterUnidades(const QString &sUCom, const QString &sUTrib) const;
    // The second value is shown on its own line when it is above zero.
    virtual QString ManterQuantidades(const dfe::Decimal &dQCom, const dfe::Decimal &dQTrib = {}) const;
    virtual QString ManterValoresUnitarios(const dfe::Decimal &dVCom, const dfe::Decimal &dVTrib = {}) const;
    virtual QString ManterInfAdFisco(const nfe::TNFe &ANFe) const;
    virtual QString TrataDocumento(const QString &sCNPJCPF) const;
    virtual QString ManterinfAdProd(const nfe::TNFe &aNFE, int inItem) const;
    virtual QString ManterXPedNItemPed(const nfe::TNFe &aNFE, int inItem) const;
    virtual QString ManterInfCompl(const nfe::TNFe &ANFe) const;
    virtual QString ManterInfContr(const nfe::TNFe &ANFe) const;
    virtual QString ManterObsFisco(const nfe::TNFe &ANFe) const;
    virtual QString ManterProcreferenciado(const nfe::TNFe &ANFe) const;
    virtual QString ManterVprod(core::Currency dVProd, core::Currency dvDesc) const;
    virtual QString ManterCst(nfe::TdznCRT dCRT, dfe::TdznCSOSNIcms dCSOSN, dfe::TdznCSTIcms dCST) const;
    virtual QString ManterdvTotTrib(core::Currency dvTotTrib) const;
    QString ManterXProd(const nfe::TNFe &aNFE, int inItem) const;
    // Item amounts are exact (Currency); out-of-range items give 0.
    core::Currency CalcularValorLiquidoItem(const nfe::TNFe &ANFE, int ANItem, TValorLiquidoFlag ATipoCalculo) const;
    core::Currency CalcularValorLiquidoItem(const nfe::TNFe &ANFE, int ANItem) const;
    core::Currency CalcularValorDescontoItem(const nfe::TNFe &ANFE, int ANItem) const;
    core::Currency CalcularValorDescontoTotal(const nfe::TNFe &ANFE) const;

protected:
    [[noreturn]] void ErroAbstract(const QString &operacao) const;

private:
    nfe::TNotasFiscais *m_notas = nullptr;
};

} // namespace fiscal_print
