#pragma once
// Sincrolar's data module: its database connection, company 1's app account, the app client and the two order
// lists of the poll.
#include "core/Database.h"
#include "platform/ClienteLumerio.h"
#include "sincrolar/ConfigIntegracao.h"

#include <QDate>
#include <QList>

#include <functional>
#include <memory>

namespace sincrolar {

class TDMPrincipal {
public:
    explicit TDMPrincipal(ConfigIntegracao cfg);

    // Opens the connection (when closed) and reads company 1's app account; throws on failure.
    void abreEmpresa();
    bool temEmpresa() const { return m_temEmpresa; }
    QString emailApp() const { return m_email; }
    bool temSenhaApp() const { return !m_senha.isEmpty(); }

    // Logs in with the company's e-mail and stored password (its digest is sent); throws on failure.
    void login();
    bool logado() const { return !api.token().isEmpty(); }
    // The poll of one day: the new orders and the day's others; throws on failure (the lists then stay).
    void listarPedidos(const QDate &dia);

    core::Connection conexao;
    platform::ClienteLumerio api;
    QList<platform::PedidoLumerio> TabPedido, TabPedido2;

private:
    ConfigIntegracao m_cfg;
    bool m_temEmpresa = false;
    QString m_email, m_senha;
};

} // namespace sincrolar
