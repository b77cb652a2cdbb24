/*
 * Holds the dialogs that work on iFood orders and on the store's availability, all talking to the
 * platform through a ServicoIFood reference that must outlive them. Each constructor builds its
 * widgets first and then loads its data inside core::guarded, because the loading writes straight
 * into those widgets. Where a grid offers a choice, the fetched list is kept in a member in row
 * order, and the button handlers use the current row as its index. The acceptance and cancellation
 * dialogs raise a flag only after the service call has returned.
 */
#include "delivery/uifoodDialogos.h"

#include "core/Dialogs.h"
#include "delivery/PedidosIFood.h"
#include "delivery/ServicoIFood.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QVBoxLayout>

namespace delivery {

using platform::Currency;

namespace {

// Starts with no rows and as many columns as there are headings. Single, whole-row selection is
// what lets the handlers treat currentRow() as the one chosen record.
QTableWidget *grade(QWidget *pai, const char *nome, const QStringList &colunas)
{
    auto *g = new QTableWidget(0, int(colunas.size()), pai);
    g->setObjectName(QLatin1String(nome));
    g->setHorizontalHeaderLabels(colunas);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->horizontalHeader()->setStretchLastSection(true);
    return g;
}

void linha(QTableWidget *g, const QStringList &valores)
{
    // The row count before the insertion is the index of the new last row, so rows appear in the
    // order of the calls, which the index lookups in m_motivos and m_pausas rely on.
    const int r = g->rowCount();
    g->insertRow(r);
    for (int i = 0; i < valores.size(); ++i)
        g->setItem(r, i, new QTableWidgetItem(valores[i]));
}

QString moeda(Currency v)
{
    return v.toBr(2);
}

// The label's parent is taken from the layout, so the layout must already be installed on a
// widget, as it is with topo; otherwise parentWidget() would be null.
QLabel *rotulo(QFormLayout *f, const QString &titulo)
{
    auto *l = new QLabel(f->parentWidget());
    f->addRow(titulo, l);
    return l;
}

} // namespace

// Returns true only for an explicit Yes; any other result of the message counts as a refusal.
bool perguntaIFood(QWidget *w, const QString &texto)
{
    return core::dialogs().message({texto, QStringLiteral("Mensagem"), core::MsgIcon::Question, core::MsgButtons::YesNo,
                                    core::MsgResult::Yes},
                                   w)
           == core::MsgResult::Yes;
}

// ---- acceptance ----

TFrmifoodConfirmaPedidos::TFrmifoodConfirmaPedidos(QWidget *owner, ServicoIFood &servico, const QString &orderId)
    : core::TfrmModelo(owner), m_servico(servico), m_orderId(orderId)
{
    setWindowTitle(QStringLiteral("Confirmar Pedido do iFood"));
    auto *v = new QVBoxLayout(pnPrincipal);
    auto *topo = new QWidget(pnPrincipal);
    auto *f = new QFormLayout(topo);
    v->addWidget(topo);
    lbCliente = rotulo(f, QStringLiteral("Cliente"));
    lbRua = rotulo(f, QStringLiteral("Rua"));
    lbNumero = rotulo(f, QStringLiteral("Número"));
    lbCep = rotulo(f, QStringLiteral("CEP"));
    lbCidade = rotulo(f, QStringLiteral("Cidade"));
    lbReferencia = rotulo(f, QStringLiteral("Referência"));
    lbValor = rotulo(f, QStringLiteral("Valor"));
    lbTaxa = rotulo(f, QStringLiteral("Taxa de Entrega"));
    lbPedido = rotulo(f, QStringLiteral("Pedido"));
    lbTelefone = rotulo(f, QStringLiteral("Telefone"));
    lbTotal = rotulo(f, QStringLiteral("Total"));
    lbDocumento = rotulo(f, QStringLiteral("CPF / CNPJ"));
    grItens = grade(pnPrincipal, "grItens",
                    {QStringLiteral("Descrição"), QStringLiteral("Qtde"), QStringLiteral("Unitário"), QStringLiteral("Total"),
                     QStringLiteral("Desconto"), QStringLiteral("Adicional"), QStringLiteral("Observação"), QStringLiteral("PDV")});
    grComplementos = grade(pnPrincipal, "grComplementos",
                           {QStringLiteral("Item"), QStringLiteral("Descrição"), QStringLiteral("Qtde"),
                            QStringLiteral("Unitário"), QStringLiteral("Total")});
    grPagamentos = grade(pnPrincipal, "grPagamentos",
                         {QStringLiteral("Descrição"), QStringLiteral("Forma"), QStringLiteral("Valor"),
                          QStringLiteral("Valor pago"), QStringLiteral("Valor troco")});
    v->addWidget(grItens);
    v->addWidget(grComplementos);
    v->addWidget(grPagamentos);
    btAceitar = novoBotao("btAceitar", QStringLiteral("Aceitar Pedido"));
    btFechar = novoBotao("btFechar", QStringLiteral("Fechar"));
    core::conecta(btAceitar, this, &TFrmifoodConfirmaPedidos::btAceitarClick);
    // Closing goes straight to reject() without calling the service, so the order is left
    // unanswered and m_aceito is not touched.
    connect(btFechar, &QPushButton::clicked, this, &QDialog::reject);
    core::guarded([this] { mostra(m_servico.pedido(m_orderId)); });
}

// Labels are replaced but grid rows are appended, so a second call on the same dialog would list
// items, complements and payments twice.
void TFrmifoodConfirmaPedidos::mostra(const platform::PedidoIFood &p)
{
    lbCliente->setText(p.customerName);
    lbRua->setText(p.deliveryAddressStreetName);
    lbNumero->setText(p.deliveryAddressStreetNumber);
    lbCep->setText(p.deliveryAddressPostalCode);
    lbCidade->setText(p.deliveryAddressCity);
    lbReferencia->setText(p.deliveryAddressComplement);
    lbValor->setText(moeda(p.subtotal));
    lbTaxa->setText(moeda(p.deliveryFee));
    lbPedido->setText(p.shortReference);
    lbTelefone->setText(p.customerPhoneNumber);
    lbTotal->setText(moeda(p.totalPrice));
    lbDocumento->setText(p.customerDocumentNumber);
    for (const platform::ItemPedidoIFood &i : p.itens)
        linha(grItens, {i.name, QString::number(i.quantity), moeda(i.price), moeda(i.totalprice), moeda(i.discount),
                        moeda(i.addition), i.observations, i.externalCode});
    for (const platform::SubItemPedidoIFood &s : p.subItens)
        linha(grComplementos, {QString::number(s.idItem), s.name, QString::number(s.quantity), moeda(s.price), moeda(s.totalprice)});
    // The last two columns come from changeFor and changeValue as the order brings them; no change
    // is calculated here.
    for (const platform::PagamentoIFood &pg : p.pagamentos)
        linha(grPagamentos, {pg.issuer, pg.name, moeda(pg.value), moeda(pg.changeFor), moeda(pg.changeValue)});
}

void TFrmifoodConfirmaPedidos::btAceitarClick()
{
    // Comes before the flag and accept(): if the service throws, m_aceito is not set and the
    // dialog does not report an acceptance.
    m_servico.aceita(m_orderId);
    m_aceito = true;
    accept();
}

// ---- cancellation ----

TFrmiFoodCancelar::TFrmiFoodCancelar(QWidget *owner, ServicoIFood &servico, const QString &orderId)
    : core::TfrmModelo(owner), m_servico(servico), m_orderId(orderId)
{
    setWindowTitle(QStringLiteral("Cancelar Pedido"));
    auto *v = new QVBoxLayout(pnPrincipal);
    grMotivos = grade(pnPrincipal, "grMotivos", {QStringLiteral("Motivo do cancelamento")});
    v->addWidget(grMotivos);
    btCancelarPedido = novoBotao("btCancelarPedido", QStringLiteral("Cancelar Pedido"));
    core::conecta(btCancelarPedido, this, &TFrmiFoodCancelar::btCancelarPedidoClick);
    // The reasons the platform offers for this order.
    core::guarded([this] {
        // The whole reasons are kept because the grid shows only the text, while cancelling also
        // needs the cancellationCode of the chosen row.
        m_motivos = m_servico.motivosCancelamento(m_orderId);
        for (const platform::MotivoCancelamentoIFood &m : std::as_const(m_motivos))
            linha(grMotivos, {m.details});
        // The first reason is preselected. With none offered no row is current, and the button
        // handler returns without doing anything.
        if (!m_motivos.isEmpty())
            grMotivos->selectRow(0);
    });
}

void TFrmiFoodCancelar::btCancelarPedidoClick()
{
    const int r = grMotivos->currentRow();
    // Row -1 means nothing is selected; indexing m_motivos with it would be out of range.
    if (r < 0 || r >= m_motivos.size())
        return;
    if (perguntaIFood(this, QStringLiteral("Confirmar cancelamento do Pedido?"))) {
        m_servico.cancela(m_orderId, m_motivos[r].cancellationCode, m_motivos[r].details);
        m_cancelado = true;
    }
    // Reached after Yes and after No alike, so the dialog's result does not tell whether the order
    // was cancelled; m_cancelado does.
    accept();
}

// ---- store status ----

TfrmStatusLoja::TfrmStatusLoja(QWidget *owner, ServicoIFood &servico) : core::TfrmModelo(owner), m_servico(servico)
{
    setWindowTitle(QStringLiteral("Status Loja"));
    auto *v = new QVBoxLayout(pnPrincipal);
    lbConexao = new QLabel(pnPrincipal);
    lbConexao->setObjectName(QStringLiteral("lbConexao"));
    lbHorario = new QLabel(pnPrincipal);
    lbHorario->setObjectName(QStringLiteral("lbHorario"));
    lbDescricaoHorario = new QLabel(pnPrincipal);
    lbDescricaoHorario->setObjectName(QStringLiteral("lbDescricaoHorario"));
    gbPausa = new QGroupBox(pnPrincipal);
    gbPausa->setObjectName(QStringLiteral("gbPausa"));
    auto *vp = new QVBoxLayout(gbPausa);
    lbPausaTitulo = new QLabel(gbPausa);
    lbPausaSubtitulo = new QLabel(gbPausa);
    lbPausaDescricao = new QLabel(gbPausa);
    vp->addWidget(lbPausaTitulo);
    vp->addWidget(lbPausaSubtitulo);
    vp->addWidget(lbPausaDescricao);
    v->addWidget(lbConexao);
    v->addWidget(lbHorario);
    v->addWidget(lbDescricaoHorario);
    v->addWidget(gbPausa);
    btPausar = novoBotao("btPausar", QStringLiteral("Pausar / Fechar Restaurante"));
    btSair = novoBotao("btSair", QStringLiteral("Sair"));
    core::conecta(btPausar, this, &TfrmStatusLoja::btPausarClick);
    connect(btSair, &QPushButton::clicked, this, &QDialog::reject);
    core::guarded([this] { Carrega(); });
}

// Asks the service for the store's state and spreads its validations over the labels by their id.
// An id outside the three tested here is ignored, and a label whose id does not come keeps its
// previous text.
void TfrmStatusLoja::Carrega()
{
    // Hidden before the request, so the pause box appears only if this answer contains
    // "unavailabilities" and not because of an earlier load.
    gbPausa->setVisible(false);
    const platform::StatusLojaIFood s = m_servico.atualizaStatusLoja();
    for (const platform::ValidacaoLojaIFood &v : s.validacoes) {
        if (v.id == QLatin1String("is-connected")) {
            lbConexao->setText(v.messageTitle);
        } else if (v.id == QLatin1String("opening-hours")) {
            lbHorario->setText(v.messageTitle);
            lbDescricaoHorario->setText(v.messageSubtitle);
        } else if (v.id == QLatin1String("unavailabilities")) {
            lbPausaTitulo->setText(v.messageTitle);
            lbPausaSubtitulo->setText(v.messageSubtitle);
            lbPausaDescricao->setText(v.messageDescription);
            gbPausa->setVisible(true);
        }
    }
    // Done last because showing or hiding the pause box changes the space the window needs.
    adjustSize();
}

void TfrmStatusLoja::btPausarClick()
{
    // A local object is enough: exec blocks until the dialog is closed, and the list of pauses was
    // already loaded by its constructor.
    TFrmPausaProg p(this, m_servico);
    core::dialogs().exec(&p);
}

// ---- programmed pauses ----

TFrmPausaProg::TFrmPausaProg(QWidget *owner, ServicoIFood &servico) : core::TfrmModelo(owner), m_servico(servico)
{
    setWindowTitle(QStringLiteral("Pausar Restaurante"));
    auto *v = new QVBoxLayout(pnPrincipal);
    grPausas = grade(pnPrincipal, "grPausas",
                     {QStringLiteral("Descrição / Motivo Pausa Proogramada"), QStringLiteral("Início"), QStringLiteral("Fim")});
    auto *f = new QFormLayout;
    edDescricao = new QLineEdit(pnPrincipal);
    edDescricao->setObjectName(QStringLiteral("edDescricao"));
    // The starting value equals the fallback in btInserirClick, so clearing the box and leaving it
    // alone both give 30 minutes.
    edMinutos = new QLineEdit(QStringLiteral("30"), pnPrincipal);
    edMinutos->setObjectName(QStringLiteral("edMinutos"));
    f->addRow(QStringLiteral("Descrição"), edDescricao);
    f->addRow(QStringLiteral("Minutos"), edMinutos);
    v->addWidget(grPausas);
    v->addLayout(f);
    btInserir = novoBotao("btInserir", QStringLiteral("Inserir Pausa Restaurante"));
    btExcluir = novoBotao("btExcluir", QStringLiteral("Excluir Pausa Restaurante"));
    btSair = novoBotao("btSair", QStringLiteral("Sair"));
    core::conecta(btInserir, this, &TFrmPausaProg::btInserirClick);
    core::conecta(btExcluir, this, &TFrmPausaProg::btExcluirClick);
    connect(btSair, &QPushButton::clicked, this, &QDialog::reject);
    core::guarded([this] { Carrega(); });
}

void TFrmPausaProg::Carrega()
{
    // Fetched before the grid is emptied: if the service throws, the old rows and the old m_pausas
    // still match each other.
    m_pausas = m_servico.pausas();
    grPausas->setRowCount(0);
    for (const platform::PausaIFood &p : std::as_const(m_pausas))
        linha(grPausas, {p.description, p.start.toString(QStringLiteral("dd/MM/yyyy hh:mm")),
                         p.end.toString(QStringLiteral("dd/MM/yyyy hh:mm"))});
}

void TFrmPausaProg::btInserirClick()
{
    const QString descricao = edDescricao->text().trimmed();
    // A description made only of spaces is empty after trimming, and nothing is sent.
    if (descricao.isEmpty())
        return;
    bool ok = false;
    // Input that is not a positive whole number becomes 30 instead of an error: " 45 " gives 45,
    // while "abc", "0", "-5" and an empty box give 30.
    int minutos = edMinutos->text().trimmed().toInt(&ok);
    if (!ok || minutos <= 0)
        minutos = 30;
    m_servico.inserePausa(descricao, minutos);
    // Read back from the service instead of adding a row by hand, so the new entry has the id that
    // btExcluirClick needs.
    Carrega();
}

void TFrmPausaProg::btExcluirClick()
{
    const int r = grPausas->currentRow();
    if (r < 0 || r >= m_pausas.size())
        return;
    // The id comes from the list, since the grid does not show it. The reload that follows brings
    // rows and indexes back in step after the removal.
    m_servico.excluiPausa(m_pausas[r].id);
    Carrega();
}

} // namespace delivery
