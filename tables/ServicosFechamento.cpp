/*
 * Holds the closing services in one object shared by the whole program, created empty on first
 * use.
 */
#include "tables/ServicosFechamento.h"

namespace tables {

ServicosFechamento &servicosFechamento()
{
    static ServicosFechamento s;
    return s;
}

} // namespace tables
