// The spreadsheet of the price import (.xlsx): the first sheet's cells, read as the import reads columns A to G.
#include "fuzz/Apoio.h"
#include "platform/Currency.h"
#include "platform/Excecao.h"
#include "platform/LeitorXlsx.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t tamanho)
{
    platform::LeitorXlsx l;
    try {
        l.abreDados(fuzz::entrada(dados, tamanho));
    } catch (const platform::EDAZuException &) {
        return 0; // not a readable workbook
    }
    int vazias = 0;
    for (int linha = 2; linha <= l.linhas(); ++linha) {
        if (l.celula(QStringLiteral("A"), linha).trimmed().isEmpty() && l.celula(QStringLiteral("B"), linha).trimmed().isEmpty()) {
            if (++vazias > 5)
                break;
            continue;
        }
        for (const char *c : {"C", "D", "E", "G"})
            (void)l.celula(QLatin1String(c), linha);
        (void)platform::Currency::parse(l.celula(QStringLiteral("F"), linha).trimmed());
    }
    return 0;
}
