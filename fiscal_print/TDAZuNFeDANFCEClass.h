#pragma once
// NFC-e DANFE settings (roll width, items, one-line items, lateral QR code, change, payment text).
#include "fiscal_print/TDAZuDFeDANFeReport.h"

namespace nfe { struct TpagCollectionItem; }

namespace fiscal_print {

enum TDescricaoPagamento : unsigned { icaTipo = 1, icaBandeira = 2, icaAutorizacao = 4 };
using TDescricaoPagamentos = unsigned;

class TDAZuNFeDANFCEClass : public TDAZuDFeDANFeReport {
public:
    TDAZuNFeDANFCEClass() { FormularioContinuo = false; }
    QString NomeClasse() const override { return QStringLiteral("TDAZuNFeDANFCEClass"); }

    int EspacoFinal = 38;
    int LarguraBobina = 302;
    bool ImprimeDescAcrescItem = true;
    bool ImprimeItens = true;
    bool ViaConsumidor = false;
    core::Currency vTroco;
    bool ImprimeQRCodeLateral = false;
    bool ImprimeLogoLateral = false;
    TDescricaoPagamentos DescricaoPagamentos = icaTipo | icaBandeira;
    // Switching one on switches the other off; both may be off.
    bool ImprimeEmUmaLinha() const { return m_umaLinha; }
    void SetImprimeEmUmaLinha(bool valor);
    bool ImprimeEmDuasLinhas() const { return m_duasLinhas; }
    void SetImprimeEmDuasLinhas(bool valor);
    bool FormatarNumeroDocumento = true;

    virtual QString ManterDescricaoPagamentos(const nfe::TpagCollectionItem &aPagto) const;

private:
    bool m_umaLinha = false;
    bool m_duasLinhas = false;
};

} // namespace fiscal_print
