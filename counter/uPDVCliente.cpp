/*
 * Lets the operator name a registered customer for a sale, or only a document and a name, and
 * hands the choice back through public fields. A typed code, the search and the registration all
 * end in edClienteExit, which looks the customer up through abreCliente and has mostraCliente
 * refill the read-only boxes. m_aberto separates a lookup that found nobody from no lookup at all,
 * so a customer counts as found only when it is set and qrCliente has a row. The result fields
 * already change while the dialog is open, so a caller must read them only when Tag is 1.
 */
#include "counter/uPDVCliente.h"

#include "core/AppContext.h"
#include "core/Dialogs.h"
#include "core/Projeto.h"
#include "core/RegistroTelas.h"
#include "core/uBuscaRegistro.h"
#include "core/uFuncoes.h"
#include "counter/ControlesTela.h"

#include <QDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace counter {

using namespace core;

namespace {

// Both limits go to setMaxLength, which also cuts text set by code: a registered name longer than
// 100 characters is shortened when it is copied into the box.
constexpr int TamanhoCpf = 20;   // venda.cpf_cliente
constexpr int TamanhoNome = 100; // venda.nome_cliente

} // namespace

TfrmPDVCliente::TfrmPDVCliente(QWidget *owner, int id_cliente_, const QString &cpf_, const QString &nome_cliente_)
    : TfrmModelo(owner), id_cliente(id_cliente_), cpf(cpf_), nome_cliente(nome_cliente_)
{
    setWindowTitle(QStringLiteral("Venda - Cliente"));
    auto *raiz = new QVBoxLayout(pnPrincipal);
    raiz->setContentsMargins(0, 0, 0, 0);

    auto *entrada = new QFormLayout;
    auto *linhaCliente = new QHBoxLayout;
    edCliente = new QLineEdit(pnPrincipal);
    edCliente->setObjectName(QStringLiteral("edCliente"));
    btBuscaCliente = new QToolButton(pnPrincipal);
    btBuscaCliente->setObjectName(QStringLiteral("btBuscaCliente"));
    btBuscaCliente->setText(QStringLiteral("..."));
    // Without a focus policy the button does not take the focus from edCliente when clicked, so
    // the click alone does not trigger the lookup of a half-typed code. It also stays out of the
    // Tab order.
    btBuscaCliente->setFocusPolicy(Qt::NoFocus);
    linhaCliente->addWidget(edCliente);
    linhaCliente->addWidget(btBuscaCliente);
    linhaCliente->addStretch(1);
    entrada->addRow(QStringLiteral("Cliente"), linhaCliente);
    edCpf = new QLineEdit(pnPrincipal);
    edCpf->setObjectName(QStringLiteral("edCpf"));
    edCpf->setMaxLength(TamanhoCpf);
    entrada->addRow(QStringLiteral("CPF / CNPJ"), edCpf);
    edNome = new QLineEdit(pnPrincipal);
    edNome->setObjectName(QStringLiteral("edNome"));
    edNome->setMaxLength(TamanhoNome);
    entrada->addRow(QStringLiteral("Nome"), edNome);
    raiz->addLayout(entrada);

    auto *grEndereco = new QGroupBox(pnPrincipal);
    auto *g = new QGridLayout(grEndereco);
    edEndereco = somenteLeitura(grEndereco, "edEndereco");
    edNumero = somenteLeitura(grEndereco, "edNumero");
    edComplemento = somenteLeitura(grEndereco, "edComplemento");
    edBairro = somenteLeitura(grEndereco, "edBairro");
    edCidade = somenteLeitura(grEndereco, "edCidade");
    edCep = somenteLeitura(grEndereco, "edCep");
    edReferencia = somenteLeitura(grEndereco, "edReferencia");
    const QList<QPair<QString, QLineEdit *>> campos{
        {QStringLiteral("Endereço"), edEndereco}, {QStringLiteral("Número"), edNumero},
        {QStringLiteral("Complemento"), edComplemento}, {QStringLiteral("Bairro"), edBairro},
        {QStringLiteral("Cidade"), edCidade}, {QStringLiteral("CEP"), edCep},
        {QStringLiteral("Ponto de refrência"), edReferencia}};
    for (int i = 0; i < campos.size(); ++i) {
        // Each field takes two grid rows, label above box, in two columns. For i = 5 (CEP) the
        // label goes to row 4, column 1 and its box to row 5; i = 6 starts a new pair at row 6,
        // column 0.
        g->addWidget(new QLabel(campos[i].first, grEndereco), (i / 2) * 2, i % 2);
        g->addWidget(campos[i].second, (i / 2) * 2 + 1, i % 2);
    }
    raiz->addWidget(grEndereco);
    auto *resumo = new QHBoxLayout;
    lbPontos = new QLabel(pnPrincipal);
    lbNroVendas = new QLabel(pnPrincipal);
    lbTaxaDelivery = new QLabel(pnPrincipal);
    resumo->addWidget(lbPontos);
    resumo->addWidget(lbNroVendas);
    resumo->addWidget(lbTaxaDelivery);
    resumo->addStretch(1);
    raiz->addLayout(resumo);

    btCadastraCliente = novoBotao("btCadastraCliente", QStringLiteral("Cadastra Cliente"));
    btConfirma = novoBotao("btConfirma", QStringLiteral("Confirma"));
    btCancelar = novoBotao("btCancelar", QStringLiteral("Cancelar"));
    conecta(btCadastraCliente, this, &TfrmPDVCliente::btCadastraClienteClick);
    conecta(btConfirma, this, &TfrmPDVCliente::btConfirmaClick);
    conecta(btCancelar, this, &TfrmPDVCliente::btCancelarClick);
    conecta(btBuscaCliente, this, &TfrmPDVCliente::btBuscaClienteClick);
    connect(edCliente, &QLineEdit::editingFinished, this, [this] { guarded([this] { edClienteExit(); }); });
    connect(edCpf, &QLineEdit::editingFinished, this, [this] { guarded([this] { edCpfExit(); }); });
    connect(edNome, &QLineEdit::editingFinished, this, [this] { guarded([this] { edCpfExit(); }); });
    teclas()->enterComoTab = true;
    teclas()->antes = [this](QWidget *alvo, QKeyEvent *ev) { return FormKeyDown(alvo, ev); };
    resize(620, 360);

    // The sale's own document and name go in before the lookup, because abreCliente fills these
    // boxes from the register only when the document box is empty. The other order would replace
    // what the sale already carries.
    edCpf->setText(cpf);
    edNome->setText(nome_cliente);
    if (id_cliente > 0) {
        edCliente->setText(QString::number(id_cliente));
        edClienteExit();
    }
}

// Qt sends a show event each time the dialog is shown again, so m_mostrado keeps the lookup and
// the first focus to the first showing. Later showings leave what was typed alone.
void TfrmPDVCliente::showEvent(QShowEvent *ev)
{
    TfrmModelo::showEvent(ev);
    if (m_mostrado)
        return;
    m_mostrado = true;
    guarded([this] { abreCliente(id_cliente); });
    edCliente->setFocus();
}

void TfrmPDVCliente::abreCliente(int id)
{
    // nro_vendas is the count of the customer's sales with sit_001 = 1 plus one, so 7 of them show
    // as number 8. taxa_delivery takes the district's fee, else the company's default, else 0.00.
    // The left joins keep a customer who has no district.
    qrCliente = conexao().exec(
        QStringLiteral(
            "select c.cli_001 as id_cliente, c.emp_001 as id_empresa, c.cli_002 as nome, c.cli_012 as telefone1, "
            "c.cli_013 as telefone2, c.cli_004 as cpf, c.celular1, c.celular2, c.cli_014 as celular3, "
            "c.cep_004 as endereco, c.cli_008 as endereco_numero, c.cli_009 as endereco_complemento, "
            "c.cep_003 as bairro, c.cidade_desc as cidade, c.cep_002 as cep, c.cli_007 as endereco_referencia, "
            "coalesce(c.pontos_atuais, 0) as pontos_atuais, "
            "cast((select count(*) from venda v where v.cli_001 = c.cli_001 and v.emp_001 = c.emp_001 "
            "and v.sit_001 = 1) + 1 as integer) as nro_vendas, "
            "cast(coalesce(b.bai_003, e.taxadeliverypadrao, 0.00) as numeric(15, 2)) as taxa_delivery "
            "from clientes c "
            "left join bairro b on b.bai_001 = c.bai_001 and b.emp_001 = c.emp_001 "
            "left join empresas e on e.emp_001 = c.emp_001 "
            "where c.cli_001 = :id and c.emp_001 = :emp"),
        Params{{QStringLiteral("id"), id}, {QStringLiteral("emp"), RecProj().iEmp}});
    m_aberto = true;
    if (qrCliente.isEmpty()) {
        id_cliente = 0;
    } else {
        // Only the document box is tested, and both boxes are then filled together so that they
        // describe the same person. A name typed without a document is therefore replaced by the
        // registered one.
        if (edCpf->text().trimmed().isEmpty()) {
            edCpf->setText(qrCliente.field(0, QStringLiteral("cpf")).asString());
            edNome->setText(qrCliente.field(0, QStringLiteral("nome")).asString());
        }
        id_cliente = qrCliente.field(0, QStringLiteral("id_cliente")).asInt();
    }
    mostraCliente();
}

// Drops the result but leaves id_cliente and the document and name boxes as they are. The old id
// does not get out on confirmation, since btConfirmaClick works it out again from qrCliente.
void TfrmPDVCliente::fechaCliente()
{
    qrCliente = Result();
    m_aberto = false;
    mostraCliente();
}

void TfrmPDVCliente::mostraCliente()
{
    // A lookup without rows is shown like a closed one. campo then gives empty text instead of
    // reading row 0 of an empty result.
    const bool tem = m_aberto && !qrCliente.isEmpty();
    const auto campo = [&](const char *nome) { return tem ? qrCliente.field(0, QLatin1String(nome)).asString() : QString(); };
    edEndereco->setText(campo("endereco"));
    edNumero->setText(campo("endereco_numero"));
    edComplemento->setText(campo("endereco_complemento"));
    edBairro->setText(campo("bairro"));
    edCidade->setText(campo("cidade"));
    edCep->setText(campo("cep"));
    edReferencia->setText(campo("endereco_referencia"));
    if (!tem) {
        lbPontos->clear();
        lbNroVendas->clear();
        lbTaxaDelivery->clear();
        return;
    }
    lbPontos->setText(QStringLiteral("Pontos: ") + campo("pontos_atuais"));
    lbNroVendas->setText(QStringLiteral("Venda nº ") + campo("nro_vendas"));
    lbTaxaDelivery->setText(QStringLiteral("Taxa de entrega: R$ ")
                            + qrCliente.field(0, QStringLiteral("taxa_delivery")).asCurrency().toBr(2));
}

void TfrmPDVCliente::edClienteExit()
{
    const QString texto = edCliente->text().trimmed();
    if (texto.isEmpty()) {
        fechaCliente();
        return;
    }
    bool ok = false;
    const int id = texto.toInt(&ok);
    // A text that is not a whole number, such as "12a", is looked up as code 0 rather than
    // refused, so it shares the not found handling below.
    abreCliente(ok ? id : 0);
    // The code box is emptied before the message, so leaving it again takes the quiet empty path
    // instead of repeating the warning. The document and name boxes keep their text.
    if (qrCliente.isEmpty()) {
        id_cliente = 0;
        cpf.clear();
        nome_cliente.clear();
        edCliente->clear();
        aviso(QStringLiteral("Cliente não encontrado!"));
    }
}

// Only warns: an invalid number stays in the box and does not stop the confirmation. An empty box
// is accepted, and a number passes if either check recognises it.
void TfrmPDVCliente::edCpfExit()
{
    const QString documento = edCpf->text().trimmed();
    if (!documento.isEmpty() && !Valida_CPF(documento) && !Valida_CNPJ(documento))
        informacao(QStringLiteral("CPF/CNPJ inválido"));
}

// The inner select gives the columns plain names, which the filter and the outer list use without
// a table alias. Positions 2, 3 and 4 count from zero over the outer list: nome, telefone, cidade.
void TfrmPDVCliente::btBuscaClienteClick()
{
    // The company's active customers; the city is the typed one, else the name of the customer's city.
    TfrmBuscaRegistro busca(
        this,
        QStringLiteral("select cli_001, emp_001, nome, telefone, cidade from (select c.cli_001, c.emp_001, c.sit_001, "
                       "c.cli_002 as nome, c.cli_012 as telefone, "
                       "coalesce(nullif(trim(c.cidade_desc), ''), cid.cid_002) as cidade "
                       "from clientes c left join cidades cid on cid.cid_001 = c.cid_001) as busca_cliente "),
        {2, 3, 4}, {QStringLiteral("Nome"), QStringLiteral("Telefone"), QStringLiteral("Cidade")}, 0, 0,
        QStringLiteral("sit_001 = 4 and emp_001 = ") + QString::number(RecProj().iEmp));
    dialogs().exec(&busca);
    if (busca.Tag != 1)
        return;
    // The chosen code takes the same path as a typed one, so the lookup and the refill exist only
    // once.
    edCliente->setText(QString::number(busca.valor_retorno.toInt()));
    edClienteExit();
}

void TfrmPDVCliente::btCadastraClienteClick()
{
    ArgumentosTela args;
    args.owner = this;
    args.numero = 0; // a new customer
    // The pointer owns the dialog and destroys it on leaving the method, so the new code has to be
    // read from it before then.
    std::unique_ptr<QDialog> f(criaTela(QStringLiteral("TfrmDetalheCliente"), args));
    if (!f) {
        informacao(textoTelaIndisponivel());
        return;
    }
    dialogs().exec(f.get());
    // The registration screen reports the new customer through the property cli_001. A property
    // that was never set reads as 0, so a cancelled registration leaves the current customer in
    // place.
    const int novo = f->property("cli_001").toInt();
    if (novo <= 0)
        return;
    edCliente->setText(QString::number(novo));
    edClienteExit();
}

void TfrmPDVCliente::btConfirmaClick()
{
    // The id comes from the row found, not from the field, which can still hold an earlier
    // customer. With no row it is 0 and the sale carries only the typed document and name.
    id_cliente = m_aberto && !qrCliente.isEmpty() ? qrCliente.field(0, QStringLiteral("id_cliente")).asInt() : 0;
    cpf = edCpf->text();
    nome_cliente = edNome->text();
    Tag = 1;
    accept();
}

void TfrmPDVCliente::btCancelarClick()
{
    Tag = 0;
    reject();
}

// Returns true for the keys it has dealt with. Both go through the buttons' click(), which does
// nothing on a disabled button, so a key cannot do what its button would refuse.
bool TfrmPDVCliente::FormKeyDown(QWidget *, QKeyEvent *ev)
{
    switch (ev->key()) {
    case Qt::Key_F2:
        btBuscaCliente->click();
        return true;
    case Qt::Key_Escape:
        btCancelar->click();
        return true;
    default:
        return false;
    }
}

} // namespace counter
