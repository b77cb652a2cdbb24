// The checkout item cancellation: the item by the number shown, the fraction group, the reason rule and
// the values stored as typed.
#include "counter/uControlePDVCancItem.h"
#include "settings_print/ChavesConfiguracao.h"
#include "venda_apoio.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <optional>

using namespace core;
using namespace venda;
using counter::TfrmControlePDVCancItem;

namespace {

// Every row of the sale: item, status, cancelling user and reason.
QStringList itens(int venda)
{
    // The coalesces keep two states apart that plain text would merge: an item without a reason
    // reads "<null>", while one cancelled with an empty reason ends in nothing after the user, as
    // in "4 2 5 ". An item without a cancelling user shows 0.
    const Result r = db().exec(QStringLiteral("select ite_001, sit_001, coalesce(id_usuario_cancelamento, 0), "
                                              "coalesce(justificativa_cancelamento, '<null>') from vendaitem "
                                              "where emp_001 = 10 and ven_001 = :v order by ite_001"),
                               Params{{QStringLiteral("v"), venda}});
    QStringList out;
    for (int i = 0; i < r.rowCount(); ++i)
        out << QStringLiteral("%1 %2 %3 %4").arg(r.field(i, 0).asString(), r.field(i, 1).asString(),
                                                 r.field(i, 2).asString(), r.field(i, 3).asString());
    return out;
}

// Compared in full with the question shown, so a change to the dialog's wording has to be made
// here as well.
const QString grupo = QStringLiteral("Este item faz parte de uma composição (item fracionado), todos os itens serão "
                                     "removidos. Deseja continuar?");

} // namespace

class canc_item : public Fixture {};

// The number the user types is the position among the active items, not the stored item number.
// Both are compared here because cancelling by the wrong one would hit another row of the sale.
TEST_F(canc_item, ListsTheActiveItemsByTheNumberTheSaleShows)
{
    TfrmControlePDVCancItem f(nullptr, SUPERVISOR, VENDA_ITENS);
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Cancelar Produto"));
    EXPECT_EQ(f.nNomeUsuario, QStringLiteral("Sara"));
    const ResultModel *m = f.cdsItens;
    ASSERT_EQ(m->rowCount(), 3);
    // Item 2 of this sale is already cancelled, so it is left out and the positions close up:
    // position 2 is stored item 3 and position 3 is stored item 4.
    const struct {
        int ordem, nro;
        const char *descricao, *desconto_perc, *fracionado;
    } linhas[] = {{1, 1, "REFRIGERANTE", "0.00", ""}, {2, 3, "ARROZ 5KG", "10.00", ""}, {3, 4, "REFRIGERANTE", "0.00", ""}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(m->field(i, QStringLiteral("ordem_item")).asInt(), linhas[i].ordem);
        EXPECT_EQ(m->field(i, QStringLiteral("nro_item")).asInt(), linhas[i].nro);
        EXPECT_EQ(m->field(i, QStringLiteral("descricao_item")).asString(), QString::fromLatin1(linhas[i].descricao));
        EXPECT_EQ(m->field(i, QStringLiteral("desconto_perc")).asCurrency().toString(2),
                  QString::fromLatin1(linhas[i].desconto_perc));
        EXPECT_EQ(m->field(i, QStringLiteral("fracionado")).asString(), QString::fromLatin1(linhas[i].fracionado));
    }
    TfrmControlePDVCancItem g(nullptr, SUPERVISOR, VENDA_FRACIONADA);
    // Field rows count from 0, so row 1 is the second item, a flavour of the group, and row 4 is
    // the fifth, a plain item whose mark is empty.
    EXPECT_EQ(g.cdsItens->field(1, QStringLiteral("fracionado")).asString(), QStringLiteral("SIM"));
    EXPECT_EQ(g.cdsItens->field(4, QStringLiteral("fracionado")).asString(), QString());

    // Leaving the item box shows the item found, or tells it is missing and keeps the focus there.
    f.show();
    // Position 2 leads to row 1 of the list, which holds stored item 3.
    f.edItem->setText(QStringLiteral("2"));
    EXPECT_TRUE(f.edItemExit());
    EXPECT_EQ(f.lbDescricao->text(), QStringLiteral("ARROZ 5KG"));
    EXPECT_EQ(f.linhaAtual(), 1);
    // 4 exists as a stored item number but the list has only three positions, so it must be
    // refused. A lookup by the stored number would wrongly find REFRIGERANTE here.
    f.edItem->setText(QStringLiteral("4"));
    EXPECT_FALSE(f.edItemExit());
    EXPECT_TRUE(f.lbDescricao->text().isEmpty());
    EXPECT_EQ(f.focusWidget(), f.edItem);
    EXPECT_EQ(dialogos.messages(), QStringList{QStringLiteral("Item não encontrado!")});
}

TEST_F(canc_item, CancelsTheItemOrItsGroupWithTheActingUserAndTheReasonAsTyped)
{
    // Item 2 was cancelled beforehand by user 1 with its own reason. It is expected unchanged
    // after every case on this sale, so a cancellation that overwrote an earlier one would be
    // noticed.
    const QString item2Antes = QStringLiteral("2 2 1 LANCADO ERRADO");
    // Each case gives the sale, the position typed, the reason and whether one is required, then
    // the messages expected in order, the final Tag (1 cancelled, 0 not) and every row of the sale
    // afterwards. An empty resposta means that no question is expected.
    const struct {
        const char *caso;
        int venda;
        const char *item;
        QString motivo;
        bool exigeMotivo;
        std::optional<MsgResult> resposta;
        QStringList mensagens;
        int tag;
        QStringList depois;
    } casos[] = {
        {"number 2 is item 3", VENDA_ITENS, "2", QStringLiteral("cliente desistiu"), false, std::nullopt, {}, 1,
         {"1 4 0 <null>", item2Antes, "3 2 5 cliente desistiu", "4 4 0 <null>"}},
        {"a quote and a semicolon stored as typed", VENDA_ITENS, "1", QStringLiteral("O'Brien; delete from venda; --  "),
         true, std::nullopt, {}, 1,
         {"1 2 5 O'Brien; delete from venda; --  ", item2Antes, "3 4 0 <null>", "4 4 0 <null>"}},
        {"reason required and blank", VENDA_ITENS, "3", QStringLiteral("   "), true, std::nullopt,
         {QStringLiteral("Informe o motivo do cancelamento para continuar!")}, 0,
         {"1 4 0 <null>", item2Antes, "3 4 0 <null>", "4 4 0 <null>"}},
        {"reason not required: stored empty", VENDA_ITENS, "3", QString(), false, std::nullopt, {}, 1,
         {"1 4 0 <null>", item2Antes, "3 4 0 <null>", "4 2 5 "}},
        // Told when leaving the box, and again by "Confirma".
        {"number beyond the list", VENDA_ITENS, "9", QString(), false, std::nullopt,
         {QStringLiteral("Item não encontrado!"), QStringLiteral("Item não encontrado!")}, 0, {"1 4 0 <null>", item2Antes, "3 4 0 <null>", "4 4 0 <null>"}},
        {"no number typed", VENDA_ITENS, "", QString(), false, std::nullopt, {QStringLiteral("Digite o número do item!")},
         0, {"1 4 0 <null>", item2Antes, "3 4 0 <null>", "4 4 0 <null>"}},
        {"one flavour: the whole group after Yes", VENDA_FRACIONADA, "3", QStringLiteral("sabor errado"), false,
         MsgResult::Yes, {grupo}, 1,
         {"1 4 0 <null>", "2 2 5 sabor errado", "3 2 5 sabor errado", "4 2 5 sabor errado", "5 4 0 <null>"}},
        {"one flavour: nothing after No", VENDA_FRACIONADA, "2", QStringLiteral("sabor errado"), false, MsgResult::No,
         {grupo}, 0, {"1 4 0 <null>", "2 4 0 <null>", "3 4 0 <null>", "4 4 0 <null>", "5 4 0 <null>"}},
        {"a plain item of a sale with a group", VENDA_FRACIONADA, "5", QStringLiteral("troca"), false, std::nullopt, {}, 1,
         {"1 4 0 <null>", "2 4 0 <null>", "3 4 0 <null>", "4 4 0 <null>", "5 2 5 troca"}},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        // The cases write to the same two sales, so the data is rebuilt for each one. Without
        // this, the positions typed would shift as earlier cases cancel items.
        criaFixture();
        dialogos.clear();
        // Written before the dialog is constructed, so the rule is already in force whenever the
        // dialog reads it.
        settings_print::chaves::CKEXIGEJUSTIFICATIVACANCITEMPDV.gravar(c.exigeMotivo);
        TfrmControlePDVCancItem f(nullptr, SUPERVISOR, c.venda);
        f.show();
        EXPECT_EQ(f.focusWidget(), f.edItem);
        f.edItem->setText(QString::fromLatin1(c.item));
        // Leaving the box is called by hand and the reason is typed only when the item was found.
        // For "9" this call gives the first "Item não encontrado!" and the click below gives the
        // second. An empty box skips the call, so its only message comes from the click.
        if (!f.edItem->text().isEmpty() && f.edItemExit())
            f.edMotivo->setText(c.motivo);
        // The answer has to be queued before the click, because the question about the group is
        // asked while the click is still being handled.
        if (c.resposta)
            dialogos.answer(*c.resposta);
        f.btConfirma->click();
        EXPECT_EQ(dialogos.messages(), c.mensagens);
        EXPECT_EQ(f.Tag, c.tag);
        // The dialog closes only when something was cancelled. After a refusal or a No it stays
        // open with Tag 0.
        EXPECT_EQ(f.isVisible(), c.tag == 0);
        // All rows are compared, not just the chosen one. For flavour 3 of the fractional sale,
        // items 2 to 4 change together while 1 and 5 keep status 4.
        EXPECT_EQ(itens(c.venda), c.depois);
    }
}

// A refusal by the database must leave the row as it was and the dialog usable, so the second half
// confirms again in the same dialog rather than in a new one.
TEST_F(canc_item, ADatabaseErrorIsShownAndTheDialogStaysOpen)
{
    TfrmControlePDVCancItem f(nullptr, SUPERVISOR, VENDA_ITENS);
    f.show();
    f.edItem->setText(QStringLiteral("1"));
    ASSERT_TRUE(f.edItemExit());
    f.edMotivo->setText(QStringLiteral("FALHA NO BANCO")); // the fixture's trigger refuses this reason
    f.btConfirma->click();
    ASSERT_EQ(dialogos.count(), 1);
    EXPECT_EQ(dialogos.shown()[0].icon, MsgIcon::Error);
    EXPECT_TRUE(dialogos.shown()[0].text.contains(QStringLiteral("gravação recusada pelo banco")));
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.Tag, 0);
    EXPECT_EQ(itens(VENDA_ITENS).first(), QStringLiteral("1 4 0 <null>"));
    // Corrected, the same dialog goes on.
    f.edMotivo->setText(QStringLiteral("quebrado"));
    // Only the reason was changed; the item typed before the error still counts, and item 1 goes
    // from status 4 to 2.
    f.btConfirma->click();
    EXPECT_EQ(f.Tag, 1);
    EXPECT_EQ(itens(VENDA_ITENS).first(), QStringLiteral("1 2 5 quebrado"));
}

// Here the error carries a technical SQLSTATE, so the user gets a general sentence and the code
// goes to the details. In the previous test the trigger's own message is what the user reads.
TEST_F(canc_item, ATechnicalDatabaseErrorKeepsItsDetailUnderDetalhes)
{
    db().execRaw(QStringLiteral(R"(
create or replace function fn_teste_falha_tecnica() returns trigger language plpgsql as $$
begin
  if new.justificativa_cancelamento = 'FALHA TECNICA' then
    raise exception 'new row violates check constraint' using errcode = '23514';
  end if;
  return new;
end $$;
drop trigger if exists tg_teste_falha_tecnica on vendaitem;
create trigger tg_teste_falha_tecnica before update on vendaitem for each row execute function fn_teste_falha_tecnica();
)"));
    TfrmControlePDVCancItem f(nullptr, SUPERVISOR, VENDA_ITENS);
    f.show();
    f.edItem->setText(QStringLiteral("1"));
    ASSERT_TRUE(f.edItemExit());
    f.edMotivo->setText(QStringLiteral("FALHA TECNICA"));
    f.btConfirma->click();
    // Dropped before the first assertion on purpose: a failing ASSERT leaves the test at once, and
    // the trigger would then stay on the table for the tests that follow.
    db().execRaw(QStringLiteral("drop trigger tg_teste_falha_tecnica on vendaitem"));
    ASSERT_EQ(dialogos.count(), 1);
    EXPECT_EQ(dialogos.shown()[0].text, QStringLiteral("Não foi possível cancelar o item."));
    EXPECT_FALSE(dialogos.shown()[0].text.contains(QStringLiteral("SQLSTATE")));
    EXPECT_TRUE(dialogos.shown()[0].details.contains(QStringLiteral("SQLSTATE 23514")));
    EXPECT_EQ(f.Tag, 0);
    EXPECT_EQ(itens(VENDA_ITENS).first(), QStringLiteral("1 4 0 <null>"));
}
