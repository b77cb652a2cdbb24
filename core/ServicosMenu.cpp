/*
 * Holds the program's single service table and looks up the fiscal issuer at each call.
 */
#include "core/ServicosMenu.h"

namespace core {

ServicosMenu &servicosMenu()
{
    static ServicosMenu s;
    return s;
}

EmissorFiscal &emissorFiscal()
{
    static EmissorSemFiscal semFiscal;
    EmissorFiscal *e = servicosMenu().emissorFiscal;
    return e ? *e : semFiscal;
}

} // namespace core
