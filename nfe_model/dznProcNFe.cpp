/*
 * Joins a signed NFe and its protNFe into one nfeProc text held by Gerador, and copies protocol
 * values between objects. GerarXML reads XML_NFe, XML_prot and Versao, which must be set
 * beforehand; Assign carries those three over with the protocol fields, but not the generated
 * text.
 */
#include "nfe_model/dznProcNFe.h"

namespace nfe {

bool TProcNFe::GerarXML()
{
    if (Gerador.ListaDeAlertas.isEmpty() && !XML_NFe.isEmpty() && !XML_prot.isEmpty()) {
        Gerador.ArquivoFormatoXML.clear();
        const bool identar = Gerador.Opcoes.IdentarXML;
        // Indentation is off for the declaration alone; the caller's setting is back before
        // nfeProc opens.
        Gerador.Opcoes.IdentarXML = false;
        Gerador.wGrupo(QStringLiteral("?xml version=\"1.0\" encoding=\"UTF-8\"?"), QString(), false);
        Gerador.Opcoes.IdentarXML = identar;
        Gerador.wGrupo(QStringLiteral("nfeProc versao=\"") + Versao + QStringLiteral("\" ") + NAME_SPACE);

        // The document element goes through unchanged, so its signature stays valid.
        QString nfe;
        const QString inicio = QStringLiteral("<NFe xmlns");
        const int p = XML_NFe.indexOf(inicio);
        if (p >= 0) {
            // Skips the matched prefix, which is written again below, so a declaration ahead of
            // the root falls away.
            const int c = p + inicio.size();
            const int f = XML_NFe.indexOf(QStringLiteral("</NFe>"), c);
            if (f >= 0)
                nfe = XML_NFe.mid(c, f - c);
        }
        Gerador.wTexto(inicio + nfe + QStringLiteral("</NFe>"));
        Gerador.wTexto(XML_prot);
        Gerador.wGrupo(QStringLiteral("/nfeProc"));
    }
    return Gerador.ListaDeAlertas.isEmpty();
}

void TProcNFe::Assign(const TProcNFe &Source)
{
    PathNFe = Source.PathNFe;
    PathRetConsReciNFe = Source.PathRetConsReciNFe;
    PathRetConsSitNFe = Source.PathRetConsSitNFe;
    tpAmb = Source.tpAmb;
    verAplic = Source.verAplic;
    chNFe = Source.chNFe;
    dhRecbto = Source.dhRecbto;
    nProt = Source.nProt;
    digVal = Source.digVal;
    cStat = Source.cStat;
    xMotivo = Source.xMotivo;
    Versao = Source.Versao;
    cMsg = Source.cMsg;
    xMsg = Source.xMsg;
    XML_NFe = Source.XML_NFe;
    XML_prot = Source.XML_prot;
}

} // namespace nfe
