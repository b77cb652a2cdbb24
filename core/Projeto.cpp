/*
 * Holds the one session record, built on the first call.
 */
#include "core/Projeto.h"

namespace core {

Projeto &RecProj()
{
    static Projeto p;
    return p;
}

} // namespace core
