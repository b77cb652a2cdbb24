#pragma once

namespace invoices {

// Registers the factories of this folder's screens with core::registraTela.
void registraTelas();

} // namespace invoices
