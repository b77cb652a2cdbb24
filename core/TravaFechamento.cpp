#include "core/TravaFechamento.h"

#include "core/Database.h"

namespace core {

namespace {
Params chave(int id_empresa, int id_venda)
{
    return Params{{QStringLiteral("emp"), id_empresa}, {QStringLiteral("venda"), id_venda}};
}
} // namespace

TravaFechamento::TravaFechamento(Connection &c, int id_empresa, int id_venda) : m_c(c), m_empresa(id_empresa), m_venda(id_venda)
{
    m_obtida = m_c.exec(QStringLiteral("select pg_try_advisory_lock(hashtext('fechamento_venda_' || :emp::text), :venda)"),
                        chave(m_empresa, m_venda))
                   .field(0, 0)
                   .asBool();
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
    if (!m_obtida)
        return;
    m_obtida = false;
    m_c.exec(QStringLiteral("select pg_advisory_unlock(hashtext('fechamento_venda_' || :emp::text), :venda)"), chave(m_empresa, m_venda));
}

QString textoVendaEmFechamento()
{
    return QStringLiteral("Esta venda está sendo fechada em outro terminal. Aguarde e tente novamente.");
}

} // namespace core
