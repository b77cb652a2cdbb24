#include "fiscal/EmissorNFCe.h"

#include "fiscal/GerarCFe.h"
#include "fiscal/GerarECF.h"
#include "fiscal/GerarNFCe.h"
#include "fiscal/TNotaFiscal.h"
#include "fiscal/uChamaFiscal.h"

#include "core/Dialogs.h"

namespace fiscal {

namespace {

// The generator's outcome as the closings read it: a refusal with the authority's code, an error before
// the document left as a communication failure, a send without an answer as pending with its key, and so is
// an authorised document the sale could not be given (the recovery writes it).
core::ResultadoFiscal resultado(const std::function<bool(GerarNFCe &)> &passo, core::Connection &c)
{
    return core::semExcecao([&] {
        GerarNFCe g(c);
        try {
            passo(g);
        } catch (const FalhaNFCe &f) {
            switch (f.tipo) {
            case FalhaNFCe::Recusa: return core::ResultadoFiscal::recusado(f.codigo, f.texto);
            case FalhaNFCe::Desconhecido:
            case FalhaNFCe::NaoGravada: {
                core::ResultadoFiscal r = core::ResultadoFiscal::pendente(g.chave);
                r.mensagem = f.texto;
                return r;
            }
            case FalhaNFCe::AntesDoEnvio: break;
            }
            return core::ResultadoFiscal::falha(f.texto);
        }
        core::ResultadoFiscal r = core::ResultadoFiscal::autorizado(g.chave);
        r.codigoRet = g.codigoRet;
        r.mensagem = g.mensagem;
        return r;
    });
}

// The SAT generator's outcome: false is the device's (or the engine's) refusal with its code; a sale sent
// without an answer is pending under the session it was sent in; anything raised is a communication failure.
core::ResultadoFiscal resultadoSAT(const std::function<bool(GerarCFe &)> &passo, core::Connection &c)
{
    return core::semExcecao([&] {
        GerarCFe g(c);
        try {
            if (!passo(g))
                return core::ResultadoFiscal::recusado(g.codigoRet, g.mensagem);
        } catch (const SemRespostaSAT &s) {
            core::ResultadoFiscal r = core::ResultadoFiscal::pendente(chavePendenteSAT(s.sessao));
            r.mensagem = s.texto;
            return r;
        }
        return core::ResultadoFiscal::autorizado(g.chave);
    });
}

} // namespace

QStringList EmissorNFCe::rotas() const
{
    QStringList r = m_semFiscal.rotas();
    // While the device runs a request (a closing waiting on it lets timers run), the SAT queue waits.
    if (!SATEmUso())
        r << core::rota::SAT;
    r << core::rota::NFCE << core::rota::ECF;
    return r;
}

std::optional<QString> EmissorNFCe::escolheFiscal(QWidget *owner)
{
    TfrmChamaFiscal f(owner);
    core::dialogs().exec(&f);
    if (f.Tag != 1)
        return std::nullopt;
    return f.forma_selecionada;
}

core::ResultadoFiscal EmissorNFCe::AutorizarSAT(core::Connection &c, int id_venda, int id_empresa, bool viaMonitor)
{
    return resultadoSAT([&](GerarCFe &g) { return g.Autorizar(id_venda, id_empresa, viaMonitor); }, c);
}

core::ResultadoFiscal EmissorNFCe::AutorizarNFCe(core::Connection &c, int id_venda, int id_empresa,
                                                 bool em_contingencia)
{
    return resultado([&](GerarNFCe &g) { return g.Autorizar(id_venda, id_empresa, em_contingencia); }, c);
}

core::ResultadoFiscal EmissorNFCe::EmitirECF(core::Connection &c, int id_venda, int id_empresa)
{
    // A printer that cannot be activated, or anything the printer or the card terminal raises, is a
    // communication failure; a coupon the generator refused answers refused with its message.
    return core::semExcecao([&] {
        GerarECF g(c);
        if (!g.Emitir(id_venda, id_empresa))
            return core::ResultadoFiscal::recusado(0, g.mensagem);
        core::ResultadoFiscal r = core::ResultadoFiscal::autorizado(QString::number(g.numero_cupom));
        r.mensagem = g.mensagem;
        return r;
    });
}

core::ResultadoFiscal EmissorNFCe::ResolvePendente(core::Connection &c, int id_venda, int id_empresa,
                                                   const QString &chave)
{
    if (const int sessao = sessaoPendenteSAT(chave))
        return resultadoSAT([&](GerarCFe &g) { return g.Resolver(id_venda, id_empresa, sessao); }, c);
    return resultado([&](GerarNFCe &g) { return g.Resolver(id_venda, id_empresa, chave); }, c);
}

} // namespace fiscal
