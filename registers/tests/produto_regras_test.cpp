// The product's rule classes: prices, margin and sizes; happy hour and promotion checks.
#include "registers/Produto.h"

#include <gtest/gtest.h>

#include <functional>

using namespace core;
using namespace registers;

namespace {

// Money in the cases is written as text with a dot, such as "20.01", and parsed straight into
// Currency, so the comparisons at the limits are made on decimal values without a detour through a
// floating-point literal.
Currency R(const char *t)
{
    return Currency::fromString(QString::fromLatin1(t));
}

// One row of the price table. The loop hands the same PrecosProduto first to passos, which changes
// it through the rules, and then to confere, which gets it const and so can only look.
struct CasoPreco {
    // Goes into SCOPED_TRACE, so a failure inside a lambda names the row it came from.
    const char *nome;
    // Sets fields the way a form would and then calls the rule that belongs to the changed field.
    // Expectations on states in between stand here, because a later step overwrites them.
    std::function<void(PrecosProduto &)> passos;
    std::function<void(const PrecosProduto &)> confere;
};

} // namespace

TEST(produtoRegras, PricesMarginAndSizes)
{
    const CasoPreco casos[] = {
        {"cost 10 and margin 50 give 15; price 20 then gives margin 100",
         [](PrecosProduto &p) {
             // 10 + 50% of 10 = 15. The second half goes the other way: with cost 10 a price of 20
             // is a gain of 10, which is 100% of the cost.
             p.custo = R("10");
             p.margem = R("50");
             RegrasPreco::custoOuMargemAlterados(p);
             EXPECT_EQ(p.venda, R("15.00"));
             p.venda = R("20");
             RegrasPreco::vendaAlterada(p);
         },
         [](const PrecosProduto &p) { EXPECT_EQ(p.margem, R("100")); }},
        {"cost 10, ingredients 5, margin 20 give 18",
         [](PrecosProduto &p) {
             // The margin is applied to both costs together: (10 + 5) * 1.20 = 18. On the cost
             // alone it would give 12, or 17 with the ingredients added afterwards.
             p.custo = R("10");
             p.custoIngr = R("5");
             p.margem = R("20");
             RegrasPreco::custoOuMargemAlterados(p);
         },
         [](const PrecosProduto &p) { EXPECT_EQ(p.venda, R("18")); }},
        {"cost 0 and any margin give the cost",
         [](PrecosProduto &p) {
             // The old price of 9 is there to be overwritten: with cost 0 the result is 0 whatever
             // the margin, and not the price that was there before.
             p.venda = R("9");
             p.margem = R("30");
             RegrasPreco::custoOuMargemAlterados(p);
         },
         [](const PrecosProduto &p) { EXPECT_EQ(p.venda, R("0")); }},
        {"a negative cost is the price",
         [](PrecosProduto &p) {
             // A cost below zero is copied as it is. With the margin applied, -2 and 30% would
             // give -2.60.
             p.custo = R("-2");
             p.margem = R("30");
             RegrasPreco::custoOuMargemAlterados(p);
         },
         [](const PrecosProduto &p) { EXPECT_EQ(p.venda, R("-2")); }},
        {"cost 10 and margin 0 give 10 without the ingredient cost",
         [](PrecosProduto &p) {
             // The margin is not set, so it keeps its initial 0. In that case the price is the
             // plain cost of 10, not the 15 that cost and ingredients make together.
             p.custo = R("10");
             p.custoIngr = R("5");
             RegrasPreco::custoOuMargemAlterados(p);
         },
         [](const PrecosProduto &p) { EXPECT_EQ(p.venda, R("10")); }},
        {"the ingredient cost of the composition runs the margin rule",
         [](PrecosProduto &p) {
             p.custo = R("10");
             p.margem = R("20");
             // The rule stores the new ingredient cost and recomputes the price in the same call,
             // so the caller needs no second call: (10 + 5) * 1.20 = 18.
             RegrasPreco::custoComposicao(p, R("5"));
         },
         [](const PrecosProduto &p) {
             EXPECT_EQ(p.custoIngr, R("5"));
             EXPECT_EQ(p.venda, R("18"));
         }},
        {"a price typed with no cost leaves the margin",
         [](PrecosProduto &p) {
             // The margin is a percentage of the cost, so with cost 0 there is nothing to divide
             // by. The rule then leaves the 33 alone and the typed price stands.
             p.margem = R("33");
             p.venda = R("12");
             RegrasPreco::vendaAlterada(p);
         },
         [](const PrecosProduto &p) { EXPECT_EQ(p.margem, R("33")); }},
        {"the price goes into the default size; the default size's price into the price; another size changes nothing",
         [](PrecosProduto &p) {
             // Sizes are addressed by position: 0 is P, 1 is M, 2 is G and 3 is GG. With G as
             // default, tamanhos[2] and venda mirror each other: 32 goes from the price to the
             // size, then 35 comes back from the size to the price.
             p.vendaTamanho = true;
             p.tamanhoPadrao = QStringLiteral("G");
             p.tamanhos[2] = R("30");
             p.venda = R("32");
             RegrasPreco::vendaAlterada(p);
             EXPECT_EQ(p.tamanhos[2], R("32"));
             p.tamanhos[2] = R("35");
             RegrasPreco::precoTamanhoAlterado(p, 2);
             EXPECT_EQ(p.venda, R("35"));
             // M is not the default here, so its 12 stays in its own slot and the price remains
             // 35.
             p.tamanhos[1] = R("12");
             RegrasPreco::precoTamanhoAlterado(p, 1);
         },
         [](const PrecosProduto &p) {
             EXPECT_EQ(p.venda, R("35"));
             EXPECT_EQ(p.tamanhos[1], R("12"));
         }},
        {"choosing a default size whose price is 0 keeps the price; one with a price takes it",
         [](PrecosProduto &p) {
             p.venda = R("20");
             // P costs 0, so choosing it must not wipe the price of 20. GG, at position 3, has a
             // price of 40, which replaces it.
             p.tamanhos[0] = R("0");
             p.tamanhos[3] = R("40");
             RegrasPreco::tamanhoPadraoAlterado(p, QStringLiteral("P"));
             EXPECT_EQ(p.venda, R("20"));
             RegrasPreco::tamanhoPadraoAlterado(p, QStringLiteral("GG"));
         },
         [](const PrecosProduto &p) {
             EXPECT_EQ(p.venda, R("40"));
             EXPECT_EQ(p.tamanhoPadrao, QStringLiteral("GG"));
         }},
        {"a default size price typed as 0 leaves the price",
         [](PrecosProduto &p) {
             // The same protection when the zero is typed: M is the default size, but its 0 is not
             // carried into the price of 20.
             p.vendaTamanho = true;
             p.tamanhoPadrao = QStringLiteral("M");
             p.venda = R("20");
             p.tamanhos[1] = R("0");
             RegrasPreco::precoTamanhoAlterado(p, 1);
         },
         [](const PrecosProduto &p) { EXPECT_EQ(p.venda, R("20")); }},
        {"without sale by size the size prices are saved as 0",
         [](PrecosProduto &p) {
             // vendaTamanho keeps its initial false, which is what makes aoGravar reset the five
             // prices. They are all different from 0 beforehand, so a slot that was skipped would
             // show.
             p.tamanhos = {R("1"), R("2"), R("3"), R("4"), R("5")};
             RegrasPreco::aoGravar(p);
         },
         [](const PrecosProduto &p) {
             for (const Currency &c : p.tamanhos)
                 EXPECT_EQ(c, Currency());
         }},
        {"the combo's sums become cost and price, the margin follows",
         [](PrecosProduto &p) {
             // A leftover ingredient cost must not count in a combo: it is reset to 0. The margin
             // is then worked out from the two sums, (18 - 10) / 10 = 80%.
             p.custoIngr = R("3");
             RegrasPreco::totaisCombo(p, R("10"), R("18"));
         },
         [](const PrecosProduto &p) {
             EXPECT_EQ(p.custo, R("10"));
             EXPECT_EQ(p.venda, R("18"));
             EXPECT_EQ(p.custoIngr, Currency());
             EXPECT_EQ(p.margem, R("80"));
         }},
    };
    for (const CasoPreco &c : casos) {
        SCOPED_TRACE(c.nome);
        // Each row gets a new object, so no row depends on the ones before it.
        PrecosProduto p;
        // Set before passos runs, so that a row needing another default size can still replace it.
        p.tamanhoPadrao = QStringLiteral("M");
        c.passos(p);
        c.confere(p);
    }
}

namespace {

// One row of the refusal table: prepara edits the inputs of both checks, and the other fields say
// what the checks must answer.
struct CasoPromocao {
    const char *nome;
    // Takes everything by reference so a row touches just what it needs. The loop starts it with
    // an idle happy hour, an empty promotion, no sale by size, size prices of 0 and a price of 20.
    std::function<void(HappyHour &, Promocao &, bool &porTamanho, std::array<Currency, 5> &, Currency &venda)> prepara;
    QString mensagem; // empty: accepted
    // Position of the refused discount: dia runs from 0 for Monday to 6 for Sunday; linha 0 is the
    // single discount and linha n belongs to the size at position n - 1. The value -1 means the
    // position is not compared.
    int dia = -1, linha = -1;
};

// A happy hour that passes its checks against the price of 20: one weekday, one sale kind, a
// growing time range and a value of 10. Each case spoils one part of it, so the message can be
// traced to that part.
HappyHour happyHourValido()
{
    HappyHour h;
    h.ativo = true;
    h.dias[4] = true;
    h.tipos[0] = true;
    h.inicial = QTime(18, 0);
    h.final = QTime(20, 0);
    h.valor = R("10");
    return h;
}

} // namespace

TEST(produtoRegras, HappyHourAndPromotionChecks)
{
    const QString simultaneo = QStringLiteral("Não é permitido ativar o Happy Hour e promoção simultaneamente!");
    const QString valorHH = QStringLiteral("Verifique o valor do Happy Hour!");
    const CasoPromocao casos[] = {
        {"happy hour and a promotion weekday without sale kind", [](HappyHour &h, Promocao &p, bool &, auto &, Currency &) {
             h = happyHourValido();
             // A ticked weekday alone already counts as a promotion, even though no sale kind was
             // chosen. The next case shows the same for a sale kind without a weekday.
             p.dias[0] = true;
         }, simultaneo},
        {"happy hour and a promotion sale kind", [](HappyHour &h, Promocao &p, bool &, auto &, Currency &) {
             h = happyHourValido();
             p.tipos[3] = true;
         }, simultaneo},
        {"happy hour without weekday", [](HappyHour &h, Promocao &, bool &, auto &, Currency &) {
             h = happyHourValido();
             h.dias.fill(false);
         }, QStringLiteral("Informe o(s) dia(s) ativo(s) no Happy Hour!")},
        {"happy hour without sale kind", [](HappyHour &h, Promocao &, bool &, auto &, Currency &) {
             h = happyHourValido();
             h.tipos.fill(false);
         }, QStringLiteral("Informe o tipo de venda no Happy Hour!")},
        {"happy hour from 18:00 to 18:00", [](HappyHour &h, Promocao &, bool &, auto &, Currency &) {
             h = happyHourValido();
             // Equal times are accepted; the refusal starts when the final time is earlier than
             // the initial one, as in the next case.
             h.final = QTime(18, 0);
         }, {}},
        {"happy hour from 19:00 to 18:00", [](HappyHour &h, Promocao &, bool &, auto &, Currency &) {
             h = happyHourValido();
             h.inicial = QTime(19, 0);
             h.final = QTime(18, 0);
         }, QStringLiteral("Happy Hour - A hora final não pode ser menor que a hora inicial!")},
        {"happy hour value equal to the price", [](HappyHour &h, Promocao &, bool &, auto &, Currency &v) {
             h = happyHourValido();
             // The price itself is the highest value allowed: 20.00 of 20.00 passes and the next
             // case, 20.01, does not.
             h.valor = R("20");
             v = R("20");
         }, {}},
        {"happy hour value one cent above the price", [](HappyHour &h, Promocao &, bool &, auto &, Currency &v) {
             h = happyHourValido();
             h.valor = R("20.01");
             v = R("20");
         }, valorHH},
        {"happy hour value 0", [](HappyHour &h, Promocao &, bool &, auto &, Currency &) {
             h = happyHourValido();
             // The lower limit is exclusive: 0 is refused, unlike a promotion amount of 0 further
             // down.
             h.valor = R("0");
         }, valorHH},
        {"promotion weekday without sale kind", [](HappyHour &, Promocao &p, bool &, auto &, Currency &) {
             p.dias[2] = true;
             // The discount itself is valid, so the missing sale kind is the one thing left to
             // refuse.
             p.descontos[2][0] = R("10");
         }, QStringLiteral("Informe o tipo de venda na promoção!")},
        {"promotion sale kind without weekday", [](HappyHour &, Promocao &p, bool &, auto &, Currency &) {
             p.tipos[1] = true;
         }, QStringLiteral("Informe o(s) dia(s) ativo(s) na promoção!")},
        {"percent on Monday with 0", [](HappyHour &, Promocao &p, bool &, auto &, Currency &) {
             // No discount is set, so Monday's stays at 0. A percentage must be above 0 and at
             // most 100; the two following cases take the upper limit from both sides, 100 and
             // 100.01.
             p.dias[0] = true;
             p.tipos[0] = true;
         }, QStringLiteral("Promoção - Percentual de desconto (segunda) inválido!"), 0, 0},
        {"percent on Monday with 100", [](HappyHour &, Promocao &p, bool &, auto &, Currency &) {
             p.dias[0] = true;
             p.tipos[0] = true;
             p.descontos[0][0] = R("100");
         }, {}},
        {"percent on Saturday with 100.01", [](HappyHour &, Promocao &p, bool &, auto &, Currency &) {
             p.dias[5] = true;
             p.tipos[0] = true;
             p.descontos[5][0] = R("100.01");
         }, QStringLiteral("Promoção - Percentual de desconto (sábado) inválido!"), 5, 0},
        {"amount on Thursday 5.00 of 20.00", [](HappyHour &, Promocao &p, bool &, auto &, Currency &v) {
             // Discount kind 1 is an amount, compared with the price instead of with 100: 5.00 of
             // 20.00 passes, while 20.01 in the next case is more than the product costs.
             p.tipoDesconto = 1;
             p.dias[3] = true;
             p.tipos[0] = true;
             p.descontos[3][0] = R("5");
             v = R("20");
         }, {}},
        {"amount on Thursday 20.01 of 20.00", [](HappyHour &, Promocao &p, bool &, auto &, Currency &v) {
             p.tipoDesconto = 1;
             p.dias[3] = true;
             p.tipos[0] = true;
             p.descontos[3][0] = R("20.01");
             v = R("20");
         }, QStringLiteral("Promoção - Valor de desconto (quinta) inválido!"), 3, 0},
        {"amount on Thursday 0", [](HappyHour &, Promocao &p, bool &, auto &, Currency &v) {
             // descontos[3][0] is left at 0. As an amount that is accepted, where a percentage of
             // 0 is refused.
             p.tipoDesconto = 1;
             p.dias[3] = true;
             p.tipos[0] = true;
             v = R("20");
         }, {}},
        {"percent by size: the size without price is not checked", [](HappyHour &, Promocao &p, bool &t, auto &precos, Currency &) {
             // With sale by size the rows from 1 on are checked against precos. Row 1 belongs to
             // P, whose price is 0, so its 500 is skipped; row 2 belongs to M, which costs 10, and
             // its 10% is valid.
             t = true;
             precos = {R("0"), R("10"), R("0"), R("0"), R("0")};
             p.dias[6] = true;
             p.tipos[4] = true;
             p.descontos[6][1] = R("500"); // P, no price
             p.descontos[6][2] = R("10");  // M
         }, {}},
        {"percent by size above 100 on a size with price", [](HappyHour &, Promocao &p, bool &t, auto &precos, Currency &) {
             t = true;
             // Both sizes have a price now, so both rows are checked. Row 1 passes with 10% and
             // the refusal points at row 2, which holds 101.
             precos = {R("5"), R("10"), R("0"), R("0"), R("0")};
             p.dias[6] = true;
             p.tipos[4] = true;
             p.descontos[6][1] = R("10");
             p.descontos[6][2] = R("101");
         }, QStringLiteral("Promoção - Percentual de desconto (domingo) inválido!"), 6, 2},
        {"amount by size above the size price", [](HappyHour &, Promocao &p, bool &t, auto &precos, Currency &) {
             t = true;
             p.tipoDesconto = 1;
             precos = {R("5"), R("10"), R("0"), R("0"), R("0")};
             p.dias[1] = true;
             p.tipos[2] = true;
             // The limit is the price of the size, not of the product: 5.01 is far below the 20 of
             // venda, yet above the 5 that P costs.
             p.descontos[1][1] = R("5.01");
         }, QStringLiteral("Promoção - Valor de desconto (terça) inválido!"), 1, 1},
        {"a discount kind other than 0 and 1 is not checked", [](HappyHour &, Promocao &p, bool &, auto &, Currency &) {
             p.tipoDesconto = 2;
             p.dias[0] = true;
             p.tipos[0] = true;
             p.descontos[0][0] = R("500");
         }, {}},
    };
    for (const CasoPromocao &c : casos) {
        SCOPED_TRACE(c.nome);
        HappyHour hh;
        Promocao promo;
        bool porTamanho = false;
        std::array<Currency, 5> precos{};
        // Assigned before prepara so that a row may put in its own price.
        Currency venda = R("20");
        c.prepara(hh, promo, porTamanho, precos, venda);
        // The happy hour goes first and the promotion is checked only if it passed. The first row
        // depends on this order: its promotion lacks a sale kind and would otherwise be refused
        // with the promotion's message instead of the conflict.
        std::optional<Recusa> r = RegrasPromocao::verificaHappyHour(hh, promo, venda);
        if (!r)
            r = RegrasPromocao::verificaPromocao(promo, porTamanho, precos, venda);
        // An accepted row compares two empty strings, so an unexpected refusal fails here and
        // prints its message.
        EXPECT_EQ(r ? r->mensagem : QString(), c.mensagem);
        if (r && c.dia >= 0) {
            EXPECT_EQ(r->dia, c.dia);
            EXPECT_EQ(r->linha, c.linha);
        }
    }
}

TEST(produtoRegras, SizesWithoutPriceGetDiscountZeroAndUntickedDaysLoseTheirSingleDiscount)
{
    // Monday is ticked and holds discounts for P and M; Wednesday is not ticked and holds a single
    // discount and one for G. Each of the four takes a different path below.
    Promocao p;
    p.dias[0] = true;
    p.tipos[0] = true;
    p.descontos[0][1] = R("15"); // P without price
    p.descontos[0][2] = R("10");
    p.descontos[2][0] = R("7");  // Wednesday unticked
    p.descontos[2][3] = R("8");
    RegrasPromocao::limpaDescontos(p, true);
    // limpaDescontos is given no prices, so it cannot know that P costs 0. It is verificaPromocao
    // that resets P's 15 to 0, changing the promotion it receives, while M's 10 stays.
    EXPECT_FALSE(RegrasPromocao::verificaPromocao(p, true, {R("0"), R("10"), R("0"), R("0"), R("0")}, R("20")));
    EXPECT_EQ(p.descontos[0][1], Currency());
    EXPECT_EQ(p.descontos[0][2], R("10"));
    EXPECT_EQ(p.descontos[2][0], Currency());
    EXPECT_EQ(p.descontos[2][3], R("8")); // kept while sold by size
    // Without sale by size the size rows have no use: they are cleared on the ticked Monday as
    // well as on the unticked Wednesday.
    RegrasPromocao::limpaDescontos(p, false);
    EXPECT_EQ(p.descontos[2][3], Currency());
    EXPECT_EQ(p.descontos[0][2], Currency());

    // Starts from a filled happy hour so that each field has something to lose once ativo is off.
    HappyHour h = happyHourValido();
    h.ativo = false;
    RegrasPromocao::limpaHappyHour(h);
    // The extra parentheses keep the comma of the template arguments from splitting the macro's
    // arguments.
    EXPECT_EQ(h.dias, (std::array<bool, 7>{}));
    EXPECT_EQ(h.tipos, (std::array<bool, 5>{}));
    // Midnight, not an empty QTime: QTime() is invalid and does not compare equal to QTime(0, 0).
    EXPECT_EQ(h.inicial, QTime(0, 0));
    EXPECT_EQ(h.final, QTime(0, 0));
    EXPECT_EQ(h.valor, Currency());
}
