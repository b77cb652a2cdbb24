/*
 * Looks for layout faults in two ways: defeitosDisposicao works on the boxes of a prepared report,
 * while palavrasPdf reads the words and boxes back from a PDF for sobreposicoesPdf and
 * textoPalavras. Both ways compare pairs of boxes on the same page through sobrepoe, each with its
 * own tolerance, and return one text per fault, so an empty list means none was found.
 */
#include "testsupport/DisposicaoRelatorio.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTextDocumentFragment>

namespace testsupport {

namespace {

// Two boxes share more than a sliver: rounding of the font's own height lets the lines of a text touch.
bool sobrepoe(const QRectF &a, const QRectF &b, double folga)
{
    const QRectF i = a.intersected(b);
    return i.width() > folga && i.height() > folga;
}

QString descreve(const reports::PlacedText &t)
{
    return QStringLiteral("%1 \"%2\" (%3, %4, %5 x %6)")
        .arg(t.control, t.text)
        .arg(t.box.left(), 0, 'f', 1)
        .arg(t.box.top(), 0, 'f', 1)
        .arg(t.box.width(), 0, 'f', 1)
        .arg(t.box.height(), 0, 'f', 1);
}

} // namespace

QStringList defeitosDisposicao(const reports::PreparedReport &r)
{
    QStringList defeitos;
    for (int p = 0; p < r.pageCount(); ++p) {
        const QSizeF mm = r.pages[size_t(p)].sizeMM;
        // Width between the margins, divided by the report's scale to compare with the boxes.
        const double largura = reports::mmToPx(mm.width() - r.marginsMM.left() - r.marginsMM.right()) / r.scale;
        const QVector<reports::PlacedText> textos = reports::placedTexts(r, p);
        for (int i = 0; i < textos.size(); ++i) {
            const reports::PlacedText &a = textos[i];
            if (a.cut)
                defeitos << QStringLiteral("página %1: cortado: %2").arg(p + 1).arg(descreve(a));
            if (a.box.right() > largura + 0.5 || a.box.left() < -0.5)
                defeitos << QStringLiteral("página %1: fora da página: %2").arg(p + 1).arg(descreve(a));
            // Starting at i + 1 takes each pair once and never compares a text with itself.
            for (int j = i + 1; j < textos.size(); ++j) {
                const reports::PlacedText &b = textos[j];
                if (sobrepoe(a.box, b.box, 0.5)) {
                    // Both descriptions go into one arg call, so a percent mark in the first text
                    // is not taken for a placeholder.
                    defeitos << QStringLiteral("página %1: %2 sobre %3").arg(p + 1).arg(descreve(a), descreve(b));
                    continue;
                }
                // Two texts of one line less than two spaces apart read as one ("Máx. Setor"): half a line's height.
                const double comum = qMin(a.box.bottom(), b.box.bottom()) - qMax(a.box.top(), b.box.top());
                // Negative when the boxes overlap sideways, a case left out below. With two boxes
                // 12 high on one line, a gap of 3 is reported and a gap of 6 is not.
                const double vao = qMax(a.box.left(), b.box.left()) - qMin(a.box.right(), b.box.right());
                if (a.control != b.control && comum > qMin(a.box.height(), b.box.height()) / 2 && vao >= 0
                    && vao < qMin(a.box.height(), b.box.height()) / 2)
                    defeitos << QStringLiteral("página %1: %2 junto de %3").arg(p + 1).arg(descreve(a), descreve(b));
            }
        }
    }
    return defeitos;
}

// Runs pdftotext with its output sent to stdout. If the program cannot be started the output is
// empty, and so is the result.
QVector<PalavraPdf> palavrasPdf(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    QVector<PalavraPdf> out;
    static const QRegularExpression marca(
        QStringLiteral("<page [^>]*>|<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    int pagina = 0;
    for (auto it = marca.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        // Page tags come before their words, so counting them gives each word a page number
        // starting at 1.
        if (m.captured(0).startsWith(QLatin1String("<page"))) {
            ++pagina;
            continue;
        }
        PalavraPdf w;
        w.pagina = pagina;
        // Going through HTML turns entities such as &amp; back into characters.
        w.texto = QTextDocumentFragment::fromHtml(m.captured(5)).toPlainText();
        w.caixa = QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                         QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()));
        out.append(w);
    }
    return out;
}

QStringList sobreposicoesPdf(const QVector<PalavraPdf> &palavras)
{
    QStringList out;
    for (int i = 0; i < palavras.size(); ++i)
        for (int j = i + 1; j < palavras.size(); ++j) {
            const PalavraPdf &a = palavras[i];
            const PalavraPdf &b = palavras[j];
            // The font boxes of two lines of a text may touch; a fifth of a line over the other is overprinting.
            const double folga = qMin(a.caixa.height(), b.caixa.height()) / 5;
            if (a.pagina == b.pagina && sobrepoe(a.caixa, b.caixa, folga))
                out << QStringLiteral("página %1: \"%2\" sobre \"%3\"").arg(a.pagina).arg(a.texto, b.texto);
        }
    return out;
}

// Line and page breaks become single spaces, so a phrase that wraps can still be searched for.
QString textoPalavras(const QVector<PalavraPdf> &palavras)
{
    QStringList t;
    for (const PalavraPdf &w : palavras)
        t << w.texto;
    return t.join(QLatin1Char(' '));
}

} // namespace testsupport
