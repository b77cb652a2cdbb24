/*
 * Runs the period-based report dialogs for cancelled products, cancelled sales and service
 * charges, and fills a window with register and open-sale totals. The period dialogs share a base
 * that builds the pickers, turns them into a FiltrosRelatorio and keeps the finished report alive
 * while it is on display. A click on the print button goes from filtros() to a query, then to a
 * template, then to mostra(). RelatorioVendasCanceladas and RelatorioTaxas take a connection and
 * filters rather than a widget, so they can run without a dialog. The house summary creates its
 * labels by key in the constructor, and FormShow must use the same keys.
 */
#include "backoffice/uRelatoriosAvulsos.h"

#include "backoffice/PeriodoRelatorio.h"
#include "backoffice/TelaRelatorio.h"
#include "backoffice/uRelatorioVendas.h"
#include "core/AppContext.h"
#include "core/Dialogs.h"
#include "core/Projeto.h"
#include "core/QueryDataSource.h"
#include "core/uPadrao.h"
#include "platform/reports/Format.h"
#include "platform/reports/Output.h"
#include "settings_print/ChavesConfiguracao.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace backoffice {

using namespace core;

// ---- shared screen ----

TfrmRelatorioPeriodo::TfrmRelatorioPeriodo(QWidget *owner, const QString &titulo, bool comCategoria, const QString &balcao)
    : TfrmModelo(owner)
{
    setWindowTitle(titulo);
    auto *l = new QVBoxLayout(pnPrincipal);
    novoPeriodo(pnPrincipal, l, dtpDataInicial, dtpDataFinal);
    gbFiltro = new QGroupBox(QStringLiteral("Filtrar por"), pnPrincipal);
    // The checked id goes unchanged into FiltrosRelatorio::tipoVenda, so the order of these
    // captions is part of the filter and must not be rearranged for looks. Only the counter
    // caption comes from the caller.
    rgFiltro = novoGrupoRadio(gbFiltro, {QStringLiteral("Todos"), QStringLiteral("Mesa"), QStringLiteral("Delivery"), balcao,
                                         QStringLiteral("Comanda"), QStringLiteral("PDV")});
    l->addWidget(gbFiltro);
    // Without a category the pointer keeps its nullptr default, which filtros() tests before
    // reading the combo.
    if (comCategoria) {
        cbFiltroCategoria = new QComboBox(pnPrincipal);
        cbFiltroCategoria->setObjectName(QStringLiteral("cbFiltroCategoria"));
        // The list is loaded once, for the company current at construction, while filtros() asks
        // for the company again on each call.
        carregaCategorias(cbFiltroCategoria, RecProj().iEmp);
        l->addWidget(cbFiltroCategoria);
        setMinimumSize(497, 300);
    }
    btImprimir = novoBotao("btImprimir", QStringLiteral("Imprimir"));
    btCancelar = novoBotao("btCancelar", QStringLiteral("Sair"));
    // The lambda makes a virtual call at click time, when the derived object is complete, so the
    // base can wire the button although btImprimirClick is pure virtual here.
    connect(btImprimir, &QPushButton::clicked, this, [this] { guarded([this] { btImprimirClick(); }); });
    conecta(btCancelar, this, &TfrmRelatorioPeriodo::btCancelarClick);
}

TfrmRelatorioPeriodo::~TfrmRelatorioPeriodo() = default;

FiltrosRelatorio TfrmRelatorioPeriodo::filtros() const
{
    FiltrosRelatorio f;
    f.empresa = RecProj().iEmp;
    f.inicial = dtpDataInicial->date();
    f.final_ = dtpDataFinal->date();
    f.tipoVenda = qMax(0, rgFiltro->checkedId());
    if (cbFiltroCategoria)
        f.categoria = selecaoCategoria(cbFiltroCategoria);
    return f;
}

// Takes ownership before showing, so the preview reads a report that outlives this call. The
// previous report is destroyed by the assignment, which ends the life of a pointer obtained
// earlier from ultimoRelatorio(). r must not be null, because it is dereferenced at once.
void TfrmRelatorioPeriodo::mostra(std::unique_ptr<RelatorioPronto> r)
{
    m_ultimo = std::move(r);
    mostraRelatorio(*m_ultimo, windowTitle());
}

// ---- cancelled products and sales ----

TFrmRelatorioVendasCanceladas::TFrmRelatorioVendasCanceladas(QWidget *owner)
    : TfrmRelatorioPeriodo(owner, QStringLiteral("Produtos Cancelados"), true, QStringLiteral("Balcão"))
{
}

void TFrmRelatorioVendasCanceladas::btImprimirClick()
{
    // Kind 2 shows its report even when empty.
    mostra(executaRelatorio(conexao(), 2, filtros()));
}

TFmRelatorioVendasCanceladasMesas::TFmRelatorioVendasCanceladasMesas(QWidget *owner)
    : TfrmRelatorioPeriodo(owner, QStringLiteral("Relatório de Vendas Canceladas"), true, QStringLiteral("Balcão"))
{
}

// Returns one row per item, with the sale's own columns repeated on each. The joins are inner
// joins, so a sale appears when it has items and its cancelling user, materials and categories are
// found. An empty result still yields a report, unlike RelatorioTaxas, which returns null.
std::unique_ptr<RelatorioPronto> RelatorioVendasCanceladas(Connection &c, const FiltrosRelatorio &f)
{
    FiltroSql fl;
    fl.e(QStringLiteral("v.emp_001 = :EMP"));
    fl.e(QStringLiteral("v.sit_001 = 2"));
    // The period is tested against the cancellation time, not the opening time: a sale opened on
    // 31 March and cancelled on 1 April belongs to April.
    fl.e(condicaoPeriodo(QStringLiteral("v.dat_001_3"), QStringLiteral("datai"), QStringLiteral("dataf")));
    filtraTipoVenda(fl, f.tipoVenda);
    filtraCategoria(fl, f.categoria, QStringLiteral("m.cat_001"), true);
    // "hh:mm am/pm, mmmm dd, yyyy" with the month's Portuguese name.
    const auto hora = [](const char *coluna) {
        // The column name replaces each %1 and becomes SQL text, so pass a column literal.
        // PostgreSQL arrays start at 1, so the month number is the index: 5 March 2024 at 14:07
        // gives "02:07 pm, março 05, 2024".
        return QStringLiteral("to_char(%1, 'HH12:MI am, ') || (array['janeiro', 'fevereiro', 'março', 'abril', 'maio', "
                              "'junho', 'julho', 'agosto', 'setembro', 'outubro', 'novembro', 'dezembro'])"
                              "[extract(month from %1)] || to_char(%1, ' DD, YYYY')")
            .arg(QLatin1String(coluna));
    };
    const QString sql =
        QStringLiteral("select v.ven_001, %1 as abertura, %2 as cancelamento, u.usu_002 as usuario,")
            .arg(hora("v.ven_004"), hora("v.dat_001_3")) +
        QStringLiteral(" v.ven_024, v.ven_027, "
                       "m.mat_004 as codigo, m.mat_003 as descricao, vi.ite_002 as quantidade, vi.ite_005 as total "
                       "from venda v join usuarios u on u.usu_001 = v.usu_001_3 "
                       "join vendaitem vi on vi.ven_001 = v.ven_001 and vi.emp_001 = v.emp_001 "
                       "join materiais m on m.mat_001 = vi.mat_001 and m.emp_001 = v.emp_001 "
                       "join categoria c on c.cat_001 = m.cat_001 and c.emp_001 = v.emp_001 ") +
        fl.where() + QStringLiteral(" order by v.ven_001, vi.ite_001");
    auto r = std::make_unique<RelatorioPronto>();
    // The company and period conditions were added above as bare text, so their values are
    // supplied here; the names EMP, datai and dataf must match those placeholders.
    const Periodo p = periodoRelatorio(f.inicial, f.final_);
    r->dados = std::make_unique<QueryDataSource>(
        c.exec(sql, fl.com({{QStringLiteral("EMP"), f.empresa}, {QStringLiteral("datai"), p.inicio}, {QStringLiteral("dataf"), p.fim}})));
    ModeloRelatorio m;
    m.nome = QStringLiteral("RepVendasProdutosCancelados");
    m.titulo = QStringLiteral("[sTituloRep]");
    m.subtitulos = {QStringLiteral("[sTituloRep2]")};
    // A group is a run of rows with the same ven_001, which is why the query sorts by sale before
    // item. The header below reads sale-level columns, equal on each row of the group.
    m.campoGrupo = QStringLiteral("ven_001");
    m.cabecalhoGrupo = QStringLiteral(
        "Código da Venda: [ven_001]    Data/Hora de abertura: [abertura]    [cancelamento]\n"
        "Usuário Cancelamento: [usuario]    Tipo de Venda: [ven_024]\nMotivo do Cancelamento: [ven_027]\nItens da Venda");
    // The last flag of a column asks for its sum. It is false in these four, so item totals are
    // listed but not added up.
    m.colunas = {{QStringLiteral("Código"), QStringLiteral("codigo"), LarguraCodigo, {}, false, false},
                 {QStringLiteral("Descrição"), QStringLiteral("descricao"), 330, {}, false, false},
                 {QStringLiteral("Qtde."), QStringLiteral("quantidade"), 70, QStringLiteral("0.###"), true, false},
                 {QStringLiteral("Total"), QStringLiteral("total"), 90, QStringLiteral("#,##0.00"), true, false}};
    QVariantMap vars;
    vars[QStringLiteral("sTituloRep")] = QStringLiteral("RELATÓRIO DE VENDAS CANCELADAS");
    vars[QStringLiteral("sTituloRep2")] = textoPeriodoDeAte(f.inicial, f.final_);
    r->monta(m, vars);
    return r;
}

void TFmRelatorioVendasCanceladasMesas::btImprimirClick()
{
    mostra(RelatorioVendasCanceladas(conexao(), filtros()));
}

// ---- service charge ----

TFmRelTaxas::TFmRelTaxas(QWidget *owner)
    : TfrmRelatorioPeriodo(owner, QStringLiteral("Relatório de Taxas e Serviços"), false, QStringLiteral("Balcão"))
{
    // The base constructor has already put a layout on pnPrincipal, so this group is appended
    // below the sale-kind filter. The checked id becomes the tipo argument of RelatorioTaxas; a
    // new option therefore needs its own entry in that function's name table and branches.
    gbTipo = new QGroupBox(QStringLiteral("Tipo de Relatório"), pnPrincipal);
    cbRelatorio = novoGrupoRadio(gbTipo, {QStringLiteral("Taxas e serviços"), QStringLiteral("Taxas e Serviços - Redução Garçom"),
                                          QStringLiteral("Taxas e Serviços - Distribuição Geral"), QStringLiteral("Taxas de Couvert")});
    pnPrincipal->layout()->addWidget(gbTipo);
}

// Builds the service-charge query, stops with null when it has no rows, and otherwise extends the
// common surcharge template with the share columns of the chosen type.
std::unique_ptr<RelatorioPronto> RelatorioTaxas(Connection &c, int tipo, const FiltrosRelatorio &f, const CotasTaxa &cotas)
{
    // Couvert (3) uses query kind 5; types 0, 1 and 2 share kind 4 and differ in the columns added
    // below.
    const ConsultaRelatorio q = MontaSqlTaxas(tipo == 3 ? 5 : 4, f, false, &cotas);
    auto r = std::make_unique<RelatorioPronto>();
    r->dados = std::make_unique<QueryDataSource>(c.exec(q.sql, q.params));
    if (r->linhas() == 0)
        return nullptr;
    // Indexed directly by tipo, so the caller must keep it within 0 to 3. Types 0 and 3 use the
    // same template name.
    static const char *nomes[] = {"repAcrescimosVendas", "repAcrescimosVendasPorcentagem", "repAcrescimosVendasPorcentagemGeral",
                                  "repAcrescimosVendas"};
    ModeloRelatorio m = modeloAcrescimos(QString::fromLatin1(nomes[tipo]), tipo == 3 ? QString() : QStringLiteral("pessoa"));
    const auto cota = [](Currency v) { return reports::formatNumber(QVariant::fromValue(v), QStringLiteral("0.##")); };
    // The heading is a bracketed variable, for example "[sDescCampo1]", so the text with the
    // percentage must be put in vars under that name before monta() runs.
    const auto coluna = [](const char *var, const char *campo) {
        return ColunaRelatorio{QLatin1Char('[') + QString::fromLatin1(var) + QLatin1Char(']'), QString::fromLatin1(campo), 85,
                               QStringLiteral("#,##0.00"), true, true};
    };
    QVariantMap vars;
    vars[QStringLiteral("sTituloRep")] = tipo == 3 ? QStringLiteral("TAXAS DE COUVERT") : QStringLiteral(" TAXAS E SERVIÇOS");
    vars[QStringLiteral("sDescCampo")] = tipo == 0   ? QStringLiteral("VL. ACREC.")
                                         : tipo == 1 ? QStringLiteral("TX SERV. 100%")
                                         : tipo == 2 ? QStringLiteral("TX. SERV.")
                                                     : QStringLiteral("VL. COUVERT");
    // Type 1 adds the waiter's share and type 2 all three shares; types 0 and 3 keep the
    // template's own columns. A waiter share of 10 gives the heading "RECEBER.(10%)" because the
    // mask drops empty decimals.
    if (tipo == 1) {
        vars[QStringLiteral("sDescCampo1")] = QString(QStringLiteral("RECEBER.(") + cota(cotas.garcom) + QStringLiteral("%)"));
        m.colunas << coluna("sDescCampo1", "total_acrescimo_venda_gar");
    } else if (tipo == 2) {
        vars[QStringLiteral("sDescCampo1")] = QString(QStringLiteral("GARCON(") + cota(cotas.garcom) + QStringLiteral("%)"));
        vars[QStringLiteral("sDescCampo2")] = QString(QStringLiteral("FUNC.(") + cota(cotas.geral) + QStringLiteral("%)"));
        vars[QStringLiteral("sDescCampo3")] = QString(QStringLiteral("REST.(") + cota(cotas.restaurante) + QStringLiteral("%)"));
        m.colunas << coluna("sDescCampo1", "total_acrescimo_venda_gar") << coluna("sDescCampo2", "total_acrescimo_venda_geral")
                  << coluna("sDescCampo3", "total_acrescimo_venda_rest");
        // The three share columns add 3 x 85 = 255 units of width, so this type is laid out in
        // landscape.
        m.paisagem = true;
    }
    r->monta(m, vars);
    return r;
}

void TFmRelTaxas::btImprimirClick()
{
    // The shares are read at each click and given by position: waiter, general, restaurant.
    // Swapping two would still compile but would put percentages under the wrong people.
    const CotasTaxa cotas{settings_print::chaves::EDTPORTAXAGARCON.ler(), settings_print::chaves::EDTPORTAXAGERAL.ler(), settings_print::chaves::EDTPORTAXARESTAURANTE.ler()};
    auto r = RelatorioTaxas(conexao(), qMax(0, cbRelatorio->checkedId()), filtros(), cotas);
    // With no rows the method leaves before mostra(), so m_ultimo still holds the report shown
    // earlier.
    if (!r) {
        informacao(QStringLiteral("Sem dados no período selecionado!"));
        return;
    }
    mostra(std::move(r));
}

// ---- house summary ----

namespace {
// These names are at once the column aliases of the register query and the endings of the label
// keys. Some also occur in CamposAbertas, which is why the keys carry the prefixes "caixa." and
// "abertas.".
const char *const CamposCaixa[] = {"qtde_vendas_mesa", "qtde_vendas_delivery", "qtde_vendas_balcao", "qtde_vendas_comanda",
                                   "qtde_vendas_pdv",  "total_mesa",           "total_delivery",     "total_comanda",
                                   "total_balcao",     "total_pdv",            "saldo"};
const char *const CamposAbertas[] = {"total_mesa", "total_delivery", "total_comanda", "total_geral"};
} // namespace

TfrmResumodacasa::TfrmResumodacasa(QWidget *owner) : TfrmModelo(owner)
{
    setWindowTitle(QStringLiteral("RESUMO DA CASA"));
    auto *g = new QGridLayout(pnPrincipal);
    int linha = 0;
    // Adds one caption and value row and advances linha, captured by reference. After the 11
    // register and 4 open-sale fields linha is 15, the row where the total is placed across both
    // columns.
    const auto campo = [&](const QString &chave) {
        g->addWidget(new QLabel(chave, pnPrincipal), linha, 0);
        auto *l = new QLabel(pnPrincipal);
        l->setObjectName(chave);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        g->addWidget(l, linha++, 1);
        campos.insert(chave, l);
    };
    for (const char *c : CamposCaixa)
        campo(QStringLiteral("caixa.") + QLatin1String(c));
    for (const char *c : CamposAbertas)
        campo(QStringLiteral("abertas.") + QLatin1String(c));
    lblTotal = new QLabel(pnPrincipal);
    lblTotal->setObjectName(QStringLiteral("lblTotal"));
    QFont fonte = lblTotal->font();
    fonte.setBold(true);
    fonte.setPointSize(16);
    lblTotal->setFont(fonte);
    g->addWidget(lblTotal, linha, 0, 1, 2);
    btSair = novoBotao("btSair", QStringLiteral("Sair"));
    conecta(btSair, this, &TfrmResumodacasa::btSairClick);
}

// Fills the labels from two queries, one on the latest register and one on the open sales, and
// adds the register balance to the open total.
void TfrmResumodacasa::FormShow()
{
    Connection &c = conexao();
    const Params emp{{QStringLiteral("emp"), RecProj().iEmp}};
    // The money the register received for sales whose closing stands, and those sales counted once, in the
    // register their closing was made in.
    QString recebidas;
    // Each pass adds two columns, so "M" and "mesa" give qtde_vendas_mesa and total_mesa. The
    // count is a separate subquery because the main query has one row per register item, and a
    // sale paid in several parts would be counted several times there.
    for (const auto &[letra, nome] : {std::pair{"M", "mesa"}, {"D", "delivery"}, {"B", "balcao"}, {"C", "comanda"}, {"P", "pdv"}})
        recebidas += QStringLiteral(
                         "(select count(distinct ev.ven_001) from encerravenda ev join venda vf on vf.ven_001 = ev.ven_001 "
                         "and vf.emp_001 = ev.emp_001 where ev.id_caixa = ultimo.id and ev.emp_001 = :emp and ev.sit_001 = 1 "
                         "and vf.sit_001 <> 2 and vf.ven_024 = '%1') as qtde_vendas_%2, "
                         "coalesce(sum(case when v.ven_024 = '%1' and ei.enc_001 is not null then %3 end), 0) as total_%2, ")
                         .arg(QLatin1String(letra), QLatin1String(nome), valorComSinal());
    // The left joins keep a register that has no receipts, whose sums then become 0. When the
    // company has no register, max() still yields a null row; the "is not null" test removes it,
    // so cx is empty and the labels are blanked below.
    const Result cx = c.exec(
        QStringLiteral("with ultimo as (select max(id_caixa) as id from caixa where id_empresa = :emp) select ") + recebidas +
            QStringLiteral(
                "fn_saldo_caixa((select id from ultimo), :emp) as saldo from ultimo "
                "left join caixaitem ci on ci.id_caixa = ultimo.id and ci.id_empresa = :emp and ") + condicaoRecebimentoVenda() +
            QStringLiteral(
                " left join venda v on v.ven_001 = ci.id_venda and v.emp_001 = ci.id_empresa "
                "left join (select ci.id_caixa, ci.id_empresa, ci.item, ei.enc_001 from caixaitem ci ") +
            juncaoRecebimentoEncerrado() +
            QStringLiteral(") ei on ei.id_caixa = ci.id_caixa and ei.id_empresa = ci.id_empresa and ei.item = ci.item "
                           "where ultimo.id is not null group by ultimo.id"),
        emp);
    // An aggregate without group by returns one row even when no sale is open, so reading row 0
    // below is valid. total_geral covers kinds M, D and C.
    const Result ab = c.exec(
        QStringLiteral("select coalesce(sum(case when ven_024 = 'M' then ven_009 end), 0) as total_mesa, "
                       "coalesce(sum(case when ven_024 = 'D' then ven_009 end), 0) as total_delivery, "
                       "coalesce(sum(case when ven_024 = 'C' then ven_009 end), 0) as total_comanda, "
                       "coalesce(sum(case when ven_024 in ('M', 'D', 'C') then ven_009 end), 0) as total_geral "
                       "from venda where emp_001 = :emp and sit_001 = 8"),
        emp);
    const auto texto = [](const Field &f) {
        return f.value().userType() == qMetaTypeId<Currency>() ? f.asCurrency().toBr()
                                                                                                  : f.asString();
    };
    Currency saldo;
    // operator[] on the map would insert a null label for an unknown key, so this loop must run
    // over the same array as the constructor.
    for (const char *nome : CamposCaixa) {
        const QString n = QLatin1String(nome);
        campos[QStringLiteral("caixa.") + n]->setText(cx.isEmpty() ? QString() : texto(cx.field(0, n)));
    }
    if (!cx.isEmpty())
        saldo = cx.field(0, QStringLiteral("saldo")).asCurrency();
    for (const char *nome : CamposAbertas)
        campos[QStringLiteral("abertas.") + QLatin1String(nome)]->setText(texto(ab.field(0, QLatin1String(nome))));
    // Without a register saldo keeps its initial value and the total is the open sales alone. With
    // a balance of 500.00 and open sales of 120.50 it is 620.50.
    const Currency total = saldo + ab.field(0, QStringLiteral("total_geral")).asCurrency();
    lblTotal->setText(QStringLiteral("R$") + reports::formatNumber(QVariant::fromValue(total), QStringLiteral("###,###,##0.00")));
}

} // namespace backoffice
