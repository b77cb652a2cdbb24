/*
 * Copies the company and user out of RecProj() when called.
 */
#include "core/SessaoOperacao.h"

#include "core/Projeto.h"

namespace core {

Sessao sessaoAtual()
{
    const Projeto &p = RecProj();
    return Sessao{p.iEmp, p.iUsuario};
}

} // namespace core
