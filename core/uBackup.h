#pragma once
// Database backup of the terminal: pg_dump into the backup folder, the dump zipped with the CONF and
// NFCE folders by 7-Zip, the folder mirrored to a second one; the start-up decision and clean-up.
// Outside programs run with argument lists (no shell); the password goes in the child's environment.
#include "core/Database.h"

#include <QDateTime>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace core {

// The terminal settings of the backup (CKBACKUPAUTOMATICO, CKBACKUPAUTOMATICOEXCLUIRANTIGOS,
// EDCAMINHOPGDUMP, EDREPOSITORIOBKP, EDREPOSITORIOBKP2).
struct ConfiguracaoBackup {
    bool automatico = false;
    bool excluirAntigos = false;
    QString caminhoPgDump;
    QString repositorio;
    QString repositorio2;
    // The archiver; empty: "7za/7za" in the application folder, else 7za or 7z from the PATH.
    QString caminho7z;
};

// The backup settings from a terminal settings file (by default the terminal's CONF/CONFIGURACAO.XML).
ConfiguracaoBackup LeConfiguracaoBackup(const QString &caminhoXML = {});

struct ResultadoBackup {
    bool ok = false;
    QString dump;     // the dump file (removed once the archive holds it)
    QString arquivo;  // the archive, when one was made
    QString log;      // pg_dump's messages
    QString erro;     // what failed
};

// Runs one backup with the shared connection's values. With messages, the outcome is shown; without,
// a failure is written to the application log.
ResultadoBackup ExecutaBackup(const ConfiguracaoBackup &cfg, const ConnectionParams &conexao, bool exibe_mensagens);

// The start-up decision: a backup when none is found or the newest archive is two or more whole days
// older than today; then, when asked, the clean-up of old archives and logs.
void BackupAutomatico(const ConfiguracaoBackup &cfg, const ConnectionParams &conexao);

// Date and time read from a backup file name ("BKP_dd_mm_yyyy_hh_nn.zip", "Log_..."); invalid otherwise.
QDateTime DataArquivoBackup(const QString &nomeArquivo);

// The 7-Zip archiver: the configured path when executable, else "7za/7za" in the application folder, else 7za or
// 7z from the PATH; empty when none is found.
QString Localiza7z(const QString &caminhoConfigurado = {});

struct Execucao {
    bool iniciou = false;
    bool ok = false;   // normal exit with an accepted code
    int codigo = -1;
    QString saida;
};
// Runs a program with an argument list (no shell) in the folder and waits for it, the screen still repainted.
// Standard error goes to `arquivoErros` when named; otherwise both outputs are collected in `saida`.
Execucao ExecutaAguardando(const QString &programa, const QStringList &args, const QString &pasta,
                 const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment(), const QString &arquivoErros = {},
                 int maiorCodigoAceito = 0);

// Starts a program with its arguments, without waiting. False when it could not be started.
bool ExecutePrograma(const QString &programa, const QStringList &parametros = {});

} // namespace core
