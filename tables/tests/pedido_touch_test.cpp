// Writing a touch order on a sale: one order number per batch, new group numbers, grouping marked to print,
// the immediate production pass on the capture printer and a failure that writes nothing.
#include "tables/PedidoTouch.h"

#include "mesa_apoio.h"
#include "producao_apoio.h"
#include "core/uMenu.h"

using namespace mesa;
using core::Currency;
using core::Quantity;

namespace {

Currency c(const char *t) { return Currency::fromString(QLatin1String(t)); }
Quantity q(const char *t) { return Quantity::fromString(QLatin1String(t)); }

// The total is worked out from quantity and unit price, so item(2, 2, "2", "10.00") carries 20.00.
// A grupo of 0 stands for a whole item; a shared non-zero number ties together the parts of one
// fraction.
tables::ItemInserido item(int nro, int mat, const char *qtd, const char *unit, int grupo = 0)
{
    tables::ItemInserido i;
    i.item = nro;
    i.id_material = mat;
    i.quantidade = q(qtd);
    i.valor_unitario = c(unit);
    i.valor_total = i.quantidade * i.valor_unitario;
    i.cod_impressora = 2;
    i.item_fracionado = grupo;
    return i;
}

class PedidoTouch : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // Promotions are emptied and the materials of company 10 replaced, so prices and printed
        // names come from these four rows.
        db().execRaw(QStringLiteral(
            "delete from promocao; delete from materiais where emp_001 = 10; "
            "insert into materiais (mat_001, emp_001, mat_003, mat_008, sit_001) values (1, 10, 'PICANHA', 50, 4), "
            " (2, 10, 'ARROZ', 10, 4), (3, 10, 'PIZZA CALABRESA', 40, 4), (4, 10, 'PIZZA MUSSARELA', 36, 4);"));
        // Built before an order is written: grava runs the printing pass, which needs the capture
        // printer and the service installed here.
        producao = std::make_unique<ProducaoCapturada>(dir.path());
        menu = std::make_unique<core::TfrmMenu>();
        core::setFrmMenu(menu.get());
        insereVenda(400, QStringLiteral("M"), 11, 8);
    }
    void TearDown() override
    {
        // The global pointer is cleared before the menu it points to is destroyed, so it is not
        // left dangling. producao goes before the base tear-down because it was built on dir.
        core::setFrmMenu(nullptr);
        menu.reset();
        producao.reset();
        Fixture::TearDown();
    }
    // Writes the batch on sale 400 and runs the production pass at once, so a test can read the
    // paper as soon as this returns. The pass also runs when the write answers gravado false.
    tables::ResultadoPedido grava(const tables::PedidoTouch &p, bool agrupar = false)
    {
        const tables::ResultadoPedido r = tables::gravaPedidoTouch(db(), core::Sessao{EMP, OPERADOR}, 400, QStringLiteral("M"),
                                                                   GARCOM, agrupar, p);
        tables::imprimeProducaoAgora();
        return r;
    }
    const testsupport::CapturePrinter &captura() const { return producao->captura; }
    std::unique_ptr<ProducaoCapturada> producao;
    std::unique_ptr<core::TfrmMenu> menu;
};

} // namespace

TEST_F(PedidoTouch, UmNumeroDePedidoPorLoteImpressoNaHora)
{
    insereItem(400, 1, QStringLiteral("5.00")); // an earlier item, printed long ago
    // Order number 4 here makes the next batch 5. S and N are the printed state, the same pair the
    // new rows reach after the pass, so this item is not waiting for paper.
    db().execRaw(QStringLiteral("update vendaitem set ite_008 = 'S', ite_011 = 'N', numero_pedido = 4 where ven_001 = 400"));
    tables::PedidoTouch p;
    p.itens << item(1, 1, "1", "50.00") << item(2, 2, "2", "10.00");
    // The 2 is the item's number within the batch; the row is stored under the sale's own item
    // number, 3.
    p.opcionais << tables::OpcionalInserido{2, QStringLiteral("SEM SAL"), 7};
    const tables::ResultadoPedido r = grava(p);
    ASSERT_TRUE(r.gravado);
    EXPECT_EQ(r.numero_pedido, 5);
    // Item 1 is already taken on the sale, so batch items 1 and 2 become 2 and 3.
    EXPECT_EQ(r.itens, (QList<int>{2, 3}));
    EXPECT_EQ(linhas(QStringLiteral("select ite_001, mat_001, numero_pedido, gar_001, ite_008 || ite_011 from vendaitem "
                                    "where ven_001 = 400 and ite_001 > 1 order by ite_001")),
              QStringLiteral("2|1|5|2|SN;3|2|5|2|SN"));
    EXPECT_EQ(linhas(QStringLiteral("select id_vendaitem, id_opcional from vendaitemopcional where id_venda = 400")), QStringLiteral("3|7"));
    // The 5.00 already there + 50.00 + 2 x 10.00 = 75.00.
    EXPECT_EQ(valor(QStringLiteral("select ven_009 from venda where ven_001 = 400")).value<Currency>(), c("75.00"));
    // Both items share one printout rather than getting one each.
    ASSERT_EQ(captura().impressoes().size(), 1);
    const QString t = QString::fromLatin1(captura().impressoes()[0]);
    EXPECT_TRUE(t.contains(QStringLiteral("PICANHA")));
    EXPECT_TRUE(t.contains(QStringLiteral("ARROZ")));
}

TEST_F(PedidoTouch, DoisLotesComFracionadoTemGruposDiferentes)
{
    for (int lote = 0; lote < 2; ++lote) {
        tables::PedidoTouch p;
        // Both batches call their group 1. The second has to be stored as group 2, or its halves
        // could not be told from those of the first pizza.
        p.itens << item(1, 3, "0.5", "40.00", 1) << item(2, 4, "0.5", "36.00", 1);
        ASSERT_TRUE(grava(p).gravado);
    }
    EXPECT_EQ(linhas(QStringLiteral("select ite_001, item_fracionado, numero_pedido from vendaitem where ven_001 = 400 order by ite_001")),
              QStringLiteral("1|1|1;2|1|1;3|2|2;4|2|2"));
}

TEST_F(PedidoTouch, AgrupadoSomaEImprimeAQuantidadeAcrescida)
{
    tables::PedidoTouch p;
    p.itens << item(1, 2, "2", "10.00");
    // With nothing on the sale to join, the grouped write inserts a new row.
    ASSERT_TRUE(grava(p, true).gravado);
    ASSERT_EQ(captura().impressoes().size(), 1);
    EXPECT_TRUE(QString::fromLatin1(captura().impressoes()[0]).contains(QStringLiteral("2,000  ARROZ")));

    // Quantity and total are changed together, because item() worked out the total for 2 and does
    // not follow later changes.
    p.itens[0].quantidade = q("3");
    p.itens[0].valor_total = c("30.00");
    p.opcionais << tables::OpcionalInserido{1, QStringLiteral("ALHO"), 9};
    const tables::ResultadoPedido r = grava(p, true);
    EXPECT_EQ(r.agrupados, 1);
    // The one row now holds 2 + 3 = 5.000 and 20.00 + 30.00 = 50.00.
    EXPECT_EQ(linhas(QStringLiteral("select ite_001, ite_002, ite_005 from vendaitem where ven_001 = 400")), QStringLiteral("1|5.000|50.00"));
    // The grouped item's optionals are not written.
    EXPECT_EQ(valor(QStringLiteral("select count(*) from vendaitemopcional where id_venda = 400")).toInt(), 0);
    // The pass printed the added quantity and marked the item printed again.
    ASSERT_EQ(captura().impressoes().size(), 2);
    EXPECT_TRUE(QString::fromLatin1(captura().impressoes()[1]).contains(QStringLiteral("3,000  ARROZ")));
    EXPECT_EQ(linhas(QStringLiteral("select ite_008 || ite_011 from vendaitem where ven_001 = 400")), QStringLiteral("SN"));
}

TEST_F(PedidoTouch, FalhaNoMeioDoLoteNaoGravaNada)
{
    // The trigger lets materials 1 and 3 through and raises on 4, the last of the batch, so good
    // items are at stake when the failure comes.
    db().execRaw(QStringLiteral(
        "create or replace function falha_teste() returns trigger language plpgsql as $$ begin "
        " if new.mat_001 = 4 then raise exception 'falha injetada'; end if; return new; end $$; "
        "create trigger tg_falha_teste before insert on vendaitem for each row execute function falha_teste();"));
    tables::PedidoTouch p;
    p.itens << item(1, 1, "1", "50.00") << item(2, 3, "0.5", "40.00", 1) << item(3, 4, "0.5", "36.00", 1);
    p.opcionais << tables::OpcionalInserido{1, QStringLiteral("MAL PASSADA"), 3};
    EXPECT_ANY_THROW(tables::gravaPedidoTouch(db(), core::Sessao{EMP, OPERADOR}, 400, QStringLiteral("M"), GARCOM, false, p));
    // The trigger is dropped first, since the function cannot go while a trigger depends on it.
    db().execRaw(QStringLiteral("drop trigger tg_falha_teste on vendaitem; drop function falha_teste();"));
    EXPECT_EQ(valor(QStringLiteral("select count(*) from vendaitem where ven_001 = 400")).toInt(), 0);
    EXPECT_EQ(valor(QStringLiteral("select count(*) from vendaitemopcional where id_venda = 400")).toInt(), 0);
    // The next batch works and starts the numbers afresh.
    p.itens.removeLast();
    // Material 1 alone is left, and the optional still points to batch item 1.
    p.itens.removeLast();
    const tables::ResultadoPedido r = grava(p);
    // Number 1 is free because the failed batch left no row behind.
    EXPECT_EQ(r.itens, QList<int>{1});
}

TEST_F(PedidoTouch, VendaNaoMaisAbertaNaoRecebeNada)
{
    // The sale was created with status 8. Once it holds 21, the write answers gravado false
    // instead of throwing.
    db().execRaw(QStringLiteral("update venda set sit_001 = 21 where ven_001 = 400"));
    tables::PedidoTouch p;
    p.itens << item(1, 1, "1", "50.00");
    EXPECT_FALSE(grava(p).gravado);
    EXPECT_EQ(valor(QStringLiteral("select count(*) from vendaitem where ven_001 = 400")).toInt(), 0);
}
