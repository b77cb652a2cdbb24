#pragma once
// Units of measure: the list TfrmConsUnidade and the edit form TfrmDetalheUnidade.
#include "core/uModeloCadastroSimples.h"
#include "core/uModeloConsulta.h"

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

class TfrmConsUnidade : public core::TfrmModeloConsultaTabelaUnica {
    Q_OBJECT
public:
    explicit TfrmConsUnidade(QWidget *owner = nullptr);
    void btNovoClick();
    void btAbrirRegistroClick();
};

} // namespace registers
