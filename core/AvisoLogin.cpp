/*
 * An event filter on the application waits for the first Show of a TfrmLogin, then writes one line
 * and rejects the form from a zero-delay timer. The filter is a child of the application, which
 * deletes it.
 */
#include "core/AvisoLogin.h"

#include "core/uLogin.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>

#include <cstdio>

namespace core {

AvisoLogin::AvisoLogin(std::function<void(const char *)> escreve, QObject *parent)
    : QObject(parent), m_escreve(std::move(escreve))
{
    if (!m_escreve)
        m_escreve = [](const char *linha) {
            std::fputs(linha, stdout);
            std::fputc('\n', stdout);
            std::fflush(stdout);
        };
}

bool AvisoLogin::eventFilter(QObject *obj, QEvent *ev)
{
    if (!m_avisado && ev->type() == QEvent::Show) {
        if (auto *login = qobject_cast<TfrmLogin *>(obj)) {
            // Set before the timer is queued, so a second Show cannot write the line again.
            m_avisado = true;
            // After the form's own show handling (its lists filled) and the events already queued.
            QPointer<TfrmLogin> alvo(login);
            QTimer::singleShot(0, this, [this, alvo] {
                m_escreve(kLinhaLoginMostrado);
                // The form may be destroyed before the timer fires; the pointer is then null and
                // only the line is written.
                if (alvo)
                    alvo->reject();
            });
        }
    }
    return QObject::eventFilter(obj, ev);
}

bool instalaAvisoLogin()
{
    if (qEnvironmentVariable("VANTORA_AVISA_LOGIN") != QLatin1String("1") || !qApp)
        return false;
    qApp->installEventFilter(new AvisoLogin({}, qApp));
    return true;
}

} // namespace core
