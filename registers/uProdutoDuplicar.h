#pragma once
// TfrmProdutoDuplicar: a new product of the company as a copy of another, with its own code, description,
// prices and opening stock.
#include "core/CampoNumero.h"
#include "core/uModelo.h"

class QLineEdit;

namespace registers {

class TfrmProdutoDuplicar : public core::TfrmModelo {
    Q_OBJECT
public:
    // Throws core::Abort when the user may not open products.
    TfrmProdutoDuplicar(QWidget *owner, int id_material);

    QLineEdit *edCodigo, *edDescricao;
    core::CampoNumero *edEstoque, *edCusto, *edVenda, *edLucro;
    QPushButton *btConfirma, *btCancelar;
    int idNovo = 0; // the copy's id once written

    void btConfirmaClick();
    void edCustoChange();
    void edLucroChange();
    void edVendaChange();

protected:
    void showEvent(QShowEvent *ev) override;

private:
    int m_origem;
    bool calculando_valores = false;
};

} // namespace registers
