#pragma once
// Windows that fit the screen: a window shown on a small screen (1366x768) is never larger than the
// screen's free area nor placed past its edges, and a label whose text may be long shortens it with "…"
// instead of widening its window.
#include <QLabel>
#include <QMargins>
#include <QRect>

class QAbstractItemView;
class QHeaderView;
class QWidget;

namespace core {

// The free area (without task bars) of the screen the window is on, or of the primary screen.
QRect areaLivreTela(const QWidget *janela);

// The space the window manager's frame takes around a window: the real one once the window has been
// shown with a frame that has a title bar, else a usual title bar and border.
QMargins margensMoldura(const QWidget *janela);

// Grows a top-level window to its layout's minimum size and to the width its title needs, shrinks it to the free
// area of its screen (never below its layout's minimum size) and (with posiciona) moves it so that its frame lies
// inside that area. A full-screen window is made to cover the screen; a maximised one covers the free area (also
// where no window manager maximises it).
void ajustaNaTela(QWidget *janela, bool posiciona = true);

// The width a window needs for its title bar to show the whole title (the title, the icon and the buttons).
int larguraTitulo(const QWidget *janela);

// Widens the columns of a grid's head (those the user sizes) that are narrower than their captions.
void alargaColunas(QHeaderView *cabecalho);

// The column header of a table or tree view (null for other views).
QHeaderView *cabecalhoColunas(QAbstractItemView *v);

// Installs (once) an application filter that fits every dialog and main window as it is shown, widens
// their grids' columns to their captions (again whenever the columns change) and the window to its grids' columns.
void instalaAjusteJanelas();

// A label that shortens its text with "…" when its layout gives it less room than the text needs; the
// whole text is its tool tip. Its minimum width is a few characters, so it never widens its window.
class RotuloElidido : public QLabel {
    Q_OBJECT
public:
    explicit RotuloElidido(QWidget *parent = nullptr);
    QSize minimumSizeHint() const override;
    // The text as shown (shortened to the current width).
    QString textoVisivel() const;

protected:
    void paintEvent(QPaintEvent *ev) override;
};

} // namespace core
