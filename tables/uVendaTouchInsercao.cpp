/*
 * Composes an order in memory for one sale: products are found by category or by typed code,
 * adjusted, and collected in pedido. A search fills qrBuscaItem, atual() points at the chosen
 * product in it, and recalculaLinha keeps its totals in step with quantity and optionals.
 * btAdicionarClick then copies the product into pedido and empties the search, while
 * btFracionadoClick adds a whole composition at once. Nothing is written to the database here;
 * confirming sets Tag to 1 and leaves pedido as the result. Failed steps warn the user and throw
 * Abort, which leaves the dialog open.
 */
#include "tables/uVendaTouchInsercao.h"

#include "core/AppContext.h"
#include "core/Database.h"
#include "core/Dialogs.h"
#include "core/Projeto.h"
#include "core/SessaoOperacao.h"
#include "core/TecladoTouch.h"
#include "core/uFuncoesPreco.h"
#include "core/uMenu.h"
#include "platform/DAZuInStore.h"
#include "settings_print/Balanca.h"
#include "settings_print/ChavesConfiguracao.h"
#include "tables/SeletoresItem.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace tables {

using namespace core;
namespace chaves = settings_print::chaves;

namespace {

// Limits that btAdicionarClick applies to a line. Both quantity ends are accepted; the price must
// be above zero and may equal kValorMaximo.
const Quantity kQuantidadeMinima = Quantity::fromRaw(1);            // 0.001
const Quantity kQuantidadeMaxima = Quantity::fromInt(999999);
const Currency kValorMaximo = Currency::fromInt(99999999);

// The optional filter buttons and the type each shows.
struct FiltroOpcional {
    const char *rotulo;
    int tipo;
};
// The array order is the button order. Type 0 matches optionals stored without a type, which
// carregaOpcionais reads as 0; it does not mean "show everything", for which filtroTipoOpcional is
// negative.
const FiltroOpcional kFiltros[] = {{"Massas", 1}, {"Recheios", 2}, {"Comple-\nmentos", 3},
                                   {"Molhos", 4}, {"Coberturas", 5}, {"Geral", 0}};

// NumColunas must stay last, as it gives the table its column count.
enum ColunaItem { colItem, colDescricao, colQuantidade, colUnitario, colTotal, colExcluir, NumColunas };

} // namespace

// The order of the steps matters: tipo_venda selects which settings leOpcoes reads, and criaTela
// uses b_habilitar_quantidade from them. The labels and categories come last because they need the
// widgets.
TfrmVendaTouchInsercao::TfrmVendaTouchInsercao(QWidget *owner, int garcom, int venda)
    : TfrmModelo(owner), id_garcom(garcom), id_venda(venda)
{
    Connection &c = conexao();
    const int emp = RecProj().iEmp;
    // The left join keeps a sale that has no table row, as a comanda may not; its name is then
    // built from the comanda number.
    const Result v = c.exec(
        QStringLiteral("select upper(coalesce(v.ven_024, 'M')), coalesce(m.mes_002, ''), coalesce(v.ven_026, 0) "
                       "from venda v left join mesa m on m.mes_001 = v.ven_025 and m.emp_001 = v.emp_001 "
                       "where v.ven_001 = :venda and v.emp_001 = :emp"),
        Params{{QStringLiteral("venda"), id_venda}, {QStringLiteral("emp"), emp}});
    QString nomeVenda;
    if (!v.isEmpty()) {
        tipo_venda = v.field(0, 0).asString().trimmed();
        nomeVenda = tipo_venda == QLatin1String("C") ? QStringLiteral("COMANDA ") + v.field(0, 2).asString() : v.field(0, 1).asString();
    }
    // Covers both a sale that was not found and a type made of blanks, so the later choices
    // between comanda and table always have a value to go by.
    if (tipo_venda.isEmpty())
        tipo_venda = QStringLiteral("M");
    const Result g = c.exec(QStringLiteral("select usu_002 from usuarios where usu_001 = :id"), Params{{QStringLiteral("id"), id_garcom}});

    leOpcoes();
    criaTela();
    lbGarcom->setText(g.isEmpty() ? QString() : g.field(0, 0).asString());
    lbMesa->setText(nomeVenda);
    carregaCategorias();
}

TfrmVendaTouchInsercao::~TfrmVendaTouchInsercao() = default;

// Most settings exist twice, for comandas and for tables, and tipo_venda decides which one is
// read. The constructor calls this once, so a setting changed while the dialog is open has no
// effect on these fields.
void TfrmVendaTouchInsercao::leOpcoes()
{
    const bool comanda = tipo_venda == QLatin1String("C");
    bFracionadoMaiorValor = comanda ? chaves::CKFACIONADOMAIORVALORCOMANDA.ler() : chaves::CKFACIONADOMAIORVALORMESA.ler();
    bExige70pc = comanda ? chaves::CKEXIGIR70PCVALORUNITCOMANDA.ler() : chaves::CKEXIGIR70PCVALORUNITMESA.ler();
    bEexige70pcFracionadoCatDiff = comanda ? chaves::CKFRACIONADO70PCCATDIFFCOMANDA.ler() : chaves::CKFRACIONADO70PCCATDIFFMESA.ler();
    // The setting forbids changing the quantity, so it is negated here to give a field that allows
    // it.
    b_habilitar_quantidade = !(comanda ? chaves::CKNAOPERMITIRALTERARQTDCOMANDATOUCH.ler() : chaves::CKNAOPERMITIRALTERARQTDMESATOUCH.ler());
    bUtilizaBalanca = chaves::CKUTILIZABALANCA.ler();
    bUtilizaSelecaoPrecos = chaves::CKUTILIZAR_SELECAO_PRECOS.ler();
    larguraEtiqueta = chaves::EDBALANCALARGURACODIGOBARRAS.ler();
    larguraProdutoEtiqueta = chaves::EDBALANCALARGURACODIGOPRODUTO.ler();
    digitoInicialEtiqueta = chaves::EDBALANCACODIGOBARRASDIGITOINICIAL.ler();
    timeOutBalanca = chaves::EDBALANCATIMEOUT.ler();
}

void TfrmVendaTouchInsercao::criaTela()
{
    setWindowTitle(QStringLiteral("Inserção de itens"));
    auto *raiz = new QHBoxLayout(pnPrincipal);

    // Categories.
    auto *colCategorias = new QVBoxLayout;
    btCategoriaAnterior = new QPushButton(QStringLiteral("▲"), pnPrincipal);
    btCategoriaProxima = new QPushButton(QStringLiteral("▼"), pnPrincipal);
    grdCategorias = new GradePaineis(pnPrincipal, 6, 1, 10);
    grdCategorias->setObjectName(QStringLiteral("grdCategorias"));
    colCategorias->addWidget(btCategoriaAnterior);
    colCategorias->addWidget(grdCategorias, 1);
    colCategorias->addWidget(btCategoriaProxima);
    raiz->addLayout(colCategorias);
    // Paging must not take the focus from the field being filled in. The other touch buttons with
    // NoFocus follow the same rule.
    for (QPushButton *b : {btCategoriaAnterior, btCategoriaProxima})
        b->setFocusPolicy(Qt::NoFocus);
    conecta(btCategoriaAnterior, grdCategorias, &GradePaineis::paginaAnterior);
    conecta(btCategoriaProxima, grdCategorias, &GradePaineis::proximaPagina);
    conecta(grdCategorias, &GradePaineis::tocado, this, [this](int id) { categoriaClick(id); });

    // Products, code, quantity and optionals.
    auto *centro = new QVBoxLayout;
    auto *cabecalho = new QHBoxLayout;
    lbGarcom = new QLabel(pnPrincipal);
    lbMesa = new QLabel(pnPrincipal);
    cabecalho->addWidget(lbGarcom);
    cabecalho->addStretch();
    cabecalho->addWidget(lbMesa);
    centro->addLayout(cabecalho);
    lbProdutosLocalizados = new QLabel(QStringLiteral("PRODUTOS LOCALIZADOS (0)"), pnPrincipal);
    centro->addWidget(lbProdutosLocalizados);
    grdProdutos = new GradePaineis(pnPrincipal, 6, 3, 18);
    grdProdutos->setObjectName(QStringLiteral("grdProdutos"));
    centro->addWidget(grdProdutos, 1);
    // More than one page of products: paged like the categories.
    auto *paginas = new QHBoxLayout;
    btProdutoAnterior = new QPushButton(QStringLiteral("◀"), pnPrincipal);
    btProdutoProximo = new QPushButton(QStringLiteral("▶"), pnPrincipal);
    for (QPushButton *b : {btProdutoAnterior, btProdutoProximo}) {
        b->setFocusPolicy(Qt::NoFocus);
        paginas->addWidget(b);
    }
    centro->addLayout(paginas);
    conecta(btProdutoAnterior, grdProdutos, &GradePaineis::paginaAnterior);
    conecta(btProdutoProximo, grdProdutos, &GradePaineis::proximaPagina);
    // Product tiles carry the list index plus 1, so touching tile 3 selects index 2.
    // mostraProdutos and produtoClick rely on the same shift.
    conecta(grdProdutos, &GradePaineis::tocado, this, [this](int indice) { produtoClick(indice - 1); });

    auto *linhaCodigo = new QHBoxLayout;
    edCodigo = new QLineEdit(pnPrincipal);
    edCodigo->setObjectName(QStringLiteral("edCodigo"));
    btBuscar = new QPushButton(QStringLiteral("Buscar"), pnPrincipal);
    btLimparCodigo = new QPushButton(QStringLiteral("Limpar"), pnPrincipal);
    edQuantidade = new QLineEdit(QStringLiteral("1,000"), pnPrincipal);
    edQuantidade->setObjectName(QStringLiteral("edQuantidade"));
    // Only the starting state: produtoClick locks the field for a weighed product and restores
    // this setting for the next one.
    edQuantidade->setEnabled(b_habilitar_quantidade);
    btMais = new QPushButton(QStringLiteral("+"), pnPrincipal);
    btMenos = new QPushButton(QStringLiteral("-"), pnPrincipal);
    btMeio = new QPushButton(QStringLiteral("1/2"), pnPrincipal);
    btTerco = new QPushButton(QStringLiteral("1/3"), pnPrincipal);
    btQuarto = new QPushButton(QStringLiteral("1/4"), pnPrincipal);
    // The quantity buttons are narrow; room for a 13-digit bar code and for "999,000".
    for (QPushButton *b : {btMais, btMenos, btMeio, btTerco, btQuarto}) {
        b->setMinimumWidth(std::max(44, b->fontMetrics().horizontalAdvance(b->text()) + 16));
        b->setSizePolicy(QSizePolicy::Preferred, b->sizePolicy().verticalPolicy());
    }
    edCodigo->setMinimumWidth(edCodigo->fontMetrics().horizontalAdvance(QStringLiteral("0000000000000")) + 16);
    edQuantidade->setMinimumWidth(edQuantidade->fontMetrics().horizontalAdvance(QStringLiteral("999,000")) + 16);
    linhaCodigo->addWidget(new QLabel(QStringLiteral("Código"), pnPrincipal));
    linhaCodigo->addWidget(edCodigo, 1);
    linhaCodigo->addWidget(btBuscar);
    linhaCodigo->addWidget(btLimparCodigo);
    linhaCodigo->addWidget(new QLabel(QStringLiteral("Qtde."), pnPrincipal));
    linhaCodigo->addWidget(edQuantidade);
    for (QPushButton *b : {btMais, btMenos, btMeio, btTerco, btQuarto, btBuscar, btLimparCodigo}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
        linhaCodigo->addWidget(b);
    }
    centro->addLayout(linhaCodigo);
    conecta(btBuscar, this, &TfrmVendaTouchInsercao::btBuscarClick);
    conecta(btLimparCodigo, edCodigo, &QLineEdit::clear);
    conecta(btMais, this, &TfrmVendaTouchInsercao::btMaisClick);
    conecta(btMenos, this, &TfrmVendaTouchInsercao::btMenosClick);
    conecta(btMeio, &QPushButton::clicked, this, [this] { fracaoClick(2); });
    conecta(btTerco, &QPushButton::clicked, this, [this] { fracaoClick(3); });
    conecta(btQuarto, &QPushButton::clicked, this, [this] { fracaoClick(4); });

    pnFiltrosOpcionais = new QWidget(pnPrincipal);
    auto *filtros = new QHBoxLayout(pnFiltrosOpcionais);
    for (const FiltroOpcional &f : kFiltros) {
        auto *b = new QPushButton(QString::fromUtf8(f.rotulo), pnFiltrosOpcionais);
        b->setFocusPolicy(Qt::NoFocus);
        const int tipo = f.tipo;
        conecta(b, &QPushButton::clicked, this, [this, tipo] { filtraOpcionais(tipo); });
        filtros->addWidget(b);
    }
    centro->addWidget(pnFiltrosOpcionais);
    pnOpcionais = new QWidget(pnPrincipal);
    pnOpcionais->setObjectName(QStringLiteral("pnOpcionais"));
    new QGridLayout(pnOpcionais);
    centro->addWidget(pnOpcionais);

    auto *linhaObs = new QHBoxLayout;
    edObservacao = new QPlainTextEdit(pnPrincipal);
    edObservacao->setObjectName(QStringLiteral("edObservacao"));
    edObservacao->setMaximumHeight(60);
    linhaObs->addWidget(new QLabel(QStringLiteral("Observação"), pnPrincipal));
    linhaObs->addWidget(edObservacao, 1);
    centro->addLayout(linhaObs);
    auto *teclados = new QHBoxLayout;
    tecladoLetras = new TecladoLetras(pnPrincipal, false);
    tecladoLetras->aoLimpar = [this] { edObservacao->clear(); };
    teclados->addWidget(tecladoLetras, 1);
    tecladoDigitos = new QWidget(pnPrincipal);
    auto *gd = new QGridLayout(tecladoDigitos);
    // Keys fill rows of three, so "0" at index 9 lands in row 3, column 0, and the comma next to
    // it. The digit key codes are consecutive in Qt, which is why Key_0 plus 7 is Key_7.
    const char *digitos[] = {"7", "8", "9", "4", "5", "6", "1", "2", "3", "0", ","};
    for (int i = 0; i < 11; ++i) {
        const QString rotulo = QString::fromLatin1(digitos[i]);
        auto *b = new QPushButton(rotulo, tecladoDigitos);
        // teclaDigito finds the key by this name, so both must use the same prefix.
        b->setObjectName(QStringLiteral("digito_") + rotulo);
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, tecladoDigitos, [rotulo] {
            enviaTecla(rotulo == QLatin1String(",") ? Qt::Key_Comma : Qt::Key(Qt::Key_0 + rotulo.toInt()), rotulo);
        });
        gd->addWidget(b, i / 3, i % 3);
    }
    teclados->addWidget(tecladoDigitos);
    centro->addLayout(teclados);
    raiz->addLayout(centro, 3);

    // The order.
    auto *direita = new QVBoxLayout;
    grdItens = new QTableWidget(0, NumColunas, pnPrincipal);
    grdItens->setObjectName(QStringLiteral("grdItens"));
    grdItens->setHorizontalHeaderLabels({QStringLiteral("Item"), QStringLiteral("Descrição"), QStringLiteral("Qtde."),
                                         QStringLiteral("Unitário"), QStringLiteral("Total"), QString()});
    grdItens->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdItens->verticalHeader()->hide();
    grdItens->setFocusPolicy(Qt::NoFocus);
    direita->addWidget(grdItens, 1);
    lbTotalParcial = new QLabel(pnPrincipal);
    direita->addWidget(lbTotalParcial);
    btAdicionar = new QPushButton(QStringLiteral("Adicionar Produto"), pnPrincipal);
    btAdicionar->setObjectName(QStringLiteral("btAdicionar"));
    btAdicionar->setAutoDefault(false);
    btFracionado = new QPushButton(QStringLiteral("Inserir Fracionado"), pnPrincipal);
    btFracionado->setFocusPolicy(Qt::NoFocus);
    direita->addWidget(btAdicionar);
    direita->addWidget(btFracionado);
    raiz->addLayout(direita, 2);
    conecta(btAdicionar, this, &TfrmVendaTouchInsercao::btAdicionarClick);
    conecta(btFracionado, this, &TfrmVendaTouchInsercao::btFracionadoClick);

    btCancelar = novoBotao("btCancelar", QStringLiteral("Cancelar"));
    btConfirmar = novoBotao("btConfirmar", QStringLiteral("Confirmar"));
    conecta(btConfirmar, this, &TfrmVendaTouchInsercao::btConfirmarClick);
    conecta(btCancelar, this, &TfrmVendaTouchInsercao::btCancelarClick);

    // Only these three widgets have their keys handled in eventFilter; another one needs to be
    // added here as well as there.
    for (QWidget *w : std::initializer_list<QWidget *>{edCodigo, edQuantidade, btAdicionar})
        w->installEventFilter(this);
    // Called with an empty order to give the total label its first text.
    mostraItens();
    resize(1024, 700);
}

// Returns null for a label that has no key.
QPushButton *TfrmVendaTouchInsercao::teclaDigito(const QString &rotulo) const
{
    return tecladoDigitos->findChild<QPushButton *>(QStringLiteral("digito_") + rotulo);
}

void TfrmVendaTouchInsercao::showEvent(QShowEvent *ev)
{
    TfrmModelo::showEvent(ev);
    // Read at each showing, unlike the settings in leOpcoes. The fixed height keeps the layout
    // from jumping when a filter shows fewer optionals.
    const bool tipos = chaves::CKTRABALHARTIPOOPCIONAIS.ler();
    pnFiltrosOpcionais->setVisible(tipos);
    if (tipos)
        pnOpcionais->setFixedHeight(125);
    focaCodigo();
}

void TfrmVendaTouchInsercao::focaCodigo()
{
    edCodigo->setFocus();
}

// Returning true consumes the key, so the widget never sees it. Keys not handled here go on to the
// base class.
bool TfrmVendaTouchInsercao::eventFilter(QObject *obj, QEvent *ev)
{
    if (ev->type() != QEvent::KeyPress)
        return TfrmModelo::eventFilter(obj, ev);
    auto *k = static_cast<QKeyEvent *>(ev);
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    if (obj == edCodigo && enter) {
        // btBuscarClick throws Abort when a search fails, and an exception must not travel through
        // Qt's event delivery, hence the wrapper.
        guarded([this] { btBuscarClick(); });
        return true;
    }
    // Enter on this button takes the focus back to the code field and adds nothing.
    if (obj == btAdicionar && enter) {
        focaCodigo();
        return true;
    }
    if (obj == edQuantidade) {
        if (enter) {
            btAdicionar->setFocus();
            return true;
        }
        // Only digits and the comma, by the keypad's caret rules; the value is read back at once.
        const QString t = k->text();
        if (t.size() == 1 && (t[0].isDigit() || t[0] == QLatin1Char(','))) {
            PressionaTeclaQuantidadeValor(edQuantidade, t[0]);
            // Text that can't be parsed, as may happen halfway through typing, leaves the
            // product's last good quantity in place. recalculaLinha does not rewrite the field
            // here because it has the focus.
            if (const auto q = Quantity::parse(edQuantidade->text()); q && atual()) {
                atual()->p.quantidade = *q;
                recalculaLinha();
            }
            return true;
        }
        // Letters and signs are swallowed. Backspace and the arrows have no printable text, so
        // they pass on and still edit the field.
        if (!t.isEmpty() && t[0].isPrint())
            return true;
    }
    return TfrmModelo::eventFilter(obj, ev);
}

// ---- categories and products ----

void TfrmVendaTouchInsercao::carregaCategorias()
{
    // The category ids become the tile ids, which is how a touch reaches categoriaClick. A
    // category gets its picture only when its icon flag is set.
    qrCategoria = listaCategoriasTouch(conexao(), RecProj().iEmp);
    QVector<GradePaineis::Painel> paineis;
    for (const Categoria &cat : std::as_const(qrCategoria))
        paineis << GradePaineis::Painel{cat.id_categoria, cat.descricao, cat.b_exibir_icone ? cat.arquivo_img : QString()};
    grdCategorias->setPaineis(paineis);
}

void TfrmVendaTouchInsercao::categoriaClick(int id_categoria)
{
    grdCategorias->seleciona(id_categoria);
    // A code left over from an earlier search would not belong to the products now listed.
    edCodigo->clear();
    FiltroProdutos f;
    f.id_categoria = id_categoria;
    abreProdutos(listaProdutos(conexao(), RecProj().iEmp, f));
}

// Replaces the whole search result and makes its first product current. An empty list still counts
// as a search, which differs from qrBuscaItem having no value: btAdicionarClick warns in the first
// case and silently returns in the second.
void TfrmVendaTouchInsercao::abreProdutos(const QList<ProdutoLancamento> &lista)
{
    QList<ProdutoTouch> produtos;
    for (const ProdutoLancamento &p : lista) {
        ProdutoTouch pt{p, {}, {}};
        pt.valor_total = totalLinha(p.quantidade, p.valor_unit);
        produtos << pt;
    }
    qrBuscaItem = produtos;
    produtoAtual = produtos.isEmpty() ? -1 : 0;
    mostraProdutos();
}

void TfrmVendaTouchInsercao::mostraProdutos()
{
    QVector<GradePaineis::Painel> paineis;
    if (qrBuscaItem)
        for (int i = 0; i < qrBuscaItem->size(); ++i)
            paineis << GradePaineis::Painel{i + 1, (*qrBuscaItem)[i].p.descricao, (*qrBuscaItem)[i].p.arquivo_img};
    grdProdutos->setPaineis(paineis);
    lbProdutosLocalizados->setText(QStringLiteral("PRODUTOS LOCALIZADOS (%1)").arg(paineis.size()));
}

// The pointer leads into qrBuscaItem, so it must not be kept across abreProdutos or the reset in
// btAdicionarClick. Null means no search, no match or an index out of range.
TfrmVendaTouchInsercao::ProdutoTouch *TfrmVendaTouchInsercao::atual()
{
    if (!qrBuscaItem || produtoAtual < 0 || produtoAtual >= qrBuscaItem->size())
        return nullptr;
    return &(*qrBuscaItem)[produtoAtual];
}

// A happy hour price wins, and the price chooser is then not opened. Leaving the chooser without a
// choice keeps the price the product already has.
void TfrmVendaTouchInsercao::acertaPreco(ProdutoTouch &pt)
{
    Currency happy;
    if (BuscaHappyHour(conexao(), sessaoAtual(), tipo_venda, pt.p.id_material, happy)) {
        pt.p.valor_unit = happy;
    } else if (bUtilizaSelecaoPrecos) {
        const PrecoEscolhido pr = seletorPreco().TfrmVendaSelecaoPreco(this, pt.p.id_material);
        if (pr.Tag == 1)
            pt.p.valor_unit = pr.valor;
    }
}

// Accepts a scale label, "quantity*code" or a plain code with quantity 1. For "3*45" the asterisk
// is at position 1, so the quantity is 3 and the code 45. When several products match, the first
// one is taken.
void TfrmVendaTouchInsercao::btBuscarClick()
{
    const QString texto = edCodigo->text().trimmed();
    if (texto.isEmpty())
        return;
    QString codigo = texto;
    std::optional<Quantity> quantidade = Quantity::fromInt(1);
    bool etiqueta = false;
    std::optional<platform::EtiquetaLargura> e;
    try {
        // Tried before the other forms; text that is not a label yields nothing and is read as
        // typed input. A label that raises an error ends the search instead of being tried as a
        // plain code.
        e = platform::LeEtiquetaLargura(texto, {larguraEtiqueta, larguraProdutoEtiqueta, digitoInicialEtiqueta, true});
    } catch (const platform::EDAZuInStoreException &ex) {
        aviso(QString::fromUtf8(ex.what()));
        throw Abort();
    }
    if (e) {
        etiqueta = true;
        codigo = QString::number(e->codigo);
        quantidade = e->quantidade;
    } else if (const int asterisco = texto.indexOf(QLatin1Char('*')); asterisco >= 0) {
        quantidade = Quantity::parse(texto.left(asterisco).trimmed());
        codigo = texto.mid(asterisco + 1).trimmed();
        // Checked before searching, so a bad quantity leaves the products already listed
        // untouched.
        if (!quantidade) {
            aviso(QStringLiteral("Informações inválidas!"));
            throw Abort();
        }
    }
    FiltroProdutos f;
    f.padraoCodigo = codigo;
    abreProdutos(listaProdutos(conexao(), RecProj().iEmp, f));
    ProdutoTouch *pt = atual();
    if (!pt) {
        aviso(QStringLiteral("Produto não encontrado!"));
        focaCodigo();
        throw Abort();
    }
    // The conversion of a label's quantity depends on the product's unit, so it can only be done
    // after the product is found.
    pt->p.quantidade = etiqueta ? platform::QuantidadeUnidade(*quantidade, pt->p.unidade) : *quantidade;
    acertaPreco(*pt);
    recalculaLinha();
    // A typed code stops at the quantity field for the user to adjust it. A label already brings
    // its quantity, and a locked field can't be changed, so in both cases the product is added
    // straight away.
    if (!etiqueta && edQuantidade->isEnabled()) {
        edQuantidade->setFocus();
        edQuantidade->selectAll();
    } else {
        btAdicionarClick();
    }
}

// Takes an index into qrBuscaItem. The first touch selects and prepares the product; a second
// quick touch on the same one adds it as it stands.
void TfrmVendaTouchInsercao::produtoClick(int indice)
{
    if (!qrBuscaItem || indice < 0 || indice >= qrBuscaItem->size())
        return;
    // A double touch on the product's name adds it.
    const int janela = janelaToqueDuplo < 0 ? QApplication::doubleClickInterval() : janelaToqueDuplo;
    // A negative janelaToqueDuplo means the system's double-click interval and 0 turns the double
    // touch off. With 400 ms, touches on one product at 0 and 300 ms add it, while at 0 and 500 ms
    // the second only selects it again.
    const bool duplo = janela > 0 && indice == m_ultimoToque && produtoAtual == indice && m_toque.isValid()
                       && m_toque.elapsed() <= janela;
    // After a double touch the memory is cleared, so a third quick touch starts a new pair instead
    // of adding again.
    m_ultimoToque = duplo ? -1 : indice;
    m_toque.start();
    if (duplo) {
        btAdicionarClick();
        return;
    }
    produtoAtual = indice;
    grdProdutos->seleciona(indice + 1);
    for (Opcional &o : cdsOpcional)
        o.selecionado = false;
    ProdutoTouch &pt = (*qrBuscaItem)[indice];
    carregaOpcionais(pt.p.id_material);
    // Undoes the lock that an earlier weighed product may have left.
    edQuantidade->setEnabled(b_habilitar_quantidade);
    // The size comes before acertaPreco, so a happy hour or chosen price has the last word over
    // the price set for the size.
    if (pt.p.b_venda_tamanho) {
        const TamanhoEscolhido t = seletorTamanho().TfrmVendaSelecaoTamanho(this, pt.p.id_material);
        if (t.Tag == 1)
            pt.p.aplicaTamanho(t.tamanho);
    }
    acertaPreco(pt);
    if (pt.p.b_peso_balanca && bUtilizaBalanca) {
        edQuantidade->setEnabled(false);
        pt.p.quantidade = lePesoBalanca(pt.p.tara_balanca);
        // Without a positive weight the product stays listed and current, but btAdicionarClick
        // would refuse its quantity. The user has to touch it again to repeat the weighing.
        if (pt.p.quantidade <= Quantity()) {
            recalculaLinha();
            edObservacao->clear();
            edCodigo->clear();
            focaCodigo();
            throw Abort();
        }
    }
    recalculaLinha();
    // The tiles are set again because the size may have changed the product, so the selection mark
    // is given once more afterwards.
    mostraProdutos();
    grdProdutos->seleciona(indice + 1);
    if (edQuantidade->isEnabled()) {
        edQuantidade->setFocus();
        edQuantidade->selectAll();
    }
}

Quantity TfrmVendaTouchInsercao::lePesoBalanca(Quantity tara)
{
    // The scale object is created and configured at the first weighing and then reused until the
    // dialog is destroyed.
    if (!m_balanca) {
        m_balanca = std::make_unique<platform::TDAZuBAL>();
        settings_print::ConfiguraBalanca(*m_balanca);
    }
    return settings_print::LeituraPesoBalanca(*m_balanca, timeOutBalanca, tara);
}

// ---- quantity and optionals ----

void TfrmVendaTouchInsercao::recalculaLinha()
{
    // Must run after every change to the quantity, unit price or selected optionals, since
    // btAdicionarClick copies the totals computed here without working them out again.
    ProdutoTouch *pt = atual();
    if (!pt)
        return;
    // The price is derived from valor_unit_old, not from the current one, so repeated calls don't
    // apply the rule on top of itself.
    if (aplicaSetentaPorCento(bExige70pc, pt->p.b_exige_70pc_valor_unit, pt->p.quantidade))
        pt->p.valor_unit = precoSetentaPorCento(pt->p.valor_unit_old, pt->p.quantidade);
    total_opcionais = Currency();
    for (const Opcional &o : cdsOpcional)
        if (o.selecionado)
            total_opcionais += o.valor;
    // Optionals are charged per unit. With optionals of 1.50 and 2.00, a unit price of 10.00 and
    // quantity 2, the addition is 7.00 and the total 27.00.
    pt->valor_acrescimo = totalLinha(pt->p.quantidade, total_opcionais);
    pt->valor_total = totalLinha(pt->p.quantidade, pt->p.valor_unit) + pt->valor_acrescimo;
    // While the user is typing, rewriting the text would move the caret and replace what is half
    // entered.
    if (!edQuantidade->hasFocus())
        edQuantidade->setText(pt->p.quantidade.toBr(3));
}

// Entry point for the quantity buttons. It does nothing without a current product or while the
// field is locked, so a weighed quantity can't be altered by them.
void TfrmVendaTouchInsercao::setQuantidade(Quantity q)
{
    ProdutoTouch *pt = atual();
    if (!pt || !edQuantidade->isEnabled())
        return;
    pt->p.quantidade = q;
    // Written here as well because recalculaLinha leaves the text alone when the field has the
    // focus.
    edQuantidade->setText(q.toBr(3));
    recalculaLinha();
}

void TfrmVendaTouchInsercao::btMaisClick()
{
    // No upper limit is applied at this point; btAdicionarClick checks it.
    if (ProdutoTouch *pt = atual())
        setQuantidade(pt->p.quantidade + Quantity::fromInt(1));
}

void TfrmVendaTouchInsercao::btMenosClick()
{
    ProdutoTouch *pt = atual();
    // The result must stay above zero: 1.500 goes down to 0.500, while 1.000 is left as it is.
    if (pt && pt->p.quantidade - Quantity::fromInt(1) > Quantity())
        setQuantidade(pt->p.quantidade - Quantity::fromInt(1));
}

void TfrmVendaTouchInsercao::fracaoClick(int partes)
{
    // Sets the quantity to the fraction whatever it was before: 3 parts give 0.333 and 4 give
    // 0.250.
    setQuantidade(Quantity::fromInt(1).divInt(partes));
}

void TfrmVendaTouchInsercao::carregaOpcionais(int id_material)
{
    // Only optionals linked to the product within the same company and in situation 4 are offered.
    // Reloading drops any earlier selection.
    const Result r = conexao().exec(
        QStringLiteral("select o.id_opcional, o.descricao, coalesce(o.valor, 0), coalesce(o.tipo, 0) from materiais_opcional mo "
                       "join opcional o on o.id_opcional = mo.id_opcional and o.id_empresa = mo.id_empresa and o.id_situacao = 4 "
                       "where mo.id_material = :mat and mo.id_empresa = :emp order by coalesce(o.tipo, 0), o.descricao"),
        Params{{QStringLiteral("mat"), id_material}, {QStringLiteral("emp"), RecProj().iEmp}});
    cdsOpcional.clear();
    for (int i = 0; i < r.rowCount(); ++i) {
        Opcional o;
        o.id_opcional = r.field(i, 0).asInt();
        o.descricao = r.field(i, 1).asString();
        o.valor = r.field(i, 2).asCurrency();
        o.tipo = r.field(i, 3).asInt();
        o.descricao_valor = o.descricao + QStringLiteral(" (") + o.valor.toBr(2) + QLatin1Char(')');
        cdsOpcional << o;
    }
    // With types in use the list starts at type 1, the first filter button; -1 turns the filter
    // off and shows them all.
    filtroTipoOpcional = chaves::CKTRABALHARTIPOOPCIONAIS.ler() ? 1 : -1;
    mostraOpcionais();
}

void TfrmVendaTouchInsercao::filtraOpcionais(int tipo)
{
    filtroTipoOpcional = tipo;
    mostraOpcionais();
}

void TfrmVendaTouchInsercao::mostraOpcionais()
{
    // The cast holds because criaTela gives this panel a QGridLayout.
    auto *g = static_cast<QGridLayout *>(pnOpcionais->layout());
    // Later: the touched tile may be the one whose click is running.
    for (QPushButton *b : std::as_const(btOpcionais)) {
        g->removeWidget(b);
        b->hide();
        b->deleteLater();
    }
    btOpcionais.clear();
    int pos = 0;
    for (int i = 0; i < cdsOpcional.size(); ++i) {
        const Opcional &o = cdsOpcional[i];
        if (filtroTipoOpcional >= 0 && o.tipo != filtroTipoOpcional)
            continue;
        auto *b = new QPushButton(o.descricao_valor, pnOpcionais);
        b->setObjectName(QStringLiteral("opcional_%1").arg(o.id_opcional));
        b->setFocusPolicy(Qt::NoFocus);
        b->setCheckable(true);
        b->setChecked(o.selecionado);
        b->setStyleSheet(o.selecionado ? QStringLiteral("border: 3px solid #1E90FF;") : QString());
        // The index captured is the one in cdsOpcional, not the position on screen. With a filter
        // on, the optional at index 5 may be the first tile, and its click must still toggle index
        // 5.
        conecta(b, &QPushButton::clicked, this, [this, i] { opcionalClick(i); });
        // Four tiles to a row: position 5 goes to row 1, column 1.
        g->addWidget(b, pos / 4, pos % 4);
        btOpcionais << b;
        ++pos;
    }
}

void TfrmVendaTouchInsercao::opcionalClick(int indice)
{
    if (indice < 0 || indice >= cdsOpcional.size())
        return;
    // The selection lives in cdsOpcional rather than in the buttons, so it survives a change of
    // filter, and hidden optionals still count in the total.
    cdsOpcional[indice].selecionado = !cdsOpcional[indice].selecionado;
    recalculaLinha();
    mostraOpcionais();
}

// ---- the order ----

void TfrmVendaTouchInsercao::acrescentaItem(const ItemInserido &base, bool promocao)
{
    // Works on a copy, so a promotion changes the stored line and not the caller's item.
    ItemInserido i = base;
    if (promocao) {
        Currency valor;
        int tipo = 0;
        // The search needs the size and the kind of sale as well as the product. When no promotion
        // is found, the total the caller worked out stands.
        if (BuscaPromocao(conexao(), sessaoAtual(), i.b_venda_tamanho, i.tamanho, tipo_venda, i.id_material, valor, tipo))
            CalculaDescontoItem(tipo, valor, i.quantidade, i.valor_unitario, Currency(), i.desconto, i.valor_total);
    }
    pedido.itens << i;
    // Numbering continues from the last line, which works because items are only ever appended.
    item_atual = pedido.itens.last().item + 1;
    if (TfrmMenu *menu = frmMenu())
        menu->AvisaEsoqueMinimo(i.id_material, tipo_venda, i.quantidade.toDouble());
}

void TfrmVendaTouchInsercao::btAdicionarClick()
{
    // After a successful addition there is no search any more, so another click ends here without
    // a message.
    if (!qrBuscaItem)
        return;
    ProdutoTouch *pt = atual();
    if (!pt) {
        aviso(QStringLiteral("Não foi selecionado nenhum item a adicionar!"));
        focaCodigo();
        throw Abort();
    }
    // Typed text and the scale can both leave a quantity outside the range, so it is checked here,
    // where every single product passes. The focus goes back to the field only if the user can
    // correct it.
    if (pt->p.quantidade < kQuantidadeMinima || pt->p.quantidade > kQuantidadeMaxima) {
        aviso(QStringLiteral("Quantidade inválida!"));
        if (edQuantidade->isEnabled())
            edQuantidade->setFocus();
        throw Abort();
    }
    if (pt->p.valor_unit <= Currency() || pt->p.valor_unit > kValorMaximo) {
        aviso(QStringLiteral("Valor unitário inválido!"));
        throw Abort();
    }
    ItemInserido i;
    i.item = item_atual;
    i.id_material = pt->p.id_material;
    i.descricao = pt->p.descricao;
    i.quantidade = pt->p.quantidade;
    i.valor_unitario = pt->p.valor_unit;
    i.valor_acrescimo = pt->valor_acrescimo;
    i.valor_total = pt->valor_total;
    i.cod_referencia = pt->p.cod_ref;
    i.observacao = edObservacao->toPlainText();
    i.cod_impressora = pt->p.cod_impressora;
    i.b_venda_tamanho = pt->p.b_venda_tamanho;
    i.tamanho = pt->p.tamanho_padrao;
    i.b_exige_70pc_valor_unit = pt->p.b_exige_70pc_valor_unit;
    acrescentaItem(i, true);
    // Taken from the stored line because acrescentaItem has already moved item_atual on to the
    // next number.
    const int numero = pedido.itens.last().item;
    for (Opcional &o : cdsOpcional) {
        // An optional is tied to its line by item number, which mostraItens uses to list it and
        // excluiItem to remove it.
        if (o.selecionado)
            pedido.opcionais << OpcionalInserido{numero, o.descricao, o.id_opcional};
        o.selecionado = false;
    }
    edObservacao->clear();
    edCodigo->clear();
    total_opcionais = Currency();
    cdsOpcional.clear();
    mostraOpcionais();
    // Ends the search, so the same product can't be added twice by mistake; the user has to look
    // it up again.
    qrBuscaItem.reset();
    produtoAtual = -1;
    mostraProdutos();
    mostraItens();
    focaCodigo();
}

void TfrmVendaTouchInsercao::excluiItem(int item)
{
    const auto it = std::find_if(pedido.itens.cbegin(), pedido.itens.cend(), [item](const ItemInserido &i) { return i.item == item; });
    if (it == pedido.itens.cend())
        return;
    // Copied now because the iterator is no longer valid once items are removed. Zero means the
    // line belongs to no composition.
    const int grupo = it->item_fracionado;
    if (grupo > 0) {
        if (!pergunta(QStringLiteral("Este item faz parte de uma composição (item fracionado), todos os itens serão removidos. "
                                     "Deseja continuar?")))
            return;
    } else if (!pergunta(QStringLiteral("Deseja excluir o registro?"))) {
        return;
    }
    QList<int> removidos;
    for (const ItemInserido &i : pedido.itens)
        if (i.item == item || (grupo > 0 && i.item_fracionado == grupo))
            removidos << i.item;
    pedido.itens.removeIf([&](const ItemInserido &i) { return removidos.contains(i.item); });
    pedido.opcionais.removeIf([&](const OpcionalInserido &o) { return removidos.contains(o.item); });
    // Remaining lines keep their numbers. If 1 and 4 are left, the next is 5; deleting 4 as well
    // makes the next 2.
    item_atual = pedido.itens.isEmpty() ? 1 : pedido.itens.last().item + 1;
    mostraItens();
}

void TfrmVendaTouchInsercao::btFracionadoClick()
{
    const FracionadoEscolhido f =
        composicaoFracionadoTouch().TfrmVendaItemFracionadoTouch(this, bFracionadoMaiorValor, bEexige70pcFracionadoCatDiff, tipo_venda);
    // An empty composition also stops here, which keeps the division by the number of flavours
    // below from being by zero.
    if (f.Tag != 1 || f.cdsItens.isEmpty())
        return;
    // Each composition gets a number above the highest still in the order, so its lines share a
    // mark that no other line has. With groups 1 and 2 present, the new one is 3.
    int grupo = 0;
    for (const ItemInserido &i : pedido.itens)
        grupo = std::max(grupo, i.item_fracionado);
    ++grupo;
    Currency opcionais;
    for (const OpcionalFracionado &o : f.cdsVendaItemOpcional)
        opcionais += o.valor;
    // The optionals' total is spread evenly over the flavours, whichever one each was chosen for:
    // 6.00 over three flavours adds 2.00 to each line.
    const Currency parte = opcionais.divInt(f.cdsItens.size());
    for (const ItemFracionado &sabor : f.cdsItens) {
        ItemInserido i;
        i.item = item_atual;
        i.id_material = sabor.id_material;
        i.descricao = sabor.descricao;
        i.quantidade = sabor.quantidade;
        i.valor_unitario = sabor.valor_unit;
        i.valor_acrescimo = parte;
        i.valor_total = sabor.valor_fracionado + parte;
        i.cod_referencia = sabor.cod_ref;
        i.observacao = sabor.observacao;
        i.cod_impressora = sabor.cod_impressora;
        i.tamanho = sabor.tamanho.trimmed();
        i.tamanho_descricao = sabor.tamanho;
        // A size made only of blanks counts as no size. This flag and the trimmed size are what
        // the promotion search receives.
        i.b_venda_tamanho = !i.tamanho.isEmpty();
        i.item_fracionado = grupo;
        i.b_exige_70pc_valor_unit = sabor.b_70pc_valor_unit;
        acrescentaItem(i, true);
        const int numero = pedido.itens.last().item;
        // The composition numbers its flavours on its own, so optionals are matched by that number
        // and then stored under the line's number in this order.
        for (const OpcionalFracionado &o : f.cdsVendaItemOpcional)
            if (o.id_vendaitem == sabor.nro_item)
                pedido.opcionais << OpcionalInserido{numero, o.descricao, o.id_opcional};
    }
    mostraItens();
    focaCodigo();
}

// Rebuilds the table from pedido, which must already hold the change. Optionals take rows of their
// own, so row and item don't match: item 1 with two optionals fills rows 0 to 2 and item 2 starts
// at row 3. For that reason the delete button carries the item number and not the row.
void TfrmVendaTouchInsercao::mostraItens()
{
    grdItens->setRowCount(0);
    for (const ItemInserido &i : pedido.itens) {
        const int linha = grdItens->rowCount();
        grdItens->insertRow(linha);
        grdItens->setItem(linha, colItem, new QTableWidgetItem(QString::number(i.item)));
        grdItens->setItem(linha, colDescricao, new QTableWidgetItem(i.descricao));
        grdItens->setItem(linha, colQuantidade, new QTableWidgetItem(i.quantidade.toBr(3)));
        grdItens->setItem(linha, colUnitario, new QTableWidgetItem(i.valor_unitario.toBr(2)));
        grdItens->setItem(linha, colTotal, new QTableWidgetItem(i.valor_total.toBr(2)));
        const int numero = i.item;
        botaoNaLinha(grdItens, linha, colExcluir, QStringLiteral("Excluir"), [this, numero] { excluiItem(numero); });
        for (const OpcionalInserido &o : pedido.opcionais) {
            if (o.item != i.item)
                continue;
            const int l = grdItens->rowCount();
            grdItens->insertRow(l);
            grdItens->setItem(l, colDescricao, new QTableWidgetItem(QStringLiteral("   Opc: ") + o.descricao));
        }
    }
    lbTotalParcial->setText(QStringLiteral("TOTAL PARCIAL DESTE PEDIDO: ") + pedido.total().toBr(2));
}

void TfrmVendaTouchInsercao::btConfirmarClick()
{
    // An order with no lines can't be confirmed; Abort leaves the dialog open with Tag unchanged.
    if (pedido.itens.isEmpty()) {
        aviso(QStringLiteral("Nenhum item foi selecionado!"));
        throw Abort();
    }
    Tag = 1;
    accept();
}

// The items stay in pedido after cancelling, so Tag has to be checked before the order is used.
void TfrmVendaTouchInsercao::btCancelarClick()
{
    Tag = 0;
    reject();
}

} // namespace tables
