#pragma once
// The spot of the touch-mode numeric keypad. The shared keypad widget is installed here by whoever
// owns it; until then no keypad is made and the value edit stays a plain number edit.
#include <functional>

class QLineEdit;
class QWidget;

namespace tables {

using FabricaTeclado = std::function<QWidget *(QLineEdit *alvo, QWidget *pai)>;

void setFabricaTeclado(FabricaTeclado fabrica);
// A keypad typing into `alvo`, or nullptr while none is installed.
QWidget *criaTecladoNumerico(QLineEdit *alvo, QWidget *pai);

} // namespace tables
