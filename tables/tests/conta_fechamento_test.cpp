// The closing screen's sums: calculated fields, paid/remaining/change, the discount both ways, payment lines.
#include "tables/ContaFechamento.h"
#include "tables/JuncaoComandas.h"

#include "testsupport/ScriptedDialogs.h"

#include <gtest/gtest.h>

using core::Currency;
using tables::ContaFechamento;
using tables::LinhaPagamento;

namespace {

// Verifies the arithmetic of the closing without a database. A test fills the fields of
// ContaFechamento, reads the calculated amounts and changes the fields again, since the results
// follow the current values. Amounts are written as decimal text so that the cents are exact, and
// ties round to the even cent throughout. The payment lines go through insereParcela, which
// decides whether to merge, add or refuse.
Currency C(const char *v)
{
    return Currency::fromString(QString::fromLatin1(v));
}

// The account is 9 for credit-account lines and 3 for the others, so the merge test can see which
// accounts survive insertion.
LinhaPagamento linha(int forma, const char *valor, bool dinheiro, bool antecipado = false, bool fiado = false)
{
    LinhaPagamento l;
    l.id_formapgto = forma;
    l.valor = C(valor);
    l.dinheiro = dinheiro;
    l.antecipado = antecipado;
    l.fiado = fiado;
    l.id_conta = fiado ? 9 : 3;
    return l;
}

} // namespace

TEST(conta_fechamento, PaymentsLeaveExactRemainingAndChange)
{
    ContaFechamento c;
    c.valor_venda = C("10.00");
    c.pagamentos = {linha(1, "3.33", true), linha(2, "6.67", false)};
    EXPECT_EQ(c.valor_restante(), Currency());
    EXPECT_EQ(c.valor_troco(), Currency());
    c.pagamentos << linha(3, "5", false);
    // Payments now add up to 15 against a sale of 10, and the excess of 5 is the change.
    EXPECT_EQ(c.valor_troco(), C("5"));
    c.pagamentos = {linha(1, "3.33", true)};
    EXPECT_EQ(c.valor_restante(), C("6.67"));
}

TEST(conta_fechamento, PerPersonWithAndWithoutAdvance)
{
    ContaFechamento c;
    c.valor_venda = C("100");
    c.nro_pessoas = 3;
    EXPECT_EQ(c.valor_pessoa(), C("33.33"));
    EXPECT_EQ(c.valor_pessoa_total(), C("33.33"));
    c.pagamentos = {linha(1, "40", true, true)};
    // The advance is taken off before dividing: (100 - 40) / 3 = 20.
    EXPECT_EQ(c.valor_pessoa(), C("20"));
    c.nro_pessoas = 0;
    // Zero people counts as one, so the whole 60 falls to a single person and nothing is divided
    // by zero.
    EXPECT_EQ(c.valor_pessoa(), C("60"));
    // Ties go to the even cent.
    c.pagamentos.clear();
    c.valor_venda = C("0.25");
    c.nro_pessoas = 2;
    EXPECT_EQ(c.valor_pessoa(), C("0.12"));
}

TEST(conta_fechamento, DiscountBothWays)
{
    ContaFechamento c;
    c.valor_venda = C("100");
    c.aplicaDescontoPercentual(C("10"));
    EXPECT_EQ(c.desconto, C("10"));
    EXPECT_EQ(c.valor_total_venda(), C("90"));
    // Replaces the earlier discount of 10 and does not add to it: 5 on a base of 100 is 5 %.
    c.aplicaDescontoValor(C("5"));
    EXPECT_EQ(c.desconto_percent, C("5"));
    // The base holds the service charge and the couvert.
    c.valor_tx = C("10");
    c.couvert_m = C("5");
    c.nro_couvert_m = 2;
    c.aplicaDescontoValor(C("12"));
    // The base is 100 + 10 + 2 x 5 = 120, and 12 of 120 is 10 %.
    EXPECT_EQ(c.desconto_percent, C("10"));
    ContaFechamento zero;
    // With nothing sold the base is zero, and the percentage stays at zero instead of dividing by
    // it.
    zero.aplicaDescontoValor(C("5"));
    EXPECT_EQ(zero.desconto_percent, Currency());
}

TEST(conta_fechamento, ServiceCharge)
{
    // Both amounts after the base are left out of the charge: 10 % of 100 - 20 - 10 = 7. The first
    // flag turns the charge on and the second waives it.
    EXPECT_EQ(ContaFechamento::taxaServico(true, false, C("100"), C("20"), C("10")), C("7"));
    EXPECT_EQ(ContaFechamento::taxaServico(true, true, C("100"), C("0"), C("0")), Currency());
    EXPECT_EQ(ContaFechamento::taxaServico(false, false, C("100"), C("0"), C("0")), Currency());
    // Rounded to the cent once, halves to the even cent: the total the screen shows is the charge's sum.
    EXPECT_EQ(ContaFechamento::taxaServico(true, false, C("85.55"), C("0"), C("0")), C("8.56"));
    // 10 % of 85.65 is 8.565, a tie that goes down to the even 8.56. For 85.55 the tie 8.555 goes
    // up to the same 8.56, while 8.557 is no tie and rounds normally.
    EXPECT_EQ(ContaFechamento::taxaServico(true, false, C("85.65"), C("0"), C("0")), C("8.56"));
    EXPECT_EQ(ContaFechamento::taxaServico(true, false, C("85.57"), C("0"), C("0")), C("8.56"));
    ContaFechamento c;
    c.valor_venda = C("85.55");
    c.valor_tx = ContaFechamento::taxaServico(true, false, c.valor_venda, C("0"), C("0"));
    EXPECT_EQ(c.valor_total_venda(), C("94.11"));
    // The join of comandas shows the same charge.
    tables::ItemJuncao i;
    i.valor_total = C("85.55");
    const tables::TotaisJuncao t = tables::totaisJuncao({i}, true);
    EXPECT_EQ(t.servicos, C("8.56"));
    EXPECT_EQ(t.total, C("94.11"));
}

TEST(conta_fechamento, PaymentLinesMerge)
{
    testsupport::ScriptedDialogs dialogos;
    QList<LinhaPagamento> l;
    ASSERT_TRUE(tables::insereParcela(l, dialogos, linha(1, "40", true, true))); // advance cash line
    ASSERT_TRUE(tables::insereParcela(l, dialogos, linha(1, "50", true)));
    ASSERT_TRUE(tables::insereParcela(l, dialogos, linha(1, "50", true)));
    // The two cash payments of 50 became one line of 100, while the advance of 40 in the same form
    // stayed separate.
    ASSERT_EQ(l.size(), 2);
    EXPECT_EQ(l[0].valor, C("40"));
    EXPECT_EQ(l[1].valor, C("100"));
    // Two credit-account payments merge, into an advance line too.
    ASSERT_TRUE(tables::insereParcela(l, dialogos, linha(5, "30", false, true, true)));
    ASSERT_TRUE(tables::insereParcela(l, dialogos, linha(5, "20", false, false, true)));
    ASSERT_EQ(l.size(), 3);
    EXPECT_EQ(l[2].valor, C("50"));
    EXPECT_EQ(l[2].id_conta, 9);
    // Cards never merge, and an amount rounds to two decimals, ties to the even cent.
    ASSERT_TRUE(tables::insereParcela(l, dialogos, linha(3, "10.015", false)));
    ASSERT_TRUE(tables::insereParcela(l, dialogos, linha(3, "10", false)));
    ASSERT_EQ(l.size(), 5);
    // 10.015 is a tie, and 10.02 is the neighbour with the even cent.
    EXPECT_EQ(l[3].valor, C("10.02"));
    EXPECT_EQ(l[4].valor, C("10"));
    // The line came in with account 3; the account is kept only for credit-account payments and
    // cleared for a card.
    EXPECT_EQ(l[3].id_conta, 0);
    // The amount is rounded before it is checked: 0.004 becomes 0.00 and is refused, leaving the
    // list as it was.
    EXPECT_FALSE(tables::insereParcela(l, dialogos, linha(3, "0.004", false)));
    EXPECT_EQ(dialogos.messages(), QStringList{QStringLiteral("Valor inválido!")});
    EXPECT_EQ(l.size(), 5);
}
