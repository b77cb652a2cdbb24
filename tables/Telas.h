#pragma once

namespace tables {

// Registers the factories of this folder's screens with core::registraTela, and the account printer the
// production pass uses for the pre-bills the waiter app requests.
void registraTelas();

} // namespace tables
