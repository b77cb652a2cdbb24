#pragma once
// The process-wide SAT settings of this terminal (device library, software house, activation code,
// layout version, network, SAT or MF-e) and the base folders of the SAT files. The activation code,
// the AC signature and the passwords stay in memory only; nothing here logs them.
#include "settings_print/ServicosSAT.h"

#include <QString>

namespace fiscal {

struct ConstSAT {
    QString CNPJ_SOFTHOUSE;
    QString NOME_DLL;
    int TIPOINTERFACE = 0;
    QString SSID;
    int SEG = 0;
    QString CODIGO;
    int TIPOLAN = 0;
    QString LANIP, LANMASK, LANGW, LANDNS1, LANDNS2;
    QString USUARIO, SENHA;
    int PROXY = 0;
    QString PROXY_IP;
    int PROXY_PORTA = 0;
    QString PROXY_USER, PROXY_SENHA;
    QString VERSAO_LAYOUT;
    QString CODIGO_ATIVACAO_SAT;
    QString ASSINATURA_AC_SAT;
    int MODELO_SAT = 2; // 2 SAT, 3 MF-e
    QString MFE_INTEGRADOR_INPUT;
    QString MFE_INTEGRADOR_OUTPUT;
    int MFE_TIMEOUT = 30;
    QString NUM_SERIE_EQUIP; // filled by the first sale after Inicializar

    // Folders, each ending in "/" once created.
    QString PATH_EXE;
    QString PATH_CFE_VENDA;
    QString PATH_CFE_CANC;
    QString PATH_LOG;
    QString PATH_LOG_DAZU;
    QString NOME_ARQ_INI;
};

// The settings in use (tests reset them with `constSAT() = {}`).
ConstSAT &constSAT();

namespace untConstSAT {

// Empties the device serial, sets the program folder and the settings file, then lerDadosConfig.
void Inicializar();
// Loads the settings from the terminal settings file and creates the base folders. With no settings
// file: "Arquivo de configuração não encontrado!" and nothing changes.
void lerDadosConfig();
// Creates the log, sale, cancellation and component-log folders in this order; the first failure is
// shown and stops the rest. Each folder value gets its trailing "/" in every case.
bool criarDiretoriosBase();

} // namespace untConstSAT

// The settings in use offered to the screens below the fiscal subsystem (loaded first if they never were).
class ConfiguracaoSATConst : public settings_print::ConfiguracaoSAT {
public:
    settings_print::DadosConfigSAT lerDadosConfig() override;
};

} // namespace fiscal
