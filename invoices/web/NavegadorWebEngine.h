#pragma once
// The portal page import screen's browser on Qt WebEngine: an off-the-record profile per consultation (nothing of
// it is written to disk, nothing of it is left for the next), the main frame's progress and completion, and the
// body's HTML.
#include "invoices/NavegadorPortal.h"

#include <QPointer>

class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;

namespace invoices {

class NavegadorWebEngine : public NavegadorPortal {
    Q_OBJECT
public:
    explicit NavegadorWebEngine(QWidget *pai);
    ~NavegadorWebEngine() override;

    QWidget *widget() override;
    void parar() override;
    void limparCacheECookies() override;
    void ir(const QUrl &endereco) override;
    QUrl endereco() const override;
    void lerCorpo(std::function<void(const QString &html)> pronto) override;

protected:
    bool eventFilter(QObject *obj, QEvent *ev) override;

private:
    void novaPagina();
    QPointer<QWebEngineView> m_view;
    QWebEngineProfile *m_perfil = nullptr;
    QWebEnginePage *m_pagina = nullptr;
};

// Whether the engine can start in this process: not as root with its sandbox on (it would end the process).
bool motorPodeIniciar();
// Makes the portal page import screen use this browser (none where the engine cannot start).
void instalaNavegadorWebEngine();

} // namespace invoices
