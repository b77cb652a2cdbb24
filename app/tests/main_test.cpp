// Entry point of the tests over every folder: a QApplication on an offscreen screen of 1366x768 (a shop
// terminal's smallest), the program's window fitting, then GoogleTest.
#include "core/AjusteTela.h"
#include "core/DialogosRelatorio.h"
#include "testsupport/ProcessoTeste.h"

#include <QApplication>
#include <QTemporaryFile>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    // The screen of the offscreen platform, from its configuration file.
    QTemporaryFile configuracao;
    const QByteArray plataforma = qgetenv("QT_QPA_PLATFORM");
    if ((plataforma.isEmpty() || plataforma == "offscreen") && configuracao.open()) {
        configuracao.write(R"({"synchronousWindowSystemEvents": true, "windowFrameMargins": true, "screens": [)"
                           R"({"name": "terminal", "x": 0, "y": 0, "width": 1366, "height": 768,)"
                           R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
        configuracao.flush();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + configuracao.fileName().toLocal8Bit());
    }
    testsupport::preparaProcessoTeste();
    QApplication app(argc, argv);
    core::instalaDialogosRelatorios();
    core::instalaAjusteJanelas();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
