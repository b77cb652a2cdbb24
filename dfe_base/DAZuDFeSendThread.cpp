/*
 * Sends one request to a fiscal web service, either directly or on a thread of its own with a
 * deadline. The facade's Enviar picks the path: without TimeOutPorThread it calls the shared back
 * end under the send lock; with it, it starts a TDFeSendThread, polls Done() and copies the
 * outcome back. Both paths take the same mutex, held in TDFeEnvioEstado, so requests of one facade
 * run one after another. A thread that misses its deadline is aborted and parked in Abandonados,
 * to be destroyed by a later Recolher or with the state.
 */
#include "dfe_base/DAZuDFeSendThread.h"

#include <QThread>

#include <chrono>

namespace dfe {

namespace {
const QString kCRLF = QStringLiteral("\r\n");
// Used by the facade when the caller passes an empty MIME type.
const QString kMimeSoap12 = QStringLiteral("application/soap+xml; charset=utf-8");
} // namespace

// ---------------------------------------------------------------- HTTP back end: one request

QByteArray TDFeSSLHttpClass::Enviar(const QByteArray &conteudoXML, const QString &url, const QString &soapAction,
                                    const QString &mimeType, const QString &authorizationHeader,
                                    bool validateReturnCode)
{
    FDataReq.clear();
    // Empty content means a GET without a body; anything else is posted.
    QString metodo = QStringLiteral("GET");
    if (!conteudoXML.isEmpty()) {
        metodo = QStringLiteral("POST");
        FDataReq = conteudoXML;
    }
    FHeaderReq.clear();
    if (!authorizationHeader.isEmpty())
        FHeaderReq.insert(QStringLiteral("Authorization"), authorizationHeader);
    SoapAction = soapAction;
    MimeType = mimeType;
    FDataResp.clear();

    try {
        // Only the method and the URL are passed here; body, headers, action and MIME type travel
        // through the members set above, so those must be filled first.
        HTTPMethod(metodo, url);
        if (validateReturnCode && (FpHTTPResultCode < 200 || FpHTTPResultCode > 202))
            throw EDAZuDFeException(QStringLiteral("HTTP %1").arg(FpHTTPResultCode));
    } catch (const std::exception &) {
        // The response body goes into the message too, because the details of a refusal often
        // stand there.
        throw EDAZuDFeException(QStringLiteral("Erro Interno: %1").arg(FpInternalErrorCode) + kCRLF +
                                QStringLiteral("Erro HTTP: %1").arg(FpHTTPResultCode) + kCRLF +
                                QStringLiteral("URL: %1").arg(url) + kCRLF + GetLastErrorDesc() + kCRLF +
                                QString::fromUtf8(FDataResp));
    }
    return FDataResp;
}

// ---------------------------------------------------------------- facade: send

std::shared_ptr<TDFeEnvioEstado> TDFeSSL::envioEstado()
{
    if (!FEnvio)
        FEnvio = std::make_shared<TDFeEnvioEstado>();
    // The shared pointer lets a caller keep the state, and so the lock, alive for the length of
    // its call.
    return FEnvio;
}

QByteArray TDFeSSL::Enviar(QByteArray &conteudoXML, const QString &url, const QString &soapAction,
                           const QString &mimeType, const QString &authorizationHeader, bool validateReturnCode)
{
    if (UseCertificateHTTP)
        CarregarCertificadoSeNecessario();
    const QString mime = mimeType.isEmpty() ? kMimeSoap12 : mimeType;
    std::shared_ptr<TDFeEnvioEstado> estado = envioEstado();

    if (!TimeOutPorThread) {
        // This path has no deadline of its own: the caller waits for the lock and then for the
        // whole request.
        std::lock_guard<std::mutex> trava(*estado->FHttpSendCriticalSection);
        return FSSLHttpClass->Enviar(conteudoXML, url, soapAction, mime, authorizationHeader, validateReturnCode);
    }

    // Frees finished leftovers of earlier sends before a new thread is added.
    estado->Recolher();
    // The deadline counts whole seconds of TimeOut.
    const auto prazo = std::chrono::steady_clock::now() + std::chrono::seconds(TimeOut / 1000);
    // The thread gets a back end of its own, so a late send that is still running does not write
    // into the one the facade goes on using. The deadline is already counting, so time spent
    // queued behind an earlier send uses it up; a TimeOut of 2500 leaves 2 seconds for both.
    auto envio = std::make_unique<TDFeSendThread>(this, estado->FHttpSendCriticalSection,
                                                  FSSLHttpClass->NovaInstancia(), conteudoXML, url, soapAction, mime,
                                                  authorizationHeader, validateReturnCode);
    while (!envio->Done()) {
        if (std::chrono::steady_clock::now() >= prazo)
            break;
        // The poll interval bounds how late an answer or the deadline is noticed, about 50 ms.
        QThread::msleep(50);
    }
    const QByteArray resposta = envio->Response();
    const QString erro = envio->ExceptMessage();
    if (envio->Done()) {
        // Callers read the codes from the facade's back end, so the outcome of the private one is
        // copied there before the thread object goes.
        FSSLHttpClass->FpHTTPResultCode = envio->HTTPResultCode();
        FSSLHttpClass->FpInternalErrorCode = envio->InternalErrorCode();
        envio.reset();
    } else {
        envio->Abortar();
        // Destroying the object here would join the thread and hold the caller beyond the
        // deadline, so ownership moves to the state instead.
        estado->Abandonados.push_back(std::move(envio));
    }
    if (!erro.isEmpty())
        throw EDAZuDFeException(QStringLiteral("Erro na thread de envio: ") + erro);
    if (resposta.isEmpty())
        throw EDAZuDFeException(QStringLiteral("Timeout - Não foi possível obter a resposta do servidor"));
    return resposta;
}

// ---------------------------------------------------------------- send thread

TDFeSendThread::TDFeSendThread(TDFeSSL *ssl, std::shared_ptr<std::mutex> httpSendCriticalSection,
                               std::unique_ptr<TDFeSSLHttpClass> sslHttp, const QByteArray &conteudoXML,
                               const QString &url, const QString &soapAction, const QString &mimeType,
                               const QString &authorizationHeader, bool validateReturnCode)
    : FSSLHttp(std::move(sslHttp)), FHttpSendCriticalSection(std::move(httpSendCriticalSection)),
      FConteudoXML(conteudoXML), FURL(url), FSoapAction(soapAction), FMimeType(mimeType),
      FAuthorizationHeader(authorizationHeader), FValidateReturnCode(validateReturnCode)
{
    if (!ssl || !FSSLHttp || !FHttpSendCriticalSection || conteudoXML.isEmpty() || url.isEmpty())
        throw EDAZuDFeException(QStringLiteral("TDFeSendThread, parâmetros inválidos"));
    // Runs on the caller's thread, before the new thread exists.
    FSSLHttp->PrepararEnvio();
    // Started last, when the request fields and the back end are in place, since run() uses them
    // at once.
    FThread = std::thread([this] { run(); });
}

TDFeSendThread::~TDFeSendThread()
{
    // Joining is required: destroying a joinable std::thread ends the process. This does not abort
    // the request, so a caller that cannot wait must call Abortar first.
    FHttpDone = true;
    if (FThread.joinable())
        FThread.join();
}

void TDFeSendThread::run()
{
    FHttpDone = false;
    try {
        // Held for the whole request; a thread queued here has not sent anything yet.
        std::lock_guard<std::mutex> trava(*FHttpSendCriticalSection);
        QByteArray resposta;
        QString erro;
        // Failures become text, because an exception leaving a thread function would end the
        // process.
        try {
            resposta = FSSLHttp->Enviar(FConteudoXML, FURL, FSoapAction, FMimeType, FAuthorizationHeader,
                                        FValidateReturnCode);
        } catch (const EDAZuDFeException &e) {
            erro = e.message();
        } catch (const std::exception &e) {
            erro = QString::fromUtf8(e.what());
        }
        // Response, message and codes are published under one lock, so whoever sees Done() through
        // them also finds the codes set.
        std::lock_guard<std::mutex> r(FResultado);
        FResponse = resposta;
        FExceptMessage = erro;
        FHTTPResultCode = FSSLHttp->HTTPResultCode();
        FInternalErrorCode = FSSLHttp->InternalErrorCode();
    } catch (...) {
        std::lock_guard<std::mutex> r(FResultado);
        FExceptMessage = QStringLiteral("erro desconhecido");
    }
    FHttpDone = true;
    // Set last, after both locks are released: Recolher destroys objects with this flag, and its
    // join then returns almost at once.
    FTerminated = true;
}

bool TDFeSendThread::Done() const
{
    if (FTerminated)
        return true;
    std::lock_guard<std::mutex> r(FResultado);
    // A stored result counts before the thread has ended; an empty response without a message
    // counts only once FTerminated is set.
    return !FResponse.isEmpty() || !FExceptMessage.isEmpty();
}

QByteArray TDFeSendThread::Response() const
{
    std::lock_guard<std::mutex> r(FResultado);
    return FResponse;
}

QString TDFeSendThread::ExceptMessage() const
{
    std::lock_guard<std::mutex> r(FResultado);
    return FExceptMessage;
}

int TDFeSendThread::HTTPResultCode() const
{
    std::lock_guard<std::mutex> r(FResultado);
    return FHTTPResultCode;
}

int TDFeSendThread::InternalErrorCode() const
{
    std::lock_guard<std::mutex> r(FResultado);
    return FInternalErrorCode;
}

void TDFeSendThread::Abortar()
{
    if (!FHttpDone)
        FHttpDone = true;
    // Called from another thread than the one sending; it does not wait for run() to end.
    FSSLHttp->Abortar();
}

TDFeEnvioEstado::~TDFeEnvioEstado()
{
    // All are aborted before the first join, since one thread may be waiting for the send lock
    // that another holds.
    for (auto &t : Abandonados)
        t->Abortar();
    Abandonados.clear(); // each waits for its thread
}

void TDFeEnvioEstado::Recolher()
{
    // Erasing destroys the object and joins its thread; those still running stay in the list.
    std::erase_if(Abandonados, [](const std::unique_ptr<TDFeSendThread> &t) { return t->Terminated(); });
}

} // namespace dfe
