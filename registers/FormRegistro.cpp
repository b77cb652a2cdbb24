/*
 * Implements the keyboard, delete and text-box rules that edit forms share without a common base
 * class. excluiRegistro talks to the user and the database and leaves the record closed, while the
 * other functions act on the widgets they receive.
 */
#include "registers/FormRegistro.h"

#include "core/AppContext.h"
#include "core/Dialogs.h"
#include "core/Projeto.h"

#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace registers {

using namespace core;

bool teclaEscRegistro(QDialog *form, const QPushButton *btNovo, const QKeyEvent *ev)
{
    if (ev->key() != Qt::Key_Escape)
        return false;
    if (btNovo->isEnabled())
        form->reject();
    else
        informacao(QStringLiteral("Tabela em modo de Edição/Inserção"), QStringLiteral("Vantora"));
    // Esc is reported as handled even when the form stays open. A caller that passed it on to
    // QDialog would close the form in the middle of an edit.
    return true;
}

bool excluiRegistro(QWidget *form, RegistroTabela &reg, RecusaExclusao recusa, const QString &colunaStatus)
{
    if (dialogs().message({QStringLiteral("Confirma a exclusão do registro? Esta ação não pode ser desfeita"),
                           QStringLiteral("Atenção"), MsgIcon::Question, MsgButtons::YesNo, MsgResult::Yes},
                          form)
        != MsgResult::Yes)
        return false;
    // The key is kept before the delete empties the record.
    Params chave;
    // Builds the condition for a possible inactivation, one parameter per key column: keys id and
    // emp give id=:k0 and emp=:k1, joined by "and".
    QStringList onde;
    for (int k = 0; k < reg.chaves().size(); ++k) {
        const QString p = QStringLiteral("k%1").arg(k);
        onde << quoteIdentifier(reg.chaves()[k]) + QStringLiteral("=:") + p;
        chave.append({p, reg.value(reg.chaves()[k])});
    }
    try {
        reg.remove();
    } catch (const DbError &) {
        const QString pergunta = QStringLiteral("Erro ao excluir o registro. A exclusão não é possível caso o item já "
                                                "tenha sido usado no sistema. Gostaria de inativar o item?");
        switch (recusa) {
        // Needs a colunaStatus from the caller, as the default is empty. If the update throws, the
        // record is not closed.
        case RecusaExclusao::OfereceInativar:
            if (dialogs().message({pergunta, QStringLiteral("Atenção"), MsgIcon::Error, MsgButtons::YesNo, MsgResult::Yes},
                                  form)
                == MsgResult::Yes)
                conexao().exec(QStringLiteral("update %1 set %2 = 3 where %3")
                                   .arg(reg.tabela(), quoteIdentifier(colunaStatus), onde.join(QStringLiteral(" and "))),
                               chave);
            break;
        case RecusaExclusao::ErroSemInativar:
            dialogs().message({QStringLiteral("Erro ao excluir o registro. A exclusão não é possível caso o item já tenha "
                                              "sido usado no sistema!"),
                               QStringLiteral("Atenção"), MsgIcon::Error, MsgButtons::Ok, MsgResult::Ok},
                              form);
            break;
        }
    }
    reg.close();
    // True means the user confirmed, not that the row is gone: it may have been inactivated or
    // kept.
    return true;
}

void caixaDecimal(QLineEdit *ed, int decimais)
{
    // Allows up to 13 digits, then one comma or dot with up to `decimais` digits. With 2, "12,50"
    // and an empty text pass, while "-5" and "1.234,56" do not. The validator is a child of the
    // box and is deleted with it.
    ed->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^\\d{0,13}([.,]\\d{0,%1})?$").arg(decimais)), ed));
}

void maiusculas(QLineEdit *ed)
{
    QObject::connect(ed, &QLineEdit::textEdited, ed, [ed](const QString &t) {
        // setText moves the cursor to the end, so its position is restored for typing in the
        // middle. It does not emit textEdited either, so this handler does not call itself.
        const int p = ed->cursorPosition();
        ed->setText(t.toUpper());
        ed->setCursorPosition(p);
    });
}

} // namespace registers
