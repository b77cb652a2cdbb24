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

// The keypad of the touch screens: 7 8 9 / 4 5 6 / 1 2 3 / "," 0 "Del", typed into the focused control as
// key strokes ("Del" a backspace); its keys never take the focus. Keys are named "tecla_<caption>".
QWidget *tecladoToqueNumerico(QWidget *pai);

} // namespace tables
