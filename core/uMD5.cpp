/*
 * Digests a password interleaved with the installation's salt and tells stored digests from clear
 * passwords. Once digested, a value passes through SenhaAplicativoParaEnvio unchanged.
 */
#include "core/uMD5.h"

#include <QCryptographicHash>
#include <QRegularExpression>

namespace core {

namespace {
QString g_salt;
bool g_saltSet = false;
} // namespace

QString saltAplicativo()
{
    // A salt set in code wins even when empty, which is why a separate flag is kept.
    return g_saltSet ? g_salt : qEnvironmentVariable("VANTORA_APP_SALT");
}

void setSaltAplicativo(const QString &salt)
{
    g_salt = salt;
    g_saltSet = true;
}

QString MD5Hex(const QByteArray &data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex());
}

QString SaltPassword(const QString &pass, const QString &salt)
{
    QString mixed;
    // Salt "ab" with password "1234" mixes to "a1b234"; salt characters beyond the password's
    // length are dropped.
    for (int i = 0; i < pass.size(); ++i) {
        if (i < salt.size())
            mixed += salt[i];
        mixed += pass[i];
    }
    // Single-byte characters, as the server digests them.
    return MD5Hex(MD5Hex(mixed.toLatin1()).toLatin1());
}

QString SaltPassword(const QString &pass)
{
    return SaltPassword(pass, saltAplicativo());
}

bool EhDigestSenhaAplicativo(const QString &armazenada)
{
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{32}$"));
    return hex.match(armazenada).hasMatch();
}

QString SenhaAplicativoParaEnvio(const QString &armazenada)
{
    if (armazenada.isEmpty() || EhDigestSenhaAplicativo(armazenada))
        return armazenada;
    return SaltPassword(armazenada);
}

} // namespace core
