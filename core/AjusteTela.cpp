#include "core/AjusteTela.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QHeaderView>
#include <QLayout>
#include <QMainWindow>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QStackedWidget>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTreeView>
#include <QTimer>
#include <QWidget>

#include <cmath>

namespace core {

QRect areaLivreTela(const QWidget *janela)
{
    QScreen *tela = janela ? janela->screen() : nullptr;
    if (!tela)
        tela = QGuiApplication::primaryScreen();
    return tela ? tela->availableGeometry() : QRect();
}

QMargins margensMoldura(const QWidget *janela)
{
    if (!janela || janela->windowFlags().testFlag(Qt::FramelessWindowHint))
        return {};
    if (janela->isVisible()) {
        const QRect m = janela->frameGeometry(), g = janela->geometry();
        // A frame with a title bar (a border of a few pixels has none yet, or no window manager draws one).
        if (g.top() - m.top() >= 10)
            return {g.left() - m.left(), g.top() - m.top(), m.right() - g.right(), m.bottom() - g.bottom()};
    }
    // Before the window manager has framed it: a usual title bar and border.
    return {4, 30, 4, 4};
}

int larguraTitulo(const QWidget *janela)
{
    if (!janela || janela->windowTitle().isEmpty() || janela->windowFlags().testFlag(Qt::FramelessWindowHint))
        return 0;
    QFont f = QApplication::font("QMdiSubWindowTitleBar");
    f.setBold(true);
    // The icon at the left and the title bar's buttons at the right.
    return QFontMetrics(f).horizontalAdvance(janela->windowTitle()) + 160;
}

void ajustaNaTela(QWidget *janela, bool posiciona)
{
    if (!janela || !janela->isWindow())
        return;
    const QRect area = areaLivreTela(janela);
    if (area.isEmpty())
        return;
    if (janela->windowState() & Qt::WindowFullScreen) {
        // A full-screen window covers the screen, wherever its owner or the window manager left it.
        const QRect tela = janela->screen() ? janela->screen()->geometry() : area;
        if (janela->isVisible() && janela->geometry() != tela)
            janela->setGeometry(tela);
        return;
    }
    if (QLayout *l = janela->layout()) {
        l->activate();
        // A minimum size set by the screen never makes it smaller than what its controls need.
        const QSize minimo = l->totalMinimumSize();
        if (janela->width() < minimo.width() || janela->height() < minimo.height())
            janela->resize(janela->size().expandedTo(minimo));
    }
    const QMargins m = margensMoldura(janela);
    const QSize livre(area.width() - m.left() - m.right(), area.height() - m.top() - m.bottom());
    if (janela->windowState() & Qt::WindowMaximized) {
        // Covers the free area, wherever its owner left it (a screen without a window manager to maximise it).
        const QRect moldura = janela->frameGeometry();
        if (janela->isVisible() && (!area.contains(moldura) || moldura.width() < area.width() - 8
                                    || moldura.height() < area.height() - 8))
            janela->setGeometry(QRect(area.topLeft() + QPoint(m.left(), m.top()), livre));
        return;
    }
    // The whole title on the title bar, as far as the screen allows.
    const int titulo = qMin(larguraTitulo(janela), livre.width());
    if (janela->width() < titulo)
        janela->resize(titulo, janela->height());
    const QSize tamanho = janela->size();
    if (tamanho.width() > livre.width() || tamanho.height() > livre.height())
        janela->resize(tamanho.boundedTo(livre)); // never below the minimum size: resize() keeps it
    if (!posiciona)
        return;
    // The frame inside the free area; what does not fit starts at its top left corner. The window is placed by its
    // inside (a frame the window manager has not drawn yet would otherwise go above the screen's top).
    QRect moldura(janela->geometry().topLeft() - QPoint(m.left(), m.top()), janela->size().grownBy(m));
    if (moldura.right() > area.right())
        moldura.moveRight(area.right());
    if (moldura.bottom() > area.bottom())
        moldura.moveBottom(area.bottom());
    if (moldura.left() < area.left())
        moldura.moveLeft(area.left());
    if (moldura.top() < area.top())
        moldura.moveTop(area.top());
    const QPoint dentro = moldura.topLeft() + QPoint(m.left(), m.top());
    if (dentro != janela->geometry().topLeft())
        janela->setGeometry(QRect(dentro, janela->size()));
}

QHeaderView *cabecalhoColunas(QAbstractItemView *v)
{
    if (auto *t = qobject_cast<QTableView *>(v))
        return t->horizontalHeader();
    if (auto *t = qobject_cast<QTreeView *>(v))
        return t->header();
    return nullptr;
}

void alargaColunas(QHeaderView *cabecalho)
{
    if (!cabecalho || !cabecalho->model() || cabecalho->orientation() != Qt::Horizontal)
        return;
    auto *grade = qobject_cast<QAbstractItemView *>(cabecalho->parentWidget());
    for (int c = 0; c < cabecalho->count(); ++c) {
        if (cabecalho->isSectionHidden(c) || cabecalho->sectionResizeMode(c) != QHeaderView::Interactive)
            continue;
        int precisa = cabecalho->sectionSizeHint(c);
        // The texts of the rows in sight too ("ADMINISTRADOR", not "ADMINISTRA…").
        if (grade && grade->model() == cabecalho->model())
            precisa = qMax(precisa, grade->sizeHintForColumn(c));
        if (cabecalho->sectionSize(c) > 0 && cabecalho->sectionSize(c) < precisa)
            cabecalho->resizeSection(c, precisa);
    }
}

namespace {

// Widens the head's columns once the events in progress have run (rows come in one by one).
void alargaDepois(QHeaderView *h)
{
    if (h->property("vantoraAlargaPendente").toBool())
        return;
    h->setProperty("vantoraAlargaPendente", true);
    QPointer<QHeaderView> guarda(h);
    QTimer::singleShot(0, h, [guarda] {
        if (!guarda)
            return;
        guarda->setProperty("vantoraAlargaPendente", false);
        alargaColunas(guarda);
    });
}

// Follows the rows of the head's model (the model a grid shows may be replaced).
void acompanhaModelo(QHeaderView *h)
{
    QAbstractItemModel *m = h->model();
    if (!m || h->property("vantoraModeloAcompanhado").value<QObject *>() == m)
        return;
    h->setProperty("vantoraModeloAcompanhado", QVariant::fromValue<QObject *>(m));
    QPointer<QHeaderView> guarda(h);
    const auto alarga = [guarda] {
        if (guarda)
            alargaDepois(guarda);
    };
    QObject::connect(m, &QAbstractItemModel::modelReset, h, alarga);
    QObject::connect(m, &QAbstractItemModel::rowsInserted, h, alarga);
    QObject::connect(m, &QAbstractItemModel::dataChanged, h, alarga);
    QObject::connect(m, &QAbstractItemModel::layoutChanged, h, alarga);
}

// The column heads of a window's grids, now and whenever their columns or rows change.
void acompanhaColunas(QWidget *janela)
{
    for (QHeaderView *h : janela->findChildren<QHeaderView *>()) {
        if (h->orientation() != Qt::Horizontal)
            continue;
        if (!h->property("vantoraColunasAlargadas").toBool()) {
            h->setProperty("vantoraColunasAlargadas", true);
            QObject::connect(h, &QHeaderView::sectionCountChanged, h, [h] {
                acompanhaModelo(h);
                alargaColunas(h);
            });
        }
        acompanhaModelo(h);
        alargaColunas(h);
    }
}

// The width a grid's columns take: a column sized to its contents as wide as they will make it (it widens later,
// once the grid has laid out its rows), the others as they are.
int larguraColunas(const QHeaderView *h, const QAbstractItemView *v)
{
    int total = 0;
    for (int c = 0; c < h->count(); ++c) {
        if (h->isSectionHidden(c))
            continue;
        total += h->sectionResizeMode(c) == QHeaderView::ResizeToContents
                     ? qMax(h->sectionSize(c), qMax(h->sectionSizeHint(c), v->sizeHintForColumn(c)))
                     : h->sectionSize(c);
    }
    return qMax(total, h->length());
}

// What the widest of a window's grids lacks to show all its columns (a grid in a page that scrolls is clipped on
// purpose).
int faltaDasGrades(QWidget *janela)
{
    int falta = 0;
    for (QAbstractItemView *v : janela->findChildren<QAbstractItemView *>()) {
        if (!v->isVisible() || v->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
            continue;
        bool rolagem = false;
        for (QWidget *p = v->parentWidget(); p && p != janela && !rolagem; p = p->parentWidget())
            rolagem = qobject_cast<QAbstractScrollArea *>(p) != nullptr;
        if (rolagem)
            continue;
        QHeaderView *h = cabecalhoColunas(v);
        if (h && !h->isHidden())
            falta = qMax(falta, larguraColunas(h, v) - v->viewport()->width());
    }
    return falta;
}

// Widens a shown window, as far as its screen allows, until its grids show all their columns. Where the window
// system applies the new size later, again once it has (a few times).
void alargaParaGrades(QWidget *janela, int tentativas = 4)
{
    if (!janela || !janela->isWindow() || !janela->isVisible()
        || (janela->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    const QRect area = areaLivreTela(janela);
    const QMargins m = margensMoldura(janela);
    const int maxima = area.width() - m.left() - m.right();
    const int antes = janela->width();
    // A grid beside other controls takes its part of the new width only: the next step grows by what that part
    // leaves.
    double parte = 1.0;
    int falta = faltaDasGrades(janela);
    for (int i = 0; i < 6 && falta > 0; ++i) {
        const int de = janela->width();
        const int largura = qMin(de + int(std::ceil(falta / parte)), maxima);
        if (largura <= de)
            break;
        janela->resize(largura, janela->height());
        if (QLayout *l = janela->layout())
            l->activate();
        const int resta = faltaDasGrades(janela);
        if (resta >= falta || janela->width() <= de)
            break; // not applied yet
        parte = qBound(0.1, double(falta - resta) / (janela->width() - de), 1.0);
        falta = resta;
    }
    if (janela->width() != antes)
        ajustaNaTela(janela);
    // (A scroll bar that shows once the rows are laid out takes its width from the grid then.)
    if (tentativas > 1 && janela->width() < maxima) {
        QPointer<QWidget> guarda(janela);
        QTimer::singleShot(0, janela, [guarda, tentativas] {
            if (guarda)
                alargaParaGrades(guarda, tentativas - 1);
        });
    }
}

// Widens the window to the grids of a page as it is shown (a tab opened).
void acompanhaPaginas(QWidget *janela)
{
    const auto alarga = [janela](QWidget *paginas) {
        if (paginas->property("vantoraPaginasAcompanhadas").toBool())
            return;
        paginas->setProperty("vantoraPaginasAcompanhadas", true);
        QPointer<QWidget> guarda(janela);
        const auto depois = [guarda] {
            QTimer::singleShot(0, guarda, [guarda] {
                if (guarda) {
                    acompanhaColunas(guarda);
                    alargaParaGrades(guarda);
                }
            });
        };
        if (auto *t = qobject_cast<QTabWidget *>(paginas))
            QObject::connect(t, &QTabWidget::currentChanged, t, depois);
        else if (auto *e = qobject_cast<QStackedWidget *>(paginas))
            QObject::connect(e, &QStackedWidget::currentChanged, e, depois);
    };
    for (QTabWidget *t : janela->findChildren<QTabWidget *>())
        alarga(t);
    for (QStackedWidget *e : janela->findChildren<QStackedWidget *>())
        if (!qobject_cast<QTabWidget *>(e->parentWidget()))
            alarga(e);
}

class AjusteJanelas : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *obj, QEvent *ev) override
    {
        if ((ev->type() != QEvent::Show && ev->type() != QEvent::WindowStateChange) || !obj->isWidgetType())
            return false;
        auto *w = static_cast<QWidget *>(obj);
        if (!w->isWindow() || (!qobject_cast<QDialog *>(w) && !qobject_cast<QMainWindow *>(w)))
            return false;
        if (ev->type() == QEvent::WindowStateChange) {
            // Maximised once shown: it covers the screen then.
            if (w->isVisible() && (w->windowState() & Qt::WindowMaximized)) {
                QPointer<QWidget> guarda(w);
                QTimer::singleShot(0, w, [guarda] {
                    if (guarda && guarda->isVisible())
                        ajustaNaTela(guarda);
                });
            }
            return false;
        }
        // A dialog not placed by its screen is centred by Qt on its owner, within the screen.
        acompanhaColunas(w);
        ajustaNaTela(w, w->testAttribute(Qt::WA_Moved) || !qobject_cast<QDialog *>(w));
        // Again once the screen's own show handler has run (it may resize or move the window).
        QPointer<QWidget> guarda(w);
        QTimer::singleShot(0, w, [guarda] {
            if (guarda && guarda->isVisible()) {
                acompanhaColunas(guarda);
                acompanhaPaginas(guarda);
                ajustaNaTela(guarda);
                alargaParaGrades(guarda);
            }
        });
        return false;
    }
};

} // namespace

void instalaAjusteJanelas()
{
    static AjusteJanelas *filtro = nullptr;
    if (filtro || !qApp)
        return;
    filtro = new AjusteJanelas(qApp);
    qApp->installEventFilter(filtro);
}

// ---- RotuloElidido ----

RotuloElidido::RotuloElidido(QWidget *parent) : QLabel(parent)
{
    setSizePolicy(QSizePolicy::Preferred, sizePolicy().verticalPolicy());
}

QSize RotuloElidido::minimumSizeHint() const
{
    const QMargins c = contentsMargins();
    return {fontMetrics().horizontalAdvance(QStringLiteral("W…")) + c.left() + c.right() + 2 * margin(),
            QLabel::minimumSizeHint().height()};
}

QString RotuloElidido::textoVisivel() const
{
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width() - 2 * margin());
}

void RotuloElidido::paintEvent(QPaintEvent *)
{
    const QString visivel = textoVisivel();
    const QString dica = visivel == text() ? QString() : text();
    if (toolTip() != dica)
        setToolTip(dica);
    QPainter p(this);
    const QRect r = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    style()->drawItemText(&p, r, int(alignment()) | Qt::TextSingleLine, palette(), isEnabled(), visivel,
                          foregroundRole());
}

} // namespace core
