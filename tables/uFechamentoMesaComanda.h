#pragma once
// TfrmFechamentoMesaComanda: finds the open sale of a table or comanda by its number, takes the number of people
// and the couvert counts, writes them on "Confirma" and returns the sale id.
#include "core/CampoNumero.h"
#include "core/uModelo.h"

class QLineEdit;
class QRadioButton;
class QSpinBox;

namespace tables {

class TfrmFechamentoMesaComanda : public core::TfrmModelo {
    Q_OBJECT
public:
    TfrmFechamentoMesaComanda(QWidget *owner, int nro_mesa, const QString &tipo_venda, int iFimComanda);

    int venda_retorno = 0;
    int Tag = 0;
    QRadioButton *rbMesa = nullptr, *rbComanda = nullptr; // rgTipoVenda, read only
    QSpinBox *edMesaComanda = nullptr;
    // "Clientes à Mesa": a whole number up to 999; a text that does not read is refused at "Confirma" naming the field.
    core::CampoNumero *edPessoas = nullptr;
    QLineEdit *edCouvertM = nullptr, *edCouvertF = nullptr;
    QPushButton *btConfirma = nullptr, *btCancelar = nullptr;

    // The sale found by the last lookup (0: none).
    int qrVenda = 0;

    void edMesaComandaExit();
    void edCouvertMExit();
    void edCouvertFExit();
    void btConfirmaClick();
    void btCancelarClick();

protected:
    void showEvent(QShowEvent *ev) override;

private:
    bool validaCouvert(QLineEdit *ed, const QString &mensagem);
};

} // namespace tables
