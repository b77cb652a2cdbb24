// The touch composer of a fractional item: the category and product grids, the code search with bound
// patterns, the optionals kept per flavour across removals, SomaOpcionais, the happy-hour kind.
#include "core/TecladoTouch.h"
#include "counter/Telas.h"
#include "counter/uVendaItemFracionadoTouch.h"
#include "settings_print/ChavesConfiguracao.h"
#include "testsupport/SeletoresItemRoteirizados.h"
#include "venda_apoio.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

using namespace core;
using namespace venda;
using counter::TfrmVendaItemFracionadoTouch;

namespace {

// Every test starts from this reseeded catalogue, and the windows are built inside the test
// bodies, so a test can change settings or rows before the window reads them.
class fracionado_touch : public Fixture {
protected:
    void SetUp() override
    {
        // The base set-up has to run first: the script below works on its database and inserts
        // materiais without deleting any, so ids 300 to 307 must still be free.
        Fixture::SetUp();
        // Several rows are there to be left out: category 3 and product 304 have situation 3,
        // while company 20 reuses category id 1 and owns product 307, so a query without the
        // situation or company condition lists too much. Codes 30%5 and O'BRIEN carry characters
        // that mean something to SQL. Product 303 has its happy hour open all day, every day, but
        // only the balcao flag is set.
        db().execRaw(QStringLiteral(R"(
delete from materiais_opcional; delete from opcional; delete from categoria where emp_001 in (10, 20);
insert into categoria (cat_001, emp_001, cat_002, sit_001) values
  (1, 10, 'PIZZAS SALGADAS', 4), (2, 10, 'PIZZAS DOCES', 4), (3, 10, 'ANTIGAS', 3), (1, 20, 'DA FILIAL', 4);
insert into materiais (mat_001, emp_001, mat_003, mat_004, mat_008, cat_001, sit_001) values
  (300, 10, 'CALABRESA', '300', 40.00, 1, 4),
  (301, 10, 'MUSSARELA', '301', 36.00, 1, 4),
  (302, 10, 'ATUM', '302', 44.00, 1, 4),
  (303, 10, 'CHOCOLATE', '303', 50.00, 2, 4),
  (304, 10, 'INATIVA', '304', 30.00, 1, 3),
  (305, 10, 'PERCENTUAL', '30%5', 31.00, 2, 4),
  (306, 10, 'DO CHEF', 'O''BRIEN', 52.00, 2, 4),
  (307, 20, 'DA FILIAL', '307', 30.00, 1, 4);
insert into opcional (id_opcional, id_empresa, descricao, valor, tipo, id_situacao) values
  (1, 10, 'BORDA CATUPIRY', 8.00, 1, 4), (2, 10, 'CHEDDAR', 5.00, 2, 4), (3, 10, 'OREGANO', 0.50, 0, 4);
insert into materiais_opcional (id_material, id_empresa, id_opcional) values
  (300, 10, 1), (300, 10, 2), (300, 10, 3), (302, 10, 2), (302, 10, 3), (301, 10, 3);
update materiais set hh_ativar = true, hh_dia_seg = true, hh_dia_ter = true, hh_dia_qua = true, hh_dia_qui = true,
  hh_dia_sex = true, hh_dia_sab = true, hh_dia_dom = true, hh_tipo_balcao = true, hh_inicial = '00:00:00',
  hh_final = '23:59:59', hh_valor = 33.00 where mat_001 = 303;
)"));
    }

    // Touches the product, marks the optionals and adds the flavour.
    static void adiciona(TfrmVendaItemFracionadoTouch &f, int produto, QVector<int> opcionais = {})
    {
        // The order matters: touching the product fills the optional list, marking works on that
        // list, and the add button closes it again.
        f.produtoClick(produto);
        for (int o : opcionais)
            f.marcaOpcional(o, true);
        f.btAdicionar->click();
    }

    // Answers the size and price questions from a script and records the products asked about, so
    // a test can also prove that no question was put.
    testsupport::SeletoresItemRoteirizados seletores;
};

// Gives one "id_vendaitem:id_venda:descricao" text per optional, in stored order. Both numbers are
// shown so that a renumbering which changes only one of them is caught.
QStringList opcionais(const TfrmVendaItemFracionadoTouch &f)
{
    QStringList out;
    for (const auto &o : f.cdsVendaItemOpcional)
        out << QStringLiteral("%1:%2:%3").arg(o.id_vendaitem).arg(o.id_venda).arg(o.descricao);
    return out;
}

} // namespace

TEST_F(fracionado_touch, CategoryListsItsActiveProductsAndGridsFollowTheWidth)
{
    // a category's picture only when it asks for its icon
    const QString img = pasta.caminho() + QStringLiteral("/cat.png");
    QImage imagem(30, 30, QImage::Format_RGB32);
    imagem.fill(Qt::green);
    ASSERT_TRUE(imagem.save(img, "PNG"));
    // Both active categories get the same picture file but only category 1 gets the icon flag, so
    // a missing icon on category 2 can only come from the flag.
    db().exec(QStringLiteral("update categoria set arquivo_img = :img, b_exibir_icone = (cat_001 = 1) where emp_001 = 10"),
              Params{{QStringLiteral("img"), img}});
    TfrmVendaItemFracionadoTouch f(nullptr, false, false);
    // Sorted by name, category 2 takes panel 0 and category 1 panel 1. ANTIGAS is inactive and DA
    // FILIAL belongs to company 20, so neither appears.
    EXPECT_EQ(f.grdCategorias->nomesVisiveis(), (QStringList{"PIZZAS DOCES", "PIZZAS SALGADAS"}));
    EXPECT_TRUE(f.grdCategorias->painel(0)->icon().isNull());
    EXPECT_FALSE(f.grdCategorias->painel(1)->icon().isNull());
    f.grdCategorias->painel(1)->click();
    EXPECT_EQ(f.produtosListados(), (QVector<int>{302, 300, 301})); // by name
    f.categoriaClick(2);
    EXPECT_EQ(f.produtosListados(), (QVector<int>{303, 306, 305}));

    f.resize(1024, 700);
    f.show();
    EXPECT_EQ(f.grdProdutos->nomesVisiveis().size(), 3);
    QVector<GradePaineis::Painel> muitos;
    // Twenty panels are more than either width can show, so the visible count equals the capacity
    // of a page: 6 x 2 = 12 at 1024 and 6 x 3 = 18 at 1100.
    for (int i = 1; i <= 20; ++i)
        muitos << GradePaineis::Painel{i, QString::number(i), {}};
    f.grdProdutos->setPaineis(muitos);
    EXPECT_EQ(f.grdProdutos->nomesVisiveis().size(), 12); // six rows, two columns
    f.resize(1100, 700);
    EXPECT_EQ(f.grdProdutos->nomesVisiveis().size(), 18); // three columns when wider than 1030
}

TEST_F(fracionado_touch, CodeSearchBindsTheTypedPattern)
{
    struct Caso {
        const char *digitado;
        QVector<int> produtos;
    };
    // In "30\%%" the first percent sign is escaped and the second is the wildcard, so only code
    // 30%5 fits, while "30%" fits every code that starts with 30. The results come in name order:
    // ATUM, CALABRESA, CHOCOLATE, MUSSARELA, PERCENTUAL.
    const Caso casos[] = {{"30%", {302, 300, 303, 301, 305}}, // active products of the company only
                          {"30\\%%", {305}},
                          {"O'BRIEN", {306}},
                          {"O'%", {306}},
                          {"'; delete from materiais; --", {}}};
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.digitado);
        // Forgets the "not found" message of an earlier case, which would otherwise be counted in
        // this one.
        dialogos.clear();
        TfrmVendaItemFracionadoTouch f(nullptr, false, false);
        f.edCodigo->setText(QString::fromLatin1(k.digitado));
        f.btBuscar->click();
        EXPECT_EQ(f.produtosListados(), k.produtos);
        EXPECT_EQ(dialogos.messages(),
                  k.produtos.isEmpty() ? QStringList{QStringLiteral("Produto não encontrado!")} : QStringList{});
    }
    // The text holding a delete was compared as one plain value. The count filters by id alone, so
    // it includes inactive 304 and company 20's 307 and must still give 8.
    EXPECT_EQ(db().exec(QStringLiteral("select count(*) from materiais where mat_001 between 300 and 307")).field(0, 0).asInt(), 8);
}

TEST_F(fracionado_touch, OptionalsFollowTheirFlavourAcrossRemovals)
{
    TfrmVendaItemFracionadoTouch f(nullptr, false, false);
    f.produtoClick(300);
    // Kind outranks description: OREGANO is kind 0 and comes first, although by description alone
    // it would be last.
    EXPECT_EQ(f.opcionaisListados(), (QVector<int>{3, 1, 2})); // by kind, then description
    f.marcaOpcional(1, true);
    f.marcaOpcional(2, true);
    // The sum follows the marks as they change: 8.00 + 5.00 = 13.00, and taking CHEDDAR off leaves
    // 8.00.
    EXPECT_EQ(f.SomaOpcionais().toString(2), QStringLiteral("13.00"));
    EXPECT_EQ(f.lbComplementos->text(), QStringLiteral("Complementos: R$ 13,00"));
    f.marcaOpcional(2, false);
    EXPECT_EQ(f.SomaOpcionais().toString(2), QStringLiteral("8.00"));
    f.marcaOpcional(2, true);
    f.btAdicionar->click();
    EXPECT_TRUE(f.SomaOpcionais().isZero()); // the optional list is closed after an addition
    adiciona(f, 301);
    adiciona(f, 302, {3});
    EXPECT_EQ(opcionais(f), (QStringList{"1:1:BORDA CATUPIRY", "1:1:CHEDDAR", "3:3:OREGANO"}));

    // Row 1 is the second flavour and its delete button sits in column 3. The null check stops the
    // test before the click would use a missing widget.
    auto *excluir = qobject_cast<QAbstractButton *>(f.cxGrid->cellWidget(1, 3));
    ASSERT_NE(excluir, nullptr);
    excluir->click(); // flavour 2 has none: every optional stays, flavour 3's become flavour 2's
    EXPECT_EQ(opcionais(f), (QStringList{"1:1:BORDA CATUPIRY", "1:1:CHEDDAR", "2:2:OREGANO"}));
    // ATUM was third and now stands at index 1 with number 2: a flavour's number stays its
    // position plus one, and its optionals rely on that number to find it.
    EXPECT_EQ(f.cdsItens[1].id_material, 302);
    EXPECT_EQ(f.cdsItens[1].nro_item, 2);

    // Both optionals of CALABRESA go with it, and OREGANO, already moved from 3 to 2, moves on to
    // 1 together with ATUM.
    f.btExcluirClick(0); // flavour 1 takes its own optionals only
    EXPECT_EQ(opcionais(f), QStringList{"1:1:OREGANO"});
    ASSERT_EQ(f.cdsItens.size(), 1);
    EXPECT_EQ(f.cdsItens[0].nro_item, 1);
    for (const auto &o : f.cdsVendaItemOpcional)
        EXPECT_EQ(o.id_empresa, EMP);
}

TEST_F(fracionado_touch, RefusalsObservationAndConfirmation)
{
    // The second argument is true here and false in the registration test, where CALABRESA counts
    // only for its half, 20.00.
    TfrmVendaItemFracionadoTouch f(nullptr, true, false);
    f.produtoClick(300);
    f.edObservacao->setFocus();
    f.edObservacao->setPlainText(QStringLiteral("BEM ASSADA"));
    f.btAdicionar->click();
    // One flavour is not enough, so this click yields the first message and leaves the window
    // usable. Repeating 300 yields the second.
    f.btConfirmar->click();
    adiciona(f, 300);
    // 301, 302 and 303 bring the item to its limit of four flavours, and 306 is the fifth that
    // gets refused.
    for (int p : {301, 302, 303, 306})
        adiciona(f, p);
    EXPECT_EQ(dialogos.messages(), (QStringList{QStringLiteral("É necessário informar pelo menos dois itens!"),
                                                QStringLiteral("Item já informado!"),
                                                QStringLiteral("Não é possível informar mais itens!")}));
    ASSERT_EQ(f.cdsItens.size(), 4);
    // The note stays with the flavour it was typed for; the next flavour starts with an empty one.
    EXPECT_EQ(f.cdsItens[0].observacao, QStringLiteral("BEM ASSADA"));
    EXPECT_TRUE(f.cdsItens[1].observacao.isEmpty());
    // highest-price rule: CHOCOLATE 50.00 carries the price
    EXPECT_EQ(f.cdsItens[3].valor_fracionado.toString(2), QStringLiteral("50.00"));
    // The total is the dearest flavour's price, not the sum of the four, which would be 40 + 36 +
    // 44 + 50 = 170.
    EXPECT_EQ(f.lbTotal->text(), QStringLiteral("R$ 50,00"));
    f.btConfirmar->click();
    EXPECT_EQ(f.Tag, 1);
}

TEST_F(fracionado_touch, HappyHourKindComesFromTheCaller)
{
    // With price selection on, a product normally leads to the price chooser, so an empty record
    // of questions shows that the happy hour price was taken without asking.
    settings_print::chaves::CKUTILIZAR_SELECAO_PRECOS.gravar(true);
    {
        // Kind B matches the balcao flag of product 303, so its price is 33.00 instead of 50.00.
        TfrmVendaItemFracionadoTouch balcao(nullptr, false, false, QStringLiteral("B"));
        adiciona(balcao, 303);
        ASSERT_EQ(balcao.cdsItens.size(), 1);
        EXPECT_EQ(balcao.cdsItens[0].valor_unit.toString(2), QStringLiteral("33.00"));
        EXPECT_TRUE(seletores.produtosPreco.isEmpty());
    }
    // The seed sets no happy hour flag for kind M, so the same product goes to the chooser. Its
    // answer has to be queued before the product is touched.
    seletores.escolhePreco(Currency::fromInt(45));
    TfrmVendaItemFracionadoTouch mesa(nullptr, false, false, QStringLiteral("M"));
    adiciona(mesa, 303);
    EXPECT_EQ(seletores.produtosPreco, QVector<int>{303});
    EXPECT_EQ(mesa.cdsItens[0].valor_unit.toString(2), QStringLiteral("45.00"));
}

TEST_F(fracionado_touch, KindButtonsFilterTheOptionalsWithTheSetting)
{
    settings_print::chaves::CKTRABALHARTIPOOPCIONAIS.gravar(true);
    TfrmVendaItemFracionadoTouch f(nullptr, false, false);
    f.produtoClick(300);
    // With the setting on, one kind is listed at a time, starting with kind 1. OREGANO, of kind 0,
    // is in neither list checked here.
    EXPECT_EQ(f.opcionaisListados(), QVector<int>{1});
    f.btTipos[1]->click(); // "Recheios"
    EXPECT_EQ(f.opcionaisListados(), QVector<int>{2});
    // Changing the check state from code does not emit itemClicked, so the signal is sent by hand.
    // The item goes in unchecked and ends up marked, which the 5.00 proves.
    f.lstOpcionais->item(0)->setCheckState(Qt::Unchecked);
    emit f.lstOpcionais->itemClicked(f.lstOpcionais->item(0));
    EXPECT_EQ(f.SomaOpcionais().toString(2), QStringLiteral("5.00"));
}

TEST_F(fracionado_touch, RegistrationResolvesTheTouchComposer)
{
    counter::registraTelas();
    // The script must be queued before the composer is called, because that call returns only
    // after the dialog has been answered.
    dialogos.answerDialog([](QDialog *d) {
        auto *f = qobject_cast<TfrmVendaItemFracionadoTouch *>(d);
        EXPECT_NE(f, nullptr);
        // EXPECT_NE does not stop the lambda, and ASSERT_NE cannot be used in a function that
        // returns a value, so this return guards the calls below.
        if (!f)
            return 0;
        f->produtoClick(300);
        f->marcaOpcional(1, true);
        f->btAdicionar->click();
        f->produtoClick(301);
        f->btAdicionar->click();
        f->btConfirmar->click();
        return f->result();
    });
    const auto r = tables::composicaoFracionadoTouch().TfrmVendaItemFracionadoTouch(nullptr, false, false, QStringLiteral("M"));
    // The composers and selectors are installed globally. They are put back before the assertions
    // because a failing ASSERT_EQ leaves the test at once and would pass them on to later tests.
    tables::instalaComposicaoFracionadoTouch(nullptr);
    tables::instalaComposicaoFracionado(nullptr);
    tables::instalaSeletorTamanho(&seletores);
    tables::instalaSeletorPreco(&seletores);
    EXPECT_EQ(r.Tag, 1);
    ASSERT_EQ(r.cdsItens.size(), 2);
    // Two flavours share the item, so CALABRESA counts for 40.00 / 2 = 20.00.
    EXPECT_EQ(r.cdsItens[0].valor_fracionado.toString(2), QStringLiteral("20.00"));
    ASSERT_EQ(r.cdsVendaItemOpcional.size(), 1);
    EXPECT_EQ(r.cdsVendaItemOpcional[0].id_opcional, 1);
}

TEST_F(fracionado_touch, SizedProductWithoutASizeClearsTheProductList)
{
    // The plain price is 0 and only the large size has a value, so the 58.00 expected below can
    // come from nowhere but the chosen size.
    db().execRaw(QStringLiteral("insert into materiais (mat_001, emp_001, mat_003, mat_004, mat_008, cat_001, sit_001, "
                                "b_venda_tamanho, valor_tam_g) values (309, 10, 'PORTUGUESA', '309', 0, 1, 4, true, 58.00)"));
    TfrmVendaItemFracionadoTouch f(nullptr, false, false);
    f.categoriaClick(1);
    // Makes sure there is a list to clear; otherwise the emptiness checked after the click would
    // prove nothing.
    ASSERT_FALSE(f.produtosListados().isEmpty());
    seletores.deixaTamanho();
    f.produtoClick(309);
    EXPECT_TRUE(f.produtosListados().isEmpty());
    // No product is in hand after the abandoned size question, so the add button must leave the
    // item empty.
    f.btAdicionar->click();
    EXPECT_TRUE(f.cdsItens.isEmpty());

    seletores.escolheTamanho(QStringLiteral("G"));
    f.categoriaClick(1);
    adiciona(f, 309);
    ASSERT_EQ(f.cdsItens.size(), 1);
    EXPECT_EQ(f.cdsItens[0].valor_unit.toString(2), QStringLiteral("58.00"));
    EXPECT_EQ(f.cdsItens[0].tamanho, QStringLiteral("G"));
    EXPECT_EQ(f.cdsItens[0].tamanho_desc, QStringLiteral("GRANDE"));
    // The chooser was asked on both touches, the abandoned one and the answered one.
    EXPECT_EQ(seletores.produtosTamanho, (QVector<int>{309, 309}));
}
