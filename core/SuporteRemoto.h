#pragma once
// The remote-support program of the installation: started at start-up for the brand DALVIX and by the
// ribbon's "SUPORTE REMOTO". Programs are started directly (no shell), detached, without arguments.
#include <QString>

#include <functional>

class QWidget;

namespace core {

struct ConfiguracaoInstalacao;

// The company city whose terminals start the second remote-support program.
inline constexpr int kCidadeSegundoSuporte = 4563;

struct ProgramaSuporte {
    QString caminho;
    bool verificaArquivo = true; // a missing file is told; the second program is started without the check
};
// The DALVIX remote-support program for a company in `cidade`: the installation's [AcessoRemoto] Programa,
// or Programa2 for city 4563. An empty Programa means the program file "SuporteRemoto" in the application
// folder.
ProgramaSuporte programaSuporteRemoto(const ConfiguracaoInstalacao &cfg, int cidade);

// The box shown when the remote-support program is missing (titled "Vantora").
QString textoSuporteRemotoAusente(const QString &caminho);

// Starts the DALVIX remote-support program for a company in `cidade`; a missing first program shows its
// box titled "Vantora" and gives false. True when the program was started.
bool IniciaSuporteRemoto(const ConfiguracaoInstalacao &cfg, int cidade, QWidget *parent = nullptr);

// The start-up step: for the brand DALVIX (any letter case), with the terminal setting
// "ckNaoExecutarRemoto" false and the internet reachable (`internet`; by default IsNetConected on the
// installation's probe addresses, or its maker's server), starts the remote-support program. True when one
// was started.
bool SuporteRemotoNaPartida(const QString &sSoftHouse, int cidade, const ConfiguracaoInstalacao &cfg,
                            const std::function<bool()> &internet = {}, QWidget *parent = nullptr);

// The installation's internet check: IsNetConected on its probe addresses ([AcessoRemoto] Internet), or on
// its maker's server when none is set; false when there is neither.
bool InternetDaInstalacao(const ConfiguracaoInstalacao &cfg);

} // namespace core
