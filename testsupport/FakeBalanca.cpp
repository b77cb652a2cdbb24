/*
 * Acts as a scale behind a pseudo-terminal: the constructor opens the master side and starts a
 * thread that answers request bytes until the destructor stops it. The test's thread sets the
 * answer through responde while the scale's thread reads it in resposta, with a mutex between
 * them.
 */
#include "testsupport/FakeBalanca.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace testsupport {

FakeBalanca::FakeBalanca()
{
    m_mestre = posix_openpt(O_RDWR | O_NOCTTY);
    if (m_mestre >= 0 && grantpt(m_mestre) == 0 && unlockpt(m_mestre) == 0) {
        m_escravo = QString::fromLocal8Bit(ptsname(m_mestre));
        // Raw bytes both ways, as on a serial line.
        termios t{};
        if (tcgetattr(m_mestre, &t) == 0) {
            cfmakeraw(&t);
            tcsetattr(m_mestre, TCSANOW, &t);
        }
    }
    // Started last, so the thread finds the descriptor and the raw mode already set.
    m_thread = std::thread([this] { rodar(); });
}

FakeBalanca::~FakeBalanca()
{
    m_parar = true;
    // Joined before the close, so the thread never polls a closed descriptor.
    m_thread.join();
    if (m_mestre >= 0)
        close(m_mestre);
}

void FakeBalanca::responde(Modo modo, int gramas)
{
    std::lock_guard<std::mutex> l(m_mutex);
    m_modo = modo;
    m_gramas = gramas;
}

QByteArray FakeBalanca::resposta() const
{
    std::lock_guard<std::mutex> l(m_mutex);
    auto quadro = [](const QByteArray &corpo) -> QByteArray { return QByteArray(1, 0x02) + corpo + QByteArray(1, 0x03); };
    switch (m_modo) {
    // 1250 grams gives 01250 between the bytes 0x02 and 0x03.
    case Modo::Peso: return quadro(QByteArray::number(m_gramas).rightJustified(5, '0'));
    case Modo::Instavel: return quadro("IIIII");
    case Modo::Negativo: return quadro("NNNNN");
    case Modo::Sobrepeso: return quadro("SSSSS");
    case Modo::Lixo: return QByteArray("\x15?x#\x03", 5);
    case Modo::Silencio: break;
    }
    return {};
}

void FakeBalanca::rodar()
{
    while (!m_parar) {
        pollfd pf{m_mestre, POLLIN, 0};
        // The 20 ms limit lets the loop look at m_parar again when no data comes.
        if (m_mestre < 0 || poll(&pf, 1, 20) <= 0)
            continue;
        // With the slave side closed, poll returns at once with a hang-up, and without the pause
        // the loop would spin.
        if (!(pf.revents & POLLIN)) { // no one on the slave side yet
            usleep(20000);
            continue;
        }
        char buf[64];
        const ssize_t n = read(m_mestre, buf, sizeof buf);
        for (ssize_t i = 0; i < n; ++i) {
            if (buf[i] != 0x05)
                continue;
            // Counted before the answer is chosen, so silent requests count too.
            ++m_pedidos;
            const QByteArray r = resposta();
            if (!r.isEmpty() && write(m_mestre, r.constData(), static_cast<size_t>(r.size())) < 0)
                return;
        }
    }
}

} // namespace testsupport
