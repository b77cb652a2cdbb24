// The outgoing invoices built from a quote and from closed sales: header, items, CFOP rules, references, the
// correction to the source's total, refusals, and one transaction with its own id and number.
#include "core/Projeto.h"
#include "counter/uConsultaorcamento.h"
#include "invoices/GeraNotaSaida.h"
#include "invoices/uControleNotaFiscalSaida.h"
#include "settings_print/ChavesConfiguracao.h"
#include "testsupport/PastaAplicacao.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/Dinheiro.h"

#include <QProgressBar>
#include <QSet>
#include <gtest/gtest.h>

#include <thread>

using namespace invoices;
using core::Currency;
using core::Params;
using testsupport::db;

namespace {

using testsupport::M;

// The sale stores this 44-digit key in ven_038, and the invoice's reference must repeat it
// unchanged.
const QString kChaveNFCe = QStringLiteral("35261211222333000181650010000001231123456786");

// Tests write a quote or sales straight into the tables, run a generator, and read back the
// invoice, its items and its references. The company's number counter starts at 41, so the first
// invoice is 42, and an unchanged counter proves that a refused or failed run used no number.
// Products 10 and 11 differ in one thing the generators look at: only product 10 has a consumer
// CFOP of its own.
class GeraNota : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // its application folder.
        ASSERT_TRUE(pasta.valida());
        // The trigger goes first, because one left by an interrupted run would make each later
        // insert into nota_saida_item fail. The deletes then go from items to headers to the
        // registers they point at, and the inserts in the opposite direction.
        db().execRaw(QStringLiteral(
            "drop trigger if exists tg_falha_item on nota_saida_item; "
            "delete from nota_saida_item; delete from nota_saida_doc_referenciado; delete from nota_saida_duplicata; "
            "delete from nota_saida; delete from orcamento_item; delete from orcamento; delete from vendaitem; "
            "delete from venda; delete from materiais where emp_001 = 1; delete from clientes where emp_001 = 1; "
            "delete from unidades where emp_001 = 1; delete from cfop where cfop_codigo in ('5102','5405','5929'); "
            "update empresas set crt_codigo = 3, numero_nfe = 41, serie_nfe = 2 where emp_001 = 1; "
            "insert into cfop (cfop_codigo, cfop_descricao) values ('5102','VENDA'),('5405','VENDA ST'),"
            "  ('5929','LANCAMENTO EFETUADO EM DECORRENCIA DE EMISSAO DE DOCUMENTO FISCAL'); "
            "insert into unidades (uni_001, emp_001, uni_002, uni_003) values (1, 1, 'UNIDADE', 'UN'); "
            "insert into clientes (cli_001, emp_001, cli_002, sit_001) values (1, 1, 'ANA', 4); "
            "insert into materiais (mat_001, emp_001, mat_003, uni_001, ncm, cst_consumidor, cso_codigo, "
            "  pis_codigo_saida, cof_codigo_saida, cfop_consumidor, sit_001) values "
            "  (10, 1, 'CADEIRA', 1, '94017100', 0, 102, 1, 1, '5405', 4), "
            "  (11, 1, 'MESA', 1, '94033000', 0, 102, 1, 1, null, 4)"));
        core::RecProj() = core::Projeto{};
        core::RecProj().iEmp = 1;
        // The sales written below carry user 8 instead, which lets a test tell whether an invoice
        // took its user from the session or from the sale.
        core::RecProj().iUsuario = 7;
        // With the setting empty, items without a CFOP of their own fall back to 5102; a value
        // left by another test would change that.
        settings_print::chaves::EDNFECFOPSAIDAPADRAO.gravar(QString());
    }
    // Sales and quotes hold the customer: the other fixtures of this program delete customers.
    void TearDown() override
    {
        // Dropping the trigger here as well keeps an aborted test from breaking item inserts made
        // by other fixtures on the same database.
        db().execRaw(QStringLiteral("drop trigger if exists tg_falha_item on nota_saida_item; delete from nota_saida_item; "
                                    "delete from nota_saida_doc_referenciado; delete from nota_saida; "
                                    "delete from orcamento_item; delete from orcamento; delete from vendaitem; "
                                    "delete from venda"));
    }

    // A concluded quote for invoicing with items (product, quantity, unit value) and its own total.
    static void orcamento(int id, Currency total, const QVector<std::tuple<int, const char *, const char *>> &itens)
    {
        // The total is given apart from the items so that a test can make them disagree. Status 11
        // and closing type 'N' are the values the quote search is opened with, as the import test
        // checks.
        db().exec(QStringLiteral("insert into orcamento (id_orcamento, id_empresa, id_cliente, id_usuario, valor_total, "
                                 "id_situacao, tipo_fechamento) values (:id, 1, 1, 7, :t, 11, 'N')"),
                  Params{{"id", id}, {"t", QVariant::fromValue(total)}});
        int item = 0;
        // Quantities and values travel as text and are cast to numeric in the database, so no
        // binary floating point touches them. The item counter rises once per row, numbering them
        // from 1.
        for (const auto &[mat, qtd, unit] : itens)
            db().exec(QStringLiteral("insert into orcamento_item (id_orcamento, item, id_empresa, id_material, quantidade, "
                                     "valor_unitario, valor_total) values (:id, :item, 1, :mat, cast(:q as numeric), "
                                     "cast(:u as numeric), cast(:q as numeric) * cast(:u as numeric))"),
                      Params{{"id", id}, {"item", ++item}, {"mat", mat}, {"q", QString::fromLatin1(qtd)},
                             {"u", QString::fromLatin1(unit)}});
    }
    static void venda(int id, const char *total, const QVariant &cliente, const QString &chave = {},
                      bool contingencia = false, bool enviada = false)
    {
        // An empty key is stored as null, which is how a sale without an NFC-e looks. User 8 and
        // the date are fixed, so tests can check that both reach the invoice.
        db().exec(QStringLiteral("insert into venda (ven_001, emp_001, ven_004, cli_001, usu_001_1, ven_009, ven_038, "
                                 "nfce_contingencia, nfce_contingencia_enviada, sit_001) values (:id, 1, "
                                 "'2026-12-15 12:30', :cli, 8, cast(:t as numeric), :chave, :c, :e, 1)"),
                  Params{{"id", id}, {"cli", cliente}, {"t", QString::fromLatin1(total)},
                         {"chave", chave.isEmpty() ? QVariant() : QVariant(chave)}, {"c", contingencia}, {"e", enviada}});
    }
    static void itemVenda(int venda, int item, int mat, const char *qtd, const char *unit, int situacao = 4)
    {
        // Status 4 is an active line; tests pass 2 for a cancelled one, which must stay off the
        // invoice. Discount and surcharge are zero, so a line is worth quantity times unit value.
        db().exec(QStringLiteral("insert into vendaitem (emp_001, ven_001, ite_001, mat_001, ite_002, ite_003, desconto, "
                                 "acrescimo, sit_001) values (1, :v, :i, :m, cast(:q as numeric), cast(:u as numeric), "
                                 "0, 0, :s)"),
                  Params{{"v", venda}, {"i", item}, {"m", mat}, {"q", QString::fromLatin1(qtd)},
                         {"u", QString::fromLatin1(unit)}, {"s", situacao}});
    }
    // Reads the first field of the first row, so it serves counts as well as single values such as
    // the company's number counter.
    static int contar(const QString &sql) { return db().execRaw(sql).field(0, 0).asInt(); }
    static Currency totalNota(int id)
    {
        return db().exec(QStringLiteral("select valor_total from nota_saida where id_nota_saida = :id"), Params{{"id", id}})
            .field(0, 0)
            .asCurrency();
    }

    testsupport::PastaAplicacao pasta;
    testsupport::ScriptedDialogs dialogos;
};

} // namespace

// A share is the size of the difference times base over total, rounded to cents: 60 of 100 with a
// difference of 10 gives 6.00. The sign is dropped, so -10 over a base of 40 gives 4.00, and the
// caller decides between discount and expense. A zero or negative total gives 0.00 instead of a
// division.
TEST(CorrecaoNota, EachShareIsItsPartOfTheDifferenceInCents)
{
    // The two small cases fix the rounding of exact halves, which goes to the even cent: 0.5 x
    // 0.01 = 0.005 becomes 0.00, and 1.5 x 0.01 = 0.015 becomes 0.02. Plain half-up rounding would
    // break the first one.
    struct Caso {
        const char *base, *total, *diferenca, *parcela;
    } casos[] = {
        {"60", "100", "10", "6.00"},  {"40", "100", "-10", "4.00"}, {"33.33", "100", "10", "3.33"},
        {"0.5", "1", "0.01", "0.00"}, {"1.5", "1", "0.01", "0.02"}, {"50", "0", "10", "0.00"},
        {"50", "-5", "10", "0.00"},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(parcelaCorrecao(M(c.base), M(c.total), M(c.diferenca)), M(c.parcela))
            << c.base << " " << c.total << " " << c.diferenca;
}

TEST_F(GeraNota, QuoteBecomesAnInvoiceOfTheQuoteTotal)
{
    // The second setting has spaces around it on purpose: it must be trimmed before it is used as
    // a CFOP.
    struct Caso {
        QString configuracao, cfopSemProduto;
    } casos[] = {{QString(), QStringLiteral("5102")}, {QStringLiteral(" 5949 "), QStringLiteral("5949")}};
    // Each pass needs its own quote, since a quote that already has an invoice is refused.
    int id = 500;
    for (const Caso &caso : casos) {
        settings_print::chaves::EDNFECFOPSAIDAPADRAO.gravar(caso.configuracao);
        // The items come to 2 x 30 + 40 = 100 and the quote to 90, so a discount of 10 has to be
        // shared over them.
        orcamento(id, M("90"), {{10, "2", "30"}, {11, "1", "40"}});
        const ResultadoOrcamento r = geraNotaDeOrcamento(db(), id, 1, 7);
        ASSERT_TRUE(r.nota.has_value());
        const core::Result n = db().exec(QStringLiteral("select numero, serie, id_orcamento, id_situacao, cfop, valor_total, "
                                                        "valor_desconto, id_usuario, modelo_especie, data_emissao "
                                                        "from nota_saida where id_nota_saida = :id"),
                                         Params{{"id", r.nota->id_nota_saida}});
        // The number is compared with the returned one because it differs per pass: 42, then 43.
        EXPECT_EQ(n.field(0, 0).asInt(), r.nota->numero);
        EXPECT_EQ(n.field(0, 1).asInt(), 2);
        EXPECT_EQ(n.field(0, 2).asInt(), id);
        EXPECT_EQ(n.field(0, 3).asInt(), 0);
        // The header takes the setting, or 5102 without one, even though its first item goes out
        // under 5405.
        EXPECT_EQ(n.field(0, 4).asString(), caso.cfopSemProduto);
        EXPECT_EQ(n.field(0, 5).asCurrency(), M("90"));
        EXPECT_EQ(n.field(0, 6).asCurrency(), M("10"));
        EXPECT_EQ(n.field(0, 7).asInt(), 7);
        EXPECT_EQ(n.field(0, 8).asInt(), 6);
        EXPECT_EQ(n.field(0, 9).asDate(), QDate::currentDate());
        const core::Result it = db().exec(QStringLiteral("select item, cfop, valor_desconto, valor_despesas, valor_total, "
                                                         "unidade, ncm, efetuar_calculos from nota_saida_item "
                                                         "where id_nota_saida = :id order by item"),
                                          Params{{"id", r.nota->id_nota_saida}});
        ASSERT_EQ(it.rowCount(), 2);
        // The product's own CFOP wins over the setting in both passes.
        EXPECT_EQ(it.field(0, 1).asString(), QStringLiteral("5405"));
        EXPECT_EQ(it.field(1, 1).asString(), caso.cfopSemProduto);
        // The discount is shared by item value: 10 x 60 / 100 = 6 here and 10 x 40 / 100 = 4 on
        // the next item.
        EXPECT_EQ(it.field(0, 2).asCurrency(), M("6"));
        EXPECT_EQ(it.field(1, 2).asCurrency(), M("4"));
        EXPECT_EQ(it.field(0, 3).asCurrency(), Currency());
        // Net of the shares the items are 60 - 6 = 54 and 40 - 4 = 36, which add up to the quote's
        // 90.
        EXPECT_EQ(it.field(0, 4).asCurrency(), M("54"));
        EXPECT_EQ(it.field(1, 4).asCurrency(), M("36"));
        EXPECT_EQ(it.field(0, 5).asString(), QStringLiteral("UN"));
        EXPECT_EQ(it.field(1, 6).asString(), QStringLiteral("94033000"));
        // Items built from a quote have calculation switched on, while those of a 5929 invoice
        // have it off.
        EXPECT_TRUE(it.field(0, 7).asBool());
        ++id;
    }
    // The counter moves once per invoice: 41 + 2.
    EXPECT_EQ(contar(QStringLiteral("select numero_nfe from empresas where emp_001 = 1")), 43);
}

TEST_F(GeraNota, SharesRoundOnceAndAQuoteAboveItsItemsGetsExpenses)
{
    // Three thirds of 10.00 over 100.00: each share rounds to 3.33, and the cent they leave goes to the largest
    // item's, so the invoice comes to the quote's 90.00.
    orcamento(600, M("90"), {{10, "1", "33.33"}, {10, "1", "33.33"}, {11, "1", "33.34"}});
    const ResultadoOrcamento a = geraNotaDeOrcamento(db(), 600, 1, 7);
    ASSERT_TRUE(a.nota);
    EXPECT_EQ(totalNota(a.nota->id_nota_saida), M("90"));
    const core::Result descontos = db().exec(QStringLiteral("select valor_desconto from nota_saida_item "
                                                            "where id_nota_saida = :id order by item"),
                                             Params{{"id", a.nota->id_nota_saida}});
    ASSERT_EQ(descontos.rowCount(), 3);
    EXPECT_EQ(descontos.field(0, 0).asCurrency(), M("3.33"));
    EXPECT_EQ(descontos.field(1, 0).asCurrency(), M("3.33"));
    EXPECT_EQ(descontos.field(2, 0).asCurrency(), M("3.34"));
    // Now the quote is above its items, 110 against 100, so the difference of 10 has to be added
    // instead of taken off.
    orcamento(601, M("110"), {{10, "2", "30"}, {11, "1", "40"}});
    const ResultadoOrcamento b = geraNotaDeOrcamento(db(), 601, 1, 7);
    ASSERT_TRUE(b.nota);
    const core::Result it = db().exec(QStringLiteral("select valor_desconto, valor_despesas from nota_saida_item "
                                                     "where id_nota_saida = :id order by item"),
                                      Params{{"id", b.nota->id_nota_saida}});
    // A positive difference leaves the discount at zero and goes wholly into expenses, shared 6
    // and 4 as before.
    EXPECT_EQ(it.field(0, 0).asCurrency(), Currency());
    EXPECT_EQ(it.field(0, 1).asCurrency(), M("6"));
    EXPECT_EQ(it.field(1, 1).asCurrency(), M("4"));
    EXPECT_EQ(totalNota(b.nota->id_nota_saida), M("110"));
}

TEST_F(GeraNota, TheSameQuoteIsNeverImportedTwiceEvenAfterItsInvoiceWasCancelled)
{
    orcamento(700, M("100"), {{10, "1", "100"}});
    core::ArgumentosTela args;
    args.permissaoVerificada = QStringLiteral("b_acesso_nfe");
    args.usuarioPermissao = 7;
    TfrmControleNotaFiscalSaida f(nullptr, args);
    // Plays the user in the quote search: checks that the search was opened for the right status
    // and closing type, then picks quote 700 by setting the two fields the caller reads back.
    auto escolhe = [](QDialog *d) {
        auto *p = qobject_cast<counter::TfrmConsultaorcamento *>(d);
        EXPECT_NE(p, nullptr);
        // EXPECT_NE does not stop the lambda, so a dialog of another type must not be
        // dereferenced.
        if (p) {
            EXPECT_EQ(p->situacao, 11);
            EXPECT_EQ(p->tipo_finalizacao, QStringLiteral("N"));
            p->Tag = 1;
            p->id_orcamentoretorno = 700;
        }
        return int(QDialog::Accepted);
    };
    // Drops anything recorded while the screen was built, so the messages checked below come from
    // the import alone.
    dialogos.clear();
    dialogos.answerDialog(escolhe);
    f.ImportarOramento1Click();
    EXPECT_EQ(dialogos.messages(), QStringList());
    ASSERT_EQ(contar(QStringLiteral("select count(*) from nota_saida where id_orcamento = 700")), 1);
    // The new invoice must also show in the screen's own query, not only in the table.
    EXPECT_EQ(f.qrNotaSaida->rowCount(), 1);
    // The cancelled invoice keeps its id_orcamento, and that link is what must go on blocking the
    // quote.
    db().execRaw(QStringLiteral("update nota_saida set id_situacao = 2 where id_orcamento = 700"));
    dialogos.answerDialog(escolhe);
    f.ImportarOramento1Click();
    EXPECT_EQ(dialogos.messages(), QStringList{QStringLiteral("Já foi gerada a nota 42 para o orçamento selecionado!")});
    EXPECT_EQ(contar(QStringLiteral("select count(*) from nota_saida")), 1);
    // The refused second import consumed no number.
    EXPECT_EQ(contar(QStringLiteral("select numero_nfe from empresas where emp_001 = 1")), 42);
}

TEST_F(GeraNota, SalesWithAnNfceKeyAreInvoicedAs5929WithTheirReference)
{
    // Sale 1 has the customer and the NFC-e key, sale 2 has neither. Together they must give one
    // invoice, with the customer of the first.
    venda(1, "10", 1, kChaveNFCe);
    itemVenda(1, 1, 10, "1", "10");
    itemVenda(1, 2, 11, "2", "5", 2); // cancelled in the sale: not invoiced
    venda(2, "20", QVariant());
    itemVenda(2, 1, 11, "1", "20");
    QProgressBar barra;
    barra.show();
    // The ids go in as 2, 1, yet the items below come out with sale 1 first, so the order of
    // selection does not decide the order of the items.
    EXPECT_TRUE(geraNotaDeVendas(nullptr, {2, 1}, &barra));
    EXPECT_EQ(dialogos.messages(), QStringList());
    EXPECT_FALSE(barra.isVisible());
    const core::Result n = db().execRaw(QStringLiteral("select id_nota_saida, cfop, id_cliente, id_usuario, valor_total, "
                                                       "data_saida, numero from nota_saida"));
    ASSERT_EQ(n.rowCount(), 1);
    // One referenced key turns the whole invoice to 5929: the item of the keyless sale follows,
    // and so does product 10 despite its own 5405.
    EXPECT_EQ(n.field(0, 1).asString(), QStringLiteral("5929"));
    EXPECT_EQ(n.field(0, 2).asInt(), 1);
    // The user comes from the sale, not from the session's 7.
    EXPECT_EQ(n.field(0, 3).asInt(), 8);
    // 10 + 20; the cancelled line of 2 x 5 adds nothing.
    EXPECT_EQ(n.field(0, 4).asCurrency(), M("30"));
    // The exit date is that of the sales, not today.
    EXPECT_EQ(n.field(0, 5).asDate(), QDate(2026, 12, 15));
    EXPECT_EQ(n.field(0, 6).asInt(), 42);
    const core::Result it = db().execRaw(QStringLiteral("select item, id_material, cfop, valor_total, efetuar_calculos "
                                                        "from nota_saida_item order by item"));
    ASSERT_EQ(it.rowCount(), 2);
    EXPECT_EQ(it.field(0, 1).asInt(), 10);
    EXPECT_EQ(it.field(1, 1).asInt(), 11);
    EXPECT_EQ(it.field(0, 2).asString(), QStringLiteral("5929"));
    EXPECT_EQ(it.field(1, 2).asString(), QStringLiteral("5929"));
    EXPECT_EQ(it.field(1, 3).asCurrency(), M("20"));
    EXPECT_FALSE(it.field(0, 4).asBool());
    const core::Result ref = db().execRaw(QStringLiteral("select item, tipo_doc, chave_nfe from nota_saida_doc_referenciado"));
    // Sale 2 has no key and so no reference row.
    ASSERT_EQ(ref.rowCount(), 1);
    EXPECT_EQ(ref.field(0, 0).asInt(), 1);
    EXPECT_EQ(ref.field(0, 1).asString(), QStringLiteral("NFE"));
    EXPECT_EQ(ref.field(0, 2).asString(), kChaveNFCe);
}

// Sales whose totals carry a charge of their own beyond their items (a service charge of 1.00 over three items of
// 10.00): the invoice that documents their NFC-e comes to their total, 31.00, with the charge shared as other
// expenses of 0.33 each and the cent left over on the first of the largest.
TEST_F(GeraNota, SalesAreInvoicedAtTheirOwnTotalsToTheCent)
{
    // The items add up to 30, leaving 1.00 to be shared.
    venda(4, "31", 1, kChaveNFCe);
    for (int i = 1; i <= 3; ++i)
        itemVenda(4, i, 11, "1", "10");
    // The progress bar is optional: a null one must be accepted.
    EXPECT_TRUE(geraNotaDeVendas(nullptr, {4}, nullptr));
    EXPECT_EQ(dialogos.messages(), QStringList());
    const core::Result n = db().execRaw(QStringLiteral("select id_nota_saida, valor_total, valor_despesas from nota_saida"));
    ASSERT_EQ(n.rowCount(), 1);
    EXPECT_EQ(n.field(0, 1).asCurrency(), M("31"));
    EXPECT_EQ(n.field(0, 2).asCurrency(), M("1"));
    const core::Result it = db().execRaw(QStringLiteral("select valor_despesas, valor_total from nota_saida_item order by item"));
    ASSERT_EQ(it.rowCount(), 3);
    // Each share is 1.00 x 10 / 30, rounded to 0.33. Three of them make 0.99, and the missing cent
    // goes to the first item because all three are equally large. The item totals of 10.34, 10.33
    // and 10.33 then give exactly 31.00.
    const char *despesas[] = {"0.34", "0.33", "0.33"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(it.field(i, 0).asCurrency(), M(despesas[i])) << i;
        EXPECT_EQ(it.field(i, 1).asCurrency(), M("10") + M(despesas[i])) << i;
    }
}

TEST_F(GeraNota, SaleInUnsentContingencyIsToldAndNotReferenced)
{
    // The key is there, but the flags say the sale was issued in contingency and not sent yet.
    venda(3, "10", 1, kChaveNFCe, true, false);
    itemVenda(3, 1, 11, "1", "10");
    // Still true: the message is a notice, and the invoice is written without the reference.
    EXPECT_TRUE(geraNotaDeVendas(nullptr, {3}, nullptr));
    EXPECT_EQ(dialogos.messages(),
              QStringList{QStringLiteral("Documento da venda 3 não foi referenciado, a venda está em contingência.")});
    EXPECT_EQ(contar(QStringLiteral("select count(*) from nota_saida_doc_referenciado")), 0);
    // With no document referenced the 5929 rule does not apply, and header and item fall back to
    // 5102.
    EXPECT_EQ(db().execRaw(QStringLiteral("select cfop from nota_saida")).field(0, 0).asString(), QStringLiteral("5102"));
    EXPECT_EQ(db().execRaw(QStringLiteral("select cfop from nota_saida_item")).field(0, 0).asString(), QStringLiteral("5102"));
}

TEST_F(GeraNota, SalesWithoutCustomerAskOneAndCancellingWritesNothing)
{
    venda(4, "10", QVariant());
    itemVenda(4, 1, 10, "1", "10");
    // An empty selection is refused with this one message, before anything else is asked.
    EXPECT_FALSE(geraNotaDeVendas(nullptr, {}, nullptr));
    EXPECT_EQ(dialogos.messages(), QStringList{QStringLiteral("Nenhuma venda selecionada!")});
    dialogos.clear();
    // Plays a user who closes the customer search without choosing.
    dialogos.answerDialog([](QDialog *) { return int(QDialog::Rejected); });
    EXPECT_FALSE(geraNotaDeVendas(nullptr, {4}, nullptr));
    // The search itself, the notice that no customer was given, and the abort error. messages()
    // leaves out the modal dialog, which is why it lists two.
    ASSERT_EQ(dialogos.shown().size(), 3);
    EXPECT_EQ(dialogos.shown()[0].kind, testsupport::ShownDialog::Modal);
    EXPECT_EQ(dialogos.messages(), (QStringList{QStringLiteral("Procedimento cancelado, nenhum cliente informado."),
                                                QStringLiteral("Erro na execução\r\nOperação abortada")}));
    EXPECT_EQ(dialogos.shown()[2].icon, core::MsgIcon::Error);
    EXPECT_EQ(contar(QStringLiteral("select count(*) from nota_saida")), 0);
    // Giving up at the customer question must not cost an invoice number.
    EXPECT_EQ(contar(QStringLiteral("select numero_nfe from empresas where emp_001 = 1")), 41);
}

TEST_F(GeraNota, AFailureAfterTheHeaderLeavesNoInvoice)
{
    venda(5, "10", 1);
    itemVenda(5, 1, 10, "1", "10");
    // The trigger fires on the first item, when the header has already been inserted, so only a
    // rollback can leave the tables as they were.
    db().execRaw(QStringLiteral(
        "create or replace function fn_falha_item() returns trigger as $$ begin raise exception 'falha injetada'; "
        "end $$ language plpgsql; "
        "create trigger tg_falha_item before insert on nota_saida_item for each row execute function fn_falha_item()"));
    EXPECT_FALSE(geraNotaDeVendas(nullptr, {5}, nullptr));
    ASSERT_EQ(dialogos.messages().size(), 1);
    // The text begins with the program's fixed heading; the database's own message follows and is
    // only searched for, since its full wording is not the program's.
    EXPECT_TRUE(dialogos.messages()[0].startsWith(QStringLiteral("Erro na execução\r\n")));
    EXPECT_TRUE(dialogos.messages()[0].contains(QStringLiteral("falha injetada")));
    EXPECT_EQ(contar(QStringLiteral("select count(*) from nota_saida")), 0);
    // The counter has to roll back together with the header, or the failed attempt would leave a
    // gap in the numbering.
    EXPECT_EQ(contar(QStringLiteral("select numero_nfe from empresas where emp_001 = 1")), 41);
}

TEST_F(GeraNota, TwoConnectionsBuildingAtOnceGetTheirOwnIdsAndNumbers)
{
    venda(6, "10", 1);
    itemVenda(6, 1, 10, "1", "10");
    // The sales are read once, so both threads write from the same source and compete only for ids
    // and numbers.
    const VendasParaNota v = leVendasParaNota(db(), {6}, 1);
    // Each thread needs its own connection: transactions on a shared one could not overlap.
    auto a = testsupport::TestDatabase::instance().connect();
    auto b = testsupport::TestDatabase::instance().connect();
    NotaGerada na, nb;
    // Each thread fills its own variable, and both are read only after the joins, so no lock is
    // needed.
    std::thread ta([&] { na = gravaNotaGerada(*a, v.origem); });
    std::thread tb([&] { nb = gravaNotaGerada(*b, v.origem); });
    ta.join();
    tb.join();
    EXPECT_NE(na.id_nota_saida, nb.id_nota_saida);
    // Either thread may come first, so the two numbers are compared as a set.
    EXPECT_EQ(QSet<int>({na.numero, nb.numero}), QSet<int>({42, 43}));
    // Each invoice must have exactly its own item, with none lost or written to the other one.
    for (const NotaGerada &n : {na, nb})
        EXPECT_EQ(db().exec(QStringLiteral("select count(*) from nota_saida_item where id_nota_saida = :id"),
                            Params{{"id", n.id_nota_saida}})
                      .field(0, 0)
                      .asInt(),
                  1);
    EXPECT_EQ(contar(QStringLiteral("select numero_nfe from empresas where emp_001 = 1")), 43);
}

TEST_F(GeraNota, SalesWithNoActiveItemGiveNoInvoice)
{
    venda(7, "10", 1);
    // The only line is cancelled. The sale's total of 10 is not enough to make an invoice.
    itemVenda(7, 1, 10, "1", "10", 2);
    EXPECT_FALSE(geraNotaDeVendas(nullptr, {7}, nullptr));
    EXPECT_EQ(dialogos.messages(), QStringList{QStringLiteral("As vendas selecionadas não têm itens ativos para a nota!")});
    EXPECT_EQ(contar(QStringLiteral("select count(*) from nota_saida")), 0);
}
