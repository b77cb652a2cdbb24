// The product tools' rules on the database: duplication, bulk readjustment and the price import.
#include "registers/tests/cadastros_apoio.h"
#include "registers/tests/ferramentas_apoio.h"

#include "core/ResultModel.h"
#include "registers/ProdutoFerramentas.h"

using namespace core;
using namespace registers;
using apoio::db;
using cadastros::exec;
using cadastros::valor;
using ferramentas_apoio::R;

namespace {

// Runs each tool on products seeded for two companies, then reads the tables back to check both
// what changed and what had to stay. The companies share product ids on purpose, so a statement
// that forgets the company filter shows up as a changed or copied row. Results are mostly compared
// as one concatenated string or as a whole row in text form. For the all-or-nothing cases, Falha
// makes a chosen write raise an error while the tool runs, and the tables must then match their
// state from before the call.
class ferramentas : public cadastros::Teste {
protected:
    void SetUp() override
    {
        cadastros::Teste::SetUp();
        db().execRaw(QStringLiteral("truncate table materiais, materiais_opcional, setor_estoque_material"));
        // Company 1 has UN and KG, company 2 only UN. The import test relies on UN being unit 1
        // and on CX not existing.
        apoio::insereUnidade(1, 1, QStringLiteral("UNIDADE"), QStringLiteral("UN"));
        apoio::insereUnidade(2, 1, QStringLiteral("QUILO"), QStringLiteral("KG"));
        apoio::insereUnidade(1, 2, QStringLiteral("UNIDADE"), QStringLiteral("UN"));
    }

    // A product: id, company, code, description, sale, cost, credit, margin, status.
    static void insere(int id, int emp, const QString &codigo, const QString &descricao, const char *venda,
                       const char *custo = "0", const char *prazo = "0", const char *margem = "0", int sit = 4)
    {
        // Amounts are bound as text, so the database reads the exact decimal without a
        // floating-point value in between. Category, unit and sector are fixed at 1, and mtp_001
        // is null because the duplication test expects an empty kind to become 1.
        exec(QStringLiteral("insert into materiais (mat_001, emp_001, mat_003, mat_004, mat_008, mat_012, valor_tabela2, "
                            "mat_018, cat_001, uni_001, id_setor, sit_001, mtp_001) "
                            "values (:id, :emp, :d, :c, :v, :custo, :prazo, :margem, 1, 1, 1, :sit, null)"),
             Params{{QStringLiteral("id"), id},
                    {QStringLiteral("emp"), emp},
                    {QStringLiteral("d"), descricao},
                    {QStringLiteral("c"), codigo},
                    {QStringLiteral("v"), QString::fromLatin1(venda)},
                    {QStringLiteral("custo"), QString::fromLatin1(custo)},
                    {QStringLiteral("prazo"), QString::fromLatin1(prazo)},
                    {QStringLiteral("margem"), QString::fromLatin1(margem)},
                    {QStringLiteral("sit"), sit}});
    }
    static QString linha(int id, int emp = 1)
    {
        // The whole row is cast to text, so a change in any column makes two snapshots differ,
        // including columns that the tests do not name.
        return valor(QStringLiteral("select row(m.*)::text from materiais m where mat_001 = %1 and emp_001 = %2")
                         .arg(id)
                         .arg(emp))
            .toString();
    }
    static qint64 conta(const QString &sql) { return valor(sql).toLongLong(); }
};

// Makes every insert or update of the table fail while it lives; `aPartir` lets that many rows through first.
class Falha {
public:
    // Each row written takes the next number of a fresh sequence and fails once it passes the
    // limit. With the default 0 the first row gives 1 > 0 and raises; with 2, rows one and two
    // pass and the third raises. A sequence suits this because a rollback does not give its
    // numbers back. The function and sequence names are shared, so keep only one Falha alive at a
    // time.
    Falha(const QString &tabela, int aPartir = 0) : m_tabela(tabela)
    {
        db().execRaw(QStringLiteral("drop sequence if exists falha_cont; create sequence falha_cont"));
        db().execRaw(QStringLiteral("create or replace function falha_teste() returns trigger language plpgsql as $$ "
                                    "begin if nextval('falha_cont') > %1 then raise exception 'falha injetada'; end if; "
                                    "return new; end $$")
                         .arg(aPartir));
        // The trigger runs before the write, so its function must return `new`; returning null
        // would silently skip the row instead of letting it through.
        db().execRaw(QStringLiteral("create trigger falha_teste before insert or update on %1 for each row "
                                    "execute function falha_teste()")
                         .arg(tabela));
    }
    // Removes the trigger so that later writes to the table work again. The function stays behind
    // and is replaced by the next Falha.
    ~Falha() { db().execRaw(QStringLiteral("drop trigger if exists falha_teste on %1; drop sequence if exists falha_cont").arg(m_tabela)); }

private:
    QString m_tabela;
};

} // namespace

// ---- Duplication ----

TEST_F(ferramentas, DuplicationCopiesRowLinksAndStockOfTheCompany)
{
    insere(15, 1, QStringLiteral("15"), QStringLiteral("X-BURGER"), "20.00", "8.00");
    insere(120, 1, QStringLiteral("120"), QStringLiteral("SUCO"), "6.00");
    insere(15, 2, QStringLiteral("15"), QStringLiteral("X-BURGER FILIAL"), "21.00");
    // The source gets values that a careless copy would lose or alter: raw bytes, a timestamp with
    // fractions of a second and a credit price. Sector 3 differs from the default 1, so the stock
    // row can be traced back to the product.
    exec(QStringLiteral("update materiais set id_setor = 3, ncm = '22021000', foto_cardapio = '\\x00ff10'::bytea, "
                        "dat_001_2 = '2025-03-04 05:06:07.89', valor_tabela2 = 18.35 where mat_001 = 15 and emp_001 = 1"));
    // The last row belongs to company 2's product with the same id 15 and must not reach the copy.
    exec(QStringLiteral("insert into materiais_composicao (id_material, id_empresa, id_composicao, quantidade) values "
                        "(15, 1, 1, 0.100), (15, 1, 2, 0.050), (15, 1, 3, 1), (15, 2, 9, 1)"));
    exec(QStringLiteral("insert into materiais_opcional (id_material, id_empresa, id_opcional) values "
                        "(15, 1, 1), (15, 1, 2), (15, 2, 7)"));
    // Company 1 goes up to 120, so 121 is proposed. It is only a proposal: the copy below uses the
    // code X2.
    EXPECT_EQ(codigoProposto(db(), 1), QStringLiteral("121"));

    // The order is code, description, opening stock, cost, sale price, margin. The numbers agree
    // with each other: cost 10 plus 50 percent is 15.
    Duplicacao d{QStringLiteral("X2"), QStringLiteral("X-BURGER DUPLO"), Quantity::fromString(QStringLiteral("5.5")),
                 R("10"), R("15"), R("50")};
    EXPECT_EQ(verificaDuplicacao(db(), 1, d), std::nullopt);
    // The session supplies the company whose product 15 is copied and the user 10 who is recorded
    // on the new row.
    const int novo = duplicaProduto(db(), Sessao{1, 10}, 15, d);
    EXPECT_EQ(novo, 121);
    const Result r = db().exec(QStringLiteral(
        "select mat_004, mat_003, mat_012, mat_008, mat_018, usu_001_1, dat_001_1 is not null, id_setor, ncm, mtp_001 "
        "from materiais where mat_001 = 121 and emp_001 = 1"));
    ASSERT_EQ(r.rowCount(), 1);
    EXPECT_EQ(r.field(0, 0).asString(), QStringLiteral("X2"));
    EXPECT_EQ(r.field(0, 1).asString(), QStringLiteral("X-BURGER DUPLO"));
    EXPECT_EQ(r.field(0, 2).asCurrency(), R("10"));
    EXPECT_EQ(r.field(0, 3).asCurrency(), R("15"));
    EXPECT_EQ(r.field(0, 4).asCurrency(), R("50"));
    EXPECT_EQ(r.field(0, 5).asInt(), 10);
    EXPECT_TRUE(r.field(0, 6).asBool());
    EXPECT_EQ(r.field(0, 7).asInt(), 3);
    EXPECT_EQ(r.field(0, 8).asString(), QStringLiteral("22021000"));
    EXPECT_EQ(r.field(0, 9).asInt(), 1); // empty kind becomes 1
    // Every other column is the source's, bytes and times included.
    const QString outras = QStringLiteral(
        "select to_jsonb(m) - array['mat_001', 'mat_004', 'mat_003', 'mat_012', 'mat_008', 'mat_018', 'usu_001_1', "
        "'dat_001_1', 'mtp_001'] from materiais m where emp_001 = 1 and mat_001 = %1");
    // The minus removes the columns that the copy sets for itself, and the rest must be equal. As
    // the whole row goes through jsonb, a column added to the table later is compared too, without
    // touching this test.
    EXPECT_EQ(valor(outras.arg(121)).toString(), valor(outras.arg(15)).toString());
    // Two empty results would also be equal, so this and the next check prove that the values are
    // really there. JSON text escapes the backslash of the bytea form, hence two backslashes in
    // the text and four in the literal.
    EXPECT_TRUE(valor(outras.arg(121)).toString().contains(QStringLiteral("\\\\x00ff10")));
    EXPECT_TRUE(valor(outras.arg(121)).toString().contains(QStringLiteral("2025-03-04T05:06:07.89")));
    EXPECT_EQ(valor(QStringLiteral("select string_agg(id_composicao || ':' || quantidade, ',' order by id_composicao) "
                                   "from materiais_composicao where id_material = 121"))
                  .toString(),
              QStringLiteral("1:0.100,2:0.050,3:1.000"));
    EXPECT_EQ(valor(QStringLiteral("select string_agg(id_empresa || ':' || id_opcional, ',' order by id_opcional) "
                                   "from materiais_opcional where id_material = 121"))
                  .toString(),
              QStringLiteral("1:1,1:2"));
    // The links are copied, not moved: the source still has its three.
    EXPECT_EQ(conta(QStringLiteral("select count(*) from materiais_composicao where id_material = 15 and id_empresa = 1")), 3);
    // The stock row takes the sector of the source product and the quantity from the dialog data,
    // 5.5 stored with three decimals.
    EXPECT_EQ(valor(QStringLiteral("select id_setor || ':' || id_empresa || ':' || quantidade from setor_estoque_material "
                                   "where id_material = 121"))
                  .toString(),
              QStringLiteral("3:1:5.500"));
}

TEST_F(ferramentas, DuplicationInTheSecondCompanyCopiesOnlyItsLinks)
{
    insere(15, 1, QStringLiteral("15"), QStringLiteral("X-BURGER"), "20.00");
    insere(15, 2, QStringLiteral("15"), QStringLiteral("X-BURGER FILIAL"), "21.00");
    exec(QStringLiteral("insert into materiais_composicao (id_material, id_empresa, id_composicao, quantidade) values "
                        "(15, 1, 1, 1), (15, 2, 9, 2)"));
    exec(QStringLiteral("insert into materiais_opcional (id_material, id_empresa, id_opcional) values (15, 1, 1), (15, 2, 7)"));
    // Stock quantity, cost and margin are left empty. The id follows company 2's highest, 15, so
    // the new product is 16.
    const int novo = duplicaProduto(db(), Sessao{2, 10}, 15,
                                    Duplicacao{QStringLiteral("16"), QStringLiteral("NOVO"), {}, {}, R("5"), {}});
    EXPECT_EQ(novo, 16);
    // A link taken from company 1 by mistake would appear here as a second entry, because the
    // filter is by product only.
    EXPECT_EQ(valor(QStringLiteral("select string_agg(id_empresa || ':' || id_composicao, ',') from materiais_composicao "
                                   "where id_material = 16"))
                  .toString(),
              QStringLiteral("2:9"));
    EXPECT_EQ(valor(QStringLiteral("select string_agg(id_empresa || ':' || id_opcional, ',') from materiais_opcional "
                                   "where id_material = 16"))
                  .toString(),
              QStringLiteral("2:7"));
    // The id must not turn up in company 1 as well.
    EXPECT_EQ(conta(QStringLiteral("select count(*) from materiais where mat_001 = 16 and emp_001 = 1")), 0);
    EXPECT_EQ(valor(QStringLiteral("select quantidade::text from setor_estoque_material where id_material = 16 and id_empresa = 2"))
                  .toString(),
              QStringLiteral("0.000")); // the stock row also for a quantity of 0
}

TEST_F(ferramentas, DuplicationChecksInOrder)
{
    insere(15, 1, QStringLiteral("15"), QStringLiteral("X-BURGER"), "20.00");
    insere(16, 2, QStringLiteral("77"), QStringLiteral("OUTRA EMPRESA"), "20.00");
    // Each refused case has one fault. Blank text counts as missing, and so does a price of 0.00.
    // The code " 15 " is trimmed before the search, so it collides with product 15, and the
    // message names the product that holds it.
    const struct {
        const char *codigo, *descricao, *venda;
        QString esperado;
    } casos[] = {
        {"  ", "A", "1", QStringLiteral("Código não informado!")},
        {"9", " ", "1", QStringLiteral("Descrição não informada!")},
        {"9", "A", "0.00", QStringLiteral("Valor de venda não informado!")},
        {" 15 ", "A", "1", QStringLiteral("Este código já foi cadastrado para o produto: \r\nX-BURGER")},
        {"77", "A", "1", QString()}, // another company's code is free
    };
    for (const auto &c : casos) {
        // Quantity, cost and margin stay empty in every case; the accepted last one shows that
        // they are not required.
        const Duplicacao d{QString::fromLatin1(c.codigo), QString::fromLatin1(c.descricao), {}, {}, R(c.venda), {}};
        EXPECT_EQ(verificaDuplicacao(db(), 1, d).value_or(QString()), c.esperado) << c.codigo << "/" << c.descricao;
    }
}

TEST_F(ferramentas, DuplicationFailingAtTheStockRowLeavesNothing)
{
    insere(15, 1, QStringLiteral("15"), QStringLiteral("X-BURGER"), "20.00");
    // The source needs an ingredient and an optional, otherwise the checks for leftover links
    // below would prove nothing.
    exec(QStringLiteral("insert into materiais_composicao (id_material, id_empresa, id_composicao, quantidade) values (15, 1, 1, 1)"));
    exec(QStringLiteral("insert into materiais_opcional (id_material, id_empresa, id_opcional) values (15, 1, 1)"));
    {
        // Only writes to the stock table raise, so the product and link inserts are free to
        // succeed and must be undone by the rollback. The inner block drops the trigger before the
        // tables are counted.
        Falha f(QStringLiteral("setor_estoque_material"));
        EXPECT_THROW(duplicaProduto(db(), Sessao{1, 10}, 15,
                                    Duplicacao{QStringLiteral("X"), QStringLiteral("NOVO"), {}, {}, R("5"), {}}),
                     DbError);
    }
    // Only the source product may remain; a second row would mean that the copy had been committed
    // apart from its stock.
    EXPECT_EQ(conta(QStringLiteral("select count(*) from materiais")), 1);
    EXPECT_EQ(conta(QStringLiteral("select count(*) from materiais_composicao where id_material <> 15")), 0);
    EXPECT_EQ(conta(QStringLiteral("select count(*) from materiais_opcional where id_material <> 15")), 0);
    EXPECT_EQ(conta(QStringLiteral("select count(*) from setor_estoque_material")), 0);
}

// ---- Readjustment ----

TEST_F(ferramentas, ReadjustmentProposalsByOption)
{
    // Each row gives the percentage, the current cost, sale, credit price and margin, then the
    // three expected proposals. Options based on cost leave the price alone when the cost is 0,
    // rather than proposing 0. In the margin option, cost 10.00 becomes 11.00, the sale price is
    // rebuilt from it as 11.00 × 1.50 = 16.50 whatever the old 14 was, and the credit price rises
    // by the same 10 percent, 18.00 to 19.80.
    const struct {
        OpcaoReajuste opcao;
        const char *ajuste, *custo, *venda, *prazo, *margem;
        const char *novoCusto, *novaVenda, *novoPrazo;
    } casos[] = {
        {OpcaoReajuste::Venda, "10", "0", "20.00", "0", "0", "0", "22.00", "0"},
        {OpcaoReajuste::Prazo, "10", "5", "20.00", "18.00", "0", "5", "20.00", "19.80"},
        {OpcaoReajuste::Custo, "10", "10.00", "20", "18", "0", "11.00", "20", "18"},
        {OpcaoReajuste::VendaPeloCusto, "100", "8.00", "10", "0", "0", "8", "16.00", "0"},
        {OpcaoReajuste::VendaPeloCusto, "100", "0", "10", "0", "0", "0", "10.00", "0"},
        {OpcaoReajuste::PrazoPeloCusto, "50", "8.00", "10", "9", "0", "8", "10", "12.00"},
        {OpcaoReajuste::PrazoPeloCusto, "50", "0", "10", "9", "0", "0", "10", "9"},
        {OpcaoReajuste::CustoMantendoMargem, "10", "10.00", "14", "18.00", "50", "11.00", "16.50", "19.80"},
        {OpcaoReajuste::CustoMantendoMargem, "10", "0", "14", "18.00", "50", "0", "14", "18"},
        {OpcaoReajuste::Venda, "3.33", "0", "9.99", "0", "0", "0", "10.32", "0"}, // 10.322667 half away
        {OpcaoReajuste::Venda, "5", "0", "0.10", "0", "0", "0", "0.11", "0"},     // 0.105 rounds up
    };
    for (const auto &c : casos) {
        LinhaReajuste l;
        l.valor_custo = R(c.custo);
        l.valor_venda = R(c.venda);
        l.valor_venda2 = R(c.prazo);
        l.margem = R(c.margem);
        // The percentage is turned into a multiplier first: 10 gives 1.10, so 20.00 becomes 22.00.
        propoeReajuste(l, c.opcao, fatorReajuste(R(c.ajuste)));
        // All three proposals are checked for every option, because a price that the option does
        // not touch must be proposed at its current value and not left at zero.
        EXPECT_EQ(l.valor_custo_reajustado, R(c.novoCusto)) << int(c.opcao) << " " << c.ajuste << " " << c.venda;
        EXPECT_EQ(l.valor_venda_reajustado, R(c.novaVenda)) << int(c.opcao) << " " << c.ajuste << " " << c.venda;
        EXPECT_EQ(l.valor_prazo_reajustado, R(c.novoPrazo)) << int(c.opcao) << " " << c.ajuste << " " << c.venda;
    }
}

TEST_F(ferramentas, ReadjustmentListFiltersAndWritesTickedRows)
{
    // COCA has all four amounts filled, so the check after writing can tell the changed sale price
    // from the ones that must stay. VELHO is inactive, and COCA FILIAL repeats id 1 in company 2.
    insere(1, 1, QStringLiteral("1"), QStringLiteral("COCA"), "20.00", "10", "21", "100");
    insere(2, 1, QStringLiteral("2"), QStringLiteral("AGUA"), "3.00");
    insere(3, 1, QStringLiteral("3"), QStringLiteral("VELHO"), "5.00", "0", "0", "0", 3);
    insere(1, 2, QStringLiteral("1"), QStringLiteral("COCA FILIAL"), "20.00");
    // The default filter hides inactive products, which leaves two of the three. They come sorted
    // by description, so AGUA is first although its id is higher.
    QList<LinhaReajuste> l = listaReajuste(db(), 1, FiltroReajuste{}, OpcaoReajuste::Venda, R("10"));
    ASSERT_EQ(l.size(), 2);
    EXPECT_EQ(l[0].descricao, QStringLiteral("AGUA"));
    // Rows arrive ticked; the user unticks what should be left out.
    EXPECT_TRUE(l[0].marcado && l[1].marcado);
    // With the last filter field false the inactive VELHO is listed too. The text "1" in the next
    // call narrows the list to the product with that code.
    EXPECT_EQ(listaReajuste(db(), 1, FiltroReajuste{QString(), 0, false}, OpcaoReajuste::Venda, R("10")).size(), 3);
    EXPECT_EQ(listaReajuste(db(), 1, FiltroReajuste{QStringLiteral("1"), 0, true}, OpcaoReajuste::Venda, R("10")).size(), 1);
    l[0].marcado = false; // AGUA left out
    // Taken before writing, to compare the unticked product column by column afterwards.
    const QString agua = linha(2);
    EXPECT_EQ(verificaReajuste(l, OpcaoReajuste::Venda), std::nullopt);
    // The return value counts the products written, so the unticked row is not in it.
    EXPECT_EQ(gravaReajuste(db(), 1, l), 1);
    EXPECT_EQ(linha(2), agua);
    // Only the sale price moves, 20.00 to 22.00; cost, credit price and margin keep their seeded
    // values.
    EXPECT_EQ(valor(QStringLiteral("select mat_008 || '/' || mat_012 || '/' || valor_tabela2 || '/' || mat_018 "
                                   "from materiais where mat_001 = 1 and emp_001 = 1"))
                  .toString(),
              QStringLiteral("22.00/10.0000/21.00/100.00"));
    EXPECT_EQ(valor(QStringLiteral("select mat_008::text from materiais where mat_001 = 1 and emp_001 = 2")).toString(),
              QStringLiteral("20.00"));
}

TEST_F(ferramentas, ReadjustmentRefusalsStopBeforeWriting)
{
    // The lines are built by hand, as the check needs no database. AGUA has a sale price but no
    // credit price; ZERO has a sale price that is too small.
    LinhaReajuste a, b;
    a.descricao = QStringLiteral("AGUA");
    a.valor_venda_reajustado = R("3");
    a.valor_prazo_reajustado = R("0");
    b.descricao = QStringLiteral("ZERO");
    // Not exactly zero, but it becomes 0.00 at two decimals, so it has to be refused as zero.
    b.valor_venda_reajustado = R("0.004");
    const QString venda = QStringLiteral("Não é possível atualizar os valores. Valor de venda zerado para o item:\r\nZERO");
    const QString prazo =
        QStringLiteral("Não é possível atualizar os valores. Valor de venda a prazo zerado para o item:\r\nAGUA");
    // The option decides which price must not be zero: the sale price for Venda and Custo, the
    // credit price for the other options tried here. The message names the item at fault, so AGUA
    // passes on its sale price and ZERO is reported, while a credit check stops at AGUA.
    EXPECT_EQ(verificaReajuste({a, b}, OpcaoReajuste::Venda).value_or(QString()), venda);
    EXPECT_EQ(verificaReajuste({a, b}, OpcaoReajuste::Prazo).value_or(QString()), prazo);
    EXPECT_EQ(verificaReajuste({a, b}, OpcaoReajuste::PrazoPeloCusto).value_or(QString()), prazo);
    EXPECT_EQ(verificaReajuste({a, b}, OpcaoReajuste::CustoMantendoMargem).value_or(QString()), prazo);
    EXPECT_EQ(verificaReajuste({a, b}, OpcaoReajuste::Custo).value_or(QString()), venda);
    // Unticked lines are not checked. AGUA remains with a zero credit price, which does not matter
    // when only the sale price is adjusted.
    b.marcado = false;
    EXPECT_EQ(verificaReajuste({a, b}, OpcaoReajuste::Venda), std::nullopt);
}

TEST_F(ferramentas, ReadjustmentFailingAtTheThirdUpdateLeavesEveryProduct)
{
    for (int i = 1; i <= 4; ++i)
        insere(i, 1, QString::number(i), QStringLiteral("P%1").arg(i), "10.00");
    // Ordered by id, because updated rows may come back in another order and the two texts would
    // then differ for no real reason.
    const QString antes = valor(QStringLiteral("select string_agg(row(m.*)::text, ';' order by mat_001) from materiais m")).toString();
    const QList<LinhaReajuste> l = listaReajuste(db(), 1, FiltroReajuste{}, OpcaoReajuste::Venda, R("10"));
    {
        // Two updates go through and the third raises, with a fourth product still waiting. This
        // tests a failure in the middle of the batch, when there is already something to undo.
        Falha f(QStringLiteral("materiais"), 2);
        EXPECT_THROW(gravaReajuste(db(), 1, l), DbError);
    }
    // The first two products must be back at 10.00 as well.
    EXPECT_EQ(valor(QStringLiteral("select string_agg(row(m.*)::text, ';' order by mat_001) from materiais m")).toString(), antes);
}

// ---- Price import ----

TEST_F(ferramentas, ImportDeactivatesSetsPriceAndUnitOfTheCompanyOnly)
{
    insere(1, 1, QStringLiteral("15"), QStringLiteral("X"), "10.00");
    insere(2, 1, QStringLiteral("77"), QStringLiteral("Y"), "7.00");
    insere(3, 1, QStringLiteral("78"), QStringLiteral("W"), "7.00");
    insere(4, 1, QStringLiteral("16"), QStringLiteral("V"), "7.00");
    insere(1, 2, QStringLiteral("15"), QStringLiteral("X FILIAL"), "10.00");
    // Company 1's products are moved to unit 2, so that a change to unit 1 by the import can be
    // seen.
    exec(QStringLiteral("update materiais set uni_001 = 2 where emp_001 = 1"));
    // "un " must match UN despite case and blank. A description starting with Z and a hyphen, in
    // either case and with or without blanks, deactivates the product and ignores the price of 99.
    // CX is not a unit of the company, so product 16 gets its new price and keeps its unit. Code
    // 999 has no product; the line is passed over and creates none.
    importaPrecos(db(), 1,
                  {{QStringLiteral("15"), QStringLiteral("X"), {}, QStringLiteral("un "), 0, R("12.50"), {}},
                   {QStringLiteral("77"), QStringLiteral("Z - Y"), {}, QStringLiteral("UN"), 0, R("99"), {}},
                   {QStringLiteral("78"), QStringLiteral("z-W"), {}, QStringLiteral("UN"), 0, R("99"), {}},
                   {QStringLiteral("16"), QStringLiteral("V"), {}, QStringLiteral("CX"), 0, R("8.25"), {}},
                   {QStringLiteral("999"), QStringLiteral("NADA"), {}, QStringLiteral("UN"), 0, R("1"), {}}});
    const Result r = db().exec(QStringLiteral("select mat_004, mat_008, uni_001, sit_001 from materiais where emp_001 = 1 "
                                              "order by mat_004"));
    QStringList s;
    // Each entry reads code, price, unit, status: "77 7.00 2 3" is a deactivated product whose
    // price and unit were left alone.
    for (int i = 0; i < r.rowCount(); ++i)
        s << QStringLiteral("%1 %2 %3 %4").arg(r.field(i, 0).asString(), r.field(i, 1).asString(), r.field(i, 2).asString(),
                                               r.field(i, 3).asString());
    EXPECT_EQ(s, (QStringList{QStringLiteral("15 12.50 1 4"), QStringLiteral("16 8.25 2 4"), QStringLiteral("77 7.00 2 3"),
                              QStringLiteral("78 7.00 2 3")}));
    // Company 2 also has a product with code 15, which must keep 10.00 and its unit.
    EXPECT_EQ(valor(QStringLiteral("select mat_008 || ' ' || uni_001 from materiais where emp_001 = 2")).toString(),
              QStringLiteral("10.00 1"));
}

TEST_F(ferramentas, ImportFailingMidwayLeavesEveryProduct)
{
    for (int i = 1; i <= 3; ++i)
        insere(i, 1, QString::number(i), QStringLiteral("P%1").arg(i), "10.00");
    const QString antes = valor(QStringLiteral("select string_agg(row(m.*)::text, ';' order by mat_001) from materiais m")).toString();
    {
        // The third product's update raises after two have gone through, so the import has to undo
        // prices it had already written.
        Falha f(QStringLiteral("materiais"), 2);
        EXPECT_THROW(importaPrecos(db(), 1,
                                   {{QStringLiteral("1"), QStringLiteral("A"), {}, {}, 0, R("1"), {}},
                                    {QStringLiteral("2"), QStringLiteral("B"), {}, {}, 0, R("1"), {}},
                                    {QStringLiteral("3"), QStringLiteral("C"), {}, {}, 0, R("1"), {}}}),
                     DbError);
    }
    EXPECT_EQ(valor(QStringLiteral("select string_agg(row(m.*)::text, ';' order by mat_001) from materiais m")).toString(), antes);
}

TEST_F(ferramentas, ProductSearchShowsStockWithThreeDecimalsAndPriceWithTwo)
{
    insere(1, 1, QStringLiteral("P1"), QStringLiteral("QUEIJO"), "1234.5");
    exec(QStringLiteral("insert into setor_estoque_material (id_material, id_empresa, id_setor, quantidade) values (1, 1, 1, 2.5)"));
    ResultModel m;
    // The filter is appended as text, so the query has to end at a point where a WHERE clause can
    // still follow.
    m.setResult(db().exec(sqlBuscaProdutoAtivo(true) + QStringLiteral(" where emp_001 = 1")));
    ASSERT_EQ(m.rowCount(), 1);
    // Cells are found by column name, so reordering the query's columns does not break the test.
    // The text read is what the grid displays, not the raw database value.
    const auto celula = [&](const char *coluna) {
        return m.data(m.index(0, m.result().columnIndex(QString::fromLatin1(coluna)))).toString();
    };
    // The display uses a decimal comma and a dot for thousands: 2.5 shows as 2,500, which is two
    // and a half, and 1234.5 as 1.234,50.
    EXPECT_EQ(celula("qtd_estoque"), QStringLiteral("2,500"));
    EXPECT_EQ(celula("mat_008"), QStringLiteral("1.234,50"));
}
