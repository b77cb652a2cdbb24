#pragma once
// Sound and desktop notices of a program (Sincrolar's new app orders; the iFood screen's new orders).
// The window that owns the tray icon or the in-window banner says where notices go; tests replace the whole
// object with one that records what was played and shown.
#include <QString>

#include <functional>

namespace platform {

class AvisosPrograma {
public:
    virtual ~AvisosPrograma() = default;
    // Plays the sound file without waiting (aplay); a missing file or player gives the system's beep.
    virtual void tocaSom(const QString &arquivo);
    // A notice: the tray balloon, or the in-window banner when there is no system tray.
    virtual void notifica(const QString &titulo, const QString &texto);
    // The hint of the tray icon.
    virtual void defineDica(const QString &dica);

    // Set by the window: how to beep, how to show a notice and a hint.
    std::function<void()> bipe;
    std::function<void(const QString &titulo, const QString &texto)> aoNotificar;
    std::function<void(const QString &dica)> aoDefinirDica;
};

} // namespace platform
