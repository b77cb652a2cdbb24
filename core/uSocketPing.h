#pragma once
// Network reachability checks.
#include <QString>
#include <QStringList>

namespace core {

// 0 when a TCP connection to host:port was made within TimeOut ms; the socket error code (1 when it
// is 0) on failure; 10 on time-out. Throws "Host inválido" / "Porta inválida" on bad arguments.
int Ping(int TimeOut, const QString &cHost, int Porta);
// True when one of the probe addresses ("host:port" or URLs) accepts a connection.
bool IsNetConected(const QStringList &enderecos, int timeoutMs = 5000);

} // namespace core
