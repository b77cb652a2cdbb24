/*
 * Pays a selection of open payables, through a bank account or the cash register, and reverses
 * such payments. CarregaPagamento reads the selected payables into PagamentoLinha rows, the dialog
 * lets the user adjust them through the Aplica functions, and PagaContasPagar writes the movements
 * and the payables in one transaction. The ids of the movements stored on each payable are what
 * EstornaContasPagar later uses to find and undo the payment. Inside the dialog the vector linhas
 * holds the data and the grid is redrawn from it, with b_calculando telling the program's own
 * updates from the user's edits.
 */
#include "registers/uContasPagarPagamento.h"

#include "core/AppContext.h"
#include "core/CampoNumero.h"
#include "core/Dialogs.h"
#include "core/Funcao_DB.h"
#include "core/Permissoes.h"
#include "core/Projeto.h"
#include "core/uFuncoesCaixa.h"
#include "core/uPadrao.h"
#include "registers/Financeiro.h"
#include "registers/uControleContasPagar.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace registers {

using namespace core;

namespace {

// Wraps the amount as a Currency, so the query parameter is bound without passing through a
// floating point number here.
QVariant moeda(Currency v)
{
    return QVariant::fromValue(v);
}

// Turns the in-memory "no link" value 0 into SQL null. A payment goes by one route only, so the
// columns of the other route end up null rather than pointing at id 0.
QVariant idOuNulo(int id)
{
    return id != 0 ? QVariant(id) : QVariant();
}

// Shared by payment and reversal: both refuse with this text when a payable is no longer in the
// state they need.
const QString kNaoAberta = QStringLiteral("Uma das contas selecionadas foi paga, estornada ou cancelada em outro terminal. "
                                          "Nada foi gravado.");

// Runs a handler once the field gets the focus.
class AoEntrar : public QObject {
public:
    // The field is made the parent, so the filter is destroyed together with it and callers can
    // create one with new and keep no pointer.
    AoEntrar(QWidget *campo, std::function<void()> fn) : QObject(campo), m_fn(std::move(fn)) { campo->installEventFilter(this); }
    bool eventFilter(QObject *obj, QEvent *ev) override
    {
        if (ev->type() == QEvent::FocusIn)
            guarded(m_fn);
        // The event is passed on after the handler, so the field still receives its focus
        // normally.
        return QObject::eventFilter(obj, ev);
    }

private:
    std::function<void()> m_fn;
};

} // namespace

// Reads the payables and prepares each one as a proposed payment. The joins are inner joins, so a
// payable with no matching supplier or account in this company is left out of the result; callers
// must compare the row count with the number of ids. Amounts that are null come back as 0, and a
// missing payment date becomes the database's current time in whole seconds.
QVector<PagamentoLinha> CarregaPagamento(Connection &c, int id_empresa, const QList<int> &ids, int id_usuario)
{
    const Result r = c.exec(
        QStringLiteral("select p.id_cpagar, p.descricao, p.nota, p.documento, p.valor, coalesce(p.valor_desconto, 0) as desconto, "
                       "coalesce(p.valor_acrescimo, 0) as acrescimo, coalesce(p.valor_pago, 0) as valor_pago, p.id_conta, "
                       "coalesce(p.data_pagamento, localtimestamp(0)) as data_pagamento, f.nome_fantasia, ct.descricao as conta_desc, "
                       "p.data_vencimento "
                       "from cpagar p "
                       "join fornecedor f on f.id_fornecedor = p.id_fornecedor and f.id_empresa = p.id_empresa "
                       "join conta ct on ct.id_conta = p.id_conta and ct.id_empresa = p.id_empresa "
                       "where p.id_empresa = :emp and p.id_cpagar in (%1)")
            .arg(listaIds(ids)),
        Params{{QStringLiteral("emp"), id_empresa}});
    QVector<PagamentoLinha> linhas;
    for (int i = 0; i < r.rowCount(); ++i) {
        PagamentoLinha l;
        l.id_cpagar = r.field(i, QStringLiteral("id_cpagar")).asInt();
        l.descricao = r.field(i, QStringLiteral("descricao")).asString();
        l.nota = r.field(i, QStringLiteral("nota")).asInt();
        l.documento = r.field(i, QStringLiteral("documento")).asString();
        l.valor = r.field(i, QStringLiteral("valor")).asCurrency();
        l.valor_desconto = r.field(i, QStringLiteral("desconto")).asCurrency();
        l.valor_acrescimo = r.field(i, QStringLiteral("acrescimo")).asCurrency();
        const Currency pago = r.field(i, QStringLiteral("valor_pago")).asCurrency();
        // With nothing paid yet the row proposes the full amount due: 100.00 with a discount of
        // 10.00 and a surcharge of 5.00 gives 95.00. A payable that already carries a paid amount
        // starts at zero instead.
        l.valor_pago = pago.isZero() ? l.valor - l.valor_desconto + l.valor_acrescimo : Currency();
        l.id_conta = r.field(i, QStringLiteral("id_conta")).asInt();
        l.data_pagamento = r.field(i, QStringLiteral("data_pagamento")).asDateTime();
        l.nome_fornecedor = r.field(i, QStringLiteral("nome_fantasia")).asString();
        l.conta_desc = r.field(i, QStringLiteral("conta_desc")).asString();
        l.data_vencimento = r.field(i, QStringLiteral("data_vencimento")).asDate();
        // State 7 is only set in memory here; the database row changes when PagaContasPagar runs
        // its update.
        l.id_situacao = 7;
        l.id_usuario_pagamento = id_usuario;
        linhas.append(l);
    }
    // In the order they were ticked.
    std::stable_sort(linhas.begin(), linhas.end(), [&ids](const PagamentoLinha &a, const PagamentoLinha &b) {
        // The query has no order of its own, so the position in ids decides. With ids 7, 3 and
        // rows returned as 3, 7, the positions are 1 and 0, and the row of 7 comes first.
        return ids.indexOf(a.id_cpagar) < ids.indexOf(b.id_cpagar);
    });
    return linhas;
}

bool AplicaDesconto(PagamentoLinha &l, Currency desconto)
{
    // The discount may equal the value but not exceed it, which keeps the paid amount from going
    // below zero as long as the surcharge is not negative.
    if (desconto < Currency() || desconto > l.valor)
        return false;
    l.valor_desconto = desconto;
    l.valor_pago = l.valor - l.valor_desconto + l.valor_acrescimo;
    return true;
}

// Counterpart of AplicaDesconto that keeps the discount instead. There is no upper limit; only a
// negative surcharge is refused, again without touching the row.
bool AplicaAcrescimo(PagamentoLinha &l, Currency acrescimo)
{
    if (acrescimo < Currency())
        return false;
    l.valor_acrescimo = acrescimo;
    l.valor_pago = l.valor - l.valor_desconto + l.valor_acrescimo;
    return true;
}

// Works the other way round from the two functions above: the paid amount is given, and discount
// and surcharge are derived from it. Whatever the row held in those two fields is replaced, so at
// most one of them is nonzero afterwards.
bool AplicaValorPago(PagamentoLinha &l, Currency pago)
{
    if (pago < Currency())
        return false;
    l.valor_pago = pago;
    // Both sides are rounded to two decimals before they are compared. For a value of 100.00,
    // paying 80.00 gives -20.00 and so a discount of 20.00; paying 130.00 gives a surcharge of
    // 30.00; paying exactly 100.00 clears both. Paying 0 is accepted and turns the whole value
    // into discount.
    const Currency diferenca = pago.round2() - l.valor.round2();
    if (diferenca <= Currency()) {
        l.valor_desconto = -diferenca;
        l.valor_acrescimo = Currency();
    } else {
        l.valor_desconto = Currency();
        l.valor_acrescimo = diferenca;
    }
    return true;
}

// Writes all the rows or none: a refusal leaves the transaction by exception. For each row the
// movement is inserted first, because the payable stores the id that the insert returns.
void PagaContasPagar(Connection &c, const Sessao &s, const Pagamento &p, QVector<PagamentoLinha> &linhas)
{
    // The work is done on a copy, and linhas is assigned only after the transaction has returned.
    // A failed attempt therefore leaves the caller's rows without ids of movements that were never
    // committed.
    QVector<PagamentoLinha> gravadas = linhas;
    QList<int> ids;
    for (const PagamentoLinha &l : gravadas)
        ids << l.id_cpagar;
    c.transaction([&] {
        // The payables stay open and locked until the commit: another terminal cannot pay them too.
        const Result abertas = c.exec(QStringLiteral("select id_cpagar from cpagar where id_empresa = :emp and id_situacao = 4 "
                                                     "and id_cpagar in (%1) for update")
                                          .arg(listaIds(ids)),
                                      Params{{QStringLiteral("emp"), s.iEmp}});
        // Each id must have come back as an open row of this company. One payable paid meanwhile
        // makes the count too small and refuses the whole batch; so does an id listed twice, since
        // the query returns its row once.
        if (abertas.rowCount() != ids.size())
            throw RecusaFinanceira(kNaoAberta);
        if (p.rota == Pagamento::Caixa) {
            // The share lock lets other payments use the same register at once, but makes an
            // update of its row, such as closing it, wait until this transaction ends.
            const Result cx = c.exec(QStringLiteral("select 1 from caixa where id_caixa = :caixa and id_empresa = :emp "
                                                    "and id_situacao = 4 for share"),
                                     Params{{QStringLiteral("caixa"), p.id_caixa}, {QStringLiteral("emp"), s.iEmp}});
            if (cx.isEmpty())
                throw RecusaFinanceira(QStringLiteral("O caixa atual foi fechado. Nada foi gravado."));
        }
        for (PagamentoLinha &l : gravadas) {
            if (p.rota == Pagamento::Caixa) {
                CaixaItem it;
                it.id_caixa = p.id_caixa;
                it.id_formapgto = p.id_formapgto;
                it.valor = l.valor_pago;
                it.tipo_mov = QStringLiteral("S");
                it.classificacao_mov = QStringLiteral("D");
                it.obs = p.observacao;
                it.id_cpagar = l.id_cpagar;
                // The item number together with id_caixa identifies the cash entry; the reversal
                // needs both to find it again.
                l.itemcaixaitem = InserirCaixaItem(c, s, it);
                l.id_caixa = p.id_caixa;
                // The link of the other route is reset, so a payable never points to a cash entry
                // and a bank movement at the same time. The bank branch does the same with the two
                // cash fields.
                l.id_movimentocc = 0;
            } else {
                MovimentoContaCorrente m;
                m.id_empresa = s.iEmp;
                m.id_contacorrente = p.id_contacorrente;
                m.id_usuario = l.id_usuario_pagamento;
                m.valor = l.valor_pago;
                m.tipo_movimento = QStringLiteral("S");
                m.observacao = p.observacao;
                // The bank movement carries the payment date of the row, which the user can change
                // in the dialog, while the cash item above is given no date here.
                m.data = l.data_pagamento;
                m.id_cpagar = l.id_cpagar;
                l.id_movimentocc = InserirMovimentoContaCorrente(c, m);
                l.id_caixa = 0;
                l.itemcaixaitem = 0;
            }
            c.exec(QStringLiteral("update cpagar set id_conta = :conta, descricao = :descricao, valor_desconto = :desconto, "
                                  "valor_acrescimo = :acrescimo, valor_pago = :pago, data_pagamento = :data, id_situacao = 7, "
                                  "id_usuario_pagamento = :usuario, id_caixa = :caixa, itemcaixaitem = :item, "
                                  "id_movimentocc = :movimento where id_cpagar = :id and id_empresa = :emp"),
                   Params{{QStringLiteral("conta"), l.id_conta},
                          {QStringLiteral("descricao"), l.descricao},
                          {QStringLiteral("desconto"), moeda(l.valor_desconto)},
                          {QStringLiteral("acrescimo"), moeda(l.valor_acrescimo)},
                          {QStringLiteral("pago"), moeda(l.valor_pago)},
                          {QStringLiteral("data"), l.data_pagamento},
                          {QStringLiteral("usuario"), l.id_usuario_pagamento},
                          {QStringLiteral("caixa"), idOuNulo(l.id_caixa)},
                          {QStringLiteral("item"), idOuNulo(l.itemcaixaitem)},
                          {QStringLiteral("movimento"), idOuNulo(l.id_movimentocc)},
                          {QStringLiteral("id"), l.id_cpagar},
                          {QStringLiteral("emp"), s.iEmp}});
        }
    });
    // Reached only after a successful transaction; from here the caller sees the new movement ids.
    linhas = gravadas;
}

// Undoes payments by the route they were made through, then reopens the payables. Money is
// returned by an opposite bank movement, or through the cash register, and one refusal stops the
// whole list. An open register is needed only for payables that were paid in cash. id_caixa_atual
// is 0 when there is none.
void EstornaContasPagar(Connection &c, const Sessao &s, int id_caixa_atual, int id_usuario, const QList<int> &ids)
{
    c.transaction([&] {
        for (int id : ids) {
            // Locks the payable before its links are read, so two terminals cannot reverse the
            // same payment. The second one waits, then finds the row no longer in state 7 and is
            // refused.
            const Result r = c.exec(QStringLiteral("select id_caixa, itemcaixaitem, id_movimentocc, documento, id_situacao "
                                                   "from cpagar where id_cpagar = :id and id_empresa = :emp for update"),
                                    Params{{QStringLiteral("id"), id}, {QStringLiteral("emp"), s.iEmp}});
            // An id repeated in the list is caught here too: its first pass has already set the
            // state back to 4.
            if (r.isEmpty() || r.field(0, QStringLiteral("id_situacao")).asInt() != 7)
                throw RecusaFinanceira(kNaoAberta);
            const int caixa = r.field(0, QStringLiteral("id_caixa")).asInt();
            const int item = r.field(0, QStringLiteral("itemcaixaitem")).asInt();
            const int movimento = r.field(0, QStringLiteral("id_movimentocc")).asInt();
            const QString obs = QStringLiteral("Estorno de conta a pagar %1").arg(r.field(0, QStringLiteral("documento")).asString());
            const Params chave{{QStringLiteral("id"), id}, {QStringLiteral("emp"), s.iEmp}};
            // The stored links tell the route: a bank movement without a register means the bank,
            // and any register means cash.
            if (caixa == 0 && movimento != 0) {
                // Amount and account come from the movement itself rather than from the payable,
                // so the reversal returns exactly what was taken from that account. The date comes
                // from the database clock, not from this terminal.
                const Result m = c.exec(QStringLiteral("select id_contacorrente, valor, localtimestamp(0) as agora "
                                                       "from movimentocontacorrente where id_movimento = :m and id_empresa = :emp"),
                                        Params{{QStringLiteral("m"), movimento}, {QStringLiteral("emp"), s.iEmp}});
                if (m.isEmpty())
                    throw RecusaFinanceira(QStringLiteral("O movimento bancário do pagamento não foi encontrado. Nada foi gravado."));
                MovimentoContaCorrente e;
                e.id_empresa = s.iEmp;
                e.id_contacorrente = m.field(0, 0).asInt();
                e.valor = m.field(0, 1).asCurrency();
                e.id_usuario = id_usuario;
                // The original movement stays as it is; the reversal is a second one of type E
                // against the S written by PagaContasPagar.
                e.tipo_movimento = QStringLiteral("E");
                e.observacao = obs;
                e.data = m.field(0, 2).asDateTime();
                e.id_cpagar = id;
                InserirMovimentoContaCorrente(c, e);
                // Discount, surcharge, paid amount and date are cleared along with the link. If
                // the payable is opened for payment again, CarregaPagamento proposes its full
                // value and the current time.
                c.exec(QStringLiteral("update cpagar set id_movimentocc = null, id_situacao = 4, valor_pago = 0, "
                                      "valor_desconto = 0, valor_acrescimo = 0, data_pagamento = null, "
                                      "id_usuario_pagamento = null where id_cpagar = :id and id_empresa = :emp"),
                       chave);
            } else if (caixa != 0) {
                if (id_caixa_atual == 0)
                    throw RecusaFinanceira(QStringLiteral("Não é possível estornar a(s) conta(s) pois o método de pagamento "
                                                          "selecionado de uma das conta foi CAIXA e não existe caixa aberto "
                                                          "para receber o estorno!"));
                // Payment and reversal in the same register go through EstornoCaixaItem on the
                // original item. If the payment belongs to another register, that one is left
                // alone and a new entry is made in the current one.
                if (caixa == id_caixa_atual) {
                    if (!EstornoCaixaItem(c, s, caixa, item, s.iEmp))
                        throw RecusaFinanceira(QStringLiteral("O caixa atual foi fechado. Nada foi gravado."));
                } else {
                    // The payment form, the amount and the sale references are copied from the old
                    // item, so the entry in the current register mirrors it.
                    const Result ci = c.exec(QStringLiteral("select id_formapgto, valor, id_venda, id_encerravenda, "
                                                            "item_encerravenda, antecipado from caixaitem "
                                                            "where id_caixa = :caixa and item = :item and id_empresa = :emp"),
                                             Params{{QStringLiteral("caixa"), caixa}, {QStringLiteral("item"), item},
                                                    {QStringLiteral("emp"), s.iEmp}});
                    if (ci.isEmpty())
                        throw RecusaFinanceira(QStringLiteral("O movimento de caixa do pagamento não foi encontrado. "
                                                              "Nada foi gravado."));
                    CaixaItem it;
                    it.id_caixa = id_caixa_atual;
                    it.id_formapgto = ci.field(0, 0).asInt();
                    it.valor = ci.field(0, 1).asCurrency();
                    it.id_venda = ci.field(0, 2).asInt();
                    it.id_encerravenda = ci.field(0, 3).asInt();
                    it.item_encerravenda = ci.field(0, 4).asInt();
                    it.antecipado = ci.field(0, 5).asBool();
                    // E and C are the opposites of the S and D that the payment wrote.
                    it.tipo_mov = QStringLiteral("E");
                    it.classificacao_mov = QStringLiteral("C");
                    it.id_cpagar = id;
                    it.obs = obs;
                    InserirCaixaItem(c, s, it);
                }
                // Both cash columns are cleared together, since the item number has a meaning only
                // within its register.
                c.exec(QStringLiteral("update cpagar set id_caixa = null, itemcaixaitem = null, id_situacao = 4, valor_pago = 0, "
                                      "valor_desconto = 0, valor_acrescimo = 0, data_pagamento = null, "
                                      "id_usuario_pagamento = null where id_cpagar = :id and id_empresa = :emp"),
                       chave);
            }
        }
    });
}

// ---- payment dialog ----

TfrmContasPagarPagamento::TfrmContasPagarPagamento(QWidget *owner, int id_usuario_pagamento, const QList<int> &ItensSelecionados)
    : TfrmModelo(owner), id_usuario_contas_pagar(id_usuario_pagamento)
{
    // Both checks come before any widget is built. The empty selection must be caught first
    // because the query puts the ids into an "in (...)" list.
    if (ItensSelecionados.isEmpty())
        recusa(QStringLiteral("Nenhum item selecionado!"));
    linhas = CarregaPagamento(conexao(), RecProj().iEmp, ItensSelecionados, id_usuario_contas_pagar);
    // Fewer rows than ids means that the inner joins dropped a payable, or that an id was selected
    // twice. Going on would pay less than the user had ticked.
    if (linhas.size() != ItensSelecionados.size())
        recusa(QStringLiteral("Não é possível efetuar o pagamento pois uma conta sem fornecedor ou sem conta foi selecionada!"));
    setObjectName(QStringLiteral("frmContasPagarPagamento"));
    setWindowTitle(QStringLiteral("Contas a Pagar - Pagamento"));
    teclas()->enterComoTab = true;
    auto *lay = new QVBoxLayout(pnPrincipal);
    gdContas = new QTableWidget(0, 9, pnPrincipal);
    gdContas->setObjectName(QStringLiteral("gdContas"));
    gdContas->setHorizontalHeaderLabels({QStringLiteral("Vencimento"), QStringLiteral("Data Pagamento"), QStringLiteral("Nota"),
                                         QStringLiteral("Fornecedor"), QStringLiteral("Documento"), QStringLiteral("Valor"),
                                         QStringLiteral("Desconto"), QStringLiteral("Acréscimo"), QStringLiteral("Valor Pago")});
    lay->addWidget(gdContas, 1);
    lbTotais = new QLabel(pnPrincipal);
    lay->addWidget(new QLabel(QStringLiteral("Valores totais"), pnPrincipal));
    lay->addWidget(lbTotais);

    auto *dadosConta = new QGroupBox(QStringLiteral("Dados da conta"), pnPrincipal);
    auto *gc = new QGridLayout(dadosConta);
    edDataPagamento = novaDataEdit(dadosConta);
    edHistorico = new QLineEdit(dadosConta);
    edHistorico->setMaxLength(150);
    edConta = new QLineEdit(dadosConta);
    btBuscaConta = new QPushButton(QStringLiteral("..."), dadosConta);
    // Push buttons in a dialog are auto-default in Qt, so Enter in a field could open the search.
    // Here Enter is meant to move on like Tab.
    btBuscaConta->setAutoDefault(false);
    lbConta = new QLabel(dadosConta);
    gc->addWidget(new QLabel(QStringLiteral("Data Pagamento"), dadosConta), 0, 0);
    gc->addWidget(edDataPagamento, 0, 1);
    gc->addWidget(new QLabel(QStringLiteral("Histórico"), dadosConta), 1, 0);
    gc->addWidget(edHistorico, 1, 1, 1, 3);
    gc->addWidget(new QLabel(QStringLiteral("Conta"), dadosConta), 2, 0);
    gc->addWidget(edConta, 2, 1);
    gc->addWidget(btBuscaConta, 2, 2);
    gc->addWidget(lbConta, 2, 3);
    lay->addWidget(dadosConta);

    auto *dadosPag = new QGroupBox(QStringLiteral("Dados do pagamento"), pnPrincipal);
    auto *gp = new QGridLayout(dadosPag);
    rbContaBancaria = new QRadioButton(QStringLiteral("Conta bancária"), dadosPag);
    edValorBanco = new QLineEdit(dadosPag);
    edValorBanco->setObjectName(QStringLiteral("edValorBanco"));
    edContaCorrente = new QLineEdit(dadosPag);
    btBuscaContaCorrente = new QPushButton(QStringLiteral("..."), dadosPag);
    btBuscaContaCorrente->setAutoDefault(false);
    lbContaCorrente = new QLabel(dadosPag);
    rbCaixa = new QRadioButton(QStringLiteral("Caixa"), dadosPag);
    edValorCaixa = new QLineEdit(dadosPag);
    edValorCaixa->setObjectName(QStringLiteral("edValorCaixa"));
    cbFormaPgto = new QComboBox(dadosPag);
    edObservacoes = new QLineEdit(dadosPag);
    edObservacoes->setMaxLength(500);
    gp->addWidget(rbContaBancaria, 0, 0);
    gp->addWidget(edValorBanco, 0, 1);
    gp->addWidget(edContaCorrente, 0, 2);
    gp->addWidget(btBuscaContaCorrente, 0, 3);
    gp->addWidget(lbContaCorrente, 0, 4);
    gp->addWidget(rbCaixa, 1, 0);
    gp->addWidget(edValorCaixa, 1, 1);
    gp->addWidget(cbFormaPgto, 1, 2, 1, 3);
    gp->addWidget(new QLabel(QStringLiteral("Observações:"), dadosPag), 2, 0);
    gp->addWidget(edObservacoes, 2, 1, 1, 4);
    lay->addWidget(dadosPag);
    btConfirma = novoBotao("btConfirma", QStringLiteral("Confirma"));
    btFechar = novoBotao("btFechar", QStringLiteral("Cancelar"));
    conecta(btConfirma, this, &TfrmContasPagarPagamento::btConfirmaClick);
    connect(btFechar, &QPushButton::clicked, this, &QDialog::reject);
    conecta(rbContaBancaria, this, &TfrmContasPagarPagamento::rbContaBancariaClick);
    conecta(rbCaixa, this, &TfrmContasPagarPagamento::rbCaixaClick);
    connect(edConta, &QLineEdit::editingFinished, this, [this] { guarded([this] { edContaExit(); }); });
    connect(edContaCorrente, &QLineEdit::editingFinished, this, [this] { guarded([this] { edContaCorrenteExit(); }); });
    // Setting the text from code does not emit editingFinished, so the exit handler is called by
    // hand to validate the code and show its name.
    connect(btBuscaConta, &QPushButton::clicked, this, [this] {
        guarded([this] {
            if (const auto id = BuscaContaPagar(this)) {
                edConta->setText(QString::number(*id));
                edContaExit();
            }
        });
    });
    connect(btBuscaContaCorrente, &QPushButton::clicked, this, [this] {
        guarded([this] {
            // The filter asks for the same company and state as the query in edContaCorrenteExit,
            // so an account offered here is also accepted there.
            if (const auto id = BuscaId(this,
                                        QStringLiteral("select id_contacorrente, agencia, conta, banco, "
                                                       "fn_situacoes(id_situacao) as status from contacorrente"),
                                        {QStringLiteral("Código"), QStringLiteral("Agência"), QStringLiteral("Conta"),
                                         QStringLiteral("Banco"), QStringLiteral("Status")},
                                        QStringLiteral("id_situacao = 4 and id_empresa = ") + QString::number(RecProj().iEmp))) {
                edContaCorrente->setText(QString::number(*id));
                edContaCorrenteExit();
            }
        });
    });
    // Entering an amount field that is still zero fills it with the current total. An amount
    // already typed is kept, even if the rows have changed since; btConfirmaClick then compares
    // the two.
    for (QLineEdit *ed : {edValorBanco, edValorCaixa})
        new AoEntrar(ed, [this, ed] {
            if (valorDe(ed) <= Currency())
                ed->setText(totalPago().round2().toBr(2, false));
        });
    // textEdited fires for typing only, not for setText, so MostraLinhaAtual can load the field
    // without writing back into a row.
    connect(edHistorico, &QLineEdit::textEdited, this, [this](const QString &t) {
        const int i = gdContas->currentRow();
        if (i >= 0 && i < linhas.size())
            linhas[i].descricao = t;
    });
    connect(edDataPagamento, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime &d) {
        const int i = gdContas->currentRow();
        // MostraLinhaAtual also triggers this signal when it loads a row's date; the flag stops
        // that from being taken for an edit and redrawing the grid.
        if (b_calculando || i < 0 || i >= linhas.size() || !d.isValid())
            return;
        linhas[i].data_pagamento = d;
        MostraLinhas();
    });
    connect(gdContas, &QTableWidget::currentCellChanged, this, [this] { MostraLinhaAtual(); });
    // Handles an edit made in a cell: the text is read, applied to the row, and the grid is
    // redrawn so that the dependent amounts and the totals follow. The flag keeps the cells
    // written by MostraLinhas from coming back here.
    connect(gdContas, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (b_calculando)
            return;
        guarded([this, item] {
            const int i = item->row();
            if (i < 0 || i >= linhas.size())
                return;
            PagamentoLinha &l = linhas[i];
            bool ok = true;
            if (item->column() == ColDataPagamento) {
                const QDate d = QDate::fromString(item->text(), QStringLiteral("dd/MM/yyyy"));
                ok = d.isValid();
                // A date typed in the grid is stored as the start of that day, replacing the time
                // of day the row had before.
                if (ok)
                    l.data_pagamento = d.startOfDay();
            } else {
                // Text that does not read as an amount leaves by exception at this point, before
                // the redraw, so it stays in the cell and the row keeps its old amount.
                const Currency v = valorDaCelula(item);
                if (item->column() == ColDesconto)
                    ok = AplicaDesconto(l, v);
                else if (item->column() == ColAcrescimo)
                    ok = AplicaAcrescimo(l, v);
                else if (item->column() == ColValorPago)
                    ok = AplicaValorPago(l, v);
            }
            // The redraw comes before the refusal, so a rejected amount is already replaced by the
            // old one when the message appears. It also replaces the table's items, including the
            // one passed in, so item must not be used after this call.
            MostraLinhas();
            if (!ok)
                recusa(QStringLiteral("Valor inválido!"));
        });
    });

    const Result formas = conexao().exec(QStringLiteral("select for_001, for_002 from formapgto where emp_001 = :emp "
                                                        "and sit_001 = 4 order by for_001"),
                                         Params{{QStringLiteral("emp"), RecProj().iEmp}});
    for (int i = 0; i < formas.rowCount(); ++i)
        cbFormaPgto->addItem(formas.field(i, 1).asString(), formas.field(i, 0).asInt());
    // Preselects the second form by code when there are at least two. Otherwise nothing is
    // selected, and the user has to choose one before a cash payment is accepted.
    cbFormaPgto->setCurrentIndex(cbFormaPgto->count() > 1 ? 1 : -1);
    edValorBanco->setText(QStringLiteral("0,00"));
    edValorCaixa->setText(QStringLiteral("0,00"));
    lbContaCorrente->clear();
    // The bank route is the starting choice, so the cash fields are disabled to match, as
    // rbContaBancariaClick does.
    rbContaBancaria->setChecked(true);
    edValorCaixa->setEnabled(false);
    cbFormaPgto->setEnabled(false);
    MostraLinhas();
    if (!linhas.isEmpty())
        gdContas->setCurrentCell(0, ColValorPago);
}

// Adds the amounts as they are held in the rows; the callers round the sum, not each row, to two
// decimals.
Currency TfrmContasPagarPagamento::totalPago() const
{
    Currency t;
    for (const PagamentoLinha &l : linhas)
        t += l.valor_pago;
    return t;
}

// Rebuilds all cells and the totals line from linhas. It has to be called after a change to a date
// or an amount, because the grid holds only formatted text.
void TfrmContasPagarPagamento::MostraLinhas()
{
    // Writing cells emits itemChanged, which would otherwise parse the formatted text and apply it
    // to the rows again.
    b_calculando = true;
    const int atual = gdContas->currentRow();
    gdContas->setRowCount(linhas.size());
    Currency tv, td, ta, tp;
    for (int i = 0; i < linhas.size(); ++i) {
        const PagamentoLinha &l = linhas[i];
        const QStringList textos{l.data_vencimento.toString(QStringLiteral("dd/MM/yyyy")),
                                 l.data_pagamento.toString(QStringLiteral("dd/MM/yyyy")),
                                 QString::number(l.nota),
                                 l.nome_fornecedor,
                                 l.documento,
                                 l.valor.toBr(2, false),
                                 l.valor_desconto.toBr(2, false),
                                 l.valor_acrescimo.toBr(2, false),
                                 l.valor_pago.toBr(2, false)};
        for (int c = 0; c < textos.size(); ++c) {
            auto *it = new QTableWidgetItem(textos[c]);
            const bool editavel = c == ColDataPagamento || c == ColDesconto || c == ColAcrescimo || c == ColValorPago;
            // Only the payment date and the three adjustable amounts can be edited; the other
            // columns show what was read from the database.
            it->setFlags(editavel ? it->flags() | Qt::ItemIsEditable : it->flags() & ~Qt::ItemIsEditable);
            gdContas->setItem(i, c, it);
        }
        tv += l.valor;
        td += l.valor_desconto;
        ta += l.valor_acrescimo;
        tp += l.valor_pago;
    }
    lbTotais->setText(QStringLiteral("Valor: %1   Desconto: %2   Acréscimo: %3   Valor Pago: %4")
                          .arg(formataValor(tv), formataValor(td), formataValor(ta), formataValor(tp)));
    if (atual >= 0 && atual < linhas.size())
        gdContas->setCurrentCell(atual, gdContas->currentColumn());
    b_calculando = false;
}

Currency TfrmContasPagarPagamento::valorDaCelula(QTableWidgetItem *item)
{
    // Two decimals; a minus reads, so that a negative amount meets the row's rules ("Valor inválido!").
    const QTableWidgetItem *cabecalho = gdContas->horizontalHeaderItem(item->column());
    const QString campo = cabecalho ? cabecalho->text() : QStringLiteral("Valor");
    if (const auto v = leCelula(gdContas, item->row(), item->column(), campo, FormatoNumero::moeda(2).comSinal()))
        return *v;
    // No value means the text could not be read. Abort ends the current action, whether that is a
    // cell edit or the confirmation.
    throw Abort();
}

// Copies the current row into the fields below the grid. With no current row they keep what they
// show.
void TfrmContasPagarPagamento::MostraLinhaAtual()
{
    const int i = gdContas->currentRow();
    if (i < 0 || i >= linhas.size())
        return;
    b_calculando = true;
    edDataPagamento->setDateTime(linhas[i].data_pagamento);
    edHistorico->setText(linhas[i].descricao);
    edConta->setText(QString::number(linhas[i].id_conta));
    lbConta->setText(linhas[i].conta_desc);
    b_calculando = false;
}

// Enters a value as if the user had typed it: setText fires itemChanged, so the same parsing and
// rules apply. The cell must exist, since item() returns null outside the grid.
void TfrmContasPagarPagamento::editaCelula(int linha, int coluna, const QString &texto)
{
    gdContas->setCurrentCell(linha, coluna);
    gdContas->item(linha, coluna)->setText(texto);
}

// Changes the account of the current row only. The row is updated after the code has been
// accepted; in the failing cases the field goes back to the row's present account.
void TfrmContasPagarPagamento::edContaExit()
{
    const int i = gdContas->currentRow();
    if (i < 0 || i >= linhas.size())
        return;
    PagamentoLinha &l = linhas[i];
    const QString t = edConta->text().trimmed();
    // Leaving the field unchanged ends here, which avoids a lookup each time the focus passes
    // through.
    if (t == QString::number(l.id_conta))
        return;
    if (t.isEmpty()) {
        edConta->setText(QString::number(l.id_conta));
        recusa(QStringLiteral("É necessário informar uma conta!"), edConta);
    }
    QString nome;
    if (!NomeContaPagar(t.toInt(), nome, true)) {
        edConta->setText(QString::number(l.id_conta));
        throw Abort();
    }
    l.id_conta = t.toInt();
    l.conta_desc = nome;
    lbConta->setText(nome);
}

// Validates the typed bank account and shows its branch, number and bank. Only an account of this
// company in state 4 is accepted.
void TfrmContasPagarPagamento::edContaCorrenteExit()
{
    const QString t = edContaCorrente->text().trimmed();
    lbContaCorrente->clear();
    // The id is cleared before the lookup, so an empty or unknown code cannot leave the previous
    // account selected behind an empty label. btConfirmaClick refuses a bank payment while it is
    // 0.
    cod_conta_corrente = 0;
    if (t.isEmpty())
        return;
    const Result r = conexao().exec(QStringLiteral("select agencia, conta, banco from contacorrente where id_contacorrente = :id "
                                                   "and id_empresa = :emp and id_situacao = 4"),
                                    Params{{QStringLiteral("id"), t.toInt()}, {QStringLiteral("emp"), RecProj().iEmp}});
    if (r.isEmpty()) {
        informacao(QStringLiteral("Conta corrente não encontrada(o)!"));
        edContaCorrente->clear();
        return;
    }
    cod_conta_corrente = t.toInt();
    lbContaCorrente->setText(QStringLiteral("AG: ") + r.field(0, 0).asString() + QStringLiteral(" | CC: ")
                             + r.field(0, 1).asString() + QStringLiteral(" | ") + r.field(0, 2).asString());
}

// Moves the whole amount to the bank field. A payment uses one route, so the cash field is set to
// zero and disabled. The total is taken at this moment; later edits in the grid do not update the
// field.
void TfrmContasPagarPagamento::rbContaBancariaClick()
{
    rbContaBancaria->setChecked(true);
    edValorBanco->setEnabled(true);
    edValorBanco->setText(totalPago().round2().toBr(2, false));
    edValorCaixa->setText(QStringLiteral("0,00"));
    edValorCaixa->setEnabled(false);
    edContaCorrente->setEnabled(true);
    cbFormaPgto->setEnabled(false);
}

// Mirror of rbContaBancariaClick for the cash route. The chosen bank account is kept in
// cod_conta_corrente, so switching back does not require typing it again.
void TfrmContasPagarPagamento::rbCaixaClick()
{
    rbCaixa->setChecked(true);
    edValorCaixa->setEnabled(true);
    edValorCaixa->setText(totalPago().round2().toBr(2, false));
    edValorBanco->setText(QStringLiteral("0,00"));
    edValorBanco->setEnabled(false);
    edContaCorrente->setEnabled(false);
    cbFormaPgto->setEnabled(true);
}

// Checks everything that can be checked here, asks once, and then pays. The checks run before the
// question, so the user is not asked to confirm a payment that would be refused anyway.
void TfrmContasPagarPagamento::btConfirmaClick()
{
    // A cell still holding an amount that does not read is refused before anything is paid.
    for (int i = 0; i < gdContas->rowCount(); ++i)
        for (int c : {ColDesconto, ColAcrescimo, ColValorPago})
            if (QTableWidgetItem *it = gdContas->item(i, c))
                valorDaCelula(it);
    const Currency total = totalPago().round2();
    const bool caixa = rbCaixa->isChecked();
    Currency valor;
    if (caixa) {
        valor = valorDe(edValorCaixa).round2();
        VerificaCaixaAberto();
        if (cbFormaPgto->currentIndex() < 0 || !cbFormaPgto->currentData().isValid())
            recusa(QStringLiteral("Não foi informada a forma de pagamento!"), cbFormaPgto);
    } else {
        valor = valorDe(edValorBanco).round2();
        if (cod_conta_corrente == 0)
            recusa(QStringLiteral("Não foi informada a conta corrente!"), edContaCorrente);
    }
    // The amount must match the total exactly. With rows of 95.00 and 80.00 only 175,00 passes, so
    // a field filled before the last edit in the grid is caught here.
    if (valor != total)
        recusa(QStringLiteral("O valor informado para pagamento é diferente do total informado nas contas a pagar!"));
    if (!pergunta(QStringLiteral("Confirma o pagamento das contas?"), QStringLiteral("Atenção")))
        return;
    Pagamento p;
    p.rota = caixa ? Pagamento::Caixa : Pagamento::ContaBancaria;
    // Both routes are filled in, but PagaContasPagar reads only the fields of the one named in
    // rota.
    p.id_contacorrente = cod_conta_corrente;
    p.id_caixa = RecProj().iIDCaixa;
    p.id_formapgto = caixa ? cbFormaPgto->currentData().toInt() : 0;
    p.observacao = edObservacoes->text();
    // The state of the payables and of the register is tested again inside the transaction, since
    // both can change while the dialog is open. A refusal there is shown as a message and accept()
    // is not reached, so the dialog stays open with its rows intact.
    try {
        PagaContasPagar(conexao(), Sessao{RecProj().iEmp, RecProj().iUsuario}, p, linhas);
    } catch (const RecusaFinanceira &e) {
        recusa(e.texto());
    }
    accept();
}

} // namespace registers
