#pragma once
// One timed send on its own thread: created by TDFeSSL::Enviar when TimeOutPorThread is set, it
// sends through its own HTTP back end under the facade's send lock; the caller polls Done() until
// the deadline and abandons (aborts) it when it is late.
#include "dfe_base/DAZuDFeSSL.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace dfe {

class TDFeSendThread {
public:
    // Refuses a missing facade, empty content or an empty URL; takes the request's settings from
    // the facade here (caller's thread) and starts at once.
    TDFeSendThread(TDFeSSL *ssl, std::shared_ptr<std::mutex> httpSendCriticalSection,
                   std::unique_ptr<TDFeSSLHttpClass> sslHttp, const QByteArray &conteudoXML, const QString &url,
                   const QString &soapAction, const QString &mimeType, const QString &authorizationHeader,
                   bool validateReturnCode);
    // Waits for the thread.
    ~TDFeSendThread();
    TDFeSendThread(const TDFeSendThread &) = delete;
    TDFeSendThread &operator=(const TDFeSendThread &) = delete;

    // Ended, or holding a response or an error message.
    bool Done() const;
    bool Terminated() const { return FTerminated; }
    QByteArray Response() const;
    QString ExceptMessage() const;
    int HTTPResultCode() const;
    int InternalErrorCode() const;
    // Makes a send in progress return at once.
    void Abortar();

private:
    void run();

    std::unique_ptr<TDFeSSLHttpClass> FSSLHttp;
    std::shared_ptr<std::mutex> FHttpSendCriticalSection;
    QByteArray FConteudoXML;
    QString FURL, FSoapAction, FMimeType, FAuthorizationHeader;
    bool FValidateReturnCode;

    mutable std::mutex FResultado;
    QByteArray FResponse;
    QString FExceptMessage;
    int FHTTPResultCode = 0;
    int FInternalErrorCode = 0;
    std::atomic<bool> FHttpDone{true};
    std::atomic<bool> FTerminated{false};
    std::thread FThread;
};

// Send state shared by a facade and its send threads: the lock that lets one request run at a
// time, and the abandoned threads, waited for when the facade goes.
struct TDFeEnvioEstado {
    ~TDFeEnvioEstado();
    // Frees abandoned threads that have ended.
    void Recolher();

    std::shared_ptr<std::mutex> FHttpSendCriticalSection = std::make_shared<std::mutex>();
    std::vector<std::unique_ptr<TDFeSendThread>> Abandonados;
};

} // namespace dfe
