/*
 * Exercises the update path from the version query to the start of the updater, and beside it the
 * installation settings and the XML upload. Publicacao makes one key pair and the signed files,
 * ServicosFalsos serves them over loopback TLS, and its cfg() points the tested code at that
 * server. A test changes the fake's answers under its mutex, calls the code, then looks at the
 * files, the dialogs caught by ScriptedDialogs and the requests received. Application folder,
 * shutdown callback and settings are process-wide, so the tests that set them also put them back.
 */
#include "core/AppContext.h"
#include "core/Database.h"
#include "core/uAtualizacao.h"
#include "core/uDownload.h"
#include "core/uLogin.h"
#include "testsupport/FakeHttpServer.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/TestCertificates.h"
#include "testsupport/TestDatabase.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMutex>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace testsupport;

namespace {

// A missing file reads as empty, which lets iniciosDoAtualizador poll for a file that is not there
// yet.
QByteArray le(const QString &caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed open marks the test as failed but leaves only this function, and the caller goes on.
// The file is closed on return, so openssl and the tested code can read the whole content right
// afterwards.
void grava(const QString &caminho, const QByteArray &conteudo)
{
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(conteudo);
}

LoopbackTls tlsServidor()
{
    const auto &c = TestCertificates::instance();
    LoopbackTls t;
    t.certFile = c.serverCert;
    t.keyFile = c.serverKey;
    return t;
}

// The publisher's signing key and a signed updater, made with the openssl command.
struct Publicacao {
    QTemporaryDir dir;
    QByteArray chavePublica;
    // A stand-in updater: a script that records its start in its working folder (the application folder).
    QByteArray atualizador;
    QByteArray assinatura;
    QByteArray assinaturaDeOutroArquivo;
    // A signed file that is no program of this platform: it cannot be started.
    QByteArray semFormato;
    QByteArray assinaturaSemFormato;

    // The steps depend on each other: the private key comes first, then the public key and the
    // signatures made from it, and each file must be on disk before it is signed. The results are
    // read back at the end, so users of this struct need no paths.
    Publicacao()
    {
        const QString d = dir.path();
        runOpenSsl({"genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-out", "chave.pem"}, d);
        runOpenSsl({"pkey", "-in", "chave.pem", "-pubout", "-out", "publica.pem"}, d);
        // Run as a script, this writes its own path and exits. The final # turns the numbers that
        // follow into a comment, which only swell the file to about 229,000 bytes, enough to cut a
        // download half-way.
        atualizador = "#!/bin/sh\necho \"$0\" >> atualizador-iniciado.txt\nexit 0\n#";
        for (int i = 0; i < 40000; ++i)
            atualizador += QByteArray::number(i) + ' ';
        atualizador += '\n';
        // The search starts at 2 to skip the # of the first line and find the one before the
        // numbers. What follows it has no interpreter line, so the system cannot start it.
        semFormato = atualizador.mid(atualizador.indexOf('#', 2) + 1);
        grava(dir.filePath("AtualizaVantora.bin"), atualizador);
        // One extra byte is enough for a signature that is valid in itself but does not fit the
        // updater.
        grava(dir.filePath("outro.bin"), atualizador + "x");
        grava(dir.filePath("semformato.bin"), semFormato);
        runOpenSsl({"dgst", "-sha256", "-sign", "chave.pem", "-out", "a.sig", "AtualizaVantora.bin"}, d);
        runOpenSsl({"dgst", "-sha256", "-sign", "chave.pem", "-out", "b.sig", "outro.bin"}, d);
        runOpenSsl({"dgst", "-sha256", "-sign", "chave.pem", "-out", "c.sig", "semformato.bin"}, d);
        chavePublica = le(dir.filePath("publica.pem"));
        assinatura = le(dir.filePath("a.sig"));
        assinaturaDeOutroArquivo = le(dir.filePath("b.sig"));
        assinaturaSemFormato = le(dir.filePath("c.sig"));
    }
    // Built on first use and kept until the program ends, so the slow key generation runs once for
    // all tests.
    static Publicacao &instance()
    {
        static Publicacao p;
        return p;
    }
};

// The maker's services on loopback: version answer, updater and its signature, upload endpoint.
struct ServicosFalsos {
    // Guards the answer fields, which the tests change while the server may be reading them.
    QMutex mutex;
    QByteArray respostaVersao = R"({"data":[{"versao":"2.70.0.0","descriacao":"Novidades da versão"}]})";
    int statusVersao = 200;
    // -1 sends the updater whole; another value ends the answer after that many bytes.
    qint64 cortaAtualizador = -1;
    QByteArray atualizador = Publicacao::instance().atualizador;
    QByteArray assinatura = Publicacao::instance().assinatura;
    QByteArray respostaUpload = R"({"result":true})";
    int statusUpload = 200;

    // Must stay the last member: the handler reads the fields above through this, so they have to
    // be built before the server starts and outlive it.
    FakeHttpServer servidor{[this](const FakeHttpRequest &r) {
                                QMutexLocker lock(&mutex);
                                if (r.path() == "/ami/versao/1")
                                    return FakeHttpResponse::json(respostaVersao, statusVersao);
                                if (r.path() == "/atualizacoes/Vantora/27000.exe") {
                                    auto resp = FakeHttpResponse::text(200, atualizador, "application/octet-stream");
                                    resp.cutAfter = cortaAtualizador;
                                    return resp;
                                }
                                // An empty assinatura falls through to the 404 below, which stands
                                // for an updater published without a signature.
                                if (r.path() == "/atualizacoes/Vantora/27000.exe.sig" && !assinatura.isEmpty())
                                    return FakeHttpResponse::text(200, assinatura, "application/octet-stream");
                                if (r.path() == "/SendReplicationFile" && r.method == "POST")
                                    return FakeHttpResponse::json(respostaUpload, statusUpload);
                                return FakeHttpResponse::text(404, "not found");
                            },
                            tlsServidor()};

    // Returns a fresh copy with the server's current port, so a test can spoil single settings
    // without disturbing the next one.
    core::ServicosFabricante cfg() const
    {
        core::ServicosFabricante c;
        c.urlVersao = servidor.baseUrl() + "/";
        c.autorizacaoVersao = "123456";
        c.urlAtualizacoes = servidor.baseUrl();
        c.chavePublicaAtualizacao = Publicacao::instance().chavePublica;
        // The server's certificate comes from the test authority, so the client has to be given
        // that authority to accept the connection.
        c.caBundle = TestCertificates::instance().caCert;
        c.eHost = "127.0.0.1";
        c.ePort = QString::number(servidor.port());
        c.usuarioNuvem = "nuvem";
        c.senhaNuvem = "segredo";
        return c;
    }
};

} // namespace

TEST(Atualizacao, VersionsCompareAsNumbers)
{
    const struct {
        const char *a, *b;
        int sinal;
    } casos[] = {
        {"2.70", "2.69", 1},          {"2.69.0.0", "2.69.0.0", 0}, {"2.100", "2.99", 1},
        {"2.9", "2.10", -1},          {"2.70.0.0", "2.70", 0},     {"2.69.0.1", "2.69.0.0", 1},
        {"3.0.0.0", "2.999.9.9", 1},  {" 2.70.0.0 ", "2.70.0.0", 0},
    };
    for (const auto &c : casos) {
        // Only the sign of the result counts, so it is reduced to -1, 0 or 1. The swapped call
        // must give the opposite sign.
        const int r = core::ComparaVersoes(c.a, c.b);
        EXPECT_EQ((r > 0) - (r < 0), c.sinal) << c.a << " vs " << c.b;
        const int inv = core::ComparaVersoes(c.b, c.a);
        EXPECT_EQ((inv > 0) - (inv < 0), -c.sinal) << c.b << " vs " << c.a;
    }
    EXPECT_EQ(core::VersaoSemPontos("2.70.0.0"), "27000");
}

TEST(Atualizacao, NewerVersionIsOfferedNumerically)
{
    ServicosFalsos s;
    const auto cfg = s.cfg();
    const struct {
        QByteArray oferecida;
        QString local;
        bool oferece;
    } casos[] = {
        {"2.70.0.0", "2.69.0.0", true},
        {"2.70.0.0", "2.70.0.0", false},
        {"2.100.0.0", "2.99.0.0", true},
        {"2.69.0.0", "2.100.0.0", false},
    };
    for (const auto &c : casos) {
        {
            // The lock ends with this block. Held during the query below, it would keep the server
            // from answering.
            QMutexLocker lock(&s.mutex);
            // The first raw string ends inside the JSON, just after the opening quote of the
            // version, and the second one starts with the closing quote.
            s.respostaVersao = R"({"data":[{"versao":")" + c.oferecida + R"(","descriacao":"x"}]})";
        }
        const auto r = core::VersaoMaisNova(cfg, c.local);
        EXPECT_EQ(r.has_value(), c.oferece) << c.oferecida.constData() << " over " << c.local.toStdString();
        if (r) {
            EXPECT_EQ(r->versao, QString::fromLatin1(c.oferecida));
        }
    }
    const auto reqs = s.servidor.requests();
    ASSERT_FALSE(reqs.isEmpty());
    EXPECT_EQ(reqs[0].method, "GET");
    // The configured code goes into the header as it stands, without the Base64 coding that the
    // upload applies to user and password.
    EXPECT_EQ(reqs[0].header("Authorization"), "Basic 123456");
    EXPECT_EQ(reqs[0].header("Accept"), "application/json");
}

TEST(Atualizacao, BadAnswersOfferNothing)
{
    ServicosFalsos s;
    // The first answer carries a newer version in a well-formed body, so only its status can rule
    // it out. The others fail on the format, on an empty list and on a version part that is no
    // number.
    const QList<QPair<int, QByteArray>> respostas = {
        {500, R"({"data":[{"versao":"9.0.0.0"}]})"},
        {200, "<html>proxy</html>"},
        {200, R"({"data":[]})"},
        {200, R"({"data":[{"versao":"2.70.beta"}]})"},
    };
    for (const auto &r : respostas) {
        {
            QMutexLocker lock(&s.mutex);
            s.statusVersao = r.first;
            s.respostaVersao = r.second;
        }
        EXPECT_FALSE(core::VersaoMaisNova(s.cfg(), "2.69.0.0").has_value()) << r.second.constData();
    }
    // The version service is reached only over HTTPS.
    auto cfg = s.cfg();
    // Server and port stay the same, so only the scheme changes. The query must give both no
    // version and a reason in erro.
    cfg.urlVersao.replace("https://", "http://");
    QString erro;
    EXPECT_FALSE(core::ConsultaVersao(cfg, &erro).has_value());
    EXPECT_FALSE(erro.isEmpty());
}

TEST(Atualizacao, DownloadKeepsOnlyACompleteSignedUpdater)
{
    ServicosFalsos s;
    QTemporaryDir dir;
    const QString destino = dir.filePath("AtualizaVantora.exe");
    const struct {
        const char *caso;
        qint64 corta;
        QByteArray assinatura;
        bool ok;
    } casos[] = {
        {"stops half-way", Publicacao::instance().atualizador.size() / 2, Publicacao::instance().assinatura, false},
        {"signature of another file", -1, Publicacao::instance().assinaturaDeOutroArquivo, false},
        {"no signature published", -1, QByteArray(), false},
        {"complete and signed", -1, Publicacao::instance().assinatura, true},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        // An earlier file is put at the destination each time, so a failed download has to remove
        // it as well and not leave it looking like the new updater.
        grava(destino, "older updater");
        {
            QMutexLocker lock(&s.mutex);
            s.cortaAtualizador = c.corta;
            s.assinatura = c.assinatura;
        }
        const auto r = core::BaixaAtualizacao(s.cfg(), "2.70.0.0", destino);
        EXPECT_EQ(r.ok, c.ok) << r.erro.toStdString();
        if (c.ok) {
            EXPECT_EQ(le(destino), Publicacao::instance().atualizador);
        } else {
            EXPECT_FALSE(QFile::exists(destino));
            EXPECT_FALSE(r.erro.isEmpty());
        }
        // Hidden files are counted too, so a partial download under another name would show up.
        // After a failure the folder must be empty.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), c.ok ? 1 : 0);
    }
    // Without the publisher's key nothing can be trusted.
    auto cfg = s.cfg();
    // The server still offers a complete updater with a matching signature here; the empty key
    // alone makes the download fail.
    cfg.chavePublicaAtualizacao.clear();
    EXPECT_FALSE(core::BaixaAtualizacao(cfg, "2.70.0.0", destino).ok);
    EXPECT_FALSE(QFile::exists(destino));
}

// The lines the stand-in updater wrote in the folder; waits (generously) until the first one is whole.
QStringList iniciosDoAtualizador(const QString &pasta, bool espera)
{
    const QString registro = QDir(pasta).filePath("atualizador-iniciado.txt");
    // Without waiting the deadline has already expired, so the record is read just once. That
    // suits the checks that nothing was started.
    QDeadlineTimer prazo(espera ? 60000 : 0);
    // The updater runs as a process of its own. Waiting for the line feed, not just for the file,
    // avoids reading half a line.
    while (!le(registro).contains('\n') && !prazo.hasExpired())
        QThread::msleep(50);
    return QString::fromUtf8(le(registro)).split('\n', Qt::SkipEmptyParts);
}

// Runs the dialog three times in the same application folder: a good download, one that is cut,
// and a signed file that cannot start. Only the first may end the program.
TEST(Atualizacao, DownloadDialogStartsTheCheckedUpdaterAndEndsTheProgram)
{
    ServicosFalsos s;
    QTemporaryDir app;
    core::setAppDir(app.path());
    int encerramentos = 0;
    // Replaces the real shutdown, which would end the test program, with a counter.
    core::setEncerraParaAtualizar([&] { ++encerramentos; });
    ScriptedDialogs dialogos;
    {
        core::TFrmDownload frm(nullptr, s.cfg(), "2.70.0.0");
        frm.show();
        frm.btBaixarClick();
        ASSERT_EQ(dialogos.count(), 1) << dialogos.texts().join("|").toStdString();
        EXPECT_EQ(dialogos.shown()[0].title, "Download Concluído");
        EXPECT_EQ(dialogos.shown()[0].text, "O sistema conclui o Download e irá atualizar agora!\r\n\r\n"
                                            "Siga os passos do processo de atualização!");
        const QString arquivo = app.filePath("AtualizaVantora.exe");
        EXPECT_EQ(le(arquivo), Publicacao::instance().atualizador);
        // The signed content arrives without file permissions, so the right to execute has to be
        // set after the download.
        EXPECT_TRUE(QFileInfo(arquivo).isExecutable());
        // The script writes $0, the path it was started with. Comparing with a list of one entry
        // also rules out a second start.
        EXPECT_EQ(iniciosDoAtualizador(app.path(), true), QStringList{arquivo}); // started once, by its path
        EXPECT_EQ(encerramentos, 1);
        EXPECT_EQ(frm.result(), QDialog::Accepted);
        const qint64 tamanho = Publicacao::instance().atualizador.size();
        EXPECT_EQ(frm.pbProgresso->value(), tamanho);
        EXPECT_EQ(frm.pbProgresso->maximum(), tamanho);
        // The size is 228,947 bytes, and the integer division by 1024 gives 223, so the label
        // reads "223 de 223 Kb".
        const QString kb = QLocale(QLocale::Portuguese, QLocale::Brazil).toString(tamanho / 1024);
        EXPECT_EQ(frm.lbContador->text(), kb + " de " + kb + " Kb");
        EXPECT_EQ(frm.windowTitle(), "100 % de AtualizaVantora.exe");
    }
    // Removes the record of the first run, so that an empty one at the end proves the two later
    // runs started nothing.
    QFile::remove(app.filePath("atualizador-iniciado.txt"));

    // Cut half-way: the download error, nothing started, the program goes on.
    {
        QMutexLocker lock(&s.mutex);
        // The signature is still the right one, so the run fails because only 1000 bytes of the
        // updater arrive.
        s.cortaAtualizador = 1000;
    }
    dialogos.clear();
    {
        core::TFrmDownload frm(nullptr, s.cfg(), "2.70.0.0");
        frm.show();
        frm.btBaixarClick();
        ASSERT_EQ(dialogos.count(), 1);
        EXPECT_TRUE(dialogos.shown()[0].text.startsWith("Erro ao realizar o download.\r\n\r\n"));
        EXPECT_EQ(dialogos.shown()[0].icon, core::MsgIcon::Error);
        EXPECT_FALSE(QFile::exists(app.filePath("AtualizaVantora.exe")));
    }

    // Signed, but no program this platform can start: the reason is told, no "irá atualizar agora", the
    // program goes on.
    {
        QMutexLocker lock(&s.mutex);
        s.cortaAtualizador = -1;
        s.atualizador = Publicacao::instance().semFormato;
        // File and signature are changed together, so the authenticity check passes and the
        // failure comes from the start itself.
        s.assinatura = Publicacao::instance().assinaturaSemFormato;
    }
    dialogos.clear();
    {
        core::TFrmDownload frm(nullptr, s.cfg(), "2.70.0.0");
        frm.show();
        frm.btBaixarClick();
        ASSERT_EQ(dialogos.count(), 1);
        const QString texto = dialogos.shown()[0].text;
        EXPECT_TRUE(texto.startsWith("Não foi possível iniciar a atualização.\r\n\r\nNão foi possível iniciar o atualizador "))
            << texto.toStdString();
        EXPECT_TRUE(texto.contains("\r\n\r\nO arquivo baixado foi apagado.")) << texto.toStdString();
        EXPECT_FALSE(texto.contains("irá atualizar agora"));
        EXPECT_EQ(dialogos.shown()[0].icon, core::MsgIcon::Error);
        EXPECT_EQ(frm.result(), QDialog::Rejected);
        // Not left runnable in the program's folder.
        EXPECT_FALSE(QFile::exists(app.filePath("AtualizaVantora.exe")));
    }
    // Still 1 from the first run: neither failure asked the program to end.
    EXPECT_EQ(encerramentos, 1);
    EXPECT_TRUE(iniciosDoAtualizador(app.path(), false).isEmpty());
    // The callback refers to a local variable of this test, so it must not outlive it.
    core::setEncerraParaAtualizar({});
    core::setAppDir(QString());
}

// The file is checked again just before it runs: one changed after the download is deleted, never run, and the
// message says why.
TEST(Atualizacao, AnUpdaterChangedAfterTheDownloadIsDeletedAndNeverRun)
{
    QTemporaryDir app;
    core::setAppDir(app.path());
    const QString arquivo = app.filePath("AtualizaVantora.exe");
    // The added line changes the digest while the signature stays that of the original file.
    grava(arquivo, Publicacao::instance().atualizador + "echo alterado\n");
    const QString erro = core::IniciaAtualizador(arquivo, Publicacao::instance().assinatura, Publicacao::instance().chavePublica);
    EXPECT_TRUE(erro.startsWith("O arquivo baixado não passou na conferência de autenticidade")) << erro.toStdString();
    EXPECT_TRUE(erro.endsWith("\r\n\r\nO arquivo baixado foi apagado.")) << erro.toStdString();
    EXPECT_FALSE(QFile::exists(arquivo));
    // With the signature of another file: the same.
    grava(arquivo, Publicacao::instance().atualizador);
    EXPECT_TRUE(core::IniciaAtualizador(arquivo, Publicacao::instance().assinaturaDeOutroArquivo, Publicacao::instance().chavePublica)
                    .endsWith("O arquivo baixado foi apagado."));
    EXPECT_FALSE(QFile::exists(arquivo));
    // A file that does not exist gives an error text as well, not an exception.
    EXPECT_TRUE(core::IniciaAtualizador(app.filePath("nao-existe"), Publicacao::instance().assinatura,
                                        Publicacao::instance().chavePublica)
                    .startsWith("O arquivo "));
    EXPECT_TRUE(iniciosDoAtualizador(app.path(), false).isEmpty());
    core::setAppDir(QString());
}

TEST(Atualizacao, CheckAtStartUpOpensTheDownloadDialog)
{
    auto &db = testsupport::db();
    const testsupport::TransacaoDesfeita desfaz(db);
    // The higher version has the older date, so taking the newest row or comparing as text would
    // both give 2.99.0.0.
    db.execRaw("delete from log_versao;"
               "insert into log_versao (versao, data_lancamento) values ('2.99.0.0', '2020-01-01'), ('2.100.0.0', '2019-01-01')");
    EXPECT_EQ(core::VersaoBDLocal(db), "2.100.0.0");

    ServicosFalsos s;
    ScriptedDialogs dialogos;
    EXPECT_FALSE(core::UltimaVersao(s.cfg(), db).has_value()) << "2.70 is older than 2.100";
    EXPECT_EQ(dialogos.count(), 0);

    db.execRaw("delete from log_versao; insert into log_versao (versao, data_lancamento) values ('2.69.0.0', '2024-01-01')");
    QString memo;
    // The handler answers the dialog while it is open. The memo is copied here because the dialog
    // need not exist any more when UltimaVersao returns.
    dialogos.answerDialog([&](QDialog *d) {
        memo = static_cast<core::TFrmDownload *>(d)->meInformacoes->toPlainText();
        return int(QDialog::Rejected);
    });
    const auto r = core::UltimaVersao(s.cfg(), db);
    // The version is returned even though the dialog was rejected, so a value does not mean that
    // the update was accepted.
    ASSERT_TRUE(r.has_value());
    ASSERT_EQ(dialogos.count(), 1);
    EXPECT_EQ(dialogos.shown()[0].className, "core::TFrmDownload");
    EXPECT_EQ(memo, "Mantenha o seu sistema atualizado!\n\n\nVantora - Nova versão disponível: 2.70.0.0\n\n\nNovidades da versão");
}

// The ribbon's "UPDATE" opens the download dialog only for a newer version and says why otherwise.
TEST(Atualizacao, RibbonUpdateOpensTheDialogOrSaysWhy)
{
    auto &db = testsupport::db();
    const testsupport::TransacaoDesfeita desfaz(db);
    db.execRaw("delete from log_versao; insert into log_versao (versao, data_lancamento) values ('2.69.0.0', '2024-01-01')");
    ServicosFalsos s;
    ScriptedDialogs dialogos;

    // The caller owns the form. It is only created here, not shown, which is why no dialog has
    // been recorded.
    std::unique_ptr<core::TFrmDownload> frm(core::CriaTelaDownload(s.cfg(), db));
    ASSERT_TRUE(frm);
    EXPECT_EQ(dialogos.count(), 0);
    EXPECT_TRUE(frm->meInformacoes->toPlainText().contains("Vantora - Nova versão disponível: 2.70.0.0"));
    // Only the fixed beginning is compared, which is 25 characters long with its final blank.
    EXPECT_EQ(frm->windowTitle().left(25), "Atualização do Sistema - ");

    struct Caso {
        const char *nome;
        std::function<void(core::ServicosFabricante &)> ajusta;
        QString mensagem;
        core::MsgIcon icone;
    };
    const Caso casos[] = {
        {"already up to date",
         [&](core::ServicosFabricante &) {
             db.execRaw("insert into log_versao (versao, data_lancamento) values ('2.70.0.0', '2025-01-01')");
         },
         "O sistema já está na versão mais recente (2.70.0.0).", core::MsgIcon::Information},
        {"no service configured", [](core::ServicosFabricante &c) { c.urlVersao.clear(); },
         "O serviço de atualizações não está configurado nesta instalação.", core::MsgIcon::Warning},
        {"service not answering", [](core::ServicosFabricante &c) { c.urlVersao = "https://127.0.0.1:1/"; },
         "Não foi possível consultar a versão disponível.\r\n\r\n", core::MsgIcon::Error},
    };
    // Each case starts from an unspoilt configuration and an empty dialog record, so one message
    // per case can be asserted.
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        dialogos.clear();
        auto cfg = s.cfg();
        c.ajusta(cfg);
        // The reason is shown before Abort is thrown, so the caller has nothing left to report.
        EXPECT_THROW(core::CriaTelaDownload(cfg, db), core::Abort);
        ASSERT_EQ(dialogos.count(), 1);
        // Comparing the beginning is enough for the service that does not answer, where the cause
        // follows after the blank line.
        EXPECT_TRUE(dialogos.shown()[0].text.startsWith(c.mensagem)) << dialogos.shown()[0].text.toStdString();
        EXPECT_EQ(dialogos.shown()[0].icon, c.icone);
    }
}

// The installation's settings file: values, brand groups, the updaters' key file, and secrets written back
// protected for this machine.
TEST(Instalacao, SettingsFileIsReadAndItsSecretsKeptProtected)
{
    QTemporaryDir app;
    core::setAppDir(app.path());
    QDir(app.path()).mkpath("CONF");
    // Without the settings file the load returns false and does not throw.
    EXPECT_FALSE(core::CarregaInstalacao());

    // The key file has to be in place before the load, which reads its content into the settings.
    grava(app.filePath("CONF/atualizacao.pem"), Publicacao::instance().chavePublica);
    grava(app.filePath("CONF/INSTALACAO.INI"),
          "[Fabricante]\nServidor=https://fabricante.exemplo:8443\nAutorizacao=123456\nNome=Fabricante Exemplo\n"
          "Atualizacoes=https://arquivos.exemplo\nChavePublicaAtualizacao=CONF/atualizacao.pem\n"
          "ConsultaCnpj=https://cnpj.exemplo/gateway\nConsultaCnpjCA=/etc/ssl/cnpj-ca.pem\n"
          "[Dalvix]\nRevenda=Revenda Dalvix\nHost=smtp.dalvix.exemplo\nUsuario=loja\nSenha=s3nha\n"
          "[Nuvem]\nHost=nuvem.exemplo\nUsuario=nuvem\nSenha=a123456\n"
          "[AcessoRemoto]\nPrograma=/opt/suporte/suporte\nPrograma2=Suporte/segundo\n"
          "Internet=http://sonda.exemplo/, 10.0.0.1:80  sonda2.exemplo:443\n"
          "[Marca.BREVON]\nTexto1=Brevon Sistemas\nTexto2=Suporte 24h\nSite=brevon.exemplo\n");
    ASSERT_TRUE(core::CarregaInstalacao());
    // Run twice: after the first load from plain text, and after a second one from the file with
    // its secrets protected. Both must give the same values.
    auto confere = [] {
        const core::ConfiguracaoInstalacao &i = core::instalacao();
        EXPECT_EQ(i.servidorFabricante, "https://fabricante.exemplo:8443");
        EXPECT_EQ(i.codigoAutorizacao, "123456");
        EXPECT_EQ(i.nomeFabricante, "Fabricante Exemplo");
        EXPECT_EQ(i.urlAtualizacoes, "https://arquivos.exemplo");
        // The setting names a file, but what is kept is the key itself.
        EXPECT_EQ(i.chavePublicaAtualizacao, Publicacao::instance().chavePublica);
        EXPECT_EQ(i.nomeRevendaDalvix, "Revenda Dalvix");
        EXPECT_EQ(i.dalvixSenha, "s3nha");
        EXPECT_EQ(i.nuvemSenha, "a123456");
        EXPECT_EQ(i.programaAcessoRemoto, "/opt/suporte/suporte");
        EXPECT_EQ(i.programaAcessoRemoto2, QDir(core::appDir()).filePath("Suporte/segundo")); // relative: the app folder
        // Commas and blanks both separate the addresses, and a run of them leaves no empty entry.
        EXPECT_EQ(i.enderecosInternet,
                  (QStringList{"http://sonda.exemplo/", "10.0.0.1:80", "sonda2.exemplo:443"}));
        EXPECT_EQ(i.urlConsultaCnpj, "https://cnpj.exemplo/gateway");
        EXPECT_EQ(i.caConsultaCnpj, "/etc/ssl/cnpj-ca.pem");
        // Stops the lambda, not the whole test, when the brand is missing, since the next line
        // relies on it.
        ASSERT_TRUE(i.marcas.contains("BREVON"));
        EXPECT_EQ(i.marcas.value("BREVON").sInfoDevSistema2, "Suporte 24h");
        const core::ServicosFabricante cfg = core::ServicosDaInstalacao();
        EXPECT_EQ(cfg.urlVersao, i.servidorFabricante);
        EXPECT_EQ(cfg.urlAtualizacoes, i.urlAtualizacoes);
        EXPECT_EQ(cfg.chavePublicaAtualizacao, i.chavePublicaAtualizacao);
    };
    confere();
    // Loading also rewrote the file, so it is read again as raw bytes to look for the secrets.
    const QByteArray gravado = le(app.filePath("CONF/INSTALACAO.INI"));
    for (const char *segredo : {"123456", "s3nha", "a123456"})
        EXPECT_FALSE(gravado.contains(segredo)) << segredo;
    // One for the authorization code and one for each of the two passwords.
    EXPECT_EQ(gravado.count("enc:v1:"), 3);
    // Clears the loaded values, so the second load has to recover them from the protected file.
    core::instalacao() = core::ConfiguracaoInstalacao{};
    ASSERT_TRUE(core::CarregaInstalacao());
    confere();
    core::instalacao() = core::ConfiguracaoInstalacao{};
    core::setAppDir(QString());
}

TEST(Upload, SendsTheEventParametersAndTheFile)
{
    ServicosFalsos s;
    QTemporaryDir dir;
    const QString xml = dir.filePath("35261200000000000000650010000000011000000010-nfe.xml");
    // The accented letters take more than one byte each, so a change of encoding on the way would
    // show.
    const QByteArray conteudo = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc>ção</nfeProc>";
    grava(xml, conteudo);
    ScriptedDialogs dialogos;
    EXPECT_TRUE(core::UploadXml(s.cfg(), xml, "12345678000195", "35261200000000000000650010000000011000000010", "65",
                                "1", "11", "25.90", "12345678000195", "16/12/2026"));
    EXPECT_EQ(dialogos.texts(), QStringList{"Upload concluído..."});
    const auto reqs = s.servidor.requests();
    ASSERT_EQ(reqs.size(), 1);
    // User and password are joined by a colon and Base64 coded, as HTTP Basic authentication
    // requires.
    EXPECT_EQ(reqs[0].header("Authorization"), "Basic " + QByteArray("nuvem:segredo").toBase64());
    const QJsonObject corpo = QJsonDocument::fromJson(reqs[0].body).object();
    EXPECT_EQ(corpo.value("evento").toString(), "SendReplicationFile");
    const QJsonArray params = corpo.value("parametros").toArray();
    QStringList nomes;
    QMap<QString, QString> valores;
    // The names are also kept in a list, because the map sorts its keys and would lose the order
    // in which they were sent.
    for (const auto &p : params) {
        nomes << p.toObject().value("nome").toString();
        valores[nomes.last()] = p.toObject().value("valor").toString();
    }
    // The order is checked as well as the names, since the parameters go out as a list.
    EXPECT_EQ(nomes, (QStringList{"Arquivo", "Diretorio", "FileSend", "Data", "CNPJ", "CAMINHO", "Numero", "serie",
                                  "modelo", "chave"}));
    // The file travels as Base64 text inside the JSON and must decode to exactly the bytes on
    // disk.
    EXPECT_EQ(QByteArray::fromBase64(valores["FileSend"].toLatin1()), conteudo);
    EXPECT_EQ(valores["Arquivo"], xml);
    EXPECT_EQ(valores["chave"], "35261200000000000000650010000000011000000010");
    EXPECT_EQ(valores["Data"], "16/12/2026");
    EXPECT_EQ(valores["modelo"], "65");

    // Refused by the server: silent.
    dialogos.clear();
    {
        QMutexLocker lock(&s.mutex);
        s.respostaUpload = R"({"Result":false})";
    }
    // A refusal returns false, which separates it from the failures below, which throw.
    EXPECT_FALSE(core::UploadXml(s.cfg(), xml, "", "", "65", "1", "11", "", "", ""));
    EXPECT_EQ(dialogos.count(), 0);

    // Failures of the exchange go to the caller.
    {
        QMutexLocker lock(&s.mutex);
        s.statusUpload = 500;
    }
    EXPECT_ANY_THROW(core::UploadXml(s.cfg(), xml, "", "", "65", "1", "11", "", "", ""));
    auto cfg = s.cfg();
    // Starts with digits but is no number, so it must be refused and not read as port 80.
    cfg.ePort = "80a";
    EXPECT_THROW(core::UploadXml(cfg, xml, "", "", "65", "1", "11", "", "", ""), std::invalid_argument);
    // The exceptions carry the failure alone; no dialog is shown on top of them.
    EXPECT_EQ(dialogos.count(), 0);
}
