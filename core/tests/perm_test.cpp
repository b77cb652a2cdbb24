// Permission checks, the supervisor password and the justification prompt.
#include "core/Permissoes.h"
#include "core/uConfirmacaoSenha.h"
#include "core/uMemo.h"
#include "testsupport/forms_apoio.h"
#include "testsupport/RespostasDialogos.h"
#include "testsupport/ScriptedDialogs.h"

#include <QApplication>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace core;

namespace {

// Gives each test four users and a session of user 10, who lacks the NF-e right. GoogleTest builds
// a new fixture for each test, so scripted answers and recorded dialogs do not carry over, while
// the users live in the database and are reset in SetUp.
class perm : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Rows left by an earlier test go first, since the same ids are inserted again.
        apoio::limpa();
        apoio::insere({10, QStringLiteral("Operador"), QStringLiteral("OPERADOR"), QStringLiteral("op")});
        apoio::insere({20, QStringLiteral("Supervisor"), QStringLiteral("SUPER"), QStringLiteral("sup"), true, 4, false,
                       {QStringLiteral("b_acesso_nfe"), QStringLiteral("b_cancelamento_mesa")}});
        // Users 30 and 40 hold the right and have valid passwords. They differ from the supervisor
        // only in the status, 3 instead of 4, and in the last flag, so a refusal can come only
        // from those.
        apoio::insere({30, QStringLiteral("Inativo"), QStringLiteral("INATIVO"), QStringLiteral("ina"), true, 3, false,
                       {QStringLiteral("b_acesso_nfe")}});
        apoio::insere({40, QStringLiteral("Excluido"), QStringLiteral("EXCLUIDO"), QStringLiteral("exc"), true, 4, true,
                       {QStringLiteral("b_acesso_nfe")}});
        apoio::sessao(10, QStringLiteral("Operador"), QStringLiteral("OPERADOR"));
    }
    // Scripts one confirmation: types the login and password and presses Confirma; then, when the dialog
    // is still open, presses Cancelar.
    void responde(const QString &login, const QString &senha) { testsupport::respondeConfirmacaoSenha(dialogos, login, senha); }
    testsupport::ScriptedDialogs dialogos;
};

} // namespace

TEST_F(perm, SupervisorConfirmsAndItsIdIsReturned)
{
    responde(QStringLiteral("super"), QStringLiteral("sup")); // login in another letter case
    // Starting at -1 shows that the call really writes the id, both on success and, in the refusal
    // test, where it becomes 0.
    int id = -1;
    EXPECT_TRUE(ConfirmacaoSenha(QStringLiteral("b_acesso_nfe"), id));
    EXPECT_EQ(id, 20);
    ASSERT_EQ(dialogos.count(), 1);
    EXPECT_EQ(dialogos.shown()[0].kind, testsupport::ShownDialog::Modal);
    EXPECT_EQ(dialogos.shown()[0].title, QStringLiteral("Identifique-se para continuar"));
}

// From the keyboard alone: the login (completed in the field), Enter, the password, Enter confirms. A wrong
// password empties "Senha" and goes back to "Usuário". No completion list drops over "Senha" and the password
// never reaches "Usuário".
TEST_F(perm, SupervisorConfirmsFromTheKeyboardAlone)
{
    // Set at the very end of the script. Without it the test could not tell that the keyboard
    // steps ran through to the confirmation.
    bool visto = false;
    dialogos.answerDialog([&visto](QDialog *d) {
        auto *f = static_cast<TfrmConfirmacaoSenha *>(d);
        // Focus only moves in the active window, so the form is activated before any key is sent.
        QApplication::setActiveWindow(f);
        // Both helpers look up the focused widget for each call, so keys go where a user's typing
        // would go. A wrong focus change then shows up as text in the wrong field.
        const auto tecla = [f](Qt::Key k) { QTest::keyClick(f->focusWidget(), k); };
        const auto digita = [f](const QString &t) { QTest::keyClicks(f->focusWidget(), t); };
        EXPECT_EQ(f->focusWidget(), f->edUsuario);
        digita(QStringLiteral("su"));
        // Typing "su" is completed to the full login inside the field. The comparison is in upper
        // case because the typed part may keep its lower-case letters.
        EXPECT_EQ(f->edUsuario->text().toUpper(), QStringLiteral("SUPER"));
        EXPECT_EQ(f->edUsuario->completer()->completionMode(), QCompleter::InlineCompletion);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr); // no list over "Senha"
        tecla(Qt::Key_Return);
        EXPECT_EQ(f->focusWidget(), f->edSenha);
        digita(QStringLiteral("sup"));
        EXPECT_EQ(f->focusWidget(), f->edSenha);
        EXPECT_EQ(f->edUsuario->text().toUpper(), QStringLiteral("SUPER"));
        EXPECT_EQ(f->edSenha->text(), QStringLiteral("sup"));
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        // The field now holds "supx", which is a wrong password.
        digita(QStringLiteral("x"));
        tecla(Qt::Key_Return); // wrong: refused, "Senha" emptied, back on "Usuário"
        EXPECT_TRUE(f->isVisible());
        EXPECT_FALSE(f->confirmado);
        EXPECT_TRUE(f->edSenha->text().isEmpty());
        EXPECT_EQ(f->focusWidget(), f->edUsuario);
        // The login is still filled in after the refusal, so Enter alone moves on to the password.
        tecla(Qt::Key_Return);
        EXPECT_EQ(f->focusWidget(), f->edSenha);
        tecla(Qt::Key_Return); // nothing with "Senha" empty
        EXPECT_TRUE(f->isVisible());
        EXPECT_EQ(f->focusWidget(), f->edSenha);
        digita(QStringLiteral("sup"));
        tecla(Qt::Key_Return); // Enter on "Senha" confirms
        EXPECT_TRUE(f->confirmado);
        visto = true;
        return f->result();
    });
    int id = -1;
    EXPECT_TRUE(ConfirmacaoSenha(QStringLiteral("b_acesso_nfe"), id));
    EXPECT_TRUE(visto);
    EXPECT_EQ(id, 20);
    // Two attempts failed to confirm, but only the wrong password gives a message; Enter with an
    // empty password is ignored silently.
    EXPECT_EQ(dialogos.messages(), QStringList{QStringLiteral("Usuário ou senha inválidos!")});
}

TEST_F(perm, RefusedConfirmationsKeepTheDialogOpenAndReturnFalse)
{
    struct Caso {
        QString login, senha, mensagem;
    };
    // The first user has a correct password but not the right, and gets a message with the user's
    // name. The other three share one text, so it does not tell whether the password was wrong or
    // the account is inactive or deleted.
    const QList<Caso> casos{
        {QStringLiteral("OPERADOR"), QStringLiteral("op"), QStringLiteral("Usuário Operador não permitido!")},
        {QStringLiteral("SUPER"), QStringLiteral("errada"), QStringLiteral("Usuário ou senha inválidos!")},
        {QStringLiteral("INATIVO"), QStringLiteral("ina"), QStringLiteral("Usuário ou senha inválidos!")},
        {QStringLiteral("EXCLUIDO"), QStringLiteral("exc"), QStringLiteral("Usuário ou senha inválidos!")},
    };
    for (const Caso &c : casos) {
        // The recorder keeps growing within a test, and the fixed indexes below only fit when each
        // case starts from an empty list.
        dialogos.clear();
        responde(c.login, c.senha);
        int id = -1;
        EXPECT_FALSE(ConfirmacaoSenha(QStringLiteral("b_acesso_nfe"), id)) << qPrintable(c.login);
        EXPECT_EQ(id, 0);
        // The confirmation form comes first and the message second. The form stays open after the
        // refusal, and the script then has to cancel it for the call to return.
        ASSERT_EQ(dialogos.count(), 2);
        EXPECT_EQ(dialogos.shown()[1].text, c.mensagem);
    }
}

// The supervisor's correct password is refused here, because this variant confirms who is logged
// in and does not look for someone with more rights.
TEST_F(perm, SimpleConfirmationAcceptsOnlyTheLoggedUser)
{
    dialogos.answerDialog([](QDialog *d) {
        auto *f = static_cast<TfrmConfirmacaoSenha *>(d);
        EXPECT_EQ(f->edUsuario->text(), QStringLiteral("OPERADOR")); // pre-filled
        EXPECT_EQ(f->focusWidget(), f->edSenha);
        EXPECT_TRUE(f->edSenha->text().isEmpty());
        f->edUsuario->setText(QStringLiteral("SUPER"));
        f->edSenha->setText(QStringLiteral("sup"));
        f->btConfirma->click();
        // A successful confirmation would already have closed the form. Cancelar is pressed only
        // while it is open, so that the modal call can end.
        if (f->isVisible())
            f->btCancelar->click();
        return f->result();
    });
    EXPECT_FALSE(ConfirmacaoSenhaSimples());
    responde(QStringLiteral("operador"), QStringLiteral("op"));
    EXPECT_TRUE(ConfirmacaoSenhaSimples());
}

TEST_F(perm, PermissionCheckAsksAnotherUserWhenTheLoggedOneLacksIt)
{
    // Without the right: the password of another user is asked; one without it is refused, one with it passes.
    responde(QStringLiteral("OPERADOR"), QStringLiteral("op"));
    bool seguiu = false;
    // A refusal leaves the check through an Abort exception, which guarded absorbs. The flag on
    // the line after the check stays false only if that line was never reached.
    guarded([&] {
        VerificaPermissaoAcesso(Permissao("b_acesso_nfe"), ModoPermissao::PropriaOuConfirmacao);
        seguiu = true;
    });
    EXPECT_FALSE(seguiu);
    EXPECT_EQ(dialogos.texts().last(), QStringLiteral("Usuário Operador não permitido!"));

    responde(QStringLiteral("SUPER"), QStringLiteral("sup"));
    // The check returns the id of whoever authorised the action: 20 for the supervisor, although
    // user 10 is logged in. A caller that records the authorisation needs this value.
    int autorizou = 0;
    guarded([&] { autorizou = VerificaPermissaoAcesso(Permissao("b_acesso_nfe"), ModoPermissao::PropriaOuConfirmacao); });
    EXPECT_EQ(autorizou, 20);

    // With the right of its own, nothing is asked.
    apoio::db().execRaw(QStringLiteral("update usuarios set b_acesso_nfe = true where usu_001 = 10"));
    dialogos.clear();
    // The right was granted directly in the table after the session began and counts at once, so
    // it is read at the time of the check. The returned id is now the logged user's own.
    EXPECT_EQ(VerificaPermissaoAcesso(Permissao("b_acesso_nfe"), ModoPermissao::PropriaOuConfirmacao), 10);
    EXPECT_TRUE(dialogos.shown().isEmpty());
}

TEST_F(perm, OwnPermissionRefusalAndCashRegisterGateAbortSilently)
{
    bool seguiu = false;
    guarded([&] {
        // In this mode no other user is asked for a password. The refusal is final.
        VerificaPermissaoAcesso(Permissao("b_acesso_nfe"), ModoPermissao::Propria);
        seguiu = true;
    });
    EXPECT_FALSE(seguiu);
    ASSERT_EQ(dialogos.count(), 1); // the refusal only: the abort itself shows nothing
    EXPECT_EQ(dialogos.shown()[0].text, QStringLiteral("Acesso negado para o usuário Operador!"));
    EXPECT_EQ(dialogos.shown()[0].icon, MsgIcon::Warning);

    EXPECT_THROW(VerificaCaixaAberto(), Abort);
    EXPECT_EQ(dialogos.texts().last(), QStringLiteral("Não existe caixa aberto para o usuário Operador!"));
    // RecProj() gives access to shared state, so setting a cash session id here is enough for the
    // next call to pass.
    RecProj().iIDCaixa = 5;
    EXPECT_NO_THROW(VerificaCaixaAberto());
    // This overload takes a right already evaluated to true and passes without any lookup of a
    // column.
    EXPECT_NO_THROW(VerificaPermissaoAcesso(true));
}

// A column name cannot be bound as an SQL parameter, so the constructor accepts only known names
// and throws for the rest, before any query can be built. The confirmation form applies the same
// check when it is created with a plain string.
TEST_F(perm, ColumnNamesComeOnlyFromTheKnownList)
{
    EXPECT_THROW(Permissao("usu_004"), std::invalid_argument);
    EXPECT_THROW(Permissao("b_acesso_nfe from usuarios; --"), std::invalid_argument);
    EXPECT_THROW(TfrmConfirmacaoSenha(QStringLiteral("usu_004")), std::invalid_argument);
}

TEST_F(perm, JustificationReturnsTheTextOrEmpty)
{
    dialogos.answerDialog([](QDialog *d) {
        auto *m = static_cast<TfrmMemo *>(d);
        EXPECT_EQ(m->windowTitle(), QStringLiteral("Justificativa da Inativação da Venda"));
        EXPECT_EQ(m->edTitulo->text(), QStringLiteral("123"));
        EXPECT_EQ(m->Memo1->toPlainText(), QStringLiteral("Cancelamento"));
        m->Memo1->setPlainText(QStringLiteral("   "));
        // The counter ignores blanks at both ends: three spaces count as 0, and " cliente desistiu
        // " counts as 16 although it has 18 characters.
        EXPECT_EQ(m->lbNumCaracteres->text(), QStringLiteral("0 Caracter(es)"));
        m->btConfirma->click(); // blanks are refused
        EXPECT_TRUE(m->isVisible());
        m->Memo1->setPlainText(QStringLiteral(" cliente desistiu "));
        m->Memo1->setFocus();
        QTest::keyClick(m->Memo1, Qt::Key_Return); // Enter goes to the confirm button, no line break
        EXPECT_EQ(m->focusWidget(), m->btConfirma);
        EXPECT_EQ(m->Memo1->toPlainText(), QStringLiteral(" cliente desistiu "));
        EXPECT_EQ(m->lbNumCaracteres->text(), QStringLiteral("16 Caracter(es)"));
        m->btConfirma->click();
        return m->result();
    });
    // The text is returned with its outer blanks, so a caller that wants it trimmed has to do that
    // itself.
    EXPECT_EQ(Chama_Justificativa(QStringLiteral("Justificativa da Inativação da Venda"), QStringLiteral("Venda"),
                                  QStringLiteral("123"), QStringLiteral("Cancelamento")),
              QStringLiteral(" cliente desistiu "));
    EXPECT_TRUE(dialogos.texts().contains(QStringLiteral("É necessário informar uma justificativa.")));

    dialogos.answerDialog([](QDialog *d) {
        auto *m = static_cast<TfrmMemo *>(d);
        m->btCancela->click();
        return m->result();
    });
    // Cancelling returns an empty string even though the field held "x". Blank text cannot be
    // confirmed, so an empty result tells the caller that the operator gave up.
    EXPECT_TRUE(Chama_Justificativa(QStringLiteral("J"), QStringLiteral("T"), QStringLiteral("1"), QStringLiteral("x")).isEmpty());
}
