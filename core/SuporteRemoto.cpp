/*
 * Chooses and launches the remote-support program. SuporteRemotoNaPartida checks brand, terminal
 * setting and connection in that order, then hands over to IniciaSuporteRemoto, which gets the
 * path from programaSuporteRemoto and runs it.
 */
#include "core/SuporteRemoto.h"

#include "core/AppContext.h"
#include "core/ConfiguracaoXML.h"
#include "core/Dialogs.h"
#include "core/uBackup.h"
#include "core/uFuncoesConfig.h"
#include "core/uLogin.h"
#include "core/uSocketPing.h"

#include <QDir>
#include <QFileInfo>

namespace core {

ProgramaSuporte programaSuporteRemoto(const ConfiguracaoInstalacao &cfg, int cidade)
{
    // This city's path comes back with the file check off, so a missing file shows no box and an
    // empty path just ends in false.
    if (cidade == kCidadeSegundoSuporte)
        return {cfg.programaAcessoRemoto2, false};
    const QString caminho =
        cfg.programaAcessoRemoto.isEmpty() ? QDir(appDir()).filePath(QStringLiteral("SuporteRemoto")) : cfg.programaAcessoRemoto;
    return {caminho, true};
}

QString textoSuporteRemotoAusente(const QString &caminho)
{
    // Names the folder only: for "C:/Sup/Remoto.exe" the text on Windows shows "C:\Sup".
    return QStringLiteral("O programa de suporte remoto não foi encontrado na pasta %1.")
        .arg(QDir::toNativeSeparators(QFileInfo(caminho).absolutePath()));
}

bool IniciaSuporteRemoto(const ConfiguracaoInstalacao &cfg, int cidade, QWidget *parent)
{
    const ProgramaSuporte p = programaSuporteRemoto(cfg, cidade);
    if (p.verificaArquivo && !QFileInfo(p.caminho).isFile()) {
        dialogs().message({textoSuporteRemotoAusente(p.caminho), QStringLiteral("Vantora"), MsgIcon::Information}, parent);
        return false;
    }
    return !p.caminho.isEmpty() && ExecutePrograma(p.caminho);
}

bool InternetDaInstalacao(const ConfiguracaoInstalacao &cfg)
{
    QStringList enderecos = cfg.enderecosInternet;
    // The maker's server is a fallback; it is not added to addresses already configured.
    if (enderecos.isEmpty() && !cfg.servidorFabricante.isEmpty())
        enderecos << cfg.servidorFabricante;
    return !enderecos.isEmpty() && IsNetConected(enderecos);
}

bool SuporteRemotoNaPartida(const QString &sSoftHouse, int cidade, const ConfiguracaoInstalacao &cfg,
                            const std::function<bool()> &internet, QWidget *parent)
{
    if (sSoftHouse.trimmed().toUpper() != QLatin1String("DALVIX"))
        return false;
    bool naoExecutar = false;
    try {
        naoExecutar = LerBooleanConfig(QStringLiteral("CKNAOEXECUTARREMOTO"), CaminhoConfiguracaoTerminal(), false);
    } catch (const std::exception &) {
        naoExecutar = false; // an unreadable settings file reads as the default
    }
    if (naoExecutar)
        return false;
    // Checked last, so no probe runs when the brand or the setting already rules the program out.
    // A given `internet` replaces the default check.
    if (!(internet ? internet() : InternetDaInstalacao(cfg)))
        return false;
    return IniciaSuporteRemoto(cfg, cidade, parent);
}

} // namespace core
