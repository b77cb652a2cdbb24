#pragma once
// Loopback ports for the tests of the scripts that start a database server: whether something listens on one,
// and one held by a socket bound to it and not listening (a connection there is refused, a server's bind too).
#include <arpa/inet.h>
#include <cstdint>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace apoio_portas {

// Whether something listens on the loopback port.
inline bool alguemAtende(int porta)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(porta));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool atende = ::connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    ::close(s);
    return atende;
}

// A loopback port (any free one for 0) held by a socket bound to it and not listening: a connection refused there,
// a server's bind refused too.
class Porta {
public:
    explicit Porta(int porta)
    {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(porta));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        if (::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 && ::getsockname(s, reinterpret_cast<sockaddr *>(&a), &n) == 0) {
            m_fd = s;
            m_porta = ntohs(a.sin_port);
        } else {
            ::close(s);
        }
    }
    Porta(const Porta &) = delete;
    Porta &operator=(const Porta &) = delete;
    ~Porta()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool valida() const { return m_fd >= 0; }
    int numero() const { return m_porta; }

private:
    int m_fd = -1;
    int m_porta = 0;
};

} // namespace apoio_portas
