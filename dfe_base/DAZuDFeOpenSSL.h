#pragma once
// Crypt back end over OpenSSL: PKCS#12 certificates, certificate data, digests and RSA signatures.
#include "dfe_base/DAZuDFeSSL.h"

typedef struct evp_pkey_st EVP_PKEY;
typedef struct x509_st X509;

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
    // with older algorithms (RC2, 3DES) open.
    static void CarregarProvedores();

    // Tax id from the ICP-Brasil identifiers in a certificate's extensions (CNPJ, else CPF).
    static QString CNPJCPFDasExtensoes(X509 *cert);

    // The loaded certificate and private key (owned here; null when none is loaded).
    X509 *Certificado() const { return FCert; }
    EVP_PKEY *ChavePrivada() const { return FPrivKey; }

private:
    void GetCertInfo(X509 *cert);
    void freeKeyAndCert();

    EVP_PKEY *FPrivKey = nullptr;
    X509 *FCert = nullptr;
};

// OpenSSL's queued error texts, one per line (the queue is emptied).
QString GetLastOpenSSLError();

} // namespace dfe
