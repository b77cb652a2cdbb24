#pragma once
// A scripted fiscal printer: records every command with its arguments in order ("VendeItem 1|PIZZA|FF|..."),
// holds the rate and payment-index tables, keeps a state and the coupon counter, and raises on a chosen
// command.
#include "platform/FiscalPrinter.h"

#include <QSet>
#include <QStringList>

namespace testsupport {

class EcfRoteirizado : public platform::FiscalPrinter {
public:
    QStringList comandos;
    // When set, every command is also written here (shared with the card-terminal fake to see the order).
    QStringList *diario = nullptr;
    platform::ConfiguracaoECF configuracao;
    QSet<QString> aliquotas;   // rates the printer holds, with two decimals ("12.00")
    QSet<QString> indicesFPG;  // payment form indexes it knows
    // Commands (by name) that raise EDAZuException("Falha: <name>").
    QSet<QString> falhas;
    // Ativar raises with this text when not empty.
    QString erroAtivar;
    platform::TDAZuECFEstado estado = platform::TDAZuECFEstado::estLivre;
    int coo = 100;             // the last coupon's counter
    int linhasEntreCupons = 5;
    platform::Currency subtotal, totalPago;

    // The commands without the questions (state, counters, lookups), as the paper shows them.
    QStringList impressos() const;

    void Configura(const platform::ConfiguracaoECF &cfg) override;
    void Ativar() override;
    void Desativar() override;
    bool Ativo() const override { return m_ativo; }
    platform::TDAZuECFEstado Estado() override;

    void TestaPodeAbrirCupom() override;
    bool AchaICMSAliquota(platform::Currency aliquota) override;
    bool AchaFPGIndice(const QString &indice) override;

    void AbreCupom(const QString &cpfCnpj, const QString &nome, const QString &endereco) override;
    void VendeItem(const QString &codigo, const QString &descricao, const QString &aliquota, platform::Quantity qtd,
                   platform::Currency unitario, platform::Currency desconto, const QString &tipoDesconto,
                   const QString &descontoAcrescimo, const QString &unidade, int departamento) override;
    void SubtotalizaCupom(platform::Currency descontoAcrescimo, const QString &mensagemRodape) override;
    void SubtotalizaNaoFiscal(platform::Currency descontoAcrescimo, const QString &mensagemRodape) override;
    void EfetuaPagamento(const QString &codFormaPagto, platform::Currency valor) override;
    void EfetuaPagamentoNaoFiscal(const QString &codFormaPagto, platform::Currency valor) override;
    void InfoRodape(const platform::InfoRodapeCupom &info) override;
    void FechaCupom(const QString &observacao) override;
    void FechaNaoFiscal(const QString &observacao) override;
    void CancelaCupom() override;
    void CancelaNaoFiscal() override;
    void CorrigeEstadoErro() override;

    void AbreRelatorioGerencial() override;
    void LinhaRelatorioGerencial(const QString &linhas) override;
    void FechaRelatorio() override;
    void AbreCupomVinculado(const QString &coo, const QString &codFormaPagto, platform::Currency valor) override;
    void LinhaCupomVinculado(const QString &linhas) override;

    int LinhasEntreCupons() override;
    void PulaLinhas(int linhas) override;
    void CortaPapel() override;

    void LeituraX() override;
    void ReducaoZ() override;
    void LeituraMemoriaFiscal(const QDate &inicio, const QDate &fim, bool simplificada) override;
    void LeituraMemoriaFiscal(int cooInicial, int cooFinal, bool simplificada) override;

    QString NumCupom() override;
    platform::Currency Subtotal() override;
    platform::Currency TotalPago() override;

private:
    void registra(const QString &nome, const QStringList &args = {});
    bool m_ativo = false;
};

} // namespace testsupport
