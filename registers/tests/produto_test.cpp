// The product edit form driven headless: new product, code uniqueness, the save checks, one transaction,
// delete or inactivate, Esc, and one scenario per page.
#include "registers/tests/cadastros_apoio.h"

#include "core/uBuscaRegistro.h"
#include "registers/uCategoria.h"
#include "registers/uDetalheProduto.h"
#include "testsupport/RespostasDialogos.h"

#include <QApplication>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QTimeEdit>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

using namespace core;
using namespace registers;
using apoio::db;
using cadastros::exec;
using cadastros::valor;

namespace {

// Gives every test an empty product catalogue, a user allowed to open products, and unit 1 and
// category 1 for the products to refer to. The dialogs a form shows are recorded and answered
// through dialogos, so nothing waits for a person.
class produto : public cadastros::Teste {
protected:
    void SetUp() override
    {
        cadastros::Teste::SetUp();
        // The tables are emptied because the tests rely on exact ids and on counts over a whole
        // table: the first new product must get id 1, and "select ... from materiais" must find a
        // single row.
        db().execRaw(QStringLiteral("truncate table materiais, promocao, materiais_opcional, materiais_combo, "
                                    "desc_tamanho_material, vendaitem, caixaitem, caixa, ibpt, cest, "
                                    "setor_estoque_material"));
        // The form refuses to open without this right; the access test takes it away again.
        exec(QStringLiteral("update usuarios set b_acesso_produtos = true where usu_001 = 10"));
        apoio::insereUnidade(1, 1, QStringLiteral("UNIDADE"), QStringLiteral("UN"));
        exec(QStringLiteral("insert into categoria (cat_001, emp_001, cat_002) values (1, 1, 'LANCHES')"));
        // The hook is static and outlives the forms, so a test that sets it would otherwise make
        // later new products start as combos.
        TfrmDetalheProduto::modoComboDaLista() = nullptr;
    }
    void TearDown() override
    {
        // Removes the fixed clock that the sales chart test installs, which would otherwise stay
        // in force for the tests that follow.
        setRelogio({});
        cadastros::Teste::TearDown();
    }

    // An active product of company 1.
    static void insere(int id, const QString &codigo, const QString &descricao, const char *venda = "10.00",
                       const char *custo = "0", const QString &extra = {})
    {
        // The fixed columns make a product that can be saved as it stands: category 1, unit 1,
        // sector 1, situation 4 (active) and default size M. Prices are passed as text, so they
        // reach the database exactly as written.
        exec(QStringLiteral("insert into materiais (mat_001, emp_001, mat_003, mat_004, mat_008, mat_012, cat_001, uni_001, "
                            "id_setor, sit_001, tamanho_padrao) values (:id, 1, :d, :c, :v, :custo, 1, 1, 1, 4, 'M')"),
             Params{{QStringLiteral("id"), id},
                    {QStringLiteral("d"), descricao},
                    {QStringLiteral("c"), codigo},
                    {QStringLiteral("v"), QString::fromLatin1(venda)},
                    {QStringLiteral("custo"), QString::fromLatin1(custo)}});
        // extra is SQL for the set clause, such as "utiliza_combo = true". It must not contain
        // markers like %1, since the second arg() call searches the text after extra has been put
        // in.
        if (!extra.isEmpty())
            exec(QStringLiteral("update materiais set %1 where mat_001 = %2 and emp_001 = 1").arg(extra).arg(id));
    }

    // The stored row as text, to see that nothing changed.
    static QString linha(int id)
    {
        // Casting the whole row to text covers each column at once, including those a test does
        // not mention, so one comparison is enough to prove that a refused save wrote nothing.
        return valor(QStringLiteral("select row(m.*)::text from materiais m where mat_001 = %1 and emp_001 = 1").arg(id)).toString();
    }

    // Fills what a new product lacks for a save. Code and sector are left out because the form
    // proposes them itself.
    static void preencheNovo(TfrmDetalheProduto &f, const QString &descricao)
    {
        f.edDescricao->setText(descricao);
        // findData returns -1 when category 1 is not in the list, which would leave nothing chosen
        // and make the save refuse the product.
        f.cbCategoria->setCurrentIndex(f.cbCategoria->findData(1));
        f.cbUnidade->setCurrentIndex(f.cbUnidade->findData(1));
        f.edVenda->setText(QStringLiteral("12,50"));
    }

    // setText does not emit editingFinished, so the test emits it to run what the form does when
    // the user leaves the field.
    static void sai(QLineEdit *e)
    {
        Q_EMIT e->editingFinished();
    }

    // Holds the texts of the dialogs since the last dialogos.clear(), in the order shown. Tests
    // clear it before the step whose messages they compare.
    QStringList mensagens() const { return dialogos.texts(); }
};

// Makes every insert or update of the table fail while it lives.
class Falha {
public:
    // Creates the function first, because the trigger refers to it. The trigger runs before each
    // inserted or updated row and raises an exception, so the database rejects the statement just
    // as it would in a real failure.
    explicit Falha(const QString &tabela) : m_tabela(tabela)
    {
        // "or replace" allows repeated use: the destructor drops the trigger but leaves the
        // function in place.
        db().execRaw(QStringLiteral("create or replace function falha_teste() returns trigger language plpgsql as $$ "
                                    "begin raise exception 'falha injetada'; end $$"));
        db().execRaw(QStringLiteral("create trigger falha_teste before insert or update on %1 for each row "
                                    "execute function falha_teste()").arg(tabela));
    }
    // Runs at the end of the scope, also when an assertion leaves the test early, so the table
    // accepts writes again afterwards.
    ~Falha() { db().execRaw(QStringLiteral("drop trigger if exists falha_teste on %1").arg(m_tabela)); }

private:
    // Kept for the destructor, which has to name the table to drop the trigger.
    QString m_tabela;
};

} // namespace

TEST_F(produto, NewProductGetsTheNextIdAsCodeActiveInSectorOne)
{
    {
        // Id 0 asks for a new product; any other number in these tests opens that product.
        TfrmDetalheProduto f(nullptr, 0);
        f.show();
        EXPECT_EQ(f.edId->text(), QStringLiteral("1"));
        EXPECT_EQ(f.edCodigo->text(), QStringLiteral("1"));
        EXPECT_TRUE(f.ckSituacao->isChecked());
        EXPECT_EQ(f.ckSituacao->text(), QStringLiteral("Produto Ativo"));
        EXPECT_EQ(f.cbSetor->currentData().toInt(), 1);
        EXPECT_EQ(f.qrProduto.state(), EstadoRegistro::Inserindo);
        EXPECT_FALSE(f.btNovo->isEnabled());
        EXPECT_TRUE(f.btSalvar->isEnabled());
        EXPECT_FALSE(f.btInserirItem->isEnabled()); // links only on a saved product
        // The spaces around the name are typed on purpose: the stored description below is
        // expected without them.
        preencheNovo(f, QStringLiteral("  X-BURGER "));
        f.btSalvar->click();
        EXPECT_TRUE(mensagens().isEmpty()) << mensagens().join(u'|').toStdString();
        EXPECT_EQ(f.qrProduto.state(), EstadoRegistro::Navegando);
        EXPECT_TRUE(f.lbUltimaAlteracao->text().startsWith(QStringLiteral("Última alteração desse produto foi em: ")));
    }
    // Read after the form is gone, so these are the values in the database and not those still
    // held by its widgets.
    const Result r = db().exec(QStringLiteral("select mat_003, mat_004, sit_001, id_setor, mtp_001, usu_001_1, "
                                              "b_cardapio_digital, servepessoas, tamanho_padrao, mat_008 from materiais"));
    // An assertion that stops the test, because the lines below read row 0.
    ASSERT_EQ(r.rowCount(), 1);
    EXPECT_EQ(r.field(0, 0).asString(), QStringLiteral("X-BURGER"));
    EXPECT_EQ(r.field(0, 1).asString(), QStringLiteral("1"));
    // Situation 4 is active; it comes from the form's initial state, as do the sector, the menu
    // flag, the one person served and the default size M, none of which was typed.
    EXPECT_EQ(r.field(0, 2).asInt(), 4);
    EXPECT_EQ(r.field(0, 3).asInt(), 1);
    EXPECT_EQ(r.field(0, 4).asInt(), 1);
    EXPECT_EQ(r.field(0, 5).asInt(), 10);
    EXPECT_TRUE(r.field(0, 6).asBool());
    EXPECT_EQ(r.field(0, 7).asString(), QStringLiteral("1"));
    EXPECT_EQ(r.field(0, 8).asString(), QStringLiteral("M"));
    EXPECT_EQ(r.field(0, 9).asCurrency(), Currency::fromString(QStringLiteral("12.50")));
    // The promotion row carries the new product's id.
    EXPECT_EQ(valor(QStringLiteral("select count(*) from promocao where id_material = 1 and id_empresa = 1")).toInt(), 1);

    // Id 7 and code 77 differ so that the source of the proposal shows: 8 follows the highest id,
    // not the highest code (78) and not the number of products (3).
    insere(7, QStringLiteral("77"), QStringLiteral("SUCO"));
    TfrmDetalheProduto g(nullptr, 0);
    g.show();
    EXPECT_EQ(g.edCodigo->text(), QStringLiteral("8"));
}

TEST_F(produto, DuplicateCodeOfANewProductIsEmptiedAndTheSaveAsksForACode)
{
    insere(1, QStringLiteral("ABC"), QStringLiteral("SUCO"));
    TfrmDetalheProduto f(nullptr, 0);
    f.show();
    preencheNovo(f, QStringLiteral("REFRI"));
    // Typed key by key instead of with setText, because the change to upper case is part of what
    // is tested here.
    f.edCodigo->clear();
    QTest::keyClicks(f.edCodigo, QStringLiteral("abc")); // the code is upper case
    EXPECT_EQ(f.edCodigo->text(), QStringLiteral("ABC"));
    sai(f.edCodigo);
    ASSERT_EQ(dialogos.count(), 1);
    EXPECT_EQ(dialogos.shown()[0].text, QStringLiteral("Este código já foi cadastrado para o produto: \r\n1 - SUCO"));
    EXPECT_EQ(dialogos.shown()[0].icon, MsgIcon::Information);
    // On a new product the duplicate is removed at once. The save that follows therefore meets an
    // empty code and complains about that, not about the duplicate.
    EXPECT_EQ(f.edCodigo->text(), QString());
    dialogos.clear();
    f.btSalvar->click();
    EXPECT_EQ(mensagens(), QStringList{QStringLiteral("Favor informar um código de referência.")});
    EXPECT_EQ(f.focusWidget(), f.edCodigo);
    // Still one row, the product inserted at the start.
    EXPECT_EQ(valor(QStringLiteral("select count(*) from materiais")).toInt(), 1);
}

TEST_F(produto, DuplicateCodeWhileEditingRefusesEverySaveUntilChanged)
{
    insere(1, QStringLiteral("ABC"), QStringLiteral("SUCO"));
    insere(2, QStringLiteral("XYZ"), QStringLiteral("REFRI"));
    TfrmDetalheProduto f(nullptr, 2);
    f.show();
    f.btEditar->click();
    f.edCodigo->setText(QStringLiteral("ABC"));
    sai(f.edCodigo);
    // Unlike on a new product, the field keeps the duplicate, so the save itself has to refuse it
    // again.
    EXPECT_EQ(f.edCodigo->text(), QStringLiteral("ABC")); // kept while editing
    // Two rounds, since the refusal must not be a warning that is given once and then let through.
    for (int i = 0; i < 2; ++i) {
        dialogos.clear();
        f.btSalvar->click();
        EXPECT_EQ(mensagens(), QStringList{QStringLiteral("Este código já foi cadastrado para o produto: \r\n1 - SUCO")});
        EXPECT_EQ(f.qrProduto.state(), EstadoRegistro::Editando);
    }
    EXPECT_EQ(valor(QStringLiteral("select mat_004 from materiais where mat_001 = 2")).toString(), QStringLiteral("XYZ"));
    f.edCodigo->setText(QStringLiteral("XYZ2"));
    dialogos.clear();
    f.btSalvar->click();
    EXPECT_TRUE(mensagens().isEmpty());
    EXPECT_EQ(valor(QStringLiteral("select mat_004 from materiais where mat_001 = 2")).toString(), QStringLiteral("XYZ2"));
}

TEST_F(produto, EachSaveCheckShowsItsMessageAndWritesNothing)
{
    // One way to make a save fail: quebra spoils a single field of an otherwise valid edit,
    // mensagem is the one text expected, and foco names the widget that must receive the focus.
    struct Caso {
        const char *mensagem;
        std::function<void(TfrmDetalheProduto &)> quebra;
        std::function<QWidget *(TfrmDetalheProduto &)> foco;
    };
    const Caso casos[] = {
        {"Este código já foi cadastrado para o produto: \r\n1 - SUCO",
         [](TfrmDetalheProduto &f) { f.edCodigo->setText(QStringLiteral("ABC")); }, [](auto &f) { return f.edCodigo; }},
        {"Favor informar um código de referência.", [](TfrmDetalheProduto &f) { f.edCodigo->setText(QStringLiteral("   ")); },
         [](auto &f) { return f.edCodigo; }},
        {"Favor informar a Descrição.", [](TfrmDetalheProduto &f) { f.edDescricao->setText(QStringLiteral("  ")); },
         [](auto &f) { return f.edDescricao; }},
        {"Esse Material já foi cadastrado.",
         [](TfrmDetalheProduto &f) {
             // Puts the same mat_002 on both products in the database. The form read its row
             // earlier, so the value is also set in its record; otherwise it would still hold the
             // old one and there would be no duplicate to find.
             exec(QStringLiteral("update materiais set mat_002 = 'S1'"));
             f.qrProduto.setValue(QStringLiteral("mat_002"), QStringLiteral("S1")); // as read
         },
         [](auto &f) { return f.edCodigo; }},
        {"Favor informar um Valor Unitário.", [](TfrmDetalheProduto &f) { f.edVenda->clear(); }, [](auto &f) { return f.edVenda; }},
        {"Favor informar a categoria.", [](TfrmDetalheProduto &f) { f.cbCategoria->setCurrentIndex(-1); },
         [](auto &f) { return f.cbCategoria; }},
        {"Favor informar uma Unidade.", [](TfrmDetalheProduto &f) { f.cbUnidade->setCurrentIndex(-1); },
         [](auto &f) { return f.cbUnidade; }},
        {"Favor informar o setor.", [](TfrmDetalheProduto &f) { f.cbSetor->setCurrentIndex(-1); },
         [](auto &f) { return f.cbSetor; }},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.mensagem);
        // Each case starts from the same two rows, because one of them changes the table itself.
        db().execRaw(QStringLiteral("truncate table materiais"));
        insere(1, QStringLiteral("ABC"), QStringLiteral("SUCO"));
        insere(2, QStringLiteral("XYZ"), QStringLiteral("REFRI"));
        TfrmDetalheProduto f(nullptr, 2);
        f.show();
        QApplication::setActiveWindow(&f);
        f.btEditar->click();
        // A valid change next to the broken one. If the save got past the check, this description
        // would reach the row and the comparison with antes would fail.
        f.edDescricao->setText(QStringLiteral("REFRIGERANTE"));
        c.quebra(f);
        // Taken after quebra, since the mat_002 case updates the row there; taken earlier, it
        // would differ without any save.
        const QString antes = linha(2);
        dialogos.clear();
        f.btSalvar->click();
        EXPECT_EQ(mensagens(), QStringList{QString::fromUtf8(c.mensagem)});
        // shown()[0] exists only if a dialog came up; a wrong count has already been reported by
        // the line above.
        if (dialogos.count() == 1) {
            EXPECT_EQ(dialogos.shown()[0].title, QStringLiteral("Atenção"));
            EXPECT_EQ(dialogos.shown()[0].icon, MsgIcon::Information);
        }
        EXPECT_EQ(f.focusWidget(), c.foco(f));
        EXPECT_EQ(linha(2), antes);
        EXPECT_EQ(f.qrProduto.state(), EstadoRegistro::Editando);
    }
}

TEST_F(produto, SavingAnInactiveProductAsksToReactivateIt)
{
    insere(1, QStringLiteral("A"), QStringLiteral("SUCO"));
    TfrmDetalheProduto f(nullptr, 1);
    f.show();
    f.btEditar->click();
    // Answers are queued before the click that needs them, because the dialog is shown and
    // answered within click().
    dialogos.answer(MsgResult::Yes); // inactivate
    f.ckSituacao->click();
    EXPECT_EQ(f.ckSituacao->text(), QStringLiteral("Produto Inativo"));
    EXPECT_FALSE(f.ckSituacao->isChecked());
    // Refusing the reactivation does not stop the save: the product is stored with situation 3,
    // inactive.
    dialogos.answer(MsgResult::No); // do not reactivate
    f.btSalvar->click();
    ASSERT_EQ(dialogos.count(), 2);
    EXPECT_EQ(dialogos.shown()[0].text,
              QStringLiteral("Deseja realmente inativar o produto? Se inativar não será possível fazer venda nesse produto."));
    EXPECT_EQ(dialogos.shown()[1].text, QStringLiteral("Produto encontra-se desativado deseja ativa-lo?"));
    EXPECT_EQ(valor(QStringLiteral("select sit_001 from materiais where mat_001 = 1")).toInt(), 3);
    f.btEditar->click();
    f.edDescricao->setText(QStringLiteral("SUCO DE UVA"));
    // The same question on the next save, now answered with yes: the situation goes back to 4 in
    // the same write as the new description, and the check box follows.
    dialogos.answer(MsgResult::Yes);
    f.btSalvar->click();
    // Both columns are joined into one text, situation first, so a single comparison covers them.
    EXPECT_EQ(valor(QStringLiteral("select sit_001 || mat_003 from materiais where mat_001 = 1")).toString(),
              QStringLiteral("4SUCO DE UVA"));
    EXPECT_TRUE(f.ckSituacao->isChecked());
}

TEST_F(produto, DeletingAProductUsedByASaleOffersInactivation)
{
    insere(1, QStringLiteral("A"), QStringLiteral("SUCO"));
    insere(2, QStringLiteral("B"), QStringLiteral("AGUA"));
    // A sale item that uses product 1, which is what makes its deletion fail and leads to the
    // offer to inactivate it.
    exec(QStringLiteral("insert into vendaitem (emp_001, ven_001, ite_001, mat_001) values (1, 1, 1, 1)"));
    {
        TfrmDetalheProduto f(nullptr, 1);
        f.show();
        dialogos.answer(MsgResult::Yes); // confirm
        // Two questions come in a row: the confirmation and, after the failed deletion, the offer.
        // With no to the second one the product stays active.
        dialogos.answer(MsgResult::No);  // do not inactivate
        f.btExcluir->click();
        ASSERT_EQ(dialogos.count(), 2);
        EXPECT_EQ(dialogos.shown()[1].text, QStringLiteral("Erro ao excluir o registro. A exclusão não é possível caso o item "
                                                           "já tenha sido usado no sistema. Gostaria de inativar o item?"));
        EXPECT_EQ(dialogos.shown()[1].icon, MsgIcon::Error);
        EXPECT_EQ(valor(QStringLiteral("select sit_001 from materiais where mat_001 = 1")).toInt(), 4);
        // The record is closed although the product still exists, so of the four buttons checked
        // here only the one for a new product stays enabled.
        EXPECT_FALSE(f.qrProduto.isOpen());
        EXPECT_TRUE(f.btNovo->isEnabled());
        EXPECT_FALSE(f.btEditar->isEnabled());
        EXPECT_FALSE(f.btExcluir->isEnabled());
        EXPECT_FALSE(f.btSalvar->isEnabled());
    }
    {
        TfrmDetalheProduto f(nullptr, 1);
        f.show();
        dialogos.answer(MsgResult::Yes);
        // Yes to the offer sets situation 3 and keeps the row, so the sale item still has its
        // product.
        dialogos.answer(MsgResult::Yes);
        f.btExcluir->click();
        EXPECT_EQ(valor(QStringLiteral("select sit_001 from materiais where mat_001 = 1")).toInt(), 3);
        EXPECT_FALSE(f.qrProduto.isOpen());
    }
    // An unused product is deleted with its promotion row.
    exec(QStringLiteral("insert into promocao (id_empresa, id_material) values (1, 2)"));
    TfrmDetalheProduto f(nullptr, 2);
    f.show();
    dialogos.answer(MsgResult::Yes);
    f.btExcluir->click();
    EXPECT_EQ(valor(QStringLiteral("select count(*) from materiais where mat_001 = 2")).toInt(), 0);
    EXPECT_EQ(valor(QStringLiteral("select count(*) from promocao where id_material = 2")).toInt(), 0);
}

TEST_F(produto, EscWhileEditingKeepsTheFormOpen)
{
    insere(1, QStringLiteral("A"), QStringLiteral("SUCO"));
    TfrmDetalheProduto f(nullptr, 1);
    f.show();
    f.btEditar->click();
    // Esc during an edit shows a notice and leaves the window open, so typed values are not lost.
    // After btCancelar the same key closes it.
    QTest::keyClick(&f, Qt::Key_Escape);
    EXPECT_TRUE(f.isVisible());
    ASSERT_EQ(dialogos.count(), 1);
    EXPECT_EQ(dialogos.shown()[0].text, QStringLiteral("Tabela em modo de Edição/Inserção"));
    EXPECT_EQ(dialogos.shown()[0].title, QStringLiteral("Vantora"));
    f.btCancelar->click();
    QTest::keyClick(&f, Qt::Key_Escape);
    EXPECT_FALSE(f.isVisible());
}

TEST_F(produto, AFailedPromotionWriteLeavesTheProductAndTheSizeNamesAsTheyWere)
{
    insere(1, QStringLiteral("A"), QStringLiteral("SUCO"));
    // The size names belong to the company and not to the product, yet this form edits them too.
    // They are the second thing that must be undone when the promotion cannot be written.
    exec(QStringLiteral("insert into desc_tamanho_material (id_empresa, tamanho_p) values (1, 'PEQ')"));
    const QString antes = linha(1);
    TfrmDetalheProduto f(nullptr, 1);
    f.show();
    f.btEditar->click();
    f.edDescricao->setText(QStringLiteral("SUCO DE LARANJA"));
    f.edNomeTamanho[0]->setText(QStringLiteral("MINI"));
    {
        // The trigger lives for this block alone, so the second save below runs without it.
        Falha falha(QStringLiteral("promocao"));
        f.btSalvar->click();
    }
    ASSERT_EQ(dialogos.count(), 1);
    EXPECT_EQ(dialogos.shown()[0].icon, MsgIcon::Error);
    // Product, size names and promotion are written together or not at all: the failure on one
    // table leaves the old description, the old name PEQ and no promotion row.
    EXPECT_EQ(linha(1), antes);
    EXPECT_EQ(valor(QStringLiteral("select tamanho_p from desc_tamanho_material")).toString(), QStringLiteral("PEQ"));
    EXPECT_EQ(valor(QStringLiteral("select count(*) from promocao")).toInt(), 0);
    // The form stays in the edit with what was typed, which is why the next save can succeed
    // without typing anything again.
    EXPECT_EQ(f.qrProduto.state(), EstadoRegistro::Editando);
    EXPECT_EQ(f.edDescricao->text(), QStringLiteral("SUCO DE LARANJA"));
    // Saved again once the failure is gone: all three are written.
    dialogos.clear();
    f.btSalvar->click();
    EXPECT_TRUE(mensagens().isEmpty());
    EXPECT_EQ(valor(QStringLiteral("select mat_003 from materiais")).toString(), QStringLiteral("SUCO DE LARANJA"));
    EXPECT_EQ(valor(QStringLiteral("select tamanho_p from desc_tamanho_material")).toString(), QStringLiteral("MINI"));
    EXPECT_EQ(valor(QStringLiteral("select count(*) from promocao where id_material = 1")).toInt(), 1);
    EXPECT_EQ(f.cbTamanhoPadrao->itemText(0), QStringLiteral("MINI")); // the default-size list is built again
}

TEST_F(produto, CostAndMarginGiveThePriceAndThePriceGivesTheMargin)
{
    insere(1, QStringLiteral("A"), QStringLiteral("SUCO"));
    TfrmDetalheProduto f(nullptr, 1);
    f.show();
    // The form is open but not in edit, so leaving the field must not run the price rule; the
    // price stays at the stored 10,00.
    f.edCusto->setText(QStringLiteral("99")); // only shown: nothing is recomputed
    sai(f.edCusto);
    EXPECT_EQ(f.edVenda->text(), QStringLiteral("10,00"));
    f.btEditar->click();
    // The field takes effect when it is left, so both steps matter: cost 10 with margin 50 gives
    // 10 * 1.5 = 15.
    f.edCusto->setText(QStringLiteral("10"));
    sai(f.edCusto);
    f.edMargem->setText(QStringLiteral("50"));
    sai(f.edMargem);
    EXPECT_EQ(f.edVenda->text(), QStringLiteral("15,00"));
    EXPECT_EQ(f.edVenda2->text(), QStringLiteral("15,00")); // the same price on "Composição"
    // The price is typed in its second field, on another page. It must act like the first one:
    // with cost 10, a price of 20 is a margin of 100%.
    f.edVenda2->setText(QStringLiteral("20"));
    sai(f.edVenda2);
    EXPECT_EQ(f.edMargem->text(), QStringLiteral("100,00"));
    // Position 1 is M, the default size that insere stores.
    EXPECT_EQ(f.edPrecoTamanho[1]->text(), QStringLiteral("20,00")); // the default size follows the price
    f.btSalvar->click();
    // not sold by size: the size prices are stored as 0
    EXPECT_EQ(valor(QStringLiteral("select mat_012 || '/' || mat_018 || '/' || mat_008 || '/' || valor_tam_m from materiais"))
                  .toString(),
              QStringLiteral("10.0000/100.00/20.00/0.00"));
}

TEST_F(produto, ComboItemsSumIntoTheComboPriceAndCost)
{
    // The figures for the sums: 2 hamburgers at 5.00 with cost 3.00 make 10.00 and 6.00, one soft
    // drink at 8.00 with cost 4.00 adds those, giving a price of 18.00 and a cost of 10.00.
    insere(1, QStringLiteral("10"), QStringLiteral("HAMBURGUER"), "5.00", "3.00");
    insere(2, QStringLiteral("20"), QStringLiteral("REFRIGERANTE"), "8.00", "4.00");
    insere(3, QStringLiteral("30"), QStringLiteral("OUTRO COMBO"), "9.00", "1.00", QStringLiteral("utiliza_combo = true"));
    insere(9, QStringLiteral("99"), QStringLiteral("COMBO"), "0", "0", QStringLiteral("utiliza_combo = true"));
    TfrmDetalheProduto f(nullptr, 9);
    f.show();
    f.btEditar->click();
    // another combo is not offered
    f.edCodCombo->setText(QStringLiteral("30"));
    sai(f.edCodCombo);
    EXPECT_EQ(mensagens(), QStringList{QStringLiteral("PRODUTO NÃO ENCONTRADO, POR FAVOR INFORME UM PRODUTO QUE ESTEJA CADASTRADO!")});
    EXPECT_EQ(f.edCodCombo->text(), QString());
    dialogos.clear();
    f.edCodCombo->setText(QStringLiteral("10"));
    sai(f.edCodCombo);
    EXPECT_EQ(f.lbDescCombo->text(), QStringLiteral("HAMBURGUER"));
    EXPECT_EQ(f.edVendaCombo->text(), QStringLiteral("5,00"));
    f.edQtdCombo->setText(QStringLiteral("2"));
    f.btInserirCombo->click();
    f.edCodCombo->setText(QStringLiteral("20"));
    sai(f.edCodCombo);
    // No quantity is typed this time. The total of 18 needs one unit here, so the 2 of the first
    // item must not carry over; it would give 26.
    f.btInserirCombo->click();
    EXPECT_TRUE(mensagens().isEmpty());
    // the same product twice
    f.edCodCombo->setText(QStringLiteral("20"));
    sai(f.edCodCombo);
    // Adding the same product again is refused instead of raising its quantity: the grid keeps two
    // rows and the total does not move.
    f.btInserirCombo->click();
    EXPECT_EQ(mensagens(), QStringList{QStringLiteral("ESSE PRODUTO JÁ FOI TRANSFERIDO, POR FAVOR INSIRA OUTRO PRODUTO!")});
    EXPECT_EQ(f.gridCombo->rowCount(), 2);
    EXPECT_EQ(f.edVenda->text(), QStringLiteral("18,00"));
    f.btSalvar->click();
    EXPECT_EQ(valor(QStringLiteral("select mat_008 || '/' || mat_012 || '/' || mat_006 from materiais where mat_001 = 9")).toString(),
              QStringLiteral("18.00/10.0000/0.0000"));
    // The combo item stores the totals of its line, 2 * 5.00 and 2 * 3.00, not the unit values.
    EXPECT_EQ(valor(QStringLiteral("select preco_venda || '/' || preco_custo from materiais_combo where id_produto_combo = 1"))
                  .toString(),
              QStringLiteral("10.00/6.00"));
}

TEST_F(produto, ComboItemLookupListsTheProductsAsTheNameIsTyped)
{
    insere(1, QStringLiteral("10"), QStringLiteral("HAMBURGUER"), "5.00", "3.00");
    insere(3, QStringLiteral("30"), QStringLiteral("HAMBURGUER COMBO"), "9.00", "1.00", QStringLiteral("utiliza_combo = true"));
    insere(9, QStringLiteral("99"), QStringLiteral("COMBO"), "0", "0", QStringLiteral("utiliza_combo = true"));
    TfrmDetalheProduto f(nullptr, 9);
    f.show();
    f.btEditar->click();
    testsupport::BuscaDigitada visto;
    // Prepared before the click, because the lookup opens and closes inside it. What the lookup
    // listed is left in visto, which therefore has to exist until the checks below.
    testsupport::respondeBuscaDigitada(dialogos, 1, QStringLiteral("ham"), 1, QStringLiteral("10"), visto);
    f.btBuscaCombo->click();
    EXPECT_EQ(visto.aoAbrir, 0); // the catalogue is not listed before something is typed
    // Both HAMBURGUER and HAMBURGUER COMBO match "ham", which is typed in lower case; the second
    // is left out because it is a combo.
    EXPECT_EQ(visto.listados, QStringList{QStringLiteral("10")}); // another combo is not offered
    EXPECT_EQ(f.edCodCombo->text(), QStringLiteral("10"));
    // The chosen code is handled as if it had been typed: the description appears without the
    // field being left.
    EXPECT_EQ(f.lbDescCombo->text(), QStringLiteral("HAMBURGUER"));
}

TEST_F(produto, HappyHourWithAPromotionWeekdayIsRefused)
{
    insere(1, QStringLiteral("A"), QStringLiteral("CHOPP"), "12.00");
    const QString antes = linha(1);
    TfrmDetalheProduto f(nullptr, 1);
    f.show();
    f.btEditar->click();
    f.ckHHAtivar->click();
    // Weekdays count from 0 for Monday, so 4 is Friday, which the query below reads as hh_dia_sex.
    // Sale kind 0 is the one stored in hh_tipo_mesa.
    f.ckHHDia[4]->setChecked(true);
    f.ckHHTipo[0]->setChecked(true);
    f.edHHValor->setText(QStringLiteral("8,00"));
    f.pcPrincipal->setCurrentWidget(f.tsPromocao);
    // A click instead of setChecked, as the user would do; the ticked day shows its own discount
    // box while Thursday's stays hidden. isVisibleTo asks about the box relative to the form.
    f.ckDia[4]->click();
    EXPECT_TRUE(f.gbDia[4]->isVisibleTo(&f));
    EXPECT_FALSE(f.gbDia[3]->isVisibleTo(&f));
    // The promotion has a weekday but no sale kind, and the conflict is still the message given.
    // The form then returns to the first page, where the happy hour is.
    f.btSalvar->click();
    EXPECT_EQ(mensagens(), QStringList{QStringLiteral("Não é permitido ativar o Happy Hour e promoção simultaneamente!")});
    EXPECT_EQ(f.pcPrincipal->currentWidget(), f.tsDadosCadastrais);
    EXPECT_EQ(linha(1), antes);
    // without the promotion weekday it is saved
    f.ckDia[4]->click();
    dialogos.clear();
    f.edHHInicial->setTime(QTime(18, 0));
    f.edHHFinal->setTime(QTime(20, 30));
    f.btSalvar->click();
    EXPECT_TRUE(mensagens().isEmpty()) << mensagens().join(u'|').toStdString();
    EXPECT_EQ(valor(QStringLiteral("select hh_ativar || '/' || hh_dia_sex || '/' || hh_tipo_mesa || '/' || hh_inicial || '/' || "
                                   "hh_final || '/' || hh_valor from materiais"))
                  .toString(),
              QStringLiteral("true/true/true/18:00:00/20:30:00/8.00"));
    // turned off: every happy-hour value is cleared
    f.btEditar->click();
    // Turning the switch off is enough: the save resets weekday, sale kind, times and value, so no
    // old happy hour remains stored behind an inactive switch.
    f.ckHHAtivar->click();
    f.btSalvar->click();
    EXPECT_EQ(valor(QStringLiteral("select hh_ativar || '/' || hh_dia_sex || '/' || hh_tipo_mesa || '/' || hh_inicial || '/' || "
                                   "hh_final || '/' || hh_valor from materiais"))
                  .toString(),
              QStringLiteral("false/false/false/00:00:00/00:00:00/0.00"));
}

TEST_F(produto, DefinirTributadoSetsTheCodesAndLeavesTheRates)
{
    // The rates and the code for sales to other states get recognisable values, because the preset
    // must leave exactly these alone while it replaces the 60 in cst_consumidor.
    insere(1, QStringLiteral("A"), QStringLiteral("SUCO"), "10.00", "0",
           QStringLiteral("icms = 7, pis = 1.65, cofins = 7.6, cfop_venda_outra_uf = '6102', cst_consumidor = 60"));
    TfrmDetalheProduto f(nullptr, 1);
    f.show();
    EXPECT_FALSE(f.btPreset[1]->isEnabled()); // only while editing
    // Called directly because a disabled button ignores click(). This shows that the handler
    // itself also leaves the product alone outside an edit.
    f.btPresetClick(1);
    EXPECT_EQ(valor(QStringLiteral("select cst_consumidor from materiais")).toInt(), 60);
    f.btEditar->click();
    f.btPreset[1]->click();
    f.btSalvar->click();
    // The first six values are the codes put in by the preset. The last four are the ones from the
    // start, written with the decimals of their columns.
    EXPECT_EQ(valor(QStringLiteral("select orm_codigo || '/' || cfop_consumidor || '/' || cst_consumidor || '/' || cso_codigo "
                                   "|| '/' || pis_codigo_saida || '/' || cof_codigo_saida || '/' || icms || '/' || pis || '/' "
                                   "|| cofins || '/' || cfop_venda_outra_uf from materiais"))
                  .toString(),
              QStringLiteral("0/5102/0/102/49/49/7.00/1.65/7.60/6102"));
}

// Without the NCM table (never downloaded, or its download failed) an NCM of eight digits is kept unchecked with a
// message saying so and where the table is downloaded, so the product's NF-e items still take it; any other text is
// refused.
TEST_F(produto, WithoutTheNcmTableAnEightDigitCodeIsKeptUncheckedAndAnyOtherRefused)
{
    // SetUp empties ibpt but not ncm, and both must be empty here: a code found in either of them
    // counts as known.
    exec(QStringLiteral("delete from ibpt; delete from ncm"));
    insere(1, QStringLiteral("A"), QStringLiteral("SUCO"), "10.00", "0");
    TfrmDetalheProduto f(nullptr, 1);
    f.show();
    f.btEditar->click();
    const QString mantido = QStringLiteral("O NCM 21069090 foi mantido sem ser conferido: a tabela de NCM não está disponível");
    const QString invalido = QStringLiteral("NCM inválido! O NCM tem 8 dígitos, sem pontos.");
    const struct {
        const char *ncm;
        QString mensagem; // its start
        // The text left in the field afterwards: a refused code is removed, an unchecked one
        // stays.
        const char *fica;
    } casos[] = {
        {"21069090", mantido, "21069090"},
        {"1234", invalido, ""},
        {"2106.90.90", invalido, ""},
        {"2106909A", invalido, ""},
        {"210690901", invalido, ""},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.ncm);
        // One message per row is expected, so those of the row before must go first.
        dialogos.clear();
        f.edNcm->setText(QString::fromLatin1(c.ncm));
        sai(f.edNcm);
        // Stops the test if there is no message, since the next line reads the first one.
        ASSERT_EQ(mensagens().size(), 1);
        EXPECT_TRUE(mensagens()[0].startsWith(c.mensagem)) << mensagens()[0].toStdString();
        EXPECT_EQ(f.edNcm->text(), QString::fromLatin1(c.fica));
    }
    dialogos.clear();
    // The refused rows emptied the field, so the accepted code is entered once more before the
    // save.
    f.edNcm->setText(QStringLiteral("21069090"));
    sai(f.edNcm);
    ASSERT_EQ(mensagens().size(), 1);
    EXPECT_TRUE(mensagens()[0].contains(QStringLiteral("\"ATUALIZAR NCMS\""))) << mensagens()[0].toStdString();
    f.btSalvar->click();
    EXPECT_EQ(valor(QStringLiteral("select ncm from materiais where mat_001 = 1")).toString(), QStringLiteral("21069090"));
}

TEST_F(produto, NcmCheckAgainstTheTaxTable)
{
    exec(QStringLiteral("insert into ibpt (ncm, descricao) values ('21069090', 'PREPARACOES'), ('22021000', 'AGUAS')"));
    // Two CEST codes for the same NCM, the higher one inserted first. The form is expected to take
    // 1703100, so the choice cannot come from the order of insertion.
    exec(QStringLiteral("insert into cest (cest_codigo, ncm_codigo) values ('1703200', '21069090'), ('1703100', '21069090')"));
    // Starts with a CEST that belongs to neither NCM, to tell when the form replaces it and when
    // it leaves it.
    insere(1, QStringLiteral("A"), QStringLiteral("SUCO"), "10.00", "0", QStringLiteral("cest = '0300700'"));
    TfrmDetalheProduto f(nullptr, 1);
    f.show();
    f.btEditar->click();
    // One NCM typed into the same open form. The last two fields are what NCM and CEST must show
    // afterwards.
    struct Caso {
        const char *ncm;
        QString mensagem;
        MsgIcon icone;
        const char *ncmFica, *cestFica;
    };
    // The order counts, because the rows share the form: the first two must still find the initial
    // CEST, which the third replaces. An unknown NCM is emptied, one without a CEST is kept with a
    // warning, and neither touches the old CEST.
    const Caso casos[] = {
        {"99999999", QStringLiteral("NCM não encontrado!"), MsgIcon::Warning, "", "0300700"},
        {"22021000", QStringLiteral("CEST para o NCM informado não encontrada(o)!"), MsgIcon::Warning, "22021000", "0300700"},
        {"21069090", {}, MsgIcon::None, "21069090", "1703100"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.ncm);
        dialogos.clear();
        f.edNcm->setText(QString::fromLatin1(c.ncm));
        sai(f.edNcm);
        EXPECT_EQ(mensagens(), c.mensagem.isEmpty() ? QStringList{} : QStringList{c.mensagem});
        // The icon is read only when exactly one dialog came up; a wrong count is reported by the
        // comparison above.
        if (!c.mensagem.isEmpty() && dialogos.count() == 1) {
            EXPECT_EQ(dialogos.shown()[0].icon, c.icone);
        }
        EXPECT_EQ(f.edNcm->text(), QString::fromLatin1(c.ncmFica));
        EXPECT_EQ(f.edCest->text(), QString::fromLatin1(c.cestFica));
    }
    // A code of the downloaded NCM table (not in the tax table) is a known NCM too.
    exec(QStringLiteral("insert into ncm (ncm_codigo, ncm_descricao) values ('84713012', 'MAQUINAS PORTATEIS')"));
    dialogos.clear();
    // The message complains about the missing CEST and not about the NCM, which proves that the
    // code was found in the second table.
    f.edNcm->setText(QStringLiteral("84713012"));
    sai(f.edNcm);
    EXPECT_EQ(mensagens(), QStringList{QStringLiteral("CEST para o NCM informado não encontrada(o)!")});
    EXPECT_EQ(f.edNcm->text(), QStringLiteral("84713012"));
    // Back to the code that has a CEST, so that the save below stores a matching pair.
    f.edNcm->setText(QStringLiteral("21069090"));
    sai(f.edNcm);
    // setCurrentIndex does not emit activated, the signal for a choice made by the user, so the
    // test emits it.
    f.cbCst->setCurrentIndex(0); // "(Nenhum)" stores no value
    Q_EMIT f.cbCst->activated(0);
    f.btSalvar->click();
    // The null test stands in parentheses because joining a null column would turn the whole text
    // into null.
    EXPECT_EQ(valor(QStringLiteral("select ncm || '/' || cest || '/' || (cst_consumidor is null) from materiais")).toString(),
              QStringLiteral("21069090/1703100/true"));
}

TEST_F(produto, AddingAnIngredientAlreadyListedReplacesItsQuantityAndAFailedInsertKeepsTheLink)
{
    // Ingredient 1 costs 2.0 and belongs to the company in use; ingredient 2 belongs to company 2
    // and must be reported as not found.
    exec(QStringLiteral("insert into composicao (id_composicao, id_empresa, descricao, valor_custo, id_unidade) "
                        "values (1, 1, 'QUEIJO', 2.0, 1), (2, 2, 'OUTRA EMPRESA', 1.0, 1)"));
    insere(1, QStringLiteral("A"), QStringLiteral("LANCHE"), "20.00", "10.00", QStringLiteral("mat_018 = 20"));
    TfrmDetalheProduto f(nullptr, 1);
    f.show();
    f.btEditar->click();
    f.edCodIngrediente->setText(QStringLiteral("2"));
    sai(f.edCodIngrediente);
    EXPECT_EQ(mensagens(), QStringList{QStringLiteral("Item não encontrado!")});
    dialogos.clear();
    // The same ingredient is added twice. The second quantity replaces the first, so one link with
    // 2.500 remains, not two links and not a sum of 4.5.
    for (const char *q : {"2", "2,5"}) {
        f.edCodIngrediente->setText(QStringLiteral("1"));
        sai(f.edCodIngrediente);
        EXPECT_EQ(f.lbDescIngrediente->text(), QStringLiteral("QUEIJO"));
        f.edQtdIngrediente->setText(QString::fromLatin1(q));
        f.btInserirItem->click();
    }
    EXPECT_TRUE(mensagens().isEmpty());
    EXPECT_EQ(valor(QStringLiteral("select count(*) || '/' || max(quantidade) from materiais_composicao")).toString(),
              QStringLiteral("1/2.500"));
    EXPECT_EQ(f.gridIngredientes->rowCount(), 1);
    // ingredient cost 5: price = 15 + 20%
    EXPECT_EQ(f.edVenda->text(), QStringLiteral("18,00"));
    // Both ends of the allowed range: 0, and 999.999,001, which reads as 999999.001 with a dot for
    // thousands and a comma for decimals.
    for (const char *q : {"0", "999.999,001"}) {
        dialogos.clear();
        f.edCodIngrediente->setText(QStringLiteral("1"));
        sai(f.edCodIngrediente);
        f.edQtdIngrediente->setText(QString::fromLatin1(q));
        f.btInserirItem->click();
        EXPECT_EQ(mensagens(), QStringList{QStringLiteral("Quantidade inválida!")});
    }
    dialogos.clear();
    // The ingredient is still in its field after the refusal, so a new quantity is enough to try
    // again.
    f.edQtdIngrediente->setText(QStringLiteral("4"));
    {
        // The write is made to fail on the link table. The link with 2.500 must survive, so a
        // failed replacement may not leave the product without its ingredient.
        Falha falha(QStringLiteral("materiais_composicao"));
        f.btInserirItem->click();
    }
    ASSERT_EQ(dialogos.count(), 1);
    EXPECT_EQ(dialogos.shown()[0].icon, MsgIcon::Error);
    EXPECT_EQ(valor(QStringLiteral("select count(*) || '/' || max(quantidade) from materiais_composicao")).toString(),
              QStringLiteral("1/2.500"));
    // the grid's delete button: the ingredient cost goes back to 0 and the price follows
    dialogos.clear();
    dialogos.answer(MsgResult::Yes);
    // The delete button sits in column 6 of the grid's row. Without it the next step would use a
    // null pointer, hence the assertion that stops the test.
    auto *excluir = qobject_cast<QPushButton *>(f.gridIngredientes->cellWidget(0, 6));
    ASSERT_NE(excluir, nullptr);
    excluir->click();
    EXPECT_EQ(mensagens(), QStringList{QStringLiteral("Deseja excluir o registro? Esta ação não pode ser desfeita!")});
    EXPECT_EQ(valor(QStringLiteral("select count(*) from materiais_composicao")).toInt(), 0);
    EXPECT_EQ(f.gridIngredientes->rowCount(), 0);
    // With the ingredient cost back at 0 the price is 10 + 20% = 12; before, it was (10 + 5) + 20%
    // = 18.
    EXPECT_EQ(f.edVenda->text(), QStringLiteral("12,00"));
}

TEST_F(produto, MissingPictureFolderAndFileOpenWithoutError)
{
    insere(1, QStringLiteral("A"), QStringLiteral("SUCO"), "10.00", "0",
           QStringLiteral("arquivo_img = '/nao/existe/suco.png'"));
    {
        // Neither the folder nor the file stored in the product exists at this point. The form
        // must show an empty list and no picture, without any message.
        TfrmDetalheProduto f(nullptr, 1);
        f.show();
        EXPECT_TRUE(f.imagens().isEmpty());
        EXPECT_EQ(f.gridImagens->count(), 0);
        EXPECT_TRUE(f.imgSelecionada->pixmap().isNull());
        EXPECT_TRUE(dialogos.shown().isEmpty());
    }
    // Now the folder exists, with one PNG and one JPG. Only the PNG is expected in the list, so
    // the extension decides.
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("Imagens/produto")));
    QImage img(8, 8, QImage::Format_ARGB32);
    img.fill(Qt::red);
    const QString arquivo = home.path() + QStringLiteral("/Imagens/produto/suco.png");
    ASSERT_TRUE(img.save(arquivo));
    ASSERT_TRUE(img.save(home.path() + QStringLiteral("/Imagens/produto/nao_png.jpg")));
    TfrmDetalheProduto f(nullptr, 1);
    f.show();
    EXPECT_EQ(f.imagens(), QStringList{arquivo});
    // The handler is called directly with the form not in edit and must not choose anything; the
    // same call after btEditar does.
    f.gridImagensClick(0); // only shown: nothing chosen
    EXPECT_TRUE(f.imgSelecionada->pixmap().isNull());
    f.btEditar->click();
    f.gridImagensClick(0);
    EXPECT_FALSE(f.imgSelecionada->pixmap().isNull());
    f.btSalvar->click();
    // The product stores the full path of the picture, not just its name.
    EXPECT_EQ(valor(QStringLiteral("select arquivo_img from materiais")).toString(), arquivo);
}

TEST_F(produto, SalesChartShowsOneSlicePerMonthSortedByItsLabel)
{
    // The chart looks back from today, so the clock is fixed at 15 March 2026; otherwise the
    // result would depend on the day the test runs.
    setRelogio([] { return QDateTime(QDate(2026, 3, 15), QTime(10, 0)); });
    insere(1, QStringLiteral("A"), QStringLiteral("SUCO"));
    insere(2, QStringLiteral("B"), QStringLiteral("NUNCA VENDIDO"));
    // The month of a slice comes from the opening date of the cash session. Seen from the fixed
    // day, three sessions lie within the last year and the fourth, of February 2025, lies before
    // it.
    exec(QStringLiteral("insert into caixa (id_caixa, id_empresa, data_abertura) values "
                        "(1, 1, '2025-11-03'), (2, 1, '2025-12-20'), (3, 1, '2026-01-05'), (4, 1, '2025-02-10')"));
    // sale 10 has two cash entries in session 1: it counts once; sale 13 is a year and more back
    exec(QStringLiteral("insert into caixaitem (id_caixa, id_empresa, item, tipo_movimento, id_venda) values "
                        "(1, 1, 1, 'E', 10), (1, 1, 2, 'E', 10), (2, 1, 1, 'E', 11), (3, 1, 1, 'E', 12), (4, 1, 1, 'E', 13)"));
    // Sale 10 has a second item with situation 2, which is not counted: November gets 2. Counting
    // that item would give 3, and counting the sale once per cash entry would give 4.
    exec(QStringLiteral("insert into vendaitem (emp_001, ven_001, ite_001, mat_001, ite_002, sit_001) values "
                        "(1, 10, 1, 1, 2, 4), (1, 10, 2, 1, 1, 2), (1, 11, 1, 1, 3, 4), (1, 12, 1, 1, 1.5, 4), "
                        "(1, 13, 1, 1, 9, 4)"));
    {
        TfrmDetalheProduto f(nullptr, 1);
        f.show();
        const auto fatias = f.fatiasGrafico();
        // Stops the test before the slices are read by position. The sale of 9 units in the old
        // session must not make a fourth one.
        ASSERT_EQ(fatias.size(), 3);
        // The labels are sorted as text, so "01/2026" comes before "11/2025" although it is the
        // later month.
        EXPECT_EQ(fatias[0].mes, QStringLiteral("01/2026"));
        EXPECT_EQ(fatias[0].quantidade, Quantity::fromString(QStringLiteral("1.5")));
        EXPECT_EQ(fatias[1].mes, QStringLiteral("11/2025"));
        EXPECT_EQ(fatias[1].quantidade, Quantity::fromInt(2));
        EXPECT_EQ(fatias[2].mes, QStringLiteral("12/2025"));
        EXPECT_FALSE(f.chartVendas->isHidden());
    }
    // A product without sales hides the chart and shows the notice instead of an empty drawing.
    TfrmDetalheProduto f(nullptr, 2);
    f.show();
    EXPECT_TRUE(f.fatiasGrafico().isEmpty());
    EXPECT_TRUE(f.chartVendas->isHidden());
    EXPECT_EQ(f.lbSemDados->text(), QStringLiteral("<Sem dados para exibir>"));
}

TEST_F(produto, LoadedPhotoIsStoredInTheMenuPhoto)
{
    insere(1, QStringLiteral("A"), QStringLiteral("SUCO"));
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(Qt::blue);
    const QString arquivo = home.path() + QStringLiteral("/foto.png");
    ASSERT_TRUE(img.save(arquivo));
    QFile arq(arquivo);
    ASSERT_TRUE(arq.open(QIODevice::ReadOnly));
    // Read from the file so that the stored photo can be compared byte by byte: it must be the
    // file as it is, not the picture encoded again.
    const QByteArray bytes = arq.readAll();
    TfrmDetalheProduto f(nullptr, 1);
    f.show();
    f.btEditar->click();
    // The file dialog gets its answer from the queue, so this has to come before the click.
    dialogos.answerFile(arquivo);
    f.btCarregarFoto->click();
    f.btSalvar->click();
    const Result r = db().exec(QStringLiteral("select foto_cardapio from materiais"));
    EXPECT_EQ(r.field(0, 0).asBytes(), bytes);
    EXPECT_FALSE(f.imgFotoCardapio->pixmap().isNull());
}

TEST_F(produto, UserWithoutProductAccessGetsNoForm)
{
    // Takes away the right that SetUp granted.
    exec(QStringLiteral("update usuarios set b_acesso_produtos = false where usu_001 = 10"));
    // The constructor itself throws, after showing the message, so the caller never holds a
    // half-built form.
    EXPECT_THROW(TfrmDetalheProduto(nullptr, 0), Abort);
    EXPECT_EQ(mensagens(), QStringList{QStringLiteral("Acesso negado para o usuário MARIA!")});
    EXPECT_EQ(valor(QStringLiteral("select count(*) from materiais")).toInt(), 0);
}

TEST_F(produto, RegisteredForTheScreensThatOpenAProduct)
{
    insere(5, QStringLiteral("A5"), QStringLiteral("SUCO"));
    ArgumentosTela a;
    a.numero = 5;
    // Other screens open a product by the name of its form, with the product id in numero. The
    // unique_ptr owns the returned dialog.
    std::unique_ptr<QDialog> tela(criaTela(QStringLiteral("TfrmDetalheProduto"), a));
    // The cast gives null if the name led to another dialog, and the assertion then stops before f
    // is used.
    auto *f = qobject_cast<TfrmDetalheProduto *>(tela.get());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->qrProduto.asString(QStringLiteral("mat_004")), QStringLiteral("A5"));
}

TEST_F(produto, SupplierTypedMustBeAnActiveSupplierOfTheCompany)
{
    // One supplier that may be used and two that may not: number 2 is inactive (situation 3) and
    // number 3 belongs to company 2. All three exist, so the refusals do not come from a missing
    // row.
    exec(QStringLiteral("insert into fornecedor (id_fornecedor, id_empresa, nome_fantasia, id_situacao) values "
                        "(1, 1, 'DISTRIBUIDORA', 4), (2, 1, 'INATIVA', 3), (3, 2, 'OUTRA EMPRESA', 4)"));
    insere(1, QStringLiteral("A"), QStringLiteral("SUCO"));
    TfrmDetalheProduto f(nullptr, 1);
    f.show();
    f.btEditar->click();
    // One typed supplier id, the messages it must cause, and the name shown next to it afterwards.
    struct Caso {
        const char *id;
        QStringList mensagens;
        const char *nome;
    };
    // The same form goes through the rows in turn. The empty id comes after the valid one on
    // purpose: it must clear the name DISTRIBUIDORA without a message.
    const Caso casos[] = {
        {"2", {QStringLiteral("Fornecedor não encontrada(o)!")}, ""},
        {"3", {QStringLiteral("Fornecedor não encontrada(o)!")}, ""},
        {"1", {}, "DISTRIBUIDORA"},
        {"", {}, ""},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.id);
        dialogos.clear();
        f.edFornecedor->setText(QString::fromLatin1(c.id));
        sai(f.edFornecedor);
        EXPECT_EQ(mensagens(), c.mensagens);
        EXPECT_EQ(f.edNomeFornecedor->text(), QString::fromLatin1(c.nome));
        // A refused id is removed from the field; an accepted one stays as typed.
        EXPECT_EQ(f.edFornecedor->text(), c.mensagens.isEmpty() ? QString::fromLatin1(c.id) : QString());
    }
    // the lookup lists the company's active suppliers and puts the chosen one in the product
    dialogos.answerDialog([](QDialog *d) {
        auto *b = qobject_cast<TfrmBuscaRegistro *>(d);
        // Any other dialog is closed without a choice, so the name check after the click fails
        // instead of the test following a null pointer.
        if (!b)
            return int(QDialog::Rejected);
        // Tag and valor_retorno are what the form reads from the lookup once it closes: a choice
        // was made, and it is supplier 1.
        b->Tag = 1;
        b->valor_retorno = 1;
        return int(QDialog::Accepted);
    });
    f.btBuscaFornecedor->click();
    EXPECT_EQ(f.edNomeFornecedor->text(), QStringLiteral("DISTRIBUIDORA"));
    f.btSalvar->click();
    EXPECT_EQ(valor(QStringLiteral("select id_fornecedor from materiais")).toInt(), 1);
}

namespace {

// The stock subsystem's dialog: records the call and moves the product's stock in its sector.
class MovimentoFalso : public MovimentoEstoque {
public:
    void abre(QWidget *, const QString &tipoItem, int id) override
    {
        // Type and id joined into one text, so that a call for product 1 can be compared as "M1".
        chamadas << tipoItem + QString::number(id);
        // Gives the product 7.5 in sector 1, the sector insere assigns. The form must read the
        // stock again after the dialog to show it.
        exec(QStringLiteral("insert into setor_estoque_material (id_material, id_setor, id_empresa, quantidade) "
                            "values (:id, 1, 1, 7.5)"),
             Params{{QStringLiteral("id"), id}});
    }
    // The calls in order, so the test can tell that the dialog was opened once and for which item.
    QStringList chamadas;
};

} // namespace

TEST_F(produto, StockMovementOpensTheStockDialogAndShowsTheNewSectorStock)
{
    insere(1, QStringLiteral("A"), QStringLiteral("SUCO"));
    TfrmDetalheProduto f(nullptr, 1);
    f.show();
    // There is no stock row for the product yet, which is shown as zero with three decimals.
    EXPECT_EQ(f.edEstoque->text(), QStringLiteral("0,000"));
    // No stock dialog is connected at this point, so the button answers with the message for an
    // unavailable screen.
    f.btMovEstoque->click();
    EXPECT_EQ(mensagens(), QStringList{textoTelaIndisponivel()});
    MovimentoFalso mov;
    servicosCadastros().movimentoEstoque = &mov;
    f.btMovEstoque->click();
    EXPECT_EQ(mov.chamadas, QStringList{QStringLiteral("M1")});
    EXPECT_EQ(f.edEstoque->text(), QStringLiteral("7,500"));
    // the iFood group register is another subsystem's screen
    dialogos.clear();
    f.btGrupo->click();
    EXPECT_EQ(mensagens(), QStringList{textoTelaIndisponivel()});
}

TEST_F(produto, NewProductFromTheListInComboModeIsACombo)
{
    // Stands in for the product list: the form asks this hook when it starts a new product.
    TfrmDetalheProduto::modoComboDaLista() = [] { return true; };
    {
        TfrmDetalheProduto f(nullptr, 0);
        f.show();
        EXPECT_TRUE(f.ckUtilizaCombo->isChecked());
        // The price and cost of a combo are the sums of its items, so they cannot be typed, and
        // the stock box is hidden.
        EXPECT_TRUE(f.edVenda->isReadOnly());
        EXPECT_TRUE(f.edCusto->isReadOnly());
        EXPECT_TRUE(f.gbEstoque->isHidden());
        EXPECT_TRUE(f.pcPrincipal->isTabVisible(f.pcPrincipal->indexOf(f.tsCombo)));
    }
    // With the hook answering false the same new product is an ordinary one: price editable and no
    // combo page.
    TfrmDetalheProduto::modoComboDaLista() = [] { return false; };
    TfrmDetalheProduto f(nullptr, 0);
    f.show();
    EXPECT_FALSE(f.ckUtilizaCombo->isChecked());
    EXPECT_FALSE(f.edVenda->isReadOnly());
    EXPECT_FALSE(f.pcPrincipal->isTabVisible(f.pcPrincipal->indexOf(f.tsCombo)));
}

TEST_F(produto, OptionalsAndComboItemsOnlyOnASavedProductInEdit)
{
    exec(QStringLiteral("insert into opcional (id_opcional, id_empresa, descricao, valor) values (3, 1, 'BACON', 4.5)"));
    insere(1, QStringLiteral("10"), QStringLiteral("HAMBURGUER"), "5.00", "3.00");
    insere(9, QStringLiteral("99"), QStringLiteral("COMBO"), "0", "0", QStringLiteral("utiliza_combo = true"));
    {
        TfrmDetalheProduto f(nullptr, 0);
        f.show();
        // The handlers are called directly because the button for ingredients is disabled on an
        // unsaved product. Each must refuse with its own message, as a link needs a stored product
        // to belong to.
        f.btInserirItemClick();
        f.btInserirOpcionalClick();
        // The whole list stands in parentheses because the macro would split it at the comma
        // between the braces.
        EXPECT_EQ(mensagens(), (QStringList{QStringLiteral("Antes de fazer a composição do produto, é necessário salvar o registro!"),
                                            QStringLiteral("Antes de adicionar os opcionais do produto, é necessário salvar o registro!")}));
        f.btCancelar->click();
    }
    dialogos.clear();
    TfrmDetalheProduto f(nullptr, 9);
    f.show();
    EXPECT_FALSE(f.btInserirOpcional->isEnabled());
    f.btEditar->click();
    // Optional 4 does not exist. The refusal leaves nothing chosen, which is why the insert that
    // follows reports that no optional was given.
    f.edCodOpcional->setText(QStringLiteral("4"));
    sai(f.edCodOpcional);
    EXPECT_EQ(mensagens(), QStringList{QStringLiteral("Opcional não encontrado!")});
    dialogos.clear();
    f.btInserirOpcional->click();
    EXPECT_EQ(mensagens(), QStringList{QStringLiteral("Não foi informado nenhum opcional a adicionar!")});
    // The same optional is added twice and must end up as one link, in the table and in the grid.
    for (int i = 0; i < 2; ++i) {
        f.edCodOpcional->setText(QStringLiteral("3"));
        sai(f.edCodOpcional);
        f.btInserirOpcional->click();
    }
    EXPECT_EQ(valor(QStringLiteral("select count(*) from materiais_opcional where id_material = 9")).toInt(), 1);
    EXPECT_EQ(f.gridOpcionais->rowCount(), 1);
    // the last combo item deleted leaves cost and price at 0
    f.edCodCombo->setText(QStringLiteral("10"));
    sai(f.edCodCombo);
    f.btInserirCombo->click();
    EXPECT_EQ(f.edVenda->text(), QStringLiteral("5,00"));
    dialogos.clear();
    dialogos.answer(MsgResult::Yes);
    f.btExcluirComboClick(1);
    EXPECT_EQ(mensagens(), QStringList{QStringLiteral("Deseja excluir o registro? Esta ação não pode ser desfeita!")});
    EXPECT_EQ(f.gridCombo->rowCount(), 0);
    EXPECT_EQ(f.edVenda->text(), QStringLiteral("0,00"));
    EXPECT_EQ(f.edCusto->text(), QStringLiteral("0,00"));
    // the links stay when the product's edit is cancelled
    f.btCancelar->click();
    EXPECT_EQ(f.gridOpcionais->rowCount(), 1);
}

TEST_F(produto, TwoTerminalsStartingNewProductsGetDifferentIds)
{
    // Opens two new products at the same time, before either is saved.
    cadastros::DoisTerminais<TfrmDetalheProduto> t;
    // The ids are already different while the table is still empty, so a number is taken when the
    // form starts and not at the save.
    EXPECT_EQ(t.a->edId->text(), QStringLiteral("1"));
    EXPECT_EQ(t.b->edId->text(), QStringLiteral("2"));
    // Saved in the opposite order: B keeps 2 although it is written first, and A can still use 1
    // afterwards.
    preencheNovo(*t.b, QStringLiteral("B"));
    t.b->btSalvar->click();
    preencheNovo(*t.a, QStringLiteral("A"));
    t.a->btSalvar->click();
    EXPECT_TRUE(mensagens().isEmpty()) << mensagens().join(u'|').toStdString();
    EXPECT_EQ(valor(QStringLiteral("select string_agg(mat_001 || mat_003, ',' order by mat_001) from materiais")).toString(),
              QStringLiteral("1A,2B"));
}

TEST_F(produto, IncluirCategoriaReadsTheListAgainAndTheProductKeepsItsChoice)
{
    insere(1, QStringLiteral("A"), QStringLiteral("SUCO"));
    TfrmDetalheProduto f(nullptr, 1);
    f.show();
    EXPECT_FALSE(f.btIncluirCategoria->isEnabled());
    f.btEditar->click();
    f.edDescricao->setText(QStringLiteral("SUCO DE UVA"));
    f.edEstoqueMinimo->clear();
    // Typed key by key, because setText would bypass any filter on the keys and would not show
    // whether the minus sign gets through.
    QTest::keyClicks(f.edEstoqueMinimo, QStringLiteral("-5")); // a negative limit stays as typed and is refused
    EXPECT_EQ(f.edEstoqueMinimo->text(), QStringLiteral("-5"));
    f.btSalvar->click();
    EXPECT_EQ(mensagens(), QStringList{QStringLiteral("\"Estoque Mínimo\" não aceita valor negativo.")});
    // The description was valid, but it is not stored either: one refused field stops the whole
    // save.
    EXPECT_EQ(valor(QStringLiteral("select mat_003 || mat_014 from materiais")).toString(), QStringLiteral("SUCO0.000"));
    EXPECT_EQ(f.edEstoqueMinimo->text(), QStringLiteral("-5"));
    dialogos.clear();
    f.edEstoqueMinimo->setText(QStringLiteral("5"));
    // Runs while the category form is open inside the click below: it types a name, saves through
    // that form's own button and closes it. Any other dialog is rejected.
    dialogos.answerDialog([](QDialog *d) {
        auto *c = qobject_cast<TfrmDetalheCategoria *>(d);
        if (!c)
            return int(QDialog::Rejected);
        c->edDescricao->setText(QStringLiteral("BEBIDAS"));
        c->btSalvar->click();
        return int(QDialog::Accepted);
    });
    f.btIncluirCategoria->click();
    EXPECT_NE(f.cbCategoria->findText(QStringLiteral("BEBIDAS")), -1);
    // The list is filled again to show BEBIDAS, and the product must stay on category 1 instead of
    // jumping to the new entry or losing its choice.
    EXPECT_EQ(f.cbCategoria->currentData().toInt(), 1);
    EXPECT_EQ(f.edDescricao->text(), QStringLiteral("SUCO DE UVA")); // typed values stay
    f.btSalvar->click();
    EXPECT_EQ(valor(QStringLiteral("select cat_001 || mat_003 || mat_014 from materiais")).toString(),
              QStringLiteral("1SUCO DE UVA5.000"));
}

TEST_F(produto, SaleBySizeShowsTheSizesAndTheDefaultSizeFollowsThePrice)
{
    insere(1, QStringLiteral("A"), QStringLiteral("PIZZA"), "30.00");
    // A row of size names with nothing but the company, so the names come from the table's own
    // defaults.
    exec(QStringLiteral("insert into desc_tamanho_material (id_empresa) values (1)"));
    TfrmDetalheProduto f(nullptr, 1);
    f.show();
    EXPECT_TRUE(f.gbTamanhos->isHidden());
    EXPECT_EQ(f.cbTamanhoPadrao->count(), 5);
    // The discount area is one row high (at least 50 pixels, as tall as the row UNICO needs to show whole),
    // and at least 190 with the six sizes.
    const auto inteiro = [](QWidget *w) {
        // A widget is whole when its geometry lies inside its parent's area. inteiro asks this of
        // the widget and of its parent, since a row can fit its box while the box itself is cut
        // off.
        const auto dentro = [](QWidget *x) { return QRect(QPoint(0, 0), x->parentWidget()->size()).contains(x->geometry()); };
        return dentro(w) && dentro(w->parentWidget());
    };
    f.pcPrincipal->setCurrentWidget(f.tsPromocao);
    // Lets the pending layout work run, without which the heights below would be those from before
    // the page was shown.
    QApplication::processEvents();
    EXPECT_GE(f.gbDescontos->height(), 50);
    EXPECT_LT(f.gbDescontos->height(), 100);
    EXPECT_TRUE(inteiro(f.lbLinhaDesconto[0]));
    f.btEditar->click();
    f.ckVendaTamanho->click();
    // Ticking the box shows the size prices and enlarges the discount area at once. The labels are
    // measured after another round of events, when they have their final places.
    EXPECT_FALSE(f.gbTamanhos->isHidden());
    EXPECT_GE(f.gbDescontos->height(), 190);
    QApplication::processEvents();
    for (QLabel *l : f.lbLinhaDesconto)
        EXPECT_TRUE(inteiro(l)) << qPrintable(l->text());
    // Position 2 is G while M is still the default, so its 45 must not reach the price.
    f.edPrecoTamanho[2]->setText(QStringLiteral("45"));
    sai(f.edPrecoTamanho[2]);
    EXPECT_EQ(f.edVenda->text(), QStringLiteral("30,00")); // G is not the default size
    f.cbTamanhoPadrao->setCurrentIndex(2);
    // Emitted by hand, since a change made by setCurrentIndex does not count as a user's choice. G
    // is now the default and its 45 becomes the price.
    Q_EMIT f.cbTamanhoPadrao->activated(2);
    EXPECT_EQ(f.edVenda->text(), QStringLiteral("45,00"));
    // The other direction: a price typed after the change goes into G, the new default size.
    f.edVenda->setText(QStringLiteral("47"));
    sai(f.edVenda);
    EXPECT_EQ(f.edPrecoTamanho[2]->text(), QStringLiteral("47,00"));
    f.btSalvar->click();
    EXPECT_TRUE(mensagens().isEmpty()) << mensagens().join(u'|').toStdString();
    EXPECT_EQ(valor(QStringLiteral("select b_venda_tamanho || tamanho_padrao || mat_008 || '/' || valor_tam_g from materiais"))
                  .toString(),
              QStringLiteral("trueG47.00/47.00"));
    // turned off: the size prices are stored as 0
    f.btEditar->click();
    // Unticks the box. At the save the 47 of G is reset to 0, so no size price stays behind for a
    // product sold at one price.
    f.ckVendaTamanho->click();
    f.btSalvar->click();
    EXPECT_EQ(valor(QStringLiteral("select valor_tam_g || '/' || valor_tam_m from materiais")).toString(), QStringLiteral("0.00/0.00"));
}

TEST_F(produto, PromotionOfANewProductKeepsItsTicksAcrossPagesAndIsWrittenWithTheNewId)
{
    // Makes the next id 5, so that a promotion stored with the right id can be told from one
    // stored with 0 or 1.
    insere(4, QStringLiteral("A"), QStringLiteral("SUCO"));
    TfrmDetalheProduto f(nullptr, 0);
    f.show();
    preencheNovo(f, QStringLiteral("CAFE"));
    f.pcPrincipal->setCurrentWidget(f.tsPromocao);
    EXPECT_TRUE(f.gbDias->isEnabled());
    f.ckDia[0]->click();
    // Position 4 is the sale kind that is stored in tipo_pdv.
    f.ckTipoVenda[4]->click();
    // First index Monday, second index the single discount, stored as desconto_seg_padrao.
    f.edDesconto[0][0]->setText(QStringLiteral("10"));
    // Leaving the page and coming back must not read the promotion again: nothing is stored for
    // this product yet, so the tick would be lost.
    f.pcPrincipal->setCurrentWidget(f.tsFiscal);
    f.pcPrincipal->setCurrentWidget(f.tsPromocao);
    EXPECT_TRUE(f.ckDia[0]->isChecked());
    f.btSalvar->click();
    EXPECT_TRUE(mensagens().isEmpty()) << mensagens().join(u'|').toStdString();
    EXPECT_EQ(valor(QStringLiteral("select id_material || '/' || dia_seg || '/' || tipo_pdv || '/' || desconto_seg_padrao "
                                   "from promocao"))
                  .toString(),
              QStringLiteral("5/true/true/10.00"));
}

TEST_F(produto, ASaveWritesOnlyWhatTheEditChanged)
{
    insere(1, QStringLiteral("A"), QStringLiteral("SUCO"), "10.00", "4.00");
    TfrmDetalheProduto f(nullptr, 1);
    f.show();
    f.btEditar->click();
    f.edDescricao->setText(QStringLiteral("SUCO DE UVA"));
    // meanwhile a purchase at another terminal changes the cost
    exec(QStringLiteral("update materiais set mat_012 = 6 where mat_001 = 1"));
    f.btSalvar->click();
    EXPECT_TRUE(mensagens().isEmpty());
    // The cost stays at 6.0000. Had the save written each field of the form, the old 4 would have
    // undone the purchase. The user who changed the product is recorded as well.
    EXPECT_EQ(valor(QStringLiteral("select mat_003 || '/' || mat_012 || '/' || usu_001_2 from materiais")).toString(),
              QStringLiteral("SUCO DE UVA/6.0000/10"));
    EXPECT_EQ(f.edCusto->text(), QStringLiteral("6,00")); // the row is read again
}

TEST_F(produto, CancelReadsTheRowAgainAndLookupsFillTheFiscalCodes)
{
    exec(QStringLiteral("insert into ibpt (ncm, descricao) values ('21069090', 'PREPARACOES')"));
    exec(QStringLiteral("insert into cest (cest_codigo, ncm_codigo) values ('1703100', '21069090'), ('0300700', '22021000')"));
    insere(1, QStringLiteral("A"), QStringLiteral("SUCO"));
    {
        // Cancelling a new product leaves nothing to show, so the record must be closed or empty
        // and a new product can be started.
        TfrmDetalheProduto f(nullptr, 0);
        f.show();
        f.btCancelar->click();
        EXPECT_FALSE(f.qrProduto.isOpen() && !f.qrProduto.isEmpty());
        EXPECT_TRUE(f.btNovo->isEnabled());
        EXPECT_FALSE(f.btEditar->isEnabled());
    }
    TfrmDetalheProduto f(nullptr, 1);
    f.show();
    f.btCarregarFoto->click(); // only shown: no dialog
    EXPECT_TRUE(dialogos.shown().isEmpty());
    f.btEditar->click();
    // Builds the answer to a lookup: the returned function reports valor as the chosen record. It
    // keeps its own copy, because it runs later, inside the click.
    auto escolhe = [](const QVariant &valor) {
        return [valor](QDialog *d) {
            auto *b = qobject_cast<TfrmBuscaRegistro *>(d);
            if (!b)
                return int(QDialog::Rejected);
            b->Tag = 1;
            b->valor_retorno = valor;
            return int(QDialog::Accepted);
        };
    };
    // Choosing an NCM in the lookup also fills the CEST that belongs to it, as leaving the field
    // does.
    dialogos.answerDialog(escolhe(QStringLiteral("21069090")));
    f.btBuscaNcm->click();
    EXPECT_EQ(f.edNcm->text(), QStringLiteral("21069090"));
    EXPECT_EQ(f.edCest->text(), QStringLiteral("1703100"));
    // This CEST belongs to another NCM. An explicit choice in its own lookup is taken and replaces
    // the one filled in before.
    dialogos.answerDialog(escolhe(QStringLiteral("0300700")));
    f.btBuscaCest->click();
    EXPECT_EQ(f.edCest->text(), QStringLiteral("0300700"));
    f.edDescricao->setText(QStringLiteral("OUTRO"));
    // Drops both lookups and the typed description; the fields show the stored row again, which
    // has no NCM.
    f.btCancelar->click();
    EXPECT_EQ(f.edDescricao->text(), QStringLiteral("SUCO"));
    EXPECT_EQ(f.edNcm->text(), QString());
    EXPECT_EQ(f.qrProduto.state(), EstadoRegistro::Navegando);
    // coalesce turns a missing NCM into "-", since joining null would make the whole text null.
    EXPECT_EQ(valor(QStringLiteral("select coalesce(ncm, '-') || mat_003 from materiais")).toString(), QStringLiteral("-SUCO"));
}

TEST_F(produto, PricesAndLimitsThatDoNotReadAreRefusedNamingTheFieldAndNothingIsStored)
{
    insere(1, QStringLiteral("A"), QStringLiteral("SUCO"), "25.90", "10.00");
    // Texts that are not a usable price, each with the part of the message it must cause. %1
    // stands for the field's name and %2 for its number of decimals.
    const struct {
        const char *texto, *motivo;
    } entradas[] = {
        {"abc", "\"abc\" não é um valor válido para \"%1\""}, {"1,2,3", "não é um valor válido para \"%1\""},
        {"-5,00", "\"%1\" não aceita valor negativo."},         {"", "Informe o valor de \"%1\"."},
        {"0,005", "\"%1\" aceita no máximo %2 casas decimais."},
    };
    // The fields to try: the name as it appears in the messages, the decimals the field takes, and
    // how to reach its widget in a form.
    const struct {
        const char *campo;
        int casas;
        std::function<QLineEdit *(TfrmDetalheProduto &)> ed;
    } campos[] = {
        {"Valor de venda", 2, [](auto &f) { return f.edVenda; }},
        {"Valor de custo", 2, [](auto &f) { return f.edCusto; }},
        {"Valor do tamanho 2", 2, [](auto &f) { return f.edPrecoTamanho[1]; }},
        {"Estoque Mínimo", 3, [](auto &f) { return f.edEstoqueMinimo; }},
    };
    // One snapshot serves all combinations, because none of them may change the row.
    const QString antes = linha(1);
    for (const auto &c : campos) {
        for (const auto &e : entradas) {
            const QString campo = QString::fromUtf8(c.campo);
            SCOPED_TRACE(QString(campo + QStringLiteral(" <- '") + QString::fromUtf8(e.texto) + QLatin1Char('\'')).toStdString());
            if (c.casas == 3 && QLatin1String(e.texto) == QLatin1String("0,005"))
                continue; // three decimals take it
            if ((c.casas == 3 || campo == QLatin1String("Valor do tamanho 2")) && QLatin1String(e.texto).isEmpty())
                continue; // a size's price and the stock limits may be left empty
            // A new form for each pair, so that a refused text in one field cannot cause the
            // message expected for another.
            TfrmDetalheProduto f(nullptr, 1);
            f.show();
            EXPECT_EQ(f.edVenda->text(), QStringLiteral("25,90"));
            f.btEditar->click();
            QLineEdit *ed = c.ed(f);
            ed->setText(QString::fromUtf8(e.texto));
            sai(ed);
            // Messages shown on leaving the field are dropped, so what is compared below comes
            // from the save alone.
            dialogos.clear();
            f.btSalvar->click();
            const QStringList m = mensagens();
            ASSERT_EQ(m.size(), 1);
            // An empty sale price meets the check for a missing price before the general one, so
            // it has a message of its own.
            const bool precoVazio = campo == QLatin1String("Valor de venda") && QLatin1String(e.texto).isEmpty();
            if (precoVazio)
                EXPECT_EQ(m[0], QStringLiteral("Favor informar um Valor Unitário.")); // the save's own check
            else
                EXPECT_TRUE(m[0].contains(QString::fromUtf8(e.motivo).arg(campo).arg(c.casas))) << m[0].toStdString();
            // Neither of these texts may appear: the refusal has to come from the form, in the
            // user's language, and not from the database's own error.
            EXPECT_FALSE(m[0].contains(QStringLiteral("SQLSTATE")));
            EXPECT_FALSE(m[0].contains(QStringLiteral("invalid input")));
            // The refused text stays in the field and the edit goes on, so the user can correct it
            // where it stands.
            EXPECT_EQ(ed->text(), QString::fromUtf8(e.texto));
            EXPECT_EQ(linha(1), antes);
            EXPECT_TRUE(f.qrProduto.editando());
        }
    }
}
