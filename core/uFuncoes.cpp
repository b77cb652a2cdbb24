/*
 * General helpers for text, numbers, times, files, host names, audit rows and log lines. They keep
 * no state of their own, but number parsing follows the default locale, and Auditoria works on the
 * caller's connection. AcertaTexto is the shared building block for fixed-width output, used by
 * the receipt lines and the log prefix. Failures of criarDiretorio and GravarLog arrive as
 * exceptions, while most lookups and conversions answer with an empty value.
 */
#include "core/uFuncoes.h"

#include "core/AppContext.h"
#include "core/ClientDataSet.h"
#include "core/Database.h"
#include "core/Funcao_DB.h"
#include "platform/Validador.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QHostInfo>
#include <QLocale>
#include <QSysInfo>

#include <system_error>

namespace core {

bool Valida_CNPJ(const QString &text)
{
    return platform::validaCNPJ(text);
}

bool Valida_CPF(const QString &text)
{
    return platform::validaCPF(text);
}

// Direcao says where the text stands: "E" pads on the right, "D" on the left, "C" on both sides
// with the odd character on the right. "abc" centred in 8 has 5 missing, so 2 go before and 3
// after. With another letter a short text stays short.
QString AcertaTexto(const QString &texto, const QString &Direcao, int Quantidade, QChar fill)
{
    QString r = texto;
    const int missing = Quantidade - texto.size();
    const QString d = Direcao.toUpper();
    if (missing > 0) {
        if (d == QLatin1String("E"))
            r = texto + QString(missing, fill);
        else if (d == QLatin1String("D"))
            r = QString(missing, fill) + texto;
        else if (d == QLatin1String("C"))
            r = QString(missing / 2, fill) + texto + QString(missing - missing / 2, fill);
    }
    // Cutting ignores Direcao and keeps the beginning: "abcdef" in 4 is "abcd". A negative
    // Quantidade neither pads nor cuts.
    if (Quantidade >= 0 && r.size() > Quantidade)
        r.truncate(Quantidade);
    return r;
}

// All lines come out equally wide, with anterior and posterior on the first and blanks of the same
// length on the rest. "ABCDEFG" in width 3 between "1 " and " X" gives "1 ABC X", then "DEF" and
// "G  " each with two blanks on either side.
QString QuebraLinhaItemCupom(const QString &texto, int largura, const QString &anterior, const QString &posterior)
{
    // With a width of 0 the loop below would never advance.
    if (largura <= 0)
        return anterior + posterior;
    QString out = anterior + AcertaTexto(texto.left(largura), QStringLiteral("E"), largura) + posterior;
    for (int pos = largura; pos < texto.size(); pos += largura) {
        out += QStringLiteral("\r\n") + QString(anterior.size(), QLatin1Char(' '))
               + AcertaTexto(texto.mid(pos, largura), QStringLiteral("E"), largura)
               + QString(posterior.size(), QLatin1Char(' '));
    }
    return out;
}

QString FormataVlrSQL(Currency valor, int casas)
{
    return valor.toString(qMax(0, casas));
}

QString FormataVlrSQL(const QString &valor, int casas)
{
    // Read with the terminal's separators, write with a point.
    const QLocale loc;
    QString t = valor.trimmed();
    // Group separators must go first. With Brazilian settings "1.234,56" becomes "1234,56" and
    // then "1234.56"; in the reverse order the new decimal point would be removed as well, leaving
    // "123456".
    t.remove(loc.groupSeparator());
    t.replace(loc.decimalPoint(), QStringLiteral("."));
    // Text that is not a number gives an empty result instead of a zero, so callers can tell the
    // two apart.
    const auto v = parseScaled(t, 4);
    if (!v)
        return {};
    return Currency::fromRaw(*v).toString(qMax(0, casas));
}

// Each 9 in the mask takes the next digit and other characters are copied: "1234" with "999.999"
// gives "123.4". Digits beyond the mask's last 9 are dropped.
QString Ajusta_Valor_Mask(const QString &texto, const QString &mascara)
{
    const QString digits = ApenasNumero(texto);
    if (mascara.isEmpty())
        return digits;
    QString out;
    int d = 0;
    for (QChar m : mascara) {
        // Stopping here, before a literal is copied, keeps "123" from ending in a dangling
        // separator.
        if (d >= digits.size())
            break;
        if (m == QLatin1Char('9'))
            out += digits[d++];
        else
            out += m;
    }
    return out;
}

QString ApenasNumero(const QString &text)
{
    return platform::soNumeros(text);
}

// True as soon as one character is not an ASCII digit, asterisk, comma, carriage return or
// backspace: "12,5" gives false, "12.5" true, and empty text false.
bool AphaNumerico(const QString &text)
{
    for (QChar c : text) {
        // isDigit() also accepts digits of other scripts; the limit of 128 leaves only 0 to 9.
        if (c.isDigit() && c.unicode() < 128)
            continue;
        if (c == QLatin1Char('*') || c == QLatin1Char(',') || c == QLatin1Char('\r') || c == QChar(8))
            continue;
        return true;
    }
    return false;
}

QString EliminaSepMilhar(const QString &text)
{
    QString t = text;
    return t.remove(QLocale().groupSeparator());
}

QString ReplicarCaracter(QChar c, int count)
{
    return count > 0 ? QString(count, c) : QString();
}

QString ReplaceChar(const QString &text, const QString &what, const QString &by)
{
    if (what.isEmpty())
        return text;
    QString t = text;
    // When the replacement contains the pattern, as in "a" to "aa", the loop below would never
    // end, so one pass is made.
    if (by.contains(what))
        return t.replace(what, by);
    // Repeats because a pass can leave new matches: "--" to "-" turns "a----b" into "a--b" and
    // then "a-b".
    while (t.contains(what))
        t.replace(what, by);
    return t;
}

bool Empty(const QString &text)
{
    return text.trimmed().isEmpty();
}

// Removes spaces only; tabs and line breaks stay, unlike with trimmed().
QString Rtrim(const QString &text)
{
    int e = text.size();
    while (e > 0 && text[e - 1] == QLatin1Char(' '))
        --e;
    return text.left(e);
}

QString Ltrim(const QString &text)
{
    int s = 0;
    while (s < text.size() && text[s] == QLatin1Char(' '))
        ++s;
    return text.mid(s);
}

QString Alltrim(const QString &text)
{
    return Ltrim(Rtrim(text));
}

QStringList QuebraStringEmStringList(const QString &text, const QString &separador)
{
    QStringList out;
    for (const QString &p : text.split(separador)) {
        const QString t = p.trimmed();
        if (!t.isEmpty())
            out << t;
    }
    return out;
}

QString StringListToString(const QStringList &list, bool quebraLinha, const QString &separador)
{
    // Trimming applies to the joined text, not to each item: "a" and an empty item joined by ", "
    // give "a,".
    return list.join(quebraLinha ? QStringLiteral("\r\n") : separador).trimmed();
}

QString IntArrayToString(const QVector<int> &values, const QString &separador)
{
    QStringList parts;
    for (int v : values)
        parts << QString::number(v);
    return parts.join(separador).trimmed();
}

bool IsNumberInArray(int value, const QVector<int> &values)
{
    return values.contains(value);
}

bool InteiroNoConjunto(int value, std::initializer_list<int> values)
{
    for (int v : values)
        if (v == value)
            return true;
    return false;
}

// The columns are those of destino, matched by name, so fields found only in origem are not
// copied. destino is cleared before origem is read, so they must be different objects.
void CopiaClientDataSet(const ClientDataSet &origem, ClientDataSet &destino)
{
    destino.clear();
    for (int r = 0; r < origem.recordCount(); ++r) {
        QVariantList row;
        for (const QString &f : destino.fieldNames)
            row << origem.value(r, f);
        destino.append(row);
    }
}

// Hours do not wrap at a day: 125 gives "02:05" and 1500 gives "25:00".
QString FormataMinutos(unsigned minutos)
{
    return QStringLiteral("%1:%2").arg(minutos / 60, 2, 10, QLatin1Char('0')).arg(minutos % 60, 2, 10, QLatin1Char('0'));
}

// "02:05" gives 125. Without a colon the number counts as hours, so "2" gives 120; seconds are
// ignored, and parts that are not numbers count as 0.
int HoraParaMin(const QString &hhmm)
{
    const QStringList p = hhmm.trimmed().split(QLatin1Char(':'));
    if (p.size() < 2)
        return p.value(0).toInt() * 60;
    return p[0].toInt() * 60 + p[1].toInt();
}

// The last path component is the wildcard pattern. The result holds bare file names, sorted,
// without the folder, and does not include subfolders.
QStringList GetFileList(const QString &pathWithPattern)
{
    const QFileInfo fi(pathWithPattern);
    QDir dir = fi.dir();
    return dir.entryList(QStringList{fi.fileName()}, QDir::Files, QDir::Name);
}

QString GetFileVersion(const QString &path)
{
    // Linux executables carry no version resource; only this program knows its own.
    if (QCoreApplication::instance() && QFileInfo(path).canonicalFilePath() == QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath())
        return QCoreApplication::applicationVersion().trimmed();
    return {};
}

void criarDiretorio(const QString &dir)
{
    // The result of mkpath is not used; the check that follows decides, and it also throws when a
    // plain file already has that name.
    QDir().mkpath(dir);
    if (!QFileInfo(dir).isDir())
        throw std::runtime_error(QStringLiteral("Diretório \"%1\" não encontrado.").arg(dir).toStdString());
}

QString FormatarCaminhoDir(const QString &path)
{
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

QString NomeDoTerminal()
{
    return QSysInfo::machineHostName().toUpper();
}

QString GetIP(const QString &host)
{
    // Looking up "localhost" itself would give the loopback address, so the machine's name is used
    // instead. The lookup blocks until it is answered, and a host without an IPv4 address gives an
    // empty text.
    const QString name = host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ? QSysInfo::machineHostName() : host;
    const QHostInfo info = QHostInfo::fromName(name);
    for (const QHostAddress &a : info.addresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol)
            return a.toString();
    return {};
}

void Auditoria(Connection &c, const QString &usuario, const QString &operacao, const QString &descricao,
               const QString &tabela, const QString &empresa, const QString &tipo, const QString &descricao2)
{
    const int id = NovoId(c, QStringLiteral("auditoria_id_seq1"));
    // One reading serves both data and hora, so an entry made at midnight cannot mix two days.
    const QDateTime now = agora();
    c.exec(QStringLiteral(" INSERT INTO auditoria  (data, hora ,descricao2, usuario, operacao, descricao, tabela, empresa, id, tipo)"
                          " VALUES  (:data, :hora, :descricao2, :usuario, :operacao, :descricao, :tabela, :empresa, :id, :tipo)"),
           Params{{QStringLiteral("data"), now},
                  {QStringLiteral("hora"), now.time()},
                  {QStringLiteral("descricao2"), descricao2},
                  {QStringLiteral("usuario"), usuario},
                  {QStringLiteral("operacao"), operacao},
                  {QStringLiteral("descricao"), descricao},
                  {QStringLiteral("tabela"), tabela},
                  {QStringLiteral("empresa"), empresa},
                  {QStringLiteral("id"), id},
                  {QStringLiteral("tipo"), tipo}});
}

// Appends one line to the day's file, opening and closing it on each call. The folder must already
// exist, which is why TEnvioEmailThread::run creates it beforehand.
void GravarLog(const QString &Diretorio, const QString &Prefixo, const QString &Texto)
{
    // Names the file and stamps the line from the same reading, so a line cannot land in the
    // neighbouring day's file.
    const QDateTime now = agora();
    QString dir = Diretorio;
    if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    const QString name = dir + QStringLiteral("ServerSAT_") + now.toString(QStringLiteral("ddMMyyyy")) + QStringLiteral(".log");
    QFile f(name);
    if (!f.open(QIODevice::Append | QIODevice::WriteOnly))
        throw std::system_error(std::make_error_code(std::errc::io_error),
                                QStringLiteral("Erro de E/S ao gravar %1: %2").arg(name, f.errorString()).toStdString());
    // The prefix fills exactly 30 characters, cut if longer, so the texts line up.
    const QString line = now.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) + QStringLiteral("  ")
                         + AcertaTexto(Prefixo, QStringLiteral("E"), 30) + Texto + QStringLiteral("\r\n");
    const QByteArray bytes = line.toUtf8();
    // Compared with the encoded size, not the character count, since accented letters take more
    // than one byte in UTF-8.
    const bool ok = f.write(bytes) == bytes.size();
    f.close();
    if (!ok)
        throw std::system_error(std::make_error_code(std::errc::io_error),
                                QStringLiteral("Erro de E/S ao gravar %1").arg(name).toStdString());
}

} // namespace core
