// ZIP members through the central directory (stored, deflated, streamed with a data descriptor), the size
// cap, and the .xlsx cells read from them.
#include "platform/Compactacao.h"
#include "platform/Excecao.h"
#include "platform/LeitorXlsx.h"

#include <QProcess>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// Runs a script through the system Python and returns the raw bytes of its standard output. The
// archives thus come from zipfile and openpyxl, so the readers are checked against independent
// writers.
QByteArray python(const QString &programa)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), programa});
    p.waitForFinished(60000);
    // EXPECT and not ASSERT: gtest's ASSERT macros need a function returning void. A failing
    // script is therefore reported, but its output still goes on to the caller.
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

// Runs f and gives back the text of an EDAZuException, or an empty string when nothing is thrown,
// so the callers' contains and startsWith checks also fail when the expected error does not come.
// Another exception type passes through and fails the test.
QString erroDe(const std::function<void()> &f)
{
    try {
        f();
    } catch (const EDAZuException &e) {
        return QString::fromStdString(e.what());
    }
    return {};
}

} // namespace

TEST(compactacao, MembersByNameStoredDeflatedAndStreamed)
{
    // The second archive is written to a pipe, so its members carry data descriptors.
    const QByteArray normal = python(QStringLiteral(
        "import sys,io,zipfile;b=io.BytesIO();z=zipfile.ZipFile(b,'w');"
        "z.writestr('a.txt',b'armazenado',zipfile.ZIP_STORED);z.writestr('d/b.xml',b'<x>'*1000,zipfile.ZIP_DEFLATED);"
        "z.close();sys.stdout.buffer.write(b.getvalue())"));
    const QByteArray fluxo = python(QStringLiteral(
        "import sys,zipfile\nclass P:\n  def __init__(s): s.n=0\n  def write(s,d): sys.stdout.buffer.write(d); s.n+=len(d); return len(d)\n"
        "  def tell(s): return s.n\n  def flush(s): pass\n"
        "z=zipfile.ZipFile(P(),'w',zipfile.ZIP_DEFLATED)\n"
        "with z.open('c.txt','w') as f: f.write(b'fluxo '*100)\n"
        "z.close()\n"));
    // The "?" stands in for a missing member: it differs from the expected bytes, so absence shows
    // up as a failed comparison and not as access to an empty optional.
    EXPECT_EQ(MembroZip(normal, QStringLiteral("a.txt"), 1000).value_or("?"), QByteArray("armazenado"));
    EXPECT_EQ(MembroZip(normal, QStringLiteral("d/b.xml"), 5000).value_or("?"), QByteArray("<x>").repeated(1000));
    // A name that is not in the archive is no error, just an empty optional.
    EXPECT_FALSE(MembroZip(normal, QStringLiteral("c.txt"), 1000).has_value());
    // Byte 6 of the local header holds the low flag bits, and bit 3 announces a data descriptor
    // after the data. This ASSERT proves that the archive really was streamed; otherwise the next
    // two checks could pass on an ordinary one.
    ASSERT_EQ(quint8(fluxo.at(6)) & 0x08, 0x08);
    EXPECT_EQ(MembroZip(fluxo, QStringLiteral("c.txt"), 1000).value_or("?"), QByteArray("fluxo ").repeated(100));
    // No name is passed here: the archive holds a single member, and the result must match the one
    // found by name.
    EXPECT_EQ(MembroZipLocal(fluxo, 1000), QByteArray("fluxo ").repeated(100));
    // The member is 3000 bytes once inflated but far below 100 while deflated, so a refusal at 100
    // shows that the cap counts the inflated size.
    EXPECT_TRUE(erroDe([&] { MembroZip(normal, QStringLiteral("d/b.xml"), 100); }).contains(QStringLiteral("limite")));
    // The stored path obeys the cap as well: "armazenado" has 10 bytes against a limit of 5.
    EXPECT_TRUE(erroDe([&] { MembroZip(normal, QStringLiteral("a.txt"), 5); }).contains(QStringLiteral("limite")));
    EXPECT_TRUE(erroDe([&] { MembroZip(QByteArray("PK sem diretorio"), QStringLiteral("a"), 10); })
                    .startsWith(QStringLiteral("Erro ao descompactar documento")));
    // The archive's end record takes 22 bytes, so cutting 30 removes it and the tail of the
    // directory. The data of a.txt, at the start, is intact, yet the read must fail because
    // members are located through the directory.
    EXPECT_TRUE(erroDe([&] { MembroZip(normal.left(normal.size() - 30), QStringLiteral("a.txt"), 10); })
                    .startsWith(QStringLiteral("Erro ao descompactar documento")));
}

TEST(compactacao, XlsxCellsOfTheFirstSheet)
{
    // "Segunda" is created last and then moved to the front, while the active index points at
    // "Primeira". Position in the workbook, creation order and active sheet therefore disagree,
    // and only the first may decide which sheet is read.
    const QByteArray xlsx = python(QStringLiteral(
        "import sys,io,openpyxl\nwb=openpyxl.Workbook();ws=wb.active;ws.title='Primeira'\n"
        "ws['A1']='Código';ws['B1']=12.5;ws['C3']=7;ws['AA2']='longe';ws['B2']=True\n"
        "wb.create_sheet('Segunda')['A1']='outra'\n"
        "wb.move_sheet('Segunda', offset=-1); wb.active=1\n"
        "b=io.BytesIO();wb.save(b);sys.stdout.buffer.write(b.getvalue())"));
    LeitorXlsx l;
    l.abreDados(xlsx);
    // The first sheet of the workbook is "Segunda" now.
    EXPECT_EQ(l.celula(QStringLiteral("A"), 1), QStringLiteral("outra"));
    EXPECT_EQ(l.linhas(), 1);
    // Letters count in base 26 with A as 1: AA is 1 * 26 + 1 = 27.
    EXPECT_EQ(LeitorXlsx::numeroColuna(QStringLiteral("AA")), 27);
    const QByteArray so = python(QStringLiteral(
        "import sys,io,openpyxl\nwb=openpyxl.Workbook();ws=wb.active\n"
        "ws['A1']='Código';ws['B1']=12.5;ws['C3']=7;ws['AA2']='longe';ws['B2']=True\n"
        "b=io.BytesIO();wb.save(b);sys.stdout.buffer.write(b.getvalue())"));
    // The same reader opens a second workbook, whose contents must replace the first: A1 changes
    // from "outra" to "Código" and the row count from 1 to 3.
    l.abreDados(so);
    EXPECT_EQ(l.linhas(), 3);
    EXPECT_EQ(l.celula(QStringLiteral("A"), 1), QStringLiteral("Código"));
    // Numbers come back as text with a decimal point.
    EXPECT_EQ(l.celula(QStringLiteral("B"), 1), QStringLiteral("12.5"));
    EXPECT_EQ(l.celula(QStringLiteral("C"), 3), QStringLiteral("7"));
    EXPECT_EQ(l.celula(QStringLiteral("AA"), 2), QStringLiteral("longe"));
    EXPECT_EQ(l.celula(QStringLiteral("B"), 2), QStringLiteral("TRUE"));
    // A cell that was never written reads as an empty string, not as an error.
    EXPECT_TRUE(l.celula(QStringLiteral("D"), 1).isEmpty());
    EXPECT_FALSE(erroDe([&] { l.abreDados("nada"); }).isEmpty());
}

namespace {

// A workbook whose first sheet has the given rows (the XML inside <sheetData>).
QByteArray pastaDeTrabalho(const QString &linhas)
{
    // The package is written by hand so that it can hold XML a spreadsheet library would not
    // produce. The rows travel as a separate argument, sys.argv[1], and need no Python quoting.
    // The shared string table has one entry, which makes 0 its only valid index.
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral(
                 "import sys,io,zipfile\nb=io.BytesIO();z=zipfile.ZipFile(b,'w')\n"
                 "z.writestr('xl/workbook.xml','<workbook xmlns:r=\"r\"><sheets><sheet name=\"P\" r:id=\"rId1\"/></sheets></workbook>')\n"
                 "z.writestr('xl/_rels/workbook.xml.rels','<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/p.xml\"/></Relationships>')\n"
                 "z.writestr('xl/sharedStrings.xml','<sst><si><t>um</t></si></sst>')\n"
                 "z.writestr('xl/worksheets/p.xml','<worksheet><sheetData>'+sys.argv[1]+'</sheetData></worksheet>')\n"
                 "z.close();sys.stdout.buffer.write(b.getvalue())"),
             linhas});
    p.waitForFinished(60000);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

} // namespace

// A worksheet ends at column XFD and row 1048576: a reference past them (seven letters overflowed the column
// number) refuses the file, naming the reference, instead of landing on some other cell.
TEST(compactacao, XlsxReferencesPastTheSheetRefuseTheFile)
{
    struct Coluna { const char *letras; int numero; };
    // XFD is 24 * 676 + 6 * 26 + 4 = 16384, the last column. From XFE on, and for no letters at
    // all, the answer is 0, which is no column number.
    const Coluna colunas[] = {{"A", 1}, {"Z", 26}, {"AA", 27}, {"XFD", 16384}, {"XFE", 0}, {"AAAAAAA", 0}, {"ZZZZZZZZZZ", 0}, {"", 0}};
    for (const Coluna &c : colunas)
        EXPECT_EQ(LeitorXlsx::numeroColuna(QString::fromLatin1(c.letras)), c.numero) << c.letras;

    LeitorXlsx l;
    // The first cell has no reference and takes its place from its position, A1048576; its value 0
    // is an index into the shared strings, giving "um". The second names the last corner of the
    // sheet, which must still be accepted.
    l.abreDados(pastaDeTrabalho(QStringLiteral("<row r=\"1048576\"><c t=\"s\"><v>0</v></c><c r=\"XFD1048576\"><v>9</v></c></row>")));
    EXPECT_EQ(l.linhas(), 1048576);
    EXPECT_EQ(l.celula(QStringLiteral("A"), 1048576), QStringLiteral("um"));
    EXPECT_EQ(l.celula(QStringLiteral("XFD"), 1048576), QStringLiteral("9"));

    struct Caso { const char *linhas; const char *mensagem; };
    // Positions that are only implied are checked too: a cell without reference after XFD2 would
    // be column 16385, and a row without number after 1048576 would be 1048577. In the last case
    // index 7 points past the single shared string.
    const Caso casos[] = {
        {"<row r=\"2\"><c r=\"AAAAAAA2\"><v>1</v></c></row>", "a referência de célula \"AAAAAAA2\" não existe"},
        {"<row r=\"2\"><c r=\"XFE2\"><v>1</v></c></row>", "a referência de célula \"XFE2\" não existe"},
        {"<row r=\"2\"><c r=\"XFD2\"><v>1</v></c><c><v>2</v></c></row>", "a linha 2 tem uma célula depois da coluna XFD"},
        {"<row r=\"1048577\"><c r=\"A1\"><v>1</v></c></row>", "a linha \"1048577\" não existe"},
        {"<row r=\"99999999999\"><c r=\"A1\"><v>1</v></c></row>", "a linha \"99999999999\" não existe"},
        {"<row r=\"1048576\"/><row><c r=\"A1\"><v>1</v></c></row>", "a linha \"1048577\" não existe"},
        {"<row r=\"2\"><c r=\"A2\" t=\"s\"><v>7</v></c></row>", "a célula A2 aponta o texto compartilhado \"7\""},
    };
    for (const Caso &c : casos) {
        const QString erro = erroDe([&] { l.abreDados(pastaDeTrabalho(QString::fromLatin1(c.linhas))); });
        EXPECT_TRUE(erro.startsWith(QStringLiteral("Planilha inválida: ") + QString::fromUtf8(c.mensagem))) << erro.toStdString();
    }
}
