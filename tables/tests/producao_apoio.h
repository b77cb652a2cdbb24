#pragma once
// The production-print pass on the capture printer for the table tests: the kitchen layout in ESC/POS, the
// pass on, no waits, the printing service installed; all undone when it goes.
#include "core/ServicosMenu.h"
#include "settings_print/ChavesConfiguracao.h"
#include "settings_print/ImpressaoProducao.h"
#include "settings_print/LayoutImpressoraPOS.h"
#include "testsupport/CapturePrinter.h"

namespace mesa {

class ProducaoCapturada {
public:
    explicit ProducaoCapturada(const QString &pasta) : captura(pasta)
    {
        namespace chaves = settings_print::chaves;
        settings_print::setImpressorasPOS(&impressoras);
        captura.observa(impressoras.DAZuPosPrinter1);
        captura.gravaLayout(QStringLiteral("COZINHA"));
        chaves::CXMODOIMPCOZINHA.gravar(int(settings_print::mdEscPos));
        chaves::CKIMPRIMEPEDIDOSCOZINHA.gravar(true);
        settings_print::setEspera([](int) {});
        core::servicosMenu().impressaoProducao = &pedidos;
    }
    ~ProducaoCapturada()
    {
        core::servicosMenu() = {};
        settings_print::setEspera({});
        settings_print::setImpressorasPOS(nullptr);
    }
    ProducaoCapturada(const ProducaoCapturada &) = delete;
    ProducaoCapturada &operator=(const ProducaoCapturada &) = delete;

    settings_print::ImpressorasPOS impressoras;
    testsupport::CapturePrinter captura;
    settings_print::ImpressaoPedidos pedidos;
};

} // namespace mesa
