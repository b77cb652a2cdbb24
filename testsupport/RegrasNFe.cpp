/*
 * Turns the XML of an NF-e or NFC-e into a LeituraNFe of plain texts, then recomputes its amounts
 * and lists the mismatches as Rejeicao entries. Texts become numbers only while the rules run,
 * through decimalEscalado, so an absent field weighs the same as a zero in a sum. Amounts are
 * __int128 integers, which lets totals be compared by plain equality without floating-point drift.
 * A breach does not stop the checks: the list grows in the order the rules run, moments first,
 * then items, totals, document total and payments.
 */
#include "testsupport/RegrasNFe.h"

#include <QStringList>
#include <QXmlStreamReader>

namespace testsupport {

namespace {

// 1 is held as 10000000000 and 0.01 as 100000000. Both sides of a sum or comparison must carry
// this scale. A product of two amounts carries twenty decimals until vezes divides it back, so it
// fits __int128 up to a real value of about 1.7e18.
constexpr int kCasas = 10; // every amount below is an integer of ten decimals

// Stays in integers so that the scale is exact. Zero or a negative n gives 1, and 38 is the
// largest n whose power fits __int128.
__int128 pot10(int n)
{
    __int128 r = 1;
    while (n-- > 0)
        r *= 10;
    return r;
}

// An absent key reads as an empty text and so as 0, which lets the rules add optional fields
// without testing for them.
__int128 v(const QMap<QString, QString> &m, const char *campo)
{
    return decimalEscalado(m.value(QString::fromLatin1(campo)), kCasas);
}

__int128 abs128(__int128 x) { return x < 0 ? -x : x; }

// Text for the rejection messages only: it cuts to two decimals without rounding, so 9.9999 shows
// as 9.99. The comparisons use the full value, and a difference below a cent may not be visible in
// the message.
QString texto(__int128 x)
{
    // The sign is kept apart because an integer part of 0 would lose it: -0.50 splits into 0 and
    // 50.
    const bool neg = x < 0;
    x = abs128(x);
    const __int128 um = pot10(kCasas);
    const qint64 inteiro = qint64(x / um);
    const qint64 centavos = qint64((x % um) / pot10(kCasas - 2));
    return QStringLiteral("%1%2.%3").arg(neg ? QStringLiteral("-") : QString()).arg(inteiro).arg(centavos, 2, 10, QLatin1Char('0'));
}

// a x b, both of ten decimals, back to ten decimals (truncated: only compared against a cent of tolerance).
__int128 vezes(__int128 a, __int128 b) { return a * b / pot10(kCasas); }

const __int128 kCentavo = pot10(kCasas - 2);

} // namespace

// Works on the digits, never through double. With casas 2, "12.3456" becomes "12" and "34", then
// 1234; "-1.5" becomes -150. Extra decimals are cut, not rounded.
__int128 decimalEscalado(const QString &t, int casas)
{
    QString s = t.trimmed();
    if (s.isEmpty())
        return 0;
    bool neg = false;
    if (s.startsWith(QLatin1Char('-'))) {
        neg = true;
        s.remove(0, 1);
    }
    const qsizetype ponto = s.indexOf(QLatin1Char('.'));
    const QString inteiro = ponto < 0 ? s : s.left(ponto);
    QString fracao = ponto < 0 ? QString() : s.mid(ponto + 1);
    // Cutting and padding to exactly `casas` digits is what sets the scale: "5" with two decimals
    // becomes "500" once joined to its integer part.
    fracao = fracao.left(casas).leftJustified(casas, QLatin1Char('0'));
    __int128 r = 0;
    const QString digitos = inteiro + fracao;
    for (QChar c : digitos) {
        // One bad character voids the whole number instead of keeping the digits before it. A
        // comma, a plus sign or an exponent in the integer part gives 0.
        if (!c.isDigit())
            return 0;
        r = r * 10 + (c.unicode() - u'0');
    }
    return neg ? -r : r;
}

// Walks the XML once, with `caminho` as the stack of open elements, since the same field name
// occurs in several groups and only its ancestors tell them apart. A repeated field keeps its last
// value. Malformed XML ends the loop, and what was read up to there is returned.
LeituraNFe LeituraNFe::ler(const QByteArray &xml)
{
    LeituraNFe d;
    QXmlStreamReader r(xml);
    QStringList caminho;
    // Points into d.itens while a det is open and is null outside it. A later append may move the
    // list's elements, so the pointer is taken again after each append.
    Item *item = nullptr;
    Pagamento *pag = nullptr;
    while (!r.atEnd()) {
        const QXmlStreamReader::TokenType t = r.readNext();
        if (t == QXmlStreamReader::StartElement) {
            const QString nome = r.name().toString();
            // Read before the new name is pushed; afterwards last() would be the element itself.
            const QString pai = caminho.isEmpty() ? QString() : caminho.last();
            caminho << nome;
            if (nome == QLatin1String("infNFe"))
                d.lido = true;
            if (nome == QLatin1String("det")) {
                d.itens.append(Item());
                item = &d.itens.last();
            } else if (nome == QLatin1String("detPag")) {
                d.pagamentos.append(Pagamento());
                pag = &d.pagamentos.last();
            } else if (nome == QLatin1String("card") && pag) {
                pag->cartao = true;
            } else if (item && pai == QLatin1String("ICMS")) {
                item->grupoICMS = nome;
            }
            continue;
        }
        if (t == QXmlStreamReader::EndElement) {
            // Popping on each end tag keeps the stack in step with the document, so the text that
            // follows is matched to the right parent.
            const QString nome = caminho.isEmpty() ? QString() : caminho.takeLast();
            if (nome == QLatin1String("det"))
                item = nullptr;
            else if (nome == QLatin1String("detPag"))
                pag = nullptr;
            continue;
        }
        // The parent is looked up two places from the top, so text needs at least two open
        // elements.
        if (t != QXmlStreamReader::Characters || caminho.size() < 2)
            continue;
        // The order of the tests below matters little to the totals and the items: ICMSTot is
        // matched by parent, while the tax fields need an open item. PIS, COFINS and IPI values
        // may sit one group deeper, as in PIS/PISAliq/vPIS, so any ancestor will do; whole names
        // are compared, which keeps PISST out of PIS.
        const QString campo = caminho.last();
        const QString pai = caminho.at(caminho.size() - 2);
        const QString valor = r.text().toString();
        if (pai == QLatin1String("ide"))
            d.ide.insert(campo, valor);
        else if (pai == QLatin1String("ICMSTot"))
            d.icmsTot.insert(campo, valor);
        else if (pai == QLatin1String("pag") && campo == QLatin1String("vTroco"))
            d.vTroco = valor;
        else if (pag && pai == QLatin1String("detPag")) {
            if (campo == QLatin1String("tPag"))
                pag->tPag = valor;
            else if (campo == QLatin1String("xPag"))
                pag->xPag = valor;
            else if (campo == QLatin1String("vPag"))
                pag->vPag = valor;
        } else if (item && pai == QLatin1String("prod"))
            item->prod.insert(campo, valor);
        else if (item && caminho.size() >= 3 && caminho.at(caminho.size() - 3) == QLatin1String("ICMS"))
            item->icms.insert(campo, valor);
        else if (item && campo == QLatin1String("vPIS") && caminho.contains(QLatin1String("PIS")))
            item->vPIS = valor;
        else if (item && campo == QLatin1String("vCOFINS") && caminho.contains(QLatin1String("COFINS")))
            item->vCOFINS = valor;
        else if (item && campo == QLatin1String("vIPI") && caminho.contains(QLatin1String("IPI")))
            item->vIPI = valor;
        else if (item && campo == QLatin1String("vII") && pai == QLatin1String("II"))
            item->vII = valor;
        else if (item && campo == QLatin1String("vTotTrib") && pai == QLatin1String("imposto"))
            item->vTotTrib = valor;
    }
    return d;
}

// Without an infNFe the list comes back empty because nothing was checked, so a caller who must
// tell that from a document that breaks no rule has to look at d.lido.
QList<Rejeicao> regrasNFe(const LeituraNFe &d, const QDateTime &recebimento)
{
    QList<Rejeicao> out;
    const auto rejeita = [&](int cStat, const QString &motivo) { out << Rejeicao{cStat, motivo}; };
    if (!d.lido)
        return out;

    // The issue moment no later than the receipt (five minutes of tolerance); an NFC-e issued normally no more than
    // five minutes before it either. The contingency moment no later than the receipt.
    const auto momento = [&](const char *campo) { return QDateTime::fromString(d.ide.value(QString::fromLatin1(campo)), Qt::ISODate); };
    // Only for the message: the receipt is shown at UTC-3. The comparisons work on instants,
    // whatever offset each side has.
    const auto recebido = [&] { return recebimento.toOffsetFromUtc(-3 * 3600).toString(Qt::ISODate); };
    // A missing or unreadable date is invalid and skips its rules. With receipt at 12:00:00, an
    // issue at 12:05:00 passes and one at 12:05:01 gives 703; for model 65 with tpEmis 1, 11:55:00
    // passes and 11:54:59 gives 704.
    const QDateTime dhEmi = momento("dhEmi");
    if (dhEmi.isValid() && recebimento.isValid() && dhEmi > recebimento.addSecs(5 * 60))
        rejeita(703, QStringLiteral("Rejeicao: Data-Hora de Emissao posterior ao horario de recebimento [dhEmi %1, recebimento %2]")
                         .arg(d.ide.value(QStringLiteral("dhEmi")), recebido()));
    if (dhEmi.isValid() && recebimento.isValid() && d.ide.value(QStringLiteral("mod")) == QLatin1String("65") &&
        d.ide.value(QStringLiteral("tpEmis")) == QLatin1String("1") && dhEmi < recebimento.addSecs(-5 * 60))
        rejeita(704, QStringLiteral("Rejeicao: NFC-e com Data-Hora de emissao atrasada [dhEmi %1, recebimento %2]")
                         .arg(d.ide.value(QStringLiteral("dhEmi")), recebido()));
    // The contingency moment gets the same five minutes of tolerance as the issue moment.
    const QDateTime dhCont = momento("dhCont");
    if (dhCont.isValid() && recebimento.isValid() && dhCont > recebimento.addSecs(5 * 60))
        rejeita(558, QStringLiteral("Rejeicao: Data de entrada em contingencia posterior a data de recebimento [dhCont %1, "
                                    "recebimento %2]")
                         .arg(d.ide.value(QStringLiteral("dhCont")), recebido()));

    __int128 somaBC = 0, somaICMS = 0, somaBCST = 0, somaST = 0, somaFrete = 0, somaSeg = 0, somaProd = 0, somaDesc = 0,
             somaOutro = 0, somaIPI = 0, somaII = 0, somaPIS = 0, somaCOFINS = 0, somaTrib = 0;
    for (int i = 0; i < d.itens.size(); ++i) {
        const LeituraNFe::Item &it = d.itens[i];
        const __int128 vProd = v(it.prod, "vProd");
        // Quantity times unit value, commercial (629) and taxable (630), within a cent of the item's value.
        const auto confereUnitario = [&](int cStat, const char *qtd, const char *unit, const char *descricao) {
            // 3 x 3.33 is 9.99, exactly a cent from a vProd of 10.00, and passes; 3 x 3.32 is 9.96
            // and is refused. An absent quantity or unit value makes the product 0.
            const __int128 produto = vezes(v(it.prod, qtd), v(it.prod, unit));
            if (abs128(produto - vProd) > kCentavo)
                rejeita(cStat, QStringLiteral("Rejeicao: Valor do Produto difere do produto Valor Unitario de %1 e Quantidade %2 "
                                              "[nItem:%3: %4 x %5 = %6, vProd %7]")
                                   .arg(QString::fromLatin1(descricao),
                                        cStat == 629 ? QStringLiteral("Comercial") : QStringLiteral("Tributavel"))
                                   .arg(i + 1)
                                   .arg(it.prod.value(QString::fromLatin1(qtd)), it.prod.value(QString::fromLatin1(unit)),
                                        texto(produto), texto(vProd)));
        };
        confereUnitario(629, "qCom", "vUnCom", "Comercializacao");
        confereUnitario(630, "qTrib", "vUnTrib", "Tributacao");
        // The item's own ICMS: the base, rate and value of its group (the operation's value under CST 51).
        const bool temBase = it.icms.contains(QStringLiteral("vBC"));
        // Groups without both a base and a rate have nothing to multiply and skip this check,
        // though their values still enter the sums below.
        if (temBase && it.icms.contains(QStringLiteral("pICMS"))) {
            // The rate is a percentage, hence the division by 100: 150.00 x 18 is 2700, then
            // 27.00. A stated 27.01 passes, 27.02 gives 528.
            const __int128 calculado = vezes(v(it.icms, "vBC"), v(it.icms, "pICMS")) / 100;
            const char *campo = it.grupoICMS == QLatin1String("ICMS51") ? "vICMSOp" : "vICMS";
            const __int128 informado = v(it.icms, campo);
            if (abs128(calculado - informado) > kCentavo)
                rejeita(528, QStringLiteral("Rejeicao: Valor do ICMS difere do produto BC e Aliquota [nItem:%1: %2 x %3% = %4, "
                                            "%5 %6]")
                                 .arg(i + 1)
                                 .arg(it.icms.value(QStringLiteral("vBC")), it.icms.value(QStringLiteral("pICMS")), texto(calculado),
                                      QString::fromLatin1(campo), texto(informado)));
        }
        somaBC += v(it.icms, "vBC");
        // Adds vICMS under ICMS51 too, although the check above compared vICMSOp there.
        somaICMS += v(it.icms, "vICMS");
        somaBCST += v(it.icms, "vBCST");
        somaST += v(it.icms, "vICMSST");
        somaFrete += v(it.prod, "vFrete");
        somaSeg += v(it.prod, "vSeg");
        // An absent indTot counts as 1. Another value leaves the item out of the product total
        // only; its discount, freight and taxes are still added.
        if (it.prod.value(QStringLiteral("indTot"), QStringLiteral("1")) == QLatin1String("1"))
            somaProd += vProd;
        somaDesc += v(it.prod, "vDesc");
        somaOutro += v(it.prod, "vOutro");
        somaPIS += decimalEscalado(it.vPIS, kCasas);
        somaCOFINS += decimalEscalado(it.vCOFINS, kCasas);
        somaIPI += decimalEscalado(it.vIPI, kCasas);
        somaII += decimalEscalado(it.vII, kCasas);
        somaTrib += decimalEscalado(it.vTotTrib, kCasas);
    }
    // No tolerance here: a total one cent off is refused. A total missing from ICMSTot reads as 0
    // and so passes only when the items also sum to 0.
    const auto total = [&](int cStat, const char *campo, __int128 soma, const char *descricao) {
        const __int128 t = v(d.icmsTot, campo);
        if (t != soma)
            rejeita(cStat, QStringLiteral("Rejeicao: %1 difere do somatorio dos itens [%2 %3, itens %4]")
                               .arg(QString::fromUtf8(descricao), QString::fromLatin1(campo), texto(t), texto(soma)));
    };
    total(531, "vBC", somaBC, "Total da BC ICMS");
    total(532, "vICMS", somaICMS, "Total do ICMS");
    total(533, "vBCST", somaBCST, "Total da BC ICMS-ST");
    // The field is vICMSST in the item but vST in the totals.
    total(534, "vST", somaST, "Total do ICMS-ST");
    total(535, "vFrete", somaFrete, "Total do Frete");
    total(536, "vSeg", somaSeg, "Total do Seguro");
    total(537, "vDesc", somaDesc, "Total do Desconto");
    total(538, "vIPI", somaIPI, "Total do IPI");
    total(564, "vProd", somaProd, "Total do Produto / Servico");
    total(601, "vII", somaII, "Total do II");
    total(602, "vPIS", somaPIS, "Total do PIS");
    total(603, "vCOFINS", somaCOFINS, "Total do COFINS");
    total(604, "vOutro", somaOutro, "Total do vOutro");
    // Checked only if the document states this total; otherwise items carrying vTotTrib would be
    // compared with 0.
    if (d.icmsTot.contains(QStringLiteral("vTotTrib")))
        total(685, "vTotTrib", somaTrib, "Total do Valor Aproximado dos Tributos");

    const __int128 vNF = v(d.icmsTot, "vNF");
    // Built from the document's stated totals, not from the item sums, so a wrong total is
    // reported by its own rule and does not by itself cause 610. With vProd 100, vDesc 10 and
    // vFrete 5, vNF must be exactly 95.
    const __int128 partes = v(d.icmsTot, "vProd") - v(d.icmsTot, "vDesc") - v(d.icmsTot, "vICMSDeson") + v(d.icmsTot, "vST") +
                            v(d.icmsTot, "vFCPST") + v(d.icmsTot, "vFrete") + v(d.icmsTot, "vSeg") + v(d.icmsTot, "vOutro") +
                            v(d.icmsTot, "vII") + v(d.icmsTot, "vIPI") + v(d.icmsTot, "vIPIDevol");
    if (vNF != partes)
        rejeita(610, QStringLiteral("Rejeicao: Total da NF difere do somatorio dos Valores compoe o valor Total da NF. "
                                    "[vNF %1, soma %2]")
                         .arg(texto(vNF), texto(partes)));

    if (!d.pagamentos.isEmpty()) {
        __int128 pago = 0;
        for (const LeituraNFe::Pagamento &p : d.pagamentos)
            pago += decimalEscalado(p.vPag, kCasas);
        const __int128 troco = decimalEscalado(d.vTroco, kCasas);
        // A document with no payment (tPag 90) pays nothing.
        const bool semPagamento = d.pagamentos.size() == 1 && d.pagamentos[0].tPag == QLatin1String("90");
        // At most one payment rule is reported. For a vNF of 50: 40 paid gives 865, 60 paid
        // without change gives 866, and 60 paid with change of 5 gives 869, since 10 is due.
        if (!semPagamento && pago < vNF)
            rejeita(865, QStringLiteral("Rejeicao: Total dos pagamentos menor que o total da nota [pagamentos %1, vNF %2]")
                             .arg(texto(pago), texto(vNF)));
        else if (pago > vNF && troco == 0)
            rejeita(866, QStringLiteral("Rejeicao: Ausencia de troco quando o valor dos pagamentos informados for maior que o "
                                        "total da nota [pagamentos %1, vNF %2]")
                             .arg(texto(pago), texto(vNF)));
        else if (troco != 0 && troco != pago - vNF)
            rejeita(869, QStringLiteral("Rejeicao: Valor do troco incorreto [vTroco %1, pagamentos %2, vNF %3]")
                             .arg(texto(troco), texto(pago), texto(vNF)));
    }
    return out;
}

} // namespace testsupport
