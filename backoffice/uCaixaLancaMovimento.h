#pragma once
// TfrmCaixaLancaMovimento: a supply, other credit, withdrawal or other debit booked into the current cash session
// after two password confirmations, with its signed printout.
#include "core/CampoNumero.h"
#include "core/RegistroTelas.h"
#include "core/uModelo.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;

namespace backoffice {

class TfrmCaixaLancaMovimento : public core::TfrmModelo {
    Q_OBJECT
public:
    // 'S' prepares a withdrawal, any other letter a supply. Asks for a user holding b_acesso_mov_caixa unless
    // id_usuario_confirmado already names one; refusals throw core::Abort after their message.
    TfrmCaixaLancaMovimento(QWidget *owner, const QString &tipomovimento, int id_usuario_confirmado = 0);

    core::CampoNumero *edValor = nullptr;
    QLineEdit *edObservacao = nullptr;
    QComboBox *cbFormapgto = nullptr, *cbCategoria = nullptr;
    QButtonGroup *rgTipoMovimento = nullptr; // 0 "SAÍDA", 1 "ENTRADA" (disabled)
    QLabel *lbUsuario = nullptr, *lbData = nullptr, *lbTipoMovimentoCaixa = nullptr;
    QPushButton *btConfirma = nullptr, *btCancelar = nullptr, *btAbrirGaveta = nullptr;

    int id_usuario_caixa = 0;
    QString sCamImpCaixa;
    bool retirada = false;

    void btConfirmaClick();
    void btCancelarClick();
    void btAbrirGavetaClick();

protected:
    void showEvent(QShowEvent *ev) override;
};

// The screen registry's factory: the mode letter in `texto`, a confirmation the menu already took in
// `permissaoVerificada`/`usuarioPermissao`.
QDialog *criaCaixaLancaMovimento(const core::ArgumentosTela &a);

} // namespace backoffice
