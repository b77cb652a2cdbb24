/*
 * Lets one copy of the program run per folder and makes a later copy wake the first. A lock file
 * decides which copy is first; a local socket, named from the folder, carries the request to
 * activate. The object must live as long as the program, since its destructor closes the server
 * and releases the lock.
 */
#include "core/InstanciaUnica.h"

#include "core/Dialogs.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QWidget>

namespace core {

namespace {
const QByteArray pedidoAtivar = "ATIVAR\n";
}

InstanciaUnica::InstanciaUnica(const QString &pasta, QObject *parent)
    : QObject(parent)
    , m_pasta(pasta)
{
    // The folder must exist before its canonical path is asked for, because that path is empty for
    // a missing one. Hashing the canonical form gives different spellings of the same folder one
    // socket name, and 16 hex digits keep it short.
    QDir().mkpath(pasta);
    const QString canonica = QFileInfo(pasta).canonicalFilePath();
    const QByteArray h = QCryptographicHash::hash((canonica.isEmpty() ? pasta : canonica).toUtf8(),
                                                  QCryptographicHash::Sha256)
                             .toHex()
                             .left(16);
    m_nome = QStringLiteral("vantora-") + QString::fromLatin1(h);
}

InstanciaUnica::~InstanciaUnica()
{
    if (m_servidor)
        m_servidor->close();
    if (m_trava)
        m_trava->unlock();
}

QString InstanciaUnica::arquivoTrava() const
{
    return m_pasta + QStringLiteral("/vantora.lock");
}

bool InstanciaUnica::primeira()
{
    m_trava = std::make_unique<QLockFile>(arquivoTrava());
    m_trava->setStaleLockTime(0); // only a lock whose process is gone is stale
    if (!m_trava->tryLock(200)) {
        QLocalSocket s;
        s.connectToServer(m_nome);
        // The waits block for up to two seconds each, so the request is sent without a running
        // event loop.
        if (s.waitForConnected(2000)) {
            s.write(pedidoAtivar);
            s.waitForBytesWritten(2000);
            s.disconnectFromServer();
        }
        m_trava.reset();
        return false;
    }
    m_servidor = new QLocalServer(this);
    m_servidor->setSocketOptions(QLocalServer::UserAccessOption);
    // Comes after the lock is obtained, so a first copy that is still running does not lose its
    // socket, and before listen, which a leftover socket could make fail.
    QLocalServer::removeServer(m_nome); // a socket left by a copy that ended without closing it
    m_servidor->listen(m_nome);
    connect(m_servidor, &QLocalServer::newConnection, this, [this] {
        // One signal may stand for several waiting connections, so the queue is emptied.
        while (QLocalSocket *s = m_servidor->nextPendingConnection()) {
            auto le = [this, s] {
                if (!s->canReadLine())
                    return;
                if (s->readLine() == pedidoAtivar && aoAtivar)
                    guarded(aoAtivar);
                s->disconnectFromServer();
            };
            // The request may have arrived before readyRead is connected, so le is also called
            // directly below. An incomplete line is left until more data comes.
            connect(s, &QLocalSocket::readyRead, this, le);
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            le();
        }
    });
    return true;
}

QString textoSegundaCopia()
{
    return QStringLiteral("Vantora, já está em execução. A cópia anterior será ativada.");
}

QWidget *trazParaFrente(QWidget *principal)
{
    if (principal && principal->isMinimized())
        principal->showMaximized();
    // An open modal window blocks the main one, so it is the one to bring forward. The result is
    // null when there is neither.
    QWidget *alvo = QApplication::activeModalWidget();
    if (!alvo)
        alvo = principal;
    if (alvo) {
        alvo->raise();
        alvo->activateWindow();
    }
    return alvo;
}

} // namespace core
