/*
 * Builds the results of fiscal emission and supplies an emitter for installations without fiscal
 * documents. The named constructors set the situation and the fields that go with it, leaving the
 * others at their defaults. semExcecao turns exceptions from a step into such a result, so callers
 * check one value. EmissorSemFiscal refuses to emit and offers just the routes without a document.
 */
#include "core/EmissorFiscal.h"

#include "core/Database.h"

namespace core {

bool rotaEmiteDocumento(const QString &r)
{
    return r == rota::SAT || r == rota::NFCE || r == rota::ECF;
}

ResultadoFiscal ResultadoFiscal::autorizado(const QString &chave)
{
    ResultadoFiscal r;
    r.situacao = Autorizado;
    r.chave = chave;
    return r;
}

ResultadoFiscal ResultadoFiscal::recusado(int codigoRet, const QString &mensagem, bool sugereContingencia)
{
    ResultadoFiscal r;
    r.situacao = Recusado;
    r.codigoRet = codigoRet;
    r.mensagem = mensagem;
    r.sugereContingencia = sugereContingencia;
    return r;
}

ResultadoFiscal ResultadoFiscal::falha(const QString &erro)
{
    ResultadoFiscal r;
    r.situacao = FalhaComunicacao;
    r.mensagem = erro;
    return r;
}

ResultadoFiscal ResultadoFiscal::pendente(const QString &chave)
{
    ResultadoFiscal r;
    r.situacao = Pendente;
    r.chave = chave;
    return r;
}

// DbError is caught first to use its message(). Every exception becomes FalhaComunicacao, whatever
// its cause.
ResultadoFiscal semExcecao(const std::function<ResultadoFiscal()> &passo)
{
    try {
        return passo();
    } catch (const DbError &e) {
        return ResultadoFiscal::falha(e.message());
    } catch (const std::exception &e) {
        return ResultadoFiscal::falha(QString::fromUtf8(e.what()));
    } catch (...) {
        return ResultadoFiscal::falha(QStringLiteral("Erro desconhecido na emissão do documento fiscal."));
    }
}

namespace {
ResultadoFiscal semEmissor()
{
    // A refusal, not a communication failure; code 0 is passed as no service answered.
    return ResultadoFiscal::recusado(0, QStringLiteral("Emissão de documento fiscal não disponível nesta instalação."));
}
} // namespace

QStringList EmissorSemFiscal::rotas() const
{
    return {rota::IMP, rota::SEMIMPRESSAO};
}

std::optional<QString> EmissorSemFiscal::escolheFiscal(QWidget *)
{
    // Chooses without asking, so the parent widget is not used.
    return rota::IMP;
}

ResultadoFiscal EmissorSemFiscal::AutorizarSAT(Connection &, int, int, bool)
{
    return semEmissor();
}

ResultadoFiscal EmissorSemFiscal::AutorizarNFCe(Connection &, int, int, bool)
{
    return semEmissor();
}

ResultadoFiscal EmissorSemFiscal::EmitirECF(Connection &, int, int)
{
    return semEmissor();
}

ResultadoFiscal EmissorSemFiscal::ResolvePendente(Connection &, int, int, const QString &chave)
{
    // Nothing here can query the document, so the key comes back unchanged and still pending.
    return ResultadoFiscal::pendente(chave);
}

} // namespace core
