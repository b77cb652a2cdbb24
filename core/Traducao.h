#pragma once
// The program speaks Brazilian Portuguese: Qt's own texts (standard buttons, dialogs, context menus) come
// from Qt's pt_BR translations, and dates and numbers follow the pt_BR locale.
#include <QString>

class QCoreApplication;

namespace core {

// Installs Qt's pt_BR translations from `pasta` (Qt's translations folder when empty) and sets the
// default locale. False when the translations were not found (Qt then keeps its English texts).
bool instalaTraducoes(QCoreApplication &app, const QString &pasta = {});

} // namespace core
