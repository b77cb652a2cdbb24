/*
 * Reads event XML into the event model, whether it is a bare event, a batch to send, the reply to
 * a batch or a processed event joined with its result. LerXml parses XmlRetorno and picks the
 * readers by root name: lerEvento fills InfEvento from the event itself, and lerResultados fills
 * the reply's header and passes each result to lerResultado, which appends to retEvento.
 * Exceptions raised on the way are turned into a failed read by Falhou.
 */
#include "nfe_services/dznRetEnvEventoNFe.h"

#include "dfe_base/DAZuXmlBase.h"
#include "dfe_base/EDAZuDFeException.h"
#include "nfe_services/dznServicosComum.h"

namespace nfe {

using namespace leitura;
using dfe::TDAZuXmlNode;

namespace {

// Goes through an exact decimal instead of a double, so no cent is lost to binary rounding. The
// value is scaled to cents and multiplied by 100 to reach the four implied decimals of Currency:
// 12.34 gives 1234, then raw 123400. Text that is no number, or cannot be scaled, gives zero.
core::Currency moeda2(TDAZuXmlNode *node, const QString &nome)
{
    const QString t = dfe::ObterConteudoTag(Filho(node, nome), dfe::TDAZuTipoCampo::tcDe2).toString();
    const auto d = dfe::Decimal::ler(t);
    const auto raw = d ? d->escalado(2) : std::optional<int64_t>();
    return core::Currency::fromRaw(raw ? *raw * 100 : 0);
}

// Used for the GPS coordinates: the number is written out with six decimals before it becomes a
// double, so -23.5 passes through -23.500000. Text that is no number gives 0.0, which cannot be
// told from a real zero coordinate.
double decimal6(TDAZuXmlNode *node, const QString &nome)
{
    const QString t = dfe::ObterConteudoTag(Filho(node, nome), dfe::TDAZuTipoCampo::tcDe6).toString();
    const auto d = dfe::Decimal::ler(t);
    return d ? d->formatar(6).toDouble() : 0.0;
}

} // namespace

void TRetEventoNFe::lerEvento(TDAZuXmlNode *inf)
{
    // An event without infEvento is not an error; InfEvento keeps its previous content.
    if (!inf)
        return;
    bool ok = false;
    TInfEvento &e = InfEvento;
    e.id = Atributo(inf, QStringLiteral("Id"));
    e.SetcOrgao(Inteiro(inf, QStringLiteral("cOrgao")));
    e.tpAmb = dfe::StrToTpAmb(ok, Texto(inf, QStringLiteral("tpAmb")));
    e.CNPJ = CNPJCPF(inf);
    e.chNFe = Texto(inf, QStringLiteral("chNFe"));
    e.dhEvento = DataHora(inf, QStringLiteral("dhEvento"));
    e.tpEvento = StrToTpEventoNFe(ok, Texto(inf, QStringLiteral("tpEvento")));
    e.nSeqEvento = Inteiro(inf, QStringLiteral("nSeqEvento"));
    e.versaoEvento = Texto(inf, QStringLiteral("verEvento"));

    TDAZuXmlNode *det = Filho(inf, QStringLiteral("detEvento"));
    // One structure serves all kinds of event. The fields are read without looking at tpEvento, so
    // a caller has to check the type to know which of them have a meaning.
    TDetEvento &d = e.detEvento;
    d.versao = Atributo(det, QStringLiteral("versao"));
    d.descEvento = Texto(det, QStringLiteral("descEvento"));
    d.xCorrecao = Texto(det, QStringLiteral("xCorrecao"));
    d.SetxCondUso(Texto(det, QStringLiteral("xCondUso")));
    d.nProt = Texto(det, QStringLiteral("nProt"));
    d.xJust = Texto(det, QStringLiteral("xJust"));
    d.cOrgaoAutor = Inteiro(det, QStringLiteral("cOrgaoAutor"));
    d.tpAutor = StrToTipoAutor(ok, Texto(det, QStringLiteral("tpAutor")));
    d.verAplic = Texto(det, QStringLiteral("verAplic"));
    d.dhEmi = DataHora(det, QStringLiteral("dhEmi"));
    d.tpNF = dfe::StrToTpNF(ok, Texto(det, QStringLiteral("tpNF")));
    d.IE = Texto(det, QStringLiteral("IE"));
    d.dhEntrega = DataHora(det, QStringLiteral("dhEntrega"));
    d.nDoc = Texto(det, QStringLiteral("nDoc"));
    d.xNome = Texto(det, QStringLiteral("xNome"));
    d.latGPS = decimal6(det, QStringLiteral("latGPS"));
    d.longGPS = decimal6(det, QStringLiteral("longGPS"));
    d.hashComprovante = Texto(det, QStringLiteral("hashComprovante"));
    d.dhHashComprovante = DataHora(det, QStringLiteral("dhHashComprovante"));
    d.nProtEvento = Texto(det, QStringLiteral("nProtEvento"));
    d.tpAutorizacao = StrToAutorizacao(ok, Texto(det, QStringLiteral("tpAutorizacao")));
    d.dhTentativaEntrega = DataHora(det, QStringLiteral("dhTentativaEntrega"));
    d.nTentativa = Inteiro(det, QStringLiteral("nTentativa"));
    d.tpMotivo = StrTotpMotivo(ok, Texto(det, QStringLiteral("tpMotivo")));
    d.xJustMotivo = Texto(det, QStringLiteral("xJustMotivo"));
    d.hashTentativaEntrega = Texto(det, QStringLiteral("hashTentativaEntrega"));
    d.dhHashTentativaEntrega = DataHora(det, QStringLiteral("dhHashTentativaEntrega"));

    // vNF, vICMS and vST are read from inside dest but stored on the event details. Without a dest
    // group they keep the values they had.
    if (TDAZuXmlNode *dest = Filho(det, QStringLiteral("dest"))) {
        d.dest.UF = Texto(dest, QStringLiteral("UF"));
        d.dest.CNPJCPF = CNPJCPF(dest);
        d.dest.idEstrangeiro = Texto(dest, QStringLiteral("idEstrangeiro"));
        d.dest.IE = Texto(dest, QStringLiteral("IE"));
        d.vNF = moeda2(dest, QStringLiteral("vNF"));
        d.vICMS = moeda2(dest, QStringLiteral("vICMS"));
        d.vST = moeda2(dest, QStringLiteral("vST"));
    }
    // Adds at most one entry per call and does not empty the list first.
    if (TDAZuXmlNode *aut = Filho(det, QStringLiteral("autXML")))
        d.autXML().New().CNPJCPF = CNPJCPF(aut);
}

// Appends one entry to retEvento. inf is dereferenced at once and must not be null; lerResultados
// makes sure of that.
void TRetEventoNFe::lerResultado(TDAZuXmlNode *inf)
{
    bool ok = false;
    TRetInfEvento &r = retEvento.New().RetInfEvento;
    // Keeps the infEvento element as XML text next to the parsed fields.
    r.XML = inf->OuterXml();
    r.Id = Atributo(inf, QStringLiteral("Id"));
    r.tpAmb = dfe::StrToTpAmb(ok, Texto(inf, QStringLiteral("tpAmb")));
    r.verAplic = Texto(inf, QStringLiteral("verAplic"));
    r.cOrgao = Inteiro(inf, QStringLiteral("cOrgao"));
    r.cStat = Inteiro(inf, QStringLiteral("cStat"));
    r.xMotivo = Texto(inf, QStringLiteral("xMotivo"));
    r.chNFe = Texto(inf, QStringLiteral("chNFe"));
    r.tpEvento = StrToTpEventoNFe(ok, Texto(inf, QStringLiteral("tpEvento")));
    r.xEvento = Texto(inf, QStringLiteral("xEvento"));
    r.nSeqEvento = Inteiro(inf, QStringLiteral("nSeqEvento"));
    r.CNPJDest = Texto(inf, QStringLiteral("CNPJDest"));
    // CNPJDest holds either tax id of the recipient: CPFDest is used when the CNPJ is empty.
    if (r.CNPJDest.isEmpty())
        r.CNPJDest = Texto(inf, QStringLiteral("CPFDest"));
    r.emailDest = Texto(inf, QStringLiteral("emailDest"));
    r.cOrgaoAutor = Inteiro(inf, QStringLiteral("cOrgaoAutor"));
    r.dhRegEvento = DataHora(inf, QStringLiteral("dhRegEvento"));
    r.nProt = Texto(inf, QStringLiteral("nProt"));
    // chNFePend may repeat; each occurrence becomes its own entry, in the order FindAll returns
    // them.
    for (TDAZuXmlNode *p : inf->Childrens().FindAll(QStringLiteral("chNFePend")))
        r.chNFePend.New().ChavePend = dfe::ObterConteudoTag(p, dfe::TDAZuTipoCampo::tcStr).toString();
}

// Takes the root node, because the header fields and the retEvento elements are its direct
// children. A retEvento without infEvento is skipped and leaves no entry.
void TRetEventoNFe::lerResultados(TDAZuXmlNode *no)
{
    bool ok = false;
    versao = Atributo(no, QStringLiteral("versao"));
    idLote = Inteiro64(no, QStringLiteral("idLote"));
    tpAmb = dfe::StrToTpAmb(ok, Texto(no, QStringLiteral("tpAmb")));
    verAplic = Texto(no, QStringLiteral("verAplic"));
    cOrgao = Inteiro(no, QStringLiteral("cOrgao"));
    cStat = Inteiro(no, QStringLiteral("cStat"));
    xMotivo = Texto(no, QStringLiteral("xMotivo"));
    for (TDAZuXmlNode *ret : no->Childrens().FindAll(QStringLiteral("retEvento")))
        if (TDAZuXmlNode *inf = Filho(ret, QStringLiteral("infEvento")))
            lerResultado(inf);
}

bool TRetEventoNFe::LerXml()
{
    try {
        dfe::TDAZuXmlDocument doc;
        // Only these four root names are accepted; a null result ends the read before any field is
        // changed here.
        TDAZuXmlNode *r = Raiz(doc, XmlRetorno, {QStringLiteral("procEventoNFe"), QStringLiteral("envEvento"), QStringLiteral("retEnvEvento"), QStringLiteral("evento")});
        if (!r)
            return false;
        const QString nome = r->LocalName();
        if (nome == QLatin1String("procEventoNFe") || nome == QLatin1String("envEvento")) {
            versao = Atributo(r, QStringLiteral("versao"));
            TDAZuXmlNode *evento = Filho(r, QStringLiteral("evento"));
            // For these two roots the evento element is mandatory. versao has already been
            // assigned when this is raised.
            if (!evento)
                throw dfe::EDAZuDFeException(QStringLiteral("evento não encontrado"));
            // The event goes into InfEvento and the result, if there is one, into retEvento, so a
            // processed event fills both sides.
            lerEvento(Filho(evento, QStringLiteral("infEvento")));
            lerResultados(r);
        } else if (nome == QLatin1String("retEnvEvento")) {
            lerResultados(r);
        } else if (nome == QLatin1String("evento")) {
            // A bare event has no result, so lerResultados is not called and the reply's header
            // fields stay as they were.
            lerEvento(Filho(r, QStringLiteral("infEvento")));
        }
        // Searched among the direct children of the root; in a bare evento the Signature stands
        // there, beside infEvento.
        dfe::LerSignature(r->Childrens().Find(QStringLiteral("Signature")), signature);
        return true;
    } catch (const std::exception &e) {
        // Nothing is rolled back: fields and retEvento entries filled before the error remain.
        return Falhou(e);
    }
}

} // namespace nfe
