/*
 * Turns clear text into tagged Base64 and back under one key, which HKDF with SHA-256 derives once
 * when a box is built. protect fills a single buffer with nonce, ciphertext and tag, and unprotect
 * cuts the same layout apart and gives out text only after the tag has verified. lerSegredoIni
 * works through the shared machine box and upgrades clear entries as they are read. A failing
 * OpenSSL step ends in SecretError, so callers get no partial result.
 */
#include "platform/SecretBox.h"

#include <QFile>
#include <QSettings>
#include <QSysInfo>

#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>

#include <memory>

namespace platform {

namespace {

// These sizes fix the stored layout: 5 bytes of UTF-8 text give 12 + 5 + 16 = 33 bytes, or 44
// Base64 characters after the prefix.
constexpr int NonceSize = 12;
constexpr int TagSize = 16;
constexpr int KeySize = 32;

// Both texts feed the key derivation, so changing either one yields another key and values already
// stored stop opening.
const QByteArray Salt = QByteArrayLiteral("vantora-secretbox");
const QByteArray Info = QByteArrayLiteral("vantora terminal secrets v1");

QByteArray deriveKey(const QByteArray &identity)
{
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_HKDF, nullptr),
                                                                    &EVP_PKEY_CTX_free);
    QByteArray key(KeySize, '\0');
    // Goes in as the room available and comes back as the length written, hence the comparison at
    // the end of the chain.
    size_t len = KeySize;
    if (!ctx || EVP_PKEY_derive_init(ctx.get()) <= 0 || EVP_PKEY_CTX_set_hkdf_md(ctx.get(), EVP_sha256()) <= 0
        || EVP_PKEY_CTX_set1_hkdf_salt(ctx.get(), reinterpret_cast<const unsigned char *>(Salt.constData()), Salt.size()) <= 0
        || EVP_PKEY_CTX_set1_hkdf_key(ctx.get(), reinterpret_cast<const unsigned char *>(identity.constData()),
                                      identity.size()) <= 0
        || EVP_PKEY_CTX_add1_hkdf_info(ctx.get(), reinterpret_cast<const unsigned char *>(Info.constData()), Info.size()) <= 0
        || EVP_PKEY_derive(ctx.get(), reinterpret_cast<unsigned char *>(key.data()), &len) <= 0 || len != KeySize)
        throw SecretError(QStringLiteral("Não foi possível preparar a chave de proteção."));
    return key;
}

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

} // namespace

SecretBox::SecretBox(const QByteArray &identity) : m_key(deriveKey(identity))
{
}

QByteArray SecretBox::machineIdentity()
{
    // The first file with content wins. Trimming keeps the line end out of the key, and a
    // different identity later means a different key.
    for (const char *path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        QFile f(QString::fromLatin1(path));
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray id = f.readAll().trimmed();
            if (!id.isEmpty())
                return id;
        }
    }
    return QSysInfo::machineHostName().toUtf8();
}

const SecretBox &SecretBox::machine()
{
    // The identity is read and the key derived on the first call only; if that throws, the next
    // call tries again.
    static const SecretBox box(machineIdentity());
    return box;
}

bool SecretBox::isProtected(const QString &stored)
{
    return stored.startsWith(QLatin1String(Prefix));
}

QString SecretBox::protect(const QString &clear) const
{
    if (clear.isEmpty())
        return {};
    const QByteArray plain = clear.toUtf8();
    QByteArray out(NonceSize + plain.size() + TagSize, '\0');
    auto *nonce = reinterpret_cast<unsigned char *>(out.data());
    auto *body = nonce + NonceSize;
    // GCM must not see the same nonce twice under one key, so it is drawn at random for each
    // value.
    if (RAND_bytes(nonce, NonceSize) != 1)
        throw SecretError(QStringLiteral("Não foi possível proteger o valor."));
    CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int len = 0;
    // The cipher is chosen first without a key because the nonce length has to be set before key
    // and nonce go in. GCM ciphertext is as long as the plain text, so the tag lands right behind
    // it, and it exists only after the final step.
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, NonceSize, nullptr) != 1
        || EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, reinterpret_cast<const unsigned char *>(m_key.constData()), nonce) != 1
        || EVP_EncryptUpdate(ctx.get(), body, &len, reinterpret_cast<const unsigned char *>(plain.constData()), plain.size()) != 1
        || EVP_EncryptFinal_ex(ctx.get(), body + len, &len) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, TagSize, body + plain.size()) != 1)
        throw SecretError(QStringLiteral("Não foi possível proteger o valor."));
    return QLatin1String(Prefix) + QString::fromLatin1(out.toBase64());
}

QString SecretBox::unprotect(const QString &stored) const
{
    if (!isProtected(stored))
        return stored;
    const QByteArray b64 = stored.mid(int(qstrlen(Prefix))).toLatin1();
    // Strict decoding rejects stray characters, which the default mode would skip.
    const auto decoded = QByteArray::fromBase64Encoding(b64, QByteArray::AbortOnBase64DecodingErrors);
    const QString bad = QStringLiteral("O valor protegido não pode ser aberto neste computador.");
    // With fewer than 28 bytes the body size below would be negative.
    if (!decoded || decoded.decoded.size() < NonceSize + TagSize)
        throw SecretError(bad);
    const QByteArray &in = decoded.decoded;
    const int bodySize = in.size() - NonceSize - TagSize;
    const auto *nonce = reinterpret_cast<const unsigned char *>(in.constData());
    const auto *body = nonce + NonceSize;
    QByteArray tag = in.right(TagSize);
    QByteArray plain(bodySize, '\0');
    CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int len = 0;
    // The plain buffer is filled before the tag is checked; only a successful final step makes its
    // content valid.
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, NonceSize, nullptr) != 1
        || EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, reinterpret_cast<const unsigned char *>(m_key.constData()), nonce) != 1
        || EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char *>(plain.data()), &len, body, bodySize) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, TagSize, tag.data()) != 1
        || EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char *>(plain.data()) + len, &len) != 1)
        throw SecretError(bad);
    return QString::fromUtf8(plain);
}

QString lerSegredoIni(QSettings &ini, const QString &chave)
{
    const QString guardado = ini.value(chave).toString();
    const QString claro = SecretBox::machine().unprotect(guardado);
    // A missing or empty entry is left alone, so reading does not create one. A clear "abc" is
    // rewritten with the prefix, and the next read takes the decryption path.
    if (!guardado.isEmpty() && !SecretBox::isProtected(guardado))
        ini.setValue(chave, SecretBox::machine().protect(claro));
    return claro;
}

} // namespace platform
