/*
 * Builds the CSC administration request, reads its reply and masks CSC values in XML text. The
 * plain and the masked request come from one private builder, so they differ only in the content
 * of codigoCsc. The reply reader works on XmlRetorno, which the caller fills before LerXml, and a
 * parsing error becomes a result instead of an exception.
 */
#include "nfe_services/DAZuNFeAdmCSC.h"

#include "core/AppContext.h"
#include "nfe_services/dznServicosComum.h"

#include <QRegularExpression>

namespace nfe {

using namespace leitura;

QString TAdmCSCNFCe::gerar(const QString &csc) const
{
    QString s = QStringLiteral("<admCscNFCe ") + NFeNameSpaceAtributo + QStringLiteral(" versao=\"") +
                EscaparTextoXML(Versao) + QStringLiteral("\"><tpAmb>") + dfe::TpAmbToStr(tpAmb) +
                QStringLiteral("</tpAmb><indOp>") + IndOperacaoToStr(indOP) + QStringLiteral("</indOp><raizCNPJ>") +
                EscaparTextoXML(raizCNPJ) + QStringLiteral("</raizCNPJ>");
    // The code and its id go out only for a revocation; for the other operations both are ignored.
    // The id is padded to six digits, so 7 is sent as 000007.
    if (indOP == TdznIndOperacao::ioRevogaCSC)
        s += QStringLiteral("<dadosCsc><idCsc>") + QStringLiteral("%1").arg(idCsc, 6, 10, QLatin1Char('0')) +
             QStringLiteral("</idCsc><codigoCsc>") + EscaparTextoXML(csc) + QStringLiteral("</codigoCsc></dadosCsc>");
    s += QStringLiteral("</admCscNFCe>");
    return s;
}

QString TAdmCSCNFCe::GerarXML() const
{
    return gerar(codigoCsc);
}

QString TAdmCSCNFCe::GerarXMLMascarado() const
{
    return gerar(QString(codigoCsc.size(), QLatin1Char('*')));
}

QString TAdmCSCNFCe::ObterNomeArquivo() const
{
    return core::agora().toString(QStringLiteral("yyyyMMddHHmmss")) + QStringLiteral("-ped-csc.xml");
}

bool TRetAdmCSCNFCe::LerXml()
{
    try {
        dfe::TDAZuXmlDocument doc;
        dfe::TDAZuXmlNode *r = Raiz(doc, XmlRetorno, {QStringLiteral("retAdmCscNFCe")});
        if (!r)
            return false;
        bool ok = false;
        versao = Atributo(r, QStringLiteral("versao"));
        tpAmb = dfe::StrToTpAmb(ok, Texto(r, QStringLiteral("tpAmb")));
        indOP = StrToIndOperacao(ok, Texto(r, QStringLiteral("indOp")));
        cStat = Inteiro(r, QStringLiteral("cStat"));
        xMotivo = Texto(r, QStringLiteral("xMotivo"));
        // Emptied first, so reading twice with the same object does not pile up codes.
        dadosCsc.Clear();
        for (dfe::TDAZuXmlNode *d : r->Childrens().FindAllAnyNs(QStringLiteral("dadosCsc"))) {
            TRetdadosCscCollectionItem &item = dadosCsc.New();
            item.idCsc = Inteiro(d, QStringLiteral("idCsc"));
            item.codigoCsc = Texto(d, QStringLiteral("codigoCsc"));
        }
        return true;
    } catch (const std::exception &e) {
        return Falhou(e);
    }
}

QString MascararCSC(const QString &xml)
{
    // Group 2 is the content up to the next tag; the namespace prefix is optional.
    static const QRegularExpression re(QStringLiteral("(<(?:[A-Za-z_][\\w.-]*:)?codigoCsc(?:\\s[^>]*)?>)([^<]*)(</)"));
    QString out;
    qsizetype pos = 0;
    auto it = re.globalMatch(xml);
    while (it.hasNext()) {
        const auto m = it.next();
        // Copies everything up to the content, opening tag included, then one asterisk per
        // character: AB12 becomes four asterisks. The closing tag follows with the next piece or
        // the tail.
        out += xml.mid(pos, m.capturedStart(2) - pos);
        out += QString(m.capturedLength(2), QLatin1Char('*'));
        pos = m.capturedEnd(2);
    }
    out += xml.mid(pos);
    return out;
}

} // namespace nfe
