/*
 * Builds the query for one access key as a single string, escaping Versao and chNFe, while the
 * file name drops whatever in the key is not a digit.
 */
#include "nfe_services/dznConsSitNFe.h"

#include "nfe_services/dznServicosComum.h"
#include "platform/Validador.h"

namespace nfe {

QString TConsSitNFe::GerarXML() const
{
    return QStringLiteral("<consSitNFe ") + NFeNameSpaceAtributo + QStringLiteral(" versao=\"") +
           EscaparTextoXML(Versao) + QStringLiteral("\"><tpAmb>") + dfe::TpAmbToStr(tpAmb) +
           QStringLiteral("</tpAmb><xServ>CONSULTAR</xServ><chNFe>") + EscaparTextoXML(chNFe) +
           QStringLiteral("</chNFe></consSitNFe>");
}

QString TConsSitNFe::ObterNomeArquivo() const
{
    return platform::soNumeros(chNFe) + QStringLiteral("-ped-sit.xml");
}

} // namespace nfe
