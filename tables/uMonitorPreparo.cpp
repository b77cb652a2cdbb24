/*
 * Shows the items sent to a preparation place as a column of cards and lets staff move each one
 * on. ConsultaProducao reads the rows with a single query, and CarregaQuadro throws the old cards
 * away and builds new ones from them, asking CorCartaoProducao for the text colour. The timer, the
 * place box and both card buttons all end in CarregaQuadro. Progress therefore lives only in the
 * flags b_producao and b_entregue of vendaitem, which the buttons write and the query filters on.
 */
#include "tables/uMonitorPreparo.h"

#include "core/AppContext.h"
#include "core/Database.h"
#include "core/Projeto.h"
#include "core/uMenu.h"
#include "core/uPadrao.h"
#include "settings_print/ChavesConfiguracao.h"
#include "settings_print/ImpressaoProducao.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace tables {

// The mode works through two flags. Mode 1 takes items whose b_producao is true or null; any other
// mode takes those with b_producao false that are not yet marked b_entregue. An item with ite_013
// at zero or null never appears, even when cod_impressora is 0 and the place filter is off.
QList<ItemProducao> ConsultaProducao(int id_empresa, int tipo_exibicao, int cod_impressora)
{
    // The left joins keep an item on the board when its product, table or waiter has no row, and
    // coalesce then turns the nulls into empty text or zero. A quantidade_impressao of 0 or null
    // falls back to ite_002.
    const core::Result r = core::conexao().exec(QStringLiteral(
        "select case v.ven_024 when 'M' then coalesce(m.mes_002, '') when 'D' then 'DELIVERY' "
        "         when 'C' then 'COMANDA ' || coalesce(v.ven_026::text, '') else 'VENDA' end as mesa_delivery, "
        "  coalesce(v.ven_029, 0) as nro_venda, vi.ite_001 as item, vi.ven_001 as id_venda, vi.mat_001 as cod_produto, "
        "  ") + settings_print::SqlProdutoComTamanho(QStringLiteral("vi"), QStringLiteral("mat")) + QStringLiteral(" as produto, "
        "  coalesce(nullif(vi.quantidade_impressao, 0), vi.ite_002, 0) as quantidade, coalesce(vi.item_fracionado, 0) as item_fracionado, "
        "  coalesce(vi.numero_pedido, 0) as numero_pedido, coalesce(fn_string_opcionais(vi.ven_001, vi.ite_001, vi.emp_001, false), '') as opcionais, "
        "  case when u.usu_002 is null then '' else 'GARÇOM: ' || u.usu_002 end as garcom, "
        "  to_char(localtimestamp - vi.data_hora_lancamento, 'HH24:MI') as tempo_producao, coalesce(mat.tempo_producao, 0) as tempo "
        "from vendaitem vi "
        "join venda v on v.ven_001 = vi.ven_001 and v.emp_001 = vi.emp_001 "
        "left join materiais mat on mat.mat_001 = vi.mat_001 and mat.emp_001 = vi.emp_001 "
        "left join desc_tamanho_material dt on dt.id_empresa = vi.emp_001 "
        "left join mesa m on m.mes_001 = v.ven_025 and m.emp_001 = v.emp_001 "
        "left join usuarios u on u.usu_001 = vi.gar_001 "
        "where vi.emp_001 = :emp and vi.sit_001 = 4 and vi.ite_013 > 0 and v.sit_001 not in (0, 1, 2) "
        "  and case when :modo = 1 then coalesce(vi.b_producao, true) "
        "           else not coalesce(vi.b_producao, true) and not coalesce(vi.b_entregue, false) end "
        "  and (:imp = 0 or vi.ite_013 = :imp) "
        "order by vi.ven_001, vi.ite_001"),
        core::Params{{QStringLiteral("emp"), id_empresa}, {QStringLiteral("modo"), tipo_exibicao}, {QStringLiteral("imp"), cod_impressora}});
    QList<ItemProducao> out;
    for (int i = 0; i < r.rowCount(); ++i) {
        // The names passed here must match the column aliases of the query above.
        auto f = [&](const char *n) { return r.field(i, QLatin1String(n)); };
        ItemProducao it;
        it.mesa_delivery = f("mesa_delivery").asString();
        it.nro_venda = f("nro_venda").asInt();
        it.item = f("item").asInt();
        it.id_venda = f("id_venda").asInt();
        it.cod_produto = f("cod_produto").asInt();
        it.produto = f("produto").asString();
        it.item_fracionado = f("item_fracionado").asInt();
        const core::Quantity q = f("quantidade").asQuantity();
        const QString fracao = settings_print::QuantidadeTicket(q, true);
        // A fraction is shown only when the item is flagged as fractioned and the ticket text
        // begins with "1/"; in every other case the quantity is written with two decimals.
        it.quantidade = it.item_fracionado > 0 && fracao.startsWith(QLatin1String("1/")) ? fracao : q.toBr(2);
        it.numero_pedido = f("numero_pedido").asInt();
        it.opcionais = f("opcionais").asString();
        it.garcom = f("garcom").asString();
        it.tempo_producao = f("tempo_producao").asString();
        it.tempo = f("tempo").asInt();
        out << it;
    }
    return out;
}

// With a production time of 20 minutes and "00:32" elapsed, the wait is past "00:20" and 32 falls
// in the 30 to 44 band, so the result is yellow. With a production time of 40 the same wait gives
// no colour.
QColor CorCartaoProducao(int tempoMinutos, const QString &decorrido)
{
    // Padding to two digits gives both texts the same "HH:MM" shape, so comparing them as text
    // orders them by time: 95 minutes become "01:35".
    const QString producao = QStringLiteral("%1:%2").arg(tempoMinutos / 60, 2, 10, QLatin1Char('0')).arg(tempoMinutos % 60, 2, 10, QLatin1Char('0'));
    const QStringList hm = decorrido.split(QLatin1Char(':'));
    // value() yields an empty string for a missing part and toInt() then gives 0, so empty text
    // counts as no wait instead of failing.
    const int minutos = hm.value(0).toInt() * 60 + hm.value(1).toInt();
    if (decorrido > producao) {
        // The limits are tested from the longest down because the first match returns. An overdue
        // wait below 15 minutes matches none and keeps the normal colour.
        if (minutos >= 45)
            return QColor(0xFF, 0x00, 0x00);
        if (minutos >= 30)
            return QColor(0xFF, 0xFF, 0x00);
        if (minutos >= 15)
            return QColor(0x00, 0x80, 0x00);
    }
    return {};
}

// Any tipo other than 2 becomes production mode, so the rest of the class has just two values to
// handle.
TfrmMonitorpreparo::TfrmMonitorpreparo(QWidget *owner, int tipo)
    : TfrmModelo(owner), tipo_exibicao(tipo == 2 ? 2 : 1)
{
    setWindowTitle(core::tituloComCabecalho(tipo_exibicao == 1 ? QStringLiteral("Monitor de Produção")
                                                                 : QStringLiteral("Monitor de Entrega")));
    auto *raiz = new QVBoxLayout(pnPrincipal);
    auto *topo = new QHBoxLayout;
    lbTitulo = new QLabel(tipo_exibicao == 1 ? QStringLiteral("MONITOR DE PRODUÇÃO") : QStringLiteral("MONITOR DE ENTREGA"), pnPrincipal);
    lbTitulo->setObjectName(QStringLiteral("lbTitulo"));
    topo->addWidget(lbTitulo);
    const struct {
        const char *texto, *cor;
    } legenda[] = {{"Até 15 minutos", "#E8F3FF"}, {"15 a 30 minutos", "#64FF64"}, {"30 a 45 minutos", "#FFFF32"}, {"Acima de 45 min.", "#FF6464"}};
    for (const auto &l : legenda) {
        // The captions are plain char literals with accented letters, hence fromUtf8 here, while
        // the colour codes are pure ASCII.
        auto *lb = new QLabel(QString::fromUtf8(l.texto), pnPrincipal);
        lb->setStyleSheet(QStringLiteral("background-color: %1; padding: 2px;").arg(QLatin1String(l.cor)));
        topo->addWidget(lb);
    }
    cbLocal = new QComboBox(pnPrincipal);
    cbLocal->setObjectName(QStringLiteral("cbLocal"));
    // The position in this list is the printer number given to ConsultaProducao: 0 for all, 1 for
    // Balcão, up to 5 for Bar 2. Reordering the entries would change what each one filters.
    cbLocal->addItems({QStringLiteral("Todos locais"), QStringLiteral("Balcão"), QStringLiteral("Cozinha"), QStringLiteral("Bar"),
                       QStringLiteral("Cozinha 2"), QStringLiteral("Bar 2")});
    // The saved index is clamped to 0 to 5, so a value outside the list still selects an entry.
    // This runs before the signal is connected, since a reload at this point would find no
    // m_lista.
    cbLocal->setCurrentIndex(qBound(0, settings_print::chaves::PRE_INDICEMONITORPRODUCAO.ler(), cbLocal->count() - 1));
    topo->addWidget(cbLocal);
    raiz->addLayout(topo);

    auto *rolagem = new QScrollArea(pnPrincipal);
    rolagem->setWidgetResizable(true);
    m_quadro = new QWidget(rolagem);
    m_lista = new QVBoxLayout(m_quadro);
    // The stretch stays the last entry of the layout and pushes the cards to the top;
    // CarregaQuadro relies on it being there.
    m_lista->addStretch();
    rolagem->setWidget(m_quadro);
    raiz->addWidget(rolagem, 1);

    connect(cbLocal, &QComboBox::currentIndexChanged, this, [this] { core::guarded([this] { cbLocalChange(); }); });
    tmAtualiza = new QTimer(this);
    tmAtualiza->setInterval(10000);
    connect(tmAtualiza, &QTimer::timeout, this, [this] { core::guarded([this] { tmAtualizaTimer(); }); });
    // Loading once by hand fills the board at opening; the timer's first tick comes only 10
    // seconds later.
    CarregaQuadro();
    tmAtualiza->start();
    resize(1000, 700);
}

void TfrmMonitorpreparo::CarregaQuadro()
{
    for (Cartao &c : cartoes)
        delete c.frame;
    // The entries hold bare pointers into the frames, so the list is emptied together with them.
    cartoes.clear();
    const QList<ItemProducao> itens = ConsultaProducao(core::RecProj().iEmp, tipo_exibicao, cbLocal->currentIndex());
    for (const ItemProducao &it : itens) {
        Cartao c;
        c.item = it;
        c.frame = new QFrame(m_quadro);
        c.frame->setFrameShape(QFrame::Box);
        auto *v = new QVBoxLayout(c.frame);
        // Labels stack in the order of the calls, so moving a call moves its line on the card.
        auto rotulo = [&](const QString &texto) {
            auto *lb = new QLabel(texto, c.frame);
            v->addWidget(lb);
            return lb;
        };
        c.lbLocal = rotulo(it.mesa_delivery);
        c.lbProduto = rotulo(it.quantidade + QStringLiteral(" ") + it.produto);
        c.lbPedido = rotulo(QStringLiteral("Pedido ") + QString::number(it.numero_pedido));
        c.lbOpcionais = rotulo(it.opcionais);
        c.lbGarcom = rotulo(it.garcom);
        c.lbTempo = rotulo(QStringLiteral("Tempo ") + it.tempo_producao);
        auto *botoes = new QHBoxLayout;
        // The button handlers run long after this loop has ended, so they capture plain copies of
        // the two keys and not the row reference.
        const int venda = it.id_venda, item = it.item;
        if (tipo_exibicao == 1) {
            c.btPronto = new QPushButton(QStringLiteral("Pronto"), c.frame);
            connect(c.btPronto, &QPushButton::clicked, this, [this, venda, item] { core::guarded([=, this] { Pronto(venda, item); }); });
            botoes->addWidget(c.btPronto);
        }
        c.btEntregue = new QPushButton(QStringLiteral("Entregue"), c.frame);
        connect(c.btEntregue, &QPushButton::clicked, this, [this, venda, item] { core::guarded([=, this] { Entregue(venda, item); }); });
        botoes->addWidget(c.btEntregue);
        v->addLayout(botoes);
        c.lbTempoProducao = rotulo(QStringLiteral("Tempo Produção ") + QString::number(it.tempo));
        if (tipo_exibicao == 1)
            c.cor = CorCartaoProducao(it.tempo, it.tempo_producao);
        // The rule names QLabel so that the buttons inside the frame keep their own text colour.
        if (c.cor.isValid())
            c.frame->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(c.cor.name()));
        // Inserting at count() - 1 places the card just before the stretch: the first card goes to
        // index 0, the second to 1, which keeps the query's order.
        m_lista->insertWidget(m_lista->count() - 1, c.frame);
        cartoes << c;
    }
}

void TfrmMonitorpreparo::cbLocalChange()
{
    CarregaQuadro();
}

void TfrmMonitorpreparo::tmAtualizaTimer()
{
    CarregaQuadro();
}

// Clearing b_producao takes the item out of the production query and lets the delivery query pick
// it up.
void TfrmMonitorpreparo::Pronto(int id_venda, int item)
{
    core::conexao().exec(QStringLiteral("update vendaitem set b_producao = false where ven_001 = :v and ite_001 = :i and emp_001 = :emp"),
                         core::Params{{QStringLiteral("v"), id_venda}, {QStringLiteral("i"), item}, {QStringLiteral("emp"), core::RecProj().iEmp}});
    CarregaQuadro();
}

// Both flags are written so that the item leaves both modes, even when it is delivered straight
// from the production board without "Pronto".
void TfrmMonitorpreparo::Entregue(int id_venda, int item)
{
    core::conexao().exec(QStringLiteral("update vendaitem set b_producao = false, b_entregue = true "
                                        "where ven_001 = :v and ite_001 = :i and emp_001 = :emp"),
                         core::Params{{QStringLiteral("v"), id_venda}, {QStringLiteral("i"), item}, {QStringLiteral("emp"), core::RecProj().iEmp}});
    CarregaQuadro();
}

// accept and reject both pass through here, so the chosen place is saved however the dialog
// closes. The timer stops first so that no reload follows the closing.
void TfrmMonitorpreparo::done(int r)
{
    tmAtualiza->stop();
    settings_print::chaves::PRE_INDICEMONITORPRODUCAO.gravar(cbLocal->currentIndex());
    TfrmModelo::done(r);
}

} // namespace tables
