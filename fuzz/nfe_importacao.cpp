// The supplier's NF-e XML of the purchase import: the documents of the file read into the NF-e model, then the
// first one into the import's rows.
#include "fuzz/Apoio.h"
#include "invoices/ImportacaoNFe.h"
#include "nfe_model/dznConversaoNFe.h"
#include "nfe_services/DAZuNFe.h"
#include "nfe_services/DAZuNFeNotasFiscais.h"

#include <QBuffer>

#include <exception>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::usaPastaTemporaria();
    nfe::InicializarConversaoNFe();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t tamanho)
{
    static nfe::TDAZuNFe componente;
    QByteArray bytes = fuzz::entrada(dados, tamanho);
    QBuffer arquivo(&bytes);
    arquivo.open(QIODevice::ReadOnly);
    try {
        componente.NotasFiscais().Clear();
        componente.NotasFiscais().LoadFromStream(arquivo);
        if (componente.NotasFiscais().Count() > 0) {
            invoices::NotaImportacao nota;
            invoices::CarregarNFe(componente.NotasFiscais()[0].NFe(), nota);
        }
    } catch (const std::exception &) {
        // not an NF-e the import takes
    }
    return 0;
}
