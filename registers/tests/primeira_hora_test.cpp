// A shop owner's first steps, with the program's real dialogs: login from the keyboard, the main form at
// 1366x768, the units list and a delete confirmation answered "Não".
// scripts/drive-x.sh runs it under Xvfb; with VANTORA_SCREENSHOTS set the screens are saved there.
#include "core/ConfiguracaoXML.h"
#include "core/Dialogs.h"
#include "core/uFuncoesConfig.h"
#include "core/uLogin.h"
#include "core/uMenu.h"
#include "testsupport/forms_apoio.h"
#include "testsupport/menu_apoio.h"
#include "registers/Telas.h"
#include "registers/uUnidade.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "core/RegistroTelas.h"

using namespace core;

namespace {

void fotografa(QWidget *w, const QString &nome)
{
    const QString pasta = qEnvironmentVariable("VANTORA_SCREENSHOTS");
    if (pasta.isEmpty())
        return;
    QDir().mkpath(pasta);
    EXPECT_TRUE(w->grab().save(pasta + QLatin1Char('/') + nome + QStringLiteral(".png"))) << nome.toStdString();
}

// Runs `passo` on the next modal box the program shows (from the event loop of that box).
void naProximaCaixa(std::function<void(QMessageBox *)> passo)
{
    auto *timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, passo] {
        if (auto *caixa = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            passo(caixa);
        }
    });
    timer->start();
}

class primeira_hora : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pasta.isValid());
        setAppDir(pasta.path());
        CriaArquivoConfig(CaminhoConfiguracaoTerminal());
        setConexao(&apoio::db());
        apoio::limpa();
        apoio::insere({10, QStringLiteral("Maria Silva"), QStringLiteral("MARIA"), QStringLiteral("s3nha")});
        apoio::insereUnidade(1, 1, QStringLiteral("QUILOGRAMA"), QStringLiteral("KG"));
        apoio::insereUnidade(2, 1, QStringLiteral("CAIXA COM 12 UN"), QStringLiteral("CX"));
        limpaRegistroTelas();
        registers::registraTelas();
    }
    void TearDown() override
    {
        limpaRegistroTelas();
        setAppDir({});
    }
    QTemporaryDir pasta;
};

} // namespace

TEST_F(primeira_hora, LoginMainFormUnitsListAndDeleteConfirmation)
{
    // Login: name, Tab, password, Enter.
    {
        TfrmLogin login;
        login.show();
        QApplication::setActiveWindow(&login);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&login, 30000));
        QTest::keyClicks(login.focusWidget(), QStringLiteral("MARIA"));
        QTest::keyClick(login.focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(login.focusWidget(), login.edSenha);
        QTest::keyClicks(login.edSenha, QStringLiteral("s3nha"));
        fotografa(&login, QStringLiteral("login"));
        QTest::keyClick(login.edSenha, Qt::Key_Return);
        EXPECT_EQ(login.result(), QDialog::Accepted);
        EXPECT_EQ(RecProj().iUsuario, 10);
    }

    // The main form at 1366x768 (menu_ribbon.RibbonFitsA1366PixelScreen checks every tab for scroll bars).
    TfrmMenu menu;
    menu.resize(1366, 768);
    menu.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu, 30000));
    menu_apoio::porAbaVisivel(menu, [&](QTabWidget *, int a) { fotografa(&menu, QStringLiteral("menu-aba%1").arg(a + 1)); });

    // The units list, from its ribbon button.
    registers::TfrmConsUnidade lista(&menu);
    lista.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&lista, 30000));
    fotografa(&lista, QStringLiteral("unidades"));

    // Deleting a unit asks first, in Portuguese; "Não" keeps it.
    registers::TfrmDetalheUnidade detalhe(&lista, 1);
    detalhe.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&detalhe, 30000));
    QStringList botoes;
    naProximaCaixa([&](QMessageBox *caixa) {
        for (QAbstractButton *b : caixa->buttons())
            botoes << b->text();
        fotografa(caixa, QStringLiteral("confirmacao"));
        for (QAbstractButton *b : caixa->buttons())
            if (b->text() == rotuloBotao(MsgResult::No))
                b->click();
    });
    detalhe.btExcluir->click();
    botoes.sort();
    EXPECT_EQ(botoes, (QStringList{QStringLiteral("Não"), QStringLiteral("Sim")}));
    EXPECT_EQ(apoio::valor(QStringLiteral("select count(*) from unidades where uni_001 = 1")).toInt(), 1);
}
