// What a cashier, a waiter or a manager waits on, timed through the program's own functions on a database
// holding years of a busy shop and on a new one, in turns within each benchmark: the ratio of the two
// medians ("razao") shows what grows with the history. Both databases are brought to the program's version
// by the upgrade runner and hold the same shop (users, forms, tables, a small catalogue, regular customers),
// today's sales in an open session and the tables, comandas and deliveries open now; the large one also
// holds the history (bench/historico.sql) up to the start of this month, so that a report of today or of
// this month reads the same rows in both. Sizes: three years by default, `--historico=<fraction>` scales
// every count (CI runs a small one).
#include "bench/Apoio.h"

#include "backoffice/CaixaSessao.h"
#include "backoffice/RelatorioVendas.h"
#include "backoffice/uRelatoriosCliente.h"
#include "core/AppContext.h"
#include "core/Dialogs.h"
#include "core/FmScriptsSql.h"
#include "core/Projeto.h"
#include "core/uBuscaRegistro.h"
#include "counter/VendaBalcao.h"
#include "delivery/RegrasControleDelivery.h"
#include "delivery/RegrasDetalheVenda.h"
#include "fiscal/GerarNFCe.h"
#include "invoices/uFmSped.h"
#include "tables/FechamentoVenda.h"
#include "tables/LancamentoItem.h"
#include "tables/RegrasMesa.h"
#include "tables/VendasAbertas.h"
#include "tables/uControlemesalancamento.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// Customer 13 has today's delivery orders and one open now, in both databases.
constexpr int kEmpresa = 1, kUsuario = 1, kCliente = 13;

// The history of three years of a busy shop, each count multiplied by the fraction asked.
struct Tamanho {
    int vendas = 600000, itens = 2000000, pagamentos = 800000, sessoes = 1100, movimentos = 100000, nfce = 50000,
        produtos = 20000, clientes = 5000;
};
Tamanho tamanho()
{
    const double f = bench::escalaHistorico();
    Tamanho t;
    for (int *n : {&t.vendas, &t.itens, &t.pagamentos, &t.sessoes, &t.movimentos, &t.nfce, &t.produtos, &t.clientes})
        *n = std::max(1, int(std::lround(*n * f)));
    t.itens = std::max(t.itens, t.vendas);
    return t;
}

struct Lado {
    QString banco;
    core::ConnectionParams params;
    std::unique_ptr<core::Connection> c;
    int caixa = 0;       // the open session
    int mesaAberta = 0;  // the sale open on table 1
};

struct Bancos {
    Lado grande, novo;
    QDate hoje;
    QString erro;
    std::unique_ptr<QTemporaryDir> pasta; // the application folder and the SPED files
};

QString sqlDoHistorico()
{
    QFile f(QStringLiteral(":/bench/historico.sql"));
    if (!f.open(QIODevice::ReadOnly))
        throw core::DbError(QStringLiteral("historico.sql não encontrado nos recursos"));
    return QString::fromUtf8(f.readAll());
}

std::vector<QString> g_bancos;

void apagaBancos()
{
    if (g_bancos.empty())
        return;
    try {
        core::Connection admin;
        admin.open(bench::servidor(QStringLiteral("postgres")));
        for (const QString &b : g_bancos)
            admin.execRaw(QStringLiteral("DROP DATABASE IF EXISTS ") + core::quoteIdentifier(b));
    } catch (...) {
    }
    g_bancos.clear();
}

void cria(core::Connection &admin, const QString &banco, const QString &modelo)
{
    admin.execRaw(QStringLiteral("DROP DATABASE IF EXISTS ") + core::quoteIdentifier(banco));
    admin.execRaw(QStringLiteral("CREATE DATABASE ") + core::quoteIdentifier(banco) + QStringLiteral(" TEMPLATE ") + modelo +
                  QStringLiteral(" ENCODING 'UTF8'"));
    g_bancos.push_back(banco);
}

// Today's sales in one open session and what is open now: the same rows in both databases.
void semeiaHoje(core::Connection &c, const Tamanho &t, const QDate &hoje, int dias)
{
    const auto porDia = [&](int n, int minimo) { return std::max(minimo, int(std::lround(double(n) / dias))); };
    const int vendas = porDia(t.vendas, 20);
    c.exec(QStringLiteral("select bench_vendas(:ini, 1, :v, :i, :p, 1, :m, :n, 1, 50, 1, 20, true)"),
           core::Params{{QStringLiteral("ini"), QDateTime(hoje, QTime(0, 0))},
                        {QStringLiteral("v"), vendas},
                        {QStringLiteral("i"), std::max(vendas, int(std::lround(double(t.itens) * vendas / t.vendas)))},
                        {QStringLiteral("p"), int(std::lround(double(t.pagamentos) * vendas / t.vendas))},
                        {QStringLiteral("m"), std::max(1, int(std::lround(double(t.movimentos) * vendas / t.vendas)))},
                        {QStringLiteral("n"), std::max(1, int(std::lround(double(t.nfce) * vendas / t.vendas)))}});
}

void prepara(Lado &l)
{
    l.c->execRaw(QStringLiteral("select bench_abertas((select max(id_caixa) from caixa where id_empresa = 1 and id_situacao = 4))"));
    for (const char *f : {"bench_loja()", "bench_produtos(int, int, text, text)", "bench_clientes(int, int)",
                          "bench_vendas(timestamp, int, int, int, int, int, int, int, int, int, int, int, boolean)",
                          "bench_abertas(int)"})
        l.c->execRaw(QStringLiteral("DROP FUNCTION ") + QLatin1String(f));
    l.c->execRaw(QStringLiteral("VACUUM ANALYZE"));
    l.caixa = l.c->exec(QStringLiteral("select id_caixa from caixa where id_empresa = 1 and id_situacao = 4")).field(0, 0).asInt();
    l.mesaAberta = l.c->exec(QStringLiteral("select ven_001 from venda where emp_001 = 1 and ven_024 = 'M' and ven_025 = 1 "
                                            "and sit_001 = 8"))
                       .field(0, 0)
                       .asInt();
}

Bancos criaBancos()
{
    Bancos b;
    b.hoje = QDate::currentDate();
    b.pasta = std::make_unique<QTemporaryDir>();
    core::setAppDir(b.pasta->path());
    const QString pid = QString::number(QCoreApplication::applicationPid());
    b.grande.banco = QStringLiteral("vantora_bench_historico_") + pid;
    b.novo.banco = QStringLiteral("vantora_bench_novo_") + pid;
    const Tamanho t = tamanho();
    const QDate inicioMes(b.hoje.year(), b.hoje.month(), 1);
    const QDate inicio = inicioMes.addYears(-3);
    const int dias = int(inicio.daysTo(inicioMes));

    core::Connection admin;
    admin.open(bench::servidor(QStringLiteral("postgres")));
    cria(admin, b.grande.banco, QStringLiteral("template0"));
    {
        // The program's own upgrade runner, then the shop both databases share.
        core::Connection c;
        c.open(bench::servidor(b.grande.banco));
        core::TFmScriptsSql::Avisos avisos;
        QStringList erros;
        avisos.erro = [&](const QString &e) { erros << e; };
        avisos.aviso = avisos.erro;
        avisos.progresso = [](const QString &) {};
        core::TFmScriptsSql runner(avisos);
        const core::ResultadoAtualizacao r = runner.AtualizarBD(c);
        if (!r.ok || r.versaoFinal != core::TFmScriptsSql::versaoPrograma())
            throw core::DbError(QStringLiteral("atualização não chegou à versão: ") + erros.join(QLatin1Char(' ')));
        c.execRaw(sqlDoHistorico());
        c.execRaw(QStringLiteral("update empresas set crt_codigo = 1, cid_001 = (select min(cid_001) from cidades) where emp_001 = 1; "
                                 "select bench_loja()"));
        c.close();
    }
    cria(admin, b.novo.banco, core::quoteIdentifier(b.grande.banco));
    for (Lado *l : {&b.grande, &b.novo}) {
        l->params = bench::servidor(l->banco);
        l->c = std::make_unique<core::Connection>();
        l->c->open(l->params);
    }
    b.grande.c->exec(QStringLiteral("select bench_produtos(51, :p, '', '78'), bench_clientes(21, :c)"),
                     core::Params{{QStringLiteral("p"), t.produtos}, {QStringLiteral("c"), t.clientes}});
    b.grande.c->exec(QStringLiteral("select bench_vendas(:ini, :dias, :v, :i, :pg, :s, :m, :n, 1, :np, 21, :nc, false)"),
                     core::Params{{QStringLiteral("ini"), QDateTime(inicio, QTime(0, 0))},
                                  {QStringLiteral("dias"), dias},
                                  {QStringLiteral("v"), t.vendas},
                                  {QStringLiteral("i"), t.itens},
                                  {QStringLiteral("pg"), t.pagamentos},
                                  {QStringLiteral("s"), t.sessoes},
                                  {QStringLiteral("m"), t.movimentos},
                                  {QStringLiteral("n"), t.nfce},
                                  {QStringLiteral("np"), 50 + t.produtos},
                                  {QStringLiteral("nc"), t.clientes}});
    for (Lado *l : {&b.grande, &b.novo}) {
        semeiaHoje(*l->c, t, b.hoje, dias);
        prepara(*l);
    }
    return b;
}

Bancos &bancos()
{
    static std::once_flag uma;
    static Bancos b;
    std::call_once(uma, [] {
        std::atexit(apagaBancos);
        try {
            b = criaBancos();
        } catch (const core::DbError &e) {
            b.erro = e.message();
        } catch (const std::exception &e) {
            b.erro = QString::fromUtf8(e.what());
        }
    });
    return b;
}

// The NFC-e route of the closing with the fiscal generator's own work on the database (the sale's snapshot,
// the number drawn on its series, the outcome written on the sale), the document itself neither signed nor
// sent: authorised at once.
class EmissorNFCeLocal : public core::EmissorSemFiscal {
public:
    QStringList rotas() const override { return core::EmissorSemFiscal::rotas() << core::rota::NFCE; }
    core::ResultadoFiscal AutorizarNFCe(core::Connection &c, int id_venda, int id_empresa, bool) override
    {
        fiscal::GerarNFCe g(c);
        g.id_venda = id_venda;
        g.id_empresa = id_empresa;
        fiscal::AutorizarNFCe s;
        g.montar(s);
        const int numero = g.reservarNumero(1);
        const QString chave = QStringLiteral("35%1%2650010%3").arg(QDate::currentDate().toString(QStringLiteral("yyMM")),
                                                                    QStringLiteral("11222333000181"))
                                  .arg(numero, 9, 10, QLatin1Char('0')) +
                              QStringLiteral("100000000");
        g.AtualizarSituacaoNFCe(chave, QString(), QStringLiteral("1"), numero, QDateTime::currentDateTime(), false);
        return core::ResultadoFiscal::autorizado(chave);
    }
};

double mediana(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

using Operacao = std::function<void(Lado &)>;

// Runs the operation on each database in turns (the order swapped every round), after one untimed run on
// each; `depois` puts a database back as it was, untimed. Reports both medians, their ratio and the
// statements the operation sends on the large database.
void emTurnos(benchmark::State &state, const Operacao &op, const Operacao &depois = {})
{
    if (!bench::temServidor(state))
        return;
    Bancos &b = bancos();
    if (!b.erro.isEmpty()) {
        state.SkipWithError(qPrintable(b.erro));
        return;
    }
    bench::DialogosSilenciosos dialogos;
    core::setDialogService(&dialogos);
    std::vector<double> grande, novo;
    core::ContadoresBanco comandos;
    const auto roda = [&](Lado &l, std::vector<double> *tempos) {
        core::setConexao(l.c.get());
        core::RecProj().iEmp = kEmpresa;
        core::RecProj().iUsuario = kUsuario;
        core::RecProj().iIDCaixa = l.caixa;
        const core::ContadoresBanco antes = core::contadoresBanco();
        const auto t0 = std::chrono::steady_clock::now();
        op(l);
        const auto t1 = std::chrono::steady_clock::now();
        if (tempos) {
            tempos->push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
            if (&l == &b.grande)
                bench::acumular(comandos, antes);
        }
        if (depois)
            depois(l);
    };
    try {
        roda(b.grande, nullptr);
        roda(b.novo, nullptr);
        bool primeiroGrande = true;
        for (auto _ : state) {
            Lado &a = primeiroGrande ? b.grande : b.novo;
            Lado &z = primeiroGrande ? b.novo : b.grande;
            roda(a, &a == &b.grande ? &grande : &novo);
            roda(z, &z == &b.grande ? &grande : &novo);
            primeiroGrande = !primeiroGrande;
        }
    } catch (const core::DbError &e) {
        state.SkipWithError(qPrintable(e.message()));
    } catch (const core::Abort &) {
        state.SkipWithError("operação abandonada (core::Abort)");
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
    }
    core::setConexao(nullptr);
    core::setDialogService(nullptr);
    const double mg = mediana(grande), mn = mediana(novo);
    state.counters["grande_ms"] = mg;
    state.counters["novo_ms"] = mn;
    state.counters["razao"] = mn > 0 ? mg / mn : 0;
    bench::contadores(state, comandos, double(grande.size()));
    state.SetLabel("ref=banco novo");
}

core::Sessao sessao() { return core::Sessao{kEmpresa, kUsuario}; }

// ---- tables ----

// The number typed on the map opens table 12 (the map's lookup, the opening, the row read back) and the
// map is read again; the sale is taken off the table afterwards.
void BM_AbreMesa(benchmark::State &state)
{
    int aberta = 0;
    emTurnos(
        state,
        [&](Lado &l) {
            tables::ContextoMesa ctx{*l.c, core::RecProj(), core::dialogs(), {}, tables::lerFaixaComanda(*l.c, kEmpresa),
                                     QStringLiteral("Mesas")};
            const auto r = tables::entraMesaComanda(ctx, QStringLiteral("12"), QStringLiteral("M"), {false, false, true});
            aberta = r ? r->id_venda : 0;
            benchmark::DoNotOptimize(tables::lerVendasAbertas(*l.c, kEmpresa));
        },
        [&](Lado &l) {
            l.c->exec(QStringLiteral("update venda set sit_001 = 3 where ven_001 = :v and emp_001 = 1"),
                      core::Params{{QStringLiteral("v"), aberta}});
        });
}

// Five items entered on the open table 1 as the entry screen does each: the product by its code, the
// insert, the total and the lists read again. The five are removed afterwards.
void BM_LancaItens(benchmark::State &state)
{
    emTurnos(
        state,
        [](Lado &l) {
            for (int k = 1; k <= 5; ++k) {
                const auto p = tables::buscaProdutoLancamento(*l.c, kEmpresa, l.mesaAberta, QString::number(1000 + k), false);
                if (!p)
                    throw core::DbError(QStringLiteral("produto %1 não encontrado").arg(1000 + k));
                tables::NovoItemMesa n;
                n.id_venda = l.mesaAberta;
                n.tipo_venda = QStringLiteral("M");
                n.id_material = p->id_material;
                n.quantidade = core::Quantity::fromInt(1);
                n.valor_unit = p->valor_unit;
                n.valor_total = tables::totalLinha(n.quantidade, n.valor_unit);
                n.id_garcom = 2;
                if (tables::insereItemMesa(*l.c, sessao(), n, false).nro_item == 0)
                    throw core::DbError(QStringLiteral("a mesa não está aberta"));
                tables::AtualizaTotalVenda(*l.c, kEmpresa, l.mesaAberta);
                benchmark::DoNotOptimize(tables::buscaVendaAberta(*l.c, kEmpresa, 1, QStringLiteral("M")));
                benchmark::DoNotOptimize(tables::lerItensLancamento(*l.c, kEmpresa, l.mesaAberta, true));
                benchmark::DoNotOptimize(tables::lerDetalhesItens(*l.c, kEmpresa, l.mesaAberta));
                benchmark::DoNotOptimize(tables::lerItensCancelados(*l.c, kEmpresa, l.mesaAberta));
            }
        },
        [](Lado &l) {
            l.c->exec(QStringLiteral("delete from vendaitem where emp_001 = 1 and ven_001 = :v and ite_001 > 3"),
                      core::Params{{QStringLiteral("v"), l.mesaAberta}});
            tables::AtualizaTotalVenda(*l.c, kEmpresa, l.mesaAberta);
        });
}

// ---- counter ----

// A counter sale of three items paid in cash and closed with its NFC-e.
void BM_VendaBalcaoNFCe(benchmark::State &state)
{
    EmissorNFCeLocal emissor;
    emTurnos(state, [&](Lado &l) {
        counter::ArmazemVenda armazem(*l.c, sessao(), counter::TelaVenda::Balcao);
        counter::CabecalhoVenda h = armazem.novaVenda({}, l.caixa, QStringLiteral("CAIXA01"));
        counter::EscritorItemVenda escritor(*l.c, sessao(), counter::TelaVenda::Balcao);
        escritor.avisoEstoque = [](int, const QString &, core::Quantity) {};
        for (int k = 1; k <= 3; ++k) {
            const auto p = counter::buscaProdutoBalcao(*l.c, kEmpresa, h.ven_001, QString::number(1010 + k));
            if (!p)
                throw core::DbError(QStringLiteral("produto não encontrado"));
            escritor.InsereVendaItem(counter::itemDoProduto(*p, h.ven_001, core::Quantity::fromInt(1), p->valor_unit, QString()));
        }
        armazem.AtualizaTotalVenda(h);
        tables::DadosFechamento d;
        d.id_venda = h.ven_001;
        d.id_empresa = kEmpresa;
        d.nro_venda = h.nro_venda;
        d.id_caixa = l.caixa;
        d.valor = h.total_venda;
        d.pagamentos << tables::LinhaPagamento{1, QStringLiteral("DINHEIRO"), h.total_venda, true};
        d.rota = core::rota::NFCE;
        d.cupom_no_fechamento = true;
        d.conta_fiado_primeira = true;
        d.grava_dados_mesa = false;
        d.pergunta_finalizar = true;
        if (tables::FechaVenda(*l.c, sessao(), emissor, core::dialogs(), d).desfecho != tables::DesfechoFechamento::Fechado)
            throw core::DbError(QStringLiteral("a venda de balcão não fechou"));
    });
}

// ---- product lookup ----

// The lookup of the item entry screen, the text typed one key at a time in the column chosen.
void buscaProduto(benchmark::State &state, int coluna, const QString &texto)
{
    emTurnos(state, [&](Lado &) {
        std::unique_ptr<core::TfrmBuscaRegistro> busca = tables::criaBuscaProdutoMesa(nullptr);
        busca->cbCampoFiltro->setCurrentIndex(coluna);
        for (const QChar ch : texto)
            busca->edBusca->insert(QString(ch));
        if (busca->qrBusca->rowCount() == 0)
            throw core::DbError(QStringLiteral("a busca por \"%1\" não achou o produto").arg(texto));
    });
}
void BM_BuscaProdutoCodigo(benchmark::State &state) { buscaProduto(state, 0, QStringLiteral("1033")); }
void BM_BuscaProdutoNome(benchmark::State &state) { buscaProduto(state, 1, QStringLiteral("ESPECIAL DA CASA 3")); }

// ---- delivery ----

// The desk's open orders and their counts, and for a customer: the open-order question, his data and his
// earlier orders (the editor's "Vendas Anteriores").
void BM_ListasDelivery(benchmark::State &state)
{
    emTurnos(state, [](Lado &l) {
        benchmark::DoNotOptimize(delivery::lePedidos(*l.c, kEmpresa));
        benchmark::DoNotOptimize(delivery::contaPedidos(*l.c, kEmpresa));
        benchmark::DoNotOptimize(delivery::perguntaVendaAberta(*l.c, kCliente, kEmpresa));
        benchmark::DoNotOptimize(delivery::leClienteDelivery(*l.c, kEmpresa, kCliente));
        benchmark::DoNotOptimize(delivery::lerVendasAnteriores(*l.c, kEmpresa, 0, kCliente));
    });
}

// The desk's customer lookup by phone, the number typed as the customer says it: customer 13's, (11) 5579-4231,
// in both databases and only his in either.
void BM_BuscaClienteTelefone(benchmark::State &state)
{
    emTurnos(state, [](Lado &l) {
        if (delivery::buscaClientes(*l.c, delivery::TipoBuscaCliente::Telefone, QStringLiteral("1155794231")).size() != 1)
            throw core::DbError(QStringLiteral("a busca pelo telefone não achou só o cliente 13"));
    });
}

// ---- reports ----

// A customer's purchase history of this month, detailed: the sales, their totals and their items.
void BM_HistoricoCliente(benchmark::State &state)
{
    emTurnos(state, [](Lado &l) {
        backoffice::FiltroHistorico f;
        f.empresa = kEmpresa;
        f.final_ = bancos().hoje;
        f.inicial = QDate(f.final_.year(), f.final_.month(), 1);
        f.cliente = kCliente;
        f.relatorio = backoffice::Detalhado;
        const backoffice::ConsultaRelatorio h = backoffice::MontaSqlHistorico(f);
        benchmark::DoNotOptimize(l.c->exec(h.sql, h.params));
        benchmark::DoNotOptimize(l.c->exec(QStringLiteral("select sum(total_venda), sum(desconto), sum(acrescimo) from (") + h.sql +
                                               QStringLiteral(") x"),
                                           h.params));
        const backoffice::ConsultaRelatorio i = backoffice::MontaSqlHistoricoItens(f, true);
        benchmark::DoNotOptimize(l.c->exec(i.sql, i.params));
    });
}

backoffice::FiltrosRelatorio doDia()
{
    backoffice::FiltrosRelatorio f;
    f.empresa = kEmpresa;
    f.inicial = f.final_ = bancos().hoje;
    return f;
}

void relatorioDoDia(benchmark::State &state, int tipo)
{
    emTurnos(state, [tipo](Lado &l) {
        if (!backoffice::executaRelatorio(*l.c, tipo, doDia()))
            throw core::DbError(QStringLiteral("o relatório %1 do dia veio vazio").arg(tipo));
    });
}
void BM_RelatorioDiaProdutos(benchmark::State &state) { relatorioDoDia(state, 0); }
void BM_RelatorioDiaResumoFinanceiro(benchmark::State &state) { relatorioDoDia(state, 32); }

// ---- cash register ----

// The closing of today's session as its screen runs it (the empty sales removed, the open sales checked,
// the expected amounts, the closing, the closing receipt's totals); reopened afterwards.
void BM_FechaCaixa(benchmark::State &state)
{
    emTurnos(
        state,
        [](Lado &l) {
            backoffice::ExcluiVendasVazias(*l.c, kEmpresa);
            benchmark::DoNotOptimize(backoffice::MensagemVendasAbertas(*l.c, kEmpresa, true, true));
            const backoffice::ValoresInformados v =
                backoffice::SomaPorCodigo(backoffice::MovimentosForma(*l.c, l.caixa, kEmpresa, true));
            backoffice::FechaCaixa(*l.c, kEmpresa, l.caixa, v, 2, kUsuario);
            benchmark::DoNotOptimize(backoffice::TotalizadorFormaPag(*l.c, l.caixa, kEmpresa));
        },
        [](Lado &l) { backoffice::ReabreCaixa(*l.c, kEmpresa, l.caixa); });
}

// The session list of today (the status screen) and the detailed report of the open session.
void BM_RelatorioCaixa(benchmark::State &state)
{
    emTurnos(state, [](Lado &l) {
        const QDate hoje = bancos().hoje;
        const core::Result r = l.c->exec(backoffice::sqlListaCaixas(),
                                         core::Params{{QStringLiteral("data1"), QDateTime(hoje, QTime(0, 0))},
                                                      {QStringLiteral("data2"), QDateTime(hoje.addDays(1), QTime(0, 0))},
                                                      {QStringLiteral("id_empresa"), kEmpresa}});
        for (int i = 0; i < r.rowCount(); ++i) {
            const backoffice::ResumoCaixa resumo = backoffice::resumoDaLinha(r, i);
            if (resumo.id_caixa == l.caixa)
                benchmark::DoNotOptimize(backoffice::TextoDetalhadoCaixa(backoffice::CarregaDetalhado(*l.c, resumo)));
        }
    });
}

// ---- SPED ----

// This month's SPED EFD file (profile A), with or without the inventory of the active products (block H).
void spedDoMes(Lado &l, bool inventario)
{
    invoices::ParametrosSped p;
    p.empresa = kEmpresa;
    p.mes = bancos().hoje.month();
    p.ano = bancos().hoje.year();
    p.pasta = bancos().pasta->path() + QStringLiteral("/sped");
    p.arquivo = l.banco + QStringLiteral(".txt");
    p.inventarioPeriodo = inventario;
    invoices::GeraSpedFiscal(*l.c, p, {});
}

void BM_SpedMes(benchmark::State &state)
{
    emTurnos(state, [](Lado &l) { spedDoMes(l, false); });
}

// The same with the inventory; its cost per product is the difference of the two databases' times over the
// difference of their inventory lines (the month's documents are the same in both).
void BM_SpedInventario(benchmark::State &state)
{
    emTurnos(state, [](Lado &l) { spedDoMes(l, true); });
    if (state.error_occurred())
        return;
    const auto produtos = [](Lado &l) {
        return l.c->exec(QStringLiteral("select count(*) from materiais where emp_001 = :emp and sit_001 = 4"),
                         core::Params{{QStringLiteral("emp"), kEmpresa}})
            .field(0, 0)
            .asInt64();
    };
    const double grande = double(produtos(bancos().grande)), novo = double(produtos(bancos().novo));
    state.counters["produtos"] = grande;
    if (grande > novo)
        state.counters["us_por_produto"] =
            (state.counters["grande_ms"].value - state.counters["novo_ms"].value) * 1000.0 / (grande - novo);
}

} // namespace

#define HISTORICO(f, nome) BENCHMARK(f)->Name("historico/" nome)->Unit(benchmark::kMillisecond)->UseRealTime()
HISTORICO(BM_AbreMesa, "abre_mesa");
HISTORICO(BM_LancaItens, "lanca_5_itens");
HISTORICO(BM_VendaBalcaoNFCe, "venda_balcao_nfce");
HISTORICO(BM_BuscaProdutoCodigo, "busca_produto_codigo");
HISTORICO(BM_BuscaProdutoNome, "busca_produto_nome");
HISTORICO(BM_ListasDelivery, "listas_delivery");
HISTORICO(BM_BuscaClienteTelefone, "busca_cliente_telefone");
HISTORICO(BM_HistoricoCliente, "historico_cliente");
HISTORICO(BM_RelatorioDiaProdutos, "relatorio_dia_produtos");
HISTORICO(BM_RelatorioDiaResumoFinanceiro, "relatorio_dia_tipo32");
HISTORICO(BM_FechaCaixa, "fecha_caixa");
HISTORICO(BM_RelatorioCaixa, "relatorio_caixa");
HISTORICO(BM_SpedMes, "sped_mes");
HISTORICO(BM_SpedInventario, "sped_inventario");
