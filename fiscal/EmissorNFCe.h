#pragma once
// The fiscal issuer that app/ installs: the fiscal choice, the NFC-e, SAT and fiscal-printer routes of the
// closings and of the SAT queue. A pending SAT sale is resolved by the device's last fiscal session.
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
