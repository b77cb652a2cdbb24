/*
 * Builds the customer-related reports: purchase history, manual account movements and birthdays.
 * The MontaSql functions turn plain filter values into SQL text plus named parameters and touch no
 * widget; the dialogs collect the filters, run the queries, describe the template and open the
 * preview. Each dialog keeps its report in m_pronto, so the data stays alive while it is shown.
 * The history dialog also has a search step that fills a grid, and printing repeats that step
 * first, so paper and grid come from the same filter. The history items query embeds the sales
 * query and therefore shares its parameter names.
 */
#include "backoffice/uRelatoriosCliente.h"

#include "backoffice/PeriodoRelatorio.h"
#include "backoffice/TelaRelatorio.h"
#include "backoffice/uRelatorioVendas.h"
#include "core/AppContext.h"
#include "core/Dialogs.h"
#include "core/Funcoes_XE.h"
#include "core/Projeto.h"
#include "platform/reports/Format.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace backoffice {

using namespace core;

// Sets both ends as dates that belong to the period. An enum value without a case would leave the
// two dates as they came in, so a new shortcut needs its own case here.
void periodoAtalho(AtalhoData a, const QDate &hoje, QDate &inicial, QDate &final_)
{
    switch (a) {
    case AtalhoData::Hoje:
        inicial = final_ = hoje;
        break;
    case AtalhoData::Ontem:
        inicial = final_ = hoje.addDays(-1);
        break;
    // Runs to the last day of the month, not to today. For 15 March 2024: 1 March plus one month
    // is 1 April, minus one day is 31 March.
    case AtalhoData::MesAtual:
        inicial = QDate(hoje.year(), hoje.month(), 1);
        final_ = inicial.addMonths(1).addDays(-1);
        break;
    // Going through the first of the month avoids month-length trouble. For 15 March 2024 the
    // start is 1 February and the end, the day before 1 March, is 29 February.
    case AtalhoData::MesAnterior:
        inicial = QDate(hoje.year(), hoje.month(), 1).addMonths(-1);
        final_ = QDate(hoje.year(), hoje.month(), 1).addDays(-1);
        break;
    }
}

namespace {

// True for the kinds whose query returns grouped sums instead of one row per sale; the SQL, the
// hidden grid columns and the template all branch on it.
bool somado(int relatorio) { return relatorio == Somatoria || relatorio == SomatoriaConvenio; }

// Conditions shared by the per-sale and the summed history. Each value is added together with its
// condition, so parametros() matches the placeholders in the text.
FiltroSql filtroHistorico(const FiltroHistorico &f)
{
    FiltroSql fl;
    fl.e(QStringLiteral("v.emp_001 = :emp"), {{QStringLiteral("emp"), f.empresa}});
    const Periodo p = periodoRelatorio(f.inicial, f.final_);
    fl.e(condicaoPeriodo(QStringLiteral("v.ven_004"), QStringLiteral("dini"), QStringLiteral("dfim")),
         {{QStringLiteral("dini"), p.inicio}, {QStringLiteral("dfim"), p.fim}});
    filtraTipoVenda(fl, f.tipoVenda);
    // A code below 1 means no customer was chosen, so no condition is added and sales without a
    // customer stay in the list.
    if (f.cliente >= 1)
        fl.e(QStringLiteral("v.cli_001 = :cli"), {{QStringLiteral("cli"), f.cliente}});
    // 1 selects open sales, 2 closed ones and other values both. Even "both" is a fixed list, so a
    // sale in another status, such as the cancelled status 2, does not enter the history.
    fl.e(f.situacao == 1   ? QStringLiteral("v.sit_001 in (8, 21, 6)")
         : f.situacao == 2 ? QStringLiteral("v.sit_001 = 1")
                           : QStringLiteral("v.sit_001 in (1, 8, 21, 6)"));
    return fl;
}

// Shared by both forms of the history query, which rely on these aliases. The left joins keep
// sales without a customer, table, seller or agreement, while the opening user must exist. cv
// reads cl, so it has to come after it, and the spaces at both ends separate the joined SQL
// pieces.
const char *const kJuncoesHistorico =
    " from venda v join usuarios us on us.usu_001 = v.usu_001_1"
    " left join clientes cl on cl.cli_001 = v.cli_001 and cl.emp_001 = v.emp_001"
    " left join mesa me on me.mes_001 = v.ven_025 and me.emp_001 = v.emp_001"
    " left join usuarios ve on ve.usu_001 = v.id_vendedor"
    " left join convenio cv on cv.id_convenio = cl.id_convenio and cv.id_empresa = cl.emp_001 ";

const QString kPaginacao = QStringLiteral("Página [PAGE#] de [TOTALPAGES#]");

// A mask also switches on the numeric flag. Date columns need a mask without that flag, so they
// are written out in full where they are used.
ColunaRelatorio coluna(const QString &titulo, const char *campo, double largura, const QString &mascara = {}, bool soma = false)
{
    return {titulo, QLatin1String(campo), largura, mascara, !mascara.isEmpty(), soma};
}

const QString kMoeda = QStringLiteral("#,##0.00");

// Adds up a column over rows already loaded, without another query; no rows leave the total at its
// initial value.
Currency totalDe(const QueryDataSource &d, const char *campo)
{
    Currency t;
    for (int i = 0; i < d.rowCount(); ++i)
        t += d.result().field(i, QLatin1String(campo)).asCurrency();
    return t;
}


} // namespace

// Produces either one row per sale or grouped sums. Both forms use the same aliases for customer,
// totals and status, so the search totals, the grid and the templates can read either one.
ConsultaRelatorio MontaSqlHistorico(const FiltroHistorico &f)
{
    const FiltroSql fl = filtroHistorico(f);
    QString sql;
    if (somado(f.relatorio)) {
        // Columns that make no sense for a sum are filled with constants to keep the shape of the
        // per-sale form. Status is part of the grouping, so a customer with open and closed sales
        // gets two rows. Sorting by agreement first keeps the rows of each agreement together for
        // the grouped report.
        sql = QStringLiteral("select v.emp_001, 0 as ven_001, 0 as nro_venda, cl.cli_002 as nome_cliente, cl.cli_012 as telefone1, "
                             "cl.cli_013 as telefone2, '' as nome_usuario, '' as tipo_venda, date '2017-01-01' as data_venda, "
                             "sum(v.ven_009) as total_venda, sum(coalesce(v.ven_007, 0)) as desconto, "
                             "sum(coalesce(v.ven_008, 0)) as acrescimo, v.sit_001, fn_situacoes(v.sit_001) as desc_status, "
                             "'' as nome_vendedor, cl.id_convenio, cv.descricao") +
              QLatin1String(kJuncoesHistorico) + fl.where() +
              QStringLiteral(" group by v.emp_001, cl.cli_002, cl.cli_012, cl.cli_013, v.sit_001, cl.id_convenio, cv.descricao "
                             "order by cl.id_convenio, cl.cli_002, sum(v.ven_009)");
    } else {
        // The special kind takes its total from v.total_venda instead of v.ven_009 and leaves out
        // the agreement columns. Both replacements go through a single arg() call.
        const bool especial = f.relatorio == Especial;
        sql = QStringLiteral("select v.ven_001, v.emp_001, v.ven_029 as nro_venda, cl.cli_002 as nome_cliente, cl.cli_012 as telefone1, "
                             "cl.cli_013 as telefone2, us.usu_002 as nome_usuario, "
                             "case v.ven_024 when 'M' then cast(me.mes_002 as varchar) when 'B' then 'Balcão' "
                             "when 'C' then 'COMANDA ' || coalesce(cast(v.ven_026 as varchar), '') when 'D' then 'Delivery' "
                             "when 'P' then 'PDV' else 'Outro' end as tipo_venda, v.ven_004 as data_venda, %1 as total_venda, "
                             "coalesce(v.ven_007, 0) as desconto, coalesce(v.ven_008, 0) as acrescimo, v.sit_001, "
                             "fn_situacoes(v.sit_001) as desc_status, ve.usu_002 as nome_vendedor%2")
                  .arg(especial ? QStringLiteral("v.total_venda") : QStringLiteral("v.ven_009"),
                       especial ? QString() : QStringLiteral(", cl.id_convenio, cv.descricao")) +
              QLatin1String(kJuncoesHistorico) + fl.where() + QStringLiteral(" order by v.ven_004, v.ven_001");
    }
    return {sql, fl.parametros()};
}

// Lists the items of the sales that MontaSqlHistorico selects, by using that query as a subselect.
// This needs the per-sale form, because the summed one returns 0 as ven_001. With exibeItens false
// the query yields its columns but no rows.
ConsultaRelatorio MontaSqlHistoricoItens(const FiltroHistorico &f, bool exibeItens)
{
    const ConsultaRelatorio h = MontaSqlHistorico(f);
    // The embedded query brings its placeholders along, so its parameters are copied and the flag
    // is added; the :emp of the outer query is served by the same value.
    Params p = h.params;
    p.append({QStringLiteral("flag_exibe_itens"), exibeItens});
    // A size letter becomes its description in brackets, or the letter itself when no description
    // exists. Sizes are joined by company alone, so that table must hold one row per company or
    // the items would repeat. nullif avoids a division by zero: 2 x 50.00 with a discount of 10.00
    // gives 10 percent, while a zero base gives null.
    const QString sql =
        QStringLiteral("select vi.ven_001, vi.ite_001 as nro_item, vi.ite_002 as quantidade, vi.ite_003 as valor_unitario, "
                       "m.mat_004 as cod_material, m.mat_003 || case when vi.b_venda_tamanho and vi.tamanho in ('P', 'M', 'G', 'GG', 'E') "
                       "then ' [' || coalesce(case vi.tamanho when 'P' then dt.tamanho_p when 'M' then dt.tamanho_m "
                       "when 'G' then dt.tamanho_g when 'GG' then dt.tamanho_gg else dt.tamanho_extra end, vi.tamanho) || ']' "
                       "else '' end as descricao_item, vi.ite_006 as observacao, vi.data_hora_lancamento, "
                       "fn_situacoes(vi.sit_001) as desc_status_item, coalesce(vi.desconto, 0) as desconto_item, "
                       "coalesce(vi.acrescimo, 0) as acrescimo_item, vi.ite_005 as valor_total, "
                       "coalesce(vi.desconto, 0) * 100 / nullif(vi.ite_002 * vi.ite_003 + coalesce(vi.acrescimo, 0), 0) as perc_desconto, "
                       "coalesce(vi.item_fracionado, 0) > 0 as fracionado "
                       "from vendaitem vi join materiais m on m.mat_001 = vi.mat_001 and m.emp_001 = vi.emp_001 "
                       "left join desc_tamanho_material dt on dt.id_empresa = vi.emp_001 "
                       "where cast(:flag_exibe_itens as boolean) and vi.emp_001 = :emp and vi.sit_001 not in (0, 1, 2, 3) "
                       "and vi.ven_001 in (select h.ven_001 from (") +
        h.sql + QStringLiteral(") h) order by vi.ven_001, vi.ite_001");
    return {sql, p};
}

// Covers manually entered movements only. Customer 0 means all customers, p.fim is an exclusive
// limit, and the order by customer and type keeps together the rows that the report later groups.
ConsultaRelatorio MontaSqlMovimentoContaCliente(int empresa, int cliente, const QDate &inicial, const QDate &final_)
{
    const Periodo p = periodoRelatorio(inicial, final_);
    return {QStringLiteral("select mc.id_cliente, cl.cli_002 as nome_cliente, mc.data, cl.saldo_atual, cl.limite_credito, "
                           "case mc.tipo_movimento when 'E' then 'Crédito' else 'Débito' end as tipo, mc.valor, mc.id_venda, "
                           "mc.observacao, us.usu_002 as usuario "
                           "from movimentocontacliente mc join clientes cl on cl.cli_001 = mc.id_cliente and cl.emp_001 = mc.id_empresa "
                           "left join usuarios us on us.usu_001 = mc.id_usuario "
                           "where mc.id_empresa = :emp and mc.lancamento_manual and (:cli = 0 or mc.id_cliente = :cli) "
                           "and mc.data >= :ini and mc.data < :fim order by mc.id_cliente, mc.tipo_movimento, mc.data, mc.id_movimento"),
            {{QStringLiteral("emp"), empresa}, {QStringLiteral("cli"), cliente}, {QStringLiteral("ini"), p.inicio}, {QStringLiteral("fim"), p.fim}}};
}

// mes runs from 1 to 12 and is compared without the year; a customer with no birth date never
// matches. Rows follow the day of the month. ultima_compra takes in sales of any status and is
// null for a customer who has none.
ConsultaRelatorio MontaSqlAniversariantes(int empresa, int mes)
{
    return {QStringLiteral("select cl.cli_001, cl.cli_002, cl.cli_012, cl.cli_013, cl.celular1, cl.data_nascimento, "
                           "substr(cl.observacao, 1, 200) as observacao, cl.email, "
                           "(select max(v.ven_004) from venda v where v.emp_001 = cl.emp_001 and v.cli_001 = cl.cli_001) as ultima_compra "
                           "from clientes cl where cl.emp_001 = :emp and extract(month from cl.data_nascimento) = :mes "
                           "order by extract(day from cl.data_nascimento), cl.cli_002"),
            {{QStringLiteral("emp"), empresa}, {QStringLiteral("mes"), mes}}};
}

// ---- the customer field ----

void CampoCliente::monta(QWidget *tela, QWidget *pai, QGridLayout *grade, int linha)
{
    edCodCliente = novoEditCodigo(pai, "edCodCliente", btBuscaCliente, lbCliente, "lbCliente", grade, linha);
    // The connections capture this, so the CampoCliente must stay at its address once monta() has
    // run, as it does as a member of the dialog. Using tela as context drops them when the dialog
    // is destroyed.
    QObject::connect(edCodCliente, &QLineEdit::editingFinished, tela, [this] { guarded([this] { sai(); }); });
    QObject::connect(btBuscaCliente, &QToolButton::clicked, tela, [this, tela] { guarded([this, tela] { busca(tela); }); });
}

// Resolves the typed code to a name and updates cod_cliente, the value the filters read. arg()
// fills in the company here but leaves %d alone, so that marker is still there for the lookup to
// replace with the code.
void CampoCliente::sai()
{
    LookupBuscaExit(cod_cliente, edCodCliente, lbCliente,
                    QStringLiteral("select cli_002 from clientes where cli_001 = %d and emp_001 = %1").arg(RecProj().iEmp),
                    QStringLiteral("Cliente"), false);
}

// editingFinished comes from the Return key or loss of focus, not from text set by code, so a
// successful search has to run the same lookup itself.
void CampoCliente::busca(QWidget *tela)
{
    if (buscaCliente(tela, edCodCliente))
        sai();
}

// ---- purchase history ----

TfrmRelatorioHistoricoVendasCliente::TfrmRelatorioHistoricoVendasCliente(QWidget *owner) : TfrmModelo(owner)
{
    setWindowTitle(QStringLiteral("Histórico  de Vendas"));
    teclas()->enterComoTab = true;
    auto *l = new QVBoxLayout(pnPrincipal);
    novoPeriodo(pnPrincipal, l, dtpDataInicial, dtpDataFinal);
    auto *atalhos = new QHBoxLayout;
    btHoje = new QPushButton(QStringLiteral("Hoje"), pnPrincipal);
    btOntem = new QPushButton(QStringLiteral("Ontem"), pnPrincipal);
    btMesAtual = new QPushButton(QStringLiteral("Mês atual"), pnPrincipal);
    btMesAnterior = new QPushButton(QStringLiteral("Mês anterior"), pnPrincipal);
    const std::pair<QPushButton *, AtalhoData> botoes[] = {{btHoje, AtalhoData::Hoje},
                                                           {btOntem, AtalhoData::Ontem},
                                                           {btMesAtual, AtalhoData::MesAtual},
                                                           {btMesAnterior, AtalhoData::MesAnterior}};
    for (const auto &[b, a] : botoes) {
        atalhos->addWidget(b);
        // A structured binding cannot be captured by a lambda in C++17, hence the copy into an
        // ordinary variable.
        const AtalhoData qual = a;
        connect(b, &QPushButton::clicked, this, [this, qual] { guarded([this, qual] { atalho(qual); }); });
    }
    l->addLayout(atalhos);
    gbTipoVenda = new QGroupBox(QStringLiteral("Tipo de Venda"), pnPrincipal);
    rgFiltroVenda = novoGrupoRadio(gbTipoVenda, {QStringLiteral("Todos"), QStringLiteral("Mesa"), QStringLiteral("Delivery"),
                                                 QStringLiteral("Balcão"), QStringLiteral("Comanda"), QStringLiteral("PDV")});
    gbSituacao = new QGroupBox(QStringLiteral("Situação"), pnPrincipal);
    // The ids are the situacao values that filtroHistorico tests: 0 both, 1 open, 2 closed.
    rgFiltroSituacao = novoGrupoRadio(gbSituacao, {QStringLiteral("Todas"), QStringLiteral("Em aberto"), QStringLiteral("Encerradas")});
    l->addWidget(gbTipoVenda);
    l->addWidget(gbSituacao);
    auto *gc = new QGridLayout;
    gc->addWidget(new QLabel(QStringLiteral("Cliente"), pnPrincipal), 0, 0);
    cliente.monta(this, pnPrincipal, gc, 1);
    l->addLayout(gc);
    cbRelatorio = new QComboBox(pnPrincipal);
    cbRelatorio->setObjectName(QStringLiteral("cbRelatorio"));
    // The selected index is stored as the report kind and compared with Detalhado, Somatoria,
    // Especial and SomatoriaConvenio, so the order of these entries must follow those constants.
    cbRelatorio->addItems({QStringLiteral("Resumido"), QStringLiteral("Detalhado"), QStringLiteral("Somatória de vendas"),
                           QStringLiteral("Especial"), QStringLiteral("Somatória/Convenio")});
    l->addWidget(cbRelatorio);
    grid = new QTableWidget(pnPrincipal);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    l->addWidget(grid);
    auto *rodape = new QHBoxLayout;
    lbNroVendas = new QLabel(pnPrincipal);
    lbTotalDesconto = new QLabel(pnPrincipal);
    lbTotalAcrescimo = new QLabel(pnPrincipal);
    lbValorTotal = new QLabel(pnPrincipal);
    for (QLabel *x : {lbNroVendas, lbTotalDesconto, lbTotalAcrescimo, lbValorTotal})
        rodape->addWidget(x);
    l->addLayout(rodape);
    btPesquisar = novoBotao("btPesquisar", QStringLiteral("Filtrar"));
    btConfirma = novoBotao("btConfirma", QStringLiteral("Imprimir"));
    btSair = novoBotao("btSair", QStringLiteral("Sair"));
    conecta(btPesquisar, this, &TfrmRelatorioHistoricoVendasCliente::btPesquisarClick);
    conecta(btConfirma, this, &TfrmRelatorioHistoricoVendasCliente::btConfirmaClick);
    connect(btSair, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmRelatorioHistoricoVendasCliente::~TfrmRelatorioHistoricoVendasCliente() = default;

// Moves the pickers without searching. The current date is read at the click, so a dialog left
// open past midnight still gives the right "Hoje".
void TfrmRelatorioHistoricoVendasCliente::atalho(AtalhoData a)
{
    QDate i, f;
    periodoAtalho(a, QDate::currentDate(), i, f);
    dtpDataInicial->setDate(i);
    dtpDataFinal->setDate(f);
}

// Reads the widgets into plain values. The clamps replace the -1 of an empty selection with 0,
// which stands for no restriction in both radio groups and for "Resumido" in the combo.
FiltroHistorico TfrmRelatorioHistoricoVendasCliente::filtro() const
{
    FiltroHistorico f;
    f.empresa = RecProj().iEmp;
    f.inicial = dtpDataInicial->date();
    f.final_ = dtpDataFinal->date();
    f.tipoVenda = qMax(0, rgFiltroVenda->checkedId());
    f.situacao = qMax(0, rgFiltroSituacao->checkedId());
    f.cliente = cliente.cod_cliente;
    f.relatorio = qMax(0, cbRelatorio->currentIndex());
    return f;
}

// Loads the sales, their totals and their items for the current filter, then fills the grid.
// m_filtrado keeps the filter that belongs to the loaded rows, and btConfirmaClick works from it
// rather than from the widgets.
void TfrmRelatorioHistoricoVendasCliente::btPesquisarClick()
{
    // The old rows are dropped before anything can fail, so a query that throws does not leave
    // earlier data beside a newer filter.
    m_vendas.reset();
    m_itens.reset();
    m_filtrado = filtro();
    Connection &c = conexao();
    const ConsultaRelatorio q = MontaSqlHistorico(m_filtrado);
    m_vendas = std::make_unique<QueryDataSource>(c.exec(q.sql, q.params));
    // Wraps the same SQL, so the totals obey the same conditions as the rows. With no sales it
    // still returns one row of zeros. Fields are read by position: 0 total, 1 discount, 2
    // surcharge.
    const Result t = c.exec(QStringLiteral("select coalesce(sum(total_venda), 0), coalesce(sum(desconto), 0), "
                                           "coalesce(sum(acrescimo), 0) from (") +
                                q.sql + QStringLiteral(") q"),
                            q.params);
    lbNroVendas->setText(QStringLiteral("Nro. vendas: ") + QString::number(m_vendas->rowCount()));
    lbTotalDesconto->setText(QStringLiteral("Total Desconto: ") + t.field(0, 1).asCurrency().toBr());
    lbTotalAcrescimo->setText(QStringLiteral("Total Acréscimo: ") + t.field(0, 2).asCurrency().toBr());
    lbValorTotal->setText(QStringLiteral("Valor Total: ") + t.field(0, 0).asCurrency().toBr());
    // Runs for each kind, but the flag is true only for the detailed one; the others get an empty
    // result with the same columns.
    const ConsultaRelatorio qi = MontaSqlHistoricoItens(m_filtrado, m_filtrado.relatorio == Detalhado);
    m_itens = std::make_unique<QueryDataSource>(c.exec(qi.sql, qi.params));
    QVector<ColunaGrade> colunas = {{QStringLiteral("Número"), QStringLiteral("nro_venda"), {}},
                                    {QStringLiteral("Cliente"), QStringLiteral("nome_cliente"), {}},
                                    {QStringLiteral("Telefone"), QStringLiteral("telefone1"), {}},
                                    {QStringLiteral("Usuário"), QStringLiteral("nome_usuario"), {}},
                                    {QStringLiteral("Tipo"), QStringLiteral("tipo_venda"), {}},
                                    {QStringLiteral("Data"), QStringLiteral("data_venda"), QStringLiteral("dd/mm/yyyy hh:nn")},
                                    {QStringLiteral("Desconto"), QStringLiteral("desconto"), kMoeda},
                                    {QStringLiteral("Acréscimo"), QStringLiteral("acrescimo"), kMoeda},
                                    {QStringLiteral("Total"), QStringLiteral("total_venda"), kMoeda},
                                    {QStringLiteral("Status"), QStringLiteral("desc_status"), {}}};
    preencheGrade(grid, m_vendas.get(), colunas);
    const bool somada = somado(m_filtrado.relatorio);
    // Number, user, type and date are constants in the summed form. The flag is set in both
    // directions, so the columns return when a per-sale kind is searched next.
    for (int col : {0, 3, 4, 5})
        grid->setColumnHidden(col, somada);
}

// Searches again, then picks the template by kind: sums per customer, one line per sale, or items
// grouped under their sale.
void TfrmRelatorioHistoricoVendasCliente::btConfirmaClick()
{
    btPesquisarClick();
    if (!m_vendas || m_vendas->rowCount() == 0) {
        informacao(QStringLiteral("Sem dados para exibir no relatório!"));
        return;
    }
    const FiltroHistorico &f = m_filtrado;
    ModeloRelatorio m;
    m.paginacao = kPaginacao;
    m.rotuloTotal = QStringLiteral("TOTAL");
    m.paisagem = true;
    // Shared by the summed and the one-line-per-sale layouts. The detailed layout leaves these
    // out, since its rows are items.
    const QVector<ColunaRelatorio> valores = {coluna(QStringLiteral("Total"), "total_venda", 80, kMoeda, true),
                                              coluna(QStringLiteral("Acréscimo"), "acrescimo", 70, kMoeda, true),
                                              coluna(QStringLiteral("Desconto"), "desconto", 70, kMoeda, true)};
    m_pronto = std::make_unique<RelatorioPronto>();
    if (somado(f.relatorio)) {
        m.nome = QStringLiteral("repHistoricoVendasSomatorio");
        m.titulo = QStringLiteral("HISTÓRICO DE VENDAS - SOMATÓRIO");
        m.colunas = {coluna(QStringLiteral("Cliente"), "nome_cliente", 260), coluna(QStringLiteral("Telefone 1"), "telefone1", 100),
                     coluna(QStringLiteral("Telefone 2"), "telefone2", 100)};
        m.colunas += valores;
        // Grouping by agreement works because the summed query sorts by id_convenio first; the
        // heading reads descricao from the same rows.
        if (f.relatorio == SomatoriaConvenio) {
            m.subtitulos = {QStringLiteral("Período de ") + textoPeriodo(f.inicial, f.final_) + QStringLiteral("    [Date] [Time]")};
            m.campoGrupo = QStringLiteral("id_convenio");
            m.cabecalhoGrupo = QStringLiteral("Convenio: [descricao]");
            m.rodapeGrupo = QStringLiteral("Total por Convenio");
        }
        // Reuses the rows the search has just loaded, so this layout needs no further query and
        // matches the grid.
        m_pronto->dados = std::make_unique<QueryDataSource>(m_vendas->result());
    } else {
        m.nome = QStringLiteral("repHistoricoVendas");
        m.titulo = QStringLiteral("HISTÓRICO DE VENDAS");
        const QVector<ColunaRelatorio> venda = {coluna(QStringLiteral("Número"), "nro_venda", 50),
                                                coluna(QStringLiteral("Cliente"), "nome_cliente", 170),
                                                coluna(QStringLiteral("Telefone 1"), "telefone1", 80),
                                                coluna(QStringLiteral("Telefone 2"), "telefone2", 80),
                                                coluna(QStringLiteral("Usuário responsável"), "nome_usuario", 110),
                                                coluna(QStringLiteral("Tipo"), "tipo_venda", 80),
                                                {QStringLiteral("Data"), QStringLiteral("data_venda"), 90, QStringLiteral("dd/mm/yyyy hh:nn"), false, false}};
        if (f.relatorio == Detalhado) {
            // One line a sold item under its sale.
            const ConsultaRelatorio q = MontaSqlHistorico(f);
            const ConsultaRelatorio qi = MontaSqlHistoricoItens(f, true);
            // The left join keeps a sale whose items are all filtered out, with empty item
            // columns. Both parts come from the same filter, so qi.params, which holds the sales
            // parameters plus the flag, serves the whole statement. Sorting by date and sale keeps
            // the items of a sale together for the group below.
            m_pronto->dados = std::make_unique<QueryDataSource>(conexao().exec(
                QStringLiteral("select h.*, i.descricao_item, i.quantidade, i.valor_unitario, i.desconto_item, i.acrescimo_item, "
                               "i.valor_total from (") +
                    q.sql + QStringLiteral(") h left join (") + qi.sql +
                    QStringLiteral(") i on i.ven_001 = h.ven_001 order by h.data_venda, h.ven_001, i.nro_item"),
                qi.params));
            m.campoGrupo = QStringLiteral("ven_001");
            m.cabecalhoGrupo = QStringLiteral("[nro_venda]  [nome_cliente]  [telefone1]  [telefone2]  [nome_usuario]  [tipo_venda]  "
                                              "[data_venda|dd/mm/yyyy hh:nn]  Total: [total_venda|#,##0.00]  "
                                              "Acréscimo: [acrescimo|#,##0.00]  Desconto: [desconto|#,##0.00]");
            m.colunas = {coluna(QStringLiteral("Produto"), "descricao_item", 300), coluna(QStringLiteral("Qtde."), "quantidade", 60, QStringLiteral("#,##0.###")),
                         coluna(QStringLiteral("Unitário"), "valor_unitario", 70, kMoeda),
                         coluna(QStringLiteral("Desconto"), "desconto_item", 70, kMoeda),
                         coluna(QStringLiteral("Acréscimo"), "acrescimo_item", 70, kMoeda),
                         coluna(QStringLiteral("Total"), "valor_total", 80, kMoeda)};
            // The sale's sums, once per sale.
            m.rotuloTotal.clear();
            // The join repeats the sale's total on each item row: a sale of 100.00 with three
            // items would add up to 300.00. m_vendas has one row per sale, so its sum gives
            // 100.00.
            m.linhasResumo = {QStringLiteral("TOTAL  Desconto: ") + reports::formatNumber(QVariant::fromValue(totalDe(*m_vendas, "desconto")), kMoeda) +
                              QStringLiteral("  Acréscimo: ") + reports::formatNumber(QVariant::fromValue(totalDe(*m_vendas, "acrescimo")), kMoeda) +
                              QStringLiteral("  Total: ") + reports::formatNumber(QVariant::fromValue(totalDe(*m_vendas, "total_venda")), kMoeda)};
        } else {
            m.colunas = venda + valores;
            m_pronto->dados = std::make_unique<QueryDataSource>(m_vendas->result());
        }
    }
    // Data and template must both be complete at this point, because monta() combines them.
    // m_pronto is a member, so the report outlives this method.
    m_pronto->monta(m);
    mostraRelatorio(*m_pronto, windowTitle());
}

// ---- customer account movements ----

TfrmRelatorioMovimentoContaCliente::TfrmRelatorioMovimentoContaCliente(QWidget *owner) : TfrmModelo(owner)
{
    setWindowTitle(QStringLiteral("Relatório de movimento de conta cliente"));
    teclas()->enterComoTab = true;
    auto *l = new QVBoxLayout(pnPrincipal);
    auto *gc = new QGridLayout;
    gc->addWidget(new QLabel(QStringLiteral("Cliente"), pnPrincipal), 0, 0);
    cliente.monta(this, pnPrincipal, gc, 1);
    l->addLayout(gc);
    novoPeriodo(pnPrincipal, l, dtpDataInicial, dtpDataFinal);
    btConfirma = novoBotao("btConfirma", QStringLiteral("Imprimir"));
    btSair = novoBotao("btSair", QStringLiteral("Sair"));
    conecta(btConfirma, this, &TfrmRelatorioMovimentoContaCliente::btConfirmaClick);
    connect(btSair, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmRelatorioMovimentoContaCliente::~TfrmRelatorioMovimentoContaCliente() = default;

// Queries twice: the first run tells whether there is anything to print, the second adds the
// grouping column the template needs.
void TfrmRelatorioMovimentoContaCliente::btConfirmaClick()
{
    // The new report replaces the old one before the row check, so after an empty search m_pronto
    // holds the empty result.
    m_pronto = abreConsulta(MontaSqlMovimentoContaCliente(RecProj().iEmp, cliente.cod_cliente, dtpDataInicial->date(), dtpDataFinal->date()));
    if (m_pronto->linhas() == 0) {
        informacao(QStringLiteral("Sem dados para exibir!"));
        return;
    }
    ModeloRelatorio m;
    m.nome = QStringLiteral("repMovimentoContaCliente");
    m.titulo = QStringLiteral("RELATÓRIO DE MOVIMENTO CONTA DO CLIENTE");
    m.paginacao = kPaginacao;
    m.colunas = {{QStringLiteral("DATA"), QStringLiteral("data"), 110, QStringLiteral("dd/mm/yyyy hh:nn"), false, false},
                 coluna(QStringLiteral("TIPO"), "tipo", 60), coluna(QStringLiteral("VALOR"), "valor", 80, kMoeda, true),
                 coluna(QStringLiteral("OBSERVAÇÃO"), "observacao", 330), coluna(QStringLiteral("USUÁRIO"), "usuario", 110)};
    // One group a customer and type; the customer's heading where its rows start.
    m.campoGrupo = QStringLiteral("grupo");
    m.cabecalhoGrupo = QStringLiteral("CLIENTE: [nome_cliente]    SALDO ATUAL [saldo_atual|#,##0.00]    "
                                      "LIMITE CRÉDITO [limite_credito|#,##0.00]    [tipo]");
    m.rodapeGrupo = QStringLiteral("TOTAL [tipo]");
    // The cast relies on abreConsulta having stored a QueryDataSource in dados; a different source
    // type there would make it invalid.
    auto *dados = static_cast<QueryDataSource *>(m_pronto->dados.get());
    const ConsultaRelatorio q = MontaSqlMovimentoContaCliente(RecProj().iEmp, cliente.cod_cliente, dtpDataInicial->date(), dtpDataFinal->date());
    // Wraps the query to add a key of customer and type. Customer 12 gives "12-Crédito" and
    // "12-Débito", so credits and debits get separate totals; grouping by customer alone would add
    // them into one.
    dados->setResult(conexao().exec(QStringLiteral("select q.*, q.id_cliente || '-' || q.tipo as grupo from (") + q.sql +
                                        QStringLiteral(") q"),
                                    q.params));
    m_pronto->monta(m);
    mostraRelatorio(*m_pronto, windowTitle());
}

// ---- birthdays ----

TfrmRelatorioAniversariantes::TfrmRelatorioAniversariantes(QWidget *owner) : TfrmModelo(owner)
{
    setWindowTitle(QStringLiteral("Relatório de Aniversariantes"));
    auto *l = new QVBoxLayout(pnPrincipal);
    l->addWidget(new QLabel(QStringLiteral("Mês"), pnPrincipal));
    cbMes = new QComboBox(pnPrincipal);
    cbMes->setObjectName(QStringLiteral("cbMes"));
    cbMes->addItems(nomesMeses());
    // Months count from 1 and combo entries from 0, so March (3) selects entry 2; btConfirmaClick
    // adds the 1 back. This needs nomesMeses() to start with January.
    cbMes->setCurrentIndex(QDate::currentDate().month() - 1);
    l->addWidget(cbMes);
    btConfirma = novoBotao("btConfirma", QStringLiteral("Imprimir"));
    btSair = novoBotao("btSair", QStringLiteral("Sair"));
    conecta(btConfirma, this, &TfrmRelatorioAniversariantes::btConfirmaClick);
    connect(btSair, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmRelatorioAniversariantes::~TfrmRelatorioAniversariantes() = default;

// Runs the query for the selected month and prints it, or reports that nobody was found and shows
// no preview.
void TfrmRelatorioAniversariantes::btConfirmaClick()
{
    m_pronto = abreConsulta(MontaSqlAniversariantes(RecProj().iEmp, cbMes->currentIndex() + 1));
    if (m_pronto->linhas() == 0) {
        informacao(QStringLiteral("Nenhum registro encontrado!"));
        return;
    }
    ModeloRelatorio m;
    m.nome = QStringLiteral("repAniversariantes");
    m.titulo = QStringLiteral("RELATÓRIO DE ANIVERSARIANTES");
    m.paginacao = kPaginacao;
    m.paisagem = true;
    // The two dates are written out instead of going through coluna(), which would flag them as
    // numeric because they have a mask.
    m.colunas = {coluna(QStringLiteral("Cód."), "cli_001", 50),         coluna(QStringLiteral("Cliente"), "cli_002", 250),
                 coluna(QStringLiteral("Telefone 1"), "cli_012", 100),  coluna(QStringLiteral("Celular"), "celular1", 100),
                 coluna(QStringLiteral("Email"), "email", 200),
                 {QStringLiteral("Últ. Compra "), QStringLiteral("ultima_compra"), 90, QStringLiteral("dd/mm/yyyy"), false, false},
                 {QStringLiteral("Dt. Nasc."), QStringLiteral("data_nascimento"), 80, QStringLiteral("dd/mm/yyyy"), false, false}};
    m_pronto->monta(m);
    mostraRelatorio(*m_pronto, windowTitle());
}

} // namespace backoffice
