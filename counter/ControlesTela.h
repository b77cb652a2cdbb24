#pragma once
// Small control builders shared by the counter's dialogs and sale screens.
#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace counter {

// A read-only edit that never takes the focus, with its object name.
inline QLineEdit *somenteLeitura(QWidget *parent, const char *nome)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(nome));
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    return e;
}

// A caption over an edit, in a column added to `linha` with the stretch; the edit has its object name and
// the screen's event filter.
inline QLineEdit *caixaComRotulo(QWidget *parent, QBoxLayout *linha, const char *nome, const QString &rotulo, QObject *filtro,
                                 int estica = 0)
{
    auto *col = new QVBoxLayout;
    col->addWidget(new QLabel(rotulo, parent));
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(nome));
    e->installEventFilter(filtro);
    col->addWidget(e);
    linha->addLayout(col, estica);
    return e;
}

// Return or Enter pressed.
inline bool ehEnter(const QEvent *ev)
{
    if (ev->type() != QEvent::KeyPress)
        return false;
    const int k = static_cast<const QKeyEvent *>(ev)->key();
    return k == Qt::Key_Return || k == Qt::Key_Enter;
}

} // namespace counter
