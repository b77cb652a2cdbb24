#include "core/ServicosMenu.h"

namespace core {

ServicosMenu &servicosMenu()
{
    static ServicosMenu s;
    return s;
}

} // namespace core
