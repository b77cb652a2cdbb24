#pragma once
// The closing lock of a sale: a PostgreSQL session advisory lock taken before a closing's first
// transaction and held until the closing ends, so two terminals (or the SAT monitor and a closing) never
// work on one sale's closing at once. Released on destruction, or with the session when the connection drops.
#include <QString>

namespace core {

class Connection;

class TravaFechamento {
public:
    // Tries the lock without waiting.
    TravaFechamento(Connection &c, int id_empresa, int id_venda);
    ~TravaFechamento();
    TravaFechamento(const TravaFechamento &) = delete;
    TravaFechamento &operator=(const TravaFechamento &) = delete;

    bool obtida() const { return m_obtida; }
    void libera();

private:
    Connection &m_c;
    int m_empresa, m_venda;
    bool m_obtida = false;
};

// The refusal of a sale whose closing another terminal holds.
QString textoVendaEmFechamento();

} // namespace core
