/*
 * Reprices many products at once: a filter loads them with proposed new prices, the user ticks and
 * corrects rows, and confirming writes them. The vector m_linhas holds the working data, and the
 * grid is only a picture of it redrawn by mostraLista, so ticks and edits go into the vector. Grid
 * row i must stay m_linhas[i]; sorting the grid alone would break that. The adjustment type is
 * fixed in m_opcao when the list is loaded, and nothing reaches the database before
 * btConfirmaClick.
 */
#include "registers/uProdutoReajustePreco.h"

#include "core/CampoNumero.h"
#include "core/AppContext.h"
#include "core/Projeto.h"
#include "core/Funcao_DB.h"
#include "core/uBuscaRegistro.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace core;

namespace registers {

namespace {

// The order must follow the values of OpcaoReajuste, because opcaoEscolhida turns the index of the
// checked button straight into that enum.
const char *const kOpcoes[6] = {"Preço de venda",
                                "Preço de venda a prazo",
                                "Preço de custo",
                                "Preço de venda com base no preço de custo",
                                "Preço de venda a prazo com base no preço de custo",
                                "Preço de custo mantendo margem para venda"};

// The flags leave out editing, so a price cannot be typed into the grid and changes only through
// the edit panel, where it is checked.
QTableWidgetItem *celula(const QString &texto, bool numero = true)
{
    auto *i = new QTableWidgetItem(texto);
    i->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    if (numero)
        i->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return i;
}

} // namespace

TfrmProdutoReajustePreco::TfrmProdutoReajustePreco(QWidget *owner) : TfrmModelo(owner)
{
    setWindowTitle(QStringLiteral("Reajuste de Preço"));
    resize(1280, 700); // the screen's edge limits it; the grid's ten columns show whole
    auto *lay = new QVBoxLayout(pnPrincipal);
    auto *filtros = new QGroupBox(QStringLiteral("Filtros"), pnPrincipal);
    auto *g = new QGridLayout(filtros);
    g->addWidget(new QLabel(QStringLiteral("Código do Produto"), filtros), 0, 0);
    edCodigo = new QLineEdit(filtros);
    edCodigo->setObjectName(QStringLiteral("edCodigo"));
    g->addWidget(edCodigo, 0, 1);
    btBuscaProduto = new QPushButton(QStringLiteral("..."), filtros);
    btBuscaProduto->setToolTip(QStringLiteral("Pesquisar Produto"));
    g->addWidget(btBuscaProduto, 0, 2);
    lbDescricao = new QLabel(filtros);
    g->addWidget(lbDescricao, 0, 3, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Categoria"), filtros), 1, 0);
    cbCategoria = new QComboBox(filtros);
    g->addWidget(cbCategoria, 1, 1, 1, 2);
    ckSomenteAtivos = new QCheckBox(QStringLiteral("Somente Ativos"), filtros);
    ckSomenteAtivos->setChecked(true);
    g->addWidget(ckSomenteAtivos, 1, 3);
    auto *tipos = new QGroupBox(QStringLiteral("Tipo de ajuste"), filtros);
    auto *gt = new QVBoxLayout(tipos);
    // The buttons share the parent tipos, which is what makes Qt keep just one of them checked.
    for (int i = 0; i < 6; ++i) {
        rbTipoAjuste[i] = new QRadioButton(QString::fromUtf8(kOpcoes[i]), tipos);
        gt->addWidget(rbTipoAjuste[i]);
    }
    rbTipoAjuste[0]->setChecked(true);
    g->addWidget(tipos, 2, 0, 1, 4);
    g->addWidget(new QLabel(QStringLiteral("Ajuste"), filtros), 3, 0);
    edAjuste = new CampoNumero(filtros, QStringLiteral("Ajuste"), TipoNumero::Percentual);
    edAjuste->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    edAjuste->setAceitaVazio(true);
    edAjuste->setText(QStringLiteral("0,00"));
    g->addWidget(edAjuste, 3, 1);
    g->addWidget(new QLabel(QStringLiteral("%"), filtros), 3, 2);
    btFiltrar = new QPushButton(QStringLiteral("Filtrar"), filtros);
    g->addWidget(btFiltrar, 3, 3);
    lay->addWidget(filtros);

    gridProdutos = new QTableWidget(0, NumColunas, pnPrincipal);
    gridProdutos->setHorizontalHeaderLabels({QString(), QStringLiteral("Código"), QStringLiteral("Descrição"),
                                             QStringLiteral("Valor Custo"), QStringLiteral("Valor Venda"),
                                             QStringLiteral("Valor Prazo"), QStringLiteral("Margem"),
                                             QStringLiteral("Novo Valor Custo"), QStringLiteral("Novo Valor Venda"),
                                             QStringLiteral("Novo Valor Prazo")});
    gridProdutos->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridProdutos->setSelectionMode(QAbstractItemView::SingleSelection);
    gridProdutos->horizontalHeader()->setSectionResizeMode(ColDescricao, QHeaderView::Stretch);
    gridProdutos->horizontalHeader()->setMinimumSectionSize(40);
    gridProdutos->setColumnWidth(0, 24); // the tick column
    lay->addWidget(gridProdutos, 1);

    auto *edicao = new QGroupBox(QStringLiteral("Alterar Valores"), pnPrincipal);
    auto *ge = new QGridLayout(edicao);
    const char *rotulos[4] = {"Margem", "Valor de Custo", "Valor de Venda", "Valor a Prazo"};
    // Addresses of the member pointers, so that the loop can both create each field and store it
    // in its member.
    QLineEdit **campos[4] = {&edMargem, &edValorCusto, &edValorVenda, &edValorPrazo};
    for (int i = 0; i < 4; ++i) {
        ge->addWidget(new QLabel(QString::fromLatin1(rotulos[i]), edicao), 0, i);
        *campos[i] = new QLineEdit(edicao);
        ge->addWidget(*campos[i], 1, i);
    }
    btEditar = new QPushButton(QStringLiteral("Editar"), edicao);
    btSalvar = new QPushButton(QStringLiteral("Salvar"), edicao);
    btCancelarEdicao = new QPushButton(QStringLiteral("Cancelar"), edicao);
    ge->addWidget(btEditar, 1, 4);
    ge->addWidget(btSalvar, 1, 5);
    ge->addWidget(btCancelarEdicao, 1, 6);
    lay->addWidget(edicao);

    btConfirma = novoBotao("btConfirma", QStringLiteral("Confirma"));
    btCancelar = novoBotao("btCancelar", QStringLiteral("Cancelar"));

    conecta(btFiltrar, this, &TfrmProdutoReajustePreco::btFiltrarClick);
    conecta(btBuscaProduto, this, &TfrmProdutoReajustePreco::btBuscaProdutoClick);
    conecta(btEditar, this, &TfrmProdutoReajustePreco::btEditarClick);
    conecta(btSalvar, this, &TfrmProdutoReajustePreco::btSalvarClick);
    conecta(btCancelarEdicao, this, &TfrmProdutoReajustePreco::btCancelarEdicaoClick);
    conecta(btConfirma, this, &TfrmProdutoReajustePreco::btConfirmaClick);
    connect(btCancelar, &QPushButton::clicked, this, &QDialog::reject);
    teclas()->enterComoTab = true;
    connect(edCodigo, &QLineEdit::editingFinished, this, [this] { guarded([this] { edCodigoExit(); }); });
    // Takes the user's tick into m_linhas. While mostraLista fills the grid this signal fires as
    // well, and m_preenchendo makes the handler ignore it.
    connect(gridProdutos, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *i) {
        if (!m_preenchendo && i->column() == ColMarca && i->row() < m_linhas.size())
            m_linhas[i->row()].marcado = i->checkState() == Qt::Checked;
    });

    // The item data 0 goes into the filter as the category when all are wanted; the real
    // categories carry their own ids.
    cbCategoria->addItem(QStringLiteral("(TODAS)"), 0);
    const Result r = conexao().exec(QStringLiteral("select cat_001, cat_002 from categoria where emp_001 = :emp order by cat_002"),
                                    Params{{QStringLiteral("emp"), RecProj().iEmp}});
    for (int i = 0; i < r.rowCount(); ++i)
        cbCategoria->addItem(r.field(i, 1).asString(), r.field(i, 0).asInt());
    cbCategoria->setCurrentIndex(0);
    // Needs the edit fields, the three edit buttons and the grid to exist, so it comes at the end.
    // With no rows loaded it leaves Editar disabled too.
    estadoEdicao(false);
}

OpcaoReajuste TfrmProdutoReajustePreco::opcaoEscolhida() const
{
    for (int i = 0; i < 6; ++i)
        if (rbTipoAjuste[i]->isChecked())
            return OpcaoReajuste(i);
    return OpcaoReajuste::Venda;
}

void TfrmProdutoReajustePreco::btFiltrarClick()
{
    const Currency ajuste = edAjuste->valor();
    // Both limits are accepted, so 0 and 1000 pass. An adjustment of 0 still loads the list, and
    // its rows can then be changed by hand.
    if (ajuste < Currency() || ajuste > Currency::fromInt(1000)) {
        aviso(QStringLiteral("Valor inválido!"));
        edAjuste->setFocus();
        return;
    }
    // Kept for the whole life of the list: the visible columns and the check at Confirma use it.
    // Choosing another radio button has no effect on loaded rows until the next Filtrar.
    m_opcao = opcaoEscolhida();
    FiltroReajuste f;
    f.codigo = edCodigo->text();
    f.categoria = cbCategoria->currentData().toInt();
    f.somenteAtivos = ckSomenteAtivos->isChecked();
    m_linhas = listaReajuste(conexao(), RecProj().iEmp, f, m_opcao, ajuste);
    // True even when the filter found nothing; it records that a load took place, not that there
    // are rows.
    m_carregada = true;
    mostraLista();
}

// Redraws the whole grid from m_linhas and leaves edit mode. Call it after any change to the
// vector, and select the wanted row again afterwards, since it goes back to the first.
void TfrmProdutoReajustePreco::mostraLista()
{
    // Putting items into the grid emits itemChanged, so the flag must be up before the first one
    // and come down only after the last.
    m_preenchendo = true;
    gridProdutos->setRowCount(m_linhas.size());
    for (int i = 0; i < m_linhas.size(); ++i) {
        const LinhaReajuste &l = m_linhas[i];
        auto *marca = new QTableWidgetItem;
        marca->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        marca->setCheckState(l.marcado ? Qt::Checked : Qt::Unchecked);
        gridProdutos->setItem(i, ColMarca, marca);
        gridProdutos->setItem(i, ColCodigo, celula(l.cod_ref, false));
        gridProdutos->setItem(i, ColDescricao, celula(l.descricao, false));
        // The order must match the seven adjacent columns from ColCusto on: c = 0 is the current
        // cost, c = 3 the margin and c = 6 the new term price.
        const Currency valores[] = {l.valor_custo, l.valor_venda, l.valor_venda2, l.margem,
                                    l.valor_custo_reajustado, l.valor_venda_reajustado, l.valor_prazo_reajustado};
        for (int c = 0; c < 7; ++c)
            gridProdutos->setItem(i, ColCusto + c, celula(valores[c].toBr(2)));
    }
    // Shows only the new-price columns that belong to the option the list was loaded with. The
    // hidden ones are still filled and can still be edited below.
    const ColunasReajuste cols = colunasReajuste(m_opcao);
    gridProdutos->setColumnHidden(ColNovoCusto, !cols.custo);
    gridProdutos->setColumnHidden(ColNovaVenda, !cols.venda);
    gridProdutos->setColumnHidden(ColNovoPrazo, !cols.prazo);
    m_preenchendo = false;
    if (!m_linhas.isEmpty())
        gridProdutos->selectRow(0);
    estadoEdicao(false);
}

// Switches between browsing and editing one row. It looks at m_linhas to decide on Editar, so the
// vector must be up to date before the call.
void TfrmProdutoReajustePreco::estadoEdicao(bool editando)
{
    btEditar->setEnabled(!editando && !m_linhas.isEmpty());
    btSalvar->setEnabled(editando);
    btCancelarEdicao->setEnabled(editando);
    for (QLineEdit *e : {edMargem, edValorCusto, edValorVenda, edValorPrazo}) {
        e->setEnabled(editando);
        if (!editando)
            e->clear();
    }
    // Locked during an edit so that the user cannot move to another row: btSalvarClick writes to
    // whichever row is current.
    gridProdutos->setEnabled(!editando);
}

void TfrmProdutoReajustePreco::btEditarClick()
{
    const int row = gridProdutos->currentRow();
    if (m_linhas.isEmpty() || row < 0)
        return;
    const LinhaReajuste &l = m_linhas[row];
    estadoEdicao(true);
    // The panel starts from the proposed prices, not the current ones; the margin has no proposed
    // counterpart and is shown as it stands.
    edMargem->setText(l.margem.toBr(2, false));
    edValorCusto->setText(l.valor_custo_reajustado.toBr(2, false));
    edValorVenda->setText(l.valor_venda_reajustado.toBr(2, false));
    edValorPrazo->setText(l.valor_prazo_reajustado.toBr(2, false));
    edMargem->setFocus();
}

// Puts the four typed values into the current row in memory; the database is untouched. All four
// are read before the row is changed, so a refused field leaves it as it was and the edit stays
// open.
void TfrmProdutoReajustePreco::btSalvarClick()
{
    const int row = gridProdutos->currentRow();
    if (row < 0 || row >= m_linhas.size())
        return;
    QLineEdit *campos[4] = {edMargem, edValorCusto, edValorVenda, edValorPrazo};
    Currency valores[4];
    for (int i = 0; i < 4; ++i) {
        if (campos[i]->text().trimmed().isEmpty()) {
            aviso(QStringLiteral("É necessário informar todos os valores!"));
            campos[i]->setFocus();
            return;
        }
        // The format accepts a minus sign, so a negative number is read and then refused by the
        // test below, with the same message as unreadable text. Zero is accepted.
        const std::optional<Currency> v = leNumero(campos[i]->text(), FormatoNumero::moeda().comSinal(), QString());
        if (!v || v->isNegative()) {
            aviso(QStringLiteral("Valor inválido!"));
            campos[i]->setFocus();
            return;
        }
        valores[i] = v->round2();
    }
    // The values arrive in the order of campos: margin, cost, sale, term. They are stored as
    // typed; changing the margin here does not recalculate a price.
    LinhaReajuste &l = m_linhas[row];
    l.margem = valores[0];
    l.valor_custo_reajustado = valores[1];
    l.valor_venda_reajustado = valores[2];
    l.valor_prazo_reajustado = valores[3];
    mostraLista();
    // The redraw selected the first row, so the edited one is selected again to keep the user's
    // place.
    gridProdutos->selectRow(row);
}

void TfrmProdutoReajustePreco::btCancelarEdicaoClick()
{
    estadoEdicao(false);
}

// Forgets the list after a write. With m_carregada false a second Confirma is turned away instead
// of applying the same rows again. The adjustment, its type and the active-only tick keep their
// values for the next filter.
void TfrmProdutoReajustePreco::limpaLista()
{
    m_linhas.clear();
    m_carregada = false;
    gridProdutos->setRowCount(0);
    edCodigo->clear();
    lbDescricao->clear();
    cbCategoria->setCurrentIndex(0);
    estadoEdicao(false);
}

void TfrmProdutoReajustePreco::btConfirmaClick()
{
    if (!m_carregada) {
        aviso(QStringLiteral("Não existem dados para atualizar!"));
        return;
    }
    // Checks the rows against the option they were loaded with. It runs before the test for ticks,
    // so its refusal is the one shown when both would apply.
    if (const auto recusa = verificaReajuste(m_linhas, m_opcao)) {
        aviso(*recusa);
        return;
    }
    // none_of is also true for an empty list, so a filter that found nothing ends here, which is
    // why selecting the first row needs its own test.
    if (std::none_of(m_linhas.cbegin(), m_linhas.cend(), [](const LinhaReajuste &l) { return l.marcado; })) {
        aviso(QStringLiteral("Não foi selecionado nenhum registro!"));
        if (!m_linhas.isEmpty())
            gridProdutos->selectRow(0);
        return;
    }
    // Receives the whole list, ticked or not, with the marcado flag in each row. If it throws, the
    // lines below do not run and the list stays on screen with its ticks and edits.
    gravaReajuste(conexao(), RecProj().iEmp, m_linhas);
    informacao(QStringLiteral("Valores atualizados com sucesso!"));
    limpaLista();
}

void TfrmProdutoReajustePreco::btBuscaProdutoClick()
{
    // The six indexes match the query with stock included: 3 is the stock, 4 the unit and 5 the
    // price. Without the stock column the unit would move to 3 and the price to 4.
    TfrmBuscaRegistro busca(this, sqlBuscaProdutoAtivo(true), {0, 1, 2, 3, 4, 5},
                            {QStringLiteral("Código"), QStringLiteral("Produto"), QStringLiteral("Categoria"),
                             QStringLiteral("Qtd. Estoque"), QStringLiteral("Unidade"), QStringLiteral("Preço")},
                            1, 0, QStringLiteral(" sit_001 = 4 and emp_001 = ") + QString::number(RecProj().iEmp), 800, 500,
                            false, QString(), true);
    dialogs().exec(&busca);
    if (busca.Tag != 1)
        return;
    edCodigo->setText(busca.valor_retorno.toString());
    // setText does not emit editingFinished, so the description has to be looked up by an explicit
    // call.
    edCodigoExit();
}

// Shows the description of the typed code. It is only a help to the user: an unknown code gets a
// warning and an empty label, but the text stays in the field and btFiltrarClick still uses it.
void TfrmProdutoReajustePreco::edCodigoExit()
{
    const QString codigo = edCodigo->text().trimmed();
    if (codigo.isEmpty()) {
        lbDescricao->clear();
        return;
    }
    // If several products share the code, the one with the lowest mat_001 is shown. The status is
    // not tested, so a product that the search window leaves out can still be found by typing its
    // code.
    const Result r = conexao().exec(QStringLiteral("select mat_003 from materiais where emp_001 = :emp and mat_004 = :cod "
                                                   "order by mat_001 limit 1"),
                                    Params{{QStringLiteral("emp"), RecProj().iEmp}, {QStringLiteral("cod"), codigo}});
    if (r.isEmpty()) {
        lbDescricao->clear();
        aviso(QStringLiteral("Produto") + QStringLiteral(" não encontrada(o)!"));
        return;
    }
    lbDescricao->setText(r.field(0, 0).asString());
}

// Product query for the search window, without its condition. The inner select is wrapped as
// produtos so that a condition can name emp_001 plainly; inside, that name exists in several
// joined tables and would be ambiguous. It does not filter by status or company itself, so the
// caller must, as btBuscaProdutoClick does.
QString sqlBuscaProdutoAtivo(bool comEstoque)
{
    // The left joins keep products that have no category, unit or stock row. The stock is that of
    // the product's own sector alone, and shows 0 when there is none.
    return QStringLiteral("select * from (select m.mat_004, m.mat_003, c.cat_002, ") +
           (comEstoque ? QStringLiteral("coalesce(s.quantidade, 0)::numeric(15,3) as qtd_estoque, ") : QString()) +
           QStringLiteral("u.uni_003, m.mat_008, m.sit_001, m.emp_001 from materiais m "
                          "left join categoria c on c.cat_001 = m.cat_001 and c.emp_001 = m.emp_001 "
                          "left join unidades u on u.uni_001 = m.uni_001 and u.emp_001 = m.emp_001 "
                          "left join setor_estoque_material s on s.id_material = m.mat_001 "
                          "and s.id_empresa = m.emp_001 and s.id_setor = m.id_setor) produtos ");
}

} // namespace registers
