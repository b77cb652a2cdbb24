/*
 * Builds a small certificate chain by running openssl in a temporary folder and hands out the
 * resulting file paths. The first call of instance makes the CA, then the server and client
 * certificates through makeLeaf, then packs the client pair into a PKCS#12 file; later calls
 * return the same object. The order matters, since the later steps read files left in that folder
 * by the earlier ones. A failed command or write ends in a std::runtime_error.
 */
#include "testsupport/TestCertificates.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>
#include <stdexcept>

namespace testsupport {

void runOpenSsl(const QStringList &args, const QString &workDir)
{
    QProcess p;
    p.setWorkingDirectory(workDir);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("openssl"), args);
    // waitForFinished also returns false when openssl cannot be started, or after 60 seconds, so
    // these cases end in the same exception as a non-zero exit code. With the channels merged,
    // readAll gives the error output too.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error(QString("openssl " + args.join(QLatin1Char(' ')) + " failed: " +
                                         QString::fromLocal8Bit(p.readAll())).toStdString());
}

namespace {

void writeText(const QString &path, const QByteArray &text)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
        throw std::runtime_error(QString("cannot write " + path).toStdString());
}

// Works in two steps: a new unencrypted key with its signing request, then the request signed by
// the CA for three days. File names are relative and resolve in dir, where ca.pem and ca.key must
// already exist. The extensions go through a .ext file because the signing step takes them from
// there, not from the request.
void makeLeaf(const QString &dir, const QString &name, const QString &cn, const QByteArray &extensions)
{
    writeText(dir + QLatin1Char('/') + name + QStringLiteral(".ext"), extensions);
    runOpenSsl({QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"), QStringLiteral("-nodes"),
                QStringLiteral("-keyout"), name + QStringLiteral(".key"), QStringLiteral("-out"),
                name + QStringLiteral(".csr"), QStringLiteral("-subj"), QStringLiteral("/CN=") + cn},
               dir);
    runOpenSsl({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), name + QStringLiteral(".csr"),
                QStringLiteral("-CA"), QStringLiteral("ca.pem"), QStringLiteral("-CAkey"), QStringLiteral("ca.key"),
                QStringLiteral("-CAcreateserial"), QStringLiteral("-days"), QStringLiteral("3"),
                QStringLiteral("-sha256"), QStringLiteral("-extfile"), name + QStringLiteral(".ext"),
                QStringLiteral("-out"), name + QStringLiteral(".pem")},
               dir);
}

} // namespace

const TestCertificates &TestCertificates::instance()
{
    static std::unique_ptr<QTemporaryDir> tmp;
    static std::unique_ptr<TestCertificates> certs;
    // certs is filled last, so a failure on the way leaves it empty and the next call starts over
    // in a new folder.
    if (certs)
        return *certs;
    tmp = std::make_unique<QTemporaryDir>();
    if (!tmp->isValid())
        throw std::runtime_error("cannot create a temporary folder for certificates");
    const QString d = tmp->path();
    runOpenSsl({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                QStringLiteral("-nodes"), QStringLiteral("-keyout"), QStringLiteral("ca.key"), QStringLiteral("-out"),
                QStringLiteral("ca.pem"), QStringLiteral("-days"), QStringLiteral("3"), QStringLiteral("-subj"),
                QStringLiteral("/CN=Vantora Test CA"), QStringLiteral("-addext"),
                QStringLiteral("basicConstraints=critical,CA:TRUE"), QStringLiteral("-addext"),
                QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")},
               d);
    makeLeaf(d, QStringLiteral("server"), QStringLiteral("localhost"),
             "basicConstraints=CA:FALSE\nkeyUsage=digitalSignature,keyEncipherment\n"
             "extendedKeyUsage=serverAuth\nsubjectAltName=DNS:localhost,IP:127.0.0.1\n");
    makeLeaf(d, QStringLiteral("client"), QStringLiteral("Vantora Test Client"),
             "basicConstraints=CA:FALSE\nkeyUsage=digitalSignature,keyEncipherment\nextendedKeyUsage=clientAuth\n"
             // the ICP-Brasil CNPJ of the test company
             "subjectAltName=@alt\n[ alt ]\notherName.1 = 2.16.76.1.3.3;FORMAT:ASCII,OCTETSTRING:11222333000181\n");
    // Created before the export because the password comes from the struct's default; the file and
    // clientP12Password therefore agree.
    auto c = std::make_unique<TestCertificates>();
    runOpenSsl({QStringLiteral("pkcs12"), QStringLiteral("-export"), QStringLiteral("-in"), QStringLiteral("client.pem"),
                QStringLiteral("-inkey"), QStringLiteral("client.key"), QStringLiteral("-out"),
                QStringLiteral("client.p12"), QStringLiteral("-passout"), QStringLiteral("pass:") + c->clientP12Password},
               d);
    c->dir = d;
    c->caCert = d + QStringLiteral("/ca.pem");
    c->caKey = d + QStringLiteral("/ca.key");
    c->serverCert = d + QStringLiteral("/server.pem");
    c->serverKey = d + QStringLiteral("/server.key");
    c->clientCert = d + QStringLiteral("/client.pem");
    c->clientKey = d + QStringLiteral("/client.key");
    c->clientP12 = d + QStringLiteral("/client.p12");
    certs = std::move(c);
    return *certs;
}

} // namespace testsupport
