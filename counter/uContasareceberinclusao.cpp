/*
 * Puts a hand-entered debt on a customer's account as monthly instalments, with no sale behind it.
 * btGerarParcelasClick turns the header fields into cdsInclusao, and the grid is a view of that
 * list: mostraParcelas draws it and postaLinha writes an edited row back. btConfirmaClick needs
 * generated instalments that add up to the note, checks the customer, and passes the list to
 * gravaInclusao, which writes everything in one transaction. What gets saved as customer and
 * account is cod_cliente and cod_conta, set by the lookups in the exit handlers, not the text in
 * the fields. The two free functions don't touch the form.
 */
#include "counter/uContasareceberinclusao.h"

#include "core/CampoNumero.h"
#include "core/AppContext.h"
#include "core/Database.h"
#include "core/Dialogs.h"
#include "core/Funcao_DB.h"
#include "core/Permissoes.h"
#include "core/Projeto.h"
#include "core/uBuscaRegistro.h"
#include "core/uFuncoesCaixa.h"
#include "core/uPadrao.h"
#include "counter/ParcelasFiado.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace counter {

using core::Currency;
using core::Params;

namespace {

const QStringList kEspecies{QStringLiteral("Boleto"), QStringLiteral("Cartão"), QStringLiteral("Cheque"),
                            QStringLiteral("Crediário"), QStringLiteral("Débito Conta"), QStringLiteral("Duplicata"),
                            QStringLiteral("Nota avulsa"), QStringLiteral("Promissória")};

// Returns void, so a caller can write "return alerta(...)" and leave in a single statement. Focus
// moves after the message has been answered, so the cursor lands on the field to correct; foco may
// be null, and then nothing is focused.
void alerta(const QString &texto, QWidget *foco)
{
    core::dialogs().message({texto, QStringLiteral("ALERTA"), core::MsgIcon::Question, core::MsgButtons::Ok}, foco);
    if (foco)
        foco->setFocus();
}

// The validator works while typing: with maximo 10 the pattern is [0-9]{0,10}, so letters, signs
// and an eleventh digit are refused, and an empty field is still accepted. The limit counts
// digits, not value, so ten digits can exceed an int. pai owns the field and the field owns its
// validator.
QLineEdit *soDigitos(QWidget *pai, const char *nome, int maximo)
{
    auto *e = new QLineEdit(pai);
    e->setObjectName(QString::fromLatin1(nome));
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(maximo)), e));
    return e;
}

} // namespace

// The list has as many entries as divideParcelas returns. 100.00 in 3 for note 123 issued on
// 31/01/2023 gives 123/1 of 33.33 due 28/02, 123/2 of 33.33 due 31/03 and 123/3 of 33.34 due
// 30/04.
QList<ParcelaInclusao> geraParcelasInclusao(const QString &nota, Currency total, int n, int especie,
                                            const QString &historico, const QDate &emissao)
{
    QList<ParcelaInclusao> out;
    const QList<Currency> valores = divideParcelas(total, n);
    for (int k = 1; k <= valores.size(); ++k) {
        ParcelaInclusao p;
        // Counted from the issue date each time, not from the previous due date: chaining would
        // carry a shortened 28/02 on as 28/03, whereas this gives 31/03.
        p.data_vencimento = somaMeses(emissao, k);
        p.documento = QStringLiteral("%1/%2").arg(nota).arg(k);
        p.especie = especie;
        p.valor = valores[k - 1];
        p.descricao = historico;
        p.nro_parcela = k;
        out << p;
    }
    return out;
}

// Takes the figures as given: inc.total goes to the account movement and each p.valor to its
// receivable, without comparing them. The caller must have made the instalments add up to the
// total, as btConfirmaClick does, and must not pass an empty list, which would book the movement
// alone.
void gravaInclusao(core::Connection &c, const InclusaoReceber &inc, const QList<ParcelaInclusao> &parcelas)
{
    // Sharing one transaction means a failing insert can't leave the customer debited with only
    // some of the instalments on file.
    c.transaction([&] {
        core::MovimentoContaCliente m;
        m.id_empresa = inc.id_empresa;
        m.id_cliente = inc.id_cliente;
        m.id_usuario = inc.id_usuario;
        m.valor = inc.total;
        m.tipo_movimento = QStringLiteral("S");
        m.data = inc.emissao;
        core::InserirMovimentoContaCliente(c, m);
        // Each row repeats the full note in valor_nota, while valor holds the instalment: a note
        // of 100.00 in three gives valor_nota 100.00 three times, with valor 33.33, 33.33 and
        // 33.34. Status 4 is the one the receivables screen shows as pending.
        for (const ParcelaInclusao &p : parcelas)
            c.exec(QStringLiteral(" insert into creceber (id_empresa, data, id_cliente, id_conta, nota, descricao, valor_nota, "
                                  " valor, data_vencimento, especie, documento, id_situacao, id_usuario, id_venda) "
                                  " values (:emp, :data, :id_cliente, :id_conta, :nota, :descricao, :valor_nota, "
                                  " :valor, :data_vencimento, :especie, :documento, 4, :id_usuario, null)"),
                   Params{{QStringLiteral("emp"), inc.id_empresa},
                          {QStringLiteral("data"), inc.emissao},
                          {QStringLiteral("id_cliente"), inc.id_cliente},
                          {QStringLiteral("id_conta"), inc.id_conta},
                          {QStringLiteral("nota"), inc.nota},
                          {QStringLiteral("descricao"), p.descricao},
                          {QStringLiteral("valor_nota"), QVariant::fromValue(inc.total)},
                          {QStringLiteral("valor"), QVariant::fromValue(p.valor)},
                          {QStringLiteral("data_vencimento"), p.data_vencimento},
                          {QStringLiteral("especie"), p.especie},
                          {QStringLiteral("documento"), p.documento},
                          {QStringLiteral("id_usuario"), inc.id_usuario_desk}});
    });
}

TfrmContasareceberinclusao::TfrmContasareceberinclusao(QWidget *owner, int id_usuario_desk)
    : QDialog(owner), id_usuario_contas_pagar(id_usuario_desk)
{
    setWindowTitle(QStringLiteral("INCLUSÃO CONTAS A RECEBER"));
    auto *lay = new QVBoxLayout(this);
    auto *g = new QGridLayout;
    edEmissao = new QDateTimeEdit(core::agora(), this);
    edEmissao->setObjectName(QStringLiteral("edEmissao"));
    edCliente = soDigitos(this, "edCliente", 10);
    btBuscaCliente = new QToolButton(this);
    lbCliente = new QLabel(this);
    edConta = soDigitos(this, "edConta", 10);
    btBuscaConta = new QToolButton(this);
    lbConta = new QLabel(this);
    edNota = soDigitos(this, "edNota", 12);
    edHistorico = new QLineEdit(this);
    edHistorico->setMaxLength(40);
    edValor = new core::CampoNumero(this, QStringLiteral("Valor da nota"));
    edValor->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    edValor->setAceitaVazio(true); // empty is the refusal of its own below
    cbEspecie = new QComboBox(this);
    cbEspecie->addItems({QStringLiteral("Boleto"), QStringLiteral("Local"), QStringLiteral("Cheque"), QStringLiteral("Crediário")});
    edQtdParcelas = new QSpinBox(this);
    // The range keeps the count between 1 and 99 whatever is typed, so this form can't ask for
    // zero instalments.
    edQtdParcelas->setRange(1, 99);
    btGerar = new QPushButton(QStringLiteral("Gerar"), this);
    int l = 0;
    g->addWidget(new QLabel(QStringLiteral("Emissão:"), this), l, 0);
    g->addWidget(edEmissao, l++, 1);
    g->addWidget(new QLabel(QStringLiteral("Cliente:"), this), l, 0);
    g->addWidget(edCliente, l, 1);
    g->addWidget(btBuscaCliente, l, 2);
    g->addWidget(lbCliente, l++, 3);
    g->addWidget(new QLabel(QStringLiteral("Conta:"), this), l, 0);
    g->addWidget(edConta, l, 1);
    g->addWidget(btBuscaConta, l, 2);
    g->addWidget(lbConta, l++, 3);
    g->addWidget(new QLabel(QStringLiteral("Nota:"), this), l, 0);
    g->addWidget(edNota, l++, 1);
    g->addWidget(new QLabel(QStringLiteral("Histórico:"), this), l, 0);
    g->addWidget(edHistorico, l++, 1, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("Valor da nota:"), this), l, 0);
    g->addWidget(edValor, l++, 1);
    g->addWidget(new QLabel(QStringLiteral("Espécie:"), this), l, 0);
    g->addWidget(cbEspecie, l++, 1);
    g->addWidget(new QLabel(QStringLiteral("Qtd. prestações:"), this), l, 0);
    g->addWidget(edQtdParcelas, l, 1);
    g->addWidget(btGerar, l++, 2);
    lay->addLayout(g);
    grParcelas = new QTableWidget(0, 5, this);
    grParcelas->setHorizontalHeaderLabels({QStringLiteral("Vencimento"), QStringLiteral("Documento"), QStringLiteral("Espécie"),
                                           QStringLiteral("Histórico"), QStringLiteral("Valor R$")});
    grParcelas->verticalHeader()->hide();
    lay->addWidget(grParcelas);
    auto *botoes = new QHBoxLayout;
    btConfirma = new QPushButton(QStringLiteral("Confirma"), this);
    btCancela = new QPushButton(QStringLiteral("Cancelar"), this);
    botoes->addStretch();
    botoes->addWidget(btConfirma);
    botoes->addWidget(btCancela);
    lay->addLayout(botoes);

    QObject::connect(btGerar, &QPushButton::clicked, this, [this] { core::guarded([this] { btGerarParcelasClick(); }); });
    QObject::connect(btConfirma, &QPushButton::clicked, this, [this] { core::guarded([this] { btConfirmaClick(); }); });
    QObject::connect(btCancela, &QPushButton::clicked, this, &QDialog::reject);
    QObject::connect(btBuscaCliente, &QToolButton::clicked, this, [this] { core::guarded([this] { btBuscaClienteClick(); }); });
    QObject::connect(btBuscaConta, &QToolButton::clicked, this, [this] { core::guarded([this] { btBuscaContaClick(); }); });
    // editingFinished fires on Enter and when focus leaves the field, but not on setText(), which
    // is why the search buttons call the exit handlers themselves.
    QObject::connect(edCliente, &QLineEdit::editingFinished, this, [this] { core::guarded([this] { edClienteExit(); }); });
    QObject::connect(edConta, &QLineEdit::editingFinished, this, [this] { core::guarded([this] { edContaExit(); }); });
    // Edits go straight into cdsInclusao, so confirming reads the list and not the cells.
    QObject::connect(grParcelas, &QTableWidget::cellChanged, this, [this](int linha, int) { postaLinha(linha); });

    new core::TeclasFormulario(this); // Enter moves to the next control
    // Read once, when the form opens. When it is set, btConfirmaClick also looks for overdue
    // accounts and asks for a password if there are some.
    core::BuscaCampo(b_utiliza_controle_cliente,
                     QStringLiteral("select b_utiliza_controle_cliente from empresas where emp_001 = :emp"), {}, false,
                     Params{{QStringLiteral("emp"), core::RecProj().iEmp}});
    edCliente->setFocus();
}

Currency TfrmContasareceberinclusao::valorNota() const
{
    return edValor->valor();
}

// Sums the list rather than the cell texts, so an edited amount counts once postaLinha has
// accepted it.
Currency TfrmContasareceberinclusao::totalParcelas() const
{
    Currency t;
    for (const ParcelaInclusao &p : cdsInclusao)
        t += p.valor;
    return t;
}

// The old code is dropped before the lookup, so an empty or unknown entry can't leave the previous
// customer behind. cod_cliente is either the code just found in this company or 0, and both
// generating and confirming refuse 0.
void TfrmContasareceberinclusao::edClienteExit()
{
    lbCliente->clear();
    cod_cliente = 0;
    if (edCliente->text().isEmpty())
        return;
    // Digits beyond the int range convert to 0, so the lookup then searches for 0 and not for a
    // wrapped number.
    const int id = edCliente->text().toInt();
    QString nome;
    if (core::BuscaCampo(nome, QStringLiteral("select cli_002 from clientes where cli_001 = :id and emp_001 = :emp"),
                         QStringLiteral("Clientes"), true,
                         Params{{QStringLiteral("id"), id}, {QStringLiteral("emp"), core::RecProj().iEmp}})) {
        cod_cliente = id;
        lbCliente->setText(nome);
    } else {
        edCliente->clear();
    }
}

// Same order as edClienteExit, reset first and then look up, but the account must also have
// b_receber set and status 4. btBuscaContaClick filters its list by the same two conditions, so an
// account picked there passes here as well.
void TfrmContasareceberinclusao::edContaExit()
{
    lbConta->clear();
    cod_conta = 0;
    if (edConta->text().isEmpty())
        return;
    const int id = edConta->text().toInt();
    QString nome;
    if (core::BuscaCampo(nome, QStringLiteral("select descricao from conta where b_receber and id_situacao = 4 "
                                              " and id_conta = :id and id_empresa = :emp"),
                         QStringLiteral("Conta"), true,
                         Params{{QStringLiteral("id"), id}, {QStringLiteral("emp"), core::RecProj().iEmp}})) {
        cod_conta = id;
        lbConta->setText(nome);
    } else {
        edConta->clear();
    }
}

// A Tag other than 1 counts as no choice and leaves the fields as they were. A picked code goes
// through edClienteExit, so cod_cliente and the name are set the same way as for a typed code.
void TfrmContasareceberinclusao::btBuscaClienteClick()
{
    core::TfrmBuscaRegistro b(this,
                              QStringLiteral("select cli_001, cli_002 , cli_003 ,  cast(case when tipo_pessoa='J' then 'Jurídica' "
                                             "else 'Física' end as varchar(10)) as tipo_p,  cli_004,cli_017 as telefone from clientes "),
                              {0, 1, 2}, {QStringLiteral("Código"), QStringLiteral("Cliente"), QStringLiteral("Razão Social")}, 1, 0,
                              QStringLiteral(" sit_001=4 and emp_001=%1").arg(core::RecProj().iEmp), 800, 500);
    core::dialogs().exec(&b);
    if (b.Tag != 1)
        return;
    edCliente->setText(QString::number(b.valor_retorno.toInt()));
    edClienteExit();
}

void TfrmContasareceberinclusao::btBuscaContaClick()
{
    core::TfrmBuscaRegistro b(this,
                              QStringLiteral(" select id_conta, descricao,  cast(fn_situacoes(id_situacao) as varchar(100)) as situacao from conta "),
                              {0, 1, 2}, {QStringLiteral("Código"), QStringLiteral("Conta"), QStringLiteral("Status")}, 1, 0,
                              QStringLiteral(" id_situacao=4 and b_receber and id_empresa=%1").arg(core::RecProj().iEmp));
    core::dialogs().exec(&b);
    if (b.Tag != 1)
        return;
    edConta->setText(QString::number(b.valor_retorno.toInt()));
    edContaExit();
}

// Replaces the whole list, so edits made to earlier instalments are lost on a second click. The
// checks stop at the first problem and leave the current list untouched.
void TfrmContasareceberinclusao::btGerarParcelasClick()
{
    if (edNota->text().trimmed().isEmpty())
        return alerta(QStringLiteral("CAMPO NOTA NÃO PODE SER VAZIO"), edNota);
    if (!(valorNota() > Currency()))
        return alerta(QStringLiteral("O CAMPO VALOR DA NOTA NÃO PODE SER VAZIO"), edValor);
    if (cod_cliente == 0)
        return alerta(QStringLiteral("O CAMPO CLIENTE  NÃO PODE SER VAZIO"), edCliente);
    if (edQtdParcelas->value() <= 0)
        return alerta(QStringLiteral("QUANTIDADE DE PARCELAS INVÁLIDA!, POR FAVOR INFORME UM VALOR VÁLIDO"), edQtdParcelas);
    // Only the date part of the issue moment drives the due dates; btConfirmaClick saves the full
    // date and time.
    cdsInclusao = geraParcelasInclusao(edNota->text().trimmed(), valorNota(), edQtdParcelas->value(),
                                       cbEspecie->currentIndex(), edHistorico->text(), edEmissao->date());
    mostraParcelas();
}

// Signals stay blocked while the cells are created: setItem fires cellChanged, and postaLinha
// would then read cells of the row that don't exist yet. The earlier state is restored instead of
// forcing false, so signals that were already blocked stay blocked.
void TfrmContasareceberinclusao::mostraParcelas()
{
    const bool antes = grParcelas->blockSignals(true);
    grParcelas->setRowCount(int(cdsInclusao.size()));
    for (int i = 0; i < cdsInclusao.size(); ++i) {
        const ParcelaInclusao &p = cdsInclusao[i];
        const QStringList t{p.data_vencimento.toString(QStringLiteral("dd/MM/yyyy")), p.documento, kEspecies.value(p.especie),
                            p.descricao, p.valor.toBr(2, false)};
        for (int k = 0; k < t.size(); ++k)
            grParcelas->setItem(i, k, new QTableWidgetItem(t[k]));
    }
    grParcelas->blockSignals(antes);
}

// Reads date, document, history and amount again, whichever cell changed. A date that isn't
// dd/MM/yyyy leaves the due date as it was, and document and history are cut to 30 and 40
// characters. The sum isn't checked here, so several amounts can be changed one after another.
void TfrmContasareceberinclusao::postaLinha(int linha)
{
    if (linha < 0 || linha >= cdsInclusao.size())
        return;
    ParcelaInclusao &p = cdsInclusao[linha];
    const QDate d = QDate::fromString(grParcelas->item(linha, 0)->text(), QStringLiteral("dd/MM/yyyy"));
    if (d.isValid())
        p.data_vencimento = d;
    p.documento = grParcelas->item(linha, 1)->text().left(30);
    p.descricao = grParcelas->item(linha, 3)->text().left(40);
    QString motivo;
    const auto valor = core::leNumero(grParcelas->item(linha, 4)->text(), core::FormatoNumero::moeda(), QStringLiteral("Valor"), &motivo);
    if (!valor) {
        // The instalment keeps its amount; the cell shows it again.
        mostraParcelas();
        core::aviso(motivo);
        return;
    }
    p.valor = *valor;
}

// The checks go from the form's own fields to the queries and then the questions. Each refusal
// returns false with the form open and the instalments intact, and no debt is written before
// gravaInclusao.
bool TfrmContasareceberinclusao::btConfirmaClick()
{
    if (cdsInclusao.isEmpty()) {
        core::informacao(QStringLiteral("NÃO FOI GERADO NENHUMA PARCELA!"));
        return false;
    }
    if (cod_cliente == 0) {
        core::informacao(QStringLiteral("NÃO FOI INFORMADO O CLIENTE!"));
        edCliente->setFocus();
        return false;
    }
    if (edNota->text().trimmed().isEmpty()) {
        core::informacao(QStringLiteral("O CAMPO NOTA É OBRIGATÓRIO, POR FAVOR PREENCHA O CAMPO NOTA!"));
        return false;
    }
    // Changing the note value or an instalment after generating can make the two differ. With
    // 33.33, 33.33 and 33.34 for 100.00, raising the first to 40.00 gives 106.67, refused until
    // the other two come down to 60.00 together.
    if (!round2(totalParcelas() - valorNota()).isZero()) {
        core::informacao(QStringLiteral("O valor informado é diferente do total das parcelas!"));
        edValor->setFocus();
        return false;
    }
    core::Connection &c = core::conexao();
    const int emp = core::RecProj().iEmp;
    int spc = 0;
    core::BuscaCampo(c, spc, QStringLiteral("select coalesce(id_situacao_spc, 0) from clientes where cli_001 = :id and emp_001 = :emp"),
                     {}, false, Params{{QStringLiteral("id"), cod_cliente}, {QStringLiteral("emp"), emp}});
    // Statuses 2 to 5 refuse the debt outright, with no password to override it. A null status is
    // read as 0 and passes.
    if (spc >= 2 && spc <= 5) {
        core::informacao(textoSituacaoCliente(spc));
        return false;
    }
    // Overdue means a pending receivable whose due date lies before the current moment. The user
    // must first accept the question and then pass the password for b_libera_venda_conta_atraso;
    // failing either ends the method.
    if (b_utiliza_controle_cliente) {
        int atraso = 0;
        const bool possui = core::BuscaCampo(c, atraso,
                                             QStringLiteral(" select 1 from creceber where id_situacao = 4 and data_vencimento < localtimestamp "
                                                            " and id_cliente = :id and id_empresa = :emp limit 1"),
                                             {}, false, Params{{QStringLiteral("id"), cod_cliente}, {QStringLiteral("emp"), emp}});
        if (possui) {
            if (core::dialogs().message({QStringLiteral("O cliente possui contas em atraso. Deseja fazer a venda mesmo com as parcelas em atraso?   "),
                                         QStringLiteral("Atenção"), core::MsgIcon::Question, core::MsgButtons::YesNo,
                                         core::MsgResult::Yes},
                                        this) != core::MsgResult::Yes)
                return false;
            if (!core::ConfirmacaoSenha(QStringLiteral("b_libera_venda_conta_atraso"), recebe))
                return false;
        }
    }
    // edNota takes up to 12 digits, but the note is kept as an int, which ends at 2147483647:
    // 2000000000 passes, while 3000000000 fails and is refused instead of being saved as 0.
    bool ok = false;
    const int nota = edNota->text().trimmed().toInt(&ok);
    if (!ok) {
        core::informacao(QStringLiteral("O número da nota é grande demais. Informe um número de até 9 dígitos."));
        edNota->setFocus();
        return false;
    }
    InclusaoReceber inc;
    inc.id_empresa = emp;
    inc.id_cliente = cod_cliente;
    inc.id_conta = cod_conta;
    inc.nota = nota;
    inc.emissao = edEmissao->dateTime();
    inc.id_usuario = core::RecProj().iUsuario;
    inc.id_usuario_desk = id_usuario_contas_pagar;
    inc.total = valorNota();
    gravaInclusao(c, inc, cdsInclusao);
    core::dialogs().message({QStringLiteral("PARCELAS INSERIDAS COM SUCESSO"), QStringLiteral("ALERTA"), core::MsgIcon::Question,
                             core::MsgButtons::Ok},
                            this);
    // With the list emptied, another confirm on this object would stop at the first check and not
    // book the instalments twice.
    cdsInclusao.clear();
    mostraParcelas();
    accept();
    return true;
}

} // namespace counter
