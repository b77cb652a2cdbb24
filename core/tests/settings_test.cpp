/*
 * Checks how a terminal's settings are kept in an XML data packet, and how start-up opens,
 * restores or creates that file. Two layers work on the same file: free functions that take the
 * path with each call, and the ConfiguracaoXML object used by the forms. They differ in key case,
 * in what deletes a key and in whether a missing file is created, so a value written by one is not
 * always visible to the other. The start-up tests add the copy kept in the database under the
 * terminal's name.
 */
#include "core/ConfiguracaoXML.h"
#include "core/DataPacket.h"
#include "core/AppContext.h"
#include "core/Database.h"
#include "core/uFuncoes.h"
#include "core/uFuncoesConfig.h"
#include "platform/SecretBox.h"
#include "testsupport/TestDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace core;
using testsupport::db;

namespace {

// Gives each test its own application folder, with cfg opened on the settings file in it and path
// holding that file's name for the free functions.
class SettingsStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Must come before AbreXMLCFG, which derives the file name from the application folder.
        setAppDir(dir.path());
        cfg.AbreXMLCFG();
        path = cfg.fileName();
    }
    // The application folder outlives the fixture, so it is reset before the temporary one
    // disappears.
    void TearDown() override { setAppDir({}); }

    // Reads the raw bytes from disk at each call, so the tests see what was really stored and not
    // what a reader makes of it. A file that cannot be opened gives an empty array.
    QByteArray conteudo() const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    ConfiguracaoXML cfg;
    QString path;
};

} // namespace

TEST_F(SettingsStore, FileIsTheTerminalSettingsFileInConf)
{
    EXPECT_EQ(path, dir.path() + QStringLiteral("/CONF/CONFIGURACAO.XML"));
    EXPECT_EQ(CaminhoConfiguracaoTerminal(), path);
    // The constructor's argument replaces the base name of the file; the folder CONF and the
    // extension stay.
    ConfiguracaoXML impressora(QStringLiteral("IMP_CAIXA"));
    impressora.AbreXMLCFG();
    EXPECT_EQ(impressora.fileName(), dir.path() + QStringLiteral("/CONF/IMP_CAIXA.XML"));
}

TEST_F(SettingsStore, MissingFileGivesDefaultsAndOnlyTheFormLayerCreatesIt)
{
    EXPECT_EQ(LerStringConfig("A", path, "def"), QStringLiteral("def"));
    EXPECT_EQ(LerIntegerConfig("A", path, 7), 7);
    EXPECT_EQ(LerFloatConfig("A", path, 1.5), 1.5);
    EXPECT_TRUE(LerBooleanConfig("A", path, true));
    EXPECT_EQ(cfg.LerString("A", "def"), QStringLiteral("def"));
    EXPECT_EQ(cfg.LerInteger("A", 7), 7);
    EXPECT_TRUE(cfg.LerBoolean("A", true));

    // The free writers need the file; their failure leaves no file behind.
    try {
        // Written as try and catch, unlike the two checks below, because the message is compared
        // too.
        GravaStringConfig("A", "x", path);
        ADD_FAILURE() << "no error";
    } catch (const PacketError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("No fields defined"));
    }
    EXPECT_THROW(GravaIntegerConfig("A", 1, path), PacketError);
    EXPECT_THROW(GravaBooelanConfig("A", true, path), PacketError);
    EXPECT_FALSE(QFile::exists(path));

    // The form writer creates the missing file. The free reader then finds the key although it is
    // asked for "a", since it looks up the upper-cased name.
    cfg.GravaString("A", "x");
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(LerStringConfig("a", path, "def"), QStringLiteral("x"));
}

TEST_F(SettingsStore, KeyCaseBlankAndZeroFollowEachLayersRules)
{
    // The free writers used by the cases throw when the file is missing, so it is created first.
    CriaArquivoConfig(path);
    // The cases run in order on one file, write before check, and nothing is cleaned between them.
    // Each uses keys of its own; a new case that reuses a key would see what an earlier one left.
    struct Case {
        const char *what;
        std::function<void()> write;
        std::function<void()> check;
    };
    const QList<Case> cases{
        {"free writer upper-cases, free reader finds lower case, form reader does not",
         [&] { GravaBooelanConfig("ckutilizasat", true, path); },
         [&] {
             // The row is stored as CKUTILIZASAT. The form reader compares the key exactly as
             // given, so it finds that spelling alone.
             EXPECT_TRUE(LerBooleanConfig("ckutilizasat", path, false));
             EXPECT_FALSE(cfg.LerBoolean("ckutilizasat", false));
             EXPECT_TRUE(cfg.LerBoolean("CKUTILIZASAT", false));
         }},
        {"form writer keeps the case, so the free functions cannot find mixed-case keys",
         [&] { cfg.GravaBoolean("CKMonitorImpressao", true); },
         [&] {
             // The free reader looks for CKMONITORIMPRESSAO, and no row has that exact name.
             EXPECT_TRUE(cfg.LerBoolean("CKMonitorImpressao", false));
             EXPECT_FALSE(LerBooleanConfig("CKMonitorImpressao", path, false));
         }},
        {"blank text deletes through the free writer",
         [&] {
             // The first write gives the second a row to delete; without it the default would come
             // back even if blanks deleted nothing.
             GravaStringConfig("CAMIMPCAIXA", "Caixa", path);
             GravaStringConfig("camimpcaixa", "   ", path);
         },
         [&] { EXPECT_EQ(LerStringConfig("CAMIMPCAIXA", path, "def"), QStringLiteral("def")); }},
        {"blank but not empty text is kept by the form writer; empty deletes",
         [&] {
             cfg.GravaString("TEF_REQ", "  ");
             cfg.GravaString("TEF_REP", "x");
             cfg.GravaString("TEF_REP", "");
         },
         [&] {
             // Only truly empty text deletes here, so the two blanks come back unchanged.
             EXPECT_EQ(cfg.LerString("TEF_REQ", "def"), QStringLiteral("  "));
             EXPECT_EQ(cfg.LerString("TEF_REP", "def"), QStringLiteral("def"));
         }},
        {"integer 0 is kept by the free writer",
         [&] { GravaIntegerConfig("CBXGP", 0, path); },
         [&] { EXPECT_EQ(LerIntegerConfig("CBXGP", path, 7), 0); }},
        {"integer and float 0 delete through the form writer",
         [&] {
             // 48 and 2.5 are written first so that the zeros have a row to remove. The readers
             // then return their defaults, 7 and 9.5, not 0.
             cfg.GravaInteger("COLUNAS", 48);
             cfg.GravaInteger("COLUNAS", 0);
             cfg.GravaFloat("TAXA", 2.5);
             cfg.GravaFloat("TAXA", 0);
         },
         [&] {
             EXPECT_EQ(cfg.LerInteger("COLUNAS", 7), 7);
             EXPECT_EQ(LerFloatConfig("TAXA", path, 9.5), 9.5);
         }},
        {"false is kept by both writers",
         [&] {
             GravaBooelanConfig("CKA", false, path);
             cfg.GravaBoolean("CKB", false);
         },
         [&] {
             EXPECT_FALSE(LerBooleanConfig("CKA", path, true));
             EXPECT_FALSE(cfg.LerBoolean("CKB", true));
         }},
        {"a value lives in its own column: other columns of the row read as null",
         [&] { GravaStringConfig("EDITMONITORPC", "PC1", path); },
         [&] {
             // The default serves for a missing row only. This row exists with just its text
             // filled, so the null columns read as false and 0 and the defaults true and 5 are
             // ignored.
             EXPECT_FALSE(LerBooleanConfig("EDITMONITORPC", path, true));
             EXPECT_EQ(LerIntegerConfig("EDITMONITORPC", path, 5), 0);
             EXPECT_EQ(cfg.LerInteger("EDITMONITORPC", 5), 0);
         }},
        {"numbers: floats kept exactly, integers rounded from NUMERO",
         [&] {
             GravaIntegerConfig("LINHASPULAR", -5, path);
             cfg.GravaFloat("FATOR", 2.75);
         },
         [&] {
             // Integers and floats share the column NUMERO, so the integer reader can read a key
             // written as float: 2.75 comes back as 3.
             EXPECT_EQ(LerIntegerConfig("LINHASPULAR", path, 0), -5);
             EXPECT_EQ(LerFloatConfig("FATOR", path, 0), 2.75);
             EXPECT_EQ(LerIntegerConfig("FATOR", path, 0), 3);
         }},
        {"rewriting a key changes its row, never adds a second one",
         [&] {
             GravaStringConfig("PORTA", "/dev/ttyS0", path);
             GravaStringConfig("porta", "/dev/ttyUSB0", path);
         },
         [&] {
             // The reader alone would not reveal a duplicate, so the rows named PORTA are counted
             // in the packet itself.
             EXPECT_EQ(LerStringConfig("PORTA", path, ""), QStringLiteral("/dev/ttyUSB0"));
             int n = 0;
             const DataPacket p = DataPacket::carregar(path);
             for (int r = 0; r < p.recordCount(); ++r)
                 n += p.value(r, "NOME").toString() == QLatin1String("PORTA");
             EXPECT_EQ(n, 1);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        c.write();
        c.check();
    }
    // What was written is a plain packet with the five columns.
    const DataPacket p = DataPacket::carregar(path);
    ASSERT_EQ(p.campos().size(), 5);
    EXPECT_EQ(p.dados().fieldNames, QStringList({"NOME", "NUMERO", "TEXTO", "LOGICO", "DATA"}));
    // No row carries a change mark, even after the rewrites and deletions above.
    EXPECT_FALSE(conteudo().contains("RowState"));
}

TEST_F(SettingsStore, SecretKeysAreStoredProtectedAndClearOnesRewritten)
{
    CriaArquivoConfig(path);
    GravaStringConfigSegredo("edsatcodativacao", "12345678", path);
    // Looks at the raw file, because the secret reader returns clear text whether or not the value
    // was stored protected.
    EXPECT_FALSE(conteudo().contains("12345678"));
    EXPECT_EQ(LerStringConfigSegredo("EDSATCODATIVACAO", path, "d"), QStringLiteral("12345678"));

    GravaStringConfig("EDASSSWH", "assinatura-em-claro", path); // as an older version kept it
    // This read has a side effect: it returns the clear value and rewrites it protected in the
    // file. The two checks below depend on it having run first.
    EXPECT_EQ(LerStringConfigSegredo("EDASSSWH", path, "d"), QStringLiteral("assinatura-em-claro"));
    EXPECT_FALSE(conteudo().contains("assinatura-em-claro"));
    EXPECT_TRUE(platform::SecretBox::isProtected(LerStringConfig("EDASSSWH", path, "")));

    // A value protected with a different SecretBox key cannot be opened here, and the reader falls
    // back to the default instead of raising an error or returning the protected text.
    GravaStringConfig("EDCLIENT_SECRET", platform::SecretBox("another machine").protect("x"), path);
    EXPECT_EQ(LerStringConfigSegredo("EDCLIENT_SECRET", path, "d"), QStringLiteral("d"));
    // Blank text removes a secret just as it removes an ordinary key in the free writer.
    GravaStringConfigSegredo("EDSATCODATIVACAO", " ", path);
    EXPECT_EQ(LerStringConfigSegredo("EDSATCODATIVACAO", path, "d"), QStringLiteral("d"));
}

TEST_F(SettingsStore, DamagedFileIsAnErrorForReaders)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The packet breaks off inside its metadata. Unlike a missing file, which gives defaults, a
    // damaged one must throw in both layers, or lost settings would pass for unset ones.
    f.write("<DATAPACKET Version=\"2.0\"><METADATA>");
    f.close();
    EXPECT_THROW(LerStringConfig("A", path, "d"), PacketError);
    EXPECT_THROW(cfg.LerString("A", "d"), PacketError);
}

// Start-up: open, restore from the database copy, or create.
class SettingsStartup : public SettingsStore {
protected:
    // The base fixture runs first, since it sets the folder and path. The version is fixed because
    // the first start writes it to the file, and the table is emptied so that no earlier copy can
    // be restored.
    void SetUp() override
    {
        SettingsStore::SetUp();
        versaoAnterior = QCoreApplication::applicationVersion();
        QCoreApplication::setApplicationVersion(QStringLiteral("2.69"));
        db().exec(QStringLiteral("delete from configuracoes"));
    }
    void TearDown() override
    {
        // The application version is global to the process, so the saved one is put back for the
        // tests that follow.
        QCoreApplication::setApplicationVersion(versaoAnterior);
        SettingsStore::TearDown();
    }
    QString versaoAnterior;
};

TEST_F(SettingsStartup, FirstStartCreatesTheFileHoldingOnlyVersao)
{
    // rmdir removes an empty folder only, hence the check after it. The start then has to create
    // the folder as well as the file.
    QDir(dir.path()).rmdir(QStringLiteral("CONF"));
    ASSERT_FALSE(QFileInfo::exists(dir.path() + "/CONF"));
    ConfiguracaoXML menu;
    AbreXMLCFGTerminal(menu, db());
    EXPECT_EQ(menu.fileName(), path);
    const DataPacket p = DataPacket::carregar(path);
    ASSERT_EQ(p.recordCount(), 1);
    EXPECT_EQ(p.value(0, "NOME").toString(), QStringLiteral("VERSAO"));
    // The version is filled up to four parts, so 2.69 becomes 2.69.0.0.
    EXPECT_EQ(p.value(0, "TEXTO").toString(), QStringLiteral("2.69.0.0"));
    EXPECT_FALSE(p.value(0, "NUMERO").isValid());
    EXPECT_FALSE(p.value(0, "LOGICO").isValid());

    // A later start keeps the file as it is.
    GravaBooelanConfig("CKUTILIZASAT", true, path);
    // The setting written just before tells the two outcomes apart: a file created anew would hold
    // VERSAO alone.
    AbreXMLCFGTerminal(menu, db());
    EXPECT_TRUE(LerBooleanConfig("CKUTILIZASAT", path, false));
}

TEST_F(SettingsStartup, CopyIsStoredByTheUpperCasedTerminalNameAndRestoresADamagedFile)
{
    CriaArquivoConfig(path);
    GravaStringConfig("CAMIMPCAIXA", "Balcão & Caixa", path);
    GravaConfiguracaoTerminal(db(), path);
    GravaBooelanConfig("CKUTILIZASAT", true, path);
    GravaConfiguracaoTerminal(db(), path); // the terminal's row is updated, not duplicated
    // Taken after the second save, so it holds both settings and equals the newest copy in the
    // database.
    const QByteArray guardado = conteudo();

    Result r = db().exec(QStringLiteral("select terminal, configuracao from configuracoes"));
    ASSERT_EQ(r.rowCount(), 1);
    // The stored name is the host name in upper case. A change to this rule would leave a terminal
    // unable to find its earlier copy.
    EXPECT_EQ(r.field(0, "terminal").asString(), QSysInfo::machineHostName().toUpper());
    // The whole file is kept as text and must match byte for byte once encoded as UTF-8, accented
    // letters and escaped characters included.
    EXPECT_EQ(r.field(0, "configuracao").asString().toUtf8(), guardado);

    // Another terminal's copy is never taken.
    db().exec(QStringLiteral("insert into configuracoes (terminal, configuracao) values ('OUTRO-PC', 'x')"));

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file is cut inside a tag, so it exists but cannot be parsed, which is what sends the
    // start to the database copy.
    f.write("<DATAPACKET Version=\"2.0\"><METAD");
    f.close();
    ConfiguracaoXML menu;
    AbreXMLCFGTerminal(menu, db());
    EXPECT_EQ(conteudo(), guardado);
    // CKUTILIZASAT was written between the two saves, so finding it shows that the second copy was
    // restored and not the first.
    EXPECT_TRUE(LerBooleanConfig("CKUTILIZASAT", path, false));
    EXPECT_EQ(LerStringConfig("CAMIMPCAIXA", path, ""), QStringLiteral("Balcão & Caixa"));
}

TEST_F(SettingsStartup, DamagedFileWithoutACopyStopsTheStart)
{
    // The row is stored under NomeDoTerminal(), so the lookup meets this terminal's own row, whose
    // text cannot replace the file.
    db().exec(QStringLiteral("insert into configuracoes (terminal, configuracao) values (:t, '')"),
              Params{{"t", NomeDoTerminal()}});
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("garbage");
    f.close();
    ConfiguracaoXML menu;
    EXPECT_THROW(AbreXMLCFGTerminal(menu, db()), PacketError);
    // The failed start leaves the damaged file as it was and puts no new one with defaults in its
    // place, so its content can still be recovered by hand.
    EXPECT_EQ(conteudo(), QByteArray("garbage"));
}
