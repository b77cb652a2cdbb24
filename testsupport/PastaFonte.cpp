/*
 * Turns the VANTORA_PASTA_FONTE macro, which must be a string literal, into a QString.
 */
#include "PastaFonte.h"

namespace testsupport {

QString pastaFonte()
{
    return QStringLiteral(VANTORA_PASTA_FONTE);
}

} // namespace testsupport
