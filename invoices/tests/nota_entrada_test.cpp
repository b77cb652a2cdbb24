// The incoming invoice editor and its item editor: duplicate numbers within the issue year, the item kinds,
// the save checks and the launched (read-only) invoice.
#include "core/AppContext.h"
#include "core/Projeto.h"
#include "core/RegistroTelas.h"
#include "core/uBuscaRegistro.h"
#include "invoices/uDetalheNotaEntrada.h"
#include "invoices/uDetalheNotaFilhos.h"
#include "registers/Telas.h"
#include "registers/uDetalheProduto.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/Dinheiro.h"
#include "testsupport/RespostasDialogos.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <gtest/gtest.h>

using namespace invoices;
using core::Currency;
using core::Params;
using testsupport::db;

namespace {

using testsupport::M;

// Base of the incoming invoice tests. googletest builds a new object for each test, so the tests
// share only the database and the global project record, and SetUp puts both back to known values.
// The tests open the real editors on those rows, type through digita and read the result from the
// widgets, from dialogos or by SQL.
class NotaEntradaTela : public ::testing::Test {
protected:
    // The tests use the ids written here as literals: supplier 5, unit 1, product 10 with code
    // FAR, ingredient 77. Changing one of them here means changing the tests that type or expect
    // it.
    void SetUp() override
    {
        // Child rows go before the invoices, and the invoices before the registers they point to;
        // the inserts run the other way, with the unit before the product that uses it. Invoices
        // are deleted without a company filter, which lets a test count rows by number alone. The
        // product's 5 and the ingredient's 3.5 are the amounts the item tests expect back.
        db().execRaw(QStringLiteral(
            "delete from nota_entrada_item; delete from nota_entrada_duplicata; delete from nota_entrada_doc_referenciado; "
            "delete from nota_entrada; delete from materiais where emp_001 = 1; delete from composicao where id_empresa = 1; "
            "delete from unidades where emp_001 = 1; delete from fornecedor where id_empresa = 1; "
            "delete from cfop where cfop_codigo = '1102'; "
            "update empresas set crt_codigo = 3 where emp_001 = 1; "
            "insert into cfop (cfop_codigo, cfop_descricao) values ('1102','COMPRA'); "
            "insert into unidades (uni_001, emp_001, uni_002, uni_003) values (1, 1, 'QUILO', 'KG'); "
            "insert into fornecedor (id_fornecedor, id_empresa, nome_fantasia, razao_social, cnpj, id_situacao) values "
            "  (5, 1, 'ATACADO', 'ATACADO LTDA', '11222333000181', 4); "
            "insert into materiais (mat_001, emp_001, mat_003, mat_004, mat_008, uni_001, id_setor, ncm, sit_001) values "
            "  (10, 1, 'FARINHA', 'FAR', 5, 1, 1, '11010010', 4); "
            "insert into composicao (id_composicao, id_empresa, descricao, valor_custo, id_unidade, id_setor, id_situacao) "
            "  values (77, 1, 'FERMENTO', 3.5, 1, 1, 4)"));
        // The project record is global, so it is replaced as a whole before company and user are
        // set. Otherwise a value left by another test, such as user 10 of the product registration
        // test, would carry over.
        core::RecProj() = core::Projeto{};
        core::RecProj().iEmp = 1;
        core::RecProj().iUsuario = 7;
    }
    // Stores an invoice header straight by SQL, past the editor's checks, and gives back its
    // generated id. Status 0 opens for editing. The entry date is left out on purpose of the
    // insert, so the duplicate number test can tell this row from those the editor saved.
    int nota(int numero, const char *emissao, int situacao = 0)
    {
        // The date must be ISO text such as 2026-01-10; other forms give an invalid QDate.
        // Supplier 5 and CFOP 1102 must already exist, so SetUp has to run first.
        return db().exec(QStringLiteral("insert into nota_entrada (id_empresa, id_fornecedor, id_usuario, numero, "
                                        "data_emissao, cfop, id_situacao) values (1, 5, 7, :n, :d, '1102', :s) "
                                        "returning id_nota_entrada"),
                         Params{{"n", numero}, {"d", QDate::fromString(QString::fromLatin1(emissao), Qt::ISODate)},
                                {"s", situacao}})
            .field(0, 0)
            .asInt();
    }
    // setText alone does not emit editingFinished, and the lookups and checks hang on that signal.
    // Emitting it by hand acts as the user leaving the field.
    static void digita(QLineEdit *e, const QString &t)
    {
        e->setText(t);
        emit e->editingFinished();
    }
    // Records the dialogs the editors raise and gives the queued answers. The count grows until
    // clear() is called, so an expected count covers all that came before it in the test. As a
    // fixture member it outlives the editors, which are locals of the test body.
    testsupport::ScriptedDialogs dialogos;
};

} // namespace

TEST_F(NotaEntradaTela, DuplicateNumberWarnsOnlyWithinTheIssueYearAndStillSaves)
{
    // The first 123 is issued in 2025. The next two are issued in May and August 2026, so only the
    // last one meets the same number in its own year.
    nota(123, "2025-03-01");
    {
        // This editor lives in its own block and is destroyed before the second one opens, leaving
        // just its saved row behind.
        TfrmDetalheNotaFiscalEntrada f(nullptr, 7, 0);
        f.show();
        // Date and supplier are filled before the number, because the check made on leaving the
        // number compares against both.
        f.edDataEmissao->setDate(QDate(2026, 5, 1));
        digita(f.edCodFornecedor, QStringLiteral("5"));
        EXPECT_EQ(f.edNomeFornecedor->text(), QStringLiteral("ATACADO LTDA"));
        digita(f.edNumero, QStringLiteral("123"));
        digita(f.edCfop, QStringLiteral("1102"));
        EXPECT_TRUE(dialogos.shown().isEmpty()) << dialogos.texts().join('|').toStdString();
        f.btSalvar->click();
        EXPECT_TRUE(dialogos.shown().isEmpty()) << dialogos.texts().join('|').toStdString();
    }
    TfrmDetalheNotaFiscalEntrada f(nullptr, 7, 0);
    f.show();
    f.edDataEmissao->setDate(QDate(2026, 8, 1));
    digita(f.edCodFornecedor, QStringLiteral("5"));
    digita(f.edCfop, QStringLiteral("1102"));
    // The number comes last here, so the one expected warning can be tied to this field.
    digita(f.edNumero, QStringLiteral("123"));
    ASSERT_EQ(dialogos.count(), 1);
    EXPECT_EQ(dialogos.shown()[0].text, QStringLiteral("Já existe uma nota com esse número para este fornecedor!"));
    // The count stays at 1: saving does not repeat the warning, and the row count below shows that
    // the warning did not stop the save either.
    f.btSalvar->click();
    EXPECT_EQ(dialogos.count(), 1);
    // The first count takes the seeded row and the two saved ones, 3 in all. The filtered count
    // leaves out the seeded row, which nota() wrote with no entry date, and gives 2.
    const core::Result r = db().exec(QStringLiteral("select count(*), count(*) filter (where data_entrada = current_date) "
                                                    "from nota_entrada where numero = 123"));
    EXPECT_EQ(r.field(0, 0).asInt(), 3);
    EXPECT_EQ(r.field(0, 1).asInt(), 2); // saved without an entry date: today
}

TEST_F(NotaEntradaTela, LaunchedInvoiceOpensReadOnly)
{
    // Status 1 is what locks the window; the other tests open the same kind of row with status 0.
    // The save button, an item button, an installment button and a header field are sampled.
    TfrmDetalheNotaFiscalEntrada f(nullptr, 7, nota(9, "2026-01-10", 1));
    f.show();
    EXPECT_FALSE(f.btSalvar->isEnabled());
    EXPECT_FALSE(f.btAdicionarItem->isEnabled());
    EXPECT_FALSE(f.btRemoverDuplicata->isEnabled());
    EXPECT_FALSE(f.edNumero->isEnabled());
}

TEST_F(NotaEntradaTela, ItemByProductCodeAndTheSaveChecks)
{
    const int id = nota(9, "2026-01-10");
    // The second argument is the invoice that will own the item, and the 0 opens a new item
    // instead of a stored one.
    TfrmDetalheNotaEntradaItem f(nullptr, id, 0);
    f.show();
    EXPECT_TRUE(f.rbProduto->isChecked());
    // The field takes the product's code FAR, not its id 10. The lookup brings the description and
    // the unit's short form KG. The product row sets no CFOP, so 1102 is the one nota() wrote on
    // the header.
    digita(f.edCodigoMaterial, QStringLiteral("FAR"));
    EXPECT_EQ(f.edDescricao->text(), QStringLiteral("FARINHA"));
    EXPECT_EQ(f.edCfop->text(), QStringLiteral("1102"));
    EXPECT_EQ(f.edUnidade->text(), QStringLiteral("KG"));
    // A discount of 1 and expenses of 1 are each accepted on leaving the field; the clash is
    // reported on saving.
    digita(f.edDesconto, QStringLiteral("1"));
    digita(f.edDespesas, QStringLiteral("1"));
    f.btSalvar->click();
    ASSERT_EQ(dialogos.count(), 1);
    EXPECT_EQ(dialogos.shown()[0].text, QStringLiteral("Não é possível informar desconto e acréscimo simultaneamente no item!"));
    // With the expenses back at zero the same window saves, and the count staying at 1 proves that
    // no second message came up.
    digita(f.edDespesas, QStringLiteral("0"));
    f.btSalvar->click();
    EXPECT_EQ(dialogos.count(), 1) << dialogos.texts().join('|').toStdString();
    const core::Result r = db().exec(QStringLiteral("select id_material, tipo_item, valor_total, descricao_fornecedor "
                                                    "from nota_entrada_item where id_nota_entrada = :id"),
                                     Params{{"id", id}});
    // The row count is asserted first, since the fields below can only be read if the item was
    // stored.
    ASSERT_EQ(r.rowCount(), 1);
    EXPECT_EQ(r.field(0, 0).asInt(), 10);
    // Product price 5 less the discount of 1 gives 4.
    EXPECT_EQ(r.field(0, 2).asCurrency(), M("4"));
    EXPECT_EQ(r.field(0, 3).asString(), QStringLiteral("FARINHA"));
}

TEST_F(NotaEntradaTela, ProductLookupSearchesAsTheNameIsTyped)
{
    TfrmDetalheNotaEntradaItem f(nullptr, nota(9, "2026-01-10"), 0);
    f.show();
    testsupport::BuscaDigitada visto;
    // The answer is queued before the click, because the click does not return until the search
    // window closes. What the window listed is kept in visto and read afterwards. The text is
    // typed in lower case and still finds the row stored in upper case.
    testsupport::respondeBuscaDigitada(dialogos, 1, QStringLiteral("fa"), 0, QStringLiteral("FAR"), visto);
    f.btBuscaMaterial->click();
    EXPECT_EQ(visto.aoAbrir, 0); // the catalogue is not listed before something is typed
    EXPECT_EQ(visto.listados, QStringList{QStringLiteral("FAR")});
    EXPECT_EQ(f.edCodigoMaterial->text(), QStringLiteral("FAR"));
    EXPECT_EQ(f.edDescricao->text(), QStringLiteral("FARINHA"));
}

TEST_F(NotaEntradaTela, IngredientItemIsSavedWithoutAProduct)
{
    const int id = nota(9, "2026-01-10");
    TfrmDetalheNotaEntradaItem f(nullptr, id, 0);
    f.show();
    // Picking a product first leaves its data in the editor, so the null id_material checked at
    // the end shows that changing the kind drops it.
    digita(f.edCodigoMaterial, QStringLiteral("FAR")); // a product chosen first, then the kind changed
    f.rbComposicao->click();
    // The handler receives the open search window and acts for the user, and its return value
    // becomes the dialog's result. It has to be queued before the button is clicked.
    dialogos.answerDialog([](QDialog *d) {
        auto *b = static_cast<core::TfrmBuscaRegistro *>(d);
        EXPECT_EQ(b->cbCampoFiltro->currentText(), QStringLiteral("Descrição"));
        // Tag and valor_retorno are set by hand as if a row had been picked, here the ingredient
        // with id 77.
        b->Tag = 1;
        b->valor_retorno = 77;
        return int(QDialog::Accepted);
    });
    f.btBuscaComposicao->click();
    EXPECT_EQ(f.edDescricao->text(), QStringLiteral("FERMENTO"));
    EXPECT_EQ(f.edCodigoMaterial->text(), QStringLiteral("77"));
    // The code field is shared by both kinds. It now holds 77, and leaving it must not search for
    // a product with that code, which would raise a message and lift the count to 2.
    emit f.edCodigoMaterial->editingFinished(); // the ingredient's id never starts the product lookup
    EXPECT_EQ(dialogos.count(), 1); // only the lookup
    // Forgets the lookup dialog, so the next check sees only what the save raises.
    dialogos.clear();
    f.btSalvar->click();
    EXPECT_TRUE(dialogos.shown().isEmpty()) << dialogos.texts().join('|').toStdString();
    const core::Result r = db().exec(QStringLiteral("select id_material, id_composicao, tipo_item, valor_unitario "
                                                    "from nota_entrada_item where id_nota_entrada = :id"),
                                     Params{{"id", id}});
    ASSERT_EQ(r.rowCount(), 1);
    // An ingredient item has no product id, carries its own id and kind C, and takes its unit
    // price from the ingredient's cost of 3.5.
    EXPECT_TRUE(r.field(0, 0).isNull());
    EXPECT_EQ(r.field(0, 1).asInt(), 77);
    EXPECT_EQ(r.field(0, 2).asString(), QStringLiteral("C"));
    EXPECT_EQ(r.field(0, 3).asCurrency(), M("3.50"));
}

TEST_F(NotaEntradaTela, ItemOfKindProductNeedsAProduct)
{
    TfrmDetalheNotaEntradaItem f(nullptr, nota(9, "2026-01-10"), 0);
    f.show();
    // Description and unit are set without editingFinished, so no lookup runs. The product is then
    // the only thing the save finds missing.
    f.edDescricao->setText(QStringLiteral("AVULSO"));
    f.edUnidade->setText(QStringLiteral("UN"));
    f.btSalvar->click();
    ASSERT_EQ(dialogos.count(), 1);
    EXPECT_EQ(dialogos.shown()[0].text, QStringLiteral("Não foi informado o material!"));
}

TEST_F(NotaEntradaTela, RegisteringAProductFillsItsCode)
{
    // The product editor needs a user with access to products, a category to choose and a stock
    // sector. SetUp does not clear the sector table, hence the insert that tolerates an existing
    // row.
    db().execRaw(QStringLiteral(
        "delete from usuarios where usu_001 = 10; delete from categoria where emp_001 = 1; "
        "insert into usuarios (usu_001, usu_002, usu_003, sit_001, b_acesso_produtos) values (10, 'MARIA', 'MARIA', 4, true); "
        "insert into categoria (cat_001, emp_001, cat_002) values (1, 1, 'MERCEARIA'); "
        "insert into setor_estoque (id_setor, id_empresa, descricao) values (1, 1, 'ALMOXARIFADO') on conflict do nothing"));
    // From here on the current user is the one just created with product access, not the 7 from
    // SetUp.
    core::RecProj().iUsuario = 10;
    // The registry is emptied before it is filled, so entries left by other tests do not mix with
    // these. It must be ready before the button below asks for the product editor.
    core::limpaRegistroTelas();
    registers::registraTelas();
    TfrmDetalheNotaEntradaItem f(nullptr, nota(9, "2026-01-10"), 0);
    f.show();
    dialogos.answerDialog([](QDialog *d) {
        // The cast gives null for any other dialog. ASSERT cannot be used in a lambda that returns
        // int, so the explicit return keeps the lines below from using a null pointer.
        auto *p = qobject_cast<registers::TfrmDetalheProduto *>(d);
        EXPECT_NE(p, nullptr);
        if (!p)
            return int(QDialog::Rejected);
        p->edDescricao->setText(QStringLiteral("ACUCAR"));
        p->edCodigo->setText(QStringLiteral("ACU"));
        // Category and unit are chosen by the id held in the list, so the order of the entries
        // does not matter.
        p->cbCategoria->setCurrentIndex(p->cbCategoria->findData(1));
        p->cbUnidade->setCurrentIndex(p->cbUnidade->findData(1));
        p->edVenda->setText(QStringLiteral("4,00"));
        p->btSalvar->click();
        return int(QDialog::Accepted);
    });
    // Runs the handler above to its end. Only then are the new code and description back in the
    // item editor.
    f.btCadastrarProduto->click();
    EXPECT_EQ(f.edCodigoMaterial->text(), QStringLiteral("ACU")) << dialogos.texts().join('|').toStdString();
    EXPECT_EQ(f.edDescricao->text(), QStringLiteral("ACUCAR"));
    // focusWidget gives the child that last took the focus even when the window is not active, so
    // the check does not depend on the desktop.
    EXPECT_EQ(f.focusWidget(), f.edQuantidade);
}

TEST_F(NotaEntradaTela, AlterarChangesTheSelectedDocumentAndInstallment)
{
    const int id = nota(9, "2026-01-10");
    // Two installments are needed to show that the selected one is edited; with one row, an editor
    // that took the first would pass too.
    db().exec(QStringLiteral("insert into nota_entrada_duplicata (id_nota_entrada, id_empresa, item, numero_duplicata, "
                             "data_vencimento, valor, id_situacao) values (:id, 1, 1, '9/1', '2026-02-10', 30, 4), "
                             "(:id, 1, 2, '9/2', '2026-03-10', 20, 4)"),
              Params{{"id", id}});
    db().exec(QStringLiteral("insert into nota_entrada_doc_referenciado (id_nota_entrada, id_empresa, item, tipo_doc, "
                             "numero_ecf, numero_cupom_ecf, id_situacao) values (:id, 1, 1, 'ECF', 1, 10, 4)"),
              Params{{"id", id}});
    TfrmDetalheNotaFiscalEntrada f(nullptr, 7, id);
    f.show();
    // Row 1 counts from zero and is installment 9/2. The handler checks that number before it
    // changes the value.
    f.grDuplicatas->setCurrentIndex(f.qrDuplicatas->index(1, 0));
    dialogos.answerDialog([](QDialog *d) {
        auto *p = qobject_cast<TfrmDetalheNotaEntradaDuplicata *>(d);
        EXPECT_NE(p, nullptr);
        if (!p)
            return int(QDialog::Rejected);
        EXPECT_EQ(p->edNumero->text(), QStringLiteral("9/2"));
        p->edValor->setText(QStringLiteral("25,00"));
        p->btSalvar->click();
        return int(QDialog::Accepted);
    });
    f.btEditarDuplicata->click();
    dialogos.answerDialog([](QDialog *d) {
        auto *p = qobject_cast<TfrmDetalheNotaEntradaDocReferenciado *>(d);
        EXPECT_NE(p, nullptr);
        if (!p)
            return int(QDialog::Rejected);
        EXPECT_EQ(p->edNumeroCupom->text(), QStringLiteral("10"));
        p->edNumeroCupom->setText(QStringLiteral("11"));
        p->btSalvar->click();
        return int(QDialog::Accepted);
    });
    f.btEditarDoc->click();
    // The two dialogs are the two editors; any message box would raise the count.
    EXPECT_EQ(dialogos.count(), 2) << dialogos.texts().join('|').toStdString();
    // Ordering by item makes the text predictable: 30.00 untouched, then 20 changed to 25.00. The
    // second subquery must give a single row, so the statement would fail if the edit had added a
    // document instead of changing it.
    const core::Result r = db().exec(
        QStringLiteral("select (select string_agg(valor::text, ',' order by item) from nota_entrada_duplicata "
                       " where id_nota_entrada = :id), "
                       "(select numero_cupom_ecf from nota_entrada_doc_referenciado where id_nota_entrada = :id)"),
        Params{{"id", id}});
    EXPECT_EQ(r.field(0, 0).asString(), QStringLiteral("30.00,25.00"));
    EXPECT_EQ(r.field(0, 1).asInt(), 11);
}

TEST_F(NotaEntradaTela, CarrierTabShowsTheCarrierAndStoresTheVolumes)
{
    // A carrier is a row of the supplier table. SetUp clears that table for the company, so id 6
    // is free.
    db().execRaw(QStringLiteral("insert into fornecedor (id_fornecedor, id_empresa, nome_fantasia, razao_social, cnpj, "
                                "inscricao_estadual, id_situacao) values (6, 1, 'RAPIDO', 'RAPIDO LTDA', '99888777000166', "
                                "'123', 4)"));
    const int id = nota(9, "2026-01-10");
    TfrmDetalheNotaFiscalEntrada f(nullptr, 7, id);
    f.show();
    // The carrier is shown by its trade name RAPIDO, while the supplier field in the duplicate
    // number test shows the company name ATACADO LTDA.
    digita(f.transp.edCodTransportador, QStringLiteral("6"));
    EXPECT_EQ(f.transp.edNomeTransportador->text(), QStringLiteral("RAPIDO"));
    EXPECT_EQ(f.transp.edCnpjTransportador->text(), QStringLiteral("99888777000166"));
    EXPECT_EQ(f.transp.edIeTransportador->text(), QStringLiteral("123"));
    f.transp.edEspecie->setText(QStringLiteral("CAIXA"));
    // Typed with a comma and three decimals, and read back below as 12.500. These fields are set
    // without editingFinished, so the save has to read them itself.
    f.transp.edPesoBruto->setText(QStringLiteral("12,500"));
    f.transp.edPlaca->setText(QStringLiteral("ABC1D23"));
    f.transp.cbModalidade->setCurrentIndex(f.transp.cbModalidade->findData(9));
    f.btSalvar->click();
    EXPECT_TRUE(dialogos.shown().isEmpty()) << dialogos.texts().join('|').toStdString();
    const core::Result r = db().exec(QStringLiteral("select id_transportador, transp_especie, transp_peso_bruto, "
                                                    "transp_placa_numero, transp_modalidade from nota_entrada "
                                                    "where id_nota_entrada = :id"),
                                     Params{{"id", id}});
    EXPECT_EQ(r.field(0, 0).asInt(), 6);
    EXPECT_EQ(r.field(0, 1).asString(), QStringLiteral("CAIXA"));
    EXPECT_EQ(r.field(0, 2).asString(), QStringLiteral("12.500"));
    EXPECT_EQ(r.field(0, 3).asString(), QStringLiteral("ABC1D23"));
    EXPECT_EQ(r.field(0, 4).asInt(), 9);

    TfrmDetalheNotaFiscalEntrada g(nullptr, 7, id);
    g.show();
    EXPECT_EQ(g.transp.edNomeTransportador->text(), QStringLiteral("RAPIDO")); // shown again on opening
    // An unknown but numeric code clears both the code and the name. A text that is not a number
    // is treated differently: the earlier value returns.
    digita(g.transp.edCodTransportador, QStringLiteral("5000"));
    ASSERT_EQ(dialogos.count(), 1);
    EXPECT_EQ(dialogos.shown()[0].text, QStringLiteral("Transportador (fornecedor) não encontrado!"));
    EXPECT_TRUE(g.transp.edCodTransportador->text().isEmpty());
    EXPECT_TRUE(g.transp.edNomeTransportador->text().isEmpty());
}

TEST_F(NotaEntradaTela, CfopLookupWritesTheChosenCfopWithItsDescription)
{
    TfrmDetalheNotaFiscalEntrada f(nullptr, 7, nota(9, "2026-01-10"));
    f.show();
    // The note already holds 1102, so the field is emptied first; otherwise the check below would
    // pass without the lookup doing anything.
    digita(f.edCfop, QString());
    dialogos.answerDialog([](QDialog *d) {
        auto *b = static_cast<core::TfrmBuscaRegistro *>(d);
        EXPECT_EQ(b->cbCampoFiltro->currentText(), QStringLiteral("CFOP"));
        b->Tag = 1;
        // The chosen value is the CFOP's text, while the ingredient lookup returns a numeric id.
        b->valor_retorno = QStringLiteral("1102");
        return int(QDialog::Accepted);
    });
    f.btBuscaCFOP->click();
    EXPECT_EQ(f.edCfop->text(), QStringLiteral("1102"));
    EXPECT_EQ(f.edCfopDescricao->text(), QStringLiteral("COMPRA"));
}

// A numeric lookup key typed as other text is refused and the previous value comes back.
TEST_F(NotaEntradaTela, NonNumericLookupKeysAreInvalidCodes)
{
    const int id = nota(9, "2026-01-10");
    TfrmDetalheNotaFiscalEntrada f(nullptr, 7, id);
    f.show();
    // The supplier field starts with 5 and the carrier field starts empty, so both a filled and an
    // empty previous value are covered.
    for (QLineEdit *e : {f.edCodFornecedor, f.transp.edCodTransportador}) {
        dialogos.clear();
        const QString antes = e->text();
        digita(e, QStringLiteral("12A"));
        ASSERT_EQ(dialogos.count(), 1) << e->objectName().toStdString();
        EXPECT_EQ(dialogos.shown()[0].text, QStringLiteral("Código inválido!"));
        EXPECT_EQ(e->text(), antes);
    }
    TfrmDetalheNotaEntradaItem i(nullptr, id, 0);
    i.show();
    // The ingredient id belongs to the ingredient kind, so the kind is switched before that field
    // is tried.
    i.rbComposicao->click();
    // These three are empty in a new item, so going back to the previous value means being empty
    // again.
    for (QLineEdit *e : {i.edIdComposicao, i.edCst, i.edCsosn}) {
        dialogos.clear();
        digita(e, QStringLiteral("x1"));
        ASSERT_EQ(dialogos.count(), 1) << e->objectName().toStdString();
        EXPECT_EQ(dialogos.shown()[0].text, QStringLiteral("Código inválido!"));
        EXPECT_TRUE(e->text().isEmpty());
    }
}

TEST_F(NotaEntradaTela, ItemCodesMissingFromTheirTablesAreClearedSilently)
{
    TfrmDetalheNotaEntradaItem f(nullptr, nota(9, "2026-01-10"), 0);
    f.show();
    // The codes are well formed but absent from their tables, which is why they are cleared with
    // no message, unlike a text such as x1.
    digita(f.edCfop, QStringLiteral("7777"));
    digita(f.edCst, QStringLiteral("98"));
    digita(f.edCsosn, QStringLiteral("999"));
    EXPECT_TRUE(dialogos.shown().isEmpty()) << dialogos.texts().join('|').toStdString();
    EXPECT_TRUE(f.edCfop->text().isEmpty());
    EXPECT_TRUE(f.edCst->text().isEmpty());
    EXPECT_TRUE(f.edCsosn->text().isEmpty());
    // Codes that do exist stay, so the clearing above is not blind. SetUp fills only the CFOP
    // table; CST 20 and CSOSN 102 have to be in the test database already.
    digita(f.edCfop, QStringLiteral("1102"));
    digita(f.edCst, QStringLiteral("20"));
    digita(f.edCsosn, QStringLiteral("102"));
    EXPECT_EQ(f.edCfop->text(), QStringLiteral("1102"));
    EXPECT_EQ(f.edCst->text(), QStringLiteral("20"));
    EXPECT_EQ(f.edCsosn->text(), QStringLiteral("102"));
}
