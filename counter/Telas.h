#pragma once

namespace counter {

// Registers the factories of this folder's screens with core::registraTela.
void registraTelas();

} // namespace counter
