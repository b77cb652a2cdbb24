#pragma once
// Scoped owners of OpenSSL handles: each frees its handle with the matching OpenSSL call.
#include <memory>

typedef struct x509_st X509;
typedef struct evp_pkey_st EVP_PKEY;
typedef struct bio_st BIO;
typedef struct PKCS12_st PKCS12;
typedef struct evp_md_ctx_st EVP_MD_CTX;
typedef struct evp_pkey_ctx_st EVP_PKEY_CTX;
struct stack_st_X509;
struct stack_st_GENERAL_NAME;

namespace dfe {

struct LiberaOpenSSL {
    void operator()(X509 *p) const;
    void operator()(EVP_PKEY *p) const;
    void operator()(BIO *p) const;
    void operator()(PKCS12 *p) const;
    void operator()(EVP_MD_CTX *p) const;
    void operator()(EVP_PKEY_CTX *p) const;
    void operator()(stack_st_X509 *p) const;         // frees the certificates too
    void operator()(stack_st_GENERAL_NAME *p) const; // frees the names too
};

using X509Ptr = std::unique_ptr<X509, LiberaOpenSSL>;
using EvpPkeyPtr = std::unique_ptr<EVP_PKEY, LiberaOpenSSL>;
using BioPtr = std::unique_ptr<BIO, LiberaOpenSSL>;
using Pkcs12Ptr = std::unique_ptr<PKCS12, LiberaOpenSSL>;
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, LiberaOpenSSL>;
using PkeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, LiberaOpenSSL>;
using X509StackPtr = std::unique_ptr<stack_st_X509, LiberaOpenSSL>;
using GeneralNamesPtr = std::unique_ptr<stack_st_GENERAL_NAME, LiberaOpenSSL>;

// A new owned reference to a certificate or key held elsewhere (null for null).
X509Ptr NovaReferencia(X509 *cert);
EvpPkeyPtr NovaReferencia(EVP_PKEY *key);

} // namespace dfe
