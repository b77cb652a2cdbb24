// Vantora: the point-of-sale and back-office program of one terminal.
#include "core/AppContext.h"
#include "core/ConexaoBanco.h"
#include "core/Dialogs.h"
#include "core/DmPrincipal.h"
#include "core/FmScriptsSql.h"
#include "core/PasswordDigest.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantora"));
    QApplication::setApplicationVersion(QStringLiteral(PROJECT_VERSION_TEXT));

    core::Connection conexao;
    core::TDmPrincipal dmPrincipal;
    core::setConexao(&conexao);
    core::setDmPrincipal(&dmPrincipal);
    if (!core::AbreDATABASE(conexao, dmPrincipal.conexao))
        return 1;
    // A new installation's ADMIN user, with the password scripts/run.sh was given.
    const QString senhaAdmin = qEnvironmentVariable("VANTORA_ADMIN_PASSWORD");
    qunsetenv("VANTORA_ADMIN_PASSWORD");
    if (!senhaAdmin.isEmpty())
        core::guarded([&] { core::createInitialAdmin(conexao, core::GeraDigestSenha(senhaAdmin)); });

    QMainWindow frmMenu;
    frmMenu.setObjectName(QStringLiteral("frmMenu"));
    frmMenu.setWindowTitle(QStringLiteral("Vantora"));
    frmMenu.setCentralWidget(new QLabel(QStringLiteral("Vantora"), &frmMenu));
    frmMenu.resize(1024, 700);
    frmMenu.show();
    const int r = app.exec();
    core::setConexao(nullptr);
    core::setDmPrincipal(nullptr);
    return r;
}
