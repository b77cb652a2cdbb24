/*
 * Plays sounds through an external player and forwards notices and hints to callbacks, doing
 * nothing when the callback needed is unset.
 */
#include "platform/AvisosPrograma.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace platform {

void AvisosPrograma::tocaSom(const QString &arquivo)
{
    const QString player = QStandardPaths::findExecutable(QStringLiteral("aplay"));
    // "--" keeps a name starting with a dash from being taken as an option.
    if (!arquivo.isEmpty() && QFileInfo(arquivo).isFile() && !player.isEmpty()
        && QProcess::startDetached(player, {QStringLiteral("-q"), QStringLiteral("--"), arquivo}))
        return;
    if (bipe)
        bipe();
}

void AvisosPrograma::notifica(const QString &titulo, const QString &texto)
{
    if (aoNotificar)
        aoNotificar(titulo, texto);
}

void AvisosPrograma::defineDica(const QString &dica)
{
    if (aoDefinirDica)
        aoDefinirDica(dica);
}

} // namespace platform
