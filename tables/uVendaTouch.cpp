/*
 * Runs the touch screen where tables and comandas are picked as tiles and their sales are opened,
 * filled, transferred and closed. qrVendaMesa holds the rows last read. The selection is the pair
 * tipoVendaSelecionada and nroMesaSelecionada, and vendaSelecionada is derived from it. atualiza
 * rereads the rows, redraws the tiles and reselects the number, which reloads the items and
 * enables the fitting actions. The action handlers check the selection, ask for permission where
 * an option demands it, run a dialog or a sale rule, and finish with atualiza so that the screen
 * follows the database.
 */
#include "tables/uVendaTouch.h"

#include "core/AppContext.h"
#include "core/Database.h"
#include "core/Dialogs.h"
#include "core/Permissoes.h"
#include "core/Projeto.h"
#include "core/RegistroTelas.h"
#include "core/SessaoOperacao.h"
#include "core/TecladoTouch.h"
#include "core/uFuncoesVenda.h"
#include "settings_print/ChavesConfiguracao.h"
#include "tables/PedidoTouch.h"
#include "tables/uControleMesaItensAcoes.h"
#include "tables/uControleMesaJuntarTransferir.h"
#include "tables/uControleMesaRelatorios.h"
#include "tables/uControleMesaRenomear.h"
#include "tables/uTransferenciaiten.h"
#include "tables/uVendaTouchAbertura.h"
#include "tables/uVendaTouchInsercao.h"

#include <QAction>
#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tables {

using namespace core;
namespace chaves = settings_print::chaves;

namespace {

// Width in pixels reserved for one column of tiles; colunasPorLargura divides by it and desenha
// makes each tile at least 4 pixels narrower.
constexpr int kLarguraTile = 64;

// The tile colour of a status (the legend's colours).
QString corStatus(int status)
{
    // ContaImpressa has no case and takes the yellow default, which the legend calls "Fechada".
    // The grey of Reservada does not appear in the legend.
    switch (status) {
    case situacao::Ativa:
        return QStringLiteral("#4BDA42");
    case situacao::Reservada:
        return QStringLiteral("#C0C0C0");
    case situacao::Aberta:
        return QStringLiteral("#F73F25");
    case situacao::AguardandoLiberacao:
        return QStringLiteral("#53B8EB");
    default:
        return QStringLiteral("#E5D434");
    }
}

} // namespace

// The order matters: leOpcoes comes before criaTela, which reads bOcultarValores, and criaTela
// comes before atualiza, which draws into pnGrade.
TfrmVendaTouch::TfrmVendaTouch(QWidget *owner) : TfrmModelo(owner)
{
    Connection &c = conexao();
    const int usuario = RecProj().iUsuario;
    acesso_mesa_usuario = TemPermissao(c, Permissao("b_acesso_venda_mesa"), usuario);
    acesso_comanda_usuario = TemPermissao(c, Permissao("b_acesso_venda_comanda"), usuario);
    acesso_touch_usuario = TemPermissao(c, Permissao("b_acesso_venda_touch"), usuario);
    // The touch right alone is not enough; the user also needs the right to tables or to comandas.
    VerificaPermissaoAcesso(acesso_touch_usuario && (acesso_mesa_usuario || acesso_comanda_usuario));
    VerificaCaixaAberto();
    leOpcoes();
    const FaixaComanda f = lerFaixaComanda(c, RecProj().iEmp);
    iNroComandaInicio = f.inicio;
    iNroComandaFim = f.fim;
    criaTela();
    // Tables come first when the user may see both kinds. This is set before atualiza because the
    // tiles are filtered by it.
    tipoVendaSelecionada = acesso_mesa_usuario ? tipo_venda::Mesa : tipo_venda::Comanda;
    atualiza();
    // Sets the captions for the kind and selects its first row, which atualiza alone does not do.
    filtra(tipoVendaSelecionada);
}

TfrmVendaTouch::~TfrmVendaTouch() = default;

// The options are read once, when the window is built, so a changed setting takes effect here only
// after the window is opened again. Most come in pairs, one for tables and one for comandas, and
// the handlers choose by the kind of the sale.
void TfrmVendaTouch::leOpcoes()
{
    bExigeGarconLancarItemMesa = chaves::CKEXIGIRGARCOMLANCARITEM.ler();
    bExigeGarconLancarItemComanda = chaves::CKEXIGIRGARCOMLANCARITEMCOMANDA.ler();
    bCouvertMesa = chaves::CKCOUVERTMESA.ler();
    bCouvertComanda = chaves::CKCOUVERTCOMANDA.ler();
    bExigeSenhaCancelamentoItemMesa = chaves::CKEXIGIRSENHACANCELAMENTOITENS.ler();
    bExigeSenhaCancelamentoItemComanda = chaves::CKEXIGIRSENHACANCELAMENTOITENSCOMANDA.ler();
    bExigirsenhacancelarmesa = chaves::CKEXIGIRSENHACANCELARMESA.ler();
    bExigirSenhaCancelamentoComanda = chaves::CKEXIGIRSENHACANCELAMENTOCOMANDA.ler();
    bExigirsenhaprefechamentomesa = chaves::CKEXIGIRSENHAPREFECHAMENTOMESA.ler();
    bExigirsenhaprefechamentocomanda = chaves::CKEXIGIRSENHAPREFECHAMENTOCOMANDA.ler();
    bExigirsenhafechamentomesa = chaves::CKEXIGIRSENHAFECHAMENTOMESA.ler();
    bExigirsenhafechamentocomanda = chaves::CKEXIGIRSENHAFECHAMENTOCOMANDA.ler();
    bExigePreFechamentoMesa = chaves::CKEXIGEPREFECHAMENTOMESA.ler();
    bExigePreFechamentoComanda = chaves::CKEXIGEPREFECHAMENTOCOMANDA.ler();
    bExigeSenhaReaberturaMesa = chaves::CKEXIGIRSENHAREABRIRMESA.ler();
    bExigeSenhaReaberturaComanda = chaves::CKEXIGIRSENHAREABRIRCOMANDA.ler();
    // There is no comanda counterpart because ValidaAcoes enables the transfer for tables only.
    bExigeSenhaTranferenciaMesa = chaves::CKEXIGIRSENHATRANSFMESA.ler();
    bAgruparItensIguaisMesa = chaves::CKAGRUPARITENSIGUAISMESA.ler();
    bAgruparItensIguaisComanda = chaves::CKAGRUPARITENSIGUAISCOMANDA.ler();
    bExigirLocalizacaoComanda = chaves::CKUTILIZAMAPA.ler();
    bOcultarValores = chaves::CKOCULTARVALORESMESA.ler();
}

// Builds the three columns (number and keypad, tiles, items of the sale), then the actions and the
// buttons that trigger them. No sale is read here; the constructor does that afterwards.
void TfrmVendaTouch::criaTela()
{
    setWindowTitle(QStringLiteral("Controle de Mesas e Comandas"));
    auto *raiz = new QHBoxLayout(pnPrincipal);

    auto *esquerda = new QVBoxLayout;
    lbTipo = new QLabel(pnPrincipal);
    QFont grande = lbTipo->font();
    grande.setPointSize(20);
    grande.setBold(true);
    lbTipo->setFont(grande);
    esquerda->addWidget(lbTipo);
    edNumero = new QLineEdit(pnPrincipal);
    edNumero->setObjectName(QStringLiteral("edNumero"));
    esquerda->addWidget(edNumero);
    pnTeclado = new QWidget(pnPrincipal);
    auto *gt = new QGridLayout(pnTeclado);
    const char *teclas[] = {"7", "8", "9", "4", "5", "6", "1", "2", "3", "0", "Del"};
    for (int i = 0; i < 11; ++i) {
        const QString rotulo = QString::fromLatin1(teclas[i]);
        auto *b = new QPushButton(rotulo, pnTeclado);
        b->setObjectName(QStringLiteral("tecla_") + rotulo);
        // The keys never take the focus, so the handler below can still see which widget the user
        // was in before touching one.
        b->setFocusPolicy(Qt::NoFocus);
        // In a dialog a push button is autoDefault, and Enter could then press one of these keys.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, rotulo] {
            if (rotulo == QLatin1String("Del")) {
                // Del is sent as a Backspace with no text. It is tested before the focus, so
                // unlike a digit it does not move to edNumero first.
                enviaTecla(Qt::Key_Backspace, QString());
            } else if (QApplication::focusWidget() != edNumero) {
                // A digit touched elsewhere goes to the number field, which takes the focus.
                edNumero->setText(edNumero->text() + rotulo);
                edNumero->setFocus();
                // The next digit goes in at the cursor, so it is put after the text already there.
                edNumero->setCursorPosition(int(edNumero->text().size()));
            } else {
                // Qt numbers the digit keys consecutively from Key_0, so the label "7" becomes
                // Key_7.
                enviaTecla(Qt::Key(Qt::Key_0 + rotulo.toInt()), rotulo);
            }
        });
        // Three keys to a row: "0" has index 9 and lands in row 3, column 0, with "Del" beside it.
        gt->addWidget(b, i / 3, i % 3);
    }
    esquerda->addWidget(pnTeclado);
    btLimpar = new QPushButton(QStringLiteral("Limpar"), pnPrincipal);
    btOK = new QPushButton(QStringLiteral("OK"), pnPrincipal);
    auto *linhaOk = new QHBoxLayout;
    linhaOk->addWidget(btLimpar);
    linhaOk->addWidget(btOK);
    esquerda->addLayout(linhaOk);
    conecta(btLimpar, edNumero, &QLineEdit::clear);
    conecta(btOK, this, &TfrmVendaTouch::btOKClick);
    conecta(edNumero, &QLineEdit::returnPressed, this, [this] { btOKClick(); });
    auto *legenda = new QLabel(QStringLiteral("<span style='color:#4BDA42'>■</span> Livre  <span style='color:#E5D434'>■</span> Fechada  "
                                              "<span style='color:#F73F25'>■</span> Ocupada  <span style='color:#53B8EB'>■</span> Ag. Limpeza"),
                               pnPrincipal);
    esquerda->addWidget(legenda);
    btExibirMesas = new QPushButton(QStringLiteral("Exibir Mesas"), pnPrincipal);
    btExibirComandas = new QPushButton(QStringLiteral("Exibir Comandas"), pnPrincipal);
    esquerda->addWidget(btExibirMesas);
    esquerda->addWidget(btExibirComandas);
    conecta(btExibirMesas, this, &TfrmVendaTouch::exibeMesas);
    conecta(btExibirComandas, this, &TfrmVendaTouch::exibeComandas);
    esquerda->addStretch();
    raiz->addLayout(esquerda);

    pnGrade = new QWidget(pnPrincipal);
    pnGrade->setObjectName(QStringLiteral("pnGrade"));
    // Constructing the layout with pnGrade as parent installs it there. desenha casts it back to
    // QGridLayout unchecked, so the type must not change.
    new QGridLayout(pnGrade);
    // With this policy Qt builds the context menu from the actions added to pnGrade further down.
    pnGrade->setContextMenuPolicy(Qt::ActionsContextMenu);
    // The filter on the grid catches resizing; each tile gets the same filter in desenha for
    // double clicks.
    pnGrade->installEventFilter(this);
    raiz->addWidget(pnGrade, 3);

    auto *direita = new QVBoxLayout;
    grdItens = new QTableWidget(0, 4, pnPrincipal);
    grdItens->setObjectName(QStringLiteral("grdItens"));
    grdItens->setHorizontalHeaderLabels({QStringLiteral("Descrição"), QStringLiteral("Valor unit."), QStringLiteral("Qtde."),
                                         QStringLiteral("Total")});
    grdItens->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdItens->verticalHeader()->hide();
    direita->addWidget(grdItens, 1);
    lbItens = new QLabel(pnPrincipal);
    lbTotalProdutos = new QLabel(pnPrincipal);
    lbItensCancelados = new QLabel(pnPrincipal);
    lbTotalVendas = new QLabel(pnPrincipal);
    lbTotalVendas->setFont(grande);
    lbTotalVendas->setVisible(!bOcultarValores);
    for (QLabel *l : {lbItens, lbTotalProdutos, lbItensCancelados, lbTotalVendas})
        direita->addWidget(l);
    raiz->addLayout(direita, 2);

    // Creates an action and stores it in the member passed by reference. The name given must start
    // with "ac", since botao below builds the button's name from the rest.
    auto acao = [this](QAction *&a, const char *nome, const QString &texto, const QKeySequence &tecla, void (TfrmVendaTouch::*h)()) {
        a = novaAcao(this, nome, texto, tecla, h);
    };
    acao(acAberturaDeMesa, "acAberturaDeMesa", QStringLiteral("Abertura [F1]"), Qt::Key_F1, &TfrmVendaTouch::acAberturaDeMesaExecute);
    acao(acPesquisarItem, "acPesquisarItem", QStringLiteral("Inserir item"), {}, &TfrmVendaTouch::acPesquisarItemExecute);
    acao(acCancelaItem, "acCancelaItem", QStringLiteral("Cancelar item"), Qt::Key_F3, &TfrmVendaTouch::acCancelaItemExecute);
    acao(acPreFechamentoImprimir, "acPreFechamentoImprimir", QStringLiteral("&Pré fechamento"), Qt::Key_F5,
         &TfrmVendaTouch::acPreFechamentoImprimirExecute);
    acao(acFecharMesa, "acFecharMesa", QStringLiteral("&Fechar mesa [F6]"), Qt::Key_F6, &TfrmVendaTouch::acFecharMesaExecute);
    acao(acTranferenciaMesa, "acTranferenciaMesa", QStringLiteral("Transferir mesa [F8]"), Qt::Key_F8,
         &TfrmVendaTouch::acTranferenciaMesaExecute);
    acao(acTranferenciaItem, "acTranferenciaItem", QStringLiteral("Tranferir itens [F9]"), Qt::Key_F9,
         &TfrmVendaTouch::acTranferenciaItemExecute);
    acao(acPagamentoAntecipado, "acPagamentoAntecipado", QStringLiteral("&Pagamento parcial [F10]"), Qt::Key_F10,
         &TfrmVendaTouch::acPagamentoAntecipadoExecute);
    acao(acReabrirMesa, "acReabrirMesa", QStringLiteral("Rea&brir mesa [Ctrl+A]"), QKeySequence(Qt::CTRL | Qt::Key_A),
         &TfrmVendaTouch::acReabrirMesaExecute);
    acao(acCancelaMesa, "acCancelaMesa", QStringLiteral("Cancelar venda"), QKeySequence(Qt::CTRL | Qt::Key_W),
         &TfrmVendaTouch::acCancelaMesaExecute);
    acao(acAlterarTituloMesa, "acAlterarTituloMesa", QStringLiteral("Alterar nome da mesa"), {},
         &TfrmVendaTouch::acAlterarTituloMesaExecute);
    acao(acLimparMesa, "acLimparMesa", QStringLiteral("Liberar mesa"), {}, &TfrmVendaTouch::acLimparMesaExecute);
    for (QAction *a : {acTranferenciaMesa, acPagamentoAntecipado, acAlterarTituloMesa, acLimparMesa})
        pnGrade->addAction(a);

    // Makes a button for an action: the name loses its first two letters and gains "bt", so
    // acFecharMesa gives btFecharMesa. The caption is fixed and does not follow the texts that
    // filtra sets on the action.
    auto botao = [this](const QString &texto, QAction *a) {
        auto *b = novoBotao(qPrintable(QStringLiteral("bt") + a->objectName().mid(2)), texto);
        connect(b, &QPushButton::clicked, a, &QAction::trigger);
        // ValidaAcoes enables and disables only the actions; this connection carries the state
        // over to the button.
        connect(a, &QAction::changed, b, [a, b] { b->setEnabled(a->isEnabled()); });
        return b;
    };
    botao(QStringLiteral("Inserir Item"), acPesquisarItem);
    botao(QStringLiteral("Cancelar Item"), acCancelaItem);
    botao(QStringLiteral("Cancelar Venda"), acCancelaMesa);
    botao(QStringLiteral("Pré Fechamento"), acPreFechamentoImprimir);
    botao(QStringLiteral("Fechar Venda"), acFecharMesa);
    botao(QStringLiteral("Transferir Mesa"), acTranferenciaMesa);
    botao(QStringLiteral("Pagamento Parcial"), acPagamentoAntecipado);
    botao(QStringLiteral("Transferir Itens"), acTranferenciaItem);
    btSair = novoBotao("btSair", QStringLiteral("Sair"));
    connect(btSair, &QPushButton::clicked, this, &QDialog::reject);

    tmAtualiza = new QTimer(this);
    // Every 30 seconds the list is read again, so sales changed from another station show up
    // without a touch.
    tmAtualiza->setInterval(30000);
    connect(tmAtualiza, &QTimer::timeout, this, [this] { guardedFundo([this] { atualiza(); }); });
    tmAtualiza->start();
    resize(1024, 700);
}

bool TfrmVendaTouch::comanda() const
{
    return ehComanda(tipoVendaSelecionada);
}

// A width of 640 gives 10 columns. A width below 64 would give 0, and the minimum of 1 keeps the
// division by m_colunas in desenha valid.
int TfrmVendaTouch::colunasPorLargura(int largura)
{
    return qMax(1, largura / kLarguraTile);
}

int TfrmVendaTouch::colunasGrade() const
{
    return m_colunas;
}

bool TfrmVendaTouch::eventFilter(QObject *obj, QEvent *ev)
{
    // A tile touched twice quickly releases its table or comanda when that is allowed.
    if (ev->type() == QEvent::MouseButtonDblClick && obj->parent() == pnGrade && qobject_cast<QToolButton *>(obj)) {
        // posicao is the index that desenha stored in the tile, and it counts within
        // linhasVisiveis. The bounds test below also covers a list that has become shorter.
        const QList<LinhaVendaAberta> l = linhasVisiveis();
        const int posicao = obj->property("posicao").toInt();
        if (posicao >= 0 && posicao < l.size()) {
            selecionaNumero(l[posicao].nro_mesa);
            // selecionaNumero has just run ValidaAcoes for this row, so the action is enabled only
            // if the row's status is AguardandoLiberacao.
            if (acLimparMesa->isEnabled())
                acLimparMesa->trigger();
        }
        // The event stops here; passed on, a button treats a double click as another press and
        // would produce a second click.
        return true;
    }
    if (obj == pnGrade && ev->type() == QEvent::Resize) {
        const int colunas = colunasPorLargura(pnGrade->width());
        // Only a change in the number of columns calls for new tiles: going from 640 to 660 pixels
        // stays at 10 and redraws nothing.
        if (colunas != m_colunas) {
            m_colunas = colunas;
            desenha();
        }
    }
    return TfrmModelo::eventFilter(obj, ev);
}

QToolButton *TfrmVendaTouch::tile(int posicao) const
{
    // Gives null when no tile has that position. Tiles waiting for deletion are not found, because
    // desenha clears their names.
    return pnGrade->findChild<QToolButton *>(QStringLiteral("tile_%1").arg(posicao));
}

// ---- the list ----

QList<LinhaVendaAberta> TfrmVendaTouch::linhasVisiveis() const
{
    // Keeps the order of qrVendaMesa. Tile positions, the search in btOKClick and the double click
    // all index this list, so they must use the same filter.
    QList<LinhaVendaAberta> out;
    for (const LinhaVendaAberta &l : qrVendaMesa)
        if (l.tipo_venda == tipoVendaSelecionada)
            out << l;
    return out;
}

// Looks for the kind as well as the number, since a table and a comanda may share a number. The
// row is returned as a copy, so a handler can go on using it after qrVendaMesa has been replaced.
std::optional<LinhaVendaAberta> TfrmVendaTouch::linhaAtual() const
{
    for (const LinhaVendaAberta &l : qrVendaMesa)
        if (l.tipo_venda == tipoVendaSelecionada && l.nro_mesa == nroMesaSelecionada)
            return l;
    return std::nullopt;
}

// The selection survives by number, not by position. If the number is no longer in the list,
// vendaSelecionada becomes 0 and the item grid is emptied.
void TfrmVendaTouch::atualiza()
{
    qrVendaMesa = lerVendasAbertas(conexao(), RecProj().iEmp, true);
    desenha();
    selecionaNumero(nroMesaSelecionada);
}

// Switches between tables and comandas using the rows already in qrVendaMesa, without reading the
// list again. The first row of the kind becomes the selection, or 0 when there is none.
void TfrmVendaTouch::filtra(const QString &tipo)
{
    tipoVendaSelecionada = tipo;
    const bool c = comanda();
    lbTipo->setText(c ? QStringLiteral("COMANDA") : QStringLiteral("MESA"));
    acFecharMesa->setText(c ? QStringLiteral("&Fechar comanda [F6]") : QStringLiteral("&Fechar mesa [F6]"));
    acReabrirMesa->setText(c ? QStringLiteral("Rea&brir comanda [Ctrl+A]") : QStringLiteral("Rea&brir mesa [Ctrl+A]"));
    acAlterarTituloMesa->setText(c ? QStringLiteral("Alterar nome da comanda") : QStringLiteral("Alterar nome da mesa"));
    acLimparMesa->setText(c ? QStringLiteral("Liberar comanda") : QStringLiteral("Liberar mesa"));
    // Only the button for the other kind can be pressed.
    btExibirMesas->setEnabled(c);
    btExibirComandas->setEnabled(!c);
    const QList<LinhaVendaAberta> l = linhasVisiveis();
    nroMesaSelecionada = l.isEmpty() ? 0 : l.first().nro_mesa;
    // The number is set above before drawing, so that the selected tile gets its thick frame.
    desenha();
    selecionaNumero(nroMesaSelecionada);
}

// btExibirMesas is enabled by filtra without regard to rights, so the right is tested here and the
// touch does nothing without it.
void TfrmVendaTouch::exibeMesas()
{
    if (acesso_mesa_usuario)
        filtra(tipo_venda::Mesa);
}

void TfrmVendaTouch::exibeComandas()
{
    if (acesso_comanda_usuario)
        filtra(tipo_venda::Comanda);
}

void TfrmVendaTouch::desenha()
{
    auto *g = static_cast<QGridLayout *>(pnGrade->layout());
    // Later: the touched tile may be the one whose event is running.
    for (QToolButton *b : pnGrade->findChildren<QToolButton *>(QString(), Qt::FindDirectChildrenOnly)) {
        g->removeWidget(b);
        b->hide();
        // Deletion waits for the event loop, so the old tile is still a child of pnGrade while the
        // new ones are made. Without its name, tile() cannot return it in place of the new one.
        b->setObjectName(QString());
        b->deleteLater();
    }
    const QList<LinhaVendaAberta> l = linhasVisiveis();
    for (int i = 0; i < l.size(); ++i) {
        auto *b = new QToolButton(pnGrade);
        b->setObjectName(QStringLiteral("tile_%1").arg(i));
        b->setText(l[i].nro_nome_mesa);
        b->setFocusPolicy(Qt::NoFocus);
        b->setMinimumSize(kLarguraTile - 4, 56);
        const bool selecionado = l[i].nro_mesa == nroMesaSelecionada;
        // Tables that carry an obs_mesa text get a smaller font, which leaves more room for the
        // caption; comandas stay at 12 points.
        const int pontos = !comanda() && !l[i].obs_mesa.isEmpty() ? 9 : 12;
        // The chosen tile keeps its size and shows a thick frame.
        b->setStyleSheet(QStringLiteral("QToolButton { background: %1; font-size: %2pt; margin: 1px; border: %3; }")
                             .arg(corStatus(l[i].status))
                             .arg(pontos)
                             .arg(selecionado ? QStringLiteral("3px solid #202020") : QStringLiteral("1px solid #808080")));
        b->setProperty("posicao", i);
        // Mouse events go to the tile itself, so the filter on pnGrade would not see a double
        // click on it.
        b->installEventFilter(this);
        conecta(b, &QToolButton::clicked, this, [this, i] { tocaTile(i); });
        // Fills row by row: with 10 columns, tile 23 lands in row 2, column 3.
        g->addWidget(b, i / m_colunas, i % m_colunas);
    }
}

// Makes the number the selection and derives the sale, the items and the enabled actions from it.
// It does not redraw the tiles, so a caller that changes the number also calls desenha to move the
// frame.
void TfrmVendaTouch::selecionaNumero(int numero)
{
    nroMesaSelecionada = numero;
    const std::optional<LinhaVendaAberta> l = linhaAtual();
    vendaSelecionada = l ? l->id_venda : 0;
    carregaItens();
    ValidaAcoes();
}

void TfrmVendaTouch::carregaItens()
{
    // A free table has no sale, and the list is then emptied without a query.
    qrVendaItem = vendaSelecionada ? lerItensLancamento(conexao(), RecProj().iEmp, vendaSelecionada, false) : QList<ItemLancamento>{};
    grdItens->setRowCount(int(qrVendaItem.size()));
    for (int i = 0; i < qrVendaItem.size(); ++i) {
        const ItemLancamento &it = qrVendaItem[i];
        grdItens->setItem(i, 0, new QTableWidgetItem(it.descricao_item));
        grdItens->setItem(i, 1, new QTableWidgetItem(it.vlrvenda.toBr(2)));
        grdItens->setItem(i, 2, new QTableWidgetItem(it.qtdevenda.toBr(3)));
        grdItens->setItem(i, 3, new QTableWidgetItem(it.valor_total.toBr(2)));
    }
    // The counts and totals below come from the row of the sale and are not added up from the
    // items. Without a row they show zero.
    const std::optional<LinhaVendaAberta> l = linhaAtual();
    lbItens->setText(QStringLiteral("Itens: %1").arg(l ? l->nro_itens : 0));
    lbTotalProdutos->setText(QStringLiteral("Total Produtos: ") + (l ? l->valor_venda : Currency()).toBr(2));
    lbItensCancelados->setText(QStringLiteral("Itens cancelados: %1").arg(l ? l->nro_itens_cancelados : 0));
    lbTotalVendas->setText(QStringLiteral("TOTAL VENDAS: ") + (l ? l->valor_venda : Currency()).toBr(2));
}

// Sets the actions from the status of the selected row. Aberta allows the work on items and
// payments; ContaImpressa leaves closing, cancelling, renaming and reopening; AguardandoLiberacao
// leaves releasing. It has to run after every change of selection, and selecionaNumero sees to
// that.
void TfrmVendaTouch::ValidaAcoes()
{
    const std::optional<LinhaVendaAberta> l = linhaAtual();
    // The -1 stands for no selected row.
    const int status = l ? l->status : -1;
    const bool itens = l && l->nro_itens > 0;
    const bool aberta = status == situacao::Aberta;
    acAberturaDeMesa->setEnabled(status == situacao::Ativa || status == situacao::Reservada);
    acPreFechamentoImprimir->setEnabled(aberta);
    acFecharMesa->setEnabled(aberta || status == situacao::ContaImpressa);
    acPagamentoAntecipado->setEnabled(aberta);
    acCancelaMesa->setEnabled(aberta || status == situacao::ContaImpressa);
    acPesquisarItem->setEnabled(aberta);
    acAlterarTituloMesa->setEnabled(aberta || status == situacao::ContaImpressa);
    acCancelaItem->setEnabled(aberta && itens);
    acTranferenciaMesa->setEnabled(aberta && !comanda());
    acTranferenciaItem->setEnabled(aberta && !comanda() && itens);
    acReabrirMesa->setEnabled(status == situacao::ContaImpressa);
    acLimparMesa->setEnabled(status == situacao::AguardandoLiberacao);
}

// ---- selection and the number ----

void TfrmVendaTouch::tocaTile(int posicao)
{
    const QList<LinhaVendaAberta> l = linhasVisiveis();
    if (posicao < 0 || posicao >= l.size())
        return;
    // A copy is taken because the handlers called further down replace the rows through atualiza.
    const LinhaVendaAberta linha = l[posicao];
    edNumero->setText(QString::number(linha.nro_mesa));
    selecionaNumero(linha.nro_mesa);
    // selecionaNumero leaves the tiles alone, so they are redrawn here to move the thick frame to
    // the touched one.
    desenha();
    switch (linha.status) {
    case situacao::Aberta:
        return;
    case situacao::Ativa:
    case situacao::Reservada: {
        const QString pergunta = linha.status == situacao::Ativa
                                     ? QStringLiteral("A mesa ainda não foi aberta, gostaria de abri-la?")
                                     : QStringLiteral("A mesa encontra-se reservada, gostaria de abrir a mesa mesmo assim?");
        // The local string pergunta hides the function of the same name, hence the core:: prefix.
        if (core::pergunta(pergunta, windowTitle()))
            abre(linha.tipo_venda, linha.nro_mesa, linha.id_mesa, linha.status);
        else
            edNumero->clear();
        return;
    }
    default:
        // Statuses without a case of their own, ContaImpressa among them, go on to reopening.
        acReabrirMesaExecute();
    }
}

void TfrmVendaTouch::btOKClick()
{
    const QString texto = edNumero->text().trimmed();
    if (texto.isEmpty()) {
        // OK on an empty field writes the selected number into it, so a second OK acts on that
        // table or comanda.
        if (nroMesaSelecionada != 0)
            edNumero->setText(QString::number(nroMesaSelecionada));
        return;
    }
    // Text that is not a number becomes 0, which the range test below refuses for comandas.
    const int numero = texto.toInt();
    const QList<LinhaVendaAberta> l = linhasVisiveis();
    for (int i = 0; i < l.size(); ++i)
        if (l[i].nro_mesa == numero) {
            tocaTile(i);
            return;
        }
    edNumero->clear();
    // A table missing from the list is reported as nonexistent, while a comanda may just not be
    // open yet, so its number is checked against the configured range instead.
    if (!comanda()) {
        informacao(QStringLiteral("Mesa inexistente!"), windowTitle());
        return;
    }
    // Both ends of the range are valid: with 1 to 200, the number 200 is accepted and 201 refused.
    // Zero and below are refused even if the range would include them.
    if (numero < iNroComandaInicio || numero > iNroComandaFim || numero <= 0) {
        informacao(QStringLiteral("Comanda inexistente!"), windowTitle());
        return;
    }
    if (pergunta(QStringLiteral("A comanda ainda não foi aberta, gostaria de abri-la?"), windowTitle()))
        abre(tipo_venda::Comanda, numero, 0, situacao::Ativa);
}

// ---- opening and items ----

ContextoMesa TfrmVendaTouch::contexto()
{
    // The settings are read afresh for each action, but the four password options below are
    // replaced by the values this window read when it opened.
    ConfiguracaoMesa cfg = lerConfiguracaoMesa();
    cfg.exigeSenhaReaberturaMesa = bExigeSenhaReaberturaMesa;
    cfg.exigeSenhaReaberturaComanda = bExigeSenhaReaberturaComanda;
    cfg.exigeSenhaCancelamentoMesa = bExigirsenhacancelarmesa;
    cfg.exigeSenhaCancelamentoComanda = bExigirSenhaCancelamentoComanda;
    ContextoMesa ctx{conexao(), RecProj(), dialogs(), cfg, FaixaComanda{iNroComandaInicio, iNroComandaFim}, windowTitle()};
    // Turns the dialog's id into the optional that the rules expect, with zero or less meaning
    // refused. The callback captures the window, so the context must not outlive it; the handlers
    // keep it as a local variable.
    ctx.confirmaPermissao = [this](const Permissao &p) -> std::optional<int> {
        const int id = confirmaPermissaoTouch(this, p);
        return id > 0 ? std::optional<int>(id) : std::nullopt;
    };
    ctx.nomeCancelamento = QStringLiteral("venda");
    return ctx;
}

// Opens a sale and goes straight on to its first items. A declined question or an unconfirmed
// opening dialog returns before anything is written.
void TfrmVendaTouch::abre(const QString &tipo, int numero, int id_mesa, int status)
{
    const bool c = ehComanda(tipo);
    if (!c && status == situacao::Reservada
        && !pergunta(QStringLiteral("A mesa está reservada, gostaria de abrir mesmo assim?"), QStringLiteral("Atenção")))
        return;
    TfrmVendaTouchAbertura dlg(this, c ? bExigeGarconLancarItemComanda : bExigeGarconLancarItemMesa, c ? bCouvertComanda : bCouvertMesa,
                               TfrmVendaTouchAbertura::Abertura);
    dialogs().exec(&dlg);
    if (dlg.Tag != 1)
        return;
    // abreVenda receives the number only for a comanda; a table is identified by id_mesa and gets
    // 0 there.
    ContextoMesa ctx = contexto();
    // Asked and answered already: the rules open it as an active table.
    const ResultadoAbertura a = abreVenda(ctx, tipo, c ? numero : 0, id_mesa, situacao::Ativa, RecProj().iUsuario,
                                          PessoasAbertura{dlg.qtd_pessoas, dlg.qtd_couvert_m, dlg.qtd_couvert_f, dlg.id_garcom});
    // When no new sale was created the list is just refreshed, and neither the location nor the
    // items are asked for.
    if (!a.nova) {
        atualiza();
        return;
    }
    if (c && bExigirLocalizacaoComanda) {
        const std::optional<QString> local =
            dialogs().prompt({QStringLiteral("Atenção"), QStringLiteral("Digite a Localização da comanda:"), QString()}, this);
        // Cancelling the prompt leaves the column as it was; an answer is cut to its first 25
        // characters.
        if (local)
            conexao().exec(QStringLiteral("update venda set mapa = :mapa where ven_001 = :venda and emp_001 = :emp"),
                           Params{{QStringLiteral("mapa"), local->left(25)},
                                  {QStringLiteral("venda"), a.id_venda},
                                  {QStringLiteral("emp"), RecProj().iEmp}});
    }
    // The steps depend on each other: the kind selects the filter, atualiza brings the new sale
    // into qrVendaMesa, and only then can selecionaNumero find its id. insereItens works on the
    // selected row, so it comes last.
    tipoVendaSelecionada = tipo;
    atualiza();
    selecionaNumero(numero);
    desenha();
    insereItens(dlg.id_garcom);
}

void TfrmVendaTouch::acAberturaDeMesaExecute()
{
    if (const std::optional<LinhaVendaAberta> l = linhaAtual())
        abre(l->tipo_venda, l->nro_mesa, l->id_mesa, l->status);
}

void TfrmVendaTouch::acPesquisarItemExecute()
{
    // The 0 says that no waiter has been identified yet.
    insereItens(0);
}

void TfrmVendaTouch::insereItens(int id_garcom)
{
    const std::optional<LinhaVendaAberta> l = linhaAtual();
    if (!l || !l->temVenda())
        return;
    const bool c = ehComanda(l->tipo_venda);
    // The waiter is asked for only if none was given and the option for this kind demands it. A
    // waiter chosen in the opening dialog is therefore not asked for again.
    if (id_garcom == 0 && (c ? bExigeGarconLancarItemComanda : bExigeGarconLancarItemMesa)) {
        TfrmVendaTouchAbertura dlg(this, true, false, TfrmVendaTouchAbertura::IdentificacaoGarcom);
        dialogs().exec(&dlg);
        if (dlg.Tag != 1)
            return;
        id_garcom = dlg.id_garcom;
    }
    // With no waiter given or asked for, the items go to the one who opened the sale.
    if (id_garcom == 0)
        id_garcom = l->id_garcom_abertura;
    TfrmVendaTouchInsercao f(this, id_garcom, l->id_venda);
    dialogs().exec(&f);
    // The insertion dialog collects the order in f.pedido; it is written here, in one call, and
    // only after Tag 1.
    if (f.Tag == 1) {
        const ResultadoPedido r = gravaPedidoTouch(conexao(), sessaoAtual(), l->id_venda, l->tipo_venda, id_garcom,
                                                   c ? bAgruparItensIguaisComanda : bAgruparItensIguaisMesa, f.pedido);
        // The sale may have been closed while the dialog was open; the user is then told that the
        // items were not entered.
        if (!r.gravado)
            aviso(QStringLiteral("A venda não está mais aberta. Os itens não foram lançados!"));
    }
    imprimeProducaoAgora();
    atualiza();
}

// ---- actions on the sale ----

int TfrmVendaTouch::usuarioSeExigido(bool exigido, const char *coluna)
{
    // The id returned is the user the action is attributed to, and callers treat 0 as refused.
    // Without the option the logged user is returned and no permission is checked.
    if (!exigido)
        return RecProj().iUsuario;
    return confirmaPermissaoTouch(this, Permissao(coluna));
}

bool TfrmVendaTouch::semItens()
{
    // Returns true when there is no selected row as well, and shows the message itself, so callers
    // need only return.
    const std::optional<LinhaVendaAberta> l = linhaAtual();
    if (l && l->nro_itens > 0)
        return false;
    informacao(QStringLiteral("Esta venda não possui itens!"));
    return true;
}

bool TfrmVendaTouch::imprimeConta(int id_venda)
{
    TfrmControleMesaRelatorios relatorios;
    // The status changes only after a successful print, so a bill that failed to print leaves the
    // sale as it was. acFecharMesaExecute depends on the false result to stop.
    if (!relatorios.ImprimeVenda(id_venda, false))
        return false;
    MudaStatusVendaImpresso(conexao(), sessaoAtual(), id_venda);
    return true;
}

void TfrmVendaTouch::acCancelaItemExecute()
{
    // With no sale selected this returns silently; the message of semItens appears only for a sale
    // without items.
    if (vendaSelecionada == 0 || semItens())
        return;
    const int usuario = usuarioSeExigido(comanda() ? bExigeSenhaCancelamentoItemComanda : bExigeSenhaCancelamentoItemMesa,
                                         "b_cancelamento_mesa");
    if (usuario == 0)
        return;
    TfrmControleMesaItensAcoes dlg(this, vendaSelecionada, usuario, TfrmControleMesaItensAcoes::Cancelamento, true, false);
    dialogs().exec(&dlg);
    // The total is recalculated before the refresh because atualiza shows the value stored with
    // the sale.
    AtualizaTotalVenda(conexao(), RecProj().iEmp, vendaSelecionada);
    atualiza();
}

void TfrmVendaTouch::acCancelaMesaExecute()
{
    const std::optional<LinhaVendaAberta> l = linhaAtual();
    if (!l)
        return;
    ContextoMesa ctx = contexto();
    const ResultadoCancelamento r = cancelaVenda(ctx, *l);
    // The slip needs both the cancellation to have gone through and the result to ask for
    // printing. The row l is a copy, so its id is still at hand.
    if (r.resultado == Cancelamento::Cancelada && r.imprimirCancelamento) {
        TfrmControleMesaRelatorios relatorios;
        relatorios.ImprimeCancelamento(l->id_venda, false);
    }
    atualiza();
}

void TfrmVendaTouch::acPreFechamentoImprimirExecute()
{
    if (vendaSelecionada == 0 || semItens())
        return;
    if (!pergunta(QStringLiteral("Confirma o encerramento da venda atual?")))
        return;
    // Only refusal matters here; the id of the confirming user is not used further.
    if (usuarioSeExigido(comanda() ? bExigirsenhaprefechamentocomanda : bExigirsenhaprefechamentomesa,
                         "b_permite_prefechamento_mesa_comanda") == 0)
        return;
    imprimeConta(vendaSelecionada);
    atualiza();
}

void TfrmVendaTouch::acFecharMesaExecute()
{
    const std::optional<LinhaVendaAberta> l = linhaAtual();
    if (!l)
        return;
    const bool c = ehComanda(l->tipo_venda);
    if (usuarioSeExigido(c ? bExigirsenhafechamentocomanda : bExigirsenhafechamentomesa, "b_permite_fechamento_mesa_comanda") == 0)
        return;
    // The status is tested here too, so closing does not depend on the action having been disabled
    // in time.
    if (l->status != situacao::Aberta && l->status != situacao::ContaImpressa)
        return;
    if (semItens())
        return;
    // When pre-closing is required and the bill has not been printed, it is printed now, and
    // closing goes on only if that works. A sale already in ContaImpressa skips this step.
    if ((c ? bExigePreFechamentoComanda : bExigePreFechamentoMesa) && l->status != situacao::ContaImpressa
        && !imprimeConta(l->id_venda)) {
        atualiza();
        return;
    }
    ArgumentosTela args;
    args.owner = this;
    args.numero = l->id_venda;
    args.extras.insert(QStringLiteral("modo_touch"), true);
    // The closing screen is opened by its registered name, so its header is not needed; the sale
    // id and the touch mode travel in args.
    exibeTela(QStringLiteral("TfrmControleMesaFechamento"), args);
    atualiza();
}

void TfrmVendaTouch::acReabrirMesaExecute()
{
    // Reached from the action and also from tocaTile, so it fetches the selected row for itself.
    const std::optional<LinhaVendaAberta> l = linhaAtual();
    if (!l)
        return;
    ContextoMesa ctx = contexto();
    reabreVenda(ctx, *l);
    atualiza();
}

void TfrmVendaTouch::acLimparMesaExecute()
{
    const std::optional<LinhaVendaAberta> l = linhaAtual();
    // Repeats the condition of ValidaAcoes, so a call from elsewhere cannot release a table in
    // another status.
    if (!l || l->status != situacao::AguardandoLiberacao)
        return;
    ContextoMesa ctx = contexto();
    liberaVenda(ctx, *l);
    atualiza();
}

void TfrmVendaTouch::acTranferenciaMesaExecute()
{
    const std::optional<LinhaVendaAberta> l = linhaAtual();
    if (!l || !l->temVenda())
        return;
    const int usuario = usuarioSeExigido(bExigeSenhaTranferenciaMesa, "b_transferencia_mesa");
    if (usuario == 0)
        return;
    TfrmControleMesaJuntarTransferir dlg(this, l->id_venda, l->nro_mesa, usuario);
    dialogs().exec(&dlg);
    if (dlg.Tag == 1) {
        // The dialog returns the id of the destination table, but the screen selects by number, so
        // mes_003 is looked up. The atualiza below then selects the destination; if no row is
        // found, the old number stays selected.
        const Result r = conexao().exec(QStringLiteral("select mes_003 from mesa where mes_001 = :m and emp_001 = :emp"),
                                        Params{{QStringLiteral("m"), dlg.id_mesa_destino}, {QStringLiteral("emp"), RecProj().iEmp}});
        if (!r.isEmpty()) {
            nroMesaSelecionada = r.field(0, 0).asInt();
            edNumero->setText(QString::number(nroMesaSelecionada));
        }
    }
    atualiza();
}

void TfrmVendaTouch::acTranferenciaItemExecute()
{
    if (vendaSelecionada == 0 || semItens())
        return;
    // The audit names who moves the items: the logged user holding the right, else the user who confirms it.
    const Permissao direito("b_permite_transferencia_item");
    // Here the right is always required, with no option to switch it off: a logged user who holds
    // it goes straight on, and anyone else needs a confirmation.
    int usuario = RecProj().iUsuario;
    if (!TemPermissao(conexao(), direito, usuario))
        usuario = confirmaPermissaoTouch(this, direito);
    if (usuario == 0)
        return;
    // The id is kept in a local so that the dialog and the total afterwards refer to the same
    // sale, whatever happens to vendaSelecionada in between.
    const int origem = vendaSelecionada;
    TfrmTransferenciaitem dlg(this, origem, usuario);
    dialogs().exec(&dlg);
    // Items left one sale and entered another, so both totals are recalculated before the list is
    // read again.
    if (dlg.Tag == 1) {
        AtualizaTotalVenda(conexao(), RecProj().iEmp, origem);
        if (dlg.id_venda_destino != 0)
            AtualizaTotalVenda(conexao(), RecProj().iEmp, dlg.id_venda_destino);
    }
    atualiza();
}

void TfrmVendaTouch::acAlterarTituloMesaExecute()
{
    if (vendaSelecionada == 0)
        return;
    TfrmControleMesaRenomear dlg(this, vendaSelecionada);
    dialogs().exec(&dlg);
    // The name is part of the row behind the tile, so the list is reread to show the new caption.
    atualiza();
}

void TfrmVendaTouch::acPagamentoAntecipadoExecute()
{
    if (vendaSelecionada == 0)
        return;
    // Uses the same arguments as the closing screen: the sale id in numero and the touch mode in
    // extras.
    ArgumentosTela args;
    args.owner = this;
    args.numero = vendaSelecionada;
    args.extras.insert(QStringLiteral("modo_touch"), true);
    exibeTela(QStringLiteral("TfrmControleMesaPagamentoAntecipado"), args);
    atualiza();
}

} // namespace tables
