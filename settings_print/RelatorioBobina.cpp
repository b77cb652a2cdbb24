/*
 * Turns a list of text lines into a report for a receipt roll. Each line gets a band of its own,
 * filled either with one label over the printable width or with cells side by side. Cells without
 * a width share what the fixed cells and the gaps leave. The finished report belongs to the
 * caller.
 */
#include "settings_print/RelatorioBobina.h"

#include "platform/reports/Report.h"

namespace settings_print {

double larguraBobina()
{
    // The 72 mm page less the 2 mm left and right margins set in RelatorioBobina; change these
    // numbers together.
    return reports::mmToPx(68);
}

LinhaBobina LinhaRotuloValor(const QString &nome, const QString &rotulo, const QString &valor, bool negrito)
{
    // The value keeps 80 pixels; the label's width of 0 gives it the rest of the line.
    return LinhaBobina{nome, QString(), negrito, {CelulaBobina{rotulo, 0, false}, CelulaBobina{valor, 80, true}}};
}

std::unique_ptr<reports::Report> RelatorioBobina(const QString &titulo, const QList<LinhaBobina> &linhas)
{
    auto r = std::make_unique<reports::Report>();
    r->title = titulo;
    r->page = reports::PageSetup::roll(reports::mmToPx(72));
    r->page.marginsMM = QMarginsF(2, 2, 2, 2);
    const double largura = larguraBobina();
    // One band a line: a band grows with its wrapped text and pushes the next one down.
    for (const LinhaBobina &l : linhas) {
        // Only the starting height, as the labels may grow with wrapped text.
        const double altura = l.negrito ? 18 : 14;
        reports::Band &b = r->addBand(QStringLiteral("bd") + l.nome, altura + 2);
        const auto rotulo = [&](const QString &nome, double x, double w, const QString &texto, bool direita) {
            auto &lb = b.add<reports::Label>(nome, QRectF(x, 0, w, altura));
            lb.text = texto;
            lb.font.size = l.tamanho > 0 ? l.tamanho : (l.negrito ? 9 : 8);
            lb.font.bold = l.negrito;
            lb.wordWrap = true;
            lb.autoSize = true;
            lb.textAlign = (direita ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop;
        };
        if (l.colunas.isEmpty()) {
            rotulo(l.nome, 0, largura, l.texto, false);
            continue;
        }
        double fixas = 0;
        int livres = 0;
        for (const CelulaBobina &c : l.colunas) {
            fixas += c.largura;
            livres += c.largura <= 0 ? 1 : 0;
        }
        const double espacos = EspacoCelulasBobina * (l.colunas.size() - 1);
        // For a line from LinhaRotuloValor this is the line width - 80 - 4. When the fixed cells
        // already overfill the line, the free ones get 0 instead of a negative width.
        const double livre = livres ? qMax(0.0, (largura - fixas - espacos) / livres) : 0;
        double x = 0;
        for (int i = 0; i < l.colunas.size(); ++i) {
            const CelulaBobina &c = l.colunas[i];
            const double w = c.largura > 0 ? c.largura : livre;
            rotulo(QStringLiteral("%1_%2").arg(l.nome).arg(i + 1), x, w, c.texto, c.direita);
            x += w + EspacoCelulasBobina;
        }
    }
    return r;
}

} // namespace settings_print
