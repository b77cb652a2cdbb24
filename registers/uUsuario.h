#pragma once
// Users: the list TfrmConsUsuarios and the edit form TfrmDetalheUsuario with the permission flags.
#include "core/uModeloConsulta.h"
#include "registers/Cadastro.h"

class QCheckBox;

namespace registers {

// The flags of the user screen: caption, column and group, in screen order.
struct FlagUsuario {
    const char *legenda;
    const char *coluna;
    const char *grupo;
};
const QList<FlagUsuario> &FlagsUsuario();

class TfrmDetalheUsuario : public core::TfrmModeloCadastroSimples {
    Q_OBJECT
public:
    // Asks a user holding "b_acesso_usuarios" first; a refusal throws core::Abort (nothing is shown).
    TfrmDetalheUsuario(QWidget *owner, int id_usuario);
    QLineEdit *edCodigo, *edNome, *edLogin, *edSenha, *edComissao;
    QCheckBox *ckAtivo;
    QPushButton *btCopiarPermissoes;
    // The check box of each flag column.
    QHash<QString, QCheckBox *> ckFlags;
    int id_usuario_alteracao = 0; // the user who confirmed the access

    void btSalvarClick() override;
    void btCopiarPermissoesClick();

protected:
    void qrCadastroNewRecord() override;
    void qrCadastroBeforePost() override;

private:
    void ValidaCopiar();
};

class TfrmConsUsuarios : public core::TfrmModeloConsulta {
    Q_OBJECT
public:
    explicit TfrmConsUsuarios(QWidget *owner = nullptr);
    QCheckBox *ckTermoParcial;

    void btPesquisarClick();
    void btNovoClick();
    void btAbrirRegistroClick();

protected:
    void showEvent(QShowEvent *ev) override;

private:
    void abre(int id);
    void consulta();
    core::Params m_params;
    QString m_condicao;
};

} // namespace registers
