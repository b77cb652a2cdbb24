/*
 * Sends real messages through the e-mail code to a fake SMTP server on this machine, then checks
 * what arrived and what the user was told. The sending tests start a server with servidor, and the
 * account comes from conta or from the session globals. Stored messages are read back through
 * analisa, so headers and decoded bodies can be compared with the input. The fixture gives each
 * test its own application folder with two attachments and afterwards resets the global account
 * and CA settings. Dialogs are scripted, so an answer must be queued before the call that asks.
 */
#include "core/AppContext.h"
#include "core/Projeto.h"
#include "core/uEnvioEmail.h"
#include "core/uEnvioEmailThread.h"
#include "testsupport/FakeSmtpServer.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/TestCertificates.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <memory>

using namespace testsupport;

namespace {

// Serves both as login and as sender: the tests expect it in MAIL FROM, From and Reply-To.
const QString kUsuario = QStringLiteral("loja@exemplo.com.br");
const QString kSenha = QStringLiteral("s3nh@");

// A received MIME entity: unfolded headers and the decoded body.
struct Parte {
    // A header that occurs twice keeps only its last value, because analisa assigns by name.
    QMap<QByteArray, QByteArray> headers; // lower-case names
    // Stays empty for a multipart entity, whose content goes to partes instead.
    QByteArray corpo;                     // decoded
    QList<Parte> partes;                  // of a multipart
};

// Undoes quoted-printable: "a=E7=\r\no" becomes 'a', the byte E7 and 'o', as the soft line break
// leaves nothing behind. Each escape adds 2 to i and the loop adds 1, so three characters are
// consumed. A '=' with fewer than two characters after it is copied as it is.
QByteArray decodificaQP(const QByteArray &in)
{
    QByteArray out;
    for (int i = 0; i < in.size(); ++i) {
        // Must come before the hex case: "\r\n" is also two characters, and toInt would turn it
        // into a zero byte.
        if (in[i] == '=' && in.mid(i + 1, 2) == "\r\n") {
            i += 2;
        } else if (in[i] == '=' && i + 2 < in.size()) {
            out += char(in.mid(i + 1, 2).toInt(nullptr, 16));
            i += 2;
        } else {
            out += in[i];
        }
    }
    return out;
}

// Splits an entity at its first blank line into headers and body, and calls itself for each part
// of a multipart, so nested parts work too. Without a blank line everything is read as headers and
// the body is empty.
Parte analisa(const QByteArray &raw)
{
    Parte p;
    const int fim = raw.indexOf("\r\n\r\n");
    const QByteArray cab = fim < 0 ? raw : raw.left(fim);
    QByteArray corpo = fim < 0 ? QByteArray() : raw.mid(fim + 4);
    QByteArray ultimo;
    for (const QByteArray &linha : cab.split('\n')) {
        const QByteArray l = linha.endsWith('\r') ? linha.chopped(1) : linha;
        // A line that starts with a blank continues the previous header, and is joined to it with
        // one space. A boundary parameter folded onto its own line is therefore found by the
        // expression further down.
        if ((l.startsWith(' ') || l.startsWith('\t')) && !ultimo.isEmpty()) {
            p.headers[ultimo] += ' ' + l.trimmed();
            continue;
        }
        const int c = l.indexOf(':');
        if (c > 0) {
            ultimo = l.left(c).trimmed().toLower();
            p.headers[ultimo] = l.mid(c + 1).trimmed();
        }
    }
    const QByteArray tipo = p.headers.value("content-type");
    // The type is compared as received, so it has to be in lower case, and the boundary has to be
    // in quotes.
    if (tipo.startsWith("multipart/")) {
        const QRegularExpression re(QStringLiteral("boundary=\"([^\"]+)\""));
        const QByteArray limite = "--" + re.match(QString::fromLatin1(tipo)).captured(1).toLatin1();
        const QList<QByteArray> pedacos = corpo.split('\n');
        QByteArray atual;
        bool dentro = false;
        for (const QByteArray &linha : pedacos) {
            const QByteArray l = linha.endsWith('\r') ? linha.chopped(1) : linha;
            // A delimiter line closes the part being collected; the plain one also opens the next,
            // the one ending in "--" does not. Text before the first delimiter and after the last
            // is dropped, since dentro is false there.
            if (l == limite || l == limite + "--") {
                // The line break before a delimiter belongs to the delimiter, so the two bytes
                // added with the last line are taken off again.
                if (dentro)
                    p.partes << analisa(atual.chopped(2));
                atual.clear();
                dentro = l == limite;
                continue;
            }
            if (dentro)
                atual += l + "\r\n";
        }
        return p;
    }
    const QByteArray cte = p.headers.value("content-transfer-encoding").toLower();
    if (cte == "base64")
        p.corpo = QByteArray::fromBase64(corpo);
    else if (cte == "quoted-printable")
        p.corpo = decodificaQP(corpo);
    else
        p.corpo = corpo;
    // One final line break is not counted as content. A file that really ended in one would
    // compare as different, so the attachments written by these tests end without it.
    if (p.corpo.endsWith("\r\n"))
        p.corpo.chop(2);
    return p;
}

// ASSERT_TRUE needs a function returning void, and on failure it leaves only this helper: the
// calling test goes on.
void grava(const QString &caminho, const QByteArray &conteudo)
{
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(conteudo);
}

// Starts a server on the given port, or with 0 on a free one that the caller reads from port().
// Returns null when it cannot listen, so callers check before use.
std::unique_ptr<FakeSmtpServer> servidor(FakeSmtpServer::Mode modo, quint16 porta = 0)
{
    const auto &c = TestCertificates::instance();
    // A fixed port may be held for a moment by another run of this test: try for a while.
    for (int tentativa = 0; tentativa < (porta ? 50 : 1); ++tentativa) {
        try {
            return std::make_unique<FakeSmtpServer>(modo, c.serverCert, c.serverKey, kUsuario, kSenha, porta);
        } catch (const std::exception &) {
            // With 50 attempts a fixed port is waited for about 10 seconds; port 0 gets a single
            // attempt.
            QThread::msleep(200);
        }
    }
    return nullptr;
}

// An account that the fake server accepts. Tests of failures spoil one field of it, so the cause
// of the refusal is known.
core::ContaSmtp conta(quint16 porta)
{
    core::ContaSmtp c;
    c.host = QStringLiteral("localhost");
    c.port = porta;
    c.usuario = kUsuario;
    c.senha = kSenha;
    c.caBundle = TestCertificates::instance().caCert;
    return c;
}

class Email : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Sends the Log folder of the application into the temporary folder, where the background
        // test looks for it.
        core::setAppDir(dir.path());
        pdf = dir.filePath(QStringLiteral("Caixa(cod-7).pdf"));
        xml = dir.filePath(QStringLiteral("nota.xml"));
        // The control bytes and the length show whether binary content survives encoding over many
        // lines; the parentheses in the name must come back unchanged in the attachment header.
        grava(pdf, QByteArray("%PDF-1.4\n") + QByteArray(5000, '\x01') + "\n%%EOF");
        grava(xml, "<?xml version=\"1.0\"?><nota>ção</nota>");
    }
    void TearDown() override
    {
        // These settings are global to the process: left alone, the next test would start with
        // this one's account, CA and a folder about to be deleted.
        core::setAppDir(QString());
        core::RecProj() = {};
        core::setCaBundleEmail(QString());
    }
    // Deleted with the fixture, after TearDown, so the two paths below are good for one test only.
    QTemporaryDir dir;
    QString pdf, xml;
};

} // namespace

// The TLS mode follows the port: 587 upgrades with STARTTLS, any other port (465, 25, ...) starts in TLS.
// A server of the other mode cannot receive the message, so delivery proves the mode used.
TEST_F(Email, MessageWithTwoAttachmentsArrivesInTheModeOfThePort)
{
    struct Caso {
        quint16 porta;
        FakeSmtpServer::Mode modo;
    };
    // Port 0 makes the system choose, which gives the case of an arbitrary port.
    const Caso casos[] = {{587, FakeSmtpServer::Mode::StartTls},
                          {465, FakeSmtpServer::Mode::ImplicitTls},
                          {25, FakeSmtpServer::Mode::ImplicitTls},
                          {0, FakeSmtpServer::Mode::ImplicitTls}};
    // The accents exercise the character set, the line ends their conversion to CRLF, and the
    // leading dot the SMTP rule that such a dot is doubled on the way and restored by the
    // receiver.
    const QString corpo = QStringLiteral("Olá, segue o fechamento.\nAção concluída às 18h.\n.ponto no início");
    for (const Caso &caso : casos) {
        auto srv = servidor(caso.modo, caso.porta);
        if (!srv) {
            // Recorded as a failure, but the other ports are still tried.
            ADD_FAILURE() << "cannot listen on 127.0.0.1:" << caso.porta;
            continue;
        }
        ScriptedDialogs dialogos;
        // The blank entry and the final comma in the recipients must vanish, leaving two
        // addresses. The missing file is left out without stopping the message or showing a
        // dialog.
        const bool ok = core::EnviaEmailSSL(conta(srv->port()), QStringLiteral("Sistema Vantora"),
                                            QStringLiteral("a@exemplo.com, ,b@exemplo.com,"),
                                            QStringLiteral("Fechamento de caixa"), corpo,
                                            {pdf, dir.filePath(QStringLiteral("sumiu.pdf")), xml}, true);
        ASSERT_TRUE(ok) << "port " << caso.porta << ": " << dialogos.texts().join(" | ").toStdString();
        EXPECT_EQ(dialogos.texts(), QStringList{QStringLiteral("Mensagem enviada com sucesso!")});
        ASSERT_TRUE(srv->waitForMessages(1));
        const FakeSmtpMessage m = srv->messages().at(0);
        EXPECT_TRUE(m.overTls);
        EXPECT_EQ(m.authUser, kUsuario);
        EXPECT_EQ(m.mailFrom, kUsuario.toUtf8());
        EXPECT_EQ(m.rcptTo, (QList<QByteArray>{"a@exemplo.com", "b@exemplo.com"}));

        const Parte msg = analisa(m.data);
        EXPECT_EQ(msg.headers.value("from"), "\"Sistema Vantora\" <loja@exemplo.com.br>");
        EXPECT_EQ(msg.headers.value("reply-to"), kUsuario.toUtf8());
        EXPECT_EQ(msg.headers.value("to"), "a@exemplo.com, b@exemplo.com");
        EXPECT_EQ(msg.headers.value("subject"), "Fechamento de caixa");
        EXPECT_EQ(msg.headers.value("mime-version"), "1.0");
        ASSERT_EQ(msg.partes.size(), 3) << "body and the two existing files";
        EXPECT_EQ(msg.partes[0].headers.value("content-type"), "text/plain; charset=iso-8859-1");
        // The body travels with CRLF line ends and one byte per accented letter, so "Olá" takes
        // three bytes.
        QString esperado = corpo;
        esperado.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        EXPECT_EQ(msg.partes[0].corpo, esperado.toLatin1());
        EXPECT_EQ(msg.partes[1].headers.value("content-disposition"), "attachment; filename=\"Caixa(cod-7).pdf\"");
        QFile f1(pdf), f2(xml);
        ASSERT_TRUE(f1.open(QIODevice::ReadOnly) && f2.open(QIODevice::ReadOnly));
        EXPECT_EQ(msg.partes[1].corpo, f1.readAll());
        EXPECT_EQ(msg.partes[2].headers.value("content-disposition"), "attachment; filename=\"nota.xml\"");
        EXPECT_EQ(msg.partes[2].corpo, f2.readAll());
    }
}

// Three attempts on one server: a wrong password, a wrong CA, and the wrong CA again with messages
// turned off. The first two share the same opening text, as connecting and logging in are reported
// as one stage.
TEST_F(Email, FailuresAreToldByStage)
{
    auto srv = servidor(FakeSmtpServer::Mode::ImplicitTls);
    ASSERT_TRUE(srv);
    ScriptedDialogs dialogos;
    core::ContaSmtp c = conta(srv->port());
    c.senha = QStringLiteral("errada");
    EXPECT_FALSE(core::EnviaEmailSSL(c, QStringLiteral("Sistema Vantora"), QStringLiteral("a@exemplo.com"),
                                     QStringLiteral("x"), QStringLiteral("y"), {}, true));
    ASSERT_EQ(dialogos.count(), 1);
    EXPECT_TRUE(dialogos.shown()[0].text.startsWith(QStringLiteral("Erro na conexão ou autenticação: ")));
    EXPECT_EQ(dialogos.shown()[0].icon, core::MsgIcon::Warning);

    // A certificate not issued by the trusted CA is refused.
    dialogos.clear();
    // Starts from a good account again, so the password cannot be what causes this refusal.
    c = conta(srv->port());
    c.caBundle = TestCertificates::instance().clientCert;
    EXPECT_FALSE(core::EnviaEmailSSL(c, QStringLiteral("Sistema Vantora"), QStringLiteral("a@exemplo.com"),
                                     QStringLiteral("x"), QStringLiteral("y"), {}, true));
    ASSERT_EQ(dialogos.count(), 1);
    EXPECT_TRUE(dialogos.shown()[0].text.startsWith(QStringLiteral("Erro na conexão ou autenticação: ")));

    // Nothing is shown without messages.
    dialogos.clear();
    // The account still has the wrong CA; only the last argument differs from the call before.
    EXPECT_FALSE(core::EnviaEmailSSL(c, QStringLiteral("Sistema Vantora"), QStringLiteral("a@exemplo.com"),
                                     QStringLiteral("x"), QStringLiteral("y"), {}, false));
    EXPECT_EQ(dialogos.count(), 0);
    EXPECT_TRUE(srv->messages().isEmpty());
}

// Runs the sender once with the right password and once with a wrong one, and follows the
// attachment, the log and the life of the thread object through both.
TEST_F(Email, BackgroundSenderDeletesTheAttachmentOnlyAfterSending)
{
    auto srv = servidor(FakeSmtpServer::Mode::ImplicitTls);
    ASSERT_TRUE(srv);
    for (bool senhaCerta : {true, false}) {
        SCOPED_TRACE(senhaCerta);
        // Written again each round, because a successful send deletes it.
        grava(pdf, "%PDF-1.4 fechamento");
        core::ContaSmtp c = conta(srv->port());
        if (!senhaCerta)
            c.senha = QStringLiteral("errada");
        // The sender is given no account, so these globals have to be set before it starts.
        core::RecProj().MailHost = c.host;
        core::RecProj().MailPort = c.port;
        core::RecProj().MailUsername = c.usuario;
        core::RecProj().MailPassword = c.senha;
        core::setCaBundleEmail(c.caBundle);

        auto *t = new core::TEnvioEmailThread(QStringLiteral("Sistema Vantora"), QStringLiteral("gerente@exemplo.com"),
                                              QStringLiteral("Fechamento de caixa"),
                                              QStringLiteral("Loja - Fechamento de caixa (mensagem automática)"), pdf,
                                              true, true);
        // Both spies are attached before start, otherwise a quick finish could be missed. The
        // object deletes itself, so t must not be used once destroyed has been seen.
        QSignalSpy fim(t, &core::TEnvioEmailThread::concluido);
        QSignalSpy destruido(t, &QObject::destroyed);
        t->start();
        ASSERT_TRUE(fim.wait(60000));
        EXPECT_EQ(fim.at(0).at(0).toBool(), senhaCerta);
        EXPECT_TRUE(destruido.wait(30000)) << "the thread object frees itself";
        // The file goes after a successful send and stays after a failed one.
        EXPECT_EQ(QFile::exists(pdf), !senhaCerta);
        if (!senhaCerta) {
            const QStringList logs = QDir(dir.filePath(QStringLiteral("Log"))).entryList(QDir::Files);
            // The folder is new for this test, so one file is the total for both rounds.
            ASSERT_EQ(logs.size(), 1);
            QFile log(dir.filePath(QStringLiteral("Log/") + logs[0]));
            ASSERT_TRUE(log.open(QIODevice::ReadOnly));
            const QByteArray texto = log.readAll();
            EXPECT_TRUE(texto.contains("Fechamento de caixa")) << texto.constData();
            EXPECT_FALSE(texto.contains("errada")) << "the password is never logged";
        }
    }
    // Only the round with the right password delivered anything.
    EXPECT_EQ(srv->messages().size(), 1);
}

TEST_F(Email, ComposeDialogAttachmentsAndClosing)
{
    ScriptedDialogs dialogos;
    // Four paths give two attachments: the repeated PDF counts once and the missing XML is
    // dropped.
    core::TfrmEnvioEmail frm(nullptr, QString(), QString(), QString(),
                             QStringList{pdf, pdf, dir.filePath(QStringLiteral("sumiu.xml")), xml}, true);
    EXPECT_EQ(frm.windowTitle(), QStringLiteral("Envio de Email"));
    ASSERT_EQ(frm.cdsAnexos().size(), 2);
    EXPECT_EQ(frm.cdsAnexos()[0].nome_arquivo, QStringLiteral("Caixa(cod-7).pdf"));
    EXPECT_EQ(frm.cdsAnexos()[0].extensao, QStringLiteral("pdf"));
    EXPECT_EQ(core::TfrmEnvioEmail::TipoAnexo(frm.cdsAnexos()[0].extensao), QStringLiteral("PDF"));
    EXPECT_EQ(core::TfrmEnvioEmail::TipoAnexo(QStringLiteral("txt")), QStringLiteral("OUTRO"));

    // Removing asks first; "No" keeps it.
    dialogos.answer(core::MsgResult::No);
    frm.RemoverAnexoClick(0);
    EXPECT_EQ(frm.cdsAnexos().size(), 2);
    dialogos.answer(core::MsgResult::Yes);
    frm.RemoverAnexoClick(0);
    ASSERT_EQ(frm.cdsAnexos().size(), 1);
    // The list closes up after a removal, so index 0 is now the XML.
    EXPECT_EQ(frm.cdsAnexos()[0].nome_arquivo, QStringLiteral("nota.xml"));
    EXPECT_EQ(dialogos.texts(), (QStringList{QStringLiteral("Excluir anexo?"), QStringLiteral("Excluir anexo?")}));

    // No recipient: told, nothing sent, still open.
    dialogos.clear();
    frm.show();
    frm.btConfirmaClick();
    EXPECT_EQ(dialogos.texts(), QStringList{QStringLiteral("Informe o destinatário!")});
    EXPECT_TRUE(frm.isVisible());

    // All fields empty: closes without asking.
    dialogos.clear();
    // The XML is still attached here: an attachment alone does not make the dialog ask.
    frm.btCancelarClick();
    EXPECT_EQ(dialogos.count(), 0);
    EXPECT_FALSE(frm.isVisible());
    // Tag stays 0 when nothing was sent; the sending test below expects 1.
    EXPECT_EQ(frm.Tag(), 0);

    // With text, closing asks; Cancel keeps the dialog open, OK closes it.
    frm.show();
    frm.edAssunto->setText(QStringLiteral("Envio de cupom fiscal"));
    dialogos.answer(core::MsgResult::Cancel);
    frm.btCancelarClick();
    EXPECT_TRUE(frm.isVisible());
    dialogos.answer(core::MsgResult::Ok);
    frm.btCancelarClick();
    EXPECT_FALSE(frm.isVisible());
    EXPECT_EQ(dialogos.texts(), (QStringList{QStringLiteral("Deseja sair sem enviar?"),
                                             QStringLiteral("Deseja sair sem enviar?")}));

    // Without attachments enabled nothing can be removed.
    core::TfrmEnvioEmail fixo(nullptr, QString(), QString(), QString(), pdf, false);
    EXPECT_FALSE(fixo.btAdicionarAnexo->isEnabled());
    // The call does nothing although the index is valid, so a file chosen by the caller stays
    // attached.
    fixo.RemoverAnexoClick(0);
    EXPECT_EQ(fixo.cdsAnexos().size(), 1);
}

// Opens the dialog as the program does and sends with the account found in the globals, with no
// account passed by the caller.
TEST_F(Email, ComposeDialogSendsWithTheSessionAccount)
{
    auto srv = servidor(FakeSmtpServer::Mode::ImplicitTls);
    ASSERT_TRUE(srv);
    core::RecProj().MailHost = QStringLiteral("localhost");
    core::RecProj().MailPort = srv->port();
    core::RecProj().MailUsername = kUsuario;
    core::RecProj().MailPassword = kSenha;
    core::setCaBundleEmail(TestCertificates::instance().caCert);

    ScriptedDialogs dialogos;
    // The blanks around the recipient and the subject must be gone from the message that arrives.
    core::TfrmEnvioEmail frm(nullptr, QStringLiteral("  cliente@exemplo.com  "), QStringLiteral(" Envio de cupom fiscal "),
                             QStringLiteral("Segue anexo."), xml, false);
    // Plays the user while exec runs. The confirm handler sets the dialog's result before it
    // returns, and that value becomes the result of exec. The cast holds because frm is the only
    // dialog run this way here.
    dialogos.answerDialog([](QDialog *d) {
        auto *f = static_cast<core::TfrmEnvioEmail *>(d);
        f->btConfirmaClick();
        return f->result();
    });
    EXPECT_EQ(core::dialogs().exec(&frm), QDialog::Accepted);
    EXPECT_EQ(frm.Tag(), 1);
    ASSERT_TRUE(srv->waitForMessages(1));
    const FakeSmtpMessage m = srv->messages().at(0);
    EXPECT_EQ(m.rcptTo, QList<QByteArray>{"cliente@exemplo.com"});
    const Parte msg = analisa(m.data);
    EXPECT_EQ(msg.headers.value("subject"), "Envio de cupom fiscal");
    EXPECT_EQ(msg.headers.value("from"), "\"Sistema Vantora\" <loja@exemplo.com.br>");
    // The text and the one XML file.
    ASSERT_EQ(msg.partes.size(), 2);
    EXPECT_EQ(msg.partes[1].headers.value("content-disposition"), "attachment; filename=\"nota.xml\"");
    EXPECT_TRUE(dialogos.texts().contains(QStringLiteral("Mensagem enviada com sucesso!")));
}
