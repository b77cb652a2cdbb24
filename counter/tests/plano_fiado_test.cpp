// The credit-account instalment plan: the balance row, the split, the due dates (checked against
// PostgreSQL's month addition), the grid's edits and the confirmation, shown or not.
#include "counter/tests/venda_apoio.h"

#include "core/AppContext.h"
#include "counter/ParcelasFiado.h"
#include "counter/uVendaFiadoCrediario.h"
#include "testsupport/Dinheiro.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

using namespace core;
using namespace counter;
using namespace venda;

namespace {

using testsupport::M;

// Amounts as text with two decimals, so one comparison checks the values, the order and the number
// of rows. In the dialog's list the balance row comes first.
QStringList valores(const QList<tables::ParcelaFiado> &ps)
{
    QStringList out;
    for (const auto &p : ps)
        out << p.valor.toString(2);
    return out;
}

// The due dates in row order, as ISO text that can be compared with literals.
QStringList datas(const QList<tables::ParcelaFiado> &ps)
{
    QStringList out;
    for (const auto &p : ps)
        out << p.vencimento.toString(Qt::ISODate);
    return out;
}

// The balance row takes the customer's balance, held between zero and the credit; only what is
// left is split. With 100.00 of credit and a balance of 30.00, 70.00 remains and gives 23.33,
// 23.33 and 23.34.
TEST(plano_arit, BalanceRowAndSplitOfTheRest)
{
    struct Caso {
        const char *saldo;
        const char *linha_saldo;
        QStringList parcelas;
    };
    // The last case shows a rest too small to share: 100.00 - 99.99 = 0.01, a third of it rounds
    // to 0.00, and the last instalment takes the whole cent.
    const Caso casos[] = {
        {"30.00", "30.00", {"23.33", "23.33", "23.34"}},
        {"150.00", "100.00", {}},
        {"-40.00", "0.00", {"33.33", "33.33", "33.34"}},
        {"0.00", "0.00", {"33.33", "33.33", "33.34"}},
        {"99.99", "99.99", {"0.00", "0.00", "0.01"}},
    };
    for (const Caso &k : casos) {
        const Currency linha = valorParcelaSaldo(M("100.00"), M(k.saldo));
        EXPECT_EQ(linha.toString(2), QString::fromLatin1(k.linha_saldo)) << k.saldo;
        const Currency resto = M("100.00") - linha;
        QStringList got;
        // A balance that covers the credit leaves nothing to split, so the 150.00 case expects no
        // instalments at all, not three of zero.
        if (resto > Currency())
            for (const Currency &v : divideParcelas(resto, 3))
                got << v.toString(2);
        EXPECT_EQ(got, k.parcelas) << k.saldo;
    }
}

TEST(plano_arit, SplitRoundsHalfToEvenAndAddsUpExactly)
{
    // 0.25 / 2 = 0.125 -> 0.12 (even), the last takes 0.13; 0.35 / 2 = 0.175 -> 0.18.
    const auto a = divideParcelas(M("0.25"), 2);
    EXPECT_EQ(a.first().toString(2), QStringLiteral("0.12"));
    EXPECT_EQ(a.last().toString(2), QStringLiteral("0.13"));
    EXPECT_EQ(divideParcelas(M("0.35"), 2).first().toString(2), QStringLiteral("0.18"));
    // The last instalment absorbs the rounding. In twelve parts 1234.57 gives eleven of 102.88,
    // which make 1131.68, and a last one of 102.89.
    for (int n = 1; n <= 12; ++n) {
        Currency soma;
        for (const Currency &v : divideParcelas(M("1234.57"), n))
            soma += v;
        EXPECT_EQ(soma, M("1234.57")) << n;
    }
    // Zero instalments must give an empty list and not a division by zero.
    EXPECT_TRUE(divideParcelas(M("10.00"), 0).isEmpty());
}

// With a day from 1 to 31, the first due date is the next such day, today included, cut to the
// month's length. The later ones add whole months to that first date, and prazos only tells how
// many there are. With any other day tested here, each entry of prazos is added to today as days.
TEST(plano_arit, DueDatesByDayOfMonthOrByDays)
{
    struct Caso {
        QDate hoje;
        int dia;
        QList<int> prazos;
        QStringList esperado;
    };
    // From 5 February with day 30 the first date is cut to the 28th, and March then keeps the
    // 28th. From 31 January, February is cut to the 28th but March is back on the 31st, because
    // months are counted from the first date and not from the previous one.
    const Caso casos[] = {
        {QDate(2026, 3, 10), 31, {30, 60}, {"2026-03-31", "2026-04-30"}},
        {QDate(2026, 2, 5), 30, {30, 60}, {"2026-02-28", "2026-03-28"}},
        {QDate(2026, 6, 15), 10, {30, 60}, {"2026-07-10", "2026-08-10"}},
        {QDate(2026, 6, 15), 0, {30, 60}, {"2026-07-15", "2026-08-14"}},
        {QDate(2026, 12, 20), 5, {0, 30, 60}, {"2027-01-05", "2027-02-05", "2027-03-05"}},
        {QDate(2026, 1, 31), 31, {30, 60, 90}, {"2026-01-31", "2026-02-28", "2026-03-31"}},
        {QDate(2026, 6, 15), 45, {7}, {"2026-06-22"}}, // a stored day beyond 31 counts days
    };
    for (const Caso &k : casos) {
        QStringList got;
        for (const QDate &d : vencimentos(k.hoje, k.dia, k.prazos))
            got << d.toString(Qt::ISODate);
        EXPECT_EQ(got, k.esperado) << k.hoje.toString(Qt::ISODate).toStdString() << " day " << k.dia;
    }
}

// Adds to the common fixture a fixed date, two customers with opposite balances, and payment
// conditions that differ in status, company and number of rows.
class plano : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // The due dates expected below are literals counted from 10 March 2026, so the clock must
        // not follow the real day.
        setRelogio([] { return QDateTime(QDate(2026, 3, 10), QTime(15, 0)); });
        // The instalment rows go in out of order (3, 1, 2), so a plan that relied on insertion
        // order would fail. Condition 1 exists in companies 10 and 20, which shows up a query that
        // forgets the company. The sale keeps key 30 but gets ven_029 = 530, so the tests can tell
        // which number the dialog uses.
        db().execRaw(QStringLiteral(R"(
delete from condicaopagamentoparcela; delete from condicaopagamento;
update venda set ven_029 = 530 where ven_001 = 30 and emp_001 = 10;
update clientes set saldo_atual = 30.00, limite_credito = 500.00, b_limite_fiado = true where cli_001 = 12 and emp_001 = 10;
update clientes set saldo_atual = -40.00, limite_credito = 100.00, b_limite_fiado = true where cli_001 = 13 and emp_001 = 10;
insert into condicaopagamento (id_condicaopagamento, id_empresa, descricao, numero_parcelas, periodicidade_inicio, id_situacao) values
  (1, 10, '3X DIA 31', 3, 31, 4), (2, 10, '30/60', 2, 0, 4), (3, 10, 'INATIVA', 1, 0, 2), (4, 10, 'SEM PARCELAS', 0, 0, 4),
  (1, 20, 'DA FILIAL', 1, 0, 4);
insert into condicaopagamentoparcela (id_condicaopagamento, id_empresa, nro_parcela, dias_prazo) values
  (1, 10, 3, 90), (1, 10, 1, 30), (1, 10, 2, 60), (2, 10, 2, 60), (2, 10, 1, 30), (3, 10, 1, 10), (1, 20, 1, 5);
)"));
    }
    // Clears the clock set in SetUp, so that the fixed date does not reach the tests that run
    // afterwards.
    void TearDown() override { setRelogio({}); }
};

// Uses the database's own month arithmetic as the reference for somaMeses, so dates worked out
// here and in SQL agree.
TEST(plano_pg, MonthAdditionAgreesWithPostgres)
{
    // Mostly month ends, where the target month may be shorter: 31 January plus one month is 28
    // February in 2026 and 29 February in 2024. 28 May is the control, a day that every month has.
    const QDate bases[] = {QDate(2026, 1, 31), QDate(2024, 1, 31), QDate(2024, 2, 29), QDate(2026, 3, 31),
                           QDate(2026, 8, 31), QDate(2026, 12, 30), QDate(2026, 5, 28)};
    for (const QDate &b : bases) {
        // Zero must return the date itself, and twelve months take each base into the next year;
        // 29 February 2024 then becomes 28 February 2025.
        for (int n = 0; n <= 12; ++n) {
            const QDate pg = testsupport::db()
                                 .exec(QStringLiteral("select (cast(:d as date) + make_interval(months => :n))::date"),
                                       Params{{QStringLiteral("d"), b}, {QStringLiteral("n"), n}})
                                 .field(0, 0)
                                 .asDate();
            EXPECT_EQ(somaMeses(b, n), pg) << b.toString(Qt::ISODate).toStdString() << " + " << n;
        }
    }
}

TEST_F(plano, OpensWithTheSaleTheCustomerAndTheBalanceRow)
{
    TfrmVendaFiadoCrediario f(nullptr, VENDA_ITENS, JOSE, M("100.00"));
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Controle de Fiado / Crediário"));
    EXPECT_EQ(f.edVenda->text(), QStringLiteral("530"));
    EXPECT_EQ(f.edDocumento->text(), QStringLiteral("530"));
    EXPECT_EQ(f.lbCliente->text(), QStringLiteral("JOSE DA SILVA"));
    // With the customer given by the caller the code box is closed; ConfirmationRefusals covers
    // the open box.
    EXPECT_FALSE(f.edCodCliente->isEnabled());
    EXPECT_EQ(f.edLancamento->text(), QStringLiteral("10/03/2026"));
    // Active conditions of the company only, the first selected with its day.
    QStringList nomes;
    for (int i = 0; i < f.cbCondicaoPag->count(); ++i)
        nomes << f.cbCondicaoPag->itemText(i);
    EXPECT_EQ(nomes, (QStringList{"3X DIA 31", "30/60", "SEM PARCELAS"}));
    EXPECT_EQ(f.edDiaVencimento->text(), QStringLiteral("31"));
    // Constructing the form creates the balance row alone. The instalments need
    // btGeraParcelasClick, or the dialog being shown through PlanoFiadoDialogo.
    ASSERT_EQ(f.cdsParcelasFiado.size(), 1);
    EXPECT_EQ(f.cdsParcelasFiado[0].documento, QStringLiteral("Saldo do cliente"));
    EXPECT_TRUE(f.cdsParcelasFiado[0].parcela_saldo_cliente);
    EXPECT_EQ(f.cdsParcelasFiado[0].valor, M("30.00"));
    // The balance row falls due today by the fixed clock, whatever day the condition has.
    EXPECT_EQ(f.cdsParcelasFiado[0].vencimento, QDate(2026, 3, 10));
}

TEST_F(plano, GeneratesByDayOfMonthInTheOrderOfTheDays)
{
    TfrmVendaFiadoCrediario f(nullptr, VENDA_ITENS, JOSE, M("100.00"));
    f.btGeraParcelasClick();
    EXPECT_EQ(valores(f.cdsParcelasFiado), (QStringList{"30.00", "23.33", "23.33", "23.34"}));
    // Day 31 from 10 March gives 31 March, then 30 April because that month is shorter, then 31
    // May again.
    EXPECT_EQ(datas(f.cdsParcelasFiado), (QStringList{"2026-03-10", "2026-03-31", "2026-04-30", "2026-05-31"}));
    QStringList docs;
    for (const auto &p : f.cdsParcelasFiado)
        docs << p.documento;
    // Instalments are numbered from 1 after the sale's ven_029; the balance row keeps its own text
    // and takes no number.
    EXPECT_EQ(docs, (QStringList{"Saldo do cliente", "530-1", "530-2", "530-3"}));
    EXPECT_EQ(f.edValorParcelas->text(), M("100.00").toBr(2));
    // The handler is called directly to get its result. It accepts because the rows add up to
    // 100.00 and the balance after the sale, 30 - 100 = -70, is within the limit of 500.00.
    EXPECT_TRUE(f.btConfirmaClick());
    EXPECT_EQ(f.Tag, 1);
    EXPECT_EQ(dialogos.messages(), QStringList());
}

TEST_F(plano, ConditionOfDaysAndConditionWithoutRows)
{
    // Raises the limit so that it cannot be the reason for a refusal: the balance would fall to
    // -140.00, beyond the fixture's 100.00. What is refused below is then the sum of the rows.
    db().execRaw(QStringLiteral("update clientes set limite_credito = 500.00 where cli_001 = 13 and emp_001 = 10"));
    TfrmVendaFiadoCrediario f(nullptr, VENDA_ITENS, LUCIA, M("100.00"));
    // Choosing the condition also brings its stored day into the box; 0 makes the plan count days
    // from today.
    f.cbCondicaoPag->setCurrentIndex(1);
    EXPECT_EQ(f.edDiaVencimento->text(), QStringLiteral("0"));
    f.btGeraParcelasClick();
    // A debt leaves the balance row at 0 and the whole amount split.
    EXPECT_EQ(valores(f.cdsParcelasFiado), (QStringList{"0.00", "50.00", "50.00"}));
    // 10 March plus 30 days is 9 April, and plus 60 days is 9 May.
    EXPECT_EQ(datas(f.cdsParcelasFiado), (QStringList{"2026-03-10", "2026-04-09", "2026-05-09"}));
    f.cbCondicaoPag->setCurrentIndex(2);
    f.btGeraParcelasClick();
    // Generating starts over from the balance row, so the two instalments of the previous
    // condition are gone even though the new one supplies none.
    EXPECT_EQ(valores(f.cdsParcelasFiado), (QStringList{"0.00"}));
    // a condition without instalment rows says so and where to fill them
    ASSERT_EQ(dialogos.messages().size(), 1);
    EXPECT_TRUE(dialogos.messages()[0].startsWith(QStringLiteral("A condição de pagamento \"SEM PARCELAS\" não tem parcelas cadastradas.")))
        << dialogos.messages()[0].toStdString();
    EXPECT_TRUE(dialogos.messages()[0].contains(QStringLiteral("\"CONDIÇÕES DE PAGAMENTO\"")));
    dialogos.clear();
    // The rows add up to 0.00 against a credit of 100.00.
    EXPECT_FALSE(f.btConfirmaClick());
    EXPECT_EQ(dialogos.messages(), (QStringList{"O valor das parcelas é diferente do valor do crediário!"}));
}

TEST_F(plano, WithoutConditionsTheMessageSaysWhereToRegisterAndTheButtonsAddAndRemoveRows)
{
    // Takes the conditions of company 10 out of the active status. The one of company 20 stays
    // active and must still not appear in the box.
    db().execRaw(QStringLiteral("update condicaopagamento set id_situacao = 3 where id_empresa = 10"));
    TfrmVendaFiadoCrediario f(nullptr, VENDA_ITENS, JOSE, M("100.00"));
    // Needed for the isVisible check below, as Qt reports the children of a window not yet shown
    // as not visible.
    f.show();
    EXPECT_EQ(f.cbCondicaoPag->count(), 0);
    f.btGeraParcelas->click();
    ASSERT_EQ(dialogos.messages().size(), 1);
    EXPECT_TRUE(dialogos.messages()[0].startsWith(QStringLiteral("Não há condição de pagamento cadastrada"))) << dialogos.messages()[0].toStdString();
    EXPECT_TRUE(dialogos.messages()[0].contains(QStringLiteral("\"2 - CADASTROS\" > \"CONDIÇÕES DE PAGAMENTO\"")));
    EXPECT_TRUE(dialogos.messages()[0].contains(QStringLiteral("\"Incluir Parcela\"")));
    // The failed generation leaves the balance row in place, so the cashier can go on by hand from
    // there.
    EXPECT_EQ(valores(f.cdsParcelasFiado), (QStringList{"30.00"}));
    dialogos.clear();

    // two rows added by the visible button, typed and confirmed
    ASSERT_TRUE(f.btIncluiParcela->isVisible());
    EXPECT_EQ(f.btIncluiParcela->text(), QStringLiteral("Incluir Parcela"));
    f.btIncluiParcela->click();
    f.btIncluiParcela->click();
    ASSERT_EQ(f.grParcelas->rowCount(), 3);
    // Adding a row moves the cursor to it, ready for typing.
    EXPECT_EQ(f.grParcelas->currentRow(), 2);
    EXPECT_EQ(f.cdsParcelasFiado[1].documento, QStringLiteral("530-1"));
    EXPECT_EQ(f.cdsParcelasFiado[2].documento, QStringLiteral("530-2"));
    // Column 2 is the amount, typed with a decimal comma. Setting the cell's text is enough to
    // post it to cdsParcelasFiado.
    f.grParcelas->item(1, 2)->setText(QStringLiteral("40,00"));
    f.grParcelas->item(2, 2)->setText(QStringLiteral("30,00"));
    // the balance row cannot be removed; an instalment can
    f.grParcelas->setCurrentCell(0, 0);
    f.btExcluiParcela->click();
    EXPECT_EQ(f.cdsParcelasFiado.size(), 3);
    f.grParcelas->setCurrentCell(2, 0);
    f.btExcluiParcela->click();
    EXPECT_EQ(valores(f.cdsParcelasFiado), (QStringList{"30.00", "40.00"}));
    // The new row lands at index 2 again, and 30 + 40 + 30 closes the 100.00.
    f.btIncluiParcela->click();
    f.grParcelas->item(2, 2)->setText(QStringLiteral("30,00"));
    EXPECT_TRUE(f.btConfirmaClick());
    EXPECT_EQ(dialogos.messages(), QStringList());
}

// 40 is no day of a month, so the box falls back to 0 and the first condition's 30, 60 and 90 days
// are counted from 10 March.
TEST_F(plano, TypedDayOutsideTheMonthBecomesZero)
{
    TfrmVendaFiadoCrediario f(nullptr, VENDA_ITENS, JOSE, M("100.00"));
    f.edDiaVencimento->setText(QStringLiteral("40"));
    // Setting the text from code does not move the focus, so the exit handler that checks the day
    // is called by hand.
    f.edDiaVencimentoExit();
    EXPECT_EQ(f.edDiaVencimento->text(), QStringLiteral("0"));
    f.btGeraParcelasClick();
    EXPECT_EQ(datas(f.cdsParcelasFiado), (QStringList{"2026-03-10", "2026-04-09", "2026-05-09", "2026-06-08"}));
}

TEST_F(plano, BalanceCoveringTheCreditConfirmsWithoutGenerating)
{
    // Must come before the form is constructed, which is when the balance is read.
    db().execRaw(QStringLiteral("update clientes set saldo_atual = 150.00 where cli_001 = 12 and emp_001 = 10"));
    TfrmVendaFiadoCrediario f(nullptr, VENDA_ITENS, JOSE, M("100.00"));
    EXPECT_EQ(valores(f.cdsParcelasFiado), (QStringList{"100.00"}));
    f.btGeraParcelasClick();
    // The balance row is capped at the credit, so 150.00 shows as 100.00 and generating has
    // nothing to add.
    EXPECT_EQ(valores(f.cdsParcelasFiado), (QStringList{"100.00"}));
    EXPECT_TRUE(f.btConfirmaClick());
}

TEST_F(plano, GridEditsChangingTheTotalAreRefusedAndTheBalanceRowIsKept)
{
    TfrmVendaFiadoCrediario f(nullptr, VENDA_ITENS, JOSE, M("100.00"));
    f.btGeraParcelasClick();
    f.grParcelas->item(0, 2)->setText(QStringLiteral("50,00")); // the balance row: undone on post
    EXPECT_EQ(f.cdsParcelasFiado[0].valor, M("30.00"));
    EXPECT_EQ(f.grParcelas->item(0, 2)->text(), QStringLiteral("30,00"));
    // The edit itself is accepted. Only the confirmation compares the total, here 30 + 23.33 +
    // 23.33 + 30 = 106.66, with the credit.
    f.grParcelas->item(3, 2)->setText(QStringLiteral("30,00"));
    EXPECT_EQ(f.cdsParcelasFiado[3].valor, M("30.00"));
    EXPECT_FALSE(f.btConfirmaClick());
    EXPECT_EQ(f.Tag, 0);
    // Takes the excess off another row: 30 + 23.33 + 16.67 + 30 = 100.00.
    f.grParcelas->item(2, 2)->setText(QStringLiteral("16,67"));
    f.grParcelas->item(3, 2)->setText(QStringLiteral("30,00"));
    EXPECT_TRUE(f.btConfirmaClick());
    // A single message for the whole test: undoing the edit of the balance row is silent, and so
    // are the accepted edits.
    EXPECT_EQ(dialogos.messages(), (QStringList{"O valor das parcelas é diferente do valor do crediário!"}));
}

TEST_F(plano, AnInstalmentThatDoesNotReadIsRefusedNamingItsRowAndNothingIsPosted)
{
    TfrmVendaFiadoCrediario f(nullptr, VENDA_ITENS, JOSE, M("100.00"));
    f.btGeraParcelasClick();
    ASSERT_EQ(valores(f.cdsParcelasFiado), (QStringList{"30.00", "23.33", "23.33", "23.34"}));
    f.grParcelas->item(2, 0)->setText(QStringLiteral("DOC-X")); // posted: the row's amount reads
    ASSERT_EQ(f.cdsParcelasFiado[2].documento, QStringLiteral("DOC-X"));
    // In turn: no number, two commas, a negative amount, more decimals than a cent allows, and an
    // empty cell, which is not taken as zero.
    for (const char *texto : {"abc", "1,2,3", "-5", "0,005", ""}) {
        SCOPED_TRACE(texto);
        dialogos.clear();
        f.grParcelas->item(2, 2)->setText(QString::fromLatin1(texto));
        ASSERT_EQ(dialogos.messages().size(), 1);
        EXPECT_TRUE(dialogos.messages()[0].contains(QStringLiteral("\"Valor da linha 3\""))) << dialogos.messages()[0].toStdString();
        // Data and grid part here on purpose: the list keeps the last good amounts, while the cell
        // keeps the typed text and the cursor goes to it for correction.
        EXPECT_EQ(valores(f.cdsParcelasFiado), (QStringList{"30.00", "23.33", "23.33", "23.34"}));
        EXPECT_EQ(f.grParcelas->item(2, 2)->text(), QString::fromLatin1(texto));
        EXPECT_EQ(f.grParcelas->currentRow(), 2);
        EXPECT_EQ(f.grParcelas->currentColumn(), 2);
        // The confirmation refuses it too, even from another row.
        f.grParcelas->setCurrentCell(1, 0);
        dialogos.clear();
        // The list still adds up to 100.00 at this point, so checking the total alone would let
        // the plan through; the cell's text has to be read as well.
        EXPECT_FALSE(f.btConfirmaClick());
        EXPECT_EQ(f.Tag, 0);
        ASSERT_EQ(dialogos.messages().size(), 1);
        EXPECT_TRUE(dialogos.messages()[0].contains(QStringLiteral("\"Valor da linha 3\"")));
        EXPECT_EQ(f.grParcelas->item(2, 2)->text(), QString::fromLatin1(texto));
    }
    // Nothing else of that row is posted while its amount does not read; corrected, it confirms.
    dialogos.clear();
    f.grParcelas->item(2, 0)->setText(QStringLiteral("DOC-Y"));
    // Editing the document of the row repeats the complaint about its amount, since the row is
    // posted as a whole.
    EXPECT_EQ(dialogos.messages().size(), 1);
    EXPECT_EQ(f.cdsParcelasFiado[2].documento, QStringLiteral("DOC-X"));
    dialogos.clear();
    f.grParcelas->item(2, 2)->setText(QStringLiteral("23,33"));
    EXPECT_TRUE(f.btConfirmaClick());
    EXPECT_EQ(dialogos.messages(), QStringList());
}

// Each block builds its own form, but the messages are left to pile up and are compared once at
// the end, so the order of the blocks matters.
TEST_F(plano, ConfirmationRefusals)
{
    {
        // No customer: the box is open, and a code not found clears it.
        TfrmVendaFiadoCrediario f(nullptr, VENDA_ITENS, 0, M("100.00"));
        EXPECT_TRUE(f.edCodCliente->isEnabled());
        f.edCodCliente->setText(QStringLiteral("999"));
        // The unknown code gives the first "Cliente não informado!", and confirming without a
        // customer gives the second.
        f.edCodClienteExit();
        EXPECT_EQ(f.id_cliente, 0);
        EXPECT_TRUE(f.edCodCliente->text().isEmpty());
        f.btGeraParcelasClick();
        EXPECT_FALSE(f.btConfirmaClick());
        f.edCodCliente->setText(QStringLiteral("12"));
        f.edCodClienteExit();
        EXPECT_EQ(f.id_cliente, JOSE);
        EXPECT_EQ(f.lbCliente->text(), QStringLiteral("JOSE DA SILVA"));
    }
    {
        // Over the limit: -40 - 100 < -100.
        TfrmVendaFiadoCrediario f(nullptr, VENDA_ITENS, LUCIA, M("100.00"));
        f.btGeraParcelasClick();
        EXPECT_FALSE(f.btConfirmaClick());
    }
    {
        TfrmVendaFiadoCrediario f(nullptr, VENDA_ITENS, JOSE, M("100.00"));
        f.btGeraParcelasClick();
        f.grParcelas->item(1, 2)->setText(QStringLiteral("0"));
        // 46.66 is twice 23.33, so the total stays at 100.00 and the zero row is the only reason
        // left to refuse.
        f.grParcelas->item(2, 2)->setText(QStringLiteral("46,66"));
        EXPECT_FALSE(f.btConfirmaClick());
    }
    EXPECT_EQ(dialogos.messages(),
              (QStringList{"Cliente não informado!", "Cliente não informado!",
                           "O cliente LUCIA SOUZA não possui saldo suficiente!\r\nSaldo: R$ -40,00\r\nLimite: R$ 100,00",
                           "Foi informada parcela de valor zero!"}));
}

TEST_F(plano, ThePlanAsTheClosingsCallIt)
{
    PlanoFiadoDialogo p;
    // Unseen: confirmed at once with the balance row, which covers the whole credit here.
    db().execRaw(QStringLiteral("update clientes set saldo_atual = 150.00 where cli_001 = 12 and emp_001 = 10"));
    // The last argument tells whether the dialog is shown. With false nobody can generate
    // instalments, so the plan succeeds only if the balance row alone makes up the credit.
    auto r = p.executa(nullptr, VENDA_ITENS, JOSE, M("100.00"), false);
    EXPECT_TRUE(r.confirmado);
    EXPECT_EQ(r.id_cliente, JOSE);
    EXPECT_EQ(valores(r.parcelas), (QStringList{"100.00"}));
    EXPECT_TRUE(r.parcelas[0].parcela_saldo_cliente);
    // Unseen with something left to split: the plan's own refusal.
    db().execRaw(QStringLiteral("update clientes set saldo_atual = 30.00 where cli_001 = 12 and emp_001 = 10"));
    // The balance row is now 30.00 of the 100.00, and the unseen plan does not generate the rest
    // by itself.
    r = p.executa(nullptr, VENDA_ITENS, JOSE, M("100.00"), false);
    EXPECT_FALSE(r.confirmado);
    EXPECT_EQ(dialogos.messages(), (QStringList{"O valor das parcelas é diferente do valor do crediário!"}));
    // Shown: the cashier generates and confirms.
    dialogos.answerDialog([](QDialog *d) {
        // Returning 0, the value of QDialog::Rejected, ends an unexpected dialog as cancelled, so
        // the test fails without using a null pointer.
        auto *f = qobject_cast<TfrmVendaFiadoCrediario *>(d);
        EXPECT_NE(f, nullptr);
        if (!f)
            return 0;
        f->btGeraParcelas->click();
        f->btConfirma->click();
        // Passes on the result that the form's own buttons set, so the outcome comes from the real
        // click and not from the test.
        return f->result();
    });
    r = p.executa(nullptr, VENDA_ITENS, JOSE, M("100.00"), true);
    EXPECT_TRUE(r.confirmado);
    // The shown plan already opens with its instalments, so generating again has to replace them;
    // appending would leave seven rows.
    EXPECT_EQ(valores(r.parcelas), (QStringList{"30.00", "23.33", "23.33", "23.34"}));
    // Left with Cancel.
    dialogos.answerDialog([](QDialog *d) {
        static_cast<TfrmVendaFiadoCrediario *>(d)->btCancela->click();
        return d->result();
    });
    EXPECT_FALSE(p.executa(nullptr, VENDA_ITENS, JOSE, M("100.00"), true).confirmado);
}

// Shown to the cashier with the customer known, the plan opens with the first condition's instalments, so one
// "Confirmar" closes it; another condition chosen puts its own in their place.
TEST_F(plano, ShownItOpensWithTheInstalmentsOfTheConditionChosen)
{
    PlanoFiadoDialogo p;
    db().execRaw(QStringLiteral("update clientes set saldo_atual = 30.00 where cli_001 = 12 and emp_001 = 10"));
    // 100,00 less the balance of 30,00 is 70,00 to split: in three, 23,33 twice and the rest on the last; in two, 35,00.
    const Currency resto = M("100.00") - M("30.00");
    const Currency terco = M("23.33");
    // The last value is the rest less two thirds, 70.00 - 46.66 = 23.34, so the expected rows add
    // up to the credit by construction.
    const QStringList tres{"30.00", terco.toString(2), terco.toString(2), (resto - terco - terco).toString(2)};
    const QStringList duas{"30.00", M("35.00").toString(2), (resto - M("35.00")).toString(2)};
    // Only the confirm button is clicked, so the instalments must have been there when the dialog
    // opened.
    dialogos.answerDialog([](QDialog *d) {
        static_cast<TfrmVendaFiadoCrediario *>(d)->btConfirma->click();
        return d->result();
    });
    auto r = p.executa(nullptr, VENDA_ITENS, JOSE, M("100.00"), true);
    EXPECT_TRUE(r.confirmado);
    EXPECT_EQ(valores(r.parcelas), tres);
    dialogos.answerDialog([](QDialog *d) {
        auto *f = static_cast<TfrmVendaFiadoCrediario *>(d);
        f->cbCondicaoPag->setCurrentIndex(1); // "30/60"
        // No click on the generate button comes before this, so the change of condition alone must
        // have swapped three instalments for two.
        f->btConfirma->click();
        return d->result();
    });
    r = p.executa(nullptr, VENDA_ITENS, JOSE, M("100.00"), true);
    EXPECT_TRUE(r.confirmado);
    EXPECT_EQ(valores(r.parcelas), duas);
    // Neither run may raise a message, which shows that the plans were accepted at the first
    // click.
    EXPECT_EQ(dialogos.messages(), QStringList());
}

} // namespace
