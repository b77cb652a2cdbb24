#pragma once
// TfrmConfirmacaoSenha: a user and password that must hold a permission column ("true": the logged user).
#include <QDialog>

class QLineEdit;
class QPushButton;

namespace core {

class TfrmConfirmacaoSenha : public QDialog {
    Q_OBJECT
public:
    // The column must be a permission column or "true" (std::invalid_argument otherwise).
    explicit TfrmConfirmacaoSenha(const QString &coluna, QWidget *owner = nullptr);

    QLineEdit *edUsuario = nullptr;
    QLineEdit *edSenha = nullptr;
    QPushButton *btConfirma = nullptr, *btCancelar = nullptr;
    bool confirmado = false;
    int idUsuario = 0;

    void btConfirmaClick();
    void btCancelarClick();

protected:
    void showEvent(QShowEvent *ev) override;

private:
    QString m_coluna;
    bool m_soLogado;
};

} // namespace core
