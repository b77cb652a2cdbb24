// Vantora: the point-of-sale and back-office program of one terminal.
#include "app/Servicos.h"
#include "core/AjusteTela.h"
#include "core/AppContext.h"
#include "core/AvisoLogin.h"
#include "core/ConexaoBanco.h"
#include "core/DialogosRelatorio.h"
#include "core/Dialogs.h"
#include "core/DmPrincipal.h"
#include "core/FmScriptsSql.h"
#include "core/InstanciaUnica.h"
#include "core/PasswordDigest.h"
#include "core/Traducao.h"
#include "core/uDownload.h"
#include "core/uLogin.h"
#include "core/uMenu.h"
#include "core/uSplash.h"
#include "invoices/web/NavegadorWebEngine.h"
#include "settings_print/LayoutImpressoraPOS.h"

#include <QApplication>
#include <memory>
#include <QFile>

namespace {

// The ADMIN password of a new installation, read once from the pipe scripts/run.sh hands over (never from
// the environment, where it would stay readable while the program runs).
QString senhaAdminInicial()
{
    bool ok = false;
    const int fd = qEnvironmentVariable("VANTORA_ADMIN_PASSWORD_FD").toInt(&ok);
    qunsetenv("VANTORA_ADMIN_PASSWORD_FD");
    if (!ok || fd < 3)
        return {};
    QFile pipe;
    if (!pipe.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return {};
    return QString::fromUtf8(pipe.readAll());
}

// Runs the program; exceptions never leave it.
int executa(QApplication &app)
{
    // One copy per application folder: a later copy brings the running one forward and ends.
    core::InstanciaUnica instancia(core::appDir());
    if (!instancia.primeira()) {
        core::MessageRequest req;
        req.text = core::textoSegundaCopia();
        req.title = QStringLiteral("Vantora");
        req.icon = core::MsgIcon::None;
        core::dialogs().message(req);
        return 0;
    }

    {
        core::Tfrmsplash splash;
        core::dialogs().exec(&splash);
    }
    // The installation's settings: brand texts, the maker's services, the remote-support program.
    core::CarregaInstalacao();

    core::Connection conexao;
    core::TDmPrincipal dmPrincipal;
    core::setConexao(&conexao);
    core::setDmPrincipal(&dmPrincipal);

    // A new installation's ADMIN user, with the password scripts/run.sh was given.
    const QString senhaAdmin = senhaAdminInicial();

    // Every folder's screens and the services they take from other folders.
    app::Servicos servicos(conexao);
    // The portal page import screen shows the portal in the embedded browser (only the program links the engine).
    invoices::instalaNavegadorWebEngine();

    int resultado = 0;
    {
        core::TfrmMenu frmMenu;
        core::setFrmMenu(&frmMenu);
        // Print errors go to the main form's print log when the terminal shows it.
        settings_print::setMonitorImpressao(
            {[&frmMenu](const QString &texto) { frmMenu.registraLog(texto); }, [] { QApplication::beep(); }});
        frmMenu.abreBanco = [&] {
            if (!core::AbreDATABASE(conexao, dmPrincipal.conexao))
                return false;
            if (!senhaAdmin.isEmpty())
                core::guarded([&] { core::createInitialAdmin(conexao, core::GeraDigestSenha(senhaAdmin)); });
            return true;
        };
        instancia.aoAtivar = [&frmMenu] { core::trazParaFrente(&frmMenu); };
        // Without a database the program ends; so it does when the login is cancelled.
        if (frmMenu.FormCreate()) {
            frmMenu.showMaximized();
            // An updater started during the start-up ends the program before its main loop.
            if (frmMenu.FormShow() && !core::encerramentoPedido())
                resultado = app.exec();
        }
        settings_print::setMonitorImpressao({nullptr, [] { QApplication::beep(); }});
        core::setFrmMenu(nullptr);
    }
    core::setConexao(nullptr);
    core::setDmPrincipal(nullptr);
    return resultado;
}

} // namespace

int main(int argc, char **argv)
{
    // The embedded browser shares the windows' OpenGL contexts (set before the application object).
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    core::instalaDialogosRelatorios();
    // Every window fits the screen (1366x768 included) as it is shown.
    core::instalaAjusteJanelas();
    QApplication::setApplicationName(QStringLiteral("Vantora"));
    QApplication::setApplicationVersion(QStringLiteral(PROJECT_VERSION_TEXT));
    // Qt's own buttons and dialogs in Portuguese (Debian package qt6-translations-l10n).
    core::instalaTraducoes(app);
    // The start-up benchmark's probe (VANTORA_AVISA_LOGIN=1); nothing without it.
    core::instalaAvisoLogin();
    int r = 1;
    core::guarded([&] { r = executa(app); });
    return r;
}
