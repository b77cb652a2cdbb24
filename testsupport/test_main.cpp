// Test entry point: a QApplication on the offscreen platform, then GoogleTest.
#include "core/DialogosRelatorio.h"

#include <QApplication>
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <openssl/provider.h>
#include <sanitizer/lsan_interface.h>
#endif

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#if defined(__SANITIZE_ADDRESS__)
    // The OpenSSL providers stay loaded for the whole process (the signer loads them once and never
    // unloads them): loaded here first, outside leak detection.
    __lsan_disable();
    OSSL_PROVIDER_load(nullptr, "legacy");
    OSSL_PROVIDER_load(nullptr, "default");
    __lsan_enable();
#endif
    QApplication app(argc, argv);
    core::instalaDialogosRelatorios();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
