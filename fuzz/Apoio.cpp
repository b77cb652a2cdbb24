/*
 * Gives a fuzz process its own temporary application folder.
 */
#include "fuzz/Apoio.h"

#include "core/AppContext.h"

#include <QTemporaryDir>

namespace fuzz {

void usaPastaTemporaria()
{
    // Static, so the folder outlives this call.
    static QTemporaryDir pasta;
    core::setAppDir(pasta.path());
}

} // namespace fuzz
