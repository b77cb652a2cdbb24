// Users: the access confirmation, the login rules, passwords kept as digests, copying permissions, the
// list's search, inactivation and the session of the logged user after the screen closes.
#include "registers/tests/cadastros_apoio.h"

#include "core/Permissoes.h"
#include "core/uBuscaRegistro.h"
#include "core/uConfirmacaoSenha.h"
#include "core/uLogin.h"
#include "registers/uUsuario.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

using namespace core;
using namespace registers;
using cadastros::exec;
using cadastros::valor;

namespace {

// User 20 holds b_acesso_usuarios and can confirm access; user 30 holds two other flags, which the
// copy test looks for. With the user 10 already present, the tests count on three users and on 30
// as the highest code.
class usuario : public ::testing::Test {
protected:
    void SetUp() override
    {
        cadastros::prepara();
        apoio::insere({20, QStringLiteral("ADMIN"), QStringLiteral("admin"), QStringLiteral("adm123"), true, 4, false,
                       {QStringLiteral("b_acesso_usuarios")}});
        apoio::insere({30, QStringLiteral("JOAO"), QStringLiteral("joao"), QStringLiteral("jo123"), true, 4, false,
                       {QStringLiteral("b_funcao_garcom"), QStringLiteral("b_cancelamento_mesa")}});
    }
    // The next access confirmation is answered with this login and password.
    void confirma(const QString &login, const QString &senha)
    {
        // Login and password are captured by value because the lambda runs later, when the dialog
        // opens, after confirma has returned.
        dialogos.answerDialog([login, senha](QDialog *d) {
            auto *c = qobject_cast<TfrmConfirmacaoSenha *>(d);
            EXPECT_TRUE(c);
            c->edUsuario->setText(login);
            c->edSenha->setText(senha);
            // The form's own handler judges the login and its result is handed back, so a wrong
            // password follows the real refusal path instead of a forced accept.
            c->btConfirmaClick();
            return c->result();
        });
    }
    testsupport::ScriptedDialogs dialogos;
};

// Reads the stored password column, so tests can compare it before and after a save.
QString digest(int id)
{
    return valor(QStringLiteral("select usu_004 from usuarios where usu_001 = %1").arg(id)).toString();
}

} // namespace

// Compares the flag list with the table in both directions. A boolean column added to usuarios
// makes this test fail until it joins the list or the set of exceptions at the end.
TEST_F(usuario, EveryFlagIsAPermissionColumnShownOnceInItsGroup)
{
    QSet<QString> colunas;
    for (const FlagUsuario &f : FlagsUsuario()) {
        EXPECT_TRUE(ehColunaPermissao(QString::fromLatin1(f.coluna))) << f.coluna;
        colunas.insert(QString::fromLatin1(f.coluna));
    }
    // The set drops repeated names, so a size of 40 here and 40 in the list means that no column
    // appears twice.
    EXPECT_EQ(colunas.size(), 40);
    EXPECT_EQ(FlagsUsuario().size(), 40);
    const Result r = cadastros::db().exec(QStringLiteral("select column_name from information_schema.columns where "
                                                         "table_name = 'usuarios' and data_type = 'boolean'"));
    QSet<QString> tabela;
    for (int i = 0; i < r.rowCount(); ++i)
        tabela.insert(r.field(i, 0).asString());
    // What remains after taking the listed flags from the table's boolean columns must be exactly
    // these two, which the list leaves out.
    EXPECT_EQ(tabela - colunas, (QSet<QString>{QStringLiteral("b_funcao_vendedor"), QStringLiteral("b_permite_acesso_orcamento")}));
}

// The confirmation runs inside the constructor, so a refusal leaves no form and shows up as Abort.
// The cases are a right password without the flag, a wrong password for a user who has it, and
// then both right.
TEST_F(usuario, AUserWithoutTheFlagOpensAUserOnlyWithAnotherUsersLogin)
{
    confirma(QStringLiteral("MARIA"), QStringLiteral("segredo1")); // the logged user has no flag
    EXPECT_THROW(TfrmDetalheUsuario(nullptr, 30), Abort);
    confirma(QStringLiteral("admin"), QStringLiteral("errada"));
    EXPECT_THROW(TfrmDetalheUsuario(nullptr, 30), Abort);
    // The login is stored as "admin", so this also shows that its case is ignored.
    confirma(QStringLiteral("ADMIN"), QStringLiteral("adm123"));
    TfrmDetalheUsuario f(nullptr, 30);
    // The form keeps the user who confirmed, 20, and not the logged one.
    EXPECT_EQ(f.id_usuario_alteracao, 20);
    f.show();
    EXPECT_EQ(f.edNome->text(), QStringLiteral("JOAO"));
    // The password field opens empty even though one is stored; saving it empty keeps the stored
    // digest, as the copy test checks.
    EXPECT_TRUE(f.edSenha->text().isEmpty());
    EXPECT_TRUE(f.ckFlags[QStringLiteral("b_funcao_garcom")]->isChecked());
}

// All refusals run on one form that stays in insert, so the valid save at the end also shows that
// earlier refusals leave nothing behind that blocks it.
TEST_F(usuario, NewUserNeedsPasswordAndAUniqueLoginAndStoresOnlyADigest)
{
    confirma(QStringLiteral("admin"), QStringLiteral("adm123"));
    TfrmDetalheUsuario f(nullptr, 0);
    f.show();
    // One above the highest existing code, 30.
    EXPECT_EQ(f.edCodigo->text(), QStringLiteral("31"));
    EXPECT_TRUE(f.ckAtivo->isChecked());
    EXPECT_FALSE(f.ckFlags[QStringLiteral("b_acesso_usuarios")]->isChecked());
    struct Caso {
        QString login, senha, nome, mensagem;
    };
    // Each case trips one rule. Blanks alone count as an empty login, " JOAO " and "Joao" both
    // clash with the stored "joao" once trimmed and compared without case, and the last passes the
    // login and password checks, so only the missing name is left to report.
    for (const Caso &c : QList<Caso>{{"pedro", "", "PEDRO", "O campo senha deve ser preenchido!"},
                                     {"   ", "p1", "PEDRO", "O campo login deve ser preenchido!"},
                                     {" JOAO ", "p1", "PEDRO", "Já existe usuário com o login informado!"},
                                     {"Joao", "p1", "PEDRO", "Já existe usuário com o login informado!"},
                                     {"pedro", "p1", "", "O campo obrigatório Nome não foi preenchido!"}}) {
        SCOPED_TRACE(c.mensagem.toStdString());
        // Cleared on each turn, so the exact comparison below sees only the message of the current
        // case.
        dialogos.clear();
        f.edLogin->setText(c.login);
        f.edSenha->setText(c.senha);
        f.edNome->setText(c.nome);
        f.btSalvar->click();
        EXPECT_EQ(dialogos.texts(), QStringList{c.mensagem});
        EXPECT_EQ(f.qrCadastro.state(), EstadoRegistro::Inserindo);
    }
    dialogos.clear();
    f.edLogin->setText(QStringLiteral("  pedro "));
    f.edSenha->setText(QStringLiteral("p1"));
    f.edNome->setText(QStringLiteral("PEDRO"));
    f.ckFlags[QStringLiteral("b_acesso_caixa")]->setChecked(true);
    f.btSalvar->click();
    EXPECT_TRUE(dialogos.shown().isEmpty()) << dialogos.texts().join(QLatin1Char('|')).toStdString();
    // The login is stored without the blanks typed around it, the user is active with status 4,
    // and only the ticked flag is true.
    EXPECT_EQ(valor(QStringLiteral("select usu_003 || '/' || sit_001 || '/' || b_acesso_caixa || '/' || b_funcao_garcom "
                                   "from usuarios where usu_001 = 31"))
                  .toString(),
              QStringLiteral("pedro/4/true/false"));
    EXPECT_TRUE(EhDigestSenha(digest(31)));
    EXPECT_TRUE(ConfereSenha(QStringLiteral("p1"), digest(31)));
    EXPECT_TRUE(f.edSenha->text().isEmpty());
    // Logging in as "PEDRO" finds the stored "pedro", the same case rule that the duplicate check
    // follows.
    EXPECT_TRUE(VerificaUsuario(conexao(), QStringLiteral("PEDRO"), QStringLiteral("p1")).has_value());
}

TEST_F(usuario, SavingWithoutTypingAPasswordKeepsTheDigestAndCopyingPermissionsChangesOnlyFlags)
{
    // Read before the form opens, so both later comparisons are made against the digest the user
    // started with.
    const QString antes = digest(20);
    confirma(QStringLiteral("admin"), QStringLiteral("adm123"));
    TfrmDetalheUsuario f(nullptr, 20);
    f.show();
    f.btEditar->click();
    // The constructor has already used up the access confirmation, so this answer goes to the
    // search dialog opened by the copy button.
    dialogos.answerDialog([](QDialog *d) {
        auto *b = qobject_cast<TfrmBuscaRegistro *>(d);
        EXPECT_TRUE(b);
        b->btPesquisarClick();
        // These are users 10 and 30; the user being edited, 20, is left out so it cannot be copied
        // onto itself.
        EXPECT_EQ(b->qrBusca->rowCount(), 2); // active users other than this one
        // Sets by hand what choosing a row would leave behind, and the caller goes on with user
        // 30.
        b->Tag = 1;
        b->valor_retorno = 30;
        return int(QDialog::Accepted);
    });
    f.btCopiarPermissoes->click();
    EXPECT_EQ(dialogos.shown().last().text, QStringLiteral("Deseja copiar as permissões do usuário JOAO?"));
    // Copying replaces the flags and does not merge them: b_funcao_garcom is gained from JOAO, and
    // b_acesso_usuarios is lost because he lacks it.
    EXPECT_TRUE(f.ckFlags[QStringLiteral("b_funcao_garcom")]->isChecked());
    EXPECT_FALSE(f.ckFlags[QStringLiteral("b_acesso_usuarios")]->isChecked());
    f.btSalvar->click();
    // Name, login and status are still those of user 20, so nothing but flags came over from user
    // 30.
    EXPECT_EQ(valor(QStringLiteral("select usu_002 || '/' || usu_003 || '/' || sit_001 || '/' || b_funcao_garcom || '/' "
                                   "|| b_cancelamento_mesa || '/' || b_acesso_usuarios from usuarios where usu_001 = 20"))
                  .toString(),
              QStringLiteral("ADMIN/admin/4/true/true/false"));
    EXPECT_EQ(digest(20), antes);
    // The same form is edited again without a new confirmation. This time a password is typed, so
    // the digest has to change.
    f.btEditar->click();
    f.edSenha->setText(QStringLiteral("nova"));
    f.btSalvar->click();
    EXPECT_NE(digest(20), antes);
    EXPECT_TRUE(ConfereSenha(QStringLiteral("nova"), digest(20)));
}

TEST_F(usuario, ListSearchesByPrefixOrPartialTermLiterally)
{
    // The two names differ only after "50", and the two logins only by the apostrophe, so a
    // percent sign read as a wildcard or a badly quoted term would give a different list.
    apoio::insere({40, QStringLiteral("ANA 50%"), QStringLiteral("o'hara"), QStringLiteral("x")});
    apoio::insere({41, QStringLiteral("ANA 500"), QStringLiteral("ohara"), QStringLiteral("x")});
    TfrmConsUsuarios l;
    l.show();
    EXPECT_EQ(l.qrConsulta->rowCount(), 5);
    EXPECT_EQ(l.cbCampoFiltro->currentText(), QStringLiteral("Nome"));
    struct Caso {
        QString campo, termo;
        bool parcial;
        QList<int> ids;
    };
    // "ana 50%" finds only 40, since as a wildcard it would also match "ANA 500". "50" finds
    // nothing as a prefix but both as a partial term, and an empty term lists all five users in
    // code order.
    for (const Caso &c : QList<Caso>{{"Nome", "ana 50%", false, {40}},
                                     {"Nome", "ana", false, {40, 41}},
                                     {"Nome", "50", false, {}},
                                     {"Nome", "50", true, {40, 41}},
                                     {"Login", "O'H", false, {40}},
                                     {"Login", "har", true, {40, 41}},
                                     {"Nome", "", false, {10, 20, 30, 40, 41}}}) {
        SCOPED_TRACE(QString(c.campo + QLatin1Char('/') + c.termo).toStdString());
        l.cbCampoFiltro->setCurrentText(c.campo);
        l.ckTermoParcial->setChecked(c.parcial);
        l.edBusca->setText(c.termo);
        l.btPesquisarClick();
        QList<int> ids;
        for (int i = 0; i < l.qrConsulta->rowCount(); ++i)
            ids << l.qrConsulta->result().field(i, 0).asInt();
        EXPECT_EQ(ids, c.ids);
    }
    // The last case left the full list in code order, so the zero-based row 2 is user 30.
    EXPECT_EQ(l.qrConsulta->result().field(2, 3).asString(), QStringLiteral("SIM")); // JOAO is a waiter
}

TEST_F(usuario, RemovingOnesOwnFlagIsInForceAtOnceAndInactivatedUsersCannotLogIn)
{
    // Makes the user about to be edited the logged one, which is the case where the session has to
    // follow the saved record.
    apoio::sessao(20, QStringLiteral("ADMIN"), QStringLiteral("admin"));
    TfrmConsUsuarios l;
    l.show();
    // Two answers are queued in the order the dialogs open, first the access confirmation and then
    // the user form.
    confirma(QStringLiteral("admin"), QStringLiteral("adm123"));
    dialogos.answerDialog([](QDialog *d) {
        auto *f = static_cast<TfrmDetalheUsuario *>(d);
        f->btEditar->click();
        f->edNome->setText(QStringLiteral("ADMINISTRADOR"));
        f->ckFlags[QStringLiteral("b_acesso_usuarios")]->setChecked(false);
        f->btSalvar->click();
        return int(QDialog::Accepted);
    });
    l.cbCampoFiltro->setCurrentText(QStringLiteral("Login"));
    l.edBusca->setText(QStringLiteral("admin"));
    l.btPesquisarClick();
    ASSERT_EQ(l.qrConsulta->rowCount(), 1);
    l.btAbrirRegistro->click();
    // The session takes the new name once the screen closes, without a new login, while its user
    // code stays 20.
    EXPECT_EQ(RecProj().sUsuario, QStringLiteral("ADMINISTRADOR"));
    EXPECT_EQ(RecProj().iUsuario, 20);
    EXPECT_FALSE(TemPermissao(conexao(), Permissao("b_acesso_usuarios"), RecProj().iUsuario));
    // Now only another user's login opens the user screen.
    dialogos.clear();
    // The password is still the right one; it is the flag removed above that now gets this login
    // refused.
    confirma(QStringLiteral("admin"), QStringLiteral("adm123"));
    l.btAbrirRegistro->click();
    EXPECT_FALSE(dialogos.texts().isEmpty());
    for (const auto &s : dialogos.shown())
        EXPECT_NE(s.className, QStringLiteral("registers::TfrmDetalheUsuario"));

    // A user referenced elsewhere is inactivated instead of deleted, and can no longer log in.
    exec(QStringLiteral("update usuarios set b_acesso_usuarios = true where usu_001 = 20"));
    // Holds a reference to user 30 while the deletion runs, so the row cannot be removed and its
    // status becomes 3 instead.
    cadastros::Uso uso(QStringLiteral("usuarios"), {QStringLiteral("usu_001")}, {30});
    // Shows that the login works beforehand, so the failure at the end can only come from the
    // inactivation.
    ASSERT_TRUE(VerificaUsuario(conexao(), QStringLiteral("joao"), QStringLiteral("jo123")).has_value());
    confirma(QStringLiteral("admin"), QStringLiteral("adm123"));
    TfrmDetalheUsuario f(nullptr, 30);
    f.show();
    f.btExcluir->click();
    EXPECT_EQ(valor(QStringLiteral("select sit_001 from usuarios where usu_001 = 30")).toInt(), 3);
    EXPECT_FALSE(VerificaUsuario(conexao(), QStringLiteral("joao"), QStringLiteral("jo123")).has_value());
}
