/*
 * Starts both party addresses in Brazil; AjustarMunicipioUF takes other codes as foreign.
 */
#include "nfe_model/dznNFe.h"

namespace nfe {

TNFe::TNFe()
{
    Emit.EnderEmit.xPais = QStringLiteral("BRASIL");
    Emit.EnderEmit.cPais = 1058;
    Dest.EnderDest.xPais = QStringLiteral("BRASIL");
    Dest.EnderDest.cPais = 1058;
}

} // namespace nfe
