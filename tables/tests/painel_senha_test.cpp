// The order-number ticket (ESC/POS text and report) and the receipt's customer block.
#include "tables/ImpressaoFechamento.h"

#include "mesa_apoio.h"
#include "platform/reports/Report.h"
#include "testsupport/report_helpers.h"
#include "settings_print/ChavesConfiguracao.h"
#include "testsupport/CapturePrinter.h"
#include "testsupport/RecordingPrintTarget.h"

using namespace mesa;
namespace chaves = settings_print::chaves;

namespace {

// Sends the order-number ticket through both print modes and compares what reaches the printer,
// using a capture in place of real hardware. The set-up registers this object's printers globally
// and lets the capture observe the first of them; each test then picks a mode through the settings
// and calls the same print function. The text builder and the customer block are also checked on
// their own, with no printing.
class PainelSenha : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        core::RecProj().sEmpFantasia = QStringLiteral("CANTINA DA PRAÇA");
        settings_print::setImpressorasPOS(&impressoras);
        captura.observa(impressoras.DAZuPosPrinter1);
    }
    void TearDown() override
    {
        // Withdraws the global pointer while the printers still exist; they are destroyed with
        // this object, and the pointer would otherwise dangle into the next test.
        settings_print::setImpressorasPOS(nullptr);
        Fixture::TearDown();
    }
    settings_print::ImpressorasPOS impressoras;
    // Declared after the printers, so it is destroyed before the one it observes. The folder comes
    // from the base class and therefore already exists here.
    testsupport::CapturePrinter captura{dir.path()};
};

} // namespace

TEST_F(PainelSenha, TicketTextIsExact)
{
    // The tags are still untranslated at this stage; turning them into printer bytes is a separate
    // step, used in the next test.
    EXPECT_EQ(tables::TextoPainelSenha(QStringLiteral("CANTINA"), QStringLiteral("42")),
              QStringLiteral("</zera>\r\n</linha_dupla>\r\n</fn></ce><n>CANTINA\r\n\r\n<e>COMANDA: 42\r\n\r\n</n></e></ae></linha_dupla>\r\n</corte_total>"));
}

TEST_F(PainelSenha, EscPosPrintsOnceAndAMissingLayoutReportsAndPrintsNothing)
{
    chaves::CXMODOIMPCAIXA.gravar(int(settings_print::mdEscPos));
    // No layout has been written yet, so the call must return false and leave exactly one message
    // on screen.
    EXPECT_FALSE(tables::ImprimePainelSenha(QStringLiteral("42")));
    EXPECT_TRUE(captura.impressoes().isEmpty());
    ASSERT_EQ(dialogos.count(), 1); // the set-up's own error
    EXPECT_EQ(dialogos.shown()[0].kind, testsupport::ShownDialog::Message);

    captura.gravaLayout(QStringLiteral("CAIXA"), 48);
    EXPECT_TRUE(tables::ImprimePainelSenha(QStringLiteral("42")));
    // One capture after two calls shows that the failed attempt sent nothing, not even late.
    ASSERT_EQ(captura.impressoes().size(), 1);
    const QByteArray bytes = captura.impressoes()[0];
    // The company name comes from the session set in the set-up, as the caller passes only the
    // number. Both sides use the same translation, so the plain text is searched for separately
    // below.
    EXPECT_EQ(bytes, impressoras.DAZuPosPrinter1.TraduzirTagsTexto(tables::TextoPainelSenha(QStringLiteral("CANTINA DA PRAÇA"), QStringLiteral("42"))));
    EXPECT_TRUE(bytes.contains("COMANDA: 42"));
}

TEST_F(PainelSenha, ReportModePrintsTheReportOnce)
{
    chaves::CXMODOIMPCAIXA.gravar(int(settings_print::mdGrafico));
    chaves::CAMIMPCAIXA.gravar(QStringLiteral("caixa-laser"));
    // Has to exist before the print call in order to record its job.
    testsupport::RecordingPrintTarget alvo;
    EXPECT_TRUE(tables::ImprimePainelSenha(QStringLiteral("7")));
    ASSERT_EQ(alvo.jobs.size(), 1);
    EXPECT_EQ(alvo.jobs[0].job.printerName, QStringLiteral("caixa-laser"));
    const QString pdf = dir.filePath(QStringLiteral("senha.pdf"));
    // The recorded job is checked only for its printer, so the content is read from a second
    // report exported to PDF.
    reports::exportPdf(tables::repPainelSenha(QStringLiteral("CANTINA"), QStringLiteral("7"))->prepare(), pdf);
    // Collapses line breaks and repeated spaces, so the search does not depend on how the PDF
    // splits the text.
    const QString texto = reptest::pdfText(pdf).simplified();
    EXPECT_TRUE(texto.contains(QStringLiteral("CANTINA"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("COMANDA: 7"))) << texto.toStdString();
}

// Without a name the whole block is empty, even if other fields are filled. The district appears
// only behind an address, and a blank one adds no comma: "RUA A" with " " stays "RUA A". Empty
// fields drop their line, and no line break follows the last one.
TEST(TemCliente, BlockOfTheReceipt)
{
    const struct {
        const char *nome, *cpf, *endereco, *bairro, *fone, *esperado;
    } casos[] = {
        {"", "123", "RUA A", "CENTRO", "3333", ""},
        {"MARIA", "", "", "CENTRO", "", "Cliente: MARIA"},
        {"MARIA", "123.456.789-09", "RUA A, 10", "CENTRO", "3333-4444",
         "Cliente: MARIA\r\nCPF: 123.456.789-09\r\nEndereço: RUA A, 10, CENTRO\r\nFone: 3333-4444"},
        {"MARIA", "", "RUA A", " ", "3333", "Cliente: MARIA\r\nEndereço: RUA A\r\nFone: 3333"},
    };
    for (const auto &c : casos)
        EXPECT_EQ(tables::TemCliente(QString::fromUtf8(c.nome), QString::fromUtf8(c.cpf), QString::fromUtf8(c.endereco),
                                     QString::fromUtf8(c.bairro), QString::fromUtf8(c.fone)),
                  QString::fromUtf8(c.esperado))
            << c.esperado;
}
