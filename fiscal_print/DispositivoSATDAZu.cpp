#include "fiscal_print/DispositivoSATDAZu.h"

#include <QDate>
#include <QDir>

namespace fiscal_print {

using settings_print::DadosConfigSAT;
using settings_print::RespostaSAT;

DispositivoSATDAZu::DispositivoSATDAZu()
{
    // Asked on every call, so a later configuration is the one used.
    m_sat.OnGetcodigoDeAtivacao = [this](QString &chave) { chave = m_dados.CODIGO_ATIVACAO_SAT; };
    m_sat.OnGetsignAC = [this](QString &chave) { chave = m_dados.ASSINATURA_AC_SAT; };
}

void DispositivoSATDAZu::configura(const DadosConfigSAT &d)
{
    m_dados = d;
    m_sat.DesInicializar();
    m_sat.SetModelo(sat::TDAZuSATModelo::satDinamico_stdcall);
    m_sat.SetNomeDLL(d.NOME_DLL);
    if (!d.PATH_LOG_DAZU.isEmpty()) {
        QDir().mkpath(d.PATH_LOG_DAZU);
        m_sat.ArqLOG = d.PATH_LOG_DAZU + QStringLiteral("/LogDazu_") + QDate::currentDate().toString(QStringLiteral("ddMMyyyy"))
                       + QStringLiteral(".log");
    }
    m_sat.Config().SetEhUTF8(true);
    bool ok = false;
    const double versao = QString(d.VERSAO_LAYOUT).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    m_sat.Config().infCFe_versaoDadosEnt = ok ? versao : 0;
    m_sat.Config().ide_CNPJ = d.CNPJ_SOFTHOUSE;
    sat::TRede &r = m_sat.Rede();
    r.tipoInter = d.TIPOINTERFACE == 1 ? sat::TTipoInterface::infWIFI : sat::TTipoInterface::infETHE;
    r.SSID = d.SSID;
    r.seg = static_cast<sat::TSegSemFio>(qBound(0, d.SEGURANCA, int(sat::TSegSemFio::segWPA_ENTERPRISE)));
    r.codigo = d.CODIGO;
    r.tipoLan = static_cast<sat::TTipoLan>(qBound(0, d.TIPOLAN, int(sat::TTipoLan::lanIPFIX)));
    r.lanIP = d.LANIP;
    r.lanMask = d.LANMASK;
    r.lanGW = d.LANGW;
    r.lanDNS1 = d.LANDNS1;
    r.lanDNS2 = d.LANDNS2;
    r.usuario = d.USUARIO;
    r.senha = d.SENHA;
    r.proxy = d.PROXY;
    r.proxy_ip = d.PROXY_IP;
    r.proxy_porta = d.PROXY_PORTA;
    r.proxy_user = d.PROXY_USER;
    r.proxy_senha = d.PROXY_SENHA;
}

RespostaSAT DispositivoSATDAZu::consulta()
{
    m_sat.DesInicializar();
    m_sat.Inicializar();
    m_sat.CFe().IdentarXML = true;
    m_sat.CFe().TamanhoIdentacao = 3;
    m_sat.InicializaCFe();
    m_sat.ConsultarSAT();
    return RespostaSAT{m_sat.Resposta().codigoDeRetorno(), m_sat.Resposta().mensagemRetorno()};
}

} // namespace fiscal_print
