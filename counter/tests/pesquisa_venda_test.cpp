// The held-sale pickers: the list of each kind, the newest sale first under the cursor, the question, and
// the claim that only one terminal wins.
#include "counter/uPesquisavendabalcao.h"
#include "core/uFuncoes.h"
#include "venda_apoio.h"

#include <QDeadlineTimer>
#include <QTableView>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

using namespace core;
using namespace venda;
using counter::TfrmPesquisavendabalcao;
using counter::TfrmPesquisavendabalcao1;
using counter::TfrmPesquisavendabalcao2;

namespace {

// Keeps the model's own row order, so comparing the result with an expected list checks the
// sorting as well as the content. An empty model gives an empty list.
QVector<int> vendas(const ResultModel *m)
{
    QVector<int> out;
    for (int i = 0; i < m->rowCount(); ++i)
        out << m->field(i, QStringLiteral("ven_001")).asInt();
    return out;
}

// Status and terminal come back as one string, such as "21 CAIXA1", so one comparison covers both.
// The coalesce is needed because in PostgreSQL joining a null terminal would turn the whole string
// into null.
QString situacao(int venda)
{
    return db().exec(QStringLiteral("select sit_001 || ' ' || coalesce(terminal_abertura, '') from venda "
                                    "where ven_001 = :v and emp_001 = 10"),
                     Params{{QStringLiteral("v"), venda}})
        .field(0, 0)
        .asString();
}

// 1 gives the counter picker and any other number the checkout one. The dialog has no parent, so
// the returned pointer alone owns it.
std::unique_ptr<TfrmPesquisavendabalcao> cria(int dialogo)
{
    if (dialogo == 1)
        return std::make_unique<TfrmPesquisavendabalcao1>(nullptr);
    return std::make_unique<TfrmPesquisavendabalcao2>(nullptr);
}

} // namespace

class pesquisa_venda : public Fixture {};

TEST_F(pesquisa_venda, EachPickerListsItsKindOpensOnTheNewestAndTakesTheSaleOnYes)
{
    const QString aqui = NomeDoTerminal();
    const QString pergunta = QStringLiteral("Deseja realmente retornar a essa venda?");
    // A null prepara means the fixture is used as it is. An unset resposta means no answer is
    // queued, because that case expects no question.
    const struct {
        const char *caso;
        int dialogo;
        std::function<void()> prepara;
        QVector<int> lista;
        int linhaEscolhida; // -1: the cursor as opened
        std::optional<MsgResult> resposta;
        bool cancela;
        QStringList mensagens;
        int tag;
        int venda;         // the sale checked afterwards
        QString situacao;  // its status and terminal
    } casos[] = {
        {"counter: newest taken", 1, nullptr, {1, 2, 3}, -1, MsgResult::Yes, false, {pergunta}, 1, 3, "0 " + aqui},
        {"checkout: newest taken", 2, nullptr, {4, 5, 6}, -1, MsgResult::Yes, false, {pergunta}, 1, 6, "0 " + aqui},
        {"counter: an older one chosen", 1, nullptr, {1, 2, 3}, 0, MsgResult::Yes, false, {pergunta}, 1, 1, "0 " + aqui},
        {"No leaves the sale held", 1, nullptr, {1, 2, 3}, -1, MsgResult::No, false, {pergunta}, 0, 3, "21 CAIXA1"},
        {"Cancelar", 2, nullptr, {4, 5, 6}, -1, std::nullopt, true, {}, 0, 6, "21 CAIXA2"},
        {"counter: none held", 1,
         [] { db().execRaw(QStringLiteral("update venda set sit_001 = 1 where ven_024 = 'B'")); }, {}, -1, std::nullopt,
         false, {QStringLiteral("Não existe vendas a serem fechadas! ")}, 0, 3, "1 CAIXA1"},
        {"checkout: none held", 2,
         [] { db().execRaw(QStringLiteral("update venda set sit_001 = 1 where ven_024 = 'P' and sit_001 = 21")); }, {}, -1,
         std::nullopt, false, {QStringLiteral("Não existem vendas a serem fechadas! ")}, 0, 6, "1 CAIXA2"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        // Rebuilt for each case because the cases change the sales: the first takes sale 3, which
        // the third expects to find held again.
        criaFixture();
        dialogos.clear();
        // Runs before the dialog is created, so the picker reads the changed sales. The test for
        // null matters, as calling an empty std::function throws.
        if (c.prepara)
            c.prepara();
        auto f = cria(c.dialogo);
        f->show();
        EXPECT_EQ(f->windowTitle(),
                  c.dialogo == 1 ? QStringLiteral("Pesquisa Vendas Balcão") : QStringLiteral("Pesquisa Vendas"));
        EXPECT_EQ(f->btConfirmar->text(), QStringLiteral("Finalizar Venda"));
        EXPECT_EQ(vendas(f->qrVendas), c.lista);
        // The newest sale is the last row: three sales put the cursor on row 2, and an empty list
        // gives 0 - 1 = -1, no row.
        EXPECT_EQ(f->linhaAtual(), c.lista.size() - 1);
        if (c.linhaEscolhida >= 0)
            f->posiciona(c.linhaEscolhida);
        // Queued before the click, because the question is asked and answered while the click is
        // still running.
        if (c.resposta)
            dialogos.answer(*c.resposta);
        if (c.cancela)
            f->btCancelar->click();
        else
            f->btConfirmar->click();
        EXPECT_EQ(dialogos.messages(), c.mensagens);
        EXPECT_EQ(f->Tag, c.tag);
        EXPECT_FALSE(f->isVisible());
        EXPECT_EQ(situacao(c.venda), c.situacao);
        if (c.tag == 1) {
            EXPECT_EQ(f->ven_001, c.venda);
            EXPECT_EQ(f->emp_001, EMP);
        }
    }
    EXPECT_EQ(dialogos.shown().isEmpty() ? MsgIcon::None : dialogos.shown()[0].icon, MsgIcon::Question);
}

// Stages a real race on one row lock: the other connection claims sale 3 and holds its transaction
// open until this one is blocked on the same row.
TEST_F(pesquisa_venda, OfTwoConnectionsTakingTheSameSaleOnlyOneGetsIt)
{
    auto f = std::make_unique<TfrmPesquisavendabalcao1>(nullptr);
    f->show(); // the list is read: sale 3 still held
    // Row 2 is sale 3. The list must be read before the other terminal claims it, otherwise the
    // dialog would never offer the contested sale.
    ASSERT_EQ(f->linhaAtual(), 2);

    // Another terminal takes sale 3 in an open transaction; ours then waits for its row lock, and the other
    // commits only once ours is seen waiting.
    const int pidAqui = db().exec(QStringLiteral("select pg_backend_pid()")).field(0, 0).asInt();
    // A separate connection is required, since a session does not block on row locks that it holds
    // itself.
    std::unique_ptr<Connection> outra = testsupport::TestDatabase::instance().connect();
    std::atomic<bool> retomou{false}, esperou{false};
    std::atomic<int> etapa{0};
    // The lambda captures the locals by reference, so the thread has to be joined before any of
    // them goes out of scope.
    std::thread terminal([&] {
        outra->begin();
        retomou = counter::RetomaVendaEmEspera(*outra, 3, EMP, QStringLiteral("CAIXA-OUTRO"));
        // Set whatever the claim returned, so the waiting loop of the main thread ends even when
        // the claim fails.
        etapa = 1;
        // Inside the open transaction the activity view keeps its first snapshot: cleared before each look.
        for (QDeadlineTimer prazo(60000); !esperou && !prazo.hasExpired();) {
            outra->execRaw(QStringLiteral("select pg_stat_clear_snapshot()"));
            esperou = outra->exec(QStringLiteral("select count(*) from pg_stat_activity where pid = :pid "
                                                 "and wait_event_type = 'Lock'"),
                                  Params{{QStringLiteral("pid"), pidAqui}})
                          .field(0, 0)
                          .asInt()
                == 1;
            if (!esperou)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Reached after the 60 seconds too, so a wait never seen shows as a failed check on
        // esperou and not as a test that hangs.
        outra->commit();
    });
    // The click must not come before the other claim has run, or this terminal could win the sale.
    while (etapa == 0)
        std::this_thread::yield();
    dialogos.answer(MsgResult::Yes);
    // Blocks this thread on the row lock until the other one commits, which is why the polling
    // runs over there.
    f->btConfirmar->click();
    terminal.join();

    EXPECT_TRUE(retomou);
    EXPECT_TRUE(esperou);
    EXPECT_EQ(situacao(3), QStringLiteral("0 CAIXA-OUTRO"));
    // The question comes before the claim, so the loser has already answered Yes when it learns
    // that the sale is gone.
    EXPECT_EQ(dialogos.messages(), (QStringList{QStringLiteral("Deseja realmente retornar a essa venda?"),
                                                QStringLiteral("Esta venda já foi retomada em outro terminal!")}));
    EXPECT_EQ(f->Tag, 0);
    EXPECT_FALSE(f->isVisible());
    // Taken already: a second claim changes nothing.
    EXPECT_FALSE(counter::RetomaVendaEmEspera(db(), 3, EMP, NomeDoTerminal()));
    EXPECT_EQ(situacao(3), QStringLiteral("0 CAIXA-OUTRO"));
}
