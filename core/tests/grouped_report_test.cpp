/*
 * Prints one sales list, grouped by category and then by day, to PDF and checks the text read back
 * from it. The layout is set up in one place for whatever data source it is given, so the same
 * report runs on an in-memory table and on a database query, and the two outputs can be compared.
 * The sample rows follow a formula, and the expected totals are added up from those rows
 * separately from the report's own SUM. The path is declare, prepare, export, then extraction of
 * the text with external PDF tools.
 */
#include "core/Currency.h"
#include "core/Database.h"
#include "core/QueryDataSource.h"
#include "platform/reports/Output.h"
#include "platform/reports/Report.h"
#include "testsupport/report_helpers.h"
#include "testsupport/TestDatabase.h"

#include <QBuffer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace reports;

namespace {

// Sales by category and day: category A has 50 rows over 5 days, B 69 rows over 3 days, C one row.
MemTable salesTable()
{
    MemTable t;
    t.addField("categoria", FieldType::Text, 20);
    t.addField("dia", FieldType::Date);
    t.addField("quantidade", FieldType::Integer);
    t.addField("valor", FieldType::Decimal);
    for (int i = 0; i < 120; ++i) {
        const QString cat = i < 50 ? "A" : i < 119 ? "B" : "C";
        // Integer division spreads the rows: i = 49 gives 4, so 5 December; i = 50 starts category
        // B again at 1 December; i = 118 gives 68 / 23 = 2, so 3 December. Rows thus come out
        // already sorted by category and day, as the groups need them.
        const QDate day = QDate(2026, 12, 1).addDays(i < 50 ? i / 10 : i < 119 ? (i - 50) / 23 : 0);
        // The raw amount counts ten-thousandths: row 0 is 100.0000 and row 1 is 101.2345.
        // Quantities run 1, 2, 3 and start again.
        t.append({cat, day, 1 + i % 3, QVariant::fromValue(core::Currency::fromRaw(1000000 + i * 12345))});
    }
    return t;
}

// The two-level grouped list.
void declare(Report &r, const DataSource *src)
{
    r.page = PageSetup::a4();
    r.title = "Vendas por categoria";
    r.variables["titulo"] = QStringLiteral("Vendas de dezembro");
    // Fixes what [Date] and [Time] print, so the footer can be compared as plain text.
    r.clock = [] { return QDateTime(QDate(2026, 12, 16), QTime(14, 5, 33)); };
    FontSpec bold;
    bold.bold = true;
    r.titleBand().height = 30;
    r.titleBand().add<Label>("lbTitulo", {0, 0, 600, 20}).text = "[titulo]";
    r.pageHeader().height = 18;
    r.pageHeader().add<Label>("lbCab", {0, 0, 400, 16}).text = "Relatório de vendas";
    DataSection &d = r.addData("dados", src);
    // Groups nest in the order they are added: category outside, day inside.
    Group &cat = d.addGroup("categoria", "categoria");
    cat.header.height = 18;
    cat.header.add<Label>("lbCategoria", {0, 0, 300, 16}).text = "Categoria [categoria]";
    cat.footer.height = 18;
    // The part after the bar is the number format. In a footer SUM covers the rows of that group;
    // the same expression in the summary covers the whole list.
    cat.footer.add<Label>("lbTotCat", {300, 0, 300, 16}).text = "Total categoria [categoria]: [SUM(valor)|#,##0.00]";
    // Category C has a single row, so with this setting on both groups it prints neither a day
    // total nor a category total.
    cat.omitFooterForSingleRow = true;
    Group &dia = d.addGroup("dia", "dia");
    dia.header.height = 16;
    dia.header.add<Label>("lbDia", {20, 0, 200, 14}).text = "Dia [dia|dd/mm/yyyy]";
    dia.footer.height = 16;
    dia.footer.add<Label>("lbTotDia", {300, 0, 300, 14}).text = "Total do dia: [SUM(valor)|#,##0.00] ([COUNT] vendas)";
    dia.omitFooterForSingleRow = true;
    d.detail.height = 16;
    d.detail.add<Label>("lbQtd", {40, 0, 60, 14}).text = "[quantidade]";
    Label &v = d.detail.add<Label>("lbValor", {120, 0, 120, 14});
    v.text = "[valor]";
    // The text has no format of its own, so the mask supplies it: the first row prints as "R$
    // 100,00".
    v.mask = "R$ #,##0.00";
    v.textAlign = Qt::AlignRight;
    r.summary().height = 20;
    Label &g = r.summary().add<Label>("lbTotal", {0, 0, 600, 18});
    g.text = "Total geral: [SUM(valor)|#,##0.00]";
    g.font = bold;
    r.pageFooter().height = 34;
    r.pageFooter().add<Label>("lbPagina", {0, 0, 300, 16}).text = "Página [PAGE#] de [TOTALPAGES#]";
    r.pageFooter().add<Label>("lbEmitido", {300, 0, 300, 16}).text = "Emitido em [Date] , [Time|hh:mm]";
}

// Both ends are included. The amounts are added with their full precision and rounded once, when
// the total is turned into text; adding rounded amounts could differ by cents.
QString sumText(const MemTable &t, int first, int last)
{
    core::Currency s;
    for (int i = first; i <= last; ++i)
        s += t.value(i, "valor").value<core::Currency>();
    return s.toBr(2);
}

} // namespace

TEST(GroupedReport, PdfPagesTotalsAndFonts)
{
    QTemporaryDir dir;
    const MemTable t = salesTable();
    Report r;
    declare(r, &t);
    PreparedReport &p = r.prepare();
    ASSERT_EQ(p.pageCount(), 3);
    // Nothing has created the folder "sub", so the export has to make it.
    const QString pdf = dir.path() + "/sub/grupos.pdf";
    exportPdf(p, pdf, PdfInfo{"Vendas", "Gerente", "Vantora", "Vantora", "Vendas", "vendas"});

    reptest::keep(pdf);
    // Draws page 1 as an image; the tool itself adds the "-1" to the file name kept below.
    reptest::run("pdftoppm", {"-r", "60", "-png", "-f", "1", "-l", "1", pdf, dir.path() + "/grupos"});
    reptest::keep(dir.path() + "/grupos-1.png");
    const QString info = reptest::pdfInfo(pdf);
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+3"))) << info.toStdString();
    // A4 is about 595 by 842 points; 841 and decimals are accepted because of rounding.
    EXPECT_TRUE(info.contains(QRegularExpression("Page size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)? pts \\(A4\\)"))) << info.toStdString();
    const QString fonts = reptest::run("pdffonts", {pdf});
    EXPECT_TRUE(fonts.contains("LiberationSans")) << fonts.toStdString();
    // The "yes" is the column that tells whether the font is embedded in the PDF.
    EXPECT_TRUE(fonts.contains(QRegularExpression("LiberationSans\\S*\\s+(CID )?TrueType\\S*\\s+\\S+\\s+yes"))) << fonts.toStdString();

    const QString text = reptest::pdfText(pdf);
    EXPECT_TRUE(text.contains("Vendas de dezembro"));
    // Category A: days of 10 rows; B: days of 23 rows; C: a single row (no footers).
    for (int day = 0; day < 5; ++day)
        EXPECT_TRUE(text.contains("Total do dia: " + sumText(t, day * 10, day * 10 + 9) + " (10 vendas)")) << day;
    // Category B starts at row 50 with 23 rows a day, so its last day covers rows 96 to 118.
    for (int day = 0; day < 3; ++day)
        EXPECT_TRUE(text.contains("Total do dia: " + sumText(t, 50 + day * 23, 50 + day * 23 + 22) + " (23 vendas)")) << day;
    EXPECT_TRUE(text.contains("Total categoria A: " + sumText(t, 0, 49)));
    EXPECT_TRUE(text.contains("Total categoria B: " + sumText(t, 50, 118)));
    EXPECT_FALSE(text.contains("Total categoria C"));
    // Five days of A and three of B; the single row of C adds none.
    EXPECT_EQ(text.count("Total do dia"), 8);
    const QString grand = sumText(t, 0, 119);
    // The total is 20.814,33, large enough to show both separators, so a wrong number format
    // cannot pass unnoticed.
    EXPECT_TRUE(grand.contains('.') && grand.contains(','));
    EXPECT_TRUE(text.contains("Total geral: " + grand));
    EXPECT_TRUE(text.contains("R$ 100,00"));
    for (int i = 1; i <= 3; ++i)
        EXPECT_TRUE(text.contains(QString("Página %1 de 3").arg(i)));
    EXPECT_EQ(text.count("Emitido em 16/12/2026 , 14:05"), 3);
    EXPECT_EQ(text.count("Relatório de vendas"), 3); // the page header repeats

    // Into a buffer: the same text.
    QBuffer buf;
    // The same prepared pages are exported a second time, so an export must not use them up.
    exportPdf(p, &buf);
    const QString viaBuffer = dir.path() + "/buffer.pdf";
    QFile f(viaBuffer);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(buf.data());
    f.close();
    EXPECT_EQ(reptest::pdfText(viaBuffer), text);
}

TEST(GroupedReport, SameTextFromTheDatabase)
{
    core::Connection &c = testsupport::db();
    // Four decimals keep the amounts exact, and ordem keeps the original sequence, which a table
    // by itself does not promise.
    c.execRaw("create temp table t_vendas (ordem int, categoria varchar(20), dia date, quantidade int, valor numeric(15,4))");
    const MemTable t = salesTable();
    for (int i = 0; i < t.rowCount(); ++i)
        c.exec("insert into t_vendas values (:o, :c, :d, :q, :v)",
               core::Params{{"o", i}, {"c", t.value(i, "categoria")}, {"d", t.value(i, "dia")},
                            {"q", t.value(i, "quantidade")}, {"v", t.value(i, "valor")}});
    // The period takes in every row. The order by is essential: rows in another sequence would
    // break the groups in other places.
    const QString query = "select categoria, dia, quantidade, valor from t_vendas where dia between :ini and :fim order by ordem";
    const core::Params period{{"ini", QDate(2026, 12, 1)}, {"fim", QDate(2026, 12, 31)}};
    core::QueryDataSource src(c.exec(query, period));
    ASSERT_EQ(src.rowCount(), 120);
    // The amount has to arrive as a decimal type, as in the in-memory table, for totals and masks
    // to behave the same.
    EXPECT_EQ(src.fieldType(src.fieldIndex("valor")), FieldType::Decimal);

    QTemporaryDir dir;
    Report fromMem, fromDb;
    declare(fromMem, &t);
    declare(fromDb, &src);
    exportPdf(fromMem.prepare(), dir.path() + "/mem.pdf");
    exportPdf(fromDb.prepare(), dir.path() + "/db.pdf");
    EXPECT_EQ(reptest::pdfText(dir.path() + "/db.pdf"), reptest::pdfText(dir.path() + "/mem.pdf"));

    // A NULL amount prints empty and adds nothing.
    c.execRaw("update t_vendas set valor = null where ordem = 0");
    core::QueryDataSource withNull(c.exec(query, period));
    Report r;
    declare(r, &withNull);
    exportPdf(r.prepare(), dir.path() + "/null.pdf");
    const QString text = reptest::pdfText(dir.path() + "/null.pdf");
    EXPECT_TRUE(text.contains("Total categoria A: " + sumText(t, 1, 49)));
    // Row 0 belongs to category A on 1 December, so both sums now start at row 1. The count stays
    // at 10 because it counts rows, not amounts.
    EXPECT_TRUE(text.contains("Total do dia: " + sumText(t, 1, 9) + " (10 vendas)"));
}
