/*
 * Exercises the reporting library end to end: the cases build a Report from bands and controls,
 * prepare it into pages, and then check either the recorded placements or an exported result.
 * Layout cases compare rectangles, while output cases go through PDF, spreadsheet, HTML, preview
 * and print. Codes, PDF texts and spreadsheet cells are read back with outside command-line
 * programs, so those must be installed where the tests run. Data tables and hook variables are
 * handed over by pointer or reference and have to outlive the prepare call that reads them.
 */
#include "platform/Currency.h"
#include "platform/reports/Format.h"
#include "platform/reports/Output.h"
#include "platform/reports/Report.h"
#include "testsupport/report_helpers.h"
#include "testsupport/RecordingPrintTarget.h"
#include "testsupport/ScriptedDialogs.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>
#include <QPrinterInfo>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

using namespace reports;

namespace {
// A report of static bands whose placements the cases inspect.
struct Fixture {
    Report r;
    // These reach into bands added to r, so a case can change one after construction, as long as
    // it does so before calling prepare.
    Band *a, *b, *c;
    Fixture()
    {
        r.page = PageSetup::a4();
        r.page.marginsMM = QMarginsF(10, 10, 10, 10);
        // With no changes the bands stack at 0, 40 and 70, the running sum of the heights 40 and
        // 30. The expected positions in the cases below are worked out from these numbers.
        a = &r.addBand("bA", 40);
        a->add<Label>("lA", {0, 0, 100, 14}).text = "A";
        b = &r.addBand("bB", 30);
        b->add<Label>("lB", {0, 0, 100, 14}).text = "B";
        c = &r.addBand("bC", 20);
        c->add<Label>("lC", {0, 0, 100, 14}).text = "C";
    }
    // Tops count from the content area, not the paper edge: the 10 mm margin does not appear in
    // them. A control that was not placed yields a default rectangle and so reads as 0, the same
    // as one at the very top; test absence with rectsOf(...).isEmpty() instead.
    double y(const QString &control) { return r.prepared().rectsOf(0, control).value(0).top(); }
};
} // namespace

TEST(Layout, BandsHooksMemosAndPanels)
{
    {   // A hidden band takes no height.
        Fixture f;
        // Must be set before prepare. Band C then follows A directly, at 40 instead of 70.
        f.b->visible = false;
        f.r.prepare();
        EXPECT_DOUBLE_EQ(f.y("lC"), 40);
        EXPECT_TRUE(f.r.prepared().rectsOf(0, "lB").isEmpty());
    }
    {   // A height set by a hook holds, and a hook may hide its band.
        Fixture f;
        f.a->beforeBandPrint = [](Band &b) { b.height = 70; };
        f.b->beforeBandPrint = [](Band &b) { b.visible = false; };
        f.r.prepare();
        EXPECT_DOUBLE_EQ(f.y("lC"), 70);
    }
    {   // A memo grows its band.
        Fixture f;
        // As designed the memo ends at 20 + 14 = 34, inside the 40-high band. A bottom beyond 40
        // therefore shows that wrapping stretched it, and lB starting exactly there shows that the
        // band grew to the memo's bottom with nothing added.
        Memo &m = f.a->add<Memo>("mObs", {0, 20, 100, 14});
        m.text = "uma linha de texto bem comprida que certamente precisa quebrar em varias linhas aqui";
        f.r.prepare();
        const double memoBottom = f.r.prepared().rectsOf(0, "mObs").value(0).bottom();
        EXPECT_GT(memoBottom, 40);
        EXPECT_DOUBLE_EQ(f.y("lB"), memoBottom);
    }
    {   // A control's hook changes its text; a hidden control marked so gives back its height.
        Fixture f;
        // lExtra covers 14 to 30. Once its hook hides it, those 16 units are taken out: lAbaixo
        // moves from 30 to 14, and the band shrinks from 40 to 24, which is where band B starts.
        f.a->add<Label>("lExtra", {0, 14, 100, 16}).collapseWhenHidden = true;
        f.a->find("lExtra")->beforePrint = [](Control &c) { c.visible = false; };
        f.a->add<Label>("lAbaixo", {0, 30, 100, 10});
        f.r.prepare();
        EXPECT_DOUBLE_EQ(f.y("lAbaixo"), 14);
        EXPECT_DOUBLE_EQ(f.y("lB"), 24);
    }
    {   // A bottom-aligned panel sits at its band's foot.
        Fixture f;
        // The y of 0 given here gives way to the alignment: 40 - 12 = 28. The label sits at 0
        // inside the panel, so it reports 28 as well, which shows that a child's rectangle is
        // given in page terms and not relative to its panel.
        Panel &p = f.a->add<Panel>("pRodape", {0, 0, 0, 12});
        p.align = Align::Bottom;
        p.add<Label>("lRodape", {0, 0, 50, 12}).text = "rodapé";
        f.r.prepare();
        EXPECT_DOUBLE_EQ(f.y("lRodape"), 28);
    }
    {   // A second preparation without clearing keeps the first pages; changed margins move the content.
        Fixture f;
        f.r.prepare();
        // Passing true appends to the pages already there, giving 2. The plain call after it
        // starts over and gives 1.
        f.r.prepare(true);
        EXPECT_EQ(f.r.prepared().pageCount(), 2);
        f.r.prepare();
        EXPECT_EQ(f.r.prepared().pageCount(), 1);
        const QImage before = renderPage(f.r.prepared(), 0, 96);
        // Changed on the prepared pages with no new prepare call, so the margin has to be applied
        // when a page is drawn. The left margin goes from 10 to 30 mm, hence the expected shift of
        // 20 mm.
        f.r.prepared().marginsMM = QMarginsF(30, 10, 10, 10);
        const QImage after = renderPage(f.r.prepared(), 0, 96);
        // Finds the leftmost column holding a dark pixel, looking only at the top 200 rows, where
        // the labels lie. A blank strip gives -1.
        auto firstInk = [](const QImage &img) {
            for (int x = 0; x < img.width(); ++x)
                for (int y = 0; y < 200; ++y)
                    if (qGray(img.pixel(x, y)) < 128)
                        return x;
            return -1;
        };
        EXPECT_NEAR(firstInk(after) - firstInk(before), mmToPx(20), 2);
    }
}

TEST(Layout, PageBreaksRepeatTheHeader)
{
    Report r;
    r.page = PageSetup::a4();
    r.pageHeader().height = 20;
    r.pageHeader().add<Label>("lCab", {0, 0, 100, 14}).text = "Cabeçalho";
    // Thirty bands of 100 need 3000 units of height. An A4 page is about 1122 units tall at 96 per
    // inch, so at least three pages result even before margins and header are taken off.
    for (int i = 0; i < 30; ++i)
        r.addBand(QString("b%1").arg(i), 100).add<Label>(QString("l%1").arg(i), {0, 0, 100, 14}).text = "x";
    PreparedReport &p = r.prepare();
    ASSERT_GT(p.pageCount(), 2);
    for (int i = 0; i < p.pageCount(); ++i)
        EXPECT_EQ(p.rectsOf(i, "lCab").size(), 1) << i;
}

TEST(TextTools, FormatsMeasuresAndSpreads)
{
    struct Case { QVariant v; const char *mask; const char *out; };
    // Masks use a comma for grouping and a point for decimals, while the results use the Brazilian
    // opposite. A leading sign or "R$ " is copied as literal text, so 3 with "-,0.00" gives
    // "-3,00". The double 2.675 is stored slightly below that value, so getting "2,68" takes
    // rounding on its decimal form. Zeros in the mask pad, turning 1234 into "000.001.234", and a
    // null value gives empty text.
    const QList<Case> cases = {
        {QVariant::fromValue(*platform::Currency::parse("1234.5")), ",0.00", "1.234,50"},
        {QVariant::fromValue(*platform::Currency::parse("1234.5")), "R$ #,##0.00", "R$ 1.234,50"},
        {QVariant::fromValue(*platform::Currency::parse("3")), "-,0.00", "-3,00"},
        {QVariant::fromValue(*platform::Currency::parse("3")), "+,0.00", "+3,00"},
        {QVariant(2.675), ",0.00", "2,68"},
        {QVariant(1234567.0), "%2.2n", "1.234.567,00"},
        {QVariant(123456789), "000,000,000", "123.456.789"},
        {QVariant(1234), "000,000,000", "000.001.234"},
        {QVariant(1.5), ",0.000", "1,500"},
        {QVariant(7), "0", "7"},
        {QVariant(), ",0.00", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatValue(c.v, c.mask), QString::fromUtf8(c.out)) << c.mask;
    // Month 12 and minute 5 differ so that a mix-up shows. "nn" is minutes; "mm" is the month in a
    // date but minutes after "hh", so the same two letters give 12 in one mask and 05 in the
    // other.
    const QDateTime dt(QDate(2026, 12, 16), QTime(14, 5, 33));
    EXPECT_EQ(formatDateTime(dt, "DD/MM/YYYY - hh:nn:ss"), "16/12/2026 - 14:05:33");
    EXPECT_EQ(formatDateTime(dt, "hh:mm"), "14:05");
    EXPECT_EQ(formatDateTime(dt, "dd/mm/yyyy"), "16/12/2026");

    // The width is counted in characters: 7 less 3 letters leaves 4 blanks, two for each gap.
    EXPECT_EQ(justifyColumns("A|B|C", 7), "A  B  C");
    EXPECT_EQ(justifyColumns("A|B|C", 8), "A  B   C"); // the odd blank goes to the rightmost gap
    // Cells are trimmed first, and a width too small for the text still leaves one blank between
    // columns instead of cutting anything.
    EXPECT_EQ(justifyColumns(" Qtd|Un ", 2), "Qtd Un");
    FontSpec f;
    const QString plain = "Item|Qtd|Valor";
    // The narrowest useful width: with no room to spare, each separator becomes a single blank.
    const double oneSpace = textWidth("Item Qtd Valor", f);
    EXPECT_EQ(spreadColumns(plain, oneSpace, f), "Item Qtd Valor");
    const QString wide = spreadColumns(plain, 200, f);
    EXPECT_LE(textWidth(wide, f), 200);
    // Filling is by whole blanks, so the result rarely hits 200 exactly. This bounds what may be
    // left over to roughly three blanks.
    EXPECT_GE(textWidth(wide + " ", f), 200 - textWidth("  ", f));
    // A text that fits keeps the font's own size, here 8. One that cannot fit stops at the minimum
    // passed last, and a minimum below 1 is raised to 1.
    EXPECT_EQ(fitFontSize("texto curto", f, 500, 4), 8);
    EXPECT_EQ(fitFontSize(QString(200, 'W'), f, 50, 5), 5);
    EXPECT_EQ(fitFontSize(QString(200, 'W'), f, 50, -3), 1);
    // Liberation Sans, Mono and Serif share the character widths of Arial, Courier New and Times
    // New Roman, so texts measured for those fonts keep their line lengths. Lucida Console goes to
    // the fixed-width family so that columns still line up.
    EXPECT_EQ(mappedFamily("Arial"), "Liberation Sans");
    EXPECT_EQ(mappedFamily("Courier New"), "Liberation Mono");
    EXPECT_EQ(mappedFamily("Lucida Console"), "Liberation Mono");
    EXPECT_EQ(mappedFamily("Times New Roman"), "Liberation Serif");
}

TEST(ReceiptReport, ContinuousRollWithCodes)
{
    QTemporaryDir dir;
    const QString key = "35261212345678000195590000012340000123456789";
    QString url = "https://www.fazenda.sp.gov.br/nfce/qrcode?p=";
    // Pads the 44-character start with 76 letters, fixing the QR content at 120 characters.
    url += QString(120 - url.size(), 'A');
    ASSERT_EQ(url.size(), 120);
    // Builds, prepares and exports one receipt with the given number of rows. Report and table
    // both live only inside the call, so the page size is returned as a copy.
    auto build = [&](int rows, const QString &file) {
        Report r;
        r.page = PageSetup::roll(302);
        r.page.marginsMM = QMarginsF(2, 2, 2, 2);
        MemTable t;
        t.addField("item", FieldType::Text);
        for (int i = 0; i < rows; ++i)
            t.append({QString("Item %1").arg(i + 1)});
        r.titleBand().height = 20;
        r.titleBand().add<Label>("lTit", {0, 0, 280, 16}).text = "EXTRATO";
        DataSection &d = r.addData("itens", &t);
        d.detail.height = 14;
        d.detail.add<Label>("lItem", {0, 0, 280, 12}).text = "[item]";
        r.summary().height = 330;
        r.summary().add<QRCode>("qr", {60, 0, 160, 160}).text = url;
        r.summary().add<Barcode128>("bcChave", {0, 170, 280, 50}).text = key;
        r.summary().add<Barcode128>("bc1", {10, 230, 260, 40}).text = key.left(22);
        r.summary().add<Barcode128>("bc2", {10, 280, 260, 40}).text = key.mid(22);
        PreparedReport &p = r.prepare();
        // A roll has no fixed length: the page grows with its content instead of breaking, so 60
        // rows must still be one page.
        EXPECT_EQ(p.pageCount(), 1);
        exportPdf(p, file);
        return p.pages[0].sizeMM;
    };
    const QSizeF small = build(5, dir.path() + "/r5.pdf");
    const QSizeF large = build(60, dir.path() + "/r60.pdf");
    // The 55 extra rows of 14 units add 770 units, about 204 mm at 96 per inch, so 50 mm is a
    // generous lower limit.
    EXPECT_GT(large.height(), small.height() + 50);
    for (const QString f : {"/r5.pdf", "/r60.pdf"}) {
        const QString info = reptest::pdfInfo(dir.path() + f);
        EXPECT_TRUE(info.contains("Pages:           1")) << info.toStdString();
        const auto m = QRegularExpression("Page size:\\s+([\\d.]+) x").match(info);
        ASSERT_TRUE(m.hasMatch());
        // pdfinfo gives points, 72 to the inch. The 302-unit roll is about 80 mm wide, or some 227
        // points.
        EXPECT_NEAR(m.captured(1).toDouble() / 72 * 25.4, 80, 0.5);
    }
    // pdftoppm adds the page number to the prefix it is given, which is where page-1.png comes
    // from.
    reptest::run("pdftoppm", {"-r", "203", "-png", dir.path() + "/r5.pdf", dir.path() + "/page"});
    reptest::keep(dir.path() + "/page-1.png");
    const QString decoded = reptest::run("zbarimg", {"-q", dir.path() + "/page-1.png"});
    EXPECT_TRUE(decoded.contains("QR-Code:" + url)) << decoded.toStdString();
    EXPECT_TRUE(decoded.contains("CODE-128:" + key)) << decoded.toStdString();
    // The full key begins with these same 22 digits, so without the line end its own line would
    // satisfy this check too. The newline makes the shorter code count only if it was read by
    // itself.
    EXPECT_TRUE(decoded.contains("CODE-128:" + key.left(22) + "\n")) << decoded.toStdString();
    EXPECT_TRUE(decoded.contains("CODE-128:" + key.mid(22))) << decoded.toStdString();
}

TEST(Outputs, PreviewPrintAndSpreadsheet)
{
    QTemporaryDir dir;
    MemTable t;
    t.addField("nome", FieldType::Text);
    t.addField("valor", FieldType::Decimal);
    // Raw amounts are in ten-thousandths: 15000 is 1.5, and the last row, 15000 + 8900 = 23900, is
    // 2.39.
    for (int i = 0; i < 90; ++i)
        t.append({QString("Produto %1").arg(i), QVariant::fromValue(platform::Currency::fromRaw(15000 + i * 100))});
    // No page setup is chosen here, so the 210 by 297 mm paper checked further down is the
    // default.
    Report r;
    r.title = "Produtos";
    DataSection &d = r.addData("dados", &t);
    d.detail.height = 30;
    d.detail.add<Label>("lNome", {0, 0, 200, 14}).text = "[nome] [valor]";
    PreparedReport &p = r.prepare();
    ASSERT_GE(p.pageCount(), 2);

    // Neither helper is passed to showPreview, so both have to exist before it is called.
    testsupport::ScriptedDialogs dlg;
    testsupport::RecordingPrintTarget printer;
    // The "novo" folder does not exist yet, so the export has to create it for the file to be
    // found. The two paths are queued in the order in which the buttons asking for them are
    // clicked.
    const QString pdf = dir.path() + "/novo/preview.pdf", xlsx = dir.path() + "/preview.xlsx";
    dlg.answerPrompt(pdf);
    dlg.answerPrompt(xlsx);
    QString pageLabel;
    // Runs while the preview is open, since showPreview returns only after the dialog is closed.
    // The buttons are looked up by object name, so renaming one in the dialog means renaming it
    // here. The page is turned first so that the label read afterwards shows page 2.
    dlg.answerDialog([&](QDialog *d) {
        d->findChild<QToolButton *>("btProxima")->click();
        pageLabel = d->findChild<QLabel *>("lblPagina")->text();
        // Saving a picture does not create missing folders.
        QDir().mkpath("test-output");
        d->grab().save("test-output/preview.png");
        d->findChild<QToolButton *>("btPDF")->click();
        d->findChild<QToolButton *>("btPlanilha")->click();
        d->findChild<QToolButton *>("btImprimir")->click();
        d->findChild<QToolButton *>("btFechar")->click();
        return d->result();
    });
    PreviewOptions o;
    // The spreadsheet is filled from the table itself, not from the laid-out pages, which is why
    // it has separate nome and valor columns although the report prints both in one label.
    o.sheet = &t;
    o.job.printerName = "COZINHA";
    o.job.copies = 2;
    EXPECT_EQ(showPreview(p, o), QDialog::Accepted);
    EXPECT_EQ(pageLabel, QString("Página 2 de %1").arg(p.pageCount()));
    EXPECT_TRUE(QFile::exists(pdf));
    ASSERT_EQ(printer.jobs.size(), 1);
    EXPECT_EQ(printer.jobs[0].job.printerName, "COZINHA");
    EXPECT_EQ(printer.jobs[0].job.copies, 2);
    EXPECT_FALSE(printer.jobs[0].job.duplex);
    EXPECT_EQ(printer.jobs[0].pages, p.pageCount());
    EXPECT_EQ(printer.jobs[0].paperMM[0], QSizeF(210, 297));

    // Row 0 holds the field names, so 90 records make 91 rows. The type of the last amount is
    // printed to prove that it was stored as a number and not as formatted text.
    const QString py = QString("import openpyxl\nws = openpyxl.load_workbook('%1').active\n"
                               "rows = list(ws.iter_rows(values_only=True))\n"
                               "print(rows[0]); print(len(rows) - 1); print(repr(rows[1][1])); print(type(rows[90][1]).__name__)")
                           .arg(xlsx);
    const QString out = reptest::run("/usr/bin/python3", {"-c", py});
    EXPECT_EQ(out, "('nome', 'valor')\n90\n1.5\nfloat\n") << out.toStdString();

    // A queue CUPS does not know is an error naming it.
    CupsPrintTarget cups;
    try {
        // Reached only if print does not throw. FAIL reports and returns from the test, so the
        // handler below does not intercept it.
        cups.print(p, PrintJob{"FILA_QUE_NAO_EXISTE", 1, false, false, {}});
        FAIL() << "printed to an unknown queue";
    } catch (const ReportError &e) {
        EXPECT_TRUE(e.message.contains("FILA_QUE_NAO_EXISTE"));
    }

    // No queue named and no default printer: the job's own message says which setting to fill.
    if (QPrinterInfo::defaultPrinterName().isEmpty()) {
        for (const QString &semImpressora : {QString(), QStringLiteral("A impressora do caixa não está configurada (CAMIMPCAIXA).")}) {
            PrintJob job;
            job.semImpressora = semImpressora;
            try {
                cups.print(p, job);
                FAIL() << "printed with no printer";
            } catch (const ReportError &e) {
                // An empty semImpressora falls back to the built-in sentence; otherwise the job's
                // text is passed on unaltered.
                EXPECT_EQ(e.message, semImpressora.isEmpty()
                                         ? QStringLiteral("Nenhuma impressora foi indicada e o sistema não tem impressora padrão.")
                                         : semImpressora);
                // Guards against a message that quotes the queue name when that name is empty.
                EXPECT_FALSE(e.message.contains(QStringLiteral("\"\"")));
            }
        }
    }
}

TEST(Layout, SubDetailsAndRunningSums)
{
    MemTable t;
    t.addField("v", FieldType::Integer);
    for (int i = 1; i <= 4; ++i)
        t.append({i * 10});
    Report r;
    r.page = PageSetup::roll(302);
    DataSection &d = r.addData("dados", &t);
    d.detail.height = 14;
    // RSUM includes the current row: for 10, 20, 30 and 40 it gives 10, 30, 60 and 100. The last
    // value equals the SUM in the summary.
    d.detail.add<Label>("lAcum", {0, 0, 200, 12}).text = "[v] acumulado [RSUM(v)]";
    // Two payment lines fed by a callback after each row.
    SubDetail &s = d.addSubDetail("pagamentos");
    int current = -1;
    QStringList fed;
    s.recordCount = [] { return 2; };
    // Has to run before the detail band of the same record is printed, because the label's hook
    // below reads current. Records count from 0, hence the + 1 in the printed text.
    s.onRecord = [&](int i) { current = i; fed << QString::number(i); };
    s.detail.height = 12;
    Label &pl = s.detail.add<Label>("lPag", {0, 0, 200, 12});
    // The hook receives the base Control; the cast holds because it is attached to a Label.
    pl.beforePrint = [&](Control &c) { static_cast<Label &>(c).text = QString("pagamento %1").arg(current + 1); };
    s.header.height = 10;
    s.header.add<Label>("lCabPag", {0, 0, 100, 10}).text = "Pagamentos";
    r.summary().height = 14;
    r.summary().add<Label>("lResumo", {0, 0, 280, 12}).text = "[COUNT] linhas, total [SUM(v)]";
    QTemporaryDir dir;
    exportPdf(r.prepare(), dir.path() + "/sub.pdf");
    const QString text = reptest::pdfText(dir.path() + "/sub.pdf");
    EXPECT_TRUE(text.contains("30 acumulado 60"));
    EXPECT_TRUE(text.contains("40 acumulado 100"));
    EXPECT_TRUE(text.contains("4 linhas, total 100"));
    // The header prints once for each of the four rows. The count is case-sensitive, so the
    // lower-case "pagamento 1" and "pagamento 2" lines do not add to it.
    EXPECT_EQ(text.count("Pagamentos"), 4);
    EXPECT_EQ(text.count("pagamento 2"), 4);
    // Four rows with two records each, so the callback must fire exactly once per record, with no
    // additional measuring pass.
    EXPECT_EQ(fed.size(), 8);
}

namespace {
// What an HTML export holds, read with an XML parser (the output is XHTML).
struct LidoHtml {
    bool ok = false;
    QString erro;
    int paginas = 0;
    QStringList textos;                 // contents of the text blocks, in order
    // A text that occurs more than once keeps the style of its last occurrence, so look up only
    // texts that are unique in the document.
    QHash<QString, QString> estiloDoTexto; // text -> its style
    QStringList imagens;                // data URIs of the pictures
    QStringList codigos;                // data URIs of the codes
    QStringList estilosDeLinha;         // styles of the lines
    QStringList estilosDeCaixa;         // styles of the boxes
    QStringList proibidos;              // scripts and event attributes found
};

// Walks the document once and sorts each opening tag by element name and class. A parse error ends
// the loop early and leaves the lists partly filled, so check ok before relying on them.
LidoHtml lerHtml(const QByteArray &html)
{
    LidoHtml l;
    QXmlStreamReader x(html);
    while (!x.atEnd()) {
        if (x.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QString nome = x.name().toString();
        const QXmlStreamAttributes a = x.attributes();
        // Event handlers such as onclick share the "on" prefix, so this catches them on whatever
        // element they appear, including ones that are otherwise ignored.
        for (const QXmlStreamAttribute &at : a)
            if (at.name().startsWith(QLatin1String("on")))
                l.proibidos << at.name().toString();
        if (nome == QLatin1String("script") || nome == QLatin1String("iframe") || nome == QLatin1String("object"))
            l.proibidos << nome;
        const QString classe = a.value(QLatin1String("class")).toString();
        const QString estilo = a.value(QLatin1String("style")).toString();
        // The class is compared as a whole, so a div carrying two classes would land in no list.
        // An img of class "c" counts as a code and an img of any other class as a picture.
        if (nome == QLatin1String("div") && classe == QLatin1String("pagina"))
            ++l.paginas;
        else if (nome == QLatin1String("div") && classe == QLatin1String("t")) {
            // Accepts plain text only: a child element inside a text block raises a parser error,
            // which shows up as ok being false.
            const QString t = x.readElementText();
            l.textos << t;
            l.estiloDoTexto.insert(t, estilo);
        } else if (nome == QLatin1String("div") && classe == QLatin1String("l"))
            l.estilosDeLinha << estilo;
        else if (nome == QLatin1String("div") && classe == QLatin1String("b"))
            l.estilosDeCaixa << estilo;
        else if (nome == QLatin1String("img"))
            (classe == QLatin1String("c") ? l.codigos : l.imagens) << a.value(QLatin1String("src")).toString();
    }
    l.ok = !x.hasError();
    l.erro = x.errorString();
    return l;
}

// Reads a pixel value from an inline style, or -1 if it is missing. The name must stand at the
// start or right after a semicolon, so "top" does not match inside "border-top". With
// "left:20px;top:5px", asking for "top" gives 5. Blanks around the separators or another unit
// would not match.
double valorCss(const QString &estilo, const QString &propriedade)
{
    const auto m = QRegularExpression(QStringLiteral("(?:^|;)%1:([-\\d.]+)px").arg(propriedade)).match(estilo);
    return m.hasMatch() ? m.captured(1).toDouble() : -1;
}
} // namespace

TEST(Outputs, HtmlPagesWithPlacedTextsLinesBoxesPicturesAndCodes)
{
    QTemporaryDir dir;
    const QString key = "35261212345678000195590000012340000123456789";
    const QString url = "https://www.fazenda.sp.gov.br/nfce/qrcode?p=" + key + "|2|1|1|ABC";
    Report r;
    r.title = "Extrato <teste> & cia";
    r.page = PageSetup::a4();
    r.page.marginsMM = QMarginsF(10, 12, 10, 10);
    r.pageFooter().height = 20;
    // The total is known only once all pages are laid out, yet page 1 must already show "de 2".
    r.pageFooter().add<Label>("lPag", {0, 0, 200, 14}).text = "Página [PAGE#] de [TOTALPAGES#]";
    MemTable t;
    t.addField("item", FieldType::Text);
    // Accents, a dash, quotes and markup characters test both encoding and escaping: after
    // parsing, the text has to come back exactly as written here.
    for (int i = 0; i < 70; ++i)
        t.append({QString("Item %1 – açaí \"especial\" <&>").arg(i + 1)});
    r.titleBand().height = 200;
    Label &tit = r.titleBand().add<Label>("lTit", {20, 5, 300, 20});
    tit.text = "CUPOM FISCAL ELETRÔNICO";
    tit.font.bold = true;
    tit.font.size = 12;
    tit.textAlign = Qt::AlignHCenter | Qt::AlignTop;
    Label &caixaLbl = r.titleBand().add<Label>("lCaixa", {20, 30, 200, 16});
    caixaLbl.text = "TOTAL R$ 12,50";
    caixaLbl.border = true;
    caixaLbl.background = QColor(230, 230, 230);
    auto &traco = r.titleBand().add<Rule>("rTraco", {0, 50, 400, 5});
    traco.dotted = true;
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(QColor(200, 0, 0));
    r.titleBand().add<Image>("iLogo", {420, 5, 80, 40}).image = logo;
    r.titleBand().add<QRCode>("qr", {20, 60, 130, 130}).text = url;
    r.titleBand().add<Barcode128>("bc", {170, 80, 320, 50}).text = key;
    DataSection &d = r.addData("itens", &t);
    d.detail.height = 14;
    d.detail.add<Label>("lItem", {0, 0, 400, 12}).text = "[item]";
    PreparedReport &p = r.prepare();
    // The title's 200 plus 70 rows of 14 make 1180 units. A page offers about 1039 between its
    // margins, less 20 for the footer, so the content takes two pages.
    ASSERT_EQ(p.pageCount(), 2);

    const QByteArray html = htmlDocument(p);
    EXPECT_TRUE(html.startsWith("<!DOCTYPE html>"));
    EXPECT_TRUE(html.contains("<meta charset=\"UTF-8\" />"));
    const LidoHtml l = lerHtml(html);
    ASSERT_TRUE(l.ok) << l.erro.toStdString();
    EXPECT_TRUE(l.proibidos.isEmpty()) << l.proibidos.join(',').toStdString();
    EXPECT_EQ(l.paginas, 2);
    EXPECT_TRUE(html.contains("<title>Extrato &lt;teste&gt; &amp; cia</title>"));

    // Every text, in UTF-8, the page numbers resolved.
    EXPECT_TRUE(l.textos.contains("CUPOM FISCAL ELETRÔNICO"));
    EXPECT_TRUE(l.textos.contains("TOTAL R$ 12,50"));
    EXPECT_TRUE(l.textos.contains("Página 1 de 2"));
    EXPECT_TRUE(l.textos.contains("Página 2 de 2"));
    for (int i = 1; i <= 70; ++i)
        EXPECT_TRUE(l.textos.contains(QString("Item %1 – açaí \"especial\" <&>").arg(i))) << i;

    // Placed where the painter places them.
    const QRectF rt = p.rectsOf(0, "lTit").value(0);
    const QString et = l.estiloDoTexto.value("CUPOM FISCAL ELETRÔNICO");
    // The styles carry the same content-area coordinates as the prepared rectangles, so the page
    // margin must not be added into a text's own left and top.
    EXPECT_NEAR(valorCss(et, "left"), rt.left(), 0.01);
    EXPECT_NEAR(valorCss(et, "top"), rt.top(), 0.01);
    EXPECT_NEAR(valorCss(et, "width"), rt.width(), 0.01);
    EXPECT_TRUE(et.contains("font-weight:bold")) << et.toStdString();
    EXPECT_TRUE(et.contains("font-size:12pt")) << et.toStdString();
    EXPECT_TRUE(et.contains("text-align:center")) << et.toStdString();
    // Row 70 is the last one printed, so it is the last lItem on the second page.
    const QRectF r70 = p.rectsOf(1, "lItem").last();
    EXPECT_NEAR(valorCss(l.estiloDoTexto.value(QString("Item 70 – açaí \"especial\" <&>")), "top"), r70.top(), 0.01);
    ASSERT_EQ(l.estilosDeLinha.size(), 1);
    EXPECT_TRUE(l.estilosDeLinha[0].contains("border-top:1px dotted")) << l.estilosDeLinha[0].toStdString();
    EXPECT_NEAR(valorCss(l.estilosDeLinha[0], "width"), 400, 0.01);
    ASSERT_EQ(l.estilosDeCaixa.size(), 1);
    EXPECT_TRUE(l.estilosDeCaixa[0].contains("border:1px solid")) << l.estilosDeCaixa[0].toStdString();
    // 230 is e6 in hexadecimal.
    EXPECT_TRUE(l.estilosDeCaixa[0].contains("background-color:#e6e6e6")) << l.estilosDeCaixa[0].toStdString();

    // The picture and the codes are embedded; the codes read back.
    ASSERT_EQ(l.imagens.size(), 1);
    ASSERT_TRUE(l.imagens[0].startsWith("data:image/png;base64,"));
    // The prefix checked just above is 22 characters long; what follows it is the Base64 data.
    const QImage lido = QImage::fromData(QByteArray::fromBase64(l.imagens[0].mid(22).toLatin1()), "PNG");
    // The picture is embedded at its own 40 by 20 pixels, not at the 80 by 40 area it is drawn in.
    // PNG is lossless, so the colour can be compared exactly.
    EXPECT_EQ(lido.size(), logo.size());
    EXPECT_EQ(lido.pixelColor(5, 5), QColor(200, 0, 0));
    ASSERT_EQ(l.codigos.size(), 2);
    QStringList lidos;
    for (int i = 0; i < l.codigos.size(); ++i) {
        ASSERT_TRUE(l.codigos[i].startsWith("data:image/png;base64,"));
        QImage codigo = QImage::fromData(QByteArray::fromBase64(l.codigos[i].mid(22).toLatin1()), "PNG");
        ASSERT_FALSE(codigo.isNull());
        // The 80 extra pixels leave 40 on each side of the code, matching the offset used when
        // drawing it.
        QImage fundo(codigo.size() + QSize(80, 80), QImage::Format_RGB32); // a quiet zone on white
        fundo.fill(Qt::white);
        QPainter pintor(&fundo);
        pintor.drawImage(40, 40, codigo);
        // Painting has to be finished before the image is saved.
        pintor.end();
        const QString arquivo = dir.path() + QString("/codigo%1.png").arg(i);
        ASSERT_TRUE(fundo.save(arquivo));
        lidos << reptest::run("zbarimg", {"-q", arquivo});
    }
    const QString todos = lidos.join(QString());
    EXPECT_TRUE(todos.contains("QR-Code:" + url)) << todos.toStdString();
    EXPECT_TRUE(todos.contains("CODE-128:" + key)) << todos.toStdString();

    // The file holds the same document; a report without pages is refused.
    const QString arquivo = dir.path() + "/sub/extrato.html";
    exportHtml(p, arquivo);
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Compares byte by byte with the earlier call, so the HTML must not contain anything that
    // changes from one run to the next, such as the time.
    EXPECT_EQ(f.readAll(), html);
    PreparedReport vazio;
    EXPECT_THROW(htmlDocument(vazio), ReportError);
}
