/*
 * Builds the taxpayer register query as one string: the state, then a single identifying element,
 * with each value taken from the object passing through EscaparTextoXML before it enters the
 * markup.
 */
#include "nfe_services/dznConsCad.h"

#include "nfe_services/dznServicosComum.h"

namespace nfe {

namespace {
QString elemento(const QString &tag, const QString &valor)
{
    return QLatin1Char('<') + tag + QLatin1Char('>') + EscaparTextoXML(valor) + QStringLiteral("</") + tag +
           QLatin1Char('>');
}
} // namespace

QString TConsCad::GerarXML() const
{
    QString s = QStringLiteral("<ConsCad ") + NFeNameSpaceAtributo + QStringLiteral(" versao=\"") +
                EscaparTextoXML(Versao) + QStringLiteral("\"><infCons><xServ>CONS-CAD</xServ>") +
                elemento(QStringLiteral("UF"), UF);
    // With none of the three set, the last branch still writes a CPF element, with empty content.
    if (!IE.isEmpty())
        s += elemento(QStringLiteral("IE"), IE);
    else if (!CNPJ.isEmpty())
        s += elemento(QStringLiteral("CNPJ"), CNPJ);
    else
        s += elemento(QStringLiteral("CPF"), CPF);
    s += QStringLiteral("</infCons></ConsCad>");
    return s;
}

} // namespace nfe
