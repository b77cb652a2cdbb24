/*
 * Finds products for a sale's new line, prices them by size or by the seventy per cent rule, and
 * reads and writes the rows of vendaitem. The product searches share one select and one row
 * reader, so they fill a ProdutoLancamento in the same way. insereItemMesa and
 * insereItemFracionado open a transaction, lock the sale while it is open and only then write.
 * gravaItemMesa and gravaLinhaVendaItem do neither, so their caller must hold the transaction and
 * the lock. A new row gets its promotion and its number just before the insert, while a grouped
 * item only adds to an existing row.
 */
#include "tables/LancamentoItem.h"

#include "core/Database.h"
#include "core/uFuncoesPreco.h"

namespace tables {

using core::Params;
using core::Result;

namespace {

QVariant v(Currency c) { return QVariant::fromValue(c); }
QVariant v(Quantity q) { return QVariant::fromValue(q); }
// Zero or less means no waiter and is stored as null, which the left joins on usuarios read back
// as a blank name.
QVariant garcomOuNulo(int id) { return id > 0 ? QVariant(id) : QVariant(); }

Params pv(int id_empresa, int id_venda)
{
    return Params{{QStringLiteral("emp"), id_empresa}, {QStringLiteral("venda"), id_venda}};
}

QString nomeComTamanho(const QString &nome, const QString &tamanho)
{
    return nome + QStringLiteral(" (") + tamanho + QStringLiteral(")");
}

// Reads columns by name, so the aliases in selecaoProduto must match the names used here. The
// sized names are built for every product, because aplicaTamanho later only picks among them.
ProdutoLancamento produtoDe(const Result &r, int i, const TamanhosEmpresa &t)
{
    ProdutoLancamento p;
    p.id_material = r.field(i, QStringLiteral("mat_001")).asInt();
    p.descricao_old = r.field(i, QStringLiteral("mat_003")).asString();
    p.descricao = p.descricao_old;
    p.descricao_p = nomeComTamanho(p.descricao_old, t.p);
    p.descricao_m = nomeComTamanho(p.descricao_old, t.m);
    p.descricao_g = nomeComTamanho(p.descricao_old, t.g);
    p.descricao_gg = nomeComTamanho(p.descricao_old, t.gg);
    p.descricao_extra = nomeComTamanho(p.descricao_old, t.extra);
    p.situacao = r.field(i, QStringLiteral("sit_001")).asInt();
    p.unidade = r.field(i, QStringLiteral("unidade")).asString();
    p.valor_unit_old = r.field(i, QStringLiteral("mat_008")).asCurrency();
    p.cod_ref = r.field(i, QStringLiteral("mat_004")).asString();
    p.cod_impressora = r.field(i, QStringLiteral("mat_021")).asInt();
    p.tamanho_padrao = r.field(i, QStringLiteral("tamanho_padrao")).asString().trimmed().toUpper();
    p.b_venda_tamanho = r.field(i, QStringLiteral("b_venda_tamanho")).asBool();
    p.valor_tam_p = r.field(i, QStringLiteral("valor_tam_p")).asCurrency();
    p.valor_tam_m = r.field(i, QStringLiteral("valor_tam_m")).asCurrency();
    p.valor_tam_g = r.field(i, QStringLiteral("valor_tam_g")).asCurrency();
    p.valor_tam_gg = r.field(i, QStringLiteral("valor_tam_gg")).asCurrency();
    p.valor_tam_extra = r.field(i, QStringLiteral("valor_tam_extra")).asCurrency();
    p.b_peso_balanca = r.field(i, QStringLiteral("b_peso_balanca")).asBool();
    p.id_categoria = r.field(i, QStringLiteral("cat_001")).asInt();
    p.b_exige_alterar_preco_venda = r.field(i, QStringLiteral("b_exige_alterar_preco_venda")).asBool();
    p.tara_balanca = r.field(i, QStringLiteral("tara_balanca")).asQuantity();
    p.b_exige_70pc_valor_unit = r.field(i, QStringLiteral("b_exige_70pc_valor_unit")).asBool();
    p.estoque = r.field(i, QStringLiteral("estoque")).asQuantity();
    p.arquivo_img = r.field(i, QStringLiteral("arquivo_img")).asString();
    // Set before the size is applied: with an unknown or blank default size aplicaTamanho leaves
    // the price alone, and the line keeps mat_008.
    p.valor_unit = p.valor_unit_old;
    if (p.b_venda_tamanho) {
        // A copy, because aplicaTamanho takes a reference and writes to tamanho_padrao itself.
        // With mat_008 at 10.00, default size M and valor_tam_m at 14.00, the line ends with
        // valor_unit 14.00 and valor_unit_old 10.00.
        const QString padrao = p.tamanho_padrao;
        p.aplicaTamanho(padrao);
        p.descricao = p.descricao_old; // the default size prices the line; its name waits for a choice
    }
    return p;
}

// The product columns of the lines (qrBuscaItem), from materiais m and its unit.
QString selecaoProduto()
{
    // The stock is that of the sector with the lowest id_setor, not a sum over sectors, and 0 when
    // the product has none. The text stops before the where clause, so each caller appends its own
    // condition and order.
    return QStringLiteral(
        "select m.mat_001, m.mat_003, m.sit_001, m.mat_008, m.mat_004, coalesce(m.mat_021, 0) as mat_021, m.tamanho_padrao, "
        " m.b_venda_tamanho, coalesce(m.valor_tam_p, 0) as valor_tam_p, coalesce(m.valor_tam_m, 0) as valor_tam_m, "
        " coalesce(m.valor_tam_g, 0) as valor_tam_g, coalesce(m.valor_tam_gg, 0) as valor_tam_gg, "
        " coalesce(m.valor_tam_extra, 0) as valor_tam_extra, m.b_peso_balanca, coalesce(m.cat_001, 0) as cat_001, "
        " m.b_exige_alterar_preco_venda, coalesce(m.tara_balanca, 0) as tara_balanca, m.b_exige_70pc_valor_unit, "
        " coalesce((select s.quantidade from setor_estoque_material s where s.id_material = m.mat_001 "
        "   and s.id_empresa = m.emp_001 order by s.id_setor limit 1), 0) as estoque, "
        " u.uni_003 as unidade, m.arquivo_img "
        "from materiais m left join unidades u on u.emp_001 = m.emp_001 and u.uni_001 = m.uni_001 ");
}

// Cancelled rows count too, as there is no filter on sit_001. A sale without items gives 0. The
// number is only a snapshot: insereLinha asks for a fresh one when it writes.
int ultimoItem(core::Connection &c, int id_empresa, int id_venda)
{
    const Result u = c.exec(QStringLiteral("select coalesce(max(ite_001), 0) from vendaitem where emp_001 = :emp and ven_001 = :venda"),
                            pv(id_empresa, id_venda));
    return u.field(0, 0).asInt();
}

} // namespace

// Sets name, price and letter together, after trimming and upper-casing, so " gg " selects GG. The
// extra size goes by the letter E. An unknown letter is still stored, restores the plain name and
// leaves valor_unit as it was.
void ProdutoLancamento::aplicaTamanho(const QString &letra)
{
    const QString l = letra.trimmed().toUpper();
    tamanho_padrao = l;
    if (l == QLatin1String("P")) {
        descricao = descricao_p;
        valor_unit = valor_tam_p;
    } else if (l == QLatin1String("M")) {
        descricao = descricao_m;
        valor_unit = valor_tam_m;
    } else if (l == QLatin1String("G")) {
        descricao = descricao_g;
        valor_unit = valor_tam_g;
    } else if (l == QLatin1String("GG")) {
        descricao = descricao_gg;
        valor_unit = valor_tam_gg;
    } else if (l == QLatin1String("E")) {
        descricao = descricao_extra;
        valor_unit = valor_tam_extra;
    } else {
        descricao = descricao_old;
    }
}

// Proposes the waiter of the sale's highest item number, cancelled or not. The inner join gives no
// row when that item has no waiter, and then the active waiter with the lowest user id is
// proposed, even if earlier items had one. Without such a user the result is a default
// GarcomProposto.
GarcomProposto garcomProposto(core::Connection &c, int id_empresa, int id_venda)
{
    const Result r = c.exec(
        QStringLiteral("select u.usu_001, u.usu_002 from vendaitem vi join usuarios u on u.usu_001 = vi.gar_001 "
                       "where vi.emp_001 = :emp and vi.ven_001 = :venda "
                       "and vi.ite_001 = (select max(x.ite_001) from vendaitem x where x.emp_001 = :emp and x.ven_001 = :venda)"),
        pv(id_empresa, id_venda));
    if (!r.isEmpty())
        return {r.field(0, 0).asInt(), r.field(0, 1).asString()};
    const Result g = c.exec(QStringLiteral("select usu_001, usu_002 from usuarios where sit_001 = 4 and b_funcao_garcom "
                                           "order by usu_001 limit 1"));
    if (g.isEmpty())
        return {};
    return {g.field(0, 0).asInt(), g.field(0, 1).asString()};
}

std::optional<ProdutoLancamento> buscaProdutoLancamento(core::Connection &c, int id_empresa, int id_venda,
                                                        const QString &codigo, bool porId)
{
    // Status 3 is accepted here besides 4, while listaProdutos offers status 4 only.
    const QString base = selecaoProduto() + QStringLiteral("where m.emp_001 = :emp and m.sit_001 in (3, 4) and ");
    Result r;
    if (!porId)
        r = c.exec(base + QStringLiteral("m.mat_004 = :cod order by m.mat_001 limit 1"),
                   Params{{QStringLiteral("emp"), id_empresa}, {QStringLiteral("cod"), codigo.trimmed()}});
    // With porId the first query is skipped and r is still empty, so this branch serves both the
    // direct search by id and the fallback. For the text "0012" the reference "0012" is tried
    // first, and only without a match the product with id 12.
    if (r.isEmpty()) {
        bool ok = false;
        const int id = codigo.trimmed().toInt(&ok);
        // A text that is no integer, or one too large for an int, cannot be an id, so the search
        // ends without a product.
        if (!ok)
            return std::nullopt;
        r = c.exec(base + QStringLiteral("m.mat_001 = :id"), Params{{QStringLiteral("emp"), id_empresa}, {QStringLiteral("id"), id}});
        if (r.isEmpty())
            return std::nullopt;
    }
    ProdutoLancamento p = produtoDe(r, 0, lerTamanhos(c, id_empresa));
    // The number and the waiter depend on the sale, not the product, so produtoDe does not fill
    // them and they are read only once a product is found.
    p.ultimo_item = ultimoItem(c, id_empresa, id_venda);
    const GarcomProposto g = garcomProposto(c, id_empresa, id_venda);
    p.id_garcom = g.id;
    p.nome_garcom = g.nome;
    return p;
}

// Stricter and looser than buscaProdutoLancamento at once: the text must match the reference, with
// no fallback to the id, but a product of any status is returned. The waiter fields are not
// filled.
std::optional<ProdutoLancamento> buscaProdutoReferencia(core::Connection &c, int id_empresa, int id_venda,
                                                        const QString &codigo)
{
    const Result r = c.exec(selecaoProduto() + QStringLiteral("where m.emp_001 = :emp and m.mat_004 = :cod order by m.mat_001 limit 1"),
                            Params{{QStringLiteral("emp"), id_empresa}, {QStringLiteral("cod"), codigo.trimmed()}});
    if (r.isEmpty())
        return std::nullopt;
    ProdutoLancamento p = produtoDe(r, 0, lerTamanhos(c, id_empresa));
    p.ultimo_item = ultimoItem(c, id_empresa, id_venda);
    return p;
}

QList<ProdutoLancamento> listaProdutos(core::Connection &c, int id_empresa, const FiltroProdutos &f)
{
    // Tests for null, not for empty: an empty but non-null pattern still filters by reference. The
    // pattern goes to LIKE as it comes, so the caller puts in the wildcards.
    const bool porCategoria = f.padraoCodigo.isNull();
    // Only one of two fixed conditions replaces %1. The value itself is bound as :filtro, a number
    // for the category and a text for the pattern.
    const Result r = c.exec(selecaoProduto() +
                                QStringLiteral("where m.emp_001 = :emp and m.sit_001 = 4 and %1 order by m.mat_003, m.mat_001")
                                    .arg(porCategoria ? QStringLiteral("m.cat_001 = :filtro") : QStringLiteral("m.mat_004 like :filtro")),
                            Params{{QStringLiteral("emp"), id_empresa},
                                   {QStringLiteral("filtro"), porCategoria ? QVariant(f.id_categoria) : QVariant(f.padraoCodigo)}});
    // Read once for the whole list, as every product uses the same size names.
    const TamanhosEmpresa t = lerTamanhos(c, id_empresa);
    QList<ProdutoLancamento> out;
    for (int i = 0; i < r.rowCount(); ++i)
        out << produtoDe(r, i, t);
    return out;
}

// The inner join leaves out a category without active products. The categories with the most
// products come first, and equal counts are ordered by name.
QVector<CategoriaTouch> listaCategoriasTouch(core::Connection &c, int id_empresa)
{
    const Result r = c.exec(
        QStringLiteral("select c.cat_001, c.cat_002, c.b_exibir_icone, coalesce(c.arquivo_img, ''), count(m.mat_001) as qtd "
                       "from categoria c join materiais m on m.cat_001 = c.cat_001 and m.emp_001 = c.emp_001 and m.sit_001 = 4 "
                       "where c.emp_001 = :emp and c.sit_001 = 4 "
                       "group by c.cat_001, c.cat_002, c.b_exibir_icone, c.arquivo_img order by qtd desc, c.cat_002"),
        Params{{QStringLiteral("emp"), id_empresa}});
    QVector<CategoriaTouch> out;
    for (int i = 0; i < r.rowCount(); ++i)
        out << CategoriaTouch{r.field(i, 0).asInt(), r.field(i, 1).asString(), r.field(i, 2).asBool(), r.field(i, 3).asString(),
                              r.field(i, 4).asInt()};
    return out;
}

// Gives nothing for an unknown id and for a user without the waiter function. The status is not
// tested, so an inactive waiter still yields a name.
std::optional<QString> nomeGarcom(core::Connection &c, int id_garcom)
{
    const Result r = c.exec(QStringLiteral("select usu_002 from usuarios where usu_001 =:id_garcom and b_funcao_garcom "),
                            Params{{QStringLiteral("id_garcom"), id_garcom}});
    if (r.isEmpty())
        return std::nullopt;
    return r.field(0, 0).asString();
}

bool aplicaSetentaPorCento(bool configuracao, bool produto, Quantity quantidade)
{
    // Both limits are strict and the raw value counts thousandths: 0.699 qualifies, while 0.700
    // and 0 do not.
    return configuracao && produto && quantidade > Quantity() && quantidade < Quantity::fromRaw(700);
}

// Raises the unit price so that quantity times price comes to seven tenths of the full price. Base
// 50.00 with 0.500 gives 50.00 x 0.7 / 0.5 = 70.00, and 0.500 x 70.00 charges 35.00.
Currency precoSetentaPorCento(Currency base, Quantity quantidade)
{
    // Returns early because the quantity becomes the divisor below.
    if (quantidade <= Quantity())
        return base;
    // base x 7/10 / (q / 1000), kept to four decimals
    const __int128 num = __int128(base.raw()) * 7 * Quantity::Scale;
    // Both sides are 128 bits wide, so the products do not overflow before the single rounding at
    // the division.
    const __int128 den = __int128(10) * quantidade.raw();
    return Currency::fromRaw(platform::divRound(num, den, platform::RoundMode::HalfAwayFromZero));
}

// Rounds only after multiplying, so the four decimals of the unit price count: 0.300 x 23.3333 is
// 6.99999 and becomes 7.00, where a price cut to 23.33 would give 6.999.
Currency totalLinha(Quantity quantidade, Currency valorUnitario)
{
    return (quantidade * valorUnitario).round2();
}

QList<ItemLancamento> lerItensLancamento(core::Connection &c, int id_empresa, int id_venda, bool taxa)
{
    // Rows in status 0 to 3 are left out; the cancelled ones, status 2, are read by
    // lerItensCancelados. The join with materiais is an inner one, so an item whose product row is
    // gone does not appear. Fields are read by position, so keep the column order in step with the
    // indexes.
    const Result r = c.exec(
        QStringLiteral(
            "select m.mat_004, vi.ite_001, vi.ite_002, coalesce(vi.ite_003, 0) as ite_003, m.mat_003, vi.b_venda_tamanho, vi.tamanho, "
            " vi.ite_006, vi.data_hora_lancamento, vi.sit_001, fn_situacoes(vi.sit_001) as status, coalesce(vi.desconto, 0) as desconto, "
            " coalesce(vi.ite_005, 0) as ite_005, vi.mat_001, coalesce(vi.item_fracionado, 0) as item_fracionado, "
            " coalesce(vi.gar_001, 0) as gar_001, coalesce(vi.ite_013, 0) as ite_013, coalesce(vi.quantidade_impressao, 0) as qi, "
            " coalesce(vi.acrescimo, 0) as acrescimo, vi.b_70pc_valor_unit, u.usu_002 "
            "from vendaitem vi join materiais m on m.mat_001 = vi.mat_001 and m.emp_001 = vi.emp_001 "
            "left join usuarios u on u.usu_001 = vi.gar_001 "
            "where vi.ven_001 = :venda and vi.emp_001 = :emp and vi.sit_001 not in (0, 1, 2, 3) order by vi.ite_001"),
        pv(id_empresa, id_venda));
    const TamanhosEmpresa t = lerTamanhos(c, id_empresa);
    QList<ItemLancamento> out;
    for (int i = 0; i < r.rowCount(); ++i) {
        ItemLancamento it;
        it.referencia = r.field(i, 0).asString();
        it.nro_item = r.field(i, 1).asInt();
        it.qtdevenda = r.field(i, 2).asQuantity();
        it.vlrvenda = r.field(i, 3).asCurrency();
        it.b_venda_tamanho = r.field(i, 5).asBool();
        it.tamanho = r.field(i, 6).asString().trimmed();
        // Column 4 is read after 5 and 6 because the description depends on the size flag and the
        // size.
        it.descricao_item = descricaoItem(r.field(i, 4).asString(), it.b_venda_tamanho, it.tamanho, t);
        it.observacao = r.field(i, 7).asString();
        it.data_hora_lancamento = r.field(i, 8).asDateTime();
        it.cod_status = r.field(i, 9).asInt();
        it.status = r.field(i, 10).asString();
        it.desconto = r.field(i, 11).asCurrency();
        it.valor_total = r.field(i, 12).asCurrency();
        it.id_material = r.field(i, 13).asInt();
        it.item_fracionado = r.field(i, 14).asInt();
        it.gar_001 = r.field(i, 15).asInt();
        it.ite_013 = r.field(i, 16).asInt();
        it.quantidade_impressao = r.field(i, 17).asQuantity();
        it.acrescimo = r.field(i, 18).asCurrency();
        it.b_70pc_valor_unit = r.field(i, 19).asBool();
        it.nome_garcom = r.field(i, 20).asString();
        // The position on the list, without gaps: items 1, 3 and 4 get 1, 2 and 3. Use nro_item to
        // address the row in the database.
        it.ordem_item = i + 1;
        // Derived on every read, so the quantity, price, discount and addition must be filled
        // before this line.
        it.desconto_perc = percentualDesconto(it.desconto, it.qtdevenda, it.vlrvenda, it.acrescimo);
        it.valor_taxa10 = taxaServicoItem(it.valor_total, taxa);
        it.valor_total_taxa10 = totalComTaxaItem(it.valor_total, taxa);
        it.fracionado = it.item_fracionado > 0 ? QStringLiteral("SIM") : QString();
        out << it;
    }
    return out;
}

QList<DetalheItem> lerDetalhesItens(core::Connection &c, int id_empresa, int id_venda)
{
    // The second column orders the lines within an item: 0 puts the note ahead of the optionals,
    // which have 1 and then sort by text. A note of blanks only gives no line. No status is
    // tested, so details of cancelled items are returned as well and the caller matches them by
    // item number.
    const Result r = c.exec(
        QStringLiteral("select ite_001, 0 as ordem, 'Obs: ' || ite_006 as texto from vendaitem "
                       " where ven_001 = :venda and emp_001 = :emp and coalesce(trim(ite_006), '') <> '' "
                       "union all "
                       "select vio.id_vendaitem, 1, 'Opc: ' || o.descricao from vendaitemopcional vio "
                       " join opcional o on o.id_opcional = vio.id_opcional and o.id_empresa = vio.id_empresa "
                       " where vio.id_venda = :venda and vio.id_empresa = :emp "
                       "order by 1, 2, 3"),
        pv(id_empresa, id_venda));
    QList<DetalheItem> out;
    for (int i = 0; i < r.rowCount(); ++i)
        out << DetalheItem{r.field(i, 0).asInt(), r.field(i, 1).asInt(), r.field(i, 2).asString()};
    return out;
}

QList<ItemCancelado> lerItensCancelados(core::Connection &c, int id_empresa, int id_venda)
{
    // usuarios is joined twice, once for who cancelled and once for the waiter. Both are left
    // joins, so a missing user gives a blank name and does not drop the item.
    const Result r = c.exec(
        QStringLiteral("select vi.ite_001, m.mat_004, m.mat_003, coalesce(vi.ite_003, 0), vi.ite_002, coalesce(vi.ite_005, 0), "
                       " vi.data_hora_cancelamento, uc.usu_002 as cancelado_por, ug.usu_002 as garcom, vi.justificativa_cancelamento "
                       "from vendaitem vi join materiais m on m.mat_001 = vi.mat_001 and m.emp_001 = vi.emp_001 "
                       "left join usuarios uc on uc.usu_001 = vi.id_usuario_cancelamento "
                       "left join usuarios ug on ug.usu_001 = vi.gar_001 "
                       "where vi.ven_001 = :venda and vi.emp_001 = :emp and vi.sit_001 = 2 "
                       "order by vi.data_hora_cancelamento, vi.ite_001"),
        pv(id_empresa, id_venda));
    QList<ItemCancelado> out;
    for (int i = 0; i < r.rowCount(); ++i) {
        ItemCancelado it;
        it.nro_item = r.field(i, 0).asInt();
        it.referencia = r.field(i, 1).asString();
        it.produto = r.field(i, 2).asString();
        it.valor_unit = r.field(i, 3).asCurrency();
        it.quantidade = r.field(i, 4).asQuantity();
        it.valor_total = r.field(i, 5).asCurrency();
        it.data_hora_cancelamento = r.field(i, 6).asDateTime();
        it.cancelado_por = r.field(i, 7).asString();
        it.garcom = r.field(i, 8).asString();
        it.justificativa = r.field(i, 9).asString();
        out << it;
    }
    return out;
}

// Sums the quantities, not the rows: 2.000 and 0.500 give 2.500. The caller decides which rows
// take part, as the status is not looked at.
TotaisLancamento totaisLancamento(const QList<ItemLancamento> &itens)
{
    TotaisLancamento t;
    for (const ItemLancamento &i : itens) {
        t.total_itens += i.qtdevenda;
        t.total_desconto += i.desconto;
    }
    return t;
}

namespace {

// A row starts in status 4 and not printed. :qtd is bound to two columns, so the whole quantity is
// due for printing at first. The launch time comes from the database, so terminals with different
// clocks still share one time line.
const QString kInsereItem = QStringLiteral(
    "insert into vendaitem (emp_001, ven_001, mat_001, ite_002, ite_003, ite_005, ite_006, ite_001, gar_001, ite_013, "
    " ite_012, sit_001, ite_011, ite_008, tamanho, b_venda_tamanho, item_fracionado, quantidade_impressao, desconto, "
    " b_70pc_valor_unit, numero_pedido, data_hora_lancamento) "
    "values (:emp, :venda, :mat, :qtd, :unit, :total, :obs, :item, :garcom, :impressora, 'N', 4, :imprimir, 'N', :tamanho, "
    " :b_tamanho, :fracao, :qtd, :desconto, :b70, :pedido, localtimestamp)");

QString marcaImpressao(bool sim) { return sim ? QStringLiteral("S") : QStringLiteral("N"); }

} // namespace

// Returns false when no promotion applies and then leaves desconto and total untouched, so the
// caller can preset both with its own values. On true both have been through CalculaDescontoItem.
bool aplicaPromocaoItem(core::Connection &c, const core::Sessao &s, bool venda_tamanho, const QString &tamanho,
                        const QString &tipo_venda, int id_material, Quantity q, Currency unit, Currency &desconto,
                        Currency &total)
{
    Currency valor;
    int tipo = 0;
    if (!core::BuscaPromocao(c, s, venda_tamanho, tamanho, tipo_venda, id_material, valor, tipo))
        return false;
    core::CalculaDescontoItem(tipo, valor, q, unit, Currency(), desconto, total);
    return true;
}

// A closing at another terminal waits for the insert.
bool travaVendaAberta(core::Connection &c, int id_empresa, int id_venda)
{
    // The share lock lasts until the transaction ends, so this must run inside one. Several
    // terminals can hold it together and add items, while an update of the venda row has to wait
    // for them.
    const Result r = c.exec(QStringLiteral("select sit_001 from venda where ven_001 = :venda and emp_001 = :emp for share"),
                            pv(id_empresa, id_venda));
    // A sale that does not exist counts as not open.
    return !r.isEmpty() && r.field(0, 0).asInt() == situacao::Aberta;
}

namespace {

// One new row under the next item number: the promotion of the product, size and kind replaces the
// discount and the total when one applies.
int insereLinha(core::Connection &c, const core::Sessao &s, const NovoItemMesa &n, const QVariant &fracao)
{
    Currency desconto = n.desconto.value_or(Currency());
    Currency total = n.valor_total;
    // A discount that is present, even one of zero, keeps the promotion from being looked up, and
    // the row takes the discount and total as given. Only an absent one lets the promotion decide.
    if (!n.desconto)
        aplicaPromocaoItem(c, s, n.b_venda_tamanho, n.tamanho, n.tipo_venda, n.id_material, n.quantidade, n.valor_unit,
                           desconto, total);
    // Asked for again at each row, since the ultimo_item read with the product may be out of date
    // by now.
    const int item = proximoItem(c, s.iEmp, n.id_venda);
    gravaLinhaVendaItem(c, s.iEmp, n, item, fracao, desconto, total);
    return item;
}

} // namespace

// Writes exactly the item number, group, discount and total passed as parameters. The fields
// desconto, valor_total and item_fracionado of n are ignored here, so a caller that works out a
// promotion must pass its results.
void gravaLinhaVendaItem(core::Connection &c, int id_empresa, const NovoItemMesa &n, int item, const QVariant &fracao,
                         Currency desconto, Currency total)
{
    // An empty size and an order number of zero or less are stored as null. The grouping search
    // reads a null size as '', so such rows still match an item without a size.
    c.exec(kInsereItem, Params{{QStringLiteral("emp"), id_empresa},
                               {QStringLiteral("venda"), n.id_venda},
                               {QStringLiteral("mat"), n.id_material},
                               {QStringLiteral("qtd"), v(n.quantidade)},
                               {QStringLiteral("unit"), v(n.valor_unit)},
                               {QStringLiteral("total"), v(total)},
                               {QStringLiteral("obs"), n.observacao},
                               {QStringLiteral("item"), item},
                               {QStringLiteral("garcom"), garcomOuNulo(n.id_garcom)},
                               {QStringLiteral("impressora"), n.impressora},
                               {QStringLiteral("tamanho"), n.tamanho.isEmpty() ? QVariant() : QVariant(n.tamanho)},
                               {QStringLiteral("b_tamanho"), n.b_venda_tamanho},
                               {QStringLiteral("fracao"), fracao},
                               {QStringLiteral("desconto"), v(desconto)},
                               {QStringLiteral("b70"), n.b_70pc_valor_unit},
                               {QStringLiteral("imprimir"), marcaImpressao(n.imprimir)},
                               {QStringLiteral("pedido"), n.numero_pedido > 0 ? QVariant(n.numero_pedido) : QVariant()}});
}

ResultadoInsercao insereItemMesa(core::Connection &c, const core::Sessao &s, const NovoItemMesa &n, bool agrupar)
{
    core::Transaction t(c);
    // The lock is taken before anything is written. A sale no longer open returns a default
    // result, and the commit is not reached.
    if (!travaVendaAberta(c, s.iEmp, n.id_venda))
        return {};
    const ResultadoInsercao r = gravaItemMesa(c, s, n, agrupar);
    t.commit();
    return r;
}

ResultadoInsercao gravaItemMesa(core::Connection &c, const core::Sessao &s, const NovoItemMesa &n, bool agrupar)
{
    if (agrupar) {
        // Whole items only: a part of a fraction group never takes another item's quantity.
        const QString igual = QStringLiteral(
            " emp_001 = :emp and ven_001 = :venda and sit_001 not in (0, 1, 2, 3) and mat_001 = :mat and ite_003 = :unit "
            " and coalesce(desconto, 0) = 0 and coalesce(tamanho, '') = :tamanho and coalesce(item_fracionado, 0) = 0 ");
        // The condition appears twice: the inner select picks the lowest matching number, and the
        // outer one confines the update to this sale, as item numbers repeat between sales. Adding
        // 1.000 with total 5.00 to a row of 2.000 and 10.00 gives 3.000 and 15.00. The quantity to
        // print grows by the added 1.000 only, and the row counts as unprinted again. Rows with a
        // discount do not match, because their total is no longer quantity times price.
        const Result r = c.exec(
            QStringLiteral("update vendaitem set ite_002 = ite_002 + :qtd, "
                           " quantidade_impressao = coalesce(quantidade_impressao, 0) + :qtd, ite_011 = :imprimir, ite_008 = 'N', "
                           " ite_005 = coalesce(ite_005, 0) + :total "
                           "where ") + igual +
                QStringLiteral(" and ite_001 = (select min(ite_001) from vendaitem where ") + igual +
                QStringLiteral(") returning ite_001"),
            Params{{QStringLiteral("emp"), s.iEmp},
                   {QStringLiteral("venda"), n.id_venda},
                   {QStringLiteral("mat"), n.id_material},
                   {QStringLiteral("unit"), v(n.valor_unit)},
                   {QStringLiteral("tamanho"), n.tamanho.trimmed()},
                   {QStringLiteral("qtd"), v(n.quantidade)},
                   {QStringLiteral("total"), v(n.valor_total)},
                   {QStringLiteral("imprimir"), marcaImpressao(n.imprimir)}});
        // No returned row means that nothing matched, and the item falls through to a normal
        // insert. The true tells the caller that the number belongs to an existing row.
        if (!r.isEmpty())
            return {r.field(0, 0).asInt(), true};
    }
    // A group number of zero is stored as null, the mark of a whole item.
    return {insereLinha(c, s, n, n.item_fracionado > 0 ? QVariant(n.item_fracionado) : QVariant()), false};
}

// Writes all parts in one transaction, so a fraction group is never stored half done. An empty
// result means that nothing was written, either because there were no parts or because the sale is
// not open.
QList<int> insereItemFracionado(core::Connection &c, const core::Sessao &s, int id_venda, const QString &tipo_venda,
                                const QVector<ItemFracionado> &itens, int id_garcom)
{
    QList<int> numeros;
    if (itens.isEmpty())
        return numeros;
    core::Transaction t(c);
    if (!travaVendaAberta(c, s.iEmp, id_venda))
        return numeros;
    // Taken once, after the lock and before the loop, because the shared number is what ties the
    // parts together.
    const int fracao = proximoFracionado(c, s.iEmp, id_venda);
    for (const ItemFracionado &f : itens) {
        NovoItemMesa n;
        n.id_venda = id_venda;
        n.tipo_venda = tipo_venda;
        n.id_material = f.id_material;
        n.quantidade = f.quantidade;
        n.valor_unit = f.valor_unit;
        // The part's own share is the total; it is not worked out again from quantity and unit
        // price. A promotion found in insereLinha can still replace it.
        n.valor_total = f.valor_fracionado;
        n.observacao = f.observacao;
        n.id_garcom = id_garcom;
        n.impressora = f.cod_impressora;
        n.tamanho = f.tamanho.trimmed();
        // The flag follows the trimmed text, so a size of blanks only makes the part a sale
        // without size.
        n.b_venda_tamanho = !n.tamanho.isEmpty();
        n.b_70pc_valor_unit = f.b_70pc_valor_unit;
        numeros << insereLinha(c, s, n, fracao);
    }
    t.commit();
    return numeros;
}

// Changes every row of the sale, cancelled ones included, as the status is not tested. It neither
// opens a transaction nor checks that the sale is open; both are up to the caller.
void trocaGarcomItens(core::Connection &c, int id_empresa, int id_venda, int id_garcom)
{
    c.exec(QStringLiteral("update vendaitem set gar_001 = :garcom where ven_001 = :venda and emp_001 = :emp"),
           Params{{QStringLiteral("garcom"), id_garcom}, {QStringLiteral("venda"), id_venda}, {QStringLiteral("emp"), id_empresa}});
}

} // namespace tables
