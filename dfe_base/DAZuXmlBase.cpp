/*
 * Converts the text of XML elements and attributes into typed values, and filters text on its way
 * into XML. Typed reads go through `ObterConteudoTag`, which trims the content and hands it to a
 * date, time or decimal helper picked by field type; `LerSignature` and the CNPJ/CPF read build on
 * it. Missing nodes count as empty content, so callers can chain lookups without checking each
 * one. Unreadable dates and numbers fall back to a null or zero value, while an unreadable hour or
 * minute throws. No state is kept between calls.
 */
#include "dfe_base/DAZuXmlBase.h"

#include "dfe_base/dznSignature.h"

#include <QDateTime>
#include <QTime>

namespace dfe {

namespace {

// Lets the integer reads accept grouped or decorated numbers: "1.234" becomes "1234". Text without
// digits gives an empty string, which the callers' conversion then rejects.
QString digitsOnly(const QString &s)
{
    QString out;
    for (QChar c : s)
        if (c.isDigit())
            out += c;
    return out;
}

int toIntStrict(const QString &s, bool &ok)
{
    return s.trimmed().toInt(&ok);
}

// Date in a layout: 'Y' year first ("YYYY?MM?DD[?hh?mm?ss]"), 'D' day first, 'M' month first.
QDateTime readDate(const QString &text, char layout)
{
    // Fields are cut by position and the separators are not checked, so "2024-03-05" and
    // "2024/03/05" read alike. With 'Y' the year is at 0, the month at 5 and the day at 8; the
    // other layouts have two-digit fields at 0 and 3 and the year at 6. Both take ten characters,
    // which puts the time at 11.
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    int y = 0, m = 0, d = 0;
    bool okY = false, okM = false, okD = false;
    int timeStart;
    if (layout == 'Y') {
        y = t.mid(0, 4).toInt(&okY);
        m = t.mid(5, 2).toInt(&okM);
        d = t.mid(8, 2).toInt(&okD);
        timeStart = 11;
    } else {
        // The success flag is swapped together with the value: in "05/03/2024" the 05 sets `okD`
        // under 'D' but `okM` under 'M'.
        const int a = t.mid(0, 2).toInt(layout == 'D' ? &okD : &okM);
        const int b = t.mid(3, 2).toInt(layout == 'D' ? &okM : &okD);
        d = layout == 'D' ? a : b;
        m = layout == 'D' ? b : a;
        y = t.mid(6, 4).toInt(&okY);
        timeStart = 11;
    }
    if (!okY || !okM || !okD)
        return {};
    const QDate date(y, m, d);
    if (!date.isValid())
        return {};
    QTime time(0, 0, 0);
    // The time is optional and needs at least "hh:mm", so 16 characters in all. Text after the
    // seconds, such as a "-03:00" offset, is not read, and the result carries the clock time as
    // written.
    if (t.size() >= timeStart + 5) {
        bool okH = false, okN = false, okS = false;
        const int hh = t.mid(timeStart, 2).toInt(&okH);
        const int nn = t.mid(timeStart + 3, 2).toInt(&okN);
        const int ss = t.mid(timeStart + 6, 2).toInt(&okS);
        // A bad time does not spoil a good date: hour 25 leaves midnight in place, and missing
        // seconds count as 0.
        if (okH && okN) {
            const QTime tm(hh, nn, okS ? ss : 0);
            if (tm.isValid())
                time = tm;
        }
    }
    return QDateTime(date, time);
}

// The positions let one routine read both "14:30:05" (0, 3, 6) and "143005" (0, 2, 4). Empty text
// is midnight. Unlike `readDate`, an hour or minute that is not a number throws, quoting the piece
// that failed; seconds are optional.
QTime readTime(const QString &text, int hPos, int mPos, int sPos)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QTime(0, 0, 0);
    bool okH = false, okM = false, okS = false;
    const int h = toIntStrict(t.mid(hPos, 2), okH);
    const int m = toIntStrict(t.mid(mPos, 2), okM);
    int s = toIntStrict(t.mid(sPos, 2), okS);
    if (!okH)
        throw EDAZuXmlException(QStringLiteral("'%1' não é um valor inteiro válido").arg(t.mid(hPos, 2)));
    if (!okM)
        throw EDAZuXmlException(QStringLiteral("'%1' não é um valor inteiro válido").arg(t.mid(mPos, 2)));
    if (!okS)
        s = 0;
    return QTime(h, m, s);
}

} // namespace

// Works on the text itself, without a floating-point step, so no digit is rounded. "1.234,50"
// splits at the comma into "1.234" and "50", loses the grouping point and the last zero, and comes
// out as "1234.5".
QString NormalizarDecimal(const QString &text)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    // A lone separator is the decimal one, so "1.234" stays 1.234 and is not read as a thousand.
    // Without any separator `last` is -1 and the whole text is the integer part.
    const int last = qMax(t.lastIndexOf(QLatin1Char('.')), t.lastIndexOf(QLatin1Char(',')));
    QString intPart = last < 0 ? t : t.left(last);
    QString frac = last < 0 ? QString() : t.mid(last + 1);
    intPart.remove(QLatin1Char('.'));
    intPart.remove(QLatin1Char(','));
    bool neg = false;
    if (intPart.startsWith(QLatin1Char('-'))) {
        neg = true;
        intPart.remove(0, 1);
    } else if (intPart.startsWith(QLatin1Char('+'))) {
        intPart.remove(0, 1);
    }
    if (intPart.isEmpty() && frac.isEmpty())
        return {};
    // Checked after the sign and grouping are gone, so whatever is left must be a digit: "1e5" is
    // refused with an empty result.
    const QString todos = intPart + frac;
    for (QChar c : todos)
        if (!c.isDigit())
            return {};
    // Stops at one character so that "000" becomes "0" and not an empty text. An integer part that
    // was empty from the start, as in ",5", gets its zero just below.
    while (intPart.size() > 1 && intPart.startsWith(QLatin1Char('0')))
        intPart.remove(0, 1);
    if (intPart.isEmpty())
        intPart = QStringLiteral("0");
    while (frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    QString out = intPart;
    if (!frac.isEmpty())
        out += QLatin1Char('.') + frac;
    // The sign is put back last, once it is known that the value is not zero: "-0,00" gives "0".
    if (neg && out != QLatin1String("0"))
        out.prepend(QLatin1Char('-'));
    return out;
}

QString ObterConteudoTag(const TDAZuXmlAttribute *att)
{
    return att ? att->Content().trimmed() : QString();
}

// The type of the returned QVariant follows `tipo`, so a caller must unpack the kind that matches
// the field type it asked for.
QVariant ObterConteudoTag(const TDAZuXmlNode *node, TDAZuTipoCampo tipo)
{
    const QString c = node ? node->Content().trimmed() : QString();
    switch (tipo) {
    case TDAZuTipoCampo::tcStr:
    case TDAZuTipoCampo::tcEsp:
    case TDAZuTipoCampo::tcStrOrig:
    case TDAZuTipoCampo::tcNumStr:
        return c;
    case TDAZuTipoCampo::tcInt: {
        bool ok = false;
        // Content with no digits, or with more than an int can hold, reads as 0 and raises no
        // error.
        const int v = digitsOnly(c).toInt(&ok);
        return ok ? v : 0;
    }
    case TDAZuTipoCampo::tcInt64: {
        bool ok = false;
        const qint64 v = digitsOnly(c).toLongLong(&ok);
        return ok ? v : qint64(0);
    }
    case TDAZuTipoCampo::tcDe2:
    case TDAZuTipoCampo::tcDe3:
    case TDAZuTipoCampo::tcDe4:
    case TDAZuTipoCampo::tcDe5:
    case TDAZuTipoCampo::tcDe6:
    case TDAZuTipoCampo::tcDe7:
    case TDAZuTipoCampo::tcDe8:
    case TDAZuTipoCampo::tcDe10: {
        const QString d = NormalizarDecimal(c);
        return d.isEmpty() ? QStringLiteral("0") : d;
    }
    case TDAZuTipoCampo::tcHor:
        return readTime(c, 0, 3, 6);
    case TDAZuTipoCampo::tcHorCFe:
        return readTime(c, 0, 2, 4);
    case TDAZuTipoCampo::tcDatVcto:
        return readDate(c, 'D');
    case TDAZuTipoCampo::tcDatUSA:
        return readDate(c, 'M');
    case TDAZuTipoCampo::tcDat:
    case TDAZuTipoCampo::tcDatHor:
    case TDAZuTipoCampo::tcDatCFe:
    case TDAZuTipoCampo::tcDatHorCFe:
        return readDate(c, 'Y');
    case TDAZuTipoCampo::tcBool:
        // Any other text is false, "1" included.
        return c.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    }
    return c;
}

// Looks at direct children only. A null node, or one with neither child, gives an empty text.
QString ObterConteudoTagCNPJCPF(TDAZuXmlNode *node)
{
    if (!node)
        return {};
    QString r = ObterConteudoTag(node->Childrens().Find(QStringLiteral("CNPJ")), TDAZuTipoCampo::tcStr).toString();
    if (r.trimmed().isEmpty())
        r = ObterConteudoTag(node->Childrens().Find(QStringLiteral("CPF")), TDAZuTipoCampo::tcStr).toString();
    return r;
}

QString TipoAmbienteToStr(TDAZuTipoAmbiente t)
{
    return t == TDAZuTipoAmbiente::taHomologacao ? QStringLiteral("2") : QStringLiteral("1");
}

// On an unknown code the result is still `taProducao`, so the caller has to look at `ok` before
// using it. The text is compared untrimmed: " 2" is not recognised.
TDAZuTipoAmbiente StrToTipoAmbiente(bool &ok, const QString &s)
{
    ok = true;
    if (s == QLatin1String("1"))
        return TDAZuTipoAmbiente::taProducao;
    if (s == QLatin1String("2"))
        return TDAZuTipoAmbiente::taHomologacao;
    ok = false;
    return TDAZuTipoAmbiente::taProducao;
}

QString NormatizarBoolean(const QString &s)
{
    return s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ? QStringLiteral("True")
                                                                       : QStringLiteral("False");
}

// A missing Reference or X509Data leaves the matching fields as the caller had them, whereas
// `SignatureValue` is overwritten even when its node is absent, and then becomes empty.
void LerSignature(TDAZuXmlNode *signatureNode, TSignature &signature)
{
    if (!signatureNode)
        return;
    TDAZuXmlNode *signedInfo = signatureNode->Childrens().FindAnyNs(QStringLiteral("SignedInfo"));
    TDAZuXmlNode *reference = signedInfo ? signedInfo->Childrens().FindAnyNs(QStringLiteral("Reference")) : nullptr;
    if (reference) {
        signature.URI = ObterConteudoTag(reference->Attributes().Items(QStringLiteral("URI")));
        signature.DigestValue =
            ObterConteudoTag(reference->Childrens().FindAnyNs(QStringLiteral("DigestValue")), TDAZuTipoCampo::tcStr)
                .toString();
    }
    signature.SignatureValue =
        ObterConteudoTag(signatureNode->Childrens().FindAnyNs(QStringLiteral("SignatureValue")), TDAZuTipoCampo::tcStr)
            .toString();
    TDAZuXmlNode *keyInfo = signatureNode->Childrens().FindAnyNs(QStringLiteral("KeyInfo"));
    TDAZuXmlNode *x509Data = keyInfo ? keyInfo->Childrens().FindAnyNs(QStringLiteral("X509Data")) : nullptr;
    if (x509Data)
        signature.X509Certificate =
            ObterConteudoTag(x509Data->Childrens().FindAnyNs(QStringLiteral("X509Certificate")), TDAZuTipoCampo::tcStr)
                .toString();
}

namespace DAZuXmlBase {

// Decomposition splits "ç" into "c" plus a combining mark; dropping the marks turns "ação" into
// "acao". A letter that has no decomposition, such as "ø", passes unchanged. The last step
// recomposes what remains.
QString TiraAcentos(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text.normalized(QString::NormalizationForm_D)) {
        if (c.category() == QChar::Mark_NonSpacing)
            continue;
        out += c;
    }
    return out.normalized(QString::NormalizationForm_C);
}

QString FiltrarTextoXML(bool retirarEspacos, const QString &text, bool retirarAcentos, bool substituirQuebrasLinha,
                        const QString &quebraDeLinha)
{
    QString s = retirarAcentos ? TiraAcentos(text) : text;
    QString esc;
    esc.reserve(s.size());
    // One pass over the source characters keeps the "&" of an inserted entity from being escaped
    // again. Input must be unescaped text: "&amp;" would come out as "&amp;amp;".
    for (QChar c : s) {
        switch (c.unicode()) {
        case '&': esc += QLatin1String("&amp;"); break;
        case '<': esc += QLatin1String("&lt;"); break;
        case '>': esc += QLatin1String("&gt;"); break;
        case '"': esc += QLatin1String("&quot;"); break;
        case '\'': esc += QLatin1String("&#39;"); break;
        default: esc += c;
        }
    }
    s = esc;
    // One replace pass only halves a run, four blanks becoming two, so it repeats until no pair is
    // left.
    if (retirarEspacos)
        while (s.contains(QLatin1String("  ")))
            s.replace(QLatin1String("  "), QLatin1String(" "));
    if (substituirQuebrasLinha) {
        // The pair goes first so that a Windows line break yields one `quebraDeLinha` and not two.
        // The replacement is inserted after escaping and therefore goes out as given.
        s.replace(QLatin1String("\r\n"), quebraDeLinha);
        s.replace(QLatin1Char('\n'), quebraDeLinha);
        s.replace(QLatin1Char('\r'), quebraDeLinha);
    }
    // Trimming comes after the breaks were replaced: with ";" as the replacement, "abc" plus a
    // line break ends as "abc;".
    return s.trimmed();
}

} // namespace DAZuXmlBase

} // namespace dfe
