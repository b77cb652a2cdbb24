/*
 * Collects the terminal's SAT settings, creates devices configured with them, lays out the status
 * report and runs slow device calls away from the calling thread. The installed settings and the
 * device factory are shared by the whole process, and criaDispositivoSAT needs both in place. It
 * reads the settings anew for each device, so a changed key reaches the next device created.
 */
#include "settings_print/ServicosSAT.h"

#include "core/AppContext.h"
#include "core/Dialogs.h"
#include "settings_print/ChavesConfiguracao.h"

#include <QEventLoop>
#include <QStringList>
#include <QThread>

#include <exception>

#include <utility>

namespace settings_print {

namespace {
// Not owned: nothing here deletes it, so whoever installs the object must keep it alive until
// another one or nullptr is set.
ConfiguracaoSAT *g_configuracao = nullptr;
FabricaDispositivoSAT &fabrica()
{
    // A local static is built on first use, so installing a factory does not depend on the order
    // in which global objects are initialised.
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
    // A blank directory falls back to CFe under the application folder. With "/dados" set, sales
    // go to "/dados/Vendas" and cancellations to "/dados/Cancelamentos".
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

QString RelatorioStatusSAT(const StatusOperacionalSAT &s)
{
    const QString dataHora = QStringLiteral("dd/MM/yyyy HH:mm:ss");
    const QString data = QStringLiteral("dd/MM/yyyy");
    // The dots pad the labels to one length so that the values line up. An invalid date formats as
    // an empty string and leaves its label alone on the line.
    const std::pair<const char *, QString> linhas[] = {
        {"NSERIE.........: ", s.NSERIE},
        {"LAN_MAC........: ", s.LAN_MAC},
        {"STATUS_LAN.....: ", s.STATUS_LAN},
        {"NIVEL_BATERIA..: ", s.NIVEL_BATERIA},
        {"MT_TOTAL.......: ", s.MT_TOTAL},
        {"MT_USADA.......: ", s.MT_USADA},
        {"DH_ATUAL.......: ", s.DH_ATUAL.toString(dataHora)},
        {"VER_SB.........: ", s.VER_SB},
        {"VER_LAYOUT.....: ", s.VER_LAYOUT},
        {"ULTIMO_CFe.....: ", s.ULTIMO_CFe},
        {"LISTA_INICIAL..: ", s.LISTA_INICIAL},
        {"LISTA_FINAL....: ", s.LISTA_FINAL},
        {"DH_CFe.........: ", s.DH_CFe.toString(dataHora)},
        {"DH_ULTIMA......: ", s.DH_ULTIMA.toString(dataHora)},
        {"CERT_EMISSAO...: ", s.CERT_EMISSAO.toString(data)},
        {"CERT_VENCIMENTO: ", s.CERT_VENCIMENTO.toString(data)},
        {"ESTADO_OPERACAO: ", s.ESTADO_OPERACAO},
    };
    QStringList r;
    for (const auto &[rotulo, valor] : linhas)
        r << QString::fromLatin1(rotulo) + valor;
    return r.join(QStringLiteral("\r\n"));
}

void ExecutaNoSAT(const QString &aviso, const QString &titulo, const std::function<void()> &chamada)
{
    std::exception_ptr falha;
    QEventLoop espera;
    // An exception leaving the thread's function would end the program, so it is stored and raised
    // again below. Capturing by reference works because this function waits for the thread before
    // it returns.
    std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            chamada();
        } catch (...) {
            falha = std::current_exception();
        }
    }));
    // Connected before the start so that the signal cannot be missed. The loop lives in the
    // calling thread, so the quit is queued and still arrives if the worker ends before exec
    // begins.
    QObject::connect(worker.get(), &QThread::finished, &espera, &QEventLoop::quit);
    core::dialogs().notice(aviso, titulo);
    worker->start();
    espera.exec();
    // The finished signal comes slightly before the thread has really ended; the QThread object
    // must not be destroyed until then.
    worker->wait();
    core::dialogs().notice(QString());
    if (falha)
        std::rethrow_exception(falha);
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
    // The factory may itself give nullptr, which is passed on unconfigured.
    std::unique_ptr<DispositivoSAT> d = fabrica()();
    if (d)
        d->configura(g_configuracao->lerDadosConfig());
    return d;
}

} // namespace settings_print
