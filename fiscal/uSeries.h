#pragma once
// NFC-e series: the list TfrmConsSeries and the edit form TfrmDetalheSeries.
#include "core/RegistroTelas.h"
#include "core/uModeloCadastroSimples.h"
#include "core/uModeloConsulta.h"

class QLineEdit;

namespace fiscal {

class TfrmDetalheSeries : public core::TfrmModeloCadastroSimples {
    Q_OBJECT
public:
    // id 0 starts a new series at once.
    TfrmDetalheSeries(QWidget *owner, int id);
    QLineEdit *edCodigo, *edSerie, *edSequencial;

    void btNovoClick() override;
    void btSalvarClick() override;
    void btExcluirClick() override;

protected:
    void qrCadastroNewRecord() override;
    void qrCadastroBeforePost() override;
    void showEvent(QShowEvent *ev) override;
};

class TfrmConsSeries : public core::TfrmModeloConsultaTabelaUnica {
    Q_OBJECT
public:
    TfrmConsSeries(QWidget *owner, const core::ListaTabelaUnica &lista);
    void btNovoClick();
    void btAbrirRegistroClick();
};

} // namespace fiscal
