/*
 * Builds the orders screen from two sources: a local database query fills the cards and the
 * details pane, and the iFood service does the work on orders and the store. Two selections are
 * kept apart: m_cartao is the order last clicked or viewed, and m_detalhe is the order whose row
 * was really loaded. The buttons under the pane act on m_detalhe, while the icons on a card act on
 * the id captured when the card was built. Cards are thrown away and rebuilt on each load, so an
 * order is followed by its id and not by its widget. The service's signals bring the screen up to
 * date, and closing or destroying the screen closes a store that is still open.
 */
#include "delivery/uifoodPedidos.h"

#include "core/Dialogs.h"
#include "core/uFuncoes.h"
#include "delivery/PedidosIFood.h"
#include "delivery/RelatorioPedidoIFood.h"
#include "delivery/ServicoIFood.h"
#include "delivery/uifoodDialogos.h"
#include "platform/reports/Output.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace delivery {

using core::Params;

namespace {

// The screen keeps the service as a reference, so a missing one has to be caught before m_servico
// is bound. The caller's service wins, then the program's own, and with neither the constructor
// throws and no screen exists.
ServicoIFood &servicoOu(ServicoIFood *s)
{
    if (!s)
        s = servicoIFood();
    if (!s)
        throw std::runtime_error("O serviço do iFood não está disponível nesta instalação.");
    return *s;
}

// The object name is what findChild and style sheet id selectors look up, so it has to stay equal
// to the member's name for code that finds labels that way.
QLabel *rotulo(QWidget *pai, const char *nome)
{
    auto *l = new QLabel(pai);
    l->setObjectName(QLatin1String(nome));
    return l;
}

QToolButton *icone(QWidget *pai, const QString &dica)
{
    auto *b = new QToolButton(pai);
    b->setText(dica);
    b->setToolTip(dica);
    return b;
}

} // namespace

// ---- card ----

CartaoPedidoIFood::CartaoPedidoIFood(QWidget *parent) : QFrame(parent)
{
    setFrameShape(QFrame::StyledPanel);
    auto *g = new QGridLayout(this);
    lbCliente = rotulo(this, "lbCliente");
    lbHora = rotulo(this, "lbHora");
    lbPedido = rotulo(this, "lbPedido");
    lbTotal = rotulo(this, "lbTotal");
    lbTelefone = rotulo(this, "lbTelefone");
    lbBairro = rotulo(this, "lbBairro");
    lbTipo = rotulo(this, "lbTipo");
    lbStatus = rotulo(this, "lbStatus");
    g->addWidget(lbCliente, 0, 0, 1, 2);
    g->addWidget(lbHora, 0, 2);
    g->addWidget(lbPedido, 1, 0);
    g->addWidget(lbTotal, 1, 1);
    g->addWidget(lbTipo, 1, 2);
    g->addWidget(lbTelefone, 2, 0);
    g->addWidget(lbBairro, 2, 1);
    g->addWidget(lbStatus, 2, 2);
    auto *icones = new QHBoxLayout;
    btCancelar = icone(this, QStringLiteral("Cancelar Pedido"));
    btConfirmar = icone(this, QStringLiteral("Confirmar"));
    btSaiuEntrega = icone(this, QStringLiteral("Saiu para Entrega"));
    btImprimir = icone(this, QStringLiteral("Imprimir"));
    btVisualizar = icone(this, QStringLiteral("Visualisar pedido"));
    for (QToolButton *b : {btCancelar, btConfirmar, btSaiuEntrega, btImprimir, btVisualizar})
        icones->addWidget(b);
    g->addLayout(icones, 3, 0, 1, 3);
}

void CartaoPedidoIFood::destaca(bool sim)
{
    m_destacado = sim;
    setStyleSheet(sim ? QStringLiteral("CartaoPedidoIFood { background-color: #FFF8DC; }") : QString());
}

// A press on a label reaches the frame because QLabel ignores plain presses, so nearly the whole
// card selects the order. The tool buttons take their own presses, so using an icon does not
// select the card.
void CartaoPedidoIFood::mousePressEvent(QMouseEvent *ev)
{
    QFrame::mousePressEvent(ev);
    emit selecionado();
}

void CartaoPedidoIFood::enterEvent(QEnterEvent *ev)
{
    QFrame::enterEvent(ev);
    destaca(true);
}

void CartaoPedidoIFood::leaveEvent(QEvent *ev)
{
    QFrame::leaveEvent(ev);
    destaca(false);
}

// ---- screen ----

TfrmifoodPedidos::TfrmifoodPedidos(QWidget *owner, ServicoIFood *servico)
    : core::TfrmModelo(owner), m_servico(servicoOu(servico))
{
    setWindowTitle(QStringLiteral("Pedidos iFood"));
    auto *raiz = new QVBoxLayout(pnPrincipal);

    auto *topo = new QHBoxLayout;
    btnAtualizar = new QPushButton(QStringLiteral("Atualizar"), pnPrincipal);
    btnAbreLoja = new QPushButton(QStringLiteral("Abrir sua loja"), pnPrincipal);
    btPausarLoja = new QPushButton(QStringLiteral("Pausar Loja"), pnPrincipal);
    lblStatusLoja = rotulo(pnPrincipal, "lblStatusLoja");
    topo->addWidget(btnAtualizar);
    topo->addWidget(btnAbreLoja);
    topo->addWidget(btPausarLoja);
    topo->addWidget(lblStatusLoja, 1);
    raiz->addLayout(topo);

    auto *filtros = new QHBoxLayout;
    auto *gbStatus = new QGroupBox(QStringLiteral("Status"), pnPrincipal);
    auto *ls = new QHBoxLayout(gbStatus);
    rgStatus = new QButtonGroup(this);
    const QStringList opcoes{QStringLiteral("0 - Novos Pedidos"), QStringLiteral("1 - Pedidos Cancelados"),
                             QStringLiteral("2 - Entrega"), QStringLiteral("3 - Todos")};
    // The button id is the option's index, and filtroStatus hands that number to the queries.
    // Reordering the texts therefore changes what is filtered: 0 to 2 add a condition and 3 adds
    // none.
    for (int i = 0; i < opcoes.size(); ++i) {
        auto *r = new QRadioButton(opcoes[i], gbStatus);
        rgStatus->addButton(r, i);
        ls->addWidget(r);
    }
    rgStatus->button(3)->setChecked(true);
    filtros->addWidget(gbStatus);
    filtros->addWidget(new QLabel(QStringLiteral("Data dos Pedidos"), pnPrincipal));
    edDataPedidos = new QDateEdit(pnPrincipal);
    edDataPedidos->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    edDataPedidos->setCalendarPopup(true);
    filtros->addWidget(edDataPedidos);
    btLocalizar = new QPushButton(QStringLiteral("Localizar"), pnPrincipal);
    btOk = new QPushButton(QStringLiteral("ok"), pnPrincipal);
    filtros->addWidget(btLocalizar);
    filtros->addWidget(btOk);
    raiz->addLayout(filtros);

    auto *corpo = new QHBoxLayout;
    auto *rolagem = new QScrollArea(pnPrincipal);
    rolagem->setWidgetResizable(true);
    pnCartoes = new QWidget(rolagem);
    layCartoes = new QVBoxLayout(pnCartoes);
    // The stretch stays the last item of the layout and pushes the cards to the top.
    // CarregaCartoes relies on it being there when it works out where to insert.
    layCartoes->addStretch(1);
    rolagem->setWidget(pnCartoes);
    corpo->addWidget(rolagem, 2);

    auto *gbDetalhe = new QGroupBox(QStringLiteral("Detalhes do Pedido"), pnPrincipal);
    auto *ld = new QGridLayout(gbDetalhe);
    int linha = 0;
    // Adds one title and value row and moves linha on. The label pointer is taken by reference
    // because the lambda assigns the member itself.
    const auto par = [&](const QString &titulo, QLabel *&l, const char *nome) {
        l = rotulo(gbDetalhe, nome);
        ld->addWidget(new QLabel(titulo, gbDetalhe), linha, 0);
        ld->addWidget(l, linha++, 1);
    };
    par(QStringLiteral("Subtotal:"), lbSubtotal, "lbSubtotal");
    par(QStringLiteral("Taxa de Entrega:"), lbTaxa, "lbTaxa");
    par(QStringLiteral("Total:"), lbTotal, "lbTotal");
    par(QStringLiteral("Data Agendada:"), lbDataAgendada, "lbDataAgendada");
    par(QStringLiteral("Hora Agendada:"), lbHoraAgendada, "lbHoraAgendada");
    par(QStringLiteral("Localizador:"), lbLocalizador, "lbLocalizador");
    par(QStringLiteral("Pagamento:"), lbPagamento, "lbPagamento");
    par(QStringLiteral("Troco:"), lbTroco, "lbTroco");
    par(QStringLiteral("Valor Pago:"), lbValorPago, "lbValorPago");
    // The discount's title is a label of its own, not a fixed text as in the rows above, because
    // it changes with who pays for the discount.
    lbTituloDesconto = rotulo(gbDetalhe, "lbTituloDesconto");
    lbDesconto = rotulo(gbDetalhe, "lbDesconto");
    ld->addWidget(lbTituloDesconto, linha, 0);
    ld->addWidget(lbDesconto, linha++, 1);
    lbInformacao = rotulo(gbDetalhe, "lbInformacao");
    lbTipoEntrega = rotulo(gbDetalhe, "lbTipoEntrega");
    ld->addWidget(lbInformacao, linha++, 0, 1, 2);
    ld->addWidget(lbTipoEntrega, linha++, 0, 1, 2);
    // By now linha is one past the last row used, so the spare height goes to an empty row and the
    // details stay together at the top.
    ld->setRowStretch(linha, 1);
    corpo->addWidget(gbDetalhe, 1);
    raiz->addLayout(corpo, 1);

    btSaiuEntrega = novoBotao("btSaiuEntrega", QStringLiteral("Saiu para entrega"));
    btProntoRetirada = novoBotao("btProntoRetirada", QStringLiteral("Pronto para retirada"));
    btConfirmarEntrega = novoBotao("btConfirmarEntrega", QStringLiteral("Confirmar Entrega"));
    btFechar = novoBotao("btFechar", QStringLiteral("Fechar"));

    core::conecta(btnAtualizar, this, &TfrmifoodPedidos::BtnAtualizarClick);
    core::conecta(btnAbreLoja, this, &TfrmifoodPedidos::btnAbreLojaClick);
    core::conecta(btLocalizar, this, &TfrmifoodPedidos::btLocalizarClick);
    // Both buttons run the same search, so a change to btLocalizarClick reaches the two of them.
    core::conecta(btOk, this, &TfrmifoodPedidos::btLocalizarClick);
    core::conecta(btPausarLoja, this, &TfrmifoodPedidos::btPausarLojaClick);
    core::conecta(btSaiuEntrega, this, &TfrmifoodPedidos::btSaiuEntregaClick);
    core::conecta(btProntoRetirada, this, &TfrmifoodPedidos::btProntoRetiradaClick);
    core::conecta(btConfirmarEntrega, this, &TfrmifoodPedidos::btConfirmarEntregaClick);
    core::conecta(btFechar, this, &TfrmifoodPedidos::btFecharClick);
    // A new status option reloads the cards at once, but the details follow it only at the next
    // filtered load. idClicked answers to user clicks alone, so the setChecked calls in the
    // constructor and in FormShow do not start a query.
    core::conecta(rgStatus, &QButtonGroup::idClicked, this, [this] { CarregaCartoes(); });

    // The service's news: a polling cycle ended, the store status changed, the store was opened or closed.
    connect(&m_servico, &ServicoIFood::pedidosAtualizados, this, [this] {
        // The cards come first, then the details of the remembered card with the filters on. An
        // order that no longer fits the date or the status option therefore leaves the pane blank
        // after a cycle. With no card chosen, the pane is not touched.
        core::guardedFundo([this] {
            CarregaCartoes();
            if (!m_cartao.isEmpty())
                CarregaDetalhes(m_cartao, true);
        });
    });
    connect(&m_servico, &ServicoIFood::statusLojaAtualizado, this, [this] { mostraStatusLoja(); });
    connect(&m_servico, &ServicoIFood::lojaAlternada, this, [this](bool aberta) { mostraLoja(aberta); });
    // The signal reports later changes, while the service may already have the store open when the
    // screen is built, so the button is set once by hand.
    mostraLoja(m_servico.lojaAberta());
    limpaDetalhes();
}

// However the screen goes (closed, rejected or freed), the polling stops with it.
TfrmifoodPedidos::~TfrmifoodPedidos()
{
    // alternaLoja is a toggle, so the test is what keeps this from opening a closed store. After a
    // normal close, closeEvent has already switched it off and nothing happens here.
    if (m_servico.lojaAberta())
        m_servico.alternaLoja();
}

void TfrmifoodPedidos::showEvent(QShowEvent *ev)
{
    core::TfrmModelo::showEvent(ev);
    // Qt sends a show event each time the window appears, for example after being hidden, but the
    // opening work belongs to the first one. The flag is set before FormShow runs, so a failure
    // there does not make the next show repeat it.
    if (m_mostrado)
        return;
    m_mostrado = true;
    core::guarded([this] { FormShow(); });
}

void TfrmifoodPedidos::closeEvent(QCloseEvent *ev)
{
    if (m_servico.lojaAberta())
        m_servico.alternaLoja();
    core::TfrmModelo::closeEvent(ev);
}

void TfrmifoodPedidos::FormShow()
{
    rgStatus->button(3)->setChecked(true);
    // The date comes from the service's clock, the same one CarregaCartoes uses for today, so the
    // date filter and the cards start on the same day.
    edDataPedidos->setDate(m_servico.relogio().date());
    // The local orders are shown even when the platform cannot be reached.
    try {
        m_servico.abre();
    } catch (...) {
        // The cards are loaded before the error goes on to the guarded call in showEvent. The
        // refresh below is then skipped, as it would need the platform again.
        CarregaCartoes();
        throw;
    }
    BtnAtualizarClick();
    btLocalizarClick();
}

// The details are reloaded only when the service returns true, but the cards are rebuilt in either
// case, even after a failure. That last call stands outside the try, so a database error while
// loading the cards still reaches the caller.
void TfrmifoodPedidos::BtnAtualizarClick()
{
    try {
        if (m_servico.Buscar_Pedidos())
            btLocalizarClick();
    } catch (const std::exception &) {
        // a refresh failure is not shown
    }
    CarregaCartoes();
}

void TfrmifoodPedidos::btnAbreLojaClick()
{
    // The button's text is not changed here. It follows the lojaAlternada signal through
    // mostraLoja, so it also stays right when the store is switched from elsewhere.
    m_servico.alternaLoja();
}

void TfrmifoodPedidos::mostraLoja(bool aberta)
{
    // The button offers the opposite of the current state: an open store shows the closing text in
    // red, a closed one the opening text in green.
    btnAbreLoja->setText(aberta ? QStringLiteral("Fechar sua loja") : QStringLiteral("Abrir sua loja"));
    btnAbreLoja->setStyleSheet(aberta ? QStringLiteral("color: #F62817;") : QStringLiteral("color: #41A317;"));
}

void TfrmifoodPedidos::mostraStatusLoja()
{
    const platform::StatusLojaIFood &s = m_servico.statusLoja();
    if (s.available) {
        // The platform's own subtitle takes the place of the fixed text only while the store is
        // available. A closed store shows the fixed text even when a subtitle came with the
        // status.
        lblStatusLoja->setText(s.messageSubtitle.isEmpty() ? QStringLiteral("IFOOD: Loja ABERTA") : s.messageSubtitle);
        lblStatusLoja->setStyleSheet(QStringLiteral("color: green;"));
    } else {
        lblStatusLoja->setText(QStringLiteral("IFOOD: Loja FECHADA"));
        lblStatusLoja->setStyleSheet(QStringLiteral("color: red;"));
    }
}

int TfrmifoodPedidos::filtroStatus() const
{
    // checkedId gives -1 when no option is checked. The callers test for 0 to 2, so -1 and 3 both
    // mean no status filter.
    return rgStatus->checkedId();
}

void TfrmifoodPedidos::CarregaCartoes()
{
    // Deleting a card also takes it out of the layout, and its buttons and connections go with it.
    // The list is cleared right after, so no pointer to a dead card is left in it.
    for (CartaoPedidoIFood *c : std::as_const(cartoes))
        delete c;
    cartoes.clear();
    // The position matches the option's id: 0 asks for PLC, 1 for CAN and 2 for CON. Option 3 lies
    // outside the array and is kept away from it by the range test below.
    static const char *codigos[] = {"PLC", "CAN", "CON"};
    const int f = filtroStatus();
    // The cards are always those of the current day by the service's clock. The date edit plays no
    // part here; it narrows only the details.
    Params p{{QStringLiteral("hoje"), m_servico.relogio().date()}};
    QString sql = QStringLiteral(
        "select e.correlation_id, e.status_code, e.hora_ifood, e.ref_pedido, p.cliente, p.total_pedido, p.telefone, "
        "p.bairro, p.tipo_ped from vw_ifood_events e join pedidos_ifood p on p.id_ifood = e.correlation_id "
        "where e.data_ifood = :hoje");
    if (f >= 0 && f < 3) {
        // The condition and its parameter are added together, so the query never names a parameter
        // that was not supplied.
        sql += QStringLiteral(" and e.status_code = :codigo");
        p.append({QStringLiteral("codigo"), QString::fromLatin1(codigos[f])});
    }
    sql += QStringLiteral(" order by e.hora_ifood desc");
    const core::Result r = m_servico.conexao().exec(sql, p);
    for (int i = 0; i < r.rowCount(); ++i) {
        auto *c = new CartaoPedidoIFood(pnCartoes);
        c->orderId = r.field(i, QStringLiteral("correlation_id")).asString();
        c->codigo = r.field(i, QStringLiteral("status_code")).asString();
        c->lbCliente->setText(r.field(i, QStringLiteral("cliente")).asString());
        // Eight characters keep hours, minutes and seconds and drop a fraction: "14:05:09.123"
        // becomes "14:05:09".
        c->lbHora->setText(r.field(i, QStringLiteral("hora_ifood")).asString().left(8));
        c->lbPedido->setText(r.field(i, QStringLiteral("ref_pedido")).asString());
        c->lbTotal->setText(formataReaisIFood(r.field(i, QStringLiteral("total_pedido")).asCurrency()));
        c->lbTelefone->setText(r.field(i, QStringLiteral("telefone")).asString());
        c->lbBairro->setText(r.field(i, QStringLiteral("bairro")).asString());
        c->lbTipo->setText(tipoCartaoIFood(r.field(i, QStringLiteral("tipo_ped")).asString()));
        c->lbStatus->setText(textoEventoIFood(c->codigo));
        c->lbStatus->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(corEventoIFood(c->codigo)));
        // The handlers run long after this loop has ended, so each one holds its own copy of the
        // id and not a pointer to the card.
        const QString id = c->orderId;
        connect(c, &CartaoPedidoIFood::selecionado, this, [this, id] { core::guarded([&] { selecionaCartao(id); }); });
        core::conecta(c->btCancelar, &QToolButton::clicked, this, [this, id] { cancelarPedido(id); });
        core::conecta(c->btConfirmar, &QToolButton::clicked, this, [this, id] { confirmarPedido(id); });
        core::conecta(c->btSaiuEntrega, &QToolButton::clicked, this, [this, id] { saiuEntrega(id); });
        core::conecta(c->btImprimir, &QToolButton::clicked, this, [this, id] { imprimir(id); });
        core::conecta(c->btVisualizar, &QToolButton::clicked, this, [this, id] { visualizarPedido(id); });
        // Inserting before the final stretch keeps the order of the query, newest first. With only
        // the stretch present count() is 1 and the first card goes to index 0; the second then
        // goes to index 1.
        layCartoes->insertWidget(layCartoes->count() - 1, c);
        cartoes.append(c);
    }
}

void TfrmifoodPedidos::limpaDetalhes()
{
    // An empty orderId in m_detalhe is the sign that no order is loaded; the buttons under the
    // pane and detalheTem test for it.
    m_detalhe = {};
    for (QLabel *l : {lbSubtotal, lbTaxa, lbTotal, lbDataAgendada, lbHoraAgendada, lbLocalizador, lbPagamento, lbTroco,
                      lbValorPago, lbTituloDesconto, lbDesconto, lbInformacao, lbTipoEntrega})
        l->clear();
}

void TfrmifoodPedidos::CarregaDetalhes(QString orderId, bool filtro, int ateStatus)
{
    // The pane is cleared before the query, so an order that is not found leaves it blank with an
    // empty m_detalhe. leDetalhe and despachaOuRetira depend on this to tell that nothing was
    // loaded.
    limpaDetalhes();
    if (orderId.isEmpty())
        return;
    core::Connection &c = m_servico.conexao();
    Params p{{QStringLiteral("id"), orderId}};
    // The join asks for at least one event other than CAN, so an order that has only cancellation
    // events is not loaded. It can also return the same order several times, once per event; only
    // the first row is read.
    QString sql = QStringLiteral(
        "select p.* from pedidos_ifood p join vw_ifood_events e on e.correlation_id = p.id_ifood "
        "where p.id_ifood = :id and e.status_code <> 'CAN'");
    if (filtro) {
        sql += QStringLiteral(" and p.datadia = :data");
        p.append({QStringLiteral("data"), edDataPedidos->date()});
        // The option's number is compared directly with the local status here, whereas the cards
        // compare an event code. With option 2 the cards look for CON and this query looks for
        // status 2.
        const int f = filtroStatus();
        if (f >= 0 && f < 3) {
            sql += QStringLiteral(" and p.status = :status");
            p.append({QStringLiteral("status"), f});
        }
    }
    if (ateStatus >= 0) {
        sql += QStringLiteral(" and p.status <= :ate");
        p.append({QStringLiteral("ate"), ateStatus});
    }
    sql += QStringLiteral(" order by p.status desc");
    const core::Result r = c.exec(sql, p);
    if (r.isEmpty())
        return;
    const auto campo = [&r](const char *nome) { return r.field(0, QLatin1String(nome)); };
    m_detalhe.orderId = orderId;
    m_detalhe.status = campo("status").asInt();
    m_detalhe.tipDelivery = campo("tip_delivery").asString();
    m_detalhe.dataAgendada = campo("data_agendada").asDate();
    // The time is stored as text, so it is cut to eight characters before parsing. A text that
    // does not fit gives an invalid QTime, which prints as an empty label.
    m_detalhe.horaAgendada = QTime::fromString(campo("hora_agendada").asString().left(8), QStringLiteral("hh:mm:ss"));
    lbSubtotal->setText(campo("valor_produtos").asCurrency().toBr(2));
    lbTaxa->setText(campo("delivere").asCurrency().toBr(2));
    lbTotal->setText(campo("total_pedido").asCurrency().toBr(2));
    lbDataAgendada->setText(m_detalhe.dataAgendada.toString(QStringLiteral("dd/MM/yyyy")));
    lbHoraAgendada->setText(m_detalhe.horaAgendada.toString(QStringLiteral("hh:mm:ss")));
    lbLocalizador->setText(campo("localizador").asString());

    const core::Result pag = c.exec(
        QStringLiteral("select name, issuer, tipo_pagto, troco, valorpago from pagamento_ifood where id_ifood = :id"), Params{{QStringLiteral("id"), orderId}});
    // Only the first payment row is shown. Without one, the three labels stay empty from the
    // clearing above.
    if (!pag.isEmpty()) {
        lbPagamento->setText(textoPagamentoIFood(pag.field(0, 0).asString(), pag.field(0, 1).asString(), pag.field(0, 2).asString()));
        lbTroco->setText(pag.field(0, 3).asCurrency().toBr(2));
        lbValorPago->setText(pag.field(0, 4).asCurrency().toBr(2));
    }
    // Discounts are added up per payer: two MERCHANT rows of 5,00 and 3,00 show as "R$ 8,00" under
    // the store's title. The first group in resp_cupom order is the one shown, and a value other
    // than MERCHANT gets the iFood title.
    const core::Result desc = c.exec(
        QStringLiteral("select resp_cupom, sum(valor_desc) from ifood_cupom where id_food = :id group by resp_cupom "
                       "order by resp_cupom"),
        Params{{QStringLiteral("id"), orderId}});
    if (!desc.isEmpty()) {
        const QString resp = desc.field(0, 0).asString();
        lbTituloDesconto->setText(resp == QLatin1String("MERCHANT") ? QStringLiteral("Desconto Loja:")
                                                                    : QStringLiteral("Desconto Ifood:"));
        lbDesconto->setText(QStringLiteral("R$ ") + desc.field(0, 1).asCurrency().toBr(2));
    }
    QString info;
    const QString documento = campo("customerdocumentnumber").asString();
    if (!documento.isEmpty())
        info = QStringLiteral("Incluir CPF Nota Fiscal:") + documento;
    const QString extra = campo("info_extra").asString();
    // The separator appears only when there is a document number before it, so either part can
    // stand alone.
    if (!extra.isEmpty())
        info += (info.isEmpty() ? QString() : QStringLiteral(" | ")) + extra;
    lbInformacao->setText(info);
    lbTipoEntrega->setText(textoTipoEntregaIFood(campo("tipo_ped").asString(), campo("tip_entrega").asString(),
                                                 m_detalhe.tipDelivery, campo("indor_mesa").asString()));
}

void TfrmifoodPedidos::selecionaCartao(const QString &orderId)
{
    // The order is remembered so that later refreshes and the search button can load it again.
    // This first load leaves the filters out, so a clicked card shows its order whatever the date
    // edit says.
    m_cartao = orderId;
    CarregaDetalhes(orderId, false);
}

void TfrmifoodPedidos::btLocalizarClick()
{
    CarregaDetalhes(m_cartao, true);
}

void TfrmifoodPedidos::cancelarPedido(const QString &orderId)
{
    // The event code is read from the card on screen, and a code that rules out cancelling ends
    // the action without a message. An id with no card passes this check and goes on to the
    // dialog.
    for (CartaoPedidoIFood *c : std::as_const(cartoes))
        if (c->orderId == orderId && cancelamentoRecusadoIFood(c->codigo))
            return;
    TFrmiFoodCancelar d(this, m_servico, orderId);
    core::dialogs().exec(&d);
    // The fetch and the reload follow whatever the dialog's outcome was. Unlike in
    // BtnAtualizarClick, a failure of the fetch is not swallowed here.
    m_servico.Buscar_Pedidos();
    CarregaCartoes();
}

void TfrmifoodPedidos::confirmarPedido(const QString &orderId)
{
    if (perguntaIFood(this, QStringLiteral("Confirmar o pedido para produção?")))
        m_servico.confirma(orderId);
    // The polling cycle runs after a No as well. The cards are not reloaded here; that comes from
    // the pedidosAtualizados signal at the end of a cycle.
    m_servico.cicloPolling();
}

TfrmifoodPedidos::Detalhe TfrmifoodPedidos::leDetalhe(const QString &orderId)
{
    // Details already in the pane are used as they are; otherwise they are loaded, which also
    // changes what the pane shows. The result is a copy, so a later reload does not alter it, and
    // its orderId is empty when the order was not found.
    if (!detalheTem(orderId))
        CarregaDetalhes(orderId, false);
    return m_detalhe;
}

// The id is taken by value because the buttons pass m_detalhe.orderId, which is cleared by any
// reload on the way. Status 0 goes through the schedule check and the question. For a pickup,
// status 2 only repeats the message and any other status above 0 does nothing. A delivery with a
// status above 0 skips to the reload and the printing.
void TfrmifoodPedidos::despachaOuRetira(QString orderId, bool retirada)
{
    const Detalhe d = leDetalhe(orderId);
    if (d.orderId.isEmpty())
        return;
    if (retirada && d.status == 2) {
        core::informacao(QStringLiteral("Cliente já pode retirar seu pedido!"), QStringLiteral("Mensagem"));
        return;
    }
    if (retirada && d.status > 0)
        return;
    if (d.status == 0) {
        // An empty text means the order may go now. Otherwise it is the reason to show, worked out
        // from the service's clock, the scheduled date and time and the kind of delivery.
        const QString recusa = recusaAgendamentoIFood(m_servico.relogio(), d.dataAgendada, d.horaAgendada, d.tipDelivery, retirada);
        if (!recusa.isEmpty()) {
            core::erro(recusa, QStringLiteral("Mensagem"));
            return;
        }
        QPushButton *b = retirada ? btProntoRetirada : btSaiuEntrega;
        if (perguntaIFood(this, retirada ? QStringLiteral("Confirmar a retirada do pedido pelo cliente?")
                              : QStringLiteral("Confirmar saída do pedido?"))) {
            b->setEnabled(false);
            // The button is disabled during the service call to keep out a second click. The
            // destructor enables it again when the block is left, also when the service throws.
            struct Reabilita {
                QPushButton *b;
                ~Reabilita() { b->setEnabled(true); }
            } reabilita{b};
            if (retirada) {
                m_servico.prontoRetirada(orderId);
                core::informacao(QStringLiteral("Cliente já pode retirar seu pedido!"), QStringLiteral("Mensagem"));
            } else {
                m_servico.despacha(orderId);
            }
        }
    }
    // The service call may have changed the status, so the pane is read again without filters.
    // Printing goes ahead only if that load found the order.
    CarregaDetalhes(orderId, false);
    if (detalheTem(orderId))
        imprimir(orderId);
}

void TfrmifoodPedidos::saiuEntrega(const QString &orderId)
{
    despachaOuRetira(orderId, false);
}

void TfrmifoodPedidos::btSaiuEntregaClick()
{
    despachaOuRetira(m_detalhe.orderId, false);
}

void TfrmifoodPedidos::btProntoRetiradaClick()
{
    despachaOuRetira(m_detalhe.orderId, true);
}

void TfrmifoodPedidos::btConfirmarEntregaClick()
{
    // This acts on the order shown in the pane, which may differ from the remembered card, and
    // does nothing while the pane is empty.
    if (m_detalhe.orderId.isEmpty())
        return;
    if (perguntaIFood(this, QStringLiteral("Confirma a entrega do Pedido?")))
        m_servico.confirmaEntrega(m_detalhe.orderId);
    CarregaDetalhes(m_detalhe.orderId, false);
}

void TfrmifoodPedidos::imprimir(const QString &orderId)
{
    // The report is kept in a member, so it outlives this call until the next print replaces it. A
    // null result also replaces the previous report, and no preview opens.
    m_relatorio = MontaRelatorioPedidoIFood(m_servico.conexao(), orderId);
    if (!m_relatorio)
        return;
    reports::PreviewOptions o;
    o.title = m_relatorio->relatorio.title;
    o.job.title = o.title;
    reports::showPreview(m_relatorio->relatorio.prepare(), o);
}

void TfrmifoodPedidos::visualizarPedido(const QString &orderId)
{
    // The card is set first because the refresh after the dialog reloads the details through
    // m_cartao. The last load then applies the filters and accepts only a local status up to 2, so
    // an order beyond that leaves the pane blank.
    m_cartao = orderId;
    TFrmifoodConfirmaPedidos d(this, m_servico, orderId);
    core::dialogs().exec(&d);
    BtnAtualizarClick();
    CarregaDetalhes(orderId, true, 2);
}

void TfrmifoodPedidos::btPausarLojaClick()
{
    TfrmStatusLoja d(this, m_servico);
    core::dialogs().exec(&d);
}

// Closing switches the polling off (closeEvent).
void TfrmifoodPedidos::btFecharClick()
{
    close();
}

} // namespace delivery
