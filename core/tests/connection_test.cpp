/*
 * Checks how the program finds and opens its database: reading and writing CONF/SERVER.XML, asking
 * for the server in a dialog when the file is of no use, connecting, and running the upgrade.
 * AbreDATABASE() is driven through scripted dialogs, with the application folder moved to a
 * temporary one. Tests that need a real login share one private PostgreSQL cluster, started once
 * for their fixture. The application folder and the upgrade function are settings of the whole
 * program, and the base fixture resets both after each test.
 */
#include "testsupport/PastaFonte.h"
#include "core/AppContext.h"
#include "core/ConexaoBanco.h"
#include "core/DataPacket.h"
#include "core/Database.h"
#include "core/FmScriptsSql.h"
#include "core/uServidor.h"
#include "platform/SecretBox.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/SessoesBanco.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace core;
using testsupport::ScriptedDialogs;

namespace {

// The accented letters make the encoding matter: the cluster's password file, the connection file
// and the login have to agree on the same UTF-8 text.
const QString SenhaServidor = QStringLiteral("Pão-de-Ló#2024");
// PostgreSQL folds unquoted names to lower case, so this name has to be quoted when the database
// is created.
const QString BancoServidor = QStringLiteral("LOJA_TESTE");

// An unreadable file gives empty bytes. A check that some text is absent passes on them, so the
// callers also look for a text that must be there.
QByteArray lerArquivo(const QString &caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates the missing CONF folder first. The assertion leaves just this helper: the calling test
// is marked as failed but goes on.
void escreverArquivo(const QString &caminho, const QByteArray &dados)
{
    QDir().mkpath(QFileInfo(caminho).absolutePath());
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(dados);
}

// A connection file as an older version wrote it: the five fields, the password in the clear.
QByteArray servidorXMLEmClaro(const DadosServidor &d)
{
    DataPacket p({{"SERVER", TipoCampo::String, 256, 0},
                  {"USER", TipoCampo::String, 20, 0},
                  {"PASS", TipoCampo::String, 20, 0},
                  {"PORT", TipoCampo::Integer, 0, 0},
                  {"DATABASE", TipoCampo::String, 20, 0}});
    // appendNull() returns the index of the new row, which the setValue() calls need.
    const int r = p.appendNull();
    p.setValue(r, "SERVER", d.servidor);
    p.setValue(r, "USER", d.usuario);
    p.setValue(r, "PASS", d.senha);
    p.setValue(r, "PORT", d.porta);
    p.setValue(r, "DATABASE", d.banco);
    return p.gravar();
}

// The older layout: a valid packet whose one field is SERVER, so port, user, password and database
// are absent rather than empty.
QByteArray servidorXMLAntigo(const QString &servidor)
{
    DataPacket p({{"SERVER", TipoCampo::String, 256, 0}});
    p.setValue(p.appendNull(), "SERVER", servidor);
    return p.gravar();
}

// Looks the action up by its object name. The result is null when the name does not match, and
// callers use it unchecked, so the names have to follow the dialog's.
QAction *acao(QDialog *d, const char *nome)
{
    return d->findChild<QAction *>(QString::fromLatin1(nome));
}

QLineEdit *edit(QDialog *d, const char *nome)
{
    return d->findChild<QLineEdit *>(QString::fromLatin1(nome));
}

// Gives each test an empty application folder, two closed connections and recorded dialogs.
// Nothing here connects, so tests that end at the dialog can use it without a server.
class OpeningTheDatabase : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        setAppDir(dir.path());
        // Has to be the place where AbreDATABASE() looks under the application folder, since the
        // tests prepare and inspect the file through this path.
        caminho = dir.path() + QStringLiteral("/CONF/SERVER.XML");
    }
    void TearDown() override
    {
        setAppDir({});
        // Upgrade functions set by the tests capture their locals by reference and must not
        // outlive them.
        setAtualizadorBD({});
    }

    QTemporaryDir dir;
    QString caminho;
    ScriptedDialogs dialogos;
    // AbreDATABASE() opens both; conexaoDm is the one handed to the upgrade, when conexao is
    // already open.
    Connection conexao, conexaoDm;
};

// A PostgreSQL cluster of this test program: its own port, password authentication (scram) and a password
// of its own, so a wrong password is refused as on a real installation.
class PasswordProtectedServer : public OpeningTheDatabase {
protected:
    // Runs once for the fixture. A script failure is kept in erroCluster and reported by SetUp().
    static void SetUpTestSuite()
    {
        cluster = new QTemporaryDir(QStringLiteral("/tmp/vantora-conn-XXXXXX"));
        // QTemporaryDir gives access to its owner alone; this lets other accounts read and enter
        // the folder, but not write to it.
        QFile::setPermissions(cluster->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                   | QFileDevice::ReadOther | QFileDevice::ExeOther
                                                   | QFileDevice::ReadGroup | QFileDevice::ExeGroup);
        QTcpServer s;
        // Port 0 asks the system for a free one. The socket is closed before the cluster starts,
        // because PostgreSQL needs to bind the same port.
        s.listen(QHostAddress::LocalHost, 0);
        porta = s.serverPort();
        s.close();
        const QString pwfile = cluster->filePath("pw");
        {
            // The block closes the file, which puts the password on disk before the script reads
            // it.
            QFile f(pwfile);
            f.open(QIODevice::WriteOnly);
            f.write(SenhaServidor.toUtf8() + "\n");
        }
        QFile::setPermissions(pwfile, QFileDevice::ReadOwner | QFileDevice::ReadOther | QFileDevice::ReadGroup);
        const QString script = testsupport::pastaFonte() + QStringLiteral("/scripts/pg-cluster.sh");
        // Set before the script runs: a filled path is what makes TearDownTestSuite() try to stop
        // the cluster, even after a start that failed.
        dados = cluster->filePath("data");
        // init has to succeed before start; the first command that fails or takes over three
        // minutes ends the preparation with its error text.
        for (const QStringList &args : {QStringList{"init", dados, QString::number(porta), pwfile},
                                        QStringList{"start", dados, QString::number(porta)}}) {
            QProcess p;
            p.start(script, args);
            if (!p.waitForFinished(180000) || p.exitCode() != 0) {
                erroCluster = QStringLiteral("%1 %2: %3").arg(script, args.join(' '), QString::fromLocal8Bit(p.readAllStandardError()));
                return;
            }
        }
        Connection admin;
        ConnectionParams pa = servidor().params();
        // The database under test does not exist yet, so this login goes to "postgres", which a
        // new cluster has.
        pa.database = QStringLiteral("postgres");
        admin.open(pa);
        // template0 accepts an encoding different from that of the cluster's default template, so
        // UTF8 works whatever locale the cluster was made with.
        admin.execRaw(QStringLiteral("CREATE DATABASE \"%1\" TEMPLATE template0 ENCODING 'UTF8'").arg(BancoServidor));
    }
    static void TearDownTestSuite()
    {
        if (!dados.isEmpty()) {
            QProcess p;
            p.start(testsupport::pastaFonte() + QStringLiteral("/scripts/pg-cluster.sh"),
                    {QStringLiteral("stop"), dados});
            p.waitForFinished(60000);
        }
        // Deleting the QTemporaryDir removes the data folder, so the server has to be stopped
        // first.
        delete cluster;
        cluster = nullptr;
    }
    void SetUp() override
    {
        // The override hides the base version, which prepares the folder and the path, so it is
        // called explicitly.
        OpeningTheDatabase::SetUp();
        ASSERT_TRUE(erroCluster.isEmpty()) << erroCluster.toStdString();
    }

    // Static so that SetUpTestSuite() can use it too. It reads porta, so it gives a usable address
    // only after the port was chosen.
    static DadosServidor servidor()
    {
        DadosServidor d;
        d.servidor = QStringLiteral("127.0.0.1");
        d.porta = porta;
        d.usuario = QStringLiteral("postgres");
        d.senha = SenhaServidor;
        d.banco = BancoServidor;
        return d;
    }

    static inline QTemporaryDir *cluster = nullptr;
    static inline QString dados;
    static inline QString erroCluster;
    static inline int porta = 0;
};

} // namespace

TEST(ConnectionFile, CurrentLayoutIsWrittenWithThePasswordProtected)
{
    QTemporaryDir dir;
    // The CONF folder does not exist, so gravarServidorXML() has to create it.
    const QString caminho = dir.filePath("CONF/SERVER.XML");
    DadosServidor d;
    d.servidor = QStringLiteral("servidor.loja");
    d.porta = 6543;
    d.usuario = QStringLiteral("caixa");
    d.senha = QStringLiteral("segredo-123");
    d.banco = QStringLiteral("LOJA");
    gravarServidorXML(caminho, d);

    const QByteArray texto = lerArquivo(caminho);
    EXPECT_FALSE(texto.contains("segredo-123"));
    EXPECT_TRUE(texto.contains("PASS=\"enc:v1:"));
    EXPECT_TRUE(servidorXMLLayoutAtual(caminho));
    // Masked to the two read bits: neither the group nor other accounts may read the file, even
    // with its password protected.
    EXPECT_EQ(QFileInfo(caminho).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
    // Starts as true, so the false below proves that the reader set it.
    bool emClaro = true;
    const DadosServidor lido = lerServidorXML(caminho, &emClaro);
    EXPECT_FALSE(emClaro);
    EXPECT_EQ(lido.servidor, d.servidor);
    EXPECT_EQ(lido.porta, 6543);
    EXPECT_EQ(lido.usuario, d.usuario);
    EXPECT_EQ(lido.senha, d.senha);
    EXPECT_EQ(lido.banco, d.banco);

    // An older file: the password in the clear is read as it stands and reported.
    escreverArquivo(caminho, servidorXMLEmClaro(d));
    EXPECT_EQ(lerServidorXML(caminho, &emClaro).senha, d.senha);
    EXPECT_TRUE(emClaro);

    // The older layout holds SERVER only.
    escreverArquivo(caminho, servidorXMLAntigo(QStringLiteral("srv-antigo")));
    EXPECT_FALSE(servidorXMLLayoutAtual(caminho));
    EXPECT_EQ(lerServidorXMLLayoutAntigo(caminho), QStringLiteral("srv-antigo"));
    // A file without the five fields is refused with an exception, not filled with defaults, so
    // the caller has to check the layout first.
    EXPECT_THROW(lerServidorXML(caminho), PacketError);
}

TEST_F(OpeningTheDatabase, OldLayoutIsDeletedAndTheDialogShowsItsServer)
{
    escreverArquivo(caminho, servidorXMLAntigo(QStringLiteral("srv-antigo")));
    // Filled inside the handler, while the dialog is running; the comparisons are made after it
    // has gone.
    QMap<QString, QString> visto;
    // Registered before the opening, because AbreDATABASE() does not return until the dialog has
    // been answered.
    dialogos.answerDialog([&](QDialog *d) {
        for (const char *nome : {"edServidor", "edPorta", "edDatabase", "edUser"})
            visto[QString::fromLatin1(nome)] = edit(d, nome)->text();
        EXPECT_EQ(edit(d, "edPass")->echoMode(), QLineEdit::Password);
        acao(d, "acCancelar")->trigger();
        return d->result();
    });
    EXPECT_FALSE(AbreDATABASE(conexao, conexaoDm));
    ASSERT_EQ(dialogos.count(), 1); // the dialog and nothing else: a cancel is silent
    EXPECT_EQ(dialogos.shown()[0].className, QStringLiteral("core::TfrmServidor"));
    EXPECT_EQ(dialogos.shown()[0].title, QStringLiteral("Informe o Servidor"));
    EXPECT_EQ(visto["edServidor"], QStringLiteral("srv-antigo"));
    // The old file knows the server alone; port, database and user shown here are the dialog's
    // defaults.
    EXPECT_EQ(visto["edPorta"], QStringLiteral("5432"));
    EXPECT_EQ(visto["edDatabase"], QStringLiteral("VANTORADB"));
    EXPECT_EQ(visto["edUser"], QStringLiteral("postgres"));
    // The old file is gone although the user cancelled: deleting it does not wait for a confirmed
    // replacement.
    EXPECT_FALSE(QFile::exists(caminho));
    EXPECT_FALSE(conexao.isOpen());
}

TEST_F(OpeningTheDatabase, UnreadableCurrentFileLeadsBackToTheDialog)
{
    // The five words are there, but the password was protected on another machine.
    DadosServidor d;
    d.servidor = QStringLiteral("outra-maquina");
    // Protected under another key, the text has the right form but can't be turned back into a
    // password here.
    d.senha = platform::SecretBox("another machine").protect(QStringLiteral("x"));
    escreverArquivo(caminho, servidorXMLEmClaro(d));
    QString servidorMostrado;
    dialogos.answerDialog([&](QDialog *d) {
        servidorMostrado = edit(d, "edServidor")->text();
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(AbreDATABASE(conexao, conexaoDm));
    // An unusable password does not cost the user the rest: the server from the file is still
    // offered.
    EXPECT_EQ(servidorMostrado, QStringLiteral("outra-maquina"));
}

TEST_F(OpeningTheDatabase, PortThatIsNotAWholeNumberShowsTheErrorAndAbandons)
{
    dialogos.answerDialog([&](QDialog *d) {
        edit(d, "edPorta")->setText(QStringLiteral("54x2"));
        acao(d, "acConfirmar")->trigger();
        return d->result();
    });
    EXPECT_FALSE(AbreDATABASE(conexao, conexaoDm));
    // Two entries, the dialog and the error: a bad port does not bring the dialog back, unlike an
    // empty server.
    ASSERT_EQ(dialogos.count(), 2);
    EXPECT_EQ(dialogos.shown()[1].icon, MsgIcon::Error);
    EXPECT_EQ(dialogos.shown()[1].text, QStringLiteral("'54x2' is not a valid integer value"));
    EXPECT_FALSE(QFile::exists(caminho));
}

TEST_F(PasswordProtectedServer, CurrentFileConnectsWithItsValuesRunsTheUpgradeAndProtectsAClearPassword)
{
    escreverArquivo(caminho, servidorXMLEmClaro(servidor()));
    int upgrades = 0;
    // Also checks the order: the main connection is open by the time the upgrade runs, and the
    // upgrade works on the other one.
    setAtualizadorBD([&](Connection &c) {
        ++upgrades;
        EXPECT_EQ(&c, &conexaoDm);
        EXPECT_TRUE(conexao.isOpen());
        return TFmScriptsSql().AtualizarBD(c).ok;
    });
    ASSERT_TRUE(AbreDATABASE(conexao, conexaoDm)) << dialogos.texts().join('\n').toStdString();
    EXPECT_EQ(upgrades, 1);
    for (Connection *c : {&conexao, &conexaoDm}) {
        ASSERT_TRUE(c->isOpen());
        EXPECT_EQ(c->params().port, porta);
        EXPECT_EQ(c->params().database, BancoServidor);
        EXPECT_EQ(c->exec(QStringLiteral("select current_database()")).field(0, 0).asString(), BancoServidor);
        // The server's own answer about its port proves that the login reached the private cluster
        // and not another server on the machine.
        EXPECT_EQ(c->exec(QStringLiteral("select inet_server_port()")).field(0, 0).asInt(), porta);
    }
    // The schema version read through conexao must be that of the last script page, so the upgrade
    // made on conexaoDm is complete and visible to both.
    EXPECT_EQ(TFmScriptsSql::versaoAtual(conexao), TFmScriptsSql::paginas().last().versao);
    // Progress notices are allowed; a message waiting for an answer is not.
    for (const auto &s : dialogos.shown())
        EXPECT_EQ(s.kind, testsupport::ShownDialog::Notice) << s.text.toStdString();
    EXPECT_TRUE(dialogos.texts().contains(QStringLiteral("Conectando ao Banco de dados")));

    // The clear password of the older file is gone; the rewritten file still connects.
    const QByteArray texto = lerArquivo(caminho);
    EXPECT_FALSE(texto.contains(SenhaServidor.toUtf8()));
    EXPECT_TRUE(texto.contains("enc:v1:"));
    // Closed so that the second opening has to connect again with what the rewritten file holds.
    conexao.close();
    conexaoDm.close();
    ASSERT_TRUE(AbreDATABASE(conexao, conexaoDm));
    EXPECT_EQ(upgrades, 2); // the upgrade runs at every connection
    // The bytes must be the same: a password that is already protected is no reason to change the
    // file.
    EXPECT_EQ(lerArquivo(caminho), texto);
}

TEST_F(PasswordProtectedServer, UpgradeFailureEndsTheOpening)
{
    gravarServidorXML(caminho, servidor());
    // The login itself succeeds here, so the false result can come only from the upgrade's answer.
    setAtualizadorBD([](Connection &) { return false; });
    EXPECT_FALSE(AbreDATABASE(conexao, conexaoDm));
}

TEST_F(PasswordProtectedServer, WrongPasswordEndsInTheConnectionMessage)
{
    DadosServidor d = servidor();
    d.senha = QStringLiteral("errada");
    gravarServidorXML(caminho, d);
    bool upgrade = false;
    // The assignment records the call and is also the value returned, so an upgrade run by mistake
    // would report success and be noticed below.
    setAtualizadorBD([&](Connection &) { return upgrade = true; });
    EXPECT_FALSE(AbreDATABASE(conexao, conexaoDm));
    EXPECT_FALSE(upgrade);
    EXPECT_FALSE(conexao.isOpen());
    EXPECT_FALSE(conexaoDm.isOpen());
    // The last entry is taken because a connecting notice may come before it.
    const auto &ultimo = dialogos.shown().last();
    EXPECT_EQ(ultimo.kind, testsupport::ShownDialog::Message);
    EXPECT_EQ(ultimo.title, QStringLiteral("ATENÇÃO"));
    EXPECT_EQ(ultimo.icon, MsgIcon::Warning);
    EXPECT_EQ(ultimo.text, QStringLiteral("Houve um problema ao conectar-se ao banco de dados. Verifique:\r\n\r\n"
                                          " - Há conexão de rede e as configurações estão corretas\r\n"
                                          " - O servidor 127.0.0.1 está ligado e conectado à rede\r\n"
                                          " - O serviço de banco de dados (Postgres) está funcionando no servidor"));
}

TEST_F(PasswordProtectedServer, EmptyServerKeepsTheDialogOpenUntilOneIsGiven)
{
    const DadosServidor s = servidor();
    bool ficouAberto = false;
    dialogos.answerDialog([&](QDialog *d) {
        // Blanks alone must count as no server.
        edit(d, "edServidor")->setText(QStringLiteral("   "));
        acao(d, "acConfirmar")->trigger();
        // Read right after the refused confirmation, while the handler still has the dialog:
        // trigger() returned without closing it. The same dialog then accepts the second
        // confirmation.
        ficouAberto = d->isVisible() && d->result() != QDialog::Accepted;
        EXPECT_EQ(d->focusWidget(), edit(d, "edServidor"));
        edit(d, "edServidor")->setText(s.servidor);
        edit(d, "edPorta")->setText(QString::number(s.porta));
        edit(d, "edDatabase")->setText(s.banco);
        edit(d, "edUser")->setText(s.usuario);
        edit(d, "edPass")->setText(s.senha);
        acao(d, "acConfirmar")->trigger();
        return d->result();
    });
    setAtualizadorBD([](Connection &) { return true; });
    ASSERT_TRUE(AbreDATABASE(conexao, conexaoDm)) << dialogos.texts().join('\n').toStdString();
    EXPECT_TRUE(ficouAberto);
    ASSERT_GE(dialogos.count(), 2);
    // Entry 0 is the dialog itself, so the refusal shown from inside it is entry 1.
    EXPECT_EQ(dialogos.shown()[1].text, QStringLiteral("É necessário informar um Servidor."));
    EXPECT_EQ(dialogos.shown()[1].title, QStringLiteral("Atenção"));
    EXPECT_EQ(dialogos.shown()[1].icon, MsgIcon::Information);
    EXPECT_EQ(conexao.params().port, s.porta);

    // The dialog's values were written, the password protected.
    EXPECT_FALSE(lerArquivo(caminho).contains(s.senha.toUtf8()));
    const DadosServidor gravado = lerServidorXML(caminho);
    EXPECT_EQ(gravado.servidor, s.servidor);
    EXPECT_EQ(gravado.porta, s.porta);
    EXPECT_EQ(gravado.banco, s.banco);
    EXPECT_EQ(gravado.senha, s.senha);
}

// A connection lost after the opening is reopened with the values SERVER.XML has then.
TEST_F(PasswordProtectedServer, LostConnectionsReopenWithTheFilesCurrentValues)
{
    gravarServidorXML(caminho, servidor());
    setAtualizadorBD([](Connection &) { return true; });
    ASSERT_TRUE(AbreDATABASE(conexao, conexaoDm)) << dialogos.texts().join('\n').toStdString();
    DadosServidor outro = servidor();
    // Both connections were opened on the other database, so an answer of "postgres" below can
    // come only from reading the file again.
    outro.banco = QStringLiteral("postgres");
    gravarServidorXML(caminho, outro);

    // A separate session, because the ones to be ended can't be the one giving the order.
    Connection admin;
    ConnectionParams pa = servidor().params();
    pa.database = QStringLiteral("postgres");
    admin.open(pa);
    for (Connection *c : {&conexao, &conexaoDm})
        testsupport::encerraSessao(admin, testsupport::pidDe(*c));
    // Nothing was under way on them: the next statement of each reopens it, with the file's values.
    for (Connection *c : {&conexao, &conexaoDm})
        EXPECT_EQ(c->exec(QStringLiteral("select current_database()")).field(0, 0).asString(), QStringLiteral("postgres"));
    // Lost under a transaction, it is told, and then reopened with them too.
    conexao.begin();
    // The process number is asked again: conexao was reopened above and runs in a new server
    // session.
    testsupport::encerraSessao(admin, testsupport::pidDe(conexao));
    try {
        conexao.exec(QStringLiteral("select 1"));
        // Reached only if the statement ran. Reopening silently inside a transaction would hide
        // that its earlier work was lost.
        ADD_FAILURE() << "the terminated session answered";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.isConnectionLost()) << e.message().toStdString();
    }
    // The error ended the old transaction with its session, so this statement is free to
    // reconnect.
    EXPECT_EQ(conexao.exec(QStringLiteral("select current_database()")).field(0, 0).asString(), QStringLiteral("postgres"));
}
