/*
 * Sends one HTTP request through libcurl with settings copied from the facade, and leaves body,
 * headers and status in the inherited response fields. PrepararEnvio copies the settings ahead of
 * a threaded send and freezes them; without it, Execute takes a fresh copy at its start. Execute
 * builds a new libcurl handle per call, gives the callbacks a Transferencia on its own stack, and
 * turns a transport failure into an exception. Abortar may come from another thread; the progress
 * callback picks the flag up.
 */
#include "dfe_base/DAZuDFeHttpOpenSSL.h"

#include "dfe_base/DAZuDFeOpenSSL.h"
#include "platform/ErroTransferencia.h"

#include <curl/curl.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <mutex>

namespace dfe {

// What one request needs from the facade, taken before it starts.
struct TDFeHttpOpenSSL::Config {
    // Both stay null when the facade's UseCertificateHTTP is off, and Execute then installs no TLS
    // context callback.
    X509Ptr cert;
    EvpPkeyPtr key;
    QString arquivoCA;
    QString proxyHost, proxyPort, proxyUser, proxyPass;
    int timeOut = 5000;
    TSSLType sslType = TSSLType::LT_TLSv1_2;
};

namespace {

// Passed to libcurl as the user pointer of the callbacks; it owns nothing, so what it points to
// must outlive curl_easy_perform.
struct Transferencia {
    QByteArray *corpo = nullptr;
    QMap<QString, QString> *cabecalhos = nullptr;
    const std::atomic<bool> *abortar = nullptr;
    const TDFeHttpOpenSSL::Config *config = nullptr;
};

size_t aoEscrever(char *data, size_t size, size_t n, void *user)
{
    auto *t = static_cast<Transferencia *>(user);
    t->corpo->append(data, qsizetype(size * n));
    return size * n;
}

size_t aoCabecalho(char *data, size_t size, size_t n, void *user)
{
    auto *t = static_cast<Transferencia *>(user);
    const QByteArray linha = QByteArray(data, qsizetype(size * n)).trimmed();
    if (linha.startsWith("HTTP/")) {
        // A new status line starts another response, for example after a proxy's CONNECT reply, so
        // the headers gathered so far are dropped and those of the last response remain.
        t->cabecalhos->clear();
    } else {
        // Splits at the first colon: "Date: 10:20" gives p = 4 and the value "10:20". The blank
        // line that ends the headers has no colon and is skipped.
        const int p = linha.indexOf(':');
        if (p > 0)
            t->cabecalhos->insert(QString::fromLatin1(linha.left(p).trimmed()),
                                  QString::fromLatin1(linha.mid(p + 1).trimmed()));
    }
    return size * n;
}

int aoProgresso(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto *t = static_cast<Transferencia *>(user);
    return t->abortar->load() ? 1 : 0;
}

// Installs the client certificate and key into the TLS context of the connection.
CURLcode aoContextoTls(CURL *, void *sslctx, void *user)
{
    auto *t = static_cast<Transferencia *>(user);
    auto *ctx = static_cast<SSL_CTX *>(sslctx);
    // The last check confirms that the key belongs to the certificate; an error returned here ends
    // the connection attempt.
    if (SSL_CTX_use_certificate(ctx, t->config->cert.get()) != 1 ||
        SSL_CTX_use_PrivateKey(ctx, t->config->key.get()) != 1 ||
        SSL_CTX_check_private_key(ctx) != 1)
        return CURLE_SSL_CERTPROBLEM;
    return CURLE_OK;
}

// Guarded because the first requests may start on several threads at once, while libcurl's global
// set-up should run once.
void iniciaCurl()
{
    static std::once_flag uma;
    std::call_once(uma, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

long versaoTls(TSSLType tipo)
{
    // Nothing older than TLS 1.2 is offered.
    return tipo == TSSLType::LT_TLSv1_3 ? long(CURL_SSLVERSION_TLSv1_3) : long(CURL_SSLVERSION_TLSv1_2);
}

} // namespace

TDFeHttpOpenSSL::TDFeHttpOpenSSL(TDFeSSL &ssl) : TDFeSSLHttpClass(ssl) {}
TDFeHttpOpenSSL::~TDFeHttpOpenSSL() = default;

std::unique_ptr<TDFeSSLHttpClass> TDFeHttpOpenSSL::NovaInstancia()
{
    return std::make_unique<TDFeHttpOpenSSL>(FpDFeSSL);
}

void TDFeHttpOpenSSL::PrepararEnvio()
{
    lerConfiguracao(true);
    FCongelado = true;
}

// FConfig is replaced at the very end, so an exception leaves the previous copy in place. With
// paraThread a time-out of 5000 becomes 7000, while 0 stays 0 and sets no limit.
void TDFeHttpOpenSSL::lerConfiguracao(bool paraThread)
{
    auto cfg = std::make_unique<Config>();
    TDFeSSL &s = FpDFeSSL;
    if (s.UseCertificateHTTP) {
        s.CarregarCertificadoSeNecessario();
        // The client certificate can come from the OpenSSL crypt back end alone; with another one
        // the cast gives null and the request is refused.
        auto *openssl = dynamic_cast<TDFeOpenSSL *>(&s.SSLCryptClass());
        if (!openssl || !openssl->Certificado() || !openssl->ChavePrivada())
            throw EDAZuDFeException(QStringLiteral("Certificado não carregado para a conexão HTTPS"));
        cfg->cert = NovaReferencia(openssl->Certificado());
        cfg->key = NovaReferencia(openssl->ChavePrivada());
        if (!cfg->cert || !cfg->key)
            throw EDAZuDFeException(QStringLiteral("Certificado não carregado para a conexão HTTPS") +
                                    QStringLiteral("\r\n") + GetLastOpenSSLError());
    }
    cfg->arquivoCA = s.ArquivoCA;
    cfg->proxyHost = s.ProxyHost;
    cfg->proxyPort = s.ProxyPort;
    cfg->proxyUser = s.ProxyUser;
    cfg->proxyPass = s.ProxyPass;
    // On a send thread the waiting side enforces the time-out (and aborts); the transport's own
    // limit only ends a request that nobody aborts.
    cfg->timeOut = paraThread && s.TimeOut > 0 ? s.TimeOut + 2000 : s.TimeOut;
    cfg->sslType = s.SSLType;
    FConfig = std::move(cfg);
}

void TDFeHttpOpenSSL::Execute()
{
    ConfigConnection();
    FUltimoErro.clear();
    FHeaderResp.clear();
    if (!FCongelado)
        lerConfiguracao(false);
    const Config &cfg = *FConfig;

    iniciaCurl();
    std::unique_ptr<CURL, void (*)(CURL *)> h(curl_easy_init(), curl_easy_cleanup);
    if (!h) {
        FpInternalErrorCode = int(CURLE_FAILED_INIT);
        FUltimoErro = QStringLiteral("libcurl não inicializada");
        throw EDAZuDFeException(FUltimoErro);
    }
    CURL *c = h.get();
    char errbuf[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
    // Keeps libcurl from using signals for time-outs, which do not mix with requests on several
    // threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    const QByteArray url = FURL.toUtf8();
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https,http");
    curl_easy_setopt(c, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    if (cfg.timeOut > 0) {
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(cfg.timeOut));
        curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(cfg.timeOut));
    }

    // Host "proxy" and port "8080" give "proxy:8080"; without a port libcurl uses its default.
    const QByteArray proxy = cfg.proxyHost.isEmpty()
                                 ? QByteArray()
                                 : (cfg.proxyPort.isEmpty() ? cfg.proxyHost : cfg.proxyHost + QLatin1Char(':') +
                                                                                  cfg.proxyPort).toUtf8();
    const QByteArray proxyUser = cfg.proxyUser.toUtf8();
    const QByteArray proxyPass = cfg.proxyPass.toUtf8();
    if (proxy.isEmpty()) {
        // Setting both explicitly stops libcurl from taking a proxy from environment variables.
        curl_easy_setopt(c, CURLOPT_PROXY, "");
        curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
    } else {
        curl_easy_setopt(c, CURLOPT_PROXY, proxy.constData());
        if (!proxyUser.isEmpty()) {
            curl_easy_setopt(c, CURLOPT_PROXYUSERNAME, proxyUser.constData());
            curl_easy_setopt(c, CURLOPT_PROXYPASSWORD, proxyPass.constData());
        }
    }

    // The server's certificate is always verified, against the configured CA file when there is one.
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    const QByteArray arquivoCA = cfg.arquivoCA.toLocal8Bit();
    if (!arquivoCA.isEmpty())
        curl_easy_setopt(c, CURLOPT_CAINFO, arquivoCA.constData());
    curl_easy_setopt(c, CURLOPT_SSLVERSION, versaoTls(cfg.sslType));

    QByteArray corpo;
    Transferencia t;
    t.corpo = &corpo;
    t.cabecalhos = &FHeaderResp;
    t.abortar = &FAbortar;
    t.config = &cfg;
    if (cfg.cert && cfg.key) {
        curl_easy_setopt(c, CURLOPT_SSL_CTX_FUNCTION, aoContextoTls);
        curl_easy_setopt(c, CURLOPT_SSL_CTX_DATA, &t);
    }

    if (FMethod.compare(QLatin1String("GET"), Qt::CaseInsensitive) == 0) {
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    } else {
        // libcurl does not copy the body, so FDataReq must stay unchanged until the transfer ends.
        // The explicit size lets the body hold zero bytes. Methods other than GET and POST send it
        // the same way under their own name.
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(FDataReq.size()));
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, FDataReq.constData());
        if (FMethod.compare(QLatin1String("POST"), Qt::CaseInsensitive) != 0)
            curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, FMethod.toLatin1().constData());
    }

    curl_slist *cabecalhos = nullptr;
    if (!MimeType.isEmpty())
        cabecalhos = curl_slist_append(cabecalhos, QByteArray("Content-Type: " + MimeType.toUtf8()).constData());
    if (!SoapAction.isEmpty())
        cabecalhos = curl_slist_append(cabecalhos, QByteArray("SOAPAction: \"" + SoapAction.toUtf8() + '"').constData());
    for (auto it = FHeaderReq.cbegin(); it != FHeaderReq.cend(); ++it)
        cabecalhos = curl_slist_append(cabecalhos, (it.key() + QStringLiteral(": ") + it.value()).toUtf8().constData());
    // A header name without a value removes that header: libcurl could otherwise send Expect:
    // 100-continue for larger bodies and wait for the answer.
    cabecalhos = curl_slist_append(cabecalhos, "Expect:");
    // libcurl keeps a pointer to the list, so it is freed when Execute is left, also by an
    // exception.
    std::unique_ptr<curl_slist, void (*)(curl_slist *)> guarda(cabecalhos, curl_slist_free_all);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, cabecalhos);

    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, aoEscrever);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, aoCabecalho);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, aoProgresso);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);

    // An abort that arrived before this point skips the transfer and is reported like one during
    // it.
    const CURLcode rc = FAbortar ? CURLE_ABORTED_BY_CALLBACK : curl_easy_perform(c);
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    FpHTTPResultCode = int(status);
    // Status and body are stored before the error check, so they hold whatever arrived even when
    // the exception follows; the status is 0 when no response came. A reply such as 500 is no
    // transport error and raises nothing here.
    FDataResp = corpo;
    if (rc != CURLE_OK) {
        FpInternalErrorCode = int(rc);
        if (errbuf[0])
            qWarning("libcurl %d: %s", int(rc), errbuf);
        FUltimoErro = platform::descricaoErroTransferencia(int(rc));
        throw EDAZuDFeException(FUltimoErro);
    }
}

} // namespace dfe
