// Fake SAT device library for tests.
//
// Exports the device library's C functions. Every call is written to a journal (function name and
// each argument), and the previous answer buffer is overwritten with '#' before a new answer is
// handed out, so a caller that keeps the pointer instead of copying reads garbage.
//
// Canned answers pushed with fakesat_push_answer are served first, one per call, whatever the
// function: "{S}" is replaced by the session received and "{NULL}" makes the call return a null
// pointer; canned answers are not kept by session. Without canned answers the library works as a
// small SAT ("mini-SAT"): it checks the activation code (fakesat_set_activation, "12345678" by
// default), completes and numbers the sale documents with a valid access key, remembers the last
// sale for its cancellation and keeps each answer by session for ConsultarNumeroSessao; the status
// answer has 28 fields, or 27 after fakesat_set_status_fields(27).
#include <QByteArray>
#include <QDateTime>
#include <QDomDocument>
#include <QDomElement>
#include <QList>
#include <QMap>
#include <QRandomGenerator>
#include <QString>

#include <cstdlib>
#include <cstring>

// Every device function takes the same path: registrar notes the call, enlatada may answer it from
// the queue, and otherwise the function works out its own reply and entregar hands it out. All of
// them share the one Estado behind st(), which the fakesat_ functions let a test reset, read and
// adjust. A sale goes through completarVenda, whose UltimaVenda is what CancelarUltimaVenda later
// checks and passes to completarCancelamento, so a cancellation needs an accepted sale before it.
// C linkage keeps the exported names unmangled, so that dlsym finds them.
#define FAKESAT_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// What a cancellation must repeat from the sale it cancels. completarVenda fills it, and
// completarCancelamento builds its document from these fields alone, not from the XML of the
// request.
struct UltimaVenda {
    // Kept without the "CFe" prefix, which is added wherever the key is compared or sent out.
    QString chave; // 44 digits
    QString cnpjEmit;
    QString cnpjSoftHouse;
    QString signAC;
    QString numeroCaixa;
    QString docDest; // CPF or CNPJ of the consumer
    // Also the element name written in the cancellation; empty when the sale named no consumer,
    // and then no such element is written.
    QString tagDest; // "CPF" or "CNPJ"
    QString dEmi, hEmi;
    QString versao;
    qint64 vCFe = 0; // cents
};

// State of the whole library. It lives from the first call of st() until the library is unloaded
// or the process ends, so it carries over from one test to the next unless fakesat_reset is
// called.
struct Estado {
    char *buffer = nullptr;    // answer handed out by the last call
    size_t tamanho = 0;
    char *anterior = nullptr;  // the one before it, poisoned
    size_t tamanhoAnterior = 0;
    QByteArray journal;
    // Separate copy behind the pointer that fakesat_journal returns, so that calls journaled later
    // do not move the text a test is reading.
    QByteArray journalCopia;
    // Canned answers, first in, first out; enlatada takes one for each device call.
    QList<QByteArray> fila;
    QByteArray ativacao = "12345678";
    int camposStatus = 28;
    // Number of the last document. Sales, cancellations and end-to-end tests all draw from it, so
    // consecutive sales need not have consecutive numbers.
    int nCFe = 0;
    // First two digits of each access key; AtivarSAT can change it.
    int cUF = 35;
    // Nine digits, as the layout of the 43-digit key base needs.
    QString nserieSAT = QStringLiteral("900004019");
    // True while there is a sale that can still be cancelled: set by an accepted EnviarDadosVenda,
    // cleared by its cancellation and by a reset.
    bool comVenda = false;
    UltimaVenda ultima;
    // Last stored answer for each session number; a session number used again overwrites the
    // earlier answer.
    QMap<int, QByteArray> porSessao;
    // Complete answer of the last successful sale or cancellation; refused requests leave it
    // alone.
    QByteArray ultimaFiscal;
    // Both buffers come from malloc in entregar, so they go back through free, which accepts null
    // when no answer was handed out.
    ~Estado()
    {
        std::free(buffer);
        std::free(anterior);
    }
};

Estado &st()
{
    // A local static is built on first use, so no exported function depends on the order in which
    // globals are initialised.
    static Estado e;
    return e;
}

QByteArray escapar(const char *p)
{
    // A null pointer gets a visible mark, so the journal tells it apart from an empty string,
    // which leaves an empty field.
    if (!p)
        return QByteArrayLiteral("(null)");
    QByteArray r;
    for (const char *c = p; *c; ++c) {
        switch (*c) {
        // The backslash is doubled so that escaped text stays unambiguous: a real line break
        // becomes \n, while a backslash followed by n in the argument becomes \\n.
        case '\\': r += "\\\\"; break;
        case '\n': r += "\\n"; break;
        case '\r': r += "\\r"; break;
        case '\t': r += "\\t"; break;
        default: r += *c;
        }
    }
    return r;
}

// Appends one line of tab-separated fields. Arguments must already have gone through escapar,
// because a raw tab or line break would split the entry when the journal is parsed.
void registrar(const char *funcao, int sessao, std::initializer_list<QByteArray> args)
{
    Estado &e = st();
    e.journal += funcao;
    e.journal += '\t';
    e.journal += QByteArray::number(sessao);
    for (const QByteArray &a : args) {
        e.journal += '\t';
        e.journal += a;
    }
    e.journal += '\n';
}

QByteArray i2s(int v) { return QByteArray::number(v); }

// Hands out an answer: poisons the previous buffer and keeps this one until two calls later.
const char *entregar(int sessao, const QByteArray &resposta, bool guardar = true)
{
    Estado &e = st();
    // The older buffer has been filled with '#' since the previous call; it is released only now,
    // so a stale pointer to it could be read for one whole call without touching freed memory.
    if (e.anterior) {
        std::memset(e.anterior, '#', e.tamanhoAnterior);
        e.anterior[e.tamanhoAnterior] = '\0';
        std::free(e.anterior);
    }
    // The caller may still hold this pointer. Overwriting keeps the length and the final zero, so
    // a late read gives a string of '#' as long as the old answer.
    if (e.buffer)
        std::memset(e.buffer, '#', e.tamanho);
    e.anterior = e.buffer;
    e.tamanhoAnterior = e.tamanho;
    e.tamanho = size_t(resposta.size());
    // One byte more than the answer for the final zero, since callers receive a plain C string and
    // no length.
    e.buffer = static_cast<char *>(std::malloc(e.tamanho + 1));
    std::memcpy(e.buffer, resposta.constData(), e.tamanho);
    e.buffer[e.tamanho] = '\0';
    // Switched off for canned answers and for the two session queries, so that looking up an old
    // answer does not itself become a stored answer.
    if (guardar)
        e.porSessao[sessao] = resposta;
    return e.buffer;
}

// A canned answer, when one is queued: true and the pointer to return.
bool enlatada(int sessao, const char *&saida)
{
    Estado &e = st();
    if (e.fila.isEmpty())
        return false;
    // The entry is used up before it is examined, so a null answer also counts for one call.
    QByteArray r = e.fila.takeFirst();
    // Only an entry that is exactly this text gives a null pointer. entregar is skipped, so the
    // previous answer stays readable.
    if (r == "{NULL}") {
        saida = nullptr;
        return true;
    }
    // Replaces every occurrence: for session 123, "{S}|08000|ok" goes out as "123|08000|ok".
    r.replace("{S}", QByteArray::number(sessao));
    saida = entregar(sessao, r, false);
    return true;
}

QByteArray u8(const QString &s) { return s.toUtf8(); }

// Builds the six-field answer of session, code, message and three empty fields, for example
// "7|08000|SAT em operação|||". Answers with an extra code or with data after the empty fields are
// put together by their callers.
QByteArray simples(int sessao, const char *codigo, const char *mensagem)
{
    return i2s(sessao) + '|' + codigo + '|' + mensagem + "|||";
}

// The null test comes first, so a missing code is refused whatever code is set.
bool ativacaoOk(const char *codigo) { return codigo && st().ativacao == codigo; }

// ---- Money as integers --------------------------------------------------------------------------

qint64 pot10(int n)
{
    qint64 r = 1;
    while (n-- > 0)
        r *= 10;
    return r;
}

// Decimal text scaled by 10^casas (extra digits cut).
qint64 escala(const QString &texto, int casas)
{
    QString t = texto.trimmed();
    bool neg = t.startsWith(QLatin1Char('-'));
    // The sign is taken off and put back at the end; otherwise "-0.50" would lose it, because its
    // whole part is just zero.
    if (neg)
        t.remove(0, 1);
    const int ponto = t.indexOf(QLatin1Char('.'));
    QString inteira = ponto < 0 ? t : t.left(ponto);
    QString frac = ponto < 0 ? QString() : t.mid(ponto + 1);
    // Cuts or pads the fraction to exactly casas digits. With two places, "12.345" gives 1234,
    // "1.5" gives 150 and ".5" gives 50; an empty text gives 0, which is how absent optional tags
    // count as zero.
    frac = frac.left(casas).leftJustified(casas, QLatin1Char('0'));
    const qint64 v = (inteira.isEmpty() ? 0 : inteira.toLongLong()) * pot10(casas) +
                     (casas ? frac.toLongLong() : 0);
    return neg ? -v : v;
}

// Inverse of escala with two places: 5 gives "0.05", 100 gives "1.00" and -150 gives "-1.50". The
// sign is handled apart because % keeps it and would put a second minus in the cents.
QString centavos(qint64 c)
{
    const bool neg = c < 0;
    if (neg)
        c = -c;
    return (neg ? QStringLiteral("-") : QString()) + QString::number(c / 100) + QLatin1Char('.') +
           QStringLiteral("%1").arg(c % 100, 2, 10, QLatin1Char('0'));
}

// value / divisor rounded half away from zero (or truncated)
qint64 dividir(qint64 valor, qint64 divisor, bool truncar = false)
{
    if (truncar)
        return valor / divisor;
    const qint64 q = valor / divisor, r = valor % divisor;
    // Compares twice the remainder with the divisor, which keeps the test in integers; the divisor
    // must be positive. For -15 / 10, q is -1 and r is -5, and 2 * 5 reaches 10, so the result is
    // -2.
    return 2 * (r < 0 ? -r : r) >= divisor ? q + (valor < 0 ? -1 : 1) : q;
}

// ---- DOM helpers --------------------------------------------------------------------------------

QString texto(const QDomElement &pai, const char *tag)
{
    // A missing parent or child yields a null element, whose text is empty, so callers can read
    // optional tags without checking for them first.
    return pai.firstChildElement(QString::fromLatin1(tag)).text();
}

QDomElement novo(QDomDocument &d, const char *tag, const QString &valor)
{
    QDomElement el = d.createElement(QString::fromLatin1(tag));
    el.appendChild(d.createTextNode(valor));
    return el;
}

// Places a new child where the document's order wants it. pai is passed by value, but a
// QDomElement is a reference to the shared node, so the document itself changes.
void inserirDepois(QDomDocument &d, QDomElement pai, const QStringList &depoisDe, const char *tag, const QString &valor)
{
    QDomElement ref;
    // The last name in the list that is present wins, so callers list the tags in document order.
    // With vDesc present and vOutro absent, the new tag goes after vDesc; with none present it
    // goes to the end.
    for (const QString &t : depoisDe) {
        QDomElement e = pai.firstChildElement(t);
        if (!e.isNull())
            ref = e;
    }
    QDomElement el = novo(d, tag, valor);
    if (ref.isNull())
        pai.appendChild(el);
    else
        pai.insertAfter(el, ref);
}

QString digitos(const QString &s)
{
    QString r;
    for (QChar c : s)
        if (c.isDigit())
            r += c;
    return r;
}

// Mod-11 check digit over 43 digits.
int digitoChave(const QString &chave43)
{
    int soma = 0, peso = 2;
    // Weights run 2 to 9 from the rightmost digit and then start again at 2.
    for (int i = chave43.size() - 1; i >= 0; --i) {
        soma += (chave43[i].unicode() - '0') * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    const int resto = soma % 11;
    // Remainders 0 and 1 would give 11 and 10, which do not fit in one digit, so both become 0; a
    // remainder of 5 gives 6.
    return resto < 2 ? 0 : 11 - resto;
}

QString qrAssinatura()
{
    // Random bytes of the size of a 2048-bit signature. They fill the field with text of the right
    // length but are no signature of the document, and they differ on each call.
    QByteArray bytes(256, '\0');
    for (char &c : bytes)
        c = char(QRandomGenerator::global()->bounded(256));
    return QString::fromLatin1(bytes.toBase64()); // 344 characters
}

// Result of completing a sale or a cancellation. An empty xml is the sign of failure, so callers
// test it before using the other fields.
struct Documento {
    QByteArray xml;
    QString chave;
    qint64 vCFe = 0;
    QString docDest;
    QString qr;
};

// Completes a sale request as the device does. Empty xml when the request cannot be read.
Documento completarVenda(const QByteArray &pedido, UltimaVenda *guardar)
{
    Documento doc;
    QDomDocument d;
    if (!d.setContent(pedido))
        return doc;
    for (QDomNode n = d.firstChild(); !n.isNull();) {
        // The next sibling is read before the removal, because a removed node is no longer linked
        // to its neighbours.
        QDomNode prox = n.nextSibling();
        // QDom keeps the XML declaration as a processing instruction, so this also leaves the
        // completed document without its prolog.
        if (n.isProcessingInstruction())
            d.removeChild(n);
        n = prox;
    }
    QDomElement raiz = d.documentElement();
    QDomElement inf = raiz.firstChildElement(QStringLiteral("infCFe"));
    if (raiz.tagName() != QLatin1String("CFe") || inf.isNull())
        return doc;

    // From here on a number is used up. Requests that cannot be parsed or lack infCFe have already
    // returned, so they leave the counter alone.
    Estado &e = st();
    const QDateTime agora = QDateTime::currentDateTime();
    const QString versao = inf.attribute(QStringLiteral("versaoDadosEnt"), QStringLiteral("0.07"));
    const int nCFe = ++e.nCFe;
    // The upper bound is exclusive, giving 100000 to 999998, which is six digits every time.
    const int cNF = int(QRandomGenerator::global()->bounded(100000, 999999));

    QDomElement ide = inf.firstChildElement(QStringLiteral("ide"));
    QDomElement emitente = inf.firstChildElement(QStringLiteral("emit"));
    const QString cnpjSH = texto(ide, "CNPJ"), signAC = texto(ide, "signAC"), caixa = texto(ide, "numeroCaixa");
    // Punctuation is dropped and zeros are added on the left, so an absent CNPJ becomes fourteen
    // zeros and the key keeps its length.
    const QString cnpjEmit = digitos(texto(emitente, "CNPJ")).rightJustified(14, QLatin1Char('0'));

    // Key base of 43 digits: state 2, year and month 4, CNPJ 14, model 2, serial 9, document
    // number 6 and random code 6. The check digit makes 44. TesteFimAFim picks the document number
    // out by its position, so a change of layout must be followed there.
    const QString chave43 = QStringLiteral("%1").arg(e.cUF, 2, 10, QLatin1Char('0')) + agora.toString(QStringLiteral("yyMM")) +
                            cnpjEmit + QStringLiteral("59") + e.nserieSAT +
                            QStringLiteral("%1").arg(nCFe, 6, 10, QLatin1Char('0')) +
                            QStringLiteral("%1").arg(cNF, 6, 10, QLatin1Char('0'));
    const int dv = digitoChave(chave43);
    doc.chave = chave43 + QString::number(dv);
    doc.qr = qrAssinatura();

    inf.setAttribute(QStringLiteral("Id"), QStringLiteral("CFe") + doc.chave);
    inf.setAttribute(QStringLiteral("versao"), versao);
    inf.setAttribute(QStringLiteral("versaoSB"), QStringLiteral("010000"));

    // Identification, rebuilt in the document's order.
    QDomElement nide = d.createElement(QStringLiteral("ide"));
    nide.appendChild(novo(d, "cUF", QString::number(e.cUF)));
    nide.appendChild(novo(d, "cNF", QString::number(cNF)));
    nide.appendChild(novo(d, "mod", QStringLiteral("59")));
    nide.appendChild(novo(d, "nserieSAT", e.nserieSAT));
    nide.appendChild(novo(d, "nCFe", QStringLiteral("%1").arg(nCFe, 6, 10, QLatin1Char('0'))));
    nide.appendChild(novo(d, "dEmi", agora.toString(QStringLiteral("yyyyMMdd"))));
    nide.appendChild(novo(d, "hEmi", agora.toString(QStringLiteral("HHmmss"))));
    nide.appendChild(novo(d, "cDV", QString::number(dv)));
    nide.appendChild(novo(d, "tpAmb", QStringLiteral("2")));
    nide.appendChild(novo(d, "CNPJ", cnpjSH));
    nide.appendChild(novo(d, "signAC", signAC));
    nide.appendChild(novo(d, "assinaturaQRCODE", doc.qr));
    nide.appendChild(novo(d, "numeroCaixa", caixa));
    // The old ide leaves the document here; the values carried over from it were read into strings
    // beforehand.
    inf.replaceChild(nide, ide);

    // Issuer, completed from the device's registration.
    QDomElement nemit = d.createElement(QStringLiteral("emit"));
    nemit.appendChild(novo(d, "CNPJ", cnpjEmit));
    nemit.appendChild(novo(d, "xNome", QStringLiteral("EMPRESA FAKE DO SAT LTDA")));
    nemit.appendChild(novo(d, "xFant", QStringLiteral("FAKE SAT")));
    QDomElement ender = d.createElement(QStringLiteral("enderEmit"));
    ender.appendChild(novo(d, "xLgr", QStringLiteral("RUA DOS TESTES")));
    ender.appendChild(novo(d, "nro", QStringLiteral("100")));
    ender.appendChild(novo(d, "xBairro", QStringLiteral("CENTRO")));
    ender.appendChild(novo(d, "xMun", QStringLiteral("SÃO PAULO")));
    ender.appendChild(novo(d, "CEP", QStringLiteral("01001000")));
    nemit.appendChild(ender);
    nemit.appendChild(novo(d, "IE", texto(emitente, "IE")));
    // Optional tags are copied only when they have text, so that no empty element appears in the
    // completed document.
    if (!texto(emitente, "IM").isEmpty())
        nemit.appendChild(novo(d, "IM", texto(emitente, "IM")));
    nemit.appendChild(novo(d, "cRegTrib", QStringLiteral("3")));
    if (!texto(emitente, "cRegTribISSQN").isEmpty())
        nemit.appendChild(novo(d, "cRegTribISSQN", texto(emitente, "cRegTribISSQN")));
    nemit.appendChild(novo(d, "indRatISSQN", texto(emitente, "indRatISSQN").isEmpty() ? QStringLiteral("N") : texto(emitente, "indRatISSQN")));
    // Swapped in only after the last read from the old emit.
    inf.replaceChild(nemit, emitente);

    QDomElement dest = inf.firstChildElement(QStringLiteral("dest"));
    QString tagDest;
    if (!dest.isNull()) {
        // When both tags have text, CNPJ is the one kept, because it is read last. The dest
        // element itself is left as it came.
        for (const char *t : {"CPF", "CNPJ"})
            if (!texto(dest, t).isEmpty()) {
                doc.docDest = texto(dest, t);
                tagDest = QString::fromLatin1(t);
            }
    }

    // Items: product value, item value, taxes.
    QList<QDomElement> prods;
    QList<qint64> itens;
    qint64 somaProd = 0, somaDesc = 0, somaOutro = 0, somaItens = 0, somaICMS = 0, somaPIS = 0, somaCOFINS = 0;
    for (QDomElement det = inf.firstChildElement(QStringLiteral("det")); !det.isNull();
         det = det.nextSiblingElement(QStringLiteral("det"))) {
        QDomElement prod = det.firstChildElement(QStringLiteral("prod"));
        const bool truncar = texto(prod, "indRegra") == QLatin1String("T");
        const qint64 q = escala(texto(prod, "qCom"), 4), vu = escala(texto(prod, "vUnCom"), 3);
        // Quantity with four places times price with three gives seven, so dividing by 100000
        // leaves cents. For 0.333 at 2.99, 3330 * 2990 is 9956700, or 99.567 cents: 1.00 when
        // rounded, 0.99 when indRegra is T.
        const qint64 vProd = dividir(q * vu, 100000, truncar);
        const qint64 vDesc = escala(texto(prod, "vDesc"), 2), vOutro = escala(texto(prod, "vOutro"), 2);
        const qint64 vItem = vProd - vDesc + vOutro;
        inserirDepois(d, prod, {QStringLiteral("vUnCom")}, "vProd", centavos(vProd));
        // vItem follows the last of these tags that the request brought, so it stands after the
        // item's discount and surcharge.
        inserirDepois(d, prod, {QStringLiteral("indRegra"), QStringLiteral("vDesc"), QStringLiteral("vOutro")}, "vItem",
                      centavos(vItem));
        prods << prod;
        itens << vItem;
        somaProd += vProd;
        somaDesc += vDesc;
        somaOutro += vOutro;
        somaItens += vItem;

        QDomElement imposto = det.firstChildElement(QStringLiteral("imposto"));
        // Adds the tax value to every child of the group that carries a rate and sums it in soma.
        // ICMS is taken on the item's value with a percentage, PIS and COFINS on their own vBC
        // with a fraction.
        auto taxa = [&](const char *grupo, const char *pTag, const char *vTag, int casas, bool sobreItem, qint64 &soma) {
            QDomElement g = imposto.firstChildElement(QString::fromLatin1(grupo));
            for (QDomElement s = g.firstChildElement(); !s.isNull(); s = s.nextSiblingElement()) {
                // A child without a rate gets no value tag and adds nothing to the total.
                const QString p = texto(s, pTag);
                if (p.isEmpty())
                    continue;
                const qint64 base = sobreItem ? vItem : escala(texto(s, "vBC"), 2);
                // The extra 100 turns a percentage into a fraction. ICMS on 10.00 at 18.00 is 1000
                // * 1800 / 10000 = 180, or 1.80. PIS on a vBC of 10.00 at 0.0165 is 1000 * 165 /
                // 10000 = 16.5, rounded to 0.17.
                const qint64 v = dividir(base * escala(p, casas), pot10(casas) * (sobreItem ? 100 : 1));
                inserirDepois(d, s, {QString::fromLatin1(pTag)}, vTag, centavos(v));
                soma += v;
            }
        };
        taxa("ICMS", "pICMS", "vICMS", 2, true, somaICMS);
        taxa("PIS", "pPIS", "vPIS", 4, false, somaPIS);
        taxa("COFINS", "pCOFINS", "vCOFINS", 4, false, somaCOFINS);
    }

    QDomElement total = inf.firstChildElement(QStringLiteral("total"));
    QDomElement descAcr = total.firstChildElement(QStringLiteral("DescAcrEntr"));
    const qint64 descSub = escala(texto(descAcr, "vDescSubtot"), 2), acresSub = escala(texto(descAcr, "vAcresSubtot"), 2);
    // Subtotal discount and increase shared among the items; the last one takes the remainder.
    auto ratear = [&](qint64 valor, const char *tag) {
        // Nothing to share writes no tags; the test on somaItens also keeps the division below
        // from dividing by zero.
        if (valor <= 0 || somaItens <= 0)
            return;
        qint64 resto = valor;
        for (int i = 0; i < prods.size(); ++i) {
            // Shares follow each item's weight in the sum. A discount of 1.00 over three items of
            // 10.00 gives 0.33, 0.33 and 0.34; handing the remainder to the last keeps the parts
            // equal to the whole.
            const qint64 parte = i + 1 == prods.size() ? resto : dividir(itens[i] * valor, somaItens);
            resto -= parte;
            // vRatDesc is in the list so that the increase, shared second, lands after the
            // discount when both exist.
            inserirDepois(d, prods[i], {QStringLiteral("vItem"), QStringLiteral("vRatDesc")}, tag, centavos(parte));
        }
    };
    ratear(descSub, "vRatDesc");
    ratear(acresSub, "vRatAcr");
    // Items worth 30.00 with a subtotal discount of 1.00 and an increase of 0.50 give 29.50. The
    // items' vItem values stay as they were before the sharing.
    doc.vCFe = somaItens - descSub + acresSub;

    QDomElement ntotal = d.createElement(QStringLiteral("total"));
    QDomElement icmsTot = d.createElement(QStringLiteral("ICMSTot"));
    icmsTot.appendChild(novo(d, "vICMS", centavos(somaICMS)));
    icmsTot.appendChild(novo(d, "vProd", centavos(somaProd)));
    icmsTot.appendChild(novo(d, "vDesc", centavos(somaDesc)));
    icmsTot.appendChild(novo(d, "vPIS", centavos(somaPIS)));
    icmsTot.appendChild(novo(d, "vCOFINS", centavos(somaCOFINS)));
    icmsTot.appendChild(novo(d, "vPISST", centavos(0)));
    icmsTot.appendChild(novo(d, "vCOFINSST", centavos(0)));
    icmsTot.appendChild(novo(d, "vOutro", centavos(somaOutro)));
    ntotal.appendChild(icmsTot);
    ntotal.appendChild(novo(d, "vCFe", centavos(doc.vCFe)));
    // Cloned because the original still belongs to the old total, which is about to be replaced.
    if (!descAcr.isNull())
        ntotal.appendChild(descAcr.cloneNode(true));
    if (!texto(total, "vCFeLei12741").isEmpty())
        ntotal.appendChild(novo(d, "vCFeLei12741", texto(total, "vCFeLei12741")));
    // A request without total still gets one, appended at the end of infCFe.
    if (total.isNull())
        inf.appendChild(ntotal);
    else
        inf.replaceChild(ntotal, total);

    QDomElement pgto = inf.firstChildElement(QStringLiteral("pgto"));
    if (!pgto.isNull()) {
        qint64 pago = 0;
        for (QDomElement mp = pgto.firstChildElement(QStringLiteral("MP")); !mp.isNull();
             mp = mp.nextSiblingElement(QStringLiteral("MP")))
            pago += escala(texto(mp, "vMP"), 2);
        // Change is the sum of the payments less the sale total: 50.00 paid for 43.21 gives 6.79.
        pgto.appendChild(novo(d, "vTroco", centavos(pago - doc.vCFe)));
    }

    // Indent -1 makes Qt add no white space between elements, so the XML is one continuous text; a
    // final line break, if there is one, is cut off below.
    doc.xml = d.toByteArray(-1);
    if (doc.xml.endsWith('\n'))
        doc.xml.chop(1);
    // Null for a caller that must not make this document the last sale, as TesteFimAFim does.
    if (guardar) {
        guardar->chave = doc.chave;
        guardar->cnpjEmit = cnpjEmit;
        guardar->cnpjSoftHouse = cnpjSH;
        guardar->signAC = signAC;
        guardar->numeroCaixa = caixa;
        guardar->docDest = doc.docDest;
        guardar->tagDest = tagDest;
        guardar->dEmi = agora.toString(QStringLiteral("yyyyMMdd"));
        guardar->hEmi = agora.toString(QStringLiteral("HHmmss"));
        guardar->versao = versao;
        guardar->vCFe = doc.vCFe;
    }
    return doc;
}

QString xmlEsc(const QString &s)
{
    QString r = s;
    // The ampersand must come first; later it would also change the ones that the other two
    // replacements bring in. Quotes stay as they are, since the result is used only as element
    // text.
    r.replace(QLatin1Char('&'), QStringLiteral("&amp;")).replace(QLatin1Char('<'), QStringLiteral("&lt;")).replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    return r;
}

// Writes the cancellation as text from the stored sale. It takes a number and a key of its own,
// laid out as in completarVenda, and names the cancelled sale in chCanc.
Documento completarCancelamento(const UltimaVenda &v)
{
    Estado &e = st();
    Documento doc;
    const QDateTime agora = QDateTime::currentDateTime();
    const int nCFe = ++e.nCFe;
    const int cNF = int(QRandomGenerator::global()->bounded(100000, 999999));
    const QString chave43 = QStringLiteral("%1").arg(e.cUF, 2, 10, QLatin1Char('0')) + agora.toString(QStringLiteral("yyMM")) +
                            v.cnpjEmit + QStringLiteral("59") + e.nserieSAT +
                            QStringLiteral("%1").arg(nCFe, 6, 10, QLatin1Char('0')) +
                            QStringLiteral("%1").arg(cNF, 6, 10, QLatin1Char('0'));
    const int dv = digitoChave(chave43);
    doc.chave = chave43 + QString::number(dv);
    doc.qr = qrAssinatura();
    doc.vCFe = v.vCFe;
    doc.docDest = v.docDest;
    // The dEmi and hEmi before ide are the sale's date and time; the pair inside ide belongs to
    // the cancellation.
    QString x = QStringLiteral("<CFeCanc><infCFe Id=\"CFe") + doc.chave + QStringLiteral("\" chCanc=\"CFe") + v.chave +
                QStringLiteral("\" versao=\"") + v.versao + QStringLiteral("\"><dEmi>") + v.dEmi + QStringLiteral("</dEmi><hEmi>") + v.hEmi +
                QStringLiteral("</hEmi><ide><cUF>") + QString::number(e.cUF) + QStringLiteral("</cUF><cNF>") + QString::number(cNF) +
                QStringLiteral("</cNF><mod>59</mod><nserieSAT>") + e.nserieSAT + QStringLiteral("</nserieSAT><nCFe>") +
                QStringLiteral("%1").arg(nCFe, 6, 10, QLatin1Char('0')) + QStringLiteral("</nCFe><dEmi>") +
                agora.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("</dEmi><hEmi>") + agora.toString(QStringLiteral("HHmmss")) +
                QStringLiteral("</hEmi><cDV>") + QString::number(dv) + QStringLiteral("</cDV><CNPJ>") + xmlEsc(v.cnpjSoftHouse) +
                QStringLiteral("</CNPJ><signAC>") + xmlEsc(v.signAC) + QStringLiteral("</signAC><assinaturaQRCODE>") + doc.qr +
                QStringLiteral("</assinaturaQRCODE><numeroCaixa>") + xmlEsc(v.numeroCaixa) + QStringLiteral("</numeroCaixa></ide><emit><CNPJ>") +
                v.cnpjEmit + QStringLiteral("</CNPJ><xNome>EMPRESA FAKE DO SAT LTDA</xNome><xFant>FAKE SAT</xFant><enderEmit><xLgr>RUA DOS TESTES</xLgr>"
                                            "<nro>100</nro><xBairro>CENTRO</xBairro><xMun>SÃO PAULO</xMun><CEP>01001000</CEP></enderEmit>"
                                            "<IE>111111111111</IE></emit><dest>");
    // Without a consumer, dest is still written but stays empty.
    if (!v.tagDest.isEmpty())
        x += QLatin1Char('<') + v.tagDest + QLatin1Char('>') + xmlEsc(v.docDest) + QStringLiteral("</") + v.tagDest + QLatin1Char('>');
    x += QStringLiteral("</dest><total><vCFe>") + centavos(v.vCFe) + QStringLiteral("</vCFe></total><infAdic/></infCFe></CFeCanc>");
    doc.xml = x.toUtf8();
    return doc;
}

QByteArray carimbo() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1(); }

// Field order is the answer's contract, since a reader tells the fields apart by position only.
// The key of the last sale appears while that sale can be cancelled, otherwise "0".
QByteArray statusOperacional(int sessao)
{
    Estado &e = st();
    const QByteArray agora = carimbo();
    QList<QByteArray> c;
    c << i2s(sessao) << "10000" << u8(QStringLiteral("Resposta com Sucesso.")) << "" << ""
      << e.nserieSAT.toLatin1() << "DHCP" << "192.168.0.50" << "00:11:22:33:44:55" << "255.255.255.0"
      << "192.168.0.1" << "8.8.8.8" << "8.8.4.4" << "CONECTADO" << "ALTO" << "4 Gbyte" << "120 Mbyte" << agora
      << "01.00.00" << "00.08" << (e.comVenda ? u8(e.ultima.chave) : QByteArray("0"))
      << "35240500000000000000059900004019000000000000" << "35240500000000000000059900004019999999999999"
      << agora << agora << "20240101" << "20290101" << "0";
    // Index 22 is the second of the two long number strings. Taking it out moves the later fields
    // one place to the left, and any count below 28 gives this same 27-field form.
    if (e.camposStatus < 28)
        c.removeAt(22); // no LISTA_FINAL
    return c.join('|');
}

} // namespace

// ---- Control of the fake (reached by the tests through the same library handle) ----------------

FAKESAT_EXPORT void fakesat_reset()
{
    // The document number and the state code are not touched here, so numbering goes on rising
    // across resets. Buffers stay too, so the last answer remains readable until the next call.
    Estado &e = st();
    e.journal.clear();
    e.fila.clear();
    e.ativacao = "12345678";
    e.camposStatus = 28;
    e.comVenda = false;
    e.ultima = UltimaVenda();
    e.porSessao.clear();
    e.ultimaFiscal.clear();
}

// The text is copied, so the caller may release it at once. A null pointer is queued as an empty
// answer and still uses up one call.
FAKESAT_EXPORT void fakesat_push_answer(const char *resposta) { st().fila << QByteArray(resposta ? resposta : ""); }

FAKESAT_EXPORT const char *fakesat_journal()
{
    // Refreshes the copy on every call, so the pointer returned is good until the next call of
    // this function.
    st().journalCopia = st().journal;
    return st().journalCopia.constData();
}

// A null pointer sets an empty code. The code holds until it is set again, changed by AtivarSAT or
// TrocarCodigoDeAtivacao, or reset.
FAKESAT_EXPORT void fakesat_set_activation(const char *codigo) { st().ativacao = codigo ? codigo : ""; }

FAKESAT_EXPORT void fakesat_set_status_fields(int campos) { st().camposStatus = campos; }

// ---- Device library functions -------------------------------------------------------------------

FAKESAT_EXPORT char *AssociarAssinatura(int numeroSessao, const char *codigoDeAtivacao, const char *CNPJvalue,
                                        const char *assinaturaCNPJs)
{
    // Journaled before the queue is consulted, here and in each device function, so that a call
    // answered from the queue also leaves its entry.
    registrar("AssociarAssinatura", numeroSessao, {escapar(codigoDeAtivacao), escapar(CNPJvalue), escapar(assinaturaCNPJs)});
    const char *r;
    if (enlatada(numeroSessao, r))
        return const_cast<char *>(r);
    if (!ativacaoOk(codigoDeAtivacao))
        return const_cast<char *>(entregar(numeroSessao, simples(numeroSessao, "13001", "Código de ativação inválido.")));
    return const_cast<char *>(entregar(numeroSessao, simples(numeroSessao, "13000", "Assinatura do AC Registrada")));
}

FAKESAT_EXPORT char *AtivarSAT(int numeroSessao, int subComando, const char *codigoDeAtivacao, const char *CNPJ, int cUF)
{
    registrar("AtivarSAT", numeroSessao, {i2s(subComando), escapar(codigoDeAtivacao), escapar(CNPJ), i2s(cUF)});
    const char *r;
    if (enlatada(numeroSessao, r))
        return const_cast<char *>(r);
    // Activation takes the code given as the new one without comparing it with the current one; a
    // null or empty code keeps the current one.
    if (codigoDeAtivacao && *codigoDeAtivacao)
        st().ativacao = codigoDeAtivacao;
    // Zero and negative state codes fall back to 35. The value goes into the keys of the documents
    // that follow.
    st().cUF = cUF > 0 ? cUF : 35;
    return const_cast<char *>(entregar(numeroSessao, simples(numeroSessao, "04000", "Ativado corretamente")));
}

FAKESAT_EXPORT char *AtualizarSoftwareSAT(int numeroSessao, const char *codigoDeAtivacao)
{
    registrar("AtualizarSoftwareSAT", numeroSessao, {escapar(codigoDeAtivacao)});
    const char *r;
    if (enlatada(numeroSessao, r))
        return const_cast<char *>(r);
    if (!ativacaoOk(codigoDeAtivacao))
        return const_cast<char *>(entregar(numeroSessao, simples(numeroSessao, "14001", "Código de ativação inválido.")));
    return const_cast<char *>(entregar(numeroSessao, simples(numeroSessao, "14000", "Software Atualizado com Sucesso")));
}

// Only the answer reports the block: Estado has no field for it, so later sales are handled as
// before.
FAKESAT_EXPORT char *BloquearSAT(int numeroSessao, const char *codigoDeAtivacao)
{
    registrar("BloquearSAT", numeroSessao, {escapar(codigoDeAtivacao)});
    const char *r;
    if (enlatada(numeroSessao, r))
        return const_cast<char *>(r);
    if (!ativacaoOk(codigoDeAtivacao))
        return const_cast<char *>(entregar(numeroSessao, simples(numeroSessao, "16001", "Código de ativação inválido.")));
    return const_cast<char *>(entregar(numeroSessao, simples(numeroSessao, "16000", "Equipamento SAT bloqueado com sucesso.")));
}

FAKESAT_EXPORT char *CancelarUltimaVenda(int numeroSessao, const char *codigoDeAtivacao, const char *chave,
                                         const char *dadosCancelamento)
{
    registrar("CancelarUltimaVenda", numeroSessao, {escapar(codigoDeAtivacao), escapar(chave), escapar(dadosCancelamento)});
    const char *r;
    if (enlatada(numeroSessao, r))
        return const_cast<char *>(r);
    Estado &e = st();
    const int s = numeroSessao;
    if (!ativacaoOk(codigoDeAtivacao))
        return const_cast<char *>(entregar(s, simples(s, "07001", "Código de ativação inválido.")));
    // The key must come with its "CFe" prefix and match the last sale. A second cancellation also
    // stops here, since the first one cleared comVenda.
    if (!e.comVenda || !chave || QByteArray(chave) != "CFe" + e.ultima.chave.toLatin1())
        return const_cast<char *>(entregar(s, simples(s, "07007", "CF-e-SAT informado não corresponde ao último emitido.")));
    QDomDocument d;
    // Only well-formed XML with the right root is asked for; the new document is built from the
    // stored sale, not from this request.
    if (!dadosCancelamento || !d.setContent(QByteArray(dadosCancelamento)) || d.documentElement().tagName() != QLatin1String("CFeCanc"))
        return const_cast<char *>(entregar(s, i2s(s) + "|07007|1999|" + u8(QStringLiteral("Erro de validação do conteúdo.")) + "|||"));
    const Documento doc = completarCancelamento(e.ultima);
    // Cleared only once every check has passed, so a refused cancellation can be tried again.
    e.comVenda = false;
    const QByteArray resp = i2s(s) + "|07000|0000|" + u8(QStringLiteral("Cupom cancelado com sucesso + conteúdo CF-e-SAT cancelado.")) +
                            "|||" + doc.xml.toBase64() + '|' + carimbo() + "|CFe" + doc.chave.toLatin1() + '|' +
                            centavos(doc.vCFe).toLatin1() + '|' + doc.docDest.toLatin1() + '|' + doc.qr.toLatin1();
    e.ultimaFiscal = resp;
    return const_cast<char *>(entregar(s, resp));
}

// Answers success for any activation code and certificate; both can be checked in the journal.
FAKESAT_EXPORT char *ComunicarCertificadoICPBRASIL(int numeroSessao, const char *codigoDeAtivacao, const char *certificado)
{
    registrar("ComunicarCertificadoICPBRASIL", numeroSessao, {escapar(codigoDeAtivacao), escapar(certificado)});
    const char *r;
    if (enlatada(numeroSessao, r))
        return const_cast<char *>(r);
    return const_cast<char *>(entregar(numeroSessao, simples(numeroSessao, "05000", "Certificado transmitido com sucesso")));
}

// The settings are journaled and not applied, so the status answer keeps its fixed network fields.
FAKESAT_EXPORT char *ConfigurarInterfaceDeRede(int numeroSessao, const char *codigoDeAtivacao, const char *dadosConfiguracao)
{
    registrar("ConfigurarInterfaceDeRede", numeroSessao, {escapar(codigoDeAtivacao), escapar(dadosConfiguracao)});
    const char *r;
    if (enlatada(numeroSessao, r))
        return const_cast<char *>(r);
    return const_cast<char *>(entregar(numeroSessao, simples(numeroSessao, "12000", "Rede Configurada com Sucesso")));
}

FAKESAT_EXPORT char *ConsultarNumeroSessao(int numeroSessao, const char *codigoDeAtivacao, int cNumeroDeSessao)
{
    registrar("ConsultarNumeroSessao", numeroSessao, {escapar(codigoDeAtivacao), i2s(cNumeroDeSessao)});
    const char *r;
    if (enlatada(numeroSessao, r))
        return const_cast<char *>(r);
    // Looks up the session asked about, not the one making this call; the two numbers normally
    // differ.
    auto it = st().porSessao.constFind(cNumeroDeSessao);
    if (it == st().porSessao.constEnd())
        return const_cast<char *>(entregar(numeroSessao, simples(numeroSessao, "11003", "Sessão não existe"), false));
    // The stored answer goes out unchanged, so its first field is the session of the original
    // call. entregar is told not to store it again under the number of the query.
    return const_cast<char *>(entregar(numeroSessao, QByteArray(*it), false));
}

// Takes no activation code, so it answers even when the caller has the wrong one.
FAKESAT_EXPORT char *ConsultarSAT(int numeroSessao)
{
    registrar("ConsultarSAT", numeroSessao, {});
    const char *r;
    if (enlatada(numeroSessao, r))
        return const_cast<char *>(r);
    return const_cast<char *>(entregar(numeroSessao, simples(numeroSessao, "08000", "SAT em operação")));
}

FAKESAT_EXPORT char *ConsultarStatusOperacional(int numeroSessao, const char *codigoDeAtivacao)
{
    registrar("ConsultarStatusOperacional", numeroSessao, {escapar(codigoDeAtivacao)});
    const char *r;
    if (enlatada(numeroSessao, r))
        return const_cast<char *>(r);
    if (!ativacaoOk(codigoDeAtivacao))
        return const_cast<char *>(entregar(numeroSessao, simples(numeroSessao, "10001", "Código de ativação inválido.")));
    // This answer is stored by session like the others, so ConsultarNumeroSessao can return it
    // later with the time it had then.
    return const_cast<char *>(entregar(numeroSessao, statusOperacional(numeroSessao)));
}

FAKESAT_EXPORT char *DesbloquearSAT(int numeroSessao, const char *codigoDeAtivacao)
{
    registrar("DesbloquearSAT", numeroSessao, {escapar(codigoDeAtivacao)});
    const char *r;
    if (enlatada(numeroSessao, r))
        return const_cast<char *>(r);
    if (!ativacaoOk(codigoDeAtivacao))
        return const_cast<char *>(entregar(numeroSessao, simples(numeroSessao, "17001", "Código de ativação inválido.")));
    return const_cast<char *>(entregar(numeroSessao, simples(numeroSessao, "17000", "Equipamento SAT desbloqueado com sucesso.")));
}

#ifndef FAKESAT_SEM_ENVIAR
// With FAKESAT_SEM_ENVIAR defined the library is built without this symbol, and a lookup through
// dlsym then returns null. Otherwise it completes the sale and makes it the one that can be
// cancelled.
FAKESAT_EXPORT char *EnviarDadosVenda(int numeroSessao, const char *codigoDeAtivacao, const char *dadosVenda)
{
    registrar("EnviarDadosVenda", numeroSessao, {escapar(codigoDeAtivacao), escapar(dadosVenda)});
    const char *r;
    if (enlatada(numeroSessao, r))
        return const_cast<char *>(r);
    const int s = numeroSessao;
    // Sale answers carry one more code after the result code, so refusals are written out here
    // instead of through simples.
    if (!ativacaoOk(codigoDeAtivacao))
        return const_cast<char *>(entregar(s, i2s(s) + "|06001|1000|" + u8(QStringLiteral("Código de ativação inválido.")) + "|||"));
    // Filled apart from the shared state, so that a request that cannot be read leaves the
    // previous sale open to cancellation.
    UltimaVenda v;
    const Documento doc = completarVenda(QByteArray(dadosVenda ? dadosVenda : ""), &v);
    if (doc.xml.isEmpty())
        return const_cast<char *>(entregar(s, i2s(s) + "|06010|1999|" + u8(QStringLiteral("Erro de validação do conteúdo.")) + "|||"));
    st().ultima = v;
    st().comVenda = true;
    // After the three empty fields come the document in base64, the time stamp, the prefixed key,
    // the total, the consumer's document and the QR signature; the consumer's field is empty when
    // none was given.
    const QByteArray resp = i2s(s) + "|06000|0000|" + u8(QStringLiteral("Emitido com sucesso + conteúdo notas.")) + "|||" +
                            doc.xml.toBase64() + '|' + carimbo() + "|CFe" + doc.chave.toLatin1() + '|' +
                            centavos(doc.vCFe).toLatin1() + '|' + doc.docDest.toLatin1() + '|' + doc.qr.toLatin1();
    st().ultimaFiscal = resp;
    return const_cast<char *>(entregar(s, resp));
}
#endif

FAKESAT_EXPORT char *ExtrairLogs(int numeroSessao, const char *codigoDeAtivacao)
{
    registrar("ExtrairLogs", numeroSessao, {escapar(codigoDeAtivacao)});
    const char *r;
    if (enlatada(numeroSessao, r))
        return const_cast<char *>(r);
    if (!ativacaoOk(codigoDeAtivacao))
        return const_cast<char *>(entregar(numeroSessao, simples(numeroSessao, "15001", "Código de ativação inválido.")));
    // Fixed text, so a test can compare the decoded log exactly. It travels in base64 because it
    // contains both bars and line breaks, which would upset the splitting of the answer into
    // fields.
    const QByteArray log = "20240510143005|SAT|info|Equipamento iniciado\n"
                           "20240510143010|SAT|info|Venda recebida\n"
                           "20240510143011|SEFAZ|info|Comunicação encerrada\n";
    return const_cast<char *>(entregar(numeroSessao, i2s(numeroSessao) + "|15000|" + u8(QStringLiteral("Transferência completa")) +
                                                         "|||" + log.toBase64()));
}

FAKESAT_EXPORT char *TesteFimAFim(int numeroSessao, const char *codigoDeAtivacao, const char *dadosVenda)
{
    registrar("TesteFimAFim", numeroSessao, {escapar(codigoDeAtivacao), escapar(dadosVenda)});
    const char *r;
    if (enlatada(numeroSessao, r))
        return const_cast<char *>(r);
    const int s = numeroSessao;
    if (!ativacaoOk(codigoDeAtivacao))
        return const_cast<char *>(entregar(s, simples(s, "09001", "Código de ativação inválido.")));
    // Completes the document like a sale but passes no UltimaVenda, so neither the last sale nor
    // the last fiscal answer changes. It still uses up a document number.
    const Documento doc = completarVenda(QByteArray(dadosVenda ? dadosVenda : ""), nullptr);
    if (doc.xml.isEmpty())
        return const_cast<char *>(entregar(s, simples(s, "09003", "Erro de validação do conteúdo.")));
    // The six digits from position 31 are the document number: 2 + 4 + 14 + 2 + 9 digits stand
    // before it in the key.
    return const_cast<char *>(entregar(s, i2s(s) + "|09000|Emitido com sucesso|||" + doc.xml.toBase64() + '|' + carimbo() +
                                              '|' + doc.chave.mid(31, 6).toLatin1() + "|CFe" + doc.chave.toLatin1()));
}

FAKESAT_EXPORT char *TrocarCodigoDeAtivacao(int numeroSessao, const char *codigoDeAtivacaoOuEmergencia, int opcao,
                                            const char *novoCodigo, const char *confNovoCodigo)
{
    registrar("TrocarCodigoDeAtivacao", numeroSessao,
              {escapar(codigoDeAtivacaoOuEmergencia), i2s(opcao), escapar(novoCodigo), escapar(confNovoCodigo)});
    const char *r;
    if (enlatada(numeroSessao, r))
        return const_cast<char *>(r);
    // The first code is compared with the current one only when opcao is 1; other values go
    // straight on to the new codes.
    if (opcao == 1 && !ativacaoOk(codigoDeAtivacaoOuEmergencia))
        return const_cast<char *>(entregar(numeroSessao, simples(numeroSessao, "18001", "Código de ativação inválido.")));
    // Null pointers are ruled out before strcmp, which cannot take them. A mismatch leaves the
    // current code in force.
    if (!novoCodigo || !confNovoCodigo || std::strcmp(novoCodigo, confNovoCodigo) != 0)
        return const_cast<char *>(entregar(numeroSessao, simples(numeroSessao, "18003", "Código de ativação não confere.")));
    // Takes effect with the next call; the old code is refused from then on by every function that
    // compares it.
    st().ativacao = novoCodigo;
    return const_cast<char *>(entregar(numeroSessao, simples(numeroSessao, "18000", "Código de ativação alterado com sucesso.")));
}

#ifndef FAKESAT_SEM_ULTIMA_SESSAO
// Returns the last successful sale or cancellation, still carrying its own session number.
// FAKESAT_SEM_ULTIMA_SESSAO builds a library without this symbol.
FAKESAT_EXPORT char *ConsultarUltimaSessaoFiscal(int numeroSessao, const char *codigoDeAtivacao)
{
    registrar("ConsultarUltimaSessaoFiscal", numeroSessao, {escapar(codigoDeAtivacao)});
    const char *r;
    if (enlatada(numeroSessao, r))
        return const_cast<char *>(r);
    if (st().ultimaFiscal.isEmpty())
        return const_cast<char *>(entregar(numeroSessao, simples(numeroSessao, "19003", "Nenhuma sessão fiscal"), false));
    // Not stored under the querying session, so the map keeps only answers given to the original
    // calls.
    return const_cast<char *>(entregar(numeroSessao, st().ultimaFiscal, false));
}
#endif
