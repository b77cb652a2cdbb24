/*
 * Asks for a login and password and confirms only a user who holds the wanted permission column
 * or, with the column "true", the user already logged in. The constructor checks the column,
 * builds the form and loads the logins for completion, and showEvent prepares the fields at each
 * opening. btConfirmaClick finds the login, checks the password and then the permission, and only
 * then fills idUsuario and confirmado and accepts. A refusal leaves the dialog open for another
 * try.
 */
#include "core/uConfirmacaoSenha.h"

#include "core/AppContext.h"
#include "core/Database.h"
#include "core/Permissoes.h"
#include "core/Projeto.h"
#include "core/uLogin.h"
#include "core/uPadrao.h"

#include <QCompleter>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace core {

TfrmConfirmacaoSenha::TfrmConfirmacaoSenha(const QString &coluna, QWidget *owner)
    : QDialog(owner), m_coluna(coluna.toLower()), m_soLogado(coluna.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
{
    // btConfirmaClick puts this name into its SQL as text, because a column cannot be bound as a
    // parameter. The check must therefore stay ahead of any use of m_coluna.
    if (!m_soLogado && !ehColunaPermissao(m_coluna))
        throw std::invalid_argument("unknown permission column");
    setWindowTitle(QStringLiteral("Identifique-se para continuar"));
    // With these hints the title bar has no close button, so the way out is Cancelar or Esc, and
    // both pass through btCancelarClick.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto *teclas = new TeclasFormulario(this);
    auto *raiz = new QVBoxLayout(this);
    raiz->addWidget(new QLabel(QStringLiteral("Identifique-se para continuar"), this));
    auto *form = new QFormLayout;
    edUsuario = new QLineEdit(this);
    edUsuario->setObjectName(QStringLiteral("edUsuario"));
    edUsuario->setMaxLength(30);
    edSenha = new QLineEdit(this);
    edSenha->setObjectName(QStringLiteral("edSenha"));
    edSenha->setMaxLength(30);
    edSenha->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Usuário"), edUsuario);
    form->addRow(QStringLiteral("Senha"), edSenha);
    raiz->addLayout(form);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch(1);
    btConfirma = new QPushButton(QStringLiteral("Confirma"), this);
    btCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    btConfirma->setAutoDefault(false);
    btCancelar->setAutoDefault(false);
    btConfirma->setDefault(true);
    botoes->addWidget(btCancelar);
    botoes->addWidget(btConfirma);
    raiz->addLayout(botoes);
    conecta(btConfirma, this, &TfrmConfirmacaoSenha::btConfirmaClick);
    conecta(btCancelar, this, &TfrmConfirmacaoSenha::btCancelarClick);
    // This runs ahead of the normal key handling, and true marks the key as dealt with. Otherwise
    // Enter in a field would also press the default button, even with an empty password.
    teclas->antes = [this](QWidget *alvo, QKeyEvent *ev) {
        if (ev->key() == Qt::Key_Escape) {
            btCancelarClick();
            return true;
        }
        const bool enter = ev->key() == Qt::Key_Return || ev->key() == Qt::Key_Enter;
        if (!enter)
            return false;
        // Enter on "Usuário" goes on to "Senha"; Enter on "Senha" confirms (nothing while a field is empty).
        if (alvo == edUsuario) {
            if (!edUsuario->text().trimmed().isEmpty())
                edSenha->setFocus();
            return true;
        }
        if (alvo == edSenha) {
            if (edUsuario->text().trimmed().isEmpty())
                edUsuario->setFocus();
            else if (!edSenha->text().isEmpty())
                guarded([this] { btConfirmaClick(); });
            return true;
        }
        return false;
    };

    const Result r = conexao().exec(QStringLiteral("select usu_003 from usuarios where sit_001 = 4 order by usu_003"));
    QStringList logins;
    for (int i = 0; i < r.rowCount(); ++i)
        logins << r.field(i, 0).asString();
    // The login completes in the field itself: no list drops over "Senha", and Enter goes on to "Senha".
    auto *completar = new QCompleter(logins, edUsuario);
    // Matching ignores case, as the upper() comparison in btConfirmaClick does.
    completar->setCaseSensitivity(Qt::CaseInsensitive);
    completar->setCompletionMode(QCompleter::InlineCompletion);
    edUsuario->setCompleter(completar);
}

void TfrmConfirmacaoSenha::showEvent(QShowEvent *ev)
{
    QDialog::showEvent(ev);
    // Enter moves through "Usuário", "Senha", "Confirma", then "Cancelar".
    QWidget::setTabOrder(edUsuario, edSenha);
    QWidget::setTabOrder(edSenha, btConfirma);
    QWidget::setTabOrder(btConfirma, btCancelar);
    // Every time it opens: "Usuário" empty with the focus, or the logged user with the focus on an empty "Senha".
    edSenha->clear();
    if (m_soLogado) {
        // The login can still be edited here, but typing another one does not help: the query in
        // btConfirmaClick also demands the logged user's code.
        edUsuario->setText(RecProj().sLoginUsuario);
        edSenha->setFocus();
    } else {
        edUsuario->clear();
        edUsuario->setFocus();
    }
    // The window takes the keyboard at once (no window manager may give it the focus).
    activateWindow();
    raise();
}

void TfrmConfirmacaoSenha::btConfirmaClick()
{
    Connection &c = conexao();
    Params p{{QStringLiteral("login"), edUsuario->text().trimmed()}};
    // The fourth column is the permission itself. For the logged user it is the constant true, so
    // the permission test further down passes and only the login, password and user code decide.
    QString sql = QStringLiteral("select usu_001, usu_002, usu_004, %1 from usuarios "
                                 "where upper(usu_003) = upper(:login) and sit_001 = 4 and dat_001_3 is null ")
                      .arg(m_soLogado ? QStringLiteral("true") : m_coluna);
    if (m_soLogado) {
        sql += QStringLiteral("and usu_001 = :logado ");
        p.append({QStringLiteral("logado"), QVariant(RecProj().iUsuario)});
    }
    const Result r = c.exec(sql + QStringLiteral("order by usu_001"), p);
    int linha = -1;
    // Logins that differ only in case can return several rows, so the password picks among them;
    // the first match in usu_001 order wins and ends the loop.
    for (int i = 0; i < r.rowCount() && linha < 0; ++i)
        if (ConfereSenhaUsuario(c, r.field(i, 0).asInt(), edSenha->text(), r.field(i, 2).asString()))
            linha = i;
    // An unknown login and a wrong password end here alike, with one message that does not tell
    // which of them failed.
    if (linha < 0) {
        informacao(QStringLiteral("Usuário ou senha inválidos!"));
        edSenha->clear();
        edUsuario->setFocus();
        edUsuario->selectAll();
        return;
    }
    // Tested after the password, so the user's name is shown only once the password has matched.
    // The dialog stays open and someone else may identify themselves.
    if (!r.field(linha, 3).asBool()) {
        idUsuario = 0;
        aviso(QStringLiteral("Usuário %1 não permitido!").arg(r.field(linha, 1).asString()));
        return;
    }
    // Both results are set before accept(), which ends the dialog's exec() and returns to the
    // caller that reads them.
    idUsuario = r.field(linha, 0).asInt();
    confirmado = true;
    accept();
}

void TfrmConfirmacaoSenha::btCancelarClick()
{
    confirmado = false;
    reject();
}

} // namespace core
