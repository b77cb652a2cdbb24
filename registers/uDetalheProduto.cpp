/*
 * Edits one product with its prices, tax data, ingredients, optionals, pictures, promotion, combo
 * items and delivery menu. Three rows are held side by side (qrProduto, qrPromocao, qrTamanhos),
 * each with a binder that carries values between boxes and columns. Loading or changing qrProduto
 * raises signals that refresh the unbound controls; price edits pass through aplicaPrecos, and
 * btSalvarClick applies the rules and writes the three rows in one call. Ingredients, optionals
 * and combo items are written by their own buttons, so they need a stored product. The product
 * must be opened before its promotion, which is looked up by the product's keys.
 */
#include "registers/uDetalheProduto.h"

#include "core/AppContext.h"
#include "core/BuscaSql.h"
#include "core/CampoNumero.h"
#include "core/Funcao_DB.h"
#include "core/Permissoes.h"
#include "core/Projeto.h"
#include "core/RegistroTelas.h"
#include "core/uBuscaRegistro.h"
#include "core/uFuncoesEstoque.h"
#include "registers/Cadastro.h"
#include "registers/uCategoria.h"
#include "registers/uFornecedor.h"
#include "registers/uUnidade.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QUrl>
#include <QPieSlice>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPieSeries>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace registers {

using namespace core;

namespace {

// Refuses the minus key in a box.
class RecusaMenos : public QObject {
public:
    using QObject::QObject;

protected:
    // Compares the typed text and not the key code, so the minus of the main keyboard and that of
    // the numeric pad are both swallowed. Returning true ends the event before the box sees it.
    bool eventFilter(QObject *obj, QEvent *ev) override
    {
        if (ev->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(ev)->text() == QStringLiteral("-"))
            return true;
        return QObject::eventFilter(obj, ev);
    }
};

// The Delete key clears a list's choice (-1, or the "(Nenhum)" entry of the code lists).
class DeleteLimpa : public QObject {
public:
    // The combo box becomes the parent of the filter, so the object is freed with it and callers
    // need not keep the pointer. indiceVazio is the position that means no choice: -1 where the
    // list has no empty entry, 0 where its first entry is "(Nenhum)".
    DeleteLimpa(QComboBox *cb, int indiceVazio, std::function<void()> depois)
        : QObject(cb), m_cb(cb), m_vazio(indiceVazio), m_depois(std::move(depois))
    {
        cb->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *obj, QEvent *ev) override
    {
        if (ev->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(ev)->key() == Qt::Key_Delete && m_cb->isEnabled()) {
            m_cb->setCurrentIndex(m_vazio);
            // setCurrentIndex does not emit activated, so the callback has to do the storing that
            // the activated handlers do when the user picks an entry.
            guarded(m_depois);
            return true;
        }
        return QObject::eventFilter(obj, ev);
    }

private:
    QComboBox *m_cb;
    int m_vazio;
    std::function<void()> m_depois;
};

// With max left at 0 the box keeps Qt's own length limit. The name becomes the object name, under
// which the box can be found from outside.
QLineEdit *edit(QWidget *parent, const char *nome, int max = 0)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(nome));
    if (max > 0)
        e->setMaxLength(max);
    return e;
}

// A whole number (digits only).
QLineEdit *editInteiro(QWidget *parent, const char *nome)
{
    QLineEdit *e = edit(parent, nome);
    e->setAlignment(Qt::AlignRight);
    return e;
}

// Money, quantity or percentage: a minus stays as typed and is refused when the value is read.
CampoNumero *editNumero(QWidget *parent, const char *nome, const QString &campo, TipoNumero tipo = TipoNumero::Moeda)
{
    auto *e = new CampoNumero(parent, campo, tipo);
    e->setObjectName(QLatin1String(nome));
    return e;
}

// The pattern also accepts an empty text, so a code can be cleared. It does not bound the number
// of digits, so a reader still has to check that the text fits an int, as edCodIngredienteExit
// does.
void soDigitos(QLineEdit *e)
{
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), e));
}

// Runs a handler when the user leaves the box or presses Enter in it. The call goes through
// guarded because handlers here throw Abort to stop, and Qt does not support exceptions passing
// through its event loop. obj is the context of the connection, so it ends when obj is destroyed.
template <typename Obj>
void aoSair(QLineEdit *e, Obj *obj, void (Obj::*handler)())
{
    QObject::connect(e, &QLineEdit::editingFinished, obj, [obj, handler] { guarded([&] { (obj->*handler)(); }); });
}

// Turns a column value into money whatever type it arrives in: missing or null gives zero, a
// Currency is taken as it is, and anything else is read from its text. A caller that must tell
// null from zero has to test before calling, as valorNovo does.
Currency moedaDe(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return {};
    if (v.userType() == qMetaTypeId<Currency>())
        return v.value<Currency>();
    return Currency::fromString(v.toString());
}

// The position is also the item data of the two printer lists, bound to mat_021 and imp_dois.
// Reordering the names would give numbers already stored another label, and the loop that fills
// the lists counts eight entries.
const char *const kImpressoras[] = {"Nenhum", "Balcão", "Cozinha", "Bar", "Salão", "Ambiente", "Extra 1", "Extra 2"};
// Must stay in the same order as diasSemana(): the same index picks the label here and the column
// suffix there, for the happy hour as well as for the promotion.
const char *const kDias[] = {"Segunda", "Terça", "Quarta", "Quinta", "Sexta", "Sábado", "Domingo"};
// Must stay in the same order as tiposVenda(), which supplies the column suffix for the same
// index.
const char *const kTipos[] = {"Mesa", "Delivery", "Comanda", "Balcão", "PDV"};

} // namespace

// Gives one hook shared by the whole program, created on first use and returned by reference so
// that it can be set or cleared. An empty function means that no list has announced a mode, so it
// has to be tested before it is called, as the constructor does.
std::function<bool()> &TfrmDetalheProduto::modoComboDaLista()
{
    static std::function<bool()> f;
    return f;
}

// Builds the pages and connects the signals before opening a row, so that the first load already
// refreshes the controls. The lists are filled before the product is opened, because
// carregaManuais looks up the stored codes in them; filled later, the codes would not be found at
// that moment. Then id 0 starts an insert at once, while another id reads the product's promotion.
TfrmDetalheProduto::TfrmDetalheProduto(QWidget *owner, int id_material)
    : TfrmModelo(owner), qrProduto(conexao(), this), qrPromocao(conexao(), this), qrTamanhos(conexao(), this),
      dsProduto(qrProduto), dsPromocao(qrPromocao), dsTamanhos(qrTamanhos)
{
    // Asked first, before a page is built or a row is opened.
    VerificaPermissaoAcesso(TemPermissao(conexao(), Permissao("b_acesso_produtos"), RecProj().iUsuario));

    setWindowTitle(QStringLiteral("Cadastro de produtos"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    resize(1067, 625); // widened on show to what its pages need

    qrProduto.setSql(RegistroProduto::sqlLeitura());
    qrProduto.setTabela(QStringLiteral("materiais"), {QStringLiteral("mat_001"), QStringLiteral("emp_001")});
    qrPromocao.setSql(RegistroProduto::sqlPromocao());
    qrPromocao.setTabela(QStringLiteral("promocao"), {QStringLiteral("id_promocao"), QStringLiteral("id_empresa")});
    qrTamanhos.setSql(RegistroProduto::sqlTamanhos());
    // The company alone is the key: the size names are one row shared by its products, so a size
    // renamed in this form is renamed for the other products too.
    qrTamanhos.setTabela(QStringLiteral("desc_tamanho_material"), {QStringLiteral("id_empresa")});
    // The lambda reads m_modoCombo when a record starts, not now. The constructor must therefore
    // set that flag before it calls btNovoClick, which appends the record.
    qrProduto.onNewRecord = [this] { RegistroProduto::novoRegistro(conexao(), sessaoAtual(), qrProduto, m_modoCombo); };

    auto *layout = new QVBoxLayout(pnPrincipal);
    layout->setContentsMargins(4, 4, 4, 4);
    pcPrincipal = new QTabWidget(pnPrincipal);
    pcPrincipal->setObjectName(QStringLiteral("pcPrincipal"));
    layout->addWidget(pcPrincipal);
    tsDadosCadastrais = new QWidget;
    tsFiscal = new QWidget;
    tsComposicao = new QWidget;
    tsOpcionais = new QWidget;
    tsImagem = new QWidget;
    tsGrafico = new QWidget;
    tsPromocao = new QWidget;
    tsCombo = new QWidget;
    tsIfood = new QWidget;
    tsDadosCadastrais->setObjectName(QStringLiteral("tsDadosCadastrais"));
    tsFiscal->setObjectName(QStringLiteral("tsFiscal"));
    tsComposicao->setObjectName(QStringLiteral("tsComposicao"));
    tsOpcionais->setObjectName(QStringLiteral("tsOpcionais"));
    tsImagem->setObjectName(QStringLiteral("tsImagem"));
    tsGrafico->setObjectName(QStringLiteral("tsGrafico"));
    tsPromocao->setObjectName(QStringLiteral("tsPromocao"));
    tsCombo->setObjectName(QStringLiteral("tsCombo"));
    tsIfood->setObjectName(QStringLiteral("tsIfood"));
    pcPrincipal->addTab(tsDadosCadastrais, QStringLiteral("Dados cadastrais"));
    pcPrincipal->addTab(tsFiscal, QStringLiteral("Informações Fiscais"));
    pcPrincipal->addTab(tsComposicao, QStringLiteral("Composição"));
    pcPrincipal->addTab(tsOpcionais, QStringLiteral("Opcionais"));
    pcPrincipal->addTab(tsImagem, QStringLiteral("Imagem do produto"));
    pcPrincipal->addTab(tsGrafico, QStringLiteral("Gráfico de vendas"));
    pcPrincipal->addTab(tsPromocao, QStringLiteral("Promoção"));
    pcPrincipal->addTab(tsCombo, QStringLiteral("Combo"));
    pcPrincipal->addTab(tsIfood, QStringLiteral("Ifood"));

    btMovEstoque = novoBotao("btMovEstoque", QStringLiteral("Mov. Estoque"));
    btNovo = novoBotao("btNovo", QStringLiteral("Novo"));
    btEditar = novoBotao("btEditar", QStringLiteral("Editar"));
    btExcluir = novoBotao("btExcluir", QStringLiteral("Excluir"));
    btSalvar = novoBotao("btSalvar", QStringLiteral("Salvar"));
    btCancelar = novoBotao("btCancelar", QStringLiteral("Cancelar"));
    conecta(btMovEstoque, this, &TfrmDetalheProduto::btMovEstoqueClick);
    conecta(btNovo, this, &TfrmDetalheProduto::btNovoClick);
    conecta(btEditar, this, &TfrmDetalheProduto::btEditarClick);
    conecta(btExcluir, this, &TfrmDetalheProduto::btExcluirClick);
    conecta(btSalvar, this, &TfrmDetalheProduto::btSalvarClick);
    conecta(btCancelar, this, &TfrmDetalheProduto::btCancelarClick);

    montaDadosCadastrais();
    montaFiscal();
    montaComposicao();
    montaOpcionais();
    montaImagem();
    montaGrafico();
    montaPromocao();
    montaCombo();
    montaIfood();
    // The cost must be typed; an empty price gets the save's own message; the other number columns may stay
    // empty (stored empty).
    for (CampoNumero *e : {edVenda, edVenda2, edMargem, edMargem2, edEstoqueMinimo, edEstoqueMaximo, edDescontoValor, edTara, edValorPrazo, edValorAtacado, edHHValor,
                           edIcms, edPis, edCofins})
        e->setAceitaVazio(true);
    for (CampoNumero *e : edPrecoTamanho)
        e->setAceitaVazio(true);
    for (auto &dia : edDesconto)
        for (CampoNumero *e : dia)
            e->setAceitaVazio(true);
    teclas()->enterComoTab = true;

    // A change of state alters what may be used, not what is shown, so AplicaEstado is enough
    // here. A fresh load, handled next, also has to refill the unbound controls and the menu
    // photo.
    connect(&qrProduto, &RegistroTabela::stateChanged, this, [this] { AplicaEstado(); });
    connect(&qrProduto, &RegistroTabela::valoresCarregados, this, [this] {
        carregaManuais();
        mostraFoto();
        AplicaEstado();
    });
    // Lets code elsewhere in the form just call setValue: the unbound controls follow by
    // themselves. The photo is decoded again only when its own column changed, not at each edit of
    // another column.
    connect(&qrProduto, &RegistroTabela::valorAlterado, this, [this](const QString &coluna) {
        carregaManuais();
        if (coluna == QLatin1String("foto_cardapio"))
            mostraFoto();
    });
    // The promotion and size rows enter and leave edit on their own, apart from the product, so
    // their changes of state refresh the form as well.
    connect(&qrPromocao, &RegistroTabela::stateChanged, this, [this] { AplicaEstado(); });
    connect(&qrPromocao, &RegistroTabela::valoresCarregados, this, [this] { carregaManuais(); AplicaEstado(); });
    connect(&qrTamanhos, &RegistroTabela::stateChanged, this, [this] { AplicaEstado(); });
    connect(pcPrincipal, &QTabWidget::currentChanged, this, [this](int i) { guarded([&] { pcPrincipalChange(i); }); });

    // The final slash matters: carregaImagens joins folder and file name by plain concatenation.
    pasta_imagens = appPath(QStringLiteral("Imagens/produto/"));
    carregaListas();
    abreProduto(id_material);
    qrTamanhos.bind(QStringLiteral("id_empresa"), RecProj().iEmp);
    qrTamanhos.open();
    bNovoReg = id_material == 0;
    // Without a hook, or with one that answers false, the form works in product mode. It has to be
    // known before btNovoClick below, since the start of a new record reads it.
    m_modoCombo = modoComboDaLista() && modoComboDaLista()();
    if (bNovoReg) {
        // A new product started from the list in product mode has no combo page.
        pcPrincipal->setTabVisible(pcPrincipal->indexOf(tsCombo), !modoComboDaLista() || m_modoCombo);
        // Appends the product and its promotion in one go, so the form opens ready for typing. An
        // existing product stays at rest until Edit is pressed and just has its promotion read.
        btNovoClick();
    } else {
        lePromocaoDoProduto();
    }
    // Needs both rows open: the entries come from the size names in qrTamanhos and the selected
    // one from qrProduto.
    montaListaTamanhoPadrao();
    carregaImagens();
    AplicaEstado();
}

// disconnect with a null signal and a null slot cuts the connections from that child to this form,
// lambdas that use the form as context included. It must happen in this body, while the members
// still exist; the child widgets are freed later, by the base class destructor.
TfrmDetalheProduto::~TfrmDetalheProduto()
{
    // The boxes lose the focus while the dialog goes away: their exit handlers must not run then.
    for (QObject *filho : findChildren<QWidget *>())
        disconnect(filho, nullptr, this, nullptr);
}

// ---- Building the pages ----

void TfrmDetalheProduto::montaDadosCadastrais()
{
    // One filter object serves the five size name boxes and is owned by the form.
    auto *menos = new RecusaMenos(this);
    // The page scrolls when the size prices and the happy hour are open together.
    auto *rolagem = new QScrollArea(tsDadosCadastrais);
    rolagem->setWidgetResizable(true);
    rolagem->setFrameShape(QFrame::NoFrame);
    auto *pagina = new QVBoxLayout(tsDadosCadastrais);
    pagina->setContentsMargins(0, 0, 0, 0);
    pagina->addWidget(rolagem);
    auto *p = new QWidget;
    // The scroll area takes ownership of p and, being resizable, stretches it to the visible area.
    // showEvent later finds this page through the scroll area to work out how wide the form must
    // be.
    rolagem->setWidget(p);
    auto *g = new QGridLayout(p);
    g->setContentsMargins(6, 6, 6, 6);
    lbUltimaAlteracao = new QLabel(p);
    lbUltimaAlteracao->setObjectName(QStringLiteral("lbUltimaAlteracao"));
    g->addWidget(lbUltimaAlteracao, 0, 0, 1, 6);

    auto *ident = new QGroupBox(QStringLiteral("Identificação"), p);
    auto *fi = new QGridLayout(ident);
    edId = edit(ident, "edId");
    edId->setReadOnly(true);
    edCodigo = edit(ident, "edCodigo", 50);
    edDescricao = edit(ident, "edDescricao", 100);
    edReferencia = edit(ident, "edReferencia", 80);
    ckSituacao = new QCheckBox(QStringLiteral("Produto Ativo"), ident);
    ckSituacao->setObjectName(QStringLiteral("ckSituacao"));
    cbCategoria = new QComboBox(ident);
    cbUnidade = new QComboBox(ident);
    cbSetor = new QComboBox(ident);
    cbCategoria->setObjectName(QStringLiteral("cbCategoria"));
    cbUnidade->setObjectName(QStringLiteral("cbUnidade"));
    cbSetor->setObjectName(QStringLiteral("cbSetor"));
    btIncluirCategoria = new QPushButton(QStringLiteral("+"), ident);
    btIncluirCategoria->setToolTip(QStringLiteral("Incluir categoria"));
    btIncluirUnidade = new QPushButton(QStringLiteral("+"), ident);
    btIncluirUnidade->setToolTip(QStringLiteral("Incluir unidade de medida"));
    edFornecedor = edit(ident, "edFornecedor");
    soDigitos(edFornecedor);
    btBuscaFornecedor = new QPushButton(QStringLiteral("..."), ident);
    edNomeFornecedor = edit(ident, "edNomeFornecedor");
    edNomeFornecedor->setReadOnly(true);
    btIncluirFornecedor = new QPushButton(QStringLiteral("+"), ident);
    btIncluirFornecedor->setToolTip(QStringLiteral("Incluir fornecedor"));
    edEstoque = edit(ident, "edEstoque");
    edEstoque->setReadOnly(true);
    for (QPushButton *b : {btIncluirCategoria, btIncluirUnidade, btBuscaFornecedor, btIncluirFornecedor})
        b->setFixedWidth(30);
    fi->addWidget(new QLabel(QStringLiteral("Id"), ident), 0, 0);
    fi->addWidget(edId, 0, 1);
    fi->addWidget(new QLabel(QStringLiteral("Código"), ident), 0, 2);
    fi->addWidget(edCodigo, 0, 3);
    fi->addWidget(ckSituacao, 0, 4, 1, 2);
    fi->addWidget(new QLabel(QStringLiteral("Descrição"), ident), 1, 0);
    fi->addWidget(edDescricao, 1, 1, 1, 3);
    fi->addWidget(new QLabel(QStringLiteral("Referência"), ident), 1, 4);
    fi->addWidget(edReferencia, 1, 5);
    fi->addWidget(new QLabel(QStringLiteral("Categoria"), ident), 2, 0);
    fi->addWidget(cbCategoria, 2, 1);
    fi->addWidget(btIncluirCategoria, 2, 2);
    fi->addWidget(new QLabel(QStringLiteral("Unidade de medida"), ident), 2, 3);
    fi->addWidget(cbUnidade, 2, 4);
    fi->addWidget(btIncluirUnidade, 2, 5);
    fi->addWidget(new QLabel(QStringLiteral("Fornecedor"), ident), 3, 0);
    fi->addWidget(edFornecedor, 3, 1);
    fi->addWidget(btBuscaFornecedor, 3, 2);
    fi->addWidget(edNomeFornecedor, 3, 3, 1, 2);
    fi->addWidget(btIncluirFornecedor, 3, 5);
    fi->addWidget(new QLabel(QStringLiteral("Setor de estoque"), ident), 4, 0);
    fi->addWidget(cbSetor, 4, 1);
    fi->addWidget(new QLabel(QStringLiteral("Estoque no Setor"), ident), 4, 3);
    fi->addWidget(edEstoque, 4, 4);
    g->addWidget(ident, 1, 0, 1, 3);

    auto *prod = gbEstoque = new QGroupBox(QStringLiteral("Produção e estoque"), p);
    auto *fp = new QFormLayout(prod);
    cbTipoProducao = new QComboBox(prod);
    // The letter travels as item data beside the label, so the wording can change without touching
    // the stored value.
    cbTipoProducao->addItem(QStringLiteral("Próprio"), QStringLiteral("P"));
    cbTipoProducao->addItem(QStringLiteral("Terceiros"), QStringLiteral("T"));
    edTempoProducao = editInteiro(prod, "edTempoProducao");
    soDigitos(edTempoProducao);
    cbImpressora1 = new QComboBox(prod);
    cbImpressora2 = new QComboBox(prod);
    for (int i = 0; i < 8; ++i) {
        cbImpressora1->addItem(QString::fromUtf8(kImpressoras[i]), i);
        cbImpressora2->addItem(QString::fromUtf8(kImpressoras[i]), i);
    }
    edEstoqueMinimo = editNumero(prod, "edEstoqueMinimo", QStringLiteral("Estoque Mínimo"), TipoNumero::Quantidade);
    edEstoqueMaximo = editNumero(prod, "edEstoqueMaximo", QStringLiteral("Estoque Máximo"), TipoNumero::Quantidade);
    fp->addRow(QStringLiteral("Tipo de produção"), cbTipoProducao);
    fp->addRow(QStringLiteral("Tempo de preparo "), edTempoProducao);
    fp->addRow(QStringLiteral("Impressora de produção 1"), cbImpressora1);
    fp->addRow(QStringLiteral("Impressora de produção 2"), cbImpressora2);
    fp->addRow(QStringLiteral("Estoque Mínimo"), edEstoqueMinimo);
    fp->addRow(QStringLiteral("Estoque Máximo"), edEstoqueMaximo);
    g->addWidget(prod, 1, 3, 1, 3);

    auto *preco = new QGroupBox(QStringLiteral("Composição do preço"), p);
    auto *fpr = new QGridLayout(preco);
    edCusto = editNumero(preco, "edCusto", QStringLiteral("Valor de custo"));
    edMargem = editNumero(preco, "edMargem", QStringLiteral("Lucro (%)"), TipoNumero::Percentual);
    edVenda = editNumero(preco, "edVenda", QStringLiteral("Valor de venda"));
    edMargem->setSinal(true); // a price below cost gives a negative margin
    // Has no column bound to it: espelhaPrecos fills it from mat_006 with an R$ prefix. It is
    // shown for information, hence read-only.
    edCustoIngr = editNumero(preco, "edCustoIngr", QStringLiteral("Custo ingr."));
    edCustoIngr->setReadOnly(true);
    edValorPrazo = editNumero(preco, "edValorPrazo", QStringLiteral("Valor Prazo"));
    edValorAtacado = editNumero(preco, "edValorAtacado", QStringLiteral("Valor Atacado"));
    lbValorPrazo = new QLabel(QStringLiteral("Valor Prazo"), preco);
    lbValorAtacado = new QLabel(QStringLiteral("Valor Atacado"), preco);
    fpr->addWidget(new QLabel(QStringLiteral("Valor de custo"), preco), 0, 0);
    fpr->addWidget(edCusto, 1, 0);
    fpr->addWidget(new QLabel(QStringLiteral("Custo ingr. "), preco), 0, 1);
    fpr->addWidget(edCustoIngr, 1, 1);
    fpr->addWidget(new QLabel(QStringLiteral("Lucro (%)"), preco), 0, 2);
    fpr->addWidget(edMargem, 1, 2);
    fpr->addWidget(new QLabel(QStringLiteral("Valor de venda"), preco), 0, 3);
    fpr->addWidget(edVenda, 1, 3);
    fpr->addWidget(lbValorPrazo, 0, 4);
    fpr->addWidget(edValorPrazo, 1, 4);
    fpr->addWidget(lbValorAtacado, 0, 5);
    fpr->addWidget(edValorAtacado, 1, 5);
    ckVendaTamanho = new QCheckBox(QStringLiteral("Habilita venda por tamanho"), preco);
    ckVendaTamanho->setObjectName(QStringLiteral("ckVendaTamanho"));
    cbTamanhoPadrao = new QComboBox(preco);
    cbTamanhoPadrao->setObjectName(QStringLiteral("cbTamanhoPadrao"));
    fpr->addWidget(ckVendaTamanho, 2, 0, 1, 2);
    fpr->addWidget(new QLabel(QStringLiteral("Tamanho padrão"), preco), 2, 2);
    fpr->addWidget(cbTamanhoPadrao, 2, 3);
    gbTamanhos = new QGroupBox(QStringLiteral("Tamanhos"), preco);
    auto *gt = new QGridLayout(gbTamanhos);
    // The index i is the place of the size in tamanhosProduto() as well, so the five columns of
    // this group follow that order. The label counts from 1: box 0 is reported as "Valor do
    // tamanho 1".
    for (int i = 0; i < 5; ++i) {
        edNomeTamanho[i] = edit(gbTamanhos, "edNomeTamanho", 30);
        edNomeTamanho[i]->setObjectName(QStringLiteral("edNomeTamanho%1").arg(i));
        edNomeTamanho[i]->installEventFilter(menos);
        edPrecoTamanho[i] = editNumero(gbTamanhos, "edPrecoTamanho", QStringLiteral("Valor do tamanho %1").arg(i + 1));
        edPrecoTamanho[i]->setObjectName(QStringLiteral("edPrecoTamanho%1").arg(i));
        gt->addWidget(edNomeTamanho[i], 0, i);
        gt->addWidget(edPrecoTamanho[i], 1, i);
    }
    fpr->addWidget(gbTamanhos, 3, 0, 1, 6);
    g->addWidget(preco, 2, 0, 1, 4);

    auto *flags = new QGroupBox(QStringLiteral("Venda"), p);
    auto *ff = new QVBoxLayout(flags);
    ckAlterarPreco = new QCheckBox(QStringLiteral("Permite alterar valor unitário do produto"), flags);
    ck70pc = new QCheckBox(QStringLiteral("Exige o mínimo de 70% do valor unitário na venda"), flags);
    ckIsentoTaxa = new QCheckBox(QStringLiteral("Produto isento de taxa de Serviço"), flags);
    ckTaxaServico = new QCheckBox(QStringLiteral("PRODUTO é TAXA DE SERVIÇO"), flags);
    ckFracionado = new QCheckBox(QStringLiteral("Permite Venda Fracionado"), flags);
    ckUtilizaCombo = new QCheckBox(QStringLiteral("Produto utiliza combo"), flags);
    ckUtilizaCombo->setObjectName(QStringLiteral("ckUtilizaCombo"));
    for (QCheckBox *c : {ckAlterarPreco, ck70pc, ckIsentoTaxa, ckTaxaServico, ckFracionado, ckUtilizaCombo})
        ff->addWidget(c);
    auto *desc = new QGroupBox(QStringLiteral("Desconto por quantidade"), flags);
    auto *fd = new QHBoxLayout(desc);
    edDescontoQtde = editInteiro(desc, "edDescontoQtde");
    soDigitos(edDescontoQtde);
    cbTipoDesconto = new QComboBox(desc);
    cbTipoDesconto->addItem(QStringLiteral("Perc.(%)"), QStringLiteral("P"));
    cbTipoDesconto->addItem(QStringLiteral("Valor(R$)"), QStringLiteral("V"));
    edDescontoValor = editNumero(desc, "edDescontoValor", QStringLiteral("Perc.(%) / Valor"));
    fd->addWidget(new QLabel(QStringLiteral("Qtde."), desc));
    fd->addWidget(edDescontoQtde);
    fd->addWidget(cbTipoDesconto);
    fd->addWidget(new QLabel(QStringLiteral("Perc.(%) / Valor :"), desc));
    fd->addWidget(edDescontoValor);
    ff->addWidget(desc);
    auto *bal = new QGroupBox(QStringLiteral("Balança"), flags);
    auto *fb = new QGridLayout(bal);
    ckPesoBalanca = new QCheckBox(QStringLiteral("Habilita venda por peso na balança"), bal);
    ckExportaBalanca = new QCheckBox(QStringLiteral("Exporta peso para balança"), bal);
    edDiasValidade = editInteiro(bal, "edDiasValidade");
    soDigitos(edDiasValidade);
    edTara = editNumero(bal, "edTara", QStringLiteral("Tara"), TipoNumero::Quantidade);
    fb->addWidget(ckPesoBalanca, 0, 0, 1, 2);
    fb->addWidget(ckExportaBalanca, 0, 2, 1, 2);
    fb->addWidget(new QLabel(QStringLiteral("Dias de validade:"), bal), 1, 0);
    fb->addWidget(edDiasValidade, 1, 1);
    fb->addWidget(new QLabel(QStringLiteral("Tara:"), bal), 1, 2);
    fb->addWidget(edTara, 1, 3);
    ff->addWidget(bal);
    g->addWidget(flags, 2, 4, 2, 2);

    gbHappyHour = new QGroupBox(QStringLiteral("Happy Hour"), p);
    auto *fh = new QGridLayout(gbHappyHour);
    ckHHAtivar = new QCheckBox(QStringLiteral("Ativar Happy Hour"), gbHappyHour);
    ckHHAtivar->setObjectName(QStringLiteral("ckHHAtivar"));
    gbHHDias = new QGroupBox(QStringLiteral("Dias ativos"), gbHappyHour);
    auto *fhd = new QHBoxLayout(gbHHDias);
    for (int d = 0; d < 7; ++d) {
        ckHHDia[d] = new QCheckBox(QString::fromUtf8(kDias[d]), gbHHDias);
        fhd->addWidget(ckHHDia[d]);
    }
    gbHHTipos = new QGroupBox(QStringLiteral("Tipo de venda"), gbHappyHour);
    auto *fht = new QHBoxLayout(gbHHTipos);
    for (int t = 0; t < 5; ++t) {
        ckHHTipo[t] = new QCheckBox(QString::fromUtf8(kTipos[t]), gbHHTipos);
        fht->addWidget(ckHHTipo[t]);
    }
    // The two time boxes are not bound to columns. Their changes are stored by the timeChanged
    // connection further down, and carregaManuais shows the stored times.
    edHHInicial = new QTimeEdit(gbHappyHour);
    edHHFinal = new QTimeEdit(gbHappyHour);
    edHHInicial->setDisplayFormat(QStringLiteral("HH:mm"));
    edHHFinal->setDisplayFormat(QStringLiteral("HH:mm"));
    edHHValor = editNumero(gbHappyHour, "edHHValor", QStringLiteral("Valor do Happy Hour"));
    fh->addWidget(ckHHAtivar, 0, 0);
    fh->addWidget(gbHHDias, 1, 0, 1, 6);
    fh->addWidget(gbHHTipos, 2, 0, 1, 3);
    lbHHInicial = new QLabel(QStringLiteral("Horário Inicial"), gbHappyHour);
    lbHHFinal = new QLabel(QStringLiteral("Horário Final"), gbHappyHour);
    lbHHValor = new QLabel(QStringLiteral("Valor"), gbHappyHour);
    fh->addWidget(lbHHInicial, 2, 3);
    fh->addWidget(edHHInicial, 2, 4);
    fh->addWidget(lbHHFinal, 3, 3);
    fh->addWidget(edHHFinal, 3, 4);
    fh->addWidget(lbHHValor, 3, 0);
    fh->addWidget(edHHValor, 3, 1);
    g->addWidget(gbHappyHour, 3, 0, 1, 4);

    dsProduto.vincula(edId, QStringLiteral("mat_001"));
    dsProduto.vincula(edCodigo, QStringLiteral("mat_004"));
    dsProduto.vincula(edDescricao, QStringLiteral("mat_003"));
    dsProduto.vincula(edReferencia, QStringLiteral("referencia"));
    dsProduto.vincula(cbCategoria, QStringLiteral("cat_001"));
    dsProduto.vincula(cbUnidade, QStringLiteral("uni_001"));
    dsProduto.vincula(cbSetor, QStringLiteral("id_setor"));
    dsProduto.vincula(edFornecedor, QStringLiteral("id_fornecedor"));
    // This name only accompanies the supplier's code; defineFornecedor sets the two columns
    // together so that they cannot drift apart.
    dsProduto.vincula(edNomeFornecedor, QStringLiteral("nome_fantasia"));
    dsProduto.vincula(cbTipoProducao, QStringLiteral("tipo_producao"));
    dsProduto.vincula(edTempoProducao, QStringLiteral("tempo_producao"));
    dsProduto.vincula(cbImpressora1, QStringLiteral("mat_021"));
    dsProduto.vincula(cbImpressora2, QStringLiteral("imp_dois"));
    dsProduto.vincula(edEstoqueMinimo, QStringLiteral("mat_014"));
    dsProduto.vincula(edEstoqueMaximo, QStringLiteral("mat_015"));
    dsProduto.vincula(edCusto, QStringLiteral("mat_012"));
    dsProduto.vincula(edMargem, QStringLiteral("mat_018"));
    dsProduto.vincula(edVenda, QStringLiteral("mat_008"));
    dsProduto.vincula(edValorPrazo, QStringLiteral("valor_tabela2"));
    dsProduto.vincula(edValorAtacado, QStringLiteral("valor_atacado"));
    dsProduto.vincula(ckVendaTamanho, QStringLiteral("b_venda_tamanho"));
    // A size joins two rows: the price belongs to the product, the name to the company's shared
    // size row. Typing a name therefore needs qrTamanhos under edit as well, which btEditarClick
    // takes care of.
    for (int i = 0; i < 5; ++i) {
        dsProduto.vincula(edPrecoTamanho[i], QLatin1String(tamanhosProduto()[size_t(i)].colunaPreco));
        dsTamanhos.vincula(edNomeTamanho[i], QLatin1String(tamanhosProduto()[size_t(i)].colunaNome));
    }
    dsProduto.vincula(ckAlterarPreco, QStringLiteral("b_exige_alterar_preco_venda"));
    dsProduto.vincula(ck70pc, QStringLiteral("b_exige_70pc_valor_unit"));
    dsProduto.vincula(ckIsentoTaxa, QStringLiteral("nao_cobra_tx_servico"));
    dsProduto.vincula(ckTaxaServico, QStringLiteral("produto_tx_serv"));
    dsProduto.vincula(ckFracionado, QStringLiteral("fracionado"));
    dsProduto.vincula(ckUtilizaCombo, QStringLiteral("utiliza_combo"));
    dsProduto.vincula(edDescontoQtde, QStringLiteral("desconto_quantidade"));
    dsProduto.vincula(cbTipoDesconto, QStringLiteral("desconto_tipo_perc_valor"));
    dsProduto.vincula(edDescontoValor, QStringLiteral("desconto_perc_valor"));
    dsProduto.vincula(ckPesoBalanca, QStringLiteral("b_peso_balanca"));
    dsProduto.vincula(ckExportaBalanca, QStringLiteral("b_exporta_peso_balanca"));
    dsProduto.vincula(edDiasValidade, QStringLiteral("dias_validade"));
    dsProduto.vincula(edTara, QStringLiteral("tara_balanca"));
    dsProduto.vincula(ckHHAtivar, QStringLiteral("hh_ativar"));
    for (int d = 0; d < 7; ++d)
        dsProduto.vincula(ckHHDia[d], QStringLiteral("hh_dia_") + QLatin1String(diasSemana()[size_t(d)]));
    for (int t = 0; t < 5; ++t)
        dsProduto.vincula(ckHHTipo[t], QStringLiteral("hh_tipo_") + QLatin1String(tiposVenda()[size_t(t)]));
    dsProduto.vincula(edHHValor, QStringLiteral("hh_valor"));

    edCodigo->setValidator(nullptr);
    // textEdited is emitted for the user's typing and not for setText, so writing the upper-case
    // text back does not loop. setText moves the cursor to the end, so its place is restored:
    // typing b between A and C gives AbC with the cursor at 2, and after the change to ABC it is
    // at 2 again.
    connect(edCodigo, &QLineEdit::textEdited, this, [this](const QString &t) {
        if (t != t.toUpper()) {
            const int pos = edCodigo->cursorPosition();
            edCodigo->setText(t.toUpper());
            edCodigo->setCursorPosition(pos);
        }
    });
    aoSair(edCodigo, this, &TfrmDetalheProduto::edCodigoExit);
    // clicked, unlike toggled, is not emitted by setChecked. rotuloSituacao can therefore set the
    // box from the row without running ckSituacaoClick again, which may ask a question.
    connect(ckSituacao, &QCheckBox::clicked, this, [this] { guarded([this] { ckSituacaoClick(); }); });
    aoSair(edFornecedor, this, &TfrmDetalheProduto::edFornecedorExit);
    conecta(btBuscaFornecedor, this, &TfrmDetalheProduto::btBuscaFornecedorClick);
    conecta(btIncluirFornecedor, this, &TfrmDetalheProduto::btIncluirFornecedorClick);
    conecta(btIncluirCategoria, this, &TfrmDetalheProduto::btIncluirCategoriaClick);
    conecta(btIncluirUnidade, this, &TfrmDetalheProduto::btIncluirUnidadeClick);
    // activated is emitted for a choice made by the user, not for setCurrentIndex, so refreshing
    // the list in code does not write to the row.
    connect(cbSetor, &QComboBox::activated, this, [this] { guarded([this] { cbSetorChange(); }); });
    aoSair(edCusto, this, &TfrmDetalheProduto::edCustoChange);
    aoSair(edMargem, this, &TfrmDetalheProduto::edMargemChange);
    aoSair(edVenda, this, &TfrmDetalheProduto::edVendaChange);
    // The five boxes share one handler, and the captured index tells it which size was left.
    for (int i = 0; i < 5; ++i)
        connect(edPrecoTamanho[i], &QLineEdit::editingFinished, this, [this, i] { guarded([&] { edPrecoTamanhoChange(i); }); });
    connect(cbTamanhoPadrao, &QComboBox::activated, this, [this] { guarded([this] { cbTamanhoPadraoChange(); }); });
    connect(ckVendaTamanho, &QCheckBox::clicked, this, [this] { guarded([this] { ckVendaTamanhoClick(); }); });
    connect(ckHHAtivar, &QCheckBox::clicked, this, [this] { guarded([this] { ckHHAtivarClick(); }); });
    // Stores a changed time under edit only. carregaManuais blocks the signals of both boxes while
    // it shows the stored times; otherwise displaying a row would write to it.
    for (QTimeEdit *t : {edHHInicial, edHHFinal})
        connect(t, &QTimeEdit::timeChanged, this, [this, t](const QTime &v) {
            if (qrProduto.editando())
                qrProduto.setValue(t == edHHInicial ? QStringLiteral("hh_inicial") : QStringLiteral("hh_final"), v);
        });
    // These three lists have no "(Nenhum)" entry, so the empty choice is -1. After clearing, grava
    // hands the boxes to the row, and for the sector the stock shown has to follow as well.
    for (QComboBox *cb : {cbCategoria, cbUnidade, cbSetor})
        new DeleteLimpa(cb, -1, [this, cb] {
            if (qrProduto.editando())
                dsProduto.grava();
            if (cb == cbSetor)
                mostraEstoqueSetor();
        });
}

// The code lists of this page are not bound through dsProduto. m_listasCodigo maps each list to
// its column, and that map drives the storing here, the display in carregaManuais and the enabling
// in AplicaEstado. A further list has to be entered in the map before the loop at the end of this
// method, and needs its entries from carregaListas.
void TfrmDetalheProduto::montaFiscal()
{
    auto *g = new QGridLayout(tsFiscal);
    // Puts the label in column col and the box in the next one. The CEST line passes 3, so its
    // label is in column 3 and its box in 4, which leaves columns 2 and 5 for the search buttons.
    auto linha = [&](int l, const QString &rotulo, QWidget *w, int col = 0) {
        g->addWidget(new QLabel(rotulo, tsFiscal), l, col);
        g->addWidget(w, l, col + 1);
    };
    edNcm = edit(tsFiscal, "edNcm", 10);
    edCest = edit(tsFiscal, "edCest", 7);
    btBuscaNcm = new QPushButton(QStringLiteral("..."), tsFiscal);
    btBuscaCest = new QPushButton(QStringLiteral("..."), tsFiscal);
    linha(0, QStringLiteral("NCM"), edNcm);
    g->addWidget(btBuscaNcm, 0, 2);
    linha(0, QStringLiteral("CEST"), edCest, 3);
    g->addWidget(btBuscaCest, 0, 5);
    cbOrigem = new QComboBox(tsFiscal);
    cbCst = new QComboBox(tsFiscal);
    cbCsosn = new QComboBox(tsFiscal);
    cbCstPis = new QComboBox(tsFiscal);
    cbCstCofins = new QComboBox(tsFiscal);
    linha(1, QStringLiteral("Origem"), cbOrigem);
    linha(2, QStringLiteral("CFT (CST)"), cbCst);
    linha(3, QStringLiteral("CSOSN"), cbCsosn);
    linha(4, QStringLiteral("CST PIS"), cbCstPis);
    linha(5, QStringLiteral("CST COFINS"), cbCstCofins);
    auto *aliq = new QGroupBox(QStringLiteral("Alíquotas (%)"), tsFiscal);
    auto *fa = new QFormLayout(aliq);
    edIcms = editNumero(aliq, "edIcms", QStringLiteral("ICMS"), TipoNumero::Percentual);
    edPis = editNumero(aliq, "edPis", QStringLiteral("PIS"), TipoNumero::Percentual);
    edCofins = editNumero(aliq, "edCofins", QStringLiteral("COFINS"), TipoNumero::Percentual);
    fa->addRow(QStringLiteral("ICMS"), edIcms);
    fa->addRow(QStringLiteral("PIS"), edPis);
    fa->addRow(QStringLiteral("COFINS"), edCofins);
    g->addWidget(aliq, 1, 3, 3, 3);
    const char *const cfops[] = {"CFOP de Venda", "CFOP de Venda fora do estado", "CFOP de Devolução",
                                 "CFOP de Devolução fora do estado", "CFOP de Garantia", "CFOP de Garantia fora do estado"};
    const char *const colunasCfop[] = {"cfop_consumidor", "cfop_venda_outra_uf", "cfop_devolucao",
                                       "cfop_devolucao_outra_uf", "cfop_garantia", "cfop_garantia_outra_uf"};
    // The two arrays are read with the same index and must stay in step: entry 2 pairs the label
    // "CFOP de Devolução" with the column cfop_devolucao.
    for (int i = 0; i < 6; ++i) {
        cbCfop[i] = new QComboBox(tsFiscal);
        cbCfop[i]->setObjectName(QStringLiteral("cbCfop%1").arg(i));
        linha(6 + i, QString::fromUtf8(cfops[i]), cbCfop[i]);
        m_listasCodigo.insert(cbCfop[i], QLatin1String(colunasCfop[i]));
    }
    m_listasCodigo.insert(cbOrigem, QStringLiteral("orm_codigo"));
    m_listasCodigo.insert(cbCst, QStringLiteral("cst_consumidor"));
    m_listasCodigo.insert(cbCsosn, QStringLiteral("cso_codigo"));
    m_listasCodigo.insert(cbCstPis, QStringLiteral("pis_codigo_saida"));
    m_listasCodigo.insert(cbCstCofins, QStringLiteral("cof_codigo_saida"));
    auto *outros = new QGroupBox(QStringLiteral("Outros"), tsFiscal);
    auto *fo = new QFormLayout(outros);
    edAnp = edit(outros, "edAnp", 20);
    fo->addRow(QStringLiteral("Código ANP"), edAnp);
    g->addWidget(outros, 4, 3, 2, 3);
    auto *botoes = new QHBoxLayout;
    // The index joins a button to its entry in presetsFiscais(): the caption is taken from it here
    // and the values are applied from it in btPresetClick.
    for (int i = 0; i < 4; ++i) {
        btPreset[i] = new QPushButton(QString::fromUtf8(presetsFiscais()[size_t(i)].botao), tsFiscal);
        botoes->addWidget(btPreset[i]);
        connect(btPreset[i], &QPushButton::clicked, this, [this, i] { guarded([&] { btPresetClick(i); }); });
    }
    g->addLayout(botoes, 12, 0, 1, 6);
    g->setRowStretch(13, 1);

    dsProduto.vincula(edNcm, QStringLiteral("ncm"));
    dsProduto.vincula(edCest, QStringLiteral("cest"));
    dsProduto.vincula(edIcms, QStringLiteral("icms"));
    dsProduto.vincula(edPis, QStringLiteral("pis"));
    dsProduto.vincula(edCofins, QStringLiteral("cofins"));
    dsProduto.vincula(edAnp, QStringLiteral("codigo_anp"));
    aoSair(edNcm, this, &TfrmDetalheProduto::edNcmExit);
    conecta(btBuscaNcm, this, &TfrmDetalheProduto::btBuscaNcmClick);
    conecta(btBuscaCest, this, &TfrmDetalheProduto::btBuscaCestClick);
    for (auto it = m_listasCodigo.cbegin(); it != m_listasCodigo.cend(); ++it) {
        QComboBox *cb = it.key();
        const QString coluna = it.value();
        // Entry 0 is "(Nenhum)", so index 0, or -1 for no choice, stores null and not an empty
        // code. The list and the column name are captured by value because the lambda outlives
        // this pass of the loop. The same function serves a choice by the user and the Delete key.
        auto grava = [this, cb, coluna] {
            if (qrProduto.editando())
                qrProduto.setValue(coluna, cb->currentIndex() <= 0 ? QVariant() : cb->currentData());
        };
        connect(cb, &QComboBox::activated, this, [grava] { guarded(grava); });
        new DeleteLimpa(cb, 0, grava);
    }
}

namespace {

// Makes a read-only grid that selects whole rows. The callers pass an empty last heading, because
// preencheGrade puts the delete button in the last column.
QTableWidget *novaGrade(QWidget *parent, const QStringList &colunas)
{
    auto *t = new QTableWidget(parent);
    t->setColumnCount(int(colunas.size()));
    t->setHorizontalHeaderLabels(colunas);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->horizontalHeader()->setStretchLastSection(true);
    return t;
}

// Fills a grid with one row per result row (the texts of `textos`) and, in the last column, a delete button
// that runs `exclui` with the row's id (the result's first column).
void preencheGrade(QTableWidget *grade, const Result &r, const std::function<QStringList(int)> &textos,
                   const std::function<void(int)> &exclui)
{
    // Sets the number of rows straight to that of the result. The readers that call this empty the
    // grid before they query, so no cell of an earlier product remains.
    grade->setRowCount(r.rowCount());
    for (int i = 0; i < r.rowCount(); ++i) {
        const QStringList t = textos(i);
        for (int c = 0; c < t.size(); ++c)
            grade->setItem(i, c, new QTableWidgetItem(t[c]));
        auto *bt = new QPushButton(QStringLiteral("Excluir"), grade);
        // The id is read now and copied into the connection, since the result is gone by the time
        // the button is clicked.
        const int id = r.field(i, 0).asInt();
        QObject::connect(bt, &QPushButton::clicked, grade, [exclui, id] { guarded([&] { exclui(id); }); });
        grade->setCellWidget(i, grade->columnCount() - 1, bt);
    }
}

} // namespace

// Builds the composition page, which repeats the price boxes of the main page above the ingredient
// search and its grid. It uses edCusto, edMargem and edVenda, so montaDadosCadastrais must have
// run before it.
void TfrmDetalheProduto::montaComposicao()
{
    auto *v = new QVBoxLayout(tsComposicao);
    auto *preco = new QGroupBox(QStringLiteral("Composição do preço"), tsComposicao);
    auto *fp = new QGridLayout(preco);
    edCusto2 = editNumero(preco, "edCusto2", QStringLiteral("Valor de custo"));
    edCustoIngr2 = editNumero(preco, "edCustoIngr2", QStringLiteral("Custo ingr. (composição)"));
    edCustoIngr2->setReadOnly(true);
    edMargem2 = editNumero(preco, "edMargem2", QStringLiteral("Lucro (%)"), TipoNumero::Percentual);
    edVenda2 = editNumero(preco, "edVenda2", QStringLiteral("Valor de venda"));
    edMargem2->setSinal(true);
    const QStringList rotulos{QStringLiteral("Valor de custo"), QStringLiteral("Custo ingr. (composição)"),
                              QStringLiteral("Lucro (%)"), QStringLiteral("Valor de venda")};
    QLineEdit *eds[] = {edCusto2, edCustoIngr2, edMargem2, edVenda2};
    QLineEdit *originais[] = {edCusto, edCustoIngr, edMargem, edVenda};
    for (int i = 0; i < 4; ++i) {
        fp->addWidget(new QLabel(rotulos[i], preco), 0, i);
        fp->addWidget(eds[i], 1, i);
        QLineEdit *copia = eds[i], *original = originais[i];
        // The second set edits the same columns: what is typed goes through the first set's handler.
        connect(copia, &QLineEdit::editingFinished, this, [copia, original] {
            // Leaving a box without a change has nothing to pass on, so no price rule is started.
            // When the text differs, as with 25,00 typed over 20,00, the first set's box receives
            // it and its own exit signal is raised; espelhaPrecos later copies the resulting
            // prices back to this page.
            if (copia->text() == original->text())
                return;
            original->setText(copia->text());
            Q_EMIT original->editingFinished();
        });
    }
    v->addWidget(preco);

    auto *busca = new QGroupBox(QStringLiteral("Busca Ingrediente / Item de Composição"), tsComposicao);
    auto *fb = new QHBoxLayout(busca);
    edCodIngrediente = edit(busca, "edCodIngrediente");
    soDigitos(edCodIngrediente);
    btBuscaIngrediente = new QPushButton(QStringLiteral("..."), busca);
    lbDescIngrediente = new QLabel(busca);
    lbUnidadeIngrediente = new QLabel(busca);
    lbCustoIngrediente = new QLabel(busca);
    edQtdIngrediente = editNumero(busca, "edQtdIngrediente", QStringLiteral("Quantidade"), TipoNumero::Quantidade);
    btInserirItem = new QPushButton(QStringLiteral("+"), busca);
    btInserirItem->setToolTip(QStringLiteral("Inserir item"));
    for (QWidget *w : std::initializer_list<QWidget *>{edCodIngrediente, btBuscaIngrediente, lbDescIngrediente,
                                                       lbUnidadeIngrediente, lbCustoIngrediente, edQtdIngrediente, btInserirItem})
        fb->addWidget(w);
    v->addWidget(busca);
    gridIngredientes = novaGrade(tsComposicao, {QStringLiteral("Código"), QStringLiteral("Item"), QStringLiteral("Qtde."),
                                                QStringLiteral("Un."), QStringLiteral("Custo unit."),
                                                QStringLiteral("Custo Total"), QString()});
    v->addWidget(gridIngredientes);
    // Leaving the code box is what looks up the ingredient; the insert button then works with the
    // item found and not with the text in the box.
    aoSair(edCodIngrediente, this, &TfrmDetalheProduto::edCodIngredienteExit);
    conecta(btBuscaIngrediente, this, &TfrmDetalheProduto::btBuscaIngredienteClick);
    conecta(btInserirItem, this, &TfrmDetalheProduto::btInserirItemClick);
}

// Builds the optionals page on the same plan as the ingredients: a code box whose exit looks the
// item up, labels that show what was found, and a button that adds it. There is no quantity box,
// because an optional is just linked to the product.
void TfrmDetalheProduto::montaOpcionais()
{
    auto *v = new QVBoxLayout(tsOpcionais);
    auto *busca = new QGroupBox(QStringLiteral("Pesquisa Opcional"), tsOpcionais);
    auto *fb = new QHBoxLayout(busca);
    edCodOpcional = edit(busca, "edCodOpcional");
    soDigitos(edCodOpcional);
    btBuscaOpcional = new QPushButton(QStringLiteral("..."), busca);
    lbDescOpcional = new QLabel(busca);
    lbValorOpcional = new QLabel(busca);
    btInserirOpcional = new QPushButton(QStringLiteral("+"), busca);
    btInserirOpcional->setToolTip(QStringLiteral("Inserir opcional"));
    for (QWidget *w : std::initializer_list<QWidget *>{edCodOpcional, btBuscaOpcional, lbDescOpcional, lbValorOpcional,
                                                       btInserirOpcional})
        fb->addWidget(w);
    v->addWidget(busca);
    gridOpcionais = novaGrade(tsOpcionais, {QStringLiteral("Código"), QStringLiteral("Descrição"), QStringLiteral("Valor"), QString()});
    v->addWidget(gridOpcionais);
    aoSair(edCodOpcional, this, &TfrmDetalheProduto::edCodOpcionalExit);
    conecta(btBuscaOpcional, this, &TfrmDetalheProduto::btBuscaOpcionalClick);
    conecta(btInserirOpcional, this, &TfrmDetalheProduto::btInserirOpcionalClick);
}

void TfrmDetalheProduto::montaCombo()
{
    auto *v = new QVBoxLayout(tsCombo);
    auto *busca = new QGroupBox(QStringLiteral("Pesquisa produto para inserir no combo"), tsCombo);
    auto *fb = new QHBoxLayout(busca);
    // Takes the product's own code and not its id. The box is therefore not limited to digits,
    // unlike those of the ingredients and optionals, and accepts 50 characters as edCodigo does.
    edCodCombo = edit(busca, "edCodCombo", 50);
    btBuscaCombo = new QPushButton(QStringLiteral("..."), busca);
    lbDescCombo = new QLabel(busca);
    edQtdCombo = editNumero(busca, "edQtdCombo", QStringLiteral("Quantidade"), TipoNumero::Quantidade);
    edCustoCombo = editNumero(busca, "edCustoCombo", QStringLiteral("Custo"));
    edVendaCombo = editNumero(busca, "edVendaCombo", QStringLiteral("Venda"));
    btInserirCombo = new QPushButton(QStringLiteral("+"), busca);
    fb->addWidget(edCodCombo);
    fb->addWidget(btBuscaCombo);
    fb->addWidget(lbDescCombo);
    fb->addWidget(new QLabel(QStringLiteral("Quantidade"), busca));
    fb->addWidget(edQtdCombo);
    fb->addWidget(new QLabel(QStringLiteral("Preço de Custo"), busca));
    fb->addWidget(edCustoCombo);
    fb->addWidget(new QLabel(QStringLiteral("Preço Venda"), busca));
    fb->addWidget(edVendaCombo);
    fb->addWidget(btInserirCombo);
    v->addWidget(busca);
    gridCombo = novaGrade(tsCombo, {QStringLiteral("Código"), QStringLiteral("Descrição"), QStringLiteral("Quantidade"),
                                    QStringLiteral("Preço de Custo"), QStringLiteral("Preço Venda"), QString()});
    v->addWidget(gridCombo);
    aoSair(edCodCombo, this, &TfrmDetalheProduto::edCodComboExit);
    conecta(btBuscaCombo, this, &TfrmDetalheProduto::btBuscaComboClick);
    conecta(btInserirCombo, this, &TfrmDetalheProduto::btInserirComboClick);
}

void TfrmDetalheProduto::montaImagem()
{
    auto *g = new QGridLayout(tsImagem);
    gridImagens = new QListWidget(tsImagem);
    gridImagens->setObjectName(QStringLiteral("gridImagens"));
    gridImagens->setViewMode(QListView::IconMode);
    gridImagens->setGridSize(QSize(145, 104));
    gridImagens->setIconSize(QSize(64, 64));
    gridImagens->setResizeMode(QListView::Adjust);
    gridImagens->setMovement(QListView::Static);
    // Six cells of 145 and 24 to spare make 145 * 6 + 24 = 894 pixels, so that six pictures fit
    // side by side. The factor has to follow a change of the grid size above.
    gridImagens->setFixedWidth(145 * 6 + 24);
    imgSelecionada = new QLabel(tsImagem);
    imgSelecionada->setObjectName(QStringLiteral("imgSelecionada"));
    imgSelecionada->setFixedSize(110, 110);
    imgSelecionada->setAlignment(Qt::AlignCenter);
    lbInfoImagens = new QLabel(tsImagem);
    lbInfoImagens->setWordWrap(true);
    btAbrirPasta = new QPushButton(QStringLiteral("Abrir pasta de imagens"), tsImagem);
    auto *sel = new QGroupBox(QStringLiteral("Imagem Selecionada"), tsImagem);
    auto *fs = new QVBoxLayout(sel);
    fs->addWidget(imgSelecionada);
    g->addWidget(gridImagens, 0, 0, 3, 1);
    g->addWidget(sel, 0, 1);
    g->addWidget(lbInfoImagens, 1, 1);
    g->addWidget(btAbrirPasta, 2, 1);
    // The handler works with the row number and not the item, because that number is also the
    // index into m_imagens.
    connect(gridImagens, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { guarded([&] { gridImagensClick(gridImagens->row(item)); }); });
    conecta(btAbrirPasta, this, &TfrmDetalheProduto::btAbrirPastaClick);
}

void TfrmDetalheProduto::montaGrafico()
{
    auto *g = new QGridLayout(tsGrafico);
    lbSemDados = new QLabel(QStringLiteral("<Sem dados para exibir>"), tsGrafico);
    lbSemDados->setAlignment(Qt::AlignCenter);
    chartVendas = new QChartView(tsGrafico);
    chartVendas->setRenderHint(QPainter::Antialiasing);
    // The text and the chart share the same cell, with the chart created later and so lying on
    // top. leGrafico hides the chart when there are no sales, and the text then shows.
    g->addWidget(lbSemDados, 0, 0);
    g->addWidget(chartVendas, 0, 0);
}

void TfrmDetalheProduto::montaPromocao()
{
    auto *v = new QVBoxLayout(tsPromocao);
    auto *topo = new QHBoxLayout;
    gbDias = new QGroupBox(QStringLiteral("Dias ativos"), tsPromocao);
    auto *fd = new QVBoxLayout(gbDias);
    for (int d = 0; d < 7; ++d) {
        ckDia[d] = new QCheckBox(QString::fromUtf8(kDias[d]), gbDias);
        ckDia[d]->setObjectName(QStringLiteral("ckDia%1").arg(d));
        fd->addWidget(ckDia[d]);
        // The column name is built from the fixed prefix and the suffix of diasSemana() for the
        // same index, such as dia_ followed by entry d. The happy hour columns are built alike but
        // begin with hh_dia_.
        dsPromocao.vincula(ckDia[d], QStringLiteral("dia_") + QLatin1String(diasSemana()[size_t(d)]));
        connect(ckDia[d], &QCheckBox::clicked, this, [this] { guarded([this] { ckDiaClick(); }); });
    }
    gbTipoVenda = new QGroupBox(QStringLiteral("Tipo de venda"), tsPromocao);
    auto *ft = new QVBoxLayout(gbTipoVenda);
    for (int t = 0; t < 5; ++t) {
        ckTipoVenda[t] = new QCheckBox(QString::fromUtf8(kTipos[t]), gbTipoVenda);
        ft->addWidget(ckTipoVenda[t]);
        dsPromocao.vincula(ckTipoVenda[t], QStringLiteral("tipo_") + QLatin1String(tiposVenda()[size_t(t)]));
    }
    gbTipoDesconto = new QGroupBox(QStringLiteral("Tipo Desconto"), tsPromocao);
    auto *fk = new QVBoxLayout(gbTipoDesconto);
    rbPercentual = new QRadioButton(QStringLiteral("Percentual"), gbTipoDesconto);
    rbValor = new QRadioButton(QStringLiteral("Valor"), gbTipoDesconto);
    fk->addWidget(rbPercentual);
    fk->addWidget(rbValor);
    // The two buttons stand for one column, tipo_desconto, with 1 for a value and 0 for a
    // percentage, so they are handled here and not bound. carregaManuais does the reverse when a
    // row is shown.
    for (QRadioButton *rb : {rbPercentual, rbValor})
        connect(rb, &QRadioButton::clicked, this, [this, rb] {
            if (qrPromocao.editando())
                qrPromocao.setValue(QStringLiteral("tipo_desconto"), rb == rbValor ? 1 : 0);
        });
    topo->addWidget(gbDias);
    topo->addWidget(gbTipoVenda);
    topo->addWidget(gbTipoDesconto);
    topo->addStretch();
    v->addLayout(topo);

    // The discount area is 50 pixels high with the single row, 190 with the six: rows are packed tightly.
    gbDescontos = new QGroupBox(tsPromocao);
    gbDescontos->setFlat(true);
    auto *fdesc = new QHBoxLayout(gbDescontos);
    fdesc->setContentsMargins(0, 0, 0, 0);
    auto apertado = [](QBoxLayout *l) {
        l->setContentsMargins(2, 0, 2, 2);
        l->setSpacing(2);
        l->setAlignment(Qt::AlignTop);
    };
    auto *tam = new QGroupBox(QStringLiteral("Tamanhos"), gbDescontos);
    auto *ftam = new QVBoxLayout(tam);
    apertado(ftam);
    for (int l = 0; l < 6; ++l) {
        lbLinhaDesconto[l] = new QLabel(l == 0 ? QStringLiteral("UNICO") : QString(), tam);
        // The labels and the discount boxes sit in separate layouts, so they line up just because
        // both are 26 pixels high with the same spacing. Change one together with the other.
        lbLinhaDesconto[l]->setFixedHeight(26);
        ftam->addWidget(lbLinhaDesconto[l]);
    }
    fdesc->addWidget(tam);
    for (int d = 0; d < 7; ++d) {
        gbDia[d] = new QGroupBox(QString::fromUtf8(kDias[d]), gbDescontos);
        auto *fdia = new QVBoxLayout(gbDia[d]);
        apertado(fdia);
        // Box [d][l] belongs to day d and line l, 7 * 6 = 42 boxes, each bound to the column that
        // colunaDesconto names for the same pair. focaRecusa relies on this indexing to find the
        // box that was refused.
        for (int l = 0; l < 6; ++l) {
            edDesconto[d][l] = editNumero(gbDia[d], "edDesconto", QStringLiteral("Desconto de %1").arg(QString::fromUtf8(kDias[d])));
            edDesconto[d][l]->setObjectName(QStringLiteral("edDesconto%1_%2").arg(d).arg(l));
            edDesconto[d][l]->setFixedSize(90, 26);
            fdia->addWidget(edDesconto[d][l]);
            dsPromocao.vincula(edDesconto[d][l], colunaDesconto(d, l));
        }
        fdesc->addWidget(gbDia[d]);
    }
    fdesc->addStretch();
    v->addWidget(gbDescontos);
    v->addStretch();
}

void TfrmDetalheProduto::montaIfood()
{
    auto *g = new QGridLayout(tsIfood);
    edDescricaoIfood = edit(tsIfood, "edDescricaoIfood", 120);
    imgFotoCardapio = new QLabel(tsIfood);
    imgFotoCardapio->setFixedSize(160, 120);
    imgFotoCardapio->setScaledContents(true);
    btCarregarFoto = new QPushButton(QStringLiteral("Carregar foto"), tsIfood);
    cbServePessoas = new QComboBox(tsIfood);
    // The position is stored as text, so "2 Pessoas" carries the data "2". Keep the order if a
    // label is reworded.
    const char *const serve[] = {"Não se aplica", "1 Pessoa", "2 Pessoas", "3 Pessoas", "4 Pessoas"};
    for (int i = 0; i < 5; ++i)
        cbServePessoas->addItem(QString::fromUtf8(serve[i]), QString::number(i));
    btGrupo = new QPushButton(QStringLiteral("Grupo"), tsIfood);
    g->addWidget(new QLabel(QStringLiteral("Descrição do Produto no Cardápio"), tsIfood), 0, 0);
    g->addWidget(edDescricaoIfood, 0, 1, 1, 2);
    g->addWidget(imgFotoCardapio, 1, 0);
    g->addWidget(btCarregarFoto, 2, 0);
    g->addWidget(new QLabel(QStringLiteral("Serve Quantas pessoas"), tsIfood), 1, 1);
    g->addWidget(cbServePessoas, 1, 2);
    g->addWidget(btGrupo, 2, 2);
    auto *rest = new QGroupBox(QStringLiteral("Classificação - Restrições alimentares"), tsIfood);
    auto *fr = new QVBoxLayout(rest);
    auto *texto = new QLabel(QStringLiteral("Indique se seu item é adequado a restrições alimentares diversas para atrair "
                                            "a atenção de clientes com esse perfil no app do iFood."),
                             rest);
    texto->setWordWrap(true);
    fr->addWidget(texto);
    const char *const colunas[] = {"vegetariano", "vegeno", "organico", "gluten", "semacucar", "zerolactose",
                                   "bebidaalcolica", "produtonatural"};
    const char *const rotulos[] = {
        "Vegetariano (Sem carne de nenhum tipo )",
        "Vegano (Sem produtos de origem animal, como carne, ovo ou leite)",
        "Orgânico (Cultivado sem agrotóxicos, segundo a lei 10.831)",
        "Sem glúten (Composto de proteínas como o trigo, cevada, triticale e centeio)",
        "Sem açucar (Não contém nenhum tipo de açúcar (cristal, orgânico, mascavo etc.)",
        "Zero lactose (Não contém lactose, ou seja, leite e seus derivados)",
        "Bebida alcoólica ",
        "Natural"};
    // The labels and the column names are parallel arrays of eight; an entry added to one needs
    // its partner at the same place in the other. The column names are used exactly as written.
    for (int i = 0; i < 8; ++i) {
        ckRestricao[i] = new QCheckBox(QString::fromUtf8(rotulos[i]), rest);
        fr->addWidget(ckRestricao[i]);
        dsProduto.vincula(ckRestricao[i], QLatin1String(colunas[i]));
    }
    g->addWidget(rest, 3, 0, 1, 3);
    g->setRowStretch(4, 1);
    dsProduto.vincula(edDescricaoIfood, QStringLiteral("descricao_ifood"));
    dsProduto.vincula(cbServePessoas, QStringLiteral("servepessoas"));
    conecta(btCarregarFoto, this, &TfrmDetalheProduto::btCarregarFotoClick);
    conecta(btGrupo, this, &TfrmDetalheProduto::btGrupoClick);
}

// ---- Lists ----

namespace {

// Refills a list without losing the choice: the selected data is remembered before clear and
// looked up again afterwards. If the entry is gone, findData gives -1 and nothing is selected.
// Column 0 of the result becomes the data and column 1 the text, so a query used here has to keep
// that order.
void encheLista(QComboBox *cb, const Result &r)
{
    const QVariant atual = cb->currentData();
    cb->clear();
    for (int i = 0; i < r.rowCount(); ++i)
        cb->addItem(r.field(i, 1).asString(), r.field(i, 0).value());
    cb->setCurrentIndex(atual.isValid() ? cb->findData(atual) : -1);
}

} // namespace

// Kept apart from carregaListas because the list is read again after a category was added. Only
// categories of the current company in situation 4 are offered.
void TfrmDetalheProduto::carregaCategorias()
{
    encheLista(cbCategoria, conexao().exec(QStringLiteral("select cat_001, cat_002 from categoria where emp_001 = :emp "
                                                          "and sit_001 = 4 order by cat_002"),
                                           Params{{QStringLiteral("emp"), RecProj().iEmp}}));
}

// Shows the short name before the long one, joined in the query, and sorts by the short one. It is
// called again after the unit form was open.
void TfrmDetalheProduto::carregaUnidades()
{
    encheLista(cbUnidade, conexao().exec(QStringLiteral("select uni_001, uni_003 || ' - ' || uni_002 from unidades "
                                                        "where emp_001 = :emp and sit_001 = 4 order by uni_003"),
                                         Params{{QStringLiteral("emp"), RecProj().iEmp}}));
}

// Fills the lists that do not depend on the product. Category, unit and sector are read for the
// current company; the tax code tables have no company filter. The tax lists start with
// "(Nenhum)", which carries no data, and the other code counts on its place: index 0 or below is
// stored as null.
void TfrmDetalheProduto::carregaListas()
{
    carregaCategorias();
    carregaUnidades();
    encheLista(cbSetor, conexao().exec(QStringLiteral("select id_setor, descricao from setor_estoque where id_empresa = :emp "
                                                      "order by id_setor"),
                                       Params{{QStringLiteral("emp"), RecProj().iEmp}}));
    struct Lista {
        QComboBox *cb;
        const char *sql;
    };
    const Lista listas[] = {
        {cbOrigem, "select orm_codigo, orm_codigo || ' - ' || cast(orm_descricao as varchar(200)) from origem_mercadoria order by 1"},
        {cbCst, "select icm_codigo, icm_codigo || ' - ' || cast(icm_descricao as varchar(200)) from cst_icms order by 1"},
        {cbCsosn, "select cso_codigo, cso_codigo || ' - ' || cast(cso_descricao as varchar(200)) from csosn_icms order by 1"},
        {cbCstPis, "select pis_codigo, pis_codigo || ' - ' || cast(pis_descricao as varchar(200)) from cst_pis order by 1"},
        {cbCstCofins, "select cof_codigo, cof_codigo || ' - ' || cast(cof_descricao as varchar(200)) from cst_cofins order by 1"},
    };
    auto comNenhum = [](QComboBox *cb, const Result &r) {
        cb->clear();
        cb->addItem(QStringLiteral("(Nenhum)"));
        for (int i = 0; i < r.rowCount(); ++i)
            cb->addItem(r.field(i, 1).asString(), r.field(i, 0).value());
    };
    for (const Lista &l : listas)
        comNenhum(l.cb, conexao().exec(QLatin1String(l.sql)));
    // Read once, as the six CFOP lists share the same entries.
    const Result cfop = conexao().exec(QStringLiteral(
        "select cfop_codigo, cfop_codigo || ' - ' || cast(cfop_descricao as varchar(200)) from cfop order by 1"));
    for (QComboBox *cb : cbCfop)
        comNenhum(cb, cfop);
}

void TfrmDetalheProduto::montaListaTamanhoPadrao()
{
    const QVariant atual = qrProduto.value(QStringLiteral("tamanho_padrao"));
    cbTamanhoPadrao->clear();
    if (!qrTamanhos.isEmpty())
        for (const TamanhoProduto &t : tamanhosProduto())
            cbTamanhoPadrao->addItem(qrTamanhos.asString(QLatin1String(t.colunaNome)), QLatin1String(t.letra));
    // The stored letter is trimmed because findData needs an exact match, and padding blanks would
    // make it fail. An unknown letter leaves the list without a choice.
    cbTamanhoPadrao->setCurrentIndex(atual.isValid() ? cbTamanhoPadrao->findData(atual.toString().trimmed()) : -1);
    for (int l = 1; l < 6; ++l)
        lbLinhaDesconto[l]->setText(qrTamanhos.asString(QLatin1String(tamanhosProduto()[size_t(l - 1)].colunaNome)));
}

// Fills m_imagens and the grid in the same order, sorted by file name, because gridImagensClick
// uses the clicked row as an index into m_imagens. Only PNG files are listed, and a missing folder
// leaves both empty.
void TfrmDetalheProduto::carregaImagens()
{
    m_imagens.clear();
    gridImagens->clear();
    const QDir pasta(pasta_imagens);
    if (pasta.exists())
        for (const QString &nome : pasta.entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name))
            m_imagens << pasta_imagens + nome;
    for (const QString &arquivo : std::as_const(m_imagens)) {
        auto *item = new QListWidgetItem(QIcon(QPixmap(arquivo)), QString(), gridImagens);
        item->setData(Qt::UserRole, arquivo);
        item->setToolTip(QFileInfo(arquivo).fileName());
    }
    lbInfoImagens->setText(QStringLiteral("Formato obrigatório: PNG\nDimensões ideais: 64 x 64\nPasta de imagens:\n") +
                           pasta_imagens);
}

// ---- Record life ----

void TfrmDetalheProduto::abreProduto(int id)
{
    // Binds the keys and then opens the row, or rereads it if it is open already. The dependent
    // pages are reloaded in both cases. The promotion is not among them, so a caller that changes
    // product has to call lePromocaoDoProduto as well.
    qrProduto.bind(QStringLiteral("id_empresa"), RecProj().iEmp);
    qrProduto.bind(QStringLiteral("mat_001"), id);
    if (qrProduto.isOpen())
        qrProduto.refresh();
    else
        qrProduto.open();
    aoAbrirProduto();
}

// Reloads what hangs from the product but is kept in other tables or files. The grid and chart
// readers empty their part when no product is open, which is why btExcluirClick can call this
// after closing the row to blank the pages.
void TfrmDetalheProduto::aoAbrirProduto()
{
    leGrafico();
    leIngredientes();
    leOpcionais();
    leCombo();
    mostraImagemGravada();
}

// Finds the promotion by the product's id and company, so qrProduto must already be in its new
// state. During an insert both keys are bound to -1, because the new product has no stored
// promotion to look for. Closing first also drops a promotion row still under edit.
void TfrmDetalheProduto::lePromocaoDoProduto()
{
    const bool inserindo = qrProduto.state() == EstadoRegistro::Inserindo;
    qrPromocao.close();
    qrPromocao.bind(QStringLiteral("id_material"), inserindo ? -1 : qrProduto.asInt(QStringLiteral("mat_001")));
    qrPromocao.bind(QStringLiteral("id_empresa"), inserindo ? -1 : qrProduto.asInt(QStringLiteral("emp_001")));
    qrPromocao.open();
    AjustaPromocao();
}

// Makes sure that there is a promotion row to write to. A row already under edit is left alone,
// which keeps what the user ticked when btSalvarClick calls this again. A stored row is put into
// edit. If there is none, the query is opened with keys of -1 and a row is appended with the
// defaults of Promocao.
void TfrmDetalheProduto::iniciaPromocao()
{
    if (qrPromocao.editando())
        return;
    if (!qrPromocao.isEmpty()) {
        qrPromocao.edit();
        return;
    }
    qrPromocao.close();
    qrPromocao.bind(QStringLiteral("id_material"), -1);
    qrPromocao.bind(QStringLiteral("id_empresa"), -1);
    qrPromocao.open();
    qrPromocao.append();
    gravaPromocao(qrPromocao, Promocao{});
    AjustaPromocao();
}

// True for a stored product under edit and false for an insert. Ingredients, optionals and combo
// items are saved with the product's id as soon as they are added, so they have to wait until the
// product itself has been stored.
bool TfrmDetalheProduto::editandoExistente() const
{
    return qrProduto.state() == EstadoRegistro::Editando;
}

// Works out what is enabled and visible from the rows' state and columns, so it can be called
// again at any moment. There are three levels: at rest, New is open, and Edit, Delete and stock
// movement too if there is a product; in insert or edit, the fields; in edit of a stored product,
// also the entry boxes of ingredients, optionals and combo.
void TfrmDetalheProduto::AplicaEstado()
{
    const EstadoRegistro e = qrProduto.state();
    const bool editando = qrProduto.editando();
    const bool existente = e == EstadoRegistro::Editando;
    const bool comLinha = qrProduto.isOpen() && !qrProduto.isEmpty();
    // reject reads this button as the sign that nothing is being edited, so its state must keep
    // following editando.
    btNovo->setEnabled(!editando);
    for (QPushButton *b : {btEditar, btExcluir, btMovEstoque})
        b->setEnabled(e == EstadoRegistro::Navegando && comLinha);
    for (QWidget *w : std::initializer_list<QWidget *>{btSalvar, btCancelar, btIncluirCategoria, btIncluirUnidade,
                                                       btIncluirFornecedor, btBuscaFornecedor, gridImagens, gbDias,
                                                       gbTipoVenda, gbTipoDesconto, gbDescontos, ckSituacao,
                                                       btBuscaNcm, btBuscaCest, btCarregarFoto, edHHInicial, edHHFinal,
                                                       cbTamanhoPadrao})
        w->setEnabled(editando);
    for (QPushButton *b : btPreset)
        b->setEnabled(editando);
    // Narrower than the group above: these boxes write rows that carry the product's id, so an
    // insert keeps them closed until the first save.
    for (QWidget *w : std::initializer_list<QWidget *>{edCodIngrediente, btBuscaIngrediente, edQtdIngrediente, btInserirItem,
                                                       edCodOpcional, btBuscaOpcional, btInserirOpcional, edCodCombo,
                                                       btBuscaCombo, edQtdCombo, edCustoCombo, edVendaCombo, btInserirCombo})
        w->setEnabled(existente);
    for (QComboBox *cb : m_listasCodigo.keys())
        cb->setEnabled(editando);
    for (QLineEdit *ed : {edCusto2, edMargem2, edVenda2})
        ed->setEnabled(editando);
    // The combo's prices come from its items.
    for (QLineEdit *ed : {edCusto, edVenda, edMargem, edValorPrazo, edValorAtacado, edCusto2, edVenda2, edMargem2})
        ed->setReadOnly(m_modoCombo);
    // In combo mode the mark of a stored product cannot be changed, so a combo under edit remains
    // one.
    if (m_modoCombo && existente)
        ckUtilizaCombo->setEnabled(false);
    gbEstoque->setVisible(!m_modoCombo);
    // Visibility follows the row's columns and not the check boxes. ckVendaTamanhoClick and
    // ckHHAtivarClick therefore store the tick before they call this method.
    gbTamanhos->setVisible(qrProduto.value(QStringLiteral("b_venda_tamanho")).toBool());
    const bool hh = qrProduto.value(QStringLiteral("hh_ativar")).toBool();
    for (QWidget *w : std::initializer_list<QWidget *>{gbHHDias, gbHHTipos, edHHInicial, edHHFinal, edHHValor,
                                                       lbHHInicial, lbHHFinal, lbHHValor})
        w->setVisible(hh);
    AjustaPromocao();
}

void TfrmDetalheProduto::AjustaPromocao()
{
    const bool porTamanho = qrProduto.value(QStringLiteral("b_venda_tamanho")).toBool();
    for (int d = 0; d < 7; ++d) {
        gbDia[d]->setVisible(ckDia[d]->isChecked());
        for (int l = 1; l < 6; ++l) {
            edDesconto[d][l]->setVisible(porTamanho);
            // ClickFocus takes the unused size boxes out of the Tab order, so Enter and Tab go
            // from day to day.
            edDesconto[d][l]->setFocusPolicy(porTamanho ? Qt::StrongFocus : Qt::ClickFocus);
        }
    }
    for (int l = 1; l < 6; ++l)
        lbLinhaDesconto[l]->setVisible(porTamanho);
    // As tall as its rows need (one line, or the six sizes).
    gbDescontos->setMinimumHeight(0);
    gbDescontos->setMaximumHeight(QWIDGETSIZE_MAX);
    // Drops the sizes the layout has remembered, so that the hint used next counts the lines just
    // shown or hidden.
    gbDescontos->layout()->invalidate();
    // The larger of the usual height and the real need wins: with sizes, a hint of 210 gives 210
    // and a hint of 170 gives 190; without sizes the lower bound is 50.
    gbDescontos->setFixedHeight(std::max(porTamanho ? 190 : 50, gbDescontos->minimumSizeHint().height()));
}

// Sets the tick and its label from the row, where 4 is active and another value is shown as
// inactive. It also serves to take back a click that was refused or answered with No, because Qt
// has already flipped the box by then.
void TfrmDetalheProduto::rotuloSituacao()
{
    const bool ativo = qrProduto.asInt(QStringLiteral("sit_001")) == 4;
    ckSituacao->setChecked(ativo);
    ckSituacao->setText(ativo ? QStringLiteral("Produto Ativo") : QStringLiteral("Produto Inativo"));
}

// Refills the controls that the binders do not handle. It runs at each load and at each change of
// a column, so it must not write to the row itself. The setters used here do not raise the clicked
// and activated signals that store a choice; the time boxes would report a change and are
// therefore blocked.
void TfrmDetalheProduto::carregaManuais()
{
    rotuloSituacao();
    // The column may arrive in different types, so it goes through moedaDe and a text with three
    // decimals to become a Quantity; a missing value shows as zero.
    edEstoque->setText(textoNumero(Quantity::fromString(moedaDe(qrProduto.value(QStringLiteral("estoque"))).toString(3))));
    const QVariant tamanho = qrProduto.value(QStringLiteral("tamanho_padrao"));
    cbTamanhoPadrao->setCurrentIndex(tamanho.isValid() ? cbTamanhoPadrao->findData(tamanho.toString().trimmed()) : -1);
    cbTamanhoPadrao->setEnabled(qrProduto.editando());
    const QSignalBlocker b1(edHHInicial), b2(edHHFinal);
    const HappyHour hh = leHappyHour(qrProduto);
    edHHInicial->setTime(hh.inicial);
    edHHFinal->setTime(hh.final);
    for (auto it = m_listasCodigo.cbegin(); it != m_listasCodigo.cend(); ++it) {
        const QVariant v = qrProduto.value(it.value());
        // A null code, or one the list does not have, ends at index 0, the "(Nenhum)" entry:
        // findData gives -1 for it and the max below lifts that to 0. Just the display changes;
        // the row keeps its code.
        const int i = v.isValid() && !v.isNull() ? it.key()->findData(v) : 0;
        it.key()->setCurrentIndex(std::max(i, 0));
    }
    // 1 means a discount by value. A missing promotion row gives 0 and so shows as a percentage,
    // the same as the default for a new one.
    const bool valor = qrPromocao.value(QStringLiteral("tipo_desconto")).toInt() == 1;
    rbValor->setChecked(valor);
    rbPercentual->setChecked(!valor);
    espelhaPrecos();
}

// The column holds the bytes of the chosen file, so the format is recognised while decoding. An
// empty column, or bytes that do not decode, clears the picture left from the product before.
void TfrmDetalheProduto::mostraFoto()
{
    const QByteArray foto = qrProduto.value(QStringLiteral("foto_cardapio")).toByteArray();
    QImage img;
    if (!foto.isEmpty() && img.loadFromData(foto))
        imgFotoCardapio->setPixmap(QPixmap::fromImage(img));
    else
        imgFotoCardapio->clear();
}

// Copies one way, from the main page to the composition page. setText does not emit
// editingFinished, so the copy does not set off the handlers that pass typed values the other way.
void TfrmDetalheProduto::espelhaPrecos()
{
    edCusto2->setText(edCusto->text());
    edMargem2->setText(edMargem->text());
    edVenda2->setText(edVenda->text());
    edCustoIngr2->setText(moedaDe(qrProduto.value(QStringLiteral("mat_006"))).toBr(2));
    edCustoIngr->setText(QStringLiteral("R$ ") + moedaDe(qrProduto.value(QStringLiteral("mat_006"))).toBr(2));
}

void TfrmDetalheProduto::showEvent(QShowEvent *ev)
{
    TfrmModelo::showEvent(ev);
    // Qt sends this event each time the window is shown again. Without the flag the form would be
    // widened again and the upper-case handler connected a second time.
    if (m_mostrado)
        return;
    m_mostrado = true;
    // Long code lists (CST, CFOP) do not widen their boxes past a readable width.
    for (QComboBox *cb : tsFiscal->findChildren<QComboBox *>()) {
        cb->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        cb->setMinimumContentsLength(24);
        cb->setMinimumWidth(cb->fontMetrics().averageCharWidth() * 24); // the list shows the whole texts
    }
    // As wide as the main page needs, so it never scrolls sideways (the screen's edge limits it).
    if (auto *rolagem = tsDadosCadastrais->findChild<QScrollArea *>(); rolagem && rolagem->widget()) {
        // What the page needs plus the vertical scroll bar, less what is visible now. A page
        // needing 1100 with a bar of 17 and a visible width of 1040 gives 77, and the form grows
        // by that much; a result of zero or less leaves the size alone.
        const int falta = rolagem->widget()->minimumSizeHint().width() + rolagem->verticalScrollBar()->sizeHint().width()
            - rolagem->viewport()->width();
        if (falta > 0)
            resize(width() + falta, height());
    }
    guarded([this] {
        pcPrincipal->setCurrentIndex(0);
        // Upper case in the description is a setting of this terminal, unlike the product code,
        // which is put in upper case on all of them.
        if (lerConfigTerminal(QStringLiteral("ckTextoMaiusculas"), false))
            connect(edDescricao, &QLineEdit::textEdited, this, [this](const QString &t) {
                if (t != t.toUpper()) {
                    const int pos = edDescricao->cursorPosition();
                    edDescricao->setText(t.toUpper());
                    edDescricao->setCursorPosition(pos);
                }
            });
        if (bNovoReg)
            edCodigo->setFocus();
        // The term and wholesale prices appear when the terminal is set to choose between prices.
        // Hiding them does not unbind them, so their columns keep their values.
        const bool precos = lerConfigTerminal(QStringLiteral("ckUtilizar_selecao_precos"), false);
        for (QWidget *w : std::initializer_list<QWidget *>{lbValorPrazo, edValorPrazo, lbValorAtacado, edValorAtacado})
            w->setVisible(precos);
    });
}

// In a dialog both Escape and the window's close button end up here. AplicaEstado disables btNovo
// while the product is inserted or edited, so that button tells whether there is unsaved work;
// until it is saved or cancelled the form stays open.
void TfrmDetalheProduto::reject()
{
    if (!btNovo->isEnabled()) {
        informacao(QStringLiteral("Tabela em modo de Edição/Inserção"), QStringLiteral("Vantora"));
        return;
    }
    TfrmModelo::reject();
}

void TfrmDetalheProduto::btNovoClick()
{
    // Tested in the method because it can be called without a click, as the constructor does.
    if (!btNovo->isEnabled())
        return;
    // The row is closed after a deletion or a cancelled insert, and append needs an open one. Id 0
    // opens the query without choosing a product.
    if (!qrProduto.isOpen())
        abreProduto(0);
    // Must precede the call of lePromocaoDoProduto below: that method sees the insert state and
    // then binds -1, so the promotion of the product shown before is not picked up. The promotion
    // row is appended right after it, with the defaults of Promocao.
    qrProduto.append();
    qrProduto.setValue(QStringLiteral("id_setor"), 1);
    // The new row has just been given sector 1, so the stock box has to follow.
    mostraEstoqueSetor();
    pcPrincipal->setCurrentIndex(0);
    edCodigo->setFocus();
    lePromocaoDoProduto();
    qrPromocao.append();
    gravaPromocao(qrPromocao, Promocao{});
    aoAbrirProduto();
    AplicaEstado();
}

void TfrmDetalheProduto::btEditarClick()
{
    if (!btEditar->isEnabled())
        return;
    qrProduto.edit();
    // Taken before the user can type. btSalvarClick hands these values to RegistroProduto::grava
    // for an edit and passes null for an insert, which has no earlier state.
    m_originais = RegistroProduto::valores(qrProduto);
    // The company may not have a size row yet. One is then appended with just its key, so that the
    // names typed on the main page have a row to go to.
    if (qrTamanhos.isEmpty()) {
        qrTamanhos.append();
        qrTamanhos.setValue(QStringLiteral("id_empresa"), RecProj().iEmp);
    } else {
        qrTamanhos.edit();
    }
    // Puts the promotion under edit together with the product; otherwise the clicks on its days
    // and discount type would not be stored, as their handlers test for it.
    iniciaPromocao();
    AplicaEstado();
}

void TfrmDetalheProduto::btCancelarClick()
{
    if (!qrProduto.editando())
        return;
    // Moves the focus while the row is still under edit, so the exit handler of the box being
    // typed in runs now and what it stores is thrown away by the cancel below. Later it could act
    // on the row that was read again.
    btCancelar->setFocus();
    qrProduto.cancel();
    qrTamanhos.cancel();
    qrTamanhos.refresh();
    // An empty row after the cancel means that an insert was given up with no product behind it,
    // so the row is closed. Otherwise the product is read again, which also brings back its lists
    // and picture.
    if (qrProduto.isEmpty())
        qrProduto.close();
    else
        abreProduto(qrProduto.asInt(QStringLiteral("mat_001")));
    // Reopening also drops the promotion row under edit, which gets no cancel of its own here.
    lePromocaoDoProduto();
    AplicaEstado();
}

// Does not return: Abort ends the save that called it, before anything is written. The page is
// brought to the front first, so that the box focused after the message is one the user can see.
void TfrmDetalheProduto::recusa(const Recusa &r, QWidget *pagina)
{
    pcPrincipal->setCurrentWidget(pagina);
    informacao(r.mensagem);
    focaRecusa(r);
    throw Abort();
}

// Finds the box for a refused field. dia and linha are read for a discount alone, where they index
// edDesconto. The sector gets no focus while its list is disabled. A quantity belongs to the combo
// entry, which btInserirComboClick handles itself, so for it and for Nenhum no box is chosen.
void TfrmDetalheProduto::focaRecusa(const Recusa &r)
{
    QWidget *w = nullptr;
    switch (r.campo) {
    case CampoRecusa::Codigo: w = edCodigo; break;
    case CampoRecusa::Descricao: w = edDescricao; break;
    case CampoRecusa::Venda: w = edVenda; break;
    case CampoRecusa::Categoria: w = cbCategoria; break;
    case CampoRecusa::Unidade: w = cbUnidade; break;
    case CampoRecusa::Setor: w = cbSetor->isEnabled() ? cbSetor : nullptr; break;
    case CampoRecusa::HoraFinal: w = edHHFinal; break;
    case CampoRecusa::ValorHappyHour: w = edHHValor; break;
    case CampoRecusa::Desconto: w = edDesconto[r.dia][r.linha]; break;
    case CampoRecusa::Quantidade:
    case CampoRecusa::Nenhum: break;
    }
    if (w)
        w->setFocus();
}

// Saves in a fixed order: boxes to rows, rules on copies of the values, copies back to the rows,
// product checks, then one write of the product with its size names and promotion. A refusal
// leaves through Abort with the rows still under edit, so the user can correct the field and save
// again.
void TfrmDetalheProduto::btSalvarClick()
{
    if (!qrProduto.editando())
        return;
    // 1. the box being typed in hands its text to the row
    btSalvar->setFocus();
    dsProduto.grava();
    // 2. the promotion row
    iniciaPromocao();
    // Needs the promotion row under edit, which iniciaPromocao has just ensured, even if the
    // promotion page was not opened.
    dsPromocao.grava();
    if (qrTamanhos.editando())
        dsTamanhos.grava();

    // These are copies. What the rules change in them reaches the rows only through gravaPrecos,
    // gravaPromocao and gravaHappyHour, so a further rule needs its write back too. They must be
    // read after the two grava calls, or they would miss the last text typed.
    PrecosProduto precos = lePrecos(qrProduto);
    Promocao promo = lePromocao(qrPromocao);
    // 3. happy hour
    HappyHour hh = leHappyHour(qrProduto);
    // The promotion is passed along because the two offers are judged against each other's data as
    // well as the sale price. A refusal here shows the main page, where the happy hour is edited.
    if (const auto r = RegrasPromocao::verificaHappyHour(hh, promo, precos.venda))
        recusa(*r, tsDadosCadastrais);
    if (!hh.ativo) {
        RegrasPromocao::limpaHappyHour(hh);
        gravaHappyHour(qrProduto, hh);
    }
    // 4. size prices and discounts that do not apply
    const bool porTamanho = precos.vendaTamanho;
    RegrasPreco::aoGravar(precos);
    // Written back before the promotion is checked, so the size prices judged there are the ones
    // the row holds.
    gravaPrecos(qrProduto, precos);
    RegrasPromocao::limpaDescontos(promo, porTamanho);
    // 5. promotion checks
    const auto rp = RegrasPromocao::verificaPromocao(promo, porTamanho, precos.tamanhos, precos.venda);
    // Stored before a refusal is raised, so the promotion page shown by recusa has the same
    // cleaned values that were judged.
    gravaPromocao(qrPromocao, promo);
    if (rp)
        recusa(*rp, tsPromocao);
    // 6. product checks, then the write with the size names and the promotion
    const bool inserindo = qrProduto.state() == EstadoRegistro::Inserindo;
    // Repeats because one kind of refusal is settled here: when esvaziaCodigo is set, the user is
    // told, the code is emptied and the check runs again, which may bring up the next problem.
    // Other refusals leave the loop through the Abort in recusa. The last argument tells the check
    // whether the product is already stored.
    while (const auto r = RegistroProduto::verificaGravacao(conexao(), RecProj().iEmp, qrProduto, !inserindo)) {
        if (r->esvaziaCodigo) {
            informacao(r->mensagem);
            qrProduto.setValue(QStringLiteral("mat_004"), QString());
            continue;
        }
        recusa(*r, tsDadosCadastrais);
    }
    // The size names go along only while their row is under edit, and the original values only for
    // an edit. The returned id is used from here on, since an insert has no id of its own to
    // search by before this call.
    const int id = RegistroProduto::grava(conexao(), sessaoAtual(), qrProduto, inserindo,
                                          qrTamanhos.editando() ? &qrTamanhos : nullptr, qrPromocao,
                                          inserindo ? nullptr : &m_originais);
    // 8. reactivation
    if (qrProduto.asInt(QStringLiteral("sit_001")) == 3 &&
        dialogs().message({QStringLiteral("Produto encontra-se desativado deseja ativa-lo?"), QStringLiteral("Atenção"),
                           MsgIcon::Question, MsgButtons::YesNo, MsgResult::No},
                          this) == MsgResult::Yes)
        RegistroProduto::defineSituacao(conexao(), RecProj().iEmp, id, 4);
    // 9. the saved row
    bNovoReg = false;
    // The size names appear in the list of default sizes and beside the discounts, so both are
    // rebuilt from the row just read again.
    if (qrTamanhos.editando()) {
        qrTamanhos.refresh();
        montaListaTamanhoPadrao();
    }
    // Reads the stored product back, which also brings in a situation changed by the reactivation
    // question above.
    abreProduto(id);
    lbUltimaAlteracao->setText(QStringLiteral("Última alteração desse produto foi em: ") +
                               agora().date().toString(QStringLiteral("dd/MM/yyyy")));
    lePromocaoDoProduto();
    AplicaEstado();
}

// Asks first, then deletes the stored product. If other records refer to it, the user may make it
// inactive instead. Whatever the answer, the method goes on to close the rows and leaves the form
// without a product.
void TfrmDetalheProduto::btExcluirClick()
{
    if (!btExcluir->isEnabled())
        return;
    if (dialogs().message({QStringLiteral("Confirma a exclusão do registro? Esta ação não pode ser desfeita"),
                           QStringLiteral("Atenção"), MsgIcon::Question, MsgButtons::YesNo, MsgResult::Yes},
                          this) != MsgResult::Yes)
        return;
    const int id = qrProduto.asInt(QStringLiteral("mat_001"));
    try {
        RegistroProduto::exclui(conexao(), RecProj().iEmp, id);
    } catch (const DbError &e) {
        // SQLSTATE 23503 is a foreign key violation, which here means that the product has been
        // used elsewhere. Other errors say nothing about that, so they are passed on to the
        // caller.
        if (e.sqlState() != QLatin1String("23503"))
            throw;
        if (dialogs().message({QStringLiteral("Erro ao excluir o registro. A exclusão não é possível caso o item já "
                                              "tenha sido usado no sistema. Gostaria de inativar o item?"),
                               QStringLiteral("Atenção"), MsgIcon::Error, MsgButtons::YesNo, MsgResult::Yes},
                              this) == MsgResult::Yes)
            RegistroProduto::defineSituacao(conexao(), RecProj().iEmp, id, 3);
    }
    qrPromocao.close();
    qrProduto.close();
    // With the row closed, the readers find no product and empty the grids and the chart.
    aoAbrirProduto();
    AplicaEstado();
}

// The stock may have been changed in that screen, so the product is read again when the call
// reports true.
void TfrmDetalheProduto::btMovEstoqueClick()
{
    if (!btMovEstoque->isEnabled())
        return;
    const int id = qrProduto.asInt(QStringLiteral("mat_001"));
    if (AbreMovimentoEstoque(this, QStringLiteral("M"), id))
        abreProduto(id);
}

// ---- "Dados cadastrais" ----

void TfrmDetalheProduto::edCodigoExit()
{
    if (!qrProduto.editando())
        return;
    const QString codigo = edCodigo->text();
    // An empty code that was empty before needs no check. A code that is not empty is checked
    // again at each exit, even if it is unchanged.
    if (codigo == qrProduto.asString(QStringLiteral("mat_004")) && codigo.isEmpty())
        return;
    qrProduto.setValue(QStringLiteral("mat_004"), codigo);
    const bool editando = editandoExistente();
    // A product under edit passes its own id, so that it is not reported as a duplicate of itself;
    // an insert has none and passes -1.
    const auto d = RegistroProduto::codigoDuplicado(conexao(), RecProj().iEmp, codigo,
                                                    editando ? qrProduto.asInt(QStringLiteral("mat_001")) : -1);
    if (!d || edCodigo->text().isEmpty())
        return;
    informacao(RegistroProduto::mensagemDuplicado(*d));
    // For a stored product the user is sent back to the box, and Abort stops whatever would
    // follow. For a new one the code is emptied instead, and the user can go on filling in the
    // form.
    if (editando) {
        edCodigo->setFocus();
        throw Abort();
    }
    qrProduto.setValue(QStringLiteral("mat_004"), QString());
}

// Qt has flipped the tick before this runs, so the ways out end in rotuloSituacao, which shows
// what the row really holds. Activating (4) is done at once; making the product inactive (3) is
// asked first, and with No the tick comes back. The change is stored with the product when it is
// saved.
void TfrmDetalheProduto::ckSituacaoClick()
{
    if (!qrProduto.editando()) {
        rotuloSituacao();
        return;
    }
    if (qrProduto.asInt(QStringLiteral("sit_001")) != 4) {
        qrProduto.setValue(QStringLiteral("sit_001"), 4);
    } else if (dialogs().message({QStringLiteral("Deseja realmente inativar o produto? Se inativar não será possível fazer "
                                                 "venda nesse produto."),
                                  QStringLiteral("Atenção"), MsgIcon::Question, MsgButtons::YesNo, MsgResult::Yes},
                                 this) == MsgResult::Yes) {
        qrProduto.setValue(QStringLiteral("sit_001"), 3);
    }
    rotuloSituacao();
}

// Sets the supplier's code and name as a pair. An empty code clears both. Otherwise the name is
// looked up among the current company's suppliers in situation 4, and if none matches, both are
// cleared, so that a code without a name does not stay in the row.
void TfrmDetalheProduto::defineFornecedor(const QVariant &id)
{
    qrProduto.setValue(QStringLiteral("id_fornecedor"), id);
    if (!id.isValid() || id.isNull() || id.toString().trimmed().isEmpty()) {
        qrProduto.setValue(QStringLiteral("id_fornecedor"), QVariant());
        qrProduto.setValue(QStringLiteral("nome_fantasia"), QVariant());
        return;
    }
    QString nome;
    if (BuscaCampo(conexao(), nome,
                   QStringLiteral("select nome_fantasia from fornecedor where id_situacao = 4 and id_empresa = :emp "
                                  "and id_fornecedor = :id"),
                   QStringLiteral("Fornecedor"), true,
                   Params{{QStringLiteral("emp"), RecProj().iEmp}, {QStringLiteral("id"), id.toInt()}})) {
        qrProduto.setValue(QStringLiteral("nome_fantasia"), nome);
    } else {
        qrProduto.setValue(QStringLiteral("id_fornecedor"), QVariant());
        qrProduto.setValue(QStringLiteral("nome_fantasia"), QVariant());
    }
}

// Compares the texts first, so passing through an unchanged box starts no query. An emptied box
// hands on a null value, which makes defineFornecedor clear code and name.
void TfrmDetalheProduto::edFornecedorExit()
{
    if (!qrProduto.editando())
        return;
    const QString texto = edFornecedor->text().trimmed();
    const QVariant atual = qrProduto.value(QStringLiteral("id_fornecedor"));
    if (texto == (atual.isNull() ? QString() : atual.toString()))
        return;
    defineFornecedor(texto.isEmpty() ? QVariant() : QVariant(texto.toInt()));
}

void TfrmDetalheProduto::btBuscaFornecedorClick()
{
    if (!qrProduto.editando())
        return;
    TfrmBuscaRegistro busca(this, QStringLiteral("select id_fornecedor, nome_fantasia, razao_social from fornecedor "),
                            {0, 1, 2}, {QStringLiteral("Código "), QStringLiteral("Nome Fantasia"), QStringLiteral("Razão Social")},
                            1, 0, QStringLiteral(" id_situacao=4 and id_empresa=") + QString::number(RecProj().iEmp));
    dialogs().exec(&busca);
    // A Tag other than 1 means that nothing was chosen, and the present supplier stays.
    if (busca.Tag == 1)
        defineFornecedor(busca.valor_retorno.toInt());
}

void TfrmDetalheProduto::btIncluirFornecedorClick()
{
    if (!qrProduto.editando())
        return;
    TfrmDetalheFornecedor f(this, 0);
    dialogs().exec(&f);
    const int id = f.qrCadastro.asInt(QStringLiteral("id_fornecedor"));
    // The supplier form is judged after it has closed: a row at rest with a positive id is taken
    // as saved and goes to the product. A form left empty or still inserting changes nothing.
    if (!f.qrCadastro.isEmpty() && f.qrCadastro.state() == EstadoRegistro::Navegando && id > 0)
        defineFornecedor(id);
}

// The inner block ends the life of the category form before the list is read again. The new
// category is not selected by itself: encheLista keeps the choice that was there.
void TfrmDetalheProduto::btIncluirCategoriaClick()
{
    {
        TfrmDetalheCategoria f(this, 0);
        dialogs().exec(&f);
    }
    carregaCategorias();
}

void TfrmDetalheProduto::btIncluirUnidadeClick()
{
    {
        TfrmDetalheUnidade f(this, 0);
        dialogs().exec(&f);
    }
    carregaUnidades();
}

void TfrmDetalheProduto::cbSetorChange()
{
    if (qrProduto.editando())
        qrProduto.setValue(QStringLiteral("id_setor"), cbSetor->currentIndex() < 0 ? QVariant() : cbSetor->currentData());
    // Comes after setValue, because that change makes carregaManuais write the row's own stock
    // into the same box; the sector's stock then replaces it.
    mostraEstoqueSetor();
}

// Reads the sector from the row and not from the list, so a new choice has to be stored before the
// call. Without a sector it shows zero and runs no query.
void TfrmDetalheProduto::mostraEstoqueSetor()
{
    const QVariant setor = qrProduto.value(QStringLiteral("id_setor"));
    const Quantity q = setor.isNull() || !setor.isValid()
                           ? Quantity()
                           : RegistroProduto::estoqueSetor(conexao(), qrProduto.asInt(QStringLiteral("emp_001")),
                                                           qrProduto.asInt(QStringLiteral("mat_001")), setor.toInt());
    edEstoque->setText(textoNumero(q));
}

// ---- Prices ----

void TfrmDetalheProduto::aplicaPrecos(const std::function<void(PrecosProduto &)> &regra)
{
    // The common path of the price changes: the prices are read from the row into a struct, the
    // rule changes the struct, and all of it is written back and mirrored on the composition page.
    // The rule sees just the struct, so a handler has to put the new value in it before calling
    // its rule.
    if (!qrProduto.editando())
        return;
    PrecosProduto p = lePrecos(qrProduto);
    regra(p);
    gravaPrecos(qrProduto, p);
    espelhaPrecos();
}

namespace {

// The box's value when it differs from the column's; nothing otherwise.
std::optional<Currency> valorNovo(const CampoNumero *ed, const RegistroTabela &r, const QString &coluna)
{
    // An empty text or one that does not read changes nothing here; saving refuses it.
    const auto lido = ed->valorLido();
    if (!lido || ed->text().trimmed().isEmpty())
        return std::nullopt;
    const Currency v = *lido;
    const QVariant atual = r.value(coluna);
    // Amounts are compared, not texts, so 10 in the column and 10,00 in the box count as equal and
    // no rule runs just because the focus passed through. A null column counts as different even
    // from zero, so a first 0,00 is stored.
    if (atual.isValid() && !atual.isNull() && moedaDe(atual) == v)
        return std::nullopt;
    return v;
}

} // namespace

// Runs on leaving the box, not at each key. The new cost is put in the struct before the rule,
// which cost and margin share; a typed sale price goes to a rule of its own.
void TfrmDetalheProduto::edCustoChange()
{
    if (!qrProduto.editando())
        return;
    if (const auto v = valorNovo(edCusto, qrProduto, QStringLiteral("mat_012")))
        aplicaPrecos([&](PrecosProduto &p) {
            p.custo = *v;
            RegrasPreco::custoOuMargemAlterados(p);
        });
}

void TfrmDetalheProduto::edMargemChange()
{
    if (!qrProduto.editando())
        return;
    if (const auto v = valorNovo(edMargem, qrProduto, QStringLiteral("mat_018")))
        aplicaPrecos([&](PrecosProduto &p) {
            p.margem = *v;
            RegrasPreco::custoOuMargemAlterados(p);
        });
}

void TfrmDetalheProduto::edVendaChange()
{
    if (!qrProduto.editando())
        return;
    if (const auto v = valorNovo(edVenda, qrProduto, QStringLiteral("mat_008")))
        aplicaPrecos([&](PrecosProduto &p) {
            p.venda = *v;
            RegrasPreco::vendaAlterada(p);
        });
}

void TfrmDetalheProduto::edPrecoTamanhoChange(int indice)
{
    if (!qrProduto.editando())
        return;
    const QString coluna = QLatin1String(tamanhosProduto()[size_t(indice)].colunaPreco);
    if (const auto v = valorNovo(edPrecoTamanho[indice], qrProduto, coluna))
        aplicaPrecos([&](PrecosProduto &p) {
            p.tamanhos[size_t(indice)] = *v;
            RegrasPreco::precoTamanhoAlterado(p, indice);
        });
}

void TfrmDetalheProduto::cbTamanhoPadraoChange()
{
    if (!qrProduto.editando())
        return;
    focaProximo(this);
    // The letter is taken before grava, because a column stored there can make carregaManuais put
    // this list back to the size the row still holds. grava then brings typed prices into the row,
    // so that the rule starts from them.
    const QString letra = cbTamanhoPadrao->currentData().toString();
    dsProduto.grava();
    aplicaPrecos([&](PrecosProduto &p) { RegrasPreco::tamanhoPadraoAlterado(p, letra); });
}

void TfrmDetalheProduto::ckVendaTamanhoClick()
{
    if (qrProduto.editando())
        qrProduto.setValue(QStringLiteral("b_venda_tamanho"), ckVendaTamanho->isChecked());
    AplicaEstado();
}

void TfrmDetalheProduto::ckHHAtivarClick()
{
    if (qrProduto.editando())
        qrProduto.setValue(QStringLiteral("hh_ativar"), ckHHAtivar->isChecked());
    AplicaEstado();
}

// ---- Fiscal data ----

void TfrmDetalheProduto::btPresetClick(int indice)
{
    if (!qrProduto.editando())
        return;
    // Text still in the boxes goes to the row first; the preset is written after it and so has the
    // last word on the columns it covers.
    dsProduto.grava();
    aplicaPreset(qrProduto, presetsFiscais()[size_t(indice)]);
}

void TfrmDetalheProduto::btBuscaNcmClick()
{
    if (!qrProduto.editando())
        return;
    TfrmBuscaRegistro busca(this, QStringLiteral("select ncm, descricao from ibpt "), {0, 1},
                            {QStringLiteral("NCM"), QStringLiteral("Descrição")}, 0, 0);
    dialogs().exec(&busca);
    if (busca.Tag != 1)
        return;
    edNcm->setText(busca.valor_retorno.toString());
    // The chosen code takes the same way as a typed one, so it is checked and brings its CEST
    // along. The call is direct because setText does not raise the exit signal.
    edNcmExit();
}

void TfrmDetalheProduto::btBuscaCestClick()
{
    if (!qrProduto.editando())
        return;
    TfrmBuscaRegistro busca(this, QStringLiteral("select cest_codigo, ncm_codigo, cest_descricao from cest "), {0, 1, 2},
                            {QStringLiteral("CEST"), QStringLiteral("NCM"), QStringLiteral("Descrição")}, 0, 0);
    dialogs().exec(&busca);
    // Written straight to the row: a chosen CEST needs no lookup of further columns.
    if (busca.Tag == 1)
        qrProduto.setValue(QStringLiteral("cest"), busca.valor_retorno.toString());
}

void TfrmDetalheProduto::edNcmExit()
{
    if (!qrProduto.editando())
        return;
    const QString ncm = edNcm->text().trimmed();
    // Leaving the box without a change skips the lookup and its messages, which also keeps a CEST
    // the user chose by hand from being replaced.
    if (ncm == qrProduto.asString(QStringLiteral("ncm")).trimmed())
        return;
    qrProduto.setValue(QStringLiteral("ncm"), ncm.isEmpty() ? QVariant() : QVariant(ncm));
    if (ncm.isEmpty())
        return;
    // The code is already in the row at this point. A refusal below therefore has to set the
    // column back to null, while a code that is accepted, or kept unchecked, needs nothing more.
    const ResultadoNcm r = verificaNcm(conexao(), ncm);
    if (!r.encontrado) {
        // Without a table (not downloaded, or the download failed) a code of eight digits is kept unchecked.
        if (r.semTabela && ncmOitoDigitos(ncm)) {
            aviso(QStringLiteral("O NCM %1 foi mantido sem ser conferido: a tabela de NCM não está disponível (ainda não foi "
                                 "baixada ou o download falhou).\r\nPara conferi-lo, baixe a tabela em \"8 - CONFIGURAÇÃO DO "
                                 "SISTEMA\" > \"ATUALIZAR NCMS\", botão \"Atualizar Tabela NCM\".")
                      .arg(ncm));
            return;
        }
        aviso(r.semTabela ? QStringLiteral("NCM inválido! O NCM tem 8 dígitos, sem pontos.") : QStringLiteral("NCM não encontrado!"));
        qrProduto.setValue(QStringLiteral("ncm"), QVariant());
        edNcm->setFocus();
        // Stops the caller as well, with the focus already back on the NCM box.
        throw Abort();
    }
    // The CEST found for the NCM replaces the present one. If there is none, the user is told and
    // the CEST column stays as it was.
    if (r.cest)
        qrProduto.setValue(QStringLiteral("cest"), *r.cest);
    else
        aviso(QStringLiteral("CEST para o NCM informado não encontrada(o)!"));
}

// ---- Ingredients ----

void TfrmDetalheProduto::leIngredientes()
{
    // Emptied before the test, so that a form without a product shows no items of the one before.
    gridIngredientes->setRowCount(0);
    if (!qrProduto.isOpen() || qrProduto.isEmpty())
        return;
    // The left join keeps an item whose unit is missing, with an empty unit. The total is worked
    // out in the query: 0.250 at a cost of 8.00 gives 2.00, and a missing cost or quantity gives
    // 0.00.
    const Result r = conexao().exec(
        QStringLiteral("select mc.id_composicao, c.descricao, mc.quantidade, u.uni_003, c.valor_custo, "
                       "coalesce(c.valor_custo * mc.quantidade, 0.00) as custo_total from materiais_composicao mc "
                       "join composicao c on c.id_composicao = mc.id_composicao and c.id_empresa = mc.id_empresa "
                       "left join unidades u on u.uni_001 = c.id_unidade and u.emp_001 = c.id_empresa "
                       "where mc.id_material = :mat and mc.id_empresa = :emp order by mc.id_composicao"),
        Params{{QStringLiteral("mat"), qrProduto.asInt(QStringLiteral("mat_001"))}, {QStringLiteral("emp"), RecProj().iEmp}});
    // The text function is used just while the grid is filled, so it may hold r by reference. The
    // delete function lives on in the buttons and therefore captures the form alone.
    preencheGrade(
        gridIngredientes, r,
        [&r](int i) {
            return QStringList{r.field(i, 0).asString(), r.field(i, 1).asString(), r.field(i, 2).asQuantity().toBr(3),
                               r.field(i, 3).asString(), r.field(i, 4).asCurrency().toBr(2), r.field(i, 5).asCurrency().toBr(2)};
        },
        [this](int id) { btExcluirIngredienteClick(id); });
}

// Takes the cost from the composition on the connection, so the item has to be written or deleted
// before this is called. The resulting prices go to the row under edit and are stored with the
// product on saving.
void TfrmDetalheProduto::regraComposicao()
{
    if (!qrProduto.editando())
        return;
    const Currency custo = ObterCustoComposicao(conexao(), sessaoAtual(), qrProduto.asInt(QStringLiteral("mat_001")));
    aplicaPrecos([&](PrecosProduto &p) { RegrasPreco::custoComposicao(p, custo); });
}

// Looks up the typed code and keeps the item in m_ingrediente, which is what btInserirItemClick
// inserts. An empty box forgets the item and clears the labels without a message. A code that is
// not found clears the box, returns the focus and stops with Abort; a found one fills the labels
// and proposes a quantity of 1.
void TfrmDetalheProduto::edCodIngredienteExit()
{
    const QString t = edCodIngrediente->text().trimmed();
    if (t.isEmpty()) {
        m_ingrediente.reset();
        for (QLabel *l : {lbDescIngrediente, lbUnidadeIngrediente, lbCustoIngrediente})
            l->clear();
        return;
    }
    bool ok = false;
    // The box accepts digits alone but not a limited number of them: 99999999999 passes the
    // validator and does not fit an int, which ok reports.
    const int id = t.toInt(&ok);
    if (!ok) {
        aviso(QStringLiteral("Código inválido!"));
        edCodIngrediente->setFocus();
        throw Abort();
    }
    m_ingrediente = buscaIngrediente(conexao(), RecProj().iEmp, id);
    if (!m_ingrediente) {
        informacao(QStringLiteral("Item não encontrado!"));
        edCodIngrediente->clear();
        edCodIngrediente->setFocus();
        throw Abort();
    }
    lbDescIngrediente->setText(m_ingrediente->descricao);
    lbUnidadeIngrediente->setText(m_ingrediente->unidade);
    lbCustoIngrediente->setText(m_ingrediente->custo.toBr(2));
    edQtdIngrediente->setQuantidade(Quantity::fromInt(1));
}

void TfrmDetalheProduto::btBuscaIngredienteClick()
{
    if (!editandoExistente())
        return;
    edCodIngrediente->setFocus();
    TfrmBuscaRegistro busca(this,
                            QStringLiteral(" select c.id_composicao,   c.descricao,     u.uni_003,   c.valor_custo,  "
                                           "c.estoque_minimo  from composicao c  join unidades u on u.uni_001=c.id_unidade "
                                           "and u.emp_001=c.id_empresa "),
                            {0, 1, 2, 3, 4},
                            {QStringLiteral("Código"), QStringLiteral("Item"), QStringLiteral("Unidade"),
                             QStringLiteral("Valor Custo"), QStringLiteral("Estoque Min.")},
                            1, 0, QStringLiteral(" c.id_situacao=4 and c.id_empresa=") + QString::number(RecProj().iEmp));
    dialogs().exec(&busca);
    if (busca.Tag != 1)
        return;
    edCodIngrediente->setText(busca.valor_retorno.toString());
    // Called directly, since setText does not raise the exit signal. If the item is refused, the
    // Abort thrown there keeps the next line from moving on to the quantity.
    edCodIngredienteExit();
    edQtdIngrediente->setFocus();
}

// Adds the ingredient found before to the stored product. The checks run from the product to the
// item to the quantity, and the first that fails tells the user and leaves the entry as typed.
void TfrmDetalheProduto::btInserirItemClick()
{
    if (!editandoExistente()) {
        informacao(QStringLiteral("Antes de fazer a composição do produto, é necessário salvar o registro!"));
        return;
    }
    if (!m_ingrediente) {
        informacao(QStringLiteral("Não foi informado nenhum item a adicionar!"));
        edCodIngrediente->setFocus();
        return;
    }
    // The result may hold no value when the text does not read as a quantity. The check has to
    // refuse that case, because *q is read right after it.
    const std::optional<Quantity> q = edQtdIngrediente->quantidade();
    if (!quantidadeIngredienteValida(q)) {
        informacao(QStringLiteral("Quantidade inválida!"));
        edQtdIngrediente->setFocus();
        return;
    }
    gravaIngrediente(conexao(), RecProj().iEmp, qrProduto.asInt(QStringLiteral("mat_001")), m_ingrediente->id, *q);
    // Forgets the item together with the boxes, so a second press of the button finds nothing to
    // insert. The grid and the cost are then read from what was stored, which is why they come
    // after the write.
    m_ingrediente.reset();
    edCodIngrediente->clear();
    edQtdIngrediente->clear();
    for (QLabel *l : {lbDescIngrediente, lbUnidadeIngrediente, lbCustoIngrediente})
        l->clear();
    edCodIngrediente->setFocus();
    leIngredientes();
    regraComposicao();
}

// id_composicao was fixed in the row's button when the grid was filled. After the deletion the
// grid is rebuilt and the cost worked out again, in the same order as after an insert.
void TfrmDetalheProduto::btExcluirIngredienteClick(int id_composicao)
{
    if (!editandoExistente() || gridIngredientes->rowCount() == 0)
        return;
    if (!pergunta(QStringLiteral("Deseja excluir o registro? Esta ação não pode ser desfeita!"), QStringLiteral("Atenção")))
        return;
    excluiIngrediente(conexao(), RecProj().iEmp, qrProduto.asInt(QStringLiteral("mat_001")), id_composicao);
    leIngredientes();
    regraComposicao();
}

// ---- Optionals ----

void TfrmDetalheProduto::leOpcionais()
{
    // Emptied first for the same reason as the ingredients; the product's optionals are then
    // listed by their id, which is also what their delete buttons carry.
    gridOpcionais->setRowCount(0);
    if (!qrProduto.isOpen() || qrProduto.isEmpty())
        return;
    const Result r = conexao().exec(
        QStringLiteral("select mo.id_opcional, o.descricao, o.valor from materiais_opcional mo "
                       "join opcional o on o.id_opcional = mo.id_opcional and o.id_empresa = mo.id_empresa "
                       "where mo.id_material = :mat and mo.id_empresa = :emp order by mo.id_opcional"),
        Params{{QStringLiteral("mat"), qrProduto.asInt(QStringLiteral("mat_001"))}, {QStringLiteral("emp"), RecProj().iEmp}});
    preencheGrade(
        gridOpcionais, r,
        [&r](int i) {
            return QStringList{r.field(i, 0).asString(), r.field(i, 1).asString(), r.field(i, 2).asCurrency().toBr(2)};
        },
        [this](int id) { btExcluirOpcionalClick(id); });
}

// Follows the pattern of the ingredient box, with the result kept in m_opcional for
// btInserirOpcionalClick. No quantity is proposed, as an optional has none.
void TfrmDetalheProduto::edCodOpcionalExit()
{
    const QString t = edCodOpcional->text().trimmed();
    if (t.isEmpty()) {
        m_opcional.reset();
        lbDescOpcional->clear();
        lbValorOpcional->clear();
        return;
    }
    bool ok = false;
    const int id = t.toInt(&ok);
    if (!ok) {
        aviso(QStringLiteral("Código inválido!"));
        edCodOpcional->setFocus();
        throw Abort();
    }
    m_opcional = buscaOpcional(conexao(), RecProj().iEmp, id);
    if (!m_opcional) {
        informacao(QStringLiteral("Opcional não encontrado!"));
        edCodOpcional->clear();
        edCodOpcional->setFocus();
        throw Abort();
    }
    lbDescOpcional->setText(m_opcional->descricao);
    lbValorOpcional->setText(m_opcional->valor.toBr(2));
}

void TfrmDetalheProduto::btBuscaOpcionalClick()
{
    if (!editandoExistente())
        return;
    TfrmBuscaRegistro busca(this, QStringLiteral(" select o.id_opcional,   o.descricao,     o.valor  from opcional o"),
                            {0, 1, 2}, {QStringLiteral("Código"), QStringLiteral("Descrição"), QStringLiteral("Valor")}, 1, 0,
                            QStringLiteral(" o.id_situacao=4 and o.id_empresa=") + QString::number(RecProj().iEmp));
    dialogs().exec(&busca);
    if (busca.Tag != 1)
        return;
    edCodOpcional->setText(busca.valor_retorno.toString());
    // Direct call for the same reason as with the ingredients: a text set in code does not count
    // as leaving the box.
    edCodOpcionalExit();
}

void TfrmDetalheProduto::btInserirOpcionalClick()
{
    if (!editandoExistente()) {
        informacao(QStringLiteral("Antes de adicionar os opcionais do produto, é necessário salvar o registro!"));
        return;
    }
    if (!m_opcional) {
        informacao(QStringLiteral("Não foi informado nenhum opcional a adicionar!"));
        edCodOpcional->setFocus();
        return;
    }
    gravaOpcional(conexao(), RecProj().iEmp, qrProduto.asInt(QStringLiteral("mat_001")), m_opcional->id);
    m_opcional.reset();
    edCodOpcional->clear();
    lbDescOpcional->clear();
    lbValorOpcional->clear();
    edCodOpcional->setFocus();
    // Just the grid is read again. Unlike an ingredient, an optional sets off no price rule for
    // the product.
    leOpcionais();
}

void TfrmDetalheProduto::btExcluirOpcionalClick(int id_opcional)
{
    if (!editandoExistente() || gridOpcionais->rowCount() == 0)
        return;
    if (!pergunta(QStringLiteral("Deseja excluir o registro? Esta ação não pode ser desfeita!"), QStringLiteral("Atenção")))
        return;
    excluiOpcional(conexao(), RecProj().iEmp, qrProduto.asInt(QStringLiteral("mat_001")), id_opcional);
    leOpcionais();
}

// ---- Combo ----

void TfrmDetalheProduto::leCombo()
{
    gridCombo->setRowCount(0);
    if (!qrProduto.isOpen() || qrProduto.isEmpty())
        return;
    const Result r = conexao().exec(
        QStringLiteral("select mc.id_produto_combo, m.mat_004, m.mat_003, mc.quantidade, mc.preco_custo, mc.preco_venda "
                       "from materiais_combo mc join materiais m on m.mat_001 = mc.id_produto_combo and m.emp_001 = mc.id_empresa "
                       "where mc.id_material = :mat and mc.id_empresa = :emp order by m.mat_003"),
        Params{{QStringLiteral("mat"), qrProduto.asInt(QStringLiteral("mat_001"))}, {QStringLiteral("emp"), RecProj().iEmp}});
    // The first column of the result is the item's id, wanted for the delete button and not shown;
    // the texts start at field 1, the product's code.
    preencheGrade(
        gridCombo, r,
        [&r](int i) {
            return QStringList{r.field(i, 1).asString(), r.field(i, 2).asString(), r.field(i, 3).asCurrency().toBr(2),
                               r.field(i, 4).asCurrency().toBr(2), r.field(i, 5).asCurrency().toBr(2)};
        },
        [this](int id) { btExcluirComboClick(id); });
}

// The remembered id goes back to 0 with the boxes, so that the product of an earlier search is not
// inserted under a code typed later.
void TfrmDetalheProduto::limpaEntradaCombo()
{
    id_produto_combo = 0;
    for (QLineEdit *e : std::initializer_list<QLineEdit *>{edCodCombo, edQtdCombo, edCustoCombo, edVendaCombo})
        e->clear();
    lbDescCombo->clear();
}

// Looks the product up by its code. An empty box is left without a message; an unknown code clears
// the whole entry and stops with Abort. A found product fills in its id, cost and sale price with
// a quantity of 1, and these can still be changed before the item is added.
void TfrmDetalheProduto::edCodComboExit()
{
    pcPrincipal->setCurrentWidget(tsCombo);
    const QString codigo = edCodCombo->text();
    if (codigo.trimmed().isEmpty())
        return;
    const auto p = buscaProdutoCombo(conexao(), RecProj().iEmp, codigo);
    if (!p) {
        dialogs().message({QStringLiteral("PRODUTO NÃO ENCONTRADO, POR FAVOR INFORME UM PRODUTO QUE ESTEJA CADASTRADO!"),
                           QStringLiteral("ALERTA"), MsgIcon::Question, MsgButtons::Ok, MsgResult::Ok},
                          this);
        limpaEntradaCombo();
        edCodCombo->setFocus();
        throw Abort();
    }
    // The code is written back as the product has it, so the later check of the item works with
    // that form and not with what was typed.
    edCodCombo->setText(p->codigo);
    lbDescCombo->setText(p->descricao);
    id_produto_combo = p->id;
    edQtdCombo->setQuantidade(Quantity::fromInt(1));
    edCustoCombo->setValor(p->custo);
    edVendaCombo->setValor(p->venda);
}

void TfrmDetalheProduto::btBuscaComboClick()
{
    if (!editandoExistente())
        return;
    pcPrincipal->setCurrentWidget(tsCombo);
    edCodCombo->setFocus();
    // Products that are combos themselves are left out by the filter, as are those not in
    // situation 4, so this list does not offer a combo as an item of another.
    TfrmBuscaRegistro busca(this, QStringLiteral(" SELECT MAT_001, MAT_004,  MAT_003,  MAT_008,  MAT_012  FROM MATERIAIS MAT "),
                            {1, 2, 3, 4},
                            {QStringLiteral("Código"), QStringLiteral("Produto"), QStringLiteral("Preço Venda"),
                             QStringLiteral("Preço Custo")},
                            1, 1,
                            QStringLiteral("sit_001=4 and utiliza_combo=false and emp_001=") + QString::number(RecProj().iEmp),
                            800, 500, false, QString(), true);
    dialogs().exec(&busca);
    if (busca.Tag != 1)
        return;
    edCodCombo->setText(busca.valor_retorno.toString());
    edCodComboExit();
    edQtdCombo->setFocus();
}

void TfrmDetalheProduto::btInserirComboClick()
{
    if (!editandoExistente())
        return;
    // The entry is gathered into one item so that the check and the write see the same values.
    // id_produto comes from the last search and is 0 if there was none.
    ItemCombo item;
    item.codigo = edCodCombo->text();
    item.id_produto = id_produto_combo;
    item.quantidade = edQtdCombo->quantidade();
    item.custo = edCustoCombo->valor();
    item.venda = edVendaCombo->valor();
    const int combo = qrProduto.asInt(QStringLiteral("mat_001"));
    // The refusal itself says what to do next: esvaziaCodigo clears the whole entry, and campo
    // chooses the box to return to, with the code box for anything that is neither quantity nor
    // sale price.
    if (const auto r = verificaItemCombo(conexao(), RecProj().iEmp, combo, item)) {
        dialogs().message({r->mensagem, QStringLiteral("ALERTA"), MsgIcon::Question, MsgButtons::Ok, MsgResult::Ok}, this);
        if (r->esvaziaCodigo)
            limpaEntradaCombo();
        if (r->campo == CampoRecusa::Quantidade)
            edQtdCombo->setFocus();
        else if (r->campo == CampoRecusa::Venda)
            edVendaCombo->setFocus();
        else
            edCodCombo->setFocus();
        return;
    }
    gravaItemCombo(conexao(), RecProj().iEmp, combo, item);
    // The totals are read through the connection, so the item must have been written first. They
    // change the combo's prices in the row under edit, which are stored on saving.
    regraTotaisCombo();
    leCombo();
    limpaEntradaCombo();
    edCodCombo->setFocus();
}

// Works like the deletion of an ingredient, but what is recalculated is the combo's totals and not
// the cost of a composition.
void TfrmDetalheProduto::btExcluirComboClick(int id_produto)
{
    if (!editandoExistente() || gridCombo->rowCount() == 0)
        return;
    if (!pergunta(QStringLiteral("Deseja excluir o registro? Esta ação não pode ser desfeita!"), QStringLiteral("Atenção")))
        return;
    excluiItemCombo(conexao(), RecProj().iEmp, qrProduto.asInt(QStringLiteral("mat_001")), id_produto);
    regraTotaisCombo();
    leCombo();
}

void TfrmDetalheProduto::regraTotaisCombo()
{
    const auto [custo, venda] = totaisCombo(conexao(), RecProj().iEmp, qrProduto.asInt(QStringLiteral("mat_001")));
    // The names are captured with an initialiser because structured bindings cannot be captured
    // directly before C++20.
    aplicaPrecos([custo = custo, venda = venda](PrecosProduto &p) { RegrasPreco::totaisCombo(p, custo, venda); });
    // The sums cover cost and sale price. The term and wholesale prices of a combo are set to zero
    // each time, and their boxes are read-only in combo mode.
    qrProduto.setValue(QStringLiteral("valor_tabela2"), QVariant::fromValue(Currency()));
    qrProduto.setValue(QStringLiteral("valor_atacado"), QVariant::fromValue(Currency()));
}

// ---- Pictures, delivery menu, chart ----

void TfrmDetalheProduto::gridImagensClick(int linha)
{
    // The limits cover -1, which row gives for an item not in the list, and a number beyond the
    // files found when the folder was read.
    if (!qrProduto.editando() || linha < 0 || linha >= m_imagens.size())
        return;
    const QString arquivo = m_imagens[linha];
    imgSelecionada->setPixmap(QPixmap(arquivo).scaled(imgSelecionada->size(), Qt::KeepAspectRatio));
    // Stores the path of the file and not its content, unlike the menu photo. The picture
    // therefore has to stay in the folder to be shown later.
    qrProduto.setValue(QStringLiteral("arquivo_img"), arquivo);
}

// The stored path may point to a file that is no longer there. The preview is then cleared and the
// column left as it is.
void TfrmDetalheProduto::mostraImagemGravada()
{
    const QString arquivo = qrProduto.asString(QStringLiteral("arquivo_img"));
    if (!arquivo.isEmpty() && QFile::exists(arquivo))
        imgSelecionada->setPixmap(QPixmap(arquivo).scaled(imgSelecionada->size(), Qt::KeepAspectRatio));
    else
        imgSelecionada->clear();
}

// A function set in servicosCadastros() takes precedence; without one the folder is opened by the
// desktop.
void TfrmDetalheProduto::btAbrirPastaClick()
{
    if (servicosCadastros().abrePasta)
        servicosCadastros().abrePasta(pasta_imagens);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(pasta_imagens));
}

void TfrmDetalheProduto::btCarregarFotoClick()
{
    if (!qrProduto.editando())
        return;
    const auto arquivo = dialogs().chooseFile(
        {QStringLiteral("Carregar foto"), QString(), QStringLiteral("Imagens (*.png *.jpg *.jpeg *.bmp *.gif *.webp)")}, this);
    if (!arquivo)
        return;
    QFile f(*arquivo);
    if (!f.open(QIODevice::ReadOnly)) {
        aviso(QStringLiteral("Não foi possível abrir o arquivo ") + *arquivo + QStringLiteral("."));
        return;
    }
    // Decoded just to make sure that the file is an image. The bytes are stored as read, without
    // conversion, and the change of the column makes mostraFoto show them.
    const QByteArray bytes = f.readAll();
    QImage img;
    if (!img.loadFromData(bytes)) {
        aviso(QStringLiteral("O arquivo escolhido não é uma imagem."));
        return;
    }
    qrProduto.setValue(QStringLiteral("foto_cardapio"), bytes);
}

void TfrmDetalheProduto::btGrupoClick()
{
    ArgumentosTela a;
    a.owner = this;
    // The screen is created by name, so its class need not be known here, and a null result means
    // that it is not available. The pointer owns the dialog, so it is destroyed on leaving this
    // method and not left as a child of the form.
    std::unique_ptr<QDialog> tela(criaTela(QStringLiteral("TfrmGrupoIfood"), a));
    if (!tela) {
        informacao(textoTelaIndisponivel());
        return;
    }
    dialogs().exec(tela.get());
}

// Builds a new chart each time from the monthly sales up to today; without an open product the
// slices stay empty. The label joins month and quantity, while the size of a slice is taken from
// the quantity alone.
void TfrmDetalheProduto::leGrafico()
{
    m_fatias.clear();
    if (qrProduto.isOpen() && !qrProduto.isEmpty())
        m_fatias = vendasPorMes(conexao(), RecProj().iEmp, qrProduto.asInt(QStringLiteral("mat_001")), agora().date());
    auto *serie = new QPieSeries;
    for (const FatiaVendas &f : std::as_const(m_fatias)) {
        QPieSlice *s = serie->append(f.mes + QStringLiteral(": ") + f.quantidade.toBr(3), f.quantidade.toDouble());
        s->setLabelVisible(true);
    }
    auto *chart = new QChart;
    chart->addSeries(serie);
    chart->legend()->hide();
    // setChart gives the new chart to the view and hands the old one back to the caller. It must
    // be fetched before the exchange and deleted after it, or one chart would be left behind at
    // each load.
    QChart *antigo = chartVendas->chart();
    chartVendas->setChart(chart);
    delete antigo;
    // Hidden without slices, so the text lying in the same cell becomes visible.
    chartVendas->setVisible(!m_fatias.isEmpty());
}

// ---- Promotion page ----

void TfrmDetalheProduto::ckDiaClick()
{
    // Hands the tick to the promotion row first, then shows or hides that day's discounts. The
    // other boxes of the page are handed over with it, so values typed for another day are kept.
    if (qrPromocao.editando())
        dsPromocao.grava();
    AjustaPromocao();
}

void TfrmDetalheProduto::pcPrincipalChange(int pagina)
{
    // Compares the page itself and not its number, so the order of the tabs may change.
    if (pcPrincipal->widget(pagina) != tsPromocao)
        return;
    // A new promotion row starts with no weekday, no sale kind and a percent discount (iniciaPromocao); coming
    // back to the page keeps what was ticked since.
    if (qrProduto.state() == EstadoRegistro::Inserindo && !qrPromocao.editando())
        iniciaPromocao();
    AjustaPromocao();
}

} // namespace registers
