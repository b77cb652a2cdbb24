#pragma once
// TfrmControleDeliveryFechamento ("Delivery - Fechamento"): the payments of one delivery sale, stored as
// advance payments of the open order (payment mode) or closing the sale (full closing, venda_concluida).
// The rules live in RegrasDeliveryFechamento and ConfirmacaoDelivery; the form only drives them.
#include "core/CampoNumero.h"
#include "core/Currency.h"
#include "core/uModelo.h"
#include "delivery/RegrasDeliveryFechamento.h"
#include "settings_print/ImpressaoCupom.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <memory>

namespace reports {
class Report;
}

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QTableWidget;
class QToolButton;

namespace delivery {

// The sale row (cdsVenda).
struct VendaDelivery {
    int id_venda = 0, nro_venda = 0, id_caixa = 0, id_cliente = 0, sit_001 = 0, numero_cupom = 0, nro_itens = 0;
    core::Currency valor_venda, valor_tx, desconto, desconto_percent, valor_desconto_itens, total_itens;
    core::Currency total_pago, valor_restante, valor_troco;
    QDateTime data_abertura;
    QString cpf_cliente, observacoes, nome_cliente, telefone1, telefone2, celular1;
    QString endereco, endereco_numero, endereco_complemento, bairro, cidade, endereco_referencia;
    QString nome_entregador, tipo_venda;
    bool b_taxa_entrega = false;
    // Calculated.
    core::Currency valor_total_venda() const;
    QString EnderecoCompleto() const;
    QString TelefoneObs() const;
};

class TfrmControleDeliveryFechamento : public core::TfrmModelo {
    Q_OBJECT
public:
    // Loads the sale of the current company. Unless only a ticket is to be printed (`recupera` false), a
    // closing of the sale left between its steps is settled first; a sale that cannot be used (closed
    // meanwhile, pending, or being closed elsewhere) ends the creation with core::Abort after its message.
    TfrmControleDeliveryFechamento(QWidget *owner, int id_venda, bool venda_concluida, bool recupera = true);

    // Set by callers before confirming.
    bool venda_concluida = false;
    bool bGlbSoSAT = false;
    int id_entregador = 0;
    QString nome_entregador;
    int Tag = 0;

    VendaDelivery cdsVenda;
    ListaPagamentos cdsParcelasPagamentos;

    // Settings, read once.
    bool bGlbFracionadoMaiorValor = false, bTaxaAdicional = false, bImprimeCupomFechamento = false, bUtilizaGaveta = false;
    bool cede_troco_enregador = false, suprimir_cabecalho_rodape_cupom = false, imprimir_cozinha = true;
    bool nfce_contingencia = false, sugerir_nfce_contingencia = false, imprime_todas = false;
    QString sMensagemTxServico;
    QString sCamImpDelivery, sCamImpBalcao, sCamImpCozinha, sCamImpCozinha2, sCamImpBar1, sCamImpBar2, sCamImpCaixa;

    QPushButton *btDinheiro = nullptr, *btDebito = nullptr, *BtCredito = nullptr, *btCheque = nullptr, *btOutros = nullptr,
                *btFiado = nullptr, *btConfirma = nullptr, *btCancelar = nullptr;
    QMenu *pmDebito = nullptr, *pmCredito = nullptr, *pmOutros = nullptr;
    std::array<QAction *, 4> itensDebito{}, itensCredito{}; // Master Card, Visa, American Express, Outro
    core::CampoNumero *edValorPagamento = nullptr;
    QLineEdit *edNroAutorizacao = nullptr, *edCpfCliente = nullptr;
    QLineEdit *edDesconto = nullptr, *edDescontoPercent = nullptr;
    QLabel *lbSubTotal = nullptr, *lbTaxa = nullptr, *lbTotal = nullptr, *lbTotalPago = nullptr, *lbRestante = nullptr, *lbTroco = nullptr;
    QLabel *lbCliente = nullptr, *lbEndereco = nullptr;
    QTableWidget *grdPagamentos = nullptr;
    QCheckBox *ckImprimirCupom = nullptr;

    void carregaPagamentosBotoes();
    // Adds a payment with the amount and authorisation typed ("Valor inválido!" for 0 or less).
    void insereParcela(int id_formapgto, const QString &descricao, bool fiado, bool antecipado, bool dinheiro);
    void CalculaValorPago(bool do_desconto = false);
    // The grid's delete button of row `linha`: asks, then removes.
    void excluiParcela(int linha);
    void btDinheiroClick();
    void btChequeClick();
    void btFiadoClick();
    void PopupItemClick(QAction *item);
    void btConfirmaClick();
    void btCancelarClick();
    void alteraCpfCliente(const QString &documento);
    void edDescontoPercentExit();
    void edDescontoExit();

    // The ticket's data: the sale row, the customer, plain and fractional items with their optionals, the
    // payments and the sale's receivables.
    settings_print::DadosCupom DadosCupomDelivery();
    // The logical printers of the ticket: "DELIVERY", or all five with CKREPLICAIMPRESSAOCOZINHA.
    QStringList impressorasCupom() const;
    // The delivery ticket (the courier's receipt with com_entregador), numero_vias copies on each printer:
    // the ESC/POS text with CXMODOIMPDELIVERY 1, else the report on the logical printer's queue.
    // False when a receipt printer refused the print (its message was shown); a report error is thrown.
    bool ImprimirRelatorio(bool com_entregador, int numero_vias);
    // The graphic ticket, with its variables sMensagemRetBalcao, sEntregador and sSisVersao.
    std::unique_ptr<reports::Report> RepFechaConta(const settings_print::DadosCupom &d, bool com_entregador);
    // The queue (CAMIMP...) of a logical printer.
    QString filaImpressora(const QString &impressora) const;

protected:
    void showEvent(QShowEvent *ev) override;
    bool eventFilter(QObject *obj, QEvent *ev) override;

private:
    void montaTela();
    void carregaVenda(int id_venda);
    void carregaAntecipados();
    void mostraPagamentos();
    core::Currency valorDigitado() const;
    QList<FormaPagamento> m_formas;
};

} // namespace delivery
