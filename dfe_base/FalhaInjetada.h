#pragma once
// Test seam: a test names one library call that must fail on its thread, so that the handling of
// that failure can be exercised. Production code never sets it.
#include <QByteArray>

namespace dfe {

// Makes the named call fail on this thread until cleared with an empty name.
void InjetarFalha(const QByteArray &chamada);
// True when the named call is set to fail on this thread.
bool FalhaInjetada(const char *chamada);

// Sets a failure for the life of the object.
class FalhaInjetadaNoEscopo {
public:
    explicit FalhaInjetadaNoEscopo(const QByteArray &chamada) { InjetarFalha(chamada); }
    ~FalhaInjetadaNoEscopo() { InjetarFalha({}); }
    FalhaInjetadaNoEscopo(const FalhaInjetadaNoEscopo &) = delete;
    FalhaInjetadaNoEscopo &operator=(const FalhaInjetadaNoEscopo &) = delete;
};

} // namespace dfe
