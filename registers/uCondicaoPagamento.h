#pragma once
// Payment conditions (instalment plans): the list TfrmConsCondicaoPagamento and the edit form
// TfrmDetalheCondicaoPagamento with its instalment rows, written together with the condition.
#include "registers/Cadastro.h"

class QCheckBox;
class QTableWidget;

namespace registers {

// Days of each instalment: (i - 1) x period with a down payment, else i x period.
QList<int> DiasParcelas(int numero_parcelas, int periodicidade, bool possui_entrada);

class TfrmDetalheCondicaoPagamento : public TfrmCadastroRegras {
    Q_OBJECT
public:
    TfrmDetalheCondicaoPagamento(QWidget *owner, int id_condicao);
    QLineEdit *edCodigo, *edDescricao, *edNumeroParcelas, *edPeriodicidade;
    QCheckBox *ckEntrada;
    QComboBox *cbStatus;
    QTableWidget *gdParcelas;
    QPushButton *btGerarParcelas;

    void btGerarParcelasClick();
    void btSalvarClick() override;

protected:
    void qrCadastroNewRecord() override;
    void qrCadastroBeforePost() override;
    void AplicaEstado() override;

private:
    void CarregaParcelas();
    // The days typed in "Dias de prazo", one per instalment; a cell that is not a whole number of days is
    // refused naming the field (Abort).
    QList<int> DiasDigitados();
    void GravaParcelas(const QList<int> &dias);
};

class TfrmConsCondicaoPagamento : public TfrmConsCadastro {
    Q_OBJECT
public:
    TfrmConsCondicaoPagamento(QWidget *owner, const core::ListaTabelaUnica &lista);
};

} // namespace registers
