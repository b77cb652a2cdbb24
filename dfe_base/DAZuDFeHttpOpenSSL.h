#pragma once
// HTTP back end of the fiscal document facade over libcurl (OpenSSL flavour): one request at a
// time over HTTPS, the server verified against the CA bundle setting, TLS 1.2 or newer, and the
// certificate loaded by the OpenSSL crypt back end presented as TLS client certificate.
#include "dfe_base/DAZuDFeSSL.h"

#include <atomic>
#include <memory>

namespace dfe {

class TDFeHttpOpenSSL : public TDFeSSLHttpClass {
public:
    explicit TDFeHttpOpenSSL(TDFeSSL &ssl);
    ~TDFeHttpOpenSSL() override;

    QString ClassName() const override { return QStringLiteral("TDFeHttpOpenSSL"); }
    QString GetLastErrorDesc() override { return FUltimoErro; }
    void Execute() override;
    // Makes a request in progress (on another thread) return at once.
    void Abortar() override { FAbortar = true; }
    std::unique_ptr<TDFeSSLHttpClass> NovaInstancia() override;
    void PrepararEnvio() override;

    struct Config;

private:
    void lerConfiguracao(bool paraThread);

    std::unique_ptr<Config> FConfig;
    bool FCongelado = false;
    std::atomic<bool> FAbortar{false};
    QString FUltimoErro;
};

} // namespace dfe
