/*
 * Turns prepared reports into PDF, HTML, page images, print jobs and an on-screen preview, and
 * record sources into spreadsheets. PDF, images and printing set up a paint device and let
 * PreparedReport::paintPage draw the pages, so the device's resolution and the dpi passed along
 * have to agree. File exports of PDF and HTML share one helper that replaces the target only after
 * a complete write. Failures detected here are thrown as ReportError, and the preview runs its
 * print and export buttons through Interacao so that they are reported there.
 */
#include "platform/reports/Output.h"

#include "platform/Currency.h"
#include "platform/reports/Interacao.h"
#include "platform/reports/Format.h"

#include <QBoxLayout>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QToolBar>
#include <QToolButton>

#include <xlsxwriter.h>

namespace reports {

namespace {
// Used both as the writer's resolution and as the dpi given to paintPage; if the two differed,
// pages would come out at the wrong scale.
constexpr int PdfDpi = 600;

// Author, subject, keywords and producer reach the PDF only through this packet; writePdf sets
// just title and creator on the writer itself.
QByteArray xmp(const PdfInfo &info)
{
    // Report titles may hold characters such as < or &, which would break the XML if they were
    // inserted unescaped.
    auto esc = [](QString s) { return s.toHtmlEscaped().toUtf8(); };
    QByteArray x = "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>"
                   "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
                   "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/' "
                   "xmlns:pdf='http://ns.adobe.com/pdf/1.3/' xmlns:xmp='http://ns.adobe.com/xap/1.0/'>";
    x += "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>" + esc(info.title) + "</rdf:li></rdf:Alt></dc:title>";
    x += "<dc:creator><rdf:Seq><rdf:li>" + esc(info.author) + "</rdf:li></rdf:Seq></dc:creator>";
    x += "<dc:description><rdf:Alt><rdf:li xml:lang='x-default'>" + esc(info.subject) + "</rdf:li></rdf:Alt></dc:description>";
    x += "<pdf:Keywords>" + esc(info.keywords) + "</pdf:Keywords>";
    x += "<pdf:Producer>" + esc(info.producer) + "</pdf:Producer>";
    x += "<xmp:CreatorTool>" + esc(info.creator) + "</xmp:CreatorTool>";
    x += "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end='w'?>";
    return x;
}

// Resolution, margins and the first page's size are set before the painter begins. A report
// without pages is refused, since the page size comes from page 0.
void writePdf(const PreparedReport &r, QPdfWriter &w, const PdfInfo &info, const Progress &progress)
{
    if (r.pageCount() == 0)
        throw ReportError(QStringLiteral("O relatório não tem páginas."));
    w.setResolution(PdfDpi);
    w.setTitle(info.title.isEmpty() ? r.title : info.title);
    w.setCreator(info.creator);
    PdfInfo meta = info;
    // The packet gets the same title fallback as the writer, so both places in the PDF name the
    // document alike.
    if (meta.title.isEmpty())
        meta.title = r.title;
    w.setDocumentXmpMetadata(xmp(meta));
    // The report's own margins are applied by paintPage; margins on the writer as well would shift
    // the content twice.
    w.setPageMargins(QMarginsF(0, 0, 0, 0));
    // ExactMatch keeps custom sizes, such as a roll cut to its content, from snapping to a nearby
    // standard paper size.
    w.setPageSize(QPageSize(r.pages[0].sizeMM, QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
    QPainter p;
    if (!p.begin(&w))
        throw ReportError(QStringLiteral("Não foi possível gerar o PDF."));
    for (int i = 0; i < r.pageCount(); ++i) {
        if (i > 0) {
            // The size has to be set before newPage, because it takes effect on the page that
            // newPage starts. Pages may differ in size.
            w.setPageSize(QPageSize(r.pages[size_t(i)].sizeMM, QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
            w.newPage();
        }
        r.paintPage(p, i, PdfDpi);
        if (progress)
            progress(i + 1, r.pageCount());
    }
    p.end();
}

PrintTarget *g_target = nullptr;

// Writes a file whole or not at all (missing folders created, an existing file replaced); `escreve` answers
// whether all went out. Throws ReportError.
void gravaArquivo(const QString &file, const std::function<bool(QIODevice &)> &escreve)
{
    const QFileInfo fi(file);
    if (!QDir().mkpath(fi.absolutePath()))
        throw ReportError(QStringLiteral("Não foi possível criar a pasta %1").arg(fi.absolutePath()));
    QSaveFile out(file);
    // The order matters: commit puts the new content in place of the old file only after opening
    // and writing succeeded. On failure, or when the callback throws, QSaveFile discards its
    // temporary data and an existing file stays as it was.
    if (!out.open(QIODevice::WriteOnly) || !escreve(out) || !out.commit())
        throw ReportError(QStringLiteral("Não foi possível gravar %1: %2").arg(file, out.errorString()));
}
} // namespace

void exportPdf(const PreparedReport &r, const QString &file, const PdfInfo &info, const Progress &progress)
{
    gravaArquivo(file, [&](QIODevice &out) {
        // The writer is destroyed when the callback returns, so the PDF is complete before commit.
        // Returning true is enough, because writePdf throws on its own errors and QSaveFile
        // remembers failed writes and then refuses the commit.
        QPdfWriter w(&out);
        writePdf(r, w, info, progress);
        return true;
    });
}

void exportHtml(const PreparedReport &r, const QString &file, const QString &title, const Progress &progress)
{
    // The document is built before the target is opened, so a report that cannot be rendered
    // leaves the disk untouched.
    const QByteArray html = htmlDocument(r, title, progress);
    gravaArquivo(file, [&](QIODevice &out) { return out.write(html) == html.size(); });
}

void exportPdf(const PreparedReport &r, QIODevice *device, const PdfInfo &info, const Progress &progress)
{
    if (!device)
        throw ReportError(QStringLiteral("Destino do PDF não informado."));
    // An already open device is written from its current position. The device is not closed here;
    // that stays with the caller.
    if (!device->isOpen() && !device->open(QIODevice::WriteOnly))
        throw ReportError(QStringLiteral("Não foi possível abrir o destino do PDF."));
    QPdfWriter w(device);
    writePdf(r, w, info, progress);
}

QImage renderPage(const PreparedReport &r, int page, double dpi)
{
    // A page outside the report gives a null image instead of an error.
    if (page < 0 || page >= r.pageCount())
        return {};
    const QSizeF mm = r.pages[size_t(page)].sizeMM;
    // Millimetres become pixels by way of inches: A4 at 96 dpi is 210 / 25.4 * 96 = 793.7, so 794
    // pixels wide, and 1123 high.
    QImage img(qRound(mm.width() / 25.4 * dpi), qRound(mm.height() / 25.4 * dpi), QImage::Format_RGB32);
    // Label text is sized for the dpi passed to paintPage, and Qt converts points with the image's
    // own resolution. Both must match or the text is drawn too large or too small.
    img.setDotsPerMeterX(qRound(dpi / 0.0254));
    img.setDotsPerMeterY(qRound(dpi / 0.0254));
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    r.paintPage(p, page, dpi);
    p.end();
    return img;
}

PrintTarget &printTarget()
{
    // Created on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static CupsPrintTarget cups;
    return g_target ? *g_target : cups;
}

void setPrintTarget(PrintTarget *target)
{
    // The target is not owned and must outlive its use; nullptr brings the CUPS one back.
    g_target = target;
}

void CupsPrintTarget::print(const PreparedReport &r, const PrintJob &job)
{
    // Unlike a PDF export, printing an empty report does nothing and raises no error.
    if (r.pageCount() == 0)
        return;
    const QString semImpressora = job.semImpressora.isEmpty()
                                      ? QStringLiteral("Nenhuma impressora foi indicada e o sistema não tem impressora padrão.")
                                      : job.semImpressora;
    // Checked before a QPrinter is created, so the user reads which setting is missing rather than
    // a general printing failure.
    if (job.printerName.isEmpty() && QPrinterInfo::defaultPrinterName().isEmpty())
        throw ReportError(semImpressora);
    QPrinter printer(QPrinter::HighResolution);
    if (!job.printerName.isEmpty()) {
        // The name has to match an installed queue exactly, including case.
        if (!QPrinterInfo::availablePrinterNames().contains(job.printerName))
            throw ReportError(QStringLiteral("Impressora \"%1\" não encontrada.").arg(job.printerName));
        printer.setPrinterName(job.printerName);
    }
    printer.setDocName(job.title.isEmpty() ? r.title : job.title);
    // A count of zero or less prints one copy.
    printer.setCopyCount(qMax(1, job.copies));
    printer.setDuplex(job.duplex ? QPrinter::DuplexAuto : QPrinter::DuplexNone);
    // The painter's origin moves to the paper's corner, because paintPage adds the report margins
    // itself.
    printer.setFullPage(true);
    printer.setPageSize(QPageSize(r.pages[0].sizeMM, QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
    if (job.showDialog) {
        QPrintDialog dlg(&printer);
        // The dialog edits this same printer object, so the choices made there apply to the job
        // below. Cancelling ends quietly, without an exception.
        if (interacao().exec(&dlg) != QDialog::Accepted)
            return;
    }
    QPainter p;
    if (!p.begin(&printer))
        throw ReportError(job.printerName.isEmpty() ? semImpressora
                                                    : QStringLiteral("Não foi possível imprimir em \"%1\".").arg(printer.printerName()));
    for (int i = 0; i < r.pageCount(); ++i) {
        if (i > 0) {
            printer.setPageSize(QPageSize(r.pages[size_t(i)].sizeMM, QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
            printer.newPage();
        }
        // The resolution is asked of the printer, since it depends on the device and the user may
        // have picked another one in the dialog.
        r.paintPage(p, i, printer.resolution());
    }
    p.end();
}

// Cells are typed by the value found in each record, not by column, so one column can mix numbers,
// dates and text. The file is written by workbook_close at the end.
void exportXlsx(const DataSource &source, const QString &file, const QStringList &fieldsIn, const QStringList &captions)
{
    QStringList fields = fieldsIn;
    if (fields.isEmpty())
        for (int i = 0; i < source.fieldCount(); ++i)
            fields << source.fieldName(i);
    QDir().mkpath(QFileInfo(file).absolutePath());
    // libxlsxwriter takes a byte path, so the name goes through the file system's encoding.
    const QByteArray path = QFile::encodeName(file);
    lxw_workbook *wb = workbook_new(path.constData());
    if (!wb)
        throw ReportError(QStringLiteral("Não foi possível gravar %1").arg(file));
    lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
    // The workbook owns its sheets and formats; workbook_close frees them all.
    lxw_format *bold = workbook_add_format(wb);
    format_set_bold(bold);
    lxw_format *money = workbook_add_format(wb);
    format_set_num_format(money, "#,##0.00");
    lxw_format *date = workbook_add_format(wb);
    format_set_num_format(date, "dd/mm/yyyy");
    lxw_format *dateTime = workbook_add_format(wb);
    format_set_num_format(dateTime, "dd/mm/yyyy hh:mm:ss");
    for (int c = 0; c < fields.size(); ++c) {
        // A missing or empty caption falls back to the field name: with two captions for three
        // fields, the third column is headed by its field.
        const QByteArray head = (c < captions.size() && !captions[c].isEmpty() ? captions[c] : fields[c]).toUtf8();
        worksheet_write_string(ws, 0, lxw_col_t(c), head.constData(), bold);
    }
    for (int r = 0; r < source.rowCount(); ++r) {
        for (int c = 0; c < fields.size(); ++c) {
            const QVariant v = source.value(r, fields[c]);
            // Row 0 holds the headers, so record 0 lands in row 1.
            const lxw_row_t row = lxw_row_t(r + 1);
            const lxw_col_t col = lxw_col_t(c);
            // A null leaves its cell blank, which spreadsheet formulas can tell apart from zero.
            if (!v.isValid() || v.isNull())
                continue;
            const int t = v.userType();
            if (t == QMetaType::QDate || t == QMetaType::QDateTime) {
                // A plain date is given midnight so that both types fill the same structure; the
                // format chosen below hides the time for dates.
                const QDateTime dt = t == QMetaType::QDate ? QDateTime(v.toDate(), QTime(0, 0)) : v.toDateTime();
                lxw_datetime d{dt.date().year(), dt.date().month(), dt.date().day(), dt.time().hour(), dt.time().minute(),
                               double(dt.time().second())};
                worksheet_write_datetime(ws, row, col, &d, t == QMetaType::QDate ? date : dateTime);
            } else if (t == qMetaTypeId<platform::Currency>()) {
                worksheet_write_number(ws, row, col, v.value<platform::Currency>().toDouble(), money);
            } else if (t != QMetaType::QString && t != QMetaType::Bool && isNumeric(v)) {
                worksheet_write_number(ws, row, col, formatValue(v, QStringLiteral("0.########")).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(), nullptr);
            } else {
                const QByteArray s = formatValue(v).toUtf8();
                worksheet_write_string(ws, row, col, s.constData(), nullptr);
            }
        }
    }
    // The file reaches the disk here, so problems such as an unwritable folder show up only now.
    // The workbook is released by this call and must not be used afterwards.
    if (workbook_close(wb) != LXW_NO_ERROR)
        throw ReportError(QStringLiteral("Não foi possível gravar %1").arg(file));
}

// ---------------------------------------------------------------- preview

namespace {
// Shows one page at a time as an image. The buttons change the page number or the zoom and then
// call render, which rebuilds the picture from the report.
class PreviewDialog : public QDialog {
public:
    PreviewDialog(const PreparedReport &r, const PreviewOptions &o, QWidget *parent) : QDialog(parent), m_r(r), m_o(o)
    {
        setObjectName(QStringLiteral("frmPreview"));
        setWindowTitle(o.title.isEmpty() ? (r.title.isEmpty() ? QStringLiteral("Visualização") : r.title) : o.title);
        auto *lay = new QVBoxLayout(this);
        auto *bar = new QToolBar(this);
        auto button = [&](const char *name, const QString &text, auto fn) {
            auto *b = new QToolButton(bar);
            b->setObjectName(QLatin1String(name));
            b->setText(text);
            connect(b, &QToolButton::clicked, this, fn);
            bar->addWidget(b);
            return b;
        };
        button("btPrimeira", QStringLiteral("Primeira"), [this] { go(0); });
        button("btAnterior", QStringLiteral("Anterior"), [this] { go(m_page - 1); });
        button("btProxima", QStringLiteral("Próxima"), [this] { go(m_page + 1); });
        button("btUltima", QStringLiteral("Última"), [this] { go(m_r.pageCount() - 1); });
        button("btPaginaInteira", QStringLiteral("Página inteira"), [this] { m_o.zoom = PreviewOptions::WholePage; render(); });
        button("btLarguraPagina", QStringLiteral("Largura da página"), [this] { m_o.zoom = PreviewOptions::PageWidth; render(); });
        // Printing can throw, and an exception must not leave a slot into Qt's event loop, so the
        // action runs inside executa.
        button("btImprimir", QStringLiteral("Imprimir"), [this] { interacao().executa([this] { printTarget().print(m_r, m_o.job); }); });
        button("btPDF", QStringLiteral("PDF"), [this] { exportTo(QStringLiteral(".pdf")); });
        // This button is the only way into the spreadsheet branch of exportTo, which relies on the
        // sheet pointer being set.
        if (o.sheet)
            button("btPlanilha", QStringLiteral("Planilha"), [this] { exportTo(QStringLiteral(".xlsx")); });
        button("btFechar", QStringLiteral("Fechar"), [this] { accept(); });
        m_status = new QLabel(bar);
        m_status->setObjectName(QStringLiteral("lblPagina"));
        bar->addWidget(m_status);
        lay->addWidget(bar);
        m_scroll = new QScrollArea(this);
        m_scroll->setAlignment(Qt::AlignHCenter);
        m_view = new QLabel;
        m_view->setObjectName(QStringLiteral("imgPagina"));
        m_scroll->setWidget(m_view);
        lay->addWidget(m_scroll);
        resize(900, 700);
        // Comes last, because it uses the status label, the scroll area and the page label created
        // above.
        render();
    }

    int page() const { return m_page; }

private:
    void go(int p)
    {
        // The buttons stay enabled at both ends: Anterior on the first page asks for -1 and
        // Próxima on the last for the page count, and both are ignored here.
        if (p < 0 || p >= m_r.pageCount())
            return;
        m_page = p;
        render();
    }
    void render()
    {
        m_status->setText(QStringLiteral("Página %1 de %2").arg(m_r.pageCount() ? m_page + 1 : 0).arg(m_r.pageCount()));
        if (m_r.pageCount() == 0)
            return;
        const QSizeF mm = m_r.pages[size_t(m_page)].sizeMM;
        // Four pixels are held back on each axis so that a fitted page stays smaller than the
        // viewport. With 800 pixels of width, A4 is fitted as 796 / (210 / 25.4), about 96.3 dpi.
        const QSize avail = m_scroll->viewport()->size() - QSize(4, 4);
        // This value stands for Percent100, as neither branch below replaces it.
        double dpi = 96;
        if (m_o.zoom == PreviewOptions::PageWidth)
            dpi = avail.width() / (mm.width() / 25.4);
        else if (m_o.zoom == PreviewOptions::WholePage)
            dpi = qMin(avail.width() / (mm.width() / 25.4), avail.height() / (mm.height() / 25.4));
        // Keeps the image usable when the viewport is tiny and bounds its memory when it is huge.
        dpi = qBound(20.0, dpi, 300.0);
        const QImage img = renderPage(m_r, m_page, dpi);
        m_view->setPixmap(QPixmap::fromImage(img));
        // The scroll area does not resize its widget by default, so the label must take the
        // image's size for scrolling to fit.
        m_view->resize(img.size());
    }
    void exportTo(const QString &ext)
    {
        // The callback captures by reference, including the extension, so executa must run it
        // before returning.
        interacao().executa([&] {
            const auto name = interacao().pedeTexto(QStringLiteral("Exportar"), QStringLiteral("Arquivo:"),
                                                    QDir::homePath() + QLatin1Char('/') + (m_r.title.isEmpty() ? QStringLiteral("relatorio") : m_r.title) + ext);
            if (!name || name->trimmed().isEmpty())
                return;
            if (ext == QLatin1String(".pdf")) {
                PdfInfo info;
                info.title = m_r.title;
                // The typed name is used as it stands apart from the trimming; no extension is
                // added to it.
                exportPdf(m_r, name->trimmed(), info);
            } else {
                exportXlsx(*m_o.sheet, name->trimmed(), {}, m_o.sheetCaptions);
            }
        });
    }

    // Held by reference: the report must outlive the dialog and must not be prepared again while
    // the dialog is open.
    const PreparedReport &m_r;
    PreviewOptions m_o;
    int m_page = 0;
    QLabel *m_status = nullptr;
    QLabel *m_view = nullptr;
    QScrollArea *m_scroll = nullptr;
};
} // namespace

QDialog *createPreview(const PreparedReport &r, const PreviewOptions &options, QWidget *parent)
{
    // The parent owns the dialog when there is one; otherwise the caller must delete it.
    return new PreviewDialog(r, options, parent);
}

int showPreview(const PreparedReport &r, const PreviewOptions &options)
{
    // Without a parent nobody else would delete the dialog, so it is held here until exec returns.
    std::unique_ptr<QDialog> dlg(createPreview(r, options, nullptr));
    return interacao().exec(dlg.get());
}

} // namespace reports
