/*
 * Produces sixteen stock reports, numbered 0 to 15, and the dialog that picks one and its filters.
 * The number ties everything together: it is the position in the caption list, the case in
 * MontaSqlEstoque that builds the query, and the case in modeloEstoque that lays out the fields
 * that query returns. RelatorioEstoque runs the two in that order and gives a null pointer when
 * there is nothing to print. The dialog turns its controls into a FiltrosEstoque, keeps the last
 * report in m_ultimo, and sends it to the viewer or to a spreadsheet.
 */
#include "backoffice/uRelatorioEstoque.h"

#include "backoffice/PeriodoRelatorio.h"
#include "backoffice/TelaRelatorio.h"
#include "backoffice/uRelatorioVendas.h"
#include "core/AppContext.h"
#include "core/Dialogs.h"
#include "core/Funcoes_XE.h"
#include "core/Projeto.h"
#include "core/QueryDataSource.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace backoffice {

using namespace core;

// The position in this list is the report number used by the switches below and by the combo box
// index. Moving or inserting a caption in the middle would make it open a different report.
QStringList textosRelatoriosEstoque()
{
    return {QStringLiteral("Estoque atual"),
            QStringLiteral("Movimento de estoque"),
            QStringLiteral("Movimento de estoque detalhado"),
            QStringLiteral("Estoque ingredientes (composição)"),
            QStringLiteral("Relatório de produtos com informações fiscais"),
            QStringLiteral("Estoque resumido"),
            QStringLiteral("Estoque mínimo"),
            QStringLiteral("Estoque mínimo de Ingredientes"),
            QStringLiteral("Relatório notas de entrada"),
            QStringLiteral("Relatório de estoque com preço de venda"),
            QStringLiteral("Relatório de Inventário"),
            QStringLiteral("Estoque por setor produto"),
            QStringLiteral("Estoque por setor composição"),
            QStringLiteral("Estoque por setor produto com preço de venda"),
            QStringLiteral("Relatório de Produtos com Valor"),
            QStringLiteral("Movimento de Estoque(composição)")};
}

namespace {

// Products with their unit, category and one row per sector balance (none: one row, no sector).
const char *const kProdutosSetor =
    " from materiais m left join unidades u on u.uni_001 = m.uni_001 and u.emp_001 = m.emp_001"
    " left join categoria c on c.cat_001 = m.cat_001 and c.emp_001 = m.emp_001"
    " left join setor_estoque_material sm on sm.id_material = m.mat_001 and sm.id_empresa = m.emp_001"
    " left join setor_estoque s on s.id_setor = sm.id_setor and s.id_empresa = m.emp_001 ";
// The ingredient counterpart of the joins above: one row per sector balance, and one row without
// sector when there is no balance. Queries that use it refer to the aliases co, u, sc and s.
const char *const kComposicaoSetor =
    " from composicao co left join unidades u on u.uni_001 = co.id_unidade and u.emp_001 = co.id_empresa"
    " left join setor_estoque_composicao sc on sc.id_composicao = co.id_composicao and sc.id_empresa = co.id_empresa"
    " left join setor_estoque s on s.id_setor = sc.id_setor and s.id_empresa = co.id_empresa ";
// Needs the sale joined under the alias v. There is no else branch, so a movement without a sale,
// or with another letter, gets a null text.
const char *const kTipoVendaTexto =
    "case v.ven_024 when 'M' then 'Mesa' when 'B' then 'Balcão' when 'C' then 'Comanda' when 'D' then 'Delivery' end";
// A blank name such as two spaces is trimmed, turned into null by nullif and then shown as 'N/C',
// just like a missing sector. Rows without a sector name thus share one group heading.
const char *const kSetorOuNC = "coalesce(nullif(trim(s.descricao), ''), 'N/C')";

// Common filters of the product and ingredient movements: period, entry or exit, and supplier. The
// alias is put before the column names, so the query must use that same alias for its movement
// table.
void filtraMovimento(FiltroSql &fl, const FiltrosEstoque &f, bool comTipo, const char *alias)
{
    const QString a = QLatin1String(alias);
    const Periodo p = periodoRelatorio(f.inicial, f.final_);
    fl.e(condicaoPeriodo(a + QStringLiteral(".data"), QStringLiteral("ini"), QStringLiteral("fim")),
         {{QStringLiteral("ini"), p.inicio}, {QStringLiteral("fim"), p.fim}});
    // 1 keeps the entries ('E') and 2 the exits ('S'). 0 adds no condition, so both kinds are
    // listed.
    if (comTipo && (f.tipoMovimento == 1 || f.tipoMovimento == 2))
        fl.e(a + QStringLiteral(".tipo_movimento = :tipo"),
             {{QStringLiteral("tipo"), f.tipoMovimento == 1 ? QStringLiteral("E") : QStringLiteral("S")}});
    // The supplier code is 0 while none is chosen, which leaves out this condition.
    if (f.fornecedor > 0)
        fl.e(a + QStringLiteral(".id_fornecedor = :forn"), {{QStringLiteral("forn"), f.fornecedor}});
}

void filtraCategoriaEstoque(FiltroSql &fl, const FiltrosEstoque &f)
{
    // An invalid QVariant stands for all categories; filtros() leaves it so unless one is picked.
    if (f.categoria.isValid())
        fl.e(QStringLiteral("m.cat_001 = :cat"), {{QStringLiteral("cat"), f.categoria}});
}

// The column is a parameter because the sector is stored in different tables: the product balance,
// the ingredient balance or the movement itself.
void filtraSetor(FiltroSql &fl, const FiltrosEstoque &f, const QString &coluna)
{
    if (f.setor.isValid())
        fl.e(coluna + QStringLiteral(" = :setor"), {{QStringLiteral("setor"), f.setor}});
}

// A product or ingredient without a balance row has none above 0.
void filtraPositivo(FiltroSql &fl, int tipo, const FiltrosEstoque &f, const char *saldo)
{
    // Asking listaSaldosEstoque again here means a ticked option has no effect on a report whose
    // type isn't in that list, even if a caller sets it. The alias passed as saldo must be that of
    // the balance table in the query.
    if (f.somentePositivo && listaSaldosEstoque(tipo))
        fl.e(QLatin1String(saldo) + QStringLiteral(".quantidade > 0"));
}

// Builds the query of reports 1 and 2 in pieces: the columns, the extra columns of the detailed
// one, the joins, then the conditions. The caller must have added all its conditions to fl
// beforehand, since where() is read here.
QString movimentoProdutos(const FiltroSql &fl, bool detalhado)
{
    QString sql = QStringLiteral(
        "select mv.data, m.mat_001, m.mat_004 as codigo, m.mat_003 as descricao, c.cat_002 as categoria, u.uni_003 as unidade, "
        "case mv.tipo_movimento when 'E' then 'Entrada' else 'Saída' end as tipo, mv.quantidade, "
        "substr(mv.observacao, 1, 200) as observacao, %1 as tipo_venda, mv.id_venda, us.usu_002 as usuario")
                      .arg(QLatin1String(kTipoVendaTexto));
    // A movement that recorded no cost or price, null or 0, takes the product's current one: with
    // valor_custo 0 and mat_012 7.50 the cost is 7.50, with valor_custo 6.00 it stays 6.00. These
    // columns also use :texto_inicial and :texto_final, so whoever asks for the detailed form has
    // to supply both values.
    if (detalhado)
        sql += QStringLiteral(", f.nome_fantasia as fornecedor, "
                              "case when coalesce(mv.valor_custo, 0) = 0 then m.mat_012 else mv.valor_custo end as custo, "
                              "case when coalesce(mv.valor_venda, 0) = 0 then m.mat_008 else mv.valor_venda end as preco_venda, "
                              "to_char(v.ven_004, 'DD/MM/YYYY HH24:MI') as data_venda, "
                              "cast(:texto_inicial as varchar) as data_inicial, cast(:texto_final as varchar) as data_final");
    sql += QStringLiteral(" from movimentoestoque mv join materiais m on m.emp_001 = mv.id_empresa and m.mat_001 = mv.id_material "
                          "left join unidades u on u.uni_001 = m.uni_001 and u.emp_001 = m.emp_001 "
                          "left join categoria c on c.cat_001 = m.cat_001 and c.emp_001 = m.emp_001 ");
    // The detailed report is arranged by sale, so its inner join drops movements without one. The
    // simple report keeps them with a left join; it still needs v for the kind of sale.
    sql += detalhado ? QStringLiteral("join venda v on v.emp_001 = mv.id_empresa and v.ven_001 = mv.id_venda "
                                      "left join fornecedor f on f.id_fornecedor = mv.id_fornecedor and f.id_empresa = mv.id_empresa ")
                     : QStringLiteral("left join venda v on v.emp_001 = mv.id_empresa and v.ven_001 = mv.id_venda ");
    // The movement id decides the order of movements with the same date and time, so repeated runs
    // list them alike.
    sql += QStringLiteral("left join usuarios us on us.usu_001 = mv.id_usuario ") + fl.where() +
           QStringLiteral(" order by mv.data, mv.id_movimento");
    return sql;
}

// Text column: no mask, and both number flags off, so it isn't summed.
ColunaRelatorio texto(const QString &titulo, const char *campo, double largura)
{
    return {titulo, QLatin1String(campo), largura, {}, false, false};
}
// Numeric column, summed only when soma is passed as true. Prices, minimums and codes leave it
// false because adding them up would mean nothing.
ColunaRelatorio valor(const QString &titulo, const char *campo, const QString &mascara, bool soma = false, double largura = 70)
{
    return {titulo, QLatin1String(campo), largura, mascara, true, soma};
}

// Money shows two fixed decimals, while the quantity mask below allows up to three and shows them
// only when needed, as for weights.
const QString kMoeda = QStringLiteral("#,##0.00");
const QString kQtde = QStringLiteral("#,##0.###");

} // namespace

// Tells which reports can be limited to balances above 0. The query builder and the check box of
// the screen both ask here, which keeps the option enabled exactly where it filters. Reports 7 and
// 14 read balances too but aren't in the list.
bool listaSaldosEstoque(int tipo)
{
    switch (tipo) {
    case 0:
    case 3:
    case 5:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
        return true;
    default:
        return false;
    }
}

// Each case first adds its conditions and values to fl, then builds the text around fl.where().
// The order matters: a condition added after where() would be missing from the text while its
// value would still be among the parameters.
ConsultaRelatorio MontaSqlEstoque(int tipo, const FiltrosEstoque &f)
{
    FiltroSql fl;
    QString sql;
    const QString emp = QStringLiteral("emp");
    switch (tipo) {
    case 0: // every status, the current company only
        fl.e(QStringLiteral("m.emp_001 = :emp"), {{emp, f.empresa}});
        filtraCategoriaEstoque(fl, f);
        // "sm" is the balance alias of kProdutosSetor. With the option on, products without a
        // balance row disappear although the join is a left join.
        filtraPositivo(fl, tipo, f, "sm");
        sql = QStringLiteral("select m.mat_004 as codigo, m.mat_003 as descricao, c.cat_002 as categoria, u.uni_003 as unidade, "
                             "coalesce(sm.quantidade, 0) as estoque, coalesce(m.mat_014, 0) as estoque_minimo, "
                             "coalesce(m.mat_015, 0) as estoque_maximo, s.descricao as setor") +
              QLatin1String(kProdutosSetor) + fl.where() + QStringLiteral(" order by m.mat_003, m.mat_001, s.descricao");
        break;
    case 1:
    case 2:
        // Both movement reports share this branch; report 2 adds the sale's own period below.
        fl.e(QStringLiteral("mv.id_empresa = :emp"), {{emp, f.empresa}});
        filtraMovimento(fl, f, true, "mv");
        if (tipo == 2) {
            const Periodo p = periodoRelatorio(f.inicial, f.final_);
            // The sale must fall in the period as well as the movement: for 1 to 31 March, a
            // movement of 5 March for a sale of 28 February is left out. The names dini and dfim
            // differ from ini and fim, already used by filtraMovimento. The two texts only feed
            // columns of the detailed select.
            fl.e(condicaoPeriodo(QStringLiteral("v.ven_004"), QStringLiteral("dini"), QStringLiteral("dfim")),
                 {{QStringLiteral("dini"), p.inicio},
                  {QStringLiteral("dfim"), p.fim},
                  {QStringLiteral("texto_inicial"), f.inicial.toString(QStringLiteral("dd/MM/yyyy"))},
                  {QStringLiteral("texto_final"), f.final_.toString(QStringLiteral("dd/MM/yyyy"))}});
        }
        sql = movimentoProdutos(fl, tipo == 2);
        break;
    case 3: // the current company only; the category choice has no effect
        fl.e(QStringLiteral("co.id_empresa = :emp"), {{emp, f.empresa}});
        filtraPositivo(fl, tipo, f, "sc");
        // Sorted by sector first, because the layout of this report starts a new group when setor
        // changes.
        sql = QStringLiteral("select co.id_composicao, co.codigo_ref as codigo, co.descricao, u.uni_003 as unidade, "
                             "coalesce(co.valor_custo, 0) as valor_custo, coalesce(sc.quantidade, 0) as estoque, "
                             "coalesce(co.estoque_minimo, 0) as estoque_minimo, s.descricao as setor") +
              QLatin1String(kComposicaoSetor) + fl.where() + QStringLiteral(" order by s.descricao, co.id_composicao");
        break;
    case 4:
        fl.e(QStringLiteral("m.emp_001 = :emp and m.sit_001 = 4"), {{emp, f.empresa}});
        // Sorted by cat_001, the field on which the layout breaks its groups; the category name is
        // selected just for the heading.
        sql = QStringLiteral("select m.mat_004 as codigo, m.mat_003 as descricao, m.cfop_consumidor, m.cso_codigo, m.ncm, "
                             "m.pis_codigo_saida, m.cof_codigo_saida, m.cat_001, c.cat_002 as categoria "
                             "from materiais m left join categoria c on c.cat_001 = m.cat_001 and c.emp_001 = m.emp_001 ") +
              fl.where() + QStringLiteral(" order by m.cat_001, m.mat_004");
        break;
    case 5:
    case 9:
    case 10:
    case 11:
    case 13:
    case 14:
        // Six reports share one select and differ in filters, sector text, treatment of a missing
        // balance and order. A product with balances in three sectors gives three rows in each of
        // them.
        fl.e(QStringLiteral("m.emp_001 = :emp and m.sit_001 = 4"), {{emp, f.empresa}});
        if (tipo == 14)
            filtraCategoriaEstoque(fl, f);
        // Report 14 passes through here too, but listaSaldosEstoque is false for it, so its rows
        // aren't limited by balance.
        filtraPositivo(fl, tipo, f, "sm");
        if (tipo == 11 || tipo == 13)
            filtraSetor(fl, f, QStringLiteral("sm.id_setor"));
        // With a balance of -2, a price of 10 and a cost of 6, valor_estoque is 0 and valor_total
        // is -12: the first ignores negative balances, the second keeps them. Without a balance
        // row, valor_estoque is 0 and valor_total is null. The quantity is then shown as 0, except
        // in report 10, where it stays null.
        sql = QStringLiteral("select m.mat_001, m.mat_004 as codigo, m.mat_003 as descricao, c.cat_002 as categoria, "
                             "u.uni_003 as unidade, m.mat_008 as preco_venda, m.mat_012 as custo, m.referencia, "
                             "%1 as setor, %2 as quantidade, "
                             "case when sm.quantidade > 0 then sm.quantidade * m.mat_008 else 0 end as valor_estoque, "
                             "sm.quantidade * m.mat_012 as valor_total")
                  .arg(QLatin1String(tipo == 11 || tipo == 13 ? kSetorOuNC : "s.descricao"),
                       tipo == 10 ? QStringLiteral("sm.quantidade") : QStringLiteral("coalesce(sm.quantidade, 0)")) +
              QLatin1String(kProdutosSetor) + fl.where();
        // The leading sort field follows the grouping of the layout: category for 9 and 14, sector
        // for 11 and 13. In the last branch 9 is the position of setor in the select list, so a
        // column added before it would change the sort.
        sql += tipo == 5                 ? QStringLiteral(" order by m.mat_004, s.descricao")
               : tipo == 9               ? QStringLiteral(" order by c.cat_002, m.mat_004, s.descricao")
               : tipo == 10              ? QStringLiteral(" order by m.mat_003, m.mat_001, s.descricao")
               : tipo == 14              ? QStringLiteral(" order by c.cat_002, m.mat_003, m.mat_001, s.descricao")
                                         : QStringLiteral(" order by 9, m.mat_004");
        break;
    case 6:
        // Reads no balance at all: it lists the registered minimum of the products that pass this
        // condition, one row per product.
        fl.e(QStringLiteral("m.emp_001 = :emp and m.sit_001 = 4"), {{emp, f.empresa}});
        sql = QStringLiteral("select m.mat_004 as codigo, m.mat_003 as descricao, m.mat_008 as preco_venda, u.uni_003 as unidade, "
                             "c.cat_002 as categoria, coalesce(m.mat_014, 0) as estoque_minimo "
                             "from materiais m left join unidades u on u.uni_001 = m.uni_001 and u.emp_001 = m.emp_001 "
                             "left join categoria c on c.cat_001 = m.cat_001 and c.emp_001 = m.emp_001 ") +
              fl.where() + QStringLiteral(" order by m.mat_004");
        break;
    case 7:
        fl.e(QStringLiteral("co.id_empresa = :emp and co.id_situacao = 4"), {{emp, f.empresa}});
        // Compares the balance of each sector, not the sum of them, with the ingredient's minimum.
        // A balance equal to the minimum is listed too, and a null balance fails the comparison.
        fl.e(QStringLiteral("sc.quantidade <= coalesce(co.estoque_minimo, 0)"));
        // With a minimum of 10, a balance of 4 suggests buying 6, a balance of -2 suggests 12 and
        // a balance of 10 suggests 0. The printed sector is the ingredient's own, from
        // co.id_setor, while the quantity belongs to the balance row of sc.
        sql = QStringLiteral("select co.id_setor, co.codigo_ref as codigo, co.descricao, co.valor_custo, u.uni_003 as unidade, "
                             "ps.descricao as setor, coalesce(co.estoque_minimo, 0) as estoque_minimo, sc.quantidade, "
                             "abs(sc.quantidade - coalesce(co.estoque_minimo, 0)) as sugestao_compra "
                             "from composicao co left join unidades u on u.uni_001 = co.id_unidade and u.emp_001 = co.id_empresa "
                             "join setor_estoque_composicao sc on sc.id_composicao = co.id_composicao and sc.id_empresa = co.id_empresa "
                             "left join setor_estoque ps on ps.id_setor = co.id_setor and ps.id_empresa = co.id_empresa ") +
              fl.where() + QStringLiteral(" order by co.id_setor, co.codigo_ref, sc.id_setor");
        break;
    case 8: // bounded by the invoices' issue date
        // filtraMovimento doesn't fit here: the date is data_emissao and there is no entry or exit
        // kind, so period and supplier are added by hand.
        fl.e(QStringLiteral("ne.id_empresa = :emp"), {{emp, f.empresa}});
        fl.e(condicaoPeriodo(QStringLiteral("ne.data_emissao"), QStringLiteral("dini"), QStringLiteral("dfim")),
             {{QStringLiteral("dini"), periodoRelatorio(f.inicial, f.final_).inicio},
              {QStringLiteral("dfim"), periodoRelatorio(f.inicial, f.final_).fim}});
        if (f.fornecedor > 0)
            fl.e(QStringLiteral("ne.id_fornecedor = :forn"), {{QStringLiteral("forn"), f.fornecedor}});
        // One row per invoice item, with the invoice fields repeated on each. valor_total is
        // therefore the same on all rows of an invoice and must not be summed over them.
        sql = QStringLiteral("select ne.id_nota_entrada, ne.id_empresa, ne.id_fornecedor, fo.nome_fantasia, ne.numero, ne.data_emissao, "
                             "ne.cfop, ni.id_material, ni.descricao_fornecedor, ni.valor_unitario, ni.quantidade, "
                             "ni.valor_base_pis_cofins as valor_item, ne.valor_total "
                             "from nota_entrada ne join nota_entrada_item ni on ni.id_nota_entrada = ne.id_nota_entrada "
                             "and ni.id_empresa = ne.id_empresa "
                             "left join fornecedor fo on fo.id_fornecedor = ne.id_fornecedor and fo.id_empresa = ne.id_empresa ") +
              fl.where() + QStringLiteral(" order by ne.data_emissao, ne.id_nota_entrada, ni.item");
        break;
    case 12:
        fl.e(QStringLiteral("co.id_empresa = :emp and co.id_situacao = 4"), {{emp, f.empresa}});
        filtraSetor(fl, f, QStringLiteral("sc.id_setor"));
        filtraPositivo(fl, tipo, f, "sc");
        // The aliases copy those of the product reports 11 and 13, so the three share one layout:
        // the ingredient's cost is returned as preco_venda, and categoria is a constant because
        // this query reads no category. The 7 in the order is the position of setor.
        sql = QStringLiteral("select co.codigo_ref as codigo, co.descricao, co.valor_custo as preco_venda, "
                             "coalesce(sc.quantidade, 0) as quantidade, u.uni_003 as unidade, '' as categoria, %1 as setor")
                  .arg(QLatin1String(kSetorOuNC)) +
              QLatin1String(kComposicaoSetor) + fl.where() + QStringLiteral(" order by 7, co.codigo_ref");
        break;
    case 15:
        fl.e(QStringLiteral("mv.id_empresa = :emp"), {{emp, f.empresa}});
        filtraMovimento(fl, f, true, "mv");
        // Here the sector is that of the movement itself, so no balance table is joined.
        filtraSetor(fl, f, QStringLiteral("mv.id_setor"));
        // dia holds the date without the time, which lets the layout put all movements of a day
        // under one heading instead of opening a group for each moment.
        sql = QStringLiteral("select mv.data, to_char(mv.data, 'DD/MM/YYYY') as dia, co.id_composicao, co.codigo_ref as codigo, "
                             "co.descricao, '' as categoria, case mv.tipo_movimento when 'E' then 'Entrada' else 'Saída' end as tipo, "
                             "u.uni_003 as unidade, mv.quantidade, mv.observacao, %1 as tipo_venda, mv.id_venda, "
                             "us.usu_002 as usuario, s.descricao as setor "
                             "from movimento_estoque_composicao mv "
                             "join composicao co on co.id_empresa = mv.id_empresa and co.id_composicao = mv.id_composicao "
                             "left join unidades u on u.uni_001 = co.id_unidade and u.emp_001 = co.id_empresa "
                             "left join setor_estoque s on s.id_setor = mv.id_setor and s.id_empresa = mv.id_empresa "
                             "left join venda v on v.emp_001 = mv.id_empresa and v.ven_001 = mv.id_venda "
                             "left join usuarios us on us.usu_001 = mv.id_usuario ")
                  .arg(QLatin1String(kTipoVendaTexto)) +
              fl.where() + QStringLiteral(" order by s.descricao, mv.data, co.codigo_ref, mv.id_movimento");
        break;
    default:
        // An unknown number gives an empty SQL text, which RelatorioEstoque takes as nothing to
        // print.
        return {};
    }
    // The values are read at the end, once the chosen case has added all its conditions.
    return {sql, fl.parametros()};
}

// The field names given to texto and valor, and those in brackets, must be aliases returned by
// MontaSqlEstoque for the same number. The two switches have to be changed together.
ModeloRelatorio modeloEstoque(int tipo, const FiltrosEstoque &f)
{
    ModeloRelatorio m;
    m.nome = QStringLiteral("repEstoque%1").arg(tipo);
    m.paginacao = QStringLiteral("Página [PAGE#] de [TOTALPAGES#]");
    const QString estoque = QStringLiteral("RELATÓRIO DE ESTOQUE");
    const QString movimento = QStringLiteral("RELATÓRIO DE MOVIMENTO DE ESTOQUE");
    switch (tipo) {
    case 0:
        m.titulo = estoque;
        m.colunas = {texto(QStringLiteral("Código"), "codigo", LarguraCodigo), texto(QStringLiteral("Descrição"), "descricao", 166),
                     texto(QStringLiteral("Categoria"), "categoria", 100), texto(QStringLiteral("Unid."), "unidade", 40),
                     valor(QStringLiteral("Estoque"), "estoque", kQtde, true), valor(QStringLiteral("Min."), "estoque_minimo", kQtde),
                     valor(QStringLiteral("Máx."), "estoque_maximo", kQtde), texto(QStringLiteral("Setor"), "setor", 90)};
        m.campoGrupo = QStringLiteral("unidade");
        m.rodapeGrupo = QStringLiteral("QTD. TOTAL");
        break;
    case 1:
        m.titulo = movimento;
        m.colunas = {texto(QStringLiteral("Código"), "codigo", LarguraCodigo), texto(QStringLiteral("Unid."), "unidade", 40),
                     texto(QStringLiteral("Descrição"), "descricao", 190), texto(QStringLiteral("Tipo"), "tipo", 50),
                     valor(QStringLiteral("Qtde."), "quantidade", kQtde), texto(QStringLiteral("Tipo Venda"), "tipo_venda", 70),
                     valor(QStringLiteral("Venda"), "id_venda", QStringLiteral("0"), false, 50),
                     texto(QStringLiteral("Usuário"), "usuario", 120)};
        // Groups by the full date and time, so movements share a heading only when they carry the
        // same moment; report 15 groups by day.
        m.campoGrupo = QStringLiteral("data");
        m.cabecalhoGrupo = QStringLiteral("DATA DO MOVIMENTO: [data|dd/mm/yyyy hh:nn:ss]");
        break;
    case 2:
        m.titulo = movimento;
        // Written from the filter and not from the rows, so it shows the requested period even
        // when the movements cover just part of it.
        m.subtitulos = {QStringLiteral("DATA DO MOVIMENTO: ") + f.inicial.toString(QStringLiteral("dd/MM/yyyy")) +
                        QStringLiteral(" até ") + f.final_.toString(QStringLiteral("dd/MM/yyyy"))};
        // Besides the code, the columns of this report take 790 in width, against 590 in report 1,
        // hence the landscape page.
        m.paisagem = true;
        m.colunas = {texto(QStringLiteral("Código"), "codigo", LarguraCodigo), texto(QStringLiteral("Unid."), "unidade", 40),
                     texto(QStringLiteral("Descrição"), "descricao", 220), texto(QStringLiteral("Tipo"), "tipo", 50),
                     valor(QStringLiteral("Qtde."), "quantidade", kQtde), texto(QStringLiteral("Usuário"), "usuario", 120),
                     texto(QStringLiteral("Fornecedor"), "fornecedor", 150), valor(QStringLiteral("Custo"), "custo", kMoeda),
                     valor(QStringLiteral("Preço Venda"), "preco_venda", kMoeda)};
        // The heading can rely on a sale number and date because the detailed query requires a
        // matching sale in the period.
        m.campoGrupo = QStringLiteral("id_venda");
        m.cabecalhoGrupo = QStringLiteral("Nro. Venda: [id_venda]    Data: [data_venda]");
        break;
    case 3:
        m.titulo = QStringLiteral("RELATÓRIO DE INGREDIENTES (COMPOSIÇÃO)");
        m.colunas = {texto(QStringLiteral("Código"), "codigo", LarguraCodigo), texto(QStringLiteral("Descrição"), "descricao", 220),
                     texto(QStringLiteral("Unid."), "unidade", 40), valor(QStringLiteral("Custo"), "valor_custo", kMoeda, true),
                     valor(QStringLiteral("Estoq. Min."), "estoque_minimo", kQtde, true),
                     valor(QStringLiteral("Estoque"), "estoque", kQtde, true)};
        // The query sorts by sector name first, so each sector forms one block with its own sums.
        m.campoGrupo = QStringLiteral("setor");
        m.cabecalhoGrupo = QStringLiteral("[setor]");
        m.rodapeGrupo = QStringLiteral("QTD. TOTAL");
        break;
    case 4:
        m.titulo = QStringLiteral("RELATÓRIO DE PRODUTOS COM INFORMAÇÕES FISCAIS");
        m.colunas = {texto(QStringLiteral("CÓDIGO"), "codigo", LarguraCodigo), texto(QStringLiteral("CFOP"), "cfop_consumidor", 45),
                     texto(QStringLiteral("DESCRIÇÃO"), "descricao", 250), texto(QStringLiteral("CSOSN"), "cso_codigo", 50),
                     texto(QStringLiteral("NCM"), "ncm", 80), texto(QStringLiteral("CST PIS"), "pis_codigo_saida", 55),
                     texto(QStringLiteral("CST COFINS"), "cof_codigo_saida", 60)};
        // Breaks on the category's id and shows its name, which keeps two categories with equal
        // names apart.
        m.campoGrupo = QStringLiteral("cat_001");
        m.cabecalhoGrupo = QStringLiteral("Categoria: [categoria]");
        break;
    case 5:
        m.titulo = estoque;
        m.colunas = {valor(QStringLiteral("Quantidade"), "quantidade", kQtde, true),
                     valor(QStringLiteral("Vl. Estoque"), "valor_estoque", kMoeda, true), texto(QStringLiteral("Unidade"), "unidade", 50),
                     texto(QStringLiteral("Categoria"), "categoria", 100), texto(QStringLiteral("Código"), "codigo", LarguraCodigo),
                     texto(QStringLiteral("Descrição"), "descricao", 220), texto(QStringLiteral("Setor"), "setor", 90)};
        // There is no group field, so quantity and stock value are summed once, at the end of the
        // report.
        m.rotuloTotal = QStringLiteral("TOTAL");
        break;
    case 6:
        m.titulo = estoque;
        m.colunas = {texto(QStringLiteral("Código"), "codigo", LarguraCodigo), texto(QStringLiteral("Descrição"), "descricao", 260),
                     texto(QStringLiteral("Categoria"), "categoria", 120), texto(QStringLiteral("Unidade"), "unidade", 60),
                     valor(QStringLiteral("Estoq. Min."), "estoque_minimo", kQtde)};
        break;
    case 7:
        m.titulo = QStringLiteral("RELATÓRIO DE ESTOQUE DE INGREDIENTES COM ESTOQUE MÍNIMO");
        m.colunas = {texto(QStringLiteral("Código"), "codigo", LarguraCodigo), texto(QStringLiteral("Descrição"), "descricao", 220),
                     texto(QStringLiteral("Unidade"), "unidade", 50), valor(QStringLiteral("Estoq. Min."), "estoque_minimo", kQtde),
                     valor(QStringLiteral("Estoq. no Setor"), "quantidade", kQtde, false, 80),
                     valor(QStringLiteral("Sugestão de Compra"), "sugestao_compra", kQtde, false, 100)};
        // Grouped by the id of the ingredient's own sector, the first sort field of the query; the
        // heading shows its name.
        m.campoGrupo = QStringLiteral("id_setor");
        m.cabecalhoGrupo = QStringLiteral("[setor]");
        break;
    case 8:
        m.titulo = QStringLiteral("RELATÓRIO NOTAS DE ENTRADA");
        m.colunas = {valor(QStringLiteral("Produto"), "id_material", QStringLiteral("0"), false, 60),
                     texto(QStringLiteral("Descrição"), "descricao_fornecedor", 300),
                     valor(QStringLiteral("Preço"), "valor_unitario", kMoeda), valor(QStringLiteral("Qtde."), "quantidade", kQtde),
                     valor(QStringLiteral("Total"), "valor_item", kMoeda, false, 80)};
        m.campoGrupo = QStringLiteral("id_nota_entrada");
        m.cabecalhoGrupo = QStringLiteral("Emissão: [data_emissao|dd/mm/yyyy]    Fornecedor: [nome_fantasia]    "
                                          "Número: [numero]    CFOP: [cfop]");
        // The invoice total is printed once per group from the repeated field instead of being
        // summed; an invoice of 100 with three items shows 100, not 300. COUNT gives the number of
        // item rows in the group.
        m.linhasRodapeGrupo = {QStringLiteral("Valor total da Nota: [valor_total|#,##0.00]    Total de itens: [COUNT]")};
        break;
    case 9:
        m.titulo = QStringLiteral("RELATÓRIO DE ESTOQUE COM PREÇO");
        m.colunas = {texto(QStringLiteral("Código"), "codigo", LarguraCodigo), texto(QStringLiteral("Descrição"), "descricao", 240),
                     texto(QStringLiteral("Unidade"), "unidade", 50), valor(QStringLiteral("Preço"), "preco_venda", QStringLiteral("R$ #,##0.00"), false, 80),
                     valor(QStringLiteral("Estoque"), "quantidade", kQtde, true), texto(QStringLiteral("Setor"), "setor", 90)};
        // Matches the query's first sort field for this report, c.cat_002, so a category's rows
        // stay together.
        m.campoGrupo = QStringLiteral("categoria");
        m.cabecalhoGrupo = QStringLiteral("[categoria]");
        m.rodapeGrupo = QStringLiteral("Quantidade Total");
        break;
    case 10:
        m.titulo = QStringLiteral("RELATÓRIO DE INVENTÁRIO");
        m.colunas = {texto(QStringLiteral("Código"), "codigo", LarguraCodigo), texto(QStringLiteral("UNID"), "unidade", 40),
                     valor(QStringLiteral("QTD"), "quantidade", kQtde), texto(QStringLiteral("Descrição"), "descricao", 250),
                     valor(QStringLiteral("Valor"), "custo", kMoeda), valor(QStringLiteral("V.TOTAL"), "valor_total", kMoeda, true, 90)};
        // Only valor_total is summed in this layout, so the label stands beside the stock valued
        // at cost.
        m.rotuloTotal = QStringLiteral("VALOR TOTAL EM ESTOQUE R$");
        break;
    case 11:
    case 12:
    case 13:
        // The three reports by sector use the same columns. For ingredients the column "Valor"
        // shows the cost, which the query returns under the name preco_venda.
        m.titulo = tipo == 12 ? QStringLiteral("ESTOQUE POR SETOR - COMPOSIÇÃO") : QStringLiteral("ESTOQUE POR SETOR - PRODUTO");
        m.colunas = {valor(QStringLiteral("Quantidade"), "quantidade", kQtde, true),
                     valor(QStringLiteral("Valor"), "preco_venda", kMoeda), texto(QStringLiteral("Unidade"), "unidade", 50),
                     texto(QStringLiteral("Categoria"), "categoria", 100), texto(QStringLiteral("Código"), "codigo", LarguraCodigo),
                     texto(QStringLiteral("Descrição"), "descricao", 250)};
        m.campoGrupo = QStringLiteral("setor");
        m.cabecalhoGrupo = QStringLiteral("Setor: [setor]");
        m.rodapeGrupo = QStringLiteral("Quantidade Total");
        break;
    case 14:
        m.titulo = QStringLiteral("RELATÓRIO DE PRODUTOS");
        m.colunas = {texto(QStringLiteral("Descrição"), "descricao", 300),
                     valor(QStringLiteral("Preço"), "preco_venda", QStringLiteral("R$ #,##0.00"), false, 90),
                     texto(QStringLiteral("Ref."), "referencia", 100), texto(QStringLiteral("Setor"), "setor", 90)};
        // Category is again the leading sort field. The sector column tells apart the rows of a
        // product that has balances in several sectors.
        m.campoGrupo = QStringLiteral("categoria");
        m.cabecalhoGrupo = QStringLiteral("[categoria]");
        break;
    case 15:
        m.titulo = QStringLiteral("RELATÓRIO DE MOVIMENTO DE ESTOQUE(INGREDIENTES)");
        // The columns add up to 880 besides the code, the observation alone taking 200, so this
        // report is landscape too.
        m.paisagem = true;
        m.colunas = {texto(QStringLiteral("Código"), "codigo", LarguraCodigo), texto(QStringLiteral("Unid."), "unidade", 40),
                     texto(QStringLiteral("Descrição"), "descricao", 200), texto(QStringLiteral("Tipo"), "tipo", 50),
                     valor(QStringLiteral("Qtde."), "quantidade", kQtde), texto(QStringLiteral("Tipo Venda"), "tipo_venda", 70),
                     valor(QStringLiteral("Venda"), "id_venda", QStringLiteral("0"), false, 50),
                     texto(QStringLiteral("Usuário"), "usuario", 110), texto(QStringLiteral("Obs:"), "observacao", 200),
                     texto(QStringLiteral("Setor"), "setor", 90)};
        // Uses the text date built by the query, in which the time no longer plays a part.
        m.campoGrupo = QStringLiteral("dia");
        m.cabecalhoGrupo = QStringLiteral("DATA DO MOVIMENTO: [dia]");
        break;
    default:
        break;
    }
    return m;
}

// Returns null both for an unknown report number and for a query without rows; the caller can't
// tell the two apart. The caller owns the report that is returned.
std::unique_ptr<RelatorioPronto> RelatorioEstoque(Connection &c, int tipo, const FiltrosEstoque &f)
{
    const ConsultaRelatorio q = MontaSqlEstoque(tipo, f);
    if (q.sql.isEmpty())
        return nullptr;
    auto r = std::make_unique<RelatorioPronto>();
    r->dados = std::make_unique<QueryDataSource>(c.exec(q.sql, q.params));
    // Checked before the layout is built, so a report that is returned has at least one row.
    if (r->linhas() == 0)
        return nullptr;
    r->monta(modeloEstoque(tipo, f));
    return r;
}

// ---- the screen ----

namespace {

// The query must return the id in column 0 and the text in column 1, and take the company as :emp.
// The id is stored as item data, from where filtros() reads it.
QComboBox *comboSql(QWidget *pai, const char *nome, const QString &sql, int empresa)
{
    auto *cb = new QComboBox(pai);
    cb->setObjectName(QLatin1String(nome));
    const Result r = conexao().exec(sql, Params{{QStringLiteral("emp"), empresa}});
    for (int i = 0; i < r.rowCount(); ++i)
        cb->addItem(r.field(i, 1).asString(), r.field(i, 0).asInt());
    if (cb->count() > 0)
        cb->setCurrentIndex(0);
    return cb;
}

// Sets up an "all or one" choice inside g and returns the two buttons through the reference
// parameters. Radio buttons with the same parent exclude each other, so no button group is needed.
void escolha(QGroupBox *g, QRadioButton *&todos, QRadioButton *&um, const QString &textoTodos, const QString &textoUm,
             QComboBox *lista)
{
    auto *l = new QGridLayout(g);
    todos = new QRadioButton(textoTodos, g);
    um = new QRadioButton(textoUm, g);
    todos->setChecked(true);
    l->addWidget(todos, 0, 0);
    l->addWidget(um, 1, 0);
    l->addWidget(lista, 1, 1);
    // The connection below acts on changes only, so the starting state, with "all" checked, has to
    // be set by hand.
    lista->setEnabled(false);
    QObject::connect(um, &QRadioButton::toggled, lista, &QWidget::setEnabled);
}

} // namespace

TfrmRelatorioEstoque::TfrmRelatorioEstoque(QWidget *owner, int tipo) : TfrmModelo(owner)
{
    setObjectName(QStringLiteral("frmRelatorioEstoque"));
    setWindowTitle(QStringLiteral("Relatórios de estoque"));
    const int emp = RecProj().iEmp;
    auto *l = new QVBoxLayout(pnPrincipal);
    cbRelatorio = new QComboBox(pnPrincipal);
    cbRelatorio->setObjectName(QStringLiteral("cbRelatorio"));
    // Filled before its signal is connected further down. Adding the first item already changes
    // the current index, and cbRelatorioChange needs widgets that don't exist yet at this point.
    cbRelatorio->addItems(textosRelatoriosEstoque());
    l->addWidget(cbRelatorio);

    gbDatas = new QGroupBox(QStringLiteral("Período"), pnPrincipal);
    auto *ld = new QVBoxLayout(gbDatas);
    novoPeriodo(gbDatas, ld, dtpDataInicial, dtpDataFinal);
    l->addWidget(gbDatas);

    gbCategoria = new QGroupBox(QStringLiteral("Categoria"), pnPrincipal);
    cbCategoria = comboSql(gbCategoria, "cbCategoria",
                           QStringLiteral("select cat_001, cat_002 from categoria where emp_001 = :emp order by cat_002"), emp);
    escolha(gbCategoria, ckTodasCategoria, ckCategoria, QStringLiteral("Todas"), QStringLiteral("Categoria"), cbCategoria);
    l->addWidget(gbCategoria);

    gbSetor = new QGroupBox(QStringLiteral("Setor"), pnPrincipal);
    cbSetor = comboSql(gbSetor, "cbSetor",
                       QStringLiteral("select id_setor, descricao from setor_estoque where id_empresa = :emp order by descricao"), emp);
    escolha(gbSetor, ckTodosSetor, ckSetor, QStringLiteral("Todos"), QStringLiteral("Setor"), cbSetor);
    l->addWidget(gbSetor);

    gbMovimento = new QGroupBox(QStringLiteral("Movimento"), pnPrincipal);
    auto *lm = new QGridLayout(gbMovimento);
    gbTipoMovimento = new QGroupBox(QStringLiteral("Tipo"), gbMovimento);
    rgTipoMovimento = novoGrupoRadio(gbTipoMovimento, {QStringLiteral("Todos"), QStringLiteral("Entrada"), QStringLiteral("Saída")});
    lm->addWidget(gbTipoMovimento, 0, 0, 1, 3);
    lm->addWidget(new QLabel(QStringLiteral("Fornecedor"), gbMovimento), 1, 0, 1, 3);
    // The row that starts at 2 follows the movement type and the label placed above. The search
    // button and the name label are handed back through the arguments, so they can be connected
    // only after this call.
    edCodFornecedor = novoEditCodigo(gbMovimento, "edCodFornecedor", btBuscaFornecedor, lbFornecedor, "lbFornecedor", lm, 2);
    l->addWidget(gbMovimento);

    CBestPositivo = new QCheckBox(QStringLiteral("Somente Estoque positivo"), pnPrincipal);
    // Stays disabled until cbRelatorioChange at the end of the constructor decides whether the
    // report uses it.
    CBestPositivo->setEnabled(false);
    l->addWidget(CBestPositivo);

    gbGeracao = new QGroupBox(QStringLiteral("Gerar"), pnPrincipal);
    // The second button has the id that btConfirmaClick tests for the spreadsheet, so the order of
    // these two counts.
    rgTipoGeracaoRelatorio = novoGrupoRadio(gbGeracao, {QStringLiteral("Impressão"), QStringLiteral("Arquivo Excel")});
    l->addWidget(gbGeracao);

    btConfirma = novoBotao("btConfirma", QStringLiteral("Imprimir"));
    btCancelar = novoBotao("btCancelar", QStringLiteral("Sair"));
    conecta(btConfirma, this, &TfrmRelatorioEstoque::btConfirmaClick);
    connect(btCancelar, &QPushButton::clicked, this, &QDialog::reject);
    conecta(btBuscaFornecedor, this, &TfrmRelatorioEstoque::acBuscaFornecedorExecute);
    connect(edCodFornecedor, &QLineEdit::editingFinished, this, [this] { guarded([this] { edCodFornecedorExit(); }); });
    connect(cbRelatorio, &QComboBox::currentIndexChanged, this, [this] { guarded([this] { cbRelatorioChange(); }); });
    // Remembers the tick under the number of the current report, so each report gets its own
    // choice back. A disabled box is ignored, as its state then isn't a choice of the user.
    connect(CBestPositivo, &QCheckBox::toggled, this, [this](bool marcado) {
        if (CBestPositivo->isEnabled())
            m_somentePositivo[cbRelatorio->currentIndex()] = marcado;
    });

    // A number outside the list opens the first report.
    cbRelatorio->setCurrentIndex(tipo >= 0 && tipo < QtdeRelatoriosEstoque ? tipo : 0);
    // Needed because setCurrentIndex sends no signal when the index stays the same, as with report
    // 0. For other reports the method runs a second time with the same result.
    cbRelatorioChange();
    setMinimumSize(sizeHint());
}

TfrmRelatorioEstoque::~TfrmRelatorioEstoque() = default;

// Enables the groups that matter for the chosen report; the lists mirror the filters applied in
// MontaSqlEstoque. A new filter there needs its report number here, or the user can't reach it.
void TfrmRelatorioEstoque::cbRelatorioChange()
{
    const int k = cbRelatorio->currentIndex();
    const auto em = [k](std::initializer_list<int> tipos) { return std::find(tipos.begin(), tipos.end(), k) != tipos.end(); };
    gbCategoria->setEnabled(em({0, 3, 14}));
    gbSetor->setEnabled(em({11, 12, 13, 15}));
    // Report 8 is in this list for the supplier field alone. The next line keeps its movement type
    // disabled, since invoices have none.
    gbMovimento->setEnabled(em({1, 2, 8, 15}));
    gbTipoMovimento->setEnabled(em({1, 2, 15}));
    gbDatas->setEnabled(em({1, 2, 8, 15}));
    // Ticked only where it filters the rows, each kind with its own choice.
    const bool saldos = listaSaldosEstoque(k);
    // Stops setChecked from reaching the toggled handler, so m_somentePositivo records what the
    // user clicked and not what is restored here.
    const QSignalBlocker bloqueio(CBestPositivo);
    CBestPositivo->setEnabled(saldos);
    // Without a stored choice, the box starts ticked for report 10 and unticked for the others. If
    // the user unticks it there, false is stored and comes back on the next visit.
    CBestPositivo->setChecked(saldos && m_somentePositivo.value(k, k == 10));
}

// Also collects choices from disabled groups, such as a category picked before changing the
// report. MontaSqlEstoque ignores those that don't belong to the report number.
FiltrosEstoque TfrmRelatorioEstoque::filtros() const
{
    FiltrosEstoque f;
    f.empresa = RecProj().iEmp;
    f.inicial = dtpDataInicial->date();
    f.final_ = dtpDataFinal->date();
    // With an empty list the index is -1, so the category stays invalid and no filter is applied
    // even if the button is checked.
    if (ckCategoria->isChecked() && cbCategoria->currentIndex() >= 0)
        f.categoria = cbCategoria->currentData();
    if (ckSetor->isChecked() && cbSetor->currentIndex() >= 0)
        f.setor = cbSetor->currentData();
    // Report 8 has no movement type, so one left over from another report is cleared. An unchecked
    // group gives -1, which becomes 0 for both kinds.
    f.tipoMovimento = cbRelatorio->currentIndex() == 8 ? 0 : qMax(0, rgTipoMovimento->checkedId());
    // Holds the code accepted by the last lookup, not the text currently in the field.
    f.fornecedor = cod_fornecedor;
    f.somentePositivo = CBestPositivo->isEnabled() && CBestPositivo->isChecked();
    return f;
}

void TfrmRelatorioEstoque::btConfirmaClick()
{
    const int k = cbRelatorio->currentIndex();
    const FiltrosEstoque f = filtros();
    // Replaces the previous report even when the new one is null, so m_ultimo doesn't keep old
    // rows after a search without data.
    m_ultimo = RelatorioEstoque(conexao(), k, f);
    if (!m_ultimo) {
        informacao(QStringLiteral("Sem dados para os critérios selecionados!"));
        return;
    }
    // Any id other than 1 goes on to the viewer, so printing is what happens when no button is
    // checked.
    if (rgTipoGeracaoRelatorio->checkedId() == 1) {
        const PlanilhaRelatorio p = planilhaRelatorio(*m_ultimo);
        // The table belongs to p, which therefore has to live until this call ends. The suggested
        // name comes from the caption, for example "Estoque atual.xlsx".
        salvaPlanilha(*p.tabela, {}, p.titulos, cbRelatorio->currentText() + QStringLiteral(".xlsx"));
        return;
    }
    mostraRelatorio(*m_ultimo, cbRelatorio->currentText());
}

void TfrmRelatorioEstoque::acBuscaFornecedorExecute()
{
    // When a supplier is picked, the exit handler is called directly, so the code and name are
    // loaded without waiting for the user to leave the field. The column numbers and captions
    // follow the order of the select.
    if (buscaCodigo(this, edCodFornecedor,
                    QStringLiteral("select id_fornecedor, nome_fantasia, razao_social, cnpj, fn_situacoes(id_situacao) as situacao "
                                   "from fornecedor"),
                    {0, 1, 2, 3, 4},
                    {QStringLiteral("Código"), QStringLiteral("Nome Fantasia"), QStringLiteral("Razão social"), QStringLiteral("CNPJ"),
                     QStringLiteral("Status")},
                    QStringLiteral("id_empresa = %1").arg(RecProj().iEmp)))
        edCodFornecedorExit();
}

void TfrmRelatorioEstoque::edCodFornecedorExit()
{
    // Noted before the lookup, which receives the field and could change its text.
    const bool digitado = !edCodFornecedor->text().trimmed().isEmpty();
    // arg fills in the company at %1 and leaves %d in the text for LookupBuscaExit, which gets the
    // code field. cod_fornecedor is what filtros() uses later.
    LookupBuscaExit(cod_fornecedor, edCodFornecedor, lbFornecedor,
                    QStringLiteral("select razao_social from fornecedor where id_fornecedor = %d and id_empresa = %1").arg(RecProj().iEmp),
                    QStringLiteral("Fornecedor"), true);
    // Not found: back to the field.
    if (digitado && cod_fornecedor == 0)
        edCodFornecedor->setFocus();
}

} // namespace backoffice
