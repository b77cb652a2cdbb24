/*
 * Checks a detached SHA-256 signature against a PEM public key with OpenSSL. The file variant
 * reads the content and hands it to the in-memory variant, which refuses at the first failing step
 * and leaves the reason in `erro`. On success `erro` is left untouched, so callers must go by the
 * returned bool.
 */
#include "platform/AssinaturaArquivo.h"

#include <QFile>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace platform {

namespace {
void define(QString *erro, const QString &texto)
{
    // Callers may pass no `erro`, since the header defaults it to null.
    if (erro)
        *erro = texto;
}
} // namespace

bool verificaAssinaturaSha256(const QByteArray &dados, const QByteArray &assinatura, const QByteArray &chavePublicaPem,
                              QString *erro)
{
    if (chavePublicaPem.isEmpty()) {
        define(erro, QStringLiteral("Nenhuma chave pública para conferir a assinatura"));
        return false;
    }
    if (assinatura.isEmpty()) {
        define(erro, QStringLiteral("Assinatura ausente"));
        return false;
    }
    // The BIO reads the PEM bytes in place without copying them, so `chavePublicaPem` must stay
    // alive and unchanged until the key is parsed.
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(chavePublicaPem.constData(), int(chavePublicaPem.size())),
                                                  BIO_free);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr),
                                                            EVP_PKEY_free);
    if (!key) {
        define(erro, QStringLiteral("Chave pública ilegível"));
        return false;
    }
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1) {
        define(erro, QStringLiteral("Não foi possível conferir a assinatura"));
        return false;
    }
    // The result is 1 for a match, 0 for a mismatch and may be negative for other errors.
    // Comparing with 1 matters: a plain truth test would accept -1 as valid.
    const int rc = EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char *>(assinatura.constData()),
                                    size_t(assinatura.size()), reinterpret_cast<const unsigned char *>(dados.constData()),
                                    size_t(dados.size()));
    if (rc != 1) {
        define(erro, QStringLiteral("A assinatura não confere com o arquivo"));
        return false;
    }
    return true;
}

bool verificaAssinaturaArquivo(const QString &arquivo, const QByteArray &assinatura, const QByteArray &chavePublicaPem,
                               QString *erro)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly)) {
        define(erro, QStringLiteral("Não foi possível ler %1").arg(arquivo));
        return false;
    }
    // The whole file is held in memory while it is checked.
    return verificaAssinaturaSha256(f.readAll(), assinatura, chavePublicaPem, erro);
}

} // namespace platform
