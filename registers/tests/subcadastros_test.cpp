// Categories, ingredients, optionals, stock sectors and the money registers: defaults and codes of new
// records, required fields, delete or inactivate, sector 1, company separation, the opening balance of a
// bank account, the acquirer's key and the cost of products made of an ingredient.
#include "registers/tests/cadastros_apoio.h"

#include "registers/uCategoria.h"
#include "registers/uComposicao.h"
#include "registers/uContas.h"
#include "registers/uOpcional.h"
#include "registers/uSetor.h"
#include "settings_print/ChavesConfiguracao.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

using namespace core;
using namespace registers;
using cadastros::exec;
using cadastros::valor;

namespace {

// Drives the register dialogs as an operator would: a form is built with code 0 for a new record
// or with an existing code, shown, filled through its widgets and saved or deleted by clicking its
// buttons. Results are then read from two places, the message boxes recorded in dialogos and the
// rows fetched by SQL. The session decides the company a form works in, so tests that change
// company call apoio::sessao before building the form. Unit 1 of company 1 is inserted for every
// test, because the ingredient form needs one to select.
class subcadastros : public cadastros::Teste {
protected:
    void SetUp() override
    {
        cadastros::Teste::SetUp();
        apoio::insereUnidade(1, 1, QStringLiteral("QUILO"), QStringLiteral("KG"));
    }
};


} // namespace

TEST_F(subcadastros, NewRecordsGetTheNextCodeOfTheCompanyAndTheirDefaults)
{
    // Company 1 already holds code 1 and company 2 holds code 5. The new category must get 2, the
    // next code within company 1; numbering over the whole table would give 6.
    exec(QStringLiteral("insert into categoria (cat_001, emp_001, cat_002) values (1, 1, 'A'), (5, 2, 'B')"));
    {
        TfrmDetalheCategoria f(nullptr, 0);
        f.show();
        EXPECT_EQ(f.edCodigo->text(), QStringLiteral("2"));
        EXPECT_TRUE(f.ckAtiva->isChecked());
        f.edDescricao->setText(QStringLiteral("BEBIDAS"));
        f.ckAtiva->setChecked(false); // stored 0, not 3
        f.btSalvar->click();
        // Four columns are joined into one string, so one comparison covers them all. In
        // PostgreSQL a null in any of them makes the whole result null, so a default that was not
        // stored also fails here.
        EXPECT_EQ(valor(QStringLiteral("select sit_001 || '/' || cat_003 || '/' || usu_001_1 || '/' || b_exibir_icone "
                                       "from categoria where cat_001 = 2 and emp_001 = 1"))
                      .toString(),
                  QStringLiteral("0/1/10/false"));
    }
    {
        TfrmDetalheComposicao f(nullptr, 0);
        f.show();
        EXPECT_EQ(f.edCodigo->text(), QStringLiteral("1"));
        EXPECT_DOUBLE_EQ(f.edRendimento->value(), 100);
        // Stock movement needs a saved ingredient, so the button is off while the record is still
        // being inserted.
        EXPECT_FALSE(f.btMovEstoque->isEnabled());
    }
    {
        TfrmDetalheOpcional f(nullptr, 0);
        f.show();
        EXPECT_EQ(f.cbTipo->currentData().toInt(), 0);
        f.edValor->setValue(1000); // the box stops at 999
        EXPECT_DOUBLE_EQ(f.edValor->value(), 999);
    }
    {
        // The session moves to company 2, which already has its own sector 1, so the next sector
        // code is 2. The session stays there for the account block below, which is why its
        // expected row starts with company 2.
        apoio::sessao(10, QStringLiteral("MARIA"), QStringLiteral("MARIA"), 2);
        TfrmDetalheSetor f(nullptr, 0);
        f.show();
        EXPECT_EQ(f.edCodigo->text(), QStringLiteral("2"));
        EXPECT_EQ(f.cbStatus->currentData().toInt(), 4);
    }
    {
        TfrmDetalheConta f(nullptr, 0);
        f.show();
        EXPECT_TRUE(f.ckPagar->isChecked());
        EXPECT_TRUE(f.ckReceber->isChecked());
        f.edDescricao->setText(QStringLiteral("ALUGUEL"));
        f.btSalvar->click();
        EXPECT_EQ(valor(QStringLiteral("select id_empresa || '/' || id_conta || '/' || id_situacao from conta")).toString(),
                  QStringLiteral("2/1/4"));
    }
}

// Fills an acquirer's POS and its first `campos` fields, in the order they are checked.
std::function<void(TfrmModeloCadastroSimples *)> adquirente(int campos)
{
    // The count is captured by value because the function returned here runs long after adquirente
    // has ended. The cast below holds only for forms created as TfrmDetalheAdquirentes, and
    // selecting index 0 needs a POS row to exist before the form loads its list.
    return [campos](TfrmModeloCadastroSimples *f) {
        auto *a = static_cast<TfrmDetalheAdquirentes *>(f);
        a->cbPOS->setCurrentIndex(0);
        // The array follows the order of the checks, so campos must stay between 0 and 4. With
        // campos = 2 the description and the CNPJ are filled, and the first empty field is the
        // request key, whose message is the one expected for that case.
        QLineEdit *ordem[] = {a->edDescricao, a->edCNPJ, a->edChaveRequisicao, a->edMerchantId};
        for (int i = 0; i < campos; ++i)
            ordem[i]->setText(QStringLiteral("X"));
    };
}

TEST_F(subcadastros, EachRequiredFieldIsRefusedWithItsMessage)
{
    // One row of the table: how to create the form, what to fill after it is shown, and the single
    // message the save must then give.
    struct Caso {
        std::function<TfrmModeloCadastroSimples *()> cria;
        std::function<void(TfrmModeloCadastroSimples *)> preenche;
        QString mensagem;
    };
    // Where a form appears more than once, each later case fills what the earlier one lacked, so
    // the table also fixes the order of the checks. An empty ingredient stops at the unit; with
    // the unit chosen it stops at the sector.
    const QList<Caso> casos{
        {[] { return new TfrmDetalheCategoria(nullptr, 0); }, [](auto *) {},
         QStringLiteral("O campo obrigatório Descrição não foi preenchido!")},
        {[] { return new TfrmDetalheComposicao(nullptr, 0); }, [](auto *) {},
         QStringLiteral("O campo obrigatório id_unidade não foi preenchido!")},
        {[] { return new TfrmDetalheComposicao(nullptr, 0); },
         [](auto *f) { static_cast<TfrmDetalheComposicao *>(f)->cbUnidade->setCurrentIndex(0); },
         QStringLiteral("O campo obrigatório Setor não foi preenchido!")},
        {[] { return new TfrmDetalheOpcional(nullptr, 0); }, [](auto *) {}, QStringLiteral("Preencha o campo descrição!")},
        {[] { return new TfrmDetalheSetor(nullptr, 0); }, [](auto *) {},
         QStringLiteral("O campo obrigatório Descrição não foi preenchido!")},
        {[] { return new TfrmDetalheConta(nullptr, 0); }, [](auto *) {},
         QStringLiteral("O campo obrigatório Descrição não foi preenchido!")},
        {[] { return new TfrmDetalheContaCorrente(nullptr, 0); }, [](auto *) {},
         QStringLiteral("O campo obrigatório Agência não foi preenchido!")},
        {[] { return new TfrmDetalheContaCorrente(nullptr, 0); },
         [](auto *f) {
             // Branch and account number are both filled so that the check gets as far as the
             // bank.
             auto *c = static_cast<TfrmDetalheContaCorrente *>(f);
             c->edAgencia->setText(QStringLiteral("1"));
             c->edConta->setText(QStringLiteral("2"));
         },
         QStringLiteral("O campo obrigatório Banco não foi preenchido!")},
        {[] { return new TfrmDetalheDespesas(nullptr, 0); }, [](auto *) {},
         QStringLiteral("O campo obrigatório Descrição não foi preenchido!")},
        {[] { return new TfrmDetalhePOS(nullptr, 0); }, [](auto *) {}, QStringLiteral("Preencha a Descrição!")},
        {[] { return new TfrmDetalhePOS(nullptr, 0); },
         [](auto *f) { static_cast<TfrmDetalhePOS *>(f)->edDescricao->setText(QStringLiteral("X")); },
         QStringLiteral("Preencha o Serial!")},
        {[] { return new TfrmDetalheAdquirentes(nullptr, 0); }, [](auto *) {}, QStringLiteral("Selecione o POS!")},
        {[] { return new TfrmDetalheAdquirentes(nullptr, 0); }, adquirente(0), QStringLiteral("Preencha a Descrição!")},
        {[] { return new TfrmDetalheAdquirentes(nullptr, 0); }, adquirente(1), QStringLiteral("Preencha o CNPJ!")},
        {[] { return new TfrmDetalheAdquirentes(nullptr, 0); }, adquirente(2),
         QStringLiteral("Preencha a Chave Requisição!")},
        {[] { return new TfrmDetalheAdquirentes(nullptr, 0); }, adquirente(3),
         QStringLiteral("Preencha o Estabelecimento!")},
    };
    // This POS gives the acquirer form an entry at index 0. It must be inserted before the loop,
    // and it is also the one row expected in the final count.
    exec(QStringLiteral("insert into pos values (1, 1, 'CAIXA', 'S1')"));
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.mensagem.toStdString());
        // The recorder is emptied on each pass, so the count of 1 below refers to this form alone
        // and shows that validation stops at the first missing field.
        dialogos.clear();
        std::unique_ptr<TfrmModeloCadastroSimples> f(c.cria());
        f->show();
        c.preenche(f.get());
        f->btSalvar->click();
        ASSERT_EQ(dialogos.count(), 1);
        EXPECT_EQ(dialogos.shown()[0].text, c.mensagem);
        EXPECT_EQ(dialogos.shown()[0].title, QStringLiteral("Atenção"));
        // A refused save must leave the form inserting, so the operator can fill the missing field
        // and save again.
        EXPECT_EQ(f->qrCadastro.state(), EstadoRegistro::Inserindo);
    }
    // Nothing may have been written: seven tables count 0 and pos counts the row inserted above, 1
    // in total. The table setor_estoque is left out of the sum because it already holds the
    // reserved sectors.
    EXPECT_EQ(valor(QStringLiteral("select (select count(*) from categoria) + (select count(*) from composicao) + "
                                   "(select count(*) from opcional) + (select count(*) from conta) + "
                                   "(select count(*) from contacorrente) + (select count(*) from despesas) + "
                                   "(select count(*) from adquirentes) + (select count(*) from pos)"))
                  .toInt(),
              1);
}

TEST_F(subcadastros, ARefusedDeleteOffersInactivationAndYesStoresStatus3)
{
    // Table and column names are data because the registers do not share them: categoria keeps its
    // status in sit_001, the others in id_situacao. The names are used both to mark the record as
    // used and to read its status back.
    struct Caso {
        QString tabela, chave, empresa, status;
        QString insere;
        std::function<TfrmModeloCadastroSimples *()> cria;
    };
    const QList<Caso> casos{
        {"categoria", "cat_001", "emp_001", "sit_001", "insert into categoria (cat_001, emp_001, cat_002) values (3, 1, 'X')",
         [] { return new TfrmDetalheCategoria(nullptr, 3); }},
        {"composicao", "id_composicao", "id_empresa", "id_situacao",
         "insert into composicao (id_composicao, id_empresa, descricao, id_unidade, id_setor) values (3, 1, 'X', 1, 1)",
         [] { return new TfrmDetalheComposicao(nullptr, 3); }},
        {"opcional", "id_opcional", "id_empresa", "id_situacao",
         "insert into opcional (id_opcional, id_empresa, descricao) values (3, 1, 'X')",
         [] { return new TfrmDetalheOpcional(nullptr, 3); }},
        {"setor_estoque", "id_setor", "id_empresa", "id_situacao",
         "insert into setor_estoque (id_setor, id_empresa, descricao) values (3, 1, 'X')",
         [] { return new TfrmDetalheSetor(nullptr, 3); }},
        {"conta", "id_conta", "id_empresa", "id_situacao", "insert into conta (id_conta, id_empresa, descricao) values (3, 1, 'X')",
         [] { return new TfrmDetalheConta(nullptr, 3); }},
        {"contacorrente", "id_contacorrente", "id_empresa", "id_situacao",
         "insert into contacorrente (id_contacorrente, id_empresa, agencia, conta, banco) values (3, 1, 'A', 'C', 'B')",
         [] { return new TfrmDetalheContaCorrente(nullptr, 3); }},
        {"despesas", "id_despesa", "id_empresa", "id_situacao",
         "insert into despesas (id_despesa, id_empresa, descricao) values (3, 1, 'X')",
         [] { return new TfrmDetalheDespesas(nullptr, 3); }},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.tabela.toStdString());
        exec(c.insere);
        // Ties a use to record 3 of company 1 so that its deletion is refused. It must be alive
        // when the delete button is clicked; being declared before the form, it is also destroyed
        // after it.
        cadastros::Uso uso(c.tabela, {c.chave, c.empresa}, {3, 1});
        dialogos.clear();
        std::unique_ptr<TfrmModeloCadastroSimples> f(c.cria());
        f->show();
        f->btExcluir->click();
        // The first box asks to confirm the deletion and the second offers inactivation. No answer
        // is set in this test, so both get the recorder's default, and the status of 3 read below
        // shows that the offer was accepted.
        ASSERT_EQ(dialogos.count(), 2);
        EXPECT_EQ(dialogos.shown()[1].text, QStringLiteral("Erro ao excluir o registro. A exclusão não é possível caso o "
                                                           "item já tenha sido usado no sistema. Gostaria de inativar o item?"));
        EXPECT_EQ(valor(QStringLiteral("select %1 from %2 where %3 = 3 and %4 = 1").arg(c.status, c.tabela, c.chave, c.empresa))
                      .toInt(),
                  3);
    }
}

TEST_F(subcadastros, Sector1IsNeverDeletedInAnyCompany)
{
    // Both companies have their own sector 1, so the rule is tried in each. The session is
    // switched before the form is built, since the form loads the record of the current company.
    for (int emp : {1, 2}) {
        apoio::sessao(10, QStringLiteral("MARIA"), QStringLiteral("MARIA"), emp);
        dialogos.clear();
        TfrmDetalheSetor f(nullptr, 1);
        f.show();
        EXPECT_EQ(f.edDescricao->text(), QStringLiteral("ALMOXARIFADO"));
        f.btExcluir->click();
        // Exactly one box means the refusal comes before any question: the operator is not asked
        // to confirm a deletion that cannot happen.
        ASSERT_EQ(dialogos.count(), 1);
        EXPECT_EQ(dialogos.shown()[0].text, QStringLiteral("Este registro é reservado pelo sistema e não pode ser excluído!"));
        EXPECT_EQ(dialogos.shown()[0].icon, MsgIcon::Information);
    }
    EXPECT_EQ(valor(QStringLiteral("select count(*) from setor_estoque where id_setor = 1")).toInt(), 2);
    // A sector holding balances is kept by the database and offered for inactivation.
    apoio::sessao(10, QStringLiteral("MARIA"), QStringLiteral("MARIA"), 1);
    exec(QStringLiteral("insert into setor_estoque (id_setor, id_empresa, descricao) values (2, 1, 'BAR')"));
    exec(QStringLiteral("insert into composicao (id_composicao, id_empresa, descricao) values (1, 1, 'X')"));
    // The sector and the ingredient are inserted before this balance row, because with foreign
    // keys in the schema the row would be rejected without them.
    exec(QStringLiteral("insert into setor_estoque_composicao values (1, 2, 1, 2.5)"));
    // Asks PostgreSQL's catalogue whether the balance table has any foreign key (contype 'f').
    // With one, the balance row itself is what blocks the deletion; without one, the test has to
    // add a use of the sector by other means.
    const bool temChave = valor(QStringLiteral("select count(*) from pg_constraint where conrelid = "
                                               "'setor_estoque_composicao'::regclass and contype = 'f'"))
                              .toInt()
                          > 0;
    // An optional lets the object be created inside the if and still live until the end of the
    // test, past the click on delete.
    std::optional<cadastros::Uso> uso;
    if (!temChave)
        uso.emplace(QStringLiteral("setor_estoque"), QStringList{QStringLiteral("id_setor"), QStringLiteral("id_empresa")},
                    QList<int>{2, 1});
    dialogos.clear();
    TfrmDetalheSetor f(nullptr, 2);
    f.show();
    f.btExcluir->click();
    ASSERT_EQ(dialogos.count(), 2);
    EXPECT_EQ(valor(QStringLiteral("select id_situacao from setor_estoque where id_setor = 2 and id_empresa = 1")).toInt(), 3);
}

TEST_F(subcadastros, CategoryPicturesComeFromTheApplicationFolder)
{
    {
        TfrmDetalheCategoria f(nullptr, 0); // no folder: an empty grid, no message
        f.show();
        EXPECT_EQ(f.lvImagens->count(), 0);
        EXPECT_TRUE(dialogos.shown().isEmpty());
    }
    // Both pictures must exist before the next form is built, as the expected count of 2 comes
    // from this folder.
    ASSERT_TRUE(QDir().mkpath(home.path() + QStringLiteral("/Imagens/categoria")));
    const QString pizza = home.path() + QStringLiteral("/Imagens/categoria/pizza.png");
    QImage img(64, 64, QImage::Format_ARGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(pizza));
    ASSERT_TRUE(img.save(home.path() + QStringLiteral("/Imagens/categoria/suco.png")));
    QString aberta;
    // Replaces the opening of the folder with a function that only keeps the path. It writes to a
    // local variable by reference, so it may be called only while this test is running.
    servicosCadastros().abrePasta = [&](const QString &p) { aberta = p; };
    int id = 0;
    {
        TfrmDetalheCategoria f(nullptr, 0);
        f.show();
        ASSERT_EQ(f.lvImagens->count(), 2);
        f.btAbrirPasta->click();
        // Canonical paths are compared so that symbolic links or a different spelling of the same
        // folder do not matter.
        EXPECT_EQ(QDir(aberta).canonicalPath(), QDir(home.path() + QStringLiteral("/Imagens/categoria")).canonicalPath());
        f.edDescricao->setText(QStringLiteral("PIZZAS"));
        // Item 0 is expected to be pizza.png, which comes before suco.png by name; the stored path
        // checked below depends on that order. The click handler is called directly, without a
        // mouse event.
        f.lvImagensClick(f.lvImagens->item(0));
        EXPECT_FALSE(f.imgPreview->pixmap().isNull());
        f.btSalvar->click();
        id = f.edCodigo->text().toInt();
    }
    EXPECT_EQ(valor(QStringLiteral("select arquivo_img from categoria")).toString(), pizza);
    // The file is removed only after the path is saved, giving a record whose picture no longer
    // exists. Editing another field and saving must not clear that path.
    QFile::remove(pizza);
    TfrmDetalheCategoria f(nullptr, id); // the picture is gone: no picture, the path stays
    f.show();
    EXPECT_TRUE(f.imgPreview->pixmap().isNull());
    EXPECT_EQ(f.edArquivo->text(), pizza);
    f.btEditar->click();
    f.edDescricao->setText(QStringLiteral("PIZZAS GRANDES"));
    f.btSalvar->click();
    EXPECT_EQ(valor(QStringLiteral("select cat_002 || arquivo_img from categoria")).toString(),
              QStringLiteral("PIZZAS GRANDES") + pizza);
}

TEST_F(subcadastros, IngredientReferenceSectorBalanceAndStockMovement)
{
    // With sector 1 already present, this makes two entries in the sector list. The unit added
    // next has status 3, inactive, and must not appear in the unit list.
    exec(QStringLiteral("insert into setor_estoque (id_setor, id_empresa, descricao) values (2, 1, 'COZINHA')"));
    exec(QStringLiteral("insert into unidades (uni_001, emp_001, uni_002, uni_003, sit_001) values (2, 1, 'VELHA', 'VL', 3)"));
    TfrmDetalheComposicao f(nullptr, 0);
    f.show();
    ASSERT_EQ(f.cbUnidade->count(), 1); // active units only
    EXPECT_EQ(f.cbUnidade->itemText(0), QStringLiteral("KG - QUILO"));
    EXPECT_EQ(f.cbSetor->count(), 2);
    f.edDescricao->setText(QStringLiteral("QUEIJO"));
    f.cbUnidade->setCurrentIndex(0);
    f.cbSetor->setCurrentIndex(0);
    f.btSalvar->click();
    EXPECT_TRUE(dialogos.shown().isEmpty()) << dialogos.texts().join(QLatin1Char('|')).toStdString();
    // The reference was left blank, so the save fills it with the record's own code, 1. Status 4
    // is the one given to a new record.
    EXPECT_EQ(valor(QStringLiteral("select codigo_ref || '/' || id_situacao from composicao where id_composicao = 1"))
                  .toString(),
              QStringLiteral("1/4"));
    // The balance can only be added now, after the save has created ingredient 1.
    exec(QStringLiteral("insert into setor_estoque_composicao values (1, 2, 1, 2.5)"));
    f.btEditar->click();
    // The sector is found by its code and not by its position, so the order of the list does not
    // matter. Its balance of 2.5 is shown with three decimals and a decimal comma.
    f.cbSetor->setCurrentIndex(f.cbSetor->findData(2));
    EXPECT_EQ(f.edEstoqueSetor->text(), QStringLiteral("2,500"));
    f.btCancelar->click();

    // Without the stock subsystem the movement is not available; with it, the row is read again afterwards.
    ASSERT_TRUE(f.btMovEstoque->isEnabled());
    f.btMovEstoque->click();
    ASSERT_EQ(dialogos.count(), 1);
    EXPECT_EQ(dialogos.shown()[0].text, textoTelaIndisponivel());
    // Keeps the arguments it is called with and changes the row directly in the database, as a
    // real movement might. The form can show the new description afterwards only by reading the
    // record again.
    struct Mov : MovimentoEstoque {
        QString tipo;
        int id = 0;
        void abre(QWidget *, const QString &t, int i) override
        {
            tipo = t;
            id = i;
            cadastros::exec(QStringLiteral("update composicao set descricao = 'QUEIJO PRATO' where id_composicao = 1"));
        }
    } mov;
    // The service keeps the address of mov, not a copy, so the object must outlive the click that
    // follows.
    servicosCadastros().movimentoEstoque = &mov;
    f.btMovEstoque->click();
    EXPECT_EQ(mov.tipo, QStringLiteral("C"));
    EXPECT_EQ(mov.id, 1);
    EXPECT_EQ(f.edDescricao->text(), QStringLiteral("QUEIJO PRATO"));
}

TEST_F(subcadastros, IngredientCostChangeRecomputesTheProductsMadeOfIt)
{
    exec(QStringLiteral("update empresas set b_atualiza_custo_material_composicao = true where emp_001 = 1"));
    exec(QStringLiteral("insert into composicao (id_composicao, id_empresa, descricao, valor_custo, id_unidade, id_setor) "
                        "values (1, 1, 'MASSA', 2.00, 1, 1)"));
    // The product starts with a cost of 4.00 in mat_006, 20.00 in mat_008 and 300 in mat_018. The
    // composition row inserted next says it takes 2 of ingredient 1.
    exec(QStringLiteral("insert into materiais (mat_001, emp_001, mat_003, mat_006, mat_008, mat_012, mat_018) "
                        "values (1, 1, 'PIZZA', 4.00, 20.00, 1.00, 300)"));
    exec(QStringLiteral("insert into materiais_composicao values (1, 1, 1, 2)"));
    TfrmDetalheComposicao f(nullptr, 1);
    f.show();
    f.btEditar->click();
    f.edValorCusto->setValue(3.00);
    f.btSalvar->click();
    EXPECT_TRUE(dialogos.shown().isEmpty()) << dialogos.texts().join(QLatin1Char('|')).toStdString();
    const Result r = cadastros::db().exec(QStringLiteral("select mat_006, mat_008, mat_018 from materiais where mat_001 = 1"));
    EXPECT_EQ(r.field(0, 0).asCurrency().toString(2), QStringLiteral("6.00")); // 4.00 + 2 x 1.00
    EXPECT_EQ(r.field(0, 1).asCurrency().toString(2), QStringLiteral("20.00"));
    // With the cost up and mat_008 unchanged, mat_018 must fall. Only the direction is checked,
    // not the exact figure.
    EXPECT_LT(r.field(0, 2).asCurrency(), Currency::fromString(QStringLiteral("300")));

    // The products are recomputed in the save's transaction: when that fails, the new cost is not kept.
    exec(QStringLiteral("alter table materiais add constraint teste_custo check (mat_006 < 7)"));
    // Raising the ingredient from 3.00 to 4.00 would take the product from 6.00 to 8.00, which the
    // constraint of less than 7 rejects. The present 6.00 satisfies it, so the constraint itself
    // could be added.
    f.btEditar->click();
    f.edValorCusto->setValue(4.00);
    f.btSalvar->click();
    exec(QStringLiteral("alter table materiais drop constraint teste_custo"));
    EXPECT_EQ(dialogos.count(), 1);
    EXPECT_EQ(valor(QStringLiteral("select valor_custo::numeric(15,2)::text from composicao")).toString(),
              QStringLiteral("3.00"));
    // The form must agree with the database after the failure: the box goes back to 3.00 and the
    // record is no longer being edited.
    EXPECT_DOUBLE_EQ(f.edValorCusto->value(), 3.00);
    EXPECT_FALSE(f.qrCadastro.editando());
}

TEST_F(subcadastros, OptionalTypeGroupFollowsTheTerminalSetting)
{
    for (bool tipos : {false, true}) {
        // The setting is written before the form is built, so each pass opens a form under the new
        // value. The form must also be shown before the check, since Qt reports a child as not
        // visible while its window is hidden.
        settings_print::chaves::CKTRABALHARTIPOOPCIONAIS.gravar(tipos);
        TfrmDetalheOpcional f(nullptr, 0);
        f.show();
        EXPECT_EQ(f.grTipo->isVisible(), tipos);
    }
}

TEST_F(subcadastros, TwoTerminalsCreatingOptionalsGetDifferentCodesAndEachFormShowsItsOwn)
{
    // Both forms are open on a new record before either is saved, so the codes must already differ
    // at this point.
    cadastros::DoisTerminais<TfrmDetalheOpcional> t;
    TfrmDetalheOpcional &a = *t.a, &b = *t.b;
    EXPECT_NE(a.edCodigo->text(), b.edCodigo->text());
    // The second form is saved first, so the order of saving is the reverse of the order of
    // opening. Each description must still be found under the code its own form displays.
    b.edDescricao->setText(QStringLiteral("BORDA"));
    b.btSalvar->click();
    a.edDescricao->setText(QStringLiteral("BACON"));
    a.btSalvar->click();
    EXPECT_TRUE(dialogos.shown().isEmpty()) << dialogos.texts().join(QLatin1Char('|')).toStdString();
    for (TfrmDetalheOpcional *f : {&a, &b})
        EXPECT_EQ(valor(QStringLiteral("select descricao from opcional where id_opcional = %1").arg(f->edCodigo->text()))
                      .toString(),
                  f->edDescricao->text());
}

TEST_F(subcadastros, BankAccountKeepsTheBalanceMovedWhileItWasOpen)
{
    TfrmDetalheContaCorrente f(nullptr, 0);
    f.show();
    EXPECT_TRUE(f.edSaldo->isEnabled());
    f.edAgencia->setText(QStringLiteral("0001"));
    f.edConta->setText(QStringLiteral("1234-5"));
    f.edBanco->setText(QStringLiteral("BANCO"));
    f.edSaldo->setValue(100.00);
    f.btSalvar->click();
    EXPECT_EQ(valor(QStringLiteral("select saldo::text from contacorrente")).toString(), QStringLiteral("100.00"));
    // The balance can be typed only while the account is new. Once saved it stays locked, even
    // when the record is put in edit mode.
    EXPECT_FALSE(f.edSaldo->isEnabled());
    exec(QStringLiteral("update contacorrente set saldo = saldo + 50")); // a movement at another terminal
    f.btEditar->click();
    EXPECT_FALSE(f.edSaldo->isEnabled());
    // Setting the value from code works on a disabled box, so the form now holds a balance that
    // differs from the database. The save must leave the balance out: 100 + 50 gives 150.00, while
    // the holder's name is still stored.
    f.edSaldo->setValue(1.00);
    f.edTitular->setText(QStringLiteral("ANA"));
    f.btSalvar->click();
    EXPECT_EQ(valor(QStringLiteral("select saldo || '/' || titular from contacorrente")).toString(), QStringLiteral("150.00/ANA"));
}

TEST_F(subcadastros, PosOfEachCompanyAndAcquirersTiedToThem)
{
    // Both companies have a POS with code 1, so the code alone does not identify the record. The
    // form opened in company 2 must load the second one.
    exec(QStringLiteral("insert into pos values (1, 1, 'CAIXA MATRIZ', 'S1'), (1, 2, 'CAIXA FILIAL', 'S2')"));
    apoio::sessao(10, QStringLiteral("MARIA"), QStringLiteral("MARIA"), 2);
    {
        TfrmDetalhePOS f(nullptr, 1);
        f.show();
        EXPECT_EQ(f.edDescricao->text(), QStringLiteral("CAIXA FILIAL"));
        f.btEditar->click();
        // On a form, focusWidget gives the child that last received setFocus, even if the window
        // is not active, so the check does not depend on the desktop giving it the focus.
        EXPECT_EQ(f.focusWidget(), f.edDescricao);
        QTest::keyClick(f.edDescricao, Qt::Key_Return); // Enter moves on, and from the serial to "Salvar"
        EXPECT_EQ(f.focusWidget(), f.edSerial);
        QTest::keyClick(f.edSerial, Qt::Key_Return);
        EXPECT_EQ(f.focusWidget(), f.btSalvar);
    }
    apoio::sessao(10, QStringLiteral("MARIA"), QStringLiteral("MARIA"), 1);
    {
        TfrmDetalheAdquirentes f(nullptr, 0);
        f.show();
        // Two POS rows exist but only the one of company 1 may be listed. It is not selected by
        // itself, which is why the first save is refused.
        ASSERT_EQ(f.cbPOS->count(), 1);
        f.edDescricao->setText(QStringLiteral("REDE"));
        f.edCNPJ->setText(QStringLiteral("12345678000195"));
        f.edMerchantId->setText(QStringLiteral("M1"));
        f.btSalvar->click();
        ASSERT_EQ(dialogos.count(), 1);
        EXPECT_EQ(dialogos.shown()[0].text, QStringLiteral("Selecione o POS!"));
        EXPECT_EQ(dialogos.shown()[0].icon, MsgIcon::Warning);
        f.cbPOS->setCurrentIndex(0);
        f.btSalvar->click();
        // The recorder is not cleared between these saves, so the newest message is read with
        // last().
        EXPECT_EQ(dialogos.shown().last().text, QStringLiteral("Preencha a Chave Requisição!"));
        f.edChaveRequisicao->setText(QStringLiteral("chave-muito-secreta"));
        f.btSalvar->click();
        EXPECT_EQ(valor(QStringLiteral("select id_pos || '/' || chave_requisicao from adquirentes")).toString(),
                  QStringLiteral("1/chave-muito-secreta"));
    }
    dialogos.clear();
    TfrmDetalhePOS f(nullptr, 1);
    f.show();
    // The acquirer saved above refers to this POS, so the deletion fails after the confirmation.
    // Here the second box is a plain error with only an OK button: no inactivation is offered and
    // the row stays.
    f.btExcluir->click();
    ASSERT_EQ(dialogos.count(), 2);
    EXPECT_EQ(dialogos.shown()[0].text, QStringLiteral("Confirma a exclusão do registro? Esta ação não pode ser desfeita."));
    EXPECT_EQ(dialogos.shown()[1].text, QStringLiteral("Erro ao excluir o registro. A exclusão não é possível caso o item já "
                                                       "tenha sido usado no sistema!"));
    EXPECT_EQ(dialogos.shown()[1].buttons, MsgButtons::Ok);
    EXPECT_EQ(valor(QStringLiteral("select count(*) from pos where emp_001 = 1")).toInt(), 1);
}

TEST_F(subcadastros, AcquirerKeyIsStoredNeverShownNorLoggedAndKeptWhenNotRetyped)
{
    exec(QStringLiteral("insert into pos values (1, 1, 'CAIXA', 'S1')"));
    const QString chave = QStringLiteral("K3y-d0-4dquir3nt3");
    {
        TfrmDetalheAdquirentes f(nullptr, 0);
        f.show();
        f.cbPOS->setCurrentIndex(0);
        f.edDescricao->setText(QStringLiteral("REDE"));
        f.edCNPJ->setText(QStringLiteral("12345678000195"));
        f.edChaveRequisicao->setText(chave);
        f.edMerchantId->setText(QStringLiteral("M1"));
        f.btSalvar->click();
        // The key must leave memory that the form exposes as soon as it is saved: both the box and
        // the field of the loaded record are checked.
        EXPECT_TRUE(f.edChaveRequisicao->text().isEmpty());
        EXPECT_FALSE(f.qrCadastro.value(QStringLiteral("chave_requisicao")).toString().contains(chave));
    }
    EXPECT_EQ(valor(QStringLiteral("select chave_requisicao from adquirentes")).toString(), chave);
    {
        TfrmDetalheAdquirentes f(nullptr, 1);
        f.show();
        // Since the key is not shown, an empty box has to mean "unchanged". The edit below touches
        // only the description, and the stored key must survive it.
        EXPECT_TRUE(f.edChaveRequisicao->text().isEmpty());
        EXPECT_EQ(f.edChaveRequisicao->echoMode(), QLineEdit::Password);
        f.btEditar->click();
        f.edDescricao->setText(QStringLiteral("REDE 2"));
        f.btSalvar->click();
    }
    EXPECT_EQ(valor(QStringLiteral("select descricao || '/' || chave_requisicao from adquirentes")).toString(),
              QStringLiteral("REDE 2/") + chave);
    // The list is created by its class name, as the program's own screen factory does, and the
    // cast relies on that name matching the class.
    std::unique_ptr<QDialog> d(criaTela(QStringLiteral("TfrmConsAdquirentes"),
                                        cadastros::argumentos(QStringLiteral("TfrmConsAdquirentes"))));
    auto *lista = static_cast<TfrmConsAdquirentes *>(d.get());
    lista->show();
    ASSERT_EQ(lista->qrConsulta->rowCount(), 1);
    // The raw query result is searched in every column, not just what the grid paints, so the key
    // must not even be fetched as it is. The mask in column 5 is checked separately through the
    // model.
    const Result &r = lista->qrConsulta->result();
    for (int c = 0; c < r.columnCount(); ++c)
        EXPECT_NE(r.field(0, c).asString(), chave);
    EXPECT_EQ(lista->qrConsulta->data(lista->qrConsulta->index(0, 5)).toString(), QStringLiteral("********"));
    for (const QString &t : dialogos.texts())
        EXPECT_FALSE(t.contains(chave));
    // Comes last so that it covers whatever the save, the edit and the list have written under the
    // home folder.
    EXPECT_TRUE(cadastros::nenhumArquivoContem(home.path(), chave));
}
