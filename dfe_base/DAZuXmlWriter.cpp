/*
 * Turns typed field values into XML elements for a document owned by the writer and collects
 * alerts about values that break the field rules. A field passes through one path: the value
 * becomes text by its type, its emptiness and length are judged, an alert may be stored, and then
 * an element, an empty element or null is returned. Alerts never stop an element from being built,
 * so the caller has to look at the list. Options are created on first use and shape both the text
 * and the alerts. Decimal values are rounded on their digits as text, not in binary. Returned
 * elements belong to the caller, who still has to attach them.
 */
#include "dfe_base/DAZuXmlWriter.h"

#include "dfe_base/dznSignature.h"
#include "platform/Validador.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace dfe {

namespace {

const QString kDSig = QStringLiteral("http://www.w3.org/2000/09/xmldsig#");
const QString kC14N = QStringLiteral("http://www.w3.org/TR/2001/REC-xml-c14n-20010315");

// Pads with zeros up to the size and never cuts: "7" at size 3 gives "007", while "1234" stays as
// it is.
QString padLeft(const QString &s, int size)
{
    return s.size() >= size ? s : QString(size - s.size(), QLatin1Char('0')) + s;
}

// Turns the five predefined entities back into characters. The ampersand has to come last:
// "&amp;lt;" must end as the text "&lt;", and replacing it first would turn it into "<".
QString unescape(QString s)
{
    s.replace(QLatin1String("&lt;"), QLatin1String("<"));
    s.replace(QLatin1String("&gt;"), QLatin1String(">"));
    s.replace(QLatin1String("&quot;"), QLatin1String("\""));
    s.replace(QLatin1String("&#39;"), QLatin1String("'"));
    s.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return s;
}

bool digitsOnly(const QString &s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (!c.isDigit())
            return false;
    return true;
}

// Brings date, time and combined values to one type. A bare time is placed on 1899-12-30, the day
// that isZeroDate takes as no date, so a time given to a date field counts as empty.
QDateTime asDateTime(const QVariant &v)
{
    if (v.userType() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    if (v.userType() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.userType() == QMetaType::QTime)
        return QDateTime(QDate(1899, 12, 30), v.toTime());
    return v.toDateTime();
}

bool isZeroDate(const QDateTime &dt)
{
    return !dt.isValid() || dt.date() == QDate(1899, 12, 30);
}

// Decimal places for the fixed-decimal types, and -1 for a type that is not one of them.
int decimaisDe(TDAZuTipoCampo t)
{
    switch (t) {
    case TDAZuTipoCampo::tcDe2: return 2;
    case TDAZuTipoCampo::tcDe3: return 3;
    case TDAZuTipoCampo::tcDe4: return 4;
    case TDAZuTipoCampo::tcDe5: return 5;
    case TDAZuTipoCampo::tcDe6: return 6;
    case TDAZuTipoCampo::tcDe7: return 7;
    case TDAZuTipoCampo::tcDe8: return 8;
    case TDAZuTipoCampo::tcDe10: return 10;
    default: return -1;
    }
}

// Rounds decimal text ("-12.3456") to n decimals, half away from zero, on the digits.
QString roundDecimalText(const QString &text, int n)
{
    // Expects plain text with an optional minus and a point, without exponent. For "-12.3456" at
    // two places the sign is set aside, the third decimal 5 asks for rounding up, and the digits
    // "1234" become "1235", giving "-12.35".
    bool neg = text.startsWith(QLatin1Char('-'));
    QString t = neg ? text.mid(1) : text;
    const int dot = t.indexOf(QLatin1Char('.'));
    QString ip = dot < 0 ? t : t.left(dot);
    QString fp = dot < 0 ? QString() : t.mid(dot + 1);
    bool roundUp = fp.size() > n && fp[n] >= QLatin1Char('5');
    fp = fp.left(n);
    // Short fractions are filled with zeros, so the digit string has exactly n decimals and can be
    // split again from the right.
    fp = fp + QString(n - fp.size(), QLatin1Char('0'));
    QString digits = ip + fp;
    if (roundUp) {
        int i = digits.size() - 1;
        // Carries through trailing nines. "9.99" at one place has digits "99", which become "00";
        // the carry runs off the left end and the added 1 makes "100", read back as "10.0".
        while (i >= 0) {
            if (digits[i] == QLatin1Char('9')) {
                digits[i] = QLatin1Char('0');
                --i;
            } else {
                digits[i] = QChar(digits[i].unicode() + 1);
                break;
            }
        }
        if (i < 0)
            digits.prepend(QLatin1Char('1'));
    }
    ip = digits.left(digits.size() - n);
    fp = digits.right(n);
    // Drops surplus leading zeros but keeps one digit, so "007.5" gives "7.5".
    while (ip.size() > 1 && ip.startsWith(QLatin1Char('0')))
        ip.remove(0, 1);
    if (ip.isEmpty())
        ip = QStringLiteral("0");
    QString out = n > 0 ? ip + QLatin1Char('.') + fp : ip;
    // A negative value that rounds to zero loses its sign: "-0.004" at two places is "0.00".
    bool zero = true;
    for (QChar c : out)
        if (c.isDigit() && c != QLatin1Char('0'))
            zero = false;
    if (neg && !zero)
        out.prepend(QLatin1Char('-'));
    return out;
}

} // namespace

// Returns the value as text with exactly the given number of decimals, or empty text when
// normalising leaves nothing; AddNode turns that empty result into zero.
QString FormatarDecimalExato(const QVariant &valor, int decimais)
{
    QString text;
    switch (valor.userType()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        text = valor.toString();
        break;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = valor.toDouble();
        // Fifteen significant digits hide the binary error of a double. 1.005 is stored slightly
        // below that value, yet prints as "1.005" and so rounds to "1.01" at two places.
        text = QString::number(d, 'g', 15);
        // Very small or large numbers print with an exponent, which the digit rounding cannot
        // read, so they are printed again in fixed notation: 0.00001 gives "1e-05" first, then
        // "0.000010000000".
        if (text.contains(QLatin1Char('e')) || text.contains(QLatin1Char('E')))
            text = QString::number(d, 'f', 12);
        break;
    }
    default:
        text = NormalizarDecimal(valor.toString());
        break;
    }
    text = NormalizarDecimal(text);
    if (text.isEmpty())
        return {};
    return roundDecimalText(text, decimais);
}

TDAZuXmlWriter::TDAZuXmlWriter() : FDocument(std::make_unique<TDAZuXmlDocument>())
{
    // Replaces the default options: no XML declaration, no added indentation, and empty elements
    // written with a start and an end tag.
    FDocument->SaveOptions = xmlNoDecl | xmlNoEmpty;
}

TDAZuXmlWriter::~TDAZuXmlWriter() = default;

// Creates the options on first use. CreateOptions may return null, in which case the base options
// are used, so the reference is always valid.
TDAZuXmlWriterOptions &TDAZuXmlWriter::Opcoes()
{
    if (!FOpcoes)
        FOpcoes = CreateOptions();
    if (!FOpcoes)
        FOpcoes = std::make_unique<TDAZuXmlWriterOptions>();
    return *FOpcoes;
}

std::unique_ptr<TDAZuXmlNode> TDAZuXmlWriter::CreateElement(const QString &name, const QString &ns,
                                                            const QString &prefixNamespace)
{
    // The default prefix becomes part of the element name, so "x" and "item" give "x:item".
    const QString n = PrefixoPadrao.isEmpty() ? name : PrefixoPadrao + QLatin1Char(':') + name;
    return FDocument->CreateElement(n, ns, prefixNamespace);
}

// Fills the alert template and stores the result. A blank message stores nothing, which lets
// AddNode call this without checking first.
void TDAZuXmlWriter::wAlerta(const QString &id, const QString &tag, const QString &descricao, const QString &alerta)
{
    QString s = Opcoes().FormatoAlerta;
    s.replace(QLatin1String("%TAG%"), tag);
    s.replace(QLatin1String("%ID%"), id);
    s.replace(QLatin1String("%MSG%"), alerta);
    s.replace(QLatin1String("%DESCRICAO%"), descricao.trimmed());
    if (!alerta.trimmed().isEmpty())
        FListaDeAlertas << s;
}

// Returns null for a negative occurrence count, in validate-only mode, and for an empty field
// whose count is not 1. With a count of 1 an empty field still gives an element without text.
// Callers must therefore expect null.
std::unique_ptr<TDAZuXmlNode> TDAZuXmlWriter::AddNode(TDAZuTipoCampo tipo, const QString &idIn, const QString &tagIn,
                                                      int min, int max, int ocorrencias, const QVariant &valor,
                                                      const QString &descricao, bool parseTextoXML,
                                                      const QString &atributoIn)
{
    if (ocorrencias < 0)
        return nullptr;
    const QString id = idIn.trimmed();
    const QString tag = tagIn.trimmed();
    const QString atributo = atributoIn.trimmed();
    TDAZuXmlWriterOptions &op = Opcoes();

    QString conteudo;
    bool estaVazio = false;
    bool semConteudo = false;

    switch (tipo) {
    case TDAZuTipoCampo::tcStr:
        conteudo = valor.toString().trimmed();
        estaVazio = conteudo.isEmpty();
        break;
    case TDAZuTipoCampo::tcStrOrig:
        conteudo = valor.toString();
        estaVazio = conteudo.isEmpty();
        break;
    case TDAZuTipoCampo::tcNumStr: {
        const QString t = valor.toString().trimmed();
        // Emptiness is judged on the text before padding, since an empty value padded to three
        // would look like "000".
        conteudo = padLeft(t, min);
        estaVazio = t.isEmpty();
        break;
    }
    case TDAZuTipoCampo::tcInt:
    case TDAZuTipoCampo::tcInt64: {
        bool ok = false;
        qint64 v = 0;
        if (valor.userType() == QMetaType::Double || valor.userType() == QMetaType::Float) {
            const double d = valor.toDouble();
            // A floating value counts as an integer only when it has no fraction. Values such as
            // 2.5, text that does not parse, and tcInt values beyond 32 bits end up as zero below.
            ok = d == double(qint64(d));
            v = qint64(d);
        } else {
            v = valor.toString().trimmed().toLongLong(&ok);
        }
        if (ok && tipo == TDAZuTipoCampo::tcInt && (v < INT32_MIN || v > INT32_MAX))
            ok = false;
        conteudo = padLeft(ok ? QString::number(v) : QStringLiteral("0"), min);
        // Zero is empty only for an optional field; a mandatory one writes it, padded to the
        // minimum.
        estaVazio = (!ok || v == 0) && ocorrencias == 0;
        break;
    }
    case TDAZuTipoCampo::tcEsp:
        conteudo = valor.isNull() ? QString() : valor.toString().trimmed();
        // Empty text fails the digit test too, so it also raises this alert. The field is still
        // written when it has content.
        if (!digitsOnly(conteudo))
            wAlerta(id, tag, descricao, QStringLiteral("Conteúdo inválido"));
        estaVazio = conteudo.isEmpty();
        break;
    case TDAZuTipoCampo::tcDat:
    case TDAZuTipoCampo::tcDatCFe: {
        const QDateTime dt = asDateTime(valor);
        estaVazio = isZeroDate(dt);
        if (!estaVazio) {
            conteudo = dt.date().toString(QStringLiteral("yyyy-MM-dd"));
            if (tipo == TDAZuTipoCampo::tcDatCFe)
                conteudo.remove(QLatin1Char('-'));
        }
        break;
    }
    case TDAZuTipoCampo::tcDatHor: {
        const QDateTime dt = asDateTime(valor);
        estaVazio = isZeroDate(dt);
        if (!estaVazio)
            conteudo = dt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
        break;
    }
    case TDAZuTipoCampo::tcHor:
    case TDAZuTipoCampo::tcHorCFe: {
        const QDateTime dt = asDateTime(valor);
        const QTime t = dt.isValid() ? dt.time() : QTime(0, 0);
        conteudo = t.toString(QStringLiteral("HH:mm:ss"));
        if (tipo == TDAZuTipoCampo::tcHorCFe)
            conteudo.remove(QLatin1Char(':'));
        // Midnight and an invalid value both count as empty here, because the time alone cannot
        // tell them apart.
        estaVazio = t.hour() == 0 && t.minute() == 0 && t.second() == 0;
        break;
    }
    case TDAZuTipoCampo::tcDatVcto: {
        const QDateTime dt = asDateTime(valor);
        estaVazio = isZeroDate(dt);
        if (!estaVazio)
            conteudo = dt.date().toString(QStringLiteral("dd/MM/yyyy"));
        break;
    }
    case TDAZuTipoCampo::tcBool:
        // Never marked empty, so false is written even for an optional field.
        conteudo = valor.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        break;
    case TDAZuTipoCampo::tcDatHorCFe:
    case TDAZuTipoCampo::tcDatUSA:
        // No writing rule: an element without content and no alert.
        semConteudo = true;
        break;
    default: {
        const int dec = decimaisDe(tipo);
        QString texto = FormatarDecimalExato(valor, dec);
        if (texto.isEmpty())
            texto = roundDecimalText(QStringLiteral("0"), dec);
        const bool zero = NormalizarDecimal(texto) == QLatin1String("0");
        const QString inteiro = texto.section(QLatin1Char('.'), 0, 0);
        const QString fracao = texto.section(QLatin1Char('.'), 1);
        // With suppression on, a fraction made of zeros is dropped: "12.00" becomes "12", while
        // "12.50" keeps both decimals.
        if (op.SuprimirDecimais && fracao.count(QLatin1Char('0')) == fracao.size()) {
            conteudo = inteiro;
        } else {
            conteudo = inteiro + op.DecimalChar + fracao;
        }
        // The decimal separator takes one character, so the limits grow by one: a maximum of 15
        // lets 16 characters through, separator included. This changes the local copies that the
        // checks below use.
        if (!op.SuprimirDecimais) {
            ++min;
            ++max;
        }
        conteudo = padLeft(conteudo, min);
        estaVazio = zero && ocorrencias == 0;
        break;
    }
    }

    if (!semConteudo) {
        QString alerta;
        // Lengths are measured on the converted text, before the filtering further down. Content
        // of one character or none skips the minimum check, and the maximum check comes last, so
        // its message wins.
        if (ocorrencias == 1 && estaVazio && min > 0)
            alerta = QStringLiteral("Nenhum valor informado");
        else if (conteudo.size() < min && alerta.isEmpty() && conteudo.size() > 1)
            alerta = QStringLiteral("Tamanho menor que o mínimo permitido");
        if (conteudo.size() > max)
            alerta = QStringLiteral("Tamanho maior que o máximo permitido");
        if (!alerta.isEmpty() && alerta != QLatin1String("Nenhum valor informado") && !estaVazio)
            alerta += QStringLiteral(" [") + valor.toString() + QStringLiteral("]");
        wAlerta(id, tag, descricao, alerta);
    }

    // Validate-only mode leaves here, after the alerts are stored but before an element is
    // created.
    if (op.SomenteValidar)
        return nullptr;

    if (semConteudo || estaVazio) {
        if (semConteudo || ocorrencias == 1)
            return CreateElement(tag);
        return nullptr;
    }

    auto node = CreateElement(tag);
    QString texto = conteudo;
    // The filtered text has its entities turned back into characters, so that the node is given
    // plain text.
    if (parseTextoXML)
        texto = unescape(DAZuXmlBase::FiltrarTextoXML(op.RetirarEspacos, conteudo, op.RetirarAcentos, true,
                                                      op.QuebraLinha));
    node->SetContent(texto);

    if (!atributo.isEmpty()) {
        // Splits "name=value" at the first equals sign, so later ones stay in the value: "Id=a=b"
        // gives the name Id and the value "a=b". Without a name before the sign no attribute is
        // set.
        const int eq = atributo.indexOf(QLatin1Char('='));
        if (eq > 0)
            node->SetAttribute(atributo.left(eq).trimmed(), atributo.mid(eq + 1).trimmed());
    }
    return node;
}

std::unique_ptr<TDAZuXmlNode> TDAZuXmlWriter::AddNodeCNPJCPF(const QString &id1, const QString &id2,
                                                             const QString &cnpjcpf, bool obrigatorio,
                                                             bool preencheZeros)
{
    // Letters are kept: a CNPJ may be alphanumeric.
    QString doc = platform::soAlfanumericos(cnpjcpf.trimmed());
    int tamanho = doc.size();
    const int ocorrencias = obrigatorio ? 1 : 0;
    std::unique_ptr<TDAZuXmlNode> node;

    // The length after stripping picks the element: 1 to 11 characters are a CPF, longer or empty
    // input is a CNPJ. The choice precedes the padding, so a CNPJ shortened to 11 digits or fewer
    // by lost leading zeros is handled as a CPF.
    if (tamanho > 11 || tamanho == 0) {
        // Empty input is padded only when mandatory; it then becomes fourteen zeros and raises the
        // invalid content alert below.
        if (preencheZeros && (obrigatorio || !cnpjcpf.trimmed().isEmpty()) && tamanho != 14) {
            doc = padLeft(doc, 14);
            tamanho = 14;
        }
        node = AddNode(TDAZuTipoCampo::tcStr, id1, QStringLiteral("CNPJ"), 0, 14, ocorrencias, doc);
        // Fourteen zeros pass the check-digit rule but are no CNPJ.
        if (tamanho > 0 && (!platform::validaCNPJ(doc) || doc == QString(14, QLatin1Char('0'))))
            wAlerta(id1, QStringLiteral("CNPJ"), QStringLiteral("CNPJ"), QStringLiteral("Conteúdo inválido"));
    } else {
        if (preencheZeros && tamanho != 11) {
            doc = padLeft(doc, 11);
            tamanho = 11;
        }
        node = AddNode(TDAZuTipoCampo::tcStr, id2, QStringLiteral("CPF"), 0, 11, ocorrencias, doc);
        if (!platform::validaCPF(doc) || doc == QString(11, QLatin1Char('0')))
            wAlerta(id2, QStringLiteral("CPF"), QStringLiteral("CPF"), QStringLiteral("Conteúdo inválido"));
    }
    // Reached by lengths left unpadded, for example 10 or 12 characters, which get this further
    // alert under both ids.
    if (tamanho != 0 && tamanho != 11 && tamanho != 14)
        wAlerta(id1 + QLatin1Char('-') + id2, QStringLiteral("CNPJ-CPF"), QStringLiteral("CNPJ/CPF"),
                QStringLiteral("Conteúdo inválido"));
    return node;
}

// Lays out the XML signature block from values already computed; nothing is digested or signed
// here. The algorithm names are fixed, so the digest and signature passed in must have been made
// with them.
std::unique_ptr<TDAZuXmlNode> TDAZuXmlWriter::GerarSignature(const TSignature &signature)
{
    TDAZuXmlDocument &doc = *FDocument;
    // Created straight from the document, which keeps the writer's default prefix off the
    // signature elements.
    auto sig = doc.CreateElement(QStringLiteral("Signature"), kDSig);
    TDAZuXmlNode *signedInfo = sig->AddChild(QStringLiteral("SignedInfo"));
    signedInfo->AddChild(QStringLiteral("CanonicalizationMethod"))->SetAttribute(QStringLiteral("Algorithm"), kC14N);
    signedInfo->AddChild(QStringLiteral("SignatureMethod"))
        ->SetAttribute(QStringLiteral("Algorithm"), kDSig + QStringLiteral("rsa-sha1"));
    TDAZuXmlNode *reference = signedInfo->AddChild(QStringLiteral("Reference"));
    reference->SetAttribute(QStringLiteral("URI"), signature.URI);
    TDAZuXmlNode *transforms = reference->AddChild(QStringLiteral("Transforms"));
    // Transforms apply in document order: the signature is removed from the content first, then
    // the rest is canonicalised.
    transforms->AddChild(QStringLiteral("Transform"))
        ->SetAttribute(QStringLiteral("Algorithm"), kDSig + QStringLiteral("enveloped-signature"));
    transforms->AddChild(QStringLiteral("Transform"))->SetAttribute(QStringLiteral("Algorithm"), kC14N);
    reference->AddChild(QStringLiteral("DigestMethod"))
        ->SetAttribute(QStringLiteral("Algorithm"), kDSig + QStringLiteral("sha1"));
    reference->AddChild(QStringLiteral("DigestValue"))->SetContent(signature.DigestValue);
    sig->AddChild(QStringLiteral("SignatureValue"))->SetContent(signature.SignatureValue);
    sig->AddChild(QStringLiteral("KeyInfo"))
        ->AddChild(QStringLiteral("X509Data"))
        ->AddChild(QStringLiteral("X509Certificate"))
        ->SetContent(signature.X509Certificate);
    return sig;
}

} // namespace dfe
