// The IBPT approximate-tax table (CSV).
#include "fuzz/Apoio.h"
#include "platform/Currency.h"
#include "platform/LeitorIBPT.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t tamanho)
{
    // Only the table reader's own error is expected; another exception type, from the reader or
    // from parsing a rate, would escape and end the run.
    try {
        const platform::TabelaIBPT t = platform::LerTabelaIBPT(fuzz::entrada(dados, tamanho));
        // The record holds the four rates as text, so each is parsed here too.
        for (const platform::RegistroIBPT &r : t.registros)
            for (const QString *a : {&r.aliqNacional, &r.aliqImportado, &r.aliqEstadual, &r.aliqMunicipal})
                (void)platform::Currency::parse(*a);
    } catch (const platform::ErroLeituraIBPT &) {
        // not a table
    }
    return 0;
}
