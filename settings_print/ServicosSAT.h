#pragma once
// The SAT settings of the terminal and the SAT device as the screens below the fiscal subsystem use them: the
// table utilities' device query and the settings screen's SAT page. app/ installs the implementations.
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

// One SAT device driven through its vendor library. Errors of the binding throw with the platform's message.
class DispositivoSAT {
public:
    virtual ~DispositivoSAT() = default;
    // Library, log, layout version, software house, network block; the activation code and the signature are
    // handed to the library when it asks for them.
    virtual void configura(const DadosConfigSAT &dados) = 0;
    // Restarts the library, prepares a new CF-e and queries the device; the answer whatever its code.
    virtual RespostaSAT consulta() = 0;
};

using FabricaDispositivoSAT = std::function<std::unique_ptr<DispositivoSAT>()>;
void setFabricaDispositivoSAT(FabricaDispositivoSAT fabrica);
// A new device, configured from the installed settings; nullptr when either is not installed.
std::unique_ptr<DispositivoSAT> criaDispositivoSAT();

} // namespace settings_print
