#pragma once
// The SAT device the program installs (over the DAZu SAT component), for tests of the screens below the fiscal
// subsystem that drive it against the fake SAT device library.
#include "fiscal_print/DispositivoSATDAZu.h"
#include "settings_print/ServicosSAT.h"

#include <memory>

namespace testsupport {

inline std::unique_ptr<settings_print::DispositivoSAT> dispositivoSATDAZu()
{
    return std::make_unique<fiscal_print::DispositivoSATDAZu>();
}

} // namespace testsupport
