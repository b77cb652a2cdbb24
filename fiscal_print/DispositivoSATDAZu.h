#pragma once
// The SAT device of the table utilities and the settings screen, over the DAZu SAT component with the vendor
// library bound with the standard calling convention, and its two extract printers.
#include "dfe_base/dznConversao.h"
#include "fiscal_print/DAZuSATExtratoFortesFr.h"
#include "fiscal_print/TDAZuSATExtratoESCPOS.h"
#include "platform/DAZuPosPrinter.h"
#include "sat/DAZuSAT.h"
#include "settings_print/ServicosSAT.h"

namespace fiscal_print {

// The fixed sale of the end-to-end test in `c` (already started): one item of 654.32, taxed by `regime` with the
// values computed from base and rate, paid with 2000.00 in cash.
void PreencheVendaTesteSAT(sat::dznCFe::TCFe &c, dfe::TdznRegTrib regime);

class DispositivoSATDAZu : public settings_print::DispositivoSAT {
public:
    DispositivoSATDAZu();
    void configura(const settings_print::DadosConfigSAT &dados) override;
    settings_print::RespostaSAT consulta() override;

    void ajusta(const settings_print::DadosConfigSAT &dados, bool mfe, const settings_print::EmitenteSAT &emitente) override;
    settings_print::RespostaSAT ativar(int subComando, const QString &cnpj, int cUF) override;
    settings_print::RespostaSAT consultar() override;
    settings_print::RespostaSAT atualizarSoftware() override;
    settings_print::StatusOperacionalSAT statusOperacional() override;
    settings_print::RespostaSAT extrairLogs(const QString &arquivo) override;
    settings_print::RespostaSAT testeFimAFim() override;
    void imprimirExtrato(const settings_print::ImpressoraExtratoSAT &impressora) override;

    sat::TDAZuSAT &componente() { return m_sat; }
    // The ESC/POS extract's driver: this device's own unless set.
    platform::TDAZuPosPrinter *posPrinter = nullptr;

private:
    void aplicaDados(const settings_print::DadosConfigSAT &d);
    settings_print::RespostaSAT resposta();

    sat::TDAZuSAT m_sat;
    settings_print::DadosConfigSAT m_dados;
    platform::TDAZuPosPrinter m_posPrinter;
    TDAZuSATExtratoESCPOS m_extratoESCPOS;
    TDAZuSATExtratoFortes m_extratoFortes;
};

} // namespace fiscal_print
