/*
 * Lists the customers who have receivables matching the filters, shows the receivables of the
 * current one, and starts payment, deletion, hand entry, reprint and reports from there. Filtrar
 * fills qrClientesFiado, then AbreContas fills qrCReceberFiado for the current row; grid rows are
 * matched to these lists by index, so both must keep the same order. Ticks live in marcada on the
 * second list, where payment and reprint read them. Customers, receivables and reports share two
 * SQL fragments for status and period. Payment and hand entry reload everything, deletion only the
 * receivables.
 */
#include "counter/uControleContasReceberFiado.h"

#include "core/AppContext.h"
#include "core/Database.h"
#include "core/Dialogs.h"
#include "core/Permissoes.h"
#include "core/Projeto.h"
#include "core/uFuncoes.h"
#include "counter/ParcelasFiado.h"
#include "counter/uContasReceberFiadoPagamento.h"
#include "counter/uContasareceberinclusao.h"
#include "counter/uPDVFechamento.h"
#include "platform/reports/Output.h"
#include "platform/reports/Report.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QVBoxLayout>

namespace counter {

using core::Currency;
using core::Params;
using core::Result;

namespace {

// Compared with permissaoVerificada in the constructor and also passed to ConfirmacaoSenha, so
// both ways in stand for the same right.
const QString kPermissao = QStringLiteral("b_acesso_cpagar_creceber");

// A code other than these three gives an empty text. condicaoStatus filters on the same 4, 7 and
// 2, so a change to the codes belongs in both places.
QString textoSituacao(int id_situacao)
{
    switch (id_situacao) {
    case 7:
        return QStringLiteral("PAGO");
    case 2:
        return QStringLiteral("CANCELADO");
    case 4:
        return QStringLiteral("PENDENTE");
    default:
        return {};
    }
}

// Clears the editable flag and keeps the others, so the row can still be selected. Text typed into
// such a cell would reach no record, as the itemChanged handler of grContas ignores every column
// but the first.
QTableWidgetItem *itemFixo(const QString &texto)
{
    auto *it = new QTableWidgetItem(texto);
    it->setFlags(it->flags() & ~Qt::ItemIsEditable);
    return it;
}

} // namespace

// The absolute value is formatted and the sign put in front of the symbol: -12.50 gives -R$12,50
// and not R$-12,50.
QString formataMoeda(Currency v)
{
    return (v.isNegative() ? QStringLiteral("-R$") : QStringLiteral("R$")) + v.abs().toBr(2);
}

// Share of the credit limit in use, in percent with two decimals: a balance of -50.00 on a limit
// of 200.00 gives 25.00, and -300.00 gives 150.00, so the result can pass 100. A balance of zero
// or more uses none of the limit and gives zero.
Currency limitePercentual(Currency saldo, Currency limite)
{
    // A limit of zero or less also returns here, which keeps the division below from dividing by
    // zero. Both amounts are then taken raw, so their common scale cancels out, and widening to
    // 128 bits before multiplying by 10000 avoids an overflow. As for rounding, -0.25 on 1000.00
    // is 2.5 hundredths of a percent and becomes 0.02.
    if (!saldo.isNegative() || !(limite > Currency()))
        return Currency();
    // Cents of percent: -saldo * 100 * 100 / limite, half to even.
    return Currency::fromCents(static_cast<int64_t>(divideParDeCima(-__int128(saldo.raw()) * 10000, limite.raw())));
}

// If the caller names this permission as already checked, no password is asked and
// usuarioPermissao becomes the desk user, with 0 standing for the logged user. Any other text
// leads to the password, and a refusal throws core::Abort before the widgets of this screen are
// built, so callers must expect the construction to fail. The desk user is later handed to the
// payment and entry forms.
TfrmControleContasReceberFiado::TfrmControleContasReceberFiado(QWidget *owner, const QString &permissaoVerificada,
                                                               int usuarioPermissao)
    : core::TfrmModelo(owner)
{
    if (permissaoVerificada == kPermissao) {
        id_usuario_contas_pagar = usuarioPermissao != 0 ? usuarioPermissao : core::RecProj().iUsuario;
    } else if (!core::ConfirmacaoSenha(kPermissao, id_usuario_contas_pagar)) {
        throw core::Abort();
    }
    setWindowTitle(QStringLiteral("Contas a Receber"));

    auto *lay = new QVBoxLayout(pnPrincipal);
    auto *filtros = new QGridLayout;
    cbStatus = new QComboBox(pnPrincipal);
    cbStatus->setObjectName(QStringLiteral("cbStatus"));
    // condicaoStatus switches on the index, not on the text, so reordering these entries or
    // inserting one changes what each of them filters.
    cbStatus->addItems({QStringLiteral("Todos"), QStringLiteral("Pendente"), QStringLiteral("Pago"), QStringLiteral("Cancelado")});
    cbTipoData = new QComboBox(pnPrincipal);
    cbTipoData->setObjectName(QStringLiteral("cbTipoData"));
    cbTipoData->addItems({QStringLiteral("Lançamento"), QStringLiteral("Vencimento"), QStringLiteral("Pagamento")});
    // Opens on the due date, with a period that reaches 90 days ahead, so instalments falling due
    // in that time are listed along with the overdue ones. condicaoPeriodo depends on the order of
    // the three entries.
    cbTipoData->setCurrentIndex(1);
    edDataInicial = new QDateEdit(QDate(2019, 1, 1), pnPrincipal);
    edDataInicial->setObjectName(QStringLiteral("edDataInicial"));
    edDataFinal = new QDateEdit(core::agora().date().addDays(90), pnPrincipal);
    edDataFinal->setObjectName(QStringLiteral("edDataFinal"));
    edNome = new QLineEdit(pnPrincipal);
    edNome->setObjectName(QStringLiteral("edNome"));
    edConvenio = new QLineEdit(pnPrincipal);
    edConvenio->setObjectName(QStringLiteral("edConvenio"));
    btFiltrar = new QPushButton(QStringLiteral("Filtrar"), pnPrincipal);
    btFiltrar->setObjectName(QStringLiteral("btFiltrar"));
    filtros->addWidget(new QLabel(QStringLiteral("Status"), pnPrincipal), 0, 0);
    filtros->addWidget(cbStatus, 1, 0);
    filtros->addWidget(new QLabel(QStringLiteral("Data"), pnPrincipal), 0, 1);
    filtros->addWidget(cbTipoData, 1, 1);
    filtros->addWidget(edDataInicial, 1, 2);
    filtros->addWidget(edDataFinal, 1, 3);
    filtros->addWidget(new QLabel(QStringLiteral("Cliente"), pnPrincipal), 0, 4);
    filtros->addWidget(edNome, 1, 4);
    filtros->addWidget(new QLabel(QStringLiteral("Convênio"), pnPrincipal), 0, 5);
    filtros->addWidget(edConvenio, 1, 5);
    filtros->addWidget(btFiltrar, 1, 6);
    lay->addLayout(filtros);

    grClientes = new QTableWidget(0, 6, pnPrincipal);
    grClientes->setObjectName(QStringLiteral("grClientes"));
    grClientes->setHorizontalHeaderLabels({QStringLiteral("Código"), QStringLiteral("Cliente"), QStringLiteral("Convênio"),
                                           QStringLiteral("Limite"), QStringLiteral("Saldo"), QStringLiteral("Situação")});
    grClientes->setSelectionBehavior(QAbstractItemView::SelectRows);
    grClientes->verticalHeader()->hide();
    lay->addWidget(grClientes);

    grContas = new QTableWidget(0, 8, pnPrincipal);
    grContas->setObjectName(QStringLiteral("grContas"));
    grContas->setHorizontalHeaderLabels({QString(), QStringLiteral("Vencimento"), QStringLiteral("Venda"),
                                         QStringLiteral("Valor nota"), QStringLiteral("Valor"), QStringLiteral("Valor pago"),
                                         QStringLiteral("Status"), QStringLiteral("Tipo")});
    grContas->setSelectionBehavior(QAbstractItemView::SelectRows);
    grContas->verticalHeader()->hide();
    lay->addWidget(grContas);
    lbTotalNota = new QLabel(pnPrincipal);
    lbTotalNota->setObjectName(QStringLiteral("lbTotalNota"));
    lay->addWidget(lbTotalNota);
    lbTotalSelecionado = new QLabel(pnPrincipal);
    lbTotalSelecionado->setObjectName(QStringLiteral("lbTotalSelecionado"));
    lay->addWidget(lbTotalSelecionado);

    btPagamento = novoBotao("btPagamento", QStringLiteral("Pagamento"));
    btExcluir = novoBotao("btExcluir", QStringLiteral("Excluir"));
    btReimprimir = novoBotao("btReimprimir", QStringLiteral("Reimprimir"));
    core::conecta(btReimprimir, this, &TfrmControleContasReceberFiado::btReimprimirClick);
    btIncluir = novoBotao("btIncluir", QStringLiteral("Incluir"));
    btRelPagamentos = novoBotao("btRelPagamentos", QStringLiteral("Relatório de Pagamentos"));
    btRelContas = novoBotao("btRelContas", QStringLiteral("Relatório de Contas a Receber"));
    QObject::connect(btRelPagamentos, &QPushButton::clicked, this, [this] { core::guarded([this] { relatorio(true); }); });
    QObject::connect(btRelContas, &QPushButton::clicked, this, [this] { core::guarded([this] { relatorio(false); }); });
    core::conecta(btIncluir, this, &TfrmControleContasReceberFiado::btIncluirClick);
    core::conecta(btFiltrar, this, &TfrmControleContasReceberFiado::Filtrar);
    core::conecta(btPagamento, this, &TfrmControleContasReceberFiado::btPagamentoClick);
    core::conecta(btExcluir, this, &TfrmControleContasReceberFiado::btExcluirClick);
    QObject::connect(edNome, &QLineEdit::returnPressed, this, [this] { core::guarded([this] { Filtrar(); }); });
    QObject::connect(edConvenio, &QLineEdit::returnPressed, this, [this] { core::guarded([this] { Filtrar(); }); });
    QObject::connect(grClientes, &QTableWidget::currentCellChanged, this,
                     [this](int, int, int, int) { core::guarded([this] { AbreContas(); }); });
    // The tick is copied to the record because the actions read marcada and not the grid. The row
    // is tested against the list since AbreContas empties the list before the grid is redrawn.
    QObject::connect(grContas, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *it) {
        if (it->column() != 0 || it->row() >= qrCReceberFiado.size())
            return;
        qrCReceberFiado[it->row()].marcada = it->checkState() == Qt::Checked;
        totalSelecionado();
    });

    // Has to come last: it reads the filter fields and fills both grids, so all of them must exist
    // by now.
    Filtrar();
}

// Each fragment uses the alias cr and is joined with "and", so a query that takes it must call the
// table "creceber cr". The plain "true" for all statuses keeps the SQL valid without a special
// case in the callers.
QString TfrmControleContasReceberFiado::condicaoStatus() const
{
    switch (cbStatus->currentIndex()) {
    case 1:
        return QStringLiteral(" cr.id_situacao=4 ");
    case 2:
        return QStringLiteral(" cr.id_situacao=7 ");
    case 3:
        return QStringLiteral(" cr.id_situacao=2 ");
    default:
        return QStringLiteral(" true ");
    }
}

// Both ends count, and the cast to date drops the time, so an entry made at 23:50 on the last day
// is still included. A null date satisfies neither comparison, so filtering by payment date leaves
// out accounts that have none. The caller must bind :data1 and :data2.
QString TfrmControleContasReceberFiado::condicaoPeriodo() const
{
    QString campo = QStringLiteral("cr.data_vencimento");
    if (cbTipoData->currentIndex() == 0)
        campo = QStringLiteral("cr.data");
    else if (cbTipoData->currentIndex() == 2)
        campo = QStringLiteral("cr.data_pagamento");
    return QStringLiteral("( cast(%1 as date) >= :data1 and cast(%1 as date) <= :data2  )").arg(campo);
}

// Keeps a customer when at least one of their receivables matches status and period; AbreContas
// then applies the same two conditions to the rows themselves. Name and agreement are searched
// anywhere in the text, ignoring case, and travel as bound values instead of being pasted into the
// SQL.
void TfrmControleContasReceberFiado::Filtrar()
{
    const int emp = core::RecProj().iEmp;
    QString sql = QStringLiteral(
        " select c.cli_001, c.cli_002, coalesce(c.limite_credito, 0) as limite_credito, "
        " coalesce(c.saldo_atual, 0) as saldo_atual, cv.descricao as convenio "
        " from clientes c left join convenio cv on cv.id_convenio = c.id_convenio and cv.id_empresa = c.emp_001 "
        " where c.emp_001 = :id_empresa ");
    Params p{{QStringLiteral("id_empresa"), emp},
             {QStringLiteral("data1"), edDataInicial->date()},
             {QStringLiteral("data2"), edDataFinal->date()}};
    const QString nome = edNome->text().trimmed();
    if (!nome.isEmpty()) {
        sql += QStringLiteral(" and upper(c.cli_002) like upper('%' || :nome || '%') ");
        p << qMakePair(QStringLiteral("nome"), QVariant(nome));
    }
    sql += QStringLiteral(" and c.cli_001 in ( select cr.id_cliente from creceber cr where cr.id_empresa=:id_empresa and ") +
           condicaoStatus() + QStringLiteral(" and ") + condicaoPeriodo() + QStringLiteral(" )");
    // The left join lists customers without an agreement as long as this field is empty. Once
    // something is typed, their null description matches nothing and they drop out.
    const QString convenio = edConvenio->text().trimmed();
    if (!convenio.isEmpty()) {
        sql += QStringLiteral(" and upper(cv.descricao) like upper('%' || :convenio || '%') ");
        p << qMakePair(QStringLiteral("convenio"), QVariant(convenio));
    }
    // montaRelatorio walks the customers in this order and groups by agreement without sorting
    // again. Ordering by customer code alone would scatter the customers of one agreement.
    sql += QStringLiteral(" order by cv.id_convenio, c.cli_001");
    const Result r = core::conexao().exec(sql, p);
    qrClientesFiado.clear();
    for (int i = 0; i < r.rowCount(); ++i) {
        Cliente c;
        c.cli_001 = r.field(i, QStringLiteral("cli_001")).asInt();
        c.cli_002 = r.field(i, QStringLiteral("cli_002")).asString();
        c.limite_credito = r.field(i, QStringLiteral("limite_credito")).asCurrency();
        c.saldo_atual = r.field(i, QStringLiteral("saldo_atual")).asCurrency();
        // 1 owes, 2 has credit and 3 is even; mostraClientes uses the number as an index into its
        // texts.
        c.situacao = c.saldo_atual.isNegative() ? 1 : (c.saldo_atual > Currency() ? 2 : 3);
        c.limite_percent = limitePercentual(c.saldo_atual, c.limite_credito);
        c.convenio = r.field(i, QStringLiteral("convenio")).asString();
        qrClientesFiado << c;
    }
    // mostraClientes selects the first row with signals blocked, so the receivables are not loaded
    // by that selection and AbreContas must be called here. With no customers, the call empties
    // the lower grid.
    mostraClientes();
    AbreContas();
}

// Without the blocked signals, rebuilding the rows and selecting the first one could run
// AbreContas part-way through, on top of the call Filtrar makes afterwards.
void TfrmControleContasReceberFiado::mostraClientes()
{
    const bool antes = grClientes->blockSignals(true);
    grClientes->setRowCount(int(qrClientesFiado.size()));
    // Entry 0 is a filler, because situacao starts at 1.
    static const QStringList situacoes{QString(), QStringLiteral("Em débito"), QStringLiteral("Com crédito"),
                                       QStringLiteral("Normal")};
    for (int i = 0; i < qrClientesFiado.size(); ++i) {
        const Cliente &c = qrClientesFiado[i];
        const QStringList t{QString::number(c.cli_001), c.cli_002, c.convenio, formataMoeda(c.limite_credito),
                            formataMoeda(c.saldo_atual), situacoes.value(c.situacao)};
        for (int k = 0; k < t.size(); ++k)
            grClientes->setItem(i, k, itemFixo(t[k]));
    }
    if (!qrClientesFiado.isEmpty())
        grClientes->setCurrentCell(0, 0);
    grClientes->blockSignals(antes);
}

// The list is emptied first, so with no current customer the grid ends up empty and both totals at
// zero. Status and period are read from the filter fields at this moment. The rebuilt records
// don't take over the old ticks, which is why the selected total is worked out again at the end.
void TfrmControleContasReceberFiado::AbreContas()
{
    qrCReceberFiado.clear();
    const int linha = grClientes->currentRow();
    if (linha >= 0 && linha < qrClientesFiado.size()) {
        // The left join keeps receivables without a sale, such as those entered by hand: their
        // id_venda comes back as 0 and, with no ven_024 to match, the type falls to "Outro".
        const Result r = core::conexao().exec(
            QStringLiteral(" select cr.id_creceber, cr.id_cliente, coalesce(cr.id_venda, 0) as id_venda, cr.data_vencimento, "
                           " coalesce(cr.valor_nota, 0) as valor_nota, cr.valor, coalesce(cr.valor_pago, 0) as valor_pago, "
                           " cr.id_situacao, "
                           " case v.ven_024 when 'M' then 'Mesa' when 'B' then 'Balcão' when 'C' then 'Comanda' "
                           "   when 'D' then 'Delivery' when 'P' then 'PDV' else 'Outro' end as tipo_venda "
                           " from creceber cr left join venda v on v.ven_001 = cr.id_venda and v.emp_001 = cr.id_empresa "
                           " where cr.id_empresa = :id_empresa and cr.id_cliente = :id_cliente and ") +
                condicaoStatus() + QStringLiteral(" and ") + condicaoPeriodo() +
                QStringLiteral(" order by cr.data_vencimento, cr.id_creceber"),
            Params{{QStringLiteral("id_empresa"), core::RecProj().iEmp},
                   {QStringLiteral("id_cliente"), qrClientesFiado[linha].cli_001},
                   {QStringLiteral("data1"), edDataInicial->date()},
                   {QStringLiteral("data2"), edDataFinal->date()}});
        for (int i = 0; i < r.rowCount(); ++i) {
            Conta c;
            c.id_creceber = r.field(i, QStringLiteral("id_creceber")).asInt();
            c.id_cliente = r.field(i, QStringLiteral("id_cliente")).asInt();
            c.id_venda = r.field(i, QStringLiteral("id_venda")).asInt();
            c.data_vencimento = r.field(i, QStringLiteral("data_vencimento")).asDate();
            c.valor_nota = r.field(i, QStringLiteral("valor_nota")).asCurrency();
            c.valor = r.field(i, QStringLiteral("valor")).asCurrency();
            c.valor_pago = r.field(i, QStringLiteral("valor_pago")).asCurrency();
            c.id_situacao = r.field(i, QStringLiteral("id_situacao")).asInt();
            c.tipo_venda = r.field(i, QStringLiteral("tipo_venda")).asString();
            qrCReceberFiado << c;
        }
    }
    mostraContas();
    totalSelecionado();
}

// Column 0 holds the tick, and the seven texts start at column 1 in the order of the headings set
// in the constructor. Signals are blocked because placing each tick item would fire itemChanged
// and work out the selected total once per row.
void TfrmControleContasReceberFiado::mostraContas()
{
    const bool antes = grContas->blockSignals(true);
    Currency totalNota;
    for (const Conta &c : qrCReceberFiado)
        totalNota += c.valor_nota;
    lbTotalNota->setText(QStringLiteral("Total: ") + formataMoeda(totalNota));
    grContas->setRowCount(int(qrCReceberFiado.size()));
    for (int i = 0; i < qrCReceberFiado.size(); ++i) {
        const Conta &c = qrCReceberFiado[i];
        auto *tick = new QTableWidgetItem;
        // ItemIsEditable is left out, so the box can be ticked but no text can be typed beside it.
        tick->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        tick->setCheckState(c.marcada ? Qt::Checked : Qt::Unchecked);
        grContas->setItem(i, 0, tick);
        // An id_venda of 0 means no sale and shows as a blank cell rather than as sale number 0.
        const QStringList t{c.data_vencimento.toString(QStringLiteral("dd/MM/yyyy")),
                            c.id_venda ? QString::number(c.id_venda) : QString(), c.valor_nota.toBr(2),
                            c.valor.toBr(2), c.valor_pago.toBr(2), textoSituacao(c.id_situacao), c.tipo_venda};
        for (int k = 0; k < t.size(); ++k)
            grContas->setItem(i, k + 1, itemFixo(t[k]));
    }
    if (!qrCReceberFiado.isEmpty())
        grContas->setCurrentCell(0, 1);
    grContas->blockSignals(antes);
}

// Added up from scratch at each change instead of being adjusted up and down, so it can't drift
// away from the ticks. The sum is of valor, without deducting valor_pago.
void TfrmControleContasReceberFiado::totalSelecionado()
{
    valor_total_selecionado = Currency();
    for (const Conta &c : qrCReceberFiado)
        if (c.marcada)
            valor_total_selecionado += c.valor;
    lbTotalSelecionado->setText(QStringLiteral("Total selecionado: ") + formataMoeda(valor_total_selecionado));
}

// Only the check box changes here; itemChanged then updates marcada and the total, so with the
// grid's signals blocked the record would not follow. linha must be a row already filled, since
// item() gives null otherwise. The current row is put back because btExcluirClick acts on it.
void TfrmControleContasReceberFiado::marca(int linha, bool marcada)
{
    const int atual = grContas->currentRow();
    grContas->item(linha, 0)->setCheckState(marcada ? Qt::Checked : Qt::Unchecked);
    grContas->setCurrentCell(atual, 1);
}

// Reads the records, not the check boxes. The ids come in the order AbreContas loaded them, by due
// date and then by id.
QList<int> TfrmControleContasReceberFiado::RegistrosSelecionados() const
{
    QList<int> ids;
    for (const Conta &c : qrCReceberFiado)
        if (c.marcada)
            ids << c.id_creceber;
    return ids;
}

// An empty ids list gives false, and an id that isn't loaded is ignored. The answer reflects the
// rows as last read, not as they stand in the database now.
bool TfrmControleContasReceberFiado::ContemStatus(const QList<int> &ids, int status) const
{
    for (const Conta &c : qrCReceberFiado)
        if (ids.contains(c.id_creceber) && c.id_situacao == status)
            return true;
    return false;
}

// One paid or cancelled account refuses the whole selection; it isn't quietly left out. An empty
// selection ends here with a message, before reaching the payment form, whose constructor throws
// on an empty list.
void TfrmControleContasReceberFiado::btPagamentoClick()
{
    const QList<int> ids = RegistrosSelecionados();
    if (ContemPago(ids)) {
        core::informacao(QStringLiteral("Não é possível efetuar o recebimento pois uma conta já paga foi selecionada!"));
        return;
    }
    if (ContemCancelado(ids)) {
        core::informacao(QStringLiteral("Não é possível efetuar o recebimento pois uma conta cancelada foi selecionada!"));
        return;
    }
    if (ids.isEmpty()) {
        core::informacao(QStringLiteral("Nenhum item selecionado!"));
        return;
    }
    {
        // The inner block destroys the form before the lists are read again. The reload runs
        // whether or not the payment was booked, and it drops the ticks in either case.
        TfrmContasReceberFiadoPagamento f(this, id_usuario_contas_pagar, ids);
        core::dialogs().exec(&f);
    }
    Filtrar();
}

// Works on the current row, not on the ticked ones. The loaded row decides whether to ask at all;
// the delete statement then decides whether the account really goes.
void TfrmControleContasReceberFiado::btExcluirClick()
{
    const int linha = grContas->currentRow();
    if (linha < 0 || linha >= qrCReceberFiado.size())
        return;
    // Copied by value, so the id and the audit text stay usable even if the list is rebuilt while
    // the question is open.
    const Conta c = qrCReceberFiado[linha];
    const QString recusa = QStringLiteral("Não é possível excluir uma conta paga ou com pagamentos!");
    // Refuses early, so the user isn't asked to confirm something that can't be done. A cancelled
    // account without payments passes, as only status 7 or a paid amount stops it here.
    if (c.id_situacao == 7 || c.valor_pago > Currency()) {
        core::informacao(recusa);
        return;
    }
    if (!core::pergunta(QStringLiteral("Deseja realmente excluir a parcela selecionada?"), QStringLiteral("Atenção")))
        return;
    core::Connection &db = core::conexao();
    const int emp = core::RecProj().iEmp;
    bool excluida = false;
    db.transaction([&] {
        // Checked again on the row as it stands: a payment booked meanwhile keeps it.
        const Result r = db.exec(QStringLiteral(" delete from creceber cr where cr.id_creceber = :id and cr.id_empresa = :emp "
                                                " and cr.id_situacao <> 7 and coalesce(cr.valor_pago, 0) = 0 "
                                                " and not exists (select 1 from creceber_parcela p "
                                                "   where p.id_creceber = cr.id_creceber and p.id_empresa = cr.id_empresa)"),
                                 Params{{QStringLiteral("id"), c.id_creceber}, {QStringLiteral("emp"), emp}});
        // No deleted row means the account has meanwhile been paid, received a payment or gone.
        // excluida then stays false, no audit entry is written, and the user gets the same refusal
        // as above.
        if (r.rowsAffected() == 0)
            return;
        // Written through the same connection and inside the same transaction as the deletion, so
        // neither is kept without the other.
        core::Auditoria(db, QString::number(core::RecProj().iUsuario), QStringLiteral("3"),
                        QStringLiteral("Conta a receber %1 do cliente %2, valor %3, excluída")
                            .arg(c.id_creceber)
                            .arg(c.id_cliente)
                            .arg(c.valor.toBr(2)),
                        QStringLiteral("creceber"), QString::number(emp), QStringLiteral("E"));
        excluida = true;
    });
    if (!excluida) {
        core::informacao(recusa);
        return;
    }
    // Only the receivables are reloaded, so the customer stays in the list and remains the current
    // one even if this was their last matching account.
    AbreContas();
    core::informacao(QStringLiteral("Parcela Excluida com Sucesso."));
}

// Reloads with Filtrar and not just AbreContas, since the new debt may belong to a customer who
// wasn't in the list before. This happens after cancelling too.
void TfrmControleContasReceberFiado::btIncluirClick()
{
    {
        TfrmContasareceberinclusao f(this, id_usuario_contas_pagar);
        core::dialogs().exec(&f);
    }
    Filtrar();
}

// The report reads its rows from out.dados through a plain pointer, so both travel together in
// RelatorioFiado and must live equally long; moving the struct doesn't change the addresses of the
// two objects. pagamentos picks the title, while rows and layout are the same for either value.
// Customers come from qrClientesFiado, with one query for each.
RelatorioFiado TfrmControleContasReceberFiado::montaRelatorio(bool pagamentos)
{
    using reports::FieldType;
    RelatorioFiado out;
    // The append further down passes its values by position, so these thirteen fields and that
    // list must keep the same order.
    out.dados = std::make_unique<reports::MemTable>(QVector<reports::MemTable::Field>{
        {QStringLiteral("convenio"), FieldType::Text},       {QStringLiteral("id_cliente"), FieldType::Integer},
        {QStringLiteral("cliente"), FieldType::Text},        {QStringLiteral("limite"), FieldType::Decimal},
        {QStringLiteral("saldo"), FieldType::Decimal},       {QStringLiteral("data"), FieldType::Date},
        {QStringLiteral("venda"), FieldType::Text},          {QStringLiteral("valor"), FieldType::Decimal},
        {QStringLiteral("valor_pago"), FieldType::Decimal},  {QStringLiteral("observacao"), FieldType::Text},
        {QStringLiteral("data_pagamento"), FieldType::Date}, {QStringLiteral("juros"), FieldType::Decimal},
        {QStringLiteral("parcelas"), FieldType::Text}});
    core::Connection &db = core::conexao();
    const int emp = core::RecProj().iEmp;
    for (const Cliente &c : qrClientesFiado) {
        // parcelas gathers the creceber_parcela rows of status 4 into one text, a line for each,
        // and is null when there are none. to_char writes 1234.50 as 1,234.50, and translate swaps
        // both marks in a single pass to give 1.234,50; two replacements in a row would mix up the
        // marks already changed.
        const Result r = db.exec(
            QStringLiteral(" select cr.id_creceber, cr.data, cr.id_venda, cr.valor, coalesce(cr.valor_pago, 0) as valor_pago, "
                           " cr.descricao, cr.data_pagamento, coalesce(cr.valor_juros, 0) as valor_juros, "
                           " case v.ven_024 when 'M' then 'Mesa' when 'B' then 'Balcão' when 'C' then 'Comanda' "
                           "   when 'D' then 'Delivery' when 'P' then 'PDV' else 'Outro' end as tipo_venda, "
                           " (select string_agg('Parcela: ' || p.parcela || '   ' || translate(to_char(p.valor, 'FM999,999,990.00'), ',.', '.,') || '   ' "
                           "    || to_char(p.data, 'DD/MM/YYYY'), chr(10) order by p.parcela) from creceber_parcela p "
                           "   where p.id_creceber = cr.id_creceber and p.id_empresa = cr.id_empresa and p.id_situacao = 4) as parcelas "
                           " from creceber cr left join venda v on v.ven_001 = cr.id_venda and v.emp_001 = cr.id_empresa "
                           " where cr.id_empresa = :id_empresa and cr.id_cliente = :id_cliente and ") +
                condicaoStatus() + QStringLiteral(" and ") + condicaoPeriodo() +
                QStringLiteral(" order by cr.data_vencimento, cr.id_creceber"),
            Params{{QStringLiteral("id_empresa"), emp},
                   {QStringLiteral("id_cliente"), c.cli_001},
                   {QStringLiteral("data1"), edDataInicial->date()},
                   {QStringLiteral("data2"), edDataFinal->date()}});
        for (int i = 0; i < r.rowCount(); ++i) {
            const int venda = r.field(i, QStringLiteral("id_venda")).asInt();
            // The sale text reads "123 - Mesa" for sale 123 made at a table. When venda is 0 the
            // number is left out, which gives " - Outro" for a debt entered by hand.
            out.dados->append(QVariantList{c.convenio, c.cli_001, c.cli_002, QVariant::fromValue(c.limite_credito), QVariant::fromValue(c.saldo_atual),
                               r.field(i, QStringLiteral("data")).asDate(),
                               QString((venda ? QString::number(venda) : QString()) + QStringLiteral(" - ") +
                                       r.field(i, QStringLiteral("tipo_venda")).asString()),
                               QVariant::fromValue(r.field(i, QStringLiteral("valor")).asCurrency()),
                               QVariant::fromValue(r.field(i, QStringLiteral("valor_pago")).asCurrency()),
                               r.field(i, QStringLiteral("descricao")).asString(),
                               r.field(i, QStringLiteral("data_pagamento")).asDate(),
                               QVariant::fromValue(r.field(i, QStringLiteral("valor_juros")).asCurrency()),
                               r.field(i, QStringLiteral("parcelas")).asString()});
        }
    }

    out.rep = std::make_unique<reports::Report>();
    reports::Report &rep = *out.rep;
    rep.page = reports::PageSetup::a4();
    rep.title = pagamentos ? QStringLiteral("RELATÓRIO DE CONTAS A RECEBER - PAGAMENTOS")
                           : QStringLiteral("RELATÓRIO DE CONTAS A RECEBER");
    reports::Band &titulo = rep.titleBand();
    titulo.height = 40;
    rotuloRelatorio(titulo, QStringLiteral("lbTitulo"), rep.title, 0, 0, 500, true);
    rotuloRelatorio(titulo, QStringLiteral("lbPagina"), QStringLiteral("Página [PAGE#] / [TOTALPAGES#]"), 560, 0, 160, false, true);
    rotuloRelatorio(titulo, QStringLiteral("lbData"), QStringLiteral("[Date] [Time]"), 560, 18, 160, false, true);
    reports::DataSection &d = rep.addData(QStringLiteral("dados"), out.dados.get());
    // Agreement is the outer group and customer the inner one, the same nesting as the order in
    // which Filtrar sorts the customers.
    reports::Group &gc = d.addGroup(QStringLiteral("convenio"), QStringLiteral("convenio"));
    gc.header.height = 20;
    rotuloRelatorio(gc.header, QStringLiteral("lbConvenio"), QStringLiteral("Convenio: [convenio]"), 0, 2, 500, true);
    gc.footer.height = 20;
    rotuloRelatorio(gc.footer, QStringLiteral("lbTotalConvenio"), QStringLiteral("Total por Convenio: [SUM(valor)|#,##0.00]"), 0, 2, 400, true);
    // Grouped by the id and not by the name, so two customers with the same name keep separate
    // totals.
    reports::Group &gl = d.addGroup(QStringLiteral("cliente"), QStringLiteral("id_cliente"));
    gl.header.height = 40;
    rotuloRelatorio(gl.header, QStringLiteral("lbCliente"), QStringLiteral("[cliente]"), 0, 2, 300, true);
    rotuloRelatorio(gl.header, QStringLiteral("lbLimite"), QStringLiteral("Limite de crédito: [limite|#,##0.00]"), 310, 2, 200);
    rotuloRelatorio(gl.header, QStringLiteral("lbSaldo"), QStringLiteral("Saldo: [saldo|#,##0.00]"), 520, 2, 200);
    const QStringList cab{QStringLiteral("Emissão"), QStringLiteral("Venda"), QStringLiteral("Valor conta"), QStringLiteral("Valor pago"),
                          QStringLiteral("Observação"), QStringLiteral("Data pagamento"), QStringLiteral("Juros")};
    // Captions and detail fields share these positions, which keeps them lined up. Each column
    // starts 2 past the end of the one before: 0 + 68 ends at 68 and the next begins at 70. The
    // loops run over cab and campos but index these arrays, so all four need the same seven
    // entries.
    const double xs[] = {0, 70, 190, 270, 350, 550, 640};
    const double ws[] = {68, 118, 78, 78, 198, 88, 78};
    for (int i = 0; i < cab.size(); ++i)
        rotuloRelatorio(gl.header, QStringLiteral("lbCab%1").arg(i), cab[i], xs[i], 22, ws[i], true);
    gl.footer.height = 20;
    rotuloRelatorio(gl.footer, QStringLiteral("lbTotalCliente"), QStringLiteral("Total do Cliente: [SUM(valor)|#,##0.00]"), 0, 2, 250, true);
    rotuloRelatorio(gl.footer, QStringLiteral("lbSomaPago"), QStringLiteral("Pago: [SUM(valor_pago)|#,##0.00]"), 270, 2, 180);
    rotuloRelatorio(gl.footer, QStringLiteral("lbSomaJuros"), QStringLiteral("Juros: [SUM(juros)|#,##0.00]"), 460, 2, 180);
    d.detail.height = 18;
    const QStringList campos{QStringLiteral("[data|dd/mm/yyyy]"), QStringLiteral("[venda]"), QStringLiteral("[valor|#,##0.00]"),
                             QStringLiteral("[valor_pago|#,##0.00]"), QStringLiteral("[observacao]"),
                             QStringLiteral("[data_pagamento|dd/mm/yyyy]"), QStringLiteral("[juros|#,##0.00]")};
    for (int i = 0; i < campos.size(); ++i)
        rotuloRelatorio(d.detail, QStringLiteral("lbCampo%1").arg(i), campos[i], xs[i], 0, ws[i]);
    // Prints the text gathered by the query, starting at the x of the sale column and just under
    // the line of fields.
    auto &parcelas = d.detail.add<reports::Memo>(QStringLiteral("mmParcelas"));
    parcelas.text = QStringLiteral("[parcelas]");
    parcelas.rect = QRectF(70, 17, 400, 1);
    return out;
}

// The customers are those of the last Filtrar, while montaRelatorio reads status and period again
// from the filter fields. r stays in this function until the preview call returns, which keeps the
// report and its table alive together while prepare() runs.
void TfrmControleContasReceberFiado::relatorio(bool pagamentos)
{
    if (qrClientesFiado.isEmpty()) {
        core::informacao(QStringLiteral("Sem dados para exibir no relatório!"));
        return;
    }
    RelatorioFiado r = montaRelatorio(pagamentos);
    reports::PreviewOptions opcoes;
    opcoes.title = r.rep->title;
    reports::showPreview(r.rep->prepare(), opcoes);
}

// Takes exactly one ticked account and prints one of two things: a payment receipt if the account
// is paid, or the coupon of the sale if it isn't. Both need the sale that the query below looks
// for.
void TfrmControleContasReceberFiado::btReimprimirClick()
{
    const QList<int> ids = RegistrosSelecionados();
    if (ids.isEmpty()) {
        core::informacao(QStringLiteral("NENHUMA PARCELA SELECIONADA!"));
        return;
    }
    if (ids.size() > 1) {
        core::informacao(QStringLiteral("SÓ É PERMITIDO IMPRIMIR UM CUPOM DE CADA VEZ, POR FAVOR SELECIONE UMA PARCELA DE CADA VEZ!"));
        return;
    }
    // Points into qrCReceberFiado, so it is valid only until that list is next reloaded.
    const Conta *conta = nullptr;
    for (const Conta &c : qrCReceberFiado)
        if (c.id_creceber == ids.first())
            conta = &c;
    if (!conta)
        return;
    const int emp = core::RecProj().iEmp;
    core::Connection &db = core::conexao();
    // The two columns are read by position afterwards, sit_001 as 0 and tipofiscal as 1, so their
    // order matters. A sale without ven_004, without an encerravenda row or without a caixaitem
    // row gives an empty result.
    const Result v = db.exec(QStringLiteral(" select v.sit_001, v.tipofiscal from venda v where v.ven_001 = :venda and v.emp_001 = :emp "
                                            " and v.ven_004 is not null "
                                            " and exists (select 1 from encerravenda e where e.ven_001 = v.ven_001 and e.emp_001 = v.emp_001) "
                                            " and exists (select 1 from caixaitem ci where ci.id_venda = v.ven_001 and ci.id_empresa = v.emp_001)"),
                             Params{{QStringLiteral("venda"), conta->id_venda}, {QStringLiteral("emp"), emp}});
    // No closed sale of this company behind the receivable, or one with a fiscal document (reprinted from its
    // fiscal console): nothing to print, not even the payment receipt.
    if (conta->id_venda == 0 || v.isEmpty() || !v.field(0, 1).isNull())
        return;
    if (v.field(0, 0).asInt() == 2) {
        core::informacao(QStringLiteral("Não é possível reimprimir este cupom pois a venda foi cancelada!"));
        return;
    }
    if (conta->id_situacao == 7) {
        // valor_pago is overwritten with the amount loaded in the grid, so the receipt shows what
        // has been paid on this account. ids holds a single entry by now, so giving the same value
        // to everything loaded for it can't mix up accounts.
        ContasRecebimento lidas = carregaContas(db, emp, ids, core::agora().date());
        for (ContaRecebimento &k : lidas.contas)
            k.valor_pago = conta->valor_pago;
        RelatorioFiado r = reciboPagamentoRelatorio(db, emp, lidas.contas, QString(),
                                                    core::agora().toString(QStringLiteral("dd/MM/yyyy HH:mm")),
                                                    core::RecProj().sInfoDevSistema2);
        mostraReciboPagamento(r);
        return;
    }
    // Every status but 7 ends up here. The form is built for the sale just to call its reprint;
    // this method doesn't run it as a dialog.
    TfrmPDVFechamento f(this, conta->id_venda);
    f.ReimpressaoCupom();
}

} // namespace counter
