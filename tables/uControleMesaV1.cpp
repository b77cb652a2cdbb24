/*
 * Shows the open tables or comandas as a grid of cells and lets the user add items to the selected
 * sale, change them, send them to the kitchen and run actions on the sale. The refresh path is
 * atualiza, leLinhas, desenha, seleciona and carregaVenda, which ends by setting the action states
 * and filling the item list. Items follow one of two modes per kind of sale: written to the
 * database at once, or held in m_retidos until acEnviarCozinhaExecute sends them. While
 * bLancandoItens is on, a refresh that stays on the same sale keeps the held items. Code that
 * leaves a sale calls qrVendaMesaBeforeScroll first, and an Abort thrown there stops the whole
 * step.
 */
#include "tables/uControleMesaV1.h"

#include "core/AppContext.h"
#include "core/Database.h"
#include "core/Permissoes.h"
#include "core/Projeto.h"
#include "core/RegistroTelas.h"
#include "core/SessaoOperacao.h"
#include "core/uFuncoesPreco.h"
#include "core/uMenu.h"
#include "settings_print/Balanca.h"
#include "settings_print/ChavesConfiguracao.h"
#include "tables/AcoesMapa.h"
#include "tables/ContaFechamento.h"
#include "settings_print/ImpressaoCupom.h"
#include "settings_print/LayoutImpressoraPOS.h"
#include "tables/VendaMesa.h"
#include "tables/uControleMesaImpressaoCozinha.h"
#include "tables/uControleMesaPagamentoAntecipado.h"
#include "tables/uControleMesaPessoas.h"
#include "tables/uControleMesaRelatorios.h"
#include "tables/uControleMesaRenomear.h"
#include "tables/uControleMesaReservar.h"
#include "tables/uControleMesaUtilitarios.h"
#include "tables/uControlemesalancamento.h"
#include "tables/uTransferenciaiten.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScopeGuard>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tables {

using namespace core;
namespace chaves = settings_print::chaves;

// The names come out in ascending production number, because QMap sorts its keys, with "Nenhum" at
// position 0. Entries numbered 3, 1 and 0 give "Nenhum", the name of 1, the name of 3; the one
// numbered 0 is left out. If two entries share a number, the later one replaces the earlier. The
// order matters: btInserirClick stores the position chosen in this list as the item's printer.
QStringList impressorasPainel()
{
    QStringList nomes{QStringLiteral("Nenhum")};
    QMap<int, QString> porNumero;
    for (const settings_print::ImpressoraLogica &i : settings_print::ImpressorasLogicas())
        if (i.numeroProducao > 0)
            porNumero.insert(i.numeroProducao, i.legenda);
    for (auto it = porNumero.cbegin(); it != porNumero.cend(); ++it)
        nomes << it.value();
    return nomes;
}

// Settings read at creation; pairs are (table, comanda).
struct TfrmControleMesaV1::Config {
    // When on, new items of that kind go to m_retidos and wait to be sent; when off,
    // btInserirClick writes them to the database directly. Most branches between the two modes
    // start from this pair.
    bool retidoM = false, retidoC = false;
    bool garcomObrigM = false, garcomObrigC = false;
    bool agruparM = false, agruparC = false;
    // Not enough by itself to open the price field: alteraValorUsuario must be on too. A product
    // with b_exige_alterar_preco_venda opens the field regardless of both.
    bool alteraValorM = false, alteraValorC = false;
    // Passed to aplicaSetentaPorCento together with the product's own flag and the quantity, so
    // this setting is one of three inputs to the result.
    bool setentaM = false, setentaC = false;
    bool maiorValorM = false, maiorValorC = false;
    bool setentaCatM = false, setentaCatC = false;
    // When off, a product whose stock is zero or negative is refused in btInserirClick.
    bool venderSemEstoque = false;
    bool taxaM = false, taxaC = false;
    // Hides the labels gathered in rotulosValores, that is the sale total, the amount paid in
    // advance and the amount to pay. The discount, service and people labels stay visible.
    bool ocultaM = false, ocultaC = false;
    bool gaveta = false;
    int tempoBalanca = 0;
    bool alteraValorUsuario = false;
    platform::RegraEtiquetaLargura etiqueta;

    // Picks one value of a pair by kind of sale: the comanda value if ehComanda accepts the kind,
    // otherwise the table value. An empty kind, as when no sale is selected, therefore goes
    // through ehComanda like any other text.
    template <typename T>
    static T par(const QString &tipo, T m, T c) { return ehComanda(tipo) ? c : m; }
};

// The order of construction matters. The widgets come first, because leConfiguracoes disables some
// of them; the settings come next, because filtraTipo reads m_cfg; and filtraTipo does the first
// load of the map. The refresh timer starts last, when there is something to refresh.
TfrmControleMesaV1::TfrmControleMesaV1(QWidget *owner, const QString &tipo) : TfrmModelo(owner)
{
    setWindowTitle(QStringLiteral("Controle de Mesas"));
    Connection &c = conexao();
    const int usuario = RecProj().iUsuario;
    acesso_mesa_usuario = TemPermissao(c, Permissao("b_acesso_venda_mesa"), usuario);
    acesso_comanda_usuario = TemPermissao(c, Permissao("b_acesso_venda_comanda"), usuario);
    // One of the two permissions is enough to enter. The radio button of a kind the user may not
    // see is disabled further down, and filtraTipo checks the permission again.
    VerificaPermissaoAcesso(acesso_mesa_usuario || acesso_comanda_usuario);
    VerificaCaixaAberto();

    auto *raiz = new QHBoxLayout(pnPrincipal);
    auto *esquerda = new QVBoxLayout;
    DBCtrlGrid1 = new QScrollArea(pnPrincipal);
    DBCtrlGrid1->setObjectName(QStringLiteral("DBCtrlGrid1"));
    DBCtrlGrid1->setWidgetResizable(true);
    DBCtrlGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_conteudo = new QWidget;
    new QGridLayout(m_conteudo);
    DBCtrlGrid1->setWidget(m_conteudo);
    esquerda->addWidget(DBCtrlGrid1, 1);
    auto *tipoLinha = new QHBoxLayout;
    rbMesa = new QRadioButton(QStringLiteral("Mesa"), pnPrincipal);
    rbMesa->setObjectName(QStringLiteral("rbMesa"));
    rbComanda = new QRadioButton(QStringLiteral("Comanda"), pnPrincipal);
    rbComanda->setObjectName(QStringLiteral("rbComanda"));
    rbMesa->setEnabled(acesso_mesa_usuario);
    rbComanda->setEnabled(acesso_comanda_usuario);
    edMesa = new QLineEdit(pnPrincipal);
    edMesa->setObjectName(QStringLiteral("edMesa"));
    // The star also accepts empty text, and that is needed: QLineEdit does not emit returnPressed
    // while its validator rejects the content, so an expression demanding a digit would keep Enter
    // on an empty field from reaching edMesaExit, which then restores the selected number.
    edMesa->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edMesa));
    tipoLinha->addWidget(rbMesa);
    tipoLinha->addWidget(rbComanda);
    tipoLinha->addWidget(edMesa);
    esquerda->addLayout(tipoLinha);
    raiz->addLayout(esquerda, 2);
    conecta(rbMesa, &QRadioButton::clicked, this, [this] { rbMesaClick(); });
    conecta(rbComanda, &QRadioButton::clicked, this, [this] { rbComandaClick(); });
    conecta(edMesa, &QLineEdit::returnPressed, this, [this] { edMesaExit(); });

    auto *direita = new QVBoxLayout;
    criaPainel(direita);
    raiz->addLayout(direita, 3);

    auto *botoes = new QGridLayout;
    int n = 0;
    // Creates one action, registers it on the window and, if asked, gives it a button. Buttons
    // fill rows of four: with n = 5 the button lands in row 1, column 1. The counter moves only
    // when a button is made, so actions without one leave no gap in the grid.
    auto acao = [&](QAction *&a, const char *nome, const QString &texto, const QKeySequence &tecla,
                    const std::function<void()> &h, bool botao = true) {
        a = new QAction(texto, this);
        a->setObjectName(QLatin1String(nome));
        if (!tecla.isEmpty()) {
            a->setShortcut(tecla);
            a->setShortcutContext(Qt::WindowShortcut);
        }
        // A shortcut works only while its action belongs to a widget, so this is needed even for
        // the actions that get no button.
        addAction(a);
        // The handler is captured by value, since the parameter is a reference to a temporary that
        // is gone once acao returns, long before the action is triggered.
        conecta(a, &QAction::triggered, this, [h] { h(); });
        if (botao) {
            auto *b = new QToolButton(pnPrincipal);
            b->setDefaultAction(a);
            b->setToolButtonStyle(Qt::ToolButtonTextOnly);
            b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            botoes->addWidget(b, n / 4, n % 4);
            ++n;
        }
    };
    using T = TfrmControleMesaV1;
    auto h = [this](void (T::*m)()) { return std::function<void()>([this, m] { (this->*m)(); }); };
    // Wraps an action that must not run over unsent items. qrVendaMesaBeforeScroll asks about them
    // first, and if the user cancels, its Abort leaves the wrapper before the method is called.
    auto guardaE = [this](void (T::*m)()) {
        return std::function<void()>([this, m] {
            qrVendaMesaBeforeScroll();
            (this->*m)();
        });
    };
    acao(acAberturaDeMesa, "acAberturaDeMesa", QStringLiteral("Abertura [F1]"), Qt::Key_F1, h(&T::acAberturaDeMesaExecute));
    // No shortcut is set although the caption says F2: the key handler below decides by the
    // focused field whether F2 searches for a product or for a waiter, and a window shortcut would
    // take the key for one of them.
    acao(acPesquisarItem, "acPesquisarItem", QStringLiteral("Inserir item [F2]"), {}, h(&T::PesquisaProduto));
    acao(acCancelaItem, "acCancelaItem", QStringLiteral("Cancelar item [F3]"), Qt::Key_F3, h(&T::acCancelaItemExecute));
    acao(acPreFechamentoImprimir, "acPreFechamentoImprimir", QStringLiteral("&Pré fechamento [F5]"), Qt::Key_F5,
         guardaE(&T::acPreFechamentoImprimirExecute));
    acao(acFecharMesa, "acFecharMesa", QStringLiteral("&Fechar mesa [F6]"), Qt::Key_F6,
         guardaE(&T::acFecharMesaExecute));
    // Not wrapped in guardaE, because sending is itself what resolves the held items; the wrapper
    // would ask about them and then this action would ask again.
    acao(acEnviarCozinha, "acEnviarCozinha", QStringLiteral("Enviar à cozinha [F7]"), Qt::Key_F7,
         [this] { acEnviarCozinhaExecute(true); });
    acao(acTranferenciaMesa, "acTranferenciaMesa", QStringLiteral("Transferir mesa [F8]"), Qt::Key_F8,
         guardaE(&T::acTranferenciaMesaExecute));
    acao(acJuntarMesas, "acJuntarMesas", QStringLiteral("Juntar Mesas [F9]"), Qt::Key_F9,
         guardaE(&T::acJuntarMesasExecute));
    acao(acPagamentoAntecipado, "acPagamentoAntecipado", QStringLiteral("&Pagamento parcial [F10]"), Qt::Key_F10,
         guardaE(&T::acPagamentoAntecipadoExecute));
    acao(acInsereProdutoFracionado, "acInsereProdutoFracionado", QStringLiteral("Inserir Fracionado [F11]"), Qt::Key_F11,
         h(&T::acInsereProdutoFracionadoExecute));
    acao(acReabrirMesa, "acReabrirMesa", QStringLiteral("Rea&brir mesa [Ctrl+A]"), QKeySequence(Qt::CTRL | Qt::Key_A),
         h(&T::acReabrirMesaExecute));
    acao(acBalcao, "acBalcao", QStringLiteral("Balcão [Ctrl+B]"), QKeySequence(Qt::CTRL | Qt::Key_B), h(&T::acBalcaoExecute));
    acao(acDelivery, "acDelivery", QStringLiteral("Delivery[Ctrl+D]"), QKeySequence(Qt::CTRL | Qt::Key_D), h(&T::acDeliveryExecute));
    acao(acDescontoItem, "acDescontoItem", QStringLiteral("Desconto no item [Ctrl+E]"), QKeySequence(Qt::CTRL | Qt::Key_E),
         h(&T::acDescontoItemExecute));
    acao(acReservarMesa, "acReservarMesa", QStringLiteral("&Reservar mesa [Ctrl+F]"), QKeySequence(Qt::CTRL | Qt::Key_F),
         h(&T::acReservarMesaExecute));
    acao(acAbrirGaveta, "acAbrirGaveta", QString(), QKeySequence(Qt::CTRL | Qt::Key_G), h(&T::acAbrirGavetaExecute), false);
    acao(acOpcionaisItem, "acOpcionaisItem", QStringLiteral("Opcionais [Ctrl+O]"), QKeySequence(Qt::CTRL | Qt::Key_O),
         h(&T::acOpcionaisItemExecute));
    acao(acPdv, "acPdv", QStringLiteral("Pdv [Ctrl+P]"), QKeySequence(Qt::CTRL | Qt::Key_P), h(&T::acPdvExecute));
    acao(acAlterarQuantidadeItem, "acAlterarQuantidadeItem", QStringLiteral("Alterar Quant. [Ctrl+Q]"),
         QKeySequence(Qt::CTRL | Qt::Key_Q), h(&T::acAlterarQuantidadeItemExecute));
    acao(acObservacaoItem, "acObservacaoItem", QStringLiteral("Obs. no item [Ctrl+S]"), QKeySequence(Qt::CTRL | Qt::Key_S),
         h(&T::acObservacaoItemExecute));
    acao(acTransferenciaItem, "acTransferenciaItem", QStringLiteral("Transferência de Item [Ctrl+T]"),
         QKeySequence(Qt::CTRL | Qt::Key_T), guardaE(&T::acTransferenciaItemExecute));
    acao(acMenu, "acMenu", QStringLiteral("Utilitários (Ctrl+U)"), QKeySequence(Qt::CTRL | Qt::Key_U), h(&T::acMenuExecute));
    acao(acCancelaMesa, "acCancelaMesa", QStringLiteral("Cancelar mesa [Ctrl+W]"), QKeySequence(Qt::CTRL | Qt::Key_W),
         h(&T::acCancelaMesaExecute));
    acao(acAlterarTituloMesa, "acAlterarTituloMesa", QStringLiteral("Alterar título da mesa"), {}, h(&T::acAlterarTituloMesaExecute));
    acao(acAlteraPessoas, "acAlteraPessoas", QStringLiteral("Clientes"), {}, guardaE(&T::acAlteraPessoasExecute));
    acao(acLimparMesa, "acLimparMesa", QStringLiteral("Liberar mesa"), {}, h(&T::acLimparMesaExecute));
    acao(acPesquisaGarcom, "acPesquisaGarcom", QString(), {}, h(&T::PesquisaGarcom), false);
    acAlteraPessoas->setToolTip(QStringLiteral("Adicionar Clientes ao Pedido"));
    m_acoesItem = {acCancelaItem, acDescontoItem, acObservacaoItem, acOpcionaisItem, acTransferenciaItem, acAlterarQuantidadeItem};
    auto *btSair = novoBotao("btSair", QStringLiteral("Sair"));
    connect(btSair, &QPushButton::clicked, this, &QDialog::reject);
    direita->addLayout(botoes);

    // Sees the keys before the fields do and returns true for those it has dealt with. F2 opens
    // the search that fits the field. Enter on an empty product code moves to the table number in
    // direct mode, but does nothing in held mode, so the user stays on the sale that is receiving
    // items.
    teclas()->antes = [this](QWidget *alvo, QKeyEvent *ev) {
        if (ev->key() == Qt::Key_F2 && (alvo == edCodProduto || alvo == edCodGarcom)) {
            guarded([this, alvo] { alvo == edCodProduto ? PesquisaProduto() : PesquisaGarcom(); });
            return true;
        }
        if ((ev->key() == Qt::Key_Return || ev->key() == Qt::Key_Enter) && alvo == edCodProduto
            && edCodProduto->text().trimmed().isEmpty()) {
            if (!modoRetidoAtual())
                edMesa->setFocus();
            return true;
        }
        return false;
    };

    m_relatorios = std::make_unique<TfrmControleMesaRelatorios>();
    // Any value other than the table kind becomes comanda, so the rest of the class can rely on
    // tipo_venda being one of the two.
    tipo_venda = tipo == tipo_venda::Mesa ? tipo_venda::Mesa : tipo_venda::Comanda;
    leConfiguracoes();
    (ehComanda(tipo_venda) ? rbComanda : rbMesa)->setChecked(true);
    filtraTipo(tipo_venda);
    Timer1 = new QTimer(this);
    // The map is reread every 15 seconds to pick up changes made elsewhere. Timer1Timer skips the
    // turn while the user is in the middle of an entry.
    Timer1->setInterval(15000);
    connect(Timer1, &QTimer::timeout, this, [this] { guardedFundo([this] { Timer1Timer(); }); });
    Timer1->start();
    // The map takes the whole screen: its cells need the room.
    setWindowState(Qt::WindowMaximized);
}

TfrmControleMesaV1::~TfrmControleMesaV1()
{
    // Must run here, while the members still exist. The child widgets are destroyed later by the
    // base class, when m_cfg, m_produto and the held items are already gone, and a focus or
    // editing signal handled at that point would read them.
    silenciaControles(this);
}

void TfrmControleMesaV1::leConfiguracoes()
{
    m_cfg = std::make_unique<Config>();
    Config &k = *m_cfg;
    k.retidoM = chaves::CKEXIGIRGARCOMLANCARITEM.ler();
    k.retidoC = chaves::CKEXIGIRGARCOMLANCARITEMCOMANDA.ler();
    k.garcomObrigM = chaves::CKGARCONOBRIGATORIOMESA.ler();
    k.garcomObrigC = chaves::CKGARCONOBRIGATORIOCOMANDA.ler();
    k.agruparM = chaves::CKAGRUPARITENSIGUAISMESA.ler();
    k.agruparC = chaves::CKAGRUPARITENSIGUAISCOMANDA.ler();
    k.alteraValorM = chaves::CKHABILITARALTERARVALORUNITARIO.ler();
    k.alteraValorC = chaves::CKHABILITARALTERARVALORUNITARIOCOMANDA.ler();
    k.setentaM = chaves::CKEXIGIR70PCVALORUNITMESA.ler();
    k.setentaC = chaves::CKEXIGIR70PCVALORUNITCOMANDA.ler();
    k.maiorValorM = chaves::CKFACIONADOMAIORVALORMESA.ler();
    k.maiorValorC = chaves::CKFACIONADOMAIORVALORCOMANDA.ler();
    k.setentaCatM = chaves::CKFRACIONADO70PCCATDIFFMESA.ler();
    k.setentaCatC = chaves::CKFRACIONADO70PCCATDIFFCOMANDA.ler();
    k.venderSemEstoque = chaves::CKVENDERSEMESTOQUE.ler();
    k.taxaM = chaves::TAXAADICIONAL.ler();
    k.taxaC = chaves::TAXAADICIONALCOMANDA.ler();
    k.ocultaM = chaves::CKOCULTARVALORESMESA.ler();
    k.ocultaC = chaves::CKOCULTARVALORESCOMANDA.ler();
    k.gaveta = chaves::CKUTILIZAGAVETA.ler();
    k.tempoBalanca = chaves::EDBALANCATIMEOUT.ler();
    // m_balanca stays null when no scale is in use. edCodProdutoExit tests the pointer, and a
    // product sold by weight then keeps the quantity that came with the lookup.
    if (chaves::CKUTILIZABALANCA.ler()) {
        m_balanca = std::make_unique<platform::TDAZuBAL>();
        settings_print::ConfiguraBalanca(*m_balanca);
    }
    k.etiqueta.largura = chaves::EDBALANCALARGURACODIGOBARRAS.ler();
    k.etiqueta.larguraProduto = chaves::EDBALANCALARGURACODIGOPRODUTO.ler();
    k.etiqueta.digitoInicial = chaves::EDBALANCACODIGOBARRASDIGITOINICIAL.ler();
    k.etiqueta.peso = chaves::RBCODBARRAPESO.ler();
    k.alteraValorUsuario = TemPermissao(conexao(), Permissao("b_alteracao_precou_venda"), RecProj().iUsuario);
    bTeclado = chaves::USATECLADO45.ler();
    m_regras = lerConfiguracaoMesa();
    const FaixaComanda f = lerFaixaComanda(conexao(), RecProj().iEmp);
    iNroComandaInicio = f.inicio;
    iNroComandaFim = f.fim;
    // The price opens only once a product is loaded, when edCodProdutoExit knows whether this
    // product and this user allow it to be changed.
    edValor->setEnabled(false);
    // In held mode the waiter comes from the password asked by garcomPrimeiraInsercao and not from
    // this field, so the field is closed.
    edCodGarcom->setEnabled(!modoRetido(tipo_venda));
    bInsereItem1 = true;
}

// Builds the entry line, the item list and the totals, then connects the fields. leConfiguracoes,
// filtraTipo and carregaVenda all use these widgets, so the constructor calls this before them.
void TfrmControleMesaV1::criaPainel(QVBoxLayout *raiz)
{
    auto *linha = new QGridLayout;
    auto edit = [&](const char *nome, const QString &rotulo, int col) {
        linha->addWidget(new QLabel(rotulo, pnPrincipal), 0, col);
        auto *e = new QLineEdit(pnPrincipal);
        e->setObjectName(QLatin1String(nome));
        linha->addWidget(e, 1, col);
        return e;
    };
    edCodProduto = edit("edCodProduto", QStringLiteral("Produto [F2]"), 0);
    auto numero = [&](const char *nome, const QString &rotulo, TipoNumero tipo, Currency maximo, int col) {
        linha->addWidget(new QLabel(rotulo, pnPrincipal), 0, col);
        auto *e = new CampoNumero(pnPrincipal, rotulo, tipo);
        e->setObjectName(QLatin1String(nome));
        e->setMaximo(maximo);
        linha->addWidget(e, 1, col);
        return e;
    };
    edQuantidade = numero("edQuantidade", QStringLiteral("Qtde."), TipoNumero::Quantidade, Currency::fromInt(999999), 1);
    edValor = numero("edValor", QStringLiteral("Valor"), TipoNumero::Moeda, Currency::fromInt(99999999), 2);
    edCodGarcom = edit("edCodGarcom", QStringLiteral("Garçom"), 3);
    linha->addWidget(new QLabel(QStringLiteral("Impressora"), pnPrincipal), 0, 4);
    cbImpressora = new QComboBox(pnPrincipal);
    cbImpressora->setObjectName(QStringLiteral("cbImpressora"));
    cbImpressora->setEditable(true);
    // Text typed into the editable combo must not become a new entry, since the position in the
    // list is what gets stored as the printer. The two handlers below deal with what was typed.
    cbImpressora->setInsertPolicy(QComboBox::NoInsert);
    cbImpressora->addItems(impressorasPainel());
    conecta(cbImpressora, &QComboBox::editTextChanged, this, [this] { ajustaTextoImpressora(cbImpressora); });
    conecta(cbImpressora->lineEdit(), &QLineEdit::editingFinished, this, [this] { confirmaImpressora(cbImpressora); });
    linha->addWidget(cbImpressora, 1, 4);
    edObservacaoItem = edit("edObservacaoItem", QStringLiteral("Observação"), 5);
    edObservacaoItem->setMaxLength(200);
    btInserir = new QPushButton(QStringLiteral("Inserir item"), pnPrincipal);
    btInserir->setObjectName(QStringLiteral("btInserir"));
    // In a dialog, an auto-default button can be clicked by pressing Enter in a line edit. Turned
    // off, Enter in one of the fields just ends its editing and does not insert the item early.
    btInserir->setAutoDefault(false);
    linha->addWidget(btInserir, 1, 6);
    lbDescricaoProduto = new QLabel(pnPrincipal);
    linha->addWidget(lbDescricaoProduto, 2, 0, 1, 3);
    lbNomeGarcom = new QLabel(pnPrincipal);
    linha->addWidget(lbNomeGarcom, 2, 3, 1, 2);
    raiz->addLayout(linha);

    grdItens = new QTreeWidget(pnPrincipal);
    grdItens->setObjectName(QStringLiteral("grdItens"));
    grdItens->setHeaderLabels({QStringLiteral("Item"), QStringLiteral("Produto"), QStringLiteral("Qtde."), QStringLiteral("Vl. Unit."),
                               QStringLiteral("Desconto"), QStringLiteral("Total"), QStringLiteral("Data/Hora")});
    grdItens->setRootIsDecorated(false);
    grdItens->setColumnHidden(colDataHoraV1, true);
    // With this policy Qt builds the context menu from the actions added to the widget, so adding
    // acMostrarDataHora is all the menu needs.
    grdItens->setContextMenuPolicy(Qt::ActionsContextMenu);
    acMostrarDataHora = new QAction(QStringLiteral("Mostrar/Ocultar data e hora de lançamento"), grdItens);
    grdItens->addAction(acMostrarDataHora);
    conecta(acMostrarDataHora, &QAction::triggered, this,
            [this] { grdItens->setColumnHidden(colDataHoraV1, !grdItens->isColumnHidden(colDataHoraV1)); });
    raiz->addWidget(grdItens, 1);

    auto *totais = new QGridLayout;
    // Lays out a caption and its value side by side, so each logical column takes two grid
    // columns: col 1 uses 2 and 3, col 2 uses 4 and 5. Pairs marked as valor also join
    // rotulosValores, the list that filtraTipo shows or hides.
    auto total = [&](const QString &legenda, int lin, int col, bool valor) {
        auto *l = new QLabel(legenda, pnPrincipal);
        auto *v = new QLabel(pnPrincipal);
        totais->addWidget(l, lin, col * 2);
        totais->addWidget(v, lin, col * 2 + 1);
        if (valor)
            rotulosValores << l << v;
        return v;
    };
    lbValorVenda = total(QStringLiteral("Total da venda:"), 0, 0, true);
    lbValorAntecipado = total(QStringLiteral("Valor Antecipado:"), 1, 0, true);
    lbValorPendente = total(QStringLiteral("A Pagar:"), 2, 0, true);
    lbPessoas = total(QStringLiteral("Qtde.Pessoas:"), 0, 1, false);
    lbDesconto = total(QStringLiteral("Desconto:"), 1, 1, false);
    lbServico = total(QStringLiteral("Valor Serviço:"), 2, 1, false);
    lbTotalItem = total(QStringLiteral("Total item:"), 0, 2, false);
    raiz->addLayout(totais);

    for (QWidget *w : {static_cast<QWidget *>(edCodGarcom), static_cast<QWidget *>(cbImpressora),
                       static_cast<QWidget *>(edObservacaoItem)})
        w->installEventFilter(this);
    // After the note, the focus goes to the waiter if none is filled in and the field is open,
    // otherwise to the insert button. Text that is not a number converts to 0 and counts as no
    // waiter. Without a product the focus is left alone.
    connect(edObservacaoItem, &QLineEdit::editingFinished, this, [this] {
        if (!m_produto)
            return;
        if (edCodGarcom->text().trimmed().toInt() <= 0 && edCodGarcom->isEnabled())
            edCodGarcom->setFocus();
        else
            btInserir->setFocus();
    });
    conecta(btInserir, this, &TfrmControleMesaV1::btInserirClick);
    connect(edCodProduto, &QLineEdit::editingFinished, this, [this] { guarded([this] { edCodProdutoExit(); }); });
    connect(edCodGarcom, &QLineEdit::editingFinished, this, [this] { guarded([this] { edCodGarcomExit(); }); });
    connect(edCodProduto, &QLineEdit::textEdited, this, [this] { guarded([this] { edCodProdutoKeyUp(); }); });
    // textEdited fires for typing but not for setText, so filling the field from edCodProdutoExit
    // does not come back here. Text that cannot be read yet, such as a half-typed number, leaves
    // the last good quantity in the product.
    connect(edQuantidade, &QLineEdit::textEdited, this, [this] {
        if (m_produto)
            if (const auto q = edQuantidade->valorLido())
                m_produto->quantidade = toQuantity(*q);
    });
    connect(edValor, &QLineEdit::textEdited, this, [this] {
        if (m_produto)
            if (const auto v = edValor->valorLido())
                m_produto->valor_unit = *v;
    });
}

void TfrmControleMesaV1::showEvent(QShowEvent *ev)
{
    TfrmModelo::showEvent(ev);
    const QString logo = appDir() + QStringLiteral("/imagens/logoMesa.png");
    if (QFile::exists(logo))
        if (QPixmap p(logo); !p.isNull())
            setWindowIcon(p);
    // The window takes the title of the menu that opened it. contexto and the questions asked here
    // pass windowTitle on, so dialogs raised by this screen carry the same title.
    if (QWidget *menu = window()->parentWidget())
        setWindowTitle(menu->window()->windowTitle());
    edMesa->setFocus();
}

// Without a product, focus entering one of the three watched fields is sent back to the product
// code. The move is queued with a zero timer so that it happens after Qt has finished the focus
// change in progress; the event itself still goes on to the base class.
bool TfrmControleMesaV1::eventFilter(QObject *obj, QEvent *ev)
{
    // The waiter, printer and note wait for a product.
    if (ev->type() == QEvent::FocusIn && !m_produto
        && (obj == edCodGarcom || obj == cbImpressora || obj == edObservacaoItem))
        QTimer::singleShot(0, edCodProduto, qOverload<>(&QWidget::setFocus));
    return TfrmModelo::eventFilter(obj, ev);
}

void TfrmControleMesaV1::resizeEvent(QResizeEvent *ev)
{
    TfrmModelo::resizeEvent(ev);
    AjustaGrade();
}

// Closing goes through the same question as leaving a sale. segue turns true only if
// qrVendaMesaBeforeScroll returns normally, so a Cancel answer, which throws, leaves the window
// open with its held items.
void TfrmControleMesaV1::reject()
{
    bool segue = false;
    guarded([&] {
        qrVendaMesaBeforeScroll();
        segue = true;
    });
    if (segue)
        TfrmModelo::reject();
}

ContextoMesa TfrmControleMesaV1::contexto()
{
    return ContextoMesa{conexao(), RecProj(), dialogs(), m_regras, FaixaComanda{iNroComandaInicio, iNroComandaFim}, windowTitle()};
}

bool TfrmControleMesaV1::modoRetido(const QString &tipo) const
{
    return Config::par(tipo, m_cfg->retidoM, m_cfg->retidoC);
}

// Goes by the selected sale's kind and falls back to the kind shown on the map when nothing is
// selected, as on an empty map.
bool TfrmControleMesaV1::modoRetidoAtual() const
{
    return modoRetido(tipoVendaSelecionada.isEmpty() ? tipo_venda : tipoVendaSelecionada);
}

void TfrmControleMesaV1::rbMesaClick()
{
    trocaTipo(tipo_venda::Mesa);
}

void TfrmControleMesaV1::rbComandaClick()
{
    trocaTipo(tipo_venda::Comanda);
}

// The click has already moved the radio button when this runs, while tipo_venda still holds the
// old kind until filtraTipo changes it. That is why a Cancel can be undone from tipo_venda before
// the exception goes on.
void TfrmControleMesaV1::trocaTipo(const QString &tipo)
{
    try {
        qrVendaMesaBeforeScroll();
    } catch (const Abort &) {
        // The kind shown stays checked.
        (ehComanda(tipo_venda) ? rbComanda : rbMesa)->setChecked(true);
        throw;
    }
    filtraTipo(tipo);
}

void TfrmControleMesaV1::filtraTipo(const QString &tipo)
{
    const bool comanda = ehComanda(tipo);
    if (!(comanda ? acesso_comanda_usuario : acesso_mesa_usuario)) {
        rbMesa->setChecked(false);
        (ehComanda(tipo_venda) ? rbComanda : rbMesa)->setChecked(true);
        VerificaPermissaoAcesso(false);
    }
    (comanda ? rbComanda : rbMesa)->setChecked(true);
    tipo_venda = comanda ? tipo_venda::Comanda : tipo_venda::Mesa;
    edMesa->clear();
    legendasPorTipo(comanda, acFecharMesa, acReabrirMesa, acCancelaMesa, acLimparMesa, acAlterarTituloMesa, acJuntarMesas);
    // Read after tipo_venda has been updated, because the setting of the kind now shown applies
    // and not that of the previous one.
    const bool oculta = Config::par(tipo_venda, m_cfg->ocultaM, m_cfg->ocultaC);
    for (QLabel *l : std::as_const(rotulosValores))
        l->setVisible(!oculta);
    atualiza();
    // During construction the window is not visible yet and the focus is left to showEvent; on a
    // later change of kind it goes straight to the number field.
    if (edMesa->isVisible())
        edMesa->setFocus();
}

// Rereads the map and returns to the same table or comanda, matched by number and kind rather than
// by sale id or position. With rows 3, 5, 8 and 5 selected, a reread giving 5, 8 selects index 0.
// If the number has gone, the first row is taken, and an empty map gives -1. The old row is copied
// before leLinhas replaces the list.
void TfrmControleMesaV1::atualiza()
{
    const auto antes = linhaSelecionada();
    leLinhas();
    int volta = m_linhas.isEmpty() ? -1 : 0;
    for (int i = 0; antes && i < m_linhas.size(); ++i)
        if (m_linhas[i].nro_mesa == antes->nro_mesa && m_linhas[i].tipo_venda == antes->tipo_venda)
            volta = i;
    desenha();
    // vendaSelecionada is deliberately left as it was: seleciona compares it with the new sale to
    // decide whether the held items survive the refresh.
    m_atual = -1;
    seleciona(volta);
}

void TfrmControleMesaV1::leLinhas()
{
    m_linhas.clear();
    // The loop variable is a copy because the service charge is worked out here and written into
    // it before the row is kept. The charge depends on the setting of the row's own kind.
    for (LinhaVendaAberta l : lerVendasAbertas(conexao(), RecProj().iEmp))
        if (ehComanda(l.tipo_venda) == ehComanda(tipo_venda)) {
            // No discount is given before the closing.
            l.valor_servico = ContaFechamento::taxaServico(Config::par(l.tipo_venda, m_cfg->taxaM, m_cfg->taxaC), false,
                                                           l.valor_venda, l.valor_sem_taxa, Currency());
            m_linhas << l;
        }
}

// The cell callbacks hold a row index, so the cells have to be set up again whenever m_linhas
// changes; a callback from an earlier list could point at another sale. leLinhas is therefore
// followed by this method wherever it is called.
void TfrmControleMesaV1::desenha()
{
    criaCelulas(m_conteudo, m_celulas, m_linhas, false);
    for (int i = 0; i < m_celulas.size(); ++i) {
        m_celulas[i]->aoClicar = [this, i] { guarded([this, i] { DBCtrlGrid1Click(i); }); };
        // The click runs first because it selects the row and refreshes the action states. The
        // test that follows then looks at whether this sale, and not the one selected before, can
        // be released.
        m_celulas[i]->aoDuploClique = [this, i] {
            guarded([this, i] {
                DBCtrlGrid1Click(i);
                if (acLimparMesa->isEnabled())
                    acLimparMesaExecute();
            });
        };
    }
    AjustaGrade();
}

void TfrmControleMesaV1::AjustaGrade()
{
    if (DBCtrlGrid1 && m_conteudo)
        m_ajuste = dispoeCelulas(DBCtrlGrid1, m_conteudo, m_celulas);
}

// Returns a copy, so a caller can go on using the row after atualiza has replaced m_linhas. An
// index of -1, or one beyond the list, gives nullopt, which the callers treat as no sale.
std::optional<LinhaVendaAberta> TfrmControleMesaV1::linhaSelecionada() const
{
    if (m_atual < 0 || m_atual >= m_linhas.size())
        return std::nullopt;
    return m_linhas[m_atual];
}

// Makes a row current and loads its sale; -1 clears the selection, leaving id 0 and an empty kind.
// The previous id is read before it is overwritten. Selecting sale 12 again while items are being
// held keeps them; moving from 12 to 15, or to no sale, reloads the held list.
void TfrmControleMesaV1::seleciona(int linha)
{
    const int anterior = vendaSelecionada;
    m_atual = linha;
    const auto l = linhaSelecionada();
    vendaSelecionada = l ? l->id_venda : 0;
    tipoVendaSelecionada = l ? l->tipo_venda : QString();
    fechaBusca();
    // A refresh that keeps the sale keeps what is held for it.
    carregaVenda(vendaSelecionada != 0 && vendaSelecionada == anterior && bLancandoItens);
}

// Loads the items, totals and action states of the selected sale. With false, the held list is
// read again from the database, so unsent items are dropped, and the next held insertion asks for
// the waiter again. With true, m_retidos and both flags stay untouched. Sale id 0 gives an empty
// item list without a query.
void TfrmControleMesaV1::carregaVenda(bool manterRetidos)
{
    const auto l = linhaSelecionada();
    const bool taxa = Config::par(tipoVendaSelecionada, m_cfg->taxaM, m_cfg->taxaC);
    m_itens = vendaSelecionada ? lerItensLancamento(conexao(), RecProj().iEmp, vendaSelecionada, taxa) : QList<ItemLancamento>();
    if (!manterRetidos) {
        m_retidos.carrega(conexao(), RecProj().iEmp, vendaSelecionada);
        bInsereItem1 = true;
        bLancandoItens = false;
    }
    lbValorVenda->setText(l ? l->valor_conta().toBr(2) : QString());
    lbValorAntecipado->setText(l ? l->valor_antecipado.toBr(2) : QString());
    lbValorPendente->setText(l ? l->valor_a_pagar().toBr(2) : QString());
    lbServico->setText(l ? l->valor_servico.toBr(2) : QString());
    lbPessoas->setText(l ? QString::number(l->nro_pessoas) : QString());
    ValidaAcoesStatusMesas();
    mostraItens();
}

void TfrmControleMesaV1::ValidaAcoesStatusMesas()
{
    const auto l = linhaSelecionada();
    // Indexed directly by the action number, so its order has to follow AcaoMapaV1. The three
    // nullptr places belong to the grouped cases of the switch below, which set several actions at
    // once. An action added to the enum needs either its place here or a case of its own.
    const QList<QAction *> acoes{acAberturaDeMesa, nullptr,        acEnviarCozinha,     acTranferenciaMesa,
                                 acJuntarMesas,    acPagamentoAntecipado, acReabrirMesa, acCancelaMesa,
                                 acPesquisarItem,  nullptr,        acTransferenciaItem, acReservarMesa,
                                 acAlterarTituloMesa, nullptr,     acLimparMesa};
    const bool retidos = bLancandoItens && !m_retidos.visiveis().isEmpty();
    aplicaEstados(regrasMapaV1(l ? std::optional<int>(l->status) : std::nullopt, l ? l->tipo_venda : tipo_venda,
                               rbMesa->isChecked(), !m_itens.isEmpty(), retidos),
                  [&](int acao, bool habilitada) {
                      switch (AcaoMapaV1(acao)) {
                      case AcaoMapaV1::PreFechamentoFechar:
                          acPreFechamentoImprimir->setEnabled(habilitada);
                          acFecharMesa->setEnabled(habilitada);
                          break;
                      case AcaoMapaV1::AcoesItem:
                          for (QAction *a : {acCancelaItem, acDescontoItem, acObservacaoItem, acOpcionaisItem, acAlterarQuantidadeItem})
                              a->setEnabled(habilitada);
                          break;
                      case AcaoMapaV1::ClientesFracionado:
                          acAlteraPessoas->setEnabled(habilitada);
                          acInsereProdutoFracionado->setEnabled(habilitada);
                          break;
                      default:
                          acoes[acao]->setEnabled(habilitada);
                      }
                  });
}

// In held mode the list shows m_retidos, copied into the same item type so that one loop draws
// both modes; otherwise it shows the items read by carregaVenda. The discount label is the sum of
// the rows drawn: discounts of 2.00, 0.00 and 1.50 show 3.50.
void TfrmControleMesaV1::mostraItens()
{
    grdItens->clear();
    const bool retido = modoRetidoAtual();
    QList<ItemLancamento> base;
    if (retido) {
        for (const ItemRetido &r : m_retidos.visiveis()) {
            ItemLancamento i;
            i.nro_item = r.nro_item;
            i.descricao_item = r.descricao;
            i.qtdevenda = r.qtdevenda;
            i.vlrvenda = r.vlrvenda;
            i.desconto = r.desconto;
            i.valor_total = r.valor_total;
            i.data_hora_lancamento = r.data_hora_lancamento;
            base << i;
        }
    } else {
        base = m_itens;
    }
    const QList<DetalheItem> detalhes = retido ? m_retidos.detalhes() : lerDetalhesItens(conexao(), RecProj().iEmp, vendaSelecionada);
    Currency desconto;
    for (const ItemLancamento &i : base) {
        auto *it = new QTreeWidgetItem(grdItens, {QString::number(i.nro_item), i.descricao_item, i.qtdevenda.toBr(3),
                                                  i.vlrvenda.toBr(2), i.desconto.toBr(2), i.valor_total.toBr(2),
                                                  textoDataHoraItem(i.data_hora_lancamento)});
        if (!i.desconto.isZero())
            for (int c = 0; c < it->columnCount(); ++c)
                it->setBackground(c, QColor(0xFF, 0xE4, 0xB5));
        desconto += i.desconto;
        // Details are matched to their item by nro_item and added straight after it as rows with
        // an empty number, so they read as lines belonging to the item above.
        for (const DetalheItem &d : detalhes)
            if (d.nro_item == i.nro_item)
                new QTreeWidgetItem(grdItens, {QString(), d.texto});
    }
    lbDesconto->setText(desconto.toBr(2));
}

// Skips the refresh while a product is being looked up, items are held or a product is on the
// panel. atualiza ends in seleciona, which calls fechaBusca and would discard the product the user
// is filling in. The m_lendo test matters because message boxes opened during the lookup keep the
// event loop, and this timer, running.
void TfrmControleMesaV1::Timer1Timer()
{
    if (m_lendo || bLancandoItens || m_produto)
        return;
    atualiza();
}

// Must be called before leaving the sale or acting on it. It returns quietly in direct mode or
// when nothing is pending. Otherwise Yes sends the items, No reloads the sale and so drops them,
// and Cancel throws Abort to stop the caller. The product on the panel is let go in every case,
// before the question.
void TfrmControleMesaV1::qrVendaMesaBeforeScroll()
{
    fechaBusca();
    if (!modoRetidoAtual() || !bLancandoItens || !m_retidos.pendentes())
        return;
    switch (dialogs().message({QStringLiteral("Os itens adicionados ainda não foram lançados, gostaria de lançá-los agora?"),
                               QStringLiteral("Atenção"), MsgIcon::Question, MsgButtons::YesNoCancel, MsgResult::Yes},
                              this)) {
    case MsgResult::Yes:
        // False skips the confirmation, as the user has just answered this one, and counts as
        // sending the pending items.
        acEnviarCozinhaExecute(false);
        break;
    case MsgResult::No:
        carregaVenda(false);
        break;
    default:
        throw Abort();
    }
}

void TfrmControleMesaV1::DBCtrlGrid1Click(int linha)
{
    if (linha < 0 || linha >= m_linhas.size())
        return;
    // Clicking the row that is already current asks nothing and reloads nothing, so the user can
    // return to the product field without touching the held items.
    if (linha != m_atual) {
        qrVendaMesaBeforeScroll();
        seleciona(linha);
    }
    const LinhaVendaAberta &l = m_linhas[linha];
    edMesa->setText(QString::number(l.nro_mesa));
    edCodProduto->clear();
    edCodProduto->setFocus();
    (ehComanda(l.tipo_venda) ? rbComanda : rbMesa)->setChecked(true);
}

// Enters a table or comanda by its number and selects the sale that results. The map is reread
// here instead of through atualiza, because the row wanted is the one just entered and not the one
// selected before. If the sale is not among the rows, the selection is cleared with -1.
void TfrmControleMesaV1::entra(const QString &texto, const QString &tipo)
{
    ContextoMesa ctx = contexto();
    OpcoesEntrada op;
    op.senhaGarcom = false;
    op.perguntaAbertura = false;
    op.liberaAguardando = false;
    const std::optional<ResultadoEntrada> res = entraMesaComanda(ctx, texto, tipo, op);
    if (!res)
        return;
    // The title is asked before the map is reread, so the cell is drawn with the name just given.
    if (res->pedeTitulo) {
        TfrmControleMesaRenomear titulo(this, res->id_venda);
        dialogs().exec(&titulo);
    }
    leLinhas();
    desenha();
    int alvo = -1;
    for (int i = 0; i < m_linhas.size(); ++i)
        if (m_linhas[i].id_venda == res->id_venda)
            alvo = i;
    m_atual = -1;
    seleciona(alvo);
    edCodProduto->setFocus();
}

// An empty field means no change and gets the selected number back. The question about held items
// is asked only when the number differs from the selected one; with nothing selected, any number
// counts as different. The number is then entered under the kind the map is showing.
void TfrmControleMesaV1::edMesaExit()
{
    if (edMesa->text().trimmed().isEmpty()) {
        if (const auto l = linhaSelecionada())
            edMesa->setText(QString::number(l->nro_mesa));
        return;
    }
    const auto antes = linhaSelecionada();
    const bool outra = !antes || QString::number(antes->nro_mesa) != edMesa->text().trimmed();
    if (outra)
        qrVendaMesaBeforeScroll();
    entra(edMesa->text(), tipo_venda);
}

// ---- item panel ----

void TfrmControleMesaV1::fechaBusca()
{
    m_produto.reset();
    m_quantidadeEtiqueta.reset();
    lbDescricaoProduto->clear();
}

// The product is dropped first on purpose: moving the focus at the end makes the field being left
// emit editingFinished, and its handler then finds no product and does nothing further with the
// old values. The waiter field is kept for the next item.
void TfrmControleMesaV1::limpaPainel()
{
    fechaBusca();
    edObservacaoItem->clear();
    edCodProduto->clear();
    edQuantidade->clear();
    edValor->clear();
    cbImpressora->setCurrentIndex(-1);
    edCodProduto->setFocus();
}

// Turns the typed code into a product ready for insertion: label reading, search, checks, opening
// the sale if needed, then quantity, price, waiter and printer. Failures throw Abort, which leaves
// m_produto empty.
void TfrmControleMesaV1::edCodProdutoExit()
{
    if (m_lendo)
        return;
    // Messages and questions shown below take the focus from the field, which makes it emit
    // editingFinished again and would start a second lookup inside the first. The scope guard
    // clears the flag on every way out, including the exceptions.
    m_lendo = true;
    const auto fim = qScopeGuard([this] { m_lendo = false; });
    const QString texto = edCodProduto->text().trimmed();
    cod_ref = texto;
    if (texto.isEmpty()) {
        fechaBusca();
        return;
    }
    // Leaving the field with the code unchanged must not load the product again, or the quantity
    // and price already typed would be overwritten.
    if (m_produto && m_produto->cod_ref == texto)
        return;
    Connection &c = conexao();
    const int emp = RecProj().iEmp;
    QString codigo = texto;
    std::optional<platform::EtiquetaLargura> etiqueta;
    try {
        etiqueta = platform::LeEtiquetaLargura(texto, m_cfg->etiqueta);
    } catch (const platform::EDAZuInStoreException &e) {
        informacao(QString::fromUtf8(e.what()));
        throw Abort();
    }
    if (etiqueta)
        codigo = QString::number(etiqueta->codigo);
    fechaBusca();
    // The flag is valid for a single lookup. It is copied and cleared before the search so that a
    // failed one does not leave the next typed code being read as an id.
    const bool porId = m_porId;
    m_porId = false;
    std::optional<ProdutoLancamento> p = buscaProdutoLancamento(c, emp, vendaSelecionada, codigo, porId);
    if (!p) {
        edCodProduto->clear();
        edCodProduto->setFocus();
        aviso(QStringLiteral("Produto não encontrado!"));
        throw Abort();
    }
    if (p->situacao == situacao::Inativa) {
        informacao(QStringLiteral("Não foi possível fazer a venda desse produto, pois se encontra inativo!"));
        edCodProduto->clear();
        throw Abort();
    }
    // This label carries a price instead of a weight, so the quantity has to come from the total
    // and the unit price: a total of 15.00 at 30.00 per unit stands for 0.5. It needs the
    // product's price, which is why it waits until after the search.
    if (etiqueta && !etiqueta->peso) {
        try {
            m_quantidadeEtiqueta = platform::QuantidadeDoTotal(etiqueta->total, p->valor_unit);
        } catch (const platform::EDAZuInStoreException &e) {
            informacao(QString::fromUtf8(e.what()));
            throw Abort();
        }
    } else if (etiqueta) {
        m_quantidadeEtiqueta = etiqueta->quantidade;
    }

    // The selected sale's status.
    const auto l = linhaSelecionada();
    const int status = l ? l->status : 0;
    auto pergunta_ = [this](const QString &t) {
        if (!pergunta(t, windowTitle())) {
            edCodProduto->clear();
            throw Abort();
        }
    };
    // A sale that is not open yet, is reserved or has its bill printed has to be opened or
    // reopened before it can take items. Answering No clears the code and aborts, so the product
    // is not loaded.
    if (l && (status == situacao::Ativa || status == situacao::Reservada || status == situacao::ContaImpressa)) {
        pergunta_(status == situacao::Ativa ? QStringLiteral("A mesa ainda não foi aberta, gostaria de abrir a mesa?")
                  : status == situacao::Reservada
                      ? QStringLiteral("A mesa encontra-se reservada, gostaria de abrir a mesa mesmo assim?")
                      : QStringLiteral("A mesa já encontra-se fechada, gostaria de reabrir?"));
        ContextoMesa ctx = contexto();
        if (status == situacao::ContaImpressa)
            reabreVenda(ctx, *l);
        else
            // Already asked above: the opening asks nothing more.
            abreVenda(ctx, l->tipo_venda, ehComanda(l->tipo_venda) ? l->nro_mesa : 0, l->id_mesa, situacao::Ativa,
                      RecProj().iUsuario);
        entra(QString::number(l->nro_mesa), l->tipo_venda);
        // entra has selected the sale again, and that dropped the product and the label quantity.
        // The code is put back and the lookup starts over on the open sale. m_lendo has to be
        // cleared first, because the nested call would otherwise return at its first test.
        edCodProduto->setText(texto);
        m_lendo = false;
        edCodProdutoExit();
        return;
    }
    // The quantity read from a label wins over the scale, and the scale over the quantity that
    // came with the product. A scale reading of zero or less clears the code and aborts.
    if (m_quantidadeEtiqueta) {
        p->quantidade = platform::QuantidadeUnidade(*m_quantidadeEtiqueta, p->unidade);
    } else if (p->b_peso_balanca && m_balanca) {
        const Quantity peso = settings_print::LeituraPesoBalanca(*m_balanca, m_cfg->tempoBalanca, p->tara_balanca);
        if (peso <= Quantity()) {
            edCodProduto->clear();
            throw Abort();
        }
        p->quantidade = peso;
    }
    Currency happy;
    if (BuscaHappyHour(c, sessaoAtual(), tipoVendaSelecionada, p->id_material, happy))
        p->valor_unit = happy;
    if (modoRetidoAtual()) {
        // Once the first held item has settled the waiter, the following ones take the same id
        // without asking for the password again.
        if (!bInsereItem1 && id_garcom_selecionado > 0)
            p->id_garcom = id_garcom_selecionado;
        // Held items are not yet in the database, so the number found by the search can lag
        // behind: with 4 saved there and numbers up to 6 already held, the next insertion has to
        // count from 6.
        p->ultimo_item = std::max(p->ultimo_item, m_retidos.ultimoItem());
    }
    // Keeps the text as typed, not the code taken from a label, because the test at the top of
    // this method compares it with the field.
    p->cod_ref = texto;
    m_produto = p;
    lbDescricaoProduto->setText(p->descricao);
    edQuantidade->setText(p->quantidade.toBr(3));
    edValor->setText(p->valor_unit.toBr(2));
    edValor->setEnabled(p->b_exige_alterar_preco_venda
                        || (Config::par(tipoVendaSelecionada, m_cfg->alteraValorM, m_cfg->alteraValorC) && m_cfg->alteraValorUsuario));
    edCodGarcom->setText(p->id_garcom > 0 ? QString::number(p->id_garcom) : QString());
    lbNomeGarcom->setText(p->nome_garcom);
    // A code outside the list leaves the combo with nothing chosen, index -1, which btInserirClick
    // later stores as 0.
    cbImpressora->setCurrentIndex(p->cod_impressora >= 0 && p->cod_impressora < cbImpressora->count() ? p->cod_impressora : -1);
    // A code for which IsAphaNumerico is false is inserted right away, so a scanned or typed
    // number needs no further key. A product that requires its price to be changed stops here and
    // waits for the user.
    if (!IsAphaNumerico(texto) && !p->b_exige_alterar_preco_venda)
        btInserirClick();
}

void TfrmControleMesaV1::PesquisaProduto()
{
    const int id = pesquisaProdutoMesa(this, edCodProduto->text().trimmed());
    if (id <= 0)
        return;
    // The search returns the product's id, read as an id and not as a reference.
    edCodProduto->setText(QString::number(id));
    // Without this, a code already loaded with the same text as the id would make edCodProdutoExit
    // return early and keep the old product.
    m_produto.reset();
    m_porId = true;
    edCodProdutoExit();
}

void TfrmControleMesaV1::PesquisaGarcom()
{
    if (!m_produto || !edCodGarcom->isEnabled())
        return;
    const int id = pesquisaGarcomMesa(this);
    if (id <= 0)
        return;
    edCodGarcom->setText(QString::number(id));
    lbNomeGarcom->setText(nomeGarcom(conexao(), id).value_or(QString()));
}

// For an unknown waiter the field is cleared before the message appears. The message takes the
// focus, and if that brings this handler back, it finds empty text and does not repeat the
// message. Text that is not a number is looked up as 0.
void TfrmControleMesaV1::edCodGarcomExit()
{
    if (!m_produto) {
        edCodProduto->setFocus();
        return;
    }
    const QString t = edCodGarcom->text().trimmed();
    if (t.isEmpty()) {
        lbNomeGarcom->clear();
        return;
    }
    const std::optional<QString> nome = nomeGarcom(conexao(), t.toInt());
    if (!nome) {
        edCodGarcom->clear();
        lbNomeGarcom->clear();
        informacao(QStringLiteral("Garçom não encontrado!"));
        edCodGarcom->setFocus();
        throw Abort();
    }
    lbNomeGarcom->setText(*nome);
}

// Treats the typed text as a key of the configured keyboard. If the key stands for a product, its
// parameter replaces the text and is looked up as a code. Using setText does not emit textEdited,
// so the replacement does not run this method again.
void TfrmControleMesaV1::edCodProdutoKeyUp()
{
    if (!bTeclado)
        return;
    const QString texto = edCodProduto->text().trimmed();
    if (texto.isEmpty() || !IsAphaNumerico(texto))
        return;
    const Result r = conexao().exec(
        QStringLiteral("select acao, parametro from teclados_teclas where upper(trim(tecla)) = :tecla and teclado_id = 1"),
        Params{{QStringLiteral("tecla"), texto.toUpper()}});
    if (r.isEmpty() || r.field(0, 0).asString().trimmed().compare(QLatin1String("produto"), Qt::CaseInsensitive) != 0)
        return;
    edCodProduto->setText(QString::number(r.field(0, 1).asInt()));
    edCodProdutoExit();
    // The lookup may already have inserted the item and cleared the panel. Testing m_produto keeps
    // the item from being inserted a second time.
    if (m_produto)
        btInserirClick();
}

// In held mode the waiter is identified by password once for a run of items. The flag is not
// cleared here but by the insertion that follows, so if that insertion is refused or aborted the
// next attempt asks again.
void TfrmControleMesaV1::garcomPrimeiraInsercao()
{
    if (!modoRetidoAtual() || !bInsereItem1)
        return;
    id_garcom_selecionado = senhaSeExigida(true, "b_funcao_garcom");
}

// Validates the panel, builds the item and either holds it or writes it, according to the mode of
// the sale's kind. The checks come first and leave through recusa, so nothing has been stored when
// one of them fails.
void TfrmControleMesaV1::btInserirClick()
{
    const auto l = linhaSelecionada();
    auto recusa = [](const QString &texto, QWidget *campo) {
        informacao(texto);
        // Focus is given only to a field that can take it; the waiter field, for example, is
        // closed in held mode.
        if (campo && campo->isEnabled())
            campo->setFocus();
        throw Abort();
    };
    if (!l || l->status != situacao::Aberta)
        recusa(QStringLiteral("A venda não está aberta!"), nullptr);
    if (!m_produto)
        recusa(QStringLiteral("Não foi informado nenhum item a adicionar!"), edCodProduto);
    // A letter or a number above the field's maximum is refused naming "Qtde." or "Valor"; nothing is inserted.
    if (edQuantidade->text().trimmed().isEmpty())
        recusa(QStringLiteral("Quantidade inválida!"), edQuantidade);
    const Quantity q = edQuantidade->quantidade();
    // fromRaw(1) is the smallest quantity the type can hold, so zero and negative values are
    // refused while the smallest fraction still passes.
    if (q < Quantity::fromRaw(1))
        recusa(QStringLiteral("Quantidade inválida!"), edQuantidade);
    // An empty price counts as zero and is refused by the next test together with negative ones.
    const Currency unit = edValor->text().trimmed().isEmpty() ? Currency() : edValor->valor();
    if (unit <= Currency()) {
        edCodProduto->clear();
        recusa(QStringLiteral("Valor unitário inválido!"), edCodProduto);
    }
    const int garcomCampo = edCodGarcom->text().trimmed().toInt();
    if (garcomCampo <= 0 && Config::par(l->tipo_venda, m_cfg->garcomObrigM, m_cfg->garcomObrigC))
        recusa(QStringLiteral("Informe o Garçom!"), edCodGarcom);
    if (m_produto->estoque <= Quantity() && !m_cfg->venderSemEstoque) {
        edCodProduto->clear();
        recusa(QStringLiteral("Produto sem estoque!"), edCodProduto);
    }
    const bool retido = modoRetido(l->tipo_venda);
    int garcom = garcomCampo;
    if (retido && bInsereItem1) {
        garcomPrimeiraInsercao();
        garcom = id_garcom_selecionado;
    }
    const bool agrupar = Config::par(l->tipo_venda, m_cfg->agruparM, m_cfg->agruparC);
    const bool b70 = aplicaSetentaPorCento(Config::par(l->tipo_venda, m_cfg->setentaM, m_cfg->setentaC),
                                           m_produto->b_exige_70pc_valor_unit, q);
    NovoItemMesa n;
    n.id_venda = vendaSelecionada;
    n.tipo_venda = l->tipo_venda;
    n.id_material = m_produto->id_material;
    n.quantidade = q;
    n.valor_unit = unit;
    n.valor_total = totalLinha(q, unit);
    n.observacao = edObservacaoItem->text();
    n.id_garcom = garcom;
    // No printer chosen is index -1 in the combo; it is stored as 0, the position of "Nenhum".
    n.impressora = std::max(0, cbImpressora->currentIndex());
    n.tamanho = m_produto->tamanho_padrao;
    n.b_venda_tamanho = m_produto->b_venda_tamanho;
    n.b_70pc_valor_unit = b70;
    if (retido) {
        m_retidos.insere(conexao(), sessaoAtual(), NovoItemRetido{n, m_produto->descricao, m_produto->ultimo_item}, agrupar);
    } else {
        // Item number 0 means the sale was no longer open when the item was to be written,
        // although the row on the map still said so. The map is reread to show the real state
        // before aborting.
        if (insereItemMesa(conexao(), sessaoAtual(), n, agrupar).nro_item == 0) {
            informacao(QStringLiteral("A venda não está aberta!"));
            atualiza();
            throw Abort();
        }
    }
    if (TfrmMenu *menu = frmMenu())
        menu->AvisaEsoqueMinimo(m_produto->id_material, l->tipo_venda, q.toDouble());
    if (retido) {
        // Set before the refresh below: ValidaAcoesStatusMesas reads it to know that there are
        // held items. From here on the timer leaves the map alone and leaving the sale asks about
        // sending.
        bLancandoItens = true;
        ValidaAcoesStatusMesas();
        mostraItens();
    } else {
        recalculaERefaz();
    }
    limpaPainel();
    // Comes after recalculaERefaz on purpose, since reloading the sale turns the flag back on.
    bInsereItem1 = false;
    edQuantidade->setEnabled(true);
}

// The total is stored first because atualiza reads the map's values from the database; the other
// way round, the cell would show the sum without the last change.
void TfrmControleMesaV1::recalculaERefaz()
{
    if (vendaSelecionada)
        AtualizaTotalVenda(conexao(), RecProj().iEmp, vendaSelecionada);
    atualiza();
}

void TfrmControleMesaV1::acInsereProdutoFracionadoExecute()
{
    const auto l = linhaSelecionada();
    if (!l || l->status != situacao::Aberta)
        return;
    const bool retido = modoRetido(l->tipo_venda);
    // Direct mode: the waiter typed in the panel, else the proposed one (a required waiter must be typed).
    int garcom = edCodGarcom->text().trimmed().toInt();
    if (!retido && garcom < 1) {
        if (Config::par(l->tipo_venda, m_cfg->garcomObrigM, m_cfg->garcomObrigC)) {
            informacao(QStringLiteral("Informe o Garçom!"));
            edCodGarcom->setFocus();
            throw Abort();
        }
        garcom = garcomProposto(conexao(), RecProj().iEmp, vendaSelecionada).id;
    }
    // The waiter is identified before the dialog opens, so a refused password does not cost the
    // user a composition already made.
    if (retido)
        garcomPrimeiraInsercao();
    // The dialog keeps the event loop running, and with this flag on Timer1Timer does not redraw
    // the map underneath it.
    bLancandoItens = true;
    const bool preco = Config::par(l->tipo_venda, m_cfg->alteraValorM, m_cfg->alteraValorC) && m_cfg->alteraValorUsuario;
    const FracionadoEscolhido f = composicaoFracionado().TfrmVendaItemFracionado(
        this, preco, Config::par(l->tipo_venda, m_cfg->maiorValorM, m_cfg->maiorValorC),
        Config::par(l->tipo_venda, m_cfg->setentaCatM, m_cfg->setentaCatC), ContextoPreco::mapa(l->tipo_venda));
    // A Tag of 1 means the dialog was confirmed. If it was not, or nothing was chosen, the flag
    // goes back to what the held list says: still on only if earlier items are pending.
    if (f.Tag != 1 || f.cdsItens.isEmpty()) {
        bLancandoItens = retido && m_retidos.pendentes();
        return;
    }
    if (retido) {
        m_retidos.insereFracionado(conexao(), sessaoAtual(), l->tipo_venda, f.cdsItens, id_garcom_selecionado);
    } else {
        if (insereItemFracionado(conexao(), sessaoAtual(), vendaSelecionada, l->tipo_venda, f.cdsItens, garcom).isEmpty()) {
            informacao(QStringLiteral("A venda não está aberta!"));
            atualiza();
            throw Abort();
        }
    }
    bInsereItem1 = false;
    // The list cannot be empty here, as that case returned above. The minimum stock warning is
    // raised for the last component of the composition.
    const ItemFracionado &ultimo = f.cdsItens.last();
    if (TfrmMenu *menu = frmMenu())
        menu->AvisaEsoqueMinimo(ultimo.id_material, l->tipo_venda, ultimo.quantidade.toDouble());
    if (retido) {
        ValidaAcoesStatusMesas();
        mostraItens();
    } else {
        recalculaERefaz();
    }
}

// Looks at the same list the user is acting on: the held items while some are being entered,
// otherwise the saved ones.
bool TfrmControleMesaV1::temItens() const
{
    if (modoRetidoAtual() && bLancandoItens)
        return !m_retidos.visiveis().isEmpty();
    return !m_itens.isEmpty();
}

// Shared by the five item actions. On a saved sale the dialog works on the database and the totals
// are recalculated afterwards. On held items the dialog receives their data, and its result goes
// back into m_retidos only if it was confirmed with Tag 1, so closing it changes nothing.
void TfrmControleMesaV1::acaoItem(int modo, bool pedirSenha, const char *coluna)
{
    if (!temItens()) {
        informacao(QStringLiteral("Esta venda não possui itens!"));
        return;
    }
    const int usuario = senhaSeExigida(pedirSenha, coluna);
    const bool temporario = modoRetidoAtual() && bLancandoItens;
    TfrmControleMesaItensAcoes dlg(this, vendaSelecionada, usuario, modo, false, temporario);
    if (temporario) {
        // The held data has to be handed over before exec, as these items are not in the database
        // for the dialog to read.
        dlg.VinculaCDSVendaItem(m_retidos.paraAcoes(tipoVendaSelecionada));
        if (modo == TfrmControleMesaItensAcoes::Opcionais)
            dlg.PreencheOpcionais(m_retidos.opcionais());
    }
    dialogs().exec(&dlg);
    if (temporario) {
        if (dlg.Tag == 1)
            m_retidos.aplicaAcao(modo, modo == TfrmControleMesaItensAcoes::Cancelamento ? dlg.itensCancelados : dlg.cdsVendaItem,
                                 dlg.cdsVendaItemOpcional, usuario);
        ValidaAcoesStatusMesas();
        mostraItens();
        return;
    }
    // A note changes no amount, so reloading the sale is enough and the total is not recalculated.
    if (modo == TfrmControleMesaItensAcoes::Observacao) {
        carregaVenda(false);
        return;
    }
    recalculaERefaz();
}

void TfrmControleMesaV1::acCancelaItemExecute()
{
    const bool pede = ehComanda(tipoVendaSelecionada) ? m_regras.exigeSenhaCancelamentoComanda : m_regras.exigeSenhaCancelamentoMesa;
    acaoItem(TfrmControleMesaItensAcoes::Cancelamento, pede, "b_cancelamento_mesa");
}

void TfrmControleMesaV1::acDescontoItemExecute()
{
    acaoItem(TfrmControleMesaItensAcoes::Desconto, true, "b_permite_desconto_item_mesa_comanda");
}

void TfrmControleMesaV1::acObservacaoItemExecute()
{
    acaoItem(TfrmControleMesaItensAcoes::Observacao, false, "");
}

void TfrmControleMesaV1::acOpcionaisItemExecute()
{
    acaoItem(TfrmControleMesaItensAcoes::Opcionais, false, "");
}

void TfrmControleMesaV1::acAlterarQuantidadeItemExecute()
{
    acaoItem(TfrmControleMesaItensAcoes::Quantidade, true, "b_permite_quantidade_mesa_comanda");
}

void TfrmControleMesaV1::acTransferenciaItemExecute()
{
    // Works on the saved items. Held ones have been sent or dropped by then, because the action is
    // wired through guardaE.
    if (m_itens.isEmpty()) {
        informacao(QStringLiteral("Esta venda não possui itens!"));
        return;
    }
    const int usuario = senhaSeExigida(true, "b_permite_transferencia_item");
    TfrmTransferenciaitem dlg(this, vendaSelecionada, usuario);
    dialogs().exec(&dlg);
    if (dlg.Tag == 1) {
        AtualizaTotalVenda(conexao(), RecProj().iEmp, vendaSelecionada);
        // Items moved, so both sales need a new total; an id of 0 or less means there is no
        // destination sale to recalculate.
        if (dlg.id_venda_destino > 0)
            AtualizaTotalVenda(conexao(), RecProj().iEmp, dlg.id_venda_destino);
    }
    atualiza();
}

void TfrmControleMesaV1::AtualizaValoresCDSVendaItemLanc()
{
    m_retidos.recalcula();
    mostraItens();
}

// Writes the held items. A false result means the sale can no longer take them; the map is reread
// and Abort keeps the caller from printing or clearing its flags as if they had been sent.
void TfrmControleMesaV1::enviaRetidos(bool marcar)
{
    if (!m_retidos.envia(conexao(), marcar)) {
        informacao(QStringLiteral("A venda não está aberta!"));
        atualiza();
        throw Abort();
    }
}

// Sends the sale's items to the kitchen. Yes takes what is pending, No lets the user pick the
// items, and Cancel leaves everything as it is. Called with false, from qrVendaMesaBeforeScroll,
// it goes ahead as Yes.
void TfrmControleMesaV1::acEnviarCozinhaExecute(bool pedir_confirmacao)
{
    if (vendaSelecionada == 0)
        return;
    MsgResult r = MsgResult::Yes;
    if (pedir_confirmacao)
        r = dialogs().message({QStringLiteral("Deseja enviar apenas os itens pendentes à cozinha?\r\nPara selecionar os itens a "
                                              "enviar ou reimprimir pressione \"Não\"."),
                               QStringLiteral("Atenção"), MsgIcon::Question, MsgButtons::YesNoCancel, MsgResult::Yes},
                              this);
    if (r != MsgResult::Yes && r != MsgResult::No)
        return;
    Connection &c = conexao();
    const int emp = RecProj().iEmp;
    const int id = vendaSelecionada;
    if (modoRetidoAtual()) {
        if (r == MsgResult::No) {
            int supervisor = 0;
            // Choosing or reprinting needs this permission. If the password is refused or the
            // dialog is closed, only the selection is skipped; the held items are still written
            // below.
            if (ConfirmacaoSenha(QStringLiteral("b_permite_reimpressao_mesa_comanda"), supervisor)) {
                TfrmControleMesaImpressaoCozinha dlg(this, id, true, m_retidos.paraImpressao());
                dialogs().exec(&dlg);
                if (dlg.Tag == 1)
                    m_retidos.aplicaImpressao(dlg.cdsVendaItem);
            }
        }
        enviaRetidos(r == MsgResult::Yes);
        // Both flags are reset only after the items have been written, and before atualiza, so
        // that the refresh reloads the held list from the database instead of keeping the one just
        // sent.
        bInsereItem1 = true;
        bLancandoItens = false;
        // Printing follows the writing, so it can find the items that were just stored.
        ImprimeProducaoAgora();
        AtualizaTotalVenda(c, emp, id);
    } else {
        EnviarCozinha(c, id, r == MsgResult::No, this);
    }
    edMesa->clear();
    if (edMesa->isVisible())
        edMesa->setFocus();
    atualiza();
}

// ---- the sale's actions ----

void TfrmControleMesaV1::acAberturaDeMesaExecute()
{
    const auto l = linhaSelecionada();
    if (!l)
        return;
    // With the flag off, the selection made inside entra reloads the held list even when the same
    // sale comes back.
    bLancandoItens = false;
    entra(QString::number(l->nro_mesa), l->tipo_venda);
}

void TfrmControleMesaV1::acPreFechamentoImprimirExecute()
{
    preFechamentoMapa(this, *m_relatorios, linhaSelecionada(), tipo_venda, iNroComandaFim);
    atualiza();
}

void TfrmControleMesaV1::acFecharMesaExecute()
{
    fechamentoMapa(this, *m_relatorios, linhaSelecionada(), tipo_venda, iNroComandaFim);
    edMesa->clear();
    atualiza();
}

void TfrmControleMesaV1::acTranferenciaMesaExecute()
{
    const auto l = linhaSelecionada();
    if (!l)
        return;
    const int destino = transferenciaMapa(*l);
    atualiza();
    // Done after atualiza, which returns to the number selected before the transfer. The
    // destination is a table, so a comanda with the same number is passed over. Zero means there
    // is no destination to go to.
    if (destino != 0) {
        for (int i = 0; i < m_linhas.size(); ++i)
            if (m_linhas[i].nro_mesa == destino && !ehComanda(m_linhas[i].tipo_venda))
                seleciona(i);
        edMesa->setText(QString::number(destino));
    }
}

void TfrmControleMesaV1::acJuntarMesasExecute()
{
    const auto l = linhaSelecionada();
    if (!l)
        return;
    juncaoMapa(this, *l);
    atualiza();
}

void TfrmControleMesaV1::acReabrirMesaExecute()
{
    const auto l = linhaSelecionada();
    if (!l)
        return;
    ContextoMesa ctx = contexto();
    reabreVenda(ctx, *l);
    atualiza();
}

void TfrmControleMesaV1::acCancelaMesaExecute()
{
    const auto l = linhaSelecionada();
    if (!l)
        return;
    ContextoMesa ctx = contexto();
    const ResultadoCancelamento r = cancelaVenda(ctx, *l);
    // Only a cancellation that took effect lets go of the held items; if the user backed out, the
    // flag stays on and the refresh below keeps them.
    if (r.resultado != Cancelamento::Nenhum)
        bLancandoItens = false;
    atualiza();
}

void TfrmControleMesaV1::acLimparMesaExecute()
{
    const auto l = linhaSelecionada();
    if (!l)
        return;
    const QString k = ehComanda(l->tipo_venda) ? QStringLiteral("comanda") : QStringLiteral("mesa");
    if (!pergunta(QStringLiteral("Deseja liberar esta %1?").arg(k), QStringLiteral("Atenção")))
        return;
    // The row is matched by sale and company together, like the other reads and updates made here
    // with iEmp. The refresh that follows brings the new state to the map.
    conexao().exec(QStringLiteral("update venda set ven_015 = 0 where ven_001 = :v and emp_001 = :emp"),
                   Params{{QStringLiteral("v"), l->id_venda}, {QStringLiteral("emp"), RecProj().iEmp}});
    atualiza();
}

void TfrmControleMesaV1::acReservarMesaExecute()
{
    dialogoMapa(this, DialogoMapa::Reservar, linhaSelecionada());
    atualiza();
}

void TfrmControleMesaV1::acAlterarTituloMesaExecute()
{
    dialogoMapa(this, DialogoMapa::Renomear, linhaSelecionada());
    atualiza();
}

void TfrmControleMesaV1::acAlteraPessoasExecute()
{
    dialogoMapa(this, DialogoMapa::Pessoas, linhaSelecionada());
    atualiza();
}

void TfrmControleMesaV1::acPagamentoAntecipadoExecute()
{
    dialogoMapa(this, DialogoMapa::PagamentoAntecipado, linhaSelecionada());
    atualiza();
}

void TfrmControleMesaV1::acMenuExecute()
{
    // Unlike the other dialogs opened through dialogoMapa, this one is not followed by a refresh;
    // the timer brings in any change later.
    dialogoMapa(this, DialogoMapa::Utilitarios, linhaSelecionada());
}

namespace {
void abre(QWidget *owner, const QString &classe)
{
    ArgumentosTela args;
    args.owner = owner;
    exibeTela(classe, args);
}
} // namespace

void TfrmControleMesaV1::acBalcaoExecute()
{
    abre(this, chaves::CKBALCAOMODOTOUCH.ler() ? QStringLiteral("TfrmVendaBalcaoTouch") : QStringLiteral("TfrmVendaBalcao"));
    // Sales may have changed while the other screen was in use, so the map is reread once
    // exibeTela returns.
    atualiza();
}

void TfrmControleMesaV1::acPdvExecute()
{
    abre(this, QStringLiteral("TfrmPDV"));
    atualiza();
}

void TfrmControleMesaV1::acDeliveryExecute()
{
    abre(this, QStringLiteral("TfrmControleDelivery"));
    atualiza();
}

void TfrmControleMesaV1::acAbrirGavetaExecute()
{
    if (m_cfg->gaveta)
        settings_print::AbrirGaveta(false);
}

} // namespace tables
