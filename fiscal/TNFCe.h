#pragma once
// The NF-e component set up, at creation, for consumer invoices (NFC-e, model 65) from the terminal
// settings: folders, certificate, general and web-service settings, timing rules, the contingency
// justification, the copies to print and the printed-document renderer. Nothing is cached: every
// operation creates its own TNFCe, so changed settings count at the next operation.
#include "core/uAtualizacao.h"
#include "nfe_services/DAZuNFe.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace platform { class TDAZuPosPrinter; }
namespace fiscal_print { class TDAZuDFeDANFeReport; }

namespace fiscal {

// What the NFC-e takes from the installation rather than the terminal keys; app/ fills it at start-up and
// tests point it at the fake authority and at recording printers.
struct AmbienteNFCe {
    QString arquivoCA;              // CA bundle verifying the authority's servers (empty: the system's)
    QStringList tabelaServicos;     // address table in place of the built-in one (empty: built-in)
    // The cash-desk POS driver the ESC/POS renderer prints on, and its set-up for a printer role.
    std::function<platform::TDAZuPosPrinter *()> impressoraCaixa;
    std::function<bool(const QString &papel)> configuraImpressora;
    // Called on a renderer just made (tests send the band report to a recording target).
    std::function<void(fiscal_print::TDAZuDFeDANFeReport &)> preparaRenderizador;
    // The cloud file server the authorised documents are copied to (none: no copy).
    std::function<core::ServicosFabricante()> servidorNuvem;
};
AmbienteNFCe &ambienteNFCe();

// Wait and interval settings: an empty text gives the default; a number above 999 is milliseconds,
// otherwise seconds. A text that is not a whole number throws.
unsigned tempoEmMilissegundos(const QString &texto, const QString &padrao);

// How a component's set-up departs from the issuing one.
struct OpcoesComponenteNFCe {
    unsigned timeOut = 10000;                // web-service time-out (ms)
    bool formaEmissaoDaConfiguracao = false; // the issue form of CBNFCEFORMAEMISSAO (else normal)
    bool exibirErroSchema = false;           // schema errors shown whatever CKNFCEEXIBIRERROSCHEMA says
};
// Certificate, general, web-service and file settings of an NF-e component for the NFC-e, from the terminal
// settings, with the folders under <application folder>/NFCe. Throws on a timing setting that is no number.
void configuraComponenteNFCe(nfe::TDAZuNFe &c, const OpcoesComponenteNFCe &opcoes);

class TNFCe : public nfe::TDAZuNFe {
public:
    // Throws the folder error of criarDiretorio or a conversion error of a timing setting.
    TNFCe();
    ~TNFCe() override;

    int iAmbiente = 0;
    QString path_cancelamento;
    QString path_contingencia;
    QString justificativa_contingencia;
    int numero_vias_impressao = 1;
    bool bNaoImprimirNFCe = false;
    // The print mode of the cash desk (0 band report, 1 ESC/POS, other: no renderer).
    int modoImpressao = 0;
    // Whether the cash-desk POS printer was set up for this component.
    bool impressoraConfigurada = false;

    // The renderer attached (none in print mode 2).
    fiscal_print::TDAZuDFeDANFeReport *renderizador() const { return m_danfe.get(); }

private:
    std::unique_ptr<fiscal_print::TDAZuDFeDANFeReport> m_danfe;
};

} // namespace fiscal
