#pragma once
// Mail over SMTP with libcurl: the message is built here (MIME, CR LF lines) and handed over as is.
// TLS is mandatory and verified: STARTTLS on a plain connection, or TLS from the first byte.
#include "platform/HttpClient.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace platform {

struct MailAttachment {
    QString fileName;     // name shown to the receiver
    QByteArray content;
    QByteArray mimeType;  // empty: chosen from the file name's extension
};

struct MailMessage {
    QString fromAddress;
    QString fromName;
    QString replyTo;               // empty: none
    QStringList to;
    QString subject;
    QString body;                  // plain text
    QByteArray bodyCharset = "iso-8859-1"; // "iso-8859-1" or "utf-8"
    QList<MailAttachment> attachments;
    QDateTime date;                // empty: now
};

// The whole message (headers and body) as sent in DATA, lines ended by CR LF.
QByteArray buildMimeMessage(const MailMessage &message);

enum class SmtpSecurity {
    StartTls,    // connect in plain text and require STARTTLS before anything else
    ImplicitTls, // TLS from connection time
};

struct SmtpSettings {
    QString host;
    int port = 587;
    SmtpSecurity security = SmtpSecurity::StartTls;
    QString username;  // empty: no authentication
    QString password;
    TlsOptions tls;
    int connectTimeoutMs = 30000;
    int timeoutMs = 120000;
};

struct SmtpResult {
    enum Stage { Ok, Connection, Sending };
    Stage stage = Ok;     // Connection: connecting, TLS or authentication failed; Sending: a later step failed
    int curlCode = 0;
    QString error;
    bool ok() const { return stage == Ok; }
};

class SmtpClient {
public:
    explicit SmtpClient(SmtpSettings settings) : m_settings(std::move(settings)) {}
    SmtpResult send(const MailMessage &message) const;

private:
    SmtpSettings m_settings;
};

} // namespace platform
