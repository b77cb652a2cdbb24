#pragma once
// The dialog service: every message box, confirmation, prompt and modal dialog goes through it.
// The program installs the Qt implementation; tests install a scripted answerer.
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <stdexcept>

class QDialog;
class QWidget;

namespace core {

class DbError;

enum class MsgIcon { None, Information, Warning, Error, Question };
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MsgResult { Ok, Cancel, Yes, No };

struct MessageRequest {
    QString text;
    QString title;
    MsgIcon icon = MsgIcon::Information;
    MsgButtons buttons = MsgButtons::Ok;
    MsgResult defaultButton = MsgResult::Ok;
    QString details; // technical text (a library's own message), shown under "Detalhes"
};

// The captions of a box's buttons, in the program's language ("Sim", "Não", "OK", "Cancelar").
QStringList rotulosBotoes(MsgButtons buttons);
QString rotuloBotao(MsgResult button);

struct PromptRequest {
    QString title;
    QString label;
    QString initial;
    bool password = false;
    bool multiline = false;
};

struct FileRequest {
    QString title;
    QString proposed;   // file name, path or folder offered
    QString filter;     // "Txt (*.txt)"; empty for any file
    bool save = false;  // a file to write (else one to open)
};

class DialogService {
public:
    virtual ~DialogService() = default;
    virtual MsgResult message(const MessageRequest &req, QWidget *parent = nullptr) = 0;
    // Returns nothing when the user cancelled.
    virtual std::optional<QString> prompt(const PromptRequest &req, QWidget *parent = nullptr) = 0;
    // Shows a modal dialog and returns its result code (QDialog::Accepted / Rejected).
    virtual int exec(QDialog *dialog) = 0;
    // A file to open or save; nothing when the user cancelled. A service without a file chooser asks
    // for the path as a prompt.
    virtual std::optional<QString> chooseFile(const FileRequest &req, QWidget *parent = nullptr)
    {
        return prompt({req.title, QStringLiteral("Arquivo:"), req.proposed}, parent);
    }
    // A modeless notice (progress or "please wait" window); empty text hides it.
    virtual void notice(const QString &text, const QString &title = {}) { (void)text; (void)title; }
    // A desktop notification beside the system tray; the program goes on at once.
    virtual void desktopNotice(const QString &title, const QString &text);
};

// The installed service (a Qt one by default).
DialogService &dialogs();
// Installs a service; nullptr restores the default. The caller keeps ownership.
void setDialogService(DialogService *service);

// Shortcuts in the program's conventions ("Atenção" is the usual title).
void aviso(const QString &text, const QString &title = QStringLiteral("Atenção"));        // warning icon
void informacao(const QString &text, const QString &title = QStringLiteral("Atenção"));   // information icon
void erro(const QString &text, const QString &title = QStringLiteral("Erro"));            // error icon
// Error box with the program's sentence and the technical text under "Detalhes".
void erroDetalhado(const QString &text, const QString &details, const QString &title = QStringLiteral("Erro"));
// Yes/No question; true on Yes.
bool pergunta(const QString &text, const QString &title = QStringLiteral("Confirmação"),
              MsgResult defaultButton = MsgResult::Yes);

// Thrown to abandon an action silently after a refusal was shown; caught at the handler boundary.
class Abort : public std::exception {
public:
    const char *what() const noexcept override { return "abort"; }
};

// Runs a screen handler: Abort ends it silently, other exceptions are shown with their message. A database
// error is shown as the program's sentence, the server's or libpq's text under "Detalhes"; a lost
// connection is told once.
void guarded(const std::function<void()> &handler);
// The same for work nobody asked for at that moment (timer ticks): while the database stays unreachable
// after its loss was told, nothing more is shown.
void guardedFundo(const std::function<void()> &handler);
// Shows a database error as guarded() does; with `manchete`, a technical failure (not a sentence raised by the
// program's own database functions) is shown as that sentence, the server's text under "Detalhes".
void erroBanco(const DbError &e, const QString &manchete = {});
// The server's or libpq's text of a database error, with its detail and code (what "Detalhes" shows).
QString textoTecnico(const DbError &e);

// The sentence shown for a lost database connection.
extern const QString kTextoConexaoPerdida;
// Runs the work of a worker thread (which cannot show anything): no exception leaves it. Returns the
// message of one that was thrown, empty when the work ended normally.
QString guardedWorker(const std::function<void()> &work);

} // namespace core
