#include "nfe_services/dznServicosComum.h"

namespace nfe {

QString EscaparTextoXML(const QString &s)
{
    QString out;
    out.reserve(s.size());
    for (QChar c : s) {
        const char16_t u = c.unicode();
        switch (u) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\'': out += QLatin1String("&#39;"); break;
        default:
            if (u < 0x20 && u != '\t' && u != '\r' && u != '\n')
                break;
            if (u == 0xFFFE || u == 0xFFFF)
                break;
            out += c;
        }
    }
    return out;
}

QString VersaoComDuasCasas(double versao)
{
    return QString::number(versao, 'f', 2);
}

namespace leitura {

using dfe::TDAZuTipoCampo;
using dfe::TDAZuXmlNode;

TDAZuXmlNode *Filho(TDAZuXmlNode *node, const QString &nome)
{
    return node ? node->Childrens().FindAnyNs(nome) : nullptr;
}

QString Texto(TDAZuXmlNode *node, const QString &nome)
{
    return dfe::ObterConteudoTag(Filho(node, nome), TDAZuTipoCampo::tcStr).toString();
}

int Inteiro(TDAZuXmlNode *node, const QString &nome)
{
    return dfe::ObterConteudoTag(Filho(node, nome), TDAZuTipoCampo::tcInt).toInt();
}

qint64 Inteiro64(TDAZuXmlNode *node, const QString &nome)
{
    return dfe::ObterConteudoTag(Filho(node, nome), TDAZuTipoCampo::tcInt64).toLongLong();
}

QDateTime DataHora(TDAZuXmlNode *node, const QString &nome)
{
    return dfe::ObterConteudoTag(Filho(node, nome), TDAZuTipoCampo::tcDatHor).toDateTime();
}

QString Atributo(TDAZuXmlNode *node, const QString &nome)
{
    return node ? dfe::ObterConteudoTag(node->Attributes().Items(nome)) : QString();
}

QString CNPJCPF(TDAZuXmlNode *node)
{
    QString r = Texto(node, QStringLiteral("CNPJ"));
    if (r.isEmpty())
        r = Texto(node, QStringLiteral("CPF"));
    return r;
}

dfe::TdznTipoAmbiente Ambiente(TDAZuXmlNode *node, const QString &nome)
{
    bool ok = false;
    return dfe::StrToTpAmb(ok, Texto(node, nome));
}

} // namespace leitura

} // namespace nfe
