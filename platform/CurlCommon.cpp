/*
 * Prepares libcurl for use and puts TLS settings on an easy handle that the caller owns. Nothing
 * is sent here: applyTls stores options on the handle, so it has to run before the transfer, and
 * errorText takes the code that the transfer returned.
 */
#include "platform/CurlCommon.h"

#include "platform/ErroTransferencia.h"

#include <mutex>

namespace platform::curl {

void globalInit()
{
    static std::once_flag once;
    // Threads that arrive during the first call wait here until it has finished, so no caller goes
    // on with a half-initialised library.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void applyTls(CURL *h, const TlsOptions &tls)
{
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    if (!tls.caBundle.isEmpty())
        curl_easy_setopt(h, CURLOPT_CAINFO, tls.caBundle.toLocal8Bit().constData());

    const QByteArray type = tls.clientCertType.toLatin1().toUpper();
    // In-memory data wins over a file when both are set; the key below follows the same rule.
    if (!tls.clientCertBlob.isEmpty()) {
        // CURL_BLOB_COPY makes libcurl keep its own copy, since this struct is gone at the end of
        // the block and the options need not outlive the handle.
        curl_blob blob{const_cast<char *>(tls.clientCertBlob.constData()), size_t(tls.clientCertBlob.size()),
                       CURL_BLOB_COPY};
        curl_easy_setopt(h, CURLOPT_SSLCERT_BLOB, &blob);
        curl_easy_setopt(h, CURLOPT_SSLCERTTYPE, type.constData());
    } else if (!tls.clientCertFile.isEmpty()) {
        curl_easy_setopt(h, CURLOPT_SSLCERT, tls.clientCertFile.toLocal8Bit().constData());
        curl_easy_setopt(h, CURLOPT_SSLCERTTYPE, type.constData());
    }
    if (!tls.clientKeyBlob.isEmpty()) {
        curl_blob blob{const_cast<char *>(tls.clientKeyBlob.constData()), size_t(tls.clientKeyBlob.size()),
                       CURL_BLOB_COPY};
        curl_easy_setopt(h, CURLOPT_SSLKEY_BLOB, &blob);
        curl_easy_setopt(h, CURLOPT_SSLKEYTYPE, "PEM");
    } else if (!tls.clientKeyFile.isEmpty()) {
        curl_easy_setopt(h, CURLOPT_SSLKEY, tls.clientKeyFile.toLocal8Bit().constData());
        curl_easy_setopt(h, CURLOPT_SSLKEYTYPE, "PEM");
    }
    if (!tls.keyPassword.isEmpty())
        curl_easy_setopt(h, CURLOPT_KEYPASSWD, tls.keyPassword.toUtf8().constData());
}

QString errorText(CURLcode code, const char *errorBuffer)
{
    // libcurl's own texts are English: they go to the warning log, the user gets the Portuguese one.
    if (errorBuffer && *errorBuffer)
        qWarning("libcurl %d: %s", int(code), errorBuffer);
    return descricaoErroTransferencia(int(code));
}

} // namespace platform::curl
