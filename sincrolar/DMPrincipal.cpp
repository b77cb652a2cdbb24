/*
 * Holds the state that the order poll relies on: the open database connection, the app account
 * read from it and the client's token. Control runs in order: abreEmpresa() reads the account from
 * empresas, login() trades it for a token, and listarPedidos() then fills the two lists. Failures
 * leave as exceptions, and calling abreEmpresa() again reuses an open connection and reads the
 * account afresh.
 */
#include "sincrolar/DMPrincipal.h"

#include "core/Dialogs.h"
#include "core/uMD5.h"
#include "sincrolar/AceitaPedido.h"

namespace sincrolar {

// api is declared before m_cfg, so it is built from cfg while cfg is still whole; the move comes
// after.
TDMPrincipal::TDMPrincipal(ConfigIntegracao cfg) : api({cfg.baseUrl, cfg.tls}), m_cfg(std::move(cfg)) {}

void TDMPrincipal::abreEmpresa()
{
    if (!conexao.isOpen()) {
        try {
            conexao.open(m_cfg.banco);
        } catch (const core::DbError &e) {
            // Shown with the settings file to fix; the technical text stays under the details.
            core::erroDetalhado(MensagemFalhaConexao(m_cfg.banco), core::textoTecnico(e));
            throw core::Abort();
        }
    }
    const core::Result r = conexao.exec(
        QStringLiteral("select coalesce(username_viviv, '') as email, coalesce(password_viviv, '') as senha from empresas "
                       "where emp_001 = :emp"),
        core::Params{{QStringLiteral("emp"), kEmpresaSincrolar}});
    // The three members are set before the throw below, so a company that is no longer found also
    // clears the account read earlier.
    m_temEmpresa = !r.isEmpty();
    m_email = m_temEmpresa ? r.field(0, 0).asString() : QString();
    m_senha = m_temEmpresa ? r.field(0, 1).asString() : QString();
    if (!m_temEmpresa)
        throw platform::ErroLumerio(QStringLiteral("Empresa %1 não encontrada.").arg(kEmpresaSincrolar));
}

void TDMPrincipal::login()
{
    // The old token goes first: if the login then throws, logado() does not go on answering for an
    // earlier session.
    api.setToken({});
    if (!m_temEmpresa)
        throw platform::ErroLumerio(QStringLiteral("Sem empresa."));
    api.LoginAPI(m_email, core::SenhaAplicativoParaEnvio(m_senha));
}

void TDMPrincipal::listarPedidos(const QDate &dia)
{
    const QString d = dia.toString(QStringLiteral("yyyy-MM-dd"));
    // Both answers are fetched into locals before either list is replaced. If the second call
    // throws, TabPedido and TabPedido2 still hold the previous poll together.
    QList<platform::PedidoLumerio> novos = api.ListarPedidosAPI(d, d, QStringLiteral("A"));
    QList<platform::PedidoLumerio> outros = api.ListarPedidosAPIAceitos(d, d, QStringLiteral("A"));
    TabPedido = std::move(novos);
    TabPedido2 = std::move(outros);
}

} // namespace sincrolar
