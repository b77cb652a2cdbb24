// The weighing station on the fake serial scale and the capture printer: the ticket, the item, the comanda
// found or opened, the refusals and the wait for the plate's removal, with the waits recorded instead of waited.
#include "tables/uAutopeso.h"

#include "mesa_apoio.h"
#include "core/RegistroTelas.h"
#include "settings_print/ChavesConfiguracao.h"
#include "settings_print/LayoutImpressoraPOS.h"
#include "tables/Telas.h"
#include "testsupport/CapturePrinter.h"
#include "testsupport/FakeBalanca.h"
#include "testsupport/TestDatabase.h"

#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <deque>
#include <memory>

using namespace mesa;
namespace chaves = settings_print::chaves;
using Modo = testsupport::FakeBalanca::Modo;

namespace {

// Steps the weighing form by hand. Reading a comanda finds or opens its sale, a timer tick asks
// the scale for a weight, and queued continuations then weigh, print, write the item and watch for
// the plate to be lifted. The fixture stops the form's timer and takes over its wait function, so
// nothing moves until a test calls tmrLeituraTimer or continua. The comanda has to be read before
// the tick, because a tick without one leaves the scale alone.
const QDateTime kAgora(QDate(2026, 12, 17), QTime(12, 34, 56));

// Holds the fake devices and the queue of waits that the form hands over. The form is created by
// each test through abre, after SetUp has stored the settings that it reads while starting.
class Autopeso : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // One product at 59.90 per kilo gives the tests fixed amounts, for instance 0.452 x 59.90
        // = 27.0748. The company fields feed the ticket's heading.
        db().execRaw(QStringLiteral(
            "delete from materiais where emp_001 = 10; "
            "insert into materiais (mat_001, emp_001, mat_003, mat_008, sit_001) values "
            "(300, 10, 'REFEICAO POR QUILO SELF SERVICE', 59.90, 4); "
            "update empresas set emp_003 = 'RESTAURANTE BOM PRATO', cep_004 = 'RUA DAS FLORES', emp_007 = '123', "
            "cep_003 = 'CENTRO', emp_013 = '1133334444' where emp_001 = 10;"));
        // The fixed clock makes the printed time predictable: 12:34:56 comes out as 12:34.
        core::setRelogio([] { return kAgora; });
        // Registers a pointer to a member of this fixture, so it has to be withdrawn in TearDown
        // before the object goes away.
        settings_print::setImpressorasPOS(&impressoras);
        captura.observa(impressoras.DAZuPosPrinter1);
        // The layout is 48 columns wide, the width for which the expected item line is written.
        captura.gravaLayout(QStringLiteral("CAIXA"), 48);
        chaves::CKUTILIZABALANCA.gravar(true);
        chaves::CBBALANCAMODELO.gravar(1);
        chaves::CBBALANCAPORTASERIAL.gravar(balanca.porta());
        chaves::EDBALANCATIMEOUT.gravar(30000); // answered at once; room on a loaded machine
        chaves::EDTPRODUTOBALANCA.gravar(QStringLiteral("300"));
    }
    // Undoes the global printer pointer and clock first. Both outlive the test, and the pointer
    // would otherwise refer to a destroyed member.
    void TearDown() override
    {
        settings_print::setImpressorasPOS(nullptr);
        core::setRelogio({});
        Fixture::TearDown();
    }

    // Returns a form that moves only when told to. The timer is stopped right after construction
    // so that no tick of its own reaches the scale, and the replaced wait function notes the delay
    // and keeps the continuation instead of sleeping.
    std::unique_ptr<tables::TFmAutopeso> abre()
    {
        auto f = std::make_unique<tables::TFmAutopeso>();
        f->tmrLeitura->stop();
        f->espera = [this](int ms, std::function<void()> continuar) {
            esperas << ms;
            pendentes.push_back(std::move(continuar));
        };
        return f;
    }
    // Runs the next pending wait's continuation.
    bool continua()
    {
        if (pendentes.empty())
            return false;
        // The continuation leaves the queue before it runs, because running it can queue the next
        // wait, as the repeated check for the plate does.
        auto c = std::move(pendentes.front());
        pendentes.pop_front();
        c();
        return true;
    }
    // Setting the text alone triggers no reading; the call to edComandaReturn stands in for the
    // Enter that a reader sends after the number.
    void leComanda(tables::TFmAutopeso &f, const QString &numero)
    {
        f.edComanda->setText(numero);
        f.edComandaReturn();
    }
    QString itens(int venda)
    {
        return linhas(QStringLiteral("select ite_001, mat_001, ite_002, quantidade_impressao, ite_003, ite_004, ite_005, gar_001, "
                                     "ite_013, sit_001, ite_011, ite_008, ite_012 from vendaitem where ven_001 = %1 order by ite_001")
                          .arg(venda));
    }

    // Declared before captura, which observes one of its printers. Members are destroyed in
    // reverse order, so the observer goes first.
    settings_print::ImpressorasPOS impressoras;
    testsupport::CapturePrinter captura{dir.path()};
    testsupport::FakeBalanca balanca;
    // The delays in milliseconds, in the order requested. They are not removed when a wait is run,
    // so a test can compare the whole sequence at its end.
    QList<int> esperas;
    // Continuations not yet run, oldest first.
    std::deque<std::function<void()>> pendentes;
};

} // namespace

TEST(TextoPesagem, GoldenTicket)
{
    settings_print::CupomEmpresa e;
    e.emp_003 = QStringLiteral("RESTAURANTE BOM PRATO");
    e.cep_004 = QStringLiteral("RUA DAS FLORES");
    e.emp_007 = QStringLiteral("123");
    e.cep_003 = QStringLiteral("CENTRO");
    e.emp_013 = QStringLiteral("1133334444");
    const core::Quantity peso = core::Quantity::fromString(QStringLiteral("0.452"));
    const core::Currency kg = core::Currency::fromString(QStringLiteral("59.90"));
    const core::Currency valor = peso * kg;
    // The product keeps four decimals, 27.0748, and rounding to 27,07 happens when it is printed.
    EXPECT_EQ(valor, core::Currency::fromString(QStringLiteral("27.0748")));
    const QString esperado = QStringLiteral(
        "</ae>RESTAURANTE BOM PRATO\r\n"
        "RUA DAS FLORES                          123     \r\n"
        "CENTRO                                          \r\n"
        "FONE: 1133334444                              \r\n"
        "</linha_simples>\r\n"
        "<n>PESAGEM AUTOMÁTICA </n>\r\n"
        "hora da Pesagem:   17/12/2026 12:34\r\n"
        "</linha_simples>\r\n"
        "Descrição do item          Valor  Qtde.    Total\r\n"
        "</linha_simples>\r\n"
        "REFEICAO POR QUILO SELF    59,90  0,452    27,07\r\n"
        " SERVICE                                        \r\n\r\n\r\n\r\n\r\n"
        "</fn></ce><e><n>REFEICAO POR QUILO SELF SERVICE</n></e>\r\n"
        " <e><n>COMANDA: 42</n></e>\r\n"
        " <e><n>27,07</n></e>\r\n"
        "\r\n"
        "</corte_total>\r\n");
    // The item line fills 48 characters: the name breaks after 23 of them and the rest goes to the
    // next line, keeping its leading space. The lower part repeats the whole name on one line.
    EXPECT_EQ(tables::TextoPesagem(e, QStringLiteral("REFEICAO POR QUILO SELF SERVICE"), kg, peso, valor, QStringLiteral("42"), kAgora)
                  .toStdString(),
              esperado.toStdString());
    // A tag typed into the data prints as text.
    e.emp_003 = QStringLiteral("BAR </corte_total>");
    // The same tag closes a normal ticket as a cut command, so a company name that contains it
    // must not reach the printer unchanged.
    EXPECT_FALSE(tables::TextoPesagem(e, QStringLiteral("X"), kg, peso, valor, QStringLiteral("1"), kAgora)
                     .startsWith(QStringLiteral("</ae>BAR </corte_total>")));
}

TEST_F(Autopeso, PlateIsWeighedPrintedAndWrittenToTheOpenComanda)
{
    insereVenda(700, QStringLiteral("C"), 42, 8);
    auto f = abre();
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Sistema de Auto pesagem Vantora"));
    EXPECT_EQ(f->DescricaoProd, QStringLiteral("REFEICAO POR QUILO SELF SERVICE"));
    EXPECT_EQ(f->lbPrecoKilo->text(), QStringLiteral("R$ 59,90"));
    // A tick before any comanda is read only asks for one; the request count of 0 shows that the
    // scale was not contacted.
    f->tmrLeituraTimer();
    EXPECT_EQ(f->lbStatus->text(), QStringLiteral("Informe a Comanda no Leitor"));
    EXPECT_EQ(balanca.pedidos(), 0);

    leComanda(*f, QStringLiteral("42"));
    ASSERT_TRUE(f->ComandaLida);
    EXPECT_EQ(f->vendaAtual(), 700);
    // An empty scale is no failure: the form asks for a plate and keeps the comanda.
    balanca.responde(Modo::Peso, 0);
    f->tmrLeituraTimer();
    EXPECT_EQ(f->lbStatus->text(), QStringLiteral("Coloque o Prato"));
    EXPECT_EQ(f->lbPeso->text(), QStringLiteral("0,000 Kg"));

    // The fake takes grams, so 452 is shown as 0,452 Kg. The first weight above zero only starts a
    // settling wait, with the timer off and nothing printed yet.
    balanca.responde(Modo::Peso, 452);
    f->tmrLeituraTimer();
    EXPECT_EQ(f->lbStatus->text(), QStringLiteral("Estabilizando a Balança"));
    EXPECT_FALSE(f->tmrLeitura->isActive());
    EXPECT_TRUE(captura.impressoes().isEmpty());
    // Running the settling wait does the actual weighing, the ticket and the item in one step.
    ASSERT_TRUE(continua());
    EXPECT_EQ(f->lbPeso->text(), QStringLiteral("0,452 Kg"));
    EXPECT_EQ(f->lbValor->text(), QStringLiteral("R$ 27,07"));

    ASSERT_EQ(captura.impressoes().size(), 1);
    const QString t = QString::fromLatin1(captura.impressoes()[0]);
    EXPECT_TRUE(t.contains(QStringLiteral("REFEICAO POR QUILO SELF    59,90  0,452    27,07"))) << t.toStdString();
    EXPECT_TRUE(t.contains(QStringLiteral("COMANDA: 42")));
    EXPECT_TRUE(t.contains(QStringLiteral("17/12/2026 12:34")));
    // The item total is stored twice, as 27.0748 with four decimals and as 27.07 rounded. The
    // sale's ven_009 takes the rounded one.
    EXPECT_EQ(itens(700).toStdString(), "1|300|0.452|0.452|59.9000|27.0748|27.07|1|0|4|N|N|N");
    EXPECT_EQ(linhas(QStringLiteral("select ven_009 from venda where ven_001 = 700")), QStringLiteral("27.07"));

    // The plate stays on the scale: "Retire o Prato" until it is lifted.
    ASSERT_TRUE(continua());
    EXPECT_EQ(f->lbStatus->text(), QStringLiteral("Retire o Prato"));
    ASSERT_TRUE(continua());
    EXPECT_EQ(f->lbStatus->text(), QStringLiteral("Retire o Prato"));
    // Only a reading of zero ends the cycle. It clears the comanda, so the next plate needs a new
    // one and cannot fall into the previous customer's sale.
    balanca.responde(Modo::Peso, 0);
    ASSERT_TRUE(continua());
    EXPECT_EQ(f->lbStatus->text(), QStringLiteral("Informe a Comanda no Leitor"));
    EXPECT_FALSE(f->ComandaLida);
    EXPECT_TRUE(f->edComanda->text().isEmpty());
    EXPECT_FALSE(continua());
    // 2000 for settling and 3000 after the item, then 5000 for each check that still finds the
    // plate on the scale, twice here. The check that finds it empty queues nothing.
    EXPECT_EQ(esperas, (QList<int>{2000, 3000, 5000, 5000}));
    EXPECT_TRUE(dialogos.shown().isEmpty());
    // One plate, one item.
    EXPECT_EQ(valor(QStringLiteral("select count(*) from vendaitem where ven_001 = 700")).toInt(), 1);
}

TEST_F(Autopeso, ComandaNotYetOpenIsOpenedAndGetsTheItem)
{
    auto f = abre();
    leComanda(*f, QStringLiteral("55"));
    ASSERT_TRUE(f->ComandaLida);
    // The sale exists as soon as the number is read, before any plate is weighed. It is created
    // with status 8, user 1 and register 5.
    const int venda = f->vendaAtual();
    EXPECT_EQ(linhas(QStringLiteral("select ven_024, ven_026, sit_001, usu_001_1, id_caixa_abertura from venda where ven_001 = %1").arg(venda)),
              QStringLiteral("C|55|8|1|5"));
    // One full kilo makes the expected sale value equal to the price, 59.90.
    balanca.responde(Modo::Peso, 1000);
    f->tmrLeituraTimer();
    continua();
    EXPECT_EQ(linhas(QStringLiteral("select ven_009 from venda where ven_001 = %1").arg(venda)), QStringLiteral("59.90"));
}

TEST_F(Autopeso, ComandaOpenedMeanwhileElsewhereIsFound)
{
    auto f = abre();
    // Another terminal opens comanda 60 after the station started: the station weighs into that sale.
    tables::DadosAbertura d;
    d.id_empresa = EMP;
    d.tipo = QStringLiteral("C");
    d.comanda = 60;
    d.id_usuario = GARCOM;
    // A separate connection plays the other terminal, so the station can learn of the sale only
    // from the database.
    auto outra = testsupport::TestDatabase::instance().connect();
    const int id = tables::insereVendaMesa(*outra, d).id_venda;
    // The lookup happens when the number is read, not when the station starts. The count of 1
    // below confirms that no second sale was opened for comanda 60.
    leComanda(*f, QStringLiteral("60"));
    EXPECT_EQ(f->vendaAtual(), id);
    EXPECT_EQ(valor(QStringLiteral("select count(*) from venda where ven_026 = 60")).toInt(), 1);
}

// A comanda in status 1 is neither reused nor opened anew. It is not accepted as read, so a plate
// of 452 g on the scale starts no wait and writes no item.
TEST_F(Autopeso, AwaitingReleaseTakesNothing)
{
    insereVenda(710, QStringLiteral("C"), 43, 1, 1);
    auto f = abre();
    leComanda(*f, QStringLiteral("43"));
    EXPECT_FALSE(f->ComandaLida);
    EXPECT_TRUE(f->lbStatus->text().contains(QStringLiteral("aguardando liberação")));
    balanca.responde(Modo::Peso, 452);
    f->tmrLeituraTimer();
    EXPECT_TRUE(pendentes.empty());
    EXPECT_EQ(valor(QStringLiteral("select count(*) from venda where ven_026 = 43")).toInt(), 1);
    EXPECT_EQ(valor(QStringLiteral("select count(*) from vendaitem where ven_001 = 710")).toInt(), 0);
}

TEST_F(Autopeso, RefusedNumbers)
{
    auto f = abre();
    // Zero and 101 are outside the numbers accepted here, and 99999999999 does not fit in a 32-bit
    // int. It has to be refused, not cut down to some other comanda's number. None of the three
    // may open a sale.
    for (const char *numero : {"0", "101", "99999999999"}) {
        dialogos.clear();
        leComanda(*f, QLatin1String(numero));
        EXPECT_EQ(mensagens(dialogos), QStringList{QStringLiteral("Comanda inexistente!")}) << numero;
        EXPECT_EQ(dialogos.shown().value(0).title, QStringLiteral("Sistema de Auto pesagem Vantora"));
        EXPECT_FALSE(f->ComandaLida);
    }
    EXPECT_EQ(valor(QStringLiteral("select count(*) from venda where emp_001 = 10")).toInt(), 0);
}

TEST_F(Autopeso, ReadingFailuresShowTheirReasonAndWeighNothing)
{
    insereVenda(700, QStringLiteral("C"), 42, 8);
    auto f = abre();
    leComanda(*f, QStringLiteral("42"));
    const struct {
        Modo modo;
        const char *texto;
        const char *cor;
    } casos[] = {
        {Modo::Instavel, "Peso instável. Retire o Prato", "#C34A2C"},
        {Modo::Negativo, "Peso negativo", "#FF0000"},
        {Modo::Sobrepeso, "Sobrepeso", "#FF0000"},
        {Modo::Lixo, "Erro de comunicação! Verifique se a balança está ligada e conectada ao computador e se as configurações estão corretas.", "#FF0000"},
    };
    // A failed reading shows its reason but keeps the comanda, so the customer can try again
    // without another scan. No settling wait is queued, hence nothing can be printed or written
    // later.
    for (const auto &c : casos) {
        balanca.responde(c.modo);
        f->tmrLeituraTimer();
        EXPECT_EQ(f->lbStatus->text(), QString::fromUtf8(c.texto));
        EXPECT_TRUE(f->lbStatus->styleSheet().contains(QLatin1String(c.cor), Qt::CaseInsensitive));
        EXPECT_TRUE(f->ComandaLida);
    }
    EXPECT_TRUE(pendentes.empty());
    EXPECT_TRUE(captura.impressoes().isEmpty());
    EXPECT_EQ(valor(QStringLiteral("select count(*) from vendaitem where ven_001 = 700")).toInt(), 0);
}

TEST_F(Autopeso, WithoutTheCashierLayoutTheItemIsStillWritten)
{
    // Removes the layout file that SetUp wrote. Printing then yields nothing, but the weighing
    // must still be charged: the ticket is not a condition for the item.
    QFile::remove(settings_print::CaminhoLayoutImpressora(QStringLiteral("CAIXA")));
    insereVenda(700, QStringLiteral("C"), 42, 8);
    auto f = abre();
    leComanda(*f, QStringLiteral("42"));
    balanca.responde(Modo::Peso, 452);
    f->tmrLeituraTimer();
    continua();
    EXPECT_TRUE(captura.impressoes().isEmpty());
    EXPECT_EQ(linhas(QStringLiteral("select ite_004 from vendaitem where ven_001 = 700")), QStringLiteral("27.0748"));
}

TEST_F(Autopeso, SaleClosedWhileWeighingTakesNothing)
{
    insereVenda(700, QStringLiteral("C"), 42, 8);
    auto f = abre();
    leComanda(*f, QStringLiteral("42"));
    balanca.responde(Modo::Peso, 452);
    f->tmrLeituraTimer();
    // Closes the sale between the first reading and the end of the settling wait. The status found
    // when the comanda was read is out of date by then, so it has to be checked again when the
    // item is written.
    db().execRaw(QStringLiteral("update venda set sit_001 = 1, ven_015 = 1 where ven_001 = 700"));
    continua();
    EXPECT_EQ(valor(QStringLiteral("select count(*) from vendaitem where ven_001 = 700")).toInt(), 0);
    EXPECT_EQ(mensagens(dialogos), QStringList{QStringLiteral("A comanda 42 não está mais aberta. Nenhum item lançado.")});
}

TEST_F(Autopeso, WithoutAProductTheStationDoesNotStart)
{
    chaves::EDTPRODUTOBALANCA.gravar(QString());
    // Starts from an empty registry and registers this module's screens, so the form is created by
    // name as the program would do it.
    core::limpaRegistroTelas();
    tables::registraTelas();
    core::ArgumentosTela a;
    // The exception comes out of the creation, so delete receives a pointer only if the station
    // wrongly starts, and then frees it.
    EXPECT_THROW(delete core::criaTela(QStringLiteral("TFmAutopeso"), a), core::Abort);
    EXPECT_EQ(mensagens(dialogos), QStringList{QStringLiteral("Produto não configurado!\r\n\r\nAcesse o menu configurações, aba balança "
                                                              "e selecione o produto que será utilizado no AUTOPESO!")});
    EXPECT_EQ(dialogos.shown()[0].icon, core::MsgIcon::Warning);
    // The registry outlives the test, so it is emptied again for the tests that follow.
    core::limpaRegistroTelas();
}
