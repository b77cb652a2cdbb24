// The product list and the tools beside it, driven headless: search, stock of the own sector, new product,
// spreadsheet export read back by another reader, duplication, readjustment, spreadsheet import and the
// delivery app's menu.
#include "registers/tests/cadastros_apoio.h"
#include "registers/tests/ferramentas_apoio.h"

#include "core/Projeto.h"
#include "core/ResultModel.h"
#include "core/uBuscaRegistro.h"
#include "registers/uConsProduto.h"
#include "registers/uDetalheProduto.h"
#include "registers/uImportadorExcel.h"
#include "registers/uProdutoDuplicar.h"
#include "registers/uProdutoReajustePreco.h"
#include "registers/uVinculaProdutos.h"
#include "testsupport/FakeHttpServer.h"

#include <QAction>
#include <QLabel>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

using namespace core;
using namespace registers;
using apoio::db;
using cadastros::exec;
using cadastros::valor;
using ferramentas_apoio::python;

namespace {

// Fixture that drives the product screens without a user. Set-up leaves the product tables empty
// and adds units and categories; tests insert rows by SQL, open a screen, work its widgets and
// compare the list model, the messages and the table contents. Opening a dialog holds up the click
// that opened it, so its answer has to be queued in `dialogos` before that click. Products belong
// to a company, and many cases add a row of company 2 to prove that it stays out.
class lista : public cadastros::Teste {
protected:
    void SetUp() override
    {
        cadastros::Teste::SetUp();
        // Tests insert fixed ids and compare whole lists and row counts, so a product left from an
        // earlier test would collide or show up in a result.
        db().execRaw(QStringLiteral("truncate table materiais, promocao, materiais_opcional, materiais_combo, "
                                    "desc_tamanho_material, setor_estoque_material"));
        // An update changes nothing when the row is absent, so user 10 must already exist here;
        // the same goes for the company rows that tests update.
        exec(QStringLiteral("update usuarios set b_acesso_produtos = true where usu_001 = 10"));
        // Unit 1 exists for both companies because `insere` gives unit 1 to every product,
        // whatever its company. Unit 2 serves the import test, which needs a unit to change from.
        apoio::insereUnidade(1, 1, QStringLiteral("UNIDADE"), QStringLiteral("UN"));
        apoio::insereUnidade(2, 1, QStringLiteral("QUILO"), QStringLiteral("KG"));
        apoio::insereUnidade(1, 2, QStringLiteral("UNIDADE"), QStringLiteral("UN"));
        exec(QStringLiteral("insert into categoria (cat_001, emp_001, cat_002) values (1, 1, 'BEBIDAS'), (2, 1, 'LANCHES')"));
    }

    // Writes the row straight to the table, past the edit form's own checks. The defaults give an
    // active product (status 4) of company 1 in category 1; tests pass status 3 for an inactive
    // one and a null `cat` for no category. `venda` is text with a decimal point, as the database
    // reads it, not the comma the screens use.
    static void insere(int id, const QString &codigo, const QString &descricao, const char *venda = "10.00",
                       int emp = 1, QVariant cat = 1, int sit = 4)
    {
        exec(QStringLiteral("insert into materiais (mat_001, emp_001, mat_003, mat_004, mat_008, cat_001, uni_001, "
                            "id_setor, sit_001, tamanho_padrao) values (:id, :emp, :d, :c, :v, :cat, 1, 1, :sit, 'M')"),
             Params{{QStringLiteral("id"), id},
                    {QStringLiteral("emp"), emp},
                    {QStringLiteral("d"), descricao},
                    {QStringLiteral("c"), codigo},
                    {QStringLiteral("v"), QString::fromLatin1(venda)},
                    {QStringLiteral("cat"), cat},
                    {QStringLiteral("sit"), sit}});
    }

    // Reads the query model rather than the painted grid, and keeps its row order, so comparisons
    // check the sorting as well as the filter.
    static QStringList descricoes(const TfrmConsProduto &f)
    {
        QStringList l;
        for (int i = 0; i < f.qrConsulta->rowCount(); ++i)
            l << f.qrConsulta->field(i, QStringLiteral("mat_003")).asString();
        return l;
    }

    // The next product edit form opened saves a new product; `combo` gets the list's mode as the form saw it.
    void salvaNovo(const QString &descricao, bool *combo = nullptr)
    {
        // Must be called before the click on the new-product button. `combo` is written while the
        // dialog is open, so the variable behind it must still be alive then.
        dialogos.answerDialog([descricao, combo](QDialog *d) {
            auto *p = qobject_cast<TfrmDetalheProduto *>(d);
            // The static hook may be unset, so it is tested before it is called; `combo` ends up
            // false both for an unset hook and for one that returns false.
            if (combo)
                *combo = TfrmDetalheProduto::modoComboDaLista() && TfrmDetalheProduto::modoComboDaLista()();
            p->show();
            p->edDescricao->setText(descricao);
            // Picked by the stored id and not by position. If id 1 were not in the box, `findData`
            // would give -1 and the form would be saved with nothing chosen.
            p->cbCategoria->setCurrentIndex(p->cbCategoria->findData(1));
            p->cbUnidade->setCurrentIndex(p->cbUnidade->findData(1));
            p->edVenda->setText(QStringLiteral("5,00"));
            p->btSalvar->click();
            // Accepted is returned whether or not the save went through, so a caller has to check
            // the list for the new row.
            return int(QDialog::Accepted);
        });
    }

    // Puts field, mode and text in place first and then presses Enter, so the list is read after a
    // search that saw all three. `campo` is the caption shown in the box; a caption that isn't
    // there selects nothing.
    static void busca(TfrmConsProduto &f, const QString &campo, const QString &termo, bool parcial)
    {
        f.cbCampoFiltro->setCurrentIndex(f.cbCampoFiltro->findText(campo));
        f.ckTermoParcial->setChecked(parcial);
        f.edBusca->setText(termo);
        f.edBusca->setFocus();
        QTest::keyClick(f.edBusca, Qt::Key_Return);
    }
};

} // namespace

// ---- The list ----

TEST_F(lista, SearchByColumnPrefixOrAnywhereWithTextBound)
{
    // Each row sets a trap: TACO has CO only in the middle, D'AGUA carries a quote and no
    // category, CO%LA holds a wildcard, and company 2 reuses code 10.
    insere(1, QStringLiteral("10"), QStringLiteral("COCA"));
    insere(2, QStringLiteral("20"), QStringLiteral("TACO"), "9.00", 1, 2);
    insere(3, QStringLiteral("30"), QStringLiteral("D'AGUA"), "3.00", 1, QVariant());
    insere(4, QStringLiteral("40"), QStringLiteral("CO%LA"));
    insere(5, QStringLiteral("10"), QStringLiteral("COCA FILIAL"), "10.00", 2);
    TfrmConsProduto f(nullptr, 0);
    f.show();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Consulta de produtos"));
    EXPECT_EQ(f.focusWidget(), f.edBusca);
    // Sorted by description, with % ahead of the letters. COCA FILIAL of company 2 is missing
    // although no search has been typed yet.
    EXPECT_EQ(descricoes(f), (QStringList{QStringLiteral("CO%LA"), QStringLiteral("COCA"), QStringLiteral("D'AGUA"),
                                          QStringLiteral("TACO")}));
    // "CO" as a prefix finds CO%LA and COCA; searched anywhere it adds TACO. Lower case "co" finds
    // the same rows as upper case. Code "1" gives COCA alone, since the other product with code 10
    // belongs to company 2.
    const struct {
        const char *campo, *termo;
        bool parcial;
        QStringList esperado;
    } casos[] = {
        {"Descrição", "co", false, {QStringLiteral("CO%LA"), QStringLiteral("COCA")}},
        {"Descrição", "CO", true, {QStringLiteral("CO%LA"), QStringLiteral("COCA"), QStringLiteral("TACO")}},
        {"Descrição", "D'A", false, {QStringLiteral("D'AGUA")}},
        {"Descrição", "CO%", false, {QStringLiteral("CO%LA")}},     // % searched literally
        {"Descrição", "_ACO", false, {}},                           // _ too
        {"Código", "1", false, {QStringLiteral("COCA")}},
        {"Categoria", "LAN", false, {QStringLiteral("TACO")}},
        {"Categoria", "", false, {QStringLiteral("CO%LA"), QStringLiteral("COCA"), QStringLiteral("TACO")}}, // no category left out
    };
    for (const auto &c : casos) {
        // The captions hold accented letters, so the bytes must be decoded as UTF-8 or `findText`
        // would not match them.
        busca(f, QString::fromUtf8(c.campo), QString::fromUtf8(c.termo), c.parcial);
        EXPECT_EQ(descricoes(f), c.esperado) << c.campo << " " << c.termo << " " << c.parcial;
    }
    // Covers all the searches above: neither the quote nor a search with no hits may raise a
    // message.
    EXPECT_TRUE(dialogos.shown().isEmpty());
}

TEST_F(lista, StockOfTheOwnSectorAndInactiveRowsWhenUnticked)
{
    insere(1, QStringLiteral("1"), QStringLiteral("COCA"));
    insere(2, QStringLiteral("2"), QStringLiteral("VELHO"), "1.00", 1, 1, 3);
    exec(QStringLiteral("update materiais set id_setor = 2 where mat_001 = 1"));
    // Four stock rows for one product, of which only 7.5 matches both its sector (2) and the
    // company (1). A join without the sector would also meet 4 and 9, and one without the company
    // would meet 11.
    exec(QStringLiteral("insert into setor_estoque_material (id_material, id_setor, id_empresa, quantidade) values "
                        "(1, 1, 1, 4), (1, 2, 1, 7.5), (1, 3, 1, 9), (1, 2, 2, 11)"));
    TfrmConsProduto f(nullptr, 0);
    f.show();
    ASSERT_EQ(descricoes(f), QStringList{QStringLiteral("COCA")});
    EXPECT_EQ(f.qrConsulta->field(0, QStringLiteral("quantidade")).asQuantity(), Quantity::fromString(QStringLiteral("7.5")));
    EXPECT_EQ(f.qrConsulta->field(0, QStringLiteral("unidade")).asString(), QStringLiteral("UN - UNIDADE"));
    EXPECT_EQ(f.qrConsulta->field(0, QStringLiteral("categoria")).asString(), QStringLiteral("BEBIDAS"));
    f.ckApenasAtivos->click();
    EXPECT_EQ(descricoes(f), (QStringList{QStringLiteral("COCA"), QStringLiteral("VELHO")}));
    // VELHO has no stock row at all and must still be listed, with a null quantity rather than a
    // zero.
    EXPECT_TRUE(f.qrConsulta->field(1, QStringLiteral("quantidade")).isNull());
    // The inactive row is painted red; the active one (unselected) is not.
    f.cxGrid1->clearSelection();
    // Qt keeps the current index apart from the selection, so both are cleared; otherwise a
    // highlight could cover the colour being measured.
    f.cxGrid1->setCurrentIndex(QModelIndex());
    // `visualRect` gives viewport coordinates, so the viewport is grabbed and not the whole table.
    // Reading them as image pixels holds at a scale factor of 1.
    const QImage img = f.cxGrid1->viewport()->grab().toImage();
    // Samples one pixel inside the top left corner of the cell, away from the border and the text.
    const auto fundo = [&](int row) {
        const QRect r = f.cxGrid1->visualRect(f.qrConsulta->index(row, 2));
        return img.pixelColor(r.left() + 1, r.top() + 1);
    };
    EXPECT_EQ(fundo(1), QColor(0xFF, 0x80, 0x80));
    EXPECT_NE(fundo(0), QColor(0xFF, 0x80, 0x80));
}

TEST_F(lista, NewProductSavedGetsTheCursorAndCancelDoesNot)
{
    for (int i = 1; i <= 4; ++i)
        insere(i, QString::number(i), QStringLiteral("PRODUTO %1").arg(i));
    TfrmConsProduto f(nullptr, 1);
    f.show();
    bool combo = false;
    // The list is opened with 1 here, and the edit form is expected to see combo mode on.
    salvaNovo(QStringLiteral("ABACAXI"), &combo);
    f.btNovo->click();
    EXPECT_TRUE(combo);
    ASSERT_EQ(f.qrConsulta->rowCount(), 5);
    EXPECT_EQ(f.valorAtual(QStringLiteral("mat_003")).toString(), QStringLiteral("ABACAXI"));
    // ABACAXI sorts before PRODUTO 1 and lands on row 0. A cursor simply reset to the top would be
    // there too, which is why a second product follows.
    EXPECT_EQ(f.linhaAtual(), 0);
    // Placed on a row that is not the first one.
    salvaNovo(QStringLiteral("ZEBRA"));
    f.btNovo->click();
    EXPECT_EQ(f.valorAtual(QStringLiteral("mat_003")).toString(), QStringLiteral("ZEBRA"));
    // ZEBRA sorts after the four PRODUTO rows and ABACAXI, so among six rows it is index 5.
    EXPECT_EQ(f.linhaAtual(), 5);
    // No answer is queued for this click, so the dialog ends as a cancel. The cursor leaves ZEBRA
    // and the row count stays at 6.
    f.btNovo->click(); // cancelled: the list's first row
    EXPECT_EQ(f.linhaAtual(), 0);
    EXPECT_EQ(f.qrConsulta->rowCount(), 6);
}

TEST_F(lista, KeysOfTheList)
{
    insere(1, QStringLiteral("1"), QStringLiteral("COCA"));
    // Set before the list opens; the button's state is then checked both before and after the
    // first key.
    exec(QStringLiteral("update empresas set utiliza_hot = false where emp_001 = 1"));
    TfrmConsProduto f(nullptr, 0);
    f.show();
    EXPECT_TRUE(f.btVincular->isVisibleTo(&f)); // visible until the first key
    f.edBusca->setText(QStringLiteral("ABC"));
    f.cxGrid1->setFocus();
    // Backspace in the grid only moves the focus to the search box, with the cursor after the
    // third letter; it must not delete the C as well.
    QTest::keyClick(f.cxGrid1, Qt::Key_Backspace);
    EXPECT_EQ(f.focusWidget(), f.edBusca);
    EXPECT_EQ(f.edBusca->cursorPosition(), 3);
    EXPECT_EQ(f.edBusca->text(), QStringLiteral("ABC"));
    f.cxGrid1->setFocus();
    // F2 goes to the same box but empties it, ready for a new search.
    QTest::keyClick(f.cxGrid1, Qt::Key_F2);
    EXPECT_EQ(f.focusWidget(), f.edBusca);
    EXPECT_TRUE(f.edBusca->text().isEmpty());
    // Enter in the grid opens the product.
    int aberto = 0;
    // The id is read while the form is still open, and Rejected closes it without saving. `aberto`
    // stays 0 if no dialog opens, so the check for 1 also proves that Enter opened one.
    dialogos.answerDialog([&](QDialog *d) {
        aberto = qobject_cast<TfrmDetalheProduto *>(d)->qrProduto.asInt(QStringLiteral("mat_001"));
        return int(QDialog::Rejected);
    });
    f.cxGrid1->setFocus();
    QTest::keyClick(f.cxGrid1, Qt::Key_Return);
    EXPECT_EQ(aberto, 1);
    // The app link button follows the company's flag.
    EXPECT_FALSE(f.btVincular->isVisibleTo(&f));
    exec(QStringLiteral("update empresas set utiliza_hot = true where emp_001 = 1"));
    TfrmConsProduto g(nullptr, 0);
    g.show();
    // The button is visible before any key whatever the flag says, so without this key press the
    // next check would prove nothing.
    QTest::keyClick(g.cxGrid1, Qt::Key_Down);
    EXPECT_TRUE(g.btVincular->isVisibleTo(&g));
    QTest::keyClick(f.cxGrid1, Qt::Key_Escape);
    EXPECT_FALSE(f.isVisible());
}

TEST_F(lista, ExportWritesTheListedRowsReadBackByAnotherReader)
{
    insere(1, QStringLiteral("10"), QStringLiteral("COCA"), "7.50");
    insere(2, QStringLiteral("20"), QStringLiteral("PÃO"), "0.35");
    // Inactive and therefore not listed, so it must be absent from the exported file.
    insere(3, QStringLiteral("30"), QStringLiteral("VELHO"), "1.00", 1, 1, 3);
    TfrmConsProduto f(nullptr, 0);
    f.show();
    f.acExportar->trigger();
    EXPECT_TRUE(dialogos.shown().isEmpty()) << dialogos.texts().join(QLatin1Char('|')).toStdString();
    // `repr` keeps text and numbers apart: '10' in quotes shows that the code was written as a
    // text cell, and 7.5 without quotes that the price is a number a spreadsheet can add up. Only
    // the first five columns are compared.
    const QString out = python(QStringLiteral("import openpyxl\nws = openpyxl.load_workbook('%1').active\n"
                                              "for r in ws.iter_rows(values_only=True): print(repr(r[:5]))")
                                   .arg(TfrmConsProduto::arquivoExportacao()));
    EXPECT_EQ(out, QStringLiteral("('Código', 'Descrição', 'Categoria', 'Un. Medida', 'Valor Venda')\n"
                                  "('10', 'COCA', 'BEBIDAS', 'UN - UNIDADE', 7.5)\n"
                                  "('20', 'PÃO', 'BEBIDAS', 'UN - UNIDADE', 0.35)\n"));
}

// ---- Duplication on the screen ----

TEST_F(lista, DuplicateProposesTheNextCodeAndPriceFieldsFollowEachOther)
{
    insere(15, QStringLiteral("15"), QStringLiteral("X-BURGER"), "20.00");
    insere(120, QStringLiteral("120"), QStringLiteral("SUCO"), "6.00");
    TfrmConsProduto l(nullptr, 0);
    l.show();
    // Everything in this block runs inside the later click on `btDuplicar`; the checks on the
    // messages and the table come after the form has closed.
    dialogos.answerDialog([&](QDialog *d) {
        auto *f = qobject_cast<TfrmProdutoDuplicar *>(d);
        f->show();
        // 121 is one above 120, which is both the highest code present and the code of the product
        // being copied.
        EXPECT_EQ(f->edCodigo->text(), QStringLiteral("121"));
        EXPECT_EQ(f->edDescricao->text(), QStringLiteral("SUCO"));
        EXPECT_EQ(f->focusWidget(), f->edDescricao);
        f->edCusto->setText(QStringLiteral("10,00"));
        f->edLucro->setText(QStringLiteral("50"));
        // `setText` does not emit Qt's `textEdited` as typing does, so the handler is called
        // directly. The margin is taken on cost: 10.00 plus 50% gives 15.00.
        f->edLucroChange();
        EXPECT_EQ(f->edVenda->text(), QStringLiteral("15,00"));
        f->edVenda->setText(QStringLiteral("12,00"));
        // The other direction: 12.00 on a cost of 10.00 is a margin of 20%. Measured against the
        // price it would be 16.67.
        f->edVendaChange();
        EXPECT_EQ(f->edLucro->text(), QStringLiteral("20,00"));
        f->edCodigo->setText(QStringLiteral("15"));
        // Code 15 belongs to X-BURGER, so the form must refuse, name that product and stay open
        // for another try.
        f->btConfirma->click(); // code in use
        f->edCodigo->setText(QStringLiteral("X2"));
        f->edDescricao->setText(QStringLiteral("SUCO DUPLO"));
        f->edEstoque->setText(QStringLiteral("5,5"));
        f->btConfirma->click();
        // Hands back the form's own result, so the list reacts to what the screen decided and not
        // to a fixed answer.
        return f->result();
    });
    l.cxGrid1->selectRow(0); // SUCO
    l.btDuplicar->click();
    EXPECT_EQ(dialogos.messages(), QStringList{QStringLiteral("Este código já foi cadastrado para o produto: \r\nX-BURGER")});
    // The row's id is 121 although the code was changed to X2: id and code are separate. In SQL a
    // null in any of the joined columns would make the whole text null, so this also proves that
    // the margin was stored.
    EXPECT_EQ(valor(QStringLiteral("select mat_004 || ' ' || mat_003 || ' ' || mat_008 || ' ' || mat_018 from materiais "
                                   "where mat_001 = 121"))
                  .toString(),
              QStringLiteral("X2 SUCO DUPLO 12.00 20.00"));
    // Typed as 5,5 with a comma and stored with three decimals.
    EXPECT_EQ(valor(QStringLiteral("select quantidade::text from setor_estoque_material where id_material = 121")).toString(),
              QStringLiteral("5.500"));
    // Two products plus one copy: the list was reloaded, and the refused attempt left no row
    // behind.
    EXPECT_EQ(l.qrConsulta->rowCount(), 3);
}

// ---- Readjustment on the screen ----

TEST_F(lista, ReadjustmentScreenFiltersEditsAndConfirms)
{
    insere(1, QStringLiteral("1"), QStringLiteral("COCA"), "20.00");
    // In another category than COCA, so it is listed only while the filter covers all of them. Its
    // price of zero stays zero under a percentage.
    insere(2, QStringLiteral("2"), QStringLiteral("ZERO"), "0.00", 1, 2);
    TfrmProdutoReajustePreco f(nullptr);
    f.show();
    EXPECT_EQ(f.cbCategoria->currentText(), QStringLiteral("(TODAS)"));
    EXPECT_FALSE(f.btEditar->isEnabled());
    // Confirming before any filter has run: the grid is still empty.
    f.btConfirma->click();
    EXPECT_EQ(dialogos.messages().value(0), QStringLiteral("Não existem dados para atualizar!"));
    f.edAjuste->setText(QStringLiteral("10"));
    f.btFiltrar->click();
    ASSERT_EQ(f.gridProdutos->rowCount(), 2);
    // With only the filter's starting choices, the sale price is the one readjusted, so its column
    // shows and the one for cost stays hidden.
    EXPECT_FALSE(f.gridProdutos->isColumnHidden(TfrmProdutoReajustePreco::ColNovaVenda));
    EXPECT_TRUE(f.gridProdutos->isColumnHidden(TfrmProdutoReajustePreco::ColNovoCusto));
    // 20.00 plus 10% is 22.00.
    EXPECT_EQ(f.gridProdutos->item(0, TfrmProdutoReajustePreco::ColNovaVenda)->text(), QStringLiteral("22,00"));
    // A ticked product proposed at 0 stops the confirmation; nothing is written.
    dialogos.clear();
    f.btConfirma->click();
    EXPECT_EQ(dialogos.messages(),
              QStringList{QStringLiteral("Não é possível atualizar os valores. Valor de venda zerado para o item:\r\nZERO")});
    // COCA's own proposal of 22.00 was valid, so its unchanged price shows that one bad row holds
    // back the good ones too.
    EXPECT_EQ(valor(QStringLiteral("select mat_008::text from materiais where mat_001 = 1")).toString(), QStringLiteral("20.00"));
    // Editing a row: a negative margin is refused, an empty value too.
    f.gridProdutos->selectRow(1);
    f.btEditar->click();
    EXPECT_TRUE(f.btSalvar->isEnabled());
    f.edMargem->setText(QStringLiteral("-1"));
    dialogos.clear();
    f.btSalvar->click();
    EXPECT_EQ(dialogos.messages(), QStringList{QStringLiteral("Valor inválido!")});
    f.edMargem->setText(QStringLiteral("0"));
    f.edValorVenda->clear();
    f.btSalvar->click();
    // The messages were not cleared after the refused margin, so this one is the second, at index
    // 1.
    EXPECT_EQ(dialogos.messages().value(1), QStringLiteral("É necessário informar todos os valores!"));
    f.edValorVenda->setText(QStringLiteral("4,00"));
    f.btSalvar->click();
    // `linhas()` runs in step with the grid: index 1 is the row selected above.
    EXPECT_EQ(f.linhas()[1].valor_venda_reajustado, Currency::fromInt(4));
    dialogos.clear();
    f.btConfirma->click();
    EXPECT_EQ(dialogos.messages(), QStringList{QStringLiteral("Valores atualizados com sucesso!")});
    // COCA has the 10% rise and ZERO the price typed by hand, so an edited row keeps its own
    // value.
    EXPECT_EQ(valor(QStringLiteral("select string_agg(mat_008::text, ' ' order by mat_001) from materiais")).toString(),
              QStringLiteral("22.00 4.00"));
    // The grid is emptied after a successful update, so a second click finds nothing to update and
    // cannot add the 10% again.
    EXPECT_EQ(f.gridProdutos->rowCount(), 0);
    // Every row unticked: nothing selected.
    f.btFiltrar->click();
    for (int i = 0; i < f.gridProdutos->rowCount(); ++i)
        f.gridProdutos->item(i, TfrmProdutoReajustePreco::ColMarca)->setCheckState(Qt::Unchecked);
    dialogos.clear();
    f.btConfirma->click();
    // Not the same message as for an empty grid: here rows are listed but none is ticked.
    EXPECT_EQ(dialogos.messages(), QStringList{QStringLiteral("Não foi selecionado nenhum registro!")});
}

TEST_F(lista, ReadjustmentCodeBoxShowsTheProductOrRefuses)
{
    insere(1, QStringLiteral("10"), QStringLiteral("COCA"), "20.00");
    insere(2, QStringLiteral("11"), QStringLiteral("FILIAL"), "20.00", 2);
    TfrmProdutoReajustePreco f(nullptr);
    f.show();
    // Code 11 exists, but in company 2, so it counts as not found and must also wipe the COCA left
    // by the case before. An empty code clears the description without any message.
    const struct {
        const char *codigo, *descricao, *mensagem;
    } casos[] = {{"10", "COCA", nullptr}, {"11", "", "Produto não encontrada(o)!"}, {"", "", nullptr}};
    for (const auto &c : casos) {
        dialogos.clear();
        f.edCodigo->setText(QString::fromLatin1(c.codigo));
        // Called directly in place of the focus leaving the box.
        f.edCodigoExit();
        EXPECT_EQ(f.lbDescricao->text(), QString::fromLatin1(c.descricao)) << c.codigo;
        EXPECT_EQ(dialogos.messages(), c.mensagem ? QStringList{QString::fromUtf8(c.mensagem)} : QStringList()) << c.codigo;
    }
    // The lookup offers the company's active products as the start of a code is typed, and fills the code.
    dialogos.answerDialog([](QDialog *d) {
        auto *b = qobject_cast<TfrmBuscaRegistro *>(d);
        // The lookup starts empty and fills as text is typed. "1" begins both 10 and 11, but 11 is
        // company 2's, so one row comes back.
        EXPECT_EQ(b->qrBusca->rowCount(), 0);
        b->cbCampoFiltro->setCurrentIndex(0);
        QTest::keyClicks(b->edBusca, QStringLiteral("1"));
        EXPECT_EQ(b->qrBusca->rowCount(), 1);
        b->btConfirmaClick();
        // The lookup reports a pick through `Tag`, so the dialog is accepted only if confirming
        // really chose a row.
        return b->Tag == 1 ? int(QDialog::Accepted) : int(QDialog::Rejected);
    });
    f.btBuscaProduto->click();
    EXPECT_EQ(f.edCodigo->text(), QStringLiteral("10"));
    EXPECT_EQ(f.lbDescricao->text(), QStringLiteral("COCA"));
}

TEST_F(lista, ReadjustmentOpensFromTheRibbonEntry)
{
    const ItemMenu i = cadastros::itemDoMenu(QStringLiteral("TfrmProdutoReajustePreco"));
    // `criaTela` hands over a bare pointer, so the test takes ownership of the screen.
    std::unique_ptr<QDialog> d(criaTela(i.tela, i.args));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Reajuste de Preço"));
    const ArgumentosTela a = cadastros::argumentos(QStringLiteral("TfrmConsProduto"));
    std::unique_ptr<QDialog> l(criaTela(QStringLiteral("TfrmConsProduto"), a));
    ASSERT_TRUE(l);
    // The number from the menu arguments must reach the list, which keeps it in `tela`.
    EXPECT_EQ(qobject_cast<TfrmConsProduto *>(l.get())->tela, a.numero);
}

// ---- Spreadsheet import ----

TEST_F(lista, ImportLoadsTheWorkbookKeepsTheListAndUpdatesPrices)
{
    insere(1, QStringLiteral("15"), QStringLiteral("X"), "10.00");
    insere(2, QStringLiteral("77"), QStringLiteral("Y"), "7.00");
    insere(3, QStringLiteral("78"), QStringLiteral("W"), "7.00");
    insere(4, QStringLiteral("15"), QStringLiteral("X FILIAL"), "10.00", 2);
    // Moves company 1's products to unit 2, so that a unit set by the import can be told from one
    // left alone.
    exec(QStringLiteral("update materiais set uni_001 = 2 where emp_001 = 1"));
    const QString arquivo = home.filePath(QStringLiteral("lista.xlsx"));
    // Shared strings from openpyxl; one inline string written into the sheet's XML afterwards.
    python(QStringLiteral(
               "import openpyxl, zipfile, shutil\n"
               "wb = openpyxl.Workbook(); ws = wb.active\n"
               "ws.append(['CODIGO','DESCRICAO','CATEGORIA','UNIDADE','QTD','VALOR','STATUS'])\n"
               "ws.append(['15','X-BURGER','LANCHES','UN ',2,12.5,'A'])\n"
               "ws.append([77,'Z - Y','BEBIDAS','UN',1,99,'A'])\n"
               "ws.append(['78','z-W','BEBIDAS','UN',1,99,'A'])\n"
               "for i in range(10): ws.append([None]*7)\n"
               "ws['A20'] = '999'; ws['B20'] = 'DEPOIS'\n"
               "wb.save('%1.tmp')\n"
               "zin = zipfile.ZipFile('%1.tmp'); zout = zipfile.ZipFile('%1', 'w', zipfile.ZIP_DEFLATED)\n"
               "for it in zin.infolist():\n"
               "    d = zin.read(it.filename)\n"
               "    if it.filename == 'xl/worksheets/sheet1.xml':\n"
               "        d = d.replace(b'</row></sheetData>', b'</row><row r=\"21\"><c r=\"A21\" t=\"inlineStr\"><is><t>INL</t></is></c></row></sheetData>')\n"
               "    zout.writestr(it, d)\n"
               "zout.close()\n")
               .arg(arquivo));
    {
        // The block destroys this screen before the next one is opened below, so the list seen
        // there can only come from the saved file.
        TFmImportadorExcel f(nullptr);
        EXPECT_EQ(f.lista().recordCount(), 0);
        EXPECT_TRUE(QFile::exists(TFmImportadorExcel::arquivoBase()));
        // Answers the file chooser that `btArquivo` opens; the answer must be waiting before the
        // click.
        dialogos.answerFile(arquivo);
        f.btArquivo->click();
        f.btCarregar->click();
        EXPECT_EQ(dialogos.messages(), QStringList{QStringLiteral("A importação foi realizada com êxito.")});
        ASSERT_EQ(f.gridProdutos->rowCount(), 3); // reading stopped at the sixth empty row
        EXPECT_EQ(f.gridProdutos->item(0, 1)->text(), QStringLiteral("X-BURGER"));
        // The numeric cell becomes the text 77, with no decimals, so that it can match a product
        // code.
        EXPECT_EQ(f.gridProdutos->item(1, 0)->text(), QStringLiteral("77"));
        EXPECT_EQ(f.gridProdutos->item(0, 5)->text(), QStringLiteral("12,50"));
        dialogos.clear();
        dialogos.answer(MsgResult::Yes);
        f.btImportar->click();
        // The question is the only message expected; a product that could not be updated would not
        // pass unnoticed here.
        EXPECT_EQ(dialogos.messages(),
                  QStringList{QStringLiteral("Esse processo vai alterar o valor de venda dos produtos com base no seu "
                                             "código!\r\n\r\nTem cereteza que deseja continuar?")});
    }
    // Code 15 takes the sheet's price and unit and stays active. The other two have descriptions
    // that begin with Z and a dash, in either case and with or without spaces: they become
    // inactive (3) and keep their price of 7.00 and unit 2, ignoring the sheet's 99.
    EXPECT_EQ(valor(QStringLiteral("select string_agg(mat_004 || ' ' || mat_008 || ' ' || uni_001 || ' ' || sit_001, ', ' "
                                   "order by mat_001) from materiais where emp_001 = 1"))
                  .toString(),
              QStringLiteral("15 12.50 1 4, 77 7.00 2 3, 78 7.00 2 3"));
    // Same code 15, but in company 2: the import matches codes within its own company only.
    EXPECT_EQ(valor(QStringLiteral("select mat_008::text from materiais where emp_001 = 2")).toString(), QStringLiteral("10.00"));
    // Reopened: the list from base.xml.
    TFmImportadorExcel g(nullptr);
    ASSERT_EQ(g.gridProdutos->rowCount(), 3);
    EXPECT_EQ(g.gridProdutos->item(2, 1)->text(), QStringLiteral("z-W"));
    EXPECT_EQ(g.linhasImportacao()[0].valor, Currency::fromString(QStringLiteral("12.5")));
}

TEST_F(lista, ImportReadsInlineStringsAndRefusesABrokenFile)
{
    const QString arquivo = home.filePath(QStringLiteral("inline.xlsx"));
    // A minimal workbook written by hand. The sheet has an unusual file name, so it must be found
    // through relationship rId7. B2 is split into two text runs to be joined as X-TUDO. C2 and E2
    // are absent, so cells have to be placed by their reference and not by counting. The second
    // file starts like a zip but isn't one.
    python(QStringLiteral(
               "import zipfile\n"
               "z = zipfile.ZipFile('%1', 'w', zipfile.ZIP_DEFLATED)\n"
               "z.writestr('xl/workbook.xml', '<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
               "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
               "<sheet name=\"P\" sheetId=\"1\" r:id=\"rId7\"/></sheets></workbook>')\n"
               "z.writestr('xl/_rels/workbook.xml.rels', '<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
               "<Relationship Id=\"rId7\" Type=\"x\" Target=\"worksheets/planilha.xml\"/></Relationships>')\n"
               "z.writestr('xl/worksheets/planilha.xml', '<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
               "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>C</t></is></c></row>"
               "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>15</t></is></c><c r=\"B2\" t=\"inlineStr\"><is><r><t>X-</t></r><r><t>TUDO</t></r></is></c>"
               "<c r=\"D2\" t=\"inlineStr\"><is><t>UN</t></is></c><c r=\"F2\"><v>8.25</v></c></row>"
               "</sheetData></worksheet>')\n"
               "z.close()\n"
               "open('%2', 'wb').write(b'PK not a workbook')\n")
               .arg(arquivo, home.filePath(QStringLiteral("quebrado.xlsx"))));
    TFmImportadorExcel f(nullptr);
    // The path is put straight into the box, with no file chooser involved.
    f.edArquivo->setText(arquivo);
    f.btCarregar->click();
    ASSERT_EQ(f.gridProdutos->rowCount(), 1);
    EXPECT_EQ(f.gridProdutos->item(0, 1)->text(), QStringLiteral("X-TUDO"));
    EXPECT_EQ(f.linhasImportacao()[0].valor, Currency::fromString(QStringLiteral("8.25")));
    dialogos.clear();
    f.edArquivo->setText(home.filePath(QStringLiteral("quebrado.xlsx")));
    f.btCarregar->click();
    ASSERT_EQ(dialogos.messages().size(), 1);
    EXPECT_TRUE(dialogos.messages()[0].startsWith(QStringLiteral("Erro: "))) << dialogos.messages()[0].toStdString();
    // The kept list is the last one loaded.
    TFmImportadorExcel g(nullptr);
    EXPECT_EQ(g.gridProdutos->rowCount(), 1);
}

// A sheet with a cell reference past the last column, or money text past what an amount holds, is refused with
// its reason and the list kept is the one loaded before.
TEST_F(lista, ImportRefusesAReferencePastTheSheetAndMoneyPastTheRange)
{
    // Builds a sheet with a header and one product of code 15; `linha2` is the XML of further
    // cells for that product's row. Both values go into one `arg` call, so a percent sign in the
    // first is not taken for a placeholder.
    const auto planilha = [this](const QString &nome, const QString &linha2) {
        const QString arquivo = home.filePath(nome);
        python(QStringLiteral(
                   "import zipfile, sys\n"
                   "z = zipfile.ZipFile('%1', 'w')\n"
                   "z.writestr('xl/workbook.xml', '<workbook xmlns:r=\"r\"><sheets><sheet name=\"P\" r:id=\"rId1\"/></sheets></workbook>')\n"
                   "z.writestr('xl/_rels/workbook.xml.rels', '<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/p.xml\"/>"
                   "</Relationships>')\n"
                   "z.writestr('xl/worksheets/p.xml', '<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>C</t></is></c>"
                   "</row><row r=\"2\"><c r=\"A2\"><v>15</v></c><c r=\"B2\" t=\"inlineStr\"><is><t>X-TUDO</t></is></c>%2</row>"
                   "</sheetData></worksheet>')\n"
                   "z.close()\n")
                   .arg(arquivo, linha2));
        return arquivo;
    };
    const QString boa = planilha(QStringLiteral("boa.xlsx"), QStringLiteral("<c r=\"F2\"><v>8.25</v></c>"));
    // Read as a column number, seven letters A make 321272407, far beyond XFD, which is column
    // 16384.
    const QString longe = planilha(QStringLiteral("longe.xlsx"), QStringLiteral("<c r=\"AAAAAAA2\"><v>8.25</v></c>"));
    // The first whole number above 922337203685477.5807, which is the largest signed 64-bit count
    // of ten-thousandths.
    const QString caro = planilha(QStringLiteral("caro.xlsx"), QStringLiteral("<c r=\"F2\"><v>922337203685478</v></c>"));
    TFmImportadorExcel f(nullptr);
    // The good file goes first, so that each refusal below has a loaded list to preserve.
    f.edArquivo->setText(boa);
    f.btCarregar->click();
    ASSERT_EQ(f.gridProdutos->rowCount(), 1);

    dialogos.clear();
    f.edArquivo->setText(longe);
    f.btCarregar->click();
    EXPECT_EQ(dialogos.messages(),
              QStringList{QStringLiteral("Erro: Planilha inválida: a referência de célula \"AAAAAAA2\" não existe numa planilha "
                                         "(colunas de A a XFD) (arquivo %1)")
                              .arg(longe)});
    EXPECT_EQ(f.gridProdutos->rowCount(), 1); // the list loaded before

    dialogos.clear();
    f.edArquivo->setText(caro);
    f.btCarregar->click();
    // The row is numbered as in the sheet, header included, so the first product is on row 2.
    EXPECT_EQ(dialogos.messages(), QStringList{QStringLiteral("Erro: valor inválido na linha 2: 922337203685478")});
    // Not half a row with no price, ready to be imported as zero: the list loaded before.
    ASSERT_EQ(f.gridProdutos->rowCount(), 1);
    EXPECT_EQ(f.linhasImportacao()[0].valor, Currency::fromCents(825));

    // Neither was saved: the kept list is the good one.
    TFmImportadorExcel g(nullptr);
    ASSERT_EQ(g.gridProdutos->rowCount(), 1);
    EXPECT_EQ(g.linhasImportacao()[0].valor, Currency::fromCents(825));
}

// ---- The delivery app's menu ----

class vincula : public lista {
protected:
    // Adds the app's token to company 1 on top of the product data, which the local product lookup
    // still needs.
    void SetUp() override
    {
        lista::SetUp();
        exec(QStringLiteral("update empresas set cliente_secret_viviv = 'tok-123' where emp_001 = 1"));
    }
};

TEST_F(vincula, MenuListedWithTheStoredTokenAsBearer)
{
    // Gives the same answer to any request, so the method, path and headers are checked on the
    // recorded request instead. The two objects have different keys on purpose.
    testsupport::FakeHttpServer servidor([](const testsupport::FakeHttpRequest &) {
        return testsupport::FakeHttpResponse::json(
            R"([{"ID_PRODUTO": 7, "nome": "Pizza", "COD_EXTERNO": "15", "preco": 30.5},
                {"ID_PRODUTO": 8, "nome": "Suco", "COD_EXTERNO": null, "ativo": true}])");
    });
    // The address is known only once the server is running, so it is set before the screen makes
    // its request.
    RecProj().BaseURL = servidor.baseUrl();
    TfrmVinculaProdutos f(nullptr);
    f.show();
    f.btListar->click();
    EXPECT_TRUE(dialogos.messages().isEmpty());
    ASSERT_EQ(servidor.requestCount(), 1);
    const testsupport::FakeHttpRequest r = servidor.requests()[0];
    EXPECT_EQ(r.method, QByteArray("GET"));
    EXPECT_EQ(r.path(), QByteArray("/admin/cardapios"));
    EXPECT_EQ(r.header("Authorization"), QByteArray("Bearer tok-123"));
    EXPECT_EQ(r.header("Accept"), QByteArray("application/json"));
    ASSERT_EQ(f.tbProdutos->rowCount(), 2);
    // The columns are the union of the keys of both objects: three shared, plus `preco` from the
    // first and `ativo` from the second.
    EXPECT_EQ(f.tbProdutos->columnCount(), 5);
    EXPECT_GE(f.coluna(QStringLiteral("ativo")), 0);
    // The boxes are filled from the first row without any click on the table.
    EXPECT_EQ(f.edIdProduto->text(), QStringLiteral("7"));
    EXPECT_EQ(f.edNome->text(), QStringLiteral("Pizza"));
    EXPECT_EQ(f.edCodExterno->text(), QStringLiteral("15"));
    EXPECT_FALSE(f.Atualizar);
    // The local product lookup: the company's active products as the start of a code is typed; the code goes
    // into the box.
    insere(1, QStringLiteral("15"), QStringLiteral("PIZZA"));
    // Its code also starts with 1, so the single row found below proves that inactive products are
    // left out.
    insere(2, QStringLiteral("16"), QStringLiteral("INATIVO"), "1.00", 1, 1, 3);
    dialogos.answerDialog([](QDialog *d) {
        auto *b = qobject_cast<TfrmBuscaRegistro *>(d);
        EXPECT_EQ(b->qrBusca->rowCount(), 0);
        b->cbCampoFiltro->setCurrentIndex(0);
        QTest::keyClicks(b->edBusca, QStringLiteral("1"));
        EXPECT_EQ(b->qrBusca->rowCount(), 1);
        b->btConfirmaClick();
        return int(QDialog::Accepted);
    });
    f.btBuscaProduto->click();
    EXPECT_EQ(f.edCodigoLocal->text(), QStringLiteral("15"));
    // After a pick the focus moves to the pairing button, so Enter or Space can go on from there.
    EXPECT_EQ(f.focusWidget(), f.btVincular);
    f.btVincular->click();
    EXPECT_TRUE(f.Atualizar);
    EXPECT_EQ(servidor.requestCount(), 1); // nothing sent by the pairing
}

TEST_F(vincula, RefusedAnswerShowsItsBodyAndAStoppedServerItsError)
{
    QString url;
    {
        // Lives only inside this block: at its end the server stops, while the base address still
        // points to it, which sets up the failure tested below.
        testsupport::FakeHttpServer servidor([](const testsupport::FakeHttpRequest &) {
            return testsupport::FakeHttpResponse::text(401, "Token inválido");
        });
        url = servidor.baseUrl();
        RecProj().BaseURL = url;
        TfrmVinculaProdutos f(nullptr);
        f.btListar->click();
        // The body of the 401 answer is shown as it came, with no prefix.
        EXPECT_EQ(dialogos.messages(), QStringList{QStringLiteral("Token inválido")});
        EXPECT_EQ(f.tbProdutos->rowCount(), 0);
    }
    dialogos.clear();
    TfrmVinculaProdutos f(nullptr);
    f.btListar->click();
    ASSERT_EQ(dialogos.messages().size(), 1);
    // The wording comes from the network layer and may differ between systems, so only its
    // presence is checked, and that the token is not part of it.
    EXPECT_FALSE(dialogos.messages()[0].isEmpty());
    EXPECT_FALSE(dialogos.messages()[0].contains(QStringLiteral("tok-123")));
    EXPECT_EQ(f.tbProdutos->rowCount(), 0);
}
