// Cash register sessions: opening, supply and withdrawal, closing, the status list and reopening.
#include "backoffice/CaixaSessao.h"
#include "backoffice/tests/caixa_apoio.h"
#include "backoffice/uCaixaAberturaFechamento.h"
#include "backoffice/uCaixaLancaMovimento.h"
#include "backoffice/uCaixaStatus.h"
#include "core/Dialogs.h"
#include "core/uFuncoesCaixa.h"
#include "settings_print/ChavesConfiguracao.h"
#include "settings_print/LayoutImpressoraPOS.h"
#include "testsupport/RecordingPosPrinter.h"
#include "testsupport/RecordingPrintTarget.h"
#include "testsupport/TestDatabase.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateEdit>
#include <QDeadlineTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

#include <functional>
#include <thread>

using namespace caixa;
using backoffice::TfrmCaixaAberturaFechamento;
using backoffice::TfrmCaixaDigitaValor;
using backoffice::TfrmCaixaLancaMovimento;
using backoffice::TfrmCaixaStatus;
using core::Currency;

namespace {

// The screen as the menu creates it after `usuario` confirmed b_acesso_abertura_caixa.
std::unique_ptr<TfrmCaixaAberturaFechamento> tela(const QString &modo, int usuario = MARIA)
{
    // The two permission fields stand for a password question already answered, so the constructor
    // goes straight on to its own checks. A screen built without them asks first, and the test of
    // the menu's confirmation covers that path.
    core::ArgumentosTela a;
    a.texto = modo;
    a.permissaoVerificada = QStringLiteral("b_acesso_abertura_caixa");
    a.usuarioPermissao = usuario;
    // The factory's result is narrowed to the concrete screen so that tests can reach its widgets,
    // and the unique_ptr owns it from here. When the constructor refuses, core::Abort passes
    // through this call and no screen is returned.
    return std::unique_ptr<TfrmCaixaAberturaFechamento>(
        static_cast<TfrmCaixaAberturaFechamento *>(backoffice::criaCaixaAberturaFechamento(a)));
}

// Closes the sessions by plain SQL instead of FechaCaixa, so declared amounts, total and closer
// keep their old values. The refresh must follow the update: the opening screen refuses while
// RecProj().iIDCaixa still names a session.
void fechaTodos()
{
    db().execRaw(QStringLiteral("update caixa set id_situacao = 1, data_fechamento = localtimestamp"));
    atualizaSessao();
}

// Snapshot of the sessions as one string, compared before and after an action that must change
// nothing. The coalesce calls make a null total or closer print as 0, and the ordering keeps two
// snapshots comparable. Closing time and terminal are not included, so a change to those alone
// goes unnoticed here.
QString sessoes()
{
    return apoio::linhas(QStringLiteral("select id_caixa, id_situacao, coalesce(valor_total, 0), valor_informado_dinheiro, "
                                        "valor_informado_cartao, coalesce(id_usuario_fechamento, 0) from caixa order by 1"));
}

// The PostgreSQL process serving this connection, which is the key esperaBloqueio looks up in
// pg_locks. Read it before handing the connection to a thread, because afterwards that thread is
// using it.
int pidDe(core::Connection &c)
{
    return c.execRaw(QStringLiteral("select pg_backend_pid()")).field(0, 0).asInt();
}

// Waits until the backend `pid` waits on a lock held by this test's open transaction; false when it never
// does (the poll gives up after a minute).
bool esperaBloqueio(int pid)
{
    const QDeadlineTimer prazo(60000);
    while (!prazo.hasExpired()) {
        // A backend that waits has a pg_locks row with granted = false, so a count above zero
        // proves that the other thread has really reached the lock. A fixed sleep could commit too
        // early and let the two calls run one after the other without ever competing.
        if (texto(QStringLiteral("select count(*) from pg_locks where not granted and pid = %1").arg(pid)).toInt() > 0)
            return true;
        QThread::msleep(20);
    }
    return false;
}

// Adds up the cash rows that MovimentosForma gives for session 42 of company 1, the open session
// of the fixture. Without a cash row the result is zero. Supplies and withdrawals in cash are part
// of the sum, so tests can follow it step by step, as in 203, 303, 273.
Currency esperadoDinheiro()
{
    Currency c;
    for (const backoffice::LinhaFormaCaixa &l : backoffice::MovimentosForma(db(), 42, 1, true))
        if (l.desc_forma == QLatin1String("DINHEIRO"))
            c += l.total_forma;
    return c;
}

// Fixture for the cash register tests. It redirects the text receipts into a recording printer, so
// a test can read what would have been printed and no real printer is needed. Tests about the
// printer settings overwrite the mode written in SetUp.
class Caixa : public Teste {
protected:
    void SetUp() override
    {
        Teste::SetUp();
        settings_print::chaves::CXMODOIMPCAIXA.gravar(1);
        impressora.setAtivo(true);
        backoffice::setImpressaoTextoCaixa([this](const QString &t) {
            impressora.Imprimir(t);
            return true;
        });
    }
    void TearDown() override
    {
        // The installed callback captures this fixture, so it is replaced by an empty one before
        // the object is destroyed. Left in place, it would point to a dead printer as soon as a
        // later test printed.
        backoffice::setImpressaoTextoCaixa({});
        Teste::TearDown();
    }
    // Text of the latest receipt, or an empty string when nothing was printed. The check is needed
    // because last() must not be called on an empty list.
    QString impresso() const { return impressora.impressoes.isEmpty() ? QString() : impressora.impressoes.last().texto; }
    testsupport::RecordingPosPrinter impressora{42};
};

} // namespace

// The cases sit on both sides of the period borders: 05:59 is still Noite and 06:00 is Manhã,
// 11:59 is Manhã and 12:30 is Tarde, 18:59 is Tarde and 19:00 is Noite. Noite therefore wraps
// around midnight.
TEST_F(Caixa, OpeningPreselectsThePeriodByTheHour)
{
    // With a session still current, creating the screen in mode "A" would abort before any period
    // is chosen.
    fechaTodos();
    const struct {
        QTime hora;
        QString periodo;
    } casos[] = {{QTime(12, 30), QStringLiteral("Tarde")},
                 {QTime(5, 59), QStringLiteral("Noite")},
                 {QTime(19, 0), QStringLiteral("Noite")},
                 {QTime(6, 0), QStringLiteral("Manhã")},
                 {QTime(18, 59), QStringLiteral("Tarde")},
                 {QTime(11, 59), QStringLiteral("Manhã")}};
    for (const auto &c : casos) {
        // The clock is replaced before the screen is created, because the period and the date text
        // are already filled in when the constructor returns.
        core::setRelogio([&c] { return QDateTime(QDate(2025, 3, 15), c.hora); });
        auto f = tela(QStringLiteral("A"));
        EXPECT_EQ(f->cbPeriodo->currentText(), c.periodo) << c.hora.toString().toStdString();
        EXPECT_EQ(f->edData->text(), QStringLiteral("15/03/2025 ") + c.hora.toString(QStringLiteral("hh:mm")));
    }
}

// Follows one opening through its effects: the session row, its first entry, the current session
// in memory and the printed receipt.
TEST_F(Caixa, OpeningWritesTheSessionAndItsFirstEntryAndMakesItCurrent)
{
    fechaTodos();
    auto f = tela(QStringLiteral("A"));
    // isHidden is used because the window is never shown here: isVisible would be false for each
    // widget and would prove nothing. The grid and the movement button have no use while opening.
    EXPECT_TRUE(f->dbgrd1->isHidden());
    EXPECT_TRUE(f->btEntradaMovimento->isHidden());
    EXPECT_EQ(f->edUsuario->text(), QStringLiteral("MARIA"));
    for (QLineEdit *ed : {f->edValorDinheiro, f->edValorCartao, f->edValorCheque, f->edValorOutros})
        EXPECT_EQ(ed->text(), QStringLiteral("0,00")); // the locale's form, never "0.00"
    f->edValorDinheiro->setText(QStringLiteral("150,00"));
    f->edObservacao->setText(QStringLiteral("TROCO INICIAL"));
    // The combo index is what gets stored as the period, so index 2 must come back as
    // periodo_abertura 2 in the row below.
    f->cbPeriodo->setCurrentIndex(2);
    f->btConfirma->click();
    EXPECT_EQ(f->result(), 1);
    // Reads as id 43 (one after the fixture's 42), initial amount 150.00, user 10 (MARIA),
    // situation 4 for open and period 2. The comparison with upper() proves that the terminal name
    // is stored in capitals, whatever the machine is called.
    EXPECT_EQ(apoio::linhas(QStringLiteral("select id_caixa, valor_inicial, id_usuario, id_situacao, periodo_abertura, "
                                           "terminal = upper(terminal), data_abertura is not null from caixa where id_caixa = 43")),
              QStringLiteral("43|150.00|10|4|2|t|t"));
    // The opening amount is also booked as item 1 of type E, so the balance can be added up from
    // the entries alone. It has neither payment form nor classification: the 0 and the "-" stand
    // for null.
    EXPECT_EQ(apoio::linhas(QStringLiteral("select item, tipo_movimento, valor, coalesce(id_formapgto, 0), "
                                           "coalesce(classificacao, '-'), observacao from caixaitem where id_caixa = 43")),
              QStringLiteral("1|E|150.00|0|-|TROCO INICIAL"));
    EXPECT_EQ(core::RecProj().iIDCaixa, 43);
    EXPECT_EQ(core::RecProj().sUsuarioCaixa, QStringLiteral("MARIA"));
    // The receipt of an opening: the closer's line empty and no totalizer.
    const QString t = impresso();
    EXPECT_TRUE(t.startsWith(QStringLiteral("</zera>---"))) << t.toStdString();
    EXPECT_TRUE(t.contains(QStringLiteral("\r\n            ABERTURA DE CAIXA             \r\n")));
    EXPECT_TRUE(t.contains(QStringLiteral("USUARIO FECHAMENTO: \r\n")));
    EXPECT_TRUE(t.contains(QStringLiteral("DINHEIRO:             150,00\r\n")));
    EXPECT_FALSE(t.contains(QStringLiteral("TOTALIZADOR")));
}

// Two separate refusals are checked: first a session that is current on this terminal, then a
// session the same user holds open on another terminal.
TEST_F(Caixa, OpeningIsRefusedWithACurrentSessionOrTheUsersSessionOnAnotherTerminal)
{
    const QString antes = sessoes();
    EXPECT_THROW(tela(QStringLiteral("A")), core::Abort);
    EXPECT_EQ(dialogos.messages(), QStringList{QStringLiteral("O caixa já encontra-se aberto!")});

    fechaTodos();
    db().execRaw(QStringLiteral("insert into caixa (id_caixa, id_empresa, data_abertura, hora_abertura, valor_inicial, id_usuario, "
                                "id_situacao, terminal) values (50, 1, localtimestamp, localtime, 10, 10, 4, 'CAIXA-BAR')"));
    atualizaSessao();
    // Confirms that the session on CAIXA-BAR does not become current here. Without this, the next
    // refusal could come from the first rule and the test would say nothing about the second.
    ASSERT_EQ(core::RecProj().iIDCaixa, 0);
    const QString comOutro = sessoes();
    dialogos.clear();
    EXPECT_THROW(tela(QStringLiteral("A")), core::Abort);
    EXPECT_EQ(dialogos.messages(), QStringList{QStringLiteral("O usuário já possui um caixa aberto no terminal CAIXA-BAR !")});
    EXPECT_EQ(sessoes(), comOutro);
    // Another user opens on this terminal.
    dialogos.clear();
    // The rule is tied to the user, not to the company: session 50 of MARIA stays open while JOAO
    // opens the next one, which gets id 51.
    auto f = tela(QStringLiteral("A"), JOAO);
    f->btConfirma->click();
    EXPECT_EQ(texto(QStringLiteral("select id_usuario from caixa where id_caixa = 51")), QStringLiteral("11"));
    EXPECT_NE(sessoes(), antes);
}

TEST_F(Caixa, TheMenusConfirmationIsNotAskedAgainAndACancelledOneCreatesNothing)
{
    fechaTodos();
    // Created without the menu's confirmation, the screen asks for it; cancelling ends silently.
    dialogos.answerDialog([](QDialog *d) {
        d->reject();
        return int(QDialog::Rejected);
    });
    EXPECT_THROW(TfrmCaixaAberturaFechamento(nullptr, QStringLiteral("A")), core::Abort);
    EXPECT_TRUE(dialogos.messages().isEmpty());
    // A user without the right is refused by the dialog, which stays open until cancelled.
    dialogos.clear();
    // The user and password are known but the right is missing, so entering them does not let the
    // constructor go on. The Abort shows that being refused and then leaving the dialog creates no
    // screen either.
    confirma(QStringLiteral("SEM"), QStringLiteral("segredo3"));
    EXPECT_THROW(TfrmCaixaAberturaFechamento(nullptr, QStringLiteral("A")), core::Abort);
    confirma(QStringLiteral("JOAO"), QStringLiteral("segredo2"));
    // The mode is given in lower case on purpose: the screen turns "a" into "A". The session user
    // is the one who confirmed, JOAO, and not the user logged in.
    TfrmCaixaAberturaFechamento f(nullptr, QStringLiteral("a"));
    EXPECT_EQ(f.id_usuario_caixa, JOAO);
    EXPECT_EQ(f.tmovimento, QStringLiteral("A"));
}

// The main connection opens a session and holds its transaction, while a thread tries the same on
// a second connection. The id must be handed out under a lock: if both read the highest id, 42, at
// once, both would try to write 43.
TEST_F(Caixa, TwoConnectionsOpeningSessionsOfOneCompanyAtOnceGetDifferentIds)
{
    auto outra = testsupport::TestDatabase::instance().connect();
    const int pid = pidDe(*outra);
    backoffice::AberturaCaixa a;
    a.emp = 1;
    a.id_usuario = MARIA;
    a.valor_inicial = Currency::fromInt(10);
    a.terminal = QStringLiteral("T1");
    // The explicit transaction keeps the lock taken by AbreCaixa until the commit below. Without
    // it the first opening would be finished before the thread started, and the two would never
    // meet.
    db().begin();
    const int primeiro = backoffice::AbreCaixa(db(), a);
    int segundo = 0;
    // The thread works on its own copy of the parameters and only on the second connection. It
    // writes segundo, which the main thread reads only after join.
    std::thread t([&] {
        backoffice::AberturaCaixa b = a;
        b.terminal = QStringLiteral("T2");
        segundo = backoffice::AbreCaixa(*outra, b);
    });
    // EXPECT and not ASSERT: an early return here would destroy a std::thread that was not joined,
    // which ends the whole test program. The wait also has to come before the commit, since the
    // commit releases the lock.
    EXPECT_TRUE(esperaBloqueio(pid));
    db().commit();
    t.join();
    EXPECT_EQ(primeiro, 43);
    EXPECT_EQ(segundo, 44);
    // The last column counts the rows with item 1 for each new session, so it also proves that the
    // blocked opening wrote its own first entry under its own id.
    EXPECT_EQ(apoio::linhas(QStringLiteral("select id_caixa, terminal, (select count(*) from caixaitem i where i.id_caixa = c.id_caixa "
                                           "and i.id_empresa = c.id_empresa and i.item = 1) from caixa c where id_caixa > 42 order by 1")),
              QStringLiteral("43|T1|1;44|T2|1"));
}

// Books a supply of 100, a withdrawal of 30 and another debit of 1.50 into session 42, following
// the expected cash after the first two: 203 + 100 = 303, then 303 - 30 = 273.
TEST_F(Caixa, SupplyAndWithdrawalMoveTheExpectedCashAndRecordTheConfirmingUser)
{
    EXPECT_EQ(esperadoDinheiro(), Currency::fromInt(203));
    // Supply: every active form, the cash form preselected (not the card form that happens to have id 2).
    confirma(QStringLiteral("MARIA"), QStringLiteral("segredo1"));
    TfrmCaixaLancaMovimento s(nullptr, QStringLiteral("E"));
    EXPECT_EQ(s.windowTitle(), QStringLiteral("MOVIMENTO DE CAIXA - SUPRIMENTO"));
    EXPECT_EQ(s.cbFormapgto->count(), 5);
    EXPECT_EQ(s.cbFormapgto->currentText(), QStringLiteral("DINHEIRO"));
    EXPECT_EQ(s.cbCategoria->currentText(), QStringLiteral("Suprimento"));
    EXPECT_EQ(s.edValor->text(), QStringLiteral("0,00"));
    s.edValor->setText(QStringLiteral("100"));
    s.edObservacao->setText(QStringLiteral("TROCO EXTRA"));
    confirma(QStringLiteral("MARIA"), QStringLiteral("segredo1"));
    // Drops the messages recorded so far, so the list checked below holds only what the click
    // produces. The confirmation queued above still answers that click.
    dialogos.clear();
    s.btConfirma->click();
    EXPECT_EQ(s.result(), 1);
    EXPECT_EQ(dialogos.messages(), QStringList{QStringLiteral("Movimento de caixa inserido com sucesso!")});
    EXPECT_EQ(esperadoDinheiro(), Currency::fromInt(303));

    // Withdrawal: cash forms only, "Outro débito" gives S/D; the confirming user is recorded.
    confirma(QStringLiteral("MARIA"), QStringLiteral("segredo1"));
    TfrmCaixaLancaMovimento r(nullptr, QStringLiteral("S"));
    EXPECT_EQ(r.windowTitle(), QStringLiteral("MOVIMENTO DE CAIXA - RETIRADA"));
    ASSERT_EQ(r.cbFormapgto->count(), 1);
    EXPECT_EQ(r.cbFormapgto->currentText(), QStringLiteral("DINHEIRO"));
    r.edValor->setText(QStringLiteral("30,00"));
    confirma(QStringLiteral("MARIA"), QStringLiteral("segredo1"));
    r.btConfirma->click();
    EXPECT_EQ(esperadoDinheiro(), Currency::fromInt(273));
    confirma(QStringLiteral("MARIA"), QStringLiteral("segredo1"));
    TfrmCaixaLancaMovimento d(nullptr, QStringLiteral("S"));
    // The category index decides the classification: index 0, used by the withdrawal above, is
    // stored as R, and index 1 as D. Both are booked with movement type S.
    d.cbCategoria->setCurrentIndex(1);
    d.edValor->setText(QStringLiteral("1,5"));
    confirma(QStringLiteral("MARIA"), QStringLiteral("segredo1"));
    d.btConfirma->click();
    // The fixture's session already has 12 entries, so the new ones continue as 13, 14 and 15.
    // Here "1,5" has become 1.50, and an observation left blank shows as empty text.
    EXPECT_EQ(apoio::linhas(QStringLiteral("select item, tipo_movimento, classificacao, valor, id_formapgto, id_usuario, observacao "
                                           "from caixaitem where id_caixa = 42 and item > 12 order by item")),
              QStringLiteral("13|E|S|100.00|1|10|TROCO EXTRA;14|S|R|30.00|1|10|;15|S|D|1.50|1|10|"));
    // The withdrawal's receipt: the category line with the amount as shown.
    EXPECT_TRUE(impressora.impressoes[1].texto.contains(QStringLiteral("\r\nRetirada/Sangria :R$30,00\r\n")));
}

// The amount is checked before the second password question. No confirmation is queued for the
// click, and exactly one dialog may appear, the message itself.
TEST_F(Caixa, AZeroAmountIsRefusedBeforeAnyPasswordQuestion)
{
    confirma(QStringLiteral("MARIA"), QStringLiteral("segredo1"));
    TfrmCaixaLancaMovimento s(nullptr, QStringLiteral("E"));
    dialogos.clear();
    s.edValor->setText(QStringLiteral("0,00"));
    s.btConfirma->click();
    ASSERT_EQ(dialogos.count(), 1);
    EXPECT_EQ(dialogos.shown()[0].kind, testsupport::ShownDialog::Message);
    EXPECT_EQ(dialogos.shown()[0].text, QStringLiteral("Valor inválido!"));
    EXPECT_EQ(texto(QStringLiteral("select count(*) from caixaitem where id_caixa = 42")), QStringLiteral("12"));
    // Without a current session the dialog is not created.
    fechaTodos();
    dialogos.clear();
    // The password question comes before the search for a session, so it still has to be answered
    // here. That is how the refusal can name MARIA.
    confirma(QStringLiteral("MARIA"), QStringLiteral("segredo1"));
    EXPECT_THROW(TfrmCaixaLancaMovimento(nullptr, QStringLiteral("S")), core::Abort);
    EXPECT_EQ(dialogos.messages(), QStringList{QStringLiteral("Não existe caixa aberto para o usuário MARIA!")});
}

// Same arrangement as for two openings, but the contested number is the item within one session.
// Both connections book into session 42, and the second must wait for the commit to see item 13
// and take 14.
TEST_F(Caixa, TwoConnectionsBookingIntoOneSessionGetDistinctItemsWithTheirUsers)
{
    auto outra = testsupport::TestDatabase::instance().connect();
    const int pid = pidDe(*outra);
    core::CaixaItem it;
    it.id_caixa = 42;
    it.id_formapgto = 1;
    it.valor = Currency::fromInt(10);
    it.tipo_mov = QStringLiteral("E");
    it.classificacao_mov = QStringLiteral("S");
    it.id_usuario = MARIA;
    db().begin();
    const int a = core::InserirCaixaItem(db(), core::Sessao{1, MARIA}, it);
    int b = 0;
    std::thread t([&] {
        core::CaixaItem outro = it;
        // The second booking differs only in its user. The rows read back, 13 with user 10 and 14
        // with user 11, show that waiting does not mix up who made which entry.
        outro.id_usuario = JOAO;
        b = core::InserirCaixaItem(*outra, core::Sessao{1, JOAO}, outro);
    });
    EXPECT_TRUE(esperaBloqueio(pid));
    db().commit();
    t.join();
    EXPECT_EQ(a, 13);
    EXPECT_EQ(b, 14);
    EXPECT_EQ(apoio::linhas(QStringLiteral("select item, id_usuario from caixaitem where id_caixa = 42 and item > 12 order by 1")),
              QStringLiteral("13|10;14|11"));
}

TEST_F(Caixa, ClosingRefusalsCreateNothing)
{
    using Preparo = std::function<void()>;
    // Each case changes the fixture, names the user who tries to close and gives the whole message
    // expected. The order matters: the check after the loop goes on with the data left by the last
    // case.
    const struct {
        Preparo preparo;
        int usuario;
        QString mensagem;
    } casos[] = {
        {[] { fechaTodos(); }, MARIA, QStringLiteral("Não existe caixa aberto para o usuário MARIA!")},
        {[] {}, JOAO,
         QStringLiteral("Não é possível fechar o caixa, somente o usuário de abertura tem permissão para fechar!\r\n"
                        "Usuário de abertura: MARIA")},
        {[] {
             // Type M is shown as Mesa and D as Delivery, and the person named comes from the
             // sale, not from the user who is closing. The stored 12.5 must appear as 12,50.
             db().execRaw(QStringLiteral("insert into venda (ven_001, emp_001, ven_009, ven_024, sit_001, usu_001_1) values "
                                         "(6, 1, 30, 'M', 8, 10), (7, 1, 12.5, 'D', 4, 11);"
                                         "insert into vendaitem (emp_001, ven_001, ite_001, mat_001, ite_005) values (1, 6, 1, 1, 30)"));
         },
         MARIA,
         QStringLiteral("Não é possível fechar este caixa pois existem vendas em aberto :\r\n"
                        "Venda: 6 | Resp.: MARIA | Tipo: Mesa | Valor: R$ 30,00 \r\n"
                        "Venda: 7 | Resp.: JOAO | Tipo: Delivery | Valor: R$ 12,50")},
        {[] {
             // Allowing open sales lifts only the first barrier. Sale 6 has an advance payment of
             // 10, so money was already received for it, and that needs a permission of its own.
             db().execRaw(QStringLiteral("update empresas set b_permite_fechamento_caixa_venda_aberta = true where emp_001 = 1;"
                                         "insert into venda (ven_001, emp_001, ven_009, ven_024, sit_001, usu_001_1) values "
                                         "(6, 1, 30, 'C', 8, 10);"
                                         "insert into venda_pag_antecipado (id_venda, id_empresa, valor, id_situacao) values (6, 1, 10, 4)"));
         },
         MARIA,
         QStringLiteral("Não é possível fechar este caixa pois existem vendas em aberto que já receberam pagamento "
                        "(pagamento parcial):\r\nVenda: 6 | Resp.: MARIA | Tipo: Comanda | Valor: R$ 30,00")},
    };
    for (const auto &c : casos) {
        // Rebuilds the fixture so that sales or permissions of the previous case do not leak into
        // this one. The session in memory is refreshed next, because the rebuilt database has
        // session 42 open again.
        prepara();
        atualizaSessao();
        c.preparo();
        const QString antes = sessoes();
        const QString vendas = texto(QStringLiteral("select count(*) from venda"));
        dialogos.clear();
        EXPECT_THROW(tela(QStringLiteral("F"), c.usuario), core::Abort);
        EXPECT_EQ(dialogos.messages(), QStringList{c.mensagem});
        EXPECT_EQ(sessoes(), antes);
        EXPECT_EQ(texto(QStringLiteral("select count(*) from venda")), vendas);
        // The 13 entries are the 12 of session 42 and one that belongs to another session. A
        // refused closing must neither add nor remove any.
        EXPECT_EQ(texto(QStringLiteral("select count(*) from caixaitem")), QStringLiteral("13"));
    }
    // Advance payments are allowed too: the closing screen opens.
    db().execRaw(QStringLiteral("update empresas set b_permite_fechamento_caixa_venda_pag_antecipado = true where emp_001 = 1"));
    EXPECT_NO_THROW(tela(QStringLiteral("F")));
}

TEST_F(Caixa, PreparingTheClosingDeletesOnlyEmptySalesOlderThanFiveMinutesOfTheCompany)
{
    apoio::insereEmpresa(2, QStringLiteral("FILIAL"));
    // Only sale 7 of company 1 meets all the conditions for deletion. Sale 8 is too recent, sale 9
    // has an item, and sale 7 of company 2 has the same number but another owner. The permission
    // is set because the remaining open sales would otherwise stop the closing screen.
    db().execRaw(QStringLiteral(
        "update empresas set b_permite_fechamento_caixa_venda_aberta = true where emp_001 = 1;"
        "insert into venda (ven_001, emp_001, ven_004, ven_009, ven_024, sit_001) values "
        "(7, 1, localtimestamp - interval '10 minutes', null, 'M', 8), "
        "(8, 1, localtimestamp, null, 'M', 8), "
        "(9, 1, localtimestamp - interval '10 minutes', null, 'M', 8), "
        "(7, 2, localtimestamp - interval '10 minutes', null, 'M', 8);"
        "insert into vendaitem (emp_001, ven_001, ite_001, mat_001) values (1, 9, 1, 1)"));
    // Creating the screen is what triggers the deletion; nothing has been confirmed yet. That is
    // why cancelling below can leave the session open while the empty sale is already gone.
    auto f = tela(QStringLiteral("F"));
    EXPECT_EQ(apoio::linhas(QStringLiteral("select ven_001 || '/' || emp_001 from venda where ven_001 > 6 order by emp_001, ven_001")),
              QStringLiteral("8/1;9/1;7/2"));
    // Cancelling leaves the session open.
    f->btCancelar->click();
    EXPECT_EQ(f->result(), 0);
    EXPECT_EQ(texto(QStringLiteral("select id_situacao from caixa where id_caixa = 42")), QStringLiteral("4"));
}

// The same balance is worked out in three places: the rows of the grid, fn_saldo_caixa in the
// database and the amounts filled into the boxes. Each case checks that they agree before the
// closing stores it.
TEST_F(Caixa, ClosingStoresTheDeclaredAmountsAndTheBalanceTheGridAddsUp)
{
    const struct {
        const char *nome;
        // This text is appended to the delete statement as its condition, so it names the entries
        // that go. "item > 1" leaves only the opening of 100, "false" deletes nothing, and keeping
        // items 1, 9 and 10 gives 100 + 100 - 30 = 170.
        QString remove; // entries taken out of the fixture
        Currency saldo;
        int formas;
    } casos[] = {
        {"only the opening amount", QStringLiteral("item > 1"), Currency::fromInt(100), 1},
        {"supply and withdrawal in cash on the opening's row", QStringLiteral("item not in (1, 9, 10)"), Currency::fromInt(170), 1},
        {"the whole fixture, the cancelled and reversed sale and the credit sale left out", QStringLiteral("false"),
         Currency::fromInt(273), 4},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        prepara();
        db().execRaw(QStringLiteral("delete from caixaitem where id_caixa = 42 and ") + c.remove);
        // With this setting on, the boxes start with the expected amounts instead of zero, so they
        // can be compared with the balance before anything is typed.
        db().execRaw(QStringLiteral("update empresas set b_buscar_valores_fechamento_caixa = true where emp_001 = 1"));
        atualizaSessao();
        auto f = tela(QStringLiteral("F"));
        EXPECT_EQ(f->windowTitle(), QStringLiteral("FECHAMENTO DE CAIXA"));
        ASSERT_EQ(f->cdsMovimentosForma.size(), c.formas);
        Currency grade;
        for (const auto &l : f->cdsMovimentosForma)
            grade += l.total_forma;
        EXPECT_EQ(grade, c.saldo);
        EXPECT_EQ(apoio::valor(QStringLiteral("select fn_saldo_caixa(42, 1)")).value<Currency>(), c.saldo);
        // Taken before the cash box is overwritten. The card, cheque and other amounts kept in v
        // are needed again below to check what the closing stored for them.
        const backoffice::ValoresInformados v = f->valoresDigitados();
        EXPECT_EQ(v.total(), c.saldo);
        // The dot is the thousands separator and the comma the decimal one, so this is stored as
        // 1000.50. It differs from the balance on purpose: valor_total must stay the calculated
        // balance whatever the user declares.
        f->edValorDinheiro->setText(QStringLiteral("1.000,50"));
        f->btConfirma->click();
        EXPECT_EQ(f->result(), 1);
        EXPECT_EQ(apoio::linhas(QStringLiteral("select id_situacao, valor_total, valor_informado_dinheiro, valor_informado_cartao, "
                                               "valor_informado_cheque, valor_informado_outros, id_usuario_fechamento, "
                                               "data_fechamento is not null, periodo_fechamento is not null from caixa where id_caixa = 42")),
                  QStringLiteral("1|%1|1000.50|%2|%3|%4|10|t|t")
                      .arg(c.saldo.toString(2), v.cartao.toString(2), v.cheque.toString(2), v.outros.toString(2)));
        EXPECT_EQ(core::RecProj().iIDCaixa, 0);
    }
}

// Two terminals closing one session at once: the second waits on the first's row, then finds it closed and
// changes nothing (the first one's declared amounts and closer stay).
TEST_F(Caixa, TwoConnectionsClosingOneSessionCloseItOnce)
{
    auto outra = testsupport::TestDatabase::instance().connect();
    // The backend's number is read here, while this thread is still the only one using the second
    // connection.
    const int pid = pidDe(*outra);
    db().begin();
    EXPECT_TRUE(backoffice::FechaCaixa(db(), 1, 42, {Currency::fromInt(273), Currency(), Currency(), Currency()}, 1, MARIA));
    // Starts as true, so the later EXPECT_FALSE can only pass when the thread really got false
    // from FechaCaixa.
    bool segundo = true;
    // The second closing has a different amount, period and closer. If it overwrote anything, the
    // row read back would show 5.00, 6.00, user 11 or period 2.
    std::thread t([&] {
        segundo = backoffice::FechaCaixa(*outra, 1, 42, {Currency::fromInt(5), Currency::fromInt(6), Currency(), Currency()}, 2, JOAO);
    });
    EXPECT_TRUE(esperaBloqueio(pid));
    db().commit();
    t.join();
    EXPECT_FALSE(segundo);
    EXPECT_EQ(apoio::linhas(QStringLiteral("select id_situacao, valor_total, valor_informado_dinheiro, valor_informado_cartao, "
                                           "id_usuario_fechamento, periodo_fechamento from caixa where id_caixa = 42")),
              QStringLiteral("1|273.00|273.00|0.00|10|1"));
    // Once closed, a later closing is refused too.
    EXPECT_FALSE(backoffice::FechaCaixa(*outra, 1, 42, {Currency::fromInt(7), Currency(), Currency(), Currency()}, 0, JOAO));
    EXPECT_EQ(texto(QStringLiteral("select valor_informado_dinheiro from caixa where id_caixa = 42")), QStringLiteral("273.00"));
}

// The closing screen of a session another terminal closed meanwhile says so, closes and changes nothing.
TEST_F(Caixa, ConfirmingTheClosingOfASessionClosedElsewhereIsRefused)
{
    atualizaSessao();
    // The screen is created while session 42 is still open, so its own checks pass. The closing
    // from the other connection comes only after that, which leaves the confirmation as the last
    // place where the conflict can be noticed.
    auto f = tela(QStringLiteral("F"));
    auto outra = testsupport::TestDatabase::instance().connect();
    ASSERT_TRUE(backoffice::FechaCaixa(*outra, 1, 42, {Currency::fromInt(273), Currency(), Currency(), Currency()}, 1, JOAO));
    const QString antes = sessoes();
    dialogos.clear();
    f->edValorDinheiro->setText(QStringLiteral("50,00"));
    f->btConfirma->click();
    EXPECT_EQ(dialogos.messages(), QStringList{QStringLiteral("Este caixa já foi fechado em outro terminal. Nada foi alterado.")});
    // The screen ends with 0, the same result as cancelling, so the caller does not take it for a
    // closing done here. No receipt is printed, and the session is no longer current in memory.
    EXPECT_EQ(f->result(), 0);
    EXPECT_EQ(sessoes(), antes);
    EXPECT_TRUE(impressora.impressoes.isEmpty());
    EXPECT_EQ(core::RecProj().iIDCaixa, 0);
}

// Drives the amount dialog through the grid. editaTotal opens it for one row, and on confirmation
// the total goes into the row, the grid cell and the matching box. The handlers below play the
// user inside that dialog.
TEST_F(Caixa, TheAmountDialogKeepsWhatIsEnteredOrConfirmedAndTheGridFeedsTheBoxes)
{
    db().execRaw(QStringLiteral("update empresas set b_buscar_valores_fechamento_caixa = false where emp_001 = 1"));
    auto f = tela(QStringLiteral("F"));
    // Without the expected amounts every row starts at zero.
    for (const auto &l : f->cdsMovimentosForma)
        EXPECT_TRUE(l.total_forma.isZero()) << l.desc_forma.toStdString();
    EXPECT_EQ(f->edValorDinheiro->text(), QStringLiteral("0,00"));
    // The row is looked up by name, so the test does not depend on the order of the forms. The
    // assert stops it when there is no cheque row, since -1 would be used as an index afterwards.
    int cheque = -1;
    for (int i = 0; i < f->cdsMovimentosForma.size(); ++i)
        if (f->cdsMovimentosForma[i].desc_forma == QLatin1String("CHEQUE"))
            cheque = i;
    ASSERT_GE(cheque, 0);
    // Queues one visit to the dialog. The entries are captured by value because the handler runs
    // later, inside editaTotal. With enter set, each text is added to the running total by the
    // Return key; without it, the text is still in the box when btConfirma is clicked.
    auto digita = [this](QStringList entradas, bool enter) {
        dialogos.answerDialog([entradas, enter](QDialog *d) {
            auto *v = static_cast<TfrmCaixaDigitaValor *>(d);
            EXPECT_EQ(v->lbForma->text(), QStringLiteral("CHEQUE"));
            for (const QString &e : entradas) {
                v->edValor->setText(e);
                if (enter)
                    QTest::keyClick(v->edValor, Qt::Key_Return);
            }
            v->btConfirma->click();
            return v->result();
        });
    };
    // Two entries add up: 50 and 20 give 70 for the row, and the box and the grid cell show the
    // same amount in their own format.
    digita({QStringLiteral("50"), QStringLiteral("20")}, true);
    f->editaTotal(cheque);
    EXPECT_EQ(f->cdsMovimentosForma[cheque].total_forma, Currency::fromInt(70));
    EXPECT_EQ(f->edValorCheque->text(), QStringLiteral("70,00"));
    EXPECT_EQ(f->dbgrd1->item(cheque, 1)->text(), QStringLiteral("R$ 70,00"));
    // An amount typed and confirmed with "Confirma" is kept as with Enter, never dropped.
    digita({QStringLiteral("5")}, false);
    f->editaTotal(cheque);
    // The row held 70 and now holds 5: a new visit to the dialog replaces the previous total
    // instead of adding to it.
    EXPECT_EQ(f->cdsMovimentosForma[cheque].total_forma, Currency::fromInt(5));
    EXPECT_EQ(f->edValorCheque->text(), QStringLiteral("5,00"));
    // Mixes both ways of entering: 50 is added with Return and 20,5 is still in the box when
    // confirming. The result must be 70.50, so confirming adds the open text once to what was
    // accumulated.
    dialogos.answerDialog([](QDialog *d) {
        auto *v = static_cast<TfrmCaixaDigitaValor *>(d);
        v->edValor->setText(QStringLiteral("50"));
        QTest::keyClick(v->edValor, Qt::Key_Return);
        v->edValor->setText(QStringLiteral("20,5"));
        v->btConfirma->click();
        return v->result();
    });
    f->editaTotal(cheque);
    EXPECT_EQ(f->cdsMovimentosForma[cheque].total_forma, Currency::fromCents(7050));
    // A text that does not read is refused naming the form, and the dialog stays open.
    dialogos.answerDialog([this](QDialog *d) {
        auto *v = static_cast<TfrmCaixaDigitaValor *>(d);
        v->edValor->setText(QStringLiteral("abc"));
        // Cleared inside the handler, right before the click, so that the one message counted next
        // can only be the refusal.
        dialogos.clear();
        v->btConfirma->click();
        EXPECT_TRUE(v->isVisible());
        EXPECT_EQ(dialogos.messages().size(), 1);
        EXPECT_TRUE(dialogos.messages().value(0).contains(QStringLiteral("\"CHEQUE\""))) << dialogos.messages().value(0).toStdString();
        v->btCancelar->click();
        return v->result();
    });
    f->editaTotal(cheque);
    // Cancelling after the refusal keeps the earlier 70.50. Neither the unreadable text nor a zero
    // reaches the row.
    EXPECT_EQ(f->cdsMovimentosForma[cheque].total_forma, Currency::fromCents(7050));
    // The dialog's label follows the entries.
    TfrmCaixaDigitaValor v(nullptr, QStringLiteral("DINHEIRO"));
    v.edValor->setText(QStringLiteral("12,5"));
    QTest::keyClick(v.edValor, Qt::Key_Return);
    EXPECT_EQ(v.lbValorAcumulado->text(), QStringLiteral("Valor Acumulado: R$ 12,50"));
    EXPECT_EQ(v.edValor->text(), QStringLiteral("0,00"));
}

// Sends the keys by name through teclaNumerica, which acts on whichever box has the focus.
TEST_F(Caixa, TheKeypadTypesIntoTheFocusedBox)
{
    fechaTodos();
    auto f = tela(QStringLiteral("A"), MARIA);
    // The window has to be shown, because a widget in a window that is not visible does not hold
    // the keyboard focus.
    f->show();
    f->edValorDinheiro->setFocus();
    f->edValorDinheiro->clear();
    // The keys build "12,50" and Del removes the last character, leaving "12,5". The text is not
    // reformatted while it is being typed.
    for (const char *k : {"1", "2", ",", "5", "0", "Del"})
        f->teclaNumerica(QString::fromLatin1(k));
    EXPECT_EQ(f->edValorDinheiro->text(), QStringLiteral("12,5"));
    // The disabled boxes are not cleared; the focused one is.
    f->edValorCartao->setText(QStringLiteral("3,00"));
    f->teclaNumerica(QStringLiteral("LIMPAR"));
    // LIMPAR leaves the box empty rather than at "0,00". Confirming like this would be refused,
    // since an empty amount is not read as zero.
    EXPECT_EQ(f->edValorDinheiro->text(), QString());
    EXPECT_EQ(f->edValorCartao->text(), QStringLiteral("3,00"));
}

// Form 6 has the same fiscal type as cash but is marked b_fiado, and the mark must win. The sale
// of 51.80 on credit stays out of the drawer, and the money counts when the customer pays, as
// entry 4.
TEST_F(Caixa, ACreditSaleIsNotMoneyInTheDrawerAndItsLaterCashReceiptCountsOnce)
{
    // A credit form registered with the cash fiscal type, as a first installation had it.
    db().execRaw(QStringLiteral(
        "update empresas set b_buscar_valores_fechamento_caixa = true where emp_001 = 1;"
        "delete from caixaitem where id_caixa = 42 and item > 1;"
        "insert into formapgto (for_001, emp_001, for_002, sfi_codigo, b_fiado) values (6, 1, 'FIADO', 1, true);"
        "insert into caixaitem (id_caixa, id_empresa, item, tipo_movimento, valor, id_formapgto, id_venda, id_encerravenda, "
        "  item_encerravenda, classificacao, observacao) values "
        "  (42, 1, 2, 'E', 30, 1, 1, 1, 1, 'V', 'VENDA 1'),"
        "  (42, 1, 3, 'E', 51.80, 6, 3, 3, 1, 'V', 'VENDA 3'),"
        "  (42, 1, 4, 'E', 51.80, 1, null, null, null, 'C', 'PAGAMENTO DE CONTA')"));
    // the opening, the cash sale and the receipt; the credit sale is not in the drawer
    const Currency esperado = Currency::fromString(QStringLiteral("181.80"));
    EXPECT_EQ(apoio::valor(QStringLiteral("select fn_saldo_caixa(42, 1)")).value<Currency>(), esperado);
    EXPECT_EQ(esperadoDinheiro(), esperado);
    for (const backoffice::LinhaFormaCaixa &l : backoffice::MovimentosForma(db(), 42, 1, true))
        EXPECT_NE(l.desc_forma, QStringLiteral("FIADO"));

    auto s = std::make_unique<TfrmCaixaStatus>(nullptr, true);
    s->dtpDataInicial->setDate(QDate(2025, 3, 15));
    s->dtpDataFinal->setDate(QDate(2025, 3, 15));
    s->FiltraCaixaData();
    ASSERT_TRUE(s->posicionaCaixa(42));
    EXPECT_EQ(s->valorMostrado(QStringLiteral("SALDO ATUAL")), QStringLiteral("181,80"));
    EXPECT_EQ(s->valorMostrado(QStringLiteral("FIADO / CREDIÁRIO")), QStringLiteral("51,80"));
    // The cash line covers the opening and the sale, 100 + 30. The receipt appears only under the
    // other credits, because its classification is C, so the two lines together give the current
    // balance of 181.80.
    EXPECT_EQ(s->valorMostrado(QStringLiteral("DINHEIRO")), QStringLiteral("130,00"));
    EXPECT_EQ(s->valorMostrado(QStringLiteral("OUTROS CRÉDITOS (+)")), QStringLiteral("51,80"));

    // the closing stores that balance and expects no more cash than that
    atualizaSessao();
    auto f = tela(QStringLiteral("F"));
    // With the expected amounts filled in, the cash box alone equals the whole balance, so nothing
    // has ended up in the card, cheque or other boxes.
    EXPECT_EQ(f->valoresDigitados().dinheiro, esperado);
    EXPECT_EQ(f->valoresDigitados().total(), esperado);
    f->btConfirma->click();
    EXPECT_EQ(texto(QStringLiteral("select valor_total from caixa where id_caixa = 42")), QStringLiteral("181.80"));
}

TEST_F(Caixa, StatusListShowsTheSessionFigures)
{
    // The declared amounts add up to 208 + 20 + 40 + 40 = 308. Against the balance of 273 this
    // leaves the difference of 35 expected in the list below.
    backoffice::FechaCaixa(db(), 1, 42, {Currency::fromInt(208), Currency::fromInt(20), Currency::fromInt(40), Currency::fromInt(40)}, 1,
                           MARIA);
    // Opens a new status screen limited to the fixture's day. It is used again after the user
    // changes, because the session list depends on who is logged in.
    auto abre = [] {
        auto s = std::make_unique<TfrmCaixaStatus>(nullptr, true);
        s->dtpDataInicial->setDate(QDate(2025, 3, 15));
        s->dtpDataFinal->setDate(QDate(2025, 3, 15));
        s->FiltraCaixaData();
        return s;
    };
    auto s = abre();
    EXPECT_EQ(s->windowTitle(), QStringLiteral("Caixa - Status"));
    ASSERT_EQ(s->qrCaixa().rowCount(), 2);
    ASSERT_TRUE(s->posicionaCaixa(42));
    // The figures fit together. The payment forms give 130 + 0 + 20 + 40 + 10 = 200, and 200 + 100
    // supply - 30 withdrawal - 2 debits + 5 credits = 273. The credit sales of 25 and the reversal
    // of 15 are shown but are not part of that sum. The captions are lookup keys and must match to
    // the last space.
    const struct {
        const char *legenda;
        const char *valor;
    } figuras[] = {
        {"CAIXA INICIAL", "100,00"},      {"VENDAS MESA", "50,00"},          {"VENDAS DELIVERY", "40,00"},
        {"VENDAS BALCÃO", "25,00"},       {"VENDAS COMANDA", "0,00"},        {"VENDAS PDV", "10,00"},
        {"SUPRIMENTO (+)", "100,00"},     {"RETIRADA (-)", "30,00"},         {"OUTROS DÉBITOS   (-)", "2,00"},
        {"OUTROS CRÉDITOS (+)", "5,00"},  {"TX. SERVIÇO / ENTREGA", "10,00"}, {"DESCONTOS", "6,00"},
        {"COUVERT", "3,00"},              {"DINHEIRO", "130,00"},            {"CARTÃO DÉBITO", "0,00"},
        {"CARTÃO CRÉDITO", "20,00"},      {"CHEQUE", "40,00"},               {"OUTRA FORMA", "10,00"},
        {"FIADO / CREDIÁRIO", "25,00"},   {"ESTORNO DE VENDAS (-)", "15,00"}, {"SALDO ATUAL", "273,00"},
        {"SALDO INFORMADO", "308,00"},    {"DIFERENÇA", "35,00"},            {"STATUS", "FECHADA"},
        {"USUÁRIO", "MARIA"},             {"USUÁRIO FECH.", "MARIA"},        {"MESA", "1"},
        {"DELIVERY", "1"},                {"BALCÃO", "1"},                   {"COMANDA", "0"}, // cancelled
        {"PDV", "1"},                     {"ABERTURA", "15/03/2025"},        {"HORA ABERTURA", "14:30"},
        {"OBSERVAÇÃO", "TURNO DA TARDE"},
    };
    for (const auto &fg : figuras)
        EXPECT_EQ(s->valorMostrado(QString::fromUtf8(fg.legenda)), QString::fromUtf8(fg.valor)) << fg.legenda;
    // An exact closing shows no difference.
    s->posicionaCaixa(41);
    EXPECT_EQ(s->valorMostrado(QStringLiteral("DIFERENÇA")), QStringLiteral("0,00"));

    // A user who may not see every session sees the newest of the range only.
    apoio::sessao(JOAO, QStringLiteral("JOAO"), QStringLiteral("JOAO"));
    // The same day now gives one row instead of two. It must be session 42, the newer one, and not
    // just any single row.
    s = abre();
    ASSERT_EQ(s->qrCaixa().rowCount(), 1);
    EXPECT_EQ(s->resumoSelecionado().id_caixa, 42);
    // The access check.
    apoio::sessao(SEM, QStringLiteral("SEM ACESSO"), QStringLiteral("SEM"));
    dialogos.clear();
    EXPECT_THROW(TfrmCaixaStatus(nullptr, true), core::Abort);
    EXPECT_EQ(dialogos.messages(), QStringList{QStringLiteral("Acesso negado para o usuário SEM ACESSO!")});
    // The second argument turns the access check on, so the same user gets the screen when it is
    // false. A caller that passes false has to have settled the permission itself.
    EXPECT_NO_THROW(TfrmCaixaStatus(nullptr, false));
}

TEST_F(Caixa, TheRangeTakesTheWholeLastDay)
{
    // Places one session a minute before midnight at the end of the chosen day and the other a
    // minute after it. An end limit at 00:00 of the 16th would lose session 41, and one that
    // reached into the next day would also bring in 42.
    db().execRaw(QStringLiteral("update caixa set data_abertura = '2025-03-16 23:59' where id_caixa = 41;"
                                "update caixa set data_abertura = '2025-03-17 00:01' where id_caixa = 42"));
    TfrmCaixaStatus s(nullptr, false);
    s.dtpDataInicial->setDate(QDate(2025, 3, 16));
    s.dtpDataFinal->setDate(QDate(2025, 3, 16));
    s.FiltraCaixaData();
    ASSERT_EQ(s.qrCaixa().rowCount(), 1);
    EXPECT_EQ(s.resumoSelecionado().id_caixa, 41);
}

TEST_F(Caixa, ReopeningZeroesTheDeclaredAmountsAndMakesTheSessionCurrent)
{
    backoffice::FechaCaixa(db(), 1, 42, {Currency::fromInt(208), Currency::fromInt(20), Currency::fromInt(40), Currency::fromInt(40)}, 1,
                           MARIA);
    // FechaCaixa was called directly and not through the screen, so the session in memory is
    // refreshed by hand. The assert makes sure that the later 42 comes from the reopening.
    atualizaSessao();
    ASSERT_EQ(core::RecProj().iIDCaixa, 0);
    TfrmCaixaStatus s(nullptr, true);
    s.dtpDataInicial->setDate(QDate(2025, 3, 15));
    s.FiltraCaixaData();
    ASSERT_TRUE(s.posicionaCaixa(42));
    // "No" changes nothing.
    dialogos.answer(core::MsgResult::No);
    s.btReabrir->click();
    EXPECT_EQ(texto(QStringLiteral("select id_situacao from caixa where id_caixa = 42")), QStringLiteral("1"));
    dialogos.clear();
    dialogos.answer(core::MsgResult::Yes);
    s.btReabrir->click();
    EXPECT_EQ(dialogos.messages(),
              (QStringList{QStringLiteral("Deseja realmente reabir este caixa?"), QStringLiteral("Reabertura realizada com sucesso!")}));
    // Reopening undoes the whole closing: the stored total goes back to zero along with the
    // declared amounts, and the closing time and closer become null. Otherwise the open session
    // would still carry figures from the first closing.
    EXPECT_EQ(apoio::linhas(QStringLiteral("select id_situacao, valor_informado_dinheiro, valor_informado_cartao, valor_informado_cheque, "
                                           "valor_informado_outros, valor_total, data_fechamento is null, id_usuario_fechamento is null "
                                           "from caixa where id_caixa = 42")),
              QStringLiteral("4|0.00|0.00|0.00|0.00|0.00|t|t"));
    EXPECT_EQ(core::RecProj().iIDCaixa, 42);
    // Reopening an open session.
    ASSERT_TRUE(s.posicionaCaixa(42));
    dialogos.clear();
    // No reply is queued, because the refusal comes before the question is asked.
    s.btReabrir->click();
    EXPECT_EQ(dialogos.messages(), QStringList{QStringLiteral("O caixa selecionado já está aberto!")});
}

TEST_F(Caixa, AnOpeningThatFailsHalfWayWritesNothing)
{
    fechaTodos();
    const QString antes = sessoes();
    // Forces a failure in the second table: the observation is written to the first entry, so
    // inserting into caixaitem breaks this constraint while the session row itself is valid.
    db().execRaw(QStringLiteral("alter table caixaitem add constraint ck_teste_falha check (observacao <> 'FALHA')"));
    backoffice::AberturaCaixa a;
    a.emp = 1;
    a.id_usuario = MARIA;
    a.valor_inicial = Currency::fromInt(10);
    a.observacao = QStringLiteral("FALHA");
    // No transaction is begun here, so AbreCaixa has to keep its two inserts together by itself. A
    // session row left without its first entry would show up as a difference in the snapshot.
    EXPECT_THROW(backoffice::AbreCaixa(db(), a), core::DbError);
    // Removed before the comparison so that the constraint does not stay in the table once the
    // test is over.
    db().execRaw(QStringLiteral("alter table caixaitem drop constraint ck_teste_falha"));
    EXPECT_EQ(sessoes(), antes);
}

TEST_F(Caixa, TheRibbonOpensTheCashScreensByName)
{
    // The menu finds its screens by class name as text, so a renamed or unregistered class would
    // not show up when compiling, only in this check.
    for (const char *classe : {"TfrmCaixaStatus", "TfrmCaixaAberturaFechamento", "TfrmCaixaLancaMovimento"})
        EXPECT_TRUE(core::telaDisponivel(QString::fromLatin1(classe))) << classe;
    // "CAIXA ATUAL" passes the access check.
    apoio::sessao(SEM, QStringLiteral("SEM ACESSO"), QStringLiteral("SEM"));
    core::ArgumentosTela a;
    a.verificaAcesso = true;
    EXPECT_THROW(core::criaTela(QStringLiteral("TfrmCaixaStatus"), a), core::Abort);
    // The supply the menu confirmed opens without asking again.
    apoio::sessao(MARIA, QStringLiteral("MARIA"), QStringLiteral("MARIA"));
    atualizaSessao();
    // Starts again from empty arguments, so that the access check requested above is not carried
    // over into the next screen.
    a = {};
    a.texto = QStringLiteral("S");
    a.permissaoVerificada = QStringLiteral("b_acesso_mov_caixa");
    a.usuarioPermissao = MARIA;
    dialogos.clear();
    std::unique_ptr<QDialog> d(core::criaTela(QStringLiteral("TfrmCaixaLancaMovimento"), a));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("MOVIMENTO DE CAIXA - RETIRADA"));
    // No confirmation was queued and no dialog may have been shown. The permission passed in the
    // arguments has replaced the first password question.
    EXPECT_EQ(dialogos.count(), 0);
}

TEST_F(Caixa, AmountsThatDoNotReadAreRefusedNamingTheFieldAndNothingIsStored)
{
    // Each text is paired with a part of the message it must produce, where %1 stands for the
    // field's label, so the same table serves "Dinheiro" and "Valor". The entry "0,005" has to be
    // refused, not rounded.
    const struct {
        const char *texto, *motivo;
    } entradas[] = {
        {"abc", "\"abc\" não é um valor válido para \"%1\""}, {"1,2,3", "não é um valor válido para \"%1\""},
        {"-5,00", "\"%1\" não aceita valor negativo."},         {"", "Informe o valor de \"%1\"."},
        {"0,005", "\"%1\" aceita no máximo 2 casas decimais."},
    };
    const QString caixas = sessoes();
    for (const auto &e : entradas) {
        SCOPED_TRACE(e.texto);
        // The opening amount.
        fechaTodos();
        const QString antes = sessoes();
        auto f = tela(QStringLiteral("A"));
        f->edValorDinheiro->setText(QString::fromUtf8(e.texto));
        dialogos.clear();
        f->btConfirma->click();
        EXPECT_EQ(f->result(), 0);
        ASSERT_EQ(dialogos.messages().size(), 1);
        EXPECT_TRUE(dialogos.messages()[0].contains(QString::fromUtf8(e.motivo).arg(QStringLiteral("Dinheiro"))))
            << dialogos.messages()[0].toStdString();
        // The rejected text stays in the box, so the user can correct it instead of typing it
        // again.
        EXPECT_EQ(f->edValorDinheiro->text(), QString::fromUtf8(e.texto));
        EXPECT_EQ(sessoes(), antes);

        // The supply amount, refused before any password question.
        db().execRaw(QStringLiteral("update caixa set id_situacao = 4, data_fechamento = null where id_caixa = 42"));
        atualizaSessao();
        // Only the confirmation for creating the dialog is queued. The click has to refuse the
        // amount before it would need a second one.
        confirma(QStringLiteral("MARIA"), QStringLiteral("segredo1"));
        TfrmCaixaLancaMovimento s(nullptr, QStringLiteral("E"));
        s.edValor->setText(QString::fromUtf8(e.texto));
        dialogos.clear();
        s.btConfirma->click();
        EXPECT_EQ(s.result(), 0);
        ASSERT_EQ(dialogos.messages().size(), 1);
        EXPECT_TRUE(dialogos.messages()[0].contains(QString::fromUtf8(e.motivo).arg(QStringLiteral("Valor"))))
            << dialogos.messages()[0].toStdString();
        for (const QString &m : dialogos.messages())
            EXPECT_FALSE(m.contains(QStringLiteral("SQLSTATE")));
        EXPECT_EQ(texto(QStringLiteral("select count(*) from caixaitem where id_caixa = 42")), QStringLiteral("12"));
    }
    // Equal again after the loop: the last pass set session 42 back to open, and the closing time
    // that fechaTodos wrote to the other session is not part of the snapshot.
    EXPECT_EQ(sessoes(), caixas);
}

TEST_F(Caixa, ASupplyOrWithdrawalWithoutAPaymentFormIsRefusedAndTheClosingShowsNoDifference)
{
    const Currency esperado = esperadoDinheiro();
    // A supply with no form chosen.
    confirma(QStringLiteral("MARIA"), QStringLiteral("segredo1"));
    TfrmCaixaLancaMovimento s(nullptr, QStringLiteral("E"));
    // Index -1 leaves the combo with no selection. An entry booked without a form would belong to
    // no row of the closing, and the count of 12 confirms that none was written.
    s.cbFormapgto->setCurrentIndex(-1);
    s.edValor->setText(QStringLiteral("50,00"));
    dialogos.clear();
    s.btConfirma->click();
    EXPECT_EQ(s.result(), 0);
    EXPECT_EQ(dialogos.messages(), QStringList{QStringLiteral("Escolha a forma de pagamento.")});
    EXPECT_EQ(texto(QStringLiteral("select count(*) from caixaitem where id_caixa = 42")), QStringLiteral("12"));

    // A withdrawal without an active cash form.
    db().execRaw(QStringLiteral("update formapgto set sit_001 = 3 where sfi_codigo = 1"));
    confirma(QStringLiteral("MARIA"), QStringLiteral("segredo1"));
    TfrmCaixaLancaMovimento r(nullptr, QStringLiteral("S"));
    EXPECT_EQ(r.cbFormapgto->count(), 0);
    r.edValor->setText(QStringLiteral("20,00"));
    dialogos.clear();
    r.btConfirma->click();
    EXPECT_EQ(r.result(), 0);
    ASSERT_EQ(dialogos.messages().size(), 1);
    EXPECT_TRUE(dialogos.messages()[0].startsWith(QStringLiteral("Não há forma de pagamento em dinheiro ativa")));
    EXPECT_EQ(texto(QStringLiteral("select count(*) from caixaitem where id_caixa = 42")), QStringLiteral("12"));
    // The forms are made active again before the expected cash is read, so that the comparison is
    // made under the same conditions as the first reading.
    db().execRaw(QStringLiteral("update formapgto set sit_001 = 4"));
    EXPECT_EQ(esperadoDinheiro(), esperado);

    // Choosing a form books the supply under it.
    confirma(QStringLiteral("MARIA"), QStringLiteral("segredo1"));
    TfrmCaixaLancaMovimento ok(nullptr, QStringLiteral("E"));
    // Selected through the item's data, which holds the form's id, so the test depends neither on
    // the order nor on the captions of the list.
    ok.cbFormapgto->setCurrentIndex(ok.cbFormapgto->findData(1));
    ok.edValor->setText(QStringLiteral("50,00"));
    confirma(QStringLiteral("MARIA"), QStringLiteral("segredo1"));
    ok.btConfirma->click();
    EXPECT_EQ(ok.result(), 1);
    EXPECT_EQ(esperadoDinheiro(), esperado + Currency::fromInt(50));
}

// "O caminho da impressora do caixa não está definido!" only when the cash printouts have no printer: in ESC/POS
// mode the receipt printer "CAIXA" that prints the bills is that printer, whatever the report printer's name. The
// warning says where the printer is set and the forms its port takes.
TEST_F(Caixa, TheCashPrinterPathMessageOnlyWhenThePrinterIsReallyNotSet)
{
    const QString semCaminho = QStringLiteral("O caminho da impressora do caixa não está definido!\r\n");
    const QString onde = QStringLiteral(
        "\"8 - CONFIGURAÇÃO DO SISTEMA\" > \"CONFIGURAÇÃO PRINCIPAL\" > \"Impressoras\", na linha \"Caixa\"");
    const QString layout = settings_print::CaminhoLayoutImpressora(QStringLiteral("CAIXA"));
    // Each mode looks at its own setting. In ESC/POS mode the layout file decides although the
    // report printer is empty; in graphic mode only the report printer counts, so the last case
    // warns even with a layout present.
    const struct {
        const char *caso;
        int modo;
        const char *caminho;
        bool comLayout;
        bool avisa;
    } casos[] = {
        {"ESC/POS with the receipt printer set up", settings_print::mdEscPos, "", true, false},
        {"ESC/POS without the receipt printer", settings_print::mdEscPos, "", false, true},
        {"graphic with the report printer", settings_print::mdGrafico, "fila-caixa", false, false},
        {"graphic without the report printer", settings_print::mdGrafico, "", true, true},
    };
    for (const auto &k : casos) {
        SCOPED_TRACE(k.caso);
        settings_print::chaves::CXMODOIMPCAIXA.gravar(k.modo);
        settings_print::chaves::CAMIMPCAIXA.gravar(QLatin1String(k.caminho));
        // The file is removed first and written only where the case asks for it. Otherwise the
        // layout from the first case would still exist in the second and hide its warning.
        QFile::remove(layout);
        if (k.comLayout)
            settings_print::GravarLayoutImpressora(layout, settings_print::LayoutImpressora::PadraoConfiguracao());
        // Checks the messages of the screen just created, so dialogos.clear() has to come before
        // each creation. The return and the ASSERT leave only this lambda, and the remaining
        // screens of the case are still tested.
        const auto confere = [&] {
            const QStringList m = dialogos.messages();
            if (!k.avisa) {
                EXPECT_TRUE(m.isEmpty()) << m.join(QLatin1Char('|')).toStdString();
                return;
            }
            ASSERT_EQ(m.size(), 1) << m.join(QLatin1Char('|')).toStdString();
            EXPECT_TRUE(m[0].startsWith(semCaminho)) << m[0].toStdString();
            for (const QString &parte : {onde, QStringLiteral("TCP:192.168.0.100:9100"), QStringLiteral("CUPS:"),
                                         core::appPath(QStringLiteral("impressao_caixa.txt"))})
                EXPECT_TRUE(m[0].contains(parte)) << parte.toStdString() << " in " << m[0].toStdString();
        };
        // The supply, the status screen and the closing each check it when they open.
        dialogos.clear();
        confirma(QStringLiteral("MARIA"), QStringLiteral("segredo1"));
        TfrmCaixaLancaMovimento s(nullptr, QStringLiteral("E"));
        confere();
        dialogos.clear();
        TfrmCaixaStatus st(nullptr, false);
        confere();
        dialogos.clear();
        auto f = tela(QStringLiteral("F"));
        confere();
    }
    // The layout is a file on disk and outlives the test, so it is removed again for the tests
    // that follow.
    QFile::remove(layout);
}

// In graphic mode with no cashier printer, the supply receipt's print names the setting that chooses it.
TEST_F(Caixa, AGraphicSupplyReceiptWithoutTheCashPrinterNamesItsSetting)
{
    settings_print::chaves::CXMODOIMPCAIXA.gravar(int(settings_print::mdGrafico));
    settings_print::chaves::CAMIMPCAIXA.gravar(QString());
    confirma(QStringLiteral("MARIA"), QStringLiteral("segredo1"));
    TfrmCaixaLancaMovimento s(nullptr, QStringLiteral("E"));
    s.edValor->setText(QStringLiteral("10,00"));
    confirma(QStringLiteral("MARIA"), QStringLiteral("segredo1"));
    // Stands in for the real print system and records the jobs sent to it. It must exist before
    // the click, because the receipt is printed while the confirmation is being handled.
    testsupport::RecordingPrintTarget alvo;
    alvo.semImpressoraPadrao = true; // whatever printers this machine has
    dialogos.answerPreviewPrinting();
    dialogos.clear();
    s.btConfirma->click();
    // The job does reach the print target, but with no printer name, since the setting is empty
    // and no default printer is offered. The message about the missing configuration has to come
    // first in the list; others may follow it.
    ASSERT_EQ(alvo.jobs.size(), 1);
    EXPECT_TRUE(alvo.jobs[0].job.printerName.isEmpty());
    const QStringList m = dialogos.messages();
    ASSERT_FALSE(m.isEmpty());
    EXPECT_TRUE(m[0].startsWith(QStringLiteral("A impressora do caixa não está configurada"))) << m[0].toStdString();
    EXPECT_TRUE(m[0].contains(QStringLiteral("(configuração CAMIMPCAIXA)"))) << m[0].toStdString();
}
