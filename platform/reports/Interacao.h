#pragma once
// What the report layer needs from the program's dialogs (the print dialog and the preview, the export
// file name, showing a failed button action). The program installs the dialog service's adapter; the
// layer itself opens no message box.
#include <QString>

#include <functional>
#include <optional>

class QDialog;

namespace reports {

class Interacao {
public:
    virtual ~Interacao() = default;
    // Shows a modal dialog; its result code.
    virtual int exec(QDialog *dialogo) = 0;
    // Asks for a text (the export file name); nothing when cancelled.
    virtual std::optional<QString> pedeTexto(const QString &titulo, const QString &rotulo, const QString &inicial) = 0;
    // Runs a button's action of the preview; a failure is shown to the user.
    virtual void executa(const std::function<void()> &acao) = 0;
};

// The installed one; until the program installs its own, dialogs run plainly, no text is asked and a
// failed action is only logged.
Interacao &interacao();
// Installs one (nullptr restores the plain one). The caller keeps ownership.
void setInteracao(Interacao *i);

} // namespace reports
