#pragma once
// The terminal pointed at the fake SAT device library (FAKESAT_PATH): its activation code, the AC signature, the
// software house's CNPJ and layout 0.07, with the engine's constants read again from them.
#include "fiscal/untConstSAT.h"
#include "settings_print/ChavesConfiguracao.h"

namespace apoio_sat {

inline void apontaSATParaFake()
{
    namespace ch = settings_print::chaves;
    ch::EDCAMINHODLLSAT.gravar(QStringLiteral(FAKESAT_PATH));
    ch::EDSATCODATIVACAO.gravar(QStringLiteral("12345678"));
    ch::EDASSSWH.gravar(QStringLiteral("SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT"));
    ch::EDSWHCNPJ.gravar(QStringLiteral("16716114000172"));
    ch::EDSATVERSAOLAYOUT.gravar(QStringLiteral("0.07"));
    fiscal::constSAT() = {};
    fiscal::untConstSAT::Inicializar();
}

} // namespace apoio_sat
