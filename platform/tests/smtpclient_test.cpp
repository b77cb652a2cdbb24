/*
 * Checks the mail client in two steps: first the MIME text built from a message, then delivery to
 * a fake server on this machine. Both helpers supply the shared message and the connection
 * settings, and each test changes only what it needs. Delivery is tried with STARTTLS and with TLS
 * from the start, followed by a wrong password and a mismatched mode.
 */
#include "platform/SmtpClient.h"
#include "testsupport/FakeSmtpServer.h"
#include "testsupport/TestCertificates.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

platform::MailMessage sampleMessage()
{
    platform::MailMessage m;
    m.fromAddress = "loja@exemplo.com.br";
    m.fromName = "Sistema Vantora";
    m.replyTo = "loja@exemplo.com.br";
    m.to = {"a@exemplo.com.br"};
    m.subject = "Relatório";
    // The second line starts with a dot, which SMTP treats specially, and the accented letter
    // needs encoding in the body.
    m.body = "Olá\n.linha com ponto\nfim";
    return m;
}

platform::SmtpSettings settingsFor(const FakeSmtpServer &server, platform::SmtpSecurity sec)
{
    platform::SmtpSettings s;
    s.host = "localhost";
    s.port = server.port();
    s.security = sec;
    s.username = "loja@exemplo.com.br";
    s.password = "segredo";
    s.tls.caBundle = TestCertificates::instance().caCert;
    s.connectTimeoutMs = 30000;
    s.timeoutMs = 30000;
    return s;
}

} // namespace

TEST(SmtpClient, MimeLayoutOfBodyAndAttachments)
{
    platform::MailMessage m = sampleMessage();
    m.attachments.append({"nota.xml", QByteArray(200, 'x'), {}});
    const QByteArray mime = platform::buildMimeMessage(m);
    EXPECT_TRUE(mime.contains("From: \"Sistema Vantora\" <loja@exemplo.com.br>\r\n"));
    EXPECT_TRUE(mime.contains(QByteArray("Subject: =?UTF-8?B?" + QString("Relatório").toUtf8().toBase64() + "?=\r\n")));
    EXPECT_TRUE(mime.contains("Content-Type: text/plain; charset=iso-8859-1\r\n"));
    // Quoted-printable form of the letter á, which is byte E1 in ISO-8859-1.
    EXPECT_TRUE(mime.contains("Ol=E1\r\n"));
    EXPECT_TRUE(mime.contains("Content-Disposition: attachment; filename=\"nota.xml\"\r\n"));
    EXPECT_TRUE(mime.contains("Content-Type: application/xml; name=\"nota.xml\"\r\n"));
    for (const QByteArray &line : mime.split('\n')) {
        // SMTP allows 998 characters before CRLF. Splitting at the line feed leaves the carriage
        // return on the line, hence 999.
        EXPECT_LE(line.size(), 999);
        if (!line.isEmpty()) {
            EXPECT_TRUE(line.endsWith('\r')) << line.constData();
        }
    }
}

TEST(SmtpClient, DeliversInBothTlsModesAndKeepsDotLines)
{
    const auto &c = TestCertificates::instance();
    for (auto [mode, sec] : {std::pair{FakeSmtpServer::Mode::StartTls, platform::SmtpSecurity::StartTls},
                             std::pair{FakeSmtpServer::Mode::ImplicitTls, platform::SmtpSecurity::ImplicitTls}}) {
        FakeSmtpServer server(mode, c.serverCert, c.serverKey, "loja@exemplo.com.br", "segredo");
        const auto r = platform::SmtpClient(settingsFor(server, sec)).send(sampleMessage());
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        ASSERT_TRUE(server.waitForMessages(1));
        const auto msg = server.messages().at(0);
        EXPECT_TRUE(msg.overTls);
        EXPECT_EQ(msg.authUser, "loja@exemplo.com.br");
        EXPECT_EQ(msg.mailFrom, "loja@exemplo.com.br");
        EXPECT_EQ(msg.rcptTo, QList<QByteArray>{"a@exemplo.com.br"});
        // A leading dot is doubled on the wire and must be single again on arrival; a doubled one
        // would not match this text.
        EXPECT_TRUE(msg.data.contains("\r\n.linha com ponto\r\n"));
    }
}

TEST(SmtpClient, WrongPasswordAndWrongModeFailAtConnection)
{
    const auto &c = TestCertificates::instance();
    FakeSmtpServer server(FakeSmtpServer::Mode::StartTls, c.serverCert, c.serverKey, "loja@exemplo.com.br", "segredo");
    auto s = settingsFor(server, platform::SmtpSecurity::StartTls);
    s.password = "errada";
    auto r = platform::SmtpClient(s).send(sampleMessage());
    EXPECT_EQ(r.stage, platform::SmtpResult::Connection);

    // TLS from the first byte against a server that speaks plain text first.
    s = settingsFor(server, platform::SmtpSecurity::ImplicitTls);
    // The two sides cannot agree on a handshake here, so a shorter limit keeps the test from
    // waiting the usual 30 seconds.
    s.timeoutMs = 5000;
    r = platform::SmtpClient(s).send(sampleMessage());
    EXPECT_FALSE(r.ok());
    // The same server took both attempts, so this covers the wrong password as well.
    EXPECT_TRUE(server.messages().isEmpty());
}
