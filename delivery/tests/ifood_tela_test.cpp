// The iFood orders screen driven headless: cards by filter with their texts and colours, the details labels,
// dispatch and pickup with their date checks and the printing, acceptance, cancellation, the order report,
// the store status and the pauses, and closing while the bell's job runs.
#include "core/RegistroTelas.h"
#include "delivery/RelatorioPedidoIFood.h"
#include "delivery/Telas.h"
#include "delivery/tests/ifood_apoio.h"
#include "delivery/uifoodDialogos.h"
#include "delivery/uifoodPedidos.h"
#include "platform/reports/Output.h"
#include "testsupport/forms_apoio.h"

#include <QButtonGroup>
#include <QEnterEvent>
#include <QJsonDocument>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>

using namespace ifood;
using apoio::linhas;
using delivery::CartaoPedidoIFood;
using delivery::TfrmifoodPedidos;
using testsupport::ShownDialog;
using testsupport::ifood::OpcoesPedido;

namespace {

// The fixture base supplies the service, the fake server, the recorded dialogs and the clock. The
// helpers here add the form and read its public card list, so the tests look at the same widgets
// an operator would see.
class Tela : public Fixture {
protected:
    // Shows the form without running it modally, so control comes back to the test. The caller
    // owns the form through the pointer, and a reset destroys it before the fixture's service
    // goes.
    std::unique_ptr<TfrmifoodPedidos> abre()
    {
        auto f = std::make_unique<TfrmifoodPedidos>(nullptr, &servico);
        f->show();
        return f;
    }
    // Searches the form's current cards and gives nullptr when the order has none. Tests call it
    // again after each action rather than hold a card pointer across a refresh of the list.
    CartaoPedidoIFood *cartao(TfrmifoodPedidos &f, const QString &id)
    {
        for (CartaoPedidoIFood *c : f.cartoes)
            if (c->orderId == id)
                return c;
        return nullptr;
    }
    // Gives one line per card with six fields joined by a bar, in the order of the form's list, so
    // a single comparison checks the sorting as well as the texts. Only the first declaration of
    // the status label's style sheet is kept, which means the colour has to come first there.
    QStringList textosCartoes(TfrmifoodPedidos &f)
    {
        QStringList l;
        for (CartaoPedidoIFood *c : f.cartoes)
            l << QStringList{c->lbPedido->text(), c->lbCliente->text(), c->lbTotal->text(), c->lbTipo->text(),
                             c->lbStatus->text(), c->lbStatus->styleSheet().section(QLatin1Char(';'), 0, 0)}
                     .join(QLatin1Char('|'));
        return l;
    }
    // Counts printed orders by the modal window titled "Pedido iFood". The count covers what was
    // shown since the last dialogos.clear(), so each step clears first to count only its own
    // printing.
    int impressoes() const
    {
        int n = 0;
        // The comparison yields 0 or 1, so adding it counts the matches.
        for (const ShownDialog &s : dialogos.shown())
            n += s.kind == ShownDialog::Modal && s.title == QLatin1String("Pedido iFood");
        return n;
    }
    // One order with only its placement event, polled and imported.
    void umPedido(const OpcoesPedido &o)
    {
        // The event id derives from the order id, so several orders in one test do not collide:
        // "o-1" gives "ev-o-1", the id the acceptance test expects to see acknowledged.
        novoPedido(o, QStringLiteral("ev-") + o.id, momento(14, 0));
        ciclo();
    }
};

} // namespace

// Six orders, one for each status code, are imported in a single cycle, then the cards are
// compared under the default filter and under each narrower one.
TEST_F(Tela, CardsShowTextsAndColoursOfEachCodeByFilter)
{
    const char *codigos[] = {"PLC", "CFM", "RTP", "DSP", "CON", "CAN"};
    for (int i = 0; i < 6; ++i) {
        const QString id = QStringLiteral("o-%1").arg(i);
        OpcoesPedido o = opcoes("", "");
        o.id = id;
        o.displayId = QString::number(300 + i);
        // Even indexes are deliveries and odd ones takeouts. This pairs DSP with a takeout (303),
        // whose card still reads EM ENTREGA: the status text follows the event code, not the order
        // type.
        o.tipo = i % 2 ? QStringLiteral("TAKEOUT") : QStringLiteral("DELIVERY");
        novoPedido(o, QStringLiteral("p-%1").arg(i), momento(13, i));
        // Order 0 needs no second event because its placement already stands for PLC. The others
        // get theirs from 13:31 on, later than every placement (13:00 to 13:05), so the status
        // event is the latest for its order.
        if (i > 0)
            fake.adicionaEvento(QStringLiteral("s-%1").arg(i), QString::fromLatin1(codigos[i]), id, iso(momento(13, 30 + i)));
    }
    ciclo();
    auto f = abre();
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Pedidos iFood"));
    EXPECT_EQ(f->rgStatus->checkedButton()->text(), QStringLiteral("3 - Todos"));
    EXPECT_EQ(f->lblStatusLoja->text(), QStringLiteral("IFOOD: Loja ABERTA"));
    EXPECT_TRUE(f->lblStatusLoja->styleSheet().contains(QStringLiteral("green")));
    // Cards run from the newest order to the oldest. Deliveries total 57,50 and takeouts 52,50;
    // the difference is the 5,00 delivery fee.
    EXPECT_EQ(textosCartoes(*f),
              (QStringList{"305|Ana Souza|R$ 52,50|RETIRADA|CANCELADO|color: #F62817",
                           "304|Ana Souza|R$ 57,50|DELIVERY|CONCLUIDO|color: #6698FF",
                           "303|Ana Souza|R$ 52,50|RETIRADA|EM ENTREGA|color: #E9AB17",
                           "302|Ana Souza|R$ 57,50|DELIVERY|PRONTO P/ RETIRADA|color: #307D7E",
                           "301|Ana Souza|R$ 52,50|RETIRADA|CONFIRMADO|color: #41A317",
                           "300|Ana Souza|R$ 57,50|DELIVERY|NOVO PEDIDO|color: #307D7E"}));
    // Pairs each filter button's id with the only order it should leave: 0 keeps the new one, 1
    // the cancelled one and 2 the concluded one. The confirmed, ready and dispatched orders appear
    // under none of these three.
    const QList<QPair<int, QString>> filtros{{0, QStringLiteral("300")}, {1, QStringLiteral("305")}, {2, QStringLiteral("304")}};
    for (const auto &[id, ref] : filtros) {
        f->rgStatus->button(id)->click();
        // Asserted rather than expected, because the next line indexes the first card and would
        // read past an empty list.
        ASSERT_EQ(f->cartoes.size(), 1) << id;
        EXPECT_EQ(f->cartoes[0]->lbPedido->text(), ref) << id;
    }
    // The card under the mouse is highlighted.
    CartaoPedidoIFood *c = f->cartoes[0];
    // Enter and leave events are built by hand, as no real pointer moves over a headless window.
    // sendEvent delivers at once and does not take ownership, so events on the stack work and the
    // highlight can be read on the next line.
    QEnterEvent entra(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(c, &entra);
    EXPECT_TRUE(c->destacado());
    QEvent sai(QEvent::Leave);
    QCoreApplication::sendEvent(c, &sai);
    EXPECT_FALSE(c->destacado());
}

// The first order has change, a discount and a document number; the second is a table order
// without a discount. Selecting them in turn shows both that the labels fill and that values of
// the earlier order do not linger.
TEST_F(Tela, SelectingACardFillsTheDetailLabels)
{
    OpcoesPedido d = opcoes("o-del", "101");
    d.dinheiroComTroco = true;
    d.beneficio = true;
    umPedido(d);
    umPedido(opcoes("o-mesa", "102", "INDOOR"));
    auto f = abre();
    f->selecionaCartao(QStringLiteral("o-del"));
    EXPECT_EQ(f->lbSubtotal->text(), QStringLiteral("52,50"));
    EXPECT_EQ(f->lbTaxa->text(), QStringLiteral("5,00"));
    // The total is subtotal plus fee minus discount: 52,50 + 5,00 - 6,00 = 51,50.
    EXPECT_EQ(f->lbTotal->text(), QStringLiteral("51,50"));
    EXPECT_EQ(f->lbPagamento->text(), QStringLiteral("DINHEIRO - Cobrar do Cliente"));
    // Change is the amount handed over minus the total: 100,00 - 51,50 = 48,50.
    EXPECT_EQ(f->lbTroco->text(), QStringLiteral("48,50"));
    EXPECT_EQ(f->lbValorPago->text(), QStringLiteral("100,00"));
    EXPECT_EQ(f->lbTituloDesconto->text(), QStringLiteral("Desconto Ifood:"));
    EXPECT_EQ(f->lbDesconto->text(), QStringLiteral("R$ 6,00"));
    EXPECT_EQ(f->lbInformacao->text(), QStringLiteral("Incluir CPF Nota Fiscal:12345678909 | Sem cebola"));
    EXPECT_EQ(f->lbTipoEntrega->text(), QStringLiteral("Entrega em Domicílio Imediata"));
    EXPECT_EQ(f->lbLocalizador->text(), QStringLiteral("55443322"));
    f->selecionaCartao(QStringLiteral("o-mesa"));
    EXPECT_EQ(f->lbPagamento->text(), QStringLiteral("Cartão Crédito VISA Pagto Online Via Ifood"));
    EXPECT_EQ(f->lbTipoEntrega->text(), QStringLiteral("Entrega Na Mesa: "));
    // This order has no benefit, so the 6,00 left by the previous selection must have been
    // cleared.
    EXPECT_TRUE(f->lbDesconto->text().isEmpty());
}

TEST_F(Tela, ScheduledForTomorrowIsRefusedDispatchTodayAndPrintsNothing)
{
    OpcoesPedido s = opcoes("o-agd", "102");
    s.timing = QStringLiteral("SCHEDULED");
    // The last argument moves the moment one day ahead, so the scheduled date differs from the
    // fixture's current day, and that is what makes the dispatch refuse.
    s.agendadoInicio = iso(momento(19, 30, 1));
    umPedido(s);
    auto f = abre();
    // Drops whatever opening the form recorded, so the message list below holds only what the
    // dispatch shows.
    dialogos.clear();
    f->saiuEntrega(QStringLiteral("o-agd"));
    EXPECT_EQ(apoio::mensagens(dialogos),
              QStringList{QStringLiteral("Data de Entrega não corresponde a Data Agendada pelo Cliente")});
    EXPECT_EQ(dialogos.shown()[0].icon, core::MsgIcon::Error);
    // The refusal comes before every effect: nothing is printed, nothing is posted and the stored
    // status stays 0.
    EXPECT_EQ(impressoes(), 0);
    EXPECT_TRUE(fake.chamadas("POST", QStringLiteral("/order/v1.0/orders/o-agd/dispatch")).isEmpty());
    EXPECT_EQ(linhas(QStringLiteral("select status from pedidos_ifood")), QStringLiteral("0"));
}

TEST_F(Tela, DecliningTheDispatchStillPrintsAndYesDispatches)
{
    umPedido(opcoes("o-1", "201"));
    auto f = abre();
    dialogos.clear();
    // Answers are queued before the call, because the question is raised and answered inside
    // saiuEntrega. A No stops the post to the server but not the printing.
    dialogos.answer(core::MsgResult::No);
    f->saiuEntrega(QStringLiteral("o-1"));
    EXPECT_EQ(apoio::mensagens(dialogos), QStringList{QStringLiteral("Confirmar saída do pedido?")});
    EXPECT_EQ(impressoes(), 1);
    EXPECT_TRUE(fake.chamadas("POST", QStringLiteral("/order/v1.0/orders/o-1/dispatch")).isEmpty());

    dialogos.clear();
    dialogos.answer(core::MsgResult::Yes);
    f->saiuEntrega(QStringLiteral("o-1"));
    EXPECT_EQ(fake.chamadas("POST", QStringLiteral("/order/v1.0/orders/o-1/dispatch")).size(), 1);
    EXPECT_EQ(linhas(QStringLiteral("select status from pedidos_ifood")), QStringLiteral("1"));
    // The whole list is compared, so it also shows that the declined attempt asked for no wait;
    // only the confirmed dispatch adds the 5000 one.
    EXPECT_EQ(esperas, QList<int>{5000});
    // Dispatching must leave the button usable for the next order once the wait is over.
    EXPECT_TRUE(f->btSaiuEntrega->isEnabled());
    EXPECT_EQ(impressoes(), 1);
    // A dispatched order only prints.
    dialogos.clear();
    f->saiuEntrega(QStringLiteral("o-1"));
    EXPECT_TRUE(apoio::mensagens(dialogos).isEmpty());
    EXPECT_EQ(impressoes(), 1);
    // The fake keeps its calls across dialogos.clear(), so a count still at 1 means the third call
    // posted nothing.
    EXPECT_EQ(fake.chamadas("POST", QStringLiteral("/order/v1.0/orders/o-1/dispatch")).size(), 1);
}

// Follows a takeout through its stored statuses: 2 once it is ready for pickup and 3 once delivery
// is confirmed. A second click on the pickup button must repeat the notice without asking,
// printing or posting again.
TEST_F(Tela, PickupOnAReadyOrderOnlySaysTheCustomerMayCollect)
{
    umPedido(opcoes("o-1", "201", "TAKEOUT"));
    auto f = abre();
    // The buttons work on the selected order, so a card has to be selected before the click;
    // saiuEntrega, by contrast, is given the id directly.
    f->selecionaCartao(QStringLiteral("o-1"));
    dialogos.clear();
    dialogos.answer(core::MsgResult::Yes);
    f->btProntoRetirada->click();
    EXPECT_EQ(apoio::mensagens(dialogos), (QStringList{QStringLiteral("Confirmar a retirada do pedido pelo cliente?"),
                                                       QStringLiteral("Cliente já pode retirar seu pedido!")}));
    EXPECT_EQ(fake.chamadas("POST", QStringLiteral("/order/v1.0/orders/o-1/readyToPickup")).size(), 1);
    EXPECT_EQ(linhas(QStringLiteral("select status from pedidos_ifood")), QStringLiteral("2"));
    EXPECT_EQ(impressoes(), 1);
    dialogos.clear();
    f->btProntoRetirada->click();
    // No question appears this time, which is why no answer was queued before the click.
    EXPECT_EQ(apoio::mensagens(dialogos), QStringList{QStringLiteral("Cliente já pode retirar seu pedido!")});
    EXPECT_EQ(impressoes(), 0);
    EXPECT_EQ(fake.chamadas("POST", QStringLiteral("/order/v1.0/orders/o-1/readyToPickup")).size(), 1);
    dialogos.answer(core::MsgResult::Yes);
    f->btConfirmarEntrega->click();
    EXPECT_EQ(linhas(QStringLiteral("select status from pedidos_ifood")), QStringLiteral("3"));
}

TEST_F(Tela, CancellationWithTheOrdersReasonAndRefusedForCancelledOrders)
{
    umPedido(opcoes("o-1", "201"));
    // The reasons belong to this order alone. Two are offered, so that choosing the second one
    // tells the selected row apart from a default of the first.
    fake.setMotivos(QStringLiteral("o-1"),
                    QJsonArray{QJsonObject{{QStringLiteral("cancelCodeId"), QStringLiteral("501")},
                                           {QStringLiteral("description"), QStringLiteral("Problemas de sistema")}},
                               QJsonObject{{QStringLiteral("cancelCodeId"), QStringLiteral("503")},
                                           {QStringLiteral("description"), QStringLiteral("Item indisponível")}}});
    auto f = abre();
    // The handler plays the operator in the modal dialog: it receives the open dialog, works its
    // widgets, and its return value stands for the dialog's result. It is queued before the click
    // because the click runs the whole exchange before returning.
    dialogos.answerDialog([](QDialog *d) {
        auto *c = qobject_cast<delivery::TFrmiFoodCancelar *>(d);
        EXPECT_EQ(c->windowTitle(), QStringLiteral("Cancelar Pedido"));
        EXPECT_EQ(c->grMotivos->horizontalHeaderItem(0)->text(), QStringLiteral("Motivo do cancelamento"));
        EXPECT_EQ(c->grMotivos->rowCount(), 2);
        // Row 1 is the reason with code 503, the code the request body must carry further down.
        c->grMotivos->selectRow(1);
        c->btCancelarPedido->click();
        return int(QDialog::Accepted);
    });
    dialogos.answer(core::MsgResult::Yes);
    cartao(*f, QStringLiteral("o-1"))->btCancelar->click();
    const auto c = fake.chamadas("POST", QStringLiteral("/order/v1.0/orders/o-1/requestCancellation"));
    ASSERT_EQ(c.size(), 1);
    EXPECT_TRUE(c[0].corpo.contains("\"cancellationCode\":\"503\""));
    EXPECT_EQ(linhas(QStringLiteral("select status_code from vw_ifood_events")), QStringLiteral("CAN"));
    // Guards the dereference that follows. The cancelled order keeps its card, since the form is
    // still on the filter that shows all orders.
    ASSERT_NE(cartao(*f, QStringLiteral("o-1")), nullptr);
    EXPECT_EQ(cartao(*f, QStringLiteral("o-1"))->lbStatus->text(), QStringLiteral("CANCELADO"));
    // A cancelled order is refused silently.
    dialogos.clear();
    cartao(*f, QStringLiteral("o-1"))->btCancelar->click();
    EXPECT_TRUE(dialogos.shown().isEmpty());
}

TEST_F(Tela, ViewAndAcceptWritesOneCopyAndConfirms)
{
    OpcoesPedido d = opcoes("o-1", "201");
    d.beneficio = true;
    umPedido(d);
    auto f = abre();
    dialogos.answerDialog([](QDialog *dlg) {
        auto *c = qobject_cast<delivery::TFrmifoodConfirmaPedidos *>(dlg);
        EXPECT_EQ(c->windowTitle(), QStringLiteral("Confirmar Pedido do iFood"));
        EXPECT_EQ(c->lbCliente->text(), QStringLiteral("Ana Souza"));
        EXPECT_EQ(c->grItens->rowCount(), 2);
        EXPECT_EQ(c->grItens->item(0, 7)->text(), QStringLiteral("42"));
        EXPECT_EQ(c->grItens->item(0, 2)->text(), QStringLiteral("20,00")); // money in the locale's form
        EXPECT_EQ(c->lbTotal->text(), QStringLiteral("51,50"));
        EXPECT_EQ(c->grComplementos->rowCount(), 2);
        // The acceptance is done by the dialog's own button, so the confirm call is made while the
        // dialog is still open.
        c->btAceitar->click();
        return int(QDialog::Accepted);
    });
    cartao(*f, QStringLiteral("o-1"))->btVisualizar->click();
    EXPECT_EQ(fake.chamadas("POST", QStringLiteral("/order/v1.0/orders/o-1/confirm")).size(), 1);
    EXPECT_EQ(fake.reconhecidos(), QStringList{QStringLiteral("ev-o-1")});
    // The order was already imported by polling, so a count of 1 in each table shows that
    // accepting it does not write a second copy.
    for (const char *t : {"pedidos_ifood", "pagamento_ifood", "ifood_cupom"})
        EXPECT_EQ(linhas(QStringLiteral("select count(*) from %1").arg(QLatin1String(t))), QStringLiteral("1")) << t;
    EXPECT_EQ(linhas(QStringLiteral("select count(*) from pedidos_subitens_ifood")), QStringLiteral("2"));
    // Accepting also makes the order the detailed one, although the test never selects its card.
    EXPECT_EQ(f->pedidoDetalhe(), QStringLiteral("o-1"));
}

TEST_F(Tela, ConfirmOnACardAsksAndPollsAfterEitherAnswer)
{
    umPedido(opcoes("o-1", "201"));
    auto f = abre();
    // Importing the order has already polled, so the count is taken as a baseline. The end value
    // of polls + 2 is one poll after the No and one after the Yes.
    const int polls = fake.chamadas("GET", QStringLiteral("/events/v1.0/events:polling")).size();
    dialogos.answer(core::MsgResult::No);
    cartao(*f, QStringLiteral("o-1"))->btConfirmar->click();
    EXPECT_TRUE(fake.chamadas("POST", QStringLiteral("/order/v1.0/orders/o-1/confirm")).isEmpty());
    dialogos.answer(core::MsgResult::Yes);
    cartao(*f, QStringLiteral("o-1"))->btConfirmar->click();
    EXPECT_EQ(fake.chamadas("POST", QStringLiteral("/order/v1.0/orders/o-1/confirm")).size(), 1);
    EXPECT_EQ(fake.chamadas("GET", QStringLiteral("/events/v1.0/events:polling")).size(), polls + 2);
    EXPECT_EQ(linhas(QStringLiteral("select status_code from vw_ifood_events")), QStringLiteral("CFM"));
}

TEST_F(Tela, OrderReportShowsTheOrderItemsComplementsAndTotals)
{
    OpcoesPedido d = opcoes("o-1", "101");
    d.dinheiroComTroco = true;
    d.beneficio = true;
    umPedido(d);
    auto r = delivery::MontaRelatorioPedidoIFood(servico.conexao(), QStringLiteral("o-1"));
    ASSERT_TRUE(r);
    // The payment amount is the order's total of 51,50, not the 100,00 the customer hands over.
    EXPECT_EQ(r->relatorio.variables.value(QStringLiteral("PAGAMENTOS")).toString(), QStringLiteral("DINHEIRO CASH 51,50"));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("pedido.pdf"));
    // The report is rendered to a real PDF and read back as text, so the check covers the printed
    // page and not just the data. The temporary directory removes the file when the test ends.
    reports::exportPdf(r->relatorio.prepare(), pdf);
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // Also fails when pdftotext is not installed, since a process that never started does not
    // finish; the text checks would otherwise run on an empty string.
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString texto = QString::fromUtf8(p.readAllStandardOutput());
    // Both sides are simplified before comparing, so column padding and line breaks from the
    // layout do not matter. The amounts add up: 2 x 20,00 + 3,00 + 2,00 + 7,50 = 52,50, then +
    // 5,00 - 6,00 = 51,50.
    for (const char *t : {"*** PEDIDO 101***", "Cliente: Ana Souza", "ITENS DO PEDIDO", "2 UN X-Burger 20,00",
                          "Obs: Bem passado", "+ 2 Bacon extra 3,00", "+ 1 Queijo 2,00", "1 UN Refrigerante 7,50",
                          "Valor Total dos Itens: 52,50", "Taxa de Entrega: 5,00", "Desconto (LOJA): 0,00",
                          "Desconto (IFOOD): 6,00", "VALOR TOTAL: 51,50", "FORMA DE PAGAMENTO",
                          "DINHEIRO - Cobrar do Cliente", "CPF: 12345678909", "Cep: 01001000"})
        EXPECT_TRUE(texto.simplified().contains(QString::fromUtf8(t).simplified())) << t << "\n" << texto.toStdString();
    // An unknown order gives an empty result instead of a blank report, so callers have to test it
    // before use.
    EXPECT_FALSE(delivery::MontaRelatorioPedidoIFood(servico.conexao(), QStringLiteral("nenhum")));
}

TEST_F(Tela, StoreStatusLabelAndDialogWithItsPauses)
{
    fake.setStatusLoja(QJsonArray{QJsonObject{
        {QStringLiteral("available"), false},
        {QStringLiteral("message"), QJsonObject{{QStringLiteral("title"), QStringLiteral("Fechada")},
                                                {QStringLiteral("subtitle"), QStringLiteral("Fora do horário")}}},
        {QStringLiteral("validations"),
         QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("is-connected")},
                                {QStringLiteral("message"), QJsonObject{{QStringLiteral("title"), QStringLiteral("Conectada")}}}},
                    QJsonObject{{QStringLiteral("id"), QStringLiteral("unavailabilities")},
                                {QStringLiteral("message"), QJsonObject{{QStringLiteral("title"), QStringLiteral("Pausada")},
                                                                        {QStringLiteral("subtitle"), QStringLiteral("Até 16h")},
                                                                        {QStringLiteral("description"), QStringLiteral("Falta gás")}}}}}}}});
    auto f = abre();
    // The form is already open here: refreshing the status in the service is enough to change its
    // label.
    servico.atualizaStatusLoja();
    EXPECT_EQ(f->lblStatusLoja->text(), QStringLiteral("IFOOD: Loja FECHADA"));
    EXPECT_TRUE(f->lblStatusLoja->styleSheet().contains(QStringLiteral("red")));

    // Two handlers are queued in the order the dialogs open. The pause button clicked in this one
    // opens the second dialog, so the second handler runs nested inside that click.
    dialogos.answerDialog([](QDialog *d) {
        auto *s = qobject_cast<delivery::TfrmStatusLoja *>(d);
        EXPECT_EQ(s->windowTitle(), QStringLiteral("Status Loja"));
        EXPECT_EQ(s->lbConexao->text(), QStringLiteral("Conectada"));
        // isHidden reads the box's own flag, while isVisible would also depend on the dialog
        // around it being on screen.
        EXPECT_FALSE(s->gbPausa->isHidden());
        EXPECT_EQ(s->lbPausaDescricao->text(), QStringLiteral("Falta gás"));
        s->btPausar->click();
        return int(QDialog::Rejected);
    });
    dialogos.answerDialog([](QDialog *d) {
        auto *p = qobject_cast<delivery::TFrmPausaProg *>(d);
        EXPECT_EQ(p->windowTitle(), QStringLiteral("Pausar Restaurante"));
        EXPECT_EQ(p->edMinutos->text(), QStringLiteral("30"));
        p->btInserir->click(); // no description: nothing
        EXPECT_EQ(p->grPausas->rowCount(), 0);
        p->edDescricao->setText(QStringLiteral("Falta gás"));
        // Text that is not a number is accepted and falls back to 30 minutes, as the length of the
        // posted interruption shows below.
        p->edMinutos->setText(QStringLiteral("abc"));
        p->btInserir->click();
        EXPECT_EQ(p->grPausas->rowCount(), 1);
        // Deletion works on the selected row, so the row is selected first.
        p->grPausas->selectRow(0);
        p->btExcluir->click();
        EXPECT_EQ(p->grPausas->rowCount(), 0);
        return int(QDialog::Rejected);
    });
    f->btPausarLoja->click();
    const auto criadas = fake.chamadas("POST", QStringLiteral("/merchant/v1.0/merchants/merchant-1/interruptions"));
    // Exactly one post: the attempt without a description never reached the server.
    ASSERT_EQ(criadas.size(), 1);
    const QJsonObject corpo = QJsonDocument::fromJson(criadas[0].corpo).object();
    const QDateTime inicio = QDateTime::fromString(corpo.value(QStringLiteral("start")).toString(), Qt::ISODate);
    const QDateTime fim = QDateTime::fromString(corpo.value(QStringLiteral("end")).toString(), Qt::ISODate);
    EXPECT_EQ(inicio.secsTo(fim), 30 * 60);
    // The pause starts at the fixture's clock, sent in UTC, so the expected value is converted as
    // well.
    EXPECT_EQ(inicio, agora.toUTC());
}

// The bell's job belongs to the service and reads on its own connection: the screen may go while it runs.
TEST_F(Tela, ClosingTheScreenWhileTheBellRunsIsSafe)
{
    // The order is only placed on the fake server, not polled, so that opening the store is what
    // brings it in and sets off the bell.
    novoPedido(opcoes("o-1", "201"), QStringLiteral("e1"), momento(14, 0));
    auto f = abre();
    servico.alternaLoja(); // opens the store: one cycle, the bell's job starts
    EXPECT_TRUE(servico.lojaAberta());
    f->btFechar->click();
    // The form is destroyed before the wait below, so a job that still touched it would be working
    // on freed memory.
    f.reset();
    EXPECT_FALSE(servico.lojaAberta());
    // Waits for the bell's job to end, then lets the event loop deliver what it queued for this
    // thread; only after both is the count of running bells expected to be 0.
    servico.aguardaToques();
    QCoreApplication::processEvents();
    EXPECT_EQ(servico.tocando(), 0);
    EXPECT_TRUE(avisos.sons.contains(QStringLiteral("telefonetocando1.wav")));
    EXPECT_EQ(avisos.avisos, QStringList{QStringLiteral("Chegou novo pedido | Possui 1 pedidos para confirmar!")});
    // Freed without "Fechar" (a modal screen rejected), the polling stops too.
    f = abre();
    servico.alternaLoja();
    EXPECT_EQ(f->btnAbreLoja->text(), QStringLiteral("Fechar sua loja"));
    // Here only the destructor runs, without the close button, and it must still close the store.
    f.reset();
    EXPECT_FALSE(servico.lojaAberta());
}

TEST_F(Tela, RegisteredForTheMainFormAndTheDesk)
{
    // Empties the registry first, so finding the screen afterwards proves that registraTelas put
    // it there.
    core::limpaRegistroTelas();
    delivery::registraTelas();
    EXPECT_TRUE(core::telaDisponivel(QStringLiteral("TfrmifoodPedidos")));
    // The registry creates the screen by name with no service argument, so the service has to be
    // set beforehand.
    delivery::setServicoIFood(&servico);
    std::unique_ptr<QDialog> t(core::criaTela(QStringLiteral("TfrmifoodPedidos"), {}));
    EXPECT_NE(qobject_cast<TfrmifoodPedidos *>(t.get()), nullptr);
    // The screen is destroyed while its service is still set. The pointer is then cleared because
    // the service belongs to the fixture and would dangle in later tests.
    t.reset();
    delivery::setServicoIFood(nullptr);
}
