// The size, price and seller pickers, and the table screens' pickers installed by the registration.
#include "core/RegistroTelas.h"
#include "counter/Telas.h"
#include "counter/uVendaSelecaoPreco.h"
#include "counter/uVendaSelecaoTamanho.h"
#include "counter/uVendaSelecaoVendedor.h"
#include "tables/SeletoresItem.h"
#include "venda_apoio.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QTest>

#include <functional>

using namespace core;
using namespace venda;
using counter::TfrmSelecaoGrade;
using counter::TfrmVendaSelecaoPreco;
using counter::TfrmVendaSelecaoTamanho;
using counter::TfrmVendaSelecaoVendedor;

namespace {

using Acao = std::function<void(TfrmSelecaoGrade &)>;

// Moves the grid's cursor to the row and presses Enter there.
Acao enterNaLinha(int linha)
{
    // The row is captured by value, so the returned action stays valid inside the case tables
    // after this function has returned. Rows count from 0.
    return [linha](TfrmSelecaoGrade &f) {
        f.posiciona(linha);
        QTest::keyClick(f.cxGrid, Qt::Key_Return);
    };
}

Acao duploClique(int linha)
{
    // The picker must already be shown, because the click point is taken from the laid-out grid.
    return [linha](TfrmSelecaoGrade &f) {
        // Visual position 0 is translated to its model column, since the view may order columns
        // differently from the model and index() expects the model's number.
        const int coluna = f.cxGrid->horizontalHeader()->logicalIndex(0);
        const QPoint p = f.cxGrid->visualRect(f.cxGrid->model()->index(linha, coluna)).center();
        // Qt's item views report a double click only on the cell that was pressed before it, so a
        // plain click goes first. Both go to the viewport because visualRect() is in viewport
        // coordinates.
        QTest::mouseClick(f.cxGrid->viewport(), Qt::LeftButton, {}, p);
        QTest::mouseDClick(f.cxGrid->viewport(), Qt::LeftButton, {}, p);
    };
}

// Confirms whichever row the picker selected by itself, so the result proves the starting row and
// not just the button.
const Acao confirmaSemMover = [](TfrmSelecaoGrade &f) { f.btConfirmar->click(); };
const Acao esc = [](TfrmSelecaoGrade &f) { QTest::keyClick(f.cxGrid, Qt::Key_Escape); };

// Answers a picker of the given class shown through the dialog service: the row confirmed.
template <typename Picker>
std::function<int(QDialog *)> confirmaLinha(int linha)
{
    // ASSERT_NE would not compile here because it returns void from a lambda that must return int.
    // The non-fatal check is therefore followed by an explicit exit with 0, the value of
    // QDialog::Rejected.
    return [linha](QDialog *d) {
        auto *f = qobject_cast<Picker *>(d);
        EXPECT_NE(f, nullptr);
        if (!f)
            return 0;
        f->posiciona(linha);
        f->btConfirmar->click();
        return f->result();
    };
}

// Reads one field from each row in model order, so comparing the list checks the sorting and the
// row count as well as the contents.
QStringList coluna(const ResultModel *m, const QString &nome)
{
    QStringList out;
    for (int i = 0; i < m->rowCount(); ++i)
        out << m->field(i, nome).asString();
    return out;
}

// Formats with two decimals, so a zero price appears as "0.00" and remains distinguishable from a
// missing row.
QStringList valores(const ResultModel *m)
{
    QStringList out;
    for (int i = 0; i < m->rowCount(); ++i)
        out << m->field(i, QStringLiteral("valor")).asCurrency().toString(2);
    return out;
}

} // namespace

class selecao : public Fixture {};

TEST_F(selecao, SizePickerListsAllFiveSizesStartsOnTheDefaultAndReturnsTheChoice)
{
    // Rows follow the order P, M, G, GG, E: the default G is row 2, and Enter on row 3 gives "GG".
    // Esc expects Tag 0 and an empty size even though the cursor was resting on G.
    const struct {
        const char *caso;
        int produto;
        int linhaInicial;
        Acao acao;
        int tag;
        const char *tamanho;
    } casos[] = {
        {"default kept", PIZZA, 2, confirmaSemMover, 1, "G"},
        {"GG chosen with Enter", PIZZA, 2, enterNaLinha(3), 1, "GG"},
        {"a size priced 0 chosen with a double click", PIZZA, 2, duploClique(1), 1, "M"},
        {"extra size", PIZZA, 2, enterNaLinha(4), 1, "E"},
        {"Esc leaves", PIZZA, 2, esc, 0, ""},
        {"no default size starts on the first row", ARROZ, 0, confirmaSemMover, 1, "P"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        // A new picker for each case keeps the cursor, Tag and size of one case from reaching the
        // next.
        auto f = TfrmVendaSelecaoTamanho::Create(nullptr, c.produto);
        f->show();
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Seleção de Tamanho"));
        EXPECT_EQ(coluna(f->qrTamanhoMaterial, QStringLiteral("tamanho")),
                  (QStringList{"P", "M", "G", "GG", "E"}));
        // The key helpers send straight to the grid, so this separate check is what proves that a
        // user's Enter or Esc would arrive there without a click first.
        EXPECT_EQ(f->focusWidget(), f->cxGrid);
        EXPECT_EQ(f->linhaAtual(), c.linhaInicial);
        c.acao(*f);
        EXPECT_EQ(f->Tag, c.tag);
        EXPECT_EQ(f->tamanho, QString::fromLatin1(c.tamanho));
        EXPECT_FALSE(f->isVisible());
    }
    // The pickers above were opened with show(), not through the dialog service, so anything
    // recorded here would be an unexpected message.
    EXPECT_TRUE(dialogos.shown().isEmpty());

    // The company's names and the product's prices, zero prices included; 'E' reads the extra columns.
    auto f = TfrmVendaSelecaoTamanho::Create(nullptr, PIZZA);
    EXPECT_EQ(f->lbDescricao->text(), QStringLiteral("PIZZA CALABRESA"));
    EXPECT_EQ(coluna(f->qrTamanhoMaterial, QStringLiteral("desc_tamanho")),
              (QStringList{"BROTO", "MÉDIA", "GRANDE", "GIGANTE", "FAMÍLIA"}));
    EXPECT_EQ(valores(f->qrTamanhoMaterial), (QStringList{"30.00", "0.00", "45.00", "55.00", "0.00"}));
    // The header is looked up by field name, so the check does not depend on the column's position
    // in the query.
    EXPECT_EQ(f->cxGrid->model()->headerData(f->qrTamanhoMaterial->result().columnIndex(QStringLiteral("desc_tamanho")),
                                             Qt::Horizontal),
              QStringLiteral("Tamanho"));
}

TEST_F(selecao, PickersRefuseAtCreationThroughTheDialogServiceAndAbort)
{
    // Creation is wrapped in a function because each case runs it twice, once bare and once
    // guarded. The cases that change the tables can be repeated: the second delete or update
    // leaves the same state.
    const struct {
        const char *caso;
        std::function<void()> cria;
        const char *mensagem;
    } casos[] = {
        {"size picker: product of the other company", [] { TfrmVendaSelecaoTamanho::Create(nullptr, PIZZA_FILIAL); },
         "Produto não encontrado!"},
        {"size picker: company without size names",
         [] {
             db().execRaw(QStringLiteral("delete from desc_tamanho_material where id_empresa = 10"));
             TfrmVendaSelecaoTamanho::Create(nullptr, PIZZA);
         },
         "Produto não encontrado!"},
        {"price picker: product of the other company", [] { TfrmVendaSelecaoPreco::Create(nullptr, PIZZA_FILIAL); },
         "Produto não encontrado!"},
        {"price picker: no positive price", [] { TfrmVendaSelecaoPreco::Create(nullptr, BRINDE); },
         "Produto não encontrado!"},
        {"seller picker: no active seller",
         [] {
             db().execRaw(QStringLiteral("update usuarios set b_funcao_vendedor = false where sit_001 = 4"));
             TfrmVendaSelecaoVendedor::Create(nullptr);
         },
         "Não foi encontrado nenhum usuário com a função de vendedor!"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        // Two cases change the tables, so the data is set up again before each one.
        criaFixture();
        dialogos.clear();
        // Abort leaves Create itself, so the caller never receives a picker to show.
        EXPECT_THROW(c.cria(), Abort);
        // Under the handler guard the caller's action ends silently after the one message.
        dialogos.clear();
        guarded(c.cria);
        // Fatal on purpose: the lines below index the first message and need it to exist.
        ASSERT_EQ(dialogos.count(), 1);
        EXPECT_EQ(dialogos.shown()[0].text, QString::fromUtf8(c.mensagem));
        EXPECT_EQ(dialogos.shown()[0].title, QStringLiteral("Atenção"));
        EXPECT_EQ(dialogos.shown()[0].icon, MsgIcon::Warning);
    }
}

TEST_F(selecao, PricePickerOffersThePositivePricesAndConfirmsAloneWithOne)
{
    // An empty action marks the case that needs no user. REFRIGERANTE has a single price, so Tag
    // is already 1 after Create. ARROZ has three, and row 2, Atacado, yields 22.00.
    const struct {
        const char *caso;
        int produto;
        QStringList opcoes;
        bool confirmadoNaCriacao;
        Acao acao;
        int tag;
        const char *valor;
    } casos[] = {
        {"only a cash price", REFRIGERANTE, {"A vista"}, true, nullptr, 1, "6.50"},
        {"Atacado chosen", ARROZ, {"A vista", "A prazo", "Atacado"}, false, enterNaLinha(2), 1, "22.00"},
        {"A prazo chosen with a double click", ARROZ, {"A vista", "A prazo", "Atacado"}, false, duploClique(1), 1, "27.50"},
        {"first row confirmed", ARROZ, {"A vista", "A prazo", "Atacado"}, false, confirmaSemMover, 1, "25.90"},
        {"Esc leaves", ARROZ, {"A vista", "A prazo", "Atacado"}, false, esc, 0, "0.00"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        auto f = TfrmVendaSelecaoPreco::Create(nullptr, c.produto);
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Seleção de preço de venda"));
        EXPECT_EQ(coluna(f->qrTamanhoMaterial, QStringLiteral("descricao")), c.opcoes);
        // Checked before any show() or key press, so a Tag of 1 here can only come from Create.
        EXPECT_EQ(f->Tag == 1, c.confirmadoNaCriacao);
        if (c.acao) {
            f->show();
            EXPECT_EQ(f->focusWidget(), f->cxGrid);
            c.acao(*f);
        }
        // Covers both paths: the picker that confirmed alone never became visible, and the others
        // closed after the action.
        EXPECT_FALSE(f->isVisible());
        EXPECT_EQ(f->Tag, c.tag);
        EXPECT_EQ(f->valor.toString(), QString::fromLatin1(c.valor));
    }
    EXPECT_TRUE(dialogos.shown().isEmpty());
}

TEST_F(selecao, SellerPickerListsActiveSellersAndStartsOnTheLoggedSeller)
{
    // With Carla logged in the cursor starts on row 1; Ana is not in the list, so it falls to row
    // 0. In the Esc case Bruno is highlighted, yet id 0 and an empty name are expected:
    // highlighting alone chooses nobody.
    const struct {
        const char *caso;
        int logado;
        int linhaInicial;
        Acao acao;
        int tag;
        int id;
        const char *nome;
    } casos[] = {
        {"logged seller", CARLA, 1, confirmaSemMover, 1, CARLA, "Carla"},
        {"logged user is no seller", ANA, 0, confirmaSemMover, 1, BRUNO, "Bruno"},
        {"other seller chosen", CARLA, 1, enterNaLinha(0), 1, BRUNO, "Bruno"},
        {"Esc leaves", BRUNO, 0, esc, 0, 0, ""},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        // Must be set before Create, which takes no seller argument; the starting row follows this
        // shared value.
        RecProj().iUsuario = c.logado;
        auto f = TfrmVendaSelecaoVendedor::Create(nullptr);
        f->show();
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Seleção de Vendedor"));
        EXPECT_EQ(coluna(f->qrVendedor, QStringLiteral("nome")), (QStringList{"Bruno", "Carla"})); // Dani is inactive
        EXPECT_EQ(f->linhaAtual(), c.linhaInicial);
        c.acao(*f);
        EXPECT_EQ(f->Tag, c.tag);
        EXPECT_EQ(f->id_usuario, c.id);
        EXPECT_EQ(f->nome_usuario, QString::fromLatin1(c.nome));
    }
}

TEST_F(selecao, RegistrationInstallsTheRealPickersForTheTableScreens)
{
    // Has to run first, as it puts the real pickers behind seletorTamanho() and seletorPreco().
    counter::registraTelas();
    // Size: shown, GG chosen.
    dialogos.answerDialog(confirmaLinha<TfrmVendaSelecaoTamanho>(3));
    const tables::TamanhoEscolhido t = tables::seletorTamanho().TfrmVendaSelecaoTamanho(nullptr, PIZZA);
    EXPECT_EQ(t.Tag, 1);
    EXPECT_EQ(t.tamanho, QStringLiteral("GG"));
    // Price: one price comes back without a dialog; three are shown.
    const tables::PrecoEscolhido um = tables::seletorPreco().TfrmVendaSelecaoPreco(nullptr, REFRIGERANTE);
    EXPECT_EQ(um.Tag, 1);
    EXPECT_EQ(um.valor, Currency::fromString(QStringLiteral("6.50")));
    // Still the one size dialog: the single price was returned without adding to the count.
    EXPECT_EQ(dialogos.count(), 1);
    dialogos.answerDialog(confirmaLinha<TfrmVendaSelecaoPreco>(2));
    const tables::PrecoEscolhido tres = tables::seletorPreco().TfrmVendaSelecaoPreco(nullptr, ARROZ);
    EXPECT_EQ(tres.Tag, 1);
    EXPECT_EQ(tres.valor, Currency::fromString(QStringLiteral("22.00")));
    ASSERT_EQ(dialogos.count(), 2);
    EXPECT_EQ(dialogos.shown()[0].className, QStringLiteral("counter::TfrmVendaSelecaoTamanho"));
    EXPECT_EQ(dialogos.shown()[1].className, QStringLiteral("counter::TfrmVendaSelecaoPreco"));
    // A dialog left gives mark 0 and no value; a refusal stops the caller's step.
    const tables::PrecoEscolhido deixado = tables::seletorPreco().TfrmVendaSelecaoPreco(nullptr, ARROZ);
    // No answer was queued for this third dialog, so it ends unconfirmed, and the caller must test
    // Tag before using the value.
    EXPECT_EQ(deixado.Tag, 0);
    EXPECT_TRUE(deixado.valor.isZero());
    dialogos.clear();
    EXPECT_THROW(tables::seletorTamanho().TfrmVendaSelecaoTamanho(nullptr, PIZZA_FILIAL), Abort);
    EXPECT_EQ(dialogos.texts(), QStringList{QStringLiteral("Produto não encontrado!")});

    // Without an installed picker the table screens are told the option is not available.
    tables::instalaSeletorTamanho(nullptr);
    tables::instalaSeletorPreco(nullptr);
    dialogos.clear();
    // The accessor can still be called after a null install; the refusal comes from the picker
    // call, as one message followed by Abort.
    EXPECT_THROW(tables::seletorTamanho().TfrmVendaSelecaoTamanho(nullptr, PIZZA), Abort);
    EXPECT_THROW(tables::seletorPreco().TfrmVendaSelecaoPreco(nullptr, ARROZ), Abort);
    EXPECT_EQ(dialogos.texts(), (QStringList{textoTelaIndisponivel(), textoTelaIndisponivel()}));
}
