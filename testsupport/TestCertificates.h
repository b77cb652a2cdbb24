#pragma once
// Test certificates made at run time with the openssl command: a CA, a server certificate for
// localhost / 127.0.0.1 signed by it, and a client certificate (PEM and PKCS#12, password "teste") carrying the
// ICP-Brasil CNPJ 11222333000181.
#include <QString>

namespace testsupport {

struct TestCertificates {
    QString dir;
    QString caCert, caKey;
    QString serverCert, serverKey;
    QString clientCert, clientKey, clientP12;
    QString clientP12Password = QStringLiteral("teste");

    // Made once per test program in a temporary folder (removed at exit); throws when openssl fails.
    static const TestCertificates &instance();
};

// Runs the openssl command with the arguments; throws with its output when it fails.
void runOpenSsl(const QStringList &args, const QString &workDir);

} // namespace testsupport
