#include "platform/ValidadorIE.h"

#include <initializer_list>

namespace platform {

namespace {

int dig(const QString &s, int i)
{
    return s.at(i).unicode() - '0';
}

// Sum of the first n digits weighted 2, 3, ... pesoMax from the n-th digit leftwards, cycling.
int somaCiclica(const QString &s, int n, int pesoMax)
{
    int soma = 0;
    int peso = 2;
    for (int i = n - 1; i >= 0; --i) {
        soma += dig(s, i) * peso;
        peso = peso == pesoMax ? 2 : peso + 1;
    }
    return soma;
}

// Sum of the digits from `inicio` weighted by the list, left to right.
int somaPesos(const QString &s, std::initializer_list<int> pesos, int inicio = 0)
{
    int soma = 0;
    int i = inicio;
    for (int p : pesos)
        soma += dig(s, i++) * p;
    return soma;
}

// 11 minus the remainder; 0 when the remainder is 0 or 1.
int mod11(int soma)
{
    const int resto = soma % 11;
    return resto < 2 ? 0 : 11 - resto;
}

// 11 minus the remainder, keeping only the units (10 -> 0, 11 -> 1).
int mod11Unidade(int soma)
{
    return (11 - soma % 11) % 10;
}

// Remainder of ten times the sum; 10 becomes 0.
int mod11Vezes10(int soma)
{
    const int resto = (soma * 10) % 11;
    return resto == 10 ? 0 : resto;
}

bool comeca(const QString &s, std::initializer_list<const char *> prefixos)
{
    for (const char *p : prefixos)
        if (s.startsWith(QLatin1String(p)))
            return true;
    return false;
}

const QString kTamanho = QStringLiteral("Inscrição Estadual com tamanho inválido para a UF");
const QString kInicio = QStringLiteral("Inscrição Estadual com início inválido para a UF");
const QString kDigito = QStringLiteral("Dígito verificador da Inscrição Estadual inválido");

// Nine digits: eight and a mod-11 digit weighted 9 down to 2.
QString nove(const QString &s)
{
    if (s.size() != 9)
        return kTamanho;
    return dig(s, 8) == mod11(somaCiclica(s, 8, 9)) ? QString() : kDigito;
}

// Thirteen digits, two mod-11 digits (weights 2 to 9 cycling from the right).
QString trezeDuplo(const QString &s)
{
    if (s.size() != 13)
        return kTamanho;
    if (dig(s, 11) != mod11(somaCiclica(s, 11, 9)) || dig(s, 12) != mod11(somaCiclica(s, 12, 9)))
        return kDigito;
    return {};
}

QString ac(const QString &s)
{
    if (s.size() != 13)
        return kTamanho;
    if (!s.startsWith(QLatin1String("01")))
        return kInicio;
    return trezeDuplo(s);
}

QString al(const QString &s)
{
    if (s.size() != 9)
        return kTamanho;
    if (!s.startsWith(QLatin1String("24")))
        return kInicio;
    return dig(s, 8) == mod11Vezes10(somaCiclica(s, 8, 9)) ? QString() : kDigito;
}

QString ap(const QString &s)
{
    if (s.size() != 9)
        return kTamanho;
    if (!s.startsWith(QLatin1String("03")))
        return kInicio;
    const int base = s.left(8).toInt();
    int p = 0;
    int d = 0;
    if (base <= 3017000) {
        p = 5;
    } else if (base <= 3019022) {
        p = 9;
        d = 1;
    }
    int dv = 11 - (p + somaCiclica(s, 8, 9)) % 11;
    if (dv == 10)
        dv = 0;
    else if (dv == 11)
        dv = d;
    return dig(s, 8) == dv ? QString() : kDigito;
}

QString ba(const QString &s)
{
    if (s.size() != 8 && s.size() != 9)
        return kTamanho;
    const int n = s.size() - 2; // digits before the two check digits
    const int escolha = dig(s, s.size() == 8 ? 0 : 1);
    const bool modulo10 = escolha != 6 && escolha != 7 && escolha != 9;
    auto calc = [modulo10](int soma) {
        if (modulo10) {
            const int resto = soma % 10;
            return resto == 0 ? 0 : 10 - resto;
        }
        return mod11(soma);
    };
    // The last digit is computed first, then the one before it over the base plus that digit.
    const int d2 = calc(somaCiclica(s, n, 9));
    QString comD2 = s.left(n);
    comD2.append(QChar(char16_t(u'0' + d2)));
    const int d1 = calc(somaCiclica(comD2, n + 1, 9));
    return dig(s, n) == d1 && dig(s, n + 1) == d2 ? QString() : kDigito;
}

QString df(const QString &s)
{
    if (s.size() != 13)
        return kTamanho;
    if (!comeca(s, {"07", "08"}))
        return kInicio;
    return trezeDuplo(s);
}

QString go(const QString &s)
{
    if (s.size() != 9)
        return kTamanho;
    const int prefixo = s.left(2).toInt();
    if (prefixo != 10 && prefixo != 11 && prefixo != 15 && (prefixo < 20 || prefixo > 29))
        return kInicio;
    const int base = s.left(8).toInt();
    if (base == 11094402 && (dig(s, 8) == 0 || dig(s, 8) == 1))
        return {};
    const int resto = somaCiclica(s, 8, 9) % 11;
    int dv = 11 - resto;
    if (resto == 0)
        dv = 0;
    else if (resto == 1)
        dv = base >= 10103105 && base <= 10119997 ? 1 : 0;
    return dig(s, 8) == dv ? QString() : kDigito;
}

QString ma(const QString &s)
{
    if (s.size() != 9)
        return kTamanho;
    if (!s.startsWith(QLatin1String("12")))
        return kInicio;
    return nove(s);
}

QString ms(const QString &s)
{
    if (s.size() != 9)
        return kTamanho;
    if (!comeca(s, {"28", "50"}))
        return kInicio;
    return nove(s);
}

QString mt(const QString &s)
{
    // Eleven digits; shorter forms are the same number without its leading zeros.
    if (s.size() < 9 || s.size() > 11)
        return kTamanho;
    const QString t = QString(11 - s.size(), u'0') + s;
    return dig(t, 10) == mod11(somaCiclica(t, 10, 9)) ? QString() : kDigito;
}

QString mg(const QString &s)
{
    if (s.size() != 13)
        return kTamanho;
    // First digit: a zero goes in after the 3-digit city code; weights 1, 2, 1, 2 ... from the left,
    // adding the digits of each product; the digit completes the sum to the next ten.
    const QString base = s.left(3) + QLatin1Char('0') + s.mid(3, 8);
    int soma = 0;
    for (int i = 0; i < 12; ++i) {
        const int produto = dig(base, i) * (i % 2 == 0 ? 1 : 2);
        soma += produto / 10 + produto % 10;
    }
    const int d1 = (10 - soma % 10) % 10;
    if (dig(s, 11) != d1)
        return kDigito;
    // Second digit: weights 2 to 11 cycling from the right over the first twelve.
    return dig(s, 12) == mod11(somaCiclica(s, 12, 11)) ? QString() : kDigito;
}

QString pa(const QString &s)
{
    if (s.size() != 9)
        return kTamanho;
    if (!s.startsWith(QLatin1String("15")))
        return kInicio;
    return nove(s);
}

QString pr(const QString &s)
{
    if (s.size() != 10)
        return kTamanho;
    if (dig(s, 8) != mod11(somaCiclica(s, 8, 7)) || dig(s, 9) != mod11(somaCiclica(s, 9, 7)))
        return kDigito;
    return {};
}

QString pe(const QString &s)
{
    if (s.size() == 9) {
        if (dig(s, 7) != mod11(somaCiclica(s, 7, 9)) || dig(s, 8) != mod11(somaCiclica(s, 8, 9)))
            return kDigito;
        return {};
    }
    if (s.size() == 14) {
        // Former registration: one digit over thirteen.
        const int soma = somaPesos(s, {5, 4, 3, 2, 1, 9, 8, 7, 6, 5, 4, 3, 2});
        return dig(s, 13) == mod11Unidade(soma) ? QString() : kDigito;
    }
    return kTamanho;
}

QString rj(const QString &s)
{
    if (s.size() != 8)
        return kTamanho;
    return dig(s, 7) == mod11(somaCiclica(s, 7, 7)) ? QString() : kDigito;
}

QString rn(const QString &s)
{
    if (s.size() != 9 && s.size() != 10)
        return kTamanho;
    if (!s.startsWith(QLatin1String("20")))
        return kInicio;
    const int n = s.size() - 1;
    return dig(s, n) == mod11Vezes10(somaCiclica(s, n, 10)) ? QString() : kDigito;
}

QString rs(const QString &s)
{
    if (s.size() != 10)
        return kTamanho;
    return dig(s, 9) == mod11(somaCiclica(s, 9, 9)) ? QString() : kDigito;
}

QString ro(const QString &s)
{
    if (s.size() == 14)
        return dig(s, 13) == mod11Unidade(somaCiclica(s, 13, 9)) ? QString() : kDigito;
    if (s.size() == 9) {
        // Former registration: 3-digit city code, five digits and one digit over those five.
        const int soma = somaPesos(s, {6, 5, 4, 3, 2}, 3);
        return dig(s, 8) == mod11Unidade(soma) ? QString() : kDigito;
    }
    return kTamanho;
}

QString rr(const QString &s)
{
    if (s.size() != 9)
        return kTamanho;
    if (!s.startsWith(QLatin1String("24")))
        return kInicio;
    return dig(s, 8) == somaPesos(s, {1, 2, 3, 4, 5, 6, 7, 8}) % 9 ? QString() : kDigito;
}

// Units of the remainder of eleven.
int restoUnidade(int soma)
{
    return soma % 11 % 10;
}

QString sp(const QString &s)
{
    if (s.startsWith(u'P')) {
        // Rural producer: P, then 0MMMSSSS, the digit over those eight, and three digits.
        const QString t = s.mid(1);
        if (t.size() != 12)
            return kTamanho;
        return dig(t, 8) == restoUnidade(somaPesos(t, {1, 3, 4, 5, 6, 7, 8, 10})) ? QString() : kDigito;
    }
    if (s.size() != 12)
        return kTamanho;
    if (dig(s, 8) != restoUnidade(somaPesos(s, {1, 3, 4, 5, 6, 7, 8, 10})))
        return kDigito;
    return dig(s, 11) == restoUnidade(somaCiclica(s, 11, 10)) ? QString() : kDigito;
}

QString to(const QString &s)
{
    if (s.size() == 9)
        return nove(s);
    if (s.size() != 11)
        return kTamanho;
    // Former form: digits 3-4 are the category and stay out of the sum.
    const QString categoria = s.mid(2, 2);
    if (categoria != QLatin1String("01") && categoria != QLatin1String("02") && categoria != QLatin1String("03")
        && categoria != QLatin1String("99"))
        return kInicio;
    const QString base = s.left(2) + s.mid(4, 6);
    return dig(s, 10) == mod11(somaCiclica(base, 8, 9)) ? QString() : kDigito;
}

using Regra = QString (*)(const QString &);

Regra regraDa(const QString &uf)
{
    static const struct {
        const char *uf;
        Regra regra;
    } regras[] = {
        {"AC", ac}, {"AL", al}, {"AP", ap}, {"AM", nove}, {"BA", ba}, {"CE", nove}, {"DF", df},
        {"ES", nove}, {"GO", go}, {"MA", ma}, {"MT", mt}, {"MS", ms}, {"MG", mg}, {"PA", pa},
        {"PB", nove}, {"PR", pr}, {"PE", pe}, {"PI", nove}, {"RJ", rj}, {"RN", rn}, {"RS", rs},
        {"RO", ro}, {"RR", rr}, {"SC", nove}, {"SP", sp}, {"SE", nove}, {"TO", to},
    };
    for (const auto &r : regras)
        if (uf == QLatin1String(r.uf))
            return r.regra;
    return nullptr;
}

} // namespace

QString ValidarIE(const QString &ie, const QString &uf)
{
    const QString sigla = uf.trimmed().toUpper();
    const Regra regra = regraDa(sigla);
    if (!regra)
        return QStringLiteral("UF inválida para a Inscrição Estadual: ") + uf.trimmed();

    if (ie.trimmed().toUpper() == QLatin1String("ISENTO"))
        return {};

    QString s;
    s.reserve(ie.size());
    for (QChar c : ie) {
        if (c == u'.' || c == u'/' || c == u'-' || c.isSpace())
            continue;
        if (c.isDigit() && c.unicode() < 128) {
            s.append(c);
            continue;
        }
        if (sigla == QLatin1String("SP") && s.isEmpty() && (c == u'P' || c == u'p')) {
            s.append(QLatin1Char('P'));
            continue;
        }
        return QStringLiteral("Inscrição Estadual com caracteres inválidos");
    }
    if (s.isEmpty())
        return QStringLiteral("Inscrição Estadual não informada");
    return regra(s);
}

} // namespace platform
