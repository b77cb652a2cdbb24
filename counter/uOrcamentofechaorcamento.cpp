/*
 * Settles the discount, surcharge, instalments and payment form of a saved quote and writes them
 * in one call. The constructor loads the closing data, builds the widgets and fills them from the
 * stored amounts. Leaving an amount box goes through sincroniza, which sets the member amount and
 * the partner box, then through atualizaTotal to mostraParcelas. btConfirmaClick takes the amounts
 * from m_desconto, m_acrescimo and m_total rather than from the boxes, so these must be current
 * before it runs. Tag tells the caller the outcome: 1 after saving, 0 otherwise.
 */
#include "counter/uOrcamentofechaorcamento.h"

#include "core/CampoNumero.h"
#include "core/AppContext.h"
#include "core/Database.h"
#include "core/Dialogs.h"
#include "core/Projeto.h"
#include "settings_print/ChavesConfiguracao.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

namespace counter {

using namespace core;

namespace {

// An amount (at most 9.999.999) or percentage (at most 100) with two decimals; empty is 0, a text that does not
// read or passes the maximum is refused naming the field (never cut down to the maximum).
CampoNumero *novoValor(QWidget *parent, const char *nome, const QString &campo, TipoNumero tipo)
{
    auto *e = new CampoNumero(parent, campo, tipo, 2);
    e->setObjectName(QLatin1String(nome));
    e->setAceitaVazio(true);
    e->setMaximo(tipo == TipoNumero::Percentual ? Currency::fromInt(100) : Currency::fromInt(9999999));
    return e;
}

QString mostra(Currency v)
{
    return v.toBr(2, false);
}

} // namespace

TfrmOrcamentofechaorcamento::TfrmOrcamentofechaorcamento(QWidget *owner, int id_orcamento, const QString &tipo)
    : TfrmModelo(owner), tipo_fechamento(tipo)
{
    // Runs before any widget is built. Abort leaves the constructor, so a caller never holds a
    // half-made dialog and the other methods can rely on m_dados being filled.
    const auto d = LeFechamentoOrcamento(conexao(), id_orcamento, RecProj().iEmp);
    if (!d) {
        informacao(QStringLiteral("Não existe orçamento para fechar!"));
        throw Abort();
    }
    m_dados = *d;
    setWindowTitle(QStringLiteral("FECHAMENTO"));

    auto *g = new QGridLayout(pnPrincipal);
    lbVenda = new QLabel(QStringLiteral("VENDA: ") + QString::number(m_dados.id_orcamento), pnPrincipal);
    lbCliente = new QLabel(QStringLiteral("CLIENTE: ") + m_dados.nome_cliente, pnPrincipal);
    g->addWidget(lbVenda, 0, 0, 1, 2);
    g->addWidget(lbCliente, 0, 2, 1, 2);
    lbValorTotal = new QLabel(pnPrincipal);
    lbValorTotal->setObjectName(QStringLiteral("lbValorTotal"));
    g->addWidget(new QLabel(QStringLiteral("Valor Total: R$"), pnPrincipal), 1, 0);
    g->addWidget(lbValorTotal, 1, 1);
    edPercDesconto = novoValor(pnPrincipal, "edPercDesconto", QStringLiteral("Desconto %"), TipoNumero::Percentual);
    edValorDesconto = novoValor(pnPrincipal, "edValorDesconto", QStringLiteral("Desconto R$"), TipoNumero::Moeda);
    edPercAcrescimo = novoValor(pnPrincipal, "edPercAcrescimo", QStringLiteral("Acréscimo %"), TipoNumero::Percentual);
    edValorAcrescimo = novoValor(pnPrincipal, "edValorAcrescimo", QStringLiteral("Acréscimo R$"), TipoNumero::Moeda);
    g->addWidget(new QLabel(QStringLiteral("F3 -Desconto"), pnPrincipal), 2, 0);
    g->addWidget(edPercDesconto, 2, 1);
    g->addWidget(new QLabel(QStringLiteral("%"), pnPrincipal), 2, 2);
    g->addWidget(edValorDesconto, 2, 3);
    g->addWidget(new QLabel(QStringLiteral("F4 -Acréscimo"), pnPrincipal), 3, 0);
    g->addWidget(edPercAcrescimo, 3, 1);
    g->addWidget(new QLabel(QStringLiteral("%"), pnPrincipal), 3, 2);
    g->addWidget(edValorAcrescimo, 3, 3);
    edParcelas = new QSpinBox(pnPrincipal);
    edParcelas->setObjectName(QStringLiteral("edParcelas"));
    edParcelas->setRange(1, 99);
    edParcelas->setValue(1);
    g->addWidget(new QLabel(QStringLiteral("Parcelas:"), pnPrincipal), 4, 0);
    g->addWidget(edParcelas, 4, 1);
    lbParcelas = new QLabel(pnPrincipal);
    g->addWidget(lbParcelas, 4, 2, 1, 2);
    lbFormaPagamento = new QLabel(QStringLiteral("Formas de pagamento:"), pnPrincipal);
    cbFormaPagamento = new QComboBox(pnPrincipal);
    g->addWidget(lbFormaPagamento, 5, 0);
    g->addWidget(cbFormaPagamento, 5, 1, 1, 3);
    const Result formas = conexao().exec(QStringLiteral("select for_001, for_002 from formapgto where emp_001 = :emp "
                                                        "and sit_001 = 4 order by for_002"),
                                         Params{{QStringLiteral("emp"), RecProj().iEmp}});
    // The name is shown and the id travels as item data, which btConfirmaClick reads back.
    for (int i = 0; i < formas.rowCount(); ++i)
        cbFormaPagamento->addItem(formas.field(i, 1).asString(), formas.field(i, 0).asInt());
    // Form 2 is preselected when it is listed. Otherwise findData gives -1 and the combo keeps the
    // selection it already has.
    const int inicial = cbFormaPagamento->findData(2);
    if (inicial >= 0)
        cbFormaPagamento->setCurrentIndex(inicial);
    lbFinalizar = new QLabel(QStringLiteral("Finalizar como:"), pnPrincipal);
    rbVenda = new QRadioButton(QStringLiteral("Venda (PDV)"), pnPrincipal);
    rbNota = new QRadioButton(QStringLiteral("Nota Fiscal"), pnPrincipal);
    g->addWidget(lbFinalizar, 6, 0);
    g->addWidget(rbVenda, 6, 1);
    g->addWidget(rbNota, 6, 2);
    (m_dados.tipo_fechamento == QLatin1String("P") ? rbVenda : rbNota)->setChecked(true);

    // Hiding affects only the display. For a pending quote the combo and radio buttons keep their
    // preselected values, and btConfirmaClick stores those too.
    const bool venda = tipo_fechamento == QLatin1String("V");
    for (QWidget *w : std::initializer_list<QWidget *>{lbFormaPagamento, cbFormaPagamento, lbFinalizar, rbVenda, rbNota})
        w->setVisible(venda);
    lbParcelas->setVisible(!venda);
    // A setting that is off only disables the boxes. An amount already on the quote is still
    // shown, counted in the total and saved again.
    const bool desconto = settings_print::chaves::CKPERMITEDESCONTOFECHAMENTOORCAMENTO.ler();
    const bool acrescimo = settings_print::chaves::CKPERMITEACRESCIMOFECHAMENTOORCAMENTO.ler();
    edPercDesconto->setEnabled(desconto);
    edValorDesconto->setEnabled(desconto);
    edPercAcrescimo->setEnabled(acrescimo);
    edValorAcrescimo->setEnabled(acrescimo);

    // The stored amounts are the starting point and the percentages are worked out from them.
    // atualizaTotal must come after both members are set.
    m_desconto = m_dados.valor_desconto;
    m_acrescimo = m_dados.valor_acrescimo;
    // Keeps a stored count inside the spin box range: 0 becomes 1 and 120 becomes 99.
    edParcelas->setValue(qBound(1, m_dados.parcelas, 99));
    edValorDesconto->setText(mostra(m_desconto));
    edValorAcrescimo->setText(mostra(m_acrescimo));
    edPercDesconto->setText(mostra(PercentualDoValor(m_dados.total_itens, m_desconto)));
    edPercAcrescimo->setText(mostra(PercentualDoValor(m_dados.total_itens, m_acrescimo)));
    atualizaTotal();

    btCancelar = novoBotao("btCancelar", QStringLiteral("Cancelar"));
    btConfirma = novoBotao("btConfirma", QStringLiteral("Confirma"));
    conecta(btConfirma, this, &TfrmOrcamentofechaorcamento::btConfirmaClick);
    conecta(btCancelar, this, &TfrmOrcamentofechaorcamento::btCancelarClick);
    // h is copied into the slot because the arguments of aoSair are gone by the time the signal
    // arrives. The inner lambda can capture by reference, as it runs within the slot.
    const auto aoSair = [this](QLineEdit *e, void (TfrmOrcamentofechaorcamento::*h)()) {
        connect(e, &QLineEdit::editingFinished, this, [this, h] { guarded([&] { (this->*h)(); }); });
    };
    aoSair(edPercDesconto, &TfrmOrcamentofechaorcamento::edPercDescontoExit);
    aoSair(edValorDesconto, &TfrmOrcamentofechaorcamento::edValorDescontoExit);
    aoSair(edPercAcrescimo, &TfrmOrcamentofechaorcamento::edPercAcrescimoExit);
    aoSair(edValorAcrescimo, &TfrmOrcamentofechaorcamento::edValorAcrescimoExit);
    // The number of instalments does not alter the total, so only the instalment text is rebuilt.
    connect(edParcelas, &QSpinBox::valueChanged, this, [this] { mostraParcelas(); });
    teclas()->enterComoTab = true;
    resize(560, 320);
}

// Starts from the item total each time, not from the previous m_total, so repeated edits do not
// add up. Call it after changing m_desconto or m_acrescimo, since m_total is saved as it stands.
void TfrmOrcamentofechaorcamento::atualizaTotal()
{
    m_total = TotalFechamento(m_dados.total_itens, m_desconto, m_acrescimo);
    lbValorTotal->setText(mostra(m_total));
    mostraParcelas();
}

// Also runs when closing as a sale, where the label is hidden and the text simply goes unseen.
void TfrmOrcamentofechaorcamento::mostraParcelas()
{
    lbParcelas->setText(TextoParcelas(m_total, edParcelas->value()));
}

// alvo refers to m_desconto or m_acrescimo, so the member changes together with the boxes. Both
// directions use the item total as base, so a surcharge percentage is not taken on the discounted
// total. The amount is what gets saved; the percentage serves only the screen.
void TfrmOrcamentofechaorcamento::sincroniza(CampoNumero *percentual, CampoNumero *valor, Currency &alvo,
                                             bool doPercentual)
{
    // The box the user left keeps its text and only the partner is rewritten. With items of
    // 200,00, typing 5 % puts 10,00 in the value box.
    if (doPercentual) {
        alvo = ValorDoPercentual(m_dados.total_itens, percentual->valor());
        valor->setText(mostra(alvo));
    } else {
        alvo = valor->valor();
        percentual->setText(mostra(PercentualDoValor(m_dados.total_itens, alvo)));
    }
    atualizaTotal();
}

void TfrmOrcamentofechaorcamento::edPercDescontoExit()
{
    sincroniza(edPercDesconto, edValorDesconto, m_desconto, true);
}

void TfrmOrcamentofechaorcamento::edValorDescontoExit()
{
    sincroniza(edPercDesconto, edValorDesconto, m_desconto, false);
}

// The discount already held stays in the total, so both amounts may be above zero until
// btConfirmaClick checks them.
void TfrmOrcamentofechaorcamento::edPercAcrescimoExit()
{
    sincroniza(edPercAcrescimo, edValorAcrescimo, m_acrescimo, true);
}

void TfrmOrcamentofechaorcamento::edValorAcrescimoExit()
{
    sincroniza(edPercAcrescimo, edValorAcrescimo, m_acrescimo, false);
}

void TfrmOrcamentofechaorcamento::btConfirmaClick()
{
    // Either amount alone passes; a discount of 10,00 with a surcharge of 0,01 is refused. Nothing
    // has been written yet and the dialog stays open.
    if (m_desconto > Currency() && m_acrescimo > Currency()) {
        informacao(QStringLiteral("Não é possível aplicar desconto e acréscimo simultaneamente!"));
        edPercDesconto->setFocus();
        return;
    }
    Fechamento f;
    f.valor_total = m_total;
    f.valor_desconto = m_desconto;
    f.valor_acrescimo = m_acrescimo;
    // Any type other than "V" closes the quote as pending.
    f.id_situacao = tipo_fechamento == QLatin1String("V") ? OrcConcluido : OrcPendente;
    // With no payment form listed the index is -1 and 0 is stored.
    f.id_formapgto = cbFormaPagamento->currentIndex() >= 0 ? cbFormaPagamento->currentData().toInt() : 0;
    f.parcelas = edParcelas->value();
    f.tipo_fechamento = rbVenda->isChecked() ? QStringLiteral("P") : QStringLiteral("N");
    // Must precede the two lines below: if the write throws, Tag stays 0 and the dialog is not
    // accepted.
    GravaFechamentoOrcamento(conexao(), m_dados.id_orcamento, RecProj().iEmp, f);
    Tag = 1;
    accept();
}

// Edits live only in the members and boxes until confirmation, so there is nothing to undo.
void TfrmOrcamentofechaorcamento::btCancelarClick()
{
    Tag = 0;
    reject();
}

} // namespace counter
