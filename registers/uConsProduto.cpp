/*
 * Lists the company's products, searches them and opens the forms and tools that work on them. A
 * search stores its SQL condition and parameters in the window, and consulta combines them with
 * the company and the active filter, so the same search stays in force when the list is read again
 * after editing or duplicating. The first show reads the settings and loads the list; later shows
 * leave it as it is. Key presses go through FormKeyDown, and while the window exists it also tells
 * the product form whether it is in combo mode.
 */
#include "registers/uConsProduto.h"

#include "core/uPadrao.h"
#include "core/AppContext.h"
#include "core/Projeto.h"
#include "core/BuscaSql.h"
#include "core/QueryDataSource.h"
#include "core/RegistroTelas.h"
#include "platform/reports/Output.h"
#include "registers/uDetalheProduto.h"
#include "registers/uProdutoDuplicar.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTableView>

using namespace core;

namespace registers {

namespace {

// Inactive rows (id_situacao 3) in the main form's red style.
class DelegateSituacao : public QStyledItemDelegate {
public:
    // The model is borrowed, not owned. Its current result is consulted at each paint, so a new
    // query needs no new delegate.
    DelegateSituacao(ResultModel *modelo, QObject *pai) : QStyledItemDelegate(pai), m_modelo(modelo) {}

protected:
    void initStyleOption(QStyleOptionViewItem *op, const QModelIndex &i) const override
    {
        QStyledItemDelegate::initStyleOption(op, i);
        // The column is looked up first because the model may hold a result without it, as before
        // the first query. The status is read from the row's result, so the colour works although
        // consulta hides that column.
        if (m_modelo->result().columnIndex(QStringLiteral("id_situacao")) >= 0 &&
            m_modelo->field(i.row(), QStringLiteral("id_situacao")).asInt() == 3) {
            op->backgroundBrush = QColor(0xFF, 0x80, 0x80); // cxFundoVermelho
            op->palette.setColor(QPalette::Text, Qt::black);
        }
    }

private:
    ResultModel *m_modelo;
};

// The order matters: consulta and the export pair each column with the caption at the same index
// in legendasGrid, so both lists must change together. Columns absent from here are hidden in the
// grid.
const QStringList &colunasGrid()
{
    static const QStringList c{QStringLiteral("mat_004"),  QStringLiteral("mat_003"),    QStringLiteral("categoria"),
                               QStringLiteral("unidade"),  QStringLiteral("mat_008"),    QStringLiteral("quantidade"),
                               QStringLiteral("status")};
    return c;
}
const QStringList &legendasGrid()
{
    static const QStringList l{QStringLiteral("Código"),      QStringLiteral("Descrição"),  QStringLiteral("Categoria"),
                               QStringLiteral("Un. Medida"),  QStringLiteral("Valor Venda"), QStringLiteral("Quantidade"),
                               QStringLiteral("Status")};
    return l;
}

} // namespace

TfrmConsProduto::TfrmConsProduto(QWidget *owner, int tela_) : TfrmModeloConsulta(owner), tela(tela_)
{
    setWindowTitle(QStringLiteral("Consulta de produtos"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    resize(930, 522);
    if (const QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());
    lbTermo->setText(QStringLiteral("Termo de busca: (F2)"));
    // The text is what the user sees; the item's data is the column name that btPesquisarClick
    // puts into the SQL.
    cbCampoFiltro->addItem(QStringLiteral("Descrição"), QStringLiteral("mat_003"));
    cbCampoFiltro->addItem(QStringLiteral("Código"), QStringLiteral("mat_004"));
    cbCampoFiltro->addItem(QStringLiteral("Categoria"), QStringLiteral("cat_002"));
    cbCampoFiltro->setCurrentIndex(0);
    ckTermoParcial = new QCheckBox(QStringLiteral("Busca por termo parcial"), pnPrincipal);
    ckApenasAtivos = new QCheckBox(QStringLiteral("Exibir apenas ativos"), pnPrincipal);
    ckApenasAtivos->setChecked(true);
    auto *l = static_cast<QGridLayout *>(pnPrincipal->layout());
    l->addWidget(ckTermoParcial, 1, 3);
    l->addWidget(ckApenasAtivos, 1, 4);
    l->addWidget(cxGrid1, 2, 0, 1, 5);
    btDuplicar = novoBotao("btDuplicar", QStringLiteral("Duplicar"));
    btVincular = novoBotao("btVincular", QStringLiteral("Vincular Produtos LUMERIO"));
    // A Qt view does not take ownership of its delegate, so the grid is made its parent to have it
    // deleted.
    cxGrid1->setItemDelegate(new DelegateSituacao(qrConsulta, cxGrid1));
    cxGrid1->setContextMenuPolicy(Qt::ActionsContextMenu);
    acExportar = new QAction(QStringLiteral("Exportar Para Excel"), cxGrid1);
    acImportar = new QAction(QStringLiteral("Importar do Excel"), cxGrid1);
    cxGrid1->addAction(acExportar);
    cxGrid1->addAction(acImportar);

    conecta(btPesquisar, this, &TfrmConsProduto::btPesquisarClick);
    conecta(btNovo, this, &TfrmConsProduto::btNovoClick);
    conecta(btAbrirRegistro, this, &TfrmConsProduto::btAbrirRegistroClick);
    conecta(btDuplicar, this, &TfrmConsProduto::btDuplicarClick);
    conecta(btVincular, this, &TfrmConsProduto::btVincularClick);
    conecta(ckApenasAtivos, this, &TfrmConsProduto::ckApenasAtivosClick);
    conecta(acExportar, this, &TfrmConsProduto::acExportarClick);
    conecta(acImportar, this, &TfrmConsProduto::acImportarClick);
    teclas()->enterComoTab = true;
    teclas()->antes = [this](QWidget *alvo, QKeyEvent *ev) { return FormKeyDown(alvo, ev); };
    // The hook is static and captures this window, so it must not outlive it; the destructor
    // clears it.
    TfrmDetalheProduto::modoComboDaLista() = [this] { return tela == 1; };
}

TfrmConsProduto::~TfrmConsProduto()
{
    TfrmDetalheProduto::modoComboDaLista() = nullptr;
}

// Qt sends a show event each time the window is shown, so m_mostrado limits the settings and the
// first query to the first one. A missing company row leaves m_utilizaHot false, the same as a
// null flag.
void TfrmConsProduto::showEvent(QShowEvent *ev)
{
    TfrmModeloConsulta::showEvent(ev);
    if (m_mostrado)
        return;
    m_mostrado = true;
    const Result hot = conexao().exec(QStringLiteral("select coalesce(utiliza_hot, false) from empresas where emp_001 = :emp"),
                                      Params{{QStringLiteral("emp"), RecProj().iEmp}});
    m_utilizaHot = !hot.isEmpty() && hot.field(0, 0).asBool();
    ckTermoParcial->setChecked(lerConfigTerminal(QStringLiteral("ckBuscarParcial"), false));
    if (lerConfigTerminal(QStringLiteral("ckTextoMaiusculas"), false))
        maiusculasAoDigitar(edBusca);
    guarded([this] { consulta(); });
    edBusca->setFocus();
}

// The left joins keep products that have no category, unit or stock row; their fields come back
// null. The quantity is the balance in the product's own sector only. Equal descriptions are
// ordered by mat_001, so their order stays stable between reads.
void TfrmConsProduto::consulta()
{
    // Works on a copy, so the company and status are not added to the stored search parameters
    // again at each read.
    Params p = m_params;
    p.append({QStringLiteral("emp"), RecProj().iEmp});
    // The query excludes one status: 3 hides the inactive products, while 0 in its place lets them
    // through.
    p.append({QStringLiteral("sit"), ckApenasAtivos->isChecked() ? 3 : 0});
    const Result r = conexao().exec(
        QStringLiteral("select m.mat_001, m.emp_001, m.mat_004, m.mat_003, c.cat_002 as categoria, "
                       "cast(u.uni_003 || ' - ' || u.uni_002 as varchar(100)) as unidade, m.mat_008, "
                       "m.sit_001 as id_situacao, s.quantidade, cast(fn_situacoes(m.sit_001) as varchar(100)) as status "
                       "from materiais m "
                       "left join categoria c on c.cat_001 = m.cat_001 and c.emp_001 = m.emp_001 "
                       "left join unidades u on u.uni_001 = m.uni_001 and u.emp_001 = m.emp_001 "
                       "left join setor_estoque_material s on s.id_material = m.mat_001 and s.id_empresa = m.emp_001 "
                       "and s.id_setor = m.id_setor "
                       "where m.emp_001 = :emp and m.sit_001 <> :sit ") +
            m_condicao + QStringLiteral(" order by m.mat_003, m.mat_001"),
        p);
    qrConsulta->setResult(r);
    // Hidden columns remain in the result, where mat_001 identifies the row to open and
    // id_situacao drives the row colour.
    for (int c = 0; c < r.columnCount(); ++c)
        cxGrid1->setColumnHidden(c, !colunasGrid().contains(r.columnName(c)));
    for (int i = 0; i < colunasGrid().size(); ++i)
        qrConsulta->setCaption(colunasGrid()[i], legendasGrid()[i]);
    ajustaColunasGrid(cxGrid1);
    if (r.rowCount() > 0)
        cxGrid1->selectRow(0);
}

void TfrmConsProduto::btPesquisarClick()
{
    const QString coluna = cbCampoFiltro->currentData().toString();
    Params p;
    // The column's qualified name (its table's alias); the typed text is bound with its LIKE characters escaped.
    const QString qualificada = (coluna == QLatin1String("cat_002") ? QStringLiteral("c.") : QStringLiteral("m.")) + coluna;
    // The condition refers to parameters that CondicaoBusca adds to p, so the text and its
    // parameters are replaced together before the list is read.
    m_condicao = *CondicaoBusca(qualificada, 1043, edBusca->text().trimmed(),
                                ckTermoParcial->isChecked() ? QStringLiteral("%") : QString(), p);
    m_params = p;
    consulta();
}

void TfrmConsProduto::ckApenasAtivosClick()
{
    consulta();
}

// An id of 0 opens the form for a new product. The inner block destroys the form before the list
// is read again, so the new code is taken from its record first. If the new product does not match
// the search in force, it is not found and the first row stays selected.
void TfrmConsProduto::abreDetalhe(int id)
{
    int novo = 0;
    {
        std::unique_ptr<TfrmDetalheProduto> f;
        try {
            f = std::make_unique<TfrmDetalheProduto>(this, id);
        } catch (const Abort &) {
            // The form can refuse to open by throwing Abort from its constructor; the list is then
            // only refreshed.
            consulta();
            return;
        }
        dialogs().exec(f.get());
        if (id == 0 && !f->qrProduto.isEmpty())
            novo = f->qrProduto.asInt(QStringLiteral("mat_001"));
    }
    consulta();
    if (novo > 0) {
        const Result &r = qrConsulta->result();
        for (int i = 0; i < r.rowCount(); ++i)
            if (r.field(i, QStringLiteral("mat_001")).asInt() == novo) {
                cxGrid1->selectRow(i);
                break;
            }
    }
}

void TfrmConsProduto::btNovoClick()
{
    abreDetalhe(0);
}

void TfrmConsProduto::btAbrirRegistroClick()
{
    if (qrConsulta->rowCount() == 0)
        return;
    abreDetalhe(valorAtual(QStringLiteral("mat_001")).toInt());
}

// An Abort ends the duplication quietly, and the list is read again in either case, since products
// may have changed by then.
void TfrmConsProduto::btDuplicarClick()
{
    if (qrConsulta->rowCount() > 0) {
        try {
            TfrmProdutoDuplicar f(this, valorAtual(QStringLiteral("mat_001")).toInt());
            dialogs().exec(&f);
        } catch (const Abort &) {
        }
    }
    consulta();
}

// Creates the screen by its class name, and a null result means it is not available here. The
// unique_ptr destroys it on return, although this window is its owner, so closed screens do not
// accumulate as children.
void TfrmConsProduto::abreTela(const QString &classe)
{
    ArgumentosTela a;
    a.owner = this;
    std::unique_ptr<QDialog> f(criaTela(classe, a));
    if (!f) {
        aviso(textoTelaIndisponivel());
        return;
    }
    dialogs().exec(f.get());
}

void TfrmConsProduto::btVincularClick()
{
    abreTela(QStringLiteral("TfrmVinculaProdutos"));
}

void TfrmConsProduto::acImportarClick()
{
    abreTela(QStringLiteral("TFmImportadorExcel"));
}

QString TfrmConsProduto::arquivoExportacao()
{
    return appPath(QStringLiteral("produtos.xlsx"));
}

// Exports the result already in the grid, with the search and filter of the last read, without
// querying again. Only the visible columns go out, under the grid's captions.
void TfrmConsProduto::acExportarClick()
{
    QueryDataSource fonte(qrConsulta->result());
    reports::exportXlsx(fonte, arquivoExportacao(), colunasGrid(), legendasGrid());
}

// Returns true for a key handled here and false to leave it to the usual handling, such as Enter
// moving to the next field.
bool TfrmConsProduto::FormKeyDown(QWidget *alvo, QKeyEvent *ev)
{
    // The app link button follows the company's flag on every key.
    btVincular->setVisible(m_utilizaHot);
    switch (ev->key()) {
    case Qt::Key_Backspace:
        if (alvo == edBusca)
            return false;
        // Backspace outside the search box only moves there and erases nothing. The selection is
        // dropped and the cursor put at the end, so the next keys continue the term instead of
        // replacing it.
        edBusca->setFocus();
        edBusca->deselect();
        edBusca->setCursorPosition(edBusca->text().size());
        return true;
    case Qt::Key_F2:
        edBusca->clear();
        edBusca->setFocus();
        return true;
    case Qt::Key_Escape:
        close();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The focus decides what Enter does: in the search box it searches, in the grid it opens
        // the selected product.
        if (alvo == edBusca) {
            guarded([this] { btPesquisarClick(); });
            return true;
        }
        if (IsGridFocused()) {
            guarded([this] { btAbrirRegistroClick(); });
            return true;
        }
        return false;
    default:
        return false;
    }
}

} // namespace registers
