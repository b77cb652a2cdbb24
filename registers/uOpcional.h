#pragma once
// Optionals (add-ons a product may allow): the list TfrmConsOpcionais and the edit form TfrmDetalheOpcional.
#include "registers/Cadastro.h"

class QDoubleSpinBox;
class QGroupBox;

namespace registers {

class TfrmDetalheOpcional : public core::TfrmModeloCadastroSimples {
    Q_OBJECT
public:
    TfrmDetalheOpcional(QWidget *owner, int id_opcional);
    QLineEdit *edCodigo, *edDescricao;
    QDoubleSpinBox *edValor;
    QGroupBox *grTipo;
    QComboBox *cbTipo;

    void btNovoClick() override;
    void btSalvarClick() override;

protected:
    void qrCadastroNewRecord() override;
    void showEvent(QShowEvent *ev) override;
};

class TfrmConsOpcionais : public TfrmConsCadastro {
    Q_OBJECT
public:
    TfrmConsOpcionais(QWidget *owner, const core::ListaTabelaUnica &lista);
};

} // namespace registers
