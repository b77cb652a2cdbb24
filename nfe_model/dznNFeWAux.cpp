/*
 * Text helpers for the writer: both functions take a string by const reference and answer with a
 * new one, so the document is untouched.
 */
#include "nfe_model/dznNFeWAux.h"

#include "platform/TextoUtil.h"

namespace nfe::escrita {

// One pass over the input, so an inserted ampersand is not escaped twice; text already escaped,
// such as &lt;, becomes &amp;lt;.
QString EscaparXML(const QString &s)
{
    QString r;
    r.reserve(s.size());
    for (const QChar ch : s) {
        switch (ch.unicode()) {
        case '&': r += QStringLiteral("&amp;"); break;
        case '<': r += QStringLiteral("&lt;"); break;
        case '>': r += QStringLiteral("&gt;"); break;
        case '"': r += QStringLiteral("&quot;"); break;
        case '\'': r += QStringLiteral("&#39;"); break;
        default: r += ch;
        }
    }
    return r;
}

QString ValidarGTIN(const QString &gtin)
{
    const QString s = gtin.trimmed();
    for (const QChar ch : s)
        if (!ch.isDigit())
            return QStringLiteral("GTIN com caracteres não numéricos");
    // An empty string gets through the digit loop and is refused here.
    if (s.size() != 8 && s.size() != 12 && s.size() != 13 && s.size() != 14)
        return QStringLiteral("Tamanho do GTIN inválido");
    if (!platform::validaGTIN(s))
        return QStringLiteral("Dígito verificador do GTIN inválido");
    return QString();
}

} // namespace nfe::escrita
