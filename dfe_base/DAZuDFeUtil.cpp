/*
 * Builds, checks and takes apart the 44-character access key, validates other fiscal identifiers
 * and cuts or prepares pieces of XML. GerarChaveAcesso joins fixed-width fields and lets
 * GerarDigito add the check digit; ValidarChave recomputes that digit and then checks the fields,
 * while the Extrair functions read by fixed offsets. The mod-11 helpers are shared by several of
 * the checks. The only state kept between calls that can be replaced is the source of random
 * codes, guarded by a mutex. ValidaRE and ValidaDrawback also depend on today's date, so their
 * answer for the same text changes over the years.
 */
#include "dfe_base/DAZuDFeUtil.h"

#include "dfe_base/EDAZuDFeException.h"
#include "platform/TextoUtil.h"
#include "platform/Validador.h"
#include "platform/ValidadorIE.h"

#include <QCryptographicHash>
#include <QMutex>
#include <random>

namespace dfe {

namespace {

// Characters of a key or CNPJ: digits and upper-cased ASCII letters.
QString caracteresChave(const QString &s)
{
    return platform::soAlfanumericos(s);
}

// Leftmost `largura` characters of the text left-filled with zeros.
QString zeros(const QString &s, int largura)
{
    // Pads or cuts to exactly the width, which keeps the key's offsets fixed: for width 3, "7"
    // gives "007" and "12345" gives "123".
    return s.size() >= largura ? s.left(largura) : QString(largura - s.size(), QLatin1Char('0')) + s;
}

QString zeros(long long n, int largura)
{
    return zeros(QString::number(n), largura);
}

int inteiroDe(const QString &s)
{
    bool ok = false;
    const int v = s.toInt(&ok);
    // Text that is not a number, or is too large for int, reads as 0, so callers cannot tell it
    // from a real zero.
    return ok ? v : 0;
}

// 11 - (sum mod 11), 0 when the remainder is 0 or 1.
int digitoMod11(int soma)
{
    // A sum of 102 leaves 3 and gives 8; a sum of 100 leaves 1 and gives 0, since 10 would not fit
    // in one digit.
    const int r = soma % 11;
    return r < 2 ? 0 : 11 - r;
}

// Weights 2..9 from the rightmost character leftwards, each character worth its code minus 48.
int somaPesos2a9(const QString &s)
{
    int soma = 0, peso = 2;
    for (int i = s.size() - 1; i >= 0; --i) {
        // "123" gives 3*2 + 2*3 + 1*4 = 16. A letter counts by its character code, so A is worth
        // 65 - 48 = 17. After weight 9 the cycle restarts at 2.
        soma += (s[i].unicode() - '0') * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    return soma;
}

// Guards g_sorteio, which may be replaced while other threads draw codes.
QMutex g_sorteioMutex;
std::function<uint32_t(uint32_t)> g_sorteio;

uint32_t sortear(uint32_t limite)
{
    {
        QMutexLocker lock(&g_sorteioMutex);
        // The installed source runs with the mutex held, so it must not call
        // DefinirSorteioCodigoDFe or draw a code itself: the mutex is not recursive and would
        // deadlock.
        if (g_sorteio)
            return g_sorteio(limite);
    }
    // One device per thread, so the default source needs no lock.
    static thread_local std::random_device rd;
    // The distribution includes its upper bound, hence limite - 1. A limite of 0 would wrap
    // around, so it must be at least 1.
    std::uniform_int_distribution<uint32_t> dist(0, limite - 1);
    return dist(rd);
}

// Compared as integers, so leading zeros are gone: 1234567 here stands for 01234567 in an
// eight-digit code.
const int kProibidos8[20] = {0,        11111111, 22222222, 33333333, 44444444, 55555555, 66666666,
                             77777777, 88888888, 99999999, 12345678, 23456789, 34567890, 45678901,
                             56789012, 67890123, 78901234, 89012345, 90123456, 1234567};
// The same patterns at seven digits; 123456 stands for 0123456.
const int kProibidos7[20] = {0,       1111111, 2222222, 3333333, 4444444, 5555555, 6666666,
                             7777777, 8888888, 9999999, 1234567, 2345678, 3456789, 4567890,
                             5678901, 6789012, 7890123, 8901234, 9012345, 123456};

bool soDigitos(const QString &s)
{
    // Empty text is not a number, so callers may convert after this check without testing for it.
    if (s.isEmpty())
        return false;
    // Accepts ASCII digits only; QChar::isDigit would also let through digits of other scripts.
    for (QChar c : s)
        if (c.unicode() < '0' || c.unicode() > '9')
            return false;
    return true;
}

} // namespace

// ---- Access key -------------------------------------------------------------------------------

bool GerarDigito(int &Digito, const QString &chave)
{
    const QString s = caracteresChave(chave);
    // On any other length Digito keeps the value the caller gave it.
    if (s.size() != 43)
        return false;
    Digito = digitoMod11(somaPesos2a9(s));
    return true;
}

void DefinirSorteioCodigoDFe(std::function<uint32_t(uint32_t)> sorteio)
{
    QMutexLocker lock(&g_sorteioMutex);
    g_sorteio = std::move(sorteio);
}

bool ValidarCodigoDFe(int AcDF, int AnDF, int ADigitos)
{
    // The code must differ from the document number, whatever the width.
    if (AcDF == AnDF)
        return false;
    // Only widths 7 and 8 have a table; for other widths the comparison above is the whole check.
    const int *tabela = ADigitos == 7 ? kProibidos7 : ADigitos == 8 ? kProibidos8 : nullptr;
    if (tabela)
        for (int i = 0; i < 20; ++i)
            if (tabela[i] == AcDF)
                return false;
    return true;
}

int GerarCodigoDFe(int AnDF, int ADigitos)
{
    // Nine digits is the most that works here: 999999999 still fits in an int, while ten nines
    // would not.
    ADigitos = qBound(1, ADigitos, 9);
    uint32_t limite = 0;
    // Builds a number of ADigitos nines. For 8 it is 99999999, and as the draw excludes its limit
    // the highest code is 99999998.
    for (int i = 0; i < ADigitos; ++i)
        limite = limite * 10 + 9;
    int codigo;
    // Draws again until the code is accepted. An installed source must therefore produce an
    // accepted value sooner or later; a constant forbidden one would keep this loop running.
    do {
        codigo = int(sortear(limite));
    } while (!ValidarCodigoDFe(codigo, AnDF, ADigitos));
    return codigo;
}

QString GerarChaveAcesso(int AUF, const QDate &ADataEmissao, const QString &ACNPJ, int ASerie, int ANumero,
                         int AtpEmi, int ACodigo, int AModelo, int ASiteAutorizador)
{
    if (ACodigo == -1 || ACodigo == 0)
        ACodigo = GerarCodigoDFe(ANumero, 8);
    else if (ACodigo < -1)
        ACodigo = 0;
    // yyMM without the calendar's formatter, which costs more than the rest of the key.
    const bool anoComum = ADataEmissao.isValid() && ADataEmissao.year() >= 0 && ADataEmissao.year() <= 9999;
    // March 2024 gives "2403". An invalid date gives empty text, which leaves the key four
    // characters short.
    const QString anoMes = anoComum ? zeros(ADataEmissao.year() % 100, 2) + zeros(ADataEmissao.month(), 2)
                                    : ADataEmissao.toString(QStringLiteral("yyMM"));
    // These fields take 2 + 4 + 14 + 2 + 3 + 9 + 1 = 35 characters, and the code part below adds
    // 8, the 43 that GerarDigito requires. An 11-digit CPF gets three zeros in front in the
    // 14-character field.
    QString chave = zeros(AUF, 2) + anoMes +
                    zeros(caracteresChave(ACNPJ), 14) + zeros(AModelo, 2) + zeros(ASerie, 3) +
                    zeros(ANumero, 9) + zeros(AtpEmi, 1);
    // With an authorising site, its digit takes the first of the eight code positions, so the
    // total length stays the same.
    if (ASiteAutorizador == -1)
        chave += zeros(ACodigo, 8);
    else
        chave += zeros(ASiteAutorizador, 1) + zeros(ACodigo, 7);
    // Starts at 0 because GerarDigito leaves it unset when the text is not 43 characters long.
    int digito = 0;
    GerarDigito(digito, chave);
    return chave + QString::number(digito);
}

QString GerarChaveAcesso(int AUF, const QDateTime &ADataEmissao, const QString &ACNPJ, int ASerie, int ANumero,
                         int AtpEmi, int ACodigo, int AModelo, int ASiteAutorizador)
{
    // Uses the calendar date in the value's own time zone; the time of day is dropped.
    return GerarChaveAcesso(AUF, ADataEmissao.date(), ACNPJ, ASerie, ANumero, AtpEmi, ACodigo, AModelo,
                            ASiteAutorizador);
}

bool ValidarChave(const QString &chave)
{
    const QString s = caracteresChave(chave);
    if (s.size() != 44 || !s[43].isDigit())
        return false;
    int digito = -1;
    // The digit is computed again from the first 43 characters and compared with the last one.
    if (!GerarDigito(digito, s.left(43)) || digito != s[43].unicode() - '0')
        return false;
    // The check digit accepts letters anywhere, so state, year and month are tested for digits
    // before being converted.
    if (!soDigitos(s.left(6)) || !ValidarCodigoUF(s.left(2).toInt()) || !ValidarAAMM(s.mid(2, 4)))
        return false;
    const QString doc = ExtrairCNPJCPFChaveAcesso(s);
    // The extractor returns 11 characters for a CPF and 14 for a CNPJ, so the length picks the
    // check.
    return doc.size() == 11 ? ValidarCPF(doc) : ValidarCNPJ(doc);
}

QString FormatarChaveAcesso(const QString &AValue)
{
    const QString s = caracteresChave(AValue);
    QString out;
    // A full key becomes 11 groups of four; the space after the last group is trimmed below.
    for (int i = 0; i < s.size(); i += 4)
        out += s.mid(i, 4) + QLatin1Char(' ');
    return out.trimmed();
}

QString FormatarNumeroDocumentoFiscal(const QString &AValue)
{
    // "1234" is padded to "000001234" and comes out as "000.001.234". Text longer than nine
    // characters keeps its first nine.
    const QString s = zeros(platform::trimControle(AValue), 9);
    return s.left(3) + QLatin1Char('.') + s.mid(3, 3) + QLatin1Char('.') + s.mid(6, 3);
}

int ExtrairUFChaveAcesso(const QString &AChave)
{
    return inteiroDe(caracteresChave(AChave).left(2));
}

QString ExtrairModeloChaveAcesso(const QString &AChave)
{
    // Offsets are counted in the text as given, so the key must come without separators or prefix.
    return AChave.mid(20, 2);
}

QString ExtrairCNPJCPFChaveAcesso(const QString &AChave)
{
    const QString s = caracteresChave(AChave);
    // Offsets in the key: model at 20, series at 22, number at 25 to 33, emission type at 34.
    const int modelo = inteiroDe(s.mid(20, 2));
    const int serie = inteiroDe(s.mid(22, 3));
    const int tpEmis = inteiroDe(s.mid(34, 1));
    bool cpf = false;
    // For these models, emission type 3 is decided by position 29, the fifth digit of the number,
    // and the other types by a series from 910 to 969. Series 920 with type 1 therefore means a
    // CPF.
    if (modelo == 55 || modelo == 65)
        cpf = (tpEmis == 3 && s.mid(29, 1) == QLatin1String("2")) || (tpEmis != 3 && serie >= 910 && serie <= 969);
    else if (modelo == 57)
        cpf = tpEmis == 3;
    else if (modelo == 58)
        cpf = serie >= 920 && serie <= 969;
    // The CPF occupies the last 11 places of the 14-character field, behind three zeros, so it
    // starts at 9 instead of 6.
    return cpf ? s.mid(9, 11) : s.mid(6, 14);
}

int ExtrairSerieChaveAcesso(const QString &AChave)
{
    const QString s = caracteresChave(AChave);
    // Model 59 has a nine-digit field where the others have the three-digit series.
    return inteiroDe(s.mid(20, 2) == QLatin1String("59") ? s.mid(22, 9) : s.mid(22, 3));
}

int ExtrairCodigoChaveAcesso(const QString &AChave)
{
    const QString s = caracteresChave(AChave);
    const QString modelo = s.mid(20, 2);
    // The code ends just before the check digit at 43 in each layout, so a shorter code starts
    // later: six digits from 37 here.
    if (modelo == QLatin1String("59"))
        return inteiroDe(s.mid(37, 6));
    // In these models position 35 holds the site digit, as GerarChaveAcesso writes it, and the
    // code keeps seven digits.
    if (modelo == QLatin1String("62") || modelo == QLatin1String("66") || modelo == QLatin1String("99"))
        return inteiroDe(s.mid(36, 7));
    return inteiroDe(s.mid(35, 8));
}

int ExtrairTipoEmissaoChaveAcesso(const QString &AChave)
{
    const QString s = caracteresChave(AChave);
    // Model 59 has no emission type at position 34, so 0 is returned for it.
    return s.mid(20, 2) == QLatin1String("59") ? 0 : inteiroDe(s.mid(34, 1));
}

int ExtrairDigitoChaveAcesso(const QString &AChave)
{
    return inteiroDe(caracteresChave(AChave).right(1));
}

// ---- Identifier checks ------------------------------------------------------------------------

bool ValidarAAMM(const QString &AAMM)
{
    if (AAMM.size() != 4 || !soDigitos(AAMM))
        return false;
    // Any two-digit year passes; only the month is limited, so "2412" is accepted and "2413" is
    // not.
    const int mes = AAMM.mid(2, 2).toInt();
    return mes >= 1 && mes <= 12;
}

bool ValidarCodigoUF(int Codigo)
{
    return platform::validaCodigoUF(Codigo);
}

bool ValidarUF(const QString &UF)
{
    static const QString lista = QStringLiteral(
        ".AC.AL.AP.AM.BA.CE.DF.ES.GO.MA.MT.MS.MG.PA.PB.PR.PE.PI.RJ.RN.RS.RO.RR.SC.SP.SE.TO.EX.");
    // The dots on both sides force a match on a whole entry, and the length test stops text such
    // as "AC.AL" from spanning two. Lower case is refused.
    return UF.size() == 2 && lista.contains(QLatin1Char('.') + UF + QLatin1Char('.'));
}

bool ValidarMunicipio(int Municipio)
{
    return platform::validaCodigoMunicipio(Municipio);
}

int ValidarCodigoPais(int iPais)
{
    static const QString lista = QStringLiteral(
        "|9946|0132|7560|0175|0230|0370|0400|0418|0434|0477|0531|0590|0639|0647|0655|0698|0728|0736|0779|0809|"
        "9950|0817|0833|0850|0876|0884|2291|0906|0973|0990|0981|1015|1058|1082|1112|0310|1155|1198|1279|1457|"
        "1414|1490|1511|1546|1376|1538|7889|1589|1600|1635|5118|7412|1651|1694|1732|1775|8885|1830|1872|1902|"
        "1937|1961|1988|1953|1996|2003|2321|7838|2356|2402|6874|2445|2399|2437|2470|2461|2453|2496|2518|7544|"
        "2534|2550|2593|8702|2674|2712|1619|2755|2810|2852|2895|2917|2933|2976|3018|3050|3093|3131|3174|1504|"
        "3379|3255|3298|3344|3310|3417|3450|3514|3557|3573|3611|3654|3727|3697|3751|3794|3832|3867|3913|3999|"
        "1508|3964|4030|4111|4200|4235|4260|4278|4316|4340|4383|4405|4421|4456|4472|4499|4502|4525|4553|4588|"
        "4618|4642|4677|3595|4723|4740|4766|4774|4855|4880|4885|4936|0930|4995|4901|5053|4944|4952|4979|4985|"
        "5010|5070|5088|5177|5215|5258|5282|5312|5355|5380|5428|5487|5568|9970|5665|5738|5754|5780|5800|5452|"
        "5762|5860|5894|5932|5991|6033|6114|6076|9903|6238|6254|6289|6408|6475|6602|6700|6750|6769|6858|6781|"
        "6777|6904|6912|6971|7102|7153|6955|6980|6998|0699|7005|7200|7056|7285|7358|7370|7315|7447|7480|7501|"
        "7595|7600|7641|7676|7706|7722|7765|7803|7919|7820|7951|8001|8109|8052|8150|8206|8230|8249|8273|8281|"
        "8311|8338|8451|8478|5517|8486|8508|8583|8630|8664|8737|8907|6653|8958|");
    // Padding matches the four-digit entries: 132 is looked up as "0132".
    const QString codigo = iPais >= 0 && iPais <= 9999 ? zeros(iPais, 4) : QString::number(iPais);
    if (lista.contains(QLatin1Char('|') + codigo + QLatin1Char('|')))
        return 1;
    if (codigo.size() < 4 || !soDigitos(codigo))
        return -1;
    // The fourth digit checks the first three, weighted 4, 3 and 2. For 1007 the sum is 4 and the
    // digit 11 - 4 = 7, so this unlisted code returns 0, while 1008 returns -1.
    const int soma = (codigo[0].unicode() - '0') * 4 + (codigo[1].unicode() - '0') * 3 + (codigo[2].unicode() - '0') * 2;
    return codigo[3].unicode() - '0' == digitoMod11(soma) ? 0 : -1;
}

bool ValidarCNPJ(const QString &numero)
{
    const QString s = caracteresChave(numero);
    // Fourteen zeros satisfy the mod-11 arithmetic, since a sum of 0 gives digit 0, so they are
    // refused explicitly.
    if (s == QLatin1String("00000000000000"))
        return false;
    return platform::validaCNPJ(s);
}

bool ValidarCPF(const QString &numero)
{
    return platform::validaCPF(numero);
}

bool ValidarCNPJouCPF(const QString &numero)
{
    const QString s = caracteresChave(numero);
    // Any length other than 11 goes to the CNPJ check, including lengths that fit neither.
    return s.size() == 11 ? ValidarCPF(s) : ValidarCNPJ(s);
}

bool ValidarIE(const QString &IE, const QString &UF)
{
    // The platform routine returns a text, and an empty one counts as valid.
    return platform::ValidarIE(IE, UF).isEmpty();
}

bool ValidarISUF(const QString &ISUF)
{
    // The ninth digit checks the first eight, weighted 9 down to 2; separators are ignored.
    const QString s = platform::soNumeros(ISUF);
    // Only the first nine digits are examined; further ones are ignored.
    if (s.size() < 9)
        return false;
    int soma = 0;
    for (int i = 0; i < 8; ++i)
        soma += (s[i].unicode() - '0') * (9 - i);
    // Remainders 0 and 1 give 11 and 10, which do not fit in one digit and become 0.
    int dv = 11 - soma % 11;
    if (dv > 9)
        dv = 0;
    return s[8].unicode() - '0' == dv;
}

bool ValidarNumeros(const QString &s)
{
    return soDigitos(s);
}

bool ValidarMod(int modelo, double versao)
{
    // Compares in rounded hundredths, so a version held as 3.9999999 still counts as 4.00. Model 2
    // is accepted from 4.00 on.
    if (qRound(versao * 100) >= 400)
        return modelo == 1 || modelo == 2;
    return modelo == 1;
}

bool ValidarCListServ(int cListServ)
{
    // The number is searched with a bar on each side, so 10 does not match inside 101. The doubled
    // bars do not affect this, as a code's text is not empty.
    static const QString lista = QStringLiteral(
        "|101|102|103|104|105|106|107|108|201|302|303||304|305|401|402|403|404|405|406|407|408|409||410|411|412|"
        "413|414|415|416|417|418|419|420||421|422|423|501|502|503|504|505|506|507|508||509|601|602|603|604|605|"
        "701|702|703|704|705||706|707|708|709|710|711|712|713|716|717|718||719|720|721|722|801|802|901|902|903||"
        "1001|1002|1003|1004|1005|1006|1007|1008|1009|1010|1101||1102|1103|1104|1201|1202|1203|1204|1205|1206|"
        "1207|1208||1209|1210|1211|1212|1213|1214|1215|1216|1217|1302|1303||1304|1305|1401|1402|1403|1404|1405|"
        "1406|1407|1408|1409||1410|1411|1412|1413|1501|1502|1503|1504|1505|1506|1507||1508|1509|1510|1511|1512|"
        "1513|1514|1515|1516|1517|1518||1601|1701|1702|1703|1704|1705|1706|1708|1709|1710|1711||1712|1713|1714|"
        "1715|1716|1717|1718|1719|1720|1721|1722||1723|1724|1801|1901|2001|2002|2003|2101|2201|2301|2401||2501|"
        "2502|2503|2504|2601|2701|2801|2901|3001|3101|3201||3301|3401|3501|3601|3701|3801|3901|4001|");
    return lista.contains(QLatin1Char('|') + QString::number(cListServ) + QLatin1Char('|'));
}

namespace {
int anoCorrente2()
{
    return QDate::currentDate().year() % 100;
}
// Distance between two two-digit years, across the turn of the century.
int distanciaAnos(int a, int b)
{
    // Years 99 and 01 differ by 98, and 100 - 98 gives the real distance of 2.
    const int d = qAbs(a - b);
    return qMin(d, 100 - d);
}
} // namespace

bool ValidaRE(const QString &RE)
{
    // An empty value and twelve zeros both count as "not informed" and pass without further
    // checks.
    if (RE.isEmpty() || RE == QLatin1String("000000000000"))
        return true;
    if (RE.size() != 12 || !soDigitos(RE))
        return false;
    // The first two digits are a year and may be at most one away from the current one.
    if (distanciaAnos(RE.left(2).toInt(), anoCorrente2()) > 1)
        return false;
    // The last three digits are a sequence that must not be 000.
    const int seq = RE.right(3).toInt();
    return seq >= 1 && seq <= 999;
}

bool ValidaDrawback(const QString &Drawback)
{
    QString s = platform::soNumeros(Drawback);
    // The 11-digit form carries a four-digit year; dropping two digits turns 2024 into 24 and
    // leaves the nine-digit form.
    if (s.size() == 11)
        s = s.mid(2);
    if (s.size() != 9)
        return false;
    // Two years of distance are allowed here, against one in ValidaRE.
    if (distanciaAnos(s.left(2).toInt(), anoCorrente2()) > 2)
        return false;
    // Eight digits use the weights 2 to 9 exactly once each, and the ninth digit must match the
    // result.
    return s[8].unicode() - '0' == digitoMod11(somaPesos2a9(s.left(8)));
}

bool ValidaRECOPI(const QString &RECOPI)
{
    if (RECOPI.size() != 20 || !soDigitos(RECOPI))
        return false;
    // Check digit of the first n digits. The weights grow from 1 at the rightmost digit up to n,
    // without starting over at 9 as in somaPesos2a9.
    auto digito = [&](int n) {
        int soma = 0;
        for (int i = n - 1, peso = 1; i >= 0; --i, ++peso)
            soma += (RECOPI[i].unicode() - '0') * peso;
        return digitoMod11(soma);
    };
    // The second digit also covers the first one, so it is computed over 19 digits.
    return RECOPI[18].unicode() - '0' == digito(18) && RECOPI[19].unicode() - '0' == digito(19);
}

bool ValidaNVE(const QString &NVE)
{
    if (NVE.size() != 6)
        return false;
    auto letra = [](QChar c) {
        return (c.unicode() >= 'A' && c.unicode() <= 'Z') || (c.unicode() >= 'a' && c.unicode() <= 'z');
    };
    // Two ASCII letters in either case followed by four digits, as in "AB1234".
    return letra(NVE[0]) && letra(NVE[1]) && soDigitos(NVE.mid(2));
}

// ---- XML helpers ------------------------------------------------------------------------------

bool XmlEstaAssinado(const QString &AXML)
{
    // A plain text search: it ignores case and finds any unprefixed element whose name begins with
    // "signature", but not one with a namespace prefix.
    return AXML.toLower().contains(QLatin1String("<signature"));
}

QString SignatureElement(const QString &URI, bool AddX509Data, const QString &IdSignature, TSSLDgst Digest,
                         const QString &IdSignatureValue)
{
    // Ordinals of the digest enumeration: dgstSHA256 = 6, dgstSHA512 = 7.
    const int d = static_cast<int>(Digest);
    QString metodoAssinatura, metodoDigest;
    if (d == 6) {
        metodoAssinatura = QStringLiteral("http://www.w3.org/2001/04/xmldsig-more#rsa-sha256");
        metodoDigest = QStringLiteral("http://www.w3.org/2001/04/xmlenc#sha256");
    } else if (d == 7) {
        metodoAssinatura = QStringLiteral("http://www.w3.org/2001/04/xmldsig-more#rsa-sha512");
        metodoDigest = QStringLiteral("http://www.w3.org/2001/04/xmlenc#sha512");
    } else {
        // Every other digest value falls back to SHA-1.
        metodoAssinatura = QStringLiteral("http://www.w3.org/2000/09/xmldsig#rsa-sha1");
        metodoDigest = QStringLiteral("http://www.w3.org/2000/09/xmldsig#sha1");
    }
    const QString c14n = QStringLiteral("http://www.w3.org/TR/2001/REC-xml-c14n-20010315");
    // IdSignature is pasted in directly after the namespace, so it must bring its own leading
    // space.
    QString x = QStringLiteral("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"") + IdSignature + QLatin1Char('>');
    // The children of SignedInfo follow the order that the XML signature schema fixes; moving them
    // would make the template invalid.
    x += QStringLiteral("<SignedInfo>");
    x += QStringLiteral("<CanonicalizationMethod Algorithm=\"") + c14n + QStringLiteral("\" />");
    x += QStringLiteral("<SignatureMethod Algorithm=\"") + metodoAssinatura + QStringLiteral("\" />");
    // An empty URI refers to the whole document, otherwise to the element with that Id.
    x += QStringLiteral("<Reference URI=\"") + (URI.isEmpty() ? QString() : QLatin1Char('#') + URI) + QStringLiteral("\">");
    x += QStringLiteral("<Transforms>");
    x += QStringLiteral("<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\" />");
    x += QStringLiteral("<Transform Algorithm=\"") + c14n + QStringLiteral("\" />");
    x += QStringLiteral("</Transforms>");
    x += QStringLiteral("<DigestMethod Algorithm=\"") + metodoDigest + QStringLiteral("\" />");
    // Left empty, like SignatureValue and the certificate, for the signer to fill.
    x += QStringLiteral("<DigestValue></DigestValue>");
    x += QStringLiteral("</Reference>");
    x += QStringLiteral("</SignedInfo>");
    x += QStringLiteral("<SignatureValue") + IdSignatureValue + QStringLiteral("></SignatureValue>");
    x += QStringLiteral("<KeyInfo>");
    if (AddX509Data)
        x += QStringLiteral("<X509Data><X509Certificate></X509Certificate></X509Data>");
    x += QStringLiteral("</KeyInfo>");
    x += QStringLiteral("</Signature>");
    return x;
}

QString EncontrarURI(const QByteArray &AXML, const QString &docElement, const QString &IdAttr)
{
    const QByteArray atributo = IdAttr.isEmpty() ? QByteArrayLiteral("Id") : IdAttr.toUtf8();
    qsizetype inicio = 0;
    if (!docElement.isEmpty()) {
        // Matches the start of a tag name, so a longer name that begins with docElement is found
        // as well.
        inicio = AXML.indexOf(QByteArray('<' + docElement.toUtf8()));
        if (inicio < 0)
            return {};
    }
    // Takes the first occurrence at or after that position, even when it belongs to a nested
    // element. A missing element or attribute returns empty text and is not an error.
    const qsizetype p = AXML.indexOf(QByteArray(atributo + '='), inicio);
    if (p < 0)
        return {};
    // For Id="X12" starting at 0 the search begins at 3, the quotes are found at 3 and 7, and the
    // three bytes between them are returned.
    const qsizetype a1 = AXML.indexOf('"', p + atributo.size() + 1);
    if (a1 < 0)
        throw EDAZuDFeException(QStringLiteral("Não encontrei inicio do URI: aspas inicial"));
    const qsizetype a2 = AXML.indexOf('"', a1 + 1);
    if (a2 < 0)
        throw EDAZuDFeException(QStringLiteral("Não encontrei inicio do URI: aspas final"));
    return QString::fromUtf8(AXML.constData() + a1 + 1, a2 - a1 - 1);
}

QString ObterDFeXML(const QString &AXML, const QString &Grupo, const QString &NameSpace)
{
    QString resultado;
    const QString fim = QStringLiteral("</") + Grupo + QLatin1Char('>');
    // First try: the element declares a namespace right after its name. It is then copied
    // unchanged, closing tag included.
    const int p = AXML.indexOf(QLatin1Char('<') + Grupo + QStringLiteral(" xmlns"));
    if (p >= 0) {
        const int f = AXML.indexOf(fim, p);
        if (f >= 0)
            resultado = AXML.mid(p, f + fim.size() - p);
    }
    if (resultado.isEmpty()) {
        // Without its own namespace declaration: wrap the content in an element that has it.
        int i = -1;
        int from = 0;
        // Skips longer names that share the prefix: looking for "NFe", it passes over "NFeProc",
        // because the next character must be a closing bracket or white space.
        while ((i = AXML.indexOf(QLatin1Char('<') + Grupo, from, Qt::CaseInsensitive)) >= 0) {
            const int after = i + 1 + Grupo.size();
            if (after < AXML.size() && (AXML[after] == QLatin1Char('>') || AXML[after].isSpace()))
                break;
            from = i + 1;
        }
        if (i >= 0) {
            const int abre = AXML.indexOf(QLatin1Char('>'), i);
            const int f = AXML.indexOf(fim, abre, Qt::CaseInsensitive);
            // Only the content is copied, so attributes of the original opening tag are lost, and
            // both tags take the spelling of Grupo.
            if (abre >= 0 && f >= 0)
                resultado = QLatin1Char('<') + Grupo + QStringLiteral(" xmlns=\"") + NameSpace + QStringLiteral("\">") +
                            AXML.mid(abre + 1, f - abre - 1) + fim;
        }
    }
    // An XML declaration found in the source is put in front, so the extracted text keeps its
    // stated version and encoding.
    if (!resultado.isEmpty()) {
        const int d = AXML.indexOf(QLatin1String("<?xml"));
        if (d >= 0) {
            const int df = AXML.indexOf(QLatin1String("?>"), d);
            if (df >= 0)
                resultado.prepend(AXML.mid(d, df + 2 - d));
        }
    }
    return resultado;
}

QString CalcularHashCSRT(const QString &ACSRT, const QString &AChave)
{
    // The hash is taken over bytes, so the encoding is part of the result: another one would
    // change it for characters outside ASCII. The CSRT must come before the key.
    const QByteArray dados = platform::paraWindows1252(ACSRT + AChave);
    return QString::fromLatin1(QCryptographicHash::hash(dados, QCryptographicHash::Sha1).toBase64());
}

QString ExecutarAjusteTagNro(bool Corrigir, const QString &Nro)
{
    QString r = platform::trimControle(Nro);
    // Pads numbers of one or two digits to three: "5" becomes "005" and "12" becomes "012".
    // Longer, empty or non-numeric text is only trimmed, as is everything when Corrigir is false.
    if (Corrigir && soDigitos(r)) {
        if (r.size() == 1)
            r = QStringLiteral("00") + r;
        else if (r.size() == 2)
            r = QStringLiteral("0") + r;
    }
    return r;
}

} // namespace dfe
