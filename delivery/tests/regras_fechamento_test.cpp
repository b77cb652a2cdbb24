// The delivery closing's payment rules: buttons and menus, the payment list, the amounts and the checks.
#include "delivery/RegrasDeliveryFechamento.h"
#include "testsupport/forms_apoio.h"
#include "testsupport/Dinheiro.h"

#include <gtest/gtest.h>

using namespace delivery;
using core::Currency;

namespace {

using testsupport::M;

// Builds a payment form in memory, for the tests that need no database. The defaults describe an
// ordinary form: no card brand, no credit account, not a refund. An id_conta of 0 stands for a
// form with no account.
FormaPagamento forma(int id, const char *nome, int sfi, const char *bandeira = "", bool fiado = false, int conta = 0,
                     bool devolucao = false)
{
    FormaPagamento f;
    f.id = id;
    f.nome = QString::fromUtf8(nome);
    f.sfi_codigo = sfi;
    f.bandeira = QString::fromLatin1(bandeira);
    f.fiado = fiado;
    f.id_conta = conta;
    f.devolucao = devolucao;
    return f;
}

// Read from the database in id order, as the form reads them.
class RegrasDelivery : public ::testing::Test {
protected:
    // The rows are rebuilt before each test, for companies 10 and 20 only. The set holds the
    // awkward cases on purpose: two cash forms, two Visa credit forms, a credit account with no
    // id_conta, a refund, an inactive form (status 3) and one of another company. Changing an id
    // or the order changes which form wins in the test below.
    void SetUp() override
    {
        apoio::limpa();
        apoio::db().execRaw(QStringLiteral(R"(
delete from formapgto where emp_001 in (10, 20);
delete from empresas where emp_001 in (10, 20);
insert into empresas (emp_001, emp_002, emp_003) values (10, 'RESTAURANTE', 'RESTAURANTE'), (20, 'FILIAL', 'FILIAL');
insert into formapgto (for_001, emp_001, for_002, sit_001, sfi_codigo, bandeira_cartao, b_devolucao, b_fiado, id_conta) values
  (1, 10, 'DINHEIRO', 4, 1, null, false, false, null),
  (2, 10, 'DINHEIRO 2', 4, 1, null, false, false, null),
  (3, 10, 'VISA DEBITO', 4, 4, 'V', false, false, null),
  (4, 10, 'VISA CREDITO', 4, 3, 'V', false, false, null),
  (5, 10, 'VISA CREDITO 2', 4, 3, 'V', false, false, null),
  (6, 10, 'CHEQUE', 4, 2, null, false, false, null),
  (7, 10, 'FIADO', 4, 5, null, false, true, 3),
  (8, 10, 'FIADO SEM CONTA', 4, 5, null, false, true, null),
  (9, 10, 'VALE REFEIÇÃO', 4, 5, null, false, false, null),
  (10, 10, 'DEVOLUÇÃO', 4, 5, null, true, false, null),
  (11, 10, 'INATIVA', 3, 5, null, false, false, null),
  (12, 20, 'DA FILIAL', 4, 5, null, false, false, null);
)"));
    }
};

} // namespace

TEST_F(RegrasDelivery, ButtonsAndMenusFollowTheFormsRead)
{
    // Here sfi_codigo decides where a form goes: 1 cash, 2 cheque, 3 the credit card menu, 4 the
    // debit card menu. Code 5 goes to the credit account button when b_fiado is set, and otherwise
    // to the menu of other forms.
    const BotoesPagamento b = carregaPagamentosBotoes(formasPagamento(apoio::db(), 10));
    EXPECT_EQ(b.dinheiro.tag, 1); // the first cash form wins
    EXPECT_TRUE(b.dinheiro.habilitado);
    EXPECT_EQ(b.cheque.tag, 6);
    EXPECT_EQ(b.fiado.tag, 7); // the form without an account is left out
    EXPECT_TRUE(b.credito.habilitado);
    // The opposite of the cash rule: forms 4 and 5 are both Visa credit and the later one replaces
    // the earlier, while cash keeps form 1 over form 2. Reading in id order is what makes both
    // results predictable.
    EXPECT_EQ(b.itensCredito[Visa].tag, 5); // the form read last
    EXPECT_FALSE(b.itensCredito[MasterCard].habilitado);
    EXPECT_TRUE(b.debito.habilitado);
    EXPECT_EQ(b.itensDebito[Visa].tag, 3);
    ASSERT_EQ(b.itensOutros.size(), 1); // not the refund, the inactive, the other company's nor the account-less credit form
    EXPECT_EQ(b.itensOutros[0].legenda, QStringLiteral("VALE REFEIÇÃO"));
    EXPECT_EQ(b.itensOutros[0].tag, 9);
    EXPECT_TRUE(b.outros.habilitado);
}

TEST(regras_delivery, ButtonsStayDisabledWithoutTheirForms)
{
    // Each form has a reason not to enable a button one might expect. "DEV" has the cash code but
    // is a refund, so cash stays off. "FIADO" has no account, so neither its own button nor the
    // menu of other forms takes it. The two cards enable only their own brand in their own menu.
    const BotoesPagamento b = carregaPagamentosBotoes({forma(1, "MASTER", 3, "M"), forma(2, "AMEX DEB", 4, "A"),
                                                       forma(3, "FIADO", 5, "", true, 0), forma(4, "DEV", 1, "", false, 0, true)});
    EXPECT_FALSE(b.dinheiro.habilitado);
    EXPECT_FALSE(b.cheque.habilitado);
    EXPECT_FALSE(b.fiado.habilitado);
    EXPECT_FALSE(b.outros.habilitado);
    EXPECT_EQ(b.itensCredito[MasterCard].tag, 1);
    EXPECT_FALSE(b.itensCredito[Visa].habilitado);
    EXPECT_EQ(b.itensDebito[AmericanExpress].tag, 2);
    EXPECT_FALSE(b.itensDebito[Outro].habilitado);
}

TEST(regras_delivery, PaymentListMergeRules)
{
    // One call to insereParcela: the payment form, whether it is a credit account, an advance or
    // cash, and the amount.
    struct Entrada {
        int forma;
        bool fiado, antecipado, dinheiro;
        const char *valor;
    };
    struct Caso {
        const char *nome;
        std::vector<Entrada> entradas;
        std::vector<std::pair<int, const char *>> linhas; // form, amount
    };
    // Two situations merge: cash typed after an advance cash row of the same form (20.00 + 5.50 =
    // 25.50), and a repeated credit account (10 + 6 = 16). The sum stays in the earlier row's
    // place, so form 7 still comes before the card. Same form alone isn't enough, as the repeated
    // cards and the two typed cash entries show.
    const Caso casos[] = {
        {"cash into the advance cash row", {{1, false, true, true, "20.00"}, {1, false, false, true, "5.50"}}, {{1, "25.50"}}},
        {"two typed cash entries stay two rows", {{1, false, false, true, "10"}, {1, false, false, true, "5"}}, {{1, "10"}, {1, "5"}}},
        {"credit account summed", {{7, true, false, false, "10"}, {3, false, false, false, "4"}, {7, true, false, false, "6"}},
         {{7, "16"}, {3, "4"}}},
        {"cards never merge", {{3, false, false, false, "10"}, {3, false, false, false, "6"}}, {{3, "10"}, {3, "6"}}},
        {"cash of another form", {{1, false, true, true, "20"}, {2, false, false, true, "5"}}, {{1, "20"}, {2, "5"}}},
    };
    for (const Caso &k : casos) {
        ListaPagamentos l;
        for (const Entrada &e : k.entradas)
            EXPECT_FALSE(l.insereParcela(e.forma, QStringLiteral("X"), e.fiado, e.antecipado, e.dinheiro, QString(), M(e.valor), 3));
        // Stops at a wrong row count, because the loop below indexes the list by the expected
        // size.
        ASSERT_EQ(l.linhas().size(), int(k.linhas.size())) << k.nome;
        for (size_t i = 0; i < k.linhas.size(); ++i) {
            EXPECT_EQ(l.linhas()[int(i)].id_formapgto, k.linhas[i].first) << k.nome;
            EXPECT_EQ(l.linhas()[int(i)].valor, M(k.linhas[i].second)) << k.nome;
        }
    }
}

TEST(regras_delivery, ZeroOrNegativeAmountIsRefused)
{
    ListaPagamentos l;
    // The return value is the refusal text, and it is empty when the payment was accepted. A
    // refused amount must leave the list untouched.
    EXPECT_EQ(l.insereParcela(1, QStringLiteral("DINHEIRO"), false, false, true, QString(), M("0")), QStringLiteral("Valor inválido!"));
    EXPECT_EQ(l.insereParcela(1, QStringLiteral("DINHEIRO"), false, false, true, QString(), M("-1")), QStringLiteral("Valor inválido!"));
    EXPECT_TRUE(l.linhas().isEmpty());
    EXPECT_FALSE(l.insereParcela(7, QStringLiteral("FIADO"), true, false, false, QStringLiteral("AUT"), M("3"), 9));
    EXPECT_EQ(l.linhas()[0].id_conta, 9);
    EXPECT_EQ(l.linhas()[0].nro_autorizacao, QStringLiteral("AUT"));
    EXPECT_TRUE(l.linhas()[0].fiado);
}

TEST(regras_delivery, PaidOwedAndChangeToThreeDecimals)
{
    struct Caso {
        const char *total;
        std::vector<const char *> pagos;
        const char *pago, *restante, *troco;
    };
    // The amount paid keeps its four decimals, while what is owed and the change are rounded to
    // three: 33.3333 - 10.0005 = 23.3328 becomes 23.3330, and 10.1237 - 10.00 = 0.1237 becomes
    // 0.1240. The one that doesn't apply is zero and never negative.
    const Caso casos[] = {
        {"50.00", {}, "0.0000", "50.0000", "0.0000"},
        {"50.00", {"20.00", "10.00"}, "30.0000", "20.0000", "0.0000"},
        {"50.00", {"60.00"}, "60.0000", "0.0000", "10.0000"},
        {"33.3333", {"10.0005"}, "10.0005", "23.3330", "0.0000"},
        {"10.00", {"10.1237"}, "10.1237", "0.0000", "0.1240"},
    };
    for (const Caso &k : casos) {
        QList<tables::LinhaPagamento> linhas;
        for (const char *v : k.pagos) {
            tables::LinhaPagamento l;
            l.valor = M(v);
            linhas.append(l);
        }
        const ValoresPagamento v = CalculaValorPago(M(k.total), linhas);
        EXPECT_EQ(v.total_pago.toString(4), QString::fromLatin1(k.pago)) << k.total;
        EXPECT_EQ(v.valor_restante.toString(4), QString::fromLatin1(k.restante)) << k.total;
        EXPECT_EQ(v.valor_troco.toString(4), QString::fromLatin1(k.troco)) << k.total;
    }
    // The second amount is added and the third taken off: 40.005 + 5.00 - 1.00 = 44.005, rounded
    // up to 44.01 at two decimals.
    EXPECT_EQ(valorTotalVenda(M("40.005"), M("5.00"), M("1.00")), M("44.01"));
}

TEST(regras_delivery, ConfirmationPaymentChecks)
{
    auto linha = [](const char *v, bool dinheiro, bool fiado = false) {
        tables::LinhaPagamento l;
        l.valor = M(v);
        l.dinheiro = dinheiro;
        l.fiado = fiado;
        return l;
    };
    // linha_troco is the index of the row the change comes out of, or -1 when no row was chosen.
    struct Caso {
        QList<tables::LinhaPagamento> linhas;
        const char *total, *pago, *troco;
        const char *recusa; // empty: accepted
        int linha_troco;
    };
    // The change is weighed against the first cash row that isn't a credit account. With 30.00 by
    // card and 40.00 in cash, the change of 10.00 comes out of row 1. With 5.00 and 65.00 in cash,
    // row 0 is the one tested, and 5.00 doesn't cover 10.00, so the payment is refused with index
    // 0. Without any such row, the excess itself is refused.
    const Caso casos[] = {
        {{linha("49.99", true)}, "50.00", "49.99", "0", "O valor recebido é inferior ao valor da venda!", -1},
        {{linha("50.00", true)}, "50.00", "50.00", "0", "", -1},
        {{linha("49.996", true)}, "50.00", "49.996", "0", "", -1}, // -0.004 rounds to 0.00
        {{linha("50.00", true), linha("20.00", true)}, "60.00", "70.00", "10.00", "", 0},
        {{linha("30.00", false), linha("40.00", true)}, "60.00", "70.00", "10.00", "", 1},
        {{linha("70.00", false)}, "60.00", "70.00", "10.00", "O valor recebido é superior ao valor da venda!", -1},
        {{linha("5.00", true), linha("65.00", true)}, "60.00", "70.00", "10.00",
         "Não é possível devolver troco pois o valor recebido em dinheiro é insuficiente!", 0},
        // A credit-account row with the cash code never gives the change.
        {{linha("70.00", true, true)}, "60.00", "70.00", "10.00", "O valor recebido é superior ao valor da venda!", -1},
        {{linha("30.00", true, true), linha("40.00", true)}, "60.00", "70.00", "10.00", "", 1},
    };
    for (const Caso &k : casos) {
        const ChecagemDelivery c = verificaPagamentos(k.linhas, M(k.total), M(k.pago), M(k.troco));
        // An accepted check carries no refusal, so it is read as an empty text to compare with the
        // empty recusa of the table.
        EXPECT_EQ(c.recusa.value_or(QString()), QString::fromUtf8(k.recusa)) << k.total << " " << k.pago;
        EXPECT_EQ(c.linha_troco, k.linha_troco) << k.total << " " << k.pago;
    }
}

TEST(regras_delivery, MenuItemText)
{
    // A single "&" marks the shortcut letter in a menu and is dropped along with the outer spaces,
    // while a doubled one stands for a real "&" and leaves one behind.
    EXPECT_EQ(textoItemMenu(QStringLiteral(" &Master Card ")), QStringLiteral("Master Card"));
    EXPECT_EQ(textoItemMenu(QStringLiteral("A&&B")), QStringLiteral("A&B"));
}
