// Receipt of credit-account receivables: the interest rules and amount due under a fixed clock, the
// balance credits, and the bookings on the real database (rows, refusals, two terminals, a failure midway,
// the POS receipt).
#include "counter/tests/venda_apoio.h"

#include "core/AppContext.h"
#include "core/Projeto.h"
#include "core/uBuscaRegistro.h"
#include "core/uConfirmacaoSenha.h"
#include "counter/RecebimentoFiado.h"
#include "counter/uContasReceberFiadoPagamento.h"
#include "counter/uContasareceberinclusao.h"
#include "counter/uControleContasReceberFiado.h"
#include "platform/reports/Output.h"
#include "platform/reports/Report.h"
#include "settings_print/ChavesConfiguracao.h"
#include "settings_print/LayoutImpressoraPOS.h"
#include "testsupport/CapturePrinter.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/report_helpers.h"
#include "testsupport/Dinheiro.h"

#include <QDateEdit>
#include <QDateTimeEdit>
#include <QSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>

#include <thread>

using namespace core;
using namespace counter;
using namespace venda;

namespace {

using testsupport::M;

// Drives recalcula with a passed-in date instead of the clock, so each row of the table fixes one
// boundary of the interest rules.
TEST(recebimento_juros, InterestAndAmountDueUnderAFixedClock)
{
    // One receivable with its rule, the day it is looked at and the expected figures. pago_antes
    // is what earlier payments have already settled.
    struct Caso {
        int regra;
        const char *valor;
        const char *pago_antes;
        QDate vencimento;
        QDate hoje;
        const char *juros;
        const char *devido; // nullptr: not checked
    };
    const QDate v(2026, 1, 10);
    // Rule 1 charges the rate once from the day after the due date: 2% of 150.00 is 3.00. Rule 2
    // compounds per full month up to yesterday, so 10 February still gives 0.00, 11 February gives
    // 2.00 and 11 March gives 100 * 1.02^2 - 100 = 4.04. Rule 3 charges nothing. Interest is taken
    // on the original value, not on what is left: with 40.00 already paid it is still 2.00, and
    // the amount due is 100 - 40 + 2 = 62.00.
    const Caso casos[] = {
        {1, "150.00", "0", v, v.addDays(1), "3.00", "153.00"},
        {1, "150.00", "0", v, v, "0.00", "150.00"},
        {2, "100.00", "0", v, QDate(2026, 2, 10), "0.00", nullptr},
        {2, "100.00", "0", v, QDate(2026, 2, 11), "2.00", nullptr},
        {2, "100.00", "0", v, QDate(2026, 3, 11), "4.04", nullptr},
        {1, "100.00", "40.00", v, QDate(2026, 4, 1), "2.00", "62.00"},
        {3, "100.00", "0", v, QDate(2026, 4, 1), "0.00", "100.00"},
    };
    for (const Caso &k : casos) {
        ContaRecebimento r;
        r.valor = M(k.valor);
        r.valor_pago_db = M(k.pago_antes);
        r.data_vencimento = k.vencimento;
        r.taxa_juros = M("2");
        recalcula(r, k.regra, k.hoje);
        EXPECT_EQ(r.valor_juros.toString(2), QString::fromLatin1(k.juros)) << k.regra << " " << k.hoje.toString().toStdString();
        if (k.devido) {
            EXPECT_EQ(r.valor_restante_calc.toString(2), QString::fromLatin1(k.devido));
        }
        // The row starts paid in full.
        EXPECT_EQ(r.valor_pago, r.valor_restante_calc);
    }
}

TEST(recebimento_juros, CompoundMonthsRoundHalfToEvenWithoutDouble)
{
    EXPECT_EQ(mesesAtraso(QDate(2026, 1, 31), QDate(2026, 3, 1)), 0); // yesterday is 28 February
    // Yesterday is 10 January 2026, exactly a year after the due date, so the twelfth month is
    // already complete.
    EXPECT_EQ(mesesAtraso(QDate(2025, 1, 10), QDate(2026, 1, 11)), 12);
    // 100 * 1.02^3 - 100 = 6.1208; 0.005 ties: 50.25 * 1.1 - 50.25 = 5.025 -> 5.02.
    EXPECT_EQ(jurosAtraso(2, M("2"), M("100.00"), 60, 3).toString(2), QStringLiteral("6.12"));
    EXPECT_EQ(jurosAtraso(2, M("10"), M("50.25"), 40, 1).toString(2), QStringLiteral("5.02"));
    // 50.35 * 0.10 = 5.035 is also a tie, but here the even neighbour lies above, so it goes up to
    // 5.04. Together with the 5.02 case this tells half-to-even apart from always rounding up or
    // always cutting.
    EXPECT_EQ(jurosAtraso(1, M("10"), M("50.35"), 1, 0).toString(2), QStringLiteral("5.04"));
    // 1.5 to the power of 100000 fits no amount. The calculation has to throw rather than return a
    // wrapped figure that could be booked.
    EXPECT_THROW(jurosAtraso(2, M("50"), M("100.00"), 0, 100000), std::overflow_error);
}

// Calls recalcula repeatedly on one row, because its result depends on the payment and the amount
// due left by the call before. All dates lie before the due date, so no interest blurs the
// figures.
TEST(recebimento_juros, PaidInFullStaysPaidInFullAndPartialStays)
{
    ContaRecebimento r;
    r.valor = M("100.00");
    r.data_vencimento = QDate(2026, 1, 10);
    recalcula(r, 1, QDate(2026, 1, 5));
    EXPECT_EQ(r.valor_pago, M("100.00"));
    // The payment equalled the amount due of 100.00, so it has to follow the discount down to
    // 90.00. If it stayed at 100.00 the row would be paying more than is due.
    r.valor_desconto = M("10.00");
    recalcula(r, 1, QDate(2026, 1, 5));
    EXPECT_EQ(r.valor_pago, M("90.00"));
    // 30.00 differs from the amount due of 90.00, which makes it a partial payment typed by the
    // operator, and recalculating must not overwrite it.
    r.valor_pago = M("30.00");
    r.valor_acrescimo = M("-5.00"); // a negative surcharge becomes 0
    recalcula(r, 1, QDate(2026, 1, 5));
    EXPECT_EQ(r.valor_pago, M("30.00"));
    EXPECT_EQ(r.valor_acrescimo, Currency());
}

// Checks the amount given back to the customer's balance. A payment that settles the receivable
// credits the value less what was paid before, whatever the discount, surcharge or interest; a
// partial payment credits just what was paid.
TEST(recebimento_saldo, CreditIsThePrincipalSettled)
{
    // quita says whether this payment closes the receivable, which selects between the two ways of
    // working out the credit.
    struct Caso {
        const char *valor, *desconto, *pago_antes, *pagamento;
        bool quita;
        const char *credito;
    };
    // The fifth row traces the settling case: 100.00 less the earlier 40.00 credits 60.00,
    // although 62.00 was handed over. The last row has nothing of the value left, so the 3.00 paid
    // is interest alone and credits 0.00.
    const Caso casos[] = {
        {"100.00", "10.00", "0", "90.00", true, "100.00"},  // discount given back when settled
        {"100.00", "0", "0", "105.00", true, "100.00"},     // surcharge never reaches the balance
        {"100.00", "0", "0", "2.00", false, "2.00"},        // payment below the interest
        {"100.00", "0", "0", "40.00", false, "40.00"},
        {"100.00", "0", "40.00", "62.00", true, "60.00"},   // interest of the second payment left out
        {"100.00", "0", "100.00", "3.00", true, "0.00"},    // only interest left: nothing, never negative
    };
    for (const Caso &k : casos)
        EXPECT_EQ(creditoSaldo(M(k.valor), M(k.desconto), M(k.pago_antes), M(k.pagamento), k.quita).toString(2),
                  QString::fromLatin1(k.credito))
            << k.valor << " " << k.pagamento;
}

// Gives the database tests a known state: an open till, one payment method, a company with
// customer control and four open receivables of customer 12, whose balance is -300.00. Expected
// balances in the tests start from that figure.
class recebimento : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // On this date only receivable 504, due on 1 March, is overdue; the other three fall due
        // in April and May and carry no interest. The fixed time also makes the date printed on
        // the receipt predictable.
        setRelogio([] { return QDateTime(QDate(2026, 3, 10), QTime(15, 0)); });
        db().execRaw(QStringLiteral(R"(
delete from caixaitem; delete from creceber_parcela; delete from creceber; delete from movimentocontacliente;
delete from caixa where id_caixa = 5;
delete from formapgto where emp_001 = 10;
insert into caixa (id_caixa, id_empresa, id_usuario, id_situacao, valor_inicial) values (5, 10, 1, 4, 0);
insert into formapgto (for_001, emp_001, for_002, sfi_codigo, b_fiado, sit_001) values (1, 10, 'DINHEIRO', 1, false, 4);
update empresas set b_utiliza_controle_cliente = true, taxa_juros = 2, tipo_calculo_juros = 1,
  cep_004 = 'RUA DO COMERCIO', emp_007 = '55', cep_003 = 'CENTRO', emp_013 = '3333-4444' where emp_001 = 10;
update clientes set saldo_atual = -300.00, taxa_juros = 0 where emp_001 = 10;
insert into creceber (id_creceber, id_empresa, id_cliente, id_venda, nota, documento, valor_nota, valor, valor_pago,
                      data_vencimento, id_situacao) values
  (501, 10, 12, 20, 20, '20/1', 100.00, 100.00, 0, '2026-04-10', 4),
  (502, 10, 12, 21, 21, '21/1', 120.00, 120.00, 0, '2026-04-20', 4),
  (503, 10, 12, 22, 22, '22/1', 80.00, 80.00, 0, '2026-05-10', 4),
  (504, 10, 12, 22, 22, '22/2', 100.00, 100.00, 0, '2026-03-01', 4);
)"));
    }
    void TearDown() override
    {
        // The tables are emptied again because the tests commit their bookings, so leftover rows
        // would be counted by a later test.
        db().execRaw(QStringLiteral("delete from caixaitem; delete from creceber_parcela; delete from creceber; "
                                    "delete from movimentocontacliente;"));
        // An empty function takes the fixed clock away. Left in place, it would go on answering
        // for tests that do not expect it.
        setRelogio({});
    }

    // The header shared by the bookings. Till 5 and payment method 1 are the rows SetUp inserts,
    // so a change to either must be made in both places.
    static Recebimento recebimentoPadrao()
    {
        Recebimento r;
        r.id_empresa = EMP;
        r.id_usuario = SUPERVISOR;
        r.id_caixa = 5;
        r.id_formapgto = 1;
        r.observacao = QStringLiteral("RECEBIDO NO BALCAO");
        return r;
    }

    static QList<ContaRecebimento> contas(const QList<int> &ids)
    {
        // Loading at the fixed date leaves each row with its payment equal to the amount due. A
        // test that wants a partial payment or an excess changes valor_pago afterwards.
        return carregaContas(db(), EMP, ids, agora().date()).contas;
    }

    // Every insert into the table fails until removeFalha.
    static void falhaNaInsercao(const QString &tabela)
    {
        // A trigger that raises makes PostgreSQL reject the statement, so the code under test
        // meets a real database error in the middle of its work. %1 stands twice in the text and
        // both places receive the table name. The function is replaced if it exists, because
        // removeFalha drops the trigger alone.
        db().execRaw(QStringLiteral(R"(
create or replace function fn_teste_falha_insercao() returns trigger language plpgsql as $$
begin raise exception 'gravação recusada'; end $$;
drop trigger if exists tg_teste_falha_insercao on %1;
create trigger tg_teste_falha_insercao before insert on %1 for each row execute function fn_teste_falha_insercao();
)").arg(tabela));
    }
    static void removeFalha(const QString &tabela)
    {
        // There is no "if exists" here, so this has to follow falhaNaInsercao on the same table.
        // While the trigger is there no row can enter the table, including those the next SetUp
        // inserts.
        db().execRaw(QStringLiteral("drop trigger tg_teste_falha_insercao on %1;").arg(tabela));
    }

    static QString saldo() { return linhas(QStringLiteral("select saldo_atual from clientes where cli_001 = 12 and emp_001 = 10")); }
};

TEST_F(recebimento, TwoPaidInFullGiveTheirRowsAndOneReceipt)
{
    // The ids are given in reverse to show that the order of the result comes from the due dates
    // and not from the request.
    const QList<ContaRecebimento> cs = contas({502, 501});
    ASSERT_EQ(cs.size(), 2);
    EXPECT_EQ(cs[0].id_creceber, 501); // by due date
    EXPECT_EQ(cs[0].tipo_venda, QStringLiteral("Balcão"));
    EXPECT_EQ(gravaRecebimento(db(), recebimentoPadrao(), cs), 2);
    // linhas returns a whole result as one string, with | between columns and ; between rows, so
    // one comparison covers both the row count and the contents.
    EXPECT_EQ(linhas(QStringLiteral("select id_creceber, parcela, valor, id_situacao, id_usuario from creceber_parcela order by 1")),
              QStringLiteral("501|1|100.00|4|5;502|1|120.00|4|5"));
    // Situation 7 is a settled receivable and 4 an open one. Both rows were paid in full, so both
    // move to 7 with valor_total equal to the amount paid.
    EXPECT_EQ(linhas(QStringLiteral("select id_creceber, id_situacao, valor_pago, valor_total, id_usuario_pagamento from creceber "
                                    "where id_creceber in (501, 502) order by 1")),
              QStringLiteral("501|7|100.00|100.00|5;502|7|120.00|120.00|5"));
    EXPECT_EQ(linhas(QStringLiteral("select tipo_movimento, classificacao, valor, id_creceber, id_formapgto from caixaitem "
                                    "where id_caixa = 5 order by id_creceber")),
              QStringLiteral("E|C|100.00|501|1;E|C|120.00|502|1"));
    EXPECT_EQ(linhas(QStringLiteral("select tipo_movimento, valor, observacao from movimentocontacliente order by valor")),
              QStringLiteral("E|100.00|Pagamento de conta ;E|120.00|Pagamento de conta "));
    // -300.00 + 100.00 + 120.00 = -80.00: the balance rises by the two movements checked above.
    EXPECT_EQ(saldo(), QStringLiteral("-80.00"));

    // The receipt is built from the rows as they were before the booking, since a reload would
    // show them with nothing left to pay. The total, 220.00, is passed in and not taken from the
    // rows.
    const QString recibo = reciboPagamentoPOS(db(), EMP, cs, QStringLiteral("DINHEIRO"), M("220.00"),
                                              QStringLiteral("www.revenda.example"), QStringLiteral("1.2.3.4"));
    // The receipt is still markup at this point: the tags stay in the text for the printer
    // component to interpret, which is why the comparison includes them.
    EXPECT_TRUE(recibo.startsWith(QStringLiteral("</zera>\r\n<e>**RECIBO DE PAGAMENTO**</e>\r\n</linha_dupla>\r\n</ae>RESTAURANTE\r\n")));
    EXPECT_TRUE(recibo.contains(QStringLiteral("RUA DO COMERCIO                         55      \r\n")));
    EXPECT_TRUE(recibo.contains(QStringLiteral("Cliente:  JOSE DA SILVA\r\n")));
    EXPECT_TRUE(recibo.contains(QStringLiteral("<n>Data do pagamento: 10/03/2026 15:00</n>")));
    // Document, due date and amount are padded to fixed widths, with dots after the document, so
    // that the columns line up on paper. A change of one character in a width breaks these
    // comparisons.
    EXPECT_TRUE(recibo.contains(QStringLiteral("</ae>20/1...........10/04/2026            R$ 100.00\r\n")));
    EXPECT_TRUE(recibo.contains(QStringLiteral("</ae>21/1...........20/04/2026            R$ 120.00\r\n")));
    EXPECT_TRUE(recibo.contains(QStringLiteral("Forma de Pgto:DINHEIRO     R$ 220.00\r\n")));
    EXPECT_TRUE(recibo.endsWith(QStringLiteral("</ce>www.revenda.example\r\nVersão 1.2.3.4\r\n</linha_simples>\r\n\r\n\r\n</corte_total>")));
}

// Pays 80.00 in two steps, 30.00 and then the rest, to show that the second booking builds on what
// the first one stored.
TEST_F(recebimento, PartialPaymentKeepsTheReceivableOpen)
{
    QList<ContaRecebimento> cs = contas({503});
    cs[0].valor_pago = M("30.00");
    gravaRecebimento(db(), recebimentoPadrao(), cs);
    EXPECT_EQ(linhas(QStringLiteral("select id_situacao, valor_pago from creceber where id_creceber = 503")), QStringLiteral("4|30.00"));
    // The reload picks up the stored 30.00 as valor_pago_db and offers the remaining 50.00 as the
    // new payment. Reusing the old rows would carry the figures from before the first booking.
    cs = contas({503});
    EXPECT_EQ(cs[0].valor_pago_db, M("30.00"));
    EXPECT_EQ(cs[0].valor_pago, M("50.00"));
    gravaRecebimento(db(), recebimentoPadrao(), cs);
    // The instalment number continues per receivable, so the second payment becomes 2. The
    // situation changes to 7 only when 30.00 + 50.00 reaches 80.00, and the balance has then risen
    // by 80.00 to -220.00.
    EXPECT_EQ(linhas(QStringLiteral("select parcela, valor from creceber_parcela where id_creceber = 503 order by 1")),
              QStringLiteral("1|30.00;2|50.00"));
    EXPECT_EQ(linhas(QStringLiteral("select id_situacao, valor_pago from creceber where id_creceber = 503")), QStringLiteral("7|80.00"));
    EXPECT_EQ(saldo(), QStringLiteral("-220.00"));
}

TEST_F(recebimento, OverPaymentIsRefusedWithItsItemAndNothingWritten)
{
    QList<ContaRecebimento> cs = contas({501, 502});
    // Item 2 now pays 130.00 on a receivable of 120.00. Item 1 is valid, which lets the test show
    // that one bad row stops the whole receipt and not just itself.
    cs[1].valor_pago += M("10.00");
    try {
        gravaRecebimento(db(), recebimentoPadrao(), cs);
        // Reached only if the booking went through; without it a missing exception would let the
        // test pass unnoticed.
        FAIL() << "accepted";
    } catch (const RecebimentoRecusado &e) {
        EXPECT_EQ(e.mensagens, QStringList{QStringLiteral("O valor de pagamento informado do item 2 é superior ao valor da conta!")});
    }
    // The three counts are joined as text, so "000" means that each of the three tables is empty.
    EXPECT_EQ(linhas(QStringLiteral("select count(*) from creceber_parcela")) + linhas(QStringLiteral("select count(*) from caixaitem")) +
                  linhas(QStringLiteral("select count(*) from movimentocontacliente")),
              QStringLiteral("000"));
    // verificaPagamentos takes the rows alone, without a connection. A negative amount has its own
    // message, and the item number is the position in the list counted from 1.
    cs[1].valor_pago = M("-1.00");
    EXPECT_EQ(verificaPagamentos(cs), QStringList{QStringLiteral("O valor de pagamento informado do item 2 é inváilido!")});
}

// Checks the same rule as creditoSaldo, but through gravaRecebimento and the movement rows it
// writes, including a receivable paid in two parts at different rates.
TEST_F(recebimento, BalanceMovesByThePrincipalOnly)
{
    struct Pagamento {
        const char *taxa, *valor;
    };
    // movimentos holds the expected credit of each payment, in the same order as pagamentos. The
    // rate sits in the payment because it can change between two payments of one receivable.
    struct Caso {
        const char *desconto, *acrescimo;
        QList<Pagamento> pagamentos;
        QStringList movimentos;
    };
    // 504 is overdue since 1 March: rule 1 charges the rate once.
    const Caso casos[] = {
        {"10.00", "0", {{"0", "90.00"}}, {"100.00"}},
        {"0", "5.00", {{"0", "105.00"}}, {"100.00"}},
        {"0", "0", {{"3", "2.00"}}, {"2.00"}},
        {"0", "0", {{"0", "40.00"}, {"2", "62.00"}}, {"40.00", "60.00"}},
    };
    for (const Caso &k : casos) {
        // Each case starts with 504 open and unpaid. The customer's balance is not put back, so
        // the test compares the movements and not the balance.
        db().execRaw(QStringLiteral("delete from caixaitem; delete from creceber_parcela; delete from movimentocontacliente; "
                                    "update creceber set valor_pago = 0, id_situacao = 4 where id_creceber = 504;"));
        QStringList movimentos;
        for (const Pagamento &p : k.pagamentos) {
            QList<ContaRecebimento> cs = contas({504});
            cs[0].valor_desconto = M(k.desconto);
            cs[0].valor_acrescimo = M(k.acrescimo);
            cs[0].taxa_juros = M(p.taxa);
            // Recalculating comes before the payment is set: the amount due must already include
            // the rate, discount and surcharge, and a payment written last is booked exactly as
            // given.
            recalcula(cs[0], 1, agora().date());
            cs[0].valor_pago = M(p.valor);
            gravaRecebimento(db(), recebimentoPadrao(), cs);
            // The newest movement is the one with the highest id. Reading it after every booking
            // keeps the credits apart when a case has two payments.
            movimentos << linhas(QStringLiteral("select valor from movimentocontacliente order by id_movimento desc limit 1"));
        }
        EXPECT_EQ(movimentos, k.movimentos) << k.pagamentos.first().valor;
    }
    // These are the figures left by the last case: 40.00 without interest and 62.00 with 2.00 of
    // interest close the receivable at a total of 102.00.
    EXPECT_EQ(linhas(QStringLiteral("select id_situacao, valor_juros, valor_total from creceber where id_creceber = 504")),
              QStringLiteral("7|2.00|102.00"));
}

// Two sessions load receivable 502 while it is open, and each tries to receive the full 120.00.
// The first to book wins and the other must be refused once it sees the stored payment.
TEST_F(recebimento, TwoTerminalsOnTheSameReceivableBookItOnce)
{
    // The second terminal needs its own connection, since a row lock only holds back another
    // session.
    Connection outra;
    outra.open(db().params());
    const QList<ContaRecebimento> a = contas({502});
    const QList<ContaRecebimento> b = carregaContas(outra, EMP, {502}, agora().date()).contas;
    // The lock is taken before the thread starts. That settles which terminal books first and
    // keeps the outcome independent of how the threads are scheduled.
    db().begin();
    db().exec(QStringLiteral("select 1 from creceber where id_creceber = 502 for update"));
    // An exception that leaves a thread's function ends the program, so it is kept here and
    // rethrown on the test's own thread.
    std::exception_ptr erroOutra;
    std::thread t([&] {
        try {
            gravaRecebimento(outra, recebimentoPadrao(), b);
        } catch (...) {
            erroOutra = std::current_exception();
        }
    });
    // The other terminal waits on the lock while this one books.
    gravaRecebimento(db(), recebimentoPadrao(), a);
    // Committing releases the row lock. Joining the thread before this point would block for good,
    // because the other terminal would be waiting for a lock that nobody gives up.
    db().commit();
    t.join();
    // Rethrowing an empty exception_ptr is undefined behaviour, so the test stops here if the
    // second booking was accepted.
    ASSERT_TRUE(erroOutra);
    try {
        std::rethrow_exception(erroOutra);
    } catch (const RecebimentoRecusado &e) {
        // The rows in b still said that 120.00 was due. The refusal shows that the booking
        // compares the payment with the database as it stands after the wait, not with the loaded
        // copy.
        EXPECT_EQ(e.mensagens, QStringList{QStringLiteral("O valor de pagamento informado do item 1 é superior ao valor da conta!")});
    }
    EXPECT_EQ(linhas(QStringLiteral("select count(*), sum(valor) from creceber_parcela where id_creceber = 502")), QStringLiteral("1|120.00"));
    // -300.00 + 120.00 = -180.00: the balance was credited once.
    EXPECT_EQ(saldo(), QStringLiteral("-180.00"));
}

TEST_F(recebimento, FailureAfterThePartialPaymentLeavesNothing)
{
    // Blocks the till entry, so the booking cannot finish and anything already written for the
    // receivable has to be undone with it.
    falhaNaInsercao(QStringLiteral("caixaitem"));
    EXPECT_THROW(gravaRecebimento(db(), recebimentoPadrao(), contas({501})), DbError);
    // Removed before the checks, so the table accepts rows again even if one of the expectations
    // below fails.
    removeFalha(QStringLiteral("caixaitem"));
    EXPECT_EQ(linhas(QStringLiteral("select count(*) from creceber_parcela")), QStringLiteral("0"));
    EXPECT_EQ(linhas(QStringLiteral("select id_situacao, valor_pago from creceber where id_creceber = 501")), QStringLiteral("4|0.00"));
    EXPECT_EQ(saldo(), QStringLiteral("-300.00"));
}

// Adds what the screens need on top of the receivables: user rights, further customers and the
// session data. Customer 13 has one open sale, one entry without a sale and one paid row; customer
// 15 has a name with a quote and a percent sign; customer 14 has only a receivable from 2018.
class desk : public recebimento {
protected:
    void SetUp() override
    {
        // The base has to run first: it empties creceber and sets every customer's balance in the
        // company, which would wipe out the rows inserted below and the -33.33 of customer 15.
        recebimento::SetUp();
        db().execRaw(QStringLiteral(R"(
update usuarios set b_acesso_cpagar_creceber = true where usu_001 = 5;
delete from auditoria where tabela = 'creceber';
delete from clientes where cli_001 = 15 and emp_001 = 10;
insert into clientes (cli_001, emp_001, cli_002, sit_001, limite_credito, saldo_atual) values
  (15, 10, 'D''AVILA 50% OFF', 4, 200.00, -33.33);
update clientes set limite_credito = 400.00 where cli_001 = 13 and emp_001 = 10;
insert into creceber (id_creceber, id_empresa, id_cliente, id_venda, nota, valor_nota, valor, valor_pago, data_vencimento, id_situacao) values
  (601, 10, 13, 4, 4, 30.00, 30.00, 0, '2026-04-01', 4),
  (602, 10, 13, null, 77, 12.50, 12.50, 0, '2026-04-02', 4),
  (603, 10, 13, 5, 5, 20.00, 20.00, 20.00, '2026-04-03', 7),
  (604, 10, 15, 6, 6, 50.00, 50.00, 0, '2026-04-04', 4),
  (605, 10, 14, 6, 6, 50.00, 50.00, 0, '2018-04-04', 4);
)"));
        // The screens read company, user and till from this global record. The logged user is ANA
        // while the tests pass SUPERVISOR to the screens, so a mix-up between the two shows in the
        // stored user ids.
        RecProj().iEmp = EMP;
        RecProj().iUsuario = ANA;
        RecProj().iIDCaixa = 5;
    }
    void TearDown() override
    {
        // The record outlives the test, so it is reset and no later test inherits this session.
        RecProj() = {};
        recebimento::TearDown();
    }

    // Opens the receivables screen filtered by customer name. Handing over the right together with
    // the user id tells the screen that the password was already checked, so no dialog appears.
    static std::unique_ptr<TfrmControleContasReceberFiado> abre(const char *nome)
    {
        auto f = std::make_unique<TfrmControleContasReceberFiado>(nullptr, QStringLiteral("b_acesso_cpagar_creceber"), SUPERVISOR);
        f->edNome->setText(QString::fromUtf8(nome));
        f->Filtrar();
        return f;
    }

    // Finds the row by id, so the tests do not depend on the sort order. The index serves for the
    // grid as well as for qrCReceberFiado, which works because both hold the rows in the same
    // order. -1 means the receivable is not listed.
    static int linhaDe(const TfrmControleContasReceberFiado &f, int id)
    {
        for (int i = 0; i < f.qrCReceberFiado.size(); ++i)
            if (f.qrCReceberFiado[i].id_creceber == id)
                return i;
        return -1;
    }

    // The qualified name is required: inside the class an unqualified mensagens would find this
    // member and not the helper in venda.
    QStringList mensagens() const { return venda::mensagens(dialogos); }

    // Types a supervisor's password into the confirmation dialog.
    static std::function<int(QDialog *)> digitaSenha(const char *senha)
    {
        // The returned function runs later, when the dialog opens, and keeps just the pointer to
        // the password. Callers must therefore pass text that lives that long, such as a literal.
        return [senha](QDialog *d) {
            auto *s = static_cast<TfrmConfirmacaoSenha *>(d);
            s->edUsuario->setText(QStringLiteral("SARA"));
            s->edSenha->setText(QString::fromLatin1(senha));
            s->btConfirma->click();
            // A wrong password leaves the dialog open. Cancelling it lets the caller go on with a
            // rejected result instead of waiting for input.
            if (s->isVisible())
                s->btCancelar->click();
            return s->result();
        };
    }
};

TEST_F(desk, PasswordIsAskedOnlyWhenTheOpenerHasNotCheckedIt)
{
    {
        TfrmControleContasReceberFiado f(nullptr, QStringLiteral("b_acesso_cpagar_creceber"), SUPERVISOR);
        EXPECT_TRUE(dialogos.shown().isEmpty());
        EXPECT_EQ(f.id_usuario_contas_pagar, SUPERVISOR);
    }
    // The answer is queued before the screen is built, because the password dialog opens from
    // within the constructor.
    dialogos.answerDialog(digitaSenha("errada"));
    // A different right is not taken as already checked, so the password is asked for. The wrong
    // one ends in a cancelled dialog, and the constructor gives up with Abort.
    EXPECT_THROW(TfrmControleContasReceberFiado(nullptr, QStringLiteral("b_outro_direito"), SUPERVISOR), Abort);
    dialogos.answerDialog(digitaSenha("sup"));
    TfrmControleContasReceberFiado f(nullptr);
    EXPECT_EQ(f.id_usuario_contas_pagar, SUPERVISOR);
}

TEST_F(desk, FiltersBindTheTypedTextAndThePeriod)
{
    // The typed text has a quote and a percent sign and is in lower case. It must reach the query
    // as data: the quote must not end the SQL string, and the case must not matter for the match.
    auto f = abre("d'avila 50%");
    ASSERT_EQ(f->qrClientesFiado.size(), 1);
    EXPECT_EQ(f->qrClientesFiado[0].cli_002, QStringLiteral("D'AVILA 50% OFF"));
    EXPECT_EQ(f->qrClientesFiado[0].situacao, 1);
    // The debt of 33.33 on a limit of 200.00 is 16.665 percent, a tie that goes to the even
    // neighbour.
    EXPECT_EQ(f->qrClientesFiado[0].limite_percent, M("16.66")); // 16.665 to even
    EXPECT_EQ(f->grClientes->item(0, 5)->text(), QStringLiteral("Em débito"));
    // Customer 14 has only a receivable of 2018, before the period.
    f->edNome->clear();
    f->Filtrar();
    QList<int> ids;
    for (const auto &c : f->qrClientesFiado)
        ids << c.cli_001;
    EXPECT_EQ(ids, (QList<int>{12, 13, 15}));
    // Moving the start of the period back to 2018 brings in customer 14, which shows that the date
    // alone had kept it out.
    f->edDataInicial->setDate(QDate(2018, 1, 1));
    f->Filtrar();
    EXPECT_EQ(f->qrClientesFiado.size(), 4);
    // A customer without a limit gets 0 percent, as there is nothing to divide the debt by.
    EXPECT_EQ(limitePercentual(M("-10.00"), Currency()), Currency());
    EXPECT_EQ(formataMoeda(M("1234567.5")), QStringLiteral("R$1.234.567,50"));
}

TEST_F(desk, TickingShowsTheSelectionTotalAndManualReceivablesAreListed)
{
    auto f = abre("LUCIA");
    ASSERT_EQ(f->qrCReceberFiado.size(), 3);
    EXPECT_EQ(f->lbTotalSelecionado->text(), QStringLiteral("Total selecionado: R$0,00"));
    // The total covers all listed rows, the paid one included: 30.00 + 12.50 + 20.00 = 62.50.
    EXPECT_EQ(f->lbTotalNota->text(), QStringLiteral("Total: R$62,50"));
    // 601 comes from a sale and shows that sale's type. 602 has no sale at all, so it shows
    // "Outro" and must still be listed.
    EXPECT_EQ(f->qrCReceberFiado[linhaDe(*f, 601)].tipo_venda, QStringLiteral("PDV"));
    EXPECT_EQ(f->qrCReceberFiado[linhaDe(*f, 602)].tipo_venda, QStringLiteral("Outro"));
    EXPECT_EQ(f->grContas->item(linhaDe(*f, 603), 6)->text(), QStringLiteral("PAGO"));
    // The cursor is put on a known row before ticking, so the check further down can tell whether
    // updating the ticks moves it.
    f->grContas->setCurrentCell(2, 1);
    f->marca(linhaDe(*f, 601), true);
    f->marca(linhaDe(*f, 602), true);
    // 30.00 + 12.50 = 42.50; unticking 602 takes its 12.50 off again.
    EXPECT_EQ(f->lbTotalSelecionado->text(), QStringLiteral("Total selecionado: R$42,50"));
    f->marca(linhaDe(*f, 602), false);
    EXPECT_EQ(f->lbTotalSelecionado->text(), QStringLiteral("Total selecionado: R$30,00"));
    EXPECT_EQ(f->grContas->currentRow(), 2);
    EXPECT_EQ(f->RegistrosSelecionados(), QList<int>{601});
}

TEST_F(desk, PaymentRefusalsComeBeforeAnythingOpens)
{
    auto f = abre("LUCIA");
    f->btPagamento->click();
    // One paid row among the ticked ones refuses the whole payment, even though 601 could be
    // received by itself.
    f->marca(linhaDe(*f, 603), true);
    f->marca(linhaDe(*f, 601), true);
    f->btPagamento->click();
    EXPECT_EQ(mensagens(), (QStringList{QStringLiteral("Nenhum item selecionado!"),
                                        QStringLiteral("Não é possível efetuar o recebimento pois uma conta já paga foi selecionada!")}));
    // Only message boxes were shown, so the payment screen was not opened in either attempt.
    for (const auto &d : dialogos.shown())
        EXPECT_EQ(d.kind, testsupport::ShownDialog::Message);
    EXPECT_EQ(linhas(QStringLiteral("select count(*) from creceber_parcela")), QStringLiteral("0"));
}

TEST_F(desk, PaymentThroughTheReceiptScreenBooksAndRefreshes)
{
    settings_print::ImpressorasPOS impressoras;
    testsupport::CapturePrinter captura{pasta.caminho()};
    settings_print::chaves::CXMODOIMPCAIXA.gravar(int(settings_print::mdEscPos));
    // This stores a pointer to a local object, so it is cleared again further down, before the
    // function ends.
    settings_print::setImpressorasPOS(&impressoras);
    captura.observa(impressoras.DAZuPosPrinter1);
    captura.gravaLayout(QStringLiteral("CAIXA"), 48);
    auto f = abre("LUCIA");
    f->marca(linhaDe(*f, 602), true);
    // Plays the operator while btPagamento->click() is waiting on the payment screen. The function
    // must be queued first, since the click returns only after that screen has closed.
    dialogos.answerDialog([](QDialog *d) {
        auto *p = static_cast<TfrmContasReceberFiadoPagamento *>(d);
        EXPECT_EQ(p->lbTotal->text(), QStringLiteral("12,50"));
        p->edValorPagamentoCaixa->setText(QStringLiteral("10,00"));
        // Setting the text does not make the field lose focus, so the exit handler is called
        // directly. It is what carries the typed 10.00 into the row.
        p->edValorPagamentoCaixaExit();
        EXPECT_EQ(p->cdsCReceberFiado[0].valor_pago, M("10.00"));
        EXPECT_TRUE(p->btConfirmaClick());
        return p->result();
    });
    f->btPagamento->click();
    // 10.00 of 12.50 leaves the receivable open. The stored user is 5, the supervisor the screen
    // was opened with.
    EXPECT_EQ(linhas(QStringLiteral("select id_situacao, valor_pago, id_usuario_pagamento from creceber where id_creceber = 602")),
              QStringLiteral("4|10.00|5"));
    // Read without calling Filtrar again: the screen itself has to reload its rows after the
    // payment.
    EXPECT_EQ(f->qrCReceberFiado[linhaDe(*f, 602)].valor_pago, M("10.00"));
    EXPECT_EQ(linhas(QStringLiteral("select saldo_atual from clientes where cli_001 = 13 and emp_001 = 10")), QStringLiteral("-290.00"));
    settings_print::setImpressorasPOS(nullptr);
    // Stops the test if nothing was printed, because first() on an empty list is not allowed.
    ASSERT_EQ(captura.impressoes().size(), 1);
    const QString impresso = QString::fromLatin1(captura.impressoes().first());
    EXPECT_TRUE(impresso.contains(QStringLiteral("RECIBO DE PAGAMENTO"))) << impresso.toStdString();
    EXPECT_TRUE(impresso.contains(QStringLiteral("Cliente:  LUCIA SOUZA")));
    EXPECT_TRUE(impresso.contains(QStringLiteral("Forma de Pgto:DINHEIRO     R$ 10.00")));
}

TEST_F(desk, DeletionRefusesPaidOrPartPaidAndAuditsTheRest)
{
    // Gives 601 a partial payment, so the test covers both kinds of refusal: 603 is fully paid and
    // 601 is still open with 5.00 received.
    db().execRaw(QStringLiteral("insert into creceber_parcela (id_creceber, id_empresa, parcela, valor) values (601, 10, 1, 5.00); "
                                "update creceber set valor_pago = 5.00 where id_creceber = 601;"));
    auto f = abre("LUCIA");
    for (int id : {603, 601}) {
        // Deletion works on the current row of the grid, not on the ticked ones.
        f->grContas->setCurrentCell(linhaDe(*f, id), 1);
        f->btExcluir->click();
    }
    EXPECT_EQ(mensagens(), (QStringList{QStringLiteral("Não é possível excluir uma conta paga ou com pagamentos!"),
                                        QStringLiteral("Não é possível excluir uma conta paga ou com pagamentos!")}));
    // Forgets the two refusals, so the next comparison sees only the messages of the accepted
    // deletion.
    dialogos.clear();
    f->grContas->setCurrentCell(linhaDe(*f, 602), 1);
    dialogos.answer(MsgResult::Yes);
    f->btExcluir->click();
    EXPECT_EQ(mensagens(), (QStringList{QStringLiteral("Deseja realmente excluir a parcela selecionada?"),
                                        QStringLiteral("Parcela Excluida com Sucesso.")}));
    EXPECT_EQ(linhas(QStringLiteral("select id_creceber from creceber where id_cliente = 13 order by 1")), QStringLiteral("601;603"));
    // Only one audit row exists, so the refused attempts left no trace there. SetUp cleared
    // earlier entries for this table.
    EXPECT_EQ(linhas(QStringLiteral("select operacao, tabela, empresa from auditoria where tabela = 'creceber'")),
              QStringLiteral("3|creceber|10"));
    EXPECT_EQ(linhaDe(*f, 602), -1);
}

TEST(inclusao_arit, InstalmentsMonthApartClampedWithTheLastAbsorbingTheDifference)
{
    // 100.00 / 3 gives 33.33, and the last instalment takes the rest: 100.00 - 66.66 = 33.34. Each
    // due date is counted from 31 January and cut to the end of its month. Counting from the
    // previous date would turn 31 March into 28 March.
    const auto ps = geraParcelasInclusao(QStringLiteral("900"), M("100.00"), 3, 2, QStringLiteral("HIST"), QDate(2026, 1, 31));
    QStringList t;
    for (const ParcelaInclusao &p : ps)
        t << QStringLiteral("%1 %2 %3 %4 %5").arg(p.valor.toString(2), p.data_vencimento.toString(Qt::ISODate), p.documento)
                 .arg(p.especie)
                 .arg(p.nro_parcela);
    EXPECT_EQ(t, (QStringList{QStringLiteral("33.33 2026-02-28 900/1 2 1"), QStringLiteral("33.33 2026-03-31 900/2 2 2"),
                              QStringLiteral("33.34 2026-04-30 900/3 2 3")}));
}

// Tests the manual entry of receivables, building on the customers and session that desk prepares.
class inclusao : public desk {
protected:
    // The form filled for customer 13: note 900, 100.00 in 3 on 31 January, generated.
    std::unique_ptr<TfrmContasareceberinclusao> preenchida(const char *nota = "900")
    {
        auto f = std::make_unique<TfrmContasareceberinclusao>(nullptr, SUPERVISOR);
        // The issue date goes in before the instalments are generated, because their due dates are
        // counted from it.
        f->edEmissao->setDateTime(QDateTime(QDate(2026, 1, 31), QTime(10, 0)));
        f->edCliente->setText(QStringLiteral("13"));
        // The exit handler looks the typed code up and fills in the customer, as leaving the field
        // would do on screen.
        f->edClienteExit();
        f->edNota->setText(QString::fromLatin1(nota));
        f->edHistorico->setText(QStringLiteral("MERCADORIAS"));
        f->edValor->setText(QStringLiteral("100,00"));
        f->edQtdParcelas->setValue(3);
        // Comes last, as it splits whatever note, value and instalment count the fields hold at
        // that moment.
        f->btGerarParcelasClick();
        return f;
    }
    static QString contasManuais()
    {
        return linhas(QStringLiteral("select count(*) from creceber where nota = 900"));
    }
    static QString saldo13() { return linhas(QStringLiteral("select saldo_atual from clientes where cli_001 = 13 and emp_001 = 10")); }
};

TEST_F(inclusao, ConfirmedEntryDebitsTheBalanceAndWritesReceivablesWithoutSale)
{
    // The balance starts at zero, so the debit can be read off directly, and the supervisor gets
    // the right to release customers with overdue accounts.
    db().execRaw(QStringLiteral("update clientes set saldo_atual = 0 where cli_001 = 13 and emp_001 = 10; "
                                "update usuarios set b_libera_venda_conta_atraso = true where usu_001 = 5;"));
    auto f = preenchida();
    EXPECT_EQ(f->lbCliente->text(), QStringLiteral("LUCIA SOUZA"));
    ASSERT_EQ(f->cdsInclusao.size(), 3);
    // 601 is overdue by the server's clock: the supervisor releases the customer.
    dialogos.answer(MsgResult::Yes);
    dialogos.answerDialog(digitaSenha("sup"));
    EXPECT_TRUE(f->btConfirmaClick());
    EXPECT_EQ(f->recebe, SUPERVISOR);
    // coalesce turns the missing sale into -1, which makes the null visible in the joined text.
    // Each row repeats the note's full value of 100.00 next to its own instalment.
    EXPECT_EQ(linhas(QStringLiteral("select valor, data_vencimento, documento, coalesce(id_venda, -1), nota, id_conta, id_usuario, "
                                    "valor_nota, id_situacao, descricao from creceber where nota = 900 order by data_vencimento")),
              QStringLiteral("33.33|2026-02-28|900/1|-1|900|0|5|100.00|4|MERCADORIAS;"
                             "33.33|2026-03-31|900/2|-1|900|0|5|100.00|4|MERCADORIAS;"
                             "33.34|2026-04-30|900/3|-1|900|0|5|100.00|4|MERCADORIAS"));
    EXPECT_EQ(saldo13(), QStringLiteral("-100.00"));
    // The debit is a single movement for the whole note, not one per instalment. It carries user
    // 1, while the receivables carry user 5.
    EXPECT_EQ(linhas(QStringLiteral("select tipo_movimento, valor, id_usuario from movimentocontacliente where id_cliente = 13")),
              QStringLiteral("S|100.00|1"));
    // Opens the list to show that the new rows are found there too: a null sale reads as 0 and is
    // shown as "Outro".
    auto d = abre("LUCIA");
    int manuais = 0;
    for (const auto &c : d->qrCReceberFiado)
        if (c.id_venda == 0 && c.tipo_venda == QStringLiteral("Outro"))
            ++manuais;
    EXPECT_EQ(manuais, 4); // three here and 602
}

TEST_F(inclusao, RefusalsWriteNothing)
{
    {
        auto f = preenchida();
        // Raising the first instalment from 33.33 to 40.00 makes the sum 106.67, which no longer
        // matches the note's 100.00.
        f->grParcelas->item(0, 4)->setText(QStringLiteral("40,00"));
        EXPECT_FALSE(f->btConfirmaClick());
    }
    db().execRaw(QStringLiteral("update clientes set id_situacao_spc = 5 where cli_001 = 13 and emp_001 = 10"));
    {
        auto f = preenchida();
        EXPECT_FALSE(f->btConfirmaClick());
    }
    // Lifts the block and turns customer control off, so the third attempt can fail for no other
    // reason than its number.
    db().execRaw(QStringLiteral("update clientes set id_situacao_spc = 0 where cli_001 = 13 and emp_001 = 10; "
                                "update empresas set b_utiliza_controle_cliente = false where emp_001 = 10"));
    {
        // Eleven digits do not fit a 32-bit integer. The entry has to be refused with a message
        // before a conversion or the database fails on it.
        auto f = preenchida("99999999999");
        EXPECT_FALSE(f->btConfirmaClick());
    }
    EXPECT_EQ(mensagens(), (QStringList{QStringLiteral("O valor informado é diferente do total das parcelas!"),
                                        QStringLiteral("Não foi possível fazer a venda! Cadastro está no Bloqueado!"),
                                        QStringLiteral("O número da nota é grande demais. Informe um número de até 9 dígitos.")}));
    EXPECT_EQ(contasManuais(), QStringLiteral("0"));
    EXPECT_EQ(saldo13(), QStringLiteral("-300.00"));
}

TEST_F(inclusao, FailureBetweenTheDebitAndTheReceivablesLeavesNothing)
{
    // Blocks the receivables but not the movement or the balance, so a debit written before them
    // has to be rolled back.
    falhaNaInsercao(QStringLiteral("creceber"));
    // Without customer control the confirmation gets to the writes without a release dialog, for
    // which this test queues no answer.
    db().execRaw(QStringLiteral("update empresas set b_utiliza_controle_cliente = false where emp_001 = 10"));
    auto f = preenchida();
    EXPECT_THROW(f->btConfirmaClick(), DbError);
    removeFalha(QStringLiteral("creceber"));
    EXPECT_EQ(contasManuais(), QStringLiteral("0"));
    // The balance is unchanged and no movement is left, so the debit and the receivables stand or
    // fall together.
    EXPECT_EQ(saldo13(), QStringLiteral("-300.00"));
    EXPECT_EQ(linhas(QStringLiteral("select count(*) from movimentocontacliente")), QStringLiteral("0"));
}

TEST_F(desk, ReportsRenderTitlesCustomerTotalsAndPartialPayments)
{
    db().execRaw(QStringLiteral("insert into creceber_parcela (id_creceber, id_empresa, parcela, valor, data) values "
                                "(601, 10, 1, 5.00, '2026-03-02 10:00'); update creceber set valor_pago = 5.00 where id_creceber = 601;"));
    auto f = abre("LUCIA");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Builds both versions of the report from the same rows and reads the text back from the
    // exported PDF, which covers the layout as well as the query.
    for (const bool pagamentos : {false, true}) {
        RelatorioFiado r = f->montaRelatorio(pagamentos);
        const QString pdf = dir.filePath(pagamentos ? QStringLiteral("pagamentos.pdf") : QStringLiteral("contas.pdf"));
        reports::exportPdf(r.rep->prepare(), pdf);
        const QString texto = reptest::pdfText(pdf);
        EXPECT_TRUE(texto.contains(pagamentos ? QStringLiteral("RELATÓRIO DE CONTAS A RECEBER - PAGAMENTOS")
                                              : QStringLiteral("RELATÓRIO DE CONTAS A RECEBER")))
            << texto.toStdString();
        EXPECT_TRUE(texto.contains(QStringLiteral("LUCIA SOUZA"))) << texto.toStdString();
        EXPECT_TRUE(texto.contains(QStringLiteral("Limite de crédito: 400,00"))) << texto.toStdString();
        // The customer total adds the full values, 30.00 + 12.50 + 20.00, and does not take off
        // the 5.00 already received on 601.
        EXPECT_TRUE(texto.contains(QStringLiteral("Total do Cliente: 62,50")));
        EXPECT_TRUE(texto.contains(QStringLiteral("Parcela: 1 5,00 02/03/2026")));
        EXPECT_TRUE(texto.contains(QStringLiteral("4 - PDV")));
        EXPECT_TRUE(texto.contains(QStringLiteral("Página 1 / 1")));
    }
    f->edNome->setText(QStringLiteral("NINGUEM"));
    // No customer matches, so the report must end in a message instead of an empty page.
    f->Filtrar();
    f->relatorio(false);
    EXPECT_EQ(mensagens(), QStringList{QStringLiteral("Sem dados para exibir no relatório!")});
}

TEST_F(desk, ReprintSkipsFiscalAndUnclosedSalesAndPreviewsThePaymentReceipt)
{
    // Makes sale 4 a closed sale with a fiscal document, while sale 5 stays unclosed. These are
    // the two cases in which a reprint does nothing.
    db().execRaw(QStringLiteral(
        "update venda set ven_004 = localtimestamp, tipofiscal = 'NFCE' where ven_001 = 4 and emp_001 = 10; "
        "insert into encerravenda (enc_001, emp_001, ven_001) values (900, 10, 4); "
        "insert into caixaitem (id_caixa, id_empresa, item, tipo_movimento, valor, id_venda) values (5, 10, 900, 'E', 30.00, 4);"));
    auto f = abre("LUCIA");
    f->btReimprimir->click();
    f->marca(linhaDe(*f, 601), true);
    f->marca(linhaDe(*f, 603), true);
    f->btReimprimir->click();
    EXPECT_EQ(mensagens(), (QStringList{QStringLiteral("NENHUMA PARCELA SELECIONADA!"),
                                        QStringLiteral("SÓ É PERMITIDO IMPRIMIR UM CUPOM DE CADA VEZ, POR FAVOR SELECIONE UMA PARCELA DE CADA VEZ!")}));
    dialogos.clear();
    f->marca(linhaDe(*f, 603), false);
    f->btReimprimir->click(); // the NFC-e sale: nothing
    EXPECT_TRUE(dialogos.shown().isEmpty());
    f->marca(linhaDe(*f, 601), false);
    f->marca(linhaDe(*f, 603), true);
    f->btReimprimir->click(); // paid, but its sale 5 was never closed: nothing, not even the receipt
    EXPECT_TRUE(dialogos.shown().isEmpty());
    // Closes sale 5 without a fiscal document. The same click on the same ticked row now has
    // something to show.
    db().execRaw(QStringLiteral(
        "update venda set ven_004 = localtimestamp, tipofiscal = null where ven_001 = 5 and emp_001 = 10; "
        "insert into encerravenda (enc_001, emp_001, ven_001) values (902, 10, 5); "
        "insert into caixaitem (id_caixa, id_empresa, item, tipo_movimento, valor, id_venda) values (5, 10, 902, 'E', 20.00, 5);"));
    QString titulo;
    // Notes the title of the preview and closes it. The local is captured by reference, which
    // works because the click runs the function before it returns.
    dialogos.answerDialog([&titulo](QDialog *d) {
        titulo = d->windowTitle();
        return 0;
    });
    f->btReimprimir->click();
    EXPECT_TRUE(titulo.contains(QStringLiteral("RECIBO DE PAGAMENTO"))) << titulo.toStdString();

    QList<ContaRecebimento> cs = contas({603});
    // 603 is already settled, so loading it leaves nothing to pay. The amount to be printed is
    // therefore set by hand.
    cs[0].valor_pago = M("20.00");
    RelatorioFiado r = reciboPagamentoRelatorio(db(), EMP, cs, QStringLiteral("DINHEIRO"), QStringLiteral("10/03/2026 15:00"),
                                                QStringLiteral("www.revenda.example"));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pdf = dir.filePath(QStringLiteral("recibo.pdf"));
    reports::exportPdf(r.rep->prepare(), pdf);
    const QString texto = reptest::pdfText(pdf);
    for (const QString &t : {QStringLiteral("*** RECIBO DE PAGAMENTO ***"), QStringLiteral("RESTAURANTE"),
                             QStringLiteral("Fone.: 3333-4444"), QStringLiteral("Data do pagamento: 10/03/2026 15:00"),
                             QStringLiteral("Cliente: LUCIA SOUZA"), QStringLiteral("Dt. Venc"), QStringLiteral("03/04/2026"),
                             QStringLiteral("20,00"), QStringLiteral("DINHEIRO"), QStringLiteral("www.revenda.example")})
        EXPECT_TRUE(texto.contains(t)) << t.toStdString() << "\n" << texto.toStdString();
}

// Shows where the interest rate comes from: zero without customer control until the operator types
// one, and the customer's own with it.
TEST_F(desk, WithoutCustomerControlTheRateIsZeroUntilTyped)
{
    // 504 is overdue since 1 March; rule 1.
    db().execRaw(QStringLiteral("update empresas set b_utiliza_controle_cliente = false where emp_001 = 10; "
                                "update clientes set taxa_juros = 5 where cli_001 = 12 and emp_001 = 10;"));
    TfrmContasReceberFiadoPagamento p(nullptr, SUPERVISOR, {504});
    ASSERT_EQ(p.cdsCReceberFiado.size(), 1);
    // The customer's rate is 5 and the company's is 2, yet neither is used while customer control
    // is off.
    EXPECT_EQ(p.cdsCReceberFiado[0].taxa_juros, Currency());
    EXPECT_EQ(p.lbJuros->text(), QStringLiteral("0,00"));
    EXPECT_EQ(p.edValorPagamentoCaixa->text(), QStringLiteral("100,00"));
    // Typing 3 percent on 100.00 adds 3.00 of interest. The new amount must reach the row, the
    // payment field and the total label alike.
    p.editaCelula(0, TfrmContasReceberFiadoPagamento::cTaxa, QStringLiteral("3"));
    EXPECT_EQ(p.cdsCReceberFiado[0].valor_juros, M("3.00"));
    EXPECT_EQ(p.cdsCReceberFiado[0].valor_pago, M("103.00")); // paid in full stays paid in full
    EXPECT_EQ(p.edValorPagamentoCaixa->text(), QStringLiteral("103,00"));
    EXPECT_EQ(p.lbTotal->text(), QStringLiteral("103,00"));
    // With customer control the customer's own rate wins over the company's.
    db().execRaw(QStringLiteral("update empresas set b_utiliza_controle_cliente = true where emp_001 = 10"));
    // A second screen is built because the setting is changed in the database; the new screen has
    // to pick it up when it loads.
    TfrmContasReceberFiadoPagamento q(nullptr, SUPERVISOR, {504});
    EXPECT_EQ(q.cdsCReceberFiado[0].taxa_juros, M("5"));
    EXPECT_EQ(q.lbJuros->text(), QStringLiteral("5,00"));
    // An empty selection is refused inside the constructor: it shows the message and throws, so no
    // screen without rows ever exists.
    EXPECT_THROW(TfrmContasReceberFiadoPagamento(nullptr, SUPERVISOR, {}), Abort);
    EXPECT_EQ(mensagens(), QStringList{QStringLiteral("Nenhum item selecionado!")});
}

TEST_F(desk, ReprintOfAClosedSaleWithoutFiscalDocumentPrintsItsReceipt)
{
    // Prepares a closed sale without a fiscal document, complete with item, payment and till
    // entry.
    db().execRaw(QStringLiteral(
        "update venda set ven_004 = localtimestamp, tipofiscal = null, sit_001 = 1 where ven_001 = 4 and emp_001 = 10; "
        "insert into vendaitem (emp_001, ven_001, ite_001, mat_001, ite_002, ite_003, ite_005, desconto, acrescimo, sit_001, "
        "  item_fracionado) values (10, 4, 1, 103, 1, 40.00, 40.00, 0, 0, 4, 0); "
        "insert into encerravenda (enc_001, emp_001, ven_001, for_001, enc_003) values (901, 10, 4, 1, 40.00); "
        "insert into caixaitem (id_caixa, id_empresa, item, tipo_movimento, valor, id_venda) values (5, 10, 901, 'E', 40.00, 4);"));
    settings_print::ImpressorasPOS impressoras;
    testsupport::CapturePrinter captura{pasta.caminho()};
    settings_print::chaves::CXMODOIMPCAIXA.gravar(int(settings_print::mdEscPos));
    // Turns on coupon printing in the settings, so the reprint below goes to the captured printer.
    settings_print::chaves::PRE_FECHAMENTOPDVCKIMPCUPOM.gravar(true);
    settings_print::setImpressorasPOS(&impressoras);
    captura.observa(impressoras.DAZuPosPrinter1);
    captura.gravaLayout(QStringLiteral("CAIXA"), 48);
    auto f = abre("LUCIA");
    f->marca(linhaDe(*f, 601), true);
    f->btReimprimir->click();
    settings_print::setImpressorasPOS(nullptr);
    EXPECT_TRUE(mensagens().isEmpty()) << mensagens().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(captura.impressoes().size(), 1);
    // Situation 2 marks the sale as cancelled. The row is still ticked, so the second click meets
    // the same selection and must answer with a refusal.
    db().execRaw(QStringLiteral("update venda set sit_001 = 2 where ven_001 = 4 and emp_001 = 10"));
    f->btReimprimir->click();
    EXPECT_EQ(mensagens(), QStringList{QStringLiteral("Não é possível reimprimir este cupom pois a venda foi cancelada!")});
}

TEST_F(inclusao, LookupsBindTheCodesAndClearUnknownOnes)
{
    // Account 70 accepts receivables and account 71 does not, so 71 must be treated as unknown
    // here although it exists.
    db().execRaw(QStringLiteral("delete from conta where id_empresa = 10; "
                                "insert into conta (id_conta, id_empresa, descricao, b_receber, id_situacao) values "
                                "(70, 10, 'VENDAS A PRAZO', true, 4), (71, 10, 'SO PAGAR', false, 4);"));
    TfrmContasareceberinclusao f(nullptr, SUPERVISOR);
    f.edConta->setText(QStringLiteral("70"));
    f.edContaExit();
    EXPECT_EQ(f.cod_conta, 70);
    EXPECT_EQ(f.lbConta->text(), QStringLiteral("VENDAS A PRAZO"));
    f.edConta->setText(QStringLiteral("71"));
    f.edContaExit();
    // A failed lookup has to clear the code left by the previous one. If 70 stayed behind the
    // empty field, the entry would be booked on an account the operator no longer sees.
    EXPECT_EQ(f.cod_conta, 0);
    EXPECT_TRUE(f.edConta->text().isEmpty());
    f.edCliente->setText(QStringLiteral("999"));
    f.edClienteExit();
    EXPECT_EQ(f.cod_cliente, 0);
    EXPECT_EQ(mensagens(), (QStringList{QStringLiteral("Conta não encontrada(o)!"), QStringLiteral("Clientes não encontrada(o)!")}));
    // Plays the search dialog: it looks for the name and confirms the row found, whose code then
    // has to arrive in the form.
    dialogos.answerDialog([](QDialog *d) {
        auto *b = static_cast<TfrmBuscaRegistro *>(d);
        b->edBusca->setText(QStringLiteral("LUCIA"));
        b->btPesquisarClick();
        b->btConfirmaClick();
        return b->result();
    });
    f.btBuscaClienteClick();
    EXPECT_EQ(f.cod_cliente, 13);
    EXPECT_EQ(f.lbCliente->text(), QStringLiteral("LUCIA SOUZA"));
}

} // namespace

// Tries unreadable amounts in the payment field and in the grid. Each must give one message naming
// the field, leave the row and the database as they were and keep the screen from closing.
TEST_F(desk, AnAmountThatDoesNotReadIsRefusedAndNothingIsRecorded)
{
    TfrmContasReceberFiadoPagamento p(nullptr, SUPERVISOR, {504});
    // The message names the field by the caption the screen shows beside it.
    EXPECT_EQ(core::nomeDoCampo(p.edValorPagamentoCaixa), p.edValorPagamentoCaixa->campo());
    // Keeps the state before any input, so every attempt below is compared with the same starting
    // point.
    const Currency pago = p.cdsCReceberFiado[0].valor_pago;
    const QString celula = p.grContas->item(0, TfrmContasReceberFiadoPagamento::cPagamento)->text();
    const QString antes = linhas(QStringLiteral("select id_situacao || '/' || coalesce(valor_pago, 0) from creceber where id_creceber = 504"));
    // Covers letters, two decimal commas, a negative amount, an empty field and a third decimal
    // place. 0,005 must be refused and not rounded to an amount nobody typed.
    for (const char *texto : {"abc", "1,2,3", "-5,00", "", "0,005"}) {
        SCOPED_TRACE(texto);
        dialogos.clear();
        p.edValorPagamentoCaixa->setText(QString::fromUtf8(texto));
        // guarded turns the handler's exception into a message box, so the test can count messages
        // and go on with the next text.
        core::guarded([&] { p.edValorPagamentoCaixaExit(); });
        ASSERT_EQ(mensagens().size(), 1);
        EXPECT_TRUE(mensagens()[0].contains(QStringLiteral("\"Valor do pagamento\""))) << mensagens()[0].toStdString();
        EXPECT_EQ(p.cdsCReceberFiado[0].valor_pago, pago); // the row keeps its payment
        dialogos.clear();
        // Starts as false because the assignment is skipped when the confirmation throws; the
        // check below then still sees a screen that did not accept.
        bool fechou = false;
        core::guarded([&] { fechou = p.btConfirmaClick(); });
        EXPECT_FALSE(fechou);
        EXPECT_EQ(p.Tag, 0);
        ASSERT_EQ(mensagens().size(), 1);
        EXPECT_TRUE(mensagens()[0].contains(QStringLiteral("\"Valor do pagamento\"")));
        // The typed text stays in the field, so the operator can correct it.
        EXPECT_EQ(p.edValorPagamentoCaixa->text(), QString::fromUtf8(texto));
        EXPECT_EQ(linhas(QStringLiteral("select count(*) from creceber_parcela")), QStringLiteral("0"));
        EXPECT_EQ(linhas(QStringLiteral("select id_situacao || '/' || coalesce(valor_pago, 0) from creceber where id_creceber = 504")),
                  antes);
    }
    // A payment cell that does not read is refused naming its column; the row keeps its figures.
    dialogos.clear();
    p.editaCelula(0, TfrmContasReceberFiadoPagamento::cPagamento, QStringLiteral("abc"));
    ASSERT_EQ(mensagens().size(), 1);
    EXPECT_TRUE(mensagens()[0].contains(QStringLiteral("\"abc\" não é um valor válido para \"Pagamento\"")));
    // The grid must show its former text again, or it would display an amount that the row does
    // not hold.
    EXPECT_EQ(p.grContas->item(0, TfrmContasReceberFiadoPagamento::cPagamento)->text(), celula);
    EXPECT_EQ(p.cdsCReceberFiado[0].valor_pago, pago);
}
