// The touch counter sale screen, offscreen on the real database: the category and product grids, the keypad,
// codes and scale labels, the observation and optionals of the next item, fractional items, removal, the
// scale and the manual weight, holding, cancelling, leaving, and closing through the table closing.
#include "counter/tests/balcao_apoio.h"

#include "core/RegistroTelas.h"
#include "core/ServicosMenu.h"
#include "core/TecladoTouch.h"
#include "core/uFuncoes.h"
#include "core/uLogin.h"
#include "core/uMenu.h"
#include "counter/Telas.h"
#include "counter/VendaBalcaoTouch.h"
#include "counter/uObservacaoTouch.h"
#include "counter/uPDVCliente.h"
#include "counter/uPesquisavendabalcao.h"
#include "counter/uVendaBalcaoTouch.h"
#include "counter/uVendaComplementoTouch.h"
#include "counter/uVendaItemFracionadoTouch.h"
#include "counter/uVendaSelecaoPreco.h"
#include "counter/uVendabalcaotouchbalanca.h"
#include "settings_print/ChavesConfiguracao.h"
#include "tables/Telas.h"
#include "tables/uControleMesaFechamento.h"
#include "testsupport/EmissorFiscalRoteirizado.h"
#include "testsupport/FakeBalanca.h"
#include "testsupport/Dinheiro.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>

using namespace core;
using namespace counter;
using namespace balcao;
namespace chaves = settings_print::chaves;

namespace {

using testsupport::M;
// Query rows as plain text, so failures read.
std::string L(const QString &sql) { return linhas(sql).toStdString(); }

// Adds a small touch catalogue to the common products and gives the tests short ways to touch,
// type and read back rows. Its settings and rights are defaults that single tests change before
// they open a screen.
class tela_touch : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        criaProdutos();
        // Runs after the products exist, since it places them in categories: 500 and 790 in
        // LANCHES, five others in FRIOS, none in VAZIA. Rows that refer to others are deleted
        // before the ones they refer to.
        db().execRaw(QStringLiteral(R"(
delete from vendaitemopcional; delete from vendaitem; delete from venda; delete from materiais_opcional; delete from opcional;
delete from categoria where emp_001 in (10, 20);
insert into categoria (cat_001, emp_001, cat_002, sit_001) values (1, 10, 'LANCHES', 4), (2, 10, 'FRIOS', 4), (3, 10, 'VAZIA', 4);
update materiais set cat_001 = 1 where mat_001 in (500, 790);
update materiais set cat_001 = 2 where mat_001 in (510, 123, 124);
insert into materiais (mat_001, emp_001, mat_003, mat_004, mat_008, sit_001, uni_001, cat_001) values
  (550, 10, 'MUSSARELA KG', '12', 30.00, 4, 1, 2), (551, 10, 'BOMBOM', '13', 1.00, 4, 2, 2);
insert into opcional (id_opcional, id_empresa, descricao, valor, tipo, id_situacao) values
  (1, 10, 'BACON', 3.00, 0, 4), (2, 10, 'OVO EXTRA', 2.00, 0, 4);
insert into materiais_opcional (id_material, id_empresa, id_opcional) values (500, 10, 1), (500, 10, 2);
update usuarios set b_acesso_venda_balcao = true, b_cancelamento_balcao = true where usu_001 in (1, 5);
)"));
        RecProj().sUsuario = QStringLiteral("Ana");
        // Both settings are on by default here; LayoutsAndRegistration turns them off one after
        // the other to see the other layouts.
        chaves::CKBALCAOMODOTOUCH.gravar(true);
        chaves::CKEXIBECODPRODUTOBALCAOTOUCH.gravar(true);
    }
    // Screens registered by a test hold lambdas that capture its local variables, so they must not
    // outlive it.
    void TearDown() override { limpaRegistroTelas(); }

    // Turns a product id into the row that produtoClick expects, in the list now open. Returns -1
    // when no list is open or the product is not in it.
    static int linhaDoProduto(const TfrmVendaBalcaoTouch &f, int id_material)
    {
        for (int i = 0; f.qrBuscaItem && i < f.qrBuscaItem->size(); ++i)
            if ((*f.qrBuscaItem)[i].id_material == id_material)
                return i;
        return -1;
    }
    // Touches the category, then the product.
    static void toca(TfrmVendaBalcaoTouch &f, int categoria, int id_material)
    {
        // The category has to come first: it loads the list that the row number below refers to.
        f.categoriaClick(categoria);
        guarded([&] { f.produtoClick(linhaDoProduto(f, id_material)); });
    }
    // Types a code and presses Enter, which is what makes the screen read it.
    static void digita(TfrmVendaBalcaoTouch &f, const QString &texto)
    {
        f.edCodProduto->setText(texto);
        QTest::keyClick(f.edCodProduto, Qt::Key_Return);
    }
    // Gives a sale's items as one text, columns split by "|" and rows by ";": item, product,
    // quantity, unit price, product value, total, discount, state, group and observation. Nulls
    // become 0 or empty text, so the expected strings stay the same whichever was stored.
    static std::string itens(int venda)
    {
        return L(QStringLiteral("select ite_001, mat_001, ite_002, ite_003, ite_004, ite_005, coalesce(desconto, 0), sit_001, "
                                     "coalesce(item_fracionado, 0), coalesce(ite_006, '') from vendaitem where ven_001 = %1 "
                                     "order by ite_001")
                          .arg(venda));
    }
};

} // namespace

TEST_F(tela_touch, OpeningNeedsTheRightAndResumesOnlyThisTerminalsSale)
{
    db().execRaw(QStringLiteral("update usuarios set b_acesso_venda_balcao = false where usu_001 = 1"));
    // The right is checked in the constructor, which shows the message and throws Abort, so no
    // screen comes into being.
    EXPECT_THROW(TfrmVendaBalcaoTouch f(nullptr), Abort);
    EXPECT_EQ(mensagens(dialogos), QStringList{QStringLiteral("Acesso negado para o usuário Ana!")});
    db().execRaw(QStringLiteral("update usuarios set b_acesso_venda_balcao = true where usu_001 = 1"));
    {
        TfrmVendaBalcaoTouch f(nullptr);
        EXPECT_FALSE(f.qrVenda); // no sale until the first product
        EXPECT_EQ(f.windowTitle(), QStringLiteral("VANTORA - Venda Balcão"));
        // Sorted by name: FRIOS comes first although its id is 2 and that of LANCHES is 1.
        EXPECT_EQ(f.grdCategorias->nomesVisiveis().mid(0, 2), (QStringList{QStringLiteral("FRIOS"), QStringLiteral("LANCHES")}));
        EXPECT_EQ(apoio::valor(QStringLiteral("select count(*) from venda")).toInt(), 0);
    }
    // Two sales in progress. The other terminal's has the higher id and number, so picking simply
    // the newest one would resume the wrong sale.
    db().exec(QStringLiteral("insert into venda (ven_001, emp_001, ven_024, sit_001, ven_029, ven_009, terminal_abertura) "
                             "values (40, 10, 'B', 0, 5, 0, :t), (41, 10, 'B', 0, 9, 0, 'OUTRO')"),
              Params{{QStringLiteral("t"), NomeDoTerminal()}});
    TfrmVendaBalcaoTouch f(nullptr);
    ASSERT_TRUE(f.qrVenda);
    EXPECT_EQ(f.qrVenda->ven_001, 40);
    // The box shows the sale's number, ven_029, and not its id 40.
    EXPECT_EQ(f.edPainelSenha->value(), 5);
    // With a sale resumed the closing is offered and the opening of another is not.
    EXPECT_TRUE(f.acFecharVenda->isEnabled());
    EXPECT_FALSE(f.acAberturaVenda->isEnabled());
}

TEST_F(tela_touch, TouchingAProductStartsASaleAndTheKeypadTypesTheQuantity)
{
    // A finished counter sale numbered 5, so the next number must be 6.
    db().execRaw(QStringLiteral("insert into venda (ven_001, emp_001, ven_024, sit_001, ven_029) values (60, 10, 'B', 1, 5)"));
    // The same kind of promotion takes 10% off through the counter's item writer; here it must
    // have no effect.
    promocao(COD789, "tipo_balcao", 0, "10");
    TfrmVendaBalcaoTouch f(nullptr);
    f.categoriaClick(1);
    EXPECT_EQ(f.lbProdutosLocalizados->text(), QStringLiteral("Total de 2 produtos localizados"));
    EXPECT_EQ(f.grdProdutos->nomesVisiveis().mid(0, 2), (QStringList{QStringLiteral("PAO DE QUEIJO"), QStringLiteral("SUCO")}));
    // No sale exists yet; this touch on the product creates it, before any item is inserted.
    guarded([&] { f.produtoClick(linhaDoProduto(f, COD789)); });
    ASSERT_TRUE(f.qrVenda);
    EXPECT_EQ(f.qrVenda->nro_venda, 6); // the newest counter sale's number plus one
    EXPECT_EQ(f.edQuantidade->text(), QStringLiteral("1,000"));
    EXPECT_FALSE(f.edValor->isEnabled()); // no right to change prices
    f.tecladoNumerico->tecla(QStringLiteral("3"))->click(); // the selection is replaced
    EXPECT_EQ(f.edQuantidade->text(), QStringLiteral("3"));
    QTest::keyClick(f.edQuantidade, Qt::Key_Return); // above 0: inserts
    const int v = f.qrVenda->ven_001;
    // No promotion on this screen: the discount stays 0.
    EXPECT_EQ(itens(v), std::string("1|500|3.000|4.0000|12.0000|12.00|0.00|4|0|"));
    // ite_013 receives a printer code that nobody set on the screen, and quantidade_impressao
    // starts equal to the quantity.
    EXPECT_EQ(linhas(QStringLiteral("select ite_013, ite_011, ite_008, ite_012, quantidade_impressao from vendaitem where ven_001 = %1").arg(v)),
              QStringLiteral("3|N|N|N|3.000"));
    EXPECT_EQ(f.lbTotal->text(), QStringLiteral("12,00"));
    EXPECT_EQ(f.grdItens->topLevelItemCount(), 1);
    EXPECT_FALSE(f.qrBuscaItem); // the product list closes after each item
    EXPECT_EQ(mensagens(dialogos), QStringList{});
}

TEST_F(tela_touch, ObservationAndOptionalsGoWithTheNextItemOnly)
{
    // With this setting on, the screen asks for the customer while the first item is being
    // inserted.
    chaves::CKSOLICITARCLIENTEVENDABALCAO.gravar(true);
    TfrmVendaBalcaoTouch f(nullptr);
    toca(f, 1, COD789);
    // Scripted answers are queued and run when a dialog opens. The cast is unchecked, so the queue
    // has to follow the order in which the screen opens its dialogs.
    dialogos.answerDialog([](QDialog *d) {
        auto *o = static_cast<TfrmObservacaoTouch *>(d);
        o->edObservacaoItem->setPlainText(QStringLiteral("SEM SAL"));
        // Tag 1 stands for a confirmed dialog, and the value returned is the result the screen
        // receives.
        o->Tag = 1;
        return 1;
    });
    f.btObservacao->click();
    int produto = -1;
    dialogos.answerDialog([&](QDialog *d) {
        auto *o = static_cast<TfrmVendaComplementoTouch *>(d);
        // Keeps the product the screen handed to the dialog, since the optionals offered depend on
        // it.
        produto = o->iProduto;
        // 3.00 + 2.00 = 5.00 more per unit, so 10.00 on the two units inserted below.
        o->cdsOpcionaisSelecionados = {{1, QStringLiteral("BACON"), M("3.00"), 0}, {2, QStringLiteral("OVO EXTRA"), M("2.00"), 0}};
        o->Tag = 1;
        return 1;
    });
    f.btOpcionais->click();
    EXPECT_EQ(produto, COD789);
    f.edQuantidade->setText(QStringLiteral("2"));
    int clientes = 0;
    // Counts its own runs, to show at the end that the second item does not ask again.
    dialogos.answerDialog([&](QDialog *d) {
        ++clientes;
        auto *c = static_cast<TfrmPDVCliente *>(d);
        c->Tag = 1;
        c->id_cliente = JOSE;
        c->cpf = QStringLiteral("52998224725");
        c->nome_cliente = QStringLiteral("JOSE DA SILVA");
        return 1;
    });
    // One click stores the item with its observation and optionals and then the customer on the
    // header.
    f.btInserir->click();
    const int v = f.qrVenda->ven_001;
    // ite_004 is the product's value; the optionals go on top in ite_005 (2 x 5,00).
    EXPECT_EQ(itens(v), std::string("1|500|2.000|4.0000|8.0000|18.00|0.00|4|0|SEM SAL"));
    // The optionals are rows of their own, tied to the item by its number within the sale.
    EXPECT_EQ(linhas(QStringLiteral("select id_vendaitem, id_opcional from vendaitemopcional where id_venda = %1 order by 2").arg(v)),
              QStringLiteral("1|1;1|2"));
    EXPECT_EQ(clientes, 1);
    EXPECT_EQ(linhas(QStringLiteral("select cli_001, cpf_cliente, ven_009 from venda where ven_001 = %1").arg(v)),
              QStringLiteral("12|52998224725|18.00"));
    // The observation and the optionals hang under the item's line as children.
    EXPECT_EQ(f.grdItens->topLevelItem(0)->childCount(), 3); // the observation and two optionals
    // The next item goes plain and the customer is not asked again.
    toca(f, 1, ID790);
    f.btInserir->click();
    // The second row has an empty observation and a total equal to its price, so nothing pending
    // from the first item was carried over.
    EXPECT_EQ(QString::fromStdString(itens(v)).split(QLatin1Char(';')).value(1).toStdString(), "2|790|1.000|7.0000|7.0000|7.00|0.00|4|0|");
    EXPECT_EQ(clientes, 1);
    // 18,00 + 7,00.
    EXPECT_EQ(f.lbTotal->text(), QStringLiteral("25,00"));
}

TEST_F(tela_touch, CodesLabelsAndRefusals)
{
    // Labels of 13 digits starting with 2 and with 4 digits for the product. "2001200003501" is
    // cut as 2, 0012, 0000350 and the check digit: product code 12 and a value of 350.
    chaves::EDBALANCALARGURACODIGOBARRAS.gravar(13);
    chaves::EDBALANCALARGURACODIGOPRODUTO.gravar(4);
    chaves::EDBALANCACODIGOBARRASDIGITOINICIAL.gravar(2);
    TfrmVendaBalcaoTouch f(nullptr);
    digita(f, QStringLiteral("2001200003501")); // a label: inserted at once
    ASSERT_TRUE(f.qrVenda);
    const int v = f.qrVenda->ven_001;
    digita(f, QStringLiteral("2001300003502")); // the same on a product sold by the unit: a count
    // The same 350 means 0.350 kg x 30.00 = 10.50 for the product sold by weight, and 350 pieces x
    // 1.00 for the one sold by the unit.
    EXPECT_EQ(linhas(QStringLiteral("select mat_001, ite_002, ite_005 from vendaitem where ven_001 = %1 order by ite_001").arg(v)),
              QStringLiteral("550|0.350|10.50;551|350.000|350.00"));
    // quantity*code waits in the quantity box.
    digita(f, QStringLiteral("3*789"));
    EXPECT_EQ(f.edQuantidade->text(), QStringLiteral("3,000"));
    // Item 3 appears after this click and not when the code was typed, unlike the two labels.
    f.btInserir->click();
    EXPECT_EQ(linhas(QStringLiteral("select mat_001, ite_002 from vendaitem where ven_001 = %1 and ite_001 = 3").arg(v)),
              QStringLiteral("500|3.000"));
    // A quantity that is not a number and a code that no product has; neither may store an item.
    struct Caso {
        const char *codigo, *mensagem;
    } casos[] = {{"A*789", "\"A\" não é um valor válido para \"Quantidade\". Digite só números, com vírgula antes das casas "
                           "decimais (ex.: 1.234,567)."},
                 {"999", "Produto não encontrado!"}};
    for (const Caso &c : casos) {
        // Cleared so that the list compared below holds just this case's message.
        dialogos.clear();
        digita(f, QString::fromLatin1(c.codigo));
        EXPECT_EQ(mensagens(dialogos), QStringList{QString::fromUtf8(c.mensagem)}) << c.codigo;
    }
    // The box is left empty after the last refusal, ready for the next code.
    EXPECT_TRUE(f.edCodProduto->text().isEmpty());
    // Still the two labels and the 3*789.
    EXPECT_EQ(apoio::valor(QStringLiteral("select count(*) from vendaitem")).toInt(), 3);
}

TEST_F(tela_touch, QuantityAndPriceLimits)
{
    // The setting and the user's right are both turned on here; the price box is disabled in the
    // earlier test, which sets neither.
    chaves::CKALTERARVALORUNITARIOBALCAO.gravar(true);
    db().execRaw(QStringLiteral("update usuarios set b_alteracao_precou_venda = true where usu_001 = 1"));
    TfrmVendaBalcaoTouch f(nullptr);
    // Two quantities outside 0,001 to 999999 and two prices outside the accepted range, each with
    // the other field valid, so the message shows which check refused it.
    struct Caso {
        const char *quantidade, *valor, *mensagem;
    } casos[] = {{"0,0005", "4,00", "Quantidade inválida!"}, {"1000000", "4,00", "Quantidade inválida!"},
                 {"1", "0,00", "Valor unitário inválido!"}, {"1", "100000000", "Valor unitário inválido!"}};
    for (const Caso &c : casos) {
        // The product is touched again in each round, which reopens the list and refills both
        // boxes.
        toca(f, 1, COD789);
        ASSERT_TRUE(f.edValor->isEnabled());
        dialogos.clear();
        f.edQuantidade->setText(QString::fromLatin1(c.quantidade));
        f.edValor->setText(QString::fromLatin1(c.valor));
        f.btInserir->click();
        EXPECT_EQ(mensagens(dialogos), QStringList{QString::fromUtf8(c.mensagem)}) << c.quantidade << " " << c.valor;
    }
    // The first touch did start a sale, but the refusals left it without items.
    EXPECT_EQ(apoio::valor(QStringLiteral("select count(*) from vendaitem")).toInt(), 0);
}

TEST_F(tela_touch, FractionalItemWithOptionalsAndItsRemoval)
{
    // The rule of the highest price: the dearest flavour's price stands for the whole item, as in
    // the two halves scripted below.
    chaves::CKFACIONADOMAIORVALORBALCAO.gravar(true);
    TfrmVendaBalcaoTouch f(nullptr);
    // A plain item goes in first so that the flavours' numbers in the dialog, 1 and 2, differ from
    // their numbers in the sale, 2 and 3.
    toca(f, 1, ID790);
    f.btInserir->click();
    const int v = f.qrVenda->ven_001;
    dialogos.answerDialog([&](QDialog *d) {
        auto *c = static_cast<TfrmVendaItemFracionadoTouch *>(d);
        tables::ItemFracionado a, b;
        a.nro_item = 1, a.id_material = COD789, a.quantidade = Quantity::fromString(QStringLiteral("0.5"));
        // The whole 40.00 is carried by the first half and the second half has zero, so the pair
        // costs 40.00 and not 20.00 + 15.00.
        a.valor_unit = M("40.00"), a.valor_fracionado = M("40.00"), a.observacao = QStringLiteral("BEM ASSADA");
        b.nro_item = 2, b.id_material = ID790, b.quantidade = Quantity::fromString(QStringLiteral("0.5"));
        b.valor_unit = M("30.00"), b.valor_fracionado = Currency(), b.tamanho = QStringLiteral("G");
        c->cdsItens = {a, b};
        tables::OpcionalFracionado o;
        // Tied to flavour 2 by its number in the dialog; the insert has to translate that to item
        // 3 of the sale.
        o.id_vendaitem = 2, o.id_opcional = 1, o.valor = M("3.00");
        c->cdsVendaItemOpcional = {o};
        c->Tag = 1;
        return 1;
    });
    f.btInserirFracionado->click();
    // Item 3 keeps its unit price of 30 with a value of 0, so its total of 3.00 comes from the
    // optional alone, added in full although the flavour is half an item.
    EXPECT_EQ(itens(v), std::string("1|790|1.000|7.0000|7.0000|7.00|0.00|4|0|;"
                                       "2|500|0.500|40.0000|40.0000|40.00|0.00|4|1|BEM ASSADA;"
                                       "3|790|0.500|30.0000|0.0000|3.00|0.00|4|1|"));
    // Giving a size on the flavour also sets the flag of a sale by size.
    EXPECT_EQ(linhas(QStringLiteral("select tamanho, b_venda_tamanho::text from vendaitem where ven_001 = %1 and ite_001 = 3").arg(v)),
              QStringLiteral("G|true"));
    EXPECT_EQ(linhas(QStringLiteral("select id_vendaitem, id_opcional from vendaitemopcional where id_venda = %1").arg(v)),
              QStringLiteral("3|1"));
    // 7.00 + 40.00 + 3.00.
    EXPECT_EQ(f.qrVenda->total_venda, M("50.00"));

    // Removing one flavour cancels the whole group; No leaves it.
    dialogos.answer(MsgResult::No);
    // The answer is No, so neither flavour may be cancelled.
    f.removeItem(3);
    EXPECT_EQ(apoio::valor(QStringLiteral("select count(*) from vendaitem where sit_001 = 2")).toInt(), 0);
    dialogos.clear();
    dialogos.answer(MsgResult::Yes);
    // Removes through the second flavour, to show that the whole group is found from one of its
    // items.
    f.removeItem(3);
    EXPECT_EQ(mensagens(dialogos), QStringList{QStringLiteral("Este item faz parte de uma composição (item fracionado), todos os "
                                                              "itens serão removidos. Deseja continuar?")});
    // The rows are kept in state 2 with the user and the reason. The two spaces in the reason are
    // part of the stored text, and the comparison is exact.
    EXPECT_EQ(linhas(QStringLiteral("select ite_001, sit_001, id_usuario_cancelamento, ite_006 from vendaitem where ven_001 = %1 "
                                    "and sit_001 = 2 order by 1").arg(v)),
              QStringLiteral("2|2|1|Cancelamento item  - Balcão Touch;3|2|1|Cancelamento item  - Balcão Touch"));
    // Cancelled items no longer count, which leaves the first item's 7.00.
    EXPECT_EQ(f.qrVenda->total_venda, M("7.00"));
    dialogos.clear();
    dialogos.answer(MsgResult::Yes);
    f.removeItem(1);
    // An item outside a group gets the short question.
    EXPECT_EQ(mensagens(dialogos), QStringList{QStringLiteral("Deseja excluir o registro?")});
    // All items are now cancelled; their rows stay in the table but not in the grid.
    EXPECT_EQ(f.grdItens->topLevelItemCount(), 0);
    EXPECT_EQ(f.qrVenda->total_venda, Currency());
}

TEST_F(tela_touch, ClosingThroughTheTableClosingInTouchMode)
{
    // Each case sets the two settings and the answer of the closing dialog, then gives the
    // expected ite_011 of items 1 and 2 and the number of event prints.
    struct Caso {
        bool naoImprimir, evento, confirma;
        const char *marcas;
        int impressoes;
    } casos[] = {{false, false, true, "N;S", 0}, {false, true, true, "N;S", 1}, {true, true, true, "N;N", 0},
                 {false, false, false, "N;N", 0}};
    for (const Caso &k : casos) {
        chaves::CKNAOIMPRIMIRCOZINHABALCAO.gravar(k.naoImprimir);
        chaves::CKBALCAOEVENTO.gravar(k.evento);
        QList<ArgumentosTela> aberturas;
        // A bare dialog takes the place of the table closing and records its arguments, so this
        // test checks just what the screen does before and after it.
        registraTela(QStringLiteral("TfrmControleMesaFechamento"), [&](const ArgumentosTela &a) -> QDialog * {
            aberturas << a;
            return new QDialog;
        });
        TfrmVendaBalcaoTouch f(nullptr);
        int impressoes = 0;
        // The event print is replaced by a counter, so nothing goes to a printer.
        f.imprimeModoEvento = [&] { ++impressoes; };
        dialogos.clear();
        f.acFecharVenda->trigger(); // no sale: nothing
        toca(f, 1, COD789);
        f.btInserir->click();
        toca(f, 1, ID790);
        f.btInserir->click();
        const int v = f.qrVenda->ven_001;
        // Item 1 gets ite_008 "S" beforehand, and for that reason the closing leaves its ite_011
        // at "N"; in the confirmed cases that print, just item 2 turns to "S".
        db().execRaw(QStringLiteral("update vendaitem set ite_008 = 'S' where ite_001 = 1"));
        dialogos.answerDialog([&](QDialog *d) { return k.confirma ? (d->accept(), 1) : 0; });
        f.acFecharVenda->trigger();
        // Exactly one opening, which also proves that the trigger without a sale opened nothing.
        ASSERT_EQ(aberturas.size(), 1);
        EXPECT_EQ(aberturas[0].numero, v);
        EXPECT_TRUE(aberturas[0].extras.value(QStringLiteral("modo_touch")).toBool());
        // Both items stay "N" when the kitchen print is turned off or the closing is not
        // confirmed.
        EXPECT_EQ(L(QStringLiteral("select ite_011 from vendaitem where ven_001 = %1 order by ite_001").arg(v)), k.marcas);
        // An event print needs event mode, a confirmed closing and the kitchen print not turned
        // off; the third case has event mode on and still prints nothing.
        EXPECT_EQ(impressoes, k.impressoes);
        ASSERT_TRUE(f.qrVenda);
        // A closed sale gives way to a new one; one left open stays.
        EXPECT_EQ(f.qrVenda->ven_001 != v, k.confirma);
        // Leaving: the empty new sale goes; the open one with items asks.
        if (!k.confirma) {
            // Answering No keeps the sale and the screen's hold on it.
            dialogos.answer(MsgResult::No);
            f.reject();
            EXPECT_TRUE(f.qrVenda);
            EXPECT_TRUE(mensagens(dialogos).contains(QStringLiteral("A venda atual está em aberto, gostaria de cancelar?")));
        } else {
            const int nova = f.qrVenda->ven_001;
            // The new sale has no items, so leaving deletes it without a question.
            f.reject();
            EXPECT_EQ(apoio::valor(QStringLiteral("select count(*) from venda where ven_001 = %1").arg(nova)).toInt(), 0);
        }
        // The next round starts from empty tables, since its screen would otherwise resume the
        // open sale left by this one.
        db().execRaw(QStringLiteral("delete from vendaitemopcional; delete from vendaitem; delete from venda;"));
        limpaRegistroTelas();
    }
}

TEST_F(tela_touch, WithoutItemsTheClosingIsRefused)
{
    // A working screen is registered, so if the check failed the closing would really open and be
    // reported.
    registraTela(QStringLiteral("TfrmControleMesaFechamento"), [&](const ArgumentosTela &) -> QDialog * {
        ADD_FAILURE() << "opened";
        return new QDialog;
    });
    TfrmVendaBalcaoTouch f(nullptr);
    // Touching a product starts the sale without inserting anything, which gives a sale with no
    // items.
    toca(f, 1, COD789);
    f.acFecharVenda->trigger();
    EXPECT_EQ(mensagens(dialogos), QStringList{QStringLiteral("Esta venda não possui itens!")});
}

TEST_F(tela_touch, HoldCancelAndResume)
{
    TfrmVendaBalcaoTouch f(nullptr);
    // Without a sale there is nothing to hold, and the screen says so.
    f.btSalvarVenda->click();
    EXPECT_EQ(mensagens(dialogos), QStringList{QStringLiteral("Não existe venda para ser fechada!, Por favor inicie uma venda")});
    EXPECT_EQ(dialogos.shown().last().icon, MsgIcon::Question);
    // A sale that never got an item is deleted by its cancellation; no new sale starts.
    toca(f, 1, COD789);
    const int vazia = f.qrVenda->ven_001;
    dialogos.clear();
    // No answer is scripted, since a sale without items is cancelled without a question.
    f.acCancelarVenda->trigger();
    EXPECT_EQ(mensagens(dialogos), QStringList{QStringLiteral("Venda cancelada com sucesso!")});
    EXPECT_FALSE(f.qrVenda);
    EXPECT_EQ(apoio::valor(QStringLiteral("select count(*) from venda where ven_001 = %1").arg(vazia)).toInt(), 0);
    // A sale with an item is held and a new one starts.
    toca(f, 1, COD789);
    f.btInserir->click();
    const int espera = f.qrVenda->ven_001;
    // Holding a sale that has items asks first.
    dialogos.answer(MsgResult::Yes);
    f.btSalvarVenda->click();
    EXPECT_EQ(apoio::valor(QStringLiteral("select sit_001 from venda where ven_001 = %1").arg(espera)).toInt(), 21);
    ASSERT_TRUE(f.qrVenda);
    const int nova = f.qrVenda->ven_001;
    // The held sale keeps its id and state 21, while the screen moves on to a sale of its own.
    EXPECT_NE(nova, espera);
    // Resuming it while the new one has no items deletes the new one.
    dialogos.answerDialog([espera](QDialog *d) {
        auto *p = static_cast<TfrmPesquisavendabalcao *>(d);
        // Looks for the held sale's row by its id, so the test does not depend on the order of the
        // list.
        for (int r = 0; r < p->qrVendas->rowCount(); ++r)
            if (p->qrVendas->result().field(r, QStringLiteral("ven_001")).asInt() == espera)
                p->posiciona(r);
        p->btConfirmarClick();
        return p->Tag;
    });
    f.btBuscarVenda->click();
    ASSERT_TRUE(f.qrVenda);
    EXPECT_EQ(f.qrVenda->ven_001, espera);
    // The sale that was on the screen had no items, so resuming another removes it instead of
    // leaving it open.
    EXPECT_EQ(apoio::valor(QStringLiteral("select count(*) from venda where ven_001 = %1").arg(nova)).toInt(), 0);
    // Its cancellation passes the reason and starts a new sale.
    dialogos.clear();
    f.acCancelarVenda->trigger();
    // State 2, a cancelled sale: it has an item, so the row is kept, unlike the empty sale above.
    EXPECT_EQ(apoio::valor(QStringLiteral("select sit_001 from venda where ven_001 = %1").arg(espera)).toInt(), 2);
    // trim() drops any blanks around the stored reason before the comparison.
    EXPECT_EQ(linhas(QStringLiteral("select trim(ven_027) from venda where ven_001 = %1").arg(espera)),
              QStringLiteral("Cancelamento - Balcão Touch"));
    ASSERT_TRUE(f.qrVenda);
    EXPECT_NE(f.qrVenda->ven_001, espera);
}

TEST_F(tela_touch, ScaleReadingAndManualWeight)
{
    // The product is now weighed and has a tare of 0.150, which is taken off both the typed and
    // the read weights.
    db().execRaw(QStringLiteral("update materiais set b_peso_balanca = true, tara_balanca = 0.150 where mat_001 = 510"));
    {
        // Without a scale the manual weight inserts at once.
        TfrmVendaBalcaoTouch f(nullptr);
        // With no scale set up the screen opens this dialog instead. 1,150 less the tare is 1.000,
        // and at 25.00 the total is 25.00.
        dialogos.answerDialog([](QDialog *d) {
            auto *b = static_cast<TfrmVendabalcaotouchbalanca *>(d);
            b->edPeso->setText(QStringLiteral("1,150"));
            b->calculo_balanca();
            b->btConfirmaClick();
            return b->Tag;
        });
        toca(f, 2, ETIQUETA);
        ASSERT_TRUE(f.qrVenda);
        EXPECT_EQ(linhas(QStringLiteral("select mat_001, ite_002, ite_005 from vendaitem where ven_001 = %1").arg(f.qrVenda->ven_001)),
                  QStringLiteral("510|1.000|25.00"));
        dialogos.clear();
        db().execRaw(QStringLiteral("delete from vendaitem; delete from venda;"));
        // The row of this sale has just been deleted, so the screen has to let go of it before it
        // is destroyed.
        f.qrVenda.reset();
    }
    // Declared before the screen so that it is destroyed after it and the port stays there while
    // the screen uses it.
    testsupport::FakeBalanca fake;
    chaves::CKUTILIZABALANCA.gravar(true);
    chaves::CBBALANCAMODELO.gravar(1);
    chaves::CBBALANCAPORTASERIAL.gravar(fake.porta());
    chaves::CBBALANCADATABITS.gravar(QStringLiteral("8"));
    chaves::CBBALANCABAUD.gravar(QStringLiteral("9600"));
    chaves::EDBALANCATIMEOUT.gravar(30000); // answered at once; room on a loaded machine
    TfrmVendaBalcaoTouch f(nullptr);
    // The scale is connected while the screen is being built, so all its settings have to be
    // stored before that.
    ASSERT_TRUE(f.balanca);
    // The fake answers in grams: 1000 less the tare of 150 gives 0,850.
    fake.responde(testsupport::FakeBalanca::Modo::Peso, 1000);
    toca(f, 2, ETIQUETA);
    EXPECT_EQ(f.edQuantidade->text(), QStringLiteral("0,850"));
    // A weight that came from the scale cannot be typed over.
    EXPECT_FALSE(f.edQuantidade->isEnabled());
    f.btInserir->click();
    EXPECT_EQ(linhas(QStringLiteral("select ite_002 from vendaitem where ven_001 = %1").arg(f.qrVenda->ven_001)), QStringLiteral("0.850"));
    // A weight equal to the tare gives 0: the selection ends with the code box empty.
    fake.responde(testsupport::FakeBalanca::Modo::Peso, 150);
    // A mark left in the code box, to see that the selection clears it even when the weight comes
    // to nothing.
    f.edCodProduto->setText(QStringLiteral("X"));
    f.categoriaClick(2);
    guarded([&] { f.produtoClick(linhaDoProduto(f, ETIQUETA)); });
    EXPECT_EQ(f.edQuantidade->text(), QStringLiteral("0,000"));
    EXPECT_TRUE(f.edCodProduto->text().isEmpty());
    dialogos.clear();
    // The zero weight is stopped at the insert by the ordinary quantity check, so just the 0.850
    // item remains.
    f.btInserir->click();
    EXPECT_EQ(mensagens(dialogos), QStringList{QStringLiteral("Quantidade inválida!")});
    EXPECT_EQ(apoio::valor(QStringLiteral("select count(*) from vendaitem")).toInt(), 1);
}

TEST_F(tela_touch, LayoutsAndRegistration)
{
    chaves::CKEXIBECODPRODUTOBALCAOTOUCH.gravar(false);
    {
        TfrmVendaBalcaoTouch f(nullptr);
        // The grid step is 9 in this layout, with touch mode on and the code panel hidden, and 12
        // with touch mode off.
        EXPECT_EQ(f.passoGrade, 9);
        // isVisibleTo tells whether the panel would show with its window, so the test need not
        // show the screen.
        EXPECT_FALSE(f.pnCodigo->isVisibleTo(&f));
        EXPECT_TRUE(f.tecladoLetras->isVisibleTo(&f));
    }
    chaves::CKOCULTAOBSTECLADOBALCAOTOUCH.gravar(true);
    // Touch mode is turned off and the observation keyboard hidden before the second screen is
    // built, as these settings shape its layout.
    chaves::CKBALCAOMODOTOUCH.gravar(false);
    TfrmVendaBalcaoTouch f(nullptr);
    EXPECT_EQ(f.passoGrade, 12);
    EXPECT_FALSE(f.tecladoLetras->isVisibleTo(&f));
    EXPECT_FALSE(f.lbObservacao->isVisibleTo(&f));
    EXPECT_TRUE(f.grdCategorias->paineis().isEmpty()); // categories load only in touch mode
    // The real registration, so that the menu can open the screen by its name.
    counter::registraTelas();
    EXPECT_TRUE(telaDisponivel(QStringLiteral("TfrmVendaBalcaoTouch")));
}

// The letter keyboard under "Observação" types every digit, "3" included, into the focused box.
TEST_F(tela_touch, LetterKeyboardTypesEveryDigit)
{
    chaves::CKEXIBECODPRODUTOBALCAOTOUCH.gravar(true);
    TfrmVendaBalcaoTouch f(nullptr);
    // The keyboard types into the box that has the focus, and Qt gives focus within the active
    // window, so the screen is shown and activated first.
    f.show();
    QApplication::setActiveWindow(&f);
    f.edCodProduto->setFocus();
    f.edCodProduto->clear();
    for (const QChar d : QStringLiteral("1234567890")) {
        QPushButton *tecla = f.tecladoLetras->tecla(QString(d));
        // ASSERT, because a missing key would be a null pointer in the next lines.
        ASSERT_NE(tecla, nullptr) << d.toLatin1();
        EXPECT_TRUE(tecla->isVisibleTo(&f)) << d.toLatin1();
        tecla->click();
    }
    EXPECT_EQ(f.edCodProduto->text(), QStringLiteral("1234567890"));
}

TEST_F(tela_touch, TheRealTableClosingFinishesTheSale)
{
    // The closing needs a payment method and a stock sector. One cash method replaces the
    // company's list, and the sector is added just when it is missing.
    db().execRaw(QStringLiteral(R"(
delete from caixaitem; delete from encerravendaitem; delete from encerravenda; delete from movimentoestoque; delete from sat_monitor;
delete from formapgto where emp_001 = 10;
insert into formapgto (for_001, emp_001, for_002, sit_001, sfi_codigo, b_fiado, id_conta, bandeira_cartao, pix, b_devolucao) values
  (1, 10, 'DINHEIRO', 4, 1, false, null, null, false, false);
insert into setor_estoque (id_setor, id_empresa, descricao, id_situacao) select 1, 10, 'ALMOXARIFADO', 4
  where not exists (select 1 from setor_estoque where id_setor = 1 and id_empresa = 10);
)"));
    chaves::CKEMITEFISCALBALCAO.gravar(false);
    // The menu's services keep a pointer to this local object, which is why they are reset at the
    // end of the test.
    testsupport::EmissorFiscalRoteirizado emissor;
    servicosMenu().emissorFiscal = &emissor;
    // Registers the real table closing, which the earlier tests replaced with a bare dialog.
    tables::registraTelas();
    TfrmVendaBalcaoTouch f(nullptr);
    toca(f, 1, COD789);
    f.edQuantidade->setText(QStringLiteral("2"));
    f.btInserir->click();
    const int v = f.qrVenda->ven_001;
    bool touch = false;
    dialogos.answerDialog([&](QDialog *d) {
        auto *t = static_cast<tables::TfrmControleMesaFechamento *>(d);
        touch = t->modo_touch;
        // Pays 2 x 4.00 exactly in cash, so there is neither change nor a remainder when the
        // closing is confirmed.
        t->edValorPagamento->setText(QStringLiteral("8"));
        t->btDinheiro->click();
        t->btConfirma->click();
        return t->Tag;
    });
    f.acFecharVenda->trigger();
    EXPECT_TRUE(touch);
    // State 1 is a finished sale.
    EXPECT_EQ(L(QStringLiteral("select sit_001 from venda where ven_001 = %1").arg(v)), "1");
    // The item is marked "S" after the confirmed closing, as in the test with the bare dialog.
    EXPECT_EQ(L(QStringLiteral("select ite_011 from vendaitem where ven_001 = %1").arg(v)), "S");
    ASSERT_TRUE(f.qrVenda);
    EXPECT_NE(f.qrVenda->ven_001, v);
    servicosMenu() = {};
}

TEST_F(tela_touch, OptionalsAreCountedOnceUnderTheHighestPriceRule)
{
    // ite_004 holds the product's value alone, so the total that adds the optionals to it counts them once.
    chaves::CKFACIONADOMAIORVALORBALCAO.gravar(true);
    TfrmVendaBalcaoTouch f(nullptr);
    toca(f, 1, COD789);
    // Put straight into the screen's pending list, without going through the dialog.
    f.cdsOpcionais = {{1, QStringLiteral("BACON"), M("3.00"), 0}, {2, QStringLiteral("OVO EXTRA"), M("2.00"), 0}};
    f.btInserir->click();
    // 4.00 + 3.00 + 2.00. If ite_004 already included the optionals, they would be added twice and
    // give 14.00.
    EXPECT_EQ(f.qrVenda->total_venda, M("9.00"));
    EXPECT_EQ(L(QStringLiteral("select ite_004, ite_005, acrescimo from vendaitem where ven_001 = %1").arg(f.qrVenda->ven_001)),
              "4.0000|9.00|5.00");
    // The pending list is emptied by the insert, so the next item starts without optionals.
    EXPECT_TRUE(f.cdsOpcionais.isEmpty());
}

TEST_F(tela_touch, FlavoursAreCheckedFirstAndWarnTheStockAfterTheCommit)
{
    // The sale starts with one cancelled fractional item of group 1, which still has to count for
    // the next item and group numbers.
    db().execRaw(QStringLiteral("insert into venda (ven_001, emp_001, ven_024, sit_001) values (70, 10, 'B', 0);"
                                "insert into vendaitem (emp_001, ven_001, ite_001, mat_001, ite_002, ite_003, ite_005, sit_001, "
                                "item_fracionado) values (10, 70, 1, 500, 1, 4, 4, 2, 1)"));
    // Builds a flavour whose fractional value equals its unit price, so a price of 0 makes both
    // zero.
    auto sabor = [](int nro, int material, const char *qtd, const char *preco) {
        tables::ItemFracionado s;
        s.nro_item = nro, s.id_material = material, s.quantidade = Quantity::fromString(QLatin1String(qtd));
        s.valor_unit = M(preco), s.valor_fracionado = M(preco);
        return s;
    };
    // Collects the warnings as "product kind quantity", which checks their order and contents in
    // one comparison.
    QStringList avisos;
    auto aviso = [&](int id, const QString &tipo, Quantity q) { avisos << QStringLiteral("%1 %2 %3").arg(id).arg(tipo, q.toString(3)); };
    // A flavour without price refuses the whole item.
    EXPECT_THROW(insereFracionadoTouch(db(), sessaoAtual(), 70, {sabor(1, COD789, "0.5", "40"), sabor(2, ID790, "0.5", "0")}, {}, aviso),
                 ItemRecusado);
    // Just the cancelled row from the start: the valid first flavour was not stored either.
    EXPECT_EQ(L(QStringLiteral("select count(*) from vendaitem where ven_001 = 70")), "1");
    EXPECT_TRUE(avisos.isEmpty());
    const QList<int> n = insereFracionadoTouch(db(), sessaoAtual(), 70, {sabor(1, COD789, "0.5", "40"), sabor(2, ID790, "0.5", "30")},
                                               {}, aviso);
    // The numbers follow on from the cancelled item 1.
    EXPECT_EQ(n, (QList<int>{2, 3}));
    // The group follows the largest over every row, the cancelled group included.
    EXPECT_EQ(L(QStringLiteral("select string_agg(distinct item_fracionado::text, ',') from vendaitem where ven_001 = 70 and ite_001 > 1")),
              "2");
    EXPECT_EQ(avisos, (QStringList{QStringLiteral("500 B 0.500"), QStringLiteral("790 B 0.500")}));
}

TEST_F(tela_touch, AResellersMainFormPutsItsBrandTexts)
{
    // The key is in capitals while the window title below is not, so the brand is found regardless
    // of case.
    instalacao().marcas.insert(QStringLiteral("QUADREL"), {QStringLiteral("Quadrel 1"), QStringLiteral("Quadrel 2"), QStringLiteral("quadrel.site")});
    TfrmMenu menu;
    setFrmMenu(&menu);
    // A mark to tell whether the screen changed the text.
    RecProj().sInfoDevSistema1 = QStringLiteral("ANTES");
    {
        menu.setWindowTitle(QStringLiteral("Vantora"));
        TfrmVendaBalcaoTouch f(nullptr);
        f.show();
        // This main form's title has no entry among the brands, so the earlier text stays.
        EXPECT_EQ(RecProj().sInfoDevSistema1, QStringLiteral("ANTES"));
    }
    menu.setWindowTitle(QStringLiteral("Quadrel"));
    TfrmVendaBalcaoTouch f(nullptr);
    f.show();
    // The first text of the brand's list replaces the mark, and the third one becomes the site.
    EXPECT_EQ(RecProj().sInfoDevSistema1, QStringLiteral("Quadrel 1"));
    EXPECT_EQ(RecProj().sSiteDevSistema, QStringLiteral("quadrel.site"));
    f.hide();
    // The menu is a local object and the main form pointer is global, so the pointer is cleared
    // before the menu is destroyed.
    setFrmMenu(nullptr);
    // The brands are shared by the whole program and would reach later tests.
    instalacao().marcas.clear();
}

TEST_F(tela_touch, ListCursorEmptyListAndDoubleTouch)
{
    TfrmVendaBalcaoTouch f(nullptr);
    f.btInserir->click(); // no sale yet: nothing
    toca(f, 1, ID790);
    f.btInserir->click();
    // A new list stands on its first product with quantity 0 until one is touched.
    f.categoriaClick(1);
    EXPECT_EQ(f.lbProduto->text(), QStringLiteral("PAO DE QUEIJO"));
    EXPECT_EQ(f.edQuantidade->text(), QStringLiteral("0,000"));
    // Although a product is shown, its quantity of 0 stops the insert, so a stray click adds
    // nothing.
    f.btInserir->click();
    EXPECT_EQ(mensagens(dialogos), QStringList{QStringLiteral("Quantidade inválida!")});
    // The keypad types into the quantity box of that product.
    f.tecladoNumerico->tecla(QStringLiteral("2"))->click();
    // One key replaced the "0,000" and the first product, 500, went in with 2, without having been
    // touched.
    f.btInserir->click();
    EXPECT_EQ(L(QStringLiteral("select mat_001, ite_002 from vendaitem where ite_001 = 2")), "500|2.000");
    dialogos.clear();
    f.categoriaClick(3);
    EXPECT_EQ(f.lbProdutosLocalizados->text(), QStringLiteral("Total de 0 produtos localizados"));
    f.btInserir->click();
    // An empty list has no current product, so the message differs from that of a zero quantity.
    EXPECT_EQ(mensagens(dialogos), QStringList{QStringLiteral("Não foi informado nenhum item a adicionar!")});
    // A second touch on the chosen product inserts it.
    f.janelaToqueDuplo = 60000;
    f.categoriaClick(1);
    const int linha = linhaDoProduto(f, ID790);
    f.produtoClick(linha);
    // The count is unchanged: the first touch merely selects the product.
    EXPECT_EQ(L(QStringLiteral("select count(*) from vendaitem")), "2");
    // The double-touch window was widened to 60 seconds above, so this second touch counts even on
    // a slow machine. It inserts the quantity of 1 set by the first.
    f.produtoClick(linha);
    EXPECT_EQ(L(QStringLiteral("select mat_001, ite_002 from vendaitem where ite_001 = 3")), "790|1.000");
}

TEST_F(tela_touch, TheHappyHourPriceStandsAndThePickerAsksOnlyWithItsSetting)
{
    // Product 500 costs 3.50 in the happy hour instead of its 4.00; product 790 has no such price
    // and serves for comparison.
    happyHourBalcao(COD789, "3.50");
    db().execRaw(QStringLiteral("update materiais set valor_tabela2 = 8.00 where mat_001 in (500, 790)")); // two prices each
    // Tells whether the price picker was opened by looking for its class among the dialogs shown
    // since the last clear.
    auto precoEscolhido = [&] {
        for (const testsupport::ShownDialog &d : dialogos.shown())
            if (d.className == QLatin1String("counter::TfrmVendaSelecaoPreco"))
                return true;
        return false;
    };
    {
        TfrmVendaBalcaoTouch f(nullptr);
        toca(f, 1, ID790);
        EXPECT_EQ(f.edValor->text(), QStringLiteral("7,00")); // the product's price, no picker without the setting
        toca(f, 1, COD789);
        // The happy hour price is used although this product also has two prices to choose from.
        EXPECT_EQ(f.edValor->text(), QStringLiteral("3,50"));
        EXPECT_FALSE(precoEscolhido());
    }
    chaves::CKUTILIZAR_SELECAO_PRECOS.gravar(true);
    dialogos.clear();
    dialogos.answerDialog([](QDialog *d) {
        auto *t = static_cast<TfrmVendaSelecaoPreco *>(d);
        // Rows count from 0, so this is the second price, the 8.00 set above.
        t->posiciona(1);
        t->btConfirmarClick();
        return t->Tag;
    });
    TfrmVendaBalcaoTouch f(nullptr);
    toca(f, 1, ID790);
    EXPECT_EQ(f.edValor->text(), QStringLiteral("8,00")); // the picker's second price
    EXPECT_TRUE(precoEscolhido());
    // Forgets the picker just shown, so that the last check looks at the next product alone.
    dialogos.clear();
    toca(f, 1, COD789);
    EXPECT_EQ(f.edValor->text(), QStringLiteral("3,50")); // the happy hour, without the picker
    EXPECT_FALSE(precoEscolhido());
}
