// The manual stock movement dialog.
#include "backoffice/tests/estoque_apoio.h"
#include "backoffice/uMovimentoEstoque.h"
#include "registers/Cadastro.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

using namespace estoque;
using backoffice::TfrmMovimentoEstoque;

namespace {

// Drives the dialog's fields and exit or click handlers directly, then compares the widgets, the
// scripted dialogs and the database rows with literal expectations. A typical test chooses an item
// and a sector, fills in quantity or prices, confirms, and reads back the movement, the balance
// and the product's price. Scripted answers live in the shared `dialogos` object and must be
// queued before the call that opens the dialog or question. Messages accumulate there too, so a
// test with several stages clears it in between. Dialogs opened with "M" work on products and
// those opened with "C" on ingredients.
class MovimentoEstoque : public Teste {};

// Types a value and leaves the field.
void digita(QLineEdit *ed, const QString &texto)
{
    // Setting text from code does not emit editingFinished, so the signal is raised by hand;
    // without it the handlers that recompute price and margin would not run.
    ed->setText(texto);
    Q_EMIT ed->editingFinished();
}

// Chooses a product by its code and a sector, as the user leaving each field.
void escolhe(TfrmMovimentoEstoque &f, const QString &codigo, const QString &setor)
{
    // The exit handlers are called directly because setText moves no focus. They resolve the typed
    // codes into the ids that the confirmation relies on and load the item's stored prices, so
    // values typed by a test must come after this call.
    f.edCodProduto->setText(codigo);
    f.edCodProdutoExit();
    f.edSetor->setText(setor);
    f.edSetorExit();
}

TEST_F(MovimentoEstoque, CostAndMarginGiveThePriceThatTheEntryWrites)
{
    TfrmMovimentoEstoque f(nullptr, 0, QStringLiteral("M"));
    escolhe(f, QStringLiteral("7891000100110"), QStringLiteral("2"));
    EXPECT_EQ(f.lbProduto->text(), QStringLiteral("FEIJAO"));
    EXPECT_EQ(f.lbSetor->text(), QStringLiteral("COZINHA"));
    digita(f.edValorCusto, QStringLiteral("10,00"));
    digita(f.edMargem, QStringLiteral("30"));
    // The margin is a percentage on top of the cost: 10,00 × 1,30 = 13,00.
    EXPECT_EQ(f.edValorVenda->text(), QStringLiteral("13,00"));
    digita(f.edValorVenda, QStringLiteral("15,00"));
    // The calculation also runs backwards from the price: (15,00 − 10,00) / 10,00 = 50 %. Typing
    // 13,00 next brings back 30 %, so the three fields agree before the confirmation.
    EXPECT_EQ(f.edMargem->text(), QStringLiteral("50,00"));
    digita(f.edValorVenda, QStringLiteral("13,00"));
    EXPECT_EQ(f.edMargem->text(), QStringLiteral("30,00"));
    f.edQuantidade->setText(QStringLiteral("4"));
    f.edFornecedor->setText(QStringLiteral("7"));
    f.edFornecedorExit();
    EXPECT_EQ(f.lbFornecedor->text(), QStringLiteral("DISTRIBUIDORA"));
    f.edObservacao->setText(QStringLiteral("COMPRA"));
    f.btConfirmaClick();

    // Quantity is stored with three decimals and both prices with four. The last field,
    // id_setor_destino, stays empty because an entry has no destination sector.
    EXPECT_EQ(linhas(QStringLiteral("select id_material, quantidade, tipo_movimento, observacao, id_usuario, id_fornecedor, "
                                    "valor_custo, valor_venda, id_setor, id_setor_destino from movimentoestoque")),
              QStringList{QStringLiteral("101|4.000|E|COMPRA|10|7|10.0000|13.0000|2|")});
    EXPECT_EQ(saldo(FEIJAO, 2), QStringLiteral("4.000"));
    // Confirming an entry also updates the product itself: mat_008 holds the sale price with two
    // decimals and mat_012 the cost with four.
    EXPECT_EQ(linhas(QStringLiteral("select mat_008, mat_012 from materiais where mat_001=101")),
              QStringList{QStringLiteral("13.00|10.0000")});
    // Several movements in a row: everything is emptied and the quantity is 1 again.
    EXPECT_EQ(dialogos.messages(), QStringList{QStringLiteral("Movimento de estoque inserido com sucesso!")});
    for (QLineEdit *ed : std::initializer_list<QLineEdit *>{f.edCodProduto, f.edFornecedor, f.edSetor, f.edValorCusto, f.edValorVenda, f.edMargem})
        EXPECT_TRUE(ed->text().isEmpty()) << ed->objectName().toStdString();
    for (QLabel *lb : {f.lbProduto, f.lbFornecedor, f.lbSetor})
        EXPECT_TRUE(lb->text().isEmpty());
    EXPECT_EQ(f.edQuantidade->text(), QStringLiteral("1,000"));
    EXPECT_EQ(f.idItem(), 0);
    EXPECT_EQ(f.idSetor(), 0);
    // Confirming again without a product is refused.
    f.btConfirmaClick();
    // Product and sector are both empty at this point, so this message also shows that the product
    // is checked before the sector.
    EXPECT_EQ(dialogos.messages().last(), QStringLiteral("Não foi informado o produto!"));
    EXPECT_EQ(movimentos(), 1);
}

TEST_F(MovimentoEstoque, ACostOfZeroLeavesTheMarginAlone)
{
    TfrmMovimentoEstoque f(nullptr, 0, QStringLiteral("M"));
    escolhe(f, QStringLiteral("C200"), QStringLiteral("1"));
    digita(f.edMargem, QStringLiteral("20"));
    digita(f.edValorVenda, QStringLiteral("40,00"));
    // With a cost of zero no percentage can be derived from a price, as it would mean dividing by
    // zero, so the typed 20 stays exactly as it was, not even reformatted to 20,00.
    EXPECT_EQ(f.edMargem->text(), QStringLiteral("20"));
    digita(f.edMargem, QStringLiteral("25"));
    // The other direction still computes: 0 × 1,25 gives 0,00 and replaces the 40,00 typed before.
    EXPECT_EQ(f.edValorVenda->text(), QStringLiteral("0,00"));
}

TEST_F(MovimentoEstoque, AComboMovesItsComponents)
{
    TfrmMovimentoEstoque f(nullptr, 0, QStringLiteral("M"));
    escolhe(f, QStringLiteral("C200"), QStringLiteral("1"));
    EXPECT_TRUE(f.combo());
    f.edQuantidade->setText(QStringLiteral("2"));
    f.rbSaida->setChecked(true);
    f.btConfirmaClick();
    // Two combos take 1 × 2 of product 100 and 2 × 2 of product 101. No row is written for the
    // combo itself.
    EXPECT_EQ(linhas(QStringLiteral("select id_material, quantidade, tipo_movimento from movimentoestoque order by id_material")),
              (QStringList{QStringLiteral("100|2.000|S"), QStringLiteral("101|4.000|S")}));
    // The balances in sector 1 fall from 10 to 8 and from 20 to 16, while the combo's own 5 stays
    // untouched.
    EXPECT_EQ(saldo(ARROZ, 1), QStringLiteral("8.000"));
    EXPECT_EQ(saldo(FEIJAO, 1), QStringLiteral("16.000"));
    EXPECT_EQ(saldo(COMBO, 1), QStringLiteral("5.000"));
}

TEST_F(MovimentoEstoque, TheIngredientsBoxMovesEachIngredientByItsComposition)
{
    TfrmMovimentoEstoque f(nullptr, 0, QStringLiteral("M"));
    escolhe(f, QStringLiteral("P300"), QStringLiteral("1"));
    f.edQuantidade->setText(QStringLiteral("10"));
    f.ckAtualizaItensComposicao->setChecked(true);
    f.btConfirmaClick();
    // Ten units at 0,2 and 0,5 of each ingredient give 2 and 5. The rows go to sector 2 although
    // the dialog was given sector 1, so ingredients do not follow the sector typed for the
    // product.
    EXPECT_EQ(linhas(QStringLiteral("select id_composicao, quantidade, tipo_movimento, id_setor from movimento_estoque_composicao "
                                    "order by id_composicao")),
              (QStringList{QStringLiteral("1|2.000|E|2"), QStringLiteral("2|5.000|E|2")}));
    // The onion already had 1 in sector 2, hence 1 + 2 = 3; the garlic starts from nothing.
    EXPECT_EQ(saldoComposicao(CEBOLA, 2), QStringLiteral("3.000"));
    EXPECT_EQ(saldoComposicao(ALHO, 2), QStringLiteral("5.000"));
}

TEST_F(MovimentoEstoque, RefusalsOfTheOpening)
{
    apoio::sessao(JOAO, QStringLiteral("JOAO"), QStringLiteral("JOAO"));
    // The refusal happens inside the constructor, which shows its message and then throws
    // core::Abort, so no dialog object ever exists for the caller to run.
    EXPECT_THROW(TfrmMovimentoEstoque(nullptr, 0, QStringLiteral("M")), core::Abort);
    EXPECT_EQ(dialogos.messages(), QStringList{QStringLiteral("Acesso negado para o usuário JOAO!")});

    dialogos.clear();
    apoio::sessao(MARIA, QStringLiteral("MARIA"), QStringLiteral("MARIA"));
    // This user passes the access check, so the constructor gets as far as looking up item 500,
    // which does not exist.
    EXPECT_THROW(TfrmMovimentoEstoque(nullptr, 500, QStringLiteral("M")), core::Abort);
    EXPECT_EQ(dialogos.messages(), QStringList{QStringLiteral("Item não encontrado!")});
    // The edit forms' opener shows nothing more and opens no dialog.
    backoffice::AberturaMovimentoEstoque abertura;
    abertura.abre(nullptr, QStringLiteral("M"), 500);
    // One message comes from the constructor call above and one from the opener. The opener must
    // absorb core::Abort itself, since an exception escaping from abre would fail the test.
    EXPECT_EQ(dialogos.count(), 2);
}

TEST_F(MovimentoEstoque, LookupRefusals)
{
    TfrmMovimentoEstoque f(nullptr, 0, QStringLiteral("M"));
    // Pairs a field with the exit handler that validates it, so one loop can cover malformed codes
    // such as "X1" and well-formed codes that match no row, such as "8".
    struct Caso {
        QLineEdit *campo;
        void (TfrmMovimentoEstoque::*saida)();
        QString texto, mensagem;
    } casos[] = {
        {f.edCodProduto, &TfrmMovimentoEstoque::edCodProdutoExit, QStringLiteral("7891000500002"), QStringLiteral("Produto não encontrado!")},
        {f.edFornecedor, &TfrmMovimentoEstoque::edFornecedorExit, QStringLiteral("X1"), QStringLiteral("Código de fornecedor inválido!")},
        {f.edFornecedor, &TfrmMovimentoEstoque::edFornecedorExit, QStringLiteral("8"), QStringLiteral("Fornecedor não encontrado!")},
        {f.edSetor, &TfrmMovimentoEstoque::edSetorExit, QStringLiteral("A"), QStringLiteral("Código inválido!")},
        {f.edSetor, &TfrmMovimentoEstoque::edSetorExit, QStringLiteral("9"), QStringLiteral("Setor não encontrado!")},
    };
    for (const Caso &c : casos) {
        dialogos.clear();
        c.campo->setText(c.texto);
        (f.*c.saida)();
        // Comparing the whole list, not just the last entry, proves that each refusal shows
        // exactly one message.
        EXPECT_EQ(dialogos.messages(), QStringList{c.mensagem}) << c.texto.toStdString();
    }
    // A refused code must leave its id at 0, the value that stands for nothing chosen; otherwise a
    // later confirmation could use an item the user never saw accepted.
    EXPECT_EQ(f.idItem(), 0);
    EXPECT_EQ(f.idFornecedor(), 0);
    EXPECT_EQ(f.idSetor(), 0);
    // Without a sector the movement is refused.
    escolhe(f, QStringLiteral("7891000100103"), QString());
    // Drops whatever the exit handlers may have shown, so the next check sees the confirmation's
    // message alone.
    dialogos.clear();
    f.btConfirmaClick();
    EXPECT_EQ(dialogos.messages(), QStringList{QStringLiteral("Não foi informado o setor que receberá o movimento!")});
    EXPECT_EQ(movimentos(), 0);
}

TEST_F(MovimentoEstoque, TheIngredientFormOpensItForItsIngredientAndShowsTheLastChange)
{
    QDialog editor;
    // The opener finds this label in the editor by its object name, so the name must match exactly
    // for the date to be written.
    auto *lbl = new QLabel(&editor);
    lbl->setObjectName(QStringLiteral("lblUltimaalteracao"));
    // Queued before abre, because the dialog runs modally and the script has to act while it is
    // open.
    dialogos.answerDialog([](QDialog *d) {
        auto *f = qobject_cast<TfrmMovimentoEstoque *>(d);
        EXPECT_NE(f, nullptr);
        // EXPECT_NE does not stop the lambda, and the ASSERT macros cannot be used in a function
        // that returns a value, so the null case needs its own return.
        if (!f)
            return 0;
        EXPECT_FALSE(f->edCodProduto->isEnabled());
        // Asks whether the box would be visible if the dialog were, which does not depend on the
        // dialog being on screen.
        EXPECT_FALSE(f->ckAtualizaItensComposicao->isVisibleTo(f));
        EXPECT_EQ(f->lbProduto->text(), QStringLiteral("CEBOLA"));
        // The sector is already filled in on opening for an ingredient; the script never types
        // one.
        EXPECT_EQ(f->lbSetor->text(), QStringLiteral("COZINHA"));
        f->edQuantidade->setText(QStringLiteral("3"));
        f->btConfirmaClick();
        return f->result();
    });
    backoffice::AberturaMovimentoEstoque abertura;
    registers::servicosCadastros().movimentoEstoque = &abertura;
    registers::servicosCadastros().movimentoEstoque->abre(&editor, QStringLiteral("c"), CEBOLA);
    // The registry holds a plain pointer to the local `abertura`, so it is reset before that
    // object goes out of scope and leaves the pointer dangling.
    registers::servicosCadastros() = {};
    // The starting balance of 1 plus the 3 entered.
    EXPECT_EQ(saldoComposicao(CEBOLA, 2), QStringLiteral("4.000"));
    EXPECT_EQ(lbl->text(), QStringLiteral("Última alteração desse produto foi em: ")
                               + core::agora().date().toString(QStringLiteral("dd/MM/yyyy")));
    // Opened for a given item, the dialog confirms silently, unlike the success message it shows
    // when opened with no item.
    EXPECT_TRUE(dialogos.messages().isEmpty());
}

TEST_F(MovimentoEstoque, TheInvoiceImportIsOpenedThroughTheRegistry)
{
    TfrmMovimentoEstoque f(nullptr, 0, QStringLiteral("M"));
    f.btnentradanotaClick();
    // Nothing is registered under the invoice screen's name yet, so the click ends in the standard
    // unavailable message instead of a dialog.
    EXPECT_EQ(dialogos.messages(), QStringList{core::textoTelaIndisponivel()});
    core::registraTela(QStringLiteral("TfrmControleNotaFiscalEntradaImportacao"),
                       [](const core::ArgumentosTela &a) -> QDialog * { return new QDialog(a.owner); });
    f.btnentradanotaClick();
    // The count covers messages and dialogs alike: the earlier message plus the window the
    // registered factory has just created.
    ASSERT_EQ(dialogos.count(), 2);
    EXPECT_EQ(dialogos.shown().last().kind, testsupport::ShownDialog::Modal);
}

} // namespace

namespace {

TEST_F(MovimentoEstoque, TheRibbonsStockScreensAreRegistered)
{
    for (const char *classe : {"TfrmMovimentoEstoque", "TfrmTransferenciaestoque", "TfrmAjusteestoque", "TfrmEtiquetas"})
        EXPECT_TRUE(core::telaDisponivel(QLatin1String(classe))) << classe;
    // The ribbon's movement entry opens the dialog with no item, for products.
    core::ArgumentosTela a;
    a.texto = QStringLiteral("M");
    // criaTela hands back a plain pointer; with no owner set in the arguments, the unique_ptr is
    // what deletes the dialog.
    std::unique_ptr<QDialog> tela(core::criaTela(QStringLiteral("TfrmMovimentoEstoque"), a));
    auto *f = qobject_cast<TfrmMovimentoEstoque *>(tela.get());
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->edCodProduto->isEnabled());
    EXPECT_TRUE(f->ckAtualizaItensComposicao->isVisibleTo(f));
}

} // namespace

#include "backoffice/ListaEstoque.h"
#include "core/uBuscaRegistro.h"

namespace {

// Answers the next lookup: searches, checks the rows offered and confirms the first one. A lookup of the
// product catalogue (`catalogo`) lists nothing before the search.
void confirmaPrimeira(testsupport::ScriptedDialogs &d, int linhas, bool catalogo = false)
{
    // Captures by value because the lambda runs later, when the lookup opens, after this helper
    // has returned.
    d.answerDialog([linhas, catalogo](QDialog *dlg) {
        auto *b = qobject_cast<core::TfrmBuscaRegistro *>(dlg);
        EXPECT_NE(b, nullptr);
        if (!b)
            return 0;
        if (catalogo) {
            EXPECT_EQ(b->qrBusca->rowCount(), 0) << b->windowTitle().toStdString();
        }
        b->btPesquisarClick();
        EXPECT_EQ(b->qrBusca->rowCount(), linhas) << b->windowTitle().toStdString();
        b->btConfirmaClick();
        // The cast keeps both return statements of the lambda at int, which its deduced return
        // type requires.
        return int(QDialog::Accepted);
    });
}

TEST_F(MovimentoEstoque, LookupsOfferTheCompanysActiveRows)
{
    TfrmMovimentoEstoque f(nullptr, 0, QStringLiteral("M"));
    // Each lookup needs its own answer queued just before the click that opens it; the number is
    // the row count expected after the search.
    confirmaPrimeira(dialogos, 4, true);
    f.btProdutoClick();
    EXPECT_EQ(f.edCodProduto->text(), QStringLiteral("7891000100103"));
    EXPECT_EQ(f.idItem(), ARROZ);
    confirmaPrimeira(dialogos, 1);
    f.btFornecedorClick();
    EXPECT_EQ(f.idFornecedor(), FORNECEDOR);
    EXPECT_EQ(f.lbFornecedor->text(), QStringLiteral("DISTRIBUIDORA"));
    confirmaPrimeira(dialogos, 2);
    f.btSetorClick();
    EXPECT_EQ(f.idSetor(), 1);

    TfrmMovimentoEstoque c(nullptr, 0, QStringLiteral("C"));
    confirmaPrimeira(dialogos, 2);
    c.btProdutoClick(); // ordered by the searched column: ALHO first
    EXPECT_EQ(c.idItem(), ALHO);
    EXPECT_EQ(c.lbProduto->text(), QStringLiteral("ALHO"));

    // The lists' lookups offer the items with a balance in the sector.
    confirmaPrimeira(dialogos, 3, true);
    // Three products have a balance in sector 1, against four in the whole catalogue. The function
    // returns the product's barcode for "M" and, below, the id as text for "C".
    EXPECT_EQ(backoffice::BuscaItemSetor(nullptr, QStringLiteral("M"), 1, QStringLiteral("mat_008"), QStringLiteral("Descrição")),
              std::optional<QString>(QStringLiteral("7891000100103")));
    confirmaPrimeira(dialogos, 2);
    EXPECT_EQ(backoffice::BuscaItemSetor(nullptr, QStringLiteral("C"), 1, QStringLiteral("mat_012"), QStringLiteral("Descrição")),
              std::optional<QString>(QStringLiteral("2")));
    EXPECT_TRUE(dialogos.messages().isEmpty());
}

} // namespace

TEST_F(MovimentoEstoque, ACostTypedDigitByDigitNeverRewritesTheSalePriceByItself)
{
    // 69,90 deliberately does not follow from cost 15 and margin 100, which would give 30,00, so
    // any unwanted recalculation shows up as a changed price. It must run before a product is
    // chosen, when the dialog reads these values.
    db().execRaw(QStringLiteral("update materiais set mat_008 = 69.90, mat_012 = 15, mat_018 = 100 where mat_001 = 101"));
    const auto preco = [] { return linhas(QStringLiteral("select mat_008::text from materiais where mat_001 = 101")); };
    {
        // Typed and confirmed without leaving the field: nothing recomputed, the price stays.
        TfrmMovimentoEstoque f(nullptr, 0, QStringLiteral("M"));
        escolhe(f, QStringLiteral("7891000100110"), QStringLiteral("2"));
        EXPECT_EQ(f.edValorVenda->text(), QStringLiteral("69,90"));
        f.edValorCusto->clear();
        // Real key events insert into the existing text, hence the clear() first, and unlike
        // setText they emit textEdited for each character, which would expose a handler that
        // recalculates on partial input such as "2".
        QTest::keyClicks(f.edValorCusto, QStringLiteral("20,00"));
        EXPECT_EQ(f.edValorVenda->text(), QStringLiteral("69,90"));
        EXPECT_EQ(f.edMargem->text(), QStringLiteral("100,00"));
        f.btConfirmaClick();
        EXPECT_EQ(dialogos.messages(), QStringList{QStringLiteral("Movimento de estoque inserido com sucesso!")});
        EXPECT_EQ(preco(), QStringList{QStringLiteral("69.90")});
        EXPECT_EQ(linhas(QStringLiteral("select mat_012::text from materiais where mat_001 = 101")), QStringList{QStringLiteral("20.0000")});
    }
    {
        // Left: the price the margin gives (the first entry made it 249,50 %) is shown from the whole cost, and
        // written only when the user agrees.
        dialogos.clear();
        TfrmMovimentoEstoque f(nullptr, 0, QStringLiteral("M"));
        escolhe(f, QStringLiteral("7891000100110"), QStringLiteral("2"));
        f.edValorCusto->clear();
        QTest::keyClicks(f.edValorCusto, QStringLiteral("21,50"));
        Q_EMIT f.edValorCusto->editingFinished();
        // The stored cost is now 20,00, so the margin is (69,90 − 20,00) / 20,00 = 249,50 %, and
        // 21,50 × 3,495 = 75,1425 is shown as 75,14.
        EXPECT_EQ(f.edValorVenda->text(), QStringLiteral("75,14"));
        dialogos.answer(core::MsgResult::No);
        f.btConfirmaClick();
        // The question comes first and the success message second; an ASSERT is used because the
        // next check indexes the list.
        ASSERT_EQ(dialogos.messages().size(), 2);
        EXPECT_EQ(dialogos.messages()[0],
                  QStringLiteral("O preço de venda de FEIJAO passará de R$ 69,90 para R$ 75,14.\nDeseja atualizar o preço de venda?"));
        EXPECT_EQ(preco(), QStringList{QStringLiteral("69.90")});
        // Answering No keeps the old price in the movement row as well as in the product, though
        // the field showed 75,14.
        EXPECT_EQ(linhas(QStringLiteral("select valor_venda::text from movimentoestoque order by id_movimento desc limit 1")),
                  QStringList{QStringLiteral("69.9000")});

        dialogos.clear();
        escolhe(f, QStringLiteral("7891000100110"), QStringLiteral("2"));
        f.edValorCusto->clear();
        QTest::keyClicks(f.edValorCusto, QStringLiteral("22,00"));
        Q_EMIT f.edValorCusto->editingFinished();
        // Kept now because a successful confirmation empties the fields; the stored price is
        // compared with what the user saw rather than with a fixed number.
        const QString mostrado = f.edValorVenda->text();
        EXPECT_NE(mostrado, QStringLiteral("69,90"));
        dialogos.answer(core::MsgResult::Yes);
        f.btConfirmaClick();
        EXPECT_EQ(preco(), QStringList{QString(mostrado).replace(QLatin1Char(','), QLatin1Char('.'))});
    }
    {
        // A price typed by the user is written without a question.
        dialogos.clear();
        TfrmMovimentoEstoque f(nullptr, 0, QStringLiteral("M"));
        escolhe(f, QStringLiteral("7891000100110"), QStringLiteral("2"));
        f.edValorVenda->clear();
        QTest::keyClicks(f.edValorVenda, QStringLiteral("59,90"));
        Q_EMIT f.edValorVenda->editingFinished();
        f.btConfirmaClick();
        EXPECT_EQ(dialogos.messages(), QStringList{QStringLiteral("Movimento de estoque inserido com sucesso!")});
        EXPECT_EQ(preco(), QStringList{QStringLiteral("59.90")});
    }
}

TEST_F(MovimentoEstoque, QuantitiesAndPricesThatDoNotReadAreRefusedAndNothingIsStored)
{
    const struct {
        const char *texto, *mensagem;
    } casos[] = {
        {"-5", "\"Quantidade\" não aceita valor negativo."},
        {"abc", "\"abc\" não é um valor válido para \"Quantidade\""},
        {"1,2,3", "não é um valor válido para \"Quantidade\""},
        {"0,0005", "\"Quantidade\" aceita no máximo 3 casas decimais."},
        {"", "Informe o valor de \"Quantidade\"."},
    };
    // Snapshot of price and cost for all products, in a fixed order, to be compared once the
    // refusals are over.
    const QStringList precos = linhas(QStringLiteral("select mat_008::text || '/' || mat_012::text from materiais order by mat_001"));
    for (const auto &c : casos) {
        SCOPED_TRACE(c.texto);
        // A new dialog for each case, so a rejected text cannot influence the next one.
        TfrmMovimentoEstoque f(nullptr, 0, QStringLiteral("M"));
        escolhe(f, QStringLiteral("7891000100110"), QStringLiteral("2"));
        f.edQuantidade->clear();
        QTest::keyClicks(f.edQuantidade, QString::fromUtf8(c.texto));
        // The field accepts any of these texts as typed; the refusal belongs to the confirmation,
        // which can then name the field and the problem.
        EXPECT_EQ(f.edQuantidade->text(), QString::fromUtf8(c.texto)); // the minus is not dropped
        dialogos.clear();
        core::guarded([&] { f.btConfirmaClick(); });
        ASSERT_EQ(dialogos.messages().size(), 1);
        // Uses contains because some expected texts are fragments: the "1,2,3" case leaves out the
        // quoted value at the start.
        EXPECT_TRUE(dialogos.messages()[0].contains(QString::fromUtf8(c.mensagem))) << dialogos.messages()[0].toStdString();
        EXPECT_EQ(movimentos(), 0);
    }
    TfrmMovimentoEstoque f(nullptr, 0, QStringLiteral("M"));
    escolhe(f, QStringLiteral("7891000100110"), QStringLiteral("2"));
    digita(f.edValorCusto, QStringLiteral("-5,00"));
    // Leaving the cost field has already run its handler, so anything shown there is dropped and
    // the list below holds the confirmation's message alone.
    dialogos.clear();
    core::guarded([&] { f.btConfirmaClick(); });
    EXPECT_EQ(dialogos.messages(), QStringList{QStringLiteral("\"Preço de custo\" não aceita valor negativo.")});
    EXPECT_EQ(movimentos(), 0);
    EXPECT_EQ(linhas(QStringLiteral("select mat_008::text || '/' || mat_012::text from materiais order by mat_001")), precos);
}
