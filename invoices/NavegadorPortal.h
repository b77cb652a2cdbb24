#pragma once
// The embedded browser of the portal page import screen. The engine lives in a library of its own (only the
// program and the browser's tests link it); the program installs its maker at start-up. Without one the screen
// shows no browser and keeps the key query and the saved-page road.
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QWidget;

namespace invoices {

class NavegadorPortal : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~NavegadorPortal() override = default;

    virtual QWidget *widget() = 0;
    virtual void parar() = 0;
    // Empties the web cache and drops every cookie of the browser's profile.
    virtual void limparCacheECookies() = 0;
    virtual void ir(const QUrl &endereco) = 0;
    virtual QUrl endereco() const = 0;
    // The body's HTML text of the loaded document, handed to the callback once the document has a body.
    virtual void lerCorpo(std::function<void(const QString &html)> pronto) = 0;

Q_SIGNALS:
    // The main document finished loading: completely (ok) or not.
    void documentoCarregado(bool ok);
    // Load progress; a maximum of 0 means nothing is loading.
    void progresso(int atual, int maximo);
};

// Makes the browser of a screen; null when the engine cannot start here.
using FabricaNavegadorPortal = std::function<std::unique_ptr<NavegadorPortal>(QWidget *pai)>;
void instalaFabricaNavegadorPortal(FabricaNavegadorPortal fabrica);
const FabricaNavegadorPortal &fabricaNavegadorPortal();

} // namespace invoices
