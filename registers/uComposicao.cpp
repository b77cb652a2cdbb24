/*
 * Edits one ingredient of the current company and opens that form from a searchable list. The
 * constructor builds the fields, fills the two combos and binds widgets to columns of qrCadastro,
 * whose signals then refresh the sector balance and the stock button. Saving runs inside a
 * transaction: defaults are filled before the post, and product costs may be recalculated after
 * it. The sector balance is not a bound column; it is queried separately for the selected sector.
 */
#include "registers/uComposicao.h"

#include "core/Funcao_DB.h"
#include "core/Projeto.h"
#include "core/uFuncoesEstoque.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

namespace registers {

using namespace core;

namespace {

// Decimals are set before the range because QDoubleSpinBox rounds its limits to the current
// precision. With the default 2 decimals, a maximum of 99999999.999 would become 100000000.00.
QDoubleSpinBox *numero(QWidget *parent, int casas, double maximo)
{
    auto *e = new QDoubleSpinBox(parent);
    e->setDecimals(casas);
    e->setRange(0, maximo);
    e->setButtonSymbols(QAbstractSpinBox::NoButtons);
    return e;
}

} // namespace

TfrmDetalheComposicao::TfrmDetalheComposicao(QWidget *owner, int id_composicao)
    : TfrmModeloCadastroSimples(owner, QStringLiteral("id_composicao"), QStringLiteral("id_situacao"), id_composicao,
                                true, true, true)
{
    setWindowTitle(QStringLiteral("Cadastro de Ingrediente/Item de Composição"));
    DefineCadastro(QStringLiteral("select * from composicao where id_composicao = :id_composicao and id_empresa = :id_empresa"),
                   QStringLiteral("composicao"), QStringLiteral("id_empresa"));
    auto *form = new QFormLayout(pnPrincipal);
    edCodigo = new QLineEdit(pnPrincipal);
    edDescricao = new QLineEdit(pnPrincipal);
    edDescricao->setMaxLength(100);
    edValorCusto = numero(pnPrincipal, 2, 99999999.99); // a minimum of 0: the minus key does nothing
    edEstoqueMinimo = numero(pnPrincipal, 3, 99999999.999);
    cbUnidade = new QComboBox(pnPrincipal);
    edRendimento = numero(pnPrincipal, 2, 99999.99);
    edCodigoRef = new QLineEdit(pnPrincipal);
    edCodigoRef->setMaxLength(50);
    cbSetor = new QComboBox(pnPrincipal);
    edEstoqueSetor = new QLineEdit(pnPrincipal);
    edEstoqueSetor->setReadOnly(true);
    edEstoqueSetor->setEnabled(false);
    btMovEstoque = novoBotao("btMovEstoque", QStringLiteral("Mov. Estoque"));
    auto *lbUnidade = new QLabel(QStringLiteral("Unidade de Medida"), pnPrincipal);
    auto *lbSetor = new QLabel(QStringLiteral("Setor de estoque"), pnPrincipal);
    form->addRow(QStringLiteral("Código"), edCodigo);
    form->addRow(QStringLiteral("Descrição"), edDescricao);
    form->addRow(QStringLiteral("Valor Custo"), edValorCusto);
    form->addRow(QStringLiteral("Estoque Mínimo"), edEstoqueMinimo);
    form->addRow(lbUnidade, cbUnidade);
    form->addRow(QStringLiteral("Rendimento %"), edRendimento);
    form->addRow(QStringLiteral("Código de Referência"), edCodigoRef);
    form->addRow(lbSetor, cbSetor);
    form->addRow(QStringLiteral("Estoque no setor"), edEstoqueSetor);
    Campo_Obrigatorio({lbUnidade, lbSetor});

    // The combos are filled before they are bound, so a stored id has an item to match.
    CarregaListas();
    Vincula(edCodigo, QStringLiteral("id_composicao"));
    Vincula(edDescricao, QStringLiteral("descricao"), QStringLiteral("Descrição"));
    Vincula(edValorCusto, QStringLiteral("valor_custo"));
    Vincula(edEstoqueMinimo, QStringLiteral("estoque_minimo"));
    Vincula(cbUnidade, QStringLiteral("id_unidade"), QStringLiteral("id_unidade"), true);
    Vincula(edRendimento, QStringLiteral("rendimento"));
    Vincula(edCodigoRef, QStringLiteral("codigo_ref"));
    Vincula(cbSetor, QStringLiteral("id_setor"), QStringLiteral("Setor"), true);
    edCodigo->setReadOnly(true);

    // Connected only after the lists are loaded and bound, so filling the combo does not run the
    // balance query for each index change.
    connect(cbSetor, &QComboBox::currentIndexChanged, this, [this] { MostraSaldoSetor(); });
    connect(&qrCadastro, &RegistroTabela::valoresCarregados, this, [this] {
        MostraSaldoSetor();
        ValidaMovEstoque();
    });
    connect(&qrCadastro, &RegistroTabela::stateChanged, this, [this] { ValidaMovEstoque(); });
    // The company flag is tested when the post happens, not when this handler is assigned. The id
    // comes from the row just posted.
    qrCadastro.afterPost = [this] {
        if (m_atualizaCusto)
            AtualizaPrecoCustoMaterialPelaComposicao(conexao(), sessaoAtual(), qrCadastro.asInt(QStringLiteral("id_composicao")));
    };
    conecta(btMovEstoque, this, &TfrmDetalheComposicao::btMovEstoqueClick);
    teclas()->enterComoTab = true;
    // Sets the button's initial state, since the signals above only report later changes.
    ValidaMovEstoque();
}

// Runs once, from the constructor, so changes to units, sectors or the company's cost flag appear
// only in a form opened afterwards.
void TfrmDetalheComposicao::CarregaListas()
{
    const Params emp{{QStringLiteral("emp"), RecProj().iEmp}};
    const Result u = conexao().exec(QStringLiteral("select uni_001, uni_003 || ' - ' || uni_002 from unidades "
                                                   "where emp_001 = :emp and sit_001 = 4 order by uni_002"),
                                    emp);
    // The label joins uni_003 and uni_002, as in "KG - QUILO", but the order follows uni_002. The
    // item data holds the id that is stored.
    for (int i = 0; i < u.rowCount(); ++i)
        cbUnidade->addItem(u.field(i, 1).asString(), u.field(i, 0).asInt());
    const Result s = conexao().exec(
        QStringLiteral("select id_setor, descricao from setor_estoque where id_empresa = :emp order by id_setor"), emp);
    for (int i = 0; i < s.rowCount(); ++i)
        cbSetor->addItem(s.field(i, 1).asString(), s.field(i, 0).asInt());
    // Qt selects the first item added to an empty combo. Clearing the index keeps a required field
    // from looking already chosen.
    cbUnidade->setCurrentIndex(-1);
    cbSetor->setCurrentIndex(-1);
    const Result f = conexao().exec(
        QStringLiteral("select b_atualiza_custo_material_composicao from empresas where emp_001 = :emp"), emp);
    // Without a company row the flag stays false and saving leaves product costs alone.
    m_atualizaCusto = !f.isEmpty() && f.field(0, 0).asBool();
}

// Reads the balance by ingredient, sector and company. With no sector selected or no matching row,
// the default Quantity is shown, so a previous sector's figure never lingers.
void TfrmDetalheComposicao::MostraSaldoSetor()
{
    const int id = qrCadastro.asInt(QStringLiteral("id_composicao"));
    Quantity saldo;
    if (id > 0 && cbSetor->currentIndex() >= 0) {
        const Result r = conexao().exec(
            QStringLiteral("select quantidade from setor_estoque_composicao where id_composicao = :id "
                           "and id_setor = :setor and id_empresa = :emp"),
            Params{{QStringLiteral("id"), id},
                   {QStringLiteral("setor"), cbSetor->currentData()},
                   {QStringLiteral("emp"), RecProj().iEmp}});
        if (!r.isEmpty())
            saldo = r.field(0, 0).asQuantity();
    }
    edEstoqueSetor->setText(saldo.toBr(3));
}

// Stock can be moved only for a loaded row that is not being inserted or edited, so a movement
// never refers to an unsaved ingredient.
void TfrmDetalheComposicao::ValidaMovEstoque()
{
    btMovEstoque->setEnabled(qrCadastro.state() == EstadoRegistro::Navegando && !qrCadastro.isEmpty());
}

void TfrmDetalheComposicao::qrCadastroNewRecord()
{
    // The id is requested for the current company, which is why queries here pair id_composicao
    // with id_empresa.
    qrCadastro.setValue(QStringLiteral("id_composicao"),
                        NovoId(QStringLiteral("composicao"), QStringLiteral("id_composicao"), RecProj().iEmp,
                               QStringLiteral("id_empresa")));
    qrCadastro.setValue(QStringLiteral("rendimento"), QVariant::fromValue(Currency::fromString(QStringLiteral("100"))));
    qrCadastro.setValue(QStringLiteral("id_situacao"), 4);
}

// The base step runs first; the defaults below apply only if it returns normally.
void TfrmDetalheComposicao::qrCadastroBeforePost()
{
    TfrmModeloCadastroSimples::qrCadastroBeforePost();
    // A blank reference takes the ingredient's own id: id 57 with only spaces typed is stored as
    // "57". Trimming serves the test alone, so other text keeps its spaces.
    if (qrCadastro.asString(QStringLiteral("codigo_ref")).trimmed().isEmpty())
        qrCadastro.setValue(QStringLiteral("codigo_ref"), qrCadastro.asString(QStringLiteral("id_composicao")));
    // Forces the status on insertion only; editing an existing row keeps the status it has.
    if (qrCadastro.state() == EstadoRegistro::Inserindo)
        qrCadastro.setValue(QStringLiteral("id_situacao"), 4);
}

void TfrmDetalheComposicao::btSalvarClick()
{
    // The row and the costs of the products made of it are written together.
    SalvaEmTransacao(*this, [this] { TfrmModeloCadastroSimples::btSalvarClick(); });
    // Runs after the transaction has finished, because the balance is outside the bound fields. An
    // exception while saving skips it.
    MostraSaldoSetor();
}

void TfrmDetalheComposicao::btMovEstoqueClick()
{
    // Calling this method directly bypasses the disabled button, so the state is checked again
    // here.
    if (!btMovEstoque->isEnabled())
        return;
    // The row is read again only when the movement form returns true.
    if (AbreMovimentoEstoque(this, QStringLiteral("C"), qrCadastro.asInt(QStringLiteral("id_composicao"))))
        qrCadastro.refresh();
}

// The list opens its edit form through this factory, which receives the id_composicao of the
// chosen row and hands ownership to the caller.
TfrmConsComposicao::TfrmConsComposicao(QWidget *owner, const ListaTabelaUnica &lista)
    : TfrmConsCadastro(owner, lista, QStringLiteral("Ingredientes"), QStringLiteral("id_composicao"),
                       [](QWidget *o, int id) { return std::make_unique<TfrmDetalheComposicao>(o, id); })
{
}

} // namespace registers
