// The delivery app's order answers (JSON): the order detail and the orders of a list.
#include "fuzz/Apoio.h"
#include "platform/ClienteLumerio.h"

#include <QJsonArray>
#include <QJsonDocument>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t tamanho)
{
    const QJsonDocument d = QJsonDocument::fromJson(fuzz::entrada(dados, tamanho));
    try {
        if (d.isObject()) {
            platform::lePedidoLumerio(d.object());
            platform::lePedidoListaLumerio(d.object());
        } else if (d.isArray()) {
            for (const QJsonValue &v : d.array())
                platform::lePedidoListaLumerio(v.toObject()).tipoExibicao();
        }
    } catch (const platform::ErroLumerio &) {
        // a refused answer
    }
    return 0;
}
