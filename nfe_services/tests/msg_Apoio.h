#pragma once
// Shared test helpers: the official schema folder, test data files, a signer with the test
// client certificate, and verification with the independent xmlsec1 tool.
#include "testsupport/PastaFonte.h"
#include "dfe_base/DAZuDFeSSL.h"
#include "testsupport/TestCertificates.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <string>

#include <gtest/gtest.h>

namespace nfe_teste {

inline QString pastaSchemas()
{
    return testsupport::pastaFonte() + QStringLiteral("/data/schemas/nfe-PL_010b_V1.30/");
}

inline QByteArray dadoTeste(const QString &nome)
{
    QFile f(QString::fromLocal8Bit(qgetenv("VANTORA_TEST_DATA")) + QLatin1Char('/') + nome);
    if (!f.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "fixture not found: " << nome.toStdString();
    return f.readAll();
}

class Assinador {
public:
    Assinador()
    {
        const auto &c = testsupport::TestCertificates::instance();
        ssl.SetSSLLib(dfe::TSSLLib::libOpenSSL);
        ssl.SetSenha(c.clientP12Password.toUtf8());
        ssl.SetArquivoPFX(c.clientP12);
    }

    QByteArray assinar(const QString &xml, const QString &doc, const QString &inf)
    {
        return ssl.Assinar(xml.toUtf8(), doc, inf);
    }

    // Empty text when valid, else the validator's message.
    std::string validar(const QByteArray &xml, const QString &xsd)
    {
        QString msg;
        if (ssl.Validar(xml, pastaSchemas() + xsd, msg))
            return {};
        return msg.isEmpty() ? std::string("invalid") : msg.toStdString();
    }

    // Exit code of "xmlsec1 --verify" on the text, trusting the test authority.
    int xmlsec(const QByteArray &xml, const QString &noComId, QByteArray *saida = nullptr)
    {
        const QString arq = tmp.path() + QStringLiteral("/verificar.xml");
        QFile f(arq);
        f.open(QIODevice::WriteOnly);
        f.write(xml);
        f.close();
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("xmlsec1"),
                {QStringLiteral("--verify"), QStringLiteral("--trusted-pem"),
                 testsupport::TestCertificates::instance().caCert, QStringLiteral("--id-attr:Id"), noComId, arq});
        if (!p.waitForFinished(30000))
            return -1;
        if (saida)
            *saida = p.readAll();
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    dfe::TDFeSSL ssl;
    QTemporaryDir tmp;
};

} // namespace nfe_teste
