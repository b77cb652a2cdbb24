#pragma once
// Cities, shared by every company: the list TfrmConsCidade and the edit form TfrmDetalheCidade.
#include "core/RegistroTelas.h"
#include "core/uModeloCadastroSimples.h"
#include "core/uModeloConsulta.h"

class QComboBox;
class QLineEdit;

namespace registers {

class TfrmDetalheCidade : public core::TfrmModeloCadastroSimples {
    Q_OBJECT
public:
    TfrmDetalheCidade(QWidget *owner, int id_cidade);
    QLineEdit *edCodigo, *edCidade, *edIBGE;
    QComboBox *cbUF;

    void btExcluirClick() override;

protected:
    void qrCadastroNewRecord() override;
    void showEvent(QShowEvent *ev) override;

private:
    void abreEstados();
};

class TfrmConsCidade : public core::TfrmModeloConsultaTabelaUnica {
    Q_OBJECT
public:
    TfrmConsCidade(QWidget *owner, const core::ListaTabelaUnica &lista);
    void btNovoClick();
    void btAbrirRegistroClick();
};

// The ribbon's list with the searchable fields of this list: "Cidade" (default), "Código IBGE".
core::ListaTabelaUnica listaCidade(core::ListaTabelaUnica l);

} // namespace registers
