/*
 * Reads the first worksheet of a zipped workbook into a sparse map of row, column and text. The
 * shared strings are loaded first because cells refer to them by position; then the workbook and
 * its relationships lead to the sheet's path, and the sheet is walked once as a stream. Only cells
 * with text are stored, and lookups afterwards touch the map alone. Broken structure ends in an
 * exception, which gains the file name when the workbook was opened by path.
 */
#include "platform/LeitorXlsx.h"

#include "platform/Compactacao.h"
#include "platform/Excecao.h"

#include <QFile>
#include <QStringList>
#include <QXmlStreamReader>

namespace platform {

namespace {

// No member of a sheet this program reads comes near this; a larger one is refused.
constexpr qsizetype kLimiteMembro = 64 * 1024 * 1024;
// The last column (XFD) and row of a worksheet.
constexpr int kUltimaColuna = 16384;
constexpr int kUltimaLinha = 1048576;

// Being noreturn, it can end a function that must return a value, as the search for the first
// sheet does.
[[noreturn]] void falha(const QString &motivo)
{
    throw EDAZuException(QStringLiteral("Planilha inválida: ") + motivo);
}

// For parts a workbook cannot do without. The shared strings are optional and are therefore
// fetched without this check.
QByteArray membro(const QByteArray &zip, const QString &nome)
{
    const auto m = MembroZip(zip, nome, kLimiteMembro);
    if (!m)
        falha(QStringLiteral("parte %1 não encontrada").arg(nome));
    return *m;
}

// The text of the current element's <t> descendants (rich-text runs joined; phonetic runs left out).
QString textoDe(QXmlStreamReader &x)
{
    QString texto;
    // Kept as a copy, since the reader's name changes with each token. The reader must stand on
    // the start of the element, and is left on its end.
    const QString fim = x.name().toString();
    int fonetica = 0;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            if (x.name() == QLatin1String("rPh"))
                ++fonetica;
            else if (x.name() == QLatin1String("t") && fonetica == 0)
                texto += x.readElementText();
        } else if (x.isEndElement()) {
            if (x.name() == QLatin1String("rPh"))
                --fonetica;
            else if (x.name() == fim)
                break;
        }
    }
    return texto;
}

QStringList textosCompartilhados(const QByteArray &xml)
{
    QStringList l;
    QXmlStreamReader x(xml);
    while (!x.atEnd()) {
        x.readNext();
        // An entry without text still adds an empty string; skipping it would shift the positions
        // that cells refer to.
        if (x.isStartElement() && x.name() == QLatin1String("si"))
            l << textoDe(x);
    }
    if (x.hasError())
        falha(x.errorString());
    return l;
}

// The path of the first worksheet, from the workbook and its relationships.
QString primeiraPlanilha(const QByteArray &zip)
{
    QString rid;
    {
        QXmlStreamReader x(membro(zip, QStringLiteral("xl/workbook.xml")));
        while (!x.atEnd() && rid.isEmpty()) {
            x.readNext();
            // Attributes are compared by local name, so r:id matches whatever its prefix, while
            // sheetId is a different name. The loop ends at the first sheet that has an id.
            if (x.isStartElement() && x.name() == QLatin1String("sheet"))
                for (const QXmlStreamAttribute &a : x.attributes())
                    if (a.name() == QLatin1String("id"))
                        rid = a.value().toString();
        }
        if (x.hasError())
            falha(x.errorString());
    }
    if (rid.isEmpty())
        falha(QStringLiteral("nenhuma planilha"));
    QXmlStreamReader x(membro(zip, QStringLiteral("xl/_rels/workbook.xml.rels")));
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == QLatin1String("Relationship") &&
            x.attributes().value(QLatin1String("Id")) == rid) {
            QString alvo = x.attributes().value(QLatin1String("Target")).toString();
            // Targets are either absolute in the package or relative to xl/:
            // "/xl/worksheets/sheet1.xml" and "worksheets/sheet1.xml" both give
            // "xl/worksheets/sheet1.xml".
            if (alvo.startsWith(QLatin1Char('/')))
                return alvo.mid(1);
            return QStringLiteral("xl/") + alvo;
        }
    }
    falha(QStringLiteral("planilha %1 não encontrada").arg(rid));
}

} // namespace

int LeitorXlsx::numeroColuna(const QString &letras)
{
    int n = 0;
    for (const QChar c : letras) {
        const QChar u = c.toUpper();
        if (u < QLatin1Char('A') || u > QLatin1Char('Z'))
            break;
        // Base 26 with digits 1 to 26: "AA" is 1 * 26 + 1 = 27. Reading stops at the first
        // character that is no letter, so "AB12" gives 28. Leaving as soon as the limit is passed
        // also keeps long input from overflowing.
        n = n * 26 + (u.unicode() - 'A' + 1);
        if (n > kUltimaColuna)
            return 0;
    }
    return n;
}

void LeitorXlsx::abre(const QString &arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        throw EDAZuException(QStringLiteral("Não foi possível abrir o arquivo %1: %2").arg(arquivo, f.errorString()));
    try {
        abreDados(f.readAll());
    } catch (const EDAZuException &e) {
        throw EDAZuException(e.message() + QStringLiteral(" (arquivo %1)").arg(arquivo));
    }
}

void LeitorXlsx::abreDados(const QByteArray &zip)
{
    m_celulas.clear();
    m_linhas = 0;
    const auto partilhados = MembroZip(zip, QStringLiteral("xl/sharedStrings.xml"), kLimiteMembro);
    const QStringList textos = partilhados ? textosCompartilhados(*partilhados) : QStringList();
    QXmlStreamReader x(membro(zip, primeiraPlanilha(zip)));
    int linha = 0, proximaColuna = 1;
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement())
            continue;
        if (x.name() == QLatin1String("row")) {
            const QString r = x.attributes().value(QLatin1String("r")).toString();
            bool ok = true;
            // A row without a number follows the previous one: after row 5 comes 6.
            const int n = r.isEmpty() ? linha + 1 : r.toInt(&ok);
            if (!ok || n < 1 || n > kUltimaLinha)
                falha(QStringLiteral("a linha \"%1\" não existe numa planilha (vão de 1 a %2)")
                          .arg(r.isEmpty() ? QString::number(n) : r.left(40))
                          .arg(kUltimaLinha));
            linha = n;
            proximaColuna = 1;
        } else if (x.name() == QLatin1String("c")) {
            const QString ref = x.attributes().value(QLatin1String("r")).toString();
            const QString tipo = x.attributes().value(QLatin1String("t")).toString();
            // A cell without a reference takes the column after the previous cell, so after "C7"
            // comes 4. Only the letters of a reference count; the row is that of the enclosing row
            // element.
            const int coluna = ref.isEmpty() ? proximaColuna : numeroColuna(ref);
            if (ref.isEmpty() && coluna > kUltimaColuna)
                falha(QStringLiteral("a linha %1 tem uma célula depois da coluna XFD, a última de uma planilha").arg(linha));
            // Also catches references without letters or past XFD, for which numeroColuna gives 0.
            if (coluna < 1 || coluna > kUltimaColuna)
                falha(QStringLiteral("a referência de célula \"%1\" não existe numa planilha (colunas de A a XFD)").arg(ref.left(40)));
            proximaColuna = coluna + 1;
            QString valor, inline_;
            bool temInline = false;
            // Consumes the cell up to its end tag. Formulas are passed over, so a calculated cell
            // yields the result stored in the file.
            while (!x.atEnd()) {
                x.readNext();
                if (x.isStartElement() && x.name() == QLatin1String("v"))
                    valor = x.readElementText();
                else if (x.isStartElement() && x.name() == QLatin1String("is")) {
                    inline_ = textoDe(x);
                    temInline = true;
                } else if (x.isEndElement() && x.name() == QLatin1String("c"))
                    break;
            }
            QString texto;
            // Here the value is a 0-based position in the shared strings, not the text itself.
            if (tipo == QLatin1String("s")) {
                bool ok = false;
                const int i = valor.toInt(&ok);
                if (!ok || i < 0 || i >= textos.size())
                    falha(QStringLiteral("a célula %1 aponta o texto compartilhado \"%2\", que não existe")
                              .arg(ref.isEmpty() ? QString::number(coluna) : ref.left(40), valor.left(40)));
                texto = textos[i];
            } else if (tipo == QLatin1String("inlineStr") || temInline) {
                texto = inline_;
            } else if (tipo == QLatin1String("b")) {
                texto = valor == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            } else {
                // The value stays as written in the file, with no number format applied.
                texto = valor;
            }
            // Cells without text are not stored and do not raise the row count, so rows that only
            // carry formatting at the end are not counted.
            if (linha > 0 && coluna > 0 && !texto.isEmpty()) {
                m_celulas[linha][coluna] = texto;
                m_linhas = std::max(m_linhas, linha);
            }
        }
    }
    // The loops also end on an XML error, so a truncated sheet is told from a complete one only
    // here.
    if (x.hasError())
        falha(x.errorString());
}

QString LeitorXlsx::celula(const QString &coluna, int linha) const
{
    // value() gives a default for a missing row or column without inserting it. Column 0 is never
    // stored, so invalid letters read as empty.
    return m_celulas.value(linha).value(numeroColuna(coluna));
}

} // namespace platform
