/*
 * Edits one order, from its header and customer to its items, fee, discount and schedule, and
 * closes it through the payment step. The header lives in qrVenda: handlers change it, recompute
 * its total, and mostraVenda writes it back to the controls. Items take another path: they go to
 * the database at once, and CarregaListas and AtualizaTotalVenda then read the rows and their sum
 * again. The state in estado decides what may be changed, with b_visualizar blocking edits on top
 * of it. Because item changes are stored before the order is confirmed, cancelling has to undo
 * them in the database, by restoring a snapshot or discarding a new order.
 */
#include "delivery/uControleDeliveryDetalheVenda.h"

#include "core/AppContext.h"
#include "core/CampoNumero.h"
#include "core/Database.h"
#include "core/Dialogs.h"
#include "core/Funcao_DB.h"
#include "core/Permissoes.h"
#include "core/Projeto.h"
#include "core/RegistroTelas.h"
#include "core/uBuscaRegistro.h"
#include "core/uFuncoesPreco.h"
#include "core/uFuncoesVenda.h"
#include "core/uMemo.h"
#include "core/uMenu.h"
#include "delivery/uControleDeliveryFechamento.h"
#include "delivery/uControleDeliveryVendaAnterior.h"
#include "platform/DAZuBAL.h"
#include "settings_print/Balanca.h"
#include "settings_print/ChavesConfiguracao.h"
#include "tables/SeletoresItem.h"
#include "tables/uControleMesaItensAcoes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QShowEvent>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace delivery {

using core::conecta;
using core::conexao;
using core::RecProj;
using core::sessaoAtual;
namespace chaves = settings_print::chaves;

namespace {

// The positions match the entries of cbTipoVenda, since mostraVenda turns a letter into an index
// and leTela turns the index back into a letter. "D" is index 3, "Delivery". Reordering one list
// without the other would store the wrong type.
const QStringList kTipos{QStringLiteral("M"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")};

QLabel *rotulo(QWidget *pai) { return new QLabel(pai); }

} // namespace

// An existing order is loaded here, but a new one (venda 0) is only created on the first show, by
// NovoRegistro. The controls are built before anything is loaded, because abreVenda writes
// straight into them.
TfrmControleDeliveryDetalheVenda::TfrmControleDeliveryDetalheVenda(QWidget *owner, int venda, int cliente,
                                                                   const QString &tipo, bool somente_visualizar)
    : TfrmModelo(owner)
{
    setWindowTitle(QStringLiteral("Venda"));
    // Checked before any control is built. The exception leaves the constructor, so the caller
    // gets no form at all.
    if (RecProj().iIDCaixa == 0) {
        core::informacao(QStringLiteral("Não existe caixa aberto para o usuário ") + RecProj().sUsuario + QStringLiteral("!"));
        throw core::Abort();
    }
    montaTela();
    b_visualizar = somente_visualizar;
    // A type given by the caller is fixed: leTela skips a disabled cbTipoVenda, so the order keeps
    // the type it was opened or created with.
    if (!tipo.isEmpty()) {
        cbTipoVenda->setEnabled(false);
        cbVendaOrcamento->setEnabled(false);
    }
    id_cliente = cliente;
    // Without a type the order starts as "B". Upper case matters because kTipos and the
    // comparisons with "D" are case-sensitive.
    tipo_venda = tipo.isEmpty() ? QStringLiteral("B") : tipo.toUpper();
    id_venda = venda;
    btAgendar->setVisible(tipo_venda == QLatin1String("D"));
    cfg = CarregaParametrosConfig(conexao(), RecProj().iUsuario);
    edValor->setEnabled(cfg.precoEditavel);
    if (cfg.utilizaBalanca) {
        m_balanca = std::make_unique<platform::TDAZuBAL>();
        settings_print::ConfiguraBalanca(*m_balanca);
    }
    edTaxaEntrega->setReadOnly(!cfg.permiteAlterarTaxa);
    // Leaves the order in the browsing state; changes need btEditarClick first, which takes the
    // snapshot that a cancellation restores.
    if (id_venda != 0)
        abreVenda(id_venda);
    atualizaBotoes();
}

TfrmControleDeliveryDetalheVenda::~TfrmControleDeliveryDetalheVenda()
{
    // Qt deletes the child controls in the base class destructors, after this class's own members
    // are gone. A signal sent during that teardown, such as editingFinished on losing focus, would
    // otherwise reach handlers that use those members.
    core::silenciaControles(this);
}

// Creates every control, then makes the connections at the end, so the initial settings made here
// trigger none of the handlers below.
void TfrmControleDeliveryDetalheVenda::montaTela()
{
    auto *raiz = new QVBoxLayout(pnPrincipal);
    auto *topo = new QHBoxLayout;
    raiz->addLayout(topo, 1);

    auto *esquerda = new QVBoxLayout;
    topo->addLayout(esquerda, 3);
    pcPrincipal = new QTabWidget(pnPrincipal);
    esquerda->addWidget(pcPrincipal);

    // "DELIVERY"
    auto *tsDelivery = new QWidget(pcPrincipal);
    auto *fd = new QGridLayout(tsDelivery);
    edCodigo = new QLineEdit(tsDelivery);
    edCodigo->setReadOnly(true);
    edCliente = new QLineEdit(tsDelivery);
    btBuscaCliente = new QToolButton(tsDelivery);
    btBuscaCliente->setText(QStringLiteral("..."));
    cbTipoVenda = new QComboBox(tsDelivery);
    cbTipoVenda->addItems({QStringLiteral("Mesa"), QStringLiteral("Balcão"), QStringLiteral("Comanda"), QStringLiteral("Delivery")});
    cbVendaOrcamento = new QComboBox(tsDelivery);
    cbVendaOrcamento->addItems({QStringLiteral("Venda"), QStringLiteral("Orçamento")});
    edData = new QLineEdit(tsDelivery);
    edData->setReadOnly(true);
    edNroVenda = new QLineEdit(tsDelivery);
    edNroVenda->setReadOnly(true);
    lbStatus = rotulo(tsDelivery);
    lbNomeCliente = rotulo(tsDelivery);
    lbEndereco = rotulo(tsDelivery);
    lbNumero = rotulo(tsDelivery);
    lbComplemento = rotulo(tsDelivery);
    lbBairro = rotulo(tsDelivery);
    lbCep = rotulo(tsDelivery);
    lbCidade = rotulo(tsDelivery);
    lbReferencia = rotulo(tsDelivery);
    edTaxaEntrega = new core::CampoNumero(tsDelivery, QStringLiteral("Taxa de Entrega"));
    edTaxaEntrega->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    edObservacao = new QPlainTextEdit(tsDelivery);
    int l = 0;
    // Both helpers share the row counter l and advance it once per call, so rows appear in the
    // order of the calls.
    auto linha = [&](const QString &texto, QWidget *w, QWidget *extra = nullptr) {
        fd->addWidget(new QLabel(texto, tsDelivery), l, 0);
        fd->addWidget(w, l, 1);
        if (extra)
            fd->addWidget(extra, l, 2);
        ++l;
    };
    // Two short fields on one line, so the editor fits a 768-pixel screen.
    auto dupla = [&](const QString &texto1, QWidget *w1, const QString &texto2, QWidget *w2) {
        auto *h = new QHBoxLayout;
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(w1, 1);
        h->addWidget(new QLabel(texto2, tsDelivery));
        h->addWidget(w2, 1);
        fd->addWidget(new QLabel(texto1, tsDelivery), l, 0);
        fd->addLayout(h, l, 1);
        ++l;
    };
    linha(QStringLiteral("Código"), edCodigo);
    linha(QStringLiteral("Cliente"), edCliente, btBuscaCliente);
    linha(QStringLiteral("Tipo de venda"), cbTipoVenda);
    linha(QStringLiteral("Venda/Orçamento"), cbVendaOrcamento);
    linha(QStringLiteral("Data"), edData);
    linha(QStringLiteral("Nº Venda"), edNroVenda);
    linha(QStringLiteral("Situação"), lbStatus);
    linha(QStringLiteral("Nome"), lbNomeCliente);
    linha(QStringLiteral("Endereço"), lbEndereco);
    dupla(QStringLiteral("Número"), lbNumero, QStringLiteral("Complemento"), lbComplemento);
    dupla(QStringLiteral("Bairro"), lbBairro, QStringLiteral("CEP"), lbCep);
    linha(QStringLiteral("Cidade"), lbCidade);
    linha(QStringLiteral("Ponto de referência"), lbReferencia);
    linha(QStringLiteral("Taxa de Entrega"), edTaxaEntrega);
    edObservacao->setMaximumHeight(edObservacao->fontMetrics().lineSpacing() * 3 + 10);
    linha(QStringLiteral("Observações"), edObservacao);
    pcPrincipal->addTab(tsDelivery, QStringLiteral("DELIVERY"));

    // "AGENDAMENTO"
    auto *tsAgendamento = new QWidget(pcPrincipal);
    auto *fa = new QFormLayout(tsAgendamento);
    edDataAgendamento = core::novaDataEdit(tsAgendamento);
    edHoraAgendamento = new QLineEdit(tsAgendamento);
    // With this mask an untouched box reads as ":", which leTela cannot parse as a time and
    // therefore takes as no time.
    edHoraAgendamento->setInputMask(QStringLiteral("99:99;_"));
    edObservacaoAgendamento = new QPlainTextEdit(tsAgendamento);
    fa->addRow(QStringLiteral("DIA DO AGENDAMENTO"), edDataAgendamento);
    fa->addRow(QStringLiteral("HORÁRIO"), edHoraAgendamento);
    fa->addRow(QStringLiteral("OBSERVAÇÕES"), edObservacaoAgendamento);
    pcPrincipal->addTab(tsAgendamento, QStringLiteral("AGENDAMENTO"));

    // Item entry.
    auto *grItem = new QGroupBox(pnPrincipal);
    auto *gi = new QGridLayout(grItem);
    edCodProduto = new QLineEdit(grItem);
    edCodProduto->setObjectName(QStringLiteral("edCodProduto"));
    btBuscaProduto = new QToolButton(grItem);
    btBuscaProduto->setText(QStringLiteral("..."));
    lbProduto = rotulo(grItem);
    // An empty box reads as 0, which the insertion refuses with its own message.
    edQuantidade = new core::CampoNumero(grItem, QStringLiteral("Qtde."), core::TipoNumero::Quantidade);
    edQuantidade->setAceitaVazio(true);
    edValor = new core::CampoNumero(grItem, QStringLiteral("Valor"));
    edValor->setAceitaVazio(true);
    lbTotalItem = rotulo(grItem);
    edObservacaoItem = new QPlainTextEdit(grItem);
    // The key handling set up at the end of this method refers to the box by this name, so the two
    // strings have to stay equal.
    edObservacaoItem->setObjectName(QStringLiteral("edObservacaoItem"));
    edObservacaoItem->setMaximumHeight(edObservacaoItem->fontMetrics().lineSpacing() * 3 + 10);
    btInserir = new QPushButton(QStringLiteral("Inserir item"), grItem);
    gi->addWidget(new QLabel(QStringLiteral("Produto"), grItem), 0, 0);
    gi->addWidget(edCodProduto, 0, 1);
    gi->addWidget(btBuscaProduto, 0, 2);
    gi->addWidget(lbProduto, 0, 3, 1, 3);
    gi->addWidget(new QLabel(QStringLiteral("Qtde."), grItem), 1, 0);
    gi->addWidget(edQuantidade, 1, 1);
    gi->addWidget(new QLabel(QStringLiteral("Valor"), grItem), 1, 2);
    gi->addWidget(edValor, 1, 3);
    gi->addWidget(new QLabel(QStringLiteral("Total item"), grItem), 1, 4);
    gi->addWidget(lbTotalItem, 1, 5);
    gi->addWidget(new QLabel(QStringLiteral("Observações"), grItem), 2, 0);
    gi->addWidget(edObservacaoItem, 2, 1, 1, 4);
    gi->addWidget(btInserir, 2, 5);
    esquerda->addWidget(grItem);

    // Totals.
    auto *totais = new QHBoxLayout;
    lbSubTotal = rotulo(pnPrincipal);
    lbTaxa = rotulo(pnPrincipal);
    lbDesconto = rotulo(pnPrincipal);
    lbTotal = rotulo(pnPrincipal);
    lbDescontoVenda = rotulo(pnPrincipal);
    edDesconto = new core::CampoNumero(pnPrincipal, QStringLiteral("Desconto na venda"));
    edDesconto->setAceitaVazio(true);
    edDescontoPercent = new core::CampoNumero(pnPrincipal, QStringLiteral("Desconto na venda (%)"), core::TipoNumero::Percentual);
    edDescontoPercent->setAceitaVazio(true);
    edDesconto->setVisible(false);
    edDescontoPercent->setVisible(false);
    for (auto [texto, valor] : {std::pair{QStringLiteral("SUBTOTAL"), lbSubTotal}, std::pair{QStringLiteral("(+)"), lbTaxa},
                                std::pair{QStringLiteral("DESCONTO (-)"), lbDesconto}, std::pair{QStringLiteral("TOTAL"), lbTotal},
                                std::pair{QStringLiteral("Desconto na venda:"), lbDescontoVenda}}) {
        totais->addWidget(new QLabel(texto, pnPrincipal));
        totais->addWidget(valor);
    }
    esquerda->addLayout(totais);

    // Item grid with its detail rows.
    grdItens = new QTreeWidget(pnPrincipal);
    // The order has to match the strings built in mostraItens. The ninth heading is empty because
    // column 8 holds the button that cancels the item.
    grdItens->setHeaderLabels({QStringLiteral("Item"), QStringLiteral("Produto"), QStringLiteral("Tamanho"), QStringLiteral("Qtde."),
                               QStringLiteral("Valor Unit."), QStringLiteral("Acréscimo"), QStringLiteral("Desconto"),
                               QStringLiteral("Valor Total"), QString()});
    grdItens->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    esquerda->addWidget(grdItens, 1);

    // Customer and help panels.
    auto *direita = new QVBoxLayout;
    topo->addLayout(direita, 1);
    lbCompras = rotulo(pnPrincipal);
    lbTotalItens = rotulo(pnPrincipal);
    lbPontos = rotulo(pnPrincipal);
    btEditarCliente = new QPushButton(QStringLiteral("Editar Cliente"), pnPrincipal);
    ckRetirada = new QCheckBox(QStringLiteral("Não cobrar taxa de entrega (RETIRADA NO BALCÃO)"), pnPrincipal);
    // These are the keys FormKeyDown handles; a key added or changed there needs its line here.
    lbAjuda = new QLabel(QStringLiteral("[F2] Pesquisar produto\n[F4] Opcionais no item\n[F5] Observações no item\n"
                                        "[F6] Finalizar venda\n[F8] Pedidos anteriores\n[F11] Venda Fracionada\n"
                                        "[Ctrl+D] Desconto no item"),
                         pnPrincipal);
    for (QWidget *w : {static_cast<QWidget *>(lbCompras), static_cast<QWidget *>(lbTotalItens), static_cast<QWidget *>(lbPontos),
                       static_cast<QWidget *>(btEditarCliente), static_cast<QWidget *>(ckRetirada), static_cast<QWidget *>(lbAjuda)})
        direita->addWidget(w);
    direita->addStretch();

    btCancelar = novoBotao("btCancelar", QStringLiteral("Cancelar"));
    btConfirmar = novoBotao("btConfirmar", QStringLiteral("Confirmar"));
    btExcluir = novoBotao("btExcluir", QStringLiteral("Excluir"));
    btEditar = novoBotao("btEditar", QStringLiteral("Editar"));
    btNovo = novoBotao("btNovo", QStringLiteral("Novo"));
    btAgendar = novoBotao("btAgendar", QStringLiteral("Agendar"));
    btVendasAnteriores = novoBotao("btVendasAnteriores", QStringLiteral("Vendas Anteriores"));

    conecta(btCancelar, this, &TfrmControleDeliveryDetalheVenda::btCancelarClick);
    conecta(btConfirmar, this, &TfrmControleDeliveryDetalheVenda::btConfirmarClick);
    conecta(btExcluir, this, &TfrmControleDeliveryDetalheVenda::btExcluirClick);
    conecta(btEditar, this, &TfrmControleDeliveryDetalheVenda::btEditarClick);
    conecta(btNovo, this, &TfrmControleDeliveryDetalheVenda::btNovoClick);
    conecta(btAgendar, this, &TfrmControleDeliveryDetalheVenda::btAgendarClick);
    conecta(btVendasAnteriores, this, &TfrmControleDeliveryDetalheVenda::btVendasAnterioresClick);
    conecta(btBuscaCliente, this, &TfrmControleDeliveryDetalheVenda::btBuscaClienteClick);
    conecta(btEditarCliente, this, &TfrmControleDeliveryDetalheVenda::btEditarClienteClick);
    conecta(btBuscaProduto, this, &TfrmControleDeliveryDetalheVenda::acPesquisaItem);
    conecta(btInserir, this, &TfrmControleDeliveryDetalheVenda::btInserirClick);
    // clicked comes only from the user, unlike toggled, so setChecked in mostraVenda does not
    // start a fee calculation.
    conecta(ckRetirada, &QCheckBox::clicked, this, [this] { ckRetiradaClick(); });
    conecta(edCodProduto, &QLineEdit::editingFinished, this, [this] { edCodProdutoExit(); });
    // Any change of the text, also one made by code, forgets the last code read. That is why the
    // same product can be entered twice in a row: posInsercao empties the box in between.
    connect(edCodProduto, &QLineEdit::textChanged, this, [this] { m_codigoLido.clear(); });
    // textEdited is not sent when code sets the text, so filling the box from the product does not
    // count as typing a quantity.
    conecta(edQuantidade, &QLineEdit::textEdited, this, [this] { edQuantidadeChange(); });
    conecta(edValor, &QLineEdit::editingFinished, this, [this] { edValorExit(); });
    conecta(edTaxaEntrega, &QLineEdit::editingFinished, this, [this] { edTaxaEntregaExit(); });
    conecta(edDescontoPercent, &QLineEdit::editingFinished, this, [this] { edDescontoPercentExit(); });
    conecta(edDesconto, &QLineEdit::editingFinished, this, [this] { edDescontoExit(); });
    // Text that is not a number converts to 0 and so removes the customer. Leaving the box
    // unchanged does nothing: "12" on an order of customer 12 is equal and reads no record again.
    conecta(edCliente, &QLineEdit::editingFinished, this, [this] {
        if (editando() && qrVenda && edCliente->text().trimmed().toInt() != qrVenda->id_cliente)
            AlteraCliente(edCliente->text().trimmed().toInt());
    });
    // One notes field on both tabs.
    connect(edObservacao, &QPlainTextEdit::textChanged, this, [this] {
        if (edObservacaoAgendamento->toPlainText() != edObservacao->toPlainText())
            edObservacaoAgendamento->setPlainText(edObservacao->toPlainText());
    });
    connect(edObservacaoAgendamento, &QPlainTextEdit::textChanged, this, [this] {
        if (edObservacaoAgendamento->toPlainText() != edObservacao->toPlainText())
            edObservacao->setPlainText(edObservacaoAgendamento->toPlainText());
    });
    teclas()->ignoraEnter = {QStringLiteral("edObservacaoItem")};
    // Gives FormKeyDown the key before the focused control; a true result means the key is used
    // up.
    teclas()->antes = [this](QWidget *alvo, QKeyEvent *ev) { return FormKeyDown(alvo, ev); };
    resize(1100, 700);
}

// ---- showing ----

void TfrmControleDeliveryDetalheVenda::showEvent(QShowEvent *ev)
{
    TfrmModelo::showEvent(ev);
    // Qt sends a show event again whenever a hidden window reappears. A second run would reset the
    // tab and the focus, so the start-up work happens once.
    if (m_mostrado)
        return;
    m_mostrado = true;
    multiplas_janelas = chaves::CKMULTIPLASJANELASDELIVERY.ler();
    // Exceptions such as core::Abort must not pass through a Qt event handler, so they are stopped
    // here.
    core::guarded([this] {
        pcPrincipal->setCurrentIndex(0);
        if (id_venda == 0)
            NovoRegistro();
        // A new order without a customer starts at the customer box; otherwise the operator can
        // enter products right away.
        if (qrVenda && qrVenda->id_cliente == 0)
            edCliente->setFocus();
        else
            edCodProduto->setFocus();
    });
}

// An order that is not found leaves qrVenda empty and the state Fechado; the calls below then
// blank the screen instead of showing old data.
void TfrmControleDeliveryDetalheVenda::abreVenda(int venda)
{
    qrVenda = leVendaDetalhe(conexao(), RecProj().iEmp, venda);
    estado = qrVenda ? Estado::Navegando : Estado::Fechado;
    if (qrVenda) {
        id_venda = qrVenda->ven_001;
        qrCliente = qrVenda->id_cliente ? leClienteDelivery(conexao(), RecProj().iEmp, qrVenda->id_cliente) : std::nullopt;
    }
    // Comes after qrCliente is set, because CarregaListas also draws the customer panel.
    CarregaListas();
    mostraVenda();
}

// Reads items and their detail lines in two queries; mostraItens joins them by nro_item. Without
// an order both lists stay empty. The customer panel is redrawn too, since it shows the number of
// items.
void TfrmControleDeliveryDetalheVenda::CarregaListas()
{
    qrVendaItem.clear();
    qrVendaItemOpcional.clear();
    if (qrVenda) {
        qrVendaItem = lerItensDetalhe(conexao(), RecProj().iEmp, qrVenda->ven_001);
        qrVendaItemOpcional = lerDetalhesDelivery(conexao(), RecProj().iEmp, qrVenda->ven_001);
    }
    mostraItens();
    mostraCliente();
}

// Copies qrVenda to the controls. It runs after nearly every change, so it must not trigger the
// handlers that call it.
void TfrmControleDeliveryDetalheVenda::mostraVenda()
{
    const bool ha = qrVenda.has_value();
    // A blank record stands in when there is no order, so the same lines that fill the controls
    // also clear them.
    const VendaDetalhe v = qrVenda.value_or(VendaDetalhe{});
    edCodigo->setText(ha ? QString::number(v.ven_001) : QString());
    edCliente->setText(ha && v.id_cliente ? QString::number(v.id_cliente) : QString());
    // An unknown or empty type gives -1, which leaves the box without a selection.
    cbTipoVenda->setCurrentIndex(kTipos.indexOf(v.tipo_venda));
    // The record holds 2 for a quotation while the box uses index 1; leTela does the reverse and
    // writes 0 for a sale.
    cbVendaOrcamento->setCurrentIndex(v.venda_orcamento == 2 ? 1 : 0);
    edData->setText(v.data_cadastro.toString(QStringLiteral("dd/MM/yyyy HH:mm")));
    edNroVenda->setText(ha ? QString::number(v.nro_venda) : QString());
    lbStatus->setText(v.status_desc);
    if (!edTaxaEntrega->recusado()) // a fee refused stays as typed until it is mended
        edTaxaEntrega->setValor(v.acrescimo);
    // Setting the same text again would throw away the cursor position and undo history of someone
    // typing.
    if (edObservacao->toPlainText() != v.observacao)
        edObservacao->setPlainText(v.observacao);
    if (v.data_agendamento.isValid())
        edDataAgendamento->setDateTime(QDateTime(v.data_agendamento, QTime(0, 0)));
    else
        core::limpaData(edDataAgendamento);
    edHoraAgendamento->setText(v.hora_agendamento.isValid() ? v.hora_agendamento.toString(QStringLiteral("HH:mm")) : QString());
    {
        const QSignalBlocker b(ckRetirada);
        // The box means the opposite of the field: ticked is "do not charge", b_taxa_entrega is
        // "charge". Without an order it stays unticked.
        ckRetirada->setChecked(ha && !v.b_taxa_entrega);
    }
    lbSubTotal->setText(v.total_itens.toBr(2));
    lbTaxa->setText(v.acrescimo.toBr(2));
    lbDesconto->setText(v.desconto.toBr(2));
    lbTotal->setText(v.total_venda.toBr(2));
    lbDescontoVenda->setText(v.desconto_percent.toBr(2) + QStringLiteral(" % ") + v.desconto.toBr(2));
    edDesconto->setValor(v.desconto);
    edDescontoPercent->setValor(v.desconto_percent);
    atualizaBotoes();
}

// Without a customer a blank record empties the labels, and the counters show 0.
void TfrmControleDeliveryDetalheVenda::mostraCliente()
{
    const ClienteDelivery c = qrCliente.value_or(ClienteDelivery{});
    const bool ha = qrCliente.has_value();
    lbNomeCliente->setText(c.nome);
    lbEndereco->setText(c.endereco);
    lbNumero->setText(c.endereco_numero);
    lbComplemento->setText(c.endereco_complemento);
    lbBairro->setText(c.bairro);
    lbCep->setText(c.cep);
    lbCidade->setText(c.cidade);
    lbReferencia->setText(c.endereco_referencia);
    lbCompras->setText(QStringLiteral("Esta é a %1ª compra do cliente").arg(ha ? c.nro_vendas : 0));
    lbPontos->setText(QStringLiteral("O cliente possui %1 pontos").arg(ha ? c.pontos_atuais : 0));
    // Counts item lines, not units: one line with a quantity of 3 adds 1.
    lbTotalItens->setText(QStringLiteral("Total de %1 itens").arg(qrVendaItem.size()));
    btEditarCliente->setEnabled(!b_visualizar && ha);
}

// Rebuilds the whole tree, one top row per item with its detail lines as children. Selection and
// scroll position are not kept.
void TfrmControleDeliveryDetalheVenda::mostraItens()
{
    grdItens->clear();
    for (const ItemDetalhe &it : qrVendaItem) {
        auto *linha = new QTreeWidgetItem(grdItens, {QString::number(it.ordem_item), it.descricao_item, it.desc_tamanho,
                                                     it.qtdevenda.toBr(3), it.vlrvenda.toBr(2), it.acrescimo.toBr(2),
                                                     it.desconto.toBr(2), it.valor_total.toBr(2)});
        // The first column shows ordem_item, while the actions work with nro_item; the key is kept
        // on the row itself.
        linha->setData(0, Qt::UserRole, it.nro_item);
        for (const DetalheItemDelivery &d : qrVendaItemOpcional)
            if (d.nro_item == it.nro_item)
                new QTreeWidgetItem(linha, {QString(), d.texto});
        auto *bt = new QToolButton(grdItens);
        bt->setText(QStringLiteral("X"));
        bt->setToolTip(QStringLiteral("Cancelar item"));
        // The button captures the number by value. A captured reference to the loop's item would
        // dangle once CarregaListas replaces the list.
        const int item = it.nro_item;
        conecta(bt, &QToolButton::clicked, this, [this, item] { cancelaItem(item); });
        grdItens->setItemWidget(linha, 8, bt);
    }
    grdItens->expandAll();
}

// Derives the buttons from estado, qrVenda, qrCliente and b_visualizar. Call it after changing any
// of them. The handlers check the state again themselves, because keys and exit events reach them
// without a button.
void TfrmControleDeliveryDetalheVenda::atualizaBotoes()
{
    // The state alone is not enough: editing and deleting also need a loaded record.
    const bool navegando = estado == Estado::Navegando && qrVenda;
    const bool ed = editando() && !b_visualizar;
    btNovo->setEnabled(!b_visualizar && estado != Estado::Editando);
    btEditar->setEnabled(!b_visualizar && navegando);
    btExcluir->setEnabled(!b_visualizar && navegando);
    for (QWidget *w : {static_cast<QWidget *>(btConfirmar), static_cast<QWidget *>(btCancelar), static_cast<QWidget *>(btInserir),
                       static_cast<QWidget *>(edDesconto), static_cast<QWidget *>(edDescontoPercent),
                       static_cast<QWidget *>(btVendasAnteriores)})
        w->setEnabled(ed);
    // Scheduling is reachable while browsing as well, since the button only switches tabs.
    btAgendar->setEnabled(!b_visualizar && (ed || navegando));
    btEditarCliente->setEnabled(!b_visualizar && qrCliente.has_value());
}

// ---- the order record ----

void TfrmControleDeliveryDetalheVenda::NovoRegistro()
{
    // The customer the caller asked for, kept to tell "none requested" from "requested but not
    // found" at the end.
    const int pedido = id_cliente;
    // The record comes back with its ven_001 already assigned. Items are stored under that number,
    // so it has to exist before the first one is entered.
    qrVenda = novaVendaDetalhe(conexao(), sessaoAtual(), cfg, pedido, tipo_venda, RecProj().iIDCaixa);
    id_venda = qrVenda->ven_001;
    estado = Estado::Editando;
    // A new order has no earlier content to go back to; an old snapshot must not stay around from
    // a previous edit.
    instantaneo = {};
    qrCliente = qrVenda->id_cliente ? leClienteDelivery(conexao(), RecProj().iEmp, qrVenda->id_cliente) : std::nullopt;
    CarregaListas();
    mostraVenda();
    // The warning comes once the screen is filled, and the order stays open so that another
    // customer can be picked.
    if (pedido != 0 && !qrCliente)
        core::aviso(QStringLiteral("Cliente não encontrado!"));
}

// Refused while editing, because a new record would replace the one in hand without the question
// about saving.
void TfrmControleDeliveryDetalheVenda::btNovoClick()
{
    if (b_visualizar || editando())
        return;
    NovoRegistro();
}

void TfrmControleDeliveryDetalheVenda::btEditarClick()
{
    if (!qrVenda)
        return;
    estado = Estado::Editando;
    // Taken before the first change. Item changes go straight to the database, so this copy is the
    // only way btCancelarClick can put the stored order back.
    instantaneo = leInstantaneo(conexao(), RecProj().iEmp, qrVenda->ven_001);
    atualizaBotoes();
}

// Collects the fields that have no handler of their own. Customer, fee and discounts are already
// in qrVenda through their exit handlers.
void TfrmControleDeliveryDetalheVenda::leTela()
{
    if (!qrVenda)
        return;
    qrVenda->observacao = edObservacao->toPlainText();
    qrVenda->venda_orcamento = cbVendaOrcamento->currentIndex() == 1 ? 2 : 0;
    // A disabled box means the caller fixed the type. The index test also keeps -1, no selection,
    // from being used on kTipos.
    if (cbTipoVenda->isEnabled() && cbTipoVenda->currentIndex() >= 0)
        qrVenda->tipo_venda = kTipos[cbTipoVenda->currentIndex()];
    qrVenda->data_agendamento = core::dataVazia(edDataAgendamento) ? QDate() : edDataAgendamento->date();
    // An incomplete time such as "08:3" does not match the pattern and gives an invalid QTime,
    // stored as no time.
    const QTime h = QTime::fromString(edHoraAgendamento->text(), QStringLiteral("HH:mm"));
    qrVenda->hora_agendamento = h;
}

// Puts another customer on the order, or reads the same one again after its record was edited. The
// fee is then worked out anew by RegraTaxa.
void TfrmControleDeliveryDetalheVenda::AlteraCliente(int novo_cliente)
{
    if (!qrVenda)
        return;
    qrVenda->id_cliente = novo_cliente;
    qrCliente.reset();
    // Zero means the customer was removed, so there is nothing to look up.
    if (novo_cliente == 0) {
        mostraCliente();
        mostraVenda();
        return;
    }
    qrCliente = leClienteDelivery(conexao(), RecProj().iEmp, novo_cliente);
    if (!qrCliente) {
        // An unknown number is not kept: the order goes back to having no customer and a zero fee,
        // and RegraTaxa then brings the total in line.
        qrVenda->id_cliente = 0;
        qrVenda->acrescimo = Currency();
        mostraCliente();
        mostraVenda();
        core::aviso(QStringLiteral("Cliente não encontrado!"));
    } else {
        qrVenda->acrescimo = qrCliente->taxa_delivery;
        // The customer's tax id only fills an empty field; one already on the order stays. Blanks
        // count as empty.
        if (qrVenda->cpf_cliente.trimmed().isEmpty())
            qrVenda->cpf_cliente = qrCliente->cpf;
    }
    RegraTaxa();
    mostraCliente();
}

// Settles the fee and everything that depends on it. With the fee switched on, it comes from the
// customer and the two defaults, or stays as it is when there is no customer. For pickup it is
// zero.
void TfrmControleDeliveryDetalheVenda::RegraTaxa()
{
    if (!editando() || !qrVenda)
        return;
    if (qrVenda->b_taxa_entrega) {
        if (qrCliente)
            qrVenda->acrescimo = taxaEntrega(true, &*qrCliente, cfg.taxaPadrao, taxaPadraoEmpresa(conexao(), RecProj().iEmp));
    } else {
        qrVenda->acrescimo = Currency();
    }
    // A negative fee would lower the total like a hidden discount, so it is raised to zero.
    if (qrVenda->acrescimo < Currency())
        qrVenda->acrescimo = Currency();
    // The discount amount is held and its percentage adjusted to it, before the total is computed.
    if (qrVenda->desconto > Currency())
        qrVenda->recalculaPercentual();
    qrVenda->AtualizaTotal(qrVenda->total_itens);
    mostraVenda();
}

void TfrmControleDeliveryDetalheVenda::ckRetiradaClick()
{
    if (!editando() || b_visualizar || !qrVenda) {
        // Qt has already flipped the box when this runs, so a refused click has to be undone by
        // showing the record again.
        mostraVenda();
        return;
    }
    qrVenda->b_taxa_entrega = !ckRetirada->isChecked();
    RegraTaxa();
}

// A fee typed by hand replaces the calculated one and holds until RegraTaxa runs again, after a
// change of customer or a click on the pickup box. A read-only box means the configuration does
// not allow typing one.
void TfrmControleDeliveryDetalheVenda::edTaxaEntregaExit()
{
    if (!editando() || !qrVenda || edTaxaEntrega->isReadOnly())
        return;
    qrVenda->acrescimo = edTaxaEntrega->valor(); // a fee that does not read, or negative, is refused
    // Only the fee has changed, so the item total already known is passed back in.
    qrVenda->AtualizaTotal(qrVenda->total_itens);
    mostraVenda();
}

// Here the percentage leads and the amount is derived from it; edDescontoExit works the other way
// round. In both, the derived value has to be ready before the total.
void TfrmControleDeliveryDetalheVenda::edDescontoPercentExit()
{
    if (!editando() || b_visualizar || !qrVenda)
        return;
    qrVenda->desconto_percent = edDescontoPercent->valor(); // a text that does not read is refused
    qrVenda->recalculaDesconto();
    qrVenda->AtualizaTotal(qrVenda->total_itens);
    mostraVenda();
}

// The typed amount stands, and the percentage follows from it.
void TfrmControleDeliveryDetalheVenda::edDescontoExit()
{
    if (!editando() || b_visualizar || !qrVenda)
        return;
    qrVenda->desconto = edDesconto->valor();
    qrVenda->recalculaPercentual();
    qrVenda->AtualizaTotal(qrVenda->total_itens);
    mostraVenda();
}

// Takes the sum of the items from the database rather than from the grid, so it is right even
// before CarregaListas has run. Call it after the item change has been stored.
void TfrmControleDeliveryDetalheVenda::AtualizaTotalVenda()
{
    if (!editando() || !qrVenda)
        return;
    rGlbTotalItens = core::TotalItensVenda(conexao(), sessaoAtual(), qrVenda->ven_001, cfg.fracionadoMaiorValor);
    qrVenda->AtualizaTotal(rGlbTotalItens);
    // The new item total goes in first so the percentage is worked out against it, then the total
    // is settled again. Leaving the fee aside, a discount of 10.00 is 10 % of items worth 100.00
    // but 5 % once they reach 200.00; the amount stays.
    if (qrVenda->desconto > Currency()) {
        qrVenda->recalculaPercentual();
        qrVenda->AtualizaTotal(rGlbTotalItens);
    }
    mostraVenda();
}

// Checks, collects the screen, takes payment for type "D", then sets the situation and closes.
// Each refusal throws core::Abort instead of returning, so podeFechar can tell that the order was
// not confirmed.
void TfrmControleDeliveryDetalheVenda::btConfirmarClick()
{
    if (!editando() || b_visualizar || !qrVenda)
        return;
    if (qrVendaItem.isEmpty()) {
        core::informacao(QStringLiteral("Não foi informado nenhum item!"));
        throw core::Abort();
    }
    if (qrVenda->id_cliente == 0) {
        core::informacao(QStringLiteral("Não foi informado o cliente!"));
        edCliente->setFocus();
        throw core::Abort();
    }
    // F6 confirms without moving the focus, so the exit handler may not have run. If the record
    // holds 5.00 and the box shows 7.50, the texts differ and the typed fee is taken now.
    if (!edTaxaEntrega->isReadOnly() && edTaxaEntrega->text() != core::textoNumero(qrVenda->acrescimo))
        edTaxaEntregaExit(); // a fee typed and not yet taken
    leTela();
    if (qrVenda->tipo_venda == QLatin1String("D")) {
        // The payment form receives only the order's number, so the header has to be stored before
        // it opens.
        atualizaVendaDetalhe(conexao(), *qrVenda);
        int tag = 0;
        {
            TfrmControleDeliveryFechamento f(this, qrVenda->ven_001, false);
            core::dialogs().exec(&f);
            // Copied out because the form is destroyed at the end of this block, before the order
            // is read again.
            tag = f.Tag;
        }
        // The payment step may have changed the record (discount, tax id): read it again and keep editing.
        const VendaDetalhe editado = *qrVenda;
        if (auto lido = leVendaDetalhe(conexao(), RecProj().iEmp, editado.ven_001)) {
            // The four values belong to this editor and are carried over from the copy in hand;
            // everything else comes from the database.
            lido->observacao = editado.observacao;
            lido->data_agendamento = editado.data_agendamento;
            lido->hora_agendamento = editado.hora_agendamento;
            lido->total_itens = editado.total_itens;
            qrVenda = lido;
        }
        CarregaListas();
        mostraVenda();
        // Payment was not completed. The order stays open for editing with the fresh data, and
        // neither its situation nor the form changes.
        if (tag != 1)
            throw core::Abort();
    }
    // The next situation depends on the current one and on whether a scheduled day is set. The
    // time alone does not count.
    qrVenda->sit_001 = situacaoAposPagamento(qrVenda->sit_001, qrVenda->data_agendamento.isValid());
    atualizaVendaDetalhe(conexao(), *qrVenda);
    estado = Estado::Navegando;
    atualizaBotoes();
    // Has to be set before accept, which calls done; otherwise done could ask about saving an
    // order that was just confirmed.
    m_fechando = true;
    accept();
}

void TfrmControleDeliveryDetalheVenda::btCancelarClick()
{
    // Without an order, or in view mode, there is nothing to undo and the form just closes.
    if (!qrVenda || b_visualizar) {
        m_fechando = true;
        reject();
        return;
    }
    if (editando()) {
        // An order still in Digitando was never confirmed, so it is discarded altogether. One in
        // any other situation existed before this edit and gets its snapshot back. When merely
        // browsing, neither happens.
        if (qrVenda->sit_001 != situacao_delivery::Digitando)
            restauraInstantaneo(conexao(), RecProj().iEmp, qrVenda->ven_001, instantaneo);
        else
            descartaVendaNova(conexao(), RecProj().iEmp, qrVenda->ven_001);
    }
    estado = Estado::Fechado;
    m_fechando = true;
    reject();
}

void TfrmControleDeliveryDetalheVenda::btExcluirClick()
{
    if (b_visualizar || estado != Estado::Navegando || !qrVenda)
        return;
    // "No" is the default, so a hasty Enter deletes nothing.
    if (!core::pergunta(QStringLiteral("Confirma a exclusão do registro? Esta ação não pode ser desfeita"), QStringLiteral("Atenção"),
                        core::MsgResult::No))
        return;
    try {
        conexao().transaction([&] {
            conexao().exec(QStringLiteral("delete from venda where ven_001 = :venda and emp_001 = :emp"),
                           core::Params{{QStringLiteral("venda"), qrVenda->ven_001}, {QStringLiteral("emp"), RecProj().iEmp}});
        });
    } catch (const core::DbError &) {
        // A database error, for instance from rows that still refer to the order, leads to an
        // offer to mark it inactive with sit_001 = 3 instead.
        core::MessageRequest req;
        req.text = QStringLiteral("Erro ao excluir o registro. A exclusão não é possível caso o item já tenha sido usado no sistema. "
                                  "Gostaria de inativar o item?");
        req.title = QStringLiteral("Atenção");
        req.icon = core::MsgIcon::Error;
        req.buttons = core::MsgButtons::YesNo;
        req.defaultButton = core::MsgResult::No;
        if (core::dialogs().message(req, this) == core::MsgResult::Yes)
            conexao().exec(QStringLiteral("update venda set sit_001 = 3 where ven_001 = :venda and emp_001 = :emp"),
                           core::Params{{QStringLiteral("venda"), qrVenda->ven_001}, {QStringLiteral("emp"), RecProj().iEmp}});
    }
    // The editor lets go of the record whichever way the question above was answered, and ends up
    // empty.
    qrVenda.reset();
    qrCliente.reset();
    estado = Estado::Fechado;
    CarregaListas();
    mostraVenda();
}

void TfrmControleDeliveryDetalheVenda::btAgendarClick()
{
    // Index 1 is the "AGENDAMENTO" tab, the second one added in montaTela. What is entered there
    // is taken by leTela on confirmation.
    pcPrincipal->setCurrentIndex(1);
}

void TfrmControleDeliveryDetalheVenda::btBuscaClienteClick()
{
    if (!editando() || b_visualizar)
        return;
    // The column numbers are positions in the select counted from 0, so 2, 3 and 4 are cli_002,
    // cli_012 and cidade. A city written on the customer wins over the one in the cidades table.
    core::TfrmBuscaRegistro busca(this,
                                  QStringLiteral(" select c.cli_001, c.emp_001, c.cli_002,  c.cli_012,  coalesce(c.cidade_desc, d.cid_002) "
                                                 "as cidade  from clientes c  left join cidades d on c.cid_001=d.cid_001 "),
                                  {2, 3, 4}, {QStringLiteral("Nome"), QStringLiteral("Telefone"), QStringLiteral("Cidade")}, 0, 0,
                                  QStringLiteral(" c.sit_001=4 and c.emp_001=") + QString::number(RecProj().iEmp));
    core::dialogs().exec(&busca);
    if (busca.Tag == 1)
        AlteraCliente(busca.valor_retorno.toInt());
}

// Opens the customer screen through the registry by its name, so this code needs no header of that
// form. Returns true when the screen was shown, which does not mean that anything was saved.
bool EditaClienteCadastro(QWidget *owner, int id_cliente)
{
    core::ArgumentosTela a;
    a.owner = owner;
    a.numero = id_cliente;
    // The pointer deletes the dialog on return even though it may have a parent; Qt then removes
    // it from the parent's children.
    std::unique_ptr<QDialog> f(core::criaTela(QStringLiteral("TfrmDetalheCliente"), a));
    if (!f) {
        core::informacao(core::textoTelaIndisponivel());
        return false;
    }
    // Presses the screen's own edit button so that it opens ready for changes. If there is no such
    // button, the screen is shown as it is.
    if (auto *editar = f->findChild<QAbstractButton *>(QStringLiteral("btEditar")))
        editar->click();
    core::dialogs().exec(f.get());
    return true;
}

void TfrmControleDeliveryDetalheVenda::btEditarClienteClick()
{
    if (b_visualizar || !qrCliente)
        return;
    // The same number is looked up again because the edit may have changed the address, the fee or
    // the tax id. It is passed by value, so AlteraCliente can clear qrCliente while using it.
    if (EditaClienteCadastro(this, qrCliente->id_cliente))
        AlteraCliente(qrCliente->id_cliente);
}

// Asks about unsaved changes and carries out the answer. Yes and No close the form themselves,
// through btConfirmarClick or btCancelarClick; Cancel leaves everything as it is.
bool TfrmControleDeliveryDetalheVenda::podeFechar()
{
    if (!editando() || b_visualizar)
        return true;
    core::MessageRequest req;
    req.text = QStringLiteral("Esta venda não foi salva, gostaria de salvá-la?");
    req.title = QStringLiteral("Atenção");
    req.icon = core::MsgIcon::Question;
    req.buttons = core::MsgButtons::YesNoCancel;
    req.defaultButton = core::MsgResult::Yes;
    const core::MsgResult r = core::dialogs().message(req, this);
    if (r == core::MsgResult::Cancel)
        return false;
    bool fechou = false;
    core::guarded([&] {
        if (r == core::MsgResult::Yes)
            btConfirmarClick();
        else
            btCancelarClick();
        // Reached only if the chosen action did not throw. Answering Yes on an order without items
        // ends in core::Abort, so this stays false and the form remains open.
        fechou = true;
    });
    return fechou;
}

void TfrmControleDeliveryDetalheVenda::done(int r)
{
    // QDialog routes accept and reject, and with them Esc and the window's close button, through
    // done. The question therefore sits here. The action chosen in it calls done again with
    // m_fechando set, and that inner call does the closing.
    if (!m_fechando && editando() && !b_visualizar) {
        // Unsaved: the question's confirmation or cancellation closes the form itself.
        podeFechar();
        return;
    }
    // Cleared so that the question is asked again if the same form is reused.
    m_fechando = false;
    TfrmModelo::done(r);
    if (multiplas_janelas) {
        // The callback runs while the form still exists. Deletion is deferred because a handler of
        // this form may still be on the call stack.
        if (aoFecharMultiplasJanelas)
            aoFecharMultiplasJanelas();
        deleteLater();
    }
}

// ---- keys ----

bool TfrmControleDeliveryDetalheVenda::FormKeyDown(QWidget *, QKeyEvent *ev)
{
    // Only the press counts; reacting to the release as well would run an action twice for one
    // key.
    if (ev->type() != QEvent::KeyPress)
        return false;
    const int k = ev->key();
    const bool ctrlD = k == Qt::Key_D && (ev->modifiers() & Qt::ControlModifier);
    const bool listada = ctrlD || k == Qt::Key_F2 || k == Qt::Key_F4 || k == Qt::Key_F5 || k == Qt::Key_F6 || k == Qt::Key_F8 ||
                         k == Qt::Key_F11;
    if (!listada)
        return false;
    // In view mode the keys are swallowed without doing anything, so no other control reacts to
    // them either.
    if (b_visualizar)
        return true;
    core::guarded([&] {
        if (ctrlD)
            acDescontoItem();
        else if (k == Qt::Key_F2)
            acPesquisaItem();
        else if (k == Qt::Key_F4)
            acOpcionais();
        else if (k == Qt::Key_F5)
            acObservacao();
        else if (k == Qt::Key_F6) {
            // A key does not respect a disabled button by itself, so the button's state is tested
            // here.
            if (btConfirmar->isEnabled())
                btConfirmarClick();
        } else if (k == Qt::Key_F8)
            btVendasAnterioresClick();
        else if (k == Qt::Key_F11)
            acFracionado();
    });
    return true;
}

// ---- item entry ----

void TfrmControleDeliveryDetalheVenda::mostraProduto()
{
    // Without a product the boxes are emptied and locked, since there is nothing a quantity or
    // price could belong to.
    if (!qrBuscaItem) {
        lbProduto->clear();
        edQuantidade->clear();
        edValor->clear();
        lbTotalItem->clear();
        edQuantidade->setReadOnly(true);
        edValor->setReadOnly(true);
        return;
    }
    lbProduto->setText(qrBuscaItem->descricao);
    edQuantidade->setQuantidade(qrBuscaItem->quantidade);
    edValor->setValor(qrBuscaItem->valor_unit);
    lbTotalItem->setText(tables::totalLinha(qrBuscaItem->quantidade, qrBuscaItem->valor_unit).toBr(2));
    edQuantidade->setReadOnly(false);
    edValor->setReadOnly(false);
}

// Ends the current entry and takes back what abreProduto changed: a quantity box locked for
// weighing and a price box opened by the product. The code box is left to the caller.
void TfrmControleDeliveryDetalheVenda::fechaProduto()
{
    qrBuscaItem.reset();
    tamanhoEscolhido = false;
    quantidadeInformada = false;
    edQuantidade->setEnabled(true);
    edValor->setEnabled(cfg.precoEditavel);
    mostraProduto();
}

// Needs a product in qrBuscaItem, whose tare goes into the reading. The scale is set up here only
// if the constructor did not already do it.
Quantity TfrmControleDeliveryDetalheVenda::lePeso()
{
    if (!m_balanca) {
        m_balanca = std::make_unique<platform::TDAZuBAL>();
        settings_print::ConfiguraBalanca(*m_balanca);
    }
    return settings_print::LeituraPesoBalanca(*m_balanca, cfg.timeOutBalanca, qrBuscaItem->tara_balanca);
}

// Starts an entry: price permission, then size, then weight. It may end without a product, so the
// caller has to test qrBuscaItem afterwards.
void TfrmControleDeliveryDetalheVenda::abreProduto(const tables::ProdutoLancamento &p)
{
    qrBuscaItem = p;
    // A product can demand an editable price even where the configuration locks it.
    edValor->setEnabled(cfg.precoEditavel || p.b_exige_alterar_preco_venda);
    edQuantidade->setEnabled(true);
    if (p.b_venda_tamanho) {
        const tables::TamanhoEscolhido t = tables::seletorTamanho().TfrmVendaSelecaoTamanho(this, p.id_material);
        // Closing the size picker without a choice keeps the product as it was read. A chosen size
        // is applied to qrBuscaItem, not to p.
        if (t.Tag == 1) {
            qrBuscaItem->aplicaTamanho(t.tamanho);
            tamanhoEscolhido = true;
        }
    }
    // The scale is skipped when the code already carried a quantity, which is why
    // quantidadeInformada has to be set before this method is called.
    if (p.b_peso_balanca && cfg.utilizaBalanca && !quantidadeInformada) {
        edQuantidade->setEnabled(false);
        qrBuscaItem->quantidade = lePeso();
        // A zero or negative weight, such as an empty scale, abandons the entry and leaves the
        // code box ready for the next try.
        if (qrBuscaItem->quantidade <= Quantity()) {
            fechaProduto();
            edObservacaoItem->clear();
            edCodProduto->clear();
            edCodProduto->setFocus();
            return;
        }
    }
}

// Starts from valor_unit_old rather than the current price, so running it again for each typed
// digit does not apply the rule on top of itself.
void TfrmControleDeliveryDetalheVenda::aplicaSetentaPorCento()
{
    if (!qrBuscaItem)
        return;
    if (tables::aplicaSetentaPorCento(cfg.exige70pc, qrBuscaItem->b_exige_70pc_valor_unit, qrBuscaItem->quantidade))
        qrBuscaItem->valor_unit = tables::precoSetentaPorCento(qrBuscaItem->valor_unit_old, qrBuscaItem->quantidade);
}

// Turns the text of the code box into a product ready for insertion: code, product, size or
// weight, quantity, price, in that order. False means that no product is open.
bool TfrmControleDeliveryDetalheVenda::ValidaInsercaoProduto()
{
    const auto d = interpretaCodigo(edCodProduto->text(), cfg.etiqueta);
    // Drops the previous product before the new code is checked, so a bad code cannot leave the
    // old product waiting to be inserted.
    fechaProduto();
    if (!d)
        return false;
    auto p = tables::buscaProdutoReferencia(conexao(), RecProj().iEmp, id_venda, d->codigo);
    if (!p) {
        core::informacao(QStringLiteral("Produto não encontrado!"));
        return false;
    }
    // The product's own price and name until a size or a price is chosen.
    p->valor_unit = p->valor_unit_old;
    p->descricao = p->descricao_old;
    p->quantidade = Quantity::fromInt(1);
    // Set after fechaProduto, which clears it, and before abreProduto, which uses it to decide
    // about weighing.
    quantidadeInformada = d->informada;
    abreProduto(*p);
    if (!qrBuscaItem)
        return false;
    // A quantity from a label is converted according to the product's unit; one typed together
    // with the code is used as it stands. Either replaces the default of 1.
    if (d->informada)
        qrBuscaItem->quantidade = d->etiqueta ? platform::QuantidadeUnidade(d->quantidade, qrBuscaItem->unidade) : d->quantidade;
    // Price: the happy hour, else (unless a size was just chosen with price selection on) the price picker.
    Currency happy;
    if (core::BuscaHappyHour(conexao(), sessaoAtual(), QStringLiteral("D"), qrBuscaItem->id_material, happy)) {
        qrBuscaItem->valor_unit = happy;
    } else if (cfg.selecaoPrecos && tamanhoEscolhido) {
        // The choice of size has already settled the price, so the picker is skipped once and the
        // flag is used up.
        tamanhoEscolhido = false;
    } else {
        tables::PrecoEscolhido pr;
        try {
            pr = tables::seletorPreco().TfrmVendaSelecaoPreco(this, qrBuscaItem->id_material);
        } catch (const core::Abort &) {
            // The product is only half entered when the picker aborts, so it is dropped before the
            // exception goes on.
            fechaProduto();
            throw;
        }
        if (pr.Tag == 1)
            qrBuscaItem->valor_unit = pr.valor;
    }
    // The price just decided becomes the base of the seventy percent rule, so this has to come
    // before the next call.
    qrBuscaItem->valor_unit_old = qrBuscaItem->valor_unit;
    aplicaSetentaPorCento();
    mostraProduto();
    // With no quantity in the code, the price box gets the focus if it can be edited; otherwise
    // the quantity box does, unless the scale has locked it.
    if (!d->informada && edValor->isEnabled())
        edValor->setFocus();
    else if (edQuantidade->isEnabled())
        edQuantidade->setFocus();
    return true;
}

void TfrmControleDeliveryDetalheVenda::edCodProdutoExit()
{
    // Validation may open dialogs that take the focus from the box, which sends editingFinished
    // again. m_lendoCodigo stops that second round.
    if (m_lendoCodigo || edCodProduto->text().trimmed().isEmpty() || !editando() || b_visualizar)
        return;
    // Leaving the box again without changing it reads nothing.
    if (m_codigoLido == edCodProduto->text())
        return;
    // Noted before the code is read, so a product that was not found is not reported again each
    // time the box is left.
    m_codigoLido = edCodProduto->text();
    m_lendoCodigo = true;
    // Clears the flag on every way out, including an exception from the price picker; otherwise
    // the box would stop reading codes.
    const auto fim = qScopeGuard([this] { m_lendoCodigo = false; });
    ValidaInsercaoProduto();
}

void TfrmControleDeliveryDetalheVenda::edQuantidadeChange()
{
    if (!qrBuscaItem) {
        // Without an open product a typed quantity has no meaning, so the box is emptied with its
        // signals blocked.
        const QSignalBlocker b(edQuantidade);
        edQuantidade->clear();
        return;
    }
    // While it is typed a text that does not read yet changes nothing; the insertion refuses it.
    const auto q = edQuantidade->valorLido();
    if (!q)
        return;
    qrBuscaItem->quantidade = toQuantity(*q);
    aplicaSetentaPorCento();
    // The new quantity may have brought in the seventy percent rule, so the price is shown again
    // along with the line total.
    edValor->setValor(qrBuscaItem->valor_unit);
    lbTotalItem->setText(tables::totalLinha(qrBuscaItem->quantidade, qrBuscaItem->valor_unit).toBr(2));
}

void TfrmControleDeliveryDetalheVenda::edValorExit()
{
    if (!qrBuscaItem || !edValor->isEnabled())
        return;
    qrBuscaItem->valor_unit = edValor->valor(); // a text that does not read is refused
    lbTotalItem->setText(tables::totalLinha(qrBuscaItem->quantidade, qrBuscaItem->valor_unit).toBr(2));
}

// Checks the quantity and price as typed, stores the item at once and prepares for the next one. A
// refusal moves the focus to the box concerned, if it is enabled, and keeps the product open.
void TfrmControleDeliveryDetalheVenda::btInserirClick()
{
    if (!editando() || b_visualizar || !qrVenda)
        return;
    if (!qrBuscaItem) {
        // An empty code box only gets the focus; the message is for a code that was typed but
        // opened no product.
        if (!edCodProduto->text().trimmed().isEmpty())
            core::informacao(QStringLiteral("Não foi informado nenhum item a adicionar!"));
        edCodProduto->setFocus();
        return;
    }
    // The boxes as typed: a text that does not read is refused naming its box, before anything is written.
    const Quantity q = edQuantidade->quantidade();
    if (const QString m = validaQuantidade(q); !m.isEmpty()) {
        core::informacao(m);
        if (edQuantidade->isEnabled())
            edQuantidade->setFocus();
        return;
    }
    // The box may hold a quantity the product has not taken over yet, and the price rule depends
    // on it.
    if (q != qrBuscaItem->quantidade) {
        qrBuscaItem->quantidade = q;
        aplicaSetentaPorCento();
    }
    Currency unit = qrBuscaItem->valor_unit;
    // An enabled price box has the last word; a disabled one is ignored in favour of the price
    // worked out earlier.
    if (edValor->isEnabled())
        unit = edValor->valor();
    if (const QString m = validaValorUnitario(unit); !m.isEmpty()) {
        core::informacao(m);
        if (edValor->isEnabled())
            edValor->setFocus();
        return;
    }
    NovoItemDelivery n;
    n.id_venda = qrVenda->ven_001;
    n.id_material = qrBuscaItem->id_material;
    n.quantidade = q;
    n.valor_unit = unit;
    n.valor_total = tables::totalLinha(n.quantidade, n.valor_unit);
    // Notes are cut to 1000 characters without a message.
    n.observacao = edObservacaoItem->toPlainText().left(1000);
    n.impressora = qrBuscaItem->cod_impressora;
    n.b_venda_tamanho = qrBuscaItem->b_venda_tamanho;
    n.tamanho = qrBuscaItem->tamanho_padrao;
    // Decided again from the final quantity, so the stored mark matches what is actually sold.
    n.b_70pc_valor_unit = tables::aplicaSetentaPorCento(cfg.exige70pc, qrBuscaItem->b_exige_70pc_valor_unit, n.quantidade);
    insereItemDelivery(conexao(), sessaoAtual(), n);
    // Runs after the item is stored, and only if there is a main menu to show the low stock
    // warning.
    if (core::TfrmMenu *menu = core::frmMenu())
        menu->AvisaEsoqueMinimo(n.id_material, QStringLiteral("D"), n.quantidade.toDouble());
    posInsercao();
}

// Common ending of an insertion. The total comes from the stored items, the entry boxes are
// emptied, and the focus returns to the code box so items can be entered one after another.
void TfrmControleDeliveryDetalheVenda::posInsercao()
{
    AtualizaTotalVenda();
    fechaProduto();
    edObservacaoItem->clear();
    edCodProduto->clear();
    edCodProduto->setFocus();
    CarregaListas();
}

void TfrmControleDeliveryDetalheVenda::acPesquisaItem()
{
    if (!editando() || b_visualizar)
        return;
    edCodProduto->setFocus();
    // The search result goes into the code box, so it has to be something interpretaCodigo can
    // read, as if it had been typed. Only products of the current company are listed.
    core::TfrmBuscaRegistro busca(
        this,
        QStringLiteral(" SELECT MAT.MAT_001,  MAT.MAT_004,  MAT.MAT_003,  CAT.CAT_002,  UNI.UNI_002,  MAT.MAT_008  FROM MATERIAIS MAT  "
                       "LEFT OUTER JOIN UNIDADES UNI ON (UNI.EMP_001 = MAT.EMP_001) AND (UNI.UNI_001 = MAT.UNI_001)  "
                       "LEFT OUTER JOIN CATEGORIA CAT ON (CAT.EMP_001 = MAT.EMP_001) AND (CAT.CAT_001 = MAT.CAT_001)"),
        {1, 2, 3, 4, 5},
        {QStringLiteral("Código"), QStringLiteral("Produto"), QStringLiteral("Categoria"), QStringLiteral("Unidade"),
         QStringLiteral("Preço")},
        1, 1, QStringLiteral(" mat.sit_001=4 and MAT.emp_001=") + QString::number(RecProj().iEmp), 800, 500, false, QString(),
        true);
    core::dialogs().exec(&busca);
    if (busca.Tag != 1)
        return;
    edCodProduto->setText(busca.valor_retorno.toString());
    // Setting the text from code sends no editingFinished, so the exit handler is called by hand.
    edCodProdutoExit();
    // Validation may have put the focus on the price; after a search the quantity comes first.
    if (qrBuscaItem && edQuantidade->isEnabled())
        edQuantidade->setFocus();
}

// ---- item actions ----

void TfrmControleDeliveryDetalheVenda::abreAcoes(int modo, bool totais)
{
    {
        // The actions form works on the stored order by its number, so its changes are seen here
        // only after reading again. The block destroys it before that happens.
        tables::TfrmControleMesaItensAcoes f(this, qrVenda->ven_001, RecProj().iUsuario, modo, false, false);
        core::dialogs().exec(&f);
    }
    if (totais)
        AtualizaTotalVenda();
    CarregaListas();
}

void TfrmControleDeliveryDetalheVenda::acOpcionais()
{
    if (!editando() || b_visualizar || !qrVenda || qrVendaItem.isEmpty())
        return;
    // Extras can change what an item costs, so the total is worked out again; notes, in
    // acObservacao, cannot.
    abreAcoes(tables::TfrmControleMesaItensAcoes::Opcionais, true);
}

void TfrmControleDeliveryDetalheVenda::acObservacao()
{
    if (!editando() || b_visualizar || !qrVenda || qrVendaItem.isEmpty())
        return;
    abreAcoes(tables::TfrmControleMesaItensAcoes::Observacao, false);
}

void TfrmControleDeliveryDetalheVenda::acDescontoItem()
{
    if (b_visualizar || !qrVenda)
        return;
    // Unlike the extras and the notes, which simply do nothing, this action tells the operator
    // that there are no items.
    if (qrVendaItem.isEmpty()) {
        core::informacao(QStringLiteral("Esta venda não possui itens!"));
        return;
    }
    abreAcoes(tables::TfrmControleMesaItensAcoes::Desconto, true);
}

void TfrmControleDeliveryDetalheVenda::acFracionado()
{
    if (!editando() || b_visualizar || !qrVenda)
        return;
    // Only the composition is chosen here; the parts are stored below as one group, which
    // cancelaItem later removes as a whole.
    const tables::FracionadoEscolhido r = tables::composicaoFracionado().TfrmVendaItemFracionado(
        this, cfg.precoEditavel, cfg.fracionadoMaiorValor, cfg.fracionado70pcCatDiff, tables::ContextoPreco::delivery());
    if (r.Tag != 1 || r.cdsItens.isEmpty())
        return;
    insereFracionadoDelivery(conexao(), sessaoAtual(), qrVenda->ven_001, r.cdsItens, cfg.fracionadoMaiorValor);
    CarregaListas();
    AtualizaTotalVenda();
}

// Takes an item off the order after a permission check, a confirmation and a reason. Leaving at
// the password or at either question changes nothing.
void TfrmControleDeliveryDetalheVenda::cancelaItem(int nro_item)
{
    if (!editando() || b_visualizar || !qrVenda)
        return;
    const int sit = qrVenda->sit_001;
    // Items can be cancelled only while the order is being typed, in process or scheduled; in any
    // other situation the button does nothing.
    if (sit != situacao_delivery::Digitando && sit != situacao_delivery::EmProcesso && sit != situacao_delivery::Agendada)
        return;
    // Points into qrVendaItem, so it is valid only until CarregaListas rebuilds the list. It is
    // not used after that.
    const ItemDetalhe *item = nullptr;
    for (const ItemDetalhe &i : qrVendaItem)
        if (i.nro_item == nro_item)
            item = &i;
    if (!item)
        return;
    int supervisor = 0;
    // Fills supervisor with the user who authorised it, which is stored with the cancellation.
    if (!core::ConfirmacaoSenha(QStringLiteral("b_cancelamento_delivery"), supervisor))
        return;
    if (!core::pergunta(QStringLiteral("Deseja excluir o registro? Esta ação não pode ser desfeita"), QStringLiteral("Atenção")))
        return;
    const QString justificativa =
        core::Chama_Justificativa(QStringLiteral("Justificativa do Cancelamento do item"), QStringLiteral("Iten"),
                                  QString::number(qrVenda->ven_001),
                                  QStringLiteral("Cancelamento do Iten: ") + item->descricao_item + QStringLiteral(" Motivo: "));
    QList<int> itens{nro_item};
    // Parts of a composition share a non-zero item_fracionado. If items 4 and 5 form one group,
    // cancelling item 4 replaces the list {4} with both, because half a composition must not stay
    // on the order.
    if (item->item_fracionado != 0) {
        if (!core::pergunta(QStringLiteral("Este item faz parte de uma composição (item fracionado), todos os itens serão removidos. "
                                           "Deseja continuar?"),
                            QStringLiteral("Atenção")))
            return;
        itens = itensDoGrupo(conexao(), RecProj().iEmp, qrVenda->ven_001, item->item_fracionado);
    }
    cancelaItensDelivery(conexao(), RecProj().iEmp, qrVenda->ven_001, itens, supervisor, justificativa);
    // Also drops a product that was being entered, so the code box is ready for a new one.
    fechaProduto();
    edObservacaoItem->clear();
    edCodProduto->clear();
    edCodProduto->setFocus();
    CarregaListas();
    AtualizaTotalVenda();
}

void TfrmControleDeliveryDetalheVenda::btVendasAnterioresClick()
{
    if (!editando() || b_visualizar || !qrVenda)
        return;
    // The form gets this order and its customer; what was picked is read from its two lists after
    // it closes with Tag 1.
    TfrmControleDeliveryVendaAnterior f(this, qrVenda->ven_001, qrVenda->id_cliente);
    core::dialogs().exec(&f);
    if (f.Tag != 1)
        return;
    // Composed items travel in a list of their own, apart from the simple ones. The copies are
    // stored directly, so the total and the grid are read again afterwards.
    copiaItensAnteriores(conexao(), RecProj().iEmp, qrVenda->ven_001, f.ItensSelecionadosFracionados, f.ItensSelecionados);
    AtualizaTotalVenda();
    CarregaListas();
}

} // namespace delivery
