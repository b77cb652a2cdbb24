// The document tree: construction defaults and the owning lists.
#include "nfe_model/dznNFe.h"

#include <gtest/gtest.h>

using namespace nfe;

TEST(NFeModelo, DocumentoNovoTemOsPadroesDeConstrucao)
{
    TNFe n;
    EXPECT_EQ(n.infNFe.Versao, 0.0);
    EXPECT_EQ(n.Det.Count(), 0);
    EXPECT_EQ(n.pag.Count(), 0);
    EXPECT_TRUE(n.pag.vTroco.isZero());
    EXPECT_EQ(n.Emit.EnderEmit.xPais, QStringLiteral("BRASIL"));
    EXPECT_EQ(n.Emit.EnderEmit.cPais, 1058);
    EXPECT_EQ(n.Dest.EnderDest.xPais, QStringLiteral("BRASIL"));
    EXPECT_EQ(n.Dest.EnderDest.cPais, 1058);
    EXPECT_EQ(n.Emit.CRT, TdznCRT::crtRegimeNormal);
    EXPECT_EQ(n.agropecuario.guiaTransito.tpGuia, TtpGuia::tpgNenhum);
    EXPECT_TRUE(n.procNFe.nProt.isEmpty());
    EXPECT_FALSE(n.Ide.dEmi.isValid());
}

TEST(NFeModelo, ItensNovosTemSeusPadroes)
{
    TNFe n;
    // Add returns a reference to the item held by the list, so the checks below read the stored
    // item itself.
    TpagCollectionItem &p = n.pag.Add();
    EXPECT_EQ(p.indPag, TdznIndicadorPagamento::ipNenhum);
    // A new payment item starts with 255 in tBand, a number outside the named card brands.
    // BandeiraCartaoToStr turns it into empty text, so a brand nobody set yields no code.
    EXPECT_EQ(int(p.tBand), 255);
    EXPECT_TRUE(BandeiraCartaoToStr(p.tBand).isEmpty());
    TDetCollectionItem &d = n.Det.New();
    EXPECT_EQ(d.Prod.indEscala, TdznIndEscala::ieNenhum);
    EXPECT_EQ(d.Imposto.ICMS.indDeduzDeson, dfe::TIndicadorEx::tieNenhum);
    EXPECT_EQ(d.Prod.DI.Count(), 0);
    EXPECT_EQ(d.Prod.comb.origComb.Count(), 0);
}

TEST(NFeModelo, AddENewCriamItensIguaisNoFimDaLista)
{
    TNFe n;
    TDetCollectionItem &a = n.Det.Add();
    a.Prod.cProd = QStringLiteral("A");
    TDetCollectionItem &b = n.Det.New();
    EXPECT_EQ(n.Det.Count(), 2);
    EXPECT_EQ(&n.Det[1], &b);
    // The reference a was taken before New made the list grow. Comparing addresses proves that
    // adding an item leaves earlier ones where they were, so callers may keep references while
    // they go on adding.
    EXPECT_EQ(&n.Det.Items(0), &a);
    EXPECT_EQ(b.Prod.indEscala, a.Prod.indEscala);
    EXPECT_TRUE(b.Prod.cProd.isEmpty());
    TVolCollectionItem &v = n.Transp.Vol.Add();
    v.Lacres.Add().nLacre = QStringLiteral("1");
    v.Lacres.New().nLacre = QStringLiteral("2");
    EXPECT_EQ(n.Transp.Vol[0].Lacres[1].nLacre, QStringLiteral("2"));
}

TEST(NFeModelo, IndiceForaDaListaLevantaErro)
{
    TNFe n;
    // The list is still empty, so even index 0 must throw EListError.
    EXPECT_THROW(n.Det[0], EListError);
    n.Ide.NFref.Add();
    EXPECT_NO_THROW(n.Ide.NFref[0]);
    EXPECT_THROW(n.Ide.NFref[1], EListError);
    // A negative index has to raise the same error as one past the end.
    EXPECT_THROW(n.Ide.NFref[-1], EListError);
    n.Ide.NFref.Clear();
    EXPECT_EQ(n.Ide.NFref.Count(), 0);
}

TEST(NFeModelo, ProcNFeAssignCopiaOProtocoloMenosOGerador)
{
    TProcNFe a;
    a.nProt = QStringLiteral("135");
    a.dhRecbto = QDateTime(QDate(2026, 12, 1), QTime(8, 0));
    a.cStat = 100;
    a.xMotivo = QStringLiteral("Autorizado");
    a.cMsg = 7;
    a.xMsg = QStringLiteral("msg");
    a.Versao = QStringLiteral("4.00");
    a.XML_prot = QStringLiteral("<protNFe/>");
    a.PathNFe = QStringLiteral("/tmp/a.xml");
    a.Gerador.ArquivoFormatoXML = QStringLiteral("x");
    TProcNFe b;
    b.Assign(a);
    EXPECT_EQ(b.nProt, a.nProt);
    EXPECT_EQ(b.dhRecbto, a.dhRecbto);
    EXPECT_EQ(b.cStat, 100);
    EXPECT_EQ(b.xMotivo, a.xMotivo);
    EXPECT_EQ(b.cMsg, 7);
    EXPECT_EQ(b.xMsg, a.xMsg);
    EXPECT_EQ(b.XML_prot, a.XML_prot);
    EXPECT_EQ(b.PathNFe, a.PathNFe);
    // Assign copies the protocol data, but b keeps its own Gerador: the "x" placed in a.Gerador
    // must not show up here.
    EXPECT_TRUE(b.Gerador.ArquivoFormatoXML.isEmpty());
}

TEST(NFeModelo, ProcNFeSemUmDosTextosNaoEscreveNada)
{
    TProcNFe p;
    p.XML_NFe = QStringLiteral("<NFe xmlns=\"x\"></NFe>");
    // XML_prot is left empty. GerarXML still returns true and leaves the output text empty, so its
    // result alone does not tell a caller that something was written.
    EXPECT_TRUE(p.GerarXML());
    EXPECT_TRUE(p.Gerador.ArquivoFormatoXML.isEmpty());
}
