#pragma once
// TfrmCaptcha: shows the CNPJ registry's captcha and takes the text the user reads in it.
#include "core/uModelo.h"

class QLabel;
class QLineEdit;

namespace platform {
class CnpjRegistry;
}

namespace registers {

class TfrmCaptcha : public core::TfrmModelo {
    Q_OBJECT
public:
    // registro may be null (no client configured): loading the captcha then fails with its message.
    TfrmCaptcha(QWidget *owner, platform::CnpjRegistry *registro);

    QString sCaptcha; // the text typed; empty when cancelled
    QLabel *imgCaptcha;
    QLineEdit *edCaptcha;
    QPushButton *btAtualizar, *btOK, *btCancelar;

    void CarregaCaptcha();
    void btOKClick();
    void btCancelarClick();

protected:
    void showEvent(QShowEvent *ev) override;

private:
    platform::CnpjRegistry *m_registro;
    bool m_mostrado = false;
};

} // namespace registers
