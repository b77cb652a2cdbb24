#pragma once
// The back office's screens in the screen registry.

namespace backoffice {

void registraTelas();

} // namespace backoffice
