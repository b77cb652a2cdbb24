/*
 * Supplies the release calls behind the scoped OpenSSL owners and makes further counted
 * references, so that several owners can share one certificate or key and each drop its own.
 */
#include "dfe_base/OpenSSLPtr.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace dfe {

void LiberaOpenSSL::operator()(X509 *p) const { X509_free(p); }
void LiberaOpenSSL::operator()(EVP_PKEY *p) const { EVP_PKEY_free(p); }
void LiberaOpenSSL::operator()(BIO *p) const { BIO_free_all(p); }
void LiberaOpenSSL::operator()(PKCS12 *p) const { PKCS12_free(p); }
void LiberaOpenSSL::operator()(EVP_MD_CTX *p) const { EVP_MD_CTX_free(p); }
void LiberaOpenSSL::operator()(EVP_PKEY_CTX *p) const { EVP_PKEY_CTX_free(p); }
void LiberaOpenSSL::operator()(stack_st_X509 *p) const { sk_X509_pop_free(p, X509_free); }
void LiberaOpenSSL::operator()(stack_st_GENERAL_NAME *p) const { GENERAL_NAMES_free(p); }

X509Ptr NovaReferencia(X509 *cert)
{
    // The count is raised before the pointer is wrapped; if that fails the result is null, since a
    // wrapper would later free a reference that was not taken.
    if (!cert || X509_up_ref(cert) != 1)
        return X509Ptr();
    return X509Ptr(cert);
}

EvpPkeyPtr NovaReferencia(EVP_PKEY *key)
{
    if (!key || EVP_PKEY_up_ref(key) != 1)
        return EvpPkeyPtr();
    return EvpPkeyPtr(key);
}

} // namespace dfe
