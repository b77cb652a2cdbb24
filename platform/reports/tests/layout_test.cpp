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
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>
#include <QPrinterInfo>

#include <gtest/gtest.h>

using namespace reports;

namespace {
// A report of static bands whose placements the cases inspect.
struct Fixture {
    Report r;
    Band *a, *b, *c;
    Fixture()
    {
        r.page = PageSetup::a4();
        r.page.marginsMM = QMarginsF(10, 10, 10, 10);
        a = &r.addBand("bA", 40);
        a->add<Label>("lA", {0, 0, 100, 14}).text = "A";
        b = &r.addBand("bB", 30);
        b->add<Label>("lB", {0, 0, 100, 14}).text = "B";
        c = &r.addBand("bC", 20);
        c->add<Label>("lC", {0, 0, 100, 14}).text = "C";
    }
    double y(const QString &control) { return r.prepared().rectsOf(0, control).value(0).top(); }
};
} // namespace

TEST(Layout, BandsHooksMemosAndPanels)
{
    {   // A hidden band takes no height.
        Fixture f;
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
        Memo &m = f.a->add<Memo>("mObs", {0, 20, 100, 14});
        m.text = "uma linha de texto bem comprida que certamente precisa quebrar em varias linhas aqui";
        f.r.prepare();
        const double memoBottom = f.r.prepared().rectsOf(0, "mObs").value(0).bottom();
        EXPECT_GT(memoBottom, 40);
        EXPECT_DOUBLE_EQ(f.y("lB"), memoBottom);
    }
    {   // A control's hook changes its text; a hidden control marked so gives back its height.
        Fixture f;
        f.a->add<Label>("lExtra", {0, 14, 100, 16}).collapseWhenHidden = true;
        f.a->find("lExtra")->beforePrint = [](Control &c) { c.visible = false; };
        f.a->add<Label>("lAbaixo", {0, 30, 100, 10});
        f.r.prepare();
        EXPECT_DOUBLE_EQ(f.y("lAbaixo"), 14);
        EXPECT_DOUBLE_EQ(f.y("lB"), 24);
    }
    {   // A bottom-aligned panel sits at its band's foot.
        Fixture f;
        Panel &p = f.a->add<Panel>("pRodape", {0, 0, 0, 12});
        p.align = Align::Bottom;
        p.add<Label>("lRodape", {0, 0, 50, 12}).text = "rodapé";
        f.r.prepare();
        EXPECT_DOUBLE_EQ(f.y("lRodape"), 28);
    }
    {   // A second preparation without clearing keeps the first pages; changed margins move the content.
        Fixture f;
        f.r.prepare();
        f.r.prepare(true);
        EXPECT_EQ(f.r.prepared().pageCount(), 2);
        f.r.prepare();
        EXPECT_EQ(f.r.prepared().pageCount(), 1);
        const QImage before = renderPage(f.r.prepared(), 0, 96);
        f.r.prepared().marginsMM = QMarginsF(30, 10, 10, 10);
        const QImage after = renderPage(f.r.prepared(), 0, 96);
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
    const QDateTime dt(QDate(2026, 12, 16), QTime(14, 5, 33));
    EXPECT_EQ(formatDateTime(dt, "DD/MM/YYYY - hh:nn:ss"), "16/12/2026 - 14:05:33");
    EXPECT_EQ(formatDateTime(dt, "hh:mm"), "14:05");
    EXPECT_EQ(formatDateTime(dt, "dd/mm/yyyy"), "16/12/2026");

    EXPECT_EQ(justifyColumns("A|B|C", 7), "A  B  C");
    EXPECT_EQ(justifyColumns("A|B|C", 8), "A  B   C"); // the odd blank goes to the rightmost gap
    EXPECT_EQ(justifyColumns(" Qtd|Un ", 2), "Qtd Un");
    FontSpec f;
    const QString plain = "Item|Qtd|Valor";
    const double oneSpace = textWidth("Item Qtd Valor", f);
    EXPECT_EQ(spreadColumns(plain, oneSpace, f), "Item Qtd Valor");
    const QString wide = spreadColumns(plain, 200, f);
    EXPECT_LE(textWidth(wide, f), 200);
    EXPECT_GE(textWidth(wide + " ", f), 200 - textWidth("  ", f));
    EXPECT_EQ(fitFontSize("texto curto", f, 500, 4), 8);
    EXPECT_EQ(fitFontSize(QString(200, 'W'), f, 50, 5), 5);
    EXPECT_EQ(fitFontSize(QString(200, 'W'), f, 50, -3), 1);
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
    url += QString(120 - url.size(), 'A');
    ASSERT_EQ(url.size(), 120);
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
        EXPECT_EQ(p.pageCount(), 1);
        exportPdf(p, file);
        return p.pages[0].sizeMM;
    };
    const QSizeF small = build(5, dir.path() + "/r5.pdf");
    const QSizeF large = build(60, dir.path() + "/r60.pdf");
    EXPECT_GT(large.height(), small.height() + 50);
    for (const QString f : {"/r5.pdf", "/r60.pdf"}) {
        const QString info = reptest::pdfInfo(dir.path() + f);
        EXPECT_TRUE(info.contains("Pages:           1")) << info.toStdString();
        const auto m = QRegularExpression("Page size:\\s+([\\d.]+) x").match(info);
        ASSERT_TRUE(m.hasMatch());
        EXPECT_NEAR(m.captured(1).toDouble() / 72 * 25.4, 80, 0.5);
    }
    reptest::run("pdftoppm", {"-r", "203", "-png", dir.path() + "/r5.pdf", dir.path() + "/page"});
    reptest::keep(dir.path() + "/page-1.png");
    const QString decoded = reptest::run("zbarimg", {"-q", dir.path() + "/page-1.png"});
    EXPECT_TRUE(decoded.contains("QR-Code:" + url)) << decoded.toStdString();
    EXPECT_TRUE(decoded.contains("CODE-128:" + key)) << decoded.toStdString();
    EXPECT_TRUE(decoded.contains("CODE-128:" + key.left(22) + "\n")) << decoded.toStdString();
    EXPECT_TRUE(decoded.contains("CODE-128:" + key.mid(22))) << decoded.toStdString();
}

TEST(Outputs, PreviewPrintAndSpreadsheet)
{
    QTemporaryDir dir;
    MemTable t;
    t.addField("nome", FieldType::Text);
    t.addField("valor", FieldType::Decimal);
    for (int i = 0; i < 90; ++i)
        t.append({QString("Produto %1").arg(i), QVariant::fromValue(platform::Currency::fromRaw(15000 + i * 100))});
    Report r;
    r.title = "Produtos";
    DataSection &d = r.addData("dados", &t);
    d.detail.height = 30;
    d.detail.add<Label>("lNome", {0, 0, 200, 14}).text = "[nome] [valor]";
    PreparedReport &p = r.prepare();
    ASSERT_GE(p.pageCount(), 2);

    testsupport::ScriptedDialogs dlg;
    testsupport::RecordingPrintTarget printer;
    const QString pdf = dir.path() + "/novo/preview.pdf", xlsx = dir.path() + "/preview.xlsx";
    dlg.answerPrompt(pdf);
    dlg.answerPrompt(xlsx);
    QString pageLabel;
    dlg.answerDialog([&](QDialog *d) {
        d->findChild<QToolButton *>("btProxima")->click();
        pageLabel = d->findChild<QLabel *>("lblPagina")->text();
        QDir().mkpath("test-output");
        d->grab().save("test-output/preview.png");
        d->findChild<QToolButton *>("btPDF")->click();
        d->findChild<QToolButton *>("btPlanilha")->click();
        d->findChild<QToolButton *>("btImprimir")->click();
        d->findChild<QToolButton *>("btFechar")->click();
        return d->result();
    });
    PreviewOptions o;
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

    const QString py = QString("import openpyxl\nws = openpyxl.load_workbook('%1').active\n"
                               "rows = list(ws.iter_rows(values_only=True))\n"
                               "print(rows[0]); print(len(rows) - 1); print(repr(rows[1][1])); print(type(rows[90][1]).__name__)")
                           .arg(xlsx);
    const QString out = reptest::run("/usr/bin/python3", {"-c", py});
    EXPECT_EQ(out, "('nome', 'valor')\n90\n1.5\nfloat\n") << out.toStdString();

    // A queue CUPS does not know is an error naming it.
    CupsPrintTarget cups;
    try {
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
                EXPECT_EQ(e.message, semImpressora.isEmpty()
                                         ? QStringLiteral("Nenhuma impressora foi indicada e o sistema não tem impressora padrão.")
                                         : semImpressora);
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
    d.detail.add<Label>("lAcum", {0, 0, 200, 12}).text = "[v] acumulado [RSUM(v)]";
    // Two payment lines fed by a callback after each row.
    SubDetail &s = d.addSubDetail("pagamentos");
    int current = -1;
    QStringList fed;
    s.recordCount = [] { return 2; };
    s.onRecord = [&](int i) { current = i; fed << QString::number(i); };
    s.detail.height = 12;
    Label &pl = s.detail.add<Label>("lPag", {0, 0, 200, 12});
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
    EXPECT_EQ(text.count("Pagamentos"), 4);
    EXPECT_EQ(text.count("pagamento 2"), 4);
    EXPECT_EQ(fed.size(), 8);
}
