#pragma once
// Stock sectors: the list TfrmConsSetor and the edit form TfrmDetalheSetor (sector 1 is reserved).
#include "registers/Cadastro.h"

namespace registers {

class TfrmDetalheSetor : public core::TfrmModeloCadastroSimples {
    Q_OBJECT
public:
    TfrmDetalheSetor(QWidget *owner, int id_setor);
    QLineEdit *edCodigo, *edDescricao;
    QComboBox *cbStatus;

    void btExcluirClick() override;

protected:
    void qrCadastroNewRecord() override;
};

class TfrmConsSetor : public TfrmConsCadastro {
    Q_OBJECT
public:
    TfrmConsSetor(QWidget *owner, const core::ListaTabelaUnica &lista);
};

} // namespace registers
