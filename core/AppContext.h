#pragma once
// Process-wide objects, one accessor each. app/ sets them at start-up; tests set their own.
#include <QDateTime>
#include <QString>

#include <functional>

namespace core {

class Connection;

// The shared connection every screen and helper uses (the main form's `conexao`).
Connection &conexao();
bool temConexao();
void setConexao(Connection *c);

// The application folder ("beside the executable"): VANTORA_HOME when set, otherwise the executable's
// folder when writable, otherwise ~/.local/share/<program>.
QString appDir();
// A path inside the application folder, joined with '/'.
QString appPath(const QString &relative);
// Overrides the application folder (tests); empty restores the rule above.
void setAppDir(const QString &dir);

// The terminal's clock; tests may replace it.
QDateTime agora();
void setRelogio(std::function<QDateTime()> clock);

} // namespace core
