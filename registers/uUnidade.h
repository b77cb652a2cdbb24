#pragma once
// Units of measure: the list TfrmConsUnidade and the edit form TfrmDetalheUnidade.
#include "registers/Cadastro.h"

class QComboBox;
class QLineEdit;

namespace registers {

class TfrmDetalheUnidade : public core::TfrmModeloCadastroSimples {
    Q_OBJECT
public:
    TfrmDetalheUnidade(QWidget *owner, int id_unidade);
    QLineEdit *edCodigo, *edUnidade, *edSigla;
    QComboBox *cbStatus;

protected:
    void qrCadastroNewRecord() override;
    void showEvent(QShowEvent *ev) override;
};

class TfrmConsUnidade : public TfrmConsCadastro {
    Q_OBJECT
public:
    // The list as the ribbon gives it; without one, the company's units by code, description and abbreviation.
    explicit TfrmConsUnidade(QWidget *owner = nullptr);
    TfrmConsUnidade(QWidget *owner, const core::ListaTabelaUnica &lista);
};

} // namespace registers
