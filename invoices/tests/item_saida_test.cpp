// The outgoing item editor: product data and CFOP by purpose and state, inactive products, the
// automatic-calculation switch, manual values, the save checks and the CST 20 note text.
#include "core/AppContext.h"
#include "core/Projeto.h"
#include "core/uBuscaRegistro.h"
#include "invoices/uDetalheNotaSaidaItem.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/Dinheiro.h"
#include "testsupport/RespostasDialogos.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using namespace invoices;
using core::Currency;
using core::Params;
using testsupport::db;

namespace {

using testsupport::M;

// Exercises the outgoing item editor against a real test database, with a fake open note in place
// of the note screen. The fixture reseeds the tables before each test and points the global
// frmDetalheNotaSaida at the fake, which supplies the starting state of the calculation switch and
// receives the CST 20 text. Tests create a note row, open the item screen on its id, type into the
// fields as a user would, and then compare the fields, the scripted dialogs and the saved row.
// Typing means setting a value and then emitting editingFinished by hand, and that order matters
// because the screen reacts to the signal.
struct NotaFalsa : NotaSaidaEmEdicao {
    bool flag = true;
    QString info;
    bool ultima_flag_efetuar() const override { return flag; }
    QString info_complementar() const override { return info; }
    void setInfoComplementar(const QString &t) override { info = t; }
};

// gtest builds a new fixture object for each test, so the dialog record and the fake note start
// empty every time, while the database and the core globals outlive a test and have to be reset in
// SetUp.
class ItemSaidaTela : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Items go before notes, and notes before the clients they refer to. The company sits in
        // SP and client 1 has 'sp' in lower case, so the same-state cases also need a comparison
        // that ignores case; client 2 is in PR. Product 10 is active (sit_001 4) with price 25,
        // CST 20, ICMS 18 % and a 90 % reduction. Product 11 is inactive (sit_001 3).
        db().execRaw(QStringLiteral(
            "delete from nota_saida_item; delete from nota_saida; delete from materiais where emp_001 = 1; "
            "delete from clientes where emp_001 = 1; delete from unidades where emp_001 = 1; "
            "delete from cfop where cfop_codigo in ('5102','6102','5202','6202','5949','6949','1917','1102'); "
            "insert into estados (est_001, est_002, est_003) values (9901, 'SAO PAULO', 'SP'), (9902, 'PARANA', 'PR') "
            "  on conflict do nothing; "
            "insert into cidades (cid_001, cid_002, est_001) values (99001, 'CAMPINAS', 9901) on conflict do nothing; "
            "update empresas set crt_codigo = 3, cid_001 = 99001 where emp_001 = 1; "
            "insert into cfop (cfop_codigo, cfop_descricao) values ('5102','VENDA'),('6102','VENDA FORA'),"
            "  ('5202','DEVOLUCAO'),('6202','DEVOLUCAO FORA'),('5949','GARANTIA'),('6949','GARANTIA FORA'),"
            "  ('1917','CONSIGNACAO'),('1102','COMPRA'); "
            "insert into unidades (uni_001, emp_001, uni_002, uni_003) values (1, 1, 'UNIDADE', 'UN'); "
            "insert into clientes (cli_001, emp_001, cli_002, uf) values (1, 1, 'ANA', 'sp'), (2, 1, 'BETO', 'PR'); "
            "insert into materiais (mat_001, emp_001, mat_003, mat_004, mat_008, uni_001, id_setor, ncm, cst_consumidor, "
            "  cso_codigo, pis_codigo_saida, cof_codigo_saida, icms, pis, cofins, cfop_consumidor, cfop_venda_outra_uf, "
            "  cfop_devolucao, cfop_devolucao_outra_uf, cfop_garantia, cfop_garantia_outra_uf, sit_001, "
            "  redbasecalcicms) values "
            "  (10, 1, 'CADEIRA', 'CAD', 25, 1, 1, '94017100', 20, 102, 1, 1, 18, 1.65, 7.6, '5102', '6102', '5202', "
            "   '6202', '5949', '6949', 4, 90), "
            "  (11, 1, 'MESA VELHA', 'MES', 10, 1, 1, '94017100', 0, 102, 1, 1, 0, 0, 0, '5102', '6102', null, null, "
            "   null, null, 3, 0)"));
        // The project record is global, so it is rebuilt from defaults first; otherwise values set
        // by an earlier test would leak into this one. Company 1 matches the rows seeded above.
        core::RecProj() = core::Projeto{};
        core::RecProj().iEmp = 1;
        frmDetalheNotaSaida = &nota;
    }
    // The global points at a member of this fixture, so it must be cleared before the fixture is
    // destroyed, or the next user of it would follow a dangling pointer.
    void TearDown() override { frmDetalheNotaSaida = nullptr; }
    // Inserts a note header and returns its generated id. Every note gets number 1, so tests tell
    // notes apart by the id. The header CFOP matters when the purpose has no CFOP of its own in
    // the product.
    int novaNota(int cliente, int finalidade, const char *cfop = "5102")
    {
        return db().exec(QStringLiteral("insert into nota_saida (id_empresa, id_cliente, numero, cfop, finalidade) "
                                        "values (1, :c, 1, :cfop, :f) returning id_nota_saida"),
                         Params{{"c", cliente}, {"f", finalidade}, {"cfop", QString::fromLatin1(cfop)}})
            .field(0, 0)
            .asInt();
    }
    static void digita(QLineEdit *e, const QString &t)
    {
        // QLineEdit::setText does not emit editingFinished, so the signal is raised by hand;
        // without it the screen would not run its lookup or recalculation for the new text.
        e->setText(t);
        emit e->editingFinished();
    }
    // A new item of the note on its screen: the product typed, then the quantity.
    static std::unique_ptr<TfrmDetalheNotaSaidaItem> itemNovo(int id_nota, int material, int quantidade)
    {
        // Item number 0 opens a new item; an existing number, such as the 1 used further down,
        // opens the saved one. The screen is held by pointer because a QWidget can be neither
        // copied nor moved.
        auto f = std::make_unique<TfrmDetalheNotaSaidaItem>(nullptr, id_nota, 0);
        f->show();
        digita(f->edIdMaterial, QString::number(material));
        f->edQuantidade->setValue(quantidade);
        // setValue on a spin box does not emit editingFinished either. The product is typed first
        // so that its price is there when the quantity is worked in.
        emit f->edQuantidade->editingFinished();
        return f;
    }
    testsupport::ScriptedDialogs dialogos;
    NotaFalsa nota;
};

} // namespace

TEST(CfopProduto, ByPurposeAndState)
{
    // The codes come in pairs, own state then other state, for sale, return and warranty. Swapping
    // two fields of the same type would still compile, so the order here has to follow the struct.
    const CfopsProduto p{"5102", "6102", "5202", "6202", "5949", "6949"};
    // Purpose 0 picks the sale pair, 3 the return pair and 9 the warranty pair; purpose 3 outside
    // the state gives 6202, for example. Purposes 7 and 8 have no product CFOP and give nullopt,
    // which leaves the choice to the caller.
    struct Caso {
        int finalidade;
        bool mesmaUf;
        std::optional<QString> esperado;
    } casos[] = {{0, true, "5102"}, {0, false, "6102"}, {3, true, "5202"}, {3, false, "6202"},
                 {9, true, "5949"}, {9, false, "6949"}, {7, true, std::nullopt}, {8, false, std::nullopt}};
    for (const Caso &c : casos)
        EXPECT_EQ(cfopPorFinalidade(p, c.finalidade, c.mesmaUf), c.esperado) << c.finalidade << c.mesmaUf;
}

TEST_F(ItemSaidaTela, ProductGivesItsDataCfopAndTaxesAndTheItemIsSaved)
{
    // Client 1 is in the company's state and client 2 is not, so purpose 0 gives 5102 for one and
    // 6102 for the other. Purpose 8 has no CFOP in the product, and the item is expected to carry
    // the note's own 1102.
    struct Caso {
        int cliente, finalidade;
        const char *cfop;
    } casos[] = {{1, 0, "5102"}, {2, 0, "6102"}, {2, 3, "6202"}, {1, 9, "5949"}, {1, 8, "1102"}};
    for (const Caso &c : casos) {
        // The other headers all hold 5102, so a result of 6102, 6202 or 5949 can come from the
        // product but not from a plain copy of the header.
        const int id = novaNota(c.cliente, c.finalidade, c.finalidade == 8 ? "1102" : "5102");
        TfrmDetalheNotaSaidaItem f(nullptr, id, 0);
        f.show();
        digita(f.edIdMaterial, QStringLiteral("10"));
        EXPECT_EQ(f.edCfop->text(), QString::fromLatin1(c.cfop)) << c.cliente << c.finalidade;
        EXPECT_EQ(f.edDescricao->text(), QStringLiteral("CADEIRA"));
        EXPECT_EQ(f.edUnidade->text(), QStringLiteral("UN"));
        EXPECT_TRUE(dialogos.shown().isEmpty()) << dialogos.texts().join('|').toStdString();
    }
    // A fresh note for the save check, so the rows read back belong to this item alone.
    const int id = novaNota(1, 0);
    TfrmDetalheNotaSaidaItem f(nullptr, id, 0);
    f.show();
    digita(f.edIdMaterial, QStringLiteral("10"));
    f.edQuantidade->setValue(4);
    emit f.edQuantidade->editingFinished();
    // 4 x 25 = 100. The 90 % reduction leaves a base of 10, and 18 % of that is 1.80.
    EXPECT_EQ(Currency::fromString(f.edTotal->text()), M("100"));
    EXPECT_EQ(Currency::fromString(f.edBaseIcms->text()), M("10"));
    EXPECT_EQ(Currency::fromString(f.edValorIcms->text()), M("1.80"));
    f.btSalvar->click();
    EXPECT_TRUE(dialogos.shown().isEmpty()) << dialogos.texts().join('|').toStdString();
    // Fields are read back by position, so the order of the columns in this select must match the
    // indexes used below.
    const core::Result r = db().exec(
        QStringLiteral("select item, cfop, valor_total, valor_base_icms, valor_icms, icms_aliq_reducao, valor_pis, "
                       "valor_cofins, unidade, id_situacao from nota_saida_item where id_nota_saida = :id"),
        Params{{"id", id}});
    ASSERT_EQ(r.rowCount(), 1);
    // The first item of a note is saved as number 1, which is also the number used to open it
    // again.
    EXPECT_EQ(r.field(0, 0).asInt(), 1);
    EXPECT_EQ(r.field(0, 1).asString(), QStringLiteral("5102"));
    EXPECT_EQ(r.field(0, 2).asCurrency(), M("100"));
    EXPECT_EQ(r.field(0, 3).asCurrency(), M("10"));
    EXPECT_EQ(r.field(0, 4).asCurrency(), M("1.80"));
    EXPECT_EQ(r.field(0, 5).asCurrency(), M("90"));
    // PIS and COFINS are taken on the full 100, not on the reduced ICMS base: 1.65 % gives 1.65
    // and 7.6 % gives 7.60.
    EXPECT_EQ(r.field(0, 6).asCurrency(), M("1.65"));
    EXPECT_EQ(r.field(0, 7).asCurrency(), M("7.60"));
    EXPECT_EQ(r.field(0, 9).asInt(), 4);
    // Closing an item with CST 20 writes the reduction text, with the item's reduction, into the open note.
    EXPECT_EQ(nota.info, textoReducaoBase(M("90")));
    // A whole percentage is written without decimals, 90% and not 90,00%, while 33,33% keeps its
    // two.
    EXPECT_TRUE(nota.info.contains(QStringLiteral(" REDUZIDO EM 90% "))) << nota.info.toStdString();
}

// A reduction typed on the item replaces the product's; typed as 0 it is the product's again.
TEST_F(ItemSaidaTela, TypedReductionReplacesTheProductsAndZeroTakesItBack)
{
    const int id = novaNota(1, 0);
    // Four chairs of 25,00, the product's reduction 90 %.
    const std::unique_ptr<TfrmDetalheNotaSaidaItem> novoItem = itemNovo(id, 10, 4);
    TfrmDetalheNotaSaidaItem &novo = *novoItem;
    EXPECT_EQ(Currency::fromString(novo.edIcmsReducao->text()), M("90"));
    digita(novo.edIcmsReducao, QStringLiteral("33,33"));
    // 100,00 less 33,33 %: 66,67; 18 % of it, 12,0006, to the cent.
    EXPECT_EQ(Currency::fromString(novo.edBaseIcms->text()), M("66.67"));
    EXPECT_EQ(Currency::fromString(novo.edValorIcms->text()), M("12.00"));
    // Empties the note text so that what is compared after the click can only have come from this
    // save.
    nota.info.clear();
    novo.btSalvar->click();
    EXPECT_TRUE(dialogos.shown().isEmpty()) << dialogos.texts().join('|').toStdString();
    EXPECT_EQ(nota.info, textoReducaoBase(M("33.33")));
    EXPECT_TRUE(nota.info.contains(QStringLiteral(" REDUZIDO EM 33,33% "))) << nota.info.toStdString();
    // Runs the query again on each call, so the same lambda shows the row after the first save and
    // after the edit.
    const auto reducaoGravada = [&] {
        return db().exec(QStringLiteral("select icms_aliq_reducao, valor_base_icms from nota_saida_item "
                                        "where id_nota_saida = :id"),
                         Params{{"id", id}});
    };
    EXPECT_EQ(reducaoGravada().field(0, 0).asCurrency(), M("33.33"));
    EXPECT_EQ(reducaoGravada().field(0, 1).asCurrency(), M("66.67"));
    // Opens the item just saved, number 1, so the 33,33 typed earlier is now the stored value and
    // the screen has to go back to the product for the 90.
    TfrmDetalheNotaSaidaItem f(nullptr, id, 1);
    f.show();
    digita(f.edIcmsReducao, QStringLiteral("0"));
    EXPECT_EQ(Currency::fromString(f.edIcmsReducao->text()), M("90"));
    // With the product's reduction back, 100 less 90 % is 10 again, and the save must replace the
    // stored 66.67 in the same row.
    EXPECT_EQ(Currency::fromString(f.edBaseIcms->text()), M("10"));
    f.btSalvar->click();
    EXPECT_EQ(reducaoGravada().field(0, 0).asCurrency(), M("90"));
    EXPECT_EQ(reducaoGravada().field(0, 1).asCurrency(), M("10"));
}

TEST_F(ItemSaidaTela, InactiveOrMissingProductIsRefused)
{
    TfrmDetalheNotaSaidaItem f(nullptr, novaNota(1, 0), 0);
    f.show();
    // Product 11 exists but is inactive, so it gets its own message and the field is cleared,
    // unlike 99, which is not among the seeded products.
    digita(f.edIdMaterial, QStringLiteral("11"));
    ASSERT_EQ(dialogos.count(), 1);
    EXPECT_EQ(dialogos.shown()[0].text,
              QStringLiteral("Não é possível adicionar estes item pois o produto encontra-se inativo!"));
    EXPECT_TRUE(f.edIdMaterial->text().isEmpty());
    digita(f.edIdMaterial, QStringLiteral("99"));
    EXPECT_EQ(dialogos.shown().last().text, QStringLiteral("Produto não encontrado!"));
    // Text that is not a number is reported as an invalid code rather than as a product not found.
    digita(f.edIdMaterial, QStringLiteral("abc"));
    EXPECT_EQ(dialogos.shown().last().text, QStringLiteral("Código inválido!"));
    // None of the three attempts left a product in the item, so the save stops at the required
    // field.
    f.btSalvar->click();
    EXPECT_EQ(dialogos.shown().last().text, QStringLiteral("O campo obrigatório ID Material não foi preenchido!"));
}

TEST_F(ItemSaidaTela, TypedTaxesStayWithoutCalculationAndUntickingClearsThem)
{
    nota.flag = false; // the last item of the note had the calculation off
    TfrmDetalheNotaSaidaItem f(nullptr, novaNota(1, 0), 0);
    f.show();
    // The switch of a new item takes its first state from the open note. The fake answers true by
    // default, so the tests that don't change the flag start with the calculation on.
    EXPECT_FALSE(f.ckEfetuar->isChecked());
    digita(f.edIdMaterial, QStringLiteral("10"));
    digita(f.edValorIcms, QStringLiteral("3,33"));
    f.edQuantidade->setValue(2);
    emit f.edQuantidade->editingFinished();
    // The total follows the quantity even with the switch off, 2 x 25 = 50; it is the taxes that
    // are left as typed.
    EXPECT_EQ(Currency::fromString(f.edTotal->text()), M("50"));
    EXPECT_EQ(Currency::fromString(f.edValorIcms->text()), M("3.33"));
    f.ckEfetuar->click(); // on: the taxes follow
    // 50 less the 90 % reduction is 5, and 18 % of 5 is 0.90, which replaces the typed 3,33.
    EXPECT_EQ(Currency::fromString(f.edValorIcms->text()), M("0.90"));
    f.ckEfetuar->click(); // off: taxes zeroed
    EXPECT_EQ(Currency::fromString(f.edValorIcms->text()), Currency());
    EXPECT_EQ(Currency::fromString(f.edIcmsAliq->text()), Currency());
    // Unticking clears the tax values and rates but leaves the total, since that comes from
    // quantity and price.
    EXPECT_EQ(Currency::fromString(f.edTotal->text()), M("50"));
}

TEST_F(ItemSaidaTela, ManualTotalBecomesTheIcmsBase)
{
    TfrmDetalheNotaSaidaItem f(nullptr, novaNota(1, 0), 0);
    f.show();
    // A new item starts with quantity 1, so typing the product alone already gives a total of 25.
    EXPECT_EQ(f.edQuantidade->value(), 1.0);
    digita(f.edIdMaterial, QStringLiteral("10"));
    EXPECT_EQ(Currency::fromString(f.edTotal->text()), M("25"));
    EXPECT_TRUE(f.edTotal->isReadOnly());
    // The manual option unlocks the total, which is read-only while it is being calculated.
    f.optValorManual->click();
    EXPECT_FALSE(f.edTotal->isReadOnly());
    digita(f.edTotal, QStringLiteral("20"));
    EXPECT_EQ(Currency::fromString(f.edTotal->text()), M("20"));
    // The typed total is the base as it stands: the product's 90 % reduction is not applied, or
    // the base would be 2.
    EXPECT_EQ(Currency::fromString(f.edBaseIcms->text()), M("20"));
}

TEST_F(ItemSaidaTela, NetWeightAboveGrossIsRefused)
{
    const int id = novaNota(1, 0);
    TfrmDetalheNotaSaidaItem f(nullptr, id, 0);
    f.show();
    digita(f.edIdMaterial, QStringLiteral("10"));
    f.edPesoBruto->setValue(1);
    f.edPesoLiquido->setValue(2);
    f.btSalvar->click();
    ASSERT_EQ(dialogos.count(), 1);
    EXPECT_EQ(dialogos.shown()[0].text, QStringLiteral("O peso líquido informado deve ser menor que o peso bruto!"));
    // Equal weights are accepted, so the refusal covers a net weight strictly above the gross one.
    // The dialog count staying at 1 shows that the second save raised no message.
    f.edPesoLiquido->setValue(1);
    f.btSalvar->click();
    EXPECT_EQ(dialogos.count(), 1);
    // One row in total: the accepted save wrote the item, and the refused one before it wrote
    // nothing.
    EXPECT_EQ(db().exec(QStringLiteral("select count(*) from nota_saida_item where id_nota_saida = :id"), Params{{"id", id}})
                  .field(0, 0)
                  .asInt(),
              1);
}

TEST_F(ItemSaidaTela, Cfop1917SetsCst40AndZeroesTheIcms)
{
    TfrmDetalheNotaSaidaItem f(nullptr, novaNota(1, 0), 0);
    f.show();
    digita(f.edIdMaterial, QStringLiteral("10"));
    // The product brought CST 20 and an ICMS of 0.45 (25 less 90 % is 2.50, at 18 %). Typing CFOP
    // 1917 must override both, and the CSOSN 102 as well.
    digita(f.edCfop, QStringLiteral("1917"));
    EXPECT_EQ(f.edCst->text(), QStringLiteral("40"));
    EXPECT_EQ(f.edCsosn->text(), QStringLiteral("400"));
    EXPECT_EQ(Currency::fromString(f.edValorIcms->text()), Currency());
    // An unknown CFOP is reported and the field is cleared, so no unknown code is left behind in
    // the item.
    digita(f.edCfop, QStringLiteral("9999"));
    EXPECT_EQ(dialogos.shown().last().text, QStringLiteral("CFOP não encontrada(o)!"));
    EXPECT_TRUE(f.edCfop->text().isEmpty());
}

TEST_F(ItemSaidaTela, ProductLookupSearchesTheActiveProductsAsTheNameIsTyped)
{
    TfrmDetalheNotaSaidaItem f(nullptr, novaNota(1, 0), 0);
    f.show();
    testsupport::BuscaDigitada visto;
    // The answer is queued before the click because the lookup is answered while the click is
    // still running. What the lookup listed is collected in visto.
    testsupport::respondeBuscaDigitada(dialogos, 1, QStringLiteral("m"), 0, QString(), visto);
    // The button is found by its object name. findChild returns null when the name doesn't match,
    // so renaming the button would crash the test here instead of failing an expectation.
    f.findChild<QPushButton *>(QStringLiteral("btBuscaMaterial"))->click();
    // The lookup opens with no rows listed; the products appear once text has been typed.
    EXPECT_EQ(visto.aoAbrir, 0);
    EXPECT_TRUE(visto.listados.isEmpty()); // MESA VELHA is inactive
    testsupport::respondeBuscaDigitada(dialogos, 1, QStringLiteral("ca"), 0, QStringLiteral("10"), visto);
    f.findChild<QPushButton *>(QStringLiteral("btBuscaMaterial"))->click();
    EXPECT_EQ(visto.listados, QStringList{QStringLiteral("10")});
    // A chosen row has the same effect as a typed code: the id goes into the field and the
    // product's data is loaded.
    EXPECT_EQ(f.edIdMaterial->text(), QStringLiteral("10"));
    EXPECT_EQ(f.edDescricao->text(), QStringLiteral("CADEIRA"));
}

TEST_F(ItemSaidaTela, CodeLookupWritesTheChosenCodeWithItsDescription)
{
    TfrmDetalheNotaSaidaItem f(nullptr, novaNota(1, 0), 0);
    f.show();
    // This runs inside the click below. The static_cast relies on the dialog opened being the
    // record lookup. Setting Tag to 1 together with valor_retorno, and returning Accepted, stands
    // for a user choosing a row.
    dialogos.answerDialog([](QDialog *d) {
        auto *b = static_cast<core::TfrmBuscaRegistro *>(d);
        EXPECT_EQ(b->cbCampoFiltro->currentText(), QStringLiteral("Descrição"));
        b->Tag = 1;
        b->valor_retorno = 41;
        return int(QDialog::Accepted);
    });
    f.findChild<QPushButton *>(QStringLiteral("btBuscaCST"))->click();
    EXPECT_EQ(f.edCst->text(), QStringLiteral("41"));
    // Just checked for being filled, because the CST descriptions are not seeded by this fixture
    // and their wording belongs to the database.
    EXPECT_FALSE(f.edCstDescricao->text().isEmpty());
    digita(f.edCst, QStringLiteral("7"));
    EXPECT_EQ(dialogos.shown().last().text, QStringLiteral("CST não encontrada(o)!"));
    EXPECT_TRUE(f.edCst->text().isEmpty());
}

// Every whole-number lookup key refuses other text, keeping what it held.
TEST_F(ItemSaidaTela, EveryNumericCodeKeyRefusesOtherText)
{
    TfrmDetalheNotaSaidaItem f(nullptr, novaNota(1, 0), 0);
    f.show();
    // The product is loaded first so that the keys hold real codes, and "unchanged" below means
    // more than "still empty".
    digita(f.edIdMaterial, QStringLiteral("10"));
    for (QLineEdit *e : {f.edIdMaterial, f.edCst, f.edCsosn, f.edCstPis, f.edCstCofins}) {
        dialogos.clear();
        const QString antes = e->text();
        // The text begins with a digit on purpose: a conversion that stopped at the first letter
        // would accept it as 2.
        digita(e, QStringLiteral("2B"));
        ASSERT_EQ(dialogos.count(), 1) << e->objectName().toStdString();
        EXPECT_EQ(dialogos.shown()[0].text, QStringLiteral("Código inválido!"));
        EXPECT_EQ(e->text(), antes);
    }
    // The refused product code did not reload or clear the product either.
    EXPECT_EQ(f.edDescricao->text(), QStringLiteral("CADEIRA"));
}

// Rates and amounts are read in the locale's form with the column's two decimals and no minus: a text that does not
// read is refused naming the field (its caption), stays in the field, and the item is not saved.
TEST_F(ItemSaidaTela, RatesAndAmountsThatDoNotReadAreRefusedNamingTheFieldAndNothingIsSaved)
{
    const int id = novaNota(1, 0);
    TfrmDetalheNotaSaidaItem f(nullptr, id, 0);
    f.show();
    digita(f.edIdMaterial, QStringLiteral("10"));
    // Builds the expected message from the typed text and the field's caption. Both go into one
    // arg call, which fills the two markers in a single pass, so the inserted text is not scanned
    // for markers.
    const auto invalido = [](const char *texto, const char *campo) {
        return QStringLiteral("\"%1\" não é um valor válido para \"%2\". Digite só números, com vírgula antes das casas "
                              "decimais (ex.: 1.234,56).")
            .arg(QString::fromUtf8(texto), QString::fromUtf8(campo));
    };
    // Covers three kinds of refusal: unreadable text, a minus sign, and more than two decimals.
    // "1.5" is unreadable because the decimal mark is the comma, and 0,005 is refused rather than
    // rounded.
    const struct {
        QLineEdit *campo;
        const char *texto;
        QString mensagem;
    } casos[] = {
        {f.edIcmsAliq, "abc", invalido("abc", "ICMS %")},
        {f.edIcmsAliq, "1,2,3", invalido("1,2,3", "ICMS %")},
        {f.edIcmsAliq, "-5,00", QStringLiteral("\"ICMS %\" não aceita valor negativo.")},
        {f.edIcmsAliq, "0,005", QStringLiteral("\"ICMS %\" aceita no máximo 2 casas decimais.")},
        {f.edDesconto, "abc", invalido("abc", "Desconto")},
        {f.edDesconto, "1.5", invalido("1.5", "Desconto")},
        {f.edDespesas, "-5,00", QStringLiteral("\"Despesas\" não aceita valor negativo.")},
        {f.edIpiAliq, "0,005", QStringLiteral("\"IPI %\" aceita no máximo 2 casas decimais.")},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.texto);
        // Kept so the field can be restored at the end of the round. Otherwise the bad text would
        // still be there in the next case, and the save could stop at the wrong field.
        const QString antes = c.campo->text();
        dialogos.clear();
        digita(c.campo, QString::fromUtf8(c.texto));
        ASSERT_EQ(dialogos.count(), 1);
        EXPECT_EQ(dialogos.shown()[0].text, c.mensagem);
        EXPECT_EQ(c.campo->text(), QString::fromUtf8(c.texto)); // the text typed stays
        dialogos.clear();
        // Saving checks the fields again by itself, so leaving a bad field and then pressing save
        // gives the same message a second time.
        f.btSalvar->click();
        ASSERT_EQ(dialogos.count(), 1);
        EXPECT_EQ(dialogos.shown()[0].text, c.mensagem);
        EXPECT_EQ(db().exec(QStringLiteral("select count(*) from nota_saida_item where id_nota_saida = :id"), Params{{"id", id}})
                      .field(0, 0)
                      .asInt(),
                  0);
        c.campo->setText(antes);
    }
}

// Leaving the ICMS rate with no ICMS value yet gives the value from the rate and the base typed.
TEST_F(ItemSaidaTela, LeavingTheIcmsRateFillsAnEmptyIcmsValue)
{
    nota.flag = false; // no automatic calculation: the value stays 0 until the rate is left
    TfrmDetalheNotaSaidaItem f(nullptr, novaNota(1, 0), 0);
    f.show();
    digita(f.edIdMaterial, QStringLiteral("10"));
    digita(f.edBaseIcms, QStringLiteral("50,00"));
    EXPECT_EQ(f.edValorIcms->text(), QStringLiteral("0,00"));
    digita(f.edIcmsAliq, QStringLiteral("12,50"));
    EXPECT_TRUE(dialogos.shown().isEmpty()) << dialogos.texts().join('|').toStdString();
    // 12,5 % of the typed base of 50,00 is 6,25.
    EXPECT_EQ(f.edValorIcms->text(), QStringLiteral("6,25"));
    // 18 % of 50,00 would be 9,00, so the unchanged 6,25 shows that the rate fills the value just
    // while it is zero.
    digita(f.edIcmsAliq, QStringLiteral("18,00")); // a value already there stays
    EXPECT_EQ(f.edValorIcms->text(), QStringLiteral("6,25"));
}

TEST_F(ItemSaidaTela, EnterMovesToTheNextField)
{
    TfrmDetalheNotaSaidaItem f(nullptr, novaNota(1, 0), 0);
    f.show();
    f.activateWindow();
    f.edIdMaterial->setFocus();
    // focusWidget of the window gives the child that last took focus within it, so this does not
    // depend on the platform really activating the window.
    ASSERT_EQ(f.focusWidget(), f.edIdMaterial);
    QTest::keyClick(f.edIdMaterial, Qt::Key_Return);
    EXPECT_NE(f.focusWidget(), f.edIdMaterial);
    EXPECT_NE(f.focusWidget(), nullptr);
    EXPECT_TRUE(f.isVisible()); // Enter did not press the default button
    QWidget *segundo = f.focusWidget();
    // Key_Enter is the keypad key and Key_Return the main one. Qt reports them as different keys,
    // so both are tried.
    QTest::keyClick(segundo, Qt::Key_Enter);
    EXPECT_NE(f.focusWidget(), segundo);
}
