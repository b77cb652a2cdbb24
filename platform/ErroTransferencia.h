#pragma once
// Portuguese text of a transfer failure (a libcurl result code), for messages a user sees.
#include <QString>

namespace platform {

// "Não foi possível conectar ao servidor (código 7)"; a code with no text of its own gets the general one.
QString descricaoErroTransferencia(int codigo);

} // namespace platform
