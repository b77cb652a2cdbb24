// The database on a real PostgreSQL over loopback: ids drawn by several terminals at once and the
// upgrade of an empty database, each with the statements and round trips it sends per operation.
#include "bench/Apoio.h"

#include "core/Database.h"
#include "core/FmScriptsSql.h"
#include "core/Funcao_DB.h"

#include <QCoreApplication>
#include <QSet>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int kConexoes = 8;
constexpr int kIdsPorConexao = 25;

// Each iteration: 8 connections on 8 threads draw 25 new sale ids each, all at once.
void BM_NovoId8Conexoes(benchmark::State &state)
{
    if (!bench::temServidor(state))
        return;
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
    std::mutex trava;
    QList<int> ids;
    std::atomic<int> falhas{0};
    const core::ContadoresBanco antes = core::contadoresBanco();
    for (auto _ : state) {
        std::vector<std::thread> threads;
        for (int t = 0; t < kConexoes; ++t)
            threads.emplace_back([&, t] {
                QList<int> meus;
                try {
                    for (int i = 0; i < kIdsPorConexao; ++i)
                        meus << core::NovoId(*conexoes[t], QStringLiteral("venda"), QStringLiteral("ven_001"), 1,
                                             QStringLiteral("emp_001"));
                } catch (const core::DbError &) {
                    ++falhas;
                }
                std::lock_guard<std::mutex> l(trava);
                ids += meus;
            });
        for (auto &th : threads)
            th.join();
    }
    const double operacoes = double(state.iterations()) * kConexoes * kIdsPorConexao;
    bench::contadores(state, antes, operacoes);
    state.SetItemsProcessed(int64_t(operacoes));
    const QSet<int> unicos(ids.begin(), ids.end());
    state.counters["ids_repetidos"] = double(ids.size() - unicos.size());
    state.counters["falhas"] = double(falhas.load());
    state.SetLabel("200 ids por iteração");
    if (ids.size() != unicos.size() || falhas.load() > 0)
        state.SkipWithError("NovoId repetiu ids ou falhou sob 8 conexões");
}

// An empty database brought to the program's version by the real upgrade runner.
void BM_AtualizacaoBancoVazio(benchmark::State &state)
{
    if (!bench::temServidor(state))
        return;
    core::TFmScriptsSql::Avisos avisos;
    QStringList erros;
    avisos.erro = [&](const QString &t) { erros << t; };
    avisos.aviso = avisos.erro;
    avisos.progresso = [](const QString &) {};
    const QString nome = QStringLiteral("vantora_bench_vazio_%1").arg(QCoreApplication::applicationPid());
    const QString id = core::quoteIdentifier(nome);
    core::Connection admin;
    core::ContadoresBanco medidos;
    try {
        admin.open(bench::servidor(QStringLiteral("postgres")));
        for (auto _ : state) {
            state.PauseTiming();
            admin.execRaw(QStringLiteral("DROP DATABASE IF EXISTS ") + id);
            admin.execRaw(QStringLiteral("CREATE DATABASE ") + id + QStringLiteral(" TEMPLATE template0 ENCODING 'UTF8'"));
            core::Connection c;
            c.open(bench::servidor(nome));
            state.ResumeTiming();
            const core::ContadoresBanco antes = core::contadoresBanco();
            core::TFmScriptsSql runner(avisos);
            const core::ResultadoAtualizacao res = runner.AtualizarBD(c);
            const core::ContadoresBanco depois = core::contadoresBanco();
            medidos.comandos += depois.comandos - antes.comandos;
            medidos.idasEVoltas += depois.idasEVoltas - antes.idasEVoltas;
            state.PauseTiming();
            c.close();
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
    const double n = double(qMax<int64_t>(1, state.iterations()));
    state.counters["comandos"] = double(medidos.comandos) / n;
    state.counters["idas_e_voltas"] = double(medidos.idasEVoltas) / n;
}

} // namespace

BENCHMARK(BM_NovoId8Conexoes)->Name("banco/novoid_8_conexoes")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AtualizacaoBancoVazio)->Name("banco/atualizacao_banco_vazio")->Unit(benchmark::kMillisecond)
    ->Iterations(1)->UseRealTime();
