#pragma once
// TfrmImportarcomanda: picks an open or account-printed comanda by number and hands its sale to the checkout.
// Writes nothing.
#include "core/Currency.h"
#include "core/ResultModel.h"
#include "core/uModelo.h"

class QLabel;
class QLineEdit;
class QTableView;

namespace tables {

class TfrmImportarcomanda : public core::TfrmModelo {
    Q_OBJECT
public:
    // Without an open cash register for the user: the message and core::Abort.
    explicit TfrmImportarcomanda(QWidget *owner = nullptr);

    int Tag = 0;
    int id_comanda_retorno = 0;
    int numero_comanda = 0;
    core::Currency valor_total, valor_desconto, valor_acrescimo;

    QLineEdit *edComanda = nullptr;
    QTableView *grdItens = nullptr;
    core::ResultModel *qrConsultacomanda = nullptr;
    QLabel *lbProdutos = nullptr, *lbServicos = nullptr, *lbDescontos = nullptr, *lbTotal = nullptr;
    QPushButton *btSair = nullptr, *btImportar = nullptr;

    // Reads the comanda typed in the editor (Enter in it).
    void edComandaEnter();
    void btImportarClick();

protected:
    void showEvent(QShowEvent *ev) override;

private:
    void zeraTotais();
};

} // namespace tables
