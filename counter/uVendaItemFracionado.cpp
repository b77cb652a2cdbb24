/*
 * Builds one fractional item at the keyboard out of several products and shows how the price is
 * shared among them. A code typed in edCodigo, or picked in the F2 search, goes through
 * buscaProduto, which opens the product in composicao, asks for a size and applies the price.
 * btInserirClick hands that product to composicao, then rateia recalculates the shares and redraws
 * the grid. cdsItens refers to composicao's own list, so grid rows and list positions must stay in
 * step. m_buscando mutes the field handlers while code changes the widgets.
 */
#include "counter/uVendaItemFracionado.h"

#include "core/AppContext.h"
#include "core/Database.h"
#include "core/Dialogs.h"
#include "core/Projeto.h"
#include "core/TecladoTouch.h"
#include "core/uBuscaRegistro.h"
#include "counter/RateioFracionado.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace counter {

using namespace core;

// The price context is kept by copy, so the caller's object need not outlive the call. The
// handlers are connected after the widgets they use have been created.
TfrmVendaItemFracionado::TfrmVendaItemFracionado(QWidget *owner, bool preco_editavel, bool b_item_maior_valor,
                                                 bool b_70pc_categoria_diferente, const tables::ContextoPreco &contexto)
    : TfrmModelo(owner), composicao(b_item_maior_valor, b_70pc_categoria_diferente), m_precoEditavel(preco_editavel),
      m_contexto(contexto)
{
    setWindowTitle(QStringLiteral("Item fracionado"));
    auto *g = new QGridLayout(pnPrincipal);
    g->addWidget(new QLabel(QStringLiteral("Código:"), pnPrincipal), 0, 0);
    edCodigo = new QLineEdit(pnPrincipal);
    edCodigo->setObjectName(QStringLiteral("edCodigo"));
    g->addWidget(edCodigo, 0, 1);
    btBuscaProduto = new QToolButton(pnPrincipal);
    btBuscaProduto->setObjectName(QStringLiteral("btBuscaProduto"));
    btBuscaProduto->setText(QStringLiteral("..."));
    // Without focus, a click here does not itself take the focus out of edCodigo, which would fire
    // editingFinished and look up a half-typed code.
    btBuscaProduto->setFocusPolicy(Qt::NoFocus);
    g->addWidget(btBuscaProduto, 0, 2);
    lbProduto = new QLabel(pnPrincipal);
    lbProduto->setObjectName(QStringLiteral("lbProduto"));
    g->addWidget(lbProduto, 0, 3);
    g->addWidget(new QLabel(QStringLiteral("Valor unitário:"), pnPrincipal), 1, 0);
    edValor = new CampoNumero(pnPrincipal, QStringLiteral("Valor unitário"));
    edValor->setObjectName(QStringLiteral("edValor"));
    edValor->setAceitaVazio(true); // empty is 0, refused with the composer's own message
    // Stays disabled until buscaProduto has a priced product, and is enabled then only if
    // m_precoEditavel allows it.
    edValor->setEnabled(false);
    g->addWidget(edValor, 1, 1);
    btInserir = new QPushButton(QStringLiteral("Inserir item"), pnPrincipal);
    btInserir->setObjectName(QStringLiteral("btInserir"));
    btInserir->setAutoDefault(false);
    g->addWidget(btInserir, 1, 3);

    cxGrid = new QTableWidget(0, 6, pnPrincipal);
    cxGrid->setObjectName(QStringLiteral("cxGrid"));
    cxGrid->setHorizontalHeaderLabels({QStringLiteral("Item"), QStringLiteral("Código"), QStringLiteral("Produto"),
                                       QStringLiteral("Valor unitário"), QStringLiteral("Valor"), QString()});
    cxGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    cxGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid->verticalHeader()->hide();
    cxGrid->horizontalHeader()->setStretchLastSection(false);
    cxGrid->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    g->addWidget(cxGrid, 2, 0, 1, 4);
    g->addWidget(new QLabel(QStringLiteral("Observação:"), pnPrincipal), 3, 0);
    edObservacao = new QPlainTextEdit(pnPrincipal);
    edObservacao->setObjectName(QStringLiteral("edObservacao"));
    edObservacao->setMaximumHeight(60);
    edObservacao->setEnabled(false);
    g->addWidget(edObservacao, 3, 1, 1, 3);
    lbTotal = new QLabel(textoTotalFracionado(Currency()), pnPrincipal);
    lbTotal->setObjectName(QStringLiteral("lbTotal"));
    QFont f = lbTotal->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 6);
    lbTotal->setFont(f);
    g->addWidget(lbTotal, 4, 3, Qt::AlignRight);

    btCancelar = novoBotao("btCancelar", QStringLiteral("Cancelar"));
    btConfirmar = novoBotao("btConfirmar", QStringLiteral("Confirmar"));
    resize(760, 460);

    conecta(btBuscaProduto, this, &TfrmVendaItemFracionado::btBuscaProdutoClick);
    conecta(btInserir, this, &TfrmVendaItemFracionado::btInserirClick);
    conecta(btConfirmar, this, &TfrmVendaItemFracionado::btConfirmarClick);
    conecta(btCancelar, this, &TfrmVendaItemFracionado::btCancelarClick);
    connect(edCodigo, &QLineEdit::editingFinished, this, [this] { guarded([this] { edCodigoExit(); }); });
    connect(cxGrid, &QTableWidget::currentCellChanged, this, [this](int linha) {
        m_buscando = true; // the memo follows the selected flavour without writing back
        // linha is -1 when the grid has no current cell; the memo is then emptied and disabled,
        // and cdsItens is not indexed.
        edObservacao->setEnabled(linha >= 0 && linha < cdsItens.size());
        edObservacao->setPlainText(edObservacao->isEnabled() ? cdsItens[linha].observacao : QString());
        m_buscando = false;
    });
    connect(edObservacao, &QPlainTextEdit::textChanged, this, [this] { edObservacaoChange(); });
    teclas()->enterComoTab = true;
    // The memo is exempted by its object name, so a change of that name must be repeated here.
    teclas()->ignoraEnter = {QStringLiteral("edObservacao")};
    teclas()->antes = [this](QWidget *alvo, QKeyEvent *ev) { return FormKeyDown(alvo, ev); };

}

// Returning true marks the key as handled. Only a plain F2 opens the search; with Shift, Ctrl or
// Alt held it passes on like other keys.
bool TfrmVendaItemFracionado::FormKeyDown(QWidget *, QKeyEvent *ev)
{
    if (ev->key() == Qt::Key_F2 && ev->modifiers() == Qt::NoModifier) {
        guarded([this] { btBuscaProdutoClick(); });
        return true;
    }
    return false;
}

// Runs on Enter and on loss of focus, so the same code can arrive twice. The second pass stops
// because the code equals m_codigoBuscado and its product is still open; repeating the lookup
// would ask for the size again and overwrite a price already typed.
void TfrmVendaItemFracionado::edCodigoExit()
{
    const QString codigo = edCodigo->text().trimmed();
    if (m_buscando || codigo.isEmpty() || (codigo == m_codigoBuscado && produtoAberto()))
        return;
    buscaProduto(codigo);
}

// Replaces the open product with the one whose mat_004 equals the code. The local Fim clears
// m_buscando on each way out, early returns and exceptions included; the flag is needed because
// the dialogs opened here can take the focus from edCodigo and call edCodigoExit again.
void TfrmVendaItemFracionado::buscaProduto(const QString &codigo)
{
    m_buscando = true;
    struct Fim {
        bool &b;
        ~Fim() { b = false; }
    } fim{m_buscando};
    fechaProduto();
    // Must follow fechaProduto, which clears this field.
    m_codigoBuscado = codigo;
    composicao.abreProduto(QStringLiteral("m.mat_004 = :codigo"), Params{{QStringLiteral("codigo"), codigo}});
    if (composicao.estado == ComposicaoFracionada::Vazio) {
        informacao(QStringLiteral("Produto não encontrado!"));
        edCodigo->clear();
        m_codigoBuscado.clear();
        edCodigo->setFocus();
        return;
    }
    // Giving up the size closes the product but leaves the typed code, so leaving the field again
    // repeats the lookup.
    if (!composicao.escolheTamanho(this)) {
        fechaProduto();
        edCodigo->setFocus();
        return;
    }
    // Comes before the fields are filled, since edValor takes its value from valor_unit. A context
    // with no screen passes an empty sale type.
    composicao.aplicaPreco(this, m_contexto.tela == tables::ContextoPreco::Nenhuma ? QString() : m_contexto.tipo_venda);
    lbProduto->setText(composicao.produto.descricao);
    edValor->setValor(composicao.produto.valor_unit);
    edValor->setEnabled(m_precoEditavel);
}

void TfrmVendaItemFracionado::fechaProduto()
{
    composicao.fechaProduto();
    m_codigoBuscado.clear();
    lbProduto->clear();
    edValor->clear();
    edValor->setEnabled(false);
}

void TfrmVendaItemFracionado::btBuscaProdutoClick()
{
    // The left joins keep products that have no category or unit in the search. The chosen value
    // is used below as the reference code.
    TfrmBuscaRegistro busca(
        this,
        QStringLiteral(" select m.mat_004, m.mat_003, c.cat_002, u.uni_003, m.mat_008 from materiais m "
                       "left join categoria c on c.cat_001 = m.cat_001 and c.emp_001 = m.emp_001 "
                       "left join unidades u on u.uni_001 = m.uni_001 and u.emp_001 = m.emp_001 "),
        {0, 1, 2, 3, 4},
        {QStringLiteral("Código"), QStringLiteral("Produto"), QStringLiteral("Categoria"), QStringLiteral("Unidade"),
         QStringLiteral("Preço")},
        1, 0, QStringLiteral(" m.sit_001 = 4 and m.emp_001 = ") + QString::number(RecProj().iEmp), 800, 500, false, QString(), true);
    dialogs().exec(&busca);
    if (busca.Tag != 1)
        return;
    edCodigo->setText(busca.valor_retorno.toString());
    // Looks the code up directly, so m_codigoBuscado is already set when the focus moves to
    // edValor and edCodigoExit finds nothing to do.
    buscaProduto(edCodigo->text().trimmed());
    if (produtoAberto())
        edValor->setFocus();
}

// Adds the open product to the composition. A code typed but not yet looked up is searched first;
// if the product is still closed after that, as when the size was given up, nothing is added.
void TfrmVendaItemFracionado::btInserirClick()
{
    if (composicao.estado == ComposicaoFracionada::Fechado && !edCodigo->text().trimmed().isEmpty())
        edCodigoExit();
    if (composicao.estado == ComposicaoFracionada::Fechado)
        return;
    // The product's own price holds unless the operator may edit it and a product is open.
    Currency valor = composicao.produto.valor_unit;
    if (m_precoEditavel && composicao.estado == ComposicaoFracionada::Aberto)
        valor = edValor->valor(); // a text that does not read is refused, nothing added
    if (!composicao.adiciona(valor, QString())) {
        edCodigo->setFocus();
        return;
    }
    edCodigo->clear();
    fechaProduto();
    rateia();
    // Must follow rateia, which creates the new row. Selecting it points the memo at the flavour
    // just added: with two items in the list, row 1.
    cxGrid->setCurrentCell(int(cdsItens.size()) - 1, 0);
    // Four flavours are the maximum, so the next step is to confirm rather than type another code.
    if (cdsItens.size() == 4)
        btConfirmar->setFocus();
    else
        edCodigo->setFocus();
}

void TfrmVendaItemFracionado::btExcluirClick(int linha)
{
    if (linha < 0 || linha >= cdsItens.size())
        return;
    cdsItens.removeAt(linha);
    rateia();
}

void TfrmVendaItemFracionado::rateia()
{
    lbTotal->setText(textoTotalFracionado(composicao.rateia()));
    mostraLista();
}

// Rebuilds the rows from cdsItens. m_buscando is raised because changing the row count can move
// the current cell and alter the memo, which must not be written back as the operator's text.
void TfrmVendaItemFracionado::mostraLista()
{
    m_buscando = true;
    cxGrid->setRowCount(int(cdsItens.size()));
    for (int i = 0; i < cdsItens.size(); ++i) {
        const auto &it = cdsItens[i];
        const QStringList textos{QString::number(it.nro_item), it.cod_ref,
                                 it.tamanho_desc.isEmpty() ? it.descricao : it.descricao + QLatin1Char(' ') + it.tamanho_desc,
                                 it.valor_unit.toBr(2, false), it.valor_fracionado.toBr(2, false)};
        for (int c = 0; c < textos.size(); ++c)
            cxGrid->setItem(i, c, new QTableWidgetItem(textos[c]));
        // The button keeps its row index, which stays right because a removal goes through rateia
        // and recreates the buttons.
        botaoNaLinha(cxGrid, i, 5, QStringLiteral("Excluir"), [this, i] { btExcluirClick(i); });
    }
    if (cdsItens.isEmpty()) {
        edObservacao->clear();
        edObservacao->setEnabled(false);
    }
    m_buscando = false;
}

void TfrmVendaItemFracionado::edObservacaoChange()
{
    if (m_buscando)
        return;
    QString texto = edObservacao->toPlainText();
    // A pasted text of 250 characters keeps its first 200. The blocker stops setPlainText from
    // calling this handler again, and the cursor goes to the end because setPlainText puts it at
    // the start.
    if (texto.size() > 200) {
        texto.truncate(200);
        const QSignalBlocker b(edObservacao);
        edObservacao->setPlainText(texto);
        edObservacao->moveCursor(QTextCursor::End);
    }
    const int linha = cxGrid->currentRow();
    if (linha >= 0 && linha < cdsItens.size())
        cdsItens[linha].observacao = texto;
}

void TfrmVendaItemFracionado::btConfirmarClick()
{
    // A refusal leaves the dialog open with Tag unchanged, so the caller sees 1 only for an
    // accepted composition.
    if (!composicao.podeConfirmar())
        return;
    Tag = 1;
    accept();
}

void TfrmVendaItemFracionado::btCancelarClick()
{
    Tag = 0;
    reject();
}

} // namespace counter
