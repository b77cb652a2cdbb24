#include "settings_print/RelatorioBobina.h"

#include "platform/reports/Report.h"

namespace settings_print {

std::unique_ptr<reports::Report> RelatorioBobina(const QString &titulo, const QList<LinhaBobina> &linhas)
{
    auto r = std::make_unique<reports::Report>();
    r->title = titulo;
    r->page = reports::PageSetup::roll(reports::mmToPx(72));
    r->page.marginsMM = QMarginsF(2, 2, 2, 2);
    const double largura = reports::mmToPx(68);
    reports::Band &b = r->addBand(QStringLiteral("bdLinhas"), 40);
    double y = 0;
    for (const LinhaBobina &l : linhas) {
        const double altura = l.negrito ? 18 : 14;
        auto &lb = b.add<reports::Label>(l.nome, QRectF(0, y, largura, altura));
        lb.text = l.texto;
        lb.font.size = l.negrito ? 9 : 8;
        lb.font.bold = l.negrito;
        lb.wordWrap = true;
        lb.autoSize = true;
        y += altura + 2;
    }
    b.height = y + 4;
    return r;
}

} // namespace settings_print
