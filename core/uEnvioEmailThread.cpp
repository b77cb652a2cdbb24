/*
 * Sends one message on its own thread, using values copied in the constructor, so the worker
 * touches neither widgets nor the session record. run() reduces the outcome to a flag and a text,
 * then deletes the attachment or logs the failure, and emits concluido last.
 */
#include "core/uEnvioEmailThread.h"

#include "core/AppContext.h"
#include "core/Dialogs.h"
#include "core/uFuncoes.h"

#include <QDir>
#include <QFile>

namespace core {

// The session account is read here, on the creating thread.
TEnvioEmailThread::TEnvioEmailThread(const QString &remetente, const QString &destino, const QString &assunto,
                                     const QString &mensagem, const QString &anexo, bool deletaanexo,
                                     bool CreateSuspended)
    : TEnvioEmailThread(contaEmailSessao(), remetente, destino, assunto, mensagem, anexo, deletaanexo, CreateSuspended)
{
}

TEnvioEmailThread::TEnvioEmailThread(const ContaSmtp &conta, const QString &remetente, const QString &destino,
                                     const QString &assunto, const QString &mensagem, const QString &anexo,
                                     bool deletaanexo, bool CreateSuspended)
    : m_conta(conta), m_remetente(remetente), m_destino(destino), m_assunto(assunto), m_mensagem(mensagem),
      m_anexo(anexo), m_deletaAnexo(deletaanexo)
{
    // Connected before start() so that a quick run cannot finish unnoticed. The object must be
    // created with new, and not be used after finished.
    connect(this, &QThread::finished, this, &QObject::deleteLater);
    if (!CreateSuspended)
        start();
}

void TEnvioEmailThread::run()
{
    QString erro;
    bool ok = false;
    const QString falha = guardedWorker([&] {
        ok = EnviaEmailSSL(m_conta, m_remetente, m_destino, m_assunto, m_mensagem,
                           m_anexo.isEmpty() ? QStringList() : QStringList{m_anexo}, false, &erro);
    });
    // A text from guardedWorker overrides whatever the send had reported.
    if (!falha.isEmpty()) {
        ok = false;
        erro = falha;
    }
    if (ok) {
        if (m_deletaAnexo && !m_anexo.isEmpty() && QFile::exists(m_anexo))
            QFile::remove(m_anexo);
    } else {
        // GravarLog throws when it cannot write; an exception leaving run() would end the program
        // before concluido is emitted.
        try {
            QDir().mkpath(appPath(QStringLiteral("Log")));
            GravarLog(appPath(QStringLiteral("Log")), QStringLiteral("EMAIL"),
                      QStringLiteral("Falha ao enviar \"%1\" para %2 (anexo mantido: %3): %4")
                          .arg(m_assunto, m_destino, m_anexo, erro));
        } catch (...) {
        }
    }
    Q_EMIT concluido(ok, erro);
}

} // namespace core
