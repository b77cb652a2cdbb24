#pragma once
// Small control builders shared by the counter's dialogs.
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

} // namespace counter
