#pragma once
// Hands the report layer's dialogs to the dialog service (and its button actions to the handler guard).

namespace core {

// Installs the adapter in the report layer; the program and the test harness call it once at start.
void instalaDialogosRelatorios();

} // namespace core
