/*
 * Edits the people count, the couvert counts, the CPF and the customer of one sale through a
 * single record, qrVenda, which the constructor opens and puts in edit mode. The spin boxes and
 * the CPF edit are tied to fields by m_vinculos, while the customer code takes its own path: typed
 * or picked, it is set in cli_001 and then cli_001Change shows the name and may fill the CPF.
 * Changes stay in the record until btSalvarClick posts them, and btCancelarClick drops them.
 */
#include "tables/uControleMesaPessoas.h"

#include "core/AppContext.h"
#include "core/Dialogs.h"
#include "core/Funcoes_XE.h"
#include "core/uBuscaRegistro.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace tables {

using namespace core;

namespace {
constexpr int MaximoPessoas = 99;
}

// Members are built in their order of declaration, so qrVenda exists by the time Vinculos takes
// it. The widgets and links are made before the record is opened at the end.
TfrmControleMesaPessoas::TfrmControleMesaPessoas(QWidget *owner, int id_venda, int id_empresa)
    : TfrmModelo(owner), qrVenda(conexao(), this), m_vinculos(new Vinculos(qrVenda)), m_idEmpresa(id_empresa)
{
    setWindowTitle(QStringLiteral("Controle de Mesa - Pessoas"));
    auto *raiz = new QVBoxLayout(pnPrincipal);
    auto *form = new QFormLayout;
    // The people count accepts more than 99 here so that "Salvar" can refuse it with its message.
    edPessoas = new QSpinBox(pnPrincipal);
    edPessoas->setObjectName(QStringLiteral("edPessoas"));
    edPessoas->setRange(1, 9999);
    form->addRow(QStringLiteral("Qtde. de pessoas"), edPessoas);
    raiz->addLayout(form);

    auto *couvert = new QGroupBox(QStringLiteral("Couvert"), pnPrincipal);
    auto *fc = new QFormLayout(couvert);
    edCouvertM = new QSpinBox(couvert);
    edCouvertM->setObjectName(QStringLiteral("edCouvertM"));
    edCouvertM->setRange(0, 100);
    edCouvertF = new QSpinBox(couvert);
    edCouvertF->setObjectName(QStringLiteral("edCouvertF"));
    edCouvertF->setRange(0, 100);
    fc->addRow(QStringLiteral("Masculino"), edCouvertM);
    fc->addRow(QStringLiteral("Feminino"), edCouvertF);
    raiz->addWidget(couvert);

    auto *fcli = new QFormLayout;
    edCpf = new QLineEdit(pnPrincipal);
    edCpf->setObjectName(QStringLiteral("edCpf"));
    edCpf->setMaxLength(11);
    fcli->addRow(QStringLiteral("CPF do cliente"), edCpf);
    auto *linhaCliente = new QHBoxLayout;
    edCodCliente = new QLineEdit(pnPrincipal);
    edCodCliente->setObjectName(QStringLiteral("edCodCliente"));
    // The upper limit keeps a typed code within the range of int, which edCodClienteExit relies on
    // when it calls toInt.
    edCodCliente->setValidator(new QIntValidator(0, 999999999, edCodCliente));
    btBuscaCliente = new QToolButton(pnPrincipal);
    btBuscaCliente->setText(QStringLiteral("..."));
    lbNomeCliente = new QLabel(pnPrincipal);
    linhaCliente->addWidget(edCodCliente);
    linhaCliente->addWidget(btBuscaCliente);
    linhaCliente->addWidget(lbNomeCliente, 1);
    fcli->addRow(QStringLiteral("Cliente"), linhaCliente);
    raiz->addLayout(fcli);

    btSalvar = novoBotao("btSalvar", QStringLiteral("Salvar"));
    btCancelar = novoBotao("btCancelar", QStringLiteral("Cancelar"));
    conecta(btSalvar, this, &TfrmControleMesaPessoas::btSalvarClick);
    conecta(btCancelar, this, &TfrmControleMesaPessoas::btCancelarClick);
    conecta(btBuscaCliente, this, &TfrmControleMesaPessoas::btBuscaClienteClick);
    // editingFinished comes with Enter or loss of focus, so the lookup does not run on each
    // keystroke.
    connect(edCodCliente, &QLineEdit::editingFinished, this, [this] { guarded([this] { edCodClienteExit(); }); });
    teclas()->enterComoTab = true;

    qrVenda.setSql(QStringLiteral("select ven_001, emp_001, nro_pessoas, nro_couvert_m, nro_couvert_f, cpf_cliente, cli_001 "
                                  "from venda where ven_001 = :ven_001 and emp_001 = :emp_001"));
    qrVenda.setTabela(QStringLiteral("venda"), {QStringLiteral("ven_001"), QStringLiteral("emp_001")});
    // edCodCliente is left out of the links on purpose of its handling: a new code needs the
    // lookup, so edCodClienteExit and cli_001Change move it between the edit and cli_001.
    m_vinculos->vincula(edPessoas, QStringLiteral("nro_pessoas"));
    m_vinculos->vincula(edCouvertM, QStringLiteral("nro_couvert_m"));
    m_vinculos->vincula(edCouvertF, QStringLiteral("nro_couvert_f"));
    m_vinculos->vincula(edCpf, QStringLiteral("cpf_cliente"));
    qrVenda.bind(QStringLiteral("ven_001"), id_venda);
    qrVenda.bind(QStringLiteral("emp_001"), id_empresa);
    qrVenda.open();
    qrVenda.edit();
    // The first call shows the customer already on the sale without reporting an unknown code. It
    // can also change the record, putting 0 for a code not found or filling an empty CPF, so it
    // has to come after edit().
    aviso = false;
    cli_001Change();
    aviso = true;
}

void TfrmControleMesaPessoas::showEvent(QShowEvent *ev)
{
    TfrmModelo::showEvent(ev);
    edPessoas->setFocus();
}

void TfrmControleMesaPessoas::btBuscaClienteClick()
{
    TfrmBuscaRegistro busca(this, QStringLiteral(" select cli_001, cli_002, cli_012, cli_013, fn_situacoes(sit_001) from clientes "),
                            {0, 1, 2, 3, 4},
                            {QStringLiteral("Código"), QStringLiteral("Cliente"), QStringLiteral("Telefone 1"),
                             QStringLiteral("Telefone 2"), QStringLiteral("Status")},
                            1, 0, QStringLiteral(" sit_001=4 and emp_001=") + QString::number(m_idEmpresa), 800, 500);
    dialogs().exec(&busca);
    // Only a Tag of 1 counts as a choice; otherwise the customer on the sale stays as it was.
    if (busca.Tag != 1)
        return;
    qrVenda.setValue(QStringLiteral("cli_001"), busca.valor_retorno.toInt());
    cli_001Change();
}

void TfrmControleMesaPessoas::edCodClienteExit()
{
    const QString codigo = edCodCliente->text().trimmed();
    const QVariant atual = qrVenda.value(QStringLiteral("cli_001"));
    const QVariant novo = codigo.isEmpty() ? QVariant() : QVariant(codigo.toInt());
    // Leaving the edit without a change must not repeat the lookup. Null and 0 both convert to 0,
    // so nullness is compared as well: with 0 in the record and an empty edit, the values match
    // but the nullness differs, and the field becomes null.
    if (atual.toInt() == novo.toInt() && atual.isNull() == novo.isNull())
        return;
    qrVenda.setValue(QStringLiteral("cli_001"), novo);
    cli_001Change();
}

void TfrmControleMesaPessoas::cli_001Change()
{
    const QVariant cliente = qrVenda.value(QStringLiteral("cli_001"));
    // No customer (null, or the 0 a sale is opened with): no lookup.
    if (cliente.isNull() || cliente.toInt() == 0) {
        lbNomeCliente->clear();
        edCodCliente->clear();
        return;
    }
    edCodCliente->setText(QString::number(cliente.toInt()));
    // Receives the code that the lookup accepted; it is still 0 afterwards when there was no
    // match, and the sale is then left without a customer.
    int codigo = 0;
    LookupBuscaExit(codigo, edCodCliente, lbNomeCliente,
                    QStringLiteral("select cli_002 from clientes where cli_001=%d and emp_001=") + QString::number(m_idEmpresa),
                    QStringLiteral("Cliente"), aviso);
    if (codigo == 0) {
        qrVenda.setValue(QStringLiteral("cli_001"), 0);
        return;
    }
    // Brings what is typed in the linked widgets into the record first, so that a CPF entered by
    // hand is seen by the next test and is not replaced by the customer's own.
    m_vinculos->grava();
    if (!qrVenda.asString(QStringLiteral("cpf_cliente")).trimmed().isEmpty())
        return;
    const Result r = conexao().exec(QStringLiteral("select cli_004 from clientes where cli_001 = :cliente and emp_001 = :emp"),
                                    Params{{QStringLiteral("cliente"), codigo}, {QStringLiteral("emp"), m_idEmpresa}});
    // The document goes in as digits; one longer than the CPF edit (a company's CNPJ) is not cut short.
    QString documento = r.isEmpty() ? QString() : r.field(0, 0).asString();
    documento.remove(QRegularExpression(QStringLiteral("[^0-9]")));
    if (!documento.isEmpty() && documento.size() <= edCpf->maxLength())
        qrVenda.setValue(QStringLiteral("cpf_cliente"), documento);
}

void TfrmControleMesaPessoas::btSalvarClick()
{
    // Moving the focus on ends the edit in progress, so a customer code just typed goes through
    // edCodClienteExit before the record is posted.
    focaProximo(this);
    m_vinculos->grava();
    // With 120 people the message appears, the field is set to 99 and the dialog stays open with
    // nothing posted, so the user can look at the new count.
    if (qrVenda.asInt(QStringLiteral("nro_pessoas")) > MaximoPessoas) {
        informacao(QStringLiteral("Número máximo de pessoas é 99!"));
        qrVenda.setValue(QStringLiteral("nro_pessoas"), MaximoPessoas);
        return;
    }
    qrVenda.post();
    accept();
}

void TfrmControleMesaPessoas::btCancelarClick()
{
    // Ends the edit mode begun in the constructor, discarding the changes held in the record.
    qrVenda.cancel();
    reject();
}

} // namespace tables
