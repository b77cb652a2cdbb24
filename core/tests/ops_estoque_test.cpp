/*
 * Checks how stock movements of products, combos and ingredients change the movement tables, the
 * balances per sector and the costs, prices and margins kept with them. A typical test fills a
 * MovimentoProduto, passes it to InserirMovimentoProduto on db() with session s, and reads the
 * tables back as text, one string per row with its columns joined by a bar. Expected balances
 * count from the fixture's starting stock: 50 of P and Q in sector 1, 20 of A in sector 1 and 20
 * of B in sector 2. Other tests call the row locking, the cost and margin recalculation and the
 * positional overload directly.
 */
#include "core/Funcao_DB.h"
#include "core/uFuncoesCaixa.h"
#include "core/uFuncoesEstoque.h"
#include "ops_apoio.h"

using namespace core;
using namespace ops;

namespace {

// Prepares an exit from sector 1, where the fixture keeps P, Q and A. The movimenta_composicao
// flag stays at its default, so ingredients go out only where a test sets it; the lock test relies
// on this.
MovimentoProduto saida(int id, const char *qtd)
{
    MovimentoProduto m;
    m.id_produto = id;
    m.quantidade = Quantity::fromString(QLatin1String(qtd));
    m.tipo_mov = QStringLiteral("S");
    m.tipo_item_mov = QStringLiteral("M");
    m.id_setor_movimento = 1;
    return m;
}

// Gives the product movements by ascending id, with nulls shown as <null>. Tests compare whole
// rows, so a change to the column list or its order changes their expected strings too.
QStringList movimentosMaterial()
{
    return linhas(QStringLiteral("select id_material, quantidade, tipo_movimento, id_usuario, observacao, data, id_fornecedor, "
                                 "valor_venda, valor_custo, id_venda, id_vendaitem, id_setor, id_setor_destino "
                                 "from movimentoestoque where id_empresa=%1 order by id_movimento").arg(EMP));
}

// Keeps the columns in the same order as movimentosMaterial, so the expected rows of a product and
// of its ingredient differ only in id and quantity.
QStringList movimentosComposicao()
{
    return linhas(QStringLiteral("select id_composicao, quantidade, tipo_movimento, id_usuario, observacao, data, id_fornecedor, "
                                 "valor_venda, valor_custo, id_venda, id_vendaitem, id_setor, id_setor_destino "
                                 "from movimento_estoque_composicao where id_empresa=%1 order by id_movimento").arg(EMP));
}

} // namespace

// P takes 0.25 of A per unit, so an exit of 2 writes one product row of 2.000 and one ingredient
// row of 2 * 0.25 = 0.500. Both rows carry the same note, sale and sale item.
TEST_F(OpsTest, ExitOfAProductTakesItsIngredientsOut)
{
    MovimentoProduto m = saida(P, "2");
    // The kind is given in lower case, while the stored rows hold a capital S.
    m.tipo_mov = QStringLiteral("s");
    m.observacao = QStringLiteral("venda balcão");
    m.id_venda = 5;
    m.id_vendaitem = 2;
    m.movimenta_composicao = true;
    InserirMovimentoProduto(db(), s, m);

    // With no user or supplier set, the row gets user 77 and a null supplier; the prices that were
    // not given are stored as 0.0000 and not as null.
    EXPECT_EQ(movimentosMaterial(),
              QStringList{"100|2.000|S|77|venda balcão|2026-12-16 14:05:33|<null>|0.0000|0.0000|5|2|1|<null>"});
    EXPECT_EQ(movimentosComposicao(),
              QStringList{"200|0.500|S|77|venda balcão|2026-12-16 14:05:33|<null>|0.0000|0.0000|5|2|1|<null>"});
    // 50 - 2 = 48 for the product and 20 - 0.5 = 19.5 for its ingredient.
    EXPECT_EQ(saldoMaterial(P), "48.000");
    EXPECT_EQ(saldoComposicao(A), "19.500");
    // A sale exit touches neither price, cost nor margin.
    EXPECT_EQ(linhas(QStringLiteral("select mat_008, mat_012, mat_018 from materiais where mat_001=100 and emp_001=%1").arg(EMP)),
              QStringList{"10.00|4.0000|0.00"});
}

// One K stands for two P and one Q. The movements are written for those members, each with the
// combo's sale number, and there is no row for K itself.
TEST_F(OpsTest, ComboMovesItsMembersAndTheirIngredientsNotItself)
{
    MovimentoProduto m = saida(K, "1");
    m.combo = true;
    m.movimenta_composicao = true;
    m.id_venda = 9;
    m.id_vendaitem = 1;
    InserirMovimentoProduto(db(), s, m);

    EXPECT_EQ(linhas(QStringLiteral("select id_material, quantidade, tipo_movimento, id_venda from movimentoestoque "
                                    "where id_empresa=%1 order by id_movimento").arg(EMP)),
              (QStringList{"100|2.000|S|9", "101|1.000|S|9"}));
    // Each ingredient goes out of its own sector: A lives in sector 1, B in sector 2.
    EXPECT_EQ(linhas(QStringLiteral("select id_composicao, quantidade, id_setor from movimento_estoque_composicao "
                                    "where id_empresa=%1 order by id_movimento").arg(EMP)),
              (QStringList{"200|0.500|1", "201|0.500|2"}));
    // P loses 1 * 2, Q loses 1 * 1 and K keeps its zero. A loses 2 * 0.25 = 0.5 and B loses 1 *
    // 0.5 = 0.5, the latter from sector 2 although the movement names sector 1.
    EXPECT_EQ(saldoMaterial(P), "48.000");
    EXPECT_EQ(saldoMaterial(Q), "49.000");
    EXPECT_EQ(saldoMaterial(K), "0.000");
    EXPECT_EQ(saldoComposicao(A), "19.500");
    EXPECT_EQ(saldoComposicao(B, 2), "19.500");
}

// The lock reaches what the movements move: a combo's members in its place, a product's ingredients, and a
// plain product; another transaction cannot take any of them, while what is not moved stays free.
TEST_F(OpsTest, TheStockLockTakesTheCombosMembersAndTheIngredientsMovedOnly)
{
    // K brings in P and Q, and through them A and B, while R goes along as a plain product in the
    // same call. K's own row is expected to stay free.
    MovimentoProduto combo = saida(K, "1");
    combo.combo = true;
    combo.movimenta_composicao = true;
    MovimentoProduto semComposicao = saida(R, "1");
    // The probe needs a connection of its own, because a transaction is not held up by row locks
    // it owns itself.
    auto outra = testsupport::TestDatabase::instance().connect();
    // Whether another transaction can take the row now (no wait).
    const auto livre = [&](const char *tabela, const char *chave, const char *empresa, int id) {
        // NOWAIT turns a lock conflict into an immediate error, which is read here as a taken row.
        // A waiting query would hang the test, since the lock is held by the transaction this same
        // thread has open. Table and column names go in as text because SQL parameters can stand
        // only for values.
        bool tomada = true;
        outra->begin();
        try {
            const Result r = outra->exec(QStringLiteral("select 1 from %1 where %2 = :id and %3 = :e for no key update nowait")
                                             .arg(QLatin1String(tabela), QLatin1String(chave), QLatin1String(empresa)),
                                         Params{{QStringLiteral("id"), id}, {QStringLiteral("e"), EMP}});
            // A query that matches no row raises no error either and would pass for a free one, so
            // the row has to be found.
            EXPECT_EQ(r.rowCount(), 1) << tabela << " " << id;
        } catch (const DbError &) {
            tomada = false;
        }
        // Needed on both paths: PostgreSQL leaves the transaction aborted after an error, and
        // after a success the probe would keep a lock that blocks later locking of the same row.
        outra->rollback();
        return tomada;
    };
    db().transaction([&] {
        TravaProdutosEstoque(db(), EMP, {combo, semComposicao});
        EXPECT_FALSE(livre("materiais", "mat_001", "emp_001", P));
        EXPECT_FALSE(livre("materiais", "mat_001", "emp_001", Q));
        EXPECT_FALSE(livre("materiais", "mat_001", "emp_001", R));
        EXPECT_TRUE(livre("materiais", "mat_001", "emp_001", K));
        EXPECT_FALSE(livre("composicao", "id_composicao", "id_empresa", A));
        EXPECT_FALSE(livre("composicao", "id_composicao", "id_empresa", B));
    });
    // Without the ingredients asked for, they stay free.
    db().transaction([&] {
        TravaProdutosEstoque(db(), EMP, {saida(P, "1")});
        EXPECT_FALSE(livre("materiais", "mat_001", "emp_001", P));
        EXPECT_TRUE(livre("materiais", "mat_001", "emp_001", Q));
        EXPECT_TRUE(livre("composicao", "id_composicao", "id_empresa", A));
    });
    // Row locks last until their transaction ends, so P can be taken again here.
    EXPECT_TRUE(livre("materiais", "mat_001", "emp_001", P));
}

TEST_F(OpsTest, IngredientEntryCostWithYield)
{
    struct Caso {
        bool consideraRendimento;
        const char *rendimento, *custo, *tipo;
        const char *custoGravado; // composicao.valor_custo afterwards
    } casos[] = {
        {true, "80", "10.00", "E", "12.5000"},
        {false, "80", "10.00", "E", "10.0000"},
        {true, "0", "10.00", "E", "10.0000"},    // no yield: factor 1
        {true, "80", "0", "E", "8.0000"},        // no cost: left as it was
        {true, "80", "10.00", "S", "10.0000"},   // exits ignore the yield
        {true, "40", "0.25", "E", "0.6200"},     // 0.625 goes to the even cent
        {true, "40", "0.35", "E", "0.8800"},     // 0.875 goes to the even cent
        {true, "30", "1.00", "E", "3.3300"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3 %4").arg(c.consideraRendimento).arg(c.rendimento, c.custo, c.tipo).toStdString());
        // Each case needs a fresh fixture: the case with zero cost expects the starting 8.0000,
        // and the queries on the movement table have no order, so they count on finding a single
        // row.
        criaFixture();
        db().exec(QStringLiteral("update empresas set b_considera_rendimento_entrada_composicao=:f where emp_001=:e"),
                  Params{{"f", c.consideraRendimento}, {"e", EMP}});
        db().exec(QStringLiteral("update composicao set rendimento=:r where id_composicao=200 and id_empresa=:e"),
                  Params{{"r", QVariant::fromValue(Currency::fromString(c.rendimento))}, {"e", EMP}});
        MovimentoProduto m;
        m.id_produto = A;
        m.quantidade = Quantity::fromInt(1);
        m.tipo_mov = QLatin1String(c.tipo);
        // With C the id in id_produto is that of an ingredient, and the movement goes to
        // movimento_estoque_composicao.
        m.tipo_item_mov = QStringLiteral("C");
        m.valor_custo = Currency::fromString(QLatin1String(c.custo));
        m.id_fornecedor = 3;
        m.id_setor_movimento = 1;
        InserirMovimentoProduto(db(), s, m);
        EXPECT_EQ(texto(QStringLiteral("select valor_custo from composicao where id_composicao=200 and id_empresa=%1").arg(EMP)),
                  QLatin1String(c.custoGravado));
        // The movement keeps the cost as it was given.
        EXPECT_EQ(texto(QStringLiteral("select valor_custo from movimento_estoque_composicao where id_empresa=%1").arg(EMP)),
                  Currency::fromString(QLatin1String(c.custo)).toString(4));
        EXPECT_EQ(texto(QStringLiteral("select id_fornecedor from movimento_estoque_composicao where id_empresa=%1").arg(EMP)), "3");
    }
}

// R has no balance row in sector 2. The exit creates one at 0 - 3 = -3, and the entry of 1 then
// adds to that same row, giving -2; a missing or negative balance does not stop a movement.
TEST_F(OpsTest, ExitWithoutBalanceRowStartsNegativeAndUnknownSectorFails)
{
    MovimentoProduto m = saida(R, "3");
    m.id_setor_movimento = 2;
    InserirMovimentoProduto(db(), s, m);
    EXPECT_EQ(saldoMaterial(R, 2), "-3.000");
    m.tipo_mov = QStringLiteral("E");
    m.quantidade = Quantity::fromInt(1);
    InserirMovimentoProduto(db(), s, m);
    EXPECT_EQ(saldoMaterial(R, 2), "-2.000");

    // A sector the company does not have: nothing is written.
    const qint64 antes = conta(QStringLiteral("select count(*) from movimentoestoque where id_empresa=%1").arg(EMP));
    m.id_setor_movimento = 99;
    try {
        InserirMovimentoProduto(db(), s, m);
        ADD_FAILURE() << "expected an error";
    } catch (const DbError &e) {
        // 23503 is PostgreSQL's code for a foreign key violation, so it is the database that turns
        // the unknown sector down.
        EXPECT_EQ(e.sqlState(), "23503");
    }
    EXPECT_EQ(conta(QStringLiteral("select count(*) from movimentoestoque where id_empresa=%1").arg(EMP)), antes);
    EXPECT_EQ(saldoMaterial(R, 99), "<none>");
}

// An invalid QDateTime and the value of DataMovimentoAgora() both store the test clock's time.
// Real dates are stored as given, even one as early as 1899.
TEST_F(OpsTest, MovementDateNowOrAsGiven)
{
    struct Caso {
        QDateTime dada;
        QString gravada;
    } casos[] = {
        {DataMovimentoAgora(), "2026-12-16 14:05:33"},
        {QDateTime(), "2026-12-16 14:05:33"},
        {QDateTime(QDate(2025, 1, 2), QTime(10, 0, 5)), "2025-01-02 10:00:05"},
        {QDateTime(QDate(1899, 12, 31), QTime(0, 0, 1)), "1899-12-31 00:00:01"},
    };
    for (const Caso &c : casos) {
        MovimentoProduto m = saida(R, "1");
        m.data_movimento = c.dada;
        // A user set on the movement is stored in place of the 77 used when none is given.
        m.id_usuario = 12;
        InserirMovimentoProduto(db(), s, m);
        // The cases share one fixture and their rows pile up, so the highest id picks the movement
        // just written.
        EXPECT_EQ(texto(QStringLiteral("select data from movimentoestoque where id_empresa=%1 order by id_movimento desc limit 1").arg(EMP)),
                  c.gravada);
        EXPECT_EQ(texto(QStringLiteral("select id_usuario from movimentoestoque where id_empresa=%1 order by id_movimento desc limit 1").arg(EMP)),
                  "12");
    }
}

// The margin is price / cost - 1 in percent: 8 / 2 gives 300, 8 / 3 gives 166.67 and 9 / 3 gives
// 200. A cost or price of zero counts as not given and leaves the stored one, and the price
// changes only when atualiza_preco_venda is set as well.
TEST_F(OpsTest, ProductEntryPriceCostAndMargin)
{
    struct Caso {
        const char *custo, *venda;
        bool atualiza;
        int venda_id;
        const char *esperado; // mat_012|mat_008|mat_018 of R (cost 2, price 8, margin 0 before)
    } casos[] = {
        {"0", "12.00", false, 0, "2.0000|8.00|300.00"},  // margin recomputed from the stored values
        {"0", "12.00", true, 0, "2.0000|12.00|500.00"},
        {"3.00", "12.00", false, 0, "3.0000|8.00|166.67"},
        {"3.00", "0", true, 0, "3.0000|8.00|166.67"},
        {"3.00", "9.00", true, 0, "3.0000|9.00|200.00"},
        {"3.00", "9.00", true, 44, "3.0000|9.00|0.00"},   // an entry of a sale keeps the margin
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.esperado);
        // The cases work on the same row, so cost, price and margin go back to their starting
        // values before each one.
        db().exec(QStringLiteral("update materiais set mat_012=2, mat_008=8, mat_018=0 where mat_001=103 and emp_001=:e"),
                  Params{{"e", EMP}});
        MovimentoProduto m = saida(R, "1");
        m.tipo_mov = QStringLiteral("E");
        m.valor_custo = Currency::fromString(QLatin1String(c.custo));
        m.valor_venda = Currency::fromString(QLatin1String(c.venda));
        m.atualiza_preco_venda = c.atualiza;
        // A sale number other than zero still lets cost and price change, but the margin stays at
        // the 0 set above instead of becoming 200.
        m.id_venda = c.venda_id;
        InserirMovimentoProduto(db(), s, m);
        EXPECT_EQ(linhas(QStringLiteral("select mat_012, mat_008, mat_018 from materiais where mat_001=103 and emp_001=%1").arg(EMP)),
                  QStringList{QLatin1String(c.esperado)});
    }
}

TEST_F(OpsTest, IngredientEntryRecomputesTheProductsThatUseIt)
{
    // P uses 0.25 of A, which costs 8.00 in the fixture, hence 2.00; R has no ingredients yet and
    // gives zero.
    EXPECT_EQ(ObterCustoComposicao(db(), s, P).toString(4), "2.0000");
    EXPECT_EQ(ObterCustoComposicao(db(), s, R).toString(4), "0.0000");

    // Without the company flag the products keep their costs.
    MovimentoProduto m;
    m.id_produto = A;
    m.quantidade = Quantity::fromInt(4);
    m.tipo_mov = QStringLiteral("E");
    m.tipo_item_mov = QStringLiteral("C");
    m.valor_custo = Currency::fromInt(12);
    m.id_setor_movimento = 1;
    InserirMovimentoProduto(db(), s, m);
    EXPECT_EQ(linhas(QStringLiteral("select mat_006, mat_018 from materiais where mat_001=100 and emp_001=%1").arg(EMP)),
              QStringList{"0.0000|0.00"});

    db().exec(QStringLiteral("update empresas set b_atualiza_custo_material_composicao=true where emp_001=:e"), Params{{"e", EMP}});
    // A second product made with A, without a sale price: left as it was.
    db().exec(QStringLiteral("update materiais set mat_008=0, mat_006=1.5 where mat_001=103 and emp_001=:e"), Params{{"e", EMP}});
    // Recomputed, R would get 1 * 16.00 = 16.0000 as its ingredient cost; the 1.5000 expected
    // below shows that a product with no sale price is skipped.
    db().exec(QStringLiteral("insert into materiais_composicao (id_material, id_empresa, id_composicao, quantidade) values (103, :e, 200, 1)"),
              Params{{"e", EMP}});
    m.valor_custo = Currency::fromInt(16);
    InserirMovimentoProduto(db(), s, m);
    EXPECT_EQ(texto(QStringLiteral("select valor_custo from composicao where id_composicao=200 and id_empresa=%1").arg(EMP)), "16.0000");
    // P: ingredients 16 * 0.25 = 4.00, total cost 8.00, price 10.00: margin 25 %.
    EXPECT_EQ(linhas(QStringLiteral("select mat_006, mat_018 from materiais where mat_001 in (100, 103) and emp_001=%1 order by mat_001").arg(EMP)),
              (QStringList{"4.0000|25.00", "1.5000|0.00"}));

    // Product exits never recompute.
    db().exec(QStringLiteral("update composicao set valor_custo=8 where id_composicao=200 and id_empresa=:e"), Params{{"e", EMP}});
    InserirMovimentoProduto(db(), s, saida(P, "1"));
    EXPECT_EQ(texto(QStringLiteral("select mat_006 from materiais where mat_001=100 and emp_001=%1").arg(EMP)), "4.0000");
    // The cost of A was set back to 8 by plain SQL, so P still holds the old 4.0000 until this
    // call goes through the products that use A: 0.25 * 8 = 2.00.
    AtualizaPrecoCustoMaterialPelaComposicao(db(), s, A);
    // 10 / (4 + 2) - 1 = 66.666... %
    EXPECT_EQ(linhas(QStringLiteral("select mat_006, mat_018 from materiais where mat_001=100 and emp_001=%1").arg(EMP)),
              QStringList{"2.0000|66.67"});
    db().exec(QStringLiteral("update materiais set mat_008=5, mat_012=10, mat_006=0 where mat_001=101 and emp_001=:e"), Params{{"e", EMP}});
    // Cost here is mat_012 plus mat_006: 5 / (10 + 0) - 1 = -50 %. A price below cost gives a
    // negative margin, which is not cut off at zero.
    AtualizaMargemMaterial(db(), s, Q);
    EXPECT_EQ(texto(QStringLiteral("select mat_018 from materiais where mat_001=101 and emp_001=%1").arg(EMP)), "-50.00");
}

// A combo is one unit: when the ingredient of Q is refused, the movements and balances of P and A
// have to go back as well.
TEST_F(OpsTest, FailureInTheMiddleOfAComboLeavesNothingBehind)
{
    // The second member's ingredient (B) cannot be written.
    db().execRaw(QStringLiteral(R"(
create or replace function ops_falha_b() returns trigger language plpgsql as $$
begin
  if new.id_empresa = 901 and new.id_composicao = 201 then raise exception 'falha injetada'; end if;
  return new;
end $$;
drop trigger if exists ops_falha_b on movimento_estoque_composicao;
create trigger ops_falha_b before insert on movimento_estoque_composicao for each row execute function ops_falha_b();
)"));
    // The destructor drops the trigger however the test ends, by an exception too. Left in the
    // database, it would break later tests that move B for this company.
    struct Limpa {
        ~Limpa() { db().execRaw(QStringLiteral("drop trigger if exists ops_falha_b on movimento_estoque_composicao; drop function if exists ops_falha_b()")); }
    } limpa;

    MovimentoProduto m = saida(K, "1");
    m.combo = true;
    m.movimenta_composicao = true;
    EXPECT_THROW(InserirMovimentoProduto(db(), s, m), DbError);
    // Called with no transaction open, the function starts its own and has to close it on failure;
    // a depth above zero would leave later statements inside it.
    EXPECT_EQ(db().transactionDepth(), 0);
    EXPECT_TRUE(movimentosMaterial().isEmpty());
    EXPECT_TRUE(movimentosComposicao().isEmpty());
    EXPECT_EQ(saldoMaterial(P), "50.000");
    EXPECT_EQ(saldoMaterial(Q), "50.000");
    EXPECT_EQ(saldoComposicao(A), "20.000");

    // Inside a caller's transaction only the failed movement goes away.
    db().begin();
    InserirCaixaItem(db(), s, CAIXA_ABERTO, DINHEIRO, Currency::fromInt(5), "E", "antes", 0, 0, 0, false, "V", 0, 0);
    // After an error PostgreSQL refuses further statements until a rollback, so the next movement
    // can succeed only if this call undoes its work to a savepoint inside the caller's
    // transaction.
    EXPECT_THROW(InserirMovimentoProduto(db(), s, m), DbError);
    InserirMovimentoProduto(db(), s, saida(R, "1"));
    db().commit();
    // The cash item written before the failure and the movement of R written after it are both
    // there after the commit.
    EXPECT_EQ(conta(QStringLiteral("select count(*) from caixaitem where id_empresa=%1").arg(EMP)), 1);
    EXPECT_EQ(linhas(QStringLiteral("select id_material from movimentoestoque where id_empresa=%1").arg(EMP)), QStringList{"103"});
    EXPECT_TRUE(movimentosComposicao().isEmpty());
    EXPECT_EQ(saldoMaterial(P), "50.000");
}

// The arguments must reach the same columns as the struct's fields: 7 and 3 are the sale and its
// item, 1 and 2 the sector and the target sector. User and supplier passed as zero come out as 77
// and null.
TEST_F(OpsTest, PositionalFormMatchesTheStruct)
{
    InserirMovimentoProduto(db(), s, P, Quantity::fromInt(1), "s", "obs", 0, 7, 3, "M", true, 0, Currency(), Currency(),
                            DataMovimentoAgora(), false, false, 1, 2);
    EXPECT_EQ(movimentosMaterial(),
              QStringList{"100|1.000|S|77|obs|2026-12-16 14:05:33|<null>|0.0000|0.0000|7|3|1|2"});
    // The target sector is recorded only.
    EXPECT_EQ(saldoMaterial(P, 2), "<none>");
    // One unit of P takes 0.25 of A: 20 - 0.25 = 19.75.
    EXPECT_EQ(saldoComposicao(A), "19.750");
}
