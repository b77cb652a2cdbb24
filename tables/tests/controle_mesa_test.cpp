// The keyboard table map driven headless: the rows and pictures, the grid's geometry, the idle hint with a fixed
// clock, the refresh, the rights, pre-closing and the closing gate on the capture printer, the entry.
#include "tables/uControleMesa.h"

#include "mesa_apoio.h"
#include "core/RegistroTelas.h"
#include "settings_print/ChavesConfiguracao.h"
#include "settings_print/LayoutImpressoraPOS.h"
#include "tables/Telas.h"
#include "tables/VendaMesa.h"
#include "tables/uFechamentoMesaComanda.h"
#include "testsupport/CapturePrinter.h"

#include <QAction>
#include <QPointer>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QPointer>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QTimer>

#include <memory>

using namespace mesa;
namespace chaves = settings_print::chaves;
using tables::FiguraCelula;

namespace {

// The tests count back from this instant, so a product launched ten minutes before it carries
// 19:50 and the idle time does not depend on when the suite runs.
const QDateTime kAgora(QDate(2026, 12, 17), QTime(20, 0));

class Mapa : public Fixture {
protected:
    // The base comes first because the rest needs its database. Sales go in before their items,
    // and the total of sale 500 is worked out once its item exists.
    void SetUp() override
    {
        Fixture::SetUp();
        // User 1 starts with both rights, so a test about a refusal takes away just the one it is
        // about.
        db().execRaw(QStringLiteral(
            "update usuarios set b_acesso_venda_mesa = true, b_acesso_venda_comanda = true where usu_001 = 1; "
            "delete from materiais where emp_001 = 10; "
            "insert into materiais (mat_001, emp_001, mat_003, sit_001) values (1, 10, 'PRATO', 4);"));
        // Table 1 open with an item, table 2 closed awaiting release, table 3 reserved; comanda 42 open.
        insereVenda(500, QStringLiteral("M"), 11, 8);
        // For kind M the third argument of insereVenda is not the number on the map: 11, 12 and 15
        // are tables 1, 2 and 5. For kind C it is the comanda's own number. In these tests a sale
        // at status 8 is open, 21 is pre-closed, and 2 takes it off the map.
        insereItem(500, 1, QStringLiteral("25.00"));
        insereVenda(501, QStringLiteral("M"), 12, 1, 1);
        insereVenda(502, QStringLiteral("C"), 42, 8);
        insereItem(502, 1, QStringLiteral("10.00"));
        // Without this step the cell of table 1 would have no computed total to show as 25,00.
        tables::AtualizaTotalVenda(db(), EMP, 500);
        core::setRelogio([] { return kAgora; });
        // The global keeps a pointer to a member of this fixture, so TearDown has to put it back
        // to null before the fixture is destroyed.
        settings_print::setImpressorasPOS(&impressoras);
        captura.observa(impressoras.DAZuPosPrinter1);
        chaves::CXMODOIMPCAIXA.gravar(int(settings_print::mdEscPos));
        captura.gravaLayout(QStringLiteral("CAIXA"), 48);
        core::limpaRegistroTelas();
        tables::registraTelas();
    }
    // Undoes the process-wide state in SetUp. The factories registered by the tests capture locals
    // by reference, so none may stay in the registry for the next test. The base goes last.
    void TearDown() override
    {
        core::limpaRegistroTelas();
        settings_print::setImpressorasPOS(nullptr);
        core::setRelogio({});
        Fixture::TearDown();
    }
    // Builds the map without showing it and stops both timers, so a refresh happens when a test
    // calls Timer1Timer and not in the middle of a check. The constructor can throw core::Abort
    // when access is refused, and then there is no form to return.
    std::unique_ptr<tables::TfrmControleMesa> abre(const QString &tipo = QStringLiteral("M"))
    {
        auto f = std::make_unique<tables::TfrmControleMesa>(nullptr, tipo);
        f->Timer1->stop();
        f->tmrConsumo->stop();
        return f;
    }
    // Gives the row of a table or comanda number, or -1 when it is not listed. The same index
    // serves linhas() and celulas(). It holds until the next refresh, which may move rows, so
    // callers ask again rather than keep it.
    static int linhaDe(const tables::TfrmControleMesa &f, int numero)
    {
        for (int i = 0; i < f.linhas().size(); ++i)
            if (f.linhas()[i].nro_mesa == numero)
                return i;
        return -1;
    }
    // The pre-closing dialog confirms the number it was opened with.
    void confirmaFechamento()
    {
        // Must be called before the action under test, because the action opens the dialog itself
        // and does not return until it is answered. The cast is unchecked: the dialog answered has
        // to be the pre-closing one.
        dialogos.answerDialog([](QDialog *d) {
            static_cast<tables::TfrmFechamentoMesaComanda *>(d)->btConfirma->click();
            return d->result();
        });
    }
    // Reads the status from the database, not from the map, so it shows what was really saved.
    int situacao(int venda) { return valor(QStringLiteral("select sit_001 from venda where ven_001 = %1").arg(venda)).toInt(); }

    // Declared before the capture printer on purpose: members are destroyed in reverse order, so
    // the capture goes away while the printer it observes still exists.
    settings_print::ImpressorasPOS impressoras;
    testsupport::CapturePrinter captura{dir.path()};
};

} // namespace

TEST_F(Mapa, RowsPicturesAndActionRules)
{
    auto f = abre();
    QList<int> numeros;
    for (const auto &l : f->linhas())
        numeros << l.nro_mesa;
    EXPECT_EQ(numeros, (QList<int>{1, 2, 3})); // free table 5 and the comanda are not listed
    const auto cel = [&](int numero) { return f->celulas()[linhaDe(*f, numero)]; };
    EXPECT_EQ(cel(1)->figura, FiguraCelula::MesaOcupada);
    EXPECT_EQ(cel(2)->figura, FiguraCelula::MesaAguardandoLimpeza);
    EXPECT_EQ(cel(3)->figura, FiguraCelula::MesaReservada);
    EXPECT_TRUE(cel(3)->lbDescricao->text().contains(QStringLiteral("20:30"))) << cel(3)->lbDescricao->text().toStdString();
    EXPECT_EQ(cel(1)->lbValor->text(), QStringLiteral("25,00"));

    f->DBCtrlGrid1Click(linhaDe(*f, 2));
    EXPECT_EQ(f->edMesa->text(), QStringLiteral("2"));
    EXPECT_EQ(f->vendaSelecionada, 501);
    // The captions of the enabled actions are compared as one whole list, so an extra action left
    // enabled for a table awaiting release fails the test as well as a missing one.
    const QList<QAction *> acoes{f->acAberturaDeMesa, f->acPrefechamento, f->acFecharMesa, f->acTranferenciaMesa,
                                 f->acJuntarMesas, f->acPagamentoAntecipado, f->acReabrirMesa, f->acCancelaMesa,
                                 f->acReservarMesa, f->acAlterarTituloMesa, f->acAlteraPessoas, f->acLimparMesa};
    QStringList habilitadas;
    for (QAction *a : acoes)
        if (a->isEnabled())
            habilitadas << a->text();
    EXPECT_EQ(habilitadas, QStringList{QStringLiteral("Liberar mesa")});

    // Comandas: their captions, their pictures, and no reservation whatever the status.
    f->rbComanda->click();
    ASSERT_EQ(f->linhas().size(), 1);
    EXPECT_EQ(f->celulas()[0]->figura, FiguraCelula::ComandaOcupada);
    EXPECT_EQ(f->acFecharMesa->text(), QStringLiteral("&Fechar comanda [F6]"));
    EXPECT_EQ(f->acJuntarMesas->text(), QStringLiteral("&Juntar comandas [F9]"));
    EXPECT_FALSE(f->acReservarMesa->isEnabled());
    // The reservation is checked before and after a comanda is selected, since the enabled actions
    // depend on the selected row.
    f->DBCtrlGrid1Click(0);
    EXPECT_FALSE(f->acReservarMesa->isEnabled());
    EXPECT_TRUE(f->acFecharMesa->isEnabled());
}

TEST(AjustaGrade, ColumnsRowsAndScrollBar)
{
    // The figures fit a cell of 128 by 112: 640 / 128 = 5 columns and 336 / 112 = 3 rows, while
    // one pixel less gives 4 and 2. An area smaller than one cell still gets one column and one
    // row. The bar appears when the records exceed columns times rows: 15 fit in 5 x 3 and 16 do
    // not, 8 fit in 4 x 2 and 9 do not.
    const struct {
        int largura, altura, registros, colunas, linhas;
        bool barra;
    } casos[] = {
        {640, 336, 15, 5, 3, false}, {640, 336, 16, 5, 3, true}, {640, 336, 0, 5, 3, false},
        {639, 335, 9, 4, 2, true},   {639, 335, 8, 4, 2, false}, {100, 100, 1, 1, 1, false},
    };
    for (const auto &c : casos) {
        const tables::AjusteGrade a = tables::ajustaGrade(c.largura, c.altura, c.registros);
        EXPECT_EQ(a.colunas, c.colunas) << c.largura;
        EXPECT_EQ(a.linhas, c.linhas) << c.altura;
        EXPECT_EQ(a.barraVertical, c.barra) << c.registros;
    }
}

TEST_F(Mapa, GridOf640By336)
{
    for (int n = 1; n <= 15; ++n)
        if (n != 42)
            insereVenda(600 + n, QStringLiteral("C"), n, 8);
    auto f = abre(QStringLiteral("C"));
    // Fifteen new comandas plus number 42 from SetUp make 16, one more than the 5 x 3 grid holds.
    ASSERT_EQ(f->linhas().size(), 16);
    f->DBCtrlGrid1->resize(640, 336);
    // Qt holds back the resize event of a widget that is not visible, so the fitting is called by
    // hand.
    f->AjustaGrade();
    EXPECT_EQ(f->ajuste().colunas, 5);
    EXPECT_EQ(f->ajuste().linhas, 3);
    EXPECT_EQ(f->DBCtrlGrid1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // Taking one comanda off leaves exactly 15, so the refresh must also fit the grid again and
    // drop the bar.
    db().execRaw(QStringLiteral("update venda set sit_001 = 2 where ven_001 = 615"));
    f->Timer1Timer();
    ASSERT_EQ(f->linhas().size(), 15);
    EXPECT_EQ(f->DBCtrlGrid1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

TEST_F(Mapa, IdleHintAtTenMinutesNotAtNine)
{
    chaves::CKCONSUMOMESA.gravar(true);
    // Ten is the first value that gives a hint and nine the last that does not; 25 shows that the
    // text carries the real minutes and not the limit. A new form is opened for each value, so no
    // hint is left over from the one before.
    for (const int minutos : {10, 9, 25}) {
        db().exec(QStringLiteral("update vendaitem set data_hora_lancamento = :t where ven_001 = 500"),
                  core::Params{{QStringLiteral("t"), kAgora.addSecs(-60 * minutos)}});
        auto f = abre();
        const int i = linhaDe(*f, 1);
        f->DBCtrlGrid1Click(i);
        const QString hint = f->celulas()[i]->lbImagem->toolTip();
        if (minutos >= 10)
            EXPECT_EQ(hint, QStringLiteral("Tempo sem consumo: %1 minutos.").arg(minutos));
        else
            EXPECT_TRUE(hint.isEmpty()) << hint.toStdString();
    }
    // With the setting off nothing is shown.
    chaves::CKCONSUMOMESA.gravar(false);
    // The item is still 25 minutes old from the last pass of the loop, so the missing hint can
    // come from nothing but the setting.
    auto f = abre();
    f->DBCtrlGrid1Click(linhaDe(*f, 1));
    EXPECT_TRUE(f->celulas()[linhaDe(*f, 1)]->lbImagem->toolTip().isEmpty());
}

TEST_F(Mapa, RefreshKeepsNumberAndKind)
{
    auto f = abre();
    f->DBCtrlGrid1Click(linhaDe(*f, 3));
    // Table 1's sale is released elsewhere: table 3 moves up one row.
    db().execRaw(QStringLiteral("update venda set sit_001 = 2 where ven_001 = 500"));
    // Table 3 was at row 2 of {1, 2, 3} and is at row 1 of {2, 3}. A selection kept by row index
    // would now point past the end, so the refresh has to find the row again by number and kind.
    f->Timer1Timer();
    ASSERT_GE(f->linhaAtual(), 0);
    EXPECT_EQ(f->linhas()[f->linhaAtual()].nro_mesa, 3);
    EXPECT_EQ(f->linhaAtual(), 1);
    EXPECT_EQ(f->tipoVendaSelecionada, QStringLiteral("M"));
}

TEST_F(Mapa, RightsAndCashRegister)
{
    db().execRaw(QStringLiteral("update usuarios set b_acesso_venda_comanda = false where usu_001 = 1"));
    {
        auto f = abre();
        EXPECT_FALSE(f->rbComanda->isEnabled());
        // A disabled button ignores click(), so the check mark and the handler are driven directly
        // to reach the handler's own test of the right. After the refusal the map must be back on
        // tables with its three rows.
        f->rbComanda->setChecked(true);
        core::guarded([&] { f->rbComandaClick(); });
        EXPECT_EQ(mensagens(dialogos), QStringList{QStringLiteral("Acesso negado para o usuário Ana!")});
        EXPECT_TRUE(f->rbMesa->isChecked());
        EXPECT_EQ(f->sTipoConsumo, QStringLiteral("M"));
        EXPECT_EQ(f->linhas().size(), 3);
    }
    dialogos.clear();
    // Here the refusal comes from the constructor, after the message has been shown. The messages
    // are cleared before each case because the whole list is compared.
    EXPECT_THROW(abre(QStringLiteral("C")), core::Abort);
    EXPECT_EQ(mensagens(dialogos), QStringList{QStringLiteral("Acesso negado para o usuário Ana!")});

    dialogos.clear();
    db().execRaw(QStringLiteral("update usuarios set b_acesso_venda_mesa = false where usu_001 = 1"));
    EXPECT_THROW(abre(), core::Abort);
    EXPECT_EQ(mensagens(dialogos), QStringList{QStringLiteral("Acesso negado para o usuário Ana!")});

    dialogos.clear();
    // The table right is given back so that the closed cash register is the one thing left to
    // refuse the opening.
    db().execRaw(QStringLiteral("update usuarios set b_acesso_venda_mesa = true where usu_001 = 1"));
    core::RecProj().iIDCaixa = 0;
    EXPECT_THROW(abre(), core::Abort);
    EXPECT_EQ(mensagens(dialogos), QStringList{QStringLiteral("Não existe caixa aberto para o usuário Ana!")});
}

TEST_F(Mapa, PreClosingPrintsThenSetsTwentyOne)
{
    auto f = abre();
    f->DBCtrlGrid1Click(linhaDe(*f, 1));
    confirmaFechamento();
    f->acPrefechamentoExecute();
    ASSERT_EQ(captura.impressoes().size(), 1);
    EXPECT_EQ(situacao(500), 21);
    // No refresh is called here: the action itself has to bring the new status to the picture.
    EXPECT_EQ(f->celulas()[linhaDe(*f, 1)]->figura, FiguraCelula::MesaFechada);
}

TEST_F(Mapa, PreClosingWithTheFailingPrinterKeepsTheStatus)
{
    captura.falhaSempre();
    auto f = abre();
    f->DBCtrlGrid1Click(linhaDe(*f, 1));
    confirmaFechamento();
    // guarded() lets the test carry on after the printing error and look at what was left behind.
    // The sale must still be at 8, because 21 may be saved only once the account has been printed.
    core::guarded([&] { f->acPrefechamentoExecute(); });
    EXPECT_TRUE(captura.impressoes().isEmpty());
    // value(0) gives an empty string when there is no message, so the check fails instead of
    // reading outside the list.
    EXPECT_TRUE(mensagens(dialogos).value(0).contains(QStringLiteral("Erro ao enviar dados")));
    EXPECT_EQ(situacao(500), 8);
}

TEST_F(Mapa, ClosingGatePrintsFirstOnlyWhenNotYetPrinted)
{
    chaves::CKEXIGEPREFECHAMENTOMESA.gravar(true);
    struct Abertura {
        int venda, situacao, impressoes;
    };
    QList<Abertura> aberturas;
    // The factory notes the status and the number of prints at the moment the closing screen is
    // asked for. Checking them after the action would not prove that printing and status 21 came
    // before the screen.
    core::registraTela(QStringLiteral("TfrmControleMesaFechamento"), [&](const core::ArgumentosTela &a) -> QDialog * {
        aberturas << Abertura{a.numero, situacao(a.numero), int(captura.impressoes().size())};
        return new QDialog;
    });
    auto f = abre();
    f->DBCtrlGrid1Click(linhaDe(*f, 1));
    confirmaFechamento();
    f->acFecharMesa1Execute();
    ASSERT_EQ(aberturas.size(), 1);
    EXPECT_EQ(aberturas[0].venda, 500);
    EXPECT_EQ(aberturas[0].situacao, 21);
    EXPECT_EQ(aberturas[0].impressoes, 1);

    // At 21 the account is not printed again.
    f->DBCtrlGrid1Click(linhaDe(*f, 1));
    confirmaFechamento();
    f->acFecharMesa1Execute();
    ASSERT_EQ(aberturas.size(), 2);
    EXPECT_EQ(aberturas[1].impressoes, 1);
    EXPECT_EQ(captura.impressoes().size(), 1);
}

TEST_F(Mapa, ClosingASaleWithoutActiveItems)
{
    bool aberta = false;
    core::registraTela(QStringLiteral("TfrmControleMesaFechamento"), [&](const core::ArgumentosTela &) -> QDialog * {
        aberta = true;
        return new QDialog;
    });
    // The sale stays open at 8 but its single item is no longer active, so closing must stop at
    // the message, with no print and no closing screen.
    db().execRaw(QStringLiteral("update vendaitem set sit_001 = 2 where ven_001 = 500"));
    auto f = abre();
    f->DBCtrlGrid1Click(linhaDe(*f, 1));
    confirmaFechamento();
    f->acFecharMesa1Execute();
    EXPECT_TRUE(mensagens(dialogos).contains(QStringLiteral("Esta venda não possui itens!")));
    EXPECT_FALSE(aberta);
    EXPECT_TRUE(captura.impressoes().isEmpty());
}

TEST_F(Mapa, EntryOpensTheSaleAndTheItemScreen)
{
    core::ArgumentosTela recebidos;
    int aberturas = 0;
    // Filled in once the form exists; the factory below uses it later, when the entry asks for the
    // item screen.
    tables::TfrmControleMesa *mapa = nullptr;
    core::registraTela(QStringLiteral("TfrmControlemesalancamento"), [&](const core::ArgumentosTela &a) -> QDialog * {
        recebidos = a;
        ++aberturas;
        // The map's refresh runs while the item screen is open.
        mapa->Timer1Timer();
        return new QDialog;
    });
    auto f = abre();
    mapa = f.get();
    f->edMesa->setText(QStringLiteral("5"));
    f->edMesaReturn();
    ASSERT_EQ(aberturas, 1);
    // Table 5 had no sale, so the entry must have created one; 15 is the stored key of table 5. No
    // row reads as 0, which the next check rejects.
    const int venda = valor(QStringLiteral("select ven_001 from venda where ven_025 = 15 and sit_001 = 8")).toInt();
    ASSERT_NE(venda, 0);
    EXPECT_EQ(recebidos.numero, 5);
    EXPECT_EQ(recebidos.extras.value(QStringLiteral("id_venda")).toInt(), venda);
    EXPECT_EQ(recebidos.texto, QStringLiteral("M"));
    EXPECT_EQ(recebidos.owner, f.get());
    // Back on the map the new sale is listed and selected.
    EXPECT_EQ(f->linhas()[f->linhaAtual()].nro_mesa, 5);

    // A double click on a cell enters it the same way; the cell clicked outlives the refresh made meanwhile.
    QPointer<tables::CelulaMesa> celula = f->celulas()[linhaDe(*f, 1)];
    QMouseEvent duplo(QEvent::MouseButtonDblClick, QPointF(5, 5), celula->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // sendEvent is synchronous: the entry, the item screen and the refresh inside it all run while
    // this cell is still handling the click. Deleting the cell at once would pull it from under
    // its own handler, so it has to go by deferred deletion.
    QCoreApplication::sendEvent(celula, &duplo);
    EXPECT_FALSE(celula.isNull());
    // No event loop runs in the test, so the pending deferred deletions are carried out by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(celula.isNull());
    ASSERT_EQ(aberturas, 2);
    EXPECT_EQ(recebidos.numero, 1);
    EXPECT_EQ(recebidos.extras.value(QStringLiteral("id_venda")).toInt(), 500);
}

TEST_F(Mapa, OtherScreensByTheirClassNames)
{
    QStringList abertas;
    // The name is captured by value because the loop variable changes at each turn, while the list
    // is shared by reference.
    for (const char *classe : {"TfrmVendaBalcao", "TfrmVendaBalcaoTouch", "TfrmPDV"})
        core::registraTela(QLatin1String(classe), [&abertas, classe](const core::ArgumentosTela &) -> QDialog * {
            abertas << QLatin1String(classe);
            return new QDialog;
        });
    auto f = abre();
    f->acBalcaoExecute();
    // The same form is used on both sides of the change, so the setting has to be read at each
    // call and not once when the map opens.
    chaves::CKBALCAOMODOTOUCH.gravar(true);
    f->acBalcaoExecute();
    f->acPDVExecute();
    EXPECT_EQ(abertas, (QStringList{QStringLiteral("TfrmVendaBalcao"), QStringLiteral("TfrmVendaBalcaoTouch"), QStringLiteral("TfrmPDV")}));
    // Not available in this build: said, nothing else happens.
    f->acDeliveryExecute();
    EXPECT_EQ(mensagens(dialogos), QStringList{core::textoTelaIndisponivel()});
}

// The delivery desk kept under the iFood alert is the one the main menu keeps: one for the program's life.
TEST_F(Mapa, DeliveryDeskKeptUnderTheIFoodAlertIsOneDesk)
{
    int criadas = 0;
    QWidget dono; // stands for the main form, which outlives the map
    core::registraTela(QStringLiteral("TfrmControleDelivery"), [&criadas](const core::ArgumentosTela &) -> QDialog * {
        ++criadas;
        return new QDialog;
    });
    chaves::CKALERTAIFOOD.gravar(true);
    core::ArgumentosTela doMenu;
    doMenu.owner = &dono;
    ASSERT_TRUE(core::exibeTelaMantida(QStringLiteral("TfrmControleDelivery"), doMenu, true)); // the ribbon's
    // A guarded pointer, because the desk is to be deleted later in the test and is checked again
    // after that.
    QPointer<QDialog> mesa = core::telaMantida(QStringLiteral("TfrmControleDelivery"));
    ASSERT_TRUE(mesa);
    {
        // The inner scope destroys the map after two calls, which shows that neither call makes a
        // second desk and that the desk does not belong to the map.
        auto f = abre();
        f->acDeliveryExecute();
        f->acDeliveryExecute();
    }
    EXPECT_EQ(criadas, 1);
    EXPECT_TRUE(mesa); // the map closing does not take the desk with it
    EXPECT_EQ(core::telaMantida(QStringLiteral("TfrmControleDelivery")), mesa.data());

    chaves::CKALERTAIFOOD.gravar(false);
    auto f = abre();
    // With the setting off the kept desk is freed and a fresh one is opened without being kept:
    // two created in total, and none registered as kept.
    f->acDeliveryExecute();
    EXPECT_FALSE(mesa); // freed once
    EXPECT_EQ(criadas, 2);
    EXPECT_EQ(core::telaMantida(QStringLiteral("TfrmControleDelivery")), nullptr);
    core::liberaTelasMantidas();
}

TEST_F(Mapa, RegisteredForTheRibbon)
{
    core::ArgumentosTela a;
    a.texto = QStringLiteral("C");
    // The caller owns the screen that criaTela returns. The kind of sale travels in the texto
    // argument.
    std::unique_ptr<QDialog> tela(core::criaTela(QStringLiteral("TfrmControleMesa"), a));
    auto *mapa = qobject_cast<tables::TfrmControleMesa *>(tela.get());
    ASSERT_NE(mapa, nullptr);
    EXPECT_EQ(mapa->sTipoConsumo, QStringLiteral("C"));
    EXPECT_TRUE(mapa->rbComanda->isChecked());
    EXPECT_EQ(tables::frmControleMesa(), mapa);
    // Destroying the form must also clear the global pointer to it; from here on mapa must not be
    // dereferenced.
    tela.reset();
    EXPECT_EQ(tables::frmControleMesa(), nullptr);
}

// The cancellation receipt is a report shown in the preview.
TEST_F(Mapa, CancellationShowsItsReceiptWhenTheSettingAsks)
{
    db().execRaw(QStringLiteral("update usuarios set b_cancelamento_mesa = true where usu_001 = 1"));
    for (const bool imprime : {false, true}) {
        chaves::CKIMPRIMIRCUPOMCANCELAMENTOCOMANDA.gravar(imprime);
        // Each pass uses its own sale id, because the cancelled sale of the first pass stays in
        // the database at status 2. Table 5 is free again by then.
        const int venda = imprime ? 510 : 509;
        insereVenda(venda, QStringLiteral("M"), 15, 8);
        insereItem(venda, 1, QStringLiteral("12.00"));
        dialogos.clear();
        auto f = abre();
        f->DBCtrlGrid1Click(linhaDe(*f, 5));
        ASSERT_EQ(f->vendaSelecionada, venda);
        // The answers are prepared before the action and in the order it asks: first the
        // confirmation, then the reason.
        dialogos.answer(core::MsgResult::Yes);
        respondeJustificativa(dialogos, QStringLiteral("CLIENTE DESISTIU"));
        f->acCancelaMesaExecute();
        EXPECT_EQ(situacao(venda), 2);
        int modais = 0;
        // Just the modal entries count, so the yes or no question is left out: one with the
        // setting off, two with it on.
        for (const auto &d : dialogos.shown())
            modais += d.kind == testsupport::ShownDialog::Modal ? 1 : 0;
        EXPECT_EQ(modais, imprime ? 2 : 1); // the reason, then the receipt
        // The cancelled sale must be gone from the map without a timer refresh.
        EXPECT_EQ(linhaDe(*f, 5), -1);
    }
}
