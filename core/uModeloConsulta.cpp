/*
 * Builds a searchable list and runs its query. The base class lays out the search bar, grid and
 * buttons and tells which row is current. The single-table list keeps its SQL as separate lines:
 * the constructor runs them once, then fills the combo with the fields that can be searched. A
 * search swaps one line and the parameters, after which abre joins the lines, runs them and sets
 * up the grid's columns again.
 */
#include "core/uModeloConsulta.h"

#include "core/AppContext.h"
#include "core/BuscaSql.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>

namespace core {

// ---- TfrmModeloConsulta ----

TfrmModeloConsulta::TfrmModeloConsulta(QWidget *owner) : TfrmModelo(owner)
{
    auto *l = new QGridLayout(pnPrincipal);
    l->setContentsMargins(0, 0, 0, 0);
    lbTermo = new QLabel(QStringLiteral("Termo de busca:"), pnPrincipal);
    lbBuscando = new QLabel(QStringLiteral("Buscando por:"), pnPrincipal);
    edBusca = new QLineEdit(pnPrincipal);
    edBusca->setObjectName(QStringLiteral("edBusca"));
    cbCampoFiltro = new QComboBox(pnPrincipal);
    cbCampoFiltro->setObjectName(QStringLiteral("cbCampoFiltro"));
    btPesquisar = new QPushButton(QStringLiteral("Pesquisar"), pnPrincipal);
    btPesquisar->setObjectName(QStringLiteral("btPesquisar"));
    btPesquisar->setAutoDefault(false);
    cxGrid1 = new QTableView(pnPrincipal);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    cxGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid1->setAlternatingRowColors(true);
    cxGrid1->verticalHeader()->hide();
    qrConsulta = new ResultModel(this);
    cxGrid1->setModel(qrConsulta);
    lbTermo->setBuddy(edBusca);
    lbBuscando->setBuddy(cbCampoFiltro);
    l->addWidget(lbTermo, 0, 0);
    l->addWidget(lbBuscando, 0, 1);
    l->addWidget(edBusca, 1, 0);
    l->addWidget(cbCampoFiltro, 1, 1);
    l->addWidget(btPesquisar, 1, 2);
    l->addWidget(cxGrid1, 2, 0, 1, 3);
    l->setColumnStretch(0, 1);

    btNovo = novoBotao("btNovo", QStringLiteral("Novo"));
    btAbrirRegistro = novoBotao("btAbrirRegistro", QStringLiteral("Abrir"));
    btAbrirRegistro->setToolTip(QStringLiteral("Abrir registro"));
    connect(cxGrid1, &QTableView::doubleClicked, btAbrirRegistro, [this] { btAbrirRegistro->click(); });
    resize(640, 420);
}

// The focus can be on the table, its viewport or an editor placed inside the viewport, so all
// three count as the grid.
bool TfrmModeloConsulta::IsGridFocused() const
{
    QWidget *f = focusWidget();
    return f && (f == cxGrid1 || f == cxGrid1->viewport() || f->parentWidget() == cxGrid1->viewport());
}

// With no current cell the first row stands in: five rows and no selection give 0, an empty list
// gives -1.
int TfrmModeloConsulta::linhaAtual() const
{
    const QModelIndex i = cxGrid1->currentIndex();
    if (i.isValid())
        return i.row();
    return qrConsulta->rowCount() > 0 ? 0 : -1;
}

QVariant TfrmModeloConsulta::valorAtual(const QString &coluna) const
{
    const int r = linhaAtual();
    if (r < 0)
        return {};
    return qrConsulta->result().field(r, coluna).value();
}

// ---- TfrmModeloConsultaTabelaUnica ----

TfrmModeloConsultaTabelaUnica::TfrmModeloConsultaTabelaUnica(
    QWidget *owner, const QString &sql_consulta, const QVector<int> &campos_visiveis_grid,
    const QVector<int> &campos_filtro, const QStringList &descricao_campos, int indice_padrao_filtro,
    const QString &filtro_where, int largura_janela, int altura_janela)
    : TfrmModeloConsulta(owner), m_sql(sql_consulta), m_filtro(filtro_where), m_visiveis(campos_visiveis_grid),
      m_filtros(campos_filtro), m_descricoes(descricao_campos)
{
    teclas()->enterComoTab = true;
    teclas()->antes = [this](QWidget *alvo, QKeyEvent *ev) { return FormKeyDown(alvo, ev); };
    conecta(btPesquisar, this, &TfrmModeloConsultaTabelaUnica::btPesquisarClick);

    // With the filter "ativo" the lines are the select, "where ativo" and the limit, and
    // m_linhaBusca is 2. The first search therefore replaces the limit line, so the cap of 10000
    // holds only until a search is made. "where true" keeps a where clause in place when there is
    // no filter.
    m_linhas << m_sql
             << (m_filtro.trimmed().isEmpty() ? QStringLiteral("where true") : QStringLiteral("where ") + m_filtro);
    m_linhaBusca = m_linhas.size();
    m_linhas << QStringLiteral(" limit 10000 ");
    abre();

    for (int idx : m_visiveis)
        if (m_filtros.contains(idx)) {
            // With visible fields 0, 2, 3 and filter fields 2, 3, field 2 takes description 1 and
            // becomes combo entry 0. m_camposCombo grows in step, so an entry's position gives
            // back its field. A filter field that is not visible gets no entry.
            const int pos = m_visiveis.indexOf(idx);
            cbCampoFiltro->addItem(m_descricoes.value(pos, qrConsulta->result().columnName(idx)));
            m_camposCombo << idx;
        }
    // This is a position in the combo, not a column index.
    cbCampoFiltro->setCurrentIndex(indice_padrao_filtro);
    // A width up to 500 or a height up to 280, such as the default 0, keeps the base form's 640 by
    // 420.
    if (largura_janela > 500)
        resize(largura_janela, height());
    if (altura_janela > 280)
        resize(width(), altura_janela);
}

void TfrmModeloConsultaTabelaUnica::abre()
{
    const Result r = conexao().exec(m_linhas.join(QLatin1Char('\n')), m_params);
    qrConsulta->setResult(r);
    m_nomesVisiveis.clear();
    for (int c = 0; c < r.columnCount(); ++c)
        cxGrid1->setColumnHidden(c, !m_visiveis.contains(c));
    // Captions are matched to fields by position, so they are used only when both lists have the
    // same length.
    const bool comLegendas = m_descricoes.size() == m_visiveis.size();
    for (int i = 0; i < m_visiveis.size(); ++i) {
        const QString nome = r.columnName(m_visiveis[i]);
        m_nomesVisiveis << nome;
        if (comLegendas)
            qrConsulta->setCaption(nome, m_descricoes[i]);
    }
    ajustaColunasGrid(cxGrid1);
}

// Repeats the last accepted search, whatever is now typed in edBusca.
void TfrmModeloConsultaTabelaUnica::Reabre()
{
    abre();
}

void TfrmModeloConsultaTabelaUnica::btPesquisarClick()
{
    const int pos = cbCampoFiltro->currentIndex();
    if (pos < 0 || pos >= m_camposCombo.size())
        return;
    const int idx = m_camposCombo[pos];
    const Result &r = qrConsulta->result();
    // A local set, so a rejected search leaves m_params matching the list still shown.
    Params params;
    const auto condicao =
        CondicaoBusca(r.columnName(idx), r.columnType(idx), edBusca->text(), QStringLiteral("%"), params, m_semAcento);
    if (!condicao) {
        edBusca->setFocus();
        edBusca->selectAll();
        return;
    }
    m_linhas[m_linhaBusca] = *condicao;
    m_params = params;
    abre();
    if (qrConsulta->rowCount() > 0) {
        cxGrid1->setFocus();
        // With the focus on a selected row, the next Enter reaches FormKeyDown as a grid key and
        // opens that row.
        cxGrid1->selectRow(0);
    } else {
        edBusca->setFocus();
    }
}

// Backspace outside the search box only moves there, with the cursor at the end and nothing
// deleted. Enter presses Abrir when the grid has rows and the focus, and runs the search from the
// search box; elsewhere false leaves Enter to act as Tab.
bool TfrmModeloConsultaTabelaUnica::FormKeyDown(QWidget *alvo, QKeyEvent *ev)
{
    const bool naGrade = IsGridFocused() || alvo == cxGrid1 || alvo == cxGrid1->viewport();
    if (ev->key() == Qt::Key_Backspace && alvo != edBusca) {
        edBusca->setFocus();
        edBusca->end(false);
        return true;
    }
    if (ev->key() != Qt::Key_Return && ev->key() != Qt::Key_Enter)
        return false;
    if (naGrade && qrConsulta->rowCount() > 0) {
        btAbrirRegistro->click();
        return true;
    }
    if (alvo == edBusca) {
        btPesquisarClick();
        return true;
    }
    return false; // the next control
}

void TfrmModeloConsultaTabelaUnica::showEvent(QShowEvent *ev)
{
    TfrmModeloConsulta::showEvent(ev);
    if (lerConfigTerminal(QStringLiteral("ckTextoMaiusculas"), false))
        maiusculasAoDigitar(edBusca);
    edBusca->setFocus();
}

} // namespace core
