// The quote desk: a new quote from the sequence, the entry line and its refusals, the price tables, deleting
// items and quotes, reopening a pending quote, the customer form through the screen registry, the lookups and
// closing through the finalisation.
#include "counter/tests/orcamento_apoio.h"

#include "core/uBuscaRegistro.h"
#include "counter/Telas.h"
#include "counter/uConsultaorcamento.h"
#include "counter/uOrcamento.h"
#include "counter/uOrcamentofechaorcamento.h"
#include "settings_print/ChavesConfiguracao.h"
#include "testsupport/RespostasDialogos.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>

using namespace core;
using namespace counter;
using namespace orc;

namespace {

// Drives the quote editing form through its widgets and checks both the screen state and the rows
// it writes. A test starts either from a form with id 0 and btNovo, or from a quote inserted in
// the database and btEditar, because items can be entered only while inserting or editing. The
// helpers fill the header and the entry line, calling the exit handlers themselves. Answers to
// modal dialogs are queued in dialogos before the click that opens them, and the messages shown
// are read back from the same object.
class editor : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // Both permissions are on by default here because many tests type a price or a discount.
        // They have to be written before a form is built; a test that needs them off overrides
        // them first.
        settings_print::chaves::CKPERMITEDESCONTOITEMORCAMENTO.gravar(true);
        settings_print::chaves::CKPERMITEALTERARVALORUNITARIOORCAMENTO.gravar(true);
    }

    // Types the entry line and leaves each box as the user would.
    static void digitaLinha(TfrmOrcamento &f, const QString &codigo, const QString &qtd = {}, const QString &preco = {},
                            const QString &desconto = {})
    {
        // setText moves no focus, so the exit handler is called by hand. It looks the product up
        // and fills description, quantity and price, so it must run before the typed values are
        // set or it would overwrite them.
        f.edCodigo->setText(codigo);
        f.edCodigoExit();
        // An empty argument keeps what the lookup filled in, so passing just a code enters one
        // unit at the price of the selected table.
        if (!qtd.isEmpty())
            f.edQuantidade->setText(qtd);
        if (!preco.isEmpty())
            f.edPreco->setText(preco);
        if (!desconto.isEmpty())
            f.edDesconto->setText(desconto);
        // Refreshes edTotal from the boxes, which setText alone is not relied on to do.
        f.calculaTotalLinha();
    }

    // An item is refused while seller or customer is missing, so tests that save call this first.
    // The exit handlers turn the codes into the names and credit limit shown on the labels.
    static void cabecalho(TfrmOrcamento &f, int vendedor = VENDEDOR, int cliente = CLIENTE)
    {
        f.edVendedor->setText(QString::number(vendedor));
        f.edVendedorExit();
        f.edCliente->setText(QString::number(cliente));
        f.edClienteExit();
    }
};

} // namespace

TEST_F(editor, NewQuoteTakesTheSequenceAndIsSavedInTypingValidForThirtyDays)
{
    // Drawing a number here tells which one the form will get next: if this returns 41, btNovo
    // must show 42. It works as long as nothing else draws from the sequence in between.
    const int anterior = valor(QStringLiteral("select nextval('orcamento_id_orcamento_seq')")).toInt();
    TfrmOrcamento f(nullptr, 0);
    f.show();
    EXPECT_EQ(f.estado(), TfrmOrcamento::Inativo);
    EXPECT_TRUE(f.btNovo->isEnabled());
    EXPECT_TRUE(f.btPesquisar->isEnabled());
    EXPECT_FALSE(f.btEditar->isEnabled());
    EXPECT_FALSE(f.btInserirItem->isEnabled());
    EXPECT_FALSE(f.btImprimir->isEnabled());

    f.btNovo->click();
    EXPECT_EQ(f.estado(), TfrmOrcamento::Inserindo);
    EXPECT_EQ(f.edIdOrcamento->text(), QString::number(anterior + 1));
    EXPECT_FALSE(f.btNovo->isEnabled());
    EXPECT_FALSE(f.btPesquisar->isEnabled());
    EXPECT_TRUE(f.btInserirItem->isEnabled());
    EXPECT_TRUE(f.btFecharVenda->isEnabled());
    // Not written until it is saved.
    EXPECT_EQ(valor(QStringLiteral("select count(*) from orcamento")).toInt(), 0);

    // Nothing is saved yet at this point; the header is only on screen, with the labels filled by
    // the lookups.
    cabecalho(f);
    EXPECT_EQ(f.lbNomeVendedor->text(), QStringLiteral("MARIA VENDEDORA"));
    EXPECT_EQ(f.lbNomeCliente->text(), QStringLiteral("JOAO DA SILVA"));
    EXPECT_EQ(f.lbLimiteCredito->text(), QStringLiteral("Limite de crédito: R$500,00"));
    digitaLinha(f, QStringLiteral("100"), QStringLiteral("2"));
    // Inserting the first item also writes the header, which moves the form from Inserindo to
    // Editando.
    f.btInserirItem->click();
    // The joined dialog texts are printed on failure, so an unexpected refusal names its own
    // reason.
    EXPECT_EQ(dialogos.count(), 0) << dialogos.texts().join(QLatin1Char('|')).toStdString();
    const Params id{{QStringLiteral("id"), anterior + 1}};
    EXPECT_EQ(valor(QStringLiteral("select id_situacao from orcamento where id_orcamento = :id"), id).toInt(), 0);
    EXPECT_EQ(valor(QStringLiteral("select data_validade from orcamento where id_orcamento = :id"), id).toDate(),
              hoje.addDays(30));
    EXPECT_EQ(valor(QStringLiteral("select id_empresa from orcamento where id_orcamento = :id"), id).toInt(), EMP);
    // No price was typed, so the looked-up 10,00 applies: 2 x 10.00 = 20.00.
    EXPECT_EQ(moeda(QStringLiteral("select valor_total from orcamento where id_orcamento = :id"), id), dinheiro("20.00"));
    EXPECT_EQ(f.estado(), TfrmOrcamento::Editando);
}

TEST_F(editor, ValidityFollowsTheSetting)
{
    // Written before the form is built. The 7 differs from the 30 days seen without the setting,
    // so the check cannot pass on the default.
    settings_print::chaves::EDORCAMENTODIASVALIDADE.gravar(7);
    TfrmOrcamento f(nullptr, 0);
    f.btNovo->click();
    EXPECT_EQ(f.orcamento().data_validade, hoje.addDays(7));
    EXPECT_EQ(f.edDataValidade->date(), hoje.addDays(7));
}

TEST_F(editor, LineTotalIsQuantityTimesPriceLessDiscount)
{
    TfrmOrcamento f(nullptr, 0);
    f.btNovo->click();
    cabecalho(f);
    // 2 x 10,00 - 1,50 = 18,50. The boxes take and show a decimal comma, while dinheiro() in the
    // checks below is given a decimal point.
    digitaLinha(f, QStringLiteral("100"), QStringLiteral("2"), QStringLiteral("10,00"), QStringLiteral("1,50"));
    EXPECT_EQ(f.edTotal->text(), QStringLiteral("18,50"));
    f.btInserirItem->click();
    ASSERT_EQ(dialogos.count(), 0);
    const Result r = db().exec(QStringLiteral("select item, quantidade, valor_unitario, valor_total, valor_desconto, "
                                              "valor_acrescimo from orcamento_item"));
    ASSERT_EQ(r.rowCount(), 1);
    EXPECT_EQ(r[QStringLiteral("item")].asInt(), 1);
    // The stored line total is already net of the discount, which is also kept in its own column;
    // the surcharge column stays at zero.
    EXPECT_EQ(r[QStringLiteral("valor_total")].asCurrency(), dinheiro("18.50"));
    EXPECT_EQ(r[QStringLiteral("valor_desconto")].asCurrency(), dinheiro("1.50"));
    EXPECT_EQ(r[QStringLiteral("valor_acrescimo")].asCurrency(), Currency());
    EXPECT_EQ(f.orcamento().valor_total, dinheiro("18.50"));
    // The line is cleared for the next item, which takes the next number.
    EXPECT_TRUE(f.edCodigo->text().isEmpty());
    // One unit of product 200 at 5.00 takes the quote from 18.50 to 23.50. The header total has to
    // follow each inserted item.
    digitaLinha(f, QStringLiteral("200"));
    f.btInserirItem->click();
    EXPECT_EQ(valor(QStringLiteral("select max(item) from orcamento_item")).toInt(), 2);
    EXPECT_EQ(moeda(QStringLiteral("select valor_total from orcamento")), dinheiro("23.50"));
}

TEST_F(editor, EntryLineRefusals)
{
    // Each case spoils one input and keeps the others valid, so the message can be traced to that
    // input. The discount of 12,00 on 2 x 10,00 is refused although the line is worth 20,00: the
    // limit is not the line total. A seller or customer of 0 stands for an empty box.
    struct Caso {
        const char *codigo, *qtd, *preco, *desconto;
        int vendedor, cliente;
        const char *mensagem;
    } casos[] = {
        {"", "1", "10", "0", VENDEDOR, CLIENTE, "Produto não selecionado, Por favor informe o produto"},
        {"100", "0", "10", "0", VENDEDOR, CLIENTE, "Quantidade não selecionado, Por favor informe a quantidade"},
        {"100", "1", "0", "0", VENDEDOR, CLIENTE, "Preço não selecionado, Por favor informe o preço do produto"},
        {"100", "2", "10,00", "12,00", VENDEDOR, CLIENTE,
         "O valor do desconto permitido é maior que o valor do produto, Por favor informe um valor permitido!"},
        {"100", "1", "10", "0", 0, CLIENTE, "Por favor informe o vendedor"},
        {"100", "1", "10", "0", VENDEDOR, 0, "Por favor informe o cliente"},
        {"100", "abc", "10", "0", VENDEDOR, CLIENTE,
         "\"abc\" não é um valor válido para \"Quantidade\". Digite só números, com vírgula antes das casas decimais (ex.: 1.234,56)."},
        {"100", "1", "-5,00", "0", VENDEDOR, CLIENTE, "\"Valor unitário\" não aceita valor negativo."},
        {"100", "1", "10", "0,005", VENDEDOR, CLIENTE, "\"Desconto\" aceita no máximo 2 casas decimais."},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.mensagem);
        dialogos.clear();
        // A new form per case keeps a looked-up product or typed value from leaking into the next
        // one.
        TfrmOrcamento f(nullptr, 0);
        f.btNovo->click();
        // The exit handlers are not called for these two boxes, so the insert has to check the
        // header from what the boxes hold.
        f.edVendedor->setText(c.vendedor ? QString::number(c.vendedor) : QString());
        f.edCliente->setText(c.cliente ? QString::number(c.cliente) : QString());
        // With no code the lookup is skipped, so the one dialog counted below comes from the
        // insert button and not from a failed lookup.
        if (*c.codigo)
            digitaLinha(f, QString::fromUtf8(c.codigo));
        // Set after the lookup, which would otherwise put back quantity 1 and the table price.
        f.edQuantidade->setText(QString::fromLatin1(c.qtd));
        f.edPreco->setText(QString::fromLatin1(c.preco));
        f.edDesconto->setText(QString::fromLatin1(c.desconto));
        f.btInserirItem->click();
        ASSERT_EQ(dialogos.count(), 1);
        EXPECT_EQ(dialogos.shown()[0].text, QString::fromUtf8(c.mensagem));
        EXPECT_EQ(dialogos.shown()[0].title, QStringLiteral("Atenção"));
        // Messages about unreadable numbers open with the quoted text or field name and carry the
        // warning icon. The form's own refusals carry the question icon, so the first character
        // decides which one is expected.
        const bool numeroIlegivel = QString::fromUtf8(c.mensagem).startsWith(QLatin1Char('"')); // the number input's own
        EXPECT_EQ(dialogos.shown()[0].icon, numeroIlegivel ? MsgIcon::Warning : MsgIcon::Question);
        EXPECT_EQ(valor(QStringLiteral("select count(*) from orcamento_item")).toInt(), 0);
        // A first item normally saves the header with it, so a refused one must leave both tables
        // empty.
        EXPECT_EQ(valor(QStringLiteral("select count(*) from orcamento")).toInt(), 0);
    }
}

TEST_F(editor, PriceAndDiscountAreEditableOnlyWithTheirSettings)
{
    // Overrides what SetUp turned on, before the form is built.
    settings_print::chaves::CKPERMITEDESCONTOITEMORCAMENTO.gravar(false);
    settings_print::chaves::CKPERMITEALTERARVALORUNITARIOORCAMENTO.gravar(false);
    TfrmOrcamento f(nullptr, 0);
    f.btNovo->click();
    EXPECT_FALSE(f.edPreco->isEnabled());
    EXPECT_FALSE(f.edDesconto->isEnabled());
    EXPECT_TRUE(f.edQuantidade->isEnabled());
    // Only the price permission comes back, and a second form is built under it. The discount box
    // staying disabled shows that the two settings act separately.
    settings_print::chaves::CKPERMITEALTERARVALORUNITARIOORCAMENTO.gravar(true);
    TfrmOrcamento h(nullptr, 0);
    h.btNovo->click();
    EXPECT_TRUE(h.edPreco->isEnabled());
    EXPECT_FALSE(h.edDesconto->isEnabled());
}

TEST_F(editor, ProductLookupByTableAndUnknownOrInactiveCodes)
{
    TfrmOrcamento f(nullptr, 0);
    f.btNovo->click();
    // The same product, code 100, has a different price in each table.
    const struct {
        int tabela;
        const char *preco;
    } precos[] = {{0, "10,00"}, {1, "11,00"}, {2, "8,00"}};
    for (const auto &p : precos) {
        // The table is chosen before the code is entered because the lookup takes the price from
        // the table selected at that moment.
        f.cbTabelaPreco->setCurrentIndex(p.tabela);
        digitaLinha(f, QStringLiteral("100"));
        EXPECT_EQ(f.edPreco->text(), QString::fromLatin1(p.preco));
        EXPECT_EQ(f.edDescricao->text(), QStringLiteral("REFRIGERANTE LATA 350ML GELADO"));
        EXPECT_EQ(f.edQuantidade->text(), QStringLiteral("1"));
        EXPECT_EQ(f.id_material, 1);
    }
    // 999 does not exist and 300 is inactive; both give the same message.
    for (const char *codigo : {"999", "300"}) {
        dialogos.clear();
        digitaLinha(f, QString::fromLatin1(codigo));
        EXPECT_EQ(dialogos.texts(), QStringList{QStringLiteral("Produto não encontrado")});
        EXPECT_EQ(dialogos.shown()[0].title, QStringLiteral("Alerta"));
        EXPECT_TRUE(f.edCodigo->text().isEmpty());
        // The loop above left id_material at 1, so the 0 shows that a failed lookup also drops the
        // earlier product. Otherwise the next insert could use a product no longer on screen.
        EXPECT_EQ(f.id_material, 0);
    }
}

TEST_F(editor, ProductLookupListsTheActiveProductsAsTheNameIsTyped)
{
    TfrmOrcamento f(nullptr, 0);
    f.btNovo->click();
    testsupport::BuscaDigitada visto;
    // Queued before the click, since the click opens the search and returns once it has been
    // answered. What the search listed is left in visto.
    testsupport::respondeBuscaDigitada(dialogos, 1, QStringLiteral("pro"), 0, QString(), visto);
    f.btBuscaProduto->click();
    EXPECT_EQ(visto.aoAbrir, 0); // the catalogue is not listed before something is typed
    EXPECT_TRUE(visto.listados.isEmpty()); // PRODUTO INATIVO is inactive
    // "ag" finds product 200, and the chosen code comes back to the form, which loads its
    // description and id as if it had been typed.
    testsupport::respondeBuscaDigitada(dialogos, 1, QStringLiteral("ag"), 0, QStringLiteral("200"), visto);
    f.btBuscaProduto->click();
    EXPECT_EQ(visto.listados, QStringList{QStringLiteral("200")});
    EXPECT_EQ(f.edDescricao->text(), QStringLiteral("AGUA MINERAL"));
    EXPECT_EQ(f.id_material, 2);
}

TEST_F(editor, WholesaleTableRepricesOnlyItemsWithAWholesalePrice)
{
    // The two items differ in what matters here: product 1 has a wholesale price and a discount,
    // product 2 has no wholesale price.
    const int id = insereOrcamento(500, 0, QVariant(), QVariant(), {{1, "2", "10.00", "1.00"}, {2, "3", "5.00", "0"}});
    TfrmOrcamento f(nullptr, id);
    EXPECT_EQ(f.estado(), TfrmOrcamento::Navegando);
    // Browsing: no re-pricing.
    f.cbTabelaPreco->setCurrentIndex(int(TabelaPreco::Atacado));
    EXPECT_EQ(moeda(QStringLiteral("select valor_unitario from orcamento_item where item = 1")), dinheiro("10.00"));
    // Goes back to the first table before editing. Choosing wholesale again must be a real change
    // of index, because QComboBox sends no change signal when the index stays the same.
    f.cbTabelaPreco->setCurrentIndex(int(TabelaPreco::AVista));
    f.btEditar->click();
    ASSERT_EQ(f.estado(), TfrmOrcamento::Editando);
    f.cbTabelaPreco->setCurrentIndex(int(TabelaPreco::Atacado));
    const Result r = db().exec(QStringLiteral("select valor_unitario, valor_total from orcamento_item order by item"));
    ASSERT_EQ(r.rowCount(), 2);
    // Item 1 moves to 8.00 and keeps its discount: 2 x 8.00 - 1.00 = 15.00. Item 2 keeps 5.00, so
    // 3 x 5.00 = 15.00, and the quote totals 30.00.
    EXPECT_EQ(r.field(0, 0).asCurrency(), dinheiro("8.00"));
    EXPECT_EQ(r.field(0, 1).asCurrency(), dinheiro("15.00"));
    EXPECT_EQ(r.field(1, 0).asCurrency(), dinheiro("5.00"));
    EXPECT_EQ(r.field(1, 1).asCurrency(), dinheiro("15.00"));
    EXPECT_EQ(moeda(QStringLiteral("select valor_total from orcamento")), dinheiro("30.00"));
    // The copy held by the form must agree with the row, or a later save could write back the old
    // total.
    EXPECT_EQ(f.orcamento().valor_total, dinheiro("30.00"));
    // "À Prazo" prices both.
    f.cbTabelaPreco->setCurrentIndex(int(TabelaPreco::APrazo));
    // Item 1 gives 2 x 11.00 - 1.00 = 21.00 and item 2 gives 3 x 5.50 = 16.50, together 37.50.
    EXPECT_EQ(moeda(QStringLiteral("select sum(valor_total) from orcamento_item")), dinheiro("37.50"));
}

TEST_F(editor, ReopenedPendingQuoteKeepsItsInstalmentsAndTarget)
{
    const int id = insereOrcamento(600, 4, QStringLiteral("N"), QDate(2026, 12, 20), {{1, "1", "10.00", "0"}});
    // insereOrcamento is given no instalments, payment method or note, so they are set directly,
    // before the form loads the quote.
    db().exec(QStringLiteral("update orcamento set parcelas = 3, id_formapgto = 3, observacao = 'ENTREGAR' "
                             "where id_orcamento = 600"));
    TfrmOrcamento f(nullptr, id);
    EXPECT_EQ(f.lbNomeCliente->text(), QStringLiteral("JOAO DA SILVA"));
    EXPECT_TRUE(f.btEditar->isEnabled());
    EXPECT_TRUE(f.btImprimir->isEnabled());
    EXPECT_FALSE(f.btInserirItem->isEnabled());
    // A loaded quote opens for browsing, where inserting an item is disabled, so editing has to be
    // switched on first.
    f.btEditar->click();
    digitaLinha(f, QStringLiteral("200"));
    f.btInserirItem->click();
    ASSERT_EQ(dialogos.count(), 0);
    const Result r = db().exec(QStringLiteral("select parcelas, id_formapgto, tipo_fechamento, id_situacao, observacao, "
                                              "data_validade, valor_total from orcamento where id_orcamento = 600"));
    // Adding an item also updates the header, so these columns could be lost if they were rebuilt
    // from a new quote's defaults. Status must stay 4 instead of falling back to 0, and the total
    // becomes 10.00 + 5.00 = 15.00.
    EXPECT_EQ(r[QStringLiteral("parcelas")].asInt(), 3);
    EXPECT_EQ(r[QStringLiteral("id_formapgto")].asInt(), 3);
    EXPECT_EQ(r[QStringLiteral("tipo_fechamento")].asString(), QStringLiteral("N"));
    EXPECT_EQ(r[QStringLiteral("id_situacao")].asInt(), 4);
    EXPECT_EQ(r[QStringLiteral("observacao")].asString(), QStringLiteral("ENTREGAR"));
    EXPECT_EQ(r[QStringLiteral("data_validade")].asDate(), QDate(2026, 12, 20));
    EXPECT_EQ(r[QStringLiteral("valor_total")].asCurrency(), dinheiro("15.00"));
}

TEST_F(editor, DeletingAnItemAndTheQuote)
{
    const int id = insereOrcamento(700, 0, QVariant(), QVariant(), {{1, "1", "10.00", "0"}, {2, "1", "5.00", "0"}});
    // A second quote with an item of its own shows that the deletes are limited to the quote on
    // screen.
    insereOrcamento(701, 0, QVariant(), QVariant(), {{1, "1", "10.00", "0"}});
    TfrmOrcamento f(nullptr, id);
    f.btEditar->click();
    // Answering No first proves that the question guards the delete: both items are still there.
    dialogos.answer(MsgResult::No);
    f.btExcluirItem->click();
    EXPECT_EQ(valor(QStringLiteral("select count(*) from orcamento_item where id_orcamento = 700")).toInt(), 2);
    dialogos.answer(MsgResult::Yes);
    f.btExcluirItem->click();
    // The refused attempt was recorded too, so the last entry is the one that belongs to this
    // click.
    EXPECT_EQ(dialogos.texts().last(), QStringLiteral("Deseja realmente excluir esse item?"));
    EXPECT_EQ(dialogos.shown().last().title, QStringLiteral("Alerta"));
    EXPECT_EQ(valor(QStringLiteral("select count(*) from orcamento_item where id_orcamento = 700")).toInt(), 1);
    // The 5.00 left tells which item went, the first one at 10.00, and that the header total was
    // recalculated.
    EXPECT_EQ(moeda(QStringLiteral("select valor_total from orcamento where id_orcamento = 700")), dinheiro("5.00"));

    // Empties the record so the comparison below sees just the question about the quote.
    dialogos.clear();
    dialogos.answer(MsgResult::Yes);
    f.btExcluirOrcamento->click();
    EXPECT_EQ(dialogos.texts(), QStringList{QStringLiteral("Deseja realmente excluir esse orçamento?")});
    EXPECT_EQ(valor(QStringLiteral("select count(*) from orcamento where id_orcamento = 700")).toInt(), 0);
    EXPECT_EQ(valor(QStringLiteral("select count(*) from orcamento_item where id_orcamento = 700")).toInt(), 0);
    // The other quote is untouched.
    EXPECT_EQ(valor(QStringLiteral("select count(*) from orcamento_item where id_orcamento = 701")).toInt(), 1);
    EXPECT_EQ(f.estado(), TfrmOrcamento::Inativo);
    // With no quote loaded the label returns to its idle text, which is worded differently from
    // the customer's limit.
    EXPECT_EQ(f.lbLimiteCredito->text(), QStringLiteral("Limite disponível:        0,00"));
}

TEST_F(editor, DeletingTheQuoteIsOneTransaction)
{
    const int id = insereOrcamento(710, 0, QVariant(), QVariant(), {{1, "1", "10.00", "0"}});
    // A row that refers to the quote makes its delete fail after its items were deleted.
    db().execRaw(QStringLiteral("create table orc_ref_teste (id integer references orcamento (id_orcamento))"));
    db().execRaw(QStringLiteral("insert into orc_ref_teste values (710)"));
    TfrmOrcamento f(nullptr, id);
    f.btEditar->click();
    dialogos.answer(MsgResult::Yes);
    f.btExcluirOrcamento->click();
    // Dropped before the checks, so the reference to the quote is gone even if one of them fails.
    db().execRaw(QStringLiteral("drop table orc_ref_teste"));
    // The item is the telling row: it was deleted before the quote's delete failed, so finding it
    // again means the whole operation was rolled back.
    EXPECT_EQ(valor(QStringLiteral("select count(*) from orcamento_item where id_orcamento = 710")).toInt(), 1);
    EXPECT_EQ(valor(QStringLiteral("select count(*) from orcamento where id_orcamento = 710")).toInt(), 1);
}

TEST_F(editor, CancelDiscardsTheHeaderChanges)
{
    const int id = insereOrcamento(800, 0, QVariant(), QVariant(), {{1, "1", "10.00", "0"}});
    TfrmOrcamento f(nullptr, id);
    f.btEditar->click();
    // Both boxes are changed but nothing is saved, so cancelling has to reload them from the row,
    // where the customer is 70 and the note is null.
    f.edObservacao->setText(QStringLiteral("MUDOU"));
    f.edCliente->setText(QStringLiteral("71"));
    f.btCancelar->click();
    EXPECT_EQ(f.estado(), TfrmOrcamento::Navegando);
    EXPECT_EQ(f.edCliente->text(), QStringLiteral("70"));
    EXPECT_TRUE(f.edObservacao->text().isEmpty());
    EXPECT_TRUE(valor(QStringLiteral("select observacao from orcamento")).isNull());
    // A new quote not yet saved leaves nothing loaded.
    f.btNovo->click();
    f.btCancelar->click();
    EXPECT_EQ(f.estado(), TfrmOrcamento::Inativo);
    // The remaining row is quote 800. The cancelled new quote had taken a number but was not
    // written.
    EXPECT_EQ(valor(QStringLiteral("select count(*) from orcamento")).toInt(), 1);
}

TEST_F(editor, SellerAndCustomerLookups)
{
    TfrmOrcamento f(nullptr, 0);
    f.btNovo->click();
    f.edVendedor->setText(QStringLiteral("99"));
    f.edVendedorExit();
    f.edCliente->setText(QStringLiteral("80")); // of the other company
    f.edClienteExit();
    // Each failed lookup gives one message, in the order the boxes were left, and clears its box
    // so that the bad code cannot be saved.
    EXPECT_EQ(dialogos.texts(), (QStringList{QStringLiteral("Vendedor não cadastrado"), QStringLiteral("Cliente não cadastrado")}));
    for (const auto &s : dialogos.shown()) {
        EXPECT_EQ(s.title, QStringLiteral("Atenção"));
        EXPECT_EQ(s.icon, MsgIcon::Question);
    }
    EXPECT_TRUE(f.edVendedor->text().isEmpty());
    EXPECT_TRUE(f.edCliente->text().isEmpty());
    f.edCliente->setText(QStringLiteral("72"));
    f.edClienteExit();
    // A customer with no credit still gets the formatted amount, not an empty label.
    EXPECT_EQ(f.lbLimiteCredito->text(), QStringLiteral("Limite de crédito: R$0,00"));
    // The searches return the chosen code.
    dialogos.answerDialog([](QDialog *d) {
        // The cast is unchecked, so this answer must meet the customer search and no other dialog.
        // It stands in for the user by setting the code and Tag = 1, the mark of a choice made.
        auto *b = static_cast<TfrmBuscaRegistro *>(d);
        b->valor_retorno = 71;
        b->Tag = 1;
        return int(QDialog::Accepted);
    });
    f.btBuscaCliente->click();
    EXPECT_EQ(f.edCliente->text(), QStringLiteral("71"));
    // The name shows that the returned code went through the same lookup as a typed one.
    EXPECT_EQ(f.lbNomeCliente->text(), QStringLiteral("ANA D'AVILA"));
}

TEST_F(editor, IncludeCustomerGoesThroughTheScreenRegistry)
{
    TfrmOrcamento f(nullptr, 0);
    f.btNovo->click();
    f.btIncluirCliente->click();
    // No screen is registered under the customer form's name yet, so the button reports it as
    // unavailable. This check has to come before registraTela below.
    EXPECT_EQ(dialogos.texts(), QStringList{textoTelaIndisponivel()});

    int numeroRecebido = -1;
    // A plain QDialog can play the customer form because the two sides share just a number and the
    // cli_001 property. The number received is kept so it can be checked afterwards.
    registraTela(QStringLiteral("TfrmDetalheCliente"), [&numeroRecebido](const ArgumentosTela &a) -> QDialog * {
        numeroRecebido = a.numero;
        auto *d = new QDialog(a.owner);
        d->setProperty("cli_001", 0);
        return d;
    });
    dialogos.clear();
    dialogos.answerDialog([](QDialog *d) {
        // The row must exist before the dialog returns, because the quote form then looks up code
        // 90 to show the name.
        db().execRaw(QStringLiteral("insert into clientes (cli_001, emp_001, cli_002, cli_003, sit_001) values "
                                    "(90, 1, 'NOVO CLIENTE', 'NOVO CLIENTE', 4)"));
        d->setProperty("cli_001", 90);
        return int(QDialog::Accepted);
    });
    f.btIncluirCliente->click();
    // Starting from -1 separates a factory that was not called from one that was given 0, the
    // value passed for a new customer.
    EXPECT_EQ(numeroRecebido, 0);
    EXPECT_EQ(f.edCliente->text(), QStringLiteral("90"));
    EXPECT_EQ(f.lbNomeCliente->text(), QStringLiteral("NOVO CLIENTE"));
}

TEST_F(editor, ClosingAsAQuoteThroughTheFinalisation)
{
    TfrmOrcamento vazio(nullptr, 0);
    vazio.btNovo->click();
    // The new quote has no items, so closing stops at a message and the finalisation does not
    // open.
    vazio.btFecharOrcamento->click();
    EXPECT_EQ(dialogos.texts(), QStringList{QStringLiteral("Não existe orçamento para fechar!")});

    dialogos.clear();
    const int id = insereOrcamento(900, 0, QVariant(), QVariant(), {{1, "2", "10.00", "0"}});
    TfrmOrcamento f(nullptr, id);
    f.btEditar->click();
    QString modo;
    // The answer runs while the finalisation is open, so it can read the mode it was opened with
    // and press its real buttons. Returning result() hands the form the outcome those buttons set.
    dialogos.answerDialog([&modo](QDialog *d) {
        auto *fe = static_cast<TfrmOrcamentofechaorcamento *>(d);
        modo = fe->tipo_fechamento;
        fe->edParcelas->setValue(2);
        fe->btConfirma->click();
        return fe->result();
    });
    f.btFecharOrcamento->click();
    EXPECT_EQ(modo, QStringLiteral("O"));
    // A confirmed finalisation takes the quote off the screen, and the row moves from status 0 to
    // 4 with the 2 instalments typed.
    EXPECT_EQ(f.estado(), TfrmOrcamento::Inativo);
    EXPECT_EQ(valor(QStringLiteral("select id_situacao from orcamento where id_orcamento = 900")).toInt(), 4);
    EXPECT_EQ(valor(QStringLiteral("select parcelas from orcamento where id_orcamento = 900")).toInt(), 2);

    // A cancelled finalisation keeps the quote on screen.
    TfrmOrcamento g(nullptr, id);
    g.btEditar->click();
    dialogos.answerDialog([](QDialog *d) {
        static_cast<TfrmOrcamentofechaorcamento *>(d)->btCancelar->click();
        return d->result();
    });
    g.btFecharVenda->click();
    // Cancelling drops back to browsing, not editing, with the quote still loaded. Its status
    // stays at the 4 set by the first part.
    EXPECT_EQ(g.estado(), TfrmOrcamento::Navegando);
    EXPECT_EQ(valor(QStringLiteral("select id_situacao from orcamento where id_orcamento = 900")).toInt(), 4);
}

TEST_F(editor, SearchOpensAPendingQuote)
{
    insereOrcamento(950, 4, QStringLiteral("P"), QDate(2026, 1, 1), {{1, "1", "10.00", "0"}});
    TfrmOrcamento f(nullptr, 0);
    int situacao = -1;
    // Picks through the search's own button, so the quote listed and in focus is the one returned.
    // The status is noted to show that the form asks for pending quotes.
    dialogos.answerDialog([&situacao](QDialog *d) {
        auto *c = static_cast<TfrmConsultaorcamento *>(d);
        situacao = c->situacao;
        c->btSelecionar->click();
        return c->result();
    });
    f.btPesquisar->click();
    EXPECT_EQ(situacao, 4);
    EXPECT_EQ(f.estado(), TfrmOrcamento::Navegando);
    EXPECT_EQ(f.edIdOrcamento->text(), QStringLiteral("950"));
    EXPECT_EQ(f.lbNomeVendedor->text(), QStringLiteral("MARIA VENDEDORA"));
    EXPECT_EQ(f.lbNomeCliente->text(), QStringLiteral("JOAO DA SILVA"));
}

TEST_F(editor, RegisteredForTheRibbonWithTheQuoteId)
{
    insereOrcamento(960, 4, QStringLiteral("P"), QVariant(), {{1, "1", "10.00", "0"}});
    // Has to run before criaTela, which finds the form by its registered name.
    counter::registraTelas();
    ArgumentosTela a;
    a.numero = 960;
    // No owner is set in the arguments, so the unique_ptr is what deletes the dialog.
    std::unique_ptr<QDialog> d(criaTela(QStringLiteral("TfrmOrcamento"), a));
    ASSERT_NE(d, nullptr);
    auto *f = qobject_cast<TfrmOrcamento *>(d.get());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->orcamento().id_orcamento, 960);
    // The trailing spaces are part of the title and the comparison is exact.
    EXPECT_EQ(f->windowTitle(), QStringLiteral("MÓDULO DE ATENDIMENTO AO CLIENTE    "));
}

TEST_F(editor, FunctionKeysRunTheEnabledActions)
{
    insereOrcamento(970, 4, QStringLiteral("P"), QVariant(), {{1, "1", "10.00", "0"}});
    TfrmOrcamento f(nullptr, 970);
    f.show();
    // The key goes to the widget with focus, as from a keyboard, or to the form itself when none
    // has it.
    const auto tecla = [&f](Qt::Key k) { QTest::keyClick(f.focusWidget() ? f.focusWidget() : &f, k); };
    tecla(Qt::Key_F3); // browsing: deleting an item is off
    EXPECT_EQ(dialogos.count(), 0);
    // F4 starts editing, F9 cancels back to browsing and F2 starts a new quote. The order matters,
    // since each key works only if its action is enabled in the state the previous one left.
    tecla(Qt::Key_F4);
    EXPECT_EQ(f.estado(), TfrmOrcamento::Editando);
    tecla(Qt::Key_F9);
    EXPECT_EQ(f.estado(), TfrmOrcamento::Navegando);
    tecla(Qt::Key_F2);
    EXPECT_EQ(f.estado(), TfrmOrcamento::Inserindo);
    // The form came from quote 970, so the state check above is what shows a new quote; this one
    // adds that it holds a number.
    EXPECT_GT(f.orcamento().id_orcamento, 0);
}
