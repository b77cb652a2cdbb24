#pragma once
// The far end of a caller-id line for tests: a pseudo-terminal pair whose slave side is the port the program opens
// and whose master side sends what a caller-id device would ("1133334444E").
#include <QByteArray>
#include <QString>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace testsupport {

class PeerIdChamada {
public:
    PeerIdChamada()
    {
        m_mestre = posix_openpt(O_RDWR | O_NOCTTY);
        if (m_mestre >= 0 && grantpt(m_mestre) == 0 && unlockpt(m_mestre) == 0)
            m_porta = QString::fromLocal8Bit(ptsname(m_mestre));
    }
    ~PeerIdChamada()
    {
        if (m_mestre >= 0)
            close(m_mestre);
    }
    PeerIdChamada(const PeerIdChamada &) = delete;
    PeerIdChamada &operator=(const PeerIdChamada &) = delete;

    // The port name the program opens (empty when no pseudo-terminal could be made).
    QString porta() const { return m_porta; }
    // Sends the bytes down the line; true when all were written.
    bool envia(const QByteArray &dados) const
    {
        return m_mestre >= 0 && write(m_mestre, dados.constData(), size_t(dados.size())) == dados.size();
    }

private:
    int m_mestre = -1;
    QString m_porta;
};

} // namespace testsupport
