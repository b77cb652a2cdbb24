/*
 * Exercises TLeitor, which reads NF-e style XML either by searching its text or, after
 * AnalisarXml, through an element tree. The usual path is to fill Arquivo, pick a group with
 * rExtrai, then read that group with rCampo, rCampoCNPJCPF and rAtributo. The picked group stays
 * in the reader as Grupo and, per level, in Nivel, so the calls inside a test depend on those
 * before them. Other tests cover undoing XML escapes, reading back what TGerador writes, and
 * loading files in different encodings.
 */
#include "dfe_base/DAZuXmlDocument.h"
#include "dfe_base/dznAuxiliar.h"
#include "dfe_base/dznGerador.h"
#include "dfe_base/dznLeitor.h"
#include "testsupport/ImprimeQt.h"
#include "platform/Excecao.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace dfe;
using TC = TdznTipoCampo;

namespace {
// Three det items with different contents show which one was picked. In emit an empty CNPJ stands
// next to a filled CPF, and xNome is escaped twice, so one decoding of &amp;lt; must stop at &lt;.
const QString kNota = QStringLiteral(
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\" Id=\"NFe35\">"
    "<ide><cUF>35</cUF><dhEmi>2025-03-14T09:05:07-03:00</dhEmi></ide>"
    "<det nItem=\"1\"><prod><cProd>A</cProd><vProd>10.50</vProd></prod></det>"
    "<det nItem=\"2\"><prod><cProd>B</cProd><vProd>2.00</vProd></prod></det>"
    "<det nItem=\"3\"><prod><cProd>C</cProd><vProd>3.00</vProd></prod></det>"
    "<emit><CPF>12345678909</CPF><CNPJ></CNPJ><xNome>A &amp;lt; B</xNome><xFant>A &amp; B</xFant></emit>"
    "</infNFe></NFe>");
} // namespace

// One reader serves the whole test and each rExtrai changes the group that the next reads use, so
// moving a line can change what later lines see.
TEST(Leitor, ExtraiGruposPorNivelEItem)
{
    TLeitor l;
    l.Arquivo = kNota;
    EXPECT_TRUE(l.rExtrai(1, QStringLiteral("NFe")).startsWith(QStringLiteral("<NFe xmlns=")));
    EXPECT_TRUE(l.rExtrai(2, QStringLiteral("infNFe")).endsWith(QStringLiteral("</infNFe>")));
    EXPECT_EQ(l.rAtributo(QStringLiteral("Id")), QStringLiteral("NFe35"));
    // The attribute name may also be given with its equals sign; both forms find the value.
    EXPECT_EQ(l.rAtributo(QStringLiteral("versao=")), QStringLiteral("4.00"));

    // The last argument is the occurrence, counted from 1, so 2 returns the second det with its
    // own tags included.
    EXPECT_EQ(l.rExtrai(3, QStringLiteral("det"), QString(), 2),
              QStringLiteral("<det nItem=\"2\"><prod><cProd>B</cProd><vProd>2.00</vProd></prod></det>"));
    EXPECT_EQ(l.rAtributo(QStringLiteral("nItem")), QStringLiteral("2"));
    // Level 4 is searched inside the det kept at level 3. A search of the whole document would
    // have returned the prod of item 1, with cProd A.
    EXPECT_EQ(l.rExtrai(4, QStringLiteral("prod")), QStringLiteral("<prod><cProd>B</cProd><vProd>2.00</vProd></prod>"));
    EXPECT_EQ(l.rCampo(TC::tcStr, QStringLiteral("cProd")).toString(), QStringLiteral("B"));
    EXPECT_EQ(l.rCampo(TC::tcDe2, QStringLiteral("vProd")).toCurrency(), core::Currency::fromInt(2));

    // Asking for a fourth det when there are three returns an empty string and also empties Grupo.
    // Nivel[3] still holds item 2, because a failed search does not overwrite the stored level.
    EXPECT_EQ(l.rExtrai(3, QStringLiteral("det"), QString(), 4), QString());
    EXPECT_EQ(l.Grupo, QString());
    EXPECT_EQ(l.rExtrai(3, QStringLiteral("zzz")), QString());
    EXPECT_EQ(l.Nivel[3], QStringLiteral("<det nItem=\"2\"><prod><cProd>B</cProd><vProd>2.00</vProd></prod></det>"));

    // Grupo is empty at this point, yet det is found again, so the search starts from the stored
    // outer level and not from Grupo. Without an item number the first one is taken, and 10.50
    // prints without its trailing zero.
    l.rExtrai(3, QStringLiteral("det"));
    EXPECT_EQ(l.rCampo(TC::tcDe2, QStringLiteral("vProd")).toString(), QStringLiteral("10.5"));

    l.rExtrai(3, QStringLiteral("ide"));
    EXPECT_EQ(l.rCampo(TC::tcInt, QStringLiteral("cUF")).toInt(), 35);
    // The offset is ignored: the local date and time as written.
    EXPECT_EQ(l.rCampo(TC::tcDatHor, QStringLiteral("dhEmi")).toDateTime(), QDateTime(QDate(2025, 3, 14), QTime(9, 5, 7)));
    // Field names are compared in upper case.
    EXPECT_EQ(l.rCampo(TC::tcInt, QStringLiteral("cuf")).toInt(), 35);

    l.rExtrai(3, QStringLiteral("emit"));
    // Entities are decoded once: &amp;lt; becomes &lt; and is not turned into a bare less-than
    // sign.
    EXPECT_EQ(l.rCampo(TC::tcStr, QStringLiteral("xNome")).toString(), QStringLiteral("A &lt; B"));
    EXPECT_EQ(l.rCampo(TC::tcStr, QStringLiteral("xFant")).toString(), QStringLiteral("A & B"));
    // tcEsp hands back the text as it stands in the XML, while tcStr on the same field decodes it.
    EXPECT_EQ(l.rCampo(TC::tcEsp, QStringLiteral("xFant")).toString(), QStringLiteral("A &amp; B"));
    // CNPJ exists in the group but is empty, so the result comes from CPF.
    EXPECT_EQ(l.rCampoCNPJCPF(), QStringLiteral("12345678909"));
    // A field that only comes after the stop tag is not read.
    EXPECT_EQ(l.rCampo(TC::tcStr, QStringLiteral("xNome"), QStringLiteral("CNPJ")).toString(), QString());
    // CPF stands before the stop tag xNome, so this limit leaves it readable.
    EXPECT_EQ(l.rCampo(TC::tcStr, QStringLiteral("CPF"), QStringLiteral("xNome")).toString(), QStringLiteral("12345678909"));
    // A missing field is no error: text comes back empty and a currency comes back as zero.
    EXPECT_EQ(l.rCampo(TC::tcStr, QStringLiteral("ausente")).toString(), QString());
    EXPECT_EQ(l.rCampo(TC::tcDe2, QStringLiteral("ausente")).toCurrency(), core::Currency());
}

TEST(Leitor, CamposComAtributosEFormasDeValor)
{
    TLeitor l;
    // Grupo can be filled directly, with no Arquivo or rExtrai before it. The sample mixes quote
    // styles, spaces around an equals sign, a decimal comma and several date spellings.
    l.Grupo = QStringLiteral("<g><vUnCom moeda='BRL'>1,2345678901</vUnCom><q>1050</q><a x = 'um &amp; dois' y=\"3\"/>"
                             "<d>14/03/2025 09:05:07</d><e>14/03/202509:05</e><h>10:20:30</h><c>20250314</c>"
                             "<t>102030</t><v>14/03/2025</v><b>14032025</b><n>-12</n><nb>x</nb><dx>2025-02-30</dx></g>");
    EXPECT_EQ(l.rCampo(TC::tcDe10, QStringLiteral("vUnCom")).toString(), QStringLiteral("1.2345678901"));
    // The attribute need not belong to the group's own opening tag: moeda sits on the inner
    // vUnCom. A second argument, such as "<a" below, names the tag whose attribute is wanted.
    EXPECT_EQ(l.rAtributo(QStringLiteral("moeda")), QStringLiteral("BRL"));
    EXPECT_EQ(l.rAtributo(QStringLiteral("x")), QStringLiteral("um & dois"));
    EXPECT_EQ(l.rAtributo(QStringLiteral("y"), QStringLiteral("<a")), QStringLiteral("3"));
    EXPECT_EQ(l.rAtributo(QStringLiteral("nada")), QString());

    EXPECT_EQ(l.rCampo(TC::tcDe2, QStringLiteral("q")).toCurrency(), core::Currency::fromInt(1050));
    // With this flag on, the digits are taken as an integer scaled by the decimals of the field
    // type: 1050 becomes 10.50 under tcDe2 and 0.001050 under tcDe6. It stays on for later reads
    // until it is switched off.
    l.FloatIsIntString = true;
    EXPECT_EQ(l.rCampo(TC::tcDe2, QStringLiteral("q")).toCurrency(), core::Currency::fromString(QStringLiteral("10.5")));
    EXPECT_EQ(l.rCampo(TC::tcDe6, QStringLiteral("q")).toString(), QStringLiteral("0.00105"));
    l.FloatIsIntString = false;

    EXPECT_EQ(l.rCampo(TC::tcDatHor, QStringLiteral("d")).toDateTime(), QDateTime(QDate(2025, 3, 14), QTime(9, 5, 7)));
    // Date and time may be joined without a space, and missing seconds count as zero.
    EXPECT_EQ(l.rCampo(TC::tcDatHor, QStringLiteral("e")).toDateTime(), QDateTime(QDate(2025, 3, 14), QTime(9, 5, 0)));
    EXPECT_EQ(l.rCampo(TC::tcHor, QStringLiteral("h")).toTime(), QTime(10, 20, 30));
    // The field type decides how eight bare digits are split: tcDatCFe reads 20250314 with the
    // year first, while tcDatBol below reads 14032025 with the day first.
    EXPECT_EQ(l.rCampo(TC::tcDatCFe, QStringLiteral("c")).toDate(), QDate(2025, 3, 14));
    EXPECT_EQ(l.rCampo(TC::tcHorCFe, QStringLiteral("t")).toTime(), QTime(10, 20, 30));
    EXPECT_EQ(l.rCampo(TC::tcDatVcto, QStringLiteral("v")).toDate(), QDate(2025, 3, 14));
    EXPECT_EQ(l.rCampo(TC::tcDatBol, QStringLiteral("b")).toDate(), QDate(2025, 3, 14));
    EXPECT_EQ(l.rCampo(TC::tcInt, QStringLiteral("n")).toInt(), 12); // digits only
    // Text without any digit gives 0 for an integer and raises nothing, unlike the dates below.
    EXPECT_EQ(l.rCampo(TC::tcInt, QStringLiteral("nb")).toInt(), 0);
    // An absent date yields an invalid QDate, but one that is present and impossible, such as 30
    // February, or not a date at all, raises EConvertError.
    EXPECT_FALSE(l.rCampo(TC::tcDat, QStringLiteral("ausente")).toDate().isValid());
    EXPECT_THROW(l.rCampo(TC::tcDat, QStringLiteral("dx")), platform::EConvertError);
    EXPECT_THROW(l.rCampo(TC::tcDat, QStringLiteral("nb")), platform::EConvertError);
    // The exception is caught by hand because its text matters: it names the field in upper case
    // and ends with the offending value.
    try {
        l.rCampo(TC::tcBoolStr, QStringLiteral("nb"));
        FAIL();
    } catch (const platform::EDAZuException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Tag <NB> com conteúdo inválido. x"));
    }

    // Changing Arquivo leaves Grupo alone, so GroupStore still saves the <g> text. The first
    // GroupRestore brings it back; the second finds nothing stored and falls back to the whole
    // Arquivo.
    l.Arquivo = QStringLiteral("<r/>");
    l.GroupStore();
    l.Grupo = QStringLiteral("<outro/>");
    l.GroupRestore();
    EXPECT_TRUE(l.Grupo.startsWith(QStringLiteral("<g>")));
    l.GroupRestore();
    EXPECT_EQ(l.Grupo, QStringLiteral("<r/>"));

    // Positions count from 1, so the last "ab" in "abxab" is at 4, and 0 means not found.
    EXPECT_EQ(TLeitor::PosLast(QStringLiteral("ab"), QStringLiteral("abxab")), 4);
    EXPECT_EQ(TLeitor::PosLast(QStringLiteral("q"), QStringLiteral("abxab")), 0);
}

TEST(Leitor, ReverteFiltro)
{
    // Outer blanks are trimmed, and &amp;amp; loses just one layer of escaping.
    EXPECT_EQ(ReverterFiltroTextoXML(QStringLiteral(" &lt;a&gt; &quot;b&quot; &#39;c&#39; &amp;amp; ")),
              QStringLiteral("<a> \"b\" 'c' &amp;"));
    // Code 80 hex is read as Windows-1252, giving the euro sign and not a control character. An
    // invalid number loses its marker and semicolon but keeps its letters.
    EXPECT_EQ(ReverterFiltroTextoXML(QStringLiteral("caf&#xE9; &#x80; &#xZZ;")), QStringLiteral("café € ZZ"));
    // CDATA loses its wrapper, and the entities inside stay as written because they are literal
    // text there.
    EXPECT_EQ(ReverterFiltroTextoXML(QStringLiteral("<![CDATA[a &lt; b]]>")), QStringLiteral("a &lt; b"));
}

// Values vary with i, so reading the wrong item would fail the comparison.
TEST(Leitor, LeDeVoltaOQueOGeradorEscreve)
{
    TGerador g;
    g.wGrupo(QStringLiteral("NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\""));
    for (int i = 1; i <= 3; ++i) {
        g.wGrupo(QStringLiteral("det nItem=\"%1\"").arg(i));
        g.wCampo(TC::tcStr, QStringLiteral("I04"), QStringLiteral("xProd"), 1, 120, 1, QStringLiteral("Pão & \"queijo\" <%1>").arg(i));
        g.wCampo(TC::tcDe4, QStringLiteral("I10"), QStringLiteral("qCom"), 1, 15, 1, core::Quantity::fromRaw(1250 * i));
        g.wCampo(TC::tcDe2, QStringLiteral("I11"), QStringLiteral("vProd"), 1, 15, 1, core::Currency::fromString(QStringLiteral("3.33")) * i);
        g.wCampo(TC::tcDatHor, QStringLiteral("I12"), QStringLiteral("dh"), 19, 19, 1, QDateTime(QDate(2025, 1, i), QTime(8, 0, i)));
        // Nine billion does not fit in 32 bits, so a narrowing on either side would show.
        g.wCampo(TC::tcInt64, QStringLiteral("I13"), QStringLiteral("n"), 1, 15, 1, qint64(9000000000) + i);
        g.wGrupo(QStringLiteral("/det"));
    }
    g.wCampoCNPJCPF(QStringLiteral("C02"), QStringLiteral("C02a"), QStringLiteral("12.ABC.345/01DE-35"));
    g.wGrupo(QStringLiteral("/NFe"));

    TLeitor l;
    l.Arquivo = g.ArquivoFormatoXML;
    ASSERT_FALSE(l.rExtrai(1, QStringLiteral("NFe")).isEmpty());
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        // Each pass replaces level 2 and searches level 1 again, so the NFe extracted before the
        // loop must stay in place.
        ASSERT_FALSE(l.rExtrai(2, QStringLiteral("det"), QString(), i).isEmpty());
        EXPECT_EQ(l.rAtributo(QStringLiteral("nItem")), QString::number(i));
        // The generator drops the accent, so Pão returns as Pao, while the ampersand, quotes and
        // angle brackets survive escaping and decoding.
        EXPECT_EQ(l.rCampo(TC::tcStr, QStringLiteral("xProd")).toString(), QStringLiteral("Pao & \"queijo\" <%1>").arg(i));
        EXPECT_EQ(l.rCampo(TC::tcDe4, QStringLiteral("qCom")).toQuantity(), core::Quantity::fromRaw(1250 * i));
        EXPECT_EQ(l.rCampo(TC::tcDe2, QStringLiteral("vProd")).toCurrency(), core::Currency::fromString(QStringLiteral("3.33")) * i);
        EXPECT_EQ(l.rCampo(TC::tcDatHor, QStringLiteral("dh")).toDateTime(), QDateTime(QDate(2025, 1, i), QTime(8, 0, i)));
        EXPECT_EQ(l.rCampo(TC::tcInt64, QStringLiteral("n")).toInt64(), qint64(9000000000) + i);
    }
    // The loop leaves Grupo on the third det, which has no CNPJ, so the outer group is picked
    // again first. The punctuation was removed on writing and the letters are kept.
    l.rExtrai(1, QStringLiteral("NFe"));
    EXPECT_EQ(l.rCampoCNPJCPF(), QStringLiteral("12ABC34501DE35"));
}

TEST(Leitor, CarregaArquivoPorCodificacao)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Returning destroys the QFile, which flushes and closes it before the reader opens the same
    // path.
    auto grava = [&](const char *nome, const QByteArray &bytes) {
        QFile f(dir.filePath(QLatin1String(nome)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    TLeitor l;
    // Line ends become CR LF, and one is added after the last line when it is missing.
    EXPECT_TRUE(l.CarregarArquivo(grava("u.xml", QByteArray("<a>p\xc3\xa3o</a>\n<b/>"))));
    EXPECT_EQ(l.Arquivo, QStringLiteral("<a>pão</a>\r\n<b/>\r\n"));
    // A lone E3 byte followed by "o" is not valid UTF-8, so the file is read as Windows-1252,
    // where 80 is the euro sign.
    EXPECT_TRUE(l.CarregarArquivo(grava("w.xml", QByteArray("<a>p\xe3o \x80</a>"))));
    EXPECT_EQ(l.Arquivo, QStringLiteral("<a>pão €</a>\r\n"));
    // The byte order mark is consumed and does not reach Arquivo.
    EXPECT_TRUE(l.CarregarArquivo(grava("b.xml", QByteArray("\xef\xbb\xbf<a>\xc3\xa9</a>"))));
    EXPECT_EQ(l.Arquivo, QStringLiteral("<a>é</a>\r\n"));
    EXPECT_THROW(l.CarregarArquivo(dir.filePath(QStringLiteral("nao.xml"))), platform::EDAZuException);
}

// ---- Element tree ------------------------------------------------------------------------------

TEST(LeitorArvore, GrafiasDiferentesDoMesmoDocumentoLeemIgual)
{
    // The second spelling uses a namespace prefix, single quotes, line breaks inside tags and
    // blanks around a value. It has no vProd for items 2 and 3, so the loop reads just what both
    // texts share.
    const QString grafias[] = {
        kNota,
        QStringLiteral("<nfe:NFe xmlns:nfe='http://www.portalfiscal.inf.br/nfe'>\n <nfe:infNFe\n   Id='NFe35'\n   versao='4.00'>"
                       "<nfe:ide><nfe:cUF> 35 </nfe:cUF></nfe:ide>\n"
                       "<nfe:det\n nItem='1'><nfe:prod><nfe:cProd>A</nfe:cProd><nfe:vProd>10.50</nfe:vProd></nfe:prod></nfe:det>"
                       "<nfe:det nItem='2'><nfe:prod><nfe:cProd>B</nfe:cProd></nfe:prod></nfe:det>"
                       "<nfe:det nItem='3'><nfe:prod><nfe:cProd>C</nfe:cProd></nfe:prod></nfe:det>"
                       "<nfe:emit><nfe:CPF>12345678909</nfe:CPF><nfe:xNome>A &amp;lt; B</nfe:xNome></nfe:emit>"
                       "</nfe:infNFe></nfe:NFe>"),
    };
    for (const QString &xml : grafias) {
        SCOPED_TRACE(xml.left(40).toStdString());
        TLeitor l;
        l.Arquivo = xml;
        // Parsing works on the current Arquivo, so it must follow the assignment.
        l.AnalisarXml();
        EXPECT_TRUE(l.EmArvore());
        EXPECT_EQ(l.RaizNome(), "NFe");
        EXPECT_EQ(l.RaizNamespace(), "http://www.portalfiscal.inf.br/nfe");
        EXPECT_EQ(l.rAtributo(QStringLiteral("Id="), QStringLiteral("infNFe")), "NFe35");
        EXPECT_EQ(l.rAtributo(QStringLiteral("versao="), QStringLiteral("infNFe")), "4.00");
        // Level 1 reaches ide although it lies two elements below the root; outer groups need not
        // be extracted first.
        ASSERT_FALSE(l.rExtrai(1, QStringLiteral("ide")).isEmpty());
        EXPECT_EQ(l.rCampo(TC::tcInt, QStringLiteral("cuf")).toInt(), 35); // fields without regard to case
        EXPECT_TRUE(l.rExtrai(1, QStringLiteral("IDE")).isEmpty());       // groups exactly
        EXPECT_TRUE(l.rCampo(TC::tcStr, QStringLiteral("cUF")).toString().isEmpty()); // a failed lookup empties the group
        ASSERT_FALSE(l.rExtrai(1, QStringLiteral("det"), QString(), 3).isEmpty());
        EXPECT_EQ(l.rAtributo(QStringLiteral("nItem")), "3");
        ASSERT_FALSE(l.rExtrai(2, QStringLiteral("prod")).isEmpty());
        EXPECT_EQ(l.rCampo(TC::tcStr, QStringLiteral("cProd")).toString(), "C");
        // The path lists all ancestors from the root, including infNFe, which was not extracted
        // here, and carries no prefixes.
        EXPECT_EQ(l.CaminhoGrupo(), QStringList({"NFe", "infNFe", "det", "prod"}));
        EXPECT_TRUE(l.rExtrai(1, QStringLiteral("det"), QString(), 4).isEmpty());
        // The failed search for a fourth det emptied Grupo, so without this line xNome would not
        // be found.
        l.Grupo = l.Arquivo; // back to the whole document
        EXPECT_EQ(l.rCampo(TC::tcStr, QStringLiteral("xNome")).toString(), "A &lt; B"); // decoded once
        EXPECT_EQ(l.rCampoCNPJCPF(), "12345678909");
    }
}

TEST(LeitorArvore, TextoProprioDoChamadorEArquivoTrocadoVoltamAoTexto)
{
    TLeitor l;
    l.Arquivo = kNota;
    l.AnalisarXml();
    // Text that does not come from the parsed document is read for what it says: cUF is 41 here,
    // not the 35 of the tree.
    l.Grupo = QStringLiteral("<x><cUF>41</cUF></x>");
    EXPECT_EQ(l.rCampo(TC::tcInt, QStringLiteral("cUF")).toInt(), 41);
    // Another text in Arquivo is read as text until it is parsed again.
    l.Arquivo = QStringLiteral("<a><b>1</b></a>");
    EXPECT_FALSE(l.EmArvore());
    EXPECT_EQ(l.rExtrai(1, QStringLiteral("a")), "<a><b>1</b></a>");
}

TEST(LeitorArvore, RecusaOQueNaoEXmlEDOCTYPE)
{
    // Each pair holds a text to refuse and the start of the expected message. An undeclared end,
    // crossed tags, a DOCTYPE with or without an external file, and an empty text must all fail.
    const std::pair<QString, QString> casos[] = {
        {QStringLiteral("<a><b>1</a>"), QStringLiteral("XML mal formado (linha 1, coluna ")},
        {QStringLiteral("<a>\n<b>1</b>\n"), QStringLiteral("XML mal formado (linha ")},
        {QStringLiteral("<!DOCTYPE a [<!ENTITY x \"segredo\">]><a>&x;</a>"), QStringLiteral("XML com declaração DOCTYPE não é aceito")},
        {QStringLiteral("<!DOCTYPE a SYSTEM \"file:///etc/passwd\"><a/>"), QStringLiteral("XML com declaração DOCTYPE não é aceito")},
        {QString(), QStringLiteral("XML mal formado")},
    };
    for (const auto &[xml, inicio] : casos) {
        TLeitor l;
        l.Arquivo = xml;
        try {
            l.AnalisarXml();
            // ADD_FAILURE records the problem and lets the remaining cases run, where FAIL would
            // leave the test.
            ADD_FAILURE() << "aceito: " << xml.toStdString();
        } catch (const EDAZuXmlException &e) {
            EXPECT_TRUE(e.message().startsWith(inicio)) << e.message().toStdString();
            // The value declared in the entity must not appear in the error message.
            EXPECT_FALSE(e.message().contains("segredo"));
        }
        // A refused document leaves the reader outside tree mode.
        EXPECT_FALSE(l.EmArvore());
    }
}
