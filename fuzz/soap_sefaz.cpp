// The tax authority's SOAP answers: the reply taken out of the envelope as the web services take it, then read by
// each reader of the services' replies (status, batch send and receipt, voiding, protocol query, events, register,
// CSC).
#include "fuzz/Apoio.h"
#include "nfe_services/DAZuDFeComumRetConsCad.h"
#include "nfe_services/DAZuNFeAdmCSC.h"
#include "nfe_services/DAZuNFeRetConsSit.h"
#include "nfe_services/DAZuNFeWebServices.h"
#include "nfe_services/dznConsReciDFe.h"
#include "nfe_services/dznConsStatServ.h"
#include "nfe_services/dznInutNFe.h"
#include "nfe_services/dznRetEnvEventoNFe.h"

#include <exception>

namespace {

// One reader of the replies on the text; a reply it refuses is no finding.
template <typename Leitor, typename F>
void le(F &&f)
{
    try {
        Leitor r;
        f(r);
    } catch (const std::exception &) {
    }
}

// The readers that take the text in XmlRetorno and read it with LerXml.
template <typename... Leitores>
void leRetornos(const QString &xml)
{
    (le<Leitores>([&](Leitores &r) {
         r.XmlRetorno = xml;
         r.LerXml();
     }),
     ...);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t tamanho)
{
    const QByteArray soap = fuzz::entrada(dados, tamanho);
    QByteArray retorno = nfe::TNFeWebService::SepararDados(
        soap, {QStringLiteral("nfeResultMsg"), QStringLiteral("nfeStatusServicoNF2Result"), QStringLiteral("nfeAutorizacaoLoteResult"),
               QStringLiteral("nfeRetAutorizacaoLoteResult"), QStringLiteral("nfeInutilizacaoNF2Result"),
               QStringLiteral("NfeConsultaNF2Result"), QStringLiteral("nfeRecepcaoEventoResult"),
               QStringLiteral("consultaCadastro4Result"), QStringLiteral("admCscNFCeResult")});
    if (retorno.isEmpty())
        retorno = soap;
    const QString xml = QString::fromUtf8(retorno);
    leRetornos<nfe::TRetConsStatServ, nfe::TRetInutNFe, nfe::TRetConsSitNFe, nfe::TRetEventoNFe, nfe::TRetAdmCSCNFCe>(xml);
    le<nfe::TRetConsCad>([&](nfe::TRetConsCad &r) {
        r.XmlRetorno = xml;
        r.LerXML();
    });
    le<nfe::TretEnvNFe>([&](nfe::TretEnvNFe &r) {
        r.Leitor.Arquivo = xml;
        r.LerXml();
    });
    le<nfe::TRetConsReciDFe>([&](nfe::TRetConsReciDFe &r) {
        r.Leitor.Arquivo = xml;
        r.LerXML();
    });
    return 0;
}
