#pragma once
// The CF-e extract on a receipt printer: full, summary and cancellation extracts written as the POS
// driver's tag mark-up into its buffer, then printed with NumCopias copies.
#include "fiscal_print/TDAZuSATExtratoClass.h"
#include "platform/DAZuElo.h"

#include <QStringList>

namespace platform { class TDAZuPosPrinter; }

namespace fiscal_print {

enum class TAutoSimNao { rAuto, rSim, rNao };

class TDAZuSATExtratoESCPOS : public TDAZuSATExtratoClass {
public:
    TDAZuSATExtratoESCPOS();
    ~TDAZuSATExtratoESCPOS() override;

    QString NomeClasse() const override { return QStringLiteral("TDAZuSATExtratoESCPOS"); }

    bool AjusteDeAlturaLogoLateral = false;
    TAutoSimNao ImprimeChaveEmUmaLinha = TAutoSimNao::rAuto;
    // Not owned; cleared when the driver is destroyed.
    platform::TDAZuPosPrinter *PosPrinter() const { return m_posPrinter.get(); }
    void SetPosPrinter(platform::TDAZuPosPrinter *valor) { m_posPrinter.set(valor); }

    void ImprimirExtrato(sat::dznCFe::TCFe *ACFe = nullptr) override;
    void ImprimirExtratoResumido(sat::dznCFe::TCFe *ACFe = nullptr) override;
    void ImprimirExtratoCancelamento(sat::dznCFe::TCFe *ACFe = nullptr,
                                     sat::dznCFeCanc::TCFeCanc *ACFeCanc = nullptr) override;
    // Stream prints are refused ("Este componente de impressão não da suporte a impressão em Stream").
    void ImprimirExtrato(QIODevice *AStream, sat::dznCFe::TCFe *ACFe = nullptr) override;
    void ImprimirExtratoResumido(QIODevice *AStream, sat::dznCFe::TCFe *ACFe = nullptr) override;
    void ImprimirExtratoCancelamento(QIODevice *AStream, sat::dznCFe::TCFe *ACFe = nullptr,
                                     sat::dznCFeCanc::TCFeCanc *ACFeCanc = nullptr) override;

private:
    platform::TDAZuPosPrinter &impressora() const;
    void AtivarPosPrinter();
    void ImprimirCopias();
    bool SuportaQRCodeLateral() const;
    bool SuportaLogoLateral() const;
    // Condensed columns of the text beside the logo or the QR code: half the paper's, as many as the area holds.
    int ColunasLaterais() const;
    QString LinhaEnderecoEmissor() const;
    QString ComandosQRCode(const QString &dados) const;
    QString SerialSAT(int nserie) const;
    void linha(const QString &texto);

    void GerarCabecalho(bool cancelamento);
    void GerarItens();
    void GerarTotais(bool cancelamento);
    void GerarPagamentos();
    void GerarObsFisco();
    void GerarDadosEntrega();
    void GerarObsContribuinte(bool resumido);
    void GerarRodape(bool cancelamento);
    void GerarDadosCancelamento();
    void GerarFechamento();
    void GerarChaveBarras(const QString &id);
    void GerarQRCodeLateral(const QString &dados, const QString &texto);

    platform::TDAZuElo<platform::TDAZuPosPrinter> m_posPrinter;
};

} // namespace fiscal_print
