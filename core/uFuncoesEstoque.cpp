/*
 * Records stock movements and carries their effects into sector balances, prices, costs and
 * margins. A list of movements first has its rows locked in a fixed order; each one is then
 * resolved into a shared context of company flags, type, moment and user, and a combo is replaced
 * by its members. Each resulting item passes through one routine that inserts the movement row,
 * stores the cost, moves the balance, recomputes margins and then calls itself for the
 * ingredients. That order matters, because the recomputations read back from the tables what the
 * earlier steps wrote. Nested transactions let a failure undo the whole call.
 */
#include "core/uFuncoesEstoque.h"

#include "core/AppContext.h"
#include "core/Database.h"

namespace core {

namespace {

// An id of 0 or less becomes an invalid QVariant, bound as SQL NULL, so a movement without a sale
// or supplier refers to no row instead of to row 0.
QVariant idOuNulo(int id)
{
    return id > 0 ? QVariant(id) : QVariant();
}

// Company switches that decide how the entry of an ingredient affects costs. Both start false, so
// a company without a row in empresas gets neither the yield correction nor the recalculation of
// product costs.
struct FlagsEmpresa {
    bool atualizaCustoPelaComposicao = false;
    bool consideraRendimento = false;
};

FlagsEmpresa lerFlags(Connection &c, int emp)
{
    FlagsEmpresa f;
    // The fields are read by position below, so the column order here and the indexes 0 and 1 must
    // change together.
    const Result r = c.exec(QStringLiteral("select b_atualiza_custo_material_composicao, "
                                           "b_considera_rendimento_entrada_composicao from empresas where emp_001=")
                            + QString::number(emp));
    if (!r.isEmpty()) {
        f.atualizaCustoPelaComposicao = r.field(0, 0).asBool();
        f.consideraRendimento = r.field(0, 1).asBool();
    }
    return f;
}

// Margin in percent, to the cent: (sale / cost - 1) * 100.
Currency margem(Currency venda, Currency custoTotal)
{
    // Both raw values have the same scale, which cancels in the division, leaving one factor of
    // 100 for percent and one for cents. A sale of 15.00 over a cost of 10.00 gives (150000 -
    // 100000) * 10000 / 100000 = 5000 cents, that is 50.00 percent. The cost is the divisor and
    // must not be zero; a sale below cost gives a negative margin.
    const __int128 num = (__int128(venda.raw()) - custoTotal.raw()) * 100 * 100;
    return Currency::fromCents(divRound(num, custoTotal.raw(), RoundMode::HalfAwayFromZero));
}

// Adds (entry) or subtracts the quantity to the item's balance in the sector, creating the row when
// missing. A new row must name a sector of the company.
void moverSaldo(Connection &c, bool material, int id, int setor, int emp, Quantity q, bool entrada)
{
    const QString tabela = material ? QStringLiteral("setor_estoque_material") : QStringLiteral("setor_estoque_composicao");
    const QString coluna = material ? QStringLiteral("id_material") : QStringLiteral("id_composicao");
    // Insert and update are one statement, so when two sessions create the same balance row at
    // once, the second falls into the update and adds to what the first wrote. This needs a unique
    // index on the three conflict columns. The quantity is signed before binding: an exit of 3
    // leaves 7 of a balance of 10, and creates a missing row with -3. In the returning clause xmax
    // is 0 for a freshly inserted row, which tells creation from update.
    const Result r = c.exec(QStringLiteral(" insert into %1 (%2, id_setor, id_empresa, quantidade) "
                                           " values (:id, :id_setor, :id_empresa, (0.0 + :quantidade)) "
                                           " on conflict (%2, id_setor, id_empresa) do update "
                                           " set quantidade = coalesce(%1.quantidade, 0.0) + excluded.quantidade "
                                           " returning (xmax = 0) as inserido")
                                .arg(tabela, coluna),
                            Params{{QStringLiteral("id"), id},
                                   {QStringLiteral("id_setor"), setor},
                                   {QStringLiteral("id_empresa"), emp},
                                   {QStringLiteral("quantidade"), QVariant::fromValue(entrada ? q : -q)}});
    // An updated row needs no further check. For a new row the sector is looked up after the
    // insert, and the exception below relies on the surrounding transaction to take the inserted
    // row back.
    if (r.isEmpty() || !r.field(0, 0).asBool())
        return;
    const Result setorExiste = c.exec(QStringLiteral("select 1 from setor_estoque where id_setor = :s and id_empresa = :e"),
                                      Params{{QStringLiteral("s"), setor}, {QStringLiteral("e"), emp}});
    // 23503 is PostgreSQL's code for a foreign key violation, so a caller can treat this like a
    // refusal by the database itself.
    if (setorExiste.isEmpty())
        throw DbError(QStringLiteral("Setor de estoque %1 não cadastrado na empresa %2.").arg(setor).arg(emp),
                      QStringLiteral("23503"));
}

// Worked out once per movement and shared by a combo's members and the ingredients, so that their
// rows carry the same type, moment and user. It holds the session by reference and must not
// outlive it.
struct Contexto {
    const Sessao &s;
    FlagsEmpresa flags;
    QString tipo;       // upper-cased movement type
    QDateTime data;     // resolved moment
    int usuario = 0;    // resolved user
};

// One product or ingredient (never a combo): movement row, price/cost, balance, recomputations and,
// when asked, the ingredients.
void movimentarItem(Connection &c, const Contexto &ctx, const MovimentoProduto &m)
{
    // The kind picks the tables and columns used below. It is compared exactly as given, while the
    // movement type arrives already upper-cased in the context.
    const bool material = m.tipo_item_mov == QLatin1String("M");
    const bool entrada = ctx.tipo == QLatin1String("E");
    const int emp = ctx.s.iEmp;

    // The quantity is recorded as passed, without applying a sign; the direction lies in
    // tipo_movimento. The destination sector is stored in this row but receives no balance.
    c.exec(QStringLiteral(" insert into %1 (id_empresa, %2, quantidade, id_usuario, observacao, tipo_movimento, data, "
                          " id_fornecedor, valor_venda, valor_custo, id_venda, id_vendaitem, id_setor, id_setor_destino) "
                          " values (:id_empresa, :id_produto, :quantidade, :id_usuario, :observacao, :tipo_movimento, :data, "
                          " :id_fornecedor, :valor_venda, :valor_custo, :id_venda, :id_vendaitem, :id_setor, :id_setor_destino)")
               .arg(material ? QStringLiteral("movimentoestoque") : QStringLiteral("movimento_estoque_composicao"),
                    material ? QStringLiteral("id_material") : QStringLiteral("id_composicao")),
           Params{{QStringLiteral("id_empresa"), emp},
                  {QStringLiteral("id_produto"), m.id_produto},
                  {QStringLiteral("quantidade"), QVariant::fromValue(m.quantidade)},
                  {QStringLiteral("id_usuario"), ctx.usuario},
                  {QStringLiteral("observacao"), m.observacao},
                  {QStringLiteral("tipo_movimento"), ctx.tipo},
                  {QStringLiteral("data"), ctx.data},
                  {QStringLiteral("id_fornecedor"), idOuNulo(m.id_fornecedor)},
                  {QStringLiteral("valor_venda"), QVariant::fromValue(m.valor_venda)},
                  {QStringLiteral("valor_custo"), QVariant::fromValue(m.valor_custo)},
                  {QStringLiteral("id_venda"), idOuNulo(m.id_venda)},
                  {QStringLiteral("id_vendaitem"), idOuNulo(m.id_vendaitem)},
                  {QStringLiteral("id_setor"), idOuNulo(m.id_setor_movimento)},
                  {QStringLiteral("id_setor_destino"), idOuNulo(m.id_setor_destino)}});

    if (!material) {
        Currency custo = m.valor_custo;
        // With the yield switch on, an entry's cost is converted to the cost of the usable part. A
        // cost of 10.00 at a yield of 80 percent gives 100000 * 10000 / 800000 = 1250 cents, so
        // 12.50 is stored. A yield of zero cannot be a divisor, so the cost is then just rounded
        // to cents. Without the switch, or on an exit, the cost passes through unrounded.
        if (ctx.flags.consideraRendimento && entrada) {
            const Result r = c.exec(QStringLiteral("select rendimento from composicao where id_composicao=%1 and id_empresa=%2")
                                        .arg(m.id_produto)
                                        .arg(emp));
            const Currency rendimento = r.isEmpty() ? Currency() : r.field(0, 0).asCurrency();
            if (rendimento > Currency()) // cost / (yield / 100), to the even cent
                custo = Currency::fromCents(divRound(__int128(custo.raw()) * 10000, rendimento.raw(), RoundMode::HalfEven));
            else
                custo = custo.round2(RoundMode::HalfEven);
        }
        // A cost of 0 means none was given and keeps the stored one. Ingredients taken by a
        // product arrive here with cost 0, so moving the product does not disturb their costs.
        if (custo > Currency())
            c.exec(QStringLiteral(" update composicao set valor_custo=:valor_custo where id_composicao=:id_produto and id_empresa=:id_empresa"),
                   Params{{QStringLiteral("valor_custo"), QVariant::fromValue(custo)},
                          {QStringLiteral("id_produto"), m.id_produto},
                          {QStringLiteral("id_empresa"), emp}});
        moverSaldo(c, false, m.id_produto, m.id_setor_movimento, emp, m.quantidade, entrada);
    } else {
        // Each placeholder is added together with its parameter. The closing emp_001=emp_001
        // changes nothing, but it completes the list after the trailing commas and keeps the
        // update valid when neither price nor cost is set.
        QString sql = QStringLiteral(" update materiais set ");
        Params p;
        if (m.atualiza_preco_venda && m.valor_venda > Currency()) {
            sql += QStringLiteral(" mat_008 = :valor_venda, ");
            p.append({QStringLiteral("valor_venda"), QVariant::fromValue(m.valor_venda)});
        }
        if (m.valor_custo > Currency() && m.atualiza_custo) {
            sql += QStringLiteral(" mat_012=:valor_custo, ");
            p.append({QStringLiteral("valor_custo"), QVariant::fromValue(m.valor_custo)});
        }
        sql += QStringLiteral(" emp_001=emp_001 where mat_001=:id_produto and emp_001=:id_empresa");
        p.append({QStringLiteral("id_produto"), m.id_produto});
        p.append({QStringLiteral("id_empresa"), emp});
        c.exec(sql, p);
        moverSaldo(c, true, m.id_produto, m.id_setor_movimento, emp, m.quantidade, entrada);
    }

    // Must come after the cost update above, since the function sums the ingredient costs from
    // composicao and would otherwise use the old one. It carries the new cost to the products that
    // use this ingredient.
    if (ctx.flags.atualizaCustoPelaComposicao && !material && entrada)
        AtualizaPrecoCustoMaterialPelaComposicao(c, ctx.s, m.id_produto);
    // This reads back the price and cost just written to materiais. An entry that carries a sale
    // id skips it, so the stored margin stays.
    if (material && entrada && m.id_venda <= 0)
        AtualizaMargemMaterial(c, ctx.s, m.id_produto);

    if (!m.movimenta_composicao)
        return;
    // mc.quantidade is the amount one unit of the product takes. Sorting by ingredient id follows
    // the order in which TravaProdutosEstoque locks these rows.
    const Result ingredientes = c.exec(
        QStringLiteral(" select mc.quantidade, mc.id_composicao, c.id_setor from  materiais_composicao mc "
                       " join composicao c on c.id_composicao=mc.id_composicao and c.id_empresa = mc.id_empresa "
                       " and mc.id_material = %1 and mc.id_empresa = %2 order by mc.id_composicao")
            .arg(m.id_produto)
            .arg(emp));
    for (int i = 0; i < ingredientes.rowCount(); ++i) {
        // movimenta_composicao stays false in the new movement, so the recursion ends after this
        // one level. Moment and user need no copying because they come from the context.
        MovimentoProduto ing;
        ing.id_produto = ingredientes.field(i, QStringLiteral("id_composicao")).asInt();
        // Moving 2 units of a product that takes 0.150 of the ingredient moves 0.300 of it.
        ing.quantidade = m.quantidade.mul(ingredientes.field(i, QStringLiteral("quantidade")).asQuantity());
        ing.tipo_mov = ctx.tipo;
        ing.observacao = m.observacao;
        ing.id_venda = m.id_venda;
        ing.id_vendaitem = m.id_vendaitem;
        ing.tipo_item_mov = QStringLiteral("C");
        ing.id_fornecedor = m.id_fornecedor;
        // The balance moves in the ingredient's own sector, which can differ from the product's.
        ing.id_setor_movimento = ingredientes.field(i, QStringLiteral("id_setor")).asInt();
        c.transaction([&] { movimentarItem(c, ctx, ing); });
    }
}

} // namespace

// A fixed marker, midnight of 31 December 1899, to pass where a date is expected. It is matched
// whole, so even one minute later on that day counts as a real moment.
QDateTime DataMovimentoAgora()
{
    return QDateTime(QDate(1899, 12, 31), QTime(0, 0));
}

bool EhDataMovimentoAgora(const QDateTime &data)
{
    return !data.isValid() || data == DataMovimentoAgora();
}

namespace {

// Ids the code itself holds, as an integer array literal.
QString listaIds(const QList<int> &ids)
{
    // Ids 3 and 7 give {3,7}. An empty list gives {}, an array without elements, for which unnest
    // returns no rows and the any test matches nothing.
    QStringList t;
    for (int id : ids)
        t << QString::number(id);
    return QLatin1Char('{') + t.join(QLatin1Char(',')) + QLatin1Char('}');
}

// Declared early because InserirMovimentosProdutos calls it ahead of its definition, which follows
// in the reopened unnamed namespace.
void movimenta(Connection &c, const Sessao &s, const MovimentoProduto &m);

} // namespace

void TravaProdutosEstoque(Connection &c, int emp, const QList<MovimentoProduto> &movimentos)
{
    // The lists separate the movements by how their rows are found: directly by id, through the
    // combo table, or through the composition table. A product or combo that also moves
    // ingredients goes into two lists, since both its product rows and its ingredient rows must be
    // locked.
    QList<int> produtos, combos, ingredientes, comComposicao, combosComComposicao;
    for (const MovimentoProduto &m : movimentos) {
        if (m.tipo_item_mov != QLatin1String("M")) {
            ingredientes << m.id_produto;
            continue;
        }
        (m.combo ? combos : produtos) << m.id_produto;
        if (m.movimenta_composicao)
            (m.combo ? combosComComposicao : comComposicao) << m.id_produto;
    }
    // One parameter list serves both statements, each of which names just part of it.
    const Params p{{QStringLiteral("emp"), emp},
                   {QStringLiteral("produtos"), listaIds(produtos)},
                   {QStringLiteral("combos"), listaIds(combos)},
                   {QStringLiteral("ingredientes"), listaIds(ingredientes)},
                   {QStringLiteral("composicao"), listaIds(comComposicao)},
                   {QStringLiteral("combos_composicao"), listaIds(combosComComposicao)}};
    // The rows are locked in the order of the sort. The ids are looked up by key (a union, not an "or" with a
    // subquery, which reads the whole catalogue).
    if (!produtos.isEmpty() || !combos.isEmpty())
        c.exec(QStringLiteral("select m.mat_001 from materiais m where m.emp_001 = :emp and m.mat_001 in (select unnest(:produtos::int[]) "
                              "union all select k.id_produto_combo from materiais_combo k where k.id_empresa = :emp "
                              "and k.id_material = any(:combos::int[])) order by m.mat_001 for no key update of m"),
               p);
    // Ingredients come after products here, so callers needing both kinds take these locks in the
    // same sequence. They are named directly, used by a product, or used by a member of a combo.
    // The no key update lock holds back other updates of the row but still allows inserts that
    // refer to it by foreign key.
    if (!ingredientes.isEmpty() || !comComposicao.isEmpty() || !combosComComposicao.isEmpty())
        c.exec(QStringLiteral("select c.id_composicao from composicao c where c.id_empresa = :emp and c.id_composicao in (select "
                              "unnest(:ingredientes::int[]) union all select mc.id_composicao from materiais_composicao mc "
                              "where mc.id_empresa = :emp and mc.id_material in (select unnest(:composicao::int[]) union all "
                              "select k.id_produto_combo from materiais_combo k where k.id_empresa = :emp "
                              "and k.id_material = any(:combos_composicao::int[]))) "
                              "order by c.id_composicao for no key update of c"),
               p);
}

void InserirMovimentosProdutos(Connection &c, const Sessao &s, const QList<MovimentoProduto> &movimentos)
{
    if (movimentos.isEmpty())
        return;
    c.transaction([&] {
        // The locks must precede the first write, because the movements run in the caller's order
        // and would otherwise lock their rows in that order.
        TravaProdutosEstoque(c, s.iEmp, movimentos);
        for (const MovimentoProduto &m : movimentos)
            movimenta(c, s, m);
    });
}

void InserirMovimentoProduto(Connection &c, const Sessao &s, const MovimentoProduto &m)
{
    // A single movement takes the list route so that it too locks its rows before writing.
    InserirMovimentosProdutos(c, s, {m});
}

namespace {

void movimenta(Connection &c, const Sessao &s, const MovimentoProduto &m)
{
    c.transaction([&] {
        // The values follow the field order of Contexto. Upper-casing lets "e" count as an entry,
        // and reading the clock once gives a combo's members and their ingredients one timestamp.
        Contexto ctx{s, lerFlags(c, s.iEmp), m.tipo_mov.toUpper(),
                     EhDataMovimentoAgora(m.data_movimento) ? agora() : m.data_movimento,
                     m.id_usuario == 0 ? s.iUsuario : m.id_usuario};
        if (!m.combo) {
            movimentarItem(c, ctx, m);
            return;
        }
        // The combo itself gets no movement row and no balance change, so one without members
        // writes nothing. The members run in id order, like the locks.
        const Result membros = c.exec(QStringLiteral("select * from materiais_combo where id_material = :id_material "
                                                     "and id_empresa = :emp order by id_produto_combo"),
                                      Params{{QStringLiteral("id_material"), m.id_produto}, {QStringLiteral("emp"), s.iEmp}});
        for (int i = 0; i < membros.rowCount(); ++i) {
            // The copy keeps the sale, sector and ingredient switch for the member; product,
            // quantity and combo flag are replaced. For 3 combos holding 2 of a member, 6 are
            // moved.
            MovimentoProduto membro = m;
            membro.combo = false;
            membro.id_produto = membros.field(i, QStringLiteral("id_produto_combo")).asInt();
            membro.quantidade = m.quantidade.mul(membros.field(i, QStringLiteral("quantidade")).asQuantity());
            c.transaction([&] { movimentarItem(c, ctx, membro); });
        }
    });
}

} // namespace

void InserirMovimentoProduto(Connection &c, const Sessao &s, int id_produto, Quantity quantidade,
                             const QString &tipo_mov, const QString &observacao, int id_usuario, int id_venda,
                             int id_vendaitem, const QString &tipo_item_mov, bool movimenta_composicao,
                             int id_fornecedor, Currency valor_custo, Currency valor_venda,
                             const QDateTime &data_movimento, bool atualiza_preco_venda, bool combo,
                             int id_setor_movimento, int id_setor_destino)
{
    // atualiza_custo has no argument here and keeps its default of true, so for a product a
    // valor_custo above 0 replaces the stored cost. A caller that wants the cost merely recorded
    // must fill the struct itself.
    MovimentoProduto m;
    m.id_produto = id_produto;
    m.quantidade = quantidade;
    m.tipo_mov = tipo_mov;
    m.observacao = observacao;
    m.id_usuario = id_usuario;
    m.id_venda = id_venda;
    m.id_vendaitem = id_vendaitem;
    m.tipo_item_mov = tipo_item_mov;
    m.movimenta_composicao = movimenta_composicao;
    m.id_fornecedor = id_fornecedor;
    m.valor_custo = valor_custo;
    m.valor_venda = valor_venda;
    m.data_movimento = data_movimento;
    m.atualiza_preco_venda = atualiza_preco_venda;
    m.combo = combo;
    m.id_setor_movimento = id_setor_movimento;
    m.id_setor_destino = id_setor_destino;
    InserirMovimentoProduto(c, s, m);
}

Currency MargemLucro(Currency venda, Currency custoTotal)
{
    return margem(venda, custoTotal);
}

void AtualizaMargemMaterial(Connection &c, const Sessao &s, int id_material)
{
    c.transaction([&] {
        const Result r = c.exec(QStringLiteral(" select m.mat_006 as valor_custo_composicao, m.mat_008 as valor_venda, "
                                               " m.mat_012 as valor_custo, m.mat_018 as margem_lucro  from materiais m "
                                               "  where m.mat_001=%1 and m.emp_001=%2")
                                    .arg(id_material)
                                    .arg(s.iEmp));
        // An unknown product is not an error; there is just nothing to update.
        if (r.isEmpty())
            return;
        // The ingredient part is the stored mat_006, not a fresh sum, so it must have been brought
        // up to date beforehand.
        const Currency venda = r.field(0, QStringLiteral("valor_venda")).asCurrency();
        const Currency total = r.field(0, QStringLiteral("valor_custo")).asCurrency()
                               + r.field(0, QStringLiteral("valor_custo_composicao")).asCurrency();
        // The total is the divisor, so it must be above 0; without a sale price there is no margin
        // to state. In both cases the stored margin stays.
        if (total > Currency() && venda > Currency())
            c.exec(QStringLiteral("update materiais set mat_018 = :margem where mat_001=:id_material and emp_001=:id_empresa"),
                   Params{{QStringLiteral("margem"), QVariant::fromValue(margem(venda, total))},
                          {QStringLiteral("id_material"), id_material},
                          {QStringLiteral("id_empresa"), s.iEmp}});
    });
}

Currency ObterCustoComposicao(Connection &c, const Sessao &s, int id_material)
{
    // The database does the arithmetic: 0.200 of an ingredient costing 30.00 plus 0.050 of one
    // costing 12.00 gives 6.60. A sum without group by returns one row even when nothing matches,
    // holding null, so a product without ingredients is settled by asCurrency and not by the
    // isEmpty test.
    const Result r = c.exec(QStringLiteral(" select sum(c.valor_custo * mc.quantidade) as total_custo "
                                           " from materiais_composicao mc "
                                           " join composicao c on mc.id_composicao=c.id_composicao and mc.id_empresa=c.id_empresa "
                                           " where mc.id_material=%1 and mc.id_empresa=%2 ")
                                .arg(id_material)
                                .arg(s.iEmp));
    return r.isEmpty() ? Currency() : r.field(0, 0).asCurrency();
}

void AtualizaPrecoCustoMaterialPelaComposicao(Connection &c, const Sessao &s, int id_composicao)
{
    c.transaction([&] {
        // Distinct keeps a product that lists the ingredient more than once from being handled
        // twice, and sorting by id gives the updates a fixed order.
        const Result produtos = c.exec(
            QStringLiteral(" select distinct m.mat_001, m.mat_006, m.mat_008, m.mat_012, m.mat_018 "
                           " from materiais_composicao mc "
                           " join materiais m on m.mat_001 = mc.id_material and m.emp_001 = mc.id_empresa "
                           " join composicao c on c.id_composicao = mc.id_composicao and c.id_empresa = mc.id_empresa "
                           " where mc.id_composicao = :id_composicao and mc.id_empresa = :id_empresa "
                           " order by m.mat_001"),
            Params{{QStringLiteral("id_composicao"), id_composicao}, {QStringLiteral("id_empresa"), s.iEmp}});
        for (int i = 0; i < produtos.rowCount(); ++i) {
            const int id = produtos.field(i, QStringLiteral("mat_001")).asInt();
            const Currency venda = produtos.field(i, QStringLiteral("mat_008")).asCurrency();
            // The sum is taken anew over the product's whole ingredient list instead of adding a
            // difference, so repeating the call gives the same result. With ingredients at 6.00,
            // an own cost of 2.00 and a price of 20.00, the total is 8.00 and the margin 150.00.
            const Currency custoComposicao = ObterCustoComposicao(c, s, id);
            const Currency total = produtos.field(i, QStringLiteral("mat_012")).asCurrency() + custoComposicao;
            // Without a positive total and price, both columns keep their values, the ingredient
            // cost included.
            if (total > Currency() && venda > Currency())
                c.exec(QStringLiteral("update materiais set mat_018 = :margem, mat_006=:custo_composicao "
                                      "where mat_001=:id_material and emp_001=:id_empresa;"),
                       Params{{QStringLiteral("margem"), QVariant::fromValue(margem(venda, total))},
                              {QStringLiteral("custo_composicao"), QVariant::fromValue(custoComposicao)},
                              {QStringLiteral("id_material"), id},
                              {QStringLiteral("id_empresa"), s.iEmp}});
        }
    });
}

} // namespace core
