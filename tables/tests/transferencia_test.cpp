// Moving a sale to another table, joining sales, transferring items and importing a comanda, on the table
// fixture: each dialog driven headless, every write checked in the database.
#include "tables/tests/mesa_apoio.h"
#include "tables/TransferenciaMesa.h"
#include "tables/VendaMesa.h"
#include "tables/uControleMesaJuntar.h"
#include "tables/uControleMesaJuntarTransferir.h"
#include "tables/uImportarcomanda.h"
#include "tables/uTransferenciaiten.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

using namespace mesa;
using namespace tables;
using core::Currency;

namespace {

// Returns the full sale row as JSON text, so comparing two calls catches a change in whichever
// column it happens, not just in those a test thinks to name.
QString linhaVenda(int id)
{
    return valor(QStringLiteral("select row_to_json(v)::text from venda v where ven_001 = :id and emp_001 = 10"),
                 core::Params{{QStringLiteral("id"), id}})
        .toString();
}

// Items of a sale as "item:product:group:status" in item order.
QString itensDe(int venda)
{
    // The coalesce keeps items without a fraction group visible: a null would turn the
    // concatenation into null and string_agg would drop the item. So 'n' means null and 0 is a
    // stored zero. A sale without items gives an empty string.
    return valor(QStringLiteral("select string_agg(ite_001 || ':' || mat_001 || ':' || coalesce(item_fracionado::text, 'n') "
                                "|| ':' || sit_001, ' ' order by ite_001) from vendaitem where ven_001 = :v and emp_001 = 10"),
                 core::Params{{QStringLiteral("v"), venda}})
        .toString();
}

// Writes the row directly, bypassing the code under test. The quantity is 1, so one total serves
// both ite_003 and ite_005, and marcas fills both ite_008 and ite_011. An empty QVariant as grupo
// stores null, which differs from group 0.
void item(int venda, int numero, int produto, const QString &total, const QVariant &grupo, int sit = 4,
          const QString &marcas = QStringLiteral("N"))
{
    db().exec(QStringLiteral("insert into vendaitem (emp_001, ven_001, ite_001, mat_001, ite_002, ite_003, ite_005, sit_001, "
                             "item_fracionado, ite_008, ite_011) values (10, :v, :n, :p, 1, :t, :t, :sit, :g, :m, :m)"),
              core::Params{{QStringLiteral("v"), venda},
                           {QStringLiteral("n"), numero},
                           {QStringLiteral("p"), produto},
                           {QStringLiteral("t"), QVariant::fromValue(Currency::fromString(total))},
                           {QStringLiteral("sit"), sit},
                           {QStringLiteral("g"), grupo},
                           {QStringLiteral("m"), marcas}});
}

// An option is tied to its item by sale and item number, so code that renumbers an item must carry
// this row along.
void opcional(int venda, int numero, int opc)
{
    db().exec(QStringLiteral("insert into vendaitemopcional (id_venda, id_empresa, id_vendaitem, id_opcional) values (:v, 10, :n, :o)"),
              core::Params{{QStringLiteral("v"), venda}, {QStringLiteral("n"), numero}, {QStringLiteral("o"), opc}});
}

// Adds three known products and a user holding the transfer right to the table fixture. Tests
// build their own sales, so item numbers and groups start from values visible in each test.
class Transferencias : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // Several checks read auditoria and caixaitem without a filter, so both are emptied first.
        // The product names matter too, since the audit text quotes them.
        db().execRaw(QStringLiteral("delete from materiais where emp_001 = 10; delete from auditoria; delete from caixaitem; "
                                    "insert into materiais (mat_001, emp_001, mat_003) values (1, 10, 'PIZZA'), "
                                    "(2, 10, 'REFRIGERANTE'), (3, 10, 'SUCO')"));
        // User 40 carries b_transferencia_mesa and is the one passed to the move dialog; passing 0
        // instead exercises the refusal.
        apoio::insere({40, QStringLiteral("Gerente"), QStringLiteral("GERENTE"), QStringLiteral("g"), true, 4, false,
                       {QStringLiteral("b_transferencia_mesa")}});
    }
};

} // namespace

// ---- moving ----

TEST_F(Transferencias, MoveOffersOnlyFreeTablesAndChangesOnlyTheTable)
{
    // The third argument is the table's key, not its number: 11, 12 and 15 are tables 1, 2 and 5.
    insereVenda(100, "M", 11, 8);                 // current, table 1
    insereVenda(101, "M", 12, 21);                // table 2 account printed
    // A sale row on table 5 must not be enough to hide it: this one is closed, so the table still
    // counts as free.
    insereVenda(102, "M", 15, 1, 1);              // table 5: closed, awaiting release
    item(100, 1, 1, "30.00", QVariant());
    {
        // The list is read without showing the dialog, so the constructor has to have loaded it
        // already.
        TfrmControleMesaJuntarTransferir f(nullptr, 101, 2, 40);
        QStringList numeros;
        for (const MesaMover &m : f.qrListaNomeMesa())
            numeros << QString::number(m.nro_mesa);
        EXPECT_EQ(numeros, QStringList({"5"})); // not 1 (sale open), 2 (current), 3 (reserved), 4 (inactive)
    }
    // Taken before either answer, so it serves both checks: after No the row must be identical,
    // after Yes it may differ in the table alone.
    const QString antes = linhaVenda(101);
    TfrmControleMesaJuntarTransferir f(nullptr, 101, 2, 40);
    f.show();
    EXPECT_FALSE(f.btSalvar->isEnabled());
    f.DBLookupComboBox1->setCurrentIndex(0);
    EXPECT_TRUE(f.btSalvar->isEnabled());
    // The reply is set before the click because click() runs the handler, question included,
    // before it returns.
    dialogos.answer(core::MsgResult::No);
    f.btSalvar->click();
    EXPECT_EQ(mensagens(dialogos).last(), QStringLiteral("Deseja mesmo transferir a venda da mesa 2 para a mesa 5?"));
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.DBLookupComboBox1->currentIndex(), 0);
    EXPECT_EQ(linhaVenda(101), antes);
    dialogos.answer(core::MsgResult::Yes);
    f.btSalvar->click();
    EXPECT_EQ(mensagens(dialogos).last(), QStringLiteral("Venda transferida com sucesso!"));
    EXPECT_EQ(f.Tag, 1);
    // The dialog hands back the table's key, 15, while the question shown to the user used its
    // number, 5.
    EXPECT_EQ(f.id_mesa_destino, 15);
    QString depois = linhaVenda(101);
    // Puts the old table key back into the new row's text. If the move had touched another column,
    // the two texts would still differ.
    depois.replace(QStringLiteral("\"ven_025\":15"), QStringLiteral("\"ven_025\":12"));
    EXPECT_EQ(depois, antes); // only the table changed; status 21 kept
}

TEST_F(Transferencias, MoveWithoutFreeTablesOrRightOrWhenTheTableWasTaken)
{
    // Takes the last two candidates away: table 1 holds the sale being moved, and 3 and 4 are
    // reserved and inactive in the fixture.
    db().execRaw(QStringLiteral("update mesa set sit_001 = 3 where mes_001 in (12, 15)"));
    insereVenda(100, "M", 11, 8);
    {
        TfrmControleMesaJuntarTransferir f(nullptr, 100, 1, 40);
        f.show();
        ASSERT_FALSE(mensagens(dialogos).isEmpty());
        EXPECT_EQ(mensagens(dialogos).last(), QStringLiteral("Não existem mesas disponíveis para esta ação!"));
        EXPECT_EQ(f.Tag, 0);
    }
    // The right is checked in the constructor, which throws, so a caller without it never gets a
    // dialog object.
    EXPECT_THROW(TfrmControleMesaJuntarTransferir(nullptr, 100, 1, 0), core::Abort);
    EXPECT_EQ(mensagens(dialogos).last(), QStringLiteral("Acesso negado para o usuário Ana!"));

    // Table 2 is listed, then another terminal opens a sale on it before "Salvar".
    db().execRaw(QStringLiteral("update mesa set sit_001 = 4 where mes_001 = 12"));
    TfrmControleMesaJuntarTransferir f(nullptr, 100, 1, 40);
    f.show();
    // Asserted rather than expected, because index 0 below is meaningless with an empty list.
    ASSERT_EQ(f.qrListaNomeMesa().size(), 1);
    f.DBLookupComboBox1->setCurrentIndex(0);
    // A second connection makes the new sale come from outside the dialog's session, after its
    // list was read. Saving must therefore check the table again instead of trusting the list.
    auto outra = testsupport::TestDatabase::instance().connect();
    insereVendaMesa(*outra, {10, QStringLiteral("M"), 12, 0, 1, 0, QStringLiteral("OUTRO")});
    dialogos.answer(core::MsgResult::Yes);
    f.btSalvar->click();
    EXPECT_EQ(f.Tag, 0);
    EXPECT_TRUE(mensagens(dialogos).last().contains(QStringLiteral("não está mais disponível")));
    EXPECT_TRUE(f.qrListaNomeMesa().isEmpty()); // read again
    // The refused move leaves sale 100 on table key 11.
    EXPECT_EQ(valor(QStringLiteral("select ven_025 from venda where ven_001 = 100")).toInt(), 11);
}

// ---- joining ----

TEST_F(Transferencias, JoinCopiesActiveItemsUnderNewNumbersAndGroupsAndRemovesTheJoinedSales)
{
    insereVenda(100, "M", 11, 8);
    // Group 3 is the highest in the target sale, so groups brought in by the join start at 4.
    item(100, 1, 1, "10.00", 3);
    item(100, 2, 2, "5.00", 0);
    item(100, 3, 2, "5.00", 0, 2); // cancelled: counts in the numbering
    insereVenda(101, "M", 12, 8);
    // The target ends at item 3, so this sale's active items 1, 2 and 4 become 4, 5 and 6. Both
    // halves share group 7 and must still share one group afterwards.
    item(101, 1, 1, "20.00", 7);
    item(101, 2, 1, "20.00", 7);
    item(101, 3, 2, "4.00", 0, 2); // cancelled: not copied
    item(101, 4, 3, "6.00", 0);
    opcional(101, 1, 900);
    insereVenda(102, "M", 15, 8);
    // Sale 102 continues the count: its items become 7, 8 and 9. Its groups 2 and 5 must remain
    // two distinct groups, even though 5 was already given out to sale 101's pizza.
    item(102, 1, 1, "15.00", 2);
    item(102, 2, 1, "15.00", 2);
    item(102, 3, 1, "15.00", 5);
    insereAntecipado(101, "30.00");
    // Two cash entries for the same sale, differing in the antecipado flag: only the advance is
    // expected to follow the sale into 100.
    db().execRaw(QStringLiteral("insert into caixaitem (id_caixa, id_empresa, item, tipo_movimento, valor, id_venda, antecipado) "
                                "values (5, 10, 1, 'E', 30, 101, true), (5, 10, 2, 'E', 8, 101, false)"));

    TfrmControleMesaJuntar f(nullptr, 100, QStringLiteral("M"), QStringLiteral("MESA 1"), Currency::fromString("20"));
    // The current sale is not offered to itself, so just 101 and 102 are listed.
    ASSERT_EQ(f.cdsVenda().size(), 2);
    EXPECT_EQ(f.gbLista->title(), QStringLiteral("Mesas a juntar"));
    f.btConfirma->click();
    EXPECT_EQ(mensagens(dialogos).last(), QStringLiteral("Nenhum item selecionado!"));
    f.marca(0, true);
    f.marca(1, true);
    // The selection keeps list order, and the expected item numbers below depend on 101 coming
    // before 102.
    EXPECT_EQ(f.RegistrosSelecionados(), (QList<int>{101, 102}));
    dialogos.answer(core::MsgResult::Yes);
    f.btConfirma->click();
    EXPECT_EQ(f.Tag, 1);
    // Sale 101's halves take group 4, sale 102's two groups 5 and 6; plain items stay plain.
    EXPECT_EQ(itensDe(100), QStringLiteral("1:1:3:4 2:2:0:4 3:2:0:2 4:1:4:4 5:1:4:4 6:3:0:4 7:1:5:4 8:1:5:4 9:1:6:4"));
    EXPECT_EQ(valor(QStringLiteral("select count(*) from venda where ven_001 in (101, 102)")).toInt(), 0);
    EXPECT_EQ(valor(QStringLiteral("select count(*) from vendaitem where ven_001 in (101, 102)")).toInt(), 0);
    // Item 1 of sale 101 became item 4 of sale 100, and its option must point there. The query has
    // no filter, so a leftover or duplicated option would show up as well.
    EXPECT_EQ(valor(QStringLiteral("select string_agg(id_venda || '/' || id_vendaitem || '/' || id_opcional, ',') "
                                   "from vendaitemopcional"))
                  .toString(),
              QStringLiteral("100/4/900"));
    EXPECT_EQ(valor(QStringLiteral("select id_venda from venda_pag_antecipado")).toInt(), 100);
    // Entry 1, the advance, now belongs to sale 100. Entry 2 keeps 101 although that sale's row is
    // gone.
    EXPECT_EQ(valor(QStringLiteral("select string_agg(item || ':' || id_venda, ',' order by item) from caixaitem")).toString(),
              QStringLiteral("1:100,2:101"));
}

TEST_F(Transferencias, AFailedJoinLeavesEverySaleAsItWas)
{
    insereVenda(100, "M", 11, 8);
    item(100, 1, 1, "10.00", QVariant());
    insereVenda(101, "M", 12, 8);
    item(101, 1, 1, "20.00", QVariant());
    insereVenda(102, "M", 15, 8);
    // Product 3 occurs only in the last sale of the list, so items of sale 101 can already have
    // been inserted when the error strikes.
    item(102, 1, 3, "15.00", QVariant());
    opcional(102, 1, 901);
    // Joins sales, items and options into one text. A null part would make the entire result null
    // and the comparison empty, so each of the three tables needs at least one row; the option on
    // sale 102 provides the third.
    const QString estado = QStringLiteral("select (select string_agg(ven_001::text, ',' order by ven_001) from venda) || '|' || "
                                          "(select string_agg(ven_001 || ':' || ite_001, ',' order by ven_001, ite_001) from vendaitem) "
                                          "|| '|' || (select string_agg(id_venda::text, ',') from vendaitemopcional)");
    const QString antes = valor(estado).toString();
    // Created after the test's own items, since the trigger would reject the insertion of product
    // 3 there too.
    db().execRaw(QStringLiteral("create or replace function falha_junta() returns trigger language plpgsql as $$ begin "
                                "if new.mat_001 = 3 then raise exception 'falha injetada'; end if; return new; end $$; "
                                "create trigger tg_falha_junta before insert on vendaitem for each row execute function falha_junta()"));
    // Called directly, without the dialog, so that the database error reaches the test.
    EXPECT_THROW(juntaVendas(db(), EMP, 100, {101, 102}), core::DbError);
    // The trigger goes first because PostgreSQL refuses to drop a function that a trigger still
    // depends on.
    db().execRaw(QStringLiteral("drop trigger tg_falha_junta on vendaitem; drop function falha_junta()"));
    EXPECT_EQ(valor(estado).toString(), antes);
}

TEST_F(Transferencias, JoinWithNothingToJoinSaysSo)
{
    insereVenda(100, "C", 7, 8);
    insereVenda(101, "C", 8, 21); // account printed: never offered
    insereVenda(102, "M", 11, 8); // another kind
    // With no candidate left the constructor itself aborts, after a message worded for the kind of
    // sale, here comandas.
    EXPECT_THROW(TfrmControleMesaJuntar(nullptr, 100, QStringLiteral("C"), QStringLiteral("COMANDA 7"), Currency()), core::Abort);
    EXPECT_EQ(mensagens(dialogos).last(), QStringLiteral("Não existem comandas em aberto para juntar à COMANDA 7"));
}

// ---- transferring items ----

TEST_F(Transferencias, TransferMovesFractionMatesKeepsMarksAndWritesOneAuditRowPerItem)
{
    insereVenda(100, "M", 11, 8);
    item(100, 1, 1, "20.00", 5, 4, QStringLiteral("S"));
    item(100, 2, 1, "20.00", 5, 4, QStringLiteral("S"));
    item(100, 3, 2, "5.00", 0);
    // The option hangs on the half that gets marked, while item 1 must follow only because it
    // shares group 5.
    opcional(100, 2, 900);
    insereVenda(101, "M", 12, 8);
    // The destination already uses item 1 and group 9, so the arriving halves become items 2 and 3
    // in group 10.
    item(101, 1, 3, "7.00", 9);
    TfrmTransferenciaitem f(nullptr, 100, SUPERVISOR);
    ASSERT_EQ(f.destinos().size(), 1);
    EXPECT_EQ(f.destinos()[0].texto, QStringLiteral("2 MESA 2"));
    // marca takes a row index, not an item number: row 1 is item 2.
    f.marca(1, true); // one half of the pizza
    f.cbDestino->setCurrentIndex(0);
    dialogos.answer(core::MsgResult::Yes);
    f.btConfirmar->click();
    EXPECT_EQ(mensagens(dialogos).last(),
              QStringLiteral("Deseja mesmo transferir os itens selecionados da MESA 1 para a 2 MESA 2?"));
    EXPECT_EQ(f.Tag, 1);
    // What stays behind keeps its number; item 3 is not renumbered to 1.
    EXPECT_EQ(itensDe(100), QStringLiteral("3:2:0:4"));
    EXPECT_EQ(itensDe(101), QStringLiteral("1:3:9:4 2:1:10:4 3:1:10:4"));
    EXPECT_EQ(valor(QStringLiteral("select string_agg(ite_008 || ite_011, ',') from vendaitem where ven_001 = 101 and ite_001 > 1"))
                  .toString(),
              QStringLiteral("SS,SS"));
    EXPECT_EQ(valor(QStringLiteral("select string_agg(id_venda || '/' || id_vendaitem, ',') from vendaitemopcional")).toString(),
              QStringLiteral("101/3"));
    const core::Result a = db().exec(QStringLiteral("select usuario, operacao, descricao, tabela, tipo from auditoria order by id"));
    // One mark yields two audit rows, because the half that was pulled along is recorded as well.
    ASSERT_EQ(a.rowCount(), 2);
    EXPECT_EQ(a.field(0, 0).asString(), QString::number(SUPERVISOR));
    EXPECT_EQ(a.field(0, 1).asString(), "2");
    EXPECT_EQ(a.field(0, 2).asString(), QStringLiteral("Trf. Iten:PIZZA da: MESA 1 para:2 MESA 2"));
    EXPECT_EQ(a.field(0, 3).asString(), "vendaitem");
    EXPECT_EQ(a.field(0, 4).asString(), "M");
}

TEST_F(Transferencias, TheAdvanceMustStayCoveredAndNoDestinationIsRefused)
{
    insereVenda(100, "C", 7, 8);
    item(100, 1, 1, "50.00", QVariant());
    item(100, 2, 2, "49.99", QVariant());
    item(100, 3, 3, "10.00", QVariant());
    // The advance sets the limit for what must remain. Moving items 1 and 3 leaves 49.99, one cent
    // short, and is refused; moving items 2 and 3 leaves exactly 50.00 and passes.
    insereAntecipado(100, "50.00");
    {
        TfrmTransferenciaitem f(nullptr, 100, OPERADOR);
        EXPECT_TRUE(f.destinos().isEmpty());
        f.btConfirmar->click();
        EXPECT_EQ(mensagens(dialogos).last(), QStringLiteral("Selecione a mesa de destino!"));
    }
    insereVenda(101, "C", 8, 8);
    struct Caso {
        QList<int> linhas;
        bool passa;
    } casos[] = {{{0, 2}, false}, {{1, 2}, true}};
    // The refused case runs first and must leave the sale untouched, or the second case would
    // start from other items. Each round builds a new dialog, which reads the sale afresh.
    for (const Caso &c : casos) {
        TfrmTransferenciaitem f(nullptr, 100, OPERADOR);
        for (int l : c.linhas)
            f.marca(l, true);
        f.cbDestino->setCurrentIndex(0);
        // Yes is given in both cases, so a Tag of 0 comes from the check on the advance and not
        // from the user's answer.
        dialogos.answer(core::MsgResult::Yes);
        f.btConfirmar->click();
        EXPECT_EQ(f.Tag, c.passa ? 1 : 0);
        if (!c.passa) {
            EXPECT_EQ(mensagens(dialogos).last(),
                      QStringLiteral("Não será possível fazer a transferência destes itens pois esta venda já recebeu R$50,00 "
                                     "de valor antecipado e os itens restantes têm valor inferior!"));
        }
    }
    EXPECT_EQ(itensDe(100), QStringLiteral("1:1:n:4"));
}

TEST_F(Transferencias, AFailedTransferMovesNothingAndAConcurrentItemKeepsItsNumber)
{
    insereVenda(100, "M", 11, 8);
    item(100, 1, 1, "20.00", QVariant());
    // This second item trips the trigger below, while item 1 is acceptable, so the error can come
    // after part of the transfer is done.
    item(100, 2, 3, "5.00", QVariant());
    insereVenda(101, "M", 12, 8);
    item(101, 1, 2, "7.00", QVariant());
    db().execRaw(QStringLiteral("create or replace function falha_trf() returns trigger language plpgsql as $$ begin "
                                "if new.mat_001 = 3 then raise exception 'falha injetada'; end if; return new; end $$; "
                                "create trigger tg_falha_trf before insert on vendaitem for each row execute function falha_trf()"));
    // Here itens holds item numbers, unlike the row indexes the dialog's marca takes.
    Transferencia t{EMP, 100, 101, {1, 2}, OPERADOR, QStringLiteral("MESA 1"), QStringLiteral("2 MESA 2"), QStringLiteral("M")};
    EXPECT_THROW(transfereItens(db(), t), core::DbError);
    db().execRaw(QStringLiteral("drop trigger tg_falha_trf on vendaitem; drop function falha_trf()"));
    EXPECT_EQ(itensDe(100), QStringLiteral("1:1:n:4 2:3:n:4"));
    EXPECT_EQ(itensDe(101), QStringLiteral("1:2:n:4"));
    // Audit rows must vanish together with the moved items; one left behind would report a
    // transfer that did not happen.
    EXPECT_EQ(valor(QStringLiteral("select count(*) from auditoria")).toInt(), 0);

    // Another terminal draws the destination's next item number while the transfer runs.
    auto outra = testsupport::TestDatabase::instance().connect();
    // The number is drawn before the transfer but its row is inserted after it. Meanwhile no row
    // shows that it is taken, so a transfer that simply took the highest existing number plus one
    // could pick the same number.
    const int dele = proximoItem(*outra, EMP, 101);
    t.itens = {1};
    transfereItens(db(), t);
    outra->exec(QStringLiteral("insert into vendaitem (emp_001, ven_001, ite_001, mat_001, sit_001) values (10, 101, :n, 2, 4)"),
                core::Params{{QStringLiteral("n"), dele}});
    EXPECT_EQ(valor(QStringLiteral("select count(distinct ite_001) = count(*) from vendaitem where ven_001 = 101")).toBool(), true);
    // The distinct check alone would also hold if a row were lost. Three rows are the original
    // item, the transferred one and the other terminal's.
    EXPECT_EQ(valor(QStringLiteral("select count(*) from vendaitem where ven_001 = 101")).toInt(), 3);
}

// ---- importing a comanda ----

TEST_F(Transferencias, ImportListsTheComandaAndReturnsItOnlyAfterYes)
{
    // Status 21, account printed, does not keep a comanda from being imported, though it does keep
    // one from being offered for joining.
    insereVenda(100, "C", 7, 21);
    db().execRaw(QStringLiteral("update venda set ven_009 = 25 where ven_001 = 100"));
    item(100, 1, 1, "20.00", QVariant());
    item(100, 2, 2, "5.00", QVariant(), 2); // cancelled: listed too
    // One discount sits on the active item and one on the cancelled item. The label expects 1.50 +
    // 0.50 = 2.00, so both count, and the total stays at 25.00 without the discounts taken off.
    db().execRaw(QStringLiteral("update vendaitem set desconto = 1.5 where ven_001 = 100 and ite_001 = 1; "
                                "update vendaitem set desconto = 0.5 where ven_001 = 100 and ite_001 = 2"));
    TfrmImportarcomanda f;
    f.show();
    QTest::keyClick(f.edComanda, Qt::Key_F2); // no number yet: nothing
    EXPECT_TRUE(dialogos.shown().isEmpty());
    f.edComanda->setText(QStringLiteral("99"));
    QTest::keyClick(f.edComanda, Qt::Key_Return);
    EXPECT_EQ(mensagens(dialogos).last(),
              QStringLiteral("ESSA COMANDA NÃO CONTEM VENDAS,POR FAVOR INFORME UMA COMANDA VÁLIDA!"));
    EXPECT_EQ(dialogos.shown().last().title, QStringLiteral("ALERTA"));
    EXPECT_TRUE(f.edComanda->text().isEmpty());
    f.edComanda->setText(QStringLiteral("7"));
    QTest::keyClick(f.edComanda, Qt::Key_Return);
    EXPECT_EQ(f.qrConsultacomanda->rowCount(), 2);
    EXPECT_EQ(f.lbTotal->text(), QStringLiteral("R$ 25,00"));
    EXPECT_EQ(f.lbProdutos->text(), QStringLiteral("R$ 25,00"));
    EXPECT_EQ(f.lbDescontos->text(), QStringLiteral("R$ 2,00"));
    // Declining must leave both return fields at their initial 0, since callers could otherwise
    // take a comanda the user did not confirm.
    dialogos.answer(core::MsgResult::No);
    f.btImportar->click();
    EXPECT_EQ(f.Tag, 0);
    EXPECT_EQ(f.id_comanda_retorno, 0);
    dialogos.answer(core::MsgResult::Yes);
    // F2 goes the same way as the button, question included, once a comanda is loaded.
    QTest::keyClick(f.edComanda, Qt::Key_F2);
    EXPECT_EQ(f.Tag, 1);
    // Two different numbers come back: the sale's key, 100, and the comanda number the user typed,
    // 7.
    EXPECT_EQ(f.id_comanda_retorno, 100);
    EXPECT_EQ(f.numero_comanda, 7);
    EXPECT_EQ(valor(QStringLiteral("select sit_001 from venda where ven_001 = 100")).toInt(), 21); // nothing written
}

TEST_F(Transferencias, ImportNeedsAnOpenCashRegister)
{
    // The register id lives in shared session data and is read while the dialog is constructed, so
    // it has to be cleared beforehand.
    core::RecProj().iIDCaixa = 0;
    EXPECT_THROW(TfrmImportarcomanda(), core::Abort);
    EXPECT_EQ(mensagens(dialogos).last(), QStringLiteral("Não existe caixa aberto para o usuário Ana!"));
}
