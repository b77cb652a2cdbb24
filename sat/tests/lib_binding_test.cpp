// Binding to the device library, against the fake library built beside the tests.
#include "sat/DAZuSAT.h"
#include "testsupport/fakesat/FakeSat.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace sat;

namespace {

// Runs f and returns the text of the component's own exception, so tests can compare exact
// messages. The marker text makes a missing exception fail with a clear difference; an exception
// of another type isn't caught here and fails the test.
QString mensagemDe(const std::function<void()> &f)
{
    try {
        f();
    } catch (const EDAZuSATErro &e) {
        return e.message();
    }
    return QStringLiteral("<nenhum erro>");
}

// Sets up a component with the dynamic model and both callbacks, but leaves the library name and
// Inicializar to each test. Members are destroyed in reverse order, so sat goes before the fake.
class Binding : public ::testing::Test {
protected:
    void SetUp() override
    {
        sat.SetModelo(TDAZuSATModelo::satDinamico_stdcall);
        sat.OnGetcodigoDeAtivacao = [](QString &c) { c = QStringLiteral("12345678"); };
        sessoes = 500;
        // Increments before handing out, so the first command of a test gets session 501.
        sat.OnGetNumeroSessao = [this](int &n) { n = ++sessoes; };
    }
    testsupport::FakeSat fake{QStringLiteral(FAKESAT_PATH)};
    TDAZuSAT sat;
    int sessoes = 0;
};

TEST_F(Binding, MissingFileIsReportedWithItsPath)
{
    sat.SetNomeDLL(QStringLiteral("/nao/existe/libsat.so"));
    // A name with a folder is checked as a file first, so the error names the path and not a
    // function.
    EXPECT_EQ(mensagemDe([&] { sat.Inicializar(); }), QStringLiteral("Arquivo não encontrado: /nao/existe/libsat.so"));
    EXPECT_FALSE(sat.Inicializado());
}

TEST_F(Binding, BareNameGoesToTheLibrarySearch)
{
    sat.SetNomeDLL(QStringLiteral("libsat-inexistente-vantora.so"));
    // A bare name skips the file check, since the system's library search may find it. The failure
    // then appears at the first function to be bound, AssociarAssinatura.
    EXPECT_EQ(mensagemDe([&] { sat.Inicializar(); }),
              QStringLiteral("Erro ao carregar a função: AssociarAssinatura na Biblioteca: libsat-inexistente-vantora.so"));
}

TEST_F(Binding, FolderGetsTheDefaultFileName)
{
    // Outer blanks are trimmed and a name ending in a slash counts as a folder, which gets
    // libsat.so appended. An empty name leaves just that file name.
    sat.SetNomeDLL(QStringLiteral(" /opt/sat/ "));
    EXPECT_EQ(sat.NomeDLL(), QStringLiteral("/opt/sat/libsat.so"));
    sat.SetNomeDLL(QString());
    EXPECT_EQ(sat.NomeDLL(), QStringLiteral("libsat.so"));
}

TEST_F(Binding, MissingRequiredFunctionStopsTheInitialisation)
{
    const QString caminho = QStringLiteral(FAKESAT_SEMENVIAR_PATH);
    sat.SetNomeDLL(caminho);
    EXPECT_EQ(mensagemDe([&] { sat.Inicializar(); }),
              QStringLiteral("Erro ao carregar a função: EnviarDadosVenda na Biblioteca: ") + caminho);
    EXPECT_FALSE(sat.Inicializado());
    // After the failed start the component must refuse commands itself instead of calling into a
    // partly bound library.
    EXPECT_EQ(mensagemDe([&] { sat.ConsultarSAT(); }), QStringLiteral("DAZuSAT não foi inicializado corretamente"));
}

TEST_F(Binding, LibraryWithoutTheOptionalFunctionInitialises)
{
    const QString caminho = QStringLiteral(FAKESAT_SEMULTIMA_PATH);
    // This test loads another build of the library, so it needs a journal of its own; the
    // fixture's fake belongs to a different file.
    testsupport::FakeSat outro(caminho);
    sat.SetNomeDLL(caminho);
    sat.Inicializar();
    EXPECT_TRUE(sat.Inicializado());
    // The missing optional function is reported when it is called, not during Inicializar.
    EXPECT_EQ(mensagemDe([&] { sat.ConsultarUltimaSessaoFiscal(); }),
              QStringLiteral("Erro ao carregar a função: ConsultarUltimaSessaoFiscal na Biblioteca: ") + caminho);
    // The failed call must not leave the component waiting for an answer, nor reach the library.
    // The ConsultarSAT below shows that it still works afterwards.
    EXPECT_FALSE(sat.AguardandoResposta());
    EXPECT_TRUE(outro.journal().isEmpty());
    sat.ConsultarSAT();
    EXPECT_EQ(sat.Resposta().codigoDeRetorno(), 8000);
}

TEST_F(Binding, ArgumentsReachTheLibraryInOrder)
{
    sat.SetNomeDLL(fake.caminho());
    sat.Inicializar();
    // Starts the journal afresh after the initialisation, so that entry 0 is the first command
    // below.
    fake.reset();
    sat.AtivarSAT(1, QStringLiteral("11.222.333/0001-81"), 35);
    sat.AssociarAssinatura(QStringLiteral("16.587.149/0001-59 11.222.333/0001-81"), QStringLiteral("assinatura"));
    sat.ConsultarSAT();
    sat.ConsultarNumeroSessao(77);
    sat.ComunicarCertificadoICPBRASIL(QByteArray());
    // An empty code with option 1 is replaced by the activation code from the callback. The next
    // call, with option 2, passes its own code "EMERG" through.
    sat.TrocarCodigoDeAtivacao(QByteArray(), 1, "87654321");
    sat.TrocarCodigoDeAtivacao("EMERG", 2, "1111");
    const auto j = fake.journal();
    // Fatal on purpose of the indexing below, which would run past the end of a shorter journal.
    ASSERT_EQ(j.size(), 7);
    EXPECT_EQ(j[0], (QStringList{"AtivarSAT", "501", "1", "12345678", "11222333000181", "35"}));
    // Both CNPJs are reduced to digits and the blank between them goes too, leaving 28 digits in a
    // row.
    EXPECT_EQ(j[1], (QStringList{"AssociarAssinatura", "502", "12345678", "1658714900015911222333000181", "assinatura"}));
    EXPECT_EQ(j[2], (QStringList{"ConsultarSAT", "503"}));
    EXPECT_EQ(j[3], (QStringList{"ConsultarNumeroSessao", "504", "12345678", "77"}));
    EXPECT_EQ(j[4], (QStringList{"ComunicarCertificadoICPBRASIL", "505", "12345678", ""})); // "" never null
    // The new code is sent twice, as code and confirmation, though the caller gives it once.
    EXPECT_EQ(j[5], (QStringList{"TrocarCodigoDeAtivacao", "506", "12345678", "1", "87654321", "87654321"}));
    EXPECT_EQ(j[6], (QStringList{"TrocarCodigoDeAtivacao", "507", "EMERG", "2", "1111", "1111"}));
}

TEST_F(Binding, AnswersAreCopiedOutOfTheLibraryBuffer)
{
    sat.SetNomeDLL(fake.caminho());
    sat.Inicializar();
    fake.pushAnswer("{S}|08000|primeira|||");
    fake.pushAnswer("{S}|08000|segunda|||");
    const QByteArray a = sat.SAT().ConsultarSAT();
    const QByteArray b = sat.SAT().ConsultarSAT(); // overwrites the buffer of the first answer
    // Checked after the second call, when a pointer into the library's buffer would already show
    // "segunda".
    EXPECT_TRUE(a.endsWith("|08000|primeira|||")) << a.constData();
    EXPECT_TRUE(b.endsWith("|08000|segunda|||"));
}

TEST_F(Binding, ReleaseAndBindAgain)
{
    sat.SetNomeDLL(fake.caminho());
    sat.Inicializar();
    sat.DesInicializar();
    EXPECT_FALSE(sat.Inicializado());
    // Goes through SAT() directly, so the binding object itself has to refuse the call once it is
    // released.
    EXPECT_THROW(sat.SAT().ConsultarSAT(), EDAZuSATErro); // unbound
    sat.Inicializar();
    sat.ConsultarSAT();
    EXPECT_EQ(sat.Resposta().codigoDeRetorno(), 8000);
}

TEST(BindingBase, WithoutModelEveryCommandIsRefused)
{
    TDAZuSAT sat;
    EXPECT_EQ(mensagemDe([&] { sat.Inicializar(); }), QStringLiteral("Modelo de SAT não definido"));
    const QString m = mensagemDe([&] { sat.SAT().EnviarDadosVenda("x"); });
    EXPECT_TRUE(m.startsWith(QStringLiteral("Procedure: EnviarDadosVenda \r\n não implementada para o SAT: Não Definido"))) << m.toStdString();
    EXPECT_TRUE(m.contains(QStringLiteral("Ajude no desenvolvimento do DAZuSAT. ")));
    EXPECT_EQ(sat.ModeloStr(), QStringLiteral("Não Definido"));
}

TEST(BindingBase, ModelRules)
{
    TDAZuSAT sat;
    // The integrator model needs its component assigned beforehand. The refusal leaves the object
    // usable, as the next SetModelo shows.
    EXPECT_EQ(mensagemDe([&] { sat.SetModelo(TDAZuSATModelo::mfe_Integrador_XML); }),
              QStringLiteral("Componente DAZuIntegrador não atribuido a DAZuSAT"));
    sat.SetModelo(TDAZuSATModelo::satDinamico_stdcall);
    EXPECT_EQ(sat.ModeloStr(), QStringLiteral("Emulador_SAT_Dinamico"));
    testsupport::FakeSat fake(QStringLiteral(FAKESAT_PATH));
    sat.SetNomeDLL(fake.caminho());
    sat.Config().infCFe_versaoDadosEnt = 0.08;
    sat.Inicializar();
    sat.SetModelo(TDAZuSATModelo::satDinamico_stdcall); // same value: accepted
    // A different model is refused while the library is initialised, even satNenhum;
    // DesInicializar has to come first.
    EXPECT_EQ(mensagemDe([&] { sat.SetModelo(TDAZuSATModelo::satNenhum); }),
              QStringLiteral("Não é possível mudar o Modelo com o SAT Inicializado"));
}

} // namespace
