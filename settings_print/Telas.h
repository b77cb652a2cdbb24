#pragma once

namespace settings_print {

// Registers the factories of this folder's screens with core::registraTela.
void registraTelas();

} // namespace settings_print
