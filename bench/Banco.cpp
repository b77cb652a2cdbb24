// The database on a real PostgreSQL over loopback: ids drawn by several terminals at once and the
// upgrade of an empty database, each with the statements and round trips it sends per operation.
#include "bench/Apoio.h"

#include "core/Database.h"
#include "core/FmScriptsSql.h"
#include "core/Dialogs.h"
#include "core/Funcao_DB.h"
#include "core/uFuncoesCaixa.h"
#include "core/uFuncoesEstoque.h"
#include "core/uFuncoesVenda.h"

#include <QCoreApplication>
#include <QSet>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// 8 connections times 25 ids make the 200 per iteration that the label below states as fixed text;
// change them together.
constexpr int kConexoes = 8;
constexpr int kIdsPorConexao = 25;

// Each iteration: 8 connections on 8 threads draw 25 new sale ids each, all at once.
void BM_NovoId8Conexoes(benchmark::State &state)
{
    if (!bench::temServidor(state))
        return;
    // One connection per thread, opened before the measured loop so that connecting is not timed.
    std::vector<std::unique_ptr<core::Connection>> conexoes;
    try {
        const core::ConnectionParams p = bench::bancoBench();
        for (int i = 0; i < kConexoes; ++i) {
            conexoes.push_back(std::make_unique<core::Connection>());
            conexoes.back()->open(p);
        }
    } catch (const core::DbError &e) {
        state.SkipWithError(qPrintable(e.message()));
        return;
    }
    // Guards ids, which the threads append to; falhas is atomic and needs no lock.
    std::mutex trava;
    QList<int> ids;
    std::atomic<int> falhas{0};
    core::ContadoresBanco medidos;
    // Taken after the connections are open, so what opening them sent is left out of the counters.
    const core::ContadoresBanco antes = core::contadoresBanco();
    for (auto _ : state) {
        std::vector<std::thread> threads;
        for (int t = 0; t < kConexoes; ++t)
            threads.emplace_back([&, t] {
                // Ids are gathered locally and the lock is taken once per thread at the end, so
                // the threads do not wait for each other between draws.
                QList<int> meus;
                try {
                    for (int i = 0; i < kIdsPorConexao; ++i)
                        meus << core::NovoId(*conexoes[t], QStringLiteral("venda"), QStringLiteral("ven_001"), 1,
                                             QStringLiteral("emp_001"));
                } catch (const core::DbError &) {
                    // The error has to be caught here, because an exception leaving a thread's
                    // function terminates the process. It also ends this thread's draws, so falhas
                    // counts interrupted batches, not single ids; the ids already drawn are still
                    // added.
                    ++falhas;
                }
                std::lock_guard<std::mutex> l(trava);
                ids += meus;
            });
        // Joining inside the loop makes the measured time last until the slowest thread ends, and
        // keeps two iterations from using the same connection.
        for (auto &th : threads)
            th.join();
    }
    // 10 iterations give 10 * 8 * 25 = 2000 operations.
    const double operacoes = double(state.iterations()) * kConexoes * kIdsPorConexao;
    bench::acumular(medidos, antes);
    bench::contadores(state, medidos, operacoes);
    state.SetItemsProcessed(int64_t(operacoes));
    // ids holds the draws of the whole run, so a repeat between two iterations is found too. With
    // 2000 ids of which 1998 are distinct, ids_repetidos is 2.
    const QSet<int> unicos(ids.begin(), ids.end());
    state.counters["ids_repetidos"] = double(ids.size() - unicos.size());
    state.counters["falhas"] = double(falhas.load());
    state.SetLabel("200 ids por iteração");
    // A repeated id or a failure turns the result into an error, so a fast but wrong run does not
    // pass as a timing.
    if (ids.size() != unicos.size() || falhas.load() > 0)
        state.SkipWithError("NovoId repetiu ids ou falhou sob 8 conexões");
}

// An empty database brought to the program's version by the real upgrade runner.
void BM_AtualizacaoBancoVazio(benchmark::State &state)
{
    if (!bench::temServidor(state))
        return;
    // Errors and warnings go into one list, which becomes the text of the skip message; progress
    // is discarded.
    core::TFmScriptsSql::Avisos avisos;
    QStringList erros;
    avisos.erro = [&](const QString &t) { erros << t; };
    avisos.aviso = avisos.erro;
    avisos.progresso = [](const QString &) {};
    // A database apart from bancoBench(), which is copied from a template and therefore not empty.
    const QString nome = QStringLiteral("vantora_bench_vazio_%1").arg(QCoreApplication::applicationPid());
    const QString id = core::quoteIdentifier(nome);
    core::Connection admin;
    core::ContadoresBanco medidos;
    try {
        // The administration connection stays on postgres, since a database cannot be dropped from
        // a session connected to it.
        admin.open(bench::servidor(QStringLiteral("postgres")));
        for (auto _ : state) {
            // Recreating the database and connecting to it stay outside the time. Each iteration
            // needs a new one, as the previous upgrade has already filled it.
            state.PauseTiming();
            admin.execRaw(QStringLiteral("DROP DATABASE IF EXISTS ") + id);
            // PostgreSQL accepts an encoding different from the template's when copying template0,
            // so UTF8 works whatever the server's default.
            admin.execRaw(QStringLiteral("CREATE DATABASE ") + id + QStringLiteral(" TEMPLATE template0 ENCODING 'UTF8'"));
            core::Connection c;
            c.open(bench::servidor(nome));
            state.ResumeTiming();
            // Read after the connection is open, so the counters cover the runner and not the
            // preparation.
            const core::ContadoresBanco antes = core::contadoresBanco();
            core::TFmScriptsSql runner(avisos);
            const core::ResultadoAtualizacao res = runner.AtualizarBD(c);
            bench::acumular(medidos, antes);
            state.PauseTiming();
            // Must be closed before the next DROP DATABASE, which PostgreSQL refuses while a
            // session is connected.
            c.close();
            // Both are checked: the runner has to report success and also end at the program's
            // version. SkipWithError does not leave the loop by itself, hence the break.
            if (!res.ok || res.versaoFinal != core::TFmScriptsSql::versaoPrograma()) {
                state.SkipWithError(qPrintable(QStringLiteral("atualização não chegou à versão: ") + erros.join(' ')));
                break;
            }
            state.ResumeTiming();
        }
        admin.execRaw(QStringLiteral("DROP DATABASE IF EXISTS ") + id);
    } catch (const core::DbError &e) {
        state.SkipWithError(qPrintable(e.message()));
        return;
    }
    bench::contadores(state, medidos, double(state.iterations()));
}

// The SQL in criarEmpresa and venderFiado writes most of these ids as literals, so a change here
// must be repeated there.
constexpr int kEmpresa = 901;
constexpr int kUsuario = 77;
constexpr int kProduto = 100, kCombo = 102, kCaixa = 1, kFiado = 3, kCliente = 300;

// One company with a product made of an ingredient, a combo of two products, an open cash session,
// a customer with credit and a credit payment form.
void criarEmpresa(core::Connection &c)
{
    // The benchmarks share one database per process, so one flag per process is enough to keep the
    // rows from being inserted twice. It holds only while the connections received point to
    // bancoBench().
    static bool criada = false;
    if (criada)
        return;
    // The combo 102 is two of product 100 and one of 101. By the recipe rows, one combo stands for
    // 2 * 0.250 = 0.5 of ingredient 200 and 1 * 0.500 = 0.5 of ingredient 201. The customer's
    // limit of 100000.00 equals 500 sales of 200.00, the value venderFiado uses.
    c.execRaw(QStringLiteral(R"(
insert into empresas (emp_001, emp_002) values (901, 'EMPRESA DOS BENCHMARKS');
insert into setor_estoque (id_setor, id_empresa, descricao) values (1, 901, 'ALMOXARIFADO'), (2, 901, 'BAR');
insert into materiais (mat_001, emp_001, mat_003, mat_008, mat_012, mat_006, mat_018, id_setor, utiliza_combo) values
  (100, 901, 'PRODUTO P', 10.00, 4.0000, 0, 0, 1, false),
  (101, 901, 'PRODUTO Q', 5.00, 1.0000, 0, 0, 1, false),
  (102, 901, 'COMBO K', 22.00, 0, 0, 0, 1, true);
insert into composicao (id_composicao, id_empresa, descricao, valor_custo, rendimento, id_setor) values
  (200, 901, 'INGREDIENTE A', 8.0000, 80, 1), (201, 901, 'INGREDIENTE B', 2.0000, 100, 2);
insert into materiais_composicao (id_material, id_empresa, id_composicao, quantidade) values
  (100, 901, 200, 0.250), (101, 901, 201, 0.500);
insert into materiais_combo (id_material, id_empresa, id_produto_combo, quantidade) values
  (102, 901, 100, 2), (102, 901, 101, 1);
insert into setor_estoque_material (id_material, id_setor, id_empresa, quantidade) values
  (100, 1, 901, 50), (101, 1, 901, 50), (102, 1, 901, 0);
insert into setor_estoque_composicao (id_composicao, id_setor, id_empresa, quantidade) values
  (200, 1, 901, 20), (201, 2, 901, 20);
insert into caixa (id_caixa, id_empresa, id_situacao, valor_inicial) values (1, 901, 4, 100);
insert into clientes (cli_001, emp_001, cli_002, saldo_atual, limite_credito, b_limite_fiado) values
  (300, 901, 'CLIENTE FIADO', 0, 100000.00, true);
insert into formapgto (for_001, emp_001, for_002, b_fiado, id_conta) values (3, 901, 'FIADO', true, 5);
)"));
    // Set only after the insert succeeds, so a failure lets the next benchmark try again.
    criada = true;
}

// Runs the body on a connection to the benchmarks' database with the company created, messages
// answered silently; a database error skips the benchmark.
void naEmpresa(benchmark::State &state, const std::function<void(core::Connection &, const core::Sessao &)> &corpo)
{
    if (!bench::temServidor(state))
        return;
    bench::DialogosSilenciosos dialogos;
    // The service is a local object, so the global pointer is set back to null before this
    // function returns, also after a database error.
    core::setDialogService(&dialogos);
    try {
        core::Connection c;
        // The first benchmark to get here also pays for creating the database; that happens before
        // the body starts its measured loop.
        c.open(bench::bancoBench());
        criarEmpresa(c);
        corpo(c, core::Sessao{kEmpresa, kUsuario});
    } catch (const core::DbError &e) {
        state.SkipWithError(qPrintable(e.message()));
    }
    core::setDialogService(nullptr);
}

// One unit of a product out of sector 1.
core::MovimentoProduto saida(int produto)
{
    // Callers complete the movement: the combo benchmark sets the combo flag, the credit sale sets
    // the sale and item ids.
    core::MovimentoProduto m;
    m.id_produto = produto;
    m.quantidade = core::Quantity::fromInt(1);
    m.tipo_mov = QStringLiteral("S");
    m.movimenta_composicao = true;
    m.id_setor_movimento = 1;
    return m;
}

// A sold combo: its members and their ingredients leave the stock.
void BM_MovimentoCombo(benchmark::State &state)
{
    naEmpresa(state, [&](core::Connection &c, const core::Sessao &s) {
        // One movement object serves the whole loop. Nothing puts the stock back between
        // iterations, so the movements add up in the shared database.
        core::MovimentoProduto m = saida(kCombo);
        m.combo = true;
        core::ContadoresBanco medidos;
        const core::ContadoresBanco antes = core::contadoresBanco();
        for (auto _ : state)
            core::InserirMovimentoProduto(c, s, m);
        bench::acumular(medidos, antes);
        bench::contadores(state, medidos, double(state.iterations()));
    });
}

// A closed credit sale of 20 items (stock out, cash entry, customer debit with its receivable).
void venderFiado(core::Connection &c, const core::Sessao &s, int venda)
{
    // 20 items at 10 give 200, the one value used for the sale, the cash entry and the customer's
    // debit; the loop count and the item price below must agree with it.
    const core::Currency total = core::Currency::fromInt(10 * 20);
    // One transaction, so an error in any step leaves no half-made sale for the cancellation to
    // work on.
    c.transaction([&] {
        // The sale row goes in first because the items, stock movements, cash entry and debit
        // below carry its id.
        c.exec(QStringLiteral("insert into venda (ven_001, emp_001, ven_009, sit_001, cli_001) values (:v, 901, :t, 1, 300)"),
               core::Params{{QStringLiteral("v"), venda}, {QStringLiteral("t"), QVariant::fromValue(total)}});
        for (int i = 1; i <= 20; ++i) {
            c.exec(QStringLiteral("insert into vendaitem (emp_001, ven_001, ite_001, mat_001, ite_002, ite_003, ite_005, "
                                  "sit_001) values (901, :v, :i, 100, 1, 10, 10, 4)"),
                   core::Params{{QStringLiteral("v"), venda}, {QStringLiteral("i"), i}});
            core::MovimentoProduto m = saida(kProduto);
            // The sale and item ids tie each stock movement to the line that caused it.
            m.id_venda = venda;
            m.id_vendaitem = i;
            core::InserirMovimentoProduto(c, s, m);
        }
        core::InserirCaixaItem(c, s, kCaixa, kFiado, total, QStringLiteral("E"), QString(), venda, 0, 0, false,
                               QStringLiteral("V"), 0, 0);
        core::MovimentoContaCliente d;
        d.id_empresa = kEmpresa;
        d.id_cliente = kCliente;
        d.id_usuario = kUsuario;
        d.valor = total;
        d.tipo_movimento = QStringLiteral("S");
        d.data = QDateTime::currentDateTime();
        d.id_venda = venda;
        d.gera_contas_receber = true;
        // The same account as id_conta of payment form 3 in criarEmpresa.
        d.conta_formapag = 5;
        core::InserirMovimentoContaCliente(c, d);
    });
}

// The credit sale cancelled with every reversal (the sale itself is made outside the timing).
void BM_CancelaVenda20Itens(benchmark::State &state)
{
    naEmpresa(state, [&](core::Connection &c, const core::Sessao &s) {
        static int venda = 1000; // the function runs more than once in a run: every sale is new
        core::ContadoresBanco medidos;
        for (auto _ : state) {
            state.PauseTiming();
            // The id is incremented before use, so the first sale is 1001. A cancelled sale is not
            // sold again, so each iteration needs its own.
            venderFiado(c, s, ++venda);
            // Read after the sale is made, so only the cancellation's statements are counted.
            const core::ContadoresBanco antes = core::contadoresBanco();
            state.ResumeTiming();
            const bool ok = core::CancelaVenda(
                c, s, core::CancelamentoVenda{venda, kUsuario, QStringLiteral("Benchmark"), true, true, true});
            state.PauseTiming();
            bench::acumular(medidos, antes);
            // The timer runs again before the loop goes on, because the next PauseTiming and the
            // end of the loop expect it running.
            state.ResumeTiming();
            if (!ok) {
                state.SkipWithError("CancelaVenda recusou a venda");
                break;
            }
        }
        bench::contadores(state, medidos, double(state.iterations()));
    });
}

} // namespace

// Real time is used because much of the work happens in the database server, whose effort does not
// appear in this process's CPU time.
BENCHMARK(BM_MovimentoCombo)->Name("banco/movimento_estoque_combo")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CancelaVenda20Itens)->Name("banco/cancela_venda_fiado_20_itens")->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_NovoId8Conexoes)->Name("banco/novoid_8_conexoes")->Unit(benchmark::kMillisecond)->UseRealTime();
// Fixed at one iteration, so the library does not repeat the whole upgrade to settle on a count,
// and the counters are the totals of a single upgrade.
BENCHMARK(BM_AtualizacaoBancoVazio)->Name("banco/atualizacao_banco_vazio")->Unit(benchmark::kMillisecond)
    ->Iterations(1)->UseRealTime();
