#pragma once
// TfrmContasReceberFiadoPagamento: takes the money for the receivables ticked at the credit-account desk,
// with late interest, and books it in one go.
#include "core/CampoNumero.h"
#include "core/Currency.h"
#include "core/uModelo.h"
#include "counter/RecebimentoFiado.h"

#include <QList>

class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;

namespace counter {

class TfrmContasReceberFiadoPagamento : public core::TfrmModelo {
    Q_OBJECT
public:
    // An empty list is refused ("Nenhum item selecionado!") and throws core::Abort.
    TfrmContasReceberFiadoPagamento(QWidget *owner, int id_usuario_pagamento, const QList<int> &ItensSelecionados);

    int Tag = 0;
    int id_usuario_contas_pagar = 0;
    int tipo_calculo_juros = 0;
    int qtd_contas = 0;
    bool impressora_modo_pos = false;
    QList<ContaRecebimento> cdsCReceberFiado;

    enum Coluna { cVencimento, cDocumento, cTipo, cValor, cJaPago, cDesconto, cAcrescimo, cTaxa, cDias, cJuros, cTotal,
                  cPagamento, cColunas };
    QTableWidget *grContas = nullptr;
    QLabel *lbValorConta = nullptr, *lbJaPago = nullptr, *lbDesconto = nullptr, *lbAcrescimo = nullptr,
           *lbJuros = nullptr, *lbTotal = nullptr, *lbPagamento = nullptr;
    core::CampoNumero *edValorPagamentoCaixa = nullptr;
    QComboBox *cbFormaPagamento = nullptr;
    QLineEdit *meObservacao = nullptr;
    QPushButton *btConfirma = nullptr, *btCancela = nullptr;

    core::Currency totalPagamentos() const;
    core::Currency valorEntregue() const;
    // Types a value into a grid cell (as the cashier would) and posts the row.
    void editaCelula(int linha, int coluna, const QString &texto);
    void edValorPagamentoCaixaEnter();
    void edValorPagamentoCaixaExit();
    // True when booked (Tag 1, closed).
    bool btConfirmaClick();
    void btCancelaClick();

protected:
    bool eventFilter(QObject *obj, QEvent *ev) override;

private:
    bool flag_calculando = false;
    void mostraLinha(int linha);
    void mostraTotais();
    void postaLinha(int linha);
    void imprimeRecibo();
};

} // namespace counter
