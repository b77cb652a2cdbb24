/*
 * Drives the editing of one database record through buttons, a record object and the controls
 * bound to its columns. A descendant calls DefineCadastro and binds its controls; AbreCadastro
 * then binds the keys and reads the row, at the latest when the form is first shown. The button
 * handlers change the record's state, and a state change comes back through dsCadastroStateChange
 * to ValidaBotoes, which enables what the new state allows.
 */
#include "core/uModeloCadastroSimples.h"

#include "core/AppContext.h"
#include "core/Projeto.h"

namespace core {

TfrmModeloCadastroSimples::TfrmModeloCadastroSimples(QWidget *owner, const QString &nome_campo_chave,
                                                     const QString &nome_campo_status, int id_tabela,
                                                     bool permite_novo, bool permite_editar, bool permite_excluir,
                                                     const QString &nome_campo_chave2, int id_tabela2)
    : TfrmModelo(owner), qrCadastro(conexao(), this), dsCadastro(qrCadastro), m_chave(nome_campo_chave),
      m_status(nome_campo_status), m_chave2(nome_campo_chave2), m_id(id_tabela), m_id2(id_tabela2),
      m_novo(permite_novo), m_editar(permite_editar), m_excluir(permite_excluir)
{
    btNovo = novoBotao("btNovo", QStringLiteral("Novo"));
    btEditar = novoBotao("btEditar", QStringLiteral("Editar"));
    btExcluir = novoBotao("btExcluir", QStringLiteral("Excluir"));
    btSalvar = novoBotao("btSalvar", QStringLiteral("Salvar"));
    btCancelar = novoBotao("btCancelar", QStringLiteral("Cancelar"));
    conecta(btNovo, this, &TfrmModeloCadastroSimples::btNovoClick);
    conecta(btEditar, this, &TfrmModeloCadastroSimples::btEditarClick);
    conecta(btSalvar, this, &TfrmModeloCadastroSimples::btSalvarClick);
    conecta(btCancelar, this, &TfrmModeloCadastroSimples::btCancelarClick);
    conecta(btExcluir, this, &TfrmModeloCadastroSimples::btExcluirClick);
    btNovo->setVisible(m_novo);
    btEditar->setVisible(m_editar);
    btExcluir->setVisible(m_excluir);

    // m_colEmpresa is read when a row is created, not here, so DefineCadastro can set it after
    // construction. The company goes in before qrCadastroNewRecord, so a descendant's defaults can
    // rely on it.
    qrCadastro.onNewRecord = [this] {
        if (!m_colEmpresa.isEmpty())
            qrCadastro.setValue(m_colEmpresa, RecProj().iEmp);
        qrCadastroNewRecord();
    };
    qrCadastro.beforePost = [this] { qrCadastroBeforePost(); };
    conecta(&qrCadastro, &RegistroTabela::stateChanged, this, [this] { dsCadastroStateChange(); });
    ValidaBotoes();
}

void TfrmModeloCadastroSimples::DefineCadastro(const QString &select, const QString &tabela,
                                               const QString &coluna_empresa)
{
    qrCadastro.setSql(select);
    QStringList chaves{m_chave};
    if (!m_chave2.isEmpty())
        chaves << m_chave2;
    if (!coluna_empresa.isEmpty())
        chaves << coluna_empresa;
    qrCadastro.setTabela(tabela, chaves);
    m_colEmpresa = coluna_empresa;
}

void TfrmModeloCadastroSimples::bindChaves()
{
    qrCadastro.bind(m_chave, m_id);
    if (!m_chave2.isEmpty())
        qrCadastro.bind(m_chave2, m_id2);
    // Tables without a company column have no company parameter.
    if (qrCadastro.parametros().contains(QStringLiteral("id_empresa"), Qt::CaseInsensitive))
        qrCadastro.bind(QStringLiteral("id_empresa"), RecProj().iEmp);
}

// Does its work once: later calls return at the first test and leave the record alone. With id 0
// the select still runs before append starts the new row.
void TfrmModeloCadastroSimples::AbreCadastro()
{
    if (m_aberto)
        return;
    m_aberto = true;
    bindChaves();
    qrCadastro.open();
    if (m_id == 0)
        qrCadastro.append();
    ValidaBotoes();
}

void TfrmModeloCadastroSimples::showEvent(QShowEvent *ev)
{
    TfrmModelo::showEvent(ev);
    if (!m_aberto)
        guarded([this] { AbreCadastro(); });
}

// While editing, Salvar, Cancelar and the bound controls are on and the other three buttons off.
// While browsing an empty result, only Novo can be on. The handlers of Novo, Editar and Excluir
// test isEnabled, so a permission refused in the constructor also blocks calls made from code.
void TfrmModeloCadastroSimples::ValidaBotoes()
{
    const EstadoRegistro e = qrCadastro.state();
    const bool editando = qrCadastro.editando();
    const bool comLinha = !qrCadastro.isEmpty();
    btNovo->setEnabled(m_novo && !editando);
    btEditar->setEnabled(m_editar && e == EstadoRegistro::Navegando && comLinha);
    btExcluir->setEnabled(m_excluir && e == EstadoRegistro::Navegando && comLinha);
    btSalvar->setEnabled(editando);
    btCancelar->setEnabled(editando);
    dsCadastro.habilita(editando);
}

void TfrmModeloCadastroSimples::dsCadastroStateChange()
{
    ValidaBotoes();
}

void TfrmModeloCadastroSimples::btNovoClick()
{
    if (!btNovo->isEnabled())
        return;
    AbreCadastro();
    qrCadastro.append();
    ValidaBotoes();
}

void TfrmModeloCadastroSimples::btEditarClick()
{
    if (!btEditar->isEnabled())
        return;
    // ValidaBotoes is not called here: the stateChanged signal brings it.
    qrCadastro.edit();
}

void TfrmModeloCadastroSimples::qrCadastroBeforePost()
{
    if (const CampoRegistro *f = qrCadastro.primeiroObrigatorioVazio()) {
        if (QWidget *w = dsCadastro.controleDe(f->nome))
            w->setFocus();
        aviso(QStringLiteral("O campo obrigatório ") + f->rotulo + QStringLiteral(" não foi preenchido!"));
        // The exception leaves post before the row is written, and also skips the steps that
        // follow post in the caller.
        throw Abort();
    }
}

void TfrmModeloCadastroSimples::btSalvarClick()
{
    if (!qrCadastro.editando())
        return;
    // Taking the focus makes the field being typed in lose it, so work done on focus loss runs
    // before grava.
    btSalvar->setFocus();
    dsCadastro.grava();
    qrCadastro.post();
    // If a row started with id 0 is saved as 57, m_id becomes 57, the select is bound to 57 and
    // refresh reads the row just saved. Without the rebinding it would look for id 0 again.
    m_id = qrCadastro.value(m_chave).toInt();
    if (!m_chave2.isEmpty())
        m_id2 = qrCadastro.value(m_chave2).toInt();
    bindChaves();
    qrCadastro.refresh();
    ValidaBotoes();
}

void TfrmModeloCadastroSimples::btCancelarClick()
{
    if (!qrCadastro.editando())
        return;
    btCancelar->setFocus();
    qrCadastro.cancel();
    // Novo does not rebind the keys, so cancelling a new row reads the record that was opened or
    // saved before it.
    qrCadastro.refresh();
    ValidaBotoes();
}

void TfrmModeloCadastroSimples::btExcluirClick()
{
    if (!btExcluir->isEnabled())
        return;
    if (dialogs().message({QStringLiteral("Confirma a exclusão do registro? Esta ação não pode ser desfeita"),
                           QStringLiteral("Atenção"), MsgIcon::Question, MsgButtons::YesNo, MsgResult::Yes},
                          this)
        != MsgResult::Yes)
        return;
    try {
        qrCadastro.remove();
        qrCadastro.close();
    } catch (const DbError &) {
        // Without a status column there is nothing to inactivate.
        if (m_status.isEmpty()) {
            erro(QStringLiteral("Erro ao excluir o registro. A exclusão não é possível caso o item já tenha sido usado "
                                "no sistema!"),
                 QStringLiteral("Atenção"));
            ValidaBotoes();
            return;
        }
        if (dialogs().message({QStringLiteral("Erro ao excluir o registro. A exclusão não é possível caso o item já "
                                              "tenha sido usado no sistema. Gostaria de inativar o item?"),
                               QStringLiteral("Atenção"), MsgIcon::Error, MsgButtons::YesNo, MsgResult::Yes},
                              this)
            != MsgResult::Yes)
            return;
        qrCadastro.edit();
        dsCadastro.grava();
        // Set after grava, so 3 is what gets posted even if a control is bound to the status
        // column.
        qrCadastro.setValue(m_status, 3);
        // This post goes through qrCadastroBeforePost too, so an empty required field also stops
        // the inactivation.
        qrCadastro.post();
        qrCadastro.refresh();
    }
    ValidaBotoes();
}

} // namespace core
