// The payment checks of the closing confirmation: amount received, change form and the one line carrying it.
#include "tables/RegrasFechamento.h"

#include <gtest/gtest.h>

using core::Currency;
using tables::LinhaPagamento;

namespace {

// The last form is both at once: its code is the cash one, yet it charges a credit account. It
// exists to check that the credit side wins when change is due.
constexpr int DINHEIRO = 1, CARTAO = 3, FIADO = 5, FIADO_CODIGO_DINHEIRO = 6;

// Derives the two flags from the form, so that a case only has to name form and amount.
// FIADO_CODIGO_DINHEIRO sets both `dinheiro` and `fiado`.
LinhaPagamento linha(int forma, const char *valor, bool antecipado = false)
{
    LinhaPagamento l;
    l.id_formapgto = forma;
    l.valor = Currency::fromString(QString::fromLatin1(valor));
    l.dinheiro = forma == DINHEIRO || forma == FIADO_CODIGO_DINHEIRO;
    l.fiado = forma == FIADO || forma == FIADO_CODIGO_DINHEIRO;
    l.antecipado = antecipado;
    return l;
}

} // namespace

TEST(fechamento_regras, AmountReceivedChangeFormAndTheLineCarryingIt)
{
    const QString inferior = QStringLiteral("O valor recebido é inferior ao valor da venda!");
    const QString superior = QStringLiteral("O valor recebido é superior ao valor da venda!");
    const QString insuficiente = QStringLiteral("Não é possível devolver troco pois o valor recebido em dinheiro é insuficiente!");
    const QString nenhuma = QStringLiteral("Não é possível devolver troco em nenhuma forma de pagamento informada!");
    const struct {
        const char *caso;
        QList<LinhaPagamento> linhas;
        const char *total;
        // Lets forms other than cash give the change, though never a credit account. Cash 5 and
        // card 105 leave 10: refused when off, given by the card when on.
        bool todasFormas;
        QString mensagem; // empty: accepted
        int forma, linhaTroco;
    } casos[] = {
        {"99.99 of 100", {linha(DINHEIRO, "99.99")}, "100", false, inferior, 0, -1},
        {"exact, no change", {linha(CARTAO, "100")}, "100", false, {}, 0, -1},
        {"cash 150", {linha(DINHEIRO, "150")}, "100", false, {}, DINHEIRO, 0},
        {"card 80 and cash 30", {linha(CARTAO, "80"), linha(DINHEIRO, "30")}, "100", false, {}, DINHEIRO, 1},
        {"cash 5 and card 105, flag off", {linha(DINHEIRO, "5"), linha(CARTAO, "105")}, "100", false, insuficiente, 0, -1},
        {"cash 5 and card 105, flag on", {linha(DINHEIRO, "5"), linha(CARTAO, "105")}, "100", true, {}, CARTAO, 1},
        {"card only, flag off", {linha(CARTAO, "110")}, "100", false, superior, 0, -1},
        {"card only, flag on", {linha(CARTAO, "110")}, "100", true, {}, CARTAO, 0},
        {"no line worth the change", {linha(CARTAO, "5"), linha(CARTAO, "5")}, "1", true, nenhuma, 0, -1},
        {"advance cash and cash typed now", {linha(DINHEIRO, "40", true), linha(DINHEIRO, "30")}, "50", false, {}, DINHEIRO, 1},
        {"cash typed now too small", {linha(DINHEIRO, "40", true), linha(DINHEIRO, "5")}, "30", false, {}, DINHEIRO, 0},
        {"only the advance line", {linha(DINHEIRO, "40", true), linha(CARTAO, "20")}, "50", false, {}, DINHEIRO, 0},
        // A credit-account line never gives the change, not even one whose form has the cash code.
        {"credit 60 and card 50, flag on", {linha(FIADO, "60"), linha(CARTAO, "50")}, "100", true, {}, CARTAO, 1},
        {"credit 120 and card 10, flag on", {linha(FIADO, "120"), linha(CARTAO, "10")}, "100", true, nenhuma, 0, -1},
        {"credit with the cash code, flag off", {linha(FIADO_CODIGO_DINHEIRO, "110")}, "100", false, superior, 0, -1},
        {"credit with the cash code and cash", {linha(FIADO_CODIGO_DINHEIRO, "90"), linha(DINHEIRO, "20")}, "100", false, {}, DINHEIRO, 1},
    };
    for (const auto &c : casos) {
        Currency pago;
        for (const LinhaPagamento &l : c.linhas)
            pago += l.valor;
        const Currency total = Currency::fromString(QString::fromLatin1(c.total));
        // Held at zero when too little was paid, so 99.99 of 100 passes no negative change and the
        // refusal must come from comparing the lines with the total.
        const Currency troco = pago > total ? pago - total : Currency();
        const tables::ChecagemPagamento r = tables::verificaPagamento(c.linhas, total, troco, c.todasFormas);
        // Acceptance and message are tied together: a refusal has a text, and an accepted payment
        // has none.
        EXPECT_EQ(r.aceito, c.mensagem.isEmpty()) << c.caso;
        EXPECT_EQ(r.mensagem, c.mensagem) << c.caso;
        EXPECT_EQ(r.id_forma_troco, c.forma) << c.caso;
        EXPECT_EQ(r.linha_troco, c.linhaTroco) << c.caso;
    }
}
