/*
 * Builds a mail as MIME bytes and sends it in one blocking libcurl transfer. buildMimeMessage
 * writes the headers and then either the text part alone or a multipart body with the attachments
 * after the text, using the helpers to encode names, text and file bytes. send sets up the handle,
 * lets curl pull the finished message through onRead and sorts a failure into a stage. The error
 * buffer, recipient list and reader are read during curl_easy_perform and must outlive it.
 */
#include "platform/SmtpClient.h"

#include "platform/CurlCommon.h"

#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>
#include <QTimeZone>

#include <cstring>
#include <memory>

namespace platform {

namespace {

// Control characters other than tab count as not ASCII, so a subject or name holding a line break
// is Base64 encoded instead of starting a new header line.
bool isAscii(const QString &s)
{
    for (QChar c : s)
        if (c.unicode() > 126 || (c.unicode() < 32 && c != QLatin1Char('\t')))
            return false;
    return true;
}

// A header word: plain when ASCII, otherwise an RFC 2047 encoded word in UTF-8.
QByteArray headerText(const QString &s)
{
    if (isAscii(s))
        return s.toLatin1();
    return "=?UTF-8?B?" + s.toUtf8().toBase64() + "?=";
}

// Encoded words are not recognised inside quotes, so text that is not ASCII goes out unquoted.
// Backslashes are doubled before quotes are escaped; the other order would double the backslashes
// just added.
QByteArray quotedOrEncoded(const QString &s)
{
    if (!isAscii(s))
        return headerText(s);
    QByteArray out = s.toLatin1();
    out.replace('\\', "\\\\").replace('"', "\\\"");
    return '"' + out + '"';
}

// A blank name gives the bare address, without angle brackets.
QByteArray mailbox(const QString &name, const QString &address)
{
    if (name.trimmed().isEmpty())
        return address.toUtf8();
    return quotedOrEncoded(name) + " <" + address.toUtf8() + '>';
}

// The zone is built from the offset in seconds: -10800 gives "-0300" and 19800 gives "+0530". The
// C locale keeps day and month names in English, as the mail format requires.
QByteArray rfc2822Date(QDateTime dt)
{
    if (!dt.isValid())
        dt = QDateTime::currentDateTime();
    const int offset = dt.offsetFromUtc();
    const int abs = offset < 0 ? -offset : offset;
    const QString zone = QStringLiteral("%1%2%3")
                             .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                             .arg(abs / 3600, 2, 10, QLatin1Char('0'))
                             .arg((abs % 3600) / 60, 2, 10, QLatin1Char('0'));
    return (QLocale::c().toString(dt, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss ")) + zone).toLatin1();
}

// Quoted-printable of text bytes; line ends become CR LF.
QByteArray quotedPrintable(const QByteArray &in)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    QList<QByteArray> lines = in.split('\n');
    for (int li = 0; li < lines.size(); ++li) {
        QByteArray line = lines[li];
        // Input may use LF or CR LF; dropping the CR here keeps it from being encoded as "=0D".
        if (line.endsWith('\r'))
            line.chop(1);
        int col = 0;
        for (int i = 0; i < line.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(line[i]);
            const bool last = i == line.size() - 1;
            QByteArray chunk;
            // A space or tab at the end of a line is encoded, since mail transport may strip it:
            // "a " becomes "a=20". The equals sign is encoded because it opens an escape.
            if ((c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !last))
                chunk = QByteArray(1, char(c));
            else
                chunk = QByteArray("=") + hex[c >> 4] + hex[c & 15];
            // Stopping at 75 leaves room for the soft break's "=" within the 76 characters
            // allowed. The chunk is tested whole, so an escape is not split: at column 73, "=C3"
            // would reach 76 and moves to the next line.
            if (col + chunk.size() > 75) {
                out += "=\r\n";
                col = 0;
            }
            out += chunk;
            col += int(chunk.size());
        }
        if (li < lines.size() - 1)
            out += "\r\n";
    }
    return out;
}

// Cuts the Base64 at the MIME line limit: 100 bytes give 136 characters, written as lines of 76
// and 60. Empty content gives no line.
QByteArray base64Lines(const QByteArray &data)
{
    const QByteArray b64 = data.toBase64();
    QByteArray out;
    for (qsizetype i = 0; i < b64.size(); i += 76)
        out += b64.mid(i, 76) + "\r\n";
    return out;
}

// Only the last extension counts, in either case, so "nota.XML" is application/xml; an unknown or
// missing one falls back to plain binary.
QByteArray mimeTypeFor(const QString &fileName)
{
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (ext == QLatin1String("pdf"))
        return "application/pdf";
    if (ext == QLatin1String("xml"))
        return "application/xml";
    if (ext == QLatin1String("zip"))
        return "application/zip";
    if (ext == QLatin1String("txt"))
        return "text/plain";
    if (ext == QLatin1String("png"))
        return "image/png";
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg"))
        return "image/jpeg";
    return "application/octet-stream";
}

// Supplies the right side of the Message-ID; an address without "@" gives "localhost".
QByteArray domainOf(const QString &address)
{
    const int at = address.lastIndexOf(QLatin1Char('@'));
    return at >= 0 ? address.mid(at + 1).toUtf8() : QByteArray("localhost");
}

QByteArray randomToken()
{
    return QByteArray::number(QRandomGenerator::global()->generate64(), 36)
           + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
}

// The message being uploaded and how far curl has read it.
struct Reader {
    QByteArray data;
    qsizetype pos = 0;
};

// Curl calls this until it returns 0, which ends the upload. With 1000 bytes left and room for
// 16384, it copies 1000, and the next call returns 0.
size_t onRead(char *buffer, size_t size, size_t n, void *user)
{
    auto *r = static_cast<Reader *>(user);
    const qsizetype room = qsizetype(size * n);
    const qsizetype len = qMin(room, r->data.size() - r->pos);
    if (len > 0) {
        std::memcpy(buffer, r->data.constData() + r->pos, size_t(len));
        r->pos += len;
    }
    return size_t(len);
}

// Codes not listed here, such as CURLE_SEND_ERROR, are reported by send as the Sending stage.
bool isConnectionStage(CURLcode rc)
{
    switch (rc) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_USE_SSL_FAILED:
    case CURLE_LOGIN_DENIED:
    case CURLE_AUTH_ERROR:
    case CURLE_GOT_NOTHING:
        return true;
    default:
        return false;
    }
}

} // namespace

QByteArray buildMimeMessage(const MailMessage &m)
{
    QByteArray h;
    h += "Date: " + rfc2822Date(m.date) + "\r\n";
    h += "From: " + mailbox(m.fromName, m.fromAddress) + "\r\n";
    if (!m.replyTo.isEmpty())
        h += "Reply-To: " + m.replyTo.toUtf8() + "\r\n";
    QByteArrayList to;
    for (const QString &a : m.to)
        to << a.toUtf8();
    h += "To: " + to.join(", ") + "\r\n";
    h += "Subject: " + headerText(m.subject) + "\r\n";
    h += "Message-ID: <" + randomToken() + '@' + domainOf(m.fromAddress) + ">\r\n";
    h += "MIME-Version: 1.0\r\n";

    // Any charset other than UTF-8 is encoded as Latin-1, where characters beyond U+00FF are lost.
    // The headers do not depend on this choice.
    const bool utf8 = m.bodyCharset.compare("utf-8", Qt::CaseInsensitive) == 0;
    const QByteArray bodyBytes = utf8 ? m.body.toUtf8() : m.body.toLatin1();
    // The part carries its own headers and blank line, so it can either complete the message
    // headers or stand as the first part of a multipart body.
    QByteArray textPart;
    textPart += "Content-Type: text/plain; charset=" + m.bodyCharset + "\r\n";
    textPart += "Content-Transfer-Encoding: quoted-printable\r\n\r\n";
    textPart += quotedPrintable(bodyBytes) + "\r\n";

    if (m.attachments.isEmpty())
        return h + textPart;

    // "=_" cannot occur in the encoded parts: in quoted-printable an "=" is followed by hex digits
    // or a line break, and Base64 has no underscore.
    const QByteArray boundary = "=_part_" + randomToken();
    h += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
    h += "This is a multi-part message in MIME format.\r\n";
    h += "--" + boundary + "\r\n" + textPart;
    for (const MailAttachment &a : m.attachments) {
        const QByteArray type = a.mimeType.isEmpty() ? mimeTypeFor(a.fileName) : a.mimeType;
        const QByteArray name = quotedOrEncoded(a.fileName);
        h += "--" + boundary + "\r\n";
        h += "Content-Type: " + type + "; name=" + name + "\r\n";
        h += "Content-Transfer-Encoding: base64\r\n";
        h += "Content-Disposition: attachment; filename=" + name + "\r\n\r\n";
        h += base64Lines(a.content);
    }
    h += "--" + boundary + "--\r\n";
    return h;
}

SmtpResult SmtpClient::send(const MailMessage &message) const
{
    curl::globalInit();
    SmtpResult result;
    std::unique_ptr<CURL, void (*)(CURL *)> handle(curl_easy_init(), curl_easy_cleanup);
    if (!handle) {
        result.stage = SmtpResult::Connection;
        result.curlCode = CURLE_FAILED_INIT;
        result.error = descricaoErroTransferencia(int(CURLE_FAILED_INIT));
        return result;
    }
    CURL *c = handle.get();
    char errbuf[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
    // Keeps libcurl from using signals for timeouts, which would disturb a program with several
    // threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);

    const bool implicit = m_settings.security == SmtpSecurity::ImplicitTls;
    const QString url = QStringLiteral("%1://%2:%3")
                            .arg(implicit ? QStringLiteral("smtps") : QStringLiteral("smtp"), m_settings.host)
                            .arg(m_settings.port);
    // Curl copies string options, so the temporary byte arrays here and below may end with their
    // statement.
    curl_easy_setopt(c, CURLOPT_URL, url.toUtf8().constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // Without this level a server that offers no STARTTLS would still be used in plain text; with
    // it the transfer fails before the login.
    curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    curl_easy_setopt(c, CURLOPT_PROXY, "");
    // The asterisk matches every host, so proxy settings from the environment do not apply.
    curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
    curl::applyTls(c, m_settings.tls);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(m_settings.connectTimeoutMs));
    // Zero or less leaves the whole transfer without a time limit; the connection limit above
    // still applies.
    if (m_settings.timeoutMs > 0)
        curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(m_settings.timeoutMs));
    if (!m_settings.username.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, m_settings.username.toUtf8().constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, m_settings.password.toUtf8().constData());
    }

    // Delivery follows this envelope sender and the recipient list, not the From and To headers
    // inside the message.
    const QByteArray from = '<' + message.fromAddress.toUtf8() + '>';
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
    curl_slist *rcpt = nullptr;
    for (const QString &to : message.to)
        rcpt = curl_slist_append(rcpt, QByteArray('<' + to.toUtf8() + '>').constData());
    // The list is guarded only once complete, because appending to an empty list returns a new
    // head.
    std::unique_ptr<curl_slist, void (*)(curl_slist *)> rcptGuard(rcpt, curl_slist_free_all);
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt);

    Reader reader{buildMimeMessage(message), 0};
    curl_easy_setopt(c, CURLOPT_READFUNCTION, onRead);
    curl_easy_setopt(c, CURLOPT_READDATA, &reader);
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(reader.data.size()));

    const CURLcode rc = curl_easy_perform(c);
    if (rc != CURLE_OK) {
        result.curlCode = int(rc);
        result.error = curl::errorText(rc, errbuf);
        result.stage = isConnectionStage(rc) ? SmtpResult::Connection : SmtpResult::Sending;
    }
    return result;
}

} // namespace platform
