#include "app/Servicos.h"

#include "backoffice/RelatorioDocumentosFiscais.h"
#include "backoffice/Telas.h"
#include "backoffice/uMovimentoEstoque.h"
#include "core/Dialogs.h"
#include "core/RegistroTelas.h"
#include "core/ServicosMenu.h"
#include "core/uAtualizacao.h"
#include "core/uDownload.h"
#include "core/uLogin.h"
#include "counter/Telas.h"
#include "counter/uPDVFechamento.h"
#include "delivery/ServicoIFood.h"
#include "delivery/Telas.h"
#include "fiscal/CertificadoTerminal.h"
#include "fiscal/EmissorNFCe.h"
#include "fiscal/TNFCe.h"
#include "fiscal/Telas.h"
#include "fiscal/uEnvioCFe.h"
#include "fiscal/uLogAparelho.h"
#include "fiscal/uNFeSelecionarCertificado.h"
#include "fiscal/untConstSAT.h"
#include "fiscal_print/DispositivoSATDAZu.h"
#include "invoices/Telas.h"
#include "platform/AvisosPrograma.h"
#include "platform/CnpjRegistry.h"
#include "registers/Cadastro.h"
#include "registers/ServicosCliente.h"
#include "registers/Telas.h"
#include "settings_print/ImpressaoProducao.h"
#include "settings_print/ServicosConfiguracao.h"
#include "settings_print/ServicosSAT.h"
#include "settings_print/Telas.h"
#include "tables/ServicosFechamento.h"
#include "tables/Telas.h"

#include <QApplication>

namespace app {

namespace {

// The purchase history's "REIMPRIMIR CUPOM": the checkout closing's receipt reprint, as the coupon reprint
// screen runs it (its own messages, such as no open cash register, stop it).
class ReimpressaoCupomPDV : public registers::ReimpressaoCupomVenda {
public:
    void ReimpressaoCupom(QWidget *owner, int id_venda) override
    {
        counter::TfrmPDVFechamento fechamento(owner, id_venda);
        fechamento.ReimpressaoCupom();
    }
};

} // namespace

struct Servicos::Dados {
    backoffice::AberturaMovimentoEstoque aberturaMovimentoEstoque;
    backoffice::RelatorioDocumentosFiscaisVendas relatorioDocumentosFiscais;
    fiscal::EmissorNFCe emissorFiscal;
    fiscal::CertificadoTerminal certificadoTerminal;
    fiscal::SeletorCertificadoPasta seletorCertificado;
    fiscal::VisualizadorLogAparelho visualizadorLogSAT;
    fiscal::ConfiguracaoSATConst configuracaoSAT;
    platform::AvisosPrograma avisosIFood;
    delivery::ServicoIFood servicoIFood;
    ReimpressaoCupomPDV reimpressaoCupom;
};

void registraTelas()
{
    // Each folder registers its screens (core::registraTela) in its own registraTelas().
    registers::registraTelas();
    settings_print::registraTelas();
    fiscal::registraTelas();
    invoices::registraTelas();
    counter::registraTelas();
    tables::registraTelas();
    backoffice::registraTelas();
    delivery::registraTelas();
}

Servicos::Servicos(core::Connection &conexao) : d(std::make_unique<Dados>())
{
    registraTelas();

    // The product and ingredient edit forms open the stock movement dialog of the back office.
    registers::servicosCadastros().movimentoEstoque = &d->aberturaMovimentoEstoque;
    // The customer's purchase history reprints a sale's receipt through the checkout closing.
    registers::defineReimpressaoCupom(&d->reimpressaoCupom);
    // The CNPJ lookup of the customer register, when the installation names its gateway.
    const core::ConfiguracaoInstalacao &inst = core::instalacao();
    if (!inst.urlConsultaCnpj.isEmpty()) {
        platform::TlsOptions tls;
        tls.caBundle = inst.caConsultaCnpj;
        registers::defineRegistroCnpj(std::make_shared<platform::CnpjRegistryHttp>(inst.urlConsultaCnpj, tls));
    }
    // The monthly fiscal archive's issued and cancelled lists are the sales reports' document lists.
    fiscal::relatorioDocumentosFiscais() = &d->relatorioDocumentosFiscais;
    // The production-ticket pass of the main form's timer and of the send-to-production actions.
    core::servicosMenu().impressaoProducao = &settings_print::impressaoPedidos();
    // The fiscal issuer of the closings: the NFC-e and the SAT, and the non-fiscal routes of the stand-in for the
    // rest. The SAT settings are loaded at start-up (and again after the settings screen saves).
    core::servicosMenu().emissorFiscal = &d->emissorFiscal;
    core::servicosMenu().inicializaSAT = [] { fiscal::untConstSAT::Inicializar(); };
    // Authorised NFC-e files are copied to the cloud server of the terminal settings (eHost, ePort).
    fiscal::ambienteNFCe().servidorNuvem = [] {
        core::ServicosFabricante cfg;
        cfg.caBundle = core::instalacao().caCertificados;
        core::LeServidorNuvem(cfg);
        return cfg;
    };
    // The terminal's certificate: the settings screen's buttons and the main form's expiry warning.
    core::servicosMenu().validadeCertificado = &d->certificadoTerminal;
    settings_print::servicosConfiguracao().certificado = &d->certificadoTerminal;
    settings_print::servicosConfiguracao().seletorCertificado = &d->seletorCertificado;
    // The one iFood service: the orders screen, the desk and the settings screen's authorisation buttons use it.
    d->avisosIFood.aoNotificar = [](const QString &titulo, const QString &texto) {
        core::dialogs().desktopNotice(titulo, texto);
    };
    d->avisosIFood.bipe = [] { QApplication::beep(); };
    d->servicoIFood.configuraDoPrograma(&d->avisosIFood);
    delivery::setServicoIFood(&d->servicoIFood);
    settings_print::servicosConfiguracao().ifood = &d->servicoIFood;
    settings_print::servicosConfiguracao().logSAT = &d->visualizadorLogSAT;
    // The SAT settings in use and the SAT device of the table utilities and the settings screen.
    settings_print::setConfiguracaoSAT(&d->configuracaoSAT);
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
}

Servicos::~Servicos()
{
    core::liberaTelasMantidas();
    core::limpaRegistroTelas();
    tables::servicosFechamento() = {};
    core::servicosMenu() = {};
    settings_print::servicosConfiguracao() = {};
    registers::servicosCadastros() = {};
    registers::defineReimpressaoCupom(nullptr);
    registers::defineRegistroCnpj(nullptr);
    fiscal::relatorioDocumentosFiscais() = nullptr;
    fiscal::ambienteNFCe().servidorNuvem = {};
    delivery::setServicoIFood(nullptr);
    settings_print::setFabricaDispositivoSAT({});
    settings_print::setConfiguracaoSAT(nullptr);
}

} // namespace app
