/*
 * Runs the backup for real, with pg_dump, 7z and pg_restore as child processes against a
 * PostgreSQL database, then checks the files left in the folders, the message boxes and the logs.
 * The Backup fixture gives each test its own temporary folders, a ready configuration and a
 * stopped clock, which makes the dated file names predictable. A test changes cfg, calls
 * ExecutaBackup or BackupAutomatico while a ScriptedDialogs records the boxes, and compares the
 * sorted folder listing. The database is shared by the tests that need its rows, and the closing
 * tests use no fixture.
 */
#include "testsupport/PastaFonte.h"
#include "core/AppContext.h"
#include "core/Database.h"
#include "core/uBackup.h"
#include "core/uFuncoesConfig.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using testsupport::ScriptedDialogs;

namespace {

// Prefers the fixed installation path and falls back to a search of PATH. The result is empty when
// neither has the tool.
QString pgDump()
{
    const QString direto = QStringLiteral("/usr/lib/postgresql/15/bin/pg_dump");
    return QFileInfo(direto).isExecutable() ? direto : QStandardPaths::findExecutable(QStringLiteral("pg_dump"));
}

// Takes the tool from pg_dump's own folder, so the pg_restore that reads a dump belongs to the
// same installation as the pg_dump that wrote it.
QString pgBin(const QString &nome)
{
    return QFileInfo(pgDump()).dir().filePath(nome);
}

// codigo stays -1 unless the program ended by itself, so comparing it with 0 also catches a
// program that did not start, crashed or ran out of time.
struct Saida {
    int codigo = -1;
    QString texto;
};

Saida roda(const QString &programa, const QStringList &args, const QString &pasta = {})
{
    QProcess p;
    // Error output joins the normal output, so the text printed by a failed assertion includes the
    // tool's complaint.
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (!pasta.isEmpty())
        p.setWorkingDirectory(pasta);
    p.start(programa, args);
    Saida s;
    // Waits up to 120 seconds. On a timeout the QProcess destructor kills the child, so no tool
    // outlives this call.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit)
        return s;
    s.codigo = p.exitCode();
    s.texto = QString::fromLocal8Bit(p.readAll());
    return s;
}

// Creates the missing parent folders and replaces an existing file. ASSERT_TRUE needs a void
// function and leaves only this one: when the file cannot be opened the failure is recorded, but
// the calling test goes on. The file is closed on return, so a script written here can be run
// right after.
void grava(const QString &caminho, const QByteArray &conteudo)
{
    QDir().mkpath(QFileInfo(caminho).absolutePath());
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(conteudo);
}

// The message boxes shown (the "please wait" notice left aside).
QList<testsupport::ShownDialog> mensagens(const ScriptedDialogs &d)
{
    QList<testsupport::ShownDialog> l;
    for (const auto &s : d.shown())
        if (s.kind == testsupport::ShownDialog::Message)
            l << s;
    return l;
}

// Sorted, because the tests compare whole lists. A folder that does not exist gives an empty list,
// the same as an empty folder.
QStringList arquivos(const QString &pasta)
{
    QStringList l = QDir(pasta).entryList(QDir::Files);
    l.sort();
    return l;
}

// A database with a table of known rows, made once for the program.
core::ConnectionParams bancoDeTeste()
{
    // The static is filled on the first call, and later calls get a copy of the same parameters.
    // The tests share the 50 rows, so a test that changes them would affect the others.
    static core::ConnectionParams params = [] {
        auto p = testsupport::TestDatabase::instance().createEmptyDatabase(QStringLiteral("backup"));
        core::Connection c;
        c.open(p);
        c.execRaw(QStringLiteral("create table produtos_backup (id integer primary key, nome text);"
                                 "insert into produtos_backup select g, 'produto ' || g from generate_series(1, 50) g;"));
        return p;
    }();
    return params;
}

// A new object is built for each test, so changes to cfg and to the two temporary folders do not
// reach the next one.
class Backup : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion here skips the test body, while TearDown still runs.
        ASSERT_TRUE(app.isValid() && pastas.isValid());
        core::setAppDir(app.path());
        // These two files stand in the application folder so that the archive can be checked for
        // its CONF and NFCE parts.
        grava(app.filePath(QStringLiteral("CONF/CONFIGURACAO.XML")), "<DATAPACKET/>");
        grava(app.filePath(QStringLiteral("NFCE/35261200000000000000650010000000011000000010-nfe.xml")), "<NFe/>");
        cfg.caminhoPgDump = pgDump();
        // This folder is left uncreated on purpose of the path alone: the backup has to make it,
        // whereas the mirror folder below exists beforehand.
        cfg.repositorio = pastas.filePath(QStringLiteral("bkp"));
        cfg.repositorio2 = pastas.filePath(QStringLiteral("espelho"));
        QDir().mkpath(cfg.repositorio2);
        // The clock stands at 14:30:12, and the names carry no seconds: 16/12/2026 gives
        // BKP_16_12_2026_14_30. Two backups in one test therefore share their names unless the
        // clock is moved between them.
        core::setRelogio([] { return QDateTime(QDate(2026, 12, 16), QTime(14, 30, 12)); });
    }
    void TearDown() override
    {
        // The clock and the application folder are set outside the fixture object and would
        // outlive it, so both are put back for the tests that follow.
        core::setRelogio({});
        core::setAppDir(QString());
    }
    QString repo(const QString &nome) const { return cfg.repositorio + QLatin1Char('/') + nome; }

    QTemporaryDir app, pastas;
    core::ConfiguracaoBackup cfg;
};

} // namespace

TEST_F(Backup, DumpIsArchivedWithConfAndNfceAndMirrored)
{
    ScriptedDialogs dialogos;
    // The last argument asks for message boxes. Calls that pass false expect none.
    const auto r = core::ExecutaBackup(cfg, bancoDeTeste(), true);
    ASSERT_TRUE(r.ok) << r.erro.toStdString();
    EXPECT_EQ(arquivos(cfg.repositorio),
              (QStringList{QStringLiteral("BKP_16_12_2026_14_30.zip"), QStringLiteral("Log_16_12_2026_14_30.txt")}));
    ASSERT_EQ(mensagens(dialogos).size(), 1);
    EXPECT_EQ(mensagens(dialogos)[0].text, QStringLiteral("Backup criado com sucesso no caminho:\r\n") + cfg.repositorio + "/");
    EXPECT_EQ(mensagens(dialogos)[0].icon, core::MsgIcon::Information);

    const QString zip = repo(QStringLiteral("BKP_16_12_2026_14_30.zip"));
    // The 7z test command checks the archive's integrity before it is extracted into a separate
    // folder.
    EXPECT_EQ(roda(QStringLiteral("7z"), {QStringLiteral("t"), zip}).codigo, 0);
    QTemporaryDir extraido;
    ASSERT_EQ(roda(QStringLiteral("7z"), {QStringLiteral("x"), QStringLiteral("-o") + extraido.path(), zip}).codigo, 0);
    EXPECT_TRUE(QFile::exists(extraido.filePath(QStringLiteral("CONF/CONFIGURACAO.XML"))));
    EXPECT_TRUE(QFile::exists(extraido.filePath(QStringLiteral("NFCE/35261200000000000000650010000000011000000010-nfe.xml"))));
    // Listing reads the dump's table of contents without needing a database. The TABLE DATA entry
    // shows that the rows were dumped too, not just the table definition.
    const Saida lista = roda(pgBin(QStringLiteral("pg_restore")),
                             {QStringLiteral("--list"), extraido.filePath(QStringLiteral("BKP_16_12_2026_14_30.backup"))});
    EXPECT_EQ(lista.codigo, 0) << lista.texto.toStdString();
    EXPECT_TRUE(lista.texto.contains(QStringLiteral("TABLE DATA public produtos_backup"))) << lista.texto.toStdString();

    // The mirror receives the log as well as the archive.
    EXPECT_EQ(arquivos(cfg.repositorio2), arquivos(cfg.repositorio));
}

TEST_F(Backup, WithoutArchiverTheDumpStaysAndAnEmptyMirrorSettingCopiesNothing)
{
    // An archiver that is not there does not fail the backup: the result is ok and the .backup
    // file stays in place of the zip. Compare the next test, where the archiver exists but fails.
    cfg.caminho7z = pastas.filePath(QStringLiteral("nao-existe/7za"));
    cfg.repositorio2.clear();
    ScriptedDialogs dialogos;
    const auto r = core::ExecutaBackup(cfg, bancoDeTeste(), false);
    ASSERT_TRUE(r.ok) << r.erro.toStdString();
    EXPECT_EQ(mensagens(dialogos).size(), 0);
    EXPECT_EQ(arquivos(cfg.repositorio), (QStringList{QStringLiteral("BKP_16_12_2026_14_30.backup"),
                                                      QStringLiteral("Log_16_12_2026_14_30.txt")}));
    EXPECT_EQ(roda(pgBin(QStringLiteral("pg_restore")), {QStringLiteral("--list"), r.dump}).codigo, 0);
    // SetUp created this folder, so it being empty shows that nothing was copied to it.
    EXPECT_TRUE(arquivos(pastas.filePath(QStringLiteral("espelho"))).isEmpty());
}

TEST_F(Backup, FailingArchiverKeepsTheDumpAndReportsFailure)
{
    const QString falso = pastas.filePath(QStringLiteral("7za-quebrado"));
    // Stands in for the archiver: it starts normally, writes to the error output and ends with
    // code 2, which has to count as a failure.
    grava(falso, "#!/bin/sh\necho 'fatal error' >&2\nexit 2\n");
    QFile::setPermissions(falso, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    cfg.caminho7z = falso;
    ScriptedDialogs dialogos;
    const auto r = core::ExecutaBackup(cfg, bancoDeTeste(), true);
    EXPECT_FALSE(r.ok);
    ASSERT_EQ(mensagens(dialogos).size(), 1);
    EXPECT_EQ(mensagens(dialogos)[0].text, QStringLiteral("Erro ao compactar o arquivo!"));
    EXPECT_EQ(mensagens(dialogos)[0].title, QStringLiteral("Backup"));
    EXPECT_EQ(mensagens(dialogos)[0].icon, core::MsgIcon::Error);
    // r.dump is still filled in after the failure and points to a dump that pg_restore can read.
    EXPECT_EQ(roda(pgBin(QStringLiteral("pg_restore")), {QStringLiteral("--list"), r.dump}).codigo, 0)
        << "the dump is kept";
    EXPECT_FALSE(QFile::exists(repo(QStringLiteral("BKP_16_12_2026_14_30.zip"))));
    EXPECT_TRUE(arquivos(cfg.repositorio2).isEmpty()) << "nothing is mirrored after a failure";

    // Without messages the failure goes to the application log.
    dialogos.clear();
    EXPECT_FALSE(core::ExecutaBackup(cfg, bancoDeTeste(), false).ok);
    EXPECT_EQ(dialogos.count(), 0);
    // This Log folder belongs to the application and is separate from the dated Log_ file that
    // each backup leaves in its own folder.
    const QStringList logs = QDir(app.filePath(QStringLiteral("Log"))).entryList(QDir::Files);
    ASSERT_EQ(logs.size(), 1);
    QFile log(app.filePath(QStringLiteral("Log/") + logs[0]));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("Erro ao compactar o arquivo!"));
}

TEST_F(Backup, MissingDumpToolIsTold)
{
    // The setting is filled in but its path does not exist, which gives a different message from
    // the empty setting tested next.
    cfg.caminhoPgDump = pastas.filePath(QStringLiteral("bin/pg_dump"));
    ScriptedDialogs dialogos;
    EXPECT_FALSE(core::ExecutaBackup(cfg, bancoDeTeste(), true).ok);
    ASSERT_EQ(mensagens(dialogos).size(), 1);
    EXPECT_EQ(mensagens(dialogos)[0].text, QStringLiteral("Não foi possível acessar o aplicativo pg_dump no caminho:\r\n")
                                            + cfg.caminhoPgDump + "!");
    EXPECT_EQ(mensagens(dialogos)[0].icon, core::MsgIcon::Warning);
}

// Without a backup folder or a dump tool set, the box names the setting to fill in; nothing else runs.
TEST_F(Backup, MissingSettingsNameWhereToSetThem)
{
    struct Caso {
        QString repositorio, pgDump, setting, caption;
    };
    // Each case empties one setting. The list copies cfg.repositorio before the loop changes it,
    // so the second case gets the real folder back after the first has cleared it.
    const QList<Caso> casos = {
        {QString(), pgDump(), QStringLiteral("EDREPOSITORIOBKP"), QStringLiteral("\"Diretório de backup\"")},
        {cfg.repositorio, QString(), QStringLiteral("EDCAMINHOPGDUMP"), QStringLiteral("\"Caminho pg_dump.exe\"")},
    };
    for (const Caso &caso : casos) {
        cfg.repositorio = caso.repositorio;
        cfg.caminhoPgDump = caso.pgDump;
        ScriptedDialogs dialogos;
        const auto r = core::ExecutaBackup(cfg, bancoDeTeste(), true);
        EXPECT_FALSE(r.ok);
        ASSERT_EQ(mensagens(dialogos).size(), 1);
        EXPECT_TRUE(mensagens(dialogos)[0].text.contains(caso.caption)) << mensagens(dialogos)[0].text.toStdString();
        EXPECT_TRUE(mensagens(dialogos)[0].text.contains(QStringLiteral("CONFIGURAÇÃO PRINCIPAL")));
        // The text shows the caption the user sees on the settings screen, and the details carry
        // the key under which the setting is stored.
        EXPECT_EQ(mensagens(dialogos)[0].details, caso.setting);
        EXPECT_EQ(mensagens(dialogos)[0].icon, core::MsgIcon::Warning);
        EXPECT_TRUE(r.erro.contains(caso.setting)); // and in the text log
    }
    // Both cases write to one log file, which must hold both keys.
    const QStringList logs = QDir(app.filePath(QStringLiteral("Log"))).entryList(QDir::Files);
    ASSERT_EQ(logs.size(), 1);
    QFile log(app.filePath(QStringLiteral("Log/") + logs[0]));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray texto = log.readAll();
    EXPECT_TRUE(texto.contains("EDREPOSITORIOBKP") && texto.contains("EDCAMINHOPGDUMP"));
}

// A server that checks passwords: pg_dump with a wrong one fails and the backup says so.
TEST_F(Backup, WrongPasswordIsReportedAsFailure)
{
    const QString script = testsupport::pastaFonte() + QStringLiteral("/scripts/pg-cluster.sh");
    ASSERT_TRUE(QFileInfo::exists(script)) << script.toStdString();
    QTemporaryDir cluster;
    // QTemporaryDir makes a folder private to its owner. Read and traverse rights for everyone let
    // a server under another account reach what is inside.
    QFile::setPermissions(cluster.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                              | QFileDevice::ReadOther | QFileDevice::ExeOther
                                              | QFileDevice::ReadGroup | QFileDevice::ExeGroup);
    const QString pw = cluster.filePath(QStringLiteral("pw"));
    grava(pw, "senha-certa\n");
    QFile::setPermissions(pw, QFileDevice::ReadOwner | QFileDevice::ReadOther | QFileDevice::ReadGroup);
    quint16 porta = 0;
    {
        // Port 0 lets the system pick a free port. The block closes the listener, so the number
        // can be used by the server started below.
        QTcpServer livre;
        ASSERT_TRUE(livre.listen(QHostAddress::LocalHost, 0));
        porta = livre.serverPort();
    }
    const QString dados = cluster.filePath(QStringLiteral("data"));
    const Saida init = roda(QStringLiteral("bash"), {script, QStringLiteral("init"), dados, QString::number(porta), pw});
    ASSERT_EQ(init.codigo, 0) << init.texto.toStdString();
    const Saida start = roda(QStringLiteral("bash"), {script, QStringLiteral("start"), dados, QString::number(porta)});
    // Stops the server when the test is left, including through a failed assertion. It is declared
    // before the start result is checked, so a partly started server is stopped too, and after
    // cluster, so the stop runs before the data folder is deleted.
    struct Para {
        QString script, dados;
        ~Para() { roda(QStringLiteral("bash"), {script, QStringLiteral("stop"), dados}); }
    } para{script, dados};
    ASSERT_EQ(start.codigo, 0) << start.texto.toStdString();

    core::ConnectionParams p;
    p.host = QStringLiteral("127.0.0.1");
    p.port = porta;
    p.user = QStringLiteral("postgres");
    p.database = QStringLiteral("postgres");
    p.password = QStringLiteral("senha-errada");
    ScriptedDialogs dialogos;
    const auto falha = core::ExecutaBackup(cfg, p, true);
    EXPECT_FALSE(falha.ok);
    ASSERT_EQ(mensagens(dialogos).size(), 1);
    EXPECT_EQ(mensagens(dialogos)[0].text, QStringLiteral("Erro ao executar o backup!"));
    EXPECT_EQ(mensagens(dialogos)[0].title, QStringLiteral("Backup"));
    // The tool's own error is shown under "Detalhes" (its verbose progress left out).
    EXPECT_TRUE(mensagens(dialogos)[0].details.contains(QStringLiteral("password authentication failed")))
        << mensagens(dialogos)[0].details.toStdString();
    EXPECT_FALSE(mensagens(dialogos)[0].details.contains(QStringLiteral("reading extensions")));
    // The failed run leaves its log and nothing else, so an incomplete dump cannot be taken for a
    // good one.
    EXPECT_EQ(arquivos(cfg.repositorio), QStringList{QStringLiteral("Log_16_12_2026_14_30.txt")})
        << "no dump or archive passes for a backup";
    QFile log(falha.log);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("password authentication failed"));

    // The right password, given only through the child's environment, works.
    p.password = QStringLiteral("senha-certa");
    dialogos.clear();
    // One minute later than the failed run, so this archive gets a name of its own ending in
    // 14_31.
    core::setRelogio([] { return QDateTime(QDate(2026, 12, 16), QTime(14, 31)); });
    const auto ok = core::ExecutaBackup(cfg, p, false);
    EXPECT_TRUE(ok.ok) << ok.erro.toStdString();
    EXPECT_TRUE(QFile::exists(repo(QStringLiteral("BKP_16_12_2026_14_31.zip"))));
}

TEST_F(Backup, AutomaticBackupRunsWhenTheNewestArchiveIsTwoDaysOld)
{
    cfg.automatico = true;
    cfg.repositorio2.clear();
    // The limit is counted from the start of today, not from the present time. On 16/12/2026 it
    // falls at 14/12 00:00, inclusive: an archive of 14/12 00:01 is still recent although over 62
    // hours old at 14:30, while one of 14/12 00:00 causes a backup.
    struct Caso {
        QString ultimo;   // newest archive's name part
        bool executa;
    };
    // Today is 16/12/2026.
    const Caso casos[] = {{QStringLiteral("15_12_2026_23_59"), false},
                          {QStringLiteral("14_12_2026_00_01"), false},
                          {QStringLiteral("13_12_2026_18_00"), true},
                          {QStringLiteral("14_12_2026_00_00"), true}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.ultimo.toStdString());
        // Starts each case from nothing. An archive made by the case before would carry today's
        // date and be the newest, and would also satisfy the check for the new file.
        QDir(cfg.repositorio).removeRecursively();
        // An older archive is present in each case, so a search that took the oldest or the first
        // one would run a backup in the first two cases. Both files are written just now and hold
        // no zip data, so their age has to come from the name.
        grava(repo(QStringLiteral("BKP_01_12_2026_10_00.zip")), "antigo");
        grava(repo(QStringLiteral("BKP_") + c.ultimo + ".zip"), "recente");
        ScriptedDialogs dialogos;
        core::BackupAutomatico(cfg, bancoDeTeste());
        EXPECT_EQ(QFile::exists(repo(QStringLiteral("BKP_16_12_2026_14_30.zip"))), c.executa);
        // An automatic backup that runs shows its success box, and one that is not due shows
        // nothing.
        EXPECT_EQ(mensagens(dialogos).size(), c.executa ? 1 : 0);
    }

    // Off: nothing, even without any archive.
    QDir(cfg.repositorio).removeRecursively();
    cfg.automatico = false;
    core::BackupAutomatico(cfg, bancoDeTeste());
    // The folder was removed just above, and with the setting off it is not even created again.
    EXPECT_FALSE(QFileInfo::exists(cfg.repositorio));
    // No backup folder yet: one runs.
    cfg.automatico = true;
    ScriptedDialogs dialogos;
    core::BackupAutomatico(cfg, bancoDeTeste());
    EXPECT_TRUE(QFile::exists(repo(QStringLiteral("BKP_16_12_2026_14_30.zip"))));
}

TEST_F(Backup, CleanUpKeepsTheThreeNewestListedArchivesBesidesTheNewOne)
{
    cfg.automatico = true;
    cfg.excluirAntigos = true;
    cfg.repositorio2.clear();
    QStringList zips, logs;
    // Makes twelve pairs, 01_11_2026_09_15 to 12_11_2026_09_15. The newest is over a month old on
    // the fixed clock, so a backup is due and the clean-up follows it.
    for (int dia = 1; dia <= 12; ++dia) {
        const QString parte = QStringLiteral("%1_11_2026_09_15").arg(dia, 2, 10, QLatin1Char('0'));
        zips << QStringLiteral("BKP_") + parte + ".zip";
        logs << QStringLiteral("Log_") + parte + ".txt";
        grava(repo(zips.last()), "z");
        grava(repo(logs.last()), "l");
    }
    // A name without a date must survive the clean-up.
    grava(repo(QStringLiteral("leia-me.txt")), "not a dated file");
    ScriptedDialogs dialogos;
    core::BackupAutomatico(cfg, bancoDeTeste());
    // Indexes 9 to 11 are days 10 to 12. Archives and logs are counted apart: three old ones of
    // each kind stay, besides the new pair and the undated file, nine files in all.
    QStringList esperado = {zips[9], zips[10], zips[11], logs[9], logs[10], logs[11],
                            QStringLiteral("BKP_16_12_2026_14_30.zip"), QStringLiteral("Log_16_12_2026_14_30.txt"),
                            QStringLiteral("leia-me.txt")};
    esperado.sort();
    EXPECT_EQ(arquivos(cfg.repositorio), esperado);
}

TEST(BackupNomes, DateReadFromTheFileName)
{
    // The day comes before the month: 01_02_2025 is 1 February.
    EXPECT_EQ(core::DataArquivoBackup(QStringLiteral("BKP_16_12_2026_14_30.zip")),
              QDateTime(QDate(2026, 12, 16), QTime(14, 30)));
    EXPECT_EQ(core::DataArquivoBackup(QStringLiteral("Log_01_02_2025_00_05.txt")),
              QDateTime(QDate(2025, 2, 1), QTime(0, 5)));
    EXPECT_FALSE(core::DataArquivoBackup(QStringLiteral("leia-me.txt")).isValid());
    // The shape is right but 31 February does not exist, so the date is invalid and does not roll
    // over into March.
    EXPECT_FALSE(core::DataArquivoBackup(QStringLiteral("BKP_31_02_2026_14_30.zip")).isValid());
}

TEST(ExecutePrograma, StartsWithArgumentsWithoutAShell)
{
    QTemporaryDir dir;
    const QString programa = dir.filePath(QStringLiteral("suporte.sh"));
    const QString saida = dir.filePath(QStringLiteral("args.txt"));
    // Writes one argument per line to a temporary file and then renames it, so the loop below
    // cannot find a half-written file.
    grava(programa, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.tmp\" && mv \"$0.tmp\" " + saida.toUtf8() + "\n");
    QFile::setPermissions(programa, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The second argument holds spaces and a semicolon, which a shell would split. It has to
    // arrive whole, as the single line checked below.
    ASSERT_TRUE(core::ExecutePrograma(programa, {QStringLiteral("--id"), QStringLiteral("a b; rm -rf x")}));
    // The result is polled for, since a successful start does not mean that the script has
    // finished: 600 waits of 50 ms.
    for (int i = 0; i < 600 && !QFile::exists(saida); ++i) // up to 30 s
        QThread::msleep(50);
    QFile f(saida);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "--id\na b; rm -rf x\n");
    EXPECT_FALSE(core::ExecutePrograma(dir.filePath(QStringLiteral("nao-existe"))));
}

TEST(BackupConfiguracao, ReadFromTheTerminalSettings)
{
    QTemporaryDir dir;
    const QString xml = dir.filePath(QStringLiteral("CONF/CONFIGURACAO.XML"));
    core::CriaArquivoConfig(xml);
    // A newly created settings file leaves the automatic backup off.
    EXPECT_FALSE(core::LeConfiguracaoBackup(xml).automatico);
    core::GravaBooelanConfig(QStringLiteral("CKBACKUPAUTOMATICO"), true, xml);
    core::GravaBooelanConfig(QStringLiteral("CKBACKUPAUTOMATICOEXCLUIRANTIGOS"), true, xml);
    // These are the keys that the box for missing settings names in its details.
    core::GravaStringConfig(QStringLiteral("EDCAMINHOPGDUMP"), QStringLiteral("/usr/bin/pg_dump"), xml);
    core::GravaStringConfig(QStringLiteral("EDREPOSITORIOBKP"), QStringLiteral("/srv/bkp"), xml);
    core::GravaStringConfig(QStringLiteral("EDREPOSITORIOBKP2"), QStringLiteral("/mnt/espelho"), xml);
    const auto c = core::LeConfiguracaoBackup(xml);
    EXPECT_TRUE(c.automatico);
    EXPECT_TRUE(c.excluirAntigos);
    EXPECT_EQ(c.caminhoPgDump, QStringLiteral("/usr/bin/pg_dump"));
    EXPECT_EQ(c.repositorio, QStringLiteral("/srv/bkp"));
    EXPECT_EQ(c.repositorio2, QStringLiteral("/mnt/espelho"));
}
