/*
 * Turns the text of an NF-e page, received as Windows-1252 bytes, into a TNFe document and saves
 * it as an XML file named by the access key. GerarXML joins the lines into one string with a
 * separator mark, then walks down the page: each step cuts off the block that ends at the next
 * heading and reads labelled values from it. The remainder passes from step to step, so the blocks
 * must be read in page order. Missing amounts and codes fall back to defaults, while a key that is
 * too short, a bad issue date or a bad vehicle year throws.
 */
#include "invoices/DAZuHTMLtoXML.h"

#include "core/AppContext.h"
#include "core/uFuncoes.h"
#include "nfe_model/dznConversaoNFe.h"
#include "nfe_model/dznNFe.h"
#include "nfe_model/dznNFeW.h"
#include "platform/TextoUtil.h"

#include <QDir>
#include <QFile>

#include <memory>

#include <stdexcept>

namespace invoices {

using core::ApenasNumero;
using core::Currency;

namespace {

// Stands for a former line end. Its bars matter to the searches: a label written as "|Valor"
// matches where a field begins, because the bar is the last character of the separator in front of
// it.
const QString kSep = QStringLiteral("|&|");

// Only the letters a to z upper-cased.
QString maiusculasAZ(const QString &s)
{
    // Accented letters keep their case, so "Município" becomes "MUNICíPIO". Page text and label
    // must both pass through here before they are compared.
    QString r = s;
    for (QChar &c : r)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
    return r;
}

// Every letter upper-cased, one character for one.
QString maiusculas(const QString &s)
{
    // Keeping the length lets an index found in the upper-cased copy cut the original text.
    // QString::toUpper would not do, as it can lengthen a text: "ß" becomes "SS".
    QString r = s;
    for (QChar &c : r)
        c = c.toUpper();
    return r;
}

// Digits and ASCII letters, case kept.
QString letrasDigitos(const QString &s)
{
    // "123.456/X" gives "123456X"; accented letters are dropped with the punctuation.
    QString r;
    for (const QChar c : s)
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
            (c >= QLatin1Char('A') && c <= QLatin1Char('Z')))
            r += c;
    return r;
}

// Serves the values the document can do without: blank, non-numeric or overflowing text gives the
// default instead of stopping the reading.
int inteiroOu(const QString &s, int padrao)
{
    bool ok = false;
    const int v = s.trimmed().toInt(&ok);
    return ok ? v : padrao;
}

// A conversion without a default: the page cannot be read.
int inteiro(const QString &s)
{
    bool ok = false;
    const int v = s.trimmed().toInt(&ok);
    if (!ok)
        throw std::runtime_error(QStringLiteral("'%1' não é um valor inteiro válido").arg(s).toStdString());
    return v;
}

QDateTime data(const QString &s)
{
    // Each pattern must match the whole text, so a time behind the date gives a null QDateTime, as
    // an empty field does. The second pattern admits single digits, as in "5/3/2024".
    const QString t = s.trimmed();
    QDate d = QDate::fromString(t, QStringLiteral("dd/MM/yyyy"));
    if (!d.isValid())
        d = QDate::fromString(t, QStringLiteral("d/M/yyyy"));
    return d.isValid() ? QDateTime(d, QTime(0, 0)) : QDateTime();
}

// Text that is no number becomes zero, so a missing label and a printed 0,00 look the same to the
// caller.
Currency moeda(const QString &s)
{
    return ConverteStrToNumero(s).paraCurrency().value_or(Currency());
}

// The field that starts the text, up to the next separator (the whole text without one).
QString campoInicial(const QString &s)
{
    const int p = int(s.indexOf(kSep));
    return p < 0 ? s : s.left(p);
}

// The text after its first separator; empty without one.
QString depoisDoSeparador(const QString &s)
{
    const int p = int(s.indexOf(kSep));
    return p < 0 ? QString() : s.mid(p + kSep.size());
}

// The success flag of the conversion is dropped: an unknown or missing code does not stop the
// reading, and the field takes whatever the conversion returns for it.
template <typename F>
auto codigo(F conversao, const QString &texto)
{
    bool ok = false;
    return conversao(ok, texto.trimmed());
}

// A failure to open the file is passed over, because it is only a copy for inspection and the XML
// does not depend on it.
void gravaTexto(const QString &caminho, const QString &texto)
{
    QFile f(caminho);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(platform::paraWindows1252(texto));
}

// Reads an address block ("Dados do Emitente" / "Dados do destinatário") shared parts.
void municipio(const QString &bloco, nfe::TenderEmit &end)
{
    // Ten characters hold a separator of three and the seven digits of the code: "|&|3550308"
    // gives 3550308.
    int cMun = inteiroOu(ApenasNumero(LerCampo(bloco, QStringLiteral("Município"), 10)), 0);
    if (QString::number(cMun).size() == 6)
        cMun = inteiroOu(LerCampo(bloco, QStringLiteral("Município"), 8), 0);
    end.cMun = cMun;
    // In "3550308 - São Paulo" the code and " -" take the first nine characters; what follows, up
    // to 60 characters, is the name.
    end.xMun = LerCampo(bloco, QStringLiteral("Município")).mid(9, 60).trimmed();
}

void pais(const QString &bloco, nfe::TenderEmit &end)
{
    // Text that yields no number counts as 1058, the code of Brazil.
    end.cPais = inteiroOu(LerCampo(bloco, QStringLiteral("País"), 4), 1058);
    end.xPais = LerCampo(bloco, QStringLiteral("País")).mid(7, 60).trimmed();
    // When " 1058" follows the label, four characters give only "105". Three digits reveal the
    // cut, and five characters then give 1058.
    if (QString::number(end.cPais).size() == 3)
        end.cPais = inteiroOu(LerCampo(bloco, QStringLiteral("País"), 5), 1058);
}

// Reads one item from its stretch of the page, which must begin with the item's own marker:
// "||&|", the number, "|&|". Product and ICMS fields are searched in the whole stretch; after that
// it is cut from tax heading to tax heading. The segment is a copy, so these cuts do not reach the
// caller.
void lerItem(nfe::TNFe &documento, int n, QString segmento, bool descendente)
{
    using namespace nfe;
    TDetCollectionItem &det = documento.Det.Add();
    TProd &p = det.Prod;
    p.nItem = n;
    const QString numero = QString::number(n);
    p.xProd = LerCampo(segmento, kSep + numero + kSep);
    // Seven is the four marker characters before the number plus the three after it: item 12 drops
    // the nine characters of "||&|12|&|". What remains starts with the description, so fields 1, 2
    // and 3 are quantity, unit and total value.
    segmento = segmento.mid(numero.size() + 7);
    const QStringList campos = segmento.split(kSep);
    p.qCom = moeda(campos.value(1));
    p.uCom = campos.value(2).trimmed();
    p.vProd = moeda(campos.value(3));

    p.cProd = LerCampo(segmento, QStringLiteral("Código do Produto"));
    p.NCM = LerCampo(segmento, QStringLiteral("Código NCM"));
    if (!descendente)
        p.CEST = LerCampo(segmento, QStringLiteral("Código CEST"));
    p.CFOP = LerCampo(segmento, QStringLiteral("CFOP"));
    p.vFrete = moeda(LerCampo(segmento, QStringLiteral("Valor Total do Frete")));
    p.cEAN = LerCampo(segmento, QStringLiteral("Código EAN Comercial"));
    p.qCom = moeda(LerCampo(segmento, QStringLiteral("Quantidade Comercial")));
    p.cEANTrib = LerCampo(segmento, QStringLiteral("Código EAN Tributável"));
    p.uTrib = LerCampo(segmento, QStringLiteral("Unidade Tributável"));
    p.qTrib = moeda(LerCampo(segmento, QStringLiteral("Quantidade Tributável")));
    // Unit prices stay Decimal and skip the conversion to Currency that the other amounts go
    // through.
    p.vUnCom = ConverteStrToNumero(LerCampo(segmento, QStringLiteral("Valor unitário de comercialização")));
    p.vUnTrib = ConverteStrToNumero(LerCampo(segmento, QStringLiteral("Valor unitário de tributação")));
    p.vDesc = moeda(LerCampo(segmento, QStringLiteral("Valor do Desconto")));
    p.vOutro = moeda(LerCampo(segmento, QStringLiteral("Outras despesas acessórias")));
    const QString chassi = LerCampo(segmento, QStringLiteral("Chassi do veículo "));
    if (!chassi.isEmpty()) {
        TveicProd &v = p.veicProd;
        v.chassi = chassi;
        v.cCor = LerCampo(segmento, QStringLiteral("Cor "));
        v.xCor = LerCampo(segmento, QStringLiteral("Descrição da cor "));
        v.nSerie = LerCampo(segmento, QStringLiteral("Serial (Série) "));
        v.tpComb = LerCampo(segmento, QStringLiteral("Tipo de Combustível "));
        v.nMotor = LerCampo(segmento, QStringLiteral("Número de Motor "));
        // Once a chassis is present both years are compulsory: a blank or unreadable one throws,
        // and the whole page is given up.
        v.anoMod = inteiro(LerCampo(segmento, QStringLiteral("Ano Modelo de Fabricação ")));
        v.anoFab = inteiro(LerCampo(segmento, QStringLiteral("Ano de Fabricação ")));
    }

    TICMS &icms = det.Imposto.ICMS;
    icms.orig = codigo(dfe::StrToOrig, LerCampo(segmento, QStringLiteral("Origem da Mercadoria"), 1));
    const QString csosn = LerCampo(segmento,
                                   QStringList{QStringLiteral("Código de Situação da Operação ? Simples Nacional"),
                                               QStringLiteral("|Código de Situação da Operação - Simples Nacional"),
                                               QStringLiteral("|Código de Situação da Operação ")},
                                   4)
                              .trimmed();
    // An item has either a CSOSN (Simples Nacional) or a CST, so the CST is looked for only when
    // no CSOSN label had a value.
    if (!csosn.isEmpty())
        icms.CSOSN = codigo(dfe::StrToCSOSNIcms, csosn);
    else
        icms.CST = codigo(dfe::StrToCSTICMS, LerCampo(segmento, QStringLiteral("Tributação do ICMS"), 3));
    icms.modBC = codigo(StrTomodBC, LerCampo(segmento,
                                             QStringList{QStringLiteral("Modalidade Definição da BC ICMS NORMAL"),
                                                         QStringLiteral("Modalidade de determinação da BC do ICMS"),
                                                         QStringLiteral("Modalidade")},
                                             1));
    icms.pRedBC = moeda(LerCampo(segmento, QStringLiteral("Percentual Redução de BC do ICMS Normal")));
    icms.vBC = moeda(LerCampo(segmento, QStringList{QStringLiteral("Base de Cálculo do ICMS Normal"),
                                                     QStringLiteral("|Base de Cálculo"), QStringLiteral("Valor da BC do ICMS")}));
    // The full wordings come before the short "|Alíquota", which fits the lines of other taxes
    // too; the first label with a value wins.
    icms.pICMS = moeda(LerCampo(segmento, QStringList{QStringLiteral("Alíquota do ICMS Normal"),
                                                       QStringLiteral("Alíquota ICMS Normal"), QStringLiteral("|Alíquota")}));
    icms.vCredICMSSN = moeda(LerCampo(segmento, QStringLiteral("Valor de crédito do ICMS")));
    icms.pCredSN = moeda(LerCampo(segmento, QStringLiteral("Alíquota aplicável de cálculo do crédito")));
    icms.vICMS = moeda(LerCampo(segmento, QStringList{QStringLiteral("Valor do ICMS Normal"), QStringLiteral("|Valor do ICMS")}));
    if (icms.vICMS.isZero()) {
        const QString aliquota = LerCampo(segmento, QStringLiteral("|Alíquota"));
        // The search starts where the text of the rate first occurs, so that the "|Valor" found is
        // one behind it and not an earlier one. Without a rate it starts at the beginning of the
        // segment.
        const int p0 = aliquota.isEmpty() ? 0 : int(segmento.indexOf(aliquota));
        icms.vICMS = moeda(LerCampo(segmento.mid(qMax(0, p0)), QStringLiteral("|Valor")));
    }
    icms.vBCST = moeda(LerCampo(segmento, QStringList{QStringLiteral("Base de Cálculo do ICMS ST"),
                                                       QStringLiteral("Valor da BC do ICMS ST")}));
    icms.pMVAST = moeda(LerCampo(segmento, QStringLiteral("Percentual da MVA do ICMS ST")));
    icms.pICMSST = moeda(LerCampo(segmento, QStringList{QStringLiteral("Alíquota do ICMS ST"),
                                                         QStringLiteral("Alíquota do Imposto do ICMS ST")}));
    icms.vICMSST = moeda(LerCampo(segmento, QStringLiteral("Valor do ICMS ST")));
    icms.vBCSTRet = moeda(LerCampo(segmento, QStringLiteral("Valor da BC do ICMS ST retido")));
    icms.vICMSSTRet = moeda(LerCampo(segmento, QStringLiteral("Valor do ICMS ST retido")));
    icms.modBCST = codigo(StrTomodBCST, LerCampo(segmento,
                                                 QStringList{QStringLiteral("Modalidade de Determinação da BC do ICMS ST"),
                                                             QStringLiteral("Modalidade Definição da BC ICMS ST")},
                                                 1));

    // The tax groups, each from its heading on.
    auto corta = [&segmento](const QString &titulo) {
        // Everything before the heading is dropped for good, so the calls must keep the order IPI,
        // PIS, COFINS, and the ICMS fields must be read before them. A missing heading leaves the
        // segment as it was, and its tax group is not filled.
        const int p0 = int(maiusculas(segmento).indexOf(maiusculas(titulo)));
        if (p0 < 0)
            return false;
        segmento = segmento.mid(p0);
        return true;
    };
    if (corta(QStringLiteral("Imposto Sobre Produtos Industrializados"))) {
        TIPI &ipi = det.Imposto.IPI;
        ipi.cEnq = LerCampo(segmento, QStringLiteral("Código de Enquadramento"));
        ipi.vBC = moeda(LerCampo(segmento, QStringLiteral("Base de Cálculo")));
        ipi.pIPI = moeda(LerCampo(segmento, QStringLiteral("Alíquota")));
        ipi.vIPI = moeda(LerCampo(segmento, QStringLiteral("Valor IPI")));
        ipi.CST = codigo(StrToCSTIPI, ApenasNumero(LerCampo(segmento, QStringLiteral("CST"))));
        ipi.qUnid = moeda(LerCampo(segmento, QStringLiteral("Qtd Total Unidade Padrão")));
        ipi.vUnid = moeda(LerCampo(segmento, QStringLiteral("Valor por Unidade")));
        ipi.clEnq = LerCampo(segmento, QStringLiteral("Classe de Enquadramento"));
        ipi.CNPJProd = ApenasNumero(LerCampo(segmento, QStringLiteral("CNPJ do Produtor")));
        ipi.qSelo = inteiroOu(ApenasNumero(LerCampo(segmento, QStringLiteral("Qtd. Selo"))), 0);
        ipi.cSelo = LerCampo(segmento, QStringLiteral("Código do Selo"));
    }
    const int tamanhoCst = descendente ? 2 : 3;
    // The bars ask for a line that holds the word alone, so a label that merely contains it is not
    // taken for the heading.
    if (corta(QStringLiteral("|PIS|"))) {
        TPIS &pis = det.Imposto.PIS;
        pis.CST = codigo(dfe::StrToCSTPIS, LerCampo(segmento, QStringLiteral("CST"), tamanhoCst));
        pis.vBC = moeda(LerCampo(segmento, QStringLiteral("|Base de Cálculo")));
        pis.pPIS = moeda(LerCampo(segmento, QStringLiteral("|Alíquota")));
        pis.vPIS = moeda(LerCampo(segmento, QStringLiteral("|Valor")));
    }
    if (corta(QStringLiteral("|COFINS|"))) {
        segmento += kSep;
        TCOFINS &cofins = det.Imposto.COFINS;
        cofins.CST = codigo(dfe::StrToCSTCOFINS, LerCampo(segmento, QStringLiteral("CST"), tamanhoCst));
        cofins.vBC = moeda(LerCampo(segmento, QStringLiteral("|Base de Cálculo")));
        cofins.pCOFINS = moeda(LerCampo(segmento, QStringLiteral("|Alíquota")));
        cofins.vCOFINS = moeda(LerCampo(segmento, QStringLiteral("|Valor")));
    }
}

// Finds where the items start and hands each stretch to lerItem in page order, which may run from
// the first number up or from the last one down. Det is filled in that same order, while nItem
// keeps the printed number.
void lerItens(nfe::TNFe &documento, const QString &bloco, const QString &arquivoInspecao)
{
    // The bar in front lets an item at the very start match the marker: "|&|1|&|" becomes
    // "||&|1|&|". The cut is a fixed 87 characters, so the text ahead of the first item must keep
    // that length.
    QString itens = QStringLiteral("|") + bloco.mid(87);
    // Replaces the normalised page that GerarXML wrote to the same file; after a run that got this
    // far it holds the items only.
    gravaTexto(arquivoInspecao, itens);
    auto marcador = [](int n) -> QString { return QStringLiteral("||&|") + QString::number(n) + kSep; };
    int total = 0, anterior = -1;
    bool descendente = false;
    for (int n = 1; n <= 990; ++n) {
        const int p = int(itens.indexOf(marcador(n)));
        // Numbers count only in an unbroken row. With markers 1, 2 and 4 the total stays 2, and on
        // an ascending page the text of 4 is left inside the segment of item 2.
        if (p >= 0 && n == total + 1) {
            total = n;
            // A marker that stands before the one of the previous number shows that the page lists
            // its items from the highest number down.
            if (anterior >= 0 && p < anterior)
                descendente = true;
            anterior = p;
        }
    }
    for (int i = 1; i <= total; ++i) {
        // With three items on a descending page, i = 1, 2, 3 reads items 3, 2, 1: item 3 ends at
        // marker 2, item 2 at marker 1, and item 1 takes all that is left.
        const int n = descendente ? total - i + 1 : i;
        const bool ultimo = descendente ? n == 1 : n == total;
        QString segmento;
        if (ultimo)
            segmento = itens;
        else
            segmento = SeparaAte(marcador(descendente ? n - 1 : n + 1), itens, itens);
        lerItem(documento, n, segmento, descendente);
    }
}

} // namespace

QString RemoveEspaco(const QString &texto)
{
    // One pass only joins spaces in pairs, hence the loop: five spaces become three, then two,
    // then one.
    QString r = texto;
    while (r.contains(QStringLiteral("  ")))
        r.replace(QStringLiteral("  "), QStringLiteral(" "));
    return r;
}

// Returns the text in front of the key and leaves in resto the text from the key on, the key
// included. Without a match the result is empty and resto is not touched; the result is also empty
// when the key opens the text. Case is ignored, for accented letters too.
QString SeparaAte(const QString &chave, const QString &texto, QString &resto)
{
    const QString k = maiusculas(chave.trimmed());
    const int p = k.isEmpty() ? -1 : int(maiusculas(texto).indexOf(k));
    if (p < 0)
        return {};
    // Taken before resto is assigned, because callers pass one and the same string as texto and
    // resto.
    const QString antes = texto.left(p);
    resto = texto.mid(p);
    return antes;
}

// Reads what follows the first occurrence of the label, so a label that is part of an earlier,
// longer one finds that one. Case is ignored for a to z only: "Inscrição" does not match
// "INSCRIÇÃO". A missing label gives an empty text, which callers cannot tell from a blank value.
QString LerCampo(const QString &texto, const QString &campo, int tamanho)
{
    const int p = campo.isEmpty() ? -1 : int(maiusculasAZ(texto).indexOf(maiusculasAZ(campo)));
    if (p < 0)
        return {};
    const int inicio = p + int(campo.size());
    QString base, valor;
    if (tamanho > 0) {
        base = texto;
        // The length counts from the end of the label, and a separator standing there uses up
        // three of its characters.
        valor = texto.mid(inicio, tamanho).trimmed();
    } else {
        base = texto.mid(inicio);
        valor = campoInicial(base).trimmed();
    }
    // Without a length, this covers a value on the line below its label: in "CFOP|&|5102|&|" the
    // field right behind the label is empty, and the one after the separator gives 5102.
    if (valor.isEmpty())
        valor = campoInicial(depoisDoSeparador(base)).trimmed();
    return valor;
}

// The labels are tried in the order given and a blank value passes on to the next, so the list
// should run from the most exact wording to the loosest.
QString LerCampo(const QString &texto, const QStringList &campos, int tamanho)
{
    for (const QString &c : campos) {
        const QString v = LerCampo(texto, c, tamanho);
        if (!v.trimmed().isEmpty())
            return v;
    }
    return {};
}

dfe::Decimal ConverteStrToNumero(const QString &texto, bool pontoDecimal)
{
    QString t = texto.trimmed();
    if (pontoDecimal)
        t.remove(QLatin1Char(','));
    else {
        // "1.234,56" becomes "1234.56". The dots must go first: with the comma replaced before
        // them, the new decimal point would be removed as well and leave 123456.
        t.remove(QLatin1Char('.'));
        t.replace(QLatin1Char(','), QLatin1Char('.'));
    }
    return dfe::Decimal::ler(t).value_or(dfe::Decimal());
}

// Returns the path of the XML file. The file is written only at the end, so a reading that throws
// leaves nothing in NFe/Entrada, just the inspection text.
QString GerarXML(const QByteArray &textoPagina)
{
    using namespace nfe;
    const QString arquivoInspecao = core::appPath(QStringLiteral("file.txt"));

    // Normalisation
    QString texto = platform::deWindows1252(textoPagina);
    texto.replace(QStringLiteral("\r\n"), kSep);
    // Runs of spaces shrink first, because the replacements below look for exactly one space.
    texto = RemoveEspaco(texto);
    texto.replace(QStringLiteral("|&| |&|"), kSep);
    texto.replace(QStringLiteral("|&| "), kSep);
    // Each pass joins separators in pairs: up to four in a row end as one, but five become three
    // and then two. A double separator before a number contains "||&|", the start of the marker
    // lerItens looks for, so a further pass here would hide those items from it.
    texto.replace(QStringLiteral("|&||&|"), kSep);
    texto.replace(QStringLiteral("|&||&|"), kSep);
    // A line with only a dash joins its neighbours into one field: "A|&|-|&|B" becomes "A B". The
    // next step does the same for a line that ends in a comma.
    texto.replace(QStringLiteral("|&|-|&|"), QStringLiteral(" "));
    texto.replace(QStringLiteral(",|&|"), QStringLiteral(" "));
    gravaTexto(arquivoInspecao, texto);

    auto documento = std::make_unique<TNFe>();
    TNFe &N = *documento;
    N.infNFe.Versao = 4.00;
    QString resto = texto;

    // 1: the page head
    const QString cabecalho = SeparaAte(QStringLiteral("Dados da NF-e"), resto, resto);
    const QString chave = ApenasNumero(LerCampo(cabecalho, QStringLiteral("Chave de acesso")));
    N.infNFe.ID = chave;
    N.Ide.nNF = inteiroOu(ApenasNumero(LerCampo(cabecalho, QStringLiteral("Número NF-e"))), 0);
    LerCampo(cabecalho, QStringLiteral("Versão"));
    // Positions 35 to 42 of the key, counted from zero, are its numeric code; a key that ends
    // before them gives 0.
    N.Ide.cNF = inteiroOu(chave.mid(35, 8), 0);

    // 2: "Dados da NF-e"
    const QString dados = SeparaAte(QStringLiteral("EMITENTE"), resto, resto);
    const QString emissao = LerCampo(dados, QStringLiteral("Data de emissão"));
    if (!emissao.isEmpty()) {
        // Read by position, so "05/03/2024" gives 5, 3 and 2024, and text behind the year does no
        // harm. Unlike in data(), a bad date throws here; a page without the label leaves dEmi
        // unset.
        const int dia = inteiro(emissao.mid(0, 2)), mes = inteiro(emissao.mid(3, 2)), ano = inteiro(emissao.mid(6, 4));
        const QDate d(ano, mes, dia);
        if (!d.isValid())
            throw std::runtime_error(QStringLiteral("'%1' não é uma data válida").arg(emissao).toStdString());
        N.Ide.dEmi = QDateTime(d, QTime(0, 0));
    }
    N.Total.ICMSTot.vNF = moeda(LerCampo(dados, QStringLiteral("Valor Total da Nota Fiscal")));
    if (N.Total.ICMSTot.vNF.isZero())
        N.Total.ICMSTot.vNF = moeda(LerCampo(dados, QStringLiteral("ValorTotaldaNotaFiscal")));
    // The model stands at positions 20 and 21 and the series at 22 to 24, counted from zero, so
    // the two reads below need at least 25 digits.
    if (chave.size() < 25)
        throw std::runtime_error(
            QStringLiteral("A chave de acesso da página (%1) não tem os dígitos do modelo e da série.").arg(chave).toStdString());
    N.Ide.modelo = inteiro(chave.mid(20, 2));
    N.Ide.serie = inteiro(chave.mid(22, 3));

    // 3 and 4: the issuer and recipient blocks (the rest upper-cased from the emission block on)
    auto secao = [&resto](const QString &titulo, const QString &alternativo = {}) {
        // The title passed is the heading of the following block, which marks where the wanted one
        // ends. If it is missing the block comes back empty and resto stays put, so the next
        // successful cut also contains the text that was not read.
        QString s = SeparaAte(titulo, resto, resto);
        if (s.isEmpty() && !alternativo.isEmpty())
            s = SeparaAte(alternativo, resto, resto);
        return s;
    };
    // Exactly one of the two pointers must be set: without an issuer, dest is used unchecked.
    auto partes = [](const QString &bloco, TEmit *emitente, TDest *dest) {
        const QString cnpj = ApenasNumero(LerCampo(bloco, QStringLiteral("CNPJ")));
        QString nome = LerCampo(bloco, QStringLiteral("Nome/Razão Social"));
        if (nome.trimmed().isEmpty())
            nome = LerCampo(bloco, QStringLiteral("Nome / Razão Social"));
        const QString ie = letrasDigitos(LerCampo(bloco, QStringLiteral("Inscrição Estadual")));
        const QString uf = LerCampo(bloco, QStringLiteral("|UF"));
        if (emitente) {
            emitente->CNPJCPF = cnpj;
            emitente->xNome = nome;
            emitente->IE = ie;
            emitente->EnderEmit.UF = uf;
        } else {
            dest->CNPJCPF = cnpj;
            dest->xNome = nome;
            dest->IE = ie;
            dest->EnderDest.UF = uf;
        }
    };
    partes(secao(QStringLiteral("DESTINATÁRIO"), QStringLiteral("Destinatário")), &N.Emit, nullptr);
    {
        QString maiusculo = maiusculasAZ(resto);
        QString bloco = SeparaAte(QStringLiteral("EMISSÃO"), maiusculo, maiusculo);
        if (bloco.isEmpty())
            bloco = SeparaAte(QStringLiteral("Emissão"), maiusculo, maiusculo);
        // Once the heading is found, the upper-cased remainder takes the place of resto, so names
        // and addresses read from here on come out in capitals, with accented letters as printed.
        // Otherwise the recipient gets blank fields for now and resto keeps its case.
        if (maiusculo.size() != resto.size() || !bloco.isEmpty()) {
            partes(bloco, nullptr, &N.Dest);
            resto = maiusculo;
        } else {
            partes(QString(), nullptr, &N.Dest);
        }
    }

    // 5: the emission block
    {
        QString bloco = secao(QStringLiteral("Dados do Emitente"));
        N.Ide.procEmi = codigo(dfe::StrToprocEmi, LerCampo(bloco, QStringLiteral("Processo"), 1));
        N.Ide.verProc = LerCampo(bloco, QStringLiteral("Versão do Processo"));
        N.Ide.tpEmis = codigo(dfe::StrToTpEmis, LerCampo(bloco, QStringLiteral("Tipo de Emissão"), 1));
        N.Ide.finNFe = codigo(StrToFinNFe, LerCampo(bloco, QStringLiteral("Finalidade"), 1));
        N.Ide.natOp = LerCampo(bloco, QStringLiteral("Natureza da Operação"));
        QString tipo = LerCampo(bloco, QStringLiteral("Tipo da Operação"), 1);
        if (tipo.trimmed().isEmpty())
            tipo = LerCampo(bloco, QStringLiteral("Tipo da Operação"), 2);
        N.Ide.tpNF = codigo(dfe::StrToTpNF, tipo);
        N.Ide.indPag = codigo(StrToIndpag, LerCampo(bloco, QStringLiteral("Forma de Pagamento"), 1));
        N.procNFe.digVal = LerCampo(bloco, QStringLiteral("Digest Value da NF-e"));
        // The small ç and ã are needed: the block has been through maiusculasAZ, which raises only
        // a to z.
        const QString autorizacao = QStringLiteral("AUTORIZAçãO DE USO");
        const int p = int(bloco.indexOf(autorizacao));
        // The phrase is 18 characters long. The rest of its line is then dropped, the next field
        // is the protocol number and the one after it the date of receipt.
        bloco = bloco.mid(p < 0 ? 17 : p + 18);
        bloco = depoisDoSeparador(bloco);
        N.procNFe.nProt = campoInicial(bloco).trimmed();
        bloco = depoisDoSeparador(bloco);
        N.procNFe.dhRecbto = data(campoInicial(bloco));
    }

    // 6: "Dados do Emitente"
    {
        const QString bloco = secao(QStringLiteral("Dados do destinatário"), QStringLiteral("Dados do Remetente"));
        // The assignments below replace what partes took from the top of the page, blank values
        // included.
        TEmit &e = N.Emit;
        e.xNome = LerCampo(bloco, QStringLiteral("Nome / Razão Social"));
        e.xFant = LerCampo(bloco, QStringLiteral("Nome Fantasia"));
        e.CNPJCPF = ApenasNumero(LerCampo(bloco, QStringLiteral("CNPJ")));
        e.EnderEmit.xLgr = LerCampo(bloco, QStringLiteral("Endereço"));
        e.EnderEmit.xBairro = LerCampo(bloco, QStringLiteral("Bairro/Distrito"));
        if (e.EnderEmit.xBairro.trimmed().isEmpty())
            e.EnderEmit.xBairro = LerCampo(bloco, QStringLiteral("Bairro / Distrito"));
        e.EnderEmit.CEP = inteiroOu(ApenasNumero(LerCampo(bloco, QStringLiteral("CEP"))), 0);
        municipio(bloco, e.EnderEmit);
        // The first two digits of the município code are the state's: five characters, "|&|35",
        // give 35.
        int cUF = inteiroOu(ApenasNumero(LerCampo(bloco, QStringLiteral("Município"), 5)), 0);
        if (QString::number(cUF).size() < 2)
            cUF = inteiroOu(LerCampo(bloco, QStringLiteral("Município "), 3), 0);
        N.Ide.cUF = cUF;
        e.EnderEmit.fone = letrasDigitos(LerCampo(bloco, QStringLiteral(" Fone/Fax")));
        e.EnderEmit.UF = LerCampo(bloco, QStringLiteral("|UF"));
        pais(bloco, e.EnderEmit);
        e.IE = letrasDigitos(LerCampo(bloco, QStringLiteral("Inscrição Estadual")));
        N.Ide.cMunFG = inteiroOu(LerCampo(bloco, QStringLiteral("Município da Ocorrência do Fato Gerador do ICMS")), 0);
    }

    // 7: "Dados do destinatário"
    {
        const QString bloco = secao(QStringLiteral("Dados dos Produtos e Serviços"));
        TDest &d = N.Dest;
        d.xNome = LerCampo(bloco, QStringLiteral("Nome / Razão social"));
        d.CNPJCPF = ApenasNumero(LerCampo(bloco, QStringLiteral("CNPJ/CPF")));
        d.CNPJCPF = ApenasNumero(LerCampo(bloco, QStringLiteral("CNPJ")));
        // Under a label "CNPJ/CPF", the search for "CNPJ" gets "/CPF", which has no digits; the
        // search for "CPF" then reaches the number behind it.
        if (d.CNPJCPF.isEmpty())
            d.CNPJCPF = ApenasNumero(LerCampo(bloco, QStringLiteral("CPF")));
        d.EnderDest.xLgr = LerCampo(bloco, QStringLiteral("Endereço"));
        d.EnderDest.xBairro = LerCampo(bloco, QStringLiteral("Bairro/Distrito"));
        if (d.EnderDest.xBairro.trimmed().isEmpty())
            d.EnderDest.xBairro = LerCampo(bloco, QStringLiteral("Bairro / Distrito"));
        d.EnderDest.CEP = inteiroOu(ApenasNumero(LerCampo(bloco, QStringLiteral("CEP"))), 0);
        municipio(bloco, d.EnderDest);
        d.EnderDest.fone = letrasDigitos(LerCampo(bloco, QStringLiteral(" Fone/Fax")));
        if (d.EnderDest.fone.isEmpty())
            d.EnderDest.fone = letrasDigitos(LerCampo(bloco, QStringLiteral("Telefone")));
        d.EnderDest.UF = LerCampo(bloco, QStringLiteral("|UF"));
        pais(bloco, d.EnderDest);
        d.IE = letrasDigitos(LerCampo(bloco, QStringLiteral("Inscrição estadual")));
    }

    // 8: the items
    lerItens(N, secao(QStringLiteral("Totais")), arquivoInspecao);

    // 9: "Totais"
    {
        const QString bloco = secao(QStringLiteral("Dados do Transporte"));
        TICMSTot &t = N.Total.ICMSTot;
        auto v = [&bloco](const QString &rotulo) { return moeda(LerCampo(bloco, rotulo)); };
        // This label is also the beginning of "Base de Cálculo ICMS ST", so the reading relies on
        // the ordinary base being printed first.
        t.vBC = v(QStringLiteral("Base de Cálculo ICMS"));
        t.vICMS = v(QStringLiteral("Valor do ICMS"));
        t.vBCST = v(QStringLiteral("Base de Cálculo ICMS ST"));
        t.vST = v(QStringLiteral("Valor ICMS Substituição"));
        t.vProd = moeda(LerCampo(bloco, QStringList{QStringLiteral("Valor Total dos Produtos"), QStringLiteral("Valor dos Produtos")}));
        t.vFrete = v(QStringLiteral("Valor do Frete"));
        t.vSeg = v(QStringLiteral("Valor do Seguro"));
        t.vOutro = v(QStringLiteral("Outras Despesas Acessórias"));
        t.vIPI = v(QStringLiteral("Valor Total do IPI"));
        t.vNF = v(QStringLiteral("Valor Total da NFe"));
        t.vDesc = moeda(LerCampo(bloco, QStringList{QStringLiteral("Valor Total dos Descontos"), QStringLiteral("Valor dos Descontos")}));
        t.vII = v(QStringLiteral("Valor do II"));
        t.vPIS = v(QStringLiteral("Valor do PIS"));
        t.vCOFINS = v(QStringLiteral("Valor da COFINS"));
    }

    // 10: "Dados do Transporte"
    {
        const QString bloco = secao(QStringLiteral("Dados de Cobrança"), QStringLiteral("FORMAS DE PAGAMENTO"));
        TTransp &t = N.Transp;
        t.modFrete = codigo(StrTomodFrete, LerCampo(bloco, QStringLiteral("Modalidade do Frete"), 1));
        t.Transporta.CNPJCPF = ApenasNumero(LerCampo(bloco, QStringLiteral("CNPJ")));
        t.Transporta.xNome = LerCampo(bloco, QStringLiteral("Razão Social / Nome"));
        t.Transporta.IE = LerCampo(bloco, QStringLiteral("Inscrição Estadual"));
        t.Transporta.xEnder = LerCampo(bloco, QStringLiteral("Endereço Completo"));
        t.Transporta.xMun = LerCampo(bloco, QStringLiteral("Município"));
        t.Transporta.UF = LerCampo(bloco, QStringLiteral("UF"));
        t.veicTransp.placa = LerCampo(bloco, QStringLiteral("Placa"));
        t.veicTransp.UF = LerCampo(bloco, QStringLiteral("UF"));
        // However many volumes the page lists, one entry is made, from the first value of each
        // label.
        if (maiusculasAZ(bloco).contains(QStringLiteral("VOLUMES"))) {
            TVolCollectionItem &vol = t.Vol.Add();
            vol.qVol = inteiroOu(LerCampo(bloco, QStringLiteral("Quantidade")), 0);
            vol.esp = LerCampo(bloco, QStringLiteral("Espécie"));
            vol.marca = LerCampo(bloco, QStringLiteral("Marca"));
            vol.nVol = LerCampo(bloco, QStringLiteral("Numeração"));
            vol.pesoL = moeda(LerCampo(bloco, QStringLiteral("Peso Líquido")));
            vol.pesoB = moeda(LerCampo(bloco, QStringLiteral("Peso Bruto")));
        }
    }

    // 11: "Dados de Cobrança"
    {
        const QString bloco = secao(QStringLiteral("Informações Adicionais"));
        if (!bloco.trimmed().isEmpty()) {
            TFat &f = N.Cobr.Fat;
            f.nFat = LerCampo(bloco, QStringLiteral("Número"));
            f.vOrig = moeda(LerCampo(bloco, QStringLiteral("Valor Original")));
            f.vDesc = moeda(LerCampo(bloco, QStringLiteral("Valor Desconto")));
            f.vLiq = moeda(LerCampo(bloco, QStringLiteral("Valor Líquido")));
            const QString maiusculo = maiusculasAZ(bloco);
            const int p = int(maiusculo.indexOf(QStringLiteral("DUPLICATAS")));
            if (p >= 0) {
                // Thirteen is the ten letters of the heading plus the separator of three.
                QString lista = bloco.mid(p + 13);
                const int v = int(maiusculasAZ(lista).indexOf(QStringLiteral("VALOR")));
                lista = lista.mid(qMax(0, v) + 9);
                // Each round takes number, due date and value: "001|&|10/05/2024|&|150,00|&|"
                // gives one installment of 150.00 and leaves an empty list. A field without a
                // separator behind it empties the list too, so the loop ends; a tail of up to four
                // characters, such as a lone separator, is ignored.
                while (lista.size() > 4) {
                    TDupCollectionItem &d = N.Cobr.Dup.Add();
                    d.nDup = campoInicial(lista).trimmed();
                    lista = depoisDoSeparador(lista);
                    d.dVenc = data(campoInicial(lista));
                    lista = depoisDoSeparador(lista);
                    d.vDup = moeda(campoInicial(lista));
                    lista = depoisDoSeparador(lista);
                }
            }
        }
    }

    // 12: "Informações Adicionais"
    {
        const QString maiusculo = maiusculasAZ(resto);
        // The capital Ç and Õ must be printed so on the page, since maiusculasAZ does not raise
        // accented letters.
        const QString fisco = QStringLiteral("INFORMAÇÕES COMPLEMENTARES DE INTERESSE DO FISCO");
        const QString contribuinte = QStringLiteral("INFORMAÇÕES COMPLEMENTARES DE INTERESSE DO CONTRIBUINTE");
        // The offsets below are the length of each heading plus four, 48 + 4 = 52 and 55 + 4 = 59,
        // so a changed heading needs its offset changed with it.
        int p = int(maiusculo.indexOf(fisco));
        if (p >= 0)
            N.InfAdic.infAdFisco = campoInicial(resto.mid(p + 52));
        p = int(maiusculo.indexOf(contribuinte));
        if (p >= 0)
            N.InfAdic.infCpl = campoInicial(resto.mid(p + 59));
    }

    // The schema demands an address number and a payment group, which the page does not show.
    if (N.Emit.EnderEmit.nro.isEmpty())
        N.Emit.EnderEmit.nro = QStringLiteral("S/N");
    if (N.Dest.EnderDest.nro.isEmpty())
        N.Dest.EnderDest.nro = QStringLiteral("S/N");
    if (N.pag.Count() == 0) {
        TpagCollectionItem &pg = N.pag.Add();
        pg.indPag = N.Ide.indPag;
        // The total is the one read from the totals block; when it is zero the note is declared as
        // having no payment.
        pg.tPag = N.Total.ICMSTot.vNF.isZero() ? TdznFormaPagamento::fpSemPagamento : TdznFormaPagamento::fpOutro;
        pg.vPag = N.Total.ICMSTot.vNF;
    }

    // A protocol the NF-e reader accepts: the page shows an authorised document of the national portal.
    if (!N.procNFe.nProt.isEmpty()) {
        // These fields are filled only for a page that showed a protocol number, so a note without
        // one does not get status 100, authorised.
        N.procNFe.chNFe = chave;
        N.procNFe.tpAmb = dfe::TdznTipoAmbiente::taProducao;
        N.procNFe.verAplic = QStringLiteral("PORTAL NFE");
        N.procNFe.cStat = 100;
        N.procNFe.xMotivo = QStringLiteral("Autorizado o uso da NF-e");
    }

    // Writing
    const QString pasta = core::appPath(QStringLiteral("NFe/Entrada"));
    QDir().mkpath(pasta);
    // The name depends on the key alone, so the same note read again goes to the same path.
    const QString caminho = pasta + QLatin1Char('/') + chave + QStringLiteral("-nfe.xml");
    TNFeW w(N);
    w.GerarXml();
    // The writer reports failure by its return value; throwing here means a path is returned only
    // for a file that was saved.
    if (!w.Gerador.SalvarArquivo(caminho))
        throw std::runtime_error(QStringLiteral("Não foi possível gravar o arquivo %1").arg(caminho).toStdString());
    return caminho;
}

} // namespace invoices
