/*
 * Runs keyboard sale entry for the counter and, in the shared base class, for the checkout; the
 * base branches on pdv(). A typed code goes through edCodProdutoExit, which looks the product up
 * into qrBuscaItem, settles size, weight and price, and then either inserts at once or leads the
 * cursor through the open boxes to insereItem. insereItem writes the item, updates the total and
 * reloads the grid from the database. qrVenda holds the open sale and is empty without one. A
 * derived constructor creates its own actions first, then calls inicia, which builds the screen.
 */
#include "counter/uVendaBalcao.h"

#include "core/AppContext.h"
#include "core/Database.h"
#include "core/Dialogs.h"
#include "core/Permissoes.h"
#include "core/Projeto.h"
#include "core/RegistroTelas.h"
#include "core/uBuscaRegistro.h"
#include "core/uFuncoes.h"
#include "core/uMenu.h"
#include "counter/ControlesTela.h"
#include "counter/uPDVFechamento.h"
#include "counter/uVendaItemFracionado.h"
#include "counter/uVendaSelecaoTamanho.h"
#include "settings_print/Balanca.h"
#include "settings_print/ChavesConfiguracao.h"
#include "tables/uControleMesaItensAcoes.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace core;
namespace chaves = settings_print::chaves;

namespace counter {

namespace {

// Binds the :emp and :venda names shared by the two queries below. Both arguments are plain ints,
// so swapping them compiles: company first, sale second.
Params pv(int id_empresa, int id_venda)
{
    return Params{{QStringLiteral("emp"), id_empresa}, {QStringLiteral("venda"), id_venda}};
}

// The position of the size letter is added to 9, the column of tamanho_p in the item query: "G" is
// at position 2, so column 11, tamanho_g, is read. The order of this list and of the selected
// columns must change together. An unknown or blank letter gives an empty name.
QString nomeTamanho(const Result &r, int linha, const QString &tamanho)
{
    static const QStringList letras{QStringLiteral("P"), QStringLiteral("M"), QStringLiteral("G"), QStringLiteral("GG"),
                                    QStringLiteral("E")};
    const int k = letras.indexOf(tamanho);
    return k < 0 ? QString() : r.field(linha, 9 + k).asString();
}

} // namespace

// Columns are read by position, so a new one belongs at the end of the select. The join with
// materiais is inner: an item without its product row is not listed. The size names come by a left
// join on the company alone, so a company without them still gets its items, and the query counts
// on at most one such row per company.
QList<ItemVendaTela> lerItensVendaTela(Connection &c, int id_empresa, int id_venda, bool comTamanho)
{
    const Result r = c.exec(
        QStringLiteral("select vi.ite_001, vi.mat_001, vi.ite_002, coalesce(vi.ite_003, 0), coalesce(vi.desconto, 0), "
                       " coalesce(vi.ite_005, 0), m.mat_003, coalesce(vi.b_venda_tamanho, false), trim(coalesce(vi.tamanho, '')), "
                       " t.tamanho_p, t.tamanho_m, t.tamanho_g, t.tamanho_gg, t.tamanho_extra, coalesce(vi.ite_006, '') "
                       "from vendaitem vi join materiais m on m.mat_001 = vi.mat_001 and m.emp_001 = vi.emp_001 "
                       "left join desc_tamanho_material t on t.id_empresa = vi.emp_001 "
                       "where vi.ven_001 = :venda and vi.emp_001 = :emp and vi.sit_001 not in (0, 1, 2, 3) order by vi.ite_001"),
        pv(id_empresa, id_venda));
    QList<ItemVendaTela> out;
    for (int i = 0; i < r.rowCount(); ++i) {
        ItemVendaTela it;
        it.nro_item = r.field(i, 0).asInt();
        // The number the operator sees, counted over the listed rows without gaps, while nro_item
        // keeps the stored ite_001. If the second of three items is left out by its status, the
        // item with ite_001 3 is shown as number 2.
        it.ordem_item = i + 1;
        it.id_material = r.field(i, 1).asInt();
        it.qtdevenda = r.field(i, 2).asQuantity();
        it.vlrvenda = r.field(i, 3).asCurrency();
        it.desconto = r.field(i, 4).asCurrency();
        it.valor_total = r.field(i, 5).asCurrency();
        it.descricao_item = r.field(i, 6).asString();
        const QString tamanho = nomeTamanho(r, i, r.field(i, 8).asString().toUpper());
        // The name is added only when the caller wants it, the item was sold by size and the
        // letter has a name; otherwise the description stays as it is, without empty brackets.
        if (comTamanho && r.field(i, 7).asBool() && !tamanho.isEmpty())
            it.descricao_item += QStringLiteral(" (") + tamanho + QLatin1Char(')');
        it.observacao = r.field(i, 14).asString();
        out << it;
    }
    return out;
}

// The second column is 0 for a note and 1 for an option, so the final ordering puts an item's note
// before its options. The options half does not filter by item status; a row whose item is not
// listed finds no parent in linhaItemVenda, which matches by nro_item, and so is not shown.
QList<DetalheVendaTela> lerDetalhesVendaTela(Connection &c, int id_empresa, int id_venda)
{
    const Result r = c.exec(
        QStringLiteral("select ite_001, 0, 'Observações: ' || ite_006, 0.00 from vendaitem "
                       " where ven_001 = :venda and emp_001 = :emp and sit_001 not in (0, 1, 2, 3) and coalesce(trim(ite_006), '') <> '' "
                       "union all "
                       "select vio.id_vendaitem, 1, 'Opcional: ' || o.descricao, coalesce(o.valor, 0) from vendaitemopcional vio "
                       " join opcional o on o.id_opcional = vio.id_opcional and o.id_empresa = vio.id_empresa "
                       " where vio.id_venda = :venda and vio.id_empresa = :emp "
                       "order by 1, 2"),
        pv(id_empresa, id_venda));
    QList<DetalheVendaTela> out;
    for (int i = 0; i < r.rowCount(); ++i)
        out << DetalheVendaTela{r.field(i, 0).asInt(), r.field(i, 1).asInt(), r.field(i, 2).asString(), r.field(i, 3).asCurrency()};
    return out;
}

QColor TfrmVendaBase::corDesconto() { return QColor(255, 255, 50); }

// Adds a top-level row owned by the grid and hangs the matching details under it. The whole detail
// list is scanned, so the caller can pass the list of the entire sale with any of its items. A
// discount other than zero paints the full row.
QTreeWidgetItem *linhaItemVenda(QTreeWidget *grade, const ItemVendaTela &it, const QList<DetalheVendaTela> &detalhes,
                                bool valorDetalhe)
{
    auto *l = new QTreeWidgetItem(grade, {QString::number(it.ordem_item), it.descricao_item, it.qtdevenda.toBr(3), it.vlrvenda.toBr(2),
                                          it.valor_total.toBr(2)});
    if (!it.desconto.isZero())
        for (int k = 0; k < grade->columnCount(); ++k)
            l->setBackground(k, TfrmVendaBase::corDesconto());
    for (const DetalheVendaTela &d : detalhes)
        if (d.nro_item == it.nro_item)
            new QTreeWidgetItem(l, {QString(), d.texto, QString(), QString(), valorDetalhe ? d.valor.toBr(2) : QString()});
    return l;
}

namespace {

// Starts from the defaults of RegrasFluxoVenda. The counter sets no motivoCancelamento,
// clientePrimeiroItem or producaoAoFechar of its own, so a changed default in that struct changes
// the counter but not the checkout.
RegrasFluxoVenda regrasFluxo(TelaVenda t)
{
    RegrasFluxoVenda r;
    r.tela = t;
    if (t == TelaVenda::PDV) {
        r.direitoCancelamento = "b_cancelamento_pdv";
        r.motivoCancelamento = QStringLiteral("CANCELAMENTO PDV");
        r.clientePrimeiroItem = false; // asked when the sale opens
        r.producaoAoFechar = false;
    } else {
        r.direitoCancelamento = "b_cancelamento_balcao";
    }
    r.iconeSemVenda = MsgIcon::Information;
    r.totalMaiorValor = false; // the keyboard screens total fractional items as written
    return r;
}

} // namespace

TfrmVendaBase::TfrmVendaBase(QWidget *owner, TelaVenda t) : TfrmModelo(owner), FluxoVenda(this, regrasFluxo(t)), tela(t)
{
    // Delays the search by letters: starting the timer again while it runs restarts the 250 ms, so
    // quick typing leads to one search after the last key rather than one per letter.
    m_buscaLetras = new QTimer(this);
    m_buscaLetras->setSingleShot(true);
    m_buscaLetras->setInterval(250);
    connect(m_buscaLetras, &QTimer::timeout, this, [this] { guarded([this] { abreBuscaLetras(); }); });
}

TfrmVendaBase::~TfrmVendaBase() = default;

// Second half of the construction. The derived class must already have created acCancelaItem and
// filled m_acoesVendaAberta, because ValidaAcoes at the end uses them. The access and cash
// register checks stand before criaTela, ahead of building the screen and taking up a sale.
void TfrmVendaBase::inicia(const char *direito)
{
    Connection &c = conexao();
    const int usuario = RecProj().iUsuario;
    leConfiguracoesFluxo();
    // Each screen has its own setting keys. The branch for the checkout alone reads
    // bAlteraQuantidade, bAlteraQuantidadeBalanca and regraEtiqueta, the one for the counter alone
    // bVendaRapida and sCodificacaoEtiqueta; a value not read here keeps what it had before.
    if (pdv()) {
        bSenhaCancelamentoItens = chaves::CKEXIGIRSENHACANCELAMENTOITENSPDV.ler();
        bAlteraValorUnitario = chaves::CKALTERARVALORUNITARIOPDV.ler();
        bAlteraQuantidade = chaves::CKALTERARQTDPDV.ler();
        bPermiteDescontoItem = chaves::CKPERMITEDESCONTOITEMPDV.ler();
        bAlteraQuantidadeBalanca = chaves::CKPERMITEALTERARQUANTIDADEBALANCAPDV.ler();
        regraEtiqueta = regraEtiquetaConfigurada();
    } else {
        bSenhaCancelamentoItens = chaves::CKEXIGIRSENHACANCELAMENTOITENSBALCAO.ler();
        bAlteraValorUnitario = chaves::CKALTERARVALORUNITARIOBALCAO.ler();
        bPermiteDescontoItem = chaves::CKPERMITEDESCONTOITEMBALCAO.ler();
        bVendaRapida = chaves::CKVENDARAPIDA.ler();
        sCodificacaoEtiqueta = chaves::CKCODIFICACAOETIQUETA.ler().trimmed().toUpper();
        // Without a configured label coding the default of the scale library is used, so
        // leCodigoBalcao is not called with a blank one for lack of a setting.
        if (sCodificacaoEtiqueta.isEmpty())
            sCodificacaoEtiqueta = platform::TDAZuInStore::CodificacaoPadrao();
    }
    bUtilizaSelecaoPrecos = chaves::CKUTILIZAR_SELECAO_PRECOS.ler();
    bUtilizaBalanca = chaves::CKUTILIZABALANCA.ler();
    iTimeOutBalanca = chaves::EDBALANCATIMEOUT.ler();
    bAlteracaoPrecoUsuario = TemPermissao(c, Permissao("b_alteracao_precou_venda"), usuario);

    // The screen's own right (no supervisor can release it) and an open cash register.
    VerificaPermissaoAcesso(TemPermissao(c, Permissao(direito), usuario));
    VerificaCaixaAberto();

    // Must come before the sale is taken up: abreVenda and fechaVenda write to the grid, the
    // labels and the actions created here.
    criaTela();

    retomaVendaEmDigitacao();
    // The price box needs both the setting of the screen and the user's own right.
    // edCodProdutoExit repeats this test for each product, since a product may open the box by
    // itself.
    edValorUnitario->setEnabled(bAlteraValorUnitario && bAlteracaoPrecoUsuario);
    b_flag_busca_valida = false;

    if (bUtilizaBalanca) {
        // balanca stays null while the scale is switched off, which is why edCodProdutoExit tests
        // the pointer before weighing.
        balanca = std::make_unique<platform::TDAZuBAL>();
        settings_print::ConfiguraBalanca(*balanca);
        // A missing or unreadable speed or data bits keeps 9600 and 8, told once.
        bool baud = false, bits = false;
        // Parsed only to learn whether the two settings are readable; the numbers are thrown away
        // and the message quotes what balanca->Serial holds. The checkout gives no warning.
        chaves::CBBALANCABAUD.ler().trimmed().toInt(&baud);
        chaves::CBBALANCADATABITS.ler().trimmed().toInt(&bits);
        if (!pdv() && (!baud || !bits))
            aviso(QStringLiteral("A velocidade ou os bits de dados da balança não estão configurados corretamente. "
                                 "A balança será usada com %1 e %2 bits de dados.")
                      .arg(balanca->Serial.baud)
                      .arg(balanca->Serial.dataBits));
    }
    ValidaAcoes();
}

// Builds what both screens share. The boxes stand in the order in which Enter visits them: code,
// value, quantity at the checkout; code, quantity, value, note at the counter. The note box is not
// created for the checkout, so code common to both must test edObservacaoItem before using it.
void TfrmVendaBase::criaTela()
{
    using T = TfrmVendaBase;
    setWindowTitle(tituloComCabecalho(tela == TelaVenda::PDV ? QStringLiteral("PDV") : QStringLiteral("Venda Balcão")));
    auto *raiz = new QVBoxLayout(pnPrincipal);

    imgFundo = new QLabel(pnPrincipal);
    imgFundo->setObjectName(QStringLiteral("imgFundo"));
    imgFundo->setScaledContents(false);
    imgFundo->setAlignment(Qt::AlignCenter);

    lbDescricaoProduto = new QLabel(pnPrincipal);
    lbDescricaoProduto->setObjectName(QStringLiteral("lbDescricaoProduto"));
    lbTotalProduto = new QLabel(pnPrincipal);
    lbTotalProduto->setObjectName(QStringLiteral("lbTotalProduto"));
    lbTotalProduto->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    QFont grande = lbDescricaoProduto->font();
    grande.setPointSize(grande.pointSize() + 8);
    grande.setBold(true);
    lbDescricaoProduto->setFont(grande);
    lbTotalProduto->setFont(grande);
    auto *topo = new QHBoxLayout;
    topo->addWidget(lbDescricaoProduto, 1);
    topo->addWidget(lbTotalProduto);
    raiz->addLayout(topo);

    auto *linha = new QHBoxLayout;
    auto campo = [&](QLineEdit *&e, const char *nome, const QString &rotulo) {
        e = caixaComRotulo(pnPrincipal, linha, nome, rotulo, this, nome == QLatin1String("edObservacaoItem") ? 3 : 1);
    };
    campo(edCodProduto, "edCodProduto", QStringLiteral("CÓDIGO"));
    if (pdv()) {
        campo(edValorUnitario, "edValorUnitario", QStringLiteral("VALOR UNITÁRIO"));
        campo(edQuantidade, "edQuantidade", QStringLiteral("QUANTIDADE"));
    } else {
        campo(edQuantidade, "edQuantidade", QStringLiteral("QUANTIDADE"));
        campo(edValorUnitario, "edValorUnitario", QStringLiteral("VALOR UNITÁRIO"));
        campo(edObservacaoItem, "edObservacaoItem", QStringLiteral("OBSERVAÇÃO"));
        // The same 200 characters to which insereItem cuts the note; change both together.
        edObservacaoItem->setMaxLength(200);
    }
    raiz->addLayout(linha);

    grdItens = new QTreeWidget(pnPrincipal);
    grdItens->setObjectName(QStringLiteral("grdItens"));
    grdItens->setHeaderLabels({QStringLiteral("Item"), QStringLiteral("Descrição"), QStringLiteral("Qtde"),
                               QStringLiteral("Vlr. Unit."), QStringLiteral("Total")});
    grdItens->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    // The checkout loads no notes or options, so its rows have no children to expand.
    grdItens->setRootIsDecorated(!pdv());
    // Kept as a member so that criaBotoes can later place a column of buttons beside the grid.
    m_meio = new QHBoxLayout;
    m_meio->addWidget(grdItens, 1);
    raiz->addLayout(m_meio, 1);
    raiz->addWidget(imgFundo);

    auto *rodape = new QHBoxLayout;
    auto valor = [&](QLabel *&l, const char *nome, const QString &rotulo) {
        auto *col = new QVBoxLayout;
        col->addWidget(new QLabel(rotulo, pnPrincipal));
        l = new QLabel(pnPrincipal);
        l->setObjectName(QLatin1String(nome));
        l->setFont(grande);
        col->addWidget(l);
        rodape->addLayout(col);
    };
    valor(lbTotal, "lbTotal", pdv() ? QStringLiteral("TOTAL ITENS") : QStringLiteral("TOTAL"));
    valor(lbData, "lbData", QStringLiteral("DATA"));
    valor(lbCliente, "lbCliente", QStringLiteral("CLIENTE"));
    valor(lbCpf, "lbCpf", QStringLiteral("CPF"));
    // Both screens show the sale's nro_venda here; only the caption differs.
    valor(lbNroVenda, "lbNroVenda", pdv() ? QStringLiteral("VENDA") : QStringLiteral("Painel de senha:"));
    raiz->addLayout(rodape);

    acAberturaVenda = novaAcao("acAberturaVenda", QStringLiteral("Abertura [F1]"), QKeySequence(Qt::Key_F1), &T::acAberturaVendaExecute);
    acPesquisarItem = novaAcao("acPesquisarItem", pdv() ? QStringLiteral("[F2] Pesquisar Produto") : QStringLiteral("Inserir item [F2]"),
                               QKeySequence(Qt::Key_F2), &T::acPesquisarItemExecute);
    acAbreBuscaCliente = novaAcao("acAbreBuscaCliente", pdv() ? QStringLiteral("[F4] Informar Cliente / CPF") : QStringLiteral("Cliente/CPF [F4]"),
                                  QKeySequence(Qt::Key_F4), &T::acAbreBuscaClienteExecute);
    acFecharVenda = novaAcao("acFecharVenda", pdv() ? QStringLiteral("[F6] Finalizar Venda") : QStringLiteral("&Finalizar venda [F6]"),
                             QKeySequence(Qt::Key_F6), &T::acFecharVendaExecute);
    acConsultarProduto = novaAcao("acConsultarProduto", pdv() ? QStringLiteral("[F7] Consultar Produto") : QStringLiteral("Consultar Produto [F7]"),
                                  QKeySequence(Qt::Key_F7), &T::acConsultarProdutoExecute);
    acCancelarVenda = novaAcao("acCancelarVenda", pdv() ? QStringLiteral("[F8] Cancela Venda") : QStringLiteral("Cancelar venda [F8]"),
                               QKeySequence(Qt::Key_F8), &T::acCancelarVendaExecute);
    acDescontoItem = novaAcao("acDescontoItem", pdv() ? QStringLiteral("[Ctrl+D] Desconto no Item ") : QStringLiteral("Desconto no item [Ctrl+D]"),
                              QKeySequence(Qt::CTRL | Qt::Key_D), &T::acDescontoItemExecute);
    acAbreGaveta = novaAcao("acAbreGaveta", pdv() ? QStringLiteral("[Ctrl+G] Abre a Gaveta") : QString(),
                            QKeySequence(Qt::CTRL | Qt::Key_G), &T::acAbreGavetaExecute);
    // At the counter this action is named acMenu and the next one acPdv, and neither has a key,
    // F11 there being taken by acInsereProdutoFracionado. criaBotoes builds button names from
    // these, so the buttons become btMenu and btPdv.
    acSalvaVenda = novaAcao(pdv() ? "acSalvaVenda" : "acMenu", pdv() ? QStringLiteral("[F11] Salvar Venda") : QStringLiteral("Salvar Venda"),
                            pdv() ? QKeySequence(Qt::Key_F11) : QKeySequence(), &T::acSalvaVendaExecute);
    acBuscarVenda = novaAcao(pdv() ? "acBuscarVenda" : "acPdv", pdv() ? QStringLiteral("[F12] Buscar Venda") : QStringLiteral("Buscar Venda"),
                             pdv() ? QKeySequence(Qt::Key_F12) : QKeySequence(), &T::acBuscarVendaExecute);

    btSair = novoBotao("btSair", QStringLiteral("Sair"));
    connect(btSair, &QPushButton::clicked, this, &TfrmVendaBase::reject);

    pmVenda = new QMenu(this);
    pmVenda->setObjectName(QStringLiteral("pmVenda"));
    pmVenda->addAction(acFecharVenda);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) { pmVenda->popup(mapToGlobal(p)); });
}

// The picture and the first focus are set on the first showing only, because Qt can send further
// show events to the same window, and a later one must not move the cursor in the middle of an
// entry. A missing or unreadable picture just leaves imgFundo empty.
void TfrmVendaBase::showEvent(QShowEvent *ev)
{
    TfrmModelo::showEvent(ev);
    if (m_mostrado)
        return;
    m_mostrado = true;
    const QString figura = appPath(pdv() ? QStringLiteral("imagens/logoPDV.png") : QStringLiteral("imagens/fundoVenda1.png"));
    QPixmap p;
    if (QFileInfo::exists(figura) && p.load(figura))
        imgFundo->setPixmap(p.scaled(400, 200, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    if (pdv())
        edCodProduto->clear();
    vaiPara(Etapa::Codigo);
}

// ---- sale ----

void TfrmVendaBase::abreVenda(int id_venda)
{
    // Assigned first because carregaItens reads the items by qrVenda->ven_001.
    qrVenda = armazem().le(id_venda);
    carregaItens();
    ValidaAcoes();
}

// Takes the sale off the screen and writes nothing to the database. qrVenda is emptied first, so
// that carregaItens takes its branch without a sale and clears the lists, the grid and the labels.
void TfrmVendaBase::fechaVenda()
{
    qrVenda.reset();
    fechaBusca();
    carregaItens();
    ValidaAcoes();
}

// Rebuilds the grid from the database instead of patching rows, so changes made by the item
// dialogs are picked up too. The last item becomes the current one. The checkout asks for neither
// size names nor details.
void TfrmVendaBase::carregaItens()
{
    grdItens->clear();
    if (!qrVenda) {
        qrVendaItem.clear();
        qrVendaItemOpcional.clear();
        mostraVenda();
        return;
    }
    Connection &c = conexao();
    qrVendaItem = lerItensVendaTela(c, RecProj().iEmp, qrVenda->ven_001, !pdv());
    qrVendaItemOpcional = pdv() ? QList<DetalheVendaTela>() : lerDetalhesVendaTela(c, RecProj().iEmp, qrVenda->ven_001);
    QTreeWidgetItem *ultimo = nullptr;
    for (const ItemVendaTela &it : qrVendaItem) {
        ultimo = linhaItemVenda(grdItens, it, qrVendaItemOpcional, true);
    }
    grdItens->expandAll();
    if (ultimo)
        grdItens->setCurrentItem(ultimo);
    mostraVenda();
}

// The total shown is the one held in qrVenda, not a sum over the grid rows. Without a sale the
// labels are emptied, but mostraEstado still runs.
void TfrmVendaBase::mostraVenda()
{
    if (!qrVenda) {
        for (QLabel *l : {lbTotal, lbData, lbCliente, lbCpf, lbNroVenda})
            l->clear();
        mostraEstado();
        return;
    }
    lbTotal->setText(qrVenda->total_venda.toBr(2));
    lbData->setText(qrVenda->data_cadastro.toString(QStringLiteral("dd/MM/yyyy")));
    lbCliente->setText(qrVenda->nome_cliente);
    lbCpf->setText(qrVenda->cpf_cliente);
    lbNroVenda->setText(QString::number(qrVenda->nro_venda));
    mostraEstado();
}

// acAberturaVenda is the opposite of the rest: enabled only while no sale is open.
// m_acoesVendaAberta carries the further actions of a derived screen that need an open sale. The
// buttons follow through the changed signal connected in criaBotoes.
void TfrmVendaBase::ValidaAcoes()
{
    const bool aberta = vendaAberta();
    acCancelaItem->setEnabled(aberta);
    acAbreBuscaCliente->setEnabled(aberta);
    acFecharVenda->setEnabled(aberta);
    acCancelarVenda->setEnabled(aberta);
    acDescontoItem->setEnabled(aberta);
    acAberturaVenda->setEnabled(!aberta);
    for (QAction *a : m_acoesVendaAberta)
        a->setEnabled(aberta);
}

// With bSolicitaCliente on, the checkout asks for the customer as soon as the sale is open. The
// counter does not ask here; insereItem calls pedeClientePrimeiroItem after writing an item.
void TfrmVendaBase::NovoRegistro(const NovaVenda &entrada)
{
    iniciaVenda(entrada);
    carregaItens();
    ValidaAcoes();
    if (pdv() && bSolicitaCliente)
        acAbreBuscaClienteExecute();
}

void TfrmVendaBase::acAberturaVendaExecute()
{
    if (vendaAberta()) {
        informacao(QStringLiteral("Venda já encontra-se aberta!"));
        return;
    }
    NovoRegistro();
}

// The checkout refuses a missing sale or one without active items here, while the counter goes
// straight to colocaEmEspera. Once the sale is on hold a new one is opened at once, on both
// screens.
void TfrmVendaBase::acSalvaVendaExecute()
{
    if (pdv()) {
        if (!qrVenda) {
            aviso(QStringLiteral("Não existe venda para ser fechada!"));
            return;
        }
        if (armazem().itensAtivos(qrVenda->ven_001) == 0) {
            aviso(QStringLiteral("Não existem produtos na venda!"));
            return;
        }
    }
    if (colocaEmEspera())
        NovoRegistro();
}

// This method itself asks for confirmation at the checkout only. A "no" leaves the sale and the
// cursor where they were.
void TfrmVendaBase::acCancelarVendaExecute()
{
    if (!qrVenda)
        return;
    if (pdv() && !pergunta(QStringLiteral("Confirma o cancelamento da venda atual?")))
        return;
    cancelaVendaAtual();
    vaiPara(Etapa::Codigo);
}

void TfrmVendaBase::acFecharVendaExecute()
{
    if (!qrVenda)
        return;
    if (pdv() && armazem().itensAtivos(qrVenda->ven_001) == 0) {
        informacao(QStringLiteral("Esta venda não possui itens!"));
        return;
    }
    // encerraVenda gets the closing dialog as a callback and works with its Tag, which is 1 after
    // a closing. The dialog lives only inside the callback. Its constructor can refuse with
    // core::Abort, for instance when no cash register is open, and then no dialog appears.
    const bool fechada = encerraVenda([this](int ven_001) {
        TfrmPDVFechamento f(this, ven_001);
        dialogs().exec(&f);
        return f.Tag;
    });
    // After a closing the counter has a new sale open at once; the checkout stays without one
    // until F1 or the next code, since edCodProdutoExit opens a sale when there is none.
    if (fechada) {
        fechaVenda();
        if (!pdv())
            NovoRegistro();
    }
    vaiPara(Etapa::Codigo);
}

// The Sair button ends here too, so podeFechar can keep the screen open whichever way the dialog
// is rejected.
void TfrmVendaBase::reject()
{
    if (podeFechar())
        TfrmModelo::reject();
}

// ---- item entry ----

bool TfrmVendaBase::eventFilter(QObject *obj, QEvent *ev)
{
    // Keys other than Enter typed in the code box go to teclaCodigo first and reach the box only
    // when it does not consume them.
    if (obj == edCodProduto && ev->type() == QEvent::KeyPress && !ehEnter(ev)) {
        bool consumida = false;
        guarded([&] { consumida = teclaCodigo(static_cast<QKeyEvent *>(ev)); });
        if (consumida)
            return true;
    }
    if (!ehEnter(ev))
        return TfrmModelo::eventFilter(obj, ev);
    if (obj == edCodProduto)
        guarded([this] { edCodProdutoEnter(); });
    else if (obj == edQuantidade)
        guarded([this] { edQuantidadeEnter(); });
    else if (obj == edValorUnitario)
        guarded([this] { edValorUnitarioEnter(); });
    else if (obj == edObservacaoItem)
        guarded([this] { edObservacaoItemEnter(); });
    else
        return TfrmModelo::eventFilter(obj, ev);
    // Enter in one of the entry boxes ends here even when the step did nothing, so neither the box
    // nor the dialog reacts to it a second time.
    return true;
}

// Maps an entry step to its box. The result may be null, as the checkout has no note box, so
// callers test it.
static QLineEdit *caixaDa(const TfrmVendaBase &f, TfrmVendaBase::Etapa e)
{
    switch (e) {
    case TfrmVendaBase::Etapa::Codigo: return f.edCodProduto;
    case TfrmVendaBase::Etapa::Quantidade: return f.edQuantidade;
    case TfrmVendaBase::Etapa::Valor: return f.edValorUnitario;
    case TfrmVendaBase::Etapa::Observacao: return f.edObservacaoItem;
    }
    return nullptr;
}

bool TfrmVendaBase::podeReceber(Etapa e) const
{
    const QLineEdit *c = caixaDa(*this, e);
    return c && c->isEnabled();
}

// The contents are selected so that typing replaces the old value. The box is not checked for
// being enabled; where it may be locked, callers ask podeReceber first.
void TfrmVendaBase::vaiPara(Etapa e)
{
    m_etapa = e;
    if (QLineEdit *c = caixaDa(*this, e)) {
        c->setFocus();
        c->selectAll();
    }
}

// Ends the current product, not the sale. Clearing b_flag_busca_valida makes a later Enter in the
// quantity or value box go back to the code. The label marks flag_etiqueta_balanca and
// sValorTotalBalanca are left alone on purpose; the next code read replaces them.
void TfrmVendaBase::fechaBusca()
{
    qrBuscaItem.reset();
    b_flag_busca_valida = false;
    tamanhoSelecionado = false;
    lbDescricaoProduto->clear();
    lbTotalProduto->clear();
    if (pdv()) {
        edValorUnitario->setText(QStringLiteral("0,00"));
        // m_insercaoDireta still describes the last code here, because edCodProdutoExit calls this
        // method before it clears the mark.
        edQuantidade->setText(m_insercaoDireta ? QStringLiteral("1,00") : QStringLiteral("0,00"));
    } else {
        edQuantidade->clear();
        edValorUnitario->clear();
    }
}

void TfrmVendaBase::mostraBusca()
{
    if (!qrBuscaItem)
        return;
    lbDescricaoProduto->setText(qrBuscaItem->descricao);
    edQuantidade->setText(qrBuscaItem->quantidade.toBr(3));
    edValorUnitario->setText(qrBuscaItem->valor_unit.toBr(2, false));
    // At the counter the total printed on a scale label wins over the calculation, because the two
    // may differ by a cent. Without such a total, 0,455 at 12,90 gives 5,8695 and shows 5,87.
    // insereItem makes the same choice.
    const core::Currency total = flag_etiqueta_balanca && !pdv() && !sValorTotalBalanca.isEmpty()
                                     ? Currency::fromString(sValorTotalBalanca)
                                     : (qrBuscaItem->quantidade * qrBuscaItem->valor_unit).round2();
    lbTotalProduto->setText(total.toBr(2));
}

void TfrmVendaBase::adiaBuscaLetras()
{
    m_buscaLetras->start();
}

bool TfrmVendaBase::buscaLetrasPendente() const
{
    return m_buscaLetras->isActive();
}

void TfrmVendaBase::abreBuscaLetras()
{
    // Enter and F2 come here while the timer is still running; without the stop it would fire
    // later and start the search again.
    m_buscaLetras->stop();
    // Not over another window of the screen (the letters stay in the box).
    QWidget *modal = QApplication::activeModalWidget();
    // This screen can itself be the active modal window, hence the comparison with window().
    if (modal && modal != window())
        return;
    const QString texto = edCodProduto->text().trimmed();
    edCodProduto->clear();
    if (!texto.isEmpty())
        PesquisaProduto(texto);
}

// Decides what Enter in the code box means. Waiting letters are searched at once instead of being
// read as a code; otherwise the checkout hands over whatever was typed, while the counter first
// tells codes from text.
void TfrmVendaBase::edCodProdutoEnter()
{
    if (buscaLetrasPendente()) {
        abreBuscaLetras();
        return;
    }
    const QString texto = edCodProduto->text().trimmed();
    if (pdv()) {
        if (texto.isEmpty())
            return;
        // Clears the box on the way out even when edCodProdutoExit leaves by throwing Abort.
        const auto limpa = qScopeGuard([this] { edCodProduto->clear(); });
        edCodProdutoExit(texto);
        return;
    }
    // Without quick sale, text that is no code opens the search, and Enter on an empty box
    // finishes a sale that has items, unless the last code was a scale label. In quick sale both
    // inputs are ignored by the test below.
    if (!bVendaRapida) {
        if (!texto.isEmpty() && !ehCodigo(texto)) {
            PesquisaProduto(texto);
            return;
        }
        if (texto.isEmpty()) {
            if (!flag_etiqueta_balanca && qrVenda && !qrVendaItem.isEmpty())
                acFecharVendaExecute();
            return;
        }
    }
    if (texto.isEmpty() || !ehCodigo(texto))
        return;
    edCodProdutoExit(texto);
}

void TfrmVendaBase::edCodProdutoExit(const QString &texto)
{
    // The dialogs opened below run their own event loops, so this method could be entered again
    // halfway through. A second call returns at once and leaves qrBuscaItem and the boxes to the
    // first; the guard releases the mark on a throw as well.
    if (m_entrando)
        return;
    m_entrando = true;
    const auto fim = qScopeGuard([this] { m_entrando = false; });
    Connection &c = conexao();
    const int emp = RecProj().iEmp;
    fechaBusca();
    m_insercaoDireta = false;
    // A refusal clears the code and the product line.
    auto recusa = [this](const QString &mensagem, bool avisoIcone = false) {
        // An empty message means the reason has already been shown or nothing is to be said; the
        // boxes are reset all the same.
        if (avisoIcone)
            aviso(mensagem);
        else if (!mensagem.isEmpty())
            informacao(mensagem);
        fechaBusca();
        edCodProduto->clear();
        vaiPara(Etapa::Codigo);
        // A call to recusa does not return, so the lines after it may rely on the condition it
        // tested, such as qrBuscaItem being filled.
        throw Abort();
    };
    // The sale has to exist before the lookup, which takes its ven_001. On a sale already open,
    // the counter renews the date of the record in memory with each code.
    if (!qrVenda)
        NovoRegistro();
    else if (!pdv())
        qrVenda->data_cadastro = QDateTime::currentDateTime();

    CodigoLido l;
    try {
        l = pdv() ? leCodigoPDV(c, emp, texto, regraEtiqueta) : leCodigoBalcao(c, emp, texto, sCodificacaoEtiqueta);
    } catch (const CodigoRecusado &e) {
        recusa(e.mensagem);
    } catch (const Abort &) {
        recusa({});
    }
    // These marks outlive this call: mostraBusca and insereItem use the label's total, and
    // edCodProdutoEnter looks at the flag on the next Enter. A code that is not a label resets
    // them.
    flag_etiqueta_balanca = l.etiqueta;
    sValorTotalBalanca = l.total_etiqueta ? l.total_etiqueta->toString(2) : QString();
    if (l.etiqueta && !pdv())
        squantidade = l.quantidade.toBr(3);

    qrBuscaItem = pdv() ? buscaProdutoPDV(c, emp, qrVenda->ven_001, l.codigo) : buscaProdutoBalcao(c, emp, qrVenda->ven_001, l.codigo);
    if (!qrBuscaItem)
        recusa(QStringLiteral("Produto não encontrado!"));
    // p refers into qrBuscaItem, so it must not be used after fechaBusca, which empties it.
    tables::ProdutoLancamento &p = *qrBuscaItem;
    if (pdv() && p.situacao == 3)
        recusa(QStringLiteral("Não foi possível fazer a venda desse produto, pois se encontra inativo!"), true);

    // After the lookup: the boxes, the size, the scale.
    tamanhoSelecionado = false;
    edValorUnitario->setEnabled(bAlteraValorUnitario && bAlteracaoPrecoUsuario);
    // A product that demands a price at the sale opens the price box even when the setting or the
    // user's right would keep it locked.
    if (!edValorUnitario->isEnabled() && p.b_exige_alterar_preco_venda)
        edValorUnitario->setEnabled(true);
    // At the checkout, goods sold by weight and other goods follow separate settings. The counter
    // starts with the box open, and the scale or quick sale may lock it further down.
    if (pdv())
        edQuantidade->setEnabled(p.b_peso_balanca ? bAlteraQuantidadeBalanca : bAlteraQuantidade);
    else
        edQuantidade->setEnabled(true);
    if (p.b_venda_tamanho) {
        std::unique_ptr<TfrmVendaSelecaoTamanho> f;
        try {
            f = TfrmVendaSelecaoTamanho::Create(this, p.id_material);
        } catch (const Abort &) {
            recusa({}); // told by the picker
        }
        dialogs().exec(f.get());
        // Leaving the picker without a choice does not refuse the product; it goes on without a
        // size.
        if (f->Tag == 1) {
            p.aplicaTamanho(f->tamanho);
            tamanhoSelecionado = !pdv();
        }
    }
    // A label settles the quantity itself in the branches below, so the scale is read only for a
    // product sold by weight whose code was not a label, and only when a scale is in use.
    const bool pesaAgora = p.b_peso_balanca && bUtilizaBalanca && balanca && !l.etiqueta;
    if (pesaAgora) {
        // A weighed quantity is locked at the counter; the checkout opens it under its own
        // setting.
        edQuantidade->setEnabled(pdv() && bAlteraQuantidadeBalanca);
        const Quantity peso = settings_print::LeituraPesoBalanca(*balanca, iTimeOutBalanca, p.tara_balanca);
        // A reading of zero or less refuses the product without a message from here, and the
        // counter's note is dropped with it.
        if (peso <= Quantity()) {
            if (edObservacaoItem)
                edObservacaoItem->clear();
            recusa({});
        }
        p.quantidade = peso;
    } else if (pdv() && l.etiqueta) {
        try {
            // Worked out from the label together with the product, so it has to come after the
            // lookup and the choice of size.
            p.quantidade = quantidadeEtiquetaPDV(l, p);
        } catch (const CodigoRecusado &e) {
            recusa(e.mensagem);
        }
    } else {
        p.quantidade = l.quantidade;
    }
    // Set once the quantity is settled, since the Enter handlers of the quantity and value boxes
    // insist on it. A refusal over the price clears it again through fechaBusca.
    b_flag_busca_valida = true;

    // The price: the happy hour of the screen's kind, else the price picker (the counter's also without the
    // price setting, unless a size was chosen with it).
    OrigemPreco origem = OrigemPreco::Cadastro;
    try {
        origem = acertaPreco(p, pdv() ? bUtilizaSelecaoPrecos : !(bUtilizaSelecaoPrecos && tamanhoSelecionado));
    } catch (const Abort &) {
        recusa({}); // no positive price, told by the picker
    }
    if (origem == OrigemPreco::Cadastro)
        tamanhoSelecionado = false;
    // In quick sale the quantity stays as read, except for goods weighed on the scale, whose box
    // keeps the state set above.
    if (bVendaRapida && !(p.b_peso_balanca && bUtilizaBalanca))
        edQuantidade->setEnabled(false);
    mostraBusca();

    m_insercaoDireta = l.direto;
    // Nothing is left to edit, or the code asks for direct insertion. For example, in quick sale
    // with the price locked both boxes are disabled, so a typed code becomes an item without
    // another Enter.
    const bool agora = (!edValorUnitario->isEnabled() && !edQuantidade->isEnabled()) || l.direto;
    if (!agora) {
        // The same order as the boxes in criaTela and as the steps of the Enter handlers; a locked
        // box is skipped.
        const Etapa primeira = pdv() ? Etapa::Valor : Etapa::Quantidade;
        const Etapa segunda = pdv() ? Etapa::Quantidade : Etapa::Valor;
        if (podeReceber(primeira)) {
            vaiPara(primeira);
            return;
        }
        if (podeReceber(segunda)) {
            vaiPara(segunda);
            return;
        }
    }
    // Reached with nothing to edit. Quick sale passes false, so the text in the note box stays for
    // the next items; the counter without quick sale still stops at the note.
    if (pdv() || bVendaRapida)
        insereItem(!bVendaRapida);
    else
        vaiPara(Etapa::Observacao);
}

void TfrmVendaBase::edQuantidadeEnter()
{
    // After an insertion or a refusal the flag is false, so an Enter left over in this box goes
    // back to the code instead of inserting again.
    if (!b_flag_busca_valida || !qrBuscaItem || !qrVenda) {
        vaiPara(Etapa::Codigo);
        return;
    }
    // Quantity is the last box of the checkout, so Enter inserts. The counter still has the value,
    // if it is open, and the note ahead.
    if (pdv()) {
        insereItem(true);
        return;
    }
    vaiPara(podeReceber(Etapa::Valor) ? Etapa::Valor : Etapa::Observacao);
}

void TfrmVendaBase::edValorUnitarioEnter()
{
    if (!b_flag_busca_valida || !qrBuscaItem || !qrVenda) {
        vaiPara(Etapa::Codigo);
        return;
    }
    // At the checkout the quantity follows the value; when it is locked, this was the last step
    // and the item goes in.
    if (pdv()) {
        if (podeReceber(Etapa::Quantidade))
            vaiPara(Etapa::Quantidade);
        else
            insereItem(true);
        return;
    }
    vaiPara(Etapa::Observacao);
}

void TfrmVendaBase::edObservacaoItemEnter()
{
    insereItem(true);
}

// Common end of the entry paths. Quantity and price are taken from the boxes, not from
// qrBuscaItem, so what the operator typed counts. limpaObservacao set to false keeps the note for
// the next item.
void TfrmVendaBase::insereItem(bool limpaObservacao)
{
    if (!qrVenda)
        return;
    if (!qrBuscaItem) {
        vaiPara(Etapa::Codigo);
        return;
    }
    Quantity q;
    Currency unit;
    if (const ErroItem e = leQuantidadeValor(edQuantidade->text(), edValorUnitario->text(), q, unit); e != ErroItem::Nenhum) {
        informacao(textoErroItem(e));
        // Goes back to the box at fault with the product still loaded, so the operator can correct
        // it; if that box is locked, only the code is left to go to.
        const Etapa volta = e == ErroItem::Quantidade ? Etapa::Quantidade : Etapa::Valor;
        vaiPara(podeReceber(volta) ? volta : Etapa::Codigo);
        return;
    }
    // The checkout sells without stock under the same setting as the tables ("Vender sem Estoque").
    if (pdv() && qrBuscaItem->estoque <= Quantity() && !chaves::CKVENDERSEMESTOQUE.ler()) {
        aviso(QStringLiteral("Produto sem estoque!"));
        fechaBusca();
        edCodProduto->clear();
        vaiPara(Etapa::Codigo);
        return;
    }
    ItemVenda i = itemDoProduto(*qrBuscaItem, qrVenda->ven_001, q, unit,
                                edObservacaoItem ? edObservacaoItem->text().left(200) : QString());
    // The rule of mostraBusca once more: the label's own total at the counter, otherwise quantity
    // times price rounded to two places. Keep the two in step, or the stored total is figured
    // differently from the one on the screen.
    i.valor_total = flag_etiqueta_balanca && !pdv() && !sValorTotalBalanca.isEmpty() ? Currency::fromString(sValorTotalBalanca)
                                                                                    : (q * unit).round2();
    EscritorItemVenda(conexao(), sessaoAtual(), tela).InsereVendaItem(i);
    pedeClientePrimeiroItem();
    // Before the reload, because carregaItens ends in mostraVenda, which prints the total held by
    // the sale.
    AtualizaTotalVenda();
    carregaItens();
    fechaBusca(); // the label mark stays until the next code: an Enter right after a label does not finish the sale
    if (edObservacaoItem && limpaObservacao)
        edObservacaoItem->clear();
    edCodProduto->clear();
    vaiPara(Etapa::Codigo);
}

// The company's active products for the search and the view.
void TfrmVendaBase::PesquisaProduto(const QString &texto)
{
    // Stops waiting letters from opening a second search while this one is up. The chosen code
    // then goes through edCodProdutoExit just like a typed one.
    m_buscaLetras->stop();
    vaiPara(Etapa::Codigo);
    const QString estoque = QStringLiteral(", coalesce((select s.quantidade from setor_estoque_material s where s.id_material = MAT.MAT_001 "
                                           "and s.id_empresa = MAT.EMP_001 and s.id_setor = MAT.ID_SETOR), 0.0) as estoque, fn_situacoes(MAT.SIT_001) ");
    QStringList titulos{QStringLiteral("Código"), QStringLiteral("Produto"), QStringLiteral("Categoria"), QStringLiteral("Unidade"),
                        QStringLiteral("Preço")};
    QVector<int> visiveis{1, 2, 3, 4, 5};
    // The checkout shows two more columns. They are the seventh and eighth of the select, indexes
    // 6 and 7, so the SQL fragment, the titles and the visible indexes must be changed together.
    // Index 0, MAT_001, is not shown.
    if (pdv()) {
        titulos << QStringLiteral("Estoque") << QStringLiteral("Situação");
        visiveis << 6 << 7;
    }
    TfrmBuscaRegistro busca(this,
                            QStringLiteral("SELECT MAT.MAT_001, MAT.MAT_004, MAT.MAT_003, CAT.CAT_002, UNI.UNI_002, MAT.MAT_008 ") +
                                (pdv() ? estoque : QString()) +
                                QStringLiteral("FROM MATERIAIS MAT LEFT OUTER JOIN UNIDADES UNI ON (UNI.EMP_001 = MAT.EMP_001) "
                                               "AND (UNI.UNI_001 = MAT.UNI_001) LEFT OUTER JOIN CATEGORIA CAT ON "
                                               "(CAT.EMP_001 = MAT.EMP_001) AND (CAT.CAT_001 = MAT.CAT_001)"),
                            visiveis, titulos, 1, 1, QStringLiteral(" MAT.sit_001=4 and MAT.emp_001=") + QString::number(RecProj().iEmp),
                            800, 500, false, QStringLiteral("MAT.MAT_003"), true);
    busca.edBusca->setText(texto);
    dialogs().exec(&busca);
    // Without a choice nothing is inserted, and the counter also empties the code box.
    if (busca.Tag != 1 || busca.valor_retorno.toString().trimmed().isEmpty()) {
        if (!pdv())
            edCodProduto->clear();
        return;
    }
    const QString codigo = busca.valor_retorno.toString().trimmed();
    edCodProduto->setText(codigo);
    if (pdv()) {
        // The checkout empties the code box on leaving, by a throw too. The counter leaves the
        // chosen code visible until insereItem or a refusal clears it.
        const auto limpa = qScopeGuard([this] { edCodProduto->clear(); });
        edCodProdutoExit(codigo);
    } else {
        edCodProdutoExit(codigo);
    }
}

void TfrmVendaBase::acPesquisarItemExecute()
{
    if (buscaLetrasPendente()) {
        abreBuscaLetras();
        return;
    }
    const QString texto = edCodProduto->text().trimmed();
    // The checkout starts from sLetraPesquisa. The counter starts from the typed text only when it
    // is no code, so typed digits that form a code open the search with an empty box.
    PesquisaProduto(pdv() ? sLetraPesquisa : !texto.isEmpty() && !ehCodigo(texto) ? texto : QString());
}

// For looking only: nothing is read from the dialog after it closes, so the sale is untouched. The
// stock is selected for both screens, but index 6 is made visible at the checkout alone.
void TfrmVendaBase::acConsultarProdutoExecute()
{
    TfrmBuscaRegistro busca(this,
                            QStringLiteral("SELECT MAT.MAT_001, MAT.MAT_004, MAT.MAT_003, CAT.CAT_002, UNI.UNI_002, MAT.MAT_008, "
                                           "coalesce((select s.quantidade from setor_estoque_material s where s.id_material = MAT.MAT_001 "
                                           "and s.id_empresa = MAT.EMP_001 and s.id_setor = MAT.ID_SETOR), 0.0) "
                                           "FROM MATERIAIS MAT LEFT OUTER JOIN UNIDADES UNI ON (UNI.EMP_001 = MAT.EMP_001) "
                                           "AND (UNI.UNI_001 = MAT.UNI_001) LEFT OUTER JOIN CATEGORIA CAT ON "
                                           "(CAT.EMP_001 = MAT.EMP_001) AND (CAT.CAT_001 = MAT.CAT_001)"),
                            pdv() ? QVector<int>{1, 2, 3, 4, 5, 6} : QVector<int>{1, 2, 3, 4, 5},
                            pdv() ? QStringList{QStringLiteral("Código"), QStringLiteral("Produto"), QStringLiteral("Categoria"),
                                                QStringLiteral("Unidade"), QStringLiteral("Preço"), QStringLiteral("Estoque atual")}
                                  : QStringList{QStringLiteral("Código"), QStringLiteral("Produto"), QStringLiteral("Categoria"),
                                                QStringLiteral("Unidade"), QStringLiteral("Preço")},
                            1, 1, QStringLiteral(" MAT.sit_001=4 and MAT.emp_001=") + QString::number(RecProj().iEmp), 800, 500, false,
                            QStringLiteral("MAT.MAT_003"), true);
    dialogs().exec(&busca);
}

// Makes a button for each action, filled row by row: with 7 columns, index 9 lands in row 1,
// column 2. colunas must be at least 1, and criaTela must have run, because m_meio and the panel's
// layout come from there.
void TfrmVendaBase::criaBotoes(const QList<QAction *> &acoes, int colunas, bool lateral)
{
    auto *grade = new QGridLayout;
    int k = 0;
    for (QAction *a : acoes) {
        auto *b = new QPushButton(a->text(), pnPrincipal);
        b->setObjectName(QStringLiteral("bt") + a->objectName().mid(2));
        // A click then leaves the cursor in the entry box, so typing can go on.
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QPushButton::clicked, a, &QAction::trigger);
        // Carries the enabled state set by ValidaAcoes over to the button; a changed text is not
        // copied.
        connect(a, &QAction::changed, b, [a, b] { b->setEnabled(a->isEnabled()); });
        b->setEnabled(a->isEnabled());
        grade->addWidget(b, k / colunas, k % colunas);
        ++k;
    }
    if (lateral) {
        // Row k lies below the last button whatever the number of columns, so it takes the spare
        // height and keeps the buttons together at the top.
        grade->setRowStretch(k, 1);
        m_meio->addLayout(grade);
    } else {
        static_cast<QVBoxLayout *>(pnPrincipal->layout())->addLayout(grade);
    }
}

// Gives the user who answers for the cancellation: the one logged in when no password is demanded,
// otherwise the one who confirmed it. An empty result means stop, because there is nothing to
// cancel or the confirmation was not given.
std::optional<int> TfrmVendaBase::usuarioCancelamentoItem()
{
    if (!listaComItens())
        return std::nullopt;
    if (!bSenhaCancelamentoItens)
        return RecProj().iUsuario;
    int confirmou = 0;
    if (!ConfirmacaoSenha(pdv() ? QStringLiteral("b_cancelamento_pdv") : QStringLiteral("b_cancelamento_balcao"), confirmou))
        return std::nullopt;
    return confirmou;
}

// Without a sale it answers false silently; an open sale without items is told to the operator.
bool TfrmVendaBase::listaComItens()
{
    if (!qrVenda)
        return false;
    if (qrVendaItem.isEmpty()) {
        informacao(QStringLiteral("Esta venda não possui itens!"));
        return false;
    }
    return true;
}

void TfrmVendaBase::abreAcoesItem(int modo, int id_usuario, bool total)
{
    {
        // qrVenda is used without a test, so callers pass listaComItens first. The inner block
        // destroys the dialog before the total and the list are read again.
        tables::TfrmControleMesaItensAcoes f(this, qrVenda->ven_001, id_usuario, modo, false, false);
        dialogs().exec(&f);
    }
    if (total)
        AtualizaTotalVenda();
    carregaItens();
}

void TfrmVendaBase::acDescontoItemExecute()
{
    if (!listaComItens())
        return;
    if (!bPermiteDescontoItem) {
        informacao(QStringLiteral("Ação não permitida!"));
        return;
    }
    abreAcoesItem(tables::TfrmControleMesaItensAcoes::Desconto, RecProj().iUsuario, true);
}

// ---- the keyboard counter ----

TfrmVendaBalcao::TfrmVendaBalcao(QWidget *owner) : TfrmVendaBase(owner, TelaVenda::Balcao)
{
    setObjectName(QStringLiteral("frmVendaBalcao"));
    resize(1000, 700);
    using T = TfrmVendaBalcao;
    // Created before inicia, whose ValidaAcoes enables or disables acCancelaItem and the actions
    // in m_acoesVendaAberta.
    acCancelaItem = core::novaAcao(this, "acCancelaItem", QStringLiteral("Cancelar item [F3]"), QKeySequence(Qt::Key_F3),
                                   &T::acCancelaItemExecute);
    acInsereProdutoFracionado = core::novaAcao(this, "acInsereProdutoFracionado", QStringLiteral("Inserir Fracionado [F11]"),
                                               QKeySequence(Qt::Key_F11), &T::acInsereProdutoFracionadoExecute);
    acObservacaoItem = core::novaAcao(this, "acObservacaoItem", QStringLiteral("Obs. no item [Ctrl+S]"), QKeySequence(Qt::CTRL | Qt::Key_S),
                                      &T::acObservacaoItemExecute);
    acOpcionaisItem = core::novaAcao(this, "acOpcionaisItem", QStringLiteral("Opcionais [Ctrl+O]"), QKeySequence(Qt::CTRL | Qt::Key_O),
                                     &T::acOpcionaisItemExecute);
    acDelivery = core::novaAcao(this, "acDelivery", QStringLiteral("Delivery"), {}, &T::acDeliveryExecute);
    acProdutos = core::novaAcao(this, "acProdutos", QStringLiteral("Cadastro de Produtos"), {}, &T::acProdutosExecute);
    m_acoesVendaAberta = {acObservacaoItem, acOpcionaisItem};
    inicia("b_acesso_venda_balcao");
    // From here on the menu, the shared actions and the panel layout exist, all created inside
    // inicia.
    pmVenda->addAction(acCancelarVenda);
    pmVenda->addAction(acProdutos);
    criaBotoes({acPesquisarItem, acCancelaItem, acAbreBuscaCliente, acFecharVenda, acConsultarProduto, acCancelarVenda,
                acInsereProdutoFracionado, acObservacaoItem, acOpcionaisItem, acDescontoItem, acBuscarVenda, acSalvaVenda, acDelivery},
               7, false);
}

void TfrmVendaBalcao::acInsereProdutoFracionadoExecute()
{
    // The sale must be open before the dialog, since each part built below carries its ven_001.
    if (!qrVenda)
        NovoRegistro();
    TfrmVendaItemFracionado f(this, bAlteraValorUnitario && bAlteracaoPrecoUsuario, bFracionadoMaiorValor, false,
                              tables::ContextoPreco::balcao());
    dialogs().exec(&f);
    if (f.Tag == 1) {
        QVector<ItemVenda> sabores;
        for (const tables::ItemFracionado &s : f.cdsItens)
            sabores << itemDoSabor(s, qrVenda->ven_001);
        // The parts are handed over together in one call. If they are refused the reason is shown,
        // and the list and the total are still refreshed below.
        try {
            EscritorItemVenda(conexao(), sessaoAtual(), tela).insereFracionado(sabores);
        } catch (const ItemRecusado &e) {
            informacao(textoErroItem(e.erro));
        }
    }
    carregaItens();
    AtualizaTotalVenda();
}

void TfrmVendaBalcao::acCancelaItemExecute()
{
    const std::optional<int> usuario = usuarioCancelamentoItem();
    if (!usuario)
        return;
    // Passes on the user who confirmed the password, who need not be the one logged in.
    abreAcoesItem(tables::TfrmControleMesaItensAcoes::Cancelamento, *usuario, true);
}

void TfrmVendaBalcao::acObservacaoItemExecute()
{
    if (listaComItens())
        abreAcoesItem(tables::TfrmControleMesaItensAcoes::Observacao, RecProj().iUsuario, false);
}

void TfrmVendaBalcao::acOpcionaisItemExecute()
{
    // Options carry a price of their own, so the total is updated afterwards; a note leaves it as
    // it was and passes false above.
    if (listaComItens())
        abreAcoesItem(tables::TfrmControleMesaItensAcoes::Opcionais, RecProj().iUsuario, true);
}

void TfrmVendaBalcao::acDeliveryExecute()
{
    ArgumentosTela a;
    a.owner = this;
    // The screen is opened by its registered name, so this code needs no header of it;
    // acProdutosExecute does the same.
    exibeTela(QStringLiteral("TfrmControleDelivery"), a);
}

void TfrmVendaBalcao::acProdutosExecute()
{
    ArgumentosTela a;
    a.owner = this;
    a.numero = 0;
    exibeTela(QStringLiteral("TfrmConsProduto"), a);
}

} // namespace counter
