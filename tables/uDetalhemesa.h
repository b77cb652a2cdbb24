#pragma once
// TfrmDetalhemesa ("CADASTRO DE MESAS"): creates a numbered range of tables, or removes the company's tables.
#include "core/uModelo.h"

class QLineEdit;
class QSpinBox;

namespace tables {

class TfrmDetalhemesa : public core::TfrmModelo {
    Q_OBJECT
public:
    explicit TfrmDetalhemesa(QWidget *owner = nullptr);

    QLineEdit *edNome = nullptr;
    QSpinBox *edInicial = nullptr, *edFinal = nullptr;
    QPushButton *btNovo = nullptr, *btSalvar = nullptr, *btExcluir = nullptr, *btCancelar = nullptr;

    void btNovoClick();
    void btSalvarClick();
    void btExcluirClick();
    void btCancelarClick();

private:
    // Idle (Novo), editing (Salvar, Cancelar) or saved (Novo, Excluir).
    void estado(bool editando);
    bool m_salvo = false;
};

} // namespace tables
