// Layout files, the loaders of the main form's drivers, the logical printers, the printer test and the preview's print.
#include "settings_print/LayoutImpressoraPOS.h"

#include "core/AppContext.h"
#include "core/Projeto.h"
#include "core/uFuncoesConfig.h"
#include "settings_print/ChavesConfiguracao.h"
#include "settings_print/TfrmVisualizaRelatorioTexto.h"
#include "platform/reports/Report.h"
#include "testsupport/RecordingPrintTarget.h"
#include "testsupport/ScriptedDialogs.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace settings_print;
using platform::TDAZuPosPrinter;

namespace {

// Turns spaced hex pairs into bytes, so "1B 74 10" becomes three bytes. Used to write printer
// commands readably in the expected output.
QByteArray H(const char *hex)
{
    return QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
}

// Returns an empty array when the file cannot be opened, so a print that never happened shows up
// as a difference from the expected bytes.
QByteArray ler(const QString &caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Gives each test an empty application folder, its own pair of printer drivers and recorded
// message boxes. The driver registration, the print hooks and the project record are global, so
// SetUp and TearDown both put them in a known state.
class Layout : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        core::setAppDir(dir.path());
        // The project record is shared by the whole process and one test switches its print
        // monitor on, so each test starts from a blank one.
        core::RecProj() = core::Projeto{};
        // The loaders act on the pair registered here, so this must come before any test loads a
        // layout.
        setImpressorasPOS(&impressoras);
        // Printer output goes to a plain file through the port setting. The file does not exist
        // until something is printed, which lets tests check that nothing was.
        saida = dir.filePath(QStringLiteral("impressora.prn"));
    }
    void TearDown() override
    {
        // The registered pair is a member of this fixture, so the global pointer has to be dropped
        // before the fixture is destroyed, or it would dangle.
        setImpressorasPOS(nullptr);
        // The hooks set by tests capture local variables by reference. Those are gone once the
        // test body ends, so no hook may survive into the next test.
        setMonitorImpressao({});
        setTesteImpressaoGrafica({});
        setImpressaoRelatorioTexto({});
        core::RecProj() = core::Projeto{};
        core::setAppDir(QString());
    }
    // A layout as the set-up screen saves it, on an ESC/POS printer writing to the test's file.
    void gravaLayoutArquivo(const QString &nome, int colunas = 48)
    {
        // Starts from the set-up screen's defaults and changes only what the tests rely on. The
        // name goes through CaminhoLayoutImpressora, so "Caixa" and "CAIXA" write the same file.
        LayoutImpressora l = LayoutImpressora::PadraoConfiguracao();
        l.MODELO = platform::ppEscPosEpson;
        l.PORTA = saida;
        l.COLUNAS = colunas;
        GravarLayoutImpressora(CaminhoLayoutImpressora(nome), l);
    }
    QTemporaryDir dir;
    QString saida;
    // Declared after dir, so the drivers are destroyed while the folder that holds their output
    // file still exists.
    ImpressorasPOS impressoras;
    // Records the message boxes, so a test can count them and check their title, icon and text.
    testsupport::ScriptedDialogs dialogos;
};

} // namespace

TEST(ImpressorasLogicas, UmaEnumeracaoParaTodasAsTelas)
{
    // Number 0 marks a printer outside production. Names and settings keys do not always match:
    // SALAO is stored under the COZINHA2 keys and AMBIENTE under the BAR2 ones. TERMICA offers two
    // modes where the others offer three.
    const struct {
        const char *nome;
        int numero;
        const char *chaveImpressora, *chaveModo;
        int modos;
    } esperado[] = {
        {"BALCAO", 1, "CAMIMPBALCAO", "CXMODOIMPBALCAO", 3},     {"COZINHA", 2, "CAMIMPCOZINHA", "CXMODOIMPCOZINHA", 3},
        {"BAR", 3, "CAMIMPBAR1", "CXMODOIMPBAR", 3},             {"SALAO", 4, "CAMIMPCOZINHA2", "CXMODOIMPCOZINHA2", 3},
        {"AMBIENTE", 5, "CAMIMPBAR2", "CXMODOIMPBAR2", 3},       {"EXTRA1", 6, "CAMIMPEXTRA1", "CXMODOIMPEXTRA1", 3},
        {"EXTRA2", 7, "CAMIMPEXTRA2", "CXMODOIMPEXTRA2", 3},     {"CAIXA", 0, "CAMIMPCAIXA", "CXMODOIMPCAIXA", 3},
        {"DELIVERY", 0, "CAMIMPDELIVERY", "CXMODOIMPDELIVERY", 3}, {"TERMICA", 0, "CAMIMPARGOX", "CXMODOIMPTERMICA", 2},
    };
    // Fatal, because the loop indexes ten entries and would run past the end of a shorter list.
    ASSERT_EQ(ImpressorasLogicas().size(), 10);
    for (int i = 0; i < 10; ++i) {
        const ImpressoraLogica &p = ImpressorasLogicas()[i];
        SCOPED_TRACE(esperado[i].nome);
        EXPECT_EQ(p.nome, QLatin1String(esperado[i].nome));
        EXPECT_EQ(p.numeroProducao, esperado[i].numero);
        EXPECT_EQ(p.chaveImpressora, QLatin1String(esperado[i].chaveImpressora));
        EXPECT_EQ(p.chaveModo, QLatin1String(esperado[i].chaveModo));
        EXPECT_EQ(p.modos, esperado[i].modos);
        // Both settings keys are catalogued with the right kind.
        ASSERT_NE(EntradaDaChave(p.chaveModo), nullptr);
        EXPECT_EQ(EntradaDaChave(p.chaveModo)->tipo, TipoChave::Inteiro);
        ASSERT_NE(EntradaDaChave(p.chaveImpressora), nullptr);
        EXPECT_EQ(EntradaDaChave(p.chaveImpressora)->tipo, TipoChave::Texto);
        // Found by name in any case, and production printers by their number.
        EXPECT_EQ(ImpressoraLogicaPorNome(p.nome.toLower()), &p);
        // Lookups are compared by address, so they must return the catalogue's own entry and not a
        // copy. Number 0 is skipped because three printers share it.
        if (p.numeroProducao > 0) {
            EXPECT_EQ(ImpressoraLogicaPorNumero(p.numeroProducao), &p);
        }
    }
    // Zero finds nothing even though three entries carry it, and 8 is one past the last production
    // number.
    EXPECT_EQ(ImpressoraLogicaPorNumero(0), nullptr);
    EXPECT_EQ(ImpressoraLogicaPorNumero(8), nullptr);
    // COZINHA2 appears only inside settings keys. It is not a logical name, and the printer behind
    // those keys is found as SALAO.
    EXPECT_EQ(ImpressoraLogicaPorNome(QStringLiteral("COZINHA2")), nullptr);
    // The seven are those numbered 1 to 7 in the table; CAIXA, DELIVERY and TERMICA are not among
    // them.
    EXPECT_EQ(ImpressorasProducao().size(), 7);
    EXPECT_EQ(ImpressoraLogicaPorNome(QStringLiteral("SALAO"))->rotulo, QStringLiteral("Salão"));
    EXPECT_EQ(ImpressoraLogicaPorNome(QStringLiteral("TERMICA"))->legenda, QStringLiteral("Térmica"));
    EXPECT_EQ(NomesModosImpressao(),
              (QStringList{QStringLiteral("Modo gráfico"), QStringLiteral("ESC/POS (Serial)"), QStringLiteral("Monitor de Produção")}));
}

TEST(ImpressorasLogicas, MensagemSemImpressoraNomeiaALinhaEAConfiguracao)
{
    // The cash printer has an opening sentence of its own, while the others quote their label. The
    // lower-case "caixa" row shows that the name's case does not change the message.
    const struct {
        const char *logico;
        const char *inicio, *linha, *chave;
    } casos[] = {
        {"CAIXA", "A impressora do caixa não está configurada", "\"Caixa\"", "CAMIMPCAIXA"},
        {"caixa", "A impressora do caixa não está configurada", "\"Caixa\"", "CAMIMPCAIXA"},
        {"DELIVERY", "A impressora \"Delivery\" não está configurada", "\"Delivery\"", "CAMIMPDELIVERY"},
        {"BALCAO", "A impressora \"Balcão\" não está configurada", "\"Balcão\"", "CAMIMPBALCAO"},
    };
    for (const auto &c : casos) {
        // The table holds UTF-8 literals with accents, so they are converted with fromUtf8; a
        // Latin-1 conversion would garble "não" and "Balcão" and no comparison would match.
        const QString m = MensagemImpressoraNaoConfigurada(QString::fromUtf8(c.logico));
        EXPECT_TRUE(m.startsWith(QString::fromUtf8(c.inicio))) << m.toStdString();
        EXPECT_TRUE(m.contains(QStringLiteral("na linha ") + QString::fromUtf8(c.linha))) << m.toStdString();
        EXPECT_TRUE(m.contains(QStringLiteral("(configuração %1)").arg(QString::fromUtf8(c.chave)))) << m.toStdString();
        EXPECT_TRUE(m.contains(QStringLiteral("\"Impressoras\""))) << m.toStdString();
    }
}

TEST_F(Layout, ModoDeImpressaoDaConfiguracaoDoTerminal)
{
    // Nothing is stored yet, so the mode falls back to graphic.
    EXPECT_EQ(ModoImpressaoDe(QStringLiteral("CAIXA")), mdGrafico);
    chaves::CXMODOIMPCOZINHA2.gravar(mdMonitorProducao);
    chaves::CXMODOIMPCAIXA.gravar(mdEscPos);
    // The value was written through the COZINHA2 constant and is read by the logical name, which
    // shows that the name is mapped to its key and is not pasted into one.
    EXPECT_EQ(ModoImpressaoDe(QStringLiteral("salao")), mdMonitorProducao);
    EXPECT_EQ(ModoImpressaoDe(QStringLiteral("CAIXA")), mdEscPos);
    // An unknown name also gives graphic mode, with no error, so a misspelled name looks just like
    // an unconfigured printer.
    EXPECT_EQ(ModoImpressaoDe(QStringLiteral("DESCONHECIDA")), mdGrafico);
}

TEST_F(Layout, ArquivoEmMaiusculasEncontradoEmQualquerCaixa)
{
    // The path is built from the upper-cased name whether or not the file exists.
    // LocalizaLayoutImpressora looks on disk and returns an empty text when it finds nothing.
    EXPECT_EQ(CaminhoLayoutImpressora(QStringLiteral("caixa")), dir.filePath(QStringLiteral("CONF/IMP_CAIXA.xml")));
    EXPECT_TRUE(LocalizaLayoutImpressora(QStringLiteral("CAIXA")).isEmpty());
    // Names that would leave the folder name no file.
    for (const char *n : {"../CAIXA", "a/b", "..", "", "   "})
        EXPECT_TRUE(CaminhoLayoutImpressora(QString::fromLatin1(n)).isEmpty()) << n;

    // The folder is made by hand so that a file with a mixed-case name and extension can be placed
    // in it, which the writer itself would not produce.
    QDir().mkpath(dir.filePath(QStringLiteral("CONF")));
    core::CriaArquivoConfig(dir.filePath(QStringLiteral("CONF/imp_Bar.XML")));
    // The result keeps the spelling found on disk, not the canonical upper-case one, so it can be
    // opened on a case-sensitive file system.
    EXPECT_EQ(LocalizaLayoutImpressora(QStringLiteral("bar")), dir.filePath(QStringLiteral("CONF/imp_Bar.XML")));
    gravaLayoutArquivo(QStringLiteral("Caixa"));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("CONF/IMP_CAIXA.xml"))));
    EXPECT_EQ(LocalizaLayoutImpressora(QStringLiteral("caixa")), dir.filePath(QStringLiteral("CONF/IMP_CAIXA.xml")));
}

TEST_F(Layout, PastaConfEmMinusculas)
{
    // Only the lower-case folder exists here. The search has to match the folder's name in any
    // case too, and return it as it is spelled on disk.
    QDir().mkpath(dir.filePath(QStringLiteral("conf")));
    core::CriaArquivoConfig(dir.filePath(QStringLiteral("conf/IMP_DELIVERY.xml")));
    EXPECT_EQ(LocalizaLayoutImpressora(QStringLiteral("delivery")), dir.filePath(QStringLiteral("conf/IMP_DELIVERY.xml")));
}

TEST_F(Layout, GravadoELidoDeVolta)
{
    // Each value set below differs from zero, empty or false, so a key dropped on saving or
    // loading comes back as its default and breaks the comparison of the whole structure.
    LayoutImpressora l;
    l.MODELO = 8;
    l.COLUNAS = 42;
    l.ESPACOENTRELINHAS = 30;
    l.LINHASBUFFER = 2;
    l.LINHASPULAR = 3;
    l.PAGINADECODIGO = 2;
    l.LARGURA = 3;
    l.ALTURA = 80;
    l.TIPO = 2;
    l.LARGURAMODULO = 5;
    l.ERRORLEVEL = 1;
    l.KC1 = 40;
    l.KC2 = 41;
    l.FATORX = 2;
    l.FATORY = 3;
    l.PORTA = QStringLiteral("192.168.0.50:9100");
    l.ARQLOG = QStringLiteral("/tmp/pos.log");
    l.CONTROLEPORTA = true;
    l.TRADUZIRTAGS = true;
    l.IGNORARTAGS = true;
    l.HRI = true;
    const QString arq = CaminhoLayoutImpressora(QStringLiteral("COZINHA"));
    GravarLayoutImpressora(arq, l);
    EXPECT_EQ(LerLayoutImpressora(arq), l);
    // The same data-packet rows as the terminal settings: each key in its column.
    EXPECT_EQ(core::LerStringConfig(QStringLiteral("PORTA"), arq, {}), QStringLiteral("192.168.0.50:9100"));
    // The fallbacks passed here differ from the stored values, so a missing row cannot pass for a
    // saved one.
    EXPECT_EQ(core::LerIntegerConfig(QStringLiteral("COLUNAS"), arq, -1), 42);
    EXPECT_TRUE(core::LerBooleanConfig(QStringLiteral("HRI"), arq, false));
}

TEST_F(Layout, ArquivoSemChavesCarregaComoZeros)
{
    const QString arq = CaminhoLayoutImpressora(QStringLiteral("BAR"));
    core::CriaArquivoConfig(arq);
    // Without a second argument, missing keys read as the blank structure. The next line passes
    // the set-up screen's defaults, and these then fill the gaps instead.
    EXPECT_EQ(LerLayoutImpressora(arq), LayoutImpressora{});
    EXPECT_EQ(LerLayoutImpressora(arq, LayoutImpressora::PadraoConfiguracao()), LayoutImpressora::PadraoConfiguracao());

    // Only the model and the port: the loader leaves 0 columns, no skip, no code page, tags not translated.
    core::GravaIntegerConfig(QStringLiteral("MODELO"), 1, arq);
    core::GravaStringConfig(QStringLiteral("PORTA"), saida, arq);
    // The loader takes the blank values, not the set-up screen's defaults: a model and a port are
    // enough for it to activate the driver.
    ASSERT_TRUE(ConfiguraImpressoraPOS(QStringLiteral("bar")));
    const TDAZuPosPrinter &p = impressoras.DAZuPosPrinter1;
    EXPECT_TRUE(p.Ativo());
    EXPECT_EQ(p.Modelo(), platform::ppEscPosEpson);
    EXPECT_EQ(p.ColunasFonteNormal(), 0);
    EXPECT_EQ(p.LinhasEntreCupons(), 0);
    EXPECT_EQ(p.PaginaDeCodigo(), platform::pcPadrao);
    EXPECT_FALSE(p.TraduzirTags());
    // Cutting is off in a newly created driver and the file has no row about it, so it was the
    // loading that turned it on.
    EXPECT_TRUE(p.CortaPapel());
    EXPECT_EQ(dialogos.count(), 0);
}

TEST_F(Layout, ModuloDoQRCodeDependeDoCarregador)
{
    gravaLayoutArquivo(QStringLiteral("COZINHA"));
    // Changes one row of the saved layout to 3, a width that neither a new driver nor the first
    // loader uses, so its source cannot be mistaken.
    core::GravaIntegerConfig(QStringLiteral("LARGURAMODULO"), 3, CaminhoLayoutImpressora(QStringLiteral("COZINHA")));
    ASSERT_TRUE(ConfiguraImpressoraPOS(QStringLiteral("COZINHA")));
    // The first driver's loader sets a module width of 6 whatever the file says, while the second
    // one's uses the file's 3. The same layout therefore prints QR codes of different sizes.
    EXPECT_EQ(impressoras.DAZuPosPrinter1.ConfigQRCode.LarguraModulo, 6);
    ASSERT_TRUE(ConfiguraImpressoraPOS2(QStringLiteral("COZINHA")));
    EXPECT_EQ(impressoras.DAZuPosPrinter2.ConfigQRCode.LarguraModulo, 3);
    // Loading one driver leaves the other inactive.
    EXPECT_TRUE(impressoras.DAZuPosPrinter2.Ativo());
    // Both drivers were given the same port, so loading one has to release the other. The last two
    // lines check the opposite direction.
    EXPECT_FALSE(impressoras.DAZuPosPrinter1.Ativo());
    ASSERT_TRUE(ConfiguraImpressoraPOS(QStringLiteral("COZINHA")));
    EXPECT_FALSE(impressoras.DAZuPosPrinter2.Ativo());
}

TEST(ImpressorasPOS, DriversCriadosComoEpsonSemCorte)
{
    ImpressorasPOS i;
    // Looks at the drivers before any layout is applied. The module width of 4 lasts only until a
    // loader replaces it with 6 or with the file's value.
    for (const TDAZuPosPrinter *d : {&i.DAZuPosPrinter1, &i.DAZuPosPrinter2}) {
        EXPECT_EQ(d->Modelo(), platform::ppEscPosEpson);
        EXPECT_EQ(d->ConfigQRCode.Tipo, 2);
        EXPECT_EQ(d->ConfigQRCode.LarguraModulo, 4);
        EXPECT_FALSE(d->CortaPapel());
        EXPECT_FALSE(d->Ativo());
    }
}

TEST_F(Layout, ImpressoraNuncaConfiguradaMostraAMensagem)
{
    // The second driver was left active by an earlier print: a failed load leaves neither active.
    gravaLayoutArquivo(QStringLiteral("BAR"));
    // Puts the second driver in use, so that the failed load below has something to switch off.
    ASSERT_TRUE(ConfiguraImpressoraPOS2(QStringLiteral("BAR")));

    EXPECT_FALSE(ConfiguraImpressoraPOS(QStringLiteral("caixa")));
    EXPECT_FALSE(impressoras.DAZuPosPrinter1.Ativo());
    EXPECT_FALSE(impressoras.DAZuPosPrinter2.Ativo());
    // Fatal, because the checks below index the first recorded dialog.
    ASSERT_EQ(dialogos.count(), 1);
    EXPECT_EQ(dialogos.shown()[0].title, QStringLiteral("Atenção"));
    EXPECT_EQ(dialogos.shown()[0].icon, core::MsgIcon::Error);
    // The message then says where the printer is set.
    const QString &caixa = dialogos.shown()[0].text;
    // The first driver's loader puts the printer's name in the heading, in capitals although
    // "caixa" was passed.
    EXPECT_TRUE(caixa.startsWith(QStringLiteral("Erro ao iniciar a impressora:CAIXA! Detalhes:\n"
                                                "Configuração do modo ESC/POS da impressora CAIXA não encontrada!\n")))
        << caixa.toStdString();
    EXPECT_TRUE(caixa.contains(QStringLiteral("\"CONFIGURAÇÃO PRINCIPAL\" > \"Impressoras\", na linha \"Caixa\"")))
        << caixa.toStdString();

    // The second driver's loader opens with a heading that has no printer name; the name appears
    // only in the detail line. The texts are otherwise built alike and both end by saying where to
    // configure the printer.
    EXPECT_FALSE(ConfiguraImpressoraPOS2(QStringLiteral("delivery")));
    ASSERT_EQ(dialogos.count(), 2);
    const QString &delivery = dialogos.shown()[1].text;
    EXPECT_TRUE(delivery.startsWith(QStringLiteral("Erro ao iniciar a impressora! Detalhes:\n"
                                                   "Configuração do modo ESC/POS da impressora DELIVERY não encontrada!\n")))
        << delivery.toStdString();
    EXPECT_TRUE(delivery.contains(QStringLiteral("na linha \"Delivery\""))) << delivery.toStdString();
}

TEST_F(Layout, ErroDeAtivacaoComMonitorDeImpressaoVaiParaOLog)
{
    QStringList log;
    int beeps = 0;
    // The first function receives the log lines and the second sounds the alert. With the
    // project's monitor flag on, a failure goes to these and opens no message box, so an
    // unattended printing station is not blocked.
    setMonitorImpressao({[&](const QString &l) { log << l; }, [&] { ++beeps; }});
    core::RecProj().MonitorImpressao = true;
    // A layout without a port: the driver refuses to activate.
    core::CriaArquivoConfig(CaminhoLayoutImpressora(QStringLiteral("EXTRA1")));
    // The layout file exists but has no rows, so the load gets past the search for the file and
    // fails only when the driver is activated with an empty port.
    EXPECT_FALSE(ConfiguraImpressoraPOS(QStringLiteral("extra1")));
    EXPECT_FALSE(impressoras.DAZuPosPrinter1.Ativo());
    EXPECT_EQ(dialogos.count(), 0);
    EXPECT_EQ(beeps, 1);
    ASSERT_EQ(log.size(), 2);
    // The logged heading has a space before the exclamation mark, unlike the one in the message
    // box, and the details follow as a separate entry indented by five spaces.
    EXPECT_EQ(log[0], QStringLiteral("Erro ao iniciar a impressora:EXTRA1 ! Detalhes: "));
    EXPECT_TRUE(log[1].startsWith(QStringLiteral("     "))) << log[1].toStdString();
    // The wording of the details is not fixed here; they only have to say something.
    EXPECT_GT(log[1].trimmed().size(), 0);
}

// The printer test of a row in ESC/POS mode, through the real driver to a file.
TEST_F(Layout, TesteDeImpressaoByteAByte)
{
    gravaLayoutArquivo(QStringLiteral("CAIXA"));
    // The first name is the system printer and is only printed in the text. The second is the
    // logical name, which selects the layout file and so the port.
    testaImpressora(QStringLiteral("TERMICA_CAIXA"), QStringLiteral("CAIXA"), mdEscPos);
    EXPECT_EQ(dialogos.count(), 0);
    // The driver is released before the file is read, so no output it might still hold is missed
    // by the comparison.
    impressoras.DAZuPosPrinter1.Desativar();
    // The ruler is as wide as the layout's columns, 48 by default in this fixture.
    const QByteArray regua(48, '=');
    // The hex parts are printer commands and the quoted parts are the visible text. The accented
    // letter of IMPRESSÃO is expected as the single byte C3, so it is written apart; in a literal
    // it would become two UTF-8 bytes.
    const QByteArray esperado = H("1B 74 10") + H("1B 40 1B 74 10") + "\n" + regua + "\n" + H("1B 21 00 1D 42 00 1B 61 01")
                                + "\n" + H("1B 21 08") + "TESTE DE IMPRESS" + H("C3") + "O\n"
                                + "Impressora: TERMICA_CAIXA\n" + "Local: CAIXA\n" + "Modo ESC/POS \n" + H("1B 21 00")
                                + regua + "\n" + H("1B 64 05 1D 56 00");
    // Compared as spaced hex so that a failure shows the control bytes legibly.
    EXPECT_EQ(ler(saida).toHex(' '), esperado.toHex(' '));
}

TEST_F(Layout, TesteDeImpressaoNas42Colunas)
{
    gravaLayoutArquivo(QStringLiteral("BALCAO"), 42);
    testaImpressora(QStringLiteral("cozinha-fila"), QStringLiteral("BALCAO"), mdEscPos);
    impressoras.DAZuPosPrinter1.Desativar();
    const QByteArray bytes = ler(saida);
    // The line breaks on both sides make the ruler exactly 42 characters long, and the next check
    // rules out a longer one anywhere in the output.
    EXPECT_TRUE(bytes.contains(QByteArray(QByteArray("\n") + QByteArray(42, '=') + QByteArray("\n"))));
    EXPECT_FALSE(bytes.contains(QByteArray(43, '=')));
    EXPECT_TRUE(bytes.contains("Impressora: cozinha-fila\nLocal: BALCAO\n"));
}

TEST_F(Layout, TesteDeImpressaoSemArquivoNaoImprime)
{
    // No layout was saved, so the test print stops at the loader's message and the port file is
    // never created.
    testaImpressora(QStringLiteral("X"), QStringLiteral("CAIXA"), mdEscPos);
    EXPECT_FALSE(QFile::exists(saida));
    ASSERT_EQ(dialogos.count(), 1);
    EXPECT_TRUE(dialogos.shown()[0].text.contains(QStringLiteral("não encontrada!")));
}

TEST_F(Layout, TesteDeImpressaoGraficoVaiParaOSistema)
{
    QStringList chamadas;
    // Replaces the graphical test print with a recorder of the two names it receives.
    setTesteImpressaoGrafica([&](const QString &sistema, const QString &logico) { chamadas << sistema + QLatin1Char('|') + logico; });
    gravaLayoutArquivo(QStringLiteral("CAIXA"));
    testaImpressora(QStringLiteral("fila-caixa"), QStringLiteral("CAIXA"), mdGrafico);
    // A production monitor row is tested through the system printer as well. The saved ESC/POS
    // layout is ignored in both modes, which is why the port file must not exist afterwards.
    testaImpressora(QStringLiteral("fila-caixa"), QStringLiteral("CAIXA"), mdMonitorProducao);
    EXPECT_EQ(chamadas, (QStringList{QStringLiteral("fila-caixa|CAIXA"), QStringLiteral("fila-caixa|CAIXA")}));
    EXPECT_FALSE(QFile::exists(saida));
}

TEST_F(Layout, VerificaConfigImpPOS)
{
    // Only ESC/POS mode needs a layout file; the other two modes are accepted without one and
    // without a message.
    EXPECT_TRUE(VerificaConfigImpPOS(mdGrafico, QStringLiteral("Caixa"), QStringLiteral("CAIXA")));
    EXPECT_TRUE(VerificaConfigImpPOS(mdMonitorProducao, QStringLiteral("Cozinha"), QStringLiteral("COZINHA")));
    EXPECT_EQ(dialogos.count(), 0);
    // The second argument is the label shown in the message and the third is the logical name used
    // to find the layout.
    EXPECT_FALSE(VerificaConfigImpPOS(mdEscPos, QStringLiteral("Caixa"), QStringLiteral("CAIXA")));
    ASSERT_EQ(dialogos.count(), 1);
    EXPECT_EQ(dialogos.shown()[0].text, QStringLiteral("A impressora Caixa foi definida como ESC/POS porém esta não foi "
                                                       "configurada! Faça a configuração antes de continuar"));
    EXPECT_EQ(dialogos.shown()[0].title, QStringLiteral("Atenção"));
    EXPECT_EQ(dialogos.shown()[0].icon, core::MsgIcon::Information);
    gravaLayoutArquivo(QStringLiteral("CAIXA"));
    // With the layout saved the check passes, and the lower-case name still finds the upper-case
    // file.
    EXPECT_TRUE(VerificaConfigImpPOS(mdEscPos, QStringLiteral("Caixa"), QStringLiteral("caixa")));
}

// The preview prints the unchanged tagged text once on the main form's first driver.
TEST_F(Layout, VisualizacaoImprimeUmaVezPeloDriver)
{
    gravaLayoutArquivo(QStringLiteral("CAIXA"), 42);
    // Mixes formatting tags, accents, a double space and CRLF line ends, so trimming or
    // normalising the text on its way through the preview would change the bytes.
    const QString texto = QStringLiteral("</zera><ce><e>PEDIDO 12</e>\r\n</ae>Descrição  Garçon\r\n</linha_dupla></corte_total>");
    TfrmVisualizaRelatorioTexto f(nullptr, QStringLiteral("caixa"), texto);
    // The preview takes its width from the printer's layout, found here under the lower-case name.
    EXPECT_EQ(f.numero_colunas, 42);
    f.btConfirma->click();
    impressoras.DAZuPosPrinter1.Desativar();

    // A separate driver that is never activated gives the expected bytes. It gets the same layout
    // and the module width of 6 that the first driver's loader uses, so both translate tags alike.
    TDAZuPosPrinter referencia;
    AplicaLayoutImpressora(referencia, LerLayoutImpressora(CaminhoLayoutImpressora(QStringLiteral("CAIXA"))), 6);
    // The file must equal a single translation of the text, so printing twice or adding anything
    // around it would fail.
    EXPECT_EQ(ler(saida).toHex(' '), referencia.TraduzirTagsTexto(texto).toHex(' '));
    EXPECT_EQ(dialogos.count(), 0);
}

TEST_F(Layout, TesteGraficoPadraoImprimeNaFilaDoSistema)
{
    // While this object is alive, print jobs are recorded and do not reach a real queue. No
    // graphical hook is set in this test, so the built-in test page is what runs.
    testsupport::RecordingPrintTarget alvo;
    testaImpressora(QStringLiteral("fila-balcao"), QStringLiteral("BALCAO"), mdGrafico);
    ASSERT_EQ(alvo.jobs.size(), 1);
    EXPECT_EQ(alvo.jobs[0].job.printerName, QStringLiteral("fila-balcao"));
    EXPECT_EQ(alvo.jobs[0].pages, 1);

    // The recorded job gives only the queue and page count, so the same report is built again to
    // check its contents.
    auto rep = repTesteImpressao(QStringLiteral("fila-balcao"), QStringLiteral("BALCAO"));
    reports::RenderContext ctx;
    // The labels take their text from the report's variables, so the context must point at them
    // before anything is resolved.
    ctx.variables = &rep->variables;
    const auto texto = [&](const char *nome) {
        // The cast is unchecked: pass only names that belong to labels of this report.
        return static_cast<reports::Label *>(rep->find(QString::fromLatin1(nome)))->resolved(ctx);
    };
    EXPECT_EQ(texto("lbTitulo"), QStringLiteral("TESTE DE IMPRESSÃO"));
    EXPECT_EQ(texto("lbImpressora"), QStringLiteral("Impressora: fila-balcao"));
    EXPECT_EQ(texto("lbLocal"), QStringLiteral("Local: BALCAO"));
    EXPECT_EQ(texto("lbModo"), QStringLiteral("Modo Gráfico"));
    const reports::PreparedReport &p = rep->prepare();
    ASSERT_EQ(p.pageCount(), 1);
    // Each label must be placed exactly once on the only page; a correct text alone would not show
    // that it is actually laid out.
    for (const char *nome : {"lbTitulo", "lbImpressora", "lbLocal", "lbModo"})
        EXPECT_EQ(p.rectsOf(0, QString::fromLatin1(nome)).size(), 1) << nome;
}
