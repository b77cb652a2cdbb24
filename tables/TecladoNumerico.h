#pragma once
// The spot of the touch-mode numeric keypad: the touch keypad below unless another one is installed.
#include <functional>

class QLineEdit;
class QWidget;

namespace tables {

using FabricaTeclado = std::function<QWidget *(QLineEdit *alvo, QWidget *pai)>;

void setFabricaTeclado(FabricaTeclado fabrica);
// A keypad typing into `alvo`: the installed one, or the touch keypad (`alvo` takes the focus, since its keys
// type into the focused control).
QWidget *criaTecladoNumerico(QLineEdit *alvo, QWidget *pai);

// The keypad of the touch screens: 7 8 9 / 4 5 6 / 1 2 3 / "," 0 "Del", typed into the focused control as
// key strokes ("Del" a backspace); its keys never take the focus. Keys are named "tecla_<caption>".
QWidget *tecladoToqueNumerico(QWidget *pai);

} // namespace tables
