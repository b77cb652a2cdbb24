/*
 * Keeps the local order tables in step with the iFood platform and passes user actions on to it. A
 * timer drives the polling cycle, which replaces the shared event list, imports unseen events,
 * acknowledges stored ones and raises notices. Confirming or accepting an order reads that same
 * list, so its content depends on the latest poll. A merchant must be chosen before polling does
 * anything, and settings given for deferred loading are read on first use. Bell jobs run on
 * threads of their own, and the service waits for them before it is destroyed.
 */
#include "delivery/ServicoIFood.h"

#include "core/AppContext.h"
#include "core/DmPrincipal.h"
#include "core/Dialogs.h"
#include "delivery/PedidosIFood.h"
#include "platform/AvisosPrograma.h"
#include "settings_print/ChavesConfiguracao.h"

#include <QMutex>
#include <QSet>
#include <QThread>

namespace delivery {

namespace chaves = settings_print::chaves;

namespace {
ServicoIFood *g_servico = nullptr;
}

ServicoIFood *servicoIFood()
{
    return g_servico;
}

// Stores the pointer without taking ownership. The service's destructor clears it if it still
// points to that service.
void setServicoIFood(ServicoIFood *s)
{
    g_servico = s;
}

// The bell for today's orders waiting for confirmation: reads on a connection of its own and ends by itself;
// the sounds are played back on the service's thread, one per order.
class LerStatusPed : public QThread {
public:
    LerStatusPed(core::ConnectionParams banco, QDate hoje) : m_banco(std::move(banco)), m_hoje(hoje) {}
    // Written by run() and read after finished has been emitted, so it needs no lock. It stays 0
    // if the read fails before the assignment.
    int pedidos = 0;

protected:
    void run() override
    {
        core::guardedWorker([this] {
            // Created inside run() so that the connection belongs to this thread and closes when
            // the lambda ends.
            core::Connection c;
            c.open(m_banco);
            pedidos = int(pedidosIFoodTocando(c, m_hoje).size());
        });
    }

private:
    core::ConnectionParams m_banco;
    QDate m_hoje;
};

ServicoIFood::ServicoIFood(QObject *parent) : QObject(parent), m_cliente(platform::ConfiguracaoIFood{})
{
    espera = [](int ms) { QThread::msleep(ulong(ms)); };
    // Calls through to the member at each use, so replacing relogio later also changes the
    // client's clock.
    m_cliente.relogio = [this] { return relogio(); };
    // Only the intervals are set here; alternaLoja starts the polling timer and abre the status
    // timer.
    m_polling.setInterval(30000);
    m_timerStatus.setInterval(30000);
    connect(&m_polling, &QTimer::timeout, this, [this] { core::guardedFundo([this] { cicloPolling(); }); });
    connect(&m_timerStatus, &QTimer::timeout, this, [this] {
        if (!m_merchant.isEmpty())
            core::guardedFundo([this] { atualizaStatusLoja(); });
    });
}

ServicoIFood::~ServicoIFood()
{
    // Destroying a running QThread aborts the program, so the wait comes first. Jobs whose
    // finished handler has not run yet are still listed and are deleted here.
    aguardaToques();
    qDeleteAll(m_toques);
    if (g_servico == this)
        g_servico = nullptr;
}

void ServicoIFood::configura(const platform::ConfiguracaoIFood &cfg, const core::ConnectionParams &banco,
                             platform::AvisosPrograma *avisos)
{
    m_cliente.setConfiguracao(cfg);
    m_banco = banco;
    // Dropping the connection makes the next conexao() open one with the new parameters.
    // References obtained earlier become invalid.
    m_conexao.reset();
    m_avisos = avisos;
}

void ServicoIFood::configuraDoPrograma(platform::AvisosPrograma *avisos)
{
    m_avisos = avisos;
    m_doPrograma = true;
}

void ServicoIFood::preparaDoPrograma()
{
    if (!m_doPrograma)
        return;
    // Cleared so that the settings load once; a later call would overwrite credentials set by a
    // screen.
    m_doPrograma = false;
    platform::AvisosPrograma *avisos = m_avisos;
    platform::ConfiguracaoIFood cfg;
    cfg.enderecoBase = chaves::EDURLAPIIFOOD.ler();
    cfg.prefixoEventos = chaves::EDPREFIXOEVENTOSIFOOD.ler();
    configura(cfg, core::conexao().params(), avisos);
    setCredenciais(chaves::EDCLIENT_ID.ler(), chaves::EDCLIENT_SECRET.ler());
    m_cliente.refreshTokenGet = [] { return core::TDmPrincipal::IFoodRefreshTokenGet(); };
    m_cliente.refreshTokenSave = [](const QString &t) { core::TDmPrincipal::IFoodRefreshTokenSave(t); };
}

void ServicoIFood::setCredenciais(const QString &clientId, const QString &clientSecret)
{
    m_cliente.setCredenciais(clientId, clientSecret);
}

core::Connection &ServicoIFood::conexao()
{
    if (!m_conexao) {
        auto c = std::make_unique<core::Connection>();
        c->open(m_banco);
        // Captured by value, so the reconnect source keeps the parameters this connection was
        // opened with.
        const core::ConnectionParams p = m_banco;
        c->setReconnectSource([p] { return p; });
        // Stored only after open() succeeded, so a failed open leaves the member empty and the
        // next call tries again.
        m_conexao = std::move(c);
    }
    return *m_conexao;
}

void ServicoIFood::verificacao(const QString &clientId, const QString &clientSecret)
{
    preparaDoPrograma();
    // Must follow preparaDoPrograma, which on first use loads the saved credentials and would
    // replace these.
    setCredenciais(clientId, clientSecret);
    const platform::CodigoUsuarioIFood c = m_cliente.CodigoUsuario();
    const QString endereco = c.verificationUrlComplete.isEmpty() ? c.verificationUrl : c.verificationUrlComplete;
    core::informacao(QStringLiteral("Acesse %1 e autorize o aplicativo com o código %2. Depois informe o código de "
                                    "autorização recebido e clique em \"Autorização\".")
                         .arg(endereco, c.userCode),
                     QStringLiteral("iFood"));
}

void ServicoIFood::autorizacao(const QString &clientId, const QString &clientSecret, const QString &codigo)
{
    preparaDoPrograma();
    setCredenciais(clientId, clientSecret);
    m_cliente.AuthorizationCode(codigo);
    core::informacao(QStringLiteral("iFood autorizado."), QStringLiteral("iFood"));
}

void ServicoIFood::abre()
{
    preparaDoPrograma();
    if (m_merchant.isEmpty()) {
        const QList<platform::MerchantIFood> l = m_cliente.ListaMerchants();
        if (l.isEmpty())
            throw platform::ErroIFood(QStringLiteral("Nenhuma loja encontrada na conta do iFood."));
        m_merchant = l.first().id;
    }
    // Calling start() on an active timer would restart its 30 s countdown. It runs before the
    // status request, so a failure there still leaves later attempts scheduled.
    if (!m_timerStatus.isActive())
        m_timerStatus.start();
    atualizaStatusLoja();
    emit pedidosAtualizados();
}

void ServicoIFood::alternaLoja()
{
    if (m_polling.isActive()) {
        m_polling.stop();
        emit lojaAlternada(false);
        return;
    }
    m_polling.start();
    emit lojaAlternada(true);
    // The timer's first tick comes after 30 s, hence the direct call. An exception here reaches
    // the caller, with polling already on.
    cicloPolling();
}

void ServicoIFood::reconhece(const QStringList &ids)
{
    if (!ids.isEmpty())
        m_cliente.Reconhece(ids);
}

void ServicoIFood::cicloPolling()
{
    if (m_emCiclo || m_merchant.isEmpty())
        return;
    m_emCiclo = true;
    // Resets the flag on every exit, exceptions included; a flag left true would stop all later
    // cycles.
    struct Fim {
        bool &f;
        ~Fim() { f = false; }
    } fim{m_emCiclo};

    // If this throws, the previous event list stays in place and the rest of the cycle is skipped.
    m_eventos = m_cliente.Polling(m_merchant);
    // Start of the cycle: store what is new, then acknowledge every stored event but the new orders, which
    // wait for their confirmation. An event whose import failed stays unacknowledged and comes again.
    try {
        Buscar_Pedidos();
    } catch (const std::exception &) {
        // a refresh failure is not shown; the events come again next time
    }
    QStringList ack;
    const QList<platform::EventoIFood> eventos = m_eventos;
    // With a stored PLC event, a stored event of another code and one whose import failed, only
    // the second is acknowledged.
    for (const platform::EventoIFood &e : eventos)
        if (e.code != QLatin1String("PLC") && eventoIFoodGravado(conexao(), e.id))
            ack << e.id;
    reconhece(ack);

    // End of the cycle.
    const int n = pedidosIFoodParaConfirmar(conexao());
    // The count comes from the database, not from this poll, so the notice repeats each cycle
    // until no order waits.
    if (n > 0 && m_avisos) {
        m_avisos->notifica(QStringLiteral("Chegou novo pedido"), QStringLiteral("Possui %1 pedidos para confirmar!").arg(n));
        m_avisos->tocaSom(arquivoSom(QStringLiteral("Alarm07.wav")));
    }
    emit pedidosAtualizados();
}

bool ServicoIFood::Buscar_Pedidos()
{
    bool ok = true;
    QSet<QString> vistos;
    // A copy: a timer may poll again while an order is being fetched.
    const QList<platform::EventoIFood> eventos = m_eventos;
    for (const platform::EventoIFood &e : eventos) {
        if (vistos.contains(e.id) || eventoIFoodGravado(conexao(), e.id))
            continue;
        // Marked before the attempt: if an event is listed twice and its import fails, the errors
        // are shown once.
        vistos.insert(e.id);
        try {
            // Fetched before anything is written, so a failed download leaves the event unstored
            // and therefore unacknowledged.
            const platform::PedidoIFood p = m_cliente.Pedido(e.orderId);
            gravaEventoIFood(conexao(), e, p, relogio());
        } catch (const std::exception &ex) {
            ok = false;
            core::dialogs().message({QString::fromUtf8(ex.what()), QStringLiteral("Vantora"), core::MsgIcon::Error});
            core::dialogs().message({QStringLiteral("Não foi Possível Integrar Pedido"), QStringLiteral("Vantora"),
                                     core::MsgIcon::Error});
        }
    }
    if (!pedidosIFoodTocando(conexao(), relogio().date()).isEmpty())
        iniciaToque();
    return ok;
}

platform::StatusLojaIFood ServicoIFood::atualizaStatusLoja()
{
    m_status = m_cliente.StatusLoja(m_merchant);
    emit statusLojaAtualizado();
    return m_status;
}

void ServicoIFood::confirma(const QString &orderId)
{
    // Comes first so that a refused confirmation leaves the events unacknowledged. The PLC events
    // held back by cicloPolling are acknowledged below.
    m_cliente.Confirma(orderId);
    // The order's events of the latest poll; with none there, the order is confirmed by its id alone.
    QStringList ids;
    const QList<platform::EventoIFood> eventos = m_eventos;
    for (const platform::EventoIFood &e : eventos)
        if (e.orderId == orderId && eventoIFoodGravado(conexao(), e.id))
            ids << e.id;
    reconhece(ids);
}

void ServicoIFood::aceita(const QString &orderId)
{
    const platform::PedidoIFood p = m_cliente.Pedido(orderId);
    // Stays invalid when the latest poll holds no PLC event for this order.
    QDateTime criado;
    const QList<platform::EventoIFood> eventos = m_eventos;
    for (const platform::EventoIFood &e : eventos)
        if (e.orderId == orderId && e.code == QLatin1String("PLC"))
            criado = e.createdAt;
    // Precedes the confirmation, so a failed fetch or write leaves the order unconfirmed on the
    // platform.
    substituiPedidoIFood(conexao(), p, criado, relogio());
    confirma(orderId);
}

platform::PedidoIFood ServicoIFood::pedido(const QString &orderId)
{
    return m_cliente.Pedido(orderId);
}

QList<platform::MotivoCancelamentoIFood> ServicoIFood::motivosCancelamento(const QString &orderId)
{
    return m_cliente.MotivosCancelamento(orderId);
}

void ServicoIFood::esperaPlataforma()
{
    if (espera)
        espera(5000);
}

void ServicoIFood::cancela(const QString &orderId, const QString &codigo, const QString &motivo)
{
    m_cliente.SolicitaCancelamento(orderId, codigo, motivo);
    esperaPlataforma();
    // Returns at once if a cycle is already running; the timer then picks up the result.
    cicloPolling();
}

void ServicoIFood::despacha(const QString &orderId)
{
    m_cliente.Despacha(orderId);
    // Written after the platform accepted the call, so an exception there leaves the local status
    // unchanged. Dispatch stores 1, ready for pickup 2 and delivered 3.
    defineStatusPedidoIFood(conexao(), orderId, 1, relogio());
    esperaPlataforma();
    cicloPolling();
}

void ServicoIFood::prontoRetirada(const QString &orderId)
{
    m_cliente.ProntoRetirada(orderId);
    defineStatusPedidoIFood(conexao(), orderId, 2, relogio());
    esperaPlataforma();
    cicloPolling();
}

void ServicoIFood::confirmaEntrega(const QString &orderId)
{
    // Changes the local status only, with no platform call and no poll.
    defineStatusPedidoIFood(conexao(), orderId, 3, relogio());
}

QList<platform::PausaIFood> ServicoIFood::pausas()
{
    return m_cliente.ListaPausas(m_merchant);
}

void ServicoIFood::inserePausa(const QString &descricao, int minutos)
{
    m_cliente.InserePausa(m_merchant, descricao, minutos);
}

void ServicoIFood::excluiPausa(const QString &idPausa)
{
    m_cliente.ExcluiPausa(m_merchant, idPausa);
}

QString ServicoIFood::arquivoSom(const QString &nome) const
{
    return core::appPath(nome);
}

void ServicoIFood::iniciaToque()
{
    auto *t = new LerStatusPed(m_banco, relogio().date());
    // Listed before it starts, so aguardaToques and the destructor can find it.
    m_toques.append(t);
    // With this as context the handler runs on the service's thread, where m_toques can be changed
    // without a lock. Two orders counted by the job play the sound twice.
    connect(t, &QThread::finished, this, [this, t] {
        m_toques.removeAll(t);
        if (m_avisos)
            for (int i = 0; i < t->pedidos; ++i)
                m_avisos->tocaSom(arquivoSom(QStringLiteral("telefonetocando1.wav")));
        t->deleteLater();
    });
    t->start();
}

int ServicoIFood::tocando() const
{
    // Includes threads that have ended but whose finished handler is still queued, so it can be
    // above 0 right after aguardaToques.
    return int(m_toques.size());
}

void ServicoIFood::aguardaToques()
{
    for (LerStatusPed *t : std::as_const(m_toques))
        t->wait();
}

} // namespace delivery
