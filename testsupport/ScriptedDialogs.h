#pragma once
// A dialog service for tests: records what was shown and answers from a script, in turn.
#include "core/Dialogs.h"

#include <QDialog>
#include <QList>

#include <deque>
#include <functional>
#include <optional>

namespace testsupport {

struct ShownDialog {
    enum Kind { Message, Prompt, Modal, Notice, File, DesktopNotice } kind = Message;
    QString title;
    QString text;   // message text, prompt label, dialog's window title, or notice text
    core::MsgIcon icon = core::MsgIcon::None;
    core::MsgButtons buttons = core::MsgButtons::Ok;
    QStringList buttonLabels; // the captions the box shows ("Sim", "Não")
    QString details;          // the technical text under "Detalhes"
    QString className; // for modal dialogs
};

class ScriptedDialogs : public core::DialogService {
public:
    // Installs itself as the program's dialog service; the destructor restores the previous default.
    ScriptedDialogs();
    ~ScriptedDialogs() override;

    // Answers in turn. Without a scripted answer: messages answer their default button, prompts cancel,
    // modal dialogs are rejected.
    void answer(core::MsgResult r) { m_answers.push_back(r); }
    void answerPrompt(std::optional<QString> text) { m_prompts.push_back(std::move(text)); }
    // The function fills the dialog's controls and returns its result (or calls accept()/reject()).
    void answerDialog(std::function<int(QDialog *)> fn) { m_dialogs.push_back(std::move(fn)); }
    // The next modal dialog is a report preview: its "Imprimir" button (btImprimir) is clicked, then it closes.
    void answerPreviewPrinting();
    // File choosers answer in turn; without a scripted file they ask the path as a prompt.
    void answerFile(std::optional<QString> path) { m_files.push_back(std::move(path)); }

    const QList<ShownDialog> &shown() const { return m_shown; }
    QStringList texts() const;
    // The texts of the message boxes and questions only, in order.
    QStringList messages() const;
    int count() const { return m_shown.size(); }
    void clear() { m_shown.clear(); }

    core::MsgResult message(const core::MessageRequest &req, QWidget *parent) override;
    std::optional<QString> prompt(const core::PromptRequest &req, QWidget *parent) override;
    int exec(QDialog *dialog) override;
    void notice(const QString &text, const QString &title) override;
    
    std::optional<QString> chooseFile(const core::FileRequest &req, QWidget *parent) override;
    void desktopNotice(const QString &title, const QString &text) override;

private:
    QList<ShownDialog> m_shown;
    std::deque<core::MsgResult> m_answers;
    std::deque<std::optional<QString>> m_prompts;
    std::deque<std::function<int(QDialog *)>> m_dialogs;
    std::deque<std::optional<QString>> m_files;
};

} // namespace testsupport
