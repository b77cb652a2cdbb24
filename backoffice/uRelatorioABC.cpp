/*
 * Builds and prints three reports: sales measured by product or category, sales by form of
 * payment, and the audit log. The MontaSql functions turn the chosen filters into SQL text plus
 * its named values, abreConsulta runs them, and a ModeloRelatorio lays the rows out for
 * mostraRelatorio. The two ABC screens share a base dialog with the period, the grid and m_pronto,
 * the result of the last search. Printing there works on that result and the filters saved with
 * it, so a search has to come first. The audit screen has no grid and queries at the moment of
 * printing.
 */
#include "backoffice/uRelatorioABC.h"

#include "backoffice/PeriodoRelatorio.h"
#include "backoffice/TelaRelatorio.h"
#include "backoffice/uRelatorioVendas.h"
#include "core/AppContext.h"
#include "core/Dialogs.h"
#include "core/Projeto.h"
#include "core/QueryDataSource.h"

#include <QVBoxLayout>

namespace backoffice {

using namespace core;

namespace {

const QString kSemDados = QStringLiteral("Sem dados no período selecionado!");
const QString kPaginacao = QStringLiteral("Página [PAGE#] de [TOTALPAGES#]");

// Closed sales of the company from the start at 00:00 up to 00:00 of the day after the end, left out.
Params parametrosPeriodo(int empresa, const QDate &inicial, const QDate &final_)
{
    // For 1 to 31 March, ini is 1 March 00:00 and fim is 1 April 00:00, so a sale at 23:59:59 on
    // the 31st still counts. The keys must match the :emp, :ini and :fim written in
    // kVendasDoPeriodo.
    const Periodo p = periodoRelatorio(inicial, final_);
    return {{QStringLiteral("emp"), empresa}, {QStringLiteral("ini"), p.inicio}, {QStringLiteral("fim"), p.fim}};
}

// Shared by both ABC queries, which must give the sales table the alias v. The upper bound is <
// and not <= because :fim is already the first moment after the period.
const char *const kVendasDoPeriodo = "v.emp_001 = :emp and v.sit_001 = 1 and v.ven_004 >= :ini and v.ven_004 < :fim";


// The parent passed in owns the grid and deletes it. Editing is off because the cells only mirror
// a query result and nothing writes them back.
QTableWidget *novaGrade(QWidget *pai)
{
    auto *g = new QTableWidget(pai);
    g->setObjectName(QStringLiteral("grid"));
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    return g;
}

// A numeric column that also takes part in the totals. The mask defaults to two decimals;
// quantities pass their own.
ColunaRelatorio numero(const QString &titulo, const QString &campo, const QString &mascara = QStringLiteral("#,##0.00"))
{
    return {titulo, campo, 72, mascara, true, true};
}

} // namespace

// Has to agree with the codes tested in MontaSqlABC: 1 and 2 are named, and any other value, 0
// included, means quantity in both places.
QString textoAnaliseABC(int analise)
{
    return analise == 1 ? QStringLiteral("Lucro") : analise == 2 ? QStringLiteral("Valor de venda") : QStringLiteral("Quantidade");
}

// Works in steps: itens gathers the sold items with cost and total, medidas adds the chosen
// measure to each, total and total_cat sum it, and the final select groups the items and divides
// by those sums. The text pieces chosen below fill %1, %2 and %3.
ConsultaRelatorio MontaSqlABC(const FiltroABC &f)
{
    // Example: 3 units sold for 30 in total, with mat_012 = 4 and mat_006 = 1, cost (4 + 1) * 3 =
    // 15. The measure is then 15 for profit, 30 for sale value and 3 for quantity.
    const QString medida = f.analise == 1   ? QStringLiteral("i.total - i.custo")
                           : f.analise == 2 ? QStringLiteral("i.total")
                                            : QStringLiteral("i.quantidade");
    const bool porCategoria = f.grupo == 1;
    // Both variants give their columns the same aliases, so the grid and the print layout read
    // either result unchanged. The category number is cast to text because cod_ref stands for a
    // text reference in the product variant.
    const QString chave = porCategoria ? QStringLiteral("c.cat_001 as id_material, c.cat_002 as descricao, "
                                                        "cast(c.cat_001 as varchar) as cod_ref")
                                       : QStringLiteral("m.mat_001 as id_material, m.mat_003 as descricao, m.mat_004 as cod_ref");
    // Must hold each plain column of chave plus c.cat_001 and c.cat_002, which the select lists in
    // both variants; otherwise the database rejects the grouping.
    const QString grupo = porCategoria ? QStringLiteral("c.cat_001, c.cat_002") : QStringLiteral("m.mat_001, m.mat_003, m.mat_004, c.cat_001, c.cat_002");
    // The totals count every item of the period, whatever its product's unit or category row; a period
    // whose measure sums to 0 gives no row.
    const QString sql =
        QStringLiteral("with itens as (select vi.mat_001, m.cat_001 as cat_item, coalesce(vi.ite_002, 0) as quantidade, "
                       "coalesce(vi.ite_005, 0) as total, "
                       "(coalesce(m.mat_012, 0) + coalesce(m.mat_006, 0)) * coalesce(vi.ite_002, 0) as custo "
                       "from venda v join vendaitem vi on vi.ven_001 = v.ven_001 and vi.emp_001 = v.emp_001 "
                       "left join materiais m on m.mat_001 = vi.mat_001 and m.emp_001 = v.emp_001 where ") +
        QLatin1String(kVendasDoPeriodo) +
        QStringLiteral(" and vi.ite_003 > 0 and vi.sit_001 not in (0, 1, 2, 3)), "
                       "medidas as (select i.*, %1 as medida from itens i), "
                       "total as (select sum(medida) as t from medidas), "
                       "total_cat as (select cat_item, sum(medida) as t from medidas group by cat_item) "
                       "select %2, c.cat_001 as id_categoria, c.cat_002 as descricao_categoria, "
                       "sum(i.quantidade) as total_quantidade, sum(i.total) as total_valorvenda, sum(i.custo) as total_custo, "
                       "sum(i.total - i.custo) as total_lucro, sum(i.medida) * 100 / total.t as percent, "
                       "sum(i.medida) * 100 / nullif(tc.t, 0) as percent_cat "
                       "from medidas i join materiais m on m.mat_001 = i.mat_001 and m.emp_001 = :emp "
                       "join unidades u on u.uni_001 = m.uni_001 and u.emp_001 = m.emp_001 "
                       "join categoria c on c.cat_001 = m.cat_001 and c.emp_001 = m.emp_001 "
                       "join total_cat tc on tc.cat_item = m.cat_001 cross join total "
                       "where total.t <> 0 group by %3, total.t, tc.t "
                       "order by c.cat_001, c.cat_002, sum(i.medida) desc, 1")
            .arg(medida, chave, grupo);
    return {sql, parametrosPeriodo(f.empresa, f.inicial, f.final_)};
}

ConsultaRelatorio MontaSqlABCPagamentos(int empresa, const QDate &inicial, const QDate &final_)
{
    // The total is taken before the join with formapgto, so a payment whose form has no row there
    // still weighs in the percentages. With payments of 150 and 50, the shares are 75 and 25.
    // Equal amounts are ordered by the form's code to keep the listing stable.
    const QString sql =
        QStringLiteral("with pagamentos as (select ei.id_formapgto, coalesce(ei.ite_003, 0) as valor from venda v "
                       "join encerravenda e on e.emp_001 = v.emp_001 and e.ven_001 = v.ven_001 "
                       "join encerravendaitem ei on ei.emp_001 = e.emp_001 and ei.enc_001 = e.enc_001 where ") +
        QLatin1String(kVendasDoPeriodo) +
        QStringLiteral("), total as (select sum(valor) as t from pagamentos) "
                       "select f.for_001 as id_forma, f.for_002 as descricao_forma, sum(p.valor) as total_valor, "
                       "sum(p.valor) * 100 / total.t as percent "
                       "from pagamentos p join formapgto f on f.emp_001 = :emp and f.for_001 = p.id_formapgto cross join total "
                       "where total.t <> 0 group by f.for_001, f.for_002, total.t order by total_valor desc, f.for_001");
    return {sql, parametrosPeriodo(empresa, inicial, final_)};
}

ConsultaRelatorio MontaSqlAuditoria(const QDate &inicial, const QDate &final_, int tipoVenda)
{
    // Conditions are collected first and turned into text by where(); filtraTipoVenda must
    // therefore run before the SQL is put together.
    FiltroSql f;
    f.e(condicaoPeriodo(QStringLiteral("a.data"), QStringLiteral("ini"), QStringLiteral("fim")));
    filtraTipoVenda(f, tipoVenda, QStringLiteral("a.tipo"));
    // Each half of the description gets its own coalesce, as joining text with a null gives null
    // and would lose the other half. The inner join leaves out entries whose user has no row in
    // usuarios.
    const QString sql = QStringLiteral("select a.data, trim(coalesce(a.descricao, '') || ' ' || coalesce(a.descricao2, '')) as acao, "
                                       "a.descricao, a.descricao2, u.usu_002 as nome_usuario "
                                       "from auditoria a join usuarios u on u.usu_001 = a.usuario ") +
                        f.where() + QStringLiteral(" order by a.data, a.id");
    const Periodo p = periodoRelatorio(inicial, final_);
    // The period condition was added above without values, so com supplies ini and fim here, next
    // to whatever the sale kind filter has gathered.
    return {sql, f.com({{QStringLiteral("ini"), p.inicio}, {QStringLiteral("fim"), p.fim}})};
}

// ---- the screens ----

TfrmRelatorioFiltrado::TfrmRelatorioFiltrado(QWidget *owner, const QString &titulo) : TfrmModelo(owner)
{
    setWindowTitle(titulo);
    auto *l = new QVBoxLayout(pnPrincipal);
    novoPeriodo(pnPrincipal, l, dtpDataInicial, dtpDataFinal);
    grid = novaGrade(pnPrincipal);
    l->addWidget(grid);
    btPesquisar = novoBotao("btPesquisar", QStringLiteral("Filtrar"));
    btImprimir = novoBotao("btImprimir", QStringLiteral("Imprimir"));
    btSair = novoBotao("btSair", QStringLiteral("Sair"));
    // The lambda calls a virtual method, so the click reaches the version of the derived screen
    // even though the connection is made here, before that screen's own constructor body has run.
    connect(btPesquisar, &QPushButton::clicked, this, [this] { guarded([this] { btPesquisarClick(); }); });
    connect(btImprimir, &QPushButton::clicked, this, [this] { guarded([this] { btImprimirClick(); }); });
    connect(btSair, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmRelatorioFiltrado::~TfrmRelatorioFiltrado() = default;

void TfrmRelatorioFiltrado::acrescenta(QWidget *w)
{
    // The cast relies on the constructor having given pnPrincipal a QVBoxLayout. Inserting at the
    // grid's index pushes the grid down, so boxes appear above it in the order of the calls.
    auto *l = static_cast<QVBoxLayout *>(pnPrincipal->layout());
    l->insertWidget(l->indexOf(grid), w);
}

TfrmRelatorioABC::TfrmRelatorioABC(QWidget *owner) : TfrmRelatorioFiltrado(owner, QStringLiteral("Relatório Curva ABC"))
{
    gbAnalise = new QGroupBox(QStringLiteral("Análise por"), pnPrincipal);
    // The button ids are used directly as FiltroABC::analise and, below, as grupo, so the order of
    // the captions is part of the query's contract.
    rgTipoAnalise = novoGrupoRadio(gbAnalise, {QStringLiteral("Quantidade"), QStringLiteral("Lucro"), QStringLiteral("Valor de venda")});
    gbGrupo = new QGroupBox(QStringLiteral("Agrupar"), pnPrincipal);
    rgTipoGrupo = novoGrupoRadio(gbGrupo, {QStringLiteral("Produto"), QStringLiteral("Categoria")});
    acrescenta(gbAnalise);
    acrescenta(gbGrupo);
}

void TfrmRelatorioABC::btPesquisarClick()
{
    // The old result and grid rows go before the new query runs. If the query fails, printing
    // finds no result instead of the rows of an earlier period.
    m_pronto.reset();
    preencheGrade(grid, nullptr, {});
    // The filters are saved because the user may change the screen between searching and printing.
    // checkedId() is -1 when no button is checked; qMax turns that into 0, quantity or product.
    m_filtrado = {RecProj().iEmp, dtpDataInicial->date(), dtpDataFinal->date(), qMax(0, rgTipoAnalise->checkedId()),
                  qMax(0, rgTipoGrupo->checkedId())};
    m_pronto = abreConsulta(MontaSqlABC(m_filtrado));
    preencheGrade(grid, m_pronto->dados.get(),
                  {{QStringLiteral("Código"), QStringLiteral("cod_ref"), {}},
                   {QStringLiteral("Descrição"), QStringLiteral("descricao"), {}},
                   {QStringLiteral("Quantidade"), QStringLiteral("total_quantidade"), QStringLiteral("#,##0.###")},
                   {QStringLiteral("Total Venda"), QStringLiteral("total_valorvenda"), QStringLiteral("#,##0.00")},
                   {QStringLiteral("Total Custo"), QStringLiteral("total_custo"), QStringLiteral("#,##0.00")},
                   {QStringLiteral("Total Lucro"), QStringLiteral("total_lucro"), QStringLiteral("#,##0.00")},
                   {QStringLiteral("%"), QStringLiteral("percent"), QStringLiteral("#,##0.00")},
                   {QStringLiteral("% Categoria"), QStringLiteral("percent_cat"), QStringLiteral("#,##0.00")}});
}

void TfrmRelatorioABC::btImprimirClick()
{
    // The null test must come first: m_pronto is empty until a search has succeeded.
    if (!m_pronto || m_pronto->linhas() == 0) {
        informacao(kSemDados);
        return;
    }
    ModeloRelatorio m;
    m.nome = QStringLiteral("repCurvaABC");
    m.titulo = QStringLiteral("RELATÓRIO CURVA ABC DE VENDAS");
    m.subtitulos = {QStringLiteral("Período: [sPeriodo]"), QStringLiteral("Análise por: [sAnalise]")};
    m.paginacao = kPaginacao;
    m.rotuloTotal = QStringLiteral("TOTAL FINAL");
    // Taken from the saved filter and not from the radio buttons, since the layout has to fit the
    // rows already loaded.
    const bool porProduto = m_filtrado.grupo == 0;
    m.colunas = {{QStringLiteral("Código"), QStringLiteral("cod_ref"), LarguraCodigo, {}, false, false},
                 {porProduto ? QStringLiteral("Produto") : QStringLiteral("Categoria"), QStringLiteral("descricao"), 174, {}, false, false},
                 numero(QStringLiteral("Quantidade"), QStringLiteral("total_quantidade"), QStringLiteral("#,##0.###")),
                 numero(QStringLiteral("Total Venda"), QStringLiteral("total_valorvenda")),
                 numero(QStringLiteral("Total Custo"), QStringLiteral("total_custo")),
                 numero(QStringLiteral("Total Lucro"), QStringLiteral("total_lucro"))};
    // Breaking on id_categoria works because MontaSqlABC sorts by category first, which keeps its
    // products together. When the rows are categories themselves, the share within the category
    // adds nothing and is left out.
    if (porProduto) {
        m.colunas << numero(QStringLiteral("% Categoria"), QStringLiteral("percent_cat"));
        m.campoGrupo = QStringLiteral("id_categoria");
        m.cabecalhoGrupo = QStringLiteral("[descricao_categoria]");
        m.rodapeGrupo = QStringLiteral("TOTAL [descricao_categoria]");
    }
    m.colunas << numero(QStringLiteral("% Total"), QStringLiteral("percent"));
    // Fills the bracketed names used in the subtitles; the keys must be spelled the same in both
    // places.
    const QVariantMap vars{{QStringLiteral("sPeriodo"), textoPeriodo(m_filtrado.inicial, m_filtrado.final_)},
                           {QStringLiteral("sAnalise"), textoAnaliseABC(m_filtrado.analise)}};
    m_pronto->monta(m, vars);
    mostraRelatorio(*m_pronto, windowTitle());
}

TfrmRelatorioABCPagamentos::TfrmRelatorioABCPagamentos(QWidget *owner)
    : TfrmRelatorioFiltrado(owner, QStringLiteral("Relatório Curva ABC Pagamentos"))
{
}

void TfrmRelatorioABCPagamentos::btPesquisarClick()
{
    m_pronto.reset();
    preencheGrade(grid, nullptr, {});
    // Saved for the printed subtitle, which must show the period of these rows even if the date
    // fields change later.
    m_inicial = dtpDataInicial->date();
    m_final = dtpDataFinal->date();
    m_pronto = abreConsulta(MontaSqlABCPagamentos(RecProj().iEmp, m_inicial, m_final));
    preencheGrade(grid, m_pronto->dados.get(),
                  {{QStringLiteral("Código"), QStringLiteral("id_forma"), {}},
                   {QStringLiteral("Descrição"), QStringLiteral("descricao_forma"), {}},
                   {QStringLiteral("Total"), QStringLiteral("total_valor"), QStringLiteral("#,##0.00")},
                   {QStringLiteral("%"), QStringLiteral("percent"), QStringLiteral("#,##0.00")}});
}

void TfrmRelatorioABCPagamentos::btImprimirClick()
{
    if (!m_pronto || m_pronto->linhas() == 0) {
        informacao(kSemDados);
        return;
    }
    ModeloRelatorio m;
    m.nome = QStringLiteral("repCurvaABCPagamentos");
    m.titulo = QStringLiteral("RELATÓRIO CURVA ABC DE PAGAMENTOS");
    m.subtitulos = {QStringLiteral("Período: [sPeriodo]")};
    m.paginacao = kPaginacao;
    m.rotuloTotal = QStringLiteral("TOTAL");
    // No group field is set, so the forms of payment print as one list in the query's order,
    // largest amount first.
    m.colunas = {{QStringLiteral("Código"), QStringLiteral("id_forma"), 60, {}, false, false},
                 {QStringLiteral("Forma de pagamento"), QStringLiteral("descricao_forma"), 250, {}, false, false},
                 numero(QStringLiteral("Total Venda"), QStringLiteral("total_valor")),
                 numero(QStringLiteral("% Total"), QStringLiteral("percent"))};
    m_pronto->monta(m, {{QStringLiteral("sPeriodo"), textoPeriodo(m_inicial, m_final)}});
    mostraRelatorio(*m_pronto, windowTitle());
}

// ---- audit ----

TFmRelAuditoria::TFmRelAuditoria(QWidget *owner) : TfrmModelo(owner)
{
    setWindowTitle(QStringLiteral("Auditoria do Sistema"));
    auto *l = new QVBoxLayout(pnPrincipal);
    novoPeriodo(pnPrincipal, l, dtpDataInicial, dtpDataFinal);
    // Set after novoPeriodo, which creates the field, so that the audit period starts today.
    dtpDataInicial->setDate(QDate::currentDate());
    gbFiltro = new QGroupBox(QStringLiteral("Filtrar por"), pnPrincipal);
    // The position of each caption is the tipoVenda passed to MontaSqlAuditoria: 0 applies to all,
    // 1 to 5 to one kind.
    rgFiltro = novoGrupoRadio(gbFiltro, {QStringLiteral("Todos"), QStringLiteral("Mesa"), QStringLiteral("Delivery"),
                                         QStringLiteral("Balcão"), QStringLiteral("Comanda"), QStringLiteral("PDV")});
    l->addWidget(gbFiltro);
    btImprimir = novoBotao("btImprimir", QStringLiteral("Imprimir"));
    btSair = novoBotao("btSair", QStringLiteral("Sair"));
    conecta(btImprimir, this, &TFmRelAuditoria::btImprimirClick);
    connect(btSair, &QPushButton::clicked, this, &QDialog::reject);
}

TFmRelAuditoria::~TFmRelAuditoria() = default;

void TFmRelAuditoria::btImprimirClick()
{
    // Queries afresh on each click and replaces the previous result. Unlike the ABC screens, an
    // empty result isn't stopped here.
    m_pronto = abreConsulta(MontaSqlAuditoria(dtpDataInicial->date(), dtpDataFinal->date(), qMax(0, rgFiltro->checkedId())));
    ModeloRelatorio m;
    m.nome = QStringLiteral("repAuditoria");
    m.titulo = QStringLiteral("[sTituloRep]");
    m.subtitulos = {QStringLiteral("[sTituloRep2]")};
    m.paginacao = kPaginacao;
    m.colunas = {{QStringLiteral("Data e hora"), QStringLiteral("data"), 110, QStringLiteral("dd/mm/yyyy hh:nn:ss"), false, false},
                 {QStringLiteral("Ação/Operação"), QStringLiteral("acao"), 480, {}, false, false},
                 {QStringLiteral("Usuário"), QStringLiteral("nome_usuario"), 120, {}, false, false}};
    // The title and subtitle of this layout are placeholders themselves, so both texts come from
    // this map.
    const QVariantMap vars{{QStringLiteral("sTituloRep"), QStringLiteral("RELATÓRIO DE AUDITORIA")},
                           {QStringLiteral("sTituloRep2"), textoPeriodoDeAte(dtpDataInicial->date(), dtpDataFinal->date())}};
    m_pronto->monta(m, vars);
    mostraRelatorio(*m_pronto, windowTitle());
}

} // namespace backoffice
