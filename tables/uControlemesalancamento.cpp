/*
 * Takes products for one open table or comanda: a code, scale label or search result becomes a
 * pending line, which the user completes and inserts into the sale. edCodProdutoExit loads that
 * line into qrBuscaItem, the field handlers adjust it, btInserirClick checks and writes it, and
 * AtualizaVenda then reads the sale back and redraws lists, totals and action states. The flags
 * m_buscando, m_codigoLido, m_porId and m_etiqueta tie the steps together, because focus changes,
 * Enter and searches can all lead to the same lookup. Refusals show a message and throw
 * core::Abort, so nothing after them runs. Construction has a fixed order: settings, widgets,
 * actions, then the first read of the sale.
 */
#include "tables/uControlemesalancamento.h"

#include "core/AppContext.h"
#include "core/CampoNumero.h"
#include "core/Database.h"
#include "core/Dialogs.h"
#include "core/Permissoes.h"
#include "core/Projeto.h"
#include "core/uBuscaRegistro.h"
#include "core/uFuncoesPreco.h"
#include "core/uMenu.h"
#include "settings_print/Balanca.h"
#include "settings_print/ChavesConfiguracao.h"
#include "tables/RegrasMesa.h"

#include <QAction>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tables {

using namespace core;
namespace chaves = settings_print::chaves;

namespace {

// Runs to the end of a scope (the product lookup's guard).
template <typename F>
struct AoSair {
    F f;
    // Runs during stack unwinding too, so the flag is put back when a refusal throws Abort halfway
    // through a lookup. For the same reason f itself must not throw.
    ~AoSair() { f(); }
};
// Deduction guide: lets the callers write AoSair fim{lambda} although a lambda's type has no name.
template <typename F>
AoSair(F) -> AoSair<F>;

// Returns a new read-only cell. The caller hands it to a QTableWidget with setItem, which then
// owns it.
QTableWidgetItem *celula(const QString &t)
{
    auto *i = new QTableWidgetItem(t);
    i->setFlags(i->flags() & ~Qt::ItemIsEditable);
    return i;
}

} // namespace

// Used both for the discounted rows in mostraItens and for the legend under the list, so the two
// cannot drift apart.
QColor TfrmControlemesalancamento::corDesconto() { return QColor(255, 255, 50); }
QColor TfrmControlemesalancamento::corFundoVerde() { return QColor(100, 255, 100); }

// The kind received is reduced to one of the two tipo_venda constants, so the rest of the class
// can rely on mesa() giving a clear answer. garcom_entrada is 0 when no waiter was fixed on entry.
TfrmControlemesalancamento::TfrmControlemesalancamento(QWidget *sender, int numero_mesa_comanda, const QString &tipo_filtro,
                                                       int garcom_entrada)
    : TfrmModelo(sender), numero(numero_mesa_comanda), tipo_venda(ehComanda(tipo_filtro) ? tipo_venda::Comanda : tipo_venda::Mesa),
      id_garcom_entrada(garcom_entrada)
{
    setObjectName(QStringLiteral("frmControlemesalancamento"));
    setWindowTitle(QStringLiteral("Lançamento de produtos"));
    // Settings come first because criaTela and criaAcoes build the widgets and actions that the
    // later lines adjust by those settings; criaAcoes in turn needs the button column made by
    // criaTela.
    leConfiguracoes();
    criaTela();
    criaAcoes();
    teclas()->enterComoTab = true;
    // teclaAntes answers true for the keys it has dealt with itself, such as Enter in the product
    // field, where moving straight on would skip the lookup's own choice of the next field.
    teclas()->antes = [this](QWidget *alvo, QKeyEvent *k) { return teclaAntes(alvo, k); };

    const bool comanda = !mesa();
    lblTipo->setText((comanda ? QStringLiteral("COMANDA ") : QStringLiteral("MESA ")) + QString::number(numero));
    // Settled once here, since the kind does not change while the window lives. btInserirClick
    // passes the result on with the item.
    bAgruparItensIguais = comanda ? bAgruparItensIguaisComanda : bAgruparItensIguaisMesa;
    // rotulosTotais holds captions as well as values, so hiding the amounts leaves no orphan
    // captions. The discount legend is not in that list and stays visible.
    const bool ocultar = comanda ? bOcultaValoresComanda : bOcultaValoresMesa;
    for (QLabel *l : rotulosTotais)
        l->setVisible(!ocultar);
    if (comanda) {
        acFecharMesa->setText(QStringLiteral("&Fechar comanda [F6]"));
        acCancelaMesa->setText(QStringLiteral("Cancelar comanda [Ctrl+W]"));
        acJuntarMesas->setText(QStringLiteral("&Juntar comandas [F9]"));
        acReservarMesa->setText(QStringLiteral("&Reservar comanda [Ctrl+F]"));
        acTranferenciaMesa->setText(QStringLiteral("Transferir comanda [F8]"));
    }
    // A waiter fixed on entry can be neither typed over nor searched for; edCodProdutoExit writes
    // that waiter into the field for each product read.
    edCodGarcom->setEnabled(id_garcom_entrada == 0);
    btBuscaGarcom->setEnabled(id_garcom_entrada == 0);

    // Nothing has changed yet, so the sale is read without recalculating its total. The widgets
    // and actions must exist by now, because the call fills the lists and sets the action states.
    AtualizaVenda(false);
    if (qrVendaMesa) {
        // One heading, nothing said twice: "MESA 5", then the table's own name when it has another, then the
        // title given to the sale ("MESA 5 5 MESA 5" read the number and the name again).
        const QString descricao = qrVendaMesa->descricao_mesa.trimmed();
        // Example with numero 5, descricao "MESA 5" and nro_nome_mesa "5 MESA 5": the leading 5 is
        // cut, leaving "MESA 5", which equals descricao and is blanked. descricao equals lblTipo
        // and is blanked too, so the heading reads "MESA 5" once.
        QString titulo = qrVendaMesa->nro_nome_mesa.trimmed();
        if (titulo.startsWith(QString::number(numero)))
            titulo = titulo.mid(QString::number(numero).size()).trimmed();
        lblNomeMesa->setText(descricao.compare(lblTipo->text(), Qt::CaseInsensitive) == 0 ? QString() : descricao);
        lblNumeroMesa->setText(titulo.compare(descricao, Qt::CaseInsensitive) == 0 ? QString() : titulo);
    }
    // Empty labels are hidden so that they take no room in the heading; this also covers the case
    // of no open sale, where neither label was filled.
    lblNomeMesa->setVisible(!lblNomeMesa->text().isEmpty());
    lblNumeroMesa->setVisible(!lblNumeroMesa->text().isEmpty());
    // Puts the product line in its starting state: no product, quantity enabled, price disabled
    // until a product allows it.
    FechaLinha();
    resize(1100, 720);
}

TfrmControlemesalancamento::~TfrmControlemesalancamento() = default;

// Reads the settings once, at construction; a setting changed while the window is open takes
// effect in the next one. Most come in pairs for mesa and comanda, and the small helpers such as
// garcomObrigatorio and setentaPorCento choose between them.
void TfrmControlemesalancamento::leConfiguracoes()
{
    bUtilizaSelecaoPrecos = chaves::CKUTILIZAR_SELECAO_PRECOS.ler();
    bAlteraValorUnitarioItemMesa = chaves::CKHABILITARALTERARVALORUNITARIO.ler();
    bAlteraValorUnitarioItemcomanda = chaves::CKHABILITARALTERARVALORUNITARIOCOMANDA.ler();
    bAgruparItensIguaisMesa = chaves::CKAGRUPARITENSIGUAISMESA.ler();
    bAgruparItensIguaisComanda = chaves::CKAGRUPARITENSIGUAISCOMANDA.ler();
    bExige70pcVlUnitMesa = chaves::CKEXIGIR70PCVALORUNITMESA.ler();
    bExige70pcVlUnitComanda = chaves::CKEXIGIR70PCVALORUNITCOMANDA.ler();
    bExige70pcFracionadoCatDiffMesa = chaves::CKFRACIONADO70PCCATDIFFMESA.ler();
    bExige70pcFracionadoCatDiffComanda = chaves::CKFRACIONADO70PCCATDIFFCOMANDA.ler();
    bFracionadoMaiorValorMesa = chaves::CKFACIONADOMAIORVALORMESA.ler();
    bFracionadoMaiorValorComanda = chaves::CKFACIONADOMAIORVALORCOMANDA.ler();
    bUtilizaBalanca = chaves::CKUTILIZABALANCA.ler();
    iTimeOutBalanca = chaves::EDBALANCATIMEOUT.ler();
    bVenderSemEstoque = chaves::CKVENDERSEMESTOQUE.ler();
    bGarconObrigatorioMesa = chaves::CKGARCONOBRIGATORIOMESA.ler();
    bGarconObrigatorioComanda = chaves::CKGARCONOBRIGATORIOCOMANDA.ler();
    bOcultaValoresMesa = chaves::CKOCULTARVALORESMESA.ler();
    bOcultaValoresComanda = chaves::CKOCULTARVALORESCOMANDA.ler();
    sCodificacaoBalanca = chaves::CKCODIFICACAOETIQUETA.ler().trimmed();
    // A blank setting falls back to the default label layout, so DesmembraEtiquetaBalanca is not
    // handed an empty one.
    if (sCodificacaoBalanca.isEmpty())
        sCodificacaoBalanca = platform::TDAZuInStore::CodificacaoPadrao();
    bSenhaTransfMesa = chaves::CKEXIGIRSENHATRANSFMESA.ler();
    bSenhaJuntarMesa = chaves::CKEXIGIRSENHAJUNTARMESA.ler();
    bSenhaJuntarComanda = chaves::CKEXIGIRSENHAJUNTARCOMANDA.ler();
    bSenhaPreFechamentoMesa = chaves::CKEXIGIRSENHAPREFECHAMENTOMESA.ler();
    bSenhaPreFechamentoComanda = chaves::CKEXIGIRSENHAPREFECHAMENTOCOMANDA.ler();
    bSenhaFechamentoMesa = chaves::CKEXIGIRSENHAFECHAMENTOMESA.ler();
    bSenhaFechamentoComanda = chaves::CKEXIGIRSENHAFECHAMENTOCOMANDA.ler();
    bExigePreFechamentoMesa = chaves::CKEXIGEPREFECHAMENTOMESA.ler();
    bExigePreFechamentoComanda = chaves::CKEXIGEPREFECHAMENTOCOMANDA.ler();
    bSenhaCancelamentoItensMesa = chaves::CKEXIGIRSENHACANCELAMENTOITENS.ler();
    bSenhaCancelamentoItensComanda = chaves::CKEXIGIRSENHACANCELAMENTOITENSCOMANDA.ler();
    // The user's own right, kept apart from the two settings read above; alteraValorUnitario
    // requires both.
    bAlteraValorUnitarioItemUsuario =
        TemPermissao(conexao(), Permissao("b_alteracao_precou_venda"), RecProj().iUsuario);
    // The scale is prepared ahead only where it is in use, so that a first weighing does not have
    // to set it up.
    if (bUtilizaBalanca) {
        m_balanca = std::make_unique<platform::TDAZuBAL>();
        settings_print::ConfiguraBalanca(*m_balanca);
    }
}

// Builds the widgets and connects them last, when the fields the handlers touch exist. The grid of
// the product line uses row 0 for captions, row 1 for fields and row 2 for what the lookup found.
void TfrmControlemesalancamento::criaTela()
{
    auto *raiz = new QVBoxLayout(pnPrincipal);
    raiz->setContentsMargins(0, 0, 0, 0);

    auto *topo = new QHBoxLayout;
    lblTipo = new QLabel(pnPrincipal);
    lblTipo->setObjectName(QStringLiteral("lblTipo"));
    lblNumeroMesa = new QLabel(pnPrincipal);
    lblNumeroMesa->setObjectName(QStringLiteral("lblNumeroMesa"));
    lblNomeMesa = new QLabel(pnPrincipal);
    lblNomeMesa->setObjectName(QStringLiteral("lblNomeMesa"));
    QFont grande = lblTipo->font();
    grande.setPointSize(grande.pointSize() + 6);
    grande.setBold(true);
    for (QLabel *l : {lblTipo, lblNumeroMesa, lblNomeMesa}) {
        l->setFont(grande);
        topo->addWidget(l);
    }
    topo->addStretch(1);
    raiz->addLayout(topo);

    // The product line, left to right in the order Enter walks it.
    auto *linha = new QGridLayout;
    auto rotulo = [&](const QString &t, int col) { linha->addWidget(new QLabel(t, pnPrincipal), 0, col); };
    auto edit = [&](const char *nome, int col) {
        auto *e = new QLineEdit(pnPrincipal);
        e->setObjectName(QLatin1String(nome));
        // The filter is what brings FocusIn and FocusOut to eventFilter, where leaving a field
        // triggers its check.
        e->installEventFilter(this);
        linha->addWidget(e, 1, col);
        return e;
    };
    auto busca = [&](const char *nome, int col) {
        auto *b = new QToolButton(pnPrincipal);
        b->setObjectName(QLatin1String(nome));
        b->setText(QStringLiteral("..."));
        // Without focus of its own, the button leaves the cursor where it was when clicked, so the
        // click does not count as leaving the product field and does not start a lookup of a
        // half-typed code.
        b->setFocusPolicy(Qt::NoFocus);
        linha->addWidget(b, 1, col);
        return b;
    };
    rotulo(QStringLiteral("Produto [F2]"), 0);
    edCodProduto = edit("edCodProduto", 0);
    btBuscaProduto = busca("btBuscaProduto", 1);
    // From here to the end of the method this name hides the member numero. The caption also goes
    // to the CampoNumero, which can then be named in a refusal.
    auto numero = [&](const char *nome, const QString &legenda, TipoNumero tipo, Currency maximo, int col) {
        rotulo(legenda, col);
        auto *e = new CampoNumero(pnPrincipal, legenda, tipo);
        e->setObjectName(QLatin1String(nome));
        e->setMaximo(maximo);
        e->installEventFilter(this);
        linha->addWidget(e, 1, col);
        return e;
    };
    // Maximum of 999 for the quantity; the price below stops at 9999999 cents, which is 99.999,99.
    edQuantidade = numero("edQuantidade", QStringLiteral("Qtde."), TipoNumero::Quantidade, Currency::fromInt(999), 2);
    edValor = numero("edValor", QStringLiteral("Valor"), TipoNumero::Moeda, Currency::fromCents(9999999), 3);
    rotulo(QStringLiteral("Garçom F4"), 4);
    edCodGarcom = edit("edCodGarcom", 4);
    btBuscaGarcom = busca("btBuscaGarcom", 5);
    lbNomeGarcom = new QLabel(pnPrincipal);
    lbNomeGarcom->setObjectName(QStringLiteral("lbNomeGarcom"));
    linha->addWidget(lbNomeGarcom, 2, 4, 1, 2);
    rotulo(QStringLiteral("Impressora"), 6);
    cbImpressora = new QComboBox(pnPrincipal);
    cbImpressora->setObjectName(QStringLiteral("cbImpressora"));
    cbImpressora->setEditable(true);
    // Typed text is a way to pick an entry, never a new entry. The position in this list is the
    // printer number: edCodProdutoExit selects by cod_impressora and btInserirClick stores the
    // current index, so the order of the names must not change here.
    cbImpressora->setInsertPolicy(QComboBox::NoInsert);
    cbImpressora->addItems(nomesImpressorasProducao());
    cbImpressora->installEventFilter(this);
    // The combo box and its inner edit both get the filter, since eventFilter accepts either one
    // as the printer field.
    cbImpressora->lineEdit()->installEventFilter(this);
    linha->addWidget(cbImpressora, 1, 6);
    rotulo(QStringLiteral("Observações"), 7);
    edObservacaoItem = edit("edObservacaoItem", 7);
    edObservacaoItem->setMaxLength(200);
    btInserir = new QPushButton(QStringLiteral("Inserir"), pnPrincipal);
    btInserir->setObjectName(QStringLiteral("btInserir"));
    btInserir->setToolTip(QStringLiteral("Inserir item"));
    btInserir->setAutoDefault(false);
    linha->addWidget(btInserir, 1, 8);
    linha->setColumnStretch(0, 2);
    linha->setColumnStretch(7, 3);
    lbDescricaoProduto = new QLabel(pnPrincipal);
    lbDescricaoProduto->setObjectName(QStringLiteral("lbDescricaoProduto"));
    linha->addWidget(lbDescricaoProduto, 2, 0, 1, 2);
    lbTotalLinha = new QLabel(pnPrincipal);
    lbTotalLinha->setObjectName(QStringLiteral("lbTotalLinha"));
    linha->addWidget(lbTotalLinha, 2, 2, 1, 2);
    raiz->addLayout(linha);

    auto *meio = new QHBoxLayout;
    pcItens = new QTabWidget(pnPrincipal);
    grdItens = new QTreeWidget(pcItens);
    grdItens->setObjectName(QStringLiteral("grdItens"));
    grdItens->setColumnCount(NumColunas);
    // Captions go by position, so their order has to match the col constants that mostraItens
    // writes by.
    grdItens->setHeaderLabels({QStringLiteral("Item"), QStringLiteral("Código"), QStringLiteral("Produto"), QStringLiteral("Qtde."),
                               QStringLiteral("Vl. Unit."), QStringLiteral("Desconto"), QStringLiteral("Total"),
                               QStringLiteral("Taxa"), QStringLiteral("Total c/ Taxa"), QStringLiteral("Garçom"),
                               QStringLiteral("Status"), QStringLiteral("Data/Hora"), QStringLiteral("Fracionado")});
    grdItens->setRootIsDecorated(false);
    // The lists take no focus, which keeps the keyboard in the product line while the user clicks
    // on an item.
    grdItens->setFocusPolicy(Qt::NoFocus);
    // Starts hidden; acMostrarDataHora in the pop-up menu turns it on and off.
    grdItens->setColumnHidden(colDataHora, true);
    // Makes the tree emit customContextMenuRequested, which criaAcoes connects to the pmItens
    // menu.
    grdItens->setContextMenuPolicy(Qt::CustomContextMenu);
    pcItens->addTab(grdItens, QStringLiteral("Itens"));
    auto *cancelados = new QWidget(pcItens);
    auto *lc = new QVBoxLayout(cancelados);
    // The nine columns are filled by position from the list built in mostraCancelados; change the
    // two together.
    grdCancelados = new QTableWidget(0, 9, cancelados);
    grdCancelados->setObjectName(QStringLiteral("grdCancelados"));
    grdCancelados->setHorizontalHeaderLabels({QStringLiteral("Item"), QStringLiteral("Código"), QStringLiteral("Produto"),
                                              QStringLiteral("Vl. Unit."), QStringLiteral("Qtde."), QStringLiteral("Total"),
                                              QStringLiteral("Data/Hora"), QStringLiteral("Cancelado por"), QStringLiteral("Garçom")});
    grdCancelados->horizontalHeader()->setStretchLastSection(true);
    grdCancelados->setFocusPolicy(Qt::NoFocus);
    lc->addWidget(grdCancelados, 2);
    grdJustificativas = new QTableWidget(0, 2, cancelados);
    grdJustificativas->setObjectName(QStringLiteral("grdJustificativas"));
    grdJustificativas->setHorizontalHeaderLabels({QStringLiteral("Item"), QStringLiteral("Justificativa")});
    grdJustificativas->horizontalHeader()->setStretchLastSection(true);
    grdJustificativas->setFocusPolicy(Qt::NoFocus);
    lc->addWidget(grdJustificativas, 1);
    pcItens->addTab(cancelados, QStringLiteral("Cancelados"));
    pcItens->setFocusPolicy(Qt::NoFocus);
    meio->addWidget(pcItens, 1);
    auto *acoes = new QVBoxLayout;
    // criaAcoes finds this layout by its name to add the buttons. Renaming it on one side only
    // would leave that search with a null pointer.
    acoes->setObjectName(QStringLiteral("pnAcoes"));
    meio->addLayout(acoes);
    raiz->addLayout(meio, 1);

    auto *totais = new QGridLayout;
    // Each logical column takes two grid columns, caption then value: col 1 lands in grid columns
    // 2 and 3, which leaves column 4 free for the legend. The value label is returned so
    // mostraTotais can fill it.
    auto total = [&](const QString &legenda, int lin, int col) {
        auto *l = new QLabel(legenda, pnPrincipal);
        auto *v = new QLabel(pnPrincipal);
        v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        totais->addWidget(l, lin, col * 2);
        totais->addWidget(v, lin, col * 2 + 1);
        rotulosTotais << l << v;
        return v;
    };
    lbValorVenda = total(QStringLiteral("TOTAL VENDAS:"), 0, 0);
    lbValorAntecipado = total(QStringLiteral("Pagamento Antecipado:"), 1, 0);
    lbValorPendente = total(QStringLiteral("TOTAL À PAGAR:"), 2, 0);
    lbPessoas = total(QStringLiteral("Quantidade de pessoas:"), 0, 1);
    lbTotalItens = total(QStringLiteral("Quantidades de Itens:"), 1, 1);
    lbTotalDesconto = total(QStringLiteral("Desconto Itens:"), 2, 1);
    auto *legenda = new QLabel(QStringLiteral("Item com desconto"), pnPrincipal);
    // A label paints no background by default, so the palette colour set below would not show
    // without this.
    legenda->setAutoFillBackground(true);
    QPalette pal = legenda->palette();
    pal.setColor(QPalette::Window, corDesconto());
    legenda->setPalette(pal);
    totais->addWidget(legenda, 0, 4);
    raiz->addLayout(totais);

    conecta(btInserir, this, &TfrmControlemesalancamento::btInserirClick);
    conecta(btBuscaProduto, &QToolButton::clicked, this, [this] { PesquisaProduto(); });
    // A waiter belongs to a pending line, so the search opens only when a product has been read.
    conecta(btBuscaGarcom, &QToolButton::clicked, this, [this] {
        if (linhaAberta())
            PesquisaGarcom();
    });
    // A code typed again is read again.
    connect(edCodProduto, &QLineEdit::textEdited, this, [this] { m_codigoLido.clear(); });
    // textEdited fires for the user's typing and not for setText, so the values that mostraLinha
    // and aplicaRegra70 write into these fields do not come back here as edits.
    conecta(edQuantidade, &QLineEdit::textEdited, this, [this] { edQuantidadeChange(); });
    conecta(edValor, &QLineEdit::textEdited, this, [this] { edValorChange(); });
    // editTextChanged, unlike textEdited, also fires when the program changes the text.
    // ajustaTextoImpressora is written to cope with being entered again from its own changes.
    conecta(cbImpressora, &QComboBox::editTextChanged, this, [this] { cbImpressoraChange(); });
}

QAction *TfrmControlemesalancamento::novaAcao(const char *nome, const QString &texto, const QKeySequence &tecla,
                                              void (TfrmControlemesalancamento::*h)())
{
    return core::novaAcao(this, nome, texto, tecla, h);
}

// Creates the actions with their keys and the captions for a mesa; the constructor replaces some
// captions afterwards for a comanda. Buttons and menu share the same actions, so enabling or
// renaming an action shows in both places.
void TfrmControlemesalancamento::criaAcoes()
{
    using T = TfrmControlemesalancamento;
    acPesquisarItem = novaAcao("acPesquisarItem", QStringLiteral("Inserir item [F2]"), Qt::Key_F2, &T::acPesquisarItemExecute);
    acCancelaItem = novaAcao("acCancelaItem", QStringLiteral("Cancelar item [F3]"), Qt::Key_F3, &T::acCancelaItemExecute);
    acPesquisaGarcom = novaAcao("acPesquisaGarcom", QStringLiteral("Garçom [F4]"), Qt::Key_F4, &T::acPesquisaGarcomExecute);
    acPreFechamentoImprimir = novaAcao("acPreFechamentoImprimir", QStringLiteral("&Pré fechamento [F5]"), Qt::Key_F5,
                                       &T::acPreFechamentoImprimirExecute);
    acFecharMesa = novaAcao("acFecharMesa", QStringLiteral("&Fechar mesa [F6]"), Qt::Key_F6, &T::acFecharMesaExecute);
    acImpressaoCozinha =
        novaAcao("acImpressaoCozinha", QStringLiteral("Reimprimir Produtos [F7]"), Qt::Key_F7, &T::acImpressaoCozinhaExecute);
    acTranferenciaMesa =
        novaAcao("acTranferenciaMesa", QStringLiteral("Transferir mesa [F8]"), Qt::Key_F8, &T::acTranferenciaMesaExecute);
    acJuntarMesas = novaAcao("acJuntarMesas", QStringLiteral("Juntar Mesas [F9]"), Qt::Key_F9, &T::acJuntarMesasExecute);
    acPagamentoAntecipado = novaAcao("acPagamentoAntecipado", QStringLiteral("&Pagamento parcial [F10]"), Qt::Key_F10,
                                     &T::acPagamentoAntecipadoExecute);
    acInsereProdutoFracionado = novaAcao("acInsereProdutoFracionado", QStringLiteral("Inserir Fracionado [F11]"), Qt::Key_F11,
                                         &T::acInsereProdutoFracionadoExecute);
    acSalvarFechar = novaAcao("acSalvarFechar", QStringLiteral("Salvar e Fechar [F12]"), Qt::Key_F12, &T::acSalvarFecharExecute);
    acDescontoItem = novaAcao("acDescontoItem", QStringLiteral("Desconto no item [Ctrl+E]"), QKeySequence(Qt::CTRL | Qt::Key_E),
                              &T::acDescontoItemExecute);
    acObservacaoItem = novaAcao("acObservacaoItem", QStringLiteral("Obs. no item [Ctrl+S]"), QKeySequence(Qt::CTRL | Qt::Key_S),
                                &T::acObservacaoItemExecute);
    acOpcionaisItem = novaAcao("acOpcionaisItem", QStringLiteral("Opcionais [Ctrl+O]"), QKeySequence(Qt::CTRL | Qt::Key_O),
                               &T::acOpcionaisItemExecute);
    acAlterarQuantidadeItem = novaAcao("acAlterarQuantidadeItem", QStringLiteral("Alterar Quant. [Ctrl+Q]"),
                                       QKeySequence(Qt::CTRL | Qt::Key_Q), &T::acAlterarQuantidadeItemExecute);
    acTransferenciaItem = novaAcao("acTransferenciaItem", QStringLiteral("Transferência de Item [Ctrl+T]"),
                                   QKeySequence(Qt::CTRL | Qt::Key_T), &T::acTransferenciaItemExecute);
    acReservarMesa = novaAcao("acReservarMesa", QStringLiteral("&Reservar mesa [Ctrl+F]"), QKeySequence(Qt::CTRL | Qt::Key_F),
                              &T::acReservarMesaExecute);
    acCancelaMesa = novaAcao("acCancelaMesa", QStringLiteral("Cancelar mesa [Ctrl+W]"), QKeySequence(Qt::CTRL | Qt::Key_W),
                             &T::acCancelaMesaExecute);
    acTrocaGarcon = novaAcao("acTrocaGarcon", QStringLiteral("Modificar todos os itens para o novo Garçom"), QKeySequence(),
                             &T::acTrocaGarconExecute);
    acMostrarDataHora = new QAction(QStringLiteral("Mostrar/Ocultar data e hora de lançamento"), this);
    conecta(acMostrarDataHora, &QAction::triggered, this,
            [this] { grdItens->setColumnHidden(colDataHora, !grdItens->isColumnHidden(colDataHora)); });
    // These work on an existing item and are switched as one group by ValidaAcoesStatusMesas.
    m_acoesItem = {acCancelaItem, acDescontoItem, acObservacaoItem, acOpcionaisItem, acTransferenciaItem, acAlterarQuantidadeItem};

    // The column of buttons beside the list.
    auto *coluna = pnPrincipal->findChild<QVBoxLayout *>(QStringLiteral("pnAcoes"));
    for (QAction *a : {acPesquisarItem, acCancelaItem, acPreFechamentoImprimir, acFecharMesa, acImpressaoCozinha, acTranferenciaMesa,
                       acJuntarMesas, acPagamentoAntecipado, acInsereProdutoFracionado, acDescontoItem, acObservacaoItem,
                       acOpcionaisItem, acAlterarQuantidadeItem, acTransferenciaItem, acReservarMesa, acCancelaMesa,
                       acSalvarFechar}) {
        auto *b = new QToolButton(pnPrincipal);
        // The button takes text, enabled state and trigger from the action, which is why the
        // comanda captions set later in the constructor still reach it.
        b->setDefaultAction(a);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        b->setFocusPolicy(Qt::NoFocus);
        coluna->addWidget(b);
    }
    coluna->addStretch(1);

    pmItens = new QMenu(this);
    pmItens->addAction(acCancelaItem);
    pmItens->addAction(acDescontoItem);
    pmItens->addAction(acObservacaoItem);
    pmItens->addSeparator();
    pmItens->addAction(acTrocaGarcon);
    pmItens->addAction(acMostrarDataHora);
    // The position arrives in viewport coordinates, so it is mapped from the viewport and not from
    // the tree, whose header would shift the menu.
    conecta(grdItens, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { pmItens->popup(grdItens->viewport()->mapToGlobal(p)); });
}

void TfrmControlemesalancamento::showEvent(QShowEvent *ev)
{
    TfrmModelo::showEvent(ev);
    // Focus goes to the product field on the first show only. A later show event, such as after
    // the window was hidden, leaves the user in the field they were using.
    if (!m_mostrado) {
        m_mostrado = true;
        edCodProduto->setFocus();
    }
}

// ---- kind and settings ----

bool TfrmControlemesalancamento::mesa() const { return !ehComanda(tipo_venda); }
bool TfrmControlemesalancamento::garcomObrigatorio() const { return mesa() ? bGarconObrigatorioMesa : bGarconObrigatorioComanda; }
// Two conditions: the setting of the current kind and the right of the user. A product with
// b_exige_alterar_preco_venda gets its price field enabled without them, in edCodProdutoExit.
bool TfrmControlemesalancamento::alteraValorUnitario() const
{
    return (mesa() ? bAlteraValorUnitarioItemMesa : bAlteraValorUnitarioItemcomanda) && bAlteraValorUnitarioItemUsuario;
}
bool TfrmControlemesalancamento::setentaPorCento() const { return mesa() ? bExige70pcVlUnitMesa : bExige70pcVlUnitComanda; }
// Chooses between a mesa value and a comanda value by the kind of this window.
bool TfrmControlemesalancamento::exigeSenha(bool m, bool c) const { return mesa() ? m : c; }
// Zero stands for no open sale; AtualizaVenda and the insert both rely on that.
int TfrmControlemesalancamento::idVenda() const { return qrVendaMesa ? qrVendaMesa->id_venda : 0; }

// ---- the sale and its lists ----

void TfrmControlemesalancamento::AtualizaVenda(bool recalculaTotal)
{
    // Reads the sale and its lists again from the database and redraws everything that depends on
    // them, instead of patching what is on screen. Call it after any change to the sale, with true
    // when the items or amounts changed.
    Connection &c = conexao();
    const int emp = RecProj().iEmp;
    // The total is recalculated before the sale is read, otherwise the totals shown would be the
    // old ones. The id is that of the sale known so far; with none known there is nothing to
    // recalculate.
    if (recalculaTotal && idVenda() > 0)
        AtualizaTotalVenda(c, emp, idVenda());
    // Comes back empty when the number has no open sale. The lists are then cleared below, so no
    // items of a sale that has since closed stay on screen.
    qrVendaMesa = buscaVendaAberta(c, emp, numero, tipo_venda);
    vendaSelecionada = idVenda();
    tipoVendaSelecionada = qrVendaMesa ? qrVendaMesa->tipo_venda : QString();
    if (vendaSelecionada > 0) {
        // The service charge rate depends on the kind, so the Taxa and Total c/ Taxa columns come
        // already worked out from this call.
        qrVendaItem = lerItensLancamento(c, emp, vendaSelecionada, taxaServicoDoTipo(tipo_venda));
        qrVendaItemOpcionalObs = lerDetalhesItens(c, emp, vendaSelecionada);
        qryVendaItemCancelados = lerItensCancelados(c, emp, vendaSelecionada);
    } else {
        qrVendaItem.clear();
        qrVendaItemOpcionalObs.clear();
        qryVendaItemCancelados.clear();
    }
    // Totals are taken from the list just read and must follow it; the redraws and the action
    // states below use both.
    qrTotais = totaisLancamento(qrVendaItem);
    mostraItens();
    mostraCancelados();
    mostraTotais();
    ValidaAcoesStatusMesas();
}

void TfrmControlemesalancamento::ValidaAcoesStatusMesas()
{
    // An empty status tells regrasLancamento that there is no open sale, which is different from a
    // sale with any given status. Whether the sale has items is the other input of the rules.
    const std::optional<int> status = qrVendaMesa ? std::optional<int>(qrVendaMesa->status) : std::nullopt;
    aplicaEstados(regrasLancamento(status, !qrVendaItem.isEmpty()), [this](int acao, bool h) {
        switch (AcaoLancamento(acao)) {
        case AcaoLancamento::PreFechamentoFechar:
            acPreFechamentoImprimir->setEnabled(h);
            acFecharMesa->setEnabled(h);
            break;
        case AcaoLancamento::ReimprimirProdutos: acImpressaoCozinha->setEnabled(h); break;
        case AcaoLancamento::Transferir: acTranferenciaMesa->setEnabled(h); break;
        case AcaoLancamento::Juntar: acJuntarMesas->setEnabled(h); break;
        case AcaoLancamento::PagamentoParcial: acPagamentoAntecipado->setEnabled(h); break;
        case AcaoLancamento::CancelarMesa: acCancelaMesa->setEnabled(h); break;
        // The product field is disabled together with its action and buttons, and PesquisaProduto
        // tests the field to know whether items may be entered.
        case AcaoLancamento::InserirItem:
            acPesquisarItem->setEnabled(h);
            edCodProduto->setEnabled(h);
            btBuscaProduto->setEnabled(h);
            btInserir->setEnabled(h);
            break;
        case AcaoLancamento::AcoesItem:
            for (QAction *a : m_acoesItem)
                a->setEnabled(h);
            break;
        case AcaoLancamento::Reservar: acReservarMesa->setEnabled(h); break;
        case AcaoLancamento::InserirFracionado: acInsereProdutoFracionado->setEnabled(h); break;
        }
    });
}

// Rebuilds the tree from qrVendaItem, one top row per item with its optionals and notes as child
// rows. Current item and scroll position do not survive the clear.
void TfrmControlemesalancamento::mostraItens()
{
    grdItens->clear();
    for (const ItemLancamento &it : qrVendaItem) {
        auto *linha = new QTreeWidgetItem(grdItens);
        linha->setText(colItem, QString::number(it.ordem_item));
        linha->setText(colReferencia, it.referencia);
        linha->setText(colProduto, it.descricao_item);
        linha->setText(colQtde, it.qtdevenda.toBr(3));
        linha->setText(colValorUnit, it.vlrvenda.toBr(2));
        linha->setText(colDesconto, it.desconto.toBr(2));
        linha->setText(colTotal, it.valor_total.toBr(2));
        linha->setText(colTaxa, it.valor_taxa10.toBr(2));
        linha->setText(colTotalTaxa, it.valor_total_taxa10.toBr(2));
        linha->setText(colGarcom, it.nome_garcom);
        linha->setText(colStatus, it.status);
        linha->setText(colDataHora, textoDataHoraItem(it.data_hora_lancamento));
        linha->setText(colFracionado, it.fracionado);
        // The row shows ordem_item, but the item's key is nro_item. It is stored behind the first
        // column so that code working from a row can tell which item it is.
        linha->setData(colItem, Qt::UserRole, it.nro_item);
        // The colour stays invalid, meaning no fill, unless a rule below sets it. Green is tested
        // last, so an item with both a discount and the 70 percent mark is green.
        QColor cor;
        if (!it.desconto.isZero())
            cor = corDesconto();
        if (it.b_70pc_valor_unit)
            cor = corFundoVerde();
        if (cor.isValid())
            for (int k = 0; k < NumColunas; ++k)
                linha->setBackground(k, cor);
        // Details are matched to their item by nro_item and written in the product column, which
        // sets them under the item's description.
        for (const DetalheItem &d : qrVendaItemOpcionalObs)
            if (d.nro_item == it.nro_item)
                (new QTreeWidgetItem(linha))->setText(colProduto, d.texto);
    }
    // The tree has no expand arrows, since root decoration is off, so the detail rows must be
    // opened here to be seen.
    grdItens->expandAll();
}

// Fills two grids from one list: every cancelled item goes in the upper one, and those with a
// justification that is not blank also go in the lower one, linked by the item number.
void TfrmControlemesalancamento::mostraCancelados()
{
    grdCancelados->setRowCount(0);
    grdJustificativas->setRowCount(0);
    for (const ItemCancelado &it : qryVendaItemCancelados) {
        const int r = grdCancelados->rowCount();
        grdCancelados->insertRow(r);
        // Same order as the headings set in criaTela.
        const QStringList campos{QString::number(it.nro_item), it.referencia, it.produto, it.valor_unit.toBr(2),
                                 it.quantidade.toBr(3), it.valor_total.toBr(2), textoDataHoraItem(it.data_hora_cancelamento),
                                 it.cancelado_por, it.garcom};
        for (int k = 0; k < campos.size(); ++k)
            grdCancelados->setItem(r, k, celula(campos[k]));
        if (it.justificativa.trimmed().isEmpty())
            continue;
        const int j = grdJustificativas->rowCount();
        grdJustificativas->insertRow(j);
        grdJustificativas->setItem(j, 0, celula(QString::number(it.nro_item)));
        grdJustificativas->setItem(j, 1, celula(it.justificativa));
    }
}

void TfrmControlemesalancamento::mostraTotais()
{
    // With no open sale a default row is shown instead. The first four labels come from the sale
    // itself, the last two from the item list totalled in AtualizaVenda.
    const LinhaVendaAberta v = qrVendaMesa.value_or(LinhaVendaAberta{});
    lbValorVenda->setText(v.valor_venda.toBr(2));
    lbValorAntecipado->setText(v.valor_antecipado.toBr(2));
    lbValorPendente->setText(v.valor_pendente.toBr(2));
    lbPessoas->setText(QString::number(v.nro_pessoas));
    lbTotalItens->setText(qrTotais.total_itens.toBr(3));
    lbTotalDesconto->setText(qrTotais.total_desconto.toBr(2));
}

// ---- the product line ----

Currency TfrmControlemesalancamento::valorTotalLinha() const
{
    if (!qrBuscaItem)
        return {};
    // The total printed on a scale label wins over quantity times price, so the sale charges what
    // the label says. A label for 0,333 kg at 29,90 with a total of 9,95 stays at 9,95, although
    // the product is 9,9567.
    if (m_etiqueta && !sValorTotalBalanca.isEmpty())
        return Currency::fromString(sValorTotalBalanca);
    return totalLinha(qrBuscaItem->quantidade, qrBuscaItem->valor_unit);
}

void TfrmControlemesalancamento::mostraLinha()
{
    // With no pending product only the two result labels are emptied; the quantity and price
    // fields are cleared by FechaLinha before it calls this.
    if (!qrBuscaItem) {
        lbDescricaoProduto->clear();
        lbTotalLinha->clear();
        return;
    }
    lbDescricaoProduto->setText(qrBuscaItem->descricao);
    edQuantidade->setText(qrBuscaItem->quantidade.toBr(3));
    edValor->setText(qrBuscaItem->valor_unit.toBr(2, false));
    lbTotalLinha->setText(valorTotalLinha().toBr(2));
}

// Drops the pending product and everything tied to it. The product code, waiter, printer and note
// are left alone, because edCodProdutoExit calls this in the middle of reading a code that must
// stay in its field; callers that want them empty clear them.
void TfrmControlemesalancamento::FechaLinha()
{
    qrBuscaItem.reset();
    m_etiqueta = false;
    // Forgetting the code last read lets the same code be read again, as when the same product is
    // entered twice in a row.
    m_codigoLido.clear();
    sValorTotalBalanca.clear();
    squantidade.clear();
    edQuantidade->clear();
    edValor->clear();
    edQuantidade->setEnabled(true);
    edValor->setEnabled(false);
    mostraLinha();
}

// Returns true when the key has been dealt with here and must go no further.
bool TfrmControlemesalancamento::teclaAntes(QWidget *alvo, QKeyEvent *k)
{
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    if (alvo == edCodProduto) {
        const QString t = k->text();
        const bool letra = t.size() == 1 && ((t[0] >= QLatin1Char('A') && t[0] <= QLatin1Char('Z')) ||
                                             (t[0] >= QLatin1Char('a') && t[0] <= QLatin1Char('z')));
        // A plain letter cannot be part of a code, so it opens the product search with that letter
        // already typed. With Ctrl or Alt held it is left alone, so shortcuts such as Ctrl+E keep
        // working.
        if (letra && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            PesquisaProduto(t);
            return true;
        }
        if (enter) {
            const QString texto = edCodProduto->text().trimmed();
            if (texto.isEmpty())
                return true;
            // Must be worked out before the call below, which sets m_codigoLido. The first Enter
            // reads the code and the lookup itself places the focus; Enter again on the same code
            // finds it already read and just moves on.
            const bool jaLido = linhaAberta() && texto == m_codigoLido;
            edCodProdutoExit();
            if (jaLido)
                focaProximo(this);
            return true;
        }
    }
    // Signs are swallowed in the quantity field. Text that gets them in some other way, such as
    // pasting, is cleaned in edQuantidadeChange.
    if (alvo == edQuantidade && (k->text() == QLatin1String("+") || k->text() == QLatin1String("-")))
        return true;
    if (alvo == edObservacaoItem && enter) {
        edObservacaoItemExit();
        return true;
    }
    return false;
}

bool TfrmControlemesalancamento::eventFilter(QObject *obj, QEvent *ev)
{
    // The null test is needed because the filter is installed on the earlier fields before
    // criaTela has created the combo box.
    const bool impressora = cbImpressora && (obj == cbImpressora || obj == cbImpressora->lineEdit());
    // Waiter, printer and note mean nothing without a product, so entering one of them with no
    // pending line sends the user back to the code. While a lookup runs the rule is suspended.
    if (ev->type() == QEvent::FocusIn && !linhaAberta() && !m_buscando &&
        (obj == edCodGarcom || impressora || obj == edObservacaoItem)) {
        // Queued, so the focus moves after Qt has finished the change now being delivered, not in
        // the middle of it.
        QMetaObject::invokeMethod(edCodProduto, [this] { edCodProduto->setFocus(); }, Qt::QueuedConnection);
        return false;
    }
    if (ev->type() == QEvent::FocusOut) {
        const Qt::FocusReason r = static_cast<QFocusEvent *>(ev)->reason();
        // Opening a drop-down, switching to another window or showing a search dialog is not
        // leaving the field, so no check runs for these.
        if (r == Qt::PopupFocusReason || r == Qt::ActiveWindowFocusReason || m_buscando)
            return false;
        // The exit handlers refuse by throwing Abort, and an exception must not travel through
        // Qt's event delivery, hence guarded around each call.
        if (obj == edCodProduto)
            guarded([this] { edCodProdutoExit(); });
        else if (obj == edCodGarcom)
            guarded([this] { edCodGarcomExit(); });
        else if (impressora)
            guarded([this] { cbImpressoraExit(); });
    }
    return TfrmModelo::eventFilter(obj, ev);
}

QString textoDataHoraItem(const QDateTime &d)
{
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")) : QString();
}

// Column 0 of the query, the product id, is left out of the columns shown; the headings match
// columns 1 to 5. The outer joins keep products that have no unit or category, and the filter
// limits the search to the current company.
std::unique_ptr<TfrmBuscaRegistro> criaBuscaProdutoMesa(QWidget *owner)
{
    return std::make_unique<TfrmBuscaRegistro>(
        owner,
        QStringLiteral("SELECT MAT.MAT_001, MAT.MAT_004, MAT.MAT_003,  CAT.CAT_002, UNI.UNI_002, MAT.MAT_008  "
                       "FROM MATERIAIS MAT  LEFT OUTER JOIN UNIDADES UNI ON (UNI.EMP_001 = MAT.EMP_001) "
                       "AND (UNI.UNI_001 = MAT.UNI_001)  LEFT OUTER JOIN CATEGORIA CAT ON "
                       "(CAT.EMP_001 = MAT.EMP_001) AND (CAT.CAT_001 = MAT.CAT_001)"),
        QVector<int>{1, 2, 3, 4, 5},
        QStringList{QStringLiteral("Código"), QStringLiteral("Produto"), QStringLiteral("Categoria"), QStringLiteral("Unidade"),
                    QStringLiteral("Preço")},
        1, 0, QStringLiteral(" mat.sit_001=4 and MAT.emp_001=") + QString::number(RecProj().iEmp), 800, 500, false, QString(),
        true);
}

// Opens the search with letra already in its box, so the key pressed in the product field is not
// lost. Returns the chosen product's id, or 0 when the search closes without a choice.
int pesquisaProdutoMesa(QWidget *owner, const QString &letra)
{
    const std::unique_ptr<TfrmBuscaRegistro> busca = criaBuscaProdutoMesa(owner);
    busca->edBusca->setText(letra);
    dialogs().exec(busca.get());
    return busca->Tag == 1 ? busca->valor_retorno.toInt() : 0;
}

// Offers only users marked as waiters by b_funcao_garcom. Returns 0 when nobody is chosen.
int pesquisaGarcomMesa(QWidget *owner)
{
    TfrmBuscaRegistro busca(owner, QStringLiteral("  select usu_001, usu_002, usu_003 from usuarios "), {0, 1, 2},
                            {QStringLiteral("Código"), QStringLiteral("Nome"), QStringLiteral("Usuário")}, 1, 0,
                            QStringLiteral(" sit_001=4 and b_funcao_garcom "));
    dialogs().exec(&busca);
    return busca.Tag == 1 ? busca.valor_retorno.toInt() : 0;
}

void TfrmControlemesalancamento::PesquisaProduto(const QString &letra)
{
    if (!edCodProduto->isEnabled())
        return;
    int escolhido = 0;
    {
        // Showing the dialog takes the focus from the product field, and this flag keeps that from
        // starting a lookup. The inner scope ends before edCodProdutoExit is called below, which
        // would otherwise return at once.
        m_buscando = true;
        AoSair fim{[this] { m_buscando = false; }};
        sLetraPesquisa = letra;
        escolhido = pesquisaProdutoMesa(this, letra);
    }
    if (escolhido <= 0)
        return;
    // The search returns the product's id: the lookup reads that id, not a product whose reference happens
    // to be the same number.
    edCodProduto->setText(QString::number(escolhido));
    // Clears the remembered code, so an id with the same digits as the code last read is still
    // looked up.
    m_codigoLido.clear();
    m_porId = true;
    edCodProdutoExit();
}

// Needs a product in qrBuscaItem, whose tare is passed to the reading. The scale object is created
// on first use if leConfiguracoes did not prepare it.
Quantity TfrmControlemesalancamento::lePesoBalanca()
{
    if (!m_balanca) {
        m_balanca = std::make_unique<platform::TDAZuBAL>();
        settings_print::ConfiguraBalanca(*m_balanca);
    }
    return settings_print::LeituraPesoBalanca(*m_balanca, iTimeOutBalanca, qrBuscaItem->tara_balanca);
}

void TfrmControlemesalancamento::aplicaRegra70()
{
    if (!qrBuscaItem || !aplicaSetentaPorCento(setentaPorCento(), qrBuscaItem->b_exige_70pc_valor_unit, qrBuscaItem->quantidade))
        return;
    // Always starts from valor_unit_old, the price before the rule. The method runs on every
    // change of the quantity, and starting from valor_unit would apply the reduction again to a
    // price already reduced.
    qrBuscaItem->valor_unit = precoSetentaPorCento(qrBuscaItem->valor_unit_old, qrBuscaItem->quantidade);
    edValor->setText(qrBuscaItem->valor_unit.toBr(2, false));
}

// Turns the text of the product field into the pending line. It can be reached by Enter, by
// leaving the field and after a search. Steps in order: split the text, find the product, propose
// waiter, printer and quantity, ask for size or weight, settle the price, and apply the 70 percent
// rule last.
void TfrmControlemesalancamento::edCodProdutoExit()
{
    if (m_buscando)
        return;
    const QString texto = edCodProduto->text().trimmed();
    if (texto.isEmpty()) {
        FechaLinha();
        return;
    }
    // Only digits, the asterisk and the comma can form a code, a label or a quantity with a code.
    // Other text is left in the field without a lookup or message.
    for (const QChar ch : texto)
        if (!ch.isDigit() && ch != QLatin1Char('*') && ch != QLatin1Char(','))
            return;
    // Leaving the field again with the same code must not repeat the lookup, which would discard a
    // quantity or price already typed and open the size and price choices a second time.
    if (linhaAberta() && texto == m_codigoLido)
        return; // already read
    // The messages, dialogs and setFocus calls below take the focus from the product field; the
    // flag stops eventFilter from entering this method again because of them.
    m_buscando = true;
    AoSair fim{[this] { m_buscando = false; }};
    const int emp = RecProj().iEmp;
    Connection &c = conexao();
    // The previous product is dropped before anything can fail, so a refused code never leaves the
    // old line ready to insert.
    FechaLinha();
    tamanhoSelecionado = false;

    QString codigo = texto;
    Quantity quantidade = Quantity::fromInt(1);
    std::optional<Quantity> quantidadeDoCodigo;
    // A scale label is tried first, as it is all one number and carries code, weight and total
    // together. Its weight goes through squantidade as text and is read back as the quantity.
    if (const auto e = settings_print::DesmembraEtiquetaBalanca(c, emp, texto, sCodificacaoBalanca)) {
        codigo = e->codigo;
        squantidade = e->peso.toBr(3);
        sValorTotalBalanca = e->total.toString(2);
        if (const auto q = Quantity::parse(squantidade)) {
            quantidade = *q;
        } else {
            aviso(QStringLiteral("Informações inválidas!"));
            // The lookup goes on with quantity zero, and btInserirClick refuses a zero quantity,
            // so the line cannot go in unless it is corrected.
            quantidade = Quantity();
        }
        m_etiqueta = true;
    } else if (const int asterisco = texto.indexOf(QLatin1Char('*')); asterisco >= 0) {
        // "quantity*code", as the delivery order editor takes it.
        quantidadeDoCodigo = leQuantidade(texto.left(asterisco).trimmed(), QStringLiteral("Quantidade"),
                                          FormatoNumero::quantidade(), edCodProduto);
        // For "2,5*123" the quantity is 2,5 and the code left to look up is "123".
        codigo = texto.mid(asterisco + 1).trimmed();
    }
    // The flag serves one lookup only. It is cleared before the search, so a product that is not
    // found cannot cause the next typed code to be read as an id.
    const bool porId = m_porId;
    m_porId = false;
    std::optional<ProdutoLancamento> p = buscaProdutoLancamento(c, emp, idVenda(), codigo, porId);
    if (!p) {
        aviso(QStringLiteral("Produto não encontrado!"));
        edCodProduto->clear();
        FechaLinha();
        throw Abort();
    }
    if (p->situacao == situacao::Inativa) {
        aviso(QStringLiteral("Não foi possível fazer a venda desse produto, pois se encontra inativo!"));
        edCodProduto->clear();
        FechaLinha();
        throw Abort();
    }

    // The waiter of the line.
    int garcom = p->id_garcom;
    QString nome = p->nome_garcom;
    // Where a waiter is required, the one proposed by the lookup is dropped so that the user has
    // to state it.
    if (garcomObrigatorio()) {
        garcom = 0;
        nome.clear();
    }
    // Comes after the rule above on purpose: a waiter fixed on entry applies even where a waiter
    // is required, since the field is disabled and could not be filled by hand.
    if (id_garcom_entrada > 0) {
        garcom = id_garcom_entrada;
        nome = nomeGarcom(c, garcom).value_or(QString());
    }
    edCodGarcom->setText(garcom > 0 ? QString::number(garcom) : QString());
    lbNomeGarcom->setText(nome);

    // A label's weight comes first, then the quantity typed before the asterisk, and 1 when there
    // is neither.
    p->quantidade = m_etiqueta ? quantidade : quantidadeDoCodigo.value_or(Quantity::fromInt(1));
    qrBuscaItem = p;
    m_codigoLido = texto;
    edQuantidade->setEnabled(true);
    // The printer number is used as the list position; a number outside the list leaves the field
    // blank rather than on another printer.
    if (p->cod_impressora >= 0 && p->cod_impressora < cbImpressora->count()) {
        cbImpressora->setCurrentIndex(p->cod_impressora);
    } else {
        cbImpressora->setCurrentIndex(-1);
        cbImpressora->setEditText(QString());
    }
    edValor->setEnabled(alteraValorUnitario() || p->b_exige_alterar_preco_venda);
    // Drawn once already here, so the description and price are on screen while the size choice
    // and the scale reading take place.
    mostraLinha();

    // Size.
    if (qrBuscaItem->b_venda_tamanho) {
        // Closing the choice without confirming keeps the product as it was found, with
        // tamanhoSelecionado still false.
        const TamanhoEscolhido t = seletorTamanho().TfrmVendaSelecaoTamanho(this, qrBuscaItem->id_material);
        if (t.Tag == 1) {
            qrBuscaItem->aplicaTamanho(t.tamanho);
            tamanhoSelecionado = true;
        }
    }
    // Weight from the scale.
    if (qrBuscaItem->b_peso_balanca && bUtilizaBalanca && !m_etiqueta && !quantidadeDoCodigo) {
        // The weight has to come from the scale, so the field is locked against typing. FechaLinha
        // unlocks it again for the next product.
        edQuantidade->setEnabled(false);
        const Quantity peso = lePesoBalanca();
        // Without a positive weight there is nothing to sell: the whole line is dropped, including
        // code, note and printer, and the user starts again.
        if (peso <= Quantity()) {
            FechaLinha();
            edObservacaoItem->clear();
            edCodProduto->clear();
            cbImpressora->setCurrentIndex(-1);
            cbImpressora->setEditText(QString());
            throw Abort();
        }
        qrBuscaItem->quantidade = peso;
    }
    mostraLinha();
    // Focus goes to the first field still open for typing. A weighed product skips the locked
    // quantity and goes to the price, or to the note when the price is locked too.
    if (edQuantidade->isEnabled()) {
        edQuantidade->setFocus();
    } else if (edValor->isEnabled()) {
        edValor->setFocus();
    } else {
        edObservacaoItem->setFocus();
    }

    // Price.
    Currency happy;
    // A happy hour price settles the matter, and no price choice is offered after it.
    if (BuscaHappyHour(c, sessaoAtual(), tipo_venda, qrBuscaItem->id_material, happy)) {
        qrBuscaItem->valor_unit = happy;
    } else if (!m_etiqueta) {
        // With bUtilizaSelecaoPrecos on, a size just chosen takes the place of the price choice,
        // so the user is not asked twice for one product.
        if (bUtilizaSelecaoPrecos && tamanhoSelecionado) {
            tamanhoSelecionado = false;
        } else {
            const PrecoEscolhido pr = seletorPreco().TfrmVendaSelecaoPreco(this, qrBuscaItem->id_material);
            if (pr.Tag == 1)
                qrBuscaItem->valor_unit = pr.valor;
        }
    }
    // The quantity read from the label or typed with the code is set again after the size and
    // price steps, so that it is the one the rule below works with.
    if (m_etiqueta)
        qrBuscaItem->quantidade = quantidade;
    else if (quantidadeDoCodigo)
        qrBuscaItem->quantidade = *quantidadeDoCodigo;
    // Must come after price and quantity are final, because the rule depends on the quantity and
    // rewrites the price.
    aplicaRegra70();
    mostraLinha();
    edQuantidade->selectAll(); // typing replaces the proposed quantity
}

void TfrmControlemesalancamento::edQuantidadeChange()
{
    QString t = edQuantidade->text();
    if (t.contains(QLatin1Char('+')) || t.contains(QLatin1Char('-'))) {
        // setText does not emit textEdited, so correcting the text here does not call this method
        // again.
        t.remove(QLatin1Char('+')).remove(QLatin1Char('-'));
        edQuantidade->setText(t);
    }
    if (!qrBuscaItem)
        return;
    // A text that does not read (a letter, a quantity above the maximum) stays as typed and changes nothing:
    // the insert refuses it.
    const std::optional<Currency> lido = leNumero(t, edQuantidade->formato().aceitaVazio(), edQuantidade->campo());
    // Only the displayed total is cleared; the pending line keeps its last good quantity. That old
    // value is not what gets inserted, since btInserirClick reads the field again.
    if (!lido) {
        lbTotalLinha->clear();
        return;
    }
    qrBuscaItem->quantidade = toQuantity(*lido);
    // The rule may change the unit price for the new quantity, so it runs before the total is
    // shown.
    aplicaRegra70();
    lbTotalLinha->setText(valorTotalLinha().toBr(2));
}

void TfrmControlemesalancamento::edValorChange()
{
    if (!qrBuscaItem)
        return;
    const std::optional<Currency> v = leNumero(edValor->text(), edValor->formato().aceitaVazio(), edValor->campo());
    if (!v) {
        lbTotalLinha->clear();
        return;
    }
    // The price is kept in the pending line, and that is where btInserirClick takes it from.
    qrBuscaItem->valor_unit = *v;
    lbTotalLinha->setText(valorTotalLinha().toBr(2));
}

// Returns 0 for an empty field or a text that is not a whole number; callers treat anything below
// 1 as no waiter.
int TfrmControlemesalancamento::leGarcomCampo() const
{
    bool ok = false;
    const int id = edCodGarcom->text().trimmed().toInt(&ok);
    return ok ? id : 0;
}

void TfrmControlemesalancamento::edCodGarcomExit()
{
    // With no pending product there is no waiter to check, so the field can be left freely.
    if (!linhaAberta())
        return;
    const QString t = edCodGarcom->text().trimmed();
    if (t.isEmpty()) {
        lbNomeGarcom->clear();
        // On a mesa that requires a waiter, leaving the field empty opens the search at once.
        // Elsewhere the field may be left empty here, and a required waiter is asked for at the
        // insert.
        if (mesa() && bGarconObrigatorioMesa)
            PesquisaGarcom();
        return;
    }
    const std::optional<QString> nome = nomeGarcom(conexao(), leGarcomCampo());
    if (!nome) {
        edCodGarcom->clear();
        lbNomeGarcom->clear();
        aviso(QStringLiteral("Garçom não encontrado!"));
        edCodGarcom->setFocus();
        // Abort stops the step that was under way; the cursor is already back in the emptied
        // field.
        throw Abort();
    }
    lbNomeGarcom->setText(*nome);
}

int TfrmControlemesalancamento::buscaGarcom()
{
    return pesquisaGarcomMesa(this);
}

void TfrmControlemesalancamento::PesquisaGarcom()
{
    const int id = buscaGarcom();
    if (id <= 0)
        return;
    edCodGarcom->setText(QString::number(id));
    lbNomeGarcom->setText(nomeGarcom(conexao(), id).value_or(QString()));
}

// Runs on each change of the text and turns it into a list entry. With an entry "Bar", typing "b"
// or "ba" is kept as a beginning, "BAR" selects it, and "bx" begins nothing and is cleared.
// Selecting changes the text and enters here again, but that pass finds the entry already current
// and stops.
void ajustaTextoImpressora(QComboBox *cb)
{
    const QString t = cb->currentText().trimmed();
    if (t.isEmpty())
        return;
    // One digit from 1 to 5 picks the entry at that position, counting the first entry as 0, so
    // "3" selects index 3.
    if (t.size() == 1 && t[0] >= QLatin1Char('1') && t[0] <= QLatin1Char('5')) {
        cb->setCurrentIndex(t.toInt());
    } else {
        bool parte = false;
        for (int i = 0; i < cb->count() && !parte; ++i)
            parte = cb->itemText(i).startsWith(t, Qt::CaseInsensitive);
        if (!parte) {
            // Blocked so that clearing the text does not report another change and start this
            // method once more.
            const QSignalBlocker b(cb);
            cb->setEditText(QString());
            return;
        }
        const int exato = cb->findText(t, Qt::MatchFixedString);
        if (exato >= 0 && exato != cb->currentIndex())
            cb->setCurrentIndex(exato);
    }
}

// On leaving the field, a text that is only the beginning of an entry, or no entry at all, falls
// back to the first one. The text is tested besides the index because the index can still point to
// an earlier choice after the text was edited.
void confirmaImpressora(QComboBox *cb)
{
    if (cb->currentIndex() < 0 || cb->findText(cb->currentText(), Qt::MatchFixedString) < 0)
        cb->setCurrentIndex(0);
}

void TfrmControlemesalancamento::cbImpressoraChange()
{
    ajustaTextoImpressora(cbImpressora);
}

void TfrmControlemesalancamento::cbImpressoraExit()
{
    confirmaImpressora(cbImpressora);
}

void TfrmControlemesalancamento::edObservacaoItemExit()
{
    if (!linhaAberta()) {
        edCodProduto->setFocus();
        return;
    }
    // Decides where Enter in the note leads. A product with its own printer goes to the waiter if
    // that is still missing and can be typed, else straight to the insert button. A product
    // without one goes to the printer field first.
    if (qrBuscaItem->cod_impressora > 0 && leGarcomCampo() < 1 && edCodGarcom->isEnabled())
        edCodGarcom->setFocus();
    else if (qrBuscaItem->cod_impressora > 0)
        btInserir->setFocus();
    else
        cbImpressora->setFocus();
}

// Called when the insert reports that nothing was written. The sale is read again before Abort, so
// the lists and action states show its real situation.
void TfrmControlemesalancamento::vendaFechada()
{
    aviso(QStringLiteral("Esta venda não está mais aberta para lançamentos!"));
    AtualizaVenda(false);
    throw Abort();
}

// Checks the pending line, writes it and gets ready for the next product. The checks all come
// before the write, and any refusal throws, so a refused line stays on screen to be corrected and
// the sale is unchanged.
void TfrmControlemesalancamento::btInserirClick()
{
    if (!linhaAberta()) {
        // A code that is typed but not read earns a message; with the field empty as well, the
        // click ends silently.
        if (!edCodProduto->text().trimmed().isEmpty()) {
            aviso(QStringLiteral("Não foi informado nenhum item a adicionar!"));
            edCodProduto->setFocus();
        }
        throw Abort();
    }
    // Never returns, so the code after each call can take the condition as met. A disabled field
    // does not get the focus, as happens with the quantity of a weighed product.
    auto recusa = [](const QString &texto, QWidget *campo) {
        aviso(texto);
        if (campo->isEnabled())
            campo->setFocus();
        throw Abort();
    };
    // A letter or a number above the field's maximum is refused naming the field; nothing is inserted.
    if (edQuantidade->text().trimmed().isEmpty())
        recusa(QStringLiteral("Quantidade inválida!"), edQuantidade);
    const Quantity q = edQuantidade->quantidade();
    // fromRaw(1) is the smallest quantity that can be represented, so this refuses zero and
    // anything negative.
    if (q < Quantity::fromRaw(1))
        recusa(QStringLiteral("Quantidade inválida!"), edQuantidade);
    qrBuscaItem->quantidade = q;
    if (edValor->text().trimmed().isEmpty())
        recusa(QStringLiteral("Valor unitário inválido!"), edValor);
    // Called only for its check of the text. The price inserted is the one kept in qrBuscaItem,
    // not a rereading of the field, which shows just two decimals.
    edValor->valor();
    const Currency unit = qrBuscaItem->valor_unit;
    if (unit <= Currency())
        recusa(QStringLiteral("Valor unitário inválido!"), edValor);
    const int garcom = leGarcomCampo();
    if (garcom < 1 && garcomObrigatorio())
        recusa(QStringLiteral("Informe o Garçom!"), edCodGarcom);
    // Refuses a product whose stock is zero or below, unless the setting allows selling without
    // stock.
    if (qrBuscaItem->estoque <= Quantity() && !bVenderSemEstoque)
        recusa(QStringLiteral("Produto sem estoque!"), edValor);

    NovoItemMesa n;
    n.id_venda = idVenda();
    n.tipo_venda = tipo_venda;
    n.id_material = qrBuscaItem->id_material;
    n.quantidade = q;
    n.valor_unit = unit;
    // For a scale label this is the total printed on it, so it may differ slightly from quantity
    // times unit price.
    n.valor_total = valorTotalLinha();
    n.observacao = edObservacaoItem->text();
    n.id_garcom = garcom;
    // A blank printer field has index -1 and is stored as 0.
    n.impressora = qMax(0, cbImpressora->currentIndex());
    n.tamanho = qrBuscaItem->tamanho_padrao;
    n.b_venda_tamanho = qrBuscaItem->b_venda_tamanho;
    // Worked out again with the final quantity. Stored with the item, it is what later gives the
    // row its green background.
    n.b_70pc_valor_unit = aplicaSetentaPorCento(setentaPorCento(), qrBuscaItem->b_exige_70pc_valor_unit, q);
    // An item number of 0 means that the item was not written; vendaFechada then throws, so the
    // lines below run only after a successful insert.
    if (insereItemMesa(conexao(), sessaoAtual(), n, bAgruparItensIguais).nro_item == 0)
        vendaFechada();
    // The menu window may not exist, hence the test. The stock notice comes after the insert and
    // cannot hold it back.
    if (TfrmMenu *menu = frmMenu())
        menu->AvisaEsoqueMinimo(n.id_material, tipo_venda, q.toDouble());

    // True, because the new item changes the sale's total. The pending line is closed only
    // afterwards, and the remaining fields are cleared by hand since FechaLinha leaves them; the
    // waiter stays until the next product is read.
    AtualizaVenda(true);
    FechaLinha();
    edObservacaoItem->clear();
    edCodProduto->clear();
    cbImpressora->setCurrentIndex(-1);
    cbImpressora->setEditText(QString());
    edCodProduto->setFocus();
}

} // namespace tables
