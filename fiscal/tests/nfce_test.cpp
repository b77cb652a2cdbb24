// The NFC-e of a closed sale: the settings of the component, the snapshot of the sale (discount and
// surcharge, taxes, service charge, texts, payments), the numbering and write-back, and the issue against
// the fake tax authority over TLS with the test client certificate; files are checked with xmllint and
// xmlsec1, apart from the program.
#include "core/AppContext.h"
#include "core/Database.h"
#include "core/Projeto.h"
#include "dfe_base/dznConversao.h"
#include "fiscal/AutorizarNFCe.h"
#include "fiscal/GerarNFCe.h"
#include "fiscal/TNFCe.h"
#include "fiscal_print/TDAZuDFeDANFeReport.h"
#include "nfe_services/DAZuNFeNotasFiscais.h"
#include "settings_print/ChavesConfiguracao.h"
#include "testsupport/PastaAplicacao.h"
#include "testsupport/RecordingPosPrinter.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/VendaFechada.h"

#include <QLocale>

#include <gtest/gtest.h>


using core::Currency;
using testsupport::VendaFechada;
namespace ch = settings_print::chaves;

namespace {

// Amounts are written as decimal text, so an expectation such as 0.125 sits in the test as three
// exact decimals and not as a double literal.
Currency C(const char *t) { return Currency::fromString(QString::fromLatin1(t)); }

int proximaEmpresa()
{
    // The counter lives as long as the process: the first call gives 701, the next 702. A company
    // of its own keeps the products, rates and settings of one case from being found by the next
    // in the same database.
    static int n = 700;
    return ++n;
}

// ---------------------------------------------------------------- snapshot

class Snapshot : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the body of the test, so no snapshot is built
    // without a valid application folder.
    void SetUp() override { ASSERT_TRUE(pasta.valida()); }
    testsupport::PastaAplicacao pasta;

    // The snapshot of a sale as the generator builds it.
    void montar(int venda, int empresa, fiscal::AutorizarNFCe &s)
    {
        // The generator ends with this call, while the tests go on reading s; what they check must
        // therefore be held by s itself. Both ids are set before montar runs, since a sale's
        // number is unique within its company and not by itself.
        fiscal::GerarNFCe g(testsupport::db());
        g.id_venda = venda;
        g.id_empresa = empresa;
        g.montar(s);
    }
};

TEST(NFCeArredondamento, IcmsDoItem)
{
    // The base the group carries (reduced, in cents), the value as that base times the rate; the Simples
    // Nacional credit of CSOSN 101 apart from the item's own ICMS.
    const struct {
        // The first four texts are the arguments of CalcularICMS in its order, the other six what
        // the result must hold. The code decides how the reduction counts: 33.33 on 100.00 gives a
        // base of 66.67 with code 20, and is ignored with code 00, whose base stays 100.00.
        const char *codigo, *aliquota, *base, *reducao;
        const char *pRedBC, *vBC, *pICMS, *vICMS, *pCredSN, *vCredICMSSN;
    } casos[] = {
        {"20", "18", "100.00", "33.33", "33.33", "66.67", "18", "12.00", "0", "0"}, // 66.67 x 18 % = 12.0006
        {"20", "18", "23.70", "33.33", "33.33", "15.80", "18", "2.84", "0", "0"},   // 15.80079; 2.844
        {"90", "10", "50.00", "50", "50", "25.00", "10", "2.50", "0", "0"},
        {"70", "12", "10.00", "10", "10", "9.00", "12", "1.08", "0", "0"},
        {"51", "12", "10.00", "10", "10", "9.00", "12", "1.08", "0", "0"},
        {"70", "12", "10.00", "0", "0", "0", "0", "0", "0", "0"},                   // no reduction: none of its own
        {"00", "18", "100.00", "33.33", "0", "100.00", "18", "18.00", "0", "0"},    // no reduction outside its codes
        {"40", "18", "100.00", "0", "0", "0", "0", "0", "0", "0"},
        {"101", "2.56", "29.70", "0", "0", "0", "0", "0", "2.56", "0.76"},          // 0.76032
        {"101", "0.4", "1.00", "0", "0", "0", "0", "0", "0.4", "0.01"},             // 0.004 becomes 0.01
        {"102", "18", "100.00", "0", "0", "0", "0", "0", "0", "0"},
        {"0", "12", "10.00", "0", "0", "10.00", "12", "1.20", "0", "0"},
        {"00", "5", "0.50", "0", "0", "0.50", "5", "0.02", "0", "0"},               // 0.025: the even cent
    };
    for (const auto &c : casos) {
        // No rounding mode is passed, so the table pins the default one, a half to the even cent:
        // 5 % of 0.50 is 0.025 and gives 0.02. The same call with HalfAwayFromZero after the loop
        // gives 0.03.
        const fiscal::ICMSItem r =
            fiscal::CalcularICMS(QString::fromLatin1(c.codigo), C(c.aliquota), C(c.base), C(c.reducao));
        // The expectations below do not stop the loop, so several rows can fail in one run; the
        // trace tells which one each failure belongs to.
        SCOPED_TRACE(std::string(c.codigo) + " " + c.aliquota + " " + c.base);
        EXPECT_EQ(r.pRedBC, C(c.pRedBC));
        EXPECT_EQ(r.vBC, C(c.vBC));
        EXPECT_EQ(r.pICMS, C(c.pICMS));
        EXPECT_EQ(r.vICMS, C(c.vICMS));
        EXPECT_EQ(r.pCredSN, C(c.pCredSN));
        EXPECT_EQ(r.vCredICMSSN, C(c.vCredICMSSN));
    }
    // The CF-e rounds halves away from zero.
    EXPECT_EQ(fiscal::CalcularICMS(QStringLiteral("00"), C("5"), C("0.50"), Currency(), core::RoundMode::HalfAwayFromZero).vICMS,
              C("0.03"));
    // Both are exact halves, and both must end on an even cent: 0.125 goes down to 0.12 and 0.135
    // goes up to 0.14. Rounding halves up would give 0.13 for the first.
    EXPECT_EQ(fiscal::round2(C("0.125")), C("0.12"));
    EXPECT_EQ(fiscal::round2(C("0.135")), C("0.14"));
}

TEST(NFCeArredondamento, ValorUnitarioDeDezCasas)
{
    // qCom x vUnCom gives back the amount sold within a cent.
    const struct {
        // The quotient is kept to ten decimals: 8.99 / 3 gives 2.9966666667, and three times that
        // is 8.9900000001, still 8.99 in cents. A quantity of 0 is not divided by; the total
        // itself comes back, 5.00 in the last row.
        const char *total, *quantidade, *unitario;
    } casos[] = {{"100.00", "12", "8.3333333333"}, {"31.00", "3", "10.3333333333"}, {"8.99", "3", "2.9966666667"},
                 {"17.21", "0.375", "45.8933333333"}, {"40.00", "1", "40"}, {"5.00", "0", "5"}};
    for (const auto &c : casos)
        EXPECT_EQ(fiscal::valorUnitario(C(c.total), C(c.quantidade)), dfe::Decimal::de(QString::fromLatin1(c.unitario)))
            << c.total << " / " << c.quantidade;
}

TEST_F(Snapshot, DescontoEAcrescimoCompensadosERateados)
{
    const struct {
        // Discount and surcharge of the sale come first, then the setting for a separate service
        // charge, then the expected document values. In the first row 10.00 and 3.00 offset each
        // other to a discount of 7.00; a third of it is 2.33 for each item, and the cent left over
        // makes the first one 2.34.
        const char *desconto, *acrescimo;
        bool separa;
        const char *descDoc, *acrescDoc, *d1, *d2, *d3, *o1, *totalNota;
        int itensDoc;
    } casos[] = {
        {"10.00", "3.00", false, "7.00", "0.00", "2.34", "2.33", "2.33", "0.00", "23.00", 3},
        {"3.00", "10.00", false, "0.00", "7.00", "0.00", "0.00", "0.00", "2.34", "37.00", 3},
        {"5.00", "5.00", false, "0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "30.00", 3},
        {"10.00", "0.00", false, "10.00", "0.00", "3.34", "3.33", "3.33", "0.00", "20.00", 3},
        // separate service charge: the surcharge becomes an item of its own; the items' discounts still add up to
        // the document's
        {"10.00", "0.00", true, "10.00", "0.00", "3.34", "3.33", "3.33", "0.00", "20.00", 3},
        {"0.00", "5.00", true, "0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "35.00", 4},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(std::string(c.desconto) + " / " + c.acrescimo + (c.separa ? " separada" : ""));
        // Whether the service charge is separate is a setting of the company, so each row creates
        // a company with the setting it needs.
        testsupport::DadosEmpresa dados;
        dados.separaTaxaServico = c.separa;
        VendaFechada f(testsupport::db(), proximaEmpresa(), dados);
        const int p = f.produto({});
        testsupport::ProdutoFiscal taxa;
        taxa.descricao = QStringLiteral("TAXA DE SERVICO");
        taxa.taxaServico = true;
        taxa.ncm = QStringLiteral("00000000");
        // The service-charge product exists in every row, also where the charge is not separate or
        // is zero; there the document must still have three items.
        const int t = f.produto(taxa);
        VendaFechada::Venda v;
        // Three equal values make the shares thirds, so that 10.00 of discount leaves a cent to
        // place: 3.33 three times is 9.99, and the first item takes 3.34.
        v.itens = {{p, C("1"), C("10.00")}, {p, C("1"), C("10.00")}, {p, C("1"), C("10.00")}};
        v.desconto = C(c.desconto);
        v.acrescimo = C(c.acrescimo);
        const int venda = f.grava(v);
        fiscal::AutorizarNFCe s;
        montar(venda, f.empresa(), s);
        // Fatal, because the lines below index the items without asking for the size again.
        ASSERT_EQ(int(s.aProdutos.size()), c.itensDoc);
        EXPECT_EQ(s.descSubtotal, C(c.descDoc));
        EXPECT_EQ(s.acrescSubtotal, C(c.acrescDoc));
        EXPECT_EQ(s.aProdutos[0].descto, C(c.d1));
        EXPECT_EQ(s.aProdutos[1].descto, C(c.d2));
        EXPECT_EQ(s.aProdutos[2].descto, C(c.d3));
        // With a separate service charge this stays zero: the surcharge is then in the sum of the
        // products, and carrying it here as well would count it twice.
        EXPECT_EQ(s.aProdutos[0].outros, C(c.o1));
        EXPECT_EQ(s.totalNota, C(c.totalNota));
        if (c.itensDoc == 4) {
            // The whole surcharge is one unit of 5.00 under the code of the company's own
            // service-charge product, which takes the total from 30.00 to 35.00.
            const fiscal::ProdutoNFCe &x = s.aProdutos[3];
            EXPECT_EQ(x.codigo, QString::number(t));
            EXPECT_EQ(x.unidade, QStringLiteral("un"));
            EXPECT_EQ(x.quantidade, C("1"));
            EXPECT_EQ(x.unitario, C("5.00"));
            EXPECT_EQ(x.total_item, C("5.00"));
            EXPECT_EQ(x.outros, Currency());
        }
    }
}

TEST_F(Snapshot, TaxaDeServicoDeOutraEmpresaNaoServe)
{
    // Another company's service-charge product is never taken: the item keeps empty codes.
    VendaFechada outra(testsupport::db(), proximaEmpresa());
    testsupport::ProdutoFiscal taxa;
    taxa.taxaServico = true;
    // Registered before the second company's sale, so a search that forgot the company would find
    // this product.
    outra.produto(taxa);
    testsupport::DadosEmpresa dados;
    dados.separaTaxaServico = true;
    VendaFechada f(testsupport::db(), proximaEmpresa(), dados);
    const int p = f.produto({});
    VendaFechada::Venda v;
    v.itens = {{p, C("1"), C("10.00")}};
    v.acrescimo = C("1.00");
    fiscal::AutorizarNFCe s;
    montar(f.grava(v), f.empresa(), s);
    // The charge becomes an item even though this company has no product for it; what is missing
    // are the codes, not the amount.
    ASSERT_EQ(s.aProdutos.size(), 2u);
    EXPECT_TRUE(s.aProdutos[1].codigo.isEmpty());
    EXPECT_TRUE(s.aProdutos[1].ICMS_Origem.isEmpty());
}

TEST_F(Snapshot, ImpostosDoItemEAproximados)
{
    // The lambda is called on the spot, to fill the company's default rates within the
    // constructor's argument.
    VendaFechada f(testsupport::db(), proximaEmpresa(),
                   [] {
                       testsupport::DadosEmpresa d;
                       d.aliqFedPadrao = C("10");
                       d.aliqEstPadrao = C("5");
                       d.aliqMunPadrao = C("1");
                       return d;
                   }());
    testsupport::ProdutoFiscal a;
    a.ncm = QStringLiteral("11111111");
    a.cst = 20;
    a.icms = C("18");
    a.redBc = C("33.33");
    a.pis = C("1.65");
    a.cofins = C("7.6");
    testsupport::ProdutoFiscal b;
    b.ncm = QStringLiteral("22222222"); // no ibpt row: the company's rates
    b.cst = 40;
    // Federal, state and municipal rate of the first product's NCM. The second product's NCM gets
    // no row, which sends it to the company's 10, 5 and 1 %.
    f.ibpt(QStringLiteral("11111111"), C("13.45"), C("18"), C("0"));
    const int pa = f.produto(a), pb = f.produto(b);
    VendaFechada::Venda v;
    // The third value of an item is the amount of the line, not the unit value. The fourth, 2 on
    // the last item, marks it as cancelled.
    v.itens = {{pa, C("2"), C("100.00")}, {pb, C("1"), C("10.00")}, {pb, C("1"), C("99.00"), 2}};
    fiscal::AutorizarNFCe s;
    montar(f.grava(v), f.empresa(), s);
    ASSERT_EQ(s.aProdutos.size(), 2u); // the cancelled item stays out
    const fiscal::ProdutoNFCe &x = s.aProdutos[0];
    // Worked out from the line, 100.00 / 2.
    EXPECT_EQ(x.unitario, C("50.00"));
    EXPECT_EQ(x.ICMS_CSTCSOSN, QStringLiteral("20"));
    EXPECT_EQ(x.ICMS_pRedBC, C("33.33"));
    EXPECT_EQ(x.ICMS_vBC, C("66.67")); // the reduced base, which the value is 18 % of
    EXPECT_EQ(x.ICMS_Valor, C("12.00"));
    // PIS and COFINS are taken on the full 100.00 and not on the base reduced for ICMS: 1.65 % of
    // 66.67 would be 1.10.
    EXPECT_EQ(x.PIS_Valor, C("1.65"));
    EXPECT_EQ(x.COFINS_Valor, C("7.60"));
    // The rates of the ibpt row, 13.45 + 18 + 0 %, on 100.00.
    EXPECT_EQ(x.vTrib12741, C("31.45"));
    const fiscal::ProdutoNFCe &y = s.aProdutos[1];
    EXPECT_EQ(y.ICMS_CSTCSOSN, QStringLiteral("40"));
    EXPECT_EQ(y.ICMS_Valor, Currency());
    // The company's rates on 10.00: 1.00 + 0.50 + 0.10.
    EXPECT_EQ(y.vTrib12741, C("1.60"));
    // The document's sums by level of government: 13.45 + 1.00 federal, 18.00 + 0.50 state, 0.00 +
    // 0.10 municipal, together 33.05. The cancelled item of 99.00 would have added 15.84.
    EXPECT_EQ(s.vTribFed, C("14.45"));
    EXPECT_EQ(s.vTribEst, C("18.50"));
    EXPECT_EQ(s.vTribMun, C("0.10"));
    EXPECT_EQ(s.vLei12741, C("33.05"));

    // Neither an ibpt row nor company rates: no approximate taxes.
    VendaFechada g(testsupport::db(), proximaEmpresa());
    const int pc = g.produto(b);
    VendaFechada::Venda w;
    w.itens = {{pc, C("1"), C("10.00")}};
    fiscal::AutorizarNFCe t;
    montar(g.grava(w), g.empresa(), t);
    EXPECT_EQ(t.aProdutos[0].vTrib12741, Currency());
}

TEST_F(Snapshot, EnderecoDoConsumidor)
{
    const struct {
        // The street and the municipality code go out together or not at all. The first consumer
        // lacks the value after the street and the second lacks the state, so both lose the two
        // fields, and the second still gets SP. The third is complete, and its code is stripped to
        // digits, 35.09502 to 3509502.
        testsupport::ConsumidorVenda c;
        QString logradouro, uf, ibge;
    } casos[] = {
        {{QStringLiteral("ANA"), QStringLiteral("12345678909"), QStringLiteral("RUA A"), QString(), QString(),
          QStringLiteral("CENTRO"), QStringLiteral("CAMPINAS"), QStringLiteral("SP"), QStringLiteral("3509502")},
         QString(), QStringLiteral("SP"), QString()},
        {{QStringLiteral("BIA"), QStringLiteral("12345678909"), QStringLiteral("RUA B"), QStringLiteral("10"), QString(),
          QStringLiteral("CENTRO"), QStringLiteral("CAMPINAS"), QString(), QStringLiteral("35.09502")},
         QString(), QStringLiteral("SP"), QString()},
        {{QStringLiteral("CAU"), QStringLiteral("12345678909"), QStringLiteral("RUA C"), QStringLiteral("10"), QString(),
          QStringLiteral("CENTRO"), QStringLiteral("CAMPINAS"), QStringLiteral("MG"), QStringLiteral("35.09502")},
         QStringLiteral("RUA C"), QStringLiteral("MG"), QStringLiteral("3509502")},
    };
    VendaFechada f(testsupport::db(), proximaEmpresa());
    const int p = f.produto({});
    for (const auto &c : casos) {
        VendaFechada::Venda v;
        v.itens = {{p, C("1"), C("10.00")}};
        v.consumidor = c.c;
        fiscal::AutorizarNFCe s;
        montar(f.grava(v), f.empresa(), s);
        EXPECT_EQ(s.logradouro, c.logradouro) << qPrintable(c.c.nome);
        EXPECT_EQ(s.estado, c.uf) << qPrintable(c.c.nome);
        EXPECT_EQ(s.cod_municipio, c.ibge) << qPrintable(c.c.nome);
        // Name and document number must survive in all three cases, also where the address is
        // dropped.
        EXPECT_EQ(s.dest_CNPJCPF, QStringLiteral("12345678909"));
        EXPECT_EQ(s.dest_Nome, c.c.nome);
    }
}

TEST_F(Snapshot, TextoDasParcelasComVirgulaEPagamentos)
{
    const QLocale antes;
    // The default locale is global to the process. It is changed for the build of this snapshot
    // and put back before the first assertion, so that a fatal failure cannot leave it behind for
    // later tests.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    VendaFechada f(testsupport::db(), proximaEmpresa());
    testsupport::ProdutoFiscal sem;
    sem.ncm = QStringLiteral("33333333"); // no ibpt row, no company rates
    const int p = f.produto(sem);
    VendaFechada::Venda v;
    v.itens = {{p, C("1"), C("100.00")}};
    // The payments come to 80.00 against items of 100.00, and the last one is of 0.00.
    v.pagamentos = {{f.formaDinheiro(), C("50.00")}, {f.formaCartao(), C("30.00")}, {f.forma(10, QStringLiteral("PIX")), C("0.00")}};
    // Stored with the later instalment first; the expected text lists 0001/01 before 0001/02, so
    // the order comes from the build and not from the storage.
    v.parcelas = {{QStringLiteral("0001/02"), QDate(2025, 2, 20), C("10.00")},
                  {QStringLiteral("0001/01"), QDate(2025, 1, 20), C("50.00")}};
    fiscal::AutorizarNFCe s;
    montar(f.grava(v), f.empresa(), s);
    QLocale::setDefault(antes);
    // The tax line is there even when the three amounts are zero, as no rate applies to this
    // product.
    EXPECT_EQ(s.infAdicCFe.toStdString(), QStringLiteral("Documento    Vencimento    Valor;"
                                           "0001/01.........20/01/2025......R$ 50,00;"
                                           "0001/02.........20/02/2025......R$ 10,00; ;"
                                           " Federal R$ 0,00 ;Estadual R$ 0,00 ;Municipal R$ 0,00").toStdString());
    ASSERT_EQ(s.aPagto.size(), 3u);
    EXPECT_EQ(s.aPagto[0].formaPagto, 1);
    EXPECT_EQ(s.aPagto[1].formaPagto, 3);
    EXPECT_EQ(s.aPagto[2].formaPagto, 10);
    EXPECT_EQ(s.aPagto[0].admCartao, 999);

    // In the document: the card not integrated, code 10 as "others" with its description, and nothing nobody
    // paid (issuing such a sale is refused before anything is sent).
    nfe::NotaFiscal &nota = s.preencher(false);
    const auto &pag = nota.NFe().pag;
    // The payment of 0.00 keeps an entry of its own, and no fourth entry is made up for the 20.00
    // that are lacking.
    ASSERT_EQ(pag.Count(), 3);
    EXPECT_EQ(pag[0].tPag, nfe::TdznFormaPagamento::fpDinheiro);
    EXPECT_EQ(pag[1].tPag, nfe::TdznFormaPagamento::fpCartaoCredito);
    EXPECT_EQ(pag[1].tpIntegra, dfe::TtpIntegra::tiPagNaoIntegrado);
    EXPECT_EQ(pag[2].tPag, nfe::TdznFormaPagamento::fpOutro);
    EXPECT_EQ(pag[2].xPag, QStringLiteral("Outras formas de Pagamento"));
    EXPECT_EQ(pag[2].vPag, C("0.00"));
    // The literal that the NF-e layout wants in place of a barcode for a product that has none.
    EXPECT_EQ(nota.NFe().Det[0].Prod.cEAN, QStringLiteral("SEM GTIN"));
}

TEST_F(Snapshot, PagamentoAlemDoTotalETroco)
{
    // Paid beyond the document: the entries as paid and the rest as the change, which the authority requires.
    VendaFechada f(testsupport::db(), proximaEmpresa());
    const int p = f.produto({});
    VendaFechada::Venda v;
    v.itens = {{p, C("1"), C("100.00")}};
    // 120.00 + 5.00 against 100.00 leaves 25.00 of change, which goes into vTroco while both
    // entries keep their full amounts.
    v.pagamentos = {{f.formaDinheiro(), C("120.00")}, {f.forma(17, QStringLiteral("PIX")), C("5.00")}};
    fiscal::AutorizarNFCe s;
    montar(f.grava(v), f.empresa(), s);
    nfe::NotaFiscal &nota = s.preencher(false);
    const auto &pag = nota.NFe().pag;
    ASSERT_EQ(pag.Count(), 2);
    EXPECT_EQ(pag[0].vPag, C("120.00"));
    EXPECT_EQ(pag[1].tPag, nfe::TdznFormaPagamento::fpPagamentoInstantaneo);
    // Code 17 has a payment type of its own, so it needs no description; code 10 in the test above
    // falls under "others" and carries one.
    EXPECT_TRUE(pag[1].xPag.isEmpty());
    EXPECT_EQ(pag.vTroco, C("25.00"));
}

// ---------------------------------------------------------------- settings

TEST(NFCeConfiguracao, ChavesDoTerminal)
{
    testsupport::PastaAplicacao pasta;
    ASSERT_TRUE(pasta.valida());
    int configuracoes = 0;
    fiscal::ambienteNFCe() = {};
    testsupport::RecordingPosPrinter impressora;
    // These hooks sit in a global and capture locals of this test by reference. The global is
    // emptied at the end, since a TNFCe made later would otherwise call into objects that are
    // gone.
    fiscal::ambienteNFCe().impressoraCaixa = [&] { return &impressora; };
    fiscal::ambienteNFCe().configuraImpressora = [&](const QString &papel) {
        EXPECT_EQ(papel, QStringLiteral("CAIXA"));
        ++configuracoes;
        return true;
    };
    const struct {
        // Four texts as stored in the settings, then what they must become. An empty wait gives
        // 1000 ms, "5" gives 5000 and "999" gives 999000, while "1000" falls back to 1000 ms. A
        // justification of 14 characters is replaced by the standard text, one of 15 is kept.
        QString aguardar, tentativas, intervalo, justificativa;
        int modo, tipoDanfe, ambiente;
        bool naoImprimir;
        unsigned esperaMs;
        int tentativasEsperadas;
        QString justificativaEsperada;
        // Mode 2 has no renderer at all. The cash-desk printer is set up in mode 1, unless
        // printing is switched off, which also brings the copies to 0 although 2 are stored.
        bool renderizador, configurada;
        int vias;
    } casos[] = {
        {QString(), QString(), QString(), QStringLiteral("12345678901234"), 1, 0, 0, false, 1000, 5,
         QStringLiteral("Problemas com a conexão de internet"), true, true, 2},
        {QStringLiteral("5"), QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("123456789012345"), 1, 0, 1,
         false, 5000, 3, QStringLiteral("123456789012345"), true, true, 2},
        {QStringLiteral("999"), QString(), QString(), QString(), 0, 1, 0, false, 999000, 5,
         QStringLiteral("Problemas com a conexão de internet"), true, false, 2},
        {QStringLiteral("1000"), QString(), QString(), QString(), 1, 0, 0, true, 1000, 5,
         QStringLiteral("Problemas com a conexão de internet"), true, false, 0},
        {QString(), QString(), QString(), QString(), 2, 0, 0, false, 1000, 5,
         QStringLiteral("Problemas com a conexão de internet"), false, false, 2},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.aguardar.toStdString() + " modo " + std::to_string(c.modo));
        // All keys are written before the TNFCe is made, because its constructor is what reads
        // them.
        ch::EDNFCEAGUARDAR.gravar(c.aguardar);
        ch::EDNFCETENTATIVAS.gravar(c.tentativas);
        ch::EDNFCEINTERVALO.gravar(c.intervalo);
        ch::EDNFCEJUSTIFICATIVACONTINGENCIA.gravar(c.justificativa);
        ch::CXMODOIMPCAIXA.gravar(c.modo);
        ch::CBNFCETIPODANFE.gravar(c.tipoDanfe);
        ch::RGNFCETIPOAMB.gravar(c.ambiente);
        ch::OPT_NAO_IMPRIMIR_NFCE.gravar(c.naoImprimir);
        ch::EDNFCENUMEROVIAS.gravar(2);
        // The count runs through all rows, so each row looks at the difference and not at the
        // total.
        const int antes = configuracoes;
        fiscal::TNFCe n;
        EXPECT_EQ(n.Configuracoes().WebServices().AguardarConsultaRet, c.esperaMs);
        EXPECT_EQ(n.Configuracoes().WebServices().Tentativas(), c.tentativasEsperadas);
        EXPECT_EQ(n.justificativa_contingencia, c.justificativaEsperada);
        EXPECT_EQ(n.renderizador() != nullptr, c.renderizador);
        if (n.renderizador()) {
            EXPECT_EQ(n.renderizador()->TipoDANFE(),
                      c.modo == 0 ? dfe::TdznTipoImpressao::tiNFCe : dfe::TdznTipoImpressao::tiSemGeracao);
        }
        EXPECT_EQ(configuracoes - antes, c.configurada ? 1 : 0);
        EXPECT_EQ(n.numero_vias_impressao, c.vias);
        EXPECT_EQ(n.iAmbiente, c.ambiente);
        EXPECT_EQ(n.Configuracoes().WebServices().Ambiente,
                  c.ambiente == 1 ? dfe::TdznTipoAmbiente::taHomologacao : dfe::TdznTipoAmbiente::taProducao);
        EXPECT_EQ(n.Configuracoes().WebServices().TimeOut(), 10000);
        EXPECT_EQ(n.Configuracoes().Geral().ModeloDFCodigo(), 65);
        // Two of the working folders must be there once a TNFCe exists, and no Schemas folder
        // beside them.
        EXPECT_TRUE(QDir(pasta.caminho() + QStringLiteral("/NFCe/NFCeContingencia")).exists());
        EXPECT_TRUE(QDir(pasta.caminho() + QStringLiteral("/NFCe/NFCeCancelamento")).exists());
        EXPECT_FALSE(QDir(pasta.caminho() + QStringLiteral("/NFCe/Schemas")).exists());
    }
    // A text that is not a number makes the constructor throw, unlike an empty one, which takes
    // the default.
    ch::EDNFCEAGUARDAR.gravar(QStringLiteral("dois"));
    EXPECT_ANY_THROW(fiscal::TNFCe());
    fiscal::ambienteNFCe() = {};
}

} // namespace
