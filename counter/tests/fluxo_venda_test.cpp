// The sale flow the three counter screens share, screen by screen: a sale with items is cancelled by the
// cashier holding the screen's right, else by a supervisor holding it, each with the screen's reason (the
// keyboard counter asks for one).
#include "counter/tests/balcao_apoio.h"

#include "core/Dialogs.h"
#include "core/ServicosMenu.h"
#include "core/uConfirmacaoSenha.h"
#include "core/uFuncoes.h"
#include "core/uMemo.h"
#include "counter/uPDV.h"
#include "counter/uVendaBalcao.h"
#include "counter/uVendaBalcaoTouch.h"
#include "settings_print/ChavesConfiguracao.h"
#include "testsupport/EmissorFiscalRoteirizado.h"

#include <QAction>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <functional>
#include <memory>

using namespace core;
using namespace counter;
using namespace balcao;

namespace {

// Starts with no sales, with access to the counter and checkout screens for every user and with no
// cancelling right for anyone. A test then grants the one right it needs, so a pass cannot come
// from a right left over elsewhere.
class fluxo_venda : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        criaProdutos();
        db().execRaw(QStringLiteral("delete from vendaitem; delete from venda; "
                                    "update usuarios set b_acesso_venda_balcao = true, b_acesso_venda_pdv = true, "
                                    "b_cancelamento_balcao = false, b_cancelamento_pdv = false"));
        // Ana is the cashier at the screens; the checks compare the recorded user with her id or
        // the supervisor's.
        RecProj().sUsuario = QStringLiteral("Ana");
        servicosMenu().emissorFiscal = &emissor;
    }
    // The menu services hold a pointer to emissor, a member of this fixture, so they are reset
    // before it is destroyed.
    void TearDown() override { servicosMenu() = {}; }

    testsupport::EmissorFiscalRoteirizado emissor;
};

// What differs between the screens in one cancelling test. The three are separate classes, so they
// are built and driven through QDialog.
struct Tela {
    const char *nome;
    QString tipo;      // the kind of the sale the screen takes up
    QString direito;   // the right that cancels
    QString motivo;    // the reason written (empty: the screen asks for it)
    // A factory instead of a ready dialog, because the sale has to be in the database before the
    // screen is built and takes it up.
    std::function<std::unique_ptr<QDialog>()> cria;
};

} // namespace

// Runs each screen twice, once with the right held by Ana and once by the supervisor alone. In the
// second case a password dialog must come up, and the sale must be recorded as cancelled by the
// supervisor although Ana is at the screen.
TEST_F(fluxo_venda, EachScreenCancelsWithItsRightAndItsReason)
{
    const QList<Tela> telas{
        {"counter", QStringLiteral("B"), QStringLiteral("b_cancelamento_balcao"), QString(),
         [] { return std::make_unique<TfrmVendaBalcao>(nullptr); }},
        {"checkout", QStringLiteral("P"), QStringLiteral("b_cancelamento_pdv"), QStringLiteral("CANCELAMENTO PDV"),
         [] { return std::make_unique<TfrmPDV>(nullptr); }},
        {"touch counter", QStringLiteral("B"), QStringLiteral("b_cancelamento_balcao"), QStringLiteral("Cancelamento - Balcão Touch"),
         [] { return std::make_unique<TfrmVendaBalcaoTouch>(nullptr); }},
    };
    // Raised before use, so the six passes work on sales 71 to 76 and none reads the result of
    // another.
    int venda = 70;
    for (const Tela &t : telas) {
        for (const bool caixaTemDireito : {true, false}) {
            SCOPED_TRACE(std::string(t.nome) + (caixaTemDireito ? ": the cashier's right" : ": the supervisor's"));
            ++venda;
            // The cashier holds the screen's right, or only the supervisor does (and nobody the other screen's).
            db().execRaw(QStringLiteral("update usuarios set b_cancelamento_balcao = false, b_cancelamento_pdv = false; "
                                        "update usuarios set %1 = true where usu_001 = %2")
                             .arg(t.direito)
                             .arg(caixaTemDireito ? ANA : SUPERVISOR));
            db().execRaw(QStringLiteral("delete from venda where sit_001 = 0")); // a new sale the last screen left
            // An open sale, status 0, under this terminal's name and of the screen's kind, so that
            // the screen finds it on opening.
            db().exec(QStringLiteral("insert into venda (ven_001, emp_001, ven_024, sit_001, ven_029, ven_009, terminal_abertura) "
                                     "values (:v, 10, :tipo, 0, :v, 4, :t); "),
                      Params{{QStringLiteral("v"), venda}, {QStringLiteral("tipo"), t.tipo}, {QStringLiteral("t"), NomeDoTerminal()}});
            // One item makes this a sale with something to cancel, the case in which the right and
            // the reason are demanded.
            db().exec(QStringLiteral("insert into vendaitem (emp_001, ven_001, ite_001, mat_001, ite_002, ite_003, ite_005, sit_001) "
                                     "values (10, :v, 1, 500, 1, 4, 4, 4)"),
                      Params{{QStringLiteral("v"), venda}});
            std::unique_ptr<QDialog> f = t.cria();
            // Cleared once the screen is built, so the password dialogs counted below belong to
            // the cancelling alone.
            dialogos.clear();
            // The answers are queued in the order the dialogs appear, password first and reason
            // second. The static_casts rely on that order, and a change to it in the screens has
            // to be repeated here.
            if (!caixaTemDireito)
                dialogos.answerDialog([](QDialog *d) {
                    auto *s = static_cast<TfrmConfirmacaoSenha *>(d);
                    s->edUsuario->setText(QStringLiteral("SARA"));
                    s->edSenha->setText(QStringLiteral("sup"));
                    s->btConfirma->click();
                    return s->result();
                });
            if (t.motivo.isEmpty())
                dialogos.answerDialog([](QDialog *d) {
                    auto *m = static_cast<TfrmMemo *>(d);
                    m->Memo1->setPlainText(QStringLiteral("CLIENTE DESISTIU"));
                    m->btConfirma->click();
                    return m->result();
                });
            // The action is looked up by object name because f is known here just as a QDialog.
            auto *cancela = f->findChild<QAction *>(QStringLiteral("acCancelarVenda"));
            ASSERT_NE(cancela, nullptr);
            cancela->trigger();
            int senhas = 0;
            // Counting by class name shows both that the supervisor was asked once and that a
            // cashier with the right was not asked at all.
            for (const testsupport::ShownDialog &d : dialogos.shown())
                senhas += d.className == QLatin1String("core::TfrmConfirmacaoSenha");
            EXPECT_EQ(senhas, caixaTemDireito ? 0 : 1);
            // The columns come back joined by bars: status 2, the reason and the user who
            // authorised it. For the checkout that is 2|CANCELAMENTO PDV| followed by the id of
            // Ana or the supervisor.
            EXPECT_EQ(linhas(QStringLiteral("select sit_001, coalesce(trim(ven_027), ''), usu_001_2 from venda where ven_001 = %1").arg(venda)),
                      QStringLiteral("2|%1|%2").arg(t.motivo.isEmpty() ? QStringLiteral("CLIENTE DESISTIU") : t.motivo).arg(caixaTemDireito ? ANA : SUPERVISOR));
        }
    }
}

// Both screens get the same sale and the same setting: an item of 10.00 with an optional of 3.00.
// The touch counter totals 13.00 and the keyboard counter stays at 10.00.
TEST_F(fluxo_venda, OnlyTheTouchCounterTotalsFractionalItemsAtTheirHighestPrice)
{
    settings_print::chaves::CKFACIONADOMAIORVALORBALCAO.gravar(true);
    db().execRaw(QStringLiteral("delete from vendaitemopcional; delete from opcional where id_empresa = 10; "
                                "insert into opcional (id_opcional, id_empresa, descricao, valor, tipo, id_situacao) "
                                "values (1, 10, 'BACON', 3.00, 0, 4)"));
    struct Caso {
        const char *tela;
        // Returns FluxoVenda, the type the screens share, because the test needs its qrVenda and
        // AtualizaTotalVenda.
        std::function<std::unique_ptr<FluxoVenda>()> cria;
        const char *total;
    };
    const QList<Caso> casos{
        {"counter", [] { return std::make_unique<TfrmVendaBalcao>(nullptr); }, "10.00"},
        {"touch counter", [] { return std::make_unique<TfrmVendaBalcaoTouch>(nullptr); }, "13.00"},
    };
    int venda = 80;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.tela);
        ++venda;
        // Open sales are removed first so the screen cannot take up the previous one. The new sale
        // is stored with a total of 0, so neither expected total can be the inserted value.
        db().execRaw(QStringLiteral("delete from venda where sit_001 = 0; "
                                    "insert into venda (ven_001, emp_001, ven_024, sit_001, ven_029, ven_009, terminal_abertura) "
                                    "values (%1, 10, 'B', 0, %1, 0, '%2'); "
                                    "insert into vendaitem (emp_001, ven_001, ite_001, mat_001, ite_002, ite_003, ite_004, ite_005, sit_001) "
                                    "values (10, %1, 1, 500, 1, 10, 10, 10, 4); "
                                    "insert into vendaitemopcional (id_venda, id_empresa, id_vendaitem, id_opcional) values (%1, 10, 1, 1)")
                         .arg(venda)
                         .arg(NomeDoTerminal()));
        std::unique_ptr<FluxoVenda> f = c.cria();
        // Without a sale taken up there is no qrVenda to read, so the test stops here.
        ASSERT_TRUE(f->qrVenda);
        f->AtualizaTotalVenda();
        EXPECT_EQ(f->qrVenda->total_venda, Currency::fromString(QLatin1String(c.total)));
        // The new total must reach the sale's row as well as the copy held by the screen.
        EXPECT_EQ(linhas(QStringLiteral("select ven_009 from venda where ven_001 = %1").arg(venda)), QLatin1String(c.total));
    }
}
