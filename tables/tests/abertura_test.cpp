// Opening a sale: its columns, the numbering per company, the check for an active sale and two terminals at once.
#include "core/uFuncoes.h"
#include "mesa_apoio.h"
#include "tables/VendaMesa.h"

#include <latch>
#include <thread>

using namespace mesa;

namespace {

class abertura : public Fixture {};

// Fills the data for opening a comanda straight through insereVendaMesa, without the context
// abreVenda takes. The company can be changed to test numbering apart from EMP.
tables::DadosAbertura comanda(int numero, int emp = EMP)
{
    tables::DadosAbertura d;
    d.id_empresa = emp;
    d.tipo = QStringLiteral("C");
    d.comanda = numero;
    d.id_usuario = OPERADOR;
    d.terminal = QStringLiteral("CAIXA01");
    return d;
}

} // namespace

// Opens one table sale through abreVenda, checks each column written, then checks how the next ids
// are chosen.
TEST_F(abertura, FirstSaleOfACompanyTakesNumberOneWithTheOpeningColumns)
{
    tables::ContextoMesa ctx = contexto();
    const tables::ResultadoAbertura a = tables::abreVenda(ctx, QStringLiteral("M"), 0, 12, 4, OPERADOR);
    EXPECT_TRUE(a.nova);
    EXPECT_FALSE(a.pedeTitulo);
    EXPECT_EQ(a.id_venda, 1);
    EXPECT_EQ(dialogos.count(), 0);
    const core::Result r = db().exec(QStringLiteral(
        "select ven_001, ven_029, sit_001, ven_023, cli_001, ven_024, ven_025, ven_026 is null, ven_002, usu_001_1, "
        "id_caixa_abertura, terminal_abertura, dat_001_1 is not null and ven_004 is not null, ven_015 "
        "from venda where emp_001 = 10"));
    ASSERT_EQ(r.rowCount(), 1);
    EXPECT_EQ(r.field(0, 0).asInt(), 1);
    EXPECT_EQ(r.field(0, 1).asInt(), 1);
    EXPECT_EQ(r.field(0, 2).asInt(), 8);
    EXPECT_EQ(r.field(0, 3).asString(), QStringLiteral("N"));
    // The null check is separate because a missing value could also read as 0; the customer must
    // be stored as a real 0.
    EXPECT_FALSE(r.field(0, 4).isNull());
    EXPECT_EQ(r.field(0, 4).asInt(), 0);
    EXPECT_EQ(r.field(0, 5).asString(), QStringLiteral("M"));
    EXPECT_EQ(r.field(0, 6).asInt(), 12);
    EXPECT_TRUE(r.field(0, 7).asBool());
    EXPECT_EQ(r.field(0, 8).asInt(), 0);
    EXPECT_EQ(r.field(0, 9).asInt(), OPERADOR);
    EXPECT_EQ(r.field(0, 10).asInt(), CAIXA);
    EXPECT_EQ(r.field(0, 11).asString(), core::NomeDoTerminal());
    EXPECT_TRUE(r.field(0, 12).asBool());
    EXPECT_EQ(r.field(0, 13).asInt(), 0);

    // Numbers are per company: the other company starts at 1 too, this one goes on from its highest.
    EXPECT_EQ(tables::insereVendaMesa(db(), comanda(5, EMP2)).id_venda, 1);
    // Sale 40 is placed with status 2, cancelled, so the 41 expected next shows that the highest
    // id counts whatever the status of its sale.
    insereVenda(40, "M", 11, 2);
    EXPECT_EQ(tables::insereVendaMesa(db(), comanda(6)).id_venda, 41);
    EXPECT_EQ(valor("select ven_029 from venda where emp_001 = 10 and ven_001 = 41").toInt(), 41);
}

// Each case plants sale 50 and tries to open the same table or comanda again. An active sale must
// come back with the message; an ended one must not stand in the way.
TEST_F(abertura, AnActiveSaleOfTheSameTableOrComandaIsReportedAndReturned)
{
    struct Caso {
        const char *nome;
        QString tipo;
        int sit, ven_015;
        bool ativa;
    };
    // Status 1 appears with both values of ven_015 for a table: 1 still blocks the opening, 0 lets
    // a new sale start.
    const Caso casos[] = {
        {"open table", "M", 8, 0, true},         {"account printed table", "M", 21, 0, true},
        {"table awaiting release", "M", 1, 1, true}, {"released table", "M", 1, 0, false},
        {"cancelled table", "M", 2, 0, false},   {"open comanda", "C", 8, 0, true},
        {"comanda awaiting release", "C", 1, 1, true}, {"cancelled comanda", "C", 2, 0, false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // Rebuilding the data for each case keeps sales and messages of the previous one out of
        // the counts below.
        criaFixture();
        dialogos.clear();
        const bool mesa = c.tipo == QLatin1String("M");
        insereVenda(50, c.tipo, mesa ? 11 : 9, c.sit, c.ven_015);
        tables::ContextoMesa ctx = contexto();
        const tables::ResultadoAbertura a = tables::abreVenda(ctx, c.tipo, mesa ? 0 : 9, mesa ? 11 : 0, 4, OPERADOR);
        EXPECT_EQ(a.nova, !c.ativa);
        // Comparing two booleans checks both directions: an active sale must return id 50, and an
        // inactive one must return some other id.
        EXPECT_EQ(a.id_venda == 50, c.ativa);
        EXPECT_EQ(valor("select count(*) from venda").toInt(), c.ativa ? 1 : 2);
        EXPECT_EQ(mensagens(dialogos), c.ativa ? QStringList{QStringLiteral("Impossível abrir a venda. A venda já encontra-se ativa!")}
                                               : QStringList{});
    }
}

// Races two connections for the same comanda over ten numbers, since a single round could pass by
// lucky timing.
TEST_F(abertura, TwoTerminalsOpeningTheSameComandaAtOnceGetOneSale)
{
    // Each thread has its own connection, as two terminals would, so the inserts meet in the
    // database and not in a shared client session.
    auto outra1 = testsupport::TestDatabase::instance().connect();
    auto outra2 = testsupport::TestDatabase::instance().connect();
    for (int numero = 20; numero < 30; ++numero) {
        // The latch holds each thread until both have arrived, so the two inserts start as close
        // together as possible.
        std::latch largada(2);
        tables::Abertura a1, a2;
        std::thread t1([&] { largada.arrive_and_wait(); a1 = tables::insereVendaMesa(*outra1, comanda(numero)); });
        std::thread t2([&] { largada.arrive_and_wait(); a2 = tables::insereVendaMesa(*outra2, comanda(numero)); });
        t1.join();
        t2.join();
        EXPECT_EQ(a1.id_venda, a2.id_venda);
        // Exactly one of the two may report a new sale; the other must receive the id of the sale
        // already made.
        EXPECT_NE(a1.nova, a2.nova);
        EXPECT_EQ(valor("select count(*) from venda where ven_026 = :n and sit_001 = 8", {{"n", numero}}).toInt(), 1);
    }
    // Tables too, and sales of different numbers opened together get different ids.
    std::latch largada(2);
    tables::Abertura m1, m2;
    // Starts from the comanda data with number 0, then changes the kind and sets a table, so this
    // thread competes with comanda 31 only for the next id.
    tables::DadosAbertura mesa = comanda(0);
    mesa.tipo = QStringLiteral("M");
    mesa.id_mesa = 15;
    std::thread t1([&] { largada.arrive_and_wait(); m1 = tables::insereVendaMesa(*outra1, mesa); });
    std::thread t2([&] { largada.arrive_and_wait(); m2 = tables::insereVendaMesa(*outra2, comanda(31)); });
    t1.join();
    t2.join();
    EXPECT_TRUE(m1.nova && m2.nova);
    EXPECT_NE(m1.id_venda, m2.id_venda);
    // Ten comandas from the loop, one table and comanda 31 make 12 distinct ids.
    EXPECT_EQ(valor("select count(distinct ven_001) from venda where emp_001 = 10").toInt(), 12);
}
