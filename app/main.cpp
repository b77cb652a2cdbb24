// Vantora: the point-of-sale and back-office program of one terminal.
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
#include "core/ServicosMenu.h"
#include "core/Traducao.h"
#include "core/RegistroTelas.h"
#include "core/uAtualizacao.h"
#include "core/uDownload.h"
#include "core/uLogin.h"
#include "core/uMenu.h"
#include "core/uSplash.h"
#include "backoffice/RelatorioDocumentosFiscais.h"
#include "backoffice/Telas.h"
#include "backoffice/uMovimentoEstoque.h"
#include "counter/Telas.h"
#include "delivery/ServicoIFood.h"
#include "delivery/Telas.h"
#include "fiscal_print/DispositivoSATDAZu.h"
#include "fiscal/CertificadoTerminal.h"
#include "fiscal/EmissorNFCe.h"
#include "fiscal/uEnvioCFe.h"
#include "fiscal/untConstSAT.h"
#include "fiscal/TNFCe.h"
#include "fiscal/Telas.h"
#include "fiscal/uLogAparelho.h"
#include "fiscal/uNFeSelecionarCertificado.h"
#include "invoices/Telas.h"
#include "registers/Telas.h"
#include "tables/Telas.h"
#include "settings_print/ImpressaoProducao.h"
#include "settings_print/LayoutImpressoraPOS.h"
#include "settings_print/ServicosConfiguracao.h"
#include "settings_print/ServicosSAT.h"
#include "settings_print/Telas.h"
#include "platform/AvisosPrograma.h"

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

    // Each folder registers its screens (core::registraTela) in its own registraTelas();
    // services of later subsystems are installed in core::servicosMenu().
    registers::registraTelas();
    settings_print::registraTelas();
    fiscal::registraTelas();
    invoices::registraTelas();
    counter::registraTelas();
    tables::registraTelas();
    backoffice::registraTelas();
    delivery::registraTelas();
    // The product and ingredient edit forms open the stock movement dialog of the back office.
    static backoffice::AberturaMovimentoEstoque aberturaMovimentoEstoque;
    registers::servicosCadastros().movimentoEstoque = &aberturaMovimentoEstoque;
    // The monthly fiscal archive's issued and cancelled lists are the sales reports' document lists.
    static backoffice::RelatorioDocumentosFiscaisVendas relatorioDocumentosFiscais;
    fiscal::relatorioDocumentosFiscais() = &relatorioDocumentosFiscais;
    // The production-ticket pass of the main form's timer and of the send-to-production actions.
    core::servicosMenu().impressaoProducao = &settings_print::impressaoPedidos();
    // The fiscal issuer of the closings: the NFC-e and the SAT, and the non-fiscal routes of the stand-in for the rest.
    // The SAT settings are loaded at start-up (and again after the settings screen saves).
    static fiscal::EmissorNFCe emissorFiscal;
    core::servicosMenu().emissorFiscal = &emissorFiscal;
    core::servicosMenu().inicializaSAT = [] { fiscal::untConstSAT::Inicializar(); };
    // Authorised NFC-e files are copied to the cloud server of the terminal settings (eHost, ePort).
    fiscal::ambienteNFCe().servidorNuvem = [] {
        core::ServicosFabricante cfg;
        cfg.caBundle = core::instalacao().caCertificados;
        core::LeServidorNuvem(cfg);
        return cfg;
    };
    // The terminal's certificate: the settings screen's buttons and the main form's expiry warning.
    static fiscal::CertificadoTerminal certificadoTerminal;
    core::servicosMenu().validadeCertificado = &certificadoTerminal;
    settings_print::servicosConfiguracao().certificado = &certificadoTerminal;
    static fiscal::SeletorCertificadoPasta seletorCertificado;
    settings_print::servicosConfiguracao().seletorCertificado = &seletorCertificado;
    // The one iFood service: the orders screen, the desk and the settings screen's authorisation buttons use it.
    platform::AvisosPrograma avisosIFood;
    avisosIFood.aoNotificar = [](const QString &titulo, const QString &texto) { core::dialogs().desktopNotice(titulo, texto); };
    avisosIFood.bipe = [] { QApplication::beep(); };
    delivery::ServicoIFood servicoIFood;
    servicoIFood.configuraDoPrograma(&avisosIFood);
    delivery::setServicoIFood(&servicoIFood);
    settings_print::servicosConfiguracao().ifood = &servicoIFood;
    static fiscal::VisualizadorLogAparelho visualizadorLogSAT;
    settings_print::servicosConfiguracao().logSAT = &visualizadorLogSAT;
    // The SAT settings in use and the SAT device of the table utilities and the settings screen.
    static fiscal::ConfiguracaoSATConst configuracaoSAT;
    settings_print::setConfiguracaoSAT(&configuracaoSAT);
    settings_print::setFabricaDispositivoSAT([] { return std::make_unique<fiscal_print::DispositivoSATDAZu>(); });

    // The version check asks the maker's server of the installation, when one is configured; the ribbon's
    // "UPDATE" asks it too and says what it found.
    core::servicosMenu().verificaVersao = [&conexao](QWidget *parent) {
        const core::ServicosFabricante cfg = core::ServicosDaInstalacao();
        if (cfg.urlVersao.isEmpty())
            return;
        core::UltimaVersao(cfg, conexao, parent);
    };
    core::registraTela(QStringLiteral("TFrmDownload"), [&conexao](const core::ArgumentosTela &a) -> QDialog * {
        return core::CriaTelaDownload(core::ServicosDaInstalacao(), conexao, a.owner);
    });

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
            if (frmMenu.FormShow())
                resultado = app.exec();
        }
        settings_print::setMonitorImpressao({nullptr, [] { QApplication::beep(); }});
        core::setFrmMenu(nullptr);
    }
    core::servicosMenu() = {};
    settings_print::servicosConfiguracao() = {};
    delivery::setServicoIFood(nullptr);
    settings_print::setFabricaDispositivoSAT({});
    settings_print::setConfiguracaoSAT(nullptr);
    core::setConexao(nullptr);
    core::setDmPrincipal(nullptr);
    return resultado;
}

} // namespace

int main(int argc, char **argv)
{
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
