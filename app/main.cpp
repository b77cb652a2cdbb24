// Vantora: the point-of-sale and back-office program of one terminal.
#include "core/AppContext.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantora"));
    QApplication::setApplicationVersion(QStringLiteral(PROJECT_VERSION_TEXT));

    QMainWindow frmMenu;
    frmMenu.setObjectName(QStringLiteral("frmMenu"));
    frmMenu.setWindowTitle(QStringLiteral("Vantora"));
    frmMenu.setCentralWidget(new QLabel(QStringLiteral("Vantora"), &frmMenu));
    frmMenu.resize(1024, 700);
    frmMenu.show();
    return app.exec();
}
