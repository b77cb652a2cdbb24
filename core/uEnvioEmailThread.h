#pragma once
// Sends one e-mail in the background with the program's account and no messages to the user; the
// attachment is deleted after a successful send when asked. A failure is written to the application log
// and the attachment is kept. The object deletes itself when its work ends.
#include "core/uEnvioEmail.h"

#include <QThread>

namespace core {

class TEnvioEmailThread : public QThread {
    Q_OBJECT
public:
    TEnvioEmailThread(const QString &remetente, const QString &destino, const QString &assunto,
                      const QString &mensagem, const QString &anexo, bool deletaanexo, bool CreateSuspended);
    // With an explicit account (tests, or a caller with its own account).
    TEnvioEmailThread(const ContaSmtp &conta, const QString &remetente, const QString &destino,
                      const QString &assunto, const QString &mensagem, const QString &anexo, bool deletaanexo,
                      bool CreateSuspended);

Q_SIGNALS:
    // Emitted from the worker when the send has ended.
    void concluido(bool enviado, const QString &erro);

protected:
    void run() override;

private:
    ContaSmtp m_conta;
    QString m_remetente, m_destino, m_assunto, m_mensagem, m_anexo;
    bool m_deletaAnexo;
};

} // namespace core
