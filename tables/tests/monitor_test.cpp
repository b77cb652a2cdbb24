// The production monitor driven headless: colours by waiting time, the marks, the place choice kept.
#include "tables/uMonitorPreparo.h"

#include "mesa_apoio.h"
#include "core/RegistroTelas.h"
#include "settings_print/ChavesConfiguracao.h"
#include "tables/Telas.h"

#include <QComboBox>
#include <QLabel>
#include <QTimer>

using namespace mesa;

namespace {

// Checks how long-waiting items are coloured, then drives the monitor dialog against rows written
// straight to the database. The set-up adds three products with preparation times of 20, 50 and 0
// minutes and one sale on table 1, and each test hangs back-dated items on that sale. Opening the
// dialog reads those items into cards, and the tests click the card buttons and read back the
// cards or the stored row. All the items share sale 500, so the item numbers within a test must
// differ.
class Monitor : public Fixture {
protected:
    void SetUp() override
    {
        // Must run first: it creates company 10 and table row 11, which the inserts below refer
        // to.
        Fixture::SetUp();
        db().execRaw(QStringLiteral(
            "delete from materiais where emp_001 = 10; "
            "insert into materiais (mat_001, emp_001, mat_003, sit_001, tempo_producao) values "
            "(1, 10, 'LASANHA', 4, 20), (2, 10, 'COSTELA', 4, 50), (3, 10, 'CAIPIRINHA', 4, 0);"));
        insereVenda(500, QStringLiteral("M"), 11, 8);
    }
    // An item entered `minutos` ago on a printer.
    void item(int ite, int mat, int impressora, int minutos, const char *qtd = "1", int fracao = 0)
    {
        // The launch time is counted back from the database's own clock, so the age does not
        // depend on the clock of the machine running the test. Waiter 2 is fixed, which is why the
        // cards show Pedro.
        db().exec(QStringLiteral("insert into vendaitem (emp_001, ven_001, ite_001, mat_001, ite_002, ite_003, ite_005, sit_001, ite_013, "
                                 "gar_001, item_fracionado, data_hora_lancamento) values (10, 500, :ite, :mat, :q, 10, 10, 4, :imp, 2, :fr, "
                                 "localtimestamp - make_interval(mins => :min))"),
                  core::Params{{QStringLiteral("ite"), ite}, {QStringLiteral("mat"), mat}, {QStringLiteral("imp"), impressora},
                               {QStringLiteral("q"), QVariant::fromValue(core::Quantity::fromString(QLatin1String(qtd)))},
                               {QStringLiteral("fr"), fracao}, {QStringLiteral("min"), minutos}});
    }
    static QStringList produtos(const tables::TfrmMonitorpreparo &f)
    {
        // Keeps the card order, so comparing the result checks the sorting and filtering as well
        // as the texts.
        QStringList out;
        for (const auto &c : f.cartoes)
            out << c.lbProduto->text();
        return out;
    }
};

} // namespace

// The preparation time itself is still uncoloured and the next minute is not: with 20 minutes,
// 00:20 gives no colour, 00:21 green, 00:30 yellow and 00:45 red. With 50 minutes the first colour
// is already red, at 00:51. An invalid QColor stands for no colour.
TEST(CorCartao, VinteECinquentaMinutos)
{
    const struct {
        int tempo;
        const char *decorrido;
        QColor cor;
    } casos[] = {
        {20, "00:14", QColor()},           {20, "00:19", QColor()},           {20, "00:20", QColor()},
        {20, "00:21", QColor("#008000")}, {20, "00:29", QColor("#008000")}, {20, "00:30", QColor("#FFFF00")},
        {20, "00:44", QColor("#FFFF00")}, {20, "00:45", QColor("#FF0000")}, {20, "02:10", QColor("#FF0000")},
        {50, "00:45", QColor()},           {50, "00:50", QColor()},           {50, "00:51", QColor("#FF0000")},
        {0, "00:10", QColor()},            {0, "00:16", QColor("#008000")},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(std::to_string(c.tempo) + " " + c.decorrido);
        EXPECT_EQ(tables::CorCartaoProducao(c.tempo, QLatin1String(c.decorrido)), c.cor);
    }
}

TEST_F(Monitor, QuadroDeProducaoComCoresEMarcas)
{
    item(1, 1, 2, 25);        // 20-minute product waiting 25: green
    item(2, 2, 2, 47);        // 50-minute product waiting 47: normal
    item(3, 3, 3, 5, "0.5", 1); // half portion
    item(4, 1, 0, 60);        // no production printer: not shown
    tables::TfrmMonitorpreparo f(nullptr, 1);
    EXPECT_EQ(f.lbTitulo->text(), QStringLiteral("MONITOR DE PRODUÇÃO"));
    EXPECT_EQ(f.tmAtualiza->interval(), 10000);
    EXPECT_TRUE(f.tmAtualiza->isActive());
    // Stops the test on a wrong count, since the indexes used below would otherwise run past the
    // list.
    ASSERT_EQ(f.cartoes.size(), 3);
    EXPECT_EQ(produtos(f), (QStringList{QStringLiteral("1,00 LASANHA"), QStringLiteral("1,00 COSTELA"), QStringLiteral("1/2 CAIPIRINHA")}));
    EXPECT_EQ(f.cartoes[0].cor, QColor("#008000"));
    EXPECT_FALSE(f.cartoes[1].cor.isValid());
    EXPECT_EQ(f.cartoes[0].lbLocal->text(), QStringLiteral("MESA 1"));
    EXPECT_EQ(f.cartoes[0].lbGarcom->text(), QStringLiteral("GARÇOM: Pedro"));
    ASSERT_NE(f.cartoes[0].btPronto, nullptr);

    // "Pronto" moves the item to the delivery board; "Entregue" takes it off both.
    f.cartoes[0].btPronto->click();
    // The list is rebuilt by the click, so index 0 now means COSTELA, item 2, and the next click
    // delivers that one.
    EXPECT_EQ(f.cartoes.size(), 2);
    f.cartoes[0].btEntregue->click();
    EXPECT_EQ(produtos(f), QStringList{QStringLiteral("1/2 CAIPIRINHA")});
    EXPECT_EQ(valor(QStringLiteral("select b_producao::text || b_entregue::text from vendaitem where ven_001 = 500 and ite_001 = 2")).toString(),
              QStringLiteral("falsetrue"));

    // Only item 1 is expected here: item 2 was delivered straight from production and item 3 is
    // still being prepared.
    tables::TfrmMonitorpreparo entrega(nullptr, 2);
    EXPECT_EQ(entrega.lbTitulo->text(), QStringLiteral("MONITOR DE ENTREGA"));
    ASSERT_EQ(entrega.cartoes.size(), 1);
    EXPECT_EQ(entrega.cartoes[0].btPronto, nullptr);
    EXPECT_FALSE(entrega.cartoes[0].cor.isValid()); // no colours on the delivery board
    entrega.cartoes[0].btEntregue->click();
    EXPECT_TRUE(entrega.cartoes.isEmpty());

    // A new item appears at the next tick.
    item(5, 1, 2, 1);
    // Calls the timer's handler directly, because no event loop runs here to fire the 10-second
    // timer. The two cards are then item 3 and the new item 5.
    f.tmAtualizaTimer();
    EXPECT_EQ(f.cartoes.size(), 2);
}

TEST_F(Monitor, EscolhaDoLocalFicaParaAProximaAbertura)
{
    item(1, 1, 2, 1);
    item(2, 3, 3, 1);
    {
        tables::TfrmMonitorpreparo f(nullptr, 1);
        EXPECT_EQ(f.cartoes.size(), 2);
        f.cbLocal->setCurrentIndex(3); // "Bar"
        EXPECT_EQ(produtos(f), QStringList{QStringLiteral("1,00 CAIPIRINHA")});
        // Closes the dialog before the second one is created, so the choice has to survive outside
        // the first object.
        f.reject();
    }
    // Opened by the ribbon's registration, in production mode.
    tables::registraTelas();
    core::ArgumentosTela a;
    a.numero = 1;
    // The caller owns the created dialog; the cast pointer below only borrows it.
    std::unique_ptr<QDialog> d(core::criaTela(QStringLiteral("TfrmMonitorpreparo"), a));
    auto *f = qobject_cast<tables::TfrmMonitorpreparo *>(d.get());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->cbLocal->currentText(), QStringLiteral("Bar"));
    // Checks that the restored choice also filters the cards, not just that the combo box shows
    // it.
    EXPECT_EQ(produtos(*f), QStringList{QStringLiteral("1,00 CAIPIRINHA")});
}
