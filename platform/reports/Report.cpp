/*
 * Lays out banded reports into pages and replays those pages on any painter. Report holds the
 * bands, prepare runs a Layout over them, and each control's render adds paint operations that
 * carry copies of what they need. Layout works in design units of 1/96 inch with text measured at
 * 96 dpi, so line and page breaks do not depend on the output device. Values in brackets are
 * filled in during layout, but page number and page total only at painting, once the number of
 * pages is known. For a band the order is hooks, measuring, a possible page break, then placing.
 */
#include "platform/reports/Report.h"

#include "platform/Currency.h"
#include "platform/reports/Format.h"

#include <QDir>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QMutex>
#include <QPainter>
#include <QRegularExpression>

#include <qrencode.h>
#include <zint.h>

#include <cmath>

namespace reports {

// ---------------------------------------------------------------- units

double mmToPx(double mm) { return mm * 96.0 / 25.4; }
// One design unit is 1/96 inch, so 96 units make 25.4 mm.
double pxToMm(double px) { return px * 25.4 / 96.0; }

// Sets just the orientation; paper size and margins remain PageSetup's defaults.
PageSetup PageSetup::a4(bool landscape)
{
    PageSetup p;
    p.landscape = landscape;
    return p;
}

PageSetup PageSetup::roll(double widthPx, bool continuous, double heightMM)
{
    PageSetup p;
    // The width is rounded to whole millimetres: 302 units are 79.9 mm and become 80. For a
    // continuous roll the height given here is replaced by that of the content when the page is
    // finished.
    p.sizeMM = QSizeF(std::round(pxToMm(widthPx)), heightMM);
    p.continuous = continuous;
    p.marginsMM = QMarginsF(0, 0, 0, 0);
    return p;
}

// ---------------------------------------------------------------- fonts

namespace {
// Registers the Liberation fonts that mappedFamily names, so that they are available to this
// process.
void loadFontsOnce()
{
    static bool done = false;
    // Fonts cannot be registered before the application object exists. The flag stays false in
    // that case, so a later call still loads them.
    if (done || !QGuiApplication::instance())
        return;
    done = true;
    const QDir dir(QStringLiteral("/usr/share/fonts/truetype/liberation"));
    for (const QString &f : dir.entryList({QStringLiteral("*.ttf")}, QDir::Files))
        QFontDatabase::addApplicationFont(dir.filePath(f));
}

// A tiny image that is never painted on. It only lends its 96 dpi resolution to the font metrics,
// which would otherwise follow the screen's.
const QImage &measureDevice()
{
    static QImage img = [] {
        QImage i(4, 4, QImage::Format_RGB32);
        i.setDotsPerMeterX(qRound(96 / 0.0254));
        i.setDotsPerMeterY(qRound(96 / 0.0254));
        return i;
    }();
    return img;
}

QFontMetricsF metrics(const FontSpec &f)
{
    // Asking qfont for 96 dpi leaves the point size unchanged, so the results come out in design
    // units.
    return QFontMetricsF(qfont(f, 96), const_cast<QImage *>(&measureDevice()));
}
} // namespace

// The Liberation families share character widths with Arial, Courier New and Times New Roman, so
// layouts made for those keep their line breaks. An empty name gives the sans family, and an
// unlisted one is returned as it came.
QString mappedFamily(const QString &family)
{
    const QString f = family.trimmed().toLower();
    if (f == QLatin1String("arial") || f == QLatin1String("helvetica") || f == QLatin1String("tahoma")
        || f == QLatin1String("verdana") || f == QLatin1String("ms sans serif") || f.isEmpty())
        return QStringLiteral("Liberation Sans");
    if (f == QLatin1String("courier new") || f == QLatin1String("lucida console") || f == QLatin1String("courier"))
        return QStringLiteral("Liberation Mono");
    if (f == QLatin1String("times new roman") || f == QLatin1String("times"))
        return QStringLiteral("Liberation Serif");
    return family;
}

// Size 10 at 600 dpi becomes 10 * 96 / 600 = 1.6 points. Qt turns that into 13.3 device pixels,
// the same figure as 10 points at 96 dpi, and the painter's scale of 6.25 brings it to full size.
QFont qfont(const FontSpec &f, double deviceDpi)
{
    loadFontsOnce();
    QFont q(mappedFamily(f.family));
    // The painter works in design units (1/96 in): undo the device's own point-to-pixel scaling.
    q.setPointSizeF(qMax(0.1, f.size * 96.0 / deviceDpi));
    q.setBold(f.bold);
    q.setItalic(f.italic);
    q.setUnderline(f.underline);
    // Hinting adjusts glyphs to the pixel grid of each device. Without it, and without kerning,
    // text at print resolution keeps the widths measured at 96 dpi.
    q.setHintingPreference(QFont::PreferNoHinting);
    q.setKerning(false);
    return q;
}

double textWidth(const QString &text, const FontSpec &f)
{
    return metrics(f).horizontalAdvance(text);
}

// The step between lines; wrapped labels, their needed height and placedTexts all rely on the same
// value.
double lineHeight(const FontSpec &f)
{
    return metrics(f).height();
}

// Breaks text at spaces after splitting it at line ends. A width of zero or less turns wrapping
// off and leaves only the explicit line ends. Empty text still gives one empty line, so it takes
// up a line's height.
QStringList wrapText(const QString &text, const FontSpec &f, double width)
{
    QStringList out;
    const QFontMetricsF fm = metrics(f);
    const QStringList paragraphs = QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(QLatin1Char('\n'));
    for (const QString &para : paragraphs) {
        // A paragraph that fits is kept unchanged, including its runs of spaces.
        if (width <= 0 || fm.horizontalAdvance(para) <= width) {
            out << para;
            continue;
        }
        QString line;
        const QStringList words = para.split(QLatin1Char(' '));
        for (const QString &w : words) {
            const QString candidate = line.isEmpty() ? w : line + QLatin1Char(' ') + w;
            // The whole candidate is measured again, not the sum of its words, so the spaces
            // between them count too.
            if (fm.horizontalAdvance(candidate) <= width) {
                line = candidate;
                continue;
            }
            if (!line.isEmpty())
                out << line;
            // A word wider than the line is broken by characters.
            QString rest = w;
            while (fm.horizontalAdvance(rest) > width && rest.size() > 1) {
                // Takes the longest prefix that fits, but at least one character, so the loop
                // advances even when a single glyph is wider than the line.
                int n = rest.size() - 1;
                while (n > 1 && fm.horizontalAdvance(rest.left(n)) > width)
                    --n;
                out << rest.left(n);
                rest = rest.mid(n);
            }
            // The tail of a broken word stays open, and the next words may still join it on the
            // same line.
            line = rest;
        }
        out << line;
    }
    return out;
}

// Shrinks the font one point at a time until the text fits. From 10 with a minimum of 8 it tries
// 10 and 9 and settles at 8, even if the text is still too wide there.
double fitFontSize(const QString &text, FontSpec f, double width, double minSize)
{
    const double min = qMax(1.0, minSize);
    while (f.size > min && textWidth(text, f) > width)
        f.size -= 1;
    return f.size;
}

// Replaces the bars between columns with spaces so that the whole has the wanted number of
// characters. For A|B|C and length 10 there are 3 characters and 7 spaces over 2 gaps, giving 3
// spaces and then 4.
QString justifyColumns(const QString &textIn, int length)
{
    const QStringList cols = textIn.trimmed().split(QLatin1Char('|'));
    if (cols.size() < 2)
        return textIn.trimmed();
    int chars = 0;
    for (const QString &c : cols)
        chars += c.size();
    const int gaps = cols.size() - 1;
    // Each gap keeps at least one space, so columns too long for the length give a longer result
    // instead of running together.
    const int spaces = qMax(gaps, length - chars);
    const int each = spaces / gaps, extra = spaces % gaps;
    QString out = cols[0];
    for (int g = 0; g < gaps; ++g) {
        // The spaces that do not divide evenly go one each to the rightmost gaps.
        const int n = each + (g >= gaps - extra ? 1 : 0);
        out += QString(n, QLatin1Char(' ')) + cols[g + 1];
    }
    return out;
}

// Finds by trial the widest spacing that stays below the width in the given font. This allows for
// proportional fonts, where a character count says little about the width.
QString spreadColumns(const QString &text, double width, const FontSpec &f)
{
    int len = text.size();
    if (width <= 0)
        return justifyColumns(text, len);
    for (;;) {
        ++len;
        // The limit on the length ends the loop for text without bars, which never gets wider
        // however large the length is.
        if (textWidth(justifyColumns(text, len), f) >= width || len > 4000)
            break;
    }
    // The loop stops at the first length that reaches the width, so the one before it is used.
    return justifyColumns(text, len - 1);
}

// ---------------------------------------------------------------- expressions

namespace {
// Adds one field over the rows first to last, both included. An unknown field or a missing source
// gives an invalid value; rows without a numeric value are skipped.
QVariant sumOf(const RenderContext &ctx, const QString &field, int first, int last)
{
    if (!ctx.source)
        return {};
    const int col = ctx.source->fieldIndex(field);
    if (col < 0)
        return {};
    // Exact sum: decimals kept as ten-thousandths when every value is exact.
    __int128 total = 0;
    // The result stays an integer only while each value added is one; a single Currency among them
    // makes the sum a Currency.
    bool any = false, asInteger = true;
    for (int r = first; r <= last; ++r) {
        const QVariant v = ctx.source->value(r, col);
        const auto raw = toRaw4(v);
        if (!raw)
            continue;
        any = true;
        if (v.userType() != QMetaType::Int && v.userType() != QMetaType::LongLong)
            asInteger = false;
        total += *raw;
    }
    // With nothing to add the sum is a Currency of zero, so a total prints as zero rather than
    // blank.
    if (!any)
        return QVariant::fromValue(platform::Currency());
    // Raw values count ten-thousandths: 2 and 3 are added as 20000 and 30000, and 50000 / 10000
    // gives 5.
    if (asInteger)
        return qlonglong(total / 10000);
    return QVariant::fromValue(platform::Currency::fromRaw(int64_t(total)));
}

// Resolves a name in a fixed order: date and time, aggregates, the current record's field, then
// the report variables. A field therefore hides a variable of the same name. When nothing matches,
// found is false and expandText leaves the reference in the text.
QVariant lookup(const QString &nameIn, const RenderContext &ctx, bool *found)
{
    *found = true;
    const QString name = nameIn.trimmed();
    const QString upper = name.toUpper();
    // Layout sets this moment once per run, so all pages show the same time even when preparing
    // takes long.
    const QDateTime now = ctx.now.isValid() ? ctx.now : QDateTime::currentDateTime();
    if (upper == QLatin1String("DATE"))
        return now.date();
    if (upper == QLatin1String("TIME"))
        return now.time();
    static const QRegularExpression agg(QStringLiteral("^(SUM|RSUM)\\((.+)\\)$"), QRegularExpression::CaseInsensitiveOption);
    const auto m = agg.match(name);
    if (m.hasMatch()) {
        // SUM covers the scope set by the band being printed, such as the rows of a group, while
        // RSUM adds from the first record to the current one. With values 10, 20 and 30, RSUM on
        // the second record is 30.
        if (m.captured(1).toUpper() == QLatin1String("SUM"))
            return sumOf(ctx, m.captured(2).trimmed(), ctx.scopeFirst, ctx.scopeLast);
        return sumOf(ctx, m.captured(2).trimmed(), 0, ctx.row);
    }
    // Both ends count, so rows 2 to 4 give 3. A section without records has the scope 0 to -1 and
    // gives 0.
    if (upper == QLatin1String("COUNT"))
        return qMax(0, ctx.scopeLast - ctx.scopeFirst + 1);
    // The row is negative when there is no current record, for example in the summary of an empty
    // source.
    if (ctx.source && ctx.row >= 0) {
        const int col = ctx.source->fieldIndex(name);
        if (col >= 0)
            return ctx.source->value(ctx.row, col);
    }
    if (ctx.variables) {
        // The names are compared without regard to case, which the container's own key lookup
        // would not do, so the entries are scanned.
        for (auto it = ctx.variables->begin(); it != ctx.variables->end(); ++it)
            if (it.key().compare(name, Qt::CaseInsensitive) == 0)
                return it.value();
    }
    *found = false;
    return {};
}
} // namespace

// Replaces references such as [name] or [name|mask] with formatted values. Everything after the
// first bar is the mask.
QString expandText(const QString &text, const RenderContext &ctx)
{
    if (!text.contains(QLatin1Char('[')))
        return text;
    QString out;
    int i = 0;
    while (i < text.size()) {
        const int open = text.indexOf(QLatin1Char('['), i);
        if (open < 0) {
            out += text.mid(i);
            break;
        }
        // Nested brackets are not references: take the innermost matching pair.
        const int close = text.indexOf(QLatin1Char(']'), open + 1);
        // A bracket that is never closed is plain text, so the rest is copied as it is.
        if (close < 0) {
            out += text.mid(i);
            break;
        }
        out += text.mid(i, open - i);
        const QString inner = text.mid(open + 1, close - open - 1);
        // These two stay in the text for pageText, because the total is unknown until layout has
        // ended.
        if (inner == QLatin1String("PAGE#") || inner == QLatin1String("TOTALPAGES#")) {
            out += text.mid(open, close - open + 1);
        } else {
            const int bar = inner.indexOf(QLatin1Char('|'));
            const QString name = bar < 0 ? inner : inner.left(bar);
            const QString mask = bar < 0 ? QString() : inner.mid(bar + 1);
            bool found = false;
            const QVariant v = lookup(name, ctx, &found);
            // A time without a mask is shown with seconds. An unknown reference is put back with
            // its brackets, which makes a misspelled name visible on the page.
            if (found)
                out += formatValue(v, mask.isEmpty() && (v.userType() == QMetaType::QTime) ? QStringLiteral("hh:nn:ss") : mask);
            else
                out += text.mid(open, close - open + 1);
        }
        // Continues behind the bracket, so brackets inside an inserted value are not expanded in
        // turn.
        i = close + 1;
    }
    return out;
}

// ---------------------------------------------------------------- page building

void PageBuilder::add(const QString &controlName, const QRectF &r,
                      std::function<void(QPainter &, const QRectF &, int, int, double)> fn, PaintContent content)
{
    // Without a page there is nowhere to record, and the operation is dropped.
    if (!page)
        return;
    // Operations and control names grow together: entry i of one belongs to entry i of the other,
    // which rectsOf and placedTexts depend on.
    page->ops.push_back(PaintOp{r, std::move(fn), std::make_shared<const PaintContent>(std::move(content))});
    page->controlNames.append(controlName);
}

// Called at painting time for each line. The markers must be written exactly like this, in
// capitals.
QString pageText(QString t, int page, int total)
{
    t.replace(QStringLiteral("[PAGE#]"), QString::number(page));
    t.replace(QStringLiteral("[TOTALPAGES#]"), QString::number(total));
    return t;
}

void Control::renderFrame(PageBuilder &out, const QRectF &r) const
{
    // A transparent control without a border adds no operation at all.
    if (background.alpha() == 0 && !border)
        return;
    // Copies are captured, not the control: painting happens after layout, when hooks may already
    // have changed the control for later records.
    const QColor bg = background;
    const bool b = border;
    PaintContent c;
    c.kind = PaintContent::Kind::Frame;
    c.background = bg;
    c.border = b;
    out.add(name, r, [bg, b](QPainter &p, const QRectF &rr, int, int, double) {
        if (bg.alpha() > 0)
            p.fillRect(rr, bg);
        if (b) {
            p.setPen(QPen(Qt::black, 1));
            p.setBrush(Qt::NoBrush);
            p.drawRect(rr);
        }
    }, c);
}

void Control::render(PageBuilder &out, const QRectF &r, const RenderContext &) const
{
    renderFrame(out, r);
}

// A Memo with lines prints those instead of its text.
QString Label::resolved(const RenderContext &ctx) const
{
    QString t = text;
    if (const Memo *m = dynamic_cast<const Memo *>(this); m && !m->lines.isEmpty())
        t = m->lines.join(QLatin1Char('\n'));
    // The control's mask applies only when the text is one bare reference: [total] with mask 0.00
    // becomes [total|0.00]. Text around the reference, or a mask inside it, leaves the control's
    // mask unused.
    if (!mask.isEmpty()) {
        static const QRegularExpression single(QStringLiteral("^\\[([^\\[\\]|]+)\\]$"));
        const auto m = single.match(t);
        if (m.hasMatch())
            t = QStringLiteral("[%1|%2]").arg(m.captured(1), mask);
    }
    return expandText(t, ctx);
}

// Only autoSize lets a label grow, and never below its designed height: three lines of 15 units in
// a box of 18 need 45. Word wrap alone keeps the designed height.
double Label::neededHeight(const RenderContext &ctx) const
{
    if (!autoSize && !wordWrap)
        return rect.height();
    const QStringList lines = wrapText(resolved(ctx), font, wordWrap ? rect.width() : 0);
    const double h = lines.size() * lineHeight(font);
    return autoSize ? qMax(rect.height(), h) : rect.height();
}

void Label::render(PageBuilder &out, const QRectF &r, const RenderContext &ctx) const
{
    renderFrame(out, r);
    const QString t = resolved(ctx);
    const FontSpec f = font;
    const QColor c = color;
    const Qt::Alignment a = textAlign;
    // Lines are broken now and stored, so repainting at another resolution cannot move a break.
    // Page markers are still unreplaced here and are measured as written.
    const QStringList lines = wordWrap ? wrapText(t, f, r.width()) : QStringList{t};
    PaintContent conteudo;
    conteudo.kind = PaintContent::Kind::Text;
    conteudo.lines = lines;
    conteudo.font = f;
    conteudo.color = c;
    conteudo.align = a;
    out.add(name, r, [lines, f, c, a](QPainter &p, const QRectF &rr, int page, int total, double dpi) {
        p.setFont(qfont(f, dpi));
        p.setPen(c);
        // The painter already works in design units, so the line height is taken at 96 dpi even
        // though the font is built for the device.
        const double lh = QFontMetricsF(qfont(f, 96), const_cast<QImage *>(&measureDevice())).height();
        double y = rr.top();
        // Vertical alignment applies to single lines only; several lines start at the top of the
        // box.
        if (lines.size() == 1 && (a & Qt::AlignVCenter))
            y = rr.top() + (rr.height() - lh) / 2;
        else if (lines.size() == 1 && (a & Qt::AlignBottom))
            y = rr.bottom() - lh;
        for (const QString &line : lines) {
            const QRectF lr(rr.left(), y, rr.width(), lh);
            p.drawText(lr, int((a & Qt::AlignHorizontal_Mask) | Qt::AlignTop | Qt::TextSingleLine), pageText(line, page, total));
            y += lh;
        }
    }, conteudo);
}

void Image::render(PageBuilder &out, const QRectF &r, const RenderContext &) const
{
    renderFrame(out, r);
    if (image.isNull())
        return;
    const QImage img = image;
    const bool st = stretch, sc = scale, ce = center;
    // The same calculation serves the recorded target and the painting, so readers of the content
    // see the picture where it is drawn.
    const auto destino = [img, st, sc, ce](const QRectF &rr) {
        QRectF target = rr;
        // Stretch fills the box regardless of proportions. Otherwise a picture larger than the box
        // is reduced in proportion, 200 by 100 in a box of 100 by 100 becoming 100 by 50, and a
        // smaller one is enlarged only when scale is set.
        if (!st) {
            QSizeF s = img.size();
            if (sc || s.width() > rr.width() || s.height() > rr.height())
                s.scale(rr.size(), Qt::KeepAspectRatio);
            target = QRectF(rr.topLeft(), s);
            if (ce)
                target.moveCenter(rr.center());
        }
        return target;
    };
    PaintContent c;
    c.kind = PaintContent::Kind::Image;
    c.image = img;
    c.target = destino(r);
    out.add(name, r, [img, destino](QPainter &p, const QRectF &rr, int, int, double) {
        p.drawImage(destino(rr), img);
    }, c);
}

// Returns the modules row by row, true for dark, with the side length in largura. Empty data or a
// failed encoding gives an empty vector and a width of 0, which callers test for.
QVector<bool> matrizQRCode(const QByteArray &data, QRCode::Level level, int &largura)
{
    largura = 0;
    if (data.isEmpty())
        return {};
    static QMutex lock; // libqrencode is not reentrant in every build
    QMutexLocker guard(&lock);
    const QRecLevel lv = level == QRCode::L   ? QR_ECLEVEL_L
                         : level == QRCode::M ? QR_ECLEVEL_M
                         : level == QRCode::Q ? QR_ECLEVEL_Q
                                              : QR_ECLEVEL_H;
    // Version 0 lets the library choose the smallest symbol that holds the data.
    QRcode *code = QRcode_encodeString8bit(data.constData(), 0, lv);
    if (!code)
        return {};
    const int w = code->width;
    QVector<bool> dark(w * w);
    // Only the lowest bit tells dark from light; the library keeps other flags in the remaining
    // bits.
    for (int i = 0; i < w * w; ++i)
        dark[i] = code->data[i] & 1;
    QRcode_free(code);
    largura = w;
    return dark;
}

// The image includes the border: 21 modules at 4 pixels give (21 + 2) * 4 = 92 pixels a side. A
// null image means that the text could not be encoded.
QImage imagemQRCode(const QString &texto, int pixelsPorModulo, QRCode::Level level)
{
    int w = 0;
    const QVector<bool> dark = matrizQRCode(texto.toUtf8(), level, w);
    if (w == 0)
        return {};
    const int lado = (w + 2) * pixelsPorModulo; // one module of quiet zone on each side
    QImage img(lado, lado, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    for (int y = 0; y < w; ++y)
        for (int x = 0; x < w; ++x)
            if (dark[y * w + x])
                p.fillRect((x + 1) * pixelsPorModulo, (y + 1) * pixelsPorModulo, pixelsPorModulo, pixelsPorModulo, Qt::black);
    return img;
}

void QRCode::render(PageBuilder &out, const QRectF &r, const RenderContext &ctx) const
{
    renderFrame(out, r);
    int w = 0;
    const QVector<bool> dark = matrizQRCode(expandText(text, ctx).toUtf8(), level, w);
    if (w == 0)
        return;
    out.add(name, r, [dark, w](QPainter &p, const QRectF &rr, int, int, double) {
        // The code stays square and centred: in a box of 120 by 100 it is 100 wide with 10 units
        // free on either side.
        const double side = qMin(rr.width(), rr.height());
        const double module = side / (w + 2); // one module of quiet zone on each side
        const QPointF origin(rr.left() + (rr.width() - side) / 2 + module, rr.top() + (rr.height() - side) / 2 + module);
        p.save();
        // Smoothing would blur module edges. Each module is also drawn a trifle larger, so that
        // rounding leaves no thin white lines between neighbours. The surrounding save and restore
        // keep the hint from reaching later controls.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.fillRect(QRectF(origin - QPointF(module, module), QSizeF(side, side)), Qt::white);
        for (int y = 0; y < w; ++y)
            for (int x = 0; x < w; ++x)
                if (dark[y * w + x])
                    p.fillRect(QRectF(origin.x() + x * module, origin.y() + y * module, module + 0.01, module + 0.01), Qt::black);
        p.restore();
    }, PaintContent{PaintContent::Kind::Code});
}

void Barcode128::render(PageBuilder &out, const QRectF &r, const RenderContext &ctx) const
{
    renderFrame(out, r);
    // The symbol is fed Latin-1 bytes; characters outside that set are lost in the conversion.
    const QByteArray data = expandText(text, ctx).toLatin1();
    if (data.isEmpty())
        return;
    zint_symbol *sym = ZBarcode_Create();
    sym->symbology = BARCODE_CODE128;
    // The readable text under the bars is turned off, and only the bars are taken over.
    sym->show_hrt = 0;
    sym->whitespace_width = 0;
    sym->input_mode = DATA_MODE;
    QVector<QRectF> bars;
    double total = 0, height = 1;
    // Results below ZINT_ERROR are successes or warnings, and both are accepted.
    if (ZBarcode_Encode(sym, reinterpret_cast<const unsigned char *>(data.constData()), data.size()) < ZINT_ERROR
        && ZBarcode_Buffer_Vector(sym, 0) < ZINT_ERROR && sym->vector) {
        total = sym->vector->width;
        height = sym->vector->height;
        // The rectangles belong to the symbol and disappear with ZBarcode_Delete, so they are
        // copied first.
        for (zint_vector_rect *rc = sym->vector->rectangles; rc; rc = rc->next)
            bars.append(QRectF(rc->x, rc->y, rc->width, rc->height));
    }
    ZBarcode_Delete(sym);
    // Data that cannot be encoded leaves just the frame on the page.
    if (bars.isEmpty() || total <= 0)
        return;
    out.add(name, r, [bars, total, height](QPainter &p, const QRectF &rr, int, int, double) {
        // The symbol is stretched to the box: 200 units wide in a box of 100 gives a factor of
        // 0.5. Bars take the full height of the box, whatever height the library gave them.
        const double sx = rr.width() / total;
        p.save();
        p.setRenderHint(QPainter::Antialiasing, false);
        for (const QRectF &b : bars)
            p.fillRect(QRectF(rr.left() + b.x() * sx, rr.top(), b.width() * sx, rr.height()), Qt::black);
        p.restore();
        (void)height;
    }, PaintContent{PaintContent::Kind::Code});
}

// The line runs through the middle of the box, so a taller or wider box moves it without making it
// thicker. No frame is drawn.
void Rule::render(PageBuilder &out, const QRectF &r, const RenderContext &) const
{
    const bool v = vertical, d = dotted;
    const double pw = penWidth;
    const QColor c = color;
    PaintContent conteudo;
    conteudo.kind = PaintContent::Kind::Line;
    conteudo.vertical = v;
    conteudo.dotted = d;
    conteudo.penWidth = pw;
    conteudo.color = c;
    out.add(name, r, [v, d, pw, c](QPainter &p, const QRectF &rr, int, int, double) {
        QPen pen(c, pw);
        pen.setStyle(d ? Qt::DotLine : Qt::SolidLine);
        p.setPen(pen);
        if (v)
            p.drawLine(QPointF(rr.center().x(), rr.top()), QPointF(rr.center().x(), rr.bottom()));
        else
            p.drawLine(QPointF(rr.left(), rr.center().y()), QPointF(rr.right(), rr.center().y()));
    }, conteudo);
}

// ---------------------------------------------------------------- panels and bands

namespace {
// A control with its final place relative to its container. The control is only borrowed and stays
// owned by its panel.
struct Placed {
    const Control *control;
    QRectF rect;
};

// Has to run before arrange, since hooks may change text, visibility or size. A panel's own hook
// comes before those of its children, and hidden controls are called too, which lets a hook show
// them.
void runHooks(Panel &panel)
{
    for (auto &c : panel.controls) {
        if (c->beforePrint)
            c->beforePrint(*c);
        if (auto *sub = dynamic_cast<Panel *>(c.get()))
            runHooks(*sub);
    }
}

// Lays out the children of a container of the given size; returns the height it needs.
double arrange(const Panel &panel, QSizeF size, const RenderContext &ctx, QVector<Placed> *placed, bool grow)
{
    // Collapsed controls give back their height: later controls below them move up.
    QVector<QPair<double, double>> collapsed; // (bottom, height)
    // Only hidden controls that are placed freely and marked for collapsing give up their space;
    // other hidden ones leave a gap.
    for (const auto &c : panel.controls)
        if (!c->visible && c->collapseWhenHidden && c->align == Align::None)
            collapsed.append({c->rect.bottom(), c->rect.height()});
    // Adds up the heights collapsed above y. With a hidden control from 20 to 35, one at 40 moves
    // up to 25. The small tolerance catches a control that starts exactly at the bottom edge
    // despite rounding.
    auto shift = [&](double y) {
        double s = 0;
        for (const auto &cc : collapsed)
            if (y >= cc.first - 0.01)
                s += cc.second;
        return s;
    };
    // A position far below everything counts all collapsed controls, so the container itself
    // shrinks by their total.
    double height = size.height() - shift(size.height() + 1e9);
    if (!collapsed.isEmpty())
        height = qMax(0.0, height);
    // Free positions first (they decide the height), then aligned panels.
    double needed = height;
    QRectF client(0, 0, size.width(), height);
    for (const auto &c : panel.controls) {
        if (!c->visible || c->align != Align::None)
            continue;
        const double y = c->rect.top() - shift(c->rect.top());
        const double h = c->neededHeight(ctx);
        needed = qMax(needed, y + h);
        // Callers that only measure pass no list; the positions are computed all the same.
        if (placed)
            placed->append({c.get(), QRectF(c->rect.left(), y, c->rect.width(), h)});
    }
    // Without grow the height is kept and controls may reach past it. Callers that place controls
    // pass a height that is already final.
    if (grow)
        height = qMax(height, needed);
    client = QRectF(0, 0, size.width(), height);
    // Each aligned control takes its strip from what the earlier ones left, so list order matters.
    // In a width of 100, Left with 30 and then Right with 20 leave 50 for Client.
    for (const auto &c : panel.controls) {
        if (!c->visible || c->align == Align::None)
            continue;
        QRectF r;
        const double h = c->neededHeight(ctx);
        switch (c->align) {
        case Align::Top:
            r = QRectF(client.left(), client.top(), client.width(), h);
            client.setTop(client.top() + h);
            break;
        case Align::Bottom:
            r = QRectF(client.left(), client.bottom() - h, client.width(), h);
            client.setBottom(client.bottom() - h);
            break;
        case Align::Left:
            r = QRectF(client.left(), client.top(), c->rect.width(), client.height());
            client.setLeft(client.left() + c->rect.width());
            break;
        case Align::Right:
            r = QRectF(client.right() - c->rect.width(), client.top(), c->rect.width(), client.height());
            client.setRight(client.right() - c->rect.width());
            break;
        // Takes the whole remaining area without reducing it, so it belongs after the other
        // aligned controls in the list.
        case Align::Client:
        case Align::None:
            r = client;
            break;
        }
        if (placed)
            placed->append({c.get(), r});
    }
    return height;
}
} // namespace

double Panel::neededHeight(const RenderContext &ctx) const
{
    // Only freely placed children can make a panel taller; aligned ones adapt to the height it
    // gets.
    double h = rect.height();
    for (const auto &c : controls)
        if (c->visible && c->align == Align::None)
            h = qMax(h, c->rect.top() + c->neededHeight(ctx));
    return h;
}

void Panel::render(PageBuilder &out, const QRectF &r, const RenderContext &ctx) const
{
    renderFrame(out, r);
    QVector<Placed> placed;
    // The panel's size is settled by its own container, so growing is off, and the children's
    // positions are moved from the panel's corner to the page.
    arrange(*this, r.size(), ctx, &placed, false);
    for (const Placed &p : placed)
        p.control->render(out, p.rect.translated(r.topLeft()), ctx);
}

Control *Band::find(const QString &n)
{
    // Searches in list order and looks inside a panel before going on to its next sibling, so with
    // duplicate names the first found wins.
    std::function<Control *(Panel &)> rec = [&](Panel &p) -> Control * {
        for (auto &c : p.controls) {
            if (c->name == n)
                return c.get();
            if (auto *sub = dynamic_cast<Panel *>(c.get()))
                if (Control *f = rec(*sub))
                    return f;
        }
        return nullptr;
    };
    return rec(*this);
}

// ---------------------------------------------------------------- report

struct Report::Element {
    // Exactly one of the three is set. Layout::run prints the elements in the order in which they
    // were added.
    std::unique_ptr<Band> band;
    std::unique_ptr<DataSection> data;
    std::unique_ptr<SubDetail> sub;
};

// Defined here, where Element is complete, because destroying the owned elements needs its full
// definition.
Report::Report() = default;
Report::~Report() = default;

Band &Report::addBand(const QString &name, double height)
{
    auto e = std::make_unique<Element>();
    e->band = std::make_unique<Band>(BandType::Static, name);
    e->band->height = height;
    // The band lives on the heap, so this reference stays valid when more elements are added.
    Band &b = *e->band;
    m_body.push_back(std::move(e));
    return b;
}

DataSection &Report::addData(const QString &name, const DataSource *source)
{
    auto e = std::make_unique<Element>();
    e->data = std::make_unique<DataSection>();
    e->data->name = name;
    // The source is borrowed and must exist until prepare has finished. A null one counts as
    // having no records.
    e->data->source = source;
    DataSection &d = *e->data;
    m_body.push_back(std::move(e));
    return d;
}

SubDetail &Report::addSubDetail(const QString &name)
{
    auto e = std::make_unique<Element>();
    e->sub = std::make_unique<SubDetail>();
    e->sub->name = name;
    SubDetail &s = *e->sub;
    m_body.push_back(std::move(e));
    return s;
}

Band *Report::findBand(const QString &name)
{
    // The fixed bands are searched first and then the body in print order; the first match wins
    // when names repeat.
    for (Band *b : {&m_title, &m_pageHeader, &m_columnHeader, &m_summary, &m_pageFooter})
        if (b->name == name)
            return b;
    for (auto &e : m_body) {
        if (e->band && e->band->name == name)
            return e->band.get();
        if (e->data) {
            if (e->data->detail.name == name)
                return &e->data->detail;
            for (auto &g : e->data->groups) {
                if (g->header.name == name)
                    return &g->header;
                if (g->footer.name == name)
                    return &g->footer;
            }
            for (auto &s : e->data->subDetails)
                for (Band *b : {&s->header, &s->detail, &s->footer})
                    if (b->name == name)
                        return b;
        }
        if (e->sub)
            for (Band *b : {&e->sub->header, &e->sub->detail, &e->sub->footer})
                if (b->name == name)
                    return b;
    }
    return nullptr;
}

Control *Report::find(const QString &name)
{
    // The bands are gathered in the same order that findBand uses, and each one is searched
    // through its panels.
    std::vector<Band *> all{&m_title, &m_pageHeader, &m_columnHeader, &m_summary, &m_pageFooter};
    for (auto &e : m_body) {
        if (e->band)
            all.push_back(e->band.get());
        if (e->data) {
            all.push_back(&e->data->detail);
            for (auto &g : e->data->groups) {
                all.push_back(&g->header);
                all.push_back(&g->footer);
            }
            for (auto &s : e->data->subDetails) {
                all.push_back(&s->header);
                all.push_back(&s->detail);
                all.push_back(&s->footer);
            }
        }
        if (e->sub) {
            all.push_back(&e->sub->header);
            all.push_back(&e->sub->detail);
            all.push_back(&e->sub->footer);
        }
    }
    for (Band *b : all)
        if (Control *c = b->find(name))
            return c;
    return nullptr;
}

// Carries out one run of prepare. The cursor m_y moves down the current page as bands are printed,
// and print alone decides on page breaks.
class Layout {
public:
    Layout(Report &r, PreparedReport &out) : m_r(r), m_out(out)
    {
        const QSizeF page = r.page.pageSizeMM();
        m_pageSizeMM = page;
        // The usable area in design units before scaling: A4 with side margins of 10 mm leaves 190
        // mm or 718 units, and a scale of 0.5 doubles that to 1436, as paintPage later shrinks it
        // back.
        m_width = mmToPx(page.width() - r.page.marginsMM.left() - r.page.marginsMM.right()) / r.page.scale;
        m_height = mmToPx(page.height() - r.page.marginsMM.top() - r.page.marginsMM.bottom()) / r.page.scale;
        m_ctx.variables = &r.variables;
        m_ctx.now = r.clock ? r.clock() : QDateTime::currentDateTime();
    }

    void run()
    {
        m_out.marginsMM = m_r.page.marginsMM;
        m_out.scale = m_r.page.scale;
        m_out.title = m_r.title;
        // The footer's height is reserved on each page before anything is printed. A continuous
        // roll needs no reserve, since its footer simply follows the content.
        m_footerHeight = m_r.page.continuous ? 0 : measure(m_r.m_pageFooter);
        startPage(true);
        for (auto &e : m_r.m_body) {
            if (e->band)
                print(*e->band, m_ctx);
            else if (e->data)
                printData(*e->data);
            else if (e->sub)
                printSub(*e->sub, m_ctx);
        }
        // After a data section the summary sees all of that section's records, so SUM there is the
        // grand total. With no section it has only variables and dates.
        print(m_r.m_summary, m_summaryCtx.source ? m_summaryCtx : m_ctx);
        finishPage(true);
    }

private:
    double measure(Band &b)
    {
        if (!b.visible)
            return 0;
        return arrange(b, QSizeF(m_width, b.height), m_ctx, nullptr, b.growToContent);
    }

    void startPage(bool first)
    {
        // Adding a page may move the others in memory, so the pointer to the current page is taken
        // again each time.
        m_out.pages.push_back(PreparedPage{m_pageSizeMM, {}, {}});
        m_page = &m_out.pages.back();
        m_y = 0;
        // Breaking is off for these bands. A break here would start another page, which prints the
        // same headers again, without end.
        print(m_r.m_pageHeader, m_ctx, false);
        if (first)
            print(m_r.m_title, m_ctx, false);
        print(m_r.m_columnHeader, m_ctx, false);
    }

    void finishPage(bool last)
    {
        if (m_r.page.continuous) {
            // The footer is printed like any other band, so that the cursor includes it when the
            // page is cut to length below. With 480 units at scale 1 and no margins, the page
            // becomes 127 mm high.
            print(m_r.m_pageFooter, m_ctx, false);
            // One page as tall as its content.
            const double contentMM = pxToMm(m_y * m_r.page.scale);
            m_page->sizeMM = QSizeF(m_pageSizeMM.width(),
                                    contentMM + m_r.page.marginsMM.top() + m_r.page.marginsMM.bottom());
            return;
        }
        (void)last;
        Band &f = m_r.m_pageFooter;
        if (!f.visible)
            return;
        // Repeats the first steps of print, because the footer goes to the bottom edge instead of
        // the cursor.
        runHooks(f);
        if (f.beforeBandPrint)
            f.beforeBandPrint(f);
        if (!f.visible)
            return;
        const double h = arrange(f, QSizeF(m_width, f.height), m_ctx, nullptr, f.growToContent);
        place(f, m_height - h, h, m_ctx);
    }

    void place(Band &b, double y, double h, const RenderContext &ctx)
    {
        PageBuilder pb;
        pb.page = m_page;
        QVector<Placed> placed;
        arrange(b, QSizeF(m_width, h), ctx, &placed, false);
        // The frame goes in first so that the controls are painted on top of its background.
        b.renderFrame(pb, QRectF(0, y, m_width, h));
        for (const Placed &p : placed)
            p.control->render(pb, p.rect.translated(0, y), ctx);
    }

    void print(Band &b, const RenderContext &ctx, bool mayBreak = true)
    {
        // A hidden band with a hook still goes on, because the hook may make it visible;
        // visibility is therefore tested again after the hooks.
        if (!b.visible && !b.beforeBandPrint)
            return;
        runHooks(b);
        if (b.beforeBandPrint)
            b.beforeBandPrint(b);
        if (!b.visible)
            return;
        // Measured after the hooks, which may have changed texts or hidden controls.
        const double h = arrange(b, QSizeF(m_width, b.height), ctx, nullptr, b.growToContent);
        // With a height of 1000 and a footer of 50, a band of 40 at 920 would end at 960, past
        // 950, and moves to a new page. The test is made once per band, so one taller than a page
        // is still printed. The tolerance absorbs rounding when a band fits exactly.
        if (mayBreak && !m_r.page.continuous && m_y + h > m_height - m_footerHeight + 0.01 && m_y > 0) {
            finishPage(false);
            startPage(false);
        }
        place(b, m_y, h, ctx);
        m_y += h;
    }

    void printSub(SubDetail &s, const RenderContext &base)
    {
        // Without records the header and footer are left out as well.
        const int n = s.recordCount ? s.recordCount() : 0;
        if (n <= 0)
            return;
        print(s.header, base);
        for (int i = 0; i < n; ++i) {
            if (s.onRecord)
                s.onRecord(i);
            print(s.detail, base);
        }
        print(s.footer, base);
    }

    void printData(DataSection &d)
    {
        const int n = d.source ? d.source->rowCount() : 0;
        const int levels = int(d.groups.size());
        QVector<int> start(levels, 0);
        QVector<QVariant> keys(levels);
        RenderContext ctx = m_ctx;
        ctx.source = d.source;
        // Prints the footers of the ending groups, innermost first, each with the scope from its
        // own first row to the last one, so SUM there is the group's total.
        auto closeGroups = [&](int fromLevel, int lastRow) {
            for (int g = levels - 1; g >= fromLevel; --g) {
                Group &grp = *d.groups[size_t(g)];
                // With the option set, a group of a single row gets no footer, as the total would
                // repeat that row.
                if (grp.omitFooterForSingleRow && lastRow == start[g])
                    continue;
                RenderContext c = ctx;
                c.row = lastRow;
                c.scopeFirst = start[g];
                c.scopeLast = lastRow;
                print(grp.footer, c);
            }
        };
        for (int row = 0; row < n; ++row) {
            // The value levels means that no group changed. On the first row 0 opens them all.
            int changed = row == 0 ? 0 : levels;
            for (int g = 0; g < levels && row > 0; ++g) {
                // Stops at the outermost level that changed. Inner groups restart with it even if
                // their own key is equal: going from (1, A) to (2, A) closes and reopens both.
                if (d.source->value(row, d.groups[size_t(g)]->keyField) != keys[g]) {
                    changed = g;
                    break;
                }
            }
            // Must come before the loop below, which overwrites the start rows that the footers
            // need.
            if (row > 0 && changed < levels)
                closeGroups(changed, row - 1);
            for (int g = changed; g < levels; ++g) {
                start[g] = row;
                keys[g] = d.source->value(row, d.groups[size_t(g)]->keyField);
                int last = row;
                // The group's rows, for sums in its header.
                while (last + 1 < n) {
                    // The outer keys are compared too, because an inner key may occur again under
                    // the next outer group.
                    bool same = true;
                    for (int k = 0; k <= g && same; ++k)
                        same = d.source->value(last + 1, d.groups[size_t(k)]->keyField) == keys[k];
                    if (!same)
                        break;
                    ++last;
                }
                RenderContext c = ctx;
                c.row = row;
                c.scopeFirst = row;
                c.scopeLast = last;
                print(d.groups[size_t(g)]->header, c);
            }
            // Runs after the group headers and before the detail band, so a header does not yet
            // see what the hook sets for its first row.
            if (d.onRecord)
                d.onRecord(row);
            RenderContext c = ctx;
            c.row = row;
            // In a detail band the scope runs from the first record to this one, so SUM is a
            // running total and COUNT the record's number: 5 on row 4.
            c.scopeFirst = 0;
            c.scopeLast = row;
            print(d.detail, c);
            // Sub-details get the record's own context, so their bands can refer to its fields.
            for (auto &s : d.subDetails)
                printSub(*s, c);
        }
        // The last groups have no following row to close them.
        if (n > 0)
            closeGroups(0, n - 1);
        // Each data section replaces this context, so the summary refers to the last one printed.
        // Without records the row is -1, field references find no record and COUNT gives 0.
        m_summaryCtx = ctx;
        m_summaryCtx.row = n - 1;
        m_summaryCtx.scopeFirst = 0;
        m_summaryCtx.scopeLast = n - 1;
    }

    Report &m_r;
    PreparedReport &m_out;
    // Points into m_out.pages and is valid only until the next page is added.
    PreparedPage *m_page = nullptr;
    QSizeF m_pageSizeMM;
    double m_width = 0, m_height = 0, m_y = 0, m_footerHeight = 0;
    RenderContext m_ctx, m_summaryCtx;
};

// Returns the report's own pages, which the next call clears unless append is set. Appended pages
// join the earlier ones, and since numbers and totals are filled in at painting, they run across
// both. Margins, scale and title are those of the latest run.
PreparedReport &Report::prepare(bool append)
{
    if (!append)
        m_prepared.clear();
    Layout(*this, m_prepared).run();
    return m_prepared;
}

// ---------------------------------------------------------------- prepared pages

void PreparedReport::paintPage(QPainter &p, int index, double dpi) const
{
    if (index < 0 || index >= pageCount())
        return;
    const PreparedPage &pg = pages[size_t(index)];
    // The painter may be shared by all pages of a document, so its transformation is restored or
    // it would build up from page to page.
    p.save();
    p.scale(dpi / 96.0, dpi / 96.0);
    // The margins are applied before the report's scale, so they keep their size on paper when the
    // content is reduced.
    p.translate(mmToPx(marginsMM.left()), mmToPx(marginsMM.top()));
    p.scale(scale, scale);
    // The index counts from 0, and the page number shown from 1.
    for (const PaintOp &op : pg.ops)
        op.paint(p, op.rect, index + 1, pageCount(), dpi);
    p.restore();
}

// The rectangles are in design units from the corner inside the margins. A control that has both a
// frame and content is listed once for each.
QList<QRectF> PreparedReport::rectsOf(int page, const QString &controlName) const
{
    QList<QRectF> out;
    if (page < 0 || page >= pageCount())
        return out;
    const PreparedPage &pg = pages[size_t(page)];
    for (int i = 0; i < pg.controlNames.size(); ++i)
        if (pg.controlNames[i] == controlName)
            out << pg.ops[size_t(i)].rect;
    return out;
}

// Gives the text lines of a page with the boxes they occupy, without painting. Its placing must
// follow Label::render, or the boxes drift away from what is printed.
QVector<PlacedText> placedTexts(const PreparedReport &r, int page)
{
    QVector<PlacedText> out;
    if (page < 0 || page >= r.pageCount())
        return out;
    const PreparedPage &pg = r.pages[size_t(page)];
    for (size_t i = 0; i < pg.ops.size(); ++i) {
        const PaintOp &op = pg.ops[i];
        if (!op.content || op.content->kind != PaintContent::Kind::Text)
            continue;
        const PaintContent &c = *op.content;
        const double lh = lineHeight(c.font);
        // As Label::render places the lines.
        double y = op.rect.top();
        if (c.lines.size() == 1 && (c.align & Qt::AlignVCenter))
            y = op.rect.top() + (op.rect.height() - lh) / 2;
        else if (c.lines.size() == 1 && (c.align & Qt::AlignBottom))
            y = op.rect.bottom() - lh;
        for (const QString &linha : c.lines) {
            // The page markers are filled in first, as they change the width.
            const QString t = pageText(linha, page + 1, r.pageCount());
            // Alignment works on the full line with its spaces, while the reported text and box
            // leave them out. The width of the leading spaces is added back to find where the
            // visible text begins.
            const double inteira = textWidth(t, c.font);
            const QString semFim = QString(t).remove(QRegularExpression(QStringLiteral("\\s+$")));
            const QString limpa = semFim.trimmed();
            if (!limpa.isEmpty()) {
                const double antes = textWidth(semFim.left(semFim.size() - limpa.size()), c.font);
                const double w = textWidth(limpa, c.font);
                double x = op.rect.left() + antes;
                if (c.align & Qt::AlignRight)
                    x = op.rect.right() - inteira + antes;
                else if (c.align & Qt::AlignHCenter)
                    x = op.rect.center().x() - inteira / 2 + antes;
                // The box is kept from starting left of the control or being wider than it.
                // Whether the text overflows is reported separately, with half a unit of
                // tolerance.
                const QRectF caixa(qMax(x, op.rect.left()), y, qMin(w, op.rect.width()), lh);
                out.append({i < size_t(pg.controlNames.size()) ? pg.controlNames[int(i)] : QString(), limpa, caixa,
                            textWidth(semFim, c.font) > op.rect.width() + 0.5});
            }
            // Blank lines are not reported but still take up their height.
            y += lh;
        }
    }
    return out;
}

} // namespace reports
