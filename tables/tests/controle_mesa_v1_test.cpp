// The older table map driven headless: held items with the waiter's password, the send with its three
// answers, the guard on leaving a sale, the refresh held back, the grid, scale labels, typed prices, the
// programmable keyboard, direct-mode grouping, the discount password, the cash drawer, an unknown code and the
// service charge the map shows against the one the closing takes.
#include "tables/uControleMesaV1.h"

#include "mesa_apoio.h"
#include "core/Database.h"
#include "core/RegistroTelas.h"
#include "core/uConfirmacaoSenha.h"
#include "platform/DAZuEscPos.h"
#include "platform/DAZuInStore.h"
#include "settings_print/ChavesConfiguracao.h"
#include "tables/Telas.h"
#include "tables/uControleMesaFechamento.h"
#include "tables/uControleMesaImpressaoCozinha.h"
#include "tables/uFechamentoMesaComanda.h"
#include "testsupport/ComposicaoFracionadoRoteirizada.h"
#include "testsupport/FakeBalanca.h"
#include "testsupport/TestDatabase.h"
#include "tables/uControleMesaItensAcoes.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QTest>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QTimer>
#include <QTreeWidget>

#include <memory>

using namespace mesa;
namespace chaves = settings_print::chaves;
using core::MsgResult;
using tables::TfrmControleMesaV1;

namespace {

// A label of the width rule: first digit 2, four product digits, seven value digits and the check digit.
QString etiqueta(const char *produto, const char *valor)
{
    // For product 0123 and value 0001500 the twelve digits are 201230001500, and the check digit
    // brings the label to the thirteen that SetUp stores as the label width.
    const QString doze = QStringLiteral("2") + QLatin1String(produto) + QLatin1String(valor);
    return doze + QString::number(platform::DigitoEAN13(doze));
}

// Each test starts with sale 400 open on table 1, whose row id is 11, and with the small product
// set that SetUp writes. The helpers drive the screen through its own handlers, while the checks
// mostly read the database, so a test sees what was really stored.
class MapaV1 : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // Units are inserted before the materials that refer to them, and deleted after them. The
        // products differ on purpose: 123 is sold by the kilo, 126 by the unit, 125 has a price of
        // zero and 127 demands a typed price. The typed code is mat_004, so 500 finds product 101
        // and 9123 finds product 123.
        db().execRaw(QStringLiteral(
            "update usuarios set b_acesso_venda_mesa = true, b_acesso_venda_comanda = true where usu_001 = 1; "
            "update usuarios set b_permite_reimpressao_mesa_comanda = true, b_permite_desconto_item_mesa_comanda = true "
            " where usu_001 = 3; "
            "delete from promocao; delete from teclados_teclas; delete from materiais where emp_001 = 10; "
            "delete from unidades where emp_001 = 10; "
            "insert into unidades (uni_001, emp_001, uni_002, uni_003) values (1, 10, 'UNIDADE', 'UN'), (2, 10, 'QUILO', 'KG'); "
            "insert into materiais (mat_001, emp_001, mat_003, mat_004, mat_008, sit_001, mat_021, uni_001) values "
            " (101, 10, 'REFRIGERANTE', '500', 5.00, 4, 3, 1), (123, 10, 'BUFFET', '9123', 20.00, 4, 2, 2), "
            " (125, 10, 'SEM PRECO', '9125', 0, 4, 0, 2), (126, 10, 'PAO', '9126', 0.50, 4, 0, 1); "
            "insert into materiais (mat_001, emp_001, mat_003, mat_004, mat_008, sit_001, b_exige_alterar_preco_venda) values "
            " (127, 10, 'DIVERSOS', '777', 1.00, 4, true);"));
        chaves::CKVENDERSEMESTOQUE.gravar(true);
        // These three values describe the label that etiqueta builds: thirteen digits, four of
        // them for the product, starting with 2. Change them together with that function or the
        // scale label test stops reading its labels.
        chaves::EDBALANCALARGURACODIGOBARRAS.gravar(13);
        chaves::EDBALANCALARGURACODIGOPRODUTO.gravar(4);
        chaves::EDBALANCACODIGOBARRASDIGITOINICIAL.gravar(2);
        insereVenda(400, QStringLiteral("M"), 11, 8);
        // The registry is emptied before the screens are registered, so entries left by another
        // test cannot mix with these. TearDown empties it again before the base fixture is taken
        // down.
        core::limpaRegistroTelas();
        tables::registraTelas();
    }
    void TearDown() override
    {
        core::limpaRegistroTelas();
        Fixture::TearDown();
    }
    std::unique_ptr<TfrmControleMesaV1> abre(const QString &tipo = QStringLiteral("M"))
    {
        auto f = std::make_unique<TfrmControleMesaV1>(nullptr, tipo);
        // With the timer stopped, a refresh from it happens just when a test calls Timer1Timer, so
        // no result depends on how long the test takes.
        f->Timer1->stop();
        return f;
    }
    static int linhaDe(const TfrmControleMesaV1 &f, int numero)
    {
        // Returns the position in the current list, or -1 when the number is not there. Callers
        // use the result directly as an index, so the table asked for must be on the map.
        for (int i = 0; i < f.linhas().size(); ++i)
            if (f.linhas()[i].nro_mesa == numero)
                return i;
        return -1;
    }
    static void clica(TfrmControleMesaV1 &f, int numero)
    {
        // The row is looked up by table number at the moment of the click, so tests do not depend
        // on the order of the list and still hit the right table after a refresh.
        core::guarded([&] { f.DBCtrlGrid1Click(linhaDe(f, numero)); });
    }
    static void digita(TfrmControleMesaV1 &f, const QString &codigo)
    {
        // Setting the text sends no key or focus events, so the exit handler is called by hand.
        // This lets most tests run without showing the window.
        f.edCodProduto->setText(codigo);
        core::guarded([&] { f.edCodProdutoExit(); });
    }
    // Counts rows in the database and not on the screen. In held mode it stays at 0 while
    // retidos() already has items, and that difference is what many tests check.
    static int itensGravados() { return valor(QStringLiteral("select count(*) from vendaitem where ven_001 = 400")).toInt(); }

    // Held mode on table 1 with three items after one waiter's password.
    std::unique_ptr<TfrmControleMesaV1> tresRetidos()
    {
        // Stored before the screen is created, so the map is built with the waiter requirement
        // already on.
        chaves::CKEXIGIRGARCOMLANCARITEM.gravar(true);
        auto f = abre();
        clica(*f, 1);
        // A single password answer is queued for three codes. The second and third must go in
        // under the waiter already identified, as no further answer is waiting for them.
        respondeSenha(dialogos, QStringLiteral("PEDRO"), QStringLiteral("ped"));
        digita(*f, QStringLiteral("500"));
        digita(*f, QStringLiteral("500"));
        digita(*f, QStringLiteral("9123"));
        return f;
    }
};

TEST_F(MapaV1, HeldItemsAfterOnePasswordReachTheSaleOnlyWithTheSendWhichMarksThemToPrint)
{
    auto f = tresRetidos();
    EXPECT_EQ(f->id_garcom_selecionado, GARCOM);
    // The two entries of code 500 stay as separate held items, which gives three and not two. None
    // of them is in vendaitem yet.
    ASSERT_EQ(f->retidos().visiveis().size(), 3);
    EXPECT_EQ(itensGravados(), 0);
    EXPECT_TRUE(f->bLancandoItens);

    dialogos.answer(MsgResult::Yes);
    core::guarded([&] { f->acEnviarCozinhaExecute(true); });
    // The rows keep the order and numbers they had while held. The last column is S because the
    // send was answered with Yes; answering No leaves N, as a later test shows.
    EXPECT_EQ(linhas(QStringLiteral("select ite_001, mat_001, gar_001, ite_011 from vendaitem where ven_001 = 400 order by ite_001")),
              QStringLiteral("1|101|2|S;2|101|2|S;3|123|2|S"));
    EXPECT_FALSE(f->bLancandoItens);
    EXPECT_TRUE(f->bInsereItem1);
    // 5.00 + 5.00 + 20.00 = 30.00, so the send also brings the total stored on the sale up to
    // date.
    EXPECT_EQ(linhas(QStringLiteral("select ven_009 from venda where ven_001 = 400")), QStringLiteral("30.00"));
}

TEST_F(MapaV1, ARefusedSendShowsTheDatabasesMessageAndKeepsEverythingHeld)
{
    auto f = tresRetidos();
    // The trigger lets both rows of product 101 through and raises on product 123. Finding no rows
    // afterwards therefore shows that the send is all or nothing: items accepted before the
    // failure are not left behind.
    db().execRaw(QStringLiteral(
        "create or replace function pg_temp.recusa() returns trigger language plpgsql as $$ "
        " begin if new.mat_001 = 123 then raise exception 'item recusado'; end if; return new; end $$; "
        "create trigger recusa_item before insert on vendaitem for each row execute function pg_temp.recusa();"));
    dialogos.answer(MsgResult::Yes);
    core::guarded([&] { f->acEnviarCozinhaExecute(true); });
    // The trigger is removed before the checks, so it does not stay on vendaitem after this test
    // has made its point.
    db().execRaw(QStringLiteral("drop trigger recusa_item on vendaitem;"));
    EXPECT_EQ(itensGravados(), 0);
    EXPECT_EQ(f->retidos().visiveis().size(), 3);
    EXPECT_TRUE(f->bLancandoItens);
    bool detalhe = false;
    // The database's words may appear as the main text or in the details of a message, so either
    // place satisfies the test.
    for (const testsupport::ShownDialog &d : dialogos.shown())
        detalhe = detalhe || d.details.contains(QStringLiteral("item recusado")) || d.text.contains(QStringLiteral("item recusado"));
    EXPECT_TRUE(detalhe);
}

TEST_F(MapaV1, ARefreshAfterAnotherActionKeepsTheHeldItems)
{
    auto f = tresRetidos();
    // The reservation dialog is turned down, so nothing is reserved. What counts is that passing
    // through another action neither empties the held list nor ends the entry state.
    dialogos.answerDialog([](QDialog *) { return int(QDialog::Rejected); });
    core::guarded([&] { f->acReservarMesaExecute(); });
    EXPECT_EQ(f->retidos().visiveis().size(), 3);
    EXPECT_TRUE(f->bLancandoItens);
}

TEST_F(MapaV1, CancellingOnePartOfAHeldFractionThroughTheDialogDropsTheGroupFromTheSend)
{
    auto f = tresRetidos();
    testsupport::ComposicaoFracionadoRoteirizada composicao;
    tables::ItemFracionado a, b;
    a.nro_item = 1;
    a.id_material = 123;
    a.descricao = QStringLiteral("BUFFET");
    // Each part is half a unit, priced from its own product: 0.5 x 20.00 = 10.00 and 0.5 x 5.00 =
    // 2.50.
    a.quantidade = b.quantidade = core::Quantity::fromString(QStringLiteral("0.5"));
    a.valor_unit = core::Currency::fromInt(20);
    a.valor_fracionado = core::Currency::fromInt(10);
    b.nro_item = 2;
    b.id_material = 101;
    b.descricao = QStringLiteral("REFRIGERANTE");
    b.valor_unit = core::Currency::fromInt(5);
    b.valor_fracionado = core::Currency::fromString(QStringLiteral("2.50"));
    // The scripted composition hands over these two parts in place of a user filling in the
    // dialog, so it has to be loaded before the action runs.
    composicao.confirma({a, b});
    core::guarded([&] { f->acInsereProdutoFracionadoExecute(); });
    // Three items were already held and the composition adds one for each part, so the parts take
    // numbers 4 and 5.
    ASSERT_EQ(f->retidos().visiveis().size(), 5);

    // The second part is chosen and cancelled; the dialog asks about the whole composition.
    dialogos.answerDialog([](QDialog *d) {
        auto *acoes = static_cast<tables::TfrmControleMesaItensAcoes *>(d);
        // Positions count from zero, so 4 is the fifth row, the second half of the composition.
        // The cast is unchecked and relies on this being the first dialog the cancel action opens.
        acoes->posiciona(4);
        acoes->btConfirmaClick();
        return acoes->result();
    });
    dialogos.answer(MsgResult::Yes);
    core::guarded([&] { f->acCancelaItemExecute(); });
    QList<int> vistos;
    for (const tables::ItemRetido &i : f->retidos().visiveis())
        vistos << i.nro_item;
    // One part was chosen, yet both 4 and 5 are gone. A fraction has to leave as a whole, because
    // half a composition could not be sold by itself.
    EXPECT_EQ(vistos, (QList<int>{1, 2, 3}));

    dialogos.answer(MsgResult::Yes);
    core::guarded([&] { f->acEnviarCozinhaExecute(true); });
    // The send writes what is still held, so the cancelled parts must not reach the sale and the
    // first three keep their numbers.
    EXPECT_EQ(linhas(QStringLiteral("select string_agg(ite_001::text, ',' order by ite_001) from vendaitem where ven_001 = 400")),
              QStringLiteral("1,2,3"));
}

TEST_F(MapaV1, ADirectFractionalItemCarriesTheProposedWaiter)
{
    auto f = abre();
    clica(*f, 1);
    testsupport::ComposicaoFracionadoRoteirizada composicao;
    tables::ItemFracionado a, b;
    a.nro_item = 1;
    a.id_material = 123;
    a.quantidade = b.quantidade = core::Quantity::fromString(QStringLiteral("0.5"));
    a.valor_unit = core::Currency::fromInt(20);
    a.valor_fracionado = core::Currency::fromInt(10);
    b.nro_item = 2;
    b.id_material = 101;
    b.valor_unit = core::Currency::fromInt(5);
    b.valor_fracionado = core::Currency::fromString(QStringLiteral("2.50"));
    composicao.confirma({a, b});
    core::guarded([&] { f->acInsereProdutoFracionadoExecute(); });
    // The waiter requirement is off here and no password is queued, yet both rows carry waiter 2.
    // They also share the value 1 in item_fracionado, which keeps the two halves together.
    EXPECT_EQ(linhas(QStringLiteral("select ite_001, mat_001, gar_001, item_fracionado from vendaitem where ven_001 = 400 "
                                    "order by ite_001")),
              QStringLiteral("1|123|2|1;2|101|2|1"));
    // The list on the screen must show both parts too, so it is reloaded or extended after the
    // direct insert.
    EXPECT_EQ(f->qrVendaItem().size(), 2);
}

TEST_F(MapaV1, SendingWithCancelKeepsTheItemsHeld)
{
    auto f = tresRetidos();
    // Cancel differs from No: it gives up the send itself, so nothing is written and the entry can
    // go on from where it was.
    dialogos.answer(MsgResult::Cancel);
    core::guarded([&] { f->acEnviarCozinhaExecute(true); });
    EXPECT_EQ(itensGravados(), 0);
    EXPECT_EQ(f->retidos().visiveis().size(), 3);
    EXPECT_TRUE(f->bLancandoItens);
}

TEST_F(MapaV1, SendingWithNoOpensTheSelectionOverTheHeldItemsBeforeWritingWithoutMarks)
{
    auto f = tresRetidos();
    // The answers are used up in the order they are queued: No to the question, then the
    // supervisor's password, then the selection dialog. Another order would hand an answer to the
    // wrong dialog.
    dialogos.answer(MsgResult::No);
    respondeSenha(dialogos, QStringLiteral("SARA"), QStringLiteral("sup"));
    // Both start at -1, so a selection that never opens, or a dialog of another type, cannot pass
    // for a correct count.
    int itensNaSelecao = -1, gravadosNaSelecao = -1;
    dialogos.answerDialog([&](QDialog *d) {
        auto *s = dynamic_cast<tables::TfrmControleMesaImpressaoCozinha *>(d);
        itensNaSelecao = s ? int(s->cdsVendaItem.size()) : -1;
        // Counted while the dialog is open, since this is the one moment that shows the selection
        // works on held items that are not yet in the database.
        gravadosNaSelecao = itensGravados();
        return int(QDialog::Rejected);
    });
    core::guarded([&] { f->acEnviarCozinhaExecute(true); });
    EXPECT_EQ(itensNaSelecao, 3);
    EXPECT_EQ(gravadosNaSelecao, 0);
    // The selection was rejected, but the three items are written all the same. Refusing it
    // affects the printing marks, which stay at N, and not the sale.
    EXPECT_EQ(linhas(QStringLiteral("select string_agg(ite_011, '' order by ite_001) from vendaitem where ven_001 = 400")),
              QStringLiteral("NNN"));
}

TEST_F(MapaV1, LeavingASaleWithHeldItemsAsksNoDiscardsThemAndCancelKeepsTheRow)
{
    auto f = tresRetidos();
    // The position is kept to prove that Cancel leaves the same row current even though the click
    // was on table 3.
    const int antes = f->linhaAtual();

    dialogos.answer(MsgResult::Cancel);
    clica(*f, 3);
    EXPECT_EQ(f->linhaAtual(), antes);
    EXPECT_EQ(f->retidos().visiveis().size(), 3);
    EXPECT_TRUE(mensagens(dialogos).contains(
        QStringLiteral("Os itens adicionados ainda não foram lançados, gostaria de lançá-los agora?")));

    // With No the move goes ahead and the held items are dropped: the count in the database stays
    // at 0 and the entry state ends.
    dialogos.answer(MsgResult::No);
    clica(*f, 3);
    EXPECT_EQ(f->linhas()[f->linhaAtual()].nro_mesa, 3);
    EXPECT_EQ(itensGravados(), 0);
    EXPECT_FALSE(f->bLancandoItens);
}

TEST_F(MapaV1, TypingTheSameNumberAgainOrCancellingAKindChangeKeepsTheHeldItems)
{
    auto f = tresRetidos();
    // Table 1 is already the current one, so typing its number is not leaving the sale. No answer
    // is queued, because no question is expected.
    f->edMesa->setText(QStringLiteral("1"));
    core::guarded([&] { f->edMesaExit(); });
    EXPECT_EQ(f->retidos().visiveis().size(), 3);
    EXPECT_TRUE(f->bLancandoItens);

    dialogos.answer(MsgResult::Cancel);
    // The click has already moved the radio button when the question appears. After Cancel the
    // button must be set back to the table kind, or the screen would show one kind while
    // tipo_venda says another.
    f->rbComanda->click();
    EXPECT_TRUE(f->rbMesa->isChecked());
    EXPECT_EQ(f->tipo_venda, QStringLiteral("M"));
    EXPECT_EQ(f->retidos().visiveis().size(), 3);
}

TEST_F(MapaV1, KeysDriveThePanelAndTheSend)
{
    auto f = tresRetidos();
    // Focus and key events need a visible, active window, so this test shows the map where the
    // others call its handlers directly.
    f->show();
    QApplication::setActiveWindow(f.get());
    f->edObservacaoItem->setFocus();
    // Lets pending focus events run before the check. The note field is given the focus, but it
    // has to end up in the code field.
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), f->edCodProduto);

    f->edCodProduto->setFocus();
    QTest::keyClicks(f->edCodProduto, QStringLiteral("500"));
    QTest::keyClick(f->edCodProduto, Qt::Key_Return);
    // The fourth item goes in with Return and without a new password, since the waiter was
    // identified for the first three.
    EXPECT_EQ(f->retidos().visiveis().size(), 4);
    dialogos.answer(MsgResult::Yes);
    // F7 is pressed inside the code field, so the send has to work without moving the focus. It
    // writes the three earlier items and the one typed here.
    QTest::keyClick(f->edCodProduto, Qt::Key_F7);
    EXPECT_EQ(itensGravados(), 4);
}

TEST_F(MapaV1, NoRefreshRunsWhileItemsAreHeld)
{
    auto f = tresRetidos();
    // Status 8 marks an open sale, so this counts the open tables the map currently shows, which
    // may lag behind the database.
    const auto contaAbertas = [&] {
        int n = 0;
        for (const tables::LinhaVendaAberta &l : f->linhas())
            n += l.status == 8 ? 1 : 0;
        return n;
    };
    // Opened straight in the database on table 5, as another terminal would do, so the map can
    // learn of it only through a refresh.
    insereVenda(401, QStringLiteral("M"), 15, 8);
    f->Timer1Timer();
    // The refresh is skipped while items are held, so the map still shows just sale 400. Once the
    // send has emptied the held list, the same call finds both sales.
    EXPECT_EQ(contaAbertas(), 1);
    dialogos.answer(MsgResult::Yes);
    core::guarded([&] { f->acEnviarCozinhaExecute(true); });
    f->Timer1Timer();
    EXPECT_EQ(contaAbertas(), 2);
}

TEST_F(MapaV1, AFreeTablesNumberOpensItAtOnceAndTheGridFitsItsSize)
{
    auto f = abre();
    f->edMesa->setText(QStringLiteral("2"));
    core::guarded([&] { f->edMesaExit(); });
    // A free table needs no confirmation, so an empty dialog list is part of the result. Any text
    // that did appear is printed with the failure.
    EXPECT_TRUE(dialogos.shown().empty()) << mensagens(dialogos).join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(valor(QStringLiteral("select sit_001 from venda where ven_025 = 12 and emp_001 = 10")).toInt(), 8);
    EXPECT_EQ(f->linhas()[f->linhaAtual()].nro_mesa, 2);

    f->DBCtrlGrid1->resize(520, 350);
    // A widget that is not shown gets no resize event right away, so the fitting is called by hand
    // after the size is set.
    f->AjustaGrade();
    EXPECT_EQ(f->ajuste().colunas, 4);
    EXPECT_EQ(f->ajuste().linhas, 3);
}

TEST_F(MapaV1, ScaleLabelsReadWeightPriceAndUnitProducts)
{
    chaves::RBCODBARRAPESO.gravar(true);
    {
        auto f = abre();
        clica(*f, 1);
        // In weight mode the value of a product sold by the kilo is in grams, so 0001500 becomes
        // 1.500. For a product sold by the unit the same digits are a count, so 0000003 becomes
        // 3.000. The label carries mat_001, here 0123, and not the typed code 9123.
        digita(*f, etiqueta("0123", "0001500"));
        digita(*f, etiqueta("0126", "0000003"));
    }
    EXPECT_EQ(linhas(QStringLiteral("select mat_001, ite_002 from vendaitem where ven_001 = 400 order by ite_001")),
              QStringLiteral("123|1.500;126|3.000"));

    // With the setting off the label holds a price, and the quantity has to come from dividing it
    // by the product's price. Product 125 costs zero, so no quantity can be worked out and the
    // item is refused. The two rows counted below are from the first half.
    chaves::RBCODBARRAPESO.gravar(false);
    auto f = abre();
    clica(*f, 1);
    digita(*f, etiqueta("0125", "0001000"));
    EXPECT_EQ(mensagens(dialogos), QStringList{QStringLiteral("Erro ao calcular quantidade!")});
    EXPECT_EQ(itensGravados(), 2);
}

TEST_F(MapaV1, ACodeTypedOnAReservedTableAsksThenOpensItAndInsertsTheItem)
{
    auto f = abre();
    clica(*f, 3);
    // No must leave everything as it was: one question is asked, and no sale is created for table
    // 3, whose row id is 13.
    dialogos.answer(MsgResult::No);
    digita(*f, QStringLiteral("500"));
    EXPECT_EQ(mensagens(dialogos),
              QStringList{QStringLiteral("A mesa encontra-se reservada, gostaria de abrir a mesa mesmo assim?")});
    EXPECT_TRUE(valor(QStringLiteral("select count(*) from venda where ven_025 = 13")).toInt() == 0);

    // Clearing the record makes the next count cover the second attempt alone.
    dialogos.clear();
    dialogos.answer(MsgResult::Yes);
    digita(*f, QStringLiteral("500"));
    EXPECT_EQ(mensagens(dialogos).size(), 1);
    // One Yes both opens the table and inserts the product, so the code that led to the question
    // is not lost and need not be typed again.
    EXPECT_EQ(linhas(QStringLiteral("select v.sit_001, i.mat_001 from venda v join vendaitem i on i.ven_001 = v.ven_001 "
                                    "and i.emp_001 = v.emp_001 where v.ven_025 = 13")),
              QStringLiteral("8|101"));
}

TEST_F(MapaV1, AWeighedProductTakesTheScalesWeightLessItsTare)
{
    testsupport::FakeBalanca balanca;
    // The scale settings are stored before the map is created, and the port is the one the fake
    // scale offers.
    chaves::CKUTILIZABALANCA.gravar(true);
    chaves::CBBALANCAMODELO.gravar(1);
    chaves::CBBALANCAPORTASERIAL.gravar(balanca.porta());
    chaves::EDBALANCATIMEOUT.gravar(30000); // answered at once; room on a loaded machine
    db().exec(QStringLiteral("update materiais set b_peso_balanca = true, tara_balanca = 0.150 where mat_001 = 123"));
    auto f = abre();
    clica(*f, 1);
    // The fake scale reports 452 grams. Less the tare of 0.150 this gives 0.452 - 0.150 = 0.302,
    // the quantity stored.
    balanca.responde(testsupport::FakeBalanca::Modo::Peso, 452);
    digita(*f, QStringLiteral("9123"));
    EXPECT_EQ(linhas(QStringLiteral("select mat_001, ite_002 from vendaitem where ven_001 = 400")), QStringLiteral("123|0.302"));

    // An overweight answer carries no usable weight, so nothing is inserted and the count stays at
    // the one earlier row. The code field is emptied, ready for another try.
    balanca.responde(testsupport::FakeBalanca::Modo::Sobrepeso, 0);
    digita(*f, QStringLiteral("9123"));
    EXPECT_EQ(itensGravados(), 1);
    EXPECT_EQ(mensagens(dialogos), QStringList{QStringLiteral("Não foi possível obter o peso da balança. Detalhes:\r\nSobrepeso")});
    EXPECT_TRUE(f->edCodProduto->text().isEmpty());
}

TEST_F(MapaV1, AProductNeedingATypedPriceWaitsForInserirItem)
{
    auto f = abre();
    clica(*f, 1);
    digita(*f, QStringLiteral("777"));
    // The product was found and is kept in qrBuscaItem, but its price must be typed first, so the
    // insert waits for btInserirClick.
    ASSERT_TRUE(f->qrBuscaItem().has_value());
    EXPECT_EQ(itensGravados(), 0);
    EXPECT_TRUE(f->edValor->isEnabled());
    f->edValor->setText(QStringLiteral("7,50"));
    core::guarded([&] { f->btInserirClick(); });
    EXPECT_EQ(linhas(QStringLiteral("select mat_001, ite_003 from vendaitem where ven_001 = 400")), QStringLiteral("127|7.5000"));
}

// A letter, a point for a comma or a number above the field's maximum in "Qtde." or "Valor" is refused at
// "Inserir item" naming the field, and nothing is inserted; the text stays as typed.
TEST_F(MapaV1, AQuantityOrPriceThatDoesNotReadIsRefusedNamingTheField)
{
    auto f = abre();
    clica(*f, 1);
    digita(*f, QStringLiteral("777"));
    ASSERT_TRUE(f->qrBuscaItem().has_value());
    // The point is a thousands separator here, so 1.5 does not read, while 100.000.000 does and is
    // refused for its size instead. 1000000 is one above the limit of 999.999.
    const struct {
        const char *qtd, *valor, *mensagem;
    } casos[] = {
        {"abc", "7,50", "\"abc\" não é um valor válido para \"Qtde.\""},
        {"1.5", "7,50", "\"1.5\" não é um valor válido para \"Qtde.\""},
        {"1000000", "7,50", "\"Qtde.\" aceita no máximo 999.999."},
        {"2", "x", "\"x\" não é um valor válido para \"Valor\""},
        {"2", "100.000.000", "\"Valor\" aceita no máximo 99.999.999."},
    };
    for (const auto &k : casos) {
        SCOPED_TRACE(std::string(k.qtd) + " x " + k.valor);
        f->edQuantidade->setText(QLatin1String(k.qtd));
        f->edValor->setText(QLatin1String(k.valor));
        // Cleared for every case, so the check for exactly one message is not upset by the case
        // before.
        dialogos.clear();
        core::guarded([&] { f->btInserirClick(); });
        ASSERT_EQ(mensagens(dialogos).size(), 1);
        EXPECT_TRUE(mensagens(dialogos)[0].startsWith(QString::fromUtf8(k.mensagem))) << mensagens(dialogos)[0].toStdString();
        EXPECT_EQ(f->edQuantidade->text(), QLatin1String(k.qtd));
        EXPECT_EQ(itensGravados(), 0);
    }
    // 1,5 x 7,50 is taken.
    f->edQuantidade->setText(QStringLiteral("1,5"));
    f->edValor->setText(QStringLiteral("7,50"));
    core::guarded([&] { f->btInserirClick(); });
    // 1.5 x 7.50 = 11.25. The refused attempts left the product selected, so correcting the two
    // fields is enough to insert it.
    EXPECT_EQ(linhas(QStringLiteral("select mat_001, ite_002, ite_003, ite_005 from vendaitem where ven_001 = 400")),
              QStringLiteral("127|1.500|7.5000|11.25"));
}

// A code that finds no product is said, as the item entry screen says it, and nothing goes in; a known one
// still goes in at once.
TEST_F(MapaV1, AnUnknownCodeIsSaidAndAddsNothing)
{
    auto f = abre();
    clica(*f, 1);
    // One code is made of digits and the other of letters, as the two could be searched in
    // different ways. Both must end in the same message, with the field emptied and no product
    // left selected.
    for (const char *codigo : {"4242", "XYZ"}) {
        SCOPED_TRACE(codigo);
        dialogos.clear();
        digita(*f, QLatin1String(codigo));
        EXPECT_EQ(mensagens(dialogos), QStringList{QStringLiteral("Produto não encontrado!")});
        EXPECT_TRUE(f->edCodProduto->text().isEmpty());
        EXPECT_FALSE(f->qrBuscaItem().has_value());
        EXPECT_EQ(itensGravados(), 0);
    }
    dialogos.clear();
    digita(*f, QStringLiteral("500"));
    EXPECT_TRUE(dialogos.texts().isEmpty()) << mensagens(dialogos).join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(linhas(QStringLiteral("select mat_001, ite_002 from vendaitem where ven_001 = 400")), QStringLiteral("101|1.000"));
}

namespace {
// 10 % of an amount in cents, to the cent, halves to the even cent.
qint64 dezPorCento(qint64 centavos)
{
    // Worked in whole cents, so no binary fraction disturbs the half: 13095 gives 1309 and 5, and
    // the odd 1309 rises to 1310, while 12085 gives 1208 and 5 and stays at 1208. It expects
    // amounts that are not negative.
    const qint64 q = centavos / 10, resto = centavos % 10;
    return q + ((resto > 5 || (resto == 5 && q % 2 == 1)) ? 1 : 0);
}
QString reais(qint64 centavos)
{
    // Cents are padded to two digits, so 1208 becomes 12,08. No thousands separator is added,
    // which suits the amounts used here, all below 1.000,00.
    return QStringLiteral("%1,%2").arg(centavos / 100).arg(centavos % 100, 2, 10, QLatin1Char('0'));
}
} // namespace

// The map shows the service charge the closing takes, and the table's total with it, on its label and on the
// tile; with the kind's charge off both show none and the closing's exemption box stands ticked.
TEST_F(MapaV1, TheMapShowsTheServiceChargeAndTotalTheClosingAsks)
{
    db().execRaw(QStringLiteral("insert into materiais (mat_001, emp_001, mat_003, mat_004, mat_008, sit_001, nao_cobra_tx_servico) "
                                "values (128, 10, 'ROLHA', '128', 10.00, 4, true)"));
    const struct {
        bool cobra;
        qint64 cobrados, isentos; // cents of the items that pay the charge and of those that pay none
    } casos[] = {
        {true, 13095, 0},    // 13,095: the half goes up to the even 13,10
        {true, 12085, 1000}, // 12,085: the half stays at the even 12,08; the exempt item pays none
        {false, 13095, 0},
    };
    for (const auto &k : casos) {
        SCOPED_TRACE(std::to_string(k.cobra) + " " + std::to_string(k.cobrados) + " " + std::to_string(k.isentos));
        db().execRaw(QStringLiteral("delete from vendaitem where ven_001 = 400"));
        // The quantity is 1, so the unit price and the row total can share one parameter. When
        // isentos is 0 the exempt row is still inserted, with a value of zero.
        db().exec(QStringLiteral("insert into vendaitem (emp_001, ven_001, ite_001, mat_001, ite_002, ite_003, ite_005, sit_001) "
                                 "values (10, 400, 1, 101, 1, :c, :c, 4), (10, 400, 2, 128, 1, :i, :i, 4)"),
                  core::Params{{QStringLiteral("c"), QVariant::fromValue(core::Currency::fromCents(k.cobrados))},
                               {QStringLiteral("i"), QVariant::fromValue(core::Currency::fromCents(k.isentos))}});
        // The rows were written behind the application's back, so the sale's stored total has to
        // be recalculated before the map reads it.
        db().execRaw(QStringLiteral("select fn_calcula_total_venda(400, 10)"));
        chaves::TAXAADICIONAL.gravar(k.cobra);
        // The expected figures are worked out apart from the application. The second case gives
        // 120,85 + 10,00 + 12,08 = 142,93, with the charge taken on 120,85 alone.
        const qint64 taxa = k.cobra ? dezPorCento(k.cobrados) : 0;
        const QString servico = reais(taxa), total = reais(k.cobrados + k.isentos + taxa);

        auto f = abre();
        clica(*f, 1);
        EXPECT_EQ(f->lbServico->text(), servico);
        EXPECT_EQ(f->lbValorVenda->text(), total);
        EXPECT_EQ(f->lbValorPendente->text(), total);
        EXPECT_EQ(f->celulas()[linhaDe(*f, 1)]->lbValor->text(), total);

        dialogos.clear();
        // Closing passes through two dialogs in a row. This answer confirms the first, and the
        // next one inspects the closing itself, so the two must be queued in this order.
        dialogos.answerDialog([](QDialog *d) {
            static_cast<tables::TfrmFechamentoMesaComanda *>(d)->btConfirma->click();
            return d->result();
        });
        QString taxaFechamento, totalFechamento;
        bool caixaMarcada = false, caixaHabilitada = false, abriu = false;
        dialogos.answerDialog([&](QDialog *d) {
            auto *t = dynamic_cast<tables::TfrmControleMesaFechamento *>(d);
            abriu = t != nullptr;
            if (t) {
                // The values are copied while the dialog is open, because its widgets cannot be
                // relied on once the action has returned.
                taxaFechamento = t->lbTaxa->text();
                totalFechamento = t->lbTotal->text();
                caixaMarcada = t->ckNaoCobrarTaxa->isChecked();
                caixaHabilitada = t->ckNaoCobrarTaxa->isEnabled();
            }
            // Rejecting the closing avoids completing it, so sale 400 can serve the next case.
            return int(QDialog::Rejected);
        });
        core::guarded([&] { f->acFecharMesaExecute(); });
        ASSERT_TRUE(abriu) << mensagens(dialogos).join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(taxaFechamento, servico);
        EXPECT_EQ(totalFechamento, total);
        EXPECT_EQ(caixaMarcada, !k.cobra);
        // With the charge off the exemption box is ticked and locked, and with it on the box is
        // clear and free to change.
        EXPECT_EQ(caixaHabilitada, k.cobra);
    }
}

TEST_F(MapaV1, ABoundKeyboardKeyInsertsItsProduct)
{
    chaves::USATECLADO45.gravar(true);
    db().exec(QStringLiteral("insert into teclados_teclas (teclado_id, acao, parametro, tecla) values (1, 'Produto', 101, 'A')"));
    auto f = abre();
    clica(*f, 1);
    // The key is bound as a capital A and typed in lower case, so the match must ignore case. The
    // insert comes from the key handler, without leaving the field.
    f->edCodProduto->setText(QStringLiteral("a"));
    core::guarded([&] { f->edCodProdutoKeyUp(); });
    EXPECT_EQ(linhas(QStringLiteral("select mat_001, ite_002 from vendaitem where ven_001 = 400")), QStringLiteral("101|1.000"));
}

TEST_F(MapaV1, DirectModeGroupsTheSameProductIntoOneRow)
{
    chaves::CKAGRUPARITENSIGUAISMESA.gravar(true);
    auto f = abre();
    clica(*f, 1);
    digita(*f, QStringLiteral("500"));
    digita(*f, QStringLiteral("500"));
    // The second entry adds to the first row, giving quantity 2.000 and 2 x 5.00 = 10.00, and
    // creates no row 2.
    EXPECT_EQ(linhas(QStringLiteral("select ite_001, ite_002, ite_005 from vendaitem where ven_001 = 400")),
              QStringLiteral("1|2.000|10.00"));
    EXPECT_EQ(f->qrVendaItem().size(), 1);
}

TEST_F(MapaV1, ItemDiscountAlwaysAsksThePassword)
{
    auto f = abre();
    clica(*f, 1);
    digita(*f, QStringLiteral("500"));
    ASSERT_EQ(itensGravados(), 1);
    bool senha = false;
    dialogos.answerDialog([&](QDialog *d) {
        senha = dynamic_cast<core::TfrmConfirmacaoSenha *>(d) != nullptr;
        return int(QDialog::Rejected);
    });
    core::guarded([&] { f->acDescontoItemExecute(); });
    EXPECT_TRUE(senha);
    // A refused password ends the action: no discount dialog may follow it, so exactly one dialog
    // is recorded.
    EXPECT_EQ(dialogos.shown().size(), 1u);
}

TEST_F(MapaV1, CtrlGOpensTheDrawerOnlyWithTheSetting)
{
    // The drawer's port is a file in the test's own folder, so the bytes sent can be read back,
    // and a missing file means that nothing was sent.
    const QString porta = dir.filePath(QStringLiteral("gaveta.prn"));
    chaves::CBPORTAIMPGAVETA.gravar(porta);
    chaves::CBMODELOIMPGAVETA.gravar(int(platform::ppEscPosEpson));
    {
        auto f = abre();
        f->acAbrirGaveta->trigger();
        EXPECT_FALSE(QFile::exists(porta));
    }
    chaves::CKUTILIZAGAVETA.gravar(true);
    auto f = abre();
    EXPECT_EQ(f->acAbrirGaveta->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_G));
    f->acAbrirGaveta->trigger();
    QFile arq(porta);
    ASSERT_TRUE(arq.open(QIODevice::ReadOnly));
    // ESC p is the ESC/POS drawer pulse, and the zero selects the connector pin. The length of 3
    // is given because the last byte is a NUL, which would otherwise end the text early.
    EXPECT_TRUE(arq.readAll().startsWith(QByteArray("\x1bp\x00", 3)));
}

TEST_F(MapaV1, ThePrinterListOffersEveryProductionPrinter)
{
    auto f = abre();
    // Entry 0 is "Nenhum" and seven printers follow, so the typed digit 3 and index 3 mean the
    // same entry.
    EXPECT_EQ(f->cbImpressora->count(), 8);
    EXPECT_EQ(f->cbImpressora->itemText(0), QStringLiteral("Nenhum"));
    // A digit picks its printer; text that starts no entry is dropped, and leaving on nothing picks "Nenhum".
    f->cbImpressora->setEditText(QStringLiteral("3"));
    EXPECT_EQ(f->cbImpressora->currentIndex(), 3);
    f->cbImpressora->setEditText(QStringLiteral("zz"));
    EXPECT_EQ(f->cbImpressora->currentText(), QString());
    // Setting the text from code does not emit this signal, so it is sent by hand to stand for
    // leaving the field.
    Q_EMIT f->cbImpressora->lineEdit()->editingFinished();
    EXPECT_EQ(f->cbImpressora->currentIndex(), 0);
}

TEST_F(MapaV1, TheItemListsPopUpEntryShowsAndHidesTheEntryTime)
{
    auto f = abre();
    clica(*f, 1);
    digita(*f, QStringLiteral("500"));
    ASSERT_EQ(itensGravados(), 1);
    // The time is in the last column and starts hidden, so the index is taken from the column
    // count and not written as a number.
    const int coluna = f->grdItens->columnCount() - 1;
    EXPECT_EQ(f->grdItens->headerItem()->text(coluna), QStringLiteral("Data/Hora"));
    EXPECT_TRUE(f->grdItens->isColumnHidden(coluna));
    ASSERT_EQ(f->grdItens->actions().size(), 1);
    QAction *a = f->grdItens->actions().first();
    EXPECT_EQ(a->text(), QStringLiteral("Mostrar/Ocultar data e hora de lançamento"));
    a->trigger();
    EXPECT_FALSE(f->grdItens->isColumnHidden(coluna));
    // The database formats the time in the pattern the list uses, so the two texts can be compared
    // directly without knowing when the item was entered.
    const QString gravado = linhas(QStringLiteral("select to_char(data_hora_lancamento, 'DD/MM/YYYY HH24:MI:SS') from vendaitem where ven_001 = 400"));
    EXPECT_EQ(f->grdItens->topLevelItem(0)->text(coluna), gravado);
    a->trigger();
    EXPECT_TRUE(f->grdItens->isColumnHidden(coluna));
}

} // namespace

namespace {

TEST_F(MapaV1, TheMenuOpensItByKindAsTheOlderScreen)
{
    core::ArgumentosTela args;
    args.texto = QStringLiteral("C");
    // The screen is built by name through the registry that SetUp filled, as the menu does it. The
    // pointer owns the dialog and destroys it when the test ends.
    std::unique_ptr<QDialog> tela(core::criaTela(QStringLiteral("TfrmControleMesaV1"), args));
    auto *mapa = dynamic_cast<TfrmControleMesaV1 *>(tela.get());
    ASSERT_NE(mapa, nullptr);
    EXPECT_EQ(mapa->tipo_venda, QStringLiteral("C"));
    EXPECT_TRUE(mapa->rbComanda->isChecked());
    // Reservation belongs to tables, so its action is disabled when the map opens for comandas.
    EXPECT_FALSE(mapa->acReservarMesa->isEnabled());
}

} // namespace
