/*
 * Turns scale-label barcodes into a product code plus a weight or a total, by one of two rules.
 * The mask rule verifies the check digit, cuts out the runs the mask marks, then uses the
 * callback's unit price to derive the total from the weight or the weight from the total. The
 * width rule cuts by fixed widths and leaves price and unit conversion to the last two functions.
 */
#include "platform/DAZuInStore.h"

namespace platform {

namespace {

bool soDigitos(const QString &s)
{
    if (s.isEmpty())
        return false;
    for (const QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// The run of the mask letter: from its first position, as long as its count; empty when absent.
QString trecho(const QString &mascara, const QString &etiqueta, QChar letra)
{
    // The positions of a letter must be adjacent, because the count covers the whole mask.
    const int ini = mascara.indexOf(letra);
    if (ini < 0)
        return {};
    return etiqueta.mid(ini, mascara.count(letra));
}

// An absent run arrives as empty text and gives 0, which Desmembrar treats as no weight or no
// total.
qint64 numero(const QString &s)
{
    bool ok = false;
    const qint64 n = s.toLongLong(&ok);
    return ok ? n : 0;
}

} // namespace

int DigitoEAN13(const QString &doze)
{
    if (doze.size() != 12 || !soDigitos(doze))
        return -1;
    int soma = 0;
    for (int i = 0; i < 12; ++i)
        soma += (doze[i].unicode() - '0') * (i % 2 == 0 ? 1 : 3);
    // For 212340001250 the weighted sum is 32, so the digit is 8; the outer modulo turns 10 into
    // 0.
    return (10 - soma % 10) % 10;
}

bool EAN13Valido(const QString &codigo)
{
    return codigo.size() == 13 && soDigitos(codigo) && DigitoEAN13(codigo.left(12)) == codigo[12].unicode() - '0';
}

QString TDAZuInStore::Prefixo() const
{
    const QString m = Codificacao.toUpper();
    const int c = m.indexOf(QLatin1Char('C'));
    return c < 0 ? m : m.left(c);
}

EtiquetaDesmembrada TDAZuInStore::Desmembrar(const QString &etiqueta) const
{
    const QString m = Codificacao.trimmed().toUpper();
    if (m.size() < 13 || !m.contains(QLatin1Char('C')))
        throw EDAZuInStoreException(QStringLiteral("Codificação inválida!"));
    const QString e = etiqueta.trimmed();
    if (e.size() != 13 || !soDigitos(e))
        throw EDAZuInStoreException(QStringLiteral("Código EAN13 inválido!"));
    if (!EAN13Valido(e))
        throw EDAZuInStoreException(QStringLiteral("Digito verificador do código EAN13 inválido!"));

    EtiquetaDesmembrada r;
    r.codigo = trecho(m, e, QLatin1Char('C'));
    r.peso = Quantity::fromRaw(numero(trecho(m, e, QLatin1Char('P'))));
    r.total = Currency::fromCents(numero(trecho(m, e, QLatin1Char('T'))));
    const Currency preco = OnGetPrecoUnitario ? OnGetPrecoUnitario(r.codigo) : Currency();
    // Under the default mask, 2123400012508 gives code 1234 and total 12.50; at a price of 25.00
    // the weight becomes 0.500.
    if (preco > Currency()) {
        if (r.peso > Quantity())
            r.total = (r.peso * preco).round2();
        else if (r.total > Currency())
            r.peso = Quantity::fromRaw(divRound(__int128(r.total.raw()) * Quantity::Scale, preco.raw(), RoundMode::HalfAwayFromZero));
    }
    return r;
}

std::optional<EtiquetaLargura> LeEtiquetaLargura(const QString &texto, const RegraEtiquetaLargura &regra)
{
    const QString t = texto.trimmed();
    // The width tests come first so that t[0] exists when it is read.
    if (regra.largura <= 0 || t.size() != regra.largura || t[0] != QChar(QLatin1Char('0' + regra.digitoInicial % 10)))
        return std::nullopt;
    bool ok = false;
    EtiquetaLargura r;
    r.peso = regra.peso;
    r.codigo = t.mid(1, regra.larguraProduto).toInt(&ok);
    // With widths 13 and 6 this takes the five digits at positions 7 to 11, leaving out the
    // label's last digit.
    const QString valor = t.mid(regra.larguraProduto + 1, t.size() - regra.larguraProduto - 2);
    bool okValor = false;
    const qint64 v = valor.toLongLong(&okValor);
    // toLongLong accepts a sign, so soDigitos is needed as well.
    if (!ok || !okValor || !soDigitos(valor))
        throw EDAZuInStoreException(QStringLiteral("Informações inválidas!"));
    if (regra.peso)
        r.quantidade = Quantity::fromRaw(v);
    else
        r.total = Currency::fromCents(v);
    return r;
}

Quantity QuantidadeDoTotal(Currency total, Currency precoUnitario)
{
    if (precoUnitario <= Currency())
        throw EDAZuInStoreException(QStringLiteral("Erro ao calcular quantidade!"));
    // The 128-bit product keeps the scaling from overflowing; 10.00 at 3.00 gives 3.333.
    return Quantity::fromRaw(divRound(__int128(total.raw()) * Quantity::Scale, precoUnitario.raw(), RoundMode::HalfAwayFromZero));
}

Quantity QuantidadeUnidade(Quantity q, const QString &unidade)
{
    const QString u = unidade.trimmed().toUpper();
    // Three pieces read as 0.003 become 3.000.
    if ((u == QLatin1String("UN") || u == QLatin1String("PC")) && q < Quantity::fromInt(1))
        return Quantity::fromRaw(q.raw() * 1000);
    return q;
}

} // namespace platform
