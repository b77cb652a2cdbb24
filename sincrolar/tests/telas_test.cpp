// Sincrolar's windows headless: the login on showing, the poll of both lists, the ring and the notice while new
// orders wait, the order view, the acceptance from a panel, and the settings file.
#include "sincrolar/ConfigIntegracao.h"
#include "sincrolar/uFmDetalhePedido.h"
#include "sincrolar/uFmPrincipal.h"
#include "apoio_sincrolar.h"
#include "core/AppContext.h"
#include "core/ConexaoBanco.h"
#include "core/Dialogs.h"
#include "platform/SecretBox.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QHostAddress>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

using namespace apoio_sincrolar;
using sincrolar::TFmPrincipal;
using testsupport::ChamadaLumerio;
using testsupport::FakeHttpResponse;

namespace {

// Records the ring and the notices.
class AvisosGravados : public platform::AvisosPrograma {
public:
    void tocaSom(const QString &arquivo) override { sons.append(arquivo); }
    // Title and text are joined with "|" so that one string comparison covers both.
    void notifica(const QString &titulo, const QString &texto) override { avisos.append(titulo + QStringLiteral("|") + texto); }
    void defineDica(const QString &dica) override { dicas.append(dica); }
    QStringList sons, avisos, dicas;
};

// Runs a TFmPrincipal on the fixture's dm, with recorded notices in place of sounds and pop-ups
// and with a fixed day. Tests call its handlers directly or click its buttons, then read the
// widgets, the database and the fake app's recorded calls.
class Telas : public Sincrolar {
protected:
    void SetUp() override
    {
        Sincrolar::SetUp();
        // The items built by detalheJson carry cod_externo "11", which is this product's key;
        // accepting such an order needs the row.
        db().execRaw(QStringLiteral("insert into materiais (mat_001, emp_001, mat_003, mat_008, mat_021) values (11, 1, 'X', 10, 2)"));
        janela = std::make_unique<TFmPrincipal>(*dm, avisos, QStringLiteral("/som/toque.wav"));
        // The poll asks for the orders of the day this function returns; a fixed one keeps the
        // expected query dates constant.
        janela->hoje = [] { return QDate(2024, 10, 10); };
    }
    void TearDown() override
    {
        // The window was built on *dm, so it goes before the base class takes its own set-up down.
        janela.reset();
        Sincrolar::TearDown();
    }
    // Finds the order panels by object name among the grid's direct children. Qt lists children in
    // the order they were added, which is what lets tests take panel 0 or compare a whole list of
    // types.
    QList<QWidget *> paineis(QWidget *grade) const
    {
        QList<QWidget *> r;
        for (QWidget *w : grade->findChildren<QWidget *>(QStringLiteral("painelPedido"), Qt::FindDirectChildrenOnly))
            r.append(w);
        return r;
    }
    QStringList tipos(QWidget *grade) const
    {
        QStringList r;
        for (QWidget *p : paineis(grade))
            r.append(p->findChild<QLabel *>(QStringLiteral("tipo"))->text());
        return r;
    }

    AvisosGravados avisos;
    // Declared after avisos, which the window uses: members are destroyed in reverse order, so the
    // window would go first even without the reset in TearDown.
    std::unique_ptr<TFmPrincipal> janela;
};

// Builds the app's answer for one order. Passing QJsonValue::Undefined as taxa leaves
// vl_taxa_entrega out altogether, which is not the same as sending null. The items come to far
// less than vl_total (2 x 25.9 + 8 = 59.8 before optionals), so a label showing 1.234,50 cannot be
// a sum of the items.
QByteArray detalheJson(qint64 id, const QJsonValue &taxa)
{
    QJsonObject o{{"id_pedido", id},
                  {"nome", "Ana Souza"},
                  {"endereco", "Rua das Flores, 10"},
                  {"dt_pedido", "2024-10-10T14:20:05"},
                  {"status", "P"},
                  {"vl_total", 1234.5},
                  {"itens", QJsonArray{QJsonObject{{"id_pedido_item", 901}, {"descricao", "X-Burguer"}, {"vl_unit", 25.9}, {"qtd", 2},
                                                   {"cod_externo", "11"},
                                                   {"detalhes", QJsonArray{QJsonObject{{"nome", "Bacon"}, {"vl_item", 3}, {"cod_externo", "0"}},
                                                                           QJsonObject{{"nome", "Ovo"}, {"vl_item", 2}, {"cod_externo", "0"}}}}},
                                       QJsonObject{{"id_pedido_item", 902}, {"descricao", "Suco"}, {"vl_unit", 8}, {"qtd", 1},
                                                   {"cod_externo", "11"}, {"detalhes", QJsonArray{}}}}}};
    if (!taxa.isUndefined())
        o.insert(QStringLiteral("vl_taxa_entrega"), taxa);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

} // namespace

// Showing the window logs in with the stored digest; an older clear password is sent as its digest too.
TEST_F(Telas, ShowingLogsInWithTheDigestTheAppChecks)
{
    // Two rounds: the row first holds the digest, then the clear password. Both must send the same
    // digest to the app.
    for (const QString &armazenada : {testsupport::FakeLumerio::digestSenha(), QString::fromLatin1(testsupport::FakeLumerio::kSenha)}) {
        db().exec(QStringLiteral("update empresas set password_viviv = :s where emp_001 = 1"), core::Params{{QStringLiteral("s"), armazenada}});
        // The order matters: the row is changed, the database button's handler runs, and then the
        // window is shown, so that the login works with the password just stored.
        janela->BitBtn3Click();
        app.limpaChamadas();
        // In the second round the window is already visible, and show() on a visible widget does
        // nothing; hiding it first makes the showing happen again.
        janela->hide();
        // Without this, the text left by the first round would satisfy the wait below before the
        // second login had happened.
        janela->LblAtivo->clear();
        janela->show();
        // The wait keeps the event loop running, so a login that is not finished when show()
        // returns can still complete.
        ASSERT_TRUE(QTest::qWaitFor([&] { return janela->LblAtivo->text() == QStringLiteral("Integração Ativa"); }, 30000));
        const QList<ChamadaLumerio> login = app.chamadas("POST", QStringLiteral("admin/usuarios/login"));
        ASSERT_EQ(login.size(), 1);
        EXPECT_EQ(QJsonDocument::fromJson(login[0].corpo).object().value(QStringLiteral("senha")).toString(),
                  testsupport::FakeLumerio::digestSenha());
        EXPECT_TRUE(janela->TimePedidos->isActive());
        EXPECT_EQ(janela->TimePedidos->interval(), 15000);
        // The fields show that a password and a token exist, never their values.
        EXPECT_EQ(janela->edtEmail->text(), QString::fromLatin1(testsupport::FakeLumerio::kEmail));
        // armazenada is the digest in one round and the clear password in the other, so the field
        // is checked against both forms.
        EXPECT_FALSE(janela->edtSenha->text().contains(armazenada));
        EXPECT_FALSE(janela->edtToken->text().isEmpty());
        EXPECT_FALSE(janela->edtToken->text().contains(QString::fromLatin1(testsupport::FakeLumerio::kToken)));
        EXPECT_EQ(janela->edtSenha->echoMode(), QLineEdit::Password);
    }
    EXPECT_TRUE(dialogos.shown().isEmpty());
}

// A failed login stops the poll until a login succeeds.
TEST_F(Telas, FailedLoginStopsThePollUntilALoginSucceeds)
{
    janela->BitBtn1Click();
    ASSERT_TRUE(janela->TimePedidos->isActive());
    // This value is not the fake account's digest, so the app refuses the next login.
    db().execRaw(QStringLiteral("update empresas set password_viviv = '0123456789abcdef0123456789abcdef' where emp_001 = 1"));
    janela->BitBtn3Click();
    janela->BitBtn1->click();
    EXPECT_EQ(janela->LblAtivo->text(), QStringLiteral("Integração Desativada"));
    EXPECT_FALSE(janela->TimePedidos->isActive());
    // A refused password gives no box even when the button itself is clicked; an app server that
    // does not answer does, as the next test shows.
    EXPECT_TRUE(dialogos.shown().isEmpty()); // silent
    app.limpaChamadas();
    // Lets queued events run, so that a poll left pending by the failed login would show up among
    // the calls. The timer itself is covered by the isActive check above, as its interval is 15 s.
    QTest::qWait(50);
    EXPECT_TRUE(app.chamadas("GET", QStringLiteral("admin/pedidos")).isEmpty());

    db().exec(QStringLiteral("update empresas set password_viviv = :s where emp_001 = 1"),
              core::Params{{QStringLiteral("s"), testsupport::FakeLumerio::digestSenha()}});
    // The corrected row is picked up the same way as the wrong one: database button first, then
    // login.
    janela->BitBtn3Click();
    janela->BitBtn1->click();
    EXPECT_EQ(janela->LblAtivo->text(), QStringLiteral("Integração Ativa"));
    EXPECT_TRUE(janela->TimePedidos->isActive());
}

// "Login" with no app server there (nothing listens, or no address at all) says that the server does not answer
// and where its address is set; the login on showing stays silent. The database button says what it does.
TEST_F(Telas, LoginWithoutTheAppServerSaysItDoesNotAnswer)
{
    EXPECT_EQ(janela->BitBtn3->text(), QStringLiteral("Conectar ao banco de dados"));
    quint16 fechada = 0;
    {
        // Port 0 asks the system for a free port. The server closes at the end of this block,
        // which leaves a port number with nothing listening on it.
        QTcpServer s;
        ASSERT_TRUE(s.listen(QHostAddress::LocalHost, 0));
        fechada = s.serverPort();
    }
    // The first address is well formed but refuses connections; the second is empty. Both must end
    // in the same message.
    for (const QString &endereco : {QStringLiteral("https://127.0.0.1:%1/api/").arg(fechada), QString()}) {
        SCOPED_TRACE(endereco.toStdString());
        sincrolar::ConfigIntegracao cfg;
        cfg.baseUrl = endereco;
        cfg.tls = app.tlsCliente();
        cfg.banco = testsupport::TestDatabase::instance().params();
        // A separate data module with the test database's parameters: the database works and just
        // the app's address is bad, so the box can only be about the app.
        sincrolar::TDMPrincipal semApp(cfg);
        semApp.abreEmpresa();
        TFmPrincipal w(semApp, avisos, QStringLiteral("/som/toque.wav"));
        // The recorder is shared by both rounds; clearing it keeps the count of one box below true
        // for the second address as well.
        dialogos.clear();
        w.BitBtn1Click(); // as on showing: silent
        EXPECT_TRUE(dialogos.shown().isEmpty());
        // Clicking the button takes the path that reports the failure, whereas the direct call to
        // the handler above stays silent. Keep the two forms apart when changing this test.
        w.BitBtn1->click();
        EXPECT_EQ(w.LblAtivo->text(), QStringLiteral("Integração Desativada"));
        EXPECT_FALSE(w.TimePedidos->isActive());
        ASSERT_EQ(dialogos.shown().size(), 1);
        EXPECT_TRUE(dialogos.shown()[0].text.startsWith(QStringLiteral("O servidor do aplicativo de delivery não responde")))
            << dialogos.shown()[0].text.toStdString();
        // The text names the setting to correct, and the technical cause goes to the details.
        EXPECT_TRUE(dialogos.shown()[0].text.contains(QStringLiteral("BASE_URL")));
        EXPECT_FALSE(dialogos.shown()[0].details.isEmpty());
    }
}

// The tick polls both lists of the injected day; it rings and shows the notice only while new orders wait.
TEST_F(Telas, PollFillsBothListsAndRingsOnlyWhileNewOrdersWait)
{
    // The login comes first because the poll needs a session with the app.
    janela->BitBtn1Click();
    QJsonObject retirada = pedidoLista(3);
    // Type "R" is shown as RETIRADA; the two orders left as pedidoLista makes them appear as
    // ENTREGA.
    retirada.insert(QStringLiteral("tipo"), QStringLiteral("R"));
    app.setPedidos(QJsonArray{pedidoLista(1), pedidoLista(2)}, QJsonArray{retirada});
    app.limpaChamadas();
    // Calling the timer's handler directly gives one complete tick at once instead of a 15 s wait.
    janela->TimePedidosTimer();

    const QList<ChamadaLumerio> polls = app.chamadas("GET", QStringLiteral("admin/pedidos"));
    ASSERT_EQ(polls.size(), 2);
    EXPECT_EQ(polls[0].consulta(QStringLiteral("dt_de")), QStringLiteral("2024-10-10"));
    EXPECT_EQ(polls[0].consulta(QStringLiteral("dt_ate")), QStringLiteral("2024-10-10"));
    // The first request asks for status A, the new orders that fill DBCtrlGrid3. The second asks
    // for everything but A, which fills DBCtrlGrid1. The checks by index depend on this order.
    EXPECT_EQ(polls[0].consulta(QStringLiteral("status")), QStringLiteral("A"));
    EXPECT_EQ(polls[1].consulta(QStringLiteral("status_not_in")), QStringLiteral("A"));
    EXPECT_EQ(tipos(janela->DBCtrlGrid3), (QStringList{QStringLiteral("ENTREGA"), QStringLiteral("ENTREGA")}));
    EXPECT_EQ(tipos(janela->DBCtrlGrid1), QStringList{QStringLiteral("RETIRADA")});
    // One sound for two waiting orders: the ring goes by tick, not by order.
    EXPECT_EQ(avisos.sons, QStringList{QStringLiteral("/som/toque.wav")});
    EXPECT_EQ(avisos.dicas, QStringList{TFmPrincipal::kTextoNovosPedidos});
    EXPECT_EQ(avisos.avisos, QStringList{QStringLiteral("LUMERIO - Integra|") + TFmPrincipal::kTextoNovosPedidos});
    EXPECT_TRUE(janela->TimePedidos->isActive());

    // Every tick rings again while a new order waits; none when the new list is empty.
    janela->TimePedidosTimer();
    EXPECT_EQ(avisos.sons.size(), 2);
    // Order 1 moves from the new list to the other one, as after an acceptance. DBCtrlGrid3 must
    // be emptied, DBCtrlGrid1 then holds two panels, and the ring count stays at 2.
    app.setPedidos(QJsonArray{}, QJsonArray{retirada, pedidoLista(1)});
    janela->TimePedidosTimer();
    EXPECT_EQ(avisos.sons.size(), 2);
    EXPECT_EQ(avisos.avisos.size(), 2);
    EXPECT_TRUE(paineis(janela->DBCtrlGrid3).isEmpty());
    EXPECT_EQ(paineis(janela->DBCtrlGrid1).size(), 2);
}

// A failing poll shows the app's answer; the timer waits while the box is open and goes on afterwards.
TEST_F(Telas, FailingPollShowsTheAnswerWhileTheTimerWaits)
{
    janela->BitBtn1Click();
    // Set after the login, and limited to GET, so that it hits the polls and leaves other requests
    // to the fake's usual answers.
    app.setRoteiro([](const ChamadaLumerio &c) -> std::optional<FakeHttpResponse> {
        if (c.metodo == "GET")
            return FakeHttpResponse::text(500, "{\"erro\":\"fora do ar\"}", "application/json");
        return std::nullopt;
    });
    // The box records whether the timer was running while it was open.
    struct Caixa : testsupport::ScriptedDialogs {
        QTimer *timer = nullptr;
        QList<bool> timerAtivo;
        // Notes the timer's state at the moment the box opens, then hands over to the base class
        // so that the message is still recorded and answered.
        core::MsgResult message(const core::MessageRequest &req, QWidget *parent) override
        {
            timerAtivo.append(timer->isActive());
            return ScriptedDialogs::message(req, parent);
        }
    } caixa;
    // Must be set before the tick, since message() dereferences it.
    caixa.timer = janela->TimePedidos;
    ASSERT_TRUE(janela->TimePedidos->isActive());
    janela->TimePedidosTimer();
    // Every GET fails, yet one box appears for the tick, not one per list. Its text is the body of
    // the answer, unchanged.
    ASSERT_EQ(caixa.messages().size(), 1);
    EXPECT_EQ(caixa.messages()[0], QStringLiteral("{\"erro\":\"fora do ar\"}"));
    EXPECT_EQ(caixa.timerAtivo, QList<bool>{false});
    EXPECT_TRUE(avisos.sons.isEmpty());
    // The pause is limited to the time of the box: the handler has to restart the timer even after
    // a failure, or polling would end with the first error.
    EXPECT_TRUE(janela->TimePedidos->isActive());
}

// The order view: the header, the totals in reais, and an item with two optional cards.
TEST_F(Telas, OrderViewShowsHeaderTotalsItemsAndOptionalCards)
{
    dm->login();
    // No fee in the answer: the view must show it as R$ 0,00 and the subtotal must equal the
    // total.
    app.setDetalhe(55, detalheJson(55, QJsonValue::Undefined));
    sincrolar::TFmDetalhePedido &v = *janela->FmDetalhePedido;
    v.carrega(55);
    EXPECT_EQ(v.lblPedido->text(), QStringLiteral("Pedido #55"));
    EXPECT_EQ(v.lblCliente->text(), QStringLiteral("Ana Souza"));
    EXPECT_EQ(v.lblData->text(), QStringLiteral("10/10/2024 14:20:05h"));
    EXPECT_EQ(v.lblStatus->text(), QStringLiteral("P"));
    EXPECT_EQ(v.lblEntrega->text(), QStringLiteral("R$ 0,00"));
    EXPECT_EQ(v.lblSubtotal->text(), QStringLiteral("R$ 1.234,50"));
    EXPECT_EQ(v.lblTotal->text(), QStringLiteral("R$ 1.234,50"));
    // Items are top-level rows and their optionals are child rows, so the first item has two
    // children (Bacon, Ovo) and Suco, whose list is empty, has none.
    ASSERT_EQ(v.cxGridVendaItem->topLevelItemCount(), 2);
    EXPECT_EQ(v.cxGridVendaItem->topLevelItem(0)->text(0), QStringLiteral("901"));
    EXPECT_EQ(v.cxGridVendaItem->topLevelItem(0)->childCount(), 2);
    EXPECT_EQ(v.cxGridVendaItem->topLevelItem(0)->child(1)->text(1), QStringLiteral("Ovo"));
    EXPECT_EQ(v.cxGridVendaItem->topLevelItem(1)->childCount(), 0);
    // The app's answer also goes to the main window's log. The text searched for has no space
    // after the colon, so it matches the compact form detalheJson produces.
    EXPECT_TRUE(janela->Memo1->toPlainText().contains(QStringLiteral("\"id_pedido\":55")));

    // A fee: subtotal is the total less the fee. A failed fetch keeps what the window held.
    app.setDetalhe(56, detalheJson(56, 4.5));
    v.carrega(56);
    EXPECT_EQ(v.lblSubtotal->text(), QStringLiteral("R$ 1.230,00"));
    EXPECT_EQ(v.lblEntrega->text(), QStringLiteral("R$ 4,50"));
    // An answer with the id alone counts as a failed fetch. The view must read what it needs
    // before touching its labels; otherwise it would show number 57 over the data of order 56.
    app.setDetalhe(57, R"({"id_pedido":57})");
    v.carrega(57);
    EXPECT_EQ(v.lblPedido->text(), QStringLiteral("Pedido #56"));
    EXPECT_EQ(dialogos.count(), 1);
    // With no time part the result is the date and a trailing space, without the "h" that ends a
    // full date and time.
    EXPECT_EQ(sincrolar::UTCtoDateBR(QStringLiteral("2024-10-10")), QStringLiteral("10/10/2024 "));
}

// The accept image of a new order's panel: the customer from the order (short telephone), the sale, then 'P'.
TEST_F(Telas, AcceptImageWritesTheSaleFromThePanelsOrder)
{
    janela->BitBtn1Click();
    // The telephone has five digits and the clientes table holds no match, so the acceptance has
    // to go through creating a customer.
    app.setPedidos(QJsonArray{pedidoLista(70, QStringLiteral("98765"))}, QJsonArray{});
    app.setDetalhe(70, detalheJson(70, 5));
    // The tick builds the panel whose button is clicked below; the order's detail must be set by
    // then, because the click fetches it.
    janela->TimePedidosTimer();
    const QList<QWidget *> p = paineis(janela->DBCtrlGrid3);
    ASSERT_EQ(p.size(), 1);
    p[0]->findChild<QToolButton *>(QStringLiteral("Image5"))->click();
    // The one box is the question about registering the customer. The new row counted below shows
    // that the scripted answer agreed to it.
    ASSERT_EQ(dialogos.messages().size(), 1);
    EXPECT_EQ(dialogos.messages()[0], QStringLiteral("Telefone não encontrado, Favor cadastrar o cliente?"));
    EXPECT_EQ(dialogos.shown()[0].title, QStringLiteral("Informação do Sistema"));
    // The join checks three things at once: the sale carries the app's order number, it points to
    // a customer of company 1, and that customer has the order's name and telephone.
    EXPECT_EQ(conta(QStringLiteral("select count(*) from venda v join clientes c on c.cli_001 = v.cli_001 and c.emp_001 = 1 "
                                   "where v.correlation_id_hot = 70 and c.cli_002 = 'Ana Souza' and c.cli_012 = '98765'")), 1);
    EXPECT_EQ(app.chamadas("PUT", QStringLiteral("admin/pedidos/status/70")).size(), 1);

    // A second click (the list not yet reloaded) writes nothing and creates no customer: it only resends 'P'.
    p[0]->findChild<QToolButton *>(QStringLiteral("Image5"))->click();
    EXPECT_EQ(conta(QStringLiteral("select count(*) from venda where correlation_id_hot = 70")), 1);
    EXPECT_EQ(conta(QStringLiteral("select count(*) from clientes")), 1);
    EXPECT_EQ(app.chamadas("PUT", QStringLiteral("admin/pedidos/status/70")).size(), 2);
    EXPECT_EQ(dialogos.messages().size(), 1);

    // An answer about another order is refused before anything is written.
    app.setPedidos(QJsonArray{pedidoLista(71)}, QJsonArray{});
    // The request for 71 gets an answer whose id_pedido is 72.
    app.setDetalhe(71, detalheJson(72, 5));
    janela->TimePedidosTimer();
    // The panels are looked up again because the tick reloaded the list; p belongs to the earlier
    // one.
    paineis(janela->DBCtrlGrid3)[0]->findChild<QToolButton *>(QStringLiteral("Image5"))->click();
    EXPECT_EQ(dialogos.messages().last(), QStringLiteral("O aplicativo de delivery respondeu com o pedido 72 em vez do pedido 71."));
    // Both numbers are checked, since a sale could have been stored under the one asked for or the
    // one answered.
    EXPECT_EQ(conta(QStringLiteral("select count(*) from venda where correlation_id_hot in (71, 72)")), 0);
    // The shortened path covers 70, 71 and 72 alike. The two calls counted are the earlier ones
    // for 70, so none was sent for the refused answer.
    EXPECT_TRUE(app.chamadas("PUT", QStringLiteral("admin/pedidos/status/7")).size() == 2);

    // A refused status is written to the log tab, the sale stays.
    app.setDetalhe(71, detalheJson(71, 5));
    app.setRoteiro([](const ChamadaLumerio &c) -> std::optional<FakeHttpResponse> {
        if (c.metodo == "PUT")
            return FakeHttpResponse::text(409, "recusado", "text/plain");
        return std::nullopt;
    });
    paineis(janela->DBCtrlGrid3)[0]->findChild<QToolButton *>(QStringLiteral("Image5"))->click();
    // The comparison is with the whole text, so the log must hold this line and nothing from the
    // earlier answers.
    EXPECT_EQ(janela->Memo1->toPlainText(), QStringLiteral("Pedido 71 não aceito: recusado"));
    // The sale is stored before the status is sent, so a refusal by the app does not undo it.
    // Clicking again would just resend 'P', as with order 70.
    EXPECT_EQ(conta(QStringLiteral("select count(*) from venda where correlation_id_hot = 71")), 1);
}

// After a first run the settings file holds its defaults and no clear database password.
TEST(IntegracaoINI, DefaultsAndNoClearPasswordAfterTheFirstRun)
{
    QTemporaryDir dir;
    // The application folder is process-wide, so it is set before anything asks for a path and
    // cleared at the end, before the temporary folder goes.
    core::setAppDir(dir.path());
    const QString caminho = sincrolar::CaminhoIntegracaoINI();
    EXPECT_EQ(caminho, dir.filePath(QStringLiteral("CONF/INTEGRACAO.INI")));
    // The folder has no SERVER.XML, so the values checked below are the reader's own defaults.
    sincrolar::ConfigIntegracao c = sincrolar::LeConfigIntegracao();
    EXPECT_TRUE(c.baseUrl.isEmpty());
    EXPECT_EQ(c.banco.host, QStringLiteral("localhost"));
    EXPECT_EQ(c.banco.port, 5432);
    EXPECT_EQ(c.banco.database, QStringLiteral("VANTORADB"));
    EXPECT_EQ(c.banco.user, QStringLiteral("postgres"));
    EXPECT_EQ(c.arquivoSom, dir.filePath(QStringLiteral("toque.wav")));

    QFile f(caminho);
    // Opening a file for writing does not create folders, so this relies on the calls above having
    // made CONF.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("[API]\nBASE_URL=https://app.exemplo/api/\n[BANCO]\nSERVER=db\nPORT=5433\nPASSWORD=segredo-do-banco\n");
    f.close();
    // Reading also rewrites the file: the caller gets the password in clear, while the file is
    // left with the protected form, marked by SecretBox::Prefix.
    c = sincrolar::LeConfigIntegracao();
    EXPECT_EQ(c.banco.password, QStringLiteral("segredo-do-banco"));
    EXPECT_EQ(c.banco.port, 5433);
    EXPECT_EQ(c.baseUrl, QStringLiteral("https://app.exemplo/api/"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray texto = f.readAll();
    f.close();
    EXPECT_FALSE(texto.contains("segredo-do-banco"));
    EXPECT_TRUE(texto.contains(platform::SecretBox::Prefix));
    // A second read has to undo the protection, not hand back the protected text or protect it
    // again.
    EXPECT_EQ(sincrolar::LeConfigIntegracao().banco.password, QStringLiteral("segredo-do-banco"));
    core::setAppDir({});
}

// A first run beside an installation takes its database from CONF/SERVER.XML, keeps the password protected and
// connects; a later change of SERVER.XML does not overwrite what the file already holds.
TEST(IntegracaoINI, FirstRunTakesTheInstallationsDatabaseAndConnects)
{
    QTemporaryDir dir;
    core::setAppDir(dir.path());
    const core::ConnectionParams teste = testsupport::TestDatabase::instance().params();
    for (const bool senhaEmClaro : {false, true}) {
        SCOPED_TRACE(senhaEmClaro ? "PASS in the clear" : "PASS protected");
        // Removing the settings file makes both rounds a first run; otherwise the second would
        // read what the first one stored and never look at SERVER.XML.
        QFile::remove(sincrolar::CaminhoIntegracaoINI());
        QDir().mkpath(dir.filePath(QStringLiteral("CONF")));
        core::DadosServidor d;
        d.servidor = teste.host;
        d.porta = teste.port;
        d.usuario = teste.user;
        d.senha = teste.password;
        d.banco = teste.database;
        core::gravarServidorXML(core::CaminhoServidorXML(), d);
        if (senhaEmClaro) {
            // as scripts/run.sh writes it before the main program protects it
            QFile x(core::CaminhoServidorXML());
            ASSERT_TRUE(x.open(QIODevice::ReadOnly));
            QString texto = QString::fromUtf8(x.readAll());
            x.close();
            texto.replace(QRegularExpression(QStringLiteral("PASS=\"[^\"]*\"")), QStringLiteral("PASS=\"%1\"").arg(teste.password));
            ASSERT_TRUE(x.open(QIODevice::WriteOnly | QIODevice::Truncate));
            x.write(texto.toUtf8());
            x.close();
        }
        // Both forms of PASS must give the same clear password here.
        const sincrolar::ConfigIntegracao c = sincrolar::LeConfigIntegracao();
        EXPECT_EQ(c.banco.host, teste.host);
        EXPECT_EQ(c.banco.port, teste.port);
        EXPECT_EQ(c.banco.database, teste.database);
        EXPECT_EQ(c.banco.user, teste.user);
        EXPECT_EQ(c.banco.password, teste.password);
        QFile f(sincrolar::CaminhoIntegracaoINI());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString ini = QString::fromUtf8(f.readAll());
        f.close();
        EXPECT_TRUE(ini.contains(QStringLiteral("PORT=%1").arg(teste.port))) << ini.toStdString();
        // The test server may have no password. The search would then be for "PASSWORD=" alone,
        // which says nothing about a leak, and there is nothing to protect, hence the alternative
        // in the check on the prefix.
        if (!teste.password.isEmpty()) {
            EXPECT_FALSE(ini.contains(QStringLiteral("PASSWORD=") + teste.password)) << ini.toStdString();
        }
        EXPECT_TRUE(ini.contains(QString::fromLatin1(platform::SecretBox::Prefix)) || teste.password.isEmpty());

        testsupport::ScriptedDialogs dialogos;
        // Opening the company with these settings shows that they work as a whole, beyond matching
        // field by field.
        sincrolar::TDMPrincipal dm(c);
        EXPECT_NO_THROW(dm.abreEmpresa());
        EXPECT_TRUE(dm.conexao.isOpen());
        EXPECT_TRUE(dialogos.shown().isEmpty());
    }
    // Not a first run: the file's own values stay.
    core::DadosServidor outro;
    outro.servidor = QStringLiteral("outro-servidor");
    outro.porta = 6000;
    core::gravarServidorXML(core::CaminhoServidorXML(), outro);
    EXPECT_EQ(sincrolar::LeConfigIntegracao().banco.port, teste.port);
    core::setAppDir({});
}

// A connection that fails says so in Portuguese with the server tried and the settings file to fix.
TEST(IntegracaoINI, ConnectionFailureNamesTheSettingsFile)
{
    QTemporaryDir dir;
    core::setAppDir(dir.path());
    sincrolar::ConfigIntegracao c = sincrolar::LeConfigIntegracao();
    c.banco = testsupport::TestDatabase::instance().params();
    // Host, port and user remain valid, so the failure comes from the database name alone.
    c.banco.database = QStringLiteral("BANCO_QUE_NAO_EXISTE");
    testsupport::ScriptedDialogs dialogos;
    sincrolar::TDMPrincipal dm(c);
    // guarded turns the exception into the one box examined below, as it would for a user's
    // action.
    core::guarded([&] { dm.abreEmpresa(); });
    ASSERT_EQ(dialogos.shown().size(), 1);
    const testsupport::ShownDialog &m = dialogos.shown()[0];
    EXPECT_TRUE(m.text.startsWith(QStringLiteral("Não foi possível conectar ao banco de dados \"BANCO_QUE_NAO_EXISTE\""))) << m.text.toStdString();
    EXPECT_TRUE(m.text.contains(QStringLiteral("porta %1").arg(c.banco.port))) << m.text.toStdString();
    EXPECT_TRUE(m.text.contains(QStringLiteral("[BANCO]")));
    // The path is shown with the platform's own separators, so the expected one is converted too.
    EXPECT_TRUE(m.text.contains(QDir::toNativeSeparators(dir.filePath(QStringLiteral("CONF/INTEGRACAO.INI"))))) << m.text.toStdString();
    // The driver's wording stays out of the main text; the details carry the technical part.
    EXPECT_FALSE(m.text.contains(QStringLiteral("SQLSTATE")));
    EXPECT_FALSE(m.details.isEmpty());
    EXPECT_FALSE(dm.conexao.isOpen());
    core::setAppDir({});
}

// Without a system tray the notice is a banner in the window; a missing ring tone gives the system's beep.
TEST_F(Telas, WithoutATrayTheNoticeIsABannerAndAMissingToneBeeps)
{
    // The program's own notices replace the recorder here, so the choice between tone and beep
    // really runs. Declared before the window, which uses it until it is destroyed.
    platform::AvisosPrograma reais;
    TFmPrincipal j(*dm, reais, QStringLiteral("/nao/existe/toque.wav"));
    j.hoje = [] { return QDate(2024, 10, 10); };
    int bipes = 0;
    // Takes the place of the system's beep, so that it can be counted.
    reais.bipe = [&] { ++bipes; };
    j.BitBtn1Click();
    app.setPedidos(QJsonArray{pedidoLista(1)}, QJsonArray{});
    j.TimePedidosTimer();
    ASSERT_EQ(j.TrayIcon1, nullptr); // offscreen: no tray
    // The window is not shown in this test, so isVisible() would be false whatever the banner's
    // state; isVisibleTo asks whether it would appear along with the window.
    EXPECT_TRUE(j.faixaAviso->isVisibleTo(&j));
    EXPECT_EQ(j.faixaAviso->text(), QStringLiteral("LUMERIO - Integra: ") + TFmPrincipal::kTextoNovosPedidos);
    EXPECT_EQ(bipes, 1);
    app.setPedidos(QJsonArray{}, QJsonArray{});
    // An empty new list takes the banner away and does not beep, so the count stays at 1.
    j.TimePedidosTimer();
    EXPECT_FALSE(j.faixaAviso->isVisibleTo(&j));
    EXPECT_EQ(bipes, 1);
}
