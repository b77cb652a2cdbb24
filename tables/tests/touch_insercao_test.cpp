// The touch item insertion screen: code search, scale labels, quantity rules, optionals, fractional groups
// and the on-screen keys. The screen writes nothing; its lists are checked.
#include "tables/uVendaTouchInsercao.h"

#include "mesa_apoio.h"
#include "settings_print/ChavesConfiguracao.h"
#include "testsupport/ComposicaoFracionadoRoteirizada.h"
#include "testsupport/FakeBalanca.h"
#include "testsupport/SeletoresItemRoteirizados.h"

#include "core/TecladoTouch.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QLineEdit>

using namespace mesa;
using core::Currency;
using core::Quantity;
using tables::TfrmVendaTouchInsercao;
namespace chaves = settings_print::chaves;

namespace {

Currency c(const char *t) { return Currency::fromString(QLatin1String(t)); }
Quantity q(const char *t) { return Quantity::fromString(QLatin1String(t)); }

// Builds one flavour of a fractional group. Only the number, product and share of the price vary;
// the share is what the item total starts from, not quantity times unit price, which would give
// 0.333 x 30.00 = 9.99 where the test expects 10.00 before optionals.
tables::ItemFracionado sabor(int nro, int mat, const char *fracao)
{
    tables::ItemFracionado s;
    s.nro_item = nro;
    s.id_material = mat;
    s.descricao = QStringLiteral("SABOR %1").arg(nro);
    s.quantidade = q("0.333");
    s.valor_unit = c("30.00");
    s.valor_fracionado = c(fracao);
    s.tamanho = QStringLiteral("G");
    return s;
}

// Gives every test the same small catalogue, label layout and open sale, so the expected names,
// counts and prices below all depend on the rows seeded here.
class TouchInsercao : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // Rows that refer to others are deleted first and inserted last. Product 126 has status 3
        // and must stay out of every list, category 3 starts without products, and product 125 has
        // the code 1234, so a search by code can be told from one by id.
        db().execRaw(QStringLiteral(
            "delete from promocao; delete from materiais_opcional; delete from opcional; delete from categoria where emp_001 = 10; "
            "delete from materiais where emp_001 in (10, 20); delete from unidades where emp_001 = 10; "
            "insert into unidades (uni_001, emp_001, uni_002, uni_003) values (1, 10, 'UNIDADE', 'UN'), (2, 10, 'QUILO', 'KG'); "
            "insert into categoria (cat_001, emp_001, cat_002, sit_001) values (1, 10, 'BEBIDAS', 4), (2, 10, 'PORCOES', 4), "
            " (3, 10, 'VAZIA', 4); "
            "insert into materiais (mat_001, emp_001, mat_003, mat_004, mat_008, sit_001, uni_001, cat_001, mat_021, b_exige_70pc_valor_unit) values "
            " (123, 10, 'REFRIGERANTE', '123', 5.00, 4, 1, 1, 3, false), (124, 10, 'QUEIJO', '124', 40.00, 4, 2, 2, 0, false), "
            " (125, 10, 'AGUA', '1234', 3.00, 4, 1, 1, 3, false), (70, 10, 'PORCAO', '70', 20.00, 4, 1, 2, 2, true), "
            " (126, 10, 'INATIVO', '126', 1.00, 3, 1, 1, 0, false); "
            "insert into opcional (id_opcional, id_empresa, descricao, valor, tipo) values (1, 10, 'BACON', 2.00, 0), "
            " (2, 10, 'CHEDDAR', 3.00, 0), (3, 10, 'CEBOLA', 1.00, 0); "
            "insert into materiais_opcional (id_material, id_empresa, id_opcional) values (70, 10, 1), (70, 10, 2), (70, 10, 3);"));
        // The labels are 13 digits long, begin with 2 and carry a product code six digits wide.
        // The five digits after the code are the quantity, and the last one does not count towards
        // it.
        chaves::EDBALANCALARGURACODIGOBARRAS.gravar(13);
        chaves::EDBALANCALARGURACODIGOPRODUTO.gravar(6);
        chaves::EDBALANCACODIGOBARRASDIGITOINICIAL.gravar(2);
        // The 70% rule is switched on for the whole fixture, but only product 70 has its own flag
        // set, so the other products keep their plain prices.
        chaves::CKEXIGIR70PCVALORUNITMESA.gravar(true);
        insereVenda(400, QStringLiteral("M"), 11, 8);
    }

    // Searches as the code field and its button do. A refused search ends inside core::guarded and
    // leaves its message for the test to check.
    static void busca(TfrmVendaTouchInsercao &f, const QString &texto)
    {
        f.edCodigo->setText(texto);
        core::guarded([&] { f.btBuscarClick(); });
    }
    static void executa(const std::function<void()> &fn) { core::guarded(fn); }
};

} // namespace

TEST_F(TouchInsercao, CabecalhoECategoriasPorQuantidadeDeProdutos)
{
    TfrmVendaTouchInsercao f(nullptr, GARCOM, 400);
    EXPECT_EQ(f.lbGarcom->text(), QStringLiteral("Pedro"));
    // The sale points at table id 11, while the header shows that table's number, 1.
    EXPECT_EQ(f.lbMesa->text(), QStringLiteral("MESA 1"));
    EXPECT_EQ(f.tipo_venda, QStringLiteral("M"));
    // Categories with active products only, the largest first.
    ASSERT_EQ(f.qrCategoria.size(), 2);
    EXPECT_EQ(f.qrCategoria[0].descricao, QStringLiteral("BEBIDAS"));
    // The count is 2 because the inactive 126 is in this category too and is not counted. PORCOES
    // also has two active products, so the order above holds for a tie as well.
    EXPECT_EQ(f.qrCategoria[0].quantidade, 2);
    // No products are listed until a category or a search asks for them.
    EXPECT_FALSE(f.qrBuscaItem.has_value());
    executa([&] { f.categoriaClick(1); });
    ASSERT_TRUE(f.qrBuscaItem.has_value());
    // Ordered by description; the inactive product is left out.
    EXPECT_EQ(f.grdProdutos->nomesVisiveis(), (QStringList{QStringLiteral("AGUA"), QStringLiteral("REFRIGERANTE")}));
    EXPECT_EQ(f.lbProdutosLocalizados->text(), QStringLiteral("PRODUTOS LOCALIZADOS (2)"));
}

TEST_F(TouchInsercao, ProdutosAlemDeUmaPaginaSaoPaginados)
{
    // The numbers are padded to two digits so that text order is also numeric order; otherwise
    // "ITEM 10" would come before "ITEM 2" and the last page would hold other names.
    db().execRaw(QStringLiteral("insert into materiais (mat_001, emp_001, mat_003, mat_004, mat_008, sit_001, cat_001) "
                                "select 1000 + n, 10, 'ITEM ' || lpad(n::text, 2, '0'), 'X' || n, 1, 4, 3 from generate_series(1, 20) n"));
    TfrmVendaTouchInsercao f(nullptr, GARCOM, 400);
    executa([&] { f.categoriaClick(3); });
    EXPECT_EQ(f.lbProdutosLocalizados->text(), QStringLiteral("PRODUTOS LOCALIZADOS (20)"));
    // The label counts the whole result, the grid just the current page: 20 products fill one page
    // of 18 and leave 2 for the next.
    EXPECT_EQ(f.grdProdutos->nomesVisiveis().size(), 18);
    f.btProdutoProximo->click();
    EXPECT_EQ(f.grdProdutos->nomesVisiveis(), (QStringList{QStringLiteral("ITEM 19"), QStringLiteral("ITEM 20")}));
}

TEST_F(TouchInsercao, CasosDaBuscaPorCodigo)
{
    struct Caso {
        const char *texto;
        const char *quantidade;   // of the listed or added product; empty when refused
        const char *mensagem;     // the refusal shown, empty for none
        bool adicionado;          // a scale label adds the item at once
    };
    // The label 2000123000034 splits into 2, 000123, 00003 and 4: product 123, count 3. In
    // 2000124012509 the quantity digits are 01250, read as 1.250 kg. The third label has the same
    // digits on a "UN" product: 01250 is not taken as 1250 units but stays 1.25. In typed text,
    // what stands before the asterisk is the quantity, and without one it is 1.
    const Caso casos[] = {
        {"2000123000034", "3", "", true},          // a count on a "UN" product
        {"2000124012509", "1.25", "", true},       // kilograms
        {"2000123012509", "1.25", "", true},       // 1.250 units stays as read
        {"3*123", "3", "", false},
        {"a*123", "", "Informações inválidas!", false},
        {"123", "1", "", false},
        {"12'3", "", "Produto não encontrado!", false},
        {"126", "", "Produto não encontrado!", false},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.texto);
        dialogos.clear();
        // A new screen for each case, so an item added by one label cannot count in the next.
        TfrmVendaTouchInsercao f(nullptr, GARCOM, 400);
        busca(f, QString::fromLatin1(k.texto));
        EXPECT_EQ(mensagens(dialogos).join(QLatin1Char('|')), QString::fromUtf8(k.mensagem));
        // A label goes straight into the order and closes the list. A typed code merely makes the
        // product current, and the order stays empty until it is added.
        if (k.adicionado) {
            ASSERT_EQ(f.pedido.itens.size(), 1);
            EXPECT_EQ(f.pedido.itens[0].quantidade, q(k.quantidade));
            EXPECT_FALSE(f.qrBuscaItem.has_value());
        } else if (*k.quantidade) {
            EXPECT_TRUE(f.pedido.itens.isEmpty());
            ASSERT_NE(f.atual(), nullptr);
            EXPECT_EQ(f.atual()->p.cod_ref, QStringLiteral("123"));
            EXPECT_EQ(f.atual()->p.quantidade, q(k.quantidade));
        } else {
            EXPECT_TRUE(f.pedido.itens.isEmpty());
            EXPECT_EQ(f.atual(), nullptr);
        }
    }
}

TEST_F(TouchInsercao, CodigoComCuringaListaOsQueCasam)
{
    TfrmVendaTouchInsercao f(nullptr, GARCOM, 400);
    // The percent sign matches any ending of the code, not of the id: AGUA has id 125 but is found
    // through its code 1234. The first product by description becomes the current one.
    busca(f, QStringLiteral("12%"));
    ASSERT_TRUE(f.qrBuscaItem.has_value());
    EXPECT_EQ(f.qrBuscaItem->size(), 3); // 123, 124 and 1234 (the inactive 126 left out)
    EXPECT_EQ(f.atual()->p.descricao, QStringLiteral("AGUA"));
}

TEST_F(TouchInsercao, MeiaPorcaoPelaRegraDos70PorCento)
{
    TfrmVendaTouchInsercao f(nullptr, GARCOM, 400);
    busca(f, QStringLiteral("70"));
    // Half of a 20.00 portion would cost 10.00, but the rule sets a floor of 70% of the full
    // price, 14.00. The unit price is then worked back from the total, 14.00 / 0.5 = 28.00, so
    // that quantity times unit price still gives the amount charged.
    executa([&] { f.fracaoClick(2); });
    ASSERT_NE(f.atual(), nullptr);
    EXPECT_EQ(f.atual()->p.quantidade, q("0.5"));
    EXPECT_EQ(f.atual()->p.valor_unit, c("28.00"));
    EXPECT_EQ(f.atual()->valor_total, c("14.00"));
    executa([&] { f.btAdicionarClick(); });
    ASSERT_EQ(f.pedido.itens.size(), 1);
    EXPECT_EQ(f.pedido.itens[0].valor_total, c("14.00"));
    EXPECT_EQ(f.pedido.itens[0].valor_unitario, c("28.00"));
}

TEST_F(TouchInsercao, OpcionaisSomamPelaQuantidadeEVaoComOItem)
{
    TfrmVendaTouchInsercao f(nullptr, GARCOM, 400);
    executa([&] { f.categoriaClick(2); });
    ASSERT_EQ(f.grdProdutos->nomesVisiveis().first(), QStringLiteral("PORCAO"));
    executa([&] { f.produtoClick(0); });
    ASSERT_EQ(f.cdsOpcional.size(), 3);
    // The indexes follow the order by description: BACON 0, CEBOLA 1, CHEDDAR 2. The ids run
    // differently, with CEBOLA as 3.
    executa([&] { f.opcionalClick(0); }); // BACON 2.00
    executa([&] { f.opcionalClick(2); }); // CHEDDAR 3.00 (by description)
    // The quantity goes from 1 to 2 after the optionals are chosen. total_opcionais stays per unit
    // at 2.00 + 3.00 = 5.00, while the surcharge follows the quantity, 5.00 x 2 = 10.00, and the
    // total is 20.00 x 2 + 10.00 = 50.00.
    executa([&] { f.btMaisClick(); });
    EXPECT_EQ(f.total_opcionais, c("5.00"));
    EXPECT_EQ(f.atual()->valor_acrescimo, c("10.00"));
    EXPECT_EQ(f.atual()->valor_total, c("50.00"));
    executa([&] { f.btAdicionarClick(); });
    ASSERT_EQ(f.pedido.itens.size(), 1);
    EXPECT_EQ(f.pedido.itens[0].valor_acrescimo, c("10.00"));
    ASSERT_EQ(f.pedido.opcionais.size(), 2);
    // Optionals sit in one flat list for the whole order and are tied to their item by its number,
    // so the two lists must change together.
    EXPECT_EQ(f.pedido.opcionais[0].item, 1);
    EXPECT_EQ(f.pedido.opcionais[0].descricao, QStringLiteral("BACON"));
    EXPECT_EQ(f.pedido.opcionais[1].descricao, QStringLiteral("CHEDDAR"));
    // The list is closed until the next category or search.
    EXPECT_FALSE(f.qrBuscaItem.has_value());
    EXPECT_EQ(f.lbTotalParcial->text(), QStringLiteral("TOTAL PARCIAL DESTE PEDIDO: 50,00"));
}

// A double touch on a product adds it as "Adicionar Produto" does; two touches further apart only select it.
TEST_F(TouchInsercao, ToqueDuploNoProdutoAdiciona)
{
    TfrmVendaTouchInsercao f(nullptr, GARCOM, 400);
    executa([&] { f.categoriaClick(2); });
    ASSERT_EQ(f.grdProdutos->nomesVisiveis().first(), QStringLiteral("PORCAO"));
    // With a window of zero, two touches in a row never count as a double one, however fast the
    // test runs.
    f.janelaToqueDuplo = 0;
    executa([&] { f.produtoClick(0); });
    executa([&] { f.produtoClick(0); });
    EXPECT_TRUE(f.pedido.itens.isEmpty());
    // Now the window is wide enough for a slow machine, and the next touch pairs with the one just
    // before it.
    f.janelaToqueDuplo = 60000;
    executa([&] { f.produtoClick(0); });
    ASSERT_EQ(f.pedido.itens.size(), 1);
    EXPECT_EQ(f.pedido.itens[0].descricao, QStringLiteral("PORCAO"));
}

TEST_F(TouchInsercao, ItemExcluidoNaoDeixaOpcionaisAoSeguinte)
{
    TfrmVendaTouchInsercao f(nullptr, GARCOM, 400);
    executa([&] { f.categoriaClick(2); });
    executa([&] { f.produtoClick(0); });
    for (int i = 0; i < 3; ++i)
        executa([&] { f.opcionalClick(i); });
    executa([&] { f.btAdicionarClick(); });
    ASSERT_EQ(f.pedido.opcionais.size(), 3);
    // The answer is queued before the action, because the question comes up while excluiItem is
    // running.
    dialogos.answer(core::MsgResult::Yes);
    executa([&] { f.excluiItem(1); });
    EXPECT_EQ(mensagens(dialogos), QStringList{QStringLiteral("Deseja excluir o registro?")});
    EXPECT_TRUE(f.pedido.itens.isEmpty());
    EXPECT_TRUE(f.pedido.opcionais.isEmpty());
    // With the order empty, numbering starts again at 1. The next item therefore takes the number
    // of the deleted one, and an optional left behind under number 1 would attach itself to it.
    EXPECT_EQ(f.item_atual, 1);
    busca(f, QStringLiteral("123"));
    executa([&] { f.btAdicionarClick(); });
    ASSERT_EQ(f.pedido.itens.size(), 1);
    EXPECT_EQ(f.pedido.itens[0].item, 1);
    EXPECT_TRUE(f.pedido.opcionais.isEmpty());
}

TEST_F(TouchInsercao, FracionadosGanhamGruposEExcluemJuntos)
{
    testsupport::ComposicaoFracionadoRoteirizada composicao;
    tables::OpcionalFracionado borda;
    // The optional belongs to flavour number 2 of the composition, and it is under item 2 that it
    // must be found in the order.
    borda.id_vendaitem = 2;
    borda.id_opcional = 3;
    borda.valor = c("3.00");
    borda.descricao = QStringLiteral("BORDA");
    // Each confirma scripts one composition, and they are used up in this order: three flavours
    // for the first touch of the button, two for the second.
    composicao.confirma({sabor(1, 123, "10.00"), sabor(2, 124, "10.00"), sabor(3, 125, "10.00")}, {borda});
    composicao.confirma({sabor(1, 123, "15.00"), sabor(2, 124, "15.00")});
    TfrmVendaTouchInsercao f(nullptr, GARCOM, 400);
    executa([&] { f.btFracionadoClick(); });
    ASSERT_EQ(f.pedido.itens.size(), 3);
    for (const tables::ItemInserido &i : f.pedido.itens) {
        EXPECT_EQ(i.item_fracionado, 1);
        EXPECT_EQ(i.valor_acrescimo, c("1.00")); // 3.00 over three flavours
        // 10.00 for the share plus 1.00 of the optional. The cost is spread over the flavours, but
        // the optional itself is kept once.
        EXPECT_EQ(i.valor_total, c("11.00"));
        EXPECT_TRUE(i.b_venda_tamanho);
    }
    ASSERT_EQ(f.pedido.opcionais.size(), 1);
    EXPECT_EQ(f.pedido.opcionais[0].item, 2);
    ASSERT_EQ(composicao.pedidos.size(), 1);
    EXPECT_TRUE(composicao.pedidos[0].touch);
    EXPECT_EQ(composicao.pedidos[0].tipo_venda, QStringLiteral("M"));

    executa([&] { f.btFracionadoClick(); });
    ASSERT_EQ(f.pedido.itens.size(), 5);
    // Group numbers and item numbers run separately: the second group is 2, while its flavours are
    // items 4 and 5.
    EXPECT_EQ(f.pedido.itens[3].item_fracionado, 2);
    EXPECT_EQ(f.pedido.itens[4].item, 5);

    // One flavour of the first group takes the whole group and its optional.
    dialogos.answer(core::MsgResult::Yes);
    executa([&] { f.excluiItem(2); });
    // The first 45 characters are compared, which leaves the rest of the question open. value(0)
    // gives an empty string when no message was shown, so the check fails without reading past the
    // end.
    EXPECT_EQ(mensagens(dialogos).value(0).left(45), QStringLiteral("Este item faz parte de uma composição (item f"));
    ASSERT_EQ(f.pedido.itens.size(), 2);
    EXPECT_EQ(f.pedido.itens[0].item_fracionado, 2);
    EXPECT_TRUE(f.pedido.opcionais.isEmpty());
    // The remaining items keep their numbers 4 and 5, so the next is 6. Numbering restarts only
    // when the order is emptied, as in the deletion test above.
    EXPECT_EQ(f.item_atual, 6);
}

TEST_F(TouchInsercao, PedidoVazioNaoConfirmaEAdicionarSemLista)
{
    // Three states are told apart: with no list, adding is silent; with an empty list it is
    // refused with a message; and an order without items cannot be confirmed. Tag stays 0 until a
    // confirmation goes through.
    TfrmVendaTouchInsercao f(nullptr, GARCOM, 400);
    executa([&] { f.btAdicionarClick(); }); // no list: nothing
    EXPECT_EQ(dialogos.count(), 0);
    executa([&] { f.categoriaClick(3); }); // a category with no active product: an empty list
    executa([&] { f.btAdicionarClick(); });
    executa([&] { f.btConfirmarClick(); });
    EXPECT_EQ(mensagens(dialogos), (QStringList{QStringLiteral("Não foi selecionado nenhum item a adicionar!"),
                                               QStringLiteral("Nenhum item foi selecionado!")}));
    EXPECT_EQ(f.Tag, 0);
    busca(f, QStringLiteral("123"));
    executa([&] { f.btAdicionarClick(); });
    executa([&] { f.btConfirmarClick(); });
    EXPECT_EQ(f.Tag, 1);
}

TEST_F(TouchInsercao, QuantidadeForaDosLimitesEhRecusada)
{
    TfrmVendaTouchInsercao f(nullptr, GARCOM, 400);
    // The search accepts the quantity and shows nothing; the single message comes from adding,
    // which is where the limit is enforced.
    busca(f, QStringLiteral("1000000*123"));
    executa([&] { f.btAdicionarClick(); });
    EXPECT_EQ(mensagens(dialogos), QStringList{QStringLiteral("Quantidade inválida!")});
    EXPECT_TRUE(f.pedido.itens.isEmpty());
}

TEST_F(TouchInsercao, TeclasDigitamNoCampoComFocoEAVirgulaSoMoveOCursor)
{
    TfrmVendaTouchInsercao f(nullptr, GARCOM, 400);
    // The on-screen keys act on whichever field has focus, so the window must be shown and active,
    // and pending events processed, before focus is checked.
    f.show();
    QApplication::setActiveWindow(&f);
    busca(f, QStringLiteral("123"));
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), f.edQuantidade);
    // The proposed quantity is selected: a digit replaces it.
    f.teclaDigito(QStringLiteral("2"))->click();
    EXPECT_EQ(f.edQuantidade->text(), QStringLiteral("2"));
    // The current product follows the text at each key, with no need to leave the field.
    EXPECT_EQ(f.atual()->p.quantidade, q("2"));
    f.edQuantidade->setText(QStringLiteral("1,000"));
    // The caret stands just before the comma, so the comma key steps over it to position 2 instead
    // of writing a second one.
    f.edQuantidade->setCursorPosition(1);
    f.teclaDigito(QStringLiteral(","))->click();
    EXPECT_EQ(f.edQuantidade->text(), QStringLiteral("1,000"));
    EXPECT_EQ(f.edQuantidade->cursorPosition(), 2);
    // Elsewhere the comma does nothing.
    f.teclaDigito(QStringLiteral(","))->click();
    EXPECT_EQ(f.edQuantidade->text(), QStringLiteral("1,000"));
    EXPECT_EQ(f.edQuantidade->cursorPosition(), 2);
    // Letters never enter the quantity; in the code field they go in at the caret.
    f.tecladoLetras->tecla(QStringLiteral("A"))->click();
    EXPECT_EQ(f.edQuantidade->text(), QStringLiteral("1,000"));
    f.edCodigo->setFocus();
    QApplication::processEvents();
    f.edCodigo->setText(QStringLiteral("13"));
    // The caret is between 1 and 3, so the 2 lands there and makes 123.
    f.edCodigo->setCursorPosition(1);
    f.teclaDigito(QStringLiteral("2"))->click();
    EXPECT_EQ(f.edCodigo->text(), QStringLiteral("123"));
    f.edObservacao->setFocus();
    QApplication::processEvents();
    f.tecladoLetras->tecla(QStringLiteral("S"))->click();
    f.tecladoLetras->tecla(QStringLiteral("Ç"))->click();
    EXPECT_EQ(f.edObservacao->toPlainText(), QStringLiteral("SÇ"));
    f.tecladoLetras->tecla(QStringLiteral("LIMPAR"))->click();
    EXPECT_TRUE(f.edObservacao->toPlainText().isEmpty());
    f.close();
}

TEST_F(TouchInsercao, TamanhoEPrecoEscolhidosNoToqueDoProduto)
{
    chaves::CKUTILIZAR_SELECAO_PRECOS.gravar(true);
    // Size M at 30 is the default and G costs 45. The product's plain price of 20.00 must not
    // appear once it is sold by size.
    db().execRaw(QStringLiteral("update materiais set b_venda_tamanho = true, tamanho_padrao = 'M', valor_tam_m = 30, valor_tam_g = 45 "
                                "where mat_001 = 70"));
    testsupport::SeletoresItemRoteirizados seletores;
    seletores.escolheTamanho(QStringLiteral("G"));
    seletores.escolhePreco(c("42.00"));
    TfrmVendaTouchInsercao f(nullptr, GARCOM, 400);
    executa([&] { f.categoriaClick(2); });
    // Listed by its default size's price.
    EXPECT_EQ(f.atual()->p.valor_unit, c("30.00"));
    // One touch asks for the size and then the price. The size changes the description to GRANDE,
    // and the picked 42.00 replaces G's own 45.00.
    executa([&] { f.produtoClick(0); });
    EXPECT_EQ(seletores.produtosTamanho, QVector<int>{70});
    EXPECT_EQ(seletores.produtosPreco, QVector<int>{70});
    EXPECT_EQ(f.atual()->p.descricao, QStringLiteral("PORCAO (GRANDE)"));
    EXPECT_EQ(f.atual()->p.valor_unit, c("42.00"));
    executa([&] { f.btAdicionarClick(); });
    ASSERT_EQ(f.pedido.itens.size(), 1);
    EXPECT_EQ(f.pedido.itens[0].tamanho, QStringLiteral("G"));
    EXPECT_TRUE(f.pedido.itens[0].b_venda_tamanho);
    EXPECT_EQ(f.pedido.itens[0].valor_total, c("42.00"));
    // A search takes neither size nor optionals, only the price picker.
    seletores.escolhePreco(c("31.00"));
    // The size picker still has a single call afterwards, the one from the touch, and the
    // optionals shown for the product are gone.
    busca(f, QStringLiteral("70"));
    EXPECT_EQ(seletores.produtosTamanho.size(), 1);
    EXPECT_EQ(f.atual()->p.valor_unit, c("31.00"));
    EXPECT_TRUE(f.cdsOpcional.isEmpty());
}

TEST_F(TouchInsercao, ProdutoPesadoLeABalancaEFalhaNaoAdiciona)
{
    testsupport::FakeBalanca balanca;
    chaves::CKUTILIZABALANCA.gravar(true);
    chaves::CBBALANCAMODELO.gravar(1);
    // The screen reads its port from the settings, so the fake scale has to exist before its port
    // name can be stored there.
    chaves::CBBALANCAPORTASERIAL.gravar(balanca.porta());
    chaves::EDBALANCATIMEOUT.gravar(30000); // answered at once; room on a loaded machine
    db().execRaw(QStringLiteral("update materiais set b_peso_balanca = true, tara_balanca = 0.150 where mat_001 = 124"));
    TfrmVendaTouchInsercao f(nullptr, GARCOM, 400);
    executa([&] { f.categoriaClick(2); });
    ASSERT_EQ(f.grdProdutos->nomesVisiveis().value(1), QStringLiteral("QUEIJO"));

    balanca.responde(testsupport::FakeBalanca::Modo::Peso, 452);
    executa([&] { f.produtoClick(1); });
    // A weighed quantity is locked against typing.
    EXPECT_FALSE(f.edQuantidade->isEnabled());
    // 0.452 kg read less 0.150 of tare leaves 0.302, and 0.302 x 40.00 = 12.08.
    EXPECT_EQ(f.atual()->p.quantidade, q("0.302")); // less the tare
    EXPECT_EQ(f.atual()->valor_total, c("12.08"));

    balanca.responde(testsupport::FakeBalanca::Modo::Instavel);
    // The note is there to show that a new touch clears it even when the reading fails, so it
    // cannot pass to another item.
    f.edObservacao->setPlainText(QStringLiteral("fatiado"));
    f.janelaToqueDuplo = 0; // a second reading, not a double touch
    executa([&] { f.produtoClick(1); });
    EXPECT_EQ(mensagens(dialogos),
              QStringList{QStringLiteral("Não foi possível obter o peso da balança. Detalhes:\r\nPeso instável. Faça outra leitura")});
    EXPECT_TRUE(f.edObservacao->toPlainText().isEmpty());
    EXPECT_TRUE(f.pedido.itens.isEmpty());
}
