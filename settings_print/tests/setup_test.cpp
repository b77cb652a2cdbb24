// The ESC/POS set-up screen and its serial parameters dialog, driven headless through the dialog service.
#include "settings_print/TFrmPosPrinterConfig.h"
#include "settings_print/TfrConfiguraSerial.h"

#include "core/AppContext.h"
#include "core/uFuncoesConfig.h"
#include "testsupport/ScriptedDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace settings_print;

namespace {

// Each test gets its own temporary directory as the application directory, so layout files written
// by one test can't be seen by the next. The dialog script is a member, so it is in place before
// the test body builds a screen and outlives that screen.
class Configuracao : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes the framework skip the test body, so no test runs against
        // an invalid directory.
        ASSERT_TRUE(dir.isValid());
        core::setAppDir(dir.path());
        // This is just a path inside the directory. Tests give it to the driver as its port, which
        // makes the printed bytes readable as a plain file.
        saida = dir.filePath(QStringLiteral("impressora.prn"));
    }
    // The application directory is global state. It is reset here, before the fixture's members
    // are destroyed and the temporary directory goes with them.
    void TearDown() override { core::setAppDir(QString()); }
    // For CAIXA this gives CONF/IMP_CAIXA.xml under the temporary directory. The name goes in as
    // passed, so callers must use the same capitals as the file on a case-sensitive file system.
    QString arquivo(const QString &nome) const { return dir.filePath(QStringLiteral("CONF/IMP_") + nome + QStringLiteral(".xml")); }
    QTemporaryDir dir;
    QString saida;
    testsupport::ScriptedDialogs dialogos;
};

// A file that can't be opened reads as empty, just like a file with no bytes, so a caller that
// must tell the two apart has to check that the file exists.
QByteArray ler(const QString &caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// A layout file saved by the screen with no change holds the screen's defaults, clamped to the controls' ranges.
TEST_F(Configuracao, SalvoSemAlteracaoGuardaOsPadroes)
{
    {
        // The inner block destroys the screen before the checks below, so the values they read
        // come from what was written to disk.
        TFrmPosPrinterConfig f(nullptr, QStringLiteral("CAIXA"));
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Configuração de impressora ESC/POS - CAIXA"));
        EXPECT_TRUE(QFile::exists(arquivo(QStringLiteral("CAIXA")))); // created empty on opening
        // Cancelling writes the layout too; the checks after the block depend on this save.
        f.reject();
    }
    const QString arq = arquivo(QStringLiteral("CAIXA"));
    const struct {
        const char *chave;
        int valor;
    } numeros[] = {{"MODELO", 0}, {"COLUNAS", 48}, {"ESPACOENTRELINHAS", 0}, {"LINHASBUFFER", 0}, {"LINHASPULAR", 5},
                   {"PAGINADECODIGO", 6}, {"LARGURA", 0}, {"ALTURA", 0}, {"TIPO", 1}, {"LARGURAMODULO", 1},
                   {"ERRORLEVEL", 0}, {"KC1", 32}, {"KC2", 32}, {"FATORX", 1}, {"FATORY", 1}};
    // The fallback of -1 is not among the expected numbers, so a key with no row fails here and
    // can't pass as its default.
    for (const auto &n : numeros)
        EXPECT_EQ(core::LerIntegerConfig(QString::fromLatin1(n.chave), arq, -1), n.valor) << n.chave;
    const struct {
        const char *chave;
        bool valor;
    } logicos[] = {{"CONTROLEPORTA", false}, {"TRADUZIRTAGS", true}, {"IGNORARTAGS", false}, {"HRI", false}};
    for (const auto &l : logicos) {
        // Every key has its row: the opposite default must not come back.
        EXPECT_EQ(core::LerBooleanConfig(QString::fromLatin1(l.chave), arq, !l.valor), l.valor) << l.chave;
    }
    // Empty texts keep no row.
    EXPECT_EQ(core::LerStringConfig(QStringLiteral("PORTA"), arq, QStringLiteral("x")), QStringLiteral("x"));
    EXPECT_EQ(core::LerStringConfig(QStringLiteral("ARQLOG"), arq, QStringLiteral("x")), QStringLiteral("x"));
}

TEST_F(Configuracao, MostraOArquivoComAPortaSalvaPrimeiro)
{
    // Starting from the defaults leaves valid values in the fields not set below. The file must be
    // written before the screen is built, because opening the screen is what loads it into the
    // controls.
    LayoutImpressora l = LayoutImpressora::PadraoConfiguracao();
    l.MODELO = platform::ppEscBematech;
    l.COLUNAS = 42;
    l.PORTA = QStringLiteral("impressora-cozinha:9100");
    l.KC1 = 200; // out of the control's range: shown and saved clamped
    l.HRI = true;
    GravarLayoutImpressora(arquivo(QStringLiteral("COZINHA")), l);

    TFrmPosPrinterConfig f(nullptr, QStringLiteral("COZINHA"));
    EXPECT_EQ(f.cbxModelo->currentIndex(), platform::ppEscBematech);
    EXPECT_EQ(f.seColunas->value(), 42);
    EXPECT_TRUE(f.chHRI->isChecked());
    // The stored 200 is cut to 126 by the spin box, and that same 126 is what accept() writes back
    // further down.
    EXPECT_EQ(f.seLogoKC1->value(), 126);
    EXPECT_EQ(f.cbxPorta->itemText(0), QStringLiteral("impressora-cozinha:9100"));
    EXPECT_EQ(f.cbxPorta->currentText(), QStringLiteral("impressora-cozinha:9100"));
    // findText gives -1 for a missing entry and 0 for the first, so a result above 0 proves both
    // that COM5 is listed and that it comes after the saved port.
    EXPECT_GT(f.cbxPorta->findText(QStringLiteral("COM5")), 0);
    // The screen's driver follows the controls at once.
    EXPECT_EQ(f.DAZuPosPrinter1.ColunasFonteNormal(), 42);
    f.seColunas->setValue(40);
    EXPECT_EQ(f.DAZuPosPrinter1.ColunasFonteNormal(), 40);
    f.cbxPagCodigo->setCurrentIndex(platform::pc850);
    EXPECT_EQ(f.DAZuPosPrinter1.PaginaDeCodigo(), platform::pc850);
    f.accept();
    // The fallback of 0 differs from the three numbers expected here, so these checks also prove
    // that the rows exist.
    EXPECT_EQ(core::LerIntegerConfig(QStringLiteral("KC1"), arquivo(QStringLiteral("COZINHA")), 0), 126);
    EXPECT_EQ(core::LerIntegerConfig(QStringLiteral("COLUNAS"), arquivo(QStringLiteral("COZINHA")), 0), 40);
    // The file keeps the combo's index, which equals the enum value: choosing pc850 is stored as
    // 2.
    EXPECT_EQ(core::LerIntegerConfig(QStringLiteral("PAGINADECODIGO"), arquivo(QStringLiteral("COZINHA")), 0), 2);
}

// A machine with only a network printer, a CUPS queue or no printer: the port list and the hint under it give the
// forms a port takes, and the list's file tries the printer out.
TEST_F(Configuracao, ThePortListAndItsHintGiveTheFormsOfAPort)
{
    // The list offers a text file in the application directory with the printer's name in lower
    // case, so COZINHA gives impressao_cozinha.txt.
    const QString arquivoTeste = dir.filePath(QStringLiteral("impressao_cozinha.txt"));
    TFrmPosPrinterConfig f(nullptr, QStringLiteral("COZINHA"));
    QStringList itens;
    for (int i = 0; i < f.cbxPorta->count(); ++i)
        itens << f.cbxPorta->itemText(i);
    // A failure prints the whole list joined with bars, which shows what was offered in place of
    // the missing entry.
    for (const QString &porta : {QStringLiteral("TCP:192.168.0.100:9100"), arquivoTeste, QStringLiteral("/dev/usb/lp0"),
                                 QStringLiteral("COM1")})
        EXPECT_TRUE(itens.contains(porta)) << porta.toStdString() << " in " << itens.join(QLatin1Char('|')).toStdString();
    const QString dica = f.lbFormasPorta->text();
    for (const QString &forma : {QStringLiteral("TCP:192.168.0.100:9100"), QStringLiteral("CUPS:"), QStringLiteral("/dev/usb/lp0"),
                                 QStringLiteral("COM1"), arquivoTeste})
        EXPECT_TRUE(dica.contains(forma)) << forma.toStdString() << " in " << dica.toStdString();
    // A QLabel guesses its format by default. Fixed plain text keeps a path or an angle bracket in
    // the hint from being taken as markup.
    EXPECT_EQ(f.lbFormasPorta->textFormat(), Qt::PlainText);

    f.cbxModelo->setCurrentIndex(platform::ppEscPosEpson);
    f.cbxPorta->setCurrentIndex(f.cbxPorta->findText(arquivoTeste));
    f.btAtivar->click();
    // Printing needs an open port, so the test stops here if activation failed. The failure output
    // carries the dialog texts, where the reason for a failed activation is shown.
    ASSERT_TRUE(f.DAZuPosPrinter1.Ativo()) << dialogos.texts().join(QLatin1Char('|')).toStdString();
    // The n tags must reach the printer as ESC ! commands: bit 3 of the mode byte, value 8,
    // switches bold on.
    f.mImp->setPlainText(QStringLiteral("<n>TESTE DA COZINHA</n>"));
    f.btImprimir->click();
    // The file is read while the port is still active, so the printed bytes must have reached it
    // by the time the click returns.
    const QByteArray impresso = ler(arquivoTeste);
    // In bold, as the tags asked.
    EXPECT_TRUE(impresso.contains("\x1b\x21\x08TESTE DA COZINHA\x1b\x21\x00")) << impresso.toHex(' ').toStdString();
    f.accept();
    EXPECT_EQ(core::LerStringConfig(QStringLiteral("PORTA"), arquivo(QStringLiteral("COZINHA")), {}), arquivoTeste);
}

TEST_F(Configuracao, NomeVazioAbortaACriacao)
{
    // The name becomes part of a file name, so a blank one or one with a path in it is refused
    // from the constructor by an exception, and no screen object comes to exist.
    EXPECT_THROW(TFrmPosPrinterConfig(nullptr, QStringLiteral("  ")), core::Abort);
    EXPECT_THROW(TFrmPosPrinterConfig(nullptr, QStringLiteral("../CAIXA")), core::Abort);
    // This is the path a blank name would produce. Its absence shows that the name is checked
    // before the layout file is created.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("CONF/IMP_.xml"))));
}

TEST_F(Configuracao, AtivarSalvaEImprimeOMemo)
{
    TFrmPosPrinterConfig f(nullptr, QStringLiteral("BAR"));
    f.cbxModelo->setCurrentIndex(platform::ppEscPosEpson);
    // The port is typed and need not be one of the list's entries.
    f.cbxPorta->setEditText(saida);
    f.seColunas->setValue(42);
    f.btAtivar->click();
    ASSERT_TRUE(f.DAZuPosPrinter1.Ativo());
    EXPECT_EQ(f.btAtivar->text(), QStringLiteral("Desativar"));
    // The serial parameters can't be opened while the port is active; the button comes back on
    // deactivation.
    EXPECT_FALSE(f.btSerial->isEnabled());
    // The form must accept input again after the click, and the failing activation in a later test
    // checks the same.
    EXPECT_TRUE(f.isEnabled());
    // Saved by the activation, before the screen closes.
    EXPECT_EQ(core::LerIntegerConfig(QStringLiteral("COLUNAS"), arquivo(QStringLiteral("BAR")), 0), 42);
    EXPECT_EQ(core::LerStringConfig(QStringLiteral("PORTA"), arquivo(QStringLiteral("BAR")), {}), saida);

    f.mImp->setPlainText(QStringLiteral("<n>ABC</n>"));
    f.btImprimir->click();
    EXPECT_TRUE(ler(saida).contains("ABC"));
    // The text arrives without its tags, which are turned into printer commands and not printed as
    // characters.
    EXPECT_FALSE(ler(saida).contains("<n>"));

    // The port cannot change while active: the list shows the driver's port again.
    f.cbxPorta->setEditText(dir.filePath(QStringLiteral("outra.prn")));
    EXPECT_EQ(f.cbxPorta->currentText(), saida);
    // The single message belongs to the refused port change. Activation and printing showed none,
    // and putting the old port back into the combo raises no second one.
    ASSERT_EQ(dialogos.count(), 1);

    // The same button closes the port again, so its caption has to follow the driver's state and
    // not the number of clicks.
    f.btAtivar->click();
    EXPECT_FALSE(f.DAZuPosPrinter1.Ativo());
    EXPECT_EQ(f.btAtivar->text(), QStringLiteral("Ativar"));
    EXPECT_TRUE(f.btSerial->isEnabled());
}

TEST_F(Configuracao, ErroAoAtivarMostraAMensagem)
{
    TFrmPosPrinterConfig f(nullptr, QStringLiteral("DELIVERY"));
    // An empty port is what makes the activation fail.
    f.cbxPorta->setEditText(QString());
    // The value 33 differs from the default of 48, so finding it in the file later can come only
    // from this edit.
    f.seColunas->setValue(33);
    f.btAtivar->click();
    EXPECT_FALSE(f.DAZuPosPrinter1.Ativo());
    EXPECT_EQ(f.btAtivar->text(), QStringLiteral("Ativar"));
    EXPECT_TRUE(f.isEnabled());
    // The count is asserted because the next lines index the first recorded dialog.
    ASSERT_EQ(dialogos.count(), 1);
    // Just the start is compared, since the rest of the text is the detail of the error that was
    // caught.
    EXPECT_TRUE(dialogos.shown()[0].text.startsWith(
        QStringLiteral("Erro ao ativar a porta da impressora, verifique a porta!!! Detalhe do erro:\n")));
    EXPECT_EQ(dialogos.shown()[0].title, QStringLiteral("Atenção"));
    EXPECT_EQ(dialogos.shown()[0].icon, core::MsgIcon::Error);
    // Nothing saved by the failed click...
    EXPECT_EQ(core::LerIntegerConfig(QStringLiteral("COLUNAS"), arquivo(QStringLiteral("DELIVERY")), 0), 0);
    // ...but closing saves the controls.
    f.reject();
    EXPECT_EQ(core::LerIntegerConfig(QStringLiteral("COLUNAS"), arquivo(QStringLiteral("DELIVERY")), 0), 33);
}

TEST_F(Configuracao, AmostrasComecamComZeraETerminamComCorte)
{
    // Each sample has to be printable by itself: it resets the printer first and cuts the paper
    // last, so no formatting carries over from an earlier print.
    TFrmPosPrinterConfig f(nullptr, QStringLiteral("CAIXA"));
    // The samples are built from the current column count. With 42 the ruler checked below is 42
    // characters long in normal type, 21 in expanded and 56 in condensed, not counting the closing
    // tag.
    f.seColunas->setValue(42);
    const QList<QPushButton *> botoes = {f.btTagsFormatacao, f.btTagsAlinhamento, f.btTagCodBarras, f.btTagQRCode,
                                         f.btTagLogo,        f.btTagsInvalidas,   f.btTagPaginaCodigo};
    for (QPushButton *b : botoes) {
        // The button's object name is added to any failure inside the loop, which would otherwise
        // not tell which sample broke.
        SCOPED_TRACE(b->objectName().toStdString());
        // Clearing first makes the first and last lines belong to this button's sample alone.
        f.btLimpar->click();
        EXPECT_TRUE(f.mImp->toPlainText().isEmpty());
        b->click();
        const QStringList linhas = f.mImp->toPlainText().split(QLatin1Char('\n'));
        EXPECT_EQ(linhas.first(), QStringLiteral("</zera>"));
        EXPECT_EQ(linhas.last(), QStringLiteral("</corte_total>"));
    }
    // The ruler is cut to the normal, expanded and condensed columns.
    const QStringList linhas = f.TextoFormatacao().split(QLatin1Char('\n'));
    EXPECT_EQ(linhas[3], QStringLiteral("....+....1....+....2....+....3....+....4.."));
    EXPECT_EQ(linhas[5], QStringLiteral("....+....1....+....2.</e>"));
    EXPECT_EQ(linhas[7], QStringLiteral("....+....1....+....2....+....3....+....4....+....5....+.</c>"));
    EXPECT_TRUE(f.TextoPaginaCodigo().contains(QStringLiteral("ÁÉÍÓÚáéíóúçÇãõÃÕÊêÀà")));
}

TEST_F(Configuracao, LeituraDeStatusNumaPortaDeArquivo)
{
    TFrmPosPrinterConfig f(nullptr, QStringLiteral("CAIXA"));
    f.cbxModelo->setCurrentIndex(platform::ppEscPosEpson);
    f.cbxPorta->setEditText(saida);
    f.btAtivar->click();
    // The memo is emptied so that the exact comparison below sees the status text and nothing
    // else.
    f.btLimpar->click();
    f.btLerStatus->click();
    // A file port can't answer a status query, so the reading gives the write-only flag by itself.
    EXPECT_EQ(f.mImp->toPlainText(), QStringLiteral("stApenasEscrita"));
    f.btLimpar->click();
    f.btHelp->click();
    EXPECT_TRUE(f.mImp->toPlainText().contains(QStringLiteral("corte_total")));
}

TEST_F(Configuracao, ConfiguraPortaSerial)
{
    TFrmPosPrinterConfig f(nullptr, QStringLiteral("CAIXA"));
    // The handler must be registered before the click, as the dialog runs modally inside it. The
    // handler fills in the controls and its return value stands for the user's answer.
    dialogos.answerDialog([](QDialog *d) {
        auto *s = qobject_cast<TfrConfiguraSerial *>(d);
        EXPECT_NE(s, nullptr);
        // ASSERT macros return nothing and so can't be used in a lambda that returns int; the null
        // case is handled by hand and rejects the dialog.
        if (!s)
            return int(QDialog::Rejected);
        EXPECT_EQ(s->windowTitle(), QStringLiteral("Porta Serial"));
        s->cmbPortaSerial->setEditText(QStringLiteral("/dev/ttyUSB0"));
        s->cmbBaudRate->setCurrentIndex(s->cmbBaudRate->findText(QStringLiteral("19200")));
        // Index 2 is even parity, which appears as PARITY=E in the parameter string below.
        s->cmbParity->setCurrentIndex(2);
        s->cmbHandShaking->setCurrentIndex(TDispositivoSerial::hsRtsCts);
        return int(QDialog::Accepted);
    });
    f.btSerial->click();
    // Accepting the dialog sends the port to both the combo and the driver, and the other settings
    // to the driver as one string. DATA=8 and STOP=1 were not touched by the handler, so they show
    // the values the dialog started with.
    EXPECT_EQ(f.cbxPorta->currentText(), QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(f.DAZuPosPrinter1.Porta(), QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(f.DAZuPosPrinter1.ParamsSerial(), QStringLiteral("BAUD=19200,DATA=8,PARITY=E,STOP=1,HANDSHAKE=RTSCTS"));
    // The serial parameters are not part of the layout file.
    f.accept();
    EXPECT_FALSE(ler(arquivo(QStringLiteral("CAIXA"))).contains("19200"));
}

// The handshake is a single state and the two flow flags are views of it: XON/XOFF reads as soft
// flow, RTS/CTS or DTR/DSR as hard flow. Turning one flag on therefore turns the other off.
TEST(DispositivoSerial, FluxoEHandshakeConsistentes)
{
    TDispositivoSerial d;
    d.setSoftFlow(true);
    EXPECT_EQ(d.handShake(), TDispositivoSerial::hsXonXoff);
    EXPECT_FALSE(d.hardFlow());
    d.setHardFlow(true);
    EXPECT_EQ(d.handShake(), TDispositivoSerial::hsRtsCts);
    EXPECT_FALSE(d.softFlow());
    d.setHandShake(TDispositivoSerial::hsDtrDsr);
    EXPECT_TRUE(d.hardFlow());
    // Hard flow is already on through DTR/DSR, so setting it again must keep that choice and not
    // fall back to RTS/CTS.
    d.setHardFlow(true);
    EXPECT_EQ(d.handShake(), TDispositivoSerial::hsDtrDsr);
    d.setHardFlow(false);
    EXPECT_EQ(d.handShake(), TDispositivoSerial::hsNenhum);
    // Switching off a flag that is already off leaves the handshake at none.
    d.setSoftFlow(false);
    EXPECT_EQ(d.handShake(), TDispositivoSerial::hsNenhum);

    // Values other than the usual 8 data bits and 1 stop bit show that each part is really parsed.
    // Writing the string back must give the same text, with the parts in the same order.
    d.setParamsString(QStringLiteral("BAUD=4800,DATA=7,PARITY=O,STOP=1.5,HANDSHAKE=XONXOFF"));
    EXPECT_EQ(d.Baud, 4800);
    EXPECT_EQ(d.DataBits, 7);
    EXPECT_EQ(d.Parity, TDispositivoSerial::pImpar);
    EXPECT_EQ(d.Stop, TDispositivoSerial::s1eMeio);
    EXPECT_TRUE(d.softFlow());
    EXPECT_EQ(d.ParamsString(), QStringLiteral("BAUD=4800,DATA=7,PARITY=O,STOP=1.5,HANDSHAKE=XONXOFF"));
}

TEST(DialogoSerial, MostraODispositivoEReleFluxo)
{
    TfrConfiguraSerial s;
    s.Device.Porta = QStringLiteral("COM3");
    s.Device.Baud = 115200;
    s.Device.DataBits = 7;
    s.Device.setHandShake(TDispositivoSerial::hsXonXoff);
    // The dialog is never shown here, so the loading step is called directly, and it must come
    // after the device is filled because it copies the device into the controls.
    s.FormShow();
    EXPECT_EQ(s.cmbPortaSerial->currentText(), QStringLiteral("COM3"));
    EXPECT_EQ(s.cmbBaudRate->currentText(), QStringLiteral("115200"));
    EXPECT_EQ(s.cmbDataBits->currentText(), QStringLiteral("7"));
    EXPECT_TRUE(s.chSoftFlow->isChecked());
    // One click has to move three things together: the handshake combo, the soft flow box and the
    // device itself.
    s.chHardFlow->click();
    EXPECT_EQ(s.cmbHandShaking->currentIndex(), TDispositivoSerial::hsRtsCts);
    EXPECT_FALSE(s.chSoftFlow->isChecked());
    EXPECT_EQ(s.Device.handShake(), TDispositivoSerial::hsRtsCts);
    // The link works the other way too, as choosing no handshake in the combo unticks the hard
    // flow box.
    s.cmbHandShaking->setCurrentIndex(TDispositivoSerial::hsNenhum);
    EXPECT_FALSE(s.chHardFlow->isChecked());
}

TEST_F(Configuracao, AbreConfigImpressoraAvisaForaDoModoEscPos)
{
    // The user closes the screen without touching it.
    dialogos.answerDialog([](QDialog *d) {
        d->reject();
        return d->result();
    });
    AbreConfigImpressora(QStringLiteral("BALCAO"), mdGrafico);
    // Outside ESC/POS mode the notice comes first and the screen still opens after it, so two
    // dialogs are recorded in that order.
    ASSERT_EQ(dialogos.count(), 2);
    EXPECT_EQ(dialogos.shown()[0].text,
              QStringLiteral("As configurações a seguir somente tem efeito para a impressora no modo ESC/POS!"));
    EXPECT_EQ(dialogos.shown()[0].icon, core::MsgIcon::Information);
    EXPECT_EQ(dialogos.shown()[1].kind, testsupport::ShownDialog::Modal);
    EXPECT_EQ(dialogos.shown()[1].className, QStringLiteral("settings_print::TFrmPosPrinterConfig"));
    EXPECT_EQ(dialogos.shown()[1].title, QStringLiteral("Configuração de impressora ESC/POS - BALCAO"));
    // The screen saved its file when it closed.
    EXPECT_EQ(core::LerIntegerConfig(QStringLiteral("COLUNAS"), arquivo(QStringLiteral("BALCAO")), 0), 48);

    // Dropping the earlier records makes the next count cover the second opening alone, where
    // ESC/POS mode gives no notice.
    dialogos.clear();
    AbreConfigImpressora(QStringLiteral("BALCAO"), mdEscPos);
    ASSERT_EQ(dialogos.count(), 1);
    EXPECT_EQ(dialogos.shown()[0].kind, testsupport::ShownDialog::Modal);
}
