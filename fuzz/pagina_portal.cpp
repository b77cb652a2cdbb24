// The national portal's printable consultation page (its text), turned into an NF-e XML file for the supplier
// import.
#include "core/AppContext.h"
#include "fuzz/Apoio.h"
#include "invoices/DAZuHTMLtoXML.h"
#include "nfe_model/dznConversaoNFe.h"

#include <QFile>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::usaPastaTemporaria();
    nfe::InicializarConversaoNFe();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t tamanho)
{
    try {
        const QString arquivo = invoices::GerarXML(fuzz::entrada(dados, tamanho));
        QFile::remove(arquivo); // one file per page: the folder would only grow
    } catch (const std::exception &) {
        // a page that cannot be read
    }
    return 0;
}
