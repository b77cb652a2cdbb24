#pragma once
// The SAT settings of the terminal and the SAT device as the screens below the fiscal subsystem use them: the
// table utilities' device query and the settings screen's SAT page. app/ installs the implementations.
#include <QDate>
#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>

namespace settings_print {

// The SAT settings the fiscal subsystem keeps (its `lerDadosConfig`): library, log folder, layout version,
// software house, CF-e folders, the device's network block and the two secrets, read in the clear.
struct DadosConfigSAT {
    QString NOME_DLL;
    QString PATH_LOG_DAZU;
    QString VERSAO_LAYOUT;   // with a point, "0.07"; empty: asked of the device
    QString CNPJ_SOFTHOUSE;
    QString PATH_CFE_VENDA, PATH_CFE_CANC;
    int TIPOINTERFACE = 0;   // 0 ethernet, 1 wi-fi
    QString SSID;
    int SEGURANCA = 0;       // wireless security, by the settings' item index
    QString CODIGO;
    int TIPOLAN = 0;         // 0 DHCP, 1 PPPoE, 2 fixed IP
    QString LANIP, LANMASK, LANGW, LANDNS1, LANDNS2;
    QString USUARIO, SENHA;
    int PROXY = 0;
    QString PROXY_IP;
    int PROXY_PORTA = 0;
    QString PROXY_USER, PROXY_SENHA;
    QString CODIGO_ATIVACAO_SAT;
    QString ASSINATURA_AC_SAT;
};

class ConfiguracaoSAT {
public:
    virtual ~ConfiguracaoSAT() = default;
    virtual DadosConfigSAT lerDadosConfig() = 0;
};

// Reads the SAT keys of the terminal settings file (secrets from their protected keys).
class ConfiguracaoSATChaves : public ConfiguracaoSAT {
public:
    DadosConfigSAT lerDadosConfig() override;
};

// The installed settings (nullptr: none).
ConfiguracaoSAT *configuracaoSAT();
void setConfiguracaoSAT(ConfiguracaoSAT *c);

struct RespostaSAT {
    int codigo = 0;
    QString mensagem;
};

// The issuer as the settings screen's company row shows it.
struct EmitenteSAT {
    QString CNPJ, IE, IM;
    QString crt; // crt_codigo, as text
};

// The device's operational status; the LAN status, battery level and operation state as their texts.
struct StatusOperacionalSAT {
    RespostaSAT resposta;
    QString NSERIE, LAN_MAC, STATUS_LAN, NIVEL_BATERIA, MT_TOTAL, MT_USADA;
    QDateTime DH_ATUAL;
    QString VER_SB, VER_LAYOUT, ULTIMO_CFe, LISTA_INICIAL, LISTA_FINAL;
    QDateTime DH_CFe, DH_ULTIMA;
    QDate CERT_EMISSAO, CERT_VENCIMENTO;
    QString ESTADO_OPERACAO;
};

// The status report: one line per field, its label then its value, the last line without a line break.
QString RelatorioStatusSAT(const StatusOperacionalSAT &s);

// The extract printer: the ESC/POS driver's settings, or the band report's.
struct ImpressoraExtratoSAT {
    bool escpos = true;
    QString porta;
    int larguraCodigoBarra = 0, colunas = 0, modelo = 0, linhasEntreExtratos = 0, espacoEntreLinhas = 0;
    bool preview = false;
    int largura = 0, margemTopo = 0, margemRodape = 0, margemEsquerda = 0, margemDireita = 0;
};

// One SAT device driven through its vendor library. Errors of the binding throw with the platform's message.
class DispositivoSAT {
public:
    virtual ~DispositivoSAT() = default;
    // Library, log, layout version, software house, network block; the activation code and the signature are
    // handed to the library when it asks for them.
    virtual void configura(const DadosConfigSAT &dados) = 0;
    // Restarts the library, prepares a new CF-e and queries the device; the answer whatever its code.
    virtual RespostaSAT consulta() = 0;

    // The settings screen's set-up: shuts the library down and applies the settings, the model (the MF-e
    // integrator when `mfe`), till 1, the issuer and its tax regime (from `crt`), the CF-e folders (sale and
    // cancellation saved, by month), then initialises and starts a new CF-e indented by 3.
    virtual void ajusta(const DadosConfigSAT &dados, bool mfe, const EmitenteSAT &emitente) = 0;
    virtual RespostaSAT ativar(int subComando, const QString &cnpj, int cUF) = 0;
    virtual RespostaSAT consultar() = 0;
    virtual RespostaSAT atualizarSoftware() = 0;
    virtual StatusOperacionalSAT statusOperacional() = 0;
    // The device logs written to `arquivo` (on a 15000 answer).
    virtual RespostaSAT extrairLogs(const QString &arquivo) = 0;
    // Sends the fixed test sale, taxed by the issuer's regime; on 9000 the answered CF-e is kept for the extract.
    virtual RespostaSAT testeFimAFim() = 0;
    // Prints the extract of the kept CF-e on that printer.
    virtual void imprimirExtrato(const ImpressoraExtratoSAT &impressora) = 0;
};

// Runs a device call on a worker thread while the notice shows (the window keeps repainting); its error is raised
// again on the calling thread.
void ExecutaNoSAT(const QString &aviso, const QString &titulo, const std::function<void()> &chamada);

using FabricaDispositivoSAT = std::function<std::unique_ptr<DispositivoSAT>()>;
void setFabricaDispositivoSAT(FabricaDispositivoSAT fabrica);
// A new device, configured from the installed settings; nullptr when either is not installed.
std::unique_ptr<DispositivoSAT> criaDispositivoSAT();

} // namespace settings_print
