/*
 * Turns requests for messages, prompts, files and modal dialogs into Qt widgets, and turns
 * exceptions into messages. The shortcut functions build a MessageRequest and send it to
 * dialogs(), which picks the installed service or falls back to the Qt one held here. Handlers run
 * through guarded() or guardedFundo(), whose shared helper sorts exceptions and sends database
 * errors on to mostraErroBanco and erroBanco. Worker threads use guardedWorker instead, which
 * hands back text and opens no window. The installed service is a plain global pointer without a
 * lock.
 */
#include "core/Dialogs.h"

#include "core/Database.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTextEdit>

namespace core {

// The extern declaration in the header gives this const external linkage; without it the name
// would be local to this unit and other users would fail to link.
const QString kTextoConexaoPerdida = QStringLiteral(
    "A conexão com o banco de dados foi perdida. O que estava sendo gravado não foi salvo; "
    "a próxima ação tentará conectar de novo.");

QStringList rotulosBotoes(MsgButtons buttons)
{
    switch (buttons) {
    case MsgButtons::Ok: return {rotuloBotao(MsgResult::Ok)};
    case MsgButtons::OkCancel: return {rotuloBotao(MsgResult::Ok), rotuloBotao(MsgResult::Cancel)};
    case MsgButtons::YesNo: return {rotuloBotao(MsgResult::Yes), rotuloBotao(MsgResult::No)};
    case MsgButtons::YesNoCancel:
        return {rotuloBotao(MsgResult::Yes), rotuloBotao(MsgResult::No), rotuloBotao(MsgResult::Cancel)};
    }
    // Reached just for a value outside the enum. The switch has no default, so compilers can warn
    // when a new enumerator is left out.
    return {};
}

QString rotuloBotao(MsgResult button)
{
    switch (button) {
    case MsgResult::Ok: return QStringLiteral("OK");
    case MsgResult::Cancel: return QStringLiteral("Cancelar");
    case MsgResult::Yes: return QStringLiteral("Sim");
    case MsgResult::No: return QStringLiteral("Não");
    }
    return {};
}

namespace {

// Maps to Qt's button ids; message() uses it to find a button for its caption and to test the
// default button.
QMessageBox::StandardButton toStd(MsgResult r)
{
    switch (r) {
    case MsgResult::Ok: return QMessageBox::Ok;
    case MsgResult::Cancel: return QMessageBox::Cancel;
    case MsgResult::Yes: return QMessageBox::Yes;
    case MsgResult::No: return QMessageBox::No;
    }
    return QMessageBox::Ok;
}

// The technical text (the server's, often in English) goes under the box's "Detalhes" button, hidden until
// pressed; the face of the box shows only the program's sentence.
void mostraDetalhes(QMessageBox &box, const QString &detalhes)
{
    // This call creates both the text pane and its toggle button, so the searches below must come
    // after it.
    box.setDetailedText(detalhes);
    QTextEdit *texto = box.findChild<QTextEdit *>();
    for (QAbstractButton *b : box.buttons()) {
        // The toggle has the ActionRole; buttons with other roles keep their captions.
        if (box.buttonRole(b) != QMessageBox::ActionRole)
            continue;
        const auto nomeia = [b, texto] {
            b->setText(texto && texto->isVisible() ? QStringLiteral("Ocultar detalhes") : QStringLiteral("Detalhes"));
        };
        // Qt names the button when the box is shown and whenever it is pressed: named again right after.
        QTimer::singleShot(0, b, nomeia);
        // The zero delay puts the renaming after Qt's own click handling, when isVisible() already
        // tells the pane's new state. With b as context, a pending call is dropped if the button
        // is destroyed.
        QObject::connect(b, &QAbstractButton::clicked, b, [b, nomeia] { QTimer::singleShot(0, b, nomeia); });
    }
}

// Builds a fresh widget on the stack for each message or prompt, so nothing carries over from one
// request to the next. Its calls block in a nested event loop until the user answers.
class QtDialogService : public DialogService {
public:
    MsgResult message(const MessageRequest &req, QWidget *parent) override
    {
        QMessageBox box(parent ? parent : QApplication::activeWindow());
        box.setWindowTitle(req.title);
        box.setText(req.text);
        if (!req.details.isEmpty())
            mostraDetalhes(box, req.details);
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
        // Replaces the standard buttons but leaves the details button, which was added as a custom
        // one.
        box.setStandardButtons(b);
        // button() returns null for a button the box does not have, so trying all four results
        // captions just those present.
        for (MsgResult r : {MsgResult::Ok, MsgResult::Cancel, MsgResult::Yes, MsgResult::No})
            if (QAbstractButton *botao = box.button(toStd(r)))
                botao->setText(rotuloBotao(r));
        // The request's default is Ok unless set; in a Yes/No box that button is absent, and the
        // choice is then left to Qt. For example, YesNo with No passes the test and No gets the
        // focus.
        if (b.testFlag(toStd(req.defaultButton)))
            box.setDefaultButton(toStd(req.defaultButton));
        switch (box.exec()) {
        case QMessageBox::Yes: return MsgResult::Yes;
        case QMessageBox::No: return MsgResult::No;
        case QMessageBox::Cancel: return MsgResult::Cancel;
        // Ok has no case of its own and lands here. Any other code is read as No in a Yes/No box,
        // so an unclear ending is never taken as consent.
        default: return req.buttons == MsgButtons::YesNo ? MsgResult::No : MsgResult::Ok;
        }
    }

    std::optional<QString> prompt(const PromptRequest &req, QWidget *parent) override
    {
        QInputDialog dlg(parent ? parent : QApplication::activeWindow());
        dlg.setWindowTitle(req.title);
        dlg.setLabelText(req.label);
        dlg.setOkButtonText(rotuloBotao(MsgResult::Ok));
        dlg.setCancelButtonText(rotuloBotao(MsgResult::Cancel));
        // Multiline wins over password: with both set, the text is shown in the clear, since the
        // echo mode applies to the single-line editor.
        if (req.multiline)
            dlg.setOption(QInputDialog::UsePlainTextEditForTextInput);
        else if (req.password)
            dlg.setTextEchoMode(QLineEdit::Password);
        dlg.setTextValue(req.initial);
        // An accepted empty field returns an empty string, which callers can tell from nullopt,
        // the cancelled case.
        if (dlg.exec() != QDialog::Accepted)
            return std::nullopt;
        return dlg.textValue();
    }

    std::optional<QString> chooseFile(const FileRequest &req, QWidget *parent) override
    {
        const QString f = req.save ? QFileDialog::getSaveFileName(parent, req.title, req.proposed, req.filter)
                                   : QFileDialog::getOpenFileName(parent, req.title, req.proposed, req.filter);
        // Qt's file dialogs report cancelling as an empty name.
        if (f.isEmpty())
            return std::nullopt;
        return f;
    }

    int exec(QDialog *dialog) override { return dialog->exec(); }
};

// Built on first use, so no widget code runs during static initialisation.
QtDialogService &defaultService()
{
    static QtDialogService s;
    return s;
}

// Null means the default service. Not owned: a service must stay alive while installed, or be
// replaced before it is destroyed.
DialogService *g_service = nullptr;

} // namespace

void DialogService::desktopNotice(const QString &title, const QString &text)
{
    // Without a usable tray the text goes through the virtual message(), so a derived service
    // presents the fallback in its own way.
    if (!QSystemTrayIcon::isSystemTrayAvailable() || !QSystemTrayIcon::supportsMessages()) {
        message({text, title, MsgIcon::Information, MsgButtons::Ok, MsgResult::Ok});
        return;
    }
    auto *icone = new QSystemTrayIcon(QApplication::windowIcon());
    icone->show();
    icone->showMessage(title, text, QSystemTrayIcon::Information, 5000);
    // The icon has no parent and must outlive this call for the notice to show. It is freed at
    // 6000 ms, one second after the 5000 ms asked for the notice.
    QTimer::singleShot(6000, icone, &QObject::deleteLater);
}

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
    // Whatever the service returns other than Yes counts as a refusal.
    return dialogs().message({text, title, MsgIcon::Question, MsgButtons::YesNo, defaultButton}) == MsgResult::Yes;
}

void erroDetalhado(const QString &text, const QString &details, const QString &title)
{
    MessageRequest req{text, title, MsgIcon::Error, MsgButtons::Ok, MsgResult::Ok};
    req.details = details;
    dialogs().message(req);
}

// Joins the parts that are present, one per line: message "m", detail "d" and state 23505 give
// "m", "d" and "(SQLSTATE 23505)".
QString textoTecnico(const DbError &e)
{
    QString t = e.message();
    if (!e.detail().isEmpty())
        t += QLatin1Char('\n') + e.detail();
    if (!e.sqlState().isEmpty())
        t += QStringLiteral("\n(SQLSTATE %1)").arg(e.sqlState());
    return t;
}

namespace {

// Handles connection trouble before erroBanco sees the error. The loss itself is shown even for
// background work; later failures with a class 08 state, such as 08001, are shown only when fundo
// is false. This order keeps a repeating timer from stacking boxes while the server is down.
void mostraErroBanco(const DbError &e, bool fundo)
{
    const QString estado = e.sqlState();
    if (e.isConnectionLost()) {
        erroDetalhado(kTextoConexaoPerdida, e.detail());
    } else if (estado.startsWith(QLatin1String("08"))) {
        // Still unreachable: a background tick keeps quiet, an action of the user is answered.
        if (!fundo)
            erroDetalhado(QStringLiteral("Não foi possível conectar ao banco de dados. Verifique se o servidor "
                                         "está ligado e tente de novo."),
                          e.detail().isEmpty() ? e.message() : e.detail());
    } else {
        erroBanco(e);
    }
}

} // namespace

// The order of the tests decides the wording. Empty states and P0001, PostgreSQL's code for a
// plain RAISE EXCEPTION, show their own message even when a manchete is given. The manchete then
// beats the specific sentences: a 23503 (foreign key violation) with a manchete shows the
// manchete, without one the linked-records sentence.
void erroBanco(const DbError &e, const QString &manchete)
{
    const QString estado = e.sqlState();
    if (estado.isEmpty() || estado == QLatin1String("P0001")) {
        // The program's own sentence (or one raised by its database functions).
        erro(e.message());
    } else if (!manchete.isEmpty()) {
        erroDetalhado(manchete, textoTecnico(e));
    } else if (e.isUniqueViolation()) {
        erroDetalhado(QStringLiteral("Já existe um registro com estes dados."), textoTecnico(e));
    } else if (estado == QLatin1String("23503")) {
        erroDetalhado(QStringLiteral("O registro está ligado a outros registros e não pode ser alterado ou excluído."),
                      textoTecnico(e));
    } else {
        erroDetalhado(QStringLiteral("Não foi possível concluir a operação no banco de dados."), textoTecnico(e));
    }
}

namespace {

// Abort derives from std::exception, so its handler must stand before the general one; otherwise a
// silent cancel would open a box saying "abort". DbError also comes first, to keep its state and
// detail.
void executaGuardado(const std::function<void()> &handler, bool fundo)
{
    try {
        handler();
    } catch (const Abort &) {
    } catch (const DbError &e) {
        mostraErroBanco(e, fundo);
    } catch (const std::exception &e) {
        erro(QString::fromUtf8(e.what()));
    } catch (...) {
        erro(QStringLiteral("Erro desconhecido."));
    }
}

} // namespace

void guarded(const std::function<void()> &handler)
{
    executaGuardado(handler, false);
}

void guardedFundo(const std::function<void()> &handler)
{
    executaGuardado(handler, true);
}

QString guardedWorker(const std::function<void()> &work)
{
    try {
        work();
    } catch (const Abort &) {
        // Abort needs a text here, because an empty result tells the caller that the work ended
        // normally.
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
