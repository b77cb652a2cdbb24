/*
 * Checks how a TCFe model is filled from XML and what happens to the text it was read from.
 * SetXMLString and LoadFromFile parse the text into the model and keep its bytes, which
 * AsXMLString and SaveToFile then return unchanged until Clear. A full document replaces the items
 * already in the model, whereas an application request is added to them. The rest covers missing
 * or unknown values, observations by version, malformed text, and round trips in which GerarXML
 * output is read and written again.
 */
#include "FixtureCFe.h"
#include "dfe_base/DAZuXmlDocument.h"
#include "platform/Excecao.h"
#include "platform/TextoUtil.h"
#include "sat/dznCFeR.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sat::dznCFe;
using namespace dfe;
using core::Currency;
using sat::teste::LerDados;
using sat::teste::PreencherVenda;

namespace {

// Bare digits, without the "CFe" prefix. The key is both the expected infCFe.ID and part of the
// data file's name.
const char *const Chave = "35240511222333000181599000040190001236543218";

// Builds the expected amount from decimal text, so no binary fraction such as 0.08 enters the
// comparison.
Currency V(const char *s)
{
    return Currency::fromString(QString::fromLatin1(s));
}

// Loads the authorised sale from the test data. Tests that compare bytes first assert that it is
// not empty, since two empty arrays would also be equal.
QByteArray Autorizado()
{
    return LerDados(QStringLiteral("AD%1.xml").arg(QLatin1String(Chave)));
}

QByteArray Bytes(const QString &s)
{
    return s.toUtf8();
}

TEST(CFeR, DeviceDocumentIsReadIntoTheModel)
{
    const QByteArray xml = Autorizado();
    ASSERT_FALSE(xml.isEmpty());
    TCFe cfe;
    cfe.SetXMLString(xml);

    EXPECT_EQ(cfe.infCFe.ID, QLatin1String(Chave));
    EXPECT_EQ(cfe.infCFe.versao, V("0.08"));
    EXPECT_EQ(cfe.infCFe.versaoDadosEnt, V("0.08"));
    // A plain number in the model; the full document writes it with six digits, as 010000.
    EXPECT_EQ(cfe.infCFe.versaoSB, 10000);

    EXPECT_EQ(cfe.ide.cUF, 35);
    EXPECT_EQ(cfe.ide.cNF, 654321);
    EXPECT_EQ(cfe.ide.modelo, 59);
    EXPECT_EQ(cfe.ide.nserieSAT, 900004019);
    EXPECT_EQ(cfe.ide.nCFe, 123);
    // dhEmi joins the date and time that the XML carries in the separate tags dEmi and hEmi.
    EXPECT_EQ(cfe.ide.dhEmi(), QDateTime(QDate(2024, 5, 10), QTime(14, 30, 5)));
    EXPECT_EQ(cfe.ide.cDV, 8);
    EXPECT_EQ(cfe.ide.tpAmb, TdznTipoAmbiente::taProducao);
    EXPECT_EQ(cfe.ide.CNPJ, QStringLiteral("16587149000159"));
    EXPECT_EQ(cfe.ide.assinaturaQRCODE.size(), 344);
    EXPECT_EQ(cfe.ide.numeroCaixa, 1);

    EXPECT_EQ(cfe.Emit.CNPJ, QStringLiteral("11222333000181"));
    EXPECT_EQ(cfe.Emit.EnderEmit.xMun, QStringLiteral("SÃO PAULO"));
    EXPECT_EQ(cfe.Emit.EnderEmit.CEP, 1310100);
    EXPECT_EQ(cfe.Emit.cRegTrib, TdznRegTrib::RTRegimeNormal);
    EXPECT_EQ(cfe.Emit.cRegTribISSQN, TdznRegTribISSQN::RTISSMEEPP);
    EXPECT_EQ(cfe.Emit.indRatISSQN, TpcnindRatISSQN::irNao);
    EXPECT_EQ(cfe.Dest.CNPJCPF, QStringLiteral("12345678909"));
    EXPECT_EQ(cfe.Entrega.UF, QStringLiteral("SP"));

    // The count is asserted because the references below point into items 0 to 2.
    ASSERT_EQ(cfe.Det.Count(), 3);
    const TDetCollectionItem &pizza = cfe.Det.Items(0);
    EXPECT_EQ(pizza.nItem, 1);
    // A bare ampersand cannot stand in XML text, so this also shows that the entity is decoded on
    // reading.
    EXPECT_EQ(pizza.Prod.xProd, QStringLiteral("Pizza Calabresa & Queijo"));
    EXPECT_EQ(pizza.Prod.CEST, QStringLiteral("1700700"));
    // Quantity and unit price are Decimal, while the amounts around them are Currency. Mixing the
    // two types here would bring in rounding.
    EXPECT_EQ(pizza.Prod.qCom, Decimal::de(QStringLiteral("2")));
    EXPECT_EQ(pizza.Prod.vUnCom, Decimal::de(QStringLiteral("35.9")));
    EXPECT_EQ(pizza.Prod.vItem, V("70.80"));
    EXPECT_EQ(pizza.Prod.vRatDesc, V("1.28"));
    EXPECT_EQ(pizza.Imposto.ICMS.CST, TdznCSTIcms::cst00);
    EXPECT_EQ(pizza.Imposto.ICMS.vICMS, V("12.51"));
    // The rate is kept as the fraction in the text, and all four decimals must survive.
    EXPECT_EQ(pizza.Imposto.PIS.pPIS, V("0.0165"));
    EXPECT_EQ(pizza.Imposto.COFINS.vCOFINS, V("5.38"));
    EXPECT_EQ(pizza.infAdProd, QStringLiteral("Sem cebola"));

    const TDetCollectionItem &gasolina = cfe.Det.Items(1);
    EXPECT_TRUE(gasolina.Prod.EhCombustivel);
    EXPECT_EQ(gasolina.Prod.vUnCom, Decimal::de(QStringLiteral("5.899")));
    ASSERT_EQ(gasolina.Prod.obsFiscoDet.Count(), 1);
    EXPECT_EQ(gasolina.Prod.obsFiscoDet[0].xCampoDet, QStringLiteral("Cod. Produto ANP"));
    EXPECT_EQ(gasolina.Imposto.ICMS.CST, TdznCSTIcms::cst60);
    EXPECT_EQ(gasolina.Imposto.PISST.qBCProd, V("10.345"));
    EXPECT_EQ(gasolina.Imposto.PISST.vPIS, V("1.03"));

    const TDetCollectionItem &entrega = cfe.Det.Items(2);
    EXPECT_EQ(entrega.Imposto.ISSQN.cNatOp, 1);
    EXPECT_EQ(entrega.Imposto.ISSQN.vISSQN, V("0.39"));
    EXPECT_EQ(entrega.Imposto.ISSQN.indIncFisc, TpcnindIncentivo::iiNao);
    EXPECT_EQ(entrega.Imposto.COFINS.CST, TdznCstCofins::cof99);
    EXPECT_EQ(entrega.Imposto.COFINSST.vCOFINS, V("0.24"));

    EXPECT_EQ(cfe.Total.vCFe, V("137.43"));
    // 2 x 35.90 = 71.80 plus the fuel's 10.345 x 5.899 = 61.025155 cut to 61.02 gives 132.82.
    // Rounding the fuel item would give 61.03 and a total one cent higher.
    EXPECT_EQ(cfe.Total.ICMSTot.vProd, V("132.82"));
    EXPECT_EQ(cfe.Total.ISSQNtot.vCOFINSST, V("0.24"));
    EXPECT_EQ(cfe.Total.DescAcrEntr.vDescSubtot, V("2.50"));
    EXPECT_EQ(cfe.Total.vCFeLei12741, V("15.67"));
    ASSERT_EQ(cfe.Pagto.Count(), 2);
    EXPECT_EQ(cfe.Pagto[1].cMP, TdznCodigoMP::mpCartaodeCredito);
    EXPECT_EQ(cfe.Pagto[1].cAdmC, 5);
    EXPECT_EQ(cfe.Pagto.vTroco, V("6.99"));
    // The double spaces around the dash belong to the text and must not be collapsed.
    EXPECT_EQ(cfe.InfAdic.infCpl, QStringLiteral("Mesa 5  -  Garcom Joao"));
    ASSERT_EQ(cfe.obsFisco.Count(), 1);
    EXPECT_EQ(cfe.obsFisco[0].xTexto, QStringLiteral("xTexto1"));
    // This document has version 0.08, where the observations are read into the list of the
    // document and the one in InfAdic stays empty.
    EXPECT_EQ(cfe.InfAdic.obsFisco.Count(), 0);

    // The URI keeps its "#CFe" prefix, unlike infCFe.ID.
    EXPECT_EQ(cfe.signature.URI, QStringLiteral("#CFe") + QLatin1String(Chave));
    EXPECT_EQ(cfe.signature.DigestValue, QStringLiteral("b3Jp2ZPkZ9v5iBE0Vb8v1sJq6hGkq1eQwM0yYk7z5xA="));
    EXPECT_EQ(cfe.signature.SignatureValue.size(), 342);
    EXPECT_TRUE(cfe.signature.X509Certificate.startsWith(QStringLiteral("MIIB")));
}

TEST(CFeR, SignedDocumentIsReturnedByteForByte)
{
    const QByteArray xml = Autorizado();
    ASSERT_FALSE(xml.isEmpty());
    TCFe cfe;
    cfe.SetXMLString(xml);
    cfe.Emit.xNome = QStringLiteral("outro nome"); // a change in memory does not regenerate
    // Adding an item changes the model's structure, and even that must not alter the text returned
    // next.
    cfe.Det.New();
    EXPECT_EQ(cfe.AsXMLString(), xml);
    EXPECT_EQ(cfe.XMLOriginal(), xml);

    QTemporaryDir dir;
    const QString arquivo = dir.filePath(QStringLiteral("AD%1.xml").arg(QLatin1String(Chave)));
    {
        QFile antigo(arquivo); // a longer file already there is replaced whole
        ASSERT_TRUE(antigo.open(QIODevice::WriteOnly));
        // The old content is 100 bytes longer than the new one, so a save that did not truncate
        // would leave a tail of x in readAll.
        antigo.write(QByteArray(xml.size() + 100, 'x'));
    }
    EXPECT_TRUE(cfe.SaveToFile(arquivo));
    EXPECT_EQ(cfe.NomeArquivo, arquivo);
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), xml);

    // read back from the saved file: still the same bytes
    TCFe lido;
    EXPECT_TRUE(lido.LoadFromFile(arquivo));
    EXPECT_EQ(lido.NomeArquivo, arquivo);
    EXPECT_EQ(lido.AsXMLString(), xml);
    EXPECT_EQ(lido.Det.Count(), 3);

    // after Clear the full document is written anew
    cfe.Clear();
    const QString novo = QString::fromUtf8(cfe.AsXMLString());
    EXPECT_TRUE(novo.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFe><infCFe versao=\"0.00\"")));
    // The key must be gone from both places that held it, the kept text and infCFe.ID.
    EXPECT_FALSE(novo.contains(QLatin1String(Chave)));
}

TEST(CFeR, FileWithCrLfAndNoDeclarationKeepsItsBytes)
{
    // The byte E3 is "ã" in Windows-1252. In UTF-8 it would open a three-byte sequence, and the
    // "o" after it cannot continue one, so the text cannot be taken for UTF-8. The CRLF pairs must
    // survive as well.
    const QByteArray xml =
        "<CFe>\r\n<infCFe versao=\"0.07\" Id=\"CFe35240511222333000181599000040190001236543218\">\r\n"
        "<ide><nserieSAT>900004019</nserieSAT></ide>\r\n<emit><xNome>Padaria P\xe3o Quente</xNome></emit>\r\n"
        "</infCFe>\r\n</CFe>\r\n";
    QTemporaryDir dir;
    const QString arquivo = dir.filePath(QStringLiteral("x.xml"));
    QFile f(arquivo);
    // Opened without QIODevice::Text, so no line ending is translated and the file holds exactly
    // the bytes above.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(xml);
    // Closing flushes the buffer; otherwise LoadFromFile could find the file still empty.
    f.close();
    TCFe cfe;
    cfe.LoadFromFile(arquivo);
    // Windows-1252 text without a declaration is decoded as such
    EXPECT_EQ(cfe.Emit.xNome, QStringLiteral("Padaria Pão Quente"));
    EXPECT_EQ(cfe.ide.nserieSAT, 900004019);
    EXPECT_EQ(cfe.AsXMLString(), xml);
}

TEST(CFeR, SaveIntoAMissingFolderFailsAndKeepsTheName)
{
    TCFe cfe;
    cfe.SetXMLString(Autorizado());
    cfe.NomeArquivo = QStringLiteral("antes.xml");
    QTemporaryDir dir;
    // The save must raise, must not create the missing folders, and must leave NomeArquivo on its
    // earlier value: the new path is not adopted by a save that fails.
    EXPECT_THROW(cfe.SaveToFile(dir.filePath(QStringLiteral("nao/existe/AD.xml"))), platform::EDAZuException);
    EXPECT_EQ(cfe.NomeArquivo, QStringLiteral("antes.xml"));
    EXPECT_FALSE(QDir(dir.filePath(QStringLiteral("nao"))).exists());
}

// Contrasts the two kinds of text. Reading a full document starts from an empty list, while
// reading a request adds to whatever the model already holds, so a caller who wants only the
// request's items has to start from an empty model.
TEST(CFeR, FullDocumentReplacesAndRequestAppends)
{
    TCFe cfe;
    // The numbers 10, 11 and 12 cannot be confused with the 1, 2 and 3 of the data file, so any
    // old item left behind would be noticed.
    for (int i = 0; i < 3; ++i)
        cfe.Det.New().nItem = 10 + i;
    cfe.SetXMLString(Autorizado());
    ASSERT_EQ(cfe.Det.Count(), 3);
    EXPECT_EQ(cfe.Det[0].nItem, 1);
    EXPECT_EQ(cfe.Det[2].nItem, 3);

    TCFe pedido;
    PreencherVenda(pedido, TdznRegTrib::RTRegimeNormal, V("0.08"));
    const QByteArray req = pedido.GerarXML(true);

    TCFe alvo;
    for (int i = 0; i < 3; ++i)
        alvo.Det.New().nItem = 10 + i;
    alvo.Emit.xFant = QStringLiteral("Fantasia antiga");
    alvo.SetXMLString(req);
    // Three old items plus three read ones. The old ones keep positions 0 to 2, so the first item
    // of the request is at index 3.
    ASSERT_EQ(alvo.Det.Count(), 6);
    EXPECT_EQ(alvo.Det[3].nItem, 1);
    EXPECT_EQ(alvo.Det[3].Prod.xProd, QStringLiteral("Pizza Calabresa & Queijo"));
    EXPECT_EQ(alvo.Pagto.Count(), 2);
    // emit texts that the request lacks keep their values
    EXPECT_EQ(alvo.Emit.xFant, QStringLiteral("Fantasia antiga"));
    EXPECT_EQ(alvo.Emit.CNPJ, QStringLiteral("11222333000181"));
    EXPECT_EQ(alvo.infCFe.versaoDadosEnt, V("0.08"));
    EXPECT_EQ(alvo.XMLOriginal(), req);

    // the same emit after a full CF-e without xFant ends empty
    QByteArray semFantasia = Autorizado();
    // Removes the tag from the text so that its absence is what the reader meets. The pattern must
    // match the data file exactly; otherwise nothing is removed and the check below sees CANTINA.
    semFantasia.replace("<xFant>CANTINA</xFant>", "");
    alvo.SetXMLString(semFantasia);
    EXPECT_EQ(alvo.Emit.xFant, QString());
}

TEST(CFeR, RequestWrittenAndReadBackKeepsTheApplicationFields)
{
    TCFe origem;
    PreencherVenda(origem, TdznRegTrib::RTRegimeNormal, V("0.08"));
    TCFe lido;
    lido.SetXMLString(origem.GerarXML(true));
    ASSERT_EQ(lido.Det.Count(), 3);
    // The request writes this quantity with four decimals, as 10.3450. It must still equal 10.345,
    // so trailing zeros do not count in the comparison.
    EXPECT_EQ(lido.Det[1].Prod.qCom, Decimal::de(QStringLiteral("10.345")));
    EXPECT_EQ(lido.Det[1].Prod.vUnCom, Decimal::de(QStringLiteral("5.899")));
    // A 0.08 request carries no cANP, so the fuel flag has to be recovered from other data of the
    // item.
    EXPECT_TRUE(lido.Det[1].Prod.EhCombustivel);
    EXPECT_EQ(lido.Det[1].Prod.CEST, QString()); // the read checks versao, which a request lacks
    EXPECT_EQ(lido.Det[0].Prod.vDesc, V("1.00"));
    EXPECT_EQ(lido.Det[0].Imposto.PIS.pPIS, V("0.0165"));
    EXPECT_EQ(lido.Det[2].Imposto.ISSQN.vAliq, V("5.00"));
    EXPECT_EQ(lido.Det[2].Imposto.ISSQN.cListServ, QStringLiteral("16.01"));
    EXPECT_EQ(lido.Det[2].Imposto.COFINSST.pCOFINS, V("0.03"));
    EXPECT_EQ(lido.Dest.CNPJCPF, QStringLiteral("12345678909"));
    // The street number comes back in its written form, padded to three digits.
    EXPECT_EQ(lido.Entrega.nro, QStringLiteral("007"));
    EXPECT_EQ(lido.Total.DescAcrEntr.vDescSubtot, V("2.50"));
    EXPECT_EQ(lido.Pagto[1].vMP, V("94.42"));
    EXPECT_EQ(lido.InfAdic.infCpl, QStringLiteral("Mesa 5  -  Garcom Joao"));
}

TEST(CFeR, IdWithPrefixStoresTheDigitsOnly)
{
    TCFe cfe;
    cfe.SetXMLString(Bytes(QStringLiteral("<CFe><infCFe Id=\"CFe%1\" versao=\"0.08\"></infCFe></CFe>").arg(QLatin1String(Chave))));
    EXPECT_EQ(cfe.infCFe.ID, QLatin1String(Chave));
    EXPECT_EQ(cfe.infCFe.versao, V("0.08"));
}

// Covers three ways of having no usable version: versao is unreadable, versaoSB is empty and
// versaoDadosEnt is absent. Each must leave the earlier value alone. The cancellation document
// differs here, as its unreadable versao becomes 0.0.
TEST(CFeR, VersionsMissingOrUnreadableKeepTheirValues)
{
    TCFe cfe;
    cfe.infCFe.versao = V("0.07");
    cfe.infCFe.versaoDadosEnt = V("0.07");
    cfe.infCFe.versaoSB = 5;
    cfe.SetXMLString("<CFe><infCFe versao=\"x\" versaoSB=\"\"></infCFe></CFe>");
    EXPECT_EQ(cfe.infCFe.versao, V("0.07"));
    EXPECT_EQ(cfe.infCFe.versaoDadosEnt, V("0.07"));
    EXPECT_EQ(cfe.infCFe.versaoSB, 5);
}

TEST(CFeR, FiscalObservationsByVersion)
{
    // Placeholder 1 is the version, 2 puts observations inside infAdic and 3 puts them after it,
    // so one template serves both layouts.
    const QString modelo = QStringLiteral(
        "<CFe><infCFe versao=\"%1\"><ide><nserieSAT>1</nserieSAT></ide><total></total><infAdic><infCpl>x</infCpl>%2</infAdic>%3"
        "</infCFe></CFe>");
    const QString dois = QStringLiteral("<obsFisco xCampo=\"a\"><xTexto>A</xTexto></obsFisco>"
                                        "<obsFisco xCampo=\"b\"><xTexto>B</xTexto></obsFisco>");
    TCFe v07;
    v07.SetXMLString(Bytes(modelo.arg(QStringLiteral("0.07"), dois, QString())));
    ASSERT_EQ(v07.InfAdic.obsFisco.Count(), 2);
    // In 0.07 the entries sit inside infAdic but are copied to the document's list too, so code
    // that looks only at cfe.obsFisco finds them in either version.
    ASSERT_EQ(v07.obsFisco.Count(), 2);
    EXPECT_EQ(v07.InfAdic.obsFisco[1].xCampo, QStringLiteral("b"));
    EXPECT_EQ(v07.obsFisco[1].xTexto, QStringLiteral("B"));

    TCFe v08;
    v08.SetXMLString(Bytes(modelo.arg(QStringLiteral("0.08"), QString(), dois)));
    // There is no copy in the other direction: entries at document level do not appear in InfAdic.
    EXPECT_EQ(v08.InfAdic.obsFisco.Count(), 0);
    ASSERT_EQ(v08.obsFisco.Count(), 2);
    EXPECT_EQ(v08.obsFisco[0].xCampo, QStringLiteral("a"));
}

TEST(CFeR, ItemNumbersAndQuotes)
{
    // Quotes, attributes on lines of their own and prefixes read alike; only a number that is not
    // an integer fails.
    struct Caso {
        const char *xml;
        // Number of items expected after the read. It is checked for the failing case as well,
        // where 0 means that no half-read item stays in the model.
        int itens;
        bool falha;
    };
    const Caso casos[] = {
        {"<CFe><infCFe versao='0.08'><det nItem='1'><prod><xProd>A</xProd></prod></det>"
         "<det nItem='2'><prod><xProd>B</xProd></prod></det><total></total></infCFe></CFe>",
         2, false},
        {"<CFe><infCFe versao=\"0.08\"><det nItem=\"1\"><prod><xProd>A</xProd></prod></det>"
         "<det nItem='2'><prod><xProd>B</xProd></prod></det><total></total></infCFe></CFe>",
         2, false},
        {"<CFe><infCFe\n  versao=\"0.08\"><det\n   nItem='1'\n><prod><xProd>A</xProd></prod></det><total></total></infCFe></CFe>",
         1, false},
        {"<s:CFe xmlns:s=\"urn:x\"><s:infCFe versao=\"0.08\"><s:det nItem=\"1\"><s:prod><s:xProd>A</s:xProd></s:prod></s:det>"
         "</s:infCFe></s:CFe>",
         1, false},
        {"<CFe><infCFe versao=\"0.08\"><det nItem=\"x\"><prod></prod></det><total></total></infCFe></CFe>", 0, true},
    };
    for (const Caso &c : casos) {
        TCFe cfe;
        const QByteArray xml(c.xml);
        if (c.falha) {
            // An nItem of "x" raises instead of being read as 0, and the text is not kept either,
            // so XMLOriginal stays empty after the failure.
            EXPECT_THROW(cfe.SetXMLString(xml), platform::EConvertError) << c.xml;
            EXPECT_TRUE(cfe.XMLOriginal().isEmpty());
        } else {
            EXPECT_NO_THROW(cfe.SetXMLString(xml)) << c.xml;
            // The failing case has no items, so indexing the first one is limited to cases that
            // expect some.
            if (c.itens > 0) {
                EXPECT_EQ(cfe.Det[0].Prod.xProd, "A") << c.xml;
            }
        }
        EXPECT_EQ(cfe.Det.Count(), c.itens) << c.xml;
    }
}

TEST(CFeR, TextoQueNaoEXmlELevantaComLinhaEColuna)
{
    TCFe cfe;
    // A plain EXPECT_THROW could not look at the message, hence the try block; ADD_FAILURE reports
    // the case where nothing is raised. The text stops with three elements still open. The line is
    // checked but the column is left open.
    try {
        cfe.SetXMLString("<CFe><infCFe versao=\"0.08\"><det nItem=\"1\">");
        ADD_FAILURE() << "sem erro";
    } catch (const dfe::EDAZuXmlException &e) {
        EXPECT_TRUE(e.message().startsWith("XML mal formado (linha 1, coluna ")) << e.message().toStdString();
    }
}

TEST(CFeR, CodesAndDefaultsOfReadItems)
{
    TCFe cfe;
    // The first item carries known codes plus an unknown PIS code. The second has an unknown rule,
    // an unknown ICMS code and no Orig, to show what each falls back to.
    cfe.SetXMLString(
        "<CFe><infCFe versao=\"0.08\"><det nItem=\"1\"><prod><indRegra>T</indRegra><cANP>320102001</cANP>"
        "<obsFiscoDet xCampoDet=\"c\"><xTextoDet>t</xTextoDet></obsFiscoDet></prod>"
        "<imposto><ICMS><ICMSSN102><Orig>2</Orig><CSOSN>500</CSOSN></ICMSSN102></ICMS><PIS><PISOutr><CST>77</CST></PISOutr></PIS>"
        "<ISSQN><vAliq>2.00</vAliq><cNatOp>02</cNatOp></ISSQN></imposto></det>"
        "<det nItem=\"2\"><prod><indRegra>?</indRegra></prod><imposto><ICMS><ICMS00><CST>77</CST></ICMS00></ICMS></imposto></det>"
        "<total></total></infCFe></CFe>");
    ASSERT_EQ(cfe.Det.Count(), 2);
    const TDetCollectionItem &a = cfe.Det[0];
    EXPECT_TRUE(a.Prod.EhCombustivel);
    EXPECT_EQ(a.Prod.cANP, 320102001);
    EXPECT_EQ(a.Prod.obsFiscoDet.Count(), 1);
    EXPECT_EQ(a.Imposto.ICMS.orig, TdznOrigemMercadoria::oeEstrangeiraAdquiridaBrasil);
    EXPECT_EQ(a.Imposto.ICMS.CSOSN, TdznCSOSNIcms::csosn500);
    // The group gives a CSOSN and no CST, so CST must read as empty rather than as a valid code
    // such as 00.
    EXPECT_EQ(a.Imposto.ICMS.CST, TdznCSTIcms::cstVazio);
    EXPECT_EQ(a.Imposto.PIS.CST, TdznCstPis::pis01); // unknown code
    EXPECT_EQ(a.Imposto.ISSQN.cNatOp, 2);
    EXPECT_EQ(a.Imposto.ISSQN.indIncFisc, TpcnindIncentivo::iiSim); // missing: not the model's iiNao
    const TDetCollectionItem &b = cfe.Det[1];
    EXPECT_FALSE(b.Prod.EhCombustivel);
    // An unknown rule letter falls back to rounding, and the item is not taken for fuel.
    EXPECT_EQ(b.Prod.indRegra, TpcnindRegra::irArredondamento);
    EXPECT_EQ(b.Imposto.ICMS.orig, TdznOrigemMercadoria::oeVazio);
    // The unknown code 77 gives an empty CST here, whereas the same code in the PIS group of the
    // first item falls back to pis01.
    EXPECT_EQ(b.Imposto.ICMS.CST, TdznCSTIcms::cstVazio);
    EXPECT_EQ(b.Imposto.ICMS.CSOSN, TdznCSOSNIcms::csosnVazio);
}

TEST(CFeR, TextThatIsNotACFeLeavesTheDocument)
{
    TCFe cfe;
    PreencherVenda(cfe, TdznRegTrib::RTRegimeNormal, V("0.08"));
    // A well-formed text with a foreign root raises nothing. The items and fields stay as
    // PreencherVenda left them, yet XMLOriginal takes the new text, so from then on the kept text
    // and the model do not describe the same thing.
    cfe.SetXMLString("<outro><coisa>1</coisa></outro>");
    EXPECT_EQ(cfe.Det.Count(), 3);
    EXPECT_EQ(cfe.ide.numeroCaixa, 1);
    EXPECT_EQ(cfe.XMLOriginal(), QByteArray("<outro><coisa>1</coisa></outro>"));
}

} // namespace

namespace {

TEST(CFeR, FullDocumentWrittenReadAndWrittenAgainIsUnchanged)
{
    // These versions lie on different sides of the points where tags appear or move: observations
    // leave infAdic at 0.08, and cANP is written from 0.10 on.
    for (const char *versao : {"0.07", "0.08", "0.10"}) {
        TCFe origem;
        PreencherVenda(origem, TdznRegTrib::RTRegimeNormal, V(versao));
        origem.infCFe.versao = V(versao);
        origem.infCFe.versaoSB = 10000;
        origem.infCFe.ID = QLatin1String(Chave);
        origem.ide.cNF = 654321;
        origem.ide.nserieSAT = 900004019;
        origem.ide.setdEmi(QDate(2024, 5, 10));
        origem.ide.sethEmi(QTime(14, 30, 5));
        origem.ide.cDV = 8;
        origem.ide.assinaturaQRCODE = QString(344, QLatin1Char('Q'));
        origem.Emit.xFant = QStringLiteral("Cantina");
        origem.Emit.EnderEmit.CEP = 1310100;
        origem.Det[0].Prod.vItem = V("70.80");
        origem.Det[0].Prod.vRatDesc = V("1.28");
        origem.Det[2].Imposto.ISSQN.vBC = V("7.89");
        // 5 % of 7.89 is 0.3945, stored as 0.39.
        origem.Det[2].Imposto.ISSQN.vISSQN = V("0.39");
        origem.Total.ICMSTot.vICMS = V("12.74");
        origem.Total.ISSQNtot.vISS = V("0.39");
        origem.Pagto.vTroco = V("6.99");
        // Goes into the InfAdic list, while the fixture already has xCampo1 in the document's
        // list. Each version writes just one of the two, so the names tell which one was taken.
        TobsFiscoCollectionItem &o = origem.InfAdic.obsFisco.New();
        o.xCampo = QStringLiteral("xCampo2");
        o.xTexto = QStringLiteral("xTexto2");
        const QByteArray primeiro = origem.GerarXML(false);

        TCFe lido;
        lido.SetXMLString(primeiro);
        EXPECT_EQ(lido.infCFe.ID, QLatin1String(Chave)) << versao;
        EXPECT_EQ(lido.ide.dhEmi(), QDateTime(QDate(2024, 5, 10), QTime(14, 30, 5))) << versao;
        EXPECT_EQ(lido.Pagto.vTroco, V("6.99")) << versao;
        // Compared as Currency, so 0.07 itself falls exactly on the old side.
        const bool v07 = V(versao) <= V("0.07");
        // 0.07 keeps the observations inside infAdic (and mirrors them); later the document list
        EXPECT_EQ(lido.InfAdic.obsFisco.Count(), v07 ? 1 : 0) << versao;
        EXPECT_EQ(lido.obsFisco.Count(), 1) << versao;
        if (v07) {
            // the fixture's document-level entry is not written in 0.07: move the mirror back
            lido.obsFisco.Clear();
            TobsFiscoCollectionItem &d = lido.obsFisco.New();
            d.xCampo = QStringLiteral("xCampo1");
            d.xTexto = QStringLiteral("xTexto1");
        } else {
            // From 0.08 on the entry inside InfAdic is not written, so the read could not bring it
            // back. It is added again to give the model the same content as the origin.
            TobsFiscoCollectionItem &d = lido.InfAdic.obsFisco.New();
            d.xCampo = QStringLiteral("xCampo2");
            d.xTexto = QStringLiteral("xTexto2");
        }
        // Comparing the whole text catches any field that the reader drops, reformats or puts in
        // the wrong place, without a check for each one.
        EXPECT_EQ(lido.GerarXML(false), primeiro) << versao;
    }
}

TEST(CFeR, MissingEnvironmentReadsAsProduction)
{
    TCFe cfe;
    cfe.SetXMLString("<CFe><infCFe versao=\"0.08\"><ide><nserieSAT>1</nserieSAT></ide></infCFe></CFe>");
    EXPECT_EQ(cfe.ide.tpAmb, TdznTipoAmbiente::taProducao);
    // Set to the other environment first, so the production value expected below must come from
    // the read and not from what was there before. An unknown code such as 7 is treated like a
    // missing tag.
    cfe.ide.tpAmb = TdznTipoAmbiente::taHomologacao;
    cfe.SetXMLString("<CFe><infCFe versao=\"0.08\"><ide><tpAmb>7</tpAmb></ide></infCFe></CFe>");
    EXPECT_EQ(cfe.ide.tpAmb, TdznTipoAmbiente::taProducao);
}

} // namespace

// qCom and vUnCom are read with every decimal the text carries: no double in between.
TEST(CFeR, QuantityAndUnitPriceKeepTheFullDecimalValue)
{
    struct Caso {
        const char *qCom, *vUnCom;
    };
    // 12345678.9999999999 has eighteen significant digits, more than a double can hold, while
    // 1.005 and 1.00005 have no exact binary form.
    const Caso casos[] = {{"0.3", "12345678.9999999999"}, {"1.00005", "1.005"}, {"99999999999.9999", "0.0000000001"}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.vUnCom);
        QByteArray xml = Autorizado();
        // The range runs from the first qCom up to, but not including, the closing vUnCom tag. The
        // replacement therefore ends without that tag, since the original one still follows.
        const int i = xml.indexOf("<qCom>");
        const int f = xml.indexOf("</vUnCom>", i);
        // Guards the replace call: a tag that was not found would give -1 as position or a
        // negative length.
        ASSERT_TRUE(i > 0 && f > i);
        xml.replace(i, f - i, QByteArray(QByteArray("<qCom>") + c.qCom + "</qCom><vUnCom>" + c.vUnCom));
        TCFe lido;
        lido.SetXMLString(xml);
        ASSERT_GE(lido.Det.Count(), 1);
        // The text form is compared, so a lost digit shows even where two values would be nearly
        // equal.
        EXPECT_EQ(lido.Det[0].Prod.qCom.texto(), QString::fromLatin1(c.qCom));
        EXPECT_EQ(lido.Det[0].Prod.vUnCom.texto(), QString::fromLatin1(c.vUnCom));
    }
}
