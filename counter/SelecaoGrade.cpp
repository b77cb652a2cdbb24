/*
 * Builds the window the sale pickers share and answers which row is chosen. A derived picker fills
 * its own ResultModel through abreLista, and the row methods then work on the pointer kept there;
 * before that call they behave as for an empty list. Enter in the grid, a double click and the
 * confirm button all arrive at the picker's btConfirmarClick, which can close the form through
 * confirma.
 */
#include "counter/SelecaoGrade.h"

#include "core/AppContext.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

namespace counter {

using namespace core;

TfrmSelecaoGrade::TfrmSelecaoGrade(QWidget *owner, const QString &titulo, bool comDescricao,
                                   const QString &textoConfirmar)
    : TfrmModelo(owner)
{
    setWindowTitle(titulo);
    auto *raiz = new QVBoxLayout(pnPrincipal);
    raiz->setContentsMargins(0, 0, 0, 0);
    lbDescricao = new QLabel(pnPrincipal);
    lbDescricao->setObjectName(QStringLiteral("lbDescricao"));
    QFont f = lbDescricao->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 2);
    lbDescricao->setFont(f);
    lbDescricao->setVisible(comDescricao);
    raiz->addWidget(lbDescricao);
    cxGrid = new QTableView(pnPrincipal);
    cxGrid->setObjectName(QStringLiteral("cxGrid"));
    cxGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    cxGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid->verticalHeader()->hide();
    cxGrid->horizontalHeader()->setStretchLastSection(true);
    raiz->addWidget(cxGrid, 1);

    btCancelar = novoBotao("btCancelar", QStringLiteral("Cancelar"));
    btConfirmar = novoBotao("btConfirmar", textoConfirmar);
    conecta(btCancelar, this, &TfrmSelecaoGrade::btCancelarClick);
    conecta(btConfirmar, this, &TfrmSelecaoGrade::btConfirmarClick);
    connect(cxGrid, &QTableView::doubleClicked, this, [this] {
        if (btConfirmar->isEnabled())
            btConfirmar->click();
    });
    teclas()->enterComoTab = true;
    teclas()->antes = [this](QWidget *alvo, QKeyEvent *ev) { return FormKeyDown(alvo, ev); };
    resize(420, 300);
}

void TfrmSelecaoGrade::abreLista(ResultModel *lista, const QString &sql, const Params &params,
                                 const QVector<QPair<QString, QString>> &colunas)
{
    m_lista = lista;
    const Result r = conexao().exec(sql, params);
    lista->setResult(r);
    cxGrid->setModel(lista);
    // Hides the whole result first, then shows and places the listed columns. Each move shifts
    // other sections, so the position is looked up anew: with id, desc, valor and the list valor,
    // desc, valor moves from 2 to 0, which pushes desc to 2, and desc then moves to 1.
    for (int c = 0; c < r.columnCount(); ++c)
        cxGrid->setColumnHidden(c, true);
    for (int i = 0; i < colunas.size(); ++i) {
        const int c = r.columnIndex(colunas[i].first);
        cxGrid->setColumnHidden(c, false);
        cxGrid->horizontalHeader()->moveSection(cxGrid->horizontalHeader()->visualIndex(c), i);
        lista->setCaption(colunas[i].first, colunas[i].second);
    }
    if (r.rowCount() > 0 && r.columnIndex(QStringLiteral("desc")) >= 0)
        lbDescricao->setText(r.field(0, QStringLiteral("desc")).asString());
    posiciona(0);
}

void TfrmSelecaoGrade::recusaListaVazia(const QString &mensagem) const
{
    if (m_lista && m_lista->rowCount() > 0)
        return;
    aviso(mensagem);
    throw Abort();
}

int TfrmSelecaoGrade::linhaAtual() const
{
    if (!m_lista || m_lista->rowCount() == 0)
        return -1;
    const QModelIndex i = cxGrid->currentIndex();
    // With rows but no current cell the first row counts, so -1 stays reserved for an empty list.
    return i.isValid() ? i.row() : 0;
}

void TfrmSelecaoGrade::posiciona(int linha)
{
    if (!m_lista || linha < 0 || linha >= m_lista->rowCount())
        return;
    cxGrid->selectRow(linha);
    // The current cell goes to the first section on screen, because model column 0 may be hidden.
    cxGrid->setCurrentIndex(m_lista->index(linha, cxGrid->horizontalHeader()->logicalIndex(0)));
}

void TfrmSelecaoGrade::showEvent(QShowEvent *ev)
{
    TfrmModelo::showEvent(ev);
    if (m_mostrado)
        return;
    // Set before the hook runs, so that a second show event during aoMostrar does not start it
    // again.
    m_mostrado = true;
    cxGrid->setFocus();
    guarded([this] { aoMostrar(); });
}

void TfrmSelecaoGrade::confirma()
{
    Tag = 1;
    accept();
}

void TfrmSelecaoGrade::btCancelarClick()
{
    Tag = 0;
    reject();
}

bool TfrmSelecaoGrade::FormKeyDown(QWidget *alvo, QKeyEvent *ev)
{
    switch (ev->key()) {
    case Qt::Key_Escape:
        btCancelar->click();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The key may reach a child of the grid, such as its viewport. On an empty list false is
        // returned, as for Enter outside the grid.
        if ((alvo == cxGrid || cxGrid->isAncestorOf(alvo)) && m_lista && m_lista->rowCount() > 0) {
            btConfirmar->click();
            return true;
        }
        return false;
    default:
        return false;
    }
}

} // namespace counter
