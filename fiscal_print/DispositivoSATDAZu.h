#pragma once
// The SAT device of the table utilities and the settings screen, over the DAZu SAT component with the vendor
// library bound with the standard calling convention.
#include "sat/DAZuSAT.h"
#include "settings_print/ServicosSAT.h"

namespace fiscal_print {

class DispositivoSATDAZu : public settings_print::DispositivoSAT {
public:
    DispositivoSATDAZu();
    void configura(const settings_print::DadosConfigSAT &dados) override;
    settings_print::RespostaSAT consulta() override;

    sat::TDAZuSAT &componente() { return m_sat; }

private:
    sat::TDAZuSAT m_sat;
    settings_print::DadosConfigSAT m_dados;
};

} // namespace fiscal_print
