// Bank account entries: entries and their compensation, card receivables net of the fee, the forecast, the
// transfer, each whole or not at all, and two terminals compensating one account at the same moment.
#include "registers/tests/financeiro_apoio.h"

#include "core/Projeto.h"
#include "registers/Financeiro.h"
#include "registers/uContas.h"
#include "registers/uLancamentocontas.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDeadlineTimer>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <thread>

using namespace core;
using namespace registers;
using cadastros::db;
using cadastros::valor;
using financeiro::exec;
using financeiro::m;
using financeiro::texto;

namespace {

// Gives the balance stored in the account's row, not a sum over its entries, so an entry written
// without its effect on the balance shows up as a difference here.
Currency saldo(int conta)
{
    return valor(QStringLiteral("select saldo from contacorrente where id_empresa = 1 and id_contacorrente = %1").arg(conta))
        .value<Currency>();
}

// The message boxes shown (the modal dialogs left out).
QStringList mensagens(const testsupport::ScriptedDialogs &d)
{
    // Used where a scripted modal dialog runs among the messages, as in the transfer test: shown()
    // records the dialog too, so a plain list of texts would not hold the messages alone. The
    // order of showing is kept.
    QStringList l;
    for (const auto &s : d.shown())
        if (s.kind == testsupport::ShownDialog::Message)
            l << s.text;
    return l;
}

// Fixes the program's clock at 09:00 of `d`. The date is captured by value because the clock
// function goes on being called after this helper returns. Moving the day compensates nothing by
// itself: what has fallen due is switched when the account is chosen, so set the clock before
// abre() or call edContaCorrenteExit() again afterwards.
void hoje(const QDate &d)
{
    setRelogio([d] { return QDateTime(d, QTime(9, 0)); });
}

// Fixture for the bank account entries. It adds two card payment forms to the base data and offers
// two ways of making entries: `lancamento` and `venda` insert rows directly, while `inclui` goes
// through the entry dialog and its checks. The tests start from balances of 1000.00 on account 1
// and 500.00 on account 2.
class lancamentos : public financeiro::Teste {
protected:
    void SetUp() override
    {
        financeiro::Teste::SetUp();
        // The two forms differ in bank account as well as in fee, so a receivable credited to the
        // wrong account changes a balance that the tests check. Form 3 pays into account 1 after
        // 30 days less 2.5%: a sale of 200.00 brings 195.00.
        exec(QStringLiteral("insert into formapgto (for_001, emp_001, for_002, bandeira_cartao, taxa_cartao, prazo_cartao, "
                            "utiliza_controle_cartao, id_contacorrente) values "
                            "(3, 1, 'VISA', 'V', 2.5, 30, true, 1), (4, 1, 'MASTER', 'M', 3, 30, true, 2)"));
    }
    // A closed sale paid by card: closing `enc`, amount, payment form, moment of payment.
    static void venda(int enc, const char *valor, int forma, const QDateTime &quando, int situacao = 1)
    {
        // The conflict clause lets a test call this twice with the same `enc`: the second call
        // keeps the closing as it is and adds another payment to it. The sale number is the
        // closing number plus 100, which is why closing 1 is listed as "VENDA: 101".
        exec(QStringLiteral("insert into encerravenda (enc_001, emp_001, ven_001, enc_002, enc_003, sit_001) "
                            "values (:e, 1, :v, :d, :val, :s) on conflict do nothing"),
             Params{{QStringLiteral("e"), enc}, {QStringLiteral("v"), enc + 100}, {QStringLiteral("d"), quando},
                    {QStringLiteral("val"), QString::fromLatin1(valor)}, {QStringLiteral("s"), situacao}});
        // Numbers the payment within its closing: 1 for the first one, since max() over no rows is
        // null, and then one more than the highest.
        exec(QStringLiteral("insert into encerravendaitem (enc_001, emp_001, ite_001, ite_002, ite_003, id_formapgto) values "
                            "(:e, 1, (select coalesce(max(ite_001), 0) + 1 from encerravendaitem where enc_001 = :e), :d, :val, :f)"),
             Params{{QStringLiteral("e"), enc}, {QStringLiteral("d"), quando}, {QStringLiteral("val"), QString::fromLatin1(valor)},
                    {QStringLiteral("f"), forma}});
    }
    // Inserts an entry without the form, so neither the checks nor the balance are touched.
    // `compensado` reads the other way round from what one may expect: 1 is a pending entry and 0
    // one already compensated. `tipo` is "0" for an inflow and "1" for an outflow.
    static void lancamento(int conta, const char *tipo, const char *valor, const QDate &data, int compensado,
                           int situacao = 4)
    {
        exec(QStringLiteral("insert into tipo_movimento (id_empresa, id_contacorrente, tipo, data_emissao, valor, documento, "
                            "compensado, id_situacao) values (1, :c, :t, :d, :v, '1', :comp, :s)"),
             Params{{QStringLiteral("c"), conta}, {QStringLiteral("t"), QString::fromLatin1(tipo)}, {QStringLiteral("d"), data},
                    {QStringLiteral("v"), QString::fromLatin1(valor)}, {QStringLiteral("comp"), compensado},
                    {QStringLiteral("s"), situacao}});
    }
    // Opens the form with account `conta` chosen. Setting the text is not enough: the exit handler
    // is what loads the account, and it also compensates what is due by the current clock, so the
    // balance may already have moved when this returns.
    std::unique_ptr<TfrmLancamentocontas> abre(int conta)
    {
        auto f = std::make_unique<TfrmLancamentocontas>(nullptr, financeiro::confirmado());
        f->show();
        f->edContaCorrente->setText(QString::number(conta));
        f->edContaCorrenteExit();
        return f;
    }
    // Focuses the listed row whose document is `documento`.
    static void foca(TfrmLancamentocontas &f, const QString &documento)
    {
        // Column 1 holds the document. The first match wins, which matters when a card row and an
        // entry show the same one. A missing document is a non-fatal failure: the caller goes on
        // with whatever row was focused before.
        for (int i = 0; i < f.gdLancamentos->rowCount(); ++i)
            if (f.gdLancamentos->item(i, 1)->text() == documento) {
                f.gdLancamentos->setCurrentCell(i, 0);
                return;
            }
        ADD_FAILURE() << "no row " << documento.toStdString();
    }
    void inclui(TfrmLancamentocontas &f, int tipo, const QDate &data, const char *valor, const char *documento, bool compensado)
    {
        // The answer has to be registered before the click, because the click opens a modal dialog
        // and does not come back until that dialog is closed.
        dialogos.answerDialog([=](QDialog *d) {
            auto *i = qobject_cast<TfrmLancamentocontasinclusao *>(d);
            EXPECT_TRUE(i);
            // EXPECT_TRUE records the failure but does not stop, and the ASSERT macros cannot be
            // used in a lambda that returns a value, so a dialog of another class is left here
            // before the pointer is used.
            if (!i)
                return int(QDialog::Rejected);
            i->cbTipo->setCurrentIndex(tipo);
            i->edData->setDate(data);
            i->edValor->setText(QString::fromLatin1(valor));
            i->edDocumento->setText(QString::fromLatin1(documento));
            i->edObservacao->setText(QStringLiteral("OBS"));
            (compensado ? i->ckCompensado : i->ckAutoCompensar)->setChecked(true);
            // The dialog's own result is handed back instead of a fixed Accepted: when a check
            // refuses the confirmation the result stays Rejected, and the form under test sees a
            // cancelled inclusion.
            i->btConfirma->click();
            return i->result();
        });
        f.btIncluir->click();
    }
};

} // namespace

// Builds the form directly instead of through abre(), because the first part needs it without an
// account.
TEST_F(lancamentos, ChoosingTheAccountShowsItAndRefusesBadCodes)
{
    TfrmLancamentocontas f(nullptr, financeiro::confirmado());
    f.show();
    const struct {
        const char *codigo, *mensagem;
    } casos[] = {{"abc", "CÓDIGO DA CONTA CORRENTE INVÁLIDO"}, {"9", "CONTA CORRENTE NÃO ENCONTRADA"}};
    // "abc" fails as a number, "9" is a number without an account behind it. Both must end in the
    // same state, with id 0 and the field emptied, so that the buttons below still see no account.
    for (const auto &c : casos) {
        dialogos.clear();
        f.edContaCorrente->setText(QString::fromLatin1(c.codigo));
        guarded([&] { f.edContaCorrenteExit(); });
        EXPECT_EQ(dialogos.texts(), QStringList{QString::fromUtf8(c.mensagem)});
        EXPECT_EQ(f.id_contacorrente, 0);
        EXPECT_TRUE(f.edContaCorrente->text().isEmpty());
    }
    dialogos.clear();
    // No answer is scripted for a dialog here: including without an account has to stop at its
    // message, before the entry dialog opens. The exact list of two texts would show an extra box.
    f.btFiltrar->click();
    f.btIncluir->click();
    EXPECT_EQ(dialogos.texts(), (QStringList{QStringLiteral("PREENCHA A CONTA CORRENTE"),
                                            QStringLiteral("PREENCHA A CONTA CORRENTE ANTES DE FAZER O LANÇAMENTO")}));
    EXPECT_EQ(dialogos.shown()[0].title, QStringLiteral("ALERTA"));
    f.edContaCorrente->setText(QStringLiteral("1"));
    // With nothing pending, the forecast equals the balance, and its date is the current day until
    // another final date is filtered.
    f.edContaCorrenteExit();
    EXPECT_EQ(f.lbBanco->text(), QStringLiteral(" Banco:  BANCO UM"));
    EXPECT_EQ(f.lbConta->text(), QStringLiteral(" Conta:  123-4"));
    EXPECT_EQ(f.lbSaldo->text(), QStringLiteral("O Saldo atual: R$1.000,00 "));
    EXPECT_EQ(f.lbPrevisao->text(), QStringLiteral("VALOR PREVISTO EM 10/03/2026 R$ 1.000,00"));
}

// One form goes through a chain of steps on account 1, with the stored balance compared after
// each. The steps build on one another through the rows, the clock and the date range left by the
// earlier ones, so they cannot be reordered or run alone. The balance goes 1000 + 250 = 1250, then
// 1250 - 100 = 1150, then 1150 - 30 = 1120.
TEST_F(lancamentos, EntriesAndTheirCompensation)
{
    auto f = abre(1);
    const QDate amanha = financeiro::kAgora.date().addDays(1);
    const struct {
        const char *caso;
        std::function<void()> acao;
        const char *saldo;
    } passos[] = {
        {"inflow today goes into the balance at once", [&] { inclui(*f, 0, financeiro::kAgora.date(), "250,00", "10", true); }, "1250.00"},
        {"outflow tomorrow stays pending", [&] { inclui(*f, 1, amanha, "100,00", "11", false); }, "1250.00"},
        {"a compensated entry cannot be in the future",
         [&] {
             // The same date was accepted one step earlier for a pending entry; it is the
             // compensated mark that makes it invalid. Document 12 is missing from the table
             // compared at the end, so the refusal stored nothing.
             inclui(*f, 1, amanha, "5,00", "12", true);
             EXPECT_EQ(dialogos.texts().last(),
                       QStringLiteral("A DATA DO LANÇAMENTO COMPENSADO NÃO PODE SER MAIOR QUE A DATA ATUAL"));
         },
         "1250.00"},
        {"another pending outflow, then deleted",
         [&] {
             // The final date is moved to tomorrow before filtering, since the entry has to be
             // within the listed range for foca() to find its row.
             inclui(*f, 1, amanha, "40,00", "13", false);
             f->edDataFinal->setDate(amanha);
             f->btFiltrarClick();
             foca(*f, QStringLiteral("13"));
             f->btExcluir->click();
             EXPECT_EQ(dialogos.texts().last(), QStringLiteral("LANÇAMENTO EXCLUÍDO COM SUCESSO"));
         },
         "1250.00"},
        {"the next day the pending outflow is compensated, the deleted one never",
         [&] {
             // Choosing the account again on the new day is what triggers the compensation.
             // Documents 11 and 13 share this date, so a deleted row still being counted would
             // give 1110.00 instead of 1150.00.
             hoje(amanha);
             f->edContaCorrenteExit();
         },
         "1150.00"},
        {"a compensated entry cannot be changed, deleted or compensated",
         [&] {
             // Document 11 was switched by the previous step, and the list is read again so that
             // the row carries its new state. The dialogs are cleared to compare the three
             // refusals as an exact list.
             f->btFiltrarClick();
             foca(*f, QStringLiteral("11"));
             dialogos.clear();
             f->btEditar->click();
             f->btExcluir->click();
             f->btCompensar->click();
             EXPECT_EQ(dialogos.texts(), (QStringList{QStringLiteral("ESSE TÍTULO JÁ FOI COMPENSADO, NÃO É POSSÍVEL ALTERAR"),
                                                     QStringLiteral("ESSE TÍTULO JÁ FOI COMPENSADO, NÃO É POSSÍVEL EXCLUIR"),
                                                     QStringLiteral("ESSE TÍTULO JÁ FOI COMPENSADO")}));
         },
         "1150.00"},
        {"a pending outflow compensated by hand",
         [&] {
             // Dated five days ahead, the entry cannot be switched by its date, so the drop from
             // 1150.00 to 1120.00 comes from the button alone.
             inclui(*f, 1, amanha.addDays(5), "30,00", "14", false);
             f->edDataFinal->setDate(amanha.addDays(10));
             f->btFiltrarClick();
             foca(*f, QStringLiteral("14"));
             f->btCompensar->click();
             EXPECT_EQ(dialogos.texts().last(), QStringLiteral("LANÇAMENTO COMPENSADO COM SUCESSO"));
         },
         "1120.00"},
        {"a pending entry changed: the old row replaced",
         [&] {
             // The range set in the previous step still reaches this date, so filtering again is
             // enough to list the row.
             inclui(*f, 0, amanha.addDays(5), "70,00", "15", false);
             f->btFiltrarClick();
             foca(*f, QStringLiteral("15"));
             // The change has its own script instead of inclui() because the dialog must arrive
             // filled with the stored entry: amount, title and the pending mark are checked before
             // the new amount is typed.
             dialogos.answerDialog([](QDialog *d) {
                 auto *i = qobject_cast<TfrmLancamentocontasinclusao *>(d);
                 EXPECT_EQ(i->windowTitle(), QStringLiteral("ALTERAÇÃO"));
                 EXPECT_EQ(i->edValor->text(), QStringLiteral("70,00"));
                 EXPECT_TRUE(i->ckAutoCompensar->isChecked());
                 i->edValor->setText(QStringLiteral("75,00"));
                 i->btConfirma->click();
                 return i->result();
             });
             f->btEditar->click();
         },
         "1120.00"},
    };
    // The name of the step goes with the failure message, as the line number would be the same for
    // all of them.
    for (const auto &p : passos) {
        p.acao();
        EXPECT_EQ(saldo(1), m(p.saldo)) << p.caso;
    }
    // The fourth column is 0 for compensated and 1 for pending. Deleting keeps the row and sets
    // its situation to 2 (document 13), while changing leaves a single row for document 15 with
    // the new amount. That pending inflow gives the forecast checked next: 1120.00 + 75.00 =
    // 1195.00.
    EXPECT_EQ(texto(QStringLiteral("select documento, tipo, valor, compensado, id_situacao, id_usuario_lancamento from tipo_movimento "
                                   "order by id_movimento")),
              QStringLiteral("10|0|250.00|0|4|10\n11|1|100.00|0|4|10\n13|1|40.00|1|2|10\n14|1|30.00|0|4|10\n15|0|75.00|1|4|10"));
    // Forecast: the balance plus the pending inflow in the range.
    EXPECT_EQ(f->lbPrevisao->text(), QStringLiteral("VALOR PREVISTO EM %1 R$ 1.195,00")
                                         .arg(amanha.addDays(10).toString(QStringLiteral("dd/MM/yyyy"))));
    EXPECT_EQ(saldo(2), m("500.00"));
}

// Each case repairs what the previous one complained about and leaves the next field wrong, so the
// list also fixes the order of the checks: type, date, amount, document. Reordering the cases
// would change the message that comes first.
TEST_F(lancamentos, EntryDialogChecks)
{
    TfrmLancamentocontasinclusao d(nullptr, QLatin1Char('I'), 1, 10);
    d.show();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("INCLUSÃO"));
    EXPECT_TRUE(d.ckCompensado->isChecked());
    EXPECT_EQ(d.edData->date(), financeiro::kAgora.date());
    const struct {
        std::function<void()> prepara;
        const char *mensagem;
    } casos[] = {
        {[&] { d.cbTipo->setCurrentIndex(-1); }, "SELECIONE O TIPO DE MOVIMENTO"},
        {[&] {
             // The type is put right before the date is emptied, otherwise the message about the
             // type would appear again.
             d.cbTipo->setCurrentIndex(0);
             limpaData(d.edData);
         },
         "SELECIONE UMA DATA PARA O CRÉDITO OU DÉBITO"},
        {[&] { d.edData->setDate(financeiro::kAgora.date()); }, "VALOR DE DOCUMENTO INVÁLIDO"},
        {[&] { d.edValor->setText(QStringLiteral("10")); }, "PREENCHA O CAMPO DOCUMENTO"},
    };
    for (const auto &c : casos) {
        dialogos.clear();
        c.prepara();
        d.btConfirma->click();
        EXPECT_EQ(dialogos.texts(), QStringList{QString::fromUtf8(c.mensagem)});
        EXPECT_EQ(dialogos.shown()[0].title, QStringLiteral("ALERTA"));
    }
    // The two marks exclude each other: ticking one clears the other, so an entry cannot be asked
    // to be compensated now and later.
    d.ckAutoCompensar->setChecked(true);
    EXPECT_FALSE(d.ckCompensado->isChecked());
    // Four confirmations were refused on this dialog and none of them left a row.
    EXPECT_EQ(valor(QStringLiteral("select count(*) from tipo_movimento")).toInt(), 0);
}

// Follows card sales from listing to credit. A receivable falls due a number of days after the
// payment and is worth the amount less the fee: 200.00 at 2.5% is 195.00, and 100.00 is 97.50.
TEST_F(lancamentos, CardReceivablesNetOfTheFeeAfterTheTerm)
{
    // February 2026 has 28 days, so 8 February plus 30 days is 10 March. The payment is at 20:00
    // and the clock later stands at 09:00, yet the sale is credited on that day: the term counts
    // in dates, not in hours.
    venda(1, "200.00", 3, QDateTime(QDate(2026, 2, 8), QTime(20, 0)));  // available on 10/03
    venda(2, "100.00", 3, QDateTime(QDate(2026, 2, 9), QTime(20, 0)));  // available on 11/03
    venda(3, "80.00", 4, QDateTime(QDate(2026, 1, 1), QTime(20, 0)));   // another account's
    venda(4, "60.00", 3, QDateTime(QDate(2026, 1, 1), QTime(20, 0)), 2); // a cancelled closing
    // Set before abre(), which compensates on opening. On the 9th the first two sales are not yet
    // due, while the other two have been past their term since 31 January; a balance still at
    // 1000.00 shows that neither of those was credited here.
    hoje(QDate(2026, 3, 9));
    auto f = abre(1);
    EXPECT_EQ(saldo(1), m("1000.00"));
    f->edDataInicial->setDate(QDate(2026, 3, 1));
    f->edDataFinal->setDate(QDate(2026, 3, 31));
    f->btFiltrarClick();
    ASSERT_EQ(f->gdLancamentos->rowCount(), 2);
    EXPECT_EQ(f->gdLancamentos->item(0, 2)->text(), QStringLiteral("VENDA: 101 CARTÃO VISA"));
    EXPECT_EQ(f->gdLancamentos->item(0, 3)->text(), QStringLiteral("10/03/2026"));
    EXPECT_EQ(f->gdLancamentos->item(0, 4)->text(), QStringLiteral("195,00"));
    EXPECT_EQ(f->gdLancamentos->item(1, 4)->text(), QStringLiteral("97,50"));
    // Pending entries and pending card receivables both count in the forecast, even when equal.
    lancamento(1, "0", "195.00", QDate(2026, 3, 20), 1);
    f->btFiltrarClick();
    // 1000.00 + 195.00 + 97.50 + 195.00 = 1487.50. The entry has the same amount as the first
    // receivable on purpose: joining the two sources with duplicates removed would lose one of
    // them and give 1292.50.
    EXPECT_EQ(f->lbPrevisao->text(), QStringLiteral("VALOR PREVISTO EM 31/03/2026 R$ 1.487,50"));
    // A card row is not an entry.
    foca(*f, QStringLiteral("1"));
    // The card row and the entry just inserted both show document 1. The card row is the first of
    // them in the list, so it is the one focused, as the three refusals about a sale confirm.
    dialogos.clear();
    f->btEditar->click();
    f->btExcluir->click();
    f->btCompensar->click();
    EXPECT_EQ(dialogos.texts(),
              (QStringList{QStringLiteral("NÃO É POSSÍVEL ALTERAR UMA VENDA"),
                           QStringLiteral("NÃO É POSSÍVEL EXCLUIR UMA VENDA, PARA EXCLUIR VÁ ATÉ O MENU - VENDAS - (CANCELAR CUPOM) "),
                           QStringLiteral("NÃO É POSSÍVEL COMPENSAR UMA VENDA")}));

    // On the day itself the first sale is credited: 1000.00 + 195.00. The second is due a day
    // later and the entry on the 20th, so both stay out. Choosing the account again must not
    // credit the sale twice.
    hoje(QDate(2026, 3, 10));
    f->edContaCorrenteExit();
    EXPECT_EQ(saldo(1), m("1195.00"));
    // Sale 3 is overdue but belongs to account 2, which was not opened: compensation covers the
    // chosen account, and the item stays at 1 in the list below.
    EXPECT_EQ(saldo(2), m("500.00"));
    f->edContaCorrenteExit();
    EXPECT_EQ(saldo(1), m("1195.00"));
    EXPECT_EQ(texto(QStringLiteral("select enc_001, compensado from encerravendaitem order by enc_001")),
              QStringLiteral("1|0\n2|1\n3|1\n4|1"));
}

// The first two attempts are refused by checks, the third fails in the database halfway through,
// and the fourth succeeds. The same helper drives all four, so the difference lies in the input
// and in the trigger.
TEST_F(lancamentos, TransferMovesBothBalancesAndAFailureLeavesNothing)
{
    // Installs a trigger that makes an update of account 1's row fail. Account 2 can still be
    // updated, which places the failure in the middle of the transfer.
    falhaQuando(QStringLiteral("contacorrente"), QStringLiteral("before update"), QStringLiteral("new.id_contacorrente = 1"));
    auto f = abre(1);
    // Runs one transfer from the form's account to `conta`. The inner lambda copies its arguments,
    // and it compares the balance shown in the dialog with the stored one on each opening, so a
    // dialog showing an old balance fails here.
    auto transfere = [&](const char *conta, const char *valor) {
        dialogos.answerDialog([=](QDialog *d) {
            auto *t = qobject_cast<TfrmTransferenciacontas *>(d);
            EXPECT_TRUE(t);
            EXPECT_EQ(t->lbSaldoDebito->text(), QStringLiteral("O Saldo atual: R$%1 ").arg(saldo(1).toBr()));
            t->edContaCorrente->setText(QString::fromLatin1(conta));
            t->edContaCorrenteExit();
            t->edValor->setText(QString::fromLatin1(valor));
            t->btConfirma->click();
            return t->result();
        });
        f->btTransferencia->click();
    };
    dialogos.clear();
    // Account 1 is the one being debited, so it cannot also be credited. An amount of 0 gets the
    // same message as a missing account or value.
    transfere("1", "50");
    transfere("2", "0");
    EXPECT_EQ(mensagens(dialogos), (QStringList{QStringLiteral("A CONTA A SER CREDITADA NÃO PODE SER A MESMA CONTA A SER DEBITADA, "
                                                           "POR FAVOR INFORME UMA OUTRA CONTA"),
                                            QStringLiteral("POR FAVOR SELECIONA UMA CONTA E O VALOR")}));
    // The debit of account 1 fails after account 2 was credited: nothing is kept.
    dialogos.clear();
    transfere("2", "50");
    // Besides the balances, the entries have to be gone as well: the credit, the debit and both
    // rows belong to one transaction.
    EXPECT_EQ(dialogos.shown().last().icon, MsgIcon::Error);
    EXPECT_EQ(saldo(1), m("1000.00"));
    EXPECT_EQ(saldo(2), m("500.00"));
    EXPECT_EQ(valor(QStringLiteral("select count(*) from tipo_movimento")).toInt(), 0);

    // The trigger goes first, because PostgreSQL refuses to drop a function that a trigger still
    // depends on.
    exec(QStringLiteral("drop trigger falha_teste on contacorrente; drop function falha_teste()"));
    dialogos.clear();
    transfere("2", "50");
    EXPECT_EQ(mensagens(dialogos), QStringList{QStringLiteral("LANÇAMENTO GRAVADO COM SUCESSO")});
    EXPECT_EQ(saldo(1), m("950.00"));
    EXPECT_EQ(saldo(2), m("550.00"));
    // One transfer writes two rows with the same date, amount, document and observation: an
    // outflow on account 1 marked 2 and an inflow on account 2 marked 3. Neither is pending, since
    // the balances moved in the same step.
    EXPECT_EQ(texto(QStringLiteral("select id_contacorrente, tipo, data_emissao, valor, documento, observacao, compensado, "
                                   "id_usuario_lancamento from tipo_movimento order by id_contacorrente")),
              QStringLiteral("1|1|2026-03-10|50.00|Ted/Doc|Transferência entre Conta:  555-5|2|10\n"
                             "2|0|2026-03-10|50.00|Ted/Doc|Transferência entre Conta:  555-5|3|10"));
    EXPECT_EQ(f->lbSaldo->text(), QStringLiteral("O Saldo atual: R$950,00 "));
    // The row marked 2 is refused with the same texts as an entry marked 0, so code that tests for
    // compensated entries has to cover the transfer marks too.
    foca(*f, QStringLiteral("Ted/Doc"));
    dialogos.clear();
    f->btEditar->click();
    f->btExcluir->click();
    f->btCompensar->click();
    EXPECT_EQ(dialogos.texts(), (QStringList{QStringLiteral("ESSE TÍTULO JÁ FOI COMPENSADO, NÃO É POSSÍVEL ALTERAR"),
                                            QStringLiteral("ESSE TÍTULO JÁ FOI COMPENSADO, NÃO É POSSÍVEL EXCLUIR"),
                                            QStringLiteral("ESSE TÍTULO JÁ FOI COMPENSADO")}));
    EXPECT_EQ(saldo(1), m("950.00"));
}

// Makes two database sessions compensate the same rows with a real lock between them, and then
// saves a form that was opened before the balance changed.
TEST_F(lancamentos, TwoTerminalsCompensatingAtOnceCountEachRowOnce)
{
    lancamento(1, "0", "100.00", QDate(2026, 3, 1), 1);
    lancamento(1, "1", "30.00", QDate(2026, 3, 10), 1);
    lancamento(1, "0", "999.00", QDate(2026, 3, 11), 1); // not due yet
    venda(1, "200.00", 3, QDateTime(QDate(2026, 2, 8), QTime(20, 0)));
    // Adds a second payment to closing 1. It was due on 3 March and brings 40.00 less 2.5%, that
    // is 39.00.
    venda(1, "40.00", 3, QDateTime(QDate(2026, 2, 1), QTime(20, 0)));
    // The bank account form opened before, saved after the compensation.
    TfrmDetalheContaCorrente form(nullptr, 1);
    form.show();
    form.btEditar->click();
    form.edObservacao->setText(QStringLiteral("CONTA PRINCIPAL"));

    const QDate dia = financeiro::kAgora.date();
    // A connection of its own is needed: one session never waits on its own row locks.
    std::unique_ptr<Connection> outra = testsupport::TestDatabase::instance().connect();
    // The backend id is read before the thread starts, because from then until join() this
    // connection is used by the thread.
    const int pidOutra = outra->exec(QStringLiteral("select pg_backend_pid()")).field(0, 0).asInt();
    // The transaction stays open after both calls, so the switched rows remain locked and
    // uncommitted while the other session tries to switch them.
    db().begin();
    CompensaLancamentos(db(), 1, 1, dia);
    CompensaCartoes(db(), 1, 1, dia);
    Currency daOutra;
    // `daOutra` is written by the thread and read after join(), which is what makes sharing it
    // without a lock correct.
    std::thread terminal([&] {
        daOutra = CompensaLancamentos(*outra, 1, 1, dia) + CompensaCartoes(*outra, 1, 1, dia);
    });
    // The other terminal waits on the rows this one switched. Inside the open transaction the activity view
    // keeps its first snapshot: cleared before each look.
    bool esperou = false;
    // Looks every 20 ms for up to 60 seconds and stops as soon as the wait is seen. A timeout is
    // not asserted here: the commit and the join must still happen, since destroying a thread that
    // is still joinable ends the process.
    for (QDeadlineTimer prazo(60000); !esperou && !prazo.hasExpired();) {
        db().execRaw(QStringLiteral("select pg_stat_clear_snapshot()"));
        esperou = valor(QStringLiteral("select count(*) from pg_stat_activity where pid = %1 and wait_event_type = 'Lock'")
                            .arg(pidOutra))
                      .toInt()
                  > 0;
        if (!esperou)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    db().commit();
    terminal.join();
    // Without this check the test could pass with the two sessions simply running one after the
    // other. The zero below means that the second session found nothing left to switch once the
    // first had committed.
    EXPECT_TRUE(esperou);
    EXPECT_EQ(daOutra, Currency());
    // 1000 + 100 - 30 + 195 + 39
    EXPECT_EQ(saldo(1), m("1304.00"));
    // This form read the account when its balance was 1000.00. Saving must write the edited
    // observation without putting that old balance back.
    form.btSalvar->click();
    EXPECT_EQ(saldo(1), m("1304.00"));
    EXPECT_EQ(valor(QStringLiteral("select observacao from contacorrente where id_contacorrente = 1")).toString(),
              QStringLiteral("CONTA PRINCIPAL"));
}
