/*
 * Holds one settings record for the whole process, fills it from the terminal's settings file and
 * hands it on as DadosConfigSAT. Inicializar sets the program folder and file name, then
 * lerDadosConfig copies the keys, chooses the folders for SAT or MF-e and has criarDiretoriosBase
 * create them. ConfiguracaoSATConst answers from memory and starts the load only if the program
 * folder is still empty.
 */
#include "fiscal/untConstSAT.h"

#include "core/AppContext.h"
#include "core/Dialogs.h"
#include "core/uFuncoes.h"
#include "settings_print/ChavesConfiguracao.h"
#include "settings_print/ServicosSAT.h"

#include <QFileInfo>

#include <stdexcept>

namespace fiscal {

namespace ch = settings_print::chaves;

// The record is created on the first call and returned by reference, so a change made through any
// caller is seen by all.
ConstSAT &constSAT()
{
    static ConstSAT s;
    return s;
}

namespace untConstSAT {

void Inicializar()
{
    ConstSAT &s = constSAT();
    s.NUM_SERIE_EQUIP.clear();
    // PATH_EXE has to be set first, as the folders are built by appending to it.
    s.PATH_EXE = core::FormatarCaminhoDir(core::appDir());
    s.PATH_LOG_DAZU = s.PATH_EXE + QStringLiteral("Log/LogDazu");
    s.NOME_ARQ_INI = settings_print::ArquivoConfiguracaoChaves();
    lerDadosConfig();
}

void lerDadosConfig()
{
    ConstSAT &s = constSAT();
    if (s.NOME_ARQ_INI.isEmpty())
        s.NOME_ARQ_INI = settings_print::ArquivoConfiguracaoChaves();
    // Leaving here keeps the values loaded earlier, and no folder is created.
    if (!QFileInfo::exists(s.NOME_ARQ_INI)) {
        core::aviso(QStringLiteral("Arquivo de configuração não encontrado!"));
        return;
    }
    // The device's keys as the screens below read them; the folders are this subsystem's own.
    const settings_print::DadosConfigSAT d = settings_print::ConfiguracaoSATChaves().lerDadosConfig();
    // The values come from ConfiguracaoSATChaves, which reads the stored keys;
    // ConfiguracaoSATConst would only return the record being filled.
    s.CNPJ_SOFTHOUSE = d.CNPJ_SOFTHOUSE;
    s.NOME_DLL = d.NOME_DLL;
    s.TIPOINTERFACE = d.TIPOINTERFACE;
    s.SSID = d.SSID;
    s.SEG = d.SEGURANCA;
    s.CODIGO = d.CODIGO;
    s.TIPOLAN = d.TIPOLAN;
    s.LANIP = d.LANIP;
    s.LANMASK = d.LANMASK;
    s.LANGW = d.LANGW;
    s.LANDNS1 = d.LANDNS1;
    s.LANDNS2 = d.LANDNS2;
    s.USUARIO = d.USUARIO;
    s.SENHA = d.SENHA;
    s.PROXY = d.PROXY;
    s.PROXY_IP = d.PROXY_IP;
    s.PROXY_PORTA = d.PROXY_PORTA;
    s.PROXY_USER = d.PROXY_USER;
    s.PROXY_SENHA = d.PROXY_SENHA;
    s.VERSAO_LAYOUT = d.VERSAO_LAYOUT;
    s.CODIGO_ATIVACAO_SAT = d.CODIGO_ATIVACAO_SAT;
    s.ASSINATURA_AC_SAT = d.ASSINATURA_AC_SAT;

    // These two fallbacks serve a caller that loads without Inicializar having run. Folders
    // already set are kept.
    if (s.PATH_EXE.isEmpty())
        s.PATH_EXE = core::FormatarCaminhoDir(core::appDir());
    if (s.PATH_LOG_DAZU.isEmpty())
        s.PATH_LOG_DAZU = s.PATH_EXE + QStringLiteral("Log/LogDazu");
    // Only the value 1 selects MF-e; a missing key reads as 0 and so gives SAT.
    if (ch::RGTIPOSISSAT.ler(0) == 1) {
        s.MODELO_SAT = 3;
        s.PATH_CFE_VENDA = s.PATH_EXE + QStringLiteral("MFE/MFEVenda");
        s.PATH_CFE_CANC = s.PATH_EXE + QStringLiteral("MFE/MFECancelamento");
        s.PATH_LOG = s.PATH_EXE + QStringLiteral("Log/MFE");
    } else {
        s.MODELO_SAT = 2;
        s.PATH_CFE_VENDA = s.PATH_EXE + QStringLiteral("CFeVenda");
        s.PATH_CFE_CANC = s.PATH_EXE + QStringLiteral("CFeCanc");
        s.PATH_LOG = s.PATH_EXE + QStringLiteral("Log/SAT");
    }
    s.MFE_INTEGRADOR_INPUT = ch::EDMFEINPUT.ler(QStringLiteral("c:\\Integrador\\Input\\"));
    s.MFE_INTEGRADOR_OUTPUT = ch::EDMFEOUTPUT.ler(QStringLiteral("c:\\Integrador\\Output\\"));
    s.MFE_TIMEOUT = ch::EDMFETIMEOUT.ler(30);
    // This must come last, because it works on the four folders chosen above.
    criarDiretoriosBase();
}

bool criarDiretoriosBase()
{
    ConstSAT &s = constSAT();
    // Pointers let the second loop change the record itself. That loop also covers folders left
    // out after a failure, so code that appends a file name finds the separator in each.
    QString *pastas[] = {&s.PATH_LOG, &s.PATH_CFE_VENDA, &s.PATH_CFE_CANC, &s.PATH_LOG_DAZU};
    bool ok = true;
    for (QString *p : pastas) {
        try {
            core::criarDiretorio(*p);
        } catch (const std::exception &e) {
            core::aviso(QString::fromUtf8(e.what()));
            ok = false;
            break;
        }
    }
    for (QString *p : pastas)
        *p = core::FormatarCaminhoDir(*p);
    return ok;
}

} // namespace untConstSAT

settings_print::DadosConfigSAT ConfiguracaoSATConst::lerDadosConfig()
{
    ConstSAT &s = constSAT();
    // Inicializar sets PATH_EXE before it looks for the settings file, so a missing file does not
    // cause a new load on every call.
    if (s.PATH_EXE.isEmpty())
        untConstSAT::Inicializar();
    settings_print::DadosConfigSAT d;
    d.NOME_DLL = s.NOME_DLL;
    d.PATH_LOG_DAZU = s.PATH_LOG_DAZU;
    d.VERSAO_LAYOUT = s.VERSAO_LAYOUT;
    d.CNPJ_SOFTHOUSE = s.CNPJ_SOFTHOUSE;
    d.PATH_CFE_VENDA = s.PATH_CFE_VENDA;
    d.PATH_CFE_CANC = s.PATH_CFE_CANC;
    d.TIPOINTERFACE = s.TIPOINTERFACE;
    d.SSID = s.SSID;
    d.SEGURANCA = s.SEG;
    d.CODIGO = s.CODIGO;
    d.TIPOLAN = s.TIPOLAN;
    d.LANIP = s.LANIP;
    d.LANMASK = s.LANMASK;
    d.LANGW = s.LANGW;
    d.LANDNS1 = s.LANDNS1;
    d.LANDNS2 = s.LANDNS2;
    d.USUARIO = s.USUARIO;
    d.SENHA = s.SENHA;
    d.PROXY = s.PROXY;
    d.PROXY_IP = s.PROXY_IP;
    d.PROXY_PORTA = s.PROXY_PORTA;
    d.PROXY_USER = s.PROXY_USER;
    d.PROXY_SENHA = s.PROXY_SENHA;
    d.CODIGO_ATIVACAO_SAT = s.CODIGO_ATIVACAO_SAT;
    d.ASSINATURA_AC_SAT = s.ASSINATURA_AC_SAT;
    return d;
}

} // namespace fiscal
