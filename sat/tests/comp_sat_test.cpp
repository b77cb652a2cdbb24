// The SAT component against the fake device library.
#include "FixtureCFe.h"
#include "core/AppContext.h"
#include "dfe_base/DAZuDFeUtil.h"
#include "sat/CFeTexto.h"
#include "sat/DAZuSAT.h"
#include "testsupport/fakesat/FakeSat.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace sat;

namespace {

// Turns the component's error into a value, so one EXPECT_EQ covers both the throw and its text.
// The fixed text returned without an error can't be mistaken for an empty message. Exceptions of
// other types pass through and fail the test.
QString mensagemDe(const std::function<void()> &f)
{
    try {
        f();
    } catch (const EDAZuSATErro &e) {
        return e.message();
    }
    return QStringLiteral("<nenhum erro>");
}

QByteArray lerArquivo(const QString &nome)
{
    QFile f(nome);
    // A missing file reads as empty, so a comparison with expected content fails rather than
    // stopping the test.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList arquivosEm(const QString &pasta)
{
    // Lists the files of the folder and its subfolders as paths. QDirIterator promises no order,
    // hence the sort; a folder that does not exist gives an empty list.
    QStringList r;
    QDirIterator it(pasta, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        r << it.next();
    r.sort();
    return r;
}

// Records which print method ran and whether it was handed a document: "doc" for a pointer, "sat"
// for null, which leaves the extract to take the document from its linked component.
class ExtratoGravado : public ISatExtrato {
public:
    void ImprimirExtrato(dznCFe::TCFe *c) override { chamadas << QStringLiteral("completo:%1").arg(c ? "doc" : "sat"); }
    void ImprimirExtratoResumido(dznCFe::TCFe *c) override { chamadas << QStringLiteral("resumido:%1").arg(c ? "doc" : "sat"); }
    void ImprimirExtratoCancelamento(dznCFe::TCFe *c, dznCFeCanc::TCFeCanc *) override
    {
        chamadas << QStringLiteral("cancelamento:%1").arg(c ? "doc" : "sat");
    }
    QStringList chamadas;
};

// Gives each test a component already initialised against the fake library, with its files in a
// temporary folder. Tests script the device with fake.pushAnswer and read back what the library
// was called with through fake.journal. Pushed answers are used in order, one per library call,
// and "{S}" in them becomes the session number of that call.
class ComponenteSAT : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion in SetUp makes googletest skip the test body, so no test runs without
        // its folder.
        ASSERT_TRUE(dir.isValid());
        // The application folder is global to the process. Pointing it at the temporary folder
        // keeps default paths such as Vendas and Enviado inside the tree the tests list and check.
        core::setAppDir(dir.path());
        sat.SetModelo(TDAZuSATModelo::satDinamico_stdcall);
        sat.SetNomeDLL(fake.caminho());
        sat.ArqLOG = dir.filePath(QStringLiteral("sat.log"));
        sat.OnGetcodigoDeAtivacao = [](QString &c) { c = QStringLiteral("12345678"); };
        sat.OnGetsignAC = [](QString &c) { c = QStringLiteral("SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT"); };
        // Sessions are numbered by a plain counter, so the first command of a test is 1001, the
        // next 1002 and so on. Many expected messages below contain these numbers.
        sat.OnGetNumeroSessao = [this](int &n) { n = ++ultimaSessao; };
        sat.Config().ide_CNPJ = QStringLiteral("16.587.149/0001-59");
        sat.Config().emit_CNPJ = QStringLiteral("11.222.333/0001-81");
        sat.Config().ide_numeroCaixa = 1;
        // A version other than zero spares Inicializar a question to the device; with zero it
        // would use up session 1001 and add an entry to the journal.
        sat.Config().infCFe_versaoDadosEnt = 0.08;
        sat.Config().SetEhUTF8(true);
        sat.Inicializar();
    }
    // Undoes the global setting, since the folder behind it is deleted with the fixture.
    void TearDown() override { core::setAppDir(QString()); }

    void prepararVenda()
    {
        // Two steps: InicializaCFe loads the component's settings, then PreencherVenda replaces
        // the content with the normal-regime sale, whose items use CST.
        sat.InicializaCFe();
        teste::PreencherVenda(sat.CFe(), dfe::TdznRegTrib::RTRegimeNormal, core::Currency::fromString(QStringLiteral("0.08")));
    }
    // Turns on the saving of sales, cancellations and requests, and splits the folders by CNPJ and
    // month, the layout that pastaMes spells out.
    void salvarTudo()
    {
        auto &a = sat.ConfigArquivos();
        a.SalvarCFe = a.SalvarCFeCanc = a.SalvarEnvio = true;
        a.SepararPorCNPJ = true;
        a.SetSepararPorMes(true);
    }
    QString log() const { return QString::fromUtf8(lerArquivo(sat.ArqLOG)); }
    // Builds root/CNPJ/yyyyMM with the issuer's digits and today's month, which fits documents the
    // fake device issues during the test. A stored document from another month needs its own path,
    // as in BatchFiles.
    QString pastaMes(const char *raiz) const
    {
        return dir.filePath(QString::fromLatin1(raiz)) + QStringLiteral("/11222333000181/") +
               QDate::currentDate().toString(QStringLiteral("yyyyMM"));
    }

    // Members are destroyed in reverse order: the component goes first, then the fake library it
    // calls, and the folder holding their files last.
    QTemporaryDir dir;
    testsupport::FakeSat fake{QStringLiteral(FAKESAT_PATH)};
    TDAZuSAT sat;
    int ultimaSessao = 1000;
};

// Follows one sale through its whole path: request, library call, decoded answer, files on disk
// and log.
TEST_F(ComponenteSAT, SaleIsAuthorisedDecodedAndSaved)
{
    salvarTudo();
    prepararVenda();
    sat.EnviarDadosVenda();
    // An assertion, because the lines below index into the answer and would read past its end
    // after a refusal.
    ASSERT_EQ(sat.Resposta().codigoDeRetorno(), 6000) << sat.RespostaComando().toStdString();
    const QString chave = sat.CFe().infCFe.ID;
    EXPECT_EQ(chave.size(), 44);
    EXPECT_TRUE(dfe::ValidarChave(chave)) << chave.toStdString();
    // Positions in a 6000 answer, counted from 0: 6 is the document in base64, 8 the key with its
    // "CFe" prefix and 9 the total. ID holds the key without the prefix.
    EXPECT_EQ(sat.Resposta().RetornoLst()[8], QStringLiteral("CFe") + chave);
    EXPECT_EQ(sat.CFe().Total.vCFe.toString(2), sat.Resposta().RetornoLst()[9]);
    EXPECT_TRUE(sat.ErroGravacao().isEmpty());

    // The authorised file is the decoded answer, with the declaration the device left out.
    const QByteArray decodificado = QByteArray::fromBase64(sat.Resposta().RetornoLst()[6].toLatin1());
    // Makes sure the fake really left the declaration out; otherwise the next comparison would
    // prove nothing about adding it.
    ASSERT_FALSE(decodificado.startsWith("<?xml"));
    const QString arquivo = pastaMes("Vendas") + QStringLiteral("/AD") + chave + QStringLiteral(".xml");
    EXPECT_EQ(lerArquivo(arquivo), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + decodificado);
    EXPECT_EQ(sat.CFe().XMLOriginal(), lerArquivo(arquivo));

    // The document sent is the exact text given to the library.
    const auto j = fake.journal();
    // A journal entry holds the command name, the session, the activation code and then the
    // command's own arguments, so the sale text is at index 3.
    ASSERT_EQ(j.size(), 1);
    ASSERT_EQ(j[0].value(0), QStringLiteral("EnviarDadosVenda"));
    EXPECT_EQ(j[0].value(1), QString::number(sat.numeroSessao()));
    const QStringList enviados = arquivosEm(dir.filePath(QStringLiteral("Enviado")));
    ASSERT_EQ(enviados.size(), 1);
    // The request has no key yet, so its file is named after the session, padded to six digits:
    // 1001 gives "-001001-env.xml".
    EXPECT_TRUE(enviados[0].endsWith(QStringLiteral("-%1-env.xml").arg(sat.numeroSessao(), 6, 10, QLatin1Char('0'))));
    EXPECT_EQ(QString::fromUtf8(lerArquivo(enviados[0])), j[0].value(3));

    // The log keeps the request without the consumer's data.
    const QString l = log();
    EXPECT_TRUE(l.contains(QStringLiteral("Comando: EnviarDadosVenda( ")));
    EXPECT_TRUE(l.contains(QStringLiteral("<dest>***</dest>")));
    // The fixture's CPF is punctuated, while the request carries digits, so the digits are what
    // must not appear in the log.
    EXPECT_FALSE(l.contains(QStringLiteral("12345678909")));
    EXPECT_FALSE(l.contains(QStringLiteral("Conceição")));
    EXPECT_TRUE(l.contains(QStringLiteral("  Gravando XML Venda recebido: ") + arquivo));
    EXPECT_TRUE(l.contains(QStringLiteral("segundos\r\n")));
}

// Cancels the sale still held in memory, then tries to cancel it again.
TEST_F(ComponenteSAT, LastSaleIsCancelled)
{
    salvarTudo();
    prepararVenda();
    sat.EnviarDadosVenda();
    ASSERT_EQ(sat.Resposta().codigoDeRetorno(), 6000);
    const QString chaveVenda = sat.CFe().infCFe.ID;

    // Without arguments the component takes the key from the sale it holds, so the sale has to
    // come first on the same object.
    sat.CancelarUltimaVenda();
    ASSERT_EQ(sat.Resposta().codigoDeRetorno(), 7000) << sat.RespostaComando().toStdString();
    // chCanc keeps the "CFe" prefix while ID does not, so the prefix is added for the comparison.
    EXPECT_EQ(sat.CFeCanc().infCFe.chCanc, QStringLiteral("CFe") + chaveVenda);
    const QString chaveCanc = sat.CFeCanc().infCFe.ID;
    EXPECT_TRUE(dfe::ValidarChave(chaveCanc));
    EXPECT_NE(chaveCanc, chaveVenda);
    const QString arquivo = pastaMes("Cancelamentos") + QStringLiteral("/ADC") + chaveCanc + QStringLiteral(".xml");
    // The cancellation file holds the decoded bytes as they came, with nothing put before them.
    EXPECT_EQ(lerArquivo(arquivo), QByteArray::fromBase64(sat.Resposta().RetornoLst()[6].toLatin1()));
    // Sent before the answer was known: named after the sale's key.
    EXPECT_TRUE(QFile::exists(pastaMes("Enviado") + QStringLiteral("/ADC") + chaveVenda + QStringLiteral("-env.xml")));
    const auto j = fake.journal();
    EXPECT_EQ(j.last().value(3), QStringLiteral("CFe") + chaveVenda);

    // Nothing left to cancel: a device refusal, not an exception.
    sat.CancelarUltimaVenda(("CFe" + chaveVenda).toLatin1(), sat.CFeCanc().GerarXML(true));
    EXPECT_EQ(sat.Resposta().codigoDeRetorno(), 7007);
}

TEST_F(ComponenteSAT, SavingNothingByDefault)
{
    prepararVenda();
    sat.EnviarDadosVenda();
    ASSERT_EQ(sat.Resposta().codigoDeRetorno(), 6000);
    // The log is the one file expected in the whole tree, which covers requests and answers alike.
    EXPECT_TRUE(arquivosEm(dir.path()) == QStringList{sat.ArqLOG});
    EXPECT_FALSE(log().contains(QStringLiteral("Gravando")));
}

TEST_F(ComponenteSAT, AuthorisedSaleSurvivesAFailedSave)
{
    salvarTudo();
    // Leaves the received document as the one save that can fail, so the error text has a single
    // source.
    sat.ConfigArquivos().SalvarEnvio = false;
    // A plain file stands where the path needs a folder, so bloqueio/Vendas can't be created
    // whatever the user's permissions.
    QFile bloqueio(dir.filePath(QStringLiteral("bloqueio")));
    ASSERT_TRUE(bloqueio.open(QIODevice::WriteOnly));
    bloqueio.close();
    sat.ConfigArquivos().SetPastaCFeVenda(dir.filePath(QStringLiteral("bloqueio/Vendas")));
    prepararVenda();
    // The device has already authorised the sale, so a disk failure must not look like a failed
    // sale. It is kept in ErroGravacao and the log instead.
    EXPECT_NO_THROW(sat.EnviarDadosVenda());
    EXPECT_EQ(sat.Resposta().codigoDeRetorno(), 6000);
    EXPECT_TRUE(dfe::ValidarChave(sat.CFe().infCFe.ID));
    EXPECT_FALSE(sat.ErroGravacao().isEmpty());
    EXPECT_TRUE(log().contains(QStringLiteral("ERRO ao gravar XML")));
    // The next command starts clean.
    sat.ConsultarSAT();
    EXPECT_TRUE(sat.ErroGravacao().isEmpty());
}

TEST_F(ComponenteSAT, FileNamesNeverComeFromTheAnswerText)
{
    salvarTudo();
    // The Id holds path steps where the key belongs. Used as part of a file name it would lead out
    // of the Vendas folder.
    const QByteArray doc = "<CFe><infCFe Id=\"CFe../../../fora\" versao=\"0.08\"><ide><dEmi>20240510</dEmi></ide>"
                           "<emit><CNPJ>11222333000181</CNPJ></emit></infCFe></CFe>";
    fake.pushAnswer("{S}|06000|0000|Emitido com sucesso|||" + doc.toBase64() + "|20240510143005|CFe1|1.00||QQ==");
    prepararVenda();
    sat.EnviarDadosVenda();
    // The answer itself is accepted; what is refused is the save, because the key fails its check
    // before a path is built from it.
    EXPECT_EQ(sat.Resposta().codigoDeRetorno(), 6000);
    EXPECT_TRUE(sat.ErroGravacao().contains(QStringLiteral("inválida"))) << sat.ErroGravacao().toStdString();
    EXPECT_TRUE(arquivosEm(dir.filePath(QStringLiteral("Vendas"))).isEmpty());
    EXPECT_FALSE(QFile::exists(QDir(dir.path()).absoluteFilePath(QStringLiteral("../fora.xml"))));
}

// Covers both lengths of the status answer and the two ways a device may give its operation state.
TEST_F(ComponenteSAT, StatusWith28And27Fields)
{
    fake.setStatusFields(28);
    sat.ConsultarStatusOperacional();
    ASSERT_EQ(sat.Resposta().codigoDeRetorno(), 10000);
    EXPECT_EQ(sat.Resposta().RetornoLst().size(), 28);
    EXPECT_EQ(sat.Status().NSERIE, QStringLiteral("900004019"));
    EXPECT_EQ(sat.Status().LAN_MAC, QStringLiteral("00:11:22:33:44:55"));
    EXPECT_EQ(sat.Status().LISTA_FINAL, QStringLiteral("35240500000000000000059900004019999999999999"));
    EXPECT_EQ(sat.Status().VER_LAYOUT, QStringLiteral("00.08"));
    // A date without a time, 20290101, is read as midnight of that day.
    EXPECT_EQ(sat.Status().CERT_VENCIMENTO, QDateTime(QDate(2029, 1, 1), QTime(0, 0)));
    EXPECT_EQ(sat.Status().DH_ATUAL.date(), QDate::currentDate());
    EXPECT_EQ(sat.Rede().lanIP, QStringLiteral("192.168.0.50"));
    EXPECT_EQ(sat.Rede().lanDNS2, QStringLiteral("8.8.4.4"));
    EXPECT_EQ(sat.Rede().tipoLan, TTipoLan::lanDHCP);

    fake.setStatusFields(27);
    sat.ConsultarStatusOperacional();
    EXPECT_EQ(sat.Resposta().RetornoLst().size(), 27);
    // The shorter answer has no LISTA_FINAL, so the fields after it sit one position lower. The
    // value from the first query must be cleared, not left standing.
    EXPECT_TRUE(sat.Status().LISTA_FINAL.isEmpty());
    EXPECT_EQ(sat.Status().DH_CFe.date(), QDate::currentDate()); // from field 22
    EXPECT_EQ(sat.Status().CERT_EMISSAO, QDateTime(QDate(2024, 1, 1), QTime(0, 0)));

    // Operation state by number (kept even beyond the named ones) or by name.
    const QByteArray base = "{S}|10000|Resposta com Sucesso.|||900004019|IPFIX|10.0.0.9|MAC|255.0.0.0|10.0.0.1|1.1.1.1|"
                            "1.0.0.1|NAO_CONECTADO|BAIXO|4 Gbyte|1 Mbyte|20240510143005|01.00.00|00.07|0|I|F|"
                            "20240510143005|20240510143005|20240101|20290101|";
    fake.pushAnswer(base + "7");
    sat.ConsultarStatusOperacional();
    EXPECT_EQ(sat.Status().ESTADO_OPERACAO, 7);
    EXPECT_EQ(sat.Status().STATUS_LAN, TDAZuSATStatusLan::lanNAO_CONECTADO);
    EXPECT_EQ(sat.Status().NIVEL_BATERIA, TDAZuSATNivelBateria::batBAIXO);
    EXPECT_EQ(sat.Rede().tipoLan, TTipoLan::lanIPFIX);
    fake.pushAnswer(base + "bloqueio_sefaz");
    sat.ConsultarStatusOperacional();
    // The name is accepted in lower case and stored as its number.
    EXPECT_EQ(sat.Status().ESTADO_OPERACAO, 1);
}

// The device reports layout "00.08", which becomes 0.08. Asking for 0.10 is more than that and
// raises an error; a refused status query raises the method's own message, not the device's text.
TEST_F(ComponenteSAT, VersionCheck)
{
    EXPECT_DOUBLE_EQ(sat.VerificarVersaoSAT(), 0.08);
    EXPECT_EQ(mensagemDe([&] { sat.VerificarVersaoSAT(0.10); }), QStringLiteral("VerificarVersaoSAT: SAT não suporta a versão [0.10]"));
    fake.pushAnswer("{S}|10001|Código de ativação inválido.|||");
    EXPECT_EQ(mensagemDe([&] { sat.VerificarVersaoSAT(); }), QStringLiteral("VerificarVersaoSAT: Erro ao ConsultarStatusOperacional"));
}

TEST_F(ComponenteSAT, InitialisingWithoutLayoutVersionAsksTheDevice)
{
    TDAZuSAT outro;
    outro.SetModelo(TDAZuSATModelo::satDinamico_stdcall);
    outro.SetNomeDLL(fake.caminho());
    outro.OnGetcodigoDeAtivacao = [](QString &c) { c = QStringLiteral("12345678"); };
    // Zero means the version is unknown, so Inicializar runs a status query and stores the layout
    // version it finds.
    outro.Config().infCFe_versaoDadosEnt = 0;
    outro.Inicializar();
    EXPECT_DOUBLE_EQ(outro.Config().infCFe_versaoDadosEnt, 0.08);

    TDAZuSAT recusado;
    recusado.SetModelo(TDAZuSATModelo::satDinamico_stdcall);
    recusado.SetNomeDLL(fake.caminho());
    recusado.Config().infCFe_versaoDadosEnt = 0; // no activation code: the device refuses
    EXPECT_EQ(mensagemDe([&] { recusado.Inicializar(); }), QStringLiteral("VerificarVersaoSAT: Erro ao ConsultarStatusOperacional"));
    // The version query fails after the component has become initialised, and the exception does
    // not undo that.
    EXPECT_TRUE(recusado.Inicializado());
}

// One answer that is cut short and the command that receives it; nome becomes the end of the
// generated test's name, so it has to be unique and made of letters, digits or underscores.
struct CasoCurto {
    const char *nome;
    const char *resposta;
    int comando; // 0 sale, 1 cancellation, 2 status, 3 end-to-end test
};

// Joins the fixture with a parameter, so each case starts from a fresh component and an empty
// answer queue.
class RespostaCurta : public ComponenteSAT, public ::testing::WithParamInterface<CasoCurto> {};

TEST_P(RespostaCurta, IsAnErrorNotACrash)
{
    const CasoCurto &c = GetParam();
    // Old values are planted so that a status answer cut in the middle would show if part of it
    // had been copied before the length check.
    sat.Status().NSERIE = QStringLiteral("anterior");
    sat.Rede().lanIP = QStringLiteral("anterior");
    fake.pushAnswer(c.resposta);
    // The commands have different signatures, so the case picks one by number and the checks after
    // it are shared.
    const QString m = mensagemDe([&] {
        switch (c.comando) {
        case 0: sat.EnviarDadosVenda(QByteArray("<CFe/>")); break;
        case 1: sat.CancelarUltimaVenda("CFe1", "<CFeCanc/>"); break;
        case 2: sat.ConsultarStatusOperacional(); break;
        default: sat.TesteFimAFim("<CFe/>");
        }
    });
    EXPECT_TRUE(m.startsWith(QStringLiteral("Resposta do SAT incompleta"))) << m.toStdString();
    EXPECT_FALSE(sat.AguardandoResposta());
    // The planted values survive in each case, and no key was taken from the incomplete answer.
    EXPECT_EQ(sat.Status().NSERIE, QStringLiteral("anterior"));
    EXPECT_EQ(sat.Rede().lanIP, QStringLiteral("anterior"));
    EXPECT_TRUE(sat.CFe().infCFe.ID.isEmpty());
}

// The cuts differ: the sale has its 7 fields but an empty document at index 6, the cancellation
// stops after 4, the status after 9, and the end-to-end test has 6 fields and so lacks index 6.
INSTANTIATE_TEST_SUITE_P(Tabela, RespostaCurta,
                         ::testing::Values(CasoCurto{"venda", "{S}|06000|0000|Emitido|||", 0},
                                           CasoCurto{"cancelamento", "{S}|07000|0000|Cancelado", 1},
                                           CasoCurto{"status", "{S}|10000|ok|||900004019|DHCP|1.2.3.4|MAC", 2},
                                           CasoCurto{"teste", "{S}|09000|Emitido|||", 3}),
                         [](const auto &info) { return std::string(info.param.nome); });

TEST_F(ComponenteSAT, NullAnswerIsAnError)
{
    // This marker makes the fake library return a null pointer, unlike an empty text, which is a
    // separate case in the table of answers below.
    fake.pushAnswer("{NULL}");
    EXPECT_TRUE(mensagemDe([&] { sat.ConsultarSAT(); }).contains(QStringLiteral("resposta vazia")));
    // The code falls back to 0, so a caller that ignores the exception can't read the code of an
    // earlier command.
    EXPECT_EQ(sat.Resposta().codigoDeRetorno(), 0);
    EXPECT_FALSE(sat.AguardandoResposta());
    EXPECT_TRUE(log().contains(QStringLiteral("resposta nula")));
}

TEST_F(ComponenteSAT, BlankSaleIsRefusedBeforeAnySession)
{
    EXPECT_EQ(mensagemDe([&] { sat.EnviarDadosVenda(QByteArray(" \r\n ")); }), QStringLiteral("Parâmetro: \"dadosVenda\" não informado"));
    EXPECT_EQ(mensagemDe([&] { sat.CancelarUltimaVenda(" ", "<x/>"); }), QStringLiteral("Parâmetro: \"chave\" não informado"));
    EXPECT_EQ(mensagemDe([&] { sat.CancelarUltimaVenda("CFe1", ""); }), QStringLiteral("Parâmetro: \"dadosCancelamento\" não informado"));
    // The arguments are checked before a session number is asked for, so the counter has not moved
    // and the library was not called.
    EXPECT_EQ(ultimaSessao, 1000);
    EXPECT_TRUE(fake.journal().isEmpty());
}

// ---- Sessions -------------------------------------------------------------------------------------

TEST_F(ComponenteSAT, AnswerOfAnotherSessionIsAnError)
{
    salvarTudo();
    // The answer looks like an authorised sale but belongs to session 999999. With
    // ValidarNumeroSessaoResposta left at its default, the mismatch is an error at once, and
    // neither the document nor a file may come from it.
    fake.pushAnswer("999999|06000|0000|Emitido com sucesso|||PENGZT4=|x|CFe1|1.00||QQ==");
    prepararVenda();
    EXPECT_EQ(mensagemDe([&] { sat.EnviarDadosVenda(); }),
              QStringLiteral("ERRO: Sessao retornada pelo SAT [999999], diferente da enviada [1001]."));
    EXPECT_TRUE(log().contains(QStringLiteral(" -    ERRO: Sessao retornada pelo SAT [999999], diferente da enviada [1001].")));
    EXPECT_FALSE(sat.AguardandoResposta());
    EXPECT_TRUE(sat.CFe().infCFe.ID.isEmpty());
    EXPECT_TRUE(arquivosEm(dir.filePath(QStringLiteral("Vendas"))).isEmpty());
}

TEST_F(ComponenteSAT, MismatchIsRecoveredByQueryingTheSession)
{
    sat.ValidarNumeroSessaoResposta = true;
    // The device answers an old session; the query for session 1001 returns its answer.
    fake.pushAnswer("555|08000|SAT em operação|||");
    fake.pushAnswer("1001|08000|SAT em operação para 1001|||");
    const QString r = sat.ConsultarSAT();
    EXPECT_EQ(r, QStringLiteral("555|08000|SAT em operação|||")); // the command's own answer
    EXPECT_EQ(sat.Resposta().numeroSessao(), 1001);                  // the recovered one
    EXPECT_EQ(sat.Resposta().mensagemRetorno(), QStringLiteral("SAT em operação para 1001"));
    const auto j = fake.journal();
    ASSERT_EQ(j.size(), 2);
    // The query runs under its own session, 1002, and names the lost one, 1001, as its last
    // argument.
    EXPECT_EQ(j[1], (QStringList{"ConsultarNumeroSessao", "1002", "12345678", "1001"}));
    EXPECT_TRUE(log().contains(QStringLiteral("   Consultando Sessao [1001], tentativa: 1")));
    EXPECT_TRUE(log().contains(QStringLiteral("   Sessao [1001] recuperada com sucesso")));
    // The error count starts again after a recovery.
    fake.pushAnswer("556|08000|outra|||");
    fake.pushAnswer("1003|08000|ok|||");
    EXPECT_NO_THROW(sat.ConsultarSAT());
}

// Shows that the answer's code decides what is decoded: the sale arrives through a plain
// ConsultarSAT.
TEST_F(ComponenteSAT, RecoveredSessionDecodesItsSale)
{
    sat.ValidarNumeroSessaoResposta = true;
    salvarTudo();
    prepararVenda();
    sat.EnviarDadosVenda(); // session 1001 authorised and kept by the device
    ASSERT_EQ(sat.Resposta().codigoDeRetorno(), 6000);
    const QString chave = sat.CFe().infCFe.ID;
    const QString venda = sat.RespostaComando();

    // A later command gets a stray answer; the recovery query for its session returns the device's
    // answer kept for that session.
    sat.CFe().Clear();
    fake.pushAnswer("424242|08000|SAT em operação|||");
    // The stored sale answer is given session 1002 in place of 1001, the number the component is
    // looking for.
    fake.pushAnswer(venda.toUtf8().replace("1001|", "1002|"));
    sat.ConsultarSAT(); // session 1002; query runs as 1003
    EXPECT_EQ(sat.Resposta().numeroSessao(), 1002);
    EXPECT_EQ(sat.Resposta().codigoDeRetorno(), 6000);
    EXPECT_EQ(sat.CFe().infCFe.ID, chave);
    EXPECT_TRUE(log().contains(QStringLiteral("   Sessao [1002] recuperada com sucesso")));
}

TEST_F(ComponenteSAT, SecondMismatchInARowRaises)
{
    sat.ValidarNumeroSessaoResposta = true;
    fake.pushAnswer("7|08000|um|||");
    fake.pushAnswer("8|08000|dois|||");
    // The recovery query, session 1002, also gets a foreign answer. The error names the query's
    // session rather than the first command's, and no further query follows.
    EXPECT_EQ(mensagemDe([&] { sat.ConsultarSAT(); }), QStringLiteral("ERRO: Sessao retornada pelo SAT [8], diferente da enviada [1002]."));
    EXPECT_FALSE(sat.AguardandoResposta());
}

TEST_F(ComponenteSAT, DeviceThatDidNotAnswerTheSession)
{
    sat.ValidarNumeroSessaoResposta = true;
    fake.pushAnswer("7|08000|um|||");
    // Here the query's own session matches, but its code 11003 says the device does not know
    // session 1001. The error therefore speaks of the original session.
    fake.pushAnswer("{S}|11003|Sessão não existe|||");
    EXPECT_EQ(mensagemDe([&] { sat.ConsultarSAT(); }), QStringLiteral("ERRO: SAT nao respondeu a sessao [1001]"));
}

// Both queries bring back an old answer, which is decoded again into the matching document.
TEST_F(ComponenteSAT, EarlierSessionAndLastFiscalSession)
{
    salvarTudo();
    prepararVenda();
    sat.EnviarDadosVenda();
    const QString chave = sat.CFe().infCFe.ID;
    const int sessaoVenda = sat.numeroSessao();

    // Cleared first, so the key has to be read again from the answer.
    sat.CFe().Clear();
    sat.ConsultarNumeroSessao(sessaoVenda);
    // The answer carries the session of the sale, not that of the query, and this must not count
    // as a mismatch.
    EXPECT_EQ(sat.Resposta().numeroSessao(), sessaoVenda);
    EXPECT_EQ(sat.CFe().infCFe.ID, chave);
    EXPECT_TRUE(log().contains(QStringLiteral("   Sessao [%1] recuperada com sucesso").arg(sessaoVenda)));

    sat.CancelarUltimaVenda();
    ASSERT_EQ(sat.Resposta().codigoDeRetorno(), 7000);
    const QString chaveCanc = sat.CFeCanc().infCFe.ID;
    // The last fiscal session is by now the cancellation, so that document is the one emptied and
    // restored.
    sat.CFeCanc().Clear();
    sat.ConsultarUltimaSessaoFiscal();
    EXPECT_EQ(sat.Resposta().codigoDeRetorno(), 7000);
    EXPECT_EQ(sat.CFeCanc().infCFe.ID, chaveCanc);
}

// ---- Frame: busy flag, hooks, log -----------------------------------------------------------------

TEST_F(ComponenteSAT, SecondCommandWhileWaitingIsRefused)
{
    int mudancas = 0;
    sat.OnAguardandoRespostaChange = [&] { ++mudancas; };
    QString recusa;
    // The hook runs while the component is already waiting, which makes it the place to try a
    // second command. It leaves the answer empty, so the sale continues to the library.
    sat.OnEnviarDadosVenda = [&](const QByteArray &, QByteArray &) {
        recusa = mensagemDe([&] { sat.ConsultarSAT(); });
    };
    prepararVenda();
    sat.EnviarDadosVenda();
    EXPECT_EQ(recusa, QStringLiteral("SAT ocupado!\r\nAguardando resposta da sessão 1001"));
    EXPECT_EQ(sat.Resposta().codigoDeRetorno(), 6000); // the waiting command went on to the library
    EXPECT_FALSE(sat.AguardandoResposta());
    // One change when the wait starts and one when it ends; the refused command does not touch the
    // flag.
    EXPECT_EQ(mudancas, 2);
}

TEST_F(ComponenteSAT, HookThatThrowsLeavesTheComponentFree)
{
    sat.ValidarNumeroSessaoResposta = true; // no recovery query after a failed call
    // The type is not the component's own, so this also shows that a foreign exception reaches the
    // caller unchanged.
    sat.OnConsultarSAT = [](QByteArray &) { throw std::runtime_error("falha no gancho"); };
    EXPECT_THROW(sat.ConsultarSAT(), std::runtime_error);
    EXPECT_FALSE(sat.AguardandoResposta());
    EXPECT_EQ(sat.Resposta().codigoDeRetorno(), 0);
    EXPECT_TRUE(fake.journal().isEmpty());
    // The same component must work again once the hook is gone, with no reset by the caller.
    sat.OnConsultarSAT = nullptr;
    sat.ConsultarSAT();
    EXPECT_EQ(sat.Resposta().codigoDeRetorno(), 8000);
}

TEST_F(ComponenteSAT, HookAnswerKeepsTheLibraryOut)
{
    // The hook builds its answer with the current session number; another number would be refused
    // as a mismatch.
    sat.OnConsultarSAT = [&](QByteArray &r) { r = QByteArray::number(sat.numeroSessao()) + "|08000|do gancho|||"; };
    sat.ConsultarSAT();
    EXPECT_EQ(sat.Resposta().mensagemRetorno(), QStringLiteral("do gancho"));
    EXPECT_TRUE(fake.journal().isEmpty());
    sat.OnConsultarSAT = [](QByteArray &) {}; // empty: falls through
    sat.ConsultarSAT();
    EXPECT_EQ(fake.journal().size(), 1);
}

TEST_F(ComponenteSAT, SefazMessageEvent)
{
    QList<int> codigos;
    sat.OnMensagemSEFAZ = [&](int c, const QString &) { codigos << c; };
    // The SEFAZ code and text sit at indexes 4 and 5, here 539 and "Duplicidade".
    fake.pushAnswer("{S}|06098|1098|SAT em processamento.|539|Duplicidade|");
    sat.EnviarDadosVenda(QByteArray("<CFe/>"));
    sat.ConsultarSAT();
    // The second command has no SEFAZ code in its answer, so the event fired once.
    EXPECT_EQ(codigos, QList<int>{539});
}

TEST_F(ComponenteSAT, LogLinesAndSecretsMasked)
{
    sat.Rede().tipoInter = TTipoInterface::infWIFI;
    sat.Rede().codigo = QStringLiteral("senhawifi");
    sat.ConfigurarInterfaceDeRede();
    sat.TrocarCodigoDeAtivacao("12345678", 1, "87654321");
    const QString l = log();
    EXPECT_FALSE(l.contains(QStringLiteral("senhawifi")));
    EXPECT_TRUE(l.contains(QStringLiteral("<codigo>******</codigo>")));
    EXPECT_FALSE(l.contains(QStringLiteral("87654321")));
    const auto j = fake.journal();
    // The library received the real value, so the masking applies to the log text and leaves the
    // data sent alone.
    EXPECT_TRUE(j[0].value(3).contains(QStringLiteral("<codigo>senhawifi</codigo>")));
    // The log starts afresh for the format checks. Two commands have run, so the next one is
    // session 1003.
    QFile::remove(sat.ArqLOG);
    sat.ConsultarSAT();
    const QString simples = log();
    // Date and time as dd/mm/yy hh:mm:ss:zzz, with a colon before the milliseconds.
    static const QRegularExpression linha(QStringLiteral("^\\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d:\\d\\d\\d - "));
    const QStringList linhas = simples.split(QStringLiteral("\r\n"));
    // Splitting at each CR LF leaves an empty third piece after the last one, which shows that the
    // second line is terminated too.
    ASSERT_EQ(linhas.size(), 3); // two lines, each ended by CR LF
    EXPECT_TRUE(linhas[2].isEmpty());
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(linha.match(linhas[i]).hasMatch()) << linhas[i].toStdString();
    EXPECT_TRUE(linhas[0].endsWith(QStringLiteral(" - NumeroSessao: 1003 - Comando: ConsultarSAT")));
    EXPECT_TRUE(linhas[1].endsWith(QStringLiteral(" - NumeroSessao: 1003 - Resposta:1003|08000|SAT em operação|||")));
}

TEST_F(ComponenteSAT, LogHandlerTakesOverTheFile)
{
    // Removes what earlier steps may have written, so a file found at the end would have to come
    // from this command.
    QFile::remove(sat.ArqLOG);
    QStringList vistos;
    sat.OnGravarLog = [&](const QString &l, bool &tratado) {
        vistos << l;
        // Setting the flag tells the component that the line was dealt with, and it then writes
        // nothing to disk.
        tratado = true;
    };
    sat.ConsultarSAT();
    EXPECT_EQ(vistos.size(), 2);
    EXPECT_FALSE(QFile::exists(sat.ArqLOG));
}

// ---- Other commands and documents -----------------------------------------------------------------

TEST_F(ComponenteSAT, DeviceLogsToListStreamAndFile)
{
    QStringList linhas;
    sat.ExtrairLogs(linhas);
    // Asserted because the next line reads index 2.
    ASSERT_EQ(linhas.size(), 3);
    EXPECT_EQ(linhas[2], QStringLiteral("20240510143011|SEFAZ|info|Comunicação encerrada"));

    QBuffer b;
    b.open(QIODevice::ReadWrite);
    // The buffer holds text and its position is at the end. The new log must still begin at the
    // first byte, not follow the old content.
    b.write("antigo conteudo que sera substituido por completo");
    sat.ExtrairLogs(b);
    EXPECT_TRUE(b.data().startsWith("20240510143005|SAT|info|"));

    const QString arquivo = dir.filePath(QStringLiteral("logSAT.txt"));
    sat.ExtrairLogs(arquivo);
    EXPECT_TRUE(lerArquivo(arquivo).contains("Venda recebida\n"));
    // An empty QString picks the overload for a file name, which refuses it.
    EXPECT_EQ(mensagemDe([&] { sat.ExtrairLogs(QString()); }), QStringLiteral("Nome para Arquivo de Log não especificado"));
}

TEST_F(ComponenteSAT, EndToEndTest)
{
    salvarTudo();
    prepararVenda();
    // The request form, with the application's own fields and without those the device fills in.
    const QByteArray pedido = sat.CFe().GerarXML(true);
    sat.TesteFimAFim(pedido);
    ASSERT_EQ(sat.Resposta().codigoDeRetorno(), 9000);
    const QString chave = sat.CFe().infCFe.ID;
    EXPECT_TRUE(dfe::ValidarChave(chave));
    // A test document is named "-teste", so it can't be taken for a sale in the same folder.
    EXPECT_TRUE(QFile::exists(pastaMes("Vendas") + QStringLiteral("/AD") + chave + QStringLiteral("-teste.xml")));
    // value(0) gives an empty text when no file was written, so the check fails instead of
    // indexing an empty list.
    EXPECT_EQ(arquivosEm(dir.filePath(QStringLiteral("Enviado"))).value(0).endsWith(QStringLiteral("-teste-env.xml")), true);
}

TEST_F(ComponenteSAT, PreparedSaleCarriesTheSettings)
{
    sat.Config().emit_IE = QStringLiteral("111111111111");
    sat.Config().ide_tpAmb = dfe::TdznTipoAmbiente::taProducao;
    // A leftover from an earlier sale, which InicializaCFe has to remove before it applies the
    // settings.
    sat.CFe().Dest.xNome = QStringLiteral("antigo");
    sat.InicializaCFe();
    EXPECT_TRUE(sat.CFe().Dest.xNome.isEmpty());
    EXPECT_EQ(sat.CFe().ide.CNPJ, QStringLiteral("16.587.149/0001-59"));
    // This value comes from the OnGetsignAC handler set up in the fixture, the others from Config
    // or the component's defaults.
    EXPECT_EQ(sat.CFe().ide.signAC, QStringLiteral("SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT"));
    EXPECT_EQ(sat.CFe().ide.modelo, 59);
    EXPECT_EQ(sat.CFe().ide.tpAmb, dfe::TdznTipoAmbiente::taProducao);
    EXPECT_EQ(sat.CFe().Emit.IE, QStringLiteral("111111111111"));
    EXPECT_EQ(sat.CFe().infCFe.versaoDadosEnt.toString(2), QStringLiteral("0.08"));
}

// Reads batches of sales and of cancellations, then two inputs that must not load or save.
TEST_F(ComponenteSAT, BatchFiles)
{
    salvarTudo();
    const QByteArray venda = teste::LerDados(QStringLiteral("AD35240511222333000181599000040190001236543218.xml"));
    const QByteArray canc = teste::LerDados(QStringLiteral("ADC35240511222333000181599000040190001241122330.xml"));
    // Drops everything up to the end of the XML declaration, which is allowed only at the very
    // start of a file and would break a batch built from several documents.
    auto semDeclaracao = [](QByteArray x) { return x.mid(x.indexOf("?>") + 2).trimmed(); };
    const QString lote = dir.filePath(QStringLiteral("lote.xml"));
    GravarArquivo(lote, "<LoteCFe>" + semDeclaracao(venda) + "\n" + semDeclaracao(venda) + "</LoteCFe>");
    // The second argument asks for the documents to be saved as they are read.
    ASSERT_TRUE(sat.LerLoteCFe(lote, true));
    EXPECT_EQ(sat.LoteCFe().Count(), 2);
    EXPECT_EQ(sat.LoteCFeCanc().Count(), 0);
    EXPECT_EQ(sat.LoteCFe()[1].infCFe.ID, QStringLiteral("35240511222333000181599000040190001236543218"));
    // The month folder is 202405, taken from the document and not from today's date.
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("Vendas/11222333000181/202405/AD35240511222333000181599000040190001236543218.xml"))));

    GravarArquivo(lote, "<LoteCFeCanc>" + semDeclaracao(canc) + "</LoteCFeCanc>");
    ASSERT_TRUE(sat.LerLoteCFe(lote));
    // Each load replaces both lists, so the sales from the first batch are gone.
    EXPECT_EQ(sat.LoteCFe().Count(), 0);
    ASSERT_EQ(sat.LoteCFeCanc().Count(), 1);
    EXPECT_EQ(sat.LoteCFeCanc()[0].infCFe.chCanc, QStringLiteral("CFe35240511222333000181599000040190001236543218"));

    GravarArquivo(lote, semDeclaracao(venda));
    // A single sale without a batch root is not a batch: the result is false and the lists are
    // left empty.
    EXPECT_FALSE(sat.LerLoteCFe(lote));
    EXPECT_EQ(sat.LoteCFe().Count(), 0);

    // A document whose key is not a key is not written anywhere.
    GravarArquivo(lote, "<LoteCFe>" + semDeclaracao(venda).replace("CFe3524051122", "CFe/../../x") + "</LoteCFe>");
    // Unlike an authorised sale, where a failed save is only recorded, a bad key while saving a
    // batch raises an error.
    EXPECT_THROW(sat.LerLoteCFe(lote, true), EDAZuSATErro);
}

// The link to the extract is checked first and the loaded document second. The rest of the test
// covers how the link is cleared from both ends.
TEST_F(ComponenteSAT, PrintingGoesThroughTheLinkedExtract)
{
    EXPECT_EQ(mensagemDe([&] { sat.ImprimirExtrato(); }), QStringLiteral("Nenhum componente \"DAZuSATExtrato\" associado"));
    ExtratoGravado extrato;
    // Linking from the extract's side also sets the component's pointer, as the next line shows.
    extrato.SetDAZuSAT(&sat);
    EXPECT_EQ(sat.Extrato(), &extrato);
    EXPECT_EQ(mensagemDe([&] { sat.ImprimirExtratoResumido(); }), QStringLiteral("Nenhum CFe carregado na memória"));
    EXPECT_EQ(mensagemDe([&] { sat.ImprimirExtratoCancelamento(); }), QStringLiteral("Nenhum CFeCanc ou CFe carregado na memória"));
    prepararVenda();
    sat.EnviarDadosVenda();
    sat.ImprimirExtrato();
    sat.ImprimirExtratoResumido();
    sat.ImprimirExtratoCancelamento(); // only the sale loaded: allowed
    // "sat" throughout: the component passes no document and lets the extract read it from the
    // linked component.
    EXPECT_EQ(extrato.chamadas, (QStringList{"completo:sat", "resumido:sat", "cancelamento:sat"}));

    {
        ExtratoGravado segundo;
        sat.SetExtrato(&segundo);
        // A component has one extract, so linking the second releases the first.
        EXPECT_EQ(extrato.DAZuSAT(), nullptr);
        EXPECT_EQ(segundo.DAZuSAT(), &sat);
    }
    EXPECT_EQ(sat.Extrato(), nullptr); // cleared when the extract went away
    {
        // The other direction: the component dies first, and the extract must not keep a pointer
        // to it.
        auto outro = std::make_unique<TDAZuSAT>();
        extrato.SetDAZuSAT(outro.get());
    }
    EXPECT_EQ(extrato.DAZuSAT(), nullptr);
}

// Keeps in memory what the component would have mailed. Attachments from data and from files share
// one list of names, while dados holds the bytes of the last data attachment.
class MailGravado : public ISatMail {
public:
    void Clear() override { anexos.clear(); para.clear(); }
    void AddAddress(const QString &e) override { para << e; }
    void AddCC(const QString &e) override { cc << e; }
    void SetSubject(const QString &a) override { assunto = a; }
    void SetBody(const QString &c) override { corpo = c; }
    void SetAltBody(const QString &c) override { alternativo = c; }
    void AddAttachment(const QByteArray &d, const QString &n) override { anexos << n; dados = d; }
    void AddAttachmentFile(const QString &f) override { anexos << f; }
    void Send() override { ++envios; }
    QStringList para, cc, anexos;
    QString assunto, corpo, alternativo;
    QByteArray dados;
    int envios = 0;
};

TEST_F(ComponenteSAT, MailCarriesTheSaleDocument)
{
    EXPECT_EQ(mensagemDe([&] { sat.EnviarEmail(QStringLiteral("a@b.c"), QStringLiteral("x")); }),
              QStringLiteral("Componente DAZuMail não associado"));
    MailGravado mail;
    sat.SetMAIL(&mail);
    prepararVenda();
    sat.EnviarDadosVenda();
    // A file prefix is set to show that it does not reach the attachment, whose name still begins
    // with "AD".
    sat.ConfigArquivos().PrefixoArqCFe = QStringLiteral("VENDA");
    const QStringList msg{QStringLiteral("<b>Seu cupom</b>")}, cc{QStringLiteral("c@d.e")};
    sat.EnviarEmail(QStringLiteral("a@b.c"), QStringLiteral("CF-e"), &msg, &cc);
    EXPECT_EQ(mail.envios, 1);
    EXPECT_EQ(mail.anexos, QStringList{QStringLiteral("AD") + sat.CFe().infCFe.ID + QStringLiteral(".xml")});
    EXPECT_EQ(mail.dados, sat.CFe().XMLOriginal());
    // The alternative text is the HTML message without its tags.
    EXPECT_EQ(mail.alternativo, QStringLiteral("Seu cupom"));
    EXPECT_EQ(mail.cc, cc);
}

} // namespace

// ---- Answers as devices give them, per function: success, refusal, malformed ---------------------

TEST_F(ComponenteSAT, AnswersPerFunctionSuccessRefusalAndMalformed)
{
    // A resposta given as {} is a null QByteArray, while "" is empty but not null; the loop below
    // relies on this difference.
    struct Caso {
        const char *nome;
        QByteArray resposta;  // pushed to the fake; empty: the fake answers as a device
        int codigo;           // expected answer code when accepted
        const char *erro;     // part of the error message when refused
    };
    // One command with the answers tried on it; the call is wrapped so that a single loop can
    // drive them all.
    struct Funcao {
        const char *nome;
        std::function<void()> chamar;
        std::vector<Caso> casos;
    };
    // The malformed cases count fields as the separators split them: "{S}|08000" has 2. A 6000
    // answer ending in two bars after its message has 6 and lacks index 6; one more bar makes 7,
    // and the fault becomes an empty document.
    const Funcao funcoes[] = {
        {"ConsultarSAT",
         [&] { sat.ConsultarSAT(); },
         {
             {"sucesso", "{S}|08000|Equipamento SAT em operação|||", 8000, nullptr},
             {"recusa", "{S}|08098|SAT em processamento. Tente novamente.|||", 8098, nullptr},
             {"sem separador", "Equipamento SAT em operação", 0, "sem separador de campos"},
             {"vazia", "", 0, "resposta vazia"},
             {"sem a mensagem", "{S}|08000", 0, "2 campos, esperados ao menos 3"},
             {"sessão 0", "0|08000|Equipamento SAT em operação|||", 0, "Sessao retornada pelo SAT [0], diferente da enviada"},
             {"sessão ilegível", "x1|08000|Equipamento SAT em operação|||", 0,
              "Sessao retornada pelo SAT [x1], diferente da enviada"},
         }},
        {"EnviarDadosVenda",
         [&] {
             // The sale is rebuilt for each case, since a successful one replaces it with the
             // document from the device.
             prepararVenda();
             sat.EnviarDadosVenda();
         },
         {
             {"sucesso", {}, 6000, nullptr},
             {"recusa", "{S}|06001|1000|Código de ativação inválido.|||", 6001, nullptr},
             {"sem separador", "06000", 0, "sem separador de campos"},
             {"recusa sem o campo de erro", "{S}|06001|Código de ativação inválido||", 6001, nullptr},
             {"sem a mensagem", "{S}|06001", 0, "2 campos, esperados ao menos 3"},
             {"6000 sem o campo do documento", "{S}|06000|0000|Emitido com sucesso||", 0, "código 6000 com 6 campos, esperados 7"},
             {"6000 com o documento vazio", "{S}|06000|0000|Emitido com sucesso|||", 0, "documento vazio no campo 6"},
             {"sessão 0", "0|06001|1000|Código de ativação inválido.|||", 0, "diferente da enviada"},
         }},
        {"CancelarUltimaVenda",
         [&] { sat.CancelarUltimaVenda("CFe35240511222333000181590000010000010000011", "<CFeCanc/>"); },
         {
             {"recusa", "{S}|07007|1999|Erro de validação do conteúdo.|||", 7007, nullptr},
             {"sem separador", "07000", 0, "sem separador de campos"},
             {"recusa sem o campo de erro", "{S}|07007|Erro de validação do conteúdo.||", 7007, nullptr},
             {"sem a mensagem", "{S}|07007", 0, "2 campos, esperados ao menos 3"},
             {"7000 sem o campo do documento", "{S}|07000|0000|Cupom cancelado||", 0, "código 7000 com 6 campos, esperados 7"},
         }},
        {"ConsultarStatusOperacional",
         [&] { sat.ConsultarStatusOperacional(); },
         {
             {"sucesso", {}, 10000, nullptr},
             {"recusa", "{S}|10001|Código de ativação inválido|||", 10001, nullptr},
             {"10000 sem os campos", "{S}|10000|Resposta com Sucesso|||900004019", 0, "código 10000 com 6 campos"},
         }},
    };
    for (const Funcao &f : funcoes) {
        for (const Caso &c : f.casos) {
            SCOPED_TRACE(std::string(f.nome) + ": " + c.nome);
            // Null pushes nothing, so the fake behaves as a device; an empty text is pushed as an
            // empty answer.
            if (!c.resposta.isNull())
                fake.pushAnswer(c.resposta.isEmpty() ? QByteArray("") : c.resposta);
            const QString erro = mensagemDe(f.chamar);
            EXPECT_FALSE(sat.AguardandoResposta());
            if (c.erro) {
                EXPECT_TRUE(erro.contains(QString::fromUtf8(c.erro))) << erro.toStdString();
            } else {
                // A refusal by the device is not an error of the component: no exception, and the
                // code is there for the caller to read.
                EXPECT_EQ(erro, QStringLiteral("<nenhum erro>"));
                EXPECT_EQ(sat.Resposta().codigoDeRetorno(), c.codigo);
            }
        }
    }
}

// ---- Failure answers of every command, with and without the 4-digit error field -------------------

TEST_F(ComponenteSAT, FailureAnswersOfEveryCommandInBothFormsAreTheDevicesOwn)
{
    struct Comando {
        const char *nome;
        std::function<void()> chamar;
        std::vector<int> codigos; // the command's failure codes
    };
    // Builds the inclusive range plus the extra codes: faixa(4001, 4007, {4098, 4099}) gives nine,
    // 4001 to 4007 and then the two others.
    const auto faixa = [](int de, int ate, std::initializer_list<int> outros) {
        std::vector<int> v;
        for (int c = de; c <= ate; ++c)
            v.push_back(c);
        v.insert(v.end(), outros);
        return v;
    };
    // The ExtrairLogs entry holds a reference to this list, so it has to exist as long as the
    // table does.
    QStringList logs;
    const Comando comandos[] = {
        {"AtivarSAT", [&] { sat.AtivarSAT(1, QStringLiteral("11222333000181"), 35); }, faixa(4001, 4007, {4098, 4099})},
        {"ComunicarCertificadoICPBRASIL", [&] { sat.ComunicarCertificadoICPBRASIL("MIIB"); },
         faixa(5001, 5007, {5097, 5098, 5099})},
        {"EnviarDadosVenda",
         [&] {
             prepararVenda();
             sat.EnviarDadosVenda();
         },
         faixa(6001, 6098, {6099})},
        {"CancelarUltimaVenda", [&] { sat.CancelarUltimaVenda("CFe35240511222333000181590000010000010000011", "<CFeCanc/>"); },
         faixa(7001, 7007, {7098, 7099})},
        {"ConsultarSAT", [&] { sat.ConsultarSAT(); }, {8098, 8099}},
        {"TesteFimAFim", [&] { sat.TesteFimAFim("<CFe/>"); }, faixa(9001, 9002, {9098, 9099})},
        {"ConsultarStatusOperacional", [&] { sat.ConsultarStatusOperacional(); }, {10001, 10098, 10099}},
        {"ConfigurarInterfaceDeRede", [&] { sat.ConfigurarInterfaceDeRede(); }, faixa(12001, 12004, {12098, 12099})},
        {"AssociarAssinatura", [&] { sat.AssociarAssinatura(QStringLiteral("16587149000159"), QStringLiteral("assinatura")); },
         faixa(13001, 13004, {13098, 13099})},
        {"AtualizarSoftwareSAT", [&] { sat.AtualizarSoftwareSAT(); }, faixa(14001, 14002, {14098, 14099})},
        {"ExtrairLogs", [&] { sat.ExtrairLogs(logs); }, faixa(15001, 15002, {15098, 15099})},
        {"BloquearSAT", [&] { sat.BloquearSAT(); }, faixa(16001, 16004, {16098, 16099})},
        {"DesbloquearSAT", [&] { sat.DesbloquearSAT(); }, faixa(17001, 17004, {17098, 17099})},
        {"TrocarCodigoDeAtivacao", [&] { sat.TrocarCodigoDeAtivacao("12345678", 1, "87654321"); },
         faixa(18001, 18002, {18098, 18099})},
    };
    for (const Comando &c : comandos) {
        for (const int codigo : c.codigos) {
            // Devices send five digits: 4001 becomes "04001", while 10001 is left as it is.
            const QByteArray eeeee = QByteArray::number(codigo).rightJustified(5, '0');
            // The text contains the code, so a message left over from the previous round would not
            // match.
            const QByteArray texto = "Recusa " + eeeee + " do equipamento";
            const struct {
                const char *forma;
                QByteArray resposta;
                // Zero stands for an answer without the error field. Dropping that field moves the
                // message from index 3 to index 2, and both forms must yield the same message.
                int codigoDeErro;
            } formas[] = {
                {"seis campos, com o erro de 4 dígitos", "{S}|" + eeeee + "|1999|" + texto + "|0|Sem retorno da SEFAZ", 1999},
                {"cinco campos, sem o erro", "{S}|" + eeeee + "|" + texto + "||", 0},
            };
            for (const auto &f : formas) {
                SCOPED_TRACE(std::string(c.nome) + " " + eeeee.toStdString() + ": " + f.forma);
                // One pushed answer per call. If a command failed before reaching the library, its
                // answer would stay queued and disturb the next round.
                fake.pushAnswer(f.resposta);
                EXPECT_EQ(mensagemDe(c.chamar), QStringLiteral("<nenhum erro>"));
                EXPECT_FALSE(sat.AguardandoResposta());
                EXPECT_EQ(sat.Resposta().codigoDeRetorno(), codigo);
                EXPECT_EQ(sat.Resposta().codigoDeErro(), f.codigoDeErro);
                EXPECT_EQ(sat.Resposta().mensagemRetorno(), QString::fromUtf8(texto));
            }
        }
    }

    // Too short to carry session, code and message, or a 6000 / 7000 without its document: incomplete.
    const struct {
        const char *nome;
        QByteArray resposta;
        std::function<void()> chamar;
        const char *erro;
    } curtas[] = {
        {"venda sem mensagem", "{S}|06001", [&] { sat.EnviarDadosVenda(QByteArray("<CFe/>")); }, "2 campos, esperados ao menos 3"},
        {"6000 com seis campos", "{S}|06000|0000|Emitido com sucesso|0|", [&] { sat.EnviarDadosVenda(QByteArray("<CFe/>")); },
         "código 6000 com 6 campos, esperados 7"},
        {"7000 com seis campos", "{S}|07000|0000|Cupom cancelado|0|", [&] { sat.CancelarUltimaVenda("CFe1", "<CFeCanc/>"); },
         "código 7000 com 6 campos, esperados 7"},
        {"ativação sem mensagem", "{S}|04001", [&] { sat.AtivarSAT(1, QStringLiteral("11222333000181"), 35); },
         "2 campos, esperados ao menos 3"},
    };
    // These answers are refused by the component itself. Both the common beginning and the detail
    // are checked, since the detail alone tells a missing message from a missing document.
    for (const auto &c : curtas) {
        SCOPED_TRACE(c.nome);
        fake.pushAnswer(c.resposta);
        const QString erro = mensagemDe(c.chamar);
        EXPECT_TRUE(erro.startsWith(QStringLiteral("Resposta do SAT incompleta"))) << erro.toStdString();
        EXPECT_TRUE(erro.contains(QString::fromUtf8(c.erro))) << erro.toStdString();
    }
}

TEST_F(ComponenteSAT, CancellationWithAttributesOnSeveralLinesKeepsItsKey)
{
    const QByteArray chave = "35240511222333000181590000010000020000028";
    const QByteArray venda = "35240511222333000181590000010000010000011";
    // The attributes are spread over several lines, with Id after versao, so reading the key can't
    // depend on the root being written on one line.
    const QByteArray doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<CFeCanc>\r\n  <infCFe\r\n    versao=\"0.08\"\r\n"
                           "    Id=\"CFe" + chave + "\"\r\n    chCanc=\"CFe" + venda +
                           "\">\r\n    <dEmi>20240510</dEmi><hEmi>103000</hEmi>\r\n"
                           "    <ide><cUF>35</cUF><nCFe>000002</nCFe></ide>\r\n"
                           "    <total><vCFe>1.00</vCFe></total>\r\n  </infCFe>\r\n</CFeCanc>";
    fake.pushAnswer("{S}|07000|0000|Cupom cancelado com sucesso|||" + doc.toBase64() + "|20240510103000|CFe" + chave +
                    "|1.00||QQ==");
    EXPECT_EQ(mensagemDe([&] { sat.CancelarUltimaVenda("CFe" + venda, "<CFeCanc/>"); }), QStringLiteral("<nenhum erro>"));
    ASSERT_EQ(sat.Resposta().codigoDeRetorno(), 7000);
    EXPECT_EQ(sat.CFeCanc().infCFe.ID, QString::fromLatin1(chave));
    EXPECT_EQ(sat.CFeCanc().infCFe.chCanc, QStringLiteral("CFe") + QString::fromLatin1(venda));
    // The number is read as an integer, so the leading zeros of "000002" disappear.
    EXPECT_EQ(sat.CFeCanc().ide.nCFe, 2);
    EXPECT_EQ(sat.CFeCanc().Total.vCFe.toString(2), QStringLiteral("1.00"));
}

TEST_F(ComponenteSAT, DocumentThatIsNotXmlInAnAnswerIsTheComponentsError)
{
    // The base64 is valid but the XML inside stops in the middle of a tag, so decoding works and
    // parsing fails.
    fake.pushAnswer("{S}|07000|0000|Cupom cancelado com sucesso|||" + QByteArray("<CFeCanc><infCFe").toBase64() +
                    "|20240510103000|CFe1|1.00||QQ==");
    const QString erro = mensagemDe([&] { sat.CancelarUltimaVenda("CFe1", "<CFeCanc/>"); });
    EXPECT_TRUE(erro.startsWith(QStringLiteral("Documento inválido na resposta do SAT"))) << erro.toStdString();
    // The parser's position is kept in the message. Had the parser's own exception type escaped,
    // mensagemDe would not have caught it.
    EXPECT_TRUE(erro.contains(QStringLiteral("XML mal formado (linha 1, coluna"))) << erro.toStdString();
}
