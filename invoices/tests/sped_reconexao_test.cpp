// The SPED screen after its database server was stopped and started again while it sat idle: the first
// "Gerar Arquivo" writes the file, its connections reopened without a word. The server is a private cluster (scripts/pg-cluster.sh), never the shared
// test cluster; its database is brought to the program's version by the upgrade runner.
#include "core/AppContext.h"
#include "core/Database.h"
#include "core/Dialogs.h"
#include "core/DmPrincipal.h"
#include "core/FmScriptsSql.h"
#include "core/Projeto.h"
#include "invoices/uFmSped.h"
#include "testsupport/ConfereSped.h"
#include "testsupport/PastaFonte.h"
#include "testsupport/ScriptedDialogs.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace core;

namespace {

// Runs the cluster script with its output passed on to the test's own. True only if it ended
// within three minutes, did not crash and returned 0.
bool cluster(const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QStringLiteral("bash"), QStringList{testsupport::pastaFonte() + QStringLiteral("/scripts/pg-cluster.sh")} + args);
    return p.waitForFinished(180000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

int portaLivre()
{
    QTcpServer s;
    // Port 0 lets the system choose a free port. The socket closes on return, which releases that
    // port for the cluster.
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

// One private server and one database serve the whole suite. A setup failure is kept as text in a
// static member, and SetUp reports it for each test.
class SpedReconexao : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        pasta = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/vantora-sped-perda.XXXXXX"));
        // QTemporaryDir opens the folder to its owner alone. This makes it 0755, so a server
        // process running under another account can reach the data folder inside.
        QFile::setPermissions(pasta->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                 | QFileDevice::ReadOther | QFileDevice::ExeOther
                                                 | QFileDevice::ReadGroup | QFileDevice::ExeGroup);
        porta = portaLivre();
        // The start is attempted only if the init worked; if either fails, the database is not
        // created.
        if (!cluster({QStringLiteral("init"), dados(), QString::number(porta)}) || !inicia()) {
            erro = QStringLiteral("o cluster particular não subiu");
            return;
        }
        try {
            criaBanco();
        } catch (const DbError &e) {
            erro = e.message() + QLatin1Char(' ') + e.detail();
        }
    }
    static void TearDownTestSuite()
    {
        // The server is stopped before the folder that holds its data is deleted.
        para();
        delete pasta;
        pasta = nullptr;
    }
    static QString dados() { return pasta->path() + QStringLiteral("/data"); }
    static bool inicia()
    {
        // The flag follows what really happened: a failed start leaves it true and a failed stop
        // leaves it false. TearDown relies on it.
        parado = !cluster({QStringLiteral("start"), dados(), QString::number(porta)});
        return !parado;
    }
    static bool para()
    {
        parado = cluster({QStringLiteral("stop"), dados()});
        return parado;
    }
    static ConnectionParams params(const QString &banco = QStringLiteral("vantora_sped"))
    {
        ConnectionParams p;
        p.host = QStringLiteral("127.0.0.1");
        p.port = porta;
        p.user = QStringLiteral("postgres");
        p.database = banco;
        return p;
    }

    // The program's database with one month: an NFC-e of November 2026 and a product in stock.
    static void criaBanco()
    {
        {
            // CREATE DATABASE has to be issued from another database, so this connection goes to
            // "postgres" and is dropped at the end of the block. PostgreSQL accepts an encoding
            // other than the template's only with template0.
            Connection admin;
            admin.open(params(QStringLiteral("postgres")));
            admin.execRaw(QStringLiteral("CREATE DATABASE vantora_sped TEMPLATE template0 ENCODING 'UTF8'"));
        }
        Connection c;
        c.open(params());
        TFmScriptsSql::Avisos avisos;
        QStringList erros;
        // Errors and warnings are gathered in one list, so the exception below can carry
        // everything the upgrade reported.
        avisos.erro = [&](const QString &t) { erros << t; };
        avisos.aviso = avisos.erro;
        avisos.progresso = [](const QString &) {};
        const ResultadoAtualizacao r = TFmScriptsSql(avisos).AtualizarBD(c);
        // Finishing without error is not enough: the version reached must also be the program's.
        // The exception ends up as the text that SetUp shows.
        if (!r.ok || r.versaoFinal != TFmScriptsSql::versaoPrograma())
            throw DbError(QStringLiteral("atualização não chegou à versão: ") + erros.join(QLatin1Char(' ')));
        // The figures are tied to the checks at the end: coupon 501 is looked for in C100, and 12
        // units at 2.5 give the 30,00 of H010. The tax of 1.80 is 18% of the sale of 10.00.
        c.execRaw(QStringLiteral(
            "update empresas set emp_002 = 'Restaurante Açaí Ltda', emp_004 = '11.222.333/0001-81', serie_nfce = 1 "
            "where emp_001 = 1; "
            "insert into unidades (uni_001, emp_001, uni_002, uni_003) values (1, 1, 'UNIDADE', 'UN'); "
            "insert into materiais (mat_001, emp_001, mat_003, mat_004, uni_001, ncm, icms, cst_consumidor, cfop_consumidor, "
            "mat_012, sit_001) values (10, 1, 'REFRIGERANTE', 'R10', 1, '22021000', 18, 0, '5102', 2.5, 4); "
            "insert into setor_estoque_material (id_material, id_setor, id_empresa, quantidade) values (10, 1, 1, 12); "
            "insert into venda (ven_001, emp_001, numero_cupom, ven_038, ven_037, ven_009, ven_007, tipofiscal) values "
            "(100, 1, 501, '35261111222333000181650010000005011000005011', '2026-11-03 12:30', 10.00, 0, 'NFCE'); "
            "insert into vendaitem (emp_001, ven_001, ite_001, mat_001, ite_005, icms_valor) values (1, 100, 1, 10, 10.00, 1.80)"));
    }

    void SetUp() override
    {
        ASSERT_TRUE(erro.isEmpty()) << erro.toStdString();
        // conexao() is called only when a connection is set; otherwise null is kept, and TearDown
        // puts back whichever it was.
        anterior = temConexao() ? &conexao() : nullptr;
        setAppDir(saida.path());
        // The project record is global, so it starts blank and is then set to company 1, which
        // owns all the rows inserted above.
        RecProj() = Projeto{};
        RecProj().iEmp = 1;
    }
    void TearDown() override
    {
        // The data module and the shared connection are locals of the test body and are gone by
        // now, so the global pointers to them are replaced first.
        setDmPrincipal(nullptr);
        setConexao(anterior);
        setAppDir(QString());
        // A test that ended between the stop and the start would leave the server down for the
        // next one.
        if (parado)
            inicia();
    }

    static inline QTemporaryDir *pasta = nullptr;
    static inline int porta = 0;
    static inline bool parado = false;
    static inline QString erro;
    Connection *anterior = nullptr;
    QTemporaryDir saida;
    testsupport::ScriptedDialogs dialogos;
};

} // namespace

TEST_F(SpedReconexao, TheFirstClickAfterTheServerCameBackWritesTheFile)
{
    // As the login leaves them: the shared connection and the data module's own one, both open and used.
    Connection compartilhada;
    compartilhada.open(params());
    setConexao(&compartilhada);
    TDmPrincipal dm;
    dm.conexao.open(params());
    dm.conexao.exec(QStringLiteral("select 1"));
    setDmPrincipal(&dm);

    // The test sets no period: the sale of 3 November has to fall in the one the screen works out
    // from this December date.
    invoices::TFMsped f(nullptr, QDate(2026, 12, 17));
    f.EDTPastaSalvar->setText(saida.filePath(QStringLiteral("sped")));
    // Asks for the inventory, which the H010 record checked at the end belongs to.
    f.ChInventPeri->setChecked(true);

    // The stop ends both sessions on the server's side while the two connection objects still
    // count as open.
    ASSERT_TRUE(para());
    ASSERT_TRUE(inicia());

    // Nothing ran on the connections since: the first click after the server came back writes the file.
    f.gerar->click();
    for (const QString &t : dialogos.messages())
        EXPECT_FALSE(t.contains(QStringLiteral("conexão"), Qt::CaseInsensitive)) << t.toStdString();
    // The success message has to be the only one, so a notice about reconnecting would fail here
    // even without the word looked for above.
    ASSERT_EQ(dialogos.messages(), QStringList{QStringLiteral("Arquivo EFD Gerado com sucesso!!")});

    const testsupport::sped::Arquivo a = testsupport::sped::le(saida.filePath(QStringLiteral("sped/SpedFiscal.TXT")));
    // The checker returns a list of the problems found; an empty one means the file is consistent.
    EXPECT_EQ(testsupport::sped::confere(a), QStringList());
    EXPECT_EQ(a.registros(QStringLiteral("0000")).value(0).value(5), QStringLiteral("Restaurante Açaí Ltda"));
    ASSERT_EQ(a.registros(QStringLiteral("C100")).size(), 1);
    EXPECT_EQ(a.registros(QStringLiteral("C100")).value(0).value(7), QStringLiteral("501"));
    ASSERT_EQ(a.registros(QStringLiteral("H010")).size(), 1);
    // The slice skips the field at index 0. The quantity has three decimals, the unit value six
    // and the total two: 12 x 2.5 = 30,00.
    EXPECT_EQ(a.registros(QStringLiteral("H010")).value(0).mid(1, 5),
              (QStringList{"10", "UN", "12,000", "2,500000", "30,00"}));
}
