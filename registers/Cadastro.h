#pragma once
// Pieces the register screens share: the single-table list that opens its edit form, the status choice,
// secret columns edited without showing the stored value, the delete of tables without a status column,
// and the services of later subsystems that the registers call (installed by app/).
#include "core/RegistroTelas.h"
#include "core/uModeloCadastroSimples.h"
#include "core/uModeloConsulta.h"

#include <functional>
#include <memory>

class QComboBox;
class QLineEdit;

namespace registers {

// A register list created from its ribbon entry: "Novo" opens the edit form on a new record, "Abrir" (or a
// double click, or Enter in the grid) on the focused row; the list is read again after the form closes.
class TfrmConsCadastro : public core::TfrmModeloConsultaTabelaUnica {
    Q_OBJECT
public:
    // Creates the edit form of the id (0: a new record); may throw core::Abort when refused.
    using Detalhe = std::function<std::unique_ptr<QDialog>(QWidget *owner, int id)>;

    TfrmConsCadastro(QWidget *owner, const core::ListaTabelaUnica &lista, const QString &titulo,
                     const QString &colunaChave, Detalhe detalhe);
    void btNovoClick();
    void btAbrirRegistroClick();

private:
    void abreDetalhe(int id);
    QString m_chave;
    Detalhe m_detalhe;
};

// An edit form whose controls depend on the record's values as well as its state (a box enabled only for one
// type, fields enabled by a check box): AplicaEstado runs after every button, every state change and when
// the form is shown, after the base form has set the bound controls.
class TfrmCadastroRegras : public core::TfrmModeloCadastroSimples {
    Q_OBJECT
public:
    using core::TfrmModeloCadastroSimples::TfrmModeloCadastroSimples;
    void btNovoClick() override;
    void btEditarClick() override;
    void btSalvarClick() override;
    void btCancelarClick() override;
    void btExcluirClick() override;

protected:
    virtual void AplicaEstado() {}
    // Connects AplicaEstado to the record; descendants call it at the end of their constructor.
    void AcompanhaEstado();
    void showEvent(QShowEvent *ev) override;
};

// "ATIVO" (4) and "INATIVO" (3).
QComboBox *comboStatus(QWidget *parent);

// The select of one row of a table with every column, the secret columns read as NULL so the stored value
// never reaches the screen. `onde` is the program's own condition (with its parameters).
QString SelectSemSegredos(const QString &tabela, const QStringList &segredos, const QString &onde);

// A secret column edited through `campo`: the field starts empty (placeholder) whenever a row is loaded,
// and the column is written only when a new value was typed.
void VinculaSegredo(core::TfrmModeloCadastroSimples &form, QLineEdit *campo, const QString &coluna);

// A read-only field showing a date-time column as "dd/mm/yyyy hh:nn" (the column is not written from it).
void MostraDataHora(core::TfrmModeloCadastroSimples &form, QLineEdit *campo, const QString &coluna);

// Runs a save (the base form's, and what goes with it) in one transaction. When it fails after the row was
// posted, the record is read again so the form shows what the database kept.
void SalvaEmTransacao(core::TfrmModeloCadastroSimples &form, const std::function<void()> &salva);

// Esc closes the form only while browsing; while a record is edited or inserted it shows
// "Tabela em modo de Edição/Inserção".
void EscFechaSoNavegando(core::TfrmModeloCadastroSimples &form);

// Delete of a row of a table without a status column: the confirmation, and the refusal when the
// database keeps the row (nothing to inactivate).
void ExcluiSemInativar(core::TfrmModeloCadastroSimples &form);

// The stock movement dialog of the stock subsystem, for an item kind ('M' product, 'C' ingredient) and id.
class MovimentoEstoque {
public:
    virtual ~MovimentoEstoque() = default;
    virtual void abre(QWidget *owner, const QString &tipoItem, int id) = 0;
};

struct ServicosCadastros {
    MovimentoEstoque *movimentoEstoque = nullptr;
    // Opens a folder in the desktop's file manager (the desktop services when empty).
    std::function<void(const QString &pasta)> abrePasta;
};

// The installed services (empty until app/ fills them; tests fill their own and reset with `= {}`).
ServicosCadastros &servicosCadastros();

// Opens the stock movement dialog for the item; false (after telling the screen is not available) when no
// stock subsystem is installed.
bool AbreMovimentoEstoque(QWidget *owner, const QString &tipoItem, int id);

} // namespace registers
