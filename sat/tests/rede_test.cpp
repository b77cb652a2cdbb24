// Network record of the SAT device and its configuration document.
#include "sat/DAZuSATRede.h"

#include <QXmlStreamReader>
#include <gtest/gtest.h>

using namespace sat;

namespace {

// Element names inside config, in document order.
QStringList elementos(const QByteArray &xml)
{
    QStringList r;
    QXmlStreamReader x(xml);
    // Depth before the current element: the root is met at 0 and its children at 1, so deeper
    // elements are skipped.
    int nivel = 0;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            if (nivel == 1)
                r << x.name().toString();
            ++nivel;
        } else if (x.isEndElement()) {
            --nivel;
        }
    }
    // The reader also stops at a syntax error, so without this check a broken document could pass
    // as a short list.
    EXPECT_FALSE(x.hasError()) << x.errorString().toStdString();
    return r;
}

TEST(Rede, WiredDhcpWithoutProxyWritesThreeElements)
{
    TRede r;
    r.lanIP = QStringLiteral("10.0.0.2"); // not written for DHCP
    const QByteArray xml = r.GetXMLString();
    EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<config>"));
    // The whole list is compared, so an extra element or a changed order fails as well.
    EXPECT_EQ(elementos(xml), (QStringList{"tipoInter", "tipoLan", "proxy"}));
    EXPECT_TRUE(xml.contains("<tipoInter>ETHE</tipoInter>"));
    EXPECT_TRUE(xml.contains("\n   <tipoLan>DHCP</tipoLan>")); // three blanks a level
    EXPECT_TRUE(xml.contains("<proxy>0</proxy>"));
}

TEST(Rede, WirelessSecurityRoundTrip)
{
    TRede r;
    r.tipoInter = TTipoInterface::infWIFI;
    r.SSID = QStringLiteral("loja");
    r.seg = TSegSemFio::segWPA2;
    r.codigo = QStringLiteral("segredo");
    TRede lido;
    // Reads back what was just written, so writer and reader must agree on the texts of each
    // enumeration.
    lido.SetXMLString(r.GetXMLString());
    EXPECT_EQ(lido.tipoInter, TTipoInterface::infWIFI);
    EXPECT_EQ(lido.seg, TSegSemFio::segWPA2);
    EXPECT_EQ(lido.SSID, QStringLiteral("loja"));
    EXPECT_EQ(lido.codigo, QStringLiteral("segredo"));

    r.seg = TSegSemFio::segNONE;
    const QByteArray semSeg = r.GetXMLString();
    // Without security the seg element is left out, while SSID and codigo are still written for a
    // wireless interface.
    EXPECT_EQ(elementos(semSeg), (QStringList{"tipoInter", "SSID", "codigo", "tipoLan", "proxy"}));
    // lido still holds segWPA2 from the first half, so segNONE can only come from the reader
    // resetting the record.
    lido.SetXMLString(semSeg);
    EXPECT_EQ(lido.seg, TSegSemFio::segNONE);
}

TEST(Rede, FixedAddressAndProxy)
{
    TRede r;
    r.tipoLan = TTipoLan::lanIPFIX;
    r.lanIP = QStringLiteral("192.168.0.50");
    r.lanMask = QStringLiteral("255.255.255.0");
    r.lanGW = QStringLiteral("192.168.0.1");
    r.lanDNS1 = QStringLiteral("8.8.8.8");
    r.lanDNS2 = QStringLiteral("8.8.4.4");
    r.proxy_ip = QStringLiteral("10.1.1.1"); // proxy 0: not written
    // A fixed address adds its five elements between tipoLan and proxy.
    EXPECT_EQ(elementos(r.GetXMLString()),
              (QStringList{"tipoInter", "tipoLan", "lanIP", "lanMask", "lanGW", "lanDNS1", "lanDNS2", "proxy"}));

    // Turning the proxy on lets the address set earlier be written, along with port, user and
    // password.
    r.proxy = 1;
    r.proxy_porta = 3128;
    r.proxy_user = QStringLiteral("u");
    r.proxy_senha = QStringLiteral("p");
    TRede lido;
    lido.SetXMLString(r.GetXMLString());
    EXPECT_EQ(lido.proxy, 1);
    EXPECT_EQ(lido.proxy_ip, QStringLiteral("10.1.1.1"));
    EXPECT_EQ(lido.proxy_porta, 3128);
    EXPECT_EQ(lido.proxy_senha, QStringLiteral("p"));
    EXPECT_EQ(lido.lanDNS2, QStringLiteral("8.8.4.4"));
}

TEST(Rede, ReadingIsLenientAndClearsFirst)
{
    TRede r;
    // Enumeration texts are accepted in lower case, and elements may be missing.
    r.SetXMLString("<config><tipoInter>ethe</tipoInter><tipoLan>ipfix</tipoLan><proxy>0</proxy>"
                   "<proxy_ip>1.2.3.4</proxy_ip><usuario>ppp</usuario></config>");
    EXPECT_EQ(r.tipoLan, TTipoLan::lanIPFIX);
    EXPECT_EQ(r.proxy_ip, QStringLiteral("1.2.3.4")); // read whatever the proxy mode
    EXPECT_EQ(r.usuario, QStringLiteral("ppp"));
    r.SetXMLString("<config><tipoLan>MODEM</tipoLan></config>");
    // The record held lanIPFIX from the first document; the unknown "MODEM" gives the default and
    // no exception.
    EXPECT_EQ(r.tipoLan, TTipoLan::lanDHCP);
    EXPECT_TRUE(r.proxy_ip.isEmpty());
    // A document with another root element is accepted too, and the interface reads as wired.
    r.SetXMLString("<outra/>");
    EXPECT_EQ(r.tipoInter, TTipoInterface::infETHE);
}

TEST(Rede, ConverterTexts)
{
    bool ok = true;
    // The written text has no underscore, unlike the enumerator, so it can't be derived from the
    // name in the code.
    EXPECT_EQ(SegSemFioToStr(TSegSemFio::segWPA_ENTERPRISE), QStringLiteral("WPAENTERPRISE"));
    EXPECT_EQ(StrToSegSemFio(ok, QStringLiteral("wpapersonal")), TSegSemFio::segWPA_PERSONAL);
    EXPECT_TRUE(ok);
    // An unknown text returns the wired interface, which is also a valid value; ok alone tells the
    // two apart.
    EXPECT_EQ(StrToTipoInterface(ok, QStringLiteral("3G")), TTipoInterface::infETHE);
    EXPECT_FALSE(ok);
    // Keeps its mixed case, so an upper-cased text would not match.
    EXPECT_EQ(TipoLanToStr(TTipoLan::lanPPPoE), QStringLiteral("PPPoE"));
}

} // namespace
