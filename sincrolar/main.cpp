// Sincrolar: keeps the delivery-ordering app in step with the shop's database.
#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Sincrolar"));
    QApplication::setApplicationVersion(QStringLiteral(PROJECT_VERSION_TEXT));
    QApplication::setQuitOnLastWindowClosed(false);
    return 0;
}
