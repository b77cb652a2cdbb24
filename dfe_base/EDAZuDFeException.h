#pragma once
// Error raised by the fiscal document components (certificates, signing, validation, sending).
#include <QString>
#include <stdexcept>

namespace dfe {

class EDAZuDFeException : public std::runtime_error {
public:
    explicit EDAZuDFeException(const QString &msg)
        : std::runtime_error(msg.toStdString()), m_message(msg) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

} // namespace dfe
