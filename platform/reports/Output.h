#pragma once
// Outputs of prepared reports: PDF (file or device), HTML, PNG pages, printers, spreadsheets and the preview.
#include "platform/reports/Report.h"

#include <QIODevice>
#include <QImage>

#include <functional>
#include <stdexcept>

class QDialog;

namespace reports {

class ReportError : public std::runtime_error {
public:
    explicit ReportError(const QString &m) : std::runtime_error(m.toStdString()), message(m) {}
    QString message;
};

using Progress = std::function<void(int current, int total)>;

struct PdfInfo {
    QString title;
    QString author;
    QString creator = QStringLiteral("Vantora");
    QString producer = QStringLiteral("Vantora");
    QString subject;
    QString keywords;
};

// PDF into a file (missing folders created, an existing file replaced) or a device. Throws ReportError.
void exportPdf(const PreparedReport &r, const QString &file, const PdfInfo &info = {}, const Progress &progress = {});
void exportPdf(const PreparedReport &r, QIODevice *device, const PdfInfo &info = {}, const Progress &progress = {});
// The pages as one HTML document (UTF-8, well-formed XHTML, no script): each page a block of its size in
// which the texts, lines and boxes stand where the painter puts them; pictures and bar or QR codes are
// embedded as PNG data URIs. Throws ReportError for a report without pages.
QByteArray htmlDocument(const PreparedReport &r, const QString &title = {}, const Progress &progress = {});
// The same into a file (missing folders created, an existing file replaced). Throws ReportError.
void exportHtml(const PreparedReport &r, const QString &file, const QString &title = {}, const Progress &progress = {});
// A page painted at the given resolution on a white background.
QImage renderPage(const PreparedReport &r, int page, double dpi);

struct PrintJob {
    QString printerName; // a CUPS queue; empty for the default printer
    int copies = 1;
    bool duplex = false;
    bool showDialog = false;
    QString title;
    // Shown when no printer is named and the system has no default one: which setting names the printer.
    QString semImpressora;
};

// Where prints go; the program uses CUPS through Qt, tests install a recording target.
class PrintTarget {
public:
    virtual ~PrintTarget() = default;
    virtual void print(const PreparedReport &r, const PrintJob &job) = 0;
};
PrintTarget &printTarget();
void setPrintTarget(PrintTarget *target);

class CupsPrintTarget : public PrintTarget {
public:
    void print(const PreparedReport &r, const PrintJob &job) override;
};

// A spreadsheet of a record source: a header row with the captions, then one row per record;
// numbers as numbers, dates as dates. Fields default to all of them.
void exportXlsx(const DataSource &source, const QString &file, const QStringList &fields = {},
                const QStringList &captions = {});

// The modal preview: page navigation, whole-page and page-width zoom, print, PDF and spreadsheet export.
// Shown through the program's dialog service.
struct PreviewOptions {
    QString title;
    PrintJob job;
    const DataSource *sheet = nullptr; // offered as a spreadsheet when set
    QStringList sheetCaptions;         // the spreadsheet's header row (the field names where missing)
    enum Zoom { WholePage, PageWidth, Percent100 } zoom = PageWidth;
};
int showPreview(const PreparedReport &r, const PreviewOptions &options = {});
// The preview dialog itself (for tests and for callers that embed it).
QDialog *createPreview(const PreparedReport &r, const PreviewOptions &options, QWidget *parent = nullptr);

} // namespace reports
