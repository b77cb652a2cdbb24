#pragma once
// Base errors of the platform layer: a general error with a message, and a failed text conversion.
#include <QString>
#include <stdexcept>

namespace platform {

class EDAZuException : public std::runtime_error {
public:
    explicit EDAZuException(const QString &msg)
        : std::runtime_error(msg.toStdString()), m_message(msg) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// A text that does not read as the number, date or time asked for.
class EConvertError : public EDAZuException {
public:
    using EDAZuException::EDAZuException;
};

} // namespace platform
