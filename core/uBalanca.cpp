/*
 * Turns the products marked for export into a fixed-width text file for a scale, in one of two
 * layouts. The query result becomes a list of ItemBalanca, a generator writes one line per item,
 * and ExportaArquivoBalanca converts the text to Windows-1252 and saves it. The small helpers
 * append one field each to the line; those that can refuse a value make the generator leave the
 * whole item out and name it in `recusados`, because a cut number would give a wrong price or
 * code. ConverteRespostaBalanca stands apart and makes a scale's reply readable.
 */
#include "core/uBalanca.h"

#include "core/Database.h"
#include "core/Dialogs.h"
#include "platform/TextoUtil.h"

#include <QSaveFile>

namespace core {

namespace {

// Digits right-aligned in the width; nothing when the number does not fit.
bool numero(QString &linha, qint64 valor, int largura)
{
    // A minus sign would take up a digit position, so negative values are refused as well. On
    // refusal `linha` is left as it was; 1250 in width 6 gives "001250".
    if (valor < 0)
        return false;
    const QString t = QString::number(valor);
    if (t.size() > largura)
        return false;
    linha += t.rightJustified(largura, QLatin1Char('0'));
    return true;
}

// Text left-aligned, padded with blanks and cut to the width; line breaks and other controls become blanks.
void texto(QString &linha, const QString &valor, int largura)
{
    // A line break inside a description would split the record in two.
    QString t = valor.left(largura);
    for (QChar &ch : t)
        if (ch.unicode() < 32 || ch.unicode() == 127)
            ch = QLatin1Char(' ');
    linha += t.leftJustified(largura, QLatin1Char(' '));
}

// Accepts one to six digits: "123" becomes "000123". An empty code is refused, as padding would
// turn it into "000000".
bool codigo(QString &linha, const QString &cod)
{
    const QString t = cod.trimmed();
    if (t.isEmpty() || t.size() > 6)
        return false;
    // QChar::isDigit also accepts digits of other scripts, hence the limit to ASCII.
    for (QChar ch : t)
        if (!ch.isDigit() || ch.unicode() > 127)
            return false;
    linha += t.rightJustified(6, QLatin1Char('0'));
    return true;
}

// Rounds before the integer division, which would only cut: 2.355 gives 236 rather than 235.
// Half-even rounding takes 2.345 to 234.
qint64 centavos(Currency valor)
{
    return valor.round2(RoundMode::HalfEven).raw() / 100;
}

QString identifica(const ItemBalanca &i)
{
    return i.codigo.trimmed() + QStringLiteral(" - ") + i.descricao.trimmed();
}

// Only KG counts as sold by weight; any other unit, an empty one included, is sold by the piece.
bool pesado(const ItemBalanca &i)
{
    return i.unidade.trimmed().toUpper() == QLatin1String("KG");
}

} // namespace

// Reads the columns by name, so they must match the aliases of the query in
// ProdutosExportacaoBalanca. The result is rewound before and after, so the caller's position does
// not matter and the rows can be read again.
QVector<ItemBalanca> ItensBalanca(Result &q)
{
    QVector<ItemBalanca> itens;
    for (q.first(); !q.eof(); q.next()) {
        ItemBalanca i;
        i.codigo = q[QStringLiteral("codigo")].asString();
        i.descricao = q[QStringLiteral("descricao")].asString();
        i.valor_unitario = q[QStringLiteral("valor_unitario")].asCurrency();
        i.departamento = q[QStringLiteral("departamento")].asInt();
        i.dias_validade = q[QStringLiteral("dias_validade")].asInt();
        i.unidade = q[QStringLiteral("unidade")].asString().toUpper();
        itens.append(i);
    }
    q.first();
    return itens;
}

ArquivoBalanca GeraArquivoItensBalancaMGV6(const QVector<ItemBalanca> &itens)
{
    ArquivoBalanca a;
    for (const ItemBalanca &i : itens) {
        QString l;
        l.reserve(260);
        // The position of each field follows from the widths before it, so changing one shifts all
        // the rest. Department 1, code 123 in KG at 12.50 with 5 days gives "010000123001250005".
        // Six digits of cents allow prices up to 9999.99.
        bool ok = numero(l, i.departamento, 2);
        l += pesado(i) ? QLatin1Char('0') : QLatin1Char('1');
        ok = ok && codigo(l, i.codigo);
        ok = ok && numero(l, centavos(i.valor_unitario), 6);
        ok = ok && numero(l, i.dias_validade, 3);
        // The partly filled line is simply dropped, since each item starts a new one.
        if (!ok) {
            a.recusados << identifica(i);
            continue;
        }
        // The description fills two fields of 25: one of 30 characters puts 25 in the first and 5
        // plus 20 blanks in the second. Anything beyond 50 is cut.
        texto(l, i.descricao.mid(0, 25), 25);
        texto(l, i.descricao.mid(25, 25), 25);
        l += QStringLiteral("000000") + QStringLiteral("0000") + QStringLiteral("000000");
        // Depends on the shelf life written above: 0 days gives "000" there and '0' here.
        l += i.dias_validade >= 1 ? QLatin1Char('1') : QLatin1Char('0');
        l += QLatin1Char('1');
        l += QStringLiteral("0000");
        l += QString(12, QLatin1Char('0'));
        l += QString(11, QLatin1Char(' '));
        l += QLatin1Char(' ');
        l += QString(24, QLatin1Char('0'));
        l += QString(12, QLatin1Char(' '));
        l += QStringLiteral("000000");
        l += QStringLiteral("||");
        l += QString(35, QLatin1Char(' '));
        l += QString(35, QLatin1Char(' '));
        l += QString(24, QLatin1Char('0'));
        l += QLatin1Char('0');
        l += QStringLiteral("||");
        l += QLatin1Char('0');
        // Ends the record at 258 characters, or 260 with the line break.
        l += QStringLiteral("||");
        a.texto += l + QStringLiteral("\r\n");
    }
    return a;
}

// Each record has 39 characters before the line break: code 123, "PICANHA" in KG at 12.50 with 5
// days gives "000123P", the name padded to 22, then "0001250005". The price has seven digits here,
// so 99999.99 still fits.
ArquivoBalanca GeraArquivoItensBalancaSmartRDC360(const QVector<ItemBalanca> &itens)
{
    ArquivoBalanca a;
    for (const ItemBalanca &i : itens) {
        QString l;
        bool ok = codigo(l, i.codigo);
        l += pesado(i) ? QLatin1Char('P') : QLatin1Char('U');
        texto(l, i.descricao, 22);
        ok = ok && numero(l, centavos(i.valor_unitario), 7);
        ok = ok && numero(l, i.dias_validade, 3);
        if (!ok) {
            a.recusados << identifica(i);
            continue;
        }
        a.texto += l + QStringLiteral("\r\n");
    }
    return a;
}

QVector<ItemBalanca> ProdutosExportacaoBalanca(Connection &c, int id_empresa)
{
    // The joins are inner and include the company: a product whose category or unit has no row in
    // the same company is not exported. The order by mat_001 fixes the order of the lines in the
    // file.
    Result r = c.exec(QStringLiteral(
                          "select m.mat_004 as codigo, m.mat_003 as descricao, m.mat_008 as valor_unitario, "
                          "c.codigo_departamento_balanca as departamento, m.dias_validade, m.tara_balanca, "
                          "upper(u.uni_003) as unidade "
                          "from materiais m "
                          "join categoria c on c.cat_001 = m.cat_001 and c.emp_001 = m.emp_001 "
                          "join unidades u on u.uni_001 = m.uni_001 and u.emp_001 = m.emp_001 "
                          "where m.emp_001 = :emp and m.b_exporta_peso_balanca and m.sit_001 = 4 "
                          "order by m.mat_001"),
                      Params{{QStringLiteral("emp"), id_empresa}});
    return ItensBalanca(r);
}

void ExportaArquivoBalanca(Connection &c, int id_empresa, const QString &letra, QWidget *parent,
                           EscolheArquivo escolhe)
{
    // Every value other than T, an empty one included, selects the second layout.
    const bool mgv6 = letra.trimmed().toUpper() == QLatin1String("T");
    const QString proposto = mgv6 ? QStringLiteral("ITENSMGV.txt") : QStringLiteral("CADTXT.txt");
    // A caller can supply its own way of choosing the path; the file dialog is only the default.
    // An empty path means cancelled and ends the export before the database is queried.
    if (!escolhe)
        escolhe = [parent](const QString &nome) {
            return dialogs()
                .chooseFile({QString(), nome, QStringLiteral("Txt (*.txt)"), true}, parent)
                .value_or(QString());
        };
    const QString caminho = escolhe(proposto);
    if (caminho.isEmpty())
        return;

    const QVector<ItemBalanca> itens = ProdutosExportacaoBalanca(c, id_empresa);
    if (itens.isEmpty()) {
        informacao(QStringLiteral("Nenhum produto marcado para exportação encontrado!"));
        return;
    }
    try {
        const ArquivoBalanca arq = mgv6 ? GeraArquivoItensBalancaMGV6(itens) : GeraArquivoItensBalancaSmartRDC360(itens);
        // QSaveFile writes to a temporary file and replaces the target only on commit, so a
        // failure on the way leaves an earlier export untouched.
        QSaveFile f(caminho);
        if (!f.open(QIODevice::WriteOnly))
            throw std::runtime_error(f.errorString().toStdString());
        const QByteArray bytes = platform::paraWindows1252(arq.texto);
        if (f.write(bytes) != bytes.size() || !f.commit())
            throw std::runtime_error(f.errorString().toStdString());
        // Refused products do not stop the export: the file is already in place, and the success
        // message follows this warning.
        if (!arq.recusados.isEmpty())
            aviso(QStringLiteral("Produtos não exportados (código, preço ou validade não cabem no arquivo da balança):\r\n")
                  + arq.recusados.join(QStringLiteral("\r\n")));
        informacao(QStringLiteral("Arquivo gerado com sucesso!"));
    } catch (const std::exception &e) {
        dialogs().message({QStringLiteral("Erro ao gerar o arquivo! Detalhes:\r\n") + QString::fromUtf8(e.what()),
                           QStringLiteral("Atenção"), MsgIcon::Error});
    }
}

// Writes each byte followed by a blank, either as its character or as '#' and its decimal value:
// the bytes 2, '1', '2', 3 give "#2 1 2 #3 ". Both quote marks and the backquote also appear as
// numbers, so '"' becomes "#34".
QString ConverteRespostaBalanca(const QByteArray &resposta)
{
    QString out;
    for (char ch : resposta) {
        // Where char is signed, bytes from 128 up would otherwise compare and print as negative
        // numbers.
        const unsigned char b = static_cast<unsigned char>(ch);
        const bool imprimivel = b == ' ' || b == '!' || (b >= '#' && b <= '&') || (b >= '(' && b <= '_')
                                || (b >= 'a' && b <= '~');
        if (imprimivel)
            out += QLatin1Char(char(b)) + QLatin1Char(' ');
        else
            out += QLatin1Char('#') + QString::number(b) + QLatin1Char(' ');
    }
    return out;
}

} // namespace core
