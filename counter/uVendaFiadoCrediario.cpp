/*
 * Splits the amount of a sale on credit into instalments and hands back the list once it passes
 * the checks. cdsParcelasFiado holds the rows and the grid is a view of it: an edited cell is
 * posted to the list, then the whole grid is redrawn. The first row is the part charged to the
 * customer's balance, rebuilt when the customer changes; the rest of the amount is divided by the
 * chosen payment condition. btConfirmaClick checks the customer, the balance and the sum, and sets
 * Tag, from which executa builds its result.
 */
#include "counter/uVendaFiadoCrediario.h"

#include "core/AppContext.h"
#include "core/CampoNumero.h"
#include "core/Database.h"
#include "core/Dialogs.h"
#include "core/Funcoes_XE.h"
#include "core/Projeto.h"
#include "core/uBuscaRegistro.h"
#include "core/uFuncoesCaixa.h"
#include "counter/ControlesTela.h"
#include "counter/ParcelasFiado.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace counter {

using namespace core;

namespace {

// Text shown as the document of the balance row. The code recognises that row by its
// parcela_saldo_cliente flag and not by this text, because the cell can be edited.
const QString SaldoCliente = QStringLiteral("Saldo do cliente");
// Grid column positions; they must follow the order of the header labels set in the constructor.
constexpr int ColDocumento = 0, ColVencimento = 1, ColValor = 2;

} // namespace

// Builds the screen, then loads the conditions, the sale and the customer. The order of the load
// matters, since each step uses what the previous one left, and m_aberto stays false until the end
// so that no instalments are generated meanwhile.
TfrmVendaFiadoCrediario::TfrmVendaFiadoCrediario(QWidget *owner, int id_venda_, int id_cliente_, Currency valor_fiado_)
    : TfrmModelo(owner), id_venda(id_venda_), id_cliente(id_cliente_), valor_fiado(valor_fiado_), m_emp(RecProj().iEmp)
{
    setWindowTitle(QStringLiteral("Controle de Fiado / Crediário"));
    auto *raiz = new QVBoxLayout(pnPrincipal);
    raiz->setContentsMargins(0, 0, 0, 0);
    auto *form = new QFormLayout;
    auto *linhaCliente = new QHBoxLayout;
    edCodCliente = new QLineEdit(pnPrincipal);
    edCodCliente->setObjectName(QStringLiteral("edCodCliente"));
    edCodCliente->setMaxLength(10);
    edCodCliente->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,10}")), edCodCliente));
    btBuscaCliente = new QToolButton(pnPrincipal);
    btBuscaCliente->setObjectName(QStringLiteral("btBuscaCliente"));
    btBuscaCliente->setText(QStringLiteral("..."));
    lbCliente = new QLabel(pnPrincipal);
    lbCliente->setObjectName(QStringLiteral("lbCliente"));
    linhaCliente->addWidget(edCodCliente);
    linhaCliente->addWidget(btBuscaCliente);
    linhaCliente->addWidget(lbCliente, 1);
    form->addRow(QStringLiteral("Cliente"), linhaCliente);
    edLancamento = somenteLeitura(pnPrincipal, "edLancamento");
    form->addRow(QStringLiteral("Lançamento"), edLancamento);
    edVenda = somenteLeitura(pnPrincipal, "edVenda");
    form->addRow(QStringLiteral("Venda"), edVenda);
    edDocumento = new QLineEdit(pnPrincipal);
    edDocumento->setObjectName(QStringLiteral("edDocumento"));
    form->addRow(QStringLiteral("Documento"), edDocumento);
    edValorCrediario = somenteLeitura(pnPrincipal, "edValorCrediario");
    form->addRow(QStringLiteral("Valor Crediário"), edValorCrediario);
    edValorParcelas = somenteLeitura(pnPrincipal, "edValorParcelas");
    form->addRow(QStringLiteral("Valor das parcelas"), edValorParcelas);
    cbCondicaoPag = new QComboBox(pnPrincipal);
    cbCondicaoPag->setObjectName(QStringLiteral("cbCondicaoPag"));
    form->addRow(QStringLiteral("Condição de Pagamento"), cbCondicaoPag);
    auto *linhaDia = new QHBoxLayout;
    edDiaVencimento = new QLineEdit(pnPrincipal);
    edDiaVencimento->setObjectName(QStringLiteral("edDiaVencimento"));
    // Accepts a sign and up to three digits while typing; diaVencimentoValido settles the final
    // value when the box is left.
    edDiaVencimento->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]{0,3}")), edDiaVencimento));
    btGeraParcelas = new QPushButton(QStringLiteral("Gerar Parcelas"), pnPrincipal);
    btGeraParcelas->setObjectName(QStringLiteral("btGeraParcelas"));
    linhaDia->addWidget(edDiaVencimento);
    linhaDia->addWidget(btGeraParcelas);
    linhaDia->addStretch(1);
    form->addRow(QStringLiteral("Dia de Vencimento"), linhaDia);
    raiz->addLayout(form);
    grParcelas = new QTableWidget(0, 3, pnPrincipal);
    grParcelas->setObjectName(QStringLiteral("grParcelas"));
    grParcelas->setHorizontalHeaderLabels({QStringLiteral("Documento"), QStringLiteral("Vencimento"), QStringLiteral("Valor")});
    grParcelas->horizontalHeader()->setStretchLastSection(true);
    raiz->addWidget(grParcelas, 1);
    auto *linhaGrade = new QHBoxLayout;
    btIncluiParcela = new QPushButton(QStringLiteral("Incluir Parcela"), pnPrincipal);
    btIncluiParcela->setObjectName(QStringLiteral("btIncluiParcela"));
    btIncluiParcela->setToolTip(QStringLiteral("Inclui uma parcela na grade (tecla Insert)"));
    btExcluiParcela = new QPushButton(QStringLiteral("Excluir Parcela"), pnPrincipal);
    btExcluiParcela->setObjectName(QStringLiteral("btExcluiParcela"));
    btExcluiParcela->setToolTip(QStringLiteral("Exclui a parcela selecionada (Ctrl+Delete)"));
    linhaGrade->addWidget(btIncluiParcela);
    linhaGrade->addWidget(btExcluiParcela);
    linhaGrade->addStretch(1);
    raiz->addLayout(linhaGrade);
    btConfirma = novoBotao("btConfirma", QStringLiteral("Confirmar"));
    btCancela = novoBotao("btCancela", QStringLiteral("Cancelar"));

    conecta(btConfirma, &QPushButton::clicked, this, [this] { btConfirmaClick(); });
    conecta(btCancela, this, &TfrmVendaFiadoCrediario::btCancelaClick);
    conecta(btGeraParcelas, this, &TfrmVendaFiadoCrediario::btGeraParcelasClick);
    conecta(btBuscaCliente, this, &TfrmVendaFiadoCrediario::btBuscaClienteClick);
    conecta(btIncluiParcela, this, &TfrmVendaFiadoCrediario::insereLinha);
    conecta(btExcluiParcela, this, &TfrmVendaFiadoCrediario::excluiLinha);
    connect(edCodCliente, &QLineEdit::editingFinished, this, [this] { guarded([this] { edCodClienteExit(); }); });
    connect(edDiaVencimento, &QLineEdit::editingFinished, this, [this] { guarded([this] { edDiaVencimentoExit(); }); });
    connect(cbCondicaoPag, &QComboBox::currentIndexChanged, this, [this] { guarded([this] { cbCondicaoPagChange(); }); });
    // Filling the grid also raises cellChanged. Without the m_mostrando test, each cell written by
    // mostraParcelas would post a half-filled row and start another redraw.
    connect(grParcelas, &QTableWidget::cellChanged, this, [this](int linha, int) {
        if (!m_mostrando)
            guarded([this, linha] { postaLinha(linha); });
    });
    teclas()->enterComoTab = true;
    // The grid is registered by its object name, so the name must be set before this line.
    teclas()->ignoraEnter.insert(grParcelas->objectName());
    // Gives this form its own handling of Insert, Ctrl+Delete and Escape.
    teclas()->antes = [this](QWidget *alvo, QKeyEvent *ev) { return FormKeyDown(alvo, ev); };
    resize(640, 520);

    Connection &c = conexao();
    const Result cond = c.exec(QStringLiteral("select id_condicaopagamento, descricao, coalesce(periodicidade_inicio, 0) "
                                              "from condicaopagamento where id_situacao = 4 and id_empresa = :emp "
                                              "order by id_condicaopagamento"),
                               Params{{QStringLiteral("emp"), m_emp}});
    // The conditions are kept in the order in which they enter the combo box, so the combo index
    // is also the index in cdsCondicaoPagamento.
    for (int i = 0; i < cond.rowCount(); ++i)
        cdsCondicaoPagamento << Condicao{cond.field(i, 0).asInt(), cond.field(i, 1).asString(), cond.field(i, 2).asInt()};
    const Result venda = c.exec(QStringLiteral("select ven_029 as nro_venda, cli_001 as id_cliente from venda "
                                               "where ven_001 = :venda and emp_001 = :emp"),
                                Params{{QStringLiteral("venda"), id_venda}, {QStringLiteral("emp"), m_emp}});
    const QString nro = venda.isEmpty() ? QString() : venda.field(0, 0).asString();
    edVenda->setText(nro);
    // The sale number is only the starting text of the document; the user may change it, and the
    // instalments take their prefix from this box.
    edDocumento->setText(nro);
    // With the company's flag on, the customer's own due day replaces that of the first condition,
    // the one selected on opening. A null day, or no such customer, leaves the condition's value.
    // This must come before cbCondicaoPagChange, which shows the day.
    if (!cdsCondicaoPagamento.isEmpty()
        && c.exec(QStringLiteral("select b_utiliza_controle_cliente from empresas where emp_001 = :emp"),
                  Params{{QStringLiteral("emp"), m_emp}})
               .field(0, 0)
               .asBool()) {
        const Result dia = c.exec(QStringLiteral("select dia_vencimento from clientes where cli_001 = :cli and emp_001 = :emp"),
                                  Params{{QStringLiteral("cli"), id_cliente}, {QStringLiteral("emp"), m_emp}});
        if (!dia.isEmpty() && !dia.field(0, 0).isNull())
            cdsCondicaoPagamento.first().periodicidade_inicio = dia.field(0, 0).asInt();
    }
    {
        // The first item added to an empty combo box selects itself and would fire the change
        // handler; with signals blocked, the handler runs once, by the explicit call below.
        const QSignalBlocker b(cbCondicaoPag);
        for (const Condicao &k : cdsCondicaoPagamento)
            cbCondicaoPag->addItem(k.descricao);
        cbCondicaoPag->setCurrentIndex(cdsCondicaoPagamento.isEmpty() ? -1 : 0);
    }
    cbCondicaoPagChange();
    edCodCliente->setText(id_cliente > 0 ? QString::number(id_cliente) : QString());
    // setText does not raise editingFinished, so the lookup is called here. It fills the name and,
    // as the list is still empty, creates the balance row.
    edCodClienteExit();
    // Tests the id left by the lookup, so it must follow it: a customer already known cannot be
    // exchanged, and the box opens only when there is none.
    edCodCliente->setEnabled(id_cliente < 1);
    btBuscaCliente->setEnabled(id_cliente < 1);
    edValorCrediario->setText(valor_fiado.toBr(2));
    edLancamento->setText(agora().date().toString(QStringLiteral("dd/MM/yyyy")));
    // From here on, choosing another condition regenerates the instalments.
    m_aberto = true;
}

// Includes the balance row, so a complete list adds up to valor_fiado.
Currency TfrmVendaFiadoCrediario::total() const
{
    Currency t;
    for (const tables::ParcelaFiado &p : cdsParcelasFiado)
        t += p.valor;
    return t;
}

// Clears the list and leaves the balance row alone in it, so instalments generated or typed before
// are dropped. It reads id_cliente, which must be up to date before the call.
void TfrmVendaFiadoCrediario::geraParcelaSaldo()
{
    cdsParcelasFiado.clear();
    Currency saldo, limite;
    // Called for the balance it returns in saldo; whether the customer may buy is tested at
    // confirmation, so the result is not used here.
    VerificaSaldoFiado(conexao(), saldo, limite, id_cliente, m_emp, valor_fiado);
    // Kept in a field because postaLinha restores this amount and geraParcelas subtracts it from
    // the total.
    valor_parcela_saldo = valorParcelaSaldo(valor_fiado, saldo);
    tables::ParcelaFiado p;
    p.documento = SaldoCliente;
    p.vencimento = agora().date();
    p.valor = valor_parcela_saldo;
    p.parcela_saldo_cliente = true;
    cdsParcelasFiado << p;
    mostraParcelas();
}

// Rewrites each row from the list and updates the sum. Text typed in a cell but not posted to
// cdsParcelasFiado does not survive this call.
void TfrmVendaFiadoCrediario::mostraParcelas()
{
    m_mostrando = true;
    grParcelas->setRowCount(cdsParcelasFiado.size());
    for (int i = 0; i < cdsParcelasFiado.size(); ++i) {
        const tables::ParcelaFiado &p = cdsParcelasFiado[i];
        grParcelas->setItem(i, ColDocumento, new QTableWidgetItem(p.documento));
        grParcelas->setItem(i, ColVencimento, new QTableWidgetItem(p.vencimento.toString(QStringLiteral("dd/MM/yyyy"))));
        grParcelas->setItem(i, ColValor, new QTableWidgetItem(p.valor.toBr(2, false)));
    }
    m_mostrando = false;
    edValorParcelas->setText(total().toBr(2));
}

// A cell that was never filled has no item; it reads as empty text.
QString TfrmVendaFiadoCrediario::textoCelula(int linha, int coluna) const
{
    const QTableWidgetItem *it = grParcelas->item(linha, coluna);
    return it ? it->text().trimmed() : QString();
}

// Empty when the amount cannot be accepted. The message counts rows from 1: linha 2 is named
// "Valor da linha 3".
std::optional<Currency> TfrmVendaFiadoCrediario::valorDaLinha(int linha)
{
    return leCelula(grParcelas, linha, ColValor, QStringLiteral("Valor da linha %1").arg(linha + 1), FormatoNumero::moeda());
}

// Moves one grid row into the list and redraws. In the balance row the amount is fixed: whatever
// was typed there gives way to valor_parcela_saldo.
void TfrmVendaFiadoCrediario::postaLinha(int linha)
{
    if (linha < 0 || linha >= cdsParcelasFiado.size())
        return;
    tables::ParcelaFiado &p = cdsParcelasFiado[linha];
    // An amount that does not read (or negative) posts nothing of the row and stays as typed.
    Currency valor = valor_parcela_saldo;
    if (!p.parcela_saldo_cliente) {
        const auto v = valorDaLinha(linha);
        if (!v)
            return;
        valor = *v;
    }
    // The document is cut to 20 characters, and the redraw shows the user the text as cut.
    p.documento = textoCelula(linha, ColDocumento).left(20);
    const QDate venc = QDate::fromString(textoCelula(linha, ColVencimento), QStringLiteral("dd/MM/yyyy"));
    // A date that does not exist, such as 31 February, is ignored: the row keeps its earlier date
    // and the redraw puts it back in the cell.
    if (venc.isValid())
        p.vencimento = venc;
    p.valor = valor;
    mostraParcelas();
}

// Adds a row due today and leaves the cursor on its amount, which must be typed before the list
// can be confirmed.
void TfrmVendaFiadoCrediario::insereLinha()
{
    tables::ParcelaFiado p;
    p.vencimento = agora().date();
    // The size is taken before the row is added, and the balance row counts in it. With document
    // 1234, the balance row and instalments 1234-1 and 1234-2, the size is 3 and the new row is
    // 1234-3.
    p.documento = QStringLiteral("%1-%2").arg(edDocumento->text()).arg(cdsParcelasFiado.size());
    cdsParcelasFiado << p;
    mostraParcelas();
    grParcelas->setCurrentCell(cdsParcelasFiado.size() - 1, ColValor);
    grParcelas->setFocus();
}

void TfrmVendaFiadoCrediario::excluiLinha()
{
    // With no row selected currentRow is -1, and the test below returns.
    const int linha = grParcelas->currentRow();
    // The customer's balance row stays: it is rebuilt with the customer, never typed.
    if (linha < 0 || linha >= cdsParcelasFiado.size() || cdsParcelasFiado[linha].parcela_saldo_cliente)
        return;
    cdsParcelasFiado.removeAt(linha);
    mostraParcelas();
}

// The customer is required because the balance row, and so the amount left to divide, depends on
// it.
void TfrmVendaFiadoCrediario::btGeraParcelasClick()
{
    if (id_cliente < 1) {
        informacao(QStringLiteral("Cliente não informado!"));
        return;
    }
    geraParcelas(true);
}

// Starts the list again from the balance row, then adds one instalment for each term of the
// selected condition. avisa is true for the button, where the user needs to know why nothing came
// out, and false when the call follows from opening the dialog or changing the condition.
void TfrmVendaFiadoCrediario::geraParcelas(bool avisa)
{
    geraParcelaSaldo();
    // What the balance row does not take: for a sale of 100.00 with 30.00 on that row, 70.00 is
    // left to divide.
    const Currency a = valor_fiado - valor_parcela_saldo;
    const int idx = cbCondicaoPag->currentIndex();
    // The balance row takes the full amount, so it stays as the sole row and there is nothing to
    // divide.
    if (a <= Currency())
        return;
    // With no condition registered the combo index is -1; the balance row is already in the grid
    // and the user can add the others by hand.
    if (idx < 0 || idx >= cdsCondicaoPagamento.size()) {
        if (avisa)
            aviso(QStringLiteral("Não há condição de pagamento cadastrada para gerar as parcelas.\r\n"
                             "Cadastre uma em \"2 - CADASTROS\" > \"CONDIÇÕES DE PAGAMENTO\" (com as suas parcelas) "
                             "ou inclua as parcelas aqui com o botão \"Incluir Parcela\"."));
        return;
    }
    const Condicao &k = cdsCondicaoPagamento[idx];
    // Read in the order of their days, so the documents come out the same every time.
    const Result linhas = conexao().exec(QStringLiteral("select dias_prazo from condicaopagamentoparcela "
                                                        "where id_condicaopagamento = :cond and id_empresa = :emp "
                                                        "order by dias_prazo, nro_parcela"),
                                         Params{{QStringLiteral("cond"), k.id_condicaopagamento}, {QStringLiteral("emp"), m_emp}});
    QList<int> dias;
    for (int i = 0; i < linhas.rowCount(); ++i)
        dias << linhas.field(i, 0).asInt();
    // A condition may exist without terms; leaving here also avoids dividing the amount by zero
    // instalments.
    if (dias.isEmpty()) {
        if (avisa)
            aviso(QStringLiteral("A condição de pagamento \"%1\" não tem parcelas cadastradas.\r\n"
                             "Gere as parcelas dela em \"2 - CADASTROS\" > \"CONDIÇÕES DE PAGAMENTO\" "
                             "ou inclua as parcelas aqui com o botão \"Incluir Parcela\".")
                  .arg(k.descricao));
        return;
    }
    // Both lists run parallel to dias: position i has the amount and the due date of term i.
    const QList<Currency> valores = divideParcelas(a, dias.size());
    // The terms start from today and use the start day held in memory, which may be the one typed
    // on this screen.
    const QList<QDate> datas = vencimentos(agora().date(), k.periodicidade_inicio, dias);
    for (int i = 0; i < dias.size(); ++i) {
        tables::ParcelaFiado p;
        // Numbered from 1, because the balance row carries no number: document 1234 with two terms
        // gives 1234-1 and 1234-2.
        p.documento = QStringLiteral("%1-%2").arg(edDocumento->text()).arg(i + 1).left(20);
        p.vencimento = datas[i];
        p.valor = valores[i];
        cdsParcelasFiado << p;
    }
    mostraParcelas();
    // executa calls this before the dialog is shown, when the button cannot take the focus yet.
    if (btConfirma->isVisible())
        btConfirma->setFocus();
}

// Returns true when the list was accepted. A refusal leaves the dialog open with the rows as they
// are, so the user can correct them. The checks run from the grid text to the list, since the sum
// is only meaningful once the current row is posted.
bool TfrmVendaFiadoCrediario::btConfirmaClick()
{
    // A row left with an amount that does not read holds the list back.
    for (int i = 0; i < cdsParcelasFiado.size() && i < grParcelas->rowCount(); ++i)
        if (!cdsParcelasFiado[i].parcela_saldo_cliente && !valorDaLinha(i))
            return false;
    // Brings the selected row from the grid into the list, so the checks below see what is on the
    // screen.
    const int linha = grParcelas->currentRow();
    if (linha >= 0)
        postaLinha(linha);
    if (id_cliente < 1) {
        informacao(QStringLiteral("Cliente não informado!"));
        return false;
    }
    Currency saldo, limite;
    // Asked again now instead of relying on the figures read when the balance row was built.
    if (!VerificaSaldoFiado(conexao(), saldo, limite, id_cliente, m_emp, valor_fiado)) {
        informacao(QStringLiteral("O cliente %1 não possui saldo suficiente!\r\nSaldo: R$ %2\r\nLimite: R$ %3")
                       .arg(lbCliente->text(), saldo.toBr(2), limite.toBr(2)));
        return false;
    }
    // Compared in cents.
    if (total().cents() != valor_fiado.cents()) {
        informacao(QStringLiteral("O valor das parcelas é diferente do valor do crediário!"));
        return false;
    }
    // The sum can be right with an empty row in the list, so each row is tested too. The balance
    // row is exempt: it may be zero without blocking the sale.
    for (const tables::ParcelaFiado &p : cdsParcelasFiado)
        if (!p.parcela_saldo_cliente && p.valor <= Currency()) {
            informacao(QStringLiteral("Foi informada parcela de valor zero!"));
            return false;
        }
    // Set before accept, because executa looks at Tag and not at the dialog's return code.
    Tag = 1;
    accept();
    return true;
}

void TfrmVendaFiadoCrediario::btCancelaClick()
{
    Tag = 0;
    reject();
}

// Runs when the box is left, from the search button and once from the constructor. A new customer
// drops the instalments, as they were calculated on the other one's balance; new ones come from
// the generate button or another condition.
void TfrmVendaFiadoCrediario::edCodClienteExit()
{
    int codigo = 0;
    // The %d is left in the text for the lookup to fill with the typed code; the company is
    // already joined to it.
    LookupBuscaExit(codigo, edCodCliente, lbCliente,
                    QStringLiteral("select cli_002 from clientes where cli_001=%d and emp_001=") + QString::number(m_emp),
                    QStringLiteral("Cliente"), false);
    // Leaving the box with the same customer keeps the instalments already edited. The empty list
    // covers the first call, when the code matches but there is no balance row yet.
    const bool mudou = codigo != id_cliente || cdsParcelasFiado.isEmpty();
    // Must come before geraParcelaSaldo, which queries the balance of id_cliente.
    id_cliente = codigo;
    if (mudou)
        geraParcelaSaldo();
}

void TfrmVendaFiadoCrediario::btBuscaClienteClick()
{
    TfrmBuscaRegistro busca(this, QStringLiteral(" select cli_001, cli_002, cli_012, cli_013, fn_situacoes(sit_001) from clientes "),
                            {0, 1, 2, 3, 4},
                            {QStringLiteral("Código"), QStringLiteral("Cliente"), QStringLiteral("Telefone 1"),
                             QStringLiteral("Telefone 2"), QStringLiteral("Status")},
                            1, 0, QStringLiteral(" emp_001=") + QString::number(m_emp), 800, 500);
    dialogs().exec(&busca);
    if (busca.Tag == 1)
        edCodCliente->setText(QString::number(busca.valor_retorno.toInt()));
    // Needed because setText does not raise editingFinished. After a cancelled search the text is
    // unchanged, so the same customer is read again and the rows stay.
    edCodClienteExit();
}

// Shows the start day of the selected condition, or the one that results from 0 when none is
// selected.
void TfrmVendaFiadoCrediario::cbCondicaoPagChange()
{
    const int idx = cbCondicaoPag->currentIndex();
    const int dia = idx >= 0 && idx < cdsCondicaoPagamento.size() ? cdsCondicaoPagamento[idx].periodicidade_inicio : 0;
    edDiaVencimento->setText(QString::number(diaVencimentoValido(dia)));
    // The adjusted day is stored before generating, so the due dates are calculated with the same
    // day the box shows.
    if (idx >= 0 && idx < cdsCondicaoPagamento.size())
        cdsCondicaoPagamento[idx].periodicidade_inicio = diaVencimentoValido(dia);
    // Another condition chosen: its instalments in place of the last one's.
    if (m_aberto && id_cliente > 0)
        geraParcelas(false);
}

// Empty text, or just a sign, reads as 0 before the adjustment. The day is stored in the condition
// in memory, so it returns if the user changes conditions and comes back. The instalments in the
// grid keep their dates until they are generated again.
void TfrmVendaFiadoCrediario::edDiaVencimentoExit()
{
    const int dia = diaVencimentoValido(edDiaVencimento->text().trimmed().toInt());
    edDiaVencimento->setText(QString::number(dia));
    const int idx = cbCondicaoPag->currentIndex();
    if (idx >= 0 && idx < cdsCondicaoPagamento.size())
        cdsCondicaoPagamento[idx].periodicidade_inicio = dia;
}

// Returns true for a key it has handled and false to let it follow its normal course.
bool TfrmVendaFiadoCrediario::FormKeyDown(QWidget *alvo, QKeyEvent *ev)
{
    // While a cell is edited the target is the editor inside the grid, hence the ancestor test.
    // Escape falls to the return false here, so in the grid it does not cancel the whole dialog.
    if (alvo == grParcelas || grParcelas->isAncestorOf(alvo)) {
        if (ev->key() == Qt::Key_Insert) {
            insereLinha();
            return true;
        }
        if (ev->key() == Qt::Key_Delete && (ev->modifiers() & Qt::ControlModifier)) {
            excluiLinha();
            return true;
        }
        return false;
    }
    if (ev->key() == Qt::Key_Escape) {
        // Goes through the button, so Escape follows the same path as a click on it.
        btCancela->click();
        return true;
    }
    return false;
}

// With mostrar false nothing is opened: the list has just the balance row made by the constructor,
// so the confirmation passes only if that row covers the whole amount. A refusal still gives its
// message, and the result comes back with confirmado false.
PlanoFiadoDialogo::Resultado PlanoFiadoDialogo::executa(QWidget *owner, int id_venda, int id_cliente, Currency valor_fiado, bool mostrar)
{
    TfrmVendaFiadoCrediario f(owner, id_venda, id_cliente, valor_fiado);
    if (mostrar) {
        // With the customer known, the first condition's instalments are there as it opens: one "Confirmar" closes.
        if (f.id_cliente > 0)
            f.geraParcelas(false);
        dialogs().exec(&f);
    } else
        f.btConfirmaClick();
    Resultado r;
    r.confirmado = f.Tag == 1;
    if (r.confirmado) {
        // Taken from the dialog and not from the argument, because the customer may have been
        // chosen there.
        r.id_cliente = f.id_cliente;
        r.parcelas = f.cdsParcelasFiado;
    }
    return r;
}

} // namespace counter
