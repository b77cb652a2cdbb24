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

// The height the text takes wrapped at the width, with the report's variables in it.
double alturaTexto(const QString &texto, const FontSpec &f, double largura, const QVariantMap &variaveis, double minima)
{
    RenderContext ctx;
    ctx.variables = &variaveis;
    return qMax(minima, wrapText(expandText(texto, ctx), f, largura).size() * lineHeight(f));
}

Label &rotuloQuebrado(Band &b, const QString &nome, const QRectF &r, const QString &texto, const FontSpec &f)
{
    Label &l = b.add<Label>(nome, r);
    l.text = texto;
    l.font = f;
    l.wordWrap = true;
    l.autoSize = true;
    return l;
}

constexpr double espacoColunas = 4, espacoTexto = 12;

double espacoAntes(const ModeloRelatorio &m, int i)
{
    return m.colunas[i - 1].direita && !m.colunas[i].direita ? espacoTexto : espacoColunas;
}

// Where each column starts: 4 points after the one before, and 12 after an amount (aligned right) followed by a
// text (aligned left), whose words would otherwise read as one ("Máx. Setor", "0 BAR").
QVector<double> posicoesColunas(const ModeloRelatorio &m)
{
    QVector<double> xs;
    double x = 0;
    for (int i = 0; i < m.colunas.size(); ++i) {
        if (i > 0)
            x += m.colunas[i - 1].largura + espacoAntes(m, i);
        xs << x;
    }
    return xs;
}

// The sums of the summed columns under them, and the label beside them: before the first sum when there is
// room for it, else right after the sums that follow one another from the first, else before the first sum
// when the text fits there; with room for it nowhere on that line, on a line of its own above the sums.
void linhaSomas(Band &b, const ModeloRelatorio &m, const QString &rotulo, const QString &prefixo, double largura)
{
    b.height = 18;
    FontSpec negrito;
    negrito.bold = true;
    negrito.size = m.bobina ? 7 : 8;
    const QVector<double> xs = posicoesColunas(m);
    int primeira = -1;
    for (int i = 0; i < m.colunas.size() && primeira < 0; ++i)
        if (m.colunas[i].soma)
            primeira = i;
    QRectF lugar(0, 2, largura, 14);
    double ySomas = 2;
    if (primeira >= 0) {
        const double texto = textWidth(rotulo, negrito);
        const double antes = xs[primeira] - 4;
        int fim = primeira;
        while (fim + 1 < m.colunas.size() && m.colunas[fim + 1].soma)
            ++fim;
        double direita = largura;
        for (int i = fim + 1; i < m.colunas.size(); ++i)
            if (m.colunas[i].soma) {
                direita = xs[i] - 4;
                break;
            }
        const double esquerda = xs[fim] + m.colunas[fim].largura + espacoTexto;
        if (antes >= qMax(100.0, texto)) {
            lugar.setWidth(antes);
        } else if (direita - esquerda >= texto) {
            lugar.setLeft(esquerda);
            lugar.setRight(direita);
        } else if (antes >= texto) {
            lugar.setWidth(antes);
        } else {
            ySomas += 16;
            b.height += 16;
        }
    }
    for (int i = 0; i < m.colunas.size(); ++i) {
        const ColunaRelatorio &c = m.colunas[i];
        if (!c.soma)
            continue;
        Label &s = b.add<Label>(prefixo + c.campo, {xs[i], ySomas, c.largura, 14});
        s.text = QStringLiteral("[SUM(%1)|%2]").arg(c.campo, c.mascara.isEmpty() ? QStringLiteral("#,##0.00") : c.mascara);
        s.font = negrito;
        s.textAlign = Qt::AlignRight | Qt::AlignTop;
    }
    rotuloQuebrado(b, prefixo + QStringLiteral("Rotulo"), lugar, rotulo, negrito);
}

} // namespace

double larguraModelo(const ModeloRelatorio &m)
{
    return m.bobina ? 287 : (m.paisagem ? 1046 : 718);
}

std::unique_ptr<Report> montaRelatorio(const ModeloRelatorio &m, const DataSource *dados, const QVariantMap &variaveis)
{
    auto rep = std::make_unique<Report>();
    rep->page = m.bobina ? PageSetup::roll(302) : PageSetup::a4(m.paisagem);
    if (m.bobina)
        rep->page.marginsMM = QMarginsF(2, 2, 2, 2);
    rep->title = m.nome;
    rep->variables = variaveis;
    const double largura = larguraModelo(m);
    FontSpec normal;
    normal.size = m.bobina ? 7 : 8;
    FontSpec negrito = normal;
    negrito.bold = true;
    FontSpec titulo = negrito;
    titulo.size = m.bobina ? 9 : 12;

    // The page header: each line below the one before, however many lines it wraps to.
    Band &t = rep->pageHeader();
    double y = 0;
    double h = alturaTexto(m.titulo, titulo, largura, variaveis, 22);
    Label &lt = rotuloQuebrado(t, QStringLiteral("lbTitulo"), {0, y, largura, h}, m.titulo, titulo);
    lt.textAlign = Qt::AlignHCenter | Qt::AlignVCenter;
    y += h + 2;
    for (int i = 0; i < m.subtitulos.size(); ++i) {
        h = alturaTexto(m.subtitulos[i], negrito, largura, variaveis, 16);
        rotuloQuebrado(t, QStringLiteral("lbSubtitulo%1").arg(i), {0, y, largura, h}, m.subtitulos[i], negrito);
        y += h;
    }
    // Column heads under the page title.
    const QVector<double> xs = posicoesColunas(m);
    double cabecalho = 14;
    for (int i = 0; i < m.colunas.size(); ++i) {
        const ColunaRelatorio &c = m.colunas[i];
        Label &l = rotuloQuebrado(t, QStringLiteral("lbCab") + QString::number(i), {xs[i], y + 2, c.largura, 14}, c.titulo, negrito);
        l.textAlign = (c.direita ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop;
        cabecalho = qMax(cabecalho, alturaTexto(c.titulo, negrito, c.largura, variaveis, 14));
    }
    t.height = y + cabecalho + 4;

    DataSection &d = rep->addData(QStringLiteral("dados"), dados);
    if (!m.campoGrupo.isEmpty()) {
        Group &g = d.addGroup(QStringLiteral("grupo"), m.campoGrupo);
        g.header.height = 18;
        rotuloQuebrado(g.header, QStringLiteral("lbGrupo"), {0, 2, largura, 14}, m.cabecalhoGrupo, negrito);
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
    // Texts wrap in their column (the row grows); amounts stay on one line.
    d.detail.height = m.bobina ? 13 : 15;
    for (int i = 0; i < m.colunas.size(); ++i) {
        const ColunaRelatorio &c = m.colunas[i];
        Label &l = d.detail.add<Label>(QStringLiteral("lb_") + QString::number(i), {xs[i], 0, c.largura, 13});
        l.text = referencia(c);
        l.mask = c.mascara;
        l.font = normal;
        l.textAlign = (c.direita ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop;
        l.wordWrap = l.autoSize = !c.direita;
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
    Label &e = pf.add<Label>(QStringLiteral("lbEmitido"), {0, 0, largura / 2, 14});
    e.text = QStringLiteral("Emitido em [Date], [Time|hh:nn]");
    e.font = normal;
    if (!m.paginacao.isEmpty()) {
        Label &p = pf.add<Label>(QStringLiteral("lbPagina"), {largura / 2, 0, largura / 2, 14});
        p.text = m.paginacao;
        p.font = normal;
        p.textAlign = Qt::AlignRight | Qt::AlignTop;
    }
    return rep;
}

} // namespace backoffice
