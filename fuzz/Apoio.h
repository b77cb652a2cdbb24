#pragma once
// What every fuzz target shares: the input as bytes, and an application folder of its own (some readers write
// files beside the program).
#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace fuzz {

inline QByteArray entrada(const uint8_t *dados, size_t tamanho)
{
    return QByteArray(reinterpret_cast<const char *>(dados), qsizetype(tamanho));
}

// A temporary application folder for the whole run (removed at exit).
void usaPastaTemporaria();

} // namespace fuzz
