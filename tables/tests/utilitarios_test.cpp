// The table utilities: the buttons by the settings, the scale test's time-out and texts on the fake scale, the SAT
// query on the fake SAT device library, and the screens each button opens with its argument.
#include "tables/uControleMesaUtilitarios.h"

#include "mesa_apoio.h"
#include "core/RegistroTelas.h"
#include "settings_print/Balanca.h"
#include "settings_print/ChavesConfiguracao.h"
#include "settings_print/ServicosSAT.h"
#include "testsupport/DispositivoSATTeste.h"
#include "testsupport/FakeBalanca.h"
#include "testsupport/fakesat/FakeSat.h"

#include <QLabel>
#include <QPlainTextEdit>

using namespace mesa;
namespace chaves = settings_print::chaves;

namespace {

// Both the screen registry and the SAT service are process-wide, so this fixture resets them
// around each test. Otherwise one test's fake screens or device would still be installed when the
// next one runs.
class Utilitarios : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        core::limpaRegistroTelas();
    }
    void TearDown() override
    {
        // The registered factories capture a local list of their test by reference, and that list
        // is gone by now. The registry has to be emptied before anything else can open a screen.
        core::limpaRegistroTelas();
        settings_print::setFabricaDispositivoSAT({});
        // The SAT test installs the address of an object on its own stack, so the pointer is
        // cleared here before another test could follow it.
        settings_print::setConfiguracaoSAT(nullptr);
        Fixture::TearDown();
    }
};

} // namespace

TEST_F(Utilitarios, DrawerAndScaleButtonsFollowTheirSettings)
{
    // The two settings always get opposite values, so a button wired to the other one's setting
    // fails in both passes. With ligado false the drawer button must be disabled and the scale
    // button enabled. The form is built after the writes, inside the loop, so each pass sees its
    // own values.
    for (const bool ligado : {false, true}) {
        chaves::CKUTILIZAGAVETA.gravar(ligado);
        chaves::CKUTILIZABALANCA.gravar(!ligado);
        tables::TfrmControleMesaUtilitarios f;
        EXPECT_EQ(f.btGaveta->isEnabled(), ligado);
        EXPECT_EQ(f.btBalanca->isEnabled(), !ligado);
    }
}

TEST_F(Utilitarios, EachButtonOpensItsScreenWithItsArgument)
{
    QStringList abertas;
    // Four fake factories stand in for the real screens, and each records how it was called
    // instead of showing anything of its own.
    for (const char *classe : {"TfrmConsVendaSAT", "TfrmReimpressaoCupom", "TfrmPDVMenuFiscalECF", "TfrmCaixaLancaMovimento"})
        core::registraTela(QLatin1String(classe), [&abertas, classe](const core::ArgumentosTela &a) -> QDialog * {
            // One entry reads class, colon, argument text, then "+owner" only when an owner was
            // passed. A reprint opened with C from the form gives "TfrmReimpressaoCupom:C+owner".
            abertas << QLatin1String(classe) + QLatin1Char(':') + a.texto + (a.owner ? QStringLiteral("+owner") : QString());
            return new QDialog;
        });
    tables::TfrmControleMesaUtilitarios f;
    // The click order is the order of the expected list below. Cancelling and reprinting a SAT
    // sale open the same screen with no text, while the two non-fiscal buttons share a class and
    // differ by C and I, and the two cash buttons by E and S.
    for (QPushButton *b : {f.btCancelarsat, f.btReimpressaosat, f.btCancelarcupomnaofiscal, f.btReimpressaonaofiscal,
                           f.btImpressorafiscal, f.btSuprimento, f.btSangria})
        b->click();
    EXPECT_EQ(abertas, (QStringList{QStringLiteral("TfrmConsVendaSAT:+owner"), QStringLiteral("TfrmConsVendaSAT:+owner"),
                                    QStringLiteral("TfrmReimpressaoCupom:C+owner"), QStringLiteral("TfrmReimpressaoCupom:I+owner"),
                                    QStringLiteral("TfrmPDVMenuFiscalECF:+owner"), QStringLiteral("TfrmCaixaLancaMovimento:E+owner"),
                                    QStringLiteral("TfrmCaixaLancaMovimento:S+owner")}));
    EXPECT_TRUE(dialogos.shown().size() == 7); // the seven modal screens, no message
    for (const auto &s : dialogos.shown())
        EXPECT_EQ(s.kind, testsupport::ShownDialog::Modal);
}

TEST_F(Utilitarios, ScaleTestTimeOutAndTexts)
{
    // Values up to and including 1000 become 2000 and anything above passes unchanged. This is a
    // replacement, not a minimum: 1001 stays 1001, below what 1000 gives.
    EXPECT_EQ(settings_print::TimeOutTesteUtilitarios(500), 2000);
    EXPECT_EQ(settings_print::TimeOutTesteUtilitarios(1000), 2000);
    EXPECT_EQ(settings_print::TimeOutTesteUtilitarios(1001), 1001);
    EXPECT_EQ(settings_print::TimeOutTesteUtilitarios(3000), 3000);

    testsupport::FakeBalanca balanca;
    chaves::CKUTILIZABALANCA.gravar(true);
    chaves::CBBALANCAMODELO.gravar(1);
    // The fake scale supplies the port name, so the dialog reaches it through the same setting as
    // a real one.
    chaves::CBBALANCAPORTASERIAL.gravar(balanca.porta());
    // The same rule is seen through the dialog: a stored 500 is used as 2000, a stored 3000 as it
    // is.
    for (const auto &[configurado, usado] : {std::pair{500, 2000}, std::pair{3000, 3000}}) {
        chaves::EDBALANCATIMEOUT.gravar(configurado);
        tables::TfrmControleMesaUtilitariosBalanca t;
        EXPECT_EQ(t.timeOutLeitura(), usado);
    }
    // The scale answers at once below; the limit only gives a loaded machine room.
    chaves::EDBALANCATIMEOUT.gravar(30000);
    tables::TfrmControleMesaUtilitariosBalanca t;
    // The fake is told its answer before the click. The 1452 it sends is shown as "1,452", with
    // three decimals and a decimal comma.
    balanca.responde(testsupport::FakeBalanca::Modo::Peso, 1452);
    t.btTestar->click();
    EXPECT_EQ(t.lbPesoLido->text(), QStringLiteral("1,452"));
    // The raw answer is shown byte by byte: the control bytes 2 and 3 appear as #2 and #3, around
    // the five digits 01452.
    EXPECT_EQ(t.lbResposta->text(), QStringLiteral("#2 0 1 4 5 2 #3 "));
    EXPECT_EQ(t.meMensagem->toPlainText(), QStringLiteral("Leitura OK !"));
    EXPECT_TRUE(t.btTestar->isEnabled());
    // An unstable weight is a normal outcome of the test. It is told in the dialog's own message
    // field, so no box may have been shown by the end of this part.
    balanca.responde(testsupport::FakeBalanca::Modo::Instavel);
    t.btTestar->click();
    EXPECT_EQ(t.meMensagem->toPlainText(), QStringLiteral("Peso Instavel ! \nTente Nova Leitura"));
    EXPECT_TRUE(dialogos.shown().isEmpty());

    // A port that does not open: the error box, and the button is back.
    chaves::CBBALANCAPORTASERIAL.gravar(dir.filePath(QStringLiteral("nao-existe")));
    // A new dialog is built after the port setting changed, pointing at a file that does not exist
    // in the test's directory.
    tables::TfrmControleMesaUtilitariosBalanca erro;
    erro.btTestar->click();
    ASSERT_EQ(dialogos.shown().size(), 1);
    // Only the fixed beginning is compared, because the details after it depend on how the port
    // failed to open.
    EXPECT_TRUE(dialogos.shown()[0].text.startsWith(QStringLiteral("Erro ao executar o teste, verifique as configurações! Detalhes do erro:\r\n")));
    EXPECT_EQ(dialogos.shown()[0].title, QStringLiteral("Atenção"));
    EXPECT_TRUE(erro.btTestar->isEnabled());
}

TEST_F(Utilitarios, SatQueryShowsTheDevicesMessageAndSendsTheConfiguredActivationCode)
{
    testsupport::FakeSat fake(QStringLiteral(FAKESAT_PATH));
    // The fake device and the settings must hold the same activation code, and the library path in
    // the settings must be the one the fake controls.
    fake.setActivation("87654321");
    chaves::EDCAMINHODLLSAT.gravar(QStringLiteral(FAKESAT_PATH));
    chaves::EDSATCODATIVACAO.gravar(QStringLiteral("87654321"));
    chaves::EDSATVERSAOLAYOUT.gravar(QString());
    // Declared before the forms so that it outlives them: locals are destroyed in reverse order,
    // and the service keeps only its address.
    settings_print::ConfiguracaoSATChaves configuracao;
    settings_print::setConfiguracaoSAT(&configuracao);
    settings_print::setFabricaDispositivoSAT(testsupport::dispositivoSATDAZu);

    tables::TfrmControleMesaUtilitarios f;
    f.btConsultarSat->click();
    // The layout version is asked of the device with the activation code of the settings.
    const auto j = fake.journal();
    // Asserted, not just expected, because the lines below index the journal. The status query
    // must come first and the SAT query last; calls between them are allowed.
    ASSERT_GE(j.size(), 2);
    EXPECT_EQ(j[0].value(0), QStringLiteral("ConsultarStatusOperacional"));
    EXPECT_EQ(j[0].value(2), QStringLiteral("87654321"));
    EXPECT_EQ(j.last().value(0), QStringLiteral("ConsultarSAT"));
    EXPECT_EQ(mensagens(dialogos), QStringList{QStringLiteral("SAT em operação")});

    // An error code still shows the device's message.
    dialogos.clear();
    // The box shows only the third field of the answer, without the code 08098 in front of it.
    fake.pushAnswer("{S}|08098|SAT em processamento. Tente novamente.|||");
    f.btConsultarSat->click();
    EXPECT_EQ(mensagens(dialogos), QStringList{QStringLiteral("SAT em processamento. Tente novamente.")});

    // A library that cannot be loaded: the platform's error, and the panel stays open.
    dialogos.clear();
    chaves::EDCAMINHODLLSAT.gravar(dir.filePath(QStringLiteral("nao-existe/libsat.so")));
    tables::TfrmControleMesaUtilitarios outro;
    outro.btConsultarSat->click();
    // The loader's wording differs between platforms, so the test only asks for one box that is
    // not empty and is not the earlier success message.
    ASSERT_EQ(mensagens(dialogos).size(), 1);
    EXPECT_FALSE(mensagens(dialogos)[0].isEmpty());
    EXPECT_NE(mensagens(dialogos)[0], QStringLiteral("SAT em operação"));
}

TEST_F(Utilitarios, WithoutTheSatServiceTheQuerySaysSo)
{
    // No SAT configuration or factory is installed here, so the button has to answer with the text
    // used for an unavailable screen.
    tables::TfrmControleMesaUtilitarios f;
    f.btConsultarSat->click();
    EXPECT_EQ(mensagens(dialogos), QStringList{core::textoTelaIndisponivel()});
}
