// The login form and the user check: company list rules, refusals, password digests (and clear legacy
// passwords), brand texts, the mail account and the session's open cash register.
#include "core/AvisoLogin.h"
#include "core/PasswordDigest.h"
#include "core/uLogin.h"
#include "testsupport/forms_apoio.h"
#include "testsupport/ScriptedDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

using namespace core;

namespace {

// Each case starts with a default installation, one user (code 10, login MARIA, password s3nha)
// and a stub in place of the mail account fetch. A case drives the form or calls the login
// functions directly, then reads the outcome from RecProj() or its own Projeto, and the boxes from
// dialogos.
class login : public ::testing::Test {
protected:
    void SetUp() override
    {
        apoio::limpa();
        instalacao() = ConfiguracaoInstalacao{};
        // The stub captures this, so it must not outlive the fixture; TearDown replaces it. It
        // reads conta at the moment of the call, so a test can change the answer between two
        // logins.
        setBuscaContaEmail([this](const ConfiguracaoInstalacao &) {
            ++buscas;
            return conta;
        });
        apoio::insere({10, QStringLiteral("Maria Silva"), QStringLiteral("MARIA"), QStringLiteral("s3nha")});
        // Files looked up under the application folder now land in the temporary one, such as the
        // conf.ini that the brand test writes through appPath.
        setAppDir(dir.path());
    }
    void TearDown() override
    {
        // Drops the lambda that points at this fixture, and the path of a folder that is deleted
        // together with dir.
        setBuscaContaEmail({});
        setAppDir({});
    }
    // Fills the form and presses "Entrar"; true when it closed with OK.
    bool entra(TfrmLogin &f, const QString &usuario, const QString &senha, int empresa = -1)
    {
        // The default -1 leaves the list as the form set it. With several companies row 0 is the
        // prompt, so 2 means the second company, not the third.
        if (empresa >= 0)
            f.cbEmpresa->setCurrentIndex(empresa);
        f.edUsuario->setText(usuario);
        f.edSenha->setText(senha);
        f.btEntrar->click();
        // Both halves are needed: a QDialog that was never accepted reports 0, which is Rejected,
        // and an accepted form that is still on screen would not count as closed.
        return f.result() == QDialog::Accepted && !f.isVisible();
    }
    QTemporaryDir dir;
    testsupport::ScriptedDialogs dialogos;
    // An empty optional stands for a failed fetch.
    std::optional<DadosContaEmail> conta;
    // Counts the calls to the stub, which lets a test prove that a login did not fetch at all.
    int buscas = 0;
};

} // namespace

// The typed name has spaces around it and another case than the stored MARIA, yet it matches. The
// session keeps the typed text trimmed, "maria", not the stored spelling.
TEST_F(login, OneCompanyHidesTheListAndIsUsed)
{
    TfrmLogin f;
    f.show();
    EXPECT_FALSE(f.cbEmpresa->isVisible());
    EXPECT_FALSE(f.lbEmpresa->isVisible());
    // Read before any login: showing the form already fills its menu fields.
    EXPECT_EQ(f.menu.sSoftHouse, QStringLiteral("GASTREL"));
    EXPECT_TRUE(entra(f, QStringLiteral("  maria "), QStringLiteral("s3nha")));
    EXPECT_EQ(RecProj().iEmp, 1);
    EXPECT_EQ(RecProj().sEmp, QStringLiteral("EMPRESA"));
    EXPECT_EQ(RecProj().iUsuario, 10);
    EXPECT_EQ(RecProj().sUsuario, QStringLiteral("Maria Silva"));
    EXPECT_EQ(RecProj().sLoginUsuario, QStringLiteral("maria"));
    EXPECT_TRUE(dialogos.shown().isEmpty());
}

// Two companies give a list of three rows, the prompt first. Maria must pick one, while ADMIN with
// code 1 gets in with the prompt still selected.
TEST_F(login, SeveralCompaniesAskForAChoiceExceptForAdmin)
{
    apoio::insereEmpresa(2, QStringLiteral("Filial Centro"));
    apoio::insere({1, QStringLiteral("Administrador"), QStringLiteral("ADMIN"), QStringLiteral("adm")});
    TfrmLogin f;
    f.show();
    EXPECT_TRUE(f.cbEmpresa->isVisible());
    ASSERT_EQ(f.cbEmpresa->count(), 3);
    EXPECT_EQ(f.cbEmpresa->currentText(), QStringLiteral("SELECIONE..."));
    // The list shows the name in capitals; the session further down receives it as stored, "Filial
    // Centro".
    EXPECT_EQ(f.cbEmpresa->itemText(2), QStringLiteral("FILIAL CENTRO"));

    // Name and password are right here, so the missing company is the only reason for the refusal,
    // and the session must still hold no user.
    EXPECT_FALSE(entra(f, QStringLiteral("MARIA"), QStringLiteral("s3nha")));
    ASSERT_EQ(dialogos.count(), 1);
    EXPECT_EQ(dialogos.shown()[0].text, QStringLiteral("Favor selecionar a Empresa."));
    EXPECT_EQ(dialogos.shown()[0].title, QStringLiteral("Atenção"));
    EXPECT_EQ(f.focusWidget(), f.cbEmpresa);
    EXPECT_EQ(RecProj().iUsuario, 0);

    // The same form is used again after the refusal. Row 2 is the company with code 2.
    EXPECT_TRUE(entra(f, QStringLiteral("MARIA"), QStringLiteral("s3nha"), 2));
    EXPECT_EQ(RecProj().iEmp, 2);
    EXPECT_EQ(RecProj().sEmp, QStringLiteral("Filial Centro"));

    // Maria's login left company 2 in the global session. Without this reset the check for 0 at
    // the end would see that 2.
    RecProj() = Projeto{};
    TfrmLogin g;
    g.show();
    EXPECT_TRUE(entra(g, QStringLiteral("ADMIN"), QStringLiteral("adm")));
    EXPECT_EQ(RecProj().iEmp, 0); // the company stays as it was
}

// A wrong password, an inactive user, a deleted user and an unknown name all get the same text, so
// the box does not reveal which of them applied.
TEST_F(login, RefusalsNameTheFieldToMend)
{
    // After the password come the flag for storing it as a digest, the situation (4 may log in, 3
    // may not) and the deleted mark.
    apoio::insere({11, QStringLiteral("Inativo"), QStringLiteral("INATIVO"), QStringLiteral("x"), true, 3});
    // The situation is 4 here, so only the deleted mark can cause the refusal.
    apoio::insere({12, QStringLiteral("Excluido"), QStringLiteral("EXCLUIDO"), QStringLiteral("x"), true, 4, true});
    apoio::insere({1, QStringLiteral("Administrador"), QStringLiteral("ADMIN"), QStringLiteral("adm")});
    struct Caso {
        QString usuario, senha, mensagem;
    };
    // The first case has a lone space as the name, which must count as blank; its password is
    // filled, so only the name check can stop it.
    const QList<Caso> casos{
        {QStringLiteral(" "), QStringLiteral("x"), QStringLiteral("Favor informar o Usuário.")},
        {QStringLiteral("MARIA"), QString(), QStringLiteral("Favor informar a Senha.")},
        {QStringLiteral("MARIA"), QStringLiteral("errada"), QStringLiteral("Usuário não permitido.")},
        {QStringLiteral("ADMIN"), QStringLiteral("errada"), QStringLiteral("Usuário não permitido.")},
        {QStringLiteral("INATIVO"), QStringLiteral("x"), QStringLiteral("Usuário não permitido.")},
        {QStringLiteral("EXCLUIDO"), QStringLiteral("x"), QStringLiteral("Usuário não permitido.")},
        {QStringLiteral("NINGUEM"), QStringLiteral("x"), QStringLiteral("Usuário não permitido.")},
    };
    // One form serves all the cases, so the focus has to move from wherever the previous case left
    // it: the second case ends in the password, the third must go back to the name.
    TfrmLogin f;
    f.show();
    for (const Caso &c : casos) {
        // Without clearing, shown()[0] would stay the box of the first case.
        dialogos.clear();
        EXPECT_FALSE(entra(f, c.usuario, c.senha)) << qPrintable(c.usuario);
        ASSERT_EQ(dialogos.count(), 1) << qPrintable(c.usuario);
        EXPECT_EQ(dialogos.shown()[0].text, c.mensagem);
        // Only the case with an empty password expects the focus there. The blank name comes with
        // a password and so expects the user field, like the refused logins.
        EXPECT_EQ(f.focusWidget(), c.senha.isEmpty() ? f.edSenha : f.edUsuario);
    }
    // The list was last cleared at the start of the final case, so this is the box for NINGUEM.
    EXPECT_EQ(dialogos.shown()[0].icon, MsgIcon::Information); // "Usuário não permitido."
    EXPECT_EQ(RecProj().iUsuario, 0);
}

// The first good login compares the clear text and writes a digest over it in usu_004; the next
// one has to pass through that digest.
TEST_F(login, ClearLegacyPasswordIsAcceptedOnceThenStoredAsDigest)
{
    // The final false stores the password as it is, in clear. The login is stored in small letters
    // and typed in capitals below.
    apoio::insere({20, QStringLiteral("Antigo"), QStringLiteral("antigo"), QStringLiteral("1234"), false});
    Projeto s;
    CamposMenu m;
    // "12345" begins with the stored "1234", so a comparison of only the leading characters would
    // wrongly accept it.
    EXPECT_FALSE(Valida_Usuario(apoio::db(), QStringLiteral("ANTIGO"), QStringLiteral("12345"), s, m));
    EXPECT_EQ(apoio::valor(QStringLiteral("select usu_004 from usuarios where usu_001 = 20")).toString(),
              QStringLiteral("1234")); // a failed try changes nothing
    EXPECT_TRUE(Valida_Usuario(apoio::db(), QStringLiteral("ANTIGO"), QStringLiteral("1234"), s, m));
    const QString guardado = apoio::valor(QStringLiteral("select usu_004 from usuarios where usu_001 = 20")).toString();
    EXPECT_TRUE(EhDigestSenha(guardado));
    EXPECT_FALSE(guardado.contains(QStringLiteral("1234")));
    // The column now holds a digest, so this success proves that the rewritten value still matches
    // the old password. The digest must not fall back to the plain comparison, or its own text
    // would open the account.
    EXPECT_TRUE(Valida_Usuario(apoio::db(), QStringLiteral("antigo"), QStringLiteral("1234"), s, m));
    // The digest itself typed as a password is not accepted.
    EXPECT_FALSE(Valida_Usuario(apoio::db(), QStringLiteral("antigo"), guardado, s, m));
}

TEST(login_digest, DigestsAreSaltedAndChecked)
{
    // The iteration count is a global setting that is written into each new digest: 1000 here
    // gives the prefix "pbkdf2$sha256$1000$" checked below. A low count also keeps the derivation
    // quick.
    setIteracoesDigestSenha(1000);
    const QString a = GeraDigestSenha(QStringLiteral("segredo"));
    const QString b = GeraDigestSenha(QStringLiteral("segredo"));
    // The same password gives two different texts because each digest has its own salt, so digests
    // can't be compared with each other; ConfereSenha has to derive again.
    EXPECT_NE(a, b);
    EXPECT_TRUE(a.startsWith(QStringLiteral("pbkdf2$sha256$1000$")));
    // Starts as true so that the false expected afterwards proves ConfereSenha really writes the
    // flag.
    bool legado = true;
    EXPECT_TRUE(ConfereSenha(QStringLiteral("segredo"), a, &legado));
    EXPECT_FALSE(legado);
    // Passwords are case sensitive, unlike user names.
    EXPECT_FALSE(ConfereSenha(QStringLiteral("Segredo"), a));
    EXPECT_FALSE(ConfereSenha(QString(), QString())); // an empty stored value never matches
    // A stored value that is not in digest form is compared as plain text, and the flag reports
    // it, so that a caller can replace it.
    EXPECT_TRUE(ConfereSenha(QStringLiteral("velha"), QStringLiteral("velha"), &legado));
    EXPECT_TRUE(legado);
}

// Three logins reuse the same s and m, so each step also shows what the previous values turn into.
// The fetch counter goes 1, 2 and stays at 2.
TEST_F(login, BrandTextsAndMailAccount)
{
    // The keys are in capitals while the company row below holds 'brevon', so the lookup must
    // ignore the case of the identifier.
    instalacao().marcas.insert(QStringLiteral("BREVON"), {QStringLiteral("Brevon 1"), QStringLiteral("Brevon 2"), QStringLiteral("brevon.site")});
    // Reseller code 3 leads to this entry: the key is REP followed by the code.
    instalacao().marcas.insert(QStringLiteral("REP3"), {QStringLiteral("Rep3 1"), QStringLiteral("Rep3 2"), QStringLiteral("rep3.site")});
    instalacao().nomeFabricante = QStringLiteral("Fabricante");
    apoio::db().execRaw(QStringLiteral("update empresas set identificador = 'brevon'"));

    Projeto s;
    CamposMenu m;
    // A marker value: it shows that a failed fetch leaves the earlier mail settings in place and
    // does not block the login.
    s.MailHost = QStringLiteral("anterior");
    conta.reset(); // the fetch fails
    ASSERT_TRUE(Valida_Usuario(apoio::db(), QStringLiteral("maria"), QStringLiteral("s3nha"), s, m));
    EXPECT_EQ(s.sInfoDevSistema1, QStringLiteral("Brevon 1"));
    EXPECT_EQ(m.identificador, QStringLiteral("BREVON"));
    // The identifier is put in capitals, but sSoftHouse keeps the spelling found in the company
    // row.
    EXPECT_EQ(m.sSoftHouse, QStringLiteral("brevon"));
    EXPECT_EQ(m.cabecalho, QStringLiteral("Brevon 1"));
    EXPECT_EQ(s.MailHost, QStringLiteral("anterior"));
    EXPECT_EQ(s.sSoftwareHouse, QStringLiteral("Fabricante"));
    EXPECT_EQ(buscas, 1);

    // Reseller code 3 in conf.ini replaces the brand's texts; the fetched account fills the session.
    QFile ini(appPath(QStringLiteral("conf.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[REP]\ncodigo=3\n");
    // Closing flushes the text to disk before the next login reads it.
    ini.close();
    // The stub hands this out on the next call; the fields are port, host, user and password, in
    // that order.
    conta = DadosContaEmail{465, QStringLiteral("smtp.exemplo"), QStringLiteral("envio@exemplo"), QStringLiteral("pw")};
    ASSERT_TRUE(Valida_Usuario(apoio::db(), QStringLiteral("maria"), QStringLiteral("s3nha"), s, m));
    EXPECT_EQ(s.sInfoDevSistema1, QStringLiteral("Rep3 1"));
    EXPECT_EQ(s.MailPort, 465);
    EXPECT_EQ(s.MailHost, QStringLiteral("smtp.exemplo"));
    EXPECT_EQ(s.MailUsername, QStringLiteral("envio@exemplo"));

    // DALVIX uses the installation's mailbox and never fetches.
    instalacao().dalvixHost = QStringLiteral("smtp.dalvix");
    instalacao().nomeRevendaDalvix = QStringLiteral("Dalvix Revenda");
    apoio::db().execRaw(QStringLiteral("update empresas set identificador = 'DALVIX'"));
    ASSERT_TRUE(Valida_Usuario(apoio::db(), QStringLiteral("maria"), QStringLiteral("s3nha"), s, m));
    // s still holds 465 and the fetched host from the previous login, so both the port and the
    // host must be overwritten here.
    EXPECT_EQ(s.MailPort, 587);
    EXPECT_EQ(s.MailHost, QStringLiteral("smtp.dalvix"));
    EXPECT_EQ(s.sSoftwareHouse, QStringLiteral("Dalvix Revenda"));
    // Still the two fetches of the earlier logins, the failed one and the good one.
    EXPECT_EQ(buscas, 2);
}

TEST(login_conta, MailAnswerIsReadAndPlainHttpIsRefused)
{
    // The port arrives as a JSON string, "587", and must come out as a number.
    const auto c = InterpretaContaEmail(
        R"({"data":{"mailport":"587","mailhost":"smtp.x","mailusername":"u@x","mailpassword":"p"}})");
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->porta, 587);
    EXPECT_EQ(c->host, QStringLiteral("smtp.x"));
    // Text that is not JSON, and JSON without the "data" object, both give an empty optional, the
    // same result as a failed fetch.
    EXPECT_FALSE(InterpretaContaEmail("<html>").has_value());
    EXPECT_FALSE(InterpretaContaEmail(R"({"erro":1})").has_value());
    ConfiguracaoInstalacao cfg;
    cfg.servidorFabricante = QStringLiteral("http://127.0.0.1:9/");
    EXPECT_FALSE(BuscaContaEmailFabricante(cfg).has_value());
}

// Row 1 is open on this terminal, row 2 is open on another one and newer, and row 3 is the newest
// but has situation 5, which is not open. Row 3 must therefore never be chosen.
TEST_F(login, OpenCashRegisterFollowsTheCompanyPolicy)
{
    apoio::db().execRaw(QStringLiteral(
        "insert into caixa (id_caixa, id_empresa, data_abertura, hora_abertura, id_usuario, id_situacao, terminal) values "
        "(1, 1, '2026-03-01', '08:00', 10, 4, 'CAIXA01'),"
        "(2, 1, '2026-03-02', '09:00', 10, 4, 'OUTRO'),"
        "(3, 1, '2026-03-03', '07:00', 10, 5, 'CAIXA01')"));
    // One session object goes through all the calls, so the last one must clear what the earlier
    // ones stored.
    Projeto s;
    s.iEmp = 1;
    carregaCaixaUsuario(apoio::db(), s, QStringLiteral("CAIXA01"), false);
    EXPECT_EQ(s.iIDCaixa, 1); // only this terminal's register
    EXPECT_EQ(s.sUsuarioCaixa, QStringLiteral("Maria Silva"));
    // The opening date and the opening time are in two QDateTime fields: only the date part of the
    // first and the time part of the second are checked.
    EXPECT_EQ(s.dCaixaDataAbertura.date(), QDate(2026, 3, 1));
    EXPECT_EQ(s.dCaixaHoraAbertura.time(), QTime(8, 0));
    carregaCaixaUsuario(apoio::db(), s, QStringLiteral("CAIXA01"), true);
    EXPECT_EQ(s.iIDCaixa, 2); // a waiter's cash terminal takes the newest of the company
    // With this switch off the register is shared: the terminal no longer filters, so CAIXA01 gets
    // row 2 instead of its own row 1, and even a terminal without a register gets it.
    apoio::db().execRaw(QStringLiteral("update empresas set b_pdv_nao_coletivo = false"));
    carregaCaixaUsuario(apoio::db(), s, QStringLiteral("CAIXA01"), false);
    EXPECT_EQ(s.iIDCaixa, 2);
    carregaCaixaUsuario(apoio::db(), s, QStringLiteral("NOVO"), false);
    EXPECT_EQ(s.iIDCaixa, 2);
    // With no open row left the number falls back to 0 and the user name is emptied, rather than
    // keeping register 2.
    apoio::db().execRaw(QStringLiteral("update caixa set id_situacao = 5"));
    carregaCaixaUsuario(apoio::db(), s, QStringLiteral("CAIXA01"), false);
    EXPECT_EQ(s.iIDCaixa, 0);
    EXPECT_TRUE(s.sUsuarioCaixa.isEmpty());
}

TEST_F(login, TabFollowsTheScreenAndEndsOnEntrar)
{
    // The second company makes the list visible; a hidden widget is skipped by Tab and would be
    // missing from the order.
    apoio::insereEmpresa(2, QStringLiteral("Filial Centro"));
    TfrmLogin f;
    f.show();
    // Keyboard focus only moves properly inside an active window.
    QApplication::setActiveWindow(&f);
    QList<QWidget *> ordem;
    f.cbEmpresa->setFocus();
    // The widget is noted before the key is sent, so six rounds record six stops, and the last Tab
    // only leaves "Entrar".
    for (int i = 0; i < 6; ++i) {
        ordem << f.focusWidget();
        QTest::keyClick(f.focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(ordem, (QList<QWidget *>{f.cbEmpresa, f.edUsuario, f.edSenha, f.btAcessoRemoto, f.btFechar, f.btEntrar}));
    EXPECT_TRUE(f.btEntrar->isDefault());
    // Enter in the user name still moves on; in the password it presses "Entrar".
    f.cbEmpresa->setCurrentIndex(1);
    // Row 1, chosen just above, is the first real company; on the prompt row the refusal would be
    // about the company instead of the password.
    f.edUsuario->setFocus();
    QTest::keyClicks(f.edUsuario, QStringLiteral("maria"));
    QTest::keyClick(f.edUsuario, Qt::Key_Return);
    EXPECT_EQ(f.focusWidget(), f.edSenha);
    QTest::keyClicks(f.edSenha, QStringLiteral("errada"));
    QTest::keyClick(f.edSenha, Qt::Key_Return);
    // Exactly one box in total: Enter in the user name did not press the default button as well.
    EXPECT_EQ(dialogos.texts(), QStringList{QStringLiteral("Usuário não permitido.")});
    EXPECT_TRUE(f.isVisible());
}

// The user name completes in its own field: typed from the keyboard, Enter goes on to "Senha" (a list dropped
// under the field would take the Enter, and the password would be typed in clear into "Usuário").
TEST_F(login, TheCompletedUserNameGoesOnToThePasswordWithEnter)
{
    TfrmLogin f;
    f.show();
    QApplication::setActiveWindow(&f);
    f.edUsuario->setFocus();
    // Keys go where the window system sends them: to a list dropped over the form when there is one.
    const auto tecla = [](Qt::Key k) {
        // An open popup takes the keys before the focused widget does, so sending them straight to
        // the field would hide the very problem this test looks for.
        QWidget *alvo = QApplication::activePopupWidget() ? QApplication::activePopupWidget() : QApplication::focusWidget();
        QTest::keyClick(alvo, k);
    };
    // Three letters are typed and the completion supplies the rest of MARIA.
    for (const Qt::Key k : {Qt::Key_M, Qt::Key_A, Qt::Key_R})
        tecla(k);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    tecla(Qt::Key_Return);
    // Letter keys sent this way arrive in small letters, so the case of the completed name is left
    // out of the comparison.
    EXPECT_EQ(f.edUsuario->text().toUpper(), QStringLiteral("MARIA"));
    EXPECT_EQ(QApplication::focusWidget(), f.edSenha);
    for (const Qt::Key k : {Qt::Key_S, Qt::Key_3, Qt::Key_N, Qt::Key_H, Qt::Key_A})
        tecla(k);
    // Proves that all five keys reached the password field and none went to the user name.
    EXPECT_EQ(f.edSenha->text(), QStringLiteral("s3nha"));
    tecla(Qt::Key_Return);
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(RecProj().iUsuario, 10);
}

TEST_F(login, SessionReloadAfterUsersRegisterAndLoginThroughTheService)
{
    Projeto s;
    CamposMenu m;
    apoio::db().execRaw(QStringLiteral("update usuarios set usu_002 = 'Maria S.' where usu_001 = 10"));
    // The reload takes only the login, no password, and reads the user row again, so the changed
    // name appears and a user set to situation 3 is turned away.
    EXPECT_TRUE(RecarregaSessao(apoio::db(), QStringLiteral("maria"), s, m));
    EXPECT_EQ(s.sUsuario, QStringLiteral("Maria S."));
    EXPECT_EQ(s.iUsuario, 10);
    apoio::db().execRaw(QStringLiteral("update usuarios set sit_001 = 3 where usu_001 = 10"));
    EXPECT_FALSE(RecarregaSessao(apoio::db(), QStringLiteral("maria"), s, m));
    // Back to 4, because the same user logs in through Chama_Login below.
    apoio::db().execRaw(QStringLiteral("update usuarios set sit_001 = 4 where usu_001 = 10"));

    // Chama_Login creates the form and runs it modally, so the test can reach it only through this
    // script, which must be queued before the call. The value it returns is the dialog's result.
    dialogos.answerDialog([](QDialog *d) {
        auto *f = static_cast<TfrmLogin *>(d);
        // Name, Tab, password, Enter.
        f->edUsuario->setFocus();
        QTest::keyClicks(f->edUsuario, QStringLiteral("MARIA"));
        QTest::keyClick(f->edUsuario, Qt::Key_Tab);
        EXPECT_EQ(f->focusWidget(), f->edSenha);
        QTest::keyClicks(f->edSenha, QStringLiteral("s3nha"));
        QTest::keyClick(f->edSenha, Qt::Key_Return);
        return f->result();
    });
    CamposMenu menu;
    // The menu fields are handed back through the pointer; the second call below leaves the
    // argument out.
    EXPECT_TRUE(Chama_Login(&menu));
    EXPECT_EQ(menu.identificador, QStringLiteral("GASTREL"));
    EXPECT_EQ(RecProj().iUsuario, 10);
    // Closing with "Fechar" ends the dialog without acceptance, and Chama_Login reports that as
    // false.
    dialogos.answerDialog([](QDialog *d) {
        static_cast<TfrmLogin *>(d)->btFechar->click();
        return d->result();
    });
    EXPECT_FALSE(Chama_Login());
}

// The start-up probe: one line when the login form is first shown, then the form closes as cancelled.
TEST_F(login, StartupProbeWritesOnceWhenTheLoginIsShownAndClosesIt)
{
    QStringList linhas;
    AvisoLogin aviso([&](const char *linha) { linhas << QString::fromLatin1(linha); });
    // A filter on the application object sees the events of all windows, so the probe has to pick
    // out the login form itself. It is a local object and is removed again at the end.
    qApp->installEventFilter(&aviso);

    // A different dialog must neither write the line nor be closed.
    QDialog outro;
    outro.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(linhas.isEmpty());
    EXPECT_TRUE(outro.isVisible());

    TfrmLogin f;
    f.show();
    EXPECT_EQ(f.menu.sSoftHouse, QStringLiteral("GASTREL")); // the form's own show handling ran
    // The form does not close inside show() but later, from the event loop, which qWaitFor keeps
    // running for up to 30 seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !f.isVisible(); }, 30000));
    EXPECT_EQ(f.result(), QDialog::Rejected);
    EXPECT_EQ(linhas, QStringList{QString::fromLatin1(kLinhaLoginMostrado)});

    // The probe works once: a second login form stays open and adds no line.
    TfrmLogin outroLogin;
    outroLogin.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(outroLogin.isVisible());
    EXPECT_EQ(linhas.size(), 1);
    qApp->removeEventFilter(&aviso);
}

TEST_F(login, StartupProbeIsInstalledOnlyWhenAskedFor)
{
    // Being set is not enough; other values such as "0", "sim" or a path install nothing.
    for (const char *valor : {"", "0", "sim", "/tmp/x"}) {
        qputenv("VANTORA_AVISA_LOGIN", valor);
        EXPECT_FALSE(instalaAvisoLogin()) << valor;
    }
    qunsetenv("VANTORA_AVISA_LOGIN");
    EXPECT_FALSE(instalaAvisoLogin());
    // The probe is created as a child of the application object, so finding no child proves that
    // the refused calls left nothing behind.
    EXPECT_EQ(qApp->findChild<AvisoLogin *>(), nullptr);

    qputenv("VANTORA_AVISA_LOGIN", "1");
    EXPECT_TRUE(instalaAvisoLogin());
    // The variable belongs to the whole process and would otherwise reach the tests that run
    // later.
    qunsetenv("VANTORA_AVISA_LOGIN");
    auto *instalado = qApp->findChild<AvisoLogin *>();
    ASSERT_NE(instalado, nullptr);
    delete instalado; // the filter goes with it
}

// The login's remote-access button starts the start-up's remote-support program, directly and without
// arguments; a missing one is told in a box titled "Vantora".
TEST_F(login, RemoteAccessButtonStartsTheRemoteSupportProgram)
{
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    const QString programa = pasta.filePath(QStringLiteral("suporte"));
    const QString registro = pasta.filePath(QStringLiteral("inicios"));
    {
        QFile f(programa);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\necho \"$#\" >> '" + registro.toUtf8() + "'\n");
        f.close();
        // Without the execute permission the script could not be started directly.
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    }
    // A copy, because the installation settings are global; it is put back in the last line.
    const ConfiguracaoInstalacao antes = instalacao();
    instalacao().programaAcessoRemoto = programa;
    TfrmLogin f;
    f.btAcessoRemoto->click();
    // The program writes its line when it has started; wait until the line is whole.
    const auto escrito = [&] {
        // Until the program has run the file does not exist, and a failed open counts as nothing
        // written yet.
        QFile r(registro);
        return r.open(QIODevice::ReadOnly) ? r.readAll() : QByteArray();
    };
    QDeadlineTimer prazo(60000);
    // The program runs on its own after the click, so the file is polled. Waiting for the line end
    // avoids reading a half-written line; after 60 seconds the check below fails.
    while (!escrito().endsWith('\n') && !prazo.hasExpired())
        QThread::msleep(50);
    EXPECT_EQ(escrito(), QByteArray("0\n"));
    EXPECT_TRUE(dialogos.shown().isEmpty());

    // The message names the folder, not the file, with the separators of the platform.
    instalacao().programaAcessoRemoto = pasta.filePath(QStringLiteral("nao-existe"));
    f.btAcessoRemoto->click();
    ASSERT_EQ(dialogos.count(), 1);
    EXPECT_EQ(dialogos.shown()[0].title, QStringLiteral("Vantora"));
    EXPECT_EQ(dialogos.shown()[0].text, QStringLiteral("O programa de suporte remoto não foi encontrado na pasta %1.")
                                            .arg(QDir::toNativeSeparators(pasta.path())));
    instalacao() = antes;
}
