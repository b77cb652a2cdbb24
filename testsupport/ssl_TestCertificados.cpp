/*
 * Builds a throwaway certificate authority in a temporary folder by driving the openssl command
 * line tool, and issues test certificates from it. The constructor lays out the authority's files
 * and self-signs its certificate, which every later issue relies on. Issuing then goes from key
 * and request to a signed certificate and two PKCS#12 packages, stopping at the first step that
 * fails. A failed openssl command leaves its arguments and output in the error text.
 */
#include "testsupport/ssl_TestCertificados.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace dfe_test {

const QByteArray TestCertificados::senha = "S3nh@-Teste";

// Returns the exit code, or -1 when the program cannot start or crashes. The channels are merged,
// so out also holds what the program wrote to standard error.
int TestCertificados::run(const QString &program, const QStringList &args, QByteArray *out, const QByteArray &input)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted(30000))
        return -1;
    if (!input.isEmpty())
        p.write(input);
    // Signals end of input, without which a program reading standard input would wait for more.
    p.closeWriteChannel();
    p.waitForFinished(60000);
    if (out)
        *out = p.readAll();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

bool TestCertificados::openssl(const QStringList &args)
{
    QByteArray out;
    if (run(QStringLiteral("openssl"), args, &out) != 0) {
        m_erro = QStringLiteral("openssl %1: %2").arg(args.join(' '), QString::fromUtf8(out));
        return false;
    }
    return true;
}

// An unreadable file and an empty one both give an empty array.
QByteArray TestCertificados::ler(const QString &path) const
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

TestCertificados::TestCertificados()
{
    if (!m_dir.isValid()) {
        m_erro = QStringLiteral("no temporary folder");
        return;
    }
    const QString d = dir();
    QDir().mkpath(d + "/newcerts");
    QFile idx(d + "/index.txt");
    // Opening for writing is enough to create the empty database that openssl ca expects to find.
    idx.open(QIODevice::WriteOnly);
    idx.close();
    QFile serial(d + "/serial");
    serial.open(QIODevice::WriteOnly);
    // The serial is hexadecimal: the first certificate gets 0x1000, and openssl then advances the
    // file to 1001.
    serial.write("1000\n");
    serial.close();
    QFile cnf(d + "/ca.cnf");
    cnf.open(QIODevice::WriteOnly);
    // Only %1 is filled in here; openssl itself expands $dir. With unique_subject off, one subject
    // can be issued repeatedly, and copy_extensions = none leaves the extension file as the source
    // of the extensions.
    cnf.write(QStringLiteral("[ ca ]\n"
                             "default_ca = CA_default\n"
                             "[ CA_default ]\n"
                             "dir = %1\n"
                             "database = $dir/index.txt\n"
                             "new_certs_dir = $dir/newcerts\n"
                             "serial = $dir/serial\n"
                             "default_md = sha256\n"
                             "policy = policy_any\n"
                             "unique_subject = no\n"
                             "copy_extensions = none\n"
                             "[ policy_any ]\n"
                             "commonName = supplied\n"
                             "countryName = optional\n"
                             "organizationName = optional\n"
                             "organizationalUnitName = optional\n")
                  .arg(d)
                  .toUtf8());
    cnf.close();

    m_ok = openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", d + "/ca.key", "-out", d + "/ca.crt",
                    "-days", "3650", "-subj",
                    "/C=BR/O=ICP-Brasil/OU=Secretaria da Receita Federal do Brasil - RFB/CN=AC TESTE RFB v5"});
}

bool TestCertificados::emitir(const PedidoCert &pedido)
{
    const QString d = dir();
    const QString key = chavePem(pedido.nome);
    const QString csr = d + "/" + pedido.nome + ".csr";
    const QString ext = d + "/" + pedido.nome + ".ext";
    {
        // The inner block closes the file, flushing it to disk before openssl reads it.
        QFile f(ext);
        f.open(QIODevice::WriteOnly);
        QString text = QStringLiteral("[ v3 ]\nbasicConstraints = CA:FALSE\n"
                                      "keyUsage = digitalSignature, nonRepudiation, keyEncipherment\n");
        if (!pedido.otherNameOid.isEmpty())
            text += QStringLiteral("subjectAltName = @alt\n[ alt ]\notherName.1 = %1;FORMAT:ASCII,OCTETSTRING:%2\n"
                                   "email.1 = contato@example.com\n")
                        .arg(pedido.otherNameOid, pedido.otherNameValor);
        f.write(text.toUtf8());
    }
    if (!openssl({"req", "-new", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", csr, "-utf8", "-subj",
                  pedido.subject}))
        return false;
    QStringList ca{"ca", "-batch", "-config", d + "/ca.cnf", "-cert", d + "/ca.crt", "-keyfile", d + "/ca.key",
                   "-in", csr, "-out", certPem(pedido.nome), "-notext", "-preserveDN", "-utf8",
                   "-extfile", ext, "-extensions", "v3"};
    // A set fim selects explicit dates, so inicio must be set too; this allows certificates
    // already expired. Otherwise validity runs dias days from now.
    if (!pedido.fim.isEmpty())
        ca << "-startdate" << pedido.inicio << "-enddate" << pedido.fim;
    else
        ca << "-days" << QString::number(pedido.dias);
    if (!openssl(ca))
        return false;
    const QString pass = QStringLiteral("pass:") + QString::fromLatin1(senha);
    if (!openssl({"pkcs12", "-export", "-inkey", key, "-in", certPem(pedido.nome), "-certfile", caPem(), "-passout",
                  pass, "-out", pfx(pedido.nome)}))
        return false;
    // The same key and chain packed with the older PKCS#12 algorithms; -legacy needs OpenSSL 3. If
    // this fails the result is false, though the first package already exists.
    return openssl({"pkcs12", "-export", "-legacy", "-inkey", key, "-in", certPem(pedido.nome), "-certfile", caPem(),
                    "-passout", pass, "-out", pfxLegado(pedido.nome)});
}

} // namespace dfe_test
