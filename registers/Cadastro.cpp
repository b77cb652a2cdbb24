/*
 * Supplies the shared behaviour of the register screens: the list that opens an edit form, the
 * edit form that reapplies its own rules, and free functions that attach to a
 * TfrmModeloCadastroSimples. The list hands an id to a factory, runs the dialog it gets and reads
 * itself again. The free functions work on the form's qrCadastro, either by listening to its
 * signals or by wrapping its hooks. A wrapped hook keeps the previous one and calls it, so several
 * of them can be installed on one form.
 */
#include "registers/Cadastro.h"

#include "core/AppContext.h"
#include "core/Dialogs.h"
#include "core/uPadrao.h"

#include <QComboBox>
#include <QDateTime>
#include <QKeyEvent>
#include <QLineEdit>

namespace registers {

using namespace core;

TfrmConsCadastro::TfrmConsCadastro(QWidget *owner, const ListaTabelaUnica &lista, const QString &titulo,
                                   const QString &colunaChave, Detalhe detalhe)
    : TfrmModeloConsultaTabelaUnica(owner, lista.sql, lista.camposVisiveis, lista.camposFiltro, lista.descricoes,
                                    lista.indicePadraoFiltro, lista.filtroWhere),
      m_chave(colunaChave), m_detalhe(std::move(detalhe))
{
    setWindowTitle(titulo);
    conecta(btNovo, this, &TfrmConsCadastro::btNovoClick);
    conecta(btAbrirRegistro, this, &TfrmConsCadastro::btAbrirRegistroClick);
}

// The factory may return no dialog, in which case nothing is shown but the list is still read
// again. If it throws, the exception leaves before Reabre.
void TfrmConsCadastro::abreDetalhe(int id)
{
    std::unique_ptr<QDialog> frm = m_detalhe(this, id);
    if (frm)
        dialogs().exec(frm.get());
    Reabre();
}

void TfrmConsCadastro::btNovoClick()
{
    abreDetalhe(0);
}

void TfrmConsCadastro::btAbrirRegistroClick()
{
    // Zero covers a missing or null key. It must stop here, because abreDetalhe(0) would open a
    // new record instead.
    const int id = valorAtual(m_chave).toInt();
    if (id == 0)
        return;
    abreDetalhe(id);
}

void TfrmCadastroRegras::btNovoClick()
{
    // The base runs first in each of these overrides, since it sets the bound controls and would
    // undo rules applied earlier. When the base throws, AplicaEstado is skipped.
    TfrmModeloCadastroSimples::btNovoClick();
    AplicaEstado();
}

void TfrmCadastroRegras::btEditarClick()
{
    TfrmModeloCadastroSimples::btEditarClick();
    AplicaEstado();
}

void TfrmCadastroRegras::btSalvarClick()
{
    TfrmModeloCadastroSimples::btSalvarClick();
    AplicaEstado();
}

void TfrmCadastroRegras::btCancelarClick()
{
    TfrmModeloCadastroSimples::btCancelarClick();
    AplicaEstado();
}

void TfrmCadastroRegras::btExcluirClick()
{
    TfrmModeloCadastroSimples::btExcluirClick();
    AplicaEstado();
}

void TfrmCadastroRegras::AcompanhaEstado()
{
    // Call this once per form, as a second call would connect everything twice.
    connect(&qrCadastro, &RegistroTabela::stateChanged, this, [this] { AplicaEstado(); });
    connect(&qrCadastro, &RegistroTabela::valoresCarregados, this, [this] { AplicaEstado(); });
}

void TfrmCadastroRegras::showEvent(QShowEvent *ev)
{
    TfrmModeloCadastroSimples::showEvent(ev);
    AplicaEstado();
}

QComboBox *comboStatus(QWidget *parent)
{
    auto *cb = new QComboBox(parent);
    cb->setObjectName(QStringLiteral("cbStatus"));
    // ATIVO is added first, so a new combo starts on it. The status code travels as item data, not
    // as the index.
    cb->addItem(QStringLiteral("ATIVO"), 4);
    cb->addItem(QStringLiteral("INATIVO"), 3);
    return cb;
}

QString SelectSemSegredos(const QString &tabela, const QStringList &segredos, const QString &onde)
{
    // Columns come from the catalogue in table order, so a new column is read without changing
    // this code. With columns id and senha, and senha secret, the select asks for id and for
    // cast(null as varchar) as senha.
    const Result cols = conexao().exec(QStringLiteral("select lower(column_name) from information_schema.columns "
                                                      "where table_schema = current_schema() and table_name = lower(:t) "
                                                      "order by ordinal_position"),
                                       Params{{QStringLiteral("t"), tabela}});
    QStringList lista;
    for (int i = 0; i < cols.rowCount(); ++i) {
        const QString c = cols.field(i, 0).asString();
        lista << (segredos.contains(c, Qt::CaseInsensitive) ? QStringLiteral("cast(null as varchar) as ") + c
                                                            : quoteIdentifier(c));
    }
    return QStringLiteral("select ") + lista.join(QStringLiteral(", ")) + QStringLiteral(" from ") + tabela
           + QStringLiteral(" where ") + onde;
}

void VinculaSegredo(TfrmModeloCadastroSimples &form, QLineEdit *campo, const QString &coluna)
{
    RegistroTabela &reg = form.qrCadastro;
    campo->setEchoMode(QLineEdit::Password);
    campo->setPlaceholderText(QStringLiteral("(não exibido; digite para alterar)"));
    // stateChanged reports later changes only, so the present state is applied once here.
    campo->setEnabled(reg.editando());
    QObject::connect(&reg, &RegistroTabela::valoresCarregados, campo, [campo] { campo->clear(); });
    QObject::connect(&reg, &RegistroTabela::stateChanged, campo, [campo, &reg] { campo->setEnabled(reg.editando()); });
    // The earlier hook is kept and runs first; assigning directly would drop it.
    auto anterior = reg.beforePost;
    reg.beforePost = [anterior, campo, &reg, coluna] {
        if (anterior)
            anterior();
        // An empty field means "keep what is stored", so nothing is set for the column.
        if (!campo->text().isEmpty())
            reg.setValue(coluna, campo->text());
    };
}

void MostraDataHora(TfrmModeloCadastroSimples &form, QLineEdit *campo, const QString &coluna)
{
    campo->setReadOnly(true);
    RegistroTabela &reg = form.qrCadastro;
    QObject::connect(&reg, &RegistroTabela::valoresCarregados, campo, [campo, &reg, coluna] {
        const QDateTime d = reg.value(coluna).toDateTime();
        campo->setText(d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy HH:mm")) : QString());
    });
}

void SalvaEmTransacao(TfrmModeloCadastroSimples &form, const std::function<void()> &salva)
{
    // Noted before the save, so the handler can tell a row that was already posted from one still
    // being edited. In the second case the typed values are left in place.
    const bool editava = form.qrCadastro.editando();
    try {
        conexao().transaction(salva);
    } catch (...) {
        if (editava && !form.qrCadastro.editando()) {
            form.qrCadastro.refresh();
            form.ValidaBotoes();
        }
        // Rethrown so the caller still learns of the failure after the form has been refreshed.
        throw;
    }
}

void EscFechaSoNavegando(TfrmModeloCadastroSimples &form)
{
    auto anterior = form.teclas()->antes;
    form.teclas()->antes = [anterior, &form](QWidget *alvo, QKeyEvent *ev) {
        // A disabled btNovo marks a record being edited or inserted. Returning true ends the
        // handling here, while other keys go on to the earlier hook.
        if (ev->key() == Qt::Key_Escape && !form.btNovo->isEnabled()) {
            informacao(QStringLiteral("Tabela em modo de Edição/Inserção"), QStringLiteral("Vantora"));
            return true;
        }
        return anterior && anterior(alvo, ev);
    };
}

void ExcluiSemInativar(TfrmModeloCadastroSimples &form)
{
    if (!form.btExcluir->isEnabled())
        return;
    if (dialogs().message({QStringLiteral("Confirma a exclusão do registro? Esta ação não pode ser desfeita."),
                           QStringLiteral("Atenção"), MsgIcon::Question, MsgButtons::YesNo, MsgResult::Yes},
                          &form)
        != MsgResult::Yes)
        return;
    try {
        form.qrCadastro.remove();
        // Reached only when the delete worked; after a DbError the record stays open.
        form.qrCadastro.close();
    } catch (const DbError &) {
        dialogs().message({QStringLiteral("Erro ao excluir o registro. A exclusão não é possível caso o item já tenha "
                                          "sido usado no sistema!"),
                           QStringLiteral("Atenção"), MsgIcon::Error, MsgButtons::Ok, MsgResult::Ok},
                          &form);
    }
    form.ValidaBotoes();
}

ServicosCadastros &servicosCadastros()
{
    static ServicosCadastros s;
    return s;
}

bool AbreMovimentoEstoque(QWidget *owner, const QString &tipoItem, int id)
{
    // Looked up on each call, so a service installed later is found. The pointer is not owned
    // here.
    MovimentoEstoque *mov = servicosCadastros().movimentoEstoque;
    if (!mov) {
        informacao(textoTelaIndisponivel());
        return false;
    }
    mov->abre(owner, tipoItem, id);
    return true;
}

} // namespace registers
