#include "core/uFuncoesCaixa.h"
#include "core/uFuncoesEstoque.h"
#include "ops_apoio.h"

#include <atomic>
#include <barrier>
#include <string>
#include <thread>

using namespace core;
using namespace ops;

namespace {

MovimentoProduto saida(int id, int setor, bool composicao = false)
{
    MovimentoProduto m;
    m.id_produto = id;
    m.quantidade = Quantity::fromInt(1);
    m.tipo_mov = QStringLiteral("S");
    m.id_setor_movimento = setor;
    m.movimenta_composicao = composicao;
    return m;
}

} // namespace

// One terminal holds its transaction open while another writes into the same session and creates
// the same balance row: the second waits and then goes on with the next number and the summed balance.
TEST_F(OpsTest, SecondTerminalWaitsForTheFirstInsteadOfColliding)
{
    auto outro = testsupport::TestDatabase::instance().connect();
    const int pidOutro = pidDe(*outro);
    auto observador = testsupport::TestDatabase::instance().connect();
    std::string erro;
    int item2 = 0;
    std::atomic<bool> terminou{false};

    db().begin();
    const int item1 = InserirCaixaItem(db(), s, CAIXA_ABERTO, DINHEIRO, Currency::fromInt(3), "E", "", 0, 0, 0, false, "V", 0, 0);
    std::thread t1([&] {
        try {
            item2 = InserirCaixaItem(*outro, s, CAIXA_ABERTO, DINHEIRO, Currency::fromInt(4), "E", "", 0, 0, 0, false, "V", 0, 0);
        } catch (const std::exception &e) {
            erro = e.what();
        }
        terminou = true;
    });
    // The second session is blocked by the open transaction, not merely late.
    EXPECT_TRUE(bloqueadoEmLock(*observador, pidOutro));
    EXPECT_FALSE(terminou.load());
    db().commit();
    t1.join();
    EXPECT_EQ(erro, "");
    EXPECT_EQ(item1, 1);
    EXPECT_EQ(item2, 2);

    terminou = false;
    db().begin();
    InserirMovimentoProduto(db(), s, saida(R, 2));
    std::thread t2([&] {
        try {
            InserirMovimentoProduto(*outro, s, saida(R, 2));
        } catch (const std::exception &e) {
            erro = e.what();
        }
        terminou = true;
    });
    EXPECT_TRUE(bloqueadoEmLock(*observador, pidOutro));
    EXPECT_FALSE(terminou.load());
    db().commit();
    t2.join();
    EXPECT_EQ(erro, "");
    EXPECT_EQ(saldoMaterial(R, 2), "-2.000");
}

TEST_F(OpsTest, TwoTerminalsOnOneSessionAndOneProduct)
{
    constexpr int voltas = 40;
    // Products without balance rows, each created by both terminals at the same moment.
    QStringList novos;
    for (int i = 0; i < voltas; ++i)
        novos << QStringLiteral("(%1, 901, 'NOVO %1', 1)").arg(1000 + i);
    db().execRaw(QStringLiteral("insert into materiais (mat_001, emp_001, mat_003, id_setor) values ") + novos.join(QLatin1Char(',')));

    auto outro = testsupport::TestDatabase::instance().connect();
    std::barrier juntos(2);
    std::string erros[2];
    auto terminal = [&](Connection &c, int n) {
        for (int i = 0; i < voltas; ++i) {
            juntos.arrive_and_wait();
            try {
                InserirCaixaItem(c, s, CAIXA_ABERTO, DINHEIRO, Currency::fromCents(125), "E", "", 0, 0, 0, false, "V", 0, 0);
                InserirMovimentoProduto(c, s, saida(1000 + i, 1));
                InserirMovimentoProduto(c, s, saida(P, 1, true));
            } catch (const std::exception &e) {
                erros[n] += e.what();
                erros[n] += '\n';
            }
        }
    };
    std::thread a([&] { terminal(db(), 0); });
    std::thread b([&] { terminal(*outro, 1); });
    a.join();
    b.join();

    EXPECT_EQ(erros[0], "");
    EXPECT_EQ(erros[1], "");
    EXPECT_EQ(linhas(QStringLiteral("select count(*), count(distinct item), min(item), max(item), sum(valor) from caixaitem "
                                    "where id_empresa=%1 and id_caixa=1").arg(EMP)),
              QStringList{"80|80|1|80|100.00"});
    EXPECT_EQ(linhas(QStringLiteral("select count(*), min(quantidade), max(quantidade) from setor_estoque_material "
                                    "where id_empresa=%1 and id_material >= 1000").arg(EMP)),
              QStringList{"40|-2.000|-2.000"});
    EXPECT_EQ(saldoMaterial(P), "-30.000");
    EXPECT_EQ(saldoComposicao(A), "0.000");
    EXPECT_EQ(conta(QStringLiteral("select count(*) from movimentoestoque where id_empresa=%1").arg(EMP)), 160);
}

// A third session holds product P. Terminal 1 moves P then Q and waits for P; terminal 2 moves Q then P. Locked in
// item order, terminal 2 would hold Q while waiting for P, and once P is free terminal 1 would wait for Q: a
// deadlock. Locked by id, both wait for P holding nothing, and both finish.
TEST_F(OpsTest, TwoSalesWithTheSameProductsInAnotherOrderNeverDeadlock)
{
    auto um = testsupport::TestDatabase::instance().connect();
    auto dois = testsupport::TestDatabase::instance().connect();
    auto dono = testsupport::TestDatabase::instance().connect();
    auto observador = testsupport::TestDatabase::instance().connect();
    const int pidUm = pidDe(*um), pidDois = pidDe(*dois);
    dono->begin();
    dono->exec(QStringLiteral("select 1 from materiais where mat_001 = %1 and emp_001 = %2 for update").arg(P).arg(EMP));
    std::string erros[2];
    auto terminal = [&](Connection &c, QList<MovimentoProduto> itens, int n) {
        try {
            InserirMovimentosProdutos(c, s, itens);
        } catch (const std::exception &e) {
            erros[n] = e.what();
        }
    };
    std::thread a([&] { terminal(*um, {saida(P, 1), saida(Q, 1)}, 0); });
    const bool umEspera = bloqueadoEmLock(*observador, pidUm);
    std::thread b([&] { terminal(*dois, {saida(Q, 1), saida(P, 1)}, 1); });
    const bool doisEspera = bloqueadoEmLock(*observador, pidDois);
    dono->rollback();
    a.join();
    b.join();
    EXPECT_TRUE(umEspera);
    EXPECT_TRUE(doisEspera);
    EXPECT_EQ(erros[0], "");
    EXPECT_EQ(erros[1], "");
    EXPECT_EQ(saldoMaterial(P), "48.000");
    EXPECT_EQ(saldoMaterial(Q), "48.000");
    EXPECT_EQ(conta(QStringLiteral("select count(*) from movimentoestoque where id_empresa=%1").arg(EMP)), 4);
}
