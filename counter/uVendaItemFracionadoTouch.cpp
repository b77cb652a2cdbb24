/*
 * Touch-screen dialog that composes a fractional item from products tapped in a grid, each with
 * its own optional extras. A category or a code search fills the product grid; produtoClick opens
 * the product in composicao, loads its extras into m_opcionais and applies the price.
 * btAdicionarClick moves the product into the item list and its marked extras into
 * cdsVendaItemOpcional, linked by the item's position counted from 1. Adding and removing both end
 * in rateia, which refreshes the shares, the order of the extras and the grid. Tag becomes 1 on
 * confirmation.
 */
#include "counter/uVendaItemFracionadoTouch.h"

#include "core/AppContext.h"
#include "core/Database.h"
#include "core/Dialogs.h"
#include "core/Projeto.h"
#include "core/TecladoTouch.h"
#include "core/uPadrao.h"
#include "counter/RateioFracionado.h"
#include "counter/uVendaComplementoTouch.h"
#include "settings_print/ChavesConfiguracao.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace counter {

using namespace core;

namespace {

// Taking no focus lets a tap leave the cursor in the field being typed in. With autoDefault off,
// Enter in edCodigo runs the search without also pressing one of these buttons.
QPushButton *botao(QWidget *pai, const QString &texto)
{
    auto *b = new QPushButton(texto, pai);
    b->setAutoDefault(false);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

// The setting behind m_porTipo is read here once; it decides whether the extras are browsed one
// type at a time or as a single list.
TfrmVendaItemFracionadoTouch::TfrmVendaItemFracionadoTouch(QWidget *owner, bool b_item_maior_valor,
                                                           bool b_70pc_categoria_diferente, const QString &tipo_venda)
    : QDialog(owner), composicao(b_item_maior_valor, b_70pc_categoria_diferente), m_tipoVenda(tipo_venda),
      m_porTipo(settings_print::chaves::CKTRABALHARTIPOOPCIONAIS.ler())
{
    setWindowTitle(QStringLiteral("Item fracionado"));
    auto *raiz = new QHBoxLayout(this);

    // categories: one column of seven, paged by ten
    auto *colCategorias = new QVBoxLayout;
    btCatAnterior = botao(this, QStringLiteral("▲"));
    grdCategorias = new GradePaineis(this, 7, 1, 10);
    btCatProximo = botao(this, QStringLiteral("▼"));
    colCategorias->addWidget(btCatAnterior);
    colCategorias->addWidget(grdCategorias, 1);
    colCategorias->addWidget(btCatProximo);
    raiz->addLayout(colCategorias);

    auto *meio = new QVBoxLayout;
    auto *busca = new QHBoxLayout;
    edCodigo = new QLineEdit(this);
    edCodigo->setObjectName(QStringLiteral("edCodigo"));
    btBuscar = botao(this, QStringLiteral("Buscar"));
    btLimpar = botao(this, QStringLiteral("Limpar"));
    busca->addWidget(edCodigo, 1);
    busca->addWidget(btBuscar);
    busca->addWidget(btLimpar);
    meio->addLayout(busca);
    // Starting shape of six rows by two columns; resizeEvent sets it again from the real width.
    grdProdutos = new GradePaineis(this, 6, 2, 12);
    meio->addWidget(grdProdutos, 1);
    auto *paginas = new QHBoxLayout;
    btProdAnterior = botao(this, QStringLiteral("<<"));
    btProdProximo = botao(this, QStringLiteral(">>"));
    paginas->addWidget(btProdAnterior);
    paginas->addWidget(btProdProximo);
    meio->addLayout(paginas);
    btTipos = criaBotoesTipo(this, meio, m_porTipo, [this](int tipo) { filtraTipo(tipo); });
    lstOpcionais = new QListWidget(this);
    lstOpcionais->setObjectName(QStringLiteral("lstOpcionais"));
    lstOpcionais->setFocusPolicy(Qt::NoFocus);
    // When browsing by type the list is kept at a fixed height without stretch, which leaves the
    // spare space to the product grid.
    if (m_porTipo)
        lstOpcionais->setFixedHeight(100);
    meio->addWidget(lstOpcionais, m_porTipo ? 0 : 1);
    lbComplementos = new QLabel(QStringLiteral("Complementos: R$ 0,00"), this);
    meio->addWidget(lbComplementos);
    raiz->addLayout(meio, 2);

    auto *direita = new QVBoxLayout;
    lbProduto = new QLabel(this);
    lbProduto->setObjectName(QStringLiteral("lbProduto"));
    direita->addWidget(lbProduto);
    edObservacao = new QPlainTextEdit(this);
    edObservacao->setObjectName(QStringLiteral("edObservacao"));
    edObservacao->setMaximumHeight(60);
    direita->addWidget(edObservacao);
    teclado = new TecladoLetras(this);
    direita->addWidget(teclado);
    btAdicionar = botao(this, QStringLiteral("Adicionar Produto"));
    direita->addWidget(btAdicionar);
    cxGrid = new QTableWidget(0, 4, this);
    cxGrid->setHorizontalHeaderLabels({QStringLiteral("Item"), QStringLiteral("Produto"), QStringLiteral("Valor"), QString()});
    cxGrid->verticalHeader()->hide();
    cxGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    direita->addWidget(cxGrid, 1);
    lbTotal = new QLabel(textoTotalFracionado(Currency()), this);
    lbTotal->setObjectName(QStringLiteral("lbTotal"));
    QFont f = lbTotal->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 6);
    lbTotal->setFont(f);
    direita->addWidget(lbTotal, 0, Qt::AlignRight);
    const BotoesConfirmacao botoes = botoesConfirmacaoTouch(this, &Tag);
    btCancelar = botoes.cancelar;
    btConfirmar = botoes.confirmar;
    direita->addLayout(botoes.layout);
    raiz->addLayout(direita, 2);

    connect(btCatAnterior, &QPushButton::clicked, grdCategorias, &GradePaineis::paginaAnterior);
    connect(btCatProximo, &QPushButton::clicked, grdCategorias, &GradePaineis::proximaPagina);
    connect(btProdAnterior, &QPushButton::clicked, grdProdutos, &GradePaineis::paginaAnterior);
    connect(btProdProximo, &QPushButton::clicked, grdProdutos, &GradePaineis::proximaPagina);
    connect(grdCategorias, &GradePaineis::tocado, this, [this](int id) { guarded([this, id] { categoriaClick(id); }); });
    connect(grdProdutos, &GradePaineis::tocado, this, [this](int id) { guarded([this, id] { produtoClick(id); }); });
    connect(lstOpcionais, &QListWidget::itemClicked, this, [this](QListWidgetItem *it) {
        marcaOpcional(it->data(Qt::UserRole).toInt(), it->checkState() != Qt::Checked);
    });
    conecta(btBuscar, this, &TfrmVendaItemFracionadoTouch::btBuscarClick);
    connect(edCodigo, &QLineEdit::returnPressed, this, [this] { guarded([this] { btBuscarClick(); }); });
    connect(btLimpar, &QPushButton::clicked, edCodigo, &QLineEdit::clear);
    conecta(btAdicionar, this, &TfrmVendaItemFracionadoTouch::btAdicionarClick);
    conecta(btConfirmar, this, &TfrmVendaItemFracionadoTouch::btConfirmarClick);
    // Keeps the open product's note equal to the memo. Text typed before a product is open is not
    // lost: produtoClick copies it when one opens.
    connect(edObservacao, &QPlainTextEdit::textChanged, this, [this] {
        if (composicao.estado == ComposicaoFracionada::Aberto)
            composicao.produto.observacao = edObservacao->toPlainText();
    });

    // the company's categories
    const Result r = conexao().exec(
        QStringLiteral("select cat_001, cat_002, b_exibir_icone, arquivo_img from categoria "
                       "where emp_001 = :emp and sit_001 = 4 order by cat_002, cat_001"),
        Params{{QStringLiteral("emp"), RecProj().iEmp}});
    QVector<GradePaineis::Painel> categorias;
    // The image name is passed on only if the category is flagged to show its icon; otherwise the
    // panel gets an empty name.
    for (int i = 0; i < r.rowCount(); ++i)
        categorias << GradePaineis::Painel{r.field(i, 0).asInt(), r.field(i, 1).asString(),
                                           r.field(i, 2).asBool() ? r.field(i, 3).asString() : QString()};
    grdCategorias->setPaineis(categorias);
    resize(1024, 700);
}

// Above 1030 pixels the grid has three columns and 18 products a page; at the initial width of
// 1024 it has two columns and 12. The page size must follow the column count so that a page fills
// the grid exactly.
void TfrmVendaItemFracionadoTouch::resizeEvent(QResizeEvent *ev)
{
    QDialog::resizeEvent(ev);
    const int colunas = width() > 1030 ? 3 : 2;
    grdProdutos->setGrade(6, colunas, 6 * colunas);
}

QVector<int> TfrmVendaItemFracionadoTouch::produtosListados() const
{
    QVector<int> out;
    for (const auto &p : grdProdutos->paineis())
        out << p.id;
    return out;
}

// Ids of the extras under the current filter, where a negative m_filtroTipo lets all types
// through. The test matches the one in filtraTipo, so change both together.
QVector<int> TfrmVendaItemFracionadoTouch::opcionaisListados() const
{
    QVector<int> out;
    for (const auto &o : m_opcionais)
        if (m_filtroTipo < 0 || o.tipo == m_filtroTipo)
            out << o.id;
    return out;
}

// Fills the product grid with the company's products that meet condicao. The condition is joined
// to the SQL as text, so it must be fixed text with its values bound in params. It follows an
// "and" without parentheses: an "or" in it would need its own, or it would bypass the company
// filter. The name :emp is taken here and must not be passed by the caller.
void TfrmVendaItemFracionadoTouch::listaProdutos(const QString &condicao, const Params &params)
{
    Params p = params;
    p.append({QStringLiteral("emp"), RecProj().iEmp});
    const Result r = conexao().exec(QStringLiteral("select m.mat_001, m.mat_003, m.arquivo_img from materiais m "
                                                   "where m.emp_001 = :emp and m.sit_001 = 4 and ")
                                        + condicao + QStringLiteral(" order by m.mat_003, m.mat_001"),
                                    p);
    QVector<GradePaineis::Painel> produtos;
    for (int i = 0; i < r.rowCount(); ++i)
        produtos << GradePaineis::Painel{r.field(i, 0).asInt(), r.field(i, 1).asString(), r.field(i, 2).asString()};
    grdProdutos->setPaineis(produtos);
}

// Only changes what is listed; a product already open in composicao stays open until another is
// tapped.
void TfrmVendaItemFracionadoTouch::categoriaClick(int id_categoria)
{
    grdCategorias->seleciona(id_categoria);
    listaProdutos(QStringLiteral("m.cat_001 = :categoria"), Params{{QStringLiteral("categoria"), id_categoria}});
}

// Lists the products whose code matches and opens the first in name order. Without a wildcard the
// whole code must match, while 12% finds the codes that start with 12. The grid is replaced even
// when nothing is found.
void TfrmVendaItemFracionadoTouch::btBuscarClick()
{
    // the typed text is the LIKE pattern, bound as a parameter
    listaProdutos(QStringLiteral("m.mat_004 like :codigo"), Params{{QStringLiteral("codigo"), edCodigo->text()}});
    if (grdProdutos->paineis().isEmpty()) {
        informacao(QStringLiteral("Produto não encontrado!"));
        edCodigo->setFocus();
        return;
    }
    produtoClick(grdProdutos->paineis().first().id);
}

// Opens the tapped product, loads its extras, asks for the size and then prices it. The label is
// written last because it shows the price left in valor_unit.
void TfrmVendaItemFracionadoTouch::produtoClick(int id_material)
{
    grdProdutos->seleciona(id_material);
    composicao.abreProduto(QStringLiteral("m.mat_001 = :produto"), Params{{QStringLiteral("produto"), id_material}});
    if (composicao.estado != ComposicaoFracionada::Aberto)
        return;
    carregaOpcionais(id_material);
    // Giving up the size also empties the product grid, so the operator starts again from a
    // category or a code.
    if (!composicao.escolheTamanho(this)) {
        grdProdutos->setPaineis({});
        fechaOpcionais();
        lbProduto->clear();
        edCodigo->setFocus();
        return;
    }
    composicao.aplicaPreco(this, m_tipoVenda);
    composicao.produto.observacao = edObservacao->toPlainText();
    lbProduto->setText(composicao.produto.descricao + QStringLiteral(" - R$ ") + composicao.produto.valor_unit.toBr(2, false));
}

// Replaces the extras with those linked to the product, all unmarked. A null type is read as 0.
// With m_porTipo the first view is type 1, so extras of type 0 are held in m_opcionais but not
// listed in it; otherwise -1 lists them all.
void TfrmVendaItemFracionadoTouch::carregaOpcionais(int id_material)
{
    m_opcionais.clear();
    const Result r = conexao().exec(
        QStringLiteral("select o.id_opcional, o.descricao, o.valor, coalesce(o.tipo, 0) as tipo "
                       "from materiais_opcional mo "
                       "join opcional o on o.id_opcional = mo.id_opcional and o.id_empresa = mo.id_empresa "
                       "where mo.id_material = :produto and mo.id_empresa = :emp and o.id_situacao = 4 "
                       "order by coalesce(o.tipo, 0), o.descricao, o.id_opcional"),
        Params{{QStringLiteral("produto"), id_material}, {QStringLiteral("emp"), RecProj().iEmp}});
    for (int i = 0; i < r.rowCount(); ++i)
        m_opcionais << Opcional{r.field(i, 0).asInt(), r.field(i, 1).asString(), r.field(i, 2).asCurrency(),
                                r.field(i, 3).asInt(), false};
    filtraTipo(m_porTipo ? 1 : -1);
}

// Filtering the emptied list again with the same type clears the widget and brings the extras
// total back to zero.
void TfrmVendaItemFracionadoTouch::fechaOpcionais()
{
    m_opcionais.clear();
    filtraTipo(m_filtroTipo);
}

// Rebuilds the visible list from m_opcionais, where the marks are kept. An extra marked under type
// 1 therefore disappears when type 2 is chosen and is still marked on return.
void TfrmVendaItemFracionadoTouch::filtraTipo(int tipo)
{
    m_filtroTipo = tipo;
    lstOpcionais->clear();
    for (const auto &o : m_opcionais) {
        if (tipo >= 0 && o.tipo != tipo)
            continue;
        auto *it = new QListWidgetItem(o.descricao + QStringLiteral(" (") + o.valor.toBr(2, false) + QStringLiteral(")"),
                                       lstOpcionais);
        // The id leads back from a row to its entry in m_opcionais, since row numbers change with
        // the filter.
        it->setData(Qt::UserRole, o.id);
        it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        it->setCheckState(o.marcado ? Qt::Checked : Qt::Unchecked);
    }
    SomaOpcionais();
}

// Changes the mark in m_opcionais and redraws from there, so the check box and the total both
// follow the stored state.
void TfrmVendaItemFracionadoTouch::marcaOpcional(int id_opcional, bool marcado)
{
    for (auto &o : m_opcionais)
        if (o.id == id_opcional)
            o.marcado = marcado;
    filtraTipo(m_filtroTipo);
}

Currency TfrmVendaItemFracionadoTouch::SomaOpcionais()
{
    Currency soma;
    for (const auto &o : m_opcionais)
        if (o.marcado && (m_filtroTipo < 0 || o.tipo == m_filtroTipo))
            soma += o.valor;
    lbComplementos->setText(QStringLiteral("Complementos: R$ ") + soma.toBr(2, false));
    return soma;
}

// Moves the open product and its marked extras into the composition. If adiciona refuses, the
// extras, note and label stay as they are for another try.
void TfrmVendaItemFracionadoTouch::btAdicionarClick()
{
    if (!composicao.adiciona(composicao.produto.valor_unit, composicao.produto.observacao)) {
        edCodigo->setFocus();
        return;
    }
    // Read after the item has been added, so the size is its position counted from 1: the third
    // flavour gives 3. The extras carry that number twice, and btExcluirClick later shifts both
    // copies together.
    const int nro = int(cdsItens.size());
    for (const auto &o : m_opcionais)
        if (o.marcado)
            cdsVendaItemOpcional << tables::OpcionalFracionado{nro, nro, RecProj().iEmp, o.id, o.valor, o.descricao, o.tipo};
    // Must come after the copy above, because it empties m_opcionais.
    fechaOpcionais();
    edCodigo->clear();
    edObservacao->clear();
    lbProduto->clear();
    // Runs once the new extras are in cdsVendaItemOpcional, since it also sorts them.
    rateia();
    if (cdsItens.size() == 4)
        btConfirmar->setFocus();
}

// Removes an item with its extras and renumbers the extras of the items after it. Removing row 1
// of four drops the extras of item 2, turns 3 into 2 and 4 into 3, and leaves item 1 alone.
// Without the shift, extras would point at the wrong flavour.
void TfrmVendaItemFracionadoTouch::btExcluirClick(int linha)
{
    if (linha < 0 || linha >= cdsItens.size())
        return;
    const int nro = linha + 1;
    cdsItens.removeAt(linha);
    QVector<tables::OpcionalFracionado> ficam;
    // Each entry is taken by copy, because its numbers may change before it goes into the new
    // list.
    for (auto o : cdsVendaItemOpcional) {
        if (o.id_vendaitem == nro)
            continue;
        if (o.id_vendaitem > nro) {
            --o.id_vendaitem;
            --o.id_venda;
        }
        ficam << o;
    }
    cdsVendaItemOpcional = ficam;
    rateia();
}

// Run after each change to the items. Extras are ordered by item, then type, then description; the
// stable sort keeps equal ones in the order they were added.
void TfrmVendaItemFracionadoTouch::rateia()
{
    lbTotal->setText(textoTotalFracionado(composicao.rateia()));
    std::stable_sort(cdsVendaItemOpcional.begin(), cdsVendaItemOpcional.end(),
                     [](const tables::OpcionalFracionado &a, const tables::OpcionalFracionado &b) {
                         if (a.id_vendaitem != b.id_vendaitem)
                             return a.id_vendaitem < b.id_vendaitem;
                         return a.tipo != b.tipo ? a.tipo < b.tipo : a.descricao < b.descricao;
                     });
    mostraLista();
}

// Shows each item's share of the price, not its unit price. The delete buttons hold row indexes,
// so the rows must be rebuilt after a removal.
void TfrmVendaItemFracionadoTouch::mostraLista()
{
    cxGrid->setRowCount(int(cdsItens.size()));
    for (int i = 0; i < cdsItens.size(); ++i) {
        const auto &it = cdsItens[i];
        cxGrid->setItem(i, 0, new QTableWidgetItem(QString::number(it.nro_item)));
        cxGrid->setItem(i, 1, new QTableWidgetItem(it.descricao));
        cxGrid->setItem(i, 2, new QTableWidgetItem(it.valor_fracionado.toBr(2, false)));
        botaoNaLinha(cxGrid, i, 3, QStringLiteral("Excluir"), [this, i] { btExcluirClick(i); });
    }
}

// Tag is set before accept and only once the composition passes its check; a refusal leaves the
// dialog open.
void TfrmVendaItemFracionadoTouch::btConfirmarClick()
{
    if (!composicao.podeConfirmar())
        return;
    Tag = 1;
    accept();
}

} // namespace counter
