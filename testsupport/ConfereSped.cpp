/*
 * Reads a SPED file into lines of fields and gathers its faults as texts, so that a test can
 * expect an empty list. le strips the framing and notes framing faults; confere starts from those
 * and adds its own in several passes: counts and blocks first, then declarations, documents and
 * inventory. The sets filled from block 0 must be complete before the document pass looks codes up
 * in them. documentos and valores give a test direct access to single documents. Fields are
 * indexed from 0 with REG at 0, so index 11 is field 12 of the layout.
 */
#include "testsupport/ConfereSped.h"

#include "platform/Validador.h"

#include <QFile>
#include <QSet>

namespace testsupport::sped {

namespace {

// Fields per record (REG included) in the published layout, by layout code.
int camposDoRegistro(const QString &reg, int versao)
{
    // Records whose size does not depend on the version; those that grew with it are handled
    // below. A record found in neither place yields -1, which confere reports as unknown, so a
    // newly written record type has to be added here.
    static const QMap<QString, int> fixos = {
        {"0000", 15}, {"0001", 2}, {"0005", 10}, {"0150", 13}, {"0190", 3}, {"0990", 2}, {"B001", 2}, {"B990", 2},
        {"C001", 2},  {"C100", 29}, {"C190", 12}, {"C990", 2}, {"D001", 2}, {"D990", 2}, {"E001", 2}, {"E990", 2},
        {"G001", 2},  {"G990", 2},  {"H001", 2},  {"H005", 4}, {"H990", 2}, {"K001", 2}, {"K990", 2}, {"1001", 2},
        {"1990", 2},  {"9001", 2},  {"9900", 3},  {"9990", 2}, {"9999", 2}};
    if (reg == "0200")
        return versao >= 11 ? 13 : 12;
    if (reg == "C170")
        return versao >= 14 ? 38 : 37;
    if (reg == "H010")
        return versao >= 9 ? 11 : 10;
    return fixos.value(reg, -1);
}

} // namespace

// Whole cents let sums be compared exactly. The decimals are padded and then cut to two digits,
// not rounded: "12,5" gives 1250, "12,349" gives 1234 and "7" gives 700. Empty text counts as 0.
qint64 centavos(const QString &v)
{
    const QStringList p = v.split(',');
    const qint64 inteiro = p.value(0).toLongLong();
    const QString dec = QString(p.value(1) + "00").left(2);
    return inteiro * 100 + (inteiro < 0 ? -dec.toLongLong() : dec.toLongLong());
}



// A file that cannot be opened comes back without lines and with one fault, so confere can still
// be called on the result.
Arquivo le(const QString &caminho)
{
    Arquivo a;
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly)) {
        a.erros << "arquivo ausente";
        return a;
    }
    a.bytes = f.readAll();
    // Latin-1 maps each byte to one character, so no byte is lost and the control character test
    // sees what is in the file.
    const QString texto = QString::fromLatin1(a.bytes);
    if (!texto.endsWith("\r\n"))
        a.erros << "o arquivo não termina em CR LF";
    for (const QString &l : texto.split("\r\n", Qt::SkipEmptyParts)) {
        if (!l.startsWith('|') || !l.endsWith('|'))
            a.erros << "linha sem moldura: " + l;
        // Lines are split at CR LF only, so a lone CR or LF stays inside its line and is caught
        // here.
        for (const QChar c : l)
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                a.erros << QString("caractere de controle %1 na linha %2").arg(c.unicode()).arg(l);
        // Empty fields are kept so that positions hold: "|C990|5|" becomes "C990" and "5".
        a.linhas << l.mid(1, l.size() - 2).split('|');
    }
    return a;
}

// Carries on after a fault, so one run lists them together. Only a file without lines ends early,
// since the version is taken from the first line.
QStringList confere(const Arquivo &a)
{
    QStringList e = a.erros;
    if (a.linhas.isEmpty())
        return e << "vazio";
    // The version picks both the field counts and the block order; text that is not a number gives
    // 0 and so the oldest forms.
    const int versao = a.linhas.first().value(1).toInt();
    QMap<QString, int> contagem;
    QString ordemBlocos;
    for (const auto &l : a.linhas) {
        const QString reg = l.first();
        ++contagem[reg];
        const int esperado = camposDoRegistro(reg, versao);
        if (esperado < 0)
            e << "registro desconhecido " + reg;
        else if (l.size() != esperado)
            e << QString("%1 com %2 campos, esperado %3").arg(reg).arg(l.size()).arg(esperado);
        // Adds a letter only when the block changes, so records 0000, 0001, C001, C100, D001 give
        // "0CD". A block that is split shows its letter twice and fails the comparison.
        if (!ordemBlocos.endsWith(reg.at(0)))
            ordemBlocos += reg.at(0);
    }
    // Block K is expected from version 10 and block B from 13: version 12 must give "0CDEGHK19".
    const QString ordem = versao >= 13 ? "0BCDEGHK19" : (versao >= 10 ? "0CDEGHK19" : "0CDEGH19");
    if (ordemBlocos != ordem)
        e << "blocos fora de ordem: " + ordemBlocos;
    // Block closings count their own block's lines.
    for (const QChar b : ordem) {
        int n = 0;
        for (const auto &l : a.linhas)
            n += l.first().at(0) == b;
        const auto fecho = a.registros(QString(b) + (b == '9' ? "990" : "990"));
        // The closing record belongs to its own block, so it is included in n. A missing or
        // repeated closing fails as well.
        if (fecho.size() != 1 || fecho.first().value(1).toInt() != n)
            e << QString("fechamento do bloco %1 não confere (%2 linhas)").arg(b).arg(n);
    }
    // Block 9: one 9900 per record type (itself included) with its count; 9999 counts the file.
    QMap<QString, int> declarados;
    for (const auto &l : a.registros("9900"))
        declarados[l.value(1)] = l.value(2).toInt();
    // Map equality needs the same record types and the same counts, so a type without its 9900 and
    // a 9900 without its type both fail.
    if (declarados != contagem)
        e << "9900 não confere com as linhas";
    // Without a 9999 the chained value calls give 0, which cannot equal the size of a file that
    // has lines.
    if (a.registros("9999").value(0).value(1).toInt() != a.linhas.size())
        e << "9999 não confere";
    // What block C and H name is declared in block 0.
    QSet<QString> participantes, itens, unidades;
    for (const auto &l : a.registros("0150"))
        participantes << l.value(1);
    for (const auto &l : a.registros("0200")) {
        itens << l.value(1);
        // In a file with no 0190 the units of the 0200 are not collected, so the check below is
        // skipped; units used by C170 and H010 are still looked up.
        if (!a.registros("0190").isEmpty())
            unidades << l.value(5);
    }
    QSet<QString> unidadesDeclaradas;
    for (const auto &l : a.registros("0190"))
        unidadesDeclaradas << l.value(1);
    for (const QString &u : unidades)
        if (!unidadesDeclaradas.contains(u))
            e << "0200 com unidade não declarada " + u;
    // Participants whole and valid, each declared once and named by a document.
    QSet<QString> nomeados;
    for (const auto &l : a.registros("C100"))
        nomeados << l.value(3);
    QSet<QString> vistos;
    for (const auto &l : a.registros("0150")) {
        if (vistos.contains(l.value(1)))
            e << "0150 repetido " + l.value(1);
        vistos << l.value(1);
        const QString cnpj = l.value(4), cpf = l.value(5);
        // True when both are filled or both are empty; exactly one is wanted.
        if (cnpj.isEmpty() == cpf.isEmpty())
            e << "0150 sem um só de CNPJ e CPF: " + l.value(1);
        // Besides the length and the check digits, the filter has to return the text unchanged, so
        // a number still carrying punctuation is reported.
        if (!cnpj.isEmpty() && (cnpj.size() != 14 || platform::soAlfanumericos(cnpj) != cnpj || !platform::validaCNPJ(cnpj)))
            e << "0150 com CNPJ partido: " + cnpj;
        if (!cpf.isEmpty() && (cpf.size() != 11 || platform::soNumeros(cpf) != cpf || !platform::validaCPF(cpf)))
            e << "0150 com CPF partido: " + cpf;
        if (!nomeados.contains(l.value(1)))
            e << "0150 sem documento " + l.value(1);
    }
    // One 0200 per code, each named by a C170 or an H010.
    QSet<QString> itensNomeados, codigos0200;
    for (const auto &l : a.registros("C170"))
        itensNomeados << l.value(2);
    for (const auto &l : a.registros("H010"))
        itensNomeados << l.value(1);
    for (const auto &l : a.registros("0200")) {
        if (codigos0200.contains(l.value(1)))
            e << "0200 repetido " + l.value(1);
        codigos0200 << l.value(1);
        if (!itensNomeados.contains(l.value(1)))
            e << "0200 sem uso " + l.value(1);
    }
    // Per document: C190 keys unique; the document's ICMS totals those of its C190, its goods those of its
    // C170, its total the C190 operations; each C190 the ICMS of its C170; a cancelled one in the short form.
    QStringList doc;
    QList<QStringList> itensDoc, analiticosDoc;
    // Checks the document gathered so far and empties the three buffers for the next one. It works
    // on captured state, so it must run before doc takes the new C100.
    auto fechaDoc = [&] {
        if (doc.isEmpty())
            return;
        const QString num = doc.value(7);
        const QString sit = doc.value(5);
        if (sit == "02" || sit == "03" || sit == "04" || sit == "05") {
            if (!itensDoc.isEmpty() || !analiticosDoc.isEmpty())
                e << "documento cancelado com itens " + num;
            if (!doc.value(3).isEmpty())
                e << "documento cancelado com participante " + num;
            // From index 9 on, each field of the short form must be empty; k + 1 turns the index
            // into the layout's field number.
            for (int k = 9; k < doc.size(); ++k)
                if (!doc.value(k).isEmpty())
                    e << QString("documento cancelado %1 com o campo %2").arg(num).arg(k + 1);
            if (num.isEmpty() || doc.value(4).isEmpty())
                e << "documento cancelado sem modelo ou número";
            // A voided number has no key; a cancelled or denied document of own issue names its key.
            const QString chave = doc.value(8);
            if (sit == "05" && !chave.isEmpty())
                e << "numeração inutilizada com chave " + num;
            if (sit != "05" && doc.value(2) == "0" && chave.isEmpty())
                e << QString("documento de situação %1 sem a chave: %2").arg(sit, num);
        } else {
            QSet<QString> chaves;
            qint64 base = 0, icms = 0, operacao = 0;
            for (const auto &c : analiticosDoc) {
                const QString k = c.value(1) + '/' + c.value(2) + '/' + c.value(3);
                if (chaves.contains(k))
                    e << "C190 repetido " + k + " no documento " + num;
                chaves << k;
                if (c.value(1).size() != 3)
                    e << "CST_ICMS sem três dígitos: " + c.value(1);
                const QString cst = c.value(1).right(2);
                // The last two digits of the CST decide: "020" and "070" need a reduction value
                // above zero, and other codes must have none.
                const bool reduzida = cst == "20" || cst == "70";
                if (reduzida != (centavos(c.value(9)) > 0))
                    e << "C190 " + k + " com VL_RED_BC " + c.value(9) + " no documento " + num;
                if (QStringList{"30", "40", "41", "50", "60"}.contains(cst) && (centavos(c.value(5)) || centavos(c.value(6))))
                    e << "C190 " + k + " sem ICMS próprio com base no documento " + num;
                base += centavos(c.value(5));
                icms += centavos(c.value(6));
                operacao += centavos(c.value(4));
            }
            if (centavos(doc.value(20)) != base || centavos(doc.value(21)) != icms)
                e << "C100 com ICMS diferente do C190 no documento " + num;
            if (centavos(doc.value(11)) != operacao)
                e << "C100 com VL_DOC diferente das operações do C190 no documento " + num;
            // A document that has no C170 is checked only against its C190.
            if (!itensDoc.isEmpty()) {
                qint64 mercadorias = 0;
                QMap<QString, QPair<qint64, qint64>> soma, declarado;
                for (const auto &i : itensDoc) {
                    mercadorias += centavos(i.value(6));
                    // Items are grouped by CST, CFOP and rate, as the C190 are; first holds the
                    // base and second the ICMS. The key is plain text, so a rate written "18" in
                    // one record and "18,00" in the other would not match.
                    auto &s = soma[i.value(9) + '/' + i.value(10) + '/' + i.value(13)];
                    s.first += centavos(i.value(12));
                    s.second += centavos(i.value(14));
                }
                for (const auto &c : analiticosDoc)
                    declarado[c.value(1) + '/' + c.value(2) + '/' + c.value(3)] = {centavos(c.value(5)), centavos(c.value(6))};
                // Also fails when a group exists on one side only.
                if (soma != declarado)
                    e << "C190 não soma o ICMS dos itens do documento " + num;
                if (centavos(doc.value(15)) != mercadorias)
                    e << "C100 com VL_MERC diferente dos C170 no documento " + num;
            }
        }
        doc.clear();
        itensDoc.clear();
        analiticosDoc.clear();
    };
    for (const auto &l : a.linhas) {
        const QString reg = l.first();
        // A document ends at the next C100 or, for the last one, at C990. At the first C100 the
        // buffer is empty and fechaDoc returns at once.
        if (reg == "C100" || reg == "C990") {
            fechaDoc();
            if (reg == "C100") {
                doc = l;
                if (!l.value(3).isEmpty() && !participantes.contains(l.value(3)))
                    e << "COD_PART não declarado " + l.value(3);
            }
        } else if (reg == "C170") {
            itensDoc << l;
            if (!itens.contains(l.value(2)))
                e << "COD_ITEM não declarado " + l.value(2);
            if (!unidadesDeclaradas.contains(l.value(5)))
                e << "UNID não declarada " + l.value(5);
        } else if (reg == "C190") {
            analiticosDoc << l;
        } else if (reg == "H010") {
            if (!itens.contains(l.value(1)))
                e << "COD_ITEM do inventário não declarado " + l.value(1);
            if (!unidadesDeclaradas.contains(l.value(2)))
                e << "UNID do inventário não declarada " + l.value(2);
        }
    }
    // A document of own issue once: by model, series and number (a series with or without its leading zeros).
    QSet<QString> proprios;
    for (const auto &l : a.registros("C100")) {
        if (l.value(2) != "0")
            continue;
        bool ok = false;
        const int serie = l.value(6).toInt(&ok);
        // A numeric series is normalised, so "001" and "1" make the same key; any other series, an
        // empty one included, is compared as written.
        const QString k = l.value(4) + '/' + (ok ? QString::number(serie) : l.value(6)) + '/' + l.value(7);
        if (proprios.contains(k))
            e << "documento próprio repetido " + k;
        proprios << k;
    }
    // Inventory: one line per item, owner and participant; H005 their sum.
    QSet<QString> chavesInventario;
    qint64 inventario = 0;
    for (const auto &l : a.registros("H010")) {
        const QString k = l.value(1) + '/' + l.value(6) + '/' + l.value(7);
        if (chavesInventario.contains(k))
            e << "H010 repetido " + k;
        chavesInventario << k;
        inventario += centavos(l.value(5));
    }
    // The total is compared only when there is an H005, and with the first one.
    if (!a.registros("H005").isEmpty() && centavos(a.registros("H005").first().value(2)) != inventario)
        e << "H005 diferente da soma dos H010";
    return e;
}



// C170 and C190 lines go to the latest C100 before them; those ahead of the first C100 are
// ignored. The key is the number alone, so C100 lines sharing a number share one entry, which
// keeps the last header.
QMap<QString, Documento> documentos(const Arquivo &a)
{
    QMap<QString, Documento> r;
    Documento *atual = nullptr;
    for (const auto &l : a.linhas) {
        if (l.first() == "C100") {
            atual = &r[l.value(7)];
            atual->c100 = l;
        } else if (atual && l.first() == "C170") {
            atual->itens << l;
        } else if (atual && l.first() == "C190") {
            atual->analiticos << l;
        }
    }
    return r;
}

QStringList valores(const QStringList &c100)
{
    // Indexes 11 to 21, that is fields 12 to 22.
    return c100.mid(11, 11);
}

} // namespace testsupport::sped
