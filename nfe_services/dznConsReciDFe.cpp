/*
 * Writes the query for a batch receipt and reads two replies: the batch result with its protocols,
 * and the acknowledgement that carries the receipt number. The request is built in Gerador, whose
 * alert list decides the returned result. Both readers check the root first, then position Leitor
 * on a group with rExtrai and read fields from it, so the order of extractions matters. A
 * std::exception ends in Falhou, and fields assigned before it keep what was read.
 */
#include "nfe_services/dznConsReciDFe.h"

#include "platform/Validador.h"

namespace nfe {

using TC = dfe::TdznTipoCampo;

TConsReciDFe::TConsReciDFe(const QString &AVersao, const QString &ANameSpace, const QString &AtagGrupoMsg)
    : Versao(AVersao), NameSpace(ANameSpace), tagGrupoMsg(AtagGrupoMsg)
{
}

bool TConsReciDFe::GerarXML()
{
    // Output and alerts are emptied first, so a second call on the same object is judged by its
    // own alerts alone.
    Gerador.ListaDeAlertas.clear();
    Gerador.ArquivoFormatoXML.clear();
    const QString raiz = QStringLiteral("consReci") + tagGrupoMsg;
    // The opening group carries its attributes along with the name, while the closing call passes
    // a slash and the bare name. NameSpace goes in as it stands, so it must be a complete
    // attribute. With "NFe" the root becomes consReciNFe.
    Gerador.wGrupo(raiz + QLatin1Char(' ') + NameSpace + QStringLiteral(" versao=\"") + Versao + QLatin1Char('"'));
    Gerador.wCampo(TC::tcStr, QStringLiteral("BP03"), QStringLiteral("tpAmb"), 1, 1, 1, dfe::TpAmbToStr(tpAmb),
                   QStringLiteral("Identificação do Ambiente"));
    Gerador.wCampo(TC::tcEsp, QStringLiteral("BP04"), QStringLiteral("nRec"), 15, 15, 1, nRec,
                   QStringLiteral("Numero do recibo"));
    Gerador.wGrupo(QLatin1Char('/') + raiz);
    return Gerador.ListaDeAlertas.isEmpty();
}

QString TConsReciDFe::ObterNomeArquivo() const
{
    return platform::soNumeros(nRec) + QStringLiteral("-ped-rec.xml");
}

bool TRetConsReciDFe::LerXML()
{
    try {
        // Leaving here happens before any reply field is assigned, so they keep their earlier
        // values.
        if (!Raiz(Leitor, {QStringLiteral("retConsReci") + tagGrupoMsg}))
            return false;
        Leitor.rExtrai(1, QStringLiteral("retConsReci") + tagGrupoMsg);
        // The conversions need this output, but it is not tested: an unrecognized tpAmb does not
        // fail the read.
        bool ok = false;
        versao = Leitor.rAtributo(QStringLiteral("versao"));
        tpAmb = dfe::StrToTpAmb(ok, Leitor.rCampo(TC::tcStr, QStringLiteral("tpAmb")).toString());
        verAplic = Leitor.rCampo(TC::tcStr, QStringLiteral("verAplic")).toString();
        nRec = Leitor.rCampo(TC::tcStr, QStringLiteral("nRec")).toString();
        cStat = Leitor.rCampo(TC::tcInt, QStringLiteral("cStat")).toInt();
        xMotivo = Leitor.rCampo(TC::tcStr, QStringLiteral("xMotivo")).toString();
        cUF = Leitor.rCampo(TC::tcInt, QStringLiteral("cUF")).toInt();
        cMsg = Leitor.rCampo(TC::tcInt, QStringLiteral("cMsg")).toInt();
        xMsg = Leitor.rCampo(TC::tcStr, QStringLiteral("xMsg")).toString();

        if (cStat == 104) {
            const QString tagProt = QStringLiteral("prot") + tagGrupoMsg;
            for (int i = 1;; ++i) {
                // The last argument picks the occurrence, counted from 1, and an empty group ends
                // the loop. With two protocols, i = 1 and i = 2 each add an item and i = 3 stops.
                const QString grupo = Leitor.rExtrai(1, tagProt, QString(), i);
                if (grupo.isEmpty())
                    break;
                TProtDFeCollectionItem &p = ProtDFe.New();
                p.XMLprotDFe = grupo;
                // tpAmb, cStat and xMotivo occur both in the reply's header and in infProt, so the
                // inner group is extracted before they are read again. A protocol without infProt
                // still leaves an item, with its XML and default values.
                if (!Leitor.rExtrai(2, QStringLiteral("infProt")).isEmpty()) {
                    p.Id = Leitor.rAtributo(QStringLiteral("Id"));
                    p.tpAmb = dfe::StrToTpAmb(ok, Leitor.rCampo(TC::tcStr, QStringLiteral("tpAmb")).toString());
                    p.verAplic = Leitor.rCampo(TC::tcStr, QStringLiteral("verAplic")).toString();
                    // The tag follows the document type: "NFe" reads chNFe.
                    p.chDFe = Leitor.rCampo(TC::tcStr, QStringLiteral("ch") + tagGrupoMsg).toString();
                    p.dhRecbto = Leitor.rCampo(TC::tcDatHor, QStringLiteral("dhRecbto")).toDateTime();
                    p.nProt = Leitor.rCampo(TC::tcStr, QStringLiteral("nProt")).toString();
                    p.digVal = Leitor.rCampo(TC::tcStr, QStringLiteral("digVal")).toString();
                    p.cStat = Leitor.rCampo(TC::tcInt, QStringLiteral("cStat")).toInt();
                    p.xMotivo = Leitor.rCampo(TC::tcStr, QStringLiteral("xMotivo")).toString();
                    p.cMsg = Leitor.rCampo(TC::tcInt, QStringLiteral("cMsg")).toInt();
                    p.xMsg = Leitor.rCampo(TC::tcStr, QStringLiteral("xMsg")).toString();
                }
            }
        }
        return true;
    } catch (const std::exception &e) {
        return Falhou(e);
    }
}

bool TretEnvNFe::LerXml()
{
    try {
        if (!Raiz(Leitor, {QStringLiteral("retEnviNFe")}))
            return false;
        Leitor.rExtrai(1, QStringLiteral("retEnviNFe"));
        bool ok = false;
        versao = Leitor.rAtributo(QStringLiteral("versao"));
        tpAmb = dfe::StrToTpAmb(ok, Leitor.rCampo(TC::tcStr, QStringLiteral("tpAmb")).toString());
        verAplic = Leitor.rCampo(TC::tcStr, QStringLiteral("verAplic")).toString();
        cStat = Leitor.rCampo(TC::tcInt, QStringLiteral("cStat")).toInt();
        xMotivo = Leitor.rCampo(TC::tcStr, QStringLiteral("xMotivo")).toString();
        cUF = Leitor.rCampo(TC::tcInt, QStringLiteral("cUF")).toInt();
        // This number is what a later TConsReciDFe query sends to ask for the batch result.
        infRec.nRec = Leitor.rCampo(TC::tcStr, QStringLiteral("nRec")).toString();
        infRec.dhRecbto = Leitor.rCampo(TC::tcDatHor, QStringLiteral("dhRecbto")).toDateTime();
        infRec.tMed = Leitor.rCampo(TC::tcInt, QStringLiteral("tMed")).toInt();
        return true;
    } catch (const std::exception &e) {
        return Falhou(e);
    }
}

} // namespace nfe
