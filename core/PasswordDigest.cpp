/*
 * Turns a typed password into a stored digest and checks one against what is stored.
 * GeraDigestSenha and ConfereSenha share deriva, so both sides hash the same way. The salt and the
 * iteration count travel inside the stored text, so changing g_iteracoes affects new digests and
 * leaves old ones checkable. EhDigestSenha decides which of the two comparisons ConfereSenha
 * makes.
 */
#include "core/PasswordDigest.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>

namespace core {

namespace {

constexpr int kTamanhoSalt = 16;
constexpr int kTamanhoHash = 32;
int g_iteracoes = 120000;

QByteArray deriva(const QString &senha, const QByteArray &salt, int iteracoes)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, senha.toUtf8(), salt, iteracoes,
                                              kTamanhoHash);
}

bool iguaisTempoConstante(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    // Differences are gathered with OR over all bytes, with no early exit, so the time taken does
    // not show where the first mismatch lies.
    unsigned char d = 0;
    for (int i = 0; i < a.size(); ++i)
        d |= static_cast<unsigned char>(a[i] ^ b[i]);
    return d == 0;
}

} // namespace

int iteracoesDigestSenha() { return g_iteracoes; }
// Zero or a negative count becomes 1.
void setIteracoesDigestSenha(int iteracoes) { g_iteracoes = iteracoes < 1 ? 1 : iteracoes; }

QString GeraDigestSenha(const QString &senha)
{
    QByteArray salt(kTamanhoSalt, Qt::Uninitialized);
    // Four 32-bit words fill exactly the 16 uninitialised bytes; kTamanhoSalt must stay a multiple
    // of 4.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), kTamanhoSalt / 4);
    const QByteArray hash = deriva(senha, salt, g_iteracoes);
    return QStringLiteral("pbkdf2$sha256$%1$%2$%3")
        .arg(g_iteracoes)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(hash.toBase64()));
}

bool EhDigestSenha(const QString &armazenado)
{
    const QStringList p = armazenado.split(QLatin1Char('$'));
    // Base64 has no '$', so a digest splits into exactly five parts.
    if (p.size() != 5 || p[0] != QLatin1String("pbkdf2") || p[1] != QLatin1String("sha256"))
        return false;
    bool ok = false;
    const int it = p[2].toInt(&ok);
    return ok && it > 0 && !p[3].isEmpty() && !p[4].isEmpty();
}

bool ConfereSenha(const QString &senha, const QString &armazenado, bool *legado)
{
    if (legado)
        *legado = false;
    if (EhDigestSenha(armazenado)) {
        const QStringList p = armazenado.split(QLatin1Char('$'));
        const QByteArray salt = QByteArray::fromBase64(p[3].toLatin1());
        const QByteArray esperado = QByteArray::fromBase64(p[4].toLatin1());
        // Uses the stored count, not g_iteracoes.
        return iguaisTempoConstante(deriva(senha, salt, p[2].toInt()), esperado);
    }
    // A clear value from an older version: compared directly, never an empty one.
    if (armazenado.isEmpty() || senha != armazenado)
        return false;
    if (legado)
        *legado = true;
    return true;
}

} // namespace core
