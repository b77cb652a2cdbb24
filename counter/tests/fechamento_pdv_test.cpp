// The checkout closing's arithmetic and decisions, as tables of cases.
#include "counter/FechamentoPDV.h"
#include "tables/ConfirmacaoFechamento.h"
#include "testsupport/Dinheiro.h"

#include <gtest/gtest.h>

using namespace counter;
using core::Currency;

namespace {

using testsupport::M;

// Each row hands calculaTotal the item total, the adjustment chosen, the figure typed for it and
// the sale's stored discount and surcharge. The result carries both adjustments as amounts, so a
// percentage comes back converted: 10 % of 33.30 gives a discount of 3.33 and a total of 29.97.
TEST(fechamento_pdv, TotalWithItsFourAdjustments)
{
    struct Caso {
        const char *itens;
        TipoAjuste tipo;
        // p counts as a percentage or as an amount according to tipo, and has no effect under
        // Nenhum: the last row passes 9 and still gets 50.00 - 3.00 + 1.00 = 48.00.
        const char *p, *desc_venda, *acr_venda;
        const char *desconto, *acrescimo, *total;
    };
    // An adjustment chosen on the screen replaces the stored ones instead of adding to them. In
    // the fourth row the stored surcharge of 4 is dropped, and 20.00 - 2.50 leaves 17.50.
    const Caso casos[] = {
        {"33.30", TipoAjuste::DescontoPercentual, "10", "0", "0", "3.33", "0.00", "29.97"},
        {"20.00", TipoAjuste::AcrescimoValor, "5", "0", "0", "0.00", "5.00", "25.00"},
        {"25.00", TipoAjuste::AcrescimoPercentual, "12", "0", "0", "0.00", "3.00", "28.00"},
        {"20.00", TipoAjuste::DescontoValor, "2.50", "0", "4", "2.50", "0.00", "17.50"},
        // A percentage chosen after a surcharge zeroes the surcharge.
        {"20.00", TipoAjuste::DescontoPercentual, "5", "0", "5", "1.00", "0.00", "19.00"},
        // Halves go to the even cent: 12.5 % of 0.20 = 0.025 -> 0.02; of 0.60 = 0.075 -> 0.08.
        {"0.20", TipoAjuste::DescontoPercentual, "12.5", "0", "0", "0.02", "0.00", "0.18"},
        {"0.60", TipoAjuste::AcrescimoPercentual, "12.5", "0", "0", "0.00", "0.08", "0.68"},
        // Nothing selected: the stored discount and surcharge.
        {"50.00", TipoAjuste::Nenhum, "9", "3.00", "1.00", "3.00", "1.00", "48.00"},
    };
    for (const Caso &k : casos) {
        const TotalVenda t = calculaTotal(M(k.itens), k.tipo, M(k.p), M(k.desc_venda), M(k.acr_venda));
        EXPECT_EQ(t.desconto.toString(2), QString::fromLatin1(k.desconto)) << k.itens << " " << k.p;
        EXPECT_EQ(t.acrescimo.toString(2), QString::fromLatin1(k.acrescimo)) << k.itens << " " << k.p;
        EXPECT_EQ(t.valor_total_venda.toString(2), QString::fromLatin1(k.total)) << k.itens << " " << k.p;
    }
}

// The three payments are summed and the difference from the total goes to one side: 40.00 paid on
// 42.30 leaves 2.30 owed, while 50.00 gives 7.70 of change. The other side is zero rather than
// negative, and an exact payment leaves both at zero.
TEST(fechamento_pdv, PaidOwedAndChange)
{
    struct Caso {
        const char *total, *p1, *p2, *p3, *pago, *restante, *troco;
    };
    const Caso casos[] = {
        {"42.30", "50.00", "0", "0", "50.00", "0.00", "7.70"},
        {"42.30", "40.00", "0", "0", "40.00", "2.30", "0.00"},
        {"100.00", "60.00", "50.00", "0", "110.00", "0.00", "10.00"},
        {"100.00", "30.00", "30.00", "40.00", "100.00", "0.00", "0.00"},
        {"0.00", "0", "0", "0", "0.00", "0.00", "0.00"},
    };
    for (const Caso &k : casos) {
        const ValorPago v = CalculaValorPago(M(k.total), M(k.p1), M(k.p2), M(k.p3));
        EXPECT_EQ(v.total_pago.toString(2), QString::fromLatin1(k.pago));
        EXPECT_EQ(v.valor_restante.toString(2), QString::fromLatin1(k.restante)) << k.total << " " << k.p1;
        EXPECT_EQ(v.valor_troco.toString(2), QString::fromLatin1(k.troco)) << k.total << " " << k.p1;
    }
}

// With both amounts stored the discount wins, so 3.00 and 1.00 open as a discount of 3.00. The
// surcharge is shown when the discount is zero, and Nenhum when both are zero.
TEST(fechamento_pdv, StartStateShowsTheStoredAdjustmentInValue)
{
    EXPECT_EQ(ajusteInicial(M("3.00"), M("1.00")).tipo, TipoAjuste::DescontoValor);
    EXPECT_EQ(ajusteInicial(M("3.00"), M("1.00")).valor, M("3.00"));
    EXPECT_EQ(ajusteInicial(M("0"), M("1.50")).tipo, TipoAjuste::AcrescimoValor);
    EXPECT_EQ(ajusteInicial(M("0"), M("1.50")).valor, M("1.50"));
    EXPECT_EQ(ajusteInicial(M("0"), M("0")).tipo, TipoAjuste::Nenhum);
}

// aposValorLinha decides from the row just filled, the amount still owed and what rows 2 and 3
// hold. With nothing owed, a later row stays open if it holds an amount and closes if it is empty.
// With something owed, the next row is opened: 10 owed after row 1 opens row 2, and 3 owed after
// row 2 opens row 3.
TEST(fechamento_pdv, RowsEnabledAfterEachAmount)
{
    struct Caso {
        int linha;
        const char *restante, *p2, *p3;
        bool l2, l3;   // before
        bool e2, e3;   // after
        // Row to go to next, counted from 1, or 0 when nothing is owed. Row 3 has no row after it,
        // so an amount still owed there leads back to row 1.
        int foco;
    };
    const Caso casos[] = {
        {1, "0", "0", "0", true, true, false, false, 0},
        {1, "0", "5", "0", true, true, true, false, 0},
        {1, "0", "0", "5", false, true, false, true, 0},
        {1, "10", "0", "0", false, false, true, false, 2},
        {1, "10", "5", "0", false, false, true, true, 2},
        {2, "0", "5", "0", true, true, true, false, 0},
        {2, "3", "5", "0", true, false, true, true, 3},
        {3, "0", "5", "5", true, true, true, true, 0},
        {3, "1", "5", "5", true, true, true, true, 1},
    };
    for (const Caso &k : casos) {
        const EstadoLinhas e = aposValorLinha(k.linha, M(k.restante), M(k.p2), M(k.p3), k.l2, k.l3);
        EXPECT_EQ(e.linha2, k.e2) << k.linha << " " << k.restante;
        EXPECT_EQ(e.linha3, k.e3) << k.linha << " " << k.restante;
        EXPECT_EQ(e.foco, k.foco) << k.linha << " " << k.restante;
    }
}

// insereParcela adds a cash amount to an existing entry only when the form and the advance flag
// both match. The 5.00 advance therefore stays apart from the 10.00 in cash of the same form,
// which later grows by 2.50 to 12.50. The two card payments of 7.00 remain separate entries.
TEST(fechamento_pdv, PaymentListMergesCashOfOneForm)
{
    QList<tables::LinhaPagamento> l;
    tables::LinhaPagamento dinheiro{1, QStringLiteral("DINHEIRO"), M("10.00"), true, false, false, 0, {}};
    tables::LinhaPagamento adiantado{1, QStringLiteral("DINHEIRO"), M("5.00"), true, true, false, 0, {}};
    tables::LinhaPagamento cartao{2, QStringLiteral("CARTAO"), M("7.00"), false, false, false, 0, {}};
    EXPECT_TRUE(insereParcela(l, adiantado));
    EXPECT_TRUE(insereParcela(l, dinheiro));
    EXPECT_TRUE(insereParcela(l, cartao));
    EXPECT_TRUE(insereParcela(l, cartao));
    dinheiro.valor = M("2.50");
    EXPECT_TRUE(insereParcela(l, dinheiro));
    // A zero amount is refused with false and leaves the list as it was, so four entries are
    // expected below.
    dinheiro.valor = M("0");
    EXPECT_FALSE(insereParcela(l, dinheiro));
    QStringList got;
    for (const auto &p : l)
        got << QStringLiteral("%1 %2 %3").arg(p.id_formapgto).arg(p.valor.toString(2)).arg(p.antecipado);
    EXPECT_EQ(got, (QStringList{"1 5.00 1", "1 12.50 0", "2 7.00 0", "2 7.00 0"}));
}

// The amount paid comes first and the total second. One cent short is an underpayment; an exact or
// larger payment is not.
TEST(fechamento_pdv, Underpayment)
{
    EXPECT_TRUE(pagamentoInsuficiente(M("42.29"), M("42.30")));
    EXPECT_FALSE(pagamentoInsuficiente(M("42.30"), M("42.30")));
    EXPECT_FALSE(pagamentoInsuficiente(M("42.2999"), M("42.30"))); // compared after rounding to cents
    EXPECT_FALSE(pagamentoInsuficiente(M("50.00"), M("42.30")));
}

// linhaTroco picks the row that gives the change back. A cash row must hold at least the change:
// 5.00 in cash cannot return 8.00. The refusal text depends on why no row fits: no cash row at
// all, cash that is too small, or no suitable row even with the other forms admitted.
TEST(fechamento_pdv, ChangeRow)
{
    const QString superior = QStringLiteral("O valor recebido é superior ao valor da venda!");
    const QString insuficiente = QStringLiteral("Não é possível devolver troco pois o valor recebido em dinheiro é insuficiente!");
    const QString nenhuma = QStringLiteral("Não é possível devolver troco em nenhuma forma de pagamento informada!");
    // The fields are form, amount, cash flag, credit flag and credit account; the last two are
    // left out for rows that are not credit.
    const LinhaTela cartao60{2, M("60.00"), false}, dinheiro50{1, M("50.00"), true}, cartao110{2, M("110.00"), false},
        dinheiro5{1, M("5.00"), true}, vazia{0, M("0"), false}, cheque3{3, M("3.00"), false}, dinheiro20{4, M("20.00"), true},
        fiado110{7, M("110.00"), false, true, 70}, fiadoCodigoDinheiro50{8, M("50.00"), true, true, 80};
    struct Caso {
        QList<LinhaTela> linhas;
        const char *troco;
        // Admits rows that are not cash. With 5.00 in cash and 60.00 on card, a change of 8.00 is
        // refused while this is false and goes to the card row once it is true.
        bool todas;
        // Index counted from 0, or -1 for no row. A -1 with an empty recusa means there is no
        // change to give, as in the 0.00 case.
        int linha;
        QString recusa;
    };
    const Caso casos[] = {
        {{dinheiro50, vazia, vazia}, "7.70", false, 0, {}},
        {{cartao60, dinheiro50, vazia}, "10.00", false, 1, {}},
        {{cartao110, vazia, vazia}, "10.00", false, -1, superior},
        {{cartao110, vazia, vazia}, "10.00", true, 0, {}},
        {{dinheiro5, cartao60, vazia}, "8.00", false, -1, insuficiente},
        {{dinheiro5, cartao60, vazia}, "8.00", true, 1, {}},
        {{dinheiro5, cheque3, vazia}, "8.00", true, -1, nenhuma},
        // The last cash row gives it.
        {{dinheiro50, dinheiro20, vazia}, "10.00", false, 1, {}},
        {{dinheiro50, vazia, vazia}, "0.00", false, -1, {}},
        // A credit row never gives it, not even one whose form has the cash code.
        {{fiado110, vazia, vazia}, "10.00", true, -1, nenhuma},
        {{fiado110, cartao60, vazia}, "70.00", true, -1, nenhuma},
        {{fiado110, cartao60, vazia}, "50.00", true, 1, {}},
        {{dinheiro50, fiadoCodigoDinheiro50, vazia}, "10.00", false, 0, {}},
        {{fiadoCodigoDinheiro50, vazia, vazia}, "10.00", false, -1, superior},
    };
    for (const Caso &k : casos) {
        const LinhaTroco t = linhaTroco(k.linhas, M(k.troco), k.todas);
        EXPECT_EQ(t.linha, k.linha) << k.troco << " " << k.todas;
        EXPECT_EQ(t.recusa, k.recusa) << k.troco << " " << k.todas;
    }
}

// Both functions answer with a row number counted from 1, and 0 when nothing is wrong, unlike
// linhaTroco, whose index starts at 0.
TEST(fechamento_pdv, RepeatedAndMissingForms)
{
    const auto L = [](int f, const char *v) { return LinhaTela{f, M(v), false}; };
    EXPECT_EQ(formaRepetida({L(1, "10"), L(0, "0"), L(0, "0")}), 0);
    // The later row of the pair is reported, since that is the one repeating a form already used.
    // Rows without a form do not count as repeats of one another.
    EXPECT_EQ(formaRepetida({L(1, "10"), L(1, "5"), L(0, "0")}), 2);
    EXPECT_EQ(formaRepetida({L(1, "10"), L(2, "5"), L(1, "1")}), 3);
    EXPECT_EQ(formaRepetida({L(1, "10"), L(2, "5"), L(2, "1")}), 3);
    EXPECT_EQ(formaNaoInformada({L(1, "10"), L(0, "0"), L(0, "0")}), 0);
    // A missing form matters only where there is an amount: row 2 is reported for its 5, while the
    // empty row 3 is passed over. With several such rows the first is reported.
    EXPECT_EQ(formaNaoInformada({L(1, "10"), L(0, "5"), L(0, "0")}), 2);
    EXPECT_EQ(formaNaoInformada({L(0, "10"), L(0, "5"), L(0, "0")}), 1);
}

// The credit amounts are summed, 60.00 + 40.00 = 100.00, and the whole goes to account 70 of the
// first credit row, although the second row names account 80. The cash row adds nothing.
TEST(fechamento_pdv, EveryCreditRowIsChargedOnTheFirstCreditAccount)
{
    const LinhaTela fiadoA{7, M("60.00"), false, true, 70}, fiadoB{8, M("40.00"), false, true, 80},
        dinheiro{1, M("10.00"), true}, vazioFiado{7, M("0"), false, true, 70};
    Fiado f = valorFiadoLinhas({fiadoA, fiadoB, dinheiro});
    EXPECT_EQ(f.valor, M("100.00"));
    EXPECT_EQ(f.id_conta, 70);
    EXPECT_EQ(f.primeira_linha, 0);
    // A credit row with a zero amount is skipped when looking for the first one, so the account
    // and the index, counted from 0, come from the third row.
    f = valorFiadoLinhas({vazioFiado, dinheiro, fiadoB});
    EXPECT_EQ(f.valor, M("40.00"));
    EXPECT_EQ(f.id_conta, 80);
    EXPECT_EQ(f.primeira_linha, 2);
    f = valorFiadoLinhas({dinheiro});
    EXPECT_EQ(f.valor, Currency());
    EXPECT_EQ(f.primeira_linha, -1);
}

TEST(fechamento_pdv, CopiesRuleForEveryRouteCreditAndCount)
{
    // F: a SAT, NFC-e or fiscal-printer document was chosen (not the queue); C: credit sale; N: copies.
    struct Caso {
        bool f, c;
        int vias[3]; // printed for N = 1, 2, 3
    };
    // Without a fiscal document the count is N itself. With one, a copy is taken off, but a credit
    // sale keeps at least one: N = 1 gives 0 for an ordinary sale and 1 for credit.
    const Caso casos[] = {
        {false, false, {1, 2, 3}},
        {false, true, {1, 2, 3}},
        {true, false, {0, 1, 2}},
        {true, true, {1, 1, 2}},
    };
    for (const Caso &k : casos)
        for (int n = 1; n <= 3; ++n) {
            EXPECT_EQ(tables::viasRecibo(true, k.f, k.c, n), k.vias[n - 1]) << k.f << k.c << n;
            // With the first argument false nothing is printed, whatever the other three say.
            EXPECT_EQ(tables::viasRecibo(false, k.f, k.c, n), 0) << k.f << k.c << n;
        }
    int perguntas = 0;
    // Counts how often the question is put and answers 3, so an answer that was used can be told
    // from the fixed results 1 and 2.
    const auto pergunta = [&] { ++perguntas; return 3; };
    EXPECT_EQ(viasPedidas(true, true, true, pergunta), 2);
    EXPECT_EQ(viasPedidas(true, false, true, pergunta), 3);
    EXPECT_EQ(viasPedidas(true, false, false, pergunta), 1);
    EXPECT_EQ(viasPedidas(false, false, true, pergunta), 1);
    // Of the four calls just the second asked; the others settle the number without troubling the
    // cashier.
    EXPECT_EQ(perguntas, 1);
}

} // namespace
