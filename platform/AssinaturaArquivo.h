#pragma once
// Detached signatures of downloaded files: SHA-256 signed with the publisher's private key
// (as made by "openssl dgst -sha256 -sign key.pem -out file.sig file"), checked with its public key.
#include <QByteArray>
#include <QString>

namespace platform {

// True when `assinatura` is a valid signature of `dados` by the key in `chavePublicaPem` (RSA or EC).
// `erro` gets the reason otherwise.
bool verificaAssinaturaSha256(const QByteArray &dados, const QByteArray &assinatura, const QByteArray &chavePublicaPem,
                              QString *erro = nullptr);
// The same for a file's content.
bool verificaAssinaturaArquivo(const QString &arquivo, const QByteArray &assinatura, const QByteArray &chavePublicaPem,
                               QString *erro = nullptr);

} // namespace platform
