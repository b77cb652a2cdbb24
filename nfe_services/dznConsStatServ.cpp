/*
 * Asks a service for its operating status and reads the answer. The request is concatenated from
 * the fields; the reply is parsed from XmlRetorno into a document local to LerXml, so its nodes
 * end with the call and the values are kept in members. A std::exception during reading becomes
 * the result of Falhou.
 */
#include "nfe_services/dznConsStatServ.h"

#include "core/AppContext.h"
#include "nfe_services/dznServicosComum.h"

namespace nfe {

using namespace leitura;

TConsStatServ::TConsStatServ(const QString &AVersao, const QString &ANameSpace, const QString &AtagGrupoMsg,
                             bool AGerarcUF)
    : Versao(AVersao), NameSpace(ANameSpace), tagGrupoMsg(AtagGrupoMsg), GerarcUF(AGerarcUF)
{
}

QString TConsStatServ::GerarXML() const
{
    const QString raiz = QStringLiteral("consStatServ") + tagGrupoMsg;
    // NameSpace is inserted unescaped because it is already an attribute with its own quotes,
    // which escaping would break; Versao is a bare value and is escaped.
    QString s = QLatin1Char('<') + raiz + QLatin1Char(' ') + NameSpace + QStringLiteral(" versao=\"") +
                EscaparTextoXML(Versao) + QStringLiteral("\"><tpAmb>") + dfe::TpAmbToStr(tpAmb) +
                QStringLiteral("</tpAmb>");
    if (GerarcUF)
        s += QStringLiteral("<cUF>") + QString::number(cUF) + QStringLiteral("</cUF>");
    s += QStringLiteral("<xServ>STATUS</xServ></") + raiz + QLatin1Char('>');
    return s;
}

QString TConsStatServ::ObterNomeArquivo() const
{
    return core::agora().toString(QStringLiteral("yyyyMMddHHmmss")) + QStringLiteral("-ped-sta.xml");
}

bool TRetConsStatServ::LerXml()
{
    try {
        dfe::TDAZuXmlDocument doc;
        dfe::TDAZuXmlNode *r = Raiz(doc, XmlRetorno, {QStringLiteral("retConsStatServ")});
        // Without an accepted root no reply field is assigned, so they keep their earlier values.
        if (!r)
            return false;
        versao = Atributo(r, QStringLiteral("versao"));
        bool ok = false;
        tpAmb = dfe::StrToTipoAmbiente(ok, Texto(r, QStringLiteral("tpAmb")));
        verAplic = Texto(r, QStringLiteral("verAplic"));
        cStat = Inteiro(r, QStringLiteral("cStat"));
        xMotivo = Texto(r, QStringLiteral("xMotivo"));
        cUF = Inteiro(r, QStringLiteral("cUF"));
        dhRecbto = DataHora(r, QStringLiteral("dhRecbto"));
        tMed = Inteiro(r, QStringLiteral("tMed"));
        dhRetorno = DataHora(r, QStringLiteral("dhRetorno"));
        xObs = Texto(r, QStringLiteral("xObs"));
        return true;
    } catch (const std::exception &e) {
        return Falhou(e);
    }
}

} // namespace nfe
