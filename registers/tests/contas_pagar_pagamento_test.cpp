// Payment of payables from the cash register or a bank account, whole or not at all, and their reversal.
#include "registers/tests/financeiro_apoio.h"

#include "core/Projeto.h"
#include "registers/Financeiro.h"
#include "registers/uContasPagarPagamento.h"
#include "registers/uControleContasPagar.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QApplication>
#include <QFocusEvent>
#include <QTest>

using namespace core;
using namespace registers;
using cadastros::db;
using cadastros::valor;
using financeiro::exec;
using financeiro::m;
using financeiro::texto;

namespace {

// Drives payments the way a user does: tick payables in the list, press the payment button, fill
// in the dialog. Scripted message boxes (`dialogos`) come from the base fixture, and the tests
// read the tables back to check what was written.
class pagamento : public financeiro::Teste {
protected:
    void SetUp() override
    {
        // The session number is set after the base setup so that nothing done there can replace
        // it. Tests about a missing or older session overwrite this same shared field later.
        financeiro::Teste::SetUp();
        RecProj().iIDCaixa = 5;
    }
    // Pays the ticked payables through the list and the payment dialog; `preenche` fills the dialog.
    void paga(const QList<int> &ids, const std::function<void(TfrmContasPagarPagamento &)> &preenche)
    {
        // Each call opens a new list, so the ticks act on the payables as the database holds them
        // at that moment. `confirmado()` stands for a password already given, so no confirmation
        // dialog comes first.
        TfrmControleContasPagar f(nullptr, financeiro::confirmado());
        f.show();
        for (int id : ids)
            EXPECT_TRUE(f.marca(id));
        // The handler has to be registered before the click, because the payment dialog is modal
        // and runs inside `click()`. What is captured by reference is therefore still alive when
        // `preenche` runs.
        dialogos.answerDialog([&](QDialog *d) {
            auto *p = qobject_cast<TfrmContasPagarPagamento *>(d);
            EXPECT_TRUE(p);
            // EXPECT_TRUE does not stop the lambda, and ASSERT macros cannot be used in one that
            // returns a value, so a dialog of another class is rejected here before it would be
            // dereferenced.
            if (!p)
                return int(QDialog::Rejected);
            p->show();
            preenche(*p);
            // Hands back the dialog's own result instead of a fixed code: a refused confirmation
            // leaves it at Rejected, and a completed payment gives Accepted.
            return p->result();
        });
        f.btPagamento->click();
    }
    // Reverses through a new list. Earlier messages are not cleared here, so a test that compares
    // the full message list calls `dialogos.clear()` first.
    void estorna(const QList<int> &ids)
    {
        TfrmControleContasPagar f(nullptr, financeiro::confirmado());
        f.show();
        // The list opens on unpaid payables, where the paid ones would be missing and `marca`
        // would fail; entry 4 shows all situations.
        f.cbSituacao->setCurrentIndex(4);
        f.btFiltrar->click();
        for (int id : ids)
            EXPECT_TRUE(f.marca(id));
        dialogos.answer(MsgResult::Yes);
        f.btEstorno->click();
    }
    // The route is chosen before the amount is typed: clicking the radio button writes the
    // dialog's total into the cash value, so the opposite order would overwrite the amount the
    // test wants to try.
    static void pelaCaixa(TfrmContasPagarPagamento &p, const QString &valor)
    {
        p.rbCaixa->click();
        p.edValorCaixa->setText(valor);
        p.edObservacoes->setText(QStringLiteral("PAGO NO CAIXA"));
    }
    // Clicks no radio button, since the dialog opens on the bank route. `edContaCorrenteExit()` is
    // called by hand because `setText` moves no focus; the call looks up the account and fills its
    // label.
    static void peloBanco(TfrmContasPagarPagamento &p, const QString &valor, int conta = 1)
    {
        p.edContaCorrente->setText(QString::number(conta));
        p.edContaCorrenteExit();
        p.edValorBanco->setText(valor);
        p.edObservacoes->setText(QStringLiteral("TED"));
    }
};

} // namespace

// Checks the arithmetic of one row without a database: paid = value - discount + surcharge. On a
// value of 50.00, paying 45.00 gives a discount of 5.00 and paying 52.50 a surcharge of 2.50. A
// discount may reach the full 50.00, leaving 0.00 to pay, but 50.01 is refused, as are the
// negative amounts. A refusal leaves the three fields as they were.
TEST(pagamento_regras, AmountRulesPerRow)
{
    const struct {
        const char *campo, *digitado;
        bool aceito;
        const char *desconto, *acrescimo, *pago;
    } casos[] = {
        {"pago", "45.00", true, "5.00", "0.00", "45.00"},
        {"pago", "52.50", true, "0.00", "2.50", "52.50"},
        {"pago", "-1.00", false, "0.00", "0.00", "50.00"},
        {"desconto", "50.01", false, "0.00", "0.00", "50.00"},
        {"desconto", "50.00", true, "50.00", "0.00", "0.00"},
        {"desconto", "-0.01", false, "0.00", "0.00", "50.00"},
        {"acrescimo", "3.00", true, "0.00", "3.00", "53.00"},
        {"acrescimo", "-3.00", false, "0.00", "0.00", "50.00"},
    };
    for (const auto &c : casos) {
        PagamentoLinha l;
        l.valor = m("50.00");
        l.valor_pago = m("50.00");
        const QString campo = QString::fromLatin1(c.campo);
        // A label other than `pago` or `desconto` falls through to the surcharge, so a misspelt
        // one in the table would exercise the wrong function.
        const bool ok = campo == QLatin1String("pago")       ? AplicaValorPago(l, m(c.digitado))
                        : campo == QLatin1String("desconto") ? AplicaDesconto(l, m(c.digitado))
                                                             : AplicaAcrescimo(l, m(c.digitado));
        EXPECT_EQ(ok, c.aceito) << c.campo << ' ' << c.digitado;
        EXPECT_EQ(l.valor_desconto, m(c.desconto)) << c.campo << ' ' << c.digitado;
        EXPECT_EQ(l.valor_acrescimo, m(c.acrescimo)) << c.campo << ' ' << c.digitado;
        EXPECT_EQ(l.valor_pago, m(c.pago)) << c.campo << ' ' << c.digitado;
    }
}

// The amount typed for the route must equal the sum of the rows, here 50.00 + 30.00 = 80.00. One
// cent less is refused and the dialog stays open, so the amount can be corrected and confirmed
// again.
TEST_F(pagamento, TwoPayablesPaidFromTheCashRegister)
{
    const int a = conta(QStringLiteral("50"), QDate(2026, 3, 20));
    const int b = conta(QStringLiteral("30"), QDate(2026, 3, 21));
    paga({a, b}, [&](TfrmContasPagarPagamento &p) {
        EXPECT_EQ(p.cbFormaPgto->currentText(), QStringLiteral("CHEQUE"));
        EXPECT_EQ(p.totalPago(), m("80.00"));
        pelaCaixa(p, QStringLiteral("79,99"));
        p.btConfirma->click();
        EXPECT_EQ(dialogos.texts().last(),
                  QStringLiteral("O valor informado para pagamento é diferente do total informado nas contas a pagar!"));
        p.edValorCaixa->setText(QStringLiteral("80,00"));
        // Queued only now because the refused attempt ends at the message about the total and asks
        // no question.
        dialogos.answer(MsgResult::Yes);
        p.btConfirma->click();
    });
    EXPECT_EQ(dialogos.texts().last(), QStringLiteral("Confirma o pagamento das contas?"));
    // Each payable gets a cash item of its own, numbered from 1 within the session, instead of one
    // item for the 80.00.
    EXPECT_EQ(texto(QStringLiteral("select item, tipo_movimento, classificacao, valor, id_formapgto, id_cpagar, observacao "
                                   "from caixaitem where id_caixa = 5 order by item")),
              QStringLiteral("1|S|D|50.00|2|%1|PAGO NO CAIXA\n2|S|D|30.00|2|%2|PAGO NO CAIXA").arg(a).arg(b));
    // The payable points back by session and item number, while `id_movimentocc` stays null
    // because the bank route was not taken.
    EXPECT_EQ(texto(QStringLiteral("select id_cpagar, id_situacao, id_caixa, itemcaixaitem, id_movimentocc, valor_pago, "
                                   "id_usuario_pagamento from cpagar order by id_cpagar")),
              QStringLiteral("%1|7|5|1|<null>|50.00|10\n%2|7|5|2|<null>|30.00|10").arg(a).arg(b));
}

TEST_F(pagamento, BankPaymentWithDiscountAndSurchargeAndItsReversal)
{
    const int a = conta(QStringLiteral("50"), QDate(2026, 3, 20), 1, QStringLiteral("NF-1"));
    const int b = conta(QStringLiteral("50"), QDate(2026, 3, 21), 1, QStringLiteral("NF-2"));
    paga({a, b}, [&](TfrmContasPagarPagamento &p) {
        // Typing the paid value makes the row work out the difference: 45,00 on 50,00 becomes a
        // discount of 5,00 and 52,50 a surcharge of 2,50. A discount of 60,00 exceeds the
        // payable's value, so it is refused and the surcharge already there survives.
        p.editaCelula(0, TfrmContasPagarPagamento::ColValorPago, QStringLiteral("45,00"));
        p.editaCelula(1, TfrmContasPagarPagamento::ColValorPago, QStringLiteral("52,50"));
        p.editaCelula(1, TfrmContasPagarPagamento::ColDesconto, QStringLiteral("60,00"));
        EXPECT_EQ(dialogos.texts().last(), QStringLiteral("Valor inválido!"));
        EXPECT_EQ(p.gdContas->item(0, TfrmContasPagarPagamento::ColDesconto)->text(), QStringLiteral("5,00"));
        EXPECT_EQ(p.gdContas->item(1, TfrmContasPagarPagamento::ColAcrescimo)->text(), QStringLiteral("2,50"));
        // 45,00 + 52,50 matches the rows, so what stops the confirmation is the missing account.
        p.edValorBanco->setText(QStringLiteral("97,50"));
        p.btConfirma->click();
        EXPECT_EQ(dialogos.texts().last(), QStringLiteral("Não foi informada a conta corrente!"));
        p.edContaCorrente->setText(QStringLiteral("99"));
        p.edContaCorrenteExit();
        EXPECT_EQ(dialogos.texts().last(), QStringLiteral("Conta corrente não encontrada(o)!"));
        peloBanco(p, QStringLiteral("97,50"));
        EXPECT_EQ(p.lbContaCorrente->text(), QStringLiteral("AG: 0001 | CC: 123-4 | BANCO UM"));
        dialogos.answer(MsgResult::Yes);
        p.btConfirma->click();
    });
    // The join asks for both directions of the link, the payable's movement and the movement's
    // payable; a pair linked in one direction would drop out and the comparison would fail.
    EXPECT_EQ(texto(QStringLiteral("select p.id_cpagar, p.valor_pago, p.valor_desconto, p.valor_acrescimo, m.valor, m.tipo_movimento, "
                                   "m.id_contacorrente, m.observacao, p.id_caixa from cpagar p "
                                   "join movimentocontacorrente m on m.id_movimento = p.id_movimentocc and m.id_cpagar = p.id_cpagar "
                                   "order by p.id_cpagar")),
              QStringLiteral("%1|45.00|5.00|0.00|45.00|S|1|TED|<null>\n%2|52.50|0.00|2.50|52.50|S|1|TED|<null>").arg(a).arg(b));
    // 1000.00 - 45.00 - 52.50: the account is debited by what was paid, not by the payables'
    // 100.00.
    EXPECT_EQ(valor(QStringLiteral("select saldo from contacorrente where id_contacorrente = 1")).value<Currency>(), m("902.50"));

    dialogos.clear();
    estorna({a, b});
    EXPECT_EQ(dialogos.texts(), (QStringList{QStringLiteral("Confirma o estono da(s) conta(s) selecionada(s)?"),
                                            QStringLiteral("Conta(s) estornada(s) com sucesso!")}));
    // The reversal credits back 45.00 and 52.50. It does so with new movements of type E, each
    // naming its payable's document.
    EXPECT_EQ(valor(QStringLiteral("select saldo from contacorrente where id_contacorrente = 1")).value<Currency>(), m("1000.00"));
    EXPECT_EQ(texto(QStringLiteral("select valor, tipo_movimento, observacao, id_cpagar, id_usuario from movimentocontacorrente "
                                   "where tipo_movimento = 'E' order by id_movimento")),
              QStringLiteral("45.00|E|Estorno de conta a pagar NF-1|%1|10\n52.50|E|Estorno de conta a pagar NF-2|%2|10").arg(a).arg(b));
    // `distinct` folds the two payables into one line only when they are reset alike, so a single
    // expected line covers both.
    EXPECT_EQ(texto(QStringLiteral("select distinct id_situacao, valor_pago, valor_desconto, valor_acrescimo, data_pagamento, "
                                   "id_usuario_pagamento, id_movimentocc from cpagar")),
              QStringLiteral("4|0.00|0.00|0.00|<null>|<null>|<null>"));
}

// An amount typed in the grid that does not read (the locale's form, two decimals) is refused naming its column; the
// cell keeps the text typed, the row keeps its values, and "Confirma" refuses while the cell holds it: nothing is paid.
TEST_F(pagamento, GridAmountsThatDoNotReadAreRefusedNamingTheColumnAndNothingIsPaid)
{
    const int a = conta(QStringLiteral("50"), QDate(2026, 3, 20));
    const QString invalido = QStringLiteral("\"%1\" não é um valor válido para \"%2\". Digite só números, com vírgula antes "
                                            "das casas decimais (ex.: 1.234,56).");
    // In this format the point groups thousands, so `45.00` is refused rather than read as 45 or
    // 4500. `0,005` has three decimals, and an empty cell asks for a value. The last case breaks a
    // rule of the row rather than the format, which is why its message names no column.
    const struct {
        int coluna;
        const char *texto;
        QString mensagem;
    } casos[] = {
        {TfrmContasPagarPagamento::ColValorPago, "abc", invalido.arg(QStringLiteral("abc"), QStringLiteral("Valor Pago"))},
        {TfrmContasPagarPagamento::ColValorPago, "1,2,3", invalido.arg(QStringLiteral("1,2,3"), QStringLiteral("Valor Pago"))},
        {TfrmContasPagarPagamento::ColValorPago, "45.00", invalido.arg(QStringLiteral("45.00"), QStringLiteral("Valor Pago"))},
        {TfrmContasPagarPagamento::ColDesconto, "0,005", QStringLiteral("\"Desconto\" aceita no máximo 2 casas decimais.")},
        {TfrmContasPagarPagamento::ColAcrescimo, "", QStringLiteral("Informe o valor de \"Acréscimo\".")},
        {TfrmContasPagarPagamento::ColDesconto, "-5,00", QStringLiteral("Valor inválido!")}, // reads; the row's rule refuses it
    };
    paga({a}, [&](TfrmContasPagarPagamento &p) {
        // The route is filled in correctly beforehand, so the cell under test is what has to stop
        // the confirmation.
        peloBanco(p, QStringLiteral("50,00"));
        for (const auto &c : casos) {
            SCOPED_TRACE(c.texto);
            dialogos.clear();
            p.editaCelula(0, c.coluna, QString::fromUtf8(c.texto));
            // ASSERT inside a lambda leaves the lambda, not the test; the database checks after
            // `paga` still run.
            ASSERT_EQ(dialogos.count(), 1);
            EXPECT_EQ(dialogos.texts().first(), c.mensagem);
            EXPECT_EQ(p.linhas[0].valor_pago, m("50.00"));
            EXPECT_EQ(p.linhas[0].valor_desconto, m("0.00"));
            EXPECT_EQ(p.linhas[0].valor_acrescimo, m("0.00"));
            if (c.mensagem == QStringLiteral("Valor inválido!"))
                continue; // a broken rule shows the row's values again
            EXPECT_EQ(p.gdContas->item(0, c.coluna)->text(), QString::fromUtf8(c.texto)); // the text typed stays
            dialogos.clear();
            // The Yes is there for the wrong outcome: if the confirmation got past the cell, the
            // question would be answered, the payment written, and the checks below would fail.
            dialogos.answer(MsgResult::Yes);
            p.btConfirma->click();
            ASSERT_EQ(dialogos.count(), 1);
            EXPECT_EQ(dialogos.texts().first(), c.mensagem);
            EXPECT_NE(p.result(), int(QDialog::Accepted));
            // Puts a readable amount back so that the next case starts from an undisturbed row:
            // 50,00 paid, or 0,00 for discount and surcharge.
            p.editaCelula(0, c.coluna, c.coluna == TfrmContasPagarPagamento::ColValorPago ? QStringLiteral("50,00")
                                                                                         : QStringLiteral("0,00"));
        }
        dialogos.clear();
        p.btFechar->click();
    });
    EXPECT_EQ(valor(QStringLiteral("select count(*) from movimentocontacorrente")).toInt(), 0);
    EXPECT_EQ(texto(QStringLiteral("select id_situacao, valor_pago, valor_desconto, valor_acrescimo from cpagar")),
              QStringLiteral("4|0.00|0.00|0.00"));
}

// The trigger lets payable `a` through and fails on `b`, so part of the work is already done when
// the error comes. The cases break the payment at the cash item, at the bank movement and at the
// payable's own update; in each, the whole payment must be rolled back.
TEST_F(pagamento, AFailureAfterTheFirstPaymentLeavesNothing)
{
    const struct {
        const char *tabela;
        bool caixa;
    } casos[] = {{"caixaitem", true}, {"movimentocontacorrente", false}, {"cpagar", true}};
    for (const auto &c : casos) {
        // The counts below take in whole tables, so rows left from the preceding case would spoil
        // them.
        exec(QStringLiteral("truncate table cpagar, caixaitem, movimentocontacorrente"));
        const int a = conta(QStringLiteral("50"), QDate(2026, 3, 20));
        const int b = conta(QStringLiteral("30"), QDate(2026, 3, 21));
        const QString tabela = QString::fromLatin1(c.tabela);
        // Payables exist before the payment and are updated by it, while items and movements are
        // inserted, hence the two kinds of trigger.
        falhaQuando(tabela, tabela == QLatin1String("cpagar") ? QStringLiteral("before update") : QStringLiteral("before insert"),
                    QStringLiteral("new.id_cpagar = %1").arg(b));
        dialogos.clear();
        paga({a, b}, [&](TfrmContasPagarPagamento &p) {
            if (c.caixa)
                pelaCaixa(p, QStringLiteral("80"));
            else
                peloBanco(p, QStringLiteral("80"));
            dialogos.answer(MsgResult::Yes);
            p.btConfirma->click();
            EXPECT_FALSE(p.result() == QDialog::Accepted);
        });
        EXPECT_EQ(dialogos.shown().last().icon, MsgIcon::Error) << c.tabela;
        EXPECT_EQ(valor(QStringLiteral("select count(*) from caixaitem")).toInt(), 0) << c.tabela;
        EXPECT_EQ(valor(QStringLiteral("select count(*) from movimentocontacorrente")).toInt(), 0) << c.tabela;
        EXPECT_EQ(valor(QStringLiteral("select count(*) from cpagar where id_situacao <> 4 or id_caixa is not null")).toInt(), 0);
        // A rollback that removed the movements but kept the debit for `a` would leave 950.00
        // here.
        EXPECT_EQ(valor(QStringLiteral("select saldo from contacorrente where id_contacorrente = 1")).value<Currency>(), m("1000.00"));
        // The next case creates a trigger and a function with these same names, so they have to go
        // first; the trigger depends on the function and is dropped before it.
        exec(QStringLiteral("drop trigger falha_teste on %1; drop function falha_teste()").arg(tabela));
    }
}

TEST_F(pagamento, CashRouteNeedsAnOpenSessionAndAPaymentForm)
{
    const int a = conta(QStringLiteral("50"), QDate(2026, 3, 20));
    RecProj().iIDCaixa = 0;
    RecProj().sUsuario = QStringLiteral("MARIA");
    paga({a}, [&](TfrmContasPagarPagamento &p) {
        pelaCaixa(p, QStringLiteral("50"));
        p.btConfirma->click();
        EXPECT_EQ(dialogos.texts().last(), QStringLiteral("Não existe caixa aberto para o usuário MARIA!"));
        // Changed while the dialog is open: the session is read at each confirmation, so the
        // second attempt passes that check and stops at the payment form, emptied by index -1.
        RecProj().iIDCaixa = 5;
        p.cbFormaPgto->setCurrentIndex(-1);
        p.btConfirma->click();
        EXPECT_EQ(dialogos.texts().last(), QStringLiteral("Não foi informada a forma de pagamento!"));
    });
    EXPECT_EQ(valor(QStringLiteral("select count(*) from caixaitem")).toInt(), 0);
    EXPECT_EQ(valor(QStringLiteral("select id_situacao from cpagar")).toInt(), 4);
    // A payable paid at another terminal meanwhile is not paid twice.
    QVector<PagamentoLinha> linhas = CarregaPagamento(db(), 1, {a}, 10);
    // `linhas` was loaded while the payable was still open and is now stale. Calling the payment
    // function directly skips the checks of the list and the dialog, so the refusal has to come
    // from the function itself.
    exec(QStringLiteral("update cpagar set id_situacao = 7"));
    Pagamento p;
    p.rota = Pagamento::Caixa;
    p.id_caixa = 5;
    p.id_formapgto = 1;
    EXPECT_THROW(PagaContasPagar(db(), Sessao{1, 10}, p, linhas), RecusaFinanceira);
    EXPECT_EQ(valor(QStringLiteral("select count(*) from caixaitem")).toInt(), 0);
}

TEST_F(pagamento, ReversalOfASessionClosedYesterdayGoesIntoTodaysSession)
{
    const int a = conta(QStringLiteral("50"), QDate(2026, 3, 20), 1, QStringLiteral("NF-9"));
    // Session 4 is in situation 4 while it takes the payment and is moved to 2 afterwards, playing
    // the part of a session closed before the reversal.
    exec(QStringLiteral("update caixa set id_situacao = 4 where id_caixa = 4"));
    RecProj().iIDCaixa = 4;
    paga({a}, [&](TfrmContasPagarPagamento &p) {
        pelaCaixa(p, QStringLiteral("50"));
        dialogos.answer(MsgResult::Yes);
        p.btConfirma->click();
    });
    exec(QStringLiteral("update caixa set id_situacao = 2 where id_caixa = 4"));
    const QString antes = texto(QStringLiteral("select * from caixaitem where id_caixa = 4"));
    // With no session open there is nowhere to post the reversal, so it is refused before the
    // confirmation question is asked.
    RecProj().iIDCaixa = 0;
    dialogos.clear();
    estorna({a});
    EXPECT_EQ(dialogos.texts(),
              QStringList{QStringLiteral("Não é possível estornar a(s) conta(s) pois o método de pagamento selecionado de uma "
                                         "das conta foi CAIXA e não existe caixa aberto para receber o estorno!")});
    RecProj().iIDCaixa = 5;
    estorna({a});
    EXPECT_EQ(texto(QStringLiteral("select * from caixaitem where id_caixa = 4")), antes);
    // The reversal becomes item 1 of session 5, with type and classification turned round from S|D
    // to E|C and the same payment form, 2, as the payment.
    EXPECT_EQ(texto(QStringLiteral("select item, tipo_movimento, classificacao, valor, id_formapgto, id_cpagar, observacao "
                                   "from caixaitem where id_caixa = 5")),
              QStringLiteral("1|E|C|50.00|2|%1|Estorno de conta a pagar NF-9").arg(a));
    EXPECT_EQ(texto(QStringLiteral("select id_situacao, id_caixa, itemcaixaitem, valor_pago from cpagar")),
              QStringLiteral("4|<null>|<null>|0.00"));
}

// The three items carry the same `id_cpagar`, so the payable's own link must tell which one is
// current: after the second payment it is item 3, not item 1.
TEST_F(pagamento, PayReverseAndPayAgainLinksTheNewestItem)
{
    const int a = conta(QStringLiteral("50"), QDate(2026, 3, 20));
    auto pagaCaixa = [&] {
        paga({a}, [&](TfrmContasPagarPagamento &p) {
            pelaCaixa(p, QStringLiteral("50"));
            dialogos.answer(MsgResult::Yes);
            p.btConfirma->click();
        });
    };
    pagaCaixa();
    estorna({a});
    pagaCaixa();
    EXPECT_EQ(texto(QStringLiteral("select item, tipo_movimento, classificacao, id_cpagar, observacao from caixaitem order by item")),
              QStringLiteral("1|S|D|%1|PAGO NO CAIXA\n2|E|C|%1|Estorno do movimento 1\n3|S|D|%1|PAGO NO CAIXA").arg(a));
    EXPECT_EQ(texto(QStringLiteral("select id_situacao, id_caixa, itemcaixaitem from cpagar")), QStringLiteral("7|5|3"));
}

TEST_F(pagamento, RowAccountHistoryAndTheRouteValues)
{
    const int a = conta(QStringLiteral("50"), QDate(2026, 3, 20));
    paga({a}, [&](TfrmContasPagarPagamento &p) {
        EXPECT_EQ(p.edValorBanco->text(), QStringLiteral("0,00"));
        QFocusEvent entra(QEvent::FocusIn);
        // Sending the event directly reaches the field at once and does not depend on the window
        // being active, which a test run cannot count on.
        QApplication::sendEvent(p.edValorBanco, &entra);
        EXPECT_EQ(p.edValorBanco->text(), QStringLiteral("50,00"));
        // Changing the route moves the total of 50,00 to the chosen side and zeroes the other; the
        // account field and the payment form are switched off when their route is not the chosen
        // one.
        p.rbCaixa->click();
        EXPECT_EQ(p.edValorCaixa->text(), QStringLiteral("50,00"));
        EXPECT_EQ(p.edValorBanco->text(), QStringLiteral("0,00"));
        EXPECT_FALSE(p.edContaCorrente->isEnabled());
        EXPECT_TRUE(p.cbFormaPgto->isEnabled());
        p.rbContaBancaria->click();
        EXPECT_EQ(p.edValorBanco->text(), QStringLiteral("50,00"));
        EXPECT_FALSE(p.cbFormaPgto->isEnabled());
        EXPECT_EQ(p.edConta->text(), QStringLiteral("1"));
        p.edConta->setText(QStringLiteral("2")); // not a payable account
        guarded([&] { p.edContaExit(); });
        EXPECT_EQ(dialogos.texts().last(), QStringLiteral("Conta não encontrada(o)!"));
        EXPECT_EQ(p.edConta->text(), QStringLiteral("1"));
        p.edConta->setText(QStringLiteral("3"));
        p.edContaExit();
        EXPECT_EQ(p.lbConta->text(), QStringLiteral("ENERGIA"));
        p.edHistorico->setText(QString());
        // Typed key by key because QLineEdit emits `textEdited` for keystrokes but not for
        // `setText`.
        QTest::keyClicks(p.edHistorico, QStringLiteral("LUZ DE MARCO"));
        peloBanco(p, QStringLiteral("50"), 2);
        dialogos.answer(MsgResult::Yes);
        p.btConfirma->click();
        EXPECT_EQ(p.result(), int(QDialog::Accepted)) << dialogos.texts().join(QLatin1Char('|')).toStdString();
    });
    EXPECT_EQ(texto(QStringLiteral("select p.id_conta, p.descricao, m.id_contacorrente from cpagar p "
                                   "join movimentocontacorrente m on m.id_movimento = p.id_movimentocc")),
              QStringLiteral("3|LUZ DE MARCO|2"));
    EXPECT_EQ(valor(QStringLiteral("select saldo from contacorrente where id_contacorrente = 2")).value<Currency>(), m("450.00"));
}
