/*
 * Exercises the CF-e cancellation document in both directions. A TCFeCanc model is filled and
 * written by GerarXML, or by a TCFeCancW built over the same model when the alerts or the file
 * name are wanted, and XML is read back through SetXMLString or LoadFromFile. GerarXML(true) gives
 * the short request, GerarXML(false) the full document with the device's fields. The model also
 * keeps the exact text it last wrote or read: after a read, AsXMLString and SaveToFile return
 * those bytes until Clear drops them.
 */
#include "FixtureCFe.h"
#include "platform/Excecao.h"
#include "sat/dznCFeCanc.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace sat::dznCFeCanc;
using core::Currency;
using sat::teste::ErroXml;
using sat::teste::LerDados;

namespace {

// Both keys are stored without the "CFe" prefix. Tests add it for chCanc and the signature URI but
// not for infCFe.ID, which holds the bare digits.
const char *const ChaveVenda = "35240511222333000181599000040190001236543218";
const char *const ChaveCanc = "35240511222333000181599000040190001241122330";

QByteArray Autorizado()
{
    return LerDados(QStringLiteral("ADC%1.xml").arg(QLatin1String(ChaveCanc)));
}

// Fills what a request needs: the key of the sale being cancelled and the ide group. The CNPJ is
// punctuated, so each writing test also sees the separators removed: 16.587.149/0001-59 becomes
// 16587149000159.
void PreencherPedido(TCFeCanc &c)
{
    c.infCFe.chCanc = QStringLiteral("CFe") + QLatin1String(ChaveVenda);
    c.ide.CNPJ = QStringLiteral("16.587.149/0001-59");
    c.ide.signAC = QStringLiteral("SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT");
    c.ide.numeroCaixa = 1;
}

TEST(CFeCanc, ApplicationRequest)
{
    TCFeCanc c;
    PreencherPedido(c);
    const QByteArray xml = c.GerarXML(true);
    // The whole text is compared, which pins the order of the tags too. emit, dest and total must
    // appear even when empty, and numeroCaixa 1 is padded to 001.
    EXPECT_EQ(QString::fromUtf8(xml),
              QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFeCanc><infCFe chCanc=\"CFe%1\"><ide>"
                             "<CNPJ>16587149000159</CNPJ><signAC>SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT</signAC>"
                             "<numeroCaixa>001</numeroCaixa></ide><emit></emit><dest></dest><total></total></infCFe>"
                             "</CFeCanc>")
                  .arg(QLatin1String(ChaveVenda)));
    EXPECT_EQ(c.XMLOriginal(), xml);
    EXPECT_EQ(ErroXml(xml), QString());

    c.IdentarXML = true;
    const QString identado = QString::fromUtf8(c.GerarXML(true));
    // Each level indents by three spaces and lines end in CRLF. numeroCaixa lies three levels
    // below the root, hence the nine spaces expected in front of it.
    EXPECT_TRUE(identado.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<CFeCanc>\r\n   <infCFe chCanc=")));
    EXPECT_TRUE(identado.contains(QStringLiteral("\r\n         <numeroCaixa>001</numeroCaixa>\r\n")));
    EXPECT_TRUE(identado.endsWith(QStringLiteral("</infCFe>\r\n</CFeCanc>\r\n")));
}

TEST(CFeCanc, ConsumerDocumentOnlyBelowVersion007)
{
    struct Caso {
        double versao;
        bool pedido;
        const char *dest;
    };
    const Caso casos[] = {
        {0.0, true, "<dest><CPF>12345678909</CPF></dest>"},
        {0.06, true, "<dest><CPF>12345678909</CPF></dest>"},
        {0.07, true, "<dest></dest>"},
        {0.08, true, "<dest></dest>"},
        {0.08, false, "<dest><CPF>12345678909</CPF></dest>"},
    };
    for (const Caso &k : casos) {
        TCFeCanc c;
        PreencherPedido(c);
        c.infCFe.versao = k.versao;
        // Eleven digits remain once the punctuation is gone, so the tag is CPF.
        c.Dest.CNPJCPF = QStringLiteral("123.456.789-09");
        EXPECT_TRUE(QString::fromUtf8(c.GerarXML(k.pedido)).contains(QString::fromLatin1(k.dest))) << k.versao << k.pedido;
    }
}

TEST(CFeCanc, ObservationsInTheRequestLeaveAnEmptyGroup)
{
    TCFeCanc c;
    PreencherPedido(c);
    TobsFiscoCollectionItem &o = c.InfAdic.obsFisco.New();
    o.xCampo = QStringLiteral(" xCampo1 ");
    o.xTexto = QStringLiteral("texto");
    // The request drops the obsFisco entry but still opens and closes infAdic around nothing. In
    // the full document below, the blanks around " xCampo1 " are trimmed from the attribute.
    EXPECT_TRUE(QString::fromUtf8(c.GerarXML(true)).contains(QStringLiteral("<total></total><infAdic></infAdic></infCFe>")));
    EXPECT_TRUE(QString::fromUtf8(c.GerarXML(false)).contains(
        QStringLiteral("<infAdic><obsFisco xCampo=\"xCampo1\"><xTexto>texto</xTexto></obsFisco></infAdic></infCFe>")));
}

TEST(CFeCanc, FullDocument)
{
    TCFeCanc c;
    PreencherPedido(c);
    c.infCFe.versao = 0.08;
    c.infCFe.ID = QLatin1String(ChaveCanc);
    // The infCFe and ide groups each have their own emission time, 14:30:05 and 14:45:12.
    // Different values show up a writer that mixes the two.
    c.infCFe.setdEmi(QDate(2024, 5, 10));
    c.infCFe.sethEmi(QTime(14, 30, 5));
    c.ide.cUF = 35;
    c.ide.cNF = 112233;
    c.ide.modelo = 59;
    c.ide.nserieSAT = 900004019;
    c.ide.nCFe = 124;
    c.ide.setdEmi(QDate(2024, 5, 10));
    c.ide.sethEmi(QTime(14, 45, 12));
    c.Emit.CNPJ = QStringLiteral("11222333000181");
    c.Emit.xNome = QStringLiteral("Cantina");
    c.Emit.EnderEmit.nro = QStringLiteral("5");
    c.Emit.IE = QStringLiteral("111.111.111");
    c.Total.vCFe = Currency::fromCents(13743);

    // The writer is used directly because the checks below also need its Gerador.ListaDeAlertas.
    TCFeCancW w(c);
    w.GerarXml(false);
    const QString xml = w.Gerador.ArquivoFormatoXML;
    // nCFe 124 is padded to six digits, and cDV, never set here, is written as 0 instead of being
    // left out.
    EXPECT_TRUE(xml.contains(QStringLiteral("<infCFe versao=\"0.08\" Id=\"CFe%1\" chCanc=\"CFe%2\"><dEmi>20240510</dEmi>"
                                            "<hEmi>143005</hEmi><ide><cUF>35</cUF><cNF>112233</cNF><mod>59</mod>"
                                            "<nserieSAT>900004019</nserieSAT><nCFe>000124</nCFe><dEmi>20240510</dEmi>"
                                            "<hEmi>144512</hEmi><cDV>0</cDV><CNPJ>16587149000159</CNPJ>")
                                 .arg(QLatin1String(ChaveCanc), QLatin1String(ChaveVenda))))
        << xml.toStdString();
    // Unset address texts become empty tags, and an unset CEP becomes eight zeros. nro 5 is padded
    // to 005 and the dots are removed from the IE.
    EXPECT_TRUE(xml.contains(QStringLiteral("<emit><CNPJ>11222333000181</CNPJ><xNome>Cantina</xNome><enderEmit><xLgr/>"
                                            "<nro>005</nro><xBairro/><xMun/><CEP>00000000</CEP></enderEmit>"
                                            "<IE>111111111</IE></emit>")))
        << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("<total><vCFe>137.43</vCFe></total>")));
    // eight-digit dates and six-digit times are of the right size
    EXPECT_TRUE(w.Gerador.ListaDeAlertas.filter(QStringLiteral("/dEmi")).isEmpty()) << w.Gerador.ListaDeAlertas.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(w.Gerador.ListaDeAlertas.filter(QStringLiteral("/hEmi")).isEmpty());
    EXPECT_EQ(ErroXml(xml.toUtf8()), QString());
}

TEST(CFeCanc, DeviceDocumentIsReadAndKeptByteForByte)
{
    const QByteArray xml = Autorizado();
    ASSERT_FALSE(xml.isEmpty());
    TCFeCanc c;
    PreencherPedido(c);
    c.SetXMLString(xml);

    // The prefix is cut from Id but stays in chCanc, so the two fields are not interchangeable.
    EXPECT_EQ(c.infCFe.ID, QLatin1String(ChaveCanc));
    EXPECT_EQ(c.infCFe.chCanc, QStringLiteral("CFe") + QLatin1String(ChaveVenda));
    EXPECT_DOUBLE_EQ(c.infCFe.versao, 0.08);
    EXPECT_EQ(c.infCFe.dEmi(), QDate(2024, 5, 10));
    EXPECT_EQ(c.infCFe.hEmi(), QTime(14, 30, 5));
    EXPECT_EQ(c.ide.hEmi(), QTime(14, 45, 12));
    EXPECT_EQ(c.ide.nCFe, 124);
    EXPECT_EQ(c.ide.cNF, 112233);
    EXPECT_EQ(c.ide.nserieSAT, 900004019);
    EXPECT_EQ(c.ide.CNPJ, QStringLiteral("16587149000159"));
    EXPECT_EQ(c.ide.numeroCaixa, 1);
    EXPECT_EQ(c.Emit.CNPJ, QStringLiteral("11222333000181"));
    EXPECT_EQ(c.Emit.EnderEmit.xMun, QStringLiteral("SÃO PAULO"));
    // CEP is a number, so the leading zero of an eight-digit code is lost in the model.
    EXPECT_EQ(c.Emit.EnderEmit.CEP, 1310100);
    EXPECT_EQ(c.Emit.IE, QStringLiteral("111111111111"));
    EXPECT_EQ(c.Dest.CNPJCPF, QStringLiteral("12345678909"));
    EXPECT_EQ(c.Total.vCFe, Currency::fromCents(13743));
    // Stops the test here if the count is wrong, since entries 0 and 2 are indexed next.
    ASSERT_EQ(c.InfAdic.obsFisco.Count(), 3);
    EXPECT_EQ(c.InfAdic.obsFisco[0].xCampo, QStringLiteral("xCampo1"));
    EXPECT_EQ(c.InfAdic.obsFisco[2].xTexto, QStringLiteral("texto três"));
    EXPECT_EQ(c.signature.URI, QStringLiteral("#CFe") + QLatin1String(ChaveCanc));
    EXPECT_EQ(c.signature.DigestValue, QStringLiteral("Y2FuY2VsYW1lbnRvZGlnZXN0dmFsdWUxMjM0NTY3OA=="));

    // Changes the model after the read. The text returned below must still be the one received,
    // because regenerating it would alter a signed document.
    c.Total.vCFe = Currency();
    EXPECT_EQ(c.AsXMLString(), xml);
    QTemporaryDir dir;
    const QString arquivo = dir.filePath(QStringLiteral("ADC%1.xml").arg(QLatin1String(ChaveCanc)));
    EXPECT_TRUE(c.SaveToFile(arquivo));
    EXPECT_EQ(c.NomeArquivo, arquivo);
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), xml);

    TCFeCanc lido;
    EXPECT_TRUE(lido.LoadFromFile(arquivo));
    EXPECT_EQ(lido.AsXMLString(), xml);
    EXPECT_EQ(lido.InfAdic.obsFisco.Count(), 3);

    // Clear discards the kept text along with the fields, so AsXMLString has to generate a full
    // document from an empty model: version 0.00 and empty keys.
    c.Clear();
    const QString novo = QString::fromUtf8(c.AsXMLString());
    EXPECT_TRUE(novo.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFeCanc><infCFe versao=\"0.00\" Id=\"\" chCanc=\"\">")));
    EXPECT_FALSE(novo.contains(QLatin1String(ChaveCanc)));
}

TEST(CFeCanc, ReadingClearsTheModelFirst)
{
    TCFeCanc c;
    PreencherPedido(c);
    c.InfAdic.obsFisco.New();
    // The text lacks chCanc, signAC and numeroCaixa, which PreencherPedido had set, so they must
    // come back empty or zero. The unreadable versao "x" gives 0.0, and "CFe1" is stored as "1".
    c.SetXMLString("<CFeCanc><infCFe Id=\"CFe1\" versao=\"x\"><ide><CNPJ>12</CNPJ></ide></infCFe></CFeCanc>");
    EXPECT_EQ(c.infCFe.ID, QStringLiteral("1"));
    EXPECT_EQ(c.infCFe.versao, 0.0);
    EXPECT_EQ(c.infCFe.chCanc, QString());
    EXPECT_EQ(c.ide.CNPJ, QStringLiteral("12"));
    EXPECT_EQ(c.ide.signAC, QString());
    EXPECT_EQ(c.ide.numeroCaixa, 0);
    EXPECT_EQ(c.InfAdic.obsFisco.Count(), 0);
}

TEST(CFeCanc, DateAndTimeKeepEachOther)
{
    // Date and time are set separately but belong together: replacing the date must keep 09:15,
    // and the reverse order, tried on Tide below, must work as well.
    TInfCFe inf;
    inf.setdEmi(QDate(2024, 5, 10));
    inf.sethEmi(QTime(9, 15));
    EXPECT_EQ(inf.dEmi(), QDate(2024, 5, 10));
    inf.setdEmi(QDate(2024, 5, 11));
    EXPECT_EQ(inf.hEmi(), QTime(9, 15));
    inf.Clear(); // versions and keys only
    EXPECT_EQ(inf.dEmi(), QDate(2024, 5, 11));

    Tide ide;
    ide.sethEmi(QTime(23, 59, 59));
    ide.setdEmi(QDate(2025, 1, 2));
    EXPECT_EQ(ide.hEmi(), QTime(23, 59, 59));
    EXPECT_EQ(ide.dEmi(), QDate(2025, 1, 2));
}

TEST(CFeCanc, FileNameAndBatch)
{
    TCFeCanc c;
    c.infCFe.ID = QLatin1String(ChaveCanc);
    TCFeCancW w(c);
    EXPECT_EQ(w.ObterNomeArquivo(), QLatin1String(ChaveCanc) + QStringLiteral("-can-cfe.xml"));
    TLoteCFeCancCollection lote;
    // New returns the item held by the collection, so the text is read straight into the batch.
    lote.New().SetXMLString(Autorizado());
    EXPECT_EQ(lote.Items(0).ide.nCFe, 124);
    // With one item, 0 is the last valid index; the next one raises instead of creating an item.
    EXPECT_THROW(lote.Items(1), sat::EListError);
}

TEST(CFeCanc, MissingFileRaises)
{
    TCFeCanc c;
    EXPECT_THROW(c.LoadFromFile(QStringLiteral("/nonexistent/ADC.xml")), platform::EDAZuException);
    // A failed load must not leave the path behind as if the file had been read.
    EXPECT_EQ(c.NomeArquivo, QString());
}

} // namespace
