// Test entry point: a QApplication on the offscreen platform, then GoogleTest.
#include "core/DialogosRelatorio.h"
#include "testsupport/ProcessoTeste.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    testsupport::preparaProcessoTeste();
    QApplication app(argc, argv);
    core::instalaDialogosRelatorios();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
