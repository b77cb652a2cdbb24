/*
 * Runs the touch sale counter: the cashier picks a category and product, or types or scans a code,
 * sets quantity and price, and the item is written to the open sale. Both ways in fill qrBuscaItem
 * through abreProdutos, with produtoAtual marking the chosen product, and meet in btInserirClick,
 * which takes quantity and price from the boxes. qrVenda holds the open sale and decides which
 * actions are enabled. After a change to the items, AtualizaTotalVenda has to run before
 * carregaItens, because the redraw shows the total held in qrVenda. Starting, holding, cancelling
 * and closing a sale go through the inherited FluxoVenda.
 */
#include "counter/uVendaBalcaoTouch.h"

#include "core/AppContext.h"
#include "core/Database.h"
#include "core/Dialogs.h"
#include "core/Permissoes.h"
#include "core/Projeto.h"
#include "core/RegistroTelas.h"
#include "core/ServicosMenu.h"
#include "core/TecladoTouch.h"
#include "core/uFuncoes.h"
#include "core/uLogin.h"
#include "core/uMenu.h"
#include "counter/ControlesTela.h"
#include "counter/VendaBalcaoTouch.h"
#include "counter/uObservacaoTouch.h"
#include "counter/uVendaItemFracionadoTouch.h"
#include "counter/uVendaSelecaoTamanho.h"
#include "counter/uVendabalcaotouchbalanca.h"
#include "settings_print/Balanca.h"
#include "settings_print/ChavesConfiguracao.h"
#include "settings_print/ImpressaoProducao.h"
#include "tables/uControleMesaFechamento.h"
#include "tables/uControleMesaItensAcoes.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace core;
namespace chaves = settings_print::chaves;

namespace counter {

namespace {

// The order must match the header labels set in criaTela. NumColunas is the column count, so a new
// column goes before it; colRemover has an empty label and holds the row's button.
enum ColunaItem { colItem, colDescricao, colQuantidade, colUnitario, colTotal, colRemover, NumColunas };

// Without focus, a touch on the button leaves the cursor in the box being typed in. With
// autoDefault off, Enter in a dialog box does not press the button.
QPushButton *botaoTouch(QWidget *pai, const char *nome, const QString &texto)
{
    auto *b = new QPushButton(texto, pai);
    b->setObjectName(QLatin1String(nome));
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoDefault(false);
    return b;
}

// A free function, because its result is handed to the FluxoVenda base in the constructor's
// initializer list, before the screen's own members exist.
RegrasFluxoVenda regrasFluxoTouch()
{
    RegrasFluxoVenda r;
    r.tela = TelaVenda::Balcao;
    r.direitoCancelamento = "b_cancelamento_balcao";
    r.motivoCancelamento = QStringLiteral("Cancelamento - Balcão Touch");
    r.iconeSemVenda = MsgIcon::Question;
    r.clientePrimeiroItem = true;
    r.totalMaiorValor = true;
    r.producaoAoFechar = true;
    return r;
}

} // namespace

// The order matters: the right and the cash register are checked before anything is built, the
// settings are read before aplicaLayout uses them, and the widgets exist before a sale is resumed,
// since abreVenda fills the item list and switches the actions.
TfrmVendaBalcaoTouch::TfrmVendaBalcaoTouch(QWidget *owner) : TfrmModelo(owner), FluxoVenda(this, regrasFluxoTouch())
{
    setObjectName(QStringLiteral("frmVendaBalcaoTouch"));
    Connection &c = conexao();
    const int usuario = RecProj().iUsuario;
    // The screen's own right and an open cash register.
    VerificaPermissaoAcesso(TemPermissao(c, Permissao("b_acesso_venda_balcao"), usuario));
    VerificaCaixaAberto();
    leConfiguracoes();
    bAlteracaoPrecoUsuario = TemPermissao(c, Permissao("b_alteracao_precou_venda"), usuario);
    // A replaceable hook: acFecharVendaExecute tests that it is set before calling it, so the
    // closing does not depend on the printing code directly.
    imprimeModoEvento = [] { settings_print::impressaoPedidos().ImprimePedidosModoEvento(); };
    criaTela();

    retomaVendaEmDigitacao();
    // The price box needs both the setting and the user's right. This is just the starting state;
    // choosing a product sets it again, because a product may demand a price change by itself.
    edValor->setEnabled(bAlteraValorUnitario && bAlteracaoPrecoUsuario);
    // Without touch mode the category row stays empty, and products are reached through the code
    // box.
    if (bModoTouch) {
        QVector<GradePaineis::Painel> paineis;
        // The panel's id is the category's own id, which categoriaClick receives back. An empty
        // image name is passed when the category is not to show its icon.
        for (const tables::CategoriaTouch &cat : tables::listaCategoriasTouch(c, RecProj().iEmp))
            paineis << GradePaineis::Painel{cat.id_categoria, cat.descricao, cat.b_exibir_icone ? cat.arquivo_img : QString()};
        grdCategorias->setPaineis(paineis);
    }
    aplicaLayout();
    // Without the setting balanca stays null, and produtoClick then asks for the weight in a
    // dialog.
    if (bUtilizaBalanca) {
        balanca = std::make_unique<platform::TDAZuBAL>();
        settings_print::ConfiguraBalanca(*balanca);
    }
    // Runs whether or not a sale was resumed, so the actions start in the right state in both
    // cases.
    ValidaAcoesVenda();
}

TfrmVendaBalcaoTouch::~TfrmVendaBalcaoTouch() = default;

// Reads the shared sale flow's settings first, then the screen's own. The label rule is loaded
// whole from the configuration before its weight flag is forced, so those two lines cannot be
// swapped.
void TfrmVendaBalcaoTouch::leConfiguracoes()
{
    leConfiguracoesFluxo();
    bAlteraValorUnitario = chaves::CKALTERARVALORUNITARIOBALCAO.ler();
    bUtilizaSelecaoPrecos = chaves::CKUTILIZAR_SELECAO_PRECOS.ler();
    bFracionado70pcCatDiff = chaves::CKFRACIONADO70PCCATDIFFBALCAO.ler();
    bModoTouch = chaves::CKBALCAOMODOTOUCH.ler();
    bExibeCodProduto = chaves::CKEXIBECODPRODUTOBALCAOTOUCH.ler();
    bOcultaObsTeclado = chaves::CKOCULTAOBSTECLADOBALCAOTOUCH.ler();
    bUtilizaBalanca = chaves::CKUTILIZABALANCA.ler();
    iTimeOutBalanca = chaves::EDBALANCATIMEOUT.ler();
    regraEtiqueta = regraEtiquetaConfigurada();
    regraEtiqueta.peso = true; // the touch counter's labels always carry the weight
    bBalcaoEvento = chaves::CKBALCAOEVENTO.ler();
}

// Builds the widgets, then the actions, then the connections, and ends by closing the product
// list, which writes to labels and boxes that must exist by then. Sizes that depend on settings
// are left to aplicaLayout.
void TfrmVendaBalcaoTouch::criaTela()
{
    using T = TfrmVendaBalcaoTouch;
    setWindowTitle(QStringLiteral("VANTORA - Venda Balcão"));
    setMinimumSize(1010, 500);
    setWindowState(windowState() | Qt::WindowMaximized);
    auto *raiz = new QHBoxLayout(pnPrincipal);

    // Left: the code box, categories and products.
    auto *esquerda = new QVBoxLayout;
    pnCodigo = new QWidget(pnPrincipal);
    pnCodigo->setObjectName(QStringLiteral("pnCodigo"));
    auto *lc = new QHBoxLayout(pnCodigo);
    lc->addWidget(new QLabel(QStringLiteral("COD. PRODUTO"), pnCodigo));
    edCodProduto = new QLineEdit(pnCodigo);
    edCodProduto->setObjectName(QStringLiteral("edCodProduto"));
    lc->addWidget(edCodProduto, 1);
    btClienteCodigo = botaoTouch(pnCodigo, "btClienteCodigo", QStringLiteral("Cliente"));
    lc->addWidget(btClienteCodigo);
    esquerda->addWidget(pnCodigo);

    auto *linhaCat = new QHBoxLayout;
    btCatAnterior = botaoTouch(pnPrincipal, "btCatAnterior", QStringLiteral("◀"));
    btCatProximo = botaoTouch(pnPrincipal, "btCatProximo", QStringLiteral("▶"));
    grdCategorias = new GradePaineis(pnPrincipal, 1, 10, passoGrade);
    grdCategorias->setObjectName(QStringLiteral("grdCategorias"));
    linhaCat->addWidget(btCatAnterior);
    linhaCat->addWidget(grdCategorias, 1);
    linhaCat->addWidget(btCatProximo);
    esquerda->addLayout(linhaCat);
    grdProdutos = new GradePaineis(pnPrincipal, 7, 4, passoGrade);
    grdProdutos->setObjectName(QStringLiteral("grdProdutos"));
    esquerda->addWidget(grdProdutos, 1);
    auto *linhaProd = new QHBoxLayout;
    btProdAnterior = botaoTouch(pnPrincipal, "btProdAnterior", QStringLiteral("◀"));
    btProdProximo = botaoTouch(pnPrincipal, "btProdProximo", QStringLiteral("▶"));
    lbProdutosLocalizados = new QLabel(pnPrincipal);
    lbProdutosLocalizados->setObjectName(QStringLiteral("lbProdutosLocalizados"));
    linhaProd->addWidget(btProdAnterior);
    linhaProd->addWidget(lbProdutosLocalizados, 1, Qt::AlignCenter);
    linhaProd->addWidget(btProdProximo);
    esquerda->addLayout(linhaProd);
    lbObservacao = new QLabel(QStringLiteral("Observação"), pnPrincipal);
    lbObservacao->setObjectName(QStringLiteral("lbObservacao"));
    esquerda->addWidget(lbObservacao);
    tecladoLetras = new TecladoLetras(pnPrincipal, true);
    tecladoLetras->setObjectName(QStringLiteral("tecladoLetras"));
    // The letter keyboard's clear key presses the keypad's LIMPAR key, so both clear in the same
    // way. The keypad is created further down; the lambda looks it up when the key is pressed, not
    // now.
    tecladoLetras->aoLimpar = [this] { tecladoNumerico->tecla(QStringLiteral("LIMPAR"))->click(); };
    esquerda->addWidget(tecladoLetras);
    raiz->addLayout(esquerda, 1);

    // Right: the product data box, the keypad, the item list and the total.
    pnAcoes = new QWidget(pnPrincipal);
    pnAcoes->setObjectName(QStringLiteral("pnAcoes"));
    auto *direita = new QVBoxLayout(pnAcoes);
    pnDados = new QWidget(pnAcoes);
    pnDados->setObjectName(QStringLiteral("pnDados"));
    auto *ld = new QVBoxLayout(pnDados);
    lbProduto = new QLabel(pnDados);
    lbProduto->setObjectName(QStringLiteral("lbProduto"));
    QFont grande = lbProduto->font();
    grande.setPointSize(grande.pointSize() + 6);
    grande.setBold(true);
    lbProduto->setFont(grande);
    ld->addWidget(lbProduto);
    auto *linhaQtd = new QHBoxLayout;
    // Takes the member pointer by reference, so the call itself sets edQuantidade or edValor. The
    // screen is passed along because eventFilter handles Enter and mouse presses in these boxes.
    auto caixa = [&](QLineEdit *&e, const char *nome, const QString &rotulo) {
        e = caixaComRotulo(pnDados, linhaQtd, nome, rotulo, this);
        e->setAlignment(Qt::AlignRight);
    };
    caixa(edQuantidade, "edQuantidade", QStringLiteral("QUANTIDADE"));
    caixa(edValor, "edValor", QStringLiteral("VALOR UNITÁRIO"));
    ld->addLayout(linhaQtd);
    auto *linhaTeclado = new QHBoxLayout;
    tecladoNumerico = new TecladoQuantidadeValor(pnDados, edQuantidade, edValor);
    // The keypad is active while a product is chosen; with the list closed or empty, atual() gives
    // null.
    tecladoNumerico->ativo = [this] { return atual() != nullptr; };
    linhaTeclado->addWidget(tecladoNumerico, 1);
    auto *colBotoes = new QVBoxLayout;
    btInserir = botaoTouch(pnDados, "btInserir", QStringLiteral("Gravar Produto"));
    btInserir->setToolTip(QStringLiteral("Inserir item"));
    btObservacao = botaoTouch(pnDados, "btObservacao", QStringLiteral("Observação"));
    // Chooses the optionals of the item still being entered. The acOpcionaisItem action is
    // different: it works on items already in the sale.
    btOpcionais = botaoTouch(pnDados, "btOpcionais", QStringLiteral("Opcionais"));
    btInserirFracionado = botaoTouch(pnDados, "btInserirFracionado", QStringLiteral("Inserir Fracionado"));
    for (QPushButton *b : {btInserir, btObservacao, btOpcionais, btInserirFracionado}) {
        b->setMinimumHeight(40);
        colBotoes->addWidget(b);
    }
    linhaTeclado->addLayout(colBotoes);
    ld->addLayout(linhaTeclado);
    direita->addWidget(pnDados);

    grdItens = new QTreeWidget(pnAcoes);
    grdItens->setObjectName(QStringLiteral("grdItens"));
    grdItens->setColumnCount(NumColunas);
    grdItens->setHeaderLabels({QStringLiteral("Item"), QStringLiteral("Descrição"), QStringLiteral("Qtde"), QStringLiteral("Vlr. Unit."),
                               QStringLiteral("Total"), QString()});
    grdItens->header()->setStretchLastSection(false);
    grdItens->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    grdItens->header()->setSectionResizeMode(colDescricao, QHeaderView::Stretch);
    grdItens->setFocusPolicy(Qt::NoFocus);
    direita->addWidget(grdItens, 1);
    auto *rodape = new QHBoxLayout;
    rodape->addWidget(new QLabel(QStringLiteral("Painel de senha:"), pnAcoes));
    edPainelSenha = new QSpinBox(pnAcoes);
    edPainelSenha->setObjectName(QStringLiteral("edPainelSenha"));
    // Shows the sale number and cannot be typed in. A spin box cuts values to its range, whose
    // default maximum is 99, so the wide range keeps larger numbers whole; 0 stands for no open
    // sale.
    edPainelSenha->setRange(0, 999999999);
    edPainelSenha->setReadOnly(true);
    edPainelSenha->setFocusPolicy(Qt::NoFocus);
    rodape->addWidget(edPainelSenha);
    rodape->addStretch();
    lbTotal = new QLabel(pnAcoes);
    lbTotal->setObjectName(QStringLiteral("lbTotal"));
    lbTotal->setFont(grande);
    rodape->addWidget(lbTotal);
    direita->addLayout(rodape);
    raiz->addWidget(pnAcoes);

    acAberturaVenda = novaAcao("acAberturaVenda", QStringLiteral("Abertura"), {}, &T::acAberturaVendaExecute);
    acFecharVenda = novaAcao("acFecharVenda", QStringLiteral("Fechar Venda"), QKeySequence(Qt::Key_F6), &T::acFecharVendaExecute);
    acCancelarVenda = novaAcao("acCancelarVenda", QStringLiteral("Cancelar Venda"), QKeySequence(Qt::Key_F8), &T::acCancelarVendaExecute);
    acAbreBuscaCliente = novaAcao("acAbreBuscaCliente", QStringLiteral("Inserir Cliente"), QKeySequence(Qt::Key_F2),
                                  &T::acAbreBuscaClienteExecute);
    acOpcionaisItem = novaAcao("acOpcionaisItem", QStringLiteral("Opcionais [Ctrl+O]"), QKeySequence(Qt::CTRL | Qt::Key_O),
                               &T::acOpcionaisItemExecute);
    acAbreGaveta = novaAcao("acAbreGaveta", QString(), QKeySequence(Qt::CTRL | Qt::Key_G), &T::acAbreGavetaExecute);

    btFecharVenda = novoBotao("btFecharVenda", QStringLiteral("Fechar Venda"));
    btCancelarVenda = novoBotao("btCancelarVenda", QStringLiteral("Cancelar Venda"));
    btSalvarVenda = novoBotao("btSalvarVenda", QStringLiteral("Salvar venda"));
    btInserirCliente = novoBotao("btInserirCliente", QStringLiteral("Inserir Cliente"));
    btBuscarVenda = novoBotao("btBuscarVenda", QStringLiteral("Buscar Venda"));
    btSair = novoBotao("btSair", QStringLiteral("Sair"));
    for (QPushButton *b : {btFecharVenda, btCancelarVenda, btSalvarVenda, btInserirCliente, btBuscarVenda, btSair}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
    }
    // The button triggers the action and copies its enabled state at each change, so
    // ValidaAcoesVenda has to switch the action alone.
    auto liga = [](QPushButton *b, QAction *a) {
        QObject::connect(b, &QPushButton::clicked, a, &QAction::trigger);
        QObject::connect(a, &QAction::changed, b, [a, b] { b->setEnabled(a->isEnabled()); });
    };
    liga(btFecharVenda, acFecharVenda);
    liga(btCancelarVenda, acCancelarVenda);
    // The two client buttons trigger the same action but do not follow its enabled state;
    // ValidaAcoesVenda does not switch that action either.
    QObject::connect(btInserirCliente, &QPushButton::clicked, acAbreBuscaCliente, &QAction::trigger);
    QObject::connect(btClienteCodigo, &QPushButton::clicked, acAbreBuscaCliente, &QAction::trigger);
    conecta(btSalvarVenda, this, &T::acSalvaVendaExecute);
    conecta(btBuscarVenda, &QPushButton::clicked, this, [this] { acBuscarVendaExecute(); });
    connect(btSair, &QPushButton::clicked, this, &T::reject);

    conecta(btCatAnterior, grdCategorias, &GradePaineis::paginaAnterior);
    conecta(btCatProximo, grdCategorias, &GradePaineis::proximaPagina);
    conecta(btProdAnterior, grdProdutos, &GradePaineis::paginaAnterior);
    conecta(btProdProximo, grdProdutos, &GradePaineis::proximaPagina);
    conecta(grdCategorias, &GradePaineis::tocado, this, [this](int id) { categoriaClick(id); });
    // Product panels are numbered from 1 and the list from 0: a touch on panel 3 chooses
    // qrBuscaItem[2].
    conecta(grdProdutos, &GradePaineis::tocado, this, [this](int id) { produtoClick(id - 1); });
    conecta(btInserir, this, &T::btInserirClick);
    conecta(btObservacao, this, &T::btObservacaoClick);
    conecta(btOpcionais, this, &T::btOpcionaisClick);
    conecta(btInserirFracionado, this, &T::btInserirFracionadoClick);
    // Lets eventFilter see Enter and the loss of focus in the code box, the two events that make a
    // code be read.
    edCodProduto->installEventFilter(this);
    fechaProdutos();
}

// The two layouts: the letter keyboard shown, or hidden with wider grids.
void TfrmVendaBalcaoTouch::aplicaLayout()
{
    const bool oculta = bOcultaObsTeclado;
    lbObservacao->setVisible(!oculta);
    tecladoLetras->setVisible(!oculta);
    // Hiding the letter keyboard frees space: the grids get the larger step, the category row
    // shows 4 panels instead of 10, and the item list's minimum height grows from 227 to 519.
    passoGrade = oculta ? 12 : 9;
    grdCategorias->setGrade(1, oculta ? 4 : 10, passoGrade);
    grdProdutos->setGrade(7, 4, passoGrade);
    grdCategorias->setMinimumWidth(oculta ? 531 : 426);
    grdProdutos->setMinimumWidth(oculta ? 531 : 426);
    pnAcoes->setMinimumWidth(oculta ? 597 : 492);
    grdItens->setMinimumHeight(oculta ? 519 : 227);
    // When the code box is hidden, focaCodigo does nothing, so its callers need not test the
    // setting.
    pnCodigo->setVisible(bExibeCodProduto);
}

// Turns keys and touches in the three boxes into steps of item entry. The handlers run inside
// guarded because they can throw Abort, and an exception must not leave a Qt event handler.
bool TfrmVendaBalcaoTouch::eventFilter(QObject *obj, QEvent *ev)
{
    if (obj == edCodProduto && ehEnter(ev)) {
        // Enter leaves the box: the code is read, then the focus moves on unless the reading placed it or
        // cleared the box to take another code.
        guarded([this] { edCodProdutoExit(); });
        if (edCodProduto->hasFocus() && !edCodProduto->text().trimmed().isEmpty())
            focusNextChild();
        // The key is consumed, so neither the box nor the dialog acts on the same Enter.
        return true;
    }
    // Leaving the box by touch reads the code too, unless it is the text last read. Without that
    // test, a code read by Enter would be read again as the focus moves on. The event still goes
    // to the base, since the box needs its own focus handling.
    if (obj == edCodProduto && ev->type() == QEvent::FocusOut && edCodProduto->text().trimmed() != m_codigoLido) {
        guarded([this] { edCodProdutoExit(); });
    } else if (obj == edQuantidade && ehEnter(ev)) {
        // Enter inserts when the text is a quantity above zero. Anything else, including the 0 of
        // a product not yet touched, is swallowed without a message.
        const auto q = Quantity::parse(edQuantidade->text().trimmed());
        if (q && *q > Quantity())
            guarded([this] { btInserirClick(); });
        return true;
    } else if ((obj == edQuantidade || obj == edValor) && ev->type() == QEvent::MouseButtonPress) {
        // Selects the whole value, so the next digit replaces it. The press is consumed because
        // the box would otherwise place its cursor and drop the selection.
        auto *e = static_cast<QLineEdit *>(obj);
        e->setFocus();
        e->selectAll();
        return true;
    }
    return TfrmModelo::eventFilter(obj, ev);
}

void TfrmVendaBalcaoTouch::showEvent(QShowEvent *ev)
{
    TfrmModelo::showEvent(ev);
    // The main menu's title, in capitals, is the key to the installation's brand table. With no
    // menu, another title or no entry in the table, the RecProj texts stay as they were.
    const TfrmMenu *menu = frmMenu();
    const QString marca = menu ? menu->windowTitle().toUpper() : QString();
    if (marca != QLatin1String("BREVON") && marca != QLatin1String("QUADREL"))
        return;
    const auto it = instalacao().marcas.constFind(marca);
    if (it == instalacao().marcas.constEnd())
        return;
    RecProj().sInfoDevSistema1 = it->sInfoDevSistema1;
    RecProj().sInfoDevSistema2 = it->sInfoDevSistema2;
    RecProj().sSiteDevSistema = it->sSiteDevSistema;
}

// ---- sale ----

void TfrmVendaBalcaoTouch::abreVenda(int id_venda)
{
    // The sale is read first because carregaItens takes its number from qrVenda. A product being
    // entered is left as it is.
    qrVenda = armazem().le(id_venda);
    carregaItens();
    ValidaAcoesVenda();
}

void TfrmVendaBalcaoTouch::fechaVenda()
{
    // Clears the screen and leaves the stored sale alone. With qrVenda empty, carregaItens leaves
    // the list empty and blanks the total.
    qrVenda.reset();
    fechaProdutos();
    carregaItens();
    ValidaAcoesVenda();
}

void TfrmVendaBalcaoTouch::ValidaAcoesVenda()
{
    const bool aberta = qrVenda.has_value();
    acFecharVenda->setEnabled(aberta);
    acCancelarVenda->setEnabled(aberta);
    acOpcionaisItem->setEnabled(aberta);
    // Opening is the reverse of the others: it is enabled while no sale is open, matching
    // NovoRegistro, which refuses a second one.
    acAberturaVenda->setEnabled(!aberta);
}

// Rebuilds the list from the database, so it can be called after any change to the items. It also
// redraws the total, but from qrVenda as it stands in memory, without recalculating it.
void TfrmVendaBalcaoTouch::carregaItens()
{
    grdItens->clear();
    qrVendaItem.clear();
    qrVendaItemOpcional.clear();
    if (qrVenda) {
        Connection &c = conexao();
        // The last argument asks for the size name in the description.
        qrVendaItem = lerItensVendaTela(c, RecProj().iEmp, qrVenda->ven_001, true);
        qrVendaItemOpcional = lerDetalhesVendaTela(c, RecProj().iEmp, qrVenda->ven_001);
    }
    for (const ItemVendaTela &it : std::as_const(qrVendaItem)) {
        QTreeWidgetItem *l = linhaItemVenda(grdItens, it, qrVendaItemOpcional, false);
        // The button keeps the item number by value, because the list that `it` refers to is
        // replaced at the next reload.
        const int numero = it.nro_item;
        auto *b = botaoTouch(grdItens, "btRemover", QStringLiteral("✖"));
        conecta(b, &QPushButton::clicked, this, [this, numero] { removeItem(numero); });
        grdItens->setItemWidget(l, colRemover, b);
    }
    grdItens->expandAll();
    mostraVenda();
}

void TfrmVendaBalcaoTouch::mostraVenda()
{
    lbTotal->setText(qrVenda ? qrVenda->total_venda.toBr(2) : QString());
    edPainelSenha->setValue(qrVenda ? qrVenda->nro_venda : 0);
}

// Callers must have no sale open: with one, it shows the message and throws Abort, which also
// stops the caller's remaining steps.
void TfrmVendaBalcaoTouch::NovoRegistro()
{
    if (qrVenda) {
        informacao(QStringLiteral("Venda já encontra-se aberta!"));
        throw Abort();
    }
    iniciaVenda({});
    carregaItens();
    ValidaAcoesVenda();
}

void TfrmVendaBalcaoTouch::acAberturaVendaExecute()
{
    NovoRegistro();
}

void TfrmVendaBalcaoTouch::acSalvaVendaExecute()
{
    // A new sale follows when the current one was put on hold; otherwise the screen stays on the
    // same sale.
    if (colocaEmEspera())
        NovoRegistro();
}

void TfrmVendaBalcaoTouch::acCancelarVendaExecute()
{
    if (!qrVenda)
        return;
    // Counted before the cancellation, while qrVenda still gives the sale number. Cancelling a
    // sale that had items starts the next one; cancelling an empty one does not, which avoids
    // opening another empty sale straight away.
    const bool comItens = armazem().itensTodos(qrVenda->ven_001) > 0;
    if (cancelaVendaAtual() && comItens)
        NovoRegistro();
    focaCodigo();
}

// Requires an open sale with items. The flow's encerraVenda runs the closing screen through the
// callback, and the steps after it run when the sale was really closed.
void TfrmVendaBalcaoTouch::acFecharVendaExecute()
{
    if (!qrVenda)
        return;
    if (qrVendaItem.isEmpty()) {
        informacao(QStringLiteral("Esta venda não possui itens!"));
        return;
    }
    const bool fechada = encerraVenda([this](int ven_001) {
        ArgumentosTela args;
        args.owner = this;
        args.numero = ven_001;
        args.extras.insert(QStringLiteral("modo_touch"), true);
        // The closing screen is created by its registered name, so another may take its place. A
        // null result means none is available, and the callback then answers 0.
        std::unique_ptr<QDialog> f(core::criaTela(QStringLiteral("TfrmControleMesaFechamento"), args));
        if (!f) {
            informacao(textoTelaIndisponivel());
            return 0;
        }
        const int r = dialogs().exec(f.get());
        // The table closing reports in its mark; another screen registered in its place, by its result.
        const auto *fechamento = dynamic_cast<tables::TfrmControleMesaFechamento *>(f.get());
        return fechamento ? fechamento->Tag : (r == QDialog::Accepted ? 1 : 0);
    });
    if (!fechada)
        return;
    // Event printing needs three things: kitchen printing not suppressed, event mode on, and the
    // hook set.
    if (!bNaoImprimirCozinha && bBalcaoEvento && imprimeModoEvento)
        imprimeModoEvento();
    // The closed sale must leave the screen first, because NovoRegistro throws while qrVenda is
    // set.
    fechaVenda();
    NovoRegistro();
}

void TfrmVendaBalcaoTouch::acOpcionaisItemExecute()
{
    if (!qrVenda || qrVendaItem.isEmpty())
        return;
    {
        // The inner block destroys the dialog before the sale is reread. Its result is not
        // consulted: total and list are refreshed however it ends.
        tables::TfrmControleMesaItensAcoes f(this, qrVenda->ven_001, RecProj().iUsuario, tables::TfrmControleMesaItensAcoes::Opcionais,
                                             false, false);
        dialogs().exec(&f);
    }
    AtualizaTotalVenda();
    carregaItens();
}

void TfrmVendaBalcaoTouch::reject()
{
    // The exit button and the dialog's Esc key both come here, and the sale flow decides whether
    // the screen may close.
    if (podeFechar())
        TfrmModelo::reject();
}

// ---- item entry ----

tables::ProdutoLancamento *TfrmVendaBalcaoTouch::atual()
{
    // The pointer goes into qrBuscaItem, so it must not be kept across abreProdutos or
    // fechaProdutos, which replace or drop the list.
    if (!qrBuscaItem || produtoAtual < 0 || produtoAtual >= qrBuscaItem->size())
        return nullptr;
    return &(*qrBuscaItem)[produtoAtual];
}

void TfrmVendaBalcaoTouch::abreProdutos(const QList<tables::ProdutoLancamento> &lista)
{
    // Works on its own copy, since quantity, price and size are written into the products during
    // entry.
    qrBuscaItem = lista;
    for (tables::ProdutoLancamento &p : *qrBuscaItem)
        p.quantidade = Quantity();
    // The list's cursor stands on its first product (quantity 0 until one is touched); a new list forgets
    // the last touch.
    produtoAtual = lista.isEmpty() ? -1 : 0;
    m_ultimoToque = -1;
    QVector<GradePaineis::Painel> paineis;
    // Panel ids are the list position plus 1; produtoClick's connection and the seleciona calls
    // rely on this.
    for (int i = 0; i < lista.size(); ++i)
        paineis << GradePaineis::Painel{i + 1, lista[i].descricao, lista[i].arquivo_img};
    grdProdutos->setPaineis(paineis);
    lbProdutosLocalizados->setText(QStringLiteral("Total de %1 produtos localizados").arg(paineis.size()));
    mostraProduto();
}

void TfrmVendaBalcaoTouch::fechaProdutos()
{
    // No list at all differs from an empty one: btInserirClick answers the first by going to the
    // code box and the second with a message.
    qrBuscaItem.reset();
    produtoAtual = -1;
    grdProdutos->setPaineis({});
    lbProdutosLocalizados->setText(QStringLiteral("Total de %1 produtos localizados").arg(0));
    mostraProduto();
}

void TfrmVendaBalcaoTouch::mostraProduto()
{
    const tables::ProdutoLancamento *p = atual();
    lbProduto->setText(p ? p->descricao : QString());
    edQuantidade->setText(p ? p->quantidade.toBr(3) : QString());
    edValor->setText(p ? p->valor_unit.toBr(2, false) : QString());
    // Enables the quantity box again for a new product, so the scale branch of produtoClick must
    // disable it after this call. The price box's state is left to the callers.
    edQuantidade->setEnabled(p != nullptr);
}

void TfrmVendaBalcaoTouch::focaCodigo()
{
    // Tests visibility relative to the screen, so it also works before the window is shown.
    if (pnCodigo->isVisibleTo(this))
        edCodProduto->setFocus();
}

void TfrmVendaBalcaoTouch::focaQuantidade()
{
    // A quantity weighed on the scale has its box disabled, and the focus then stays where it is.
    if (edQuantidade->isEnabled()) {
        edQuantidade->setFocus();
        edQuantidade->selectAll();
    }
}

void TfrmVendaBalcaoTouch::categoriaClick(int id_categoria)
{
    grdCategorias->seleciona(id_categoria);
    // Emptying the box keeps an old code from being read again over the category's list. No sale
    // is needed to browse; one is started when a product is touched.
    edCodProduto->clear();
    tables::FiltroProdutos f;
    f.id_categoria = id_categoria;
    abreProdutos(tables::listaProdutos(conexao(), RecProj().iEmp, f));
}

void TfrmVendaBalcaoTouch::produtoClick(int indice)
{
    // A touch chooses the product, prices it and fills the boxes; a quick second touch inserts it.
    // Positions outside the current list are ignored.
    if (!qrBuscaItem || indice < 0 || indice >= qrBuscaItem->size())
        return;
    // A second touch on the chosen product inserts it.
    const int janela = janelaToqueDuplo < 0 ? QApplication::doubleClickInterval() : janelaToqueDuplo;
    // With a window of 400 ms, touches on the same product at 0 and 300 ms insert it, while at 0
    // and 600 ms the second is a new first touch. After a double touch the memory is reset, so a
    // third touch does not count as another pair.
    const bool duplo = janela > 0 && indice == m_ultimoToque && produtoAtual == indice && m_toque.isValid() && m_toque.elapsed() <= janela;
    m_ultimoToque = duplo ? -1 : indice;
    m_toque.start();
    if (duplo) {
        btInserirClick();
        return;
    }
    // The sale is started before the product is chosen, so if that is refused by an exception the
    // choice is unchanged.
    if (!qrVenda)
        NovoRegistro();
    produtoAtual = indice;
    grdProdutos->seleciona(indice + 1);
    tables::ProdutoLancamento &p = (*qrBuscaItem)[indice];
    edValor->setEnabled((bAlteraValorUnitario && bAlteracaoPrecoUsuario) || p.b_exige_alterar_preco_venda);
    p.quantidade = Quantity::fromInt(1);
    // Runs before the size is chosen, so that what aplicaTamanho writes to the product is not
    // overwritten. Closing the size window without confirming keeps the product as priced here.
    acertaPreco(p, bUtilizaSelecaoPrecos);
    if (p.b_venda_tamanho) {
        const auto f = TfrmVendaSelecaoTamanho::Create(this, p.id_material);
        dialogs().exec(f.get());
        if (f->Tag == 1)
            p.aplicaTamanho(f->tamanho);
    }
    mostraProduto();
    // With a scale, the weight less the product's tare becomes the quantity and the box is locked.
    // A weight of zero or less gives up the entry, drops the note and returns to the code box. A
    // good weight waits for the insert button.
    if (p.b_peso_balanca && bUtilizaBalanca && balanca) {
        edQuantidade->setEnabled(false);
        p.quantidade = settings_print::LeituraPesoBalanca(*balanca, iTimeOutBalanca, p.tara_balanca);
        edQuantidade->setText(p.quantidade.toBr(3));
        if (p.quantidade <= Quantity()) {
            observacao_item.clear();
            edCodProduto->clear();
            focaCodigo();
            return;
        }
    } else if (p.b_peso_balanca) {
        // Without a scale, the weight comes from a window. Confirming inserts the item at once;
        // otherwise the quantity stays 1 and the cashier can type it.
        TfrmVendabalcaotouchbalanca f(this, p.id_material);
        dialogs().exec(&f);
        if (f.Tag == 1) {
            p.quantidade = f.quantidade;
            // The box must be filled before the insertion, because btInserirClick reads the
            // quantity from its text and not from the product.
            edQuantidade->setText(p.quantidade.toBr(3));
            btInserirClick();
            return;
        }
    }
    focaQuantidade();
}

void TfrmVendaBalcaoTouch::edCodProdutoExit()
{
    const QString texto = edCodProduto->text().trimmed();
    // Message windows and focus changes made below take the focus from the box and would start a
    // second reading; m_entrando stops it.
    if (texto.isEmpty() || m_entrando)
        return;
    m_entrando = true;
    // Noted before the code is checked, so a refused code still in the box does not repeat its
    // message when the focus leaves. Enter reads it again.
    m_codigoLido = texto;
    // Releases the flag on each way out, including the Abort exceptions; left set, it would block
    // further codes.
    const auto fim = qScopeGuard([this] { m_entrando = false; });
    if (!qrVenda)
        NovoRegistro();
    CodigoLido l;
    try {
        l = leCodigoTouch(texto, regraEtiqueta);
    } catch (const CodigoRecusado &e) {
        informacao(e.mensagem);
        throw Abort();
    }
    tables::FiltroProdutos f;
    f.padraoCodigo = l.codigo;
    abreProdutos(tables::listaProdutos(conexao(), RecProj().iEmp, f));
    if (qrBuscaItem->isEmpty()) {
        informacao(QStringLiteral("Produto não encontrado!"));
        edCodProduto->clear();
        focaCodigo();
        throw Abort();
    }
    // When several products match, the first is taken. Its panel id is 1 for position 0.
    produtoAtual = 0;
    grdProdutos->seleciona(1);
    tables::ProdutoLancamento &p = *atual();
    // The quantity comes from what was read in the code, replacing the zero set by abreProdutos,
    // and the price is settled afterwards.
    p.quantidade = quantidadeEtiquetaPDV(l, p);
    acertaPreco(p, bUtilizaSelecaoPrecos);
    edValor->setEnabled((bAlteraValorUnitario && bAlteracaoPrecoUsuario) || p.b_exige_alterar_preco_venda);
    mostraProduto();
    // A direct code goes into the sale with no further key. Otherwise the cursor stops at the
    // price when it may be changed, or else at the quantity.
    if (l.direto || (!edValor->isEnabled() && !edQuantidade->isEnabled())) {
        btInserirClick();
    } else if (edValor->isEnabled()) {
        edValor->setFocus();
        edValor->selectAll();
    } else {
        focaQuantidade();
    }
}

// The common end of product entry. It validates the boxes, writes the item with its note and
// optionals, then resets the screen for the next one. It returns without a message when no sale is
// open.
void TfrmVendaBalcaoTouch::btInserirClick()
{
    if (!qrVenda)
        return;
    if (!qrBuscaItem) {
        focaCodigo();
        return;
    }
    const tables::ProdutoLancamento *p = atual();
    if (!p) {
        informacao(QStringLiteral("Não foi informado nenhum item a adicionar!"));
        return;
    }
    Quantity q;
    Currency unit;
    // Nothing is written on an error: the message is shown and the cursor goes to the box at
    // fault, or for the price just when that box is enabled.
    if (const ErroItem e = leQuantidadeValor(edQuantidade->text(), edValor->text(), q, unit); e != ErroItem::Nenhum) {
        informacao(textoErroItem(e));
        if (e == ErroItem::Quantidade)
            focaQuantidade();
        else if (edValor->isEnabled())
            edValor->setFocus();
        return;
    }
    const ItemVenda i = itemDoProduto(*p, qrVenda->ven_001, q, unit, observacao_item);
    QVector<OpcionalTouch> opcionais;
    for (const OpcionalSelecionado &o : std::as_const(cdsOpcionais))
        opcionais << OpcionalTouch{o.id_opcional, o.valor};
    insereItemTouch(conexao(), sessaoAtual(), i, opcionais);
    // Cleared after the write, so an insertion that throws keeps the chosen optionals for another
    // try, and the next product does not inherit them.
    cdsOpcionais.clear();
    pedeClientePrimeiroItem();
    depoisDaInsercao();
}

// Shared by whole and fractioned items. The total is updated first because carregaItens ends by
// showing it; the note is cleared so it does not pass to the next item.
void TfrmVendaBalcaoTouch::depoisDaInsercao()
{
    AtualizaTotalVenda();
    fechaProdutos();
    observacao_item.clear();
    edCodProduto->clear();
    focaCodigo();
    carregaItens();
}

void TfrmVendaBalcaoTouch::btInserirFracionadoClick()
{
    TfrmVendaItemFracionadoTouch f(this, bFracionadoMaiorValor, bFracionado70pcCatDiff, QStringLiteral("B"));
    dialogs().exec(&f);
    // Leaving the window without confirming, or with no parts, changes nothing. The sale is
    // started after this test, so giving up does not open an empty one.
    if (f.Tag != 1 || f.cdsItens.isEmpty())
        return;
    if (!qrVenda)
        NovoRegistro();
    try {
        // The callback passes low-stock warnings to the main menu and is skipped when there is
        // none.
        insereFracionadoTouch(conexao(), sessaoAtual(), qrVenda->ven_001, f.cdsItens, f.cdsVendaItemOpcional,
                              [](int id_material, const QString &tipo, Quantity q) {
                                  if (TfrmMenu *m = frmMenu())
                                      m->AvisaEsoqueMinimo(id_material, tipo, q.toDouble());
                              });
    } catch (const ItemRecusado &e) {
        // A refused item shows its message and goes on to the common ending, which rereads the
        // total and the list.
        informacao(textoErroItem(e.erro));
    }
    depoisDaInsercao();
}

void TfrmVendaBalcaoTouch::btObservacaoClick()
{
    // Opens with the current note, which changes when the window is confirmed and lasts until
    // depoisDaInsercao clears it.
    TfrmObservacaoTouch f(this, observacao_item);
    dialogs().exec(&f);
    if (f.Tag == 1)
        observacao_item = f.observacao();
}

void TfrmVendaBalcaoTouch::btOpcionaisClick()
{
    TfrmVendaComplementoTouch f(this, cdsOpcionais);
    const tables::ProdutoLancamento *p = atual();
    // Product 0 means that none is chosen. The window starts from the optionals already selected,
    // and they are replaced when it is confirmed.
    f.iProduto = p ? p->id_material : 0;
    dialogs().exec(&f);
    if (f.Tag == 1)
        cdsOpcionais = f.cdsOpcionaisSelecionados;
}

void TfrmVendaBalcaoTouch::removeItem(int ite_001)
{
    if (!qrVenda)
        return;
    Connection &c = conexao();
    // A group number above zero marks a part of a fractioned item. Its parts are cancelled
    // together, so the question warns about it.
    const bool grupo = grupoDoItem(c, RecProj().iEmp, qrVenda->ven_001, ite_001) > 0;
    const QString pergunta_ = grupo ? QStringLiteral("Este item faz parte de uma composição (item fracionado), todos os itens serão "
                                                      "removidos. Deseja continuar?")
                                    : QStringLiteral("Deseja excluir o registro?");
    if (pergunta(pergunta_, QStringLiteral("Atenção")))
        cancelaItemTouch(c, sessaoAtual(), qrVenda->ven_001, ite_001, RecProj().iUsuario);
    // Runs after a refusal too; it then just rereads the same sale.
    AtualizaTotalVenda();
    carregaItens();
}

} // namespace counter
