// The held items of the older map: holding, grouping, fraction groups, action results, totals, the send
// in one transaction, and the action rules by status.
#include "tables/ItensRetidos.h"

#include "mesa_apoio.h"
#include "core/Database.h"
#include "testsupport/TestDatabase.h"

using namespace mesa;
using core::Currency;
using core::Quantity;
using tables::AcaoMapaV1;
using tables::EstadoAcao;
using tables::ItensRetidos;
using tables::totalLinha;

namespace {

Currency c(const char *s) { return Currency::fromString(QLatin1String(s)); }
Quantity q(const char *s) { return Quantity::fromString(QLatin1String(s)); }

// Starts each test from sale 400 with one written item, number 1, that has optional 1. New work is
// held in r, and envia is the step that moves it to the database.
class Retidos : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        db().execRaw(QStringLiteral(
            "delete from promocao; delete from opcional where id_empresa = 10; delete from materiais where emp_001 in (10, 20); "
            "insert into materiais (mat_001, emp_001, mat_003, mat_004, mat_008, sit_001, mat_021) values "
            " (1, 10, 'AGUA', '1', 3.00, 4, 1), (101, 10, 'REFRIGERANTE', '500', 5.00, 4, 3), "
            " (107, 10, 'PIZZA CALABRESA', '31', 40.00, 4, 2), (108, 10, 'PIZZA MUSSARELA', '32', 36.00, 4, 2);"
            "insert into opcional (id_opcional, id_empresa, descricao, valor) values (1, 10, 'GELO', 0.50), (2, 10, 'LIMAO', 1.00);"));
        insereVenda(400, QStringLiteral("M"), 11, 8);
        insereItem(400, 1, QStringLiteral("3.00"));
        db().exec(QStringLiteral("insert into vendaitemopcional (id_venda, id_empresa, id_vendaitem, id_opcional) values (400, 10, 1, 1)"));
        // Loaded after the inserts, so the written item and its optional are in the list that r
        // shows. Held items then follow from number 2.
        r.carrega(db(), EMP, 400);
    }

    // Builds a held item whose total goes through totalLinha, as quantity times unit price.
    // ultimo_item stays 1 on each call, yet three items held in a row get 2, 3 and 4, so insere
    // also counts the rows already held.
    tables::NovoItemRetido novo(int mat, const char *unit, const char *qtd = "1")
    {
        tables::NovoItemRetido n;
        n.item.id_material = mat;
        n.item.tipo_venda = QStringLiteral("M");
        n.item.quantidade = q(qtd);
        n.item.valor_unit = c(unit);
        n.item.valor_total = totalLinha(n.item.quantidade, n.item.valor_unit);
        n.item.impressora = 2;
        n.ultimo_item = 1;
        return n;
    }

    const core::Sessao sessao{EMP, OPERADOR};
    ItensRetidos r;
};

TEST_F(Retidos, HeldItemsStayOffTheSaleUntilSentThenGoInOneStepAndMarkEveryUnprintedItem)
{
    r.insere(db(), sessao, novo(101, "5.00"), false);
    // With the last argument false, an equal item gets its own row instead of adding to the one
    // before.
    r.insere(db(), sessao, novo(101, "5.00"), false);
    r.insere(db(), sessao, novo(1, "3.00", "2"), false);
    EXPECT_TRUE(r.pendentes());
    // The database still has just the item from the set-up; the three new ones exist in r alone.
    EXPECT_EQ(valor(QStringLiteral("select count(*) from vendaitem where ven_001 = 400")).toInt(), 1);

    // The true asks for the items to be marked to print. It reaches item 1 as well, which was
    // written before the holding began, so ite_011 is S on all four rows.
    ASSERT_TRUE(r.envia(db(), true));
    EXPECT_EQ(linhas(QStringLiteral("select ite_001, mat_001, ite_002, ite_005, ite_013, ite_011 from vendaitem "
                                    "where ven_001 = 400 order by ite_001")),
              QStringLiteral("1|1|1.000|3.00|0|S;2|101|1.000|5.00|2|S;3|101|1.000|5.00|2|S;4|1|2.000|6.00|2|S"));
}

TEST_F(Retidos, GroupingAddsToTheHeldRowOnly)
{
    // Nothing held matches yet, so even with grouping on this becomes a new row, number 2.
    r.insere(db(), sessao, novo(101, "5.00"), true);
    const int n = r.insere(db(), sessao, novo(101, "5.00", "2"), true);
    // The return value is the number of the row that took the quantity, not a new number.
    EXPECT_EQ(n, 2);
    ASSERT_EQ(r.visiveis().size(), 2);
    // Index 0 is the written item, so the held row is at 1: 1 + 2 = 3 units, 5.00 + 10.00 = 15.00.
    EXPECT_EQ(r.visiveis()[1].qtdevenda, q("3"));
    EXPECT_EQ(r.visiveis()[1].valor_total, c("15.00"));
    EXPECT_EQ(valor(QStringLiteral("select count(*) from vendaitem where ven_001 = 400")).toInt(), 1);
}

TEST_F(Retidos, CancellingOnePartOfAHeldFractionHidesTheGroupAndTheSendInsertsNoneOfIt)
{
    tables::ItemFracionado a, b;
    // The parts are numbered 1 and 2 within the fraction; insereFracionado gives them the sale's
    // next numbers, 2 and 3.
    a.nro_item = 1;
    a.id_material = 107;
    a.quantidade = b.quantidade = q("0.5");
    a.valor_unit = c("40.00");
    // The unit price is that of the whole pizza and this is the part's share: 0.5 x 40.00 = 20.00,
    // and 0.5 x 36.00 = 18.00 for the other.
    a.valor_fracionado = c("20.00");
    b.nro_item = 2;
    b.id_material = 108;
    b.valor_unit = c("36.00");
    b.valor_fracionado = c("18.00");
    const QList<int> numeros = r.insereFracionado(db(), sessao, QStringLiteral("M"), {a, b}, GARCOM);
    EXPECT_EQ(numeros, (QList<int>{2, 3}));
    r.insere(db(), sessao, novo(101, "5.00"), false);

    // Part 3 is the one named, but a fraction stands or falls as a whole, so part 2 disappears
    // with it.
    tables::ItemAcao parte;
    parte.nro_item = 3;
    r.aplicaAcao(tables::TfrmControleMesaItensAcoes::Cancelamento, {parte}, {});
    QList<int> vistos;
    for (const tables::ItemRetido &i : r.visiveis())
        vistos << i.nro_item;
    EXPECT_EQ(vistos, (QList<int>{1, 4}));

    ASSERT_TRUE(r.envia(db(), false));
    // Cancelled held parts leave no row at all, not even a cancelled one. Item 4 keeps its number,
    // so the sale goes from 1 to 4 with a gap.
    EXPECT_EQ(linhas(QStringLiteral("select ite_001, mat_001, sit_001 from vendaitem where ven_001 = 400 order by ite_001")),
              QStringLiteral("1|1|4;4|101|4"));
}

TEST_F(Retidos, AnOptionalChangeReplacesTheSalesOptionalsAtTheSendAndAFailureLeavesEverythingAsItWas)
{
    r.insere(db(), sessao, novo(101, "5.00"), false);
    // The action is given the full list, so LIMAO is appended to a copy that already has the GELO
    // of item 1. Both are expected on the sale after the send.
    QList<tables::OpcionalItem> ops = r.opcionais();
    tables::OpcionalItem limao;
    limao.id_venda = 400;
    limao.id_empresa = EMP;
    limao.id_vendaitem = 2;
    limao.id_opcional = 2;
    limao.valor = c("1.00");
    limao.descricao = QStringLiteral("LIMAO");
    ops << limao;
    r.aplicaAcao(tables::TfrmControleMesaItensAcoes::Opcionais, {}, ops);
    // The optional raises the held total at once: 5.00 + 1.00 = 6.00.
    EXPECT_EQ(r.visiveis()[1].valor_total, c("6.00"));

    // The database refuses the optional rows.
    db().execRaw(QStringLiteral(
        "create or replace function pg_temp.recusa() returns trigger language plpgsql as $$ begin raise exception 'opcional recusado'; end $$; "
        "create trigger recusa_opcional before insert on vendaitemopcional for each row execute function pg_temp.recusa();"));
    // Items and optionals go in one transaction, so a refusal in vendaitemopcional must also take
    // back the work done on vendaitem.
    EXPECT_THROW(r.envia(db(), true), core::DbError);
    db().execRaw(QStringLiteral("drop trigger recusa_opcional on vendaitemopcional;"));

    EXPECT_EQ(linhas(QStringLiteral("select id_vendaitem, id_opcional from vendaitemopcional where id_venda = 400 order by 1, 2")),
              QStringLiteral("1|1"));
    // Item 2 is not there and item 1 is still N, although the send asked for marking. The held
    // work stays in r, so the same send can be tried again.
    EXPECT_EQ(linhas(QStringLiteral("select ite_001, ite_011 from vendaitem where ven_001 = 400")), QStringLiteral("1|N"));
    EXPECT_TRUE(r.pendentes());

    ASSERT_TRUE(r.envia(db(), true));
    EXPECT_EQ(linhas(QStringLiteral("select id_vendaitem, id_opcional from vendaitemopcional where id_venda = 400 order by 1, 2")),
              QStringLiteral("1|1;2|2"));
    // The optional's 1.00 is stored as acrescimo and is also part of the 6.00 total.
    EXPECT_EQ(linhas(QStringLiteral("select ite_001, ite_005, acrescimo from vendaitem where ven_001 = 400 and ite_001 = 2")),
              QStringLiteral("2|6.00|1.00"));
}

TEST_F(Retidos, TwoTerminalsHoldingForOneSaleBothWriteTheSecondAfterTheFirst)
{
    ItensRetidos outro;
    // Both lists are loaded before either is sent, so each one numbers its items 2, 3 and 4 and
    // its fraction group 1. The clash has to be settled at the send.
    outro.carrega(db(), EMP, 400);
    r.insere(db(), sessao, novo(101, "5.00"), false);
    tables::ItemFracionado a, b;
    a.nro_item = 1;
    a.id_material = 107;
    a.quantidade = b.quantidade = q("0.5");
    a.valor_fracionado = c("20.00");
    b.nro_item = 2;
    b.id_material = 108;
    b.valor_fracionado = c("18.00");
    outro.insere(db(), sessao, novo(1, "3.00"), false);
    outro.insereFracionado(db(), sessao, QStringLiteral("M"), {a, b}, GARCOM);
    QList<tables::OpcionalItem> ops = outro.opcionais();
    // Just the item and the optional are filled in; the row still ends up under sale 400.
    tables::OpcionalItem gelo;
    gelo.id_vendaitem = 2;
    gelo.id_opcional = 1;
    ops << gelo;
    outro.aplicaAcao(tables::TfrmControleMesaItensAcoes::Opcionais, {}, ops);
    r.insereFracionado(db(), sessao, QStringLiteral("M"), {a, b}, GARCOM);

    ASSERT_TRUE(r.envia(db(), false));
    // The first send took numbers 2 to 4 and group 1, so this one moves up by three: 2, 3 and 4
    // become 5, 6 and 7, and its group becomes 2.
    ASSERT_TRUE(outro.envia(db(), false));
    EXPECT_EQ(linhas(QStringLiteral("select ite_001, mat_001, coalesce(item_fracionado, 0) from vendaitem where ven_001 = 400 "
                                    "order by ite_001")),
              QStringLiteral("1|1|0;2|101|0;3|107|1;4|108|1;5|1|0;6|107|2;7|108|2"));
    // The optional was tied to held item 2 and has to move with it to 5; left at 2 it would land
    // on the other terminal's item.
    EXPECT_EQ(linhas(QStringLiteral("select id_vendaitem, id_opcional from vendaitemopcional where id_venda = 400 order by 1")),
              QStringLiteral("1|1;5|1"));
}

TEST_F(Retidos, AWrittenItemCancelledWhileHeldRecordsWhoAndWhyAndTheLinesFollowTheList)
{
    tables::NovoItemRetido n = novo(101, "5.00");
    n.item.observacao = QStringLiteral("SEM GELO");
    r.insere(db(), sessao, n, false);
    QStringList textos;
    // Each line is joined to its item number, so the check covers both the order and the owner:
    // the optional belongs to item 1, the note to item 2.
    for (const tables::DetalheItem &d : r.detalhes())
        textos << QString::number(d.nro_item) + QLatin1Char(':') + d.texto;
    EXPECT_EQ(textos, (QStringList{QStringLiteral("1:Opc: GELO"), QStringLiteral("2:Obs: SEM GELO")}));

    // The first entry is the written item, so this cancels a row that is already in the database.
    tables::ItemAcao primeiro = r.paraAcoes(QStringLiteral("M"))[0];
    primeiro.justificativa_cancelamento = QStringLiteral("ERRO");
    // The last argument is the user recorded for the cancellation, read back as 3 below.
    r.aplicaAcao(tables::TfrmControleMesaItensAcoes::Cancelamento, {primeiro}, {}, SUPERVISOR);
    ASSERT_TRUE(r.envia(db(), false));
    // A written item is kept with status 2, user, reason and time, whereas a cancelled held item
    // leaves no row. Item 2 shows the untouched values: status 4 and no cancellation data.
    EXPECT_EQ(linhas(QStringLiteral("select ite_001, sit_001, coalesce(id_usuario_cancelamento, 0), coalesce(justificativa_cancelamento, ''), "
                                    "data_hora_cancelamento is not null from vendaitem where ven_001 = 400 order by ite_001")),
              QStringLiteral("1|2|3|ERRO|t;2|4|0||f"));
}

TEST_F(Retidos, ASaleClosedElsewhereTakesNothing)
{
    r.insere(db(), sessao, novo(101, "5.00"), false);
    // The status changes after r was loaded, so the send has to look at the sale in the database
    // and not at what was read earlier.
    db().exec(QStringLiteral("update venda set sit_001 = 21 where ven_001 = 400"));
    // Refusal is a false result, not an exception, and the held item stays pending.
    EXPECT_FALSE(r.envia(db(), true));
    EXPECT_EQ(valor(QStringLiteral("select count(*) from vendaitem where ven_001 = 400")).toInt(), 1);
    EXPECT_TRUE(r.pendentes());
}

TEST_F(Retidos, HeldTotalsRoundHalfToEvenAndDiscountResultsAreCopied)
{
    // 7 x 0.3350 = 2.345, exactly halfway between two cents. Half to even gives 2.34, where
    // rounding half up would give 2.35.
    r.insere(db(), sessao, novo(101, "0.3350", "7"), false);
    r.recalcula();
    EXPECT_EQ(r.visiveis()[1].valor_total, c("2.34"));

    QList<tables::ItemAcao> acoes = r.paraAcoes(QStringLiteral("M"));
    ASSERT_EQ(acoes.size(), 2);
    // The discount and the calculated total are set as the action screen would return them;
    // aplicaAcao copies them to the row.
    acoes[0].desconto = c("0.50");
    acoes[0].valor_total_calc = c("3.00");
    r.aplicaAcao(tables::TfrmControleMesaItensAcoes::Desconto, acoes, {});
    // The first row's optional (0.50) comes back in its total: 0.50 + 3.00 - 0.50.
    EXPECT_EQ(r.visiveis()[0].desconto, c("0.50"));
    EXPECT_EQ(r.visiveis()[0].valor_total, c("3.00"));
    // 0.50 out of 3.50, which is the 3.00 item plus its 0.50 optional, is 14.2857 percent, kept to
    // four decimals.
    EXPECT_EQ(r.visiveis()[0].desconto_perc, c("14.2857"));
}

// Each case lists fifteen states in the order of the labels below. The three table cases with
// status 8 differ in their items alone: written items enable item actions and item transfer, held
// ones enable just the actions, and with neither both are disabled.
TEST(RegrasMapaV1, ActionsByStatusKindAndItems)
{
    using E = EstadoAcao;
    // K is the third answer beside on and off: the button is left as it was, which the last case
    // expects throughout for status 2.
    const E H = E::Habilitada, D = E::Desabilitada, K = E::Mantida;
    struct Caso {
        std::optional<int> status;
        const char *tipo;
        bool mesa, ativos, retidos;
        tables::EstadosMapaV1 esperado;
    };
    // Abertura, PréFech/Fechar, Enviar, Transferir, Juntar, Pag.parcial, Reabrir, Cancelar, Inserir, Ações item,
    // Transf. item, Reservar, Título, Clientes/Fracionado, Liberar
    const std::vector<Caso> casos{
        {std::nullopt, "M", true, false, false, {D, D, D, D, D, D, D, D, D, D, D, H, D, D, D}},
        {std::nullopt, "C", false, false, false, {D, D, D, D, D, D, D, D, D, D, D, D, D, D, D}},
        {4, "M", true, false, false, {H, H, D, D, D, D, D, D, D, D, D, H, D, D, D}},
        {19, "M", true, false, false, {H, H, D, D, D, D, D, D, D, D, D, H, D, D, D}},
        {8, "M", true, true, false, {D, H, H, H, H, H, D, H, H, H, H, H, H, H, D}},
        {8, "M", true, false, true, {D, H, H, H, H, H, D, H, H, H, D, H, H, H, D}},
        {8, "M", true, false, false, {D, H, H, H, H, H, D, H, H, D, D, H, H, H, D}},
        {8, "C", false, true, false, {D, H, H, D, H, H, D, H, H, H, D, D, H, H, D}},
        {21, "M", true, true, false, {D, H, D, D, D, D, H, H, D, D, D, H, H, D, D}},
        {21, "C", false, true, false, {D, H, D, D, D, D, H, H, D, D, D, D, H, D, D}},
        {15, "M", true, false, false, {D, D, D, D, D, D, D, D, D, D, D, H, D, D, H}},
        {2, "M", true, false, false, {K, K, K, K, K, K, K, K, K, K, K, K, K, K, K}},
    };
    // A mismatch does not stop the loop, and the message names the case; a missing status is
    // printed as -1.
    for (const Caso &cs : casos)
        EXPECT_EQ(tables::regrasMapaV1(cs.status, QLatin1String(cs.tipo), cs.mesa, cs.ativos, cs.retidos), cs.esperado)
            << "status " << cs.status.value_or(-1) << " " << cs.tipo << " itens " << cs.ativos << " retidos " << cs.retidos;
}

// The answer is true as soon as one character is not a digit, so the comma in 12,5 is enough. An
// empty text has no such character and gives false.
TEST(RegrasMapaV1, NotOnlyDigits)
{
    EXPECT_FALSE(tables::IsAphaNumerico(QString()));
    EXPECT_FALSE(tables::IsAphaNumerico(QStringLiteral("0123")));
    EXPECT_TRUE(tables::IsAphaNumerico(QStringLiteral("A")));
    EXPECT_TRUE(tables::IsAphaNumerico(QStringLiteral("12,5")));
}

} // namespace
