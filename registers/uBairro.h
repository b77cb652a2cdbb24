#pragma once
// Neighbourhoods of the current company with their delivery fee: the list TfrmConsBairro and the edit form
// TfrmDetalheBairro.
#include "core/CampoNumero.h"
#include "core/RegistroTelas.h"
#include "core/uModeloCadastroSimples.h"
#include "core/uModeloConsulta.h"

class QLineEdit;

namespace registers {

class TfrmDetalheBairro : public core::TfrmModeloCadastroSimples {
    Q_OBJECT
public:
    // id_bairro 0 starts a new record.
    TfrmDetalheBairro(QWidget *owner, int id_bairro);
    QLineEdit *edCodigo, *edBairro;
    core::CampoNumero *edTaxa;
    QLineEdit *edStatus; // the status's name, shown only

    void btExcluirClick() override;

protected:
    void qrCadastroNewRecord() override;
    void qrCadastroBeforePost() override;
    void showEvent(QShowEvent *ev) override;
};

class TfrmConsBairro : public core::TfrmModeloConsultaTabelaUnica {
    Q_OBJECT
public:
    TfrmConsBairro(QWidget *owner, const core::ListaTabelaUnica &lista);
    void btNovoClick();
    void btAbrirRegistroClick();
};

// The ribbon's list with the searchable fields of this list: "Bairro" (default), "Código", "Taxa".
core::ListaTabelaUnica listaBairro(core::ListaTabelaUnica l);

} // namespace registers
