// HTML output of prepared reports: one positioned block per page, the texts, lines and boxes placed as
// the painter places them, pictures and codes embedded as PNG data URIs. The text is XHTML (well-formed
// XML) with an HTML5 doctype, UTF-8, without scripts.
#include "platform/reports/Output.h"

#include <QBuffer>
#include <QPainter>
#include <QtMath>

#include <cmath>

namespace reports {

namespace {

// Pictures of codes and of operations without a description: 4 image pixels per design pixel.
constexpr double kRasterScale = 4.0;

// Number for CSS with at most two decimals and a point, whatever the locale. Values that would
// round to zero are set to 0 first, which avoids "-0". Trailing zeros go only while a point
// remains: "12.50" becomes "12.5" and "100.00" becomes "100", not "1".
QString num(double v)
{
    if (std::abs(v) < 0.005)
        v = 0;
    QString s = QString::number(v, 'f', 2);
    while (s.contains(QLatin1Char('.')) && (s.endsWith(QLatin1Char('0')) || s.endsWith(QLatin1Char('.'))))
        s.chop(1);
    return s;
}

// Text for an element or an attribute: markup escaped, characters XML does not allow dropped.
QString esc(const QString &t)
{
    QString out;
    out.reserve(t.size());
    for (const QChar ch : t) {
        // Tab is the only control character kept, so line breaks are dropped too. Surrogate halves
        // pass, which keeps characters outside the basic plane whole.
        const ushort u = ch.unicode();
        if ((u >= 0x20 || u == 0x09) && u != 0xFFFE && u != 0xFFFF)
            out += ch;
    }
    return out.toHtmlEscaped();
}

// Opaque colours become "#rrggbb"; others need rgba with alpha as a fraction, so alpha 128 is
// written 0.5.
QString cor(const QColor &c)
{
    if (c.alpha() == 255)
        return c.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(num(c.alphaF()));
}

QString caixa(const QRectF &r)
{
    return QStringLiteral("left:%1px;top:%2px;width:%3px;height:%4px;")
        .arg(num(r.left()), num(r.top()), num(r.width()), num(r.height()));
}

// The PNG is written to memory and encoded in base64, whose characters need no escaping inside the
// attribute.
QString dataUri(const QImage &img)
{
    QByteArray png;
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

// Builds the font part of a style attribute. Names go in single quotes because the attribute
// itself uses double ones. The report's family comes first, then the mapped one if it differs,
// then sans-serif, so the browser takes the first it has.
QString fonte(const FontSpec &f)
{
    QString familias = QLatin1Char('\'') + esc(f.family) + QLatin1Char('\'');
    const QString mapeada = mappedFamily(f.family);
    if (!mapeada.isEmpty() && mapeada.compare(f.family, Qt::CaseInsensitive) != 0)
        familias += QStringLiteral(",'") + esc(mapeada) + QLatin1Char('\'');
    QString s = QStringLiteral("font-family:%1,sans-serif;font-size:%2pt;").arg(familias, num(f.size));
    if (f.bold)
        s += QLatin1String("font-weight:bold;");
    if (f.italic)
        s += QLatin1String("font-style:italic;");
    if (f.underline)
        s += QLatin1String("text-decoration:underline;");
    return s;
}

// The operation painted alone on a transparent picture of its box.
QImage retrato(const PaintOp &op, int page, int total)
{
    // Sizes are rounded up so that no edge is cut, and kept at one pixel or more because an image
    // of size zero cannot be painted on. A width of 10.1 gives 41 pixels.
    const QSize tamanho(qMax(1, qCeil(op.rect.width() * kRasterScale)), qMax(1, qCeil(op.rect.height() * kRasterScale)));
    QImage img(tamanho, QImage::Format_ARGB32_Premultiplied);
    // 96 dpi times 4 is 384 dpi, or 15118 dots per metre, the same resolution that op.paint
    // receives below.
    img.setDotsPerMeterX(qRound(96 * kRasterScale / 0.0254));
    img.setDotsPerMeterY(qRound(96 * kRasterScale / 0.0254));
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(kRasterScale, kRasterScale);
    // Coming after the scale, the shift is in design units: a box at left 50 lands on pixel 0. In
    // the reverse order it would land on pixel 150.
    p.translate(-op.rect.topLeft());
    op.paint(p, op.rect, page, total, 96 * kRasterScale);
    // Painting ends before the image is returned, so no painter is still active on it.
    p.end();
    return img;
}

// Writes one absolutely positioned div per line, each a line height below the previous one, so the
// browser neither wraps nor spaces the text itself.
void texto(QString &out, const PaintOp &op, const PaintContent &c, int page, int total)
{
    const double lh = lineHeight(c.font);
    const QRectF &r = op.rect;
    double y = r.top();
    // Vertical alignment applies to a single line only; several lines start at the top. With top
    // 10, height 30 and line height 12, a centred line starts at 19 and a bottom one at 28.
    if (c.lines.size() == 1 && (c.align & Qt::AlignVCenter))
        y = r.top() + (r.height() - lh) / 2;
    else if (c.lines.size() == 1 && (c.align & Qt::AlignBottom))
        y = r.bottom() - lh;
    QString alinhamento = QStringLiteral("left");
    if (c.align & Qt::AlignRight)
        alinhamento = QStringLiteral("right");
    else if (c.align & Qt::AlignHCenter)
        alinhamento = QStringLiteral("center");
    const QString estilo = fonte(c.font) + QStringLiteral("color:%1;text-align:%2;line-height:%3px;")
                                                .arg(cor(c.color), alinhamento, num(lh));
    for (const QString &linha : c.lines) {
        // esc runs after pageText, so whatever pageText returns is escaped as well.
        out += QStringLiteral("<div class=\"t\" style=\"") + caixa(QRectF(r.left(), y, r.width(), lh)) + estilo +
               QStringLiteral("\">") + esc(pageText(linha, page, total)) + QStringLiteral("</div>\n");
        y += lh;
    }
}

// Writes one page as two nested blocks. The outer one has the paper size in millimetres and clips
// what goes beyond it; the inner one is moved by the margins and scaled, so the operations keep
// their unscaled design coordinates. Operations are written in list order, and later ones
// therefore lie over earlier ones.
void pagina(QString &out, const PreparedReport &r, int indice)
{
    const PreparedPage &pg = r.pages[size_t(indice)];
    const int page = indice + 1, total = r.pageCount();
    out += QStringLiteral("<div class=\"pagina\" id=\"pagina-%1\" style=\"width:%2mm;height:%3mm;\">\n")
               .arg(page)
               .arg(num(pg.sizeMM.width()), num(pg.sizeMM.height()));
    out += QStringLiteral("<div class=\"conteudo\" style=\"left:%1mm;top:%2mm;transform:scale(%3);\">\n")
               .arg(num(r.marginsMM.left()), num(r.marginsMM.top()), num(r.scale));
    // Operations without a description share this default one, so the switch reads c without a
    // null test.
    static const PaintContent kOutro;
    for (const PaintOp &op : pg.ops) {
        const PaintContent &c = op.content ? *op.content : kOutro;
        switch (c.kind) {
        case PaintContent::Kind::Text:
            texto(out, op, c, page, total);
            break;
        case PaintContent::Kind::Frame: {
            QString estilo = caixa(op.rect);
            // A fully transparent background is left out, so what lies under the frame stays
            // visible.
            if (c.background.alpha() > 0)
                estilo += QStringLiteral("background-color:%1;").arg(cor(c.background));
            if (c.border)
                estilo += QLatin1String("border:1px solid #000000;");
            out += QStringLiteral("<div class=\"b\" style=\"") + estilo + QStringLiteral("\"></div>\n");
            break;
        }
        case PaintContent::Kind::Line: {
            const QString traco = QStringLiteral("%1px %2 %3;").arg(num(c.penWidth), c.dotted ? QStringLiteral("dotted")
                                                                                              : QStringLiteral("solid"),
                                                                   cor(c.color));
            const QRectF &b = op.rect;
            // A line is a box without thickness whose border draws the stroke. It starts half a
            // pen before the centre: for a vertical line centred at 20 with pen 2, the border
            // covers 19 to 21.
            const QRectF linha = c.vertical
                                     ? QRectF(b.center().x() - c.penWidth / 2, b.top(), 0, b.height())
                                     : QRectF(b.left(), b.center().y() - c.penWidth / 2, b.width(), 0);
            out += QStringLiteral("<div class=\"l\" style=\"") + caixa(linha) +
                   (c.vertical ? QStringLiteral("border-left:") : QStringLiteral("border-top:")) + traco +
                   QStringLiteral("\"></div>\n");
            break;
        }
        case PaintContent::Kind::Image:
            // The picture goes into its own target rectangle, not the box of the operation; a null
            // image writes nothing.
            if (!c.image.isNull())
                out += QStringLiteral("<img class=\"i\" alt=\"\" style=\"") + caixa(c.target) +
                       QStringLiteral("\" src=\"") + dataUri(c.image) + QStringLiteral("\" />\n");
            break;
        case PaintContent::Kind::Code:
        case PaintContent::Kind::Other:
            // Codes and undescribed operations have no HTML form, so they are painted to a
            // picture. Empty boxes are skipped here because retrato would still make a one-pixel
            // image of them.
            if (op.rect.width() > 0 && op.rect.height() > 0 && op.paint)
                out += QStringLiteral("<img class=\"%1\" alt=\"\" style=\"")
                           .arg(c.kind == PaintContent::Kind::Code ? QStringLiteral("c") : QStringLiteral("i")) +
                       caixa(op.rect) + QStringLiteral("\" src=\"") + dataUri(retrato(op, page, total)) +
                       QStringLiteral("\" />\n");
            break;
        }
    }
    out += QStringLiteral("</div>\n</div>\n");
}

} // namespace

// Builds the whole document as one string: head with styles, then each page in order, then the
// closing tags. A report without pages throws ReportError before anything is built. The optional
// progress callback runs after each page with the count done, starting at 1, and the total.
QByteArray htmlDocument(const PreparedReport &r, const QString &title, const Progress &progress)
{
    if (r.pageCount() == 0)
        throw ReportError(QStringLiteral("O relatório não tem páginas."));
    const QString titulo = title.isEmpty() ? r.title : title;
    QString out = QStringLiteral(
        "<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"pt-BR\">\n<head>\n"
        "<meta charset=\"UTF-8\" />\n<title>");
    out += esc(titulo);
    // The position and box-sizing rules are what make the inline coordinates hold: every piece is
    // placed absolutely, and a frame's border counts inside its width. "white-space:pre" keeps
    // runs of blanks. When printing, the grey surround goes and each page block ends a sheet.
    out += QStringLiteral(
        "</title>\n<style>\n"
        "body{margin:0;padding:8px 0;background:#808080;}\n"
        ".pagina{position:relative;margin:0 auto 8px auto;background:#ffffff;overflow:hidden;}\n"
        ".conteudo{position:absolute;transform-origin:0 0;}\n"
        ".conteudo div,.conteudo img{position:absolute;box-sizing:border-box;margin:0;padding:0;}\n"
        ".t{white-space:pre;overflow:visible;}\n"
        "@media print{body{background:none;padding:0;}.pagina{margin:0;page-break-after:always;}}\n"
        "</style>\n</head>\n<body>\n");
    for (int i = 0; i < r.pageCount(); ++i) {
        pagina(out, r, i);
        if (progress)
            progress(i + 1, r.pageCount());
    }
    out += QStringLiteral("</body>\n</html>\n");
    // The encoding must stay the one declared in the meta tag above.
    return out.toUtf8();
}

} // namespace reports
