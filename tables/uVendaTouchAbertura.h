#pragma once
// TfrmVendaTouchAbertura: who acts on the touch map. A user is touched on a grid of names and, when asked,
// types his password; in opening mode the couvert counts are given too. Nothing is written here.
#include "core/Permissoes.h"
#include "core/uModelo.h"

#include <QVector>

#include <optional>

class QGroupBox;
class QLabel;
class QLineEdit;

namespace core {
class GradePaineis;
}

namespace tables {

class TfrmVendaTouchAbertura : public core::TfrmModelo {
    Q_OBJECT
public:
    enum ModoTela { Abertura = 1, IdentificacaoGarcom = 2, Permissao = 3 };

    // Mode 3 names the permission the user must hold. With no user to list: "Não foi encontrado nenhum
    // garçom!" and core::Abort (the dialog is not created).
    TfrmVendaTouchAbertura(QWidget *owner, bool b_exige_senha_garcom, bool b_exige_couvert, int modo_tela,
                           std::optional<core::Permissao> campo_permissao_usuario = std::nullopt);

    bool b_exige_senha_garcom = false;
    bool b_exige_couvert = false;
    int modo_tela = Abertura;
    std::optional<core::Permissao> campo_permissao_usuario;

    // Results.
    int Tag = 0;
    int id_garcom = 0;
    int qtd_couvert_m = 0, qtd_couvert_f = 0;
    int qtd_pessoas = 1;

    // The listed users (qrGarcom): no passwords.
    struct Garcom {
        int id_garcom = 0;
        QString nome_gacom;
    };
    QVector<Garcom> qrGarcom;
    int usuarioAtual() const { return m_atual; }

    core::GradePaineis *grdGarcom = nullptr;
    QGroupBox *gbGarcom = nullptr, *gbCouvert = nullptr;
    QLabel *lbSenha = nullptr;
    QLineEdit *edSenha = nullptr, *edCouvertM = nullptr, *edCouvertF = nullptr;
    QWidget *pnTeclado = nullptr;
    QPushButton *btConfirma = nullptr, *btCancelar = nullptr;

    void selecionaGarcom(int id);
    void btConfirmaClick();
    void btCancelarClick();

    bool exigeSenha() const { return b_exige_senha_garcom || modo_tela != Abertura; }

protected:
    bool eventFilter(QObject *obj, QEvent *ev) override;

private:
    int m_atual = 0;
};

// The user who confirms a permission on the touch screens (mode 3, password always): 0 when cancelled.
int confirmaPermissaoTouch(QWidget *owner, const core::Permissao &p);

} // namespace tables
