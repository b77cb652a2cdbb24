/*
 * Turns numbers, dates, document codes and file names into the text that Brazilian printed
 * documents use. The three number formatters meet in aplicarMascara, which works on a 128-bit
 * integer plus a decimal scale, so that rounding happens on exact digits; a double first passes
 * through its decimal text and lerDecimal to get there. The document formatters strip the input to
 * its significant characters, check the length and hand the groups to agrupar. The functions share
 * no state and can be called in any order.
 */
#include "platform/DAZuUtil.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <cmath>

namespace platform {

namespace {

using I128 = __int128;
using U128 = unsigned __int128;

// Builds the digits from the right by repeated division, prepending each remainder. Zero needs its
// own return because the loop would otherwise leave the text empty.
QString digitos(U128 v)
{
    if (v == 0)
        return QStringLiteral("0");
    QString s;
    while (v > 0) {
        s.prepend(QChar('0' + int(v % 10)));
        v /= 10;
    }
    return s;
}

// Results fit up to n = 38; 10^39 exceeds 128 bits. A zero or negative n gives 1.
U128 potencia10(int n)
{
    U128 p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

// Decimal text ("-12.345", "1e-05" already expanded by the caller) as an integer of 10^-escala units,
// rounded half away from zero.
bool lerDecimal(const QString &texto, int escala, I128 &saida)
{
    // Returns false at the first character that is not a digit and leaves saida untouched, so the
    // caller must test the result first. For "-12.345" with escala 2 the integer part gives 12,
    // the fraction is cut to "34", and the dropped 5 rounds 1234 up to 1235, stored as -1235.
    QString t = texto.trimmed();
    bool neg = false;
    if (t.startsWith(QLatin1Char('-'))) {
        neg = true;
        t.remove(0, 1);
    } else if (t.startsWith(QLatin1Char('+'))) {
        t.remove(0, 1);
    }
    const int ponto = t.indexOf(QLatin1Char('.'));
    const QString inteira = ponto < 0 ? t : t.left(ponto);
    QString frac = ponto < 0 ? QString() : t.mid(ponto + 1);
    U128 v = 0;
    for (QChar c : inteira) {
        if (!c.isDigit())
            return false;
        v = v * 10 + U128(c.digitValue());
    }
    // Only the first dropped digit decides the rounding. It is applied to the magnitude before the
    // sign goes back on, which is what makes halves move away from zero on both sides.
    bool arredondar = false;
    if (frac.size() > escala) {
        arredondar = frac.at(escala).digitValue() >= 5;
        frac.truncate(escala);
    }
    for (QChar c : frac)
        if (!c.isDigit())
            return false;
    // A short fraction is filled with zeros so that it contributes exactly escala digits: "5" with
    // escala 3 becomes "500". Without this the result would have the wrong scale.
    frac = frac.leftJustified(escala, QLatin1Char('0'));
    for (QChar c : frac)
        v = v * 10 + U128(c.digitValue());
    if (arredondar)
        v += 1;
    saida = neg ? -I128(v) : I128(v);
    return true;
}

QString aplicarMascara(I128 valor, int escala, const QString &mascaraEntrada)
{
    const QString mascara = mascaraEntrada.isEmpty() ? QStringLiteral(",0.00") : mascaraEntrada;
    // The first and last pattern characters delimit the pattern; what lies outside is copied
    // literally. A "." or "," inside the literal text would therefore be taken as the start or end
    // of the pattern.
    int primeiro = -1, ultimo = -1;
    for (int i = 0; i < mascara.size(); ++i) {
        const QChar c = mascara[i];
        if (c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char(',') || c == QLatin1Char('.')) {
            if (primeiro < 0)
                primeiro = i;
            ultimo = i;
        }
    }
    // A mask without any pattern character is returned as it stands and the value is not shown.
    if (primeiro < 0)
        return mascara;
    const QString prefixo = mascara.left(primeiro);
    const QString padrao = mascara.mid(primeiro, ultimo - primeiro + 1);
    const QString sufixo = mascara.mid(ultimo + 1);
    const int ponto = padrao.indexOf(QLatin1Char('.'));
    const QString padInt = ponto < 0 ? padrao : padrao.left(ponto);
    const QString padFrac = ponto < 0 ? QString() : padrao.mid(ponto + 1);
    const bool agrupar = padInt.contains(QLatin1Char(','));
    // Each "0" is a digit that must appear, and a "#" in the fraction is one that may. A "#" in
    // the integer part has no effect on the minimum, since the integer digits are never cut.
    const int minInt = int(padInt.count(QLatin1Char('0')));
    const int minFrac = int(padFrac.count(QLatin1Char('0')));
    const int maxFrac = minFrac + int(padFrac.count(QLatin1Char('#')));

    const bool negativo = valor < 0;
    U128 a = negativo ? U128(-valor) : U128(valor);
    // Rescales from escala to the number of decimals in the mask. A raw 12355 with escala 4 and
    // two decimals is divided by 100: quotient 123, remainder 55, and 110 >= 100 rounds it to 124,
    // printed "1,24". When the mask has as many decimals or more, multiplying loses nothing.
    if (maxFrac < escala) {
        const U128 div = potencia10(escala - maxFrac);
        const U128 resto = a % div;
        a /= div;
        if (resto * 2 >= div)
            a += 1;
    } else {
        a *= potencia10(maxFrac - escala);
    }
    const U128 p = potencia10(maxFrac);
    QString parteInt = digitos(a / p);
    // The remainder loses its leading zeros when converted, so they are restored here: 105 with
    // two decimals gives remainder 5, which must print as "05".
    QString parteFrac = maxFrac > 0 ? digitos(a % p).rightJustified(maxFrac, QLatin1Char('0')) : QString();
    // Drops trailing zeros that came from "#" positions. With "0.0##" the value 1.5 first gives
    // "500" and ends as "5", stopping at minFrac.
    while (parteFrac.size() > minFrac && parteFrac.endsWith(QLatin1Char('0')))
        parteFrac.chop(1);
    // Without a "0" in the integer part a zero is left out, so 0.5 under "#.00" prints ",50".
    if (parteInt == QLatin1String("0") && minInt == 0)
        parteInt.clear();
    while (parteInt.size() < minInt)
        parteInt.prepend(QLatin1Char('0'));
    // Grouping comes after the zero padding so that the padded zeros are grouped too: 1234567
    // under "000,000,000" gives "001.234.567".
    if (agrupar && parteInt.size() > 3) {
        QString g;
        const int n = int(parteInt.size());
        for (int i = 0; i < n; ++i) {
            // Counts from the right end: with 7 digits the points fall before index 1 and index 4,
            // giving "1.234.567".
            if (i > 0 && (n - i) % 3 == 0)
                g += QLatin1Char('.');
            g += parteInt[i];
        }
        parteInt = g;
    }
    QString saida = parteInt;
    if (!parteFrac.isEmpty())
        saida += QLatin1Char(',') + parteFrac;
    // The sign goes between the prefix and the digits. Testing the rounded magnitude keeps -0.004
    // with two decimals from printing as "-0,00".
    return prefixo + (negativo && a != 0 ? QStringLiteral("-") : QString()) + saida + sufixo;
}

// Keeps digits and ASCII letters, in upper case, because a CNPJ may contain letters; accented
// letters are dropped like punctuation.
QString soDigitosLetras(const QString &t)
{
    QString r;
    for (QChar c : t)
        if (c.isDigit() || (c.isLetter() && c.unicode() < 128))
            r += c.toUpper();
    return r;
}

QString soDigitos(const QString &t)
{
    QString r;
    for (QChar c : t)
        if (c.isDigit())
            r += c;
    return r;
}

// "99.999" style: groups given as lengths, separators between them.
QString agrupar(const QString &d, std::initializer_list<int> tamanhos, const QString &separadores)
{
    // Needs one separator fewer than there are groups, since separadores is indexed by i - 1. The
    // groups {3, 3, 3, 2} with "..-" turn "12345678901" into "123.456.789-01". Characters beyond
    // the sum of the lengths would be lost, so callers check the length first.
    QString r;
    int pos = 0, i = 0;
    for (int t : tamanhos) {
        if (i > 0)
            r += separadores.at(i - 1);
        r += d.mid(pos, t);
        pos += t;
        ++i;
    }
    return r;
}

} // namespace

QString FormatDecimalBr(qint64 raw, int escala, const QString &mascara)
{
    return aplicarMascara(I128(raw), escala, mascara);
}

QString FormatEscaladoBr(__int128 raw, int escala, const QString &mascara)
{
    return aplicarMascara(raw, escala, mascara);
}

QString FormatFloatBr(double valor, const QString &mascara)
{
    // Infinities and NaN have no decimal text to parse and give an empty result.
    if (!std::isfinite(valor))
        return QString();
    constexpr int escala = 12;
    // Fifteen significant digits hide the binary error of the double: 2.675 is read as "2.675",
    // not as the slightly smaller stored value, and so rounds to 2,68.
    QString texto = QString::number(valor, 'g', 15);
    // The 'g' format switches to an exponent for magnitudes below 0.0001 or from 1e15 up, which
    // lerDecimal would refuse. Plain notation is requested instead, with one decimal more than
    // escala so that lerDecimal has a digit to round on.
    if (texto.contains(QLatin1Char('e')) || texto.contains(QLatin1Char('E')))
        texto = QString::number(valor, 'f', escala + 1);
    I128 v = 0;
    if (!lerDecimal(texto, escala, v))
        return QString();
    return aplicarMascara(v, escala, mascara);
}

QString FloatMask(int casasDecimais, bool separadorMilhar)
{
    // With no decimals the mask has no grouping either, whatever separadorMilhar says.
    if (casasDecimais < 1)
        return QStringLiteral("0");
    return (separadorMilhar ? QStringLiteral(",0.") : QStringLiteral("0.")) + QString(casasDecimais, QLatin1Char('0'));
}

QString PadRight(const QString &texto, int largura, QChar preencher)
{
    // The guard is needed because left() returns the whole text for a negative length.
    if (largura <= 0)
        return QString();
    return texto.left(largura).leftJustified(largura, preencher);
}

QString PadLeft(const QString &texto, int largura, QChar preencher)
{
    if (largura <= 0)
        return QString();
    return texto.left(largura).rightJustified(largura, preencher);
}

QString PadCenter(const QString &texto, int largura, QChar preencher)
{
    if (largura <= 0)
        return QString();
    const QString t = texto.left(largura);
    const int falta = largura - int(t.size());
    // For "abc" in 10 columns 7 are missing: 3 go to the left and 4 to the right.
    const int esquerda = falta / 2;
    return QString(esquerda, preencher) + t + QString(falta - esquerda, preencher);
}

QString PadSpace(const QString &texto, int largura, const QString &separador, QChar preencher)
{
    if (largura <= 0)
        return QString();
    const QString t = texto.left(largura);
    if (separador.isEmpty() || !t.contains(separador))
        return t.leftJustified(largura, preencher);
    const QStringList partes = t.split(separador);
    int ocupado = 0;
    for (const QString &p : partes)
        ocupado += int(p.size());
    // At least one gap exists here, because a text without the separator has already returned, so
    // the divisions below cannot be by zero.
    const int lacunas = int(partes.size()) - 1;
    const int sobra = qMax(0, largura - ocupado);
    // For "a|b|c" in 10 columns the parts take 3, leaving 7 for 2 gaps: base 3 and remainder 1,
    // hence gaps of 4 and 3.
    const int base = sobra / lacunas;
    int resto = sobra % lacunas;
    QString r = partes.first();
    for (int i = 1; i < partes.size(); ++i) {
        int n = base;
        if (resto > 0) {
            ++n;
            --resto;
        }
        r += QString(n, preencher) + partes.at(i);
    }
    return r;
}

QString QuebraLinhas(const QString &texto, int colunas)
{
    if (colunas <= 0)
        return texto;
    QString normalizado = texto;
    normalizado.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList saida;
    for (const QString &linha : normalizado.split(QLatin1Char('\n'))) {
        if (linha.size() <= colunas) {
            saida << linha;
            continue;
        }
        QString atual;
        // Tells "no word yet" from an empty first word. Splitting at single blanks yields empty
        // words for leading or repeated blanks, and they must be kept for the spacing to survive.
        bool temAtual = false;
        for (QString palavra : linha.split(QLatin1Char(' '))) {
            if (!temAtual) {
                atual = palavra;
                temAtual = true;
            } else if (atual.size() + 1 + palavra.size() <= colunas) {
                atual += QLatin1Char(' ') + palavra;
            } else {
                saida << atual;
                atual = palavra;
            }
            // Cuts an overlong word into full lines and leaves the tail in atual, so the next word
            // can still join it: "abcdefgh" in 3 columns emits "abc" and "def" and continues with
            // "gh".
            while (atual.size() > colunas) {
                saida << atual.left(colunas);
                atual = atual.mid(colunas);
            }
        }
        // A blank just past a full line leaves an empty last word; dropping it avoids an extra
        // empty line. "abcde " in 5 columns gives just "abcde".
        if (temAtual && !(atual.isEmpty() && !saida.isEmpty()))
            saida << atual;
    }
    return saida.join(QLatin1Char('\n'));
}

QString FormatDateTimeBr(const QDateTime &dataHora)
{
    if (!dataHora.isValid())
        return QString();
    // Case matters in the format: "MM" is the month, "mm" the minutes, and "HH" the 24-hour clock.
    return dataHora.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

QString FormatDateBr(const QDate &data)
{
    if (!data.isValid())
        return QString();
    return data.toString(QStringLiteral("dd/MM/yyyy"));
}

QString PathWithDelim(const QString &pasta)
{
    // An empty folder must stay empty, since adding "/" would turn a relative name into one at the
    // root.
    if (pasta.isEmpty() || pasta.endsWith(QLatin1Char('/')))
        return pasta;
    return pasta + QLatin1Char('/');
}

QString DefinirNomeArquivo(const QString &pasta, const QString &nomePadrao, const QString &nomePersonalizado,
                           const QString &extensao)
{
    // A custom name made only of blanks counts as not given.
    QString nome = nomePersonalizado.trimmed().isEmpty() ? nomePadrao.trimmed() : nomePersonalizado.trimmed();
    if (!extensao.isEmpty() && QFileInfo(nome).suffix().isEmpty()) {
        const QString ext = extensao.startsWith(QLatin1Char('.')) ? extensao : QStringLiteral(".") + extensao;
        nome += ext;
    }
    // A name that already has a "/" brings its own folder, so pasta is ignored.
    if (nome.contains(QLatin1Char('/')))
        return nome;
    return PathWithDelim(pasta.trimmed()) + nome;
}

QString RemoverQuebraLinhaFinal(const QString &texto, const QString &quebra)
{
    // "\r\n" must be tested before the single characters, or only its "\n" would go and a "\r"
    // would remain.
    if (texto.endsWith(QStringLiteral("\r\n")))
        return texto.left(texto.size() - 2);
    if (texto.endsWith(QLatin1Char('\n')) || texto.endsWith(QLatin1Char('\r')))
        return texto.left(texto.size() - 1);
    if (!quebra.isEmpty() && texto.endsWith(quebra))
        return texto.left(texto.size() - quebra.size());
    return texto;
}

QString FormatarCNPJ(const QString &cnpj)
{
    const QString d = soDigitosLetras(cnpj);
    if (d.size() != 14)
        return cnpj;
    return agrupar(d, {2, 3, 3, 4, 2}, QStringLiteral("../-"));
}

QString FormatarCPF(const QString &cpf)
{
    const QString d = soDigitos(cpf);
    if (d.size() != 11)
        return cpf;
    return agrupar(d, {3, 3, 3, 2}, QStringLiteral("..-"));
}

QString FormatarCNPJouCPF(const QString &documento)
{
    // Length alone picks the format: 14 characters for a CNPJ, 11 for a CPF.
    const QString d = soDigitosLetras(documento);
    if (d.size() == 14)
        return FormatarCNPJ(d);
    if (d.size() == 11)
        return FormatarCPF(d);
    return documento;
}

QString FormatarCEP(const QString &cep)
{
    const QString d = soDigitos(cep);
    if (d.isEmpty() || d.size() > 8)
        return cep;
    // Restores leading zeros lost when the code was held as a number: "1310100" becomes
    // "01310-100". The int overload relies on this.
    const QString c = d.rightJustified(8, QLatin1Char('0'));
    return c.left(5) + QLatin1Char('-') + c.mid(5);
}

QString FormatarCEP(int cep)
{
    if (cep <= 0)
        return QString();
    return FormatarCEP(QString::number(cep));
}

QString FormatarFone(const QString &fone)
{
    QString d = soDigitos(fone);
    // The leading 0 must go before the lengths are compared. "01133334444" has 11 digits and would
    // otherwise be split as a number with nine digits after the area code; without the 0 it gives
    // "(11)3333-4444".
    if (d.startsWith(QLatin1Char('0')) && (d.size() == 11 || d.size() == 12))
        d.remove(0, 1);
    if (d.size() == 10)
        return QStringLiteral("(%1)%2-%3").arg(d.left(2), d.mid(2, 4), d.mid(6));
    if (d.size() == 11)
        return QStringLiteral("(%1)%2-%3").arg(d.left(2), d.mid(2, 5), d.mid(7));
    if (d.size() == 8)
        return d.left(4) + QLatin1Char('-') + d.mid(4);
    if (d.size() == 9)
        return d.left(5) + QLatin1Char('-') + d.mid(5);
    return fone.trimmed();
}

QString FormatarIE(const QString &ie, const QString &uf)
{
    const QString t = ie.trimmed();
    if (t.compare(QLatin1String("ISENTO"), Qt::CaseInsensitive) == 0)
        return t.toUpper();
    const QString d = soDigitos(t);
    const QString u = uf.trimmed().toUpper();
    // A state's grouping applies only when the digit count matches too; otherwise the bare digits
    // are returned, or the trimmed text if it has no digits.
    if (u == QLatin1String("SP") && d.size() == 12)
        return agrupar(d, {3, 3, 3, 3}, QStringLiteral("..."));
    if (u == QLatin1String("MG") && d.size() == 13)
        return agrupar(d, {3, 3, 3, 4}, QStringLiteral("../"));
    if (u == QLatin1String("PR") && d.size() == 10)
        return agrupar(d, {8, 2}, QStringLiteral("-"));
    if (u == QLatin1String("RS") && d.size() == 10)
        return agrupar(d, {3, 7}, QStringLiteral("/"));
    if (u == QLatin1String("SC") && d.size() == 9)
        return agrupar(d, {3, 3, 3}, QStringLiteral(".."));
    return d.isEmpty() ? t : d;
}

} // namespace platform
