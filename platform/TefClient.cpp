/*
 * Lists the client kind names by ordinal, so an index in the list equals the stored kind number.
 */
#include "platform/TefClient.h"

namespace platform {

QStringList NomesTiposTEF()
{
    QStringList nomes{QStringLiteral("gpNenhum"),   QStringLiteral("gpTefDial"),  QStringLiteral("gpTefDisc"),
                      QStringLiteral("gpHiperTef"), QStringLiteral("gpCliSiTef"), QStringLiteral("gpVeSPague"),
                      QStringLiteral("gpTefAuttar")};
    // Fills ordinals 7 to 22 as "gpCliente7" to "gpCliente22".
    while (nomes.size() < NumTiposTEF)
        nomes.append(QStringLiteral("gpCliente%1").arg(nomes.size()));
    return nomes;
}

} // namespace platform
