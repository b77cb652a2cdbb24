#include "core/TravaFechamento.h"

#include "core/Database.h"

#include <QHash>
#include <QList>
#include <QMutex>

namespace core {

namespace {
Params chave(int id_empresa, int id_venda)
{
    return Params{{QStringLiteral("emp"), id_empresa}, {QStringLiteral("venda"), id_venda}};
}

bool tenta(Connection &c, int emp, int venda)
{
    return c.exec(QStringLiteral("select pg_try_advisory_lock(hashtext('fechamento_venda_' || :emp::text), :venda)"), chave(emp, venda))
        .field(0, 0)
        .asBool();
}

// The closing locks held on each connection, so that a closing's transaction takes them again after a
// reconnection.
QMutex g_mutex;
QHash<const Connection *, QList<TravaFechamento *>> g_travas;

// The lock is no longer one of those its connection holds.
void esquece(const Connection &c, TravaFechamento *t)
{
    QMutexLocker l(&g_mutex);
    auto it = g_travas.find(&c);
    if (it != g_travas.end()) {
        it->removeAll(t);
        if (it->isEmpty())
            g_travas.erase(it);
    }
}

QList<TravaFechamento *> travasDe(const Connection &c)
{
    QMutexLocker l(&g_mutex);
    return g_travas.value(&c);
}
} // namespace

TravaFechamento::TravaFechamento(Connection &c, int id_empresa, int id_venda) : m_c(c), m_empresa(id_empresa), m_venda(id_venda)
{
    m_obtida = tenta(m_c, m_empresa, m_venda);
    m_sessao = m_c.sessao();
    if (m_obtida) {
        m_c.retemSessao(true);
        QMutexLocker l(&g_mutex);
        g_travas[&m_c].append(this);
    }
}

TravaFechamento::~TravaFechamento()
{
    try {
        libera();
    } catch (...) {
        // A lost connection already dropped the session's locks.
    }
}

void TravaFechamento::libera()
{
    esquece(m_c, this);
    if (!m_obtida)
        return;
    m_obtida = false;
    m_c.retemSessao(false);
    // Taken in a session gone since: nothing to release (and another terminal may hold it now).
    if (m_sessao != m_c.sessao() || m_c.isLost())
        return;
    m_c.exec(QStringLiteral("select pg_advisory_unlock(hashtext('fechamento_venda_' || :emp::text), :venda)"), chave(m_empresa, m_venda));
}

bool TravaFechamento::retoma()
{
    if (!m_obtida)
        return false;
    if (m_c.isLost())
        m_c.exec(QStringLiteral("select 1")); // reopens the connection, or throws that it cannot
    if (m_sessao == m_c.sessao())
        return true;
    m_sessao = m_c.sessao();
    m_obtida = tenta(m_c, m_empresa, m_venda);
    if (!m_obtida) {
        m_c.retemSessao(false);
        esquece(m_c, this);
    }
    return m_obtida;
}

QString textoVendaEmFechamento()
{
    return QStringLiteral("Esta venda está sendo fechada em outro terminal. Aguarde e tente novamente.");
}

TravaPerdida::TravaPerdida() : std::runtime_error(textoVendaEmFechamento().toStdString()) {}

bool conexaoPerdida(const std::exception &e)
{
    const auto *db = dynamic_cast<const DbError *>(&e);
    if (!db)
        return false;
    const QString s = db->sqlState();
    return s == QLatin1String("08006") || s == QLatin1String("08001") || s == QLatin1String("08003") || s.startsWith(QLatin1String("57P0"));
}

void transacaoFechamento(Connection &c, const std::function<void()> &passo, bool reconecta)
{
    // Inside the caller's transaction it is a savepoint of it: the caller's transaction is the one to run again.
    if (c.transactionDepth() > 0) {
        c.transaction(passo);
        return;
    }
    for (int tentativa = 1;; ++tentativa) {
        try {
            if (reconecta)
                for (TravaFechamento *t : travasDe(c))
                    if (!t->retoma())
                        throw TravaPerdida();
            c.transaction(passo);
            return;
        } catch (const DbError &e) {
            const bool repete = e.isConflict() || (reconecta && conexaoPerdida(e));
            if (!repete || tentativa >= kTentativasFechamento)
                throw;
        }
    }
}

} // namespace core
