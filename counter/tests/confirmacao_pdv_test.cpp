// The checkout closing's checks before the customer and the fiscal choice, with the payment forms read
// from the database.
#include "counter/tests/venda_apoio.h"

#include "counter/ConfirmacaoPDV.h"
#include "testsupport/Dinheiro.h"

using namespace core;
using namespace counter;
using namespace venda;

namespace {

using testsupport::M;

// These are the for_001 codes inserted by SetUp and must change together with them.
constexpr int DINHEIRO = 1, CARTAO = 2, FIADO_A = 7, FIADO_B = 8;

class confirmacao_pdv : public Fixture {
protected:
    void SetUp() override
    {
        // The base fixture comes first because the statements after it replace the payment forms
        // of both companies. Code 2 is then a card in company 10 and cash in company 20, which
        // shows whether the company is respected.
        Fixture::SetUp();
        db().execRaw(QStringLiteral(R"(
delete from formapgto where emp_001 in (10, 20);
insert into formapgto (for_001, emp_001, for_002, sfi_codigo, b_fiado, id_conta) values
  (1, 10, 'DINHEIRO', 1, false, null), (2, 10, 'CARTAO', 3, false, null),
  (7, 10, 'FIADO LOJA', 5, true, 70), (8, 10, 'FIADO CONVENIO', 5, true, 80),
  (2, 20, 'DINHEIRO DA FILIAL', 1, false, null);
)"));
    }

    // Reads the forms from the database and then runs the check, so the cases cover both steps.
    // The amounts come as text to keep the cents exact.
    ChecagemPagamentos verifica(std::array<int, 3> formas, std::array<Currency, 3> valores, const char *total,
                                bool todas = false, const char *desconto = "0", bool permite_desconto = false)
    {
        PedidoPagamentos p;
        p.linhas = linhasTela(db(), EMP, formas, valores);
        p.valor_total_venda = M(total);
        p.desconto = M(desconto);
        p.permite_desconto = permite_desconto;
        p.permite_troco_todas_formas = todas;
        return verificaPagamentos(p);
    }
};

TEST_F(confirmacao_pdv, FormsReadForTheCompany)
{
    const QList<LinhaTela> l = linhasTela(db(), EMP, {DINHEIRO, CARTAO, FIADO_B}, {M("1"), M("2"), M("3")});
    ASSERT_EQ(l.size(), 3);
    EXPECT_TRUE(l[0].dinheiro);
    EXPECT_FALSE(l[1].dinheiro); // form 2 is cash only in the other company
    EXPECT_TRUE(l[2].fiado);
    EXPECT_EQ(l[2].id_conta, 80);
    // 0 is a row without a form and 99 a form that does not exist. The unknown one still has its
    // place in the list and must not count as cash, or it could give change.
    EXPECT_FALSE(linhasTela(db(), EMP, {0, 99, 0}, {M("1"), M("1"), M("0")})[1].dinheiro);
}

// Change normally comes only from cash. With 95.00 on card and 5.00 in cash for 92.00, the change
// of 8.00 exceeds the cash and is refused, unless every form may give change; then it is taken
// from row 0, the card.
TEST_F(confirmacao_pdv, CasesInOrder)
{
    const QString superior = QStringLiteral("O valor recebido é superior ao valor da venda!");
    const QString insuficiente = QStringLiteral("Não é possível devolver troco pois o valor recebido em dinheiro é insuficiente!");
    struct Caso {
        std::array<int, 3> formas;
        std::array<const char *, 3> valores;
        const char *total;
        bool todas;
        const char *desconto;
        bool permite_desconto;
        QString mensagem;
        // The two positions count differently: linha_troco starts at 0 with -1 for no change,
        // while foco starts at 1 with 0 for none. The repeated or missing form in the second row
        // therefore gives foco 2.
        int linha_troco, foco;
        const char *troco;
    };
    const Caso casos[] = {
        {{DINHEIRO, 0, 0}, {"50.00", "0", "0"}, "42.30", false, "0", false, {}, 0, 0, "7.70"},
        {{CARTAO, DINHEIRO, 0}, {"60.00", "50.00", "0"}, "100.00", false, "0", false, {}, 1, 0, "10.00"},
        {{CARTAO, 0, 0}, {"110.00", "0", "0"}, "100.00", false, "0", false, superior, -1, 0, "10.00"},
        {{CARTAO, 0, 0}, {"110.00", "0", "0"}, "100.00", true, "0", false, {}, 0, 0, "10.00"},
        {{CARTAO, DINHEIRO, 0}, {"95.00", "5.00", "0"}, "92.00", false, "0", false, insuficiente, -1, 0, "8.00"},
        {{CARTAO, DINHEIRO, 0}, {"95.00", "5.00", "0"}, "92.00", true, "0", false, {}, 0, 0, "8.00"},
        {{DINHEIRO, 0, 0}, {"40.00", "0", "0"}, "42.30", false, "0", false,
         QStringLiteral("O valor recebido é inferior ao valor da venda!"), -1, 0, "0.00"},
        {{DINHEIRO, 0, 0}, {"42.30", "0", "0"}, "42.30", false, "1.00", false,
         QStringLiteral("Não é permitido desconto na venda!"), -1, 0, "0.00"},
        {{DINHEIRO, 0, 0}, {"42.30", "0", "0"}, "42.30", false, "1.00", true, {}, -1, 0, "0.00"},
        {{CARTAO, CARTAO, 0}, {"20.00", "22.30", "0"}, "42.30", false, "0", false,
         QStringLiteral("Forma de pagamento informada mais de uma vez!"), -1, 2, "0.00"},
        {{CARTAO, 0, 0}, {"20.00", "22.30", "0"}, "42.30", false, "0", false,
         QStringLiteral("Forma de pagamento não informada!"), -1, 2, "0.00"},
    };
    for (const Caso &k : casos) {
        const ChecagemPagamentos r =
            verifica(k.formas, {M(k.valores[0]), M(k.valores[1]), M(k.valores[2])}, k.total, k.todas, k.desconto, k.permite_desconto);
        EXPECT_EQ(r.aceito, k.mensagem.isEmpty()) << k.total << " " << k.valores[0];
        EXPECT_EQ(r.mensagem, k.mensagem) << k.total << " " << k.valores[0];
        EXPECT_EQ(r.foco_forma, k.foco) << k.total << " " << k.valores[0];
        // The row giving the change has a meaning only for an accepted payment, so it is not
        // compared after a refusal.
        if (r.aceito) {
            EXPECT_EQ(r.linha_troco, k.linha_troco) << k.total << " " << k.valores[0];
        }
        // The change is compared for refusals too: 110.00 on card for 100.00 is refused but still
        // reports 10.00.
        EXPECT_EQ(r.pago.valor_troco.toString(2), QString::fromLatin1(k.troco)) << k.total << " " << k.valores[0];
    }
}

TEST_F(confirmacao_pdv, TwoCreditRowsMakeOneCreditAmount)
{
    // The two credit rows add up to 60.00 + 40.00 = 100.00, and the account is that of the first
    // one, 70, not 80.
    const ChecagemPagamentos r = verifica({FIADO_A, FIADO_B, 0}, {M("60.00"), M("40.00"), M("0")}, "100.00");
    ASSERT_TRUE(r.aceito);
    EXPECT_EQ(r.fiado.valor, M("100.00"));
    EXPECT_EQ(r.fiado.id_conta, 70);
    // Change taken from cash on a sale partly on credit leaves the credit row whole.
    const ChecagemPagamentos t = verifica({FIADO_A, DINHEIRO, 0}, {M("60.00"), M("50.00"), M("0")}, "100.00");
    ASSERT_TRUE(t.aceito);
    EXPECT_EQ(t.linha_troco, 1);
    EXPECT_EQ(t.fiado.valor, M("60.00"));
}

} // namespace
