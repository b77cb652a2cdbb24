/*
 * Lets an authorised user build a list of stock corrections and write them together. The
 * constructor leaves the form idle until btNovoClick loads the sectors and opens the fields.
 * Leaving the code field looks the item up and keeps its id in m_idItem, which btInserirClick
 * needs to add a row to m_lista. The table is a drawing of m_lista, made again by mostraLista
 * after each change. Nothing reaches the database before btSalvarClick turns the rows into
 * movements and hands them to GravaMovimentos in one call.
 */
#include "backoffice/uAjusteestoque.h"

#include "backoffice/ListaEstoque.h"
#include "core/CampoNumero.h"
#include "core/AppContext.h"
#include "core/Database.h"
#include "core/Projeto.h"
#include "registers/FormRegistro.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>

namespace backoffice {

using namespace core;

namespace {

const QString kAlerta = QStringLiteral("ALERTA");

// Checks an option from code. setChecked does not emit idClicked, so the handler that clears code
// and quantity runs for the user's clicks and not for this call. An id missing from the group is
// ignored.
void marca(QButtonGroup *g, int id)
{
    if (QAbstractButton *b = g->button(id))
        b->setChecked(true);
}

} // namespace

TfrmAjusteestoque::TfrmAjusteestoque(const ArgumentosTela &args) : TfrmModelo(args.owner)
{
    setWindowTitle(QStringLiteral("AJUSTE DE ESTOQUE"));
    auto *raiz = new QVBoxLayout(pnPrincipal);
    auto *topo = new QHBoxLayout;
    raiz->addLayout(topo);
    rgTipoestoque = GrupoOpcoes(pnPrincipal, topo, QStringLiteral("TIPO ESTOQUE"),
                                {QStringLiteral("PRODUTOS"), QStringLiteral("INGREDIENTES")});
    rgTipomovimento = GrupoOpcoes(pnPrincipal, topo, QStringLiteral("TIPO DE MOVIMENTO"),
                                  {QStringLiteral("ENTRADA"), QStringLiteral("SAÍDA")});
    auto *gbFiltro = new QGroupBox(QStringLiteral("FILTRO"), pnPrincipal);
    auto *lf = new QFormLayout(gbFiltro);
    cbsetororigem = new QComboBox(gbFiltro);
    cbsetororigem->setObjectName(QStringLiteral("cbsetororigem"));
    lf->addRow(QStringLiteral("SETOR"), cbsetororigem);
    dtpData = new QDateEdit(gbFiltro);
    dtpData->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    lf->addRow(QStringLiteral("DATA"), dtpData);
    topo->addWidget(gbFiltro);

    auto *form = new QFormLayout;
    raiz->addLayout(form);
    auto *linhaCodigo = new QHBoxLayout;
    edCodProduto = new QLineEdit(pnPrincipal);
    edCodProduto->setObjectName(QStringLiteral("edCodProduto"));
    btBuscaProduto = new QPushButton(QStringLiteral("..."), pnPrincipal);
    btBuscaProduto->setAutoDefault(false);
    lblDescricao = new QLabel(pnPrincipal);
    linhaCodigo->addWidget(edCodProduto);
    linhaCodigo->addWidget(btBuscaProduto);
    linhaCodigo->addWidget(lblDescricao, 1);
    form->addRow(QStringLiteral("CÓDIGO PRODUTO"), linhaCodigo);
    edQuantidade = new CampoNumero(pnPrincipal, QStringLiteral("QUANTIDADE"), TipoNumero::Quantidade, 2);
    edQuantidade->setText(QStringLiteral("1,00"));
    edQuantidade->setObjectName(QStringLiteral("edQuantidade"));
    edQuantidade->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    edQuantidade->setAceitaVazio(true); // empty is the invalid quantity below
    form->addRow(QStringLiteral("QUANTIDADE"), edQuantidade);
    edObservacao = new QLineEdit(pnPrincipal);
    edObservacao->setObjectName(QStringLiteral("edObservacao"));
    edObservacao->setMaxLength(1000);
    form->addRow(QStringLiteral("OBSERVAÇÕES"), edObservacao);
    btInserir = new QPushButton(QStringLiteral("+"), pnPrincipal);
    btInserir->setToolTip(QStringLiteral("Inserir item"));
    btInserir->setAutoDefault(false);
    form->addRow(btInserir);
    grdLista = new QTableWidget(0, 6, pnPrincipal);
    grdLista->setHorizontalHeaderLabels({QStringLiteral("CÓDIGO"), QStringLiteral("DESCRIÇÃO"), QStringLiteral("QUANTIDADE"),
                                         QStringLiteral("OBSERVAÇÕES"), QStringLiteral("SETOR"), QString()});
    grdLista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdLista->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdLista->horizontalHeader()->setStretchLastSection(false);
    raiz->addWidget(grdLista, 1);

    btNovo = novoBotao("btNovo", QStringLiteral("NOVO (F2)"));
    btCancelar = novoBotao("btCancelar", QStringLiteral("CANCELAR (F3)"));
    btSalvar = novoBotao("btSalvar", QStringLiteral("SALVAR (F5)"));
    btSair = novoBotao("btSair", QStringLiteral("SAIR (F9)"));
    conecta(btNovo, this, &TfrmAjusteestoque::btNovoClick);
    conecta(btCancelar, this, &TfrmAjusteestoque::btCancelarClick);
    conecta(btSalvar, this, &TfrmAjusteestoque::btSalvarClick);
    conecta(btSair, this, &TfrmAjusteestoque::btSairClick);
    conecta(btInserir, this, &TfrmAjusteestoque::btInserirClick);
    conecta(btBuscaProduto, this, &TfrmAjusteestoque::btBuscaProdutoClick);
    // editingFinished comes with Enter and with the loss of focus, so the lookup runs however the
    // user leaves the field. guarded keeps an exception from the query from escaping into Qt's
    // event loop.
    connect(edCodProduto, &QLineEdit::editingFinished, this, [this] { guarded([&] { edCodProdutoExit(); }); });
    // A code belongs to one of the two tables, materiais or composicao. When the user changes the
    // type, the code typed for the other one is dropped.
    connect(rgTipoestoque, &QButtonGroup::idClicked, this, [this] {
        edCodProduto->clear();
        edQuantidade->clear();
        edCodProduto->setFocus();
    });
    teclas()->enterComoTab = true;
    // Returning true marks the key as handled. That happens even when the button is disabled, so
    // F5 on an idle screen does nothing, while other keys return false and follow their normal
    // path.
    teclas()->antes = [this](QWidget *, QKeyEvent *ev) {
        QPushButton *b = ev->key() == Qt::Key_F2   ? btNovo
                         : ev->key() == Qt::Key_F3 ? btCancelar
                         : ev->key() == Qt::Key_F5 ? btSalvar
                         : ev->key() == Qt::Key_F9 ? btSair
                                                   : nullptr;
        if (!b)
            return false;
        if (b->isEnabled())
            b->click();
        return true;
    };

    // The id returned here is the user recorded in each movement when the list is saved. If the
    // call throws, the screen is not created.
    m_usuario = AutorizaListaEstoque(args);
    estadoOcioso();
    // estadoOcioso does not cover these fields nor the two option groups, so the constructor
    // disables them itself. btNovoClick enables them.
    for (QWidget *w : std::initializer_list<QWidget *>{cbsetororigem, dtpData, edObservacao})
        w->setEnabled(false);
    for (QAbstractButton *b : rgTipoestoque->buttons() + rgTipomovimento->buttons())
        b->setEnabled(false);
}

// State with no adjustment in progress: NOVO and SAIR are available, and an item can be neither
// typed nor saved. Used at the start and after a successful save.
void TfrmAjusteestoque::estadoOcioso()
{
    btNovo->setEnabled(true);
    btSair->setEnabled(true);
    btCancelar->setEnabled(false);
    btSalvar->setEnabled(false);
    btInserir->setEnabled(false);
    edCodProduto->setEnabled(false);
    edQuantidade->setEnabled(false);
}

// Gives the item type as stored in the rows: id 1 is "C" and anything else is "M", including -1
// when no option is checked. btInserirClick refuses -1 before it uses this value.
QString TfrmAjusteestoque::tipoItem() const
{
    return rgTipoestoque->checkedId() == 1 ? QStringLiteral("C") : QStringLiteral("M");
}

void TfrmAjusteestoque::btNovoClick()
{
    // The sectors are read again for each new adjustment, so one registered while the screen was
    // open appears. Without sectors the index is -1 and nothing is selected.
    CarregaSetores(cbsetororigem);
    cbsetororigem->setCurrentIndex(cbsetororigem->count() ? 0 : -1);
    // The sectors came in after the window was laid out: the box is as wide as their names.
    cbsetororigem->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    cbsetororigem->setMinimumWidth(cbsetororigem->sizeHint().width());
    marca(rgTipoestoque, 0);
    marca(rgTipomovimento, 0);
    dtpData->setDate(agora().date());
    for (QWidget *w : std::initializer_list<QWidget *>{btCancelar, btSalvar, cbsetororigem, dtpData, edCodProduto,
                                                       edQuantidade, edObservacao, btInserir})
        w->setEnabled(true);
    for (QAbstractButton *b : rgTipoestoque->buttons() + rgTipomovimento->buttons())
        b->setEnabled(true);
    // SAIR is disabled while an adjustment is open. The user has to save or cancel first.
    btSair->setEnabled(false);
    edCodProduto->setFocus();
    m_lista.clear();
    mostraLista();
}

// Discards the adjustment without asking. The rows existed only in m_lista, so there is nothing to
// undo in the database.
void TfrmAjusteestoque::btCancelarClick()
{
    cbsetororigem->setCurrentIndex(-1);
    edCodProduto->clear();
    edQuantidade->clear();
    m_lista.clear();
    mostraLista();
    btNovo->setEnabled(true);
    btSair->setEnabled(true);
    for (QWidget *w : std::initializer_list<QWidget *>{btSalvar, cbsetororigem, dtpData, btInserir})
        w->setEnabled(false);
}

void TfrmAjusteestoque::btSairClick()
{
    reject();
}

// Finds the typed code among the items of this company in situation 4 and stores the id in
// m_idItem. An empty code returns with no message, so the user can pass through the field.
void TfrmAjusteestoque::edCodProdutoExit()
{
    const QString codigo = edCodProduto->text().trimmed();
    if (codigo.isEmpty())
        return;
    const bool produto = tipoItem() == QLatin1String("M");
    // Both queries return id, description and code in the same order, which lets the lines below
    // read either result alike.
    const Result r = produto
        ? conexao().exec(QStringLiteral("select mat_001, mat_003, mat_004 from materiais where sit_001 = 4 and emp_001 = :e "
                                        "and mat_004 = :c"),
                         Params{{QStringLiteral("e"), RecProj().iEmp}, {QStringLiteral("c"), codigo}})
        : conexao().exec(QStringLiteral("select id_composicao, descricao, codigo_ref from composicao where id_situacao = 4 "
                                        "and id_empresa = :e and codigo_ref = :c"),
                         Params{{QStringLiteral("e"), RecProj().iEmp}, {QStringLiteral("c"), codigo}});
    if (r.isEmpty()) {
        // The id is reset so that the one from an earlier lookup does not stay behind a code that
        // was not found.
        m_idItem = 0;
        aviso(QStringLiteral("%1 NÃO ENCONTRADO, POR FAVOR INFORME UM PRODUTO QUE ESTEJA CADASTRADO!")
                  .arg(produto ? QStringLiteral("PRODUTO") : QStringLiteral("INGREDIENTE")),
              kAlerta);
        edCodProduto->clear();
        lblDescricao->clear();
        edCodProduto->setFocus();
        return;
    }
    m_idItem = r.field(0, 0).asInt();
    lblDescricao->setText(r.field(0, 1).asString());
    // The field takes the code as registered. setText does not emit editingFinished, so this does
    // not start another lookup.
    edCodProduto->setText(r.field(0, 2).asString());
}

void TfrmAjusteestoque::btBuscaProdutoClick()
{
    const auto v = BuscaItemSetor(this, tipoItem(), cbsetororigem->currentData().toInt(), QStringLiteral("mat_008"),
                                  QStringLiteral("c.Descrição"));
    if (!v)
        return;
    edCodProduto->setText(*v);
    edQuantidade->setFocus();
    // Filling the field from code does not emit editingFinished, so the lookup is called here. It
    // comes after the focus change because a failed lookup moves the focus back to the code.
    edCodProdutoExit();
}

void TfrmAjusteestoque::btInserirClick()
{
    // Shows the refusal and puts the cursor on the field to correct, when there is one. The checks
    // below run in order and stop at the first failure.
    auto recusa = [](const QString &msg, QWidget *foco) {
        aviso(msg, kAlerta);
        if (foco)
            foco->setFocus();
    };
    QString motivo;
    // An unreadable quantity gives no value and puts the reason in motivo. It is read here but
    // refused only after the code check, so a missing product is reported first.
    const auto lida = edQuantidade->valorLido(&motivo);
    const Quantity quantidade = lida ? toQuantity(*lida) : Quantity();
    if (edCodProduto->text().trimmed().isEmpty())
        return recusa(QStringLiteral("PRODUTO NÃO PODE SER VAZIO,POR FAVOR INSIRA UM PRODUTO!"), edCodProduto);
    if (!lida)
        return recusa(motivo, edQuantidade);
    if (!(quantidade > Quantity()))
        return recusa(QStringLiteral("QUANTIDADE INVÁLIDA!"), edQuantidade);
    if (rgTipoestoque->checkedId() < 0)
        return recusa(QStringLiteral("CAMPO PRODUTO OU INGREDIENTE NÃO PODE SER VAZIO"), nullptr);
    if (rgTipomovimento->checkedId() < 0)
        return recusa(QStringLiteral("CAMPO TIPO DE MOVIMENTO NÃO PODE SER VAZIO, POR FAVIR INFORME SE O MOVIMENTO É "
                                     "ENTRADA OU SAÍDA!"),
                      nullptr);
    if (edObservacao->text().trimmed().isEmpty())
        return recusa(QStringLiteral("CAMPO TIPO DE OBSERVAÇÃO NÃO PODE SER VAZIO, POR FAVIR INFORME UMA OBSERVAÇÃO QUE "
                                     "DESCREVA O AJUSTE!"),
                      edObservacao);
    const QString tipo = tipoItem();
    const int atual = grdLista->currentRow();
    // The list holds a single type, because each row passes this check before it enters. Comparing
    // with the selected row, or with the first, therefore answers for the whole list.
    if (!m_lista.empty() && m_lista[size_t(atual >= 0 ? atual : 0)].tipo_material != tipo)
        return recusa(kMsgTipoDiferente, edCodProduto);
    // The id alone decides. An item listed as ENTRADA cannot be added again as SAÍDA or for
    // another sector until its row is deleted.
    for (const Linha &l : m_lista)
        if (l.id_codigo == m_idItem) {
            recusa(kMsgJaTransferido, edCodProduto);
            edCodProduto->clear();
            edQuantidade->clear();
            lblDescricao->clear();
            return;
        }
    Linha l;
    l.codigo = edCodProduto->text();
    // The cut to 20 characters affects what the table shows. Saving uses the ids of the item and
    // the sector, not these texts.
    l.descricao = lblDescricao->text().left(20);
    l.quantidade = quantidade;
    l.setor = cbsetororigem->currentText().left(20);
    l.id_setor = cbsetororigem->currentData().toInt();
    l.id_codigo = m_idItem;
    l.tipo_material = tipo;
    l.tipo_movimento = rgTipomovimento->checkedId() == 1 ? QStringLiteral("S") : QStringLiteral("E");
    l.observacao = edObservacao->text();
    m_lista.push_back(l);
    mostraLista();
    // The new row is selected after mostraLista has created it in the table.
    grdLista->setCurrentCell(int(m_lista.size()) - 1, 0);
    edCodProduto->clear();
    edQuantidade->clear();
    lblDescricao->clear();
    edObservacao->clear();
    edCodProduto->setFocus();
}

// Each delete button captures its row's index, so the rows are drawn again after a change. When
// row 0 is deleted, the old row 1 becomes row 0 and needs a button that says so.
void TfrmAjusteestoque::mostraLista()
{
    grdLista->setRowCount(int(m_lista.size()));
    for (int i = 0; i < int(m_lista.size()); ++i) {
        const Linha &l = m_lista[size_t(i)];
        MostraLinhaLista(grdLista, i, {l.codigo, l.descricao, l.quantidade.toBr(2), l.observacao, l.setor},
                         [this, i] { excluiLinha(i); });
    }
}

void TfrmAjusteestoque::excluiLinha(int linha)
{
    // An index outside the list is ignored, since erase on such a position would be undefined
    // behaviour.
    if (linha < 0 || linha >= int(m_lista.size()))
        return;
    if (ConfirmaExclusaoLinha(this)) {
        m_lista.erase(m_lista.begin() + linha);
        mostraLista();
    }
    edCodProduto->setFocus();
}

void TfrmAjusteestoque::btSalvarClick()
{
    if (m_lista.empty())
        return;
    std::vector<MovimentoProduto> movimentos;
    // Joins the chosen date with the current time, once, before the loop. The rows of one
    // adjustment thus share the same instant.
    const QDateTime data = DataComHoraAtual(dtpData->date());
    for (const Linha &l : m_lista) {
        MovimentoProduto m;
        m.id_produto = l.id_codigo;
        m.quantidade = l.quantidade;
        m.tipo_mov = l.tipo_movimento;
        m.observacao = l.observacao;
        m.id_usuario = m_usuario;
        m.tipo_item_mov = l.tipo_material;
        // Set for products and not for ingredients.
        m.movimenta_composicao = l.tipo_material == QLatin1String("M");
        m.data_movimento = data;
        m.id_setor_movimento = l.id_setor;
        movimentos.push_back(m);
    }
    // The whole list in one transaction: a failure leaves nothing written and the list on screen.
    GravaMovimentos(movimentos);
    // Read before the list is cleared, because front() on an empty vector is undefined. The first
    // row can speak for the others since types are never mixed.
    const bool produtos = m_lista.front().tipo_material == QLatin1String("M");
    aviso(produtos ? QStringLiteral("PRODUTO ATUALIZADO COM SUCESSO!") : QStringLiteral("INGREDIENTE ATUALIZADO COM SUCESSO!"),
          kAlerta);
    m_lista.clear();
    mostraLista();
    estadoOcioso();
    if (produtos) {
        edObservacao->clear();
        edObservacao->setEnabled(false);
    }
}

} // namespace backoffice
