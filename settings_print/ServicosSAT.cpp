#include "settings_print/ServicosSAT.h"

#include "core/AppContext.h"
#include "settings_print/ChavesConfiguracao.h"

namespace settings_print {

namespace {
ConfiguracaoSAT *g_configuracao = nullptr;
FabricaDispositivoSAT &fabrica()
{
    static FabricaDispositivoSAT f;
    return f;
}
} // namespace

DadosConfigSAT ConfiguracaoSATChaves::lerDadosConfig()
{
    DadosConfigSAT d;
    d.NOME_DLL = chaves::EDCAMINHODLLSAT.ler();
    d.PATH_LOG_DAZU = core::appDir() + QStringLiteral("/Log/LogDazu");
    d.VERSAO_LAYOUT = chaves::EDSATVERSAOLAYOUT.ler().trimmed();
    d.CNPJ_SOFTHOUSE = chaves::EDSWHCNPJ.ler();
    const QString xml = chaves::EDSATDIRETORIOXML.ler().trimmed();
    const QString base = xml.isEmpty() ? core::appDir() + QStringLiteral("/CFe") : xml;
    d.PATH_CFE_VENDA = base + QStringLiteral("/Vendas");
    d.PATH_CFE_CANC = base + QStringLiteral("/Cancelamentos");
    d.TIPOINTERFACE = chaves::RGSATREDETIPOINTER.ler();
    d.SSID = chaves::EDSATREDESSID.ler();
    d.SEGURANCA = chaves::CBSATREDESEG.ler();
    d.CODIGO = chaves::EDSATREDECODIGO.ler();
    d.TIPOLAN = chaves::RGSATREDETIPOLAN.ler();
    d.LANIP = chaves::EDSATREDEIP.ler();
    d.LANMASK = chaves::EDSATREDEMASK.ler();
    d.LANGW = chaves::EDSATREDEGW.ler();
    d.LANDNS1 = chaves::EDSATREDEDNS1.ler();
    d.LANDNS2 = chaves::EDSATREDEDNS2.ler();
    d.USUARIO = chaves::EDSATREDEUSUARIO.ler();
    d.SENHA = chaves::EDSATREDESENHA.ler();
    d.PROXY = chaves::CBSATREDEPROXY.ler();
    d.PROXY_IP = chaves::EDSATREDEPROXYIP.ler();
    d.PROXY_PORTA = chaves::EDSATREDEPROXYPORTA.ler();
    d.PROXY_USER = chaves::EDSATREDEPROXYUSER.ler();
    d.PROXY_SENHA = chaves::EDSATREDEPROXYSENHA.ler();
    d.CODIGO_ATIVACAO_SAT = chaves::EDSATCODATIVACAO.ler();
    d.ASSINATURA_AC_SAT = chaves::EDASSSWH.ler();
    return d;
}

ConfiguracaoSAT *configuracaoSAT()
{
    return g_configuracao;
}

void setConfiguracaoSAT(ConfiguracaoSAT *c)
{
    g_configuracao = c;
}

void setFabricaDispositivoSAT(FabricaDispositivoSAT f)
{
    fabrica() = std::move(f);
}

std::unique_ptr<DispositivoSAT> criaDispositivoSAT()
{
    if (!fabrica() || !g_configuracao)
        return nullptr;
    std::unique_ptr<DispositivoSAT> d = fabrica()();
    if (d)
        d->configura(g_configuracao->lerDadosConfig());
    return d;
}

} // namespace settings_print
