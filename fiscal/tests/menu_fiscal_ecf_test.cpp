// The fiscal printer's menu against the scripted printer and card-terminal client: readings, the Z reduction
// question, the reading range, errors with the printer left off, and the card terminal's administrative
// functions with their callbacks.
#include "core/RegistroTelas.h"
#include "fiscal/GerarECF.h"
#include "fiscal/Telas.h"
#include "fiscal/uPDVMenuFiscalECF.h"
#include "settings_print/ChavesConfiguracao.h"
#include "testsupport/EcfRoteirizado.h"
#include "testsupport/ImprimeQt.h"
#include "testsupport/PastaAplicacao.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/TefRoteirizado.h"

#include <QDateEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <gtest/gtest.h>

using fiscal::TfrmPDVMenuFiscalECF;
using platform::TDAZuECFEstado;
namespace ch = settings_print::chaves;

namespace {

// Gives out a shared_ptr whose deleter does nothing, so the form can hold a fixture member without
// destroying it. The object must therefore outlive the pointers made from it; here the forms are
// locals of the test body and go before the fixture does.
template <typename T>
std::shared_ptr<T> naoDono(T &t)
{
    return std::shared_ptr<T>(&t, [](T *) {});
}

const QString kPerguntaZ =
    QStringLiteral("A Redução Z vai bloquear o ECF até o próximo dia útil. Confirma a geração da Redução Z?");

// Replaces the printer, the card terminal and the waiting by scripted members through the global
// environment. A test scripts them first, then builds the form and clicks, and at the end compares
// the recorded commands and dialogs.
class MenuFiscalECF : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without
        // its application folder.
        ASSERT_TRUE(pasta.valida());
        fiscal::ambienteECF().impressora = [this] { return naoDono<platform::FiscalPrinter>(ecf); };
        fiscal::ambienteECF().tef = [this] { return naoDono<platform::TefClient>(tef); };
        // Waits are written down instead of slept, so the test of the repeated prompt runs at once
        // and can still check the times.
        fiscal::ambienteECF().espera = [this](int ms) { esperas << ms; };
    }
    // The functions set above capture this fixture, while the environment is global and outlives
    // it. Emptying it here keeps a later test from calling into a destroyed object.
    void TearDown() override { fiscal::ambienteECF() = {}; }

    // The printer's commands without its answers to questions.
    QStringList comandos() const
    {
        QStringList r;
        // Estado is dropped on an exact match and the configuration calls by their prefix. Other
        // queries, such as Subtotal and TotalPago, stay in the list and have to be expected by the
        // tests.
        for (const QString &c : ecf.comandos)
            if (c != QLatin1String("Estado") && !c.startsWith(QLatin1String("Configura")))
                r << c;
        return r;
    }

    testsupport::PastaAplicacao pasta;
    testsupport::EcfRoteirizado ecf;
    testsupport::TefRoteirizado tef;
    testsupport::ScriptedDialogs dialogos;
    QList<int> esperas;
};

struct CasoZ {
    // Used as the suffix of the generated test name, so it must be unique and made of letters,
    // digits or underscores.
    const char *nome;
    TDAZuECFEstado estado;
    std::optional<core::MsgResult> resposta; // none: no question
    bool reduz;
};

class MenuReducaoZ : public MenuFiscalECF, public ::testing::WithParamInterface<CasoZ> {};

// The answer has to be queued before the click, because the question is put and answered inside
// it. Where no question is expected nothing is queued, and the message list must be empty.
TEST_P(MenuReducaoZ, AsksUnlessAReductionIsDue)
{
    const CasoZ &c = GetParam();
    ecf.estado = c.estado;
    if (c.resposta)
        dialogos.answer(*c.resposta);
    TfrmPDVMenuFiscalECF f;
    f.btnReducaoZ->click();
    EXPECT_EQ(dialogos.messages(), c.resposta ? QStringList{kPerguntaZ} : QStringList{});
    // Even when the user refuses, the printer is switched on and off again: the expected commands
    // are then Ativar and Desativar with nothing between them.
    QStringList esperado{QStringLiteral("Ativar")};
    if (c.reduz)
        esperado << QStringLiteral("ReducaoZ");
    esperado << QStringLiteral("Desativar");
    EXPECT_EQ(comandos(), esperado);
    EXPECT_FALSE(ecf.Ativo());
}

// A printer that already requires the reduction gets it without a question. A free one gets it
// after Yes and is left alone after No.
INSTANTIATE_TEST_SUITE_P(Estados, MenuReducaoZ,
                         ::testing::Values(CasoZ{"devida", TDAZuECFEstado::estRequerZ, std::nullopt, true},
                                           CasoZ{"confirmada", TDAZuECFEstado::estLivre, core::MsgResult::Yes, true},
                                           CasoZ{"recusada", TDAZuECFEstado::estLivre, core::MsgResult::No, false}),
                         [](const auto &info) { return std::string(info.param.nome); });

TEST_F(MenuFiscalECF, FiscalMemoryReadingsUseTheChosenRange)
{
    TfrmPDVMenuFiscalECF f;
    EXPECT_TRUE(f.rbData->isChecked());
    // The proposed period runs from the first day of the current month up to today.
    EXPECT_EQ(f.edDataDe->date(), QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1));
    EXPECT_EQ(f.edDataAte->date(), QDate::currentDate());
    // Fixed dates replace the proposal, so the expected command text does not change with the day
    // the test runs.
    f.edDataDe->setDate(QDate(2026, 3, 1));
    f.edDataAte->setDate(QDate(2026, 3, 31));
    f.btnLeituraMFS->click();
    // From here on the number range counts: the dates are still filled in, but the next memory
    // reading carries 5 and 9 in their place.
    f.rbCOO->setChecked(true);
    f.edCOODe->setValue(5);
    f.edCOOAte->setValue(9);
    f.btnLeituraMF->click();
    f.btnLeituraX->click();
    // Each of the three buttons opens and closes the printer for itself, which gives three Ativar
    // and Desativar pairs. Dates are passed in year-month-day form.
    EXPECT_EQ(comandos(), (QStringList{QStringLiteral("Ativar"), QStringLiteral("LeituraMemoriaFiscal 2026-03-01|2026-03-31|S"),
                                       QStringLiteral("Desativar"), QStringLiteral("Ativar"),
                                       QStringLiteral("LeituraMemoriaFiscal 5|9|C"), QStringLiteral("Desativar"),
                                       QStringLiteral("Ativar"), QStringLiteral("LeituraX"), QStringLiteral("Desativar")}));
    EXPECT_EQ(dialogos.count(), 0);
}

TEST_F(MenuFiscalECF, PrinterSettingsAreReadAtCreation)
{
    ch::CBECFPORTA.gravar(QStringLiteral("/dev/ttyS0"));
    ch::CKECFBLOQUEIAMOUSETECLADO.gravar(true);
    TfrmPDVMenuFiscalECF f;
    // Written after the form exists and before the click. A form that read the setting when
    // clicked would configure ttyS9; the expected port is still ttyS0.
    ch::CBECFPORTA.gravar(QStringLiteral("/dev/ttyS9"));
    f.btnLeituraX->click();
    EXPECT_EQ(ecf.configuracao.Porta, QStringLiteral("/dev/ttyS0"));
    EXPECT_TRUE(ecf.configuracao.BloqueiaMouseTeclado);
}

TEST_F(MenuFiscalECF, FailingReadingShowsTheErrorAndLeavesThePrinterOff)
{
    // Names the printer command that is to fail; its name comes back in the error text below.
    ecf.falhas = {QStringLiteral("LeituraX")};
    TfrmPDVMenuFiscalECF f;
    f.btnLeituraX->click();
    EXPECT_EQ(dialogos.messages(), QStringList{QStringLiteral("Erro ao completar o procedimento:\r\nFalha: LeituraX")});
    // The failing command is not the last one: the printer is switched off on the error path as
    // well, otherwise it would stay active after the message.
    EXPECT_EQ(comandos().last(), QStringLiteral("Desativar"));
    EXPECT_FALSE(ecf.Ativo());
}

TEST_F(MenuFiscalECF, NoPrinterLibraryIsShownAsTheProcedureError)
{
    // Takes out the printer function that SetUp installed, which leaves the form with no printer
    // to ask for.
    fiscal::ambienteECF() = {};
    TfrmPDVMenuFiscalECF f;
    f.btnLeituraX->click();
    // The text has the same opening line as a failed reading, so a missing printer reaches the
    // user in the same form as a failing command.
    EXPECT_EQ(dialogos.messages(),
              QStringList{QStringLiteral("Erro ao completar o procedimento:\r\nBiblioteca de impressora fiscal não configurada.")});
}

TEST_F(MenuFiscalECF, TefAdministrativeFunctionAnswersTheClientsCallbacks)
{
    // The number chosen here has to come back in both client calls checked below, Inicializar 4
    // and ADM 4.
    ch::CBTEFGP.gravar(4);
    // The client's first question about the printer's state must be answered with N in this state,
    // and the subtotal and closing commands expected below are the non-fiscal ones.
    ecf.estado = TDAZuECFEstado::estNaoFiscal;
    // Two answers are enough for the whole run: one for the approval notice and one for the
    // receipt question. The question about another form of payment must not use one up.
    dialogos.answer(core::MsgResult::Ok);
    dialogos.answer(core::MsgResult::Yes);
    // Each starts at the opposite of its expected value, so a callback that did not run could not
    // pass the checks.
    bool outraForma = true, pergunta = false, ok = false;
    QList<int> respostas;
    QStringList infos;
    // Runs inside the click on the administrative button and plays the client's side. Capturing
    // the locals by reference works because the click returns before they go out of scope.
    tef.aoADM = [&](testsupport::TefRoteirizado &t) {
        infos << t.informacao(platform::TDAZuTEFDInfoECF::ineEstadoECF);
        ok = t.mensagem(platform::TDAZuTEFDOperacaoMensagem::opmOK, QStringLiteral("Transação aprovada"));
        pergunta = t.mensagem(platform::TDAZuTEFDOperacaoMensagem::opmYesNo, QStringLiteral("Imprimir comprovante?"));
        // This text is answered No without being shown; it is missing from the expected dialogs
        // further down.
        outraForma = t.mensagem(platform::TDAZuTEFDOperacaoMensagem::opmYesNo, fiscal::kPerguntaOutraFormaPagamento);
        // Each callback answers 1 for done and 0 for failed. The chain runs from left to right, as
        // C++17 guarantees for <<, and the expected printer commands depend on that order.
        respostas << t.comando(platform::TDAZuTEFDOperacaoECF::opeSubTotalizaCupom)
                  << t.comando(platform::TDAZuTEFDOperacaoECF::opeFechaCupom)
                  << t.comando(platform::TDAZuTEFDOperacaoECF::opeAbreGerencial)
                  << t.imprimeVia(platform::TDAZuTEFDTipoRelatorio::trGerencial, QStringLiteral("VIA ADM"))
                  << t.comando(platform::TDAZuTEFDOperacaoECF::opePulaLinhas);
        // Set only now, so the report opened above could be printed normally. The close that
        // follows answers 0, still appears among the printer's commands and shows no error dialog.
        ecf.falhas = {QStringLiteral("FechaRelatorio")};
        respostas << t.comando(platform::TDAZuTEFDOperacaoECF::opeFechaGerencial);
        t.mensagem(platform::TDAZuTEFDOperacaoMensagem::opmDestaqueVia, QStringLiteral("Destaque a via"));
        infos << t.informacao(platform::TDAZuTEFDInfoECF::ineSubTotal) << t.informacao(platform::TDAZuTEFDInfoECF::ineTotalAPagar);
    };
    TfrmPDVMenuFiscalECF f;
    f.btnAdmTEF->click();

    // The first two recorded calls are left out of the comparison; what matters here is that the
    // terminal is initialised before the function runs.
    EXPECT_EQ(tef.chamadas.mid(2), (QStringList{QStringLiteral("Inicializar 4"), QStringLiteral("ADM 4")}));
    EXPECT_TRUE(ok);
    EXPECT_TRUE(pergunta);
    EXPECT_FALSE(outraForma);
    EXPECT_EQ(respostas, (QList<int>{1, 1, 1, 1, 1, 0}));
    EXPECT_EQ(infos, (QStringList{QStringLiteral("N"), QStringLiteral("0.00"), QStringLiteral("0")}));
    // The single skip-lines request becomes three commands: LinhasEntreCupons, PulaLinhas 5 and
    // CortaPapel. There is one Ativar for the whole conversation and no Desativar in this list.
    EXPECT_EQ(comandos(), (QStringList{QStringLiteral("Ativar"), QStringLiteral("SubtotalizaNaoFiscal 0.00|"),
                                       QStringLiteral("FechaNaoFiscal "), QStringLiteral("AbreRelatorioGerencial"),
                                       QStringLiteral("LinhaRelatorioGerencial VIA ADM"), QStringLiteral("LinhasEntreCupons"),
                                       QStringLiteral("PulaLinhas 5"), QStringLiteral("CortaPapel"),
                                       QStringLiteral("FechaRelatorio"), QStringLiteral("Subtotal"),
                                       QStringLiteral("TotalPago")}));
    // The tear-off prompt: shown, then again every 200 ms for 3 seconds.
    QStringList esperadas{QStringLiteral("Transação aprovada"), QStringLiteral("Imprimir comprovante?")};
    // One first showing plus 3000 / 200 = 15 repeats makes 16 prompts.
    for (int i = 0; i < 16; ++i)
        esperadas << QStringLiteral("Destaque a via");
    EXPECT_EQ(dialogos.messages(), esperadas);
    // Braces make this a list holding the one value 200, not 200 entries. With the 15 added below
    // there are 16 waits, one for each prompt shown.
    QList<int> esperasEsperadas{200};
    for (int i = 0; i < 15; ++i)
        esperasEsperadas << 200;
    EXPECT_EQ(esperas, esperasEsperadas);
}

TEST_F(MenuFiscalECF, RegisteredForTheTableUtilities)
{
    // The registry is global. It is emptied first, so the screen found can come only from
    // registraTelas, and emptied again at the end so that other tests do not see it.
    core::limpaRegistroTelas();
    fiscal::registraTelas();
    // The caller owns the dialog that is created, so the unique_ptr deletes it. A null result
    // means the name was not registered and is caught before the title is read.
    std::unique_ptr<QDialog> d(core::criaTela(QStringLiteral("TfrmPDVMenuFiscalECF"), {}));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Menu Fiscal - ECF"));
    core::limpaRegistroTelas();
}

} // namespace
