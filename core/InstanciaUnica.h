#pragma once
// One copy of the program per application folder: a lock file in the folder, and a local socket through
// which a second copy asks the first one to bring its window forward.
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QLocalServer;
class QLockFile;
class QWidget;

namespace core {

class InstanciaUnica : public QObject {
    Q_OBJECT
public:
    explicit InstanciaUnica(const QString &pasta, QObject *parent = nullptr);
    ~InstanciaUnica() override;

    // Takes the folder's lock. True for the first copy (which then listens for later ones); false when
    // another running copy holds it, after asking that copy to show its window. A lock left by a copy that
    // is no longer running is taken over.
    bool primeira();
    // Run in the first copy each time a later copy starts.
    std::function<void()> aoAtivar;

    QString nomeSocket() const { return m_nome; }
    QString arquivoTrava() const;

private:
    QString m_pasta, m_nome;
    std::unique_ptr<QLockFile> m_trava;
    QLocalServer *m_servidor = nullptr;
};

// Brings the running copy forward when a later one starts: the main window out of its minimised state and,
// above it, the modal dialog open at that moment (the main window otherwise). Returns the one activated.
QWidget *trazParaFrente(QWidget *principal);

// The box a second copy shows before it ends.
QString textoSegundaCopia();

} // namespace core
