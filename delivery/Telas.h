#pragma once

namespace delivery {

// Registers the factories of this folder's screens with core::registraTela.
void registraTelas();

} // namespace delivery
