// The item entry screen: the product lookup, scale labels and readings, the 70% rule, the insert checks,
// grouping, fractional items and two terminals inserting into one sale.
#include "tables/uControlemesalancamento.h"

#include "mesa_apoio.h"
#include "settings_print/ChavesConfiguracao.h"
#include "testsupport/ComposicaoFracionadoRoteirizada.h"
#include "testsupport/FakeBalanca.h"
#include "testsupport/SeletoresItemRoteirizados.h"
#include "testsupport/TestDatabase.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <latch>
#include <thread>

using namespace mesa;
using core::Currency;
using core::Quantity;
using tables::TfrmControlemesalancamento;
using testsupport::FakeBalanca;
namespace chaves = settings_print::chaves;

namespace {

// Follows a product code typed on the item entry screen until it is a row of vendaitem. digita and
// quantidade fill a field and call its handler, which builds the open line in qrBuscaItem;
// btInserir checks that line and writes it, and itens reads the rows back. The fixture starts with
// open sale 400 on table 1 without items, and scripted selectors answer the size and price
// choices. Settings and rights are written before the screen that must obey them is built.
// Fractional items and the two-terminal inserts reach the table by other routes.
Currency c(const char *s) { return Currency::fromString(QLatin1String(s)); }
Quantity q(const char *s) { return Quantity::fromString(QLatin1String(s)); }

// One half of a pizza as the composer hands it back.
tables::ItemFracionado metade(int id, const char *preco, const char *fracao)
{
    tables::ItemFracionado i;
    i.id_material = id;
    i.quantidade = q("0.5");
    // The two amounts differ: preco is the price of a whole pizza, fracao what this half adds to
    // the sale. With 40.00 and a quantity of 0.5, the share is 20.00.
    i.valor_unit = c(preco);
    i.valor_fracionado = c(fracao);
    i.cod_impressora = 2;
    i.tamanho = QStringLiteral("G");
    return i;
}

// Sets up products chosen to collide or to fail: a reference equal to another product's id, one
// reference used in two companies, inactive and deleted products, and some sold by weight. A new
// product here must not take a reference that the lookup tests expect to be missing.
class Lancamento : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // mat_001 is the id and mat_004 the reference that is typed first. Product 101 has the
        // reference '500', which is also the id of another product, and '5555' exists in companies
        // 10 and 20 at different prices. Product 105 has a tare of 0.150, product 109 none.
        db().execRaw(QStringLiteral(
            "delete from promocao; delete from materiais where emp_001 in (10, 20); "
            "insert into materiais (mat_001, emp_001, mat_003, mat_004, mat_008, sit_001, mat_021) values "
            " (101, 10, 'REFRIGERANTE', '500', 5.00, 4, 3), (500, 10, 'CERVEJA', '900', 8.00, 4, 3),"
            " (102, 10, 'INATIVO', '777', 1.00, 3, 0), (103, 10, 'EXCLUIDO', '778', 1.00, 2, 0),"
            " (201, 20, 'DA FILIAL', '888', 1.00, 4, 0), (202, 20, 'QUEIJO FILIAL', '5555', 9.90, 4, 0),"
            " (106, 10, 'QUEIJO', '5555', 3.30, 4, 0), (107, 10, 'PIZZA CALABRESA', '31', 40.00, 4, 2),"
            " (108, 10, 'PIZZA MUSSARELA', '32', 36.00, 4, 2);"
            "insert into materiais (mat_001, emp_001, mat_003, mat_004, mat_008, sit_001, b_exige_70pc_valor_unit) values "
            " (104, 10, 'PORCAO', '70', 10.00, 4, true);"
            "insert into materiais (mat_001, emp_001, mat_003, mat_004, mat_008, sit_001, b_peso_balanca, tara_balanca) values "
            " (105, 10, 'BUFFET', '1234', 20.00, 4, true, 0.150), (109, 10, 'SALADA', '78', 30.00, 4, true, 0);"));
        // Lets the tests sell without stock rows; the one that checks stock turns this off.
        chaves::CKVENDERSEMESTOQUE.gravar(true);
        insereVenda(400, QStringLiteral("M"), 11, 8);
        // The user whose rights the screen consults; tests that change a right do it on this
        // user's row.
        core::RecProj().iUsuario = OPERADOR;
    }

    // The code typed in the product field, which is then left (an earlier code is erased first).
    static void digita(TfrmControlemesalancamento &f, const QString &codigo)
    {
        // Leaving the field empty first discards the line of an earlier code, so each lookup
        // starts from nothing. The handler is called directly because setText moves no focus.
        f.edCodProduto->clear();
        core::guarded([&] { f.edCodProdutoExit(); });
        f.edCodProduto->setText(codigo);
        core::guarded([&] { f.edCodProdutoExit(); });
    }
    static void quantidade(TfrmControlemesalancamento &f, const QString &texto)
    {
        f.edQuantidade->setText(texto);
        // Calls the change handler itself, since setting the text from code is not the same as
        // typing it.
        core::guarded([&] { f.edQuantidadeChange(); });
    }
    static QString itens(int venda = 400)
    {
        // Each row reads item|product|quantity|unit price|total|fraction group|70% flag|waiter. A
        // missing group or waiter is shown as 0, and rows are joined with ';' in item order.
        return linhas(QStringLiteral("select ite_001, mat_001, ite_002, ite_003, ite_005, coalesce(item_fracionado, 0), "
                                     "b_70pc_valor_unit, coalesce(gar_001, 0) from vendaitem where ven_001 = %1 order by ite_001")
                          .arg(venda));
    }

    // Also records, in produtosPreco, the products for which the price list was offered, so a test
    // can prove that it was not.
    testsupport::SeletoresItemRoteirizados seletores;
};

} // namespace

// The typed code is tried as a reference first and as an id afterwards, always within the current
// company. Inactive products get a message of their own; deleted ones and those of another company
// count as not found.
TEST_F(Lancamento, ProdutoPorReferenciaDepoisPorIdDaEmpresaAtual)
{
    // The last case is read as quantity*code, 12 of product 3, and there is no product 3.
    struct {
        const char *codigo;
        int produto; // 0: not found
        const char *mensagem;
    } casos[] = {
        {"500", 101, nullptr},  // the reference wins over product 500's id
        {"101", 101, nullptr},  // no such reference: the id
        {"900", 500, nullptr},
        {"888", 0, "Produto não encontrado!"},  // another company's product
        {"778", 0, "Produto não encontrado!"},  // status 2
        {"777", 0, "Não foi possível fazer a venda desse produto, pois se encontra inativo!"},
        {"12*3", 0, "Produto não encontrado!"},
    };
    TfrmControlemesalancamento f(nullptr, 1, QStringLiteral("M"));
    // The same screen serves the whole table, so a failed code must also leave no line behind from
    // the code before it.
    for (const auto &k : casos) {
        SCOPED_TRACE(k.codigo);
        dialogos.clear();
        digita(f, QLatin1String(k.codigo));
        if (k.produto) {
            ASSERT_TRUE(f.qrBuscaItem);
            EXPECT_EQ(f.qrBuscaItem->id_material, k.produto);
            EXPECT_TRUE(mensagens(dialogos).isEmpty());
            // The product's own printer, mat_021, is proposed; it is 3 for both products found
            // here.
            EXPECT_EQ(f.cbImpressora->currentIndex(), 3);
            EXPECT_EQ(f.edCodGarcom->text(), QStringLiteral("2")); // the lowest waiter, no item yet
        } else {
            EXPECT_FALSE(f.qrBuscaItem);
            EXPECT_EQ(mensagens(dialogos), QStringList{QString::fromUtf8(k.mensagem)});
            EXPECT_TRUE(f.edCodProduto->text().isEmpty());
        }
    }
    // Letters go to the product search, not to the lookup.
    dialogos.clear();
    digita(f, QStringLiteral("ABC"));
    // No message and no dialog at all, not even "not found".
    EXPECT_TRUE(dialogos.shown().isEmpty());
}

// A label carries a product and a total, and the weight is worked back from the total with the
// current company's price per kilo. In 2123400012508 the reference is 1234, the total 12.50 and
// the last digit the check digit; 12.50 / 20.00 = 0.625.
TEST_F(Lancamento, EtiquetaDaBalancaDaPesoETotalPeloPrecoDaEmpresaAtual)
{
    // Check digits computed with GNU barcode (barcode -e ean13), not by this code.
    struct {
        // The last label is the first one with its check digit changed from 8 to 9, and it must be
        // refused before any product is looked at.
        const char *etiqueta;
        int produto;
        const char *peso, *total, *mensagem;
    } casos[] = {
        {"2123400012508", 105, "0.625", "12.50", nullptr}, // 12.50 at 20.00/kg
        {"2555500009902", 106, "3.000", "9.90", nullptr},  // company 10's 3.30, not the branch's 9.90
        {"2123400007009", 105, "0.350", "7.00", nullptr},
        {"2123400012509", 0, nullptr, nullptr, "Digito verificador do código EAN13 inválido!"},
    };
    for (const auto &k : casos) {
        SCOPED_TRACE(k.etiqueta);
        // Each case starts without items, so the query at the end of the loop returns just the row
        // it inserted.
        db().execRaw(QStringLiteral("delete from vendaitem"));
        dialogos.clear();
        TfrmControlemesalancamento f(nullptr, 1, QStringLiteral("M"));
        digita(f, QLatin1String(k.etiqueta));
        if (!k.produto) {
            EXPECT_FALSE(f.qrBuscaItem);
            EXPECT_EQ(mensagens(dialogos), QStringList{QString::fromUtf8(k.mensagem)});
            continue;
        }
        ASSERT_TRUE(f.qrBuscaItem);
        EXPECT_EQ(f.qrBuscaItem->id_material, k.produto);
        // The tare is not taken off here: product 105 has one of 0.150, yet the label's 0.625
        // stands as it is.
        EXPECT_EQ(f.qrBuscaItem->quantidade, q(k.peso));
        EXPECT_EQ(f.valorTotalLinha(), c(k.total));
        EXPECT_TRUE(seletores.produtosPreco.isEmpty()); // a label asks no price
        f.btInserir->click();
        // The stored row must keep both the weight and the printed total. 9.90 at 3.30 per kilo
        // gives 3.000, where the branch's price would have given 1.000.
        EXPECT_EQ(linhas(QStringLiteral("select ite_002, ite_005 from vendaitem where ven_001 = 400")),
                  QStringLiteral("%1|%2").arg(QLatin1String(k.peso), QLatin1String(k.total)));
    }
}

// For products sold by weight, leaving the product field reads the scale. A good reading less the
// tare becomes the quantity; a bad one drops the line and tells why.
TEST_F(Lancamento, LeituraDaBalancaComTaraEMensagens)
{
    FakeBalanca balanca;
    chaves::CKUTILIZABALANCA.gravar(true);
    chaves::CBBALANCAMODELO.gravar(1);
    // Points the screen at the port of the fake scale, which must outlive the screen's readings.
    chaves::CBBALANCAPORTASERIAL.gravar(balanca.porta());
    chaves::EDBALANCATIMEOUT.gravar(30000); // answered at once; room on a loaded machine
    struct {
        const char *codigo;
        FakeBalanca::Modo modo;
        // Weight put on the scale, in grams. 452 g is 0.452 kg; less the tare of 0.150 it gives
        // 0.302, and with no tare it stays 0.452.
        int gramas;
        const char *peso, *motivo;
    } casos[] = {
        {"1234", FakeBalanca::Modo::Peso, 452, "0.302", nullptr}, // tare 0.150
        {"78", FakeBalanca::Modo::Peso, 452, "0.452", nullptr},
        {"78", FakeBalanca::Modo::Instavel, 0, nullptr, "Peso instável. Faça outra leitura"},
        {"78", FakeBalanca::Modo::Sobrepeso, 0, nullptr, "Sobrepeso"},
        {"78", FakeBalanca::Modo::Lixo, 0, nullptr,
         "Erro de comunicação! Verifique se a balança está ligada e conectada ao computador e se as configurações estão corretas."},
    };
    TfrmControlemesalancamento f(nullptr, 1, QStringLiteral("M"));
    for (const auto &k : casos) {
        SCOPED_TRACE(k.gramas);
        dialogos.clear();
        // Has to be set before the code is entered, because the reading is taken while digita
        // runs.
        balanca.responde(k.modo, k.gramas);
        // Filled in so that a failed reading can be seen to clear the note along with the code.
        f.edObservacaoItem->setText(QStringLiteral("nota"));
        digita(f, QLatin1String(k.codigo));
        if (k.peso) {
            ASSERT_TRUE(f.qrBuscaItem);
            EXPECT_EQ(f.qrBuscaItem->quantidade, q(k.peso));
            // A weighed quantity comes from the scale and cannot be typed over.
            EXPECT_FALSE(f.edQuantidade->isEnabled());
            EXPECT_TRUE(mensagens(dialogos).isEmpty());
        } else {
            EXPECT_FALSE(f.qrBuscaItem);
            EXPECT_TRUE(f.edCodProduto->text().isEmpty());
            EXPECT_TRUE(f.edObservacaoItem->text().isEmpty());
            // The reason is wrapped in a common sentence, and the two are joined by a carriage
            // return and a line feed.
            EXPECT_EQ(mensagens(dialogos),
                      QStringList{QStringLiteral("Não foi possível obter o peso da balança. Detalhes:\r\n") + QString::fromUtf8(k.motivo)});
        }
    }
}

// Less than 0.7 of a marked product is charged as 70% of its base price. The unit price is raised
// to reach that: 10.00 * 0.7 = 7.00, and 7.00 / 0.5 = 14.00 per unit.
TEST_F(Lancamento, SetentaPorCentoDoPrecoBase)
{
    chaves::CKEXIGIR70PCVALORUNITMESA.gravar(true);
    TfrmControlemesalancamento f(nullptr, 1, QStringLiteral("M"));
    digita(f, QStringLiteral("70"));
    quantidade(f, QStringLiteral("0,5"));
    EXPECT_EQ(f.qrBuscaItem->valor_unit, c("14.00"));
    EXPECT_EQ(f.edValor->text(), QStringLiteral("14,00"));
    EXPECT_EQ(f.valorTotalLinha(), c("7.00"));
    f.btInserir->click();
    // The raised price is stored as the unit price, and the flag b_70pc_valor_unit is t, which
    // also gives the row its green background.
    EXPECT_EQ(itens(), QStringLiteral("1|104|0.500|14.0000|7.00|0|t|2"));
    ASSERT_EQ(f.grdItens->topLevelItemCount(), 1);
    EXPECT_EQ(f.grdItens->topLevelItem(0)->background(0).color(), TfrmControlemesalancamento::corFundoVerde());

    // From 0.7 on, and for the comanda kind whose setting is off, the price stays.
    digita(f, QStringLiteral("70"));
    // The limit itself is outside the rule: at exactly 0.7 the unit price remains 10.00.
    quantidade(f, QStringLiteral("0,7"));
    EXPECT_EQ(f.qrBuscaItem->valor_unit, c("10.00"));
    // Product 104 is marked for the rule in both sales, so only the kind of sale differs.
    insereVenda(401, QStringLiteral("C"), 5, 8);
    TfrmControlemesalancamento comanda(nullptr, 5, QStringLiteral("C"));
    digita(comanda, QStringLiteral("70"));
    quantidade(comanda, QStringLiteral("0,5"));
    EXPECT_EQ(comanda.qrBuscaItem->valor_unit, c("10.00"));
}

TEST_F(Lancamento, DigitacaoLimitaQuantidadeEValor)
{
    // Changing the price takes both this setting and the user's right. The second screen below
    // keeps the setting and loses the right, and the field is then closed.
    chaves::CKHABILITARALTERARVALORUNITARIO.gravar(true);
    db().execRaw(QStringLiteral("update usuarios set b_alteracao_precou_venda = true where usu_001 = 1"));
    TfrmControlemesalancamento f(nullptr, 1, QStringLiteral("M"));
    digita(f, QStringLiteral("500"));
    EXPECT_TRUE(f.edValor->isEnabled());
    f.edQuantidade->setFocus();
    // A character that cannot belong to a quantity is removed from the text, and the 2 before it
    // survives.
    quantidade(f, QStringLiteral("2-"));
    EXPECT_EQ(f.edQuantidade->text(), QStringLiteral("2"));
    f.edValor->setText(QStringLiteral("6,5"));
    f.edValorChange();
    // 2 * 6.50 = 13.00: the line's total follows a price typed by the user.
    EXPECT_EQ(f.valorTotalLinha(), c("13.00"));
    // Without the user's right the price stays closed.
    db().execRaw(QStringLiteral("update usuarios set b_alteracao_precou_venda = false where usu_001 = 1"));
    // A new screen, because the right was changed after the first one had been opened.
    TfrmControlemesalancamento g(nullptr, 1, QStringLiteral("M"));
    digita(g, QStringLiteral("500"));
    EXPECT_FALSE(g.edValor->isEnabled());
}

// A letter or a number above the field's maximum never becomes a quantity or a price: the text stays as typed,
// the insert refuses it naming "Qtde." or "Valor", and nothing is stored.
TEST_F(Lancamento, TextoQueNaoSeLeOuPassaDoMaximoERecusadoENadaSeInsere)
{
    chaves::CKHABILITARALTERARVALORUNITARIO.gravar(true);
    db().execRaw(QStringLiteral("update usuarios set b_alteracao_precou_venda = true where usu_001 = 1"));
    TfrmControlemesalancamento f(nullptr, 1, QStringLiteral("M"));
    // In each row one field is unreadable or too large and the other is good, so the message can
    // come from just one of them. The quantity is looked at with the price field's maximum in
    // force as well, and the text is kept for correction.
    struct {
        const char *qtd, *valor, *mensagem;
    } casos[] = {
        {"a", "5,00", "\"a\" não é um valor válido para \"Qtde.\""},
        {"x", "5,00", "\"x\" não é um valor válido para \"Qtde.\""},
        {"abc", "5,00", "\"abc\" não é um valor válido para \"Qtde.\""},
        {"1000", "5,00", "\"Qtde.\" aceita no máximo 999."},
        {"999,5", "5,00", "\"Qtde.\" aceita no máximo 999."},
        {"2", "a", "\"a\" não é um valor válido para \"Valor\""},
        {"2", "100000", "\"Valor\" aceita no máximo 99.999,99."},
    };
    for (const auto &k : casos) {
        SCOPED_TRACE(std::string(k.qtd) + " x " + k.valor);
        // Opens a new line for each case; the refused one before it is still open and is discarded
        // here.
        digita(f, QStringLiteral("500"));
        quantidade(f, QLatin1String(k.qtd));
        f.edValor->setText(QLatin1String(k.valor));
        f.edValorChange();
        EXPECT_EQ(f.edQuantidade->text(), QLatin1String(k.qtd)); // never replaced by 999
        EXPECT_EQ(f.edValor->text(), QLatin1String(k.valor));    // nor by 99999,99
        // Cleared after the typing, so the one message counted below is the answer to the insert
        // button.
        dialogos.clear();
        f.btInserir->click();
        ASSERT_EQ(mensagens(dialogos).size(), 1);
        // Only the start is compared, because text may follow the quoted sentence.
        EXPECT_TRUE(mensagens(dialogos)[0].startsWith(QString::fromUtf8(k.mensagem))) << mensagens(dialogos)[0].toStdString();
        // The line stays open after a refusal, so the user can correct the field and insert again.
        EXPECT_TRUE(f.linhaAberta());
        EXPECT_EQ(itens(), QString());
    }
    // The maximums themselves are taken.
    for (const auto &[qtd, valor] : {std::pair{"999", "1,00"}, std::pair{"1", "99.999,99"}}) {
        // The second price is typed with a thousands point and must be read as 99999.99.
        digita(f, QStringLiteral("500"));
        quantidade(f, QLatin1String(qtd));
        f.edValor->setText(QLatin1String(valor));
        f.edValorChange();
        dialogos.clear();
        f.btInserir->click();
        EXPECT_TRUE(mensagens(dialogos).isEmpty()) << mensagens(dialogos).join(QLatin1Char('|')).toStdString();
    }
    // The code 500 is a reference here, so both rows hold product 101. Totals are 999 * 1.00 =
    // 999.00 and 1 * 99999.99 = 99999.99.
    EXPECT_EQ(itens(), QStringLiteral("1|101|999.000|1.0000|999.00|0|f|2;2|101|1.000|99999.9900|99999.99|0|f|2"));
}

// The insert button's checks: quantity, then unit price, then waiter, and stock for the comanda at
// the end. A refused insert shows one message, writes nothing and keeps the line.
TEST_F(Lancamento, ChecagensDaInsercaoNaOrdem)
{
    // Makes the waiter compulsory for tables only, which the comanda part below relies on.
    chaves::CKGARCONOBRIGATORIOMESA.gravar(true);
    TfrmControlemesalancamento f(nullptr, 1, QStringLiteral("M"));
    f.btInserir->click(); // no line: nothing
    EXPECT_TRUE(dialogos.shown().isEmpty());

    digita(f, QStringLiteral("101"));
    EXPECT_TRUE(f.edCodGarcom->text().isEmpty()); // a required waiter is typed
    struct {
        const char *qtd, *valor, *garcom, *mensagem;
    } casos[] = {
        {"", "5,00", "2", "Quantidade inválida!"},
        {"0", "5,00", "2", "Quantidade inválida!"},
        {"1", "0", "2", "Valor unitário inválido!"},
        {"1", "", "2", "Valor unitário inválido!"},
        {"1", "5,00", "", "Informe o Garçom!"},
    };
    for (const auto &k : casos) {
        SCOPED_TRACE(k.mensagem);
        dialogos.clear();
        f.edQuantidade->setText(QLatin1String(k.qtd));
        f.edValor->setText(QLatin1String(k.valor));
        // The fields are filled without running their change handlers, so the line's own price has
        // to be set by hand to agree with the text.
        f.qrBuscaItem->valor_unit = Currency::fromString(QLatin1String(k.valor));
        f.edCodGarcom->setText(QLatin1String(k.garcom));
        f.btInserir->click();
        EXPECT_EQ(mensagens(dialogos), QStringList{QString::fromUtf8(k.mensagem)});
        EXPECT_EQ(dialogos.shown().last().title, QStringLiteral("Atenção"));
        EXPECT_TRUE(f.linhaAberta());
    }
    // After five refusals the sale must still have no row.
    EXPECT_EQ(itens(), QString());

    // The field's maximum, 999, passes the check.
    dialogos.clear();
    // The same line, refused five times above, is now completed: 999 * 5.00 = 4995.00.
    f.edQuantidade->setText(QStringLiteral("999"));
    f.edValor->setText(QStringLiteral("5,00"));
    f.qrBuscaItem->valor_unit = c("5.00");
    f.edCodGarcom->setText(QStringLiteral("2"));
    f.btInserir->click();
    EXPECT_TRUE(mensagens(dialogos).isEmpty());
    EXPECT_EQ(itens(), QStringLiteral("1|101|999.000|5.0000|4995.00|0|f|2"));

    // The table setting does not reach comandas; without stock and its setting the sale is refused.
    insereVenda(401, QStringLiteral("C"), 5, 8);
    chaves::CKVENDERSEMESTOQUE.gravar(false);
    // Stock for product 500 alone. Product 101 has none and is refused, while 500, typed by its
    // reference 900, can be sold.
    db().execRaw(QStringLiteral("insert into setor_estoque_material (id_material, id_setor, id_empresa, quantidade) "
                                "values (500, 1, 10, 4)"));
    TfrmControlemesalancamento comanda(nullptr, 5, QStringLiteral("C"));
    dialogos.clear();
    digita(comanda, QStringLiteral("101"));
    // Emptied on purpose. For a comanda the message must be about stock and not about the waiter,
    // and the sale that succeeds below is stored without one, shown as 0.
    comanda.edCodGarcom->clear();
    comanda.btInserir->click();
    EXPECT_EQ(mensagens(dialogos), QStringList{QStringLiteral("Produto sem estoque!")});
    digita(comanda, QStringLiteral("900"));
    comanda.edCodGarcom->clear();
    comanda.btInserir->click();
    EXPECT_EQ(itens(401), QStringLiteral("1|500|1.000|8.0000|8.00|0|f|0"));
}

// With grouping on, inserting an equal item adds to the existing row instead of making another,
// and puts that row back in line for printing. The rest of the test covers the rows that may not
// be added to.
TEST_F(Lancamento, AgrupamentoSomaQuantidadeETotalEMarcaParaImprimir)
{
    chaves::CKAGRUPARITENSIGUAISMESA.gravar(true);
    TfrmControlemesalancamento f(nullptr, 1, QStringLiteral("M"));
    digita(f, QStringLiteral("101"));
    quantidade(f, QStringLiteral("2"));
    f.btInserir->click();
    // Sets both marks to 'S', so that their return to 'N' can be credited to the grouping.
    db().execRaw(QStringLiteral("update vendaitem set ite_011 = 'S', ite_008 = 'S'"));
    digita(f, QStringLiteral("101"));
    f.edObservacaoItem->setText(QStringLiteral("sem gelo")); // the note is not compared
    f.btInserir->click();
    // 2 + 1 = 3.000 at 5.00 gives 15.00. The quantity to print is the whole 3.000, and both marks
    // are 'N' again.
    EXPECT_EQ(linhas(QStringLiteral("select ite_001, ite_002, ite_005, quantidade_impressao, ite_011, ite_008 from vendaitem")),
              QStringLiteral("1|3.000|15.00|3.000|N|N"));
    EXPECT_EQ(linhas(QStringLiteral("select ven_009 from venda where ven_001 = 400")), QStringLiteral("15.00"));

    // A discounted item, another price and a part of a fraction group each get a row of their own.
    db().execRaw(QStringLiteral("insert into vendaitem (emp_001, ven_001, ite_001, mat_001, ite_002, ite_003, ite_005, sit_001, "
                                "item_fracionado) values (10, 400, 2, 500, 0.5, 8, 4, 4, 1)"));
    digita(f, QStringLiteral("900"));
    f.btInserir->click();
    // The row put in above belongs to fraction group 1, so the new item cannot join it and the
    // count goes to 2.
    EXPECT_EQ(valor(QStringLiteral("select count(*) from vendaitem where mat_001 = 500")).toInt(), 2);
    // The discount makes row 1 unfit for grouping, although product and price still match.
    db().execRaw(QStringLiteral("update vendaitem set desconto = 1 where ite_001 = 1"));
    digita(f, QStringLiteral("101"));
    f.btInserir->click();
    EXPECT_EQ(valor(QStringLiteral("select count(*) from vendaitem where mat_001 = 101")).toInt(), 2);

    // Grouping off: a new row every time.
    chaves::CKAGRUPARITENSIGUAISMESA.gravar(false);
    TfrmControlemesalancamento g(nullptr, 1, QStringLiteral("M"));
    digita(g, QStringLiteral("900"));
    g.btInserir->click();
    // The count goes from 2 to 3 although a plain row with the same product and price exists,
    // which shows that the setting alone decides.
    EXPECT_EQ(valor(QStringLiteral("select count(*) from vendaitem where mat_001 = 500")).toInt(), 3);
}

// The composer returns the halves, and the screen writes them as consecutive items sharing one new
// group number. Item and group numbers both go on from the highest ones in the sale.
TEST_F(Lancamento, PizzaMeioAMeioEmUmNovoGrupoDepoisDoMaiorItem)
{
    insereItem(400, 1, QStringLiteral("10.00"));
    insereItem(400, 3, QStringLiteral("10.00"), 2); // cancelled: still counts for the numbers
    // Item 1 is put in group 4, so the next group must be 5. Cancelled item 3 gets waiter 3, whom
    // the halves must take over as the waiter of the sale's last item.
    db().execRaw(QStringLiteral("update vendaitem set item_fracionado = 4, mat_001 = 101 where ite_001 = 1; update vendaitem set gar_001 = 3 where ite_001 = 3"));
    testsupport::ComposicaoFracionadoRoteirizada composicao;
    composicao.confirma({metade(107, "40.00", "20.00"), metade(108, "36.00", "18.00")});
    // Written before the screen opens; it reaches the composer as item_maior_valor in the request.
    chaves::CKFACIONADOMAIORVALORMESA.gravar(true);
    TfrmControlemesalancamento f(nullptr, 1, QStringLiteral("M"));
    f.acInsereProdutoFracionado->trigger();
    // The ASSERT protects the index used in the next lines.
    ASSERT_EQ(composicao.pedidos.size(), 1);
    EXPECT_TRUE(composicao.pedidos[0].item_maior_valor);
    EXPECT_FALSE(composicao.pedidos[0].preco_editavel);
    EXPECT_EQ(composicao.pedidos[0].contexto.tipo_venda, QStringLiteral("M"));
    // Both halves under numbers after the highest item of any status, in one new group, with the waiter the
    // sale's last item proposes (the field is empty).
    EXPECT_EQ(linhas(QStringLiteral("select ite_001, mat_001, ite_002, ite_005, item_fracionado, gar_001, tamanho, b_venda_tamanho, "
                                    "ite_013 from vendaitem where ite_001 > 3 order by 1")),
              QStringLiteral("4|107|0.500|20.00|5|3|G|t|2;5|108|0.500|18.00|5|3|G|t|2"));
    // 10.00 + 20.00 + 18.00 = 48.00; the cancelled item's 10.00 is left out of the total even
    // though its number counted.
    EXPECT_EQ(linhas(QStringLiteral("select ven_009 from venda where ven_001 = 400")), QStringLiteral("48.00"));
    // Item 1 and the two halves; the cancelled item is not in the screen's list.
    EXPECT_EQ(f.qrVendaItem.size(), 3);
    EXPECT_EQ(f.qrVendaItem[1].fracionado, QStringLiteral("SIM"));

    // A waiter typed in the field is the one the rows carry; leaving the composer writes nothing.
    composicao.confirma({metade(107, "40.00", "20.00"), metade(108, "36.00", "18.00")});
    f.edCodGarcom->setText(QStringLiteral("2"));
    f.acInsereProdutoFracionado->trigger();
    // The second pizza takes items 6 and 7 and group 6, with the typed waiter 2 on both halves.
    EXPECT_EQ(linhas(QStringLiteral("select distinct gar_001, item_fracionado from vendaitem where ite_001 > 5")), QStringLiteral("2|6"));
    // No composition has been scripted for this one, so the composer is left and the count below
    // stays at 6: two items at the start and two for each pizza.
    f.acInsereProdutoFracionado->trigger();
    EXPECT_EQ(valor(QStringLiteral("select count(*) from vendaitem")).toInt(), 6);
}

// The parts of a fractional item are stored together or not at all.
TEST_F(Lancamento, FracionadoQueFalhaNaoGravaNenhumaParte)
{
    testsupport::ComposicaoFracionadoRoteirizada composicao;
    const tables::ItemFracionado a = metade(107, "40.00", "20.00");
    // The first part is valid and would be stored if it stood alone. The second is refused by the
    // database, so a row left over from the first would show that the two are not in one
    // transaction.
    tables::ItemFracionado b = a;
    b.quantidade = Quantity::fromInt(10000000000000LL); // beyond the quantity column: the second insert fails
    composicao.confirma({a, b});
    TfrmControlemesalancamento f(nullptr, 1, QStringLiteral("M"));
    f.acInsereProdutoFracionado->trigger();
    EXPECT_EQ(dialogos.shown().size(), 1); // the database error
    EXPECT_EQ(valor(QStringLiteral("select count(*) from vendaitem")).toInt(), 0);
}

// Two terminals add items to sale 400 at the same moment. The next item number has to be taken so
// that neither gets one already used by the other.
TEST_F(Lancamento, DuasConexoesInserindoNaMesmaVendaTemNumerosDiferentes)
{
    // Each thread has a connection of its own, as two terminals would; sharing one would queue the
    // inserts and test nothing.
    auto outra1 = testsupport::TestDatabase::instance().connect();
    auto outra2 = testsupport::TestDatabase::instance().connect();
    const core::Sessao sessao{EMP, OPERADOR};
    auto novo = [](int mat) {
        tables::NovoItemMesa n;
        n.id_venda = 400;
        n.tipo_venda = QStringLiteral("M");
        n.id_material = mat;
        n.quantidade = Quantity::fromInt(1);
        n.valor_unit = c("5.00");
        n.valor_total = c("5.00");
        return n;
    };
    // Holds both threads until the second one arrives, so that their inserts overlap.
    std::latch largada(2);
    auto terminal = [&](core::Connection &con, int mat) {
        largada.arrive_and_wait();
        for (int i = 0; i < 10; ++i)
            tables::insereItemMesa(con, sessao, novo(mat), false);
    };
    // An exception that left the thread's function would end the whole test program, not just fail
    // this test.
    std::thread t1([&] { terminal(*outra1, 101); });
    std::thread t2([&] { terminal(*outra2, 500); });
    // Both threads must be finished before the rows are counted, and before the connections and
    // the latch they refer to go away.
    t1.join();
    t2.join();
    // 20 rows with 20 different numbers from 1 to 20: no number used twice, and none skipped.
    EXPECT_EQ(linhas(QStringLiteral("select count(*), count(distinct ite_001), min(ite_001), max(ite_001) from vendaitem")),
              QStringLiteral("20|20|1|20"));
}

// Goes through a sale with real key presses, so focus, selection and the Enter key are covered
// along with the stored row.
TEST_F(Lancamento, CodigoQuantidadeEnterEInserirGravaOItemEOTotal)
{
    TfrmControlemesalancamento f(nullptr, 1, QStringLiteral("M"));
    f.show();
    // Focus is reported only for the active window; the focus checks below depend on this.
    QApplication::setActiveWindow(&f);
    f.edCodProduto->setFocus();
    QTest::keyClicks(f.edCodProduto, QStringLiteral("101"));
    QTest::keyClick(f.edCodProduto, Qt::Key_Return);
    // Enter has run the lookup. Without an open line the rest of the test would have nothing to
    // act on.
    ASSERT_TRUE(f.linhaAberta());
    EXPECT_EQ(f.lbDescricaoProduto->text(), QStringLiteral("REFRIGERANTE"));
    EXPECT_EQ(QApplication::focusWidget(), f.edQuantidade);
    QTest::keyClicks(f.edQuantidade, QStringLiteral("3")); // the proposed 1 is selected: typing replaces it
    QTest::keyClick(f.edQuantidade, Qt::Key_Return);
    EXPECT_NE(QApplication::focusWidget(), f.edQuantidade); // Enter moves on like Tab
    // The total is worked out from the typed quantity before anything is inserted: 3 * 5.00.
    EXPECT_EQ(f.lbTotalLinha->text(), QStringLiteral("15,00"));
    f.btInserir->click();
    EXPECT_TRUE(mensagens(dialogos).isEmpty());
    EXPECT_EQ(itens(), QStringLiteral("1|101|3.000|5.0000|15.00|0|f|2"));
    // The starting values of a new item: no note, printer 3 from the product, the three marks at
    // 'N', status 4, the full quantity still to print and no discount.
    EXPECT_EQ(linhas(QStringLiteral("select ite_006, ite_013, ite_011, ite_008, ite_012, sit_001, quantidade_impressao, desconto "
                                    "from vendaitem")),
              QStringLiteral("|3|N|N|N|4|3.000|0.00"));
    EXPECT_EQ(linhas(QStringLiteral("select ven_009 from venda where ven_001 = 400")), QStringLiteral("15.00"));
    EXPECT_EQ(f.lbValorVenda->text(), QStringLiteral("15,00"));
    EXPECT_EQ(f.lbTotalItens->text(), QStringLiteral("3,000"));
    // After the insert the line is closed and the cursor is back on the product field, ready for
    // the next code.
    EXPECT_FALSE(f.linhaAberta());
    EXPECT_TRUE(f.edCodProduto->text().isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), f.edCodProduto);
    // Enter on the empty product field stays there.
    QTest::keyClick(f.edCodProduto, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), f.edCodProduto);
}

TEST_F(Lancamento, GarcomEImpressoraDaLinha)
{
    TfrmControlemesalancamento f(nullptr, 1, QStringLiteral("M"));
    digita(f, QStringLiteral("101"));
    // A waiter code is checked when the field is left.
    f.edCodGarcom->setText(QStringLiteral("99"));
    // Run directly, as leaving the field would. An unknown code is refused and erased, so it
    // cannot go along with the insert.
    core::guarded([&] { f.edCodGarcomExit(); });
    EXPECT_EQ(mensagens(dialogos), QStringList{QStringLiteral("Garçom não encontrado!")});
    EXPECT_TRUE(f.edCodGarcom->text().isEmpty());
    f.edCodGarcom->setText(QStringLiteral("2"));
    f.edCodGarcomExit();
    EXPECT_EQ(f.lbNomeGarcom->text(), QStringLiteral("Pedro"));
    // Typing 1 to 5 picks that printer; text that is no printer's is cleared; left empty, "Nenhum".
    struct {
        const char *digitado;
        int indice;
        const char *texto;
    } casos[] = {{"2", 2, nullptr}, {"5", 5, nullptr}, {"Ba", -1, "Ba"}, {"xyz", -1, ""}};
    for (const auto &k : casos) {
        SCOPED_TRACE(k.digitado);
        // Starts each case with no printer selected, so the index checked below comes from the
        // text just entered.
        f.cbImpressora->setCurrentIndex(-1);
        f.cbImpressora->setEditText(QLatin1String(k.digitado));
        EXPECT_EQ(f.cbImpressora->currentIndex(), k.indice);
        // A null texto means that the full name of the chosen printer is expected; otherwise the
        // text itself is given, empty when it had to be cleared.
        EXPECT_EQ(f.cbImpressora->currentText(), k.texto ? QString::fromUtf8(k.texto) : f.cbImpressora->itemText(k.indice));
    }
    // The last case left the field empty, and leaving it like that selects the first entry, which
    // is stored as printer 0.
    f.cbImpressoraExit();
    EXPECT_EQ(f.cbImpressora->currentIndex(), 0);
    EXPECT_EQ(f.cbImpressora->currentText(), QStringLiteral("Nenhum"));
    f.btInserir->click();
    EXPECT_EQ(linhas(QStringLiteral("select ite_013, gar_001 from vendaitem")), QStringLiteral("0|2"));
}

// Several sources can set the unit price: the size, the price list and the happy hour. The steps
// below show which one wins.
TEST_F(Lancamento, TamanhoListaDePrecosEHappyHour)
{
    // Product 110 has a base price of 35, M as default size at 30 and G at 45, so each source can
    // be told from the amount. The happy hour of product 101 covers each weekday and the whole
    // day, so the result does not depend on when the test runs.
    db().execRaw(QStringLiteral(
        "insert into materiais (mat_001, emp_001, mat_003, mat_004, mat_008, sit_001, b_venda_tamanho, tamanho_padrao, valor_tam_m, "
        " valor_tam_g) values (110, 10, 'PIZZA', '40', 35, 4, true, 'M', 30, 45);"
        "update materiais set hh_ativar = true, hh_valor = 3, hh_tipo_mesa = true, hh_dia_seg = true, hh_dia_ter = true, "
        " hh_dia_qua = true, hh_dia_qui = true, hh_dia_sex = true, hh_dia_sab = true, hh_dia_dom = true, hh_inicial = '00:00', "
        " hh_final = '23:59:59' where mat_001 = 101;"));
    TfrmControlemesalancamento f(nullptr, 1, QStringLiteral("M"));
    // A confirmed size gives its name and price; the price list is still offered.
    seletores.escolheTamanho(QStringLiteral("G"));
    digita(f, QStringLiteral("40"));
    EXPECT_EQ(f.lbDescricaoProduto->text(), QStringLiteral("PIZZA (GRANDE)"));
    EXPECT_EQ(f.qrBuscaItem->valor_unit, c("45.00"));
    // The list was offered for product 110 and nothing was chosen from it, so the size's 45.00
    // remains.
    EXPECT_EQ(seletores.produtosPreco, QVector<int>{110});
    f.btInserir->click();
    EXPECT_EQ(linhas(QStringLiteral("select tamanho, b_venda_tamanho, ite_003 from vendaitem")), QStringLiteral("G|t|45.0000"));
    EXPECT_EQ(f.qrVendaItem[0].descricao_item, QStringLiteral("PIZZA (GRANDE)"));
    // A size left keeps the default size's price; a price chosen from the list replaces it.
    seletores.deixaTamanho();
    // With the size left, the default M would give 30.00; the 33.00 picked from the list takes its
    // place.
    seletores.escolhePreco(c("33.00"));
    digita(f, QStringLiteral("40"));
    EXPECT_EQ(f.lbDescricaoProduto->text(), QStringLiteral("PIZZA"));
    EXPECT_EQ(f.qrBuscaItem->valor_unit, c("33.00"));
    // The happy hour of the kind wins over the price list, which is not offered.
    seletores.produtosPreco.clear();
    digita(f, QStringLiteral("500"));
    // The happy hour price of 3.00 replaces the product's normal 5.00.
    EXPECT_EQ(f.qrBuscaItem->valor_unit, c("3.00"));
    EXPECT_TRUE(seletores.produtosPreco.isEmpty());

    // With the setting, a picked size skips the price list.
    chaves::CKUTILIZAR_SELECAO_PRECOS.gravar(true);
    TfrmControlemesalancamento g(nullptr, 1, QStringLiteral("M"));
    seletores.escolheTamanho(QStringLiteral("G"));
    digita(g, QStringLiteral("40"));
    EXPECT_EQ(g.qrBuscaItem->valor_unit, c("45.00"));
    // The list was emptied before the happy hour lookup, so an empty list here means that no price
    // was offered for either product since.
    EXPECT_TRUE(seletores.produtosPreco.isEmpty());
    // The flag is down again once the lookup ends, so a size picked for this product does not
    // affect the next one.
    EXPECT_FALSE(g.tamanhoSelecionado);
}

// Both screens were opened while the sale was open and do not know that it has changed. Each way
// of inserting must therefore look at the stored status again when it writes.
TEST_F(Lancamento, VendaFechadaEmOutroTerminalNaoRecebeItens)
{
    testsupport::ComposicaoFracionadoRoteirizada composicao;
    composicao.confirma({metade(107, "40.00", "20.00"), metade(108, "36.00", "18.00")});
    // One screen tries the ordinary insert, the other the fractional one.
    TfrmControlemesalancamento f(nullptr, 1, QStringLiteral("M")), g(nullptr, 1, QStringLiteral("M"));
    digita(f, QStringLiteral("101"));
    db().execRaw(QStringLiteral("update venda set sit_001 = 1 where ven_001 = 400")); // closed at another terminal
    f.btInserir->click();
    const QString aviso = QStringLiteral("Esta venda não está mais aberta para lançamentos!");
    EXPECT_EQ(mensagens(dialogos), QStringList{aviso});
    g.acInsereProdutoFracionado->trigger();
    // The composer was still opened and confirmed; the refusal comes afterwards, when the parts
    // are to be stored.
    EXPECT_EQ(composicao.pedidos.size(), 1);
    // The messages were not cleared in between, so the same warning is there twice, once from each
    // screen.
    EXPECT_EQ(mensagens(dialogos), (QStringList{aviso, aviso}));
    EXPECT_EQ(valor(QStringLiteral("select count(*) from vendaitem")).toInt(), 0);
    EXPECT_FALSE(f.qrVendaMesa); // refreshed: the table has no open sale any more
}

// A promotion limited to tables takes its discount when the item is inserted.
TEST_F(Lancamento, PromocaoDoProdutoDaDescontoNaInsercao)
{
    QStringList dias;
    // Gives each weekday the same 10, so the test passes on any day it runs. arg() fills in both
    // places marked %1.
    for (const char *d : {"seg", "ter", "qua", "qui", "sex", "sab", "dom"})
        dias << QStringLiteral("dia_%1 = true, desconto_%1_padrao = 10").arg(QLatin1String(d));
    db().execRaw(QStringLiteral("insert into promocao (id_empresa, id_material, tipo_desconto, tipo_mesa) values (10, 101, 0, true);"
                                "update promocao set ") + dias.join(QStringLiteral(", ")));
    TfrmControlemesalancamento f(nullptr, 1, QStringLiteral("M"));
    digita(f, QStringLiteral("101"));
    quantidade(f, QStringLiteral("2"));
    f.btInserir->click();
    // 2 * 5.00 = 10.00. Ten per cent of that is 1.00, stored as the discount, and the item's total
    // becomes 9.00; the unit price is not touched.
    EXPECT_EQ(linhas(QStringLiteral("select ite_002, ite_003, desconto, ite_005 from vendaitem")),
              QStringLiteral("2.000|5.0000|1.00|9.00"));
    EXPECT_EQ(f.grdItens->topLevelItem(0)->background(0).color(), TfrmControlemesalancamento::corDesconto());
    EXPECT_EQ(f.lbTotalDesconto->text(), QStringLiteral("1,00"));
    // A comanda is not in the promotion.
    insereVenda(401, QStringLiteral("C"), 5, 8);
    TfrmControlemesalancamento g(nullptr, 5, QStringLiteral("C"));
    digita(g, QStringLiteral("101"));
    g.btInserir->click();
    // The same product on a comanda keeps its full 5.00, because the promotion was created with
    // tipo_mesa alone.
    EXPECT_EQ(linhas(QStringLiteral("select desconto, ite_005 from vendaitem where ven_001 = 401")), QStringLiteral("0.00|5.00"));
}

TEST_F(Lancamento, QuantidadeAsteriscoCodigoComoNoDelivery)
{
    TfrmControlemesalancamento f(nullptr, 1, QStringLiteral("M"));
    // The part before the asterisk is the quantity, with a decimal comma, and the part after it
    // the product code.
    digita(f, QStringLiteral("0,25*101"));
    ASSERT_TRUE(f.qrBuscaItem);
    EXPECT_EQ(f.qrBuscaItem->id_material, 101);
    EXPECT_EQ(f.qrBuscaItem->quantidade, q("0.25"));
    EXPECT_TRUE(mensagens(dialogos).isEmpty());
    f.btInserir->click();
    EXPECT_TRUE(mensagens(dialogos).isEmpty());
    // 0.25 * 5.00 = 1.25, with the quantity taken from the product field and not typed again.
    EXPECT_EQ(itens(), QStringLiteral("1|101|0.250|5.0000|1.25|0|f|2"));
    // A quantity that does not read is refused naming the field, and nothing is inserted.
    digita(f, QStringLiteral("0,2,5*101"));
    EXPECT_FALSE(f.linhaAberta());
    ASSERT_EQ(mensagens(dialogos).size(), 1);
    // The second comma makes the text unreadable as a number, and the message quotes it whole.
    EXPECT_TRUE(mensagens(dialogos)[0].contains(QStringLiteral("\"0,2,5\" não é um valor válido para \"Quantidade\"")));
    // The row from the first part is unchanged, and the refused text added none.
    EXPECT_EQ(itens(), QStringLiteral("1|101|0.250|5.0000|1.25|0|f|2"));
}
