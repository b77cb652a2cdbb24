#pragma once
// Ingredients (items products are made of): the list TfrmConsComposicao and the edit form
// TfrmDetalheComposicao with its unit and sector choices, the sector balance and the stock movement.
#include "registers/Cadastro.h"

class QDoubleSpinBox;

namespace registers {

class TfrmDetalheComposicao : public core::TfrmModeloCadastroSimples {
    Q_OBJECT
public:
    TfrmDetalheComposicao(QWidget *owner, int id_composicao);
    QLineEdit *edCodigo, *edDescricao, *edCodigoRef, *edEstoqueSetor;
    QDoubleSpinBox *edValorCusto, *edEstoqueMinimo, *edRendimento;
    QComboBox *cbUnidade, *cbSetor;
    QPushButton *btMovEstoque;

    void btSalvarClick() override;
    void btMovEstoqueClick();

protected:
    void qrCadastroNewRecord() override;
    void qrCadastroBeforePost() override;

private:
    void CarregaListas();
    void MostraSaldoSetor();
    void ValidaMovEstoque();
    bool m_atualizaCusto = false;
};

class TfrmConsComposicao : public TfrmConsCadastro {
    Q_OBJECT
public:
    TfrmConsComposicao(QWidget *owner, const core::ListaTabelaUnica &lista);
};

} // namespace registers
