/*
 * Edits one quotation at a time: its header, item rows and totals, and the actions that close,
 * delete, search and print it. The screen moves between Inativo, Navegando, Editando and
 * Inserindo, and atualizaEstado derives from the state which controls accept input. m_cab holds
 * the header in memory; salva copies the screen into it and writes it to the database before an
 * item is inserted, the quotation is closed or an edited one is printed. After item changes the
 * list and totals are read back, not summed here. The A4 report at the end works only from data
 * already read.
 */
#include "counter/uOrcamento.h"

#include "core/CampoNumero.h"
#include "core/AppContext.h"
#include "core/Dialogs.h"
#include "core/Projeto.h"
#include "core/RegistroTelas.h"
#include "core/uBuscaRegistro.h"
#include "counter/uConsultaorcamento.h"
#include "counter/uOrcamentofechaorcamento.h"
#include "platform/DAZuPosPrinter.h"
#include "platform/reports/Output.h"
#include "settings_print/ChavesConfiguracao.h"
#include "settings_print/LayoutImpressoraPOS.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QGridLayout>
#include <QHash>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QVBoxLayout>

namespace counter {

using namespace core;

namespace {

const QString kAtencao = QStringLiteral("Atenção");

// A refusal titled "Atenção" with the question icon, the focus on the box, and the action abandoned.
[[noreturn]] void recusa(QWidget *parent, const QString &texto, QWidget *foco = nullptr)
{
    dialogs().message({texto, kAtencao, MsgIcon::Question}, parent);
    // edPreco and edDesconto can be disabled by the settings, and a disabled widget cannot take
    // the focus.
    if (foco && foco->isEnabled())
        foco->setFocus();
    // The throw leaves the calling handler at once, so what follows a recusa call runs only when
    // nothing was refused. salva relies on this to write nothing without a seller and a customer.
    throw Abort();
}

// An amount or quantity with two decimals; empty is 0 (the item checks refuse it).
CampoNumero *novoValor(QWidget *parent, const char *nome, const QString &campo, TipoNumero tipo = TipoNumero::Moeda)
{
    auto *e = new CampoNumero(parent, campo, tipo, 2);
    e->setObjectName(QLatin1String(nome));
    e->setAceitaVazio(true);
    return e;
}

QLineEdit *novoCodigo(QWidget *parent, const char *nome)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(nome));
    // Nine digits at most keep the later toInt() in range: 999999999 is below the 32-bit limit of
    // 2147483647. Empty text is accepted too and converts to 0, which the handlers treat as no
    // code.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,9}")), e));
    return e;
}

// The value while typing; a text that does not read counts as zero (refused when the item is inserted).
Currency moedaDe(const CampoNumero *e)
{
    return e->valorLido().value_or(Currency());
}

} // namespace

TfrmOrcamento::TfrmOrcamento(QWidget *owner, int id_orcamento) : TfrmModelo(owner)
{
    setWindowTitle(QStringLiteral("MÓDULO DE ATENDIMENTO AO CLIENTE    "));
    // The settings are read once, here, so a change made while the screen is open shows only when
    // it is opened again.
    escolher_numero_vias = settings_print::chaves::CKIMPRIMIRVARIASVIASCUPOMORCAMENTO.ler();
    imprimir_fantasia = settings_print::chaves::CKIMPRIMIRFANTASIAORCAMENTO.ler();
    permite_desconto = settings_print::chaves::CKPERMITEDESCONTOITEMORCAMENTO.ler();
    permite_alterar_valor_unitario = settings_print::chaves::CKPERMITEALTERARVALORUNITARIOORCAMENTO.ler();
    dias_validade = settings_print::chaves::EDORCAMENTODIASVALIDADE.ler();
    arquivoLayoutCupom = settings_print::LocalizaLayoutImpressora(QStringLiteral("CAIXA"));
    // Kept as a callable so that the printer is configured at each print and not when the screen
    // opens. A null result means the configuration failed, and ImprimirOrcamento then prints
    // nothing.
    impressoraCupom = []() -> platform::TDAZuPosPrinter * {
        if (!settings_print::ConfiguraImpressoraPOS(QStringLiteral("CAIXA")))
            return nullptr;
        return &settings_print::impressorasPOS().DAZuPosPrinter1;
    };

    auto *v = new QVBoxLayout(pnPrincipal);
    auto *cab = new QGridLayout;
    v->addLayout(cab);
    edIdOrcamento = new QLineEdit(pnPrincipal);
    edIdOrcamento->setObjectName(QStringLiteral("edIdOrcamento"));
    edIdOrcamento->setReadOnly(true);
    cab->addWidget(new QLabel(QStringLiteral("Orçamento:"), pnPrincipal), 0, 0);
    cab->addWidget(edIdOrcamento, 0, 1);
    edVendedor = novoCodigo(pnPrincipal, "edVendedor");
    btBuscaVendedor = new QPushButton(QStringLiteral("..."), pnPrincipal);
    lbNomeVendedor = new QLabel(pnPrincipal);
    cab->addWidget(new QLabel(QStringLiteral("Vendedor:"), pnPrincipal), 1, 0);
    cab->addWidget(edVendedor, 1, 1);
    cab->addWidget(btBuscaVendedor, 1, 2);
    cab->addWidget(lbNomeVendedor, 1, 3);
    edCliente = novoCodigo(pnPrincipal, "edCliente");
    btBuscaCliente = new QPushButton(QStringLiteral("..."), pnPrincipal);
    lbNomeCliente = new QLabel(pnPrincipal);
    lbLimiteCredito = new QLabel(QStringLiteral("Limite de crédito:0.00"), pnPrincipal);
    btIncluirCliente = new QPushButton(QStringLiteral("Incluir cliente"), pnPrincipal);
    cab->addWidget(new QLabel(QStringLiteral("Cliente:"), pnPrincipal), 2, 0);
    cab->addWidget(edCliente, 2, 1);
    cab->addWidget(btBuscaCliente, 2, 2);
    cab->addWidget(lbNomeCliente, 2, 3);
    cab->addWidget(btIncluirCliente, 2, 4);
    cab->addWidget(lbLimiteCredito, 3, 3);
    edDataValidade = novaDataEdit(pnPrincipal);
    edDataValidade->setObjectName(QStringLiteral("edDataValidade"));
    cab->addWidget(new QLabel(QStringLiteral("Validade:"), pnPrincipal), 4, 0);
    cab->addWidget(edDataValidade, 4, 1);
    edNomeRetirada = new QLineEdit(pnPrincipal);
    edNomeRetirada->setMaxLength(100);
    cab->addWidget(new QLabel(QStringLiteral("Retirado por:"), pnPrincipal), 5, 0);
    cab->addWidget(edNomeRetirada, 5, 1, 1, 3);
    edObservacao = new QLineEdit(pnPrincipal);
    cab->addWidget(new QLabel(QStringLiteral("Observações:"), pnPrincipal), 6, 0);
    cab->addWidget(edObservacao, 6, 1, 1, 3);
    cbTabelaPreco = new QComboBox(pnPrincipal);
    // Each entry carries its enum value as item data, and tabela() reads that instead of the
    // position, so the entries can be reordered without changing the table they select.
    for (TabelaPreco t : {TabelaPreco::AVista, TabelaPreco::APrazo, TabelaPreco::Atacado})
        cbTabelaPreco->addItem(NomeTabelaPreco(t), int(t));
    cab->addWidget(new QLabel(QStringLiteral("Tabela de preço:"), pnPrincipal), 7, 0);
    cab->addWidget(cbTabelaPreco, 7, 1);

    auto *linha = new QGridLayout;
    v->addLayout(linha);
    edCodigo = new QLineEdit(pnPrincipal);
    edCodigo->setObjectName(QStringLiteral("edCodigo"));
    btBuscaProduto = new QPushButton(QStringLiteral("..."), pnPrincipal);
    edDescricao = new QLineEdit(pnPrincipal);
    edDescricao->setReadOnly(true);
    // Without focus the box is skipped when Enter or Tab walks through the row, since the user has
    // nothing to type in it. The same goes for edTotal.
    edDescricao->setFocusPolicy(Qt::NoFocus);
    edQuantidade = novoValor(pnPrincipal, "edQuantidade", QStringLiteral("Quantidade"), TipoNumero::Quantidade);
    edPreco = novoValor(pnPrincipal, "edPreco", QStringLiteral("Valor unitário"));
    edDesconto = novoValor(pnPrincipal, "edDesconto", QStringLiteral("Desconto"));
    edTotal = novoValor(pnPrincipal, "edTotal", QStringLiteral("Valor total R$"));
    edTotal->setReadOnly(true);
    edTotal->setFocusPolicy(Qt::NoFocus);
    btInserirItem = new QPushButton(QStringLiteral("Inserir item"), pnPrincipal);
    const QStringList rotulos{QStringLiteral("Código"), QString(), QStringLiteral("Descrição produto"),
                              QStringLiteral("Quantidade"), QStringLiteral("Valor unitário"), QStringLiteral("Desconto"),
                              QStringLiteral("Valor total R$")};
    const QList<QWidget *> campos{edCodigo, btBuscaProduto, edDescricao, edQuantidade, edPreco, edDesconto, edTotal};
    for (int i = 0; i < campos.size(); ++i) {
        linha->addWidget(new QLabel(rotulos[i], pnPrincipal), 0, i);
        linha->addWidget(campos[i], 1, i);
    }
    linha->addWidget(btInserirItem, 1, campos.size());

    grdItens = new QTableView(pnPrincipal);
    grdItens->setObjectName(QStringLiteral("grdItens"));
    grdItens->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdItens->setSelectionMode(QAbstractItemView::SingleSelection);
    grdItens->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdItens->verticalHeader()->setVisible(false);
    qrItens = new ResultModel(grdItens);
    grdItens->setModel(qrItens);
    v->addWidget(grdItens, 1);

    auto *totais = new QHBoxLayout;
    v->addLayout(totais);
    lbQtdeItens = new QLabel(pnPrincipal);
    lbDesconto = new QLabel(pnPrincipal);
    lbAcrescimo = new QLabel(pnPrincipal);
    lbValorTotal = new QLabel(pnPrincipal);
    for (QLabel *l : {lbQtdeItens, lbDesconto, lbAcrescimo, lbValorTotal})
        totais->addWidget(l);

    // The action bar: each button with its key.
    const struct {
        // The address of the button member, which the loop below fills; the table can therefore be
        // written before the buttons exist.
        QPushButton **botao;
        const char *nome;
        const char *texto;
        int tecla;
        // A null handler leaves the button unconnected in the loop: btImprimir receives a menu and
        // btSair is connected to reject() after it.
        void (TfrmOrcamento::*handler)();
    } acoes[] = {
        {&btNovo, "btNovo", "F2 (NOVO)", Qt::Key_F2, &TfrmOrcamento::btNovoClick},
        {&btExcluirItem, "btExcluirItem", "F3 (EXCLUIR ITEM)", Qt::Key_F3, &TfrmOrcamento::btExcluirItemClick},
        {&btEditar, "btEditar", "F4 (EDITAR)", Qt::Key_F4, &TfrmOrcamento::btEditarClick},
        {&btFecharVenda, "btFecharVenda", "F5(FECHAR COMO VENDA)", Qt::Key_F5, &TfrmOrcamento::btFecharVendaClick},
        {&btFecharOrcamento, "btFecharOrcamento", "F6(FECHAR COMO ORÇAMENTO)", Qt::Key_F6,
         &TfrmOrcamento::btFecharOrcamentoClick},
        {&btPesquisar, "btPesquisar", "F7 (PESQUISAR ORÇAMENTO)", Qt::Key_F7, &TfrmOrcamento::btPesquisarClick},
        {&btExcluirOrcamento, "btExcluirOrcamento", "F8(EXCLUIR ORÇAMENTO)", Qt::Key_F8,
         &TfrmOrcamento::btExcluirOrcamentoClick},
        {&btCancelar, "btCancelar", "F9 (CANCELAR)", Qt::Key_F9, &TfrmOrcamento::btCancelarClick},
        {&btImprimir, "btImprimir", "F10(IMPRIMIR)", Qt::Key_F10, nullptr},
        {&btSair, "btSair", "F12 (SAIR)", Qt::Key_F12, nullptr},
    };
    QHash<int, QPushButton *> teclasAcao;
    for (const auto &a : acoes) {
        *a.botao = novoBotao(a.nome, QString::fromUtf8(a.texto));
        teclasAcao.insert(a.tecla, *a.botao);
        if (a.handler)
            conecta(*a.botao, this, a.handler);
    }
    connect(btSair, &QPushButton::clicked, this, &QDialog::reject);
    auto *menu = new QMenu(btImprimir);
    connect(menu->addAction(QStringLiteral("Impressora gráfica A4")), &QAction::triggered, this,
            [this] { guarded([this] { ImprimirOrcamento(QStringLiteral("G")); }); });
    connect(menu->addAction(QStringLiteral("Impressora Térmica")), &QAction::triggered, this,
            [this] { guarded([this] { ImprimirOrcamento(QStringLiteral("P")); }); });
    btImprimir->setMenu(menu);

    conecta(btInserirItem, this, &TfrmOrcamento::btInserirItemClick);
    conecta(btIncluirCliente, this, &TfrmOrcamento::btIncluirClienteClick);
    conecta(btBuscaVendedor, this, &TfrmOrcamento::btBuscaVendedorClick);
    conecta(btBuscaCliente, this, &TfrmOrcamento::btBuscaClienteClick);
    conecta(btBuscaProduto, this, &TfrmOrcamento::btBuscaProdutoClick);
    // editingFinished is not emitted by setText, so code that fills one of these boxes has to call
    // the exit handler itself, as the search buttons do.
    const auto aoSair = [this](QLineEdit *e, void (TfrmOrcamento::*h)()) {
        connect(e, &QLineEdit::editingFinished, this, [this, h] { guarded([&] { (this->*h)(); }); });
    };
    aoSair(edVendedor, &TfrmOrcamento::edVendedorExit);
    aoSair(edCliente, &TfrmOrcamento::edClienteExit);
    aoSair(edCodigo, &TfrmOrcamento::edCodigoExit);
    for (QLineEdit *e : {edQuantidade, edPreco, edDesconto})
        aoSair(e, &TfrmOrcamento::calculaTotalLinha);
    // Connected after the combo is filled, because adding the first entry already moves the
    // current index from -1 to 0 and would emit the signal.
    connect(cbTabelaPreco, &QComboBox::currentIndexChanged, this,
            [this] { guarded([this] { cbTabelaPrecoChange(); }); });

    teclas()->enterComoTab = true;
    // The result is true for an action key even when its button is disabled and nothing is
    // clicked, as with F3 outside editing; other keys give false. The hash is captured by copy
    // because the local one ends with the constructor.
    teclas()->antes = [teclasAcao](QWidget *, QKeyEvent *ev) {
        QPushButton *b = teclasAcao.value(ev->key());
        if (!b)
            return false;
        if (b->isEnabled()) {
            if (b->menu())
                b->showMenu();
            else
                b->click();
        }
        return true;
    };
    resize(1000, 640);

    // limpa touches nearly all the widgets made above and the item model, so it can run only now.
    // It sets the starting state Inativo, and carrega moves on to Navegando only if the quotation
    // is found for the current company.
    limpa();
    if (id_orcamento > 0)
        carrega(id_orcamento);
}

void TfrmOrcamento::showEvent(QShowEvent *ev)
{
    TfrmModelo::showEvent(ev);
    // Only the first showing moves the focus to btNovo; if the window is hidden and shown again,
    // the focus is not taken from where the user left it.
    if (!m_mostrado) {
        m_mostrado = true;
        btNovo->setFocus();
    }
}

TabelaPreco TfrmOrcamento::tabela() const
{
    return TabelaPreco(cbTabelaPreco->currentData().toInt());
}

// Input controls open in Editando and Inserindo, while Novo and Pesquisar open in the other two
// states, so a quotation being edited cannot be replaced by accident. In Navegando, for example,
// only Novo, Pesquisar, Editar and Imprimir are enabled among the controls set here.
void TfrmOrcamento::atualizaEstado(Estado e)
{
    m_estado = e;
    const bool edicao = e == Editando || e == Inserindo;
    for (QWidget *w : std::initializer_list<QWidget *>{
             edVendedor, btBuscaVendedor, edCliente, btBuscaCliente, btIncluirCliente, edDataValidade, edNomeRetirada,
             edObservacao, cbTabelaPreco, edCodigo, btBuscaProduto, edQuantidade, btInserirItem, btExcluirItem,
             btFecharVenda, btFecharOrcamento, btExcluirOrcamento, btCancelar})
        w->setEnabled(edicao);
    // These two need both the state and their setting. With permite_desconto off, the zero that
    // edCodigoExit writes is the discount the item gets; with the price locked, it is the price of
    // the chosen table.
    edPreco->setEnabled(edicao && permite_alterar_valor_unitario);
    edDesconto->setEnabled(edicao && permite_desconto);
    btNovo->setEnabled(!edicao);
    btPesquisar->setEnabled(!edicao);
    btEditar->setEnabled(e == Navegando);
    btImprimir->setEnabled(e != Inativo);
}

// Ends in Inativo with m_cab reset, so its id no longer points at a quotation. The selection in
// cbTabelaPreco is not changed, and the price table carries over to the next quotation.
void TfrmOrcamento::limpa()
{
    m_cab = CabecalhoOrcamento{};
    const QSignalBlocker b(cbTabelaPreco);
    edIdOrcamento->clear();
    edVendedor->clear();
    edCliente->clear();
    lbNomeVendedor->clear();
    lbNomeCliente->clear();
    lbLimiteCredito->setText(QStringLiteral("Limite disponível:        0,00"));
    limpaData(edDataValidade);
    edObservacao->clear();
    edNomeRetirada->clear();
    // The list is emptied before mostraCabecalho, which counts its rows for the "Itens" label.
    qrItens->setResult(Result());
    mostraCabecalho();
    limpaLinha();
    atualizaEstado(Inativo);
}

// Everything is read again from the database, so unsaved header changes on the screen are lost;
// btCancelarClick uses this to undo them. An id not found for the company leaves the screen empty.
void TfrmOrcamento::carrega(int id)
{
    const auto o = LeOrcamento(conexao(), id, RecProj().iEmp);
    if (!o) {
        limpa();
        return;
    }
    // Must precede recarregaItens, which takes the quotation and company ids from m_cab.
    m_cab = *o;
    edIdOrcamento->setText(QString::number(m_cab.id_orcamento));
    // The code boxes are filled before the lookups, because defineVendedor and defineCliente empty
    // the box again when the code is not registered.
    edVendedor->setText(QString::number(m_cab.id_usuario));
    edCliente->setText(QString::number(m_cab.id_cliente));
    defineVendedor(m_cab.id_usuario);
    defineCliente(m_cab.id_cliente);
    // QDateTimeEdit ignores an invalid date in setDate, so without the other branch a quotation
    // with no validity would go on showing the previous date.
    if (m_cab.data_validade.isValid())
        edDataValidade->setDate(m_cab.data_validade);
    else
        limpaData(edDataValidade);
    edObservacao->setText(m_cab.observacao);
    edNomeRetirada->setText(m_cab.nome_retirada);
    recarregaItens();
    limpaLinha();
    atualizaEstado(Navegando);
}

void TfrmOrcamento::mostraCabecalho()
{
    lbValorTotal->setText(QStringLiteral("Valor Total: R$ ") + m_cab.valor_total.toBr(2));
    lbDesconto->setText(QStringLiteral("Desconto: R$ ") + m_cab.valor_desconto.toBr(2));
    lbAcrescimo->setText(QStringLiteral("Acréscimo: R$ ") + m_cab.valor_acrescimo.toBr(2));
    // Counts list rows, not units: one row with quantity 5 shows as 1.
    lbQtdeItens->setText(QStringLiteral("Itens: ") + QString::number(qrItens->rowCount()));
}

void TfrmOrcamento::recarregaItens()
{
    const Result r = ListaItensOrcamento(conexao(), m_cab.id_orcamento, m_cab.id_empresa);
    qrItens->setResult(r);
    const QStringList colunas{QStringLiteral("mat_004"), QStringLiteral("mat_003"), QStringLiteral("quantidade"),
                              QStringLiteral("valor_unitario"), QStringLiteral("valor_desconto"),
                              QStringLiteral("valor_total")};
    const QStringList titulos{QStringLiteral("Código"), QStringLiteral("Descrição produto"), QStringLiteral("Quantidade"),
                              QStringLiteral("Valor unitário"), QStringLiteral("Desconto"),
                              QStringLiteral("Valor total R$")};
    // Columns are hidden by name, so one added to the query stays out of sight until it is listed
    // in colunas. The hidden ones remain in the result, where itemAtual still reads "item".
    for (int c = 0; c < r.columnCount(); ++c)
        grdItens->setColumnHidden(c, !colunas.contains(r.columnName(c)));
    for (int k = 0; k < colunas.size(); ++k)
        qrItens->setCaption(colunas[k], titulos[k]);
    // Only the three totals are refreshed; the other fields of m_cab stay as last read or saved.
    // When the header is not found, the previous totals remain on the labels.
    if (auto o = LeOrcamento(conexao(), m_cab.id_orcamento, m_cab.id_empresa)) {
        m_cab.valor_total = o->valor_total;
        m_cab.valor_desconto = o->valor_desconto;
        m_cab.valor_acrescimo = o->valor_acrescimo;
    }
    mostraCabecalho();
}

void TfrmOrcamento::limpaLinha()
{
    // Zero means that no product is resolved for the row; btInserirItemClick tests it before
    // writing an item.
    id_material = 0;
    edCodigo->clear();
    edDescricao->clear();
    edQuantidade->clear();
    edPreco->clear();
    edDesconto->clear();
    edTotal->clear();
}

void TfrmOrcamento::leCabecalhoDaTela()
{
    // An empty box converts to 0, which salva refuses with the focus on that box.
    m_cab.id_usuario = edVendedor->text().trimmed().toInt();
    m_cab.id_cliente = edCliente->text().trimmed().toInt();
    // A date editor holds some date even when it looks empty, so dataVazia decides. A null QDate
    // stands for no validity, the same case that carrega shows as an empty box.
    m_cab.data_validade = dataVazia(edDataValidade) ? QDate() : edDataValidade->date();
    m_cab.observacao = edObservacao->text();
    m_cab.nome_retirada = edNomeRetirada->text();
}

// Ends in Navegando whatever the state before, so a caller that goes on editing must set Editando
// itself, as btInserirItemClick and ImprimirOrcamento do. A refusal throws before the database and
// the state are touched.
void TfrmOrcamento::salva()
{
    leCabecalhoDaTela();
    if (m_cab.id_usuario <= 0)
        recusa(this, QStringLiteral("Por favor informe o vendedor"), edVendedor);
    if (m_cab.id_cliente <= 0)
        recusa(this, QStringLiteral("Por favor informe o cliente"), edCliente);
    // Inserindo means that the header has not been inserted yet. Leaving that state below makes
    // the next salva update the same quotation instead of inserting it twice.
    if (m_estado == Inserindo)
        InsereOrcamento(conexao(), m_cab);
    else
        AtualizaOrcamento(conexao(), m_cab);
    recarregaItens();
    atualizaEstado(Navegando);
}

void TfrmOrcamento::defineVendedor(int id)
{
    // An empty box arrives here as 0 and only clears the name, with no message, so the user may
    // leave the box blank for now; salva is what demands a seller.
    if (id <= 0) {
        lbNomeVendedor->clear();
        return;
    }
    const Result r = conexao().exec(QStringLiteral("select usu_002 from usuarios where usu_001 = :id"),
                                    Params{{QStringLiteral("id"), id}});
    if (r.isEmpty()) {
        // The box is emptied before the message opens. If the message takes the focus and the exit
        // handler runs again, it then finds code 0 and shows no second message.
        edVendedor->clear();
        lbNomeVendedor->clear();
        dialogs().message({QStringLiteral("Vendedor não cadastrado"), kAtencao, MsgIcon::Question}, this);
        return;
    }
    lbNomeVendedor->setText(r.field(0, 0).asString());
}

void TfrmOrcamento::defineCliente(int id)
{
    if (id <= 0) {
        lbNomeCliente->clear();
        lbLimiteCredito->setText(QStringLiteral("Limite de crédito:0.00"));
        return;
    }
    // The company is part of the search, so a code that belongs to another company's customer
    // counts as not registered.
    const Result r = conexao().exec(QStringLiteral("select cli_002, limite_credito from clientes where cli_001 = :id "
                                                   "and emp_001 = :emp"),
                                    Params{{QStringLiteral("id"), id}, {QStringLiteral("emp"), RecProj().iEmp}});
    if (r.isEmpty()) {
        edCliente->clear();
        lbNomeCliente->clear();
        lbLimiteCredito->setText(QStringLiteral("Limite de crédito:0.00"));
        dialogs().message({QStringLiteral("Cliente não cadastrado"), kAtencao, MsgIcon::Question}, this);
        return;
    }
    lbNomeCliente->setText(r.field(0, 0).asString());
    lbLimiteCredito->setText(QStringLiteral("Limite de crédito: R$") + r.field(0, 1).asCurrency().toBr(2));
}

void TfrmOrcamento::edVendedorExit()
{
    defineVendedor(edVendedor->text().trimmed().toInt());
}

void TfrmOrcamento::edClienteExit()
{
    defineCliente(edCliente->text().trimmed().toInt());
}

void TfrmOrcamento::btBuscaVendedorClick()
{
    TfrmBuscaRegistro b(this, QStringLiteral("select usu_001,usu_002, usu_003 from usuarios   "), {0, 1, 2},
                        {QStringLiteral("Código"), QStringLiteral("Nome"), QStringLiteral("Vendedor")}, 1, 0,
                        QStringLiteral("sit_001=4 "));
    dialogs().exec(&b);
    if (b.Tag == 1) {
        edVendedor->setText(QString::number(b.valor_retorno.toInt()));
        edVendedorExit();
    }
}

void TfrmOrcamento::btBuscaClienteClick()
{
    TfrmBuscaRegistro b(this, QStringLiteral("select cli_001, cli_002,limite_credito,emp_001 from clientes "), {0, 1, 2},
                        {QStringLiteral("Código"), QStringLiteral("Nome"), QStringLiteral("Límite de crédito")}, 1, 0,
                        QStringLiteral("sit_001=4 and emp_001=") + QString::number(RecProj().iEmp), 800, 500);
    dialogs().exec(&b);
    if (b.Tag == 1) {
        edCliente->setText(QString::number(b.valor_retorno.toInt()));
        edClienteExit();
    }
}

void TfrmOrcamento::btBuscaProdutoClick()
{
    TfrmBuscaRegistro b(this, QStringLiteral(" select mat_004  , mat_003 , mat_008 ,valor_tabela2  from materiais  "),
                        {0, 1, 2, 3},
                        {QStringLiteral("Código"), QStringLiteral("Descrição"), QStringLiteral("Preço à vista"),
                         QStringLiteral("Preço á prazo")},
                        1, 0, QStringLiteral("sit_001=4 and emp_001=") + QString::number(RecProj().iEmp), 0, 0, false, QString(),
                        true);
    dialogs().exec(&b);
    if (b.Tag == 1) {
        edCodigo->setText(b.valor_retorno.toString());
        edCodigoExit();
    }
}

void TfrmOrcamento::btIncluirClienteClick()
{
    ArgumentosTela a;
    a.owner = this;
    a.numero = 0;
    // The customer screen is created by its registered name, so this code needs no header of it.
    // The unique_ptr deletes it on leaving, and Qt then takes it off the owner's children, so it
    // is not deleted twice.
    std::unique_ptr<QDialog> f(criaTela(QStringLiteral("TfrmDetalheCliente"), a));
    if (!f) {
        informacao(textoTelaIndisponivel());
        return;
    }
    dialogs().exec(f.get());
    // The new customer's id comes back as a property of the dialog. If it was not set, the
    // QVariant is invalid and toInt() gives 0, which leaves the customer box unchanged.
    const int id = f->property("cli_001").toInt();
    if (id > 0 && (m_estado == Editando || m_estado == Inserindo)) {
        edCliente->setText(QString::number(id));
        edClienteExit();
    }
}

void TfrmOrcamento::edCodigoExit()
{
    const QString codigo = edCodigo->text().trimmed();
    if (codigo.isEmpty())
        return;
    // The price depends on the table selected at this moment. A product that is found overwrites
    // the whole row with quantity 1, that price and no discount, so the code has to be entered
    // before the other values.
    const auto p = BuscaProdutoOrcamento(conexao(), RecProj().iEmp, codigo, tabela());
    if (!p) {
        // Also empties edCodigo, so an exit signal raised while the message is open stops at the
        // empty check above.
        limpaLinha();
        dialogs().message({QStringLiteral("Produto não encontrado"), QStringLiteral("Alerta"), MsgIcon::Warning}, this);
        return;
    }
    id_material = p->id_material;
    edDescricao->setText(p->nome);
    edPreco->setText(p->preco.toBr(2, false));
    edQuantidade->setText(QStringLiteral("1"));
    edDesconto->setText(Currency().toBr(2, false));
    calculaTotalLinha();
}

void TfrmOrcamento::calculaTotalLinha()
{
    // Runs each time a box is left, so it uses the tolerant reading: an unreadable quantity counts
    // as 0 instead of interrupting the user. btInserirItemClick does its own reading.
    const Quantity quantidade = toQuantity(moedaDe(edQuantidade));
    edTotal->setText(TotalLinhaOrcamento(quantidade, moedaDe(edPreco), moedaDe(edDesconto)).toBr(2, false));
}

// A product waiting in the entry row takes the new table's price but keeps the quantity and
// discount typed. In Editando the stored items are also repriced in the database at once; in
// Inserindo no item is stored yet, so there is nothing to reprice.
void TfrmOrcamento::cbTabelaPrecoChange()
{
    if (m_estado != Editando && m_estado != Inserindo)
        return;
    if (!edCodigo->text().trimmed().isEmpty()) {
        if (const auto p = BuscaProdutoOrcamento(conexao(), RecProj().iEmp, edCodigo->text().trimmed(), tabela())) {
            edPreco->setText(p->preco.toBr(2, false));
            calculaTotalLinha();
        }
    }
    if (m_estado == Editando) {
        ReprecificaOrcamento(conexao(), m_cab.id_orcamento, m_cab.id_empresa, tabela());
        recarregaItens();
    }
}

void TfrmOrcamento::btNovoClick()
{
    // The order matters: limpa resets m_cab and the id box, so the new header is obtained after
    // it, and atualizaEstado enables edVendedor before it is given the focus.
    limpa();
    m_cab = NovoOrcamento(conexao(), RecProj().iEmp, agora(), dias_validade);
    edIdOrcamento->setText(QString::number(m_cab.id_orcamento));
    edDataValidade->setDate(m_cab.data_validade);
    mostraCabecalho();
    atualizaEstado(Inserindo);
    edVendedor->setFocus();
}

void TfrmOrcamento::btEditarClick()
{
    if (m_estado == Navegando && m_cab.id_orcamento > 0)
        atualizaEstado(Editando);
}

// A quotation in Inserindo has no saved header to return to, so the screen is emptied. In Editando
// the reload drops unsaved header changes, but items already inserted, deleted or repriced stay
// so, as those are written immediately.
void TfrmOrcamento::btCancelarClick()
{
    if (m_estado == Inserindo)
        limpa();
    else if (m_estado == Editando)
        carrega(m_cab.id_orcamento);
}

void TfrmOrcamento::btInserirItemClick()
{
    calculaTotalLinha();
    LinhaOrcamento l;
    l.codigo = edCodigo->text();
    l.quantidade = edQuantidade->quantidade();
    l.preco = edPreco->valor();
    l.desconto = edDesconto->valor();
    l.id_usuario = edVendedor->text().trimmed().toInt();
    l.id_cliente = edCliente->text().trimmed().toInt();
    const RecusaLinha r = RecusaItemOrcamento(l);
    if (!r.texto.isEmpty()) {
        // r.campo is an index into this list, so the order must match the field numbers
        // RecusaItemOrcamento gives: 2 puts the focus on edQuantidade, and 0 leaves it where it
        // is.
        QWidget *const focos[] = {nullptr, edCodigo, edQuantidade, edPreco, edDesconto, edVendedor, edCliente};
        recusa(this, r.texto, focos[r.campo]);
    }
    // The code may be filled in while no product is resolved, so the lookup is tried once more. If
    // it fails, edCodigoExit has already shown the message. The item is written with the values
    // read into l above, not with those the lookup puts in the boxes.
    if (id_material <= 0)
        edCodigoExit();
    if (id_material <= 0)
        return;
    // The header is stored before the item that refers to it, and a refusal here throws before any
    // item is written. salva ends in Navegando, hence the return to Editando for the next item.
    salva();
    atualizaEstado(Editando);
    // The item and the recalculated totals share one transaction, so a failure in the second step
    // does not leave the stored totals out of step with the rows.
    conexao().transaction([&] {
        InsereItemOrcamento(conexao(), m_cab.id_orcamento, m_cab.id_empresa, id_material, l.quantidade, l.preco,
                            l.desconto);
        AtualizaTotaisOrcamento(conexao(), m_cab.id_orcamento, m_cab.id_empresa);
    });
    recarregaItens();
    limpaLinha();
    edCodigo->setFocus();
}

int TfrmOrcamento::itemAtual() const
{
    const Result &r = qrItens->result();
    if (r.isEmpty())
        return 0;
    // With no current row the first one is used, so F3 works without a selection. With three rows
    // and none selected, the result is the "item" value of row 0; 0 is returned only for an empty
    // list or a row without a positive number.
    int linha = grdItens->currentIndex().isValid() ? grdItens->currentIndex().row() : 0;
    if (linha < 0 || linha >= r.rowCount())
        linha = 0;
    return r.field(linha, QStringLiteral("item")).asInt();
}

void TfrmOrcamento::btExcluirItemClick()
{
    const int item = itemAtual();
    if (item <= 0) {
        dialogs().message({QStringLiteral("Não existe item para ser excluído!"), kAtencao, MsgIcon::Information}, this);
        return;
    }
    if (dialogs().message({QStringLiteral("Deseja realmente excluir esse item?"), QStringLiteral("Alerta"),
                           MsgIcon::Warning, MsgButtons::YesNo, MsgResult::No},
                          this)
        != MsgResult::Yes)
        return;
    ExcluiItemOrcamento(conexao(), m_cab.id_orcamento, m_cab.id_empresa, item);
    recarregaItens();
    limpaLinha();
}

void TfrmOrcamento::btExcluirOrcamentoClick()
{
    if (m_cab.id_orcamento <= 0 || m_estado == Inativo) {
        dialogs().message({QStringLiteral("Não existe orçamento para ser excluído!"), kAtencao, MsgIcon::Information},
                          this);
        return;
    }
    if (dialogs().message({QStringLiteral("Deseja realmente excluir esse orçamento?"), QStringLiteral("Alerta"),
                           MsgIcon::Warning, MsgButtons::YesNo, MsgResult::No},
                          this)
        != MsgResult::Yes)
        return;
    ExcluiOrcamento(conexao(), m_cab.id_orcamento, m_cab.id_empresa);
    // Resets m_cab as well, so no later action can use the id just deleted.
    limpa();
}

void TfrmOrcamento::fecha(const QString &modo)
{
    if (m_cab.id_orcamento <= 0 || qrItens->rowCount() == 0) {
        dialogs().message({QStringLiteral("Não existe orçamento para fechar!"), kAtencao, MsgIcon::Information}, this);
        return;
    }
    // The closing dialog receives only the id and the mode, so header changes still on the screen
    // have to be in the database before it opens.
    salva();
    TfrmOrcamentofechaorcamento f(this, m_cab.id_orcamento, modo);
    dialogs().exec(&f);
    // If the dialog ends without closing the quotation, it stays on the screen in Navegando, where
    // salva left it.
    if (f.Tag == 1)
        limpa();
}

void TfrmOrcamento::btFecharVendaClick()
{
    fecha(QStringLiteral("V"));
}

void TfrmOrcamento::btFecharOrcamentoClick()
{
    fecha(QStringLiteral("O"));
}

void TfrmOrcamento::btPesquisarClick()
{
    TfrmConsultaorcamento c(this, OrcPendente, QString());
    dialogs().exec(&c);
    // Leaving the search without a choice keeps the current quotation; the id is checked too, so
    // that carrega is not called with 0 and does not empty the screen.
    if (c.Tag == 1 && c.id_orcamentoretorno > 0)
        carrega(c.id_orcamentoretorno);
}

void TfrmOrcamento::ImprimirOrcamento(const QString &modo)
{
    if (m_estado == Inativo)
        return;
    // The printout is read from the database, so pending edits are saved first and editing then
    // goes on. Otherwise the quotation is reloaded to pick up changes made elsewhere; if it is
    // gone, carrega empties the screen and the row check below ends the print.
    if (m_estado == Editando || m_estado == Inserindo) {
        salva();
        atualizaEstado(Editando);
    } else {
        carrega(m_cab.id_orcamento);
    }
    if (qrItens->rowCount() == 0) {
        dialogs().message({QStringLiteral("Não existem itens neste orçamento!"), kAtencao, MsgIcon::Information}, this);
        return;
    }
    const ImpressaoOrcamento d = LeImpressaoOrcamento(conexao(), m_cab.id_orcamento, m_cab.id_empresa, imprimir_fantasia);
    // Only "G" takes the A4 route; any other mode falls through to the text receipt.
    if (modo == QLatin1String("G")) {
        // rel owns the table as well as the report, so it has to stay alive while prepare() reads
        // the rows.
        const auto rel = repOrcamento(d, appPath(QStringLiteral("imagens/logoOrcamento.png")));
        reports::PreviewOptions o;
        o.title = QStringLiteral("ORÇAMENTO");
        o.job.title = o.title;
        reports::showPreview(rel->relatorio.prepare(), o);
        return;
    }
    const QString texto = TextoCupomOrcamento(d, ReducaoColunasCupom(arquivoLayoutCupom));
    // With the setting off one copy is printed without asking. An answer of 0 prints nothing,
    // because the loop below does not run.
    const int vias = escolher_numero_vias ? PerguntaNumeroVias(this) : 1;
    platform::TDAZuPosPrinter *p = impressoraCupom ? impressoraCupom() : nullptr;
    if (!p)
        return;
    for (int i = 0; i < vias; ++i)
        p->Imprimir(texto, false, true, true, 1);
}

// ---- A4 printout ----

std::unique_ptr<RelatorioOrcamento> repOrcamento(const ImpressaoOrcamento &d, const QString &arquivoLogo)
{
    using namespace reports;
    // The report's data section is given the address of this table, so both live in one object and
    // the caller must keep that object whole until the report is prepared.
    auto rel = std::make_unique<RelatorioOrcamento>();
    MemTable &t = rel->itens;
    for (const char *campo : {"codigo", "produto", "quantidade", "valor_unitario", "desconto", "total"})
        t.addField(QLatin1String(campo), FieldType::Text);
    // The values go in by position, so their order must follow the field names above. They are
    // already formatted as text, quantities with three decimals and amounts with two.
    for (const ItemOrcamento &i : d.itens)
        t.append({i.codigo, i.descricao, i.quantidade.toBr(3), i.valor_unitario.toBr(2), i.valor_desconto.toBr(2),
                  i.valor_total.toBr(2)});

    Report &rep = rel->relatorio;
    rep.page = PageSetup::a4();
    rep.title = QStringLiteral("ORÇAMENTO");
    // The variable is defined even when the name is not wanted; it is then empty, and the
    // [sNomeEmpresa] label prints blank instead of lacking its value.
    rep.variables.insert(QStringLiteral("sNomeEmpresa"), d.fantasia ? d.empresa : QString());
    FontSpec negrito;
    negrito.bold = true;
    FontSpec titulo = negrito;
    titulo.size = 14;

    Band &tb = rep.titleBand();
    tb.height = 150;
    // The logo is optional: without the file its area stays blank and the title keeps its place at
    // x = 150.
    if (!arquivoLogo.isEmpty() && QFile::exists(arquivoLogo)) {
        Image &logo = tb.add<Image>(QStringLiteral("imgLogo"), {0, 0, 140, 70});
        logo.load(arquivoLogo);
    }
    Label &lt = tb.add<Label>(QStringLiteral("lbTitulo"), {150, 0, 420, 26});
    lt.text = rep.title;
    lt.font = titulo;
    lt.textAlign = Qt::AlignHCenter | Qt::AlignVCenter;
    Label &le = tb.add<Label>(QStringLiteral("lbEmpresa"), {150, 28, 420, 18});
    le.text = QStringLiteral("[sNomeEmpresa]");
    le.textAlign = Qt::AlignHCenter;
    // Header fields are 16 high and their rows start at 76, 94 and 112, which leaves 2 between
    // rows. The last row ends at 128, inside the band's height of 150.
    const auto campo = [&](const char *nome, const QString &texto, double x, double y, double w) {
        Label &l = tb.add<Label>(QLatin1String(nome), {x, y, w, 16});
        l.text = texto;
    };
    campo("lbNro", QStringLiteral("Nro.: ") + QString::number(d.cab.id_orcamento), 0, 76, 200);
    campo("lbData", QStringLiteral("Data: ") + d.cab.data.toString(QStringLiteral("dd/MM/yyyy")), 360, 76, 200);
    campo("lbCliente", QStringLiteral("Cliente: ") + d.cliente, 0, 94, 360);
    campo("lbVendedor", QStringLiteral("Vendedor: ") + d.vendedor, 360, 94, 358);
    campo("lbValorTotal", QStringLiteral("Valor Total: ") + d.cab.valor_total.toBr(2), 0, 112, 230);
    campo("lbDesconto", QStringLiteral("Desconto: ") + d.cab.valor_desconto.toBr(2), 240, 112, 230);
    campo("lbAcrescimo", QStringLiteral("Acréscimo: ") + d.cab.valor_acrescimo.toBr(2), 480, 112, 238);

    rep.columnHeader().height = 18;
    // Each column starts 5 after the end of the one before: Código covers 0 to 80 and Produto
    // starts at 85. The last ends at 630 + 88 = 718, the width of the observations memo, so
    // widening one column means moving those after it.
    const struct {
        const char *nome, *legenda, *campo;
        double x, w;
        bool direita;
    } colunas[] = {{"Codigo", "Código", "codigo", 0, 80, false},
                   {"Produto", "Produto", "produto", 85, 290, false},
                   {"Qtde", "Qtde.", "quantidade", 380, 70, true},
                   {"ValorUnit", "Valor Unit.", "valor_unitario", 455, 85, true},
                   {"Desconto", "Desconto", "desconto", 545, 80, true},
                   {"Total", "Total", "total", 630, 88, true}};
    DataSection &ds = rep.addData(QStringLiteral("itens"), &t);
    ds.detail.height = 16;
    for (const auto &c : colunas) {
        Label &h = rep.columnHeader().add<Label>(QStringLiteral("lbCab") + QLatin1String(c.nome), {c.x, 0, c.w, 16});
        h.text = QString::fromUtf8(c.legenda);
        h.font = negrito;
        Label &l = ds.detail.add<Label>(QStringLiteral("lb") + QLatin1String(c.nome), {c.x, 0, c.w, 14});
        // The brackets make the label show a field of the current row, so campo must be one of the
        // names added to the table: "codigo" becomes "[codigo]".
        l.text = QLatin1Char('[') + QLatin1String(c.campo) + QLatin1Char(']');
        // The caption is aligned together with its values, so the numbers line up under it.
        if (c.direita) {
            h.textAlign = Qt::AlignRight | Qt::AlignTop;
            l.textAlign = Qt::AlignRight | Qt::AlignTop;
        }
    }

    Band &s = rep.summary();
    s.height = 60;
    Label &lv = s.add<Label>(QStringLiteral("lbValidade"), {0, 8, 400, 16});
    // An invalid date formats as an empty string, so a quotation without validity prints the
    // caption alone.
    lv.text = QStringLiteral("Validade: ") + d.cab.data_validade.toString(QStringLiteral("dd/MM/yyyy"));
    Memo &mo = s.add<Memo>(QStringLiteral("lbObservacoes"), {0, 28, 718, 16});
    mo.text = QStringLiteral("Observações: ") + d.cab.observacao;

    rep.pageFooter().height = 18;
    // 418 + 300 = 718, so the right-aligned page number ends at the same edge as the last column.
    Label &p = rep.pageFooter().add<Label>(QStringLiteral("lbPagina"), {418, 0, 300, 16});
    p.text = QStringLiteral("Página [PAGE#] de [TOTALPAGES#]");
    p.textAlign = Qt::AlignRight;
    return rel;
}

} // namespace counter
