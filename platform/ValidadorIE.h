#pragma once
// State registration (inscrição estadual) check by state.
#include <QString>

namespace platform {

// Checks the registration `ie` of the state `uf` (two letters, any case). Points, slashes, dashes and
// blanks are ignored; "ISENTO" is accepted for every state. São Paulo's rural producer form starts
// with "P". Returns an empty text when valid, otherwise the reason.
QString ValidarIE(const QString &ie, const QString &uf);

} // namespace platform
