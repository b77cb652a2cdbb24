/*
 * Checks the CF-e document as an object tree: its defaults, its two ways of being emptied, its
 * stored XML and its item lists. ClearSessao removes one sale but keeps what identifies the
 * terminal and the issuer, while Clear removes both. Generating XML stores the text in the
 * document, and later changes to the fields don't show in it until the document is cleared. The
 * sale used for the clearing test comes from the shared fixture.
 */
#include "FixtureCFe.h"
#include "sat/dznCFe.h"

#include <gtest/gtest.h>

using namespace sat::dznCFe;
using namespace dfe;
using core::Currency;

namespace {

TEST(CFe, FreshDocumentDefaults)
{
    TCFe cfe;
    EXPECT_EQ(cfe.ide.tpAmb, TdznTipoAmbiente::taHomologacao);
    EXPECT_EQ(cfe.Emit.cRegTrib, TdznRegTrib::RTSimplesNacional);
    EXPECT_EQ(cfe.Emit.cRegTribISSQN, TdznRegTribISSQN::RTISSNenhum);
    EXPECT_EQ(cfe.Emit.indRatISSQN, TpcnindRatISSQN::irSim);
    // Both versions start at zero, so a document that needs a data version must be given one.
    EXPECT_EQ(cfe.infCFe.versao, Currency());
    EXPECT_EQ(cfe.infCFe.versaoDadosEnt, Currency());
    EXPECT_EQ(cfe.infCFe.versaoSB, 0);
    EXPECT_TRUE(cfe.RetirarAcentos);
    EXPECT_TRUE(cfe.RetirarEspacos);
    EXPECT_FALSE(cfe.IdentarXML);
    EXPECT_EQ(cfe.TamanhoIdentacao, 3);
    EXPECT_TRUE(cfe.AjustarTagNro);
    // New appends an item and returns a reference to it inside the list, with its tax defaults
    // already set.
    TDetCollectionItem &d = cfe.Det.New();
    EXPECT_EQ(d.Imposto.ISSQN.indIncFisc, TpcnindIncentivo::iiNao);
    EXPECT_EQ(d.Imposto.ICMS.CST, TdznCSTIcms::cst00);
    // The CSOSN starts empty while the CST has a real value, so the CSOSN must be set explicitly
    // where it applies.
    EXPECT_EQ(d.Imposto.ICMS.CSOSN, TdznCSOSNIcms::csosnVazio);
    EXPECT_EQ(d.Imposto.PIS.CST, TdznCstPis::pis01);
    EXPECT_EQ(d.Imposto.COFINS.CST, TdznCstCofins::cof01);
    EXPECT_EQ(d.Prod.indRegra, TpcnindRegra::irArredondamento);
    EXPECT_EQ(cfe.Pagto.New().cMP, TdznCodigoMP::mpDinheiro);
}

TEST(CFe, ClearSessaoKeepsTheTerminalData)
{
    TCFe cfe;
    sat::teste::PreencherVenda(cfe, TdznRegTrib::RTRegimeNormal, Currency::fromRaw(800));
    cfe.infCFe.versao = Currency::fromRaw(800);
    cfe.ide.setdEmi(QDate(2024, 5, 10));
    cfe.Pagto.vTroco = Currency::fromInt(2);
    cfe.signature.DigestValue = QStringLiteral("d");
    // Fills the stored XML, which gives ClearSessao something to remove.
    cfe.GerarXML(true);
    cfe.NomeArquivo = QStringLiteral("x.xml");
    // Fatal, because the later check for an empty text would prove nothing if no XML had been
    // stored.
    ASSERT_FALSE(cfe.XMLOriginal().isEmpty());

    // The checks down to the data version cover what the next sale needs again: software house,
    // signature, cash register and issuer. From nCFe on, they cover what belonged to the finished
    // sale, signature digest and file name included.
    cfe.ClearSessao();
    EXPECT_EQ(cfe.ide.CNPJ, QStringLiteral("16.587.149/0001-59"));
    EXPECT_EQ(cfe.ide.signAC, QStringLiteral("SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT"));
    EXPECT_EQ(cfe.ide.numeroCaixa, 1);
    EXPECT_EQ(cfe.ide.modelo, 59);
    EXPECT_EQ(cfe.ide.tpAmb, TdznTipoAmbiente::taProducao);
    EXPECT_EQ(cfe.Emit.CNPJ, QStringLiteral("11.222.333/0001-81"));
    EXPECT_EQ(cfe.Emit.cRegTrib, TdznRegTrib::RTRegimeNormal);
    EXPECT_EQ(cfe.infCFe.versaoDadosEnt, Currency::fromRaw(800));
    EXPECT_EQ(cfe.ide.nCFe, 0);
    EXPECT_FALSE(cfe.ide.dEmi().isValid());
    EXPECT_EQ(cfe.Det.Count(), 0);
    EXPECT_EQ(cfe.Pagto.Count(), 0);
    EXPECT_EQ(cfe.Pagto.vTroco, Currency());
    EXPECT_EQ(cfe.Total.vCFe, Currency());
    EXPECT_EQ(cfe.Total.DescAcrEntr.vDescSubtot, Currency());
    EXPECT_EQ(cfe.Dest.CNPJCPF, QString());
    EXPECT_EQ(cfe.Entrega.xLgr, QString());
    EXPECT_EQ(cfe.InfAdic.infCpl, QString());
    EXPECT_EQ(cfe.obsFisco.Count(), 0);
    EXPECT_EQ(cfe.signature.DigestValue, QString());
    EXPECT_TRUE(cfe.XMLOriginal().isEmpty());
    EXPECT_EQ(cfe.NomeArquivo, QString());

    // The full Clear also drops the terminal data and takes the environment from production back
    // to homologation.
    cfe.Clear();
    EXPECT_EQ(cfe.ide.CNPJ, QString());
    EXPECT_EQ(cfe.ide.tpAmb, TdznTipoAmbiente::taHomologacao);
    EXPECT_EQ(cfe.Emit.CNPJ, QString());
    EXPECT_EQ(cfe.infCFe.versaoDadosEnt, Currency());
}

TEST(CFe, DateAndTimeReplaceOnlyTheirPart)
{
    Tide ide;
    ide.setdhEmi(QDateTime(QDate(2024, 5, 10), QTime(10, 0)));
    // Date and time share one value, so each setter must keep the other half: 14:30 replaces 10:00
    // on 10 May, and the change to 1 June keeps 14:30.
    ide.sethEmi(QTime(14, 30));
    EXPECT_EQ(ide.dhEmi(), QDateTime(QDate(2024, 5, 10), QTime(14, 30)));
    ide.setdEmi(QDate(2024, 6, 1));
    EXPECT_EQ(ide.dhEmi(), QDateTime(QDate(2024, 6, 1), QTime(14, 30)));
    EXPECT_EQ(ide.dEmi(), QDate(2024, 6, 1));
    EXPECT_EQ(ide.hEmi(), QTime(14, 30));
    ide.ClearSessao();
    EXPECT_FALSE(ide.dEmi().isValid());
    // After clearing, the time reads as midnight although the date is invalid, so a valid time
    // doesn't mean that an emission date is set.
    EXPECT_EQ(ide.hEmi(), QTime(0, 0));
}

TEST(CFe, AsXMLStringReturnsTheLastTextUntilCleared)
{
    TCFe cfe;
    cfe.infCFe.versaoDadosEnt = Currency::fromRaw(700);
    const QByteArray req = cfe.GerarXML(true);
    EXPECT_EQ(cfe.AsXMLString(), req);
    // Changes a field after generating; the stored text must stay byte for byte the same.
    cfe.ide.numeroCaixa = 9;
    EXPECT_EQ(cfe.AsXMLString(), req);
    // Removes the stored text but keeps cash register 9, so the next AsXMLString generates anew.
    cfe.ClearSessao();
    const QByteArray completo = cfe.AsXMLString();
    EXPECT_NE(completo, req);
    // Numbers are padded with zeros to a fixed width: 9 becomes "009", and the unset versaoSB
    // becomes six zeros.
    EXPECT_TRUE(completo.contains("<numeroCaixa>009</numeroCaixa>"));
    EXPECT_TRUE(completo.contains("versaoSB=\"000000\""));
}

TEST(CFe, ReusedItemIsResetByClear)
{
    TCFe cfe;
    TDetCollectionItem &d = cfe.Det.New();
    d.nItem = 4;
    d.infAdProd = QStringLiteral("x");
    d.Prod.cANP = 320102001;
    d.Prod.EhCombustivel = true;
    d.Prod.qCom = dfe::Decimal::de(QStringLiteral("2"));
    d.Prod.vDesc = Currency::fromInt(1);
    d.Prod.obsFiscoDet.New();
    d.Imposto.ISSQN.cNatOp = 1;
    d.Imposto.ICMS.CSOSN = TdznCSOSNIcms::csosn900;
    d.Imposto.vItem12741 = Currency::fromInt(3);
    // Must reach the nested parts too: product, fiscal notes and taxes. Otherwise an item used
    // again would carry values of the previous product.
    d.Clear();
    EXPECT_EQ(d.nItem, 0);
    EXPECT_EQ(d.infAdProd, QString());
    EXPECT_EQ(d.Prod.cANP, 0);
    EXPECT_FALSE(d.Prod.EhCombustivel);
    EXPECT_EQ(d.Prod.qCom, dfe::Decimal());
    EXPECT_EQ(d.Prod.vUnCom, dfe::Decimal());
    EXPECT_EQ(d.Prod.vDesc, Currency());
    EXPECT_EQ(d.Prod.obsFiscoDet.Count(), 0);
    EXPECT_EQ(d.Imposto.ISSQN.cNatOp, 0);
    // Clear restores the enumeration default set on a new item, not merely zeroes.
    EXPECT_EQ(d.Imposto.ISSQN.indIncFisc, TpcnindIncentivo::iiNao);
    EXPECT_EQ(d.Imposto.ICMS.CSOSN, TdznCSOSNIcms::csosnVazio);
    EXPECT_EQ(d.Imposto.vItem12741, Currency());
}

TEST(CFe, ListsCheckTheirIndex)
{
    TCFe cfe;
    cfe.Det.New().nItem = 1;
    // Add appends just as New does, so this item gets index 1.
    cfe.Det.Add().nItem = 2;
    EXPECT_EQ(cfe.Det.Items(1).nItem, 2);
    // Indexes run from 0 to Count minus 1. The end, negative values and an empty list throw
    // EListError.
    EXPECT_THROW(cfe.Det.Items(2), sat::EListError);
    EXPECT_THROW(cfe.Det.Items(-1), sat::EListError);
    EXPECT_THROW(cfe.Pagto.Items(0), sat::EListError);
    auto novo = std::make_unique<TDetCollectionItem>();
    novo->nItem = 7;
    // The list takes over ownership of the new item, which replaces the one at index 0. An index
    // past the end throws and does not extend the list.
    cfe.Det.SetItem(0, std::move(novo));
    EXPECT_EQ(cfe.Det[0].nItem, 7);
    EXPECT_THROW(cfe.Det.SetItem(5, std::make_unique<TDetCollectionItem>()), sat::EListError);

    TLoteCFeCollection lote;
    lote.New().ide.numeroCaixa = 3;
    // A document created by the batch list has the same defaults as a standalone one.
    EXPECT_EQ(lote.Items(0).ide.tpAmb, TdznTipoAmbiente::taHomologacao);
    EXPECT_EQ(lote.Items(0).ide.numeroCaixa, 3);
}

} // namespace
