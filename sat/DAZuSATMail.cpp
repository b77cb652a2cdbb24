/*
 * Collects one message piece by piece and sends it through the SMTP account given at construction.
 * Sending does not empty the collected parts, so Clear has to be called before the next message or
 * its recipients and attachments add to the old ones.
 */
#include "sat/DAZuSATMail.h"

#include "sat/DAZuSATConfig.h"

#include <QFile>
#include <QFileInfo>

namespace sat {

// The account's user name doubles as the sender address.
TDAZuSATMailSmtp::TDAZuSATMailSmtp(const core::ContaSmtp &conta, const QString &nomeRemetente)
    : m_remetente(conta.usuario), m_nomeRemetente(nomeRemetente)
{
    m_smtp.host = conta.host;
    m_smtp.port = conta.port;
    m_smtp.security = conta.port == 587 ? platform::SmtpSecurity::StartTls : platform::SmtpSecurity::ImplicitTls;
    m_smtp.username = conta.usuario;
    m_smtp.password = conta.senha;
    m_smtp.tls.caBundle = conta.caBundle;
}

// Account and sender stay, so the object can be used again.
void TDAZuSATMailSmtp::Clear()
{
    m_para.clear();
    m_cc.clear();
    m_assunto.clear();
    m_corpo.clear();
    m_alternativo.clear();
    m_anexos.clear();
}

void TDAZuSATMailSmtp::AddAttachment(const QByteArray &dados, const QString &nome)
{
    platform::MailAttachment a;
    a.fileName = nome;
    a.content = dados;
    m_anexos << a;
}

// The content is read now, not in Send, and only the file name without its folder is passed on.
void TDAZuSATMailSmtp::AddAttachmentFile(const QString &arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        throw EDAZuSATErro(QStringLiteral("Anexo não encontrado: ") + arquivo);
    AddAttachment(f.readAll(), QFileInfo(arquivo).fileName());
}

void TDAZuSATMailSmtp::Send()
{
    platform::MailMessage m;
    m.fromAddress = m_remetente;
    m.fromName = m_nomeRemetente;
    m.to = m_para + m_cc;
    m.subject = m_assunto;
    // The alternative body, when set, replaces the normal one; the two are not sent together.
    m.body = m_alternativo.isEmpty() ? m_corpo : m_alternativo;
    m.bodyCharset = "utf-8";
    m.attachments = m_anexos;
    const platform::SmtpResult r = platform::SmtpClient(m_smtp).send(m);
    if (!r.ok())
        throw EDAZuSATErro(r.error);
}

} // namespace sat
