#pragma once
// Mail sender of the SAT component over the installation's SMTP account.
#include "core/uEnvioEmail.h"
#include "platform/SmtpClient.h"
#include "sat/ISatExtrato.h"

namespace sat {

class TDAZuSATMailSmtp : public ISatMail {
public:
    // Port 587 upgrades with STARTTLS; any other port uses TLS from the start (as the program's mail).
    TDAZuSATMailSmtp(const core::ContaSmtp &conta, const QString &nomeRemetente);

    void Clear() override;
    void AddAddress(const QString &endereco) override { m_para << endereco; }
    // The message format has no copy header: copies go with the recipients.
    void AddCC(const QString &endereco) override { m_cc << endereco; }
    void SetSubject(const QString &assunto) override { m_assunto = assunto; }
    void SetBody(const QString &corpo) override { m_corpo = corpo; }
    void SetAltBody(const QString &corpo) override { m_alternativo = corpo; }
    void AddAttachment(const QByteArray &dados, const QString &nome) override;
    // Raises EDAZuSATErro for a file that cannot be read.
    void AddAttachmentFile(const QString &arquivo) override;
    // Raises EDAZuSATErro with the server's failure.
    void Send() override;

private:
    platform::SmtpSettings m_smtp;
    QString m_remetente, m_nomeRemetente;
    QStringList m_para, m_cc;
    QString m_assunto, m_corpo, m_alternativo;
    QList<platform::MailAttachment> m_anexos;
};

} // namespace sat
