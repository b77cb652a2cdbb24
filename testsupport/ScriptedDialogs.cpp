/*
 * Stands in for the user: each request is recorded in m_shown, then answered from the queue of its
 * kind. The queues are independent, so answers must be scripted in order within a kind but not
 * across kinds. An unused answer stays queued for the next request of that kind.
 */
#include "testsupport/ScriptedDialogs.h"

#include <QAbstractButton>

namespace testsupport {

ScriptedDialogs::ScriptedDialogs()
{
    core::setDialogService(this);
}

ScriptedDialogs::~ScriptedDialogs()
{
    // Checked so that a service installed later is not removed when this one is destroyed.
    if (&core::dialogs() == this)
        core::setDialogService(nullptr);
}

QStringList ScriptedDialogs::texts() const
{
    QStringList out;
    for (const auto &s : m_shown)
        out << s.text;
    return out;
}

QStringList ScriptedDialogs::messages() const
{
    QStringList out;
    for (const auto &s : m_shown)
        if (s.kind == ShownDialog::Message)
            out << s.text;
    return out;
}

core::MsgResult ScriptedDialogs::message(const core::MessageRequest &req, QWidget *)
{
    ShownDialog s;
    s.kind = ShownDialog::Message;
    s.title = req.title;
    s.text = req.text;
    s.icon = req.icon;
    s.buttons = req.buttons;
    s.buttonLabels = core::rotulosBotoes(req.buttons);
    s.details = req.details;
    m_shown.append(s);
    // The scripted answer is returned as given, without checking that req.buttons offers it.
    if (!m_answers.empty()) {
        const auto r = m_answers.front();
        m_answers.pop_front();
        return r;
    }
    return req.defaultButton;
}

std::optional<QString> ScriptedDialogs::prompt(const core::PromptRequest &req, QWidget *)
{
    ShownDialog s;
    s.kind = ShownDialog::Prompt;
    s.title = req.title;
    s.text = req.label;
    m_shown.append(s);
    // An entry may itself be nullopt, which cancels this prompt and still uses up one turn.
    if (!m_prompts.empty()) {
        auto r = m_prompts.front();
        m_prompts.pop_front();
        return r;
    }
    return std::nullopt;
}

int ScriptedDialogs::exec(QDialog *dialog)
{
    ShownDialog s;
    s.kind = ShownDialog::Modal;
    s.title = dialog->windowTitle();
    s.text = dialog->windowTitle();
    s.className = QString::fromLatin1(dialog->metaObject()->className());
    m_shown.append(s);
    if (!m_dialogs.empty()) {
        // Taken off the queue before it runs, because the function may open another dialog; that
        // nested exec must find the next entry.
        auto fn = std::move(m_dialogs.front());
        m_dialogs.pop_front();
        // Shown without an event loop, so the function can test isVisible() to learn whether a
        // click closed the dialog. The result is what the function returns.
        dialog->show();
        const int r = fn(dialog);
        dialog->hide();
        return r;
    }
    return QDialog::Rejected;
}

void ScriptedDialogs::notice(const QString &text, const QString &title)
{
    ShownDialog s;
    s.kind = ShownDialog::Notice;
    s.title = title;
    s.text = text;
    m_shown.append(s);
}

std::optional<QString> ScriptedDialogs::chooseFile(const core::FileRequest &req, QWidget *parent)
{
    // Without a scripted file the chooser falls back to the path prompt (answered by answerPrompt).
    if (m_files.empty())
        return DialogService::chooseFile(req, parent);
    ShownDialog s;
    s.kind = ShownDialog::File;
    s.title = req.title;
    s.text = req.proposed;
    m_shown.append(s);
    auto r = m_files.front();
    m_files.pop_front();
    return r;
}

void ScriptedDialogs::desktopNotice(const QString &title, const QString &text)
{
    ShownDialog s;
    s.kind = ShownDialog::DesktopNotice;
    s.title = title;
    s.text = text;
    m_shown.append(s);
}

void ScriptedDialogs::answerPreviewPrinting()
{
    answerDialog([](QDialog *d) {
        // A dialog without that button is simply closed, and the result is Rejected either way, so
        // it does not tell whether printing was clicked.
        if (auto *b = d->findChild<QAbstractButton *>(QStringLiteral("btImprimir")))
            b->click();
        return int(QDialog::Rejected);
    });
}

} // namespace testsupport
