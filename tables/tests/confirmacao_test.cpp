// The fiscal route and the receipt copies of the closing confirmation.
#include "tables/ConfirmacaoFechamento.h"

#include "core/EmissorFiscal.h"
#include "mesa_apoio.h"
#include "testsupport/EmissorFiscalRoteirizado.h"

using namespace mesa;

namespace {

// Checks how the closing picks its fiscal route and how many receipt copies it prints. With the
// menu hidden the route is derived from the payment forms, looked up in formapgto; otherwise it
// comes from the choice made in the scripted emitter. The emitter counts the choices it is asked
// for, which lets the tests prove when it was left alone.
class Confirmacao : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // Form 1 exists in both companies, issuing only in company 20, so a lookup that ignored
        // the company would give the wrong route for it.
        db().execRaw(QStringLiteral(R"(
delete from formapgto where emp_001 in (10, 20);
insert into formapgto (for_001, emp_001, for_002, sit_001, emite_fiscal, tipo_fiscal) values
  (1, 10, 'DINHEIRO', 4, false, 3), (2, 10, 'CARTAO', 4, true, 0), (3, 10, 'PIX', 4, true, 3),
  (4, 10, 'CHEQUE', 4, true, 1), (5, 10, 'DEBITO', 4, true, 2), (6, 10, 'OUTRA', 4, true, 9),
  (1, 20, 'DINHEIRO', 4, true, 1);
)"));
    }
    static tables::LinhaPagamento linha(int forma)
    {
        tables::LinhaPagamento l;
        l.id_formapgto = forma;
        return l;
    }
    testsupport::EmissorFiscalRoteirizado emissor;
};

} // namespace

TEST_F(Confirmacao, RouteFromThePaymentFormsWithTheMenuHidden)
{
    // The first form that issues decides, and the later ones are not consulted. Form 2 has the
    // issuing flag but kind 0 and counts as not issuing. Form 6 does issue, with the unknown kind
    // 9, so it ends the search with no route although form 3 after it would give NFCE.
    const struct {
        QList<int> formas;
        QString rota;
    } casos[] = {
        {{1, 2}, QString()},           // neither issues
        {{1, 3, 4}, core::rota::NFCE}, // the first that issues
        {{4}, core::rota::SAT},
        {{5}, core::rota::ECF},
        {{6, 3}, QString()},           // the first that issues gives an unknown kind
        {{}, QString()},
    };
    for (const auto &c : casos) {
        QList<tables::LinhaPagamento> linhas;
        for (int f : c.formas)
            linhas << linha(f);
        const tables::EscolhaRota e = tables::escolheRota(db(), EMP, emissor, linhas, true, true, nullptr);
        EXPECT_TRUE(e.prossegue);
        EXPECT_EQ(e.rota, c.rota) << c.formas.size();
    }
    EXPECT_EQ(emissor.escolhasFeitas, 0);
}

TEST_F(Confirmacao, RouteFromTheFiscalChoice)
{
    // With the first flag false there is no route and no question, even though form 4 would lead
    // to SAT.
    EXPECT_EQ(tables::escolheRota(db(), EMP, emissor, {linha(4)}, false, false, nullptr).rota, QString()); // no fiscal at all
    EXPECT_EQ(emissor.escolhasFeitas, 0);
    // An empty route has two meanings, told apart by prossegue: no choice made stops the closing,
    // while IMP and SEMIMPRESSAO let it go on without a fiscal document.
    const struct {
        std::optional<QString> escolha;
        bool prossegue;
        QString rota;
    } casos[] = {
        {std::nullopt, false, QString()},
        {core::rota::IMP, true, QString()},
        {core::rota::SEMIMPRESSAO, true, QString()},
        {core::rota::MONITOR, true, core::rota::MONITOR},
        {core::rota::NFCE, true, core::rota::NFCE},
    };
    for (const auto &c : casos) {
        emissor.escolhe(c.escolha);
        // Form 1 does not issue, so the expected routes can only come from the scripted choice.
        const tables::EscolhaRota e = tables::escolheRota(db(), EMP, emissor, {linha(1)}, true, false, nullptr);
        EXPECT_EQ(e.prossegue, c.prossegue);
        EXPECT_EQ(e.rota, c.rota);
    }
}

TEST_F(Confirmacao, CopiesAreAskedUntilOneToThree)
{
    EXPECT_EQ(tables::numeroVias(dialogos, false), 1);
    EXPECT_TRUE(dialogos.shown().isEmpty());
    dialogos.answerPrompt(QStringLiteral("x"));
    dialogos.answerPrompt(QStringLiteral("4"));
    dialogos.answerPrompt(QStringLiteral("3"));
    EXPECT_EQ(tables::numeroVias(dialogos, true), 3);
    const QString invalido = QStringLiteral("Valor inválido! A quantidade de impressão deve ser de 1 até 3 vias!");
    EXPECT_EQ(mensagens(dialogos), (QStringList{invalido, invalido}));
    // Three prompts and two error messages: "x" is not a number and "4" is above the limit, and
    // each leads to a new prompt.
    ASSERT_EQ(dialogos.shown().size(), 5);
    EXPECT_EQ(dialogos.shown()[0].title, QStringLiteral("Informe o número de vias a imprimir"));
    EXPECT_EQ(dialogos.shown()[0].text, QStringLiteral("Número de vias:"));
    dialogos.answerPrompt(std::nullopt);
    // Cancelling the prompt falls back to one copy and does not abort.
    EXPECT_EQ(tables::numeroVias(dialogos, true), 1);
}
