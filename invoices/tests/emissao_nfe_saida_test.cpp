// The outgoing invoice's NF-e build from its rows: identification, recipient, items, the interstate difference,
// the approximate taxes, billing and payment, and the messages of bad data; the rejection key and the customer
// check.
#include "invoices/EmissaoNFeSaida.h"
#include "nfe_model/dznNFe.h"
#include "nfe_services/DAZuNFe.h"
#include "nfe_services/DAZuNFeNotasFiscais.h"
#include "testsupport/TestDatabase.h"

#include <gtest/gtest.h>

using namespace invoices;
using core::Currency;
using core::Params;
using testsupport::db;

namespace {

// Serves for money and percentages alike, so expected rates and amounts are compared as exact
// decimals and never as floating point.
Currency C(const char *t) { return Currency::fromString(QString::fromLatin1(t)); }

// A final-consumer sale of one item of 100.00 from SP, normal regime, to a customer in SP.
DadosNFeSaida base()
{
    // Returned by value, so a test may change its copy freely and the next call starts again from
    // a row set that builds without error.
    DadosNFeSaida d;
    d.id_nota_saida = 9;
    d.numero = 77;
    d.serie = 1;
    d.data_emissao = QDate(2026, 12, 10);
    // Deliberately longer than 60 characters, so that the operation text has to be cut;
    // DestinationAndRecipientRegistration checks the resulting length.
    d.cfop_descricao = QStringLiteral("VENDA DE MERCADORIA ADQUIRIDA OU RECEBIDA DE TERCEIROS, EM OPERACAO COM "
                                      "MERCADORIA SUJEITA AO REGIME DE SUBSTITUICAO");
    d.valor_produtos = d.valor_total = C("100");
    d.valor_base_icms = C("100");
    d.valor_icms = C("18");
    d.nome_cliente = QStringLiteral("CLIENTE");
    d.cpfcnpj_cliente = QStringLiteral("12345678909");
    d.situacao_ie = QStringLiteral("N");
    d.logradouro_cliente = QStringLiteral("AV PAULISTA");
    d.numero_end_cliente = QStringLiteral("1000");
    d.bairro_cliente = QStringLiteral("BELA VISTA");
    d.codmunicip_ibge_cliente = QStringLiteral("3550308");
    d.municipio_cliente = QStringLiteral("SAO PAULO");
    d.estado_cliente = QStringLiteral("SP");
    // The hyphen and the leading zero both matter: the recipient's CEP ends up as the number
    // 1310100.
    d.cep_cliente = QStringLiteral("01310-100");
    d.cnpj = QStringLiteral("11222333000181");
    d.emp_ie = QStringLiteral("111222333444");
    d.razao_social = QStringLiteral("RESTAURANTE TESTE LTDA");
    d.emit_uf = QStringLiteral("SP");
    d.emit_cep = QStringLiteral("01001000");
    d.emit_codmunicip_ibge = QStringLiteral("3550308");
    d.regime = 3;
    ItemNFeSaida i;
    i.item = 1;
    i.codigo_material = QStringLiteral("7891234567895");
    i.descricao_material = QStringLiteral("CADEIRA");
    i.ncm = QStringLiteral("94017100");
    i.cfop = QStringLiteral("5102");
    i.unidade = QStringLiteral("UN");
    i.quantidade = core::Quantity::fromInt(1);
    i.valor_unitario = i.valor_total = C("100");
    i.icms_origem = QStringLiteral("0");
    // Both tax codes are filled because the regime decides which one is used: regime 1 reads
    // csosn, regime 3 reads cst. A test can then change the regime alone and still have a valid
    // item.
    i.cst = 0;
    i.csosn = 102;
    i.cst_pis = 7;
    i.cst_cofins = 7;
    d.itens << i;
    return d;
}

// Googletest creates a new fixture for each test, so the component is never carried from one test
// to another, but all builds inside one test share it.
class EmissaoNFeSaida : public ::testing::Test {
protected:
    static void SetUpTestSuite() { nfe::InicializarConversaoNFe(); }
    // Builds the invoice and returns a reference into the component's list, not a copy. Callers in
    // a loop read index 0 after each build, so GerarNFe has to leave the newest invoice there.
    // Don't read a reference from an earlier call once gera has run again.
    nfe::TNFe &gera(const DadosNFeSaida &d)
    {
        OpcoesNFeSaida o;
        o.verProc = QStringLiteral("teste");
        // A fixed clock on the issue date of base() keeps the result independent of the day the
        // tests run.
        o.agora = QDateTime(QDate(2026, 12, 10), QTime(9, 0));
        GerarNFe(componente.NotasFiscais(), d, o);
        return componente.NotasFiscais().Items(0).NFe();
    }
    // The message of a build that must fail.
    QString erro(const DadosNFeSaida &d)
    {
        // Only ErroGeracaoNFe is turned into text; another exception type passes through and fails
        // the test. A build that succeeds yields a marker that equals none of the expected
        // messages, so a missing error shows up as a mismatch.
        try {
            gera(d);
        } catch (const ErroGeracaoNFe &e) {
            return e.texto;
        }
        return QStringLiteral("(sem erro)");
    }
    nfe::TDAZuNFe componente;
};

} // namespace

TEST_F(EmissaoNFeSaida, InterstateDifferenceForFinalConsumers)
{
    // The difference is the base times destination rate minus interstate rate: 100 x (18 - 12)% =
    // 6.00 for origin 0, and 100 x (18 - 4)% = 14.00 for origins 1 and 6. The rows with grupo
    // false each break one condition: regime 1, a customer with situation C, a customer abroad,
    // and a customer in the issuer's own state, written in lower case to show that case is
    // ignored.
    struct Caso {
        const char *origem;
        int regime;
        const char *situacao_ie, *uf;
        const char *pICMSInter, *vICMSUFDest;
        bool grupo;
    } casos[] = {
        {"0", 3, "N", "RJ", "12", "6.00", true},  {"1", 3, "N", "RJ", "4", "14.00", true},
        {"6", 2, "I", "RJ", "4", "14.00", true},  {"0", 1, "N", "RJ", "0", "0", false},
        {"0", 3, "C", "RJ", "0", "0", false},     {"0", 3, "N", "EX", "0", "0", false},
        {"0", 3, "N", "sp", "0", "0", false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(std::string(c.origem) + "/" + std::to_string(c.regime) + "/" + c.situacao_ie + "/" + c.uf);
        DadosNFeSaida d = base();
        d.regime = c.regime;
        d.situacao_ie = QLatin1String(c.situacao_ie);
        d.ie = QStringLiteral("123456789");
        d.estado_cliente = QLatin1String(c.uf);
        d.itens[0].icms_origem = QLatin1String(c.origem);
        // The rates are filled in only when calculaDifal accepts the invoice, so it has to be
        // asked after the regime, registration, state and origin are set. The interstate rate is
        // 12 for every accepted row; the 4 expected for origins 1 and 6 therefore comes from the
        // build, which replaces it.
        if (calculaDifal(d)) {
            d.aliquotaInterestadual = C("12");
            d.aliquotaInternaDestino = C("18");
        }
        const nfe::TNFe &n = gera(d);
        const nfe::TICMSUFDest &u = n.Det[0].Imposto.ICMSUFDest;
        EXPECT_EQ(u.pICMSInter, C(c.pICMSInter));
        EXPECT_EQ(u.vICMSUFDest, C(c.vICMSUFDest));
        EXPECT_EQ(n.Total.ICMSTot.vICMSUFDest, C(c.vICMSUFDest));
        // The whole difference goes to the destination state: the sender's share and the poverty
        // fund amount stay zero in all rows.
        EXPECT_EQ(u.vICMSUFRemet, Currency());
        EXPECT_EQ(u.vFCPUFDest, Currency());
        EXPECT_EQ(u.pICMSUFDest, c.grupo ? C("18") : Currency());
        EXPECT_EQ(u.vBCUFDest, c.grupo ? C("100") : Currency());
        // The fields could be zero and the group still be written, so the XML text is checked too:
        // without a difference the tag must be absent.
        EXPECT_EQ(componente.NotasFiscais().Items(0).XML().contains(QLatin1String("<ICMSUFDest>")), c.grupo);
    }
}

TEST_F(EmissaoNFeSaida, DestinationAndRecipientRegistration)
{
    // The issuer stays in SP, so the customer's state alone decides the destination: EX is abroad,
    // sp is internal despite its case, PR is interstate.
    struct Caso {
        const char *uf, *situacao_ie;
        nfe::TdznDestinoOperacao idDest;
        dfe::TpcnindIEDest indIEDest;
        const char *ie;
    } casos[] = {
        {"EX", "N", nfe::TdznDestinoOperacao::doExterior, dfe::TpcnindIEDest::inNaoContribuinte, ""},
        {"sp", "I", nfe::TdznDestinoOperacao::doInterna, dfe::TpcnindIEDest::inIsento, ""},
        {"PR", "C", nfe::TdznDestinoOperacao::doInterestadual, dfe::TpcnindIEDest::inContribuinte, "9012345678"},
    };
    for (const Caso &c : casos) {
        DadosNFeSaida d = base();
        d.emit_uf = QStringLiteral("SP");
        d.estado_cliente = QLatin1String(c.uf);
        d.situacao_ie = QLatin1String(c.situacao_ie);
        d.ie = QStringLiteral("9012345678");
        const nfe::TNFe &n = gera(d);
        EXPECT_EQ(n.Ide.idDest, c.idDest) << c.uf;
        EXPECT_EQ(n.Dest.indIEDest, c.indIEDest) << c.uf;
        EXPECT_EQ(n.Dest.IE, QLatin1String(c.ie)) << c.uf;
        EXPECT_EQ(n.Ide.indFinal, nfe::TdznConsumidorFinal::cfConsumidorFinal);
    }
    // A taxpayer without a registration still gets indicator 1 and an empty IE.
    DadosNFeSaida d = base();
    d.situacao_ie = QStringLiteral("C");
    d.ie.clear();
    const nfe::TNFe &n = gera(d);
    EXPECT_EQ(n.Dest.indIEDest, dfe::TpcnindIEDest::inContribuinte);
    EXPECT_EQ(n.Dest.IE, QString());
    EXPECT_EQ(n.Dest.EnderDest.CEP, 1310100);
    EXPECT_EQ(n.Ide.natOp.size(), 60);
}

TEST_F(EmissaoNFeSaida, ItemValuesAndApproximateTaxes)
{
    // All four codes carry a correct check digit, so length is what separates them: 8, 12 and 14
    // digits go out as SEM GTIN, 13 digits go out as typed. The product code keeps the original
    // text in each case.
    struct Ean {
        const char *codigo, *cEAN;
    } eans[] = {{"12345670", "SEM GTIN"},
                {"123456789012", "SEM GTIN"},
                {"7891234567895", "7891234567895"},
                {"17891234567892", "SEM GTIN"}};
    for (const Ean &e : eans) {
        DadosNFeSaida d = base();
        d.itens[0].codigo_material = QLatin1String(e.codigo);
        const nfe::TNFe &n = gera(d);
        EXPECT_EQ(n.Det[0].Prod.cEAN, QLatin1String(e.cEAN)) << e.codigo;
        EXPECT_EQ(n.Det[0].Prod.cEANTrib, QLatin1String(e.cEAN)) << e.codigo;
        EXPECT_EQ(n.Det[0].Prod.cProd, QLatin1String(e.codigo));
    }

    DadosNFeSaida d = base();
    ItemNFeSaida &i = d.itens[0];
    // The item total is net of the discount and includes the expenses, so the build works back to
    // the gross product value: 90 + 10 - 5 = 95. The XML's own sum then returns to the total: 95 -
    // 10 + 5 = 90.
    i.valor_total = C("90");
    i.valor_desconto = C("10");
    i.valor_despesas = C("5");
    i.codigo_anp = QStringLiteral("210203001");
    const nfe::TNFe &n = gera(d);
    EXPECT_EQ(n.Det[0].Prod.vProd, C("95"));
    EXPECT_EQ(n.Det[0].Prod.vDesc, C("10"));
    EXPECT_EQ(n.Det[0].Prod.vOutro, C("5"));
    EXPECT_EQ(n.Det[0].Prod.comb.cProdANP, 210203001);
    EXPECT_EQ(n.Det[0].Prod.comb.UFcons, QStringLiteral("SP"));
    // A code that is not a number becomes 0 and does not stop the build.
    d.itens[0].codigo_anp = QStringLiteral("GASOLINA");
    EXPECT_EQ(gera(d).Det[0].Prod.comb.cProdANP, 0);

    // The three parts are added and rounded to a whole number, with halves going to the even
    // neighbour: 12.49 gives 12, 12.50 gives 12, 13.50 gives 14 and 0.5 gives 0. Ordinary half-up
    // rounding would break the second and fourth rows.
    struct Trib {
        const char *mun, *est, *fed, *total;
    } tribs[] = {{"2.49", "5", "5", "12"}, {"2.50", "5", "5", "12"}, {"3.50", "5", "5", "14"}, {"0", "0", "0.5", "0"}};
    for (const Trib &t : tribs) {
        EXPECT_EQ(totalTributosAproximado(C(t.mun), C(t.est), C(t.fed)), C(t.total)) << t.mun;
        DadosNFeSaida x = base();
        x.itens[0].aliqmunicipal = C(t.mun);
        x.itens[0].aliqestadual = C(t.est);
        x.itens[0].aliqfederal = C(t.fed);
        // A second, equal item shows that rounding happens per item and before the total: with
        // 2.50, 5 and 5 the invoice carries 12 + 12 = 24, whereas rounding the sum 12.50 + 12.50
        // would give 25.
        x.itens << x.itens[0];
        x.itens[1].item = 2;
        const nfe::TNFe &m = gera(x);
        EXPECT_EQ(m.Det[0].Imposto.vTotTrib, C(t.total));
        EXPECT_EQ(m.Total.ICMSTot.vTotTrib, C(t.total) + C(t.total));
    }
}

// The IPI typed on an item goes out as a taxed IPI group with the general legal code, under the exit or the entry
// situation of the invoice; an item without IPI has no group; a CST 51 item without deferral carries its ICMS as the
// operation's.
TEST_F(EmissaoNFeSaida, ItemsCarryTheirTypedIpiAndTheOperationsIcms)
{
    // Purposes 0 and 9 give the exit situation 50, purposes 7 and 8 the entry situation 00. The
    // 4.50 row has neither base nor rate, so a typed amount is enough to create the group; with
    // all three at zero there is none.
    struct Caso {
        int finalidade;
        const char *base, *aliq, *valor;
        bool grupo;
        const char *cst;
    } casos[] = {{0, "100", "10", "10", true, "50"}, {9, "100", "10", "10", true, "50"}, {7, "100", "10", "10", true, "00"},
                 {8, "0", "0", "4.50", true, "00"},  {0, "0", "0", "0", false, ""}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(std::to_string(c.finalidade) + "/" + c.valor);
        DadosNFeSaida d = base();
        d.finalidade = c.finalidade;
        d.itens[0].valor_base_ipi = C(c.base);
        d.itens[0].ipi_aliq = C(c.aliq);
        d.itens[0].valor_ipi = C(c.valor);
        const nfe::TNFe &n = gera(d);
        const QString xml = componente.NotasFiscais().Items(0).XMLOriginal();
        EXPECT_EQ(xml.contains(QStringLiteral("<IPI>")), c.grupo);
        // Without the group there is no situation, legal code or amount to compare.
        if (!c.grupo)
            continue;
        EXPECT_EQ(nfe::CSTIPIToStr(n.Det[0].Imposto.IPI.CST), QLatin1String(c.cst));
        EXPECT_EQ(n.Det[0].Imposto.IPI.cEnq, QStringLiteral("999"));
        EXPECT_TRUE(xml.contains(QStringLiteral("<vIPI>%1</vIPI>").arg(C(c.valor).toString(2))));
    }
    DadosNFeSaida d = base();
    // CST 51 is the deferral situation. With nothing deferred, the item's ICMS of 18 (18% of 100)
    // is the operation's amount and the deferred part stays zero.
    d.itens[0].cst = 51;
    d.itens[0].icms_aliq = C("18");
    d.itens[0].valor_base_icms = C("100");
    d.itens[0].valor_icms = C("18");
    const nfe::TNFe &n = gera(d);
    EXPECT_EQ(n.Det[0].Imposto.ICMS.vICMSOp, C("18"));
    EXPECT_EQ(n.Det[0].Imposto.ICMS.vICMSDif, Currency());
}

TEST_F(EmissaoNFeSaida, BillingTransportAndPayment)
{
    // The invoice number is padded with zeros to three digits, and longer numbers are kept whole:
    // 7 becomes 007, 12345 is unchanged.
    struct Fatura {
        const char *numero, *nFat;
    } faturas[] = {{"7", "007"}, {"42", "042"}, {"123", "123"}, {"12345", "12345"}};
    for (const Fatura &f : faturas) {
        DadosNFeSaida d = base();
        d.numero_fatura = QLatin1String(f.numero);
        d.duplicatas << DuplicataNFeSaida{QStringLiteral("001"), QDate(2027, 1, 10), C("100")};
        const nfe::TNFe &n = gera(d);
        EXPECT_EQ(n.Cobr.Fat.nFat, QLatin1String(f.nFat));
        EXPECT_EQ(n.Cobr.Fat.vLiq, C("100"));
        ASSERT_EQ(n.Cobr.Dup.Count(), 1);
        EXPECT_EQ(n.Cobr.Dup[0].dVenc.date(), QDate(2027, 1, 10));
    }
    EXPECT_EQ(gera(base()).Cobr.Dup.Count(), 0); // no invoice number: no billing group

    for (int finalidade : {0, 3, 7, 8, 9}) {
        DadosNFeSaida d = base();
        d.finalidade = finalidade;
        const nfe::TNFe &n = gera(d);
        ASSERT_EQ(n.pag.Count(), 1);
        // Purposes 3 and 7 carry no payment, with amount zero; the others pay the full 100 under
        // the "other" form. Purpose 8 is among those that pay, although it shares the entry IPI
        // situation with 7, so the two groupings must not be merged.
        const bool devolucao = finalidade == 3 || finalidade == 7;
        EXPECT_EQ(n.pag[0].tPag, devolucao ? nfe::TdznFormaPagamento::fpSemPagamento : nfe::TdznFormaPagamento::fpOutro);
        EXPECT_EQ(n.pag[0].vPag, devolucao ? Currency() : C("100"));
    }

    // Codes 0 and 2 keep their own freight mode and produce one volume. Code 4 is treated like 9,
    // no freight, and then neither a volume nor the carrier's name goes out, even though the row
    // names a carrier.
    struct Frete {
        int modalidade;
        nfe::TdznModalidadeFrete modFrete;
        int volumes;
    } fretes[] = {{0, nfe::TdznModalidadeFrete::mfContaEmitente, 1},
                  {2, nfe::TdznModalidadeFrete::mfContaTerceiros, 1},
                  {9, nfe::TdznModalidadeFrete::mfSemFrete, 0},
                  {4, nfe::TdznModalidadeFrete::mfSemFrete, 0}};
    for (const Frete &f : fretes) {
        DadosNFeSaida d = base();
        d.transp_modalidade = f.modalidade;
        d.transp_nome = QStringLiteral("TRANSPORTES LTDA");
        d.transp_placa_numero = QStringLiteral("ABC1234");
        const nfe::TNFe &n = gera(d);
        EXPECT_EQ(n.Transp.modFrete, f.modFrete) << f.modalidade;
        EXPECT_EQ(n.Transp.Vol.Count(), f.volumes) << f.modalidade;
        EXPECT_EQ(n.Transp.Transporta.xNome.isEmpty(), f.volumes == 0);
    }

    DadosNFeSaida d = base();
    // The kind decides which fields count: an NFE reference carries the access key, an ECF
    // reference leaves it empty and uses the two numbers, the last of which goes out as the text
    // 4567.
    d.referencias << DocReferenciadoNFeSaida{QStringLiteral("NFE"), QStringLiteral("35261211222333000181550010000000021123456780"), 0, 0}
                  << DocReferenciadoNFeSaida{QStringLiteral("ECF"), {}, 3, 4567};
    const nfe::TNFe &n = gera(d);
    ASSERT_EQ(n.Ide.NFref.Count(), 2);
    EXPECT_EQ(n.Ide.NFref[0].refNFe, QStringLiteral("35261211222333000181550010000000021123456780"));
    EXPECT_EQ(n.Ide.NFref[1].RefECF.modelo, nfe::TdznECFModRef::ECFModRef2D);
    EXPECT_EQ(n.Ide.NFref[1].RefECF.nCOO, QStringLiteral("4567"));
}

TEST_F(EmissaoNFeSaida, BadDataStopsTheBuildWithItsMessage)
{
    // Each case spoils a fresh copy of the good data, so the message can only come from that
    // change. The rejected code is quoted in the brackets: an empty origin leaves them empty, the
    // COFINS code is padded to two digits (0 gives 00), and CST/CSOSN is not padded (0 gives 0).
    struct Caso {
        std::function<void(DadosNFeSaida &)> muda;
        QString mensagem;
    } casos[] = {
        {[](DadosNFeSaida &d) { d.itens[0].icms_origem = QStringLiteral("9"); },
         QStringLiteral("Origem do Produto não cadastrada [9].")},
        {[](DadosNFeSaida &d) { d.itens[0].icms_origem.clear(); }, QStringLiteral("Origem do Produto não cadastrada [].")},
        {[](DadosNFeSaida &d) { d.itens[0].cst = 99; }, QStringLiteral("CST/CSOSN do Produto não cadastrado [99].")},
        {[](DadosNFeSaida &d) {
             // Under regime 1 the check turns to csosn; the item's cst stays at the value that
             // passes under regime 3.
             d.regime = 1;
             d.itens[0].csosn = 0;
         },
         QStringLiteral("CST/CSOSN do Produto não cadastrado [0].")},
        {[](DadosNFeSaida &d) { d.itens[0].cst_pis = 10; }, QStringLiteral("PIS CST do Produto não cadastrado [10].")},
        {[](DadosNFeSaida &d) { d.itens[0].cst_cofins = 0; }, QStringLiteral("COFINS CST do Produto não cadastrado [00].")},
        {[](DadosNFeSaida &d) {
             // Two gaps at once show that the address check gathers everything missing into one
             // message, in a fixed order and one line per gap, and does not stop at the first.
             d.numero_end_cliente.reset();
             d.estado_cliente.reset();
         },
         QStringLiteral("Dados de endereço do cliente inválidos ou insuficientes:\r\n- Número não informado\r\n"
                        "- Estado não informado\r\n")},
        {[](DadosNFeSaida &d) { d.regime = 0; },
         QStringLiteral("O regime tributário da empresa não está informado. Confira o cadastro da empresa antes de "
                        "enviar a nota.")},
    };
    for (const Caso &c : casos) {
        DadosNFeSaida d = base();
        c.muda(d);
        EXPECT_EQ(erro(d), c.mensagem);
    }
    // Empty address texts pass; only missing values fail.
    DadosNFeSaida d = base();
    // Assigning an empty text still leaves the field with a value, unlike reset() above, and that
    // is the distinction the address check makes.
    d.bairro_cliente = QString();
    EXPECT_NO_THROW(gera(d));
}

TEST(RejeicaoDuplicidade, KeyNamedInTheReasonWithItsBlanksRemoved)
{
    // An access key has 44 digits, and the extraction depends on that length.
    const QString chave = QStringLiteral("35261211222333000181550010000000421123456789");
    EXPECT_EQ(chaveDaRejeicao(QStringLiteral("Rejeicao: Duplicidade de NF-e, com diferenca na Chave de Acesso [chNFe:") +
                              chave + QStringLiteral("][nRec:351000000000001]")),
              chave);
    // Blanks may fall between groups of digits and before the closing bracket; they have to be
    // removed before the length is judged, or this key would be refused.
    EXPECT_EQ(chaveDaRejeicao(QStringLiteral("Duplicidade [chNFe: 3526 1211 2223 3300 0181 5500 1000 0000 4211 2345 "
                                             "6789 ][nRec:1]")),
              chave);
    EXPECT_EQ(chaveDaRejeicao(QStringLiteral("Rejeicao: Duplicidade de NF-e")), QString());
    // Ten digits are not a key, so the result is empty, as when no key is named; a caller never
    // receives a partial one.
    EXPECT_EQ(chaveDaRejeicao(QStringLiteral("[chNFe:3526121122]")), QString());
}

TEST(VerificaDadosCliente, ListsWhatIsMissingInOrder)
{
    // Rows that depend on an invoice are deleted before the invoices, and the invoices before the
    // customers, so that references between them don't block the cleanup. Customer 1 has
    // everything needed, customer 2 has nearly nothing, customer 3 lacks only the document.
    db().execRaw(QStringLiteral(
        "delete from nota_saida_item; delete from nota_saida_doc_referenciado; delete from nota_saida_duplicata; "
        "delete from nota_saida; delete from clientes where emp_001 = 1; "
        "insert into clientes (cli_001, emp_001, cli_002, cli_004, cli_005, situacao_ie, cep_004, cli_008, cep_002, "
        "  cep_003, cidade_desc, uf, sit_001) values "
        "  (1, 1, 'COMPLETO', '12345678909', null, 'N', 'RUA A', '1', '01001-000', 'CENTRO', 'SAO PAULO', 'SP', 4), "
        "  (2, 1, 'ZERADO', '00000000000', ' ', 'C', '', null, null, 'CENTRO', '', null, 4), "
        "  (3, 1, 'SEM DOC', null, null, 'I', 'RUA B', '2', '01001-000', 'CENTRO', 'SAO PAULO', 'SP', 4)"));
    // An empty list means the customer was found and is complete. His null cli_005 is not reported
    // because situation N needs no registration; customer 3, with situation I, is excused in the
    // same way.
    EXPECT_EQ(VerificaDadosCliente(db(), 1, 1), QStringList());
    // Placeholders count as missing: a document of zeros, a single blank, an empty text and a null
    // are all reported. The registration is demanded here because the situation is C.
    EXPECT_EQ(VerificaDadosCliente(db(), 2, 1),
              (QStringList{QStringLiteral("CPF/CNPJ"), QStringLiteral("RG/IE"), QStringLiteral("ENDEREÇO"),
                           QStringLiteral("NRO. ENDEREÇO"), QStringLiteral("CEP"), QStringLiteral("CIDADE"),
                           QStringLiteral("UF")}));
    EXPECT_EQ(VerificaDadosCliente(db(), 3, 1), QStringList{QStringLiteral("CPF/CNPJ")});
    // An unknown customer gives no value at all, which callers must tell apart from the empty list
    // of a complete one.
    EXPECT_FALSE(VerificaDadosCliente(db(), 4, 1).has_value());
    EXPECT_FALSE(VerificaDadosCliente(db(), 1, 2).has_value()); // another company's customer
}
