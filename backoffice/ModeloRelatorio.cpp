#include "backoffice/ModeloRelatorio.h"

namespace backoffice {

using namespace reports;

namespace {

QString referencia(const ColunaRelatorio &c)
{
    if (c.campo.startsWith(QLatin1Char('=')))
        return c.campo.mid(1);
    return QLatin1Char('[') + c.campo + QLatin1Char(']');
}

// The sums of the summed columns under them, after a label at the left.
void linhaSomas(Band &b, const ModeloRelatorio &m, const QString &rotulo, const QString &prefixo, double largura)
{
    b.height = 18;
    FontSpec negrito;
    negrito.bold = true;
    negrito.size = m.bobina ? 7 : 8;
    Label &l = b.add<Label>(prefixo + QStringLiteral("Rotulo"), {0, 2, 160, 14});
    l.text = rotulo;
    l.font = negrito;
    double x = 0;
    for (const ColunaRelatorio &c : m.colunas) {
        if (c.soma) {
            Label &s = b.add<Label>(prefixo + c.campo, {x, 2, c.largura, 14});
            s.text = QStringLiteral("[SUM(%1)|%2]").arg(c.campo, c.mascara.isEmpty() ? QStringLiteral("#,##0.00") : c.mascara);
            s.font = negrito;
            s.textAlign = Qt::AlignRight | Qt::AlignTop;
        }
        x += c.largura + 4;
    }
    (void)largura;
}

} // namespace

std::unique_ptr<Report> montaRelatorio(const ModeloRelatorio &m, const DataSource *dados, const QVariantMap &variaveis)
{
    auto rep = std::make_unique<Report>();
    rep->page = m.bobina ? PageSetup::roll(302) : PageSetup::a4(m.paisagem);
    if (m.bobina)
        rep->page.marginsMM = QMarginsF(2, 2, 2, 2);
    rep->title = m.nome;
    rep->variables = variaveis;
    const double largura = m.bobina ? 287 : (m.paisagem ? 1046 : 718);
    FontSpec normal;
    normal.size = m.bobina ? 7 : 8;
    FontSpec negrito = normal;
    negrito.bold = true;
    FontSpec titulo = negrito;
    titulo.size = m.bobina ? 9 : 12;

    Band &t = rep->pageHeader();
    double y = 0;
    Label &lt = t.add<Label>(QStringLiteral("lbTitulo"), {0, y, largura, 22});
    lt.text = m.titulo;
    lt.font = titulo;
    lt.wordWrap = true;
    lt.autoSize = true;
    lt.textAlign = Qt::AlignHCenter | Qt::AlignVCenter;
    y += 24;
    for (int i = 0; i < m.subtitulos.size(); ++i) {
        Label &s = t.add<Label>(QStringLiteral("lbSubtitulo%1").arg(i), {0, y, largura, 16});
        s.text = m.subtitulos[i];
        s.font = negrito;
        y += 16;
    }
    if (!m.paginacao.isEmpty()) {
        Label &p = t.add<Label>(QStringLiteral("lbPagina"), {largura - 200, y, 200, 14});
        p.text = m.paginacao;
        p.font = normal;
        p.textAlign = Qt::AlignRight | Qt::AlignTop;
        y += 14;
    }
    // Column heads under the page title.
    double x = 0;
    for (const ColunaRelatorio &c : m.colunas) {
        Label &h = t.add<Label>(QStringLiteral("lbCab") + QString::number(&c - m.colunas.data()), {x, y + 2, c.largura, 14});
        h.text = c.titulo;
        h.font = negrito;
        h.textAlign = (c.direita ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop;
        x += c.largura + 4;
    }
    t.height = y + 18;

    DataSection &d = rep->addData(QStringLiteral("dados"), dados);
    if (!m.campoGrupo.isEmpty()) {
        Group &g = d.addGroup(QStringLiteral("grupo"), m.campoGrupo);
        g.header.height = 18;
        Label &gh = g.header.add<Label>(QStringLiteral("lbGrupo"), {0, 2, largura, 14});
        gh.text = m.cabecalhoGrupo;
        gh.font = negrito;
        gh.wordWrap = true;
        gh.autoSize = true;
        if (!m.rodapeGrupo.isEmpty())
            linhaSomas(g.footer, m, m.rodapeGrupo, QStringLiteral("lbSubTotal_"), largura);
        for (int i = 0; i < m.linhasRodapeGrupo.size(); ++i) {
            Label &l = g.footer.add<Label>(QStringLiteral("lbRodapeGrupo%1").arg(i), {0, g.footer.height + 2, largura, 14});
            l.text = m.linhasRodapeGrupo[i];
            l.font = negrito;
            g.footer.height += 16;
        }
        g.omitFooterForSingleRow = m.omiteRodapeUnico;
    }
    d.detail.height = m.bobina ? 13 : 15;
    x = 0;
    for (const ColunaRelatorio &c : m.colunas) {
        Label &l = d.detail.add<Label>(QStringLiteral("lb_") + QString::number(&c - m.colunas.data()), {x, 0, c.largura, 13});
        l.text = referencia(c);
        l.mask = c.mascara;
        l.font = normal;
        l.textAlign = (c.direita ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop;
        x += c.largura + 4;
    }

    Band &r = rep->summary();
    if (!m.rotuloTotal.isEmpty())
        linhaSomas(r, m, m.rotuloTotal, QStringLiteral("lbTotal_"), largura);
    y = r.height;
    for (int i = 0; i < m.linhasResumo.size(); ++i) {
        Label &l = r.add<Label>(QStringLiteral("lbResumo%1").arg(i), {0, y + 2, largura, 14});
        l.text = m.linhasResumo[i];
        l.font = negrito;
        y += 16;
    }
    r.height = y + 4;

    Band &pf = rep->pageFooter();
    pf.height = 16;
    Label &e = pf.add<Label>(QStringLiteral("lbEmitido"), {0, 0, largura, 14});
    e.text = QStringLiteral("Emitido em [Date] , [Time]");
    e.font = normal;
    return rep;
}

} // namespace backoffice
