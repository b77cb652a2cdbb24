#pragma once
// The SAT device the program installs (over the DAZu SAT component), for tests of the screens below the fiscal
// subsystem that drive it against the fake SAT device library.
#include "core/Currency.h"
#include "fiscal_print/DispositivoSATDAZu.h"
#include "settings_print/ServicosSAT.h"

#include <memory>

namespace testsupport {

inline std::unique_ptr<settings_print::DispositivoSAT> dispositivoSATDAZu()
{
    return std::make_unique<fiscal_print::DispositivoSATDAZu>();
}

// Makes the program's SAT devices with their ESC/POS extract on `impressora` (when set) and keeps the last one, whose
// current CF-e (the one the device answered) a test reads back.
class FabricaSATTeste {
public:
    explicit FabricaSATTeste(platform::TDAZuPosPrinter *impressora = nullptr) : m_impressora(impressora) {}

    settings_print::FabricaDispositivoSAT fabrica()
    {
        return [this] {
            auto d = std::make_unique<fiscal_print::DispositivoSATDAZu>();
            d->posPrinter = m_impressora;
            m_ultimo = d.get();
            return std::unique_ptr<settings_print::DispositivoSAT>(std::move(d));
        };
    }

    struct Impostos {
        core::Currency vICMS, vPIS, vCOFINS, vItem12741;
        QString chave;
    };
    // The first item's taxes of the last device's current CF-e.
    Impostos impostosDoCFe() const
    {
        Impostos r;
        if (!m_ultimo || m_ultimo->componente().CFe().Det.Count() == 0)
            return r;
        const auto &cfe = m_ultimo->componente().CFe();
        const auto &imp = cfe.Det.Items(0).Imposto;
        r.vICMS = imp.ICMS.vICMS;
        r.vPIS = imp.PIS.vPIS;
        r.vCOFINS = imp.COFINS.vCOFINS;
        r.vItem12741 = imp.vItem12741;
        r.chave = cfe.infCFe.ID;
        return r;
    }

private:
    platform::TDAZuPosPrinter *m_impressora = nullptr;
    fiscal_print::DispositivoSATDAZu *m_ultimo = nullptr;
};

} // namespace testsupport
