#pragma once
// What every test program does before its QApplication.
#if defined(__SANITIZE_ADDRESS__)
#include <openssl/provider.h>
#include <sanitizer/lsan_interface.h>
#endif

namespace testsupport {

inline void preparaProcessoTeste()
{
#if defined(__SANITIZE_ADDRESS__)
    // The OpenSSL providers stay loaded for the whole process (the signer loads them once and never
    // unloads them): loaded here first, outside leak detection.
    __lsan_disable();
    OSSL_PROVIDER_load(nullptr, "legacy");
    OSSL_PROVIDER_load(nullptr, "default");
    __lsan_enable();
#endif
}

} // namespace testsupport
