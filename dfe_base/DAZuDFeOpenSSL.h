#pragma once
// Crypt back end over OpenSSL: PKCS#12 certificates, certificate data, digests and RSA signatures.
#include "dfe_base/DAZuDFeSSL.h"
#include "dfe_base/OpenSSLPtr.h"

namespace dfe {

class TDFeOpenSSL : public TDFeSSLCryptClass {
public:
    explicit TDFeOpenSSL(TDFeSSL &ssl);
    ~TDFeOpenSSL() override;

    QString ClassName() const override { return QStringLiteral("TDFeOpenSSL"); }
    void *GetCertContextWinApi() override { return nullptr; }
    void CarregarCertificadoDeDadosPFX() override;
    void Clear() override;
    QString Versao() const override;
    QByteArray CalcHash(const QByteArray &dados, TSSLDgst digest, bool assina) override;
    bool ValidarHash(const QByteArray &dados, TSSLDgst digest, const QByteArray &hash, bool assinado) override;
    void DescarregarCertificado() override;
    bool CarregarCertificadoPublico(const QByteArray &dadosX509Base64) override;

    // Loads OpenSSL's default and legacy providers once per process, so that PKCS#12 files made
    // with older algorithms (RC2, 3DES) open; a provider that does not load raises.
    static void CarregarProvedores();
    // Loads (and releases) one provider by name: one that does not load raises with OpenSSL's text.
    static void CarregarProvedor(const char *nome);

    // Tax id from the ICP-Brasil identifiers of the certificate's subject alternative name: the
    // CNPJ (2.16.76.1.3.3), else the CPF inside the holder's data (2.16.76.1.3.1); empty when the
    // certificate carries neither. A malformed alternative name or identifier value raises.
    static QString CNPJCPFDasExtensoes(X509 *cert);

    // The loaded certificate and private key (owned here; null when none is loaded).
    X509 *Certificado() const { return FCert.get(); }
    EVP_PKEY *ChavePrivada() const { return FPrivKey.get(); }

private:
    void GetCertInfo(X509 *cert);
    void freeKeyAndCert();
    // The signing context of the loaded key for one digest, set up once and used for every signature.
    EVP_PKEY_CTX *contextoAssinatura(TSSLDgst digest);

    EvpPkeyPtr FPrivKey;
    PkeyCtxPtr FCtxAssinatura;
    TSSLDgst FDgstAssinatura{};
    X509Ptr FCert;
};

// OpenSSL's queued error texts, one per line (the queue is emptied).
QString GetLastOpenSSLError();

} // namespace dfe
