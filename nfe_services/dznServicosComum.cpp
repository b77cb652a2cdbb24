/*
 * Serves both directions of a service message: values are escaped before they enter request text,
 * and replies are parsed, checked by root name and read back as typed values. The read helpers
 * share one path, in which Filho finds the child and ObterConteudoTag converts it. For replies,
 * both forms of Raiz clear ErroLeitura, and Falhou stores the reason whenever one of them gives
 * up. ExigirLeitura then turns a false result into an exception carrying that reason, so it must
 * run before the same reader reads again.
 */
#include "nfe_services/dznServicosComum.h"

#include "dfe_base/EDAZuDFeException.h"

namespace nfe {

QString EscaparTextoXML(const QString &s)
{
    QString out;
    out.reserve(s.size());
    // Works on UTF-16 units, so a character outside the basic plane passes through as its two
    // surrogates, unchanged.
    for (QChar c : s) {
        const char16_t u = c.unicode();
        switch (u) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\'': out += QLatin1String("&#39;"); break;
        default:
            // These breaks leave the switch and not the loop: the unit is dropped and the scan
            // goes on.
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
    // A null node gives null, so reads can be chained through an optional parent without a test at
    // each level.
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
    // The success flag is not passed on, so a caller cannot tell an unknown code from a real one.
    bool ok = false;
    return dfe::StrToTpAmb(ok, Texto(node, nome));
}

} // namespace leitura

namespace {
QString raizEsperada(const QString &encontrada, const QStringList &raizes)
{
    return QStringLiteral("elemento raiz <") + encontrada + QStringLiteral("> encontrado, esperado <") +
           raizes.join(QStringLiteral("> ou <")) + QLatin1Char('>');
}
} // namespace

// The caller supplies the document because the returned node lives in its tree; keep doc alive as
// long as the node is used.
dfe::TDAZuXmlNode *TLeitorResposta::Raiz(dfe::TDAZuXmlDocument &doc, const QString &xml, const QStringList &raizes)
{
    ErroLeitura.clear();
    if (xml.trimmed().isEmpty()) {
        Falhou(QStringLiteral("resposta vazia"));
        return nullptr;
    }
    try {
        doc.LoadFromXml(xml);
    } catch (const std::exception &e) {
        Falhou(e);
        return nullptr;
    }
    dfe::TDAZuXmlNode *r = doc.Root();
    if (!r) {
        Falhou(QStringLiteral("XML sem elemento raiz"));
        return nullptr;
    }
    // Compares the local name, so a prefixed root such as x:retEnvEvento still matches
    // retEnvEvento.
    if (!raizes.isEmpty() && !raizes.contains(r->LocalName())) {
        Falhou(raizEsperada(r->LocalName(), raizes));
        return nullptr;
    }
    return r;
}

bool TLeitorResposta::Raiz(dfe::TLeitor &leitor, const QStringList &raizes)
{
    ErroLeitura.clear();
    if (leitor.Arquivo.trimmed().isEmpty())
        return Falhou(QStringLiteral("resposta vazia"));
    try {
        leitor.AnalisarXml();
    } catch (const std::exception &e) {
        return Falhou(e);
    }
    if (!raizes.isEmpty() && !raizes.contains(leitor.RaizNome()))
        return Falhou(raizEsperada(leitor.RaizNome(), raizes));
    return true;
}

bool TLeitorResposta::Falhou(const std::exception &e)
{
    // The library's exceptions carry their text as a QString, taken as it is; what() is the
    // fallback for other types and is read as UTF-8.
    if (const auto *x = dynamic_cast<const dfe::EDAZuXmlException *>(&e))
        return Falhou(x->message());
    if (const auto *d = dynamic_cast<const dfe::EDAZuDFeException *>(&e))
        return Falhou(d->message());
    return Falhou(QString::fromUtf8(e.what()));
}

// Returning false lets a bool reader store the reason and leave in a single return statement.
bool TLeitorResposta::Falhou(const QString &motivo)
{
    ErroLeitura = motivo;
    return false;
}

void ExigirLeitura(bool lido, const TLeitorResposta &leitor)
{
    if (!lido)
        throw dfe::EDAZuDFeException(QStringLiteral("Resposta do webservice inválida: ") +
                                     (leitor.ErroLeitura.isEmpty() ? QStringLiteral("não foi possível lê-la")
                                                                   : leitor.ErroLeitura));
}

} // namespace nfe
