#pragma once
// Protection of secrets kept in this terminal's files (database password, tokens): AES-256-GCM under a
// key derived from the machine's identity. A protected value is tagged text, "enc:v1:" followed by the
// Base64 of nonce, ciphertext and tag, so values written in the clear by older files are told apart.
#include <QByteArray>
#include <QString>

class QSettings;

#include <stdexcept>

namespace platform {

// A protected value that does not open: another machine's key, or a damaged or altered value.
class SecretError : public std::runtime_error {
public:
    explicit SecretError(const QString &msg) : std::runtime_error(msg.toStdString()), m_message(msg) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

class SecretBox {
public:
    // A box keyed by the given identity text (the machine's identity for machine()).
    explicit SecretBox(const QByteArray &identity);

    // The box of this machine: key from /etc/machine-id, else /var/lib/dbus/machine-id, else the host name.
    static const SecretBox &machine();
    // The identity text machine() uses.
    static QByteArray machineIdentity();

    // Tagged protected text of the clear value (a fresh nonce every call). An empty value stays empty.
    QString protect(const QString &clear) const;
    // The clear value: untagged text is returned as it stands (a value from an older file);
    // a tagged value that does not open throws SecretError.
    QString unprotect(const QString &stored) const;

    // True when the text carries the protected tag.
    static bool isProtected(const QString &stored);

    static constexpr const char *Prefix = "enc:v1:";

private:
    QByteArray m_key; // 32 bytes
};

// A secret of a settings file, opened with the machine's box. A value found in the clear is returned and
// written back protected; a protected value that does not open throws SecretError.
QString lerSegredoIni(QSettings &ini, const QString &chave);

} // namespace platform
