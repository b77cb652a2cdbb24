// Sincrolar: keeps the delivery-ordering app in step with the shop's database.
#include "core/AppContext.h"
#include "core/Dialogs.h"
#include "core/InstanciaUnica.h"
#include "core/Traducao.h"
#include "core/uMD5.h"
#include "sincrolar/ConfigIntegracao.h"
#include "sincrolar/DMPrincipal.h"
#include "sincrolar/uFmPrincipal.h"

#include <QApplication>
#include <QDir>

#include <memory>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Sincrolar"));
    QApplication::setApplicationVersion(QStringLiteral(PROJECT_VERSION_TEXT));
    core::instalaTraducoes(app);

    // One copy per folder: two would ring twice and could accept an order twice. The lock lives in a folder of
    // its own, so the main program beside it keeps its own lock.
    const QString pastaTrava = core::appPath(QStringLiteral("CONF/sincrolar"));
    QDir().mkpath(pastaTrava);
    core::InstanciaUnica instancia(pastaTrava);
    if (!instancia.primeira())
        return 0;

    int r = 1;
    core::guarded([&] {
        const sincrolar::ConfigIntegracao cfg = sincrolar::LeConfigIntegracao();
        if (!cfg.salt.isEmpty())
            core::setSaltAplicativo(cfg.salt);
        sincrolar::TDMPrincipal dm(cfg);
        // Without the database the program goes on; the settings tab's button tries again.
        core::guarded([&] { dm.abreEmpresa(); });
        platform::AvisosPrograma avisos;
        sincrolar::TFmPrincipal janela(dm, avisos, cfg.arquivoSom);
        instancia.aoAtivar = [&janela] { janela.Abrir(); };
        janela.show();
        r = app.exec();
    });
    return r;
}
