#pragma once
// Test certificates made with the openssl command in a temporary folder: a test authority and
// ICP-Brasil style holder certificates, exported as modern and legacy PKCS#12 files.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <utility>

namespace dfe_test {

struct PedidoCert {
    PedidoCert(QString n, QString s, QString oid = {}, QString valor = {}, int d = 365, QString i = {}, QString f = {})
        : nome(std::move(n)), subject(std::move(s)), otherNameOid(std::move(oid)), otherNameValor(std::move(valor)),
          dias(d), inicio(std::move(i)), fim(std::move(f))
    {
    }
    QString nome;          // file base name
    QString subject;       // openssl -subj text, e.g. "/C=BR/O=ICP-Brasil/CN=NAME:CNPJ"
    QString otherNameOid;  // ICP-Brasil alternative-name identifier, or empty
    QString otherNameValor;
    int dias = 365;                 // validity from now, when no fixed dates
    QString inicio, fim;            // fixed dates for openssl ca (YYMMDDHHMMSSZ), optional
};

class TestCertificados {
public:
    TestCertificados();

    bool ok() const { return m_ok; }
    const QString &erro() const { return m_erro; }
    QString dir() const { return m_dir.path(); }

    // Issues a certificate from the test authority and exports it; returns false on failure.
    bool emitir(const PedidoCert &pedido);
    // Paths of the files of an issued certificate.
    QString pfx(const QString &nome) const { return dir() + "/" + nome + ".pfx"; }
    QString pfxLegado(const QString &nome) const { return dir() + "/" + nome + "-legacy.pfx"; }
    QString chavePem(const QString &nome) const { return dir() + "/" + nome + ".key"; }
    QString certPem(const QString &nome) const { return dir() + "/" + nome + ".crt"; }
    QString caPem() const { return dir() + "/ca.crt"; }
    QByteArray ler(const QString &path) const;

    static const QByteArray senha;

    // Runs a program with arguments; returns exit code, fills output.
    static int run(const QString &program, const QStringList &args, QByteArray *out = nullptr,
                   const QByteArray &input = {});

private:
    bool openssl(const QStringList &args);

    QTemporaryDir m_dir;
    bool m_ok = false;
    QString m_erro;
};

} // namespace dfe_test
