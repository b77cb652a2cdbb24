// A CF-e XML (the SAT's authorised sale or cancellation, a saved file) read into its document, and the sale
// written back.
#include "fuzz/Apoio.h"
#include "sat/dznCFe.h"
#include "sat/dznCFeCanc.h"
#include "sat/dznCFeR.h"

#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t tamanho)
{
    const QString texto = QString::fromUtf8(fuzz::entrada(dados, tamanho));
    try {
        sat::dznCFe::TCFe cfe;
        sat::dznCFe::TCFeR leitor(cfe);
        leitor.Leitor.Arquivo = texto;
        if (leitor.LerXml())
            (void)cfe.GerarXML();
    } catch (const std::exception &) {
        // not a CF-e
    }
    try {
        sat::dznCFeCanc::TCFeCanc canc;
        sat::dznCFeCanc::TCFeCancR leitor(canc);
        leitor.Leitor.Arquivo = texto;
        leitor.LerXml();
    } catch (const std::exception &) {
        // not a cancellation
    }
    return 0;
}
