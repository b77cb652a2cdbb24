// The NF-e DANFE printed through the built-in layouts: the portrait DANFE as PDF (text, A4, bar code,
// continuation sheets, watermarks), preview of a whole set, PDF files and streams, event and voiding
// prints, the template settings and their errors, the before-print hook and the counters.
#include "danfe_Apoio.h"
#include "fiscal_print/DAZuNFeDANFEFR.h"
#include "fiscal_print/DAZuNFeDANFEFRLayouts.h"
#include "nfe_services/DAZuNFe.h"
#include "nfe_services/DAZuNFeNotasFiscais.h"
#include "nfe_services/dznEnvEventoNFe.h"
#include "nfe_services/dznEventoNFe.h"
#include "nfe_services/dznInutNFe.h"
#include "platform/reports/Output.h"
#include "testsupport/report_helpers.h"
#include "testsupport/RecordingPrintTarget.h"
#include "testsupport/ScriptedDialogs.h"

#include <QBuffer>
#include <QDialog>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace fiscal_print;
using danfe_teste::C;
using danfe_teste::kChave55;

namespace {

// The 44 digits of kChave55 as the sheet prints them, in eleven groups of four. Text searches need
// this spaced form, while file names and the bar code carry the digits without blanks.
const QString kChaveGrupos = QStringLiteral("3526 1211 2223 3300 0181 5500 1000 0001 2311 2345 6780");

// Extracts the text of a PDF through pdftotext and returns what the tool writes to standard
// output. Pages count from 1, so the default 0 stands for the whole document.
QString textoPdf(const QString &pdf, int pagina = 0)
{
    // With -layout the text keeps its place on the page, so a phrase printed on one line stays
    // searchable as one string and positions in the result can be compared.
    QStringList args{QStringLiteral("-layout")};
    // The same number goes in as first and last page: pagina 2 becomes "-f 2 -l 2" and yields the
    // second sheet alone.
    if (pagina > 0)
        args << QStringLiteral("-f") << QString::number(pagina) << QStringLiteral("-l") << QString::number(pagina);
    args << pdf << QStringLiteral("-");
    return reptest::run(QStringLiteral("pdftotext"), args);
}

int paginasPdf(const QString &pdf)
{
    // A "Pages: 3" line gives 3. Without such a line the result is -1, which no page count
    // expected in these tests can match, so an unreadable PDF fails the check.
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(reptest::pdfInfo(pdf));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The first page at 300 dpi as PNG (kept under test-output/), and what zbarimg reads on it.
QString lerCodigos(const QString &pdf, const QString &nome)
{
    // The folder is deleted when the function returns, so both the copy made by keep and the
    // reading by zbarimg have to happen before that.
    QTemporaryDir dir;
    // The base name has no extension because pdftoppm appends ".png" itself; -singlefile stops it
    // from also adding a page number, so the name used below is predictable.
    const QString base = dir.path() + QLatin1Char('/') + nome;
    reptest::run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"),
                                              QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                              QStringLiteral("1"), QStringLiteral("-singlefile"), pdf, base});
    reptest::keep(base + QStringLiteral(".png"));
    // --raw leaves out the symbology prefix and -q the statistics, so the output is the decoded
    // data, one code to a line.
    return reptest::run(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), base + QStringLiteral(".png")});
}

// Links a print component to an NF-e component and a document set, both empty at the start of a
// test. Tests add documents through adicionar and then either print the whole set or pass one
// document by address.
class DanfeRelatorio : public ::testing::Test {
protected:
    static void SetUpTestSuite() { nfe::InicializarConversaoNFe(); }
    void SetUp() override
    {
        // ConfiguracoesDeModeloEErros also calls this by hand to start over. The component, the
        // set and the settings below are renewed then, but danfe stays the same object, so a
        // property not assigned here keeps its value. The two setters must follow the creation, as
        // danfe works on the objects it was given last.
        componente = std::make_unique<nfe::TDAZuNFe>();
        notas = std::make_unique<nfe::TNotasFiscais>(*componente);
        danfe.SetDAZuNFe(componente.get());
        danfe.SetNotasFiscais(notas.get());
        // The three names are spelled differently on purpose: a path with extension, a bare name
        // and a Windows path with an upper-case extension. They select built-in layouts by name,
        // so no file has to exist at these places.
        danfe.SetFastFile(QStringLiteral("/programa/DANFeRetrato.fr3"));
        danfe.SetFastFileEvento(QStringLiteral("DANFeEvento"));
        danfe.SetFastFileInutilizacao(QStringLiteral("c:\\vantora\\DANFeInutilizacao.FR3"));
        // The "pdf" subfolder is not created here. The event test relies on that: it checks that
        // an export with nothing to print leaves no folder behind.
        danfe.SetPathPDF(dir.path() + QStringLiteral("/pdf"));
        // Without preview a print goes straight to the print target; tests that want the dialog
        // switch this on themselves.
        danfe.MostraPreview = false;
        danfe.Sistema = QStringLiteral("Vantora Retaguarda");
    }
    // Adds a document to the set and returns a reference to the set's own object. ajuste runs
    // after the standard data is filled in, so what it assigns wins. Two documents added without
    // it share one access key and therefore one PDF file name.
    nfe::TNFe &adicionar(const std::function<void(nfe::TNFe &)> &ajuste = {})
    {
        nfe::TNFe &n = notas->Add().NFe();
        danfe_teste::nfe55(n);
        if (ajuste)
            ajuste(n);
        return n;
    }
    // The PDF of one document, kept with the test output.
    QString pdfDe(nfe::TNFe &n, const QString &nome)
    {
        // Goes through the stream overload, which leaves ArquivoPDF and the PathPDF folder alone;
        // the file written here belongs to the test.
        QByteArray bytes;
        danfe.ImprimirDANFEPDF(bytes, &n);
        const QString arquivo = dir.path() + QLatin1Char('/') + nome;
        QFile f(arquivo);
        // A fatal ASSERT cannot be used in a function that returns a value, so a failed open is
        // recorded and the function goes on.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        // Closing flushes the buffer; the external tools that read the file next would otherwise
        // see a truncated PDF.
        f.close();
        reptest::keep(arquivo);
        return arquivo;
    }

    // Members are destroyed in reverse order, so danfe goes first, while the component and the set
    // it points to still exist, and the folder goes last.
    QTemporaryDir dir;
    std::unique_ptr<nfe::TDAZuNFe> componente;
    std::unique_ptr<nfe::TNotasFiscais> notas;
    TDAZuNFeDANFEFR danfe;
};

// Turns the standard document into a distinguishable second one: the key gives it a PDF name of
// its own and the recipient a text to search for. The nNF 124 agrees with the digits 000000124
// inside the key.
void chaveSegunda(nfe::TNFe &n)
{
    n.infNFe.ID = QStringLiteral("NFe35261211222333000181550010000001241123456785");
    n.Ide.nNF = 124;
    n.Dest.xNome = QStringLiteral("SEGUNDO CLIENTE");
}

} // namespace

TEST_F(DanfeRelatorio, RetratoModelo55EmPdf)
{
    nfe::TNFe &n = adicionar();
    danfe.ImprimirDANFEPDF();
    // The file name is built from the access key without its "NFe" prefix, followed by "-nfe.pdf",
    // inside the PathPDF folder.
    const QString arquivo = dir.path() + QStringLiteral("/pdf/") + kChave55 + QStringLiteral("-nfe.pdf");
    ASSERT_EQ(danfe.ArquivoPDF(), arquivo);
    ASSERT_TRUE(QFile::exists(arquivo));
    reptest::keep(arquivo);
    // pdfinfo reports the paper size and the document properties, so these three checks look at
    // the file's metadata and not at the printed page.
    const QString info = reptest::pdfInfo(arquivo);
    EXPECT_TRUE(info.contains(QStringLiteral("(A4)"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("Nota Fiscal Eletrônica"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("Vantora Retaguarda"))) << info.toStdString();
    const QString t = textoPdf(arquivo);
    // Many of these strings are formatted forms of raw fields, such as the CPF with its mask or
    // 85.270,00 with Brazilian separators. "FOLHA 1/" stops before the total so that the check
    // does not depend on how many sheets the items take.
    for (const QString &esperado :
         {kChaveGrupos, QStringLiteral("PROTOCOLO DE AUTORIZAÇÃO DE USO"), QStringLiteral("135260000012345 10/12/2026 10:31:05"),
          QStringLiteral("Consulta de autenticidade no portal nacional da NF-e"), QStringLiteral("CLIENTE DE TESTE"),
          QStringLiteral("123.456.789-09"), QStringLiteral("SAO JOAO D'ALIANCA"), QStringLiteral("85.270,00"),
          QStringLiteral("15.348,60"), QStringLiteral("AUTOMOVEL SEDAN"), QStringLiteral("CHASSI: 9BWZZZ377VT004251"),
          QStringLiteral("Registro ANVISA 1234567890123"), QStringLiteral("ENCERRANTE"), QStringLiteral("FAT-1"),
          QStringLiteral("TRANSPORTADORA RAPIDA LTDA"), QStringLiteral("ABC1D23"), QStringLiteral("TAMBOR"),
          QStringLiteral("DEPOSITO CENTRAL"), QStringLiteral("OBRA DO CLIENTE"), QStringLiteral("Pedido 42"),
          QStringLiteral("Entregar pela manhã"), QStringLiteral("FOLHA 1/"), QStringLiteral("Nº 000.000.123"),
          QStringLiteral("RECEBEMOS DE RESTAURANTE TESTE LTDA"), QStringLiteral("VENDA DE MERCADORIA")})
        EXPECT_TRUE(t.contains(esperado)) << esperado.toStdString();
    // The standard document is an authorised one from production, so neither watermark may appear;
    // MarcasDAgua covers the cases where they must.
    EXPECT_FALSE(t.contains(QStringLiteral("SEM VALOR FISCAL")));
    EXPECT_FALSE(t.contains(QStringLiteral("NFE CANCELADA")));
    const QString codigos = lerCodigos(arquivo, QStringLiteral("danfe-retrato-55"));
    // The reading is split into lines and one whole line must equal the key, so a longer code that
    // merely contains these digits would not pass.
    EXPECT_TRUE(codigos.split(QLatin1Char('\n')).contains(kChave55)) << codigos.toStdString();
    (void)n;
}

TEST_F(DanfeRelatorio, OitentaItensEmVariasFolhas)
{
    nfe::TNFe &n = adicionar();
    // The standard document already has three items, so numbering starts at 4: the first round
    // gives P004 and the last one, with i = 76, gives P080.
    for (int i = 0; i < 77; ++i)
        danfe_teste::item(n, QStringLiteral("P%1").arg(i + 4, 3, 10, QLatin1Char('0')),
                          QStringLiteral("PRODUTO NUMERO %1 COM DESCRICAO").arg(i + 4), "1.00");
    // Guards the assumption of three standard items. If that number changed, the search for
    // product 80 below would no longer mean the last row.
    ASSERT_EQ(n.Det.Count(), 80);
    const QString arquivo = pdfDe(n, QStringLiteral("danfe-80-itens.pdf"));
    const int paginas = paginasPdf(arquivo);
    // The exact number of sheets depends on how the rows break, so it is measured and not assumed.
    // At least two are needed because page 2 is read on its own further down.
    ASSERT_GE(paginas, 2);
    // Key, issuer and the product heading must be repeated on continuation sheets, and the sheet
    // number must show both the position and the measured total, for example "FOLHA 2/3" on the
    // second of three.
    for (int p = 1; p <= paginas; ++p) {
        const QString t = textoPdf(arquivo, p);
        EXPECT_TRUE(t.contains(kChaveGrupos)) << p;
        EXPECT_TRUE(t.contains(QStringLiteral("FOLHA %1/%2").arg(p).arg(paginas))) << p;
        EXPECT_TRUE(t.contains(QStringLiteral("RESTAURANTE TESTE LTDA"))) << p;
        EXPECT_TRUE(t.contains(QStringLiteral("DADOS DOS PRODUTOS / SERVIÇOS"))) << p;
    }
    const QString todas = textoPdf(arquivo);
    // Finding the last product shows that the rows were carried on to the final sheet and not cut
    // off at a page break.
    EXPECT_TRUE(todas.contains(QStringLiteral("PRODUTO NUMERO 80 COM DESCRICAO")));
    // The receipt stub is torn off once per delivery, so it belongs to the first sheet and must
    // not return on the second.
    EXPECT_EQ(textoPdf(arquivo, 1).count(QStringLiteral("RECEBEMOS DE")), 1);
    EXPECT_EQ(textoPdf(arquivo, 2).count(QStringLiteral("RECEBEMOS DE")), 0);
    // The decoded text is not compared here; the call is made for the page image it keeps in the
    // test output.
    lerCodigos(arquivo, QStringLiteral("danfe-80-itens"));
}

TEST_F(DanfeRelatorio, MarcasDAgua)
{
    // The "no fiscal value" mark follows from the document's own environment field; nothing is set
    // on the print component for it.
    nfe::TNFe &homolog = adicionar([](nfe::TNFe &n) { n.Ide.tpAmb = dfe::TdznTipoAmbiente::taHomologacao; });
    EXPECT_TRUE(textoPdf(pdfDe(homolog, QStringLiteral("danfe-homologacao.pdf"))).contains(QStringLiteral("SEM VALOR FISCAL")));
    // Status 101 marks the document as cancelled. It brings the watermark and also changes the
    // heading over the protocol, both checked below.
    nfe::TNFe &cancelada = adicionar([](nfe::TNFe &n) { n.procNFe.cStat = 101; });
    // The free text is printed in addition to the cancellation mark and does not replace it. Like
    // the stub position on the next line, it stays set for the later exports of this test.
    danfe.MarcaDaguaMSG = QStringLiteral("SEGUNDA VIA");
    danfe.PosCanhoto = TPosRecibo::prRodape;
    const QString t = textoPdf(pdfDe(cancelada, QStringLiteral("danfe-cancelada.pdf")));
    EXPECT_TRUE(t.contains(QStringLiteral("NFE CANCELADA")));
    EXPECT_TRUE(t.contains(QStringLiteral("SEGUNDA VIA")));
    EXPECT_TRUE(t.contains(QStringLiteral("PROTOCOLO DE HOMOLOGAÇÃO DO CANCELAMENTO")));
    // the stub at the foot follows the sheet's content
    EXPECT_GT(t.indexOf(QStringLiteral("RECEBEMOS DE")), t.indexOf(QStringLiteral("DADOS ADICIONAIS")));

    // the issuer's logo, also on a simplified DANFE
    const QString logo = dir.path() + QStringLiteral("/logo.png");
    // Logo holds a file path, so a real picture has to be saved before the export. Its content is
    // irrelevant, as the check counts embedded images only.
    QImage imagem(60, 40, QImage::Format_RGB32);
    imagem.fill(Qt::darkBlue);
    ASSERT_TRUE(imagem.save(logo));
    danfe.Logo = logo;
    nfe::TNFe &simplificado = adicionar([](nfe::TNFe &n) { n.Ide.tpImp = dfe::TdznTipoImpressao::tiSimplificado; });
    const QString comLogo = pdfDe(simplificado, QStringLiteral("danfe-logo.pdf"));
    // pdfimages -list prints a row for each embedded picture with "image" as its type, so counting
    // that word counts pictures.
    const QString imagens = reptest::run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), comLogo});
    EXPECT_GE(imagens.count(QStringLiteral("image")), 1) << imagens.toStdString();
    // The same document is exported again with only the logo removed. The count of 0 below
    // therefore ties the picture to the logo, and shows that nothing else on this sheet is
    // embedded as an image.
    danfe.Logo.clear();
    const QString semLogo = pdfDe(simplificado, QStringLiteral("danfe-sem-logo.pdf"));
    EXPECT_EQ(reptest::run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), semLogo}).count(QStringLiteral("image")), 0);
    EXPECT_TRUE(textoPdf(semLogo).contains(kChaveGrupos)); // the sheet's header stays
}

TEST_F(DanfeRelatorio, PreviewDeTodoOConjunto)
{
    adicionar();
    adicionar(chaveSegunda);
    danfe.MostraPreview = true;
    danfe.SetZoomModePadrao(TfrxZoomMode::zmWholePage);
    testsupport::ScriptedDialogs dialogos;
    QString pagina;
    // The label has to be read while the dialog is open, so the answer callback copies its text
    // out. If the label is not found, pagina stays empty and the comparison below fails instead of
    // the callback crashing.
    dialogos.answerDialog([&](QDialog *d) {
        if (auto *l = d->findChild<QLabel *>(QStringLiteral("lblPagina")))
            pagina = l->text();
        return int(QDialog::Rejected);
    });
    danfe.ImprimirDANFE();
    EXPECT_EQ(dialogos.count(), 1);
    // Printing the whole set in one report leaves the counter at -1, unlike the export to one PDF
    // per document, which leaves it at the last position.
    EXPECT_EQ(danfe.IndexImpressaoIndividual, -1);
    // The reference is taken once and used again after the second print, so the checks depend on
    // Preparado returning the same object, refilled by each preparation.
    reports::PreparedReport &p = danfe.dmDanfe().Preparado();
    ASSERT_EQ(p.pageCount(), 2);
    // The preview counts the pages of the whole set, 1 of 2, while the sheets count within their
    // own document: the second page still says FOLHA 1/1.
    EXPECT_EQ(pagina, QStringLiteral("Página 1 de 2"));
    const QString arquivo = dir.path() + QStringLiteral("/conjunto.pdf");
    reports::exportPdf(p, arquivo);
    EXPECT_TRUE(textoPdf(arquivo, 1).contains(QStringLiteral("CLIENTE DE TESTE")));
    EXPECT_TRUE(textoPdf(arquivo, 2).contains(QStringLiteral("SEGUNDO CLIENTE")));
    EXPECT_TRUE(textoPdf(arquivo, 2).contains(QStringLiteral("FOLHA 1/1")));

    // the summary print keeps the counter: here the second document alone
    danfe.IndexImpressaoIndividual = 2;
    dialogos.answerDialog([](QDialog *) { return int(QDialog::Rejected); });
    danfe.ImprimirDANFEResumido();
    // The count accumulates over the life of dialogos, so 2 means that this print opened exactly
    // one more.
    EXPECT_EQ(dialogos.count(), 2);
    EXPECT_EQ(danfe.IndexImpressaoIndividual, 2);
    ASSERT_EQ(p.pageCount(), 1);
    reports::exportPdf(p, arquivo);
    EXPECT_TRUE(textoPdf(arquivo).contains(QStringLiteral("SEGUNDO CLIENTE")));
}

TEST_F(DanfeRelatorio, PdfPorDocumentoEStream)
{
    // This has to run before any document is added, since ArquivoPDF keeps the last exported path
    // and would no longer be empty afterwards.
    danfe.ImprimirDANFEPDF();
    EXPECT_EQ(danfe.ArquivoPDF(), QString()); // nothing in the set: nothing attempted
    adicionar();
    adicionar(chaveSegunda);
    danfe.ImprimirDANFEPDF();
    const QString pasta = dir.path() + QStringLiteral("/pdf/");
    EXPECT_TRUE(QFile::exists(pasta + kChave55 + QStringLiteral("-nfe.pdf")));
    const QString segunda = pasta + QStringLiteral("35261211222333000181550010000001241123456785-nfe.pdf");
    EXPECT_TRUE(QFile::exists(segunda));
    // With one file per document, ArquivoPDF names the one written last, and the counter ends on
    // its 1-based position.
    EXPECT_EQ(danfe.ArquivoPDF(), segunda);
    EXPECT_EQ(danfe.IndexImpressaoIndividual, 2);
    EXPECT_TRUE(textoPdf(segunda).contains(QStringLiteral("SEGUNDO CLIENTE")));

    QByteArray bytes;
    danfe.ImprimirDANFEPDF(bytes, &notas->Items(0).NFe());
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    EXPECT_EQ(bytes.count("%PDF-"), 1); // one whole PDF although the set holds two documents
    // The stream export writes no file, so the path of the previous file export must still be
    // there.
    EXPECT_EQ(danfe.ArquivoPDF(), segunda);
    const QString doFluxo = dir.path() + QStringLiteral("/fluxo.pdf");
    QFile f(doFluxo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    EXPECT_EQ(paginasPdf(doFluxo), 1);
    EXPECT_TRUE(textoPdf(doFluxo).contains(QStringLiteral("CLIENTE DE TESTE")));

    // A document name set by the caller replaces both the key and the "-nfe" ending; only ".pdf"
    // is appended.
    danfe.SetNomeDocumento(QStringLiteral("minha-nota"));
    danfe.ImprimirDANFEPDF(&notas->Items(0).NFe());
    EXPECT_EQ(danfe.ArquivoPDF(), pasta + QStringLiteral("minha-nota.pdf"));
}

TEST_F(DanfeRelatorio, Margens)
{
    nfe::TNFe &n = adicionar();
    // A left margin of 0 counts as not set, so the value 6 of the layout is expected, while the 12
    // given for the top is taken over as it is.
    danfe.MargemEsquerda = 0;
    danfe.MargemSuperior = 12;
    // Preparing is enough, because the margins are already fixed on the prepared report; no PDF is
    // needed. Right and bottom were not assigned in this test, so they show the values in force
    // without a setting.
    ASSERT_TRUE(danfe.dmDanfe().PrepareReport(&n));
    const QMarginsF m = danfe.dmDanfe().Preparado().marginsMM;
    EXPECT_DOUBLE_EQ(m.left(), 6);   // the layout's own
    EXPECT_DOUBLE_EQ(m.top(), 12);
    EXPECT_DOUBLE_EQ(m.right(), 5.1);
    EXPECT_DOUBLE_EQ(m.bottom(), 8);
}

namespace {

// Fills the component with three registered events. The cancellation and the correction letter
// refer to kChave55, which the tests hold in the set; the confirmation refers to another key, so
// both the found and the not found document are covered.
void eventos(nfe::TDAZuNFe &c)
{
    auto &lista = c.EventoNFe().Evento();
    // Starting from an empty list keeps the positions at 0, 1 and 2 however often the helper is
    // called.
    lista.Clear();
    struct {
        dfe::TdznTpEvento tipo;
        const char *codigo;
        QString chave;
        const char *protocolo;
    } dados[] = {{dfe::TdznTpEvento::teCancelamento, "110111", kChave55, "135260000050001"},
                 {dfe::TdznTpEvento::teCCe, "110110", kChave55, "135260000050002"},
                 {dfe::TdznTpEvento::teManifDestConfirmacao, "210200",
                  QStringLiteral("35261199888777000166550010000009991123456787"), "135260000050003"}};
    int seq = 1;
    for (const auto &d : dados) {
        auto &e = lista.Add();
        // The id is "ID", the event code, the 44-digit key and the two-digit sequence. The PDF
        // name is this id without its first two characters, so a change here changes the expected
        // files.
        e.InfEvento.id = QStringLiteral("ID") + QString::fromLatin1(d.codigo) + d.chave + QStringLiteral("01");
        e.InfEvento.chNFe = d.chave;
        e.InfEvento.tpEvento = d.tipo;
        e.InfEvento.tpAmb = dfe::TdznTipoAmbiente::taProducao;
        e.InfEvento.CNPJ = QStringLiteral("11222333000181");
        e.InfEvento.nSeqEvento = 1;
        e.InfEvento.versaoEvento = QStringLiteral("1.00");
        // seq becomes the seconds, so the events happen at 14:00:01, 14:00:02 and 14:00:03, while
        // nSeqEvento stays 1 for the three.
        e.InfEvento.dhEvento = QDateTime(QDate(2026, 12, 12), QTime(14, 0, seq++));
        e.RetInfEvento.cStat = 135;
        e.RetInfEvento.xMotivo = QStringLiteral("Evento registrado e vinculado a NF-e");
        e.RetInfEvento.nProt = QString::fromLatin1(d.protocolo);
        e.RetInfEvento.dhRegEvento = QDateTime(QDate(2026, 12, 12), QTime(14, 5, 0));
        if (d.tipo == dfe::TdznTpEvento::teCancelamento) {
            e.InfEvento.detEvento.xJust = QStringLiteral("Pedido cancelado pelo cliente");
            e.InfEvento.detEvento.nProt = QStringLiteral("135260000012345");
        } else if (d.tipo == dfe::TdznTpEvento::teCCe) {
            // The bar separates lines of the correction text, which is why the test searches for
            // the two halves separately.
            e.InfEvento.detEvento.xCorrecao = QStringLiteral("Onde se le CFOP 5102|leia-se CFOP 5405");
            e.InfEvento.detEvento.SetxCondUso(QString());
        }
    }
}

} // namespace

TEST_F(DanfeRelatorio, EventosNumRelatorioEUmPdfPorEvento)
{
    adicionar();
    danfe.ImprimirEVENTOPDF(); // no event: nothing prepared, no file
    EXPECT_EQ(danfe.ArquivoPDF(), QString());
    EXPECT_FALSE(QDir(dir.path() + QStringLiteral("/pdf")).exists());
    eventos(*componente);

    // one event whose document is in the set: its position stays in the counter
    danfe.IndexImpressaoIndividual = 0;
    // Position 2 selects the correction letter. The preparation looks up its key in the set, finds
    // it at position 1 and stores that in the document counter, then puts the event counter back
    // to 0.
    danfe.IndexImpressaoEventosIndividual = 2;
    ASSERT_TRUE(danfe.dmDanfe().PrepareReportEvento());
    EXPECT_EQ(danfe.IndexImpressaoIndividual, 1);
    EXPECT_EQ(danfe.IndexImpressaoEventosIndividual, 0);
    // The variable holds a quoted string literal, so the single quotes are part of the value and
    // must be part of the comparison.
    EXPECT_EQ(danfe.dmDanfe().Variaveis().value(QStringLiteral("PossuiNFe")).toString(), QStringLiteral("'S'"));

    danfe.MostraPreview = true;
    testsupport::ScriptedDialogs dialogos;
    // With the event counter at 0 the three events go into one report, a page for each, shown in a
    // single dialog.
    danfe.ImprimirEVENTO();
    EXPECT_EQ(dialogos.count(), 1);
    EXPECT_EQ(danfe.dmDanfe().Preparado().pageCount(), 3);
    EXPECT_EQ(danfe.IndexImpressaoEventosIndividual, 0);
    // A lookup without a match leaves -2, which is distinct from the -1 seen when a whole set is
    // printed.
    EXPECT_EQ(danfe.IndexImpressaoIndividual, -2); // the last event's document is not in the set

    // The PDF export, unlike the print above, prepares a report of its own for each event and
    // writes three files.
    danfe.ImprimirEVENTOPDF();
    const QString pasta = dir.path() + QStringLiteral("/pdf/");
    auto &lista = componente->EventoNFe().Evento();
    QStringList textos;
    for (int i = 0; i < 3; ++i) {
        const QString arquivo = pasta + lista.Items(i).InfEvento.id.mid(2) + QStringLiteral("-procEventoNFe.pdf");
        ASSERT_TRUE(QFile::exists(arquivo)) << arquivo.toStdString();
        reptest::keep(arquivo);
        textos << textoPdf(arquivo);
    }
    EXPECT_EQ(danfe.ArquivoPDF(), pasta + lista.Items(2).InfEvento.id.mid(2) + QStringLiteral("-procEventoNFe.pdf"));
    EXPECT_EQ(danfe.IndexImpressaoIndividual, -1);
    EXPECT_EQ(danfe.IndexImpressaoEventosIndividual, 3); // set again to the event exported last
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(textos[i].contains(QStringLiteral("135 - Evento registrado e vinculado a NF-e"))) << i;
        // The protocols differ only in the last digit: i = 0 gives 135260000050001. A file holding
        // another event's data would fail here.
        EXPECT_TRUE(textos[i].contains(QStringLiteral("13526000005000%1").arg(i + 1))) << i;
        EXPECT_TRUE(textos[i].contains(QStringLiteral("PRODUÇÃO"))) << i;
    }
    EXPECT_TRUE(textos[0].contains(lista.Items(0).InfEvento.TipoEvento()));
    EXPECT_TRUE(textos[0].contains(QStringLiteral("Pedido cancelado pelo cliente")));
    EXPECT_TRUE(textos[0].contains(QStringLiteral("CLIENTE DE TESTE"))); // the document's block
    EXPECT_TRUE(textos[1].contains(QStringLiteral("CORREÇÃO")));
    EXPECT_TRUE(textos[1].contains(QStringLiteral("Onde se le CFOP 5102")));
    EXPECT_TRUE(textos[1].contains(QStringLiteral("leia-se CFOP 5405")));
    EXPECT_TRUE(textos[1].contains(QStringLiteral("CONDIÇÕES DE USO")));
    EXPECT_TRUE(textos[1].contains(QStringLiteral("A Carta de Correcao e disciplinada")));
    // The justification block belongs to events that carry one; a correction letter must not print
    // even its heading.
    EXPECT_FALSE(textos[1].contains(QStringLiteral("JUSTIFICATIVA")));
    EXPECT_TRUE(textos[2].contains(QStringLiteral("210200")));
    EXPECT_FALSE(textos[2].contains(QStringLiteral("CLIENTE DE TESTE"))); // document not in the set
    EXPECT_FALSE(textos[2].contains(QStringLiteral("DESTINATÁRIO")));
}

TEST_F(DanfeRelatorio, Inutilizacao)
{
    // The print takes its data from the reply object alone; the document set is empty in this
    // test.
    auto &ret = componente->InutNFe().RetInutNFe;
    // After "ID" come state, year, CNPJ, model, series and the number range 10 to 20, matching the
    // fields below. The PDF name uses these digits without the prefix.
    ret.Id = QStringLiteral("ID35261122233300018155001000000010000000020");
    ret.tpAmb = dfe::TdznTipoAmbiente::taHomologacao;
    ret.CNPJ = QStringLiteral("11222333000181");
    ret.cUF = 35;
    ret.ano = 26;
    ret.Modelo = 55;
    ret.Serie = 1;
    ret.nNFIni = 10;
    ret.nNFFin = 20;
    ret.cStat = 102;
    ret.xMotivo = QStringLiteral("Inutilização de número homologado");
    ret.xJust = QStringLiteral("Numeracao pulada por falha do sistema");
    ret.nProt = QStringLiteral("135260000077777");
    ret.dhRecbto = QDateTime(QDate(2026, 12, 13), QTime(9, 30, 0));
    // Must exist before the print, because it takes the job in place of a real printer and records
    // it for inspection.
    testsupport::RecordingPrintTarget impressora;
    danfe.Impressora = QStringLiteral("FISCAL");
    danfe.MensagemSemImpressora = QStringLiteral("Sem fila fiscal.");
    danfe.SetNumCopias(2);
    danfe.ImprimirINUTILIZACAO(); // no preview: straight to the printer
    // Two copies are one job with a copy count of 2, not two jobs. The check is fatal since the
    // next lines index the first job.
    ASSERT_EQ(impressora.jobs.size(), 1);
    EXPECT_EQ(impressora.jobs[0].job.printerName, QStringLiteral("FISCAL"));
    EXPECT_EQ(impressora.jobs[0].job.semImpressora, QStringLiteral("Sem fila fiscal."));
    EXPECT_EQ(impressora.jobs[0].job.copies, 2);

    danfe.ImprimirINUTILIZACAOPDF();
    const QString arquivo = dir.path() + QStringLiteral("/pdf/35261122233300018155001000000010000000020-procInutNFe.pdf");
    EXPECT_EQ(danfe.ArquivoPDF(), arquivo);
    ASSERT_TRUE(QFile::exists(arquivo));
    reptest::keep(arquivo);
    const QString t = textoPdf(arquivo);
    // Besides plain texts this covers converted values: the masked CNPJ, status and reason joined
    // as "102 - ...", and state code 35 shown as SP.
    for (const QString &e : {QStringLiteral("HOMOLOGAÇÃO - SEM VALOR FISCAL"), QStringLiteral("11.222.333/0001-81"),
                             QStringLiteral("135260000077777"), QStringLiteral("Numeracao pulada por falha do sistema"),
                             QStringLiteral("102 - Inutilização de número homologado"), QStringLiteral("SP")})
        EXPECT_TRUE(t.contains(e)) << e.toStdString();
    // The dataset column already holds the printable text and not the environment code, so the
    // layout has nothing left to convert.
    EXPECT_EQ(danfe.dmDanfe().cdsInutilizacao.value(0, "TpAmb").toString(), QStringLiteral("HOMOLOGAÇÃO - SEM VALOR FISCAL"));
}

TEST_F(DanfeRelatorio, ConfiguracoesDeModeloEErros)
{
    nfe::TNFe &n = adicionar();
    eventos(*componente);
    // Runs the action and returns the message of the expected exception type. The marker text
    // matches no expected message, so an action that does not throw shows up as a plain mismatch;
    // other exception types are left to fail the test.
    auto erro = [](const std::function<void()> &f) -> QString {
        try {
            f();
        } catch (const EDAZuNFeDANFEFR &e) {
            return e.Message();
        }
        return QStringLiteral("<nenhum erro>");
    };
    // Each entry pairs a wrong setting with the print that must reject it. A blank setting, even
    // one of two spaces, is reported as not assigned, while an unknown name is reported as invalid
    // and quoted as given. The lambdas delay both steps until the loop runs them.
    struct {
        std::function<void()> preparar;
        std::function<void()> acao;
        QString mensagem;
    } casos[] = {
        {[&] { danfe.SetFastFile(QStringLiteral("  ")); }, [&] { danfe.ImprimirDANFEPDF(&n); },
         QStringLiteral("Caminho do arquivo de impressão do DANFE não assinalado.")},
        {[&] { danfe.SetFastFile(QStringLiteral("/x/DANFePaisagem.FR3")); }, [&] { danfe.ImprimirDANFEPDF(&n); },
         QStringLiteral("Caminho do arquivo de impressão do DANFE \"/x/DANFePaisagem.FR3\" inválido.")},
        {[&] { danfe.SetFastFileEvento(QString()); }, [&] { danfe.ImprimirEVENTOPDF(); },
         QStringLiteral("Caminho do arquivo de impressão do EVENTO não assinalado.")},
        {[&] { danfe.SetFastFileEvento(QStringLiteral("<frx/>")); }, [&] { danfe.ImprimirEVENTO(); },
         QStringLiteral("Caminho do arquivo de impressão do EVENTO \"<frx/>\" inválido.")},
        {[&] { danfe.SetFastFileInutilizacao(QString()); }, [&] { danfe.ImprimirINUTILIZACAO(); },
         QStringLiteral("Caminho do arquivo de impressão de INUTILIZAÇÃO não assinalado.")},
        {[&] { danfe.SetFastFileInutilizacao(QStringLiteral("modelos/Outro.fr3")); },
         [&] { danfe.ImprimirINUTILIZACAOPDF(); },
         QStringLiteral("Caminho do arquivo de impressão de INUTILIZAÇÃO \"modelos/Outro.fr3\" inválido.")},
    };
    for (auto &c : casos) {
        // Restores the three valid template names, so only the setting changed by the current case
        // can cause the error. For that reason preparar has to come after it.
        SetUp();
        adicionar();
        eventos(*componente);
        c.preparar();
        EXPECT_EQ(erro(c.acao), c.mensagem);
    }

    // Without a linked NF-e component.
    TDAZuNFeDANFEFR solto;
    solto.SetFastFile(QStringLiteral("DANFeRetrato"));
    solto.SetFastFileEvento(QStringLiteral("DANFeEvento"));
    solto.SetFastFileInutilizacao(QStringLiteral("DANFeInutilizacao"));
    const QString semComponente = QStringLiteral("Propriedade DAZuNFe não assinalada.");
    EXPECT_EQ(erro([&] { solto.dmDanfe().PrepareReport(); }), semComponente);
    EXPECT_EQ(erro([&] { solto.dmDanfe().PrepareReportEvento(); }), semComponente);
    EXPECT_EQ(erro([&] { solto.dmDanfe().PrepareReportInutilizacao(); }), semComponente);
    // The exception leaves the lambda before the inner comparison is evaluated. A missing
    // component is thus an error, whereas an empty template name, tested below, makes the same
    // method return null.
    EXPECT_EQ(erro([&] { EXPECT_EQ(solto.PreparedReport(), nullptr); }), semComponente);

    // Names in any case, with or without folder and extension; a setting that is empty gives none.
    SetUp();
    adicionar();
    for (const QString &nome : {QStringLiteral("danferetrato"), QStringLiteral("C:\\Programa\\DANFeRetrato.FR3"),
                                QStringLiteral("/opt/vantora/DANFeRetrato.fr3")}) {
        danfe.SetFastFile(nome);
        EXPECT_NE(danfe.PreparedReport(), nullptr) << nome.toStdString();
    }
    danfe.SetFastFile(QString());
    EXPECT_EQ(danfe.PreparedReport(), nullptr);
    // Each kind of print has its own template setting, so the emptied DANFE name does not stop the
    // voiding print.
    EXPECT_NE(danfe.PreparedReportInutilizacao(), nullptr);

    // Forwarded settings and their defaults.
    TDAZuNFeDANFEFR novo;
    EXPECT_EQ(novo.PrintMode(), TfrxPrintMode::pmDefault);
    EXPECT_EQ(novo.ZoomModePadrao(), TfrxZoomMode::zmDefault);
    EXPECT_EQ(novo.BorderIcon(), (TBorderIcons{TBorderIcon::biSystemMenu, TBorderIcon::biMinimize, TBorderIcon::biMaximize}));
    EXPECT_TRUE(novo.IncorporarFontesPdf() && novo.IncorporarBackgroundPdf() && novo.OtimizaImpressaoPdf());
    EXPECT_FALSE(novo.ThreadSafe() || novo.ExibeCaptionButton());
    EXPECT_EQ(novo.EspessuraBorda, 1);
    novo.SetPrintOnSheet(2);
    novo.SetFastFileEvento(QStringLiteral("DANFeEvento"));
    EXPECT_EQ(novo.dmDanfe().PrintOnSheet, 2);
    EXPECT_EQ(novo.dmDanfe().FastFileEvento, QStringLiteral("DANFeEvento"));
}

namespace {

// A layout holding every object the hook looks for.
std::unique_ptr<reports::Report> layoutGanchos(TDAZuNFeFRClass &)
{
    auto r = std::make_unique<reports::Report>();
    r->pageHeader().name = QStringLiteral("PageHeader1");
    r->titleBand().name = QStringLiteral("ReportTitle1");
    r->titleBand().height = 10;
    r->pageHeader().height = 10;
    // The logo sits in the title band but has its own visibility flag, which lets the test tell
    // hiding the picture from hiding the band.
    r->titleBand().add<reports::Image>(QStringLiteral("ImgLogo"), QRectF(0, 0, 10, 10));
    reports::Band &b = r->addBand(QStringLiteral("Corpo"), 200);
    b.add<reports::Image>(QStringLiteral("ImgQrCode1"), QRectF(0, 0, 180, 180));
    b.add<reports::Label>(QStringLiteral("Memo25"), QRectF(0, 180, 100, 10));
    b.add<reports::Label>(QStringLiteral("ValorTributos"), QRectF(100, 180, 100, 10));
    b.add<reports::Panel>(QStringLiteral("ChildContingenciaCabecalho"), QRectF(200, 0, 10, 10));
    b.add<reports::Panel>(QStringLiteral("ChildContingenciaIdentificacao"), QRectF(210, 0, 10, 10));
    return r;
}

// Looks for a control first and for a band second, and returns the flag of that object alone, not
// of the band around it. A name that exists in neither place also gives false, so the TRUE checks
// are what prove that an object is there.
bool visivel(reports::Report &r, const char *nome)
{
    if (reports::Control *c = r.find(QString::fromLatin1(nome)))
        return c->visible;
    reports::Band *b = r.findBand(QString::fromLatin1(nome));
    return b && b->visible;
}

} // namespace

TEST_F(DanfeRelatorio, GanchoPorNomeDeObjeto)
{
    // The name is registered without an extension; the setting on the next line adds ".fr3" and
    // must still resolve to it, as with the built-in layouts.
    RegistrarLayoutDANFE(QStringLiteral("DANFeTesteGanchos"), layoutGanchos);
    danfe.SetFastFile(QStringLiteral("DANFeTesteGanchos.fr3"));
    TDAZuNFeFRClass &dm = danfe.dmDanfe();

    nfe::TNFe &simplificado = adicionar([](nfe::TNFe &n) { n.Ide.tpImp = dfe::TdznTipoImpressao::tiSimplificado; });
    ASSERT_TRUE(dm.PrepareReport(&simplificado));
    // A simplified DANFE without a logo hides both the page header and the picture; the same
    // document prepared again with a logo must show both.
    EXPECT_FALSE(visivel(*dm.Layout(), "PageHeader1"));
    EXPECT_FALSE(visivel(*dm.Layout(), "ImgLogo"));
    EXPECT_TRUE(visivel(*dm.Layout(), "ReportTitle1")); // untouched for model 55
    QTemporaryDir logos;
    const QString logo = logos.path() + QStringLiteral("/logo.png");
    QImage(8, 8, QImage::Format_RGB32).save(logo);
    danfe.Logo = logo;
    ASSERT_TRUE(dm.PrepareReport(&simplificado));
    EXPECT_TRUE(visivel(*dm.Layout(), "PageHeader1"));
    EXPECT_TRUE(visivel(*dm.Layout(), "ImgLogo"));
    danfe.Logo.clear();

    // This document is never added to the set: PrepareReport works on the object it is given,
    // whatever the set holds.
    nfe::TNFe nfce;
    danfe_teste::nfce(nfce);
    // A total above zero is what makes ValorTributos visible; further down the same document with
    // 0 hides it.
    nfce.Total.ICMSTot.vTotTrib = C("2.50");
    ASSERT_TRUE(dm.PrepareReport(&nfce));
    reports::Report &r = *dm.Layout();
    EXPECT_FALSE(visivel(r, "ReportTitle1"));
    EXPECT_FALSE(visivel(r, "ImgLogo"));
    EXPECT_TRUE(visivel(r, "Memo25"));
    EXPECT_TRUE(visivel(r, "ValorTributos"));
    EXPECT_FALSE(visivel(r, "ChildContingenciaCabecalho"));
    EXPECT_FALSE(visivel(r, "ChildContingenciaIdentificacao"));
    // The layout created this image empty, so any picture found in it was drawn during the
    // preparation.
    auto *img = dynamic_cast<reports::Image *>(r.find(QStringLiteral("ImgQrCode1")));
    ASSERT_NE(img, nullptr);
    ASSERT_FALSE(img->image.isNull());
    QTemporaryDir tmp;
    const QString png = tmp.path() + QStringLiteral("/qrcode.png");
    ASSERT_TRUE(img->image.save(png));
    reptest::keep(png);
    // Decoding the saved picture and comparing it with the qrCode field proves that the code is
    // readable, not merely present. trimmed removes the line break that zbarimg adds.
    const QString lido = reptest::run(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), png});
    EXPECT_EQ(lido.trimmed(), nfce.infNFeSupl.qrCode);

    // Offline emission and an empty protocol together describe a consumer note still waiting for
    // authorisation, the state in which both contingency panels must appear.
    nfce.Ide.tpEmis = dfe::TdznTipoEmissao::teOffLine;
    nfce.procNFe.nProt.clear();
    nfce.Total.ICMSTot.vTotTrib = C("0");
    ASSERT_TRUE(dm.PrepareReport(&nfce));
    EXPECT_TRUE(visivel(*dm.Layout(), "ChildContingenciaCabecalho"));
    EXPECT_TRUE(visivel(*dm.Layout(), "ChildContingenciaIdentificacao"));
    EXPECT_FALSE(visivel(*dm.Layout(), "ValorTributos"));
    EXPECT_TRUE(visivel(*dm.Layout(), "Memo25")); // " " from the empty protocol is still text
}
