/*
 * Escapes text for XML and reverses that escaping, with helpers for zero-padded numbers and
 * one-based searching. FiltrarTextoXML first asks TextoXMLSemFiltro whether the text can go out as
 * it is, and only otherwise runs its chain of replacements, whose order matters.
 */
#include "dfe_base/dznAuxiliar.h"

#include "platform/TextoUtil.h"

namespace dfe {

bool TextoXMLSemFiltro(QStringView t, bool RetirarEspacos)
{
    const qsizetype n = t.size();
    // An empty text takes the long path too. Ruling out a final space here is what keeps the look
    // ahead in the loop within bounds.
    if (n == 0 || t[0].unicode() == u' ' || t[n - 1].unicode() == u' ')
        return false;
    const char16_t *c = t.utf16();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = c[i];
        if (u < 0x20 || u > 0x7E || u == u'&' || u == u'<' || u == u'>' || u == u'"' || u == u'\'')
            return false;
        // The last character is no space, so c[i + 1] is inside the text.
        if (RetirarEspacos && u == u' ' && c[i + 1] == u' ')
            return false;
    }
    return true;
}

QString FiltrarTextoXML(const QString &AText, bool RetirarEspacos, bool RetirarAcentos, const QString &QuebraLinha)
{
    if (TextoXMLSemFiltro(AText, RetirarEspacos))
        return AText;
    QString t = RetirarAcentos ? platform::tiraAcentos(AText) : AText;
    t = platform::estreitaWindows1252(t);
    // The ampersand goes first; later it would escape the references the next lines insert,
    // turning &lt; into &amp;lt;.
    t.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    t.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    t.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    t.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    t.replace(QLatin1Char('\''), QLatin1String("&#39;"));
    if (RetirarEspacos)
        while (t.contains(QLatin1String("  ")))
            t.replace(QLatin1String("  "), QLatin1String(" "));
    if (!platform::trimControle(t).isEmpty()) {
        // Pairs go before lone returns, or each "\r\n" would count as two line breaks.
        t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        if (QuebraLinha != QLatin1String("\n"))
            t.replace(QLatin1Char('\n'), QuebraLinha);
    }
    return platform::trimControle(t);
}

QString ReverterFiltroTextoXML(const QString &aTexto)
{
    QString t = aTexto;
    const int cdata = t.indexOf(QLatin1String("<![CDATA["));
    if (cdata >= 0) {
        // Content of a CDATA section is not decoded: only the first pair of markers is removed and
        // the references stay as they are.
        t.remove(cdata, 9);
        const int fim = t.indexOf(QLatin1String("]]>"));
        if (fim >= 0)
            t.remove(fim, 3);
        return platform::trimControle(t);
    }
    t.replace(QLatin1String("&lt;"), QLatin1String("<"));
    t.replace(QLatin1String("&gt;"), QLatin1String(">"));
    t.replace(QLatin1String("&quot;"), QLatin1String("\""));
    t.replace(QLatin1String("&#39;"), QLatin1String("'"));
    int p = t.indexOf(QLatin1String("&#x"));
    while (p >= 0) {
        const int fim = t.indexOf(QLatin1Char(';'), p + 3);
        if (fim < 0)
            break;
        const QString hex = t.mid(p + 3, fim - p - 3);
        bool ok = false;
        const uint codigo = hex.toUInt(&ok, 16);
        QString troca;
        if (ok && codigo <= 0xFF)
            troca = platform::charWindows1252(static_cast<unsigned char>(codigo));
        else if (ok && codigo <= 0x10FFFF)
            troca = QString::fromUcs4(reinterpret_cast<const char32_t *>(&codigo), 1);
        else
            troca = hex;
        t.replace(p, fim - p + 1, troca);
        // Resumes behind the replacement, so decoded characters are not read again as a reference.
        p = t.indexOf(QLatin1String("&#x"), p + troca.size());
    }
    // Goes last so that &amp;lt; gives the text &lt; and not '<'.
    t.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return platform::trimControle(t);
}

QString IntToStrZero(int Numero, int tamanho)
{
    // Pads generously, then keeps the rightmost digits: 7 with width 3 builds 0007 and returns
    // 007, while 1234 returns 234.
    const QString s = QString(qMax(tamanho, 0), QLatin1Char('0')) + QString::number(Numero);
    return s.right(qMax(tamanho, 0));
}

// Positions count from 1, both in `Offset` and in the result, and 0 means not found.
int RetornarPosEx(const QString &SubStr, const QString &S, int Offset)
{
    if (Offset < 1 || SubStr.isEmpty())
        return 0;
    const int p = S.indexOf(SubStr, Offset - 1);
    return p < 0 ? 0 : p + 1;
}

} // namespace dfe
