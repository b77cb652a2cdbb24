// The iFood order answer (JSON) read into the order's rows.
#include "fuzz/Apoio.h"
#include "platform/ClienteIFood.h"

#include <QJsonDocument>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t tamanho)
{
    const QJsonDocument d = QJsonDocument::fromJson(fuzz::entrada(dados, tamanho));
    if (!d.isObject())
        return 0;
    try {
        const platform::PedidoIFood p = platform::lePedidoIFood(d.object());
        for (const platform::ItemPedidoIFood &i : p.itens)
            (void)i.idProduto();
    } catch (const platform::ErroIFood &) {
        // a refused order
    }
    return 0;
}
