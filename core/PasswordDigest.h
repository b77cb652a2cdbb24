#pragma once
// The user password digest: PBKDF2-HMAC-SHA256 with a random salt per password, stored self-describing
// as "pbkdf2$sha256$<iterations>$<salt base64>$<hash base64>". One function for every screen that sets
// or checks a user password.
#include <QString>
#include <QStringList>

namespace core {

// The stored form of a new password (a fresh random salt each call).
QString GeraDigestSenha(const QString &senha);
// True when the stored value is a digest made by GeraDigestSenha (anything else is a clear legacy value).
bool EhDigestSenha(const QString &armazenado);
// Checks a typed password against the stored value. A stored value that is not a digest is compared
// directly (a password kept in clear by an older version); `legado` tells the caller to replace it.
bool ConfereSenha(const QString &senha, const QString &armazenado, bool *legado = nullptr);

// Iterations of new digests (tests lower it to keep the suite fast; stored digests keep their own count).
int iteracoesDigestSenha();
void setIteracoesDigestSenha(int iteracoes);

} // namespace core
