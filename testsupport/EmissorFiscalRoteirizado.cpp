/*
 * Plays a fiscal issuer from queues filled by a test: an issuing call is recorded, runs the test's
 * step, takes the next outcome and may mark the sale. The three issuing methods differ only in the
 * Chamada they build and meet in emite. ResolvePendente has its own queue and does not run the
 * step.
 */
#include "testsupport/EmissorFiscalRoteirizado.h"

namespace testsupport {

using core::ResultadoFiscal;

std::optional<QString> EmissorFiscalRoteirizado::escolheFiscal(QWidget *)
{
    // Counted even when no answer is queued, so a test can tell that the choice was asked for.
    ++escolhasFeitas;
    if (m_escolhas.empty())
        return std::nullopt;
    const std::optional<QString> r = m_escolhas.front();
    m_escolhas.pop_front();
    return r;
}

void EmissorFiscalRoteirizado::grava(core::Connection &c, const Chamada &ch, const ResultadoFiscal &r) const
{
    // An outcome that is not authorised leaves the sale's row alone, even with gravaColunas on.
    if (gravaColunas && r.ehAutorizado())
        c.exec(QStringLiteral("update venda set tipofiscal = :tipo where ven_001 = :v and emp_001 = :emp"),
               core::Params{{QStringLiteral("tipo"), ch.tipo}, {QStringLiteral("v"), ch.id_venda}, {QStringLiteral("emp"), ch.id_empresa}});
}

ResultadoFiscal EmissorFiscalRoteirizado::emite(core::Connection &c, Chamada ch)
{
    chamadas << ch;
    if (durante)
        durante(ch);
    // The default key comes from the sale: sale 7 gives CHAVE7. The queue is read after the step
    // has run, so an outcome queued by the step can serve this same call.
    ResultadoFiscal r = ResultadoFiscal::autorizado(QStringLiteral("CHAVE%1").arg(ch.id_venda));
    if (!m_resultados.empty()) {
        r = m_resultados.front();
        m_resultados.pop_front();
    }
    grava(c, ch, r);
    return r;
}

ResultadoFiscal EmissorFiscalRoteirizado::AutorizarSAT(core::Connection &c, int id_venda, int id_empresa, bool viaMonitor)
{
    return emite(c, Chamada{QStringLiteral("SAT"), id_venda, id_empresa, viaMonitor, false, {}});
}

ResultadoFiscal EmissorFiscalRoteirizado::AutorizarNFCe(core::Connection &c, int id_venda, int id_empresa, bool em_contingencia)
{
    return emite(c, Chamada{QStringLiteral("NFCE"), id_venda, id_empresa, false, em_contingencia, {}});
}

ResultadoFiscal EmissorFiscalRoteirizado::EmitirECF(core::Connection &c, int id_venda, int id_empresa)
{
    return emite(c, Chamada{QStringLiteral("ECF"), id_venda, id_empresa, false, false, {}});
}

ResultadoFiscal EmissorFiscalRoteirizado::ResolvePendente(core::Connection &c, int id_venda, int id_empresa, const QString &chave)
{
    const Chamada ch{QStringLiteral("RESOLVE"), id_venda, id_empresa, false, false, chave};
    chamadas << ch;
    ResultadoFiscal r = ResultadoFiscal::pendente(chave);
    if (!m_resolucoes.empty()) {
        r = m_resolucoes.front();
        m_resolucoes.pop_front();
    }
    grava(c, ch, r);
    return r;
}

} // namespace testsupport
