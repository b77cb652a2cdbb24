#include "invoices/web/NavegadorWebEngine.h"

#include <QChildEvent>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <unistd.h>

namespace invoices {

NavegadorWebEngine::NavegadorWebEngine(QWidget *pai) : m_view(new QWebEngineView(pai))
{
    m_view->setObjectName(QStringLiteral("WebBrowser1"));
    // The engine draws and takes the keys in a child widget of its own: named as the browser, so the screen
    // knows its keys are the page's.
    m_view->installEventFilter(this);
    novaPagina();
}

NavegadorWebEngine::~NavegadorWebEngine()
{
    // The page goes before its profile.
    if (m_view)
        m_view->removeEventFilter(this);
    delete m_view;
    delete m_pagina;
    delete m_perfil;
}

void NavegadorWebEngine::novaPagina()
{
    // Off the record: the cache is kept in memory and the cookies are never written.
    auto *perfil = new QWebEngineProfile(this);
    auto *pagina = new QWebEnginePage(perfil, this);
    connect(pagina, &QWebEnginePage::loadStarted, this, [this] { Q_EMIT progresso(0, 100); });
    connect(pagina, &QWebEnginePage::loadProgress, this, [this](int p) { Q_EMIT progresso(p, 100); });
    connect(pagina, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        Q_EMIT progresso(0, 0);
        Q_EMIT documentoCarregado(ok);
    });
    m_view->setPage(pagina);
    if (m_pagina) {
        m_pagina->disconnect(this);
        delete m_pagina;
        delete m_perfil;
    }
    m_pagina = pagina;
    m_perfil = perfil;
}

bool NavegadorWebEngine::eventFilter(QObject *obj, QEvent *ev)
{
    // The type first: the view's own destruction sends its events here too.
    if (ev->type() == QEvent::ChildAdded && obj == m_view) {
        QObject *filho = static_cast<QChildEvent *>(ev)->child();
        if (filho->isWidgetType() && filho->objectName().isEmpty())
            filho->setObjectName(m_view->objectName());
    }
    return false;
}

QWidget *NavegadorWebEngine::widget()
{
    return m_view;
}

void NavegadorWebEngine::parar()
{
    m_pagina->triggerAction(QWebEnginePage::Stop);
}

void NavegadorWebEngine::limparCacheECookies()
{
    // A new profile has an empty cache and no cookie, at once (the engine empties an old one's in the
    // background, racing the next load).
    novaPagina();
}

void NavegadorWebEngine::ir(const QUrl &endereco)
{
    m_pagina->load(endereco);
}

QUrl NavegadorWebEngine::endereco() const
{
    return m_pagina->url();
}

void NavegadorWebEngine::lerCorpo(std::function<void(const QString &html)> pronto)
{
    const QPointer<NavegadorWebEngine> vivo(this);
    const QPointer<QWebEnginePage> pagina(m_pagina);
    pagina->runJavaScript(QStringLiteral("document.body ? document.body.innerHTML : null"),
                          [vivo, pagina, pronto](const QVariant &r) {
                              // A consultation started again meanwhile: this page is gone.
                              if (!vivo || !pagina || vivo->m_pagina != pagina)
                                  return;
                              if (r.isValid() && !r.isNull()) {
                                  pronto(r.toString());
                                  return;
                              }
                              // No body yet: asked again shortly.
                              QTimer::singleShot(100, pagina.data(), [vivo, pronto] {
                                  if (vivo)
                                      vivo->lerCorpo(pronto);
                              });
                          });
}

bool motorPodeIniciar()
{
    // As root the engine ends the whole process unless its sandbox was switched off by whoever started us.
    if (geteuid() != 0 || qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        return true;
    return QString::fromLocal8Bit(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS")).contains(QStringLiteral("--no-sandbox"));
}

void instalaNavegadorWebEngine()
{
    instalaFabricaNavegadorPortal([](QWidget *pai) -> std::unique_ptr<NavegadorPortal> {
        if (!motorPodeIniciar())
            return nullptr;
        return std::make_unique<NavegadorWebEngine>(pai);
    });
}

} // namespace invoices
