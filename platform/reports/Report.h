#pragma once
// The report layer: reports declared in code as bands of controls, laid out in two passes (heights and
// pages, then painting), prepared into pages that outputs (preview, printer, PDF, PNG) paint.
// The design unit is 1/96 inch whatever the device.
#include "platform/reports/DataSource.h"

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QImage>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <vector>

class QPainter;

namespace reports {

// ---- fonts and text measurement ----
struct FontSpec {
    QString family = QStringLiteral("Arial");
    double size = 8; // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
};
// The font for painting on a device of the given resolution (the painter works in design units).
QFont qfont(const FontSpec &f, double deviceDpi = 96);
// The installed family a report family maps to ("Arial" -> "Liberation Sans", ...).
QString mappedFamily(const QString &family);
double textWidth(const QString &text, const FontSpec &f);
double lineHeight(const FontSpec &f);
// The text with [PAGE#] and [TOTALPAGES#] replaced by the page's number and the page count.
QString pageText(QString t, int page, int total);
// Lines of the text wrapped to a width (explicit line breaks kept).
QStringList wrapText(const QString &text, const FontSpec &f, double width);
// The largest size not below minSize (and never below 1) at which the text fits the width.
double fitFontSize(const QString &text, FontSpec f, double width, double minSize);
// "|"-separated columns justified with blanks to the given character length.
QString justifyColumns(const QString &text, int length);
// The columns spread so the text reaches the width (one character short of passing it).
QString spreadColumns(const QString &text, double width, const FontSpec &f);

// ---- values in texts ----
struct RenderContext;
// Replaces [name] and [name|mask] references: fields of the current row, variables, SUM(field),
// COUNT, RSUM(field), Date, Time. [PAGE#] and [TOTALPAGES#] stay for painting.
QString expandText(const QString &text, const RenderContext &ctx);

enum class Align { None, Top, Bottom, Left, Right, Client };

class PageBuilder;

// ---- controls ----
class Control {
public:
    explicit Control(QString name = {}) : name(std::move(name)) {}
    virtual ~Control() = default;

    QString name;
    QRectF rect;               // within the band (or panel)
    bool visible = true;
    bool collapseWhenHidden = false; // a hidden control gives back its height
    Align align = Align::None;
    FontSpec font;
    QColor color = Qt::black;
    QColor background = Qt::transparent;
    bool border = false;
    Qt::Alignment textAlign = Qt::AlignLeft | Qt::AlignTop;
    std::function<void(Control &)> beforePrint;

    // Height this control needs at its width (memos grow).
    virtual double neededHeight(const RenderContext &ctx) const { (void)ctx; return rect.height(); }
    // Emits the paint operations of the control placed at r (absolute, in design units).
    virtual void render(PageBuilder &out, const QRectF &r, const RenderContext &ctx) const;
    // Background and border of the control.
    void renderFrame(PageBuilder &out, const QRectF &r) const;
};

class Label : public Control {
public:
    using Control::Control;
    QString text;
    QString mask;          // applied when the text is a single reference without its own mask
    bool wordWrap = false;
    bool autoSize = false; // grows with its (wrapped) text
    double neededHeight(const RenderContext &ctx) const override;
    void render(PageBuilder &out, const QRectF &r, const RenderContext &ctx) const override;
    QString resolved(const RenderContext &ctx) const;
};

// A label that wraps at its width and grows its band.
class Memo : public Label {
public:
    explicit Memo(QString name = {}) : Label(std::move(name)) { wordWrap = true; autoSize = true; }
    QStringList lines;
};

class Image : public Control {
public:
    using Control::Control;
    QImage image;
    bool stretch = false;  // fill the box, ignoring proportions
    bool scale = true;     // fit the box keeping proportions
    bool center = false;
    bool autoSize = false; // the box takes the picture's size
    void load(const QString &file) { image = QImage(file); }
    void render(PageBuilder &out, const QRectF &r, const RenderContext &ctx) const override;
};

class QRCode : public Control {
public:
    using Control::Control;
    QString text;          // may hold references
    enum Level { L, M, Q, H } level = M;
    void render(PageBuilder &out, const QRectF &r, const RenderContext &ctx) const override;
};

// The QR code's modules (true = dark), `largura` modules a side (0 when the text cannot be encoded).
QVector<bool> matrizQRCode(const QByteArray &data, QRCode::Level level, int &largura);
// The QR code as a picture with one module of quiet zone.
QImage imagemQRCode(const QString &texto, int pixelsPorModulo = 4, QRCode::Level level = QRCode::M);

class Barcode128 : public Control {
public:
    using Control::Control;
    QString text;          // may hold references
    void render(PageBuilder &out, const QRectF &r, const RenderContext &ctx) const override;
};

class Rule : public Control {
public:
    using Control::Control;
    bool vertical = false;
    bool dotted = false;
    double penWidth = 1;
    void render(PageBuilder &out, const QRectF &r, const RenderContext &ctx) const override;
};

// A container of controls; with an alignment it takes its band's top, bottom, sides or all of it.
class Panel : public Control {
public:
    using Control::Control;
    std::vector<std::unique_ptr<Control>> controls;
    template <typename T> T &add(const QString &name, QRectF r = {})
    {
        auto c = std::make_unique<T>(name);
        c->rect = r;
        T &ref = *c;
        controls.push_back(std::move(c));
        return ref;
    }
    double neededHeight(const RenderContext &ctx) const override;
    void render(PageBuilder &out, const QRectF &r, const RenderContext &ctx) const override;
};

// ---- bands ----
enum class BandType { Title, PageHeader, ColumnHeader, GroupHeader, Detail, GroupFooter, Summary, PageFooter, Static };

class Band : public Panel {
public:
    explicit Band(BandType t = BandType::Static, QString name = {}) : Panel(std::move(name)), type(t) {}
    BandType type;
    double height = 0;
    bool growToContent = true; // controls taller than the band make it taller
    std::function<void(Band &)> beforeBandPrint;
    // Finds a control by name, in panels too.
    Control *find(const QString &name);
};

struct Group {
    QString name;
    QString keyField;
    Band header{BandType::GroupHeader};
    Band footer{BandType::GroupFooter};
    bool omitFooterForSingleRow = false;
};

// A detail fed by a record count and a record callback, with its own header, detail and footer.
struct SubDetail {
    QString name;
    std::function<int()> recordCount;
    std::function<void(int)> onRecord; // called before the record's detail band is laid out
    Band header{BandType::Static};
    Band detail{BandType::Detail};
    Band footer{BandType::Static};
};

// Data bands over a record source: groups nested in order, a detail band per row, sub-details per row.
struct DataSection {
    QString name;
    const DataSource *source = nullptr;
    std::vector<std::unique_ptr<Group>> groups;
    Band detail{BandType::Detail};
    std::vector<std::unique_ptr<SubDetail>> subDetails;
    std::function<void(int row)> onRecord;
    Group &addGroup(const QString &name, const QString &keyField)
    {
        groups.push_back(std::make_unique<Group>());
        groups.back()->name = name;
        groups.back()->keyField = keyField;
        return *groups.back();
    }
    SubDetail &addSubDetail(const QString &name)
    {
        subDetails.push_back(std::make_unique<SubDetail>());
        subDetails.back()->name = name;
        return *subDetails.back();
    }
};

struct PageSetup {
    // Page size in millimetres; with continuous on, the height grows with the content.
    QSizeF sizeMM{210, 297};
    bool landscape = false;
    bool continuous = false;
    QMarginsF marginsMM{10, 10, 10, 10};
    double scale = 1.0;
    static PageSetup a4(bool landscape = false);
    // A roll or page width given in design pixels (302 px is 80 mm).
    static PageSetup roll(double widthPx, bool continuous = true, double heightMM = 297);
    QSizeF pageSizeMM() const { return landscape ? sizeMM.transposed() : sizeMM; }
};

double mmToPx(double mm);
double pxToMm(double px);

struct RenderContext {
    const DataSource *source = nullptr;
    int row = -1;
    int scopeFirst = 0, scopeLast = -1; // rows summed by SUM/COUNT in this band
    const QVariantMap *variables = nullptr;
    QDateTime now;
};

// What an operation draws, for outputs that place it instead of painting it (HTML). Operations of
// kind Other, and bar and QR codes, are given as pictures of their painting.
struct PaintContent {
    enum class Kind { Other, Frame, Text, Image, Line, Code };
    Kind kind = Kind::Other;
    QStringList lines;              // Text: one entry per line ([PAGE#] and [TOTALPAGES#] unresolved)
    FontSpec font;                  // Text
    QColor color = Qt::black;       // Text and Line
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop; // Text
    QColor background = Qt::transparent; // Frame
    bool border = false;            // Frame
    QImage image;                   // Image
    QRectF target;                  // Image: where the picture goes (content coordinates)
    bool vertical = false;          // Line
    bool dotted = false;            // Line
    double penWidth = 1;            // Line
};

// One painted operation on a page, in content coordinates (inside the margins).
struct PaintOp {
    QRectF rect;
    std::function<void(QPainter &, const QRectF &, int page, int total, double dpi)> paint;
    std::shared_ptr<const PaintContent> content; // never null once built
};

struct PreparedPage {
    QSizeF sizeMM;
    std::vector<PaintOp> ops;
    QVector<QString> controlNames; // names of the controls placed, in order (for checks)
};

class PreparedReport {
public:
    std::vector<PreparedPage> pages;
    QMarginsF marginsMM;
    double scale = 1.0;
    QString title;
    int pageCount() const { return int(pages.size()); }
    void clear() { pages.clear(); }
    // Paints one page on a painter set up for a device of `dpi` dots per inch (origin at the paper's corner).
    void paintPage(QPainter &p, int index, double dpi) const;
    // Bounding rectangles of the ops of a page placed for a control name (content coordinates).
    QList<QRectF> rectsOf(int page, const QString &controlName) const;
};

// A line of text as a page paints it: the box its glyphs take (content coordinates, [PAGE#] resolved) and
// whether it is wider than its control, so that the painting cuts it.
struct PlacedText {
    QString control;
    QString text;
    QRectF box;
    bool cut = false;
};
QVector<PlacedText> placedTexts(const PreparedReport &r, int page);

class PageBuilder {
public:
    void add(const QString &controlName, const QRectF &r,
             std::function<void(QPainter &, const QRectF &, int, int, double)> fn, PaintContent content = {});
    PreparedPage *page = nullptr;
};

class Report {
public:
    Report();
    ~Report();
    PageSetup page;
    QString title;
    QVariantMap variables;
    std::function<QDateTime()> clock; // [Date] and [Time]; the terminal clock when empty

    Band &titleBand() { return m_title; }
    Band &pageHeader() { return m_pageHeader; }
    Band &columnHeader() { return m_columnHeader; }
    Band &summary() { return m_summary; }
    Band &pageFooter() { return m_pageFooter; }
    // Body elements in print order.
    Band &addBand(const QString &name, double height);
    DataSection &addData(const QString &name, const DataSource *source);
    SubDetail &addSubDetail(const QString &name);
    // Finds a control anywhere in the report.
    Control *find(const QString &name);
    Band *findBand(const QString &name);

    // Lays the report out; with append the pages follow those already prepared.
    PreparedReport &prepare(bool append = false);
    PreparedReport &prepared() { return m_prepared; }

private:
    struct Element;
    Band m_title{BandType::Title, QStringLiteral("Title")};
    Band m_pageHeader{BandType::PageHeader, QStringLiteral("PageHeader")};
    Band m_columnHeader{BandType::ColumnHeader, QStringLiteral("ColumnHeader")};
    Band m_summary{BandType::Summary, QStringLiteral("Summary")};
    Band m_pageFooter{BandType::PageFooter, QStringLiteral("PageFooter")};
    std::vector<std::unique_ptr<Element>> m_body;
    PreparedReport m_prepared;
    friend class Layout;
};

} // namespace reports
