#pragma once
// The closing lock of a sale: a PostgreSQL session advisory lock taken before a closing's first
// transaction and held until the closing ends, so two terminals (or the SAT monitor and a closing) never
// work on one sale's closing at once. Released on destruction, or with the session when the connection drops;
// after a reconnection transacaoFechamento takes it again before the closing writes anything more.
#include <QString>

#include <functional>
#include <stdexcept>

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
    // Held on the connection's present session: taken again (without waiting) when the session it was taken in
    // is gone. False when another terminal holds it now.
    bool retoma();

private:
    Connection &m_c;
    int m_empresa, m_venda;
    bool m_obtida = false;
    unsigned long long m_sessao = 0;
};

// The refusal of a sale whose closing another terminal holds.
QString textoVendaEmFechamento();

// The closing lock of a sale went to another terminal while this one had lost its connection.
class TravaPerdida : public std::runtime_error {
public:
    TravaPerdida();
};

// The tries a closing's transaction gets, the first one included.
constexpr int kTentativasFechamento = 3;

// Runs `passo` in one transaction of a closing. A deadlock or a serialization failure (the server rolled it
// back) runs it again. With `reconecta` (the steps after the authority answered, written so that running them
// twice leaves what running them once does) a lost connection does too, on a fresh one, with the closing locks
// held on the connection taken again first. After kTentativasFechamento tries the last error is thrown; a lock
// another terminal took meanwhile throws TravaPerdida. Inside an open transaction it is a savepoint, not retried.
void transacaoFechamento(Connection &c, const std::function<void()> &passo, bool reconecta);

// The connection went away (or could not be opened again) under a statement.
bool conexaoPerdida(const std::exception &e);

} // namespace core
