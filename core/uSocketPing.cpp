/*
 * Checks whether a host answers by opening a TCP connection and closing it without sending
 * anything. Ping waits in short slices to keep the application responsive, and IsNetConected tries
 * addresses in turn until one connects.
 */
#include "core/uSocketPing.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QHostInfo>
#include <QUrl>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace core {

// Returns 0 when connected, 1 when no IPv4 address is found, 10 when time runs out or the
// application is closing, and otherwise the system's error number. A blank host or port 0 throws.
int Ping(int TimeOut, const QString &cHost, int Porta)
{
    if (cHost.trimmed().isEmpty())
        throw std::runtime_error("Host inválido");
    if (Porta == 0)
        throw std::runtime_error("Porta inválida");
    QHostAddress addr;
    // A leading digit means a literal address, with no name lookup: "1abc" gives 1.
    if (cHost.at(0).isDigit()) {
        addr = QHostAddress(cHost);
    } else {
        // This lookup blocks and is not counted in TimeOut.
        const QHostInfo info = QHostInfo::fromName(cHost);
        for (const QHostAddress &a : info.addresses())
            if (a.protocol() == QAbstractSocket::IPv4Protocol) {
                addr = a;
                break;
            }
    }
    if (addr.isNull() || addr.protocol() != QAbstractSocket::IPv4Protocol)
        return 1;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return errno ? errno : 1;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(quint16(Porta));
    sa.sin_addr.s_addr = htonl(addr.toIPv4Address());
    int result = 10;
    if (::connect(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) == 0) {
        result = 0;
    } else if (errno != EINPROGRESS) {
        result = errno ? errno : 1;
    } else {
        QDeadlineTimer deadline(TimeOut);
        for (;;) {
            // A TimeOut of 120 waits about 50, 50 and 20 ms. The floor of 0 matters because poll
            // waits forever on a negative time.
            const int slice = int(qMin<qint64>(50, qMax<qint64>(0, deadline.remainingTime())));
            pollfd p{fd, POLLOUT, 0};
            const int n = ::poll(&p, 1, slice);
            if (n > 0) {
                // A writable socket only means the attempt has ended; SO_ERROR tells whether it
                // succeeded.
                int err = 0;
                socklen_t len = sizeof err;
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
                result = err == 0 ? 0 : err;
                break;
            }
            if (deadline.hasExpired())
                break;
            if (QCoreApplication::instance()) {
                // Other handlers of the application can run here, before Ping returns.
                QCoreApplication::processEvents();
                if (QCoreApplication::closingDown())
                    break;
            }
        }
    }
    ::close(fd);
    return result;
}

bool IsNetConected(const QStringList &enderecos, int timeoutMs)
{
    for (const QString &e : enderecos) {
        QString host = e;
        int port = 80;
        const QUrl url(e);
        if (url.isValid() && !url.host().isEmpty()) {
            host = url.host();
            port = url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
        } else if (e.contains(QLatin1Char(':'))) {
            host = e.section(QLatin1Char(':'), 0, 0);
            port = e.section(QLatin1Char(':'), 1).toInt();
        }
        // Skips a port that is not a number, which toInt turns into 0; Ping would throw and end
        // the search.
        if (host.isEmpty() || port <= 0)
            continue;
        if (Ping(timeoutMs, host, port) == 0)
            return true;
    }
    return false;
}

} // namespace core
