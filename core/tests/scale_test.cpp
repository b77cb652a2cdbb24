/*
 * Checks the fixed-width text that carries products to shop scales in two layouts, MGV6 and Smart,
 * and the rendering of a scale's reply bytes as readable text. Most tests build products in memory
 * with item(), hand them to a generator and compare its texto with exact lines, and its recusados
 * with the products left out. The last test goes through the database instead: the export picks a
 * layout, asks a callback for the destination, writes the file and reports through dialogs.
 * Offsets in the assertions count from 0, and each line adds two characters for CR LF.
 */
#include "core/Database.h"
#include "core/uBalanca.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/TestDatabase.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using core::Currency;
using core::ItemBalanca;

namespace {

// The price comes as decimal text, so that a value such as 1.005 reaches Currency without passing
// through a double, which could not hold it exactly.
ItemBalanca item(const QString &codigo, const QString &descricao, const QString &preco, int departamento,
                 int validade, const QString &unidade)
{
    ItemBalanca i;
    i.codigo = codigo;
    i.descricao = descricao;
    i.valor_unitario = Currency::fromString(preco);
    i.departamento = departamento;
    i.dias_validade = validade;
    i.unidade = unidade;
    return i;
}

// The fixed tail of an MGV6 line after the shelf-life flag (positions 86 to 258).
QString caudaMgv6()
{
    // The pieces add up to 173 characters, which after the first 85 make the 258 of a line.
    // Changing one width shifts all the fields behind it.
    return QStringLiteral("1") + "0000" + QString(12, '0') + QString(11, ' ') + " " + QString(24, '0')
           + QString(12, ' ') + "000000" + "||" + QString(35, ' ') + QString(35, ' ') + QString(24, '0') + "0"
           + "||" + "0" + "||";
}

} // namespace

TEST(Balanca, Mgv6GoldenLines)
{
    const auto arq = core::GeraArquivoItensBalancaMGV6(
        {item("123", "QUEIJO MINAS", "25.90", 1, 0, "KG"),
         item("42", "PAO DE QUEIJO RECHEADO COM CATUPIRY E OREGANO", "3.50", 12, 5, "UN")});
    EXPECT_TRUE(arq.recusados.isEmpty());
    const QStringList linhas = arq.texto.split(QStringLiteral("\r\n"));
    // Two products give three parts, because splitting after the final CR LF leaves an empty last
    // one.
    ASSERT_EQ(linhas.size(), 3);
    EXPECT_TRUE(linhas[2].isEmpty()) << "every line ends with CR LF";

    // In order: department in two digits, 0 for a product sold by KG, code in six, price in cents
    // in six (25.90 is 002590), shelf life in three, then two description fields of 25. With the
    // zero fields and the flag this makes 85 characters.
    const QString esperada1 = QStringLiteral("01") + "0" + "000123" + "002590" + "000"
                              + QStringLiteral("QUEIJO MINAS").leftJustified(25) + QString(25, ' ') + "000000" + "0000"
                              + "000000" + "0" + caudaMgv6();
    EXPECT_EQ(linhas[0], esperada1);
    EXPECT_EQ(linhas[0].size(), 258);
    EXPECT_EQ(linhas[0].mid(84, 1), QStringLiteral("0")) << "position 85: no shelf life";

    // The description is cut at 25 characters even inside a word: "COM" ends the first field as
    // "CO" and the second starts with "M", padded with five blanks. UN gives 1 as the third
    // character, and a shelf life of 5 days turns the flag at position 85 to 1.
    const QString esperada2 = QStringLiteral("12") + "1" + "000042" + "000350" + "005" + "PAO DE QUEIJO RECHEADO CO"
                              + QStringLiteral("M CATUPIRY E OREGANO").leftJustified(25) + "000000" + "0000" + "000000"
                              + "1" + caudaMgv6();
    EXPECT_EQ(linhas[1], esperada2);
}

TEST(Balanca, SmartGoldenLines)
{
    const auto arq = core::GeraArquivoItensBalancaSmartRDC360(
        {item("123", "QUEIJO MINAS", "25.90", 1, 0, "kg"), item("7", "REFRIGERANTE", "99999.99", 0, 999, "UN")});
    // A line is code (6), P for kg or U for UN, description (22), price in cents (7) and shelf
    // life (3). The lower-case "kg" still gives P. The second product fills its numbers to the
    // limit: 99999.99 is 9999999 and 999 days is 999. The department does not appear in this
    // layout.
    EXPECT_EQ(arq.texto, QStringLiteral("000123PQUEIJO MINAS          0002590000\r\n"
                                        "000007UREFRIGERANTE          9999999999\r\n"));
}

TEST(Balanca, LongDescriptionsAreCutAndEmptyListGivesEmptyText)
{
    // The first 50 characters are letters and the last ten are digits, so the text that falls
    // beyond the two MGV6 fields is easy to recognise.
    const QString desc60 = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYabcdefghijklmnopqrstuvwxy0123456789");
    ASSERT_EQ(desc60.size(), 60);
    const auto mgv = core::GeraArquivoItensBalancaMGV6({item("1", desc60, "1.00", 1, 1, "KG")});
    // The description starts at 18, after department (2), type (1), code (6), price (6) and shelf
    // life (3). The second field follows at 43.
    EXPECT_EQ(mgv.texto.mid(18, 25), desc60.left(25));
    EXPECT_EQ(mgv.texto.mid(43, 25), desc60.mid(25, 25));
    EXPECT_FALSE(mgv.texto.contains(QStringLiteral("0123456789")));
    // One line of 258 characters plus CR LF.
    EXPECT_EQ(mgv.texto.size(), 260);
    const auto smart = core::GeraArquivoItensBalancaSmartRDC360({item("1", desc60, "1.00", 1, 1, "KG")});
    // This layout has a single description field of 22 characters, after the code and the unit
    // letter, and the rest is dropped. The whole line is 39 characters plus CR LF.
    EXPECT_EQ(smart.texto.mid(7, 22), desc60.left(22));
    EXPECT_EQ(smart.texto.size(), 41);

    EXPECT_TRUE(core::GeraArquivoItensBalancaMGV6({}).texto.isEmpty());
    EXPECT_TRUE(core::GeraArquivoItensBalancaSmartRDC360({}).texto.isEmpty());
}

// A number that does not fit its field would load another product code or price into the scale:
// the product is left out and named, the other products are written.
TEST(Balanca, NumbersThatDoNotFitLeaveTheProductOut)
{
    struct Caso {
        ItemBalanca produto;
        bool entraMgv6;
        bool entraSmart;
    };
    // The limits are counted in digits after conversion to cents. 9999.99 is 999999 and fits the
    // six digits of MGV6; 10000.00 is 1000000 and needs the seven of Smart; 100000.00 has eight
    // and fits neither. Department 100 exceeds the two digits of MGV6, while Smart writes no
    // department.
    const Caso casos[] = {
        {item("1234567", "CODIGO LONGO", "1.00", 1, 0, "KG"), false, false},
        {item("12A", "CODIGO COM LETRA", "1.00", 1, 0, "KG"), false, false},
        {item("", "SEM CODIGO", "1.00", 1, 0, "KG"), false, false},
        {item("5", "PRECO MAXIMO MGV6", "9999.99", 1, 0, "KG"), true, true},
        {item("6", "PRECO ALTO", "10000.00", 1, 0, "KG"), false, true},
        {item("7", "PRECO MUITO ALTO", "100000.00", 1, 0, "KG"), false, false},
        {item("8", "VALIDADE LONGA", "1.00", 1, 1000, "KG"), false, false},
        {item("9", "DEPARTAMENTO 100", "1.00", 100, 0, "KG"), false, true},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.produto.descricao.toStdString());
        // The second product always fits, so the number of line ends is 2 or 1 and shows that a
        // refusal does not stop the products after it.
        const auto mgv = core::GeraArquivoItensBalancaMGV6({c.produto, item("1", "OK", "1.00", 1, 0, "UN")});
        EXPECT_EQ(mgv.texto.count(QStringLiteral("\r\n")), c.entraMgv6 ? 2 : 1);
        EXPECT_EQ(mgv.recusados.size(), c.entraMgv6 ? 0 : 1);
        if (!c.entraMgv6) {
            // value(0) gives an empty string on an empty list, so a missing refusal fails the
            // comparison instead of stopping the program.
            EXPECT_EQ(mgv.recusados.value(0), c.produto.codigo + " - " + c.produto.descricao);
        }
        const auto smart = core::GeraArquivoItensBalancaSmartRDC360({c.produto, item("1", "OK", "1.00", 1, 0, "UN")});
        EXPECT_EQ(smart.texto.count(QStringLiteral("\r\n")), c.entraSmart ? 2 : 1);
        EXPECT_EQ(smart.recusados.size(), c.entraSmart ? 0 : 1);
    }
}

TEST(Balanca, PriceInCentsRoundsHalvesToEven)
{
    const auto arq = core::GeraArquivoItensBalancaSmartRDC360(
        {item("1", "A", "1.005", 0, 0, "UN"), item("2", "B", "1.015", 0, 0, "UN"), item("3", "C", "1.0051", 0, 0, "UN")});
    const QStringList l = arq.texto.split(QStringLiteral("\r\n"));
    // Offset 29 is the price field, after 6 + 1 + 22 characters. 1.005 is 100.5 cents and goes
    // down to the even 100; 1.015 is 101.5 and goes up to 102; 1.0051 is past the half and gives
    // 101, so the fourth decimal has to survive until the rounding.
    EXPECT_EQ(l[0].mid(29, 7), QStringLiteral("0000100"));
    EXPECT_EQ(l[1].mid(29, 7), QStringLiteral("0000102"));
    EXPECT_EQ(l[2].mid(29, 7), QStringLiteral("0000101"));
}

TEST(Balanca, ConverteRespostaBalanca)
{
    // Each byte gives one piece followed by a space: itself when printable, or # and its decimal
    // code for control bytes, quotes, the backquote and bytes from 127 up. 0xE9 must give 233, so
    // bytes are read as unsigned. The first literal is split after \x02 because the digits behind
    // it would otherwise join the hexadecimal escape.
    const struct {
        QByteArray resposta;
        QString texto;
    } casos[] = {
        {QByteArray("\x02" "01250" "\x03"), QStringLiteral("#2 0 1 2 5 0 #3 ")},
        {QByteArray("a\"'`~ !#&(_"), QStringLiteral("a #34 #39 #96 ~   ! # & ( _ ")},
        {QByteArray("\xE9\x7F\r"), QStringLiteral("#233 #127 #13 ")},
        {QByteArray(), QString()},
    };
    for (const auto &c : casos)
        EXPECT_EQ(core::ConverteRespostaBalanca(c.resposta), c.texto) << c.resposta.toHex().constData();
}

// The export reads the company's products marked for the scales and writes Windows-1252 text.
TEST(Balanca, ExportaArquivoBalancaWritesTheCompanyProducts)
{
    auto &db = testsupport::db();
    const testsupport::TransacaoDesfeita desfaz(db);
    // Unit 901 exists in companies 1 and 2, so a join on the unit id alone would write each
    // product twice. Product 9003 is not marked for export and 9004 has sit_001 3 instead of 4;
    // neither may reach the file.
    db.execRaw(QStringLiteral(
        "insert into unidades (uni_001, emp_001, uni_002, uni_003) values (901, 1, 'QUILO', 'kg'), (901, 2, 'UNIDADE', 'UN');"
        "insert into categoria (cat_001, emp_001, cat_002, codigo_departamento_balanca) values (901, 1, 'FRIOS', 3);"
        "insert into materiais (mat_001, emp_001, mat_003, mat_004, mat_008, sit_001, cat_001, uni_001, "
        "  b_exporta_peso_balanca, dias_validade, id_setor) values "
        "(9001, 1, 'Presunto cozido fatiado', '321', 39.90, 4, 901, 901, true, 10, 1),"
        "(9002, 1, 'Pão de açúcar', '322', 12.00, 4, 901, 901, true, 0, 1),"
        "(9003, 1, 'Não exporta', '323', 1.00, 4, 901, 901, false, 0, 1),"
        "(9004, 1, 'Inativo', '324', 1.00, 3, 901, 901, true, 0, 1)"));

    QTemporaryDir dir;
    testsupport::ScriptedDialogs dialogos;
    QString proposto;
    const QString destino = dir.filePath(QStringLiteral("saida.txt"));
    // The callback gets the proposed file name and returns the path to write. The letter picks the
    // layout and the name: "f" gives CADTXT.txt with Smart lines, "T" proposes ITENSMGV.txt.
    core::ExportaArquivoBalanca(db, 1, QStringLiteral("f"), nullptr, [&](const QString &nome) {
        proposto = nome;
        return destino;
    });
    EXPECT_EQ(proposto, QStringLiteral("CADTXT.txt"));
    EXPECT_EQ(dialogos.texts(), QStringList{QStringLiteral("Arquivo gerado com sucesso!")});
    QFile f(destino);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The accented letters are single Windows-1252 bytes, which keeps the columns aligned.
    // "fatiado" loses its last letter at 22 characters. The literal is split before "car" because
    // c and a are hexadecimal digits and would extend the escape \xFA.
    const QByteArray esperado = QByteArray("000321PPresunto cozido fatiad0003990010\r\n") + "000322PP\xE3o de a\xE7\xFA" "car         0001200000\r\n";
    EXPECT_EQ(f.readAll(), esperado) << "one line per product of the company, even with a unit id shared by another company";

    // Cancelling the file choice does nothing; a company without products is told so.
    dialogos.clear();
    core::ExportaArquivoBalanca(db, 1, QStringLiteral("T"), nullptr, [](const QString &) { return QString(); });
    EXPECT_EQ(dialogos.count(), 0);
    // The file choice comes before the message about missing products, so proposto is set even
    // though nothing is exported.
    core::ExportaArquivoBalanca(db, 2, QStringLiteral("T"), nullptr, [&](const QString &nome) {
        proposto = nome;
        return destino;
    });
    EXPECT_EQ(proposto, QStringLiteral("ITENSMGV.txt"));
    EXPECT_EQ(dialogos.texts(), QStringList{QStringLiteral("Nenhum produto marcado para exportação encontrado!")});
}
