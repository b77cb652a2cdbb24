// The text-report preview: tag stripping, the printer's width and the two buttons.
#include "settings_print/TfrmVisualizaRelatorioTexto.h"

#include "core/AppContext.h"
#include "testsupport/ScriptedDialogs.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace settings_print;

namespace {

// A layout file in the settings store's data-packet form, holding the given rows.
void gravarLayout(const QString &pasta, const QString &nome, const QString &linhas)
{
    // QFile does not create missing directories, so CONF has to exist before the file is opened
    // for writing.
    QDir().mkpath(pasta + QStringLiteral("/CONF"));
    QFile f(pasta + QStringLiteral("/CONF/IMP_") + nome + QStringLiteral(".xml"));
    // A fatal assertion in a helper leaves just the helper; the calling test goes on and fails at
    // its own checks.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Each row names a setting in NOME and puts its value in the column of its type, such as
    // NUMERO for a column count or TEXTO for a port. The rows are inserted unescaped, so callers
    // must pass well-formed ROW elements.
    f.write(QByteArray("<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                       "<FIELD attrname=\"NOME\" fieldtype=\"string\" WIDTH=\"50\"/>"
                       "<FIELD attrname=\"NUMERO\" fieldtype=\"r8\"/>"
                       "<FIELD attrname=\"TEXTO\" fieldtype=\"string\" WIDTH=\"500\"/>"
                       "<FIELD attrname=\"LOGICO\" fieldtype=\"boolean\"/>"
                       "<FIELD attrname=\"DATA\" fieldtype=\"dateTime\"/></FIELDS><PARAMS/></METADATA><ROWDATA>")
            + linhas.toUtf8() + QByteArray("</ROWDATA></DATAPACKET>"));
}

class VisualizaRelatorioTexto : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        core::setAppDir(dir.path());
    }
    // Both settings reset here are global. The print callback may hold references to a finished
    // test's local variables, so it must not stay registered for the next test.
    void TearDown() override
    {
        core::setAppDir(QString());
        setImpressaoRelatorioTexto({});
    }
    QTemporaryDir dir;
};

} // namespace

TEST(RemoveTagsDAZU, TabelaDeCasos)
{
    // Line tags become a run as long as the column count, in whatever case they are written, and
    // with 0 columns they leave nothing. Other tags vanish but the text between them stays, even
    // when they are badly nested. A less-than sign with no closing one drops everything after it,
    // so "Total < 10" keeps just "Total " with its space, while a lone greater-than sign is
    // ordinary text.
    struct {
        const char *nome;
        QString texto;
        int colunas;
        QString esperado;
    } casos[] = {
        {"linha_dupla_42", QStringLiteral("</linha_dupla>"), 42, QString(42, QLatin1Char('='))},
        {"linha_simples_48", QStringLiteral("</linha_simples>\r\n"), 48, QString(48, QLatin1Char('-')) + QStringLiteral("\r\n")},
        {"qualquer_caixa", QStringLiteral("</LINHA_DUPLA></Linha_Simples>"), 3, QStringLiteral("===---")},
        {"sem_colunas", QStringLiteral("a</linha_dupla>b"), 0, QStringLiteral("ab")},
        {"tags_somem_texto_fica", QStringLiteral("</zera><ce><e>PEDIDO</e>\r\n<n>Mesa 5</n></corte_total>"), 48,
         QStringLiteral("PEDIDO\r\nMesa 5")},
        {"estado_fora_de_ordem", QStringLiteral("<c><e><n>PEDIDO 12 </c></n></e>"), 48, QStringLiteral("PEDIDO 12 ")},
        {"qrcode", QStringLiteral("<qrcode_tipo>2</qrcode_tipo><qrcode>http://x/</qrcode>fim"), 48,
         QStringLiteral("2http://x/fim")},
        {"menor_sem_maior_corta_o_resto", QStringLiteral("Total < 10\r\nfim"), 48, QStringLiteral("Total ")},
        {"maior_solto_fica", QStringLiteral("a > b"), 48, QStringLiteral("a > b")},
        {"acentos_contam_como_caracteres", QStringLiteral("<n>Descrição</n> Garçon"), 48, QStringLiteral("Descrição Garçon")},
        {"vazio", QString(), 48, QString()},
    };
    for (const auto &c : casos) {
        // The case name is added to a failure, as the comparison line is the same for the whole
        // table.
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(removeTagsDAZU(c.texto, c.colunas), c.esperado);
    }
}

TEST_F(VisualizaRelatorioTexto, LarguraDoArquivoDaImpressora)
{
    gravarLayout(dir.path(), QStringLiteral("CAIXA"),
                 QStringLiteral("<ROW NOME=\"MODELO\" NUMERO=\"1\"/><ROW NOME=\"COLUNAS\" NUMERO=\"42\"/>"
                                "<ROW NOME=\"PORTA\" TEXTO=\"/dev/usb/lp0\"/>"));
    // This layout is readable but has no COLUNAS row, a different case from a missing or broken
    // file.
    gravarLayout(dir.path(), QStringLiteral("BAR"), QStringLiteral("<ROW NOME=\"MODELO\" NUMERO=\"1\"/>"));
    {
        // The block closes the file, which flushes the cut-off XML to disk before the width is
        // read.
        QFile quebrado(dir.filePath(QStringLiteral("CONF/IMP_DELIVERY.xml")));
        ASSERT_TRUE(quebrado.open(QIODevice::WriteOnly));
        quebrado.write("<DATAPACKET><ROWDATA><ROW NOME=");
    }
    // The lower-case name finds IMP_CAIXA.xml because the printer name is put in capitals first.
    EXPECT_EQ(ColunasRelatorioTexto(QStringLiteral("caixa")), 42);
    // A readable file without the row gives 0, while a missing or broken file falls back to 48.
    EXPECT_EQ(ColunasRelatorioTexto(QStringLiteral("BAR")), 0);
    EXPECT_EQ(ColunasRelatorioTexto(QStringLiteral("COZINHA")), 48);
    EXPECT_EQ(ColunasRelatorioTexto(QStringLiteral("DELIVERY")), 48);

    TfrmVisualizaRelatorioTexto f42(nullptr, QStringLiteral("caixa"), QStringLiteral("</zera></linha_dupla>\r\n<n>X</n>"));
    EXPECT_EQ(f42.impressora, QStringLiteral("CAIXA"));
    EXPECT_EQ(f42.numero_colunas, 42);
    // The reset tag disappears and the line tag fills the 42 columns. The editor returns its line
    // breaks as a bare line feed, so the CR of the source text is gone.
    EXPECT_EQ(f42.memo->toPlainText(), QString(42, QLatin1Char('=')) + QStringLiteral("\nX"));
    EXPECT_TRUE(f42.memo->isReadOnly());
    EXPECT_EQ(f42.windowTitle(), QStringLiteral("Visualização do relatório"));
    EXPECT_EQ(f42.width(), 450);

    TfrmVisualizaRelatorioTexto f48(nullptr, QStringLiteral("COZINHA"), QStringLiteral("</linha_dupla>"));
    EXPECT_EQ(f48.memo->toPlainText(), QString(48, QLatin1Char('=')));
}

TEST_F(VisualizaRelatorioTexto, ImprimirEnviaOTextoInalteradoUmaVez)
{
    QStringList chamadas;
    // The callback captures the list by reference, so it must not be called once this test has
    // ended.
    setImpressaoRelatorioTexto([&](const QString &impressora, const QString &texto) {
        chamadas << impressora + QStringLiteral("|") + texto;
    });
    // The less-than sign cuts the preview short, so the preview and the source differ. This proves
    // that the button sends the original text, with its tags and CRLF, and not what the memo
    // shows.
    const QString texto = QStringLiteral("</zera><n>Total < 10\r\nfim</n></corte_total>");
    TfrmVisualizaRelatorioTexto f(nullptr, QStringLiteral("caixa"), texto);
    EXPECT_EQ(f.memo->toPlainText(), QStringLiteral("Total "));
    f.btConfirma->click();
    EXPECT_EQ(chamadas, QStringList{QStringLiteral("CAIXA|") + texto});
    EXPECT_EQ(f.result(), QDialog::Accepted);

    TfrmVisualizaRelatorioTexto sair(nullptr, QStringLiteral("caixa"), texto);
    sair.btCancelar->click();
    // The count is still 1 from the first window, so leaving through the cancel button does not
    // print.
    EXPECT_EQ(chamadas.size(), 1);
    EXPECT_EQ(sair.result(), QDialog::Rejected);
}

TEST_F(VisualizaRelatorioTexto, FalhaAoImprimirEMostradaEJanelaFecha)
{
    // This fixture has no dialog script of its own, so one is created here before the click that
    // raises the message.
    testsupport::ScriptedDialogs dialogos;
    setImpressaoRelatorioTexto([](const QString &, const QString &) { throw std::runtime_error("porta fechada"); });
    TfrmVisualizaRelatorioTexto f(nullptr, QStringLiteral("CAIXA"), QStringLiteral("x"));
    // The exception has to be caught inside the click handling, since Qt does not support
    // exceptions thrown out of a slot.
    f.btConfirma->click();
    // The window closes as accepted even though printing failed; the message is what tells the
    // user, and it must carry the exception's text.
    EXPECT_EQ(f.result(), QDialog::Accepted);
    ASSERT_EQ(dialogos.count(), 1);
    EXPECT_TRUE(dialogos.shown().at(0).text.contains(QStringLiteral("porta fechada")));
}
