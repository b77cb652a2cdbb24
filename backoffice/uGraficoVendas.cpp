/*
 * Ranks a company's closed sales or sums its money per month, and draws the result as a pie chart
 * that can be previewed for printing. Two functions only build SQL text with its parameters; the
 * dialog fills them from its controls, runs the query and hands the rows to desenha. Kinds 0 to 4
 * share one query builder and the first chart, while kind 5 has its own builder, filter page and
 * chart. The position in cbRelatorio is the kind number everywhere, so list order, switch and
 * comparisons must change together. Printing uses the series left in the chart by the last
 * drawing.
 */
#include "backoffice/uGraficoVendas.h"

#include "backoffice/PeriodoRelatorio.h"
#include "backoffice/TelaRelatorio.h"
#include "backoffice/uRelatorioVendas.h"
#include "core/AjusteTela.h"
#include "core/AppContext.h"
#include "core/Dialogs.h"
#include "core/Projeto.h"
#include "platform/reports/Format.h"
#include "platform/reports/Output.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QPieSlice>

#include <cmath>

namespace backoffice {

using namespace core;

// Each kind returns the same two columns, descricao and valor, because the drawing code reads them
// by name. The common part is a "with vendas" clause holding the filtered sales, so a kind only
// has to join and group what it needs. An unknown kind gives an empty query.
ConsultaRelatorio MontaSqlGrafico(const FiltroGrafico &f)
{
    const Periodo p = periodoRelatorio(f.inicial, f.final_);
    FiltroSql fl;
    filtraVendasFechadasNoPeriodo(fl);
    filtraTipoVenda(fl, f.tipoVenda);
    // Each sale once, in the period of its closing, whatever number of sessions hold its money.
    const QString vendas = QStringLiteral("with vendas as (select v.*") + juncaoVendasFechadasNoPeriodo() + fl.where() +
                           QStringLiteral(") ");
    // Shared by the product kinds, it ends in the group by so that a caller can append its own
    // order by. Grouping by mat_004 as well as the cut name keeps two products apart when their
    // first 25 letters are equal. The substr must match the one in the select list, or the
    // database rejects the column as not grouped.
    const QString itens = QStringLiteral(" from vendas v join vendaitem vi on vi.ven_001 = v.ven_001 and vi.emp_001 = v.emp_001 "
                                         "and vi.sit_001 not in (0, 1, 2, 3) "
                                         "join materiais m on m.mat_001 = vi.mat_001 and m.emp_001 = vi.emp_001 "
                                         "group by m.mat_004, substr(m.mat_003, 1, 25) ");
    const QString medidaItem = f.porValor ? QStringLiteral("sum(vi.ite_005)") : QStringLiteral("sum(vi.ite_002)");
    QString sql;
    switch (f.tipo) {
    case 0:
    case 1:
        // Each arg call binds to its own literal before the parts are joined, so both literals can
        // use %1: the first takes the measure, the second the direction. The order on mat_004
        // settles ties, which keeps the rows under the limit the same from run to run.
        sql = QStringLiteral("select substr(m.mat_003, 1, 25) as descricao, %1 as valor").arg(medidaItem) + itens +
              QStringLiteral("order by valor %1, m.mat_004").arg(f.tipo == 0 ? QStringLiteral("desc") : QStringLiteral("asc"));
        break;
    case 2:
        // The inner join leaves out sales without a matching client row. The count is cast to
        // numeric so that valor has a decimal type whichever measure is chosen.
        sql = QStringLiteral("select cl.cli_001 || ' ' || substr(cl.cli_002, 1, 20) as descricao, %1 as valor "
                             "from vendas v join clientes cl on cl.cli_001 = v.cli_001 and cl.emp_001 = v.emp_001 "
                             "group by cl.cli_001, cl.cli_002 order by valor desc, cl.cli_001")
                  .arg(f.porValor ? QStringLiteral("sum(v.ven_009)") : QStringLiteral("cast(count(*) as numeric)"));
        break;
    case 3:
        // Profit is the item's ite_005 less both unit costs times its ite_002: with 50.00, costs
        // 10.00 and 2.00 and 3 units it is 50 - 12 * 3 = 14.00. Without the coalesce a null cost
        // would make the whole row null and sum would skip it. The costs are read from the
        // product's row at query time, not from the sale, and porValor plays no part here.
        sql = QStringLiteral("select substr(m.mat_003, 1, 25) as descricao, "
                             "sum(vi.ite_005 - (coalesce(m.mat_012, 0) + coalesce(m.mat_006, 0)) * vi.ite_002) as valor") +
              itens + QStringLiteral("order by valor desc, m.mat_004");
        break;
    case 4:
        // Largest groups first before taking N.
        sql = QStringLiteral("select coalesce(ue.usu_002, ug.usu_002) as descricao, %1 as valor from vendas v "
                             "left join usuarios ue on ue.usu_001 = v.id_entregador "
                             "left join vendaitem v1 on v1.ven_001 = v.ven_001 and v1.emp_001 = v.emp_001 and v1.ite_001 = 1 "
                             "left join usuarios ug on ug.usu_001 = v1.gar_001 "
                             "where v.ven_008 > 0 group by 1 order by valor desc, 1")
                  .arg(f.porValor ? QStringLiteral("sum(v.ven_008)") : QStringLiteral("cast(count(*) as numeric)"));
        break;
    default:
        return {};
    }
    // The limit acts after each kind's order by, so the ordering decides which groups are dropped.
    sql = vendas + sql + QStringLiteral(" limit :N");
    // A negative limit is an error in the database, so qMax turns -5 into 0, which gives no rows.
    return {sql, fl.com({{QStringLiteral("emp"), f.empresa},
                         {QStringLiteral("dtini"), p.inicio},
                         {QStringLiteral("dtfim"), p.fim},
                         {QStringLiteral("N"), qMax(0, f.registros)}})};
}

// Three sources give rows of day, income and expense, and the outer select adds them per calendar
// month. In spite of its name, saldo_acumulado is each month's own balance, with nothing carried
// over from the month before. A month without any row in the three sources does not appear.
ConsultaRelatorio MontaSqlFinanceiroAcumulado(int empresa, const QDate &inicial, const QDate &final_)
{
    // Money in once: the closings less what they left on credit account, and the credit account when it is
    // received (on its day of payment); each source summed per day, every daily row counting.
    const Periodo p = periodoRelatorio(inicial, final_);
    // A closing of 500.00 with 80.00 on a form marked b_fiado counts as 420.00, and the 80.00
    // enters through creceber once paid. The inner coalesce gives 0 for a closing without such
    // items; a null there would drop the whole closing from the sum. Union all matters because a
    // plain union would merge two sources that had the same day and amounts.
    const QString sql =
        QStringLiteral("with diario as ("
                       "select cast(e.enc_002 as date) as dia, sum(e.enc_003 - coalesce((select sum(ei.ite_003) "
                       "from encerravendaitem ei join formapgto f on f.for_001 = ei.id_formapgto and f.emp_001 = ei.emp_001 "
                       "where ei.enc_001 = e.enc_001 and ei.emp_001 = e.emp_001 and f.b_fiado), 0)) as receita, "
                       "cast(0 as numeric) as despesa from encerravenda e where e.emp_001 = :emp and e.sit_001 = 1 and ") +
        condicaoPeriodo(QStringLiteral("e.enc_002"), QStringLiteral("inicial"), QStringLiteral("final")) +
        QStringLiteral(" group by 1 union all select cast(coalesce(data_pagamento, data) as date), sum(valor), 0 from creceber "
                       "where id_empresa = :emp and id_situacao = 7 and ") +
        condicaoPeriodo(QStringLiteral("coalesce(data_pagamento, data)"), QStringLiteral("inicial"), QStringLiteral("final")) +
        QStringLiteral(" group by 1 union all select cast(data as date), 0, sum(valor) from cpagar "
                       "where id_empresa = :emp and id_situacao = 7 and ") +
        condicaoPeriodo(QStringLiteral("data"), QStringLiteral("inicial"), QStringLiteral("final")) +
        QStringLiteral(" group by 1) "
                       "select cast(extract(month from dia) as integer) || '/' || to_char(dia, 'YYYY') as mes, "
                       "sum(receita) - sum(despesa) as saldo_acumulado from diario "
                       "group by extract(year from dia), extract(month from dia), to_char(dia, 'YYYY') "
                       "order by extract(year from dia), extract(month from dia)");
    // The emp parameter appears in all three selects but is given its value once, by name.
    return {sql, {{QStringLiteral("emp"), empresa}, {QStringLiteral("inicial"), p.inicio}, {QStringLiteral("final"), p.fim}}};
}

// Whole average months, rounded down; 30.4375 is 365.25 / 12. From 1 January to 31 December 2024
// there are 365 days, 11.99 months, so the result is 11. It is negative when the final date lies
// well before the initial one.
int mesesEntre(const QDate &inicial, const QDate &final_)
{
    return int(std::floor(double(inicial.daysTo(final_)) / 30.4375));
}

// The query writes the month without a leading zero, so "3/2024" has 6 characters and becomes
// "03/2024", while "11/2024" has 7 and stays as it is. This relies on four-digit years.
QString rotuloMes(const QString &mes)
{
    return mes.size() == 6 ? QLatin1Char('0') + mes : mes;
}

namespace {

// The list is editable, so a year outside 2017 to 2050 can be typed or set by code. The text may
// therefore be anything, and the reader has to convert and check it.
QComboBox *comboAnos(QWidget *pai, const char *nome)
{
    auto *cb = new QComboBox(pai);
    cb->setObjectName(QLatin1String(nome));
    cb->setEditable(true);
    for (int a = 2017; a <= 2050; ++a)
        cb->addItem(QString::number(a));
    return cb;
}

// The position in the list plus one is used as the month number, so the names must run from
// January to December.
QComboBox *comboMeses(QWidget *pai, const char *nome)
{
    auto *cb = new QComboBox(pai);
    cb->setObjectName(QLatin1String(nome));
    cb->addItems(nomesMeses());
    return cb;
}

// The chart starts hidden and is shown by desenha once it has a series. With no animation the
// slices stand at their final angles at once, which the rendering to an image for printing depends
// on.
QChartView *novoGrafico(QWidget *pai, const char *nome)
{
    auto *v = new QChartView(pai);
    v->setObjectName(QLatin1String(nome));
    v->setRenderHint(QPainter::Antialiasing);
    v->setMinimumSize(640, 420);
    v->chart()->legend()->setAlignment(Qt::AlignRight);
    v->chart()->setAnimationOptions(QChart::NoAnimation);
    v->hide();
    return v;
}

} // namespace

// Builds the controls, connects them, and only then sets the starting values. No query runs here:
// the first one waits for the window to be shown.
TfrmGraficoVendas::TfrmGraficoVendas(QWidget *owner, int i_grafico) : TfrmModelo(owner)
{
    setObjectName(QStringLiteral("frmGraficoVendas"));
    setWindowTitle(QStringLiteral("Gráficos"));
    auto *principal = new QHBoxLayout(pnPrincipal);
    auto *l = new QVBoxLayout;
    principal->addLayout(l);
    cbRelatorio = new QComboBox(pnPrincipal);
    cbRelatorio->setObjectName(QStringLiteral("cbRelatorio"));
    // The order is a contract: the index becomes FiltroGrafico::tipo, and 5 is tested by number in
    // several methods.
    cbRelatorio->addItems({QStringLiteral("Produtos mais vendidos"), QStringLiteral("Produtos menos vendidos"),
                           QStringLiteral("Clientes mais frequentes"), QStringLiteral("Lucro de produtos vendidos"),
                           QStringLiteral("Taxas e serviços"), QStringLiteral("Financeiro Acumulado")});
    l->addWidget(cbRelatorio);
    // The filters of the sales kinds and the months of the monthly result take turns in one place, and the
    // two charts in another, so the window keeps its size (and stays inside the screen) in every kind.
    stFiltros = new QStackedWidget(pnPrincipal);
    stFiltros->setObjectName(QStringLiteral("stFiltros"));
    auto *pgVendas = new QWidget(stFiltros);
    pgVendas->setObjectName(QStringLiteral("pgVendas"));
    auto *lv = new QVBoxLayout(pgVendas);
    lv->setContentsMargins(0, 0, 0, 0);
    auto *datas = new QGridLayout;
    lblInicio = new QLabel(QStringLiteral("Início"), pgVendas);
    lblFim = new QLabel(QStringLiteral("Fim"), pgVendas);
    dtpDataInicial = new QDateEdit(pgVendas);
    dtpDataFinal = new QDateEdit(pgVendas);
    dtpDataInicial->setObjectName(QStringLiteral("dtpDataInicial"));
    dtpDataFinal->setObjectName(QStringLiteral("dtpDataFinal"));
    for (QDateEdit *d : {dtpDataInicial, dtpDataFinal}) {
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        d->setCalendarPopup(true);
    }
    datas->addWidget(lblInicio, 0, 0);
    datas->addWidget(dtpDataInicial, 0, 1);
    datas->addWidget(lblFim, 1, 0);
    datas->addWidget(dtpDataFinal, 1, 1);
    lv->addLayout(datas);
    grFiltrar = new QGroupBox(QStringLiteral("Filtrar por"), pgVendas);
    // The checked id is passed on as the sale type, so the captions' order has a meaning beyond
    // the screen.
    rgFiltro = novoGrupoRadio(grFiltrar, {QStringLiteral("Todos"), QStringLiteral("Mesa"), QStringLiteral("Delivery"),
                                          QStringLiteral("Balcão"), QStringLiteral("Comanda"), QStringLiteral("PDV")});
    lv->addWidget(grFiltrar);
    grAnalisar = new QGroupBox(QStringLiteral("Analisar por"), pgVendas);
    // Id 1, "Valor", is what the opening code tests to choose money over quantity.
    rgFiltroTipo = novoGrupoRadio(grAnalisar, {QStringLiteral("Quantidade"), QStringLiteral("Valor")});
    lv->addWidget(grAnalisar);
    lv->addStretch();
    auto *pgFinanceiro = new QWidget(stFiltros);
    pgFinanceiro->setObjectName(QStringLiteral("pgFinanceiro"));
    auto *lf = new QVBoxLayout(pgFinanceiro);
    lf->setContentsMargins(0, 0, 0, 0);
    grPeriodo = new QGroupBox(QStringLiteral("Período"), pgFinanceiro);
    auto *lp = new QGridLayout(grPeriodo);
    cbMesInicial = comboMeses(grPeriodo, "cbMesInicial");
    cbAnoInicial = comboAnos(grPeriodo, "cbAnoInicial");
    cbMesFinal = comboMeses(grPeriodo, "cbMesFinal");
    cbAnoFinal = comboAnos(grPeriodo, "cbAnoFinal");
    lp->addWidget(cbMesInicial, 0, 0);
    lp->addWidget(cbAnoInicial, 0, 1);
    lp->addWidget(cbMesFinal, 1, 0);
    lp->addWidget(cbAnoFinal, 1, 1);
    lf->addWidget(grPeriodo);
    lf->addStretch();
    // cbRelatorioChange selects these pages by number, 0 for sales and 1 for the monthly result.
    stFiltros->addWidget(pgVendas);
    stFiltros->addWidget(pgFinanceiro);
    l->addWidget(stFiltros);
    auto *nro = new QHBoxLayout;
    nro->addWidget(new QLabel(QStringLiteral("Número de registros"), pnPrincipal));
    edNroRec = new QSpinBox(pnPrincipal);
    edNroRec->setObjectName(QStringLiteral("edNroRec"));
    edNroRec->setRange(1, 9999);
    edNroRec->setValue(20);
    nro->addWidget(edNroRec);
    l->addLayout(nro);
    grOpcoes = new QGroupBox(QStringLiteral("Opções de gráfico"), pnPrincipal);
    rgFiltroGraficoTipoValor = novoGrupoRadio(grOpcoes, {QStringLiteral("Porcentagem"), QStringLiteral("Valor")});
    rgFiltroGraficoTipoValor->button(1)->setChecked(true);
    ckMostraLegenda = new QCheckBox(QStringLiteral("Mostrar legenda"), grOpcoes);
    ckMostraLegenda->setChecked(true);
    grOpcoes->layout()->addWidget(ckMostraLegenda);
    l->addWidget(grOpcoes);
    l->addStretch();
    stGraficos = new QStackedWidget(pnPrincipal);
    stGraficos->setObjectName(QStringLiteral("stGraficos"));
    DBChart1 = novoGrafico(stGraficos, "DBChart1");
    DBChart2 = novoGrafico(stGraficos, "DBChart2");
    stGraficos->addWidget(DBChart1);
    stGraficos->addWidget(DBChart2);
    // A stacked widget makes its first page current and shows it, which undoes the hide in
    // novoGrafico, so it is hidden again.
    DBChart1->hide();
    principal->addWidget(stGraficos, 1);

    btAbrirRegistro = novoBotao("btAbrirRegistro", QStringLiteral("Abrir"));
    btImprimir = novoBotao("btImprimir", QStringLiteral("Imprimir"));
    btCancelar = novoBotao("btCancelar", QStringLiteral("Sair"));
    conecta(btAbrirRegistro, this, &TfrmGraficoVendas::btAbrirRegistroClick);
    conecta(btImprimir, this, &TfrmGraficoVendas::btImprimirClick);
    connect(btCancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(cbRelatorio, &QComboBox::currentIndexChanged, this, [this] { guarded([this] { cbRelatorioChange(); }); });

    // FormCreate: January of this year to this month.
    const QDate hoje = QDate::currentDate();
    cbMesInicial->setCurrentIndex(0);
    cbAnoInicial->setCurrentText(QString::number(hoje.year()));
    cbMesFinal->setCurrentIndex(hoje.month() - 1);
    cbAnoFinal->setCurrentText(QString::number(hoje.year()));
    // An index outside 0 to 5 falls back to the first kind.
    cbRelatorio->setCurrentIndex(i_grafico >= 0 && i_grafico <= 5 ? i_grafico : 0);
    // Called by hand because the combo sends no signal when the index stays at 0, and the filter
    // page must be right in that case too.
    cbRelatorioChange();
    // Room for the legend's names with their values; the screen's fitting shrinks it on a small screen.
    resize(1280, 700);
}

TfrmGraficoVendas::~TfrmGraficoVendas() = default;

// The preparation runs on the first show only, so showing the window again keeps the user's dates
// and chart. The flag is set before FormShow, which may open a message and let other events run,
// so a second show event cannot start it again.
void TfrmGraficoVendas::showEvent(QShowEvent *e)
{
    TfrmModelo::showEvent(e);
    if (m_mostrado)
        return;
    m_mostrado = true;
    guarded([this] { FormShow(); });
}

// The dates must be set first, because the opening at the end reads them for its query.
void TfrmGraficoVendas::FormShow()
{
    periodoMesAtual(dtpDataInicial, dtpDataFinal);
    cbRelatorioChange();
    btAbrirRegistroClick();
}

// Kinds 3 and 5 are always in money, so "Valor" is forced and the choice locked. The profit query
// ignores that choice, but the opening code takes the number format from the same button, and
// without forcing it profit could be shown as a quantity. "Valor" stays checked after moving to
// another kind.
void TfrmGraficoVendas::cbRelatorioChange()
{
    const int k = cbRelatorio->currentIndex();
    const bool mensal = k == 5;
    stFiltros->setCurrentIndex(mensal ? 1 : 0);
    grAnalisar->setEnabled(k != 3 && !mensal);
    if (k == 3 || mensal)
        rgFiltroTipo->button(1)->setChecked(true);
    // The constructor also calls this method, when there is no visible window to fit yet.
    if (isVisible())
        ajustaNaTela(this);
}

// Returns the texts as desenha wrote them, with the value or share included, and an empty list
// when nothing was drawn. The const_cast is there only because markers takes a non-const pointer.
QStringList TfrmGraficoVendas::legenda(int grafico) const
{
    QStringList r;
    const QPieSeries *s = serie(grafico);
    const QChartView *v = grafico == 2 ? DBChart2 : DBChart1;
    if (s)
        for (const QLegendMarker *m : v->chart()->legend()->markers(const_cast<QPieSeries *>(s)))
            r << m->label();
    return r;
}

// A chart holds at most one series, since desenha clears it before adding. Any number other than 2
// means the first chart, and the result is null before the first drawing.
QPieSeries *TfrmGraficoVendas::serie(int grafico) const
{
    const QChartView *v = grafico == 2 ? DBChart2 : DBChart1;
    const auto series = v->chart()->series();
    return series.isEmpty() ? nullptr : qobject_cast<QPieSeries *>(series.first());
}

// Replaces the chart's content with one slice per row, in row order. The column name "mes" is what
// switches on the month padding, so renaming it in the query changes the labels.
void TfrmGraficoVendas::desenha(QChartView *view, const Result &linhas, const QString &campoRotulo, const QString &campoValor,
                                bool porValor)
{
    QChart *chart = view->chart();
    // This deletes the old series and its slices, so a pointer obtained earlier from serie() must
    // not be kept across a drawing.
    chart->removeAllSeries();
    auto *serie = new QPieSeries(chart);
    const bool porcentagem = rgFiltroGraficoTipoValor->checkedId() == 0;
    const QString mascara = porValor ? QStringLiteral("R$ #,##0.00") : QStringLiteral("0.###");
    for (int i = 0; i < linhas.rowCount(); ++i) {
        const QString rotulo = campoRotulo == QLatin1String("mes") ? rotuloMes(linhas.field(i, campoRotulo).asString())
                                                                   : linhas.field(i, campoRotulo).asString();
        const Currency valor = linhas.field(i, campoValor).asCurrency();
        QPieSlice *fatia = serie->append(rotulo, valor.toDouble());
        // The slice stores its value as a double, so the text is made from the exact Currency now
        // and kept with the slice for the legend.
        fatia->setProperty("valorTexto", reports::formatNumber(QVariant::fromValue(valor), mascara));
    }
    chart->addSeries(serie);
    serie->setLabelsVisible(true);
    // The legend lists the value (or the share) to the right of each slice's label.
    const QList<QLegendMarker *> marcadores = chart->legend()->markers(serie);
    for (int i = 0; i < marcadores.size() && i < serie->count(); ++i) {
        const QPieSlice *fatia = serie->slices()[i];
        // percentage() is a fraction of the sum: slices of 30 and 10 give 0.75 for the first,
        // shown as 75%.
        const QString extra = porcentagem ? reports::formatNumber(QVariant::fromValue(Currency::fromDouble(fatia->percentage() * 100)),
                                                                   QStringLiteral("0.##")) + QStringLiteral("%")
                                          : fatia->property("valorTexto").toString();
        // Only the marker's text is changed; the slice keeps its plain label.
        marcadores[i]->setLabel(fatia->label() + QStringLiteral("  ") + extra);
    }
    chart->legend()->setVisible(ckMostraLegenda->isChecked());
    stGraficos->setCurrentWidget(view);
    // Needed even after setCurrentWidget, which does nothing when this chart is already the
    // current page, and the opening code has just hidden both.
    view->show();
}

// Hides both charts first, so that a refused period or an empty monthly result leaves no earlier
// chart on screen beside the new filters.
void TfrmGraficoVendas::btAbrirRegistroClick()
{
    const int k = cbRelatorio->currentIndex();
    DBChart1->hide();
    DBChart2->hide();
    Connection &c = conexao();
    const QString semDados = QStringLiteral("Sem dados para exibir com estes critérios de pesquisa!");
    if (k != 5) {
        FiltroGrafico f;
        f.empresa = RecProj().iEmp;
        f.tipo = k;
        f.inicial = dtpDataInicial->date();
        f.final_ = dtpDataFinal->date();
        f.tipoVenda = qMax(0, rgFiltro->checkedId());
        f.porValor = rgFiltroTipo->checkedId() == 1;
        f.registros = edNroRec->value();
        const ConsultaRelatorio q = MontaSqlGrafico(f);
        const Result r = c.exec(q.sql, q.params);
        // The message does not end the work here: the empty result is still drawn, which removes
        // the slices of the previous search.
        if (r.isEmpty())
            informacao(semDados);
        desenha(DBChart1, r, QStringLiteral("descricao"), QStringLiteral("valor"), f.porValor);
        return;
    }
    // Checks one month and year pair, moving the focus to the wrong field. The two outputs may be
    // used only when it returns true. A combo without a selection has index -1, so the month
    // becomes 0 and is refused.
    const auto confere = [](QComboBox *mes, QComboBox *ano, int &mesOk, int &anoOk) {
        mesOk = mes->currentIndex() + 1;
        if (mesOk < 1) {
            aviso(QStringLiteral("INFORME UM MÊS VÁLIDO"), QStringLiteral("ALERTA"));
            mes->setFocus();
            return false;
        }
        bool ok = false;
        anoOk = ano->currentText().trimmed().toInt(&ok);
        if (!ok || anoOk < 1 || anoOk > 9999) {
            aviso(QStringLiteral("INFORME UM ANO VÁLIDO"), QStringLiteral("ALERTA"));
            ano->setFocus();
            return false;
        }
        return true;
    };
    int mesIni = 0, anoIni = 0, mesFim = 0, anoFim = 0;
    // The second pair is not checked when the first fails, so the user gets one warning at a time.
    if (!confere(cbMesInicial, cbAnoInicial, mesIni, anoIni) || !confere(cbMesFinal, cbAnoFinal, mesFim, anoFim))
        return;
    const QDate inicial(anoIni, mesIni, 1);
    // Going to the next month's first day and back one gives the last day whatever the month's
    // length: February 2024 goes to 1 March and back to 29 February.
    const QDate final_ = QDate(anoFim, mesFim, 1).addMonths(1).addDays(-1);
    if (mesesEntre(inicial, final_) > 13) {
        aviso(QStringLiteral("INFORME UM PERÍODO MÁXIMO DE 13 MESES"), QStringLiteral("ALERTA"));
        return;
    }
    const ConsultaRelatorio q = MontaSqlFinanceiroAcumulado(RecProj().iEmp, inicial, final_);
    const Result r = c.exec(q.sql, q.params);
    if (r.isEmpty()) {
        informacao(semDados);
        return;
    }
    // The last argument is fixed because a balance is always money, whatever the radio buttons
    // say.
    desenha(DBChart2, r, QStringLiteral("mes"), QStringLiteral("saldo_acumulado"), true);
}

// Renders the chart already drawn, without querying again, and does nothing when that chart has no
// slices.
void TfrmGraficoVendas::btImprimirClick()
{
    QChartView *v = cbRelatorio->currentIndex() == 5 ? DBChart2 : DBChart1;
    const QPieSeries *s = serie(cbRelatorio->currentIndex() == 5 ? 2 : 1);
    if (!s || s->count() == 0)
        return;
    // The chart drawn at print resolution on a landscape page.
    const QSize tamanho(1600, 1000);
    QImage imagem(tamanho, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so the background must be filled before painting.
    imagem.fill(Qt::white);
    {
        // The inner block ends the painter before the image is handed to the report.
        QPainter p(&imagem);
        p.setRenderHint(QPainter::Antialiasing);
        const QSize antes = v->size();
        // The view takes the image's size for the rendering so that the chart is laid out for 1600
        // x 1000 instead of enlarging the screen layout. Its old size is put back straight after.
        v->resize(tamanho);
        v->render(&p);
        v->resize(antes);
    }
    reports::Report rep;
    rep.page = reports::PageSetup::a4(true);
    rep.title = windowTitle();
    reports::Band &t = rep.titleBand();
    // The band must hold the title and the image, which ends at 30 + 650 = 680.
    t.height = 700;
    auto &titulo = t.add<reports::Label>(QStringLiteral("lbTitulo"), {0, 0, 1046, 24});
    titulo.text = cbRelatorio->currentText();
    titulo.font.bold = true;
    titulo.font.size = 14;
    // The box is 1046 / 650 = 1.61 times as wide as high, close to the image's 1.6, so little
    // space is lost at the sides.
    auto &img = t.add<reports::Image>(QStringLiteral("imgGrafico"), {0, 30, 1046, 650});
    img.image = imagem;
    img.center = true;
    reports::PreviewOptions o;
    o.title = windowTitle();
    o.job.title = windowTitle();
    reports::showPreview(rep.prepare(), o);
}

} // namespace backoffice
