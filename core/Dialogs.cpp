#include "core/Dialogs.h"

#include "core/Database.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace core {

namespace {

class QtDialogService : public DialogService {
public:
    MsgResult message(const MessageRequest &req, QWidget *parent) override
    {
        QMessageBox box(parent ? parent : QApplication::activeWindow());
        box.setWindowTitle(req.title);
        box.setText(req.text);
        switch (req.icon) {
        case MsgIcon::Information: box.setIcon(QMessageBox::Information); break;
        case MsgIcon::Warning: box.setIcon(QMessageBox::Warning); break;
        case MsgIcon::Error: box.setIcon(QMessageBox::Critical); break;
        case MsgIcon::Question: box.setIcon(QMessageBox::Question); break;
        case MsgIcon::None: break;
        }
        QMessageBox::StandardButtons b;
        switch (req.buttons) {
        case MsgButtons::Ok: b = QMessageBox::Ok; break;
        case MsgButtons::OkCancel: b = QMessageBox::Ok | QMessageBox::Cancel; break;
        case MsgButtons::YesNo: b = QMessageBox::Yes | QMessageBox::No; break;
        case MsgButtons::YesNoCancel: b = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
        }
        box.setStandardButtons(b);
        auto toStd = [](MsgResult r) {
            switch (r) {
            case MsgResult::Ok: return QMessageBox::Ok;
            case MsgResult::Cancel: return QMessageBox::Cancel;
            case MsgResult::Yes: return QMessageBox::Yes;
            case MsgResult::No: return QMessageBox::No;
            }
            return QMessageBox::Ok;
        };
        if (b.testFlag(toStd(req.defaultButton)))
            box.setDefaultButton(toStd(req.defaultButton));
        switch (box.exec()) {
        case QMessageBox::Yes: return MsgResult::Yes;
        case QMessageBox::No: return MsgResult::No;
        case QMessageBox::Cancel: return MsgResult::Cancel;
        default: return req.buttons == MsgButtons::YesNo ? MsgResult::No : MsgResult::Ok;
        }
    }

    std::optional<QString> prompt(const PromptRequest &req, QWidget *parent) override
    {
        bool ok = false;
        QString v;
        if (req.multiline)
            v = QInputDialog::getMultiLineText(parent, req.title, req.label, req.initial, &ok);
        else
            v = QInputDialog::getText(parent, req.title, req.label, req.password ? QLineEdit::Password : QLineEdit::Normal,
                                      req.initial, &ok);
        if (!ok)
            return std::nullopt;
        return v;
    }

    std::optional<QString> chooseFile(const FileRequest &req, QWidget *parent) override
    {
        const QString f = req.save ? QFileDialog::getSaveFileName(parent, req.title, req.proposed, req.filter)
                                   : QFileDialog::getOpenFileName(parent, req.title, req.proposed, req.filter);
        if (f.isEmpty())
            return std::nullopt;
        return f;
    }

    int exec(QDialog *dialog) override { return dialog->exec(); }
};

QtDialogService &defaultService()
{
    static QtDialogService s;
    return s;
}

DialogService *g_service = nullptr;

} // namespace

DialogService &dialogs()
{
    return g_service ? *g_service : defaultService();
}

void setDialogService(DialogService *service)
{
    g_service = service;
}

void aviso(const QString &text, const QString &title)
{
    dialogs().message({text, title, MsgIcon::Warning, MsgButtons::Ok, MsgResult::Ok});
}

void informacao(const QString &text, const QString &title)
{
    dialogs().message({text, title, MsgIcon::Information, MsgButtons::Ok, MsgResult::Ok});
}

void erro(const QString &text, const QString &title)
{
    dialogs().message({text, title, MsgIcon::Error, MsgButtons::Ok, MsgResult::Ok});
}

bool pergunta(const QString &text, const QString &title, MsgResult defaultButton)
{
    return dialogs().message({text, title, MsgIcon::Question, MsgButtons::YesNo, defaultButton}) == MsgResult::Yes;
}

void guarded(const std::function<void()> &handler)
{
    try {
        handler();
    } catch (const Abort &) {
    } catch (const DbError &e) {
        erro(e.message());
    } catch (const std::exception &e) {
        erro(QString::fromUtf8(e.what()));
    } catch (...) {
        erro(QStringLiteral("Erro desconhecido."));
    }
}

QString guardedWorker(const std::function<void()> &work)
{
    try {
        work();
    } catch (const Abort &) {
        return QStringLiteral("Operação cancelada.");
    } catch (const DbError &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Erro desconhecido.");
    }
    return {};
}

} // namespace core
