// What the caller-id line sends when the phone rings.
#include "fuzz/Apoio.h"
#include "platform/LeitorIdChamada.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t tamanho)
{
    const QString recebido = QString::fromLatin1(fuzz::entrada(dados, tamanho));
    (void)platform::LeitorIdChamada::NumeroChamada(recebido, false);
    (void)platform::LeitorIdChamada::NumeroChamada(recebido, true);
    return 0;
}
