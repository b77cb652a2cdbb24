// Cancelling, reopening and releasing a table or comanda sale.
#include "mesa_apoio.h"
#include "tables/VendaMesa.h"

#include <functional>
#include <vector>

using namespace mesa;
using core::MsgResult;
using tables::Cancelamento;

namespace {

// Runs cancelling, reopening and releasing on sales inserted straight into the database. Each
// operation receives the line that linha looks up by table or comanda number, then asks its
// questions through scripted dialogs whose answers must be queued beforehand. Results are judged
// by the return value or exception, the messages shown and the columns left in venda. In those
// rows 8 is an open sale, 21 one whose account was printed and 2 a cancelled one.
class ciclo : public Fixture {
protected:
    // A missing sale fails the test without stopping it; the default line then stands in, so an
    // empty optional is never dereferenced.
    tables::LinhaVendaAberta linha(int numero, const QString &tipo = QStringLiteral("M"))
    {
        const auto l = tables::buscaVendaAberta(db(), EMP, numero, tipo);
        EXPECT_TRUE(l.has_value());
        return l.value_or(tables::LinhaVendaAberta{});
    }
};

const QString PERGUNTA = QStringLiteral("Deseja cancelar esta mesa?");
const QString SUCESSO = QStringLiteral("Venda cancelada com sucesso!");

} // namespace

TEST_F(ciclo, CancellingDeletesCancelsOrRefuses)
{
    struct Caso {
        const char *nome;
        QString tipo;
        int sit;
        // Runs after sale 60 has been inserted, because it adds items and payments to that sale.
        // Answers are queued in the order in which they will be asked.
        std::function<void(testsupport::ScriptedDialogs &)> prepara;
        tables::ConfiguracaoMesa cfg;
        // Only the first and the last are compared, so the list must not be empty.
        QStringList mensagens;
        Cancelamento resultado;
        bool imprime;
        QString depois; // the sale's status afterwards ("apagada" when deleted)
    };
    tables::ConfiguracaoMesa comSenha;
    comSenha.exigeSenhaCancelamentoComanda = true;
    comSenha.imprimirCupomCancelamento = true;
    // The outcome depends on the item rows: with none the sale row is deleted, while a single row,
    // even a cancelled one, makes the sale stay with status 2. An active advance payment stops
    // everything before that choice.
    const std::vector<Caso> casos = {
        {"no item row: deleted", "M", 8, [](testsupport::ScriptedDialogs &d) { d.answer(MsgResult::Yes); }, {},
         {PERGUNTA, SUCESSO}, Cancelamento::Excluida, false, "apagada"},
        {"only cancelled items: CancelaVenda by the supervisor", "M", 21,
         [](testsupport::ScriptedDialogs &d) {
             // The last argument gives the item status 2, cancelled. Its row still exists, so the
             // sale is cancelled and not deleted.
             insereItem(60, 1, "10.00", 2);
             d.answer(MsgResult::Yes);
             respondeSenha(d, QStringLiteral("SARA"), QStringLiteral("sup"));
             respondeJustificativa(d, QStringLiteral("cliente desistiu"));
         },
         {}, {PERGUNTA, SUCESSO}, Cancelamento::Cancelada, false, "2"},
        {"comanda with the password setting and the cancellation print", "C", 8,
         [](testsupport::ScriptedDialogs &d) {
             insereItem(60, 1, "10.00");
             // Gives the operator the right to cancel, so that the password is asked for because
             // of the setting alone.
             apoio::db().execRaw(QStringLiteral("update usuarios set b_cancelamento_mesa = true where usu_001 = 1"));
             d.answer(MsgResult::Yes);
             respondeSenha(d, QStringLiteral("SARA"), QStringLiteral("sup"));
             respondeJustificativa(d, QStringLiteral("erro de lançamento"));
         },
         comSenha, {PERGUNTA, SUCESSO}, Cancelamento::Cancelada, true, "2"},
        {"active advance payment refuses", "M", 8,
         [](testsupport::ScriptedDialogs &) {
             insereItem(60, 1, "10.00");
             // No answer is queued, because the refusal comes before the question.
             insereAntecipado(60, "5.00");
         },
         {}, {QStringLiteral("A venda não pode ser cancelada pois já recebeu pagamento!")}, Cancelamento::Nenhum, false, "8"},
        {"refused supervisor password changes nothing", "M", 8,
         [](testsupport::ScriptedDialogs &d) {
             insereItem(60, 1, "10.00");
             d.answer(MsgResult::Yes);
             // A wrong password ends the operation, so no justification is queued after it.
             respondeSenha(d, QStringLiteral("SARA"), QStringLiteral("errada"));
         },
         {}, {PERGUNTA, QStringLiteral("Usuário ou senha inválidos!")}, Cancelamento::Nenhum, false, "8"},
        {"answer No", "M", 8, [](testsupport::ScriptedDialogs &d) { d.answer(MsgResult::No); }, {}, {PERGUNTA},
         Cancelamento::Nenhum, false, "8"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // Rebuilds the data for each case, since they all insert sale 60 and leave it in different
        // states.
        criaFixture();
        dialogos.clear();
        // A table sale stores the table's id, 11 for table 1, whereas a comanda sale stores the
        // comanda number itself, 9. The lookup below therefore searches for 1 or 9.
        insereVenda(60, c.tipo, c.tipo == QLatin1String("M") ? 11 : 9, c.sit);
        c.prepara(dialogos);
        tables::ContextoMesa ctx = contexto(c.cfg);
        const tables::ResultadoCancelamento r = tables::cancelaVenda(ctx, linha(c.tipo == QLatin1String("M") ? 1 : 9, c.tipo));
        EXPECT_EQ(r.resultado, c.resultado);
        EXPECT_EQ(r.imprimirCancelamento, c.imprime);
        const QStringList m = mensagens(dialogos);
        EXPECT_EQ(m.mid(0, 1), c.mensagens.mid(0, 1));
        EXPECT_EQ(m.isEmpty() ? QString() : m.last(), c.mensagens.last());
        const QVariant sit = valor("select sit_001 from venda where ven_001 = 60");
        // A deleted sale returns no row and so an invalid variant, which is how deletion is told
        // from a status.
        EXPECT_EQ(sit.isValid() ? sit.toString() : QStringLiteral("apagada"), c.depois);
        if (c.resultado == Cancelamento::Cancelada) {
            // The sale records the supervisor whose password was given, not the operator who
            // started the cancellation, even when that operator holds the right.
            EXPECT_EQ(valor("select usu_001_3 from venda where ven_001 = 60").toInt(), SUPERVISOR);
        }
    }
}

TEST_F(ciclo, OnlyAnAccountPrintedSaleIsReopened)
{
    insereVenda(61, "M", 11, 21);
    insereVenda(62, "M", 12, 8);
    insereVenda(63, "C", 4, 21);
    tables::ConfiguracaoMesa cfg;
    cfg.exigeSenhaReaberturaComanda = true;
    tables::ContextoMesa ctx = contexto(cfg);

    EXPECT_FALSE(tables::reabreVenda(ctx, linha(2))); // 8: nothing, no question
    EXPECT_EQ(dialogos.count(), 0);

    // The operator lacks the right: the supervisor confirms.
    dialogos.answer(MsgResult::Yes);
    respondeSenha(dialogos, QStringLiteral("SARA"), QStringLiteral("sup"));
    EXPECT_TRUE(tables::reabreVenda(ctx, linha(1)));
    EXPECT_EQ(valor("select sit_001 from venda where ven_001 = 61").toInt(), 8);
    EXPECT_EQ(mensagens(dialogos).first(), QStringLiteral("A mesa encontra-se fechada, deseja reabrir a mesa selecionada?"));

    // The comanda's setting asks even a user holding the right; a refused password changes nothing.
    apoio::db().execRaw(QStringLiteral("update usuarios set b_reabrir_mesa_comanda = true where usu_001 = 1"));
    dialogos.clear();
    dialogos.answer(MsgResult::Yes);
    respondeSenha(dialogos, QStringLiteral("SARA"), QStringLiteral("errada"));
    EXPECT_FALSE(tables::reabreVenda(ctx, linha(4, QStringLiteral("C"))));
    EXPECT_EQ(mensagens(dialogos).first(), QStringLiteral("A comanda encontra-se fechada, deseja reabrir a comanda selecionada?"));
    EXPECT_EQ(valor("select sit_001 from venda where ven_001 = 63").toInt(), 21);

    dialogos.answer(MsgResult::No);
    // Answering No throws, while a refused password returned false above. Callers have to handle
    // both, and in either case the sale stays at 21.
    EXPECT_THROW(tables::reabreVenda(ctx, linha(4, QStringLiteral("C"))), core::Abort);
    EXPECT_EQ(valor("select sit_001 from venda where ven_001 = 63").toInt(), 21);
}

TEST_F(ciclo, ReleasingFreesTheTable)
{
    insereVenda(64, "M", 15, 1, 1);
    tables::ContextoMesa ctx = contexto();
    // Status 15 is worked out by the lookup: the row itself holds status 1 with ven_015 set to 1.
    ASSERT_EQ(linha(5).status, 15);

    dialogos.answer(MsgResult::No);
    EXPECT_THROW(tables::liberaVenda(ctx, linha(5)), core::Abort);
    EXPECT_EQ(valor("select ven_015 from venda where ven_001 = 64").toInt(), 1);

    dialogos.answer(MsgResult::Yes);
    tables::liberaVenda(ctx, linha(5));
    EXPECT_EQ(mensagens(dialogos).last(), QStringLiteral("Deseja liberar esta mesa?"));
    EXPECT_EQ(valor("select ven_015 from venda where ven_001 = 64").toInt(), 0);
    // Once ven_015 is 0 the sale is just a closed one and the lookup no longer finds it, which is
    // what frees the table.
    EXPECT_FALSE(tables::buscaVendaAberta(db(), EMP, 5, QStringLiteral("M")).has_value());
}
