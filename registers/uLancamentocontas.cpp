#include "registers/uLancamentocontas.h"

#include "core/AppContext.h"
#include "core/Dialogs.h"
#include "core/Projeto.h"
#include "core/uFuncoesCaixa.h"
#include "core/uPadrao.h"
#include "registers/Financeiro.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QVBoxLayout>

namespace registers {

using namespace core;

namespace {

QVariant moeda(Currency v)
{
    return QVariant::fromValue(v);
}

// What the account receives for a card payment: what the card brought in (its change too) less the fee.
QString liquidoCartao()
{
    return sqlLiquidoCartao(QStringLiteral("i"), QStringLiteral("f"));
}
// The day the card money is available.
const char *kDisponivelCartao = "(cast(i.ite_002 as date) + coalesce(f.prazo_cartao, 0))";

QString cartoesDaConta()
{
    return QStringLiteral("from encerravendaitem i "
                          "join encerravenda e on e.enc_001 = i.enc_001 and e.emp_001 = i.emp_001 "
                          "join formapgto f on f.for_001 = i.id_formapgto and f.emp_001 = i.emp_001 "
                          "where i.emp_001 = :emp and f.id_contacorrente = :cc and e.sit_001 = 1 ");
}

void mudaSaldo(Connection &c, int emp, int cc, Currency variacao)
{
    const Result r = c.exec(QStringLiteral("update contacorrente set saldo = coalesce(saldo, 0) + :variacao "
                                           "where id_empresa = :emp and id_contacorrente = :cc"),
                            Params{{QStringLiteral("variacao"), moeda(variacao)}, {QStringLiteral("emp"), emp},
                                   {QStringLiteral("cc"), cc}});
    if (r.rowsAffected() != 1)
        throw RecusaFinanceira(QStringLiteral("CONTA CORRENTE NÃO ENCONTRADA"));
}

Currency comSinal(const QString &tipo, Currency valor)
{
    return tipo == QLatin1String("1") ? -valor : valor;
}

const QString kAlerta = QStringLiteral("ALERTA");

QLabel *rotulo(QWidget *parent, const char *nome)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(nome));
    return l;
}

// The lookup of the company's live bank accounts.
std::optional<int> buscaContaCorrente(QWidget *owner)
{
    return BuscaId(owner,
                   QStringLiteral("select id_contacorrente, agencia, conta, titular, saldo from contacorrente"),
                   {QStringLiteral("Código"), QStringLiteral("Agência"), QStringLiteral("Conta"), QStringLiteral("Titular"),
                    QStringLiteral("Saldo")},
                   QStringLiteral("id_situacao = 4 and id_empresa = ") + QString::number(RecProj().iEmp));
}

// The bank account code field: leaving it runs `sai`; its button looks the account up and then runs `sai`.
void ligaContaCorrente(QWidget *dono, QLineEdit *ed, QPushButton *bt, const std::function<void()> &sai)
{
    QObject::connect(ed, &QLineEdit::editingFinished, dono, [sai] { guarded(sai); });
    QObject::connect(bt, &QPushButton::clicked, dono, [dono, ed, sai] {
        guarded([dono, ed, sai] {
            if (const auto id = buscaContaCorrente(dono)) {
                ed->setText(QString::number(*id));
                sai();
            }
        });
    });
}

// A code field left: nothing for empty, the refusals for an invalid code or an unknown account.
std::optional<ContaCorrenteInfo> contaDoCampo(QLineEdit *ed, bool &vazio)
{
    const QString t = ed->text().trimmed();
    vazio = t.isEmpty();
    if (vazio)
        return std::nullopt;
    bool ok = false;
    const int id = t.toInt(&ok);
    if (!ok) {
        ed->clear();
        alerta(QStringLiteral("CÓDIGO DA CONTA CORRENTE INVÁLIDO"), QStringLiteral("Atenção"), ed);
    }
    auto conta = LeContaCorrente(conexao(), RecProj().iEmp, id);
    if (!conta) {
        ed->clear();
        alerta(QStringLiteral("CONTA CORRENTE NÃO ENCONTRADA"), QStringLiteral("Atenção"), ed);
    }
    return conta;
}

void mostraConta(const ContaCorrenteInfo &c, QLabel *banco, QLabel *agencia, QLabel *conta, QLabel *titular)
{
    banco->setText(QStringLiteral(" Banco:  ") + c.banco);
    agencia->setText(QStringLiteral(" Agência: ") + c.agencia);
    conta->setText(QStringLiteral(" Conta:  ") + c.conta);
    titular->setText(QStringLiteral(" Titular:  ") + c.titular);
}

QString textoSaldo(Currency saldo)
{
    return QStringLiteral("O Saldo atual: R$%1 ").arg(saldo.toBr(2));
}

} // namespace

std::optional<ContaCorrenteInfo> LeContaCorrente(Connection &c, int id_empresa, int id)
{
    const Result r = c.exec(QStringLiteral("select banco, agencia, conta, titular, coalesce(saldo, 0) from contacorrente "
                                           "where id_empresa = :emp and id_contacorrente = :cc and id_situacao = 4"),
                            Params{{QStringLiteral("emp"), id_empresa}, {QStringLiteral("cc"), id}});
    if (r.isEmpty())
        return std::nullopt;
    ContaCorrenteInfo i;
    i.id_contacorrente = id;
    i.banco = r.field(0, 0).asString();
    i.agencia = r.field(0, 1).asString();
    i.conta = r.field(0, 2).asString();
    i.titular = r.field(0, 3).asString();
    i.saldo = r.field(0, 4).asCurrency();
    return i;
}

namespace {

// Runs the switch of the pending rows and adds to the balance exactly what the rows it switched return (the
// signed value in the first column). Rows switched at another terminal meanwhile are not returned.
Currency compensa(Connection &c, int emp, int cc, const QDate &hoje, const QString &sql)
{
    Currency variacao;
    c.transaction([&] {
        const Result r = c.exec(sql, Params{{QStringLiteral("emp"), emp}, {QStringLiteral("cc"), cc},
                                            {QStringLiteral("hoje"), hoje}});
        for (int i = 0; i < r.rowCount(); ++i)
            variacao += r.field(i, 0).asCurrency();
        if (r.rowCount() > 0)
            mudaSaldo(c, emp, cc, variacao);
    });
    return variacao;
}

} // namespace

Currency CompensaLancamentos(Connection &c, int emp, int cc, const QDate &hoje)
{
    return compensa(c, emp, cc, hoje,
                    QStringLiteral("update tipo_movimento set compensado = 0 where id_empresa = :emp "
                                   "and id_contacorrente = :cc and id_situacao = 4 and compensado = 1 "
                                   "and data_emissao <= :hoje returning case when tipo = '1' then -valor else valor end"));
}

Currency CompensaCartoes(Connection &c, int emp, int cc, const QDate &hoje)
{
    return compensa(c, emp, cc, hoje,
                    QStringLiteral("update encerravendaitem i set compensado = 0 "
                                   "from encerravenda e, formapgto f "
                                   "where e.enc_001 = i.enc_001 and e.emp_001 = i.emp_001 "
                                   "and f.for_001 = i.id_formapgto and f.emp_001 = i.emp_001 "
                                   "and i.emp_001 = :emp and f.id_contacorrente = :cc and e.sit_001 = 1 "
                                   "and i.compensado = 1 and %1 <= :hoje returning %2")
                        .arg(QLatin1String(kDisponivelCartao), liquidoCartao()));
}

Result ListaLancamentos(Connection &c, int emp, int cc, const QDate &inicial, const QDate &final_)
{
    // Every row counts: two equal card payments of one closing are two rows.
    return c.exec(QStringLiteral("select id_movimento, tipo, data_emissao, valor, documento, observacao, compensado, "
                                 "'M' as identificador from tipo_movimento "
                                 "where id_empresa = :emp and id_contacorrente = :cc and id_situacao = 4 "
                                 "and data_emissao between :inicial and :final "
                                 "union all "
                                 "select i.enc_001, '0', %1, %2, cast(i.enc_001 as varchar), "
                                 "'VENDA: ' || e.ven_001 || ' ' || case f.bandeira_cartao when 'V' then 'CARTÃO VISA' "
                                 "when 'M' then 'CARTÃO MASTERCARD' when 'A' then 'CARTÃO AMERICAN EXPRESS' "
                                 "when 'O' then 'CARTÃO OUTRA BANDEIRA' else '' end, i.compensado, 'V' "
                                 "%3 and %1 between :inicial and :final "
                                 "order by 3, 8, 1")
                      .arg(QLatin1String(kDisponivelCartao), liquidoCartao(), cartoesDaConta()),
                  Params{{QStringLiteral("emp"), emp}, {QStringLiteral("cc"), cc}, {QStringLiteral("inicial"), inicial},
                         {QStringLiteral("final"), final_}});
}

Currency PrevisaoSaldo(Connection &c, int emp, int cc, const QDate &inicial, const QDate &final_)
{
    const Params p{{QStringLiteral("emp"), emp}, {QStringLiteral("cc"), cc}, {QStringLiteral("inicial"), inicial},
                   {QStringLiteral("final"), final_}};
    const Result r = c.exec(
        QStringLiteral("select (select coalesce(saldo, 0) from contacorrente where id_empresa = :emp and id_contacorrente = :cc "
                       "and id_situacao = 4), "
                       "(select coalesce(sum(case when tipo = '1' then -valor else valor end), 0) from tipo_movimento "
                       "where id_empresa = :emp and id_contacorrente = :cc and id_situacao = 4 and compensado = 1 "
                       "and data_emissao between :inicial and :final), "
                       "(select coalesce(sum(%1), 0) %2 and i.compensado = 1 and %3 between :inicial and :final)")
            .arg(liquidoCartao(), cartoesDaConta(), QLatin1String(kDisponivelCartao)),
        p);
    return r.field(0, 0).asCurrency() + r.field(0, 1).asCurrency() + r.field(0, 2).asCurrency();
}

void GravaLancamento(Connection &c, int emp, int cc, int usuario, const Lancamento &l, const QDate &hoje, int id_alteracao)
{
    const bool agora = l.data <= hoje;
    const int estado = agora ? 0 : 1;
    c.transaction([&] {
        if (id_alteracao != 0) {
            const Result d = c.exec(QStringLiteral("delete from tipo_movimento where id_movimento = :id and id_empresa = :emp "
                                                   "and id_contacorrente = :cc and id_situacao = 4 and compensado = 1"),
                                    Params{{QStringLiteral("id"), id_alteracao}, {QStringLiteral("emp"), emp},
                                           {QStringLiteral("cc"), cc}});
            if (d.rowsAffected() != 1)
                throw RecusaFinanceira(QStringLiteral("ESSE TÍTULO JÁ FOI COMPENSADO, NÃO É POSSÍVEL ALTERAR"));
        }
        c.exec(QStringLiteral("insert into tipo_movimento (id_empresa, tipo, data_emissao, valor, documento, observacao, "
                              "compensado, id_usuario_lancamento, id_contacorrente, id_situacao) values (:emp, :tipo, :data, "
                              ":valor, :documento, :observacao, :estado, :usuario, :cc, 4)"),
               Params{{QStringLiteral("emp"), emp},
                      {QStringLiteral("tipo"), l.tipo},
                      {QStringLiteral("data"), l.data},
                      {QStringLiteral("valor"), moeda(l.valor)},
                      {QStringLiteral("documento"), l.documento},
                      {QStringLiteral("observacao"), l.observacao},
                      {QStringLiteral("estado"), estado},
                      {QStringLiteral("usuario"), usuario},
                      {QStringLiteral("cc"), cc}});
        if (agora)
            mudaSaldo(c, emp, cc, comSinal(l.tipo, l.valor));
    });
}

namespace {

// Why a row was not switched: missing, already in the balance, or no longer live.
ResultadoLancamento motivo(Connection &c, int emp, int cc, int id)
{
    const Result r = c.exec(QStringLiteral("select compensado, id_situacao from tipo_movimento where id_movimento = :id "
                                           "and id_empresa = :emp and id_contacorrente = :cc"),
                            Params{{QStringLiteral("id"), id}, {QStringLiteral("emp"), emp}, {QStringLiteral("cc"), cc}});
    if (r.isEmpty())
        return ResultadoLancamento::NaoExiste;
    if (r.field(0, 0).asInt() != 1)
        return ResultadoLancamento::Compensado;
    return ResultadoLancamento::Baixado;
}

} // namespace

ResultadoLancamento ExcluiLancamento(Connection &c, int emp, int cc, int id)
{
    const Result r = c.exec(QStringLiteral("update tipo_movimento set id_situacao = 2 where id_movimento = :id and id_empresa = :emp "
                                           "and id_contacorrente = :cc and id_situacao = 4 and compensado = 1"),
                            Params{{QStringLiteral("id"), id}, {QStringLiteral("emp"), emp}, {QStringLiteral("cc"), cc}});
    return r.rowsAffected() == 1 ? ResultadoLancamento::Feito : motivo(c, emp, cc, id);
}

ResultadoLancamento CompensaLancamento(Connection &c, int emp, int cc, int id)
{
    ResultadoLancamento res = ResultadoLancamento::Feito;
    c.transaction([&] {
        const Result r = c.exec(QStringLiteral("update tipo_movimento set compensado = 0 where id_movimento = :id "
                                               "and id_empresa = :emp and id_contacorrente = :cc and id_situacao = 4 "
                                               "and compensado = 1 returning valor, tipo"),
                                Params{{QStringLiteral("id"), id}, {QStringLiteral("emp"), emp}, {QStringLiteral("cc"), cc}});
        if (r.isEmpty()) {
            res = motivo(c, emp, cc, id);
            return;
        }
        mudaSaldo(c, emp, cc, comSinal(r.field(0, 1).asString(), r.field(0, 0).asCurrency()));
    });
    return res;
}

void TransfereEntreContas(Connection &c, int emp, int debitar, int creditar, Currency valor, int usuario, const QDate &hoje)
{
    c.transaction([&] {
        const auto credito = LeContaCorrente(c, emp, creditar);
        if (!credito || !LeContaCorrente(c, emp, debitar))
            throw RecusaFinanceira(QStringLiteral("CONTA CORRENTE NÃO ENCONTRADA"));
        mudaSaldo(c, emp, creditar, valor);
        mudaSaldo(c, emp, debitar, -valor);
        const QString obs = QString(QStringLiteral("Transferência entre") + QStringLiteral(" Conta:  ") + credito->conta).left(150);
        for (const auto &[cc, tipo, estado] : {std::tuple{debitar, "1", 2}, std::tuple{creditar, "0", 3}})
            c.exec(QStringLiteral("insert into tipo_movimento (id_empresa, tipo, data_emissao, valor, documento, observacao, "
                                  "compensado, id_usuario_lancamento, id_contacorrente, id_situacao) values (:emp, :tipo, "
                                  ":data, :valor, 'Ted/Doc', :obs, :estado, :usuario, :cc, 4)"),
                   Params{{QStringLiteral("emp"), emp},
                          {QStringLiteral("tipo"), QString::fromLatin1(tipo)},
                          {QStringLiteral("data"), hoje},
                          {QStringLiteral("valor"), moeda(valor)},
                          {QStringLiteral("obs"), obs},
                          {QStringLiteral("estado"), estado},
                          {QStringLiteral("usuario"), usuario},
                          {QStringLiteral("cc"), cc}});
    });
}

// ---- bank account screen ----

TfrmLancamentocontas::TfrmLancamentocontas(QWidget *owner, const ArgumentosTela &args) : TfrmModelo(owner)
{
    id_usuario_lancamento_contas = UsuarioFinanceiro(args);
    setObjectName(QStringLiteral("frmLancamentocontas"));
    setWindowTitle(QStringLiteral("Lançamento de contas"));
    teclas()->enterComoTab = true;
    auto *lay = new QVBoxLayout(pnPrincipal);
    auto *g = new QGridLayout;
    edContaCorrente = new QLineEdit(pnPrincipal);
    edContaCorrente->setObjectName(QStringLiteral("edContaCorrente"));
    btBuscaContaCorrente = new QPushButton(QStringLiteral("..."), pnPrincipal);
    btBuscaContaCorrente->setAutoDefault(false);
    lbBanco = rotulo(pnPrincipal, "lbBanco");
    lbAgencia = rotulo(pnPrincipal, "lbAgencia");
    lbConta = rotulo(pnPrincipal, "lbConta");
    lbTitular = rotulo(pnPrincipal, "lbTitular");
    lbSaldo = rotulo(pnPrincipal, "lbSaldo");
    edDataInicial = new QDateEdit(pnPrincipal);
    edDataFinal = new QDateEdit(pnPrincipal);
    for (QDateEdit *e : {edDataInicial, edDataFinal}) {
        e->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        e->setCalendarPopup(true);
    }
    btFiltrar = new QPushButton(QStringLiteral("Filtrar"), pnPrincipal);
    btFiltrar->setAutoDefault(false);
    g->addWidget(new QLabel(QStringLiteral("Conta corrente"), pnPrincipal), 0, 0);
    g->addWidget(edContaCorrente, 0, 1);
    g->addWidget(btBuscaContaCorrente, 0, 2);
    g->addWidget(lbBanco, 1, 0);
    g->addWidget(lbAgencia, 1, 1);
    g->addWidget(lbConta, 1, 2);
    g->addWidget(lbTitular, 1, 3);
    g->addWidget(lbSaldo, 2, 0, 1, 2);
    g->addWidget(edDataInicial, 3, 0);
    g->addWidget(edDataFinal, 3, 1);
    g->addWidget(btFiltrar, 3, 2);
    lay->addLayout(g);
    gdLancamentos = new QTableWidget(0, 6, pnPrincipal);
    gdLancamentos->setObjectName(QStringLiteral("gdLancamentos"));
    gdLancamentos->setHorizontalHeaderLabels({QStringLiteral("Tipo"), QStringLiteral("Documento"), QStringLiteral("Observação"),
                                              QStringLiteral("Data"), QStringLiteral("Valor"), QString()});
    gdLancamentos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gdLancamentos->setSelectionBehavior(QAbstractItemView::SelectRows);
    lay->addWidget(gdLancamentos, 1);
    auto *legenda = new QHBoxLayout;
    auto *verde = new QLabel(QStringLiteral("Compensado"), pnPrincipal);
    verde->setStyleSheet(QStringLiteral("color: green"));
    auto *vermelho = new QLabel(QStringLiteral("À Compensar"), pnPrincipal);
    vermelho->setStyleSheet(QStringLiteral("color: red"));
    lbPrevisao = rotulo(pnPrincipal, "lbPrevisao");
    legenda->addWidget(verde);
    legenda->addWidget(vermelho);
    legenda->addStretch(1);
    legenda->addWidget(lbPrevisao);
    lay->addLayout(legenda);
    btTransferencia = novoBotao("btTransferencia", QStringLiteral("Transferência entre contas"));
    btIncluir = novoBotao("btIncluir", QStringLiteral("Incluir"));
    btEditar = novoBotao("btEditar", QStringLiteral("Editar"));
    btExcluir = novoBotao("btExcluir", QStringLiteral("Excluir"));
    btCompensar = novoBotao("btCompensar", QStringLiteral("Compensar"));
    btSair = novoBotao("btSair", QStringLiteral("Sair"));
    conecta(btFiltrar, this, &TfrmLancamentocontas::btFiltrarClick);
    conecta(btTransferencia, this, &TfrmLancamentocontas::btTransferenciaClick);
    conecta(btIncluir, this, &TfrmLancamentocontas::btIncluirClick);
    conecta(btEditar, this, &TfrmLancamentocontas::btEditarClick);
    conecta(btExcluir, this, &TfrmLancamentocontas::btExcluirClick);
    conecta(btCompensar, this, &TfrmLancamentocontas::btCompensarClick);
    connect(btSair, &QPushButton::clicked, this, &QDialog::reject);
    ligaContaCorrente(this, edContaCorrente, btBuscaContaCorrente, [this] { edContaCorrenteExit(); });
}

void TfrmLancamentocontas::showEvent(QShowEvent *ev)
{
    TfrmModelo::showEvent(ev);
    if (m_mostrado)
        return;
    m_mostrado = true;
    edDataInicial->setDate(agora().date());
    edDataFinal->setDate(agora().date());
    Limpa();
}

void TfrmLancamentocontas::Limpa()
{
    id_contacorrente = 0;
    edContaCorrente->clear();
    for (QLabel *l : {lbBanco, lbAgencia, lbConta, lbTitular, lbSaldo, lbPrevisao})
        l->clear();
    m_lista = Result();
    gdLancamentos->setRowCount(0);
}

void TfrmLancamentocontas::edContaCorrenteExit()
{
    bool vazio = false;
    std::optional<ContaCorrenteInfo> conta;
    try {
        conta = contaDoCampo(edContaCorrente, vazio);
    } catch (const Abort &) {
        Limpa();
        edContaCorrente->setFocus();
        throw;
    }
    if (vazio) {
        Limpa();
        return;
    }
    id_contacorrente = conta->id_contacorrente;
    SelecionaConta();
}

void TfrmLancamentocontas::SelecionaConta()
{
    const QDate hoje = agora().date();
    CompensaLancamentos(conexao(), RecProj().iEmp, id_contacorrente, hoje);
    CompensaCartoes(conexao(), RecProj().iEmp, id_contacorrente, hoje);
    const auto conta = LeContaCorrente(conexao(), RecProj().iEmp, id_contacorrente);
    if (!conta) {
        Limpa();
        alerta(QStringLiteral("CONTA CORRENTE NÃO ENCONTRADA"), QStringLiteral("Atenção"), edContaCorrente);
    }
    mostraConta(*conta, lbBanco, lbAgencia, lbConta, lbTitular);
    lbSaldo->setText(textoSaldo(conta->saldo));
    btFiltrarClick();
}

void TfrmLancamentocontas::btFiltrarClick()
{
    if (id_contacorrente == 0)
        alerta(QStringLiteral("PREENCHA A CONTA CORRENTE"), kAlerta, edContaCorrente);
    const int emp = RecProj().iEmp;
    m_lista = ListaLancamentos(conexao(), emp, id_contacorrente, edDataInicial->date(), edDataFinal->date());
    gdLancamentos->setRowCount(m_lista.rowCount());
    static const char *estados[] = {"Compensado", "À Compensar", "Transferência enviada", "Transferência recebida"};
    for (int i = 0; i < m_lista.rowCount(); ++i) {
        const bool saida = m_lista.field(i, QStringLiteral("tipo")).asString() == QLatin1String("1");
        const Currency v = m_lista.field(i, QStringLiteral("valor")).asCurrency();
        const int estado = m_lista.field(i, QStringLiteral("compensado")).asInt();
        const QStringList textos{saida ? QStringLiteral("SAÍDA") : QStringLiteral("ENTRADA"),
                                 m_lista.field(i, QStringLiteral("documento")).asString(),
                                 m_lista.field(i, QStringLiteral("observacao")).asString(),
                                 m_lista.field(i, QStringLiteral("data_emissao")).asDate().toString(QStringLiteral("dd/MM/yyyy")),
                                 formataValor(saida ? -v : v),
                                 estado >= 0 && estado <= 3 ? QString::fromUtf8(estados[estado]) : QString()};
        for (int c = 0; c < textos.size(); ++c) {
            auto *it = new QTableWidgetItem(textos[c]);
            if (c == 5)
                it->setForeground(estado == 1 ? Qt::red : Qt::darkGreen);
            gdLancamentos->setItem(i, c, it);
        }
    }
    if (m_lista.rowCount() > 0)
        gdLancamentos->setCurrentCell(0, 0);
    const Currency previsto = PrevisaoSaldo(conexao(), emp, id_contacorrente, edDataInicial->date(), edDataFinal->date());
    lbPrevisao->setText(QStringLiteral("VALOR PREVISTO EM ") + edDataFinal->date().toString(QStringLiteral("dd/MM/yyyy"))
                        + QStringLiteral(" R$ ") + formataValor(previsto));
}

bool TfrmLancamentocontas::linhaAtual(int &linha) const
{
    linha = gdLancamentos->currentRow();
    if (m_lista.rowCount() == 0)
        return false;
    if (linha < 0 || linha >= m_lista.rowCount())
        linha = 0;
    return true;
}

void TfrmLancamentocontas::btIncluirClick()
{
    if (id_contacorrente == 0)
        alerta(QStringLiteral("PREENCHA A CONTA CORRENTE ANTES DE FAZER O LANÇAMENTO"), kAlerta, edContaCorrente);
    {
        TfrmLancamentocontasinclusao frm(this, QLatin1Char('I'), id_contacorrente, id_usuario_lancamento_contas);
        dialogs().exec(&frm);
    }
    SelecionaConta();
}

void TfrmLancamentocontas::btEditarClick()
{
    int i = 0;
    if (!linhaAtual(i))
        return;
    if (m_lista.field(i, QStringLiteral("identificador")).asString() == QLatin1String("V"))
        alerta(QStringLiteral("NÃO É POSSÍVEL ALTERAR UMA VENDA"), kAlerta);
    if (m_lista.field(i, QStringLiteral("compensado")).asInt() != 1)
        alerta(QStringLiteral("ESSE TÍTULO JÁ FOI COMPENSADO, NÃO É POSSÍVEL ALTERAR"), kAlerta);
    {
        TfrmLancamentocontasinclusao frm(this, QLatin1Char('A'), id_contacorrente, id_usuario_lancamento_contas,
                                         m_lista.field(i, QStringLiteral("id_movimento")).asInt());
        frm.cbTipo->setCurrentIndex(m_lista.field(i, QStringLiteral("tipo")).asString() == QLatin1String("1") ? 1 : 0);
        frm.edData->setDate(m_lista.field(i, QStringLiteral("data_emissao")).asDate());
        frm.edValor->setText(m_lista.field(i, QStringLiteral("valor")).asCurrency().toBr(2, false));
        frm.edDocumento->setText(m_lista.field(i, QStringLiteral("documento")).asString());
        frm.edObservacao->setText(m_lista.field(i, QStringLiteral("observacao")).asString());
        frm.ckAutoCompensar->setChecked(true);
        dialogs().exec(&frm);
    }
    SelecionaConta();
}

void TfrmLancamentocontas::AgeNaLinha(const QString &venda, AcaoLancamento acao, const QString &naoExiste,
                                      const QString &compensado, const QString &sucesso)
{
    int i = 0;
    if (!linhaAtual(i))
        return;
    if (m_lista.field(i, QStringLiteral("identificador")).asString() == QLatin1String("V"))
        alerta(venda, kAlerta);
    switch (acao(conexao(), RecProj().iEmp, id_contacorrente, m_lista.field(i, QStringLiteral("id_movimento")).asInt())) {
    case ResultadoLancamento::NaoExiste:
        alerta(naoExiste, kAlerta);
    case ResultadoLancamento::Compensado:
        alerta(compensado, kAlerta);
    case ResultadoLancamento::Baixado:
        alerta(QStringLiteral("ESSE TÍTULO JÁ FOI BAIXADO OU CANCELADO ANTERIORMENTE"), kAlerta);
    case ResultadoLancamento::Feito:
        break;
    }
    SelecionaConta();
    informacao(sucesso, kAlerta);
}

void TfrmLancamentocontas::btExcluirClick()
{
    AgeNaLinha(QStringLiteral("NÃO É POSSÍVEL EXCLUIR UMA VENDA, PARA EXCLUIR VÁ ATÉ O MENU - VENDAS - (CANCELAR CUPOM) "),
               &ExcluiLancamento, QStringLiteral("NÃO EXISTE LANÇAMENTO A SER EXCLUÍDO"),
               QStringLiteral("ESSE TÍTULO JÁ FOI COMPENSADO, NÃO É POSSÍVEL EXCLUIR"),
               QStringLiteral("LANÇAMENTO EXCLUÍDO COM SUCESSO"));
}

void TfrmLancamentocontas::btCompensarClick()
{
    AgeNaLinha(QStringLiteral("NÃO É POSSÍVEL COMPENSAR UMA VENDA"), &CompensaLancamento,
               QStringLiteral("NÃO EXISTE LANÇAMENTO A SER COMPENSADO"), QStringLiteral("ESSE TÍTULO JÁ FOI COMPENSADO"),
               QStringLiteral("LANÇAMENTO COMPENSADO COM SUCESSO"));
}

void TfrmLancamentocontas::btTransferenciaClick()
{
    if (id_contacorrente == 0)
        return;
    {
        TfrmTransferenciacontas frm(this, id_contacorrente, id_usuario_lancamento_contas);
        dialogs().exec(&frm);
    }
    SelecionaConta();
}

// ---- entry dialog ----

TfrmLancamentocontasinclusao::TfrmLancamentocontasinclusao(QWidget *owner, QChar flag, int conta, int usuario, int alteracao)
    : TfrmModelo(owner), flag_tipo(flag), id_movimento_alteracao(alteracao), numero_conta_corrente(conta),
      id_usuario_lancamento(usuario)
{
    setObjectName(QStringLiteral("frmLancamentocontasinclusao"));
    setWindowTitle(flag == QLatin1Char('A') ? QStringLiteral("ALTERAÇÃO") : QStringLiteral("INCLUSÃO"));
    teclas()->enterComoTab = true;
    auto *g = new QGridLayout(pnPrincipal);
    edData = novaDataEdit(pnPrincipal);
    edData->setDate(agora().date());
    cbTipo = new QComboBox(pnPrincipal);
    cbTipo->addItems({QStringLiteral("ENTRADA"), QStringLiteral("SAÍDA")});
    edDocumento = new QLineEdit(pnPrincipal);
    edDocumento->setMaxLength(100);
    edDocumento->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edDocumento));
    edObservacao = new QLineEdit(pnPrincipal);
    edObservacao->setMaxLength(140);
    edValor = new QLineEdit(pnPrincipal);
    ckCompensado = new QCheckBox(QStringLiteral("COMPENSADO"), pnPrincipal);
    ckAutoCompensar = new QCheckBox(QStringLiteral("AUTO COMPENSAR"), pnPrincipal);
    const QStringList rotulos{QStringLiteral("DATA:"), QStringLiteral("TIPO MOVIMENTO:"), QStringLiteral("DOCUMENTO:"),
                              QStringLiteral("OBSERVAÇÃO:"), QStringLiteral("VALOR:")};
    const QList<QWidget *> campos{edData, cbTipo, edDocumento, edObservacao, edValor};
    for (int i = 0; i < campos.size(); ++i) {
        g->addWidget(new QLabel(rotulos[i], pnPrincipal), i, 0);
        g->addWidget(campos[i], i, 1);
    }
    g->addWidget(ckCompensado, 5, 0);
    g->addWidget(ckAutoCompensar, 5, 1);
    connect(ckCompensado, &QCheckBox::toggled, this, [this](bool on) {
        if (on) {
            ckAutoCompensar->setChecked(false);
            compensado = 0;
        }
    });
    connect(ckAutoCompensar, &QCheckBox::toggled, this, [this](bool on) {
        if (on) {
            ckCompensado->setChecked(false);
            compensado = 1;
        }
    });
    ckCompensado->setChecked(true);
    btConfirma = novoBotao("btConfirma", QStringLiteral("Confirma"));
    btFechar = novoBotao("btFechar", QStringLiteral("Cancelar"));
    conecta(btConfirma, this, &TfrmLancamentocontasinclusao::btConfirmaClick);
    connect(btFechar, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmLancamentocontasinclusao::btConfirmaClick()
{
    const QDate hoje = agora().date();
    if (cbTipo->currentIndex() < 0)
        alerta(QStringLiteral("SELECIONE O TIPO DE MOVIMENTO"), kAlerta, cbTipo);
    if (dataVazia(edData))
        alerta(QStringLiteral("SELECIONE UMA DATA PARA O CRÉDITO OU DÉBITO"), kAlerta, edData);
    const Currency valor = valorDe(edValor).round2();
    if (valor <= Currency())
        alerta(QStringLiteral("VALOR DE DOCUMENTO INVÁLIDO"), kAlerta, edValor);
    if (edDocumento->text().trimmed().isEmpty())
        alerta(QStringLiteral("PREENCHA O CAMPO DOCUMENTO"), kAlerta, edDocumento);
    if (ckCompensado->isChecked() && edData->date() > hoje)
        alerta(QStringLiteral("A DATA DO LANÇAMENTO COMPENSADO NÃO PODE SER MAIOR QUE A DATA ATUAL"), kAlerta, edData);
    Lancamento l;
    l.tipo = cbTipo->currentIndex() == 1 ? QStringLiteral("1") : QStringLiteral("0");
    l.data = edData->date();
    l.valor = valor;
    l.documento = edDocumento->text().trimmed();
    l.observacao = edObservacao->text();
    l.compensado = l.data <= hoje ? 0 : 1;
    try {
        GravaLancamento(conexao(), RecProj().iEmp, numero_conta_corrente, id_usuario_lancamento, l, hoje,
                        flag_tipo == QLatin1Char('A') ? id_movimento_alteracao : 0);
    } catch (const RecusaFinanceira &e) {
        alerta(e.texto(), kAlerta);
    }
    informacao(QStringLiteral("LANÇAMENTO GRAVADO COM SUCESSO"), kAlerta);
    accept();
}

// ---- transfer ----

TfrmTransferenciacontas::TfrmTransferenciacontas(QWidget *owner, int debitar, int usuario)
    : TfrmModelo(owner), id_contacorrente_debitar(debitar), id_usuario(usuario)
{
    setObjectName(QStringLiteral("frmTransferenciacontas"));
    setWindowTitle(QStringLiteral("Transferência entre contas"));
    teclas()->enterComoTab = true;
    auto *lay = new QVBoxLayout(pnPrincipal);
    auto *deb = new QGroupBox(QStringLiteral("CONTA Á SER DEBITADA:"), pnPrincipal);
    auto *gd = new QGridLayout(deb);
    lbBancoDebito = rotulo(deb, "lbBancoDebito");
    lbAgenciaDebito = rotulo(deb, "lbAgenciaDebito");
    lbContaDebito = rotulo(deb, "lbContaDebito");
    lbTitularDebito = rotulo(deb, "lbTitularDebito");
    lbSaldoDebito = rotulo(deb, "lbSaldoDebito");
    gd->addWidget(lbBancoDebito, 0, 0);
    gd->addWidget(lbAgenciaDebito, 0, 1);
    gd->addWidget(lbContaDebito, 1, 0);
    gd->addWidget(lbTitularDebito, 1, 1);
    gd->addWidget(lbSaldoDebito, 2, 0);
    lay->addWidget(deb);
    auto *cred = new QGroupBox(QStringLiteral("CONTA Á SER CREDITADA:"), pnPrincipal);
    auto *gc = new QGridLayout(cred);
    edContaCorrente = new QLineEdit(cred);
    btBuscaContaCorrente = new QPushButton(QStringLiteral("..."), cred);
    btBuscaContaCorrente->setAutoDefault(false);
    lbBanco = rotulo(cred, "lbBanco");
    lbAgencia = rotulo(cred, "lbAgencia");
    lbConta = rotulo(cred, "lbConta");
    lbTitular = rotulo(cred, "lbTitular");
    gc->addWidget(edContaCorrente, 0, 0);
    gc->addWidget(btBuscaContaCorrente, 0, 1);
    gc->addWidget(lbBanco, 1, 0);
    gc->addWidget(lbAgencia, 1, 1);
    gc->addWidget(lbConta, 2, 0);
    gc->addWidget(lbTitular, 2, 1);
    lay->addWidget(cred);
    lay->addWidget(new QLabel(QStringLiteral("VALOR Á SER DEBITADO:"), pnPrincipal));
    edValor = new QLineEdit(pnPrincipal);
    lay->addWidget(edValor);
    btConfirma = novoBotao("btConfirma", QStringLiteral("Confirma"));
    btFechar = novoBotao("btFechar", QStringLiteral("Cancelar"));
    conecta(btConfirma, this, &TfrmTransferenciacontas::btConfirmaClick);
    connect(btFechar, &QPushButton::clicked, this, &QDialog::reject);
    ligaContaCorrente(this, edContaCorrente, btBuscaContaCorrente, [this] { edContaCorrenteExit(); });
    if (const auto c = LeContaCorrente(conexao(), RecProj().iEmp, debitar)) {
        mostraConta(*c, lbBancoDebito, lbAgenciaDebito, lbContaDebito, lbTitularDebito);
        lbSaldoDebito->setText(textoSaldo(c->saldo));
    }
}

void TfrmTransferenciacontas::edContaCorrenteExit()
{
    bool vazio = false;
    id_contacorrente = 0;
    for (QLabel *l : {lbBanco, lbAgencia, lbConta, lbTitular})
        l->clear();
    const auto conta = contaDoCampo(edContaCorrente, vazio);
    if (!conta)
        return;
    id_contacorrente = conta->id_contacorrente;
    mostraConta(*conta, lbBanco, lbAgencia, lbConta, lbTitular);
}

void TfrmTransferenciacontas::btConfirmaClick()
{
    const Currency valor = valorDe(edValor).round2();
    if (id_contacorrente == id_contacorrente_debitar)
        alerta(QStringLiteral("A CONTA A SER CREDITADA NÃO PODE SER A MESMA CONTA A SER DEBITADA, POR FAVOR INFORME UMA "
                              "OUTRA CONTA"),
               kAlerta, edContaCorrente);
    if (id_contacorrente == 0 || valor <= Currency())
        alerta(QStringLiteral("POR FAVOR SELECIONA UMA CONTA E O VALOR"), kAlerta, edContaCorrente);
    try {
        TransfereEntreContas(conexao(), RecProj().iEmp, id_contacorrente_debitar, id_contacorrente, valor, id_usuario,
                             agora().date());
    } catch (const RecusaFinanceira &e) {
        alerta(e.texto(), kAlerta);
    }
    informacao(QStringLiteral("LANÇAMENTO GRAVADO COM SUCESSO"), kAlerta);
    accept();
}

} // namespace registers
