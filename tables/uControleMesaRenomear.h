#pragma once
// TfrmControleMesaRenomear: gives an open sale a free title (`venda.ven_027`), shown on the maps.
#include "core/uModelo.h"

class QLabel;
class QLineEdit;

namespace tables {

class TfrmControleMesaRenomear : public core::TfrmModelo {
    Q_OBJECT
public:
    TfrmControleMesaRenomear(QWidget *owner, int id_venda);

    QLabel *lbNumero = nullptr, *lbStatus = nullptr, *lbValor = nullptr;
    QLineEdit *edNomeMesa = nullptr;
    QPushButton *btSalvar = nullptr, *btCancelar = nullptr;

    void btSalvarClick();
    void btCancelarClick();

protected:
    void showEvent(QShowEvent *ev) override;

private:
    int m_idVenda;
};

} // namespace tables
