#pragma once
// TfrmModeloCadastroSimples: the edit screen of one record (new, edit, save, cancel, delete or inactivate).
// A descendant gives the select of `qrCadastro` (parameters named as the key column(s) and `id_empresa`),
// the table it writes, its controls bound to columns, and the defaults of a new row.
#include "core/Registro.h"
#include "core/uModelo.h"

namespace core {

class TfrmModeloCadastroSimples : public TfrmModelo {
    Q_OBJECT
public:
    TfrmModeloCadastroSimples(QWidget *owner, const QString &nome_campo_chave, const QString &nome_campo_status,
                              int id_tabela, bool permite_novo, bool permite_editar, bool permite_excluir,
                              const QString &nome_campo_chave2 = {}, int id_tabela2 = 0);

    RegistroTabela qrCadastro;
    Vinculos dsCadastro;
    QPushButton *btNovo = nullptr, *btEditar = nullptr, *btExcluir = nullptr, *btSalvar = nullptr,
                *btCancelar = nullptr;

    // The select of the record and the table written; `coluna_empresa` (may be empty) takes the
    // session's company on a new row and is part of the row's key.
    void DefineCadastro(const QString &select, const QString &tabela, const QString &coluna_empresa);
    // Binds a control to a column (see Vinculos).
    void Vincula(QWidget *controle, const QString &coluna, const QString &rotulo = {}, bool obrigatorio = false)
    {
        dsCadastro.vincula(controle, coluna, rotulo, obrigatorio);
    }
    // Binds the key parameters and the company, opens the record, and starts a new one for id 0.
    // Runs when the form is first shown; callers may run it earlier.
    void AbreCadastro();
    int idTabela() const { return m_id; }

    virtual void btNovoClick();
    virtual void btEditarClick();
    virtual void btSalvarClick();
    virtual void btCancelarClick();
    virtual void btExcluirClick();
    void ValidaBotoes();

protected:
    // Defaults of a new row (the company column is already set).
    virtual void qrCadastroNewRecord() {}
    // The check before every write: the first empty required field stops it.
    virtual void qrCadastroBeforePost();
    void dsCadastroStateChange();
    void showEvent(QShowEvent *ev) override;

private:
    void bindChaves();
    QString m_chave, m_status, m_chave2, m_colEmpresa;
    int m_id, m_id2;
    bool m_novo, m_editar, m_excluir;
    bool m_aberto = false;
};

} // namespace core
