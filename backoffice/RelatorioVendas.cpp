/*
 * Runs the sales and finance reports of the back office: a kind number picks the SQL, the column
 * template and the variables, and the result is a RelatorioPronto holding the rows and the report
 * laid over them. executaRelatorio serves most kinds, RelatorioCFe the fiscal lists 6 to 11, 15,
 * 16, 23 and 24. Queries share the parameters emp, dtini and dtfim, and filters add their own
 * beside them. The rows must be in place before the template is applied, because the report points
 * at them. No rows gives a null result, except for kind 2.
 */
#include "backoffice/RelatorioVendas.h"

#include "backoffice/PeriodoRelatorio.h"
#include "core/QueryDataSource.h"
#include "core/uFuncoesCaixa.h"
#include "platform/reports/Format.h"
#include "platform/reports/Output.h"

#include <QFileInfo>

#include <QRegularExpression>

namespace backoffice {

using core::Connection;
using core::Currency;
using core::Params;

namespace {

const QString Moeda = QStringLiteral("#,##0.00");
// Masks for the report cells write the month as mm and the minutes as nn, as in the "dd/mm/yyyy
// hh:nn" of kind 17. QDate::toString needs MM for the month, so the two sorts of format can't be
// exchanged.
const QString Data = QStringLiteral("dd/mm/yyyy");
const QString Qtde = QStringLiteral("0.###"); // quantities in the shortest form

// From 01/03 to 31/03 `dtini` is 01/03 00:00 and `dtfim` is 01/04 00:00, so a condition must test
// with >= and <, as condicaoPeriodo does; <= would let in midnight of the day after. The result is
// a list of pairs, to which callers append the parameters of their filters.
Params base(const FiltrosRelatorio &f)
{
    const Periodo p = periodoRelatorio(f.inicial, f.final_);
    return {{QStringLiteral("emp"), f.empresa}, {QStringLiteral("dtini"), p.inicio}, {QStringLiteral("dtfim"), p.fim}};
}

QString periodo(const FiltrosRelatorio &f) { return textoPeriodo(f.inicial, f.final_); }

// The title is read as UTF-8, so it may hold accents, while the field is read as Latin-1 and
// should stay plain ASCII to match a column alias of the query. A field that starts with '=' is a
// text with [references], as in the DATA column of kind 19.
ColunaRelatorio col(const char *titulo, const char *campo, double largura, const QString &mascara = {},
                    bool direita = false, bool soma = false)
{
    return {QString::fromUtf8(titulo), QString::fromLatin1(campo), largura, mascara, direita, soma};
}
// An amount column: money mask, aligned right and summed unless `soma` is false. Pass false where
// a sum would mean nothing, as for a unit price, a rate or a running balance.
ColunaRelatorio valor(const char *titulo, const char *campo, double largura, bool soma = true)
{
    return col(titulo, campo, largura, Moeda, true, soma);
}

// Fills `dados` before calling `monta`, which takes its pointer for the report; the other way
// round the report would be built over a null source. The variables must be complete by now too,
// as montaRelatorio copies the map into the report.
std::unique_ptr<RelatorioPronto> pronto(Connection &c, const ConsultaRelatorio &q, const ModeloRelatorio &m,
                                        const QVariantMap &variaveis = {})
{
    auto r = std::make_unique<RelatorioPronto>();
    r->dados = std::make_unique<core::QueryDataSource>(c.exec(q.sql, q.params));
    r->monta(m, variaveis);
    r->termico = m.bobina;
    return r;
}

// The first `linhas` rows (all when negative) of the first `colunas` columns (all when negative) copied into a
// table with the running balance of `saldo` in `acumulado`.
std::unique_ptr<reports::MemTable> comAcumulado(const core::Result &res, int linhas = -1, int colunas = -1)
{
    auto t = std::make_unique<reports::MemTable>();
    core::QueryDataSource fonte(res);
    const int nColunas = colunas < 0 ? fonte.fieldCount() : colunas;
    const int nLinhas = linhas < 0 ? fonte.rowCount() : linhas;
    for (int i = 0; i < nColunas; ++i)
        t->addField(fonte.fieldName(i), fonte.fieldType(i));
    t->addField(QStringLiteral("acumulado"), reports::FieldType::Decimal);
    Currency acumulado;
    for (int r = 0; r < nLinhas; ++r) {
        QVariantList linha;
        for (int i = 0; i < nColunas; ++i)
            linha << fonte.value(r, i);
        // Read from the result by name, so the query needs a column called `saldo` even if
        // `colunas` cuts it out of the copy. Balances of 100, -30 and 50 give 100, 70 and 120; the
        // row order decides the figures, and both callers sort by day.
        acumulado += res.field(r, QStringLiteral("saldo")).asCurrency();
        linha << QVariant::fromValue(acumulado);
        t->append(linha);
    }
    return t;
}

// Product-sold rows: the product columns shared by kinds 0 and 1. The stock is the product's over all its
// sectors.
const QString EstoqueProduto = QStringLiteral(
    "coalesce((select sum(s.quantidade) from setor_estoque_material s where s.id_material = m.mat_001 "
    "and s.id_empresa = m.emp_001), 0)");
// The filters and select lists rely on the aliases vi, v, m and c. The category is a left join, so
// a product without one keeps its sales; an item without its sale or product row drops out. The
// text ends in a space so a further join or a where can follow directly.
const QString JuncaoItens = QStringLiteral(
    " from vendaitem vi join venda v on v.ven_001 = vi.ven_001 and v.emp_001 = vi.emp_001 "
    "join materiais m on m.mat_001 = vi.mat_001 and m.emp_001 = vi.emp_001 "
    "left join categoria c on c.cat_001 = m.cat_001 and c.emp_001 = m.emp_001 ");

FiltroSql filtrosProduto(const FiltrosRelatorio &f, bool exigeCategoria)
{
    FiltroSql fl;
    filtraTipoVenda(fl, f.tipoVenda);
    filtraCategoria(fl, f.categoria, QStringLiteral("m.cat_001"), exigeCategoria);
    return fl;
}

// The layout of kinds 0 and 1, which differ in the template name and the heading of the stock
// column. The columns take 649 points plus six gaps of 4, so 673 of the 718 of an upright page.
// The first sum starts at 455, which leaves the group's label 451 points on its left, enough to
// stay on the line of the sums.
ModeloRelatorio modeloProdutos(const FiltrosRelatorio &f, const char *nome, const char *estoque)
{
    ModeloRelatorio m;
    m.nome = QString::fromLatin1(nome);
    m.titulo = QStringLiteral("[sTituloRep]");
    m.paginacao = QStringLiteral("Página: [PAGE#]");
    m.campoGrupo = QStringLiteral("cat_001");
    m.cabecalhoGrupo = QStringLiteral("[cat_001] - [cat_002]");
    m.rodapeGrupo = QStringLiteral("Sub total:");
    m.omiteRodapeUnico = true;
    m.rotuloTotal = QStringLiteral("Total:");
    m.colunas = {col("Código", "codigo", LarguraCodigo), col("Descrição", "descricao", 240),
                 col("Qtde.", "quantidade", 55, Qtde, true), col(estoque, "estoque", 60, Qtde, true),
                 valor("Acréscimo", "acrescimo", 65), valor("Desconto", "desconto", 65), valor("Total", "total", 80)};
    (void)f;
    return m;
}

// The period under the title of a template that does not show it elsewhere.
void comPeriodo(ModeloRelatorio &m)
{
    // Looks in the subtitles and the group header, so it must run once the template is filled.
    // Kind 13 names [sPeriodo] in a subtitle and kind 14 in its group header, and both stay as
    // they are; kind 3 gets the extra line. A second call adds nothing, as the line added holds
    // the variable.
    if (!m.subtitulos.join(QString()).contains(QLatin1String("[sPeriodo]")) && !m.cabecalhoGrupo.contains(QLatin1String("[sPeriodo]")))
        m.subtitulos << QStringLiteral("PERÍODO: [sPeriodo]");
}

QString tituloProdutos(const FiltrosRelatorio &f)
{
    return QStringLiteral("RELATÓRIO DE VENDA DE PRODUTOS ") + periodo(f);
}

} // namespace

// `dados` must be set first and stay in place as long as the report is used, since the report gets
// the bare pointer and not a copy of the rows. The columns are kept because planilhaRelatorio
// builds its table from them, not from the report's labels.
void RelatorioPronto::monta(const ModeloRelatorio &m, const QVariantMap &variaveis)
{
    relatorio = montaRelatorio(m, dados.get(), variaveis);
    colunas = m.colunas;
}

// Copies the rows into a table with one field per template column, in the same order. Plain fields
// keep their value and type, so an amount stays a number and the column mask isn't applied; a
// column with '=' becomes its expanded text. Titles are expanded too, which kinds 4 and 5 need for
// [sDescCampo].
PlanilhaRelatorio planilhaRelatorio(const RelatorioPronto &r)
{
    PlanilhaRelatorio p;
    p.tabela = std::make_unique<reports::MemTable>();
    reports::RenderContext ctx;
    ctx.source = r.dados.get();
    const QVariantMap vazio;
    ctx.variables = r.relatorio ? &r.relatorio->variables : &vazio;
    for (int i = 0; i < r.colunas.size(); ++i) {
        const ColunaRelatorio &c = r.colunas[i];
        const bool texto = c.campo.startsWith(QLatin1Char('='));
        const int campo = texto || !r.dados ? -1 : r.dados->fieldIndex(c.campo);
        p.tabela->addField(QStringLiteral("c%1").arg(i), campo < 0 ? reports::FieldType::Text : r.dados->fieldType(campo));
        p.titulos << reports::expandText(c.titulo, ctx);
    }
    for (int linha = 0; linha < r.linhas(); ++linha) {
        // Set before the values are read, because expandText takes the [references] of an '='
        // column from this row.
        ctx.row = linha;
        QVariantList valores;
        for (const ColunaRelatorio &c : r.colunas)
            valores << (c.campo.startsWith(QLatin1Char('=')) ? QVariant(reports::expandText(c.campo.mid(1), ctx))
                                                              : r.dados->value(linha, c.campo));
        p.tabela->append(valores);
    }
    return p;
}

// The position in the list is the kind number used by the functions below: 0 is "Produtos
// vendidos", 6 "CFe emitidos (SAT)" and 32 "Resumo financeiro Diário". A new entry goes at the
// end; one put in the middle would shift the numbers after it away from their cases.
QStringList textosRelatorios()
{
    return {QStringLiteral("Produtos vendidos"),
            QStringLiteral("Produtos vendidos (agrupado por data)"),
            QStringLiteral("Produtos cancelados"),
            QStringLiteral("Produtos vendidos por fornecedor"),
            QStringLiteral("Taxas e serviços"),
            QStringLiteral("Taxas de Couvert"),
            QStringLiteral("CFe emitidos (SAT)"),
            QStringLiteral("CFe cancelados (SAT)"),
            QStringLiteral("CFe emitidos (NFCe)"),
            QStringLiteral("CFe cancelados (NFCe)"),
            QStringLiteral("Cupons fiscais emitidos (ECF)"),
            QStringLiteral("Cupons fiscais cancelados (ECF)"),
            QStringLiteral("Caixinha dos garçons"),
            QStringLiteral("Comissão de vendas (resumido)"),
            QStringLiteral("Comissão de vendas (detalhado)"),
            QStringLiteral("Notas fiscais de saída (NFe)"),
            QStringLiteral("Notas fiscais de saída canceladas (NFe)"),
            QStringLiteral("Pagamentos parciais (Mesa/Comanda)"),
            QStringLiteral("Pagamentos parciais cancelados (Mesa/Comanda)"),
            QStringLiteral("Resumo financeiro"),
            QStringLiteral("Produtos vendidos com margens de lucros "),
            QStringLiteral("Listagem de sangria e suprimentos"),
            QStringLiteral("Listagem de entrada por forma de pagamento"),
            QStringLiteral("CFe emitidos (MFE)"),
            QStringLiteral("CFe cancelados (MFE)"),
            QStringLiteral("Listagem de contas á pagar"),
            QStringLiteral("Listagem notas de compras"),
            QStringLiteral("Relatório de vendas por garçom"),
            QStringLiteral("Relatório de vendas por usuário"),
            QStringLiteral("Produtos com margens de lucros "),
            QStringLiteral("Resumo de Venda por data(X)"),
            QStringLiteral("Gorjetas Detalhadas"),
            QStringLiteral("Resumo financeiro Diário")};
}

// Issued and cancelled lists come in pairs with one fiscal type. RelatorioCFe compares it with the
// sale's without regard to case, so "NFCE" also finds "NFCe"; for 15 and 16 it reads the outgoing
// notes and doesn't use the type. Other kinds get a null string.
QString tipoFiscalDoRelatorio(int tipo)
{
    switch (tipo) {
    case 6: case 7: return QStringLiteral("SAT");
    case 8: case 9: return QStringLiteral("NFCE");
    case 10: case 11: return QStringLiteral("ECF");
    case 23: case 24: return QStringLiteral("MFE");
    case 15: case 16: return QStringLiteral("NFe");
    default: return {};
    }
}

// The text goes with the null result of executaRelatorio. Kind 2 has none because it gives back
// its report even without rows; kind 30 does give null, with no text to show for it.
QString mensagemSemDados(int tipo)
{
    switch (tipo) {
    case 3: case 20: case 21: case 22: case 25: case 26: case 27: case 28: case 29:
        return QStringLiteral("Sem dados para exibir!");
    case 2: case 30:
        return {};
    default:
        return QStringLiteral("Sem dados no período selecionado!");
    }
}

// Kind 0. The period tests vi.data_hora_lancamento of the item, while kind 1 tests v.ven_004 of
// the sale, so the two can differ at the edges of the same period. The sale filter works inside
// `fechadas` and the category filter on the product after the sums, which is why there are two
// filters and both add their parameters at the end.
ConsultaRelatorio MontaSqlProdVendidos(const FiltrosRelatorio &f)
{
    // The period's items first, then their closed sales read as one range of neighbouring keys, summed per
    // product; each product then read once by its key (not once per item sold, nor the whole catalogue).
    FiltroSql venda, produto;
    filtraTipoVenda(venda, f.tipoVenda);
    filtraCategoria(produto, f.categoria, QStringLiteral("m.cat_001"), false);
    // "Mostrar total de vendas": a count over groups of the same quantity.
    const QString quantidade = f.totalVendas ? QStringLiteral("count(distinct vi.ite_002)") : QStringLiteral("sum(vi.ite_002)");
    const QString periodoItem = condicaoPeriodo(QStringLiteral("vi.data_hora_lancamento"), QStringLiteral("dtini"), QStringLiteral("dtfim"));
    // Each .arg fills just the literal it follows, so %1 is the period in the first piece and the
    // stock in the last. The lateral select with limit 1 gives at most one product row per summed
    // row, which keeps the sums from being repeated. Sorting by category first keeps its rows
    // together for the group of modeloProdutos.
    const QString sql =
        QStringLiteral("with itens as materialized (select vi.ven_001, vi.mat_001, vi.emp_001, vi.ite_002, vi.ite_005, "
                       "vi.desconto, vi.acrescimo from vendaitem vi where vi.emp_001 = :emp and vi.sit_001 not in (0, 1, 2, 3) and %1), ")
            .arg(periodoItem) +
        cteVizinhos(QStringLiteral("fechadas"), QStringLiteral("v.ven_001"), QStringLiteral("venda v"),
                    QStringLiteral("v.emp_001 = :emp and v.sit_001 = 1") + venda.eTambem(), QStringLiteral("v.ven_001"),
                    QStringLiteral("itens"), QStringLiteral("ven_001")) +
        QStringLiteral(" select m.mat_004 as codigo, m.cat_001, c.cat_002, m.mat_003 as descricao, vi.quantidade, vi.total, "
                       "vi.desconto, vi.acrescimo, %1 as estoque "
                       "from (select vi.mat_001, vi.emp_001, %2 as quantidade, sum(vi.ite_005) as total, "
                       "sum(coalesce(vi.desconto, 0)) as desconto, sum(coalesce(vi.acrescimo, 0)) as acrescimo "
                       "from itens vi join fechadas v on v.ven_001 = vi.ven_001 group by vi.mat_001, vi.emp_001) vi "
                       "cross join lateral (select m.mat_001, m.emp_001, m.mat_004, m.mat_003, m.cat_001, m.id_setor "
                       "from materiais m where m.mat_001 = vi.mat_001 and m.emp_001 = vi.emp_001 limit 1) m "
                       "left join categoria c on c.cat_001 = m.cat_001 and c.emp_001 = m.emp_001 %3 "
                       "order by m.cat_001, m.mat_004")
            .arg(EstoqueProduto, quantidade, produto.where());
    return {sql, produto.com(venda.com(base(f)))};
}

// Kind 1. One row per product for the whole period: the date limits the items but isn't among the
// columns grouped. Items count when ite_003 is above zero and their sale has sit_001 = 1. The
// stock subquery reads m.mat_001 and m.emp_001, so both are in the group by.
ConsultaRelatorio MontaSqlProdVendidosAgrupadoData(const FiltrosRelatorio &f)
{
    FiltroSql fl = filtrosProduto(f, false);
    const QString sql =
        QStringLiteral("select m.mat_001, m.mat_004 as codigo, m.cat_001, c.cat_002, m.mat_003 as descricao, "
                       "sum(vi.ite_002) as quantidade, sum(coalesce(vi.desconto, 0)) as desconto, "
                       "sum(coalesce(vi.acrescimo, 0)) as acrescimo, sum(vi.ite_005) as total, %1 as estoque")
            .arg(EstoqueProduto) +
        JuncaoItens +
        QStringLiteral("where v.emp_001 = :emp and vi.ite_003 > 0 and vi.sit_001 not in (0, 2, 3) and v.sit_001 = 1 and %1%2 "
                       "group by m.mat_001, m.emp_001, m.mat_004, m.cat_001, c.cat_002, m.mat_003, m.id_setor "
                       "order by c.cat_002, m.mat_004")
            .arg(condicaoPeriodo(QStringLiteral("v.ven_004"), QStringLiteral("dtini"), QStringLiteral("dtfim")), fl.eTambem());
    return {sql, fl.com(base(f))};
}

// Kind 2. The outer select groups by product and by the user of the cancellation, so a product
// cancelled by two people takes two rows. `colunas` serves both halves of the union, which matches
// columns by position; a column added there has to be added to the outer select too.
ConsultaRelatorio MontaSqlProdCancelados(const FiltrosRelatorio &f)
{
    FiltroSql fl = filtrosProduto(f, true);
    const QString colunas = QStringLiteral(
        "select m.mat_004 as codigo, m.cat_001, c.cat_002, m.mat_003 as descricao, coalesce(u.usu_002, '') as usuario, "
        "vi.ite_002 as quantidade, vi.ite_005 as total, coalesce(vi.acrescimo, 0) as acrescimo, "
        "coalesce(vi.desconto, 0) as desconto") +
        JuncaoItens + QStringLiteral("left join usuarios u on u.usu_001 = vi.id_usuario_cancelamento ");
    const QString sql =
        QStringLiteral("select codigo, cat_001, cat_002, descricao, usuario, sum(quantidade) as quantidade, "
                       "sum(total) as total, sum(acrescimo) as acrescimo, sum(desconto) as desconto from (") +
        colunas +
        QStringLiteral("where v.emp_001 = :emp and v.sit_001 = 2 and v.ven_004 >= :dtini and v.ven_004 < :dtfim%1 "
                       "union all ")
            .arg(fl.eTambem()) +
        colunas +
        QStringLiteral("where v.emp_001 = :emp and vi.sit_001 = 2 and v.ven_004 >= :dtini and v.ven_004 < :dtfim "
                       "and exists (select 1 from caixaitem ci join caixa cx on cx.id_caixa = ci.id_caixa "
                       "and cx.id_empresa = ci.id_empresa where ci.id_venda = v.ven_001 and ci.id_empresa = :emp)%1"
                       ") x group by codigo, cat_001, cat_002, descricao, usuario order by descricao, usuario")
            .arg(fl.eTambem());
    return {sql, fl.com(base(f))};
}

// The filter filtraVendasFechadasNoPeriodo and the select of MontaSqlTaxas use these aliases, so
// the join and the filter go together. The session is a left join, so a closing without one isn't
// lost.
QString juncaoVendasFechadasNoPeriodo()
{
    // The session is the closing's own: a sale closed with nothing received (a courtesy) counts too.
    return QStringLiteral(
        " from encerravenda ev join venda v on v.ven_001 = ev.ven_001 and v.emp_001 = ev.emp_001 "
        "left join caixa cx on cx.id_caixa = ev.id_caixa and cx.id_empresa = ev.emp_001 ");
}

// Needs the parameters of `base`. The last closing is looked for without regard to the period: a
// sale closed on 31/03 and again on 01/04 counts in April and not in March. Of two closings at the
// same moment the one with the higher enc_001 stands.
void filtraVendasFechadasNoPeriodo(FiltroSql &fl)
{
    fl.e(QStringLiteral("ev.emp_001 = :emp and ev.sit_001 = 1 and v.sit_001 = 1"));
    fl.e(condicaoPeriodo(QStringLiteral("ev.enc_002"), QStringLiteral("dtini"), QStringLiteral("dtfim")));
    // A sale closed again counts by its last closing only.
    fl.e(QStringLiteral("not exists (select 1 from encerravenda e2 where e2.ven_001 = ev.ven_001 and e2.emp_001 = ev.emp_001 "
                        "and e2.sit_001 = 1 and (e2.enc_002 > ev.enc_002 or (e2.enc_002 = ev.enc_002 and e2.enc_001 > ev.enc_001)))"));
}

// Kinds 4 and 5. One row per person, kind of sale and closing day, with the amount in `montante`.
// For 4 that is ven_008 less the couvert: 60 with 20 + 10 of couvert gives 30. For 5 it is the
// couvert itself, with no person.
ConsultaRelatorio MontaSqlTaxas(int tipo, const FiltrosRelatorio &f, bool reducaoGarcom, const CotasTaxa *cotas)
{
    FiltroSql fl;
    filtraVendasFechadasNoPeriodo(fl);
    filtraTipoVenda(fl, f.tipoVenda);
    const QString couvert = QStringLiteral("(coalesce(v.valor_couvert_f, 0) + coalesce(v.valor_couvert_m, 0))");
    QString montante;
    QString pessoa;
    Params params = base(f);
    if (tipo == 4) {
        fl.e(QStringLiteral("v.ven_008 > 0"));
        montante = QStringLiteral("(coalesce(v.ven_008, 0) - ") + couvert + QLatin1Char(')');
        // The part due at the waiter's rate: 200 at 10 gives 200 / 100 * 10 = 20. The rate goes as
        // text with four decimals and is cast in SQL, so the sum is done in numeric, not floating
        // point. A rate of zero leaves the whole amount and adds no parameter.
        if (reducaoGarcom && f.taxaGarcom > Currency()) {
            montante = QStringLiteral("(") + montante + QStringLiteral(" / 100 * cast(:taxa_garcom as numeric))");
            params << qMakePair(QStringLiteral("taxa_garcom"), QVariant(f.taxaGarcom.toString(4)));
        }
        pessoa = QStringLiteral("coalesce(ue.usu_002, ua.usu_002, '')");
    } else {
        fl.e(couvert + QStringLiteral(" > 0"));
        montante = couvert;
        pessoa = QStringLiteral("cast('' as varchar)");
    }
    QString extras;
    // Three shares of the same sum, for callers that pass `cotas`; executaRelatorio doesn't. They
    // are taken from `montante` as it is now, thus after the waiter's rate when that applies: 20
    // with a share of 60 gives 12.
    if (cotas) {
        extras = QStringLiteral(", sum(%1) / 100 * cast(:cota_gar as numeric) as total_acrescimo_venda_gar, "
                                "sum(%1) / 100 * cast(:cota_geral as numeric) as total_acrescimo_venda_geral, "
                                "sum(%1) / 100 * cast(:cota_rest as numeric) as total_acrescimo_venda_rest")
                     .arg(montante);
        params << qMakePair(QStringLiteral("cota_gar"), QVariant(cotas->garcom.toString(4)))
               << qMakePair(QStringLiteral("cota_geral"), QVariant(cotas->geral.toString(4)))
               << qMakePair(QStringLiteral("cota_rest"), QVariant(cotas->restaurante.toString(4)));
    }
    // Each sale once, on the day of its closing.
    const QString sql =
        QString(QStringLiteral("select %1 as pessoa, case v.ven_024 when 'M' then 'Mesa' when 'B' then 'Balcão' "
                       "when 'C' then 'Comanda' when 'D' then 'Delivery' when 'P' then 'PDV' else 'Outro' end as tipo_venda, "
                       "to_char(ev.enc_002, 'DD/MM/YYYY') as dia, sum(%2) as total_acrescimo_venda, "
                       "sum(v.ven_009) as total_venda, count(*) as qtd_venda%3") +
        juncaoVendasFechadasNoPeriodo() +
        QStringLiteral("left join usuarios ue on ue.usu_001 = v.id_entregador "
                       "left join usuarios ua on ua.usu_001 = v.usu_001_1 %4 "
                       "group by 1, 2, 3, cast(ev.enc_002 as date) order by %5cast(ev.enc_002 as date), 2"))
            .arg(pessoa, montante, extras, fl.where(), tipo == 4 ? QStringLiteral("1, ") : QString());
    // In the statement above `dia` is text, and as text 02/04 would sort before 31/03, so the rows
    // are grouped and ordered by the closing date itself. Kind 4 sorts by person first, which
    // keeps the rows of its group together. Group by goes by position: a new column may follow the
    // first three but not come between them.
    return {sql, fl.com(params)};
}

// The caller has to set the variables sTituloRep and sDescCampo. An empty `campoGrupo`, as kind 5
// passes, makes montaRelatorio skip the group with its header and subtotals, so the texts set here
// for them then have no effect.
ModeloRelatorio modeloAcrescimos(const QString &nome, const QString &campoGrupo)
{
    ModeloRelatorio m;
    m.nome = nome;
    m.titulo = QStringLiteral("[sTituloRep]");
    m.campoGrupo = campoGrupo;
    m.cabecalhoGrupo = QStringLiteral("[pessoa]");
    m.rodapeGrupo = QStringLiteral("SUB TOTAL");
    m.rotuloTotal = QStringLiteral("TOTAL");
    m.colunas = {col("TIPO VENDA", "tipo_venda", 70), col("GARÇOM / ENTREGADOR", "pessoa", 170), col("DATA", "dia", 70),
                 col("QTD. VENDA", "qtd_venda", 70, QStringLiteral("0"), true, true), valor("TOTAL VENDA", "total_venda", 90),
                 {QStringLiteral("[sDescCampo]"), QStringLiteral("total_acrescimo_venda"), 120, Moeda, true, true}};
    return m;
}

// Joins for a query over caixaitem under the alias ci. Being inner joins, they keep an entry just
// when its closing has sit_001 = 1 and the closing item it names exists.
QString juncaoRecebimentoEncerrado()
{
    return QStringLiteral(
        "join encerravenda ev on ev.enc_001 = ci.id_encerravenda and ev.emp_001 = ci.id_empresa and ev.sit_001 = 1 "
        "join encerravendaitem ei on ei.enc_001 = ev.enc_001 and ei.emp_001 = ev.emp_001 and ei.ite_001 = ci.item_encerravenda ");
}

// Keeps what sales brought in and the change given back for them. The outer parentheses matter:
// without them an `and` put after the text would bind to the second half of the `or` alone. Goes
// with valorComSinal, which makes the change negative.
QString condicaoRecebimentoVenda()
{
    return QStringLiteral("((ci.tipo_movimento = 'E' and ci.classificacao = 'V') or (ci.tipo_movimento = 'S' and ci.classificacao = '%1'))")
        .arg(QLatin1String(core::classificacaoCaixa::TROCO));
}

// Takes the direction from tipo_movimento: 50 received and 8 given back sum to 50 - 8 = 42, where
// summing ci.valor itself would give 58.
QString valorComSinal()
{
    return QStringLiteral("(case when ci.tipo_movimento = 'S' then -ci.valor else ci.valor end)");
}

// Writes to the sales: where total_custo is null or zero it stores product cost times quantity, so
// 2 at 3.50 and 1 at 10.00 give 17.00. It uses the cost the product has when this runs, and a sale
// that already has one isn't touched, so a later change of cost leaves it as it was. Run it before
// reading total_custo, as kind 19 does.
void PreencheCustoVendas(Connection &c, const FiltrosRelatorio &f)
{
    // Only the sales whose cost changes are written: a sale of products without a cost stays as it is, not
    // written again on every run.
    c.exec(QStringLiteral(
               "update venda v set total_custo = x.custo from (select s.ven_001, s.emp_001, "
               "coalesce((select sum(coalesce(m.mat_012, 0) * coalesce(vi.ite_002, 0)) "
               "from vendaitem vi join materiais m on m.mat_001 = vi.mat_001 and m.emp_001 = vi.emp_001 "
               "where vi.ven_001 = s.ven_001 and vi.emp_001 = s.emp_001 and vi.sit_001 not in (0, 1, 2, 3)), 0) as custo "
               "from venda s where s.emp_001 = :emp and s.ven_004 >= :dtini and s.ven_004 < :dtfim "
               "and coalesce(s.total_custo, 0) = 0) x "
               "where v.ven_001 = x.ven_001 and v.emp_001 = x.emp_001 and v.total_custo is distinct from x.custo"),
           base(f));
}

// Kinds 15 and 16 read outgoing notes by data_emissao, the others read sales by ven_037 and
// tipofiscal, with both dates included whole. The CFOP ("0" for no filter) and the customer (above
// 0) narrow just the notes. A list without rows comes back as null, which tells
// ExportaRelatorioCFe not to write a file.
std::unique_ptr<RelatorioPronto> RelatorioCFe(Connection &c, int indice_rel, const QDate &data_inicial,
                                              const QDate &data_final, const QString &tipo_fiscal,
                                              const QString &cfop_rep, int empresa, int cod_cliente)
{
    FiltrosRelatorio f;
    f.empresa = empresa;
    f.inicial = data_inicial;
    f.final_ = data_final;
    QVariantMap vars;
    vars[QStringLiteral("sPeriodo")] = periodo(f);
    ConsultaRelatorio q;
    ModeloRelatorio m;
    if (indice_rel == 15 || indice_rel == 16) {
        const bool autorizadas = indice_rel == 15;
        FiltroSql fl;
        fl.e(QStringLiteral("n.id_empresa = :emp"));
        // Kinds 15 and 16 differ here: 11 for authorized notes and 2 for cancelled ones, the two
        // values the select turns into 'A' and 'C'. The filter carries its parameter with it, so a
        // condition that isn't added leaves no parameter behind.
        fl.e(QStringLiteral("n.id_situacao = :situacao"), {{QStringLiteral("situacao"), autorizadas ? 11 : 2}});
        if (cod_cliente > 0)
            fl.e(QStringLiteral("n.id_cliente = :cliente"), {{QStringLiteral("cliente"), cod_cliente}});
        if (cfop_rep != QLatin1String("0"))
            fl.e(QStringLiteral("n.cfop = :cfop"), {{QStringLiteral("cfop"), cfop_rep}});
        fl.e(condicaoPeriodo(QStringLiteral("n.data_emissao"), QStringLiteral("dtini"), QStringLiteral("dtfim")));
        q.sql = QStringLiteral(
                    "select n.id_nota_saida, n.id_cliente, n.serie, n.cfop, n.valor_total, n.id_situacao, n.data_saida, "
                    "n.data_emissao, n.numero, n.chave_autorizacao, n.chave_cancelamento, n.finalidade, n.chave_nf_devolvida, "
                    "case n.id_situacao when 11 then 'A' when 2 then 'C' else '-' end as situacao, c.cli_002 as nome_cliente, "
                    "c.tipo_pessoa, c.situacao_ie, coalesce(cf.cfop_descricao, '') as cfop_descricao "
                    "from nota_saida n left join clientes c on c.cli_001 = n.id_cliente and c.emp_001 = n.id_empresa "
                    "left join cfop cf on cf.cfop_codigo = n.cfop ") +
                fl.where() + QStringLiteral(" order by n.data_emissao, n.numero");
        q.params = fl.com(base(f));
        vars[QStringLiteral("sSituacao")] = autorizadas ? QStringLiteral("Autorizadas") : QStringLiteral("Canceladas");
        vars[QStringLiteral("sCFOP")] = cfop_rep == QLatin1String("0") ? QString() : cfop_rep;
        m.nome = QStringLiteral("repNFe");
        m.titulo = QStringLiteral("RELATÓRIO DE NOTA FISCAL DE SAÍDA");
        m.subtitulos = {QStringLiteral("SITUAÇÃO: [sSituacao]    CFOP: [sCFOP]    PERÍODO: [sPeriodo]")};
        m.colunas = {col("NÚMERO", "numero", 60), col("EMISSÃO", "data_emissao", 65, Data), col("SAÍDA", "data_saida", 65, Data),
                     col("DESTINATÁRIO", "nome_cliente", 230), col("SÉRIE", "serie", 40), col("CFOP", "cfop", 40),
                     col("SIT", "situacao", 30), valor("VALOR", "valor_total", 90)};
        m.rotuloTotal = QStringLiteral("TOTAL");
        m.linhasResumo = {QStringLiteral("QUANTIDADE: [COUNT]")};
    } else {
        // A kind not named here counts as cancelled, so a new issued kind has to be added. With 8
        // and "NFCE" the title reads "RELATÓRIO DE CFe EMITIDOS (NFCE)"; 10 and 11 have titles of
        // their own for receipts.
        const bool emitidos = indice_rel == 6 || indice_rel == 8 || indice_rel == 10 || indice_rel == 23;
        q.sql = QStringLiteral(
                    "select v.numero_cupom as nro_cupom, v.ven_001 as id_venda, v.ven_037 as data_emissao, "
                    "coalesce(c.cli_002, '') as nome_cliente, v.ven_009 as valor, v.ven_024 "
                    "from venda v left join clientes c on c.cli_001 = v.cli_001 and c.emp_001 = v.emp_001 "
                    "where v.emp_001 = :emp and v.ven_038 is not null "
                    "and ((v.sit_001 = 1 and coalesce(v.ven_034, '') = '') or (v.sit_001 = 2 and coalesce(v.ven_034, '') <> '')) "
                    "and v.sit_001 = :situacao and upper(v.tipofiscal) = upper(:tipo_fiscal) and ") +
                condicaoPeriodo(QStringLiteral("v.ven_037"), QStringLiteral("dtini"), QStringLiteral("dtfim")) +
                QStringLiteral(" order by v.ven_037");
        q.params = base(f);
        q.params << qMakePair(QStringLiteral("situacao"), QVariant(emitidos ? 1 : 2))
                 << qMakePair(QStringLiteral("tipo_fiscal"), QVariant(tipo_fiscal));
        const QString modelo = indice_rel == 10   ? QStringLiteral("RELATÓRIO DE CUPONS FISCAIS EMITIDOS (%1)")
                               : indice_rel == 11 ? QStringLiteral("RELATÓRIO DE CUPONS FISCAIS CANCELADOS (%1)")
                               : emitidos         ? QStringLiteral("RELATÓRIO DE CFe EMITIDOS (%1)")
                                                  : QStringLiteral("RELATÓRIO DE CFe CANCELADOS (%1)");
        vars[QStringLiteral("sTituloRep")] = modelo.arg(tipo_fiscal);
        m.nome = QStringLiteral("repCFeEmitidos");
        m.titulo = QStringLiteral("[sTituloRep]");
        m.subtitulos = {QStringLiteral("PERÍODO: [sPeriodo]")};
        m.colunas = {col("Nº CUPOM", "nro_cupom", 70), col("DT. EMISSÃO", "data_emissao", 80, Data),
                     col("CLIENTE", "nome_cliente", 300), valor("VALOR", "valor", 100)};
        m.rotuloTotal = QStringLiteral("TOTAL");
    }
    auto r = pronto(c, q, m, vars);
    if (r->linhas() == 0)
        return nullptr;
    return r;
}

// Without rows it stops before exportPdf, so a file from an earlier run stays as it was. The PDF's
// title is the file name without its last extension: "notas.2026.03.pdf" gives "notas.2026.03".
// The pages are laid out from rows that `r` owns, so it has to live until then.
bool ExportaRelatorioCFe(Connection &c, int empresa, int indice_rel, const QDate &data_inicial, const QDate &data_final,
                         const QString &tipo_fiscal, const QString &caminho_pdf, const QString &cfop_rep, int cod_cliente)
{
    const auto r = RelatorioCFe(c, indice_rel, data_inicial, data_final, tipo_fiscal, cfop_rep, empresa, cod_cliente);
    if (!r)
        return false;
    reports::PdfInfo info;
    info.title = QFileInfo(caminho_pdf).completeBaseName();
    reports::exportPdf(r->relatorio->prepare(), caminho_pdf, info);
    return true;
}

// Each case fills the query, the template and the variables, and the end of the function runs them
// through `pronto`. Kinds 2, 19 and 32 return on their own: 2 to change its finished report, the
// other two because their rows are worked on first. Null means no rows or a kind without a case
// here, and the caller can't tell the two apart.
std::unique_ptr<RelatorioPronto> executaRelatorio(Connection &c, int tipo, const FiltrosRelatorio &f)
{
    QVariantMap vars;
    vars[QStringLiteral("sPeriodo")] = periodo(f);
    ModeloRelatorio m;
    ConsultaRelatorio q{{}, base(f)};
    // For the cases whose query has the alias v. It begins without an `and`, so the text before it
    // must end in one.
    const QString entre = condicaoPeriodo(QStringLiteral("v.ven_004"), QStringLiteral("dtini"), QStringLiteral("dtfim"));
    std::unique_ptr<RelatorioPronto> r;
    switch (tipo) {
    case 0:
        q = MontaSqlProdVendidos(f);
        vars[QStringLiteral("sTituloRep")] = tituloProdutos(f);
        // The 80 mm roll gives 287 points: columns of 70 + 95 + 40 + 66 and three gaps of 4 make
        // 283. Stock, surcharge and discount find no room, so this layout has its own columns and
        // no category group, over the same query as the page.
        if (f.termica) {
            m.nome = QStringLiteral("RepVendasProdutosNaoFiscal");
            m.titulo = QStringLiteral("[sTituloRep]");
            m.bobina = true;
            m.colunas = {col("Código", "codigo", 70), col("Descrição", "descricao", 95),
                         col("Qtde.", "quantidade", 40, Qtde, true), valor("Total", "total", 66)};
            m.rotuloTotal = QStringLiteral("Total:");
            m.linhasResumo = {QStringLiteral("SubTotal: [SUM(total)|#,##0.00]")};
        } else {
            m = modeloProdutos(f, "RepVendasProdutos", "Estoque");
        }
        break;
    case 1:
        q = MontaSqlProdVendidosAgrupadoData(f);
        vars[QStringLiteral("sTituloRep")] = tituloProdutos(f);
        m = modeloProdutos(f, "RepVendasProdutosData", "Est. Atual");
        break;
    case 2:
        q = MontaSqlProdCancelados(f);
        vars[QStringLiteral("sTituloRep")] = QStringLiteral("RELATÓRIO DE PRODUTOS CANCELADOS");
        vars[QStringLiteral("sTituloRep2")] = textoPeriodoDeAte(f.inicial, f.final_);
        m.nome = QStringLiteral("RepVendasProdutosCancelados");
        m.titulo = QStringLiteral("[sTituloRep]");
        m.subtitulos = {QStringLiteral("[sTituloRep2]")};
        m.colunas = {col("Código", "codigo", LarguraCodigo), col("Descrição", "descricao", 230), col("Usuário Cancelamento", "usuario", 150),
                     col("Qtde.", "quantidade", 60, Qtde, true), valor("Total", "total", 90)};
        m.rotuloTotal = QStringLiteral("Total:");
        // desconto and acrescimo have no column here, but this line sums them from the rows, so
        // they must stay in the query.
        m.linhasResumo = {QStringLiteral("Sub total: [SUM(total)|#,##0.00]   Desconto: [SUM(desconto)|#,##0.00]   "
                                         "Acréscimo: [SUM(acrescimo)|#,##0.00]")};
        // Given back even when empty, so the common ending isn't used. With exactly one row the
        // summary line is hidden; lbResumo0 is the name montaRelatorio gives the first entry of
        // linhasResumo, and `find` depends on it.
        r = pronto(c, q, m, vars);
        if (r->linhas() == 1)
            r->relatorio->find(QStringLiteral("lbResumo0"))->visible = false;
        return r;
    // Sales of one supplier's products. The price vi.ite_003 is part of the grouping, so a product
    // sold at 10.00 and at 12.00 takes two rows. Products with mat_008 of zero or less are left
    // out. No total label is set, so montaRelatorio adds no line of sums, and the total comes from
    // the summary text alone.
    case 3:
        q.sql = QStringLiteral(
                    "select m.mat_004 as codigo, m.mat_003 as descricao, sum(vi.ite_002) as quantidade, m.mat_012 as custo, "
                    "vi.ite_003 as venda, sum(vi.ite_005) as total, f.nome_fantasia as fornecedor ") +
                JuncaoItens +
                QStringLiteral("join fornecedor f on f.id_fornecedor = m.id_fornecedor and f.id_empresa = m.emp_001 "
                               "where v.emp_001 = :emp and v.sit_001 = 1 and vi.sit_001 not in (0, 2, 3) and ") +
                entre +
                QStringLiteral(" and m.id_fornecedor = :fornecedor and m.mat_008 > 0 "
                               "group by m.mat_001, m.mat_004, m.mat_003, m.mat_012, vi.ite_003, f.nome_fantasia "
                               "order by m.mat_004");
        q.params << qMakePair(QStringLiteral("fornecedor"), QVariant(f.fornecedor));
        m.nome = QStringLiteral("repVendasFornecedor");
        m.titulo = QStringLiteral("RELATÓRIO PRODUTOS VENDIDOS POR FORNECEDOR");
        m.campoGrupo = QStringLiteral("fornecedor");
        m.cabecalhoGrupo = QStringLiteral("FORNECEDOR: [fornecedor]");
        m.paginacao = QStringLiteral("[PAGE#] de [TOTALPAGES#]");
        m.colunas = {col("Código", "codigo", LarguraCodigo), col("Descrição do produto", "descricao", 250),
                     col("QTDE", "quantidade", 55, Qtde, true), valor("CUSTO", "custo", 70, false),
                     valor("VENDA", "venda", 70, false), valor("TOTAL", "total", 90, false)};
        m.linhasResumo = {QStringLiteral("Valor Total: R$ [SUM(total)|#,##0.00]")};
        break;
    case 4:
    case 5: {
        // The same test as in MontaSqlTaxas, which gets true for reducaoGarcom: the heading names
        // the rate exactly when the amounts were cut to it. If one test changes, the other has to
        // follow.
        const bool reducao = tipo == 4 && f.taxaGarcom > Currency();
        q = MontaSqlTaxas(tipo, f, true);
        // On the roll 60 + 40 + 85 + 85 and three gaps of 4 come to 282 of 287 points. The day has
        // no column here, yet the query still splits by it, so one person's table sales of two
        // days take two rows.
        if (tipo == 4 && f.termica) {
            m.nome = QStringLiteral("repAcrescimosVendasNaoFiscal");
            m.titulo = QStringLiteral("ACRÉSCIMOS E TAXAS EM VENDAS");
            m.bobina = true;
            m.campoGrupo = QStringLiteral("pessoa");
            m.cabecalhoGrupo = QStringLiteral("[pessoa]");
            m.rodapeGrupo = QStringLiteral("SUB TOTAL");
            m.rotuloTotal = QStringLiteral("TOTAL");
            m.colunas = {col("VENDA", "tipo_venda", 60), col("QTD.", "qtd_venda", 40, QStringLiteral("0"), true, true),
                         valor("V. VENDA", "total_venda", 85), valor("VL. ACR.", "total_acrescimo_venda", 85)};
            break;
        }
        m = modeloAcrescimos(tipo == 5 ? QStringLiteral("repAcrescimosVendas")
                             : reducao ? QStringLiteral("repAcrescimosVendasPorcentagem")
                                       : QStringLiteral("repAcrescimosVendas"),
                             tipo == 4 ? QStringLiteral("pessoa") : QString());
        vars[QStringLiteral("sTituloRep")] = tipo == 5 ? QStringLiteral("TAXAS DE COUVERT") : QStringLiteral(" TAXAS E SERVIÇOS");
        // The pattern trims the zeros at the end of the rate, and the comma when nothing is left
        // behind it: "12,5000" becomes "12,5" and "10,0000" becomes "10". It needs the decimals to
        // be there; a bare "10" would be cut to "1".
        vars[QStringLiteral("sDescCampo")] =
            tipo == 5 ? QStringLiteral("VL. COUVERT")
            : reducao ? QStringLiteral("VL. RECEBER.(") + f.taxaGarcom.toBr(4, false).remove(QRegularExpression(QStringLiteral(",?0+$"))) + QStringLiteral("%)")
                      : QStringLiteral("VL. ACREC.");
        break;
    }
    // The period tests the opening of the session, not the date of the sale, so an amount entered
    // after midnight belongs to the day its session was opened. The inner joins leave out an
    // amount without its session, sale or user.
    case 12:
        q.sql = QStringLiteral(
            "select u.usu_002 as garcom, sum(t.valor) as valor from trocogarcom t "
            "join caixa cx on cx.id_caixa = t.id_caixa and cx.id_empresa = t.id_empresa "
            "join venda v on v.ven_001 = t.id_venda and v.emp_001 = t.id_empresa "
            "join usuarios u on u.usu_001 = t.id_usuario "
            "where t.id_empresa = :emp and cx.data_abertura >= :dtini and cx.data_abertura < :dtfim and v.sit_001 = 1 "
            "group by u.usu_002 order by u.usu_002");
        m.nome = QStringLiteral("repCaixinhaGarcons");
        m.titulo = QStringLiteral("CAIXINHA DOS GARÇONS");
        m.subtitulos = {QStringLiteral("PERÍODO: [sPeriodo]")};
        m.colunas = {col("GARÇOM", "garcom", 300), valor("VALOR", "valor", 100)};
        m.rotuloTotal = QStringLiteral("Total:");
        break;
    // The rate is the company's, not the seller's: 2000.00 at 5 gives 2000.00 * 5 * 0.01 = 100.00,
    // and a null rate counts as zero. It is in the group by because the select shows it next to
    // the sums. Sales without a seller fall out at the join with usuarios.
    case 13:
        q.sql = QStringLiteral(
                    "select u.usu_002 as vendedor, e.comissao_vendedor as taxa, sum(v.ven_009) as total, "
                    "sum(v.ven_009) * coalesce(e.comissao_vendedor, 0) * 0.01 as comissao "
                    "from venda v join usuarios u on u.usu_001 = v.id_vendedor join empresas e on e.emp_001 = v.emp_001 "
                    "where v.emp_001 = :emp and v.sit_001 = 1 and v.ven_004 >= :dtini and v.ven_004 < :dtfim "
                    "group by u.usu_002, e.comissao_vendedor order by u.usu_002");
        m.nome = QStringLiteral("repComissaoVendedores");
        m.titulo = QStringLiteral("COMISSÃO DE VENDAS");
        m.subtitulos = {QStringLiteral("PERÍODO: [sPeriodo]")};
        m.colunas = {col("VENDEDOR", "vendedor", 300), valor("TOTAL VENDAS", "total", 110), valor("TOTAL COMISSÃO", "comissao", 110)};
        m.rotuloTotal = QStringLiteral("TOTAL:");
        break;
    case 14:
    case 31: {
        // One statement for both kinds, with the four differing parts put in by .arg: 31 reads the
        // tip and the user in usu_001_2, 14 the sale's value and its seller. 31 gets 0 as
        // commission, which keeps the columns alike, and no column to show it. The group goes by
        // user number, and the order by starts with it so a user's rows stay together.
        const bool gorjeta = tipo == 31;
        q.sql = QStringLiteral(
                    "select u.usu_001 as id_usuario, u.usu_002 as vendedor, %1 as valor, %2 as comissao, "
                    "coalesce(cl.cli_002, v.nome_cliente) as cliente, v.ven_029 as pedido, v.ven_004 as data "
                    "from venda v join usuarios u on u.usu_001 = %3 join empresas e on e.emp_001 = v.emp_001 "
                    "left join clientes cl on cl.cli_001 = v.cli_001 and cl.emp_001 = v.emp_001 "
                    "where v.emp_001 = :emp and %4 and v.ven_004 >= :dtini and v.ven_004 < :dtfim order by u.usu_001, v.ven_004")
                    .arg(gorjeta ? QStringLiteral("v.gorjeta") : QStringLiteral("v.ven_009"),
                         gorjeta ? QStringLiteral("0") : QStringLiteral("v.ven_009 * coalesce(e.comissao_vendedor, 0) * 0.01"),
                         gorjeta ? QStringLiteral("v.usu_001_2") : QStringLiteral("v.id_vendedor"),
                         gorjeta ? QStringLiteral("v.gorjeta > 0") : QStringLiteral("v.sit_001 = 1"));
        m.nome = gorjeta ? QStringLiteral("repGorjetasDetalhado") : QStringLiteral("repComissaoDetalhado");
        m.titulo = gorjeta ? QStringLiteral("GORJETAS DETALHADO") : QStringLiteral("COMISSÃO DE VENDAS DETALHADO");
        m.campoGrupo = QStringLiteral("id_usuario");
        m.cabecalhoGrupo = QStringLiteral("VENDEDOR: [vendedor]    PERÍODO: [sPeriodo]");
        m.rodapeGrupo = QStringLiteral("TOTAL:");
        m.rotuloTotal = QStringLiteral("TOTAL FINAL:");
        m.colunas = {col("VENDA", "pedido", 60), col("DATA", "data", 70, Data), col("CLIENTE", "cliente", 260),
                     valor("VALOR", "valor", 100)};
        if (!gorjeta)
            m.colunas << valor("COMISSÃO", "comissao", 100);
        break;
    }
    // 17 lists payments in state 4, 18 those in state 2. A sale takes one row per payment, so its
    // value isn't summed: 100.00 with payments of 30.00 and 20.00 would come to 200.00, while the
    // payments sum to 50.00. The period tests the sale's date, not the payment's.
    case 17:
    case 18:
        q.sql = QStringLiteral(
                    "select v.ven_029 as pedido, case when v.ven_024 = 'M' then coalesce(me.mes_002, '') "
                    "else 'COMANDA ' || coalesce(cast(v.ven_026 as varchar), '') end as mesa, v.ven_009 as valor_venda, "
                    "p.valor, u.usu_002 as usuario, v.ven_004 as data_venda, p.data_hora as data_movimento, "
                    "case p.id_situacao when 4 then 'PAGO' else 'CANCELADO' end as status, p.observacao "
                    "from venda_pag_antecipado p join venda v on v.ven_001 = p.id_venda and v.emp_001 = p.id_empresa "
                    "left join mesa me on me.mes_001 = v.ven_025 and me.emp_001 = v.emp_001 "
                    "left join usuarios u on u.usu_001 = p.id_usuario "
                    "where p.id_empresa = :emp and p.id_situacao = :situacao and v.sit_001 = 1 and v.ven_024 in ('M', 'C') and ") +
                entre + QStringLiteral(" order by v.ven_029");
        q.params << qMakePair(QStringLiteral("situacao"), QVariant(tipo == 17 ? 4 : 2));
        m.nome = QStringLiteral("repPagamentosParciais");
        m.titulo = QStringLiteral("PAGAMENTOS PARCIAIS");
        m.paginacao = QStringLiteral("Página [PAGE#] de [TOTALPAGES#]");
        m.colunas = {col("Venda", "pedido", 45), col("Mesa/Comanda", "mesa", 85),
                     col("Data Venda", "data_venda", 95, QStringLiteral("dd/mm/yyyy hh:nn")),
                     col("Data Movimento", "data_movimento", 95, QStringLiteral("dd/mm/yyyy hh:nn")),
                     col("Responsável", "usuario", 100), col("Status", "status", 65),
                     valor("Vlr. Venda", "valor_venda", 80, false), valor("Valor Pgto.", "valor", 80)};
        m.rotuloTotal = QStringLiteral("Total");
        break;
    case 20:
    case 29: {
        // Profit over cost: cost 10.00 and price 15.00 give (15 / 10 - 1) * 100 = 50.00. A cost of
        // zero or null gives 100, which also avoids dividing by zero. Both kinds use the cost and
        // price the product has now, not those of the sale.
        const QString colunas = QStringLiteral(
            "select m.mat_004 as codigo, m.mat_003 as descricao, m.mat_012 as custo, m.mat_008 as venda, m.mat_018 as margem, "
            "case when coalesce(m.mat_012, 0) = 0 then 100 else round((m.mat_008 / m.mat_012 - 1) * 100, 2) end as lucro, "
            "c.cat_002 as categoria, un.uni_003 as un ");
        const QString juncoes = QStringLiteral(
            "left join categoria c on c.cat_001 = m.cat_001 and c.emp_001 = m.emp_001 "
            "left join unidades un on un.uni_001 = m.uni_001 and un.emp_001 = m.emp_001 ");
        // Kind 20 has one row per item sold and tests ven_037, where kinds 1 to 3 test ven_004.
        // Kind 29 reads the products themselves with no dates, so its parameters start again from
        // the company alone.
        if (tipo == 20) {
            q.sql = colunas +
                    QStringLiteral("from vendaitem vi join venda v on v.ven_001 = vi.ven_001 and v.emp_001 = vi.emp_001 "
                                   "join materiais m on m.mat_001 = vi.mat_001 and m.emp_001 = vi.emp_001 ") +
                    juncoes +
                    QStringLiteral("where v.emp_001 = :emp and vi.sit_001 in (1, 4) and v.sit_001 <> 2 and coalesce(v.ven_034, '') = '' "
                                   "and v.ven_037 >= :dtini and v.ven_037 < :dtfim order by m.mat_003");
        } else {
            FiltroSql fl;
            fl.e(QStringLiteral("m.emp_001 = :emp"));
            filtraCategoria(fl, f.categoria, QStringLiteral("m.cat_001"), false);
            q.sql = colunas + QStringLiteral("from materiais m ") + juncoes + fl.where() + QStringLiteral(" order by m.mat_003");
            q.params = fl.com({{QStringLiteral("emp"), f.empresa}});
        }
        m.nome = tipo == 20 ? QStringLiteral("repProdutosVendidosMargem") : QStringLiteral("repProdutosMargem");
        m.titulo = tipo == 20 ? QStringLiteral("PRODUTOS VENDIDOS COM MARGENS DE LUCROS") : QStringLiteral("PRODUTOS COM MARGENS DE LUCROS");
        m.paginacao = QStringLiteral("[PAGE#] de [TOTALPAGES#]");
        m.colunas = {col("CÓDIGO", "codigo", LarguraCodigo), col("DESCRIÇÃO", "descricao", 220), col("UN", "un", 30),
                     valor("CUSTO", "custo", 70, false), valor("LUCRO %", "lucro", 70, false), valor("VENDA", "venda", 70, false),
                     col("CATEGORIA", "categoria", 146)};
        break;
    }
    // Cash put in and taken out. Ordering by tipo_movimento first keeps the two groups whole, 'E'
    // (Entrada) before 'S' (Saída). Each direction gets its own total; a report total would add
    // withdrawals to supplies. The user shown is the session's.
    case 21:
        q.sql = QStringLiteral(
            "select ci.valor, ci.observacao, ci.data, case ci.classificacao when 'S' then 'Suprimento' "
            "when 'C' then 'Outro Crédito' when 'R' then 'Retirada/Sangria' when 'D' then 'Outro Débito' end as tipo, "
            "case ci.tipo_movimento when 'E' then 'Entrada' when 'S' then 'Saída' end as direcao, u.usu_002 as usuario, "
            "fn_situacoes(cx.id_situacao) as situacao, cx.hora_abertura, cx.hora_fechamento "
            "from caixaitem ci join caixa cx on cx.id_caixa = ci.id_caixa and cx.id_empresa = ci.id_empresa "
            "left join usuarios u on u.usu_001 = cx.id_usuario "
            "where ci.id_empresa = :emp and ci.classificacao in ('C', 'S', 'R', 'D') and ci.data >= :dtini and ci.data < :dtfim "
            "order by ci.tipo_movimento, ci.data");
        m.nome = QStringLiteral("repSangriaSuprimento");
        m.titulo = QStringLiteral("LISTAGEM DE SANGRIA E SUPRIMENTOS");
        m.campoGrupo = QStringLiteral("direcao");
        m.cabecalhoGrupo = QStringLiteral("[direcao]");
        m.rodapeGrupo = QStringLiteral("Total:");
        m.colunas = {col("DESCRIÇÃO", "observacao", 260), valor("VALOR", "valor", 90),
                     col("DATA", "data", 110, QStringLiteral("dd/mm/yyyy hh:nn")), col("TIPO DE MOVIMENTAÇÃO", "tipo", 150)};
        break;
    // Just movement 'E' is read, so change isn't taken off: an entry of 50.00 with 8.00 given back
    // counts 50.00, where kind 32 counts 42.00. `not exists` leaves out cancelled sales but keeps
    // an entry whose sale row is missing; an inner join would lose it. The rows fall in one group,
    // 'Entrada', whose header shows the dates.
    case 22:
        q.sql = QStringLiteral(
            "select f.for_002 as forma, case ci.tipo_movimento when 'E' then 'Entrada' else 'Saída' end as direcao, "
            "sum(ci.valor) as valor from caixaitem ci "
            "join formapgto f on f.for_001 = ci.id_formapgto and f.emp_001 = ci.id_empresa "
            "where ci.id_empresa = :emp and ci.tipo_movimento = 'E' and ci.id_venda is not null "
            "and ci.data >= :dtini and ci.data < :dtfim and not exists (select 1 from venda v where v.ven_001 = ci.id_venda "
            "and v.emp_001 = ci.id_empresa and v.sit_001 = 2) "
            "group by f.for_002, ci.tipo_movimento order by sum(ci.valor) desc");
        m.nome = QStringLiteral("repPagamentos");
        m.titulo = QStringLiteral("LISTAGEM DE PAGAMENTOS");
        m.campoGrupo = QStringLiteral("direcao");
        vars[QStringLiteral("sDataInicial")] = f.inicial.toString(QStringLiteral("dd/MM/yyyy"));
        vars[QStringLiteral("sDataFinal")] = f.final_.toString(QStringLiteral("dd/MM/yyyy"));
        m.cabecalhoGrupo = QStringLiteral("[direcao]    DATA INICIAL: [sDataInicial]    DATA FINAL: [sDataFinal]");
        m.rodapeGrupo = QStringLiteral("TOTAL");
        m.colunas = {col("FORMA DE PAGAMENTO", "forma", 300), valor("VALOR", "valor", 110)};
        break;
    // Bills in state 4 by due date; kind 19 reads those in state 7 by payment date. The supplier
    // is a left join, so a bill without one is still listed.
    case 25:
        q.sql = QStringLiteral(
            "select cp.data as emissao, cp.data_vencimento as vencimento, cp.valor, f.nome_fantasia as fornecedor, cp.nota, "
            "cp.documento, case cp.especie when 0 then 'Boleto' when 1 then 'Cartão' when 2 then 'Cheque' "
            "when 3 then 'Crediário' when 4 then 'Débito Conta' when 5 then 'Duplicata' when 6 then 'Nota avulsa' "
            "when 7 then 'Promissória' else 'Não informado' end as especie, cp.id_conta as conta "
            "from cpagar cp left join fornecedor f on f.id_fornecedor = cp.id_fornecedor and f.id_empresa = cp.id_empresa "
            "where cp.id_empresa = :emp and cp.id_situacao = 4 and ") +
            condicaoPeriodo(QStringLiteral("cp.data_vencimento"), QStringLiteral("dtini"), QStringLiteral("dtfim")) +
            QStringLiteral(" order by cp.data_vencimento, cp.id_cpagar");
        m.nome = QStringLiteral("repContasPagar");
        m.titulo = QStringLiteral("RELATÓRIO DE CONTAS A PAGAR");
        m.paginacao = QStringLiteral("Página [PAGE#] / [TOTALPAGES#]");
        m.colunas = {col("EMISSAO", "emissao", 70, Data), col("VENCIMENTO", "vencimento", 75, Data), col("NOTA", "nota", 60),
                     col("FORNECEDOR", "fornecedor", 230), col("Parcela", "documento", 80), valor("VALOR Á PAGAR", "valor", 100)};
        m.rotuloTotal = QStringLiteral("TOTAL: R$");
        break;
    // The period tests data_entrada, shown as LANCTO: a note issued on 28/02 and entered on 02/03
    // is in March.
    case 26:
        q.sql = QStringLiteral(
            "select n.numero, n.data_emissao, n.data_entrada, n.serie, n.valor_total, n.cfop, f.nome_fantasia as fornecedor "
            "from nota_entrada n left join fornecedor f on f.id_fornecedor = n.id_fornecedor and f.id_empresa = n.id_empresa "
            "where n.id_empresa = :emp and n.id_situacao = 1 and ") +
            condicaoPeriodo(QStringLiteral("n.data_entrada"), QStringLiteral("dtini"), QStringLiteral("dtfim")) +
            QStringLiteral(" order by n.data_entrada, n.numero");
        m.nome = QStringLiteral("repNotasCompra");
        m.titulo = QStringLiteral("RELAÇÃO DE NOTA FISCAL DE COMPRA");
        m.colunas = {col("EMISSÃO", "data_emissao", 70, Data), col("NÚMERO ", "numero", 60), col("FORNECEDOR", "fornecedor", 240),
                     col("SÉRIE", "serie", 40), col("CFOP", "cfop", 40), valor("VALOR DA NOTA", "valor_total", 100),
                     col("LANCTO", "data_entrada", 70, Data)};
        m.rotuloTotal = QStringLiteral("TOTAL: R$");
        m.linhasResumo = {QStringLiteral("Quantidade de notas: [COUNT]")};
        break;
    case 27:
    case 28: {
        // 27 credits the waiter of the item (vi.gar_001), so a sale served by two is split between
        // them, and takes sales of kinds 'M' and 'C' alone; 28 credits the whole sale to
        // v.usu_001_1. The rate is the user's own: items of 200.00 at 5 give 10.00, shown under
        // "V. LÍQUIDO". The texts for %2 end in "and " because the period follows at once.
        const bool garcom = tipo == 27;
        q.sql = QStringLiteral(
                    "select u.usu_001 as codigo, u.usu_002 as nome, coalesce(u.comissao, 0) as taxa, sum(vi.ite_005) as total, "
                    "sum(vi.ite_005 * coalesce(u.comissao, 0) / 100) as comissao "
                    "from vendaitem vi join venda v on v.ven_001 = vi.ven_001 and v.emp_001 = vi.emp_001 "
                    "join usuarios u on u.usu_001 = %1 where v.emp_001 = :emp and vi.sit_001 = 4 and %2")
                    .arg(garcom ? QStringLiteral("vi.gar_001") : QStringLiteral("v.usu_001_1"),
                         garcom ? QStringLiteral("v.ven_024 in ('M', 'C') and v.sit_001 <> 2 and ") : QStringLiteral("v.sit_001 <> 2 and ")) +
                entre +
                QStringLiteral(" group by u.usu_001, u.usu_002, u.comissao order by %1")
                    .arg(garcom ? QStringLiteral("u.usu_001") : QStringLiteral("u.usu_002"));
        m.nome = garcom ? QStringLiteral("repVendasGarcom") : QStringLiteral("repVendasUsuario");
        m.titulo = garcom ? QStringLiteral("RELATÓRIO DE VENDAS POR GARÇOM") : QStringLiteral("RELATÓRIO DE VENDAS POR USUÁRIO");
        m.paginacao = QStringLiteral("Página: [PAGE#] de [TOTALPAGES#]");
        m.colunas = {col("Código", "codigo", 60), col(garcom ? "Garçom" : "Usuário", "nome", 250), valor("TOTAL VENDAS", "total", 100),
                     valor("% COMISSÃO", "taxa", 80, false), valor("V. LÍQUIDO", "comissao", 100)};
        m.linhasResumo = {QStringLiteral("Valor Total: R$ [SUM(total)|#,##0.00]    [SUM(comissao)|#,##0.00]")};
        break;
    }
    case 19: {
        // Comes first because the query below sums total_custo; sales still without a cost would
        // lower the costs and raise the profit.
        PreencheCustoVendas(c, f);
        // Payments and sales are summed by day apart and then met by a full join, so a day with
        // just one of them has a row; joining before summing would multiply the amounts.
        // Percentages are parts of the period's total: 50 of 200 gives 25.00. total_lucro stays
        // null on a day without sales; 150 sold at a cost of 100 gives 50.00.
        const core::Result res = c.exec(
            QStringLiteral(
                "with pag as (select cast(data_pagamento as date) as dia, sum(valor) as total from cpagar "
                "where id_empresa = :emp and id_situacao = 7 and data_pagamento >= :dtini and data_pagamento < :dtfim group by 1), "
                "ven as (select cast(ven_004 as date) as dia, sum(ven_009) as total, sum(coalesce(total_custo, 0)) as custo "
                "from venda where emp_001 = :emp and sit_001 = 1 and ven_004 >= :dtini and ven_004 < :dtfim group by 1), "
                "tp as (select coalesce(sum(total), 0) as t from pag), tv as (select coalesce(sum(total), 0) as t from ven) "
                "select coalesce(p.dia, v.dia) as data_pagamento, fn_nome_dia_semana(coalesce(p.dia, v.dia)) as dia_semana, "
                "coalesce(p.total, 0) as total_cpagar, "
                "case when tp.t = 0 then 0 else round(coalesce(p.total, 0) * 100 / tp.t, 2) end as percent_cpagar, "
                "coalesce(v.total, 0) as total_creceber, "
                "case when tv.t = 0 then 0 else round(coalesce(v.total, 0) * 100 / tv.t, 2) end as percent_creceber, "
                "coalesce(v.total, 0) - coalesce(p.total, 0) as saldo, v.custo as total_custo, "
                "case when v.dia is null then null else round((v.total / case when v.custo > 0 then v.custo else 1 end - 1) * 100, 2) end as total_lucro "
                "from pag p full join ven v on v.dia = p.dia cross join tp cross join tv order by 1"),
            q.params);
        // Leaves before the means below, which divide by the number of rows.
        if (res.isEmpty())
            return nullptr;
        r = std::make_unique<RelatorioPronto>();
        r->dados = comAcumulado(res);
        m.nome = QStringLiteral("repResumoFinanceiro");
        m.titulo = QStringLiteral("RESUMO FINANCEIRO");
        m.paginacao = QStringLiteral("Página [PAGE#] de [TOTALPAGES#]");
        m.colunas = {col("DATA", "=[data_pagamento|dd/mm/yyyy] [dia_semana]", 135), valor("RECEITAS", "total_creceber", 80),
                     valor("CUSTOS", "total_custo", 75, false), col("LUCRO", "=[total_lucro|#,##0.00] %", 70, {}, true),
                     valor("DESPESAS", "total_cpagar", 80), valor("SALDO", "saldo", 80, false), valor("ACUMULADO", "acumulado", 85, false)};
        m.rotuloTotal = QStringLiteral("TOTAIS");
        const int n = r->dados->rowCount();
        Currency somaVendas, somaLucro;
        int diasVenda = 0;
        // Days with a profit are counted apart: over three rows with sales of 300, 150 and none,
        // the mean of sales is 450 / 3 = 150, but profits of 50 and 30 give 80 / 2 = 40. With
        // payments alone diasVenda stays 0 and the mean is set to 0.
        for (int i = 0; i < n; ++i) {
            somaVendas += res.field(i, QStringLiteral("total_creceber")).asCurrency();
            if (!res.field(i, QStringLiteral("total_lucro")).isNull()) {
                somaLucro += res.field(i, QStringLiteral("total_lucro")).asCurrency();
                ++diasVenda;
            }
        }
        vars[QStringLiteral("mediaVendas")] = QVariant::fromValue(Currency::fromRaw(somaVendas.raw() / n));
        vars[QStringLiteral("mediaLucro")] = QVariant::fromValue(Currency::fromRaw(diasVenda ? somaLucro.raw() / diasVenda : 0));
        m.linhasResumo = {QStringLiteral("MÉDIAS    RECEITAS: [mediaVendas|#,##0.00]    LUCRO: [mediaLucro|#,##0.00] %")};
        // This case returns on its own, so it calls comPeriodo itself; the call at the end of the
        // function isn't reached.
        comPeriodo(m);
        r->monta(m, vars);
        return r;
    }
    case 32: {
        PreencheCustoVendas(c, f);
        // One statement reads the sessions opened in the period and their entries once: the days (their
        // sessions, opening amounts, sales, supplies and withdrawals) and then the totals by form. The sale
        // receipts (money in less the change it gave) count on their session's opening day when their closing
        // item, their standing closing and their sale (of a kind listed, not cancelled) exist; those three are
        // read as ranges of neighbouring keys.
        const QString sql =
            QStringLiteral("with cx as materialized (select id_caixa, id_empresa, cast(data_abertura as date) as dia, valor_inicial "
                           "from caixa where id_empresa = :emp and ") +
            condicaoPeriodo(QStringLiteral("data_abertura"), QStringLiteral("dtini"), QStringLiteral("dtfim")) +
            QStringLiteral("), ci as materialized (select cx.dia, ci.tipo_movimento, ci.classificacao, ci.valor, ci.id_venda, "
                           "ci.id_encerravenda, ci.item_encerravenda, ci.id_formapgto from caixaitem ci "
                           "join cx on cx.id_caixa = ci.id_caixa and cx.id_empresa = ci.id_empresa), "
                           "rc as materialized (select * from ci where ") +
            condicaoRecebimentoVenda() + QStringLiteral("), ") +
            ctesDosRecebimentos(QString(), QStringLiteral("emp"), QStringLiteral("ven_001"),
                                QStringLiteral("ven_024 in ('M', 'D', 'B', 'C', 'P')")) +
            QStringLiteral(", rec as materialized (select ci.dia, ci.id_formapgto, ") + valorComSinal() +
            QStringLiteral(" as valor from rc ci join ev on ev.enc_001 = ci.id_encerravenda "
                           "join ei on ei.enc_001 = ci.id_encerravenda and ei.ite_001 = ci.item_encerravenda "
                           "join v on v.ven_001 = ci.id_venda), "
                           "dias as (select dia, count(*) as caixas_qtd, sum(coalesce(valor_inicial, 0)) as inicial from cx group by 1), "
                           "vendas as (select dia, sum(valor) as total from rec group by 1), "
                           "movs as (select dia, "
                           "sum(case when tipo_movimento = 'S' and classificacao in ('R', 'D') then valor else 0 end) as retiradas, "
                           "sum(case when tipo_movimento = 'E' and classificacao in ('S', 'C') then valor else 0 end) as suprimentos "
                           "from ci group by 1) "
                           "select d.dia as data_abertura, fn_nome_dia_semana(d.dia) as dia_semana, d.caixas_qtd, d.inicial, "
                           "coalesce(vd.total, 0) as total_vendas, coalesce(mv.retiradas, 0) as retiradas, "
                           "coalesce(mv.suprimentos, 0) as suprimentos, "
                           "d.inicial + coalesce(vd.total, 0) + coalesce(mv.suprimentos, 0) - coalesce(mv.retiradas, 0) as saldo, "
                           "cast(null as varchar) as desc_forma, cast(null as numeric) as total_forma, 0 as parte "
                           "from dias d left join vendas vd on vd.dia = d.dia left join movs mv on mv.dia = d.dia "
                           "union all "
                           "select null, null, null, null, null, null, null, null, f.for_002, sum(r.valor), 1 from rec r "
                           "left join formapgto f on f.for_001 = r.id_formapgto and f.emp_001 = :emp group by f.for_002 "
                           "order by 11, 1, 9");
        // Both halves of the union above have eleven columns, null where a half has no value, and
        // `parte` tells them apart. The order by goes by position: 11 is `parte`, 1 the day, 9 the
        // form. A column added to the select moves those numbers and maybe colunasDia. A day's
        // balance is opening + sales + supplies - withdrawals: 100 + 500 + 50 - 200 = 450.
        const core::Result res = c.exec(sql, q.params);
        // The day rows (the eight columns of the report) come first, then one row per form.
        const int colunasDia = 8;
        // Ends as the number of day rows, which works because they are sorted first: with 3 days
        // and 2 forms it stops at 3. Without a day no session was opened in the period, and `rec`
        // starts from the sessions, so there are no forms either.
        int n = 0;
        while (n < res.rowCount() && res.field(n, QStringLiteral("parte")).asInt() == 0)
            ++n;
        if (n == 0)
            return nullptr;
        r = std::make_unique<RelatorioPronto>();
        // Copies just the day rows and their columns, so the form rows, whose balance is null,
        // don't become lines of the report.
        r->dados = comAcumulado(res, n, colunasDia);
        // The sales per day and these totals are both summed from `rec`, so the forms together
        // come to the VENDAS column.
        QStringList linhas{QStringLiteral("Totais por formas de pagamento")};
        for (int i = n; i < res.rowCount(); ++i)
            linhas << res.field(i, QStringLiteral("desc_forma")).asString() + QStringLiteral(": ") +
                          res.field(i, QStringLiteral("total_forma")).asCurrency().toBr();
        // The means go over the days that opened a session, not over the calendar: 900 sold on 3
        // such days gives 300 however long the period is. `n` is above 0 here.
        Currency somaVendas, somaSaldo;
        for (int i = 0; i < n; ++i) {
            somaVendas += res.field(i, QStringLiteral("total_vendas")).asCurrency();
            somaSaldo += res.field(i, QStringLiteral("saldo")).asCurrency();
        }
        vars[QStringLiteral("mediaVendas")] = QVariant::fromValue(Currency::fromRaw(somaVendas.raw() / n));
        vars[QStringLiteral("mediaSaldo")] = QVariant::fromValue(Currency::fromRaw(somaSaldo.raw() / n));
        m.nome = QStringLiteral("repResumoFinanceiro2");
        m.titulo = QStringLiteral("RESUMO FINANCEIRO");
        m.paginacao = QStringLiteral("Página [PAGE#] de [TOTALPAGES#]");
        m.colunas = {col("DATA", "=[data_abertura|dd/mm/yyyy] [dia_semana] ([caixas_qtd])", 150),
                     valor("INICIAL", "inicial", 70, false), valor("VENDAS", "total_vendas", 80),
                     valor("SUPRIM.", "suprimentos", 70, false), valor("SAÍDAS", "retiradas", 70),
                     valor("SALDO", "saldo", 80, false), valor("ACUMULADO", "acumulado", 80, false)};
        m.rotuloTotal = QStringLiteral("TOTAIS");
        m.linhasResumo = QStringList{QStringLiteral("MÉDIAS    VENDAS: [mediaVendas|#,##0.00]    SALDO: [mediaSaldo|#,##0.00]")} + linhas;
        comPeriodo(m);
        r->monta(m, vars);
        return r;
    }
    case 30: {
        // The sales of the chosen company created in the start date's month, cancelled ones left out.
        const QDate mes(f.inicial.year(), f.inicial.month(), 1);
        const Periodo p = periodoRelatorio(mes, mes.addMonths(1).addDays(-1));
        q.sql = QStringLiteral("select cast(v.dat_001_1 as date) as data, sum(v.total_venda) as sum from venda v "
                               "where v.emp_001 = :emp and v.sit_001 <> 2 and ") +
                condicaoPeriodo(QStringLiteral("v.dat_001_1"), QStringLiteral("dtini"), QStringLiteral("dtfim")) +
                QStringLiteral(" group by 1 order by 1");
        // Replaces the parameters of `base`, which carry the dates of the screen and not the
        // month.
        q.params = {{QStringLiteral("emp"), f.empresa}, {QStringLiteral("dtini"), p.inicio}, {QStringLiteral("dtfim"), p.fim}};
        vars[QStringLiteral("sTitulo")] = QStringLiteral("RESUMO FINANCEIRO - %1/%2").arg(f.inicial.month()).arg(f.inicial.year());
        m.nome = QStringLiteral("repAnalise");
        m.titulo = QStringLiteral("[sTitulo]");
        m.subtitulos = {QStringLiteral("RECEITAS")};
        m.paginacao = QStringLiteral("[PAGE#] de [TOTALPAGES#]");
        m.colunas = {col("Data", "data", 100, Data), valor("Receitas", "sum", 120)};
        m.rotuloTotal = QStringLiteral("TOTAL");
        break;
    }
    // The fiscal lists (6 to 11, 15, 16, 23 and 24) have no case here and end up null;
    // RelatorioCFe builds them.
    default:
        return nullptr;
    }
    // Kinds 0 to 2 show it in their titles, 22 as its two dates, 29 reads no period, 30 its month.
    if (tipo > 2 && tipo != 22 && tipo != 29 && tipo != 30)
        comPeriodo(m);
    // The query runs here, once the template and the variables are complete. Without rows the
    // report is dropped; mensagemSemDados has the text for it by kind.
    r = pronto(c, q, m, vars);
    if (r->linhas() == 0)
        return nullptr;
    return r;
}

} // namespace backoffice
