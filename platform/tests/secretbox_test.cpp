/*
 * Checks that SecretBox turns text into a stored value and back under a key text, and marks stored
 * values with the prefix enc:v1:. Values without that prefix pass through unchanged. Changed,
 * shortened or foreign values end in SecretError instead of returning text. The last test ties
 * machine() to machineIdentity().
 */
#include "platform/SecretBox.h"

#include <gtest/gtest.h>

using platform::SecretBox;
using platform::SecretError;

TEST(SecretBox, RoundTripsAndHidesTheValue)
{
    const SecretBox box("machine-a");
    for (const QString &clear : {QStringLiteral("s3nh@"), QStringLiteral("Çedilha ção €"), QString(1000, QLatin1Char('x'))}) {
        const QString stored = box.protect(clear);
        EXPECT_TRUE(stored.startsWith(QLatin1String("enc:v1:")));
        EXPECT_FALSE(stored.contains(clear));
        EXPECT_TRUE(SecretBox::isProtected(stored));
        EXPECT_EQ(box.unprotect(stored), clear);
    }
    // A fresh nonce every time.
    EXPECT_NE(box.protect(QStringLiteral("same")), box.protect(QStringLiteral("same")));
    EXPECT_EQ(box.protect(QString()), QString());
}

TEST(SecretBox, ClearValuesFromOlderFilesAreReadAsTheyStand)
{
    const SecretBox box("machine-a");
    // Another version mark, such as enc:v2:, counts as clear text and comes back whole.
    for (const QString &clear : {QStringLiteral("postgres"), QStringLiteral("enc:v2:abc"), QString()}) {
        EXPECT_FALSE(SecretBox::isProtected(clear));
        EXPECT_EQ(box.unprotect(clear), clear);
    }
}

TEST(SecretBox, AlteredOrForeignValuesDoNotOpen)
{
    const SecretBox box("machine-a");
    const QString stored = box.protect(QStringLiteral("segredo"));
    // Skips the seven characters of enc:v1: to reach the Base64 part.
    QByteArray raw = QByteArray::fromBase64(stored.mid(7).toLatin1());
    for (int pos : {0, 13, int(raw.size()) - 1}) { // nonce, ciphertext, tag
        QByteArray t = raw;
        // Flips a single bit, the smallest change, on a fresh copy each time, so each position is
        // tested alone.
        t[pos] = char(t[pos] ^ 0x01);
        EXPECT_THROW(box.unprotect(QStringLiteral("enc:v1:") + QString::fromLatin1(t.toBase64())), SecretError) << pos;
    }
    EXPECT_THROW(box.unprotect(QStringLiteral("enc:v1:") + QString::fromLatin1(raw.left(20).toBase64())), SecretError);
    EXPECT_THROW(box.unprotect(QStringLiteral("enc:v1:***")), SecretError);
    EXPECT_THROW(SecretBox("machine-b").unprotect(stored), SecretError);
}

TEST(SecretBox, MachineBoxIsStable)
{
    EXPECT_FALSE(SecretBox::machineIdentity().isEmpty());
    const QString stored = SecretBox::machine().protect(QStringLiteral("x"));
    EXPECT_EQ(SecretBox(SecretBox::machineIdentity()).unprotect(stored), QStringLiteral("x"));
}
