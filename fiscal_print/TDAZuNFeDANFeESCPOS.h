#pragma once
// The NFC-e DANFE on a receipt printer, also the print of an NFC-e cancellation event, of a
// number-range voiding and of free text: the POS driver's tag mark-up written line by line into
// its buffer, then printed with NumCopias copies.
#include "fiscal_print/TDAZuNFeDANFCEClass.h"
#include "platform/DAZuElo.h"

#include <QStringList>

namespace platform { class TDAZuPosPrinter; }
namespace nfe {
class TEventoNFe;
class TinutNFe;
} // namespace nfe

namespace fiscal_print {

class TDAZuNFeDANFeESCPOS : public TDAZuNFeDANFCEClass {
public:
    TDAZuNFeDANFeESCPOS();
    ~TDAZuNFeDANFeESCPOS() override;

    QString NomeClasse() const override { return QStringLiteral("TDAZuNFeDANFeESCPOS"); }

    // Not owned; cleared when the driver is destroyed.
    platform::TDAZuPosPrinter *PosPrinter() const { return m_posPrinter.get(); }
    void SetPosPrinter(platform::TDAZuPosPrinter *valor) { m_posPrinter.set(valor); }
    bool SuportaCondensado = true;

    // With NFeCancelada set, prints the cancellation instead.
    void ImprimirDANFE(nfe::TNFe *NFe = nullptr) override;
    // Without items; ImprimeItens is restored afterwards, also on failure.
    void ImprimirDANFEResumido(nfe::TNFe *NFe = nullptr) override;
    // The cancellation print: the document with the linked component's first event.
    void ImprimirDANFECancelado(nfe::TNFe *NFe = nullptr) override;
    void ImprimirEVENTO(nfe::TNFe *NFe = nullptr) override;
    // The voiding print of the linked component's voiding reply (the printer is activated first).
    void ImprimirINUTILIZACAO(nfe::TNFe *NFe = nullptr) override;
    // Free text: not activating the printer; AVias copies.
    void ImprimirRelatorio(const QStringList &ATexto, int AVias = 1, bool ACortaPapel = true, bool ALogo = true);

protected:
    // The linked component's event set and voiding object (none without a component).
    virtual nfe::TEventoNFe *EventosDoComponente() const;
    virtual nfe::TinutNFe *InutilizacaoDoComponente() const;

private:
    platform::TDAZuPosPrinter &impressora() const;
    void AtivarPosPrinter();
    void ImprimirCopias();
    void linha(const QString &texto);
    nfe::TNFe &DocumentoDoComponente(nfe::TNFe *NFe) const;

    int C() const;
    QString TC() const;
    bool FazerImpressaoLateral() const;
    // Columns of the text beside the logo or the QR code, in the condensed or the normal font: half the paper's,
    // as many as the area holds.
    int ColunasLaterais(bool condensado) const;
    QString LNNF() const;

    void MontarEnviarDANFE(nfe::TNFe *NFe, bool resumido);
    void GerarCabecalho();
    void GerarIdentificacaodoDANFE();
    QString GerarMensagemContingencia(QChar destaque) const;
    void GerarDetalhesProdutosServicos();
    void GerarInformacoesTotais();
    void GerarPagamentos();
    void GerarInformacoesConsultaChaveAcesso();
    QString CalcularDadosQRCode() const;
    QString GerarInformacoesConsumidor(bool lateral) const;
    QString GerarInformacoesIdentificacaoNFCe(bool lateral) const;
    QString GerarMensagemFiscal(bool lateral) const;
    QString GerarInformacoesQRCode(const QString &dados, bool cancelamento) const;
    void GerarQRCodeLateral(const QString &dados);
    void GerarQRCodeEmpilhado(const QString &dados);
    void GerarMensagemInteresseContribuinte();
    void GerarTotalTributos();
    void GerarRodape();
    void GerarDadosEvento(nfe::TEventoNFe &eventos);
    void GerarObservacoesEvento(nfe::TEventoNFe &eventos);

    platform::TDAZuElo<platform::TDAZuPosPrinter> m_posPrinter;
    nfe::TNFe *m_nfe = nullptr;
};

} // namespace fiscal_print
