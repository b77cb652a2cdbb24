/*
 * Sets the default locale before loading Qt's catalogue, so dates and numbers turn Brazilian even
 * when the function returns false.
 */
#include "core/Traducao.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace core {

bool instalaTraducoes(QCoreApplication &app, const QString &pasta)
{
    const QLocale ptBR(QLocale::Portuguese, QLocale::Brazil);
    QLocale::setDefault(ptBR);
    const QString origem = pasta.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : pasta;
    auto *qt = new QTranslator(&app);
    if (!qt->load(ptBR, QStringLiteral("qtbase"), QStringLiteral("_"), origem)) {
        // Not installed yet, so it is freed here instead of living as long as app.
        delete qt;
        return false;
    }
    QCoreApplication::installTranslator(qt);
    return true;
}

} // namespace core
