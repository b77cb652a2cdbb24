// The scale's answer to a weight request.
#include "fuzz/Apoio.h"
#include "platform/DAZuBAL.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t tamanho)
{
    (void)platform::TDAZuBAL::InterpretaResposta(fuzz::entrada(dados, tamanho)).toString(3);
    return 0;
}
