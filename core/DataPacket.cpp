/*
 * Converts client-dataset XML packets to typed records in memory and back. On reading, the bytes
 * are decoded to text, the elements are collected with their attributes still as strings, the
 * change log is merged, and only then are the remaining values converted by field type. On
 * writing, the current records go out as plain rows, with values formatted so that the reading
 * helpers accept them. Field definitions and dataset columns are parallel lists, so an index must
 * mean the same field in both. Failures to read, convert or save are reported as PacketError.
 */
#include "core/DataPacket.h"

#include "platform/TextoUtil.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QLocale>
#include <QSaveFile>
#include <QSet>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <cmath>

namespace core {

namespace {

struct TipoNome {
    TipoCampo tipo;
    const char *nome;
};

// Used in both directions. Memo and Blob share "bin.hex", so the name alone cannot tell them
// apart; tipoDoNome decides by the subtype and gravar writes one for each.
constexpr TipoNome Tipos[] = {
    {TipoCampo::String, "string"},   {TipoCampo::WideString, "string.uni"}, {TipoCampo::SmallInt, "i2"},
    {TipoCampo::Integer, "i4"},      {TipoCampo::LargeInt, "i8"},           {TipoCampo::Float, "r8"},
    {TipoCampo::Fixed, "fixed"},     {TipoCampo::Boolean, "boolean"},       {TipoCampo::Date, "date"},
    {TipoCampo::Time, "time"},       {TipoCampo::DateTime, "dateTime"},     {TipoCampo::Memo, "bin.hex"},
    {TipoCampo::Blob, "bin.hex"},
};

QString nomeTipo(TipoCampo t)
{
    for (const auto &n : Tipos)
        if (n.tipo == t)
            return QString::fromLatin1(n.nome);
    return QStringLiteral("string");
}

TipoCampo tipoDoNome(const QString &nome, const QString &subtipo)
{
    // Must come before the table search, which would return Memo for every "bin.hex". A missing or
    // other subtype gives Blob.
    if (nome.compare(QLatin1String("bin.hex"), Qt::CaseInsensitive) == 0)
        return subtipo.compare(QLatin1String("Text"), Qt::CaseInsensitive) == 0
                       || subtipo.compare(QLatin1String("WideText"), Qt::CaseInsensitive) == 0
                   ? TipoCampo::Memo
                   : TipoCampo::Blob;
    for (const auto &n : Tipos)
        if (nome.compare(QLatin1String(n.nome), Qt::CaseInsensitive) == 0)
            return n.tipo;
    // Names outside the table are matched by prefix and widened to the nearest kept type:
    // "fixed.14" becomes Fixed, "ui2" Integer and "r4" Float. The field is then written back under
    // the table's name for that type.
    if (nome.startsWith(QLatin1String("fixed"), Qt::CaseInsensitive))
        return TipoCampo::Fixed;
    if (nome.compare(QLatin1String("i1"), Qt::CaseInsensitive) == 0 || nome.startsWith(QLatin1String("ui"), Qt::CaseInsensitive))
        return TipoCampo::Integer;
    if (nome.startsWith(QLatin1String("r"), Qt::CaseInsensitive))
        return TipoCampo::Float;
    if (nome.startsWith(QLatin1String("SQLdateTime"), Qt::CaseInsensitive))
        return TipoCampo::DateTime;
    throw PacketError(QStringLiteral("Tipo de campo desconhecido: %1").arg(nome));
}

// "hh:mm:ss" followed by milliseconds written straight after the seconds ("10:30:15123") or after a point.
QTime lerHora(const QString &t, bool *ok)
{
    *ok = false;
    // Two-digit hours are required: "9:05:00" has only seven characters and is refused.
    if (t.size() < 8 || t[2] != QLatin1Char(':') || t[5] != QLatin1Char(':'))
        return {};
    bool a, b, c;
    const int h = t.mid(0, 2).toInt(&a), m = t.mid(3, 2).toInt(&b), s = t.mid(6, 2).toInt(&c);
    if (!a || !b || !c)
        return {};
    int ms = 0;
    QString resto = t.mid(8);
    if (resto.startsWith(QLatin1Char('.')) || resto.startsWith(QLatin1Char(',')))
        resto = resto.mid(1);
    if (!resto.isEmpty()) {
        // The digits are a decimal fraction of a second, cut or padded on the right to three:
        // "10:30:15.5" gives "500", so 500 ms, not 5.
        resto = resto.left(3).leftJustified(3, QLatin1Char('0'));
        bool d;
        ms = resto.toInt(&d);
        if (!d)
            return {};
    }
    // Out-of-range parts such as hour 25 make the QTime invalid, which clears *ok.
    QTime r(h, m, s, ms);
    *ok = r.isValid();
    return r;
}

QDate lerData(QString d, bool *ok)
{
    // Accepts both "20240305" and "2024-03-05" by reducing them to the same eight digits.
    d.remove(QLatin1Char('-'));
    const QDate r = QDate::fromString(d, QStringLiteral("yyyyMMdd"));
    *ok = r.isValid();
    return r;
}

// Converts one attribute that is present; absent ones become null in ler without coming here. An
// empty attribute is therefore an empty string for text fields, but an error for numbers,
// booleans, dates and times.
QVariant lerValor(const CampoPacket &c, const QString &texto)
{
    bool ok = true;
    QVariant v;
    switch (c.tipo) {
    case TipoCampo::String:
    case TipoCampo::WideString:
    case TipoCampo::Fixed:
        // Text is returned untrimmed, and Fixed stays text so that its decimals do not pass
        // through a double.
        return texto;
    case TipoCampo::SmallInt:
    case TipoCampo::Integer:
        v = texto.trimmed().toInt(&ok);
        break;
    case TipoCampo::LargeInt:
        v = texto.trimmed().toLongLong(&ok);
        break;
    case TipoCampo::Float:
        v = QLocale::c().toDouble(texto.trimmed(), &ok);
        break;
    case TipoCampo::Boolean: {
        const QString t = texto.trimmed().toUpper();
        if (t == QLatin1String("TRUE") || t == QLatin1String("1"))
            v = true;
        else if (t == QLatin1String("FALSE") || t == QLatin1String("0"))
            v = false;
        else
            ok = false;
        break;
    }
    case TipoCampo::Date:
        v = lerData(texto.trimmed(), &ok);
        break;
    case TipoCampo::Time:
        v = lerHora(texto.trimmed(), &ok);
        break;
    case TipoCampo::DateTime: {
        const QString t = texto.trimmed();
        const int sep = t.indexOf(QLatin1Char('T'));
        const QDate d = lerData(sep < 0 ? t : t.left(sep), &ok);
        // A date without the "T" part means midnight.
        QTime h(0, 0);
        if (ok && sep >= 0)
            h = lerHora(t.mid(sep + 1), &ok);
        v = QDateTime(d, h);
        break;
    }
    case TipoCampo::Memo: {
        const auto r = QByteArray::fromBase64Encoding(texto.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        // Memo text that is not valid base64 is taken literally, whereas a Blob in the same state
        // is an error.
        return r ? QVariant(QString::fromUtf8(r.decoded)) : QVariant(texto);
    }
    case TipoCampo::Blob: {
        const auto r = QByteArray::fromBase64Encoding(texto.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!r)
            ok = false;
        v = r.decoded;
        break;
    }
    }
    if (!ok)
        throw PacketError(QStringLiteral("Valor \"%1\" inválido para o campo %2.").arg(texto, c.nome));
    return v;
}

// Counterpart of lerValor; the two must change together. Times are written with the milliseconds
// straight after the seconds, as in "10:30:15123", which lerHora reads back.
QString textoValor(const CampoPacket &c, const QVariant &v)
{
    switch (c.tipo) {
    case TipoCampo::Float:
        // The shortest form that still reads back as the same double, with a point as decimal
        // separator whatever the locale.
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    case TipoCampo::SmallInt:
    case TipoCampo::Integer:
    case TipoCampo::LargeInt:
        return QString::number(v.toLongLong());
    case TipoCampo::Boolean:
        return v.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case TipoCampo::Date:
        return v.toDate().toString(QStringLiteral("yyyyMMdd"));
    case TipoCampo::Time:
        return v.toTime().toString(QStringLiteral("hh:mm:sszzz"));
    case TipoCampo::DateTime:
        return v.toDateTime().toString(QStringLiteral("yyyyMMddThh:mm:sszzz"));
    case TipoCampo::Memo:
        return QString::fromLatin1(v.toString().toUtf8().toBase64());
    case TipoCampo::Blob:
        return QString::fromLatin1(v.toByteArray().toBase64());
    default:
        return v.toString();
    }
}

// Tab, line feed and carriage return are written as character references because an XML parser
// turns the literal characters into spaces inside an attribute value.
void escape(QString &out, const QString &s)
{
    for (const QChar ch : s) {
        switch (ch.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\t': out += QLatin1String("&#9;"); break;
        case '\n': out += QLatin1String("&#10;"); break;
        case '\r': out += QLatin1String("&#13;"); break;
        default: out += ch;
        }
    }
}

void atributo(QString &out, const QString &nome, const QString &valor)
{
    out += QLatin1Char(' ') + nome + QLatin1String("=\"");
    escape(out, valor);
    out += QLatin1Char('"');
}

// Text of the file: UTF-8, or Windows-1252 for older packets saved in the machine's code page.
QString decodificar(const QByteArray &bytes)
{
    QStringDecoder dec(QStringDecoder::Utf8);
    QString s = dec(bytes);
    // Bytes that are not valid UTF-8 switch the whole file to the other code page, not just the
    // faulty characters.
    if (dec.hasError())
        s = platform::deWindows1252(bytes);
    if (s.startsWith(QChar(0xFEFF)))
        s.remove(0, 1);
    return s;
}

// A ROW as read: raw attribute texts, with RowState kept apart so that it is not taken for a
// field. Conversion waits until the versions of a record are merged.
struct RowLida {
    QHash<QString, QString> atributos;
    int estado = 0;
};

// Bits of RowState, tested with &, since a record may carry several. A row without the attribute
// has state 0 and is kept.
constexpr int RowOriginal = 1, RowApagado = 2, RowModificado = 8;

} // namespace

DataPacket::DataPacket(const QVector<CampoPacket> &campos) : m_campos(campos)
{
    // Fills the column names in the order of m_campos; gravar pairs values with fields by that
    // position.
    for (const auto &c : campos)
        m_dados.fieldNames << c.nome;
}

int DataPacket::locate(const QString &campo, const QString &valor) const
{
    const int c = fieldIndex(campo);
    if (c < 0)
        return -1;
    for (int r = 0; r < m_dados.rows.size(); ++r) {
        // Null cells are skipped, so searching for an empty text does not match a null field.
        const QVariant &v = m_dados.rows[r][c];
        if (v.isValid() && v.toString() == valor)
            return r;
    }
    return -1;
}

// Adds one cell per field, which locate and setValue rely on when they index a row by column.
int DataPacket::appendNull()
{
    QVariantList row;
    row.reserve(m_campos.size());
    for (int i = 0; i < m_campos.size(); ++i)
        row << QVariant();
    m_dados.append(row);
    return m_dados.rows.size() - 1;
}

// An unknown field throws, but the row index is not checked here: it must come from locate or
// appendNull, and be looked up again after removeRow shifts the later rows.
void DataPacket::setValue(int row, const QString &campo, const QVariant &valor)
{
    const int c = fieldIndex(campo);
    if (c < 0)
        throw PacketError(QStringLiteral("Campo '%1' não encontrado.").arg(campo));
    m_dados.rows[row][c] = valor;
}

DataPacket DataPacket::ler(const QByteArray &xml)
{
    QXmlStreamReader r(decodificar(xml));
    DataPacket p;
    QVector<RowLida> rows;
    QString changeLog;
    bool root = false, metadata = false, rowdata = false;
    while (!r.atEnd()) {
        r.readNext();
        if (!r.isStartElement())
            continue;
        const QStringView nome = r.name();
        const QXmlStreamAttributes at = r.attributes();
        // The first element decides whether this is a packet at all; any other root is refused
        // before its contents are looked at.
        if (!root) {
            if (nome != QLatin1String("DATAPACKET"))
                throw PacketError(QStringLiteral("O arquivo não é um pacote de dados."));
            root = true;
        } else if (nome == QLatin1String("METADATA")) {
            metadata = true;
        } else if (nome == QLatin1String("FIELD")) {
            CampoPacket c;
            c.nome = at.value(QLatin1String("attrname")).toString();
            if (c.nome.isEmpty())
                throw PacketError(QStringLiteral("Campo sem nome no pacote de dados."));
            c.tipo = tipoDoNome(at.value(QLatin1String("fieldtype")).toString(), at.value(QLatin1String("SUBTYPE")).toString());
            c.largura = at.value(QLatin1String("WIDTH")).toInt();
            c.decimais = at.value(QLatin1String("DECIMALS")).toInt();
            p.m_campos << c;
            p.m_dados.fieldNames << c.nome;
        } else if (nome == QLatin1String("PARAMS")) {
            changeLog = at.value(QLatin1String("CHANGE_LOG")).toString();
        } else if (nome == QLatin1String("ROWDATA")) {
            rowdata = true;
        } else if (nome == QLatin1String("ROW")) {
            RowLida row;
            for (const auto &a : at) {
                if (a.name() == QLatin1String("RowState"))
                    row.estado = a.value().toInt();
                else
                    row.atributos.insert(a.name().toString(), a.value().toString());
            }
            rows << row;
        }
    }
    // Malformed XML also ends the loop, so the parser error is tested before the completeness
    // checks, which would otherwise hide it behind a vaguer message.
    if (r.hasError())
        throw PacketError(QStringLiteral("Pacote de dados inválido: %1 (linha %2)").arg(r.errorString()).arg(r.lineNumber()));
    if (!root || !metadata || !rowdata)
        throw PacketError(QStringLiteral("Pacote de dados incompleto."));
    if (p.m_campos.isEmpty())
        throw PacketError(QStringLiteral("No fields defined"));

    // Change log triples: record, original record, change kind (records counted from 1).
    QHash<int, int> original;    // modified record -> the record it replaces
    QHash<int, int> substituto;  // record -> the record that replaces it
    const QStringList nums = changeLog.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // For "2 1 8" rec is 1 and org is 0, so the second record replaces the first. An original of 0
    // gives org -1, and the triple is ignored: that record stands on its own. The third number is
    // not used, nor is an incomplete triple at the end.
    for (int i = 0; i + 2 < nums.size(); i += 3) {
        const int rec = nums[i].toInt() - 1, org = nums[i + 1].toInt() - 1;
        if (rec >= 0 && rec < rows.size() && org >= 0 && org < rows.size() && org != rec) {
            original.insert(rec, org);
            substituto.insert(org, rec);
        }
    }
    // Gathers a record's attributes from its oldest version to the newest, later ones overwriting
    // earlier ones. If record 1 has NOME="A" TEXTO="x" and record 2 replaces it with only
    // TEXTO="y", the result is NOME="A" TEXTO="y". The lambda receives itself as a parameter in
    // order to recurse.
    auto valores = [&](int idx, auto &&self) -> QHash<QString, QString> {
        QHash<QString, QString> v = original.contains(idx) ? self(original.value(idx), self) : QHash<QString, QString>();
        for (auto it = rows[idx].atributos.cbegin(); it != rows[idx].atributos.cend(); ++it)
            v.insert(it.key(), it.value());
        return v;
    };
    for (int i = 0; i < rows.size(); ++i) {
        if (original.contains(i))
            continue; // emitted at the place of the record it replaces
        int fim = i;
        QSet<int> visto{i};
        // Follows the replacements to the newest version; visto stops the walk if the log leads
        // back to a record already passed.
        while (substituto.contains(fim) && !visto.contains(substituto.value(fim)))
            visto.insert(fim = substituto.value(fim));
        // The newest version's state decides, so a record that was modified and then deleted is
        // dropped as a whole.
        const int estado = rows[fim].estado;
        if (estado & RowApagado)
            continue;
        if (fim == i && (estado & RowOriginal) && !(estado & RowModificado))
            continue; // an original whose new version the log does not name
        const QHash<QString, QString> v = valores(fim, valores);
        QVariantList row;
        // Goes by the field definitions, so cells come out in column order, missing attributes
        // become null, and attributes that match no field are ignored.
        for (const auto &c : p.m_campos) {
            const auto it = v.constFind(c.nome);
            row << (it == v.cend() ? QVariant() : lerValor(c, it.value()));
        }
        p.m_dados.append(row);
    }
    return p;
}

// Builds the whole packet as text. PARAMS is left empty and rows carry no RowState, so reading the
// result finds nothing to merge.
QByteArray DataPacket::gravar() const
{
    QString out = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                                 "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>");
    for (const auto &c : m_campos) {
        out += QLatin1String("<FIELD");
        atributo(out, QStringLiteral("attrname"), c.nome);
        atributo(out, QStringLiteral("fieldtype"), nomeTipo(c.tipo));
        if (c.tipo == TipoCampo::Memo)
            atributo(out, QStringLiteral("SUBTYPE"), QStringLiteral("Text"));
        if (c.tipo == TipoCampo::Blob)
            atributo(out, QStringLiteral("SUBTYPE"), QStringLiteral("Binary"));
        if (c.tipo == TipoCampo::Fixed)
            atributo(out, QStringLiteral("DECIMALS"), QString::number(c.decimais));
        // A width of 0 means none was given, and the attribute is left out.
        if ((c.tipo == TipoCampo::String || c.tipo == TipoCampo::WideString || c.tipo == TipoCampo::Fixed) && c.largura > 0)
            atributo(out, QStringLiteral("WIDTH"), QString::number(c.largura));
        out += QLatin1String("/>");
    }
    out += QLatin1String("</FIELDS><PARAMS/></METADATA><ROWDATA>");
    for (const auto &row : m_dados.rows) {
        out += QLatin1String("<ROW");
        for (int i = 0; i < m_campos.size() && i < row.size(); ++i)
            if (row[i].isValid() && !row[i].isNull())
                atributo(out, m_campos[i].nome, textoValor(m_campos[i], row[i]));
        out += QLatin1String("/>");
    }
    out += QLatin1String("</ROWDATA></DATAPACKET>\r\n");
    return out.toUtf8();
}

DataPacket DataPacket::carregar(const QString &caminho)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        throw PacketError(QStringLiteral("Não foi possível abrir o arquivo \"%1\": %2").arg(caminho, f.errorString()));
    try {
        return ler(f.readAll());
    } catch (const PacketError &e) {
        // Rethrown with the path added, since ler sees only bytes and cannot say which file
        // failed.
        throw PacketError(QStringLiteral("Arquivo \"%1\": %2").arg(caminho, e.message()));
    }
}

void DataPacket::salvar(const QString &caminho) const
{
    QSaveFile f(caminho);
    // QSaveFile replaces the target only at commit, so a failed open or write leaves the previous
    // file as it was.
    if (!f.open(QIODevice::WriteOnly) || f.write(gravar()) < 0 || !f.commit())
        throw PacketError(QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(caminho, f.errorString()));
}

} // namespace core
