/*
 * Holds the edit forms for accounts, bank accounts, POS terminals, acquirers and expense groups,
 * with one list for each. A form's constructor gives the base class its query, table and company
 * column and then binds widgets to columns; the base class drives loading and saving and calls
 * back for a new record's values and for checks before the post. Two values bypass the plain
 * binding: the bank balance, which is copied by hand, and the acquirer's request key, which is
 * never read back. Terminals and acquirers check their required fields themselves and have their
 * own way of deleting.
 */
#include "registers/uContas.h"

#include "core/Funcao_DB.h"
#include "core/Projeto.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace registers {

using namespace core;

namespace {

// Adds a labelled row to the form and returns its edit. The label is handed out only to callers
// that pass a pointer for it, which they need to mark the field as required.
QLineEdit *texto(QFormLayout *form, QWidget *parent, const QString &rotulo, int tamanho, QLabel **label = nullptr)
{
    auto *e = new QLineEdit(parent);
    e->setMaxLength(tamanho);
    auto *l = new QLabel(rotulo, parent);
    form->addRow(l, e);
    if (label)
        *label = l;
    return e;
}

// Codes are numbered within the current company. The company column is a parameter because the
// tables differ: pos and adquirentes use emp_001, the others id_empresa.
int novoCodigo(const char *tabela, const char *chave, const char *colunaEmpresa)
{
    return NovoId(QString::fromLatin1(tabela), QString::fromLatin1(chave), RecProj().iEmp,
                  QString::fromLatin1(colunaEmpresa));
}

// Refuses the save with the field's message when the field is empty.
void exige(QWidget *campo, bool vazio, const QString &mensagem)
{
    if (!vazio)
        return;
    aviso(mensagem);
    campo->setFocus();
    // The exception leaves the caller's hook at once, so in a series of calls only the first empty
    // field is reported and focused.
    throw Abort();
}

// Enter in the last field moves to "Salvar"; elsewhere to the next field.
void enterSalva(TfrmModeloCadastroSimples *f, QWidget *ultimo)
{
    f->teclas()->enterComoTab = true;
    // False leaves the key to the usual handling, so in other fields Enter still acts as Tab. Both
    // codes are tested because Qt reports the main key as Key_Return and the keypad's as
    // Key_Enter. This key press only moves the focus; it does not save yet.
    f->teclas()->antes = [f, ultimo](QWidget *alvo, QKeyEvent *ev) {
        if (alvo != ultimo || (ev->key() != Qt::Key_Return && ev->key() != Qt::Key_Enter))
            return false;
        f->btSalvar->setFocus();
        return true;
    };
}

} // namespace

// ---- accounts ----

TfrmDetalheConta::TfrmDetalheConta(QWidget *owner, int id_conta)
    : TfrmModeloCadastroSimples(owner, QStringLiteral("id_conta"), QStringLiteral("id_situacao"), id_conta, true, true,
                                true)
{
    setWindowTitle(QStringLiteral("Cadastro de Contas"));
    // The key is looked up together with the company, since the same code can exist in more than
    // one company.
    DefineCadastro(QStringLiteral("select * from conta where id_conta = :id_conta and id_empresa = :id_empresa"),
                   QStringLiteral("conta"), QStringLiteral("id_empresa"));
    auto *form = new QFormLayout(pnPrincipal);
    QLabel *lbDescricao = nullptr;
    edCodigo = texto(form, pnPrincipal, QStringLiteral("Código"), 10);
    edDescricao = texto(form, pnPrincipal, QStringLiteral("Descrição"), 100, &lbDescricao);
    ckPagar = new QCheckBox(QStringLiteral("Utiliza em contas a Pagar"), pnPrincipal);
    ckReceber = new QCheckBox(QStringLiteral("Utiliza em contas a Receber"), pnPrincipal);
    cbStatus = comboStatus(pnPrincipal);
    form->addRow(QString(), ckPagar);
    form->addRow(QString(), ckReceber);
    form->addRow(QStringLiteral("Status"), cbStatus);
    Campo_Obrigatorio({lbDescricao});
    Vincula(edCodigo, QStringLiteral("id_conta"));
    Vincula(edDescricao, QStringLiteral("descricao"), QStringLiteral("Descrição"), true);
    Vincula(ckPagar, QStringLiteral("b_pagar"), QStringLiteral("Utiliza em contas a Pagar"), true);
    Vincula(ckReceber, QStringLiteral("b_receber"), QStringLiteral("Utiliza em contas a Receber"), true);
    Vincula(cbStatus, QStringLiteral("id_situacao"), QStringLiteral("Status"), true);
    // The code comes from novoCodigo and identifies the row, so it is shown but not typed.
    edCodigo->setReadOnly(true);
}

// A new account starts usable for both payables and receivables until the user unticks one of
// them.
void TfrmDetalheConta::qrCadastroNewRecord()
{
    qrCadastro.setValue(QStringLiteral("id_conta"), novoCodigo("conta", "id_conta", "id_empresa"));
    qrCadastro.setValue(QStringLiteral("b_pagar"), true);
    qrCadastro.setValue(QStringLiteral("b_receber"), true);
    qrCadastro.setValue(QStringLiteral("id_situacao"), 4);
}

// ---- bank accounts ----

TfrmDetalheContaCorrente::TfrmDetalheContaCorrente(QWidget *owner, int id_contacorrente)
    : TfrmModeloCadastroSimples(owner, QStringLiteral("id_contacorrente"), QStringLiteral("id_situacao"),
                                id_contacorrente, true, true, true)
{
    setWindowTitle(QStringLiteral("Cadastro de Conta Corrente"));
    DefineCadastro(QStringLiteral("select * from contacorrente where id_contacorrente = :id_contacorrente "
                                  "and id_empresa = :id_empresa"),
                   QStringLiteral("contacorrente"), QStringLiteral("id_empresa"));
    auto *form = new QFormLayout(pnPrincipal);
    QLabel *lbAgencia = nullptr, *lbConta = nullptr, *lbBanco = nullptr;
    edCodigo = texto(form, pnPrincipal, QStringLiteral("Código"), 10);
    edAgencia = texto(form, pnPrincipal, QStringLiteral("Agência"), 20, &lbAgencia);
    edConta = texto(form, pnPrincipal, QStringLiteral("Conta"), 20, &lbConta);
    edBanco = texto(form, pnPrincipal, QStringLiteral("Banco"), 50, &lbBanco);
    edSaldo = new QDoubleSpinBox(pnPrincipal);
    edSaldo->setObjectName(QStringLiteral("edSaldo"));
    edSaldo->setDecimals(2);
    // A spin box accepts only 0 to 99.99 by default and would clamp larger amounts. The lower
    // limit is negative so that an overdrawn account can be entered.
    edSaldo->setRange(-99999999.99, 99999999.99);
    edSaldo->setButtonSymbols(QAbstractSpinBox::NoButtons);
    form->addRow(QStringLiteral("Saldo"), edSaldo);
    edObservacao = texto(form, pnPrincipal, QStringLiteral("Observação"), 100);
    edTitular = texto(form, pnPrincipal, QStringLiteral("Titular da Conta"), 50);
    cbStatus = comboStatus(pnPrincipal);
    form->addRow(QStringLiteral("Status"), cbStatus);
    // Only these three are required; the holder and the note may stay empty.
    Campo_Obrigatorio({lbAgencia, lbConta, lbBanco});
    Vincula(edCodigo, QStringLiteral("id_contacorrente"));
    Vincula(edAgencia, QStringLiteral("agencia"), QStringLiteral("Agência"), true);
    Vincula(edConta, QStringLiteral("conta"), QStringLiteral("Conta"), true);
    Vincula(edBanco, QStringLiteral("banco"), QStringLiteral("Banco"), true);
    Vincula(edObservacao, QStringLiteral("observacao"));
    Vincula(edTitular, QStringLiteral("titular"));
    Vincula(cbStatus, QStringLiteral("id_situacao"), QStringLiteral("Status"), true);
    edCodigo->setReadOnly(true);
    // The balance is not bound: it is typed only while inserting and written only by the insert.
    edSaldo->setEnabled(false);
    // Being unbound, the balance needs its own handler to follow the record each time values are
    // loaded.
    connect(&qrCadastro, &RegistroTabela::valoresCarregados, this, [this] { MostraSaldo(); });
    // The field opens for typing only while a record is being inserted and closes again on any
    // other state.
    connect(&qrCadastro, &RegistroTabela::stateChanged, this,
            [this] { edSaldo->setEnabled(qrCadastro.state() == EstadoRegistro::Inserindo); });
    teclas()->enterComoTab = true;
}

// A null balance shows as the default Currency, because QVariant returns a default-constructed
// value when it has nothing to convert.
void TfrmDetalheContaCorrente::MostraSaldo()
{
    edSaldo->setValue(qrCadastro.value(QStringLiteral("saldo")).value<Currency>().toDouble());
}

void TfrmDetalheContaCorrente::qrCadastroNewRecord()
{
    qrCadastro.setValue(QStringLiteral("id_contacorrente"), novoCodigo("contacorrente", "id_contacorrente", "id_empresa"));
    // Stored as a Currency inside the QVariant, the type MostraSaldo asks for when it reads the
    // value back.
    qrCadastro.setValue(QStringLiteral("saldo"), QVariant::fromValue(Currency()));
    qrCadastro.setValue(QStringLiteral("id_situacao"), 4);
}

// Takes the typed balance into the record only for an insert. When an existing account is edited,
// the spin box is ignored, so a balance changed elsewhere since the form was opened is not
// overwritten with the old figure.
void TfrmDetalheContaCorrente::qrCadastroBeforePost()
{
    const bool inserindo = qrCadastro.state() == EstadoRegistro::Inserindo;
    // Set again at every save, because one form can insert an account and later edit it, and the
    // last argument must follow the current state.
    qrCadastro.defineCampo(QStringLiteral("saldo"), QStringLiteral("Saldo"), false, inserindo);
    if (inserindo)
        qrCadastro.setValue(QStringLiteral("saldo"),
                            QVariant::fromValue(Currency::fromString(QString::number(edSaldo->value(), 'f', 2))));
    // The base class runs last, so that it sees the record with the balance already in it.
    TfrmModeloCadastroSimples::qrCadastroBeforePost();
}

// ---- POS terminals ----

TfrmDetalhePOS::TfrmDetalhePOS(QWidget *owner, int id_pos)
    : TfrmModeloCadastroSimples(owner, QStringLiteral("pos_001"), QString(), id_pos, true, true, true)
{
    setWindowTitle(QStringLiteral("Cadastro de POS"));
    // The parameter is called id_empresa although the column here is emp_001, the same parameter
    // name as in the other forms' queries.
    DefineCadastro(QStringLiteral("select * from pos where pos_001 = :pos_001 and emp_001 = :id_empresa"),
                   QStringLiteral("pos"), QStringLiteral("emp_001"));
    auto *form = new QFormLayout(pnPrincipal);
    edCodigo = texto(form, pnPrincipal, QStringLiteral("Código"), 10);
    edDescricao = texto(form, pnPrincipal, QStringLiteral("Descrição"), 60);
    edSerial = texto(form, pnPrincipal, QStringLiteral("Serial"), 20);
    // Bound without the required flag; qrCadastroBeforePost makes the checks with messages of its
    // own.
    Vincula(edCodigo, QStringLiteral("pos_001"));
    Vincula(edDescricao, QStringLiteral("descricao"));
    Vincula(edSerial, QStringLiteral("serial"));
    edCodigo->setReadOnly(true);
    enterSalva(this, edSerial);
}

void TfrmDetalhePOS::qrCadastroNewRecord()
{
    qrCadastro.setValue(QStringLiteral("pos_001"), novoCodigo("pos", "pos_001", "emp_001"));
}

// Text made only of spaces counts as empty. The description is checked first, so when both fields
// are missing it gets the message and the focus.
void TfrmDetalhePOS::qrCadastroBeforePost()
{
    exige(edDescricao, edDescricao->text().trimmed().isEmpty(), QStringLiteral("Preencha a Descrição!"));
    exige(edSerial, edSerial->text().trimmed().isEmpty(), QStringLiteral("Preencha o Serial!"));
}

// The base class starts the new record first; the focus then goes to the description, the first
// field that can be typed, as the code is read-only.
void TfrmDetalhePOS::btNovoClick()
{
    TfrmModeloCadastroSimples::btNovoClick();
    edDescricao->setFocus();
}

void TfrmDetalhePOS::btEditarClick()
{
    TfrmModeloCadastroSimples::btEditarClick();
    edDescricao->setFocus();
}

// The constructor gives the base class an empty status column, so there is no status by which to
// mark a terminal inactive, and the deletion goes through ExcluiSemInativar.
void TfrmDetalhePOS::btExcluirClick()
{
    ExcluiSemInativar(*this);
}

// ---- acquirers ----

TfrmDetalheAdquirentes::TfrmDetalheAdquirentes(QWidget *owner, int id_adquirente)
    : TfrmModeloCadastroSimples(owner, QStringLiteral("adq_001"), QString(), id_adquirente, true, true, true)
{
    setWindowTitle(QStringLiteral("Cadastro de Adquirentes"));
    // The request key is never read back: it is written only when a new one is typed.
    DefineCadastro(SelectSemSegredos(QStringLiteral("adquirentes"), {QStringLiteral("chave_requisicao")},
                                     QStringLiteral("adq_001 = :adq_001 and emp_001 = :id_empresa")),
                   QStringLiteral("adquirentes"), QStringLiteral("emp_001"));
    auto *form = new QFormLayout(pnPrincipal);
    edCodigo = texto(form, pnPrincipal, QStringLiteral("Código"), 10);
    cbPOS = new QComboBox(pnPrincipal);
    form->addRow(QStringLiteral("POS"), cbPOS);
    edDescricao = texto(form, pnPrincipal, QStringLiteral("Descrição"), 60);
    edCNPJ = texto(form, pnPrincipal, QStringLiteral("CNPJ"), 20);
    edChaveRequisicao = texto(form, pnPrincipal, QStringLiteral("Chave Requisição"), 50);
    edMerchantId = texto(form, pnPrincipal, QStringLiteral("Estabelecimento (MerchantID)"), 20);
    // Offers only the company's own terminals. The description is shown, while the item's data
    // carries the pos_001 that is stored in id_pos.
    const Result pos = conexao().exec(
        QStringLiteral("select pos_001, descricao from pos where emp_001 = :emp order by descricao"),
        Params{{QStringLiteral("emp"), RecProj().iEmp}});
    for (int i = 0; i < pos.rowCount(); ++i)
        cbPOS->addItem(pos.field(i, 1).asString(), pos.field(i, 0).asInt());
    // Qt selects the first item added to an empty combo. Clearing the selection keeps that
    // terminal from being taken unnoticed and lets the check before the post see that none was
    // chosen.
    cbPOS->setCurrentIndex(-1);
    Vincula(edCodigo, QStringLiteral("adq_001"));
    Vincula(cbPOS, QStringLiteral("id_pos"));
    Vincula(edDescricao, QStringLiteral("descricao"));
    Vincula(edCNPJ, QStringLiteral("cnpj"));
    Vincula(edMerchantId, QStringLiteral("merchantid"));
    // The key column is left out of the query, so it cannot be bound like the others: the field
    // has no stored value to show, and an empty one means that the key stays as it is.
    VinculaSegredo(*this, edChaveRequisicao, QStringLiteral("chave_requisicao"));
    edCodigo->setReadOnly(true);
    enterSalva(this, edMerchantId);
}

void TfrmDetalheAdquirentes::qrCadastroNewRecord()
{
    qrCadastro.setValue(QStringLiteral("adq_001"), novoCodigo("adquirentes", "adq_001", "emp_001"));
}

// The checks follow the order of the fields on the form, so the focus lands on the first one
// missing. Which fields are required depends on the state: the request key is demanded only for a
// new acquirer.
void TfrmDetalheAdquirentes::qrCadastroBeforePost()
{
    exige(cbPOS, cbPOS->currentIndex() < 0, QStringLiteral("Selecione o POS!"));
    exige(edDescricao, edDescricao->text().trimmed().isEmpty(), QStringLiteral("Preencha a Descrição!"));
    exige(edCNPJ, edCNPJ->text().trimmed().isEmpty(), QStringLiteral("Preencha o CNPJ!"));
    // An existing acquirer keeps its stored key when none is typed.
    exige(edChaveRequisicao,
          qrCadastro.state() == EstadoRegistro::Inserindo && edChaveRequisicao->text().trimmed().isEmpty(),
          QStringLiteral("Preencha a Chave Requisição!"));
    exige(edMerchantId, edMerchantId->text().trimmed().isEmpty(), QStringLiteral("Preencha o Estabelecimento!"));
}

// The terminal is the first field to fill in, so the focus goes there once the base class has
// started the new record.
void TfrmDetalheAdquirentes::btNovoClick()
{
    TfrmModeloCadastroSimples::btNovoClick();
    cbPOS->setFocus();
}

void TfrmDetalheAdquirentes::btEditarClick()
{
    TfrmModeloCadastroSimples::btEditarClick();
    cbPOS->setFocus();
}

// As with the terminals, no status column was given to the base class, so deleting does not fall
// back on marking the row inactive.
void TfrmDetalheAdquirentes::btExcluirClick()
{
    ExcluiSemInativar(*this);
}

// ---- expense groups ----

TfrmDetalheDespesas::TfrmDetalheDespesas(QWidget *owner, int id_despesa)
    : TfrmModeloCadastroSimples(owner, QStringLiteral("id_despesa"), QStringLiteral("id_situacao"), id_despesa, true,
                                true, true)
{
    setWindowTitle(QStringLiteral("Despesas"));
    DefineCadastro(QStringLiteral("select * from despesas where id_despesa = :id_despesa and id_empresa = :id_empresa"),
                   QStringLiteral("despesas"), QStringLiteral("id_empresa"));
    auto *form = new QFormLayout(pnPrincipal);
    QLabel *lbDescricao = nullptr;
    edCodigo = texto(form, pnPrincipal, QStringLiteral("Código"), 10);
    edDescricao = texto(form, pnPrincipal, QStringLiteral("Descrição"), 50, &lbDescricao);
    cbStatus = comboStatus(pnPrincipal);
    form->addRow(QStringLiteral("Status"), cbStatus);
    Campo_Obrigatorio({lbDescricao});
    Vincula(edCodigo, QStringLiteral("id_despesa"));
    // The required flag leaves the check to the base class, so this form needs no hook before the
    // post.
    Vincula(edDescricao, QStringLiteral("descricao"), QStringLiteral("Descrição"), true);
    Vincula(cbStatus, QStringLiteral("id_situacao"), QStringLiteral("Status"), true);
    edCodigo->setReadOnly(true);
}

void TfrmDetalheDespesas::qrCadastroNewRecord()
{
    qrCadastro.setValue(QStringLiteral("id_despesa"), novoCodigo("despesas", "id_despesa", "id_empresa"));
    qrCadastro.setValue(QStringLiteral("id_situacao"), 4);
}

// ---- lists ----

#define VANTORA_LISTA(Classe, Detalhe, titulo, chave)                                                              \
    Classe::Classe(QWidget *owner, const ListaTabelaUnica &lista)                                                  \
        : TfrmConsCadastro(owner, lista, QStringLiteral(titulo), QStringLiteral(chave),                           \
                           [](QWidget *o, int id) { return std::make_unique<Detalhe>(o, id); })                   \
    {                                                                                                              \
    }

// Each line defines one list's constructor, tying the list to its edit form. The title and key
// must be string literals, because QStringLiteral does not accept variables, and the key must be
// the column that the edit form itself uses as its key.
VANTORA_LISTA(TfrmConsConta, TfrmDetalheConta, "Contas", "id_conta")
VANTORA_LISTA(TfrmConsContaCorrente, TfrmDetalheContaCorrente, "Conta Corrente", "id_contacorrente")
VANTORA_LISTA(TfrmConsPOS, TfrmDetalhePOS, "POS", "pos_001")
VANTORA_LISTA(TfrmConsAdquirentes, TfrmDetalheAdquirentes, "Adquirentes", "adq_001")
VANTORA_LISTA(TfrmConsDespesas, TfrmDetalheDespesas, "Grupo de Despesas", "id_despesa")

#undef VANTORA_LISTA

} // namespace registers
