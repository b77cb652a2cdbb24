#pragma once
// The fiscal issuer that app/ installs: the NFC-e route of the closings, built here, and every route not
// built yet (SAT, fiscal printer, the fiscal choice) passed on to the non-fiscal stand-in.
#include "core/EmissorFiscal.h"

namespace fiscal {

class EmissorNFCe : public core::EmissorFiscal {
public:
    QStringList rotas() const override;
    std::optional<QString> escolheFiscal(QWidget *owner) override;
    core::ResultadoFiscal AutorizarSAT(core::Connection &c, int id_venda, int id_empresa, bool viaMonitor) override;
    core::ResultadoFiscal AutorizarNFCe(core::Connection &c, int id_venda, int id_empresa, bool em_contingencia) override;
    core::ResultadoFiscal EmitirECF(core::Connection &c, int id_venda, int id_empresa) override;
    core::ResultadoFiscal ResolvePendente(core::Connection &c, int id_venda, int id_empresa, const QString &chave) override;

private:
    core::EmissorSemFiscal m_semFiscal;
};

} // namespace fiscal
