#pragma once
// The start-up probe for measuring the program: with VANTORA_AVISA_LOGIN=1 in its environment the program
// writes one line to its standard output when the login window is first shown, then closes that window
// (the program ends as when the login is cancelled). Without the variable nothing changes.
#include <QObject>

#include <functional>

namespace core {

// The line written when the login window is first shown.
inline constexpr char kLinhaLoginMostrado[] = "vantora: login mostrado";

class AvisoLogin : public QObject {
    Q_OBJECT
public:
    // `escreve` receives the line once; the default writes it to the standard output and flushes.
    explicit AvisoLogin(std::function<void(const char *)> escreve = {}, QObject *parent = nullptr);

protected:
    bool eventFilter(QObject *obj, QEvent *ev) override;

private:
    std::function<void(const char *)> m_escreve;
    bool m_avisado = false;
};

// Installs the probe on the application when VANTORA_AVISA_LOGIN is "1"; true when installed.
bool instalaAvisoLogin();

} // namespace core
