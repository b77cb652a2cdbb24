// The quote's printouts: the receipt text at 48 and 42 columns against golden files, the copies asked and one job
// per copy on the receipt printer, and the text of the A4 PDF.
#include "counter/tests/orcamento_apoio.h"

#include "counter/Orcamento.h"
#include "counter/uOrcamento.h"
#include "platform/reports/Output.h"
#include "settings_print/ChavesConfiguracao.h"
#include "settings_print/LayoutImpressoraPOS.h"
#include "testsupport/RecordingPosPrinter.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>

using namespace core;
using namespace counter;
using namespace orc;

namespace {

// A file that cannot be opened gives a marker text instead of stopping the test, so the comparison
// fails and shows which file was not found.
QString golden(const QString &nome)
{
    QFile f(qEnvironmentVariable("VANTORA_TEST_DATA") + QLatin1Char('/') + nome);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("<missing %1>").arg(nome);
    return QString::fromUtf8(f.readAll());
}

// Each test finds quote 41 already saved for customer 70, valid until 16/01/2027, with two items
// and a note.
class impressao : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // The totals follow from these texts: 2 x 10.00 - 1.50 = 18.50 and 1.5 x 5.00 = 7.50, so
        // the quote is worth 26.00. The printouts below are checked against these numbers.
        insereOrcamento(ID, 4, QStringLiteral("P"), QDate(2027, 1, 16),
                        {{1, "2", "10.00", "1.50"}, {2, "1.5", "5.00", "0"}}, CLIENTE, EMP,
                        QDateTime(QDate(2026, 12, 17), QTime(9, 0)));
        // insereOrcamento has no parameter for the note, so it is added afterwards. The 41 written
        // here must stay equal to ID.
        db().execRaw(QStringLiteral("update orcamento set observacao = 'ENTREGAR NA PORTARIA' where id_orcamento = 41"));
    }
    void colunasCaixa(int colunas)
    {
        // Starts from the default layout so that only the column count differs, then saves it
        // under the name CAIXA, the layout these tests read the width from.
        settings_print::LayoutImpressora l = settings_print::LayoutImpressora::PadraoConfiguracao();
        l.COLUNAS = colunas;
        settings_print::GravarLayoutImpressora(settings_print::CaminhoLayoutImpressora(QStringLiteral("CAIXA")), l);
    }
    static constexpr int ID = 41;
};

// The receipt ends its lines with CR LF. Only the receipt goes through here, not the golden text,
// so the golden files must be stored with plain LF.
QString semCR(QString t)
{
    return t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

} // namespace

TEST_F(impressao, ReceiptTextAt48And42Columns)
{
    const struct {
        int colunas;
        const char *arquivo;
    } casos[] = {{48, "cupom_orcamento_48.txt"}, {42, "cupom_orcamento_42.txt"}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.arquivo);
        colunasCaixa(c.colunas);
        // The reduction is the number of columns missing from 48: 0 for a 48-column layout and 6
        // for 42.
        const int reducao = ReducaoColunasCupom(settings_print::LocalizaLayoutImpressora(QStringLiteral("CAIXA")));
        EXPECT_EQ(reducao, 48 - c.colunas);
        const QString texto = TextoCupomOrcamento(LeImpressaoOrcamento(db(), ID, EMP, true), reducao);
        EXPECT_EQ(semCR(texto), golden(QString::fromLatin1(c.arquivo))) << texto.toStdString();
    }
}

TEST_F(impressao, NarrowingOfTheItemNameAndTheAddress)
{
    const ImpressaoOrcamento d = LeImpressaoOrcamento(db(), ID, EMP, true);
    const QStringList l48 = TextoCupomOrcamento(d, 0).split(QStringLiteral("\r\n"));
    const QStringList l42 = TextoCupomOrcamento(d, 6).split(QStringLiteral("\r\n"));
    // The lost columns all come out of the name, and the numbers keep their widths: 23 characters
    // of the name fit at 48 columns and 17 at 42. The rest continues on the next line, starting
    // with the space where it was cut and padded to the full width.
    EXPECT_TRUE(l48.contains(QStringLiteral("REFRIGERANTE LATA 350ML    10.00  2.000    18.50")));
    EXPECT_TRUE(l48.contains(QStringLiteral(" GELADO").leftJustified(48)));
    EXPECT_TRUE(l42.contains(QStringLiteral("REFRIGERANTE LATA    10.00  2.000    18.50")));
    EXPECT_TRUE(l42.contains(QStringLiteral(" 350ML GELADO").leftJustified(42)));
    // Gives the length of the first line with that beginning, or -1 when there is none, so a
    // missing line fails the comparison too.
    const auto largura = [](const QStringList &ls, const QString &inicio) {
        for (const QString &s : ls)
            if (s.startsWith(inicio))
                return int(s.size());
        return -1;
    };
    EXPECT_EQ(largura(l48, QStringLiteral("RUA DAS FLORES")), 48);
    EXPECT_EQ(largura(l42, QStringLiteral("RUA DAS FLORES")), 42);
    EXPECT_EQ(largura(l48, QStringLiteral("CENTRO")), 48);
    EXPECT_EQ(largura(l42, QStringLiteral("CENTRO")), 42);
}

TEST_F(impressao, UnreadableOrWiderLayoutsDoNotNarrow)
{
    // Whatever cannot be read counts as full width: here an empty path, then a file that does not
    // exist.
    EXPECT_EQ(ReducaoColunasCupom(QString()), 0);
    EXPECT_EQ(ReducaoColunasCupom(dir.path() + QStringLiteral("/CONF/IMP_NADA.xml")), 0);
    // 48 - 56 would be -8, but a wider printer must not widen the text, so the result stops at 0.
    colunasCaixa(56);
    EXPECT_EQ(ReducaoColunasCupom(settings_print::CaminhoLayoutImpressora(QStringLiteral("CAIXA"))), 0);
    QFile f(settings_print::CaminhoLayoutImpressora(QStringLiteral("CAIXA")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("not a settings file");
    // Closing writes the buffered text to disk, so the call below really reads the broken content.
    f.close();
    EXPECT_EQ(ReducaoColunasCupom(f.fileName()), 0);
}

TEST_F(impressao, CopiesAskedGiveOneJobEach)
{
    settings_print::chaves::CKIMPRIMIRVARIASVIASCUPOMORCAMENTO.gravar(true);
    colunasCaixa(42);
    // Declared before the window because the window's callback returns its address; locals are
    // destroyed in reverse order, so the printer outlives the window.
    testsupport::RecordingPosPrinter impressora(42);
    impressora.setAtivo(true);
    TfrmOrcamento f(nullptr, ID);
    f.impressoraCupom = [&impressora] { return &impressora; };
    // 5 is outside 1 to 3 and "dois" is not a number, so each brings a warning and a new question.
    // The third answer is accepted, which makes three questions and two warnings.
    dialogos.answerPrompt(QStringLiteral("5"));
    dialogos.answerPrompt(QStringLiteral("dois"));
    dialogos.answerPrompt(QStringLiteral("2"));
    f.ImprimirOrcamento(QStringLiteral("P"));
    ASSERT_EQ(impressora.impressoes.size(), 2);
    for (const auto &job : impressora.impressoes) {
        // Two copies are two separate jobs of one copy each, not one job with a count of 2.
        EXPECT_EQ(job.copias, 1);
        EXPECT_EQ(job.texto, TextoCupomOrcamento(LeImpressaoOrcamento(db(), ID, EMP, false), 6));
        EXPECT_TRUE(job.texto.contains(QStringLiteral("REFRIGERANTE LATA    10.00")));
    }
    QStringList perguntas, avisos;
    // The conditional picks the list that receives the text: questions go to one, all other
    // dialogs to the other.
    for (const auto &s : dialogos.shown())
        (s.kind == testsupport::ShownDialog::Prompt ? perguntas : avisos) << s.text;
    EXPECT_EQ(perguntas.size(), 3);
    EXPECT_EQ(dialogos.shown()[0].title, QStringLiteral("Informe o número de vias a imprimir"));
    EXPECT_EQ(perguntas[0], QStringLiteral("Número de vias:"));
    EXPECT_EQ(avisos, QStringList(2, QStringLiteral("Valor inválido! A quantidade de impressão deve ser de 1 até 3 vias!")));

    // Without the setting: one copy, nothing asked; a cancelled box prints one.
    dialogos.clear();
    impressora.impressoes.clear();
    f.escolher_numero_vias = false;
    f.ImprimirOrcamento(QStringLiteral("P"));
    EXPECT_EQ(impressora.impressoes.size(), 1);
    EXPECT_EQ(dialogos.count(), 0);
    f.escolher_numero_vias = true;
    // An empty answer stands for a cancelled box. The job recorded just before is still in the
    // list, so one more makes 2.
    dialogos.answerPrompt(std::nullopt);
    f.ImprimirOrcamento(QStringLiteral("P"));
    EXPECT_EQ(impressora.impressoes.size(), 2);
}

TEST_F(impressao, NothingPrintedWithoutItems)
{
    // With no items the quote is saved with total 0, and the refusal must come before anything
    // reaches the printer.
    insereOrcamento(42, 4, QStringLiteral("P"), QVariant(), {});
    testsupport::RecordingPosPrinter impressora;
    impressora.setAtivo(true);
    TfrmOrcamento f(nullptr, 42);
    f.impressoraCupom = [&impressora] { return &impressora; };
    f.ImprimirOrcamento(QStringLiteral("P"));
    EXPECT_TRUE(impressora.impressoes.isEmpty());
    EXPECT_EQ(dialogos.texts(), QStringList{QStringLiteral("Não existem itens neste orçamento!")});
}

TEST_F(impressao, A4PdfHoldsTitleItemsValidityAndFooter)
{
    const auto rel = repOrcamento(LeImpressaoOrcamento(db(), ID, EMP, true), QString());
    const QString pdf = dir.path() + QStringLiteral("/orcamento.pdf");
    reports::exportPdf(rel->relatorio.prepare(), pdf);
    QProcess p;
    // Needs the pdftotext program on the path. The layout option keeps labels and values of a line
    // together, and the final dash sends the text to standard output.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // Also false when the program could not be started, so a missing tool ends the test here.
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString texto = QString::fromUtf8(p.readAllStandardOutput());
    // The A4 page uses decimal commas where the receipt has points. The texts are decoded as UTF-8
    // because of their accents.
    for (const char *esperado : {"ORÇAMENTO", "LOJA CENTRAL", "Nro.: 41", "Cliente: JOAO DA SILVA",
                                 "Vendedor: MARIA VENDEDORA", "Valor Total: 26,00", "REFRIGERANTE LATA 350ML GELADO",
                                 "AGUA MINERAL", "2,000", "1,500", "10,00", "1,50", "18,50", "7,50",
                                 "Validade: 16/01/2027", "Observações: ENTREGAR NA PORTARIA", "Página 1 de 1"})
        EXPECT_TRUE(texto.contains(QString::fromUtf8(esperado))) << esperado << "\n" << texto.toStdString();
    // Without the setting the company's name is left out.
    const auto sem = repOrcamento(LeImpressaoOrcamento(db(), ID, EMP, false), QString());
    // Overwrites the first PDF; the same process object can be started again because its first run
    // has finished.
    reports::exportPdf(sem->relatorio.prepare(), pdf);
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_FALSE(QString::fromUtf8(p.readAllStandardOutput()).contains(QStringLiteral("LOJA CENTRAL")));
}

TEST_F(impressao, A4GoesToThePreviewThroughTheDialogService)
{
    TfrmOrcamento f(nullptr, ID);
    f.ImprimirOrcamento(QStringLiteral("G"));
    // Type G opens one modal dialog, while type P in the tests above goes to the receipt printer.
    ASSERT_EQ(dialogos.count(), 1);
    EXPECT_EQ(dialogos.shown()[0].kind, testsupport::ShownDialog::Modal);
}

TEST_F(impressao, LogoPictureOnlyWhenTheFileExists)
{
    const ImpressaoOrcamento d = LeImpressaoOrcamento(db(), ID, EMP, false);
    const QString logo = dir.path() + QStringLiteral("/imagens/logoOrcamento.png");
    // Data and path are the same in both reports, so the presence of the file alone decides
    // whether imgLogo appears.
    const auto sem = repOrcamento(d, logo);
    EXPECT_FALSE(sem->relatorio.prepare().pages.at(0).controlNames.contains(QStringLiteral("imgLogo")));
    // QImage::save does not create folders, so the folder has to exist first.
    ASSERT_TRUE(QDir().mkpath(dir.path() + QStringLiteral("/imagens")));
    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(logo));
    const auto com = repOrcamento(d, logo);
    EXPECT_TRUE(com->relatorio.prepare().pages.at(0).controlNames.contains(QStringLiteral("imgLogo")));
}
