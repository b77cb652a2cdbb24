#pragma once

namespace fiscal {

// Registers the factories of this folder's screens with core::registraTela.
void registraTelas();

} // namespace fiscal
