/*
 * Takes payment for a set of selected accounts: it loads them, lets the cashier edit discount,
 * surcharge, interest rate and payment per row, and records the receipt. The list cdsCReceberFiado
 * holds the figures, and the grid is redrawn from it. An edited cell goes through postaLinha,
 * which reads the row back, recalculates the account and refreshes the row, the cash amount and
 * the totals. flag_calculando keeps those refreshes from starting another round. btConfirmaClick
 * then compares the cash amount with the sum of the rows, writes the payment and prints the
 * receipt.
 */
#include "counter/uContasReceberFiadoPagamento.h"

#include "core/AppContext.h"
#include "core/CampoNumero.h"
#include "core/Database.h"
#include "core/Dialogs.h"
#include "core/Permissoes.h"
#include "core/Projeto.h"
#include "core/uFuncoes.h"
#include "counter/ParcelasFiado.h"
#include "settings_print/ChavesConfiguracao.h"
#include "settings_print/LayoutImpressoraPOS.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QVBoxLayout>

namespace counter {

using core::Currency;
namespace chaves = settings_print::chaves;

namespace {

// The grid cells hold this text, and postaLinha parses it back with leNumero, so the format
// written here must stay one that leNumero can read.
QString moeda(Currency v)
{
    return v.toBr(2, false);
}

} // namespace

TfrmContasReceberFiadoPagamento::TfrmContasReceberFiadoPagamento(QWidget *owner, int id_usuario_pagamento,
                                                                 const QList<int> &ItensSelecionados)
    : core::TfrmModelo(owner), id_usuario_contas_pagar(id_usuario_pagamento)
{
    // Checked before anything is loaded or built. The constructor throws after the message, so the
    // caller gets no dialog object for an empty selection.
    if (ItensSelecionados.isEmpty()) {
        core::informacao(QStringLiteral("Nenhum item selecionado!"));
        throw core::Abort();
    }
    setWindowTitle(QStringLiteral("Contas a Receber - Fiado - Pagamento"));
    const int emp = core::RecProj().iEmp;
    const ContasRecebimento carregadas = carregaContas(core::conexao(), emp, ItensSelecionados, core::agora().date());
    tipo_calculo_juros = carregadas.tipo_calculo_juros;
    cdsCReceberFiado = carregadas.contas;
    qtd_contas = int(cdsCReceberFiado.size());
    // Read once here, so a change of the setting while the dialog is open doesn't affect its
    // receipt.
    impressora_modo_pos = chaves::CXMODOIMPCAIXA.ler() == settings_print::mdEscPos;

    auto *lay = new QVBoxLayout(pnPrincipal);
    auto *totais = new QGroupBox(QStringLiteral("Valores totais"), pnPrincipal);
    auto *gt = new QGridLayout(totais);
    const QStringList rotulos{QStringLiteral("Valor Conta"), QStringLiteral("Já pago"), QStringLiteral("Desconto"),
                              QStringLiteral("Acréscimo"), QStringLiteral("Juros"), QStringLiteral("Total"),
                              QStringLiteral("Pagamento")};
    // Runs parallel to rotulos: entry i receives the label under caption i, so a new total has to
    // be added at the same position in both lists.
    QLabel **campos[] = {&lbValorConta, &lbJaPago, &lbDesconto, &lbAcrescimo, &lbJuros, &lbTotal, &lbPagamento};
    for (int i = 0; i < rotulos.size(); ++i) {
        gt->addWidget(new QLabel(rotulos[i], totais), 0, i);
        *campos[i] = new QLabel(totais);
        gt->addWidget(*campos[i], 1, i);
    }
    lay->addWidget(totais);

    // Row n of the grid is element n of cdsCReceberFiado. mostraLinha and postaLinha depend on
    // this, so sorting the grid alone would post edits to the wrong account.
    grContas = new QTableWidget(int(cdsCReceberFiado.size()), cColunas, pnPrincipal);
    grContas->setObjectName(QStringLiteral("grContas"));
    // Must follow the same column order as the texts in mostraLinha. postaLinha also passes these
    // captions to leNumero to name the column it is reading.
    grContas->setHorizontalHeaderLabels({QStringLiteral("Vencimento"), QStringLiteral("Documento"), QStringLiteral("Tipo"),
                                         QStringLiteral("Valor"), QStringLiteral("Já pago"), QStringLiteral("Desconto"),
                                         QStringLiteral("Acréscimo"), QStringLiteral("Taxa Juros"), QStringLiteral("Dias Atraso"),
                                         QStringLiteral("Valor juros"), QStringLiteral("Total"), QStringLiteral("Pagamento")});
    grContas->verticalHeader()->hide();
    lay->addWidget(grContas);

    auto *dados = new QGroupBox(QStringLiteral("Dados do pagamento"), pnPrincipal);
    auto *gd = new QGridLayout(dados);
    // "Caixa" is the choice (always on); the amount has its own caption, the one its messages name.
    auto *ckCaixa = new QCheckBox(QStringLiteral("Caixa"), dados);
    ckCaixa->setObjectName(QStringLiteral("ckCaixa"));
    ckCaixa->setChecked(true);
    ckCaixa->setEnabled(false);
    gd->addWidget(ckCaixa, 0, 0);
    const QString legendaValor = QStringLiteral("Valor do pagamento");
    gd->addWidget(new QLabel(legendaValor, dados), 0, 1);
    edValorPagamentoCaixa = new core::CampoNumero(dados, legendaValor);
    edValorPagamentoCaixa->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    edValorPagamentoCaixa->setObjectName(QStringLiteral("edValorPagamentoCaixa"));
    // Lets eventFilter see the field gain focus, which is when edValorPagamentoCaixaEnter may
    // refill it.
    edValorPagamentoCaixa->installEventFilter(this);
    gd->addWidget(edValorPagamentoCaixa, 0, 2);
    cbFormaPagamento = new QComboBox(dados);
    cbFormaPagamento->setObjectName(QStringLiteral("cbFormaPagamento"));
    gd->addWidget(cbFormaPagamento, 0, 3);
    meObservacao = new QLineEdit(dados);
    meObservacao->setObjectName(QStringLiteral("meObservacao"));
    gd->addWidget(meObservacao, 1, 0, 1, 4);
    lay->addWidget(dados);

    // coalesce makes a null flag count as false, so a payment form is left out only where b_fiado
    // or b_devolucao is really set.
    const core::Result formas = core::conexao().exec(
        QStringLiteral("select for_001, for_002 from formapgto where emp_001 = :emp and sit_001 = 4 "
                       " and not coalesce(b_fiado, false) and not coalesce(b_devolucao, false) order by for_001"),
        core::Params{{QStringLiteral("emp"), emp}});
    // The description is what the user sees and the code travels as item data, which
    // btConfirmaClick reads back as id_formapgto.
    for (int i = 0; i < formas.rowCount(); ++i)
        cbFormaPagamento->addItem(formas.field(i, 1).asString(), formas.field(i, 0).asInt());

    btConfirma = novoBotao("btConfirma", QStringLiteral("Confirma"));
    btCancela = novoBotao("btCancela", QStringLiteral("Cancelar"));
    core::conecta(btCancela, this, &TfrmContasReceberFiadoPagamento::btCancelaClick);
    QObject::connect(btConfirma, &QPushButton::clicked, this, [this] { core::guarded([this] { btConfirmaClick(); }); });
    QObject::connect(edValorPagamentoCaixa, &QLineEdit::editingFinished, this,
                     [this] { core::guarded([this] { edValorPagamentoCaixaExit(); }); });
    // cellChanged also fires when code changes a cell, and editaCelula relies on that to reach
    // postaLinha.
    QObject::connect(grContas, &QTableWidget::cellChanged, this, [this](int linha, int) {
        core::guarded([this, linha] { postaLinha(linha); });
    });

    teclas()->enterComoTab = true;
    flag_calculando = true;
    for (int i = 0; i < cdsCReceberFiado.size(); ++i)
        mostraLinha(i);
    flag_calculando = false;
    edValorPagamentoCaixa->setText(moeda(totalPagamentos()));
    mostraTotais();
    edValorPagamentoCaixa->setFocus();
}

// Sums what is being paid now (valor_pago). What was paid before is in valor_pago_db and isn't
// part of it.
Currency TfrmContasReceberFiadoPagamento::totalPagamentos() const
{
    Currency t;
    for (const ContaRecebimento &k : cdsCReceberFiado)
        t += k.valor_pago;
    return t;
}

Currency TfrmContasReceberFiadoPagamento::valorEntregue() const
{
    return edValorPagamentoCaixa->valor();
}

void TfrmContasReceberFiadoPagamento::mostraLinha(int linha)
{
    const ContaRecebimento &k = cdsCReceberFiado[linha];
    const QStringList textos{k.data_vencimento.toString(QStringLiteral("dd/MM/yyyy")), k.documento, k.tipo_venda,
                             moeda(k.valor), moeda(k.valor_pago_db), moeda(k.valor_desconto), moeda(k.valor_acrescimo),
                             moeda(k.taxa_juros), QString::number(k.dias_vencimento), moeda(k.valor_juros),
                             moeda(k.valor_restante_calc), moeda(k.valor_pago)};
    // setItem would fire cellChanged and lead back into postaLinha. The former state is kept and
    // restored, so a caller that had already blocked the signals still finds them blocked.
    const bool antes = grContas->blockSignals(true);
    for (int c = 0; c < cColunas; ++c) {
        auto *item = new QTableWidgetItem(textos[c]);
        // These are the four columns postaLinha reads back. Making another one editable without
        // reading it there would let the user type a value that is dropped at the next redraw.
        const bool editavel = c == cDesconto || c == cAcrescimo || c == cTaxa || c == cPagamento;
        if (!editavel)
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        grContas->setItem(linha, c, item);
    }
    grContas->blockSignals(antes);
}

void TfrmContasReceberFiadoPagamento::mostraTotais()
{
    Currency valor, pago, desconto, acrescimo, juros, total;
    for (const ContaRecebimento &k : cdsCReceberFiado) {
        valor += k.valor;
        pago += k.valor_pago_db;
        desconto += k.valor_desconto;
        acrescimo += k.valor_acrescimo;
        juros += k.valor_juros;
        total += k.valor_restante_calc;
    }
    lbValorConta->setText(moeda(valor));
    lbJaPago->setText(moeda(pago));
    lbDesconto->setText(moeda(desconto));
    lbAcrescimo->setText(moeda(acrescimo));
    lbJuros->setText(moeda(juros));
    lbTotal->setText(moeda(total));
    lbPagamento->setText(moeda(totalPagamentos()));
}

void TfrmContasReceberFiadoPagamento::postaLinha(int linha)
{
    // The flag stops a nested call while a row is being posted or the grid is first filled.
    if (flag_calculando || linha < 0 || linha >= cdsCReceberFiado.size())
        return;
    flag_calculando = true;
    ContaRecebimento &k = cdsCReceberFiado[linha];
    // A cell that does not read is refused naming its column, and the row shows its figures again.
    std::optional<Currency> lidos[cColunas];
    // All four cells are read before any is stored, so a bad rate next to a good discount leaves
    // the account with both old values. A missing item counts as empty text.
    for (int c : {cDesconto, cAcrescimo, cTaxa, cPagamento}) {
        const QTableWidgetItem *it = grContas->item(linha, c);
        QString motivo;
        lidos[c] = core::leNumero(it ? it->text() : QString(), core::FormatoNumero::moeda().comSinal().aceitaVazio(),
                                  grContas->horizontalHeaderItem(c)->text(), &motivo);
        if (!lidos[c]) {
            mostraLinha(linha);
            // Cleared before the throw; left set, it would make postaLinha ignore all later edits.
            flag_calculando = false;
            core::aviso(motivo);
            throw core::Abort();
        }
    }
    k.valor_desconto = *lidos[cDesconto];
    k.valor_acrescimo = *lidos[cAcrescimo];
    k.taxa_juros = *lidos[cTaxa];
    const Currency pago = *lidos[cPagamento];
    // A changed payment is the cashier's; otherwise a row paid in full follows its amount due.
    if (pago != k.valor_pago)
        k.valor_pago = pago;
    // Runs once the four inputs are stored, as interest and amount due are worked out from them;
    // only then can the row be redrawn with matching figures.
    recalcula(k, tipo_calculo_juros, core::agora().date());
    mostraLinha(linha);
    flag_calculando = false;
    // setText doesn't emit editingFinished, so this update doesn't come back through
    // edValorPagamentoCaixaExit.
    edValorPagamentoCaixa->setText(moeda(totalPagamentos()));
    mostraTotais();
}

// Acts as if the user had typed the text: the change fires cellChanged, and postaLinha has already
// run when setText returns. Setting the text the cell already has fires nothing.
void TfrmContasReceberFiadoPagamento::editaCelula(int linha, int coluna, const QString &texto)
{
    grContas->item(linha, coluna)->setText(texto);
}

// Refills the field on entry when its amount is zero or negative. With 0,00 in it and rows adding
// up to 150, it becomes 150,00; a positive amount is kept.
void TfrmContasReceberFiadoPagamento::edValorPagamentoCaixaEnter()
{
    // A text that does not read stays as typed (it is refused when read).
    const auto v = edValorPagamentoCaixa->valorLido();
    if (v && !(*v > Currency()))
        edValorPagamentoCaixa->setText(moeda(totalPagamentos()));
}

// With a single account the amount belongs to that row: typing 60 puts 60,00 in its payment cell,
// and postaLinha recalculates it. With several accounts there is no rule for splitting it, so the
// rows stay as they are and btConfirmaClick compares the sums.
void TfrmContasReceberFiadoPagamento::edValorPagamentoCaixaExit()
{
    if (qtd_contas != 1)
        return;
    editaCelula(0, cPagamento, moeda(valorEntregue()));
}

bool TfrmContasReceberFiadoPagamento::eventFilter(QObject *obj, QEvent *ev)
{
    // Only reacts to the focus and doesn't consume the event; the base class still decides what
    // happens to it.
    if (obj == edValorPagamentoCaixa && ev->type() == QEvent::FocusIn)
        edValorPagamentoCaixaEnter();
    return core::TfrmModelo::eventFilter(obj, ev);
}

// Returns true only after the payment went through and the dialog was accepted. Each false return
// leaves the dialog open with the figures as typed, so the cashier can correct them and confirm
// again.
bool TfrmContasReceberFiadoPagamento::btConfirmaClick()
{
    core::VerificaCaixaAberto();
    // Both sides are rounded first, so fractions below a cent don't block the payment. Rows of 10,
    // 20 and 30 need 60,00 in the field; 59,99 is refused.
    if (round2(valorEntregue()) != round2(totalPagamentos())) {
        core::informacao(QStringLiteral("O valor informado para pagamento é diferente do total informado nas contas a receber!"));
        return false;
    }
    const QStringList recusas = verificaPagamentos(cdsCReceberFiado);
    // Shows all refusals before stopping, so the cashier learns of each problem in one attempt.
    for (const QString &m : recusas)
        core::informacao(m);
    if (!recusas.isEmpty())
        return false;
    Recebimento r;
    r.id_empresa = core::RecProj().iEmp;
    r.id_usuario = id_usuario_contas_pagar;
    r.id_caixa = core::RecProj().iIDCaixa;
    r.id_formapgto = cbFormaPagamento->currentData().toInt();
    r.observacao = meObservacao->text();
    int gravados = 0;
    try {
        gravados = gravaRecebimento(core::conexao(), r, cdsCReceberFiado);
    } catch (const RecebimentoRecusado &e) {
        for (const QString &m : e.mensagens)
            core::informacao(m);
        return false;
    }
    // Printed after the write, and only if it reported at least one record. With none, the dialog
    // still closes with Tag at 1.
    if (gravados > 0)
        imprimeRecibo();
    Tag = 1;
    accept();
    return true;
}

void TfrmContasReceberFiadoPagamento::btCancelaClick()
{
    Tag = 0;
    reject();
}

void TfrmContasReceberFiadoPagamento::imprimeRecibo()
{
    // Keeps only accounts whose payment is above zero after rounding, so selected accounts left at
    // 0,00 don't appear on the receipt.
    QList<ContaRecebimento> pagas;
    for (const ContaRecebimento &k : cdsCReceberFiado)
        if (round2(k.valor_pago) > Currency())
            pagas << k;
    // Outside POS mode the receipt is a report shown by mostraReciboPagamento. In POS mode it is
    // plain text for the printer set up as CAIXA, and it also receives the amount handed over.
    if (!impressora_modo_pos) {
        RelatorioFiado r = reciboPagamentoRelatorio(core::conexao(), core::RecProj().iEmp, pagas, cbFormaPagamento->currentText(),
                                                    core::agora().toString(QStringLiteral("dd/MM/yyyy HH:mm")),
                                                    core::RecProj().sInfoDevSistema2);
        mostraReciboPagamento(r);
        return;
    }
    const QString texto = reciboPagamentoPOS(core::conexao(), core::RecProj().iEmp, pagas, cbFormaPagamento->currentText(),
                                             valorEntregue(), core::RecProj().sInfoDevSistema2,
                                             core::GetFileVersion(QCoreApplication::applicationFilePath()));
    settings_print::ImprimirTextoPOS(QStringLiteral("CAIXA"), texto);
}

} // namespace counter
