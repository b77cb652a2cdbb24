// The SAT page of the settings screen driven headless against the fake SAT device library: the device buttons,
// the status report, the log extraction, the end-to-end test by tax regime and the extract printers.
#include "settings_print/uConfiguracao.h"

#include "core/AppContext.h"
#include "core/RegistroTelas.h"
#include "core/ServicosMenu.h"
#include "settings_print/ChavesConfiguracao.h"
#include "settings_print/ControlesConfiguracao.h"
#include "settings_print/ServicosConfiguracao.h"
#include "settings_print/ServicosSAT.h"
#include "testsupport/DispositivoSATTeste.h"
#include "testsupport/RecordingPosPrinter.h"
#include "testsupport/RecordingPrintTarget.h"
#include "testsupport/TelaConfiguracaoTeste.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/VisualizadorLogSATRoteirizado.h"
#include "testsupport/fakesat/FakeSat.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace settings_print;
using core::Currency;

namespace {

// The fake device and the settings both start with this code, so calls are accepted. Tests change
// it on one side to make the device refuse.
const QByteArray kAtivacao = "87654321";

// Runs the real settings screen against a fake device library. The settings name the library, the
// factory builds devices that print to a recording printer, and the fake keeps a journal of the
// calls it received. Tests compare that journal with the windows the user saw.
class PaginaSAT : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        testsupport::preparaTelaConfiguracao(dir.path());
        // The services are global, so they are emptied before the log viewer is put in. This way
        // nothing set by an earlier test can take part.
        servicosConfiguracao() = {};
        servicosConfiguracao().logSAT = &visualizador;
        empresa(QStringLiteral("3"));
        testsupport::entraComoConfigurador();

        fake.setActivation(kAtivacao);
        // The settings point to the same library file that the fake member controls. With a
        // different path the screen would talk to one library and the test would read the journal
        // of another.
        chaves::EDCAMINHODLLSAT.gravar(QStringLiteral(FAKESAT_PATH));
        chaves::EDSATCODATIVACAO.gravar(QString::fromLatin1(kAtivacao));
        chaves::EDASSSWH.gravar(QStringLiteral("ASSINATURA-DA-SOFTWARE-HOUSE"));
        chaves::EDSWHCNPJ.gravar(QStringLiteral("16716114000172"));
        chaves::EDSATVERSAOLAYOUT.gravar(QStringLiteral("0,07"));
        chaves::CKUTILIZASAT.gravar(true);
        setConfiguracaoSAT(&configuracao);
        setFabricaDispositivoSAT(fabrica.fabrica());
    }
    // The globals set above point to members of this fixture, so they are withdrawn before those
    // members are destroyed. The menu services and the application folder are reset too.
    void TearDown() override
    {
        setFabricaDispositivoSAT({});
        setConfiguracaoSAT(nullptr);
        servicosConfiguracao() = {};
        core::servicosMenu() = {};
        core::setAppDir(QString());
    }

    // Updates company 1, whose row has to exist already, and sets its tax regime through crt. The
    // tax id is stored with punctuation on purpose: the activation test expects the bare digits at
    // the device.
    static void empresa(const QString &crt)
    {
        apoio::db().exec(QStringLiteral("update empresas set emp_002 = 'GASTREL LTDA', emp_003 = 'GASTREL', "
                                        "emp_004 = '11.222.333/0001-81', emp_005 = '111111111111', emp_012 = 1, "
                                        "numero_comanda_inicio = 1, numero_comanda_fim = 999, crt_codigo = :crt where emp_001 = 1"),
                         core::Params{{QStringLiteral("crt"), crt.toInt()}});
    }

    static std::unique_ptr<TfrmConfiguracao> abre() { return testsupport::abreTelaConfiguracao(); }

    // The journal entries of one device function.
    QList<QStringList> chamadas(const QString &funcao) const
    {
        QList<QStringList> r;
        for (const QStringList &e : fake.journal())
            if (e.value(0) == funcao)
                r << e;
        return r;
    }

    // The windows of one kind that were shown.
    QList<testsupport::ShownDialog> janelas(testsupport::ShownDialog::Kind tipo) const
    {
        QList<testsupport::ShownDialog> r;
        for (const testsupport::ShownDialog &d : dialogos.shown())
            if (d.kind == tipo)
                r << d;
        return r;
    }

    QTemporaryDir dir;
    testsupport::ScriptedDialogs dialogos;
    // fabrica keeps the address of impressora, so the printer has to be declared before it:
    // members are built in this order and destroyed in reverse.
    testsupport::FakeSat fake{QStringLiteral(FAKESAT_PATH)};
    testsupport::RecordingPosPrinter impressora;
    testsupport::FabricaSATTeste fabrica{&impressora};
    testsupport::VisualizadorLogSATRoteirizado visualizador;
    ConfiguracaoSATChaves configuracao;
};

} // namespace

// Each device button applies the current settings first and shows the device's answer.
TEST_F(PaginaSAT, BotoesAplicamAsConfiguracoesEMostramAResposta)
{
    struct Caso {
        const char *botao, *funcao, *mensagem;
    };
    const Caso casos[] = {
        {"btAtivarSAT", "AtivarSAT", "Ativado corretamente"},
        {"btConsultarSAT", "ConsultarSAT", "SAT em operação"},
        {"btAtualizacaoSW", "AtualizarSoftwareSAT", "Software Atualizado com Sucesso"},
    };
    // One screen serves the three buttons. The journal and the recorded windows are cleared before
    // each click, which is what makes the counts of one below meaningful.
    auto f = abre();
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.botao);
        fake.reset();
        fake.setActivation(kAtivacao);
        dialogos.clear();
        f->findChild<QPushButton *>(QString::fromLatin1(c.botao))->click();
        // This check is fatal because the next line takes the last message window and needs one to
        // exist. The answer is shown without an icon, and besides it at least one notice must have
        // appeared.
        ASSERT_EQ(dialogos.messages(), QStringList{QString::fromUtf8(c.mensagem)});
        EXPECT_EQ(janelas(testsupport::ShownDialog::Message).last().icon, core::MsgIcon::None);
        ASSERT_EQ(chamadas(QString::fromLatin1(c.funcao)).size(), 1);
        EXPECT_FALSE(janelas(testsupport::ShownDialog::Notice).isEmpty());
    }
    // Activation: sub-command 1, the activation code of the settings, the company's tax id, state code 35.
    fake.reset();
    f->btAtivarSAT->click();
    const QList<QStringList> ativar = chamadas(QStringLiteral("AtivarSAT"));
    ASSERT_EQ(ativar.size(), 1);
    // mid(2) drops the first two fields so that the arguments remain. The tax id was stored as
    // 11.222.333/0001-81 and arrives without dots, slash or dash.
    EXPECT_EQ(ativar[0].mid(2), (QStringList{QStringLiteral("1"), QString::fromLatin1(kAtivacao),
                                             QStringLiteral("11222333000181"), QStringLiteral("35")}));

    // A setting changed after the screen opened is the one the next button applies.
    chaves::EDSATCODATIVACAO.gravar(QStringLiteral("00000000"));
    fake.reset();
    fake.setActivation(kAtivacao);
    f->btAtualizacaoSW->click();
    const QList<QStringList> atualizar = chamadas(QStringLiteral("AtualizarSoftwareSAT"));
    ASSERT_EQ(atualizar.size(), 1);
    EXPECT_EQ(atualizar[0].value(2), QStringLiteral("00000000"));
    EXPECT_EQ(dialogos.messages().last(), QStringLiteral("Código de ativação inválido."));
}

// The activation code comes from its protected setting and reaches the device in Windows-1252.
TEST_F(PaginaSAT, CodigoDeAtivacaoEmWindows1252)
{
    // The code contains two accented letters, which take two bytes each in UTF-8 but one in
    // Windows-1252. A plain ASCII code would pass with either encoding and prove nothing.
    chaves::EDSATCODATIVACAO.gravar(QStringLiteral("Açaí-123"));
    QFile arquivo(ArquivoConfiguracaoChaves());
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    // The file is decoded as UTF-8 before the search, so the accented code would be found if it
    // had been written as readable text.
    EXPECT_FALSE(QString::fromUtf8(arquivo.readAll()).contains(QStringLiteral("Açaí-123")));
    // The literal is split after each escape because a hex escape takes as many hex digits as
    // follow: written together, the letter a after \xe7 would become part of the number.
    fake.setActivation(QByteArray("A\xe7" "a\xed" "-123"));
    auto f = abre();
    f->btAtualizacaoSW->click();
    EXPECT_EQ(dialogos.messages(), QStringList{QStringLiteral("Software Atualizado com Sucesso")});
    EXPECT_TRUE(fake.journalBytes().contains(QByteArray("AtualizarSoftwareSAT\t")));
    // The raw journal is searched because decoded text would hide the encoding. The tab before the
    // code and the line break after it make sure that the argument is the complete code and the
    // last one of the call.
    EXPECT_TRUE(fake.journalBytes().contains(QByteArray("\tA\xe7" "a\xed" "-123\n")));
}

// The status report lists the 17 fields in order, the last line without a line break; a refusal shows its message.
TEST_F(PaginaSAT, StatusOperacionalListaDezesseteLinhas)
{
    auto f = abre();
    f->btStatusOperacional->click();
    ASSERT_EQ(dialogos.messages().size(), 1);
    const QString texto = dialogos.messages()[0];
    EXPECT_FALSE(texto.endsWith(QLatin1Char('\n')));
    // The lines are separated by CR LF with none at the end, so the split gives exactly 17 parts.
    // A trailing break would add an empty eighteenth.
    const QStringList linhas = texto.split(QStringLiteral("\r\n"));
    const QStringList rotulos = {
        QStringLiteral("NSERIE.........: "), QStringLiteral("LAN_MAC........: "), QStringLiteral("STATUS_LAN.....: "),
        QStringLiteral("NIVEL_BATERIA..: "), QStringLiteral("MT_TOTAL.......: "), QStringLiteral("MT_USADA.......: "),
        QStringLiteral("DH_ATUAL.......: "), QStringLiteral("VER_SB.........: "), QStringLiteral("VER_LAYOUT.....: "),
        QStringLiteral("ULTIMO_CFe.....: "), QStringLiteral("LISTA_INICIAL..: "), QStringLiteral("LISTA_FINAL....: "),
        QStringLiteral("DH_CFe.........: "), QStringLiteral("DH_ULTIMA......: "), QStringLiteral("CERT_EMISSAO...: "),
        QStringLiteral("CERT_VENCIMENTO: "), QStringLiteral("ESTADO_OPERACAO: ")};
    ASSERT_EQ(linhas.size(), 17);
    for (int i = 0; i < 17; ++i)
        EXPECT_TRUE(linhas[i].startsWith(rotulos[i])) << linhas[i].toStdString();
    EXPECT_EQ(linhas[0], QStringLiteral("NSERIE.........: 900004019"));
    EXPECT_EQ(linhas[2], QStringLiteral("STATUS_LAN.....: CONECTADO"));
    EXPECT_EQ(linhas[3], QStringLiteral("NIVEL_BATERIA..: ALTO"));
    // Long numbers such as the receipt keys have to come through unshortened, and the certificate
    // dates below are expected as day, month and year with slashes.
    EXPECT_EQ(linhas[11], QStringLiteral("LISTA_FINAL....: 35240500000000000000059900004019999999999999"));
    EXPECT_EQ(linhas[14], QStringLiteral("CERT_EMISSAO...: 01/01/2024"));
    EXPECT_EQ(linhas[15], QStringLiteral("CERT_VENCIMENTO: 01/01/2029"));
    EXPECT_EQ(linhas[16], QStringLiteral("ESTADO_OPERACAO: DESBLOQUEADO"));
    // The labels are 17 characters long, so mid(17) leaves the value. The device time is checked
    // just for its format, not for a particular moment.
    EXPECT_TRUE(QDateTime::fromString(linhas[6].mid(17), QStringLiteral("dd/MM/yyyy HH:mm:ss")).isValid());
    const QList<QStringList> status = chamadas(QStringLiteral("ConsultarStatusOperacional"));
    ASSERT_EQ(status.size(), 1);
    EXPECT_EQ(status[0].value(2), QString::fromLatin1(kAtivacao));

    // Now the device expects another code than the settings hold. The refusal message has to
    // appear in place of a report with empty fields.
    fake.setActivation("11111111");
    f->btStatusOperacional->click();
    EXPECT_EQ(dialogos.messages().last(), QStringLiteral("Código de ativação inválido."));
}

// The end-to-end test sends the fixed sale taxed by the company's regime; the device computes the item taxes from
// the base and rate the sale carries.
TEST_F(PaginaSAT, TesteFimAFimPorRegimeTributario)
{
    // normal tells which set of tax tags to expect: regime 3 carries rates for ICMS, PIS and
    // COFINS, while regimes 1 and 4 carry a CSOSN code instead.
    struct Caso {
        const char *crt;
        bool normal;
    };
    for (const Caso c : {Caso{"3", true}, Caso{"1", false}, Caso{"4", false}}) {
        SCOPED_TRACE(c.crt);
        // The regime is written before the screen is opened, and each round opens a new screen, so
        // no round can work with the company data of the one before.
        empresa(QString::fromLatin1(c.crt));
        fake.reset();
        fake.setActivation(kAtivacao);
        dialogos.clear();
        auto f = abre();
        f->btTesteFimAFim->click();
        ASSERT_EQ(dialogos.messages(), QStringList{QStringLiteral("Emitido com sucesso")});
        const QList<QStringList> teste = chamadas(QStringLiteral("TesteFimAFim"));
        ASSERT_EQ(teste.size(), 1);
        EXPECT_EQ(teste[0].value(2), QString::fromLatin1(kAtivacao));
        // Field 2 holds the activation code and field 3 the sale as XML. The checks that follow
        // are the same for the three regimes; what depends on the regime comes after them.
        const QString pedido = teste[0].value(3);
        EXPECT_TRUE(pedido.contains(QStringLiteral("<signAC>ASSINATURA-DA-SOFTWARE-HOUSE</signAC>")));
        EXPECT_TRUE(pedido.contains(QStringLiteral("<CNPJ>11222333000181</CNPJ>")));
        EXPECT_TRUE(pedido.contains(QStringLiteral("<numeroCaixa>001</numeroCaixa>")));
        EXPECT_TRUE(pedido.contains(QStringLiteral("<vUnCom>654.32</vUnCom>")));
        EXPECT_TRUE(pedido.contains(QStringLiteral("<vMP>2000.00</vMP>")));
        EXPECT_TRUE(pedido.contains(QStringLiteral("<infCpl>Teste Fim a Fim com SAT</infCpl>")));
        const testsupport::FabricaSATTeste::Impostos imp = fabrica.impostosDoCFe();
        EXPECT_EQ(imp.vItem12741, Currency::fromString(QStringLiteral("78.52")));
        if (c.normal) {
            EXPECT_TRUE(pedido.contains(QStringLiteral("<pICMS>12.00</pICMS>")));
            EXPECT_TRUE(pedido.contains(QStringLiteral("<pPIS>0.0600</pPIS>")));
            EXPECT_TRUE(pedido.contains(QStringLiteral("<pCOFINS>0.0400</pCOFINS>")));
            // The values follow from the base of 654.32: 12% gives 78.5184, rounded to 78.52; 0.06
            // gives 39.2592, so 39.26; 0.04 gives 26.1728, so 26.17. Note the two notations: ICMS
            // is sent as a percentage, 12.00, but PIS and COFINS as fractions, 0.0600 and 0.0400.
            EXPECT_EQ(imp.vICMS, Currency::fromString(QStringLiteral("78.52")));
            EXPECT_EQ(imp.vPIS, Currency::fromString(QStringLiteral("39.26")));
            EXPECT_EQ(imp.vCOFINS, Currency::fromString(QStringLiteral("26.17")));
        } else {
            EXPECT_TRUE(pedido.contains(QStringLiteral("<CSOSN>102</CSOSN>")));
            EXPECT_FALSE(pedido.contains(QStringLiteral("<pPIS>")));
            // A default Currency is zero. Without a rate in the sale, the device has nothing to
            // compute PIS and COFINS from.
            EXPECT_EQ(imp.vPIS, Currency());
            EXPECT_EQ(imp.vCOFINS, Currency());
        }
    }
}

// A refusal shows "Erro:" with the device's message and prints nothing.
TEST_F(PaginaSAT, RecusaDoTesteNaoImprime)
{
    testsupport::RecordingPrintTarget alvo;
    // ESC/POS is on, so the recording printer would be the one used if the refusal did not stop
    // the process.
    chaves::SUPORTEESCPOS.gravar(true);
    fake.setActivation("11111111");
    auto f = abre();
    f->btnTestaImpressaoExtrato->click();
    EXPECT_EQ(dialogos.messages(), QStringList{QStringLiteral("Erro:Código de ativação inválido.")});
    EXPECT_TRUE(impressora.impressoes.isEmpty());
    // The printer must not even be activated, which is stricter than having printed nothing. The
    // report target is checked as well, so neither way of printing the extract is open.
    EXPECT_EQ(impressora.ativacoes, 0);
    EXPECT_TRUE(alvo.jobs.isEmpty());
}

// "Imprimir Extrato": the band-report extract in the preview without ESC/POS, the ESC/POS extract on the driver with it.
TEST_F(PaginaSAT, ImprimirExtratoEscolheOExtrato)
{
    {
        // Each block has its own print target and its own screen, both gone at the closing brace.
        // The second half therefore starts clean and opens its screen after the new settings are
        // in place.
        testsupport::RecordingPrintTarget alvo;
        chaves::SUPORTEESCPOS.gravar(false);
        chaves::EXIBIRPREVIEWEXTRATO.gravar(true);
        auto f = abre();
        f->btnTestaImpressaoExtrato->click();
        const QList<testsupport::ShownDialog> modais = janelas(testsupport::ShownDialog::Modal);
        ASSERT_EQ(modais.size(), 1);
        EXPECT_TRUE(modais[0].text.startsWith(QStringLiteral("CFe-")));
        EXPECT_TRUE(dialogos.messages().isEmpty());
        // Showing the preview must not send a job by itself; printing is left to the user.
        EXPECT_TRUE(alvo.jobs.isEmpty());
        EXPECT_TRUE(impressora.impressoes.isEmpty());
    }
    dialogos.clear();
    {
        testsupport::RecordingPrintTarget alvo;
        chaves::SUPORTEESCPOS.gravar(true);
        // The printer port is a file in the temporary folder. It and the spacing of 5 lines are
        // read back from the driver below, which shows that the settings reached it.
        chaves::CAMIMPCAIXA.gravar(dir.filePath(QStringLiteral("extrato.prn")));
        chaves::COLUNAS.gravar(42);
        chaves::LINHASENTREEXTRATOS.gravar(5);
        auto f = abre();
        f->btnTestaImpressaoExtrato->click();
        EXPECT_TRUE(dialogos.messages().isEmpty()) << dialogos.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(janelas(testsupport::ShownDialog::Modal).isEmpty());
        EXPECT_GE(impressora.ativacoes, 1);
        ASSERT_EQ(impressora.impressoes.size(), 1);
        EXPECT_EQ(impressora.Porta(), dir.filePath(QStringLiteral("extrato.prn")));
        EXPECT_EQ(impressora.LinhasEntreCupons(), 5);
        const QString chave = fabrica.impostosDoCFe().chave;
        ASSERT_EQ(chave.size(), 44);
        // Lines and running text are recorded separately, so they are joined before searching; the
        // checks do not care by which of the two the extract was written.
        const QString impresso = impressora.impressoes[0].linhas.join(QLatin1Char('\n')) + impressora.impressoes[0].texto;
        EXPECT_TRUE(impresso.contains(QStringLiteral("001 DAZU001 DESCRICAO DO PRODUTO"))) << impresso.toStdString();
        // The 44-digit key is printed in groups of four separated by spaces. Checking the first
        // two groups is enough to tell this from the unbroken key.
        EXPECT_TRUE(impresso.contains(chave.left(4) + QLatin1Char(' ') + chave.mid(4, 4))) << impresso.toStdString();
        EXPECT_TRUE(alvo.jobs.isEmpty());
    }
}

// "Extrair Log" writes logSAT.txt in the application folder and opens the log viewer on it; a refusal keeps the
// previous file and opens nothing.
TEST_F(PaginaSAT, ExtrairLogGravaArquivoEAbreVisualizador)
{
    auto f = abre();
    f->btExtrairLog->click();
    const QString arquivo = dir.filePath(QStringLiteral("logSAT.txt"));
    ASSERT_EQ(visualizador.exibicoes.size(), 1);
    // QFileInfo compares the files themselves, so a different spelling of the same path does not
    // fail the test.
    EXPECT_EQ(QFileInfo(visualizador.exibicoes[0].arquivo), QFileInfo(arquivo));
    EXPECT_EQ(visualizador.exibicoes[0].texto, QStringLiteral("20240510143005|SAT|info|Equipamento iniciado\n"
                                                              "20240510143010|SAT|info|Venda recebida\n"
                                                              "20240510143011|SEFAZ|info|Comunicação encerrada\n"));
    EXPECT_TRUE(dialogos.messages().isEmpty());

    // From here the device refuses. The viewer count has to stay at one, and the file has to hold
    // what was shown the first time. Opening the file for writing before knowing the answer would
    // empty it and fail the last check.
    fake.setActivation("11111111");
    f->btExtrairLog->click();
    EXPECT_EQ(visualizador.exibicoes.size(), 1);
    EXPECT_EQ(dialogos.messages(), QStringList{QStringLiteral("Código de ativação inválido.")});
    QFile f2(arquivo);
    ASSERT_TRUE(f2.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f2.readAll()), visualizador.exibicoes[0].texto);
}

// "Utiliza SAT / MFE" shows the SAT group exactly when checked; without a SAT device the buttons say so; the MF-e
// choice reaches the user as the component's error and the screen stays open.
TEST_F(PaginaSAT, GrupoDispositivoAusenteEMFe)
{
    auto f = abre();
    auto *usa = f->controle<QCheckBox>(QStringLiteral("ckUtilizaSAT"));
    ASSERT_TRUE(usa->isChecked());
    // isHidden() tells whether the group itself was hidden. isVisible() would also be false when a
    // parent, such as a page that is not in front, is not showing, and so would not prove what the
    // check box did.
    EXPECT_FALSE(f->grSAT->isHidden());
    usa->setChecked(false);
    EXPECT_TRUE(f->grSAT->isHidden());
    usa->setChecked(true);
    EXPECT_FALSE(f->grSAT->isHidden());

    // Index 1 is the MF-e choice. The message has to name the component DAZuIntegrador, the
    // journal has to show that the device was not consulted, and the screen has to survive the
    // error.
    f->controle<TRadioGrupo>(QStringLiteral("rgTipoSisSAT"))->setItemIndex(1);
    f->btConsultarSAT->click();
    ASSERT_EQ(dialogos.messages().size(), 1);
    EXPECT_TRUE(dialogos.messages()[0].contains(QStringLiteral("DAZuIntegrador"))) << dialogos.messages()[0].toStdString();
    EXPECT_TRUE(chamadas(QStringLiteral("ConsultarSAT")).isEmpty());
    EXPECT_TRUE(f->isVisible());

    dialogos.clear();
    // Without a factory no device can be built. A second screen is opened in that state, and its
    // button has to answer with the common text for an unavailable feature.
    setFabricaDispositivoSAT({});
    auto outra = abre();
    outra->btConsultarSAT->click();
    EXPECT_EQ(dialogos.messages(), QStringList{core::textoTelaIndisponivel()});
}
