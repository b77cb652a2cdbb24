#pragma once

namespace registers {

// Registers the factories of this folder's screens with core::registraTela.
void registraTelas();

} // namespace registers
