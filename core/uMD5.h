#pragma once
// The password digest the delivery app's server expects (shared with Sincrolar).
#include <QString>

namespace core {

// The installation's salt (a setting shared with the app's server); VANTORA_APP_SALT when not set.
QString saltAplicativo();
void setSaltAplicativo(const QString &salt);

// MD5 of MD5 (lower-case hex) of the salt interleaved with the password.
QString SaltPassword(const QString &pass, const QString &salt);
QString SaltPassword(const QString &pass);
QString MD5Hex(const QByteArray &data);

// The delivery app's password is kept as its SaltPassword digest: a stored value of 32 lower-case hexadecimal
// digits is that digest; any other non-empty value is the clear password of an older version.
bool EhDigestSenhaAplicativo(const QString &armazenada);
// What the delivery-app logins of both programs send for the stored value (an older clear value is digested).
QString SenhaAplicativoParaEnvio(const QString &armazenada);

} // namespace core
