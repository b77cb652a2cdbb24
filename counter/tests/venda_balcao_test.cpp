// The counter sale rules on the real database: the header store's columns, numbers and states, the item
// writer's numbers, groups, checks and promotions, the code parsers of both screens and the quote and
// comanda imports.
#include "counter/tests/balcao_apoio.h"

#include "core/Dialogs.h"
#include "core/uFuncoes.h"
#include "counter/VendaBalcao.h"
#include "testsupport/Dinheiro.h"

#include <QDeadlineTimer>

#include <algorithm>

#include <chrono>
#include <thread>

using namespace core;
using namespace counter;
using namespace balcao;

namespace {

using testsupport::M;
// Takes dot-decimal text, unlike the screens' own parsers, which take a comma: Q("2.5") equals
// what quantidadeValida reads from "2,5".
Quantity Q(const char *t) { return Quantity::fromString(QString::fromLatin1(t)); }

// Gives each test the support fixture's database, session and scripted dialogs, plus the product
// catalogue whose ids and prices the expected rows rely on.
class venda_balcao : public Fixture {
protected:
    void SetUp() override
    {
        // The base fixture goes first because the products are written to the database it
        // prepares.
        Fixture::SetUp();
        criaProdutos();
    }
    Sessao s() const { return sessaoAtual(); }

    // Builds a plain item ready for the writer. It carries no item number, since the writer draws
    // that and returns it; tests set extra fields such as cod_impressora on the returned value.
    ItemVenda item(int venda, int material, const char *q, const char *unit) const
    {
        ItemVenda i;
        i.id_venda = venda;
        i.id_material = material;
        i.quantidade = Q(q);
        i.valor_unit = M(unit);
        // The total is rounded to cents here, so 0.333 x 40.00 arrives as 13.32 and no longer
        // fraction reaches the writer.
        i.valor_total = (i.quantidade * i.valor_unit).round2();
        return i;
    }
};

} // namespace

TEST_F(venda_balcao, ColumnListsOfEachScreen)
{
    const QStringList ib = ArmazemVenda::colunasInsert(TelaVenda::Balcao), ub = ArmazemVenda::colunasUpdate(TelaVenda::Balcao);
    const QStringList ip = ArmazemVenda::colunasInsert(TelaVenda::PDV), up = ArmazemVenda::colunasUpdate(TelaVenda::PDV);
    // These columns are written at the insert and are missing from the counter's update list
    // below, so a later post of the header leaves them as they were.
    EXPECT_TRUE(ib.contains(QStringLiteral("ven_004")) && ib.contains(QStringLiteral("ven_023")) && ib.contains(QStringLiteral("id_vendedor")));
    EXPECT_FALSE(ib.contains(QStringLiteral("ven_007")) || ib.contains(QStringLiteral("id_orcamento")));
    // The reverse case: ven_007 is absent from the insert list and is written by the update.
    EXPECT_TRUE(ub.contains(QStringLiteral("ven_007")) && ub.contains(QStringLiteral("ven_029")));
    EXPECT_FALSE(ub.contains(QStringLiteral("ven_004")) || ub.contains(QStringLiteral("ven_023")) || ub.contains(QStringLiteral("id_vendedor")));
    // List equality also compares order, so the checkout's insert list has to be the counter's
    // list with id_orcamento at its end.
    EXPECT_EQ(ip, ib + QStringList{QStringLiteral("id_orcamento")});
    // The checkout's update leaves ven_029 alone but may change the seller, the opposite of the
    // counter on both columns.
    EXPECT_FALSE(up.contains(QStringLiteral("ven_029")));
    EXPECT_TRUE(up.contains(QStringLiteral("id_vendedor")) && up.contains(QStringLiteral("id_orcamento")));
}

TEST_F(venda_balcao, CounterNumbersSkipCheckoutSalesAndTheCheckoutShowsItsId)
{
    // The tables are emptied, items before their sales, so that the first counter number can be
    // expected to be exactly 1.
    db().execRaw(QStringLiteral("delete from vendaitem; delete from venda;"));
    ArmazemVenda b(db(), s(), TelaVenda::Balcao), p(db(), s(), TelaVenda::PDV);
    const CabecalhoVenda v1 = b.novaVenda({}, CAIXA, QStringLiteral("CAIXA1"));
    // The checkout sale is opened between the two counter sales on purpose: if it used up a
    // counter number, v2 would get 3 instead of 2.
    const CabecalhoVenda pdv = p.novaVenda({}, CAIXA, QStringLiteral("CAIXA1"));
    const CabecalhoVenda v2 = b.novaVenda({}, CAIXA, QStringLiteral("CAIXA1"));
    EXPECT_EQ(v1.nro_venda, 1);
    EXPECT_EQ(v2.nro_venda, 2);
    EXPECT_EQ(pdv.nro_venda, pdv.ven_001);
    EXPECT_NE(v1.ven_001, v2.ven_001);
    // The stored row of a new counter sale: kind B, state 0, ven_023 "N", the session's user 1,
    // register 5 and the terminal, with no seller because the default NovaVenda names none.
    EXPECT_EQ(linhas(QStringLiteral("select ven_024, sit_001, ven_023, usu_001_1, id_caixa_abertura, terminal_abertura, "
                                    "id_vendedor is null, ven_004 is not null from venda where ven_001 = %1").arg(v1.ven_001)),
              QStringLiteral("B|0|N|1|5|CAIXA1|t|t"));
    // Another company's counter sales do not count.
    RecProj().iEmp = EMP2;
    // Company EMP2 gets 1 although two counter sales have just been stored for EMP, so the count
    // is kept per company.
    EXPECT_EQ(ArmazemVenda::NovoNumeroVenda(db(), EMP2), 1);
}

// Two terminals opening counter sales in a loop: every sale shows a number of its own.
TEST_F(venda_balcao, TwoConnectionsOpeningCounterSalesNeverDrawTheSameNumber)
{
    db().execRaw(QStringLiteral("delete from vendaitem; delete from venda;"));
    constexpr int kVezes = 150;
    // A store is built inside the thread over that thread's own connection, and the numbers go to
    // a list of its own, so the two loops compete in the database and not in memory.
    auto abre = [this](Connection &c, QList<int> &numeros) {
        ArmazemVenda a(c, s(), TelaVenda::Balcao);
        for (int i = 0; i < kVezes; ++i)
            numeros << a.novaVenda({}, CAIXA, QStringLiteral("T1")).nro_venda;
    };
    // Two separate connections are needed for the race: on a shared one the two openings could not
    // overlap as two terminals do.
    auto c1 = testsupport::TestDatabase::instance().connect();
    auto c2 = testsupport::TestDatabase::instance().connect();
    QList<int> n1, n2;
    std::thread t1([&] { abre(*c1, n1); });
    std::thread t2([&] { abre(*c2, n2); });
    // Both threads must end before the lists they fill are read.
    t1.join();
    t2.join();
    QList<int> todos = n1 + n2;
    // Sorting brings equal numbers side by side, which is what adjacent_find looks for; it returns
    // end() when there are none.
    std::sort(todos.begin(), todos.end());
    EXPECT_EQ(std::adjacent_find(todos.begin(), todos.end()), todos.end()) << "a number drawn twice";
    // The same rule checked on the stored rows: 2 x 150 gives "300|300". A null number would also
    // show, since count(distinct) leaves nulls out and the second figure would fall.
    EXPECT_EQ(linhas(QStringLiteral("select count(*), count(distinct ven_029) from venda where ven_024 = 'B' and emp_001 = %1").arg(EMP)),
              QStringLiteral("%1|%1").arg(2 * kVezes));
}

TEST_F(venda_balcao, HeaderPostsTotalsHoldsAndDeletesOnlyAnEmptySale)
{
    ArmazemVenda a(db(), s(), TelaVenda::Balcao);
    NovaVenda n;
    // The customer and seller are given at the opening, and the header comes back with their names
    // already looked up.
    n.id_cliente = JOSE;
    n.id_vendedor = BRUNO;
    CabecalhoVenda h = a.novaVenda(n, CAIXA, QStringLiteral("T1"));
    EXPECT_EQ(h.nome_cliente, QStringLiteral("JOSE DA SILVA"));
    EXPECT_TRUE(h.cpf_cliente.isEmpty()); // the counter shows the sale's own CPF only
    // Read through the checkout's store, the same sale shows the customer's registered CPF, so the
    // value depends on the screen kind the store was built with.
    EXPECT_EQ(ArmazemVenda(db(), s(), TelaVenda::PDV).le(h.ven_001)->cpf_cliente, QStringLiteral("529.982.247-25"));
    EXPECT_EQ(h.nome_vendedor, QStringLiteral("Bruno"));
    EscritorItemVenda e(db(), s(), TelaVenda::Balcao);
    // The stock callback is emptied, so the insert below is tested without any stock warning.
    e.avisoEstoque = {};
    e.InsereVendaItem(item(h.ven_001, COD789, "3", "4.00"));
    // The discount is set in memory, posted by grava and then used by AtualizaTotalVenda, which
    // refreshes the same header: 3 x 4.00 = 12.00, less 2.00 = 10.00.
    h.desconto = M("2.00");
    a.grava(h);
    a.AtualizaTotalVenda(h);
    EXPECT_EQ(h.total_itens, M("12.00"));
    EXPECT_EQ(h.total_venda, M("10.00"));
    // Read again from the database, to show that the total was stored and not just refreshed in h.
    EXPECT_EQ(a.le(h.ven_001)->total_venda, M("10.00"));
    // The percentage is taken over the net total: 2.00 / 10.00 gives 20, where the gross 12.00
    // would give 16.67.
    EXPECT_EQ(a.le(h.ven_001)->desconto_percent(), M("20"));
    // The sale has an item, so the deletion is refused with false and the sale can still be held
    // next.
    EXPECT_FALSE(a.excluiVendaVazia(h.ven_001));
    a.colocaEmEspera(h.ven_001);
    // State 21 marks a held sale.
    EXPECT_EQ(a.le(h.ven_001)->sit_001, 21);
    const CabecalhoVenda vazia = a.novaVenda({}, CAIXA, QStringLiteral("T1"));
    // Both sales belong to terminal T1, but the held one is passed over and the new one is found
    // as the sale in progress.
    EXPECT_EQ(a.vendaEmDigitacao(QStringLiteral("T1")), vazia.ven_001);
    EXPECT_TRUE(a.excluiVendaVazia(vazia.ven_001));
    EXPECT_FALSE(a.le(vazia.ven_001));
    // 0 means that the terminal has no sale in progress; the held sale of T1 still exists and does
    // not count.
    EXPECT_EQ(a.vendaEmDigitacao(QStringLiteral("T1")), 0);
}

TEST_F(venda_balcao, ItemNumbersCountCancelledRowsAndGroupsAreConsecutive)
{
    ArmazemVenda a(db(), s(), TelaVenda::Balcao);
    const int v = a.novaVenda({}, CAIXA, QStringLiteral("T1")).ven_001;
    EscritorItemVenda e(db(), s(), TelaVenda::Balcao);
    QList<int> avisos;
    // The callback records the product of each warning in order and checks that the kind passed is
    // "B", the counter's.
    e.avisoEstoque = [&](int m, const QString &tipo, Quantity) {
        EXPECT_EQ(tipo, QStringLiteral("B"));
        avisos << m;
    };
    ItemVenda primeiro = item(v, COD789, "1", "4.00");
    // The printer code is set to a value of its own so that it can be recognised in ite_013
    // further down.
    primeiro.cod_impressora = 3;
    EXPECT_EQ(e.InsereVendaItem(primeiro), 1);
    EXPECT_EQ(e.InsereVendaItem(item(v, ID790, "1", "7.00")), 2);
    // Item 2 is cancelled directly in the table. If the numbering ignored cancelled rows, the next
    // item would get 2 again instead of 3.
    db().execRaw(QStringLiteral("update vendaitem set sit_001 = 2 where ite_001 = 2 and ven_001 = %1").arg(v));
    EXPECT_EQ(e.InsereVendaItem(item(v, COD789, "1", "4.00")), 3);
    // The flavours of one call take consecutive item numbers and share one group; the next call
    // opens the following group.
    EXPECT_EQ(e.insereFracionado({item(v, TAMANHO, "0.5", "40.00"), item(v, TAMANHO, "0.5", "40.00")}), (QList<int>{4, 5}));
    EXPECT_EQ(e.insereFracionado({item(v, TAMANHO, "0.5", "40.00"), item(v, TAMANHO, "0.5", "40.00")}), (QList<int>{6, 7}));
    // One row of each sort: item 1 is ungrouped with printer 3, item 4 is in group 1 and item 7 in
    // group 2. State 4 is that of an item that was not cancelled.
    EXPECT_EQ(linhas(QStringLiteral("select ite_001, coalesce(item_fracionado, 0), ite_008, ite_011, ite_012, ite_013, sit_001 from vendaitem "
                                    "where ven_001 = %1 and ite_001 in (1, 4, 7) order by ite_001").arg(v)),
              QStringLiteral("1|0|N|N|N|3|4;4|1|N|N|N|0|4;7|2|N|N|N|0|4"));
    // One warning for each stored item, flavours included: three single items and two groups of
    // two make seven.
    EXPECT_EQ(avisos, (QList<int>{COD789, ID790, COD789, TAMANHO, TAMANHO, TAMANHO, TAMANHO}));
}

TEST_F(venda_balcao, AGroupWithAFailingFlavourLeavesNoRow)
{
    ArmazemVenda a(db(), s(), TelaVenda::Balcao);
    const int v = a.novaVenda({}, CAIXA, QStringLiteral("T1")).ven_001;
    EscritorItemVenda e(db(), s(), TelaVenda::Balcao);
    // Counts the warnings over both failures below; it has to stay at 0.
    int avisos = 0;
    e.avisoEstoque = [&](int, const QString &, Quantity) { ++avisos; };
    // A check refused on the third flavour.
    try {
        // The quantities add up to 1 and the first two flavours are valid; the price of 0 on the
        // third is enough to refuse the whole group.
        e.insereFracionado({item(v, TAMANHO, "0.333", "40.00"), item(v, TAMANHO, "0.333", "40.00"), item(v, TAMANHO, "0.334", "0")});
        // Reached when nothing is thrown, so a missing refusal fails the test instead of passing
        // unnoticed.
        ADD_FAILURE() << "no refusal";
    } catch (const ItemRecusado &r) {
        EXPECT_EQ(r.erro, ErroItem::ValorUnitario);
    }
    // A database error on the third flavour's insert.
    testsupport::db().execRaw(QStringLiteral(R"(
create or replace function fn_teste_falha_sabor() returns trigger language plpgsql as $$
begin
  if new.ite_001 = 3 then raise exception 'sabor recusado'; end if;
  return new;
end $$;
create trigger tg_teste_falha_sabor before insert on vendaitem for each row execute function fn_teste_falha_sabor();)"));
    // The sale is still empty, so the flavours would be items 1, 2 and 3, and the trigger fails
    // after two rows have been written. Those two must be rolled back.
    EXPECT_ANY_THROW(e.insereFracionado({item(v, TAMANHO, "0.333", "40.00"), item(v, TAMANHO, "0.333", "40.00"),
                                         item(v, TAMANHO, "0.334", "40.00")}));
    // Both are removed so that later tests can insert a third item; the trigger goes first because
    // it depends on the function.
    db().execRaw(QStringLiteral("drop trigger tg_teste_falha_sabor on vendaitem; drop function fn_teste_falha_sabor();"));
    EXPECT_EQ(a.itensTodos(v), 0);
    // The first two flavours passed their inserts in the second attempt, yet no warning was sent,
    // so warnings wait until the whole group is stored.
    EXPECT_EQ(avisos, 0);
}

TEST_F(venda_balcao, ChecksOfQuantityAndPrice)
{
    // Pairs around the limits: quantities from 0.001 to 999999 and prices up to 99999999 pass,
    // while zero, a negative price and the next whole number above each maximum are refused.
    struct Caso {
        const char *q, *unit;
        ErroItem erro;
    } casos[] = {{"0.001", "1.00", ErroItem::Nenhum}, {"999999", "99999999", ErroItem::Nenhum}, {"0", "1.00", ErroItem::Quantidade},
                 {"1000000", "1.00", ErroItem::Quantidade}, {"1", "0", ErroItem::ValorUnitario},
                 {"1", "100000000", ErroItem::ValorUnitario}, {"1", "-1", ErroItem::ValorUnitario}};
    for (const Caso &c : casos)
        EXPECT_EQ(EscritorItemVenda::verifica(Q(c.q), M(c.unit)), c.erro) << c.q << " " << c.unit;
    Quantity q;
    // Below the smallest accepted quantity, 0,001.
    EXPECT_FALSE(quantidadeValida(QStringLiteral("0,0005"), q));
    EXPECT_FALSE(quantidadeValida(QStringLiteral("1000000"), q));
    EXPECT_FALSE(quantidadeValida(QStringLiteral("abc"), q));
    // ASSERT, because q is compared next and is meaningful only after a successful read.
    ASSERT_TRUE(quantidadeValida(QStringLiteral("2,5"), q));
    EXPECT_EQ(q, Q("2.5"));
    EXPECT_EQ(textoErroItem(ErroItem::Quantidade), QStringLiteral("Quantidade inválida!"));
}

TEST_F(venda_balcao, PromotionOfTheScreensKindWritesItsDiscount)
{
    // The "10" works as a percentage here: 5 x 4.00 = 20.00, so the discount is 2.00 and the item
    // is stored at 18.00.
    promocao(COD789, "tipo_balcao", 0, "10");
    ArmazemVenda a(db(), s(), TelaVenda::Balcao);
    const int v = a.novaVenda({}, CAIXA, QStringLiteral("T1")).ven_001;
    // Both writers insert into the same counter sale, so the different results come from the
    // writer's screen kind and not from the kind of the sale.
    EscritorItemVenda b(db(), s(), TelaVenda::Balcao), p(db(), s(), TelaVenda::PDV);
    b.avisoEstoque = p.avisoEstoque = {};
    b.InsereVendaItem(item(v, COD789, "5", "4.00"));
    p.InsereVendaItem(item(v, COD789, "5", "4.00")); // the checkout is not in the counter's promotion
    EXPECT_EQ(linhas(QStringLiteral("select desconto, ite_005 from vendaitem where ven_001 = %1 order by ite_001").arg(v)),
              QStringLiteral("2.00|18.00;0.00|20.00"));
}

TEST_F(venda_balcao, CounterCodesQuantityTimesCodeAndLabels)
{
    CodigoLido l = leCodigoBalcao(db(), EMP, QStringLiteral("3*789"), {});
    EXPECT_EQ(l.codigo, QStringLiteral("789"));
    EXPECT_EQ(l.quantidade, Q("3"));
    // At the counter a quantity*code is not direct: it waits for the user to confirm it. The
    // checkout's parser treats the same form as direct.
    EXPECT_FALSE(l.direto);
    EXPECT_EQ(leCodigoBalcao(db(), EMP, QStringLiteral("2,5*789"), {}).quantidade, Q("2.5"));
    // A quantity that does not read is refused naming the quantity (not "Informações inválidas!").
    const struct {
        const char *codigo, *mensagem;
    } recusados[] = {
        {"x*789", "\"x\" não é um valor válido para \"Quantidade\""},
        {"1,2,3*789", "\"1,2,3\" não é um valor válido para \"Quantidade\""},
        {"1.5*789", "\"1.5\" não é um valor válido para \"Quantidade\""},
        {"1,0005*789", "\"Quantidade\" aceita no máximo 3 casas decimais."},
    };
    for (const auto &r : recusados) {
        try {
            leCodigoBalcao(db(), EMP, QString::fromLatin1(r.codigo), {});
            ADD_FAILURE() << r.codigo << " read";
        } catch (const CodigoRecusado &e) {
            // Only the start is compared, because the message may go on with a hint on how to type
            // the number.
            EXPECT_TRUE(e.mensagem.startsWith(QString::fromUtf8(r.mensagem))) << r.codigo << ": " << e.mensagem.toStdString();
        }
    }
    // Unlike "1,0005", this one is not refused by the parser but reads as zero, and a zero
    // quantity is then refused by verifica.
    EXPECT_EQ(leCodigoBalcao(db(), EMP, QStringLiteral("0,0005*789"), {}).quantidade, Quantity());
    // Default mask: "2" + code 1234 + "0" + total 000012,50 + check digit (computed with an independent EAN-13).
    l = leCodigoBalcao(db(), EMP, QStringLiteral("2123400012508"), {});
    // A label is direct: its quantity is already known from the printed total, so there is nothing
    // left to type.
    EXPECT_TRUE(l.etiqueta && l.direto);
    EXPECT_EQ(l.codigo, QStringLiteral("1234"));
    EXPECT_EQ(*l.total_etiqueta, M("12.50"));
    EXPECT_EQ(l.quantidade, Q("0.5")); // 12.50 / 25.00
    // The other company's product prices its own labels.
    EXPECT_EQ(leCodigoBalcao(db(), EMP2, QStringLiteral("2123400012508"), {}).quantidade, Q("1.25"));
    // A wrong check digit.
    EXPECT_THROW(leCodigoBalcao(db(), EMP, QStringLiteral("2123400012509"), {}), Abort);
    // The text is shown in a dialog before Abort is thrown, so the exception itself is not what
    // carries it.
    EXPECT_EQ(mensagens(dialogos).last(), QStringLiteral("Digito verificador do código EAN13 inválido!"));
    // A mask of prefix "21": its label is decoded, a "20" code is an ordinary code of quantity 1.
    const QString mascara = QStringLiteral("21CCCCTTTTTTDV");
    // Read by the mask: "21", then the four C digits 9990, the six T digits 000500 and the check
    // digit.
    EXPECT_EQ(leCodigoBalcao(db(), EMP, QStringLiteral("2199900005005"), mascara).codigo, QStringLiteral("9990"));
    l = leCodigoBalcao(db(), EMP, QStringLiteral("2012340002505"), mascara);
    // Under this mask "20" is not a label prefix, so the whole text stays as the code and nothing
    // is inserted at once.
    EXPECT_FALSE(l.etiqueta || l.direto);
    EXPECT_EQ(l.codigo, QStringLiteral("2012340002505"));
    EXPECT_EQ(l.quantidade, Q("1"));
    // The form with an asterisk and a comma counts as a code; plain letters do not.
    EXPECT_TRUE(ehCodigo(QStringLiteral("3*7,5")));
    EXPECT_FALSE(ehCodigo(QStringLiteral("pao")));
}

TEST_F(venda_balcao, CheckoutCodesByWidthRule)
{
    // The two rules cut a label alike: 13 digits in all, 6 for the product, first digit 2. The
    // last flag says whether the remaining digits are a weight or a price.
    platform::RegraEtiquetaLargura peso{13, 6, 2, true}, preco{13, 6, 2, false};
    // "2" + 000123 + 01250 + check digit: product 123, 1.250 kg, inserted at once.
    CodigoLido l = leCodigoPDV(db(), EMP, QStringLiteral("2000123012506"), peso);
    EXPECT_TRUE(l.etiqueta && l.direto && l.peso_etiqueta);
    // The six product digits 000123 lose their leading zeros, which is what lets the lookup below
    // find the product.
    EXPECT_EQ(l.codigo, QStringLiteral("123"));
    auto p = buscaProdutoPDV(db(), EMP, 0, l.codigo);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->id_material, PESO_KG);
    // The parser keeps the label's raw value; the quantity needs the product as well, for its unit
    // on weight labels and its price on price labels.
    EXPECT_EQ(quantidadeEtiquetaPDV(l, *p), Q("1.25"));
    // A weight of 0.003 on a "UN" product is 3 pieces.
    l = leCodigoPDV(db(), EMP, QStringLiteral("2000124000038"), peso);
    // Its value digits 00003 would be 0.003 as a weight; for a product sold by the unit they are
    // taken as a count.
    EXPECT_EQ(quantidadeEtiquetaPDV(l, *buscaProdutoPDV(db(), EMP, 0, l.codigo)), Q("3"));
    // A price label of 12.50 on a 25.00 product.
    l = leCodigoPDV(db(), EMP, QStringLiteral("2000125012504"), preco);
    // Under the price rule the label still gives a quantity, 12.50 / 25.00 = 0.5, but it is not
    // inserted at once.
    EXPECT_FALSE(l.direto);
    EXPECT_EQ(quantidadeEtiquetaPDV(l, *buscaProdutoPDV(db(), EMP, 0, l.codigo)), Q("0.5"));
    // The same shape for a product that does not export its weight: a plain code; 5*code inserts 5 at once.
    l = leCodigoPDV(db(), EMP, QStringLiteral("2000789012506"), peso);
    EXPECT_FALSE(l.etiqueta);
    EXPECT_EQ(l.quantidade, Q("1"));
    l = leCodigoPDV(db(), EMP, QStringLiteral("5*789"), preco);
    EXPECT_TRUE(l.direto);
    EXPECT_EQ(l.quantidade, Q("5"));
    // Only the current company's flag makes a label.
    db().execRaw(QStringLiteral("update materiais set b_exporta_peso_balanca = false where mat_001 = 123 and emp_001 = 10;"
                                "insert into materiais (mat_001, emp_001, mat_003, mat_004, mat_008, sit_001, b_exporta_peso_balanca) "
                                "values (123, 20, 'PRESUNTO FILIAL', '123', 30, 4, true)"));
    // The flag is now off in company 10 and on in company 20 for the same code, so a lookup that
    // ignored the company would still see a label.
    EXPECT_FALSE(leCodigoPDV(db(), EMP, QStringLiteral("2000123012506"), peso).etiqueta);
}

TEST_F(venda_balcao, LookupsOfEachScreen)
{
    EXPECT_EQ(buscaProdutoBalcao(db(), EMP, 0, QStringLiteral("789"))->id_material, COD789);
    // "790" is this product's own id: the counter's lookup finds it by that, while the checkout's
    // lookup of the same text below finds nothing.
    EXPECT_EQ(buscaProdutoBalcao(db(), EMP, 0, QStringLiteral("790"))->id_material, ID790);
    EXPECT_FALSE(buscaProdutoPDV(db(), EMP, 0, QStringLiteral("790")));
    // A product in state 3 is returned together with its state, so the caller can decide about it;
    // 301 is not returned at all.
    EXPECT_EQ(buscaProdutoPDV(db(), EMP, 0, QStringLiteral("300"))->situacao, 3);
    EXPECT_FALSE(buscaProdutoPDV(db(), EMP, 0, QStringLiteral("301")));
}

TEST_F(venda_balcao, QuoteImportIsWholeAndOnce)
{
    // Quote 70 is valid as a whole. Quote 71 has a good first item and a second one priced 0, to
    // make an import fail midway.
    db().execRaw(QStringLiteral(
        "insert into orcamento (id_orcamento, id_empresa, id_cliente, id_usuario, valor_desconto, valor_acrescimo, id_situacao, tipo_fechamento) "
        " values (70, 10, 12, 2, 1.00, 0.50, 11, 'P'), (71, 10, 12, 2, 0, 0, 11, 'P');"
        "insert into orcamento_item (id_orcamento, item, id_empresa, id_material, quantidade, valor_unitario, valor_total, valor_desconto) "
        " values (70, 1, 10, 500, 2, 4.00, 7.50, 0.50), (70, 2, 10, 790, 1, 7.00, 7.00, 0),"
        " (71, 1, 10, 500, 1, 4.00, 4.00, 0), (71, 2, 10, 790, 1, 0, 0, 0);"));
    const int v = importaOrcamento(db(), s(), 70, CAIXA, QStringLiteral("T1"));
    ASSERT_GT(v, 0);
    // The seller is the quote's user, and the total is 7.50 + 7.00 - 1.00 + 0.50 = 14.00. The
    // shown number equals the sale's id, as for other checkout sales.
    EXPECT_EQ(linhas(QStringLiteral("select ven_024, cli_001, id_vendedor, ven_007, ven_008, id_orcamento, ven_029 = ven_001, ven_009 "
                                    "from venda where ven_001 = %1").arg(v)),
              QStringLiteral("P|12|2|1.00|0.50|70|t|14.00"));
    // The item's own discount travels with it: 2 x 4.00 less 0.50 is 7.50, apart from the 1.00 on
    // the header.
    EXPECT_EQ(linhas(QStringLiteral("select ite_001, mat_001, ite_002, desconto, ite_005 from vendaitem where ven_001 = %1 order by ite_001").arg(v)),
              QStringLiteral("1|500|2.000|0.50|7.50;2|790|1.000|0.00|7.00"));
    // The quote has already become a sale, so another terminal is refused too.
    EXPECT_THROW(importaOrcamento(db(), s(), 70, CAIXA, QStringLiteral("T2")), CodigoRecusado);
    // A quote without a user takes the seller given.
    db().execRaw(QStringLiteral("insert into orcamento (id_orcamento, id_empresa, id_cliente, id_usuario, id_situacao, tipo_fechamento) "
                                " values (72, 10, 13, 0, 11, 'P');"
                                "insert into orcamento_item (id_orcamento, item, id_empresa, id_material, quantidade, valor_unitario, "
                                " valor_total, valor_desconto) values (72, 1, 10, 500, 1, 4.00, 4.00, 0)"));
    // A result of 0 tells the caller that the quote names no user and that a seller has to be
    // given.
    EXPECT_EQ(usuarioOrcamento(db(), EMP, 72), 0);
    EXPECT_EQ(usuarioOrcamento(db(), EMP, 70), BRUNO);
    const int w = importaOrcamento(db(), s(), 72, CAIXA, QStringLiteral("T1"), CARLA);
    EXPECT_EQ(linhas(QStringLiteral("select cli_001, id_vendedor from venda where ven_001 = %1").arg(w)), QStringLiteral("13|3"));
    // An invalid item leaves no sale.
    const int vendas = apoio::valor(QStringLiteral("select count(*) from venda")).toInt();
    // Item 1 is valid and item 2 is refused for its price; the unchanged count shows that the
    // sale's header went away with the items.
    EXPECT_THROW(importaOrcamento(db(), s(), 71, CAIXA, QStringLiteral("T1")), ItemRecusado);
    EXPECT_EQ(apoio::valor(QStringLiteral("select count(*) from venda")).toInt(), vendas);
}

TEST_F(venda_balcao, TwoTerminalsImportingOneComandaGetItOnce)
{
    // A comanda as it waits to be taken: kind C in state 8.
    db().execRaw(QStringLiteral("insert into venda (ven_001, emp_001, ven_024, sit_001, ven_029) values (90, 10, 'C', 8, 15)"));
    std::unique_ptr<Connection> outra = testsupport::TestDatabase::instance().connect();
    ArmazemVenda a(db(), s(), TelaVenda::PDV), b(*outra, s(), TelaVenda::PDV);
    // The other terminal holds its update open while this one tries: this one waits, then finds it taken.
    outra->begin();
    // The update runs inside a transaction left open, so it keeps the row locked until the commit
    // below.
    EXPECT_TRUE(b.importaComanda(90, QStringLiteral("T2")));
    // Starts as true, so the false expected at the end has to come from the call itself.
    bool r1 = true;
    std::thread t([&] { r1 = a.importaComanda(90, QStringLiteral("T1")); });
    // Inside the open transaction the activity view keeps its first snapshot: cleared before each look.
    bool esperou = false;
    // Waits up to 60 seconds for the other import to be blocked. Committing sooner could let the
    // two run one after the other, and the wait would go untested.
    for (QDeadlineTimer prazo(60000); !esperou && !prazo.hasExpired();) {
        outra->execRaw(QStringLiteral("select pg_stat_clear_snapshot()"));
        // Looks for one session waiting on a lock with this update's text. The pattern has to
        // match the start of the statement that importaComanda sends, or the loop runs to its
        // deadline and esperou stays false.
        esperou = outra->exec(QStringLiteral("select count(*) from pg_stat_activity where wait_event_type = 'Lock' "
                                             "and query like 'update venda set sit_001 = 0%'")).field(0, 0).asInt() == 1;
        if (!esperou)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    outra->commit();
    // r1 is written by the thread, so it may be read only after the join.
    t.join();
    EXPECT_TRUE(esperou);
    EXPECT_FALSE(r1);
    // The first terminal to update keeps the comanda: state 0 and terminal T2. The kind stays C,
    // although the checkout's store took it.
    EXPECT_EQ(linhas(QStringLiteral("select sit_001, ven_024, terminal_abertura from venda where ven_001 = 90")),
              QStringLiteral("0|C|T2"));
}
