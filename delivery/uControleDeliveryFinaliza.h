#pragma once
// TfrmControleDeliveryFinaliza ("Controle Delivery - Finalizar"): closes a delivered order through a hidden
// delivery closing form (full closing), or by its status when the coupon was already issued, and records the
// courier, the notes and the delivery time.
#include "core/Currency.h"
#include "core/uModelo.h"

#include <QDateTime>

#include <memory>

class QComboBox;
class QLabel;
class QPlainTextEdit;

namespace delivery {

class TfrmControleDeliveryFechamento;

// The sale record of the dialog (qrVenda).
struct VendaFinaliza {
    int ven_001 = 0, emp_001 = 0, id_cliente = 0, sit_001 = 0;
    core::Currency desconto, acrescimo, total_venda;
    QString observacao;
    int id_entregador = 0;
    QString nome_entregador;
    QDateTime data_saida, data_entrega;
    bool b_taxa_entrega = false;
    core::Currency subtotal_venda() const { return total_venda - desconto; }
};

class TfrmControleDeliveryFinaliza : public core::TfrmModelo {
    Q_OBJECT
public:
    // Without an open cash register or without a sale: the message and core::Abort.
    TfrmControleDeliveryFinaliza(QWidget *owner, int id_venda);
    ~TfrmControleDeliveryFinaliza() override;

    bool bGlbTemSAT = false; // the sale's coupon was already issued: only the status changes
    int Tag = 0;
    int id_venda = 0;
    VendaFinaliza qrVenda;
    std::unique_ptr<TfrmControleDeliveryFechamento> frmFechamento;

    QPlainTextEdit *edObservacao = nullptr;
    QComboBox *cbEntregador = nullptr; // "Alterar entregador:"
    QLabel *lbEntregador = nullptr, *lbDataSaida = nullptr, *lbHoraSaida = nullptr, *lbSubtotal = nullptr, *lbDesconto = nullptr,
           *lbTroco = nullptr, *lbTotalReceber = nullptr;
    QPushButton *btConfirma = nullptr, *btCancelar = nullptr, *btAlterarPagamento = nullptr;

    // The courier chosen in the box (0: none).
    int entregadorSelecionado() const;
    void btConfirmaClick();
    void btCancelarClick();
    void btAlterarPagamentoClick();

protected:
    void showEvent(QShowEvent *ev) override;

private:
    void montaTela();
    void abreVenda();
    void mostraVenda();
    void mostraValores();
};

} // namespace delivery
