/*
 * Turns the text in XmlRetorno into the fields of the protocol-query reply. The caller sets
 * XmlRetorno and then calls LerXml, which reads the status first, because the status decides
 * whether the authorisation protocol and the old cancellation record are looked for. Processed
 * events are read whatever the status is, each by its own reader working on its own copy of the
 * XML. A missing root, an unreadable event or an exception makes LerXml return false, and the
 * fields copied up to that point stay as they are.
 */
#include "nfe_services/DAZuNFeRetConsSit.h"

#include "nfe_services/DAZuNFe.h"
#include "nfe_services/dznServicosComum.h"

namespace nfe {

using namespace leitura;
using dfe::TDAZuXmlNode;

TRetConsSitNFe::TRetConsSitNFe(const QString &AVersao)
    : protNFe(AVersao, NFeNameSpaceAtributo, QStringLiteral("nfeProc"), QStringLiteral("NFe")),
      FprocEventoNFe(std::make_unique<TRetEventoNFeCollection>())
{
}

bool TRetConsSitNFe::LerXml()
{
    try {
        dfe::TDAZuXmlDocument doc;
        TDAZuXmlNode *r = Raiz(doc, XmlRetorno, {QStringLiteral("retConsSitNFe")});
        if (!r)
            return false;
        // Shared by the environment conversions below and not tested afterwards, so an unknown
        // tpAmb does not stop the read.
        bool ok = false;
        versao = Atributo(r, QStringLiteral("versao"));
        verAplic = Texto(r, QStringLiteral("verAplic"));
        tpAmb = dfe::StrToTpAmb(ok, Texto(r, QStringLiteral("tpAmb")));
        cUF = Inteiro(r, QStringLiteral("cUF"));
        nRec = Texto(r, QStringLiteral("nRec"));
        cStat = Inteiro(r, QStringLiteral("cStat"));
        xMotivo = Texto(r, QStringLiteral("xMotivo"));
        dhRecbto = DataHora(r, QStringLiteral("dhRecbto"));
        chNfe = Texto(r, QStringLiteral("chNFe"));

        // A denied document (110, 301, 302, 303) is answered with the protocol of its denial.
        if (cStat == 100 || cStat == 101 || cStat == 104 || cStat == 150 || cStat == 151 || cStat == 155 ||
            TDAZuNFe::CstatDenegada(cStat)) {
            if (TDAZuXmlNode *prot = Filho(r, QStringLiteral("protNFe"))) {
                // The protocol is kept as text as well as in fields; the text is stored even when
                // infProt is absent.
                XMLprotNFe = QString::fromUtf8(prot->OuterXml());
                if (TDAZuXmlNode *inf = Filho(prot, QStringLiteral("infProt"))) {
                    protNFe.tpAmb = dfe::StrToTipoAmbiente(ok, Texto(inf, QStringLiteral("tpAmb")));
                    protNFe.verAplic = Texto(inf, QStringLiteral("verAplic"));
                    protNFe.chDFe = Texto(inf, QStringLiteral("chNFe"));
                    protNFe.dhRecbto = DataHora(inf, QStringLiteral("dhRecbto"));
                    protNFe.nProt = Texto(inf, QStringLiteral("nProt"));
                    protNFe.digVal = Texto(inf, QStringLiteral("digVal"));
                    protNFe.cStat = Inteiro(inf, QStringLiteral("cStat"));
                    protNFe.xMotivo = Texto(inf, QStringLiteral("xMotivo"));
                    protNFe.cMsg = Inteiro(inf, QStringLiteral("cMsg"));
                    protNFe.xMsg = Texto(inf, QStringLiteral("xMsg"));
                }
            }
        }

        // Zeroed on every read that finds the root, so a non-zero cStat here means this reply
        // carried infCanc. With status 100 it stays 0; with 101 both the protocol above and the
        // cancellation below are looked for.
        retCancNFe.cStat = 0;
        if (cStat == 101 || cStat == 151 || cStat == 155) {
            if (TDAZuXmlNode *canc = Filho(r, QStringLiteral("infCanc"))) {
                retCancNFe.tpAmb = dfe::StrToTpAmb(ok, Texto(canc, QStringLiteral("tpAmb")));
                retCancNFe.verAplic = Texto(canc, QStringLiteral("verAplic"));
                retCancNFe.cStat = Inteiro(canc, QStringLiteral("cStat"));
                retCancNFe.xMotivo = Texto(canc, QStringLiteral("xMotivo"));
                retCancNFe.cUF = Inteiro(canc, QStringLiteral("cUF"));
                retCancNFe.chNFE = Texto(canc, QStringLiteral("chNFe"));
                retCancNFe.dhRecbto = DataHora(canc, QStringLiteral("dhRecbto"));
                retCancNFe.nProt = Texto(canc, QStringLiteral("nProt"));
            }
        }

        // A new collection per read keeps events of an earlier reply from piling up. References
        // taken from procEventoNFe() before this point are no longer valid after it.
        FprocEventoNFe = std::make_unique<TRetEventoNFeCollection>();
        for (TDAZuXmlNode *ev : r->Childrens().FindAllAnyNs(QStringLiteral("procEventoNFe"))) {
            TRetEventoNFe &leitor = FprocEventoNFe->New().RetEventoNFe;
            const QByteArray texto = ev->OuterXml();
            leitor.XmlRetorno = QString::fromUtf8(texto);
            leitor.XML = texto; // kept as UTF-8
            // One bad event fails the whole reply; the events before it, and the bad one itself,
            // remain in the collection.
            if (!leitor.LerXml())
                return Falhou(QStringLiteral("procEventoNFe: ") + leitor.ErroLeitura);
        }
        return true;
    } catch (const std::exception &e) {
        return Falhou(e);
    }
}

} // namespace nfe
