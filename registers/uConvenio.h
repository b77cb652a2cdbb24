#pragma once
// Agreements of the current company (customer groups): the list TFrmConsConvenios and the edit form
// TfrmDetalheConvenio.
#include "core/RegistroTelas.h"
#include "core/uModeloCadastroSimples.h"
#include "core/uModeloConsulta.h"

class QLineEdit;

namespace registers {

class TfrmDetalheConvenio : public core::TfrmModeloCadastroSimples {
    Q_OBJECT
public:
    // id_convenio 0 starts a new record.
    TfrmDetalheConvenio(QWidget *owner, int id_convenio);
    QLineEdit *edCodigo, *edDescricao;

    void btExcluirClick() override;

protected:
    void qrCadastroNewRecord() override;
    void qrCadastroBeforePost() override;
    void showEvent(QShowEvent *ev) override;
};

class TFrmConsConvenios : public core::TfrmModeloConsultaTabelaUnica {
    Q_OBJECT
public:
    TFrmConsConvenios(QWidget *owner, const core::ListaTabelaUnica &lista);
    void btNovoClick();
    void btAbrirRegistroClick();
};

// The ribbon's list with the searchable field of this list: "Convenio".
core::ListaTabelaUnica listaConvenio(core::ListaTabelaUnica l);

} // namespace registers
