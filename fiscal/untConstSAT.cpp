#include "fiscal/untConstSAT.h"

#include "core/AppContext.h"
#include "core/Dialogs.h"
#include "core/uFuncoes.h"
#include "settings_print/ChavesConfiguracao.h"

#include <QFileInfo>

#include <stdexcept>

namespace fiscal {

namespace ch = settings_print::chaves;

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
    if (!QFileInfo::exists(s.NOME_ARQ_INI)) {
        core::aviso(QStringLiteral("Arquivo de configuração não encontrado!"));
        return;
    }
    s.CNPJ_SOFTHOUSE = ch::EDSWHCNPJ.ler();
    s.NOME_DLL = ch::EDCAMINHODLLSAT.ler();
    s.TIPOINTERFACE = ch::RGSATREDETIPOINTER.ler(0);
    s.SSID = ch::EDSATREDESSID.ler();
    s.SEG = ch::CBSATREDESEG.ler(0);
    s.CODIGO = ch::EDSATREDECODIGO.ler();
    s.TIPOLAN = ch::RGSATREDETIPOLAN.ler(0);
    s.LANIP = ch::EDSATREDEIP.ler();
    s.LANMASK = ch::EDSATREDEMASK.ler();
    s.LANGW = ch::EDSATREDEGW.ler();
    s.LANDNS1 = ch::EDSATREDEDNS1.ler();
    s.LANDNS2 = ch::EDSATREDEDNS2.ler();
    s.USUARIO = ch::EDSATREDEUSUARIO.ler();
    s.SENHA = ch::EDSATREDESENHA.ler();
    s.PROXY = ch::CBSATREDEPROXY.ler(0);
    s.PROXY_IP = ch::EDSATREDEPROXYIP.ler();
    s.PROXY_PORTA = ch::EDSATREDEPROXYPORTA.ler(0);
    s.PROXY_USER = ch::EDSATREDEPROXYUSER.ler();
    s.PROXY_SENHA = ch::EDSATREDEPROXYSENHA.ler();
    s.VERSAO_LAYOUT = ch::EDSATVERSAOLAYOUT.ler();
    s.CODIGO_ATIVACAO_SAT = ch::EDSATCODATIVACAO.ler();
    s.ASSINATURA_AC_SAT = ch::EDASSSWH.ler();

    if (s.PATH_EXE.isEmpty())
        s.PATH_EXE = core::FormatarCaminhoDir(core::appDir());
    if (s.PATH_LOG_DAZU.isEmpty())
        s.PATH_LOG_DAZU = s.PATH_EXE + QStringLiteral("Log/LogDazu");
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
    criarDiretoriosBase();
}

bool criarDiretoriosBase()
{
    ConstSAT &s = constSAT();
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

} // namespace fiscal
