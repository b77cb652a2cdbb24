// The main form's timers: the shared SAT queue on real sat_monitor rows through a fake issuer, only on the
// PC named in EDITMONITORPC, with each job's own company; and the production-print pass that never runs
// twice at once.
#include "core/uFuncoes.h"
#include "testsupport/menu_apoio.h"
#include "core/TravaFechamento.h"
#include "testsupport/EmissorFiscalRoteirizado.h"
#include "testsupport/TestDatabase.h"

#include <QTimer>

#include <stdexcept>

using namespace core;
using menu_apoio::grava;

namespace {

// Adds the queue's per-sale behaviour to the scripted issuer: a failure, a refusal, the generator's reply.
class FakeEmissor : public testsupport::EmissorFiscalRoteirizado {
public:
    // The sale number picks the outcome, which goes to joga before the base class takes the call.
    // The base class then answers, fills chamadas and runs durante, so the tests can read the
    // calls in their order.
    ResultadoFiscal AutorizarSAT(Connection &c, int ven_001, int emp_001, bool viaMonitor) override
    {
        // A sale given one of the first three outcomes leaves resposta untouched, so what the
        // tests later read there was written by the queue. The update in the last branch goes by
        // codvenda alone and touches each job of that sale, done or not.
        if (ven_001 == vendaQueLanca)
            joga(ResultadoFiscal::falha(QStringLiteral("Falha de comunicação com o SAT")));
        else if (ven_001 == vendaRecusada)
            joga(ResultadoFiscal::recusado(1999, QStringLiteral("Rejeitado")));
        else if (ven_001 == vendaPendente)
            joga(ResultadoFiscal::pendente(QStringLiteral("CHAVEPENDENTE")));
        else // the generator writes its reply into the sale's jobs, as the CF-e generator does
            apoio::db().exec(QStringLiteral("update sat_monitor set resposta = 'autorizado', sessao = '123456' "
                                            "where codvenda = :v"),
                             Params{{QStringLiteral("v"), ven_001}});
        return EmissorFiscalRoteirizado::AutorizarSAT(c, ven_001, emp_001, viaMonitor);
    }
    // No sale here is numbered -1, so a field left unset matches nothing and the sale takes the
    // successful branch.
    int vendaQueLanca = -1, vendaRecusada = -1, vendaPendente = -1;
};

class timer_sat : public menu_apoio::Base {
protected:
    void SetUp() override
    {
        Base::SetUp();
        // ProcessaFilaSAT picks its own rows from the table, so a job left by another test would
        // change the counts and the order of calls checked here.
        apoio::db().execRaw(QStringLiteral("delete from sat_monitor; delete from encerravenda;"));
        apoio::insereEmpresa(2, QStringLiteral("Filial"));
    }
    void TearDown() override
    {
        apoio::db().execRaw(QStringLiteral("delete from sat_monitor; delete from encerravenda;"));
        Base::TearDown();
    }
    // Gives the sale a closing row, from which the queue learns the company of a job that names
    // none. The same enc can serve two companies, as sale 400 shows below.
    void encerra(int enc, int emp, int venda)
    {
        apoio::db().exec(QStringLiteral("insert into encerravenda (enc_001, emp_001, ven_001) values (:e, :emp, :v)"),
                         Params{{QStringLiteral("e"), enc}, {QStringLiteral("emp"), emp}, {QStringLiteral("v"), venda}});
    }
    // Queues a job and returns its id for estado. id_empresa stays unset, and QVariant() as
    // executado stores null instead of 'N'.
    int job(int venda, const QVariant &executado = QStringLiteral("N"), const QString &comando = QStringLiteral("ENVIASAT"))
    {
        const Result r = apoio::db().exec(QStringLiteral("insert into sat_monitor (comando, executado, codvenda) "
                                                         "values (:c, :x, :v) returning id"),
                                          Params{{QStringLiteral("c"), comando},
                                                 {QStringLiteral("x"), executado},
                                                 {QStringLiteral("v"), venda}});
        return r.field(0, 0).asInt();
    }
    // The first value is executado, the second resposta. The id must exist, because row 0 is read
    // without a check.
    QPair<QString, QString> estado(int id)
    {
        const Result r = apoio::db().exec(QStringLiteral("select executado, resposta from sat_monitor where id = :id"),
                                          Params{{QStringLiteral("id"), id}});
        return {r.field(0, 0).asString(), r.field(0, 1).asString()};
    }
    FakeEmissor emissor;
};

} // namespace

TEST_F(timer_sat, QueueIssuesEachClosedJobWithItsOwnCompanyAndMarksItDone)
{
    encerra(1, 2, 100);  // a sale of company 2
    encerra(2, 1, 101);
    encerra(3, 1, 102);
    encerra(4, 1, 103);
    const int j100 = job(100);
    const int j101 = job(101, QVariant());             // null counts as queued
    const int jSemFechamento = job(200);               // no closing row yet
    const int jFeito = job(102, QStringLiteral("S"));  // already done
    const int jOutro = job(103, QStringLiteral("N"), QStringLiteral("OUTRO"));
    emissor.vendaQueLanca = 101;

    // Of the five jobs three are selected: 100, 101 and 200. Sale 102 is already 'S' and 103
    // carries another command. Job 200 has no closing row and is not issued, yet the callback runs
    // for it too, hence 3 callbacks against 2 calls of the issuer.
    int respiros = 0;
    const ResultadoFilaSAT r = ProcessaFilaSAT(apoio::db(), emissor, [&] { ++respiros; });

    ASSERT_EQ(emissor.chamadas.size(), 2);
    EXPECT_EQ(emissor.chamadas[0].id_venda, 100);
    EXPECT_EQ(emissor.chamadas[0].id_empresa, 2);
    EXPECT_TRUE(emissor.chamadas[0].viaMonitor);
    EXPECT_EQ(emissor.chamadas[1].id_venda, 101);
    EXPECT_EQ(emissor.chamadas[1].id_empresa, 1);
    EXPECT_EQ(r.emitidos, 1);
    EXPECT_EQ(r.falhas, 1);
    EXPECT_EQ(respiros, 3); // between every selected job

    EXPECT_EQ(estado(j100), (QPair<QString, QString>{QStringLiteral("S"), QStringLiteral("autorizado")}));
    // A failure ends the job as well: it turns 'S' and the message lands in resposta, so later
    // passes do not retry it.
    EXPECT_EQ(estado(j101), (QPair<QString, QString>{QStringLiteral("S"), QStringLiteral("Falha de comunicação com o SAT")}));
    EXPECT_EQ(estado(jSemFechamento).first, QStringLiteral("N"));
    EXPECT_EQ(estado(jFeito).first, QStringLiteral("S"));
    EXPECT_EQ(estado(jOutro).first, QStringLiteral("N"));

    // Once its closing row exists the waiting job is served; nothing is issued twice.
    emissor.chamadas.clear();
    encerra(5, 1, 200);
    // Job 100 succeeded and job 101 failed in the first pass. Neither comes back, so the single
    // call is for 200.
    ProcessaFilaSAT(apoio::db(), emissor);
    ASSERT_EQ(emissor.chamadas.size(), 1);
    EXPECT_EQ(emissor.chamadas[0].id_venda, 200);
}

// The fake writes no reply for a refused sale, so the queue must fill resposta itself. Code 1999
// and the text "Rejeitado" become "1999 - Rejeitado".
TEST_F(timer_sat, RefusalWithoutReplyKeepsTheGeneratorMessage)
{
    encerra(1, 1, 300);
    const int id = job(300);
    emissor.vendaRecusada = 300;
    ProcessaFilaSAT(apoio::db(), emissor);
    EXPECT_EQ(estado(id), (QPair<QString, QString>{QStringLiteral("S"), QStringLiteral("1999 - Rejeitado")}));
}

TEST_F(timer_sat, SaleIdClosedInTwoCompaniesIsNotIssuedUnlessTheJobNamesItsCompany)
{
    encerra(1, 1, 400);
    encerra(1, 2, 400);
    const int ambigua = job(400);
    ProcessaFilaSAT(apoio::db(), emissor);
    EXPECT_TRUE(emissor.chamadas.isEmpty());
    // The ambiguous job is closed with the reason in resposta. Left at 'N' it would be picked up
    // again by each pass.
    EXPECT_EQ(estado(ambigua).first, QStringLiteral("S"));
    EXPECT_TRUE(estado(ambigua).second.contains(QStringLiteral("mais de uma empresa")));

    // A job that records its company is served with that company.
    const int comEmpresa = job(400);
    apoio::db().exec(QStringLiteral("update sat_monitor set id_empresa = 2 where id = :id"),
                     Params{{QStringLiteral("id"), comEmpresa}});
    ProcessaFilaSAT(apoio::db(), emissor);
    ASSERT_EQ(emissor.chamadas.size(), 1);
    EXPECT_EQ(emissor.chamadas[0].id_venda, 400);
    EXPECT_EQ(emissor.chamadas[0].id_empresa, 2);
}

TEST_F(timer_sat, TimerServesTheQueueOnlyOnTheMonitorPc)
{
    encerra(1, 1, 500);
    const int id = job(500);
    servicosMenu().emissorFiscal = &emissor;
    TfrmMenu f;

    grava(QStringLiteral("EDITMONITORPC"), QStringLiteral("OUTRO-PC"));
    // Started by hand, so that isActive() can turn false only through the handler.
    f.TimerSAT->start();
    f.TimerSATTimer();
    EXPECT_TRUE(emissor.chamadas.isEmpty());
    EXPECT_EQ(estado(id).first, QStringLiteral("N"));
    EXPECT_FALSE(f.TimerSAT->isActive()); // off for good on another PC

    grava(QStringLiteral("EDITMONITORPC"), NomeDoTerminal());
    f.TimerSAT->start();
    // The handler is called directly, so the test needs no event loop and no waiting for the
    // interval.
    f.TimerSATTimer();
    ASSERT_EQ(emissor.chamadas.size(), 1);
    EXPECT_EQ(estado(id).first, QStringLiteral("S"));
    EXPECT_TRUE(f.TimerSAT->isActive()); // started again after the pass
}

TEST_F(timer_sat, ATickDuringAJobDoesNotIssueItAgain)
{
    encerra(1, 1, 600);
    encerra(2, 1, 601);
    job(600);
    job(601);
    grava(QStringLiteral("EDITMONITORPC"), NomeDoTerminal());
    servicosMenu().emissorFiscal = &emissor;
    TfrmMenu f;
    // Starts as true, so the false expected at the end proves that the callback ran and found the
    // timer stopped.
    bool timerLigadoDurante = true;
    // While a coupon is being issued the message loop runs: a tick and a direct pass arrive.
    emissor.durante = [&](const testsupport::EmissorFiscalRoteirizado::Chamada &) {
        timerLigadoDurante = f.TimerSAT->isActive();
        f.TimerSATTimer();
        // This call goes round the form, so a stopped timer alone would not hold it back. Job 600
        // is still being issued at this moment, and neither the tick nor the direct pass may pick
        // it up again.
        ProcessaFilaSAT(apoio::db(), emissor);
    };
    f.TimerSATTimer();
    ASSERT_EQ(emissor.chamadas.size(), 2);
    EXPECT_EQ(emissor.chamadas[0].id_venda, 600);
    EXPECT_EQ(emissor.chamadas[1].id_venda, 601);
    EXPECT_FALSE(timerLigadoDurante);
    EXPECT_TRUE(f.TimerSAT->isActive());
}

TEST_F(timer_sat, WithoutAnIssuerTheJobsWait)
{
    encerra(1, 1, 700);
    const int id = job(700);
    grava(QStringLiteral("EDITMONITORPC"), NomeDoTerminal());
    TfrmMenu f;
    f.TimerSATTimer();
    EXPECT_EQ(estado(id).first, QStringLiteral("N"));
    // A missing issuer does not switch the timer off as the wrong PC does, so later ticks can
    // still serve the jobs.
    EXPECT_TRUE(f.TimerSAT->isActive());
}

TEST_F(timer_sat, JobsWaitWhileSatIsNotOfferedOrTheSaleIsLocked)
{
    encerra(1, 1, 800);
    const int id = job(800);
    EmissorSemFiscal semFiscal;
    // While SAT is not offered nothing is counted as waiting, whereas the locked sale further down
    // counts 1.
    EXPECT_EQ(ProcessaFilaSAT(apoio::db(), semFiscal).aguardando, 0);
    EXPECT_EQ(estado(id).first, QStringLiteral("N"));
    emissor.oferecidas = {rota::IMP, rota::NFCE};
    ProcessaFilaSAT(apoio::db(), emissor);
    EXPECT_TRUE(emissor.chamadas.isEmpty());
    EXPECT_EQ(estado(id).first, QStringLiteral("N"));

    // Another terminal is closing the sale: the job waits for a later pass.
    emissor.oferecidas << rota::SAT;
    // The lock belongs to a database session, and a session that already holds it would simply be
    // given it again. Only a second connection can play the other terminal.
    auto outra = testsupport::TestDatabase::instance().connect();
    {
        TravaFechamento trava(*outra, 1, 800);
        ASSERT_TRUE(trava.obtida());
        EXPECT_EQ(ProcessaFilaSAT(apoio::db(), emissor).aguardando, 1);
        EXPECT_TRUE(emissor.chamadas.isEmpty());
        EXPECT_EQ(estado(id).first, QStringLiteral("N"));
    }
    // The end of the inner block destroyed trava and so freed the lock. The job was left at 'N',
    // so this pass issues it.
    EXPECT_EQ(ProcessaFilaSAT(apoio::db(), emissor).emitidos, 1);
    EXPECT_EQ(estado(id).first, QStringLiteral("S"));
    // The queue gave the lock back: another terminal can close the sale now.
    TravaFechamento depois(*outra, 1, 800);
    EXPECT_TRUE(depois.obtida());
}

TEST_F(timer_sat, PendingOutcomeLeavesTheJobQueued)
{
    encerra(1, 1, 900);
    const int id = job(900);
    emissor.vendaPendente = 900;
    const ResultadoFilaSAT r = ProcessaFilaSAT(apoio::db(), emissor);
    // A pending outcome is neither success nor failure: it counts in aguardando and the job stays
    // 'N', so a later pass takes it up again.
    EXPECT_EQ(r.aguardando, 1);
    EXPECT_EQ(r.falhas, 0);
    EXPECT_EQ(estado(id).first, QStringLiteral("N"));
}

namespace {
class FakeImpressao : public ImpressaoProducao {
public:
    // Counts the pass before running durante, so the callback acts while the pass is still in
    // progress. The check is needed because calling an empty std::function throws.
    void TmImpMobileTimer() override
    {
        ++passes;
        if (durante)
            durante();
    }
    int passes = 0;
    std::function<void()> durante;
};
} // namespace

TEST_F(timer_sat, ProductionPrintPassNeverRunsTwiceAtOnce)
{
    FakeImpressao imp;
    servicosMenu().impressaoProducao = &imp;
    TfrmMenu f;
    f.TmImpMobile->start();
    // Both start as true, so only the callback can turn them false.
    bool ligadoDurante = true, segunda = true;
    // A send-to-kitchen action and a timer tick arrive while the pass is printing.
    imp.durante = [&] {
        ligadoDurante = f.TmImpMobile->isActive();
        // The nested request returns false at once and does not reach the fake.
        segunda = f.ImprimePedidosProducao();
        f.TmImpMobileTimer();
    };
    EXPECT_TRUE(f.ImprimePedidosProducao());
    // Three requests arrived, the outer one and two from the callback, but only the outer one
    // printed.
    EXPECT_EQ(imp.passes, 1);
    EXPECT_FALSE(ligadoDurante);
    EXPECT_FALSE(segunda);
    EXPECT_TRUE(f.TmImpMobile->isActive());

    // Without the callback the next pass is a plain one. Its being counted shows that the block
    // against a second pass is lifted when the first ends.
    imp.durante = {};
    f.TmImpMobileTimer();
    EXPECT_EQ(imp.passes, 2);
}
