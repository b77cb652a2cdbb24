#pragma once
// TfrmControleMesaPessoas: people, couverts, the consumer's CPF and the customer of an open sale.
#include "core/Registro.h"
#include "core/uModelo.h"

class QLabel;
class QLineEdit;
class QSpinBox;
class QToolButton;

namespace tables {

class TfrmControleMesaPessoas : public core::TfrmModelo {
    Q_OBJECT
public:
    TfrmControleMesaPessoas(QWidget *owner, int id_venda, int id_empresa);

    core::RegistroTabela qrVenda;
    QSpinBox *edPessoas = nullptr, *edCouvertM = nullptr, *edCouvertF = nullptr;
    QLineEdit *edCpf = nullptr;
    QLineEdit *edCodCliente = nullptr;
    QToolButton *btBuscaCliente = nullptr;
    QLabel *lbNomeCliente = nullptr;
    QPushButton *btSalvar = nullptr, *btCancelar = nullptr;
    // Whether an unknown customer code is reported: off while the dialog loads.
    bool aviso = false;

    void btBuscaClienteClick();
    void edCodClienteExit();
    void btSalvarClick();
    void btCancelarClick();

protected:
    void showEvent(QShowEvent *ev) override;

private:
    void cli_001Change();

    core::Vinculos *m_vinculos;
    int m_idEmpresa;
};

} // namespace tables
